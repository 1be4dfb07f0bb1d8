/*
 * Implements the layout items that hold other content: a container with skin controls, a split
 * view, a scroll view, a dock site and a tabbed group. Changes of size or structure are reported
 * through Changed and carried out by Realign, and the split and scroll views bring their own
 * arithmetic by answering a calculator object from GetCalculatorClass. State offered to bindings
 * is published through a provider, which is told after the state has changed. Controls, forms and
 * pages are held as plain pointers, so the removal paths and free notifications have to drop them
 * in time.
 */
#include "zse/engine/ZSE.Layout.Containers.h"

#include <algorithm>
#include <cmath>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.RenderBuffer.h"

// ---- TZSELayoutContainer --------------------------------------------------------------------------------

namespace {

// A Boolean of the owner shown as data and toggled as an action: a container's visibility, a split
// view's splitter.
class TZSELayoutToggleService : public TZSEBindingProviderCustomService,
                                public IZSEBindingServiceDataBoolean,
                                public IZSEBindingServiceAction {
  ZCL_CLASS(TZSELayoutToggleService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataBoolean, IZSEBindingServiceAction)
 public:
  // The callbacks capture the owner's pointer, so the service may be called only while the owner
  // lives.
  TZSELayoutToggleService(TObject* AOwner, std::function<bool()> AGet, std::function<void(bool)> ASet)
      : TZSEBindingProviderCustomService(AOwner), FGet(std::move(AGet)), FSet(std::move(ASet)) {}
  bool GetBooleanValue() override { return FGet(); }
  // The state is read at the moment of the call, so a change made elsewhere in between is toggled
  // from its present value.
  void Execute() override { FSet(!FGet()); }

 private:
  std::function<bool()> FGet;
  std::function<void(bool)> FSet;
};

}  // namespace

TZSELayoutContainer::TZSELayoutContainer() {
  SetDelegateProvider(new TZSEBindingProvider(this));
  // The container itself answers for IsActive. Its visibility is a second Boolean and therefore
  // needs a service object of its own.
  GetProvider()->RegisterService(u"IsActive", this);
  GetProvider()->RegisterService(
      u"Visibility", new TZSELayoutToggleService(
                         this, [this] { return GetVisible(); }, [this](bool Value) { SetVisible(Value); }));
}

TZSELayoutContainer::~TZSELayoutContainer() {
  // The controls are unlinked or freed while the provider still exists.
  ClearControls();
  Free(GetProvider());
}

// Returns a reference to a function-local static, so another unit can assign the class without
// depending on the order of static initialisation. While it is null, TZSEControls::Load creates no
// controls and can only resolve links.
TClass& ZSEControlBaseClass() {
  static TClass base = nullptr;
  return base;
}

Integer TZSEControls::IndexOf(const TComponent* Control) const {
  const auto it = std::find(begin(), end(), Control);
  return it == end() ? -1 : static_cast<Integer>(it - begin());
}

// Refuses null and duplicates. A control is therefore listed at most once, and its one free
// notification is matched by the single removal in Remove or Clear.
bool TZSEControls::Add(TZSECustomVisualItem* Control) {
  if (!Control || IndexOf(Control) >= 0) return false;
  push_back(Control);
  Control->FreeNotification(FContainer);
  return true;
}

bool TZSEControls::Remove(TZSECustomVisualItem* Control) {
  const Integer index = IndexOf(Control);
  if (index < 0) return false;
  erase(begin() + index);
  Control->RemoveFreeNotification(FContainer);
  return true;
}

// Index is the position after the move. In A B C D, moving A to 2 first erases it, leaving B C D,
// and then inserts it before D: B C A D. An index outside the list, or the present one, changes
// nothing and returns false.
bool TZSEControls::Move(TZSECustomVisualItem* Control, Integer Index) {
  const Integer from = IndexOf(Control);
  if (from < 0 || Index < 0 || Index >= static_cast<Integer>(size()) || from == Index) return false;
  erase(begin() + from);
  insert(begin() + Index, Control);
  return true;
}

// Meant for a component that is being destroyed: it only compares pointers and calls nothing on
// the control, unlike Remove.
void TZSEControls::Forget(TComponent* Control) { erase(std::remove(begin(), end(), Control), end()); }

// Each control leaves the list before it is released, so code called back from the release no
// longer finds it there. The loop looks at the list anew each time and holds no iterator that such
// a call could invalidate. Linked controls are only detached, because they belong to someone else;
// the others are freed.
void TZSEControls::Clear() {
  while (!empty()) {
    TZSECustomVisualItem* control = back();
    pop_back();
    control->RemoveFreeNotification(FContainer);
    bool linked = false;
    {
      // The inner scope drops the interface reference before the control can be freed below.
      IPtr<IZSEContainedControl> contained;
      if (Supports(ZCLInterfaceOf(static_cast<TObject*>(control)), contained) && contained->IsLinkedControl()) {
        linked = true;
        contained->SetContainer(nullptr);
      }
    }
    if (!linked) Free(control);
  }
}

// An entry either names a class derived from the control base class, and a new control is created
// with the manager as owner, or it links to a control the manager already knows. An entry that
// yields no control with the contained-control interface is skipped.
void TZSEControls::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  TZCLXMLNode* list = Node->FindNode(u"controls");
  if (!list) return;
  TZSEManager* manager = TZSEManager::Instance();
  for (Integer i = 0; i < list->GetCount(); ++i) {
    TZCLXMLNode* node = list->GetNode(i);
    TZSECustomVisualItem* control = nullptr;
    TClass cls = nullptr;
    if (ZSEControlBaseClass() && SchemaResolveClass(node, ZSEControlBaseClass(), cls)) {
      // The holder owns the new control until Release, so an exception while it is being named
      // does not leak it.
      TObjectHolder<TZSECustomVisualItem> created(cls->Create<TZSECustomVisualItem>(static_cast<TComponent*>(manager)));
      created->SetName(Schema->GetName(node));
      control = created.Release();
    } else if (TComponent* linked = nullptr;
               manager && manager->FindControl(node->GetAttributes()->GetValue(u"link"), linked)) {
      control = TZSECustomVisualItem::AsVisualItem(linked);
    }
    IPtr<IZSEContainedControl> contained;
    if (!control || !Supports(ZCLInterfaceOf(static_cast<TObject*>(control)), contained)) continue;
    // The control joins the list through its container.
    contained->SetContainer(FContainer);
    IPtr<IZSESchemaStoring> storing;
    // The control reads its own data only after it has joined the container, so loading can
    // already rely on that link.
    if (Supports(ZCLInterfaceOf(static_cast<TObject*>(control)), storing)) storing->Load(node, Schema);
  }
}

// An empty list writes no node, which Load accepts as no controls. A control that cannot store
// itself is left out, and no empty entry is added for it.
void TZSEControls::Save(TZCLXMLNode* Node, TZSESchema* Schema) const {
  if (empty()) return;
  TZCLXMLNode* list = Node->Add(u"controls");
  for (TZSECustomVisualItem* control : *this) {
    IPtr<IZSESchemaStoring> storing;
    if (Supports(ZCLInterfaceOf(static_cast<TObject*>(control)), storing)) storing->Save(list->Add(u"control"), Schema);
  }
}

void TZSEControls::Draw(TZSERenderBuffer* Canvas) const {
  for (TZSECustomVisualItem* control : *this) {
    IPtr<IZSEContainedControl> contained;
    // The item is an IInterface already: no cross cast from TObject on every paint.
    if (control->GetVisible() && Supports(control, contained)) contained->DrawControl(Canvas);
  }
}

// Goes through the list backwards because Draw goes forwards: the control painted last lies on top
// and is hit first. Without the ZSEHitTestDisabled flag, a disabled control is passed over and the
// one beneath it can take the hit.
TZSECustomVisualItem* TZSEControls::HitTest(const TPoint& P, Byte Flags) const {
  for (auto it = rbegin(); it != rend(); ++it) {
    IPtr<IZSEContainedControl> contained;
    const bool candidate = (Flags & ZSEHitTestDisabled) ? (*it)->GetVisible() : (*it)->IsVisibleAndEnabled();
    if (candidate && Supports(*it, contained) && contained->HitTestControl(P, Flags))
      return *it;
  }
  return nullptr;
}

// With Recursive, a control also counts as containing whatever its own HasChild reports, so nested
// controls are found at greater depth.
bool TZSEControls::Contains(TZSECustomVisualItem* Item, bool Recursive) const {
  for (TZSECustomVisualItem* control : *this)
    if (control == Item || (Recursive && control->HasChild(Item, true))) return true;
  return false;
}

// Takes the widest margin among the visible controls. Without any the result is 0, which lets
// InvalidateRect leave its rectangle as it is.
Integer TZSEControls::GetBackdropMargin() const {
  Integer margin = 0;
  ForEach([&](TZSECustomVisualItem* V, IZSEContainedControl* C) {
    if (V->GetVisible()) margin = std::max(margin, C->GetControlBackdropMargin());
  });
  return margin;
}

void TZSEControls::ForEach(const std::function<void(TZSECustomVisualItem*, IZSEContainedControl*)>& Proc) const {
  // Iterates over a copy, so the callback may add or remove controls. It must not free a control
  // that is still to come, since the copy would keep the dead pointer.
  for (TZSECustomVisualItem* control : std::vector<TZSECustomVisualItem*>(*this)) {
    IPtr<IZSEContainedControl> contained;
    if (Supports(control, contained)) Proc(control, contained.get());
  }
}

void TZSELayoutContainer::BoundsChanged() {
  TZSELayoutTexture::BoundsChanged();
  FControls.ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->UpdateControlBounds(); });
}

void TZSELayoutContainer::ClearControls() { FControls.Clear(); }

void TZSELayoutContainer::LoadFromXML(TZCLXMLNode* Node, TZSESchema* Schema) {
  // The old controls go before the inherited load replaces the item's own data, and the new ones
  // are read last, when the container's properties are in place.
  ClearControls();
  TZSELayoutTexture::LoadFromXML(Node, Schema);
  LoadControls(Node, Schema);
}

void TZSELayoutContainer::SaveProperties(TZCLXMLNode* Node, TZSESchema* Schema) {
  TZSELayoutTexture::SaveProperties(Node, Schema);
  SaveControls(Node, Schema);
}

void TZSELayoutContainer::LoadControls(TZCLXMLNode* Node, TZSESchema* Schema) {
  ClearControls();
  // Called on the emptied list, so the old set's margin and overflow state are gone even when the
  // node holds no controls and Load returns at once.
  ControlsChanged();
  FControls.Load(Node, Schema);
}

void TZSELayoutContainer::SaveControls(TZCLXMLNode* Node, TZSESchema* Schema) { FControls.Save(Node, Schema); }

void TZSELayoutContainer::AddControl(TZSECustomVisualItem* Control) {
  if (FControls.Add(Control)) ControlsChanged();
}

void TZSELayoutContainer::RemoveControl(TZSECustomVisualItem* Control) {
  if (FControls.Remove(Control)) ControlsChanged();
}

bool TZSELayoutContainer::MoveControl(TZSECustomVisualItem* Control, Integer Index) {
  if (!FControls.Move(Control, Index)) return false;
  ControlsChanged();
  return true;
}

// A destroyed component may be a control, the popup menu or neither. Both places are checked by
// pointer alone, so nothing is called on an object that is going away.
void TZSELayoutContainer::Notification(TComponent* AComponent, TOperation Operation) {
  TZSELayoutTexture::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  FControls.Forget(AComponent);
  if (AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TZSELayoutContainer::DrawContent(TZSERenderBuffer* Canvas, Integer Layer) {
  // The controls are painted before the inherited content of the layer, and HitTestChildren asks
  // them after it, so painting and hit testing agree on what lies on top.
  if (Layer == 1) FControls.Draw(Canvas);
  TZSELayoutTexture::DrawContent(Canvas, Layer);
}

bool TZSELayoutContainer::HitTestChildren(TZSELayoutHitTestInfo& Info) {
  bool hit = TZSELayoutTexture::HitTestChildren(Info);
  // A control already found by the inherited test wins over the container's own ones.
  if (Info.Control) return hit;
  TZSECustomVisualItem* control = FControls.HitTest(Info.Point, Info.Flags);
  IPtr<IZSEContainedControl> contained;
  if (!control || !Supports(ZCLInterfaceOf(static_cast<TObject*>(control)), contained)) return hit;
  TZSECustomVisualItem* child = contained->HitTestChild(Info.Point, Info.Flags);
  // A control may hold controls of its own; the inner one replaces it as the target.
  Info.Control = child ? child : control;
  return true;
}

void TZSELayoutContainer::ApplyColorSchema(const TZCLColorSchema& Schema) {
  TZSELayoutTexture::ApplyColorSchema(Schema);
  FControls.ForEach([&](TZSECustomVisualItem* C, IZSEContainedControl*) { C->ApplyColorSchema(Schema); });
}

void TZSELayoutContainer::DpiChanged() {
  TZSELayoutTexture::DpiChanged();
  FControls.ForEach([](TZSECustomVisualItem* C, IZSEContainedControl*) { C->TakeParentDpi(); });
}

void TZSELayoutContainer::LanguageChanged() {
  TZSELayoutTexture::LanguageChanged();
  FControls.ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->ControlLanguageChanged(); });
}

void TZSELayoutContainer::SkinLoaded() {
  TZSELayoutTexture::SkinLoaded();
  FControls.ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->ControlSkinLoaded(); });
}

Integer TZSELayoutContainer::GetControlsBackdropMargin() { return FControls.GetBackdropMargin(); }

// Runs after each successful change of the list through AddControl, RemoveControl or MoveControl.
// The margin is cached here because InvalidateRect needs it at each repaint request.
void TZSELayoutContainer::ControlsChanged() {
  FControlsExtraMargin = GetControlsBackdropMargin();
  UpdateOverflowState();
  Changed(ZSELayoutChangeAppearance);
}

// Grows the area by the cached backdrop margin, so that a control whose backdrop reaches into the
// changed area is repainted as well. With a margin of 4, the rectangle 10,10 to 20,20 becomes 6,6
// to 24,24. An empty rectangle is passed on as it is, since growing it would make it cover
// something.
void TZSELayoutContainer::InvalidateRect(const TRect& R, bool Flag) {
  TRect r = R;
  if (FControlsExtraMargin > 0 && !r.IsEmpty()) r.Inflate(FControlsExtraMargin, FControlsExtraMargin);
  TZSELayoutTexture::InvalidateRect(r, Flag);
}

void TZSELayoutContainer::Realign() {
  // Computed again because only visible controls count, and their visibility can change without a
  // change of the list.
  FControlsExtraMargin = GetControlsBackdropMargin();
  TZSELayoutTexture::Realign();
}

bool TZSELayoutContainer::HasChildrenOutOfBounds() {
  if (TZSELayoutTexture::HasChildrenOutOfBounds()) return true;
  const TRect bounds = GetBounds();
  // Invisible controls are ignored; a visible one that reaches past the container counts as
  // overflow just as a child item does.
  for (TZSECustomVisualItem* control : FControls)
    if (control->GetVisible() && !bounds.Contains(control->GetBounds())) return true;
  return false;
}

bool TZSELayoutContainer::HasChild(TZSECustomVisualItem* Item, bool Recursive) const {
  return TZSELayoutTexture::HasChild(Item, Recursive) || FControls.Contains(Item, Recursive);
}

void TZSELayoutContainer::RegisterPins() {
  TZSELayoutTexture::RegisterPins();
  if (TZSEBindings* bindings = PinBindings())
    bindings->RegisterPinHandler(u"Accessibility", [](TComponent* Owner) {
      // The cast relies on the handler being called with the container that registered it.
      static_cast<TZSELayoutContainer*>(Owner)->UpdateEnabledFromBindings();
    });
}

void TZSELayoutContainer::SetActive(bool Value) {
  if (Value == FIsActive) return;
  FIsActive = Value;
  GetProvider()->Changed(String(u"IsActive"));
}

// True when something else than a stored choice decides the visibility: the parent's size, or a
// tabbed group that shows its active page. LoadSettings and SaveSettings leave the Visible value
// of such an item alone.
bool TZSELayoutContainer::IsVisibilityManaged(bool IncludeTabbedParent) const {
  return GetAutoHide() || (IncludeTabbedParent && dynamic_cast<TZSELayoutTabbedGroup*>(FParent) != nullptr);
}

void TZSELayoutContainer::VisibilityChanged() {
  TZSELayoutTexture::VisibilityChanged();
  GetProvider()->Changed(String(u"Visibility"));
}

void TZSELayoutContainer::DeclareProperties(TClassDeclaration<TZSELayoutContainer>& D) {
  using T = TZSELayoutContainer;
  // Not stored, because it is derived from the display name, the action text and the item's name.
  D.Property(u"ActualDisplayName", &T::GetActualDisplayName).Stored(false);
  D.Property(u"ClipChildren", &T::GetClipChildren, &T::SetClipChildren).Default(false);
  D.Property(u"DisplayName", &T::GetDisplayName, &T::SetDisplayName).Default(u"");
  D.Property(u"InitialVisible", &T::GetInitialVisible, &T::SetInitialVisible).Default(true);
  D.Property(u"PopupMenu", &T::GetPopupMenu, &T::SetPopupMenu);
  D.Property(u"OnResize", &T::GetOnResize, &T::SetOnResize);
}

void TZSELayoutContainer::SetPopupMenu(TPopupMenu* Value) { SetComponentReference(FPopupMenu, this, Value); }

void TZSELayoutContainer::ShowContextMenu(Integer Button, const TPoint& ScreenPoint) {
  if (HasContextMenu(Button)) ShowPopupMenu(FPopupMenu, true, ScreenPoint, GetScreenRect(), this, this);
}

void TZSELayoutContainer::SetDisplayName(const String& Value) {
  if (Value == FDisplayName) return;
  FDisplayName = Value;
  // A tabbed group takes this as the sign to refresh the caption of the page.
  if (FParent) FParent->ItemNameChanged(this);
}

// Falls back in steps: the localized display name, then the text of an action with the item's
// name, then the name itself.
String TZSELayoutContainer::GetActualDisplayName() const {
  String text = LocalizeSkinText(FDisplayName);
  if (text.empty()) text = GetActionText(GetName());
  return text.empty() ? GetName() : text;
}

void TZSELayoutContainer::LoadSettings(TZCLIniFile* Ini, const String& Key) {
  // The stored size first: an item the state shows asks for it. Hidden as a settings pass hides
  // it, the item keeps it rather than its current size.
  const TPoint stored = Ini->ReadPoint(Key, u"SizeStored");
  // The file holds unscaled sizes and the field scaled ones: 200 from the file becomes 400 at
  // twice the base DPI. SaveSettings converts back.
  FStoredSize = TSize(ScaleByDPI(stored.X, GetCurrentDpi()), ScaleByDPI(stored.Y, GetCurrentDpi()));
  if (IsVisibilityManaged()) return;
  // Remembers whether a surrounding settings pass has already set the flag. Only the call that set
  // it clears it, on the normal and the exception path; otherwise a nested load would end the
  // outer pass early.
  const bool inPass = (FState & ZSELayoutStateLoadingSettings) != 0;
  FState |= ZSELayoutStateLoadingSettings;
  try {
    SetVisible(Ini->ReadBool(Key, u"Visible", FInitialVisible));
  } catch (...) {
    if (!inPass) FState &= ~ZSELayoutStateLoadingSettings;
    throw;
  }
  if (!inPass) FState &= ~ZSELayoutStateLoadingSettings;
}

void TZSELayoutContainer::SaveSettings(TZCLIniFile* Ini, const String& Key) {
  if (!IsVisibilityManaged()) Ini->WriteBoolDef(Key, u"Visible", GetVisible(), FInitialVisible);
  // A size of zero in both directions means that none has been recorded, and nothing is written.
  if (FStoredSize.cx != 0 || FStoredSize.cy != 0)
    Ini->WritePoint(Key, u"SizeStored",
                    TPoint(UnscaleByDPI(FStoredSize.cx, GetCurrentDpi()), UnscaleByDPI(FStoredSize.cy, GetCurrentDpi())));
}

// ---- split view -----------------------------------------------------------------------------------------

Integer ZSESplitProportionalLength(Integer Total, Integer T, Integer S, Integer MinA, Integer MaxA, Integer MinB,
                                   Integer MaxB, Integer MinV) {
  // Halves to even, as the layout rounds everywhere.
  const double share = static_cast<double>(MinA) / std::max(MinA + MinB, 1) + S / 200.0;
  // The side pane's share is its part of the two minimums, shifted by S in steps of half a
  // percent. With Total 400, T 10, both minimums 100 and S 20, the share is 0.5 + 0.1 = 0.6, and h
  // becomes 0.6 * 390 = 234.
  Integer h = static_cast<Integer>(std::nearbyint(share * (Total - T)));
  h = std::max(h, MinA);
  // Keeps room for the rest of the view. With Total 400, MinA 100 and a view minimum MinV of 210,
  // h stops at 290, which leaves the 110 that the splitter and the other pane need.
  if (h >= Total + MinA - MinV) h = Total + MinA - MinV;
  if (MaxA > 0) h = std::min(h, MaxA);
  // A limit on the other pane makes this one longer: with Total 400, h 234 and MaxB 100, the other
  // pane shrinks from 166 to 100 and h grows to 300. Being applied last, it overrides MaxA. A
  // maximum of 0 means no limit.
  if (MaxB > 0) h = Total - std::min(Total - h, MaxB);
  return h;
}

// The inverse of ZSESplitProportionalLength, used to turn a dragged position into a split value. L
// is the length without the splitter. For P 234, L 390 and equal minimums it gives (0.6 - 0.5) *
// 200 = 20, the value that led to 234 there.
Integer ZSESplitProportionalValue(Integer P, Integer L, Integer MinA, Integer MaxA, Integer MinB, Integer MaxB) {
  // A view no longer than its splitter has no room to divide: the value stays neutral.
  if (L <= 0) return 0;
  P = std::max(P, MinA);
  if (MaxA > 0) P = std::min(P, MaxA);
  if (MaxB > 0) P = L - std::min(L - P, MaxB);
  const double a = (static_cast<double>(P) / L - static_cast<double>(MinA) / std::max(MinA + MinB, 1)) * 200;
  return static_cast<Integer>(std::nearbyint(a));
}

// Arranges the panes by split mode: 0 falls back to the plain layout, 1 docks the side pane at its
// minimum plus the split value, and 2 divides the length between two client panes in proportion.
// In modes 1 and 2 the splitter is then placed at the edge of the remaining area and the client
// pane takes what is left.
class TZSELayoutSplitViewCalculator : public TZSELayoutCalculator {
 public:
  void Calculate(TZSELayoutCustomItem* Container, TRect Area) const override {
    auto* view = static_cast<TZSELayoutSplitView*>(Container);
    // The auto-hide pass that precedes this call may have shown or hidden a pane, so the pane
    // pointers are determined anew.
    view->UpdatePanes();
    const Integer mode = view->GetSplitMode();
    if (mode == 0) {
      // An empty rectangle takes the splitter out of painting and hit testing.
      view->SetSplitterRect(TRect());
      TZSELayoutCalculator::Calculate(Container, Area);
      return;
    }
    TZSELayoutCustomItem* side = view->FSidePane;
    TZSELayoutCustomItem* client = view->FClientPane;
    const TZSESizeLimits sl = side->GetSizeLimits();
    if (mode == 1) {
      const Integer v = view->ClampSplitValue(view->GetSplitValue());
      const TRect m = side->GetScaledMargins();
      // The pane's own maximum (SizeMaximal), not the limits its content reports.
      const TSize max = side->GetSizeMaximal()->GetValue();
      const Integer dpi = side->GetCurrentDpi();
      // The split value is added in both directions; DockItem uses only the one that is the
      // thickness for the pane's side.
      Integer w = sl.MinWidth + v, h = sl.MinHeight + v;
      // The maximum applies to the pane without its margins, while w includes them. A scaled
      // maximum of 200 with margins of 5 on both sides therefore limits w to 210.
      if (max.cx > 0) w = std::min(w, ScaleByDPI(max.cx, dpi) + m.Left + m.Right);
      if (max.cy > 0) h = std::min(h, ScaleByDPI(max.cy, dpi) + m.Top + m.Bottom);
      DockItem(side, w, h, Area);
    } else {
      const bool vertical = view->FVertical;
      const TZSESizeLimits cl = client->GetSizeLimits();
      const TZSESizeLimits vl = view->GetSizeLimits();
      // Only a visible splitter of the control style takes space of its own; an overlay splitter
      // lies across the boundary, and the panes share the full length.
      const Integer t = view->FShowSplitter && view->FSplitterStyle == lssControl ? view->GetSplitterThickness() : 0;
      const Integer s = view->ClampSplitValue(view->GetSplitValue());
      const Integer total = vertical ? Area.Height() : Area.Width();
      const Integer length = vertical ? ZSESplitProportionalLength(total, t, s, sl.MinHeight, sl.MaxHeight, cl.MinHeight,
                                                                    cl.MaxHeight, vl.MinHeight)
                                      : ZSESplitProportionalLength(total, t, s, sl.MinWidth, sl.MaxWidth, cl.MinWidth,
                                                                    cl.MaxWidth, vl.MinWidth);
      const TRect m = side->GetScaledMargins();
      if (vertical) {
        side->SetBounds(TRect(Area.Left, Area.Top, Area.Right, Area.Top + length));
        // Continues from the bounds the pane has after SetBounds, which may differ from the length
        // requested.
        Area.Top = side->GetBounds().Bottom + m.Bottom;
      } else {
        side->SetBounds(TRect(Area.Left, Area.Top, Area.Left + length, Area.Bottom));
        Area.Left = side->GetBounds().Right + m.Right;
      }
    }
    if (view->FShowSplitter)
      view->PlaceSplitter(Area);
    else
      view->SetSplitterRect(TRect());
    // By now Area lacks the side pane and, for the control style, the splitter's strip as well.
    client->SetBounds(Area);
  }
};

namespace {
// One object is shared by all split views, so the calculator must not keep data between calls.
const TZSELayoutSplitViewCalculator GSplitViewCalculator;
}

// ---- splitter ----------------------------------------------------------------------------------

TZSELayoutSplitViewSplitter::TZSELayoutSplitViewSplitter(TZSELayoutSplitView* AView)
    : TZSECustomVisualItem(nullptr), FView(AView) {
  FVisible = true;
}

TComponent* TZSELayoutSplitViewSplitter::GetForm() { return FView->GetForm(); }

// The splitter is not in the view's control list; it takes its parent, form and enabled state from
// the view directly.
TZSECustomVisualItem* TZSELayoutSplitViewSplitter::GetParent() const { return FView; }

bool TZSELayoutSplitViewSplitter::IsActuallyEnabled() { return FEnabled && FView->IsActuallyEnabled(); }

bool TZSELayoutSplitViewSplitter::IsActuallyVisible() {
  return FVisible && !FBounds.IsEmpty() && FView->IsActuallyVisible();
}

void TZSELayoutSplitViewSplitter::DrawControl(TZSERenderBuffer* Canvas) {
  if (!FBounds.IsEmpty()) Canvas->DrawTexture(FBounds, FView->GetTextureSplitter(), 0, 255);
}

// Left to the view, which accepts points around a splitter that is too thin to grab.
bool TZSELayoutSplitViewSplitter::HitTestControl(const TPoint& P, Byte) { return FView->SplitterHitTest(P); }

void TZSELayoutSplitViewSplitter::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // The second press of a double click starts no drag.
  if (Button == TMouseButton::Left && !Shift.Contains(ssDouble)) FView->BeginSplitterDrag(ToLayout(P));
}

void TZSELayoutSplitViewSplitter::MouseMove(TShiftState, const TPoint& P) {
  // The drag is measured in layout coordinates, which stay put while the splitter itself moves
  // under the pointer.
  if (FView->GetDragging()) FView->DragSplitterTo(ToLayout(P));
}

void TZSELayoutSplitViewSplitter::MouseUp(TMouseButton Button, TShiftState, const TPoint&) {
  if (Button == TMouseButton::Left) FView->EndSplitterDrag();
}

TCursor TZSELayoutSplitViewSplitter::GetCursorAt(const TPoint&) {
  // Vertical means that the panes lie one above the other, so the bar between them moves up and
  // down.
  return FView->GetVertical() ? crVSplit : crHSplit;
}

// ---- split view --------------------------------------------------------------------------------

TZSELayoutSplitView::TZSELayoutSplitView() {
  FTextureSplitter =
      Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSELayoutSplitView::SplitterTextureChanged));
  // Created without an owner component, so the destructor of the view frees it.
  FSplitter = new TZSELayoutSplitViewSplitter(this);
  GetProvider()->RegisterService(
      u"SplitterVisibility",
      new TZSELayoutToggleService(
          this, [this] { return GetShowSplitter(); }, [this](bool Value) { SetShowSplitter(Value); }));
}

TZSELayoutSplitView::~TZSELayoutSplitView() {
  // The splitter draws with the texture and therefore goes first.
  Free(FSplitter);
  Free(FTextureSplitter);
}

void TZSELayoutSplitView::BeforeDestruction() {
  // Cut before the rest of the destruction, so that a late change of the texture does not call
  // into a view that is being taken apart.
  FTextureSplitter->OnChange = nullptr;
  TZSELayoutContainer::BeforeDestruction();
}

void TZSELayoutSplitView::SplitterTextureChanged(TObject*, TZSETexture*) {
  // The thickness may have changed: the panes are arranged anew.
  Changed(ZSELayoutChangeStructure);
  ResourceChanged(FTextureSplitter, FTextureSplitter);
}

void TZSELayoutSplitView::SetSplitterRect(const TRect& R) {
  // An unchanged rectangle is not passed on, so repeated layout passes do not place the splitter
  // again.
  if (R == FSplitterRect) return;
  FSplitterRect = R;
  FSplitter->Place(R);
}

void TZSELayoutSplitView::DrawContent(TZSERenderBuffer* Canvas, Integer Layer) {
  TZSELayoutContainer::DrawContent(Canvas, Layer);
  // On top of both panes.
  if (Layer == 1 && FSplitter->GetVisible()) FSplitter->DrawControl(Canvas);
}

bool TZSELayoutSplitView::HitTestChildren(TZSELayoutHitTestInfo& Info) {
  // Asked before the panes, since the splitter is painted over them and its hit zone can be wider
  // than what is seen.
  if (FSplitter->IsVisibleAndEnabled() && FSplitter->HitTestControl(Info.Point, Info.Flags)) {
    Info.Control = FSplitter;
    return true;
  }
  return TZSELayoutContainer::HitTestChildren(Info);
}

bool TZSELayoutSplitView::HasChild(TZSECustomVisualItem* Item, bool Recursive) const {
  // The splitter is in neither the item list nor the control list, so the inherited search would
  // miss it.
  return Item == FSplitter || TZSELayoutContainer::HasChild(Item, Recursive);
}

void TZSELayoutSplitView::RegisterPins() {
  TZSELayoutContainer::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) bindings->RegisterPinProperty(u"SplitterVisibility", u"ShowSplitter");
}

void TZSELayoutSplitView::DeclareProperties(TClassDeclaration<TZSELayoutSplitView>& D) {
  using T = TZSELayoutSplitView;
  D.Property(u"SplitterStyle", &T::GetSplitterStyle, &T::SetSplitterStyle).Default(lssControl);
  D.Property(u"ShowSplitter", &T::GetShowSplitter, &T::SetShowSplitter).Default(true);
  D.Property(u"SplitValue", &T::GetSplitValue, &T::SetSplitValue).Default(0);
  D.Property(u"TextureSplitter", &T::GetTextureSplitter);
}

void TZSELayoutSplitView::SetShowSplitter(bool Value) {
  if (Value == FShowSplitter) return;
  FShowSplitter = Value;
  // Bindings are told here because the setter is also reached from LoadSettings and from the
  // toggle service, not just from a binding.
  GetProvider()->Changed(String(u"SplitterVisibility"));
  Changed(ZSELayoutChangeStructure);
}

void TZSELayoutSplitView::SetSplitterStyle(TZSELayoutSpliterStyle Value) {
  if (Value == FSplitterStyle) return;
  FSplitterStyle = Value;
  Changed(ZSELayoutChangeStructure);
}

// Answers 0 for no split, 1 for a docked pane beside a client pane and 2 for two client panes. It
// refreshes FSidePane, FClientPane and FVertical on the way, and callers read these right after
// it, so the call cannot be dropped or moved below them. With a result other than 0 both pane
// pointers are set.
Integer TZSELayoutSplitView::GetSplitMode() {
  UpdatePanes();
  if (!FSidePane) return 0;
  return FSidePane->GetAlignment() == laClient ? 2 : 1;
}

// In mode 1 the value is a distance beyond the side pane's minimum, stored unscaled and returned
// scaled. In mode 2 it is a proportion, which the DPI does not affect.
Integer TZSELayoutSplitView::GetSplitValue() {
  return GetSplitMode() == 1 ? ScaleByDPI(FSplitValue, GetCurrentDpi()) : FSplitValue;
}

// Takes the same units that GetSplitValue returns and compares against them, so setting the
// present value causes no realignment.
void TZSELayoutSplitView::SetSplitValue(Integer Value) {
  if (Value == GetSplitValue()) return;
  // Holds the realignment and the change report together in one update. Each exit path calls
  // EndUpdate, so the update count stays balanced when Realign throws.
  BeginUpdate();
  try {
    FSplitValue = GetSplitMode() == 1 ? UnscaleByDPI(Value, GetCurrentDpi()) : Value;
    Realign();
    Changed(ZSELayoutChangeAppearance);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TZSELayoutSplitView::GetSplitterThickness() {
  const TSize frame = FTextureSplitter->GetFrameSize();
  // Needed before FVertical is read, because a change of the children can have turned the split.
  UpdatePanes();
  return FVertical ? frame.cy : frame.cx;
}

// The length by which the splitter enlarges the view's limits and which the stored size leaves
// out. It is 0 for an overlay or hidden splitter and where there is no split.
Integer TZSELayoutSplitView::SpaceTaken() {
  return GetSplitMode() != 0 && FShowSplitter && FSplitterStyle == lssControl ? GetSplitterThickness() : 0;
}

// A split needs exactly two children, both visible and at least one of them a client item. In all
// other cases both pointers stay null, which GetSplitMode reports as 0.
void TZSELayoutSplitView::UpdatePanes() {
  FSidePane = FClientPane = nullptr;
  if (GetCount() != 2) return;
  TZSELayoutCustomItem* first = GetItem(0);
  TZSELayoutCustomItem* second = GetItem(1);
  if (!first->GetVisible() || !second->GetVisible()) return;
  if (first->GetAlignment() != laClient && second->GetAlignment() != laClient) return;
  FClientPane = first;
  FSidePane = second;
  // With one client item this sorts out which is which. With two, the swap makes the first child
  // the side pane, which is why its place is the top or left one.
  if (second->GetAlignment() == laClient) std::swap(FClientPane, FSidePane);
  // Equal alignments can only mean two client items, and the view's own direction decides.
  // Otherwise the side at which the pane is docked does.
  if (FSidePane->GetAlignment() == FClientPane->GetAlignment())
    FVertical = GetEffectiveLayoutDirection(this) == ldVertical;
  else
    FVertical = FSidePane->GetAlignment() == laTop || FSidePane->GetAlignment() == laBottom;
}

Integer TZSELayoutSplitView::ClampSplitValue(Integer Value) {
  switch (GetSplitMode()) {
    case 1: {
      const TZSESizeLimits s = FSidePane->GetSizeLimits(), c = FClientPane->GetSizeLimits();
      const Integer length = FVertical ? FBounds.Height() : FBounds.Width();
      // What remains after both minimums and the splitter is the furthest the side pane can grow.
      // A length of 400 with minimums of 100 and 120 and a splitter of 6 allows values from 0 to
      // 174.
      const Integer max = length - (FVertical ? s.MinHeight + c.MinHeight : s.MinWidth + c.MinWidth) -
                          (FSplitterStyle == lssControl && FShowSplitter ? GetSplitterThickness() : 0);
      // std::clamp requires a lower bound that does not exceed the upper one. In a view too small
      // for both panes the shortfall itself is returned: a length of 200 in the same example gives
      // -26, and the side pane is laid out 26 below its minimum.
      if (max < 0) return max;
      return std::clamp(Value, 0, max);
    }
    case 2:
      return std::clamp(Value, -100, 100);
    default:
      return Value;
  }
}

// Rest is the area left for the client pane, and the splitter goes to its edge next to the side
// pane. The control style cuts its thickness out of Rest; the overlay style is centred on that
// edge and leaves Rest whole.
void TZSELayoutSplitView::PlaceSplitter(TRect& Rest) {
  const Integer t = GetSplitterThickness();
  TZSELayoutAlignment side = FSidePane->GetAlignment();
  // Of two client panes the side pane is the first, so the splitter sits at the top or left edge
  // of the rest.
  if (side == laClient) side = FVertical ? laTop : laLeft;
  TRect r = Rest;
  const bool overlay = FSplitterStyle == lssOverlay;
  switch (side) {
    case laTop:
      // The far edge is computed from the near one, so an odd thickness is kept in full: 5 at an
      // edge of 100 gives 98 to 103.
      r = overlay ? TRect(Rest.Left, Rest.Top - t / 2, Rest.Right, Rest.Top - t / 2 + t) : TRect(Rest.Left, Rest.Top, Rest.Right, Rest.Top + t);
      if (!overlay) Rest.Top += t;
      break;
    case laBottom:
      r = overlay ? TRect(Rest.Left, Rest.Bottom - t / 2, Rest.Right, Rest.Bottom - t / 2 + t)
                  : TRect(Rest.Left, Rest.Bottom - t, Rest.Right, Rest.Bottom);
      if (!overlay) Rest.Bottom -= t;
      break;
    case laLeft:
      r = overlay ? TRect(Rest.Left - t / 2, Rest.Top, Rest.Left - t / 2 + t, Rest.Bottom) : TRect(Rest.Left, Rest.Top, Rest.Left + t, Rest.Bottom);
      if (!overlay) Rest.Left += t;
      break;
    default:
      r = overlay ? TRect(Rest.Right - t / 2, Rest.Top, Rest.Right - t / 2 + t, Rest.Bottom)
                  : TRect(Rest.Right - t, Rest.Top, Rest.Right, Rest.Bottom);
      if (!overlay) Rest.Right -= t;
      break;
  }
  SetSplitterRect(r);
}

bool TZSELayoutSplitView::SplitterHitTest(const TPoint& P) const {
  // A hidden splitter has no rectangle; one of a skin without a splitter texture is 0 pixels
  // thick and still taken, 8 pixels thick about its centre line like any thinner one.
  if (FSplitterRect == TRect() || TZSEDesigner::IsDesigning()) return false;
  TRect r = FSplitterRect;
  if (FVertical && r.Height() < 8) {
    // A strip from 100 to 103 has its centre at 101 and is hit from 97 to 105.
    const Integer c = r.Top + r.Height() / 2;
    r.Top = c - 4, r.Bottom = c + 4;
  } else if (!FVertical && r.Width() < 8) {
    const Integer c = r.Left + r.Width() / 2;
    r.Left = c - 4, r.Right = c + 4;
  }
  return r.Contains(P);
}

// Keeps where the pointer and the splitter were at the start. Each move is computed from these and
// not from the previous step, so clamping does not add up, and a pointer that returns from beyond
// a limit finds the splitter at the same offset.
void TZSELayoutSplitView::BeginSplitterDrag(const TPoint& P) {
  FDragging = true;
  FDragOrigin = P;
  FDragStart = FSplitterRect.TopLeft();
}

void TZSELayoutSplitView::DragSplitterTo(const TPoint& P) {
  // The mode check also refreshes the panes, so one that was hidden during the drag ends its
  // effect before a null pointer is read.
  if (!FDragging || GetSplitMode() == 0) return;
  const TPoint d(P.X - FDragOrigin.X, P.Y - FDragOrigin.Y);
  const TZSESizeLimits sl = FSidePane->GetSizeLimits();
  const Integer minLength = FVertical ? sl.MinHeight : sl.MinWidth;
  // The cases below reverse the layout: they take the thickness the side pane would have at the
  // pointer and subtract its minimum, which gives a value in the units of GetSplitValue.
  Integer a = 0;
  switch (FSidePane->GetAlignment()) {
    case laTop:
      a = FDragStart.Y + d.Y - FBounds.Top - minLength;
      break;
    case laBottom:
      // Measured from the far edge, so moving the pointer down makes the pane smaller. The
      // splitter's own height lies between the drag start and the pane and is taken off as well.
      a = FBounds.Bottom - FDragStart.Y - FSplitterRect.Height() - minLength - d.Y;
      break;
    case laLeft:
      // With a start at 150, a move of 20, the view at 0 and a minimum of 100, the value is 70.
      a = FDragStart.X + d.X - FBounds.Left - minLength;
      break;
    case laRight:
      a = FBounds.Right - FDragStart.X - FSplitterRect.Width() - minLength - d.X;
      break;
    default: {
      const TZSESizeLimits cl = FClientPane->GetSizeLimits();
      // Two client panes: the position inside the view is turned into a proportion of the length
      // that remains without the splitter.
      const Integer p = FVertical ? FDragStart.Y + d.Y - FBounds.Top : FDragStart.X + d.X - FBounds.Left;
      const Integer l = FVertical ? FBounds.Height() - FSplitterRect.Height() : FBounds.Width() - FSplitterRect.Width();
      a = FVertical ? ZSESplitProportionalValue(p, l, sl.MinHeight, sl.MaxHeight, cl.MinHeight, cl.MaxHeight)
                    : ZSESplitProportionalValue(p, l, sl.MinWidth, sl.MaxWidth, cl.MinWidth, cl.MaxWidth);
      break;
    }
  }
  SetSplitValue(ClampSplitValue(a));
  // The split follows the pointer on screen: the window paints now, not when the queue is idle.
  // A docked form is drawn by the form that hosts it.
  if (auto* form = dynamic_cast<TZSEBaseForm*>(GetForm())) form->GetRootForm()->Update();
}

void TZSELayoutSplitView::ApplyMaximalSize(TZSESizeLimits& Limits) {
  TZSELayoutContainer::ApplyMaximalSize(Limits);
  // Comes before FVertical is used, because it brings the pane state up to date through
  // GetSplitMode.
  const Integer t = SpaceTaken();
  // A maximum of 0 means unlimited and has to stay 0; adding the thickness would turn it into a
  // real limit of a few pixels.
  if (FVertical && Limits.MaxHeight > 0) Limits.MaxHeight += t;
  if (!FVertical && Limits.MaxWidth > 0) Limits.MaxWidth += t;
}

void TZSELayoutSplitView::ApplyMinimalSize(Integer& MinWidth, Integer& MinHeight) {
  TZSELayoutContainer::ApplyMinimalSize(MinWidth, MinHeight);
  // The view's minimum has to cover both panes and the splitter between them;
  // ZSESplitProportionalLength relies on this total when it limits the side pane.
  const Integer t = SpaceTaken();
  (FVertical ? MinHeight : MinWidth) += t;
}

void TZSELayoutSplitView::StoreCurrentSize() {
  // While settings are loaded, the size read from the file must not be replaced by the current
  // one.
  if (FState & ZSELayoutStateLoadingSettings) return;
  TZSELayoutContainer::StoreCurrentSize();
  (FVertical ? FStoredSize.cy : FStoredSize.cx) -= SpaceTaken();
}

const TZSELayoutCalculator& TZSELayoutSplitView::GetCalculatorClass() const { return GSplitViewCalculator; }

void TZSELayoutSplitView::Changed(Byte Flags, TZSELayoutCustomItem* Source) {
  // The panes are refreshed before the inherited handling, so that whatever it sets off already
  // sees the new ones.
  if (Flags & ZSELayoutChangeStructure) UpdatePanes();
  TZSELayoutContainer::Changed(Flags, Source);
}

void TZSELayoutSplitView::ItemVisibilityChanged(TZSELayoutCustomItem* Item) { UpdatePanes(); }

void TZSELayoutSplitView::LoadSettings(TZCLIniFile* Ini, const String& Key) {
  TZSELayoutContainer::LoadSettings(Ini, Key);
  // Written to the field directly, because the file holds the unscaled value, which the setter
  // would take for a scaled one in mode 1.
  FSplitValue = Ini->ReadInteger(Key, u"SplitValue", 0);
  SetShowSplitter(Ini->ReadBool(Key, u"Splitter", true));
}

void TZSELayoutSplitView::SaveSettings(TZCLIniFile* Ini, const String& Key) {
  TZSELayoutContainer::SaveSettings(Ini, Key);
  Ini->WriteIntegerDef(Key, u"SplitValue", FSplitValue, 0);
  Ini->WriteBoolDef(Key, u"Splitter", FShowSplitter, true);
}

// ---- scroll view ----------------------------------------------------------------------------------------

class TZSELayoutScrollViewCalculator : public TZSELayoutCalculator {
 public:
  // The content laid out in a virtual area of at least the content's size, moved by the position.
  void Calculate(TZSELayoutCustomItem* Container, TRect Area) const override {
    auto* view = static_cast<TZSELayoutScrollView*>(Container);
    const TSize content = view->GetContentSize();
    // Scrolled by 30, a view at 0 that is 100 wide with content of 250 gets an area from -30 to
    // 220. GetControlsArea builds the same rectangle for the controls, and the two must agree or
    // controls and items would scroll apart.
    const TRect virtualArea(TPoint(Area.Left - view->FScrollPosition.X, Area.Top - view->FScrollPosition.Y),
                            std::max(Area.Width(), Integer(content.cx)), std::max(Area.Height(), Integer(content.cy)));
    TZSELayoutCalculator::Calculate(Container, virtualArea);
  }
};

namespace {
const TZSELayoutScrollViewCalculator GScrollViewCalculator;
}

namespace {

// The scroll bars of a scroll view: one axis each; SetPosition writes back the position reached.
class TZSELayoutScrollViewCustomScrollBarService : public TZSEBindingProviderCustomService,
                                                   public IZSEBindingServiceActionScroll,
                                                   public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSELayoutScrollViewCustomScrollBarService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceActionScroll, IZSEBindingServiceAccessibility)
 public:
  TZSELayoutScrollViewCustomScrollBarService(TZSELayoutScrollView* AOwner, bool AVertical)
      : TZSEBindingProviderCustomService(AOwner), FVertical(AVertical) {}
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step, Integer& Position) override {
    TZSEScrollInfo info;
    View()->GetScrollInfo(FVertical, info);
    Max = info.Max, Min = info.Min, Page = info.Page, Step = info.Step, Position = info.Position;
  }
  void SetPosition(Integer& Position) override {
    View()->SetScrollBarPosition(FVertical, Position);
    // Position goes in and out: ScrollTo limits the request, and the bar learns where the view
    // stopped. Asking for 500 where 150 is the end returns 150.
    Position = FVertical ? View()->GetScrollPosition().Y : View()->GetScrollPosition().X;
  }
  bool GetAccessible() override {
    TZSEScrollInfo info;
    // The filled structure is not used here; only the result counts, which tells whether this axis
    // has anything to scroll.
    return View()->GetScrollInfo(FVertical, info);
  }

 private:
  TZSELayoutScrollView* View() const { return static_cast<TZSELayoutScrollView*>(FOwner); }
  bool FVertical;
};

}  // namespace

TZSELayoutScrollView::TZSELayoutScrollView() {
  SetClipChildren(true);
  GetProvider()->RegisterService(u"ScrollBarHorz", new TZSELayoutScrollViewCustomScrollBarService(this, false));
  GetProvider()->RegisterService(u"ScrollBarVert", new TZSELayoutScrollViewCustomScrollBarService(this, true));
}

void TZSELayoutScrollView::DeclareProperties(TClassDeclaration<TZSELayoutScrollView>& D) {
  using T = TZSELayoutScrollView;
  // Declares the inherited property anew, because its default here is true, matching the
  // constructor.
  D.Publish(u"ClipChildren").Default(true);
  D.Property(u"ScrollByContentDragging", &T::GetScrollByContentDragging, &T::SetScrollByContentDragging).Default(true);
}

const TZSELayoutCalculator& TZSELayoutScrollView::GetCalculatorClass() const { return GScrollViewCalculator; }

void TZSELayoutScrollView::CalculateContentSizeLimits(TZSESizeLimits& Limits) {
  // Cleared first, so that the minimum can become smaller again when the content does; the loop
  // below only ever raises it.
  ClearSizeLimits(FContentLimits);
  // The content's limits are collected in a field of their own. Their minimum is the content size
  // that scrolling works with, and the farthest extent of the controls can raise it.
  TZSELayoutContainer::CalculateContentSizeLimits(FContentLimits);
  GetControlList().ForEach([this](TZSECustomVisualItem*, IZSEContainedControl* C) {
    const TPoint extent = C->GetControlExtent();
    FContentLimits.MinWidth = std::max(FContentLimits.MinWidth, extent.X);
    FContentLimits.MinHeight = std::max(FContentLimits.MinHeight, extent.Y);
  });
  // The view itself takes no minimum from its content, only its maximum.
  Limits.MaxWidth = FContentLimits.MaxWidth;
  Limits.MaxHeight = FContentLimits.MaxHeight;
}

TSize TZSELayoutScrollView::GetContentSize() {
  // Called for its effect: it lets CalculateContentSizeLimits fill FContentLimits before the
  // minimum is read.
  GetSizeLimits();
  return TSize(FContentLimits.MinWidth, FContentLimits.MinHeight);
}

bool TZSELayoutScrollView::ContentExceedsView() {
  const TSize c = GetContentSize();
  return FBounds.Height() < c.cy || FBounds.Width() < c.cx;
}

void TZSELayoutScrollView::ScrollTo(TPoint P) {
  const TSize c = GetContentSize();
  // The outer max with 0 has to come last: content smaller than the view gives a negative end,
  // which becomes 0. Content of 250 in a view of 100 allows positions from 0 to 150.
  P.X = std::max(0, std::min(P.X, Integer(c.cx) - FBounds.Width()));
  P.Y = std::max(0, std::min(P.Y, Integer(c.cy) - FBounds.Height()));
  // Also ends the recursion with Realign, which calls back here with the position just set and
  // finds it unchanged.
  if (P == FScrollPosition) return;
  BeginUpdate();
  try {
    // Set before Realign, because the scroll calculator reads the position to move the virtual
    // area.
    FScrollPosition = P;
    Realign();
    // The controls are not layout items that Realign arranges, so they are told to follow
    // separately.
    GetControlList().ForEach([](TZSECustomVisualItem*, IZSEContainedControl* C) { C->UpdateControlBounds(); });
    Changed(ZSELayoutChangeAppearance);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TRect TZSELayoutScrollView::GetControlsArea() {
  const TSize content = GetContentSize();
  return TRect(TPoint(FBounds.Left - FScrollPosition.X, FBounds.Top - FScrollPosition.Y),
               std::max(FBounds.Width(), Integer(content.cx)), std::max(FBounds.Height(), Integer(content.cy)));
}

void TZSELayoutScrollView::ControlsChanged() {
  TZSELayoutContainer::ControlsChanged();
  // The extents of the controls count towards the content size, so a change of the list can change
  // the scroll range too.
  Changed(ZSELayoutChangeSize);
}

void TZSELayoutScrollView::Realign() {
  TZSELayoutContainer::Realign();
  // After a change of size the old position may lie past the end, and this limits it again. At 150
  // in content of 250, a view that grows from 100 to 200 is moved back to 50. The bars are told
  // afterwards, so they read the corrected position.
  ScrollTo(FScrollPosition);
  GetProvider()->Changed(String(u"ScrollBarHorz"));
  GetProvider()->Changed(String(u"ScrollBarVert"));
}

void TZSELayoutScrollView::MakeVisible(const TRect& R, Integer Mode) {
  // While a pan is running the pointer decides the position, and requests to bring a rectangle
  // into view are ignored.
  if (FPanning) return;
  const TPoint d = CalcScrollDelta(R, FBounds, Mode);
  ScrollTo(TPoint(FScrollPosition.X + d.X, FScrollPosition.Y + d.Y));
}

bool TZSELayoutScrollView::GetScrollInfo(bool Vertical, TZSEScrollInfo& Info) {
  const TSize c = GetContentSize();
  Info.Min = 0;
  // The range ends at the last pixel of the content: 250 pixels give 0 to 249, with the view's
  // length as the page.
  Info.Max = Integer(Vertical ? c.cy : c.cx) - 1;
  Info.Page = Vertical ? FBounds.Height() : FBounds.Width();
  Info.Step = ScaleByDPI(14, GetCurrentDpi());
  Info.Position = Vertical ? FScrollPosition.Y : FScrollPosition.X;
  return Info.Page < Info.Min + Info.Max;
}

void TZSELayoutScrollView::SetScrollBarPosition(bool Vertical, Integer Position) {
  ScrollTo(Vertical ? TPoint(FScrollPosition.X, Position) : TPoint(Position, FScrollPosition.Y));
}

void TZSELayoutScrollView::WheelStep(bool Down, bool Shift) {
  const Integer step = ScaleByDPI(14, GetCurrentDpi()) * (Down ? 1 : -1);
  // Shift turns the wheel to the horizontal axis. The step is the same as the one GetScrollInfo
  // reports to the bars.
  ScrollTo(Shift ? TPoint(FScrollPosition.X + step, FScrollPosition.Y) : TPoint(FScrollPosition.X, FScrollPosition.Y + step));
}

// The answer for the mouse and wheel interfaces depends on the content size at the moment of the
// call, so it can change during the view's life. Gestures are offered at all times, and
// GetGestures answers zeros while nothing scrolls.
HRESULT TZSELayoutScrollView::QueryInterface(const TGUID& IID, void** Obj) {
  if (detail::QueryInterfaceTable<IZSEHandlerGestures>(this, IID, Obj)) return S_OK;
  // Nothing to scroll: the wheel and drags go to whatever holds the view.
  const bool mouse = IID == IZSEHandlerMouse::IID;
  if (mouse || IID == IZSEHandlerMouseWheel::IID) {
    // The mouse interface also needs dragging of the content to be switched on; the wheel does
    // not.
    if (ContentExceedsView() && (!mouse || FScrollByContentDragging) &&
        detail::QueryInterfaceTable<IZSEHandlerMouseWheel, IZSEHandlerMouse>(this, IID, Obj))
      return S_OK;
    // Refused here without asking the base class, whose answer could otherwise take the events
    // away from the parent.
    if (Obj) *Obj = nullptr;
    return E_NOINTERFACE;
  }
  return TZSELayoutContainer::QueryInterface(IID, Obj);
}

void TZSELayoutScrollView::Gesture(const TGestureEventInfo& Info) {
  if (Info.GestureID != igiPan) return;
  // Translates the gesture flags into the bits Pan understands: 1 for the beginning and 4 for the
  // end. One event may carry both.
  Byte flags = 0;
  if (Info.Flags.Contains(gfBegin)) flags |= 1;
  if (Info.Flags.Contains(gfEnd)) flags |= 4;
  Pan(Info.Location, flags);
}

void TZSELayoutScrollView::GetGestures(Integer& Gestures, Integer& Options) {
  const bool scrolls = ContentExceedsView();
  Gestures = scrolls ? 2 : 0;
  Options = scrolls ? 7 : 0;
}

void TZSELayoutScrollView::Pan(const TPoint& Location, Byte Flags) {
  if (Flags & 1) {
    // On the first event the last point equals the current one, so the step below scrolls by
    // nothing.
    FLastPanPoint = Location;
    FPanning = true;
  }
  // The point -1,-1 stands for no position: the scroll is skipped, but the end bit below still
  // takes effect.
  if (FPanning && Location != TPoint(-1, -1)) {
    // The content follows the pointer: moving from 100 to 90 raises the position by 10. The last
    // point advances even when ScrollTo stops at an end, so turning back scrolls at once.
    ScrollTo(TPoint(FScrollPosition.X + FLastPanPoint.X - Location.X, FScrollPosition.Y + FLastPanPoint.Y - Location.Y));
    FLastPanPoint = Location;
  }
  if (Flags & 4) FPanning = false;
}

// ---- dock site ------------------------------------------------------------------------------------------

std::function<bool(TZSEBaseForm* Form)> TZSELayoutDockSite::IsSkinManagerForm = [](TZSEBaseForm* Form) {
  TZSEManager* manager = TZSEManager::Instance();
  // Without a manager no form counts as one of the skin's, and CanAccept refuses it.
  return manager && manager->IsCreatedForm(Form);
};

std::function<TComponent*(const String& Name)> TZSELayoutDockSiteForms::FindForm =
    [](const String& Name) -> TComponent* {
  TZSEManager* manager = TZSEManager::Instance();
  return manager ? manager->FindForm(Name) : nullptr;
};

void TZSELayoutDockSiteForms::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  Clear();
  for (Integer i = 0; i < Node->GetCount(); ++i) {
    TZCLXMLNode* child = Node->GetNode(i);
    if (child->GetNodeName() != u"form") continue;
    // Names that match no form of the skin are skipped.
    if (auto* form = dynamic_cast<TZSEBaseForm*>(FindForm(child->GetAttributes()->GetValue(u"name")))) Add(form);
  }
  // Read after the forms, since the default has to be one of them. When no name matches, the
  // default stays null, as Clear left it.
  const String name = Node->GetAttributes()->GetValue(u"default");
  for (TZSEBaseForm* f : FItems)
    if (!name.empty() && SameText(f->GetName(), name)) {
      SetDefault(f);
      break;
    }
}

void TZSELayoutDockSiteForms::Save(TZCLXMLNode* Node, TZSESchema* Schema) {
  if (FDefault) Node->GetAttributes()->SetValue(u"default", FDefault->GetName());
  for (TZSEBaseForm* f : FItems) Node->Add(u"form")->GetAttributes()->SetValue(u"name", f->GetName());
}

// The same form may be listed more than once. Remove takes away one entry, and the form counts as
// gone only with the last.
void TZSELayoutDockSiteForms::Add(TZSEBaseForm* Form) {
  if (!Form) return;
  FItems.push_back(Form);
  Form->FreeNotification(FOwner);
}

void TZSELayoutDockSiteForms::Clear() {
  FDefault = nullptr;
  // The list is emptied before the owner is told, because FormLeft asks Contains and has to find
  // the form gone to release its free notification.
  const std::vector<TZSEBaseForm*> items = std::move(FItems);
  FItems.clear();
  for (TZSEBaseForm* f : items) Left(f);
}

bool TZSELayoutDockSiteForms::Contains(TZSEBaseForm* Form) const {
  return std::find(FItems.begin(), FItems.end(), Form) != FItems.end();
}

void TZSELayoutDockSiteForms::Remove(TZSEBaseForm* Form) {
  auto it = std::find(FItems.begin(), FItems.end(), Form);
  if (it == FItems.end()) return;
  FItems.erase(it);
  if (!Contains(Form)) Left(Form);
}

// Drops all entries of the form and reports its leaving once, where repeated calls of Remove would
// need one for each entry.
void TZSELayoutDockSiteForms::RemoveAll(TZSEBaseForm* Form) {
  if (!Contains(Form)) return;
  std::erase(FItems, Form);
  Left(Form);
}

void TZSELayoutDockSiteForms::SetDefault(TZSEBaseForm* Form) {
  // Null clears the default; a form that is not in the list is ignored.
  if (Form == FDefault || (Form && !Contains(Form))) return;
  FDefault = Form;
}

// Called only for a form without any entry left. The default is cleared first, so FormLeft no
// longer sees the form as the one to dock.
void TZSELayoutDockSiteForms::Left(TZSEBaseForm* Form) {
  if (Form == FDefault) FDefault = nullptr;
  FOwner->FormLeft(Form);
}

TZSELayoutDockSite::TZSELayoutDockSite() {
  FAllowedForms = Create<TZSELayoutDockSiteForms>(this);
  FContentExtends = Create<TZCLRect>(TNotifyEvent(this, &TZSELayoutDockSite::ContentExtendsChanged));
  SetDelegateProvider(new TZSEBindingProvider(this));
  GetProvider()->RegisterService(u"Visibility", this);
  // With nothing docked the site starts hidden; UpdateVisibility shows it later.
  SetVisible(false);
}

TZSELayoutDockSite::~TZSELayoutDockSite() {
  Free(FAllowedForms);
  Free(FContentExtends);
  Free(GetProvider());
}

HRESULT TZSELayoutDockSite::QueryInterface(const TGUID& IID, void** Obj) {
  if (detail::QueryInterfaceTable<IZSEBindingProvider, IZSEBindingServiceDataBoolean>(this, IID, Obj)) return S_OK;
  const HRESULT own = TZSELayoutItem::QueryInterface(IID, Obj);
  if (own == S_OK || !FDockedForm) return own;
  // What the site does not answer itself is asked of the docked form, so callers reach the form's
  // interfaces through the site. The object behind such an interface is the form, not the site.
  return FDockedForm->QueryInterface(IID, Obj);
}

bool TZSELayoutDockSite::HasChild(TZSECustomVisualItem* Item, bool Recursive) const {
  if (TZSELayoutItem::HasChild(Item, Recursive)) return true;
  if (!FDockedForm || !Item) return false;
  // The docked form's layout is not among the site's own items and has to be searched separately.
  TZSELayout* layout = FDockedForm->GetLayout();
  return Item == layout || (Recursive && layout->HasChild(Item, true));
}

void TZSELayoutDockSite::VisibilityChanged() {
  TZSELayoutItem::VisibilityChanged();
  GetProvider()->Changed(String(u"Visibility"));
}

void TZSELayoutDockSite::BeforeDestruction() {
  // Set before anything is released, because FormLeft, DockedFormMessage and UpdateVisibility
  // check it and then leave the dying site as it is. Detaching comes before Clear, so FormLeft no
  // longer meets a docked form.
  FDestroying = true;
  if (FDockedForm) Detach(FDockedForm);
  FAllowedForms->Clear();
  TZSELayoutItem::BeforeDestruction();
}

void TZSELayoutDockSite::ContentExtendsChanged(TObject* Sender) {
  if (FDockedForm) {
    FDockedForm->SetDockContentExtends(FContentExtends->GetValue());
    FDockedForm->InvalidateContent();
  }
  Changed(ZSELayoutChangeSize);
}

void TZSELayoutDockSite::Attach(TZSEForm* Form) {
  // Set before the observer and the docked state, since DockedFormMessage ignores messages that
  // arrive while no form is recorded.
  FDockedForm = Form;
  Form->SetDockContentExtends(FContentExtends->GetValue());
  Form->MessageObserver = TWndMethod(this, &TZSELayoutDockSite::DockedFormMessage);
  Form->SetDockedState(true);
}

void TZSELayoutDockSite::Detach(TZSEForm* Form) {
  // Cleared first, so messages set off by the steps below no longer make the site react. Form is a
  // separate copy of the pointer and stays usable.
  if (FDockedForm == Form) FDockedForm = nullptr;
  Form->SetDockContentExtends(TRect());
  // The observer is removed only if it is still this site's, so one installed by somebody else
  // survives.
  if (Form->MessageObserver == TWndMethod(this, &TZSELayoutDockSite::DockedFormMessage)) Form->MessageObserver = {};
  Form->SetDockedState(false);
}

void TZSELayoutDockSite::DockedFormMessage(TMessage& Message) {
  if (FDestroying || !FDockedForm) return;
  // Creation of the window and notices other than a relayout can change whether the form is
  // visible, and the site follows.
  if (Message.Msg == WM_CREATE || (Message.Msg == ZSEMessageNotify && Message.WParam != ZSEFormNotifyRelayout)) {
    UpdateVisibility();
  } else if (Message.Msg == ZSEMessageNotify) {
    // After a relayout a shown site has to take the new size at once. A hidden one only records
    // it, for the time it is shown again.
    if (GetVisible())
      Changed(ZSELayoutChangeSize | ZSELayoutChangeStructure);
    else
      StoreCurrentSize();
  } else if (Message.Msg == CM_HITTEST && !IsActuallyVisible()) {
    // While the site is not on screen, its docked form takes no mouse input either.
    Message.Result = 0;
  }
}

void TZSELayoutDockSite::DeclareProperties(TClassDeclaration<TZSELayoutDockSite>& D) {
  using T = TZSELayoutDockSite;
  D.Property(u"AllowedForms", &T::GetAllowedForms);
  D.Property(u"ContentExtends", &T::GetContentExtends);
  D.Property(u"InitialDocked", &T::GetInitialDocked, &T::SetInitialDocked).Default(true);
  D.Property(u"Restriction", &T::GetRestriction, &T::SetRestriction).Default(ldsrNone);
}

void TZSELayoutDockSite::Notification(TComponent* AComponent, TOperation Operation) {
  TZSELayoutItem::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // All entries of the destroyed form go, and FormLeft detaches it if it was the docked one.
  if (auto* form = dynamic_cast<TZSEBaseForm*>(AComponent)) FAllowedForms->RemoveAll(form);
}

void TZSELayoutDockSite::FormLeft(TZSEBaseForm* Form) {
  if (Form && Form == FDockedForm) {
    Detach(FDockedForm);
    // Skipped while the site is being destroyed, when there is no layout left to bring up to date.
    if (!FDestroying) UpdateDockState();
  }
  if (Form && !FAllowedForms->Contains(Form)) Form->RemoveFreeNotification(this);
}

bool TZSELayoutDockSite::CanAccept(TZSEBaseForm* Form) {
  return Form && IsSkinManagerForm(Form) && FAllowedForms->Contains(Form) && FRestriction != ldsrNoDocking;
}

// Refuses only if undocking is forbidden and the docked form is still one the site allows. A form
// that has been taken off the list, or a site that is being destroyed, can be released in spite of
// the restriction.
bool TZSELayoutDockSite::CanRelease() {
  return !(FRestriction == ldsrNoUndocking && FDockedForm && !FDestroying && IsSkinManagerForm(FDockedForm) &&
           FAllowedForms->Contains(FDockedForm));
}

void TZSELayoutDockSite::Dock(TZSEBaseForm* Form) {
  // Checked before anything changes, so a refused form leaves the present one docked.
  if (!CanAccept(Form))
    throw EZSEDockSiteCannotAcceptForm(u"The \"%s\" docksite cannot accept the \"%s\" form",
                                       {GetName(), Form ? Form->GetName() : String()});
  // The allowed list holds base forms, but only a TZSEForm has the docking calls that Attach uses.
  auto* form = dynamic_cast<TZSEForm*>(Form);
  if (!form) throw EInvalidCast(u"Invalid class typecast");
  if (form == FDockedForm) return;
  // May throw when the present form must not be released; Attach has not run by then, so the site
  // stays as it was.
  if (FDockedForm) Undock();
  Attach(form);
  UpdateDockState();
}

void TZSELayoutDockSite::Undock() {
  if (!FDockedForm) return;
  if (!CanRelease()) throw EZSEDockSiteCannotReleaseForm(u"Docksite cannot release the \"%s\" form", {FDockedForm->GetName()});
  // Kept aside because Detach clears FDockedForm.
  TZSEForm* form = FDockedForm;
  Detach(form);
  // The form floats where the site was on the screen. A form that is being destroyed is left where
  // it is.
  if (!form->GetComponentState().Contains(csDestroying)) form->SetBoundsRect(GetScreenBounds());
  UpdateDockState();
}

TRect TZSELayoutDockSite::GetScreenBounds() { return GetScreenRect(); }

void TZSELayoutDockSite::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  // Raises the running-layout counter around the change of visibility, so IsAnyCalculating is true
  // for code it reaches. It is lowered on the exception path as well.
  SetCalculating(true);
  try {
    FHighlighted = Value;
    UpdateVisibility();
  } catch (...) {
    SetCalculating(false);
    throw;
  }
  SetCalculating(false);
}

void TZSELayoutDockSite::UpdateVisibility() {
  if (FDestroying) return;
  // A highlighted site is shown even when empty; otherwise it is shown exactly while a docked form
  // is visible.
  SetVisible(FHighlighted || (FDockedForm && FDockedForm->GetFormVisible()));
}

void TZSELayoutDockSite::UpdateDockState() {
  // Holds the change of structure and the change of visibility together in one update.
  BeginUpdate();
  try {
    Changed(ZSELayoutChangeStructure);
    TZSEDesigner::DockSiteChanged(this);
    UpdateVisibility();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZSELayoutDockSite::SetRestriction(TZSELayoutDockSiteRestriction Value) {
  if (Value == FRestriction) return;
  // Set before the calls below, which check the new value. Only ldsrNoUndocking stops Undock and
  // only ldsrNoDocking makes CanAccept refuse, so the restriction itself blocks neither branch.
  FRestriction = Value;
  if (Value == ldsrNone) {
    TZSEDesigner::DockSiteChanged(this);
  } else if (Value == ldsrNoDocking && FDockedForm) {
    // Floated as any undocking floats it: at the site's place on the screen.
    Undock();
  } else if (Value == ldsrNoUndocking && !FDockedForm && FAllowedForms->GetDefault()) {
    Dock(FAllowedForms->GetDefault());
  }
}

TRect TZSELayoutDockSite::ScaledExtends() {
  const TRect e = FContentExtends->GetValue();
  const Integer dpi = GetCurrentDpi();
  return TRect(ScaleByDPI(e.Left, dpi), ScaleByDPI(e.Top, dpi), ScaleByDPI(e.Right, dpi), ScaleByDPI(e.Bottom, dpi));
}

void TZSELayoutDockSite::Realign() {
  TZSELayoutItem::Realign();
  if (!FDockedForm) return;
  const TRect m = ScaledExtends();
  const TZSESizeLimits l = FDockedForm->GetLayout()->GetSizeLimits();
  const Integer dpi = GetCurrentDpi();
  // The site's limits follow the docked form's, less the extends by which the form reaches past
  // the site: a minimum of 200 with 8 on each side gives 184. The result is unscaled, since that
  // is how the item keeps its own limits.
  FSizeMinimal->SetValue(TSize(UnscaleByDPI(std::max(0, l.MinWidth - m.Left - m.Right), dpi),
                               UnscaleByDPI(std::max(0, l.MinHeight - m.Top - m.Bottom), dpi)));
  // An unlimited maximum of 0 would turn negative by the subtraction; the max brings it back to 0.
  FSizeMaximal->SetValue(TSize(UnscaleByDPI(std::max(0, l.MaxWidth - m.Left - m.Right), dpi),
                               UnscaleByDPI(std::max(0, l.MaxHeight - m.Top - m.Bottom), dpi)));
  if (GetVisible()) {
    const TRect b = GetBounds();
    // The form is larger than the site by the extends: a site from 100 to 300 with 8 on each side
    // places the form from 92 to 308.
    FDockedForm->SetBoundsRect(TRect(b.Left - m.Left, b.Top - m.Top, b.Right + m.Right, b.Bottom + m.Bottom));
  }
}

void TZSELayoutDockSite::StoreCurrentSize() {
  if (!FDockedForm) return;
  const TRect m = ScaledExtends();
  // The reverse of Realign: a form 216 wide with extends of 8 on each side records 200.
  FStoredSize = TSize(FDockedForm->GetWidth() - m.Left - m.Right, FDockedForm->GetHeight() - m.Top - m.Bottom);
}

void TZSELayoutDockSite::DrawContent(TZSERenderBuffer* Canvas, Integer Layer) {
  if (Layer == 1 && FDockedForm) {
    TZSERenderBufferClipState clip{};
    // Clipped to the site, because the form reaches past it by the extends.
    if (Canvas->ClipPush(GetBounds(), clip)) {
      // The form paints in its own coordinates, so the origin moves to its corner. Origin and clip
      // are undone in reverse order on both paths; otherwise whatever is painted next would be
      // shifted and cut off.
      const TPoint origin = Canvas->MoveOrigin(FDockedForm->GetLeft(), FDockedForm->GetTop());
      try {
        FDockedForm->PaintLayout(Canvas);
      } catch (...) {
        Canvas->RestoreOrigin(origin);
        Canvas->ClipPop(clip);
        throw;
      }
      Canvas->RestoreOrigin(origin);
      Canvas->ClipPop(clip);
    }
  } else if (Layer == 1 && FHighlighted) {
    Canvas->ResetRect(GetBounds());
    Canvas->FillRect(GetBounds(), 0x96000000u | (41u << 16) | (41u << 8) | 143u);
  }
  TZSELayoutItem::DrawContent(Canvas, Layer);
}

// A highlighted site does not take hits itself.
bool TZSELayoutDockSite::HitTestSelf(const TPoint& P) { return !FHighlighted && TZSELayoutItem::HitTestSelf(P); }

bool TZSELayoutDockSite::HitTestChildren(TZSELayoutHitTestInfo& Info) {
  const bool found = TZSELayoutItem::HitTestChildren(Info);
  if (Info.Control || !GetBounds().Contains(Info.Point)) return found;
  // The site claims the point before the docked form is asked, so a spot where the form finds
  // nothing still belongs to the site.
  Info.Item = this;
  if (FDockedForm) {
    // The docked form's own window is hidden: its elements, skin controls too, are hit here.
    const TRect m = ScaledExtends();
    // The copy keeps the flags of the test but starts without a result, so what the docked layout
    // finds can be told from what was there before.
    TZSELayoutHitTestInfo inner = Info;
    inner.Item = nullptr;
    inner.Control = nullptr;
    // Converts to the form's coordinates. With the site at 100 and an extend of 8 the form begins
    // at 92, so a point at 130 becomes 38.
    inner.Point = TPoint(Info.Point.X - GetBounds().Left + m.Left, Info.Point.Y - GetBounds().Top + m.Top);
    // Whatever the docked layout takes replaces the site, its root too (as a host's own root
    // is the hit where none of its items is).
    FDockedForm->GetLayout()->HitTest(inner);
    if (inner.Item) Info.Item = inner.Item;
    Info.Control = inner.Control;
  }
  return true;
}

// ---- unit -----------------------------------------------------------------------------------------------

void ZSELayoutContainersInitialize() {
  RegisterPropertiesLazily<TZSELayoutContainer>();
  RegisterPropertiesLazily<TZSELayoutSplitView>();
  RegisterPropertiesLazily<TZSELayoutScrollView>();
  RegisterPropertiesLazily<TZSELayoutDockSite>();
  RegisterPropertiesLazily<TZSELayoutTabbedGroup>();
  RegisterClasses({TZSELayoutContainer::StaticClass(), TZSELayoutSplitView::StaticClass(),
                   TZSELayoutScrollView::StaticClass(), TZSELayoutDockSite::StaticClass(),
                   TZSELayoutTabbedGroup::StaticClass()});
}

void ZSELayoutContainersFinalize() {
  // Takes back the same classes that the initialisation registered by name; a class added to one
  // list belongs in the other.
  UnRegisterClasses({TZSELayoutContainer::StaticClass(), TZSELayoutSplitView::StaticClass(),
                     TZSELayoutScrollView::StaticClass(), TZSELayoutDockSite::StaticClass(),
                     TZSELayoutTabbedGroup::StaticClass()});
}

// ---- tabbed group ---------------------------------------------------------------------------------------

namespace {

// Presents the group's pages to tab controls. The items handed out are the page objects
// themselves, so clients identify a page by its pointer and not by an index that may shift.
class TZSELayoutTabbedGroupServicePages : public TZSEBindingProviderCustomTabControlService {
  ZCL_CLASS(TZSELayoutTabbedGroupServicePages, TZSEBindingProviderCustomTabControlService)
 public:
  explicit TZSELayoutTabbedGroupServicePages(TZSELayoutTabbedGroup* AOwner)
      : TZSEBindingProviderCustomTabControlService(AOwner) {}
  TObject* GetActiveItem() override { return Group()->GetActivePage(); }
  String GetItemCaption(TObject* Item) override {
    auto* page = dynamic_cast<TZSELayoutContainer*>(Item);
    return page ? page->GetActualDisplayName() : String();
  }
  void SetActiveItem(TObject* Item, Integer) override {
    // An object that is no page of the group matches nothing and leaves the active page as it is.
    for (Integer i = 0; i < Group()->GetPageCount(); ++i)
      if (Group()->GetPage(i) == Item) Group()->SetPageIndex(i);
  }
  void EnumItems(const TZSEBindingItemProc& Proc) override {
    for (Integer i = 0; i < Group()->GetPageCount(); ++i) Proc(Group()->GetPage(i));
  }

 private:
  TZSELayoutTabbedGroup* Group() const { return static_cast<TZSELayoutTabbedGroup*>(FOwner); }
};

}  // namespace

TZSELayoutTabbedGroup::TZSELayoutTabbedGroup() {
  SetDelegateProvider(new TZSEBindingProvider(this));
  // The group itself serves the active page, both as a text through GetTextValue and as a position
  // through GetScrollInfo and SetPosition.
  GetProvider()->RegisterService(u"ActivePage", this);
  GetProvider()->RegisterService(u"Pages", new TZSELayoutTabbedGroupServicePages(this));
  FPaperSlide = new TZSEPaperSlideAnimationOptions();
}

TZSELayoutTabbedGroup::~TZSELayoutTabbedGroup() {
  // A running animation is registered under this group and has to end before the group goes.
  TZSEAnimations::Stop(this);
  Free(FPaperSlide);
  Free(GetProvider());
}

void TZSELayoutTabbedGroup::RegisterPins() {
  TZSELayoutItem::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) bindings->RegisterPinProperty(u"ActivePage", u"PageIndex");
}

String TZSELayoutTabbedGroup::GetTextValue() {
  TZSELayoutContainer* page = GetActivePage();
  return page ? page->GetActualDisplayName() : String();
}

void TZSELayoutTabbedGroup::GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step,
                                          Integer& Position) {
  // The pages form a scroll range with a page of one: three pages give 0 to 2.
  Max = GetPageCount() - 1;
  Min = 0;
  Page = 1;
  Step = 1;
  Position = FPageIndex;
}

void TZSELayoutTabbedGroup::SetPosition(Integer& Position) {
  // Position returns the index actually used. Without pages it becomes 0, and SetPageIndex turns
  // that into -1.
  Position = std::max(0, std::min(Position, GetPageCount() - 1));
  SetPageIndex(Position);
}

void TZSELayoutTabbedGroup::NotifyItemAdded(TZSELayoutContainer* Page) {
  GetProvider()->EnumClients<IZSEBindingClientTabControl>([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemAdded(Page); });
}

void TZSELayoutTabbedGroup::NotifyItemChanged(TZSELayoutContainer* Page) {
  GetProvider()->EnumClients<IZSEBindingClientTabControl>([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemChanged(Page); });
}

void TZSELayoutTabbedGroup::NotifyItemMoved(TZSELayoutContainer* Page) {
  const Integer index = static_cast<Integer>(std::find(FPages.begin(), FPages.end(), Page) - FPages.begin());
  GetProvider()->EnumClients<IZSEBindingClientTabControl>(
      [&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemMoved(Page, index); });
}

void TZSELayoutTabbedGroup::NotifyItemRemoved(TZSELayoutContainer* Page) {
  GetProvider()->EnumClients<IZSEBindingClientTabControl>([&](const IPtr<IZSEBindingClientTabControl>& C) { C->ItemRemoved(Page); });
}

void TZSELayoutTabbedGroup::ItemNameChanged(TZSELayoutCustomItem* Item) {
  if (auto* page = dynamic_cast<TZSELayoutContainer*>(Item)) NotifyItemChanged(page);
}

void TZSELayoutTabbedGroup::DeclareProperties(TClassDeclaration<TZSELayoutTabbedGroup>& D) {
  using T = TZSELayoutTabbedGroup;
  D.Property(u"Animation", &T::GetAnimation, &T::SetAnimation).Default(tgaNone);
  D.Property(u"AnimationOptionsPaperSlide", &T::GetAnimationOptionsPaperSlide);
  D.Property(u"AnimationTime", &T::GetAnimationTime, &T::SetAnimationTime).Default(1000);
  D.Property(u"AnimationTransitionMode", &T::GetAnimationTransitionMode, &T::SetAnimationTransitionMode)
      .Default(ateAccelerateDecelerate);
  D.Property(u"Count", &T::GetCount).Stored(false);
  D.Property(u"PageCount", &T::GetPageCount).Stored(false);
  D.Property(u"PageIndex", &T::GetPageIndex, &T::SetPageIndex).Default(-1);
}

void TZSELayoutTabbedGroup::SetAnimationTime(Integer Value) { FAnimationTime = std::clamp(Value, 0, 5000); }

bool TZSELayoutTabbedGroup::IsPage(TZSELayoutCustomItem* Item) {
  // A disabled container stays an item of the group but is no page. Page indexes and item indexes
  // can therefore differ and must not be mixed.
  return dynamic_cast<TZSELayoutContainer*>(Item) && Item->GetEnabled();
}

Integer TZSELayoutTabbedGroup::IndexOfPageByName(const String& Name) const {
  for (size_t i = 0; i < FPages.size(); ++i)
    if (SameText(FPages[i]->GetName(), Name)) return static_cast<Integer>(i);
  return -1;
}

void TZSELayoutTabbedGroup::SetPageIndex(Integer Index) {
  const Integer count = GetPageCount();
  // The index -1 is kept for a group without pages. With pages present, -1 is clamped to 0 and
  // selects the first one.
  Index = count == 0 ? -1 : std::clamp(Index, 0, count - 1);
  if (Index == FPageIndex) return;
  const Integer old = FPageIndex;
  FPageIndex = Index;
  // FUpdateLock is raised while pages are rebuilt or enabled, so a switch made by that work does
  // not replace the remembered choice.
  if (FUpdateLock == 0) FUserSelectedPage = Index >= 0 ? GetPage(Index)->GetName() : String();
  // The pages are shown and hidden first, so that SwitchPage can arrange and paint the new one.
  UpdatePageVisibility();
  SwitchPage(old, Index);
}

void TZSELayoutTabbedGroup::UpdatePageVisibility() {
  BeginUpdate();
  // Tells ItemVisibilityChanging and ItemVisibilityChanged to stand aside. Without it, hiding the
  // old page could be refused and showing the new one would select a page again.
  FUpdatingVisibility = true;
  try {
    TZSELayoutContainer* active = GetActivePage();
    for (Integer i = 0; i < GetCount(); ++i)
      if (auto* c = dynamic_cast<TZSELayoutContainer*>(GetItem(i))) c->SetVisible(c == active);
  } catch (...) {
    FUpdatingVisibility = false;
    EndUpdate();
    throw;
  }
  FUpdatingVisibility = false;
  EndUpdate();
}

void TZSELayoutTabbedGroup::AddItem(TZSELayoutCustomItem* Item) {
  TZSELayoutItem::AddItem(Item);
  if (!IsPage(Item)) return;
  FPages.push_back(static_cast<TZSELayoutContainer*>(Item));
  NotifyItemAdded(static_cast<TZSELayoutContainer*>(Item));
  // The first page added becomes active.
  const Integer index = FPageIndex;
  // The value -2 equals no index that SetPageIndex can produce, so the call below takes its full
  // course even when the index stays the same. For the first page the index is -1 and becomes 0.
  // As the old index counts as negative, no animation starts.
  FPageIndex = -2;
  SetPageIndex(index);
  UpdatePageVisibility();
}

void TZSELayoutTabbedGroup::RemovePage(TZSELayoutContainer* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  TZSELayoutContainer* active = GetActivePage();
  const Integer old = FPageIndex;
  FPages.erase(it);
  // Reset so that SetPageIndex sees a change and, with no old page, does not animate. If the
  // active page at 2 of four goes, index 2 now means the page after it; if it was the last, the
  // clamp selects the new last one. Any other removal looks up the active page at its new place.
  FPageIndex = -1;
  if (Page == active)
    SetPageIndex(old);
  else
    SetPageIndex(static_cast<Integer>(std::find(FPages.begin(), FPages.end(), active) - FPages.begin()));
  NotifyItemRemoved(Page);
}

void TZSELayoutTabbedGroup::RemoveItem(TZSELayoutCustomItem* Item) {
  TZSELayoutItem::RemoveItem(Item);
  if (auto* page = dynamic_cast<TZSELayoutContainer*>(Item)) RemovePage(page);
}

void TZSELayoutTabbedGroup::ItemEnabledChanged(TZSELayoutCustomItem* Item) {
  auto* page = dynamic_cast<TZSELayoutContainer*>(Item);
  if (!page) return;
  // The lock keeps FUserSelectedPage while the page is disabled, so RebuildPages can return to it
  // once it is enabled again.
  ++FUpdateLock;
  try {
    // Enabling needs the full rebuild, because the page has to return to its place in the item
    // order; disabling only takes it out.
    if (page->GetEnabled())
      RebuildPages();
    else
      RemovePage(page);
  } catch (...) {
    --FUpdateLock;
    throw;
  }
  --FUpdateLock;
}

void TZSELayoutTabbedGroup::MoveItem(TZSELayoutCustomItem* Item, Integer Index) {
  TZSELayoutItem::MoveItem(Item, Index);
  RebuildPages();
}

void TZSELayoutTabbedGroup::RebuildPages() {
  ++FUpdateLock;
  // The active page is kept by pointer, since its index may not survive the rebuild.
  TZSELayoutContainer* p = GetActivePage();
  try {
    // The old list is kept for comparison. Clients hear first of the pages that are gone, then of
    // the new ones, and then of the position of each page, by which time the list is complete.
    const std::vector<TZSELayoutContainer*> old = std::move(FPages);
    FPages.clear();
    FPageIndex = -1;
    for (Integer i = 0; i < GetCount(); ++i)
      if (IsPage(GetItem(i))) FPages.push_back(static_cast<TZSELayoutContainer*>(GetItem(i)));
    const auto in = [](const std::vector<TZSELayoutContainer*>& List, TZSELayoutContainer* Page) {
      return std::find(List.begin(), List.end(), Page) != List.end();
    };
    for (TZSELayoutContainer* page : old)
      if (!in(FPages, page)) NotifyItemRemoved(page);
    for (TZSELayoutContainer* page : FPages)
      if (!in(old, page)) NotifyItemAdded(page);
    for (TZSELayoutContainer* page : FPages) NotifyItemMoved(page);
    UpdatePageVisibility();
    // The page remembered as the user's choice takes precedence over the one that was active
    // before.
    if (const Integer chosen = IndexOfPageByName(FUserSelectedPage); chosen >= 0 && !FUserSelectedPage.empty())
      p = GetPage(chosen);
  } catch (...) {
    --FUpdateLock;
    throw;
  }
  const auto it = std::find(FPages.begin(), FPages.end(), p);
  // If the former active page is gone, -1 is passed, which selects the first page when there is
  // one. The lock is still raised here, so the remembered choice is not overwritten.
  SetPageIndex(it == FPages.end() ? -1 : static_cast<Integer>(it - FPages.begin()));
  if (FPageIndex >= 0) UpdatePageVisibility();
  --FUpdateLock;
}

void TZSELayoutTabbedGroup::ItemVisibilityChanging(TZSELayoutCustomItem* Item, bool& Visible) {
  auto* c = dynamic_cast<TZSELayoutContainer*>(Item);
  // Changes made by UpdatePageVisibility pass unfiltered. Any other request to show a disabled
  // container is turned down.
  if (!c || FUpdatingVisibility) return;
  if (!c->GetEnabled()) Visible = false;
  // The active page stays shown.
  if (!Visible && c == GetActivePage()) Visible = true;
}

void TZSELayoutTabbedGroup::ItemVisibilityChanged(TZSELayoutCustomItem* Item) {
  // Showing a page from outside selects it; hiding one needs no reaction, since
  // ItemVisibilityChanging keeps the active page shown.
  if (FUpdatingVisibility || !Item->GetVisible()) return;
  const auto it = std::find(FPages.begin(), FPages.end(), Item);
  if (it != FPages.end()) SetPageIndex(static_cast<Integer>(it - FPages.begin()));
}

bool TZSELayoutTabbedGroup::CanAnimate() {
  return FAnimation != tgaNone && FAnimationTime > 0 && UIAnimationsEnabled && !TZSEDesigner::IsDesigning() &&
         !(FState & ZSELayoutStateLoadingSettings) && IsActuallyVisible();
}

// For the horizontal and vertical modes the direction follows the index, so going forward and back
// slide opposite ways. Reversed is set only by the paper slide on the way back and tells the
// caller to exchange the two frames. The caller takes over the new animator.
TZCLFramesAnimator* TZSELayoutTabbedGroup::CreateSwitchAnimator(Integer Old, Integer New, bool& Reversed) const {
  Reversed = false;
  switch (FAnimation) {
    case tgaSlideLeftToRight:
      return new TZCLAnimatorSlideLeftToRight();
    case tgaSlideRightToLeft:
      return new TZCLAnimatorSlideRightToLeft();
    case tgaSlideTopToBottom:
      return new TZCLAnimatorSlideTopToBottom();
    case tgaSlideBottomToTop:
      return new TZCLAnimatorSlideBottomToTop();
    case tgaSlideHorizontal:
      return New > Old ? static_cast<TZCLFramesAnimator*>(new TZCLAnimatorSlideRightToLeft())
                       : new TZCLAnimatorSlideLeftToRight();
    case tgaSlideVertical:
      return New > Old ? static_cast<TZCLFramesAnimator*>(new TZCLAnimatorSlideBottomToTop())
                       : new TZCLAnimatorSlideTopToBottom();
    case tgaPaperSlide:
      Reversed = New < Old;
      return FPaperSlide->CreateAnimator(Reversed);
    default:
      return new TZCLAnimatorCrossFade();
  }
}

void TZSELayoutTabbedGroup::SwitchPage(Integer Old, Integer New) {
  // Clients are told before the decision about the animation, so tabs and bindings follow the
  // switch even when nothing is animated.
  if (TZSELayoutContainer* page = GetActivePage()) NotifyItemChanged(page);
  GetProvider()->Changed(String(u"ActivePage"));
  if (Old < 0 || New < 0 || !CanAnimate()) return;
  // The new page has just been shown and gets its bounds here, before they are checked and
  // painted.
  Realign();
  // Checked before the animation is created, as a page without an area gives no picture to
  // animate.
  if (GetPage(Old)->GetBounds().IsEmpty() || GetPage(New)->GetBounds().IsEmpty()) return;
  bool reversed = false;
  auto* animation = new TZSEAnimation(this, CreateSwitchAnimator(Old, New, reversed), FAnimationTime, FTransitionMode);
  // In the reversed case the first frame has to hold the new page and the second the old one.
  if (reversed) std::swap(Old, New);
  for (const auto& step :
       {std::pair{GetPage(Old), animation->GetFrame1()}, std::pair{GetPage(New), animation->GetFrame2()}}) {
    auto* page = step.first;  // a variable of its own: clang 14 captures no structured binding
    step.second->PaintIntoBounds(page->GetBounds(), [page](TZSERenderBuffer* Buffer, const TRect&) {
      DrawContentTo(page, Buffer, TPoint(0, 0));
    });
  }
  // Started only when both frames have been painted.
  animation->Run();
}

void TZSELayoutTabbedGroup::DrawContent(TZSERenderBuffer* Canvas, Integer Layer) {
  TZSELayoutContainer* active = GetActivePage();
  for (Integer i = 0; i < GetCount(); ++i) {
    TZSELayoutCustomItem* child = GetItem(i);
    if (!child->GetVisible()) continue;
    TZSEAnimation* animation = nullptr;
    // While an animation runs it stands in for the active page: it is drawn once, in layer 1, and
    // the page's own drawing is left out in all layers.
    if (child == active && TZSEAnimations::Find(this, animation)) {
      if (Layer == 1) animation->Draw(Canvas, child->GetBounds());
      continue;
    }
    child->Draw(Canvas, Layer);
  }
}

void TZSELayoutTabbedGroup::LoadSettings(TZCLIniFile* Ini, const String& Key) {
  // Read even when no active page is stored, so that a later rebuild can return to the user's
  // choice.
  FUserSelectedPage = Ini->ReadString(Key, u"UserSelectedPage", String());
  String active;
  if (!Ini->ReadValue(Key, u"ActivePage", active)) return;
  BeginUpdate();
  try {
    // A name that matches no page gives -1, which SetPageIndex turns into the first page.
    SetPageIndex(IndexOfPageByName(active));
    // The pages' links read the visibility just decided.
    for (Integer i = GetPageCount() - 1; i >= 0; --i)
      if (TZSECustomBindings* bindings = GetPage(i)->GetBindings()) bindings->FullRefresh();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZSELayoutTabbedGroup::SaveSettings(TZCLIniFile* Ini, const String& Key) {
  // A page with auto-hide is not written as the active one. LoadSettings then finds no new value
  // and leaves the index alone if none was stored earlier.
  if (TZSELayoutContainer* page = GetActivePage(); page && !page->GetAutoHide())
    Ini->WriteString(Key, u"ActivePage", page->GetName());
  Ini->WriteStringDef(Key, u"UserSelectedPage", FUserSelectedPage, String());
}
