// The working directory of one end-to-end door run: a fresh temporary
// directory with the book files, the door's configuration file and a drop
// file from tests/fixtures.
#pragma once

#include <string>

namespace e2e {

class DoorDirectory {
 public:
  DoorDirectory();
  /// Removes the directory and everything the door wrote there.
  ~DoorDirectory();
  DoorDirectory(const DoorDirectory&) = delete;
  DoorDirectory& operator=(const DoorDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const;
  /// Copies tests/fixtures/`fixture` in as `name`.
  void CopyFixture(const std::string& fixture, const std::string& name) const;

  /// Copies the King James book files "1" to "66" in; false (and nothing
  /// copied) when they have not been generated.
  bool CopyKingJamesBooks() const;
  /// The King James book files and their index lampwright.idx, for the
  /// modern style's book names and Go to; false (nothing copied) when they
  /// have not been generated.
  bool CopyKingJamesSet() const;
  /// Builds the SWORD module `module` with the book builder into `folder`
  /// (this directory for ""): "" when it is built, else why the test that
  /// needs it is skipped (no builder, the module not installed).
  std::string BuildBooks(const std::string& module, const std::string& folder = "") const;
  /// Small stand-in books: book n has `lines` lines "Book n line k".
  void WriteFakeBooks(int lines = 100) const;
  /// Line `line` of a fake book as the viewer shows it (80 characters).
  static std::string FakeLine(int book, int line);

  /// Writes READER.CFG naming the drop file `dropFile` in this directory;
  /// returns its path for the command line.
  std::string WriteConfig(const std::string& dropFile, const std::string& bbsName) const;

 private:
  std::string path_;
};

/// The DOOR.SYS fixture's lines (CR LF stripped), 1-based: Line(text, 19).
std::string DropFileLine(const std::string& text, int line);

}  // namespace e2e
