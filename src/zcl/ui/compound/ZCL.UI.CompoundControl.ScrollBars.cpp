/*
 * Scroll bars drawn by the control itself, and the container that scrolls its content with them. A
 * bar never changes its own position: buttons, track clicks and thumb drags call Scroll, which
 * only raises OnScroll. The container clamps positions in SetViewportX and SetViewportY, and hands
 * the resulting values back through UpdateScrollBars and SetParams, which lay the bar out again.
 * Track clicks reuse the thumb's drag object, so paging and dragging share the same position
 * arithmetic. Content size and client area must be known before the bars are updated, and a bar
 * that appears or goes triggers another layout pass.
 */
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "os/OS.Input.h"
#include "zcl/base/ZCL.Timers.h"

namespace {
Integer Sign(Integer Value) { return Value > 0 ? 1 : Value < 0 ? -1 : 0; }
// A held mouse button, as the keyboard state reports it.
bool IsLeftButtonDown() { return GetAsyncKeyState(VK_LBUTTON) < 0; }
}  // namespace

// ---- parts ----------------------------------------------------------------------------------

TZCLCompoundControlScrollBarPartViewInfo::TZCLCompoundControlScrollBarPartViewInfo(
    TZCLCompoundControlScrollBarViewInfo* AOwner, TZCLScrollBarPart APart)
    : TZCLCompoundControlCustomViewInfo(AOwner->GetSubClass()), FOwner(AOwner), FPart(APart) {}

void TZCLCompoundControlScrollBarPartViewInfo::BeforeDestruction() {
  // A running fade refers to this part, so it has to go before the part does.
  RemoveAnimations(this);
  inherited::BeforeDestruction();
}

void TZCLCompoundControlScrollBarPartViewInfo::MouseDown(TMouseButton, TShiftState, TZCLHitTestInfo*) { UpdateState(); }

void TZCLCompoundControlScrollBarPartViewInfo::MouseUp(TMouseButton, TShiftState, TZCLHitTestInfo*) { UpdateState(); }

// Pressed wins over hovered, so a part held down stays pressed while the pointer is on it.
void TZCLCompoundControlScrollBarPartViewInfo::UpdateState() {
  if (FSubClass->GetPressedObject() == this)
    SetState(bstPressed);
  else if (FSubClass->GetHoveredObject() == this)
    SetState(bstHover);
  else
    SetState(bstNormal);
}

void TZCLCompoundControlScrollBarPartViewInfo::DrawInState(TCanvas* Canvas, const TRect& R) {
  // A disabled control overrides the look only; FState keeps its value and shows again once the
  // control is enabled.
  const TZCLButtonState state = FSubClass->GetEnabled() ? FState : bstDisabled;
  FOwner->GetStyle()->DrawPart(Canvas, R, FPart, state, FOwner->GetKind());
}

// Only the change from hover to normal fades; other changes show at once. An earlier animation is
// removed first, so the new state is not hidden behind old frames.
void TZCLCompoundControlScrollBarPartViewInfo::SetState(TZCLButtonState Value) {
  if (FState == Value) return;
  RemoveAnimations(this);
  if (UIAnimationsEnabled && FState == bstHover && Value == bstNormal && !FBounds.IsEmpty()) {
    auto* animation = new TZCLBitmapAnimation(this, FBounds, new TZCLAnimatorFadeOut());
    animation->DrawStartFrame(TZCLBitmapAnimation::TPainter(this, &TZCLCompoundControlScrollBarPartViewInfo::DrawInState));
    // DrawInState paints from FState, so the state has to change between the two frames: the first
    // is drawn as hover, the second as normal.
    FState = Value;
    animation->DrawEndFrame(TZCLBitmapAnimation::TPainter(this, &TZCLCompoundControlScrollBarPartViewInfo::DrawInState));
    animation->Run();
  }
  FState = Value;
  Invalidate();
}

void TZCLCompoundControlScrollBarPartViewInfo::DoCalculateHitTest(TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(HitTest);
  HitTest->SetHitObjectFlag(HitFlagScrollBar, true);
}

void TZCLCompoundControlScrollBarPartViewInfo::DoDraw(TCanvas* Canvas) {
  // While an animation runs it paints the part; otherwise the current state is drawn directly.
  if (!AnimationManager()->Draw(this, Canvas, FBounds)) DrawInState(Canvas, FBounds);
}

TZCLCompoundControlScrollBarButtonViewInfo::~TZCLCompoundControlScrollBarButtonViewInfo() { FreeTimer(); }

void TZCLCompoundControlScrollBarButtonViewInfo::FreeTimer() {
  Free(FRepeatTimer);
  FRepeatTimer = nullptr;
}

void TZCLCompoundControlScrollBarButtonViewInfo::Step() {
  const auto& info = FOwner->GetScrollInfo();
  // The target may lie outside the range; the container's viewport setters limit it.
  FOwner->Scroll(FPart == spButtonBack ? info.Position - info.LineSize : info.Position + info.LineSize);
}

// The first step happens on the press itself. The timer then waits 400 before the second one, and
// RepeatTimer shortens the interval to 60 for the rest. Other buttons only update the state.
void TZCLCompoundControlScrollBarButtonViewInfo::MouseDown(TMouseButton Button, TShiftState Shift,
                                                           TZCLHitTestInfo* HitTest) {
  if (Button == TMouseButton::Left) {
    FreeTimer();
    Step();
    FRepeatTimer = new TZCLTimer(TNotifyEvent(this, &TZCLCompoundControlScrollBarButtonViewInfo::RepeatTimer), 400);
  }
  inherited::MouseDown(Button, Shift, HitTest);
}

void TZCLCompoundControlScrollBarButtonViewInfo::MouseUp(TMouseButton Button, TShiftState Shift,
                                                         TZCLHitTestInfo* HitTest) {
  // Any button's release ends the repetition, not just the left one's.
  FreeTimer();
  inherited::MouseUp(Button, Shift, HitTest);
}

void TZCLCompoundControlScrollBarButtonViewInfo::RepeatTimer(TObject*) {
  FRepeatTimer->SetInterval(60);
  Step();
}

TZCLCompoundControlDragObject* TZCLCompoundControlScrollBarThumbnailViewInfo::CreateDragObject(TZCLHitTestInfo*) {
  return new TZCLCompoundControlScrollBarThumbnailDragObject(this);
}

// ---- thumb drag -----------------------------------------------------------------------------

bool TZCLCompoundControlScrollBarThumbnailDragObject::DragStart() {
  // Both the bounds and the position are kept: DragMove needs them when the pointer strays, and
  // DragFinished needs the position when the drag is canceled.
  FSavedBounds = FThumb->GetBounds();
  FSavedPosition = FThumb->GetOwner()->GetScrollInfo().Position;
  return true;
}

// Limits the movement to the track, turns the thumb's offset into a scroll position and places the
// thumb. The changed deltas tell the controller how far the thumb really went. ThumbDragTo calls
// this on an object without a Controller, so nothing here may use it.
void TZCLCompoundControlScrollBarThumbnailDragObject::DragMove(const TPoint& P, Integer& DeltaX, Integer& DeltaY) {
  TZCLCompoundControlScrollBarViewInfo* bar = FThumb->GetOwner();
  const TRect margins = bar->GetThumbMargins();
  const TRect b = FThumb->GetBounds();
  // The thumb without its texture margins, which is the rectangle that DoCalculate measures along
  // the track.
  TRect c(b.Left + margins.Left, b.Top + margins.Top, b.Right - margins.Right, b.Bottom - margins.Bottom);
  const TRect track = bar->GetTrackArea();
  const auto& info = bar->GetScrollInfo();
  const Integer range = info.Max - info.Min + 1;
  const bool horizontal = bar->GetKind() == sbHorizontal;
  if (horizontal) {
    // The track area is already shortened by the thumb's length, so both of its ends limit the
    // thumb's leading edge. With a track from 0 to 80 and the edge at 70, a delta of 30 becomes
    // 10.
    DeltaX = std::max(track.Left - c.Left, std::min(DeltaX, track.Right - c.Left));
    DeltaY = 0;
  } else {
    DeltaY = std::max(track.Top - c.Top, std::min(DeltaY, track.Bottom - c.Top));
    DeltaX = 0;
  }
  TRect far = bar->GetBounds();
  // The pointer may leave the bar by up to 120 on each side before the thumb jumps back.
  far.Inflate(120, 120);
  if (far.Contains(P)) {
    c.Offset(DeltaX, DeltaY);
    // Scales the offset in the track to the scrollable span. With Min 0, Max 199, Page 100 and a
    // track width of 50, an offset of 25 gives MulDiv(100, 25, 50) = 50.
    const Integer position =
        horizontal ? info.Min + MulDiv(range - info.Page, c.Left - track.Left, track.Width())
                   : info.Min + MulDiv(range - info.Page, c.Top - track.Top, track.Height());
    bar->Scroll(position);
    // Placed after Scroll, so the thumb stays where the pointer put it even if the handler has
    // laid the bar out from the new position.
    FThumb->Calculate(TRect(c.Left - margins.Left, c.Top - margins.Top, c.Right + margins.Right, c.Bottom + margins.Bottom),
                      ChangeSize);
  } else {
    // The pointer went far away: back to where the drag started.
    DeltaX = FSavedBounds.Left - b.Left;
    // The deltas lead back to the start as well, so the controller's last point stays in step with
    // the thumb. A thumb that went from 20 to 50 reports -30, and dragging resumes correctly once
    // the pointer returns.
    DeltaY = FSavedBounds.Top - b.Top;
    bar->Scroll(FSavedPosition);
    FThumb->Calculate(FSavedBounds, ChangeSize);
  }
  bar->Invalidate();
}

void TZCLCompoundControlScrollBarThumbnailDragObject::DragFinished(bool Canceled) {
  if (Canceled) FThumb->GetOwner()->Scroll(FSavedPosition);
  // The pressed object or the hovered object may have changed during the drag.
  FThumb->UpdateState();
}

// ---- scroll bar -----------------------------------------------------------------------------

TZCLCompoundControlScrollBarViewInfo::TZCLCompoundControlScrollBarViewInfo(TZCLCompoundControlSubClass* ASubClass,
                                                                           TScrollBarKind AKind)
    : TZCLCompoundControlContainerViewInfo(ASubClass), FKind(AKind) {}

TZCLCompoundControlScrollBarViewInfo::~TZCLCompoundControlScrollBarViewInfo() { FreeRepeatTimer(); }

void TZCLCompoundControlScrollBarViewInfo::FreeRepeatTimer() {
  Free(FRepeatTimer);
  FRepeatTimer = nullptr;
}

// The three getters rely on the order in which RecreateSubCells adds the cells: forward, back,
// thumb. They return null until the cell exists.
TZCLCompoundControlScrollBarPartViewInfo* TZCLCompoundControlScrollBarViewInfo::GetButtonForward() const {
  return ChildCount() > 0 ? static_cast<TZCLCompoundControlScrollBarPartViewInfo*>(GetChild(0)) : nullptr;
}

TZCLCompoundControlScrollBarPartViewInfo* TZCLCompoundControlScrollBarViewInfo::GetButtonBack() const {
  return ChildCount() > 1 ? static_cast<TZCLCompoundControlScrollBarPartViewInfo*>(GetChild(1)) : nullptr;
}

TZCLCompoundControlScrollBarThumbnailViewInfo* TZCLCompoundControlScrollBarViewInfo::GetThumb() const {
  return ChildCount() > 2 ? static_cast<TZCLCompoundControlScrollBarThumbnailViewInfo*>(GetChild(2)) : nullptr;
}

bool TZCLCompoundControlScrollBarViewInfo::IsThumbResizable() { return GetStyle()->IsThumbResizable(FKind); }

Integer TZCLCompoundControlScrollBarViewInfo::GetSize() {
  // A hidden bar takes no room, which lets CalculateScrollBars work without special cases.
  if (!FVisible) return 0;
  TZCLResourceTexture* t = GetStyle()->GetTextureBackground(FKind);
  return FKind == sbVertical ? t->GetFrameWidth() : t->GetFrameHeight();
}

// Takes over the new range, decides on visibility and lays out the bar within its present bounds.
// The container calls it after each change of size or position.
void TZCLCompoundControlScrollBarViewInfo::SetParams(const TZCLCompoundControlScrollInfo& Info) {
  FScrollInfo = Info;
  if (!IsThumbResizable()) {
    // A thumb of fixed size stands for no page, so the page is taken off the range instead. Min 0,
    // Max 199, Page 100 becomes Max 99, Page 0; the scrollable span, range minus page, is 100
    // either way.
    FScrollInfo.Max -= FScrollInfo.Page;
    FScrollInfo.Page = 0;
  }
  // Page 100 with Max 199 shows the bar, since 101 < 200; Page 100 with Max 100 does not, since
  // both sides are 101.
  FVisible = FScrollInfo.Page + 1 < FScrollInfo.Max - FScrollInfo.Min + 1;
  Calculate(FBounds, ChangeSize);
}

// Only reports the wish to scroll. FScrollInfo stays as it is until the owner answers with
// SetParams, and without a handler nothing happens.
void TZCLCompoundControlScrollBarViewInfo::Scroll(Integer Position) {
  if (OnScroll) OnScroll(this, Position);
}

void TZCLCompoundControlScrollBarViewInfo::RecreateSubCells() {
  inherited::RecreateSubCells();
  // The order matters: the getters find these cells by index.
  AddCell(new TZCLCompoundControlScrollBarButtonViewInfo(this, spButtonForward));
  AddCell(new TZCLCompoundControlScrollBarButtonViewInfo(this, spButtonBack));
  AddCell(new TZCLCompoundControlScrollBarThumbnailViewInfo(this, spThumb));
}

// Splits the bar into two buttons, the track and the thumb. The forward button lies at the bottom
// or right, the back button at the top or left, and what remains is the track.
void TZCLCompoundControlScrollBarViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  inherited::DoCalculate(Changes);
  if (ChildCount() == 0) RecreateSubCells();
  // A hidden bar keeps its old layout. The code below uses all three cells without null checks, so
  // their number is tested here.
  if (!FVisible || !(Changes & (ChangeSize | ChangeStruct)) || ChildCount() != 3) return;
  TZCLStyleScrollBox* style = GetStyle();
  TZCLResourceTexture* thumbTexture = style->GetTextureThumb(FKind);
  const TRect offsets = thumbTexture->GetContentOffsets();
  const bool vertical = FKind == sbVertical;
  FThumbMargins = vertical ? TRect(0, offsets.Top, 0, offsets.Bottom) : TRect(offsets.Left, 0, offsets.Right, 0);
  TRect r = FBounds;
  TZCLResourceTexture* buttons = style->GetTextureButtons(FKind);
  const Integer b = vertical ? buttons->GetFrameHeight() : buttons->GetFrameWidth();
  if (vertical) {
    GetButtonForward()->Calculate(TRect(r.Left, r.Bottom - b, r.Right, r.Bottom), ChangeSize);
    r.Bottom -= b;
    GetButtonBack()->Calculate(TRect(r.Left, r.Top, r.Right, r.Top + b), ChangeSize);
    r.Top += b;
  } else {
    GetButtonForward()->Calculate(TRect(r.Right - b, r.Top, r.Right, r.Bottom), ChangeSize);
    r.Right -= b;
    GetButtonBack()->Calculate(TRect(r.Left, r.Top, r.Left + b, r.Bottom), ChangeSize);
    r.Left += b;
  }
  const Integer track = vertical ? r.Height() : r.Width();
  const Integer range = FScrollInfo.Max - FScrollInfo.Min + 1;
  // The proportional size: a track of 200 with Page 100 and a range of 1000 gives 20. It stays at
  // least 1 and is also the longest step of a track click.
  FThumbSize = std::max(1, MulDiv(track, FScrollInfo.Page, range));
  const Integer frame = vertical ? thumbTexture->GetFrameHeight() - FThumbMargins.Top - FThumbMargins.Bottom
                                 : thumbTexture->GetFrameWidth() - FThumbMargins.Left - FThumbMargins.Right;
  // The drawn thumb is not shorter than its texture frame unless the track itself is. With a size
  // of 20, a frame of 30 and a track of 200, the length is 30.
  const Integer length = std::max(FThumbSize, std::min(track, frame));
  if (vertical)
    r.Bottom -= length;
  else
    r.Right -= length;
  // Holds only the positions the thumb's leading edge can take, not the whole track: 170 in the
  // example of a 200 track and a length of 30. DragMove depends on this when it limits and scales
  // the movement.
  FTrackArea = r;
  const Integer span = range - FScrollInfo.Page;
  // Maps the position to the track area: with an area of 170 and a span of 900, position 450 gives
  // an offset of 85. A position beyond the span is held at the end, and an empty span puts the
  // thumb at the start.
  const Integer offset =
      span > 0 ? MulDiv(vertical ? FTrackArea.Height() : FTrackArea.Width(),
                        std::min(FScrollInfo.Position - FScrollInfo.Min, span), span)
               : 0;
  TRect t = vertical ? TRect(r.Left, r.Top + offset, r.Right, r.Top + offset + length)
                     : TRect(r.Left + offset, r.Top, r.Left + offset + length, r.Bottom);
  // The margins are added outside the measured thumb, so its bounds may reach beyond the track;
  // DragMove takes them off again.
  t = TRect(t.Left - FThumbMargins.Left, t.Top - FThumbMargins.Top, t.Right + FThumbMargins.Right,
            t.Bottom + FThumbMargins.Bottom);
  GetThumb()->Calculate(t, ChangeSize);
}

void TZCLCompoundControlScrollBarViewInfo::DoCalculateHitTest(TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(HitTest);
  HitTest->SetHitObjectFlag(HitFlagScrollBar, true);
}

void TZCLCompoundControlScrollBarViewInfo::DoDraw(TCanvas* Canvas) {
  // The background comes first because the inherited call draws the cells over it.
  GetStyle()->DrawBackground(Canvas, FBounds, FKind);
  inherited::DoDraw(Canvas);
}

// The signed way from the thumb's centre to P, at most one thumb size. With the centre at 50 and a
// size of 20, a click at 120 gives 20 and one at 60 gives 10, so the last step ends at the
// pointer.
Integer TZCLCompoundControlScrollBarViewInfo::CalculateScrollDelta(const TPoint& P) {
  const TPoint centre = GetThumb()->GetBounds().CenterPoint();
  const Integer d = FKind == sbVertical ? P.Y - centre.Y : P.X - centre.X;
  return Sign(d) * std::min(std::abs(d), FThumbSize);
}

// Plays a whole drag in one go to bring the thumb's centre to P. The drag object lives on the
// stack and has no Controller, so its DragStart, DragMove and DragFinished must not call the
// helpers that need one.
void TZCLCompoundControlScrollBarViewInfo::ThumbDragTo(const TPoint& P) {
  TZCLCompoundControlScrollBarThumbnailViewInfo* thumb = GetThumb();
  if (!thumb) return;
  const TPoint centre = thumb->GetBounds().CenterPoint();
  if (P == centre) return;
  TZCLCompoundControlScrollBarThumbnailDragObject drag(thumb);
  drag.DragStart();
  Integer dx = P.X - centre.X, dy = P.Y - centre.Y;
  drag.DragMove(P, dx, dy);
  drag.DragFinished(false);
}

// Shift with the left button, or the middle button, brings the thumb straight to the pointer. A
// plain left press moves it in steps towards the pointer for as long as the button is held.
void TZCLCompoundControlScrollBarViewInfo::MouseDown(TMouseButton Button, TShiftState Shift, TZCLHitTestInfo* HitTest) {
  if ((Button == TMouseButton::Left && Shift.Contains(ssShift)) || Button == TMouseButton::Middle) {
    ThumbDragTo(HitTest->HitPoint);
    return;
  }
  if (Button != TMouseButton::Left) return;
  FreeRepeatTimer();
  const Integer delta = CalculateScrollDelta(HitTest->HitPoint);
  if (delta == 0) return;
  // Created disabled, because the first step below already reads the direction from the tag. Ticks
  // begin only after that step.
  FRepeatTimer = new TZCLTimer(TNotifyEvent(this, &TZCLCompoundControlScrollBarViewInfo::RepeatStep), 60, false);
  FRepeatTimer->SetTag(delta);
  RepeatStep(nullptr);
  // Tested again because scrolling runs the handler, and the timer may have been freed in the
  // meantime.
  if (FRepeatTimer) FRepeatTimer->SetEnabled(true);
}

void TZCLCompoundControlScrollBarViewInfo::MouseUp(TMouseButton, TShiftState, TZCLHitTestInfo*) { FreeRepeatTimer(); }

// Makes one step towards the pointer. A null Sender marks the direct call from MouseDown, where
// the button is known to be down and the hit test is fresh.
void TZCLCompoundControlScrollBarViewInfo::RepeatStep(TObject* Sender) {
  // Catches a release that did not arrive as a MouseUp.
  if (Sender && !IsLeftButtonDown()) {
    FreeRepeatTimer();
    return;
  }
  if (Sender) FSubClass->UpdateHitTestAtCursor();
  TZCLHitTestInfo* hit = FSubClass->GetHitTest();
  // No step while the pointer is off the track, which includes the moment the thumb arrives under
  // it. The timer keeps running, so stepping goes on if the pointer returns with the button still
  // held.
  if (hit->HitObject != this) return;
  const Integer delta = CalculateScrollDelta(hit->HitPoint);
  // Compared with the direction of the press, so the thumb stops at the pointer and does not swing
  // back once it has passed it. A delta of 0 ends the step here too.
  if (Sign(delta) != Sign(static_cast<Integer>(FRepeatTimer->GetTag()))) return;
  TPoint target = GetThumb()->GetBounds().CenterPoint();
  if (FKind == sbVertical)
    target.Y += delta;
  else
    target.X += delta;
  ThumbDragTo(target);
}

// ---- scroll container -----------------------------------------------------------------------

TZCLCompoundControlScrollContainerViewInfo::TZCLCompoundControlScrollContainerViewInfo(
    TZCLCompoundControlSubClass* ASubClass)
    : TZCLCompoundControlContainerViewInfo(ASubClass) {
  // The bars are held in fields of their own, so this class lays them out, draws them, hit-tests
  // them and frees them itself.
  FHorzScrollBar = CreateScrollBar(sbHorizontal);
  FHorzScrollBar->OnScroll = TZCLCompoundControlScrollEvent(this, &TZCLCompoundControlScrollContainerViewInfo::HorzScroll);
  FVertScrollBar = CreateScrollBar(sbVertical);
  FVertScrollBar->OnScroll = TZCLCompoundControlScrollEvent(this, &TZCLCompoundControlScrollContainerViewInfo::VertScroll);
}

TZCLCompoundControlScrollContainerViewInfo::~TZCLCompoundControlScrollContainerViewInfo() {
  Free(FHorzScrollBar);
  Free(FVertScrollBar);
}

TZCLCompoundControlScrollBarViewInfo* TZCLCompoundControlScrollContainerViewInfo::CreateScrollBar(TScrollBarKind Kind) {
  return new TZCLCompoundControlScrollBarViewInfo(FSubClass, Kind);
}

// The order is fixed: the inherited pass comes first, then the content is laid out, and the bars
// are updated last from the content size and client area. A pure layout change, such as scrolling,
// skips the content and only updates the bars.
void TZCLCompoundControlScrollContainerViewInfo::Calculate(const TRect& R, TZCLCompoundControlChanges Changes) {
  inherited::Calculate(R, Changes);
  if (Changes & (ChangeSize | ChangeStruct)) CalculateContentLayout();
  if (Changes & (ChangeLayout | ChangeSize | ChangeStruct)) UpdateScrollBars();
}

void TZCLCompoundControlScrollContainerViewInfo::CalculateSubCells(TZCLCompoundControlChanges Changes) {
  inherited::CalculateSubCells(Changes);
  // Starts from the full bounds every time; CalculateScrollBars then cuts off the room the bars
  // need.
  FClientBounds = FBounds;
  CalculateScrollBars(FClientBounds);
}

// Puts the bars along the bottom and right edges and leaves the rest in R. For 300 by 200 with
// both bars 17 thick, the horizontal one is 283 wide, the vertical one 183 high, the corner is 17
// by 17 and R ends as 283 by 183. With only one bar visible the corner is empty, and DoDraw leaves
// it out.
void TZCLCompoundControlScrollContainerViewInfo::CalculateScrollBars(TRect& R) {
  const Integer h = FHorzScrollBar->GetSize();
  const Integer v = FVertScrollBar->GetSize();
  FHorzScrollBar->Calculate(TRect(R.Left, R.Bottom - h, R.Right - v, R.Bottom), ChangeSize);
  FVertScrollBar->Calculate(TRect(R.Right - v, R.Top, R.Right, R.Bottom - h), ChangeSize);
  FSizeGripArea = TRect(R.Right - v, R.Bottom - h, R.Right, R.Bottom);
  R.Bottom -= h;
  R.Right -= v;
}

// Fills Info in content units and returns whether there is anything to scroll. Max is the last
// index, not the size: content of 200 in a client area of 200 gives Max 199, which is below Page,
// so the result is False.
bool TZCLCompoundControlScrollContainerViewInfo::GetScrollParams(TScrollBarKind Kind, TZCLCompoundControlScrollInfo& Info) {
  Info = TZCLCompoundControlScrollInfo();
  Info.LineSize = 5;
  if (Kind == sbHorizontal) {
    Info.Page = FClientBounds.Width();
    Info.Max = FContentSize.cx - 1;
    Info.Position = FViewport.X;
  } else {
    Info.Page = FClientBounds.Height();
    Info.Max = FContentSize.cy - 1;
    Info.Position = FViewport.Y;
  }
  return Info.Max >= Info.Page && Info.Max > Info.Min;
}

void TZCLCompoundControlScrollContainerViewInfo::UpdateScrollBar(TZCLCompoundControlScrollBarViewInfo* ScrollBar) {
  TZCLCompoundControlScrollInfo info;
  // A False result still leaves Info filled in, so it is reset before the bar gets it.
  if (!GetScrollParams(ScrollBar->GetKind(), info)) info = TZCLCompoundControlScrollInfo();
  ScrollBar->SetParams(info);
}

// One bit per bar, so a single comparison also notices when one bar goes as the other comes.
Byte TZCLCompoundControlScrollContainerViewInfo::VisibleScrollBars() const {
  return Byte((FHorzScrollBar->GetVisible() ? 1 : 0) | (FVertScrollBar->GetVisible() ? 2 : 0));
}

// Hands the current ranges to both bars, then limits the viewport again and repeats the layout if
// the visibility changed. Content of 295 by 300 in 300 by 200 first needs only the vertical bar;
// its 17 leave a width of 283, so the next pass shows the horizontal one as well.
void TZCLCompoundControlScrollContainerViewInfo::UpdateScrollBars() {
  const Byte visible = VisibleScrollBars();
  UpdateScrollBar(FHorzScrollBar);
  UpdateScrollBar(FVertScrollBar);
  // Setting the viewport to its own value looks idle but applies the limits anew, which matters
  // after the client area grew or the content shrank.
  SetViewportX(FViewport.X);
  SetViewportY(FViewport.Y);
  // A bar that came or went changes the client area; two passes settle any layout.
  if (VisibleScrollBars() != visible && FRelayoutDepth < 2) {
    // Calculate comes back to this method, and the counter ends that recursion. It is also
    // restored on an exception, as a leftover count would block later relayouts.
    ++FRelayoutDepth;
    try {
      Calculate(FBounds, ChangeSize);
    } catch (...) {
      --FRelayoutDepth;
      throw;
    }
    --FRelayoutDepth;
  }
}

void TZCLCompoundControlScrollContainerViewInfo::SetViewport(const TPoint& P) {
  SetViewportX(P.X);
  SetViewportY(P.Y);
}

void TZCLCompoundControlScrollContainerViewInfo::SetViewportX(Integer Value) {
  // The outer max covers content smaller than the client area. With content 500 and client 300,
  // 250 becomes 200; with content 100 the upper limit is -200, and the result is 0.
  Value = std::max(0, std::min(Value, FContentSize.cx - FClientBounds.Width()));
  if (Value == FViewport.X) return;
  const Integer old = FViewport.X;
  FViewport.X = Value;
  // The deltas describe how the content shifts, opposite to the viewport: going from 0 to 20
  // passes -20.
  ViewportChanged(old - Value, 0);
}

void TZCLCompoundControlScrollContainerViewInfo::SetViewportY(Integer Value) {
  Value = std::max(0, std::min(Value, FContentSize.cy - FClientBounds.Height()));
  if (Value == FViewport.Y) return;
  const Integer old = FViewport.Y;
  FViewport.Y = Value;
  ViewportChanged(0, old - Value);
}

// Repaints at once so the content keeps up with the pointer; inside an update lock the repaint is
// left out. The base ignores the deltas.
void TZCLCompoundControlScrollContainerViewInfo::ViewportChanged(Integer, Integer) {
  FSubClass->Changed(ChangeLayout);
  if (!FSubClass->IsUpdateLocked()) FSubClass->RepaintNow();
}

// Returns the raw target position, which may lie below 0 or past the end; the viewport setters
// limit it. With Position 3 and LineSize 5, scLineUp gives -2 and ends at 0. Without anything to
// scroll, or for a code not listed, the result is 0.
Integer TZCLCompoundControlScrollContainerViewInfo::GetScrollPosition(TScrollBarKind Kind, TScrollCode Code) {
  TZCLCompoundControlScrollInfo info;
  if (!GetScrollParams(Kind, info)) return 0;
  switch (Code) {
    case scLineUp: return info.Position - info.LineSize;
    case scLineDown: return info.Position + info.LineSize;
    case scPageUp: return info.Position - info.Page;
    case scPageDown: return info.Position + info.Page;
    case scTop: return info.Min;
    case scBottom: return info.Max;
    default: return 0;
  }
}

void TZCLCompoundControlScrollContainerViewInfo::ScrollHorizontally(TScrollCode Code) {
  SetViewportX(GetScrollPosition(sbHorizontal, Code));
}

void TZCLCompoundControlScrollContainerViewInfo::ScrollVertically(TScrollCode Code) {
  SetViewportY(GetScrollPosition(sbVertical, Code));
}

void TZCLCompoundControlScrollContainerViewInfo::ScrollByMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) {
  const TScrollCode code = Direction == mwdDown ? scLineDown : scLineUp;
  // Each line is a separate scroll by LineSize, so three lines move 15 in total. Shift selects the
  // horizontal direction and is also passed on to GetScrollLines.
  for (Integer i = TZCLMouseWheel::GetScrollLines(Shift); i > 0; --i) {
    if (Shift.Contains(ssShift))
      ScrollHorizontally(code);
    else
      ScrollVertically(code);
  }
}

// The visible bars are asked before the content, so a point on a bar is not claimed by a content
// cell reaching beneath it.
bool TZCLCompoundControlScrollContainerViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (FHorzScrollBar->GetVisible() && FHorzScrollBar->CalculateHitTest(HitTest)) return true;
  if (FVertScrollBar->GetVisible() && FVertScrollBar->CalculateHitTest(HitTest)) return true;
  return inherited::CalculateHitTest(HitTest);
}

void TZCLCompoundControlScrollContainerViewInfo::DoDraw(TCanvas* Canvas) {
  // Content first, then the corner and the bars, which cover any content that extends under them.
  inherited::DoDraw(Canvas);
  if (!FSizeGripArea.IsEmpty()) FSubClass->GetStyleScrollBox()->GetTextureSizeGripArea()->Draw(Canvas, FSizeGripArea, 0);
  if (FHorzScrollBar->GetVisible()) FHorzScrollBar->Draw(Canvas);
  if (FVertScrollBar->GetVisible()) FVertScrollBar->Draw(Canvas);
}
