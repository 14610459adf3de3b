#include "tools/bible_module.h"

#include <localemgr.h>
#include <markupfiltmgr.h>
#include <swlocale.h>
#include <swlog.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>
#include <versificationmgr.h>

#include <algorithm>

#include "tools/verse_cleaner.h"

namespace books {
namespace {

// The module type SWORD gives Bible texts (commentaries and dictionaries
// have others).
constexpr std::string_view kBibleType = "Biblical Texts";

// A manager that renders plain text in UTF-8, whatever the module's own
// encoding, with every optional decoration (Strong's numbers, footnotes,
// headings, cross-references, red letters) off.
std::unique_ptr<sword::SWMgr> PlainManager() {
  sword::SWLog::getSystemLog()->setLogLevel(sword::SWLog::LOG_ERROR);
  auto manager =
      std::make_unique<sword::SWMgr>(new sword::MarkupFilterMgr(sword::FMT_PLAIN, sword::ENC_UTF8));
  for (const sword::SWBuf& option : manager->getGlobalOptions()) {
    manager->setGlobalOption(option.c_str(), "Off");
  }
  return manager;
}

}  // namespace

BibleModule::BibleModule(std::string name, std::unique_ptr<sword::SWMgr> manager,
                         sword::SWModule* module)
    : name_(std::move(name)), manager_(std::move(manager)), module_(module) {
  key_ = dynamic_cast<sword::VerseKey*>(module_->getKey());
  key_->setIntros(false);
  key_->setAutoNormalize(false);
}

BibleModule::~BibleModule() = default;

std::unique_ptr<BibleModule> BibleModule::Open(const std::string& name, std::string* error) {
  auto manager = PlainManager();
  sword::SWModule* module = manager->getModule(name.c_str());
  if (!module) {
    *error = "the SWORD module " + name + " is not installed";
    return nullptr;
  }
  if (module->getType() != kBibleType || !dynamic_cast<sword::VerseKey*>(module->getKey())) {
    *error = "the SWORD module " + name + " is no Bible text";
    return nullptr;
  }
  return std::unique_ptr<BibleModule>(new BibleModule(name, std::move(manager), module));
}

std::vector<std::string> BibleModule::InstalledBibles() {
  auto manager = PlainManager();
  std::vector<std::string> names;
  for (const auto& [name, module] : manager->getModules()) {
    if (module->getType() == kBibleType) names.emplace_back(name.c_str());
  }
  std::sort(names.begin(), names.end());
  return names;
}

int BibleModule::BookIndex(std::string_view osis) const {
  const auto* system = sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
      key_->getVersificationSystem());
  if (!system) return -1;
  // SWORD counts the books from 1 here, but indexes getBook() from 0.
  int number = system->getBookNumberByOSISName(std::string(osis).c_str());
  return number > 0 ? number - 1 : -1;
}

std::string BibleModule::Description() const {
  const char* text = module_->getDescription();
  return text ? text : "";
}

std::string BibleModule::Language() const {
  const char* text = module_->getLanguage();
  return text ? text : "";
}

void BibleModule::LocalNames(std::string_view osis, std::string* title,
                             std::vector<std::string>* aliases) const {
  title->clear();
  aliases->clear();
  const int book = BookIndex(osis);
  if (book < 0) return;
  const std::string language = Language();
  sword::LocaleMgr* locales = sword::LocaleMgr::getSystemLocaleMgr();
  sword::SWLocale* locale = locales->getLocale(language.c_str());
  if (!locale) return;
  const auto* system = sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
      key_->getVersificationSystem());
  if (language.rfind("en", 0) != 0) {
    const char* name = locale->translate(system->getBook(book)->getLongName());
    if (name) *title = name;
  }
  int count = 0;
  const sword::abbrev* abbrevs = locale->getBookAbbrevs(&count);
  for (int i = 0; i < count; ++i) {
    if (abbrevs[i].ab && abbrevs[i].osis && osis == abbrevs[i].osis) {
      aliases->emplace_back(abbrevs[i].ab);
    }
  }
}

bool BibleModule::HasBook(std::string_view osis) const { return BookIndex(osis) >= 0; }

void BibleModule::Seek(int book, int chapter, int verse) {
  const auto* system = sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
      key_->getVersificationSystem());
  int oldTestament = system->getBMAX()[0];
  bool old = book < oldTestament;
  key_->setTestament(old ? 1 : 2);
  key_->setBook(static_cast<char>(old ? book + 1 : book - oldTestament + 1));
  key_->setChapter(chapter);
  key_->setVerse(verse);
}

Verse BibleModule::CurrentVerse(int number) {
  Verse verse;
  verse.number = number;
  PreparedVerse prepared = PrepareOsisVerse(module_->getRawEntry());
  verse.text = CleanPlainVerse(module_->renderText(prepared.source.c_str()).c_str());
  for (const std::string& title : prepared.titles) {
    std::string text = CleanPlainVerse(module_->renderText(title.c_str()).c_str());
    if (!text.empty()) verse.titles.push_back(std::move(text));
  }
  for (const std::string& subscription : prepared.subscriptions) {
    std::string text = CleanPlainVerse(module_->renderText(subscription.c_str()).c_str());
    if (!text.empty()) verse.subscriptions.push_back(std::move(text));
  }
  partedWords_ += prepared.partedWords;
  return verse;
}

std::vector<std::string> BibleModule::ChapterTitles(int book, int chapter) {
  // The chapter's heading entry (verse 0) is read only here; some modules
  // put the first heading of Psalm 119 there.
  key_->setIntros(true);
  Seek(book, chapter, 0);
  Verse heading = CurrentVerse(0);
  key_->setIntros(false);
  return heading.titles;
}

Verse BibleModule::ReadVerse(std::string_view osis, int chapter, int verse) {
  int book = BookIndex(osis);
  if (book < 0) return Verse{verse, {}, {}};
  Seek(book, chapter, verse);
  return CurrentVerse(verse);
}

Book BibleModule::ReadBook(std::string_view osis) {
  Book result;
  int book = BookIndex(osis);
  if (book < 0) return result;
  const auto* system = sword::VersificationMgr::getSystemVersificationMgr()->getVersificationSystem(
      key_->getVersificationSystem());
  const auto* books = system->getBook(book);
  for (int chapter = 1; chapter <= books->getChapterMax(); ++chapter) {
    Chapter current;
    current.number = chapter;
    std::vector<std::string> titles = ChapterTitles(book, chapter);
    for (int verse = 1; verse <= books->getVerseMax(chapter); ++verse) {
      Seek(book, chapter, verse);
      Verse text = CurrentVerse(verse);
      if (text.text.empty()) continue;
      // Titles of the heading go before the chapter's first verse.
      text.titles.insert(text.titles.begin(), titles.begin(), titles.end());
      titles.clear();
      current.verses.push_back(std::move(text));
    }
    if (!current.verses.empty()) result.push_back(std::move(current));
  }
  return result;
}

}  // namespace books
