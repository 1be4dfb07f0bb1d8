#pragma once
// Shape checks of small drawn marks (check marks, arrow heads) in a screenshot or an offscreen
// paint: the mark is given as an ink mask, and the checks look at its rows, not at colours.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

struct TInkMask {
  int Width = 0, Height = 0;
  std::vector<char> Ink;

  // Ink(X, Y) over the rectangle Left, Top, Width x Height.
  static TInkMask Of(int Left, int Top, int W, int H, const std::function<bool(int, int)>& IsInk) {
    TInkMask m;
    m.Width = W, m.Height = H;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) m.Ink.push_back(IsInk(Left + x, Top + y) ? 1 : 0);
    return m;
  }
  bool At(int X, int Y) const { return Ink[size_t(Y) * Width + X] != 0; }
  // The rows holding ink, top to bottom, each as first and last inked column.
  std::vector<std::pair<int, int>> Rows() const {
    std::vector<std::pair<int, int>> rows;
    for (int y = 0; y < Height; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < Width; ++x)
        if (At(x, y)) last = x, first = first < 0 ? x : first;
      if (first >= 0) rows.push_back({first, last});
    }
    return rows;
  }
  // Turned a quarter clockwise: an arrow pointing left then points up.
  TInkMask TurnedClockwise() const {
    TInkMask m;
    m.Width = Height, m.Height = Width;
    for (int y = 0; y < m.Height; ++y)
      for (int x = 0; x < m.Width; ++x) m.Ink.push_back(At(y, Height - 1 - x) ? 1 : 0);
    return m;
  }
  TInkMask Turned(int Quarters) const {
    TInkMask m = *this;
    for (int i = 0; i < Quarters; ++i) m = m.TurnedClockwise();
    return m;
  }
  std::string Picture() const {
    std::string s;
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) s += At(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

// A check mark: its lowest point lies left of the middle, its highest at the right end, and it
// spans at least 5 x 4 pixels. A diamond or a dot has its tips in the middle.
inline bool LooksLikeCheckMark(const TInkMask& M) {
  const auto rows = M.Rows();
  if (rows.size() < 4) return false;
  int left = M.Width, right = -1;
  for (const auto& [first, last] : rows) left = std::min(left, first), right = std::max(right, last);
  if (right - left + 1 < 5) return false;
  const double middle = (left + right) / 2.0;
  const double bottom = (rows.back().first + rows.back().second) / 2.0;
  const double top = (rows.front().first + rows.front().second) / 2.0;
  return bottom < middle - 0.5 && top > middle + 1.5;
}

// An arrow head pointing down: its widest row on top, rows narrowing downwards to a tip of at most
// two pixels, at least three rows.
inline bool LooksLikeDownArrow(const TInkMask& M) {
  const auto rows = M.Rows();
  if (rows.size() < 3) return false;
  int previous = rows.front().second - rows.front().first + 1;
  if (previous < 5) return false;
  for (size_t i = 1; i < rows.size(); ++i) {
    const int width = rows[i].second - rows[i].first + 1;
    if (width > previous) return false;
    previous = width;
  }
  return previous <= 2;
}

// An X: the ink spans at least 5 x 5 pixels, the middle of its box is inked, the middles of the
// box's four sides are not, and the four corners are.
inline bool LooksLikeCross(const TInkMask& M) {
  int left = M.Width, right = -1, top = M.Height, bottom = -1;
  for (int y = 0; y < M.Height; ++y)
    for (int x = 0; x < M.Width; ++x)
      if (M.At(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  if (right - left < 4 || bottom - top < 4) return false;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  const auto near = [&](int X, int Y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (X + dx >= 0 && X + dx < M.Width && Y + dy >= 0 && Y + dy < M.Height && M.At(X + dx, Y + dy)) return true;
    return false;
  };
  return near(cx, cy) && near(left, top) && near(right, top) && near(left, bottom) && near(right, bottom) &&
         !M.At(cx, top) && !M.At(cx, bottom) && !M.At(left, cy) && !M.At(right, cy);
}
