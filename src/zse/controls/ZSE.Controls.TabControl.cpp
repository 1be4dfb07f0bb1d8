/*
 * Shows a strip of tabs that mirrors the items of a service bound to the "Action" pin. The
 * service's callbacks and ReadService edit the tab list and pass flags to Changed, which gathers
 * them while an update lock is held, then recalculates area, tab bounds, snap keys and viewport in
 * that order. Tab bounds stay in content coordinates; painting and hit tests shift them by client
 * origin and viewport. Mouse, wheel and drop handlers only ask the service for a change.
 * Reordering and file drops share FDropInfo, the drag timers and FDragState (1 reordering, 2
 * cancelled, 0 neither).
 */
#include "zse/controls/ZSE.Controls.TabControl.h"

#include <algorithm>

#include "os/OS.DragDrop.h"
#include "os/OS.Gdi.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Timers.h"
#include "rtl/RTL.Streams.h"
#include "zse/providers/ZSE.Providers.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/core/ZEPH.Core.h"
#include "zse/engine/ZSE.Animations.h"

// Decides what the plain wheel does in MouseWheel; holding Ctrl gives the opposite of this
// setting.
bool ZSETabControlWheelSwitchesTabs = true;
// When false, AnimateTo sets the viewport at once instead of starting its timer.
bool ZSETabControlSmoothScrolling = true;

namespace {

const String PinAction = u"Action";
const String ServiceScrollDown = u"ScrollDown";
const String ServiceScrollUp = u"ScrollUp";
const String ServiceViewport = u"Viewport";
constexpr Cardinal SkinLoadedMessage = 0x200F;
// HoverTick fires this long after the drop position last changed, because UpdateDropInfo restarts
// the timer on every change.
constexpr Cardinal HoverActivationDelay = 1000;
constexpr Cardinal AutoScrollInterval = 200;
constexpr Cardinal AnimationInterval = 10;
constexpr Integer PanGesture = 260;
// Colours an unset font resolves to.
constexpr TAlphaColor UnsetFontColor = 0x00010203;

// Returns -1, 0 or 1, so that Snap can compare directions of movement without regard to distance.
Integer Sign(Integer V) { return (V > 0) - (V < 0); }

// Takes the control's tab service anew whenever the links are refreshed.
class TZSETabControlBindings : public TZSEBindings {
  ZCL_CLASS(TZSETabControlBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  // The service pointer and its tabs are given up before the links change and asked for again
  // afterwards. In between the control holds no pointer that the refresh could make stale.
  void BeforeRefresh() override { Control()->ReadService(false); }
  void AfterRefresh() override { Control()->ReadService(true); }

 private:
  // The unchecked cast relies on CreateBindings passing the tab control itself as owner; the
  // services below rely on the same from the control's constructor.
  TZSETabControl* Control() const { return static_cast<TZSETabControl*>(GetOwnerComponent()); }
};

// The base of the services the control offers about its own viewport.
class TZSETabControlService : public TZSEBindingProviderCustomService {
  ZCL_CLASS(TZSETabControlService, TZSEBindingProviderCustomService)
 public:
  explicit TZSETabControlService(TZSETabControl* AOwner) : TZSEBindingProviderCustomService(AOwner) {}

 protected:
  TZSETabControl* Control() const { return static_cast<TZSETabControl*>(FOwner); }
};

// "ScrollDown" (Direction 0) and "ScrollUp" (1): one key position back or forward.
class TZSETabControlServiceAction : public TZSETabControlService,
                                    public IZSEBindingServiceHint,
                                    public IZSEBindingServiceAccessibility,
                                    public IZSEBindingServiceAction {
  ZCL_CLASS(TZSETabControlServiceAction, TZSETabControlService)
  RTL_INTERFACES(TZSETabControlService, IZSEBindingServiceHint, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  TZSETabControlServiceAction(TZSETabControl* AOwner, Byte ADirection)
      : TZSETabControlService(AOwner), FDirection(ADirection) {}
  void Execute() override { Control()->ScrollByKey(FDirection); }
  // Scrolling back is offered while the first tab is not wholly visible, scrolling forward while
  // the last one is not. Without tabs neither is offered, which also keeps GetTab from being
  // called with index -1.
  bool GetAccessible() override {
    TZSETabControl* c = Control();
    if (c->GetTabCount() == 0) return false;
    return c->TabVisibility(c->GetTab(FDirection == 0 ? 0 : c->GetTabCount() - 1)) != 2;
  }
  String GetHint() override { return GetActionText(FDirection == 0 ? u"Tabs.ScrollDown" : u"Tabs.ScrollUp"); }

 private:
  Byte FDirection;
};

// "Viewport": the scroll range, in key positions while AutoAlignTabs is on, else in pixels.
class TZSETabControlServiceViewport : public TZSETabControlService,
                                      public IZSEBindingServiceActionScroll,
                                      public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSETabControlServiceViewport, TZSETabControlService)
  RTL_INTERFACES(TZSETabControlService, IZSEBindingServiceActionScroll, IZSEBindingServiceAccessibility)
 public:
  using TZSETabControlService::TZSETabControlService;
  // In key mode the range is 0 to the last key index with a page of 1, so three keys give Max 2,
  // and no keys give Max -1. In pixel mode Max is the length from the start of the first tab to
  // the end of the last and Page is the length of the tab area.
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step, Integer& Position) override {
    TZSETabControl* c = Control();
    Min = 0;
    if (c->GetTabsOptions()->GetAutoAlignTabs()) {
      Page = Step = 1;
      Position = c->GetKeyPositions().Nearest(c->GetViewport());
      Max = static_cast<Integer>(c->GetKeyPositions().size()) - 1;
    } else {
      Step = ScaleByDPI(5, c->GetCurrentDpi());
      const TRect area = c->GetTabArea();
      Page = c->GetVerticalLayout() ? area.Height() : area.Width();
      Position = c->GetViewport();
      Max = 0;
      if (c->GetTabCount() > 0) {
        const TRect first = c->GetTab(0)->Bounds, last = c->GetTab(c->GetTabCount() - 1)->Bounds;
        Max = c->GetVerticalLayout() ? last.Bottom - first.Top : last.Right - first.Left;
      }
    }
  }
  // The lock first brings a running animation to its end. Otherwise SetViewport would skip
  // snapping, and the next tick would overwrite the position set here.
  void SetPosition(Integer& Position) override {
    TZSETabControl* c = Control();
    TZSETabControlAnimationLock lock(c);
    if (c->GetTabsOptions()->GetAutoAlignTabs()) {
      const auto& keys = c->GetKeyPositions();
      // An index out of range leaves the viewport where it is.
      if (Position >= 0 && Position < static_cast<Integer>(keys.size())) c->SetViewport(keys[size_t(Position)]);
    } else {
      c->SetViewport(Position);
    }
    c->Invalidate();
  }
  // In key mode this takes at least two keys (1 - 0 >= 1). In pixel mode the content must be at
  // least as long as the area, so 300 pixels of tabs in an area of 250 can be scrolled.
  bool GetAccessible() override {
    Integer max, min, page, step, position;
    GetScrollInfo(max, min, page, step, position);
    return max - min >= page;
  }

 private:
  // Jumps instead of animating while held.
  struct TZSETabControlAnimationLock {
    // Lock and unlock are paired by scope, so the animation lock is released on every way out of
    // SetPosition.
    explicit TZSETabControlAnimationLock(TZSETabControl* C) : FControl(C) { FControl->LockViewportAnimation(); }
    ~TZSETabControlAnimationLock() { FControl->UnlockViewportAnimation(); }
    TZSETabControl* FControl;
  };
};

}  // namespace

// ---- layout helpers ----------------------------------------------------------------------------

Integer ZSETabControlFrame(Byte State, Integer FrameCount) {
  // Frames come in pairs, inactive then active: 0 and 1 plain, 2 and 3 hot, 4 and 5 playing, 6 and
  // 7 hot and playing. A skin with fewer frames falls back to a simpler pair. An active, hot,
  // playing tab gets frame 7 of 8, frame 5 of 6 and frame 3 of 4.
  const bool hot = State & ZSETabStateHot, playing = State & ZSETabStatePlaying;
  const Integer base = (State & ZSETabStateActive) ? 1 : 0;
  if (hot && playing && FrameCount > 7) return base + 6;
  if (playing && FrameCount > 5) return base + 4;
  if (!hot || FrameCount < 4) return base;
  return base + 2;
}

// Collects the viewport positions at which scrolling may rest, sorted and without duplicates. Tabs
// 0-100, 100-200 and 200-300 in a view of 250 first give 0, 100, 200; 200 is dropped because the
// rest already fits from 100, leaving 0, 100. With ShowPartiallyVisible the key 300 - 250 = 50 is
// added, and since the rest fits from there, the result is 0, 50.
TZSETabControlKeyPositions TZSETabControlKeyPositions::Calculate(const std::vector<std::pair<Integer, Integer>>& Tabs,
                                                                 Integer View, bool ShowPartiallyVisible) {
  TZSETabControlKeyPositions keys;
  for (const auto& tab : Tabs) keys.AddUnique(tab.first);
  // No tabs means no keys. This return must precede back() and front(), and it guarantees at least
  // one key for the loop below, whose size() - 1 would wrap around on an empty list.
  if (Tabs.empty()) return keys;
  const Integer content = Tabs.back().second - Tabs.front().first;
  if (ShowPartiallyVisible && content - View > 0) keys.AddUnique(content - View);
  std::sort(keys.begin(), keys.end());
  // Keys from which the rest of the content fits into the view are of no use.
  for (size_t i = keys.size() - 1; i >= 1; --i)
    if (View >= content - keys[i - 1]) keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
  return keys;
}

void TZSETabControlKeyPositions::AddUnique(Integer Value) {
  if (std::find(begin(), end(), Value) == end()) push_back(Value);
}

// Returns an index, not a position. On a tie the lower index wins because the comparison is
// strict, and an empty list gives 0, so callers must check for emptiness before using it to read a
// key. The Int64 keeps the difference of two extreme values from overflowing.
Integer TZSETabControlKeyPositions::Nearest(Integer Value) const {
  Integer best = 0;
  for (size_t i = 1; i < size(); ++i)
    if (std::abs(Int64((*this)[i]) - Value) < std::abs(Int64((*this)[size_t(best)]) - Value)) best = Integer(i);
  return best;
}

// Rounds a requested position to a key in the direction of travel, so that a small step never
// falls back to where it began. With keys 0, 100, 200 and Current 0, a request of 30 gives 100 and
// one of 120 gives 200, while exactly 100 stays 100. If Requested equals Current, the direction is
// 0 and the nearest key is taken.
Integer TZSETabControlKeyPositions::Snap(Integer Current, Integer Requested) const {
  if (empty()) return Requested;
  const Integer a = Nearest(Current);
  Integer b = Nearest(Requested);
  const Integer d = Sign(Requested - Current);
  // The index moves one further if the nearest key would mean no movement or the wrong direction,
  // or if it lies short of the request. The clamp below holds the result at the first or last key.
  if (Sign(b - a) != d || (Sign((*this)[size_t(b)] - Requested) != d && (*this)[size_t(b)] != Requested)) b += d;
  return (*this)[size_t(std::clamp(b, 0, Integer(size()) - 1))];
}

// Reads the playlist name out of configuration data that came with a drop. Null data, a missing
// entry and a handled exception all give an empty string.
String ZSETabControlDropName(TStream* ConfigData) {
  if (!ConfigData) return String();
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  String name;
  try {
    ini->LoadFromStream(ConfigData);
    name = ini->ReadString(u"ZEPH:Playlists", u"Name", String());
  } catch (const Exception&) {
    // Unreadable data carries no name: the drop still goes ahead.
    name.clear();
  }
  // Stands after the handler so that the INI object is freed whether or not loading raised an
  // Exception.
  Free(ini);
  return name;
}

// ---- options -----------------------------------------------------------------------------------

TZSETabControlOptions::TZSETabControlOptions(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
    : TZSEFonts(AOwner, AOnChange),
      FSkin(Create<TZSETexture>(AOwner, TZSETextureChangeEvent(this, &TZSETabControlOptions::SkinChanged))),
      FTextOffsets(Create<TZCLRect>(TNotifyEvent(this, &TZSETabControlOptions::PartChanged))),
      FTextOffsetsActive(Create<TZCLRect>(TNotifyEvent(this, &TZSETabControlOptions::PartChanged))) {
  // Of the optional texture values only the mask is enabled; TabAt consults the skin's hit test
  // for the shape of a tab.
  FSkin->SetSupportedValues(TZSETextureAssignedValues{atavMask});
}

TZSETabControlOptions::~TZSETabControlOptions() {
  Free(FTextOffsetsActive);
  Free(FTextOffsets);
  Free(FSkin);
}

void TZSETabControlOptions::DeclareProperties(TClassDeclaration<TZSETabControlOptions>& D) {
  using T = TZSETabControlOptions;
  // The position in this array is the index given to GetFontAt and SetFontAt. StateFont picks
  // fonts by these same numbers, so the order must not change without its table.
  const Char* fonts[] = {u"Font",        u"FontHot",           u"FontActive",           u"FontActiveHot",
                         u"FontPlaying", u"FontPlayingActive", u"FontPlayingActiveHot", u"FontPlayingHot"};
  for (Integer i = 0; i < 8; ++i) D.Property(fonts[i], i, &T::GetFontAt, &T::SetFontAt);
  D.Property(u"AutoAlignTabs", &T::GetAutoAlignTabs, &T::SetAutoAlignTabs).Default(true);
  D.Property(u"AutoSize", &T::GetAutoSize, &T::SetAutoSize).Default(false);
  D.Property(u"AutoSizeMaxWidth", &T::GetAutoSizeMaxWidth, &T::SetAutoSizeMaxWidth).Default(0);
  D.Property(u"FillTheWidth", &T::GetFillTheWidth, &T::SetFillTheWidth).Default(false);
  D.Property(u"IndentBetweenTabs", &T::GetIndentBetweenTabs, &T::SetIndentBetweenTabs).Default(0);
  D.Property(u"ShowPartiallyVisibleTabs", &T::GetShowPartiallyVisibleTabs, &T::SetShowPartiallyVisibleTabs)
      .Default(false);
  D.Property(u"Skin", &T::GetSkin, &T::SetSkin);
  D.Property(u"SkinFillMode", &T::GetSkinFillMode, &T::SetSkinFillMode).Default(pfmOverlay);
  D.Property(u"TextAlignment", &T::GetTextAlignment, &T::SetTextAlignment).Default(taCenter);
  D.Property(u"TextOffsets", &T::GetTextOffsets, &T::SetTextOffsets);
  D.Property(u"TextOffsetsActive", &T::GetTextOffsetsActive, &T::SetTextOffsetsActive);
  D.Property(u"ZOrderSorting", &T::GetZOrderSorting, &T::SetZOrderSorting).Default(tctzFromLeftAndRightToMain);
}

// A source of another class contributes only what TZSEFonts::Assign takes from it. The plain
// fields are written directly rather than through their setters, so they do not each cause a
// layout; the closing FullUpdate covers them all.
void TZSETabControlOptions::Assign(TPersistent* Source) {
  TZSEFonts::Assign(Source);
  auto* o = dynamic_cast<TZSETabControlOptions*>(Source);
  if (!o) return;
  FAutoAlignTabs = o->FAutoAlignTabs;
  FAutoSize = o->FAutoSize;
  FAutoSizeMaxWidth = o->FAutoSizeMaxWidth;
  FFillTheWidth = o->FFillTheWidth;
  FIndentBetweenTabs = o->FIndentBetweenTabs;
  FShowPartiallyVisibleTabs = o->FShowPartiallyVisibleTabs;
  FSkinFillMode = o->FSkinFillMode;
  FTextAlignment = o->FTextAlignment;
  FZOrderSorting = o->FZOrderSorting;
  FSkin->Assign(o->FSkin);
  FTextOffsets->Assign(o->FTextOffsets);
  FTextOffsetsActive->Assign(o->FTextOffsetsActive);
  FullUpdate();
}

// Gives null if the owner is not a tab control, which is why each caller tests the result before
// using it.
TZSETabControl* TZSETabControlOptions::Control() const { return dynamic_cast<TZSETabControl*>(GetOptionsOwner()); }

// Requests a new measurement of the tabs but, unlike FullUpdate, does not recompute the tab area
// or hold the animation lock.
void TZSETabControlOptions::TabsChanged() {
  if (TZSETabControl* c = Control()) c->Changed(TZSETabControl::ChangeTabs);
}

void TZSETabControlOptions::FullUpdate() {
  if (TZSETabControl* c = Control()) c->FullUpdate();
}

void TZSETabControlOptions::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  TabsChanged();
}

void TZSETabControlOptions::SetAutoSizeMaxWidth(Integer Value) {
  // Negative widths become 0, which MeasureTab takes as no limit. The value is stored unscaled and
  // scaled to the current DPI when measuring.
  Value = std::max(Value, 0);
  if (Value == FAutoSizeMaxWidth) return;
  FAutoSizeMaxWidth = Value;
  TabsChanged();
}

void TZSETabControlOptions::SetFillTheWidth(bool Value) {
  if (Value == FFillTheWidth) return;
  FFillTheWidth = Value;
  FullUpdate();
}

void TZSETabControlOptions::SetIndentBetweenTabs(Integer Value) {
  if (Value == FIndentBetweenTabs) return;
  FIndentBetweenTabs = Value;
  FullUpdate();
}

void TZSETabControlOptions::SetShowPartiallyVisibleTabs(bool Value) {
  if (Value == FShowPartiallyVisibleTabs) return;
  FShowPartiallyVisibleTabs = Value;
  FullUpdate();
}

void TZSETabControlOptions::SetSkinFillMode(TZSESkinFillMode Value) {
  if (Value == FSkinFillMode) return;
  FSkinFillMode = Value;
  // The fill mode affects painting only, so a repaint is enough and the layout is kept.
  if (TZSETabControl* c = Control()) c->Invalidate();
}

void TZSETabControlOptions::SetTextAlignment(TAlignment Value) {
  if (Value == FTextAlignment) return;
  FTextAlignment = Value;
  if (TZSETabControl* c = Control()) c->Invalidate();
}

void TZSETabControlOptions::SetZOrderSorting(TZSETabControlTabsZOrder Value) {
  if (Value == FZOrderSorting) return;
  FZOrderSorting = Value;
  // The paint order is rebuilt only along with the tab layout, so a repaint alone would still show
  // the old order.
  FullUpdate();
}

// ---- tab ---------------------------------------------------------------------------------------

TZSETabControlTab::~TZSETabControlTab() { TZSEAnimations::Stop(this); }

void TZSETabControlTab::Animate() {
  // A tick may come while the tab is being destroyed or the control is in the middle of an update,
  // when the tab's rectangle cannot be relied on. Otherwise only the tab's own rectangle is
  // repainted.
  if (GetIsDestroying() || FControl->IsUpdating()) return;
  FControl->InvalidateLocalRect(FControl->TabRect(this));
}

// ---- tab list ----------------------------------------------------------------------------------

Integer TZSETabControlTabList::IndexOf(const TZSETabControlTab* Tab) const {
  const auto it = std::find(begin(), end(), Tab);
  return it == end() ? -1 : static_cast<Integer>(it - begin());
}

// FOwnsTabs decides whether the tab is freed as well as removed. A tab that is not in the list is
// left untouched.
void TZSETabControlTabList::Remove(TZSETabControlTab* Tab) {
  const Integer index = IndexOf(Tab);
  if (index < 0) return;
  erase(begin() + index);
  if (FOwnsTabs) Free(Tab);
}

// NewIndex is the tab's position after the move, because it is applied once the tab has been taken
// out. In A B C D, Move(0, 2) leaves B C D and inserts at 2, giving B C A D. NewIndex is clamped
// to the shortened list, while CurIndex must already be valid.
void TZSETabControlTabList::Move(Integer CurIndex, Integer NewIndex) {
  TZSETabControlTab* tab = (*this)[size_t(CurIndex)];
  erase(begin() + CurIndex);
  insert(begin() + std::clamp(NewIndex, 0, Integer(size())), tab);
}

void TZSETabControlTabList::Clear() {
  if (FOwnsTabs)
    for (TZSETabControlTab* tab : *this) Free(tab);
  clear();
}

// ---- scroll animation --------------------------------------------------------------------------

TZSETabControlAnimationController::~TZSETabControlAnimationController() { Free(FTimer); }

// Snaps the target to a key, then either starts the timer or jumps. It jumps when a lock is held,
// smooth scrolling is off, a pan is running or the view is already at the target.
void TZSETabControlAnimationController::AnimateTo(Integer Target) {
  TZSETabControl* c = FControl;
  FTargetValue = c->FViewInfo->Keys.Snap(c->FViewInfo->Viewport, Target);
  if (FLockCount == 0 && ZSETabControlSmoothScrolling && !c->FPanning && FTargetValue != c->FViewInfo->Viewport) {
    // FTargetValue has been replaced above while the start value and end tick stay, so a second
    // request bends the running movement but does not lengthen it.
    if (FAnimating) return;  // the running animation heads for the new target
    FStartTick = GetTickCount64();
    FEndTick = FStartTick + Duration;
    FStartValue = c->FViewInfo->Viewport;
    if (!FTimer)
      FTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSETabControlAnimationController::Tick), AnimationInterval, false,
                                 false);
    FAnimating = true;
    FTimer->SetEnabled(true);
    return;
  }
  // Finish ends a running animation at the new target. If none was running, the viewport is still
  // unchanged and is set below.
  Finish();
  if (c->FViewInfo->Viewport == FTargetValue) return;
  c->FViewInfo->Viewport = FTargetValue;
  c->Changed(TZSETabControl::ChangeBounds);
}

// Interpolates linearly between start and target. From 0 to 200 with half the time gone it gives 0
// + 200 * 1/2 = 100. The time is capped at the end tick, so a late call cannot overshoot, and the
// first check keeps the divisor above zero.
Integer TZSETabControlAnimationController::GetValue() const {
  if (FEndTick <= FStartTick) return FTargetValue;
  const UInt64 now = std::min<UInt64>(GetTickCount64(), FEndTick);
  return FStartValue + MulDiv(FTargetValue - FStartValue, Integer(now - FStartTick), Integer(FEndTick - FStartTick));
}

// Before the end tick this only raises ChangeAnimation; Changed then fetches GetValue and moves
// the viewport.
void TZSETabControlAnimationController::Tick(TObject*) {
  if (GetTickCount64() < FEndTick)
    FControl->Changed(TZSETabControl::ChangeAnimation);
  else
    Finish();
}

void TZSETabControlAnimationController::Finish() {
  // Changed calls Finish whenever the layout changes, and Finish itself calls Changed. This test,
  // with the flag cleared before anything else, ends that circle.
  if (!FAnimating) return;
  // The timer stays (it may be in its own tick); it is only stopped.
  FAnimating = false;
  FTimer->SetEnabled(false);
  FControl->FViewInfo->Viewport = FTargetValue;
  FControl->ApplyViewport(FTargetValue, true);
  FControl->Changed(TZSETabControl::ChangeBounds);
  FControl->Invalidate();
}

// Locks are counted and may nest. Taking one completes a running animation at once, so the holder
// sees the final viewport.
void TZSETabControlAnimationController::Lock() {
  ++FLockCount;
  Finish();
}

// ---- control -----------------------------------------------------------------------------------

TZSETabControl::TZSETabControl(TComponent* AOwner)
    : TZSEControl(AOwner),
      FDragDropIndicator(Create<TZCLResourceColor>(this)),
      FDragDropIndicatorBorder(Create<TZCLResourceColor>(this)),
      FTabsOffset(Create<TZCLRect>(TNotifyEvent(this, &TZSETabControl::TabsOffsetChanged))),
      FOptions(Create<TZSETabControlOptions>(this, TZSEOptionsChangeEvent(this, &TZSETabControl::FontsChanged))),
      FViewInfo(Create<TZSETabControlViewInfo>(this)),
      FAnimation(Create<TZSETabControlAnimationController>(this)) {
  // Without a running core (tools, fuzzing) there is no skin-loaded message to hear.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    if (IZEPHServiceMessageDispatcher* dispatcher = core->GetDispatcher()) FHooked = dispatcher->Hook(this) == S_OK;
  // The provider has to be in place before the three RegisterService calls below, which go through
  // GetProvider.
  SetDelegateProvider(new TZSEBindingProvider(this));
  FDragDropIndicator->SetValue(0xFF000000);
  FDragDropIndicatorBorder->SetValue(0xFF000000);
  GetProvider()->RegisterService(ServiceScrollDown, Create<TZSETabControlServiceAction>(this, Byte(0)));
  GetProvider()->RegisterService(ServiceScrollUp, Create<TZSETabControlServiceAction>(this, Byte(1)));
  GetProvider()->RegisterService(ServiceViewport, Create<TZSETabControlServiceViewport>(this));
}

TZSETabControl::~TZSETabControl() {
  // The timers go first because their ticks call into the members released below.
  FreeAndNil(FHoverTimer);
  FreeAndNil(FAutoScrollTimer);
  // Only a hook that succeeded in the constructor is undone.
  if (FHooked) ProviderUnhookCore(this);
  // Taking the lock finishes a running animation, which writes to the view info and calls Changed.
  // It therefore has to come before the update lock and before either object is freed.
  LockViewportAnimation();
  ++FUpdateLock;  // the tabs go without another update
  FService = nullptr;
  // These pointers and the paint order refer to tabs that Tabs.Clear frees, so they are emptied
  // first.
  FActiveTab = FHotTab = FPlayingTab = FPressedTab = nullptr;
  FDropInfo = TZSETabControlDragDropHitTestInfo();
  FViewInfo->PaintOrder.clear();
  FViewInfo->Tabs.Clear();
  if (FBackgroundRegion) DeleteObject(FBackgroundRegion);
  Free(FDragDropIndicatorBorder);
  Free(FDragDropIndicator);
  Free(FOptions);
  Free(FTabsOffset);
  Free(FAnimation);
  Free(FViewInfo);
  // The provider goes last: the base's destruction may still notify through it.
  TZSEBindingProvider* provider = GetProvider();
  SetDelegateProvider(nullptr);
  Free(provider);
}

void TZSETabControl::DeclareProperties(TClassDeclaration<TZSETabControl>& D) {
  using T = TZSETabControl;
  D.Property(u"AllowFading", &T::GetAllowFading, &T::SetAllowFading).Default(true);
  D.Property(u"DragDropIndicator", &T::GetDragDropIndicator, &T::SetDragDropIndicator);
  D.Property(u"DragDropIndicatorBorder", &T::GetDragDropIndicatorBorder, &T::SetDragDropIndicatorBorder);
  D.Property(u"DragDropIndicatorIndent", &T::GetDragDropIndicatorIndent, &T::SetDragDropIndicatorIndent).Default(0);
  D.Property(u"TabsOffset", &T::GetTabsOffset, &T::SetTabsOffset);
  D.Property(u"TabsOptions", &T::GetTabsOptions, &T::SetTabsOptions);
  D.Property(u"VerticalLayout", &T::GetVerticalLayout, &T::SetVerticalLayout).Default(false);
  D.Property(u"SkinDrawingIndex", &T::GetSkinDrawingIndex, &T::SetSkinDrawingIndex).Default(0);
}

TZSECustomBindings* TZSETabControl::CreateBindings() { return Create<TZSETabControlBindings>(this); }

void TZSETabControl::RegisterPins() {
  TZSEControl::RegisterPins();
  // Lets the pin "SkinDrawingState" drive SkinDrawingIndex, which selects the background frame in
  // DrawBackground and DrawCover.
  if (TZSEBindings* bindings = PinBindings()) bindings->RegisterPinProperty(u"SkinDrawingState", u"SkinDrawingIndex");
}

void TZSETabControl::SetDragDropIndicator(TZCLResourceColor* Value) { FDragDropIndicator->Assign(Value); }

void TZSETabControl::SetDragDropIndicatorBorder(TZCLResourceColor* Value) { FDragDropIndicatorBorder->Assign(Value); }

void TZSETabControl::SetSkinDrawingIndex(Integer Value) {
  if (Value == FSkinDrawingIndex) return;
  FSkinDrawingIndex = Value;
  Invalidate();
}

void TZSETabControl::SetVerticalLayout(bool Value) {
  if (Value == FViewInfo->Vertical) return;
  FViewInfo->Vertical = Value;
  // A background that tiles along the other axis is switched to tile along this one.
  if (TZCLSkinImage* image = GetSkin()->GetCurrentImage()) {
    const TZCLSkinImageTiledAreasMode other = Value ? tpmHorizontal : tpmVertical;
    if (image->GetTiledAreasMode() == other) {
      // MakeUnique comes before the change so that a skin image in use elsewhere keeps its mode.
      // The image is fetched again afterwards because the earlier pointer may no longer be the
      // current one.
      GetSkin()->MakeUnique();
      if (TZCLSkinImage* own = GetSkin()->GetCurrentImage())
        own->SetTiledAreasMode(Value ? tpmVertical : tpmHorizontal);
    }
  }
  FullUpdate();
}

Integer TZSETabControl::Scaled(Integer Value) const {
  return ScaleByDPI(Value, const_cast<TZSETabControl*>(this)->GetCurrentDpi());
}

// Searches by the service's item pointer. Null is a normal result, which callers use to ignore
// items that have no tab.
TZSETabControlTab* TZSETabControl::FindTab(TObject* ID) const {
  for (TZSETabControlTab* tab : FViewInfo->Tabs)
    if (tab->ID == ID) return tab;
  return nullptr;
}

Integer TZSETabControl::IndexOfTab(TZSETabControlTab* Tab) const { return FViewInfo->Tabs.IndexOf(Tab); }

TRect TZSETabControl::GetTabArea() const { return FViewInfo->GetTabArea(); }

TRect TZSETabControl::TabRect(TZSETabControlTab* Tab) const { return FViewInfo->TabRect(Tab); }

Integer TZSETabControl::TabVisibility(TZSETabControlTab* Tab) const { return FViewInfo->TabVisibility(Tab); }

// A tab cut off by an edge is shown only while the view is moving or if the option allows it. At
// rest it is otherwise neither painted nor hit by TabAt.
bool TZSETabControl::IsTabShown(TZSETabControlTab* Tab) const {
  if (!Tab->Visible) return false;
  const Integer v = TabVisibility(Tab);
  return v == 2 || (v == 1 && (FPanning || IsAnimating() || FOptions->GetShowPartiallyVisibleTabs()));
}

// Walks the paint order backwards, so where tabs overlap the one painted last, on top, is hit.
// With UseSkin a point outside the skin's shape falls through to the tab beneath; drop tests pass
// false and use the whole rectangle.
TZSETabControlTab* TZSETabControl::TabAt(const TPoint& P, bool UseSkin) const {
  for (auto it = FViewInfo->PaintOrder.rbegin(); it != FViewInfo->PaintOrder.rend(); ++it) {
    TZSETabControlTab* tab = *it;
    if (!IsTabShown(tab)) continue;
    const TRect r = TabRect(tab);
    if (!PtInRect(r, P)) continue;
    if (UseSkin && !FOptions->GetSkin()->IsEmpty() && !FOptions->GetSkin()->HitTest(r, P.X, P.Y)) continue;
    return tab;
  }
  return nullptr;
}

Byte TZSETabControl::TabState(TZSETabControlTab* Tab) const {
  Byte state = 0;
  if (Tab == FHotTab) state |= ZSETabStateHot;
  if (Tab == FPlayingTab) state |= ZSETabStatePlaying;
  if (Tab == FActiveTab) state |= ZSETabStateActive;
  return state;
}

// Picks a base font from the active and playing states, then tries its hot version, then the base
// itself, then font 0. A hot active tab thus tries FontActiveHot (3), FontActive (2) and Font (0).
TZCLFont* TZSETabControl::StateFont(TZSETabControlTab* Tab) const {
  const Byte state = TabState(Tab);
  Integer base = 0;
  if ((state & ZSETabStateActive) && (state & ZSETabStatePlaying))
    base = 5;
  else if (state & ZSETabStateActive)
    base = 2;
  else if (state & ZSETabStatePlaying)
    base = 4;
  // The hot font of each pair.
  static const Integer HotOf[] = {1, 0, 3, 0, 7, 6};
  // A font counts as set only if its colour is neither 0 nor the marker colour, so a font that
  // differs in name or size alone is passed over.
  auto isSet = [](TZSEFont* F) {
    const TAlphaColor c = F->GetColor();
    return c != 0 && c != UnsetFontColor;
  };
  TZSEFont* font = FOptions->GetFontAt(0);
  if ((state & ZSETabStateHot) && isSet(FOptions->GetFontAt(HotOf[base])))
    font = FOptions->GetFontAt(HotOf[base]);
  else if (isSet(FOptions->GetFontAt(base)))
    font = FOptions->GetFontAt(base);
  return GetTempFont(font);
}

TRect TZSETabControl::TextOffsets(TZSETabControlTab* Tab) const {
  const TRect m = (Tab == FActiveTab ? FOptions->GetTextOffsetsActive() : FOptions->GetTextOffsets())->GetValue();
  return TRect(Scaled(m.Left), Scaled(m.Top), Scaled(m.Right), Scaled(m.Bottom));
}

// Without AutoSize the size is simply that of a skin frame. With it, a horizontal tab is as wide
// as the frame or the caption with its offsets, whichever is larger: frame 40, offsets 8 + 8 and
// text 60 give 76. The limit comes last, so a scaled limit of 70 cuts that to 70, and it can also
// go below the frame's width.
TSize TZSETabControl::MeasureTab(TZSETabControlTab* Tab) {
  TZSETexture* skin = FOptions->GetSkin();
  TSize size = skin->IsEmpty() ? TSize(0, 0) : skin->GetFrameSize();
  if (!FOptions->GetAutoSize()) return size;
  TCanvas* canvas = MeasureCanvas();
  // The font depends on the tab's state, which is why a change of the active or playing tab has to
  // measure the tabs again.
  canvas->GetFont()->Assign(StateFont(Tab));
  const TSize text = CanvasTextSize(canvas, FService ? FService->GetItemCaption(Tab->ID) : String());
  const TRect o = TextOffsets(Tab);
  if (!FViewInfo->Vertical) {
    size.cy = std::max(size.cy, FViewInfo->AreaSize.cy);
    size.cx = std::max(size.cx, o.Left + o.Right + text.cx);
    if (FOptions->GetAutoSizeMaxWidth() > 0) size.cx = std::min(size.cx, Scaled(FOptions->GetAutoSizeMaxWidth()));
  } else {
    size.cx = std::max(size.cx, FViewInfo->AreaSize.cx);
    TZCLSkinImage* image = skin->GetCurrentImage();
    // In the vertical layout the caption can increase the height only if the skin image has a
    // sizing mode other than the default; otherwise the frame's height stands.
    if (image && image->GetActualSizingMode() != ismDefault) size.cy = std::max(size.cy, o.Top + o.Bottom + text.cy);
  }
  return size;
}

// ---- view info ---------------------------------------------------------------------------------

TRect TZSETabControlViewInfo::GetTabArea() const {
  return TRect(ClientOrigin.X, ClientOrigin.Y, ClientOrigin.X + AreaSize.cx, ClientOrigin.Y + AreaSize.cy);
}

// Turns content coordinates into control coordinates. With an origin of 10 and a viewport of 50, a
// horizontal tab at 100-200 lies at 60-160.
TRect TZSETabControlViewInfo::TabRect(const TZSETabControlTab* Tab) const {
  TRect r = Tab->Bounds;
  r.Offset(ClientOrigin.X - (Vertical ? 0 : Viewport), ClientOrigin.Y - (Vertical ? Viewport : 0));
  return r;
}

// Returns 2 if both ends are in view, 1 if one is and 0 if neither is. In a view of 0-250 the tab
// 0-100 gives 2, 200-300 gives 1 and 300-400 gives 0. A point exactly on either edge of the view
// counts as inside.
Integer TZSETabControlViewInfo::TabVisibility(const TZSETabControlTab* Tab) const {
  const Integer vs = Viewport, ve = Viewport + ViewExtent();
  const bool start = TabStart(Tab) >= vs && TabStart(Tab) <= ve;
  const bool end = TabEnd(Tab) >= vs && TabEnd(Tab) <= ve;
  return start && end ? 2 : start || end ? 1 : 0;
}

// Lays the tabs out from 0 without regard to origin or viewport. Heights of 20 and 20 with an
// indent of 2 become 0-20 and 22-42 in the vertical layout. AreaSize must be up to date, since
// both the measuring and the snap keys use it.
void TZSETabControlViewInfo::Calculate() {
  TZSETabControlOptions* options = FControl->FOptions;
  const Integer indent = FControl->Scaled(options->GetIndentBetweenTabs());
  std::vector<TSize> sizes;
  sizes.reserve(Tabs.size());
  for (TZSETabControlTab* tab : Tabs) sizes.push_back(FControl->MeasureTab(tab));
  if (Vertical) {
    Integer top = 0;
    for (size_t i = 0; i < Tabs.size(); ++i) {
      Tabs[i]->Bounds = TRect(0, top, sizes[i].cx, top + sizes[i].cy);
      top += sizes[i].cy + indent;
    }
  } else {
    TZCLAutoSizeCalculator calculator;
    // The measured width serves as the starting size, and FillTheWidth decides whether a tab takes
    // part in sharing out the area's width. The final widths are read back from the calculator
    // below.
    for (const TSize& s : sizes) calculator.Add(s.cx, s.cx, 65535, options->GetFillTheWidth());
    calculator.AvailableSize = AreaSize.cx;
    calculator.Calculate();
    Integer left = 0;
    for (size_t i = 0; i < Tabs.size(); ++i) {
      const Integer width = calculator.GetItem(Integer(i))->Size;
      Tabs[i]->Bounds = TRect(left, 0, left + width, sizes[i].cy);
      left += width + indent;
    }
  }
  std::vector<std::pair<Integer, Integer>> extents;
  for (TZSETabControlTab* tab : Tabs) extents.emplace_back(TabStart(tab), TabEnd(tab));
  Keys = TZSETabControlKeyPositions::Calculate(extents, ViewExtent(), options->GetShowPartiallyVisibleTabs());
}

// Tabs later in the list cover earlier ones, so the active tab goes last. With five tabs and tab 2
// active the orders are 0 1 3 4 2 from left to right, 4 3 1 0 2 from right to left, and 0 1 4 3 2
// by default.
void TZSETabControlViewInfo::CalculatePaintOrder() {
  TZSETabControlOptions* options = FControl->FOptions;
  TZSETabControlTab* active = FControl->FActiveTab;
  PaintOrder.clear();
  const Integer n = static_cast<Integer>(Tabs.size()), a = Tabs.IndexOf(active);
  auto up = [&](Integer From, Integer To) {
    for (Integer i = From; i <= To; ++i) PaintOrder.push_back(Tabs[size_t(i)]);
  };
  auto down = [&](Integer From, Integer To) {
    for (Integer i = From; i >= To; --i) PaintOrder.push_back(Tabs[size_t(i)]);
  };
  // Without an active tab (a = -1) the same rules leave every tab to the second run.
  switch (options->GetZOrderSorting()) {
    case tctzFromLeftToRight:
      up(0, a - 1);
      up(a + 1, n - 1);
      break;
    case tctzFromRightToLeft:
      down(n - 1, a + 1);
      down(a - 1, 0);
      break;
    default:
      up(0, a - 1);
      down(n - 1, a + 1);
      break;
  }
  if (a >= 0) PaintOrder.push_back(active);
}

void TZSETabControlViewInfo::HitTestForReorder(const TPoint& P, TZSETabControlDragDropHitTestInfo& Info) {
  TZSETabControl* c = FControl;
  if (!c->FService || !c->FService->CanMoveItems()) return;
  TZSETabControlTab* tab = FControl->TabAt(P, false);
  // Hovering over the dragged tab itself is no target, so Info stays empty and releasing there
  // moves nothing.
  if (!tab || tab == c->FPressedTab) return;
  Integer index = Tabs.IndexOf(tab);
  const Integer k = Tabs.IndexOf(c->FPressedTab);
  const TRect r = TabRect(tab);
  const bool pastCentre = Vertical ? P.Y > (r.Top + r.Bottom) / 2 : P.X > (r.Left + r.Right) / 2;
  Info.Target = tab;
  // Index is the final position, counted with the pressed tab taken out, as Move counts it. In A B
  // C D with A dragged, the far half of C gives 2 (B C A D) and the near half gives 1 (B A C D).
  // With D dragged, the far half of B gives 2 (A B D C).
  if (index < k) {
    Info.Mode = pastCentre ? 2 : 1;
    if (pastCentre) ++index;
  } else {
    Info.Mode = pastCentre ? 2 : 1;
    if (!pastCentre) --index;
  }
  Info.Index = index;
  // Dropping next to the pressed tab can yield its present position, for example dragging B onto
  // the near half of C. The target is then cleared, so no indicator is drawn and no move is
  // requested.
  if (index == k) Info = TZSETabControlDragDropHitTestInfo();
}

void TZSETabControlViewInfo::HitTestForDrop(const TPoint& P, TZSETabControlDragDropHitTestInfo& Info) {
  TZSETabControlTab* tab = FControl->TabAt(P, false);
  if (!tab) return;
  TPoint c = P;
  // The point is moved into content coordinates, the reverse of TabRect, because it is compared
  // with Bounds.
  c.Offset(-ClientOrigin.X + (Vertical ? 0 : Viewport), -ClientOrigin.Y + (Vertical ? Viewport : 0));
  TRect inner = tab->Bounds;
  // A fifth at each end means beside the tab and the middle means onto it. For a tab at 0-100,
  // positions below 20 give mode 1 (before), from 80 on mode 2 (after), and those between give
  // mode 0.
  inner.Inflate(-tab->Bounds.Width() / 5, -tab->Bounds.Height() / 5);
  Info.Target = tab;
  const Integer p = Along(c);
  if (p < (Vertical ? inner.Top : inner.Left))
    Info.Mode = 1;
  else if (p >= (Vertical ? inner.Bottom : inner.Right))
    Info.Mode = 2;
  else
    Info.Mode = 0;
}

void TZSETabControlViewInfo::CalculateDropIndicator(TZSETabControlDragDropHitTestInfo& Info) {
  TZSETabControl* c = FControl;
  const Integer s4 = c->Scaled(4), s5 = c->Scaled(5), h = c->Scaled(1), e = c->Scaled(2);
  const Integer indent = c->Scaled(c->FDragDropIndicatorIndent);
  const TRect area = GetTabArea();
  // Builds a thin bar centred on the point and held inside the area less the indent. At a scale of
  // 1 the thickness is 2, so x = 100 gives 99-101. The std::max keeps the upper bound from falling
  // below the lower one in a very small area, which std::clamp does not permit.
  auto bar = [&](TPoint p) {
    if (!Vertical) {
      const Integer x = std::clamp(p.X - e / 2, area.Left + indent, std::max(area.Left + indent, area.Right - indent));
      return TRect(x, p.Y, x + e, p.Y + area.Height());
    }
    const Integer y = std::clamp(p.Y - e / 2, area.Top + indent, std::max(area.Top + indent, area.Bottom - indent));
    return TRect(p.X, y, p.X + area.Width(), y + e);
  };
  Info.Points.clear();
  Info.Polygon = false;
  // Without a target, new content would go to the end, so the bar stands behind the last tab. If
  // that tab is not wholly visible, the bar stands at the start of the area instead.
  if (!Info.Target) {
    TZSETabControlTab* last = Tabs.empty() ? nullptr : Tabs.back();
    if (last && TabVisibility(last) == 2) {
      const TRect r = TabRect(last);
      Info.Rect = bar(Vertical ? TPoint(r.Left, r.Bottom) : TPoint(r.Right, r.Top));
    } else {
      Info.Rect = bar(area.TopLeft());
    }
    return;
  }
  const TRect r = TabRect(Info.Target);
  if (Info.Mode == 0) {
    Info.Rect = r;
    return;
  }
  // Polygon tells DrawCover to fill the bar with the border colour instead of drawing a
  // see-through frame. The seven points form an arrow whose tip touches the middle of the bar: it
  // extends to the right for mode 1 and is mirrored to the left for mode 2.
  Info.Polygon = true;
  if (Info.Mode == 1) {
    Info.Rect = bar(r.TopLeft());
    const TPoint p(Info.Rect.Right, (Info.Rect.Top + Info.Rect.Bottom) / 2);
    Info.Points = {p,
                   TPoint(p.X + s5, p.Y - s5),
                   TPoint(p.X + s5, p.Y - h),
                   TPoint(p.X + s4 + s5, p.Y - h),
                   TPoint(p.X + s4 + s5, p.Y + h + 1),
                   TPoint(p.X + s5, p.Y + h + 1),
                   TPoint(p.X + s5, p.Y + s5)};
  } else {
    Info.Rect = bar(Vertical ? TPoint(r.Left, r.Bottom) : TPoint(r.Right, r.Top));
    const TPoint p(Info.Rect.Left, (Info.Rect.Top + Info.Rect.Bottom) / 2);
    Info.Points = {p,
                   TPoint(p.X - s5, p.Y - s5),
                   TPoint(p.X - s5, p.Y - h),
                   TPoint(p.X - s4 - s5, p.Y - h),
                   TPoint(p.X - s4 - s5, p.Y + h + 1),
                   TPoint(p.X - s5, p.Y + h + 1),
                   TPoint(p.X - s5, p.Y + s5)};
  }
}

// ---- change procedure --------------------------------------------------------------------------

void TZSETabControl::BeginUpdate() {
  // FUpdateLock is the control's own counter, kept beside the base's lock. While it is above zero,
  // Changed only collects flags.
  TZSEControl::BeginUpdate();
  ++FUpdateLock;
}

void TZSETabControl::EndUpdate() {
  --FUpdateLock;
  // Changed(0) adds no flag; it runs whatever was collected during the lock, and does nothing if
  // that was nothing.
  if (FUpdateLock == 0) Changed(0);
  TZSEControl::EndUpdate();
}

// Runs one update for all pending flags. Its own BeginUpdate makes nested calls only add flags,
// and the EndUpdate at the end processes those in another round. FPending is cleared before the
// work, so flags that arrive meanwhile are kept.
void TZSETabControl::Changed(Byte Flags) {
  FPending |= Flags;
  if (FPending == 0 || FUpdateLock > 0) return;
  BeginUpdate();
  const Byte pending = FPending;
  FPending = 0;
  const bool layout = pending & (ChangeBounds | ChangeTabs);
  if (layout) {
    // A running scroll and any cross-fades belong to the old layout: the fade frames were painted
    // for the old tab bounds. All of them are ended before the bounds change.
    FAnimation->Finish();
    for (TZSETabControlTab* tab : FViewInfo->Tabs) TZSEAnimations::Stop(tab);
  }
  // The area comes first because Calculate measures and computes the keys against AreaSize.
  // Offsets larger than the control give an area of 0, never a negative one.
  if (pending & ChangeBounds) {
    const TRect o = FTabsOffset->GetValue();
    FViewInfo->ClientOrigin = TPoint(Scaled(o.Left), Scaled(o.Top));
    FViewInfo->AreaSize = TSize(std::max(0, GetWidth() - Scaled(o.Left) - Scaled(o.Right)),
                                std::max(0, GetHeight() - Scaled(o.Top) - Scaled(o.Bottom)));
  }
  if (pending & ChangeTabs) {
    FViewInfo->Calculate();
    FViewInfo->CalculatePaintOrder();
  }
  // The snap comes after Calculate, so that the viewport settles on one of the new keys.
  if (layout) ApplyViewport(FViewInfo->Viewport, true);
  if (pending & ChangeAnimation) ApplyViewport(FAnimation->GetValue(), false);
  Invalidate();
  EndUpdate();
  // Reported only once the update has ended, so that whoever queries the scroll services in
  // response reads the finished layout. Animation steps alone are not reported.
  if (layout) ReportScrollServices();
}

void TZSETabControl::FullUpdate() {
  // Under the lock a running scroll is completed first and the new layout appears without
  // animating.
  LockViewportAnimation();
  Changed(ChangeBounds | ChangeTabs);
  UnlockViewportAnimation();
}

void TZSETabControl::ReportScrollServices() {
  GetProvider()->Changed(ServiceScrollDown);
  GetProvider()->Changed(ServiceScrollUp);
  GetProvider()->Changed(ServiceViewport);
}

void TZSETabControl::BoundsChanged() {
  TZSEControl::BoundsChanged();
  // Another size shares the width anew and changes the snap positions.
  FullUpdate();
}

// ---- viewport ----------------------------------------------------------------------------------

void TZSETabControl::ApplyViewport(Integer Value, bool Snap) {
  // When Value is the current viewport, this settles on the nearest key. While a pan or an
  // animation runs, positions between keys are let through.
  if (Snap && !FPanning && !IsAnimating()) Value = FViewInfo->Keys.Snap(FViewInfo->Viewport, Value);
  if (Snap && FViewInfo->Keys.empty() && !FPanning) Value = 0;
  FViewInfo->Viewport = Value;
}

// Moves without animation. The early return avoids an update, and with it another report to the
// scroll services, when the snapped position is the current one.
void TZSETabControl::SetViewport(Integer Value) {
  if (!FPanning && !IsAnimating()) Value = FViewInfo->Keys.Snap(FViewInfo->Viewport, Value);
  if (Value == FViewInfo->Viewport) return;
  FViewInfo->Viewport = Value;
  Changed(ChangeBounds);
}

// Direction 0 goes back and any other value goes forward. At either end the index is clamped to
// the present key, so AnimateTo finds nothing to do.
void TZSETabControl::ScrollByKey(Integer Direction) {
  if (FViewInfo->Tabs.empty() || FViewInfo->Keys.empty()) return;
  const Integer index = std::clamp(FViewInfo->Keys.Nearest(FViewInfo->Viewport) + (Direction == 0 ? -1 : 1), 0,
                                   Integer(FViewInfo->Keys.size()) - 1);
  FAnimation->AnimateTo(FViewInfo->Keys[size_t(index)]);
}

// Scrolls just far enough to show the tab's end, but never past its start. In a view of 0-250 the
// tab 200-300 asks for min(50, 200) = 50, while 100-500 asks for min(250, 100) = 100 and so begins
// at the view's edge. AnimateTo then snaps the position onward to a key.
void TZSETabControl::MakeTabVisible(TZSETabControlTab* Tab, bool Animate) {
  if (!Tab || TabVisibility(Tab) == 2) return;
  const Integer s = FViewInfo->TabStart(Tab), e = FViewInfo->TabEnd(Tab), vs = FViewInfo->Viewport,
                ve = FViewInfo->Viewport + FViewInfo->ViewExtent();
  Integer delta;
  if (s < vs)
    delta = s - vs;
  else if (ve >= e)
    delta = 0;
  else
    delta = std::min(e - ve, s - vs);
  if (delta == 0) return;
  // Under the lock AnimateTo jumps, so the same path serves both cases.
  if (!Animate) LockViewportAnimation();
  FAnimation->AnimateTo(FViewInfo->Viewport + delta);
  if (!Animate) UnlockViewportAnimation();
}

// ---- tabs and states ---------------------------------------------------------------------------

void TZSETabControl::SetActiveTab(TZSETabControlTab* Tab) {
  if (Tab == FActiveTab) return;
  // Both tabs change their look, so cross-fades painted for their former state are dropped.
  if (FActiveTab) TZSEAnimations::Stop(FActiveTab);
  if (Tab) TZSEAnimations::Stop(Tab);
  FActiveTab = Tab;
  // The active state alters the font, the text offsets and the paint order, so a repaint is not
  // enough. It comes before MakeTabVisible, which reads the tab's bounds.
  Changed(ChangeTabs | ChangeState);
  MakeTabVisible(FActiveTab, true);
}

void TZSETabControl::SetPlayingTab(TZSETabControlTab* Tab) {
  if (Tab == FPlayingTab) return;
  FPlayingTab = Tab;
  Changed(ChangeTabs | ChangeState);
}

void TZSETabControl::SetHotTab(TZSETabControlTab* Tab) {
  if (Tab == FHotTab) return;
  // A hint on display belongs to the tab that is losing the hot state.
  if (Application) Application->CancelHint();
  TZSETabControlTab* old = FHotTab;
  if (old && !old->Bounds.IsEmpty() && CanAnimate()) {
    // Only the tab that loses the hot state fades; the new hot tab changes at once.
    TZSEAnimations::Stop(old);
    auto* animation = new TZSEAnimation(old, new TZCLAnimatorCrossFade(), -1, ateLinear);
    // PaintTab takes the look from FHotTab, so the first frame must be painted before the
    // assignment and the second after it.
    animation->GetFrame1()->PaintInto(old->Bounds, [&](TZSERenderBuffer* B) { PaintTab(B, old); });
    FHotTab = Tab;
    animation->GetFrame2()->PaintInto(old->Bounds, [&](TZSERenderBuffer* B) { PaintTab(B, old); });
    animation->Run();
  } else {
    FHotTab = Tab;
  }
  Changed(ChangeState);
}

void TZSETabControl::ReadActiveAndPlaying() {
  SetActiveTab(FService ? FindTab(FService->GetActiveItem()) : nullptr);
  SetPlayingTab(FService ? FindTab(FService->GetPlayingItem()) : nullptr);
}

void TZSETabControl::RemoveTab(TZSETabControlTab* Tab) {
  if (Tab == FActiveTab) FActiveTab = nullptr;
  if (Tab == FHotTab) FHotTab = nullptr;
  if (Tab == FPlayingTab) FPlayingTab = nullptr;
  if (Tab == FPressedTab) FPressedTab = nullptr;
  if (Tab == FDropInfo.Target) FDropInfo = TZSETabControlDragDropHitTestInfo();
  FViewInfo->PaintOrder.Remove(Tab);
  FViewInfo->Tabs.Remove(Tab);
  FullUpdate();
}

void TZSETabControl::ReadService(bool Take) {
  // Removing and adding tabs each request a full update; the lock merges them into one at
  // EndUpdate.
  BeginUpdate();
  FService = nullptr;
  while (!FViewInfo->Tabs.empty()) RemoveTab(FViewInfo->Tabs.back());
  if (Take && GetBindings()->GetService(PinAction, FService)) {
    FService->EnumItems([this](TObject* Item) { ItemAdded(Item); });
    // With null no tab is matched, so this call only reads the active and playing items of the new
    // service.
    ItemsChanged(nullptr);
  }
  EndUpdate();
}

void TZSETabControl::ItemAdded(TObject* Item) {
  // An item that already has a tab is ignored, so a repeated notice does not create a duplicate.
  if (!FService || FindTab(Item)) return;
  FViewInfo->Tabs.push_back(Create<TZSETabControlTab>(this, Item));
  FullUpdate();
}

void TZSETabControl::ItemsChanged(TObject* Item) {
  if (!FService) return;
  if (TZSETabControlTab* tab = FindTab(Item)) {
    // Visibility is noted before the new layout. A tab the user could see is kept in view if it
    // moves or grows, while one that was scrolled out does not pull the view to it.
    const bool wasVisible = TabVisibility(tab) > 0;
    Changed(ChangeTabs);
    if (wasVisible) MakeTabVisible(tab, true);
  }
  ReadActiveAndPlaying();
}

void TZSETabControl::ItemChanged(TObject* Item) {
  if (FService) MakeTabVisible(FindTab(Item), true);
}

void TZSETabControl::ItemMoved(TObject* Item, Integer NewIndex) {
  TZSETabControlTab* tab = FService ? FindTab(Item) : nullptr;
  if (!tab) return;
  FViewInfo->Tabs.Move(IndexOfTab(tab), NewIndex);
  Changed(ChangeTabs);
}

void TZSETabControl::ItemRemoved(TObject* Item) {
  BeginUpdate();
  while (TZSETabControlTab* tab = FindTab(Item)) RemoveTab(tab);
  EndUpdate();
}

void TZSETabControl::CoreMessage(Cardinal Message, Integer, void*, HRESULT&) {
  if (Message == SkinLoadedMessage) MakeTabVisible(FActiveTab, false);
}

// Only passes the wish on to the service; FActiveTab changes when ReadActiveAndPlaying next reads
// the service's answer.
void TZSETabControl::Activate(TZSETabControlTab* Tab, Integer Direction) {
  if (Tab && FService) FService->SetActiveItem(Tab->ID, Direction);
}

// ---- painting ----------------------------------------------------------------------------------

void TZSETabControl::DrawBackground(TZSERenderBuffer* Target) {
  // In replace mode nothing is drawn yet. The region starts as the whole client area, DrawContent
  // cuts out each shown tab and DrawCover fills the rest, so the background skin never lies
  // beneath a tab. A region left from a pass without DrawCover is deleted first.
  if (FOptions->GetSkinFillMode() == pfmReplace) {
    if (FBackgroundRegion) DeleteObject(FBackgroundRegion);
    FBackgroundRegion = CreateRectRgnIndirect(GetClientRect());
    return;
  }
  if (!GetSkin()->IsEmpty()) Target->DrawTexture(GetClientRect(), GetSkin(), FSkinDrawingIndex, 255);
}

void TZSETabControl::DrawContent(TZSERenderBuffer* Target) {
  TZSERenderBufferClipState clip;
  TRect clipBox;
  if (!Target->ClipPush(GetTabArea(), clip, &clipBox)) return;
  // The same shift as in TabRect. With the origin moved by it, tabs are painted at their content
  // bounds, and the clip box is moved the opposite way so that both can be compared.
  const TPoint shift(FViewInfo->ClientOrigin.X - (FViewInfo->Vertical ? 0 : FViewInfo->Viewport),
                     FViewInfo->ClientOrigin.Y - (FViewInfo->Vertical ? FViewInfo->Viewport : 0));
  const TPoint origin = Target->MoveOrigin(shift.X, shift.Y);
  clipBox.Offset(-shift.X, -shift.Y);
  for (TZSETabControlTab* tab : FViewInfo->PaintOrder) {
    if (!IsTabShown(tab)) continue;
    // The cut uses control coordinates, as the region does, and comes before the clip test, so
    // even a tab outside the clip box is kept free of the background.
    if (FBackgroundRegion) {
      const TRect r = TabRect(tab);
      HRGN cut = CreateRectRgnIndirect(r);
      CombineRgn(FBackgroundRegion, FBackgroundRegion, cut, RGN_DIFF);
      DeleteObject(cut);
    }
    TRect meet;
    if (!IntersectRect(meet, tab->Bounds, clipBox)) continue;
    // A running cross-fade draws its own frames; PaintTab is used only when there is none for the
    // tab.
    if (!TZSEAnimations::Draw(tab, Target, tab->Bounds)) PaintTab(Target, tab);
  }
  Target->RestoreOrigin(origin);
  Target->ClipPop(clip);
}

// Paints at the tab's content bounds, so the caller has to set the origin. SetHotTab uses it too,
// to record the two frames of a fade.
void TZSETabControl::PaintTab(TZSERenderBuffer* Target, TZSETabControlTab* Tab) {
  TZSETexture* skin = FOptions->GetSkin();
  if (!skin->IsEmpty())
    Target->DrawTexture(Tab->Bounds, skin, ZSETabControlFrame(TabState(Tab), skin->GetFrameCount()), 255);
  const String caption = FService ? FService->GetItemCaption(Tab->ID) : String();
  if (caption.empty()) return;
  const TRect o = TextOffsets(Tab);
  const TRect text(Tab->Bounds.Left + o.Left, Tab->Bounds.Top + o.Top, Tab->Bounds.Right - o.Right,
                   Tab->Bounds.Bottom - o.Bottom);
  Target->DrawText(text, caption, StateFont(Tab), FOptions->GetTextAlignment(), taVerticalCenter, true);
}

void TZSETabControl::DrawCover(TZSERenderBuffer* Target) {
  if (FBackgroundRegion) {
    // The handle is taken out of the member first, so it is deleted exactly once even if
    // FillRegion throws, and the next pass starts without a region.
    HRGN region = FBackgroundRegion;
    FBackgroundRegion = nullptr;
    try {
      if (!GetSkin()->IsEmpty()) Target->FillRegion(GetClientRect(), region, 0, GetSkin(), FSkinDrawingIndex);
    } catch (...) {
      DeleteObject(region);
      throw;
    }
    DeleteObject(region);
  }
  TZSEControl::DrawCover(Target);
  if (FDropInfo.Rect.IsEmpty() && FDropInfo.Points.size() < 2) return;
  const TAlphaColor border = FDragDropIndicatorBorder->GetValue();
  if (!FDropInfo.Rect.IsEmpty()) {
    if (FDropInfo.Polygon) {
      Target->FillRect(FDropInfo.Rect, border);
    } else {
      TAlphaColor fill = FDragDropIndicator->GetValue();
      // An opaque highlight would hide the tab: it is drawn see-through.
      if ((fill >> 24) == 255) fill = (fill & 0x00FFFFFF) | 0x32000000;
      Target->FillRect(FDropInfo.Rect, fill);
      Target->DrawFrame(FDropInfo.Rect, border, 1);
    }
  }
  if (FDropInfo.Points.size() >= 2) Target->FillPolygon(FDropInfo.Points, border);
}

// ---- mouse, wheel and gestures -----------------------------------------------------------------

bool TZSETabControl::HasContextMenu(Integer Button) {
  // Pin "Action" is the tab source, never a menu of a click.
  return Button == 1 && TZSEControl::HasContextMenu(Button);
}

TComponent* TZSETabControl::GetPopupComponent(const TPoint& P) {
  return TabAt(P, true) ? nullptr : static_cast<TComponent*>(this);
}

Integer TZSETabControl::GetDragMode(const TPoint& P) { return TabAt(P, true) ? 1 : 3; }

void TZSETabControl::GetGestures(Integer& Gestures, Integer& Options) {
  // Pan, along the layout axis only (option bits as the layout's scroll view reads them:
  // 1 vertical, 2 horizontal).
  Gestures = 2;
  Options = FViewInfo->Vertical ? 1 : 2;
}

void TZSETabControl::Gesture(const TGestureEventInfo& Info) {
  if (Info.GestureID != PanGesture) return;
  // The first event only stores the starting point, as there is no distance to scroll yet.
  if (Info.Flags.Contains(gfBegin)) {
    FPanPoint = Info.Location;
    return;
  }
  FPanning = true;
  // Each event moves by the distance since the last one. A finger going from 100 to 70 gives -30
  // and scrolls the viewport 30 forward, so the content follows the finger.
  const Integer delta = FViewInfo->Along(Info.Location) - FViewInfo->Along(FPanPoint);
  FPanPoint = Info.Location;
  if (delta != 0) SetViewport(FViewInfo->Viewport - delta);
  if (Info.Flags.Contains(gfEnd)) {
    // FPanning is cleared before ApplyViewport, which would otherwise leave the view between two
    // keys.
    FPanning = false;
    ApplyViewport(FViewInfo->Viewport, true);
    Changed(ChangeBounds);
  }
}

void TZSETabControl::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  if (!Shift.Contains(ssDouble)) {
    if (Button == mbLeft) {
      FDragState = 0;
      // Remembers the tab for a possible drag; MouseMove starts it. A double press leaves this
      // alone, so the second press of a double click does not begin a reorder.
      FPressedTab = TabAt(P, true);
    }
    return;
  }
  if (TZSEDesigner::IsDesigning() || !FService) return;
  TZSETabControlTab* tab = TabAt(P, true);
  if (Button != mbLeft) {
    // A double press reaches this point: middle closes the tab, left on empty space asks for a new
    // item, and left on a tab closes it if it is active and the service wants that, or else
    // activates it.
    if (Button == mbMiddle && tab) FService->CloseItem(tab->ID);
  } else if (!tab) {
    FService->NewItem();
  } else if (tab == FActiveTab && FService->IsActiveItemClickClosing()) {
    FService->CloseItem(tab->ID);
  } else {
    Activate(tab);
  }
}

void TZSETabControl::MouseMove(TShiftState Shift, const TPoint& P) {
  if (FDragState == 0 && FPressedTab) {
    const TPoint press = GetPressPoint();
    const Integer threshold = ScaleByDPI(GetSystemMetrics(SM_CXDRAG), GetCurrentDpi());
    // The larger of the two distances counts. With a threshold of 4, a move of 3 across and 4 down
    // starts the drag.
    if (std::max(std::abs(P.X - press.X), std::abs(P.Y - press.Y)) >= threshold) {
      FDragState = 1;
      StartDragTimers();
    }
  }
  if (FDragState == 1) UpdateDropInfo(P);
  // During a drag, and after it is cancelled but before the button is released, neither the hot
  // tab nor the base class follows the mouse.
  if (FDragState != 0) return;
  SetHotTab(TabAt(P, true));
  SetCursor(FHotTab && FHotTab != FActiveTab ? crHandPoint : crDefault);
  TZSEControl::MouseMove(Shift, P);
}

void TZSETabControl::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseUp(Button, Shift, P);
  if (FDragState != 0) {
    // The move is requested only for a drag that was not cancelled and has a target. It must come
    // before EndDrag, which clears both FPressedTab and FDropInfo.
    if (FDragState == 1 && FDropInfo.Target && FPressedTab && FService)
      FService->MoveItem(FPressedTab->ID, FDropInfo.Index);
    EndDrag();
    return;
  }
  FPressedTab = nullptr;
  TZSETabControlTab* tab = TabAt(P, true);
  if (!tab || !FService) return;
  if (Button == mbMiddle) {
    if (!TZSEDesigner::IsDesigning()) FService->CloseItem(tab->ID);
  } else {
    // Reached by the release of any button but the middle one, so a right click activates the tab
    // as well.
    Activate(tab);
  }
}

void TZSETabControl::MouseLeave(const TPoint& P) {
  TZSEControl::MouseLeave(P);
  SetHotTab(nullptr);
}

void TZSETabControl::Dispatch(TMessage& Message) {
  // State 2 keeps the gesture alive but cancelled: MouseUp then ends the drag without moving the
  // tab or treating the release as a click.
  if (Message.Msg == CM_CANCELMODE && FDragState == 1) FDragState = 2;
  TZSEControl::Dispatch(Message);
}

void TZSETabControl::MouseWheel(TShiftState Shift, bool Up) {
  if (GetTabCount() < 2) return;
  // With the switch on, the plain wheel changes tabs and Ctrl scrolls; with it off, it is the
  // other way round. During a drag the wheel always scrolls, so the active tab stays put.
  if (FDragState != 0 || Shift.Contains(ssCtrl) == ZSETabControlWheelSwitchesTabs) {
    ScrollByKey(Up ? 0 : 1);
    return;
  }
  // Without an active tab counting starts at 0, so a turn down activates the second tab. There is
  // no wrapping at either end.
  const Integer i = std::max(IndexOfTab(FActiveTab), 0);
  if (Up && i > 0)
    Activate(FViewInfo->Tabs[size_t(i - 1)], -1);
  else if (!Up && i < GetTabCount() - 1)
    Activate(FViewInfo->Tabs[size_t(i + 1)], 1);
}

void TZSETabControl::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSEControl::GetHint(P, Data);
  if (FHotTab && FService && TabAt(P, true) == FHotTab) Data.Text = FService->GetItemHint(FHotTab->ID);
}

// ---- drags -------------------------------------------------------------------------------------

void TZSETabControl::StartDragTimers() {
  if (!FHoverTimer)
    FHoverTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSETabControl::HoverTick), HoverActivationDelay, true, false);
  if (!FAutoScrollTimer)
    FAutoScrollTimer =
        Create<TZCLTimer>(TNotifyEvent(this, &TZSETabControl::AutoScrollTick), AutoScrollInterval, true, false);
  FHoverTimer->SetEnabled(true);
  FAutoScrollTimer->SetEnabled(true);
}

// Ends a reorder as well as a drop from outside. Callers that still need FDropInfo must read it
// before this.
void TZSETabControl::EndDrag() {
  // The timers are only stopped: one of them may be in its own tick.
  if (FHoverTimer) FHoverTimer->SetEnabled(false);
  if (FAutoScrollTimer) FAutoScrollTimer->SetEnabled(false);
  FDropInfo = TZSETabControlDragDropHitTestInfo();
  FPressedTab = nullptr;
  FDragState = 0;
  SetCursor(crDefault);
  Invalidate();
}

void TZSETabControl::HoverTick(TObject*) {
  // Applies only to drops from outside, where holding still over a tab opens it; while a tab is
  // being reordered the active tab is not changed.
  if (FDragState == 0 && FDropInfo.Target) Activate(FDropInfo.Target);
}

void TZSETabControl::AutoScrollTick(TObject*) {
  // The scroll zones are 20 scaled units deep at both ends. For an area of 0-300 at a scale of 1,
  // positions 0-19 scroll back and 280-299 forward. The last known point is used because the
  // pointer may rest there without sending any events.
  const Integer depth = Scaled(20);
  const TRect area = GetTabArea();
  const Integer p = FViewInfo->Along(FLastDragPoint);
  const Integer start = FViewInfo->Vertical ? area.Top : area.Left,
                end = FViewInfo->Vertical ? area.Bottom : area.Right;
  if (p >= start && p < start + depth) {
    ScrollByKey(0);
    // Scrolling moves the tabs under a resting pointer, so target and indicator are worked out
    // again.
    UpdateDropInfo(FLastDragPoint);
  } else if (p >= end - depth && p < end) {
    ScrollByKey(1);
    UpdateDropInfo(FLastDragPoint);
  }
}

void TZSETabControl::UpdateDropInfo(const TPoint& P) {
  const TZSETabControlDragDropHitTestInfo old = FDropInfo;
  FDropInfo = TZSETabControlDragDropHitTestInfo();
  FLastDragPoint = P;
  TRect inner = GetClientRect();
  // A scaled margin of 4 along the control's edge never yields a target.
  inner.Inflate(-Scaled(4), -Scaled(4));
  if (PtInRect(inner, P)) {
    if (FDragState == 1)
      FViewInfo->HitTestForReorder(P, FDropInfo);
    else
      FViewInfo->HitTestForDrop(P, FDropInfo);
  }
  // A reorder without a target shows no indicator, whereas a drop from outside shows where a new
  // item would go.
  if (FDragState != 1 || FDropInfo.Target) FViewInfo->CalculateDropIndicator(FDropInfo);
  SetCursor(FDropInfo.Target ? crDrag : crNoDrop);
  // If the result is the same, the hover timer runs on and nothing is repainted; otherwise small
  // movements over one tab would keep it from ever being activated.
  if (FDropInfo == old) return;
  if (FHoverTimer && FHoverTimer->GetEnabled()) FHoverTimer->Restart();
  Invalidate();
}

void TZSETabControl::DragEnter(TObject*) { StartDragTimers(); }

void TZSETabControl::DragLeave(TObject*) { EndDrag(); }

void TZSETabControl::DragOver(TObject*, TShiftState, const TPoint& P, bool& Accept) {
  Accept = false;
  if (!FService) return;
  UpdateDropInfo(P);
  // Null asks the service about a drop that is not onto an existing item, that is, beside a tab or
  // on empty space.
  Accept = FService->CanDropOnItem(FDropInfo.Mode == 0 && FDropInfo.Target ? FDropInfo.Target->ID : nullptr);
}

void TZSETabControl::DragDrop(TObject* Target, const TPoint&) {
  auto* drop = dynamic_cast<TZCLDropTarget*>(Target);
  if (!FService || !drop) return;
  TObjectHolder<TZCLStringList> files(new TZCLStringList());
  std::vector<String> list;
  String name;
  if (drop->GetFiles(files.Get()))
    for (Integer i = 0; i < files->GetCount(); ++i) list.push_back(files->GetStrings(i));
  STGMEDIUM medium;
  // The name is looked for only if files came along. The stream is freed before the medium it was
  // made from is released.
  if (!list.empty() && drop->GetData(CF_ZEPH_CONFIG(), medium)) {
    TStream* stream = nullptr;
    if (StgMediumToStream(medium, stream)) name = ZSETabControlDropName(stream);
    Free(stream);
    ReleaseStgMedium(medium);
  }
  files.Reset();
  // The point given to this handler is not used: DropFiles goes by the FDropInfo left by the last
  // DragOver.
  if (!list.empty()) DropFiles(list, name);
}

void TZSETabControl::DropFiles(const std::vector<String>& Files, const String& Name) {
  if (!FService) return;
  if (FDropInfo.Mode == 0 && FDropInfo.Target) {
    FService->DropFilesOnItem(FDropInfo.Target->ID, Files);
    return;
  }
  // -1 stands for no position. Otherwise the index is where the new item goes: target tab 2 gives
  // 2 for before and 3 for after. No tab is taken out here, so there is no correction as in
  // HitTestForReorder.
  Integer index = -1;
  if (FDropInfo.Target) index = IndexOfTab(FDropInfo.Target) + (FDropInfo.Mode == 2 ? 1 : 0);
  FService->DropFilesAsNewItem(index, Files, Name);
}

// ---- registration ------------------------------------------------------------------------------

void ControlsTabControlInitialization() {
  RegisterPropertiesLazily<TZSETabControlOptions>();
  RegisterPropertiesLazily<TZSETabControl>();
  RegisterClass(TZSETabControl::StaticClass());
}

// Undoes the RegisterClass call of the initialization; the lazily registered properties are not
// touched.
void ControlsTabControlFinalization() { UnRegisterClass(TZSETabControl::StaticClass()); }
