/*
 * Draws a horizontal or vertical pixel scale with a cursor line, a cursor label and a selection
 * strip. The setters store values and invalidate, and a style change does the same through
 * OnChange. Paint lays down the background, lets the method for the orientation draw the scale and
 * adds the borders last. Both layouts first cut the label off the far end, then work out the
 * active area and store its start in FActiveStart, which ScalePos needs for every position after
 * that.
 */
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"

#include <algorithm>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Menus.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

// ---- style ----------------------------------------------------------------------------------------

void TZEPHSERulerStyle::DeclareProperties(TClassDeclaration<TZEPHSERulerStyle>& D) {
  using T = TZEPHSERulerStyle;
  D.Property(u"Borders", &T::GetBorders, &T::SetBorders).Default(TZCLBorders{mLeft, mTop, mRight, mBottom});
  // The position of a name is its colour index. The order must agree with InitializeResources and
  // with the numbers in the GetColor accessors of the class.
  const char16_t* names[] = {u"ColorBackground",  u"ColorBackgroundActive", u"ColorBorder",    u"ColorCursor",
                             u"ColorCursorLabel", u"ColorSelection",        u"ColorSeparator", u"ColorText"};
  for (Integer i = 0; i < 8; ++i) D.Property(names[i], i, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZEPHSERulerStyle::InitializeResources() {
  // TColor values are 0x00BBGGRR.
  GetColor(0)->InitializeAsColor(u"ZEPHSE.Ruler.ColorBackground", static_cast<TColor>(0xFCF4F3));
  GetColor(1)->InitializeAsColor(u"ZEPHSE.Ruler.ColorBackgroundActive", static_cast<TColor>(0xFFFFFF));
  GetColor(2)->InitializeAsColor(u"ZEPHSE.Ruler.ColorBorder", static_cast<TColor>(0x808080));
  GetColor(3)->InitializeAsColor(u"ZEPHSE.Ruler.ColorCursor", static_cast<TColor>(0xFF9933));
  GetColor(4)->InitializeAsColor(u"ZEPHSE.Ruler.ColorCursorLabel", static_cast<TColor>(0xE1FFFF));
  GetColor(5)->InitializeAsColor(u"ZEPHSE.Ruler.ColorSelection", static_cast<TColor>(0xD2E4FF));
  GetColor(6)->InitializeAsColor(u"ZEPHSE.Ruler.ColorSeparator", static_cast<TColor>(0x808080));
  GetColor(7)->InitializeAsColor(u"ZEPHSE.Ruler.ColorText", static_cast<TColor>(0x000000));
}

void TZEPHSERulerStyle::SetBorders(TZCLBorders Value) {
  if (Value == FBorders) return;
  FBorders = Value;
  Changed(0);
}

// A source of another type leaves the borders alone. They are copied before the inherited part, so
// they are already in place if that part sends a change notice.
void TZEPHSERulerStyle::DoAssign(TPersistent* Source) {
  if (auto* style = dynamic_cast<TZEPHSERulerStyle*>(Source)) FBorders = style->FBorders;
  inherited::DoAssign(Source);
}

void TZEPHSERulerStyle::DoChanged(TZCLPersistentChanges Changes) {
  inherited::DoChanged(Changes);
  if (OnChange) OnChange(this);
}

// ---- ruler ----------------------------------------------------------------------------------------

TZEPHSERuler::TZEPHSERuler(TComponent* AOwner) : TZCLCustomControl(AOwner) {}

TZEPHSERuler::~TZEPHSERuler() { Free(FStyle); }

// FStyle exists only from here on. Paint and SetRulerStyle use it without a check, so neither may
// run earlier.
void TZEPHSERuler::AfterConstruction() {
  inherited::AfterConstruction();
  SetDoubleBuffered(true);
  FStyle = Create<TZEPHSERulerStyle>(static_cast<TObject*>(this));
  // Connected after the style is created, so its own setup does not reach the ruler.
  FStyle->OnChange = TNotifyEvent(this, &TZEPHSERuler::StyleChanged);
}

void TZEPHSERuler::DeclareProperties(TClassDeclaration<TZEPHSERuler>& D) {
  using T = TZEPHSERuler;
  D.Property(u"Orientation", &T::GetOrientation, &T::SetOrientation).Default(oHorizontal);
  D.Property(u"PopupMenu", &T::GetPopupMenu<TPopupMenu>, &T::SetPopupMenu<TPopupMenu>);
  D.Property(u"Style", &T::GetRulerStyle, &T::SetRulerStyle);
}

void TZEPHSERuler::StyleChanged(TObject*) { Invalidate(); }

void TZEPHSERuler::SetOrientation(TZCLOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  Invalidate();
}

// Pointer moves arrive here through SetMousePosition, and the early return saves a repaint when
// the position is unchanged.
void TZEPHSERuler::SetCursorPos(Integer Value) {
  if (Value == FCursorPos) return;
  FCursorPos = Value;
  Invalidate();
}

void TZEPHSERuler::SetZoom(Integer Percent) {
  // The lower limit also keeps FZoom from being 0, as both layouts divide by it to find the last
  // tick.
  FZoom = std::clamp(Percent, 1, 1000);
  Invalidate();
}

void TZEPHSERuler::SetRange(Integer Origin, Integer Length) {
  if (Origin == FRangeOrigin && Length == FRangeLength) return;
  FRangeOrigin = Origin;
  FRangeLength = Length;
  Invalidate();
}

void TZEPHSERuler::SetSelection(Integer Start, Integer Length) {
  if (Start == FSelStart && Length == FSelLength) return;
  FSelStart = Start;
  FSelLength = Length;
  // Start 10 with length 50 gives the hint "10 - 50": the second number is the length, not the
  // end.
  SetHint(Length > 0 ? Format(u"%d - %d", {Start, Length}) : String());
  Invalidate();
}

String TZEPHSERuler::GetCursorText() const { return FCursorPos < 0 ? String() : IntToStr(FCursorPos) + u" px"; }

// With an active start of 20 and a zoom of 50, the value 100 lands at 20 + 50 = 70. FActiveStart
// is set while painting, so outside Paint the result refers to the last active area drawn.
Integer TZEPHSERuler::ScalePos(Integer Value) const { return FActiveStart + MulDiv(Value, FZoom, 100); }

void TZEPHSERuler::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  canvas->SetFont(GetFont());
  canvas->GetFont()->SetColor(FStyle->GetColorText()->GetAsColor());
  FillRectColor(canvas, client, FStyle->GetColorBackground()->GetAsColor());
  if (FOrientation == oHorizontal)
    PaintHorizontal(canvas, client);
  else
    PaintVertical(canvas, client);
  // The vertical layout turns the font and can return early, so the angle is put back here for
  // both layouts.
  canvas->GetFont()->SetOrientation(0);
  const TColor border = FStyle->GetColorBorder()->GetAsColor();
  const TZCLBorders borders = FStyle->GetBorders();
  const TRect& c = client;
  // Each border is one pixel wide and lies inside the client area, over whatever the layout drew
  // there.
  if (borders.Contains(mLeft)) FillRectColor(canvas, TRect(c.Left, c.Top, c.Left + 1, c.Bottom), border);
  if (borders.Contains(mTop)) FillRectColor(canvas, TRect(c.Left, c.Top, c.Right, c.Top + 1), border);
  if (borders.Contains(mRight)) FillRectColor(canvas, TRect(c.Right - 1, c.Top, c.Right, c.Bottom), border);
  if (borders.Contains(mBottom)) FillRectColor(canvas, TRect(c.Left, c.Bottom - 1, c.Right, c.Bottom), border);
}

// R is a copy, and its right end moves left once the label has taken its place.
void TZEPHSERuler::PaintHorizontal(TCanvas* Canvas, TRect R) {
  const String text = GetCursorText();
  if (!text.empty()) {
    const TSize size = Canvas->TextExtent(text);
    // The label is 8 px wider than its text. With R.Right at 400 and a text of 40 px it starts at
    // 352, and the text at 356.
    const TRect label(R.Right - (size.cx + 8), R.Top, R.Right, R.Top + R.Height() - 2);
    FillRectColor(Canvas, label, FStyle->GetColorCursorLabel()->GetAsColor());
    FillRectColor(Canvas, TRect(label.Left, label.Top, label.Left + 1, label.Bottom),
                  FStyle->GetColorBorder()->GetAsColor());
    // A clear brush keeps the text from painting its own background over the label.
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    Canvas->TextRect(label, label.Left + (label.Width() - size.cx) / 2, label.Top + (label.Height() - size.cy) / 2,
                     text);
    // The active area may not run under the label, so it now ends where the label starts.
    R.Right = label.Left;
  }
  // Only the right end is limited. The origin may be negative, and the scale then starts left of
  // the visible part.
  const TRect a(FRangeOrigin, R.Top, std::min(R.Right, FRangeOrigin + FRangeLength), R.Bottom);
  if (a.Right <= a.Left) return;
  // Must come before the first ScalePos below, otherwise the positions refer to an earlier area.
  FActiveStart = a.Left;
  FillRectColor(Canvas, a, FStyle->GetColorBackgroundActive()->GetAsColor());
  if (FSelLength > 0) {
    // The strip takes the lower 30 px, or the full height of a lower ruler. With an active start
    // of 20 and a zoom of 200, start 50 and length 100 span 120 to 320.
    TRect strip(ScalePos(FSelStart), std::max(a.Top, a.Bottom - 30),
                ScalePos(FSelStart) + MulDiv(FSelLength, FZoom, 100), a.Bottom);
    strip.Left = std::max(strip.Left, a.Left);
    strip.Right = std::min(strip.Right, a.Right);
    if (strip.Right > strip.Left) FillRectColor(Canvas, strip, FStyle->GetColorSelection()->GetAsColor());
  }
  // A check at the right end is enough, because a cursor of 0 or more cannot fall before the
  // active start.
  if (FCursorPos >= 0 && ScalePos(FCursorPos) < a.Right)
    FillRectColor(Canvas, TRect(ScalePos(FCursorPos), a.Top, ScalePos(FCursorPos) + 1, a.Bottom),
                  FStyle->GetColorCursor()->GetAsColor());
  const TColor separator = FStyle->GetColorSeparator()->GetAsColor();
  // The scale value at the active end: 300 px at a zoom of 50 reach up to 600.
  const Integer last = MulDiv(a.Width(), 100, FZoom);
  for (Integer t = 0; t <= last; t += 5) {
    const Integer p = ScalePos(t);
    if (t % 100 == 0) {
      // Filling the ticks leaves a solid brush behind.
      Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      const String number = IntToStr(t);
      // A multiple of 100 exactly at the end has no room after it. At a zoom of 100 and a width of
      // 600, the number 600 is therefore right-aligned before the end, with 2 px to spare.
      if (p < a.Right) {
        Canvas->TextRect(TRect(p + 3, a.Top, a.Right, a.Bottom), p + 3, a.Top, number);
      } else {
        const TRect span(p - MulDiv(50, FZoom, 100), a.Top, a.Right - 2, a.Bottom);
        Canvas->TextRect(span, span.Right - Canvas->TextWidth(number), a.Top, number);
      }
    }
    // Divisor for the tick height. In an area 30 px high, 100 gets 30 px, 75 gets 10 px and 5 gets
    // 6 px.
    const Integer k = t % 100 == 0 ? 1 : t % 25 == 0 ? 3 : 5;
    // A tick at the active end itself would lie one pixel outside the area.
    if (p < a.Right) FillRectColor(Canvas, TRect(p, a.Bottom - a.Height() / k, p + 1, a.Bottom), separator);
  }
}

// The horizontal layout turned by 90 degrees; text runs upwards.
void TZEPHSERuler::PaintVertical(TCanvas* Canvas, TRect R) {
  const String text = GetCursorText();
  // The angle counts in tenths of a degree. It is set before any text is drawn, as both the label
  // and the numbers run upwards.
  Canvas->GetFont()->SetOrientation(900);
  if (!text.empty()) {
    const Integer w = Canvas->TextWidth(text);
    const Integer h = Canvas->TextHeight(text);
    // The measured text width becomes the height of the label, which sits at the bottom end of the
    // ruler.
    const TRect label(R.Left, R.Bottom - (w + 8), R.Left + R.Width() - 2, R.Bottom);
    FillRectColor(Canvas, label, FStyle->GetColorCursorLabel()->GetAsColor());
    FillRectColor(Canvas, TRect(label.Left, label.Top, label.Right, label.Top + 1),
                  FStyle->GetColorBorder()->GetAsColor());
    Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    // The text starts at its lower end: with w = 40 the label is 48 px high and the start is 4 px
    // above its bottom.
    Canvas->TextRect(label, label.Left + (label.Width() - h) / 2, label.Bottom - (label.Height() - w) / 2, text);
    R.Bottom = label.Top;
  }
  const TRect a(R.Left, FRangeOrigin, R.Right, std::min(R.Bottom, FRangeOrigin + FRangeLength));
  if (a.Bottom <= a.Top) return;
  // ScalePos now measures downwards from the top of the active area.
  FActiveStart = a.Top;
  FillRectColor(Canvas, a, FStyle->GetColorBackgroundActive()->GetAsColor());
  if (FSelLength > 0) {
    // The strip lies against the right edge, where the ticks start too.
    TRect strip(std::max(a.Left, a.Right - 30), ScalePos(FSelStart), a.Right,
                ScalePos(FSelStart) + MulDiv(FSelLength, FZoom, 100));
    strip.Top = std::max(strip.Top, a.Top);
    strip.Bottom = std::min(strip.Bottom, a.Bottom);
    if (strip.Bottom > strip.Top) FillRectColor(Canvas, strip, FStyle->GetColorSelection()->GetAsColor());
  }
  if (FCursorPos >= 0 && ScalePos(FCursorPos) < a.Bottom)
    FillRectColor(Canvas, TRect(a.Left, ScalePos(FCursorPos), a.Right, ScalePos(FCursorPos) + 1),
                  FStyle->GetColorCursor()->GetAsColor());
  const TColor separator = FStyle->GetColorSeparator()->GetAsColor();
  const Integer last = MulDiv(a.Height(), 100, FZoom);
  for (Integer t = 0; t <= last; t += 5) {
    const Integer p = ScalePos(t);
    if (t % 100 == 0) {
      // Filling the ticks leaves a solid brush behind.
      Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
      const String number = IntToStr(t);
      const Integer w = Canvas->TextWidth(number);
      // Rotated text is placed by its start, the bottom end of the run.
      if (p < a.Bottom) {
        const TRect span(a.Left, p + 3, a.Right, std::min(a.Bottom, p + 3 + 50));
        // With p = 120 and w = 18 the run starts at 141 and ends at 123, 3 px below the tick.
        Canvas->TextRect(span, a.Left, p + 3 + w, number);
      } else {
        // At the end the number goes above the tick, ending 2 px short of the active end.
        const TRect span(a.Left, p - MulDiv(50, FZoom, 100), a.Right, a.Bottom - 2);
        Canvas->TextRect(span, a.Left, span.Bottom, number);
      }
    }
    const Integer k = t % 100 == 0 ? 1 : t % 25 == 0 ? 3 : 5;
    if (p < a.Bottom) FillRectColor(Canvas, TRect(a.Right - a.Width() / k, p, a.Right, p + 1), separator);
  }
}

namespace detail {
void RulerInit() {
  RegisterPropertiesLazily<TZEPHSERulerStyle>();
  RegisterPropertiesLazily<TZEPHSERuler>();
  RegisterClasses({TZEPHSERuler::StaticClass()});
}
}  // namespace detail
