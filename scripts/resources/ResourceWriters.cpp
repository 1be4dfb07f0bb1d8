/*
 * Draws small images in code and stores them as resource data: brand box bitmaps, the images of a
 * dialogs data module, and the glyphs inside two skin text files. The bitmap painters return a new
 * TBitmap, which the receiving helper or a unique_ptr then frees. Skin glyphs take another path: a
 * shader answers the colour at a point in 96 DPI units, ShadeFrames samples it for each frame and
 * DPI, and RedrawTexture swaps the new hex block into the text. Those texts must therefore exist
 * beforehand with their image data, while the other outputs are built from nothing.
 */
#include "ResourceWriters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"

namespace {

// ---- the brand box images ------------------------------------------------------------------------

uint32_t Pixel(double Coverage, uint32_t Rgb) {
  // Coverage runs from 0 to 1 and becomes the alpha byte; 0.5 gives 127.5, rounded to 128 (0x80).
  // The colour is not multiplied by it. Rgb must leave its top byte zero, since the alpha is
  // merely or-ed in, and zero alpha drops the colour too.
  const auto alpha = static_cast<uint32_t>(std::lround(std::clamp(Coverage, 0.0, 1.0) * 255));
  return alpha ? (alpha << 24) | Rgb : 0;
}

// A disc with a play mark, then equalizer bars: 85 x 19.
TBitmap* DrawBrand(uint32_t Accent, uint32_t Ink) {
  // The caller owns the returned bitmap; WriteImageSet takes it over.
  auto* bitmap = new TBitmap(85, 19);
  const Integer bars[] = {7, 12, 16, 10, 14, 6, 11, 15, 9, 13, 8, 12, 5};
  for (Integer y = 0; y < 19; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    for (Integer x = 0; x < 85; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      uint32_t color = 0;
      // Signed distance to the edge of a radius 9 circle, positive inside. Adding 0.5 below turns
      // it into coverage: a pixel centre exactly on the edge gets 0.5, one half a pixel outside
      // gets 0.
      const double disc = 9.0 - std::hypot(px - 9.5, py - 9.5);
      if (disc > -0.5) {
        // The play mark: a triangle cut out of the disc.
        const bool mark = px > 7 && px < 13.5 && std::abs(py - 9.5) < (13.5 - px) * 0.6;
        color = mark ? Pixel(1, 0xFFFFFF) : Pixel(disc + 0.5, Accent);
      }
      // Bars are 3 pixels wide at a pitch of 5 from column 22, so the thirteenth covers 82 to 84
      // and ends with the bitmap. The x >= 22 test cannot go: integer division rounds toward zero,
      // so x = 20 would give bar 0 as well.
      const Integer bar = (x - 22) / 5;
      if (x >= 22 && bar < 13 && (x - 22) % 5 < 3) {
        const Integer h = bars[bar];
        // Row 17 is the lowest row of each bar, which leaves row 18 empty; a bar of height 7 fills
        // rows 11 to 17.
        if (y >= 18 - h && y < 18) color = Pixel(1, Ink);
      }
      row[x] = color;
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

// A magnifier in three states stacked: normal, hot, pressed; 16 x 48.
TBitmap* DrawSearch() {
  auto* bitmap = new TBitmap(16, 48);
  const uint32_t colors[] = {0x8A8A8A, 0x5A5A5A, 0xDE8C33};
  for (Integer y = 0; y < 48; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    const double py = y % 16 + 0.5;
    for (Integer x = 0; x < 16; ++x) {
      const double px = x + 0.5;
      // The ring has radius 4.5 around (6.5, 6.5); coverage falls from 1 on the circle to 0 one
      // pixel to either side.
      const double ring = 1.0 - std::abs(std::hypot(px - 6.5, py - 6.5) - 4.5);
      double handle = 0;
      // The handle follows the diagonal px = py: 1.6 there, which Pixel clamps to 1, 0.6 one pixel
      // off, and nothing two pixels off. The larger of ring and handle is used, so their overlap
      // does not add up.
      if (px > 9.5 && py > 9.5 && px < 15 && py < 15) handle = 1.6 - std::abs(px - py);
      row[x] = Pixel(std::max(ring, handle), colors[y / 16]);
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

// Takes ownership of Bitmap. It is declared before the set, so it outlives the set on every way
// out, including an exception. Frames must match how many frames the painter stacked.
void WriteImageSet(const String& FileName, TBitmap* Bitmap, Integer Frames) {
  std::unique_ptr<TBitmap> owned(Bitmap);
  TZCLSkinImageSet set;
  set.AssignBitmap(Bitmap, 96);
  set.GetItem(0)->SetFrameCount(Frames);
  TFileStream file(FileName, fmCreate);
  set.SaveToStream(file);
}

// ---- strokes -----------------------------------------------------------------------------------

struct TSegment {
  double X1, Y1, X2, Y2;
};
// Projects the point onto the line and clamps the position t to the segment, so strokes drawn from
// this distance get round ends. len is the squared length; a segment of length zero keeps t at 0
// and measures to its single point.
double SegmentDistance(double Px, double Py, const TSegment& S) {
  const double dx = S.X2 - S.X1, dy = S.Y2 - S.Y1;
  const double len = dx * dx + dy * dy;
  double t = len > 0 ? ((Px - S.X1) * dx + (Py - S.Y1) * dy) / len : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(Px - (S.X1 + t * dx), Py - (S.Y1 + t * dy));
}

// ---- the glyphs of the built-in UI skins --------------------------------------------------------

// A premultiplied colour; shapes are laid over each other with Over.
struct TPaint {
  // The colour parts run from 0 to 255 times A, and A from 0 to 1. The default value is fully
  // transparent, which the shaders return for "nothing here".
  double R = 0, G = 0, B = 0, A = 0;
};

TPaint Ink(uint32_t Rgb, double Alpha = 1) {
  return {Alpha * ((Rgb >> 16) & 0xFF), Alpha * ((Rgb >> 8) & 0xFF), Alpha * (Rgb & 0xFF), Alpha};
}

// Adds the share of Bottom that Top lets through. This simple sum is right only because both
// colours are premultiplied; over an empty Bottom it returns Top unchanged.
TPaint Over(const TPaint& Top, const TPaint& Bottom) {
  const double k = 1 - Top.A;
  return {Top.R + k * Bottom.R, Top.G + k * Bottom.G, Top.B + k * Bottom.B, Top.A + k * Bottom.A};
}

// The state colours of one skin: normal, hover, pressed, disabled, focused.
struct TSkinInks {
  // Indexed by state 0 to 4 without a check, so shaders reduce the frame number first. Scroll
  // buttons have four states and use only the first four entries.
  uint32_t Border[5], Fill[5], Mark[5];
  uint32_t Expander;
};

const TSkinInks LightInks = {{0x767676, 0x0078D7, 0x005499, 0xBCBCBC, 0x0078D7},
                             {0xFFFFFF, 0xE5F1FB, 0xCCE4F7, 0xF0F0F0, 0xFFFFFF},
                             {0x202020, 0x202020, 0x202020, 0xA0A0A0, 0x202020},
                             0x505050};
const TSkinInks DarkInks = {{0x9A9A9A, 0x3AA0F3, 0x62B2F5, 0x555555, 0x3AA0F3},
                            {0x2B2B2B, 0x3A3D41, 0x1E4F7A, 0x303030, 0x2B2B2B},
                            {0xF0F0F0, 0xFFFFFF, 0xFFFFFF, 0x6E6E6E, 0xF0F0F0},
                            0xC8C8C8};

// Point (U, V) in a frame of W x H units, Frame its index; answers the colour there.
using TGlyphShader = std::function<TPaint(double U, double V, double W, double H, Integer Frame)>;

// Redraws every frame of Image, 4 x 4 samples a pixel; the frame is BaseW x BaseH units (its size
// at 96 DPI), so that every DPI shows the same shape.
void ShadeFrames(TZCLSkinImage* Image, double BaseW, double BaseH, const TGlyphShader& Shader) {
  // Must come before the size and frame queries and the redraw, which work on the unpacked image.
  Image->CheckUnpacked();
  const Integer w = Image->GetWidth(), h = Image->GetHeight();
  const Integer fw = Image->FrameWidth(), fh = Image->FrameHeight();
  if (fw <= 0 || fh <= 0) return;
  const bool vertical = Image->GetLayout() == ilVertical;
  // Units per pixel. A 26 pixel frame of a 13 unit glyph gives sx = 0.5, so pixel 10 is sampled
  // between 5.06 and 5.44 units.
  const double sx = BaseW / fw, sy = BaseH / fh;
  constexpr int samples = 4;
  std::vector<TZCLPixel32> pixels(size_t(w) * size_t(h));
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      // The frames lie along one axis only: y selects the frame in a vertical image and x
      // otherwise, while the other coordinate is used as it is.
      const Integer frame = vertical ? y / fh : x / fw;
      const Integer fx = vertical ? x : x % fw, fy = vertical ? y % fh : y;
      TPaint sum;
      for (int j = 0; j < samples; ++j)
        for (int i = 0; i < samples; ++i) {
          const TPaint p = Shader((fx + (i + 0.5) / samples) * sx, (fy + (j + 0.5) / samples) * sy, BaseW, BaseH, frame);
          sum.R += p.R, sum.G += p.G, sum.B += p.B, sum.A += p.A;
        }
      const double n = samples * samples, a = sum.A / n;
      // Straight colour unless the image keeps its pixels premultiplied.
      const double k = Image->GetPremultiplied() || a <= 0 ? 1.0 / n : 1.0 / (n * a);
      const auto byte = [](double V) { return Byte(std::lround(std::clamp(V, 0.0, 255.0))); };
      pixels[size_t(y) * size_t(w) + size_t(x)] = {byte(sum.B * k), byte(sum.G * k), byte(sum.R * k), byte(a * 255)};
    }
  // Handed over only when the whole buffer is ready, because the loop still asks the image for its
  // pixel format.
  Image->LoadFromBits(pixels.data(), w, h);
}

bool InRoundRect(double U, double V, double L, double T, double R, double B, double Radius) {
  if (U < L || U > R || V < T || V > B) return false;
  const double cx = std::clamp(U, L + Radius, R - Radius), cy = std::clamp(V, T + Radius, B - Radius);
  return std::hypot(U - cx, V - cy) <= Radius;
}

// Inside the triangle A B C (either winding).
bool InTriangle(double U, double V, const double (&P)[6]) {
  // P holds three x, y pairs, and a and b are the indexes of a pair's x. The sign tells on which
  // side of the edge the point lies; inside, the three signs agree, and a zero (on the edge)
  // counts as inside.
  const auto side = [&](int a, int b) {
    return (P[b] - P[a]) * (V - P[a + 1]) - (P[b + 1] - P[a + 1]) * (U - P[a]);
  };
  const double d1 = side(0, 2), d2 = side(2, 4), d3 = side(4, 0);
  return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// A solid arrow head centred in the frame, pointing Dir (0 down, 1 up, 2 right, 3 left), Size units
// wide.
bool InArrow(double U, double V, double W, double H, int Dir, double Size) {
  // Left is the right arrow with U mirrored, so there is no separate triangle for it.
  if (Dir == 3) return InArrow(W - U, V, W, H, 2, Size);
  // The depth is half the width, which makes the slopes 45 degrees. In a 16 x 16 frame, Dir 0 with
  // Size 8 has its base at V = 6 from U = 4 to 12 and its tip at (8, 10).
  const double cx = W / 2, cy = H / 2, half = Size / 2, depth = Size / 2;
  double p[6];
  if (Dir == 0) {
    const double top = cy - depth / 2;
    p[0] = cx - half, p[1] = top, p[2] = cx + half, p[3] = top, p[4] = cx, p[5] = top + depth;
  } else if (Dir == 1) {
    const double bottom = cy + depth / 2;
    p[0] = cx - half, p[1] = bottom, p[2] = cx + half, p[3] = bottom, p[4] = cx, p[5] = bottom - depth;
  } else {
    const double left = cx - depth / 2;
    p[0] = left, p[1] = cy - half, p[2] = left, p[3] = cy + half, p[4] = left + depth, p[5] = cy;
  }
  return InTriangle(U, V, p);
}

// A box with a one-unit border; the hover, pressed and focused looks in the state's colours.
TPaint ButtonFace(double U, double V, double W, double H, Integer State, const TSkinInks& Inks, bool Flat) {
  // A flat button shows a face only in states 1 and 2; otherwise the result is transparent, and
  // callers still lay their arrow over it.
  if (Flat && State != 1 && State != 2) return {};
  if (!InRoundRect(U, V, 0, 0, W, H, 2)) return {};
  // The inner rectangle is one unit smaller on each side with a radius one less, so the border
  // keeps its width around the corners.
  if (InRoundRect(U, V, 1, 1, W - 1, H - 1, 1)) return Ink(Inks.Fill[State]);
  return Ink(Inks.Border[State]);
}

TPaint CheckBoxGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  // Fifteen frames in three groups of five: unchecked, checked, and a half-transparent square as
  // the third mark. Frame 7 is state 2 of the checked group.
  const Integer state = Frame % 5, check = Frame / 5;
  TPaint p = ButtonFace(U, V, W, H, state, Inks, false);
  // The mark is laid out on a 13 unit box; k scales it to the actual frame width.
  const double k = W / 13;
  if (check == 1) {
    // The check mark: a short stroke down to the right, then a long one up to the right.
    const TSegment strokes[] = {{3 * k, 6.6 * k, 5.4 * k, 9 * k}, {5.4 * k, 9 * k, 10 * k, 3.9 * k}};
    double d = 1e9;
    for (const TSegment& s : strokes) d = std::min(d, SegmentDistance(U, V, s));
    if (d <= 0.95 * k) p = Over(Ink(Inks.Mark[state]), p);
  } else if (check == 2) {
    if (InRoundRect(U, V, 3.5 * k, 3.5 * k, W - 3.5 * k, H - 3.5 * k, 0.5)) p = Over(Ink(Inks.Mark[state], 0.65), p);
  }
  return p;
}

TPaint RadioBoxGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const Integer state = Frame % 5;
  const double r = std::hypot(U - W / 2, V - H / 2), radius = std::min(W, H) / 2;
  TPaint p;
  // Each smaller circle overwrites the larger one before it, so the order border, fill, dot
  // matters.
  if (r <= radius) p = Ink(Inks.Border[state]);
  if (r <= radius - 1) p = Ink(Inks.Fill[state]);
  if (Frame >= 5 && r <= radius * 0.42) p = Ink(Inks.Mark[state]);
  return p;
}

// Two parts of five states: plain edit buttons, then drop-down buttons with an arrow.
TPaint EditButtonGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const Integer state = Frame % 5;
  TPaint p = ButtonFace(U, V, W, H, state, Inks, true);
  if (Frame >= 5 && InArrow(U, V, W, H, 0, 8)) p = Over(Ink(Inks.Mark[state]), p);
  return p;
}

// The down button's five states, then the up button's.
TPaint SpinButtonGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const Integer state = Frame % 5;
  TPaint p = ButtonFace(U, V, W, H, state, Inks, true);
  if (InArrow(U, V, W, H, Frame < 5 ? 0 : 1, 7)) p = Over(Ink(Inks.Mark[state]), p);
  return p;
}

// Collapsed (pointing right), then expanded (pointing down).
TPaint ExpanderGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  return InArrow(U, V, W, H, Frame % 2 ? 0 : 2, std::min(W, H) * 0.8) ? Ink(Inks.Expander) : TPaint{};
}

// Frame = ascending x 2 + enabled: descending points down, ascending up.
TPaint SortArrowGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  if (!InArrow(U, V, W, H, Frame >= 2 ? 1 : 0, 7)) return {};
  // Odd frames are the enabled ones; the others use the disabled mark colour, entry 3. Frame 3 is
  // thus ascending and enabled.
  return Ink(Frame % 2 ? Inks.Expander : Inks.Mark[3]);
}

// Within Width / 2 of one of the strokes.
bool OnStrokes(double U, double V, std::initializer_list<TSegment> Strokes, double Width) {
  for (const TSegment& s : Strokes)
    if (SegmentDistance(U, V, s) <= Width / 2) return true;
  return false;
}

// Back (left or up) in the four states normal, hot, pressed, disabled, then forward.
TPaint ScrollButtonGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks, bool Vertical) {
  // Frame 5 is the forward button in state 1. The direction comes from which half the frame is in,
  // the colours from the state.
  const Integer state = Frame % 4;
  TPaint p = ButtonFace(U, V, W, H, state, Inks, true);
  const int dir = Vertical ? (Frame < 4 ? 1 : 0) : (Frame < 4 ? 3 : 2);
  if (InArrow(U, V, W, H, dir, 7)) p = Over(Ink(Inks.Mark[state]), p);
  return p;
}
// This function and the next one fix the Vertical argument, because the SkinGlyphs table holds
// plain function pointers of one common signature.
TPaint HorzScrollButtonGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  return ScrollButtonGlyph(U, V, W, H, Frame, Inks, false);
}
TPaint VertScrollButtonGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  return ScrollButtonGlyph(U, V, W, H, Frame, Inks, true);
}

// An X of two strokes, Size units across, centred.
bool InCross(double U, double V, double W, double H, double Size, double Width) {
  const double cx = W / 2, cy = H / 2, r = Size / 2;
  return OnStrokes(U, V, {{cx - r, cy - r, cx + r, cy + r}, {cx - r, cy + r, cx + r, cy - r}}, Width);
}

// The gutter of popup menus: plain and selected, then the checked check mark and radio dot (plain
// and selected); unchecked items show nothing.
TPaint GutterGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const Integer state = Frame % 2 ? 1 : 0;
  // The first two frames hold only a separator, one unit wide, at the right edge. The marks below
  // scale with the height, not the width as in most glyphs here.
  if (Frame < 2) return U >= W - 1 ? Ink(Inks.Border[3]) : TPaint{};
  const double cx = W / 2, cy = H / 2, k = H / 13;
  if (Frame < 4) {
    const bool on = OnStrokes(U, V, {{cx - 3.5 * k, cy, cx - 1 * k, cy + 2.5 * k}, {cx - 1 * k, cy + 2.5 * k, cx + 3.8 * k, cy - 2.8 * k}}, 1.8 * k);
    return on ? Ink(Inks.Mark[state]) : TPaint{};
  }
  if (Frame < 6) return std::hypot(U - cx, V - cy) <= 2.6 * k ? Ink(Inks.Mark[state]) : TPaint{};
  return {};
}

// The validation icons: success, warning, error, critical warning, information.
TPaint LabelIconGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks&) {
  const double k = W / 16, cx = W / 2;
  const TPaint white = Ink(0xFFFFFF);
  if (Frame == 1 || Frame == 3) {
    const double tri[6] = {cx, 1 * k, W - 0.5 * k, H - 1.5 * k, 0.5 * k, H - 1.5 * k};
    if (!InTriangle(U, V, tri)) return {};
    // The exclamation mark is a vertical stroke plus a separate dot. It is dark on the yellow
    // warning and white on the red critical one.
    const bool mark = OnStrokes(U, V, {{cx, 5.5 * k, cx, 9.5 * k}}, 1.8 * k) || std::hypot(U - cx, V - 12 * k) <= 1 * k;
    return mark ? (Frame == 1 ? Ink(0x202020) : white) : Ink(Frame == 1 ? 0xF2B600 : 0xD83B01);
  }
  const double r = std::hypot(U - cx, V - H / 2);
  if (r > 7.5 * k) return {};
  bool mark;
  uint32_t fill;
  if (Frame == 0) {
    fill = 0x107C10;
    mark = OnStrokes(U, V, {{4.5 * k, 8.2 * k, 7 * k, 10.8 * k}, {7 * k, 10.8 * k, 11.6 * k, 5.6 * k}}, 1.8 * k);
  } else if (Frame == 2) {
    fill = 0xE81123;
    mark = InCross(U, V, W, H, 6 * k, 1.8 * k);
  } else {
    fill = 0x0078D7;
    mark = OnStrokes(U, V, {{cx, 7 * k, cx, 12 * k}}, 1.8 * k) || std::hypot(U - cx, V - 4.5 * k) <= 1.1 * k;
  }
  return mark ? white : Ink(fill);
}

// The clear button of search boxes: an X, then the hot one on a round face.
TPaint CancelGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const double k = W / 16;
  // Tested before the disc, so on the hot frame the X shows in the normal fill colour on top of
  // the round face.
  if (InCross(U, V, W, H, 7 * k, 1.5 * k)) return Ink(Frame ? Inks.Fill[0] : Inks.Expander);
  if (Frame && std::hypot(U - W / 2, V - H / 2) <= 7 * k) return Ink(Inks.Expander);
  return {};
}

// The glyphs of dock panel captions by button: close, maximize, pin.
TPaint DockButtonGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const TPaint ink = Ink(Inks.Mark[0]);
  const double k = W / 9;
  if (Frame == 0) return InCross(U, V, W, H, 7 * k, 1.4 * k) ? ink : TPaint{};
  if (Frame == 1) {
    const bool outer = U >= 0.5 * k && U <= W - 0.5 * k && V >= 0.5 * k && V <= H - 0.5 * k;
    // The inner cut starts at 2.5 k instead of 1.5 k, so the window outline has a top edge twice
    // as thick as the others, like a title bar.
    const bool inner = U > 1.5 * k && U < W - 1.5 * k && V > 2.5 * k && V < H - 1.5 * k;
    return outer && !inner ? ink : TPaint{};
  }
  // A push pin upright: the head, its collar, the needle.
  const bool head = U >= 2.5 * k && U <= 6.5 * k && V >= 0.5 * k && V <= 5 * k && !(U > 3.5 * k && U < 5.5 * k && V > 1.5 * k && V < 5 * k);
  const bool collar = U >= 1 * k && U <= 8 * k && V >= 5 * k && V <= 6 * k;
  const bool needle = std::abs(U - 4.5 * k) <= 0.6 * k && V >= 6 * k && V <= 8.8 * k;
  return head || collar || needle ? ink : TPaint{};
}

// The caption buttons of forms: close, minimize, maximize, restore.
TPaint FormGlyph(double U, double V, double W, double H, Integer Frame, const TSkinInks& Inks) {
  const TPaint ink = Ink(Inks.Mark[0]);
  const double k = W / 10;
  const auto box = [&](double L, double T, double R, double B) {
    const bool outer = U >= L && U <= R && V >= T && V <= B;
    const bool inner = U > L + k && U < R - k && V > T + k && V < B - k;
    return outer && !inner;
  };
  switch (Frame) {
    case 0: return InCross(U, V, W, H, 8 * k, 1.3 * k) ? ink : TPaint{};
    case 1: return U >= 1 * k && U <= 9 * k && V >= 7.5 * k && V <= 8.7 * k ? ink : TPaint{};
    case 2: return box(1 * k, 1 * k, 9 * k, 9 * k) ? ink : TPaint{};
    default: {
      // The back window shows only its top and right edges.
      const bool back = box(3 * k, 1 * k, 9 * k, 7 * k) && !(U < 7 * k && V > 3 * k);
      return back || box(1 * k, 3 * k, 7 * k, 9 * k) ? ink : TPaint{};
    }
  }
}

// ID has to equal the texture's ID in the skin text, since RedrawTexture searches for it literally
// and throws when it is absent. Frame meanings are fixed by each shader and must fit the frame
// order of the stored image.
struct TSkinGlyph {
  const char* ID;
  TPaint (*Shader)(double, double, double, double, Integer, const TSkinInks&);
};

const TSkinGlyph SkinGlyphs[] = {
    {"Buttons.Textures.CheckBox", CheckBoxGlyph},
    {"Buttons.Textures.RadioBox", RadioBoxGlyph},
    {"EditBox.Textures.Button", EditButtonGlyph},
    {"EditBox.Textures.SpinButton", SpinButtonGlyph},
    {"TreeList.Textures.GroupHeaderExpandButton", ExpanderGlyph},
    {"TreeList.Textures.RowExpandButton", ExpanderGlyph},
    {"TreeList.Textures.ColumnHeaderSortingArrow", SortArrowGlyph},
    {"ScrollBox.Textures.Horz.Buttons", HorzScrollButtonGlyph},
    {"ScrollBox.Textures.Vert.Buttons", VertScrollButtonGlyph},
    {"Popup.Textures.Gutter", GutterGlyph},
    {"Labels.Textures.Icons", LabelIconGlyph},
    {"EditBox.Textures.Cancel", CancelGlyph},
    {"Docking.Textures.HeaderButtonGlyphs", DockButtonGlyph},
    {"Form.Textures.Glyphs", FormGlyph},
};

// The stored image set of a texture as the skin's text holds it: hex digits, 32 bytes a line.
std::string HexBlock(const TMemoryStream& Data) {
  static const char digits[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const Byte*>(Data.GetMemory());
  // The cast only allows the size query on a const stream. The result includes both braces, and an
  // empty stream gives "{}".
  const Int64 size = const_cast<TMemoryStream&>(Data).GetSize();
  std::string out = "{";
  for (Int64 i = 0; i < size; ++i) {
    if (i % 32 == 0) out += "\n        ";
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out + "}";
}

// Replaces the image data of one texture in Text, keeping the sizes, DPIs and frame layout already
// stored there. Throws when the texture, its data or its images are missing, before Text is
// changed.
void RedrawTexture(std::string& Text, const TSkinGlyph& Glyph, const TSkinInks& Inks) {
  // The closing quote stops a longer ID from matching, and the line feed right after it means the
  // text must have plain LF line ends.
  const std::string key = std::string("ID = '") + Glyph.ID + "'\n";
  const size_t item = Text.find(key);
  const size_t data = item == std::string::npos ? item : Text.find("Resource.Data = {", item);
  // An item without data of its own would let the search run on into the next item's block.
  // Finding the item's "end" line before the data reveals this, and the exception keeps the wrong
  // texture from being overwritten.
  const size_t end = data == std::string::npos ? data : Text.find('}', data);
  if (end == std::string::npos || Text.find("\n    end", item) < data)
    throw std::runtime_error(std::string("no image data for ") + Glyph.ID);
  const size_t open = Text.find('{', data);
  std::string hex;
  for (size_t i = open + 1; i < end; ++i)
    if (std::isxdigit(static_cast<unsigned char>(Text[i]))) hex += Text[i];
  // Two digits make a byte; line breaks and indentation were filtered out above.
  std::vector<Byte> bytes(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = Byte(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  TCustomMemoryStream in(bytes.data(), NativeInt(bytes.size()));
  TZCLSkinImageSet set;
  set.LoadFromStream(in);
  if (set.GetCount() == 0) throw std::runtime_error(std::string("an empty image set for ") + Glyph.ID);
  TZCLSkinImageSetItem* base = set.GetItem(0);
  // The first image defines the unit size for the whole set: 26 pixels at 192 DPI are 13 units.
  // The other DPIs are drawn with the same units, so their shapes agree.
  const double w = base->FrameWidth() * 96.0 / base->GetDPI(), h = base->FrameHeight() * 96.0 / base->GetDPI();
  for (Integer i = 0; i < set.GetCount(); ++i)
    ShadeFrames(set.GetItem(i), w, h, [&](double U, double V, double W, double H, Integer Frame) {
      return Glyph.Shader(U, V, W, H, Frame, Inks);
    });
  TMemoryStream out;
  set.SaveToStream(out);
  // The range runs from the opening brace through the closing one, matching what HexBlock returns.
  Text.replace(open, end + 1 - open, HexBlock(out));
}

// ---- the glyphs and textures of the dialogs data module --------------------------------------

using TGlyph = std::vector<TSegment>;

// Strokes on a 16 x 16 grid: plus, minus, cross, check, up, down, folder, magnifier.
std::vector<TGlyph> Glyphs() {
  std::vector<TGlyph> glyphs = {
      {{4, 8, 12, 8}, {8, 4, 8, 12}},
      {{4, 8, 12, 8}},
      {{4.5, 4.5, 11.5, 11.5}, {11.5, 4.5, 4.5, 11.5}},
      {{3, 8.5, 6.5, 12}, {6.5, 12, 13, 4.5}},
      {{8, 13, 8, 3.5}, {4, 7.5, 8, 3.5}, {8, 3.5, 12, 7.5}},
      {{8, 3, 8, 12.5}, {4, 8.5, 8, 12.5}, {8, 12.5, 12, 8.5}},
      {{2, 4, 6, 4}, {6, 4, 7.5, 6}, {7.5, 6, 14, 6}, {14, 6, 14, 13}, {14, 13, 2, 13}, {2, 13, 2, 4}},
      {{10, 10, 13.5, 13.5}},
  };
  // The magnifier must stay last in the list, because its lens is added through back(). Sixteen
  // short segments form a circle of radius 4 around (7, 7); the diagonal meets it near 9.83, just
  // before the handle starts at 10.
  TGlyph& lens = glyphs.back();
  for (int i = 0; i < 16; ++i) {
    const double a = i * M_PI / 8, b = (i + 1) * M_PI / 8;
    lens.push_back({7 + 4 * std::cos(a), 7 + 4 * std::sin(a), 7 + 4 * std::cos(b), 7 + 4 * std::sin(b)});
  }
  return glyphs;
}

// The glyphs side by side at Size pixels, anti-aliased strokes of 1.5 grid units in Color.
TBitmap* DrawGlyphStrip(Integer Size, Byte Red, Byte Green, Byte Blue) {
  const std::vector<TGlyph> glyphs = Glyphs();
  auto* bitmap = new TBitmap(Size * Integer(glyphs.size()), Size);
  const double scale = Size / 16.0, half = 0.75 * scale;
  for (Integer y = 0; y < Size; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    for (Integer x = 0; x < bitmap->GetWidth(); ++x) {
      const TGlyph& glyph = glyphs[size_t(x / Size)];
      double d = 1e9;
      // Only the strokes of the cell's own glyph are measured, so nothing spills into a neighbour.
      // Distances are taken in grid units and scaled to pixels.
      for (const TSegment& s : glyph)
        d = std::min(d, SegmentDistance((x % Size + 0.5) / scale, (y + 0.5) / scale, s) * scale);
      // At 16 pixels half is 0.75: full coverage up to 0.25 pixels from the stroke's centre line,
      // none from 1.25. Unlike Pixel, a transparent pixel here keeps its colour bits.
      const double coverage = std::clamp(half + 0.5 - d, 0.0, 1.0);
      const auto alpha = static_cast<uint32_t>(std::lround(coverage * 255));
      row[x] = (alpha << 24) | (uint32_t(Red) << 16) | (uint32_t(Green) << 8) | Blue;
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

// A frame of Width x Height: a rounded bar in Color on a transparent ground, Frames stacked.
TBitmap* DrawBar(Integer Width, Integer Height, Integer Frames, const uint32_t* Colors) {
  auto* bitmap = new TBitmap(Width, Height * Frames);
  for (Integer y = 0; y < Height * Frames; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    const Integer fy = y % Height;
    for (Integer x = 0; x < Width; ++x) {
      const bool corner = (x == 0 || x == Width - 1) && (fy == 0 || fy == Height - 1);
      // Colors holds alpha in its top byte and needs one entry per frame. With Height 6, row 13 is
      // row 1 of frame 2. The four corner pixels of each frame stay clear, which rounds the bar.
      row[x] = corner ? 0 : Colors[y / Height];
    }
  }
  bitmap->SetAlphaFormat(afDefined);
  bitmap->Modified();
  return bitmap;
}

void AddTexture(TZCLResourceCollection* Collection, const String& ID, TBitmap* Bitmap) {
  std::unique_ptr<TBitmap> owned(Bitmap);
  // The cast relies on the class passed to Add. The bitmap belongs to this function and is freed
  // when it returns.
  auto* texture =
      static_cast<TZCLResourceTexture*>(Collection->GetItems()->Add(ID, TZCLResourceTexture::StaticClass()));
  texture->GetImageSet()->AssignBitmap(Bitmap, 96);
}

// Fills a module made without its stored form.
void BuildDialogsData(TdmDialogsData* Module) {
  Module->SetName(u"dmDialogsData");
  struct List {
    const char16_t* Base;
    Integer Size, SourceDPI;
  } lists[] = {{u"ilSmall", 16, 0}, {u"ilLarge", 32, 96}};
  const Integer scales[] = {100, 125, 150, 200};
  for (const List& list : lists)
    for (bool dark : {false, true})
      for (Integer scale : scales) {
        // The module is passed as owner, so the list is not deleted here. The loops make 16 lists,
        // with names such as ilSmallDark125.
        auto* il = new TZCLImageList(Module);
        il->SetName(String(list.Base) + (dark ? u"Dark" : u"") + IntToStr(scale));
        // The pixel size grows with the scale: 16 at 125 percent is 20, 32 at 150 percent is 48.
        const Integer size = list.Size * scale / 100;
        il->SetSize(size);
        // The table's SourceDPI acts only as a switch: zero stays zero, and any other value yields
        // the DPI of the scale, 144 for 150 percent.
        il->SetSourceDPI(list.SourceDPI ? 96 * scale / 100 : 0);
        std::unique_ptr<TBitmap> strip(dark ? DrawGlyphStrip(size, 0xE0, 0xE0, 0xE0)
                                            : DrawGlyphStrip(size, 0x40, 0x40, 0x40));
        il->AddBitmap(strip.get());
      }
  auto* scroll = new TZCLResourceCollection(Module);
  scroll->SetName(u"TinyScrollBars");
  const uint32_t track[] = {0x20808080};
  const uint32_t buttons[] = {0x60808080, 0x90808080, 0xC0606060, 0x30808080};
  const uint32_t thumb[] = {0x90808080, 0xB0707070, 0xD0505050, 0x40808080};
  AddTexture(scroll, u"ScrollBox.Textures.Horz.Background", DrawBar(8, 6, 1, track));
  AddTexture(scroll, u"ScrollBox.Textures.Vert.Background", DrawBar(6, 8, 1, track));
  AddTexture(scroll, u"ScrollBox.Textures.Vert.Buttons", DrawBar(6, 6, 4, buttons));
  AddTexture(scroll, u"ScrollBox.Textures.Horz.Buttons", DrawBar(6, 6, 4, buttons));
  AddTexture(scroll, u"ScrollBox.Textures.Horz.Thumb", DrawBar(12, 6, 4, thumb));
  AddTexture(scroll, u"ScrollBox.Textures.Vert.Thumb", DrawBar(6, 12, 4, thumb));
  AddTexture(scroll, u"ScrollBox.Textures.SizeGrip", DrawBar(6, 6, 1, track));
  auto* flat = new TZCLResourceCollection(Module);
  flat->SetName(u"rcFlatButtons");
  // Entries 0, 3 and 4 have zero alpha, so the flat button shows a face only in frames 1 and 2.
  const uint32_t face[] = {0x00000000, 0x30808080, 0x60808080, 0x00000000, 0x00000000};
  AddTexture(flat, u"Buttons.Textures.Button", DrawBar(12, 12, 5, face));
}

}  // namespace

void WriteBrandBoxImages(const String& Folder) {
  const String dir = IncludeTrailingPathDelimiter(Folder);
  WriteImageSet(dir + u"BRANDBOX_IMAGE_LIGHT.bin", DrawBrand(0xDE8C33, 0x505050), 1);
  WriteImageSet(dir + u"BRANDBOX_IMAGE_DARK.bin", DrawBrand(0xC87720, 0xD0D0D0), 1);
  // The 3 matches the three 16 pixel states stacked by DrawSearch; the brand images have a single
  // frame.
  WriteImageSet(dir + u"BRANDBOX_SEARCH.bin", DrawSearch(), 3);
}

void WriteDialogsDataForm(const String& Folder) {
  std::unique_ptr<TdmDialogsData, void (*)(TObject*)> module(TDataModule::CreateNew<TdmDialogsData>(nullptr), &Free);
  BuildDialogsData(module.get());
  TMemoryStream binary;
  WriteComponent(&binary, module.get());
  // Writing leaves the stream at its end; without the rewind the conversion to text would find
  // nothing to read.
  binary.SetPosition(0);
  TFileStream text(IncludeTrailingPathDelimiter(Folder) + u"TDMDIALOGSDATA.txt", fmCreate);
  ObjectBinaryToText(&binary, &text);
}

std::string RedrawSkinGlyphs(const std::string& SkinText, bool Dark) {
  std::string text = SkinText;
  // Each call searches the text afresh, because the replaced blocks may change length and shift
  // what follows. Work is done on a copy, so an exception leaves the caller with no half-redrawn
  // text.
  for (const TSkinGlyph& glyph : SkinGlyphs) RedrawTexture(text, glyph, Dark ? DarkInks : LightInks);
  return text;
}

void WriteDefaultSkinGlyphs(const String& Folder) {
  for (bool dark : {false, true}) {
    const std::string path =
        StringToUTF8(IncludeTrailingPathDelimiter(Folder)) + (dark ? "ZCLDEFAULTSKIN_DARK.txt" : "ZCLDEFAULTSKIN.txt");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    // Redrawing finishes before the file is opened for truncation, so a texture that cannot be
    // found leaves that file as it was. The light skin comes first and is already rewritten if the
    // dark one then fails.
    const std::string redrawn = RedrawSkinGlyphs(text.str(), dark);
    in.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << redrawn;
    if (!out) throw std::runtime_error("cannot write " + path);
  }
}
