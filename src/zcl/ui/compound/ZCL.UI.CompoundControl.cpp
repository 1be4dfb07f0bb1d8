/*
 * Connects a window to the sub-class object that draws its content and reacts to input.
 * AfterConstruction makes that object and BeforeDestruction lets it go; outside that span
 * FSubClass is null, so the event methods test it before forwarding. Events arrive through
 * MessageTable or through overridden virtual methods. Where the inherited code handles an event
 * too, the order differs: keys reach the inherited code first, mouse buttons and moves reach the
 * sub-class first.
 */
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"

#include "os/OS.Input.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"

const TMessageTable& TZCLCompoundControl::MessageTable() {
  // A handler listed here stands in for the inherited one, so it calls InheritedMessage with the
  // parent's table when the inherited behaviour is still wanted. The two scroll handlers do not.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_CANCELMODE, &TZCLCompoundControl::CMCancelMode),
                                    VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLCompoundControl::CMEnabledChanged),
                                    VCL_MESSAGE(CM_FONTCHANGED, &TZCLCompoundControl::CMFontChanged),
                                    VCL_MESSAGE(CM_WANTSPECIALKEY, &TZCLCompoundControl::CMWantSpecialKey),
                                    VCL_MESSAGE(WM_HSCROLL, &TZCLCompoundControl::WMHScroll),
                                    VCL_MESSAGE(WM_VSCROLL, &TZCLCompoundControl::WMVScroll)});
  return table;
}

TZCLCompoundControl::TZCLCompoundControl(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  SetDoubleBuffered(true);
  SetBounds(GetLeft(), GetTop(), 320, 240);
}

void TZCLCompoundControl::DeclareProperties(TClassDeclaration<TZCLCompoundControl>& D) {
  D.Publish(u"DoubleBuffered").Default(true);
}

void TZCLCompoundControl::AfterConstruction() {
  // This cannot move to the constructor: CreateSubClass is pure virtual there and needs the
  // derived object. It precedes the inherited call so that events raised by that call already find
  // a sub-class.
  FSubClass = CreateSubClass();
  inherited::AfterConstruction();
  FullRefresh();
}

TZCLCompoundControl::~TZCLCompoundControl() = default;

void TZCLCompoundControl::BeforeDestruction() {
  // The sub-class goes first, before the owned components are dismantled.
  TZCLCompoundControlSubClass* subClass = FSubClass;
  // Cleared before the object is freed, so an event raised during its destruction finds null and
  // is not forwarded to a half-destroyed object.
  FSubClass = nullptr;
  Free(subClass);
  inherited::BeforeDestruction();
}

void TZCLCompoundControl::Loaded() {
  inherited::Loaded();
  FullRefresh();
}

TPoint TZCLCompoundControl::ControlClientToScreen(const TPoint& Point) {
  return HandleAllocated() ? ClientToScreen(Point) : Point;
}

TPoint TZCLCompoundControl::ControlScreenToClient(const TPoint& Point) {
  return HandleAllocated() ? ScreenToClient(Point) : Point;
}

bool TZCLCompoundControl::ContainerFocused() {
  if (!HandleAllocated()) return false;
  HWND focus = ::GetFocus();
  // A focused child window counts too, so the container still reports focus while a control inside
  // it has the keyboard.
  return focus && (focus == GetHandle() || ::IsChild(GetHandle(), focus));
}

void TZCLCompoundControl::ContainerSetMouseCapture(bool Value) {
  if (!HandleAllocated()) return;
  // ReleaseCapture drops the capture whichever window of the thread holds it, so it is called only
  // when this window is the holder.
  if (Value)
    ::SetCapture(GetHandle());
  else if (::GetCapture() == GetHandle())
    ::ReleaseCapture();
}

bool TZCLCompoundControl::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (!GetAutoSize() || !FSubClass || FSubClass->IsUpdateLocked()) return false;
  if (!FSubClass->CalculateAutoSize(NewWidth, NewHeight)) return false;
  // Adjusting an empty rectangle turns the border insets into a negative size. With insets of 2 on
  // each side the width is -4, and subtracting it makes a content width of 100 into 104.
  TRect frame;
  AdjustClientRect(frame);
  NewWidth -= frame.Width();
  NewHeight -= frame.Height();
  return true;
}

void TZCLCompoundControl::Paint() {
  if (FSubClass) FSubClass->Draw(GetCanvas());
}

void TZCLCompoundControl::BoundsChanged() {
  inherited::BoundsChanged();
  if (!FSubClass) return;
  TRect r = GetClientRect();
  AdjustClientRect(r);
  FSubClass->SetBounds(r);
}

void TZCLCompoundControl::UpdateState() {
  if (FSubClass) FSubClass->FullRefresh();
}

void TZCLCompoundControl::FocusChanged() {
  inherited::FocusChanged();
  if (FSubClass) FSubClass->FocusChanged();
}

void TZCLCompoundControl::SetTargetDPI(Integer Value) {
  if (!FSubClass) {
    inherited::SetTargetDPI(Value);
    return;
  }
  // The lock spans both DPI changes and the refresh. EndUpdate has to run once on either path:
  // without the release in the catch block the sub-class would stay locked and CanAutoSize would
  // go on returning false.
  FSubClass->BeginUpdate();
  try {
    inherited::SetTargetDPI(Value);
    FSubClass->SetTargetDPI(Value);
    FSubClass->FullRefresh();
  } catch (...) {
    FSubClass->EndUpdate();
    throw;
  }
  FSubClass->EndUpdate();
}

void TZCLCompoundControl::MouseLeave() {
  if (FSubClass) FSubClass->MouseLeave();
  inherited::MouseLeave();
}

bool TZCLCompoundControl::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  // The sub-class gets the wheel only if the inherited code did not take it. The result is true
  // either way, so the caller sees the wheel as handled even when nothing scrolled.
  if (!inherited::MouseWheel(Direction, Shift, MousePos) && FSubClass) FSubClass->MouseWheel(Direction, Shift);
  return true;
}

void TZCLCompoundControl::ResourceChanged() {
  if (GetComponentState().Contains(csDestroying)) return;
  if (FSubClass) {
    FSubClass->BeginUpdate();
    try {
      FSubClass->ResourceChanged();
    } catch (...) {
      FSubClass->EndUpdate();
      throw;
    }
    FSubClass->EndUpdate();
  }
  inherited::ResourceChanged();
}

void TZCLCompoundControl::Localize(const String& Section, const String& Name) {
  inherited::Localize(Section, Name);
  if (FSubClass) FSubClass->Localize(LangSubSection(Section, Name));
}

void TZCLCompoundControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  // The sub-class has first claim, and the inherited popup runs only while Handled is false.
  // DoGesture asks in the opposite order.
  if (FSubClass) FSubClass->ContextPopup(MousePos, Handled);
  if (!Handled) inherited::DoContextPopup(MousePos, Handled);
}

void TZCLCompoundControl::KeyDown(Word& Key, TShiftState Shift) {
  // Key is passed by reference, so the sub-class receives whatever the inherited handling left in
  // it, such as 0 for a key already consumed.
  inherited::KeyDown(Key, Shift);
  if (FSubClass) FSubClass->KeyDown(Key, Shift);
}

void TZCLCompoundControl::KeyPress(Char& Key) {
  inherited::KeyPress(Key);
  if (FSubClass) FSubClass->KeyPress(Key);
}

void TZCLCompoundControl::KeyUp(Word& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (FSubClass) FSubClass->KeyUp(Key, Shift);
}

void TZCLCompoundControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FSubClass) FSubClass->MouseDown(Button, Shift, X, Y);
  inherited::MouseDown(Button, Shift, X, Y);
}

void TZCLCompoundControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FSubClass) FSubClass->MouseMove(Shift, X, Y);
  inherited::MouseMove(Shift, X, Y);
}

void TZCLCompoundControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (FSubClass) FSubClass->MouseUp(Button, Shift, X, Y);
  inherited::MouseUp(Button, Shift, X, Y);
}

void TZCLCompoundControl::CMCancelMode(TMessage& Message) {
  if (FSubClass && !FSubClass->GetDragAndDropController()->IsDropSourceActive())
    FSubClass->GetDragAndDropController()->Cancel();
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLCompoundControl::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (FSubClass) FSubClass->SetEnabled(GetEnabled());
}

void TZCLCompoundControl::CMFontChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  ResourceChanged();
}

void TZCLCompoundControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  inherited::DoGesture(EventInfo, Handled);
  if (!Handled && FSubClass) FSubClass->Gesture(EventInfo, Handled);
}

void TZCLCompoundControl::CMWantSpecialKey(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // A non-zero result means the inherited handler has claimed the key; the sub-class is asked only
  // when it has not.
  if (Message.Result == 0 && FSubClass)
    Message.Result = FSubClass->WantSpecialKey(static_cast<Word>(Message.WParam), KeyDataToShiftState(Message.LParam));
}

void TZCLCompoundControl::WMHScroll(TMessage& Message) {
  // The low word of WParam is the scroll code and the high word can carry a thumb position, hence
  // the mask: 0x00320005 gives code 5.
  if (FSubClass) FSubClass->ScrollHorizontally(static_cast<TScrollCode>(Message.WParam & 0xFFFF));
  Message.Result = 1;
}

void TZCLCompoundControl::WMVScroll(TMessage& Message) {
  if (FSubClass) FSubClass->ScrollVertically(static_cast<TScrollCode>(Message.WParam & 0xFFFF));
  Message.Result = 1;
}
