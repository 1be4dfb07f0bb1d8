// How a skin form hands its input to the skin elements: the engine-wide input state, then the
// form's mouse, wheel, keyboard, hint, gesture, context-menu and drop routing.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Hints.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Menus.h"

namespace {

// One controller serves all skin forms of the process. Instance creates it on first use, Existing
// only looks at it, and Finalize clears this pointer before deleting.
TZSEGlobalStateController* GController = nullptr;
// Engine-wide: a press on the element whose menu is open must not open it again on release.
bool GSuppressContextMenu = false;
bool GRichHints = true;

// Asks an element for one of its optional interfaces. A null element, or one without the
// interface, gives an empty pointer, so callers can ask and test in a single if and need no null
// check of their own.
template <class I>
IPtr<I> HandlerOf(TZSECustomVisualItem* Element) {
  IPtr<I> handler;
  if (Element) Supports(static_cast<TObject*>(Element), handler);
  return handler;
}

// Element itself or its nearest ancestor implementing I.
template <class I>
TZSECustomVisualItem* NearestWith(TZSECustomVisualItem* Element) {
  for (TZSECustomVisualItem* e = Element; e; e = e->GetParent())
    if (Supports<I>(static_cast<TObject*>(e))) return e;
  return nullptr;
}

// The number serves twice: as the bit index into GetAcceptedButtons (number 2 is mask 4) and as
// the Button argument of ShowElementMenu, which treats 1 as the right button.
Integer ButtonNumber(TMouseButton Button) { return static_cast<Integer>(Button); }

// The undocked form the element's form sits in.
TZSEBaseForm* OuterFormOf(TZSECustomVisualItem* Element) {
  // Null for a null element and for one whose form is not a skin form. SaveFocus relies on the
  // root form here, so that an element in a docked form counts as belonging to the window around
  // it.
  auto* form = dynamic_cast<TZSEBaseForm*>(Element ? Element->GetForm() : nullptr);
  return form ? form->GetRootForm() : nullptr;
}

// The skin form whose window takes the element's mouse and keyboard: a docked form's host, never
// a window of another kind around the skin (the design desktop's editor window).
TCustomForm* TopFormOf(TZSECustomVisualItem* Element) {
  auto* control = dynamic_cast<TControl*>(Element ? Element->GetForm() : nullptr);
  TCustomForm* top = control ? GetParentForm(control, false) : nullptr;
  // GetParentForm with false stops at the nearest form, so nested docking is climbed one form at a
  // time. The climb ends at the first surrounding form that is not a skin form, or at a form
  // without a parent.
  while (top && top->GetParent()) {
    TCustomForm* outer = GetParentForm(top->GetParent(), false);
    if (!dynamic_cast<TZSEBaseForm*>(outer)) break;
    top = outer;
  }
  return top;
}

// Whether A is B or has B below it.
bool Contains(TZSECustomVisualItem* A, TZSECustomVisualItem* B) {
  // An element contains itself, and nothing contains null. SetHoveredElement depends on both when
  // it looks for a common ancestor.
  for (TZSECustomVisualItem* e = B; e; e = e->GetParent())
    if (e == A) return true;
  return false;
}

// Walks upwards from From and stops before Stop; a null Stop means up to the root. With two
// buttons in one panel, moving from one to the other tells only the buttons, because the panel is
// the common ancestor and is hovered before and after.
void TellHover(TZSECustomVisualItem* From, TZSECustomVisualItem* Stop, bool Entered) {
  for (TZSECustomVisualItem* e = From; e && e != Stop; e = e->GetParent())
    if (auto h = HandlerOf<IZSEHandlerMouseHover>(e)) h->MouseHover(Entered);
}

void TellFocus(TZSECustomVisualItem* Element, bool Focused) {
  if (auto h = HandlerOf<IZSEHandlerFocus>(Element)) h->FocusChanged(Focused);
}

// Forgets its component when that is freed.
class TFreeWatch : public TComponent {
 public:
  // Put on the stack around calls that may destroy an element. After such a call Watched is either
  // still the element or null, so the caller tests it before using its own raw pointer again.
  explicit TFreeWatch(TComponent* AWatched) : TComponent(nullptr), Watched(AWatched) {
    if (Watched) Watched->FreeNotification(this);
  }
  ~TFreeWatch() override {
    // Without this the watched component would keep a pointer to a watcher that no longer exists
    // and notify it when it is freed later. After the component has gone, Watched is null and
    // there is nothing to unregister.
    if (Watched) Watched->RemoveFreeNotification(this);
  }
  TComponent* Watched;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
  }
};

// A control that takes the focus, then the controls it holds itself (a panel's), in their order.
void CollectFocusableControls(TZSECustomVisualItem* Control, std::vector<TZSECustomVisualItem*>& List) {
  // A hidden or disabled control ends the walk here, so the controls it holds are left out along
  // with it.
  if (!TZSEGlobalStateController::IsAvailable(Control)) return;
  if (TZSEGlobalStateController::CanFocus(Control)) List.push_back(Control);
  if (auto* container = dynamic_cast<IZSEControlContainer*>(Control))
    for (TZSECustomVisualItem* child : container->GetControls()) CollectFocusableControls(child, List);
}

// The elements of the tree that take the focus, visible and enabled, in tree order.
void CollectFocusable(TZSELayoutCustomItem* Item, std::vector<TZSECustomVisualItem*>& List) {
  // Only the item's own flags are tested, because the recursion has already passed its ancestors.
  // One hidden or disabled item removes its whole branch from the Tab order.
  if (!Item->GetVisible() || !Item->GetEnabled()) return;
  if (TZSEGlobalStateController::CanFocus(Item)) List.push_back(Item);
  // A container's controls come before its child items.
  if (auto* container = dynamic_cast<TZSELayoutContainer*>(Item))
    for (TZSECustomVisualItem* control : container->GetControls()) CollectFocusableControls(control, List);
  for (Integer i = 0; i < Item->GetCount(); ++i) CollectFocusable(Item->GetItem(i), List);
  // A form docked here is part of its site: its elements come after the site's own.
  if (auto* site = dynamic_cast<TZSELayoutDockSite*>(Item); site && site->GetDockedForm())
    CollectFocusable(site->GetDockedForm()->GetLayout(), List);
}

TPoint CursorPos() {
  TPoint p;
  GetCursorPos(p);
  return p;
}

}  // namespace

// ---- the global state controller -----------------------------------------------------------------------

TZSEGlobalStateController* GlobalStateController() { return TZSEGlobalStateController::Instance(); }

// The controller has no owner component, so nothing but Finalize frees it. A call after Finalize
// creates a fresh controller with empty state.
TZSEGlobalStateController* TZSEGlobalStateController::Instance() {
  if (!GController) GController = new TZSEGlobalStateController(nullptr);
  return GController;
}

TZSEGlobalStateController* TZSEGlobalStateController::Existing() { return GController; }

void TZSEGlobalStateController::Finalize() {
  TZSEGlobalStateController* c = GController;
  // Cleared before the delete, so that code running during the destruction gets null from Existing
  // instead of a half-destroyed controller.
  GController = nullptr;
  delete c;
}

TZSEGlobalStateController::~TZSEGlobalStateController() {
  // Elements hear nothing more from an engine that is going away.
  FFocusedElement = FHoveredElement = FCapturedElement = FGestureElement = FContextMenuElement = nullptr;
  FCaptureForm = nullptr;
}

bool TZSEGlobalStateController::IsAvailable(TZSECustomVisualItem* Element) {
  return Element && Element->IsActuallyVisible() && Element->IsActuallyEnabled();
}

bool TZSEGlobalStateController::CanFocus(TZSECustomVisualItem* Element) {
  return IsAvailable(Element) && Supports<IZSEHandlerFocus>(static_cast<TObject*>(Element));
}

// The order is the priority for input: an open menu's element first, then the one holding the
// mouse, then the one under the pointer. Mouse moves, the wheel and the cursor are all routed by
// this answer.
TZSECustomVisualItem* TZSEGlobalStateController::GetActiveElement() const {
  if (FContextMenuElement) return FContextMenuElement;
  if (FCapturedElement) return FCapturedElement;
  return FHoveredElement;
}

// Registers for the free notification that lets Notification clear the raw pointers kept here.
// Each component stored in one of the controller's fields has to pass through Hold, or the field
// would dangle once the component is destroyed.
void TZSEGlobalStateController::Hold(TComponent* Value) {
  if (Value) Value->FreeNotification(this);
}

void TZSEGlobalStateController::Release(TComponent* Value) {
  if (!Value) return;
  // One element can be focused, hovered and captured at once, and all these roles share one
  // registration. It is dropped only when no field refers to the component any longer, so callers
  // must overwrite the field before they call Release.
  if (Value == FFocusedElement || Value == FHoveredElement || Value == FCapturedElement || Value == FGestureElement ||
      Value == FContextMenuElement || Value == FCaptureForm)
    return;
  Value->RemoveFreeNotification(this);
}

void TZSEGlobalStateController::SetContextMenuElement(TZSECustomVisualItem* Value) {
  TZSECustomVisualItem* old = FContextMenuElement;
  FContextMenuElement = Value;
  // Hold comes before Release so that setting the same element twice works: the field already
  // holds it again, and Release leaves the registration in place.
  Hold(Value);
  Release(old);
}

// An element that is hidden, disabled or cannot take focus does not leave things as they were: the
// present focus is still taken away, and nothing is focused afterwards.
void TZSEGlobalStateController::SetFocusedElement(TZSECustomVisualItem* Element) {
  if (!IsAvailable(Element)) Element = nullptr;
  if (Element == FFocusedElement) return;
  if (TZSECustomVisualItem* old = FFocusedElement) {
    // The field is emptied before the old element is told, so a handler that asks for the focused
    // element during FocusChanged does not find itself.
    FFocusedElement = nullptr;
    Release(old);
    TellFocus(old, false);
  }
  if (!CanFocus(Element)) return;
  // The window needs the keyboard focus too, or no key messages would arrive for the element.
  // SetFocus can raise an exception when the window cannot take the focus; that is swallowed and
  // the element becomes the focused one all the same.
  if (TCustomForm* top = TopFormOf(Element)) try {
      if (top->GetVisible() && top->GetEnabled()) top->SetFocus();
    } catch (...) {
    }
  FFocusedElement = Element;
  Hold(Element);
  TellFocus(Element, true);
}

void TZSEGlobalStateController::SetHoveredElement(TZSECustomVisualItem* Element) {
  // The hover is frozen while an element holds the mouse or has its menu open. MouseUp therefore
  // replays a mouse move after the capture ends, to bring the hover up to date.
  if (FCapturedElement || FContextMenuElement || Element == FHoveredElement) return;
  if (Application) Application->CancelHint();
  TZSECustomVisualItem* old = FHoveredElement;
  TZSECustomVisualItem* common = nullptr;
  // Finds the lowest ancestor shared by the old and the new element, counting the elements
  // themselves. Elements from there upwards stay hovered and hear nothing. When the pointer goes
  // from a panel to a button inside it, the panel is the common one, so only the button side is
  // told.
  for (TZSECustomVisualItem* e = old; e && !common; e = e->GetParent())
    if (Contains(e, Element)) common = e;
  if (!common)
    for (TZSECustomVisualItem* e = Element; e && !common; e = e->GetParent())
      if (Contains(e, old)) common = e;
  if (old) {
    FHoveredElement = nullptr;
    Release(old);
    TellHover(old, common, false);
  }
  FHoveredElement = Element;
  Hold(Element);
  TellHover(Element, common, true);
}

void TZSEGlobalStateController::UpdateHover(TZSECustomVisualItem* Element) {
  if (FCapturedElement && Element != FCapturedElement) Element = nullptr;
  SetHoveredElement(Element);
}

// Gives the mouse to an element, or takes it back with null. An unavailable element counts as
// null. The element losing the mouse is told by CM_CANCELMODE before the window capture is given
// up.
void TZSEGlobalStateController::SetCapturedElement(TZSECustomVisualItem* Element) {
  if (!IsAvailable(Element)) Element = nullptr;
  if (Element == FCapturedElement) return;
  if (TZSECustomVisualItem* old = FCapturedElement) {
    old->Perform(CM_CANCELMODE, 0, 0);
    FCapturedElement = nullptr;
    Release(old);
  }
  // Both fields are already empty when the window capture is released. The release sends
  // WM_CAPTURECHANGED to the form, whose CancelMode calls back into this method; finding no
  // captured element, that call returns at once.
  if (FCaptureForm) {
    TCustomForm* form = FCaptureForm;
    FCaptureForm = nullptr;
    if (GetCaptureControl() == form) SetCaptureControl(nullptr);
    Release(form);
  }
  if (!Element) return;
  FCaptureForm = TopFormOf(Element);
  Hold(FCaptureForm);
  // The handle is tested first because capturing for a form without a window would create the
  // window. The element is stored only after this call: a skin form that loses the capture here
  // runs CancelMode, which would otherwise cancel the new element.
  if (FCaptureForm && FCaptureForm->HandleAllocated()) SetCaptureControl(FCaptureForm);
  FCapturedElement = Element;
  Hold(Element);
  // A press moves the keyboard focus only to an element that can take it. Pressing any other
  // element leaves the focus where it was.
  if (CanFocus(Element)) SetFocusedElement(Element);
}

void TZSEGlobalStateController::SetGestureElement(TZSECustomVisualItem* Element) {
  TZSECustomVisualItem* old = FGestureElement;
  FGestureElement = Element;
  Hold(Element);
  Release(old);
}

void TZSEGlobalStateController::Reapply() {
  // Passing the present value again looks idle but is not: the setters for capture and focus turn
  // an element that has become hidden or disabled into null, and so let it go. The hover setter
  // has no such test and returns early for an equal value, which is why the hover is checked
  // separately below.
  SetCapturedElement(FCapturedElement);
  SetHoveredElement(FHoveredElement);
  SetFocusedElement(FFocusedElement);
  // Unavailable ones are kept by the setters when nothing changes; drop them here.
  if (FCapturedElement && !IsAvailable(FCapturedElement)) SetCapturedElement(nullptr);
  if (FHoveredElement && !IsAvailable(FHoveredElement)) SetHoveredElement(nullptr);
}

// Lets the focused element see a key before it is tried as a shortcut. True means that the element
// claims the key; IsShortCut then refuses the shortcut, and the key goes on as an ordinary key
// press.
bool TZSEGlobalStateController::ProcessShortCut(Word Key, TShiftState Shift) {
  auto h = HandlerOf<IZSEHandlerKeyboard>(FFocusedElement);
  if (!h) return false;
  bool handled = false;
  h->KeyDownPreview(Key, Shift, handled);
  return handled;
}

void TZSEGlobalStateController::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // With the form gone there is no window capture left to release, so the element is just
  // forgotten and gets no CM_CANCELMODE.
  if (AComponent == FCaptureForm) {
    FCaptureForm = nullptr;
    FCapturedElement = nullptr;
  }
  if (AComponent == FCapturedElement) {
    // Forgotten before the capture is released, because the release can run the form's CancelMode,
    // which would otherwise send a message to an element that is being destroyed.
    FCapturedElement = nullptr;
    if (FCaptureForm) {
      if (GetCaptureControl() == FCaptureForm) SetCaptureControl(nullptr);
      FCaptureForm = nullptr;
    }
  }
  if (AComponent == FFocusedElement) FFocusedElement = nullptr;
  if (AComponent == FHoveredElement) FHoveredElement = nullptr;
  if (AComponent == FGestureElement) FGestureElement = nullptr;
  if (AComponent == FContextMenuElement) FContextMenuElement = nullptr;
}

bool TZSEForm::GetRichHints() { return GRichHints; }
void TZSEForm::SetRichHints(bool Value) { GRichHints = Value; }

// ---- hit tests, draggers, cursor --------------------------------------------------------------------------


TZSECustomVisualItem* TZSEForm::HitTest(const TPoint& P, Integer Purpose, TPoint* Content) {
  // P is in client pixels, while the layout works in content coordinates. The converted point is
  // handed out before any early return, so Content is filled even when nothing is hit.
  const TPoint content = ClientToContent(P);
  if (Content) *Content = content;
  // Points on the sizing border belong to the form. Returning no element there lets the press
  // reach CreateDragger, which makes a resizer for the same code.
  if (GetSizingCode(P) != 0) return nullptr;
  TZSELayoutHitTestInfo info;
  info.Point = content;
  info.Flags = static_cast<Byte>(Purpose);
  FLayout->HitTest(info);
  // A control inside a container is more precise than the layout item around it, so it wins when
  // both are reported.
  return info.Control ? info.Control : info.Item;
}

// Chooses the kind of drag, in this order: resizing when the point is on the border, nothing when
// the form may not move or its settings are open, pulling out a docked form, and otherwise moving
// the form. Null means that no drag starts, and StartDrag then ends the press itself.
TZSECustomFormDragger* TZSEForm::CreateDragger(const TPoint& P) {
  if (const Byte code = GetSizingCode(P)) return new TZSEFormResizer(this, ClientToScreen(P), code);
  // A maximized form or a fixed toolbar is moved too: its dragger brings back the normal size.
  if (!CanMove() || GetSettingVisible()) return nullptr;
  // The body as the layout places it in the content, whatever part of it the window shows.
  const TRect m = GetBodyOffsets();
  // Brings the body offsets from the displayed scale to the scale of the content. With a render
  // scale of 200 and a display scale of 100, an offset of 10 becomes 20. Without this the body
  // test below would compare values of two different scales.
  auto content = [&](Integer V) { return MulDiv(V, GetRenderScale(), GetDisplayScale()); };
  TRect body = GetContentRect();
  body.Inflate(-content(m.Left), -content(m.Top), -content(m.Right), -content(m.Bottom));
  if (!body.Contains(ClientToContent(P))) return nullptr;
  // Where the drag began is where the form goes back to from a screen edge it is dropped on.
  SaveRestoredBounds();
  // A form docked here is dragged out of its site unless the site keeps it.
  TPoint local;
  // When no site agrees to release the docked form, control falls through to the last line and the
  // outer form is dragged with everything docked in it.
  if (TZSEForm* docked = FindDockedFormAt(P, &local); docked && docked->GetDocked() && GetPlacementKind() == fpkNormal)
    if (TZSEManager* manager = TZSEManager::Instance())
      for (TZSELayoutDockSite* site : manager->GetDockSites())
        if (site->GetDockedForm() == docked && site->CanRelease()) return new TZSEFormDraggerDocked(docked, local);
  return new TZSEFormDragger(this, P);
}

// Returns the innermost docked form under the point, and in Local the point relative to that form.
// For a content point of (50, 40) and a site at (30, 10), the search goes on inside the docked
// form at (20, 30).
TZSEForm* TZSEForm::FindDockedFormAt(const TPoint& P, TPoint* Local) {
  // Docked forms are drawn by the dock sites of this form's layout.
  if (TZSEManager* manager = TZSEManager::Instance()) {
    const TPoint content = ClientToContent(P);
    for (TZSELayoutDockSite* site : manager->GetDockSites()) {
      TZSEForm* docked = site->GetDockedForm();
      // The manager lists the sites of all forms, so those belonging to other forms are skipped
      // here, as are empty and hidden sites and those not under the point.
      if (site->GetForm() != this || !docked || !site->GetVisible() || !site->GetBounds().Contains(content)) continue;
      const TPoint inner(content.X - site->GetBounds().Left, content.Y - site->GetBounds().Top);
      if (TZSEForm* deeper = docked->FindDockedFormAt(inner, Local)) return deeper;
      if (Local) *Local = inner;
      return docked;
    }
  }
  return nullptr;
}

TCursor TZSEForm::GetCursorAt(const TPoint& P) {
  // A running drag decides the cursor alone. Otherwise the active element is asked, unless a menu
  // is open, and the sizing cursor of the border is used only when the element leaves the default.
  if (FDragger) return FDragger->GetCursor();
  TZSEGlobalStateController* g = GlobalStateController();
  TCursor cursor = crDefault;
  if (!g->GetContextMenuElement())
    if (TZSECustomVisualItem* e = g->GetActiveElement()) {
      IPtr<IZCLCursorProvider> provider;
      if (Supports(static_cast<TObject*>(e), provider))
        cursor = provider->GetCursorAt(e->ScreenToClient(ClientToScreen(P)));
    }
  if (cursor == crDefault) cursor = ZSESizingCursor(GetSizingCode(P));
  return cursor;
}

bool TZSEForm::IsMouseInside() {
  if (!HandleAllocated() || !GetVisible()) return false;
  TPoint p = CursorPos();
  // Being within the rectangle is not enough, since another window may lie on top. The control
  // that is really under the cursor has to be this form.
  if (FindDragTarget(p, true) != this) return false;
  return GetClientRect().Contains(ScreenToClient(p));
}

// A group of attached forms shares one opacity: leaving one form for another of the group, or for
// a popup menu that runs over it, keeps the group opaque.
static bool MouseOverGroup(TZSEBaseForm* Form) {
  // Sharing the same animation object is what makes two forms one group. The control holding the
  // mouse is asked before the one under the cursor, so a drag that goes outside the windows still
  // counts for its form.
  if (TZCLMenuLoop::IsActive()) return true;
  TControl* control = GetCaptureControl();
  if (!control) control = FindDragTarget(CursorPos(), true);
  if (!control) return false;
  auto* form = dynamic_cast<TZSEBaseForm*>(GetParentForm(control, false));
  return form && form->GetAlphaBlendAnimation() == Form->GetAlphaBlendAnimation();
}

void TZSEForm::MouseEnter() { GetAlphaBlendAnimation()->MouseEnter(); }

void TZSEForm::MouseLeave() {
  if (!MouseOverGroup(this)) GetAlphaBlendAnimation()->MouseLeave();
  TZSEGlobalStateController* g = GlobalStateController();
  TZSECustomVisualItem* hovered = g->GetHoveredElement();
  if (!hovered) return;
  // The hover is global and may already belong to another window. It is cleared only if the
  // hovered element's form is this one or is docked somewhere inside it.
  for (auto* f = dynamic_cast<TControl*>(hovered->GetForm()); f; f = f->GetParent())
    if (f == this) {
      g->SetHoveredElement(nullptr);
      return;
    }
}

// ---- mouse --------------------------------------------------------------------------------------------------

bool TZSEForm::DetectDrag(const TPoint& P) {
  // Waits, with its own message loop, until the pointer leaves a small square around the press.
  // The far sides get one pixel more because a rectangle excludes its right and bottom edges: with
  // a threshold of 4 and a press at 100, positions 96 to 104 are still a click, and 95 or 105 is a
  // drag.
  const Integer t = GetDragThreshold(GetCurrentDpi());
  const TPoint origin = ClientToScreen(P);
  const TRect square(origin.X - t, origin.Y - t, origin.X + t + 1, origin.Y + t + 1);
  const HWND window = GetHandle();
  const bool captured = ::GetCapture() == window;
  // While this is set, WndProc ignores WM_CAPTURECHANGED. Otherwise taking or giving back the
  // capture here could run CancelMode and end the very press being examined.
  FDetectingDrag = true;
  if (!captured) ::SetCapture(window);
  bool moved = false;
  for (;;) {
    MSG msg;
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {
      // The quit message has been taken from the queue, so it is posted again for the outer
      // message loop, which would otherwise not learn that the application is ending.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE) {
      TPoint p(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
      ::ClientToScreen(msg.hwnd, p);
      if (!square.Contains(p)) {
        moved = true;
        break;
      }
      continue;
    }
    // Any button or wheel message, or a cancel, ends the wait without a drag. The message has
    // already been removed and is not dispatched, which is why the callers send a WM_LBUTTONUP of
    // their own after a false result.
    if ((msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSEHWHEEL) || msg.message == WM_CANCELMODE) break;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  if (!captured && ::GetCapture() == window) ::ReleaseCapture();
  FDetectingDrag = false;
  return moved;
}

void TZSEForm::ElementPress(TZSECustomVisualItem* Target, TMouseButton Button, TShiftState Shift, const TPoint& Local) {
  // The capture comes first, so that the element already holds the mouse, and the focus if it can
  // take it, when its MouseDown runs. The moves and the release that follow then reach it even
  // outside its bounds.
  GlobalStateController()->SetCapturedElement(Target);
  if (auto h = HandlerOf<IZSEHandlerMouse>(Target)) h->MouseDown(Button, Shift, Local);
}

void TZSEForm::StartDrag(const TPoint& P) {
  delete std::exchange(FDragger, nullptr);
  FDragger = CreateDragger(P);
  if (FDragger) {
    SetCaptureControl(this);
    // DetectDrag has used up the first moves, so the dragger is brought to the present cursor
    // position at once instead of waiting for the next message.
    FDragger->Move(CursorPos());
  } else {
    // No dragger could be made, and DetectDrag has swallowed part of the input. The replayed
    // button up clears FLeftDown and finishes the press as an ordinary click.
    Perform(WM_LBUTTONUP, 0, MAKELPARAM(P.X, P.Y));
  }
}

void TZSEForm::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Application) Application->CancelHint();
  TZSECustomFormDragger* old = FDragger;
  FDragger = nullptr;
  delete old;
  if (Button == TMouseButton::Left) FLeftDown = true;
  TZSEGlobalStateController* g = GlobalStateController();
  const TPoint p(X, Y);
  TZSECustomVisualItem* hit = HitTest(p, HitPointer);
  // An element already holding the mouse gets further presses too, wherever the pointer is. In
  // either case the press climbs to the nearest ancestor that handles the mouse.
  TZSECustomVisualItem* target = NearestWith<IZSEHandlerMouse>(g->GetCapturedElement() ? g->GetCapturedElement() : hit);
  if (target && Button != TMouseButton::Right) {
    const Integer n = ButtonNumber(Button);
    // Buttons are accepted by bit: number 2 needs mask 4. An element that does not accept the
    // button is treated as if no element were there. The right button is exempt, so the element is
    // captured and its context menu can be shown on release.
    if (n > 7 || !(HandlerOf<IZSEHandlerMouse>(target)->GetAcceptedButtons() & (1 << n))) target = nullptr;
  }
  if (target) {
    GSuppressContextMenu = Button != TMouseButton::Right && target == g->GetContextMenuElement();
    const TPoint local = target->ScreenToClient(ClientToScreen(p));
    auto handler = HandlerOf<IZSEHandlerMouse>(target);
    // Double clicks, other buttons and elements that do not move the form get the press at once.
    // Only a single left press on an element reporting ZSEMouseHitMovesForm has to wait until
    // DetectDrag tells a click from a drag.
    if (Shift.Contains(ssDouble) || Button != TMouseButton::Left ||
        handler->MouseHitTest(local) != ZSEMouseHitMovesForm) {
      ElementPress(target, Button, Shift, local);
    } else if (DetectDrag(p)) {
      const TPoint cursor = CursorPos();
      TZSECustomVisualItem* dragging = nullptr;
      // Before the form moves, the nearest ancestor that drags itself gets its chance. It receives
      // the press at the original point and then a move to the present cursor, so it sees the
      // whole distance already covered.
      for (TZSECustomVisualItem* e = target->GetParent(); e && !dragging; e = e->GetParent())
        if (auto h = HandlerOf<IZSEHandlerMouse>(e);
            h && h->MouseHitTest(e->ScreenToClient(cursor)) == ZSEMouseHitDragsItself)
          dragging = e;
      if (dragging) {
        ElementPress(dragging, Button, Shift, dragging->ScreenToClient(ClientToScreen(p)));
        if (auto h = HandlerOf<IZSEHandlerMouse>(dragging)) h->MouseMove(Shift, dragging->ScreenToClient(cursor));
      } else {
        StartDrag(p);
      }
    } else {
      // It was a click after all. The element gets the press late, followed at once by the button
      // up that DetectDrag took out of the queue.
      ElementPress(target, Button, Shift, local);
      Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
    }
    return;
  }
  g->SetCapturedElement(nullptr);
  if (Shift.Contains(ssDouble)) {
    TZSECustomVisualItem* second = HitTest(p, HitDoubleClick);
    if (second && !second->IsVisibleAndEnabled()) return;
    // The caption band at the top of the content maximizes and restores, as a title bar would.
    // In content units, as the point is compared.
    const Integer band = MulDiv(GetCaptionAreaHeight(), GetContentDpi(), 96);
    if (Button == TMouseButton::Left && band > 0 && ClientToContent(p).Y < GetContentRect().Top + band)
      ToggleMaximize();
    else
      TZSEBaseForm::MouseDown(Button, Shift, X, Y);
  } else if (Button == TMouseButton::Middle) {
    MiddleButtonPressed();
  } else if (Button == TMouseButton::Left && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl)) {
    if (DetectDrag(p))
      StartDrag(p);
    else
      Perform(WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
  }
}

void TZSEForm::MiddleButtonPressed() {
  // A master whose chain leads back here (through the main form) ends the passing on.
  if (FForwardingMiddle) return;
  TZSEForm* target = dynamic_cast<TZSEForm*>(GetMasterForm());
  if (!target && Application && Application->GetMainForm() != this)
    target = dynamic_cast<TZSEForm*>(Application->GetMainForm());
  if (!target || target == this) return;
  FForwardingMiddle = true;
  try {
    target->MiddleButtonPressed();
  } catch (...) {
    FForwardingMiddle = false;
    throw;
  }
  FForwardingMiddle = false;
}

void TZSEForm::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FDragger) {
    FDragger->Move(CursorPos());
    return;
  }
  const TPoint p(X, Y);
  const Integer dpi = GetCurrentDpi() > 0 ? GetCurrentDpi() : 96;
  const double dx = p.X - FLastHintPos.X, dy = p.Y - FLastHintPos.Y;
  // Small jitters keep the hint. It goes only after 6 pixels at 96 DPI, which is 9 at 144,
  // measured from the last remembered position.
  if (std::sqrt(dx * dx + dy * dy) >= MulDiv(6, dpi, 96)) {
    FLastHintPos = p;
    if (Application) Application->CancelHint();
  }
  if (GetClientRect().Contains(p)) TZCLMouseTracker::Instance()->Add(this);
  TPoint content;
  TZSECustomVisualItem* hit = HitTest(p, HitPointer, &content);
  TZSEGlobalStateController* g = GlobalStateController();
  g->UpdateHover(hit);
  // Asked after UpdateHover, so the move goes to the element now under the pointer, unless a
  // captured element or one with an open menu takes precedence.
  if (TZSECustomVisualItem* e = NearestWith<IZSEHandlerMouse>(g->GetActiveElement()))
    HandlerOf<IZSEHandlerMouse>(e)->MouseMove(Shift, e->ScreenToClient(ClientToScreen(p)));
  // When the hint was cancelled just above, the remembered position equals this point, so the same
  // move does not bring the hint straight back.
  if (Application && Application->GetShowHint() && FHintData.FollowCursor && !(p == FLastHintPos)) {
    Application->ActivateHint(ClientToScreen(p));
    FLastHintPos = p;
  }
}

void TZSEForm::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Cleared before anything else, because giving up the capture further down can run CancelMode,
  // which would make up a second button up if the flag were still set.
  if (Button == TMouseButton::Left) FLeftDown = false;
  if (Button == TMouseButton::Left && FDragger) {
    {
      // The dragger goes first, then the capture, whether Finish succeeds or not.
      TScopeGuard releaseCapture([this] {
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
      });
      // The dragger is taken out of the field before Finish runs. A CancelMode arriving in the
      // meantime finds no dragger and cannot delete the one still at work.
      std::unique_ptr<TZSECustomFormDragger> d(std::exchange(FDragger, nullptr));
      FFinishingDrag = true;
      TScopeGuard finished([this] { FFinishingDrag = false; });
      d->Finish();
    }
    DragFinished();
    return;
  }
  TZSEGlobalStateController* g = GlobalStateController();
  g->SetGestureElement(nullptr);
  const TPoint screen = ClientToScreen(TPoint(X, Y));
  if (TZSECustomVisualItem* c = g->GetCapturedElement()) {
    auto release = [&] {
      if (auto h = HandlerOf<IZSEHandlerMouse>(c)) h->MouseUp(Button, Shift, c->ScreenToClient(screen));
      // The handler may have passed the mouse to another element during MouseUp, and that newer
      // capture must stay.
      if (g->GetCapturedElement() == c) g->SetCapturedElement(nullptr);
    };
    auto menu = [&] {
      // Leaving the element before letting go calls its menu off, and so does a press that was
      // made while this element's menu was open.
      if (!GSuppressContextMenu && c->GetScreenRect().Contains(screen))
        ShowElementMenu(screen, ButtonNumber(Button), c);
    };
    // Either step may free the element.
    TObjectHolder<TFreeWatch> watch(Create<TFreeWatch>(c));
    // With the left button the menu comes first and the element hears of the release after the
    // menu has closed. With the other buttons the release is reported first.
    if (Button == TMouseButton::Left) {
      menu();
      if (watch->Watched) release();
    } else {
      release();
      if (watch->Watched) menu();
    }
  } else if (Button == TMouseButton::Right) {
    ShowElementMenu(screen, 1, HitTest(TPoint(X, Y), HitPointer));
  }
  // The hover stood still during the capture. A mouse move made up at the real cursor position
  // lets the element now under the pointer be found without waiting for the user to move.
  if (!g->GetCapturedElement() && HandleAllocated()) {
    const TPoint cursor = ScreenToClient(CursorPos());
    Perform(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.X, cursor.Y));
  }
}

void TZSEForm::CancelMode() {
  // Releasing the capture below reports back here.
  if (FCancelling) return;
  FCancelling = true;
  TScopeGuard reset([this] { FCancelling = false; });
  TZSECustomFormDragger* d = FDragger;
  FDragger = nullptr;
  delete d;
  TZSEGlobalStateController* g = GlobalStateController();
  if (TZSECustomVisualItem* c = g->GetCapturedElement()) c->Perform(CM_CANCELMODE, 0, 0);
  // A left press that has had no release yet gets one here, at the cursor, so that whatever took
  // the button down is not left waiting. The flag is cleared first, so the release is made up only
  // once.
  if (FLeftDown) {
    FLeftDown = false;
    const TPoint p = ScreenToClient(CursorPos());
    Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
  }
  g->SetCapturedElement(nullptr);
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
}

void TZSEForm::ForwardMouseWheel(TMessage& Message) {
  // A chain of masters that leads back here (through the main form) ends the passing on.
  if (FForwardingWheel) return;
  // The wheel goes to the master form, or without one to the main form. With no other form left to
  // ask, the message result stays as it was.
  TZSEBaseForm* target = GetMasterForm();
  if (!target && Application) target = dynamic_cast<TZSEBaseForm*>(Application->GetMainForm());
  if (!target || target == this) return;
  FForwardingWheel = true;
  try {
    // The point is on the screen: it means the same to the other form.
    Message.Result = target->Perform(Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    FForwardingWheel = false;
    throw;
  }
  FForwardingWheel = false;
}

void TZSEForm::MouseWheelMessage(TMessage& Message) {
  TZSEGlobalStateController* g = GlobalStateController();
  TZSECustomVisualItem* e = g->GetActiveElement();
  // With nothing hovered or captured, the element is looked up from the position in the message,
  // which is in screen coordinates for wheel messages.
  if (!e) {
    const TPoint screen(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    e = HitTest(ScreenToClient(screen), HitPointer);
  }
  e = NearestWith<IZSEHandlerMouseWheel>(e);
  if (!e) {
    TZSEBaseForm::WndProc(Message);
    // With no element to take the wheel, the form's normal handling comes first. Only a result
    // still 0 after that, meaning nobody used the message, is passed to another form.
    if (Message.Result == 0) ForwardMouseWheel(Message);
    return;
  }
  const WORD keys = GET_KEYSTATE_WPARAM(Message.WParam);
  TShiftState shift;
  if (keys & MK_SHIFT) shift.Include(ssShift);
  if (keys & MK_CONTROL) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  auto handler = HandlerOf<IZSEHandlerMouseWheel>(e);
  FWheel.Feed(e, GET_WHEEL_DELTA_WPARAM(Message.WParam), [&](bool Up) { handler->MouseWheel(shift, Up); });
  Message.Result = 1;
}

// ---- context menus ----------------------------------------------------------------------------------------

void TZSEForm::ShowElementMenu(TPoint ScreenPoint, Integer Button, TZSECustomVisualItem* Element) {
  if (!GetVisible()) return;
  TZSEGlobalStateController* g = GlobalStateController();
  // The point (-1, -1) marks a request from the keyboard. The menu then opens at the cursor if
  // that is over the element, else 64 pixels at 96 DPI inside its top left corner: for an element
  // at (100, 200) and 144 DPI that is 96 pixels, so (196, 296).
  if (ScreenPoint == TPoint(-1, -1)) {
    if (Element) {
      const TRect r = Element->GetScreenRect();
      const TPoint cursor = CursorPos();
      const Integer offset = MulDiv(64, GetCurrentDpi() > 0 ? GetCurrentDpi() : 96, 96);
      ScreenPoint = r.Contains(cursor) ? cursor : TPoint(r.Left + offset, r.Top + offset);
    } else {
      ScreenPoint = ClientToScreen(TPoint(0, 0));
    }
  }
  // A right click climbs to the nearest ancestor that has a right-button menu or a right-click
  // action, and Element becomes null when there is none. Menus of other buttons are looked for
  // only on the element itself.
  if (Button == 1)
    for (TZSECustomVisualItem* e = Element; e; e = e->GetParent()) {
      auto menu = HandlerOf<IZSEHandlerContextMenu>(e);
      if ((menu && menu->HasContextMenu(1)) || Supports<IZSEHandlerSpecialActionOnRMC>(static_cast<TObject*>(e))) {
        Element = e;
        break;
      }
      if (!e->GetParent()) Element = nullptr;
    }
  auto menu = HandlerOf<IZSEHandlerContextMenu>(Element);
  if (menu && menu->HasContextMenu(Button)) {
    // Marked before the capture is dropped, so the element stays the active one and the hover is
    // frozen for as long as the menu is open. The mark must also go when the menu throws, or the
    // hover would stay frozen.
    g->SetContextMenuElement(Element);
    g->SetCapturedElement(nullptr);
    try {
      menu->ShowContextMenu(Button, ScreenPoint);
    } catch (...) {
      g->SetContextMenuElement(nullptr);
      throw;
    }
    g->SetContextMenuElement(nullptr);
    return;
  }
  // From here on the form's own menu is meant. Only a right click reaches it, and not on an
  // element that gives the right click a meaning of its own.
  if (Button != 1 || Supports<IZSEHandlerSpecialActionOnRMC>(static_cast<TObject*>(Element))) return;
  g->SetCapturedElement(nullptr);
  TZSEPopupMenu* popup = ToolbarPopup(this);
  if (!popup) return;
  PopulateContextMenu(popup->GetItems());
  ShowPopupMenu(popup, true, ScreenPoint, TRect(), this, this);
}

void TZSEForm::DoContextPopup(TPoint MousePos, bool& Handled) {
  // Mouse requests are claimed but not acted on, because MouseUp has its own path for them and a
  // second menu would follow. Only the keyboard request opens a menu here, for the focused
  // element.
  Handled = true;
  if (MousePos == TPoint(-1, -1)) ShowElementMenu(MousePos, 1, GlobalStateController()->GetFocusedElement());
}

// ---- keyboard -----------------------------------------------------------------------------------------------

void TZSEForm::KeyDown(Word& Key, TShiftState Shift) {
  TZSEGlobalStateController* g = GlobalStateController();
  // Escape during a drag or a press only cancels it. Zeroing the key keeps it from doing anything
  // further.
  if (Key == VK_ESCAPE && (FDragger || g->GetCapturedElement())) {
    Perform(WM_CANCELMODE, 0, 0);
    Key = 0;
    return;
  }
  if (auto h = HandlerOf<IZSEHandlerKeyboard>(g->GetFocusedElement())) h->KeyDown(Key, Shift);
}

void TZSEForm::KeyUp(Word& Key, TShiftState Shift) {
  if (auto h = HandlerOf<IZSEHandlerKeyboard>(GlobalStateController()->GetFocusedElement())) h->KeyUp(Key, Shift);
}

void TZSEForm::KeyPress(Char& Key) {
  if (auto h = HandlerOf<IZSEHandlerKeyboard>(GlobalStateController()->GetFocusedElement())) h->KeyChar(Key);
}

bool TZSEForm::IsShortCut(TMessage& Message) {
  const Word key = static_cast<Word>(Message.WParam);
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  if (GlobalStateController()->ProcessShortCut(key, shift)) return false;
  TWinControl* focused = Screen ? Screen->GetActiveControl() : nullptr;
  // When the focused control sits in a form that is not a skin form, such as a dialog, the keys
  // belong to that form and are not tried as shortcuts here.
  if (focused) {
    TCustomForm* form = GetParentForm(focused, false);
    if (!form || !Supports<IZSEForm>(static_cast<TObject*>(form))) return false;
  }
  return TZSEBaseForm::IsShortCut(Message);
}

bool TZSEForm::DialogKey(Word Key, TShiftState Shift) {
  if (Key != VK_TAB) return false;
  std::vector<TZSECustomVisualItem*> list;
  CollectFocusable(FLayout, list);
  const Integer n = static_cast<Integer>(list.size());
  // Tab counts as handled even when nothing can take the focus, so the dialog key does not go on
  // to the default handling.
  if (n == 0) return true;
  const auto at = std::find(list.begin(), list.end(), GlobalStateController()->GetFocusedElement());
  const Integer i = at == list.end() ? -1 : static_cast<Integer>(at - list.begin());
  // The step is subtracted below, so Tab goes forward and Shift+Tab back. Adding n before the
  // second remainder keeps the index from being negative: from index 0 of 3, Shift+Tab gives -1,
  // then 2, the last element. Tab with nothing focused starts at index 0.
  const Integer step = Shift.Contains(ssShift) ? 1 : -1;
  GlobalStateController()->SetFocusedElement(list[static_cast<size_t>(((i - step) % n + n) % n)]);
  return true;
}

void TZSEForm::SaveFocus() {
  TZSEGlobalStateController* g = GlobalStateController();
  TZSECustomVisualItem* focused = g->GetFocusedElement();
  // The focus is global, so only an element in this window, including its docked forms, is
  // remembered. With any other element the earlier memory is cleared and the focus is left alone.
  TZSECustomVisualItem* saved = focused && OuterFormOf(focused) == this ? focused : nullptr;
  SetComponentReference(FSavedFocus, this, saved);
  if (saved) g->SetFocusedElement(nullptr);
}

void TZSEForm::RestoreFocus() {
  if (!FSavedFocus) return;
  TZSECustomVisualItem* saved = FSavedFocus;
  // Forgotten before the focus is set, because focusing the element may focus the window, and the
  // WM_SETFOCUS that follows calls this method again.
  SetComponentReference(FSavedFocus, this, static_cast<TZSECustomVisualItem*>(nullptr));
  GlobalStateController()->SetFocusedElement(saved);
}

// ---- hints ------------------------------------------------------------------------------------------------------

bool TZSEForm::QueryHint(const TPoint& P, TZSECustomVisualItem* Element, TZSEHintData& Data) {
  if (!Element) return false;
  if (Data.Owner != Element) Data.Owner = Element;
  if (auto h = HandlerOf<IZSEHandlerHint>(Element)) h->GetHint(Element->ScreenToClient(ClientToScreen(P)), Data);
  // Only a text makes a hint. An element that fills in other data but leaves the text empty lets
  // HintShow try its next candidate.
  return !Data.Text.empty();
}

void TZSEForm::HintShow(TMessage& Message) {
  auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
  TZSEGlobalStateController* g = GlobalStateController();
  // No hint appears during a press or while a context menu is open; the hint information is then
  // left untouched.
  if (!info || g->GetCapturedElement() || g->GetContextMenuElement()) return;
  FHintData.Reset();
  const TPoint p = info->CursorPos;
  bool found = QueryHint(p, HitTest(p, HitHint), FHintData);
  if (!found) found = QueryHint(p, HitTest(p, HitHintSecond), FHintData);
  if (!found) found = QueryHint(p, g->GetHoveredElement(), FHintData);
  if (!found) return;
  // The element with the hint may not be the one that answers a right click. The nearest hovered
  // ancestor that does is asked for its text, so the hint describes what the right click would
  // really do.
  if (FHintData.ContextActionText.empty()) {
    TZSECustomVisualItem* r = nullptr;
    for (TZSECustomVisualItem* e = g->GetHoveredElement(); e && !r; e = e->GetParent()) {
      auto menu = HandlerOf<IZSEHandlerContextMenu>(e);
      if ((menu && menu->HasContextMenu(1)) || Supports<IZSEHandlerSpecialActionOnRMC>(static_cast<TObject*>(e))) r = e;
    }
    if (r && r != FHintData.Owner) {
      TZSEHintData other;
      QueryHint(p, r, other);
      FHintData.ContextActionText = other.ContextActionText;
    }
  }
  // The hint window gets a pointer, not a copy, so the data has to live in the form. A local
  // variable would be gone when the window reads it.
  info->HintData = &FHintData;
  info->HintStr = LocalizeSkinText(FHintData.Text);
  if (FHintData.HasActions() && GRichHints)
    info->HintWindowClass = TZSEAdvancedHintWindow::StaticClass();
  else
    info->HintWindowClass = TZSEHintWindow::StaticClass();
}

// ---- gestures ------------------------------------------------------------------------------------------------

void TZSEForm::GestureNotify(TMessage& Message) {
  // The location comes as a screen point packed like a mouse message's.
  const TPoint screen(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  TZSECustomVisualItem* chosen = nullptr;
  // The gesture goes to the innermost element that names at least one gesture; an element that
  // supports the interface but names none is passed over. GestureMessage later sends to this
  // choice, not to whatever is under the finger then.
  for (TZSECustomVisualItem* e = HitTest(ScreenToClient(screen), HitPointer); e && !chosen; e = e->GetParent())
    if (auto h = HandlerOf<IZSEHandlerGestures>(e)) {
      Integer gestures = 0, options = 0;
      h->GetGestures(gestures, options);
      if (gestures != 0) chosen = e;
    }
  GlobalStateController()->SetGestureElement(chosen);
  Message.Result = 0;
}

void TZSEForm::GestureMessage(TMessage& Message) {
  TZSEGlobalStateController* g = GlobalStateController();
  const auto* info = reinterpret_cast<const TGestureEventInfo*>(Message.LParam);
  if (info)
    if (auto h = HandlerOf<IZSEHandlerGestures>(g->GetGestureElement())) {
      // The location is converted in a copy because the event belongs to the sender, which passed
      // it as read-only data.
      TGestureEventInfo copy = *info;
      copy.Location = ClientToContent(copy.Location);
      h->Gesture(copy);
      if (copy.GestureID == 258) g->SetGestureElement(nullptr);
    }
  Message.Result = 1;
}

// ---- drag and drop --------------------------------------------------------------------------------------------

TObject* TZSEForm::GetDropTarget() const { return FDropTarget; }

void TZSEForm::SetDropElement(TZSECustomVisualItem* Element) {
  // DropOver calls this on each move, so an unchanged element must return here, or it would get a
  // leave and an enter every time.
  if (Element == FDropElement) return;
  if (auto old = HandlerOf<IZSEDropTarget>(FDropElement)) old->DragLeave(FDropTarget);
  auto drop = HandlerOf<IZSEDropTarget>(Element);
  auto drop2 = HandlerOf<IZSEDropTarget2>(Element);
  // The second interface is optional: without it an element that takes drops is accepted, with it
  // the element can refuse. After a refusal the field is null, so the element is asked again on
  // the next move and may change its mind.
  if (drop && (!drop2 || drop2->AcceptsDrop())) {
    SetComponentReference(FDropElement, this, Element);
    drop->DragEnter(FDropTarget);
  } else {
    SetComponentReference(FDropElement, this, static_cast<TZSECustomVisualItem*>(nullptr));
  }
}

void TZSEForm::DropOver(TZCLDropTarget*, TShiftState Shift, TPoint P, String&, bool& Allow, TZCLDropAction&) {
  SetDropElement(HitTest(P, HitPointer));
  // Having a target allows the drop to begin with, and the element can still withdraw that in
  // DragOver.
  Allow = FDropElement != nullptr;
  if (auto h = HandlerOf<IZSEDropTarget>(FDropElement))
    h->DragOver(FDropTarget, Shift, FDropElement->ScreenToClient(ClientToScreen(P)), Allow);
}

TRect TZSEFormDropTarget::GetAutoScrollRect() {
  auto* form = dynamic_cast<TZSEForm*>(GetTarget());
  TZSECustomVisualItem* element = form ? form->GetDropElement() : nullptr;
  if (!element) return TZCLDropTarget::GetAutoScrollRect();
  const TRect r = element->GetScreenRect();
  // Only the element under the drag scrolls, so its rectangle replaces the default area, converted
  // from screen to the form's client coordinates.
  return TRect(form->ScreenToClient(r.TopLeft()), form->ScreenToClient(r.BottomRight()));
}

void TZSEForm::DropEnter(TObject*) { TZCLMouseTracker::Instance()->Add(this); }

void TZSEForm::DropLeave(TObject*) { SetDropElement(nullptr); }

void TZSEForm::DropDrop(TZCLDropTarget*, TShiftState, TPoint P, TZCLDropAction) {
  if (auto h = HandlerOf<IZSEDropTarget>(FDropElement))
    h->DragDrop(FDropTarget, FDropElement->ScreenToClient(ClientToScreen(P)));
}

void TZSEForm::DropScroll(TObject*, TPoint, Integer Lines, TMouseWheelDirection Direction, bool& Handled) {
  // Claimed even when no element is under the drag, so no default scrolling takes place. Otherwise
  // the element gets one scroll message per line.
  Handled = true;
  if (!FDropElement) return;
  for (Integer i = 0; i < Lines; ++i)
    FDropElement->Perform(WM_VSCROLL, Direction == mwdUp ? SB_LINEUP : SB_LINEDOWN, 0);
}

// ---- the window procedure -------------------------------------------------------------------------------------

void TZSEForm::WndProc(TMessage& Message) {
  // The design desktop sees each message first. When it claims one, nothing below runs, including
  // the default handling and the observer.
  if (IPtr<IZSEDesignDesktopHook> hook; ZSEGetDesignDesktop() &&
                                        Supports(static_cast<IInterface*>(ZSEGetDesignDesktop()), hook) &&
                                        hook->HookMessage(Message, this))
    return;
  TZSEGlobalStateController* g = GlobalStateController();
  switch (Message.Msg) {
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag or press. DetectDrag is the exception,
      // since it changes the capture itself and decides about the press on its own.
      if (!FDetectingDrag && ::GetCapture() != GetHandle()) CancelMode();
      break;
    case CM_CANCELMODE:
      CancelMode();
      break;
    case CM_VISIBLECHANGED:
      if (HandleAllocated() && ::GetCapture() == GetHandle()) CancelMode();
      break;
    case WM_CANCELMODE:
      CancelMode();
      return;
    case WM_MOUSEWHEEL:
      MouseWheelMessage(Message);
      return;
    case WM_MOUSEHWHEEL: {
      // A sideways wheel becomes a vertical one with Shift held, so elements need only one
      // handler. The sign is turned because a positive sideways delta means right: 120 becomes
      // -120, which is a step down. Keys and delta are packed as low and high word, as in the
      // vertical message.
      const WPARAM keys = GET_KEYSTATE_WPARAM(Message.WParam) | MK_SHIFT;
      const Integer delta = -GET_WHEEL_DELTA_WPARAM(Message.WParam);
      Message.Result =
          Perform(WM_MOUSEWHEEL, static_cast<WPARAM>(MAKELPARAM(static_cast<int>(keys), delta)), Message.LParam);
      return;
    }
    case WM_GETDLGCODE:
      if (HandlerOf<IZSEHandlerKeyboard>(g->GetFocusedElement())) {
        // Asks Windows to send arrows, Tab, Enter and characters to the form as keys while an
        // element listens to the keyboard, instead of using them for dialog navigation.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        return;
      }
      break;
    case WM_KILLFOCUS:
      SaveFocus();
      return;
    case CM_DIALOGKEY: {
      TShiftState shift;
      if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
      if (DialogKey(static_cast<Word>(Message.WParam), shift)) {
        Message.Result = 1;
        return;
      }
      break;
    }
    case CM_HINTSHOW:
      HintShow(Message);
      return;
    case WM_GESTURENOTIFY:
      GestureNotify(Message);
      break;
    case CM_GESTURE:
      GestureMessage(Message);
      return;
    default:
      break;
  }
  TZSEBaseForm::WndProc(Message);
  // Done after the default handling, so the window has finished taking the focus when the
  // remembered element gets it back. Both messages may arrive for one activation; the second finds
  // nothing remembered and does nothing.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == CM_ACTIVATE) RestoreFocus();
  // An engine notice reached the observer from HandleNotification already.
  if (MessageObserver && Message.Msg != ZSEMessageNotify) MessageObserver(Message);
}
