#pragma once
// The platform's default font data: the face and height every new TFont starts with. The program
// sets them once at start, before it makes its fonts (main thread).

#include "rtl/RTL.Types.h"

struct TFontDefaults {
  String Name = u"Tahoma";
  Integer Height = 0;  // 0: TFont::DefaultSize points

  static TFontDefaults& Current() {
    static TFontDefaults data;
    return data;
  }
};
