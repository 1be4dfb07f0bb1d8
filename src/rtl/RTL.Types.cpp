#include "rtl/RTL.Types.h"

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

String UTF8ToString(std::string_view Text) {
  // Never more UTF-16 units than bytes: write through a raw pointer and trim at the end.
  String Result(Text.size(), u'\0');
  Char* out = Result.data();
  const auto* p = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* end = p + Text.size();
  while (p < end) {
    // Runs of ASCII go eight bytes at a time.
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ull) break;
      for (int i = 0; i < 8; ++i) out[i] = static_cast<Char>(p[i]);
      p += 8;
      out += 8;
    }
    if (p >= end) break;
    unsigned c = *p;
    if (c < 0x80) {
      *out++ = static_cast<Char>(c);
      ++p;
      continue;
    }
    // Well-formed sequences inline; faults go the checking way below.
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      *out++ = static_cast<Char>(((c & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
      continue;
    }
    if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      const unsigned v = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        *out++ = static_cast<Char>(v);
        p += 3;
        continue;
      }
    }
    if (c >= 0xF0 && c <= 0xF4 && end - p >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
        (p[3] & 0xC0) == 0x80) {
      const unsigned v = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        *out++ = static_cast<Char>(0xD800 + ((v - 0x10000) >> 10));
        *out++ = static_cast<Char>(0xDC00 + ((v - 0x10000) & 0x3FF));
        p += 4;
        continue;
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
  return Result;
}

std::string StringToUTF8(StringView Text) {
  std::string Result;
  Result.reserve(Text.size());
  const size_t n = Text.size();
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = Text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      Result.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      Result.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      Result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      Result.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      Result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      Result.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      Result.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return Result;
}

String AsciiToString(std::string_view Text) {
  return String(Text.begin(), Text.end());
}
