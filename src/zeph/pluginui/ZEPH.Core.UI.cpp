/*
 * Wraps VCL and ZCL controls as reference-counted objects for plugins, carrying calls one way and
 * events the other. A wrapper gets its component in AfterConstruction, maps named properties to
 * numeric identifiers and hooks the events; Detach unhooks them and clears FObject. ScaleValue and
 * its callers convert between the plugin's 96 DPI units and the control's pixels. A change of
 * parent must also update the containers' lists of child wrappers, which hold references to the
 * children. The remaining code exposes the application's colour schema and mode, and makes icons
 * from images and streams.
 */
#include "zeph/pluginui/ZEPH.Core.UI.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "rtl/RTL.Classes.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/core/ZEPH.Core.Images.h"

// Just the three keyboard modifiers are carried over, combined as bits: Ctrl with Shift gives
// ZEPH_UI_MOD_CTRL | ZEPH_UI_MOD_SHIFT. Mouse button and double click flags are dropped, which is
// why MouseDown tests ssDouble itself.
Integer ShiftStateToModifiers(TShiftState Shift) {
  Integer result = 0;
  if (Shift.Contains(ssAlt)) result |= ZEPH_UI_MOD_ALT;
  if (Shift.Contains(ssCtrl)) result |= ZEPH_UI_MOD_CTRL;
  if (Shift.Contains(ssShift)) result |= ZEPH_UI_MOD_SHIFT;
  return result;
}

// ---- component ------------------------------------------------------------------------------------

TZEPHUIComponent::TZEPHUIComponent(IInterface* EventsHandler, TComponent* Owner)
    : TZEPHMappedObjectAdapter(nullptr, soReference), FEventsHandler(EventsHandler), FCreateOwner(Owner) {}

// Wraps an object that exists already. A request for soOwned is lowered to soReference, so passing
// it here does not make the wrapper the owner.
TZEPHUIComponent::TZEPHUIComponent(TPersistent* AObject, TStreamOwnership AOwnership)
    : TZEPHMappedObjectAdapter(nullptr, AOwnership == soOwned ? soReference : AOwnership) {
  SetObject(AObject);
}

void TZEPHUIComponent::AfterConstruction() {
  // The component is made here, where the most derived CreateComponent is reachable, and before
  // the constructor's own reference goes.
  if (!FObject) {
    // CreateComponent may return null. The wrapper then stays empty, and ComponentCreated below is
    // skipped.
    if (TComponent* component = CreateComponent(FCreateOwner)) SetObject(component);
  }
  // Runs for a component made just now as well as for one passed to the constructor, so property
  // mapping and event binding belong in ComponentCreated, not in CreateComponent.
  if (FObject) ComponentCreated();
  TZEPHMappedObjectAdapter::AfterConstruction();
}

TComponent* TZEPHUIComponent::CreateComponent(TComponent*) { return nullptr; }

void TZEPHUIComponent::DoChanged(TObject*) {
  if (auto events = Events<IZEPHUIChangeEvents>()) events->OnChanged(AsSender());
}

// ---- control --------------------------------------------------------------------------------------

TControl* TZEPHUIControl::AsControl() const { return dynamic_cast<TControl*>(FObject); }
// The cast gives null both after Detach and for a control without a window, so callers that can
// meet either case must test the result.
TWinControl* TZEPHUIControl::AsWinControl() const { return dynamic_cast<TWinControl*>(FObject); }

void TZEPHUIControl::ComponentCreated() {
  TControl* control = AsControl();
  if (!control) return;
  // VCL ignores a control's Margins during alignment unless this is set, and the AlignmentMargins
  // of a placement would then have no effect.
  control->SetAlignWithMargins(true);
  // This is a virtual call, so the derived class hooks its own events here too. FObject is already
  // set, which BindEvents relies on.
  BindEvents();
  // Properties are found by name, so the text must match the component's property exactly.
  MapProperty(ZEPH_UI_PROP_ENABLED, u"Enabled", control);
  MapProperty(ZEPH_UI_PROP_HINT, u"Hint", control);
  MapProperty(ZEPH_UI_PROP_NAME, u"Name", control);
  MapProperty(ZEPH_UI_PROP_VISIBLE, u"Visible", control);
}

void TZEPHUIControl::BeforeDestruction() {
  // Done before the destructors start, while the overrides of Detach and UnbindEvents in derived
  // classes can still be reached.
  Detach();
  TZEPHUIComponent::BeforeDestruction();
}

// The order matters: UnbindEvents finds the control through FObject, so the pointer is cleared
// last. A second call stops at the first test, which makes an early Detach followed by destruction
// harmless.
void TZEPHUIControl::Detach() {
  if (!FObject) return;
  UnbindEvents();
  SetObject(nullptr);
}

// A DPI aware plugin does its own scaling, so it gets 96, the base at which conversion changes
// nothing. Otherwise the component's DPI counts, and the system's replaces it when there is no
// component or it reports 0.
Integer TZEPHUIControl::GetDPI() {
  if (FDPIAware) return 96;
  const Integer dpi = FObject ? GetComponentDPI(FObject) : 0;
  return dpi ? dpi : GetSystemDPI();
}

HRESULT TZEPHUIControl::SetDPIAware(Integer Value) {
  FDPIAware = Value != 0;
  return S_OK;
}

// At 144 DPI a plugin value of 100 becomes 150 on its way to the control, and 150 comes back as
// 100.
Integer TZEPHUIControl::ScaleValue(Integer Value, bool ToControl) {
  const Integer dpi = GetDPI();
  return ToControl ? ScaleByDPI(Value, dpi) : UnscaleByDPI(Value, dpi);
}

// Converts the four numbers separately, so it suits margins as well as bounds. For bounds this
// means that the width is the difference of two converted edges, not a converted width.
TRect TZEPHUIControl::ScaleRect(const TRect& R, bool ToControl) {
  return TRect(ScaleValue(R.Left, ToControl), ScaleValue(R.Top, ToControl), ScaleValue(R.Right, ToControl),
               ScaleValue(R.Bottom, ToControl));
}

namespace {
// The result also decides about scaling: GetPlacement and DoSetPlacement pass these margins
// through unchanged and convert the plain VCL margins used when this returns null.
TZCLMargins* ZCLMargins(TControl* Control) {
  if (auto* g = dynamic_cast<TZCLGraphicControl*>(Control)) return g->GetMargins();
  if (auto* c = dynamic_cast<TZCLCustomControl*>(Control)) return c->GetMargins();
  return nullptr;
}

// Returns the address of the event slot, so that BindEvents and UnbindEvents can both write to it
// without repeating the casts. Null means that the control has no such event.
TNotifyEvent* BoundsChangedEvent(TControl* Control) {
  if (auto* g = dynamic_cast<TZCLGraphicControl*>(Control)) return &g->OnBoundsChanged;
  if (auto* c = dynamic_cast<TZCLCustomControl*>(Control)) return &c->OnBoundsChanged;
  return nullptr;
}
}  // namespace

HRESULT TZEPHUIControl::GetPlacement(TZEPHUIPlacement& Placement) {
  return Checked([&] {
    TControl* control = AsControl();
    Placement.Alignment = Integer(control->GetAlign());
    if (TZCLMargins* m = ZCLMargins(control)) {
      Placement.AlignmentMargins = TRect(m->GetLeft(), m->GetTop(), m->GetRight(), m->GetBottom());
    } else {
      TMargins* m2 = control->GetMargins();
      Placement.AlignmentMargins =
          ScaleRect(TRect(m2->GetLeft(), m2->GetTop(), m2->GetRight(), m2->GetBottom()), false);
    }
    // The anchors travel in a TRect used as four flags: a control anchored left and top gives (1,
    // 1, 0, 0).
    const TAnchors a = control->GetAnchors();
    Placement.Anchors = TRect(a.Contains(akLeft), a.Contains(akTop), a.Contains(akRight), a.Contains(akBottom));
    Placement.Bounds = control->GetParent() ? ScaleRect(control->GetBoundsRect(), false) : control->GetBoundsRect();
    return S_OK;
  });
}

HRESULT TZEPHUIControl::GetPlacementConstraints(TZEPHUIPlacementConstraints& Constraints) {
  return Checked([&] {
    TSizeConstraints* c = AsControl()->GetConstraints();
    // In VCL a constraint of 0 means no limit, and it stays 0 through the conversion.
    Constraints.MaxHeight = FromControl(c->GetMaxHeight());
    Constraints.MaxWidth = FromControl(c->GetMaxWidth());
    Constraints.MinHeight = FromControl(c->GetMinHeight());
    Constraints.MinWidth = FromControl(c->GetMinWidth());
    return S_OK;
  });
}

HRESULT TZEPHUIControl::SetPlacement(const TZEPHUIPlacement& Placement) {
  return Checked([&] { return DoSetPlacement(Placement); });
}

HRESULT TZEPHUIControl::DoSetPlacement(const TZEPHUIPlacement& Placement) {
  TControl* control = AsControl();
  // When this control is the subordinate of another one, Alignment chooses the side of the host
  // instead of a VCL alignment, and anchors and margins are not applied. The comparison makes sure
  // that the options still refer to this control.
  if (FSubControlOptions && FSubControlOptions->GetControl() == control) {
    static constexpr TZCLBorder sides[] = {mTop, mBottom, mLeft, mRight};
    // The table follows the order of TAlign from alTop = 1 to alRight = 4. For example, alLeft is
    // 3 and picks sides[2], which is mLeft. Other values leave the current side as it is.
    if (Placement.Alignment >= 1 && Placement.Alignment <= 4)
      FSubControlOptions->SetPosition(sides[Placement.Alignment - 1]);
    control->SetBoundsRect(ScaleRect(Placement.Bounds, true));
    return S_OK;
  }
  // Checked before the cast and before the first change, so a bad value leaves the control as it
  // was.
  if (Placement.Alignment < Integer(alNone) || Placement.Alignment > Integer(alCustom)) return E_INVALIDARG;
  control->SetAlign(TAlign(Placement.Alignment));
  control->SetBoundsRect(ScaleRect(Placement.Bounds, true));
  // Anchors are applied just to an unaligned control, since the alignment decides the position of
  // the others. If the four flags are 0, the control ends up with no anchors.
  if (control->GetAlign() == alNone) {
    TAnchors anchors;
    if (Placement.Anchors.Left) anchors.Include(akLeft);
    if (Placement.Anchors.Top) anchors.Include(akTop);
    if (Placement.Anchors.Right) anchors.Include(akRight);
    if (Placement.Anchors.Bottom) anchors.Include(akBottom);
    control->SetAnchors(anchors);
  }
  const TRect& m = Placement.AlignmentMargins;
  // Must mirror GetPlacement: ZCL margins are stored as given and VCL margins are scaled.
  // Otherwise reading a placement and writing it back would change the margins.
  if (TZCLMargins* zm = ZCLMargins(control)) {
    zm->SetLeft(m.Left);
    zm->SetTop(m.Top);
    zm->SetRight(m.Right);
    zm->SetBottom(m.Bottom);
  } else {
    const TRect s = ScaleRect(m, true);
    TMargins* vm = control->GetMargins();
    vm->SetLeft(s.Left);
    vm->SetTop(s.Top);
    vm->SetRight(s.Right);
    vm->SetBottom(s.Bottom);
  }
  return S_OK;
}

HRESULT TZEPHUIControl::SetPlacementConstraints(const TZEPHUIPlacementConstraints& Constraints) {
  return Checked([&] {
    if (TWinControl* w = AsWinControl()) w->HandleNeeded();
    TSizeConstraints* c = AsControl()->GetConstraints();
    // Minima first go, so the new maxima cannot collide with old minima.
    c->SetMinWidth(0);
    c->SetMinHeight(0);
    c->SetMaxHeight(ToControl(Constraints.MaxHeight));
    c->SetMaxWidth(ToControl(Constraints.MaxWidth));
    c->SetMinHeight(ToControl(Constraints.MinHeight));
    c->SetMinWidth(ToControl(Constraints.MinWidth));
    return S_OK;
  });
}

HRESULT TZEPHUIControl::ClientToScreen(TPoint& Point) {
  return Checked([&] {
    // The plugin's point is scaled before the call, and the result stays in real screen pixels. At
    // 144 DPI the client point (10, 20) is looked up as (15, 30).
    Point = AsControl()->ClientToScreen(TPoint(ToControl(Point.X), ToControl(Point.Y)));
    return S_OK;
  });
}

HRESULT TZEPHUIControl::ScreenToClient(TPoint& Point) {
  return Checked([&] {
    // The reverse order of ClientToScreen: the screen point goes in unscaled, and the client point
    // that comes out is converted to plugin units.
    const TPoint p = AsControl()->ScreenToClient(Point);
    Point = TPoint(FromControl(p.X), FromControl(p.Y));
    return S_OK;
  });
}

HRESULT TZEPHUIControl::PaintTo(HDC DC, Integer X, Integer Y) {
  return Checked([&] { return DoPaintTo(DC, X, Y); });
}

HRESULT TZEPHUIControl::DoPaintTo(HDC DC, Integer X, Integer Y) {
  TControl* control = AsControl();
  // The csCustomPaint flag marks painting into a foreign DC. It has to be removed on both ways
  // out, or the control would go on behaving as if it were painted by hand.
  control->SetControlState(control->GetControlState() + TControlState{csCustomPaint});
  const int saved = SaveDC(DC);
  try {
    // Moving the origin lets the control paint from (0, 0) as usual, and the clipping then keeps
    // it inside its own width and height. SaveDC above makes both changes reversible.
    OffsetViewportOrgEx(DC, ToControl(X), ToControl(Y), nullptr);
    IntersectClipRect(DC, 0, 0, control->GetWidth(), control->GetHeight());
    // The DC is passed in both parameters because a double-buffered VCL control erases its
    // background on this message only when the two are equal.
    control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  } catch (...) {
    RestoreDC(DC, saved);
    control->SetControlState(control->GetControlState() - TControlState{csCustomPaint});
    throw;
  }
  RestoreDC(DC, saved);
  control->SetControlState(control->GetControlState() - TControlState{csCustomPaint});
  return S_OK;
}

HRESULT TZEPHUIControl::Invalidate() {
  return Checked([&] {
    AsControl()->Invalidate();
    return S_OK;
  });
}

void TZEPHUIControl::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  TZEPHUIComponent::DoGetValueAsInt32(PropertyID, Value, Result);
}

IPtr<IInterface> TZEPHUIControl::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == ZEPH_UI_PROP_POPUP_MENU) {
    IPtr<IInterface> menu;
    // The wrapper is made with soReference, so releasing it does not free the menu.
    TZEPHCoreAdaptersMap::GetAdapter(menu, AsControl()->GetPopupMenuComponent(), soReference);
    return menu;
  }
  if (PropertyID == ZEPH_UI_PROP_PARENT) {
    TWinControl* parent = AsControl()->GetParent();
    void* obj = nullptr;
    // QueryAdapter hands over a counted reference, which Adopt takes without counting again. A
    // parent that has no such adapter is reported as no parent.
    if (parent && TZEPHCoreAdaptersMap::QueryAdapter(parent, IIDOf<IZEPHUIWinControl>(), &obj) >= 0 && obj)
      return IPtr<IInterface>::Adopt(static_cast<IZEPHUIWinControl*>(obj));
    return {};
  }
  return TZEPHUIComponent::DoGetValueAsObject(PropertyID);
}

void TZEPHUIControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_PROP_POPUP_MENU) {
    // The static_cast relies on AdapterGetObjectChecked being given the TPopupMenu class to check
    // against. Change both together.
    AsControl()->SetPopupMenu(static_cast<TPopupMenu*>(AdapterGetObjectChecked(Value, TPopupMenu::StaticClass())));
    return;
  }
  if (PropertyID == ZEPH_UI_PROP_PARENT) {
    SetParentFrom(Value);
    return;
  }
  TZEPHUIComponent::DoSetValueAsObject(PropertyID, Value, Result);
}

// Looks up the container of the parent at the moment of the call. SetParentFrom therefore calls it
// once before the change and again after it, to reach the old and the new container.
IPtr<IZEPHUIControlContainer> TZEPHUIControl::ParentContainer() {
  void* obj = nullptr;
  if (GetValueAsObject(ZEPH_UI_PROP_PARENT, IIDOf<IZEPHUIControlContainer>(), &obj) < 0 || !obj) return {};
  return IPtr<IZEPHUIControlContainer>::Adopt(static_cast<IZEPHUIControlContainer*>(obj));
}

// Attaches the control in one of two ways: as the subordinate of a host that has a SubControl
// property, or as an ordinary child of a windowed control. Both take the wrapper out of the old
// container's list first, which releases that container's reference, so the caller must hold its
// own during the call.
void TZEPHUIControl::SetParentFrom(IInterface* Value) {
  auto* control = static_cast<TControl*>(AdapterGetObjectChecked(Value, TControl::StaticClass()));
  if (!control) return;
  TControl* self = AsControl();
  IZEPHUIControl* me = this;
  // Tried before ordinary parenting, so a host that offers sub-control options uses them even if
  // it is also a windowed control.
  if (PPropInfo info = GetPropInfo(control, u"SubControl")) {
    if (auto* options = dynamic_cast<TZCLSubControlOptions*>(GetObjectProp(control, info))) {
      FSubControlOptions = options;
      if (auto container = ParentContainer()) container->ControlRemoving(me);
      TZEPHUIPlacement placement{};
      // The placement is read before SetControl and applied again afterwards. By then the options
      // refer to this control, so DoSetPlacement takes its sub-control branch and turns an
      // alignment of 1 to 4 into a side of the host.
      GetPlacement(placement);
      options->SetControl(self);
      DoSetPlacement(placement);
      if (auto container = ParentContainer()) container->ControlAdding(me);
      return;
    }
  }
  auto* parent = dynamic_cast<TWinControl*>(control);
  // Stopping for an unchanged parent keeps the control's place in the container's list, which
  // leaving and joining again would move to the end.
  if (!parent || parent == self->GetParent()) return;
  if (auto container = ParentContainer()) container->ControlRemoving(me);
  // Runs after success and after an exception alike. It asks for the parent again, so if SetParent
  // failed without moving the control, the wrapper returns to the list it was taken from.
  auto adding = [&] {
    if (auto container = ParentContainer()) container->ControlAdding(me);
  };
  try {
    self->SetParent(parent);
    void* aware = nullptr;
    // The child takes over the scaling mode of its new parent, so that both use the same units. A
    // parent without this interface leaves the flag unchanged.
    if (Value->QueryInterface(IIDOf<IZEPHUIDPIAwareness>(), &aware) >= 0 && aware) {
      auto awareness = IPtr<IZEPHUIDPIAwareness>::Adopt(static_cast<IZEPHUIDPIAwareness*>(aware));
      FDPIAware = awareness->GetDPIAware() != 0;
    }
    // The count already includes this control, so the third child gets 3 and is ordered behind the
    // two before it. Controls without an AlignOrder property are skipped.
    if (self->GetParent())
      if (PPropInfo order = GetPropInfo(self, u"AlignOrder"))
        SetOrdProp(self, order, self->GetParent()->GetControlCount());
  } catch (...) {
    adding();
    throw;
  }
  adding();
}

// A VCL event slot holds one handler, so assigning here replaces what was there. The handlers keep
// a bare pointer to this wrapper and add no reference, which is why Detach must clear them.
void TZEPHUIControl::BindEvents() {
  TControl* control = AsControl();
  control->OnContextPopup = TContextPopupEvent(this, &TZEPHUIControl::ContextPopup);
  control->OnMouseDown = TMouseEvent(this, &TZEPHUIControl::MouseDown);
  control->OnMouseMove = TMouseMoveEvent(this, &TZEPHUIControl::MouseMove);
  control->OnMouseLeave = TNotifyEvent(this, &TZEPHUIControl::MouseLeave);
  control->OnMouseUp = TMouseEvent(this, &TZEPHUIControl::MouseUp);
  control->OnMouseWheel = TMouseWheelEvent(this, &TZEPHUIControl::MouseWheel);
  if (TNotifyEvent* bounds = BoundsChangedEvent(control)) *bounds = TNotifyEvent(this, &TZEPHUIControl::BoundsChanged);
}

void TZEPHUIControl::UnbindEvents() {
  TControl* control = AsControl();
  if (!control) return;
  control->OnContextPopup = nullptr;
  control->OnMouseDown = nullptr;
  control->OnMouseMove = nullptr;
  control->OnMouseLeave = nullptr;
  control->OnMouseUp = nullptr;
  control->OnMouseWheel = nullptr;
  if (TNotifyEvent* bounds = BoundsChangedEvent(control)) *bounds = nullptr;
}

void TZEPHUIControl::ContextPopup(TObject*, TPoint MousePos, bool& Handled) {
  if (auto events = Events<IZEPHUIPopupEvents>())
    Handled = events->OnContextPopup(AsSender(), FromControl(MousePos.X), FromControl(MousePos.Y)) != 0;
}

void TZEPHUIControl::MouseDown(TObject*, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  auto events = Events<IZEPHUIMouseEvents>();
  if (!events) return;
  const Integer button = Integer(Button), x = FromControl(X), y = FromControl(Y);
  // VCL reports a double click as a mouse down with ssDouble set. The plugin gets one event or the
  // other for that press, not both.
  if (Shift.Contains(ssDouble))
    events->OnMouseDoubleClick(AsSender(), button, x, y, ShiftStateToModifiers(Shift));
  else
    events->OnMouseDown(AsSender(), button, x, y, ShiftStateToModifiers(Shift));
}

void TZEPHUIControl::MouseMove(TObject*, TShiftState Shift, Integer X, Integer Y) {
  if (auto events = Events<IZEPHUIMouseEvents>())
    events->OnMouseMove(AsSender(), FromControl(X), FromControl(Y), ShiftStateToModifiers(Shift));
}

void TZEPHUIControl::MouseUp(TObject*, TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (auto events = Events<IZEPHUIMouseEvents>())
    events->OnMouseUp(AsSender(), Integer(Button), FromControl(X), FromControl(Y), ShiftStateToModifiers(Shift));
}

void TZEPHUIControl::MouseLeave(TObject*) {
  if (auto events = Events<IZEPHUIMouseEvents>()) events->OnMouseLeave(AsSender());
}

// WheelDelta is an amount of wheel rotation, not a distance, so it is passed on unscaled while the
// position is converted. The handler's answer replaces the previous value of Handled.
void TZEPHUIControl::MouseWheel(TObject*, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled) {
  if (auto events = Events<IZEPHUIMouseWheelEvents>())
    Handled = events->OnMouseWheel(AsSender(), WheelDelta, FromControl(MousePos.X), FromControl(MousePos.Y),
                                   ShiftStateToModifiers(Shift)) != 0;
}

void TZEPHUIControl::BoundsChanged(TObject*) {
  if (auto events = Events<IZEPHUIBoundsEvents>()) events->OnBoundsChanged(AsSender());
}

// ---- windowed control -----------------------------------------------------------------------------

void TZEPHUIWinControl::ComponentCreated() {
  TZEPHUIControl::ComponentCreated();
  MapProperty(ZEPH_UI_PROP_TAB_ORDER, u"TabOrder", FObject);
}

HRESULT TZEPHUIWinControl::GetControl(Integer Index, const TGUID& IID, void** Obj) {
  // Cleared first, so the caller does not find a stale pointer after a bad index. A bad index
  // gives E_INVALIDARG, and a child that lacks the requested interface gives E_FAIL.
  if (Obj) *Obj = nullptr;
  if (Index < 0 || Index >= Integer(FControls.size())) return E_INVALIDARG;
  return FControls[Index]->QueryInterface(IID, Obj) >= 0 ? S_OK : E_FAIL;
}

// Tells a detached control, -1, from a living one without children, 0.
Integer TZEPHUIWinControl::GetControlCount() { return FObject ? Integer(FControls.size()) : -1; }

HWND TZEPHUIWinControl::GetHandle() {
  // Reading the handle makes VCL create the window if there is none yet, and windows belong to the
  // thread that creates them, hence the main thread test. HasHandle asks the same question without
  // creating one.
  if (!IsMainThread() || !FObject) return nullptr;
  try {
    return AsWinControl()->GetHandle();
  } catch (...) {
    return nullptr;
  }
}

Integer TZEPHUIWinControl::HasHandle() { return FObject && AsWinControl()->HandleAllocated() ? -1 : 0; }

HRESULT TZEPHUIWinControl::SetFocus() {
  if (!IsMainThread()) return E_ACCESSDENIED;
  if (!FObject) return E_HANDLE;
  try {
    TWinControl* control = AsWinControl();
    // A control that cannot take the focus, for instance a hidden one, is left alone and the call
    // still succeeds. S_OK therefore does not prove that the focus moved.
    if (control->CanFocus()) control->SetFocus();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

// Stores a counted reference, which keeps the child's wrapper alive while it is in the list.
// Duplicates are not filtered, so a control has to be removed from its old list before it is added
// again.
void TZEPHUIWinControl::ControlAdding(IZEPHUIControl* Control) { FControls.emplace_back(Control); }

void TZEPHUIWinControl::ControlRemoving(IZEPHUIControl* Control) {
  // Compares interface pointers, so the caller must pass the same IZEPHUIControl pointer that was
  // added. An unknown control is ignored.
  auto it = std::find_if(FControls.begin(), FControls.end(), [&](const auto& c) { return c.get() == Control; });
  if (it != FControls.end()) FControls.erase(it);
}

void TZEPHUIWinControl::Detach() {
  TZEPHUIControl::Detach();
  // Released outside the member: a child's last reference may call back into this list.
  std::vector<IPtr<IZEPHUIControl>> children;
  children.swap(FControls);
}

HRESULT TZEPHUIWinControl::DoPaintTo(HDC DC, Integer X, Integer Y) {
  // The VCL PaintTo of a windowed control draws its child controls as well, so the message pair
  // sent by the base version is not needed.
  AsWinControl()->PaintTo(DC, X, Y);
  return S_OK;
}

void TZEPHUIWinControl::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  // The focus is asked for at each read, because it changes without the wrapper being told.
  if (PropertyID == ZEPH_UI_PROP_FOCUSED) {
    Value = AsWinControl()->Focused() ? 1 : 0;
    return;
  }
  TZEPHUIControl::DoGetValueAsInt32(PropertyID, Value, Result);
}

void TZEPHUIWinControl::BindEvents() {
  TZEPHUIControl::BindEvents();
  TWinControl* control = AsWinControl();
  // Assigned after the base class has filled the same slot, so this version of the handler is the
  // one that stays.
  control->OnContextPopup = TContextPopupEvent(this, &TZEPHUIWinControl::ContextPopup);
  control->OnEnter = TNotifyEvent(this, &TZEPHUIWinControl::Enter);
  control->OnExit = TNotifyEvent(this, &TZEPHUIWinControl::Exit);
  control->OnKeyDown = TKeyEvent(this, &TZEPHUIWinControl::KeyDown);
  control->OnKeyPress = TKeyPressEvent(this, &TZEPHUIWinControl::KeyPress);
  control->OnKeyUp = TKeyEvent(this, &TZEPHUIWinControl::KeyUp);
}

// OnContextPopup is missing here because the base class has already cleared that shared slot.
void TZEPHUIWinControl::UnbindEvents() {
  TZEPHUIControl::UnbindEvents();
  TWinControl* control = AsWinControl();
  if (!control) return;
  control->OnEnter = nullptr;
  control->OnExit = nullptr;
  control->OnKeyDown = nullptr;
  control->OnKeyPress = nullptr;
  control->OnKeyUp = nullptr;
}

// Handled is raised but not lowered: when the plugin answers no, a value of true set earlier
// survives.
void TZEPHUIWinControl::ContextPopup(TObject*, TPoint MousePos, bool& Handled) {
  if (auto events = Events<IZEPHUIPopupEvents>())
    if (events->OnContextPopup(AsSender(), MousePos.X, MousePos.Y) != 0) Handled = true;
}

void TZEPHUIWinControl::Enter(TObject*) {
  if (auto events = Events<IZEPHUIKeyboardEvents>()) events->OnEnter(AsSender());
}

void TZEPHUIWinControl::Exit(TObject*) {
  if (auto events = Events<IZEPHUIKeyboardEvents>()) events->OnExit(AsSender());
}

void TZEPHUIWinControl::KeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (auto events = Events<IZEPHUIKeyboardEvents>()) events->OnKeyDown(AsSender(), Key, ShiftStateToModifiers(Shift));
}

void TZEPHUIWinControl::KeyPress(TObject*, Char& Key) {
  if (auto events = Events<IZEPHUIKeyboardEvents>()) events->OnKeyPress(AsSender(), Key);
}

void TZEPHUIWinControl::KeyUp(TObject*, Word& Key, TShiftState Shift) {
  if (auto events = Events<IZEPHUIKeyboardEvents>()) events->OnKeyUp(AsSender(), Key, ShiftStateToModifiers(Shift));
}

// ---- the program's look ---------------------------------------------------------------------------

void TZEPHUIColorSchema::ApplyToAlphaColor(Cardinal& Color) {
  TAlphaColor c = Color;
  TZCLColors::ApplyColorSchemaToAlphaColor(c, TZCLApplication::GetColorSchema());
  Color = c;
}

void TZEPHUIColorSchema::ApplyToColor(Cardinal& Color) {
  TColor c = TColor(Color);
  TZCLColors::ApplyColorSchemaToColor(c, TZCLApplication::GetColorSchema());
  Color = Cardinal(c);
}

void TZEPHUIColorSchema::ApplyToPixels(void* Pixels, Integer Count) {
  const TZCLColorSchema schema = TZCLApplication::GetColorSchema();
  // The count must be tested before the cast below, since size_t(-1) would be an enormous number
  // of pixels. Without an assigned schema the pixels stay unchanged.
  if (!schema.IsAssigned() || !Pixels || Count <= 0) return;
  TZCLColors::ApplyColorSchemaToPixels(static_cast<TZCLPixel32*>(Pixels), size_t(Count), schema);
}

void TZEPHUIColorSchema::ApplyToImage(IInterface* Image) {
  void* obj = nullptr;
  // An object that is not an IZBLImage is skipped silently, so the caller gets no sign that
  // nothing was recoloured.
  if (!Image || Image->QueryInterface(IIDOf<IZBLImage>(), &obj) < 0 || !obj) return;
  auto image = IPtr<IZBLImage>::Adopt(static_cast<IZBLImage*>(obj));
  image->ApplyColorSchema(TZCLApplication::GetColorSchema());
}

void TZEPHUIMode::DoGetValueAsInt32(Integer PropertyID, Integer& Value, HRESULT& Result) {
  switch (PropertyID) {
    case ZEPH_UI_MODE_COLOR_SCHEMA: {
      const TZCLColorSchema schema = TZCLApplication::GetColorSchema();
      // Sends opaque red through the schema and returns what it becomes; 0 stands for no schema.
      // Read the value as colour bits rather than by its sign: unchanged red, 0xFFFF0000, is
      // -65536 as an Integer.
      TAlphaColor red = 0xFFFF0000u;
      if (schema.IsAssigned()) TZCLColors::ApplyColorSchemaToAlphaColor(red, schema);
      Value = schema.IsAssigned() ? Integer(red) : 0;
      return;
    }
    case ZEPH_UI_MODE_TARGET_DPI:
      Value = TZCLApplication::GetTargetDPI();
      return;
    case ZEPH_UI_MODE_DARK:
      Value = TZCLApplication::IsDarkMode() ? 1 : 0;
      return;
    default:
      TZEPHPropertyList::DoGetValueAsInt32(PropertyID, Value, Result);
  }
}

// ---- helpers --------------------------------------------------------------------------------------

bool TZEPHUICustomDraw::Draw(IInterface* Sender, IInterface* EventsHandler, TCanvas* Canvas, const TRect& Rect) {
  void* obj = nullptr;
  // False tells the caller that the plugin does not paint, so it can draw its own content. Once
  // OnPaint has been called the answer is true, whatever the handler drew.
  if (!EventsHandler || EventsHandler->QueryInterface(IIDOf<IZEPHUIDrawEvents>(), &obj) < 0 || !obj) return false;
  auto events = IPtr<IZEPHUIDrawEvents>::Adopt(static_cast<IZEPHUIDrawEvents*>(obj));
  events->OnPaint(Sender, Canvas->GetHandle(), Rect);
  return true;
}

namespace {
HRESULT IconFromImage(TIcon* Icon, IZBLImage* Image) {
  TObjectHolder<TBitmap> bitmap(Image->ToBitmap());
  if (!bitmap || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return E_UNEXPECTED;
  TObjectHolder<TZCLImageList> list(Create<TZCLImageList>(static_cast<TComponent*>(nullptr)));
  bool done = false;
  // The list takes the size of the bitmap before Add, because an image list cuts a wider bitmap
  // into pieces: a 64 by 16 strip added to a list of 16 by 16 would become four images. This way
  // the whole bitmap is image 0.
  list->TCustomImageList::SetSize(bitmap->GetWidth(), bitmap->GetHeight());
  list->Add(bitmap.Get());
  done = list->GetIcon(0, Icon);
  return done ? S_OK : E_UNEXPECTED;
}

HRESULT IconFromStream(TIcon* Icon, TObjectHolder<TStream> Stream) {
  try {
    // A stream that has just been written stands at its end, so reading must start over from the
    // beginning.
    Stream->SetPosition(0);
    Icon->LoadFromStream(*Stream);
    return S_OK;
  } catch (const Exception&) {
  }
  try {
    // Second attempt, for data that is not in icon format: it is decoded as an image and
    // converted. Stream still owns the data here and frees its stream object when the function
    // returns.
    IPtr<IZBLImage> image(Create<TZBLImage>(Stream.Get()));
    return IconFromImage(Icon, image.get());
  } catch (const Exception&) {
    return E_UNEXPECTED;
  }
}
}  // namespace

HRESULT LoadIconFromObject(TIcon* Icon, IInterface* Obj) {
  try {
    // No object means the application's own icon. Without an Application object the icon is
    // assigned null, which empties it.
    if (!Obj) {
      Icon->Assign(Application ? Application->GetIcon() : nullptr);
      return S_OK;
    }
    void* p = nullptr;
    // The interfaces are tried in a fixed order and the first one supported decides. If its
    // conversion fails, that error is returned and the later ones are not tried.
    if (Obj->QueryInterface(IIDOf<IZBLImage>(), &p) >= 0 && p) {
      auto image = IPtr<IZBLImage>::Adopt(static_cast<IZBLImage*>(p));
      return IconFromImage(Icon, image.get());
    }
    if (Obj->QueryInterface(IIDOf<IZEPHImageContainer>(), &p) >= 0 && p) {
      auto container = IPtr<IZEPHImageContainer>::Adopt(static_cast<IZEPHImageContainer*>(p));
      TObjectHolder<TStream> stream(Create<TMemoryStream>());
      // An empty container skips the write and leaves an empty stream, from which IconFromStream
      // then has to report the failure.
      if (container->GetDataSize() > 0) stream->WriteBuffer(container->GetData(), container->GetDataSize());
      return IconFromStream(Icon, std::move(stream));
    }
    if (Obj->QueryInterface(IIDOf<IZEPHStream>(), &p) >= 0 && p) {
      auto source = IPtr<IZEPHStream>::Adopt(static_cast<IZEPHStream*>(p));
      // The wrapper is an adapter around the plugin's stream, and source keeps that stream alive
      // until the icon has been read.
      return IconFromStream(Icon, TObjectHolder<TStream>(Create<TZEPHStreamWrapper>(source.get())));
    }
    // E_INVALIDARG means that the object has none of the three interfaces, while E_UNEXPECTED
    // means that its content could not be turned into an icon.
    return E_INVALIDARG;
  } catch (...) {
    return E_UNEXPECTED;
  }
}
