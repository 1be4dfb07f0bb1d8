/*
 * Implements the base of the visual controls: windowed ones that own an HWND and windowless ones
 * drawn inside their parent. A window message enters at ControlWndProc, finds its control in the
 * shared window map and runs through Perform, WindowProc, WndProc and Dispatch to the class's
 * handler table, ending in DefaultHandler if no table lists it. Setters store a value and then
 * perform a CM_ message, which handlers turn into repainting, window calls or notices to children.
 * Layout runs from SetBounds through RequestAlign into the parent's AlignControlsNow, with
 * csAligning and FAlignLevel stopping nested passes. Handles are made on demand, parent before
 * child.
 */
#include "vcl/VCL.Controls.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unordered_map>

#include "os/OS.Gdi.h"
#include "os/OS.Regions.h"
#include "os/OS.Touch.h"
#include "rtl/RTL.Casts.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"

namespace {

// Process-wide state of the unit (made in ControlsInit, dropped in ControlsFin).
struct TControlsState {
  // Callbacks filled in from outside for actions, popup menus, hints, cursors and exceptions. A
  // hook may be unset, so each use tests it first and falls back to plain behaviour or does
  // nothing.
  TControlHooks Hooks;
  // Entered at WM_NCCREATE, so messages sent while CreateWindowEx is still running already find
  // their control, and erased at WM_NCDESTROY.
  std::unordered_map<HWND, TWinControl*> Windows;  // window -> the control that owns it
  // Names that CreateWnd registered itself, so ControlsFin unregisters these and leaves other
  // classes alone.
  std::vector<String> RegisteredClasses;
  // Null while a windowed control has the capture. GetCaptureControl believes this field only as
  // long as the captured window is the parent's.
  TControl* CaptureControl = nullptr;  // a windowless control holding its parent's capture
  // Cleared when that control is destroyed, so the next hover change sends no CM_MOUSELEAVE to a
  // freed object.
  TControl* MouseControl = nullptr;    // the control that last got CM_MOUSEENTER
};
// Null before the first use and again after ControlsFin, so lookups such as FindControl test it
// instead of creating it.
TControlsState* GState = nullptr;

TControlsState& State() {
  if (!GState) GState = new TControlsState;  // tests that skip the unit list still work
  return *GState;
}

// The macros sign-extend each 16-bit half, so a point left of or above the window, as a captured
// drag can give, comes out negative: a low word of 0xFFFB becomes X = -5.
TPoint PointFromLParam(LPARAM L) { return TPoint(GET_X_LPARAM(L), GET_Y_LPARAM(L)); }
// The reverse of PointFromLParam. Each coordinate is cut to 16 bits, so it has to lie between
// -32768 and 32767 to come back unchanged.
LPARAM PointToLParam(TPoint P) { return MAKELPARAM(P.X, P.Y); }

// Restacking one window asks this of every sibling: the cast is remembered per class layout.
bool IsWinControl(const TControl* C) { return CachedCast<const TWinControl>(C) != nullptr; }

// Releases the control from the process-wide references when it goes away.
void ForgetControl(TControl* Control) {
  if (!GState) return;
  // Only the pointers are dropped here. A real capture has to be released as well, which
  // BeforeDestruction does earlier through SetCaptureControl.
  if (GState->CaptureControl == Control) GState->CaptureControl = nullptr;
  if (GState->MouseControl == Control) GState->MouseControl = nullptr;
}

// Must be called from inside a catch block. Without a hook, the bare throw below raises the
// exception in flight again just to sort it by type for the message; with no exception being
// handled that throw would end the program.
void ReportException(TObject* Sender) {
  if (GState && GState->Hooks.HandleException) {
    GState->Hooks.HandleException(Sender);
    return;
  }
  try {
    throw;
  } catch (const Exception& e) {
    std::fprintf(stderr, "Exception in a window procedure: %s\n", StringToUTF8(e.GetMessage()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception in a window procedure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Exception in a window procedure\n");
  }
}


// An installed hook decides alone. Otherwise crNone gives a null handle, which hides the pointer
// when it reaches SetCursor, and a value StandardCursorHandle does not know falls back to the
// default arrow.
HCURSOR CursorHandle(TCursor Cursor) {
  if (GState && GState->Hooks.CursorHandle) return GState->Hooks.CursorHandle(Cursor);
  if (Cursor == crNone) return nullptr;
  HCURSOR standard = StandardCursorHandle(Cursor);
  return standard ? standard : StandardCursorHandle(crDefault);
}

// Sends WM_CANCELMODE to the focused control's window unless it is Sender's (a click elsewhere
// ends the modes, such as an open drop-down, of the control that has the focus).
void SendCancelMode(TControl* Sender) {
  HWND focus = GetFocus();
  TWinControl* control = FindControl(focus);
  // A windowless Sender is never equal to a window's control, so its focused parent is told to
  // cancel too. A null Sender, as WMContextMenu passes, exempts no control.
  if (control && control != Sender) control->Perform(WM_CANCELMODE, 0, 0);
}

}  // namespace

// Creates the state on demand, so hooks can be installed before ControlsInit has run.
TControlHooks& ControlHooks() { return State().Hooks; }

// ---- plain routines ---------------------------------------------------------------------------

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState result;
  if (Keys & MK_SHIFT) result.Include(ssShift);
  if (Keys & MK_CONTROL) result.Include(ssCtrl);
  if (Keys & MK_LBUTTON) result.Include(ssLeft);
  if (Keys & MK_RBUTTON) result.Include(ssRight);
  if (Keys & MK_MBUTTON) result.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) result.Include(ssAlt);
  return result;
}

TShiftState KeyboardStateToShiftState() {
  TShiftState result;
  if (GetKeyState(VK_SHIFT) < 0) result.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) result.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) result.Include(ssAlt);
  return result;
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState result;
  if (GetKeyState(VK_SHIFT) < 0) result.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) result.Include(ssCtrl);
  // Bit 29 of a key message's lParam is the context code, set while Alt is held, so Alt comes from
  // the message itself. Shift and Ctrl have no such bit and are read from the keyboard state.
  if (KeyData & 0x20000000) result.Include(ssAlt);
  return result;
}

// A hint can hold two texts parted by a bar: "Open|Opens a file" gives "Open" here and "Opens a
// file" from GetLongHint. Without a bar both return the whole hint.
String GetShortHint(const String& Hint) {
  const size_t bar = Hint.find(u'|');
  return bar == String::npos ? Hint : Hint.substr(0, bar);
}

String GetLongHint(const String& Hint) {
  const size_t bar = Hint.find(u'|');
  return bar == String::npos ? Hint : Hint.substr(bar + 1);
}

// The first single ampersand decides, and later ones are not looked at. In "Cut && &Paste" the
// pair is skipped and the next "&" makes P the accelerator, in either case. An ampersand at the
// very end has no character after it and gives no match.
bool IsAccel(Char Key, const String& Text) {
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != u'&') continue;
    if (Text[i + 1] == u'&') {  // "&&" is a literal ampersand
      ++i;
      continue;
    }
    return AnsiUpperCase(String(1, Text[i + 1])) == AnsiUpperCase(String(1, Key));
  }
  return false;
}

// Windows knows only which window has the capture. The remembered windowless control is returned
// only while its own parent's window is that window; if the capture has moved elsewhere, the stale
// record is ignored. A captured window that belongs to no control gives null.
TControl* GetCaptureControl() {
  TWinControl* windowOwner = FindControl(GetCapture());
  TControl* capture = GState ? GState->CaptureControl : nullptr;
  if (windowOwner && capture && capture->GetParent() == windowOwner) return capture;
  return windowOwner;
}

void SetCaptureControl(TControl* Control) {
  // The old record goes before ReleaseCapture, because releasing sends WM_CAPTURECHANGED at once
  // and its handlers should not find the former control still listed.
  State().CaptureControl = nullptr;
  ReleaseCapture();
  if (!Control) return;
  TWinControl* window = dynamic_cast<TWinControl*>(Control);
  if (!window) {
    window = Control->GetParent();
    if (!window) return;
    // A windowless control borrows the parent's window for the capture. This record is what makes
    // TWinControl::WndProc hand the parent's mouse messages on to it.
    State().CaptureControl = Control;
  }
  SetCapture(window->GetHandle());
}

TControl* GetMouseControl() { return GState ? GState->MouseControl : nullptr; }

// Returns null for a null window, for one that belongs to no control here and before the state
// exists, so callers can pass GetFocus() or GetCapture() without a test of their own.
TWinControl* FindControl(HWND Window) {
  if (!Window || !GState) return nullptr;
  auto it = GState->Windows.find(Window);
  return it == GState->Windows.end() ? nullptr : it->second;
}

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled) {
  // The window under the point may be one that no control owns, such as an inner window of a
  // composite control. The loop below climbs to the nearest ancestor window that has a control,
  // and gives up with null at the top.
  HWND window = WindowFromPoint(Pos);
  TWinControl* control = nullptr;
  while (window && !(control = FindControl(window))) window = GetParent(window);
  if (!control) return nullptr;
  TControl* child = control->ControlAtPos(control->ScreenToClient(Pos), AllowDisabled);
  return child ? child : control;
}

// ---- handler tables ---------------------------------------------------------------------------

TMessageTable::TMessageTable(const TMessageTable* Parent, std::initializer_list<TEntry> Entries)
    : FParent(Parent), FEntries(Entries) {
  // Sorted once so that Find can search by halving. std::sort promises no order among equal keys,
  // so a message has to be listed just once in a table.
  std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& A, const TEntry& B) { return A.Msg < B.Msg; });
}

// Looks in the class's own table first and climbs to the parent tables on a miss, so the most
// derived handler wins. CM_FONTCHANGED stands in both TControl's and TWinControl's table, and a
// windowed control gets TWinControl::CMFontChanged. Null means no class handles it and
// DefaultHandler takes over.
TMessageHandler TMessageTable::Find(UINT Msg) const {
  for (const TMessageTable* table = this; table; table = table->FParent) {
    auto it = std::lower_bound(table->FEntries.begin(), table->FEntries.end(), Msg,
                               [](const TEntry& E, UINT M) { return E.Msg < M; });
    if (it != table->FEntries.end() && it->Msg == Msg) return it->Handler;
  }
  return nullptr;
}

// ---- TMargins ---------------------------------------------------------------------------------

void TMargins::InitDefaults() {
  // The flag makes a second call do nothing, so margins set in between survive. The fields are
  // written directly, without OnChange, so giving defaults starts no layout.
  if (FDefaultsSet) return;
  FDefaultsSet = true;
  FLeft = FTop = FRight = FBottom = DefaultValue();
}

void TMargins::Assign(TPersistent* Source) {
  // A null or foreign source fails the cast and goes to the inherited Assign. Copying through
  // SetBounds means one change notice at most, and none when the four values are equal.
  if (auto* other = dynamic_cast<TMargins*>(Source)) {
    SetBounds(other->FLeft, other->FTop, other->FRight, other->FBottom);
    return;
  }
  inherited::Assign(Source);
}

void TMargins::SetMargin(Integer& Field, Integer Value) {
  if (Field == Value) return;
  Field = Value;
  Change();
}

// The four sides are stored before the single notice goes out, so a listener that realigns does so
// once and does not see half of the new margins.
void TMargins::SetBounds(Integer ALeft, Integer ATop, Integer ARight, Integer ABottom) {
  if (FLeft == ALeft && FTop == ATop && FRight == ARight && FBottom == ABottom) return;
  FLeft = ALeft;
  FTop = ATop;
  FRight = ARight;
  FBottom = ABottom;
  Change();
}

bool TMargins::IsDefault() const {
  const Integer d = DefaultValue();
  return FLeft == d && FTop == d && FRight == d && FBottom == d;
}

// TControl hooks this to MarginsChanged and TWinControl hooks its padding to PaddingChanged. Both
// lead to a layout pass, which is why the scaling code detaches OnChange for a while.
void TMargins::Change() {
  if (OnChange) OnChange(this);
}

// Takes the outer place a control is given and sets its bounds inside the margins: with 3 on each
// side, a place of 100 x 30 at (0, 0) becomes SetBounds(3, 3, 94, 24). While Aligning, the parent
// carries csAligning, so the SetBounds inside starts no further pass and leaves the anchor rules
// and explicit bounds alone. The flag is taken off only if this call put it on.
void TMargins::SetControlBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight, bool Aligning) {
  if (!FControl) return;
  TWinControl* parent = FControl->GetParent();
  const bool wasAligning = parent && parent->FControlState.Contains(csAligning);
  if (Aligning && parent) parent->FControlState.Include(csAligning);
  try {
    if (FControl->GetAlignWithMargins() && parent)
      FControl->SetBounds(ALeft + FLeft, ATop + FTop, AWidth - (FLeft + FRight), AHeight - (FTop + FBottom));
    else
      FControl->SetBounds(ALeft, ATop, AWidth, AHeight);
  } catch (...) {
    if (Aligning && parent && !wasAligning) parent->FControlState.Exclude(csAligning);
    throw;
  }
  if (Aligning && parent && !wasAligning) parent->FControlState.Exclude(csAligning);
}

void TMargins::SetControlBounds(const TRect& R, bool Aligning) {
  SetControlBounds(R.Left, R.Top, R.Width(), R.Height(), Aligning);
}

// The reverse of SetControlBounds: adds the margins back to a control's rectangle, so (3, 3, 97,
// 27) with margins of 3 gives (0, 0, 100, 30). Without AlignWithMargins the rectangle is returned
// as it is.
TRect TMargins::ExplicitBounds(const TRect& R) const {
  if (!FControl || !FControl->GetAlignWithMargins()) return R;
  return TRect(R.Left - FLeft, R.Top - FTop, R.Right + FRight, R.Bottom + FBottom);
}

// MulDiv rounds to the nearest whole number: a margin of 3 scaled by 144/96 is 4.5 and becomes 5.
// Going through SetBounds gives one notice for the four sides.
void TMargins::Scale(Integer M, Integer D) {
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FRight, M, D), MulDiv(FBottom, M, D));
}

void TMargins::DeclareProperties(TClassDeclaration<TMargins>& D) {
  D.Property(u"Left", &TMargins::GetLeft, &TMargins::SetLeft);
  D.Property(u"Top", &TMargins::GetTop, &TMargins::SetTop);
  D.Property(u"Right", &TMargins::GetRight, &TMargins::SetRight);
  D.Property(u"Bottom", &TMargins::GetBottom, &TMargins::SetBottom);
}

// ---- TSizeConstraints -------------------------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* Source) {
  // The fields are copied directly rather than through the setters. Those adjust a minimum and a
  // maximum to each other, so copying one after the other could bend values that fit together in
  // the source.
  if (auto* other = dynamic_cast<TSizeConstraints*>(Source)) {
    FMinWidth = other->FMinWidth;
    FMinHeight = other->FMinHeight;
    FMaxWidth = other->FMaxWidth;
    FMaxHeight = other->FMaxHeight;
    Change();
    return;
  }
  inherited::Assign(Source);
}

// Zero means no limit, and a negative value is taken as zero. The value set last wins over the
// opposite limit: a minimum of 120 with a maximum of 100 raises the maximum to 120. The height
// setter works the same way.
void TSizeConstraints::SetMinWidth(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  if (FMaxWidth > 0 && FMaxWidth < FMinWidth) FMaxWidth = FMinWidth;
  Change();
}

void TSizeConstraints::SetMinHeight(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FMinHeight) return;
  FMinHeight = Value;
  if (FMaxHeight > 0 && FMaxHeight < FMinHeight) FMaxHeight = FMinHeight;
  Change();
}

void TSizeConstraints::SetMaxWidth(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  // A maximum of zero means unlimited and must not drag the minimum down to zero. A real one does:
  // a maximum of 80 with a minimum of 100 lowers the minimum to 80.
  if (FMaxWidth > 0 && FMinWidth > FMaxWidth) FMinWidth = FMaxWidth;
  Change();
}

void TSizeConstraints::SetMaxHeight(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FMaxHeight) return;
  FMaxHeight = Value;
  if (FMaxHeight > 0 && FMinHeight > FMaxHeight) FMinHeight = FMaxHeight;
  Change();
}

// A limit of zero is skipped. The minimum is applied after the maximum, so it would win if the two
// ever disagreed.
void TSizeConstraints::Constrain(Integer& Width, Integer& Height) const {
  if (FMaxWidth > 0 && Width > FMaxWidth) Width = FMaxWidth;
  if (FMinWidth > 0 && Width < FMinWidth) Width = FMinWidth;
  if (FMaxHeight > 0 && Height > FMaxHeight) Height = FMaxHeight;
  if (FMinHeight > 0 && Height < FMinHeight) Height = FMinHeight;
}

// Zero times any ratio stays zero, so "no limit" survives scaling. The single Change comes after
// the four values are stored.
void TSizeConstraints::Scale(Integer M, Integer D) {
  FMinWidth = MulDiv(FMinWidth, M, D);
  FMinHeight = MulDiv(FMinHeight, M, D);
  FMaxWidth = MulDiv(FMaxWidth, M, D);
  FMaxHeight = MulDiv(FMaxHeight, M, D);
  Change();
}

void TSizeConstraints::Change() {
  if (OnChange) OnChange(this);
}

void TSizeConstraints::DeclareProperties(TClassDeclaration<TSizeConstraints>& D) {
  D.Property(u"MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight).Default(0);
  D.Property(u"MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth).Default(0);
  D.Property(u"MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight).Default(0);
  D.Property(u"MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth).Default(0);
}

// ---- TControlCanvas ---------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  // The device context was taken for the old control's window, so it is given back before the
  // control changes. The next use of the canvas takes one for the new control.
  FreeHandle();
  FControl = Value;
}

// GetDeviceContext hands back the window together with its DC; both are kept because ReleaseDC
// needs the pair. With no control or no DC the canvas is left without a handle.
void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  HWND window = nullptr;
  HDC dc = FControl->GetDeviceContext(window);
  if (!dc) return;
  FDeviceContext = dc;
  FWindowHandle = window;
  SetHandle(dc);
}

// FDeviceContext is set only for a DC this canvas took in CreateHandle, so a DC lent to it through
// SetHandle, as PaintOn does, is not released here. The canvas lets go of the DC before ReleaseDC
// returns it to the window.
void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  HDC dc = FDeviceContext;
  FDeviceContext = nullptr;
  SetHandle(nullptr);
  ReleaseDC(FWindowHandle, dc);
  FWindowHandle = nullptr;
}

// ---- TControl ---------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // WindowProc is the replaceable entry for messages. Perform calls it rather than WndProc, so
  // code that puts its own method here sees the control's messages first and can pass them on to
  // the old one.
  WindowProc = TWndMethod(this, &TControl::WndProc);
  FFont = Create<TFont>();
  FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
  FMargins = Create<TMargins>(this);
  // Defaults are set before OnChange is attached, so the constructor causes no layout request.
  FMargins->InitDefaults();
  FMargins->OnChange = TNotifyEvent(this, &TControl::MarginsChanged);
  FConstraints = Create<TSizeConstraints>(this);
  FConstraints->OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
}

TControl::~TControl() {
  Free(FActionLink);
  Free(FConstraints);
  Free(FMargins);
  Free(FFont);
}

// By now the derived constructors have set their size. It is recorded as the size to return to
// when an alignment is later switched off.
void TControl::AfterConstruction() {
  inherited::AfterConstruction();
  UpdateExplicitBounds();
}

// The order matters. The control is marked as being destroyed first, the hook hears of it while it
// still has its parent, and the mouse record goes next. Then it leaves the parent, which performs
// messages of its own, and ForgetControl clears whatever reference those may have set again.
void TControl::BeforeDestruction() {
  Destroying();
  if (GState && GState->Hooks.ControlDestroying) GState->Hooks.ControlDestroying(this);
  if (GState && GState->MouseControl == this) GState->MouseControl = nullptr;
  // Clearing the pointer would not be enough: the parent's window holds the real capture on this
  // control's behalf and has to release it.
  if (GState && GState->CaptureControl == this) SetCaptureControl(nullptr);
  inherited::BeforeDestruction();
  if (FParent) FParent->RemoveControl(this);
  ForgetControl(this);
}

// Messages.

const TMessageTable& TControl::MessageTable() {
  // Built once, on first use. A derived class names this table as its parent and lists only what
  // it adds or replaces.
  static const TMessageTable table(nullptr,
                                   {
                                       VCL_MESSAGE(CM_GESTURE, &TControl::CMGesture),
                                       VCL_MESSAGE(WM_LBUTTONDOWN, &TControl::WMLButtonDown),
                                       VCL_MESSAGE(WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk),
                                       VCL_MESSAGE(WM_LBUTTONUP, &TControl::WMLButtonUp),
                                       VCL_MESSAGE(WM_RBUTTONDOWN, &TControl::WMRButtonDown),
                                       VCL_MESSAGE(WM_RBUTTONDBLCLK, &TControl::WMRButtonDblClk),
                                       VCL_MESSAGE(WM_RBUTTONUP, &TControl::WMRButtonUp),
                                       VCL_MESSAGE(WM_MBUTTONDOWN, &TControl::WMMButtonDown),
                                       VCL_MESSAGE(WM_MBUTTONDBLCLK, &TControl::WMMButtonDblClk),
                                       VCL_MESSAGE(WM_MBUTTONUP, &TControl::WMMButtonUp),
                                       VCL_MESSAGE(WM_MOUSEMOVE, &TControl::WMMouseMove),
                                       VCL_MESSAGE(WM_MOUSEWHEEL, &TControl::WMMouseWheel),
                                       VCL_MESSAGE(WM_CANCELMODE, &TControl::WMCancelMode),
                                       VCL_MESSAGE(WM_CONTEXTMENU, &TControl::WMContextMenu),
                                       VCL_MESSAGE(CM_ENABLEDCHANGED, &TControl::CMEnabledChanged),
                                       VCL_MESSAGE(CM_VISIBLECHANGED, &TControl::CMVisibleChanged),
                                       VCL_MESSAGE(CM_FONTCHANGED, &TControl::CMFontChanged),
                                       VCL_MESSAGE(CM_COLORCHANGED, &TControl::CMColorChanged),
                                       VCL_MESSAGE(CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged),
                                       VCL_MESSAGE(CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged),
                                       VCL_MESSAGE(CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged),
                                       VCL_MESSAGE(CM_TEXTCHANGED, &TControl::CMTextChanged),
                                       VCL_MESSAGE(CM_HITTEST, &TControl::CMHitTest),
                                       VCL_MESSAGE(CM_MOUSEENTER, &TControl::CMMouseEnter),
                                       VCL_MESSAGE(CM_MOUSELEAVE, &TControl::CMMouseLeave),
                                       VCL_MESSAGE(CM_MOUSEWHEEL, &TControl::CMMouseWheel),
                                       VCL_MESSAGE(CM_HINTSHOW, &TControl::CMHintShow),
                                       VCL_MESSAGE(CM_DESIGNHITTEST, &TControl::CMDesignHitTest),
                                   });
  return table;
}

// Calls the control directly, without the window or the message queue, so it works before a handle
// exists and for windowless controls. Result starts at 0, which is also what the caller sees when
// nothing handles the message.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage message{Msg, WParam, LParam, 0};
  if (WindowProc)
    WindowProc(message);
  else
    WndProc(message);
  return message.Result;
}

void TControl::Dispatch(TMessage& Message) { DispatchFrom(&ClassMessageTable(), Message); }

// Shared by Dispatch, which starts at the object's own class table, and InheritedMessage, which
// starts at a given table so that a handler can reach the handling of a class further up.
void TControl::DispatchFrom(const TMessageTable* Table, TMessage& Message) {
  if (TMessageHandler handler = Table ? Table->Find(Message.Msg) : nullptr)
    handler(this, Message);
  else
    DefaultHandler(Message);
}

void TControl::InheritedMessage(const TMessageTable& From, TMessage& Message) { DispatchFrom(&From, Message); }

void TControl::DefaultHandler(TMessage& Message) {
  // The text messages carry null-terminated UTF-16, as the window layer's.
  switch (Message.Msg) {
    case WM_GETTEXTLENGTH:
      Message.Result = static_cast<LRESULT>(FText.size());
      break;
    case WM_GETTEXT: {
      if (Message.WParam == 0 || !Message.LParam) break;
      // WParam is the buffer size with room for the terminating zero: a text of 10 characters and
      // a size of 5 copies 4, adds the zero and reports 4. A size of zero or a null buffer was
      // turned away above, so the subtraction cannot wrap.
      const size_t n = std::min<size_t>(FText.size(), Message.WParam - 1);
      auto* buffer = reinterpret_cast<Char*>(Message.LParam);
      std::copy_n(FText.data(), n, buffer);
      buffer[n] = 0;
      Message.Result = static_cast<LRESULT>(n);
      break;
    }
    case WM_SETTEXT:
      FText = Message.LParam ? String(reinterpret_cast<const Char*>(Message.LParam)) : String();
      Message.Result = 1;
      break;
    default:
      break;
  }
}

void TControl::WndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    if (!FControlStyle.Contains(csDoubleClicks)) {
      switch (Message.Msg) {
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
          // Turns the double-click into the matching button press. The distance of 2 between the
          // two messages is the same for the three buttons: 0x203 becomes 0x201 for the left one
          // and 0x206 becomes 0x204 for the right one. It happens before the next switch and the
          // table lookup, so the rest sees a plain press.
          Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
          break;
        default:
          break;
      }
    }
    switch (Message.Msg) {
      case WM_MOUSEMOVE:
        if (GState && GState->Hooks.HintMouseMessage) GState->Hooks.HintMouseMessage(this, Message);
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Kept here instead of in the button handlers, so the state is right even when a derived
        // class replaces a handler without calling the inherited one.
        FControlState.Include(csLButtonDown);
        break;
      case WM_LBUTTONUP:
        FControlState.Exclude(csLButtonDown);
        break;
      default:
        break;
    }
  }
  Dispatch(Message);
}

// Parent and place.

void TControl::SetParent(TWinControl* AParent) {
  // The checks come before any change, so a refused parent leaves the control where it was. A null
  // parent passes them and only takes the control out of its present one.
  if (FParent == AParent) return;
  if (AParent == static_cast<TControl*>(this)) throw EInvalidOperation(u"A control cannot have itself as its parent");
  // A parent inside this control would make the parent chain a loop.
  for (TWinControl* p = AParent; p; p = p->GetParent())
    if (p == static_cast<TControl*>(this))
      throw EInvalidOperation(u"A control cannot have one of its children as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->ValidateInsert(this);
    AParent->InsertControl(this);
  }
}

TComponent* TControl::GetParentComponent() const { return FParent; }

// A Value that is null or no windowed control fails the cast and is ignored, so this cannot be
// used to take a control out of its parent.
void TControl::SetParentComponent(TComponent* Value) {
  if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The size may be changed by constraints, auto-size or OnCanResize, so the comparison below uses
  // the final size. A request that ends up at the present bounds stops there, which also ends the
  // back and forth between layout and auto-size.
  CheckNewSize(AWidth, AHeight);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool sizeChanged = AWidth != FWidth || AHeight != FHeight;
  const bool windowless = !IsWinControl(this);
  // The area being left is marked for repainting before the move, and the new one after it,
  // because the rectangle is taken from the current bounds.
  if (windowless && FVisible) InvalidateControlRect(nullptr, !FControlStyle.Contains(csOpaque));
  UpdateBoundsRect(TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight));
  if (windowless) {
    // A windowless control has no window to report the move: it tells itself, as a window would.
    WINDOWPOS pos;
    pos.x = ALeft;
    pos.y = ATop;
    pos.cx = AWidth;
    pos.cy = AHeight;
    pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
    Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  }
  // While the parent arranges its children, the new bounds are the layout's choice and not the
  // user's. The explicit bounds and the anchor reference must then keep the last chosen place, or
  // switching alignment off could not restore the old size. FAnchorMove protects the anchor
  // reference in the same way during anchoring and scaling.
  const bool parentAligning = FParent && FParent->FControlState.Contains(csAligning);
  if (!FAnchorMove && !parentAligning) UpdateAnchorRules();
  if (!parentAligning) UpdateExplicitBounds();
  if (windowless && FVisible) InvalidateControlRect(nullptr, !FControlStyle.Contains(csOpaque));
  // A windowed control lays out its own children for the new size before RequestAlign lets the
  // parent rearrange this control and its siblings.
  if (sizeChanged)
    if (auto* self = dynamic_cast<TWinControl*>(this)) self->AlignControlsNow(nullptr);
  RequestAlign();
  if (!GetComponentState().Contains(csLoading)) Resize();
}

// Only stores the fields. TWinControl adds the move of the real window, and WMSize calls this
// version directly when the window has already moved.
void TControl::UpdateBoundsRect(const TRect& R) {
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
}

void TControl::UpdateExplicitBounds() {
  FExplicitLeft = FLeft;
  FExplicitTop = FTop;
  FExplicitWidth = FWidth;
  FExplicitHeight = FHeight;
}

// Settles the size SetBounds will use. A refusal from OnCanResize keeps the present size, though a
// new position still goes through. Auto-size may then replace the size with that of the content,
// so the constraints are applied a second time after it. Negative sizes become zero at both ends.
void TControl::CheckNewSize(Integer& NewWidth, Integer& NewHeight) {
  NewWidth = std::max(0, NewWidth);
  NewHeight = std::max(0, NewHeight);
  Integer w = NewWidth;
  Integer h = NewHeight;
  if (!DoCanResize(w, h)) {
    NewWidth = FWidth;
    NewHeight = FHeight;
    return;
  }
  if (FAutoSize && DoCanAutoSize(w, h)) DoConstrainedResize(w, h);
  NewWidth = std::max(0, w);
  NewHeight = std::max(0, h);
}

bool TControl::DoCanResize(Integer& NewWidth, Integer& NewHeight) {
  const bool result = CanResize(NewWidth, NewHeight);
  if (result) DoConstrainedResize(NewWidth, NewHeight);
  return result;
}

bool TControl::CanResize(Integer& NewWidth, Integer& NewHeight) {
  bool result = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, result);
  return result;
}

bool TControl::DoCanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (FAlign == alClient) return false;
  // CanAutoSize works on copies, so a side that the alignment governs keeps the size that was
  // passed in. An alTop control, for example, takes only its height from the content.
  Integer w = NewWidth;
  Integer h = NewHeight;
  if (!CanAutoSize(w, h)) return false;
  // An aligned side follows the parent, not the content.
  if (FAlign == alNone || FAlign == alLeft || FAlign == alRight || FAlign == alCustom) NewWidth = w;
  if (FAlign == alNone || FAlign == alTop || FAlign == alBottom || FAlign == alCustom) NewHeight = h;
  return true;
}

bool TControl::CanAutoSize(Integer& /*NewWidth*/, Integer& /*NewHeight*/) { return true; }

// The limits are local copies that OnConstrainedResize may change for this one resize, leaving the
// Constraints property untouched. As in Constrain, zero means no limit and the minimum has the
// last word.
void TControl::DoConstrainedResize(Integer& NewWidth, Integer& NewHeight) {
  Integer minWidth = FConstraints->GetMinWidth();
  Integer minHeight = FConstraints->GetMinHeight();
  Integer maxWidth = FConstraints->GetMaxWidth();
  Integer maxHeight = FConstraints->GetMaxHeight();
  ConstrainedResize(minWidth, minHeight, maxWidth, maxHeight);
  if (maxWidth > 0 && NewWidth > maxWidth) NewWidth = maxWidth;
  if (minWidth > 0 && NewWidth < minWidth) NewWidth = minWidth;
  if (maxHeight > 0 && NewHeight > maxHeight) NewHeight = maxHeight;
  if (minHeight > 0 && NewHeight < minHeight) NewHeight = minHeight;
}

void TControl::ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

void TControl::ConstraintsChanged(TObject* /*Sender*/) {
  if (GetComponentState().Contains(csLoading)) return;
  // Setting the present bounds again sends them through CheckNewSize, which applies the new
  // limits. If the size already fits, SetBounds returns without doing anything.
  SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::MarginsChanged(TObject* /*Sender*/) {
  if (FAlignWithMargins) RequestAlign();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

// Keeps the frame around the client area as it is: with a width of 200, a client width of 184 and
// a wish for 300, the new width is 200 - 184 + 300 = 316.
void TControl::SetClientSize(TPoint Value) {
  const TRect client = GetClientRect();
  SetBounds(FLeft, FTop, FWidth - client.Width() + Value.X, FHeight - client.Height() + Value.Y);
}

TRect TControl::GetClientRect() const { return TRect(0, 0, FWidth, FHeight); }

// Climbs through the parents, adding positions, until a windowed one with a handle answers from
// its real window. A control without a parent takes its own position as screen coordinates.
TPoint TControl::GetClientOrigin() const {
  if (!FParent) return TPoint(FLeft, FTop);
  const TPoint origin = FParent->GetClientOrigin();
  return TPoint(origin.X + FLeft, origin.Y + FTop);
}

TPoint TControl::ClientToScreen(TPoint Point) const { return Point + GetClientOrigin(); }
TPoint TControl::ScreenToClient(TPoint Point) const { return Point - GetClientOrigin(); }

TRect TControl::ClientToScreen(const TRect& R) const {
  return TRect(ClientToScreen(R.TopLeft()), ClientToScreen(R.BottomRight()));
}

TRect TControl::ScreenToClient(const TRect& R) const {
  return TRect(ScreenToClient(R.TopLeft()), ScreenToClient(R.BottomRight()));
}

// Adds up the positions from this control to AParent, whose own position is not added because the
// loop stops there. A control at (10, 5) in a panel at (20, 30) on AParent turns (0, 0) into (30,
// 35). A null AParent means the direct parent; a control that is not among the ancestors raises an
// exception.
TPoint TControl::ClientToParent(TPoint Point, TWinControl* AParent) const {
  if (!AParent) AParent = FParent;
  if (!AParent) throw EInvalidOperation(u"Control '%s' has no parent window", {GetName()});
  const TControl* control = this;
  TPoint result = Point;
  while (control && control != AParent) {
    result = result + TPoint(control->FLeft, control->FTop);
    if (IsWinControl(control)) {
      const TRect client = control->GetClientRect();
      result = result + client.TopLeft();
    }
    control = control->FParent;
  }
  if (control != AParent) throw EInvalidOperation(u"Control '%s' is no child of the given parent", {GetName()});
  return result;
}

TPoint TControl::ParentToClient(TPoint Point, TWinControl* AParent) const {
  // The way to the parent is a plain shift, so finding where the point (0, 0) lands is enough to
  // undo it for any other point.
  const TPoint origin = ClientToParent(TPoint(0, 0), AParent);
  return Point - origin;
}

// Visibility and state.

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // Called while FVisible still holds the old value. The message after the assignment then finds
  // the new one.
  VisibleChanging();
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  RequestAlign();
}

void TControl::Show() {
  if (FParent) FParent->ShowControl(this);
  SetVisible(true);
  // SetVisible does nothing when FVisible is already true, yet the window may still not be on
  // screen, for instance because it was never made. This call brings the window in line in that
  // case.
  if (auto* self = dynamic_cast<TWinControl*>(this)) self->UpdateControlState();
}

// The request climbs to the top, with this control standing for the child at each step, so a
// container further up can bring the part that holds the child into view.
void TWinControl::ShowControl(TControl* /*AControl*/) {
  if (FParent) FParent->ShowControl(this);
}

// Each control up the chain must be visible, and the topmost must be a windowed control that is
// really showing. A windowless control without a parent therefore counts as not on screen.
bool TControl::IsVisibleOnScreen() const {
  const TControl* control = this;
  while (control) {
    if (!control->FVisible) return false;
    if (!control->FParent) {
      auto* window = dynamic_cast<const TWinControl*>(control);
      return window && window->GetShowing();
    }
    control = control->FParent;
  }
  return false;
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetText(const String& Value) {
  // The message goes out only for a real change, and after the new text is stored, so its handlers
  // read the new text.
  if (GetTextValue() == Value) return;
  SetTextValue(Value);
  Perform(CM_TEXTCHANGED);
}

void TControl::SetTextValue(const String& Value) { FText = Value; }

void TControl::SetName(const TComponentName& NewName) {
  // Decided before the name changes, because it compares the old name with the text. The caption
  // follows the name only while the two are still equal: "Button1" renamed to "OkButton" takes the
  // caption along, while a caption of "Go" stays.
  const bool changeText =
      FControlStyle.Contains(csSetCaption) && !GetComponentState().Contains(csLoading) && GetName() == GetTextValue();
  inherited::SetName(NewName);
  if (changeText) SetText(NewName);
}

void TControl::SetShowHint(bool Value) {
  // Setting the value the control already has still counts while it follows the parent, since it
  // fixes the value and detaches the control. SetColor does the same.
  if (FShowHint == Value && !FParentShowHint) return;
  FShowHint = Value;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  // While properties are being read the parent's value is not fetched yet; Loaded performs the
  // message once loading is finished. ParentFont and ParentColor follow the same rule.
  if (Value && FParent && !GetComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetFont(TFont* Value) { FFont->Assign(Value); }

void TControl::FontChanged(TObject* /*Sender*/) {
  // A change made by code detaches the font from the parent's. FTakingParentValues marks a change
  // that CMParentFontChanged itself is making, which must leave ParentFont on.
  if (!FTakingParentValues) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value && FParent && !GetComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetColor(TColor Value) {
  if (FColor == Value && !FParentColor) return;
  FColor = Value;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  if (Value && FParent && !GetComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenuComponent(TComponent* Value) {
  if (FPopupMenu == Value) return;
  // The notifications let Notification clear the pointer when the menu is destroyed before the
  // control, so the old menu's request is withdrawn and the new one's is added.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

TBasicAction* TControl::GetAction() const {
  if (!FActionLink || !GState || !GState->Hooks.ActionOfLink) return nullptr;
  return GState->Hooks.ActionOfLink(FActionLink);
}

void TControl::SetAction(TBasicAction* Value) {
  if (!Value) {
    FreeAndNil(FActionLink);
    return;
  }
  if (!GState || !GState->Hooks.CreateActionLink)
    throw EInvalidOperation(u"Actions are not available: the action unit is not initialized");
  // The new link is made before the old one is freed, so an exception while making it leaves the
  // present action in place.
  TObject* link = GState->Hooks.CreateActionLink(this, Value);
  Free(FActionLink);
  FActionLink = link;
}

void TControl::InitiateAction() {
  if (FActionLink && ControlHooks().UpdateActionLink) ControlHooks().UpdateActionLink(FActionLink);
}

void TControl::ActionChange(TObject* /*Sender*/, bool /*CheckDefaults*/) {}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetChildOrder(TComponent* Child, Integer Order) { inherited::SetChildOrder(Child, Order); }

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

// Catches up on what the setters skipped while properties were being read. The loaded bounds
// become the explicit ones first; then the parent's colour, font and hint setting are taken, and
// the anchor reference is recorded against the parent's size before the layout is requested.
void TControl::Loaded() {
  inherited::Loaded();
  UpdateExplicitBounds();
  if (FParent) {
    if (FParentColor) Perform(CM_PARENTCOLORCHANGED);
    if (FParentFont) Perform(CM_PARENTFONTCHANGED);
    if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED);
  }
  UpdateAnchorRules();
  if (FAutoSize) AdjustSize();
  RequestAlign();
}

// Layout.

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  const TAlign old = FAlign;
  FAlign = Value;
  // The anchors that belong to the new alignment replace whatever was set before, so custom
  // anchors have to be set after Align.
  FAnchors = AnchorAlign[Value];
  if (!GetComponentState().Contains(csLoading) && old != alNone && Value == alNone) {
    // Back to the size the control had before alignment took it over.
    if (old == alTop || old == alBottom)
      SetBounds(FLeft, FTop, FWidth, FExplicitHeight);
    else if (old == alLeft || old == alRight)
      SetBounds(FLeft, FTop, FExplicitWidth, FHeight);
    else if (old == alClient)
      SetBounds(FLeft, FTop, FExplicitWidth, FExplicitHeight);
  }
  RequestAlign();
}

void TControl::SetAlignWithMargins(bool Value) {
  if (FAlignWithMargins == Value) return;
  FAlignWithMargins = Value;
  if (Value)
    FControlStyle.Include(csAlignWithMargins);
  else
    FControlStyle.Exclude(csAlignWithMargins);
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (FAnchors == Value) return;
  FAnchors = Value;
  if (!GetComponentState().Contains(csLoading)) UpdateAnchorRules();
}

// Records the bounds and the parent's client size that ArrangeControl measures from. It has to run
// after a deliberate move but not after one made by anchoring; otherwise each resize would start
// from an already rounded result.
void TControl::UpdateAnchorRules() {
  FAnchorRules = GetBoundsRect();
  FOriginalParentSize = FParent ? FParent->GetAnchorParentSize() : TPoint();
  FAnchorOrigin = TPoint(FLeft + FWidth / 2, FTop + FHeight / 2);
}

void TControl::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  if (Value) AdjustSize();
}

void TControl::AdjustSize() {
  if (GetComponentState().Contains(csLoading)) return;
  DoAdjustSize();
}

void TControl::DoAdjustSize() {
  if (!FAutoSize) return;
  Integer w = FWidth;
  Integer h = FHeight;
  // Bounds are set only when the content asks for another size. SetBounds can lead back here
  // through the layout, and this comparison lets that circle come to rest.
  if (DoCanAutoSize(w, h) && (w != FWidth || h != FHeight)) SetBounds(FLeft, FTop, w, h);
}

void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  const Integer count = FParent->GetControlCount();
  // The last entry of the parent's list is the topmost one: it is painted last and found first by
  // ControlAtPos.
  FParent->SetZOrderPosition(this, TopMost ? count - 1 : 0);
}

// Scaling.

void TControl::ScaleForPPI(Integer NewPPI) {
  if (NewPPI <= 0 || NewPPI == FCurrentPPI) return;
  // The ratio is new over old resolution: from 96 to 144 a width of 100 becomes 150. A resolution
  // of zero or less, or the present one, changes nothing.
  ChangeScale(NewPPI, FCurrentPPI, true);
}

// Value is meant for 96 pixels per inch: 8 becomes 12 at 144.
Integer TControl::ScaleValue(Integer Value) const { return MulDiv(Value, FCurrentPPI, 96); }

TRect TControl::ScaleValue(const TRect& Value) const {
  return TRect(ScaleValue(Value.Left), ScaleValue(Value.Top), ScaleValue(Value.Right), ScaleValue(Value.Bottom));
}

void TControl::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  if (M == D || D == 0) return;
  FScaling = true;
  try {
    // Limits are scaled before the bounds because ScaleControl goes through SetBounds, which
    // applies them: growing from 100 to 150 under an unscaled maximum of 120 would stop at 120.
    ScaleConstraints(M, D);
    ScaleMargins(M, D);
    ScaleControl(M, D);
    if (!FParentFont) {
      ScaleFont(M, D);
    } else {
      // The parent's font is already scaled: take it again at the new resolution.
      FFont->SetPixelsPerInch(MulDiv(FFont->GetPixelsPerInch(), M, D));
      Perform(CM_PARENTFONTCHANGED);
    }
    // Stored last, after the steps above have succeeded, and only for a change of resolution. A
    // plain zoom leaves the control's resolution as it was.
    if (IsDpiChange) FCurrentPPI = M;
  } catch (...) {
    FScaling = false;
    throw;
  }
  FScaling = false;
}

void TControl::ScaleControl(Integer M, Integer D) {
  const Integer x = MulDiv(FLeft, M, D);
  const Integer y = MulDiv(FTop, M, D);
  // The width is the scaled right edge minus the scaled left edge, not the scaled width, so
  // neighbours that touched still touch. At 3/2, a control at 5 with width 5 goes to 8, its right
  // edge goes to 15 and its width to 7; a neighbour starting at 10 also lands on 15.
  const Integer w = FControlStyle.Contains(csFixedWidth) ? FWidth : MulDiv(FLeft + FWidth, M, D) - x;
  const Integer h = FControlStyle.Contains(csFixedHeight) ? FHeight : MulDiv(FTop + FHeight, M, D) - y;
  const bool anchorMove = FAnchorMove;
  // Keeps SetBounds from recording a new anchor reference. The old one is scaled below instead, so
  // later anchoring still measures from the original layout.
  FAnchorMove = true;
  try {
    SetBounds(x, y, w, h);
  } catch (...) {
    FAnchorMove = anchorMove;
    throw;
  }
  FAnchorMove = anchorMove;
  // The anchor reference scales with the control.
  FAnchorRules = TRect(MulDiv(FAnchorRules.Left, M, D), MulDiv(FAnchorRules.Top, M, D),
                       MulDiv(FAnchorRules.Right, M, D), MulDiv(FAnchorRules.Bottom, M, D));
  FOriginalParentSize = TPoint(MulDiv(FOriginalParentSize.X, M, D), MulDiv(FOriginalParentSize.Y, M, D));
  UpdateExplicitBounds();
}

void TControl::ScaleConstraints(Integer M, Integer D) {
  // Detached so that the new limits are not enforced on the old size before ScaleControl has
  // scaled it. ScaleMargins likewise holds back the layout request.
  FConstraints->OnChange = nullptr;
  FConstraints->Scale(M, D);
  FConstraints->OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
}

void TControl::ScaleMargins(Integer M, Integer D) {
  FMargins->OnChange = nullptr;
  FMargins->Scale(M, D);
  FMargins->OnChange = TNotifyEvent(this, &TControl::MarginsChanged);
}

void TControl::ScaleFont(Integer M, Integer D) {
  Integer height = FFont->GetHeight();
  // A height of zero stands for the default size and could not be scaled, so it is first turned
  // into a real one. Negative heights measure the characters themselves: 9 points at 96 pixels per
  // inch is 9 * 96 / 72 = 12, so -12.
  if (height == 0) height = -MulDiv(TFont::DefaultSize, FFont->GetPixelsPerInch(), 72);
  FFont->SetPixelsPerInch(MulDiv(FFont->GetPixelsPerInch(), M, D));
  FFont->SetHeight(MulDiv(height, M, D));
}

// Painting.

void TControl::Invalidate() { InvalidateControlRect(nullptr, !FControlStyle.Contains(csOpaque)); }

void TControl::InvalidateControlRect(const TRect* R, bool Erase) {
  // A windowless control has no area of its own to invalidate, so its rectangle is shifted into
  // the parent's client coordinates. Nothing happens while the parent has no window yet or this
  // control is being destroyed.
  if (!FParent || !FParent->HandleAllocated() || GetComponentState().Contains(csDestroying)) return;
  TRect r = R ? *R : GetClientRect();
  r.Offset(FLeft, FTop);
  ::InvalidateRect(FParent->FHandle, &r, Erase ? 1 : 0);
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// Lends the DC of the parent's window, shifted so that (0, 0) is this control's corner and clipped
// to its size. The shift comes first because the clip rectangle is given in the shifted
// coordinates. WindowHandle goes back to the caller, who needs it to release the DC.
HDC TControl::GetDeviceContext(HWND& WindowHandle) {
  if (!FParent) throw EInvalidOperation(u"Control '%s' has no parent window", {GetName()});
  WindowHandle = FParent->GetHandle();
  HDC dc = GetDC(WindowHandle);
  if (!dc) return nullptr;
  OffsetViewportOrgEx(dc, FLeft, FTop, nullptr);
  IntersectClipRect(dc, 0, 0, FWidth, FHeight);
  return dc;
}

bool TControl::HitTest(TPoint P) { return GetClientRect().Contains(P); }

// Mouse.

bool TControl::GetMouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  if (GetMouseCapture() == Value) return;
  SetCaptureControl(Value ? this : nullptr);
}

// Shift brings in what the message's key flags do not say, namely ssDouble for a double-click, and
// is added to the flags read from WParam.
void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  const TPoint p = PointFromLParam(Message.LParam);
  MouseDown(Button, KeysToShiftState(Message.WParam) + Shift, p.X, p.Y);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  const TPoint p = PointFromLParam(Message.LParam);
  MouseUp(Button, KeysToShiftState(Message.WParam), p.X, p.Y);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  // The action runs unless OnClick was changed from the action's own handler.
  if (OnClick) {
    OnClick(this);
    return;
  }
  if (FActionLink && GState && GState->Hooks.ExecuteActionLink) GState->Hooks.ExecuteActionLink(FActionLink, this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  bool handled = false;
  // A handler that takes the message keeps it from being counted below, so the accumulator stays
  // as it was.
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  // Fine wheels send less than one notch at a time, so the movement is added up until it reaches
  // WHEEL_DELTA, which is 120. Three messages of 40 make one step up on the third, and a single
  // one of -240 makes two steps down. What is left over waits for the next message, and the result
  // is that of the last step made.
  FWheelAccumulator += WheelDelta;
  while (std::abs(FWheelAccumulator) >= WHEEL_DELTA) {
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += WHEEL_DELTA;
      handled = DoMouseWheelDown(Shift, MousePos);
    } else {
      FWheelAccumulator -= WHEEL_DELTA;
      handled = DoMouseWheelUp(Shift, MousePos);
    }
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
  if (OnGesture) OnGesture(this, EventInfo, Handled);
}

// LParam points to the caller's event record, which is valid only during the call. An unhandled
// gesture climbs from parent to parent until one handles it or the top is reached.
void TControl::CMGesture(TMessage& Message) {
  const auto* info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam);
  if (!info) return;
  bool handled = false;
  DoGesture(*info, handled);
  if (!handled && FParent) handled = FParent->Perform(CM_GESTURE, Message.WParam, Message.LParam) != 0;
  Message.Result = handled ? 1 : 0;
}

bool SendGesture(TControl* Control, const TGestureEventInfo& EventInfo) {
  return Control && Control->Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&EventInfo)) != 0;
}

void TControl::WMLButtonDown(TMessage& Message) {
  SendCancelMode(this);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // Arms the click; WMLButtonUp fires it if the button is released inside the control.
  if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
  DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // csClicked is not set here, so the release that ends a double-click brings no further Click.
  // The mouse-down event still follows, marked with ssDouble.
  if (FControlStyle.Contains(csClickEvents)) DblClick();
  DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
  // Capture and csClicked are both given up before Click runs, so a handler that opens a dialog
  // does not leave the mouse tied to this control. A release outside the client area makes no
  // click, though OnMouseUp still comes, after the Click if there was one.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (FControlState.Contains(csClicked)) {
    FControlState.Exclude(csClicked);
    if (GetClientRect().Contains(PointFromLParam(Message.LParam))) Click();
  }
  DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) {
  SendCancelMode(this);
  DoMouseDown(Message, mbRight, {});
}

void TControl::WMRButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  DoMouseDown(Message, mbRight, {ssDouble});
}

void TControl::WMRButtonUp(TMessage& Message) {
  // The window's default handling asks for the context menu first, as the release ends the click.
  DefaultHandler(Message);
  DoMouseUp(Message, mbRight);
}

void TControl::WMMButtonDown(TMessage& Message) {
  SendCancelMode(this);
  DoMouseDown(Message, mbMiddle, {});
}

void TControl::WMMButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  DoMouseDown(Message, mbMiddle, {ssDouble});
}

void TControl::WMMButtonUp(TMessage& Message) { DoMouseUp(Message, mbMiddle); }

void TControl::WMMouseMove(TMessage& Message) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  const TPoint p = PointFromLParam(Message.LParam);
  MouseMove(KeysToShiftState(Message.WParam), p.X, p.Y);
}

void TControl::WMMouseWheel(TMessage& Message) {
  Message.Result = Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::CMMouseWheel(TMessage& Message) {
  const TShiftState shift = KeysToShiftState(GET_KEYSTATE_WPARAM(Message.WParam));
  const Integer delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
  Message.Result = 0;
  // Unlike other mouse messages, the wheel carries screen coordinates, so the message can climb
  // unchanged to the parent until one of them handles it.
  if (DoMouseWheel(shift, delta, PointFromLParam(Message.LParam)))
    Message.Result = 1;
  else if (FParent)
    Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
}

void TControl::WMCancelMode(TMessage& /*Message*/) {
  // Dropping csClicked along with the capture means the coming release makes no click.
  if (GetMouseCapture()) {
    SetMouseCapture(false);
    FControlState.Exclude(csClicked);
  }
}

void TControl::WMContextMenu(TMessage& Message) {
  // A result already set means a windowless child has answered the request, and a second menu must
  // not open.
  if (Message.Result != 0) return;
  TPoint screen = PointFromLParam(Message.LParam);
  // Windows sends (-1, -1) when the request came from the keyboard. The event handler gets that
  // pair as it is, and the menu then opens at the control's top left corner.
  const bool fromKeyboard = screen.X == -1 && screen.Y == -1;
  const TPoint client = fromKeyboard ? TPoint(-1, -1) : ScreenToClient(screen);
  bool handled = false;
  DoContextPopup(client, handled);
  Message.Result = handled ? 1 : 0;
  if (handled) return;
  if (FPopupMenu && GState && GState->Hooks.PopupMenuPopup) {
    if (fromKeyboard) screen = ClientToScreen(TPoint(0, 0));
    SendCancelMode(nullptr);
    if (GState->Hooks.PopupMenuPopup(this, FPopupMenu, screen)) Message.Result = 1;
  }
  // Without a menu of its own the window passes the request to its parent.
  if (Message.Result == 0) DefaultHandler(Message);
}

void TControl::CMEnabledChanged(TMessage& /*Message*/) { Invalidate(); }

void TControl::CMVisibleChanged(TMessage& /*Message*/) {
  // A windowless control shows or hides by repainting its area on the parent.
  if (FParent && FParent->HandleAllocated()) {
    TRect r = GetBoundsRect();
    ::InvalidateRect(FParent->FHandle, &r, 1);
  }
}

void TControl::CMFontChanged(TMessage& /*Message*/) { Invalidate(); }

void TControl::CMColorChanged(TMessage& /*Message*/) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& Message) {
  if (!FParentFont) return;
  // A nonzero WParam means the sender supplies the font in LParam; otherwise it comes from the
  // parent. CM_PARENTCOLORCHANGED carries its colour in the same way.
  TFont* source = Message.WParam ? reinterpret_cast<TFont*>(Message.LParam) : (FParent ? FParent->FFont : nullptr);
  // A font that already holds the parent's is not changed: nothing of the control would change.
  if (!source || FFont->Holds(source)) return;
  // Tells FontChanged that this change comes from the parent, so ParentFont stays on. It is reset
  // on an exception too, or later changes made by code would not detach the font.
  FTakingParentValues = true;
  try {
    FFont->Assign(source);
  } catch (...) {
    FTakingParentValues = false;
    throw;
  }
  FTakingParentValues = false;
}

void TControl::CMParentColorChanged(TMessage& Message) {
  if (!FParentColor) return;
  const TColor color = Message.WParam ? static_cast<TColor>(Message.LParam) : (FParent ? FParent->FColor : FColor);
  if (color == FColor) return;
  // Stored directly, because SetColor would switch ParentColor off.
  FColor = color;
  Perform(CM_COLORCHANGED);
}

void TControl::CMParentShowHintChanged(TMessage& /*Message*/) {
  if (!FParentShowHint || !FParent) return;
  if (FShowHint == FParent->FShowHint) return;
  FShowHint = FParent->FShowHint;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::CMTextChanged(TMessage& /*Message*/) {
  if (!IsWinControl(this)) Invalidate();
}

void TControl::CMHitTest(TMessage& Message) {
  // HTNOWHERE is 0, which ControlAtPos reads as "not here", so a control that answers no at a
  // point lets the mouse through to what lies beneath it.
  Message.Result = HitTest(PointFromLParam(Message.LParam)) ? HTCLIENT : HTNOWHERE;
}

void TControl::CMMouseEnter(TMessage& Message) {
  // The parents are told first, up to the top. LParam names the control that was really entered,
  // and zero means it is the receiver itself, so only that one sets FMouseInClient and fires its
  // event. CMMouseLeave mirrors this.
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, Message.LParam ? Message.LParam : reinterpret_cast<LPARAM>(this));
  if (Message.LParam == 0) {
    FMouseInClient = true;
    if (OnMouseEnter) OnMouseEnter(this);
  }
}

void TControl::CMMouseLeave(TMessage& Message) {
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, Message.LParam ? Message.LParam : reinterpret_cast<LPARAM>(this));
  if (Message.LParam == 0) {
    FMouseInClient = false;
    if (OnMouseLeave) OnMouseLeave(this);
  }
}

void TControl::CMHintShow(TMessage& Message) {
  auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
  if (!info || !FActionLink || !GState || !GState->Hooks.ActionLinkShowHint) return;
  // A refusal from the action's link is reported as Result 1. Without a link or a hook the message
  // is left as it came.
  if (!GState->Hooks.ActionLinkShowHint(FActionLink, info->HintStr)) Message.Result = 1;
}

void TControl::CMDesignHitTest(TMessage& Message) { Message.Result = 0; }

void TControl::DeclareProperties(TClassDeclaration<TControl>& D) {
  D.Property(u"Left", &TControl::GetLeft, &TControl::SetLeft);
  D.Property(u"Top", &TControl::GetTop, &TControl::SetTop);
  D.Property(u"Width", &TControl::GetWidth, &TControl::SetWidth);
  D.Property(u"Height", &TControl::GetHeight, &TControl::SetHeight);
  D.Property(u"Align", &TControl::GetAlign, &TControl::SetAlign).Default(alNone);
  D.Property(u"AlignWithMargins", &TControl::GetAlignWithMargins, &TControl::SetAlignWithMargins).Default(false);
  D.Property(u"Anchors", &TControl::GetAnchors, &TControl::SetAnchors).Default(TAnchors{akLeft, akTop});
  D.Property(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(false);
  D.Property(u"Caption", &TControl::GetCaption, &TControl::SetCaption).Visibility(mvPublic);
  D.Property(u"Color", &TControl::GetColor, &TControl::SetColor).Type(TypeInfoTColor()).Visibility(mvPublic);
  D.Property(u"Constraints", &TControl::GetConstraints, &TControl::SetConstraints);
  D.Property(u"Cursor", &TControl::GetCursor, &TControl::SetCursor).Type(TypeInfoTCursor()).Default(crDefault);
  D.Property(u"Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(true);
  D.Property(u"Font", &TControl::GetFont, &TControl::SetFont).Visibility(mvPublic);
  D.Property(u"Hint", &TControl::GetHint, &TControl::SetHint);
  D.Property(u"Margins", &TControl::GetMargins, &TControl::SetMargins);
  D.Property(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor).Visibility(mvPublic);
  D.Property(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont).Visibility(mvPublic);
  D.Property(u"ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint).Default(true);
  D.Property(u"ShowHint", &TControl::GetShowHint, &TControl::SetShowHint).Default(false);
  D.Property(u"Visible", &TControl::GetVisible, &TControl::SetVisible).Default(true);
  // Public here; a control that offers them publishes them.
  D.Property(u"Action", &TControl::GetAction, &TControl::SetAction).Visibility(mvPublic);
  D.Property(u"PopupMenu", &TControl::GetPopupMenu<TPopupMenu>, &TControl::SetPopupMenu<TPopupMenu>)
      .Visibility(mvPublic);
  D.Event(u"OnContextPopup", &TControl::OnContextPopup).Visibility(mvPublic);
  D.Event(u"OnClick", &TControl::OnClick).Visibility(mvPublic);
  D.Event(u"OnDblClick", &TControl::OnDblClick).Visibility(mvPublic);
  D.Event(u"OnMouseDown", &TControl::OnMouseDown).Visibility(mvPublic);
  D.Event(u"OnMouseMove", &TControl::OnMouseMove).Visibility(mvPublic);
  D.Event(u"OnMouseUp", &TControl::OnMouseUp).Visibility(mvPublic);
  D.Event(u"OnMouseEnter", &TControl::OnMouseEnter).Visibility(mvPublic);
  D.Event(u"OnMouseLeave", &TControl::OnMouseLeave).Visibility(mvPublic);
  D.Event(u"OnResize", &TControl::OnResize).Visibility(mvPublic);
}

// ---- TWinControl ------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  FPadding = Create<TPadding>(this);
  FPadding->InitDefaults();
  FPadding->OnChange = TNotifyEvent(this, &TWinControl::PaddingChanged);
}

TWinControl::~TWinControl() { Free(FPadding); }

void TWinControl::AfterConstruction() { inherited::AfterConstruction(); }

void TWinControl::BeforeDestruction() {
  // The focus record and the window go first, while the children are still listed, so
  // DestroyHandle can take down their windows too. The children are freed afterwards, and each is
  // taken out of the lists before that, so its own destruction finds no parent to leave.
  Destroying();
  RemoveFocus(true);
  DestroyHandle();
  // The parent frees the children it still has (owned or not).
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    Remove(child);
    Free(child);
  }
  inherited::BeforeDestruction();
}

const TMessageTable& TWinControl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {
                                       VCL_MESSAGE(WM_PAINT, &TWinControl::WMPaint),
                                       VCL_MESSAGE(WM_PRINTCLIENT, &TWinControl::WMPrintClient),
                                       VCL_MESSAGE(WM_ERASEBKGND, &TWinControl::WMEraseBkgnd),
                                       VCL_MESSAGE(WM_SIZE, &TWinControl::WMSize),
                                       VCL_MESSAGE(WM_MOVE, &TWinControl::WMMove),
                                       VCL_MESSAGE(WM_SETFOCUS, &TWinControl::WMSetFocus),
                                       VCL_MESSAGE(WM_KILLFOCUS, &TWinControl::WMKillFocus),
                                       VCL_MESSAGE(WM_SETCURSOR, &TWinControl::WMSetCursor),
                                       VCL_MESSAGE(WM_KEYDOWN, &TWinControl::WMKeyDown),
                                       VCL_MESSAGE(WM_KEYUP, &TWinControl::WMKeyUp),
                                       VCL_MESSAGE(WM_CHAR, &TWinControl::WMChar),
                                       VCL_MESSAGE(WM_SYSKEYDOWN, &TWinControl::WMSysKeyDown),
                                       VCL_MESSAGE(WM_SYSKEYUP, &TWinControl::WMSysKeyUp),
                                       VCL_MESSAGE(WM_SYSCHAR, &TWinControl::WMSysChar),
                                       VCL_MESSAGE(WM_MOUSELEAVE, &TWinControl::WMMouseLeave),
                                       VCL_MESSAGE(WM_NCDESTROY, &TWinControl::WMNCDestroy),
                                       VCL_MESSAGE(CN_KEYDOWN, &TWinControl::CNKeyDown),
                                       VCL_MESSAGE(CN_KEYUP, &TWinControl::CNKeyUp),
                                       VCL_MESSAGE(CN_CHAR, &TWinControl::CNChar),
                                       VCL_MESSAGE(CN_SYSKEYDOWN, &TWinControl::CNSysKeyDown),
                                       VCL_MESSAGE(CN_SYSCHAR, &TWinControl::CNSysChar),
                                       VCL_MESSAGE(CM_CHILDKEY, &TWinControl::CMChildKey),
                                       VCL_MESSAGE(CM_DIALOGKEY, &TWinControl::CMDialogKey),
                                       VCL_MESSAGE(CM_DIALOGCHAR, &TWinControl::CMDialogChar),
                                       VCL_MESSAGE(CM_ENTER, &TWinControl::CMEnter),
                                       VCL_MESSAGE(CM_EXIT, &TWinControl::CMExit),
                                       VCL_MESSAGE(CM_FOCUSCHANGED, &TWinControl::CMFocusChanged),
                                       VCL_MESSAGE(CM_ENABLEDCHANGED, &TWinControl::CMEnabledChanged),
                                       VCL_MESSAGE(CM_VISIBLECHANGED, &TWinControl::CMVisibleChanged),
                                       VCL_MESSAGE(CM_SHOWINGCHANGED, &TWinControl::CMShowingChanged),
                                       VCL_MESSAGE(CM_SHOWHINTCHANGED, &TWinControl::CMShowHintChanged),
                                       VCL_MESSAGE(CM_FONTCHANGED, &TWinControl::CMFontChanged),
                                       VCL_MESSAGE(CM_COLORCHANGED, &TWinControl::CMColorChanged),
                                       VCL_MESSAGE(CM_CURSORCHANGED, &TWinControl::CMCursorChanged),
                                       VCL_MESSAGE(CM_TEXTCHANGED, &TWinControl::CMTextChanged),
                                       VCL_MESSAGE(CM_RECREATEWND, &TWinControl::CMRecreateWnd),
                                       VCL_MESSAGE(CM_INVALIDATE, &TWinControl::CMInvalidate),
                                       VCL_MESSAGE(CM_CANCELMODE, &TWinControl::CMCancelMode),
                                       VCL_MESSAGE(CM_CONTROLLISTCHANGE, &TWinControl::CMControlListChange),
                                       VCL_MESSAGE(CM_CONTROLCHANGE, &TWinControl::CMControlChange),
                                       VCL_MESSAGE(WM_GETDLGCODE, &TWinControl::WMGetDlgCode),
                                       VCL_MESSAGE(WM_COMMAND, &TWinControl::WMCommand),
                                       VCL_MESSAGE(WM_HSCROLL, &TWinControl::WMHScroll),
                                       VCL_MESSAGE(WM_VSCROLL, &TWinControl::WMVScroll),
                                   });
  return table;
}

// The window.

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return FHandle;
}

// The parent's window comes first, since a child window is created on its handle. Making the
// parent's also makes the windows of its children, perhaps this one as well, and CreateHandle then
// returns at once. A control being destroyed gets no new window.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (GetComponentState().Contains(csDestroying))
    throw EInvalidOperation(u"Control '%s' is being destroyed and gets no window", {GetName()});
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // Children make their windows with the parent; they show with it.
  for (TControl* child : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(child)) w->CreateHandle();
  InitializeWindow();
}

// The starting values for the window; a derived class calls this and then changes what it needs.
// The parent's handle is read without creating it, because HandleNeeded has already made it. A
// control without a parent control or parent window becomes a popup window.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = GetTextValue();
  Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (FParent || FParentWindow)
    Params.Style |= WS_CHILD;
  else
    Params.Style |= WS_POPUP;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  if (!GetEnabled()) Params.Style |= WS_DISABLED;
  Params.ExStyle = 0;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  Params.WndParent = FParent ? FParent->FHandle : FParentWindow;
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | (FControlStyle.Contains(csDoubleClicks) ? CS_DBLCLKS : 0);
  Params.WindowClass.lpfnWndProc = &TWinControl::ControlWndProc;
  Params.WindowClass.hCursor = nullptr;  // the control answers WM_SETCURSOR
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (params.WndParent == nullptr && (params.Style & WS_CHILD))
    throw EInvalidOperation(u"Control '%s' has no parent window", {GetName()});
  WNDCLASS existing;
  // The window class carries the control class's name unless CreateParams changed it, so the first
  // control of a class registers it and later ones find it there.
  if (!GetClassInfo(nullptr, params.WinClassName, existing)) {
    WNDCLASS cls = params.WindowClass;
    cls.lpszClassName = params.WinClassName;
    if (!cls.lpfnWndProc) cls.lpfnWndProc = &TWinControl::ControlWndProc;
    if (!::RegisterClass(cls))
      throw EInvalidOperation(u"Window class %s could not be registered", {params.WinClassName});
    State().RegisteredClasses.push_back(params.WinClassName);
  }
  CreateWindowHandle(params);
  if (!FHandle) throw EInvalidOperation(u"Error creating window of '%s'", {GetName()});
  FDefWndProc = nullptr;
  // FShowing is already true when a showing control gets its window again, so the new window is
  // shown here, without being activated.
  if (FShowing) ShowWindow(FHandle, SW_SHOWNA);
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  // WS_VISIBLE is held back so that the window appears only through ShowWindow, once the control
  // is ready. The last argument carries this object to WM_NCCREATE, where ControlWndProc links it
  // with the window.
  HWND window =
      CreateWindowEx(Params.ExStyle, Params.WinClassName, Params.Caption, Params.Style & ~WS_VISIBLE, Params.X,
                     Params.Y, Params.Width, Params.Height, Params.WndParent, nullptr, nullptr, this);
  // Normally the link was made at WM_NCCREATE. It is made here when that message did not come
  // through ControlWndProc.
  if (window && !FHandle) {
    FHandle = window;
    State().Windows[window] = this;
  }
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // The flag is up for the whole teardown, in which the children's windows go before this one.
  FControlState.Include(csDestroyingHandle);
  try {
    for (TControl* child : FControls)
      if (auto* w = dynamic_cast<TWinControl*>(child)) w->DestroyHandle();
    DestroyWnd();
  } catch (...) {
    FControlState.Exclude(csDestroyingHandle);
    throw;
  }
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  HWND window = FHandle;
  if (!window) return;
  DestroyWindow(window);
  // WM_NCDESTROY normally forgets the window; a window layer that did not send it still must.
  if (FHandle == window) {
    if (GState) GState->Windows.erase(window);
    FHandle = nullptr;
  }
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // csRecreating tells WMNCDestroy to leave FShowing alone, so the new window comes back shown if
  // the old one was.
  FControlState.Include(csRecreating);
  try {
    DestroyHandle();
    UpdateControlState();
    // UpdateControlState stops early when a parent is not showing. A top-level control or one
    // still marked as showing gets its window here in that case.
    if (!FHandle && (FShowing || !FParent)) HandleNeeded();
  } catch (...) {
    FControlState.Exclude(csRecreating);
    throw;
  }
  FControlState.Exclude(csRecreating);
}

void TWinControl::SetParentWindow(HWND Value) {
  // A parent control takes precedence, so a foreign parent window is accepted only without one. An
  // existing window is destroyed and made anew, since its parent is fixed in CreateParams.
  if (FParent || FParentWindow == Value) return;
  FParentWindow = Value;
  if (FHandle) {
    DestroyHandle();
    UpdateControlState();
  }
}

// The new control has neither an owner nor a parent control to free it, so that is left to the
// caller.
TWinControl* TWinControl::CreateParented(TClass ControlClass, HWND ParentWindow) {
  auto* control = ControlClass->Create<TWinControl>(nullptr);
  control->SetParentWindow(ParentWindow);
  return control;
}

LRESULT TWinControl::ControlWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWinControl* control = FindControl(Window);
  // The first messages of a window arrive before CreateWindowEx returns its handle. The control
  // comes out of the creation data here and is entered in the map, so that WM_NCCREATE itself
  // already reaches it. Messages before that go to the default procedure.
  if (!control && Msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(LParam);
    control = cs ? static_cast<TWinControl*>(cs->lpCreateParams) : nullptr;
    if (control) {
      control->FHandle = Window;
      State().Windows[Window] = control;
    }
  }
  if (!control) return DefWindowProc(Window, Msg, WParam, LParam);
  // An exception must not travel through the system code that called this procedure, so it is
  // reported here and the message is answered with 0.
  try {
    return control->Perform(Msg, WParam, LParam);
  } catch (...) {
    ReportException(control);
    return 0;
  }
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_KEYUP: {
      // The reflected stage first: menu keys, dialog keys and accelerators.
      if (!GetComponentState().Contains(csDesigning) &&
          Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam) != 0) {
        Message.Result = 0;
        // A key taken as a shortcut types nothing: the character the loop made of it already
        // waits in the queue (Ctrl+V handled by a Paste action would paste a second time).
        if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) && FHandle) {
          const UINT charMsg = Message.Msg == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
          MSG typed;
          // The character made from a key press carries the same lParam, which is how it is told
          // apart from that of another key. It is looked at without being removed, so a character
          // that does not match stays in the queue.
          if (PeekMessage(typed, FHandle, charMsg, charMsg, PM_NOREMOVE) && typed.lParam == Message.LParam)
            PeekMessage(typed, FHandle, charMsg, charMsg, PM_REMOVE);
        }
        return;
      }
      break;
    }
    // WParam names the window that was asked. A request passed up from a child window has another
    // handle there, and its point is not searched again.
    case WM_CONTEXTMENU:
      // A request of this window's own at a point over a windowless child goes to the child first.
      if (FHandle && Message.Result == 0 && Message.WParam == reinterpret_cast<WPARAM>(FHandle)) {
        const TPoint screen = PointFromLParam(Message.LParam);
        if (screen != TPoint(-1, -1)) {
          if (TControl* child = ControlAtPos(ScreenToClient(screen), false)) {
            Message.Result = child->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
            if (Message.Result != 0) return;
          }
        }
      }
      break;
    case WM_GESTURENOTIFY:
      // A control that takes gestures pans with one finger either way and glides on; any other
      // control takes touches as the mouse.
      if (FHandle) {
        GESTURECONFIG config;
        config.dwID = GID_PAN;
        const DWORD pan =
            GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY | GC_PAN_WITH_INERTIA;
        (GetControlStyle().Contains(csGestures) ? config.dwWant : config.dwBlock) = pan;
        SetGestureConfig(FHandle, 0, 1, &config, sizeof config);
      }
      break;
    case WM_GESTURE: {
      GESTUREINFO info;
      if (!GetGestureInfo(Message.LParam, info)) break;
      TGestureEventInfo event;
      event.GestureID = static_cast<Integer>(256 + info.dwID);
      event.Location = ScreenToClient(info.ptsLocation);
      if (info.dwFlags & GF_BEGIN) event.Flags.Include(gfBegin);
      if (info.dwFlags & GF_INERTIA) event.Flags.Include(gfInertia);
      if (info.dwFlags & GF_END) event.Flags.Include(gfEnd);
      if (info.dwID == GID_PAN && (info.dwFlags & GF_INERTIA)) {
        const auto vector = static_cast<LPARAM>(info.ullArguments & 0xFFFFFFFF);
        event.InertiaVector = TPoint(GET_X_LPARAM(vector), GET_Y_LPARAM(vector));
      }
      Message.Result = Perform(CM_GESTURE, 0, reinterpret_cast<LPARAM>(&event)) != 0 ? 1 : 0;
      return;
    }
    case WM_CANCELMODE:
      // The system tells the window that holds the capture, but a windowless child may be the real
      // holder. It is told first, and the message then continues to this control's own handler.
      if (FHandle && GetCapture() == FHandle && GState && GState->CaptureControl &&
          GState->CaptureControl->GetParent() == this)
        GState->CaptureControl->Perform(WM_CANCELMODE, 0, 0);
      break;
    default:
      // Wheel messages are left out because their point is in screen coordinates and they climb
      // through the parents from the control that received them.
      if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL &&
          Message.Msg != WM_MOUSEHWHEEL) {
        // Runs before the move is passed on, so CM_MOUSEENTER reaches a control before its first
        // WM_MOUSEMOVE.
        if (Message.Msg == WM_MOUSEMOVE) MouseHoverUpdate(PointFromLParam(Message.LParam));
        // A windowless child under the mouse (or holding the capture) takes the message.
        TControl* child = nullptr;
        // While this window has the capture, the point does not matter: the windowless holder gets
        // the message, or this control itself if it holds the capture.
        if (FHandle && GetCapture() == FHandle) {
          if (GState && GState->CaptureControl && GState->CaptureControl->GetParent() == this)
            child = GState->CaptureControl;
        } else {
          // Disabled and hidden children are not found, so the mouse acts on whatever lies beneath
          // them.
          child = ControlAtPos(PointFromLParam(Message.LParam), false);
        }
        if (child) {
          // The child expects coordinates of its own: a point at (50, 40) over a child placed at
          // (30, 10) is passed as (20, 30).
          const TPoint p = PointFromLParam(Message.LParam) - TPoint(child->GetLeft(), child->GetTop());
          // A windowless control has no window whose default handling asks for its context menu:
          // this window asks after the release, and finds the control at the point (WM_CONTEXTMENU).
          // The handle, not this object, is checked afterwards: the release may have freed both.
          const HWND window = Message.Msg == WM_RBUTTONUP ? FHandle : nullptr;
          TPoint screen = PointFromLParam(Message.LParam);
          if (window) ::ClientToScreen(window, screen);
          Message.Result = child->Perform(Message.Msg, Message.WParam, PointToLParam(p));
          if (window && Message.Result == 0 && IsWindow(window))
            SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), PointToLParam(screen));
          return;
        }
      }
      break;
  }
  inherited::WndProc(Message);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // Without a window there is no system handling to call, and TControl's answers to the text
  // messages are what is left.
  if (!FHandle) {
    inherited::DefaultHandler(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_GETTEXT:
    // Answered from the control's own text, which is the one kept up to date, not from the
    // window's copy.
    case WM_GETTEXTLENGTH:
      inherited::DefaultHandler(Message);
      return;
    case WM_SETTEXT:
      inherited::DefaultHandler(Message);  // the control keeps the text, the window shows it
      break;
    default:
      break;
  }
  if (Message.Msg >= CM_BASE) return;  // the library's own notifications end here
  Message.Result = FDefWndProc ? CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam)
                               : DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::WMNCDestroy(TMessage& Message) {
  // The last message a window gets. The default handling still needs FHandle, so the handle is
  // forgotten only afterwards.
  DefaultHandler(Message);
  if (GState) GState->Windows.erase(FHandle);
  FHandle = nullptr;
  // A window that was destroyed from outside leaves the control not showing. During RecreateWnd
  // the flag has to survive, because it decides that the new window is shown.
  if (FShowing && !GetComponentState().Contains(csDestroying) && !FControlState.Contains(csRecreating))
    FShowing = false;
}

// Children.

void TWinControl::Insert(TControl* AControl) {
  // Insert and Remove only keep the lists and the parent pointer. The messages, windows and layout
  // belong to InsertControl and RemoveControl. Windowed children also enter the tab list.
  AControl->FParent = this;
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
}

void TWinControl::Remove(TControl* AControl) {
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) std::erase(FTabList, w);
  std::erase(FControls, AControl);
  AControl->FParent = nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  if (AControl->FParent == this) return;
  Insert(AControl);
  // While either side is still loading, the parent's values are left alone; Loaded fetches them at
  // the end.
  const bool loading = GetComponentState().Contains(csLoading) || AControl->GetComponentState().Contains(csLoading);
  if (!loading) {
    AControl->Perform(CM_PARENTCOLORCHANGED);
    AControl->Perform(CM_PARENTFONTCHANGED);
    AControl->Perform(CM_PARENTSHOWHINTCHANGED);
    // A control made at another resolution is scaled to its new parent's before its window and
    // place are settled.
    if (AControl->FCurrentPPI != FCurrentPPI && FCurrentPPI > 0 && AControl->FCurrentPPI > 0)
      AControl->ScaleForPPI(FCurrentPPI);
  }
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    if (w->FHandle) {
      // A child window moves over; a top-level one is made again as a child.
      if (FHandle && (GetWindowLong(w->FHandle, GWL_STYLE) & LONG(WS_CHILD)))
        ::SetParent(w->FHandle, FHandle);
      else
        w->DestroyHandle();
    }
    w->UpdateControlState();
  } else if (FHandle) {
    AControl->Invalidate();
  }
  // Measured against the new parent before the layout runs, so that anchors do not refer to the
  // size of an earlier one.
  AControl->UpdateAnchorRules();
  AlignControl(AControl);
  // WParam is the control, and LParam is 1 for one that came and 0 for one that goes.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (AControl->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    // Focus and window are given up while FParent is still set, because RemoveFocus climbs through
    // it to the root that remembers the focused control. Clearing FShowing lets a later parent
    // show the control afresh.
    w->RemoveFocus(true);
    w->DestroyHandle();
    w->FShowing = false;
  } else if (FHandle) {
    AControl->Invalidate();
  }
  if (GState && GState->CaptureControl == AControl) SetCaptureControl(nullptr);
  Remove(AControl);
  // CM_CONTROLCHANGE went out while the control was still listed; this one follows when it is
  // gone. Realign then lets the others fill the space, unless this control is itself being
  // destroyed.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (!GetComponentState().Contains(csDestroying)) Realign();
}

// The control counts as containing itself, and a null Control gives false. SetFocusedControl and
// RemoveFocus depend on the first of these.
bool TWinControl::ContainsControl(TControl* Control) const {
  for (TControl* c = Control; c; c = c->FParent)
    if (c == static_cast<const TControl*>(this)) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls, bool AllLevels) {
  // Goes from the end of the list, so the topmost control at the point wins.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    const bool windowed = IsWinControl(c);
    if (windowed && !AllowWinControls) continue;
    if (!c->FVisible || (!AllowDisabled && !c->GetEnabled())) continue;
    if (!c->GetBoundsRect().Contains(Pos)) continue;
    const TPoint local = Pos - TPoint(c->FLeft, c->FTop);
    // Being inside the rectangle is not enough: the control is asked with a point in its own
    // coordinates and may decline, after which the search goes on below it.
    if (c->Perform(CM_HITTEST, 0, PointToLParam(local)) == 0) continue;
    if (AllLevels && windowed) {
      auto* w = static_cast<TWinControl*>(c);
      // With AllLevels the deepest control at the point is wanted, and the child itself is the
      // answer when nothing inside it matches.
      if (TControl* inner = w->ControlAtPos(local, AllowDisabled, AllowWinControls, true)) return inner;
    }
    return c;
  }
  return nullptr;
}

TControl* TWinControl::FindChildControl(const String& ControlName) {
  for (TControl* c : FControls)
    if (SameText(c->GetName(), ControlName)) return c;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  // The size is read again on each round because a handler may add or remove children. The first
  // child that sets a result ends the loop, which is how one of them takes a dialog key, and so
  // does the start of this control's own destruction.
  for (size_t i = 0; i < FControls.size(); ++i) {
    if (GetComponentState().Contains(csDestroying)) return;
    FControls[i]->WindowProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage message{Msg, 0, 0, 0};
  Broadcast(message);
}

void TWinControl::SetChildOrder(TComponent* Child, Integer Order) {
  // Streaming restores the children's stacking order (they are written back to front).
  auto* control = dynamic_cast<TControl*>(Child);
  if (!control || control->FParent != this) return;
  SetZOrderPosition(control, Order);
}

// Position counts from the back: 0 is the bottom, and values outside the list are moved to its
// nearest end. Nothing happens if the control is already there.
void TWinControl::SetZOrderPosition(TControl* AControl, Integer Position) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  const Integer count = GetControlCount();
  Position = std::clamp(Position, 0, count - 1);
  const Integer current = static_cast<Integer>(it - FControls.begin());
  if (current == Position) return;
  FControls.erase(it);
  FControls.insert(FControls.begin() + Position, AControl);
  if (IsWinControl(AControl)) {
    // Windows follow the list: each one, back to front, goes on top of those before it. The
    // bottom ones already stacked so, under nothing but ours, keep their place (the order comes
    // out the same): restacking a window repaints it and what it covers.
    std::vector<HWND> windows;
    for (TControl* c : FControls)
      if (IsWinControl(c))
        if (HWND h = static_cast<TWinControl*>(c)->FHandle) windows.push_back(h);
    std::vector<HWND> stack;  // the parent's windows, top first
    if (FHandle)
      for (HWND h = GetWindow(FHandle, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) stack.push_back(h);
    auto at = [&](HWND H) -> std::ptrdiff_t {
      auto found = std::find(stack.begin(), stack.end(), H);
      return found == stack.end() ? -1 : found - stack.begin();
    };
    // Counts the windows from the bottom that can stay. Say C moves from bottom to top: the wanted
    // order, back to front, is A, B, C, and the stack, top first, is B, A, C. A is at 1 with only
    // B above it, B is at 0 and so above A, but C at 2 is not above B. That makes keep = 2, and
    // only C is moved.
    size_t keep = 0;
    if (!windows.empty()) {
      std::ptrdiff_t below = at(windows[0]);
      bool ours = below >= 0;
      for (std::ptrdiff_t i = 0; ours && i < below; ++i)
        ours = std::find(windows.begin(), windows.end(), stack[i]) != windows.end();
      if (ours)
        for (keep = 1; keep < windows.size(); ++keep) {
          const std::ptrdiff_t above = at(windows[keep]);
          if (above < 0 || above >= below) break;
          below = above;
        }
    }
    for (size_t i = keep; i < windows.size(); ++i)
      SetWindowPos(windows[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else {
    AControl->Invalidate();
  }
  // List order settles ties between children aligned to the same edge, so a new position can
  // change the layout.
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::SetZOrder(bool TopMost) {
  if (FParent) {
    inherited::SetZOrder(TopMost);
    return;
  }
  if (FHandle)
    SetWindowPos(FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TControl* c : FControls)
    if (c->GetOwner() == Root) Proc(c);
}

// Showing.

void TWinControl::UpdateControlState() {
  // Shows only when every parent shows (a top-level control shows by itself).
  for (TWinControl* p = FParent; p; p = p->FParent)
    if (!p->FShowing) return;
  UpdateShowing();
}

void TWinControl::UpdateShowing() {
  const bool showControl = FVisible && (!FParent || FParent->FShowing);
  // The window is made the first time the control is to be shown, not when the control itself is
  // created.
  if (showControl && !FHandle) CreateHandle();
  if (FShowing != showControl) {
    // Set before the message so that its handler sees the new state, and put back if the handler
    // fails, so that a later attempt is not taken for no change.
    FShowing = showControl;
    try {
      Perform(CM_SHOWINGCHANGED);
    } catch (...) {
      FShowing = !showControl;
      throw;
    }
  }
  // Children follow once this control's state is settled.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowingFromParent(showControl);
}

void TWinControl::UpdateShowingFromParent(bool /*ParentShowing*/) { UpdateShowing(); }

void TWinControl::CMShowingChanged(TMessage& /*Message*/) {
  if (!FHandle) return;
  // Both ways leave the active window as it is; SW_SHOWNA shows without activating.
  ShowWindow(FHandle, FShowing ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
  (void)Message;
  // A hidden control must not stay behind as the one the root remembers as focused.
  if (!FVisible && FParent) RemoveFocus(false);
  UpdateControlState();
}

// Alignment.

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
  // Calls to DisableAlign and EnableAlign nest. Only the last EnableAlign runs a pass, and only if
  // one was asked for in the meantime.
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() { AlignControlsNow(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  // Moving a child in a pass makes it request alignment again. That request ends here and does not
  // start a pass inside the pass.
  if (FControlState.Contains(csAligning)) return;
  AlignControlsNow(AControl);
}

void TWinControl::AlignControlsNow(TControl* AControl) {
  if (GetComponentState().Contains(csDestroying)) return;
  // A pass that may not run now is only noted, and EnableAlign makes up for it later.
  if (FAlignLevel != 0 || GetComponentState().Contains(csLoading)) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  FControlState.Exclude(csAlignmentNeeded);
  // Requests that still arrive during the pass are merely noted. They come from its own moves, so
  // the note is wiped at the end, and the level is lowered by hand because EnableAlign would
  // answer them with another pass.
  DisableAlign();
  const bool wasAligning = FControlState.Contains(csAligning);
  FControlState.Include(csAligning);
  try {
    TRect rect = GetClientRect();
    AdjustClientRect(rect);
    AlignControls(AControl, rect);
  } catch (...) {
    if (!wasAligning) FControlState.Exclude(csAligning);
    --FAlignLevel;
    throw;
  }
  if (!wasAligning) FControlState.Exclude(csAligning);
  --FAlignLevel;
  FControlState.Exclude(csAlignmentNeeded);
  // Runs last, since the size that fits the content depends on where the children ended up.
  if (GetAutoSize()) AdjustSize();
}

void TWinControl::AdjustClientRect(TRect& Rect) {
  Rect.Left += FPadding->GetLeft();
  Rect.Top += FPadding->GetTop();
  Rect.Right -= FPadding->GetRight();
  Rect.Bottom -= FPadding->GetBottom();
}

// Anchors measure from the whole client area. The padding limits only the space that aligned
// children share.
TPoint TWinControl::GetAnchorParentSize() const {
  const TRect client = GetClientRect();
  return TPoint(client.Width(), client.Height());
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
  if (!FControls.empty()) DoAlignChildren(AControl, Rect);
  ControlsAligned();
}

void TWinControl::DoAlignChildren(TControl* AControl, TRect& Rect) {
  const TPoint parentSize = GetAnchorParentSize();
  // This order decides who gets the corners. In a client area of 300 x 200, an alTop child 30 high
  // takes the full width, an alLeft child 80 wide then gets the height of 170 below it, and
  // alClient receives the rest from (80, 30) to (300, 200). Each placement shrinks Rect for those
  // that follow.
  static constexpr TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone};
  std::vector<TControl*> list;
  for (TAlign align : order) {
    list.clear();
    for (TControl* c : FControls) {
      if (c->FAlign != align) continue;
      // Hidden children take no space, except in the designer, where they can still be seen and
      // arranged.
      if (!c->FVisible && !GetComponentState().Contains(csDesigning)) continue;
      // Anchored to the left and top alone, a control keeps its place however the parent changes.
      if (align == alNone && c->FAnchors == TAnchors{akLeft, akTop}) continue;
      list.push_back(c);
    }
    // Aligned controls stack in the order of their position toward their edge; the one that
    // asked (AControl) goes first among equals.
    auto key = [align](const TControl* c) {
      switch (align) {
        case alTop:
          return c->FTop;
        case alBottom:
          // Negated so that the child nearest the bottom edge gets the smallest key and is placed
          // first: bottoms of 200 and 170 give -200 and -170. Right-aligned children are sorted
          // the same way.
          return -(c->FTop + c->FHeight);
        case alLeft:
          return c->FLeft;
        case alRight:
          return -(c->FLeft + c->FWidth);
        default:
          return 0;
      }
    };
    // A stable sort keeps children with equal keys in their list order, apart from AControl moving
    // ahead.
    std::stable_sort(list.begin(), list.end(), [&](const TControl* a, const TControl* b) {
      const Integer ka = key(a);
      const Integer kb = key(b);
      if (ka != kb) return ka < kb;
      return a == AControl && b != AControl;
    });
    for (TControl* c : list) ArrangeControl(c, parentSize, align, Rect);
  }
}

void TWinControl::ArrangeControl(TControl* AControl, TPoint ParentSize, TAlign AAlign, TRect& Rect) {
  if (AAlign == alCustom) return;
  if (AAlign == alNone) {
    // Anchors: keep the recorded distances to the anchored sides of the parent.
    const TPoint original = AControl->FOriginalParentSize;
    // No parent size was recorded yet, so there is no distance to keep. The present place becomes
    // the reference for the next resize.
    if (original.X <= 0 && original.Y <= 0) {
      AControl->UpdateAnchorRules();
      return;
    }
    const TRect rules = AControl->FAnchorRules;
    const TAnchors anchors = AControl->FAnchors;
    Integer left = rules.Left;
    Integer width = rules.Width();
    Integer top = rules.Top;
    Integer height = rules.Height();
    // The growth since the reference was recorded, not since the last pass. If the parent goes
    // from 200 to 260, dx is 60: a control at 150 with width 40 and only akRight moves to 210,
    // while one with akLeft as well stays at 150 and becomes 100 wide.
    const Integer dx = ParentSize.X - original.X;
    const Integer dy = ParentSize.Y - original.Y;
    if (anchors.Contains(akRight)) {
      if (anchors.Contains(akLeft))
        width += dx;
      else
        left += dx;
    } else if (!anchors.Contains(akLeft) && original.X > 0) {
      // With neither side anchored, the centre keeps its relative place: left 40 and width 20 in a
      // parent of 200 put the centre at 50; at 400 it is at 100, so left becomes 90.
      left = MulDiv(rules.Left + rules.Width() / 2, ParentSize.X, original.X) - width / 2;
    }
    if (anchors.Contains(akBottom)) {
      if (anchors.Contains(akTop))
        height += dy;
      else
        top += dy;
    } else if (!anchors.Contains(akTop) && original.Y > 0) {
      top = MulDiv(rules.Top + rules.Height() / 2, ParentSize.Y, original.Y) - height / 2;
    }
    const bool anchorMove = AControl->FAnchorMove;
    // Keeps SetBounds from recording these results as the new reference. As each pass starts from
    // the original numbers, a parent that shrinks and grows back returns its children to where
    // they were, with no rounding error building up.
    AControl->FAnchorMove = true;
    try {
      AControl->SetBounds(left, top, std::max(0, width), std::max(0, height));
    } catch (...) {
      AControl->FAnchorMove = anchorMove;
      throw;
    }
    AControl->FAnchorMove = anchorMove;
    return;
  }
  TMargins* margins = AControl->FMargins;
  const bool withMargins = AControl->FAlignWithMargins;
  const Integer mh = withMargins ? margins->GetLeft() + margins->GetRight() : 0;
  const Integer mv = withMargins ? margins->GetTop() + margins->GetBottom() : 0;
  // The space a control needs includes its margins. SetControlBounds takes them off again when the
  // control is placed.
  const Integer width = AControl->FWidth + mh;
  const Integer height = AControl->FHeight + mv;
  TRect r = Rect;
  // An edge-aligned control keeps its depth when the space left is smaller (it is clipped, not
  // squeezed): squeezed once, say in a parent not sized yet, it would stay that thin for good.
  switch (AAlign) {
    case alTop:
      r.Bottom = Rect.Top + height;
      break;
    case alBottom:
      r.Top = Rect.Bottom - height;
      break;
    case alLeft:
      r.Right = Rect.Left + width;
      break;
    case alRight:
      r.Left = Rect.Right - width;
      break;
    default:
      break;
  }
  // An overfull parent can leave a rectangle turned inside out, which becomes an empty one here
  // instead of one with a negative size.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  margins->SetControlBounds(r, true);
  // The control may have refused a size (constraints, auto-size): the rest starts at its edge.
  const TRect placed = margins->ExplicitBounds(AControl->GetBoundsRect());
  switch (AAlign) {
    case alTop:
      // The remaining space may shrink to nothing but not turn over: with Rect.Bottom at 20 and
      // the control ending at 30, Top stops at 20. The other edges are limited likewise.
      Rect.Top = std::min(Rect.Bottom, placed.Bottom);
      break;
    case alBottom:
      Rect.Bottom = std::max(Rect.Top, placed.Top);
      break;
    case alLeft:
      Rect.Left = std::min(Rect.Right, placed.Right);
      break;
    case alRight:
      Rect.Right = std::max(Rect.Left, placed.Left);
      break;
    // alClient leaves Rect as it is, so several such children get the same area and lie on top of
    // each other.
    default:
      break;
  }
}

void TWinControl::PaddingChanged(TObject* /*Sender*/) { Realign(); }

bool TWinControl::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  // The content's extent: the visible children's bounds (with margins) and the padding.
  Integer right = 0;
  Integer bottom = 0;
  bool any = false;
  for (TControl* c : FControls) {
    // An alClient child takes its size from this control, so counting it would make the size
    // depend on itself.
    if (!c->FVisible || c->FAlign == alClient) continue;
    const TRect r = c->FMargins->ExplicitBounds(c->GetBoundsRect());
    // A child aligned to the top or bottom is as wide as the parent made it, so only its height
    // says something about the content; for left and right it is the other way round.
    if (c->FAlign != alTop && c->FAlign != alBottom) right = std::max(right, r.Right);
    if (c->FAlign != alLeft && c->FAlign != alRight) bottom = std::max(bottom, r.Bottom);
    any = true;
  }
  if (!any) return true;
  const TRect client = GetClientRect();
  // The border between outer size and client area has to be added back: a child ending at 120, a
  // right padding of 5 and a frame of 4 give a width of 129. Left and top need no such step, as
  // the children's positions already contain them.
  const Integer frameWidth = FWidth - client.Width();
  const Integer frameHeight = FHeight - client.Height();
  if (right > 0) NewWidth = right + FPadding->GetRight() + frameWidth;
  if (bottom > 0) NewHeight = bottom + FPadding->GetBottom() + frameHeight;
  return true;
}

// Bounds.

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::UpdateBoundsRect(const TRect& R) {
  inherited::UpdateBoundsRect(R);
  if (FHandle) {
    // SetWindowPos sends WM_SIZE and WM_MOVE before it returns. The flag makes their handlers
    // ignore a change that started here, as the fields already hold the new values.
    FSettingBounds = true;
    try {
      SetWindowPos(FHandle, nullptr, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    } catch (...) {
      FSettingBounds = false;
      throw;
    }
    FSettingBounds = false;
  }
}

TRect TWinControl::GetClientRect() const {
  if (FHandle) {
    TRect r;
    if (::GetClientRect(FHandle, r)) return r;
  }
  return TRect(0, 0, FWidth, FHeight);
}

TPoint TWinControl::GetClientOrigin() const {
  if (FHandle) {
    TPoint p(0, 0);
    ::ClientToScreen(FHandle, p);
    return p;
  }
  return inherited::GetClientOrigin();
}

void TWinControl::WMSize(TMessage& Message) {
  DefaultHandler(Message);
  if (FSettingBounds || !FHandle) return;
  // Sized from outside (the user or the window layer): take the window's rectangle.
  TRect r;
  GetWindowRect(FHandle, r);
  if (FParent) {
    TPoint origin(0, 0);
    ::ClientToScreen(FParent->FHandle, origin);
    // GetWindowRect answers in screen coordinates, while a child's bounds count from the parent's
    // client corner.
    r.Offset(-origin.X, -origin.Y);
  }
  if (r.Width() == FWidth && r.Height() == FHeight) return;
  // The inherited version stores the fields without moving the window, which is already in its new
  // place.
  inherited::UpdateBoundsRect(r);
  UpdateExplicitBounds();
  Realign();
  if (!GetComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TMessage& Message) {
  DefaultHandler(Message);
  if (FSettingBounds || !FHandle) return;
  TRect r;
  GetWindowRect(FHandle, r);
  if (FParent && FParent->FHandle) {
    TPoint origin(0, 0);
    ::ClientToScreen(FParent->FHandle, origin);
    r.Offset(-origin.X, -origin.Y);
  }
  FLeft = r.Left;
  FTop = r.Top;
}

void TWinControl::Resize() { inherited::Resize(); }

void TWinControl::RequestAlign() { inherited::RequestAlign(); }

void TWinControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (!AParent && FParent) {
    // A window that leaves its parent control becomes a top-level window when next made.
    DestroyHandle();
  }
  inherited::SetParent(AParent);
}

void TWinControl::SetTextValue(const String& Value) {
  inherited::SetTextValue(Value);
  if (FHandle) SetWindowText(FHandle, Value);
}

// Scaling.

void TWinControl::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  if (M == D || D == 0) return;
  // Held back until the padding, this control and its children are scaled. A pass in between would
  // mix scaled and unscaled sizes.
  DisableAlign();
  try {
    FPadding->OnChange = nullptr;
    FPadding->Scale(M, D);
    FPadding->OnChange = TNotifyEvent(this, &TWinControl::PaddingChanged);
    inherited::ChangeScale(M, D, IsDpiChange);
    // ScaleControls takes only the ratio, so this field tells it whether the change is one of
    // resolution. The old value is put back because such calls can be nested.
    const bool outer = FDpiScaling;
    FDpiScaling = IsDpiChange;
    try {
      ScaleControls(M, D);
    } catch (...) {
      FDpiScaling = outer;
      throw;
    }
    FDpiScaling = outer;
  } catch (...) {
    FPadding->OnChange = TNotifyEvent(this, &TWinControl::PaddingChanged);
    EnableAlign();
    throw;
  }
  // Set so that EnableAlign runs a pass even if no child asked for one.
  FControlState.Include(csAlignmentNeeded);
  EnableAlign();
}

void TWinControl::ScaleControls(Integer M, Integer D) {
  // Goes over a copy, because handlers that run while a child is scaled may change the list.
  for (TControl* c : std::vector<TControl*>(FControls)) c->ChangeScale(M, D, FDpiScaling);
}

void TWinControl::ScaleForPPI(Integer NewPPI) { inherited::ScaleForPPI(NewPPI); }

// Focus and tab order.

TWinControl* TWinControl::FindTopParent() {
  TWinControl* control = this;
  while (control->FParent) control = control->FParent;
  return control;
}

bool TWinControl::CanFocus() {
  // The top-level parent's own visibility does not count: a control of a form not shown yet
  // may be chosen, and gets the focus when the form shows.
  for (TControl* c = this; c && c->FParent; c = c->FParent)
    if (!c->FVisible || !c->GetEnabled()) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  // Raises an exception if this control, or a parent below the top level, is hidden or disabled.
  // On a root that is showing, the system call brings WM_SETFOCUS, whose handler records the
  // control through SetFocusedControl, so the record is not written here.
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  TWinControl* root = FindTopParent();
  if (!root->FShowing) {
    // Not on screen yet: the root remembers the choice for when it shows.
    root->FFocusedControl = this == root ? nullptr : this;
    return;
  }
  ::SetFocus(GetHandle());
}

bool TWinControl::SetFocusedControl(TWinControl* Control) {
  if (FFocusedControl == Control) return true;
  TWinControl* old = FFocusedControl;
  // Stored before the messages go out, so handlers see the new control and a change made by one of
  // them can be noticed. From A on Panel1 to B on Panel2 the order is exit A, exit Panel1, enter
  // Panel2, enter B, then CM_FOCUSCHANGED. A false result means a handler moved the focus
  // elsewhere.
  FFocusedControl = Control;
  // CM_EXIT up from the old control to the first ancestor that also holds the new one.
  for (TWinControl* c = old; c && c != this && !(Control && c->ContainsControl(Control)); c = c->FParent) {
    c->Perform(CM_EXIT);
    if (FFocusedControl != Control) return false;  // an OnExit moved the focus elsewhere
  }
  // CM_ENTER down from below that ancestor to the new control.
  std::vector<TWinControl*> chain;
  for (TWinControl* c = Control; c && c != this && !(old && c->ContainsControl(old)); c = c->FParent)
    chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->Perform(CM_ENTER);
    if (FFocusedControl != Control) return false;
  }
  Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
  return true;
}

void TWinControl::RemoveFocus(bool /*Removing*/) {
  // Clears only what the root remembers, and does so when the focused control is this one or lies
  // inside it. The system's own focus is not touched.
  TWinControl* root = FindTopParent();
  if (root->FFocusedControl && ContainsControl(root->FFocusedControl)) root->FFocusedControl = nullptr;
}

// Lists each control right before its own children, so tabbing goes through a container's content
// before it reaches the next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FTabList) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const Integer count = static_cast<Integer>(list.size());
  auto found = std::find(list.begin(), list.end(), CurControl);
  Integer start = found == list.end() ? -1 : static_cast<Integer>(found - list.begin());
  // When CurControl is not in the list, the start is set one step before the first candidate:
  // going forward from count - 1 wraps to 0, and going back from 0 wraps to the last entry.
  if (start < 0) start = GoForward ? count - 1 : 0;
  Integer i = start;
  do {
    if (GoForward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl* candidate = list[static_cast<size_t>(i)];
    if (candidate != CurControl && candidate->CanFocus() && (!CheckTabStop || candidate->FTabStop) &&
        (!CheckParent || candidate->FParent == this))
      return candidate;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // With CheckTabStop the search covers nested containers, as Tab does. Without it, only direct
  // children of this control are candidates.
  if (TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) next->SetFocus();
}

Integer TWinControl::GetTabOrder() const {
  if (!FParent) return -1;
  const auto& list = FParent->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer Value) {
  if (!FParent) return;
  auto& list = FParent->FTabList;
  const Integer count = static_cast<Integer>(list.size());
  // A value outside the list, such as -1, means the last place.
  if (Value < 0 || Value >= count) Value = count - 1;
  const Integer current = GetTabOrder();
  if (current < 0 || current == Value) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + Value, this);
}

void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  if (FHandle) {
    LONG style = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE, Value ? (style | LONG(WS_TABSTOP)) : (style & ~LONG(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::WMSetFocus(TMessage& Message) {
  DefaultHandler(Message);
  if (GetComponentState().Contains(csDestroying)) return;
  FindTopParent()->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::CMEnter(TMessage& /*Message*/) { DoEnter(); }

void TWinControl::CMExit(TMessage& /*Message*/) { DoExit(); }

void TWinControl::CMFocusChanged(TMessage& Message) { Broadcast(Message); }

// Keys.

bool TWinControl::IsShortCut(TMessage& /*Message*/) { return false; }

bool TWinControl::IsMenuKey(TMessage& Message) {
  if (GetComponentState().Contains(csDesigning)) return false;
  // Popup menus are asked from this control upwards, so the nearest one that knows the shortcut
  // wins. The root's IsShortCut comes after them.
  if (GState && GState->Hooks.PopupMenuIsShortCut)
    for (TControl* c = this; c; c = c->FParent)
      if (c->FPopupMenu && GState->Hooks.PopupMenuIsShortCut(c->FPopupMenu, Message)) return true;
  TWinControl* root = FindTopParent();
  return root->IsShortCut(Message);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// The path shared by key-down, key-up and character messages. A root with KeyPreview runs the same
// Stage first and can take the key. Handle gives the key to the virtual method and writes it back
// to WParam, so a handler can replace it, and a key set to 0 counts as consumed and does not reach
// the default handling.
bool TWinControl::DoKey(TMessage& Message, bool (TWinControl::*Stage)(TMessage&),
                        void (*Handle)(TWinControl* Control, TMessage& Message)) {
  TWinControl* root = FindTopParent();
  if (root != this && root->GetKeyPreview() && (root->*Stage)(Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  Handle(this, Message);
  return Message.WParam == 0;
}

bool TWinControl::DoKeyDown(TMessage& Message) {
  return DoKey(Message, &TWinControl::DoKeyDown, [](TWinControl* Control, TMessage& M) {
    Word key = static_cast<Word>(M.WParam);
    Control->KeyDown(key, KeyDataToShiftState(M.LParam));
    M.WParam = key;
  });
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  return DoKey(Message, &TWinControl::DoKeyUp, [](TWinControl* Control, TMessage& M) {
    Word key = static_cast<Word>(M.WParam);
    Control->KeyUp(key, KeyDataToShiftState(M.LParam));
    M.WParam = key;
  });
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  return DoKey(Message, &TWinControl::DoKeyPress, [](TWinControl* Control, TMessage& M) {
    Char key = static_cast<Char>(M.WParam);
    Control->KeyPress(key);
    M.WParam = key;
  });
}

void TWinControl::WMKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysKeyUp(TMessage& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMSysChar(TMessage& Message) {
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}

// The base control asks for no special keys, so Tab, arrows, Enter and Esc go to the root as
// dialog keys. A control that wants them answers with the DLGC_ flags.
void TWinControl::WMGetDlgCode(TMessage& Message) { Message.Result = 0; }

void TWinControl::CNKeyDown(TMessage& Message) {
  // Set in advance so that each early return means "taken", which keeps WndProc from handling the
  // key any further. Only the last line gives it back to the control. Shortcuts come first, then
  // the parents through CM_CHILDKEY, then dialog keys.
  Message.Result = 1;
  if (IsMenuKey(Message)) return;
  if (Perform(CM_CHILDKEY, Message.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  LRESULT mask = 0;
  switch (Message.WParam) {
    case VK_TAB:
      mask = DLGC_WANTTAB;
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      mask = DLGC_WANTARROWS;
      break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_CANCEL:
      mask = DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  // The root gets a dialog key only if the control did not claim it. A control that answers
  // DLGC_WANTTAB shares a bit with the mask for Tab, so Tab goes on to its own KeyDown instead of
  // moving the focus.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam) == 0 &&
      (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0 &&
      FindTopParent()->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0)
    return;
  Message.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& Message) { Message.Result = 0; }

void TWinControl::CNChar(TMessage& Message) {
  Message.Result = 0;
  // A control that takes typed characters gets them; otherwise typing "s" into an edit could press
  // a button with S as its accelerator.
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) != 0) return;
  const Char c = static_cast<Char>(Message.WParam);
  if (c < u' ') return;  // control characters are keys, not accelerators
  if (FindTopParent()->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) Message.Result = 1;
}

void TWinControl::CNSysKeyDown(TMessage& Message) { Message.Result = IsMenuKey(Message) ? 1 : 0; }

void TWinControl::CNSysChar(TMessage& Message) {
  Message.Result = 0;
  // Alt+Space opens the window's system menu, which the default handling does, so it is not
  // offered as an accelerator.
  if (Message.WParam == VK_SPACE) return;
  if (FindTopParent()->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) Message.Result = 1;
}

void TWinControl::CMChildKey(TMessage& Message) {
  if (FParent) Message.Result = FParent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam);
}

// Offered to the children in turn, down through the windowed ones, until one sets a result.
void TWinControl::CMDialogKey(TMessage& Message) { Broadcast(Message); }

void TWinControl::CMDialogChar(TMessage& Message) { Broadcast(Message); }

// Painting.

void TWinControl::Invalidate() {
  if (FHandle) ::InvalidateRect(FHandle, nullptr, FControlStyle.Contains(csOpaque) ? 0 : 1);
}

void TWinControl::InvalidateControlRect(const TRect* R, bool Erase) {
  if (FHandle) ::InvalidateRect(FHandle, R, Erase ? 1 : 0);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

HDC TWinControl::GetDeviceContext(HWND& WindowHandle) {
  WindowHandle = GetHandle();
  return GetDC(WindowHandle);
}

void TWinControl::SetDoubleBuffered(bool Value) {
  FParentDoubleBuffered = false;
  if (FDoubleBuffered == Value) return;
  FDoubleBuffered = Value;
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FParentDoubleBuffered) {
      // This call switches the child's FParentDoubleBuffered off, as it does for a setting made by
      // hand, so the flag is put back to keep the child following its parent.
      w->SetDoubleBuffered(Value);
      w->FParentDoubleBuffered = true;
    }
  Invalidate();
}

void TWinControl::SetParentDoubleBuffered(bool Value) {
  if (FParentDoubleBuffered == Value) return;
  // SetDoubleBuffered clears the flag, so the flag is stored after it.
  if (Value && FParent) SetDoubleBuffered(FParent->FDoubleBuffered);
  FParentDoubleBuffered = Value;
}

void TWinControl::WMPaint(TMessage& Message) {
  // A DC in WParam means the caller says where to paint. That is also what ends the circle:
  // PaintDoubleBuffered performs WM_PAINT again with its memory DC, which then goes to
  // PaintHandler.
  if (Message.WParam == 0 && FDoubleBuffered && FHandle) {
    PaintDoubleBuffered(Message);
    return;
  }
  PaintHandler(Message);
}

void TWinControl::PaintDoubleBuffered(TMessage& Message) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, ps);
  try {
    const TRect r = ps.rcPaint;
    if (!r.IsEmpty()) {
      HDC memDC = CreateCompatibleDC(dc);
      // Only as large as the part that needs painting, not the whole window.
      HBITMAP bitmap = CreateCompatibleBitmap(dc, r.Width(), r.Height());
      HBITMAP old = SelectObject(memDC, bitmap);
      // Shifts the memory DC so that painting code can use the window's coordinates: with r.Left =
      // 100, a pixel drawn at x = 100 lands in column 0 of the bitmap. The copy below uses the
      // same coordinates on both sides.
      SetWindowOrgEx(memDC, r.Left, r.Top, nullptr);
      try {
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), reinterpret_cast<LPARAM>(memDC));
        Perform(WM_PAINT, reinterpret_cast<WPARAM>(memDC), 0);
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), memDC, r.Left, r.Top, SRCCOPY);
      } catch (...) {
        SelectObject(memDC, old);
        DeleteObject(bitmap);
        DeleteDC(memDC);
        throw;
      }
      // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
      // The catch block cleans up in the same order.
      SelectObject(memDC, old);
      DeleteObject(bitmap);
      DeleteDC(memDC);
    }
  } catch (...) {
    EndPaint(FHandle, ps);
    throw;
  }
  EndPaint(FHandle, ps);
  Message.Result = 0;
}

void TWinControl::PaintHandler(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint belong together, so EndPaint is called below only when the DC came
  // from here and not from WParam, on the failing path too.
  if (!dc) {
    if (!FHandle) return;
    dc = BeginPaint(FHandle, ps);
  }
  try {
    bool opaqueChildren = false;
    for (TControl* c : FControls)
      if (!IsWinControl(c) && c->FVisible && c->FControlStyle.Contains(csOpaque)) opaqueChildren = true;
    if (opaqueChildren) {
      // The parent does not paint where an opaque windowless child covers it.
      const int saved = SaveDC(dc);
      for (TControl* c : FControls)
        if (!IsWinControl(c) && c->FVisible && c->FControlStyle.Contains(csOpaque))
          ExcludeClipRect(dc, c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight);
      PaintWindow(dc);
      // The exclusions are undone before PaintControls runs, or the opaque children could not draw
      // in their own areas.
      RestoreDC(dc, saved);
    } else {
      PaintWindow(dc);
    }
    PaintControls(dc, nullptr);
  } catch (...) {
    if (!Message.WParam) EndPaint(FHandle, ps);
    throw;
  }
  if (!Message.WParam) EndPaint(FHandle, ps);
  Message.Result = 0;
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto it = First ? std::find(FControls.begin(), FControls.end(), First) : FControls.begin();
  // In list order, so a later child covers an earlier one, matching the order ControlAtPos
  // searches in. Windowed children are skipped because their windows paint themselves.
  for (; it != FControls.end(); ++it) {
    TControl* c = *it;
    if (IsWinControl(c) || !c->FVisible) continue;
    const TRect bounds = c->GetBoundsRect();
    if (bounds.IsEmpty() || !RectVisible(DC, &bounds)) continue;
    const bool copy = FControlState.Contains(csPaintCopy);
    if (copy) c->FControlState.Include(csPaintCopy);
    // Each child gets a DC whose origin is its own corner and whose clip is its own size.
    // Restoring it afterwards, also after an exception, keeps one child's settings from reaching
    // the next.
    const int saved = SaveDC(DC);
    OffsetViewportOrgEx(DC, c->FLeft, c->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
    try {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    } catch (...) {
      RestoreDC(DC, saved);
      c->FControlState.Exclude(csPaintCopy);
      throw;
    }
    RestoreDC(DC, saved);
    c->FControlState.Exclude(csPaintCopy);
  }
}

void TWinControl::PaintWindow(HDC DC) {
  TMessage message{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
  // Goes to DefaultHandler directly. Performing WM_PAINT would come back through PaintHandler
  // without end.
  DefaultHandler(message);
}

void TWinControl::WMPrintClient(TMessage& Message) {
  if ((Message.LParam & PRF_CLIENT) == 0 || !Message.WParam) {
    DefaultHandler(Message);
    return;
  }
  // Lets painting code tell a print request from normal painting. The flag is cleared on an
  // exception as well.
  FControlState.Include(csPrintClient);
  TMessage paint{WM_PAINT, Message.WParam, 0, 0};
  try {
    PaintHandler(paint);
  } catch (...) {
    FControlState.Exclude(csPrintClient);
    throw;
  }
  FControlState.Exclude(csPrintClient);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc && FColor != clNone) {
    const TRect r = GetClientRect();
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FColor)));
    ::FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  // Reported as erased even with clNone, where nothing was filled, so the system does not paint a
  // background of its own.
  Message.Result = 1;
}

void TWinControl::PaintTo(HDC DC, Integer X, Integer Y) {
  FControlState.Include(csPaintCopy);
  const int saved = SaveDC(DC);
  try {
    OffsetViewportOrgEx(DC, X, Y, nullptr);
    IntersectClipRect(DC, 0, 0, FWidth, FHeight);
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    // The shift is undone before the children are painted, because they are given offsets from the
    // caller's origin: with X = 10, a child at 20 is painted at 30.
    RestoreDC(DC, saved);
    for (TControl* c : FControls)
      if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FVisible) w->PaintTo(DC, X + w->FLeft, Y + w->FTop);
  } catch (...) {
    FControlState.Exclude(csPaintCopy);
    throw;
  }
  FControlState.Exclude(csPaintCopy);
}

void TWinControl::PaintTo(TCanvas* Canvas, Integer X, Integer Y) {
  Canvas->Lock();
  try {
    PaintTo(Canvas->GetHandle(), X, Y);
  } catch (...) {
    Canvas->Unlock();
    throw;
  }
  Canvas->Unlock();
}

// Mouse.

void TWinControl::MouseHoverUpdate(TPoint ClientPoint) {
  // While the mouse is captured, the holder stays the control under the mouse wherever the pointer
  // is. Otherwise it is the child at the point, disabled ones included, or this control itself.
  TControl* target = GetCaptureControl();
  if (!target) {
    if (GetClientRect().Contains(ClientPoint)) {
      target = ControlAtPos(ClientPoint, true);
      if (!target) target = this;
    }
  }
  TControlsState& state = State();
  if (state.MouseControl != target) {
    TControl* old = state.MouseControl;
    // Stored before the leave message, so a handler that looks sees the new control. The enter
    // message follows only if that handler has not changed the record again.
    state.MouseControl = target;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (target && state.MouseControl == target) target->Perform(CM_MOUSEENTER);
  }
  if (target && FHandle) {
    // A tracking request ends with the one WM_MOUSELEAVE it causes, so it is renewed on each move.
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = FHandle;
    TrackMouseEvent(track);
  }
}

void TWinControl::WMMouseLeave(TMessage& Message) {
  DefaultHandler(Message);
  TControl* current = GetMouseControl();
  // With the capture held, leaving the window does not count as leaving the control.
  if (!current || GetCaptureControl() == current) return;
  // The mouse may already have entered another window's control, which is then the current one.
  // Only this control or a windowless child of it is sent the leave message.
  if (current == this || (current->FParent == this && !IsWinControl(current))) {
    State().MouseControl = nullptr;
    current->Perform(CM_MOUSELEAVE);
  }
}

void TWinControl::WMSetCursor(TMessage& Message) {
  if (LOWORD(static_cast<uintptr_t>(Message.LParam)) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle &&
      !GetComponentState().Contains(csDesigning)) {
    // A cursor set for the whole screen comes first, then that of the windowless child under the
    // mouse or holding the capture, then this control's own. If crDefault is left at the end, the
    // default handling chooses.
    TCursor cursor = GState && GState->Hooks.ScreenCursor ? GState->Hooks.ScreenCursor() : crDefault;
    if (cursor == crDefault) {
      TControl* control = nullptr;
      if (GState && GState->CaptureControl && GState->CaptureControl->GetParent() == this) {
        control = GState->CaptureControl;
      } else {
        TPoint p;
        GetCursorPos(p);
        control = ControlAtPos(ScreenToClient(p), false);
      }
      cursor = control && control->FCursor != crDefault ? control->FCursor : FCursor;
    }
    if (cursor != crDefault) {
      ::SetCursor(CursorHandle(cursor));
      Message.Result = 1;
      return;
    }
  }
  DefaultHandler(Message);
}

void TWinControl::ReflectToChild(TMessage& Message, UINT Notification) {
  // Windows sends a child's notifications to its parent, with the child's handle in LParam. They
  // go back to the child under a CN_ number, so it can react to itself. A menu command or the
  // window's own scroll bar has no child handle there and is handled by default.
  if (TWinControl* child = FindControl(reinterpret_cast<HWND>(Message.LParam)); child && child != this) {
    Message.Result = child->Perform(Notification, Message.WParam, Message.LParam);
    return;
  }
  DefaultHandler(Message);
}

void TWinControl::WMCommand(TMessage& Message) { ReflectToChild(Message, CN_COMMAND); }

void TWinControl::WMHScroll(TMessage& Message) { ReflectToChild(Message, CN_HSCROLL); }

void TWinControl::WMVScroll(TMessage& Message) { ReflectToChild(Message, CN_VSCROLL); }

// Notifications.

void TWinControl::CMEnabledChanged(TMessage& Message) {
  // The focus record is dropped before the window is disabled, since a disabled control cannot
  // keep the focus.
  if (!GetEnabled() && FParent) RemoveFocus(false);
  if (FHandle) EnableWindow(FHandle, GetEnabled() ? 1 : 0);
  inherited::CMEnabledChanged(Message);
}

void TWinControl::CMShowHintChanged(TMessage& /*Message*/) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

void TWinControl::CMFontChanged(TMessage& Message) {
  inherited::CMFontChanged(Message);
  // The children are told after this control's font has changed, because those with ParentFont
  // fetch it from here.
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
  inherited::CMColorChanged(Message);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCursorChanged(TMessage& /*Message*/) {
  if (!FHandle) return;
  TPoint p;
  GetCursorPos(p);
  // Windows asks for the cursor only when the mouse moves. If the pointer rests on this window,
  // the request is made by hand so that the new cursor shows at once.
  if (WindowFromPoint(p) == FHandle) Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle), HTCLIENT);
}

void TWinControl::CMTextChanged(TMessage& /*Message*/) {}

void TWinControl::CMRecreateWnd(TMessage& /*Message*/) { RecreateWnd(); }

void TWinControl::CMInvalidate(TMessage& /*Message*/) { Invalidate(); }

void TWinControl::CMControlListChange(TMessage& Message) {
  // Passed on from parent to parent, so the topmost control hears of changes at any depth.
  if (FParent) FParent->WindowProc(Message);
}

void TWinControl::CMControlChange(TMessage& /*Message*/) {}

void TWinControl::CMCancelMode(TMessage& /*Message*/) {
  if (GState && GState->CaptureControl && GState->CaptureControl->GetParent() == this)
    GState->CaptureControl->Perform(CM_CANCELMODE);
}

void TWinControl::DeclareProperties(TClassDeclaration<TWinControl>& D) {
  D.Property(u"DoubleBuffered", &TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered).Visibility(mvPublic);
  D.Property(u"Padding", &TWinControl::GetPadding, &TWinControl::SetPadding);
  D.Property(u"ParentDoubleBuffered", &TWinControl::GetParentDoubleBuffered, &TWinControl::SetParentDoubleBuffered)
      .Default(true);
  D.Property(u"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder).Default(-1);
  D.Property(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop).Default(false);
  D.Event(u"OnEnter", &TWinControl::OnEnter).Visibility(mvPublic);
  D.Event(u"OnExit", &TWinControl::OnExit).Visibility(mvPublic);
  D.Event(u"OnKeyDown", &TWinControl::OnKeyDown).Visibility(mvPublic);
  D.Event(u"OnKeyPress", &TWinControl::OnKeyPress).Visibility(mvPublic);
  D.Event(u"OnKeyUp", &TWinControl::OnKeyUp).Visibility(mvPublic);
}

// ---- TGraphicControl --------------------------------------------------------------------------

namespace {
TControlCanvas* NewControlCanvas(TControl* Control) {
  auto* canvas = Create<TControlCanvas>();
  canvas->SetControl(Control);
  return canvas;
}

// Paints through Canvas on DC, the canvas locked meanwhile and given back its own handle after.
template <class TPaint>
void PaintOn(TControlCanvas* Canvas, HDC DC, TPaint&& Paint) {
  // A DC the canvas had taken for itself is given back first, so only the given one is attached
  // while Paint runs. That one belongs to the caller: it is detached afterwards, not released.
  Canvas->FreeHandle();
  Canvas->Lock();
  Canvas->SetHandle(DC);
  try {
    Paint();
  } catch (...) {
    Canvas->SetHandle(nullptr);
    Canvas->Unlock();
    throw;
  }
  Canvas->SetHandle(nullptr);
  Canvas->Unlock();
}
}  // namespace

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(NewControlCanvas(this)) {}

TGraphicControl::~TGraphicControl() { Free(FCanvas); }

const TMessageTable& TGraphicControl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_PAINT, &TGraphicControl::WMPaint)});
  return table;
}

void TGraphicControl::WMPaint(TMessage& Message) {
  // A windowless control is painted by its parent, which passes a DC already shifted and clipped
  // in PaintControls. Without one there is nothing to draw on.
  if (!Message.WParam) return;
  PaintOn(FCanvas, reinterpret_cast<HDC>(Message.WParam), [this] { Paint(); });
}

// ---- TCustomControl ---------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(NewControlCanvas(this)) {}

TCustomControl::~TCustomControl() { Free(FCanvas); }

// Called from PaintHandler in place of the window's default painting, so a derived class needs
// only Paint. The windowless children are drawn over it afterwards.
void TCustomControl::PaintWindow(HDC DC) {
  PaintOn(FCanvas, DC, [this] { Paint(); });
}

// ---- TScrollingWinControl ---------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TScrollingWinControl::ScrollBy(Integer DeltaX, Integer DeltaY) {
  if (DeltaX == 0 && DeltaY == 0) return;
  // Each SetBounds would ask for a layout, so the passes wait until all children have moved.
  DisableAlign();
  try {
    for (TControl* c : std::vector<TControl*>(GetControls())) {
      const bool anchorMove = c->GetAnchorMove();
      c->SetAnchorMove(true);
      c->SetBounds(c->GetLeft() + DeltaX, c->GetTop() + DeltaY, c->GetWidth(), c->GetHeight());
      c->SetAnchorMove(anchorMove);
      // The scrolled place becomes the new anchor reference, or the next layout would put anchored
      // children back where they were.
      c->UpdateAnchorRules();
    }
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
  Invalidate();
}

void TScrollingWinControl::ScrollInView(TControl* AControl) {
  if (!AControl || !ContainsControl(AControl) || AControl == this) return;
  TRect r = AControl->GetMargins()->ExplicitBounds(AControl->GetBoundsRect());
  if (AControl->GetParent() != this) {
    const TPoint origin = AControl->GetParent()->ClientToParent(TPoint(0, 0), this);
    r.Offset(origin);
  }
  const TRect client = GetClientRect();
  Integer dx = 0;
  Integer dy = 0;
  // The left edge has priority for a control wider than the view: with a client from 0 to 100 and
  // a control from 50 to 180, showing the right end needs -80, but -50 already brings the left
  // edge to 0, and the larger value wins. Top and bottom work the same way.
  if (r.Left < client.Left)
    dx = client.Left - r.Left;
  else if (r.Right > client.Right)
    dx = std::max(client.Right - r.Right, client.Left - r.Left);
  if (r.Top < client.Top)
    dy = client.Top - r.Top;
  else if (r.Bottom > client.Bottom)
    dy = std::max(client.Bottom - r.Bottom, client.Top - r.Top);
  ScrollBy(dx, dy);
}

// ---- unit -------------------------------------------------------------------------------------

namespace detail {

void ControlsInit() {
  // Creates the shared state before any window can need it.
  State();
  RegisterPropertiesLazily<TMargins>();
  RegisterPropertiesLazily<TPadding>();
  RegisterPropertiesLazily<TSizeConstraints>();
  RegisterPropertiesLazily<TControl>();
  RegisterPropertiesLazily<TWinControl>();
  RegisterPropertiesLazily<TGraphicControl>();
  RegisterPropertiesLazily<TCustomControl>();
  RegisterPropertiesLazily<TScrollingWinControl>();
}

void ControlsFin() {
  if (!GState) return;
  // A class can be unregistered only when no window of it exists, so the controls have to be gone
  // by now. Afterwards the lookups find no state and return null.
  for (const String& name : GState->RegisteredClasses) UnregisterClass(name, nullptr);
  delete GState;
  GState = nullptr;
}

}  // namespace detail

HCURSOR StandardCursorHandle(TCursor Cursor) {
  uintptr_t id = 0;
  switch (Cursor) {
    case crDefault:
    case crArrow:
    case crDrag:
    case crMultiDrag:
      id = IDC_ARROW;
      break;
    case crCross:
      id = IDC_CROSS;
      break;
    case crIBeam:
      id = IDC_IBEAM;
      break;
    case crSizeNESW:
      id = IDC_SIZENESW;
      break;
    case crSizeNS:
    case crVSplit:
      id = IDC_SIZENS;
      break;
    case crSizeNWSE:
      id = IDC_SIZENWSE;
      break;
    case crSizeWE:
    case crHSplit:
      id = IDC_SIZEWE;
      break;
    case crUpArrow:
      id = IDC_UPARROW;
      break;
    case crHourGlass:
    case crSQLWait:
      id = IDC_WAIT;
      break;
    case crNo:
    case crNoDrop:
      id = IDC_NO;
      break;
    case crAppStart:
      id = IDC_APPSTARTING;
      break;
    case crHelp:
      id = IDC_HELP;
      break;
    case crHandPoint:
      id = IDC_HAND;
      break;
    case crSizeAll:
      id = IDC_SIZEALL;
      break;
    default:
      // Null tells CursorHandle to use the default cursor instead. crNone also ends here, which is
      // why CursorHandle sorts it out beforehand.
      return nullptr;
  }
  // These are shared system cursors, so the caller must not destroy the handle.
  return LoadCursor(nullptr, id);
}
