// Kept directory listings: sorted names by the directory's path as given.
#include "runtime/listings.h"

#include <dirent.h>

#include <algorithm>
#include <map>

namespace platform::files::listings {

namespace {

struct State {
  int scopes = 0;
  std::map<std::string, std::vector<std::string>> byDirectory;
};

State& Listings() {
  static State state;
  return state;
}

// The directory part of `path` and its last name, as the kept listings name
// them ("." for a bare name).
std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NamePart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::optional<std::vector<std::string>> ListNow(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Kept::Kept() { ++Listings().scopes; }

Kept::~Kept() {
  State& state = Listings();
  if (--state.scopes == 0) state.byDirectory.clear();
}

std::optional<bool> Holds(const std::string& path) {
  State& state = Listings();
  if (state.scopes == 0 || path.empty() || path.back() == '/') return std::nullopt;
  const auto it = state.byDirectory.find(DirectoryPart(path));
  if (it == state.byDirectory.end()) return std::nullopt;
  return std::binary_search(it->second.begin(), it->second.end(), NamePart(path));
}

std::optional<std::vector<std::string>> Of(const std::string& directory) {
  State& state = Listings();
  if (state.scopes == 0) return ListNow(directory);
  const auto it = state.byDirectory.find(directory);
  if (it != state.byDirectory.end()) return it->second;
  // A directory that cannot be listed (searchable but not readable) is not
  // kept: its names are looked at one by one, as without a scope.
  std::optional<std::vector<std::string>> names = ListNow(directory);
  if (names) state.byDirectory[directory] = *names;
  return names;
}

void NoteCreated(const std::string& path) {
  State& state = Listings();
  if (state.byDirectory.empty()) return;
  const std::string directory = DirectoryPart(path);
  for (auto it = state.byDirectory.begin(); it != state.byDirectory.end();) {
    it = it->first == directory ? std::next(it) : state.byDirectory.erase(it);
  }
  const auto it = state.byDirectory.find(directory);
  if (it == state.byDirectory.end()) return;
  std::vector<std::string>& names = it->second;
  const std::string name = NamePart(path);
  const auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
}

}  // namespace platform::files::listings
