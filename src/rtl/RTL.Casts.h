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
  constexpr unsigned SlotBits = 8;
  thread_local TEntry entries[1u << SlotBits];
  const void* table = *reinterpret_cast<const void* const*>(Object);
  const auto key = reinterpret_cast<std::uintptr_t>(table);
  // Two ways per slot: two tables used in turn that the load address puts into one slot would
  // otherwise push each other out at every cast.
  const auto slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits));
  TEntry* entry = &entries[slot];
  auto* from = reinterpret_cast<const char*>(Object);
  if (entry->Table != table) {
    TEntry& other = entries[slot ^ 1u];
    if (other.Table == table) {
      entry = &other;
    } else {
      other = *entry;
      auto* result = dynamic_cast<TTarget*>(Object);
      entry->Table = table;
      entry->Offset = result != nullptr ? reinterpret_cast<const char*>(result) - from : Missing;
      return const_cast<To*>(result);
    }
  }
  if (entry->Offset == Missing) return nullptr;
  return reinterpret_cast<To*>(const_cast<char*>(from + entry->Offset));
}
