#include "rtl/RTL.Types.h"

#include <bit>
#include <cstdint>
#include <cstring>

bool DecodeUtf8Sequence(const Byte*& p, const Byte* end, char32_t& cp) {
  const unsigned c = *p;
  int need;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++p;
    return false;
  }
  const Byte* q = p + 1;
  int got = 0;
  while (got < need && q < end && (*q & 0xC0) == 0x80) {
    cp = (cp << 6) | (*q & 0x3F);
    ++q;
    ++got;
  }
  if (got < need || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    p = (got == 0) ? p + 1 : q;
    return false;
  }
  p = q;
  return true;
}

namespace {
// Stores the eight bytes of Word (read from Bytes) as eight UTF-16 units, in two 64-bit stores of
// four units each where the byte order allows it.
inline void WidenEight(uint64_t Word, const unsigned char* Bytes, Char* Out) {
  if constexpr (std::endian::native == std::endian::little) {
    auto spread = [](uint64_t x) {
      x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
      return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    };
    const uint64_t low = spread(Word & 0xFFFFFFFFu), high = spread(Word >> 32);
    std::memcpy(Out, &low, 8);
    std::memcpy(Out + 4, &high, 8);
  } else {
    for (int i = 0; i < 8; ++i) Out[i] = static_cast<Char>(Bytes[i]);
  }
}
}  // namespace

String UTF8ToString(std::string_view Text) {
  // Never more UTF-16 units than bytes: write through a raw pointer and trim at the end. The output
  // never runs ahead of the input, so eight units may be stored wherever eight bytes are left.
  String Result(Text.size(), u'\0');
  Char* out = Result.data();
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* end = p + Text.size();
  while (p < end) {
    if (end - p >= 8) {
      // Eight bytes at a time: all of them widened, as many kept as lead the word in ASCII.
      uint64_t word;
      std::memcpy(&word, p, 8);
      WidenEight(word, p, out);
      const uint64_t high = word & 0x8080808080808080ull;
      if (high == 0) {
        p += 8;
        out += 8;
        continue;
      }
      // The first byte in memory is the low one of the word on little-endian machines.
      const int ascii =
          (std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high)) >> 3;
      p += ascii;
      out += ascii;
    } else if (*p < 0x80) {
      *out++ = static_cast<Char>(*p++);
      continue;
    }
    const unsigned c = *p;
    // Well-formed sequences inline; faults go the checking way below.
    if (end - p >= 4) {
      const unsigned c1 = p[1], c2 = p[2];
      if (c - 0xC2 <= 0xDF - 0xC2 && (c1 & 0xC0) == 0x80) {
        *out++ = static_cast<Char>(((c & 0x1F) << 6) | (c1 & 0x3F));
        p += 2;
        continue;
      }
      if ((c & 0xF0) == 0xE0 && ((c1 & 0xC0) | ((c2 & 0xC0) >> 2)) == 0xA0) {
        const unsigned v = ((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
        if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
          *out++ = static_cast<Char>(v);
          p += 3;
          continue;
        }
      }
      const unsigned c3 = p[3];
      if (c - 0xF0 <= 4 && ((c1 & 0xC0) | ((c2 & 0xC0) >> 2) | ((c3 & 0xC0) >> 4)) == 0xA8) {
        const unsigned v = ((c & 0x07) << 18) | ((c1 & 0x3F) << 12) | ((c2 & 0x3F) << 6) | (c3 & 0x3F);
        if (v - 0x10000 <= 0x10FFFF - 0x10000) {
          *out++ = static_cast<Char>(0xD800 + ((v - 0x10000) >> 10));
          *out++ = static_cast<Char>(0xDC00 + ((v - 0x10000) & 0x3FF));
          p += 4;
          continue;
        }
      }
    }
    char32_t cp;
    if (!DecodeUtf8Sequence(p, end, cp)) {
      *out++ = 0xFFFD;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *out++ = static_cast<Char>(0xD800 + (cp >> 10));
      *out++ = static_cast<Char>(0xDC00 + (cp & 0x3FF));
    } else {
      *out++ = static_cast<Char>(cp);
    }
  }
  Result.resize(static_cast<size_t>(out - Result.data()));
  // A long text keeps no room it did not use.
  if (Result.capacity() - Result.size() > 1024) Result.shrink_to_fit();
  return Result;
}

std::string StringToUTF8(StringView Text) {
  // Runs per file name opened: written through a pointer, ASCII without the branches of the wider
  // forms. Room for one byte a unit; from the first unit beyond ASCII on, for three a unit (a pair
  // takes four for its two), so that an ASCII text, the most common, is made at its size.
  const size_t n = Text.size();
  std::string Result(n, '\0');
  char* out = Result.data();
  bool wide = false;
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = Text[i];
    if (cp < 0x80) {
      *out++ = static_cast<char>(cp);
      continue;
    }
    if (!wide) {
      const size_t done = static_cast<size_t>(out - Result.data());
      Result.resize(done + (n - i) * 3);
      out = Result.data() + done;
      wide = true;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
      *out++ = static_cast<char>(0xF0 | (cp >> 18));
      *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  Result.resize(static_cast<size_t>(out - Result.data()));
  // A long text beyond ASCII keeps no room it did not use.
  if (Result.capacity() - Result.size() > 1024) Result.shrink_to_fit();
  return Result;
}

String AsciiToString(std::string_view Text) {
  return String(Text.begin(), Text.end());
}
