// The book builder as a sysop runs it: several translations side by side,
// each with its index, and a build cut off by a full disk that leaves the
// previous set as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/harness/door_directory.h"
#include "tests/harness/scratch_mount.h"

#ifdef LAMPWRIGHT_BOOKS_BINARY

namespace {

namespace fs = std::filesystem;

// Runs the builder with `arguments`; its exit status, its messages in `output`.
int Build(const std::string& arguments, std::string* output) {
  const std::string command = std::string(LAMPWRIGHT_BOOKS_BINARY) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t got;
  output->clear();
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Installed(const std::string& module) {
  std::string output;
  return Build("--module " + module + " --out /nonexistent/x", &output) != 1 ||
         output.find("not installed") == std::string::npos;
}

TEST(BookBuilder, WritesSeveralTranslationsSideBySideWithTheirIndexes) {
  if (!Installed("engWEB2015eb")) GTEST_SKIP() << "sword-text-web is not installed";
  e2e::DoorDirectory dir;
  std::string output;
  ASSERT_EQ(Build("--module engKJV2006eb --module engWEB2015eb --out " + dir.Path(), &output), 0)
      << output;
  for (const char* module : {"engKJV2006eb", "engWEB2015eb"}) {
    for (int book = 1; book <= 66; ++book) {
      EXPECT_TRUE(dir.Exists(std::string(module) + "/" + std::to_string(book))) << module << book;
    }
    const std::string index = dir.ReadFile(std::string(module) + "/lampwright.idx");
    EXPECT_EQ(index.rfind("lampwright-index 1\nmodule " + std::string(module) + "\n", 0), 0u);
    EXPECT_NE(index.find("\nlanguage en\n"), std::string::npos);
    EXPECT_FALSE(dir.Exists(std::string(module) + "/.lampwright-books.new"));
  }
  // One line a module.
  EXPECT_NE(output.find("engKJV2006eb: 66 book files written into " + dir.Path() +
                        "/engKJV2006eb, 31102 verses in 1189 chapters"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("engWEB2015eb: 66 book files written"), std::string::npos) << output;
  EXPECT_EQ(output.find("Obadiah"), std::string::npos) << output;
}

TEST(BookBuilder, QuietSaysNothingButFailures) {
  e2e::DoorDirectory dir;
  std::string output;
  ASSERT_EQ(Build("--quiet --out " + dir.Path(), &output), 0) << output;
  EXPECT_EQ(output, "");
  EXPECT_TRUE(dir.Exists("66"));
  EXPECT_EQ(Build("--quiet --module NoSuchModule --out " + dir.Path(), &output), 1);
  EXPECT_NE(output.find("NoSuchModule is not installed"), std::string::npos) << output;
}

TEST(BookBuilder, ListsTheModulesItCanBuild) {
  std::string output;
  ASSERT_EQ(Build("--list", &output), 0) << output;
  EXPECT_NE(output.find("engKJV2006eb "), std::string::npos) << output;
  EXPECT_NE(output.find("King James"), std::string::npos) << output;
}

TEST(BookBuilder, ABuildThatFillsTheDiskLeavesThePreviousSetAsItWas) {
  if (!Installed("engWEB2015eb")) GTEST_SKIP() << "sword-text-web is not installed";
  e2e::DoorDirectory dir;
  const std::string board = dir.PathOf("board");
  fs::create_directories(board);
  std::string why;
  // Room for one set of book files, its index and its search file (about
  // 24 MB), not two.
  auto mount = e2e::ScratchMount::Tmpfs(board, 36 * 1024 * 1024, &why);
  if (!mount) GTEST_SKIP() << why;
  std::string output;
  ASSERT_EQ(Build("--module engKJV2006eb --out " + board, &output), 0) << output;
  const std::string genesis = dir.ReadFile("board/1");
  const std::string revelation = dir.ReadFile("board/66");
  const std::string index = dir.ReadFile("board/lampwright.idx");

  EXPECT_EQ(Build("--module engWEB2015eb --out " + board, &output), 1) << output;
  EXPECT_NE(output.find("were left as they were"), std::string::npos) << output;
  EXPECT_EQ(dir.ReadFile("board/1"), genesis);
  EXPECT_EQ(dir.ReadFile("board/66"), revelation);
  EXPECT_EQ(dir.ReadFile("board/lampwright.idx"), index);
  EXPECT_FALSE(dir.Exists("board/.lampwright-books.new"));
  // With the room back the new set replaces the old one whole.
  mount.reset();
  ASSERT_EQ(Build("--module engWEB2015eb --out " + board, &output), 0) << output;
  EXPECT_NE(dir.ReadFile("board/lampwright.idx").find("module engWEB2015eb"), std::string::npos);
}

TEST(BookBuilder, SideBySideEachTranslationsFolderIsSwappedInWhole) {
  if (!Installed("engWEB2015eb")) GTEST_SKIP() << "sword-text-web is not installed";
  e2e::DoorDirectory dir;
  const std::string board = dir.PathOf("board");
  fs::create_directories(board);
  std::string why;
  // Room for the two sets (about 48 MB) and a third being built beside them.
  auto mount = e2e::ScratchMount::Tmpfs(board, 80 * 1024 * 1024, &why);
  if (!mount) GTEST_SKIP() << why;
  std::string output;
  const std::string both = "--module engKJV2006eb --module engWEB2015eb --out " + board;
  ASSERT_EQ(Build(both, &output), 0) << output;
  const std::string kjv = dir.ReadFile("board/engKJV2006eb/19");
  const std::string web = dir.ReadFile("board/engWEB2015eb/19");
  // With the disk full the new set fails half way: the two folders stay whole.
  ASSERT_TRUE(e2e::FillUp(board, "filler"));
  EXPECT_EQ(Build(both, &output), 1) << output;
  EXPECT_EQ(dir.ReadFile("board/engKJV2006eb/19"), kjv);
  EXPECT_EQ(dir.ReadFile("board/engWEB2015eb/19"), web);
  for (const fs::directory_entry& entry : fs::directory_iterator(board)) {
    EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos) << entry.path();
  }
  fs::remove(board + "/filler");
  ASSERT_EQ(Build(both, &output), 0) << output;
  EXPECT_EQ(dir.ReadFile("board/engKJV2006eb/19"), kjv);
  EXPECT_TRUE(dir.Exists("board/engWEB2015eb/lampwright.idx"));
}

}  // namespace

#endif
