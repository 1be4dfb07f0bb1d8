/*
 * Lays out, draws and runs check boxes and radio boxes, each with an optional caption, line and
 * glued control. TZCLCustomCheckBox keeps no check state itself: it passes state, mark, line and
 * wrap settings to its TZCLCheckBoxSubClass, whose rectangles serve hit testing too. A layout pass
 * first lets the glued control take its part of the client area, then hands the rest to the
 * sub-class, which places mark, text and line in that order. Changing the state also re-applies
 * the rule that enables or disables the glued control.
 */
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"

#include <algorithm>

#include "os/OS.Text.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Messages.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

// ---- styles ---------------------------------------------------------------------------------

void TZCLStyleCheckBox::DeclareProperties(TClassDeclaration<TZCLStyleCheckBox>& D) {
  // Slots 10 and 11 must match the indexes in InitializeResources and in GetColorLine1 and
  // GetColorLine2.
  D.Property(u"ColorLine1", 10, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorLine2", 11, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLStyleCheckBox::InitializeResources() {
  inherited::InitializeResources();
  GetColor(10)->InitializeAsRef(u"Labels.Colors.Line1", true);
  GetColor(11)->InitializeAsRef(u"Labels.Colors.Line2", true);
}

void TZCLStyleCheckBox::InitializeTextures() { GetTexture()->InitializeDefault(u"Buttons.Textures.CheckBox"); }

void TZCLStyleRadioBox::InitializeTextures() { GetTexture()->InitializeDefault(u"Buttons.Textures.RadioBox"); }

// ---- sub-class ------------------------------------------------------------------------------

TZCLCheckBoxSubClass::TZCLCheckBoxSubClass(IZCLButtonOwner* AOwner) : TZCLCustomButtonSubClass(AOwner) {
  FAlignment = taLeftJustify;
}

// The state is not an input to Calculate, so a repaint is enough. The setters below affect the
// layout and call Refresh instead.
void TZCLCheckBoxSubClass::SetCheckState(TCheckBoxState Value) {
  if (FCheckState == Value) return;
  FCheckState = Value;
  Invalidate();
}

void TZCLCheckBoxSubClass::SetShowCheckMark(bool Value) {
  if (FShowCheckMark == Value) return;
  FShowCheckMark = Value;
  Refresh();
}

void TZCLCheckBoxSubClass::SetShowLine(bool Value) {
  if (FShowLine == Value) return;
  FShowLine = Value;
  // Line and wrapping exclude each other. The field is written directly, so the switch costs one
  // Refresh and does not go through SetWordWrap.
  if (Value) FWordWrap = false;
  Refresh();
}

void TZCLCheckBoxSubClass::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  if (Value) FShowLine = false;
  Refresh();
}

// The order matters: the mark step moves the left edge of rest past the mark, and the text step
// reads FBounds and FButtonRect to derive the focus rectangle.
void TZCLCheckBoxSubClass::Calculate(const TRect& R) {
  FBounds = R;
  FButtonRect = R;
  TRect rest = R;
  CalculateCheckMarkRect(rest);
  CalculateTextRect(rest);
  CalculateLineRect(rest);
}

void TZCLCheckBoxSubClass::CalculateCheckMarkRect(TRect& R) {
  if (!FShowCheckMark) {
    FButtonRect = TRect();
    return;
  }
  const TSize size = GetFrameSize();
  // A wrapped caption can be much taller than the mark, so the mark stays by the first line;
  // otherwise it is centred. In an area 20 high, a 13-pixel mark starts 3 pixels down.
  const Integer top = FWordWrap ? R.Top + 1 : R.Top + (R.Height() - size.cy) / 2;
  FButtonRect = TRect(R.Left, top, R.Left + size.cx, top + size.cy);
  // With a 13-pixel mark at left 0 and S(5) giving 5, the text area starts at 16.
  // CalculateAutoSize repeats this offset and must stay in step.
  R.Left = FButtonRect.Right + S(5) - 2;
}

void TZCLCheckBoxSubClass::MeasureText(const TRect& R, TSize& Size) {
  TCanvas* canvas = MeasureCanvas();
  AssignCanvasFont(canvas, GetFont());
  TRect r = R;
  // Leaves room for the focus frame, which CalculateTextRect draws out by 2 and 1 pixels around
  // the text.
  if (FShowCheckMark) r.Inflate(-2, -1);
  r.Bottom = r.Top + 2;
  UINT flags = DT_CALCRECT | DT_NOPREFIX;
  flags |= FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  if (r.Right < r.Left) r.Right = r.Left;
  // DT_CALCRECT draws nothing but overwrites r, so the origin is kept to turn the result back into
  // a size.
  const Integer left = r.Left, top = r.Top;
  CanvasDrawText(canvas, r, FCaption, flags);
  Size = TSize(r.Right - left, r.Bottom - top);
  if (FCaption.empty()) Size.cx = 0;
  // Wrapped text, or text measured as zero high, gets at least the height of one line, so an empty
  // caption does not collapse the box.
  if (FWordWrap || Size.cy == 0) Size.cy = std::max(Size.cy, CanvasTextSize(canvas, u"Qq").cy);
}

void TZCLCheckBoxSubClass::CalculateTextRect(const TRect& R) {
  MeasureText(R, FTextSize);
  // Text wider than the area is cut to the area's width, and DrawContent then ends it with an
  // ellipsis. The max keeps a negative width from turning the rectangle inside out.
  const Integer w = std::max(0, std::min(FTextSize.cx, R.Width()));
  TRect text = R;
  switch (FAlignment) {
    case taRightJustify: text.Left = R.Right - w; break;
    case taCenter: text.Left = R.Left + (R.Width() - w) / 2; break;
    default: break;
  }
  text.Right = text.Left + w;
  text.Top = R.Top + (R.Height() - FTextSize.cy) / 2;
  text.Bottom = text.Top + FTextSize.cy;
  // Lifts the centred text by one pixel: text 13 high in an area of 20 gets top 3, then 2.
  text.Offset(0, -1);
  FTextRect = text;
  // Without visible text the focus frame sits inside the mark, or covers the whole box if that
  // leaves nothing. With text and a mark it surrounds the text, clipped to the box. With text but
  // no mark it is empty, so IsHit can then match only the line.
  if (FTextRect.IsEmpty() || FCaption.empty()) {
    FFocusRect = FButtonRect;
    FFocusRect.Inflate(-2, -2);
    if (FFocusRect.IsEmpty()) FFocusRect = FBounds;
  } else if (FShowCheckMark) {
    TRect focus = FTextRect;
    focus.Inflate(2, 1);
    FFocusRect = TRect(std::max(focus.Left, FBounds.Left), std::max(focus.Top, FBounds.Top),
                       std::min(focus.Right, FBounds.Right), std::min(focus.Bottom, FBounds.Bottom));
  } else {
    FFocusRect = TRect();
  }
}

void TZCLCheckBoxSubClass::CalculateLineRect(const TRect& R) {
  FLineRect = FShowLine ? CalculateEtchedLineRect(R) : TRect();
}

// Fills in only the dimensions passed as negative. A wanted width is measured in a 65535-pixel
// area; a given width limits wrapped text and so decides the height.
void TZCLCheckBoxSubClass::CalculateAutoSize(Integer& Width, Integer& Height) {
  const TSize mark = FShowCheckMark ? GetFrameSize() : TSize();
  TRect r(0, 0, Width < 0 ? 65535 : Width, 65535);
  if (FShowCheckMark) r.Left += mark.cx + S(5) - 2;
  TSize text;
  MeasureText(r, text);
  if (Height < 0) Height = std::max(text.cy + 2, Integer(mark.cy));
  if (Width < 0) {
    Width = text.cx;
    if (FShowCheckMark) {
      // A 13-pixel mark, S(5) of 5 and 40-pixel text give 40 + 9 + 13 = 62. The text area then
      // runs from 16 to 62, enough for the text and the 2 pixels a side that MeasureText takes
      // off.
      if (text.cx > 0) Width += S(5) + 4;
      Width += mark.cx;
    }
  }
}

void TZCLCheckBoxSubClass::DrawBackground(TCanvas* Canvas, const TRect& R) {
  if (!R.IsEmpty()) GetStyle()->DrawCheckMark(Canvas, R, FState, FCheckState);
}

void TZCLCheckBoxSubClass::DrawContent(TCanvas* Canvas) {
  if (!FCaption.empty()) {
    PrepareCanvas(Canvas);
    UINT flags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER;
    flags |= FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    // DT_VCENTER works on single-line text only; wrapped text relies on FTextRect being centred
    // already.
    flags |= FWordWrap ? DT_WORDBREAK : DT_SINGLELINE;
    TRect r = FTextRect;
    CanvasDrawText(Canvas, r, FCaption, flags);
  }
  // The line colours belong to TZCLStyleCheckBox and its descendants, so under any other style no
  // line is drawn.
  if (FShowLine)
    if (auto* style = dynamic_cast<TZCLStyleCheckBox*>(GetStyle()))
      DrawEtchedLine(Canvas, FLineRect, FTextRect, style->GetColorLine1(), style->GetColorLine2());
}

// ---- sub-control options --------------------------------------------------------------------

void TZCLCheckBoxSubControlOptions::SetEnabled(bool Value) {
  // FEnabled is stored before the control is touched, because GluedWindowProc compares against it
  // while control->SetEnabled is still running. FApplying marks the change as the box's own and is
  // cleared on an exception too, or later outside changes would go uncorrected.
  FEnabled = Value;
  if (TControl* control = GetControl(); control && control->GetEnabled() != Value) {
    FApplying = true;
    try {
      control->SetEnabled(Value);
    } catch (...) {
      FApplying = false;
      throw;
    }
    FApplying = false;
  }
}

void TZCLCheckBoxSubControlOptions::Align(TRect& OwnerRect) {
  auto* box = dynamic_cast<TZCLCustomCheckBox*>(GetOwner());
  if (box && GetPosition() == mBottom && box->GetShowCheckMark()) {
    // Lines the glued control up with the caption.
    const Integer dpi = box->GetCurrentPPI();
    // The base class aligns within an indented copy, and only the new bottom is taken over, so the
    // indent does not narrow the box's own area. With a frame 13 wide and 5 for the scaled gap,
    // the copy starts 18 pixels further right.
    const Integer indent = box->GetCheckBoxStyle()->GetTexture()->GetFrameWidth() + ScaleByDPI(5, dpi);
    TRect r = OwnerRect;
    r.Left += indent;
    inherited::Align(r);
    OwnerRect.Bottom = r.Bottom;
  } else {
    inherited::Align(OwnerRect);
  }
  if (box) box->UpdateSubControlEnabled();
}

void TZCLCheckBoxSubControlOptions::GluedWindowProc(TMessage& Message) {
  inherited::GluedWindowProc(Message);
  // Enabling the glued control from outside does not outlive the box's rule.
  if (Message.Msg == CM_ENABLEDCHANGED && !FApplying && GetControl() && GetControl()->GetEnabled() != FEnabled)
    SetEnabled(FEnabled);
}

// ---- custom check box -----------------------------------------------------------------------

const TMessageTable& TZCLCustomCheckBox::MessageTable() {
  // Built once, on the first call, and chained to the base table. The handlers pass their message
  // on themselves through InheritedMessage.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomCheckBox::CMEnabledChanged),
                                    VCL_MESSAGE(CM_TEXTCHANGED, &TZCLCustomCheckBox::CMTextChanged),
                                    VCL_MESSAGE(CM_VISIBLECHANGED, &TZCLCustomCheckBox::CMVisibleChanged),
                                    VCL_MESSAGE(WM_NCHITTEST, &TZCLCustomCheckBox::WMNCHitTest),
                                    VCL_MESSAGE(WM_MOVE, &TZCLCustomCheckBox::WMMove)});
  return table;
}

TZCLCustomCheckBox::TZCLCustomCheckBox(TComponent* AOwner) : TZCLCustomButton(AOwner) {}

TZCLCustomCheckBox::~TZCLCustomCheckBox() {
  Free(FSubControl);
  FSubControl = nullptr;
}

void TZCLCustomCheckBox::AfterConstruction() {
  // Not done in the constructor, where a virtual call would not reach a descendant's override.
  // Until this object exists Calculate returns at once, so the call at the end ensures a first
  // layout.
  FSubControl = CreateSubControlOptions();
  inherited::AfterConstruction();
  SetAutoSize(true);
  Calculate(GetClientRect());
}

void TZCLCustomCheckBox::DeclareProperties(TClassDeclaration<TZCLCustomCheckBox>& D) {
  // The defaults must match a newly made box, since streaming skips properties that equal them:
  // AutoSize is true because AfterConstruction turns it on, ShowCheckMark because the sub-class
  // field starts true.
  D.Property(u"Alignment", &TZCLCustomButton::GetAlignment, &TZCLCustomButton::SetAlignment).Default(taLeftJustify);
  D.Publish(u"Caption");
  D.Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(true);
  D.Property(u"Cursor", &TControl::GetCursor, &TControl::SetCursor)
      .Type(TypeInfoTCursor())
      .Stored(&TZCLCustomCheckBox::IsCursorStored);
  D.Property(u"ShowCheckMark", &TZCLCustomCheckBox::GetShowCheckMark, &TZCLCustomCheckBox::SetShowCheckMark)
      .Default(true);
  D.Property(u"ShowLine", &TZCLCustomCheckBox::GetShowLine, &TZCLCustomCheckBox::SetShowLine).Default(false);
  D.Property(u"Style", &TZCLCustomCheckBox::GetCheckBoxStyle, &TZCLCustomCheckBox::SetCheckBoxStyle);
  D.Property(u"Transparent", &TZCLCustomControl::GetTransparent, &TZCLCustomControl::SetTransparent).Default(false);
  D.Property(u"WordWrap", &TZCLCustomCheckBox::GetWordWrap, &TZCLCustomCheckBox::SetWordWrap).Default(false);
}

TZCLStyleButton* TZCLCustomCheckBox::CreateStyle() { return Create<TZCLStyleCheckBox>(static_cast<TObject*>(this)); }

TZCLCustomButtonSubClass* TZCLCustomCheckBox::CreateSubClass() { return new TZCLCheckBoxSubClass(this); }

TZCLCheckBoxSubControlOptions* TZCLCustomCheckBox::CreateSubControlOptions() {
  return new TZCLCheckBoxSubControlOptions(this);
}

TCheckBoxState TZCLCustomCheckBox::GetState() const {
  // Reads as unchecked while there is no sub-class; the getters below need one.
  return FSubClass ? GetCheckBoxSubClass()->GetCheckState() : cbUnchecked;
}

bool TZCLCustomCheckBox::GetShowCheckMark() const { return GetCheckBoxSubClass()->GetShowCheckMark(); }
bool TZCLCustomCheckBox::GetShowLine() const { return GetCheckBoxSubClass()->GetShowLine(); }
bool TZCLCustomCheckBox::GetWordWrap() const { return GetCheckBoxSubClass()->GetWordWrap(); }
void TZCLCustomCheckBox::SetShowLine(bool Value) { GetCheckBoxSubClass()->SetShowLine(Value); }
void TZCLCustomCheckBox::SetWordWrap(bool Value) { GetCheckBoxSubClass()->SetWordWrap(Value); }

bool TZCLCustomCheckBox::IsCursorStored() const {
  return GetCursor() != (GetShowCheckMark() ? crHandPoint : crDefault);
}

void TZCLCustomCheckBox::SetShowCheckMark(bool Value) {
  // Must come before the mark changes, as IsCursorStored compares with the default for the current
  // setting. A cursor still at its default follows the mark; a chosen one stays.
  if (!IsCursorStored()) SetCursor(Value ? crHandPoint : crDefault);
  GetCheckBoxSubClass()->SetShowCheckMark(Value);
  UpdateSubControlEnabled();
}

void TZCLCustomCheckBox::SetState(TCheckBoxState Value) {
  GetCheckBoxSubClass()->SetCheckState(Value);
  UpdateSubControlEnabled();
}

void TZCLCustomCheckBox::Toggle() {
  // GetChecked is true for cbChecked only, so without AllowGrayed a grayed box becomes checked.
  if (!FAllowGrayed) {
    SetChecked(!GetChecked());
    return;
  }
  switch (GetState()) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(cbGrayed); break;
    default: SetState(cbUnchecked); break;
  }
}

void TZCLCustomCheckBox::Click() {
  // Toggles first, so code run by the inherited Click sees the new state. Without a mark a click
  // changes no state.
  if (GetShowCheckMark()) Toggle();
  inherited::Click();
}

void TZCLCustomCheckBox::UpdateSubControlEnabled() {
  if (!FSubControl || !FSubClass) return;
  // Grayed counts as not checked. Without a mark there is nothing to check, so the box's own
  // Enabled decides.
  FSubControl->SetEnabled(GetEnabled() && (!GetShowCheckMark() || GetChecked()));
}

void TZCLCustomCheckBox::Calculate(const TRect& R) {
  if (!FSubClass || !FSubControl) return;
  const bool mark = GetShowCheckMark();
  // A box without a mark is a plain caption and takes no focus. This is set at each layout, so a
  // TabStop value set elsewhere lasts only until the next one.
  SetTabStop(mark);
  SetFocusOnClick(mark);
  TRect r = R;
  FSubControl->Align(r);
  FSubClass->Calculate(r);
}

bool TZCLCustomCheckBox::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (!FSubClass || !FSubControl) return true;
  const TAlign align = GetAlign();
  // The box picks its own width only if neither its alignment, wrapping nor the line calls for a
  // given one. With nothing glued, a box at alTop and 200 wide keeps the 200 and gets just its
  // height computed.
  const bool askWidth = align != alTop && align != alBottom && align != alClient && !GetWordWrap() && !GetShowLine();
  FSubControl->SubtractFromOwnerSize(NewWidth, NewHeight);
  Integer w = askWidth ? -1 : NewWidth, h = -1;
  GetCheckBoxSubClass()->CalculateAutoSize(w, h);
  NewWidth = w;
  NewHeight = h;
  FSubControl->AddToOwnerSize(NewWidth, NewHeight);
  return true;
}

void TZCLCustomCheckBox::ActionChange(TObject* Sender, bool CheckDefaults) {
  inherited::ActionChange(Sender, CheckDefaults);
  // With CheckDefaults set, a box that is already checked keeps its state; otherwise it takes the
  // action's.
  if (auto* action = dynamic_cast<TCustomAction*>(Sender))
    if (!CheckDefaults || !GetChecked()) SetChecked(action->GetChecked());
}

void TZCLCustomCheckBox::Loaded() {
  inherited::Loaded();
  // Properties arrive one by one while loading, so the rule is applied again once the final state
  // is known.
  UpdateSubControlEnabled();
}

void TZCLCustomCheckBox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (FSubControl) FSubControl->Notification(AComponent, Operation);
}

void TZCLCustomCheckBox::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  UpdateSubControlEnabled();
}

void TZCLCustomCheckBox::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (GetAutoSize()) AdjustSize();
}

void TZCLCustomCheckBox::CMVisibleChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (FSubControl) FSubControl->UpdateVisibility();
}

void TZCLCustomCheckBox::WMMove(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // A move leaves the client rectangle as it was; the layout is repeated only so that Align runs
  // again for the glued control.
  if (FSubControl && FSubControl->GetControl()) Calculate(GetClientRect());
}

bool TZCLCustomCheckBox::IsHit(const TPoint& P) {
  // While the box has the mouse captured, a press dragged off the mark still belongs to it.
  if (GetCaptureControl() == this) return true;
  TZCLCheckBoxSubClass* sub = GetCheckBoxSubClass();
  return sub->GetButtonRect().Contains(P) || sub->GetFocusRect().Contains(P) || sub->GetLineRect().Contains(P);
}

void TZCLCustomCheckBox::WMNCHitTest(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (GetComponentState().Contains(csDesigning) || !FSubClass) return;
  // LParam packs signed screen coordinates, which are negative on monitors left of or above the
  // primary one.
  const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
  // HTTRANSPARENT makes Windows try the windows of the same thread underneath, so the blank area
  // beside the caption does not block them. At design time the whole box stays clickable.
  if (!IsHit(p)) Message.Result = HTTRANSPARENT;
}

// ---- check box, radio box -------------------------------------------------------------------

void TZCLCheckBox::DeclareProperties(TClassDeclaration<TZCLCheckBox>& D) {
  D.Property(u"AllowGrayed", &TZCLCustomCheckBox::GetAllowGrayed, &TZCLCustomCheckBox::SetAllowGrayed).Default(false);
  // State carries the grayed value as well, so Checked is not stored a second time.
  D.Property(u"Checked", &TZCLCustomCheckBox::GetChecked, &TZCLCustomCheckBox::SetChecked).Stored(false);
  D.Property(u"State", &TZCLCustomCheckBox::GetState, &TZCLCustomCheckBox::SetState).Default(cbUnchecked);
  D.Property(u"SubControl", &TZCLCustomCheckBox::GetSubControl, &TZCLCustomCheckBox::SetSubControl);
}

void TZCLRadioBox::DeclareProperties(TClassDeclaration<TZCLRadioBox>& D) {
  D.Property(u"Checked", &TZCLCustomCheckBox::GetChecked, &TZCLCustomCheckBox::SetChecked).Default(false);
  D.Property(u"GroupIndex", &TZCLCustomCheckBox::GetGroupIndex, &TZCLCustomCheckBox::SetGroupIndex).Default(0);
  D.Property(u"SubControl", &TZCLCustomCheckBox::GetSubControl, &TZCLCustomCheckBox::SetSubControl);
}

TZCLStyleButton* TZCLRadioBox::CreateStyle() { return Create<TZCLStyleRadioBox>(static_cast<TObject*>(this)); }

// Clicking a checked radio box leaves it checked.
void TZCLRadioBox::Toggle() { SetChecked(true); }

// Unchecks siblings with the same GroupIndex before this box becomes checked: with boxes in groups
// 0, 0 and 1, checking the first clears only the second. Without a parent no other box is touched,
// and setting cbUnchecked can leave a group with none checked.
void TZCLRadioBox::SetState(TCheckBoxState Value) {
  if (GetState() == Value) return;
  if (Value == cbChecked && GetParent()) {
    TWinControl* parent = GetParent();
    for (Integer i = 0; i < parent->GetControlCount(); ++i) {
      auto* other = dynamic_cast<TZCLRadioBox*>(parent->GetControl(i));
      if (!other || other == this || other->FGroupIndex != FGroupIndex) continue;
      // Quietly: only the mark and the glued control follow.
      other->GetCheckBoxSubClass()->SetCheckState(cbUnchecked);
      other->UpdateSubControlEnabled();
    }
  }
  inherited::SetState(Value);
}

// ---- in-place check box ---------------------------------------------------------------------

void TZCLInplaceCheckBox::AfterConstruction() {
  inherited::AfterConstruction();
  // The base class has just turned AutoSize on. It goes off before the bounds are set, so that the
  // cell and not the caption decides the size.
  SetAutoSize(false);
  SetParent(FInfo.Parent);
  // Runs from the cell's text to its right edge: Bounds from 0 to 100 with text at 4 give left 4
  // and width 96.
  SetBounds(FInfo.TextBounds.Left, FInfo.Bounds.Top, FInfo.Bounds.Right - FInfo.TextBounds.Left,
            FInfo.Bounds.Height());
  OnClick = FInfo.OnApply;
  OnKeyDown = FInfo.OnKeyDown;
}

String TZCLInplaceCheckBox::InplaceGetValue() { return GetChecked() ? u"True" : u"False"; }

void TZCLInplaceCheckBox::InplaceSetValue(const String& Value) {
  Integer number = 0;
  // The text True or a non-zero integer checks the box, so 1 and -1 do, while 0 or other text
  // unchecks it. InplaceGetValue answers in words, so a 1 comes back as True.
  SetChecked(Value == u"True" || (TryStrToInt(Value, number) && number != 0));
  SetCaption(InplaceGetValue());
}

// ---- action link ----------------------------------------------------------------------------

bool TZCLCheckBoxActionLink::IsCheckedLinked() {
  auto* box = dynamic_cast<TZCLCustomCheckBox*>(FClient);
  // Counts as linked only while box and action agree on Checked.
  return inherited::IsCheckedLinked() && box && box->GetChecked() == CustomAction()->GetChecked();
}

void TZCLCheckBoxActionLink::SetChecked(bool Value) {
  if (auto* box = dynamic_cast<TZCLCustomCheckBox*>(FClient)) box->SetChecked(Value);
}

void TZCLCheckBoxActionLink::ActionChange(TBasicAction* Action, bool CheckDefaults) {
  inherited::ActionChange(Action, CheckDefaults);
  if (auto* box = dynamic_cast<TZCLCustomCheckBox*>(FClient)) box->ActionChange(Action, CheckDefaults);
}

void RegisterCheckBoxClasses() {
  RegisterPropertiesLazily<TZCLStyleCheckBox>();
  RegisterPropertiesLazily<TZCLStyleRadioBox>();
  RegisterPropertiesLazily<TZCLCustomCheckBox>();
  RegisterPropertiesLazily<TZCLCheckBox>();
  RegisterPropertiesLazily<TZCLRadioBox>();
  // TZCLInplaceCheckBox is not registered here; it is built in code from a TZCLInplaceInfo instead
  // of an owner.
  RegisterClasses({TZCLStyleCheckBox::StaticClass(), TZCLStyleRadioBox::StaticClass(), TZCLCheckBox::StaticClass(),
                   TZCLRadioBox::StaticClass()});
  RegisterActionLinkClass(TZCLCustomCheckBox::StaticClass(), TZCLCheckBoxActionLink::StaticClass());
}
