#include "tools/book_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace books {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class BookFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        std::filesystem::temp_directory_path() /
        ("lampwright-books-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::filesystem::path directory_;
};

TEST(EncodeBook, TitlesAndTextsBecomeCodePage437) {
  Book book = {{1, {{1, {"Salmo de David"}, "¿Hasta cuándo, oh Jehová?"}}}};
  std::u32string unknown;
  EncodeBook(&book, &unknown);
  EXPECT_EQ(book[0].verses[0].text, "\xA8Hasta cu\xA0ndo, oh Jehov\xA0?");
  EXPECT_EQ(book[0].verses[0].titles[0], "Salmo de David");
  EXPECT_TRUE(unknown.empty());
}

TEST(BookFileBytes, ABookTheModuleLacksSaysSo) {
  std::string bytes = BookFileBytes({}, false, "engNT");
  std::string line = "This book is not in the Bible module engNT.";
  EXPECT_EQ(bytes, line + std::string(80 - line.size(), ' '));
}

TEST_F(BookFileTest, WritesAndReplacesLeavingNoTemporaryFile) {
  std::string path = (directory_ / "43").string();
  std::string error;
  ASSERT_TRUE(WriteBookFile(path, std::string(160, 'a'), &error)) << error;
  ASSERT_TRUE(WriteBookFile(path, std::string(80, 'b'), &error)) << error;
  EXPECT_EQ(ReadFile(path), std::string(80, 'b'));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory_),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(BookFileTest, FailuresAreReportedAndLeaveNothingBehind) {
  std::string error;
  EXPECT_FALSE(WriteBookFile((directory_ / "missing" / "1").string(), "x", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

  // A directory where the file should be: the rename fails, the temporary goes.
  std::filesystem::create_directories(directory_ / "2" / "inside");
  EXPECT_FALSE(WriteBookFile((directory_ / "2").string(), "x", &error));
  EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(directory_ / "2"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "2.tmp"));
}

}  // namespace
}  // namespace books
