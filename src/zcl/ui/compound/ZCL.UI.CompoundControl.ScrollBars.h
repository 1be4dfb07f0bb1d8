/*
 * A press or a timer in the bar becomes an integer position, and the container turns that position
 * into a viewport. Parts keep a pointer to their bar, the bar exposes OnScroll, and the
 * container's private HorzScroll and VertScroll have the same signature and hand the position to
 * SetViewportX or SetViewportY. In the other direction, range data travels in a
 * TZCLCompoundControlScrollInfo, which GetScrollParams takes by reference and SetParams accepts.
 * Hover, press and drag reach these classes through interfaces that the sub-class queries on the
 * object under the mouse.
 */
#pragma once
// Scrolling inside compound controls: scroll bars that are view infos (arrows and a thumb drawn
// with the scroll-box style), and the scroll container that owns two of them, keeps the
// viewport and lays out its content in the area the bars leave.

#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

// One axis of scrolling as plain numbers. All fields start at 0, so a fresh record describes an
// empty range at position 0.
struct TZCLCompoundControlScrollInfo {
  Integer Min = 0;
  Integer Max = 0;
  Integer LineSize = 0;
  Integer Page = 0;
  Integer Position = 0;
};

// Common base of the arrows and the thumb. The interfaces matter more than the class here: the
// sub-class calls Supports on the hit object, so a part gets hover and press calls only because it
// lists them in RTL_INTERFACES as well as in the base list.
class TZCLCompoundControlScrollBarPartViewInfo : public TZCLCompoundControlCustomViewInfo,
                                                 public IZCLHotTrackObject,
                                                 public IZCLPressableObject,
                                                 public IZCLAnimateControl {
  ZCL_CLASS(TZCLCompoundControlScrollBarPartViewInfo, TZCLCompoundControlCustomViewInfo)
  RTL_INTERFACES(TZCLCompoundControlCustomViewInfo, IZCLHotTrackObject, IZCLPressableObject, IZCLAnimateControl)
 public:
  TZCLCompoundControlScrollBarPartViewInfo(TZCLCompoundControlScrollBarViewInfo* AOwner, TZCLScrollBarPart APart);
  void BeforeDestruction() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) override;
  // The argument tells entering (0), leaving (1) and a change of sub-part (2) apart. It is ignored
  // because all three lead to the same step, working the state out again.
  void UpdateHotTrack(Integer) override { UpdateState(); }
  // An animation frame changes only the look, so a repaint is requested and no layout is run.
  void Animate() override { Invalidate(); }
  void UpdateState();
  void SetState(TZCLButtonState Value);
  TZCLButtonState GetState() const { return FState; }
  TZCLScrollBarPart GetPart() const { return FPart; }
  TZCLCompoundControlScrollBarViewInfo* GetOwner() const { return FOwner; }

 protected:
  void DoCalculateHitTest(TZCLHitTestInfo* HitTest) override;
  void DoDraw(TCanvas* Canvas) override;
  void DrawInState(TCanvas* Canvas, const TRect& R);

  // Neither this pointer nor FPart has an initialiser, so a constructor must set both before the
  // part is used.
  TZCLCompoundControlScrollBarViewInfo* FOwner;
  TZCLScrollBarPart FPart;
  TZCLButtonState FState = bstNormal;
};

class TZCLCompoundControlScrollBarButtonViewInfo : public TZCLCompoundControlScrollBarPartViewInfo {
  ZCL_CLASS(TZCLCompoundControlScrollBarButtonViewInfo, TZCLCompoundControlScrollBarPartViewInfo)
 public:
  using TZCLCompoundControlScrollBarPartViewInfo::TZCLCompoundControlScrollBarPartViewInfo;
  ~TZCLCompoundControlScrollBarButtonViewInfo() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) override;
  TZCLTimer* GetRepeatTimer() const { return FRepeatTimer; }

 private:
  void Step();
  void RepeatTimer(TObject* Sender);
  void FreeTimer();
  // A raw pointer, null while there is no timer. It does not release itself, so the timer has to
  // be freed explicitly before the button goes away.
  TZCLTimer* FRepeatTimer = nullptr;
};

// The draggable interface is what sets the thumb apart from the arrows:
// TZCLHitTestInfo::CreateDragObject asks the hit object for it first, and falls back to the
// "ViewInfo" entry only when that yields no drag object.
class TZCLCompoundControlScrollBarThumbnailViewInfo : public TZCLCompoundControlScrollBarPartViewInfo,
                                                      public IZCLDraggableObject {
  ZCL_CLASS(TZCLCompoundControlScrollBarThumbnailViewInfo, TZCLCompoundControlScrollBarPartViewInfo)
  RTL_INTERFACES(TZCLCompoundControlScrollBarPartViewInfo, IZCLDraggableObject)
 public:
  using TZCLCompoundControlScrollBarPartViewInfo::TZCLCompoundControlScrollBarPartViewInfo;
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;
};

class TZCLCompoundControlScrollBarThumbnailDragObject : public TZCLCompoundControlDragObject {
  ZCL_CLASS(TZCLCompoundControlScrollBarThumbnailDragObject, TZCLCompoundControlDragObject)
 public:
  // Only the thumb pointer is stored here; the saved bounds and position are not taken yet. The
  // pointer is not owned, so the thumb has to outlive every use the drag makes of it.
  explicit TZCLCompoundControlScrollBarThumbnailDragObject(TZCLCompoundControlScrollBarThumbnailViewInfo* AThumb)
      : FThumb(AThumb) {}
  bool DragStart() override;
  void DragMove(const TPoint& P, Integer& DeltaX, Integer& DeltaY) override;
  void DragFinished(bool Canceled) override;

 private:
  TZCLCompoundControlScrollBarThumbnailViewInfo* FThumb;
  TRect FSavedBounds;
  Integer FSavedPosition = 0;
};

using TZCLCompoundControlScrollEvent = TDelegate<void(TObject* Sender, Integer Position)>;

// The bar is pressable in its own right, next to its parts. When the hit object is the bar and not
// an arrow or the thumb, the sub-class sends the press to the bar's own MouseDown and MouseUp.
class TZCLCompoundControlScrollBarViewInfo : public TZCLCompoundControlContainerViewInfo, public IZCLPressableObject {
  ZCL_CLASS(TZCLCompoundControlScrollBarViewInfo, TZCLCompoundControlContainerViewInfo)
  RTL_INTERFACES(TZCLCompoundControlContainerViewInfo, IZCLPressableObject)
 public:
  TZCLCompoundControlScrollBarViewInfo(TZCLCompoundControlSubClass* ASubClass, TScrollBarKind AKind);
  ~TZCLCompoundControlScrollBarViewInfo() override;
  virtual bool IsThumbResizable();
  // The thickness: 0 while hidden.
  Integer GetSize();
  void SetParams(const TZCLCompoundControlScrollInfo& Info);
  void Scroll(Integer Position);
  // Moves the thumb's centre to P (one immediate drag).
  void ThumbDragTo(const TPoint& P);
  Integer CalculateScrollDelta(const TPoint& P);
  void MouseDown(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) override;

  TScrollBarKind GetKind() const { return FKind; }
  const TZCLCompoundControlScrollInfo& GetScrollInfo() const { return FScrollInfo; }
  Integer GetThumbSize() const { return FThumbSize; }
  const TRect& GetThumbMargins() const { return FThumbMargins; }
  const TRect& GetTrackArea() const { return FTrackArea; }
  bool GetVisible() const { return FVisible; }
  // This timer belongs to the bar itself and is separate from the one each arrow button keeps.
  TZCLTimer* GetRepeatTimer() const { return FRepeatTimer; }
  TZCLCompoundControlScrollBarPartViewInfo* GetButtonForward() const;
  TZCLCompoundControlScrollBarPartViewInfo* GetButtonBack() const;
  TZCLCompoundControlScrollBarThumbnailViewInfo* GetThumb() const;
  // Read from the sub-class on each call and not cached, so the bar follows the style object the
  // sub-class currently holds.
  TZCLStyleScrollBox* GetStyle() const { return FSubClass->GetStyleScrollBox(); }
  // Carries an absolute position, not a step: the container's handlers pass it unchanged to
  // SetViewportX or SetViewportY.
  TZCLCompoundControlScrollEvent OnScroll;

 protected:
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DoCalculateHitTest(TZCLHitTestInfo* HitTest) override;
  void DoDraw(TCanvas* Canvas) override;
  void RecreateSubCells() override;

 private:
  void RepeatStep(TObject* Sender);
  void FreeRepeatTimer();
  TScrollBarKind FKind;
  TZCLCompoundControlScrollInfo FScrollInfo;
  // Starts at 1, so the size is not zero even before the first calculation.
  Integer FThumbSize = 1;
  TRect FThumbMargins;
  TRect FTrackArea;
  bool FVisible = false;
  TZCLTimer* FRepeatTimer = nullptr;
};

// Abstract: a descendant has to supply CalculateContentLayout, while the other protected virtual
// methods have a version here that it may replace.
class TZCLCompoundControlScrollContainerViewInfo : public TZCLCompoundControlContainerViewInfo {
  ZCL_CLASS(TZCLCompoundControlScrollContainerViewInfo, TZCLCompoundControlContainerViewInfo)
 public:
  explicit TZCLCompoundControlScrollContainerViewInfo(TZCLCompoundControlSubClass* ASubClass);
  ~TZCLCompoundControlScrollContainerViewInfo() override;

  void Calculate(const TRect& R, TZCLCompoundControlChanges Changes) override;
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;
  const TPoint& GetViewport() const { return FViewport; }
  void SetViewport(const TPoint& P);
  void SetViewportX(Integer Value);
  void SetViewportY(Integer Value);
  void ScrollHorizontally(TScrollCode Code);
  void ScrollVertically(TScrollCode Code);
  void ScrollByMouseWheel(TMouseWheelDirection Direction, TShiftState Shift);
  Integer GetScrollPosition(TScrollBarKind Kind, TScrollCode Code);
  // 1: horizontal bar shown, 2: vertical bar shown.
  Byte VisibleScrollBars() const;

  TZCLCompoundControlScrollBarViewInfo* GetHorzScrollBar() const { return FHorzScrollBar; }
  TZCLCompoundControlScrollBarViewInfo* GetVertScrollBar() const { return FVertScrollBar; }
  const TRect& GetClientBounds() const { return FClientBounds; }
  const TSize& GetContentSize() const { return FContentSize; }
  const TRect& GetSizeGripArea() const { return FSizeGripArea; }

 protected:
  // A virtual call made while this class's constructor is running reaches this version, not a
  // descendant's override. A descendant that needs its own bar class depends on the call being
  // made later.
  virtual TZCLCompoundControlScrollBarViewInfo* CreateScrollBar(TScrollBarKind Kind);
  virtual bool GetScrollParams(TScrollBarKind Kind, TZCLCompoundControlScrollInfo& Info);
  virtual void CalculateContentLayout() = 0;
  virtual void UpdateScrollBar(TZCLCompoundControlScrollBarViewInfo* ScrollBar);
  virtual void ViewportChanged(Integer DeltaX, Integer DeltaY);
  virtual void UpdateScrollBars();
  void CalculateSubCells(TZCLCompoundControlChanges Changes) override;
  // R is taken by reference, so the caller sees whatever changes are made to the rectangle.
  void CalculateScrollBars(TRect& R);
  void DoDraw(TCanvas* Canvas) override;

  TRect FClientBounds;
  TSize FContentSize;
  TRect FSizeGripArea;
  TPoint FViewport;

 private:
  // Each handler changes one axis and leaves the other alone; the sender is not needed because
  // each axis has its own handler.
  void HorzScroll(TObject*, Integer Position) { SetViewportX(Position); }
  void VertScroll(TObject*, Integer Position) { SetViewportY(Position); }
  TZCLCompoundControlScrollBarViewInfo* FHorzScrollBar = nullptr;
  TZCLCompoundControlScrollBarViewInfo* FVertScrollBar = nullptr;
  Integer FRelayoutDepth = 0;
};
