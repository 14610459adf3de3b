// Shared libraries opened at their first use (dlopen) instead of at the
// program's start: a session that never shows a console or keeps a bookmark
// never maps ncurses or SQLite. Each library is named by its versioned
// soname, the one its Debian package ships, and its symbols are taken into a
// table of pointers that the library's one user keeps.
#pragma once

#include <initializer_list>
#include <string>

namespace platform {

/// One symbol to take from a library and the pointer that receives it.
struct LibrarySymbol {
  const char* name;
  void* slot;
  void (*assign)(void* slot, void* address);
};

/// The symbol `name` (a function or a variable) into `slot`.
template <typename T>
LibrarySymbol Symbol(const char* name, T*& slot) {
  return {name, &slot,
          [](void* to, void* address) { *static_cast<T**>(to) = reinterpret_cast<T*>(address); }};
}

/// Opens the library `soname` (kept loaded to the program's end) and fills
/// every slot of `symbols`. "" when all are there; else why not (the
/// loader's message), and no slot is filled.
std::string LoadLibrary(const char* soname, std::initializer_list<LibrarySymbol> symbols);

}  // namespace platform
