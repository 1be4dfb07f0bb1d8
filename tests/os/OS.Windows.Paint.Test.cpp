#include <cstdio>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define ZEPHSE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEPHSE_TEST_ASAN 1
#endif
#endif
#ifdef ZEPHSE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Windows.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"

namespace {

constexpr uint32_t Red = 0xFFFF0000;
constexpr uint32_t Blue = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;

// A handler that paints the window's update area with one colour.
THeadlessTest::THandler Painter(COLORREF Color, int* Paints = nullptr) {
  return [=](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, ps);
    HBRUSH brush = CreateSolidBrush(Color);
    TRect client;
    GetClientRect(h, client);
    FillRect(dc, &client, brush);  // the DC clips to what needs painting
    DeleteObject(brush);
    EndPaint(h, ps);
    if (Paints) ++*Paints;
    return 0;
  };
}

class PaintTest : public THeadlessTest {};

TEST_F(PaintTest, ChildrenComposeIntoTheTopLevelPixels) {
  for (DWORD clip : {DWORD(0), WS_CLIPCHILDREN}) {
    SCOPED_TRACE(clip ? "clip children" : "no clip");
    HWND parent = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE | clip, 0, nullptr, Painter(RGB(255, 0, 0)));
    HWND child = Create(Bounds(10, 10, 30, 30), WS_CHILD | WS_VISIBLE, 0, parent, Painter(RGB(0, 0, 255)));
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::WindowPixel(parent, TPoint(5, 5)), Red);
    EXPECT_EQ(Headless::WindowPixel(parent, TPoint(15, 15)), Blue);
    EXPECT_EQ(Headless::WindowPixel(child, TPoint(0, 0)), Blue);  // client coordinates of the child
    EXPECT_EQ(Headless::ScreenPixel(TPoint(39, 39)), Blue);
    EXPECT_GT(Headless::PresentCount(parent), 0);

    // Repainting the parent keeps the child on top; hiding the child uncovers the parent.
    InvalidateRect(parent, nullptr, 1);
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::WindowPixel(parent, TPoint(15, 15)), Blue);
    ShowWindow(child, SW_HIDE);
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::WindowPixel(parent, TPoint(15, 15)), Red);
    // Moving it paints it at the new place and the parent where it was.
    ShowWindow(child, SW_SHOWNA);
    MoveWindow(child, 50, 50, 30, 30, 1);
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::WindowPixel(parent, TPoint(15, 15)), Red);
    EXPECT_EQ(Headless::WindowPixel(parent, TPoint(60, 60)), Blue);
    DestroyWindow(parent);
  }
}

TEST_F(PaintTest, SiblingsAboveClipThoseBelowWithClipSiblings) {
  HWND parent = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, nullptr, Painter(RGB(255, 0, 0)));
  HWND lower = Create(Bounds(0, 0, 50, 50), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent, Painter(RGB(0, 0, 255)));
  HWND upper = Create(Bounds(25, 25, 50, 50), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent, Painter(RGB(0, 255, 0)));
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Headless::RunUntilIdle();
  InvalidateRect(lower, nullptr, 1);  // the lower one paints again, but not over the upper one
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(30, 30)), Green);
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(10, 10)), Blue);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), upper);
}

// A shaped child over a sibling (a selection frame over what it frames): the sibling below paints
// through the shape's hole, and where the child was once it moves.
TEST_F(PaintTest, ShapedSiblingsClipOnlyTheirShapeAndUncoverWhatTheyLeave) {
  HWND parent = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, nullptr, Painter(RGB(255, 0, 0)));
  COLORREF lowerColor = RGB(0, 0, 255);
  HWND lower = Create(Bounds(0, 0, 100, 100), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent,
                      [&](HWND h, UINT m, WPARAM w, LPARAM l) { return Painter(lowerColor)(h, m, w, l); });
  HWND ring = Create(Bounds(20, 20, 40, 40), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent, Painter(RGB(0, 255, 0)));
  HRGN shape = CreateRectRgn(0, 0, 40, 40);
  HRGN hole = CreateRectRgn(2, 2, 38, 38);
  CombineRgn(shape, shape, hole, RGN_DIFF);
  DeleteObject(hole);
  SetWindowRgn(ring, shape, 1);
  SetWindowPos(ring, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(20, 20)), Green);

  lowerColor = RGB(255, 255, 0);
  InvalidateRect(lower, nullptr, 1);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(40, 40)), 0xFFFFFF00u) << "inside the hole";
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(20, 20)), Green);

  MoveWindow(ring, 50, 50, 40, 40, 1);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(20, 20)), 0xFFFFFF00u) << "where the ring was";
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(50, 50)), Green);
  ShowWindow(ring, SW_HIDE);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(50, 50)), 0xFFFFFF00u);
  DestroyWindow(parent);  // before the colour its painter reads goes
}

TEST_F(PaintTest, InvalidationErasesFirstAndValidatedWindowsAreNotPainted) {
  int paints = 0;
  HWND h = Create(Bounds(0, 0, 50, 50), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(0, 0, 255), &paints));
  Headless::RunUntilIdle();
  EXPECT_EQ(paints, 1);
  Log.clear();
  const TRect part(0, 0, 10, 10);
  InvalidateRect(h, &part, 1);
  TRect update;
  EXPECT_TRUE(GetUpdateRect(h, &update, 0));
  EXPECT_EQ(update, part);
  UpdateWindow(h);
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(Messages(h, {WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  InvalidateRect(h, nullptr, 0);
  ValidateRect(h, nullptr);
  Headless::RunUntilIdle();
  EXPECT_EQ(paints, 2);
  // A window that ignores WM_PAINT is validated by the default processing, not asked forever.
  HWND lazy = Create(Bounds(0, 0, 50, 50));
  EXPECT_LT(Headless::RunUntilIdle(), 10);
  EXPECT_FALSE(GetUpdateRect(lazy, nullptr, 0));
}

// A window shown disabled while another one has the user (the main window behind an operation's
// progress) is painted once it is enabled, not before; one drawn before keeps being painted while
// disabled, and so does a disabled window with no other one up.
TEST_F(PaintTest, FirstPaintOfAWindowShownDisabledBehindAnotherWaitsUntilEnabled) {
  int progressPaints = 0, mainPaints = 0, alonePaints = 0;
  HWND progress = Create(Bounds(0, 0, 50, 50), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0), &progressPaints));
  HWND main = Create(Bounds(60, 0, 50, 50), WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, nullptr,
                     Painter(RGB(0, 0, 255), &mainPaints));
  Headless::RunUntilIdle();
  EXPECT_EQ(progressPaints, 1);
  EXPECT_EQ(mainPaints, 0);
  EXPECT_EQ(Headless::PresentCount(main), 0);
  EXPECT_NE(GetUpdateRect(main, nullptr, 0), 0);
  EnableWindow(main, 1);
  Headless::RunUntilIdle();
  EXPECT_EQ(mainPaints, 1);
  EXPECT_EQ(Headless::WindowPixel(main, TPoint(5, 5)), Blue);

  EnableWindow(main, 0);
  InvalidateRect(main, nullptr, 1);
  Headless::RunUntilIdle();
  EXPECT_EQ(mainPaints, 2) << "drawn before: painted while disabled";

  DestroyWindow(progress);
  DestroyWindow(main);
  HWND alone = Create(Bounds(0, 0, 50, 50), WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, nullptr,
                      Painter(RGB(0, 255, 0), &alonePaints));
  Headless::RunUntilIdle();
  EXPECT_EQ(alonePaints, 1);
  EXPECT_EQ(Headless::WindowPixel(alone, TPoint(5, 5)), Green);
}

// Damage at places far apart repaints those places, not the box around them, and each is
// presented; the update rectangle and the paint's rectangle are still that box. Damage in more
// places than the window keeps apart merges, and all of it is painted.
TEST_F(PaintTest, DamageFarApartRepaintsOnlyItsPlaces) {
  COLORREF color = RGB(255, 0, 0);
  TRect painted;
  HWND h = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr,
                  [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
                    if (m != WM_PAINT) return std::nullopt;
                    TRect update;
                    GetUpdateRect(w, &update, 0);
                    painted = update;
                    return Painter(color)(w, m, wp, lp);
                  });
  Headless::RunUntilIdle();
  color = RGB(0, 0, 255);
  const int presents = Headless::PresentCount(h);
  const TRect a(5, 5, 15, 15), b(80, 70, 90, 80);
  InvalidateRect(h, &a, 0);
  InvalidateRect(h, &b, 0);
  TRect update;
  EXPECT_TRUE(GetUpdateRect(h, &update, 0));
  EXPECT_EQ(update, TRect(5, 5, 90, 80));
  Headless::RunUntilIdle();
  EXPECT_EQ(painted, TRect(5, 5, 90, 80));
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(5, 5)), Blue);
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(89, 79)), Blue);
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(50, 40)), Red) << "between the two";
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(15, 15)), Red);
  EXPECT_EQ(Headless::PresentCount(h) - presents, 2);

  color = RGB(0, 255, 0);
  for (int i = 0; i < 12; ++i) {
    const TRect spot(i * 8, 90 - i * 7, i * 8 + 2, 92 - i * 7);
    InvalidateRect(h, &spot, 0);
  }
  Headless::RunUntilIdle();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Headless::WindowPixel(h, TPoint(i * 8 + 1, 91 - i * 7)), Green) << i;
  DestroyWindow(h);  // before the colour its painter reads goes
}

TEST_F(PaintTest, LayeredWindowsBlendWithPerPixelAndConstantAlpha) {
  Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  HWND layered = Create(Bounds(0, 0, 10, 10), WS_POPUP | WS_VISIBLE, WS_EX_LAYERED | WS_EX_TOPMOST);
  Headless::RunUntilIdle();
  TSurface pixels(10, 10);
  {
    TSurfaceAccess access(pixels);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) pixels.GetScanLine(y)[x] = x < 5 ? 0x80008000u : 0u;  // half green | clear
  }
  struct TCase {
    Byte ConstantAlpha;
    uint32_t HalfGreen;  // over opaque red
  };
  for (const TCase& c : {TCase{255, 0xFF7F8000u}, TCase{128, 0xFFBF4000u}, TCase{0, Red}}) {
    SCOPED_TRACE(int(c.ConstantAlpha));
    BLENDFUNCTION blend{AC_SRC_OVER, 0, c.ConstantAlpha, AC_SRC_ALPHA};
    const TPoint at(20, 20);
    const TSize size(10, 10);
    const TPoint origin(0, 0);
    ASSERT_TRUE(UpdateLayeredWindow(layered, &at, &size, &pixels, &origin, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(Headless::ScreenPixel(TPoint(22, 22)), c.HalfGreen);
    EXPECT_EQ(Headless::ScreenPixel(TPoint(27, 22)), Red);  // fully transparent pixels show what is below
  }
  // Clicks pass through the fully transparent pixels.
  EXPECT_EQ(WindowFromPoint(TPoint(22, 22)), layered);
  EXPECT_NE(WindowFromPoint(TPoint(27, 22)), layered);
  // A source smaller than the window is refused.
  const TSize tooBig(20, 20);
  EXPECT_FALSE(UpdateLayeredWindow(layered, nullptr, &tooBig, &pixels, nullptr, 0, nullptr, ULW_ALPHA));
}

// Large fills still owed by the source are written into the window, the rest is copied; the
// source keeps owing them, so a small fill drawn over them afterwards and a second present (with
// nothing owed then) still show every pixel. A source area that leaves part of the fills outside
// copies the written source.
TEST_F(PaintTest, LayeredWindowTakesTheFillsItsSourceOwes) {
  // Both fills are large enough to be owed.
  constexpr int W = 1200, H = 600;
  HWND layered = Create(Bounds(0, 0, 10, 10), WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  const auto drawn = [](int X, int Y) { return 0x80000000u | uint32_t(Y << 11 | X); };
  const TRect cleared(0, 0, W, H - 100), left(0, 0, W / 2, H - 100), small(W / 2 - 8, 40, W / 2 + 8, 56);
  struct TCase {
    DWORD Flags;
    TPoint Source;
    int Short;  // columns of the source right of the window
  };
  for (const TCase& c : {TCase{ULW_ALPHA, TPoint(0, 0), 0}, TCase{ULW_OPAQUE, TPoint(0, 0), 0},
                         TCase{ULW_ALPHA, TPoint(0, 0), 5}, TCase{ULW_OPAQUE, TPoint(30, 20), 5}}) {
    SCOPED_TRACE(testing::Message() << c.Flags << " " << c.Source.X << " " << c.Short);
    TSurface pixels(W, H);
    {
      TSurfaceAccess access(pixels);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) pixels.GetScanLine(y)[x] = drawn(x, y);
    }
    HDC dc = CreateSurfaceDC(&pixels);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &cleared, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    FillRect(dc, &left, blue);
    const TSize size(W - c.Source.X - c.Short, H - c.Source.Y);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (int present = 0; present < 3; ++present) {
      SCOPED_TRACE(present);
      // The second present follows a small fill over the owed ones, the third follows nothing.
      if (present == 1) FillRect(dc, &small, red);
      ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, &size, &pixels, &c.Source, 0, &blend, c.Flags));
      const TSurface& surface = *GetWindowSurface(layered);
      int wrong = 0, wrongSource = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          const TPoint p(x, y);
          const uint32_t want = present > 0 && PtInRect(small, p) ? Red
                                : PtInRect(left, p)                ? Blue
                                : PtInRect(cleared, p)             ? 0u
                                                                   : drawn(x, y);
          const int wx = x - c.Source.X, wy = y - c.Source.Y;
          if (wx >= 0 && wy >= 0 && wx < size.cx && wy < size.cy)
            wrong += surface.GetPixel(wx, wy) != (c.Flags == ULW_OPAQUE ? want | 0xFF000000u : want);
        }
      // The source is read only after the window: reading it writes what it owes.
      for (int y = 0; y < H && present == 2; ++y)
        for (int x = 0; x < W; ++x) {
          const TPoint p(x, y);
          wrongSource += pixels.GetPixel(x, y) != (PtInRect(small, p)     ? Red
                                                   : PtInRect(left, p)    ? Blue
                                                   : PtInRect(cleared, p) ? 0u
                                                                          : drawn(x, y));
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(wrongSource, 0);
    }
    DeleteObject(red);
    DeleteObject(blue);
    DeleteDC(dc);
  }
}

TEST_F(PaintTest, LayeredWindowWithConstantAlphaShowsWhatItPaints) {
  Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  HWND layered = Create(Bounds(10, 10, 20, 20), WS_POPUP, WS_EX_LAYERED | WS_EX_TOPMOST, nullptr, Painter(RGB(0, 255, 0)));
  ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  ShowWindow(layered, SW_SHOWNA);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(layered, TPoint(1, 1)), Green);
  EXPECT_EQ(Headless::ScreenPixel(TPoint(15, 15)), 0xFF7F8000u);
  Byte alpha = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(layered, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 128);
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND h = Create(Bounds(0, 0, 40, 40), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  Headless::RunUntilIdle();
  HDC dc = GetDC(h);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const TRect band(0, 10, 40, 20);
  FillRect(dc, &band, blue);
  DeleteObject(blue);
  ReleaseDC(h, dc);
  TRect uncovered;
  ScrollWindowEx(h, 0, 10, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE);
  EXPECT_EQ(uncovered, TRect(0, 0, 40, 10));
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(5, 25)), Blue);
  TRect update;
  GetUpdateRect(h, &update, 0);
  EXPECT_EQ(update, uncovered);
}

TEST_F(PaintTest, WindowRegionShapesHitTestingAndPainting) {
  HWND below = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  HWND shaped = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(0, 0, 255)));
  SetWindowRgn(shaped, CreateRectRgn(50, 0, 100, 100), 1);  // the window owns the region now
  Headless::RunUntilIdle();
  EXPECT_EQ(WindowFromPoint(TPoint(10, 10)), below);
  EXPECT_EQ(WindowFromPoint(TPoint(60, 10)), shaped);
  EXPECT_EQ(Headless::WindowPixel(shaped, TPoint(60, 10)), Blue);
  EXPECT_EQ(Headless::WindowPixel(shaped, TPoint(10, 10)), 0u);  // never painted outside the shape
  // The shape reads back as a copy; a window without one answers ERROR.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(shaped, copy), SIMPLEREGION);
  TRect box;
  GetRgnBox(copy, &box);
  EXPECT_EQ(box, TRect(50, 0, 100, 100));
  EXPECT_EQ(GetWindowRgn(below, copy), ERROR);
  DeleteObject(copy);
}

TEST_F(PaintTest, FramedChildrenPaintTheirFrameOutsideTheClientArea) {
  HWND parent = Create(Bounds(0, 0, 100, 100), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  HWND framed = Create(Bounds(10, 10, 40, 40), WS_CHILD | WS_VISIBLE | WS_BORDER, 0, parent, Painter(RGB(0, 0, 255)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Find(framed, WM_NCPAINT).size(), 1u);
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(10, 10)), 0xFF646464u);
  EXPECT_EQ(Headless::WindowPixel(parent, TPoint(11, 11)), Blue);
  EXPECT_EQ(Headless::WindowPixel(framed, TPoint(0, 0)), Blue);
  // Invalidating the client leaves the frame alone.
  Log.clear();
  InvalidateRect(framed, nullptr, 1);
  Headless::RunUntilIdle();
  EXPECT_TRUE(Find(framed, WM_NCPAINT).empty());
  RedrawWindow(framed, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(Find(framed, WM_NCPAINT).size(), 1u);
}

TEST_F(PaintTest, LockedWindowsDrawOnlyThroughTheLockDC) {
  HWND h = Create(Bounds(0, 0, 20, 20), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  Headless::RunUntilIdle();
  ASSERT_TRUE(LockWindowUpdate(h));
  EXPECT_FALSE(LockWindowUpdate(h));  // one at a time
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  const TRect all(0, 0, 20, 20);
  HDC dc = GetDC(h);
  FillRect(dc, &all, blue);
  ReleaseDC(h, dc);
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(1, 1)), Red);
  dc = GetDCEx(h, nullptr, DCX_LOCKWINDOWUPDATE);
  const TRect corner(0, 0, 5, 5);
  FillRect(dc, &corner, blue);
  ReleaseDC(h, dc);
  DeleteObject(blue);
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(1, 1)), Blue);
  LockWindowUpdate(nullptr);
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::WindowPixel(h, TPoint(1, 1)), Red);
}

TEST_F(PaintTest, SavePngWritesTheWindowPixels) {
  HWND h = Create(Bounds(0, 0, 8, 4), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(0, 255, 0)));
  Headless::RunUntilIdle();
  const std::string file = TempDir() + "/window.png";
  ASSERT_TRUE(Headless::SavePng(h, file));
  std::ifstream in(file, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  EXPECT_FALSE(Headless::SavePng(nullptr, file));
}

// A window destroyed while the message loop does not run gives its pixels back at once (a
// program that makes and destroys windows without running its loop would keep them all); a
// paint that destroys its own window draws on until it ends.
TEST_F(PaintTest, ADestroyedWindowGivesUpItsPixelsAtOnce) {
  HWND h = Create(Bounds(0, 0, 64, 64), WS_POPUP | WS_VISIBLE, 0, nullptr, Painter(RGB(255, 0, 0)));
  Headless::RunUntilIdle();
  ASSERT_NE(GetWindowSurface(h), nullptr);
  const uint32_t* bits = GetWindowSurface(h)->GetBits();
  ASSERT_NE(bits, nullptr);
  DestroyWindow(h);
#ifdef ZEPHSE_TEST_ASAN
  EXPECT_TRUE(__asan_address_is_poisoned(bits));
#endif

  bool drew = false;
  HWND self = Create(Bounds(0, 0, 64, 64), WS_POPUP | WS_VISIBLE, 0, nullptr,
                     [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                       if (m != WM_PAINT) return std::nullopt;
                       PAINTSTRUCT ps;
                       HDC dc = BeginPaint(w, ps);
                       DestroyWindow(w);
                       HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
                       const TRect all(0, 0, 64, 64);
                       drew = FillRect(dc, &all, brush) != 0;
                       DeleteObject(brush);
                       EndPaint(w, ps);
                       return 0;
                     });
  Headless::RunUntilIdle();
  EXPECT_FALSE(IsWindow(self));
  EXPECT_TRUE(drew);
}

}  // namespace
