/*
 * Keeps an edit box's text in step with an inner platform edit and passes values through the
 * conversion of the input mask. Text set by code is converted to a value and back, stored, pushed
 * to the inner edit and then announced. Typed text travels the other way: it is stored as it
 * stands, announced, and normalised later by ValidateText. FUpdateLock separates the two paths, so
 * that writing to the inner edit does not come back as typing. Painting of text happens here just
 * while there is no inner control.
 */
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"

#include "os/OS.Text.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"

void TZCLCustomTextEdit::DeclareProperties(TClassDeclaration<TZCLCustomTextEdit>&) {}

void TZCLEdit::DeclareProperties(TClassDeclaration<TZCLEdit>& D) {
  // Defaults have to match the values a new edit starts with (an empty mask eimText, MaxLength 0),
  // since a property equal to its default is left out when the form is stored.
  D.Property(u"Borders", &TZCLEdit::GetBorders, &TZCLEdit::SetBorders).Default(true);
  D.Property(u"Buttons", &TZCLEdit::GetButtons, &TZCLEdit::SetButtons);
  D.Property(u"ButtonsImages", &TZCLEdit::GetButtonsImages, &TZCLEdit::SetButtonsImages);
  D.Publish(u"Color").Default(clWindow);
  D.Property(u"InputMask", &TZCLEdit::GetInputMask, &TZCLEdit::SetInputMask).Default(eimText);
  D.Property(u"MaxLength", &TZCLEdit::GetMaxLength, &TZCLEdit::SetMaxLength).Default(0);
  D.Property(u"PasswordChar", &TZCLEdit::GetPasswordChar, &TZCLEdit::SetPasswordChar).Default(false);
  D.Property(u"ReadOnly", &TZCLEdit::GetReadOnly, &TZCLEdit::SetReadOnly).Default(false);
  D.Property(u"ResourceCollection", &TZCLEdit::GetResourceCollection, &TZCLEdit::SetResourceCollection);
  D.Property(u"Style", &TZCLEdit::GetStyle, &TZCLEdit::SetStyle);
  D.Property(u"StyleButton", &TZCLEdit::GetStyleButton, &TZCLEdit::SetStyleButton);
  D.Property(u"Text", &TZCLEdit::GetText, &TZCLEdit::SetText);
  D.Property(u"TextHint", &TZCLEdit::GetTextHint, &TZCLEdit::SetTextHint);
  D.Event(u"OnChange", &TZCLEdit::OnChange);
}

// Changed raises no event while the form is loading, so a text that came from the form is
// announced once here.
void TZCLCustomTextEdit::Loaded() {
  inherited::Loaded();
  if (!FText.empty()) Changed();
}

void TZCLCustomTextEdit::Localize(const String& Section, const String& Name) {
  inherited::Localize(Section, Name);
  SetTextHint(LangGet(Section, Name + u".th", FTextHint));
}

void TZCLCustomTextEdit::SetInputMask(TZCLEditInputMask Value) {
  if (FInputMask == Value) return;
  FInputMask = Value;
  // The mask is handed to the inner edit before the text is normalised. Its change events are
  // ignored meanwhile, but OnChange still fires if the text becomes different, for example "abc"
  // turning into "0" under eimInteger.
  ++FUpdateLock;
  try {
    if (FInnerControl) UpdateInnerControl();
    ValidateText();
  } catch (...) {
    --FUpdateLock;
    throw;
  }
  --FUpdateLock;
}

void TZCLCustomTextEdit::SetMaxLength(Integer Value) {
  // The limit goes to the inner edit alone; a longer text already in FText is not cut here.
  if (FMaxLength == Value) return;
  FMaxLength = Value;
  if (FInnerControl) UpdateInnerControl();
}

void TZCLCustomTextEdit::SetPasswordChar(bool Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  if (FInnerControl) UpdateInnerControl();
}

void TZCLCustomTextEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  if (FInnerControl) UpdateInnerControl();
}

void TZCLCustomTextEdit::SetTextHint(const String& Value) {
  if (FTextHint == Value) return;
  FTextHint = Value;
  if (FInnerControl) UpdateInnerControl();
  Invalidate();
}

void TZCLCustomTextEdit::SetText(const String& Value) {
  if (Value == FText) return;
  // The round trip through the value gives the text its normal form: under eimInteger "007"
  // becomes "7" and "abc" becomes "0". The second comparison stops a text whose normal form is
  // already stored from raising OnChange.
  const String s = ValueToText(TextToValue(Value));
  if (s == FText) return;
  SetTextCore(s);
  if (FInnerControl) UpdateInnerControl();
  Changed();
}

void TZCLCustomTextEdit::ValidateText(TObject*) { SetText(ValueToText(TextToValue(FText))); }

void TZCLCustomTextEdit::SelectAll() {
  if (auto* e = GetInnerEdit()) e->SelectAll();
}
Integer TZCLCustomTextEdit::GetSelStart() const { return FInnerControl ? GetInnerEdit()->GetSelStart() : 0; }
void TZCLCustomTextEdit::SetSelStart(Integer Value) {
  if (auto* e = GetInnerEdit()) e->SetSelStart(Value);
}
Integer TZCLCustomTextEdit::GetSelLength() const { return FInnerControl ? GetInnerEdit()->GetSelLength() : 0; }
void TZCLCustomTextEdit::SetSelLength(Integer Value) {
  if (auto* e = GetInnerEdit()) e->SetSelLength(Value);
}
void TZCLCustomTextEdit::SetSelText(const String& Value) {
  if (auto* e = GetInnerEdit()) e->SetSelText(Value);
  SetText(FText);
}

void TZCLCustomTextEdit::InplaceSetFocus() {
  SetFocus();
  SelectAll();
}

String TZCLCustomTextEdit::GetDisplayText(const String& Text) {
  // One x per character, the same sign the inner edit gets, so "abc" shows as "xxx".
  return FPasswordChar ? String(Text.size(), u'x') : Text;
}

bool TZCLCustomTextEdit::DoCustomDraw(TCanvas* Canvas) {
  bool handled = false;
  if (OnCustomDraw) OnCustomDraw(this, Canvas, FTextRect, handled);
  return handled;
}

void TZCLCustomTextEdit::DrawText(TCanvas* Canvas) {
  AssignTextDrawParams(Canvas);
  TRect r = FContentRect;
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  // The hint gives way as soon as the edit has the focus, even while the text is still empty.
  if (Focused() || !FText.empty()) {
    CanvasDrawText(Canvas, r, GetDisplayText(FText), DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  } else {
    Canvas->GetFont()->SetColor(FStyle->GetColorTextDisabled()->GetAsColor());
    CanvasDrawText(Canvas, r, FTextHint, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void TZCLCustomTextEdit::Paint() {
  inherited::Paint();
  if (!FInnerControl && !DoCustomDraw(GetCanvas())) DrawText(GetCanvas());
}

void TZCLCustomTextEdit::UpdateInnerControl() {
  ++FUpdateLock;
  try {
    inherited::UpdateInnerControl();
    if (auto* e = GetInnerEdit()) {
      e->SetPasswordChar(FPasswordChar ? u'x' : Char(0));
      e->SetInputMask(FInputMask);
      e->SetMaxLength(FMaxLength);
      e->SetReadOnly(FReadOnly);
      // Writing an equal text again would move the caret, and this runs after each typed
      // character, through InnerEditChange.
      if (e->GetText() != FText) e->SetText(FText);
      e->SetTextHint(FTextHint);
    }
  } catch (...) {
    --FUpdateLock;
    throw;
  }
  --FUpdateLock;
}

void TZCLCustomTextEdit::SetInnerControlFocus() {
  auto* e = GetInnerEdit();
  if (!e) return;
  // The selection is read first because the inner edit selects everything when it gets the focus.
  // A selection that was there is put back; with none, that automatic one stays.
  const Integer start = e->GetSelStart(), length = e->GetSelLength();
  SafeSetFocus(e);
  if (length > 0) e->Select(start, start + length);
  Invalidate();
}

TWinControl* TZCLCustomTextEdit::CreateInnerControl() {
  auto* e = Create<TZCLInnerEdit>(static_cast<TComponent*>(this));
  e->OnChange = TNotifyEvent(this, &TZCLCustomTextEdit::InnerEditChange);
  // Pasting bypasses the check made for single keys, so the whole text is normalised afterwards:
  // "12a" pasted under eimInteger ends as "0".
  e->OnPaste = TNotifyEvent(this, &TZCLCustomTextEdit::ValidateText);
  return e;
}

void TZCLCustomTextEdit::InnerEditChange(TObject*) {
  if (FUpdateLock > 0) return;
  // The text is stored without conversion, or a lone "-" would turn into "0" before the digits
  // could be typed.
  SetTextCore(GetInnerEdit()->GetText());
  if (FInnerControl) UpdateInnerControl();
  Changed();
}

void TZCLCustomTextEdit::CalculateContent(const TRect& R) {
  // The custom draw event gets the full area, while text and inner edit use the area inside the
  // margin.
  FTextRect = R;
  FContentRect = R;
  const Integer d = ScaleByDPI(2, GetCurrentPPI());
  FContentRect.Inflate(-d, -d);
}

void RegisterTextEditClasses() {
  RegisterPropertiesLazily<TZCLCustomTextEdit>();
  RegisterPropertiesLazily<TZCLEdit>();
  RegisterClasses({TZCLEdit::StaticClass()});
}
