/*
 * Lets the user pick a colour from a hue and saturation field, lightness and alpha sliders, seven
 * number edits and a hex code edit. One model object holds the colour as hue, saturation,
 * lightness and alpha, and the cells read and write that model instead of talking to one another.
 * A setter that changes the model notifies the sub-class, which passes a colour change to the
 * cells, repaints and then raises OnColorChanged. The cell being dragged or typed in is passed
 * over by that refresh, and a lock flag stops a refreshed edit from writing its rounded value
 * back. The view info builds, measures and places the cells, and does so again when alpha editing
 * is switched.
 */
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"

#include <algorithm>
#include <cmath>

#include "os/OS.Gdi.h"
#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

using H = TAlphaColorHelper;

// ---- the colour model ---------------------------------------------------------------------------

void TZCLColorPickerColorInfo::Changed() {
  if (OnChange) OnChange(this);
}

void TZCLColorPickerColorInfo::SetAlpha(Byte Value) {
  // An equal value ends here without a notification, as in the setters below, so setting a value
  // twice costs no repaint and raises no event.
  if (FAlpha == Value) return;
  FAlpha = Value;
  Changed();
}

void TZCLColorPickerColorInfo::SetHue(Single Value) {
  if (FHue == Value) return;
  FHue = Value;
  Changed();
}

void TZCLColorPickerColorInfo::SetLightness(Single Value) {
  if (FLightness == Value) return;
  FLightness = Value;
  Changed();
}

void TZCLColorPickerColorInfo::SetSaturation(Single Value) {
  if (FSaturation == Value) return;
  FSaturation = Value;
  Changed();
}

// Hue, saturation and lightness are the stored state; red, green and blue are worked out from them
// on demand, rounded to bytes. Slow moves along a slider therefore lose no precision in the model
// even where the byte colour stays the same.
TColor TZCLColorPickerColorInfo::GetColor() const { return TZCLColors::HSLToColor(FHue, FSaturation, FLightness); }

TAlphaColor TZCLColorPickerColorInfo::GetAlphaColor() const { return H::FromColor(GetColor(), FAlpha); }

// A TColorRef keeps red in the low byte, green in the next and blue in the third, the reverse of
// the ARGB order that FromARGB takes.
Byte TZCLColorPickerColorInfo::GetRed() const { return Byte(TColorRef(GetColor())); }
Byte TZCLColorPickerColorInfo::GetGreen() const { return Byte(TColorRef(GetColor()) >> 8); }
Byte TZCLColorPickerColorInfo::GetBlue() const { return Byte(TColorRef(GetColor()) >> 16); }

// The other two channels are read back from the current colour and the whole goes through
// SetAlphaColor, so a channel edit recalculates hue, saturation and lightness together and
// notifies once.
void TZCLColorPickerColorInfo::SetRed(Byte Value) { SetAlphaColor(H::FromARGB(FAlpha, Value, GetGreen(), GetBlue())); }
void TZCLColorPickerColorInfo::SetGreen(Byte Value) { SetAlphaColor(H::FromARGB(FAlpha, GetRed(), Value, GetBlue())); }
void TZCLColorPickerColorInfo::SetBlue(Byte Value) { SetAlphaColor(H::FromARGB(FAlpha, GetRed(), GetGreen(), Value)); }

void TZCLColorPickerColorInfo::SetAlphaColor(TAlphaColor Value) {
  // The comparison is made on the rounded colour. Writing back the colour already shown leaves the
  // finer hue, saturation and lightness alone: at lightness 0 the colour is black whatever the
  // hue, and setting that same black again keeps the hue.
  if (Value == GetAlphaColor()) return;
  FAlpha = H::GetComponent(Value, 3);
  if (H::IsValid(Value)) {
    TZCLColors::RGBToHSL(H::GetComponent(Value, 2), H::GetComponent(Value, 1), H::GetComponent(Value, 0), FHue,
                         FSaturation, FLightness);
  } else {
    // A colour that is not valid has no channels to convert, so the model falls back to black; the
    // alpha has already been taken from the value's top byte.
    FHue = FSaturation = FLightness = 0;
  }
  Changed();
}

// ---- options ------------------------------------------------------------------------------------

void TZCLColorPickerOptions::DeclareProperties(TClassDeclaration<TZCLColorPickerOptions>& D) {
  D.Property(u"AllowEditAlpha", &TZCLColorPickerOptions::GetAllowEditAlpha, &TZCLColorPickerOptions::SetAllowEditAlpha)
      .Default(true);
}

void TZCLColorPickerOptions::DoAssign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZCLColorPickerOptions*>(Source))
    SetAllowEditAlpha(source->FAllowEditAlpha);
  else
    inherited::DoAssign(Source);
}

void TZCLColorPickerOptions::DoChanged(TZCLPersistentChanges) {
  if (FOwner) FOwner->OptionsChanged();
}

// ---- cells --------------------------------------------------------------------------------------

namespace {

// Carries a drag on a cell. Its points go to the same ApplyPoint that ProcessMouseDown calls for
// the click, so clicking and dragging set the colour by one path. The cell is borrowed, not owned.
class TModifierCellDragObject : public TZCLCompoundControlDragObject {
  ZCL_CLASS(TModifierCellDragObject, TZCLCompoundControlDragObject)
 public:
  explicit TModifierCellDragObject(TZCLColorPickerColorModifierCell* ACell) : FCell(ACell) {}
  bool DragStart() override { return true; }
  void DragMove(const TPoint& P, Integer&, Integer&) override { FCell->ApplyPoint(P.X, P.Y); }

 private:
  TZCLColorPickerColorModifierCell* FCell;
};

// Indexed by the kind of a spin cell, 0 to 6. The order must match the switches in GetValue and
// SetValue, and GroupEnds.
const char16_t* const SpinCaptions[7] = {u"A:", u"R:", u"G:", u"B:", u"H:", u"S:", u"L:"};

// A further indent follows the A, B and L edits.
bool GroupEnds(Integer Kind) { return Kind == 0 || Kind == 3 || Kind == 6; }


}  // namespace

// The cast relies on the cells being created with the picker's own sub-class, as RecreateSubCells
// does.
TZCLColorPickerSubClass* TZCLColorPickerColorModifierCell::PickerSubClass() const {
  return static_cast<TZCLColorPickerSubClass*>(FSubClass);
}
TZCLColorPickerColorInfo* TZCLColorPickerColorModifierCell::ColorInfo() const {
  return PickerSubClass()->GetColorInfo();
}
Integer TZCLColorPickerColorModifierCell::S(Integer Value) const {
  return ScaleByDPI(Value, PickerSubClass()->GetTargetDPI());
}

bool TZCLColorPickerColorModifierCell::IsActive() { return FSubClass->GetPressedObject() == this; }

TZCLCompoundControlDragObject* TZCLColorPickerColorModifierCell::CreateDragObject(TZCLHitTestInfo*) {
  return new TModifierCellDragObject(this);
}

void TZCLColorPickerColorModifierCell::DoCalculate(TZCLCompoundControlChanges Changes) {
  inherited::DoCalculate(Changes);
  // The active cell is the source of the change and is left alone, since refreshing it would
  // replace what the user is dragging or typing with a value rounded from the model. A visual cell
  // can skip this without a stale picture, because its bitmap does not depend on the component it
  // edits.
  if ((Changes & ChangeColor) && !IsActive()) {
    // Setting an edit's value raises its OnChange, and the lock makes that handler ignore it.
    // Without it a hue of 0.5 would be shown as 128 and come straight back as 128 / 255, about
    // 0.502. The flag is cleared on an exception too, or the edit would stay deaf to the user.
    FLocked = true;
    try {
      UpdateValue();
    } catch (...) {
      FLocked = false;
      throw;
    }
    FLocked = false;
  }
}

TZCLColorPickerVisualColorModifierCell::~TZCLColorPickerVisualColorModifierCell() { FreeCache(); }

void TZCLColorPickerVisualColorModifierCell::FreeCache() {
  Free(FCache);
  FCache = nullptr;
}

TRect TZCLColorPickerVisualColorModifierCell::GetContentRect() {
  TRect r = FBounds;
  r.Inflate(-TZCLColorPickerSubClass::BorderWidth, -TZCLColorPickerSubClass::BorderWidth);
  return r;
}

TRect TZCLColorPickerVisualColorModifierCell::GetFrameRect() {
  // Built outwards from the virtual content rectangle rather than from FBounds, so the frame of a
  // slider hugs its narrowed gradient and leaves the arrow outside.
  TRect r = GetContentRect();
  r.Inflate(TZCLColorPickerSubClass::BorderWidth, TZCLColorPickerSubClass::BorderWidth);
  return r;
}

// Turns a control point into an offset from the content's corner, from 0 up to and including the
// width or height, so both ends of a scale can be reached. With a content width of 200, a point
// 250 to the right of its left edge gives 200. The inner max keeps the upper limit from falling
// below the lower one when the cell is too small.
TPoint TZCLColorPickerVisualColorModifierCell::ClampToContent(Integer X, Integer Y) {
  const TRect c = GetContentRect();
  return TPoint(std::clamp(X - c.Left, 0, std::max(c.Width(), 0)), std::clamp(Y - c.Top, 0, std::max(c.Height(), 0)));
}

// The bitmap is dropped along with moving the cursor because a slider's gradient is made from the
// other components of the colour. DrawContent builds a new one at the next paint.
void TZCLColorPickerVisualColorModifierCell::UpdateValue() {
  const TPoint p = GetCursorPosition();
  FCursor = p;
  FreeCache();
  Invalidate();
}

void TZCLColorPickerVisualColorModifierCell::DoCalculate(TZCLCompoundControlChanges Changes) {
  inherited::DoCalculate(Changes);
  const TRect c = GetContentRect();
  // The cursor is kept in content pixels, so a new size makes it wrong as well as the bitmap. This
  // test does not ask whether the cell is active: a resize has to be followed even in the middle
  // of a drag.
  if (!FCache || (Changes & ChangeStruct) || FCache->GetWidth() != c.Width() || FCache->GetHeight() != c.Height()) {
    FreeCache();
    UpdateValue();
  }
}

void TZCLColorPickerVisualColorModifierCell::DrawContent(TCanvas* Canvas) {
  const TRect c = GetContentRect();
  // Built on the first paint after FreeCache and reused until the next one. The markers are drawn
  // over the copy and are not part of the bitmap, so moving the cursor does not redraw the
  // gradient.
  if (!FCache) {
    FCache = new TZCLBitmap(c.Width(), c.Height());
    DrawCache(FCache->GetCanvas(), c.Width(), c.Height());
  }
  BitBlt(Canvas->GetHandle(), c.Left, c.Top, c.Width(), c.Height(), FCache->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
}

void TZCLColorPickerVisualColorModifierCell::DoDraw(TCanvas* Canvas) {
  const TRect frame = GetFrameRect();
  if (!frame.IsEmpty()) PickerSubClass()->DrawBorder(Canvas, frame);
  const TRect c = GetContentRect();
  if (c.Width() <= 0 || c.Height() <= 0) return;
  // The clip keeps a marker near an edge from painting over the neighbouring cells, and restoring
  // the device context lifts it again for the cells drawn afterwards.
  const int saved = SaveDC(Canvas->GetHandle());
  IntersectClipRect(Canvas->GetHandle(), FBounds.Left, FBounds.Top, FBounds.Right, FBounds.Bottom);
  DrawContent(Canvas);
  RestoreDC(Canvas->GetHandle(), saved);
}

// Gamut: hue across, saturation up.
void TZCLColorPickerGamutCell::ApplyPoint(Integer X, Integer Y) {
  const TRect c = GetContentRect();
  if (c.Width() <= 0 || c.Height() <= 0) return;
  const TPoint p = ClampToContent(X, Y);
  // In a content of 200 by 200 the offset 50, 50 gives hue 0.25 and saturation 0.75. The two
  // setters notify separately, so a move that changes both raises OnColorChanged twice, the first
  // time with the old saturation.
  ColorInfo()->SetHue(Single(p.X) / Single(c.Width()));
  ColorInfo()->SetSaturation(1 - Single(p.Y) / Single(c.Height()));
  // The pressed cell is skipped by the refresh in the base DoCalculate, so it has to move its own
  // cursor. Its bitmap stays valid and a plain Invalidate is enough.
  if (FCursor != p) {
    FCursor = p;
    Invalidate();
  }
}

TSize TZCLColorPickerGamutCell::MeasureSize() { return TSize(S(200), S(200)); }

// The inverse of ApplyPoint: hue 0.25 and saturation 0.75 come back as 50, 50 in a 200 by 200
// content.
TPoint TZCLColorPickerGamutCell::GetCursorPosition() {
  const TRect c = GetContentRect();
  return TPoint(Integer(std::nearbyint(c.Width() * ColorInfo()->GetHue())),
                Integer(std::nearbyint(c.Height() * (1 - ColorInfo()->GetSaturation()))));
}

void TZCLColorPickerGamutCell::DrawContent(TCanvas* Canvas) {
  inherited::DrawContent(Canvas);
  DrawMarker(Canvas);
}

void TZCLColorPickerGamutCell::DrawCache(TCanvas* Canvas, Integer Width, Integer Height) {
  // One vertical gradient per pixel column, not a pixel at a time, in one paint of the render.
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(Canvas);
  for (Integer i = 0; i < Width; ++i) {
    // Lightness stays at 0.5, so a column runs from the full hue at the top to grey at the bottom.
    // The current colour plays no part in the picture.
    const Single hue = Single(i) / Single(Width);
    render->FillRectangleByGradient(TRect(i, 0, i + 1, Height), H::FromColor(TZCLColors::HSLToColor(hue, 1, 0.5f)),
                                    H::FromColor(TZCLColors::HSLToColor(hue, 0, 0.5f)), true);
  }
  render->EndPaint();
}

// Draws a cross with an open centre, so that the picked spot stays visible: four arms 5 pixels
// long and 3 thick inside a 19 pixel box, starting 5 pixels from the middle.
void TZCLColorPickerGamutCell::DrawMarker(TCanvas* Canvas) {
  const TRect c = GetContentRect();
  const TPoint p(c.Left + FCursor.X, c.Top + FCursor.Y);
  const TRect box(p.X - 9, p.Y - 9, p.X + 10, p.Y + 10);
  const TColor color = GetMarkerColor();
  FillRectColor(Canvas, TRect(box.Left, p.Y - 1, box.Left + 5, p.Y + 2), color);
  FillRectColor(Canvas, TRect(box.Right - 5, p.Y - 1, box.Right, p.Y + 2), color);
  FillRectColor(Canvas, TRect(p.X - 1, box.Top, p.X + 2, box.Top + 5), color);
  FillRectColor(Canvas, TRect(p.X - 1, box.Bottom - 5, p.X + 2, box.Bottom), color);
}

TSize TZCLColorPickerSliderCell::MeasureSize() { return TSize(S(20), S(20)); }

TRect TZCLColorPickerSliderCell::GetArrowRect() {
  return TRect(FBounds.Right - 5, FBounds.Top + FCursor.Y, FBounds.Right, FBounds.Top + FCursor.Y + 9);
}

TRect TZCLColorPickerSliderCell::GetContentRect() {
  TRect r = inherited::GetContentRect();
  // The 3 pixels taken off here match the 3 by which CalculateSubCells makes the sliders taller,
  // so the gradient lines up with the gamut while the arrow gets room at the ends. On the right, 5
  // pixels are kept for the arrow and 4 for the gap before it.
  r.Top += 3;
  r.Bottom -= 3;
  r.Right = FBounds.Right - 5 - 4;
  return r;
}

void TZCLColorPickerSliderCell::DrawContent(TCanvas* Canvas) {
  inherited::DrawContent(Canvas);
  DrawMarker(Canvas);
}

void TZCLColorPickerSliderCell::DrawMarker(TCanvas* Canvas) {
  const TRect a = GetArrowRect();
  const TColor color = PickerSubClass()->GetStyle()->GetColorText()->GetAsColor();
  // Builds a triangle pointing left out of one-pixel columns, from the right edge inwards, with
  // heights 9, 7, 5, 3 and 1, each centred on the arrow's middle row.
  for (Integer i = 0; i < 5; ++i) {
    const Integer h = 9 - 2 * i, top = a.Top + (9 - h) / 2;
    FillRectColor(Canvas, TRect(a.Right - 1 - i, top, a.Right - i, top + h), color);
  }
}

void TZCLColorPickerLightnessSliderCell::ApplyPoint(Integer X, Integer Y) {
  const TRect c = GetContentRect();
  if (c.Height() <= 0) return;
  const TPoint p = ClampToContent(X, Y);
  // The top is lightness 1 and the bottom 0, so 50 pixels down a content of 200 gives 0.75. The
  // horizontal position is ignored and the cursor's X stays 0, which keeps a sideways move from
  // repainting.
  ColorInfo()->SetLightness(1 - Single(p.Y) / Single(c.Height()));
  if (FCursor != TPoint(0, p.Y)) {
    FCursor = TPoint(0, p.Y);
    Invalidate();
  }
}

TPoint TZCLColorPickerLightnessSliderCell::GetCursorPosition() {
  return TPoint(0, Integer(std::nearbyint((1 - ColorInfo()->GetLightness()) * GetContentRect().Height())));
}

void TZCLColorPickerLightnessSliderCell::DrawCache(TCanvas* Canvas, Integer Width, Integer Height) {
  // Two gradients meet at lightness 0.5, where the colour is fullest: white down to it, then on to
  // black. With an odd height the lower half takes the extra row, since it starts at mid and runs
  // to Height.
  const Integer mid = Height / 2;
  const TColor hue = TZCLColors::HSLToColor(ColorInfo()->GetHue(), ColorInfo()->GetSaturation(), 0.5f);
  FillGradient(Canvas, TRect(0, 0, Width, mid), clWhite, hue, true);
  FillGradient(Canvas, TRect(0, mid, Width, Height), hue, clBlack, true);
}

void TZCLColorPickerAlphaSliderCell::ApplyPoint(Integer X, Integer Y) {
  const TRect c = GetContentRect();
  if (c.Height() <= 0) return;
  const TPoint p = ClampToContent(X, Y);
  // Alpha runs from 0 at the top to 255 at the bottom. The offset has been clamped to the height,
  // so the result fits a byte: 100 of 200 gives 127.5, rounded to 128, and GetCursorPosition turns
  // 128 back into 100.
  ColorInfo()->SetAlpha(Byte(std::nearbyint(p.Y * 255.0 / c.Height())));
  if (FCursor != TPoint(0, p.Y)) {
    FCursor = TPoint(0, p.Y);
    Invalidate();
  }
}

TPoint TZCLColorPickerAlphaSliderCell::GetCursorPosition() {
  return TPoint(0, MulDiv(GetContentRect().Height(), ColorInfo()->GetAlpha(), 255));
}

void TZCLColorPickerAlphaSliderCell::DrawCache(TCanvas* Canvas, Integer Width, Integer Height) {
  // The hatch has to be painted first; the gradient over it goes from clear to the opaque colour
  // and lets the hatch show through where alpha is low.
  PickerSubClass()->GetStyleHatch()->Draw(Canvas, TRect(0, 0, Width, Height), 2);
  FillGradientAlpha(Canvas, TRect(0, 0, Width, Height), 0, H::FromColor(ColorInfo()->GetColor(), 255), true);
}

TSize TZCLColorPickerPreviewCell::MeasureSize() { return TSize(S(48), S(48)); }

void TZCLColorPickerPreviewCell::DoDraw(TCanvas* Canvas) {
  PickerSubClass()->DrawBorder(Canvas, FBounds);
  TRect r = FBounds;
  // Leaves the double frame uncovered, since the hatch and the colour are painted after it.
  r.Inflate(-2, -2);
  PickerSubClass()->GetStyleHatch()->Draw(Canvas, r, 2);
  FillRectAlpha(Canvas, r, ColorInfo()->GetAlphaColor());
}

// The cell, not a component owner, frees its edit: cells come and go with AllowEditAlpha.
TZCLColorPickerCustomEditCell::~TZCLColorPickerCustomEditCell() { Free(FEdit); }

// A separate step after construction, because CreateEditControl and UpdateValue are virtual and a
// base constructor could not reach the derived versions. The first value is set under the lock so
// that creating an edit does not change the colour.
void TZCLColorPickerCustomEditCell::Initialize() {
  FEdit = CreateEditControl();
  TWinControl* host = FSubClass->GetContainer()->ContainerGetControl();
  FEdit->SetAlign(alCustom);
  FEdit->SetParent(host);
  if (host->GetComponentState().Contains(csDesigning)) FEdit->SetDesigning(true);
  FLocked = true;
  UpdateValue();
  FLocked = false;
}

bool TZCLColorPickerCustomEditCell::IsActive() {
  // An edit with the focus counts as active too, so the colour change caused by a keystroke does
  // not rewrite the text under the caret.
  return inherited::IsActive() || (FEdit && FEdit->Focused());
}

TSize TZCLColorPickerCustomEditCell::MeasureSize() {
  TFont* font = FSubClass->GetContainer()->ContainerGetFont();
  // The height is the edit's own, which lets its font and style decide the row height; before the
  // edit exists it is 0.
  return TSize(MeasureTextSize(font, GetCaption()).cx + S(6) + GetEditWidth(), FEdit ? FEdit->GetHeight() : 0);
}

void TZCLColorPickerCustomEditCell::DoCalculate(TZCLCompoundControlChanges Changes) {
  inherited::DoCalculate(Changes);
  // The edit sits at the right end of the cell and the caption, drawn by DoDraw, at the left. A
  // pure colour change moves nothing, so the window is left where it is.
  if (FEdit && (Changes & (ChangeSize | ChangeStruct)))
    FEdit->SetBounds(FBounds.Right - GetEditWidth(), FBounds.Top, GetEditWidth(), FBounds.Height());
}

void TZCLColorPickerCustomEditCell::DoDraw(TCanvas* Canvas) {
  TZCLStyleContent* style = PickerSubClass()->GetStyle();
  Canvas->GetFont()->Assign(FSubClass->GetContainer()->ContainerGetFont());
  Canvas->GetFont()->SetColor((FSubClass->GetEnabled() ? style->GetColorText() : style->GetColorTextDisabled())->GetAsColor());
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TRect r = FBounds;
  CanvasDrawText(Canvas, r, GetCaption(), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

String TZCLColorPickerSpinEditCell::GetCaption() { return SpinCaptions[FKind]; }

Integer TZCLColorPickerSpinEditCell::GetValue() {
  TZCLColorPickerColorInfo* c = ColorInfo();
  switch (FKind) {
    case 0: return c->GetAlpha();
    case 1: return c->GetRed();
    case 2: return c->GetGreen();
    case 3: return c->GetBlue();
    // Hue, saturation and lightness are fractions of 1 shown on the same 0 to 255 scale as the
    // channels, so hue 0.5 reads as 128.
    case 4: return Integer(std::nearbyint(c->GetHue() * 255));
    case 5: return Integer(std::nearbyint(c->GetSaturation() * 255));
    default: return Integer(std::nearbyint(c->GetLightness() * 255));
  }
}

void TZCLColorPickerSpinEditCell::SetValue(Integer Value) {
  TZCLColorPickerColorInfo* c = ColorInfo();
  // Clamping comes before the cast: 300 becomes 255, where a bare cast to a byte would wrap it to
  // 44.
  const Byte b = Byte(std::clamp(Value, 0, 255));
  switch (FKind) {
    case 0: c->SetAlpha(b); break;
    case 1: c->SetRed(b); break;
    case 2: c->SetGreen(b); break;
    case 3: c->SetBlue(b); break;
    case 4: c->SetHue(b / 255.0f); break;
    case 5: c->SetSaturation(b / 255.0f); break;
    default: c->SetLightness(b / 255.0f); break;
  }
}

TZCLCustomEdit* TZCLColorPickerSpinEditCell::CreateEditControl() {
  auto* edit = Create<TZCLSpinEdit>(static_cast<TComponent*>(nullptr));
  TZCLColorPickerSubClass* sub = PickerSubClass();
  edit->SetResourceCollection(sub->GetCollection());
  edit->SetStyle(sub->GetStyleEdit());
  edit->SetStyleButton(sub->GetStyleEditButton());
  edit->GetOptionsValue()->SetMinValue(0);
  edit->GetOptionsValue()->SetMaxValue(255);
  edit->OnChange = TNotifyEvent(this, &TZCLColorPickerSpinEditCell::EditChanged);
  return edit;
}

Integer TZCLColorPickerSpinEditCell::GetEditWidth() {
  // Room for three digits, the button's two frame sides and some padding. The character width is
  // that of the widest hex digit, which covers the decimal digits as well.
  return PickerSubClass()->GetHexCharWidth() * 3 + 2 * PickerSubClass()->GetStyleEditButton()->GetTexture()->GetFrameWidth() + 8;
}

void TZCLColorPickerSpinEditCell::UpdateValue() {
  if (!FEdit) return;
  GetSpinEdit()->SetValue(GetValue());
  // Repaints at once so the numbers keep pace with a drag; an edit without a window yet has
  // nothing to repaint.
  if (FEdit->HandleAllocated()) FEdit->Repaint();
}

void TZCLColorPickerSpinEditCell::EditChanged(TObject*) {
  if (!FLocked) SetValue(GetSpinEdit()->GetValue().AsInteger());
}

Char ColorPickerFilterCodeKey(Char Key) {
  // Codes below 32 pass so that Backspace and the clipboard shortcuts still work. Anything else
  // that is not a hex digit becomes 0, which swallows the key: 'f' passes and 'g' does not.
  if (Key < 32 || (Key >= u'0' && Key <= u'9') || (Key >= u'A' && Key <= u'F') || (Key >= u'a' && Key <= u'f'))
    return Key;
  return 0;
}

TZCLCustomEdit* TZCLColorPickerHexCodeEditCell::CreateEditControl() {
  auto* edit = Create<TZCLEdit>(static_cast<TComponent*>(nullptr));
  TZCLColorPickerSubClass* sub = PickerSubClass();
  edit->SetResourceCollection(sub->GetCollection());
  edit->SetStyle(sub->GetStyleEdit());
  // Two digits for each component, with alpha as the fourth. The limit is set once at creation, so
  // it follows AllowEditAlpha by the cell being built anew.
  edit->SetMaxLength(sub->GetOptions()->GetAllowEditAlpha() ? 8 : 6);
  edit->OnChange = TNotifyEvent(this, &TZCLColorPickerHexCodeEditCell::EditChanged);
  edit->OnKeyPress = TKeyPressEvent(this, &TZCLColorPickerHexCodeEditCell::EditKeyPress);
  return edit;
}

Integer TZCLColorPickerHexCodeEditCell::GetEditWidth() {
  // Sized for eight digits even when six are the limit, so switching alpha editing does not change
  // the width of this cell.
  return PickerSubClass()->GetHexCharWidth() * 8 + 12;
}

void TZCLColorPickerHexCodeEditCell::UpdateValue() {
  if (!FEdit) return;
  TZCLColorPickerColorInfo* c = ColorInfo();
  if (PickerSubClass()->GetOptions()->GetAllowEditAlpha())
    GetCodeEdit()->SetText(H::ToString(c->GetAlphaColor()));
  else
    GetCodeEdit()->SetText(ColorToString(c->GetColor()));
  if (FEdit->HandleAllocated()) FEdit->Repaint();
}

void TZCLColorPickerHexCodeEditCell::EditChanged(TObject*) {
  // Runs on each change of the text, half-typed codes included. A text that gives an invalid
  // colour sends the model to black through SetAlphaColor.
  if (!FLocked) ColorInfo()->SetAlphaColor(H::FromString(GetCodeEdit()->GetText()));
}

void TZCLColorPickerHexCodeEditCell::EditKeyPress(TObject*, Char& Key) { Key = ColorPickerFilterCodeKey(Key); }

// ---- view info ----------------------------------------------------------------------------------

TSize TZCLColorPickerViewInfo::MeasureColumn() {
  Integer cx = 0, cy = 0;
  auto add = [&](TZCLColorPickerColorModifierCell* cell, bool groupEnd) {
    if (!cell) return;
    const TSize s = cell->MeasureSize();
    cx = std::max(cx, s.cx);
    cy += s.cy + FIndent + (groupEnd ? FIndent : 0);
  };
  for (Integer k = 0; k < 7; ++k) add(FSpinCells[k], GroupEnds(k));
  add(FHexCode, false);
  cy += cx + FIndent;  // the preview: a square as wide as the column
  if (cy > 0) cy += FIndent;
  return TSize(cx, cy);
}

void TZCLColorPickerViewInfo::MeasureSize(Integer& Width, Integer& Height) {
  // While the cells are being rebuilt some pointers are not yet set anew, and giving an edit its
  // parent may make the host ask for its size. The caller's Width and Height are then left as they
  // came.
  if (FRecreating) return;
  FIndent = ScaleByDPI(6, static_cast<TZCLColorPickerSubClass*>(FSubClass)->GetTargetDPI());
  Integer w = 0, h = 0;
  auto add = [&](TSize s) {
    if (s.cx <= 0 || s.cy <= 0) return;
    w += s.cx + FIndent;
    h = std::max(h, s.cy);
  };
  if (FLightnessSlider) add(FLightnessSlider->MeasureSize());
  if (FAlphaSlider) add(FAlphaSlider->MeasureSize());
  add(MeasureColumn());
  if (FGamut) {
    // The gamut is a square at least as tall as the tallest of the other parts, so it is measured
    // last.
    const Integer side = std::max(FGamut->MeasureSize().cy, h);
    add(TSize(side, side));
  }
  Width = w + 2 * FIndent;
  Height = h + 2 * FIndent;
}

void TZCLColorPickerViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  // Set before the inherited call because CalculateSubCells lays out with it, and a layout can
  // come without a MeasureSize before it.
  FIndent = ScaleByDPI(6, static_cast<TZCLColorPickerSubClass*>(FSubClass)->GetTargetDPI());
  inherited::DoCalculate(Changes);
}

void TZCLColorPickerViewInfo::RecreateSubCells() {
  FRecreating = true;
  try {
    inherited::RecreateSubCells();
    // These are the pointers that may not get a new cell below. Clearing them keeps the alpha edit
    // and the alpha slider from pointing at the previous set once alpha editing is off.
    std::fill(std::begin(FSpinCells), std::end(FSpinCells), nullptr);
    FAlphaSlider = nullptr;
    const bool alpha = static_cast<TZCLColorPickerSubClass*>(FSubClass)->GetOptions()->GetAllowEditAlpha();
    FPreview = new TZCLColorPickerPreviewCell(FSubClass);
    AddCell(FPreview);
    FGamut = new TZCLColorPickerGamutCell(FSubClass);
    AddCell(FGamut);
    FLightnessSlider = new TZCLColorPickerLightnessSliderCell(FSubClass);
    AddCell(FLightnessSlider);
    if (alpha) {
      FAlphaSlider = new TZCLColorPickerAlphaSliderCell(FSubClass);
      AddCell(FAlphaSlider);
    }
    // Without alpha editing, slot 0 stays null; the measuring and placing code tests for that.
    for (Integer k = alpha ? 0 : 1; k < 7; ++k) {
      FSpinCells[k] = new TZCLColorPickerSpinEditCell(FSubClass, k);
      AddCell(FSpinCells[k]);
      FSpinCells[k]->Initialize();
    }
    FHexCode = new TZCLColorPickerHexCodeEditCell(FSubClass);
    AddCell(FHexCode);
    FHexCode->Initialize();
  } catch (...) {
    FRecreating = false;
    throw;
  }
  FRecreating = false;
}

void TZCLColorPickerViewInfo::CalculateSubCells(TZCLCompoundControlChanges Changes) {
  if (!FPreview) return;  // no cells until the first structure change
  TRect r = FBounds;
  r.Inflate(-FIndent, -FIndent);
  // The layout is worked out from the right: the column gets its measured width, the sliders
  // theirs, and the gamut what is left.
  const Integer columnWidth = MeasureColumn().cx;
  TRect column(r.Right - columnWidth, r.Top, r.Right, r.Bottom);
  FPreview->Calculate(TRect(column.Left, column.Top, column.Right, column.Top + columnWidth), Changes);
  column.Top += columnWidth + FIndent;
  auto place = [&](TZCLColorPickerColorModifierCell* cell, bool groupEnd) {
    const Integer h = cell->MeasureSize().cy;
    cell->Calculate(TRect(column.Left, column.Top, column.Right, column.Top + h), Changes);
    column.Top += h + FIndent + (groupEnd ? FIndent : 0);
  };
  for (Integer k = 0; k < 7; ++k)
    if (FSpinCells[k]) place(FSpinCells[k], GroupEnds(k));
  place(FHexCode, false);
  r.Right = column.Left - FIndent;
  // The sliders are 3 pixels taller at both ends than the gamut, which their GetContentRect takes
  // off again.
  r.Inflate(0, 3);
  // Placed from right to left, so the alpha slider stands next to the column and the lightness
  // slider to its left, or in its place when there is no alpha slider.
  for (TZCLColorPickerSliderCell* slider : {static_cast<TZCLColorPickerSliderCell*>(FAlphaSlider),
                                            static_cast<TZCLColorPickerSliderCell*>(FLightnessSlider)}) {
    if (!slider) continue;
    const Integer w = slider->MeasureSize().cx;
    slider->Calculate(TRect(r.Right - w, r.Top, r.Right, r.Bottom), Changes);
    r.Right -= w + FIndent;
  }
  r.Inflate(0, -3);
  // Takes the whole remaining rectangle, which need not be square when the control has a size
  // other than the measured one.
  FGamut->Calculate(r, Changes);
}

// ---- sub-class ----------------------------------------------------------------------------------

TZCLColorPickerSubClass::TZCLColorPickerSubClass(TComponent* AOwner) : TZCLCompoundControlSubClass(AOwner) {
  FColorInfo = new TZCLColorPickerColorInfo;
  FColorInfo->OnChange = TNotifyEvent(this, &TZCLColorPickerSubClass::ColorInfoChanged);
  FOptions = new TZCLColorPickerOptions(this);
  FStyle = Create<TZCLStyleContent>(static_cast<TObject*>(this));
  FStyleEdit = Create<TZCLStyleEdit>(static_cast<TObject*>(this));
  FStyleEditButton = Create<TZCLStyleSpinButton>(static_cast<TObject*>(this));
  FStyleHatch = Create<TZCLStyleHatch>(static_cast<TObject*>(this));
}

TZCLColorPickerSubClass::~TZCLColorPickerSubClass() {
  // The cells own edit controls of the host; they go before the styles they use.
  Free(FViewInfo);
  // Cleared so that a later call finds no view info instead of a freed one; CalculateAutoSize
  // tests for null.
  FViewInfo = nullptr;
  Free(FStyleHatch);
  Free(FStyleEditButton);
  Free(FStyleEdit);
  Free(FStyle);
  Free(FOptions);
  Free(FColorInfo);
}

TZCLCompoundControlCustomViewInfo* TZCLColorPickerSubClass::CreateViewInfo() { return new TZCLColorPickerViewInfo(this); }

void TZCLColorPickerSubClass::ColorInfoChanged(TObject*) {
  // The order matters to a handler of OnColorChanged: the cells have taken the new colour, and
  // outside an update lock it is on the screen, before the event is raised. Under a lock the
  // repaint is left out but the event still comes.
  Changed(ChangeColor);
  if (!IsUpdateLocked()) RepaintNow();
  if (OnColorChanged) OnColorChanged(FColorInfo);
}

Integer TZCLColorPickerSubClass::GetHexCharWidth() {
  // Zero means not measured. The width is kept because each edit cell asks for it in every layout;
  // ProcessChanges and SetTargetDPI reset it.
  if (FHexCharWidth == 0) {
    TFont* font = GetContainer()->ContainerGetFont();
    for (Char c : StringView(u"0123456789ABCDEFabcdef"))
      FHexCharWidth = std::max(FHexCharWidth, MeasureTextSize(font, String(1, c)).cx);
  }
  return FHexCharWidth;
}

// The width is reset before the inherited call so that a layout made there measures with the
// current font.
void TZCLColorPickerSubClass::ProcessChanges(TZCLCompoundControlChanges Flags) {
  if (Flags & ChangeStruct) FHexCharWidth = 0;  // the font or the DPI may have changed
  inherited::ProcessChanges(Flags);
}

void TZCLColorPickerSubClass::ProcessMouseDown(TMouseButton Button, TShiftState Shift) {
  inherited::ProcessMouseDown(Button, Shift);
  // The inherited call comes first, then the point is applied, so a click takes effect at once
  // without waiting for the mouse to move.
  if (auto* cell = dynamic_cast<TZCLColorPickerColorModifierCell*>(GetHitTest()->HitObject))
    cell->ApplyPoint(GetHitTest()->HitPoint.X, GetHitTest()->HitPoint.Y);
}

void TZCLColorPickerSubClass::OptionsChanged() {
  // The cells must be rebuilt before the host is resized, since AdjustSize measures the cells that
  // exist: an alpha slider more or less changes the width.
  FullRefresh();
  if (TWinControl* host = GetContainer()->ContainerGetControl()) {
    host->Realign();
    host->AdjustSize();
  }
}

void TZCLColorPickerSubClass::SetTargetDPI(Integer DPI) {
  FTargetDPI = DPI;
  FHexCharWidth = 0;
  for (TZCLStyle* s : std::initializer_list<TZCLStyle*>{FStyle, FStyleEdit, FStyleEditButton, FStyleHatch})
    s->SetTargetDPI(DPI);
  inherited::SetTargetDPI(DPI);
}

bool TZCLColorPickerSubClass::CalculateAutoSize(Integer& Width, Integer& Height) {
  // Without a view info the sizes are left as passed, and the result is still true.
  if (auto* vi = GetPickerViewInfo()) vi->MeasureSize(Width, Height);
  return true;
}

void TZCLColorPickerSubClass::DrawBorder(TCanvas* Canvas, const TRect& R) {
  DrawDoubleFrame(Canvas, R, FStyle->GetColorBorder1()->GetAsColor(), FStyle->GetColorBorder2()->GetAsColor(),
                  {mLeft, mTop, mRight, mBottom});
}

// ---- the control --------------------------------------------------------------------------------

TZCLCustomColorPicker::TZCLCustomColorPicker(TComponent* AOwner) : TZCLCompoundControl(AOwner) {
  SetFocusOnClick(true);
  SetAutoSize(true);
}

TZCLCompoundControlSubClass* TZCLCustomColorPicker::CreateSubClass() {
  return Create<TZCLColorPickerSubClass>(static_cast<TComponent*>(this));
}

TAlphaColor TZCLCustomColorPicker::GetColor() const {
  const TAlphaColor c = GetPickerSubClass()->GetColorInfo()->GetAlphaColor();
  // With alpha editing off the colour is reported as opaque, so an alpha of 0x80 in the model
  // reads as 0xFF here while the model keeps its own. The none colour is passed on as it is,
  // because setting its alpha would turn it into a real colour.
  if (!GetOptions()->GetAllowEditAlpha() && c != claNone) return H::ToARGB(c) | 0xFF000000u;
  return c;
}

void TZCLCustomColorPicker::SetBorders(TZCLBorders Value) {
  if (FBorders == Value) return;
  FBorders = Value;
  SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
  // The sides with a border take room from the content through GetContentOffset, so the automatic
  // size and the placing of the content have to be worked out again.
  AdjustSize();
  Realign();
  Invalidate();
}

// The result is four margins in a TRect, not a rectangle. With just the left and top borders at
// 192 DPI it is 4, 4, 0, 0.
TRect TZCLCustomColorPicker::GetContentOffset() {
  const Integer d = ScaleByDPI(2, GetCurrentPPI());
  return TRect(FBorders.Contains(mLeft) ? d : 0, FBorders.Contains(mTop) ? d : 0, FBorders.Contains(mRight) ? d : 0,
               FBorders.Contains(mBottom) ? d : 0);
}

void TZCLCustomColorPicker::SetStyle(TZCLStyleContent* Value) {
  GetStyle()->Assign(Value);
  // The new style may have translucent colours where the old one had none, so the opaque flag is
  // decided again after the assignment.
  UpdateTransparency();
}

// The parent shows through translucent content colours as it does through a transparent picker.
void TZCLCustomColorPicker::UpdateTransparency() {
  inherited::UpdateTransparency();
  // The sub-class is tested before the style is asked for. From here on csOpaque is only taken
  // away, after the inherited call has made its own choice.
  if (!FSubClass || !GetStyle()->IsTranslucent()) return;
  TControlStyle style = GetControlStyle();
  style.Exclude(csOpaque);
  SetControlStyle(style);
}

void TZCLCustomColorPicker::Paint() {
  // The background and borders go first, as the cells are painted on top and leave gaps between
  // them.
  GetStyle()->Draw(GetCanvas(), GetClientRect(), GetTransparent(), FBorders);
  FSubClass->Draw(GetCanvas());
}

void TZCLColorPicker::DeclareProperties(TClassDeclaration<TZCLColorPicker>& D) {
  using C = TZCLColorPicker;
  // The default has to agree with SetAutoSize(true) in the constructor of the base class; change
  // the two together.
  D.Property(u"AutoSize", &C::GetAutoSize, &C::SetAutoSize).Default(true);
  D.Property(u"Borders", &C::GetBorders, &C::SetBorders).Default(TZCLBorders{mLeft, mTop, mRight, mBottom});
  D.Publish(u"Font");
  D.Property(u"Options", &C::GetOptions, &C::SetOptions);
  D.Publish(u"PopupMenu");
  D.Property(u"ResourceCollection", &C::GetResourceCollection, &C::SetResourceCollection);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Property(u"StyleEdit", &C::GetStyleEdit, &C::SetStyleEdit);
  D.Property(u"StyleEditButton", &C::GetStyleEditButton, &C::SetStyleEditButton);
  D.Property(u"StyleHatch", &C::GetStyleHatch, &C::SetStyleHatch);
  D.Property(u"Transparent", &C::GetTransparent, &C::SetTransparent).Default(false);
  D.Property(u"OnColorChanged", &C::GetOnColorChanged, &C::SetOnColorChanged);
  for (const Char* event : {u"OnClick", u"OnDblClick", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown",
                            u"OnMouseMove", u"OnMouseUp"})
    D.Publish(event);
}

void RegisterColorPickerClasses() {
  RegisterPropertiesLazily<TZCLColorPickerOptions>();
  RegisterPropertiesLazily<TZCLColorPicker>();
  RegisterClasses({TZCLColorPicker::StaticClass()});
}
