#pragma once
// dynamic_cast remembered per class layout, for the casts that loading and binding skins make by
// the thousand: the library's search through a class with many interfaces is slow, and its
// result depends only on the table of virtual functions the object points at (a class, or a base
// under construction inside another, has a table of its own).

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
  thread_local TEntry last;
  const void* table = *reinterpret_cast<const void* const*>(Object);
  const char* from = reinterpret_cast<const char*>(Object);
  if (last.Table != table) {
    To* result = dynamic_cast<To*>(Object);
    last.Table = table;
    last.Offset = result != nullptr ? reinterpret_cast<const char*>(result) - from : Missing;
    return result;
  }
  if (last.Offset == Missing) return nullptr;
  return reinterpret_cast<To*>(const_cast<char*>(from) + last.Offset);
}

// The object's IInterface, as detail::InterfaceOf finds it.
template <class X>
IInterface* CachedInterfaceOf(X* Instance) {
  if constexpr (std::is_convertible_v<X*, const IInterface*>)
    return const_cast<std::remove_const_t<X>*>(Instance);
  else
    return CachedDynamicCast<IInterface>(const_cast<std::remove_const_t<X>*>(Instance));
}
