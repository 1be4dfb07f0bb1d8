#pragma once
// The texts both halves of the memo benchmark set: 16,384 numbered lines of 63 characters and a
// CR LF each (about one megabyte of characters), in two variants that differ on every line (each
// iteration sets the other one, so neither side can skip an unchanged text), and the view's size.
#include <cstdio>
#include <string>

namespace memobench {

inline constexpr int ViewWidth = 600;
inline constexpr int ViewHeight = 400;
inline constexpr int LineCount = 16384;

inline std::u16string MakeText(const char* Animal) {
  std::u16string result;
  char line[80];
  for (int i = 0; i < LineCount; ++i) {
    std::snprintf(line, sizeof line, "%05d the quick brown %s jumps over the lazy dog %011d", i, Animal, i * 7919);
    for (const char* c = line; *c; ++c) result += char16_t(*c);
    result += u"\r\n";
  }
  return result;
}

// Variant 0 or 1.
inline const std::u16string& Text(int Variant) {
  static const std::u16string texts[2] = {MakeText("fox"), MakeText("elk")};
  return texts[Variant & 1];
}

}  // namespace memobench
