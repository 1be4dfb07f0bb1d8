#pragma once
// What both halves of the card view benchmark lay out: 10,000 cards in a 1024 x 768 view,
// 160 (or 168) pixels wide, 200 high, 8 pixels apart.
#include <string>

namespace cardviewbench {

constexpr int CardCount = 10000;
constexpr int ViewWidth = 1024;
constexpr int ViewHeight = 768;
constexpr int CardWidth = 160;
constexpr int CardWidthStep = 8;
constexpr int CardHeight = 200;
constexpr int Spacing = 8;

inline std::u16string Caption(int Index) {
  std::u16string text = u"Card ";
  for (char c : std::to_string(Index)) text += char16_t(c);
  return text;
}

}  // namespace cardviewbench
