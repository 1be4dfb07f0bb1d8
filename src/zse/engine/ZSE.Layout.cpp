/*
 * Keeps the tree of visual items that makes up a form and turns changes in it into layout passes
 * and repaints. Size limits are gathered from the children upwards and cached, and bounds are then
 * handed down from the root through SetBounds and Realign. A change clears cached state on its way
 * up to the root, which collects the flags while updates are open and raises OnChange once when
 * the last one closes. Parents own their children through a list, and bounds of the whole tree
 * share one coordinate space. Drawing runs in two layers over the finished bounds.
 */
#include "zse/engine/ZSE.Layout.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.XML.BuildScope.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Calculator.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {
// Runs EndUpdate of a lock on the way out, also when a step raises.
class TUpdateScope {
 public:
  // The lock is borrowed and must outlive the scope. An item resolves its root anew in BeginUpdate
  // and in EndUpdate, so code inside the scope must not move the item to another root, or the two
  // calls would reach different counters.
  explicit TUpdateScope(IZCLUpdateLock* Lock) : FLock(Lock) { FLock->BeginUpdate(); }
  ~TUpdateScope() { FLock->EndUpdate(); }
  TUpdateScope(const TUpdateScope&) = delete;
  TUpdateScope& operator=(const TUpdateScope&) = delete;

 private:
  IZCLUpdateLock* FLock;
};

// The object-typed published properties of a class that may hold a value object, listed once per
// class on this thread: the schema walks every element of a skin, of a few classes. A property of
// a component class holds no value object and is left out; one of a class no component derives
// from needs no cast to tell. The count of the class's properties guards against a class first
// listed before its declaration.
struct TObjectProp {
  PPropInfo Prop;
  bool MayBeComponent;  // declared as a class a component derives from (TObject, TPersistent)
};

// The returned reference points into the map and stays valid while ApplyColorSchemaTo recurses and
// adds other classes, because unordered_map does not move its elements when it grows.
const std::vector<TObjectProp>& ObjectProps(TClass AClass) {
  struct TList {
    size_t Count = 0;
    std::vector<TObjectProp> Props;
  };
  thread_local std::unordered_map<TClass, TList> lists;
  TList& list = lists[AClass];
  const auto count = size_t(GetPropCount(AClass));
  // A class without properties matches the initial count of 0 and keeps its empty list. When the
  // count differs the list is built again from scratch, so entries are not doubled.
  if (list.Count != count) {
    list.Count = count;
    list.Props.clear();
    const TClass component = TComponent::StaticClass();
    for (PPropInfo prop : GetPropList(AClass, TTypeKinds{tkClass})) {
      const TClass declared = prop->PropType ? prop->PropType->Data.ClassType : nullptr;
      // A class that descends from TComponent is dropped here. A property declared as TPersistent
      // stays, marked as possibly a component since TComponent derives from TPersistent, and its
      // value is then checked on each walk.
      if (declared && declared->InheritsFrom(component)) continue;
      list.Props.push_back({prop, !declared || component->InheritsFrom(declared)});
    }
  }
  return list.Props;
}

// Walks value objects depth first, starting at depth 0. An object that supports IZCLColorSchema
// takes the schema itself and is not searched further; one that does not is searched for nested
// objects that do.
void ApplyColorSchemaTo(TObject* Object, const TZCLColorSchema& Schema, Integer Depth) {
  // Value objects nest a few levels at most; the bound keeps a cycle of objects from looping.
  if (!Object || Depth > 8) return;
  for (const TObjectProp& prop : ObjectProps(Object->ClassType())) {
    TObject* value = GetObjectProp(Object, prop.Prop);
    if (!value || (prop.MayBeComponent && ZCLCachedCast<TComponent>(value))) continue;
    IPtr<IZCLColorSchema> target;
    if (Supports(ZCLInterfaceOf(value), target))
      target->ApplyColorSchema(Schema);
    else
      ApplyColorSchemaTo(value, Schema, Depth + 1);
  }
}

Integer RoundHalfEven(Double Value) { return static_cast<Integer>(Round(Value)); }

// ScaleByDPI without the division for the common cases (nothing to scale, or 96 DPI).
inline Integer Scaled(Integer Value, Integer Dpi) {
  return Value == 0 || Dpi == ZCLDefaultDPI ? Value : ScaleByDPI(Value, Dpi);
}
}  // namespace

// ---- TZSECustomVisualItem -----------------------------------------------------------------------

TZSECustomVisualItem::TZSECustomVisualItem(TComponent* AOwner) : TZSEComponent(AOwner) {
  // Notification only drops the resize handler: thousands of sibling items need not hear of
  // one another.
  DeclareWatchingNotification(this);
}

// The handler is let go through its setter while the object is still whole, before the inherited
// teardown starts.
void TZSECustomVisualItem::BeforeDestruction() {
  SetOnResize(nullptr);
  TZSEComponent::BeforeDestruction();
}

// The sizes are results of a layout pass, so they are published without a setter and marked as not
// stored. Enabled and Visible are the writable ones here.
void TZSECustomVisualItem::DeclareProperties(TClassDeclaration<TZSECustomVisualItem>& D) {
  D.Property(u"ActualHeight", &TZSECustomVisualItem::GetActualHeight).Stored(false);
  D.Property(u"ActualWidth", &TZSECustomVisualItem::GetActualWidth).Stored(false);
  D.Property(u"Enabled", &TZSECustomVisualItem::GetEnabled, &TZSECustomVisualItem::SetEnabled).Default(true);
  D.Property(u"Height", &TZSECustomVisualItem::GetHeight).Stored(false);
  D.Property(u"Width", &TZSECustomVisualItem::GetWidth).Stored(false);
  D.Property(u"Visible", &TZSECustomVisualItem::GetVisible, &TZSECustomVisualItem::SetVisible).Default(true);
}

// The request climbs from parent to parent and ends at the first hidden item, as nothing below a
// hidden item can be brought into view.
void TZSECustomVisualItem::MakeVisible(const TRect& R, Integer Mode) {
  if (FVisible)
    if (TZSECustomVisualItem* parent = GetParent()) parent->MakeVisible(R, Mode);
}

// FBounds holds the new value before BoundsChanged and Resized run, so overrides read the new
// rectangle. Resized is called when ContentSizesChanged reports a dimension. The repaint covers
// the old and the new place: a move from X 0..10 to X 20..30 invalidates 0..30.
void TZSECustomVisualItem::SetBounds(const TRect& R) {
  if (R == FBounds) return;
  TUpdateScope scope(this);
  const TRect old = FBounds;
  FBounds = R;
  BoundsChanged();
  const TZSEContentSizes changes = ContentSizesChanged(old, R);
  if (!changes.Empty()) Resized(changes);
  InvalidateRect(UnionRect(old, R));
}

void TZSECustomVisualItem::InvalidateRect(const TRect& R, bool Flag) {
  if (!FVisible || R.IsEmpty()) return;
  if (TZSECustomVisualItem* parent = GetParent()) parent->InvalidateRect(R, Flag);
}

void TZSECustomVisualItem::BoundsChanged() { TZSEDesigner::BoundsChanged(this); }

void TZSECustomVisualItem::ResourceChanged(TObject* Sender, TZCLResource* Resource) { Invalidate(); }

TZCLResource* TZSECustomVisualItem::GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) {
  TZSESkinTheme* theme = TZSESkinTheme::GetCurrent();
  return theme ? theme->GetResource(ID, ResourceClass, Sender) : nullptr;
}

void TZSECustomVisualItem::ListenerAdd(IZCLResourceChangeListener* Listener) {
  if (TZSESkinTheme* theme = TZSESkinTheme::GetCurrent()) theme->ListenerAdd(Listener);
}

void TZSECustomVisualItem::ListenerRemove(IZCLResourceChangeListener* Listener) {
  if (TZSESkinTheme* theme = TZSESkinTheme::GetCurrent()) theme->ListenerRemove(Listener);
}

void TZSECustomVisualItem::Resized(TZSEContentSizes Changes) { ExecuteHandler(FOnResize, this); }

void TZSECustomVisualItem::ApplyColorSchema(const TZCLColorSchema& Schema) { ApplyColorSchemaTo(this, Schema, 0); }

// The value is clamped before the comparison, so 72 becomes 96 and does nothing on an item already
// at 96, and 600 becomes 480. DpiChanged runs inside one update, which merges the changes of a
// whole subtree into one notification.
void TZSECustomVisualItem::SetCurrentDpi(Integer Value) {
  Value = std::clamp(Value, 96, 480);
  if (Value == FCurrentDpi) return;
  TUpdateScope scope(this);
  FCurrentDpi = Value;
  DpiChanged();
}

void TZSECustomVisualItem::TakeParentDpi() {
  if (TZSECustomVisualItem* parent = GetParent()) SetCurrentDpi(parent->GetCurrentDpi());
}

// Goes through SetComponentReference instead of a plain assignment, to match Notification, which
// clears the field when the handler is removed.
void TZSECustomVisualItem::SetOnResize(TZSEEventHandler* Value) { SetComponentReference(FOnResize, this, Value); }

void TZSECustomVisualItem::SetSchemaDefaults() { GetBindings()->ClearLinks(); }

// Without an answer from the bindings the item counts as enabled, so an item whose link was
// cleared does not stay disabled.
void TZSECustomVisualItem::UpdateEnabledFromBindings() {
  bool value = true;
  if (!GetBindings()->GetAccessibility(value)) value = true;
  SetEnabled(value);
}

void TZSECustomVisualItem::Notification(TComponent* AComponent, TOperation Operation) {
  TZSEComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FOnResize) FOnResize = nullptr;
}

// Takes a rectangle relative to the item's top left corner and shifts it once by FBounds. One
// shift is enough because FBounds is already in the coordinates of the whole layout.
void TZSECustomVisualItem::InvalidateLocalRect(const TRect& R, bool Flag) {
  TRect r = R;
  r.Offset(FBounds.Left, FBounds.Top);
  InvalidateRect(r, Flag);
}

TRect TZSECustomVisualItem::GetScreenRect() { return ClientToScreen(GetClientRect()); }

// Without a form that supports IZSELayoutHost the point comes back unchanged, not even shifted by
// FBounds. ScreenToClient behaves the same way, so the pair stays symmetrical.
TPoint TZSECustomVisualItem::ClientToScreen(const TPoint& P) {
  IPtr<IZSELayoutHost> host;
  if (!Supports(GetForm(), host)) return P;
  return host->LayoutClientToScreen(TPoint(P.X + FBounds.Left, P.Y + FBounds.Top));
}

TPoint TZSECustomVisualItem::ScreenToClient(const TPoint& P) {
  IPtr<IZSELayoutHost> host;
  if (!Supports(GetForm(), host)) return P;
  const TPoint p = host->LayoutScreenToClient(P);
  return TPoint(p.X - FBounds.Left, p.Y - FBounds.Top);
}

TRect TZSECustomVisualItem::ClientToScreen(const TRect& R) {
  const TPoint a = ClientToScreen(R.TopLeft()), b = ClientToScreen(R.BottomRight());
  return TRect(a.X, a.Y, b.X, b.Y);
}

TRect TZSECustomVisualItem::ScreenToClient(const TRect& R) {
  const TPoint a = ScreenToClient(R.TopLeft()), b = ScreenToClient(R.BottomRight());
  return TRect(a.X, a.Y, b.X, b.Y);
}

TZSECustomVisualItem* TZSECustomVisualItem::AsVisualItem(TComponent* Component) {
  return ZCLCachedCast<TZSECustomVisualItem>(Component);
}

// ---- TZSELayoutSize ---------------------------------------------------------------------------------

void TZSELayoutSize::SetContentSize(const TSize& Value) {
  // Changed is raised on a real difference alone. The texture item sets this size after each
  // texture change, and an equal frame size must not set off another round of size rules.
  if (Value == FContentSize) return;
  FContentSize = Value;
  Changed();
}

// ---- TZSELayoutCustomItem ---------------------------------------------------------------------------

namespace {
// Starts above 0, which a keeper of gathered items may use for "none".
std::atomic<UInt64> StructureStamp{1};
}  // namespace

// The value objects must exist before SetDefaults, which writes to them. Their events lead back to
// this item, so FState is cleared first as well: a change reported during SetDefaults would
// otherwise work on an unset state.
TZSELayoutCustomItem::TZSELayoutCustomItem() : TZSECustomVisualItem(nullptr) {
  FAlignmentMargins = new TZCLRect(TNotifyEvent(this, &TZSELayoutCustomItem::SizeRulesChanged));
  FSizeMaximal = new TZSELayoutSize(TNotifyEvent(this, &TZSELayoutCustomItem::SizeRulesChanged));
  FSizeMinimal = new TZSELayoutSize(TNotifyEvent(this, &TZSELayoutCustomItem::SizeRulesChanged));
  FState = 0;
  // The defaults of every item; a descendant's constructor then sets what differs (the root its
  // alignment), since a descendant's SetDefaults cannot run before it is built.
  TZSELayoutCustomItem::SetDefaults();
}

TZSELayoutCustomItem::~TZSELayoutCustomItem() {
  // Also an item going with its parent, whose list may not tell of each.
  StructureStamp.fetch_add(1, std::memory_order_relaxed);
  FreeChildren();
  Free(FAlignmentMargins);
  Free(FSizeMaximal);
  Free(FSizeMinimal);
}

// FParent is cleared before the item leaves the list, so the change raised by the removal no
// longer climbs through this item. A parent that is itself being destroyed is left alone.
// FIsDestroyingItem is set afterwards and makes SetVisible and ChildrenChanged return early.
void TZSELayoutCustomItem::BeforeDestruction() {
  if (FParent) {
    TZSELayoutCustomItem* parent = FParent;
    FParent = nullptr;
    if (!parent->GetIsDestroyingItem()) parent->RemoveItem(this);
  }
  FIsDestroyingItem = true;
  TZSECustomVisualItem::BeforeDestruction();
}

// The list is detached from the field, silenced and its items unlinked before it is freed. The
// list owns its items, and a child being destroyed with FParent still set would try to remove
// itself from the list that is freeing it.
void TZSELayoutCustomItem::FreeChildren() {
  TZSELayoutItemList* children = FChildren;
  if (!children) return;
  FChildren = nullptr;
  children->SetOnNotify({});
  for (TZSELayoutCustomItem* child : *children) child->FParent = nullptr;
  Free(children);
}

// Levels are stored as read while the item loads, so they may have gaps or duplicates. With all
// children present they are now renumbered.
void TZSELayoutCustomItem::Loaded() {
  TZSECustomVisualItem::Loaded();
  TZSELayoutAlignHelper::RecalculateAlignmentLevels(this);
}

void TZSELayoutCustomItem::DeclareProperties(TClassDeclaration<TZSELayoutCustomItem>& D) {
  using T = TZSELayoutCustomItem;
  // The defaults of the resize flags and of AutoSize match what SetDefaults writes. Keep the two
  // in step, since a stored property equal to its default may be left out when saving and is then
  // expected to come from SetDefaults.
  D.Property(u"AllowResizeByHeight", &T::GetAllowResizeByHeight, &T::SetAllowResizeByHeight).Default(true);
  D.Property(u"AllowResizeByWidth", &T::GetAllowResizeByWidth, &T::SetAllowResizeByWidth).Default(true);
  D.Property(u"AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(true);
  D.Property(u"LayoutDirection", &T::GetLayoutDirection, &T::SetLayoutDirection).Default(ldDefault);
  D.Property(u"SizeMaximal", &T::GetSizeMaximal, &T::SetSizeMaximal);
  D.Property(u"SizeMinimal", &T::GetSizeMinimal, &T::SetSizeMinimal);
}

// Limits are worked out on first use and kept until Changed or ResetLayoutState clears the flag.
// The calculation asks the visible children in turn, so without the cache a deep tree would be
// recalculated at each level.
TZSESizeLimits TZSELayoutCustomItem::GetSizeLimits() {
  if (!(FState & ZSELayoutStateLimitsCached)) {
    CalculateSizeLimits(FCachedLimits);
    FState |= ZSELayoutStateLimitsCached;
  }
  return FCachedLimits;
}

TComponent* TZSELayoutCustomItem::GetForm() { return FParent ? FParent->GetForm() : nullptr; }

bool TZSELayoutCustomItem::IsActuallyEnabled() {
  return FVisible && FEnabled && (!FParent || FParent->IsActuallyEnabled());
}

bool TZSELayoutCustomItem::IsActuallyVisible() { return FVisible && (!FParent || FParent->IsActuallyVisible()); }

void TZSELayoutCustomItem::MakeVisible(const TRect& R, Integer Mode) { TZSECustomVisualItem::MakeVisible(R, Mode); }

// R is the whole slot, margins included, and FBounds is the slot without them: a slot of 100 by 40
// with margins of 4 on each side gives 92 by 32. Equal bounds still lead to a new pass when the
// item was marked as not laid out or has a size request waiting, since its children may need to
// move.
void TZSELayoutCustomItem::SetBounds(const TRect& R) {
  TRect r = R;
  const TRect margins = GetScaledMargins();
  r.Inflate(-margins.Left, -margins.Top, -margins.Right, -margins.Bottom);
  if (r == FBounds && (FState & ZSELayoutStateLaidOut) && !(FState & ZSELayoutStateRequestedSize)) return;
  TUpdateScope scope(this);
  FState |= ZSELayoutStateLaidOut;
  // Read before the base call, because Resized can raise a new request from within it. When none
  // was waiting before, the new one survives for the next pass.
  const bool requested = FState & ZSELayoutStateRequestedSize;
  TZSECustomVisualItem::SetBounds(r);
  Realign();
  if (requested) {
    // A request counts for one pass. It was part of the cached minimum, so the flag is dropped
    // first and Changed then discards the limits, letting the item shrink again later.
    FState &= ~ZSELayoutStateRequestedSize;
    Changed(ZSELayoutChangeSize);
  }
}

void TZSELayoutCustomItem::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  TUpdateScope scope(this);
  FEnabled = Value;
  if (FParent) FParent->ItemEnabledChanged(this);
  // A disabled item lets go of the focus, the hover and the capture, also those of its children.
  if (!Value)
    if (TZSEGlobalStateController* controller = TZSEGlobalStateController::Existing()) controller->Reapply();
  Changed(ZSELayoutChangeAppearance);
}

// The parent hears of the attempt through ItemVisibilityChanging even when the value stays the
// same. FVisible is set before VisibilityChanged, which reads it to decide between storing the
// size and asking for it back.
void TZSELayoutCustomItem::SetVisible(bool Value) {
  if (FIsDestroyingItem) return;
  if (FParent) FParent->ItemVisibilityChanging(this, Value);
  if (Value == FVisible) return;
  TUpdateScope scope(this);
  FVisible = Value;
  VisibilityChanged();
  Changed(ZSELayoutChangeStructure);
  if (FParent) FParent->ItemVisibilityChanged(this);
  if (!Value)
    if (TZSEGlobalStateController* controller = TZSEGlobalStateController::Existing()) controller->Reapply();
}

// A clipping item with overflowing content draws nothing outside its bounds, so the rectangle is
// cut to them, and dropped when nothing remains. Without overflow the intersection is skipped.
void TZSELayoutCustomItem::InvalidateRect(const TRect& R, bool Flag) {
  if (FClipChildren && (FState & ZSELayoutStateOverflow)) {
    TRect r;
    if (!::IntersectRect(r, R, FBounds)) return;
    TZSECustomVisualItem::InvalidateRect(r, Flag);
  } else {
    TZSECustomVisualItem::InvalidateRect(R, Flag);
  }
}

// Children take the new DPI before this item reports its change, so the limits gathered afterwards
// come from children that are already scaled.
void TZSELayoutCustomItem::DpiChanged() {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->SetCurrentDpi(FCurrentDpi);
  Changed(ZSELayoutChangeAppearance | ZSELayoutChangeSize);
}

void TZSELayoutCustomItem::ResourceChanged(TObject* Sender, TZCLResource* Resource) {
  Changed(ZSELayoutChangeAppearance | ZSELayoutChangeSize);
  TZSECustomVisualItem::ResourceChanged(Sender, Resource);
}

// Width leads when it changed, also when both dimensions did. With a ratio of 2, a new width of
// 300 asks for a height of 150, while a change of height alone to 80 asks for a width of 160. The
// bounds are not touched here: the size is requested for the next pass.
void TZSELayoutCustomItem::Resized(TZSEContentSizes Changes) {
  TZSECustomVisualItem::Resized(Changes);
  Single ratio;
  if (!FKeepAspectRatioOnResize || !GetAspectRatio(ratio)) return;
  TSize size = FBounds.Size();
  if (Changes.Contains(csWidth))
    size.cy = RoundHalfEven(size.cx / Double(ratio));
  else
    size.cx = RoundHalfEven(size.cy * Double(ratio));
  SetRequestedSize(size);
}

void TZSELayoutCustomItem::ApplyColorSchema(const TZCLColorSchema& Schema) {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->ApplyColorSchema(Schema);
  TZSECustomVisualItem::ApplyColorSchema(Schema);
}

// Direct children are compared first and subtrees searched after that, so a near match costs no
// deep walk. An item is not its own child, and a null Item gives false.
bool TZSELayoutCustomItem::HasChild(TZSECustomVisualItem* Item, bool Recursive) const {
  if (!FChildren || !Item) return false;
  for (TZSELayoutCustomItem* child : *FChildren)
    if (child == Item) return true;
  if (Recursive)
    for (TZSELayoutCustomItem* child : *FChildren)
      if (child->HasChild(Item, true)) return true;
  return false;
}

// A detached item has no root to count its updates: the calls do nothing.
void TZSELayoutCustomItem::BeginUpdate() {
  if (TZSELayout* layout = GetLayout()) layout->BeginUpdate();
}

void TZSELayoutCustomItem::EndUpdate() {
  if (TZSELayout* layout = GetLayout()) layout->EndUpdate();
}

// Source stays the item where the change began, so the repaint is done there once and not again by
// its ancestors. Cached limits are cleared on the way up because a parent's limits are built from
// those of its children. Clearing comes before the call to the parent, since the root may start a
// layout pass at once. A pure appearance change leaves the limits alone.
void TZSELayoutCustomItem::Changed(Byte Flags, TZSELayoutCustomItem* Source) {
  if (!Source) Source = this;
  if (Flags & (ZSELayoutChangeSize | ZSELayoutChangeStructure))
    FState &= ~(ZSELayoutStateLimitsCached | ZSELayoutStateLaidOut);
  if (Flags & ZSELayoutChangeStructure) TZSEDesigner::StructureChanged(this);
  if (FParent) FParent->Changed(Flags, Source);
  if ((Flags & ZSELayoutChangeAppearance) && Source == this) Invalidate();
}

TZSELayout* TZSELayoutCustomItem::GetLayout() { return FParent ? FParent->GetLayout() : nullptr; }

// Fields are written directly, without their setters, so no change is reported for them one by
// one. A maximal size of 0 means that the item sets no upper limit of its own.
void TZSELayoutCustomItem::SetDefaults() {
  FAlignment = laTop;
  FAlignmentLevel = 0;
  FAlignmentMargins->SetValue(TRect());
  FAllowResizeByHeight = true;
  FAllowResizeByWidth = true;
  FSizeMaximal->SetValue(TSize());
  FSizeMinimal->SetValue(TSize());
  FRequestedSize = TSize();
  FStoredSize = TSize();
  FAutoSize = true;
  FVisible = true;
}

// The overflow state is read from the bounds of the children, so it has to follow the calculator
// that places them.
void TZSELayoutCustomItem::Realign() {
  GetCalculatorClass().Execute(this, FBounds);
  UpdateOverflowState();
}

// Gathers three groups: v for top and bottom items, h for left and right ones, c for client items.
// Along the direction in which a group is stacked the sizes add up, and across it the largest
// counts. A maximum of 0 means unlimited throughout, and hidden children take no part.
void TZSELayoutCustomItem::CalculateContentSizeLimits(TZSESizeLimits& Result) {
  const TZSELayoutDirection dir = GetEffectiveLayoutDirection(this);
  TZSESizeLimits v, h, c;
  bool hasBand = false, unbounded = false;
  for (Integer i = 0; i < GetCount(); ++i) {
    TZSELayoutCustomItem* child = GetItem(i);
    if (!child->GetVisible()) continue;
    TZSESizeLimits l = child->GetSizeLimits();
    switch (child->GetAlignment()) {
      case laTop:
      case laBottom:
        // An unlimited item in a stack counts with its minimum. Its 0 would otherwise add nothing
        // to the sum and make the stack's maximum smaller than its minimum.
        if (l.MaxHeight == 0) l.MaxHeight = l.MinHeight;
        // An item that may hide itself can give up its whole extent, so it asks for no minimum
        // along the stack, though its width still counts.
        if (child->GetAutoHide()) l.MinHeight = 0;
        v.MinWidth = std::max(v.MinWidth, l.MinWidth);
        v.MaxWidth = std::max(v.MaxWidth, l.MaxWidth);
        v.MaxHeight += l.MaxHeight;
        v.MinHeight += l.MinHeight;
        break;
      case laLeft:
      case laRight:
        hasBand = true;
        if (l.MaxWidth == 0) l.MaxWidth = l.MinWidth;
        if (child->GetAutoHide()) l.MinWidth = 0;
        h.MaxHeight = std::max(h.MaxHeight, l.MaxHeight);
        h.MinHeight = std::max(h.MinHeight, l.MinHeight);
        h.MaxWidth += l.MaxWidth;
        h.MinWidth += l.MinWidth;
        break;
      case laClient:
        hasBand = true;
        if (child->GetAutoHide()) l.MinWidth = l.MinHeight = 0;
        // Client items share the height in a vertical layout and the width in the horizontal and
        // the default one.
        if (dir == ldVertical) {
          c.MinWidth = std::max(c.MinWidth, l.MinWidth);
          c.MaxWidth = std::max(c.MaxWidth, l.MaxWidth);
          c.MaxHeight += l.MaxHeight;
          c.MinHeight += l.MinHeight;
          if (l.MaxHeight == 0) unbounded = true;
        } else {
          c.MinHeight = std::max(c.MinHeight, l.MinHeight);
          c.MaxHeight = std::max(c.MaxHeight, l.MaxHeight);
          c.MaxWidth += l.MaxWidth;
          c.MinWidth += l.MinWidth;
          if (l.MaxWidth == 0) unbounded = true;
        }
        break;
    }
  }
  // Without automatic sizing the content does not cap the item. Setting hasBand also keeps the
  // heights of top and bottom items from becoming a maximum further down.
  if (!FAutoSize) {
    hasBand = unbounded = true;
    if (FAlignment == laTop || FAlignment == laBottom || FAlignment == laClient) c.MaxHeight = 0;
    if (FAlignment == laLeft || FAlignment == laRight || FAlignment == laClient) c.MaxWidth = 0;
  }
  // One unlimited client item makes the direction unlimited. Maxima of 100 and 0 have added up to
  // 100 here, which would be a false cap, so the sum is reset to 0.
  if (unbounded) (dir == ldVertical ? c.MaxHeight : c.MaxWidth) = 0;

  // Top and bottom items lie above and below the band of left, client and right items. With minima
  // of 150 by 30 for v, 80 by 50 for h and 100 by 120 for c, the height is max(50, 120) + 30 = 150
  // and the width is max(80 + 100, 150) = 180.
  Result.MinHeight = std::max(h.MinHeight, c.MinHeight) + v.MinHeight;
  Result.MinWidth = std::max(h.MinWidth + c.MinWidth, v.MinWidth);

  // A requested size acts by raising the minimum, and does not go below what the content needs.
  // With children and a set direction it counts along that direction alone, and there just when a
  // client item leaves room to grow.
  if (FState & ZSELayoutStateRequestedSize) {
    const bool noChildren = GetCount() == 0;
    if (dir == ldDefault || noChildren || (unbounded && dir == ldVertical))
      Result.MinHeight = std::max(Result.MinHeight, FRequestedSize.cy);
    if (dir == ldDefault || noChildren || (unbounded && dir == ldHorizontal))
      Result.MinWidth = std::max(Result.MinWidth, FRequestedSize.cx);
  }

  // The band takes the smaller of its two limits, or the one that is set. With c at 200, h at 150
  // and v at 30 the result is 150 + 30 = 180. If a band exists but has no limit, v is not added,
  // as 30 would then cap an unlimited item.
  Integer maxHeight = 0;
  if (c.MaxHeight > 0 && h.MaxHeight > 0)
    maxHeight = std::min(c.MaxHeight, h.MaxHeight);
  else if (h.MaxHeight > 0)
    maxHeight = h.MaxHeight;
  else if (c.MaxHeight > 0)
    maxHeight = c.MaxHeight;
  if (maxHeight > 0 || !hasBand) maxHeight += v.MaxHeight;
  if (maxHeight > 0) maxHeight = std::max(maxHeight, Result.MinHeight);
  Result.MaxHeight = maxHeight;

  // Client and side items stand next to each other, so their widths add up, and the top and bottom
  // items limit the same width: c at 200, h at 80 and v at 250 give min(250, 280) = 250. Side
  // items without a limited client set no maximum.
  Integer maxWidth;
  if (c.MaxWidth > 0 && v.MaxWidth > 0)
    maxWidth = std::min(v.MaxWidth, c.MaxWidth + h.MaxWidth);
  else if (c.MaxWidth > 0)
    maxWidth = c.MaxWidth + h.MaxWidth;
  else
    maxWidth = v.MaxWidth;
  // A limit that is set is lifted to the minimum, so the range handed on is not inverted. An
  // unlimited 0 must stay 0 and is left out.
  if (maxWidth > 0) maxWidth = std::max(maxWidth, Result.MinWidth);
  Result.MaxWidth = maxWidth;
}

void TZSELayoutCustomItem::UpdateOverflowState() {
  if (HasChildrenOutOfBounds())
    FState |= ZSELayoutStateOverflow;
  else
    FState &= ~ZSELayoutStateOverflow;
}

// The order matters: content first, then the item's own minimum, which also adds the margins, and
// last the maximum, which is compared with that finished minimum.
void TZSELayoutCustomItem::CalculateSizeLimits(TZSESizeLimits& Limits) {
  ClearSizeLimits(Limits);
  CalculateContentSizeLimits(Limits);
  ApplyMinimalSize(Limits.MinWidth, Limits.MinHeight);
  ApplyMaximalSize(Limits);
  // A requested size of an item that keeps its ratio is pinned by making both ends of the range
  // equal. Otherwise the pass could stretch one dimension and break the ratio.
  if (FKeepAspectRatioOnResize && (FState & ZSELayoutStateRequestedSize)) {
    Limits.MaxHeight = Limits.MinHeight;
    Limits.MaxWidth = Limits.MinWidth;
  }
}

void TZSELayoutCustomItem::ApplyMaximalSize(TZSESizeLimits& Limits) {
  if (FAlignment == laLeft || FAlignment == laRight) Limits.MaxWidth = Limits.MinWidth;
  if (FAlignment == laTop || FAlignment == laBottom) Limits.MaxHeight = Limits.MinHeight;
  // SizeMaximal applies where the content has left the dimension unlimited. It is held at 96 DPI,
  // so a width of 200 becomes 300 at 144 DPI.
  if (Limits.MaxWidth == 0) Limits.MaxWidth = Scaled(FSizeMaximal->GetWidth(), FCurrentDpi);
  if (Limits.MaxHeight == 0) Limits.MaxHeight = Scaled(FSizeMaximal->GetHeight(), FCurrentDpi);
  const TRect margins = GetScaledMargins();
  if (Limits.MaxWidth > 0) Limits.MaxWidth = std::max(Limits.MinWidth, Limits.MaxWidth + margins.Left + margins.Right);
  if (Limits.MaxHeight > 0)
    Limits.MaxHeight = std::max(Limits.MinHeight, Limits.MaxHeight + margins.Top + margins.Bottom);
  if (!FAllowResizeByHeight) Limits.MaxHeight = Limits.MinHeight;
  if (!FAllowResizeByWidth) Limits.MaxWidth = Limits.MinWidth;
}

// With a ratio of 2 from a minimal size of 200 by 100, a content height of 120 raises the width to
// 240 and the height stays at 120. A content width of 300 raises the height to 150 instead.
// Margins are added last, so that the ratio holds for the item and not for its slot.
void TZSELayoutCustomItem::ApplyMinimalSize(Integer& MinWidth, Integer& MinHeight) {
  MinHeight = std::max(MinHeight, Scaled(FSizeMinimal->GetHeight(), FCurrentDpi));
  MinWidth = std::max(MinWidth, Scaled(FSizeMinimal->GetWidth(), FCurrentDpi));
  Single ratio;
  if (FKeepAspectRatioOnResize && GetAspectRatio(ratio)) {
    MinWidth = std::max(MinWidth, RoundHalfEven(MinHeight * Double(ratio)));
    MinHeight = RoundHalfEven(MinWidth / Double(ratio));
  }
  const TRect margins = GetScaledMargins();
  MinHeight += margins.Top + margins.Bottom;
  MinWidth += margins.Left + margins.Right;
}

const TZSELayoutCalculator& TZSELayoutCustomItem::GetCalculatorClass() const { return TZSELayoutCalculator::Default(); }

// A child that does not clip can draw past its own bounds, so its overflow counts as overflow of
// this item even when the child itself fits. This relies on the state of the children being up to
// date, which the order in Realign provides.
bool TZSELayoutCustomItem::HasChildrenOutOfBounds() {
  for (Integer i = 0; i < GetCount(); ++i) {
    TZSELayoutCustomItem* child = GetItem(i);
    if (!child->GetVisible()) continue;
    if (!FBounds.Contains(child->GetBounds())) return true;
    if (!child->FClipChildren && (child->FState & ZSELayoutStateOverflow)) return true;
  }
  return false;
}

bool TZSELayoutCustomItem::IsCalculating() const { return IsAnyCalculating() || (FParent && FParent->IsCalculating()); }

// While settings load, the stored size is left alone, so a value just read is not replaced by the
// current bounds.
void TZSELayoutCustomItem::StoreCurrentSize() {
  if (!(FState & ZSELayoutStateLoadingSettings)) FStoredSize = FBounds.Size();
}

void TZSELayoutCustomItem::LanguageChanged() {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->LanguageChanged();
}

void TZSELayoutCustomItem::SkinLoaded() {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->SkinLoaded();
}

// Hiding keeps the size and showing asks for it again: an item hidden at 200 by 50 requests 200 by
// 50 when it returns. Changes made during a layout pass are skipped, as the bounds are in motion
// then. A stored size of 0 by 0 raises no minimum.
void TZSELayoutCustomItem::VisibilityChanged() {
  if (IsCalculating()) return;
  if (FVisible)
    SetRequestedSize(FStoredSize);
  else
    StoreCurrentSize();
}

void TZSELayoutCustomItem::DrawContent(TZSERenderBuffer* Canvas, Integer Layer) {
  for (Integer i = 0; i < GetCount(); ++i) {
    TZSELayoutCustomItem* child = GetItem(i);
    if (child->GetVisible()) child->Draw(Canvas, Layer);
  }
}

bool TZSELayoutCustomItem::HitTestSelf(const TPoint& P) { return FVisible && FBounds.Contains(P); }

// Goes from the last child to the first, the reverse of the drawing order, so the child painted on
// top gets the point.
bool TZSELayoutCustomItem::HitTestChildren(TZSELayoutHitTestInfo& Info) {
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (GetItem(i)->HitTest(Info)) return true;
  return false;
}

// The list is created with the first child, so leaf items carry none. The notification is attached
// before the item is added, otherwise the first child would go unreported.
void TZSELayoutCustomItem::AddItem(TZSELayoutCustomItem* Item) {
  if (!FChildren) {
    FChildren = new TZSELayoutItemList(true);
    FChildren->SetOnNotify({this, &TZSELayoutCustomItem::ChildListNotify});
  }
  FChildren->Add(Item);
}

// Extract hands the item out without freeing it, so the caller decides what becomes of it. An
// emptied list is released again.
void TZSELayoutCustomItem::RemoveItem(TZSELayoutCustomItem* Item) {
  if (!FChildren) return;
  FChildren->Extract(Item);
  if (FChildren->GetCount() == 0) FreeAndNil(FChildren);
}

// The counter is shared by all trees. An unchanged stamp means that no child list has changed
// since it was read, while a changed one may come from another tree.
UInt64 TZSELayoutCustomItem::GetStructureStamp() { return StructureStamp.load(std::memory_order_relaxed); }

void TZSELayoutCustomItem::ChildListNotify(TObject*, TZSELayoutCustomItem* const&, TCollectionNotification) {
  StructureStamp.fetch_add(1, std::memory_order_relaxed);
  ChildrenChanged();
}

// Outside loading the renumbering ends with a structure change of its own, so both branches report
// one. During loading it would overwrite levels that earlier siblings have just read, and is left
// to Loaded.
void TZSELayoutCustomItem::ChildrenChanged() {
  if (FIsDestroyingItem) return;
  if (!(FState & ZSELayoutStateLoading))
    TZSELayoutAlignHelper::RecalculateAlignmentLevels(this);
  else
    Changed(ZSELayoutChangeStructure);
}

// Index is the final position and is clamped to the list: with three children, 10 means 2. An item
// that is not a child here is ignored.
void TZSELayoutCustomItem::MoveItem(TZSELayoutCustomItem* Item, Integer Index) {
  if (!FChildren) return;
  const Integer current = FChildren->IndexOf(Item);
  if (current < 0) return;
  Index = std::clamp(Index, 0, FChildren->GetCount() - 1);
  if (Index == current) return;
  TUpdateScope scope(this);
  // Extract and insert: the entry changes place without being freed.
  FChildren->ExtractByIndex(current);
  FChildren->Insert(Index, Item);
  Changed(ZSELayoutChangeStructure);
}

// Refuses the current parent, the item itself and its descendants, which would close a loop in the
// tree. A null Value passes for an attached item and detaches it.
bool TZSELayoutCustomItem::CanSetParent(TZSELayoutCustomItem* Value) {
  return Value != FParent && Value != this && !HasChild(Value, true);
}

void TZSELayoutCustomItem::ResetLayoutState() {
  FState &= ~(ZSELayoutStateLimitsCached | ZSELayoutStateLaidOut);
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->ResetLayoutState();
}

// Info.Item is set to this item before the children are asked, so a deeper hit replaces it.
// Children of an item that does not clip are tried even when the point lies outside its bounds. An
// item that does not claim hits may leave itself in Info.Item and still return false, so callers
// have to look at the result.
bool TZSELayoutCustomItem::HitTest(TZSELayoutHitTestInfo& Info) {
  const bool own = HitTestSelf(Info.Point);
  if (!FVisible || (!own && FClipChildren)) return own;
  if (own) Info.Item = this;
  const bool children = HitTestChildren(Info);
  return ClaimsHitTest() ? own || children : children;
}

void TZSELayoutCustomItem::Draw(TZSERenderBuffer* Canvas, Integer Layer) {
  // The clip is set up just for items whose content really sticks out. When ClipPush returns
  // false, nothing is drawn and nothing is popped. After a successful push the pop must also
  // happen when drawing raises, or later items would be drawn with the wrong clip.
  if (FClipChildren && (FState & ZSELayoutStateOverflow)) {
    TZSERenderBufferClipState saved;
    if (!Canvas->ClipPush(FBounds, saved)) return;
    try {
      DrawContent(Canvas, Layer);
    } catch (...) {
      Canvas->ClipPop(saved);
      throw;
    }
    Canvas->ClipPop(saved);
  } else {
    DrawContent(Canvas, Layer);
  }
}

// Searches this item first and then the children in order, ignoring case, so the first match wins.
// Item keeps its old value when nothing is found.
bool TZSELayoutCustomItem::FindItem(StringView Name, TZSELayoutCustomItem*& Item) {
  if (SameText(GetName(), Name)) {
    Item = this;
    return true;
  }
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->FindItem(Name, Item)) return true;
  return false;
}

TRect TZSELayoutCustomItem::GetScaledMargins() const {
  const TRect margins = FAlignmentMargins->GetValue();
  // Most items have none; the pass asks for them twice per item.
  if (margins == TRect() || FCurrentDpi == ZCLDefaultDPI) return margins;
  return ScaleRectByDPI(margins, FCurrentDpi);
}

// The ratio comes from the minimal size, where scaling both sides would not matter. A side below 1
// gives no ratio, which also rules out a division by zero, and Ratio is then not written.
bool TZSELayoutCustomItem::GetAspectRatio(Single& Ratio) const {
  const Integer w = FSizeMinimal->GetWidth(), h = FSizeMinimal->GetHeight();
  if (w < 1 || h < 1) return false;
  Ratio = Single(w) / Single(h);
  return true;
}

// The request works in two steps: it raises the minimum in CalculateContentSizeLimits, and the
// next SetBounds consumes it.
void TZSELayoutCustomItem::SetRequestedSize(const TSize& Size) {
  FRequestedSize = Size;
  FState |= ZSELayoutStateRequestedSize;
  Changed(ZSELayoutChangeSize);
}

void TZSELayoutCustomItem::ResetStoredSizes() {
  FStoredSize = TSize();
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->ResetStoredSizes();
}

// Children are loaded before their parent, and unnamed items are skipped because the section is
// built from the name: prefix A and item B give A.B. The flag stays up for the whole subtree and
// the refresh of the bindings, and is cleared on failure too, else StoreCurrentSize would stop
// working for good.
void TZSELayoutCustomItem::LoadSettingsTree(TZCLIniFile* Ini, const String& Prefix) {
  FState |= ZSELayoutStateLoadingSettings;
  try {
    for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->LoadSettingsTree(Ini, Prefix);
    if (!GetName().empty()) {
      LoadSettings(Ini, Prefix + u"." + GetName());
      GetBindings()->FullRefresh();
    }
  } catch (...) {
    FState &= ~ZSELayoutStateLoadingSettings;
    throw;
  }
  FState &= ~ZSELayoutStateLoadingSettings;
}

void TZSELayoutCustomItem::SaveSettingsTree(TZCLIniFile* Ini, const String& Prefix) {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->SaveSettingsTree(Ini, Prefix);
  if (!GetName().empty()) SaveSettings(Ini, Prefix + u"." + GetName());
}

// The loading flag makes AlignmentLevel be stored as read and puts off renumbering. Existing
// children are freed first, so loading replaces the subtree and does not merge into it.
void TZSELayoutCustomItem::LoadFromXML(TZCLXMLNode* Node, TZSESchema* Schema) {
  FState |= ZSELayoutStateLoading;
  try {
    FreeChildren();
    LoadProperties(Node, Schema);
    if (TZCLXMLNode* items = Node->FindNode(u"items")) {
      for (Integer i = 0; i < items->GetCount(); ++i) {
        TZCLXMLNode* node = items->GetNode(i);
        TClass cls = nullptr;
        // An unknown class skips the element with its subtree.
        if (!SchemaResolveClass(node, TZSELayoutCustomItem::StaticClass(), cls)) continue;
        TZSELayoutCustomItem* item = cls->Create<TZSELayoutCustomItem>();
        TScopeGuard freeItem([&] { Free(item); });
        // The name is set before the item has a parent, so the parent gets no ItemNameChanged for
        // it. The guard frees the item if naming fails, and is dismissed before SetParent because
        // the child list then takes ownership.
        item->SetName(Schema->GetName(node));
        freeItem.Dismiss();
        item->SetParent(this);
        // The item is read after it was attached, so it already has the DPI of its parent when its
        // properties arrive.
        item->LoadFromXML(node, Schema);
      }
    }
  } catch (...) {
    // On failure the children read so far stay, and Loaded still puts their levels in order before
    // the exception goes on.
    FState &= ~ZSELayoutStateLoading;
    Loaded();
    throw;
  }
  FState &= ~ZSELayoutStateLoading;
  Loaded();
}

void TZSELayoutCustomItem::LoadProperties(TZCLXMLNode* Node, TZSESchema* Schema) {
  Schema->LoadAnnotations(this, Node);
  if (TZCLXMLNode* properties = Node->FindNode(u"properties")) Schema->LoadProperties(this, properties);
}

void TZSELayoutCustomItem::SaveToXML(TZCLXMLNode* Node, TZSESchema* Schema) {
  SaveProperties(Node, Schema);
  if (GetCount() == 0) return;
  TZCLXMLNode* items = Node->Add(u"items");
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->SaveToXML(items->Add(u"item"), Schema);
}

// The class and the name written here are what LoadFromXML uses to create the item again. An empty
// properties node is removed, and LoadProperties accepts its absence.
void TZSELayoutCustomItem::SaveProperties(TZCLXMLNode* Node, TZSESchema* Schema) {
  Node->GetAttributes()->AddString(u"class", SchemaGetClassName(this));
  Node->GetAttributes()->AddString(u"name", GetName());
  Schema->SaveAnnotations(this, Node, true);
  TZCLXMLNode* properties = Node->Add(u"properties");
  Schema->SaveProperties(this, properties, Schema->GetObjectPath(this));
  XMLNodeFreeIfEmpty(properties, false);
}

void TZSELayoutCustomItem::SetName(const TComponentName& NewName) {
  if (NewName == GetName()) return;
  TZSECustomVisualItem::SetName(NewName);
  if (FParent) FParent->ItemNameChanged(this);
}

// Levels count within one alignment, so the old number has no meaning in the new group. An item at
// level 3 at the bottom that becomes left aligned is moved to the front of the left items.
// FAlignment must be set first, since the level is assigned among items of the current alignment.
void TZSELayoutCustomItem::SetAlignment(TZSELayoutAlignment Value) {
  if (Value == FAlignment) return;
  TUpdateScope scope(this);
  FAlignment = Value;
  SetAlignmentLevel(0);
  Changed(ZSELayoutChangeStructure);
}

void TZSELayoutCustomItem::SetAlignmentLevel(Integer Value) { TZSELayoutAlignHelper::SetAlignmentLevel(this, Value); }

// These setters raise a single change and so need no update scope. The change carries the size
// flag, which discards the cached limits up to the root.
#define ZSE_LAYOUT_SETTER(Name, Type, Field, Flags)  \
  void TZSELayoutCustomItem::Set##Name(Type Value) { \
    if (Value == Field) return;                      \
    Field = Value;                                   \
    Changed(Flags);                                  \
  }
ZSE_LAYOUT_SETTER(AllowResizeByHeight, bool, FAllowResizeByHeight, ZSELayoutChangeSize)
ZSE_LAYOUT_SETTER(AllowResizeByWidth, bool, FAllowResizeByWidth, ZSELayoutChangeSize)
ZSE_LAYOUT_SETTER(AutoHide, bool, FAutoHide, ZSELayoutChangeSize)
ZSE_LAYOUT_SETTER(AutoSize, bool, FAutoSize, ZSELayoutChangeSize)
ZSE_LAYOUT_SETTER(ClipChildren, bool, FClipChildren, ZSELayoutChangeSize)
ZSE_LAYOUT_SETTER(KeepAspectRatioOnResize, bool, FKeepAspectRatioOnResize, ZSELayoutChangeSize)
#undef ZSE_LAYOUT_SETTER

void TZSELayoutCustomItem::SetAutoHideParentSizeThreshold(Integer Value) {
  Value = std::max(Value, 0);
  if (Value == FAutoHideParentSizeThreshold) return;
  FAutoHideParentSizeThreshold = Value;
  Changed(ZSELayoutChangeSize);
}

void TZSELayoutCustomItem::SetLayoutDirection(TZSELayoutDirection Value) {
  if (Value == FLayoutDirection) return;
  TUpdateScope scope(this);
  FLayoutDirection = Value;
  // Changed clears cached limits upwards alone, so those below this item are cleared here. On the
  // root this call reports a change itself, and the scope joins it with the next one.
  ResetLayoutState();
  Changed(ZSELayoutChangeStructure);
}

void TZSELayoutCustomItem::SetParent(TZSELayoutCustomItem* Value) {
  if (!CanSetParent(Value)) return;
  // The old and the new tree each see the change within one update.
  TZSELayout* oldLayout = GetLayout();
  if (oldLayout) oldLayout->BeginUpdate();
  try {
    if (FParent) {
      TZSELayoutCustomItem* parent = FParent;
      // Unlinked before the removal, as in BeforeDestruction. The old tree learns of the change
      // from the notification of its child list.
      FParent = nullptr;
      parent->RemoveItem(this);
    }
    if (Value) {
      // The link is set before the item enters the list, so code reacting to the notification
      // finds the item attached. The DPI follows once the parent is known.
      FParent = Value;
      Value->AddItem(this);
      TakeParentDpi();
    }
    Changed(ZSELayoutChangeStructure);
  } catch (...) {
    if (oldLayout) oldLayout->EndUpdate();
    throw;
  }
  if (oldLayout) oldLayout->EndUpdate();
}

// The position is looked up in the parent's list, so it costs a search. An item without a parent
// gives -1.
Integer TZSELayoutCustomItem::GetZOrder() const {
  return FParent && FParent->FChildren ? FParent->FChildren->IndexOf(const_cast<TZSELayoutCustomItem*>(this)) : -1;
}

void TZSELayoutCustomItem::SetZOrder(Integer Value) {
  if (FParent) FParent->MoveItem(this, Value);
}

// ---- TZSELayoutItem ----------------------------------------------------------------------------------

void TZSELayoutItem::DeclareProperties(TClassDeclaration<TZSELayoutItem>& D) {
  using T = TZSELayoutItem;
  D.Property(u"Alignment", &T::GetAlignment, &T::SetAlignment).Default(laTop);
  // Alignment has to be applied before AlignmentLevel, since a change of alignment sets the level
  // back to 0.
  D.Property(u"AlignmentLevel", &T::GetAlignmentLevel, &T::SetAlignmentLevel).Default(0);
  D.Property(u"AlignmentMargins", &T::GetAlignmentMargins, &T::SetAlignmentMargins);
  D.Property(u"AutoHide", &T::GetAutoHide, &T::SetAutoHide).Default(false);
  D.Property(u"AutoHideParentSizeThreshold", &T::GetAutoHideParentSizeThreshold, &T::SetAutoHideParentSizeThreshold)
      .Default(0);
  D.Property(u"KeepAspectRatioOnResize", &T::GetKeepAspectRatioOnResize, &T::SetKeepAspectRatioOnResize).Default(false);
  D.Property(u"Parent", &T::GetParentItem, &T::SetParent).Stored(false);
  D.Property(u"ZOrder", &T::GetZOrder, &T::SetZOrder).Stored(false);
}

// ---- TZSELayoutTexture -------------------------------------------------------------------------------

TZSELayoutTexture::TZSELayoutTexture() {
  FColor = Create<TZCLResourceColor>(this);
  FTexture = Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSELayoutTexture::TextureChanged));
  FTexture->SetSupportedValues(TZSETextureAssignedValues{atavHitTest, atavCover, atavMask});
}

TZSELayoutTexture::~TZSELayoutTexture() {
  DropCache();
  Free(FTexture);
  Free(FColor);
}

void TZSELayoutTexture::BeforeDestruction() {
  // Detached before the teardown, so a late change of the texture does not call back into an item
  // that is being destroyed.
  FTexture->OnChange = nullptr;
  TZSELayoutItem::BeforeDestruction();
}

void TZSELayoutTexture::DeclareProperties(TClassDeclaration<TZSELayoutTexture>& D) {
  using T = TZSELayoutTexture;
  D.Property(u"Color", &T::GetColor, &T::SetColor);
  D.Property(u"Texture", &T::GetTexture, &T::SetTexture);
  D.Property(u"TextureDrawingState", &T::GetTextureDrawingState, &T::SetTextureDrawingState).Default(0);
}

void TZSELayoutTexture::RegisterPins() {
  TZSELayoutItem::RegisterPins();
  if (TZSEBindings* bindings = PinBindings()) {
    bindings->RegisterPinProperty(u"State", u"TextureDrawingState");
    bindings->RegisterPinProperty(u"Visibility", u"Visible");
  }
}

void TZSELayoutTexture::SetTextureDrawingState(Integer Value) {
  if (Value == FTextureDrawingState) return;
  FTextureDrawingState = Value;
  Changed(ZSELayoutChangeAppearance);
}

// When the bindings supply a value for Visibility they decide whether the item shows, and hiding
// it for lack of space would compete with them.
bool TZSELayoutTexture::CanAutoHide() {
  bool value;
  return !GetBindings()->GetDataAsBoolean(u"Visibility", value);
}

// The cheap test against the bounds comes first. The texture then gets the point relative to the
// item's corner and may refuse it, so parts of the rectangle can let a click through.
bool TZSELayoutTexture::HitTestSelf(const TPoint& P) {
  return TZSELayoutItem::HitTestSelf(P) && FTexture->HitTest(FBounds, P.X - FBounds.Left, P.Y - FBounds.Top);
}

// The frame size already belongs to the current DPI and is used unscaled. It is applied before the
// inherited step, so the ratio and the margins build on it.
void TZSELayoutTexture::ApplyMinimalSize(Integer& MinWidth, Integer& MinHeight) {
  const TSize frame = FTexture->GetFrameSize();
  MinWidth = std::max(MinWidth, Integer(frame.cx));
  MinHeight = std::max(MinHeight, Integer(frame.cy));
  TZSELayoutItem::ApplyMinimalSize(MinWidth, MinHeight);
}

void TZSELayoutTexture::DropCache() {
  Free(FCache);
  FCache = nullptr;
}

// The cache belongs to a mask painted for the old bounds and is dropped before the inherited code
// runs. TextureChanged does the same for a new texture.
void TZSELayoutTexture::BoundsChanged() {
  DropCache();
  TZSELayoutItem::BoundsChanged();
}

// The texture is scaled first, because the inherited call leads to new limits that read its frame
// size.
void TZSELayoutTexture::DpiChanged() {
  FTexture->SetTargetDPI(FCurrentDpi);
  TZSELayoutItem::DpiChanged();
}

void TZSELayoutTexture::TextureChanged(TObject*, TZSETexture*) {
  DropCache();
  // The texture's frame (at its DPI) as a minimum at 96 DPI.
  FSizeMinimal->SetContentSize(UnscaleSizeByDPI(FTexture->GetFrameSize(), FCurrentDpi));
  ResourceChanged(FTexture, FTexture);
}

// Layer 0 paints from back to front: colour, texture, children. Layer 1 visits the children first
// and puts the cover frame on top of them. A cover index outside the frames draws nothing.
void TZSELayoutTexture::DrawContent(TZSERenderBuffer* Canvas, Integer Layer) {
  if (Layer == 0) {
    const TAlphaColor color = FColor->GetValue();
    if (color != claNone && color != claDefault) Canvas->FillRect(FBounds, color);
    Canvas->DrawTexture(FBounds, FTexture, FTextureDrawingState, 255);
    TZSELayoutItem::DrawContent(Canvas, Layer);
  } else {
    TZSELayoutItem::DrawContent(Canvas, Layer);
    const Integer cover = FTexture->GetCoverFrameIndex();
    if (cover >= 0 && cover < FTexture->GetFrameCount()) Canvas->DrawTexture(FBounds, FTexture, cover, 255);
  }
}

// A mask covers both layers when it applies to all, and otherwise layer 1 alone. The callback
// names the inherited Draw, as calling this one would start the masking again without end.
void TZSELayoutTexture::Draw(TZSERenderBuffer* Canvas, Integer Layer) {
  if (FTexture->HasMask() && (FTexture->GetMaskMode() == tmmApplyToAll || Layer == 1)) {
    Canvas->PaintMasked(FBounds, FTexture, FTexture->GetMaskFrameIndex(), FCache, false,
                        [&](TZSERenderBuffer* Buffer) { TZSELayoutItem::Draw(Buffer, Layer); });
    return;
  }
  TZSELayoutItem::Draw(Canvas, Layer);
}

// ---- TZSELayout -------------------------------------------------------------------------------------

TZSELayout::TZSELayout(TComponent* AForm) : FForm(AForm) { FAlignment = laClient; }

bool TZSELayout::IsActuallyVisible() {
  // A docked form's window is hidden: its layout shows while its dock site does.
  if (auto* form = dynamic_cast<TZSEBaseForm*>(FForm); form && form->GetDocked()) {
    TZSELayoutDockSite* site = form->GetDockSite();
    return site && site->IsActuallyVisible();
  }
  IPtr<IZSELayoutHost> host;
  if (Supports(FForm, host)) return host->LayoutIsVisible();
  return FVisible;
}

// The way up ends here: the root has no parent and gives the rectangle to the form, if that is a
// layout host.
void TZSELayout::InvalidateRect(const TRect& R, bool Flag) {
  if (!FVisible || R.IsEmpty()) return;
  IPtr<IZSELayoutHost> host;
  if (Supports(FForm, host)) host->LayoutInvalidate(R);
}

// The inherited call clears the cached state before the flags are collected, so a handler started
// by Flush works with fresh limits. Without an open update the notification goes out at once.
void TZSELayout::Changed(Byte Flags, TZSELayoutCustomItem* Source) {
  TZSELayoutCustomItem::Changed(Flags, Source);
  FPendingChanges |= Flags;
  Flush();
}

void TZSELayout::SetDefaults() {
  TZSELayoutCustomItem::SetDefaults();
  FAlignment = laClient;
}

// A schema can change many colours, each with its own notification. The scope turns them into one
// OnChange.
void TZSELayout::ApplyColorSchema(const TZCLColorSchema& Schema) {
  TUpdateScope scope(this);
  TZSELayoutCustomItem::ApplyColorSchema(Schema);
}

void TZSELayout::ResetLayoutState() {
  TZSELayoutCustomItem::ResetLayoutState();
  Changed(ZSELayoutChangeStructure);
}

void TZSELayout::LoadFromXML(TZCLXMLNode* Node, TZSESchema* Schema) {
  TUpdateScope scope(this);
  // Defaults come before loading, so a property that SetDefaults covers and Node does not mention
  // loses the value of the previous skin.
  SetDefaults();
  // The root lives as long as its form, which the program keeps across skins: the links of the
  // skin before (or of a paste onto it) would otherwise stay with the next one.
  SetSchemaDefaults();
  TZSELayoutCustomItem::LoadFromXML(Node, Schema);
}

// Without resources or a form nothing happens, and an empty document leaves the present layout as
// it is.
void TZSELayout::LoadFromSkin(TZSESchema* Schema) {
  TZSESkinResources* resources = Schema->GetResources();
  if (!resources || !FForm) return;
  TObjectHolder<TZCLXMLDocument> document(resources->LoadDocument(FForm->GetName()));
  if (document->GetCount() > 0) LoadFromXML(document->GetNode(0), Schema);
}

void TZSELayout::SaveToSkin(TZSESchema* Schema) {
  TZSESkinResources* resources = Schema->GetResources();
  if (!resources || !FForm) return;
  // Declared before the scope, so that the tree is freed after it, in one sweep of its block.
  TObjectHolder<TZCLXMLDocument> document;
  {
    TZCLXMLBuildScope scope;
    document.Reset(Create<TZCLXMLDocument>());
    SaveToXML(document->Add(u"layout"), Schema);
  }
  resources->SaveSchema(FForm->GetName(), document.Get());
}

// The count does not fall below 0, so an extra call cannot unbalance later updates. Inner calls
// leave the flags waiting, and the outermost one sends them.
void TZSELayout::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Flush();
}

// The flags are taken and cleared before the handler runs. It may change the layout and come back
// here, and must then find its own new changes and not the old ones again.
void TZSELayout::Flush() {
  if (FPendingChanges == 0 || FUpdateCount > 0) return;
  const Byte flags = FPendingChanges;
  FPendingChanges = 0;
  if (OnChange) OnChange(this, flags);
}

// During an update the limits may still change, so the call just notes that a fit is due and
// leaves the bounds as they are. Otherwise Left and Top stay fixed and the far edges move: a width
// of 500 with a minimum of 600 becomes 600, and one of 900 with a maximum of 800 becomes 800. A
// limit of 0 is skipped.
void TZSELayout::BoundsFromSizeLimits(const TRect& R) {
  FFitPending = FUpdateCount > 0;
  if (FFitPending) return;
  const TZSESizeLimits limits = GetSizeLimits();
  TRect r = R;
  if (limits.MinWidth > 0) r.Right = std::max(r.Right, r.Left + limits.MinWidth);
  if (limits.MinHeight > 0) r.Bottom = std::max(r.Bottom, r.Top + limits.MinHeight);
  if (limits.MaxWidth > 0) r.Right = std::min(r.Right, r.Left + limits.MaxWidth);
  if (limits.MaxHeight > 0) r.Bottom = std::min(r.Bottom, r.Top + limits.MaxHeight);
  SetBounds(r);
}

// Nothing is drawn until the bounds are valid. Layer 1 starts after layer 0 is complete for the
// whole tree, so covers lie above the content of other items too.
void TZSELayout::DrawLayers(TZSERenderBuffer* Canvas) {
  if (!(FState & ZSELayoutStateLaidOut)) return;
  Draw(Canvas, 0);
  Draw(Canvas, 1);
}

// ---- TZSELayoutAlignHelper -------------------------------------------------------------------------

void TZSELayoutAlignHelper::CollectItems(TZCLListOf<TZSELayoutCustomItem*>& List, TZSELayoutCustomItem* Container,
                                         TZSELayoutAlignment Alignment, bool VisibleOnly) {
  // Entries already in the list keep their place, so a caller can gather several alignments one
  // after the other. Within this call, children with levels 1, 0, 1 come out as second, first,
  // third.
  const Integer first = List.GetCount();
  for (Integer i = 0; i < Container->GetCount(); ++i) {
    TZSELayoutCustomItem* child = Container->GetItem(i);
    if (child->FAlignment != Alignment || (VisibleOnly && !child->FVisible)) continue;
    // Insert before the first entry of this call with a greater level; equal levels keep child order.
    Integer at = List.GetCount();
    while (at > first && List[at - 1]->FAlignmentLevel > child->FAlignmentLevel) --at;
    List.Insert(at, child);
  }
}

void TZSELayoutAlignHelper::Renumber(TZCLListOf<TZSELayoutCustomItem*>& List) {
  for (Integer i = 0; i < List.GetCount(); ++i) List[i]->FAlignmentLevel = i;
}

// Turns the levels of each alignment into 0, 1, 2 and so on, keeping their order: 0, 5, 5 becomes
// 0, 1, 2. Hidden children are counted too, so they return to their place when shown. The
// container reports one change for all groups.
void TZSELayoutAlignHelper::RecalculateAlignmentLevels(TZSELayoutCustomItem* Container) {
  TZCLListOf<TZSELayoutCustomItem*> list;
  for (TZSELayoutAlignment alignment : {laTop, laBottom, laLeft, laRight, laClient}) {
    list.Clear();
    CollectItems(list, Container, alignment, false);
    Renumber(list);
  }
  Container->Changed(ZSELayoutChangeStructure);
}

// While the item loads, its level is taken as it is, since its siblings may not be there yet. A
// detached item, or one alone in its alignment, ignores the call.
void TZSELayoutAlignHelper::SetAlignmentLevel(TZSELayoutCustomItem* Item, Integer Value) {
  if (Value == Item->FAlignmentLevel) return;
  if (Item->FState & ZSELayoutStateLoading) {
    Item->FAlignmentLevel = Value;
    return;
  }
  TZSELayoutCustomItem* parent = Item->FParent;
  if (!parent) return;
  TZCLListOf<TZSELayoutCustomItem*> list;
  CollectItems(list, parent, Item->FAlignment, false);
  if (list.GetCount() < 2) return;
  list.Remove(Item);
  // Value is limited after the item was taken out: with three items two remain, so 10 becomes 2
  // and the item goes to the end, while a negative value puts it first. Renumber then closes the
  // gap it left.
  list.Insert(std::max(0, std::min(Value, list.GetCount())), Item);
  Renumber(list);
  parent->Changed(ZSELayoutChangeStructure);
}

// ---- routines ---------------------------------------------------------------------------------------

TZSELayoutCustomItem* FindCommonParent(TZSELayoutCustomItem* A, TZSELayoutCustomItem* B) {
  if (!A || !B) return nullptr;
  auto walk = [](TZSELayoutCustomItem* From, TZSELayoutCustomItem* Target) -> TZSELayoutCustomItem* {
    bool first = true;
    for (TZSELayoutCustomItem* p = From; p; p = p->GetParentItem(), first = false)
      if (p == Target || p->HasChild(Target, first)) return p;
    return nullptr;
  };
  if (TZSELayoutCustomItem* found = walk(A, B)) return found;
  return walk(B, A);
}

bool HasKeepAspectRatioInSubtree(TZSELayoutCustomItem* Item) {
  if (Item->GetKeepAspectRatioOnResize()) return true;
  for (Integer i = 0; i < Item->GetCount(); ++i)
    if (HasKeepAspectRatioInSubtree(Item->GetItem(i))) return true;
  return false;
}

// Shifts the origin so that the item's corner falls on Origin: for an item at (40, 20) drawn to
// (0, 0) the shift is (-40, -20). DrawContent is called directly, so the clip and mask of the
// item's own Draw are not applied. The origin is restored on failure as well, because the canvas
// belongs to the caller.
void DrawContentTo(TZSELayoutCustomItem* Item, TZSERenderBuffer* Canvas, const TPoint& Origin) {
  const TRect bounds = Item->GetBounds();
  const TPoint previous = Canvas->MoveOrigin(Origin.X - bounds.Left, Origin.Y - bounds.Top);
  try {
    Item->DrawContent(Canvas, 0);
    Item->DrawContent(Canvas, 1);
  } catch (...) {
    Canvas->RestoreOrigin(previous);
    throw;
  }
  Canvas->RestoreOrigin(previous);
}

void ZSELayoutInitialize() {
  // The value objects the items publish (nothing happens when they are declared already).
  RegisterPropertiesLazily<TZCLRect>();
  RegisterPropertiesLazily<TZSELayoutSize>();
  RegisterPropertiesLazily<TZSELayoutItem>();
  RegisterPropertiesLazily<TZSELayoutTexture>();
  RegisterPropertiesLazily<TZSELayout>();
  // These are the classes to be found by name. ZSELayoutFinalize takes back the same set, so a
  // class added here must be added there.
  RegisterClasses({TZSELayoutItem::StaticClass(), TZSELayoutTexture::StaticClass()});
}

void ZSELayoutFinalize() { UnRegisterClasses({TZSELayoutItem::StaticClass(), TZSELayoutTexture::StaticClass()}); }
