// The builder on real verses of the installed SWORD modules. The King James
// Version (sword-text-kjv) is always installed with the build; the World
// English Bible (sword-text-web) and the Reina-Valera 1909
// (sword-text-sparv) may not be, and their tests then skip.
#include "tools/bible_module.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tools/book_file.h"
#include "tools/book_layout.h"
#include "tools/osis_books.h"

namespace books {
namespace {

// One open module per name for the whole test run (opening one reads the
// whole module library).
BibleModule* Shared(const std::string& name) {
  static std::map<std::string, std::unique_ptr<BibleModule>> modules;
  auto found = modules.find(name);
  if (found == modules.end()) {
    std::string error;
    found = modules.emplace(name, BibleModule::Open(name, &error)).first;
  }
  return found->second.get();
}

class ModuleTest : public ::testing::Test {
 protected:
  void Open(const std::string& name, const std::string& package) {
    module_ = Shared(name);
    if (!module_) {
      GTEST_SKIP() << "the SWORD module " << name << " is not installed (Debian package " << package
                   << ")";
    }
  }
  std::string Text(std::string_view osis, int chapter, int verse) {
    return module_->ReadVerse(osis, chapter, verse).text;
  }
  BibleModule* module_ = nullptr;
};

class KingJames : public ModuleTest {
 protected:
  void SetUp() override { Open("engKJV2006eb", "sword-text-kjv"); }
};

class WorldEnglish : public ModuleTest {
 protected:
  void SetUp() override { Open("engWEB2015eb", "sword-text-web"); }
};

class ReinaValera : public ModuleTest {
 protected:
  void SetUp() override { Open("spaRV1909eb", "sword-text-sparv"); }
};

TEST(BibleModuleOpen, AMissingModuleIsReported) {
  std::string error;
  EXPECT_EQ(BibleModule::Open("NoSuchModule", &error), nullptr);
  EXPECT_EQ(error, "the SWORD module NoSuchModule is not installed");
}

TEST_F(KingJames, KnownVerses) {
  EXPECT_EQ(Text("Gen", 1, 1), "In the beginning God created the heaven and the earth.");
  EXPECT_EQ(Text("John", 3, 16),
            "For God so loved the world, that he gave his only begotten Son, that whosoever "
            "believeth in him should not perish, but have everlasting life.");
}

TEST_F(KingJames, SourceMarkerOfExodusSixThree) {
  // The plain rendering reads "but by my name \nd JEHOVAH was I".
  EXPECT_EQ(Text("Exod", 6, 3),
            "And I appeared unto Abraham, unto Isaac, and unto Jacob, by the name of God "
            "Almighty, but by my name JEHOVAH was I not known to them.");
}

TEST_F(KingJames, PilcrowsAreTakenOut) {
  // The plain rendering reads "¶ And God said, ...".
  EXPECT_EQ(Text("Gen", 1, 6),
            "And God said, Let there be a firmament in the midst of the waters, and let it "
            "divide the waters from the waters.");
}

TEST_F(KingJames, PsalmTitlesStandBeforeTheirFirstVerse) {
  Verse verse = module_->ReadVerse("Ps", 3, 1);
  EXPECT_EQ(verse.titles, std::vector<std::string>{"A Psalm of David, when he fled from "
                                                   "Absalom his son."});
  EXPECT_EQ(verse.text,
            "LORD, how are they increased that trouble me! many are they that rise up against me.");
}

// Psalm 119's stanzas are headed ALEPH to TAU, as the World English Bible
// heads them (the King James marks them as its editor's titles, with the
// Hebrew letter, and the first one in the chapter's heading entry), and the
// epistles keep their closing subscriptions.
TEST_F(KingJames, Psalm119HeadingsAndTheEpistlesSubscriptionsAreKept) {
  EXPECT_EQ(module_->ReadVerse("Ps", 119, 9).titles, std::vector<std::string>{"BETH."});
  EXPECT_EQ(module_->ReadVerse("Ps", 119, 169).titles, std::vector<std::string>{"TAU."});
  const Book psalms = module_->ReadBook("Ps");
  ASSERT_GE(psalms.size(), 119u);
  const Chapter& psalm119 = psalms[118];
  ASSERT_EQ(psalm119.number, 119);
  EXPECT_EQ(psalm119.verses[0].titles, std::vector<std::string>{"ALEPH."});
  int headings = 0;
  for (const Verse& verse : psalm119.verses) headings += static_cast<int>(verse.titles.size());
  EXPECT_EQ(headings, 22);

  struct Subscription {
    const char* book;
    int chapter, verse;
    const char* text;
  };
  const Subscription cases[] = {
      {"Rom", 16, 27,
       "Written to the Romans from Corinthus, and sent by Phebe servant of the church at "
       "Cenchrea."},
      {"Gal", 6, 18, "Unto the Galatians written from Rome."},
      {"Phlm", 1, 25, "Written from Rome to Philemon, by Onesimus, a servant."},
      {"Heb", 13, 25, "Written to the Hebrews from Italy by Timothy."},
  };
  for (const Subscription& c : cases) {
    const Verse verse = module_->ReadVerse(c.book, c.chapter, c.verse);
    EXPECT_EQ(verse.subscriptions, std::vector<std::string>{c.text}) << c.book;
    EXPECT_EQ(verse.text.find("Written"), std::string::npos) << verse.text;
  }
  EXPECT_TRUE(module_->ReadVerse("Rom", 16, 26).subscriptions.empty());
  // Laid out after the verse, indented like a title.
  const Book philemon = module_->ReadBook("Phlm");
  const std::vector<std::string> lines = LayOutBook(philemon, false);
  EXPECT_EQ(lines.back(), "   Written from Rome to Philemon, by Onesimus, a servant.");
}

TEST_F(WorldEnglish, Psalm119IsHeadedLikeTheKingJames) {
  EXPECT_EQ(module_->ReadVerse("Ps", 119, 1).titles, std::vector<std::string>{"ALEPH"});
  EXPECT_EQ(module_->ReadVerse("Ps", 119, 169).titles, std::vector<std::string>{"TAV"});
}

// The module's em dash is two hyphens, the code page 437 convention, and a
// question mark never stands after a blank.
TEST_F(WorldEnglish, EmDashesAndQuestionMarks) {
  struct Case {
    const char* book;
    int chapter, verse;
    const char* part;
  };
  const Case cases[] = {
      {"Gen", 7, 13, "Japheth--the sons of Noah--and"},
      {"Luke", 12, 6, "two assaria coins? Not one"},
      {"John", 7, 36, "'Where I am, you can't come'?\""},
      {"John", 8, 22, "'Where I am going, you can't come'?\""},
      {"John", 8, 33, "'You will be made free'?\""},
      {"John", 16, 17, "'Because I go to the Father'?\""},
      {"John", 16, 18, "'A little while'?"},
      {"John", 7, 36, "'You will seek me, and won't find me;'"},
  };
  for (const Case& c : cases) {
    Book book = {{c.chapter, {module_->ReadVerse(c.book, c.chapter, c.verse)}}};
    EncodeBook(&book, nullptr);
    const std::string& text = book[0].verses[0].text;
    EXPECT_NE(text.find(c.part), std::string::npos)
        << c.book << " " << c.chapter << ":" << c.verse << " " << text;
    EXPECT_EQ(text.find(" ?"), std::string::npos) << text;
  }
}

TEST_F(KingJames, GenesisStartsAsTheReaderSeesIt) {
  Book genesis = module_->ReadBook("Gen");
  EncodeBook(&genesis, nullptr);
  std::string bytes = BookFileBytes(genesis, false, "engKJV2006eb");
  ASSERT_EQ(bytes.size() % 80, 0u);
  auto record = [&](int n) { return bytes.substr((n - 1) * 80, 80); };
  auto padded = [](std::string line) { return line + std::string(80 - line.size(), ' '); };
  EXPECT_EQ(record(1), padded(std::string(35, ' ') + "Chapter 1"));
  EXPECT_EQ(record(2), padded(" 1 In the beginning God created the heaven and the earth."));
  EXPECT_EQ(
      record(3),
      padded(" 2 And the earth was without form, and void; and darkness was upon the face of"));
  EXPECT_EQ(record(4),
            padded("   the deep. And the Spirit of God moved upon the face of the waters."));
}

// The whole King James: 31,102 verses in 1,189 chapters, every character
// with a code page 437 form, and a book file a reader can follow: no line
// over 80 columns, no control byte, each word whole, in order, after its
// chapter heading and verse number.
TEST_F(KingJames, TheWholeBibleLaidOut) {
  long verses = 0, chapters = 0;
  std::u32string unknown;
  for (const OsisBook& entry : kOsisBooks) {
    Book book = module_->ReadBook(entry.osis);
    ASSERT_FALSE(book.empty()) << entry.osis;
    EncodeBook(&book, &unknown);
    std::ostringstream expected;
    for (const Chapter& chapter : book) {
      ++chapters;
      expected << ChapterHeading(chapter.number, entry.psalter) << ' ';
      for (const Verse& verse : chapter.verses) {
        ++verses;
        for (const std::string& title : verse.titles) expected << title << ' ';
        expected << verse.number << ' ' << verse.text << ' ';
        for (const std::string& line : verse.subscriptions) expected << line << ' ';
      }
    }
    std::string words;
    for (const std::string& line : LayOutBook(book, entry.psalter)) {
      ASSERT_LE(line.size(), 80u) << entry.osis << ": " << line;
      for (unsigned char byte : line) ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << line;
      std::istringstream split(line);
      for (std::string word; split >> word;) words += word + ' ';
    }
    ASSERT_EQ(words, expected.str()) << entry.osis;
  }
  EXPECT_EQ(verses, 31102);
  EXPECT_EQ(chapters, 1189);
  EXPECT_TRUE(unknown.empty());
}

TEST_F(WorldEnglish, WordsAreNotGluedWhereFootnotesStood) {
  // The plain rendering reads "Godcreated", "ChristJesus", "Christ,to".
  EXPECT_EQ(Text("Gen", 1, 1), "In the beginning, God created the heavens and the earth.");
  EXPECT_EQ(Text("Phil", 1, 1),
            "Paul and Timothy, servants of Jesus Christ, to all the saints in Christ Jesus who "
            "are at Philippi, with the overseers and servants:");
  EXPECT_EQ(Text("Eph", 1, 1),
            "Paul, an apostle of Christ Jesus through the will of God, to the saints who are at "
            "Ephesus, and the faithful in Christ Jesus:");
  // A footnote before a closing bracket leaves no blank.
  EXPECT_NE(Text("Exod", 30, 13).find("(the shekel is twenty gerahs);"), std::string::npos);
}

TEST_F(WorldEnglish, TheGlossaryIsNotPartOfTheLastVerse) {
  EXPECT_EQ(Text("Rev", 22, 21),
            "The grace of the Lord Jesus Christ be with all the saints. Amen.");
}

TEST_F(WorldEnglish, TheDeuterocanonHasNoNumber) {
  EXPECT_TRUE(module_->HasBook("Tob"));
  EXPECT_EQ(BookNumberOfOsis("Tob"), 0);
  for (const OsisBook& entry : kOsisBooks) EXPECT_TRUE(module_->HasBook(entry.osis)) << entry.osis;
}

TEST_F(ReinaValera, StrongsTagsAreTakenOut) {
  // The plain rendering reads "hay vida <H2416>, toda", "comerás <H0398>;",
  // "Jesucristo <G5547> sea".
  EXPECT_EQ(Text("Gen", 1, 30),
            "Y á toda bestia de la tierra, y á todas las aves de los cielos, y á todo lo que se "
            "mueve sobre la tierra, en que hay vida, toda hierba verde les será para comer: y "
            "fué así.");
  EXPECT_EQ(Text("Gen", 2, 16),
            "Y mandó Jehová Dios al hombre, diciendo: De todo árbol del "
            "huerto comerás;");
  EXPECT_EQ(Text("Rev", 22, 21),
            "La gracia de nuestro Señor Jesucristo sea con todos vosotros. "
            "Amén.");
}

// Words the translators added (in italics in print) that the module glues to
// the word before or after them get their blank; the enclitic pronouns that
// belong to their verb stay joined. The module's own plain rendering has the
// same glued words, so these are its real verses.
TEST_F(ReinaValera, AddedWordsAreNotGluedToTheirNeighbours) {
  struct Case {
    const char* book;
    int chapter, verse;
    const char* part;   // as the builder writes it
    const char* glued;  // as the module renders it
  };
  const Case cases[] = {
      {"Gen", 12, 9, "Y movió Abram de allí, caminando", "Abramde"},
      {"Gen", 7, 14, "todos los animales silvestres según sus especies", "silvestressegún"},
      {"1Kgs", 3, 5, "y díjole Dios: Pide lo que quisieres que yo te dé.", "díjoleDios"},
      {"1Kgs", 3, 5, "lo que quisieres que yo", "quequisieres"},
      {"Ps", 116, 2, "invocaréle por tanto", "invocarélepor"},
      {"Ps", 148, 14, "alábenle todos", "alábenletodos"},
      {"Mark", 7, 2, "no lavadas, los condenaban", "loscondenaban"},
      {"Rev", 1, 1, "y la declaró", "ladeclaró"},
      // The pronoun stands apart after these words.
      {"1Sam", 14, 1, "Y no lo hizo saber", "nolo"},
      {"Ps", 35, 5, "el ángel de Jehová los acose", "Jehoválos"},
      {"Ps", 48, 8, "Como lo oímos", "Comolo"},
      {"John", 14, 2, "os lo hubiera", "oslo"},
      {"John", 10, 10, "para que la tengan", "quela"},
      // Enclitics joined to their verb, as the translation writes them.
      {"Ps", 107, 2, "Díganlo los redimidos", "Díganlolos"},
      {"Isa", 46, 11, "helo pensado", "he lo pensado"},
      {"Luke", 11, 3, "dánoslo hoy", "dános lo"},
      {"Gen", 19, 12, "sácalo de este lugar", "sáca lo"},
  };
  for (const Case& c : cases) {
    const std::string text = Text(c.book, c.chapter, c.verse);
    EXPECT_NE(text.find(c.part), std::string::npos)
        << c.book << " " << c.chapter << ":" << c.verse << " " << text;
    EXPECT_EQ(text.find(c.glued), std::string::npos)
        << c.book << " " << c.chapter << ":" << c.verse << " " << text;
  }
}

TEST_F(ReinaValera, HeadingsInSpanish) {
  const Book psalms = module_->ReadBook("Ps");
  const std::vector<std::string> lines = LayOutBook(psalms, true, nullptr, "es");
  EXPECT_EQ(lines[0], std::string(36, ' ') + "Salmo 1");
}

TEST_F(ReinaValera, NoTagLeftInTheNewTestament) {
  for (const OsisBook& entry : kOsisBooks) {
    if (entry.number < 40) continue;
    for (const Chapter& chapter : module_->ReadBook(entry.osis)) {
      for (const Verse& verse : chapter.verses) {
        ASSERT_EQ(verse.text.find('<'), std::string::npos)
            << entry.osis << ' ' << chapter.number << ':' << verse.number << ' ' << verse.text;
      }
    }
  }
}

TEST_F(ReinaValera, SpanishLettersInCodePage437) {
  Book book = {{3, {{1, {}, Text("Gen", 3, 1)}}}};
  std::u32string unknown;
  EncodeBook(&book, &unknown);
  EXPECT_TRUE(unknown.empty());
  EXPECT_EQ(book[0].verses[0].text.substr(0, 30), "EMPERO la serpiente era astuta");
  EXPECT_NE(book[0].verses[0].text.find("m\xA0s que todos"), std::string::npos);  // más
  EXPECT_NE(book[0].verses[0].text.find("\xA8"
                                        "Conque Dios"),
            std::string::npos);
}

}  // namespace
}  // namespace books
