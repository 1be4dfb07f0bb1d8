/*
 * Lays out, draws and operates a scroll bar. The style supplies textures and sizes, the three
 * items (two buttons and the thumb) hold their bounds and visual state, and the sub-class turns
 * mouse input into scroll codes. Each step passes through the sub-class's Scroll, which offers the
 * new position to the owner, limits it and stores it by SetScrollParams, which lays the bar out
 * again. The control at the end is one such owner: it forwards its input and messages to the
 * sub-class and raises OnScroll. A press lasts from MouseDown to EndPress, and FPressedPart tells
 * in between what is held.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

// ---- style ----------------------------------------------------------------------------------

void TZCLStyleScrollBox::DeclareProperties(TClassDeclaration<TZCLStyleScrollBox>& D) {
  // The second argument is the texture's index. InitializeResources fills the same indices, so the
  // two lists must stay in step.
  D.Property(u"TextureBackgroundHorz", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureBackgroundVert", 1, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureButtonsHorz", 2, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureButtonsVert", 3, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureThumbHorz", 4, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureThumbVert", 5, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureSizeGripArea", 6, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleScrollBox::InitializeResources() {
  GetTexture(0)->InitializeDefault(u"ScrollBox.Textures.Horz.Background");
  GetTexture(1)->InitializeDefault(u"ScrollBox.Textures.Vert.Background");
  GetTexture(2)->InitializeDefault(u"ScrollBox.Textures.Horz.Buttons");
  GetTexture(3)->InitializeDefault(u"ScrollBox.Textures.Vert.Buttons");
  GetTexture(4)->InitializeDefault(u"ScrollBox.Textures.Horz.Thumb");
  GetTexture(5)->InitializeDefault(u"ScrollBox.Textures.Vert.Thumb");
  GetTexture(6)->InitializeDefault(u"ScrollBox.Textures.SizeGrip");
}

// Measured along the bar: a frame's width when horizontal, its height when vertical.
// GetBarThickness measures across it, hence the opposite choice there.
Integer TZCLStyleScrollBox::GetForwardButtonSize(TScrollBarKind Kind) {
  TZCLResourceTexture* t = GetTextureButtons(Kind);
  return Kind == sbHorizontal ? t->GetFrameWidth() : t->GetFrameHeight();
}

Integer TZCLStyleScrollBox::GetBarThickness(TScrollBarKind Kind) {
  TZCLResourceTexture* t = GetTextureBackground(Kind);
  return Kind == sbHorizontal ? t->GetFrameHeight() : t->GetFrameWidth();
}

Integer TZCLStyleScrollBox::GetThumbSize(TScrollBarKind Kind) {
  TZCLResourceTexture* t = GetTextureThumb(Kind);
  return Kind == sbHorizontal ? t->GetFrameWidth() : t->GetFrameHeight();
}

// A thumb image in tiled-areas mode without areas has no part that could stretch. SetScrollParams
// then works without a page, and the thumb keeps its texture size. With no image the thumb counts
// as resizable.
bool TZCLStyleScrollBox::IsThumbResizable(TScrollBarKind Kind) {
  TZCLSkinImage* image = GetTextureThumb(Kind)->GetCurrentImage();
  return !(image && image->GetSizingMode() == ismTiledAreas && image->GetTiledAreas().IsEmpty());
}

void TZCLStyleScrollBox::DrawBackground(TCanvas* Canvas, const TRect& R, TScrollBarKind Kind) {
  GetTextureBackground(Kind)->Draw(Canvas, R, 0);
}

void TZCLStyleScrollBox::DrawPart(TCanvas* Canvas, const TRect& R, TZCLScrollBarPart Part, TZCLButtonState State,
                                  TScrollBarKind Kind) {
  switch (Part) {
    case spButtonBack: GetTextureButtons(Kind)->Draw(Canvas, R, State); break;
    // Both buttons share one texture; the forward button's frames begin four after the back
    // button's.
    case spButtonForward: GetTextureButtons(Kind)->Draw(Canvas, R, State + 4); break;
    case spThumb: GetTextureThumb(Kind)->Draw(Canvas, R, State); break;
    default: break;
  }
}

// ---- items ----------------------------------------------------------------------------------

TZCLScrollBarViewInfoItem::TZCLScrollBarViewInfoItem(TZCLScrollBarSubClass* ASubClass, TZCLScrollBarPart APart)
    : FSubClass(ASubClass), FPart(APart) {}

void TZCLScrollBarViewInfoItem::BeforeDestruction() {
  // An animation is tied to this item, so it must go before the item does.
  RemoveAnimations(this);
  inherited::BeforeDestruction();
}

// Asks for a repaint only; the paint then comes back through Draw, which takes the current frame
// from the animation manager.
void TZCLScrollBarViewInfoItem::Animate() { FSubClass->GetOwner()->InvalidateRect(Bounds); }

void TZCLScrollBarViewInfoItem::DrawInState(TCanvas* Canvas, const TRect& R) {
  FSubClass->GetAppearance()->DrawPart(Canvas, R, FPart, FState, FSubClass->GetKind());
}

void TZCLScrollBarViewInfoItem::UpdateState() {
  // The order of the tests sets the priority: disabled beats pressed, and pressed beats hover.
  TZCLButtonState state = bstNormal;
  if (!FSubClass->GetOwner()->IsControlEnabled())
    state = bstDisabled;
  else if (FSubClass->GetPressedPart() == FPart)
    state = bstPressed;
  else if (FSubClass->GetHotPart() == FPart)
    state = bstHover;
  if (state == FState) return;
  // Only the way from hover back to normal fades; other changes show at once.
  if (FState == bstHover && state == bstNormal && !Bounds.IsEmpty() && FSubClass->GetOwner()->ScrollBarAllowAnimation()) {
    auto* animation = new TZCLBitmapAnimation(this, Bounds, new TZCLAnimatorFadeOut());
    // DrawInState reads FState, so the start frame has to be drawn before the assignment and the
    // end frame after it. Swapped, both frames would show the same state.
    animation->DrawStartFrame(TZCLBitmapAnimation::TPainter(this, &TZCLScrollBarViewInfoItem::DrawInState));
    FState = state;
    animation->DrawEndFrame(TZCLBitmapAnimation::TPainter(this, &TZCLScrollBarViewInfoItem::DrawInState));
    animation->Run();
  }
  FState = state;
  FSubClass->GetOwner()->InvalidateRect(Bounds);
}

void TZCLScrollBarViewInfoItem::Draw(TCanvas* Canvas) {
  if (Bounds.IsEmpty()) return;
  // While a fade runs the manager paints the item; otherwise the item is drawn in its present
  // state.
  if (!AnimationManager()->Draw(this, Canvas, Bounds)) DrawInState(Canvas, Bounds);
}

// ---- sub-class ------------------------------------------------------------------------------

TZCLScrollBarSubClass::TZCLScrollBarSubClass(IZCLScrollBar* AOwner, IZCLScrollBarAppearance* AAppearance,
                                             TScrollBarKind AKind)
    : FButtonForward(new TZCLScrollBarViewInfoItem(this, spButtonForward)),
      FButtonBack(new TZCLScrollBarViewInfoItem(this, spButtonBack)),
      FThumb(new TZCLScrollBarViewInfoItem(this, spThumb)),
      FKind(AKind),
      FOwner(AOwner),
      FAppearance(AAppearance),
      FTimer(new TZCLTimer(TNotifyEvent(this, &TZCLScrollBarSubClass::TimerTick), 400, false)) {}

// The timer goes first, since its tick hit-tests and scrolls with the items freed below.
TZCLScrollBarSubClass::~TZCLScrollBarSubClass() {
  Free(FTimer);
  Free(FThumb);
  Free(FButtonBack);
  Free(FButtonForward);
}

TScrollCode TZCLScrollBarSubClass::PartCode(TZCLScrollBarPart Part) {
  switch (Part) {
    case spButtonBack: return scLineUp;
    case spButtonForward: return scLineDown;
    case spTrackBack: return scPageUp;
    case spTrackForward: return scPageDown;
    default: return scTrack;
  }
}

void TZCLScrollBarSubClass::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  Calculate(FBounds);
}

// Keeps the top left corner and the length, and replaces the extent across the bar: 200 by 50
// becomes 200 by 17 for a horizontal bar 17 thick.
TRect TZCLScrollBarSubClass::AdjustBounds(const TRect& R) {
  TRect result = R;
  const Integer thickness = FAppearance->GetBarThickness(FKind);
  if (FKind == sbHorizontal)
    result.Bottom = result.Top + thickness;
  else
    result.Right = result.Left + thickness;
  return result;
}

// The buttons must be placed before the thumb, whose track is the gap between them. A bar from 0
// to 234 with buttons of 17 has a track from 17 to 217.
void TZCLScrollBarSubClass::Calculate(const TRect& R) {
  FBounds = R;
  FMinThumbSize = FAppearance->GetThumbSize(FKind);
  const Integer forward = FAppearance->GetForwardButtonSize(FKind);
  const Integer back = FAppearance->GetBackButtonSize(FKind);
  FButtonForward->Bounds = R;
  FButtonBack->Bounds = R;
  if (FKind == sbHorizontal) {
    FButtonForward->Bounds.Left = R.Right - forward;
    FButtonBack->Bounds.Right = R.Left + back;
  } else {
    FButtonForward->Bounds.Top = R.Bottom - forward;
    FButtonBack->Bounds.Bottom = R.Top + back;
  }
  CalculateThumb();
  UpdateItemStates();
}

void TZCLScrollBarSubClass::CalculateThumb() {
  // Each early return below leaves the thumb empty. It is then not drawn, and both track parts are
  // empty as well, so a click there does nothing.
  FThumb->Bounds = TRect();
  if (!FOwner->IsControlEnabled()) return;
  const Integer trackStart = End(FButtonBack->Bounds);
  const Integer track = Start(FButtonForward->Bounds) - trackStart;
  Integer size, offset;
  if (FPage != 0) {
    // With Min 0, Max 99, a page of 10 and a track of 200 the thumb gets 10 * 200 / 100 = 20,
    // unless the minimum size is larger.
    size = std::min(MulDiv(FPage, track, FMax - FMin + 1), track);
    if (track < FMinThumbSize || FMax == FMin) return;
    size = std::max(size, FMinThumbSize);
    // The number of steps the position can take, here 99 - 0 - 10 + 1 = 90. Position 45 puts the
    // thumb at 180 * 45 / 90 = 90. SetScrollParams limits the page to Max - Min, so this divisor
    // is at least 1.
    const Integer range = FMax - FMin - FPage + 1;
    offset = MulDiv(track - size, std::min(FPosition - FMin, range), range);
  } else {
    size = FAppearance->GetThumbSize(FKind);
    if (track < size) return;
    // Without a page the thumb has a fixed size and the offset is a plain proportion. The test for
    // equal limits avoids a division by zero.
    offset = track - size <= 0 || FMax == FMin ? 0 : MulDiv(track - size, FPosition - FMin, FMax - FMin);
  }
  // Without a page the position may reach Max + 1: the thumb still stays on the track.
  offset = std::clamp(offset, 0, std::max(0, track - size));
  if (FKind == sbHorizontal)
    FThumb->Bounds = TRect(trackStart + offset, FBounds.Top, trackStart + offset + size, FBounds.Bottom);
  else
    FThumb->Bounds = TRect(FBounds.Left, trackStart + offset, FBounds.Right, trackStart + offset + size);
}

void TZCLScrollBarSubClass::UpdateItemStates() {
  FButtonBack->UpdateState();
  FButtonForward->UpdateState();
  FThumb->UpdateState();
}

TRect TZCLScrollBarSubClass::GetTrackBack() const {
  if (FThumb->Bounds.IsEmpty()) return TRect();
  TRect r = FBounds;
  if (FKind == sbHorizontal) {
    r.Left = FButtonBack->Bounds.Right;
    r.Right = FThumb->Bounds.Left;
  } else {
    r.Top = FButtonBack->Bounds.Bottom;
    r.Bottom = FThumb->Bounds.Top;
  }
  return r;
}

TRect TZCLScrollBarSubClass::GetTrackForward() const {
  if (FThumb->Bounds.IsEmpty()) return TRect();
  TRect r = FBounds;
  if (FKind == sbHorizontal) {
    r.Left = FThumb->Bounds.Right;
    r.Right = FButtonForward->Bounds.Left;
  } else {
    r.Top = FThumb->Bounds.Bottom;
    r.Bottom = FButtonForward->Bounds.Top;
  }
  return r;
}

// The thumb is tested first and enlarged by its outsets, so where it overlaps a button or the
// track it wins.
TZCLScrollBarPart TZCLScrollBarSubClass::HitTest(const TPoint& P) {
  TRect thumb = FThumb->Bounds;
  if (!thumb.IsEmpty()) {
    const TRect outsets = FAppearance->GetThumbOutsets();
    thumb = TRect(thumb.Left - outsets.Left, thumb.Top - outsets.Top, thumb.Right + outsets.Right,
                  thumb.Bottom + outsets.Bottom);
    if (thumb.Contains(P)) return spThumb;
  }
  if (FButtonBack->Bounds.Contains(P)) return spButtonBack;
  if (FButtonForward->Bounds.Contains(P)) return spButtonForward;
  if (GetTrackBack().Contains(P)) return spTrackBack;
  if (GetTrackForward().Contains(P)) return spTrackForward;
  return spNone;
}

Integer TZCLScrollBarSubClass::ClampPosition(Integer Value) const {
  // The last position shows the final page: Min 0, Max 99 and a page of 10 allow 0 to 90. Min is
  // applied last, so it wins if the limits cross.
  return std::max(FMin, std::min(Value, FMax - FPage + 1));
}

// The reverse of CalculateThumb's placement: the thumb's distance from the track start, over the
// free track length, scaled to the number of steps. A thumb 90 along a free length of 180 with 90
// steps gives position 45.
Integer TZCLScrollBarSubClass::PositionFromThumb() const {
  const Integer trackStart = End(FButtonBack->Bounds);
  const Integer divisor = Start(FButtonForward->Bounds) - trackStart - (End(FThumb->Bounds) - Start(FThumb->Bounds));
  return FMin + MulDiv(FMax - FMin + (FPage > 0 ? 1 - FPage : 0), Start(FThumb->Bounds) - trackStart, divisor);
}

void TZCLScrollBarSubClass::Scroll(TScrollCode Code) {
  Integer position = FPosition;
  switch (Code) {
    case scLineUp: position -= FSmallChange; break;
    case scLineDown: position += FSmallChange; break;
    // The larger of page and small change is used, so paging still moves when the page is 0.
    case scPageUp: position -= std::max<Integer>(FPage, FSmallChange); break;
    case scPageDown: position += std::max<Integer>(FPage, FSmallChange); break;
    case scTop: position = FMin; break;
    case scBottom: position = FMax; break;
    // The tracking and end codes carry no step of their own; they report FPosition, which
    // DragThumbTo or EndPress has set beforehand.
    default: break;
  }
  position = ClampPosition(position);
  // The owner gets the position by reference and may change it, so it is limited once more
  // afterwards.
  FOwner->ScrollBarScroll(Code, position);
  position = ClampPosition(position);
  if (position != FPosition) SetScrollParams(FMin, FMax, position, FPage, true);
}

bool TZCLScrollBarSubClass::SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APage,
                                            bool Redraw) {
  if (!FAppearance->IsThumbResizable(FKind)) {
    // For a fixed thumb the page is taken off the maximum and stored as 0. Max 99 with a page of
    // 10 becomes 89, whose highest position is still 90. As the stored page is 0, a later call
    // with the stored values does not subtract it again.
    if (APage >= 2) AMax -= APage;
    APage = 0;
  }
  // Each limit relies on the one before: the maximum first, then the page within the range, then
  // the position within what the page leaves.
  AMax = std::max(AMax, AMin);
  APage = std::min(APage, AMax - AMin);
  APosition = std::max(APosition, AMin);
  APosition = std::min(APosition, AMax - APage + 1);
  const bool rangeChanged = AMin != FMin || AMax != FMax || APage != FPage;
  const bool positionChanged = APosition != FPosition;
  FPosition = APosition;
  FPage = APage;
  FMin = AMin;
  FMax = AMax;
  // During a drag the thumb stays where the mouse put it. Laying it out from the rounded position
  // would make it jump between steps, so only a change of range does that.
  if (!(FPressedPart == spThumb && !rangeChanged)) Calculate(FBounds);
  // A drag repaints at once instead of waiting for the next paint message, so that the thumb keeps
  // up with the mouse.
  if (Redraw && (rangeChanged || positionChanged)) Invalidate(FPressedPart == spThumb);
  return positionChanged;
}

void TZCLScrollBarSubClass::Invalidate(bool UpdateNow) {
  FOwner->InvalidateRect(FBounds);
  if (UpdateNow) FOwner->UpdateControl();
}

void TZCLScrollBarSubClass::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button != TMouseButton::Left && Button != TMouseButton::Middle) return;
  const TPoint p(X, Y);
  TZCLScrollBarPart part = HitTest(p);
  if (part == spNone) return;
  if (part == spThumb) {
    // The drag is measured from these two points, so the thumb keeps its distance to the pointer
    // wherever it was grabbed.
    FDownPoint = p;
    FThumbDownPos = FThumb->Bounds.TopLeft();
    Scroll(scTrack);
  } else if (Button == TMouseButton::Middle || Shift.Contains(ssShift)) {
    // The thumb jumps so that its centre follows the mouse.
    FThumbDownPos = FThumb->Bounds.TopLeft();
    // Taking the centre as the grab point makes the difference to the mouse move it there: a thumb
    // from 40 to 60 clicked for 120 has centre 50, moves by 70 and starts at 110.
    FDownPoint = FThumb->Bounds.CenterPoint();
    Scroll(scTrack);
    // Set before the drag step, because SetScrollParams leaves the thumb alone only while it is
    // the pressed part.
    FPressedPart = spThumb;
    DragThumbTo(X, Y);
    part = spThumb;
  } else {
    // The first step comes with the press itself; repetition starts after 400 ms, and TimerTick
    // then shortens the interval to 60.
    Scroll(PartCode(part));
    FTimer->SetInterval(400);
    FTimer->SetEnabled(true);
  }
  FHotPart = part;
  FPressedPart = part;
  UpdateItemStates();
  Invalidate(true);
}

void TZCLScrollBarSubClass::TimerTick(TObject*) {
  if (FPressedPart == spNone || FPressedPart == spThumb) {
    EndPress();
    return;
  }
  FTimer->SetInterval(60);
  // The cursor is asked for afresh, since the thumb can move under a resting mouse. When paging
  // brings it under the pointer the hit part is no longer the pressed track, and the repetition
  // stops there.
  const TPoint p = FOwner->ControlScreenToClient(GetMouseCursorPos());
  const bool over = HitTest(p) == FPressedPart;
  FTimer->SetEnabled(over);
  if (over) Scroll(PartCode(FPressedPart));
}

void TZCLScrollBarSubClass::MouseMove(Integer X, Integer Y) {
  if (FPressedPart == spThumb) {
    DragThumbTo(X, Y);
    return;
  }
  const TZCLScrollBarPart part = HitTest(TPoint(X, Y));
  // Leaving the pressed part pauses the repetition, and coming back resumes it; the press itself
  // goes on.
  if (FPressedPart != spNone) FTimer->SetEnabled(part == FPressedPart);
  if (part != FHotPart) {
    FHotPart = part;
    UpdateItemStates();
  }
}

void TZCLScrollBarSubClass::DragThumbTo(Integer X, Integer Y) {
  const TPoint p(X, Y);
  TRect far = FBounds;
  far.Inflate(120, 120);
  const Integer length = End(FThumb->Bounds) - Start(FThumb->Bounds);
  // This start value stands if the mouse is more than 120 pixels outside the bar, so the thumb
  // returns to where the drag began. Moving back near the bar takes up the drag again.
  TPoint topLeft = FThumbDownPos;
  if (far.Contains(p)) {
    const Integer low = End(FButtonBack->Bounds);
    // The highest start that keeps the whole thumb before the forward button: a button at 217 and
    // a thumb of 20 give 197.
    const Integer high = Start(FButtonForward->Bounds) - length;
    if (FKind == sbHorizontal)
      topLeft.X = std::max(low, std::min(FThumbDownPos.X + X - FDownPoint.X, high));
    else
      topLeft.Y = std::max(low, std::min(FThumbDownPos.Y + Y - FDownPoint.Y, high));
  }
  const TSize size(FThumb->Bounds.Width(), FThumb->Bounds.Height());
  FThumb->Bounds = TRect(topLeft.X, topLeft.Y, topLeft.X + size.cx, topLeft.Y + size.cy);
  const Integer position = PositionFromThumb();
  if (position != FPosition) {
    // Scroll takes its position from FPosition for a tracking code, so the new value has to be
    // stored first.
    FPosition = position;
    Scroll(scTrack);
  }
  Invalidate(false);
}

void TZCLScrollBarSubClass::MouseUp(TMouseButton, Integer X, Integer Y) {
  // EndPress clears the hot part, so the part under the mouse is looked up again afterwards to
  // restore its hover state.
  EndPress();
  const TZCLScrollBarPart part = HitTest(TPoint(X, Y));
  if (part != FHotPart) {
    FHotPart = part;
    UpdateItemStates();
  }
}

void TZCLScrollBarSubClass::MouseLeave() {
  // A drag goes on outside the bar, so the thumb stays pressed and hot.
  if (FPressedPart == spThumb) return;
  FHotPart = spNone;
  UpdateItemStates();
}

void TZCLScrollBarSubClass::EndPress() {
  // Makes a second call harmless, such as the one caused by the capture being lost within the
  // normal release.
  if (FPressedPart == spNone) return;
  FTimer->SetEnabled(false);
  if (FPressedPart == spThumb) {
    // The final position is read from the thumb's pixels before the layout below moves it, then
    // reported as scPosition.
    FPosition = ClampPosition(PositionFromThumb());
    Scroll(scPosition);
  }
  FHotPart = spNone;
  // Cleared before the closing notification and the layout, so that Calculate shows the items
  // released and puts the thumb exactly at its position.
  FPressedPart = spNone;
  Scroll(scEndScroll);
  Calculate(FBounds);
  Invalidate(false);
}

void TZCLScrollBarSubClass::Draw(TCanvas* Canvas) {
  // The background covers the whole bar and must come first, or it would paint over the items.
  FAppearance->DrawBackground(Canvas, FBounds, FKind);
  FButtonBack->Draw(Canvas);
  FButtonForward->Draw(Canvas);
  FThumb->Draw(Canvas);
}

// ---- control --------------------------------------------------------------------------------

const TMessageTable& TZCLScrollBar::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_CANCELMODE, &TZCLScrollBar::CMCancelMode),
                                    VCL_MESSAGE(WM_CANCELMODE, &TZCLScrollBar::CMCancelMode),
                                    VCL_MESSAGE(WM_CAPTURECHANGED, &TZCLScrollBar::CMCancelMode),
                                    VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLScrollBar::CMEnabledChanged),
                                    VCL_MESSAGE(CM_VISIBLECHANGED, &TZCLScrollBar::CMVisibleChanged),
                                    VCL_MESSAGE(CN_HSCROLL, &TZCLScrollBar::CNScroll),
                                    VCL_MESSAGE(CN_VSCROLL, &TZCLScrollBar::CNScroll)});
  return table;
}

TZCLScrollBar::TZCLScrollBar(TComponent* AOwner) : TZCLCustomControl(AOwner) {
  FStyle = Create<TZCLStyleScrollBox>(static_cast<TObject*>(this));
  // The style is handed over as the sub-class's appearance, so it has to be created first.
  FSubClass = new TZCLScrollBarSubClass(this, FStyle, sbHorizontal);
  Initialize();
}

// For a bar that uses a style made elsewhere; AOwnsStyle decides whether the destructor frees it.
TZCLScrollBar::TZCLScrollBar(TComponent* AOwner, TScrollBarKind AKind, TZCLStyleScrollBox* AStyle, bool AOwnsStyle)
    : TZCLCustomControl(AOwner), FStyle(AStyle), FOwnsStyle(AOwnsStyle) {
  FSubClass = new TZCLScrollBarSubClass(this, FStyle, AKind);
  Initialize();
}

void TZCLScrollBar::Initialize() {
  TControlStyle style = GetControlStyle();
  style.Include(csCaptureMouse);
  style.Include(csOpaque);
  SetControlStyle(style);
  SetFocusOnClick(false);
  SetDoubleBuffered(true);
  // The sub-class already exists, so outside loading SetBounds replaces the height of 20 with the
  // style's thickness.
  SetBounds(GetLeft(), GetTop(), 200, 20);
}

TZCLScrollBar::~TZCLScrollBar() {
  // Goes before the style it draws with. Setting the pointer to null lets the tests in SetBounds,
  // BoundsChanged and Paint skip it.
  Free(FSubClass);
  FSubClass = nullptr;
  if (FOwnsStyle) Free(FStyle);
  FStyle = nullptr;
}

void TZCLScrollBar::DeclareProperties(TClassDeclaration<TZCLScrollBar>& D) {
  D.Property(u"Kind", &TZCLScrollBar::GetKind, &TZCLScrollBar::SetKind).Default(sbHorizontal);
  D.Publish(u"PopupMenu");
  D.Property(u"SmallChange", &TZCLScrollBar::GetSmallChange, &TZCLScrollBar::SetSmallChange).Default(1);
  D.Property(u"Style", &TZCLScrollBar::GetStyle, &TZCLScrollBar::SetStyle);
  D.Property(u"ResourceCollection", &TZCLScrollBar::GetResourceCollection, &TZCLScrollBar::SetResourceCollection);
  D.Event(u"OnScroll", &TZCLScrollBar::OnScroll);
}

void TZCLScrollBar::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // While a form loads, the stored size is taken as it is; otherwise the thickness follows the
  // style whatever the caller asks for.
  if (FSubClass && !GetComponentState().Contains(csLoading)) {
    const TRect r = FSubClass->AdjustBounds(TRect(ALeft, ATop, ALeft + AWidth, ATop + AHeight));
    AWidth = r.Width();
    AHeight = r.Height();
  }
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZCLScrollBar::BoundsChanged() {
  inherited::BoundsChanged();
  if (FSubClass) FSubClass->Calculate(GetClientRect());
}

void TZCLScrollBar::SetKind(TScrollBarKind Value) {
  if (FSubClass->GetKind() == Value) return;
  FSubClass->SetKind(Value);
  UpdateTransparency();
  // The kind is changed first, so the swapped sizes are fitted to the new direction: 200 by 17
  // turns into 17 by 200, with the width then set to the vertical thickness.
  SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
  Invalidate();
}

void TZCLScrollBar::SetPosition(Integer Value) {
  SetScrollParams(FSubClass->GetMin(), FSubClass->GetMax(), Value, FSubClass->GetPage(), true);
}

bool TZCLScrollBar::SetScrollParams(Integer AMin, Integer AMax, Integer APosition, Integer APage, bool Redraw) {
  return FSubClass->SetScrollParams(AMin, AMax, APosition, APage, Redraw);
}

// The mask in Info is not looked at, so the caller has to fill in range, position and page.
bool TZCLScrollBar::SetScrollParams(const SCROLLINFO& Info, bool Redraw) {
  return SetScrollParams(Info.nMin, Info.nMax, Info.nPos, Integer(Info.nPage), Redraw);
}

// Position is passed on by reference, so a handler can change or hold the step before the
// sub-class stores it.
void TZCLScrollBar::Scroll(TScrollCode Code, Integer& Position) {
  if (OnScroll) OnScroll(this, Code, Position);
}

void TZCLScrollBar::Paint() {
  if (FSubClass) FSubClass->Draw(GetCanvas());
}

void TZCLScrollBar::SetTargetDPI(Integer Value) {
  inherited::SetTargetDPI(Value);
  if (FStyle) FStyle->SetTargetDPI(Value);
}

void TZCLScrollBar::UpdateTransparency() {
  TZCLSkinImage* image = FSubClass ? FStyle->GetTextureBackground(FSubClass->GetKind())->GetCurrentImage() : nullptr;
  // A background with alpha needs the parent painted beneath it; an opaque one covers the bar by
  // itself.
  SetTransparent(image && image->HasAlpha());
  inherited::UpdateTransparency();
}

void TZCLScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  FSubClass->MouseDown(Button, Shift, X, Y);
  // The platform captures for the left button only: the middle button's drag needs its release too.
  if (Button == TMouseButton::Middle && FSubClass->GetPressedPart() != spNone) SetCapture(GetHandle());
}

void TZCLScrollBar::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // A press whose button is no longer held lost its release: it ends, rather than dragging on.
  if (FSubClass->GetPressedPart() != spNone && !Shift.Contains(ssLeft) && !Shift.Contains(ssMiddle)) {
    FSubClass->EndPress();
    return;
  }
  FSubClass->MouseMove(X, Y);
}

void TZCLScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FSubClass->MouseUp(Button, X, Y);
  // Runs after the press has ended, so the capture message this causes finds nothing left to end.
  if (Button == TMouseButton::Middle && HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
}

void TZCLScrollBar::MouseEnter() {
  inherited::MouseEnter();
  FSubClass->MouseEnter();
}

void TZCLScrollBar::MouseLeave() {
  FSubClass->MouseLeave();
  inherited::MouseLeave();
}

bool TZCLScrollBar::MouseWheel(TMouseWheelDirection Direction, TShiftState, const TPoint&) {
  if (!GetEnabled()) return false;
  // Each wheel event moves by one small change, through the same path as a click on a button.
  FSubClass->Scroll(Direction == mwdDown ? scLineDown : scLineUp);
  return true;
}

// Cancel mode, or the capture taken or lost, ends a press whose release may never come; within the
// bar's own release it ends the press just as the release would.
void TZCLScrollBar::CMCancelMode(TMessage& Message) {
  FSubClass->EndPress();
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLScrollBar::CMEnabledChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  FSubClass->EndPress();
  // CalculateThumb gives a disabled bar no thumb, so a change of the enabled state needs a new
  // layout, not just a repaint.
  FSubClass->Calculate(GetClientRect());
  Invalidate();
}

void TZCLScrollBar::CMVisibleChanged(TMessage& Message) {
  // Ends the press before the change is handled further, so the repeat timer does not go on
  // scrolling a hidden bar.
  FSubClass->EndPress();
  InheritedMessage(inherited::MessageTable(), Message);
}

// The low word holds the scroll code, as in the Windows scroll messages; the thumb position in the
// high word is not used.
void TZCLScrollBar::CNScroll(TMessage& Message) { FSubClass->Scroll(static_cast<TScrollCode>(Message.WParam & 0xFFFF)); }

void RegisterScrollBarClasses() {
  RegisterPropertiesLazily<TZCLStyleScrollBox>();
  RegisterPropertiesLazily<TZCLScrollBar>();
  RegisterClasses({TZCLStyleScrollBox::StaticClass(), TZCLScrollBar::StaticClass()});
}
