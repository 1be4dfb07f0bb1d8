#pragma once
// Libraries a start does not use are opened at their first use and kept for the process.

#include <dlfcn.h>

// Takes a library's symbols by name; any one missing makes the whole set unusable.
class TLibrarySymbols {
 public:
  explicit TLibrarySymbols(void* Library) : FLibrary(Library) {}
  template <class F>
  void operator()(F& Function, const char* Name) {
    Function = reinterpret_cast<F>(dlsym(FLibrary, Name));
    FOk = FOk && Function;
  }
  bool Ok() const { return FOk; }

 private:
  void* FLibrary;
  bool FOk = true;
};

// Opens the library Name and hands its symbols to Bind; false, with nothing left loaded, when the
// library or any of the symbols Bind asks for is missing.
template <class B>
bool OpenLibrary(const char* Name, B&& Bind) {
  void* library = dlopen(Name, RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  TLibrarySymbols symbols(library);
  Bind(symbols);
  if (symbols.Ok()) return true;
  dlclose(library);
  return false;
}
