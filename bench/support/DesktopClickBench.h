#pragma once
// What both halves of the click-to-repaint benchmark share: the screen, the windows side by side
// on it, the grid of items (20 x 10 controls of a skin form) and the two items the clicks
// alternate between.
#include <cstdint>

#include "support/XClick.h"

constexpr int ClickBenchScreenWidth = 1920, ClickBenchScreenHeight = 1080;
// Ours at the left, the peer at the right half of the screen.
constexpr int ClickBenchWindowWidth = 960, ClickBenchWindowHeight = 1080;
constexpr int ClickBenchFormWidth = 900, ClickBenchFormHeight = 460;
constexpr int ClickBenchItems = 200;
constexpr int ClickBenchTargets[2] = {47, 152};

struct TClickBenchCell {
  int X, Y, Width, Height;
  uint32_t Color;
};

inline TClickBenchCell ClickBenchCell(int I) {
  return {10 + (I % 20) * 44, 10 + (I / 20) * 44, 36, 28, static_cast<uint32_t>(I * 2654435761u >> 8) & 0xFFFFFF};
}

// The click goes to the item's centre; the probe is the item with 6 pixels around it, where both
// toolkits draw their selection.
inline TXClickTarget ClickBenchTarget(int Left, int Top, int Width, int Height) {
  return {Left + Width / 2, Top + Height / 2, Left - 6, Top - 6, Width + 12, Height + 12};
}

#ifdef ZEPHSE_HAVE_QT6
void StartQtClickPeer(TXClick* X);
void StopQtClickPeer();
#endif
