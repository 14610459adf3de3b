#include "platform/shared_library.h"

#include <dlfcn.h>

#include <vector>

namespace platform {

std::string LoadLibrary(const char* soname, std::initializer_list<LibrarySymbol> symbols) {
  ::dlerror();
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    return why != nullptr ? why : std::string(soname) + ": cannot be loaded";
  }
  std::vector<void*> addresses;
  for (const LibrarySymbol& symbol : symbols) {
    ::dlerror();
    void* address = ::dlsym(library, symbol.name);
    const char* why = ::dlerror();
    if (why != nullptr || address == nullptr) {
      // Never closed: another table may hold pointers into it already.
      return why != nullptr ? why : std::string(soname) + ": no " + symbol.name;
    }
    addresses.push_back(address);
  }
  size_t at = 0;
  for (const LibrarySymbol& symbol : symbols) symbol.assign(symbol.slot, addresses[at++]);
  return "";
}

}  // namespace platform
