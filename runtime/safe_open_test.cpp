#include "runtime/safe_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/error_testing.h"
#include "runtime/memory_fixture.h"

namespace platform::files {
namespace {

namespace fs = std::filesystem;

// A user that is neither the door's nor a directory's owner in these tests.
constexpr uid_t kStranger = 64123;

struct Refusal {
  const char* name;
  // Puts the thing at "it" in the scratch directory `dir`; false: the case
  // cannot be arranged here (it needs root).
  std::function<bool(const std::string& dir)> arrange;
  int number;  // 0: opened
};
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

bool Root() { return ::geteuid() == 0; }

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A directory "shared" with `mode`, owned by `owner`, holding the link "it"
// of `linkOwner` to a regular file, and "it" a link to that link.
bool LinkInShared(const std::string& dir, mode_t mode, uid_t owner, uid_t linkOwner) {
  if (!Root()) return false;
  Write(dir + "/target", "text");
  fs::create_directory(dir + "/shared");
  fs::create_symlink(dir + "/target", dir + "/shared/link");
  if (::lchown((dir + "/shared/link").c_str(), linkOwner, linkOwner) != 0) return false;
  if (::chown((dir + "/shared").c_str(), owner, owner) != 0) return false;
  if (::chmod((dir + "/shared").c_str(), mode) != 0) return false;
  fs::create_symlink("shared/link", dir + "/it");
  return true;
}

class SafeOpenRefuses : public ::testing::TestWithParam<Refusal> {
 protected:
  MemoryMachine machine;
};

TEST_P(SafeOpenRefuses, WhatAnotherUserCouldHavePlacedOrWhatIsNoFile) {
  const Refusal& c = GetParam();
  if (!c.arrange(machine.Dir())) GTEST_SKIP() << "needs root to own files as another user";
  const Failure failure = FailureOf([] {
    // Read with a bound of 8 bytes; O_RDONLY never waits on a FIFO either.
    const int fd = OpenSafely("it", O_RDONLY, 8);
    ::close(fd);
  });
  EXPECT_EQ(failure.number, c.number);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SafeOpenRefuses,
    ::testing::Values(
        Refusal{"ARegularFile",
                [](const std::string& d) { return Write(d + "/it", "8 bytes!"), true; }, 0},
        Refusal{"Missing", [](const std::string&) { return true; }, 53},
        Refusal{"OverTheBound",
                [](const std::string& d) { return Write(d + "/it", "nine byte"), true; }, 14},
        Refusal{"AFifo",
                [](const std::string& d) { return ::mkfifo((d + "/it").c_str(), 0600) == 0; }, 75},
        Refusal{"ASocket",
                [](const std::string& d) {
                  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un address{};
                  address.sun_family = AF_UNIX;
                  std::strncpy(address.sun_path, (d + "/it").c_str(), sizeof address.sun_path - 1);
                  const bool bound =
                      ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                  ::close(s);
                  return bound;
                },
                75},
        Refusal{
            "ADevice",
            [](const std::string& d) { return fs::create_symlink("/dev/null", d + "/it"), true; },
            75},
        Refusal{"ADirectory", [](const std::string& d) { return fs::create_directory(d + "/it"); },
                75},
        Refusal{"AStrangersLinkInAStickyDirectory",
                [](const std::string& d) { return LinkInShared(d, 01777, 0, kStranger); }, 70},
        Refusal{"AStrangersLinkInAGroupWritableDirectory",
                [](const std::string& d) { return LinkInShared(d, 0775, 0, kStranger); }, 70},
        Refusal{"AStrangersLinkInADirectoryOnlyItsOwnerWrites",
                [](const std::string& d) { return LinkInShared(d, 0755, 0, kStranger); }, 0},
        Refusal{"TheDirectoryOwnersLinkInAStickyDirectory",
                [](const std::string& d) { return LinkInShared(d, 01777, kStranger, kStranger); },
                0}),
    [](const ::testing::TestParamInfo<Refusal>& p) { return p.param.name; });

// The whole file up to its bound, and never a byte more than the bound + 1,
// even when the file is larger than what fstat said.
TEST(ReadBounded, ReadsUpToTheBoundAndRefusesMore) {
  MemoryMachine machine;
  machine.WriteFile("book", "0123456789");
  EXPECT_EQ(ReadBounded("book", 10), "0123456789");
  EXPECT_EQ(FailureOf([] { ReadBounded("book", 9); }).number, 14);
  EXPECT_EQ(ReadBounded("book", kUnbounded), "0123456789");
}

// A FIFO opened for appending (a log nobody reads) is refused at once, not
// waited on.
TEST(OpenSafely, AFifoForAppendingIsRefusedAtOnce) {
  MemoryMachine machine;
  ASSERT_EQ(::mkfifo("log", 0600), 0);
  EXPECT_EQ(FailureOf([] { OpenSafely("log", O_WRONLY | O_APPEND | O_CREAT); }).number, 75);
}

}  // namespace
}  // namespace platform::files
