// The selection frame and the drag helper of the design desktop (declared with the desktop).

#include <algorithm>
#include <cstdlib>

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "rtl/RTL.Numbers.h"
#include "zse/controls/ZSE.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zse/engine/ZSE.Forms.h"

// A corner kind belongs to two edges: dkTopLeft is both a left and a top kind, so Apply changes
// both axes for it. dkMove belongs to none and is tested separately.
bool IsLeftEdgeKind(Byte Kind) { return Kind == dkLeft || Kind == dkTopLeft || Kind == dkBottomLeft; }
bool IsTopEdgeKind(Byte Kind) { return Kind == dkTop || Kind == dkTopLeft || Kind == dkTopRight; }
bool IsRightEdgeKind(Byte Kind) { return Kind == dkRight || Kind == dkTopRight || Kind == dkBottomRight; }
bool IsBottomEdgeKind(Byte Kind) { return Kind == dkBottom || Kind == dkBottomLeft || Kind == dkBottomRight; }

// ---- drag helper ----

TZEPHSEDesignDesktopDragHelper::~TZEPHSEDesignDesktopDragHelper() { FAdapter.reset(); }

// Acts only on a change of the key, so auto-repeat does not disturb a chosen axis. A change makes
// DragTo choose again at the next mouse move; nothing is applied here.
void TZEPHSEDesignDesktopDragHelper::ReadShift() {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (shift == FAxisLock) return;
  FAxisLock = shift;
  FAxis = daUndecided;
}

// Replaces FAdapter without restoring or finishing the old one, so callers must run CancelDrag
// first. StartNow skips the pending state and with it the movement threshold.
void TZEPHSEDesignDesktopDragHelper::Begin(std::unique_ptr<TAdapter> Adapter, const TPoint& Start, bool StartNow) {
  FAdapter = std::move(Adapter);
  FStart = Start;
  FState = StartNow ? dsDragging : dsPending;
  FAxis = daUndecided;
  FAxisLock = GetKeyState(VK_SHIFT) < 0;
}

void TZEPHSEDesignDesktopDragHelper::BeginControlDrag(const TPoint& Start, Byte Kind, TZSEControl* Control,
                                                       bool StartNow) {
  if (!Control) return;
  // Must come before the adapter is made: its constructor records the control's place, and a drag
  // still running on the same control would be recorded half done.
  CancelDrag();
  Begin(std::make_unique<TControlAdapter>(FOwner, Kind, Control), Start, StartNow);
}

void TZEPHSEDesignDesktopDragHelper::BeginGuidelineDrag(const TPoint& Start,
                                                         TZEPHSEDesignDesktopFormGuideline* Guideline, bool StartNow) {
  if (!Guideline) return;
  // Cancelling later would let the old guideline adapter's Finish release the mouse capture that
  // the new adapter takes in its constructor.
  CancelDrag();
  Begin(std::make_unique<TGuidelineAdapter>(FOwner, Guideline), Start, StartNow);
}

void TZEPHSEDesignDesktopDragHelper::DragTo(const TPoint& P) {
  if (FState == dsIdle) return;
  // The distance is measured from the start point, not from the last move, so the adapters always
  // work from the original state.
  Integer dx = P.X - FStart.X, dy = P.Y - FStart.Y;
  if (FState == dsPending) {
    // The system drag width is scaled to the desktop's DPI: a width of 4 at 144 PPI gives 6. A
    // move of (5, 3) then stays pending and one of (6, 0) starts the drag. Once started, the
    // threshold is not tested again.
    const Integer threshold = MulDiv(GetSystemMetrics(SM_CXDRAG), FOwner->GetCurrentPPI(), 96);
    if (std::max(std::abs(dx), std::abs(dy)) < threshold) return;
    FState = dsDragging;
    FOwner->FChangingActiveForm = false;
  }
  if (FAxisLock) {
    // The larger distance picks the axis and a tie goes to vertical. With (12, 5) the drag becomes
    // horizontal and applies (12, 0); it keeps that axis until Shift changes.
    if (FAxis == daUndecided) FAxis = std::abs(dx) > std::abs(dy) ? daHorizontal : daVertical;
    if (FAxis == daHorizontal)
      dy = 0;
    else
      dx = 0;
  }
  FAdapter->Apply(dx, dy);
}

void TZEPHSEDesignDesktopDragHelper::KeyDown(Word Key) {
  if (Key == VK_ESCAPE) {
    CancelDrag();
    return;
  }
  ReadShift();
}

void TZEPHSEDesignDesktopDragHelper::KeyUp(Word) { ReadShift(); }

void TZEPHSEDesignDesktopDragHelper::CancelDrag() {
  if (FState == dsIdle) return;
  // Restore has to precede EndDrag, which gives the adapter away. Finish still runs after a cancel
  // and sees the restored state.
  FAdapter->Restore();
  EndDrag();
}

void TZEPHSEDesignDesktopDragHelper::EndDrag() {
  if (FState == dsIdle) return;
  // The state goes idle and the adapter is moved out before Finish runs, so an EndDrag or
  // CancelDrag arriving during it returns at once.
  FState = dsIdle;
  std::unique_ptr<TAdapter> adapter = std::move(FAdapter);
  adapter->Finish();
  adapter.reset();
  if (FOwner->HandleAllocated()) {
    TPoint cursor;
    GetCursorPos(cursor);
    const TPoint p = FOwner->ScreenToClient(cursor);
    // Replays a mouse move at the present cursor position, now that no drag is active, so that the
    // desktop reacts to what lies under the mouse without waiting for a real move.
    FOwner->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
  }
  FOwner->UpdatePlaceInfo();
}

// ---- control adapter ----

TZEPHSEDesignDesktopDragHelper::TControlAdapter::TControlAdapter(TZEPHSEDesignDesktop* ADesktop, Byte AKind,
                                                                  TZSEControl* AControl)
    : TAdapter(ADesktop), FKind(AKind), FControl(AControl), FPlaceInfo(Create<TZSEPlaceInfo>()) {
  // A private copy of the place info, which Restore assigns back. The two rectangles below serve
  // different ends: FStartPlace is the base for the new place, while FStartRect, in parent
  // coordinates, is compared with the guidelines.
  FPlaceInfo->Assign(FControl->GetPlaceInfo());
  FStartPlace = TZSEPlaceHelper::SkinRect(FControl);
  FStartRect = TZSEPlaceHelper::SkinRectInParent(FControl);
}

TZEPHSEDesignDesktopDragHelper::TControlAdapter::~TControlAdapter() { Free(FPlaceInfo); }

// Looks for a guideline from From up to nine pixels further in the direction of the movement, so
// an edge is pulled forward but never back. With From 97, a positive Delta and a line at 100 the
// result is 3. A Delta of 0 returns early, which keeps an axis that did not move from snapping.
Integer TZEPHSEDesignDesktopDragHelper::TControlAdapter::Snap(Integer From, Integer Delta, bool Vertical) {
  TZEPHSEDesignDesktopFormGuidelines* list = FDesktop->CurrentGuidelines();
  if (Delta == 0 || !list || !list->IsShown()) return 0;
  const Integer sign = Delta > 0 ? 1 : -1;
  for (Integer i = 0; i < 10; ++i)
    if (list->FindAt(From + sign * i, Vertical)) return sign * i;
  return 0;
}

void TZEPHSEDesignDesktopDragHelper::TControlAdapter::Apply(Integer DX, Integer DY) {
  // The mouse moves in desktop pixels; everything else is in skin pixels, as the place info is
  // stored, so that a move stores the same at every zoom.
  const Integer zoom = FDesktop->GetZoomDPI();
  DX = UnscaleByDPI(DX, zoom);
  DY = UnscaleByDPI(DY, zoom);
  if (FDesktop->GetOptions().SnapElementsToGuidelines) {
    Integer sx = Snap(FStartRect.Left + DX, DX, true);
    // The second edge is tried only if the first gave no shift. Moving a control that spans 10 to
    // 60 by 37 puts its edges at 47 and 97; with a line at 100 only the right edge finds it, and
    // DX becomes 40.
    if (sx == 0) sx = Snap(FStartRect.Right + DX, DX, true);
    Integer sy = Snap(FStartRect.Top + DY, DY, false);
    if (sy == 0) sy = Snap(FStartRect.Bottom + DY, DY, false);
    DX += sx;
    DY += sy;
  }
  if (DX == 0 && DY == 0) return;
  const TZSESizeLimits limits = TZSEPlaceHelper::SkinLimits(FControl);
  const Integer w = FPlaceInfo->GetSize()->GetWidth(), h = FPlaceInfo->GetSize()->GetHeight();
  Integer left = 0, top = 0, width = 0, height = 0;
  if (FKind == dkMove || IsLeftEdgeKind(FKind)) left = DX;
  if (FKind == dkMove || IsTopEdgeKind(FKind)) top = DY;
  if (IsLeftEdgeKind(FKind)) {
    // The shift of the origin is derived from the clamped width so that the right edge stays put.
    // With w 100, DX 70 and a minimum of 50, the width is held at 50, left becomes 50 and width
    // -50. Using DX directly would push the control along once the limit is reached.
    left = w - ClampWidth(limits, w - DX);
    width = -left;
  }
  if (IsTopEdgeKind(FKind)) {
    top = h - ClampHeight(limits, h - DY);
    height = -top;
  }
  if (IsRightEdgeKind(FKind)) width = DX;
  if (IsBottomEdgeKind(FKind)) height = DY;
  // Built from the place at the start of the drag, so each call replaces the previous result and
  // rounding or clamping does not add up.
  TZSEPlaceHelper::DeriveSkin(FControl, TPoint(FStartPlace.Left + left, FStartPlace.Top + top),
                              TSize(FStartPlace.Width() + width, FStartPlace.Height() + height));
  // Paints at once, so that the desktop keeps up with the mouse instead of waiting for the queue
  // to empty.
  if (FDesktop->HandleAllocated()) FDesktop->Update();
}

void TZEPHSEDesignDesktopDragHelper::TControlAdapter::Restore() { FControl->GetPlaceInfo()->Assign(FPlaceInfo); }

// ---- guideline adapter ----

TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter::TGuidelineAdapter(TZEPHSEDesignDesktop* ADesktop,
                                                                      TZEPHSEDesignDesktopFormGuideline* AGuideline)
    : TAdapter(ADesktop), FGuideline(AGuideline), FStartOffset(AGuideline->GetOffset()) {
  // With the capture, mouse messages keep reaching the desktop when the pointer leaves its window.
  // Finish gives it back.
  if (FDesktop->HandleAllocated()) ::SetCapture(FDesktop->GetHandle());
}

TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter::~TGuidelineAdapter() { Free(FHint); }

bool TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter::GetCursor(TCursor& Cursor) {
  Cursor = FGuideline->GetCursor();
  return true;
}

void TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter::Apply(Integer DX, Integer DY) {
  // A vertical line moves along X and a horizontal one along Y. At a zoom of 192 DPI a mouse
  // distance of 30 changes the offset by 15.
  FGuideline->SetOffset(FStartOffset + UnscaleByDPI(FGuideline->GetVertical() ? DX : DY, FDesktop->GetZoomDPI()));
  // Made at the first Apply, so a press without a drag shows no hint. It has no owner; the
  // adapter's destructor frees it.
  if (!FHint) FHint = Create<THintWindow>(static_cast<TComponent*>(nullptr));
  const String text = FGuideline->ToString();
  const TRect size = FHint->CalcHintRect(300, text, nullptr);
  // Read after SetOffset, so the hint goes beside the line's new position.
  const TRect line = FGuideline->ScreenBounds();
  // Beside the line: right of a vertical one, below a horizontal one, near the mouse.
  TPoint cursor;
  GetCursorPos(cursor);
  const TPoint at = FGuideline->GetVertical() ? TPoint(line.Right + 8, cursor.Y + 16) : TPoint(cursor.X + 16, line.Bottom + 8);
  FHint->ActivateHint(TRect(at.X, at.Y, at.X + size.Width(), at.Y + size.Height()), text);
  if (FDesktop->HandleAllocated()) FDesktop->Update();
}

void TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter::Restore() { FGuideline->SetOffset(FStartOffset); }

void TZEPHSEDesignDesktopDragHelper::TGuidelineAdapter::Finish() {
  // The capture may have passed to another window meanwhile, and that one must keep it.
  if (FDesktop->HandleAllocated() && GetCapture() == FDesktop->GetHandle()) ReleaseCapture();
  // Dragged onto a ruler (before the content origin): the guideline goes.
  // Scrolled, the offset of a line over the ruler may still be positive: its screen coordinate
  // tells.
  if (FGuideline->GetOffset() < 0 || FGuideline->ScreenCoordinate() < 0) Free(FGuideline);
}

// ---- selection frame ----

TZEPHSEDesignDesktopSelection::TZEPHSEDesignDesktopSelection(TComponent* AOwner) : TCustomControl(AOwner) {
  SetAlign(alCustom);
  // A point keeps the mouse while it is dragged beyond the frame.
  TControlStyle style = GetControlStyle();
  style.Include(csCaptureMouse);
  SetControlStyle(style);
}

TZEPHSEDesignDesktopSelection::~TZEPHSEDesignDesktopSelection() { Free(FDragHelper); }

// The frame expects the desktop as its owner; with another owner this is null, and sizing stays
// off.
TZEPHSEDesignDesktop* TZEPHSEDesignDesktopSelection::Desktop() const {
  return dynamic_cast<TZEPHSEDesignDesktop*>(GetOwner());
}

void TZEPHSEDesignDesktopSelection::SetTarget(const TRect& R, TZSEControl* Control) {
  FTarget = Control;
  UpdateSizingSides();
  TRect r = R;
  // Growing the bounds by HalfPoint leaves room for the points to straddle the outline of R. Paint
  // and UpdateRegion shrink by the same amount to find that outline again.
  r.Inflate(HalfPoint, HalfPoint);
  SetBoundsRect(r);
  // UpdateSizingSides may have returned without placing the points, or placed them for the old
  // bounds, so they are placed again here.
  UpdatePoints();
  const bool shaped = HandleAllocated();  // UpdatePoints gave the window its region
  SetVisible(true);
  if (!shaped) UpdateRegion();  // the window was made just now
  BringToFront();
}

void TZEPHSEDesignDesktopSelection::UpdateSizingSides() {
  TZEPHSEDesignDesktop* desktop = Desktop();
  bool w = false, h = false;
  // A side is sizable only with a target, the option switched on, the position unlocked and size
  // limits that leave room to change.
  if (FTarget && desktop && desktop->GetOptions().AllowUseSizingPoints && desktop->IsPositionUnlocked()) {
    const TZSESizeLimits limits = FTarget->GetSizeLimits();
    w = CanResizeWidth(limits);
    h = CanResizeHeight(limits);
  }
  if (w == FWidthSizable && h == FHeightSizable) return;
  FWidthSizable = w;
  FHeightSizable = h;
  UpdatePoints();
}

// Lays out the eight points: 0 left, 1 top left, 2 top, 3 top right, 4 right, 5 bottom right, 6
// bottom left, 7 bottom. PointKind and PointCursor index their tables in this order, so all three
// must change together. An empty rectangle marks a point that is not offered, and the hit test,
// region and painting skip it.
void TZEPHSEDesignDesktopSelection::UpdatePoints() {
  const TRect c(0, 0, GetWidth(), GetHeight());
  for (TRect& p : FPoints) p = TRect();
  if (FWidthSizable) {
    const Integer top = c.Top + (c.Height() - PointSize) / 2;
    FPoints[0] = TRect(c.Left, top, c.Left + PointSize, top + PointSize);
    FPoints[4] = TRect(c.Right - PointSize, top, c.Right, top + PointSize);
  }
  if (FHeightSizable) {
    const Integer left = c.Left + (c.Width() - PointSize) / 2;
    FPoints[2] = TRect(left, c.Top, left + PointSize, c.Top + PointSize);
    FPoints[7] = TRect(left, c.Bottom - PointSize, left + PointSize, c.Bottom);
  }
  // Corners change both dimensions, so they need both to be sizable.
  if (FWidthSizable && FHeightSizable) {
    FPoints[1] = TRect(c.Left, c.Top, c.Left + PointSize, c.Top + PointSize);
    FPoints[3] = FPoints[1];
    FPoints[3].Offset(c.Width() - PointSize, 0);
    FPoints[5] = FPoints[3];
    FPoints[5].Offset(0, c.Height() - PointSize);
    FPoints[6] = FPoints[1];
    FPoints[6].Offset(0, c.Height() - PointSize);
  }
  UpdateRegion();
  TControl::Invalidate();
}

// Shapes the window as a one-pixel outline plus the points, so that the selected control shows
// through the middle. For a window of 106 x 46 and a HalfPoint of 3, the outline is (3, 3)-(103,
// 43) and the hole (4, 4)-(102, 42).
void TZEPHSEDesignDesktopSelection::UpdateRegion() {
  if (!HandleAllocated()) return;
  TRect frame(0, 0, GetWidth(), GetHeight());
  frame.Inflate(-HalfPoint, -HalfPoint);
  TRect inner = frame;
  inner.Inflate(-1, -1);
  HRGN region = CreateRectRgn(frame.Left, frame.Top, frame.Right, frame.Bottom);
  if (!inner.IsEmpty()) {
    HRGN hole = CreateRectRgn(inner.Left, inner.Top, inner.Right, inner.Bottom);
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
  }
  for (const TRect& p : FPoints)
    if (!p.IsEmpty()) {
      HRGN point = CreateRectRgn(p.Left, p.Top, p.Right, p.Bottom);
      CombineRgn(region, region, point, RGN_OR);
      DeleteObject(point);
    }
  // On success the system owns the region, so it is not deleted here, unlike the hole and the
  // points, which were only combined into it.
  SetWindowRgn(GetHandle(), region, 1);
}

void TZEPHSEDesignDesktopSelection::Resize() {
  inherited::Resize();
  UpdatePoints();
}

Integer TZEPHSEDesignDesktopSelection::PointAt(const TPoint& P) const {
  // On a small frame the points overlap, and the lowest index wins.
  for (Integer i = 0; i < 8; ++i)
    if (!FPoints[i].IsEmpty() && FPoints[i].Contains(P)) return i;
  return -1;
}

// Index must be 0 to 7; callers first rule out the -1 of PointAt.
Byte TZEPHSEDesignDesktopSelection::PointKind(Integer Index) {
  static const Byte kinds[8] = {dkLeft, dkTopLeft, dkTop, dkTopRight, dkRight, dkBottomRight, dkBottomLeft, dkBottom};
  return kinds[Index];
}

TCursor TZEPHSEDesignDesktopSelection::PointCursor(Integer Index) {
  static const TCursor cursors[8] = {crSizeWE,   crSizeNWSE, crSizeNS,   crSizeNESW,
                                     crSizeWE,   crSizeNWSE, crSizeNESW, crSizeNS};
  return cursors[Index];
}

void TZEPHSEDesignDesktopSelection::Paint() {
  TCanvas* canvas = GetCanvas();
  TRect frame(0, 0, GetWidth(), GetHeight());
  frame.Inflate(-HalfPoint, -HalfPoint);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  canvas->GetBrush()->SetColor(TColor(0xFFFFFF));
  canvas->FillRect(frame);
  canvas->GetPen()->SetColor(TColor(0));
  canvas->GetPen()->SetStyle(TPenStyle::psDot);
  // A clear brush keeps the rectangle from being filled, so the white laid down before shows
  // between the dots. The solid brush returns below to fill the points.
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  canvas->Rectangle(frame);
  canvas->GetPen()->SetStyle(TPenStyle::psSolid);
  canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  for (const TRect& p : FPoints)
    if (!p.IsEmpty()) canvas->Rectangle(p);
}

void TZEPHSEDesignDesktopSelection::WMNCHitTest(TMessage& Message) {
  // The message carries signed screen coordinates, which can be negative on a monitor left of or
  // above the primary one; the macros keep the sign.
  const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
  // Away from the points the frame passes the mouse on to the window beneath it, so the outline
  // does not block clicks.
  Message.Result = PointAt(p) >= 0 ? HTCLIENT : HTTRANSPARENT;
}

void TZEPHSEDesignDesktopSelection::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  const Integer index = PointAt(TPoint(X, Y));
  TZEPHSEDesignDesktop* desktop = Desktop();
  if (Button != TMouseButton::Left || index < 0 || !desktop) return;
  if (!FDragHelper) FDragHelper = Create<TZEPHSEDesignDesktopDragHelper>(desktop);
  // Screen points: the frame itself moves while the control is sized.
  FDragHelper->BeginControlDrag(ClientToScreen(TPoint(X, Y)), PointKind(index), FTarget, true);
}

void TZEPHSEDesignDesktopSelection::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // During a drag the cursor is left alone, even when the pointer runs ahead of the point.
  if (FDragHelper && FDragHelper->IsActive()) {
    FDragHelper->DragTo(ClientToScreen(TPoint(X, Y)));
    return;
  }
  const Integer index = PointAt(TPoint(X, Y));
  SetCursor(index >= 0 ? PointCursor(index) : crDefault);
}

void TZEPHSEDesignDesktopSelection::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (FDragHelper) FDragHelper->EndDrag();
}

const TMessageTable& TZEPHSEDesignDesktopSelection::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_NCHITTEST, &TZEPHSEDesignDesktopSelection::WMNCHitTest)});
  return table;
}
