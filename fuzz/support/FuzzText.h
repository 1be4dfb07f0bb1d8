#pragma once
// Text read out of the fuzz input, and the check of what text decoders give back.

#include <cstddef>
#include <cstdint>

#include "rtl/RTL.Strings.h"

// Size bytes as characters, or with Wide as UTF-16 code units (little-endian pairs; an odd last
// byte is dropped).
inline String FuzzText(const uint8_t* Data, size_t Size, bool Wide) {
  String text;
  if (Wide) {
    for (size_t i = 0; i + 1 < Size; i += 2) text += static_cast<Char>(Data[i] | (Data[i + 1] << 8));
  } else {
    for (size_t i = 0; i < Size; ++i) text += static_cast<Char>(Data[i]);
  }
  return text;
}

// Every surrogate stands in a pair.
inline bool IsWellFormedUTF16(StringView Text) {
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= Text.size() || Text[i + 1] < 0xDC00 || Text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}
