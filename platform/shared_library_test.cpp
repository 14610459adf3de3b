#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform {
namespace {

TEST(SharedLibraryTest, FillsEverySlotOfALibraryThatHasThem) {
  decltype(&std::strlen) length = nullptr;
  decltype(&std::strcmp) compare = nullptr;
  ASSERT_EQ(LoadLibrary("libc.so.6", {Symbol("strlen", length), Symbol("strcmp", compare)}), "");
  EXPECT_EQ(length("four"), 4u);
  EXPECT_EQ(compare("a", "a"), 0);
}

TEST(SharedLibraryTest, AMissingLibraryOrSymbolSaysWhyAndFillsNothing) {
  decltype(&std::strlen) length = nullptr;
  decltype(&std::strcmp) compare = nullptr;
  const std::string noLibrary = LoadLibrary("libnothing-here.so.9", {Symbol("strlen", length)});
  EXPECT_NE(noLibrary.find("libnothing-here.so.9"), std::string::npos) << noLibrary;
  const std::string noSymbol =
      LoadLibrary("libc.so.6", {Symbol("strlen", length), Symbol("no_such_function", compare)});
  EXPECT_NE(noSymbol.find("no_such_function"), std::string::npos) << noSymbol;
  EXPECT_EQ(length, nullptr);
  EXPECT_EQ(compare, nullptr);
}

}  // namespace
}  // namespace platform
