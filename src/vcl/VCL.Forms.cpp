/*
 * Ties windows, activation, modality, hints and the message loop together around two globals,
 * Screen and Application, that FormsInit creates and FormsFin takes down. A form enters Screen's
 * list in its constructor, reads its embedded resource in AfterConstruction and leaves the list
 * when destruction begins; activation moves it to the front of that list. Run pumps messages
 * through HandleMessage, and ShowModal runs the same pump in a nested loop until FModalResult is
 * set. When the queue is empty, Idle updates hints and actions and then waits. The globals are
 * tested for null because forms can be destroyed after they are cleared.
 */
#include "vcl/VCL.Forms.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "os/OS.Fonts.h"
#include "os/OS.Gdi.h"
#include "os/OS.Monitors.h"
#include "os/OS.Text.h"
#include "os/OS.Timers.h"
#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "os/OS.Icons.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.AppEvnts.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
// The class for new hint windows unless a hint request names another; when null, ActivateHint
// falls back to THintWindow.
TClass HintWindowClass = nullptr;

namespace {

// Set by CreateNew until the next form or data module constructor takes it.
bool GCreateNew = false;

// Both timers run on the application's one window, and WndProc tells them apart by these numbers,
// so they must differ.
constexpr UINT_PTR HintTimerId = 1;
constexpr UINT_PTR IdleTimerId = 2;
constexpr const Char* AppWindowClass = u"TApplication";

// GetKeyState sets the high bit of its signed result while the key is down, which makes the value
// negative.
bool IsKeyDown(int Key) { return GetKeyState(Key) < 0; }

// A control that is being destroyed, or sits on a parent that is, has no window to focus.
bool InDestruction(TControl* Control) {
  for (TControl* c = Control; c; c = c->GetParent())
    if (c->GetComponentState().Contains(csDestroying)) return true;
  return false;
}

// Reads the component resource named after Instance's class, when one is embedded.
void ReadClassResource(TComponent* Instance) {
  // The lookup uses the exact class name: a class without a resource of its own reads nothing
  // here, even if an ancestor has one.
  const String name = Instance->ClassName();
  if (!FindEmbeddedResource(name, u"RCDATA")) return;
  ReadComponentRes(name, Instance);
}

TRect MonitorWorkArea(HMONITOR Monitor) {
  MONITORINFO info;
  // A monitor that can no longer be queried gives an empty rectangle.
  if (!GetMonitorInfo(Monitor, info)) return TRect();
  return info.rcWork;
}

// The control, or the first parent, whose hint is on.
TControl* GetHintControl(TControl* Control) {
  while (Control && !Control->GetShowHint()) Control = Control->GetParent();
  // The search stops at the first control whose hint is on; if that control is being designed
  // there is no hint, and its parents are not tried.
  if (Control && Control->GetComponentState().Contains(csDesigning)) return nullptr;
  return Control;
}

// The hint of the control or of the first parent that has one.
String GetHintText(TControl* Control) {
  for (; Control; Control = Control->GetParent())
    if (!Control->GetHint().empty()) return Control->GetHint();
  return String();
}

}  // namespace

// Top-level windows of the program disabled for a modal form (re-enabled in reverse).
std::vector<HWND> DisableTaskWindows(HWND Except) {
  // Windows that are already disabled are left out, so nested modal forms undo only their own
  // work. If an outer form has disabled A and B, an inner one lists just the outer form, and
  // ending it leaves A and B disabled.
  std::vector<HWND> disabled;
  EnumThreadWindows(GetUiThreadId(), [&](HWND w) {
    if (w != Except && IsWindowVisible(w) && IsWindowEnabled(w)) disabled.push_back(w);
    return 1;
  });
  for (HWND w : disabled) EnableWindow(w, 0);
  return disabled;
}

void EnableTaskWindows(const std::vector<HWND>& Windows) {
  // Windows destroyed during the modal loop are passed over.
  for (auto it = Windows.rbegin(); it != Windows.rend(); ++it)
    if (IsWindow(*it)) EnableWindow(*it, 1);
}

namespace {

// Runs a creation or destruction event; what it raises goes to the application. Without an
// application a creation error propagates (nobody could show it) and a destruction error is
// dropped (the object is going regardless).
void RunLifeEvent(const TNotifyEvent& Event, TObject* Sender, bool Creating) {
  if (!Event) return;
  try {
    Event(Sender);
  } catch (...) {
    if (Application)
      Application->HandleException(Sender);
    else if (Creating)
      throw;
  }
}

}  // namespace

// Without TopForm the walk stops at the nearest form, which may be Control itself. With it the
// walk goes on to the outermost parent, so a form embedded in another yields the outer one. The
// result is null when the walk ends at something that is not a form.
TCustomForm* GetParentForm(TControl* Control, bool TopForm) {
  if (!Control) return nullptr;
  while ((TopForm || !dynamic_cast<TCustomForm*>(Control)) && Control->GetParent()) Control = Control->GetParent();
  return dynamic_cast<TCustomForm*>(Control);
}

TCustomForm* ValidParentForm(TControl* Control, bool TopForm) {
  TCustomForm* form = GetParentForm(Control, TopForm);
  // A null Control ends up here too, with an empty name in the message.
  if (!form) throw EInvalidOperation(u"Control '%s' has no parent form", {Control ? Control->GetName() : String()});
  return form;
}

// ---- TCustomForm ------------------------------------------------------------------------------

void TCustomForm::BeginCreateNew() { GCreateNew = true; }

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  // Taken and cleared together, so the flag applies to this form alone and the next constructor
  // sees false.
  FCreatedNew = GCreateNew;
  GCreateNew = false;
  // Stays set until AfterConstruction has read the resource, or has failed to.
  FFormState.Include(fsCreating);
  FVisible = false;
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  FColor = clBtnFace;
  SetParentFont(false);
  SetParentColor(false);
  SetBounds(0, 0, 320, 240);
  FIcon = new TIcon;
  FIcon->OnChange = TNotifyEvent(this, &TCustomForm::IconChanged);
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  // BeforeDestruction has normally done this already; removing a form that is not listed changes
  // nothing.
  if (Screen) Screen->RemoveForm(this);
  if (HandleAllocated()) SendMessage(FHandle, WM_SETICON, ICON_BIG, 0);  // the icon goes first
  delete FIcon;
}

void TCustomForm::SetIcon(TIcon* Value) { FIcon->Assign(Value); }

void TCustomForm::UpdateIcon() {
  // An embedded form has no title bar icon of its own to set.
  if (!HandleAllocated() || FParent) return;
  // The form's own icon wins, then the application's, then none. The application's field is read
  // directly because GetIcon would create an icon just by being asked.
  TIcon* icon = !FIcon->GetEmpty() ? FIcon : Application ? Application->FIcon : nullptr;
  HICON handle = icon && !icon->GetEmpty() ? icon->GetHandle() : nullptr;
  SendMessage(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(handle));
}

void TCustomForm::AfterConstruction() {
  inherited::AfterConstruction();
  try {
    // Reading waits until here because only now does ClassName give the final class. It also comes
    // before DoCreate, so an OnCreate handler named in the resource is already connected.
    if (!FCreatedNew) ReadClassResource(this);
  } catch (...) {
    FFormState.Exclude(fsCreating);
    throw;
  }
  FFormState.Exclude(fsCreating);
  DoCreate();
}

void TCustomForm::BeforeDestruction() {
  if (Screen) Screen->RemoveForm(this);
  // Cleared before OnDestroy runs, so code called from there no longer finds this form as the main
  // form.
  if (Application && Application->FMainForm == this) Application->FMainForm = nullptr;
  // A form destroyed inside its modal loop counts as cancelled. ShowModal can't read this field
  // afterwards and returns its own mrCancel instead.
  if (FFormState.Contains(fsModal) && FModalResult == mrNone) FModalResult = mrCancel;
  DoDestroy();
  inherited::BeforeDestruction();
}

void TCustomForm::DoCreate() { RunLifeEvent(OnCreate, this, true); }

void TCustomForm::DoDestroy() { RunLifeEvent(OnDestroy, this, false); }

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

const TMessageTable& TCustomForm::MessageTable() {
  // Built once, on the first call, and chained to the parent class's table. Handlers that don't
  // finish a message pass it on with InheritedMessage.
  static const TMessageTable table(
      &inherited::MessageTable(),
      {VCL_MESSAGE(WM_ACTIVATE, &TCustomForm::WMActivate), VCL_MESSAGE(WM_ACTIVATEAPP, &TCustomForm::WMActivateApp),
       VCL_MESSAGE(WM_CLOSE, &TCustomForm::WMClose), VCL_MESSAGE(WM_SIZE, &TCustomForm::WMSize),
       VCL_MESSAGE(WM_SYSCOMMAND, &TCustomForm::WMSysCommand), VCL_MESSAGE(WM_DPICHANGED, &TCustomForm::WMDpiChanged),
       VCL_MESSAGE(WM_GETMINMAXINFO, &TCustomForm::WMGetMinMaxInfo), VCL_MESSAGE(CM_ACTIVATE, &TCustomForm::CMActivate),
       VCL_MESSAGE(CM_DEACTIVATE, &TCustomForm::CMDeactivate), VCL_MESSAGE(CM_DIALOGKEY, &TCustomForm::CMDialogKey),
       VCL_MESSAGE(CM_SHOWINGCHANGED, &TCustomForm::CMShowingChanged), VCL_MESSAGE(CM_RELEASE, &TCustomForm::CMRelease),
       VCL_MESSAGE(CM_ACTIONUPDATE, &TCustomForm::CMActionUpdate)});
  return table;
}

// Window.

HWND TCustomForm::GetPopupOwnerWindow() {
  TCustomForm* owner = nullptr;
  // With pmAuto the active form becomes the owner, or the main form when none is active; pmNone
  // leaves the window unowned.
  switch (FPopupMode) {
    case pmExplicit:
      owner = FPopupParent;
      break;
    case pmAuto:
      owner = Screen ? Screen->GetActiveForm() : nullptr;
      if (!owner && Application) owner = Application->GetMainForm();
      break;
    case pmNone:
      break;
  }
  // A window can't own itself, which pmAuto would otherwise ask for when this form is the active
  // one.
  if (owner == this || !owner) return nullptr;
  return owner->GetHandle();
}

void TCustomForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // A form placed in a parent keeps the child window style the inherited method chose.
  if (FParent || GetParentWindow()) return;
  // The child and popup bits are cleared first, because the border style below decides which of
  // them a top-level window gets back.
  DWORD style = Params.Style & ~(WS_CHILD | WS_POPUP | WS_GROUP | WS_TABSTOP);
  DWORD exStyle = Params.ExStyle;
  switch (FBorderStyle) {
    case bsNone:
      style |= WS_POPUP;
      break;
    case bsSingle:
    case bsToolWindow:
      style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) exStyle |= WS_EX_TOOLWINDOW;
  if (FBorderStyle != bsNone) {
    if (FBorderIcons.Contains(biSystemMenu)) style |= WS_SYSMENU;
    // The minimize and maximize boxes are left to bsSingle and bsSizeable. A bsDialog form with
    // all three border icons set gets just the system menu.
    if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
      if (FBorderIcons.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
      if (FBorderIcons.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    }
  }
  if (FFormStyle == fsStayOnTop) exStyle |= WS_EX_TOPMOST;
  if (FAlphaBlend) exStyle |= WS_EX_LAYERED;
  if (Application && Application->GetMainFormOnTaskBar() && Application->GetMainForm() == this)
    exStyle |= WS_EX_APPWINDOW;
  Params.Style = style;
  Params.ExStyle = exStyle;
  // Set last and for top-level forms only; here the handle names the owner window, not a parent.
  Params.WndParent = GetPopupOwnerWindow();
}

void TCustomForm::CreateWnd() {
  inherited::CreateWnd();
  std::vector<HWND> owned;
  // The list is emptied before it is used, so each released window is handed back once.
  owned.swap(FReleasedOwned);
  // Takes back the windows that DestroyWindowHandle detached. One that has since been destroyed,
  // given another owner or turned into a child window is left as it is.
  for (HWND h : owned)
    if (IsWindow(h) && !GetWindow(h, GW_OWNER) && !(GetWindowLong(h, GWL_STYLE) & LONG(WS_CHILD)))
      SetWindowLongPtr(h, GWLP_HWNDPARENT, LONG_PTR(FHandle));
  UpdateLayered();
  UpdateIcon();
}

void TCustomForm::UpdateLayered() {
  if (!HandleAllocated() || FParent) return;
  const LONG exStyle = GetWindowLong(FHandle, GWL_EXSTYLE);
  if (FAlphaBlend) {
    // The layered style has to be on the window before its opacity can be set.
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLong(FHandle, GWL_EXSTYLE, exStyle | LONG(WS_EX_LAYERED));
    SetLayeredWindowAttributes(FHandle, 0, FAlphaBlendValue, LWA_ALPHA);
  } else if (exStyle & WS_EX_LAYERED) {
    SetWindowLong(FHandle, GWL_EXSTYLE, exStyle & ~LONG(WS_EX_LAYERED));
  }
}

// Properties.

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is fixed by the styles CreateParams computes, so the window is made anew.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
  if (FBorderIcons == Value) return;
  FBorderIcons = Value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
  if (FFormStyle == Value) return;
  FFormStyle = Value;
  // Staying on top can be switched on a live window through its z-order, so no new window is
  // needed here.
  if (HandleAllocated() && !FParent)
    SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState Value) {
  if (FWindowState == Value) return;
  FWindowState = Value;
  // A form that is not showing just stores the state; CMShowingChanged turns it into a show
  // command later.
  if (HandleAllocated() && FShowing && !FParent) {
    // Indexed by the enumeration value, so the order must follow TWindowState: normal, minimized,
    // maximized.
    static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    ShowWindow(FHandle, commands[Value]);
  }
}

void TCustomForm::SetPopupMode(TPopupMode Value) {
  if (FPopupMode == Value) return;
  FPopupMode = Value;
  // A popup parent has meaning only with pmExplicit, so any other mode drops it together with its
  // free notification.
  if (Value != pmExplicit && FPopupParent) {
    FPopupParent->RemoveFreeNotification(this);
    FPopupParent = nullptr;
  }
  // For a top-level window this index sets the owner, so the change takes effect without making
  // the window anew.
  if (HandleAllocated() && !FParent) SetWindowLongPtr(FHandle, GWLP_HWNDPARENT, LONG_PTR(GetPopupOwnerWindow()));
}

void TCustomForm::SetPopupParent(TCustomForm* Value) {
  // A form can't be its own popup parent; naming itself is treated as clearing the property.
  if (Value == this) Value = nullptr;
  if (FPopupParent == Value) return;
  if (FPopupParent) FPopupParent->RemoveFreeNotification(this);
  FPopupParent = Value;
  if (Value) {
    Value->FreeNotification(this);
    // Parent and mode move together: setting a parent selects pmExplicit, and clearing it goes
    // back to pmNone.
    FPopupMode = pmExplicit;
  } else if (FPopupMode == pmExplicit) {
    FPopupMode = pmNone;
  }
  if (HandleAllocated() && !FParent) SetWindowLongPtr(FHandle, GWLP_HWNDPARENT, LONG_PTR(GetPopupOwnerWindow()));
}

void TCustomForm::SetAlphaBlend(bool Value) {
  if (FAlphaBlend == Value) return;
  FAlphaBlend = Value;
  UpdateLayered();
}

void TCustomForm::SetAlphaBlendValue(Byte Value) {
  if (FAlphaBlendValue == Value) return;
  FAlphaBlendValue = Value;
  UpdateLayered();
}

void TCustomForm::SetMenu(TMainMenu* Value) {
  if (FMenu == Value) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  FMenu = Value;
  // Asks to be told when the menu is freed, so Notification can clear FMenu before it dangles.
  if (FMenu) FMenu->FreeNotification(this);
}

void TCustomForm::DestroyWindowHandle() {
  // The window system destroys owned windows with their owner: a form that outlives its window
  // (a recreation, a change of parent) would take its owned forms' windows along.
  if (FHandle && !GetComponentState().Contains(csDestroying) && Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
      TCustomForm* form = Screen->GetForms(i);
      if (form == this || !form->HandleAllocated() || GetWindow(form->GetHandle(), GW_OWNER) != FHandle) continue;
      // Detached before this window goes, and remembered so that CreateWnd can attach it to the
      // new one.
      SetWindowLongPtr(form->GetHandle(), GWLP_HWNDPARENT, 0);
      FReleasedOwned.push_back(form->GetHandle());
    }
  inherited::DestroyWindowHandle();
}

void TCustomForm::SetPixelsPerInch(Integer Value) {
  // Values below 1 are ignored. The property records a density and resizes nothing; scaling is the
  // work of ScaleForPPIRect.
  if (Value < 1) return;
  FPixelsPerInch = Value;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FMenu) FMenu = nullptr;
  if (AComponent == FPopupParent) {
    FPopupParent = nullptr;
    // pmExplicit without a parent would name no owner, so the mode falls back just as
    // SetPopupParent(nullptr) makes it.
    if (FPopupMode == pmExplicit) FPopupMode = pmNone;
  }
  if (AComponent == FActiveControl) FActiveControl = nullptr;
}

TMonitor* TCustomForm::GetMonitor() {
  if (!Screen) return nullptr;
  // The window knows best where it is; before it exists, or inside a parent, the stored bounds
  // decide.
  if (HandleAllocated() && !FParent) return Screen->MonitorFromWindow(FHandle);
  return Screen->MonitorFromRect(GetBoundsRect());
}

void TCustomForm::MakeFullyVisible(TMonitor* AMonitor) {
  if (!AMonitor) AMonitor = GetMonitor();
  if (!AMonitor || FParent) return;
  const TRect area = AMonitor->GetWorkareaRect();
  Integer left = FLeft;
  Integer top = FTop;
  // The right and bottom edges are corrected first and the left and top last, so a form too large
  // for the area keeps its upper left corner visible. With an area from 0 to 1000, a width of 1200
  // and a left of 100, the left becomes -200 and then 0.
  if (left + FWidth > area.Right) left = area.Right - FWidth;
  if (top + FHeight > area.Bottom) top = area.Bottom - FHeight;
  left = std::max(left, area.Left);
  top = std::max(top, area.Top);
  if (left != FLeft || top != FTop) SetBounds(left, top, FWidth, FHeight);
}

// Showing and closing.

void TCustomForm::VisibleChanging() {
  // fsShowing is set while CMShowingChanged runs, so OnShow and OnHide can't start a second change
  // inside the first.
  if (FFormState.Contains(fsShowing)) throw EInvalidOperation(u"Cannot change Visible in OnShow or OnHide");
  inherited::VisibleChanging();
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
  // Activation is asked for separately, so Show also brings forward a form that was already
  // visible.
  if (HandleAllocated() && !FParent && !GetShowWithoutActivation()) SetActiveWindow(FHandle);
}

void TCustomForm::ApplyPosition() {
  if (FParent || FPositioned) return;
  // Set even for poDesigned. The position is applied at the first showing only, so a form that is
  // hidden and shown again stays where it was moved.
  FPositioned = true;
  if (FPosition == poDesigned || !Screen) return;
  TMonitor* monitor = nullptr;
  TCustomForm* center = nullptr;
  switch (FPosition) {
    case poMainFormCenter:
      center = Application ? Application->GetMainForm() : nullptr;
      break;
    case poOwnerFormCenter:
      center = dynamic_cast<TCustomForm*>(GetOwner());
      if (!center) center = FPopupParent;
      if (!center && Application) center = Application->GetMainForm();
      break;
    default:
      break;
  }
  // Centring needs another form that has a window; otherwise the form is centred on a monitor.
  if (center == this || (center && !center->HandleAllocated())) center = nullptr;
  // A choice that finds no usable form leaves the monitor null, and so does dmDesktop; the line
  // after the switch then picks one.
  switch (FDefaultMonitor) {
    case dmPrimary:
      monitor = Screen->GetPrimaryMonitor();
      break;
    case dmMainForm:
      if (Application && Application->GetMainForm() && Application->GetMainForm() != this)
        monitor = Application->GetMainForm()->GetMonitor();
      break;
    case dmActiveForm:
      if (Screen->GetActiveForm() && Screen->GetActiveForm() != this) monitor = Screen->GetActiveForm()->GetMonitor();
      break;
    case dmDesktop:
      break;
  }
  // Falls back to the monitor of the form being centred on, or to the primary one.
  if (!monitor) monitor = center ? center->GetMonitor() : Screen->GetPrimaryMonitor();
  if (!monitor) return;
  const TRect area = monitor->GetWorkareaRect();
  Integer left = FLeft;
  Integer top = FTop;
  if (FPosition == poDefault) {
    // Cascade from the work area's corner, one step per form already on the screen.
    const Integer step = ScaleValue(24) * (Screen->GetFormCount() % 8);
    // The count includes this form. With three forms and no scaling the offset is 24 * 3 = 72
    // pixels; with eight it wraps round to 0.
    left = area.Left + step;
    top = area.Top + step;
  } else if (center) {
    const TRect r = center->GetBoundsRect();
    // Half the difference in width goes on each side: over a form at 100 that is 800 wide, a form
    // 300 wide starts at 100 + 250 = 350. If it is wider than the other form, it sticks out
    // equally on both sides.
    left = r.Left + (r.Width() - FWidth) / 2;
    top = r.Top + (r.Height() - FHeight) / 2;
  } else {
    left = area.Left + (area.Width() - FWidth) / 2;
    top = area.Top + (area.Height() - FHeight) / 2;
  }
  SetBounds(left, top, FWidth, FHeight);
  // The monitor is looked up again from the new bounds, because centring over a form near an edge
  // can push this one partly off the screen.
  MakeFullyVisible(Screen->MonitorFromRect(GetBoundsRect()));
}

void TCustomForm::CMShowingChanged(TMessage& Message) {
  // An embedded form is shown and hidden like any other control, without OnShow, placement or
  // activation.
  if (FParent) {
    InheritedMessage(inherited::MessageTable(), Message);
    return;
  }
  if (FFormState.Contains(fsShowing)) throw EInvalidOperation(u"Cannot change Visible in OnShow or OnHide");
  FFormState.Include(fsShowing);
  try {
    if (FShowing) {
      // A failing OnShow is reported and the form still appears. Without an application the error
      // goes to the caller instead.
      try {
        DoShow();
      } catch (...) {
        if (!Application) throw;
        Application->HandleException(this);
      }
      // Done at the first showing only, and before ApplyPosition, so that centring works with the
      // scaled size.
      if (!FPositioned && FScaled) {
        const Integer dpi = static_cast<Integer>(GetDpiForWindow(GetHandle()));
        if (dpi >= 96 && dpi != FCurrentPPI) ScaleForPPIRect(dpi, nullptr);
      }
      ApplyPosition();
      // A maximized or minimized state takes precedence over showing without activation.
      int command = SW_SHOWNORMAL;
      if (FWindowState == wsMaximized)
        command = SW_SHOWMAXIMIZED;
      else if (FWindowState == wsMinimized)
        command = SW_SHOWMINIMIZED;
      else if (GetShowWithoutActivation())
        command = SW_SHOWNOACTIVATE;
      ShowWindow(GetHandle(), command);
      if (FFormStyle == fsStayOnTop)
        SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
      try {
        DoHide();
      } catch (...) {
        if (!Application) throw;
        Application->HandleException(this);
      }
      if (HandleAllocated()) {
        // Read before the window is hidden, because hiding it can already change the active
        // window.
        const bool wasActive = GetActiveWindow() == FHandle;
        ShowWindow(FHandle, SW_HIDE);
        // The activation goes to the next form that can take it.
        if (wasActive && Screen) {
          // Activation moves a form to the front of this list, so the search meets recently used
          // forms first. Disabled windows, such as those behind a modal form, are passed over.
          for (TCustomForm* form : Screen->FForms)
            if (form != this && form->HandleAllocated() && IsWindowVisible(form->FHandle) &&
                IsWindowEnabled(form->FHandle)) {
              SetActiveWindow(form->FHandle);
              break;
            }
        }
      }
      // A form that took over has already replaced FActiveForm through its own activation. If none
      // did, Screen would go on naming a hidden form without this.
      if (Screen && Screen->FActiveForm == this && GetActiveWindow() != FHandle) Screen->SetActiveForm(nullptr);
    }
  } catch (...) {
    FFormState.Exclude(fsShowing);
    throw;
  }
  FFormState.Exclude(fsShowing);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (FFormState.Contains(fsModal)) {
    // Nothing is asked or hidden here: the modal loop sees the result and calls CloseModal, which
    // runs the query and the close event.
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // Without an OnClose handler the form is hidden.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form ends the program whatever the action, except for caNone, which has
  // already returned.
  if (Application && Application->GetMainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    case caNone:
      break;
  }
}

void TCustomForm::CloseModal() {
  // Starts as caNone so that a refused CloseQuery leads to the branch that keeps the form open.
  TCloseAction action = caNone;
  try {
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
  } catch (...) {
    // Clearing the result sends ShowModal back into its loop, so an error while closing leaves the
    // form open.
    FModalResult = mrNone;
    if (!Application) throw;
    Application->HandleException(this);
    return;
  }
  switch (action) {
    case caNone:
      FModalResult = mrNone;
      break;
    case caFree:
      // The loop is still running, so CMRelease will only note the request and the form is freed
      // after ShowModal has finished with it.
      Release();
      break;
    default:
      break;
  }
}

void TCustomForm::Release() {
  // Further calls do nothing, so one release message is posted at most.
  if (FReleased) return;
  FReleased = true;
  // A window that cannot be made (the form is being destroyed) needs no release.
  if (GetComponentState().Contains(csDestroying)) return;
  // Posted rather than done at once, so a handler of the form itself can call Release and still
  // return into a living object.
  PostMessage(GetHandle(), CM_RELEASE, 0, 0);
}

void TCustomForm::CMRelease(TMessage& /*Message*/) {
  // Still inside a modal loop of its own: free it once the loop has returned.
  if (FFormState.Contains(fsModal)) {
    // ShowModal posts the message again once the form is no longer modal.
    FReleasePending = true;
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return;
  }
  // The form is gone after this call, so no member may be touched below it.
  Free(this);
}

namespace {
// Tells whether a component still exists (it may be freed by its owner inside a modal loop).
class TExistenceGuard : public TComponent {
 public:
  TExistenceGuard() : TComponent(nullptr) {}
  void Watch(TComponent* Component) {
    FWatched = Component;
    // The notification clears FWatched when the component goes, so Exists never has to touch the
    // component itself.
    Component->FreeNotification(this);
  }
  bool Exists() const { return FWatched != nullptr; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
  }

 private:
  using inherited = TComponent;
  TComponent* FWatched = nullptr;
};
}  // namespace

// Shows the form and pumps messages until FModalResult is set or the form is gone, then returns
// the result. A handler may free the form during any message, so the guard is asked before a
// member is read; a form that vanished gives mrCancel.
TModalResult TCustomForm::ShowModal() {
  if (FVisible || !GetEnabled() || FFormState.Contains(fsModal) || FParent)
    throw EInvalidOperation(u"Cannot make a visible window modal");
  if (!Application) throw EInvalidOperation(u"No application object");
  // A control in the middle of a mouse operation has to let go, or its capture would keep the
  // mouse from the modal form.
  if (HWND capture = GetCapture()) {
    SendMessage(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  Application->CancelHint();
  // Remembered before the other windows are disabled, so the activation can return there at the
  // end.
  const HWND activeWindow = GetActiveWindow();
  auto* guard = Create<TExistenceGuard>();
  guard->Watch(this);
  std::vector<HWND> disabled;
  TModalResult result = mrCancel;
  // Runs however the loop ends; the form may be gone by then.
  auto finish = [&] {
    if (guard->Exists()) {
      FFormState.Exclude(fsModal);
      // Screen forgets the form before the message goes out, so handlers no longer see it as the
      // focused one.
      if (Screen && Screen->GetFocusedForm() == this) {
        Screen->SetFocusedForm(nullptr);
        Perform(CM_DEACTIVATE);
      }
      if (FVisible) Hide();
      if (FReleasePending) {
        // The flag was set by CMRelease while the form was modal; with fsModal cleared, the
        // message posted now frees it.
        FReleasePending = false;
        PostMessage(GetHandle(), CM_RELEASE, 0, 0);
      }
    }
    // The other windows are enabled before the earlier one is activated again, since activation
    // should go to a window that accepts input.
    EnableTaskWindows(disabled);
    Free(guard);
    if (activeWindow && IsWindow(activeWindow) && IsWindowVisible(activeWindow)) SetActiveWindow(activeWindow);
    Application->ModalFinished();
  };
  Application->ModalStarted();
  FFormState.Include(fsModal);
  try {
    // The form's own window is excepted. The list is kept so that precisely these windows are
    // enabled again.
    disabled = DisableTaskWindows(GetHandle());
    // Clears what an earlier run left behind, which would end the loop at its first pass.
    FModalResult = mrNone;
    Show();
    while (guard->Exists()) {
      try {
        Application->HandleMessage();
      } catch (...) {
        // An error in a handler is reported and the modal loop goes on, as it does in Run.
        Application->HandleException(Application);
      }
      if (!guard->Exists()) break;
      // When the program is ending the form closes as cancelled, without CloseQuery or OnClose.
      if (Application->GetTerminated())
        FModalResult = mrCancel;
      else if (FModalResult != mrNone)
        CloseModal();
      // Tested again because CloseModal puts the result back to mrNone when the form is to stay
      // open.
      if (FModalResult != mrNone) {
        result = FModalResult;
        break;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

void TCustomForm::WMClose(TMessage& /*Message*/) { Close(); }

// Activation and focus.

void TCustomForm::WMActivate(TMessage& Message) {
  if (FParent) {
    InheritedMessage(inherited::MessageTable(), Message);
    return;
  }
  // The low word tells how the window was activated; the high word is its minimized state and is
  // left out.
  SetActive(LOWORD(Message.WParam) != WA_INACTIVE);
}

void TCustomForm::WMActivateApp(TMessage& Message) {
  // Every top-level form hears it; the application reports the change once.
  if (Application) Application->SetActive(Message.WParam != 0);
  InheritedMessage(inherited::MessageTable(), Message);
}

void TCustomForm::SetActive(bool Value) {
  FActive = Value;
  // A form on its way out takes no activation: its controls may have lost their windows.
  if (!Value || GetComponentState().Contains(csDestroying)) return;
  if (Screen) {
    // Done before SetActiveForm, whose event handlers then find the list already in its new order.
    Screen->BringFormToFront(this);
    Screen->SetActiveForm(this);
  }
  // A control focused before the form showed, else the first in tab order.
  if (!FActiveControl && GetFocusedControl() != this) FActiveControl = GetFocusedControl();
  if (!FActiveControl && !GetComponentState().Contains(csDesigning))
    FActiveControl = FindNextControl(nullptr, true, true, false);
  SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  if (!HandleAllocated() || GetComponentState().Contains(csDestroying)) return;
  TWinControl* target = this;
  // The remembered control gets the focus only if it can take it; otherwise the form's own window
  // does, so keys still arrive here.
  if (FActiveControl && FActiveControl != this && FActiveControl->CanFocus() && !InDestruction(FActiveControl))
    target = FActiveControl;
  ::SetFocus(target->GetHandle());
  // The window layer gave the focus; make sure the form records it even when the focus
  // window already had it.
  if (GetFocus() == target->GetHandle() && Screen && Screen->GetFocusedForm() != this) {
    TCustomForm* old = Screen->GetFocusedForm();
    // Changed before either message is sent, so both handlers see the new form as the focused one.
    // The old form is told first.
    Screen->SetFocusedForm(this);
    if (old) old->Perform(CM_DEACTIVATE);
    Perform(CM_ACTIVATE);
  }
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  if (!inherited::SetFocusedControl(Control)) return false;
  // Null, or the form itself, leaves the remembered control alone, so focus can return to it
  // later.
  if (Control && Control != this) FActiveControl = Control;
  if (Screen) {
    Screen->SetActiveControl(Control);
    Screen->BringFormToFront(this);
    // The activation messages go out only when the focus crosses from one form to another, not
    // when it moves within one.
    if (Screen->GetFocusedForm() != this) {
      TCustomForm* old = Screen->GetFocusedForm();
      Screen->SetFocusedForm(this);
      if (old) old->Perform(CM_DEACTIVATE);
      Perform(CM_ACTIVATE);
    }
  }
  return true;
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  // Visible and enabled up to the form: a form not shown yet takes its active control now.
  bool focusable = Control && Control != this && GetParentForm(Control, false) == this;
  // One hidden or disabled parent on the way up rules the control out. The form's own state is not
  // looked at.
  for (TControl* c = Control; focusable && c != this; c = c->GetParent())
    focusable = c->GetVisible() && c->GetEnabled();
  if (Control && !focusable) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = Control;
  // Lets Notification clear FActiveControl if the control is freed first.
  if (Control) Control->FreeNotification(this);
  // In an inactive form the choice is just stored; SetActive uses it when the form is next
  // activated.
  if (FActive && Control) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
  // Read first because it decides who moves the focus: in an active form SetActiveControl has
  // already done so, and otherwise SetFocus has to activate the form.
  const bool wasActive = FActive;
  SetActiveControl(Control);
  if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (FParent) {
    inherited::SetFocus();
    return;
  }
  if (!HandleAllocated() || !FShowing) return;
  // Activating the window leads to SetActive, which sets the focus. A window that is active
  // already gets no such message, so the focus is set directly.
  if (GetActiveWindow() != FHandle)
    SetActiveWindow(FHandle);
  else
    SetWindowFocus();
}

void TCustomForm::CMActivate(TMessage& /*Message*/) {
  // Events are held back while the form is being read, but fsActivated is recorded either way.
  if (!GetComponentState().Contains(csReading)) Activate();
  FFormState.Include(fsActivated);
}

void TCustomForm::CMDeactivate(TMessage& /*Message*/) {
  if (!GetComponentState().Contains(csReading)) Deactivate();
}

// Keyboard.

bool TCustomForm::IsShortCut(TMessage& Message) {
  // The order decides who wins when several claim a key: the application first, then OnShortCut,
  // the main menu and the action lists. The first to take it ends the search.
  if (ApplicationIsShortCut(Message)) return true;
  bool handled = false;
  if (OnShortCut) OnShortCut(Message, handled);
  if (handled) return true;
  const Word key = static_cast<Word>(Message.WParam);
  if (FMenu && FMenu->IsShortCut(key, Message.LParam)) return true;
  const TShortCut shortCut = KeyMessageToShortCut(key, Message.LParam);
  // The form's own action lists first, then those its components own (a control that keeps its
  // shortcut in a list of its own, as the settings search does, answers from anywhere in the form).
  for (Integer i = 0; i < GetComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(GetComponent(i)); list && list->IsShortCut(shortCut)) return true;
  // Walks down through the owned components with a list used as a stack. The direct components
  // were tested above, so this part tests what they own in turn.
  std::vector<TComponent*> pending;
  for (Integer i = 0; i < GetComponentCount(); ++i) pending.push_back(GetComponent(i));
  while (!pending.empty()) {
    TComponent* owner = pending.back();
    pending.pop_back();
    for (Integer i = 0; i < owner->GetComponentCount(); ++i) {
      TComponent* c = owner->GetComponent(i);
      if (auto* list = dynamic_cast<TCustomActionList*>(c); list && list->IsShortCut(shortCut)) return true;
      if (!dynamic_cast<TCustomForm*>(c)) pending.push_back(c);
    }
  }
  return false;
}

void TCustomForm::CMDialogKey(TMessage& Message) {
  // With Alt held the keys are left to the inherited handling, which may treat them as menu or
  // system keys.
  if (!IsKeyDown(VK_MENU)) {
    switch (Message.WParam) {
      case VK_TAB:
        // Shift turns the direction round. Ctrl+Tab is not taken here and goes on to the inherited
        // handler.
        if (!IsKeyDown(VK_CONTROL)) {
          SelectNext(FActiveControl, !IsKeyDown(VK_SHIFT), true);
          Message.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        // Arrow keys move within the active control's own parent, unlike Tab, which asks the whole
        // form. Right and Down go forward, Left and Up go back.
        if (FActiveControl && FActiveControl->GetParent()) {
          FActiveControl->GetParent()->SelectNext(FActiveControl,
                                                  Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
          Message.Result = 1;
          return;
        }
        break;
      default:
        break;
    }
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

namespace {
// Offers the key-menu command to the showing, enabled controls that ask for menu events (a menu
// bar drawn as a control), depth first; true when one of them took it.
bool OfferKeyMenu(TWinControl* Container, TMessage& Message) {
  for (Integer i = 0; i < Container->GetControlCount(); ++i) {
    TControl* control = Container->GetControl(i);
    // Skipping a hidden or disabled container also skips everything inside it.
    if (!control->GetVisible() || !control->GetEnabled()) continue;
    if (control->GetControlStyle().Contains(csMenuEvents)) {
      // Reset before each offer, so that a nonzero result can only come from this control.
      Message.Result = 0;
      control->WindowProc(Message);
      if (Message.Result != 0) return true;
    }
    if (auto* container = dynamic_cast<TWinControl*>(control); container && OfferKeyMenu(container, Message)) return true;
  }
  return false;
}
}  // namespace

// The system uses the low four bits of WParam itself, so they are masked off before a command is
// compared.
void TCustomForm::WMSysCommand(TMessage& Message) {
  // Alt alone or with a character goes to a menu bar that is a control of the form.
  if ((Message.WParam & 0xFFF0) == SC_KEYMENU && !FMenu && OfferKeyMenu(this, Message)) return;
  // Alt and a character: the main menu's top item that has it as its accelerator.
  if ((Message.WParam & 0xFFF0) == SC_KEYMENU && Message.LParam && FMenu) {
    TMenuItem* items = FMenu->GetItems();
    for (Integer i = 0; i < items->GetCount(); ++i) {
      TMenuItem* item = items->GetItem(i);
      // LParam carries the character typed with Alt. The first visible, enabled item that matches
      // is clicked, and the message ends there.
      if (item->GetVisible() && item->GetEnabled() && IsAccel(static_cast<Char>(Message.LParam), item->GetCaption())) {
        item->Click();
        Message.Result = 0;
        return;
      }
    }
  }
  // Recorded before the inherited handling minimizes the window, so code reached from there sees
  // the new state.
  if ((Message.WParam & 0xFFF0) == SC_MINIMIZE) FWindowState = wsMinimized;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TCustomForm::WMSize(TMessage& Message) {
  if (!FParent && HandleAllocated()) {
    // The state is read back from the window, so what the user does with the title bar reaches
    // WindowState. The normal state is accepted only from a visible window; otherwise a size
    // message before the first showing would erase a stored wsMaximized.
    if (IsIconic(FHandle))
      FWindowState = wsMinimized;
    else if (IsZoomed(FHandle))
      FWindowState = wsMaximized;
    else if (Message.WParam == SIZE_RESTORED && IsWindowVisible(FHandle))
      FWindowState = wsNormal;
  }
  InheritedMessage(inherited::MessageTable(), Message);
}

void TCustomForm::WMGetMinMaxInfo(TMessage& Message) {
  // The defaults are filled in first and the form's constraints then overwrite them. A constraint
  // of 0 sets no limit.
  InheritedMessage(inherited::MessageTable(), Message);
  auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
  TSizeConstraints* c = GetConstraints();
  if (!info || !c) return;
  if (c->GetMinWidth() > 0) info->ptMinTrackSize.X = c->GetMinWidth();
  if (c->GetMinHeight() > 0) info->ptMinTrackSize.Y = c->GetMinHeight();
  if (c->GetMaxWidth() > 0) info->ptMaxTrackSize.X = c->GetMaxWidth();
  if (c->GetMaxHeight() > 0) info->ptMaxTrackSize.Y = c->GetMaxHeight();
}

// Scaling.

void TCustomForm::WMDpiChanged(TMessage& Message) {
  Message.Result = 0;
  const Integer dpi = LOWORD(Message.WParam);
  // A change is ignored while the form is loading, being designed or already scaling, and when it
  // brings no new density.
  if (dpi == 0 || !FScaled || FScalingForm || GetComponentState().Contains(csLoading) ||
      GetComponentState().Contains(csDesigning) || dpi == FCurrentPPI)
    return;
  const Integer old = FCurrentPPI;
  if (OnBeforeMonitorDpiChanged) OnBeforeMonitorDpiChanged(this, old, dpi);
  // LParam points to the rectangle the system suggests for the window at the new density.
  ScaleForPPIRect(dpi, reinterpret_cast<const TRect*>(Message.LParam));
  if (OnAfterMonitorDpiChanged) OnAfterMonitorDpiChanged(this, old, dpi);
}

void TCustomForm::ScaleForPPI(Integer NewPPI) { ScaleForPPIRect(NewPPI, nullptr); }

void TCustomForm::ScaleControl(Integer M, Integer D) {
  if (FParent) {
    inherited::ScaleControl(M, D);
    return;
  }
  // A top-level form keeps its place and changes its size by its client area.
  const TRect client = GetClientRect();
  // Only the client area is scaled, and the frame keeps its thickness. Going from 96 to 144 with a
  // width of 320 and a client width of 304, the client becomes 456 and the form 320 + 456 - 304 =
  // 472.
  const Integer width = FWidth + MulDiv(client.Width(), M, D) - client.Width();
  const Integer height = FHeight + MulDiv(client.Height(), M, D) - client.Height();
  SetBounds(FLeft, FTop, width, height);
}

void TCustomForm::ScaleForPPIRect(Integer NewPPI, const TRect* SuggestedRect) {
  // FScalingForm also stops a density message that the resizing below may bring about from scaling
  // the form twice.
  if (FScalingForm || NewPPI < 96 || NewPPI == FCurrentPPI) return;
  FScalingForm = true;
  DisableAlign();
  try {
    const Integer oldPPI = FCurrentPPI;
    ChangeScale(NewPPI, oldPPI, true);
    FPixelsPerInch = NewPPI;
    // The suggested rectangle replaces the size ChangeScale computed. A maximized form is left to
    // fill its monitor.
    if (SuggestedRect && !FParent && FWindowState != wsMaximized) SetBoundsRect(*SuggestedRect);
  } catch (...) {
    FScalingForm = false;
    EnableAlign();
    throw;
  }
  FScalingForm = false;
  EnableAlign();
  // Alignment was held back while the controls changed size, so it is carried out once here, with
  // the final sizes.
  Realign();
  if (HandleAllocated()) RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Actions.

void TCustomForm::CMActionUpdate(TMessage& /*Message*/) { UpdateActions(); }

void TCustomForm::UpdateActions() {
  // A form that is hidden or being designed has no use for up-to-date actions.
  if (GetComponentState().Contains(csDesigning) || !FShowing) return;
  struct TWalk {
    static void Clients(TWinControl* Parent) {
      // Works on a copy of the list, because an action's handler may add or remove controls during
      // the walk. Controls inside a hidden parent are not visited.
      for (TControl* c : std::vector<TControl*>(Parent->GetControls())) {
        if (!c->GetVisible()) continue;
        c->InitiateAction();
        if (auto* w = dynamic_cast<TWinControl*>(c)) Clients(w);
      }
    }
  };
  InitiateAction();
  if (FMenu) {
    TMenuItem* items = FMenu->GetItems();
    // Only the top items of the menu are updated here, not the entries of their submenus.
    for (Integer i = 0; i < items->GetCount(); ++i)
      if (items->GetItem(i)->GetVisible()) items->GetItem(i)->InitiateAction();
  }
  TWalk::Clients(this);
}

void TCustomForm::DeclareProperties(TClassDeclaration<TCustomForm>& D) {
  D.Property(u"BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle).Default(bsSizeable);
  D.Property(u"BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons)
      .Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  D.Property(u"FormStyle", &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle).Default(fsNormal);
  D.Property(u"Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition).Default(poDesigned);
  D.Property(u"WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState).Default(wsNormal);
  D.Property(u"DefaultMonitor", &TCustomForm::GetDefaultMonitor, &TCustomForm::SetDefaultMonitor).Default(dmActiveForm);
  D.Property(u"PopupMode", &TCustomForm::GetPopupMode, &TCustomForm::SetPopupMode).Default(pmNone);
  D.Property(u"KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview).Default(false);
  D.Property(u"AlphaBlend", &TCustomForm::GetAlphaBlend, &TCustomForm::SetAlphaBlend).Default(false);
  D.Property(u"AlphaBlendValue", &TCustomForm::GetAlphaBlendValue, &TCustomForm::SetAlphaBlendValue).Default(255);
  D.Property(u"PixelsPerInch", &TCustomForm::GetPixelsPerInch, &TCustomForm::SetPixelsPerInch).NoDefault();
  D.Property(u"Scaled", &TCustomForm::GetScaled, &TCustomForm::SetScaled).Default(true);
  D.Event(u"OnCreate", &TCustomForm::OnCreate);
  D.Event(u"OnDestroy", &TCustomForm::OnDestroy);
  D.Event(u"OnShow", &TCustomForm::OnShow);
  D.Event(u"OnHide", &TCustomForm::OnHide);
  D.Event(u"OnActivate", &TCustomForm::OnActivate);
  D.Event(u"OnDeactivate", &TCustomForm::OnDeactivate);
  D.Event(u"OnClose", &TCustomForm::OnClose);
  D.Event(u"OnCloseQuery", &TCustomForm::OnCloseQuery);
}

void TForm::DeclareProperties(TClassDeclaration<TForm>& D) {
  for (const Char* name : {u"Caption", u"Color", u"Font", u"OnClick", u"OnDblClick", u"OnMouseDown", u"OnMouseMove",
                           u"OnMouseUp", u"OnResize", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp"})
    D.Publish(name);
}

// ---- TFrame, TDataModule ----------------------------------------------------------------------

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetBounds(0, 0, 320, 240);
}

void TCustomFrame::AfterConstruction() {
  inherited::AfterConstruction();
  // Unlike a form or a data module, a frame reads its resource without looking at the CreateNew
  // flag, and it raises no creation event here.
  ReadClassResource(this);
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {
  // Forms and data modules share the flag, so whichever is constructed next takes it.
  FCreatedNew = GCreateNew;
  GCreateNew = false;
  if (Screen) Screen->FDataModules.push_back(this);
}

TDataModule::~TDataModule() {
  if (Screen) {
    auto& list = Screen->FDataModules;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TDataModule::AfterConstruction() {
  inherited::AfterConstruction();
  if (!FCreatedNew) ReadClassResource(this);
  // Runs after the resource is read, so a handler named there is connected by now.
  RunLifeEvent(OnCreate, this, true);
}

void TDataModule::BeforeDestruction() {
  RunLifeEvent(OnDestroy, this, false);
  inherited::BeforeDestruction();
}

void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (Integer i = 0; i < GetComponentCount(); ++i) {
    TComponent* component = GetComponent(i);
    // Components that have a parent are left out, since they belong to that parent and not
    // directly to the module.
    if (!component->HasParent()) Proc(component);
  }
}

void TDataModule::DeclareProperties(TClassDeclaration<TDataModule>& D) {
  D.Event(u"OnCreate", &TDataModule::OnCreate);
  D.Event(u"OnDestroy", &TDataModule::OnDestroy);
}

// ---- THintWindow ------------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  FColor = clInfoBk;
  FControlStyle.Include(csOpaque);
  SetParentFont(false);
  SetParentColor(false);
  if (Screen) GetFont()->Assign(Screen->GetHintFont());
}

const TMessageTable& THintWindow::MessageTable() {
  static const TMessageTable table(
      &inherited::MessageTable(),
      {VCL_MESSAGE(WM_NCHITTEST, &THintWindow::WMNCHitTest), VCL_MESSAGE(WM_NCPAINT, &THintWindow::WMNCPaint),
       VCL_MESSAGE(WM_NCCALCSIZE, &THintWindow::WMNCCalcSize),
       VCL_MESSAGE(CM_TEXTCHANGED, &THintWindow::CMTextChanged)});
  return table;
}

void THintWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Replaces the inherited styles altogether: a bordered popup without a caption.
  Params.Style = WS_POPUP | WS_BORDER;
  // WS_EX_NOACTIVATE keeps the focus in the form while a hint appears, and the tool window style
  // keeps the hint off the taskbar.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WindowClass.style |= CS_SAVEBITS;
  // A hint made by ActivateHint belongs to the application, which is not a window control, so it
  // gets no owner window.
  if (auto* owner = dynamic_cast<TWinControl*>(GetOwner()); owner && owner->HandleAllocated())
    Params.WndParent = owner->GetHandle();
  else
    Params.WndParent = nullptr;
}

// Mouse input passes through to the window below, so a hint lying under the pointer doesn't take
// the mouse from the control it describes.
void THintWindow::WMNCHitTest(TMessage& Message) { Message.Result = HTTRANSPARENT; }

void THintWindow::CMTextChanged(TMessage& /*Message*/) { Invalidate(); }

void THintWindow::WMNCCalcSize(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (!Message.LParam || !HandleAllocated() || !(GetWindowLong(FHandle, GWL_STYLE) & LONG(WS_BORDER))) return;
  TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
  // Sets aside one pixel on each side for the frame NCPaint draws. A window under 2 pixels is left
  // alone, as shrinking it would give a negative size.
  if (r.Width() >= 2 && r.Height() >= 2) r.Inflate(-1, -1);
}

void THintWindow::WMNCPaint(TMessage& /*Message*/) {
  if (!HandleAllocated()) return;
  HDC dc = GetWindowDC(FHandle);
  if (!dc) return;
  try {
    NCPaint(dc);
  } catch (...) {
    ReleaseDC(FHandle, dc);
    throw;
  }
  ReleaseDC(FHandle, dc);
}

void THintWindow::NCPaint(HDC DC) {
  TRect r;
  GetWindowRect(FHandle, r);
  // A window DC has its origin at the window's own corner, so the screen rectangle is moved to 0,
  // 0.
  r.Offset(-r.Left, -r.Top);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(clWindowFrame));
  FrameRect(DC, &r, brush);
  DeleteObject(brush);
}

void THintWindow::Paint() {
  TCanvas* canvas = GetCanvas();
  TRect r = GetClientRect();
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(r);
  canvas->GetFont()->Assign(GetFont());
  TRect text = r;
  // CalcHintRect adds this same margin to its result, so the two have to change together.
  text.Inflate(-ScaleValue(2), -ScaleValue(2));
  HDC dc = canvas->GetHandle();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
  String caption = GetCaption();
  // Wrapping and prefix flags match those in CalcHintRect; with different ones the text could
  // break into more lines than were measured. DT_NOPREFIX shows an ampersand as itself.
  DrawText(dc, caption, &text, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

TRect THintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void* /*AData*/) {
  // The width is the limit for wrapping, at least 1; DT_CALCRECT then shrinks the rectangle to
  // what the text needs.
  TRect r(0, 0, std::max(MaxWidth, 1), 0);
  HDC dc = GetDC(nullptr);
  if (dc) {
    // The hint's font must be selected for measuring, and the old object goes back before the DC
    // is released.
    HGDIOBJ old = SelectObject(dc, ToGdiObject(GetFont()->GetHandle()));
    DrawText(dc, AHint, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  // Room for the text's margin (as Paint leaves it) and the one-pixel frame.
  r.Right += 2 * ScaleValue(2) + 2;
  // Without scaling, a text of 100 by 16 pixels gives 106 by 22: a margin of 2 and a frame of 1 on
  // each side.
  r.Bottom += 2 * ScaleValue(2) + 2;
  return r;
}

void THintWindow::ActivateHint(TRect Rect, const String& AHint) { ActivateHintData(Rect, AHint, nullptr); }

void THintWindow::ActivateHintData(TRect Rect, const String& AHint, void* /*AData*/) {
  // The same text already showing in the same place needs no work, which avoids a needless
  // repaint.
  if (AHint == GetCaption() && FShowing && Rect == GetBoundsRect()) return;
  SetCaption(AHint);
  // Kept inside the monitor the hint starts on.
  if (Screen) {
    if (TMonitor* monitor = Screen->MonitorFromPoint(Rect.TopLeft())) {
      const TRect area = monitor->GetBoundsRect();
      const Integer width = Rect.Width();
      const Integer height = Rect.Height();
      // Pulled left until the right edge fits, then held at the left edge, which wins if the hint
      // is wider than the monitor. The whole monitor counts, so a hint may cover the taskbar.
      Rect.Left = std::max(std::min(Rect.Left, area.Right - width), area.Left);
      if (Rect.Top + height > area.Bottom) Rect.Top = area.Bottom - height;
      Rect.Top = std::max(Rect.Top, area.Top);
      // The size was saved beforehand, because Left and Top have moved since.
      Rect.Right = Rect.Left + width;
      Rect.Bottom = Rect.Top + height;
    }
  }
  SetBoundsRect(Rect);
  HandleNeeded();
  SetVisible(true);
  // Raises the hint above other windows without activating it.
  SetWindowPos(GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
  Update();
}

// Hides the hint but keeps the object for the next one.
void THintWindow::ReleaseHandle() { SetVisible(false); }

// ---- TMonitor, TScreen ------------------------------------------------------------------------

TRect TMonitor::GetBoundsRect() const {
  MONITORINFO info;
  return GetMonitorInfo(FHandle, info) ? info.rcMonitor : TRect();
}

TRect TMonitor::GetWorkareaRect() const { return MonitorWorkArea(FHandle); }

bool TMonitor::GetPrimary() const {
  MONITORINFO info;
  return GetMonitorInfo(FHandle, info) && (info.dwFlags & MONITORINFOF_PRIMARY);
}

Integer TMonitor::GetPixelsPerInch() const { return static_cast<Integer>(GetDpiForMonitor(FHandle)); }

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
  FHintFont = new TFont;
  FMenuFont = new TFont;
  FMenuFont->SetSize(9);
}

TScreen::~TScreen() {
  for (TMonitor* m : FMonitors) Free(m);
  // Cursors with a positive index belong to the screen and are destroyed with it; the others are
  // not.
  for (auto& [index, handle] : FCursors)
    if (index > 0 && handle) DestroyCursor(handle);
  Free(FFonts);
  delete FHintFont;
  delete FMenuFont;
}

TCustomForm* TScreen::GetForms(Integer Index) const {
  if (Index < 0 || Index >= GetFormCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  return FForms[static_cast<size_t>(Index)];
}

TDataModule* TScreen::GetDataModules(Integer Index) const {
  if (Index < 0 || Index >= GetDataModuleCount()) throw EListError(u"List index out of bounds (%d)", {Index});
  return FDataModules[static_cast<size_t>(Index)];
}

void TScreen::AddForm(TCustomForm* Form) {
  // A form is listed once, however often it is added.
  if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
  // Taken out before the setters below raise their events, so handlers no longer find the form in
  // the list.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FFocusedForm == Form) FFocusedForm = nullptr;
  if (FActiveForm == Form) SetActiveForm(nullptr);
  // The outermost form is compared, so a control in a form embedded in this one is dropped as
  // well.
  if (FActiveControl && GetParentForm(FActiveControl, true) == Form) SetActiveControl(nullptr);
}

void TScreen::BringFormToFront(TCustomForm* Form) {
  auto it = std::find(FForms.begin(), FForms.end(), Form);
  // A form that is not listed stays out, so a late activation can't bring back one that is being
  // destroyed.
  if (it == FForms.end() || it == FForms.begin()) return;
  FForms.erase(it);
  FForms.insert(FForms.begin(), Form);
}

void TScreen::SetActiveForm(TCustomForm* Form) {
  if (FActiveForm == Form) return;
  FActiveForm = Form;
  if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* Control) {
  if (FActiveControl == Control) return;
  FActiveControl = Control;
  if (OnActiveControlChange) OnActiveControlChange(this);
}

// Changes the pointer and nothing else; the callers send the activation messages themselves.
void TScreen::SetFocusedForm(TCustomForm* Form) { FFocusedForm = Form; }

void TScreen::ControlDestroying(TControl* Control) {
  // Screen and the listed forms keep plain pointers to the active control, and all of these are
  // cleared before the control goes.
  if (Control == FActiveControl) SetActiveControl(nullptr);
  for (TCustomForm* form : FForms)
    if (form->FActiveControl == Control) form->FActiveControl = nullptr;
}

void TScreen::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  TPoint p;
  GetCursorPos(p);
  // Any other cursor is set at once, without waiting for the mouse to move.
  if (Value == crDefault) {
    // Let the window under the cursor choose again.
    if (HWND window = WindowFromPoint(p))
      SendMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  } else {
    ::SetCursor(GetCursors(Value));
  }
}

HCURSOR TScreen::GetCursors(TCursor Index) const {
  // Registered cursors come first, so a program can replace a standard one. An index that is known
  // nowhere gives the default cursor.
  for (const auto& [index, handle] : FCursors)
    if (index == Index) return handle;
  if (Index == crNone) return nullptr;  // no cursor shown
  if (HCURSOR standard = StandardCursorHandle(Index)) return standard;
  return StandardCursorHandle(crDefault);
}

void TScreen::SetCursors(TCursor Index, HCURSOR Handle) {
  // A null handle removes the entry. Replacing a cursor with a positive index destroys the old
  // one, so the caller must not go on using it; setting the same handle again changes nothing.
  auto it = std::find_if(FCursors.begin(), FCursors.end(), [&](const auto& e) { return e.first == Index; });
  if (it != FCursors.end()) {
    if (it->second == Handle) return;
    if (Index > 0 && it->second) DestroyCursor(it->second);
    FCursors.erase(it);
  }
  if (Handle) FCursors.emplace_back(Index, Handle);
}

void TScreen::UpdateMonitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors([&](HMONITOR m, const TRect&) {
    handles.push_back(m);
    return 1;
  });
  // The objects are kept while the monitors and their order stay the same, so pointers handed out
  // earlier remain usable.
  bool same = handles.size() == FMonitors.size();
  for (size_t i = 0; same && i < handles.size(); ++i) same = FMonitors[i]->GetHandle() == handles[i];
  if (same) return;
  // A display change frees the old objects. A TMonitor pointer should therefore not be kept across
  // later monitor calls.
  for (TMonitor* m : FMonitors) Free(m);
  FMonitors.clear();
  for (size_t i = 0; i < handles.size(); ++i) FMonitors.push_back(new TMonitor(handles[i], static_cast<Integer>(i)));
}

Integer TScreen::GetMonitorCount() {
  UpdateMonitors();
  return static_cast<Integer>(FMonitors.size());
}

TMonitor* TScreen::GetMonitors(Integer Index) {
  UpdateMonitors();
  if (Index < 0 || Index >= static_cast<Integer>(FMonitors.size()))
    throw EListError(u"List index out of bounds (%d)", {Index});
  return FMonitors[static_cast<size_t>(Index)];
}

TMonitor* TScreen::GetPrimaryMonitor() {
  UpdateMonitors();
  for (TMonitor* m : FMonitors)
    if (m->GetPrimary()) return m;
  // If no monitor reports itself as primary the first one stands in; with none at all the result
  // is null.
  return FMonitors.empty() ? nullptr : FMonitors.front();
}

namespace {
// Says what to return when nothing matches: no monitor, the primary one or the nearest.
DWORD MonitorFlags(TMonitorDefaultTo Default) {
  switch (Default) {
    case mdNull:
      return MONITOR_DEFAULTTONULL;
    case mdPrimary:
      return MONITOR_DEFAULTTOPRIMARY;
    case mdNearest:
      break;
  }
  return MONITOR_DEFAULTTONEAREST;
}
}  // namespace

TMonitor* TScreen::MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default) {
  // Under mdNull this may be null, which matches no entry below, so the caller gets null too.
  const HMONITOR handle = ::MonitorFromPoint(Point, MonitorFlags(Default));
  UpdateMonitors();
  for (TMonitor* m : FMonitors)
    if (m->GetHandle() == handle) return m;
  return nullptr;
}

TMonitor* TScreen::MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default) {
  const HMONITOR handle = ::MonitorFromRect(Rect, MonitorFlags(Default));
  UpdateMonitors();
  for (TMonitor* m : FMonitors)
    if (m->GetHandle() == handle) return m;
  return nullptr;
}

TMonitor* TScreen::MonitorFromWindow(HWND Window, TMonitorDefaultTo Default) {
  const HMONITOR handle = ::MonitorFromWindow(Window, MonitorFlags(Default));
  UpdateMonitors();
  for (TMonitor* m : FMonitors)
    if (m->GetHandle() == handle) return m;
  return nullptr;
}

Integer TScreen::GetWidth() { return GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::GetHeight() { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::GetWorkAreaRect() {
  TMonitor* primary = GetPrimaryMonitor();
  return primary ? primary->GetWorkareaRect() : TRect(0, 0, GetWidth(), GetHeight());
}

TRect TScreen::GetDesktopRect() {
  // The desktop spans all monitors, and its origin is negative when one lies to the left of or
  // above the primary.
  return TRect(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
               GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
               GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

Integer TScreen::GetPixelsPerInch() const { return static_cast<Integer>(GetDpiForSystem()); }

void TScreen::SetHintFont(TFont* Value) { FHintFont->Assign(Value); }
void TScreen::SetMenuFont(TFont* Value) { FMenuFont->Assign(Value); }

TStrings* TScreen::GetFonts() {
  // Filled on first use and then kept; ResetFonts frees the list, and with it a pointer handed out
  // here.
  if (!FFonts) {
    FFonts = new TStringList;
    for (const String& family : GetFontFamilies()) FFonts->Add(family);
  }
  return FFonts;
}

void TScreen::ResetFonts() { FreeAndNil(FFonts); }

// ---- TApplication -----------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  if (FHandle) {
    HWND handle = FHandle;
    // Cleared before the window is destroyed, so AppWndProc no longer takes its messages for the
    // application's.
    FHandle = nullptr;
    if (IsWindow(handle)) DestroyWindow(handle);
  }
  if (FIcon) {
    TIcon* icon = FIcon;
    // Cleared first because the forms updated below read this field and must not pick up the
    // deleted icon.
    FIcon = nullptr;
    delete icon;
    if (Screen)  // forms outliving the application stop showing its icon
      for (Integer i = 0; i < Screen->GetFormCount(); ++i) Screen->GetForms(i)->UpdateIcon();
  }
}

TIcon* TApplication::GetIcon() {
  if (!FIcon) {
    FIcon = new TIcon;
    FIcon->OnChange = TNotifyEvent(this, &TApplication::IconChanged);
  }
  return FIcon;
}

void TApplication::SetIcon(TIcon* Value) { GetIcon()->Assign(Value); }

void TApplication::IconChanged(TObject*) {
  if (Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) Screen->GetForms(i)->UpdateIcon();
}

void TApplication::BeforeDestruction() {
  CancelHint();
  if (FHandle && IsWindow(FHandle)) {
    // Stopped before the rest of the object goes, so neither timer can call into it.
    KillTimer(FHandle, HintTimerId);
    KillTimer(FHandle, IdleTimerId);
  }
  FreeAndNil(FHintWindow);
  inherited::BeforeDestruction();
}

void TApplication::Initialize() {}

TComponent* TApplication::CreateForm(TClass InstanceClass) {
  TComponent* instance = InstanceClass->Create<TComponent>(this);
  // The first form created becomes the main form, but only after its construction has finished.
  // Data modules don't count.
  if (auto* form = dynamic_cast<TCustomForm*>(instance); form && !FMainForm) FMainForm = form;
  return instance;
}

HWND TApplication::GetHandle() {
  // Made on first use and again if the window has been destroyed. It is a message-only window,
  // there to receive the hint and idle timers.
  if (FHandle && IsWindow(FHandle)) return FHandle;
  WNDCLASS existing;
  if (!GetClassInfo(nullptr, AppWindowClass, existing)) {
    WNDCLASS cls;
    cls.lpfnWndProc = &TApplication::AppWndProc;
    cls.lpszClassName = AppWindowClass;
    RegisterClass(cls);
  }
  FHandle = CreateWindowEx(0, AppWindowClass, FTitle, WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE);
  return FHandle;
}

LRESULT TApplication::AppWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Only timer messages of the current application's window are handled. Errors are caught here so
  // that they don't pass out through the window procedure.
  if (Application && Application->FHandle == Window && Msg == WM_TIMER) {
    try {
      Application->WndProc(Msg, WParam, LParam);
    } catch (...) {
      Application->HandleException(Application);
    }
    return 0;
  }
  return DefWindowProc(Window, Msg, WParam, LParam);
}

void TApplication::SetActive(bool Value) {
  // Comes before the test for a change, so a hint goes away even if the application was already
  // inactive.
  if (!Value) CancelHint();
  if (FActive == Value) return;
  FActive = Value;
  if (Value) {
    if (OnActivate) OnActivate(this);
  } else if (OnDeactivate) {
    OnDeactivate(this);
  }
}

void TApplication::WndProc(UINT /*Msg*/, WPARAM WParam, LPARAM /*LParam*/) {
  if (WParam == HintTimerId) {
    // Window timers repeat, so each is stopped as soon as it fires and acts once.
    StopHintTimer();
    if (FHintTimerShows) {
      TPoint p;
      GetCursorPos(p);
      ActivateHint(p);
    } else {
      HideHint();
    }
  } else if (WParam == IdleTimerId) {
    KillTimer(FHandle, IdleTimerId);
    FIdleTimerRunning = false;
    DoActionIdle();
  }
}

void TApplication::Run() {
  // With FShowMainForm off, the loop still runs and the main form stays hidden.
  if (FMainForm && FShowMainForm) FMainForm->SetVisible(true);
  while (!FTerminated) {
    try {
      HandleMessage();
    } catch (...) {
      // An error in a handler is reported and the loop goes on with the next message.
      HandleException(this);
    }
  }
}

// Only asks for the end: FTerminated is set when ProcessMessage takes the quit message from the
// queue, so the current handler runs to its end.
void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage(MSG& Msg) {
  if (!PeekMessage(Msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // Counts as a processed message, so the result is true and the caller doesn't go idle.
  if (Msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  // The handler sees each message first and can keep it from being translated and dispatched.
  if (OnMessage) OnMessage(Msg, handled);
  if (!handled && !IsHintMsg(Msg)) {
    TranslateMessage(Msg);
    DispatchMessage(Msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  // Returns when the queue is empty and never idles or waits, so a long task can call it to keep
  // windows alive. Errors from handlers reach the caller.
  while (ProcessMessage(msg)) {
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  // Handles one message or, if there is none, does one round of idle work. Run and ShowModal test
  // their own end conditions after each call.
  if (!ProcessMessage(msg)) Idle(msg);
}

void TApplication::DoMouseIdle() {
  TPoint p;
  GetCursorPos(p);
  TControl* control = FindDragTarget(p, true);
  // While the mouse is captured, the capturing control supplies the hint, wherever the pointer is.
  if (TControl* capture = GetCaptureControl()) control = capture;
  SetHint(GetLongHint(GetHintText(control)));
}

void TApplication::Idle(const MSG& /*Msg*/) {
  DoMouseIdle();
  // A handler that sets this to false has more to do: the action update and the wait are skipped,
  // and the loop calls Idle again as soon as the queue is empty.
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
    if (done) {
      // With a positive delay the update comes from a timer, and FIdleTimerRunning keeps it to one
      // at a time. At 100, many idle rounds within 100 ms lead to one update.
      if (FActionUpdateDelay <= 0)
        DoActionIdle();
      else if (!FIdleTimerRunning && SetTimer(GetHandle(), IdleTimerId, UINT(FActionUpdateDelay), nullptr))
        FIdleTimerRunning = true;
    }
  } catch (...) {
    HandleException(this);
  }
  // Under a manual clock (tests) nothing arrives while the loop waits: return instead.
  if (done && !GetClock().IsManual()) WaitMessage();
}

void TApplication::DoActionIdle() {
  if (!Screen) return;
  // A copy is walked because an update handler may create, reorder or free forms; each form is
  // looked up in the live list before it is touched.
  for (TCustomForm* form : std::vector<TCustomForm*>(Screen->FForms)) {
    if (std::find(Screen->FForms.begin(), Screen->FForms.end(), form) == Screen->FForms.end()) continue;
    // Forms disabled behind a modal form are skipped, as they can't be used meanwhile.
    if (form->HandleAllocated() && IsWindowVisible(form->FHandle) && IsWindowEnabled(form->FHandle))
      form->Perform(CM_ACTIONUPDATE);
  }
}

void TApplication::HandleException(TObject* Sender) {
  // Ends a mouse operation that the error interrupted, so the capture doesn't outlive it.
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  // Meant to be called from a catch block; outside one there is nothing to report. The exception
  // is thrown again to sort it by type, and EAbort ends silently.
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException)
      OnException(Sender, &e);
    else
      ShowException(&e);
  } catch (std::exception& e) {
    // Other exceptions are wrapped so that handlers deal with one type. The wrapper lives only
    // during the call, so a handler must not keep the pointer.
    Exception wrapped(UTF8ToString(e.what()));
    if (OnException)
      OnException(Sender, &wrapped);
    else
      ShowException(&wrapped);
  } catch (...) {
    Exception unknown(u"Unknown exception");
    if (OnException)
      OnException(Sender, &unknown);
    else
      ShowException(&unknown);
  }
}

void TApplication::ShowException(Exception* E) {
  if (!E) return;
  String text = E->GetMessage();
  // Letters and digits come after the full stop in character order, so "File not found" gains one,
  // while text ending in a full stop, an exclamation mark or a closing parenthesis stays as it is.
  if (!text.empty() && text.back() > u'.') text += u'.';
  std::fprintf(stderr, "%s: %s\n", StringToUTF8(FTitle.empty() ? String(u"Error") : FTitle).c_str(),
               StringToUTF8(text).c_str());
}

Integer TApplication::MessageBox(const String& Text, const String& Caption, Cardinal Flags) {
  const String caption = Caption.empty() ? FTitle : Caption;
  Integer result = 0;
  // The handler supplies the answer. Without one the text goes to the error stream and the result
  // is 0, which matches no button.
  if (OnMessageBox) {
    OnMessageBox(Text, caption, Flags, result);
    return result;
  }
  std::fprintf(stderr, "%s: %s\n", StringToUTF8(caption).c_str(), StringToUTF8(Text).c_str());
  return result;
}

void TApplication::ModalStarted() {
  ++FModalLevel;
  if (OnModalBegin) OnModalBegin(this);
}

void TApplication::ModalFinished() {
  // Guarded so that an unmatched call can't take the level below zero.
  if (FModalLevel > 0) --FModalLevel;
  if (OnModalEnd) OnModalEnd(this);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Forms and hint windows can be freed by others, so the pointers to them are cleared here.
  if (AComponent == FMainForm) FMainForm = nullptr;
  if (AComponent == FHintWindow) FHintWindow = nullptr;
}

// Hints.

void TApplication::SetHint(const String& Value) {
  // Each idle round comes through here, so the event is raised only when the text changes.
  if (FHint == Value) return;
  FHint = Value;
  if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  if (!Value) {
    CancelHint();
    // The window is made again by ActivateHint when hints are turned back on.
    FreeAndNil(FHintWindow);
  }
}

void TApplication::StartHintTimer(Integer Value, bool Show) {
  StopHintTimer();
  // One timer both shows and hides hints, and this flag tells WndProc which is due. Starting it
  // for one purpose therefore cancels the other.
  FHintTimerShows = Show;
  if (SetTimer(GetHandle(), HintTimerId, UINT(std::max(Value, 1)), nullptr)) FHintTimerRunning = true;
}

void TApplication::StopHintTimer() {
  if (!FHintTimerRunning) return;
  FHintTimerRunning = false;
  if (FHandle) KillTimer(FHandle, HintTimerId);
}

void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  if (!Control) return;
  // The message holds client coordinates of Control, while the control that supplies the hint may
  // be another one, so the point goes by way of the screen.
  const TPoint screenPoint =
      Control->ClientToScreen(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
  TControl* newHintControl = GetHintControl(FindDragTarget(screenPoint, true));
  if (!newHintControl || !FShowHint || FHintHidePause <= 0) {
    CancelHint();
    return;
  }
  const TPoint clientPoint = newHintControl->ScreenToClient(screenPoint);
  // Inside the rectangle that was last agreed the hint is settled. A control that set a smaller
  // one, for a single list row perhaps, is asked again when the pointer leaves it.
  if (newHintControl == FHintControl && FHintCursorRect.Contains(clientPoint)) return;
  const bool wasActive = FHintActive;
  // With a hint already up, the next control's hint follows after the short pause.
  Integer pause = wasActive ? FHintShortPause : FHintPause;
  // The control may change the pause through the pointer; a negative value keeps the timer from
  // starting.
  newHintControl->Perform(CM_HINTSHOWPAUSE, wasActive ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
  FHintControl = newHintControl;
  FHintCursorRect = newHintControl->GetClientRect();
  if (!wasActive && FHintWindow) FHintWindow->ReleaseHandle();
  if (pause >= 0) StartHintTimer(pause, true);
}

void TApplication::ActivateHint(TPoint CursorPos) {
  // Set again only when a hint is really shown, so a refusal below brings back the full pause for
  // the next control.
  FHintActive = false;
  if (!FShowHint || !FHintControl) return;
  THintInfo info;
  info.HintControl = FHintControl;
  info.HintWindowClass = HintWindowClass ? HintWindowClass : THintWindow::StaticClass();
  // Placed two thirds of the cursor's height below the pointer: for a height of 32 that is 21
  // pixels.
  info.HintPos = CursorPos + TPoint(0, GetSystemMetrics(SM_CYCURSOR) * 2 / 3);
  info.HintMaxWidth = Screen ? Screen->GetWidth() : 1920;
  info.HintColor = FHintColor;
  info.CursorRect = FHintControl->GetClientRect();
  info.CursorPos = FHintControl->ScreenToClient(CursorPos);
  info.HideTimeout = FHintHidePause;
  info.HintStr = GetShortHint(GetHintText(FHintControl));
  // The control can rewrite the whole request, and a nonzero result forbids the hint. OnShowHint
  // has the last word, but only if the control agreed.
  bool canShow = FHintControl->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  // Kept even when nothing is shown, so a refused hint is not asked for again while the pointer
  // stays inside.
  FHintCursorRect = info.CursorRect;
  if (!canShow || info.HintStr.empty()) {
    HideHint();
    return;
  }
  FHintActive = true;
  // An existing hint window is reused unless the request names a different class.
  if (FHintWindow && FHintWindow->ClassType() != info.HintWindowClass) FreeAndNil(FHintWindow);
  if (!FHintWindow) {
    TClass cls = info.HintWindowClass;
    // A class that is not a hint window can't be used here, so the standard one takes its place.
    if (!cls->InheritsFrom(THintWindow::StaticClass())) cls = THintWindow::StaticClass();
    FHintWindow = cls->Create<THintWindow>(this);
  }
  FHintWindow->SetColor(info.HintColor);
  TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  r.Offset(info.HintPos.X, info.HintPos.Y);
  FHintWindow->ActivateHintData(r, info.HintStr, info.HintData);
  // With a reshow time the timer comes back here and asks for the text again, so a hint can follow
  // changing content. Otherwise it hides the hint.
  if (info.ReshowTimeout > 0)
    StartHintTimer(info.ReshowTimeout, true);
  else
    StartHintTimer(info.HideTimeout > 0 ? info.HideTimeout : FHintHidePause, false);
}

// Hides the hint but keeps FHintControl, so it doesn't come straight back while the pointer rests
// on the same control. CancelHint forgets the control as well.
void TApplication::HideHint() {
  StopHintTimer();
  if (FHintWindow) FHintWindow->ReleaseHandle();
}

void TApplication::CancelHint() {
  if (FHintControl) {
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
  }
  // Repeated here for a timer that is running without a hint control.
  StopHintTimer();
}

bool TApplication::IsHintMsg(MSG& Msg) {
  // A hint still waiting for its pause goes too: a click that opens a window would otherwise
  // see the hint appear over that window once the pause ends.
  if (!FHintControl && !FHintTimerRunning && (!FHintWindow || !FHintWindow->GetShowing())) return false;
  // Keys, clicks and the wheel end the hint, but the message itself goes on: the result is false
  // on each path.
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_ACTIVATE:
    case WM_MOUSEWHEEL:
      CancelHint();
      break;
    default:
      break;
  }
  return false;
}

void TApplication::ControlDestroying(TControl* Control) {
  // The pointer would otherwise dangle when the hint timer next fires.
  if (Control == FHintControl) CancelHint();
}

// ---- unit -------------------------------------------------------------------------------------

namespace detail {

void FormsInit() {
  RegisterPropertiesLazily<TCustomForm>();
  RegisterPropertiesLazily<TForm>();
  RegisterPropertiesLazily<TDataModule>();
  RegisterClasses({TForm::StaticClass(), TFrame::StaticClass(), TDataModule::StaticClass()});
  HintWindowClass = THintWindow::StaticClass();
  // Screen comes first, and FormsFin frees it last, because forms owned by the application
  // register with it.
  Screen = Create<TScreen>(nullptr);
  Application = Create<TApplication>(nullptr);
  // References into other modules ("dmData.ilSmall") resolve through the screen's roots.
  SetFindGlobalComponent([](StringView Name) -> TComponent* {
    if (!Screen) return nullptr;
    // Names are compared without regard to case, and data modules are searched before forms, so a
    // module wins over a form of the same name.
    for (Integer i = 0; i < Screen->GetDataModuleCount(); ++i)
      if (SameText(Screen->GetDataModules(i)->GetName(), Name)) return Screen->GetDataModules(i);
    for (Integer i = 0; i < Screen->GetFormCount(); ++i)
      if (SameText(Screen->GetForms(i)->GetName(), Name)) return Screen->GetForms(i);
    return nullptr;
  });
  // Controls reach the screen and the application through these hooks. Each one tests its global,
  // because FormsFin clears the globals before it frees the objects.
  TControlHooks& hooks = ControlHooks();
  hooks.CursorHandle = [](TCursor Cursor) -> HCURSOR {
    return Screen ? Screen->GetCursors(Cursor) : StandardCursorHandle(Cursor);
  };
  hooks.ScreenCursor = []() -> TCursor { return Screen ? Screen->GetCursor() : crDefault; };
  hooks.ControlDestroying = [](TControl* Control) {
    if (Application) Application->ControlDestroying(Control);
    if (Screen) Screen->ControlDestroying(Control);
  };
  hooks.HintMouseMessage = [](TControl* Control, TMessage& Message) {
    if (Application) Application->HintMouseMessage(Control, Message);
  };
  hooks.HandleException = [](TObject* Sender) {
    if (Application) Application->HandleException(Sender);
  };
}

void FormsFin() {
  SetFindGlobalComponent(nullptr);
  TControlHooks& hooks = ControlHooks();
  hooks.CursorHandle = nullptr;
  hooks.ScreenCursor = nullptr;
  hooks.HintMouseMessage = nullptr;
  hooks.HandleException = nullptr;
  // Forms the application owns go with it; the screen outlives them.
  TApplication* app = Application;
  // Cleared before the object is freed, so code that runs while its forms are destroyed finds no
  // application rather than one half gone.
  Application = nullptr;
  Free(app);
  // Kept until the application's forms are gone, because Screen needs it to drop its pointers to
  // their controls.
  hooks.ControlDestroying = nullptr;
  TScreen* screen = Screen;
  Screen = nullptr;
  Free(screen);
  HintWindowClass = nullptr;
}

}  // namespace detail
