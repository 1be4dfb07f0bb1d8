#pragma once
// Casts remembered per class layout (RTL.Casts.h), under the component library's names.

#include "rtl/RTL.Casts.h"
#include "rtl/RTL.Interfaces.h"

// dynamic_cast<To*>(Object), remembered.
template <class To, class From>
To* ZCLCachedCast(From* Object) {
  return CachedCast<To>(Object);
}

// The object's IInterface, as Supports finds it (which remembers it the same way).
template <class X>
IInterface* ZCLInterfaceOf(X* Instance) {
  return detail::InterfaceOf(Instance);
}
