#pragma once
// The recent searches a search service keeps, offered beside IZSEBindingServiceSearchEdit by the
// same service object: the search edit walks them on Up and Down and adds what it applied.

#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.Strings.h"

struct IZSEBindingServiceSearchHistory : virtual IInterface {
  RTL_INTERFACE(IZSEBindingServiceSearchHistory, IInterface, "{6B0E3C55-2F7A-4C1D-9A43-51D6E2F08B17}")
  virtual Integer GetHistoryCount() = 0;
  virtual String GetHistoryItem(Integer Index) = 0;
  // -1 when the text is not among them.
  virtual Integer IndexOfHistory(const String& Text) = 0;
  virtual void AddToHistory(const String& Text) = 0;
};
