/*
 * Adds opacity and shadow settings to a font, and paints text with both by building premultiplied
 * images in memory. Shadow setters report real changes through OnChange, which TZCLFont routes to
 * its own Changed, so editing the shadow counts as editing the font. DrawText32 and
 * DrawText32Duplicated reject invisible work, choose image size and origin, and leave the rest to
 * DrawText32Core, which returns each finished layer through a callback. The shadow's margins have
 * to cover what the core draws, or edges are cut off. The scratch image and blur filter are
 * created at first use, shared without a lock, and kept until FinalizeText32.
 */
#include "zcl/graphics/ZCL.Graphics.Font.h"

#include <algorithm>
#include <cmath>

#include "zcl/graphics/ZCL.Graphics.Blend.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"

// ---- TZCLFontShadow ------------------------------------------------------------------------------

TZCLFontShadow::TZCLFontShadow(TNotifyEvent AOnChange) { OnChange = AOnChange; }

// These defaults repeat the field initialisers and the values in Reset; the three must be changed
// together.
void TZCLFontShadow::DeclareProperties(TClassDeclaration<TZCLFontShadow>& D) {
  D.Property(u"Blur", &TZCLFontShadow::GetBlur, &TZCLFontShadow::SetBlur).Default(0);
  D.Property(u"Color", &TZCLFontShadow::GetColor, &TZCLFontShadow::SetColor).Default(TAlphaColor(0));
  D.Property(u"Direction", &TZCLFontShadow::GetDirection, &TZCLFontShadow::SetDirection).Default(mzRightBottom);
  D.Property(u"Size", &TZCLFontShadow::GetSize, &TZCLFontShadow::SetSize).Default(1);
}

// Copies through the virtual getters and setters, so a descendant that serves other values is
// copied by what it reports. Each setting that differs raises its own change, up to four in one
// call.
void TZCLFontShadow::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TZCLFontShadow*>(Source);
  if (other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  SetColor(other->GetColor());
  SetDirection(other->GetDirection());
  SetSize(other->GetSize());
  SetBlur(other->GetBlur());
}

bool TZCLFontShadow::Equals(const TObject* Obj) const {
  auto* other = dynamic_cast<const TZCLFontShadow*>(Obj);
  // The class must match exactly: a descendant with the same values is not equal.
  return other != nullptr && other->ClassType() == ClassType() && other->GetBlur() == GetBlur() &&
         other->GetColor() == GetColor() && other->GetSize() == GetSize() && other->GetDirection() == GetDirection();
}

void TZCLFontShadow::Changed() {
  if (OnChange) OnChange(this);
}

void TZCLFontShadow::SetBlur(Integer Value) {
  // Clamped before the comparison, so an out-of-range value that lands on the current one raises
  // no change: 80 is ignored when Blur is already 50.
  Value = std::clamp(Value, 0, 50);
  if (Value == FBlur) return;
  FBlur = Value;
  Changed();
}

void TZCLFontShadow::SetColor(TAlphaColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TZCLFontShadow::SetDirection(TZCLMarginPart Value) {
  if (Value == FDirection) return;
  FDirection = Value;
  Changed();
}

void TZCLFontShadow::SetSize(Integer Value) {
  Value = std::clamp(Value, 1, 3);
  if (Value == FSize) return;
  FSize = Value;
  Changed();
}

// Writes the fields directly instead of through the setters, giving one notification in total,
// even when nothing differed.
void TZCLFontShadow::Reset() {
  FColor = 0;
  FDirection = mzRightBottom;
  FBlur = 0;
  FSize = 1;
  Changed();
}

bool TZCLFontShadow::IsVisible() const {
  const TAlphaColor color = GetColor();
  return GetSize() > 0 && color != claNone && color != claDefault;
}

TPoint TZCLFontShadow::GetOffset() const {
  switch (GetDirection()) {
    case mzLeftTop:
      return TPoint(-1, -1);
    case mzLeft:
      return TPoint(-1, 0);
    case mzLeftBottom:
      return TPoint(-1, 1);
    case mzTop:
      return TPoint(0, -1);
    case mzBottom:
      return TPoint(0, 1);
    case mzRight:
      return TPoint(1, 0);
    case mzRightTop:
      return TPoint(1, -1);
    case mzRightBottom:
      return TPoint(1, 1);
    // Any other part means no direction. GetShadowMargins and DrawText32Core both read (0, 0) as a
    // glow on all sides.
    default:
      return TPoint(0, 0);
  }
}

// The sides the shadow points to get the full extent, the others only the blur radius, because
// blurring spreads backwards too. Size 2 with Blur 20 has radius 2 and extent 2 + 2 + 2 = 6, so
// right-bottom gives (2, 2, 6, 6) and a glow gives 6 on each side.
TRect TZCLFontShadow::GetShadowMargins() const {
  if (!IsVisible()) return TRect();
  const Integer radius = GetBlurRadius();
  Integer extent = GetSize() + radius;
  if (radius > 0) extent += GetSize();
  const TPoint offset = GetOffset();
  const bool glow = offset.X == 0 && offset.Y == 0;
  return TRect(glow || offset.X < 0 ? extent : radius, glow || offset.Y < 0 ? extent : radius,
               glow || offset.X > 0 ? extent : radius, glow || offset.Y > 0 ? extent : radius);
}

TSize TZCLFontShadow::ExpandByShadow(const TSize& Size) const {
  // An empty size stays as it is: without text there is no shadow to make room for.
  if (Size.cx <= 0 || Size.cy <= 0) return Size;
  const TRect m = GetShadowMargins();
  return TSize(Size.cx + m.Left + m.Right, Size.cy + m.Top + m.Bottom);
}

namespace {
TZCLBlurFilter* GBlurFilter = nullptr;
TZCLDib* GScratch = nullptr;

// Curve that thins partial coverage before it becomes alpha: 0 and 255 stay put, while 128 drops
// to 95. Built once, on the first call.
const Byte* GammaTable() {
  static const auto table = [] {
    std::array<Byte, 256> t{};
    for (Integer i = 0; i < 256; ++i) t[size_t(i)] = Byte(std::floor(255.0 * std::pow(i / 255.0, 10.0 / 7.0)));
    return t;
  }();
  return table.data();
}
}  // namespace

void TZCLFontShadow::BlurImage(TZCLDib* Dib) const {
  if (GetBlur() < 1) return;
  if (GBlurFilter == nullptr) GBlurFilter = new TZCLBlurFilter();
  // Rounds to the nearest tenth, where GetBlurRadius rounds up, so the reserved margin is never
  // narrower than the filter radius: Blur 12 filters with 1 and reserves 2.
  GBlurFilter->SetRadius(Integer(std::nearbyint(GetBlur() / 10.0)));
  GBlurFilter->Apply(Dib);
}

// ---- TZCLFont -------------------------------------------------------------------------------------

TZCLFont::TZCLFont() : FShadow(new TZCLFontShadow()) { FShadow->OnChange = {this, &TZCLFont::ShadowChanged}; }

TZCLFont::~TZCLFont() { delete FShadow; }

void TZCLFont::DeclareProperties(TClassDeclaration<TZCLFont>& D) {
  D.Property(u"ColorAlpha", &TZCLFont::GetColorAlpha, &TZCLFont::SetColorAlpha).Default(Byte(255));
  D.Property(u"Shadow", &TZCLFont::GetShadow, &TZCLFont::SetShadow);
}

void TZCLFont::Assign(TPersistent* Source) {
  TFont::Assign(Source);
  // A plain TFont has neither opacity nor shadow, so these keep their values here. The shadow is
  // copied by value; each font goes on owning its own object.
  if (auto* other = dynamic_cast<TZCLFont*>(Source)) {
    SetColorAlpha(other->GetColorAlpha());
    FShadow->Assign(other->GetShadow());
  }
}

bool TZCLFont::Holds(const TFont* Source) const {
  if (!TFont::Holds(Source)) return false;
  auto* other = dynamic_cast<const TZCLFont*>(Source);
  // Mirrors Assign: against a plain TFont only the inherited properties decide.
  return !other || (other->FColorAlpha == FColorAlpha && FShadow->Equals(other->FShadow));
}

void TZCLFont::SetColorAlpha(Byte Value) {
  if (Value == FColorAlpha) return;
  FColorAlpha = Value;
  Changed();
}

void TZCLFont::SetAlphaColor(TAlphaColor Value) {
  SetColor(TAlphaColorHelper::ToColor(Value));
  // The default colour's alpha reads 255 like its other components: a font left at the default
  // colour writes in the default text colour, opaque, instead of not at all.
  SetColorAlpha(TAlphaColorHelper::GetComponent(Value, 3));
}

// Names compare exactly, case included. A needless false only costs DrawText32Core a new handle,
// whereas a wrong true would draw with the previous font, so any property that affects glyph
// shapes belongs here.
bool FontsLookAlike(const TFont* A, const TFont* B) {
  return A->GetHeight() == B->GetHeight() && A->GetStyle() == B->GetStyle() && A->GetName() == B->GetName() &&
         A->GetCharset() == B->GetCharset() && A->GetPitch() == B->GetPitch() && A->GetQuality() == B->GetQuality() &&
         A->GetOrientation() == B->GetOrientation();
}

// The result still belongs to the font and must not be freed or kept beyond it.
TZCLFontShadow* VisibleShadowOf(TFont* Font) {
  auto* font = dynamic_cast<TZCLFont*>(Font);
  return font != nullptr && font->GetShadow()->IsVisible() ? font->GetShadow() : nullptr;
}

TRect FontShadowMargins(TFont* Font) {
  auto* font = dynamic_cast<TZCLFont*>(Font);
  return font != nullptr ? font->GetShadow()->GetShadowMargins() : TRect();
}

// ---- 32-bit text ------------------------------------------------------------------------------------

void ColorizeTextImage(TZCLDib* Dib, TZCLPixel32 Color) {
  const Byte* g = GammaTable();
  const TZCLByteTable& pm = TZCLColors::PremultiplyTable();
  Dib->BeginAccess();
  TZCLPixel32* p = Dib->GetColors();
  for (Integer i = 0, n = Dib->GetColorCount(); i < n; ++i, ++p) {
    // No coverage: alpha is cleared as well, whatever drawing left in it, since a premultiplied
    // pixel must be all zero to leave the target untouched.
    if (p->R == 0 && p->G == 0 && p->B == 0) {
      p->A = 0;
      continue;
    }
    // The weights 77, 151 and 28 add up to 256, so the shift by 16 divides by that sum and by the
    // scale of Color.A together. Grey 128 has curve value 95; with Color.A 255 this is 255 * (256
    // * 95 + 128) >> 16 = 95.
    const Byte a = Byte((Cardinal(Color.A) * (77u * g[p->R] + 151u * g[p->G] + 28u * g[p->B] + 128u)) >> 16);
    // Color comes in unmultiplied; the table scales each component by the pixel's own alpha.
    p->B = pm[Color.B][a];
    p->G = pm[Color.G][a];
    p->R = pm[Color.R][a];
    p->A = a;
  }
  Dib->EndAccess();
}

namespace {

// A font with colour clNone or opacity 0 still counts as visible if its shadow is, since the
// shadow is a separate layer.
bool HasVisibleText(TFont* Font) {
  auto* font = dynamic_cast<TZCLFont*>(Font);
  const bool text = Font->GetColor() != clNone && (font == nullptr || font->GetColorAlpha() != 0);
  return text || VisibleShadowOf(Font) != nullptr;
}

}  // namespace

void DrawText32Core(const Char* Text, Integer Count, Integer Width, Integer Height, TFont* Font, const TPoint& Origin,
                    Integer RepeatOffset, const TZCLText32Output& Output) {
  if (Width <= 0 || Height <= 0) return;
  if (GScratch == nullptr) GScratch = new TZCLDib();
  TZCLDib* dib = GScratch;
  dib->Resize(Width, Height);
  TCanvas* canvas = dib->GetCanvas();
  // Reassigning an equal font would still make a new handle.
  if (!FontsLookAlike(canvas->GetFont(), Font)) AssignCanvasFont(canvas, Font);
  // White on black makes each channel a measure of coverage, which ColorizeTextImage relies on;
  // the font's real colour is applied there.
  canvas->GetFont()->SetColor(clWhite);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  const String text(Text, size_t(std::max(Count, 0)));
  auto drawAt = [&](Integer X, Integer Y) {
    canvas->TextOut(X, Y, text);
    if (RepeatOffset > 0) canvas->TextOut(X + RepeatOffset, Y, text);
  };
  if (TZCLFontShadow* shadow = VisibleShadowOf(Font)) {
    // Resize leaves the content undefined, and any leftover pixel would be taken for coverage.
    dib->Reset();
    const Integer size = shadow->GetSize();
    const TPoint step = shadow->GetOffset();
    if (step.X == 0 && step.Y == 0) {
      for (Integer i = -size; i <= size; ++i)
        for (Integer j = -size; j <= size; ++j)
          if (i != j) drawAt(Origin.X + i, Origin.Y + j);
    } else {
      // One copy for each step, so the shadow joins up with the text: size 3 to the right draws at
      // +1, +2 and +3.
      for (Integer k = 1; k <= size; ++k) drawAt(Origin.X + k * step.X, Origin.Y + k * step.Y);
    }
    shadow->BlurImage(dib);
    ColorizeTextImage(dib, TAlphaColorHelper::ToPixel(TAlphaColorHelper::ToARGB(shadow->GetColor())));
    // The same image is cleared and reused for the text below, so Output has to consume it during
    // the call and must not start another 32-bit text drawing.
    Output(dib);
  }
  auto* font32 = dynamic_cast<TZCLFont*>(Font);
  const Byte alpha = font32 != nullptr ? font32->GetColorAlpha() : 255;
  // Checked only after the shadow has gone out, so a font without visible text can still cast one.
  if (alpha == 0 || Font->GetColor() == clNone) return;
  const TColor color = Font->GetColor() == clDefault ? clBlack : Font->GetColor();
  TZCLPixel32 quad = TAlphaColorHelper::ToPixel(TAlphaColorHelper::FromColor(color, 255));
  // Converted as opaque and given its alpha separately, which keeps the components unmultiplied as
  // ColorizeTextImage expects.
  quad.A = alpha;
  dib->Reset();
  drawAt(Origin.X, Origin.Y);
  ColorizeTextImage(dib, quad);
  Output(dib);
}

void DrawText32(TCanvas* Canvas, const TRect& R, const String& Text, TFont* Font, TAlignment HorzAlignment,
                TVerticalAlignment VertAlignment, bool EndEllipsis) {
  if (Text.empty() || R.IsEmpty() || !HasVisibleText(Font) || !IsRectVisible(Canvas, R)) return;
  TCanvas* measure = MeasureCanvas();
  AssignCanvasFont(measure, Font);
  const TRect m = FontShadowMargins(Font);
  String text = Text;
  TSize size = CanvasTextSize(measure, text);
  // The text is shortened to the width left beside the shadow margins, so text and shadow together
  // fit R.
  if (EndEllipsis) TextShortenEnd(measure, text, size, R.Width() - m.Left - m.Right);
  size.cx += m.Left + m.Right;
  size.cy += m.Top + m.Bottom;
  const TPoint at = RectAlignedOrigin(R, size, HorzAlignment, VertAlignment, false);
  // Text starts at the left and top margins inside the image, leaving room for a shadow on those
  // sides. A shadow of size 1 to the right-bottom without blur turns 40 x 12 text into a 41 x 13
  // image with origin (0, 0).
  DrawText32Core(text.data(), Integer(text.size()), size.cx, size.cy, Font, TPoint(m.Left, m.Top), 0,
                 [&](TZCLDib* Image) { Image->DrawBlendAt(Canvas, at, 255); });
}

void DrawText32Duplicated(TCanvas* Canvas, const TRect& R, const String& Text, const TPoint& Offset,
                          Integer RepeatOffset, TFont* Font) {
  if (Text.empty() || R.IsEmpty() || !HasVisibleText(Font) || !IsRectVisible(Canvas, R)) return;
  const TRect m = FontShadowMargins(Font);
  // The image is exactly as large as R, so text shifted by Offset or repeated past the edge is
  // clipped without measuring.
  DrawText32Core(Text.data(), Integer(Text.size()), R.Width(), R.Height(), Font,
                 TPoint(Offset.X + m.Left, Offset.Y + m.Top), RepeatOffset,
                 [&](TZCLDib* Image) { Image->DrawBlendAt(Canvas, R.TopLeft(), 255); });
}

// Both pointers become null, so drawing afterwards simply creates the objects again.
void FinalizeText32() {
  FreeAndNil(GScratch);
  FreeAndNil(GBlurFilter);
}
