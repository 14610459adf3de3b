// Every fuzz target on its seed corpus (fuzz/corpus/<target>/), in the normal
// build: the corpus stays valid, and the properties the targets check hold
// for the inputs a person wrote down. A broken property aborts the binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const auto& [name, target] : fuzz::Targets()) names.push_back(name);
  return names;
}

class Replay : public testing::TestWithParam<std::string> {};

TEST_P(Replay, SeedCorpusKeepsEveryProperty) {
  const std::filesystem::path corpus = std::filesystem::path(LAMPWRIGHT_FUZZ_CORPUS) / GetParam();
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus << " is missing";
  const fuzz::Target target = fuzz::Targets().at(GetParam());
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(entry.path().filename().string());
    target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no seed inputs in " << corpus;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(TargetNames()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
