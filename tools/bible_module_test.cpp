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
  // The letters heading the stanzas of Psalm 119 are the editor's, not the text.
  EXPECT_TRUE(module_->ReadVerse("Ps", 119, 9).titles.empty());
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
