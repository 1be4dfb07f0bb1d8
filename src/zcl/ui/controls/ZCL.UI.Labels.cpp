/*
 * Implements a text label with optional shadow or contour, etched line, link and companion
 * control, and a variant with an icon in front. Layout is done ahead of painting: BoundsChanged
 * lets the companion's options adjust the client rectangle, and Calculate stores the text and line
 * rectangles that Paint, and HitTest for links, read later. Whatever alters the text's size or
 * place must therefore go through BoundsChanged before the repaint. The style and the companion
 * options exist only from AfterConstruction on, so methods that can run earlier test for null.
 */
#include "zcl/ui/controls/ZCL.UI.Labels.h"

#include <algorithm>
#include <cstdlib>

#include "os/OS.Text.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

namespace {
constexpr TZCLPersistentChanges LabelStyleChange = 1;
}

// ---- styles ---------------------------------------------------------------------------------

void TZCLStyleLabel::DeclareProperties(TClassDeclaration<TZCLStyleLabel>& D) {
  // The number is the colour's slot in the style and has to agree with the slots filled in
  // InitializeResources.
  D.Property(u"ColorContent", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorLine1", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorLine2", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorShadow", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorText", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorTextDisabled", 5, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorTextHyperlink", 6, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  // Default only tells streaming which value to leave out; it does not set the property.
  D.Property(u"Effect", &TZCLStyleLabel::GetEffect, &TZCLStyleLabel::SetEffect).Default(sleNone);
  D.Property(u"EffectSize", &TZCLStyleLabel::GetEffectSize, &TZCLStyleLabel::SetEffectSize).Default(1);
  D.Property(u"ShowLine", &TZCLStyleLabel::GetShowLine, &TZCLStyleLabel::SetShowLine).Default(false);
  D.Property(u"WordWrap", &TZCLStyleLabel::GetWordWrap, &TZCLStyleLabel::SetWordWrap).Default(false);
}

void TZCLStyleLabel::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Labels.Colors.Background", true);
  GetColor(1)->InitializeAsRef(u"Labels.Colors.Line1", true);
  GetColor(2)->InitializeAsRef(u"Labels.Colors.Line2", true);
  GetColor(3)->InitializeAsRef(u"Labels.Colors.TextShadow", false);
  GetColor(4)->InitializeAsRef(u"Labels.Colors.Text", false);
  GetColor(5)->InitializeAsRef(u"Labels.Colors.TextDisabled", false);
  GetColor(6)->InitializeAsRef(u"Labels.Colors.TextHyperlink", false);
}

void TZCLStyleLabel::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZCLStyleLabel*>(Source)) {
    // The setters report each value that really changes. Wrapping and the line exclude each other,
    // but the source's setters leave at most one of them on, so the order here does not matter.
    SetEffect(source->FEffect);
    SetEffectSize(source->FEffectSize);
    SetWordWrap(source->FWordWrap);
    SetShowLine(source->FShowLine);
  }
}

void TZCLStyleLabel::SetEffect(TZCLLabelEffect Value) {
  if (FEffect == Value) return;
  FEffect = Value;
  Changed(LabelStyleChange);
}

void TZCLStyleLabel::SetEffectSize(Integer Value) {
  // Clamped before the comparison, so setting 25 on a style already at 10 reports no change. The
  // sign is kept because it gives the shadow its direction.
  Value = std::clamp(Value, -10, 10);
  if (FEffectSize == Value) return;
  FEffectSize = Value;
  Changed(LabelStyleChange);
}

void TZCLStyleLabel::SetShowLine(bool Value) {
  if (FShowLine == Value) return;
  FShowLine = Value;
  // Written to the field directly, so that switching both options sends a single change.
  if (Value) FWordWrap = false;
  Changed(LabelStyleChange);
}

void TZCLStyleLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  if (Value) FShowLine = false;
  Changed(LabelStyleChange);
}

void TZCLStyleValidationLabel::DeclareProperties(TClassDeclaration<TZCLStyleValidationLabel>& D) {
  D.Property(u"Icons", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleValidationLabel::InitializeResources() {
  inherited::InitializeResources();
  GetTexture(0)->InitializeDefault(u"Labels.Textures.Icons");
}

// ---- etched line ----------------------------------------------------------------------------

TRect CalculateEtchedLineRect(const TRect& R) {
  TRect r = R;
  // An odd height is rounded up so that the two-pixel line has a true middle: top 0 and height 15
  // become height 16, and the line covers 7 to 9.
  if (r.Height() % 2 != 0) r.Bottom += 1;
  const Integer top = r.Top + (r.Height() - 2) / 2;
  return TRect(r.Left, top, r.Right, top + 2);
}

void DrawEtchedLine(TCanvas* Canvas, const TRect& LineRect, const TRect& TextRect, TZCLResourceColor* Color1,
                    TZCLResourceColor* Color2) {
  if (LineRect.IsEmpty()) return;
  HDC dc = Canvas->GetHandle();
  HRGN saved = ClipRegionSave(dc);
  try {
    // Cuts the text and 4 pixels on either side of it out of the clip region, so the fills below
    // can span the whole width and still leave a gap. This also works on a transparent label,
    // where nothing could be painted over the line.
    if (!TextRect.IsEmpty()) ClipRegionExclude(dc, TRect(TextRect.Left - 4, TextRect.Top, TextRect.Right + 4, TextRect.Bottom));
    FillRectAlpha(Canvas, TRect(LineRect.Left, LineRect.Top, LineRect.Right, LineRect.Top + 1), Color1->GetValue());
    FillRectAlpha(Canvas, TRect(LineRect.Left, LineRect.Top + 1, LineRect.Right, LineRect.Top + 2), Color2->GetValue());
  } catch (...) {
    // Restored on both ways out, or later drawing on this canvas would still be clipped around the
    // text.
    ClipRegionPop(dc, saved);
    throw;
  }
  ClipRegionPop(dc, saved);
}

// ---- label ----------------------------------------------------------------------------------

const TMessageTable& TZCLLabel::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_TEXTCHANGED, &TZCLLabel::CMTextChanged),
                                    VCL_MESSAGE(CM_FONTCHANGED, &TZCLLabel::CMFontChanged),
                                    VCL_MESSAGE(CM_VISIBLECHANGED, &TZCLLabel::CMVisibleChanged)});
  return table;
}

TZCLLabel::TZCLLabel(TComponent* AOwner) : TZCLGraphicControl(AOwner) { SetBounds(GetLeft(), GetTop(), 75, 15); }

TZCLLabel::~TZCLLabel() {
  Free(FSubControl);
  // Cleared at once, so that a notification arriving while the style is freed does not reach the
  // freed options.
  FSubControl = nullptr;
  Free(FStyle);
  FStyle = nullptr;
}

void TZCLLabel::AfterConstruction() {
  // Made here and not in the constructor because CreateStyle is virtual: while the TZCLLabel
  // constructor runs, C++ would not yet call the override of TZCLValidationLabel.
  FStyle = CreateStyle();
  FSubControl = CreateSubControlOptions();
  inherited::AfterConstruction();
  // Makes up for earlier calls that returned without a layout because the style and options were
  // still null.
  BoundsChanged();
}

void TZCLLabel::DeclareProperties(TClassDeclaration<TZCLLabel>& D) {
  D.Property(u"Alignment", &TZCLLabel::GetAlignment, &TZCLLabel::SetAlignment).Default(taLeftJustify);
  D.Property(u"AlignmentVert", &TZCLLabel::GetAlignmentVert, &TZCLLabel::SetAlignmentVert).Default(taVerticalCenter);
  D.Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(false);
  D.Property(u"Caption", &TControl::GetCaption, &TControl::SetCaption);
  D.Property(u"Cursor", &TControl::GetCursor, &TControl::SetCursor)
      .Type(TypeInfoTCursor())
      .Stored(&TZCLLabel::IsCursorStored);
  D.Property(u"Font", &TControl::GetFont, &TControl::SetFont);
  D.Property(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont);
  D.Property(u"ResourceCollection", &TZCLGraphicControl::GetResourceCollection,
             &TZCLGraphicControl::SetResourceCollection);
  D.Property(u"Style", &TZCLLabel::GetStyle, &TZCLLabel::SetStyle);
  D.Property(u"SubControl", &TZCLLabel::GetSubControl, &TZCLLabel::SetSubControl);
  D.Property(u"Transparent", &TZCLLabel::GetTransparent, &TZCLLabel::SetTransparent).Default(true);
  D.Property(u"URL", &TZCLLabel::GetURL, &TZCLLabel::SetURL);
  D.Event(u"OnClick", &TControl::OnClick);
  D.Event(u"OnDblClick", &TControl::OnDblClick);
  D.Event(u"OnMouseDown", &TControl::OnMouseDown);
  D.Event(u"OnMouseMove", &TControl::OnMouseMove);
  D.Event(u"OnMouseUp", &TControl::OnMouseUp);
}

TZCLStyleLabel* TZCLLabel::CreateStyle() { return Create<TZCLStyleLabel>(static_cast<TObject*>(this)); }

TZCLLabelSubControlOptions* TZCLLabel::CreateSubControlOptions() { return new TZCLLabelSubControlOptions(this); }

// A cursor that merely follows from the label's state is not streamed; only one that differs is.
bool TZCLLabel::IsCursorStored() const { return GetCursor() != ImpliedCursor(); }

void TZCLLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // Paint uses the stored rectangles and does not measure, so they have to be renewed before the
  // repaint.
  BoundsChanged();
  Invalidate();
}

void TZCLLabel::SetAlignmentVert(TVerticalAlignment Value) {
  if (FAlignmentVert == Value) return;
  FAlignmentVert = Value;
  BoundsChanged();
  Invalidate();
}

void TZCLLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  UpdateTransparency();
  Invalidate();
}

void TZCLLabel::UpdateTransparency() {
  TControlStyle style = GetControlStyle();
  if (IsOpaque())
    style.Include(csOpaque);
  else
    style.Exclude(csOpaque);
  SetControlStyle(style);
}

// The top byte of the colour is its alpha. Anything below 255 lets the parent show through, so the
// label must not claim csOpaque, which tells the VCL that the control covers its whole area.
bool TZCLLabel::IsOpaque() { return !FTransparent && FStyle && (FStyle->GetColorContent()->GetValue() >> 24) == 255; }

void TZCLLabel::SetURL(const String& Value) {
  if (FURL == Value) return;
  // A cursor set on purpose stays.
  const bool implied = GetCursor() == ImpliedCursor();
  // The cursor is compared before this assignment, since ImpliedCursor may answer differently
  // afterwards and the old cursor would then look like one set on purpose.
  FURL = Value;
  if (implied) SetCursor(ImpliedCursor());
  BoundsChanged();
  Invalidate();
}

TSize TZCLLabel::MeasureSize(Integer Width) {
  TCanvas* canvas = MeasureCanvas();
  AssignCanvasFont(canvas, GetFont());
  const String caption = GetCaption();
  TSize size;
  if (FStyle->GetWordWrap()) {
    size = MeasureWrappedText(canvas, caption, Width);
  } else {
    // With DT_CALCRECT nothing is drawn; the rectangle is set to the size of the single line, so
    // Width plays no part here.
    TRect r(0, 0, 65535, 2);
    CanvasDrawText(canvas, r, caption, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    size = r.Size();
  }
  if (FStyle->GetEffect() != sleNone) {
    // Room is added on both sides whatever the sign: an effect size of 3 or -3 makes the text 6
    // wider and 6 higher.
    const Integer grow = 2 * std::abs(FStyle->GetEffectSize());
    size.cx += grow;
    size.cy += grow;
  }
  return size;
}

void TZCLLabel::Calculate(const TRect& R) {
  const TSize size = MeasureSize(R.Width());
  TRect text = R;
  switch (FAlignmentVert) {
    case taAlignTop: text.Bottom = text.Top + size.cy; break;
    case taAlignBottom: text.Top = text.Bottom - size.cy; break;
    default:
      // A text 16 high in a rectangle from 0 to 40 runs from 12 to 28. One that is too high starts
      // above R and is cut below.
      text.Top = R.Top + (R.Height() - size.cy) / 2;
      text.Bottom = text.Top + size.cy;
      break;
  }
  switch (FAlignment) {
    case taLeftJustify: text.Right = text.Left + size.cx; break;
    case taRightJustify: text.Left = text.Right - size.cx; break;
    default:
      text.Left = R.Left + (R.Width() - size.cx) / 2;
      text.Right = text.Left + size.cx;
      break;
  }
  // Keeps the text inside R: a centred text 100 wide in R from 0 to 60 would run from -20 to 80
  // and is cut to 0 and 60.
  FTextRect = TRect(std::max(text.Left, R.Left), std::max(text.Top, R.Top), std::min(text.Right, R.Right),
                    std::min(text.Bottom, R.Bottom));
  // When R itself has a negative size, as in a validation label narrower than its icon area, the
  // edges cross; they are collapsed to an empty rectangle.
  if (FTextRect.Right < FTextRect.Left) FTextRect.Right = FTextRect.Left;
  if (FTextRect.Bottom < FTextRect.Top) FTextRect.Bottom = FTextRect.Top;
  FLineRect = CalculateEtchedLineRect(FTextRect);
  // The line takes its height from the text but its width from R, so it shows on both sides of the
  // text.
  FLineRect.Left = R.Left;
  FLineRect.Right = R.Right;
}

void TZCLLabel::BoundsChanged() {
  inherited::BoundsChanged();
  // SetBounds in the constructor can lead here before AfterConstruction has made these objects.
  if (!FStyle || !FSubControl) return;
  TRect r = GetClientRect();
  // Align goes first, so that the text is laid out in the rectangle as Align leaves it.
  FSubControl->Align(r);
  Calculate(r);
}

bool TZCLLabel::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  // While the form is being read the size stays as given; Loaded sends CM_TEXTCHANGED to catch up.
  if (GetComponentState().Contains(csReading) || !FStyle) return true;
  // The companion's share is taken off before measuring and added again at the end, so a wrapped
  // text is measured at the width it will really have.
  FSubControl->SubtractFromOwnerSize(NewWidth, NewHeight);
  if (FStyle->GetShowLine()) {
    // With a line the width is left to the caller, because the line fills it, and just the height
    // follows the text.
    NewHeight = MeasureSize(NewWidth).cy;
  } else {
    // A width of 0 stands for no limit, which the validation label's MeasureSize relies on.
    const TSize size = MeasureSize(FStyle->GetWordWrap() ? NewWidth : 0);
    NewWidth = size.cx;
    NewHeight = size.cy;
  }
  FSubControl->AddToOwnerSize(NewWidth, NewHeight);
  return true;
}

void TZCLLabel::DrawBackground(TCanvas* Canvas) {
  if (!FTransparent) FillRectAlpha(Canvas, GetClientRect(), FStyle->GetColorContent()->GetValue());
}

void TZCLLabel::DrawLine(TCanvas* Canvas) {
  DrawEtchedLine(Canvas, FLineRect, FTextRect, FStyle->GetColorLine1(), FStyle->GetColorLine2());
}

void TZCLLabel::DrawText(TCanvas* Canvas, const TRect& R, TColor Color) {
  // A shadow colour of clNone thus leaves out the copies that DrawEffects would draw.
  if (Color == clNone) return;
  AssignCanvasFont(Canvas, GetFont());
  // Colour and underline go to the canvas font, so the label's own font stays as it was set.
  Canvas->GetFont()->SetColor(Color);
  if (!FURL.empty()) {
    TFontStyles style = Canvas->GetFont()->GetStyle();
    style.Include(fsUnderline);
    Canvas->GetFont()->SetStyle(style);
  }
  // A clear brush draws the text without a background; otherwise each copy of an effect would blot
  // out the ones under it.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  TRect r = R;
  if (FStyle->GetWordWrap())
    CanvasDrawText(Canvas, r, GetCaption(), DT_WORDBREAK | DT_LEFT | DT_TOP | DT_NOPREFIX);
  else
    CanvasDrawText(Canvas, r, GetCaption(), DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Draws the copies that lie behind the text and shrinks R to the place left for the text itself,
// so it has to run before the main DrawText.
void TZCLLabel::DrawEffects(TCanvas* Canvas, TRect& R) {
  const Integer size = FStyle->GetEffectSize();
  if (size == 0) return;
  const TColor shadow = FStyle->GetColorShadow()->GetAsColor();
  const Integer n = std::abs(size);
  switch (FStyle->GetEffect()) {
    case sleContour: {
      // A contour of 2 moves the text 2 pixels in from every edge and draws eight copies, on the
      // four diagonals at distance 1 and again at distance 2.
      R.Inflate(-n, -n);
      for (Integer i = 1; i <= n; ++i)
        for (const TPoint& d : {TPoint(i, i), TPoint(i, -i), TPoint(-i, i), TPoint(-i, -i)}) {
          TRect r = R;
          r.Offset(d.X, d.Y);
          DrawText(Canvas, r, shadow);
        }
      break;
    }
    case sleShadow: {
      // Size 3 keeps the text 3 pixels off the right and bottom edges and drops the shadow there.
      // Size -3 frees the left and top instead, and the signed offset below moves the shadow up
      // and to the left.
      if (size > 0) {
        R.Right -= n;
        R.Bottom -= n;
      } else {
        R.Left += n;
        R.Top += n;
      }
      TRect r = R;
      r.Offset(size, size);
      DrawText(Canvas, r, shadow);
      break;
    }
    default: break;
  }
}

TColor TZCLLabel::GetTextColor() {
  const TColor font = GetFont()->GetColor();
  // A font colour chosen by hand wins even over the hover and disabled colours. The two system
  // defaults count as not chosen and leave it to the style.
  if (font != clWindowText && font != clDefault) return font;
  if (!FURL.empty() && GetMouseInControl() && !GetComponentState().Contains(csDesigning))
    return FStyle->GetColorTextHyperlink()->GetAsColor();
  return GetEnabled() ? FStyle->GetColorText()->GetAsColor() : FStyle->GetColorTextDisabled()->GetAsColor();
}

void TZCLLabel::Paint() {
  inherited::Paint();
  TCanvas* canvas = GetCanvas();
  DrawBackground(canvas);
  // A copy, because DrawEffects shrinks it; working on the field would move the text further in
  // with each repaint.
  TRect r = FTextRect;
  DrawEffects(canvas, r);
  DrawText(canvas, r, GetTextColor());
  if (FStyle->GetShowLine()) DrawLine(canvas);
}

void TZCLLabel::Click() {
  // An action or an OnClick handler takes precedence over the built-in behaviour. Without them a
  // link is opened first, and only a label without URL passes the focus on.
  if (!GetAction() && !OnClick) {
    if (!FURL.empty()) {
      OpenURL();
      return;
    }
    // The cast gives null for a missing or windowless companion, and CanFocus is asked because the
    // VCL raises an exception when a hidden or disabled control is focused. In these cases the
    // click is handled as usual.
    if (auto* windowed = dynamic_cast<TWinControl*>(FSubControl->GetControl()); windowed && windowed->CanFocus()) {
      windowed->SetFocus();
      return;
    }
  }
  inherited::Click();
}

void TZCLLabel::OpenURL() { ShellExecute(FURL); }

bool TZCLLabel::HitTest(TPoint P) {
  // A link reports a hit only over its text, not over the empty rest of the label.
  if (!FURL.empty()) return FTextRect.Contains(P);
  return inherited::HitTest(P);
}

void TZCLLabel::MouseEnter() {
  inherited::MouseEnter();
  // GetTextColor depends on the mouse only when there is a URL, so other labels are spared the
  // repaint.
  if (!FURL.empty()) Invalidate();
}

void TZCLLabel::MouseLeave() {
  inherited::MouseLeave();
  if (!FURL.empty()) Invalidate();
}

void TZCLLabel::Loaded() {
  inherited::Loaded();
  Perform(CM_TEXTCHANGED);
}

void TZCLLabel::CMFontChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // A new font changes the measured size just as a new caption does, so it takes the same path.
  Perform(CM_TEXTCHANGED);
}

void TZCLLabel::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (GetAutoSize())
    AdjustSize();
  // Needed even after AdjustSize: the size may stay the same while the text within it differs.
  BoundsChanged();
  Invalidate();
}

void TZCLLabel::CMVisibleChanged(TMessage& Message) {
  if (FSubControl) FSubControl->UpdateVisibility();
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLLabel::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Other components can come and go before the options exist, hence the test.
  if (FSubControl) FSubControl->Notification(AComponent, Operation);
}

void TZCLLabel::ResourceChanged() {
  if (GetComponentState().Contains(csDestroying)) return;
  // A new content colour may make the label see-through or opaque.
  UpdateTransparency();
  // Wrapping and effect size alter the measured text, so a style change needs a new layout too.
  BoundsChanged();
  inherited::ResourceChanged();
}

void TZCLLabel::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  if (FStyle) FStyle->SetTargetDPI(Value);
}

// ---- validation label -----------------------------------------------------------------------

TZCLValidationLabel::TZCLValidationLabel(TComponent* AOwner) : TZCLLabel(AOwner) { SetAutoSize(true); }

void TZCLValidationLabel::DeclareProperties(TClassDeclaration<TZCLValidationLabel>& D) {
  // Declared again with the default the constructor sets, so that false is streamed and true is
  // left out.
  D.Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(true);
  D.Property(u"Icon", &TZCLValidationLabel::GetIcon, &TZCLValidationLabel::SetIcon).Default(vliWarning);
  D.Property(u"Style", &TZCLValidationLabel::GetValidationStyle, &TZCLValidationLabel::SetValidationStyle);
}

// The icon code reads its texture through GetValidationStyle, so an override further down has to
// return this style or one derived from it.
TZCLStyleLabel* TZCLValidationLabel::CreateStyle() {
  return Create<TZCLStyleValidationLabel>(static_cast<TObject*>(this));
}

void TZCLValidationLabel::SetIcon(TZCLValidationLabelIcon Value) {
  if (FIcon == Value) return;
  // The icon area is computed from the texture's frame width and not from the chosen icon, so no
  // new layout is needed.
  FIcon = Value;
  Invalidate();
}

Integer TZCLValidationLabel::GetIconAreaWidth() { return GetValidationStyle()->GetIcons()->GetFrameWidth() + S(5); }

void TZCLValidationLabel::Calculate(const TRect& R) {
  TRect r = R;
  // Both text and line begin to the right of the icon.
  r.Left += GetIconAreaWidth();
  inherited::Calculate(r);
}

void TZCLValidationLabel::DrawBackground(TCanvas* Canvas) {
  inherited::DrawBackground(Canvas);
  TZCLResourceTexture* icons = GetValidationStyle()->GetIcons();
  const TSize size = icons->GetFrameSize();
  const TRect client = GetClientRect();
  const Integer top = client.Top + (client.Height() - size.cy) / 2;
  // Painted with the background, so Paint needs no override and the text comes on top. The enum
  // value selects the frame.
  icons->Draw(Canvas, TRect(client.Left, top, client.Left + size.cx, top + size.cy), FIcon, true, 255);
}

TSize TZCLValidationLabel::MeasureSize(Integer Width) {
  const Integer area = GetIconAreaWidth();
  // 0 stays 0, meaning no limit. Any other width ends at 1 or more: with an area of 21, a width of
  // 10 gives 1 and cannot be mistaken for no limit.
  if (Width > 0) Width = std::max(Width - area, 1);
  TSize size = inherited::MeasureSize(Width);
  size.cx += area;
  // A short text must not make an auto-sized label lower than its icon.
  size.cy = std::max(size.cy, GetValidationStyle()->GetIcons()->GetFrameHeight());
  return size;
}

void RegisterLabelClasses() {
  RegisterPropertiesLazily<TZCLStyleLabel>();
  RegisterPropertiesLazily<TZCLStyleValidationLabel>();
  RegisterPropertiesLazily<TZCLLabel>();
  RegisterPropertiesLazily<TZCLValidationLabel>();
  // Form streaming finds classes by name, so a label class missing here could not be loaded from a
  // form.
  RegisterClasses({TZCLStyleLabel::StaticClass(), TZCLStyleValidationLabel::StaticClass(), TZCLLabel::StaticClass(),
                   TZCLValidationLabel::StaticClass()});
}
