#pragma once
// dynamic_cast remembered per class layout, for the casts that loading and binding skins make by
// the thousand: the library's search through a class with many interfaces is slow, and its
// result depends only on the table of virtual functions the object points at (a class, or a base
// under construction inside another, has a table of its own). A few layouts are remembered, as
// loaders alternate between objects of a few classes (an element, its bindings, its parts).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "rtl/RTL.Interfaces.h"

template <class To, class From>
To* CachedDynamicCast(From* Object) {
  static_assert(std::is_polymorphic_v<From>, "a cached cast needs a polymorphic source");
  if (Object == nullptr) return nullptr;
  struct TEntry {
    const void* Table = nullptr;
    std::ptrdiff_t Offset = 0;  // of the result from Object; Missing when there is none
  };
  constexpr std::ptrdiff_t Missing = PTRDIFF_MIN;
  constexpr size_t Ways = 4;
  thread_local TEntry entries[Ways];
  thread_local size_t next = 0;  // the entry replaced next, round robin
  const void* table = *reinterpret_cast<const void* const*>(Object);
  const char* from = reinterpret_cast<const char*>(Object);
  for (const TEntry& entry : entries)
    if (entry.Table == table) {
      if (entry.Offset == Missing) return nullptr;
      return reinterpret_cast<To*>(const_cast<char*>(from) + entry.Offset);
    }
  To* result = dynamic_cast<To*>(Object);
  TEntry& entry = entries[next];
  next = (next + 1) % Ways;
  entry.Table = table;
  entry.Offset = result != nullptr ? reinterpret_cast<const char*>(result) - from : Missing;
  return result;
}

// The object's IInterface, as detail::InterfaceOf finds it.
template <class X>
IInterface* CachedInterfaceOf(X* Instance) {
  if constexpr (std::is_convertible_v<X*, const IInterface*>)
    return const_cast<std::remove_const_t<X>*>(Instance);
  else
    return CachedDynamicCast<IInterface>(const_cast<std::remove_const_t<X>*>(Instance));
}
