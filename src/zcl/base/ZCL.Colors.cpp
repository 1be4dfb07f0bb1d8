/*
 * Converts colours between TColor, TAlphaColor, 32-bit pixels, HSL, HSV and text, and recolours,
 * blends and mirrors arrays of pixels. HSL comes in two forms: Single values from 0 to 1, and
 * bytes from 0 to 255 that the colour schema and Colorize work with. The schema routines for
 * colours, fonts and single pixels all end in ApplyColorSchemaToPixels. The pixel arithmetic reads
 * two shared 256 by 256 tables, built once on first use and constant from then on, in place of
 * dividing by 255 or by alpha.
 */
#include "zcl/base/ZCL.Colors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Graphics.h"

void TZCLColors::ColorToHSL(TColor Color, Single& H, Single& S, Single& L) {
  // ColorToRGB turns a system colour into its actual RGB value first; the bytes of the unresolved
  // constant are no colour channels.
  const auto rgb = static_cast<TColorRef>(ColorToRGB(Color));
  RGBToHSL(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), H, S, L);
}

// All three results lie between 0 and 1. For 200, 100, 50: L is 250 / 510 = 0.49, S is 150 / 250 =
// 0.6, and H is (50 / 150) / 6 = 0.056.
void TZCLColors::RGBToHSL(Byte R, Byte G, Byte B, Single& H, Single& S, Single& L) {
  const Integer r = R, g = G, b = B;
  const Integer max = std::max({r, g, b}), min = std::min({r, g, b});
  L = static_cast<Single>((max + min) / 510.0);
  // Greys have no hue, and the divisions by delta below would divide by zero.
  if (max == min) {
    H = 0;
    S = 0;
    return;
  }
  const double delta = max - min;
  S = static_cast<Single>(L < 0.5f ? delta / (max + min) : delta / (510 - max - min));
  double h;
  if (max == r)
    h = (g - b) / delta;
  else if (max == g)
    h = 2 + (b - r) / delta;
  else
    h = 4 + (r - g) / delta;
  h /= 6;
  // Negative only when red is largest and blue exceeds green: 255, 0, 128 gives -0.084, which
  // becomes 0.916.
  if (h < 0) h += 1;
  H = static_cast<Single>(h);
}

namespace {
// One channel's course around the hue circle, T in whole turns: it rises from P to Q in the first
// sixth, stays at Q up to one half, falls back by two thirds and rests at P. A single wrap is
// enough because callers pass a hue in 0 to 1 shifted by at most a third.
double HueToChannel(double P, double Q, double T) {
  if (T < 0) T += 1;
  if (T > 1) T -= 1;
  if (T < 1.0 / 6) return P + (Q - P) * 6 * T;
  if (T < 0.5) return Q;
  if (T < 2.0 / 3) return P + (Q - P) * (2.0 / 3 - T) * 6;
  return P;
}

Integer ToByte(double Value) { return static_cast<Integer>(std::lround(std::clamp(Value, 0.0, 1.0) * 255)); }
}  // namespace

TColor TZCLColors::HSLToColor(Single H, Single S, Single L) {
  Byte r, g, b;
  HSLToRGB(H, S, L, r, g, b);
  return r | (g << 8) | (b << 16);
}

void TZCLColors::HSLToRGB(Single H, Single S, Single L, Byte& R, Byte& G, Byte& B) {
  // Hue is cyclic, so 1.25 and 0.25 are the same and -0.25 means 0.75; saturation and lightness
  // are cut to their range instead.
  const double h = H - std::floor(H), s = std::clamp<double>(S, 0, 1), l = std::clamp<double>(L, 0, 1);
  Integer r, g, b;
  if (s == 0) {
    r = g = b = ToByte(l);
  } else {
    // q is the highest channel and p the lowest, with l midway between them. For H 0, S 1, L 0.5
    // they are 1 and 0, which gives pure red.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = ToByte(HueToChannel(p, q, h + 1.0 / 3));
    g = ToByte(HueToChannel(p, q, h));
    b = ToByte(HueToChannel(p, q, h - 1.0 / 3));
  }
  R = static_cast<Byte>(r);
  G = static_cast<Byte>(g);
  B = static_cast<Byte>(b);
}

// ---- lookup tables ----------------------------------------------------------------------------

namespace {
// Both tables round half up as MulDiv does. They are made at their first use, which falls in the
// program's start (the highlight colours, the image lists' pixels), so by sums, without a division
// per entry: a fifth of the work. Row and column 0 stay 0.
struct TColorTables {
  TZCLByteTable Premultiply{};
  TZCLByteTable Unpremultiply{};
  TColorTables() {
    // A * B / 255 is (2 A B + 255) / 510: as B counts up, the remainder grows by 2A <= 510.
    for (Integer a = 1; a < 256; ++a) {
      // The 255 is the half of 510 that makes the quotient round. For 128 * 128, 33023 / 510 gives
      // 64.
      Integer quotient = 0, rest = 255;
      for (Integer b = 1; b < 256; ++b) {
        rest += 2 * a;
        // One subtraction suffices: the remainder was below 510 and grew by at most 510.
        if (rest >= 510) {
          rest -= 510;
          ++quotient;
        }
        Premultiply[a][b] = static_cast<Byte>(quotient);
      }
    }
    // A * 255 / B for A <= B (either order) is (510 A + B) / 2B: its quotient and remainder grow by
    // those of 510 / 2B as A counts up.
    for (Integer b = 1; b < 256; ++b) {
      const Integer divisor = 2 * b, step = 510 / divisor, stepRest = 510 % divisor;
      // Starting at b, half the divisor, does the rounding. For a = 1, b = 2: step 127, remainder
      // 2 + 2 reaches 4, so the entry is 128, which is 127.5 rounded up.
      Integer quotient = 0, rest = b;
      for (Integer a = 1; a <= b; ++a) {
        quotient += step;
        rest += stepRest;
        if (rest >= divisor) {
          rest -= divisor;
          ++quotient;
        }
        // The smaller index is divided by the larger one in both orders, so the entry fits a byte;
        // it reaches 255 where a equals b.
        Unpremultiply[a][b] = Unpremultiply[b][a] = static_cast<Byte>(quotient);
      }
    }
  }
};

const TColorTables& Tables() {
  // A local static: the language runs the constructor once, on the first call, even when several
  // threads arrive together.
  static const TColorTables tables;
  return tables;
}
}  // namespace

const TZCLByteTable& TZCLColors::PremultiplyTable() { return Tables().Premultiply; }
const TZCLByteTable& TZCLColors::UnpremultiplyTable() { return Tables().Unpremultiply; }

// ---- alpha colours and text forms -------------------------------------------------------------

TAlphaColor TAlphaColorHelper::FromColor(TColor Color, Byte Alpha) {
  // The two special values are mapped before ColorToRGB could resolve them to ordinary colours;
  // Alpha is ignored for them.
  if (Color == clDefault) return claDefault;
  if (Color == clNone) return claNone;
  return FromColorRaw(ColorToRGB(Color), Alpha);
}

TAlphaColor TAlphaColorHelper::FromColorRaw(TColor Color, Byte Alpha) {
  const auto rgb = static_cast<TColorRef>(Color);
  return FromARGB(Alpha, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor TAlphaColorHelper::ToColor(TAlphaColor Color) {
  if (Color == claDefault) return clDefault;
  if (Color == claNone) return clNone;
  return static_cast<TColor>(
      RGB(static_cast<Byte>(Color >> 16), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color)));
}

TZCLPixel32 TAlphaColorHelper::ToPixel(TAlphaColor Color) {
  // The pixel's fields are in the order B, G, R, A, the reverse of reading the ARGB value from its
  // top byte.
  return {static_cast<Byte>(Color), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color >> 16),
          static_cast<Byte>(Color >> 24)};
}

TAlphaColor TAlphaColorHelper::FromPixel(TZCLPixel32 Pixel) { return FromARGB(Pixel.A, Pixel.R, Pixel.G, Pixel.B); }

String TAlphaColorHelper::ToString(TAlphaColor Color) {
  if (Color == claNone) return u"None";
  if (Color == claDefault) return u"Default";
  return IntToHex(static_cast<unsigned>(Color), 8);
}

namespace {
// A pair of hexadecimal digits, 0 when either is not one.
Byte HexPair(const String& Text, size_t At) {
  // Reads two characters without a length check, so callers pad the text first.
  const Integer hi = HexDigitValue(Text[At]), lo = HexDigitValue(Text[At + 1]);
  return hi < 0 || lo < 0 ? 0 : static_cast<Byte>(hi * 16 + lo);
}
}  // namespace

TAlphaColor TAlphaColorHelper::FromString(StringView Text) {
  if (Text.empty()) return claDefault;
  String s(Text.substr(0, 8));
  // The order of these steps matters. Short text is filled with zeros on the right to six digits,
  // and six digits then get an opaque alpha: "12" becomes "120000", then "FF120000". Seven digits
  // get a leading zero instead, so "1234567" has alpha 01.
  if (s.size() < 6) s.append(6 - s.size(), u'0');
  if (s.size() == 6) s = u"FF" + s;
  if (s.size() == 7) s = u"0" + s;
  return FromARGB(HexPair(s, 0), HexPair(s, 2), HexPair(s, 4), HexPair(s, 6));
}

TAlphaColor TAlphaColorHelper::ApplyColorSchema(TAlphaColor Color, const TZCLColorSchema& Schema) {
  TZCLColors::ApplyColorSchemaToAlphaColor(Color, Schema);
  return Color;
}

TColor PixelToColor(TZCLPixel32 Pixel) { return static_cast<TColor>(RGB(Pixel.R, Pixel.G, Pixel.B)); }

String ColorToString(TColor Color) {
  if (Color == clNone) return u"None";
  if (Color == clDefault) return u"Default";
  const auto rgb = static_cast<TColorRef>(Color);
  // TColor keeps red in its lowest byte, so the channels are turned round to write RRGGBB:
  // 0x0000FF reads "FF0000".
  return IntToHex(static_cast<unsigned>((GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb)), 6);
}


TColor StringToColor(StringView Text) {
  TColor result = clNone;
  if (IdentToColor(Text, result)) return result;
  if (IdentToColor(u"cl" + String(Text), result)) return result;
  // Whatever is no colour name is reduced to its hexadecimal digits. "#F80" leaves "f80", becomes
  // "0f80" and then "0f8000", so red 15, green 128, blue 0. Digits after the sixth are ignored,
  // and text without any gives black.
  String digits;
  for (Char c : Text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')) digits += c;
  }
  if (digits.size() % 2 == 1) digits.insert(digits.begin(), u'0');
  if (digits.size() < 6) digits.append(6 - digits.size(), u'0');
  return static_cast<TColor>(RGB(HexPair(digits, 0), HexPair(digits, 2), HexPair(digits, 4)));
}

// ---- colour spaces ----------------------------------------------------------------------------

void TZCLColors::RGBToHSLBytes(Byte R, Byte G, Byte B, Byte& H, Byte& S, Byte& L) {
  const Integer r = R, g = G, b = B;
  const Integer max = std::max({r, g, b}), min = std::min({r, g, b});
  L = static_cast<Byte>(MulDiv(255, max + min, 510));
  if (max == min) {
    H = 0;
    S = 0;
    return;
  }
  const Integer d = max - min;
  // L reaches 128 exactly when max + min reaches 255, where both divisors are equal, so the two
  // formulas meet without a jump.
  S = static_cast<Byte>(L >= 128 ? MulDiv(255, d, 510 - max - min) : MulDiv(255, d, max + min));
  Integer h;
  if (r == max)
    h = MulDiv(255, g - b, d);
  else if (g == max)
    h = MulDiv(255, b - r, d) + 510;
  else
    h = MulDiv(255, r - g, d) + 1020;
  // Up to here a sixth of the circle is 255 units wide, hence the offsets 510 and 1020. The
  // division brings the circle to 255 steps: green lands on 85, blue on 170.
  h /= 6;
  if (h < 0) h += 255;
  H = static_cast<Byte>(h);
}

void TZCLColors::HSLToRGBBytes(Byte H, Byte S, Byte L, Byte& R, Byte& G, Byte& B) {
  if (S == 0) {
    R = G = B = L;
    return;
  }
  const Integer l = L, s = S;
  // m2 is the highest channel and m1 the lowest, in the same roles as q and p in HSLToRGB.
  const Integer m2 = l > 128 ? s + l - PremultiplyTable()[l][s] : (s + 255) * l / 255;
  const Integer m1 = 2 * l - m2;
  auto hue = [&](Integer h) -> Byte {
    // The circle closes at 255, not 256, to match RGBToHSLBytes. H is a byte and the shift is 85,
    // so one correction is enough.
    if (h < 0)
      h += 255;
    else if (h > 255)
      h -= 255;
    Integer v;
    if (h < 42)
      v = m1 + (m2 - m1) * h / 42;
    else if (h < 127)
      v = m2;
    else if (h < 170)
      v = m1 + (m2 - m1) * (1020 - 6 * h) / 255;
    else
      v = m1;
    // The clamp is needed: pure red is H 0, S 255, L 128, where m2 comes to 510 * 128 / 255 = 256.
    // The falling branch can also start slightly above m2.
    return static_cast<Byte>(std::clamp(v, 0, 255));
  };
  R = hue(H + 85);
  G = hue(H);
  B = hue(H - 85);
}

void TZCLColors::ColorToHSLBytes(TColor Color, Byte& H, Byte& S, Byte& L) {
  const auto rgb = static_cast<TColorRef>(ColorToRGB(Color));
  RGBToHSLBytes(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), H, S, L);
}

TColor TZCLColors::HSLToColorBytes(Byte H, Byte S, Byte L) {
  Byte r, g, b;
  HSLToRGBBytes(H, S, L, r, g, b);
  return static_cast<TColor>(RGB(r, g, b));
}

void TZCLColors::RGBToHSV(Byte R, Byte G, Byte B, Single& H, Single& S, Single& V) {
  const Integer r = R, g = G, b = B;
  const Integer max = std::max({r, g, b}), min = std::min({r, g, b});
  V = max / 255.0f;
  // Black has no saturation, and the test also avoids dividing by a max of 0.
  S = V != 0 ? 1.0f - static_cast<Single>(min) / max : 0.0f;
  const double d = max - min;
  double h;
  if (max == min)
    h = 0;
  else if (r == max)
    h = 60 * (g - b) / d;
  else if (g == max)
    h = 60 * (b - r) / d + 120;
  else
    h = 60 * (r - g) / d + 240;
  // H is in degrees here, unlike the HSL forms; reds that lean towards blue come out negative and
  // move to just below 360.
  if (h < 0) h += 360;
  H = static_cast<Single>(h);
}

void TZCLColors::HSVToRGB(Single H, Single S, Single V, Byte& R, Byte& G, Byte& B) {
  // The sector is the number of whole 60 degree steps; the remainder by 6 makes 360 the same as 0.
  const Integer i = static_cast<Integer>(std::trunc(H / 60)) % 6;
  const double f = H / 60.0 - std::trunc(H / 60);
  // v is the highest channel, p the lowest, q falls and t rises within the sector. For H 20, S
  // 0.75 and V * 255 = 200: f is 1/3, p 50 and t 100, so sector 0 yields 200, 100, 50.
  const double v = V * 255.0, p = v * (1 - S), q = v * (1 - f * S), t = v * (1 - (1 - f) * S);
  double r, g, b;
  switch (i < 0 ? i + 6 : i) {
    case 0:
      r = v, g = t, b = p;
      break;
    case 1:
      r = q, g = v, b = p;
      break;
    case 2:
      r = p, g = v, b = t;
      break;
    case 3:
      r = p, g = q, b = v;
      break;
    case 4:
      r = t, g = p, b = v;
      break;
    default:
      r = v, g = p, b = q;
      break;
  }
  auto toByte = [](double x) { return static_cast<Byte>(std::clamp<long>(std::lround(x), 0, 255)); };
  R = toByte(r);
  G = toByte(g);
  B = toByte(b);
}

TColor TZCLColors::HSVToColor(Single H, Single S, Single V) {
  Byte r, g, b;
  HSVToRGB(H, S, V, r, g, b);
  return static_cast<TColor>(RGB(r, g, b));
}

bool TZCLColors::IsDark(TColor Color) {
  Single h, s, l;
  ColorToHSL(Color, h, s, l);
  // Lightness is the mean of the largest and smallest channel, not perceived brightness: greys up
  // to 114 count as dark, while pure blue, at 0.5, does not.
  return l < 0.45f;
}

// ---- colour schema ----------------------------------------------------------------------------

TZCLColorSchema TZCLColorSchema::FromColor(TAlphaColor Color) {
  if (!TAlphaColorHelper::IsValid(Color)) return Default();
  Byte h, s, l;
  TZCLColors::RGBToHSLBytes(static_cast<Byte>(Color >> 16), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color), h,
                            s, l);
  // Only hue and saturation are kept, the latter as a percentage: 153 becomes 60. Lightness is
  // dropped because each recoloured pixel keeps its own.
  return {h, static_cast<Byte>(MulDiv(100, s, 255))};
}

void TZCLColors::ApplyColorSchemaToPixel(TZCLPixel32& Pixel, const TZCLColorSchema& Schema) {
  ApplyColorSchemaToPixels(&Pixel, 1, Schema);
}

void TZCLColors::ApplyColorSchemaToPixels(TZCLPixel32* Pixels, size_t Count, const TZCLColorSchema& Schema) {
  if (!Schema.IsAssigned()) return;
  for (size_t i = 0; i < Count; ++i) {
    TZCLPixel32& p = Pixels[i];
    if (IsKeyColor(p)) continue;
    Byte h, s, l;
    RGBToHSLBytes(p.R, p.G, p.B, h, s, l);
    // The pixel's saturation is scaled, not replaced, so greys stay grey: 0 remains 0, and 153 at
    // intensity 50 becomes 77. Intensity has to stay within 100 for the result to fit a byte.
    s = static_cast<Byte>(MulDiv(s, Schema.Intensity, 100));
    HSLToRGBBytes(Schema.Hue, s, l, p.R, p.G, p.B);
  }
}

void TZCLColors::ApplyColorSchemaToColor(TColor& Color, const TZCLColorSchema& Schema) {
  // Leaving before ColorToRGB keeps a system colour symbolic when there is no schema; with one,
  // the result is a fixed RGB value.
  if (!Schema.IsAssigned()) return;
  const auto rgb = static_cast<TColorRef>(ColorToRGB(Color));
  TZCLPixel32 p{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 255};
  ApplyColorSchemaToPixel(p, Schema);
  Color = PixelToColor(p);
}

void TZCLColors::ApplyColorSchemaToAlphaColor(TAlphaColor& Color, const TZCLColorSchema& Schema) {
  if (!TAlphaColorHelper::IsValid(Color) || !Schema.IsAssigned()) return;
  TZCLPixel32 p = TAlphaColorHelper::ToPixel(TAlphaColorHelper::ToARGB(Color));
  ApplyColorSchemaToPixel(p, Schema);
  Color = TAlphaColorHelper::FromPixel(p);
}

void TZCLColors::Colorize(TZCLPixel32* Pixels, size_t Count, TAlphaColor Color) {
  Byte h, s, l;
  RGBToHSLBytes(static_cast<Byte>(Color >> 16), static_cast<Byte>(Color >> 8), static_cast<Byte>(Color), h, s, l);
  for (size_t i = 0; i < Count; ++i) {
    TZCLPixel32& p = Pixels[i];
    if (IsKeyColor(p)) continue;
    const Integer max = std::max({p.R, p.G, p.B}), min = std::min({p.R, p.G, p.B});
    // Unlike the schema, this gives every pixel the saturation of Color as well, so greys are
    // coloured too. Only the pixel's lightness, found as in RGBToHSLBytes, and its alpha survive.
    HSLToRGBBytes(h, s, static_cast<Byte>(MulDiv(255, max + min, 510)), p.R, p.G, p.B);
  }
}

// ---- pixel operations -------------------------------------------------------------------------

void TZCLColors::Premultiply(TZCLPixel32* Pixels, size_t Count) {
  const TZCLByteTable& t = PremultiplyTable();
  for (size_t i = 0; i < Count; ++i) {
    TZCLPixel32& p = Pixels[i];
    if (p.A == 255) continue;
    // A fully transparent pixel shows no colour, so its channels are cleared as the premultiplied
    // form requires.
    if (p.A == 0) {
      p = {};
      continue;
    }
    // Rounding to bytes loses detail: 200 at alpha 128 becomes 100, and Unpremultiply brings that
    // back as 199.
    p.B = t[p.B][p.A];
    p.G = t[p.G][p.A];
    p.R = t[p.R][p.A];
  }
}

void TZCLColors::Unpremultiply(TZCLPixel32* Pixels, size_t Count) {
  const TZCLByteTable& t = UnpremultiplyTable();
  for (size_t i = 0; i < Count; ++i) {
    TZCLPixel32& p = Pixels[i];
    // Alpha 0 leaves nothing to recover, and at 255 both forms are equal.
    if (p.A == 0 || p.A == 255) continue;
    p.B = t[p.B][p.A];
    p.G = t[p.G][p.A];
    p.R = t[p.R][p.A];
  }
}

void TZCLColors::MakeOpaque(TZCLPixel32* Pixels, size_t Count) {
  for (size_t i = 0; i < Count; ++i) Pixels[i].A = 255;
}

void TZCLColors::MakeTransparent(TZCLPixel32* Pixels, size_t Count, TZCLPixel32 Key) {
  for (size_t i = 0; i < Count; ++i) {
    // Pixels that match the key become all zeros; the others turn opaque whatever alpha they had.
    if (CompareRGB(Pixels[i], Key))
      Pixels[i] = {};
    else
      Pixels[i].A = 255;
  }
}

void TZCLColors::Flip(TZCLPixel32* Pixels, Integer Width, Integer Height, bool Horizontally, bool Vertically) {
  if (Pixels == nullptr || Width <= 0 || Height <= 0) return;
  // Rows are exchanged from the outside inwards, in place; with an odd height the middle row
  // stays. The size_t casts keep the offsets of large images from overflowing Integer.
  if (Vertically)
    for (Integer top = 0, bottom = Height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(Pixels + size_t(top) * Width, Pixels + size_t(top + 1) * Width, Pixels + size_t(bottom) * Width);
  if (Horizontally)
    for (Integer y = 0; y < Height; ++y) {
      // Two pixels a move: a pair from each end changes places with its halves swapped.
      TZCLPixel32 *left = Pixels + size_t(y) * Width, *right = left + Width;
      // At least four pixels must remain, or the two pairs would overlap. Up to three are left for
      // std::reverse: with five, one move turns 1 2 3 4 5 into 5 4 3 2 1 and leaves the middle
      // one.
      for (; right - left >= 4; left += 2) {
        right -= 2;
        uint64_t l, r;
        // memcpy allows rows that are not aligned to eight bytes; rotating by 32 bits swaps the
        // two pixels on either byte order.
        std::memcpy(&l, left, 8);
        std::memcpy(&r, right, 8);
        l = std::rotl(l, 32);
        r = std::rotl(r, 32);
        std::memcpy(left, &r, 8);
        std::memcpy(right, &l, 8);
      }
      std::reverse(left, right);
    }
}

void TZCLColors::GrayscalePixel(TZCLPixel32& Pixel) {
  const TZCLByteTable& t = PremultiplyTable();
  // The weights 76, 150 and 29 add up to 255, so white stays 255 and the sum cannot exceed a byte.
  // Alpha is left as it is.
  const Byte gray = static_cast<Byte>(t[Pixel.R][76] + t[Pixel.G][150] + t[Pixel.B][29]);
  Pixel.B = Pixel.G = Pixel.R = gray;
}

void TZCLColors::Grayscale(TZCLPixel32* Pixels, size_t Count, bool IncludeKeyColor) {
  const TZCLByteTable& t = PremultiplyTable();
  for (size_t i = 0; i < Count; ++i) {
    TZCLPixel32& p = Pixels[i];
    if (p.A == 0 || (!IncludeKeyColor && IsKeyColor(p))) continue;
    // The grey is computed from the plain colour, then multiplied by the new alpha, so
    // premultiplied pixels go in and come out. Alpha is about halved: opaque white ends with 128
    // in all four channels.
    Unpremultiply(p);
    const Byte alpha = t[p.A][128];
    const Byte gray = static_cast<Byte>(t[p.R][77] + t[p.G][150] + t[p.B][28]);
    p.A = alpha;
    p.B = p.G = p.R = t[gray][alpha];
  }
}

void TZCLColors::AlphaBlendPixel(TZCLPixel32& Dest, TZCLPixel32 Source, Byte Alpha) {
  if (Source.A == 255 && Alpha == 255) {
    Dest = Source;
    return;
  }
  const TZCLByteTable& t = PremultiplyTable();
  // Source must be premultiplied, since its channels are scaled by Alpha alone and not by
  // Source.A. Each is then at most sa, and the part kept from Dest at most 255 - sa, so the sums
  // fit a byte. Opaque black at Alpha 128 over opaque white gives channels of 127 and alpha 255.
  const Byte sa = t[Source.A][Alpha];
  const Byte inv = static_cast<Byte>(255 - sa);
  Dest.B = static_cast<Byte>(t[Dest.B][inv] + t[Source.B][Alpha]);
  Dest.G = static_cast<Byte>(t[Dest.G][inv] + t[Source.G][Alpha]);
  Dest.R = static_cast<Byte>(t[Dest.R][inv] + t[Source.R][Alpha]);
  Dest.A = static_cast<Byte>(t[Dest.A][inv] + sa);
}

void TZCLColors::Tint(TZCLPixel32* Pixels, size_t Count, TAlphaColor Color) {
  const TZCLPixel32 c = TAlphaColorHelper::ToPixel(Color);
  if (c.A == 0) return;
  const TZCLByteTable& t = PremultiplyTable();
  const Byte inv = static_cast<Byte>(255 - c.A);
  for (size_t i = 0; i < Count; ++i) {
    TZCLPixel32& p = Pixels[i];
    if (c.A == 255) {
      p.B = c.B, p.G = c.G, p.R = c.R;
    } else {
      // Color is not premultiplied; its alpha sets the strength, and the pixel's own alpha stays.
      // Red at alpha 128 over white gives 255, 127, 127.
      p.B = static_cast<Byte>(t[p.B][inv] + t[c.B][c.A]);
      p.G = static_cast<Byte>(t[p.G][inv] + t[c.G][c.A]);
      p.R = static_cast<Byte>(t[p.R][inv] + t[c.R][c.A]);
    }
  }
}

void TZCLColors::ApplyColorSchemaToFont(TFont* Font, const TZCLColorSchema& Schema) {
  // Without a schema SetColor is not called at all, so the font keeps its colour value, system
  // colours included.
  if (Font == nullptr || !Schema.IsAssigned()) return;
  TColor color = Font->GetColor();
  ApplyColorSchemaToColor(color, Schema);
  Font->SetColor(color);
}
