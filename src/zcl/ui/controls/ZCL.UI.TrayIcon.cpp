/*
 * Shows an icon in the taskbar's notification area and turns the shell's messages about it into
 * component events. The component holds the state, and while the icon is shown a change makes the
 * implementation object rebuild the whole shell record from it. Messages come back through a
 * hidden window to ProcessMouseMessage, which pairs presses with releases and separates single
 * from double clicks with a timer. At design time there is no implementation, so calls to it test
 * for null. RegisterTrayIconClasses must have run for a taskbar restart to be noticed.
 */
#include "zcl/ui/controls/ZCL.UI.TrayIcon.h"

#include <array>
#include <cstring>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Timers.h"
#include "os/OS.Tray.h"
#include "os/OS.Windows.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

// Zero until RegisterTrayIconClasses runs. WndProc tests for that, since message number 0 would
// otherwise be taken for the restart notice.
UINT GTaskbarCreated = 0;

TZCLTrayIconImpl* CreateShellImpl(TZCLTrayIcon* Owner) { return new TWinTrayIconImpl(Owner); }

// Moves within this time after adding the icon come from the icon appearing under the cursor.
constexpr UInt64 HoverGraceMs = 2000;

}  // namespace

// Read in the component's constructor, so replacing the factory affects only icons created
// afterwards.
TZCLTrayIconImplFactory ZCLTrayIconImplClass = &CreateShellImpl;

// ---- shell implementation -------------------------------------------------------------------------

struct TWinTrayIconImpl::TData {
  NOTIFYICONDATA Record;
};

TWinTrayIconImpl::TWinTrayIconImpl(TZCLTrayIcon* AOwner) : TZCLTrayIconImpl(AOwner) {
  // Not message-only: the shell's restart notice is broadcast to top-level windows.
  FWindow = AllocateMessageWindow(TZCLWndMethod(this, &TWinTrayIconImpl::WndProc), u"TZCLTrayIcon", false);
}

TWinTrayIconImpl::~TWinTrayIconImpl() { DestroyMessageWindow(FWindow); }

// Builds a complete record each time, so the caller only adds what is special to its action and
// nothing has to be remembered from earlier calls.
void TWinTrayIconImpl::Fill(TData& Data) {
  NOTIFYICONDATA& d = Data.Record;
  d = NOTIFYICONDATA();
  d.hWnd = FWindow;
  d.hIcon = FOwner->GetIcon()->GetHandle();
  d.uCallbackMessage = CallbackMessage;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  const String& id = FOwner->GetID();
  if (!id.empty()) {
    // The same ID is the same icon across runs: its identity is the MD5 digest of its UTF-8 text.
    const std::string utf8 = StringToUTF8(id);
    TZCLHashState state;
    TZCLHashMD5::Initialize(state);
    TZCLHashMD5::Update(state, utf8.data(), Integer(utf8.size()));
    std::array<Byte, 16> digest;
    TZCLHashMD5::Finalize(state, digest);
    // The digest bytes are taken lowest first: 01 02 03 04 give D1 = 0x04030201, and 05 06 give D2
    // = 0x0605. Changing this order would give existing IDs a different identity.
    d.guidItem.D1 =
        Cardinal(digest[0]) | Cardinal(digest[1]) << 8 | Cardinal(digest[2]) << 16 | Cardinal(digest[3]) << 24;
    d.guidItem.D2 = Word(digest[4] | digest[5] << 8);
    d.guidItem.D3 = Word(digest[6] | digest[7] << 8);
    std::memcpy(d.guidItem.D4, digest.data() + 8, 8);
    // With this flag the shell identifies the icon by the GUID instead of by window and number.
    d.uFlags |= NIF_GUID;
  }
  d.szTip = FOwner->GetHint().substr(0, MaxTrayTip);
}

void TWinTrayIconImpl::Update(Integer Action) {
  TData data;
  Fill(data);
  // Starts the grace time for mouse moves. It is set before the shell is called, so a move that
  // the new icon causes already finds it.
  if (Action == TrayIconAdd) FOwner->FAddedTick = GetTickCount64();
  Shell_NotifyIcon(DWORD(Action), &data.Record);
}

void TWinTrayIconImpl::ShowBalloon(const String& Title, const String& Text, TZCLTrayIconBalloonKind Kind) {
  TData data;
  Fill(data);
  data.Record.uFlags |= NIF_INFO;
  data.Record.szInfo = Text.substr(0, MaxBalloonText);
  data.Record.szInfoTitle = Title.substr(0, MaxBalloonTitle);
  // Indexed by Kind, so the order must match the enumeration: none, info, warning, error.
  static constexpr DWORD Flags[] = {NIIF_NONE, NIIF_INFO, NIIF_WARNING, NIIF_ERROR};
  data.Record.dwInfoFlags = Flags[Kind];
  Shell_NotifyIcon(NIM_MODIFY, &data.Record);
}

void TWinTrayIconImpl::WndProc(TMessage& Message) {
  // An exception must not escape into the system code that called the window procedure. It goes to
  // the application's handler, or is dropped when there is no application object.
  try {
    // The callback carries the mouse or balloon message in the low word of LParam, hence the mask.
    if (GTaskbarCreated && Message.Msg == GTaskbarCreated)
      FOwner->ShellRestarted();
    else if (Message.Msg == CallbackMessage)
      FOwner->ProcessMouseMessage(UINT(Message.LParam & 0xFFFF));
  } catch (...) {
    if (Application) Application->HandleException(FOwner);
  }
  zcWndDefaultProc(FWindow, Message);
}

// ---- component ------------------------------------------------------------------------------------

TZCLTrayIcon::TZCLTrayIcon(TComponent* AOwner) : TZCLComponent(AOwner) {
  FIcon = new TIcon();
  FIcon->OnChange = TNotifyEvent(this, &TZCLTrayIcon::IconChanged);
  // Created disabled, with the system's double-click time as its interval; ButtonUp starts it.
  FClickTimer = new TZCLTimer(TNotifyEvent(this, &TZCLTrayIcon::ClickTimerHandler), GetDoubleClickTime(), false);
  if (!(AOwner && AOwner->GetComponentState().Contains(csDesigning))) FImpl = ZCLTrayIconImplClass(this);
}

void TZCLTrayIcon::BeforeDestruction() {
  // The icon must be removed while the implementation and its window still exist. The timer and
  // the mouse tracker are stopped next, because either could still call into this object.
  SetEnabled(false);
  FClickTimer->SetEnabled(false);
  TZCLMouseTracker::Forget(this);
  delete FImpl;
  FImpl = nullptr;
  inherited::BeforeDestruction();
}

TZCLTrayIcon::~TZCLTrayIcon() {
  // Already null after BeforeDestruction, in which case delete does nothing.
  delete FImpl;
  Free(FClickTimer);
  delete FIcon;
}

void TZCLTrayIcon::DeclareProperties(TClassDeclaration<TZCLTrayIcon>& D) {
  D.Property(u"Enabled", &TZCLTrayIcon::GetEnabled, &TZCLTrayIcon::SetEnabled).Default(false);
  D.Property(u"Hint", &TZCLTrayIcon::GetHint, &TZCLTrayIcon::SetHint);
  D.Property(u"Icon", &TZCLTrayIcon::GetIcon, &TZCLTrayIcon::SetIcon);
  D.Property(u"IconVisible", &TZCLTrayIcon::GetIconVisible, &TZCLTrayIcon::SetIconVisible).Default(false);
  D.Property(u"ID", &TZCLTrayIcon::GetID, &TZCLTrayIcon::SetID);
  D.Property(u"PopupMenu", &TZCLTrayIcon::GetPopupMenu, &TZCLTrayIcon::SetPopupMenu);
  D.Event(u"OnBallonHintClick", &TZCLTrayIcon::OnBallonHintClick);
  D.Event(u"OnClick", &TZCLTrayIcon::OnClick);
  D.Event(u"OnDblClick", &TZCLTrayIcon::OnDblClick);
  D.Event(u"OnMidClick", &TZCLTrayIcon::OnMidClick);
  D.Event(u"OnMouseEnter", &TZCLTrayIcon::OnMouseEnter);
  D.Event(u"OnMouseExit", &TZCLTrayIcon::OnMouseExit);
}

void TZCLTrayIcon::UpdateVisibility() {
  // FShown records what the shell was last told. Comparing with it sends one add or delete per
  // real change: setting Enabled while IconVisible is false sends nothing.
  const bool shown = FEnabled && FIconVisible;
  if (shown == FShown) return;
  FShown = shown;
  if (FImpl) FImpl->Update(shown ? TrayIconAdd : TrayIconDelete);
}

void TZCLTrayIcon::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateVisibility();
}

void TZCLTrayIcon::SetIconVisible(bool Value) {
  if (Value == FIconVisible) return;
  FIconVisible = Value;
  UpdateVisibility();
}

void TZCLTrayIcon::SetHint(const String& Value) {
  if (Value == FHint) return;
  FHint = Value;
  // A hidden icon just keeps the value; the next add picks it up through Fill.
  if (FShown && FImpl) FImpl->Update(TrayIconModify);
}

void TZCLTrayIcon::SetID(const String& Value) {
  if (Value == FID) return;
  FID = Value;
  if (FShown && FImpl) FImpl->Update(TrayIconModify);
}

// Copies into the component's own icon, so the caller keeps Value. The change event of that icon
// then leads to IconChanged, which updates the shell.
void TZCLTrayIcon::SetIcon(TIcon* Value) { FIcon->Assign(Value); }

void TZCLTrayIcon::IconChanged(TObject*) {
  if (FShown && FImpl) FImpl->Update(TrayIconModify);
}

void TZCLTrayIcon::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  // The menu belongs to someone else. The free notification lets Notification clear the pointer
  // when the menu is destroyed first, and the old menu is released from it before the switch.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TZCLTrayIcon::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TZCLTrayIcon::BalloonHint(const String& Title, const String& Text, TZCLTrayIconBalloonKind Kind) {
  if (FShown && FImpl) FImpl->ShowBalloon(Title, Text, Kind);
}

void TZCLTrayIcon::ShellRestarted() {
  // A restarted taskbar has lost its icons while FShown is still true, so UpdateVisibility would
  // see no change; the add is sent directly.
  if (FShown && FImpl) FImpl->Update(TrayIconAdd);
}

void TZCLTrayIcon::Click() {
  if (OnClick) OnClick(this);
}

void TZCLTrayIcon::DblClick() {
  if (FAllowDoubleClick && OnDblClick) OnDblClick(this);
}

void TZCLTrayIcon::MidClick() {
  if (OnMidClick) OnMidClick(this);
}

void TZCLTrayIcon::ProcessMouseMessage(UINT Message) {
  switch (Message) {
    case WM_MOUSEMOVE:
      // A tick of 0 means no grace is pending. For an icon added at 10000, a move at 10500 is
      // ignored and clears the tick, so the next move counts at once; a first move at 12000 or
      // later counts directly.
      if (FAddedTick == 0 || GetTickCount64() - FAddedTick >= HoverGraceMs) {
        // Remembered for IsMouseAtControl, and stored before the tracker learns of this object.
        GetCursorPos(FLastMousePos);
        TZCLMouseTracker::Instance()->Add(this);
      } else {
        FAddedTick = 0;
      }
      break;
    // The second press of a double click arrives as a DBLCLK message in place of a DOWN, so both
    // must mark the button as pressed; otherwise ButtonUp would ignore the second release.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      FPressedButtons |= LeftButton;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      FPressedButtons |= RightButton;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      FPressedButtons |= MiddleButton;
      break;
    case WM_LBUTTONUP:
      ButtonUp(LeftButton);
      break;
    case WM_RBUTTONUP:
      ButtonUp(RightButton);
      break;
    case WM_MBUTTONUP:
      ButtonUp(MiddleButton);
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBallonHintClick) OnBallonHintClick(this);
      break;
  }
}

void TZCLTrayIcon::ButtonUp(Byte Button) {
  // A release whose press was not seen (the icon appeared under a held button) is no click.
  if (!(FPressedButtons & Button)) return;
  FPressedButtons &= Byte(~Button);
  if (Button == RightButton) {
    TPoint p;
    if (FPopupMenu && GetCursorPos(p)) {
      // Without a foreground window of this process the menu would not close when the user clicks
      // elsewhere.
      if (Application) SetForegroundWindow(Application->GetHandle());
      FPopupMenu->SetAutoPopup(false);
      FPopupMenu->SetPopupComponent(this);
      FPopupMenu->Popup(p.X, p.Y);
    }
  } else if (Button == MiddleButton) {
    MidClick();
  } else if (OnDblClick && FAllowDoubleClick) {
    // A single click waits for the double-click time, so a double click never counts as one.
    if (!FClickTimer->GetEnabled()) {
      FClickTimer->SetTag(0);
      FClickTimer->SetEnabled(true);
    }
    // The tag counts releases. The first makes it 1 and leaves the timer running; a second within
    // the interval makes it 2 and is handled at once, without waiting for the timer.
    FClickTimer->SetTag(FClickTimer->GetTag() + 1);
    if (FClickTimer->GetTag() > 1) ClickTimerHandler(FClickTimer);
  } else {
    Click();
  }
}

void TZCLTrayIcon::ClickTimerHandler(TObject*) {
  // Timer and count are reset before an event is raised, so a handler that shows a dialog and lets
  // further clicks in starts from a clean state.
  FClickTimer->SetEnabled(false);
  const NativeInt count = FClickTimer->GetTag();
  FClickTimer->SetTag(0);
  if (count == 1)
    Click();
  else if (count >= 2)
    DblClick();
}

bool TZCLTrayIcon::IsMouseAtControl() {
  TPoint p;
  // The icon's rectangle is not asked for. The cursor counts as on the icon while it is exactly
  // where the last move message found it; moves over the icon refresh that point, and a move away
  // from it does not.
  return GetCursorPos(p) && p == FLastMousePos;
}

void TZCLTrayIcon::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TZCLTrayIcon::MouseLeave() {
  if (OnMouseExit) OnMouseExit(this);
}

Integer TZCLTrayIcon::GetCurrentDpi() { return GetSystemDPI(); }

void RegisterTrayIconClasses() {
  // The system returns the same number to every program that registers this name, which is how the
  // shell's broadcast is recognized.
  GTaskbarCreated = RegisterWindowMessage(u"TaskbarCreated");
  RegisterPropertiesLazily<TZCLTrayIcon>();
  RegisterClasses({TZCLTrayIcon::StaticClass()});
}
