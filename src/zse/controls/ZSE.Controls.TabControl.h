#pragma once
// The skin's tab strip: one tab per item of the tab service bound to pin "Action", laid out in a
// row (or a column) inside a viewport that snaps to tab starts and scrolls with an animation.
// Tabs are painted from a multi-frame texture by state, reordered by dragging, switched with the
// wheel, and take files dropped from outside. The control offers "ScrollDown", "ScrollUp" and
// "Viewport" so that buttons and scroll bars can scroll it.

#include <vector>

#include "zse/controls/ZSE.Controls.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "rtl/RTL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

enum TZSETabControlTabsZOrder : Byte { tctzFromLeftAndRightToMain, tctzFromLeftToRight, tctzFromRightToLeft };
ZCL_ENUM(TZSETabControlTabsZOrder, tctzFromLeftAndRightToMain, tctzFromLeftToRight, tctzFromRightToLeft);

// Tab state bits.
constexpr Byte ZSETabStateHot = 1;
constexpr Byte ZSETabStatePlaying = 2;
constexpr Byte ZSETabStateActive = 4;

// The frame of a tab texture with FrameCount frames for State: 0 normal, 1 active, 2 hot,
// 3 active hot, 4 playing, 5 playing active, 6 playing hot, 7 playing active hot, each falling
// back to the next simpler one when the image has too few frames.
Integer ZSETabControlFrame(Byte State, Integer FrameCount);
// The snap positions of the viewport along the layout axis, ascending once calculated.
class TZSETabControlKeyPositions : public std::vector<Integer> {
 public:
  using std::vector<Integer>::vector;
  // The keys for tabs given as (start, end) along the layout axis in a view View long: the tab
  // starts, and with ShowPartiallyVisible the start that shows the content's end, less the keys
  // from which the rest of the content fits anyway.
  static TZSETabControlKeyPositions Calculate(const std::vector<std::pair<Integer, Integer>>& Tabs, Integer View,
                                              bool ShowPartiallyVisible);
  // Appends Value unless it is present.
  void AddUnique(Integer Value);
  // The index of the key nearest to Value (the first of equally near ones); 0 for no keys.
  Integer Nearest(Integer Value) const;
  // Requested snapped from Current: forward to the first key at or beyond it, backward to the
  // first key at or before it, and at least to the neighbouring key in its direction.
  Integer Snap(Integer Current, Integer Requested) const;
};
// The value of "Name" in section "ZEPH:Playlists" of dropped configuration data; empty when the
// data holds none or is no readable configuration.
String ZSETabControlDropName(TStream* ConfigData);

// Process-wide switches that nothing in the program changes: the wheel switches tabs (Ctrl+wheel
// scrolls), and the viewport scrolls with an animation.
extern bool ZSETabControlWheelSwitchesTabs;
extern bool ZSETabControlSmoothScrolling;

// The tab fonts (Font, FontHot, FontActive, FontActiveHot, FontPlaying, FontPlayingActive,
// FontPlayingActiveHot, FontPlayingHot) and the look and layout options of the tabs.
class TZSETabControlOptions : public TZSEFonts {
  ZCL_CLASS(TZSETabControlOptions, TZSEFonts)
 public:
  TZSETabControlOptions(TObject* AOwner, TZSEOptionsChangeEvent AOnChange);
  ~TZSETabControlOptions() override;
  static void DeclareProperties(TClassDeclaration<TZSETabControlOptions>& D);
  void Assign(TPersistent* Source) override;

  TZSEFont* GetFontAt(Integer Index) const { return const_cast<TZSETabControlOptions*>(this)->GetFont(Index); }
  void SetFontAt(Integer Index, TZSEFont* Value) { GetFont(Index)->Assign(Value); }
  bool GetAutoAlignTabs() const { return FAutoAlignTabs; }
  void SetAutoAlignTabs(bool Value) { FAutoAlignTabs = Value; }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  Integer GetAutoSizeMaxWidth() const { return FAutoSizeMaxWidth; }
  // Negative values are stored as 0 (no limit).
  void SetAutoSizeMaxWidth(Integer Value);
  bool GetFillTheWidth() const { return FFillTheWidth; }
  void SetFillTheWidth(bool Value);
  Integer GetIndentBetweenTabs() const { return FIndentBetweenTabs; }
  void SetIndentBetweenTabs(Integer Value);
  bool GetShowPartiallyVisibleTabs() const { return FShowPartiallyVisibleTabs; }
  void SetShowPartiallyVisibleTabs(bool Value);
  TZSETexture* GetSkin() const { return FSkin; }
  void SetSkin(TZSETexture* Value) { FSkin->Assign(Value); }
  TZSESkinFillMode GetSkinFillMode() const { return FSkinFillMode; }
  void SetSkinFillMode(TZSESkinFillMode Value);
  TAlignment GetTextAlignment() const { return FTextAlignment; }
  void SetTextAlignment(TAlignment Value);
  TZCLRect* GetTextOffsets() const { return FTextOffsets; }
  void SetTextOffsets(TZCLRect* Value) { FTextOffsets->Assign(Value); }
  TZCLRect* GetTextOffsetsActive() const { return FTextOffsetsActive; }
  void SetTextOffsetsActive(TZCLRect* Value) { FTextOffsetsActive->Assign(Value); }
  TZSETabControlTabsZOrder GetZOrderSorting() const { return FZOrderSorting; }
  void SetZOrderSorting(TZSETabControlTabsZOrder Value);

 private:
  TZSETabControl* Control() const;
  void TabsChanged();
  void FullUpdate();
  void PartChanged(TObject*) { TabsChanged(); }
  void SkinChanged(TObject*, TZSETexture*) { TabsChanged(); }
  bool FAutoAlignTabs = true;
  bool FAutoSize = false;
  Integer FAutoSizeMaxWidth = 0;
  bool FFillTheWidth = false;
  Integer FIndentBetweenTabs = 0;
  bool FShowPartiallyVisibleTabs = false;
  TZSETexture* FSkin;  // owned
  TZSESkinFillMode FSkinFillMode = pfmOverlay;
  TAlignment FTextAlignment = taCenter;
  TZCLRect* FTextOffsets;        // owned
  TZCLRect* FTextOffsetsActive;  // owned
  TZSETabControlTabsZOrder FZOrderSorting = tctzFromLeftAndRightToMain;
};

// The base of the control's companions (tabs, the scroll animation): the owner control.
class TZSETabControlPersistent : public TZCLUnknownPersistent {
  ZCL_CLASS(TZSETabControlPersistent, TZCLUnknownPersistent)
 public:
  explicit TZSETabControlPersistent(TZSETabControl* AControl) : FControl(AControl) {}
  TZSETabControl* GetControl() const { return FControl; }

 protected:
  TZSETabControl* FControl;
};

// One tab: the service's item and its place in content coordinates (the first tab at 0, 0).
// A running fade of the tab asks it to repaint through IZCLAnimateControl.
class TZSETabControlTab : public TZSETabControlPersistent, public IZCLAnimateControl {
  ZCL_CLASS(TZSETabControlTab, TZSETabControlPersistent)
  RTL_INTERFACES(TZSETabControlPersistent, IZCLAnimateControl)
 public:
  TZSETabControlTab(TZSETabControl* AControl, TObject* AID) : TZSETabControlPersistent(AControl), ID(AID) {}
  // Stops the tab's animations.
  ~TZSETabControlTab() override;
  void Animate() override;
  TObject* ID;
  TRect Bounds;
  bool Visible = true;
};

// Tabs in order. An owning list frees the tabs it removes, and those it holds when cleared or
// freed; the paint order is a list that does not own.
class TZSETabControlTabList : public std::vector<TZSETabControlTab*> {
 public:
  explicit TZSETabControlTabList(bool AOwnsTabs) : FOwnsTabs(AOwnsTabs) {}
  ~TZSETabControlTabList() { Clear(); }
  TZSETabControlTabList(const TZSETabControlTabList&) = delete;
  TZSETabControlTabList& operator=(const TZSETabControlTabList&) = delete;
  // -1 when Tab is not in the list.
  Integer IndexOf(const TZSETabControlTab* Tab) const;
  void Remove(TZSETabControlTab* Tab);
  void Move(Integer CurIndex, Integer NewIndex);
  void Clear();

 private:
  bool FOwnsTabs;
};

// Scrolls the viewport to a target in 200 ms, linearly, on a 10 ms timer. While locked, or when
// smooth scrolling is off or a pan gesture runs, the viewport jumps instead.
class TZSETabControlAnimationController : public TZSETabControlPersistent {
  ZCL_CLASS(TZSETabControlAnimationController, TZSETabControlPersistent)
 public:
  static constexpr UInt64 Duration = 200;
  using TZSETabControlPersistent::TZSETabControlPersistent;
  ~TZSETabControlAnimationController() override;
  bool IsAnimating() const { return FAnimating; }
  // The target is snapped to the key positions; a running animation heads for the new target.
  void AnimateTo(Integer Target);
  // The viewport at this moment of the animation (the target once it ended).
  Integer GetValue() const;
  // Jumps to the target.
  void Finish();
  // Locking finishes a running animation.
  void Lock();
  void Unlock() { --FLockCount; }

 private:
  void Tick(TObject*);
  Integer FLockCount = 0;
  UInt64 FStartTick = 0;
  Integer FStartValue = 0;
  UInt64 FEndTick = 0;
  Integer FTargetValue = 0;
  TZCLTimer* FTimer = nullptr;  // owned; made on the first animation
  bool FAnimating = false;
};

// Where a drag would drop: onto a tab (mode 0) or before (1) or after (2) it, with the indicator
// to paint (control coordinates).
struct TZSETabControlDragDropHitTestInfo {
  std::vector<TPoint> Points;
  TRect Rect;
  bool Polygon = false;
  TZSETabControlTab* Target = nullptr;
  Byte Mode = 0;
  Integer Index = -1;
  bool operator==(const TZSETabControlDragDropHitTestInfo& O) const {
    return Target == O.Target && Mode == O.Mode && Polygon == O.Polygon && Rect == O.Rect;
  }
};

// The layout of the tabs: their bounds in content coordinates (the first tab at 0, 0), the order
// they are painted in, the snap positions and the viewport; and where a drag would drop.
class TZSETabControlViewInfo : public TZSETabControlPersistent {
  ZCL_CLASS(TZSETabControlViewInfo, TZSETabControlPersistent)
 public:
  using TZSETabControlPersistent::TZSETabControlPersistent;
  // The tab bounds and the key positions.
  virtual void Calculate();
  // The tabs by the z-order setting around the active tab, which comes last (on top).
  virtual void CalculatePaintOrder();
  // The indicator of Info in control coordinates: the tab's rectangle for a drop onto it, else a
  // bar (with an arrow beside a tab).
  virtual void CalculateDropIndicator(TZSETabControlDragDropHitTestInfo& Info);
  // Where the pressed tab would move at P; Info stays reset when it would stay where it is.
  virtual void HitTestForReorder(const TPoint& P, TZSETabControlDragDropHitTestInfo& Info);
  // Where files dropped at P go: onto the tab there, or before or after it near its edges.
  virtual void HitTestForDrop(const TPoint& P, TZSETabControlDragDropHitTestInfo& Info);

  // The tab area and a tab's rectangle, in control coordinates.
  TRect GetTabArea() const;
  TRect TabRect(const TZSETabControlTab* Tab) const;
  // 0 invisible, 1 partly, 2 fully visible.
  Integer TabVisibility(const TZSETabControlTab* Tab) const;
  Integer Along(const TPoint& P) const { return Vertical ? P.Y : P.X; }
  Integer TabStart(const TZSETabControlTab* Tab) const { return Vertical ? Tab->Bounds.Top : Tab->Bounds.Left; }
  Integer TabEnd(const TZSETabControlTab* Tab) const { return Vertical ? Tab->Bounds.Bottom : Tab->Bounds.Right; }
  Integer ViewExtent() const { return Vertical ? AreaSize.cy : AreaSize.cx; }

  // The scaled TabsOffset's left and top: the origin of the tab area inside the control.
  TPoint ClientOrigin;
  TZSETabControlTabList Tabs{true};
  TZSETabControlTabList PaintOrder{false};
  bool Vertical = false;
  TZSETabControlKeyPositions Keys;
  // Content coordinates along the layout axis.
  Integer Viewport = 0;
  TSize AreaSize;
};

class TZSETabControl : public TZSEControl,
                       public TZSEBindingProviderDelegate,
                       public IZSEHandlerMouseWheel,
                       public IZSEDropTarget,
                       public IZSEBindingClientTabControl,
                       public IZEPHMessageHook {
  ZCL_CLASS(TZSETabControl, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEBindingProvider, IZSEHandlerMouseWheel, IZSEDropTarget, IZSEBindingClientTabControl,
                 IZEPHMessageHook)
 public:
  // Change flags of the tab strip.
  static constexpr Byte ChangeAnimation = 1;
  static constexpr Byte ChangeBounds = 2;
  static constexpr Byte ChangeTabs = 4;
  static constexpr Byte ChangeState = 8;

  explicit TZSETabControl(TComponent* AOwner);
  ~TZSETabControl() override;
  static void DeclareProperties(TClassDeclaration<TZSETabControl>& D);

  TZCLResourceColor* GetDragDropIndicator() const { return FDragDropIndicator; }
  void SetDragDropIndicator(TZCLResourceColor* Value);
  TZCLResourceColor* GetDragDropIndicatorBorder() const { return FDragDropIndicatorBorder; }
  void SetDragDropIndicatorBorder(TZCLResourceColor* Value);
  Integer GetDragDropIndicatorIndent() const { return FDragDropIndicatorIndent; }
  void SetDragDropIndicatorIndent(Integer Value) { FDragDropIndicatorIndent = Value; }
  TZCLRect* GetTabsOffset() const { return FTabsOffset; }
  void SetTabsOffset(TZCLRect* Value) { FTabsOffset->Assign(Value); }
  TZSETabControlOptions* GetTabsOptions() const { return FOptions; }
  void SetTabsOptions(TZSETabControlOptions* Value) { FOptions->Assign(Value); }
  bool GetVerticalLayout() const { return FViewInfo->Vertical; }
  void SetVerticalLayout(bool Value);
  Integer GetSkinDrawingIndex() const { return FSkinDrawingIndex; }
  void SetSkinDrawingIndex(Integer Value);

  // The tabs in service order; the key positions; the viewport offset (content coordinates).
  Integer GetTabCount() const { return static_cast<Integer>(FViewInfo->Tabs.size()); }
  TZSETabControlTab* GetTab(Integer Index) const { return FViewInfo->Tabs[static_cast<size_t>(Index)]; }
  TZSETabControlTab* FindTab(TObject* ID) const;
  Integer IndexOfTab(TZSETabControlTab* Tab) const;
  const TZSETabControlKeyPositions& GetKeyPositions() const { return FViewInfo->Keys; }
  const TZSETabControlTabList& GetPaintOrder() const { return FViewInfo->PaintOrder; }
  Integer GetViewport() const { return FViewInfo->Viewport; }
  TZSETabControlViewInfo* GetViewInfo() const { return FViewInfo; }
  // Snapped unless a pan gesture or a scroll animation runs.
  void SetViewport(Integer Value);
  void ScrollByKey(Integer Direction);
  void MakeTabVisible(TZSETabControlTab* Tab, bool Animate);
  bool IsAnimating() const { return FAnimation->IsAnimating(); }
  // While locked, viewport changes jump instead of animating; locking finishes a running animation.
  void LockViewportAnimation() { FAnimation->Lock(); }
  void UnlockViewportAnimation() { FAnimation->Unlock(); }
  // The tab area (control coordinates) and a tab's rectangle in control coordinates.
  TRect GetTabArea() const;
  TRect TabRect(TZSETabControlTab* Tab) const;
  // 0 invisible, 1 partly, 2 fully visible.
  Integer TabVisibility(TZSETabControlTab* Tab) const;
  bool IsTabShown(TZSETabControlTab* Tab) const;
  // The topmost shown tab at P (control coordinates); with UseSkin the tab texture's hit test too.
  TZSETabControlTab* TabAt(const TPoint& P, bool UseSkin) const;
  Byte TabState(TZSETabControlTab* Tab) const;
  TZSETabControlTab* GetActiveTab() const { return FActiveTab; }
  TZSETabControlTab* GetHotTab() const { return FHotTab; }
  TZSETabControlTab* GetPlayingTab() const { return FPlayingTab; }
  const TZSETabControlDragDropHitTestInfo& GetDropInfo() const { return FDropInfo; }
  // 0 none, 1 dragging a tab, 2 drag cancelled.
  Byte GetDragState() const { return FDragState; }
  IZSEBindingServiceTabControl* GetService() const { return FService.get(); }
  // Drops the service and the tabs; with Take, takes the service of pin "Action" and its tabs.
  void ReadService(bool Take);

  void Changed(Byte Flags);
  void FullUpdate();
  void BeginUpdate() override;
  void EndUpdate() override;

  void BoundsChanged() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void DrawContent(TZSERenderBuffer* Target) override;
  // Paints the tab at its bounds (content coordinates) of Target.
  void PaintTab(TZSERenderBuffer* Target, TZSETabControlTab* Tab);
  bool IsUpdating() const { return FUpdateLock > 0; }
  void DrawCover(TZSERenderBuffer* Target) override;
  void LocalizationChanged() override { FullUpdate(); }
  bool HasContextMenu(Integer Button) override;
  TComponent* GetPopupComponent(const TPoint& P) override;
  void Gesture(const TGestureEventInfo& Info) override;
  void GetGestures(Integer& Gestures, Integer& Options) override;
  Byte GetHandledMouseButtons() override { return 0x07; }
  Integer GetDragMode(const TPoint& P) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void GetHint(const TPoint& P, TZSEHintData& Data) override;
  void Dispatch(TMessage& Message) override;

  // IZSEHandlerMouseWheel
  void MouseWheel(TShiftState Shift, bool Up) override;
  TPoint LocalToScreen(const TPoint& P) override { return ClientToScreen(P); }
  TPoint ScreenToLocal(const TPoint& P) override { return ScreenToClient(P); }
  // IZSEDropTarget (control points); Target is the drop target the form reads the drag from.
  void DragDrop(TObject* Target, const TPoint& P) override;
  void DragEnter(TObject* Target) override;
  void DragLeave(TObject* Target) override;
  void DragOver(TObject* Target, TShiftState Shift, const TPoint& P, bool& Accept) override;
  // The drop of Files (with the dragged configuration's name) at the current drop info.
  void DropFiles(const std::vector<String>& Files, const String& Name);
  // IZSEBindingClientTabControl: add, changed (and re-read active and playing), make visible,
  // move, remove.
  void ItemAdded(TObject* Item) override;
  void ItemsChanged(TObject* Item) override;
  void ItemChanged(TObject* Item) override;
  void ItemMoved(TObject* Item, Integer NewIndex) override;
  void ItemRemoved(TObject* Item) override;
  // IZEPHMessageHook: after a skin loaded (8207) the active tab is shown at once.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  // Reached by the drag timers; public for the tests' sake only through the timers.
  void UpdateDropInfo(const TPoint& P);

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;

 private:
  friend class TZSETabControlOptions;
  friend class TZSETabControlAnimationController;
  friend class TZSETabControlViewInfo;
  Integer Scaled(Integer Value) const;
  TZCLFont* StateFont(TZSETabControlTab* Tab) const;
  TRect TextOffsets(TZSETabControlTab* Tab) const;
  TSize MeasureTab(TZSETabControlTab* Tab);
  void ApplyViewport(Integer Value, bool Snap);
  void SetActiveTab(TZSETabControlTab* Tab);
  void SetHotTab(TZSETabControlTab* Tab);
  void SetPlayingTab(TZSETabControlTab* Tab);
  void ReadActiveAndPlaying();
  void RemoveTab(TZSETabControlTab* Tab);
  void ReportScrollServices();
  // Drags.
  void StartDragTimers();
  void EndDrag();
  void HoverTick(TObject*);
  void AutoScrollTick(TObject*);
  void Activate(TZSETabControlTab* Tab, Integer Direction = 0);
  void TabsOffsetChanged(TObject*) { FullUpdate(); }
  void FontsChanged(TZSEOptionsPersistent*) { Changed(ChangeTabs); }

  TZCLResourceColor* FDragDropIndicator;        // owned
  TZCLResourceColor* FDragDropIndicatorBorder;  // owned
  Integer FDragDropIndicatorIndent = 0;
  TZCLRect* FTabsOffset;            // owned
  TZSETabControlOptions* FOptions;  // owned
  Integer FSkinDrawingIndex = 0;

  TZSETabControlViewInfo* FViewInfo;  // owned

  TZSETabControlAnimationController* FAnimation;  // owned

  TZCLTimer* FHoverTimer = nullptr;       // owned
  TZCLTimer* FAutoScrollTimer = nullptr;  // owned
  Byte FPending = 0;
  TZSETabControlDragDropHitTestInfo FDropInfo;
  TZSETabControlTab* FPressedTab = nullptr;
  Byte FDragState = 0;
  TPoint FLastDragPoint;
  TZSETabControlTab* FActiveTab = nullptr;
  TZSETabControlTab* FHotTab = nullptr;
  TZSETabControlTab* FPlayingTab = nullptr;
  TPoint FPanPoint;
  bool FPanning = false;
  Integer FUpdateLock = 0;
  HRGN FBackgroundRegion = nullptr;
  IPtr<IZSEBindingServiceTabControl> FService;
  bool FHooked = false;
};

void ControlsTabControlInitialization();
void ControlsTabControlFinalization();
