#include "tools/verse_cleaner.h"

#include <gtest/gtest.h>

namespace books {
namespace {

TEST(PrepareOsisVerse, FootnotesLeaveAMarkAndNothingElse) {
  PreparedVerse verse = PrepareOsisVerse(
      "<w lemma=\"strong:H0430\">God</w><note placement=\"foot\"><reference "
      "type=\"annotateRef\">1:1 </reference>The word “God”</note><w>created</w>"
      "<note n=\"a\"/>.");
  EXPECT_EQ(verse.source, std::string("<w lemma=\"strong:H0430\">God</w>") + kNoteMark +
                              "<w>created</w>" + kNoteMark + ".");
  EXPECT_TRUE(verse.titles.empty());
}

TEST(PrepareOsisVerse, CanonicalTitlesAndAcrosticsAreKeptApartOthersDropped) {
  PreparedVerse verse = PrepareOsisVerse(
      "<div type=\"x-milestone\" subType=\"x-preverse\" sID=\"pv1\"/>"
      "<title canonical=\"true\" type=\"psalm\">A <w>Psalm</w> of David.</title> "
      "<title><foreign>ב BETH.</foreign></title><l sID=\"x\"/>LORD, how"
      "<title type=\"main\">The Book of Psalms</title>");
  ASSERT_EQ(verse.titles.size(), 2u);
  EXPECT_EQ(verse.titles[0], "A <w>Psalm</w> of David.");
  EXPECT_EQ(verse.titles[1], "<foreign> BETH.</foreign>");  // without the Hebrew letter
  EXPECT_TRUE(verse.subscriptions.empty());
  EXPECT_EQ(
      verse.source,
      "<div type=\"x-milestone\" subType=\"x-preverse\" sID=\"pv1\"/> <l sID=\"x\"/>LORD, how");
}

TEST(PrepareOsisVerse, ATitleAfterTheChaptersEndIsASubscription) {
  PreparedVerse verse = PrepareOsisVerse(
      "Amen. <chapter eID=\"Heb.13\"/> <title>Written to the Hebrews from Italy by "
      "Timothy.</title> <div canonical=\"true\" eID=\"b\" osisID=\"Heb\" type=\"book\"/>");
  EXPECT_EQ(verse.subscriptions,
            std::vector<std::string>{"Written to the Hebrews from Italy by Timothy."});
  EXPECT_TRUE(verse.titles.empty());
  EXPECT_EQ(verse.source, "Amen. <chapter eID=\"Heb.13\"/>  ");
}

TEST(PrepareOsisVerse, AddedWordsGluedToAWordGetABlank) {
  struct Case {
    const char* osis;
    const char* source;
    int parted;
  };
  // The blank goes before the tag at either edge (the rendering drops tags).
  const Case cases[] = {
      // Glued before and after.
      {"<w>Abram</w><transChange type=\"added\">de all\xC3\xAD</transChange>, y",
       "<w>Abram</w> <transChange type=\"added\">de all\xC3\xAD</transChange>, y", 1},
      {"lo que<transChange type=\"added\">quisieres que</transChange><w>yo</w>",
       "lo que <transChange type=\"added\">quisieres que </transChange><w>yo</w>", 2},
      // An enclitic joins its verb; after "no" it stands apart.
      {"y d\xC3\xADjo<transChange type=\"added\">le</transChange><w>Dios</w>:",
       "y d\xC3\xADjo<transChange type=\"added\">le </transChange><w>Dios</w>:", 1},
      {"Y no<transChange type=\"added\">lo</transChange> hizo",
       "Y no <transChange type=\"added\">lo</transChange> hizo", 1},
      // Blanks or punctuation already there: nothing added.
      {"Blessed <transChange type=\"added\">are</transChange> the",
       "Blessed <transChange type=\"added\">are</transChange> the", 0},
      {"(<transChange type=\"added\">and sent</transChange>),",
       "(<transChange type=\"added\">and sent</transChange>),", 0},
  };
  for (const Case& c : cases) {
    const PreparedVerse verse = PrepareOsisVerse(c.osis);
    EXPECT_EQ(verse.source, c.source) << c.osis;
    EXPECT_EQ(verse.partedWords, c.parted) << c.osis;
  }
}

TEST(PrepareOsisVerse, TheBookEndsAtItsClosingDivision) {
  // The WEB's last verse carries its glossary after the end of the book.
  PreparedVerse verse = PrepareOsisVerse(
      "saints. Amen.  <chapter eID=\"Rev.22\"/> <div canonical=\"true\" eID=\"gen1\" "
      "osisID=\"Rev\" type=\"book\"/> <div sID=\"gen2\" type=\"glossary\"/> The following");
  EXPECT_EQ(verse.source, "saints. Amen.  <chapter eID=\"Rev.22\"/> ");
  // A book's opening division is no end.
  EXPECT_EQ(PrepareOsisVerse("<div osisID=\"Gen\" sID=\"b1\" type=\"book\"/>In").source,
            "<div osisID=\"Gen\" sID=\"b1\" type=\"book\"/>In");
}

TEST(PrepareOsisVerse, UnclosedElementsEndTheVerse) {
  EXPECT_EQ(PrepareOsisVerse("word<note>never closed").source, std::string("word") + kNoteMark);
  EXPECT_EQ(PrepareOsisVerse("word <w lemma=").source, "word ");
}

struct Case {
  std::string plain;
  std::string clean;
};

TEST(CleanPlainVerse, RenderingTraps) {
  const std::string mark(1, kNoteMark);
  const Case cases[] = {
      // Leftover source markers (Exodus 6:3 of the King James).
      {"but by my name \\nd JEHOVAH was I", "but by my name JEHOVAH was I"},
      {"the \\nd LORD\\nd* hath", "the LORD hath"},
      {"a lone \\ backslash", "a lone backslash"},
      // Strong's tags left by a word with two numbers (Reina-Valera 1909).
      {"hay vida <H2416>, toda", "hay vida, toda"},
      {"comerás <H0398>;", "comerás;"},
      {"¿Conque <H3588> Dios", "¿Conque Dios"},
      {"Jesucristo <G5547a> sea", "Jesucristo sea"},
      {"a <b> and <G> and <H12", "a <b> and <G> and <H12"},
      // Pilcrows open a paragraph.
      {"¶ And God said", "And God said"},
      {"the night. ¶ And", "the night. And"},
      // Footnotes: a blank where two words met, nothing beside punctuation.
      {"God" + mark + "created", "God created"},
      {"behold," + mark + "a man", "behold, a man"},
      {"world." + mark + "The angels", "world. The angels"},
      {"Christ" + mark + mark + "Jesus", "Christ Jesus"},
      {"gerahs" + mark + ");", "gerahs);"},
      {"Amen." + mark, "Amen."},
      {"said, “" + mark + "Go", "said, “Go"},
      {"Yahweh’s" + mark + "—how", "Yahweh’s—how"},
      {"word " + mark + "next", "word next"},
      {"(" + mark + "Selah)", "(Selah)"},
      // A question mark never stands after a blank (the WEB's "coins ?").
      {"two assaria coins ? Not one", "two assaria coins? Not one"},
      {"you can’t come’ ?”", "you can’t come’?”"},
      {"¿Quién ?", "¿Quién?"},
      // Line breaks of poetry and runs of blanks become single blanks.
      {"  increased!\n  Many are\t\tthose \xC2\xA0who  \n", "increased! Many are those who"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPlainVerse(c.plain), c.clean) << c.plain;
}

}  // namespace
}  // namespace books
