/*
 * Implements edits and buttons that open a popup window, and a search box that reports text
 * changes after a pause. SetDroppedDown does the opening: it raises OnDropDown, asks
 * CreateDropDownWindow for a window and shows it. When the popup closes, DropDownClosed notes the
 * time and queues the freeing for later. FDropDown can therefore outlive the visible popup for a
 * moment, and FreeDropDownWindow is the common way to drop it. The arrow button exists only after
 * AfterConstruction. The search box has no popup; its timer delays DoChange until typing stops.
 */
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"

#include <algorithm>

#include "os/OS.Timers.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"

namespace {
// A closed drop-down does not open again sooner: the click that closed it must not reopen it.
constexpr DWORD ReopenDelay = 200;
}  // namespace

// ---- button sub-classes ---------------------------------------------------------------------

void TZCLCustomDropDownEditButtonSubClass::DrawBackground(TCanvas* Canvas, const TRect& R) {
  GetStyle()->GetTexture()->Draw(Canvas, R, FState + 5, true, 255);
}

void TZCLDropDownButtonSubClass::DrawBackground(TCanvas* Canvas, const TRect& R) {
  GetStyle()->Draw(Canvas, R, FState, 0);
}

// ---- drop-down edit -------------------------------------------------------------------------

const TMessageTable& TZCLCustomDropDownEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCustomDropDownEdit::CMEnabledChanged)});
  return table;
}

TZCLCustomDropDownEdit::TZCLCustomDropDownEdit(TComponent* AOwner) : TZCLCustomTextEdit(AOwner) {
  SetBounds(GetLeft(), GetTop(), 320, 240);
  SetDoubleBuffered(true);
  SetFocusOnClick(true);
}

TZCLCustomDropDownEdit::~TZCLCustomDropDownEdit() {
  Free(FButtonSubClass);
  FButtonSubClass = nullptr;
}

// The button is made here and not in the constructor because a virtual call in a C++ constructor
// would not reach an override such as the one in TZCLCustomDropDown. Methods that can run earlier
// test FButtonSubClass for null.
void TZCLCustomDropDownEdit::AfterConstruction() {
  FButtonSubClass = CreateDropDownButton();
  FButtonSubClass->OnClick = TZCLCustomButtonSubClass::TClickEvent(this, &TZCLCustomDropDownEdit::ArrowClick);
  inherited::AfterConstruction();
}

// Runs while the object is still complete, so an overridden FreeDropDownWindow is still reached.
// Removing the queued calls afterwards keeps a pending QueuedFreeDropDown from running on a
// destroyed control.
void TZCLCustomDropDownEdit::BeforeDestruction() {
  FreeDropDownWindow();
  TZCLMainThread::RemoveQueuedFor(this);
  inherited::BeforeDestruction();
}

// The defaults repeat what the constructor sets; change both together, or a form would load with a
// value other than the one it was saved with.
void TZCLCustomDropDownEdit::DeclareProperties(TClassDeclaration<TZCLCustomDropDownEdit>& D) {
  D.Property(u"DoubleBuffered", &TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered).Default(true);
  D.Property(u"FocusOnClick", &TZCLCustomControl::GetFocusOnClick, &TZCLCustomControl::SetFocusOnClick).Default(true);
  D.Event(u"OnDropDown", &TZCLCustomDropDownEdit::OnDropDown);
}

void TZCLCustomDropDownEdit::ArrowClick(TZCLCustomButtonSubClass*) { SetDroppedDown(true); }

// Takes in the content rectangle, so a click beside the arrow opens the popup too. The arrow
// itself works through ArrowClick.
bool TZCLCustomDropDownEdit::IsDropDownArea(Integer X, Integer Y) { return GetContentRect().Contains(TPoint(X, Y)); }

TZCLButtonSubClass* TZCLCustomDropDownEdit::CreateDropDownButton() {
  auto* button = new TZCLCustomDropDownEditButtonSubClass(this);
  button->HasArrow = true;
  button->Part = 2;
  return button;
}

TZCLPopupWindow* TZCLCustomDropDownEdit::CreateDropDownWindow() {
  return TCustomForm::CreateNew<TZCLPopupWindow>(this);
}

void TZCLCustomDropDownEdit::FreeDropDownWindow() {
  if (!FDropDown) return;
  TZCLPopupWindow* window = FDropDown;
  // The field is cleared before the window is freed, so a nested call during the destruction
  // returns at once. The event is detached for the same reason: a close raised from here must not
  // queue another free.
  FDropDown = nullptr;
  window->OnPopupClosed = TNotifyEvent();
  Free(window);
  // A control that is being destroyed needs no new layout or repaint.
  if (!GetComponentState().Contains(csDestroying)) {
    BoundsChanged();
    Invalidate();
  }
}

void TZCLCustomDropDownEdit::ShowDropDownWindow() {
  // The popup is placed against the client area in screen coordinates. With the origin at (100,
  // 50) and a client area of 320 by 24, the rectangle is (100, 50, 420, 74). Alignment is passed
  // as 1 for right, 2 for centre and 0 for anything else.
  const TRect client = GetClientRect();
  const TPoint origin = ClientToScreen(client.TopLeft());
  FDropDown->PopupUnderControl(TRect(origin.X, origin.Y, origin.X + client.Width(), origin.Y + client.Height()),
                               FDropDownAlignment == taRightJustify ? 1 : FDropDownAlignment == taCenter ? 2 : 0);
}

void TZCLCustomDropDownEdit::DoDropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TZCLCustomDropDownEdit::SetDroppedDown(bool Value) {
  if (Value == GetDroppedDown()) return;
  // With Value true, FDropDown can be set here only when the popup has closed but its queued
  // freeing has not run yet. The leftover window is then freed and nothing is opened by this call.
  if (!Value || FDropDown || !GetEnabled()) {
    FreeDropDownWindow();
    return;
  }
  // The handler runs before the window is made, so it can still prepare what will be shown. It may
  // also disable the control, hence the second test of the enabled state.
  DoDropDown();
  if (!GetEnabled()) return;
  // Unsigned difference: safe across the wrap of the tick count.
  if (FClosedOnce && DWORD(GetTickCount() - FClosedTick) < ReopenDelay) return;
  FDropDown = CreateDropDownWindow();
  // An override may decline by returning null, as TZCLDropDown does at design time or without a
  // control.
  if (!FDropDown) return;
  FDropDown->OnPopupClosed = TNotifyEvent(this, &TZCLCustomDropDownEdit::DropDownClosed);
  ShowDropDownWindow();
  BoundsChanged();
  Invalidate();
}

// Called from the popup's own event, so freeing the window here would destroy an object whose code
// is still running; the queue puts it off. The recorded tick drives the reopen delay: after a
// close at tick 1000, opening at 1150 is refused and at 1200 it is allowed.
void TZCLCustomDropDownEdit::DropDownClosed(TObject*) {
  FClosedTick = GetTickCount();
  FClosedOnce = true;
  TZCLMainThread::Queue(TThreadMethod(this, &TZCLCustomDropDownEdit::QueuedFreeDropDown), this);
}

void TZCLCustomDropDownEdit::QueuedFreeDropDown() { FreeDropDownWindow(); }

void TZCLCustomDropDownEdit::CalculateButtons(TRect& R) {
  inherited::CalculateButtons(R);
  if (!FButtonSubClass) return;
  TRect b = R;
  const Integer g = ScaleByDPI(1, GetCurrentPPI());
  b.Inflate(-g, -g);
  FButtonSubClass->SetFlag(bfEnabled, GetEnabled());
  FButtonSubClass->SetFlag(bfDown, GetDroppedDown());
  const TRect arrow(std::max(b.Left, b.Right - b.Height()), b.Top, b.Right, b.Bottom);
  FButtonSubClass->Calculate(arrow);
  R.Right = arrow.Left;
}

void TZCLCustomDropDownEdit::DrawContent(TCanvas* Canvas) {
  AssignCanvasFont(Canvas, GetFont());
  Canvas->GetFont()->SetColor(FStyle->GetTextColor(GetEnabled()));
  inherited::DrawContent(Canvas);
}

void TZCLCustomDropDownEdit::Paint() {
  inherited::Paint();
  if (FButtonSubClass) FButtonSubClass->Draw(GetCanvas());
}

// Focus inside the popup counts as focus of this control, so moving into the popup does not make
// it look unfocused. FindControl gives null for a window that is not a control of this program.
bool TZCLCustomDropDownEdit::Focused() {
  if (inherited::Focused()) return true;
  if (!FDropDown) return false;
  TWinControl* active = FindControl(GetFocus());
  return active && IsChildOrSelf(active, FDropDown);
}

TCursor TZCLCustomDropDownEdit::GetCursorAt(const TPoint& Point) {
  if (FButtonSubClass && FButtonSubClass->GetBounds().Contains(Point)) return crHandPoint;
  return inherited::GetCursorAt(Point);
}

// The button sees the press first. If the popup is open after a left click in the area, the
// inherited handling is skipped; if opening was refused, the press goes on as an ordinary click.
void TZCLCustomDropDownEdit::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  FButtonSubClass->MouseDown(Button, TPoint(X, Y));
  if (Button == TMouseButton::Left && IsDropDownArea(X, Y)) {
    SetDroppedDown(true);
    if (GetDroppedDown()) return;
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TZCLCustomDropDownEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The click may free the control.
  TZCLCustomDropDownEdit* self = nullptr;
  TZCLObjectLinks::RegisterWeakReference(this, self);
  FButtonSubClass->MouseUp(Button, TPoint(X, Y));
  if (!self) return;
  // self is a local variable, so the link has to be removed before the method returns; otherwise a
  // later destruction would write to a dead stack slot.
  TZCLObjectLinks::UnregisterWeakReference(self);
  inherited::MouseUp(Button, Shift, X, Y);
}

void TZCLCustomDropDownEdit::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  FButtonSubClass->MouseMove(Shift, TPoint(X, Y));
}

void TZCLCustomDropDownEdit::MouseLeave() {
  inherited::MouseLeave();
  // The point (-1, -1) lies outside the button, so it drops its hover state.
  if (FButtonSubClass) FButtonSubClass->MouseMove(TShiftState(), TPoint(-1, -1));
}

// Closes the popup on a change in either direction, before the inherited handling.
void TZCLCustomDropDownEdit::CMEnabledChanged(TMessage& Message) {
  FreeDropDownWindow();
  InheritedMessage(inherited::MessageTable(), Message);
}

// ---- drop-down button -----------------------------------------------------------------------

const TMessageTable& TZCLCustomDropDown::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_DIALOGKEY, &TZCLCustomDropDown::CMDialogKey)});
  return table;
}

// The 25 by 25 size replaces the larger one set by the base constructor. The AutoSize and Cursor
// values here must agree with the defaults in DeclareProperties.
TZCLCustomDropDown::TZCLCustomDropDown(TComponent* AOwner)
    : TZCLCustomDropDownEdit(AOwner), FGlyph(Create<TZCLGlyph>(static_cast<TObject*>(this))) {
  SetAutoSize(false);
  SetBounds(GetLeft(), GetTop(), 25, 25);
  SetCursor(crHandPoint);
}

TZCLCustomDropDown::~TZCLCustomDropDown() { Free(FGlyph); }

void TZCLCustomDropDown::DeclareProperties(TClassDeclaration<TZCLCustomDropDown>& D) {
  D.Publish(u"AutoSize").Default(false);
  D.Property(u"Caption", &TZCLCustomDropDown::GetButtonCaption, &TZCLCustomDropDown::SetButtonCaption);
  D.Property(u"Cursor", &TControl::GetCursor, &TControl::SetCursor).Type(TypeInfoTCursor()).Default(crHandPoint);
  D.Property(u"Glyph", &TZCLCustomDropDown::GetGlyphProperty, &TZCLCustomDropDown::SetGlyph)
      .Stored(&TZCLCustomDropDown::IsGlyphStored);
  D.Property(u"ImageIndex", &TZCLCustomDropDown::GetImageIndex, &TZCLCustomDropDown::SetImageIndex).Default(-1);
  D.Property(u"Images", &TZCLCustomEdit::GetButtonsImages, &TZCLCustomEdit::SetButtonsImages);
  D.Property(u"ResourceCollection", &TZCLCustomControl::GetResourceCollection,
             &TZCLCustomControl::SetResourceCollection);
  D.Property(u"Style", &TZCLCustomEdit::GetStyleButton, &TZCLCustomEdit::SetStyleButton);
}

TZCLStyleButton* TZCLCustomDropDown::CreateStyleButton() {
  return Create<TZCLStyleButton>(static_cast<TObject*>(this));
}

TZCLButtonSubClass* TZCLCustomDropDown::CreateDropDownButton() {
  auto* button = new TZCLDropDownButtonSubClass(this);
  button->HasArrow = true;
  return button;
}

void TZCLCustomDropDown::SetGlyph(TZCLGlyph* Value) { FGlyph->Assign(Value); }

bool TZCLCustomDropDown::IsGlyphStored() const { return !FGlyph->IsEmpty(); }

TZCLGlyph* TZCLCustomDropDown::GetGlyph() { return FGlyph && !FGlyph->IsEmpty() ? FGlyph : nullptr; }

void TZCLCustomDropDown::SetImageIndex(Integer Value) {
  if (FButtonSubClass->ImageIndex == Value) return;
  FButtonSubClass->ImageIndex = Value;
  FullRefresh();
}

// The button gets the whole rectangle; there is no separate text part as in the base edit.
void TZCLCustomDropDown::Calculate(const TRect& R) {
  if (!FButtonSubClass || !GetStyleButton()) return;  // still being made
  FButtonSubClass->SetFlag(bfEnabled, GetEnabled());
  FButtonSubClass->SetFlag(bfDown, GetDroppedDown());
  FButtonSubClass->Calculate(R);
}

void TZCLCustomDropDown::Paint() {
  AssignTextDrawParams(GetCanvas());
  if (FButtonSubClass) FButtonSubClass->Draw(GetCanvas());
}

void TZCLCustomDropDown::FocusChanged() {
  inherited::FocusChanged();
  if (FButtonSubClass) FButtonSubClass->SetFlag(bfFocused, Focused());
}

// The inherited handling goes first, so a key it sets to 0 reaches the button as 0. KeyUp works
// the other way round and lets the button see the key first.
void TZCLCustomDropDown::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  FButtonSubClass->KeyDown(Key);
}

void TZCLCustomDropDown::KeyUp(Word& Key, TShiftState Shift) {
  FButtonSubClass->KeyUp(Key);
  inherited::KeyUp(Key, Shift);
}

// The control must let its parent show through when the current button image has an alpha channel,
// so the flag is taken from the image before the inherited update.
void TZCLCustomDropDown::UpdateTransparency() {
  TZCLSkinImage* image = FStyleButton ? FStyleButton->GetTexture()->GetCurrentImage() : nullptr;
  SetTransparent(image && image->HasAlpha());
  inherited::UpdateTransparency();
}

// Shared by Enter and the caption's accelerator. Enter requires focus already, but the accelerator
// can come while another control has it, so focus is moved before the click.
void TZCLCustomDropDown::PressButton() {
  if (!Focused()) SetFocus();
  FButtonSubClass->Click();
}

// Enter is taken as a dialog key, because otherwise the form would give it to its default button.
// A result of 1 marks it as handled.
void TZCLCustomDropDown::CMDialogKey(TMessage& Message) {
  if (static_cast<Word>(Message.WParam) == VK_RETURN && Focused()) {
    PressButton();
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

bool TZCLCustomDropDown::DialogChar(TMessage& Message) {
  if (IsAccel(static_cast<Char>(Message.WParam), GetButtonCaption()) && CanFocus()) {
    PressButton();
    return true;
  }
  return inherited::DialogChar(Message);
}

// ---- drop-down of a control -----------------------------------------------------------------

void TZCLDropDown::DeclareProperties(TClassDeclaration<TZCLDropDown>& D) {
  D.Property(u"Control", &TZCLDropDown::GetControl, &TZCLDropDown::SetControl);
  D.Property(u"DropDownAlignment", &TZCLCustomDropDownEdit::GetDropDownAlignment,
             &TZCLCustomDropDownEdit::SetDropDownAlignment)
      .Default(taLeftJustify);
}

void TZCLDropDown::SetControl(TControl* Value) {
  if (FControl == Value) return;
  // Refuses this control itself and its parents: CreateDropDownWindow puts the control into the
  // popup, and FreeDropDownWindow makes it a child of this one, which would close a loop.
  if (Value && IsChildOrSelf(this, Value))
    throw EInvalidArgument(u"The %s cannot be used as child", {Value->GetName()});
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = Value;
  if (FControl) FControl->FreeNotification(this);
}

// Relies on the FreeNotification made in SetControl; without it FControl would dangle after the
// control is freed elsewhere.
void TZCLDropDown::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

// The popup borrows the control by becoming its parent, and AutoSize lets the window fit it.
// FreeDropDownWindow takes the control back.
TZCLPopupWindow* TZCLDropDown::CreateDropDownWindow() {
  if (GetComponentState().Contains(csDesigning) || !FControl) return nullptr;
  auto* window = TCustomForm::CreateNew<TZCLPopupWindow>(this);
  window->SetAutoSize(true);
  FControl->SetParent(window);
  FControl->SetVisible(true);
  return window;
}

void TZCLDropDown::FreeDropDownWindow() {
  // Must come before the inherited call, since a VCL window frees its child controls with it. The
  // control returns here hidden and unaligned, ready for the next opening.
  if (FDropDown && FControl && !GetComponentState().Contains(csDestroying) &&
      !GetComponentState().Contains(csDesigning)) {
    FControl->SetAlign(alNone);
    FControl->SetParent(this);
    FControl->SetVisible(false);
  }
  inherited::FreeDropDownWindow();
}

// The search looks into the linked control directly, so its contents are found even while the
// popup is closed.
void TZCLDropDownUIInsightAdapter::EnumChildren(TObject* Object, TZCLUIInsightSearchQueueBuilder* Builder) const {
  auto* dropDown = dynamic_cast<TZCLDropDown*>(Object);
  if (dropDown && dropDown->GetControl()) Builder->AddChildren(dropDown->GetControl());
}

bool TZCLDropDownUIInsightAdapter::MakeVisible(TObject*) const { return false; }

// ---- search box -----------------------------------------------------------------------------

void TZCLSearchEditStyleButton::InitializeTextures() { GetTexture()->InitializeDefault(u"EditBox.Textures.Cancel"); }

const TMessageTable& TZCLSearchEdit::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_WANTSPECIALKEY, &TZCLSearchEdit::CMWantSpecialKey)});
  return table;
}

TZCLSearchEdit::TZCLSearchEdit(TComponent* AOwner)
    : TZCLCustomTextEdit(AOwner),
      FDelayTimer(new TZCLTimer(TNotifyEvent(this, &TZCLSearchEdit::DelayTimerTick), 750, false)) {
  // The clear button must stay at index 0, where Changed looks for it. It starts hidden because
  // the text is empty.
  TZCLEditButton* clear = GetButtons()->Add(String());
  clear->SetVisible(false);
  clear->OnClick = TNotifyEvent(this, &TZCLSearchEdit::ClearClick);
}

TZCLSearchEdit::~TZCLSearchEdit() { Free(FDelayTimer); }

void TZCLSearchEdit::DeclareProperties(TClassDeclaration<TZCLSearchEdit>& D) {
  D.Property(u"Borders", &TZCLCustomEdit::GetBorders, &TZCLCustomEdit::SetBorders).Default(true);
  D.Property(u"ChangeDelay", &TZCLSearchEdit::GetChangeDelay, &TZCLSearchEdit::SetChangeDelay).Default(750);
  D.Property(u"FocusControl", &TZCLSearchEdit::GetFocusControl, &TZCLSearchEdit::SetFocusControl);
  D.Property(u"MaxLength", &TZCLCustomTextEdit::GetMaxLength, &TZCLCustomTextEdit::SetMaxLength).Default(0);
  D.Property(u"ResourceCollection", &TZCLCustomControl::GetResourceCollection,
             &TZCLCustomControl::SetResourceCollection);
  D.Property(u"Style", &TZCLCustomEdit::GetStyle, &TZCLCustomEdit::SetStyle);
  D.Property(u"StyleButton", &TZCLCustomEdit::GetStyleButton, &TZCLCustomEdit::SetStyleButton);
  D.Property(u"Text", &TZCLCustomTextEdit::GetText, &TZCLCustomTextEdit::SetText);
  D.Property(u"TextHint", &TZCLCustomTextEdit::GetTextHint, &TZCLCustomTextEdit::SetTextHint);
  D.Event(u"OnChange", &TZCLSearchEdit::OnChange);
}

TZCLStyleButton* TZCLSearchEdit::CreateStyleButton() {
  return Create<TZCLSearchEditStyleButton>(static_cast<TObject*>(this));
}

// The delay is kept between 0 and 5000 ms: -5 becomes 0 and 9000 becomes 5000.
void TZCLSearchEdit::SetChangeDelay(Integer Value) {
  FDelayTimer->SetInterval(Cardinal(std::clamp(Value, 0, 5000)));
}

void TZCLSearchEdit::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TZCLSearchEdit::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// Clearing is reported at once, without the delay; an already empty box reports nothing.
void TZCLSearchEdit::Clear() {
  if (GetText().empty()) return;
  SetText(String());
  DoChange();
}

void TZCLSearchEdit::ClearClick(TObject*) { Clear(); }

void TZCLSearchEdit::Changed() {
  if (GetButtons()->GetCount() > 0) GetButtons()->GetItem(0)->SetVisible(!GetText().empty());
  if (!GetComponentState().Contains(csLoading)) {
    // Switching the timer off and on restarts the count, so only a pause lets it fire. With a 750
    // ms delay and keys at 0, 300 and 600 ms, one tick comes at about 1350 ms. Text loaded from a
    // form does not start it.
    FDelayTimer->SetEnabled(false);
    FDelayTimer->SetEnabled(true);
  }
  Invalidate();
}

void TZCLSearchEdit::DoChange() {
  // Stopping the timer first keeps a change that is reported early, by Enter or Clear, from being
  // reported again by the tick.
  FDelayTimer->SetEnabled(false);
  inherited::DoChange();
}

void TZCLSearchEdit::DelayTimerTick(TObject*) { DoChange(); }

bool TZCLSearchEdit::CanFocusFocusControl() { return Focused() && FFocusControl && FFocusControl->CanFocus(); }

void TZCLSearchEdit::FocusFocusControl() {
  if (!CanFocusFocusControl()) return;
  IPtr<IZCLFocusableControl2> focusable;
  if (Supports(static_cast<TObject*>(FFocusControl), focusable))
    focusable->FocusFirstItem();
  else
    FFocusControl->SetFocus();
}

void TZCLSearchEdit::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_RETURN:
      // Enter reports a waiting change first; only with none waiting does it move on to the focus
      // control. The key is zeroed in all three cases.
      if (IsChangePending())
        DoChange();
      else if (CanFocusFocusControl())
        FocusFocusControl();
      else
        inherited::KeyDown(Key, Shift);
      Key = 0;
      break;
    case VK_ESCAPE:
      // Escape works in two steps: the first press clears the text, the next one leaves the box
      // for the focus control.
      if (!GetText().empty())
        Clear();
      else if (CanFocusFocusControl())
        FFocusControl->SetFocus();
      else
        inherited::KeyDown(Key, Shift);
      Key = 0;
      break;
    case VK_DOWN:
      FocusFocusControl();
      inherited::KeyDown(Key, Shift);
      break;
    default: inherited::KeyDown(Key, Shift); break;
  }
}

void TZCLSearchEdit::CMWantSpecialKey(TMessage& Message) {
  // Claims Escape only when KeyDown has a use for it, so that otherwise it can still cancel a
  // dialog. Keep this condition in step with the Escape case there.
  if (static_cast<Word>(Message.WParam) == VK_ESCAPE && (!GetText().empty() || CanFocusFocusControl())) {
    Message.Result = 1;
    return;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

// The custom base classes only declare properties; the classes that can be created by name from a
// form are those passed to RegisterClasses. The adapter ties the dialog search to TZCLDropDown.
void RegisterDropDownEditClasses() {
  RegisterPropertiesLazily<TZCLCustomDropDownEdit>();
  RegisterPropertiesLazily<TZCLCustomDropDown>();
  RegisterPropertiesLazily<TZCLDropDown>();
  RegisterPropertiesLazily<TZCLSearchEdit>();
  RegisterPropertiesLazily<TZCLSearchEditStyleButton>();
  RegisterClasses({TZCLDropDown::StaticClass(), TZCLSearchEdit::StaticClass(), TZCLSearchEditStyleButton::StaticClass()});
  TZCLUIInsight::Register<TZCLDropDownUIInsightAdapter>(TZCLDropDown::StaticClass());
}
