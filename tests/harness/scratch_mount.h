// File systems made for one test and gone after it: a small tmpfs to fill up
// (a full disk) and a read-only bind mount of a directory. Both need root
// (CI runs as root); where the machine refuses the mount, the test skips.
#pragma once

#include <memory>
#include <string>

namespace e2e {

class ScratchMount {
 public:
  /// A tmpfs of `bytes` on `directory` (which must exist); null with `why`
  /// set when the mount is refused.
  static std::unique_ptr<ScratchMount> Tmpfs(const std::string& directory, size_t bytes,
                                             std::string* why);
  /// `directory` bound onto itself and remounted read-only; null with `why`
  /// set when either step is refused or writing there still succeeds.
  static std::unique_ptr<ScratchMount> ReadOnlyBind(const std::string& directory, std::string* why);
  /// Unmounts (detached, so a file still open there cannot keep it).
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  const std::string& Path() const { return path_; }

 private:
  explicit ScratchMount(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

/// Writes `name` in `directory` until the file system refuses more; true when
/// it ended full (ENOSPC).
bool FillUp(const std::string& directory, const std::string& name);

}  // namespace e2e
