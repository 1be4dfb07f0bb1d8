#pragma once
// dynamic_cast remembered per class layout. A cast from TObject to an interface or to a class
// with many interfaces makes the library search the object's whole class graph, thousands of
// instructions, and loading, saving or freeing a skin asks it for every control and resource
// several times. The answer depends only on the table of virtual functions the object points at
// (a class, or a base under construction inside another, has one of its own), so the answers are
// kept in slots chosen by the table's address, and the classes that alternate in a list of
// controls do not push each other out.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// dynamic_cast<To*>(Object), remembered.
template <class To, class From>
To* CachedCast(From* Object) {
  static_assert(std::is_polymorphic_v<From>, "a cached cast needs a polymorphic source");
  using TTarget = std::conditional_t<std::is_const_v<From>, const To, To>;
  if (Object == nullptr) return nullptr;
  struct TEntry {
    const void* Table = nullptr;
    std::ptrdiff_t Offset = 0;  // of the result from Object; Missing when there is none
  };
  constexpr std::ptrdiff_t Missing = PTRDIFF_MIN;
  // Loading a skin cycles through a few dozen layouts (controls, their resources, fonts and
  // textures, each also under construction): room for some hundreds keeps them from colliding.
  // Four ways per set, the oldest going first: where the load addresses put several tables used
  // in turn into one set, a direct-mapped slot would search the class graph at every cast.
  constexpr unsigned SetBits = 6, Ways = 4;
  thread_local TEntry entries[(1u << SetBits) * Ways];
  const void* table = *reinterpret_cast<const void* const*>(Object);
  const auto key = reinterpret_cast<std::uintptr_t>(table);
  TEntry* set = &entries[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - SetBits)) * Ways];
  auto* from = reinterpret_cast<const char*>(Object);
  TEntry* entry = nullptr;
  for (unsigned i = 0; i < Ways; ++i)
    if (set[i].Table == table) {
      entry = &set[i];
      break;
    }
  if (!entry) {
    for (unsigned i = Ways - 1; i > 0; --i) set[i] = set[i - 1];
    auto* result = dynamic_cast<TTarget*>(Object);
    set[0] = {table, result != nullptr ? reinterpret_cast<const char*>(result) - from : Missing};
    return const_cast<To*>(result);
  }
  if (entry->Offset == Missing) return nullptr;
  return reinterpret_cast<To*>(const_cast<char*>(from + entry->Offset));
}
