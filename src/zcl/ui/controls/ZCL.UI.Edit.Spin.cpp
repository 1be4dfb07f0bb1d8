/*
 * Steps a number or a time with two buttons, the arrow keys or the mouse wheel. The base turns
 * these inputs into a signed step count and passes it to the virtual Spin. The number edit keeps
 * the value in FValue, checks each new one against its options and then rewrites the text. Typed
 * text travels the other way: it sets the value at once, and the text is tidied only after a
 * pause. Two flags, FUpdatingText and FTextChanging, keep these directions from triggering each
 * other. The time edit has no such field, because the text of its inner edit is the time.
 */
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"

#include <algorithm>
#include <cmath>

#include "os/OS.Gdi.h"
#include "os/OS.Dialogs.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- spin buttons -------------------------------------------------------------------------------

void TZCLSpinButtonSubClass::DrawBackground(TCanvas* Canvas, const TRect& R) {
  // Tag holds the direction, -1 or 1, so both buttons share this class and differ only in the last
  // argument, 0 for down and 1 for up.
  GetStyle()->Draw(Canvas, R, GetState(), Tag > 0 ? 1 : 0);
}

void TZCLStyleSpinButton::InitializeTextures() { GetTexture()->InitializeDefault(u"EditBox.Textures.SpinButton"); }

// ---- the spin edit base -------------------------------------------------------------------------

const TMessageTable& TZCLCustomSpinEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomSpinEdit::CMEnabledChanged)});
  return table;
}

TZCLCustomSpinEdit::TZCLCustomSpinEdit(TComponent* AOwner) : TZCLCustomEdit(AOwner) {
  FDownButton = new TZCLSpinButtonSubClass(this);
  FDownButton->Tag = -1;
  FUpButton = new TZCLSpinButtonSubClass(this);
  FUpButton->Tag = 1;
  // Fast clicks step once per click: the control takes no double clicks.
  TControlStyle style = GetControlStyle();
  style.Exclude(csDoubleClicks);
  SetControlStyle(style);
}

TZCLCustomSpinEdit::~TZCLCustomSpinEdit() {
  Free(FRepeatTimer);
  Free(FUpButton);
  Free(FDownButton);
}

void TZCLCustomSpinEdit::BeforeDestruction() {
  // Stops the repeat while the object is still whole, so that no tick calls the virtual Spin
  // during destruction.
  SetAutoRepeat(false);
  inherited::BeforeDestruction();
}

void TZCLCustomSpinEdit::DeclareProperties(TClassDeclaration<TZCLCustomSpinEdit>& D) {
  D.Property(u"Anchors", &TZCLCustomSpinEdit::GetAnchors, &TZCLCustomSpinEdit::SetAnchors);
  D.Property(u"Enabled", &TZCLCustomSpinEdit::GetEnabled, &TZCLCustomSpinEdit::SetEnabled).Default(true);
  D.Property(u"ResourceCollection", &TZCLCustomSpinEdit::GetResourceCollection,
             &TZCLCustomSpinEdit::SetResourceCollection);
  D.Property(u"Style", &TZCLCustomSpinEdit::GetStyle, &TZCLCustomSpinEdit::SetStyle);
  D.Property(u"StyleButton", &TZCLCustomSpinEdit::GetStyleButton, &TZCLCustomSpinEdit::SetStyleButton);
  D.Property(u"TabOrder", &TZCLCustomSpinEdit::GetTabOrder, &TZCLCustomSpinEdit::SetTabOrder).Default(-1);
  D.Event(u"OnChange", &TZCLCustomSpinEdit::OnChange);
}

void TZCLCustomSpinEdit::Calculate(const TRect& R) {
  inherited::Calculate(R);
  if (!FDownButton || !GetStyleButton()) return;  // still being made
  const TSize frame = GetStyleButton()->GetTexture()->GetFrameSize();
  const TRect client = GetClientRect();
  // Each button has its own enabled flag, and MouseDown tests that flag rather than the control's
  // state, so it is renewed with every layout.
  for (TZCLSpinButtonSubClass* b : {FDownButton, FUpButton}) b->SetFlag(bfEnabled, GetEnabled());
  // The buttons take the texture frame's width at either end. With a frame of 15 and a client
  // width of 100 they cover 0..15 and 85..100, and GetInnerControlBounds leaves 15..85 for the
  // text.
  FDownButton->Calculate(TRect(0, 0, frame.cx, client.Height()));
  FUpButton->Calculate(TRect(client.Width() - frame.cx, 0, client.Width(), client.Height()));
}

void TZCLCustomSpinEdit::CalculateAutoHeight(Integer& Height) {
  Height = GetTextHeight() + 2;
  // The control is at least as tall as the button texture, even when the font is small.
  if (GetStyleButton()) Height = std::max(Height, GetStyleButton()->GetTexture()->GetFrameHeight());
}

void TZCLCustomSpinEdit::GetInnerControlBounds(TRect& R) {
  R = GetClientRect();
  if (FDownButton) {
    R.Left = FDownButton->GetBounds().Right;
    R.Right = FUpButton->GetBounds().Left;
  }
  // The inset grows with the screen scale: 2 pixels at 96 DPI become 3 at 144.
  const Integer inset = ScaleByDPI(2, GetCurrentPPI());
  R.Top += inset;
  R.Bottom -= inset;
}

void TZCLCustomSpinEdit::DrawContent(TCanvas* Canvas) {
  TRect clip = GetClientRect();
  // Keeps the buttons from painting over the border. The saved DC state is restored below, so the
  // clip does not affect later drawing.
  if (FBorders) clip.Inflate(-1, -1);
  const Integer saved = CanvasSaveDC(Canvas);
  IntersectClipRect(Canvas->GetHandle(), clip.Left, clip.Top, clip.Right, clip.Bottom);
  FDownButton->Draw(Canvas);
  FUpButton->Draw(Canvas);
  CanvasRestoreDC(Canvas, saved);
}

TZCLStyleButton* TZCLCustomSpinEdit::CreateStyleButton() {
  return Create<TZCLStyleSpinButton>(static_cast<TObject*>(this));
}

void TZCLCustomSpinEdit::SetAutoRepeat(bool Value) {
  // A repeated call with the same value leaves the running delay alone instead of starting it
  // again.
  if (FAutoRepeat == Value) return;
  FAutoRepeat = Value;
  // Counts ticks of 100 ms. Five are swallowed and the sixth steps, so a held button starts to
  // repeat after about 600 ms.
  FRepeatDelay = 5;
  if (Value) {
    if (!FRepeatTimer) FRepeatTimer = new TZCLTimer(TNotifyEvent(this, &TZCLCustomSpinEdit::RepeatTimerTick), 100, false);
    FRepeatTimer->SetEnabled(true);
  } else if (FRepeatTimer) {
    // The timer is disabled but kept, because this can run inside its own tick, where freeing it
    // would destroy the object that is making the call.
    FRepeatTimer->SetEnabled(false);
  }
}

void TZCLCustomSpinEdit::RepeatTimerTick(TObject*) {
  if (FRepeatDelay > 0) {
    --FRepeatDelay;
    return;
  }
  // Each tick moves ten steps while a button is held: with an increment of 1, that is 10 every 100
  // ms. If no button is held any more, the timer is turned off.
  if (FPressedButton)
    Spin(10 * ButtonDirection(FPressedButton));
  else
    SetAutoRepeat(false);
}

void TZCLCustomSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  const TPoint p(X, Y);
  if (Button == TMouseButton::Left) {
    for (TZCLSpinButtonSubClass* b : {FDownButton, FUpButton})
      if (b->GetBounds().Contains(p) && b->HasFlag(bfEnabled)) {
        FPressedButton = b;
        SetAutoRepeat(true);
      }
  }
  FDownButton->MouseDown(Button, p);
  FUpButton->MouseDown(Button, p);
}

void TZCLCustomSpinEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  FDownButton->MouseMove(Shift, TPoint(X, Y));
  FUpButton->MouseMove(Shift, TPoint(X, Y));
}

void TZCLCustomSpinEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  const TPoint p(X, Y);
  TZCLSpinButtonSubClass* pressed = FPressedButton;
  // Cleared before Spin, which can run the user's OnChange. If ticks arrive during that handler,
  // they find no pressed button and do not step further.
  FPressedButton = nullptr;
  // A release over the same button gives a single step, but only while the start delay still runs.
  // After that, stepping is left to the timer.
  if (pressed && pressed->GetBounds().Contains(p) && (!FAutoRepeat || FRepeatDelay > 0))
    Spin(ButtonDirection(pressed));
  FDownButton->MouseUp(Button, p);
  FUpButton->MouseUp(Button, p);
  SetAutoRepeat(false);
}

void TZCLCustomSpinEdit::MouseLeave() {
  inherited::MouseLeave();
  // The point (-1, -1) lies outside both buttons, so neither goes on treating the pointer as being
  // over it.
  FDownButton->MouseMove(TShiftState(), TPoint(-1, -1));
  FUpButton->MouseMove(TShiftState(), TPoint(-1, -1));
}

void TZCLCustomSpinEdit::CMEnabledChanged(TMessage& Message) {
  DispatchFrom(&inherited::MessageTable(), Message);
  FullRefresh();
}

// ---- the number edit ----------------------------------------------------------------------------

namespace {
constexpr TZCLPersistentChanges kValueChange = 1;

// A variant that cannot be converted, a NaN and an infinity all become 0, so the comparisons and
// clamps below work on finite numbers only.
double VariantToDouble(const Variant& Value) {
  try {
    const double v = Value.AsDouble();
    return std::isfinite(v) ? v : 0;
  } catch (const Exception&) {
    return 0;
  }
}
}  // namespace

TZCLSpinEditOptionsValue::TZCLSpinEditOptionsValue(TZCLSpinEdit* AOwner) : FOwner(AOwner) {}

void TZCLSpinEditOptionsValue::DeclareProperties(TClassDeclaration<TZCLSpinEditOptionsValue>& D) {
  using C = TZCLSpinEditOptionsValue;
  D.Property(u"ValueType", &C::GetValueType, &C::SetValueType).Default(evtInteger);
  // Not streamed, because reading a stored limit goes through SetValue, which marks it as assigned
  // again.
  D.Property(u"AssignedValues", &C::GetAssignedValues, &C::SetAssignedValues).Stored(false);
  D.Property(u"DisplayFormat", &C::GetDisplayFormat, &C::SetDisplayFormat).Stored(&C::IsDisplayFormatStored);
  D.Property(u"FloatPrecision", &C::GetFloatPrecision, &C::SetFloatPrecision).Default(2);
  // These three properties share one getter and setter. The index is both the slot in FValues and
  // the member of the assigned set.
  D.Property(u"IncCount", seavIncCount, &C::GetValue, &C::SetValue).Stored(&C::IsIncCountStored);
  D.Property(u"MaxValue", seavMaxValue, &C::GetValue, &C::SetValue).Stored(&C::IsMaxValueStored);
  D.Property(u"MinValue", seavMinValue, &C::GetValue, &C::SetValue).Stored(&C::IsMinValueStored);
}

void TZCLSpinEditOptionsValue::SetAssignedValues(TZCLSpinEditAssignedValues Value) {
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  Changed(kValueChange);
}

void TZCLSpinEditOptionsValue::SetDisplayFormat(const String& Value) {
  // An empty format is replaced by one that shows the plain value, so clearing the property does
  // not blank the edit.
  const String format = Value.empty() ? String(u"%s") : Value;
  if (FDisplayFormat == format) return;
  FDisplayFormat = format;
  Changed(kValueChange);
}

// Out-of-range values are moved to the nearest end: 0 becomes 1 and 12 becomes 8.
void TZCLSpinEditOptionsValue::SetFloatPrecision(Integer Value) { FFloatPrecision = EnsureRange(Value, 1, 8); }

void TZCLSpinEditOptionsValue::SetValueType(TZCLSpinEditValueType Value) {
  if (FValueType == Value) return;
  FValueType = Value;
  // The stored limits and increment are converted before the owner is told, so that it checks its
  // value against numbers of the new type.
  for (Variant& v : FValues) v = ValidateType(v);
  Changed(kValueChange);
}

void TZCLSpinEditOptionsValue::SetValue(Integer Index, const Variant& Value) {
  BeginUpdate();
  try {
    // The flag is set even when the number stays the same. Setting MinValue to 0 while its slot
    // already holds 0 still switches the limit on.
    TZCLSpinEditAssignedValues assigned = FAssignedValues;
    assigned.Include(TZCLSpinEditAssignedValue(Index));
    SetAssignedValues(assigned);
    if (VariantToDouble(FValues[size_t(Index)]) != VariantToDouble(Value)) {
      FValues[size_t(Index)] = ValidateType(Value);
      const double minValue = VariantToDouble(FValues[seavMinValue]);
      const double maxValue = VariantToDouble(FValues[seavMaxValue]);
      // The limit set last wins and pushes the other along. With a range of 10..20, setting the
      // maximum to 5 also lowers the minimum to 5.
      if (Index == seavMaxValue && FAssignedValues.Contains(seavMinValue) && minValue > maxValue)
        FValues[seavMinValue] = FValues[seavMaxValue];
      if (Index == seavMinValue && FAssignedValues.Contains(seavMaxValue) && maxValue < minValue)
        FValues[seavMaxValue] = FValues[seavMinValue];
      Changed(kValueChange);
    }
  } catch (...) {
    // Balances BeginUpdate when a step throws; otherwise the object would stay in its updating
    // state.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Variant TZCLSpinEditOptionsValue::ValidateType(const Variant& Value) const {
  // The range is symmetric and fits a 32-bit integer, so the conversion below cannot overflow:
  // 3000000000 becomes 2147483647. Float values get the same bounds.
  const double v = std::clamp(VariantToDouble(Value), -2147483647.0, 2147483647.0);
  if (FValueType == evtFloat) return Variant(v);
  return Variant(Variant(v).AsInteger());
}

Variant TZCLSpinEditOptionsValue::Validate(const Variant& Value) const {
  double v = VariantToDouble(ValidateType(Value));
  // A limit counts only if it is assigned, so an unset maximum does not cap the value at its
  // stored number. The minimum is applied second and wins if the two cross, a case in which
  // std::clamp would be undefined.
  if (FAssignedValues.Contains(seavMaxValue)) v = std::min(VariantToDouble(FValues[seavMaxValue]), v);
  if (FAssignedValues.Contains(seavMinValue)) v = std::max(VariantToDouble(FValues[seavMinValue]), v);
  if (FValueType == evtFloat) {
    // Rounds to the chosen number of digits. With a precision of 2 the scale is 100, so 1.236
    // becomes 123.6, then 124, then 1.24.
    const double scale = std::pow(10.0, FFloatPrecision);
    v = std::round(v * scale) / scale;
  }
  return ValidateType(Variant(v));
}

void TZCLSpinEditOptionsValue::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZCLSpinEditOptionsValue*>(Source);
  if (!source) return inherited::DoAssign(Source);
  // The type goes first, so that the limits that follow are converted to the right kind of number.
  SetValueType(source->FValueType);
  SetMaxValue(source->GetMaxValue());
  SetMinValue(source->GetMinValue());
  SetIncCount(source->GetIncCount());
  SetDisplayFormat(source->FDisplayFormat);
  SetFloatPrecision(source->FFloatPrecision);
  // Copied last, because a limit set through SetValue is marked as assigned. This puts back the
  // source's own choice of active limits.
  SetAssignedValues(source->FAssignedValues);
}

void TZCLSpinEditOptionsValue::DoChanged(TZCLPersistentChanges) {
  if (!FOwner) return;
  if (FOwner->FInnerControl) FOwner->UpdateInnerControl();
  // Checks the current value again under the new options. SetValue returns early if nothing
  // changed, so the text is refreshed separately for changes such as a new display format.
  FOwner->SetValue(FOwner->FValue);
  FOwner->UpdateDisplayText();
}

TZCLSpinEdit::TZCLSpinEdit(TComponent* AOwner) : TZCLCustomSpinEdit(AOwner) {
  FOptionsValue = new TZCLSpinEditOptionsValue(this);
}

TZCLSpinEdit::~TZCLSpinEdit() {
  Free(FApplyTimer);
  // Holds the timer that ApplyTyping retired, if no typing came afterwards to free it.
  Free(FSpentTimer);
  Free(FOptionsValue);
}

void TZCLSpinEdit::DeclareProperties(TClassDeclaration<TZCLSpinEdit>& D) {
  D.Property(u"Align", &TZCLSpinEdit::GetAlign, &TZCLSpinEdit::SetAlign).Default(alNone);
  D.Property(u"OptionsValue", &TZCLSpinEdit::GetOptionsValue, &TZCLSpinEdit::SetOptionsValue);
  D.Property(u"Value", &TZCLSpinEdit::GetValue, &TZCLSpinEdit::SetValue).Stored(&TZCLSpinEdit::IsValueStored);
  D.Event(u"OnGetDisplayText", &TZCLSpinEdit::OnGetDisplayText);
  D.Event(u"OnKeyDown", &TZCLSpinEdit::OnKeyDown);
  D.Event(u"OnKeyPress", &TZCLSpinEdit::OnKeyPress);
  D.Event(u"OnKeyUp", &TZCLSpinEdit::OnKeyUp);
}

bool TZCLSpinEdit::IsValueStored() const { return VariantToDouble(FValue) != 0; }

void TZCLSpinEdit::SetOnGetDisplayText(TZCLEditGetDisplayTextEvent Value) {
  OnGetDisplayText = Value;
  if (!InnerFocused()) UpdateDisplayText();
}

bool TZCLSpinEdit::InnerFocused() const { return FInnerControl && FInnerControl->Focused(); }

void TZCLSpinEdit::SetValue(const Variant& Value) {
  // The options do not exist until the constructor body has run; before that, a value is taken
  // unchecked.
  const Variant v = FOptionsValue ? FOptionsValue->Validate(Value) : Value;
  // The type is compared as well as the number, so that an integer 5 is replaced by a float 5
  // after the value type changes.
  if (v.VarType() == FValue.VarType() && v == FValue) return;
  FValue = v;
  // During typing the text is left alone. Rewriting it now would disturb the caret and half-typed
  // input such as "1.".
  if (!FTextChanging) UpdateDisplayText();
  // Values read while the form is loading are not reported as changes.
  if (!GetComponentState().Contains(csLoading)) Changed();
}

void TZCLSpinEdit::Spin(Integer Delta) {
  // With a value of 7 and an increment of 5, one step gives 12 and a repeat tick of ten steps
  // gives 57. SetValue then applies the limits.
  SetValue(Variant(VariantToDouble(FValue) + Delta * VariantToDouble(FOptionsValue->GetIncCount())));
  if (auto* e = GetInnerEdit()) e->SelectAll();
}

String TZCLSpinEdit::FormatValue() const {
  // unused
  if (FOptionsValue->GetValueType() == evtFloat)
    return FormatFloat(u"0." + String(size_t(FOptionsValue->GetFloatPrecision()), u'0'), VariantToDouble(FValue),
                       FormatSettings);
  return IntToStr(Int64(VariantToDouble(FValue)));
}

// With the focus the edit shows the bare number, ready for editing. Without it, the display format
// is applied first and OnGetDisplayText can then replace the result.
void TZCLSpinEdit::UpdateDisplayText() {
  TZCLInnerEdit* e = GetInnerEdit();
  if (!e || !FOptionsValue) return;
  // Marks the new text as coming from the value, so that InnerEditChange does not parse it back
  // and start the typing delay again.
  FUpdatingText = true;
  try {
    if (InnerFocused()) {
      const Integer caret = e->GetCaretPos();
      e->SetText(FormatValue());
      e->Select(caret, caret);
    } else {
      String text = FormatValue();
      try {
        text = Format(FOptionsValue->GetDisplayFormat(), {text});
      } catch (const Exception&) {
        // A display format that takes no string shows the plain number.
      }
      if (OnGetDisplayText) OnGetDisplayText(this, FValue, text);
      e->SetText(text);
    }
  } catch (...) {
    // Reset on failure too, since a flag left set by a throwing event handler would make the edit
    // ignore all later typing.
    FUpdatingText = false;
    throw;
  }
  FUpdatingText = false;
}

TWinControl* TZCLSpinEdit::CreateInnerControl() {
  auto* e = Create<TZCLInnerEdit>(static_cast<TComponent*>(this));
  e->SetCenterText(true);
  e->SetText(u"0");
  // Hooked up after the initial text is set, so that creating the control does not count as
  // typing.
  e->OnChange = TNotifyEvent(this, &TZCLSpinEdit::InnerEditChange);
  e->OnPaste = TNotifyEvent(this, &TZCLSpinEdit::InnerEditPaste);
  return e;
}

void TZCLSpinEdit::UpdateInnerControl() {
  inherited::UpdateInnerControl();
  if (auto* e = GetInnerEdit(); e && FOptionsValue)
    e->SetInputMask(FOptionsValue->GetValueType() == evtFloat ? eimFloat : eimInteger);
}

void TZCLSpinEdit::InnerEditChange(TObject*) {
  // Only text changed by the user in a focused edit is treated as input.
  if (FUpdatingText || !InnerFocused()) return;
  FTextChanging = true;
  try {
    // Each change throws away the old timer, so the 750 ms wait starts again from the latest
    // keystroke.
    Free(FApplyTimer);
    FApplyTimer = nullptr;
    Free(FSpentTimer);
    FSpentTimer = nullptr;
    // Text that is not yet a number, such as a lone minus sign, counts as 0. The text itself stays
    // as typed, because FTextChanging is set.
    SetValue(Variant(double(StrToFloatDef(GetInnerEdit()->GetText(), 0, FormatSettings))));
    FApplyTimer = new TZCLTimer(TNotifyEvent(this, &TZCLSpinEdit::ApplyTyping), 750, true);
  } catch (...) {
    FTextChanging = false;
    throw;
  }
  FTextChanging = false;
}

void TZCLSpinEdit::ApplyTyping(TObject*) {
  TZCLInnerEdit* e = GetInnerEdit();
  // Waits while text is selected or the edit is empty, since a rewrite would drop the selection or
  // put a number back while the user is clearing it.
  if (!e || e->GetSelLength() != 0 || e->GetText().empty()) return;  // tries again next tick
  // The timer is inside its own tick: stop it now, free it later.
  FApplyTimer->SetEnabled(false);
  // UpdateDisplayText below changes the text, but InnerEditChange then returns early, so this
  // timer is not freed while its tick is still running. The next typed change frees it.
  FSpentTimer = FApplyTimer;
  FApplyTimer = nullptr;
  const String typed = e->GetText();
  UpdateDisplayText();
  // The beep tells the user that the text was altered. With a maximum of 100, a typed 250 sets the
  // value to 100 at once, but the text changes, with the beep, only here.
  if (e->GetText() != typed) MessageBeep(0);
}

void TZCLSpinEdit::FocusChanged() {
  inherited::FocusChanged();
  const bool focused = InnerFocused();
  // Acts only when the inner edit really gains or loses the focus, so a repeated notice does not
  // select the text again in the middle of editing.
  if (focused == FHadFocus) return;
  FHadFocus = focused;
  UpdateDisplayText();
  if (focused) GetInnerEdit()->SelectAll();
}

void TZCLSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  switch (Key) {
    case VK_RETURN:
      // Commits what was typed; the key goes on to the dialog's default button like an edit's.
      UpdateDisplayText();
      break;
    case VK_UP:
      Spin(1);
      // Clearing the key stops it from also moving the caret.
      Key = 0;
      break;
    case VK_DOWN:
      Spin(-1);
      Key = 0;
      break;
    default:
      break;
  }
}

bool TZCLSpinEdit::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  // Steps only if the inherited handling did not use the wheel. The result is true either way,
  // which marks the wheel message as handled.
  if (!inherited::MouseWheel(Direction, Shift, MousePos)) Spin(Direction == mwdUp ? 1 : -1);
  return true;
}

// ---- the time edit ------------------------------------------------------------------------------

namespace {
Integer TimeFieldOf(StringView Text, size_t At) {
  // A field that is cut short or holds a non-digit counts as 0 as a whole, so "1x" gives 0 and not
  // 1.
  if (Text.size() < At + 2) return 0;
  Integer v = 0;
  for (size_t i = At; i < At + 2; ++i) {
    const Char c = Text[i];
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v;
}
}  // namespace

TZCLTimeFields ParseTimeText(StringView Text) {
  // The fields sit at fixed positions, and the separators at 2 and 5 are not looked at. "12:34"
  // gives 12, 34 and 0.
  return {TimeFieldOf(Text, 0), TimeFieldOf(Text, 3), TimeFieldOf(Text, 6)};
}

TZCLTimeFields NormalizeTime(Integer Hours, Integer Minutes, Integer Seconds) {
  // Going through total seconds carries between the fields: 10:-1:00 is 35940 seconds, or
  // 09:59:00. Totals below zero stop at midnight, while 23:59:60 wraps round to 00:00:00.
  const Int64 total = std::max<Int64>(Int64(Hours) * 3600 + Int64(Minutes) * 60 + Seconds, 0);
  return {Integer((total / 3600) % 24), Integer((total / 60) % 60), Integer(total % 60)};
}

String FormatTimeText(const TZCLTimeFields& Time) {
  auto two = [](Integer V) { return String{Char(u'0' + V / 10 % 10), Char(u'0' + V % 10)}; };
  return two(Time.Hours) + u":" + two(Time.Minutes) + u":" + two(Time.Seconds);
}

TZCLInnerTimeEdit::TZCLInnerTimeEdit(TComponent* AOwner) : TZCLInnerEdit(AOwner) {
  SetCenterText(true);
  SetMaxLength(8);
  // Turns the initial text into the full eight-character form, which the editing by position below
  // relies on.
  SetTimeText(GetText());
}

TDateTime TZCLInnerTimeEdit::GetTime() const {
  const TZCLTimeFields t = ParseTimeText(GetText());
  // EncodeTime raises an exception for fields out of range, so they are normalized first.
  const TZCLTimeFields n = NormalizeTime(t.Hours, t.Minutes, t.Seconds);
  return EncodeTime(Word(n.Hours), Word(n.Minutes), Word(n.Seconds), 0);
}

void TZCLInnerTimeEdit::SetTime(TDateTime Value) {
  if (double(Value) == double(GetTime())) return;
  Word h = 0, m = 0, s = 0, ms = 0;
  DecodeTime(Value, h, m, s, ms);
  SetTime(h, m, s);
}

void TZCLInnerTimeEdit::SetTime(Integer Hours, Integer Minutes, Integer Seconds) {
  const String text = FormatTimeText({Hours, Minutes, Seconds});
  // Skips equal text, so that setting the same time again does not cause a change notice.
  if (text != GetText()) SetText(text);
}

void TZCLInnerTimeEdit::SetTimeText(const String& Text) {
  const TZCLTimeFields t = ParseTimeText(Text);
  const TZCLTimeFields n = NormalizeTime(t.Hours, t.Minutes, t.Seconds);
  SetTime(n.Hours, n.Minutes, n.Seconds);
}

void TZCLInnerTimeEdit::Increment(bool Up) {
  const Integer caret = GetCaretPos();
  TZCLTimeFields t = ParseTimeText(GetText());
  const Integer delta = Up ? 1 : -1;
  // The caret picks the field: 0..2 hours, 3..5 minutes, beyond that seconds. Stepping the minutes
  // up from 10:59:00 carries to 11:00:00.
  if (caret <= 2)
    t.Hours += delta;
  else if (caret <= 5)
    t.Minutes += delta;
  else
    t.Seconds += delta;
  const TZCLTimeFields n = NormalizeTime(t.Hours, t.Minutes, t.Seconds);
  SetTime(n.Hours, n.Minutes, n.Seconds);
  Select(caret, caret);
}

void TZCLInnerTimeEdit::ClearSelection() {
  const Integer start = GetSelStart(), length = GetSelLength();
  String text = GetText();
  // Separators in the selection are overwritten too, but parsing skips them and formatting puts
  // them back. Clearing "2:3" in "12:34:56" gives "10004:56", which becomes 10:04:56.
  for (Integer i = start; i < start + length && i < Integer(text.size()); ++i) text[size_t(i)] = u'0';
  SetTimeText(text);
  Select(start, start);
}

void TZCLInnerTimeEdit::KeyPress(Char& Key) {
  if (Key >= u'0' && Key <= u'9') {
    Integer p = GetSelStart();
    if (GetSelLength() > 0) ClearSelection();
    String text = GetText();
    // Typing overwrites and steps over a separator. With the caret at 2 in "12:34:56", a 7 lands
    // at 3 and makes "12:74:56", which normalizes to 13:14:56.
    if (p < Integer(text.size()) && text[size_t(p)] == u':') ++p;
    if (p < Integer(text.size())) {
      text[size_t(p)] = Key;
      SetTimeText(text);
      Select(p + 1, p + 1);
    }
  }
  // Drops the character in every case, so the edit does not insert it a second time or accept
  // anything but digits.
  Key = 0;
}

void TZCLInnerTimeEdit::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_BACK:
      // Without a selection, the character before the caret is selected and turned into 0.
      // ClearSelection leaves the caret at its start, so repeated presses move left.
      if (GetSelLength() == 0 && GetCaretPos() > 0) Select(GetCaretPos() - 1, GetCaretPos());
      ClearSelection();
      Key = 0;
      return;
    case VK_DELETE:
      if (GetSelLength() == 0) Select(GetCaretPos(), std::min<Integer>(GetCaretPos() + 1, Integer(GetText().size())));
      ClearSelection();
      Key = 0;
      return;
    case VK_UP:
    case VK_DOWN:
      Increment(Key == VK_UP);
      Key = 0;
      return;
    default:
      inherited::KeyDown(Key, Shift);
  }
}

void TZCLTimeEdit::DeclareProperties(TClassDeclaration<TZCLTimeEdit>& D) {
  D.Property(u"Time", &TZCLTimeEdit::GetTime, &TZCLTimeEdit::SetTime).Stored(&TZCLTimeEdit::IsTimeStored);
}

// Without an inner edit there is no text to read, and the time is reported as midnight.
TDateTime TZCLTimeEdit::GetTime() const { return FInnerControl ? GetInnerEdit()->GetTime() : TDateTime(0); }

void TZCLTimeEdit::SetTime(TDateTime Value) {
  if (auto* e = GetInnerEdit()) e->SetTime(Value);
}

void TZCLTimeEdit::Spin(Integer Delta) {
  // Only the sign of Delta is used, so a held button moves one unit per tick here and not ten.
  if (auto* e = GetInnerEdit()) e->Increment(Delta > 0);
}

TWinControl* TZCLTimeEdit::CreateInnerControl() {
  auto* e = Create<TZCLInnerTimeEdit>(static_cast<TComponent*>(this));
  // Attached after construction, so the edit's own first 00:00:00 is not reported as a change.
  e->OnChange = TNotifyEvent(this, &TZCLTimeEdit::InnerEditChange);
  return e;
}

void RegisterSpinEditClasses() {
  RegisterPropertiesLazily<TZCLCustomSpinEdit>();
  RegisterPropertiesLazily<TZCLSpinEditOptionsValue>();
  RegisterPropertiesLazily<TZCLSpinEdit>();
  RegisterPropertiesLazily<TZCLTimeEdit>();
  // Only these classes are registered for creation by name. The shared base and the options object
  // need just their property tables.
  RegisterClasses({TZCLStyleSpinButton::StaticClass(), TZCLSpinEdit::StaticClass(), TZCLTimeEdit::StaticClass()});
}
