/*
 * Turns pointer input on skin forms into sizing codes, wheel notches, moves, resizes and docking.
 * GetSizingCode picks a border from the pointer position, and that code then drives a
 * TZSEFormResizer, which lets TZSEResizeTracker form the new rectangle and touches the window only
 * in Finish. The two movers share a base class that runs the dock-site targeting and the drag
 * image: the free one moves the window on every Move, the docked one shows a preview and places
 * the form in Finish. Each dragger is built at the press point, fed screen positions through Move
 * and ended by Finish or by its destructor.
 */
#include "zse/engine/ZSE.Forms.Input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Forms.Placement.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"

// The border is the ring between the client rectangle, less its margins if asked, and the same
// rectangle shrunk by Width. For a 200 by 100 client with no margins and Width 5 the inner part is
// 5,5 to 195,95: the point (2,50) gives 2, and (197,97) first gives 3 and then, being at the
// bottom too, 8. A direction that is not allowed adds nothing, so a corner falls back to the plain
// edge of the other direction.
Byte ZSEGetSizingCode(const TZSESizingBorder& B, const TPoint& P) {
  TRect r = B.Client;
  if (B.TakeMargins)
    r = TRect(r.Left + B.MagnetMargins.Left, r.Top + B.MagnetMargins.Top, r.Right - B.MagnetMargins.Right,
              r.Bottom - B.MagnetMargins.Bottom);
  if (!r.Contains(P)) return 0;
  const TRect inner(r.Left + B.Width, r.Top + B.Width, r.Right - B.Width, r.Bottom - B.Width);
  if (inner.Contains(P)) return 0;
  Byte code = 0;
  const bool toolbar = B.ToolbarEdge >= 0;
  if (B.Horizontal) {
    if (toolbar) {
      // A docked strip sizes only at the side facing the screen's middle, so a strip on the right
      // edge answers on its left border alone.
      if (P.X <= inner.Left && B.ToolbarEdge == 1) code = 2;
      if (P.X >= inner.Right && B.ToolbarEdge == 0) code = 3;
    } else {
      if (P.X <= inner.Left) code = 2;
      // Tested after the left side, so right wins on a form so narrow that the two borders
      // overlap.
      if (P.X >= inner.Right) code = 3;
    }
  }
  if (B.Vertical) {
    if (toolbar) {
      if (P.Y <= inner.Top && B.ToolbarEdge == 3) code = 4;
      if (P.Y >= inner.Bottom && B.ToolbarEdge == 2) code = 1;
    } else {
      if (P.Y >= inner.Bottom) code = code == 3 ? 8 : (code == 2 ? 7 : 1);
      // The codes 7 and 8 are accepted here because the bottom test has already run: on a form
      // lower than two border widths one point can lie in both strips, and then the top wins,
      // turning 8 into 6, 7 into 5 and 1 into 4.
      if (P.Y <= inner.Top) code = (code == 3 || code == 8) ? 6 : ((code == 2 || code == 7) ? 5 : 4);
    }
  }
  return code;
}

// Opposite borders share a cursor, since both move along the same axis or diagonal; code 0 and
// unknown codes give the default one.
TCursor ZSESizingCursor(Byte Code) {
  switch (Code) {
    case 1:
    case 4:
      return crSizeNS;
    case 2:
    case 3:
      return crSizeWE;
    case 5:
    case 8:
      return crSizeNWSE;
    case 6:
    case 7:
      return crSizeNESW;
    default:
      return crDefault;
  }
}

// Deltas add up with their sign, so a turn back first uses up what was left over. Three deltas of
// 50 give one notch up at 150 and leave 30; a following -120 leaves -90 and gives no notch.
// Element serves only as an identity and is not dereferenced.
void TZSEWheelAccumulator::Feed(const void* Element, Integer Delta, const std::function<void(bool Up)>& Notch) {
  if (Element != FElement) {
    FRemainder = 0;
    FElement = Element;
  }
  FRemainder += Delta;
  while (std::abs(FRemainder) >= 120) {
    const bool up = FRemainder >= 0;
    // The callback runs before the notch is taken off, so GetRemainder called inside it still
    // includes that notch.
    Notch(up);
    FRemainder = up ? FRemainder - 120 : FRemainder + 120;
  }
}

TZSEResizeTracker::TZSEResizeTracker(const TRect& Bounds, Byte Code, const TRect& MagnetMargins, TSize MinSize,
                                     TSize MaxSize, Integer SnapDistance)
    : FRect(Bounds), FMargins(MagnetMargins), FMin(MinSize), FMax(MaxSize), FSnapDistance(SnapDistance), FCode(Code) {}

// D is the growth in width, negative when shrinking. At width 300 with a minimum of 200, a D of
// -150 becomes -100. A maximum of 0 means no limit; a set maximum is applied last and so prevails
// over a larger minimum.
Integer TZSEResizeTracker::ClampWidth(Integer D) const {
  const Integer w = FRect.Width();
  D = std::max(D, FMin.cx - w);
  if (FMax.cx > 0) D = std::min(D, FMax.cx - w);
  return D;
}

Integer TZSEResizeTracker::ClampHeight(Integer D) const {
  const Integer h = FRect.Height();
  D = std::max(D, FMin.cy - h);
  if (FMax.cy > 0) D = std::min(D, FMax.cy - h);
  return D;
}

// Offset leads from the window edge to the visible edge, which is the one that meets the line.
// With Edge 500, Offset -8, D 10 and a line at 505 the visible edge would be at 502, so the answer
// is 13 and it lands on 505. The first line in range is taken, not the nearest, so the order of
// Lines is a priority.
Integer TZSEResizeTracker::Snap(Integer D, Integer Edge, Integer Offset, const std::vector<Integer>& Lines) const {
  for (Integer v : Lines)
    if (std::abs(Edge + D + Offset - v) < FSnapDistance) return v - Edge - Offset;
  return D;
}

// The code is split into the edges it moves, at most one per axis, and each edge is clamped first
// and snapped second.
TPoint TZSEResizeTracker::Move(TPoint Delta) {
  Integer dx = Delta.X, dy = Delta.Y;
  const Byte c = FCode;
  const bool bottom = c == 1 || c == 7 || c == 8, right = c == 3 || c == 6 || c == 8;
  const bool top = c == 4 || c == 5 || c == 6, left = c == 2 || c == 5 || c == 7;
  if (bottom) dy = Snap(ClampHeight(dy), FRect.Bottom, -FMargins.Bottom, HorizontalLines);
  if (right) dx = Snap(ClampWidth(dx), FRect.Right, -FMargins.Right, VerticalLines);
  // Moving the top or left edge by a positive amount shrinks the form, while the clamps expect
  // growth, hence the two negations. At width 300 and minimum 200, dragging the left edge by 150
  // asks for -150, gets -100 and moves the edge by 100.
  if (top) dy = Snap(-ClampHeight(-dy), FRect.Top, FMargins.Top, HorizontalLines);
  if (left) dx = Snap(-ClampWidth(-dx), FRect.Left, FMargins.Left, VerticalLines);
  // An axis the code does not size reports 0, so the caller's last point stays put on that axis.
  if (!left && !right) dx = 0;
  if (!top && !bottom) dy = 0;
  if (right) FRect.Right += dx;
  if (bottom) FRect.Bottom += dy;
  if (left) FRect.Left += dx;
  if (top) FRect.Top += dy;
  return TPoint(dx, dy);
}

// ---- the skin form's sizing border ----------------------------------------------------------------------

bool TZSEForm::CanMove() const {
  // CanDrag ends with this test, so whatever forbids a move here also takes away the sizing
  // borders.
  return !GetLocked() && !GetMasterFormPin()->IsEffective() && !TZSEDesigner::IsDesigning();
}

bool TZSEForm::CanDrag() const {
  // A fixed toolbar keeps the screen strip it reserves: only an auto-hide one is pulled off its edge.
  const TZSEFormToolBar* toolbar = GetToolBar();
  if (toolbar->GetDocked() && toolbar->GetPinMode() == 1) return false;
  // A maximized or minimized window (or its host's) stays where the window system keeps it.
  if (TCustomForm* form = GetParentForm(const_cast<TZSEForm*>(this)); form && form->GetWindowState() != wsNormal)
    return false;
  return CanMove();
}

bool TZSEForm::CanSizeHorizontally() const {
  const TSizeConstraints* c = GetConstraints();
  // The width is fixed when a maximum is set and the minimum reaches it, as with 300 and 300. A
  // maximum of 0 means no limit and leaves the form sizable whatever its minimum.
  return !(c->GetMaxWidth() != 0 && c->GetMinWidth() >= c->GetMaxWidth());
}

bool TZSEForm::CanSizeVertically() const {
  const TSizeConstraints* c = GetConstraints();
  return !(c->GetMaxHeight() != 0 && c->GetMinHeight() >= c->GetMaxHeight());
}

Byte TZSEForm::GetSizingCode(const TPoint& P) {
  // A form that may not be dragged has no sizing border either, which covers locked, pinned,
  // maximized and fixed toolbar forms.
  if (!CanDrag()) return 0;
  const Integer dpi = GetCurrentDpi();
  TZSESizingBorder b;
  b.Client = GetClientRect();
  b.MagnetMargins = GetMagnetMargins();
  b.TakeMargins = FSizingTakeMagnetOffsets;
  // The hit-test width is kept in units of 96 DPI: 5 becomes 10 on a form at 192 DPI.
  b.Width = MulDiv(FSizingHitTestAreaWidth, dpi, 96);
  // A docked form sizes with its host.
  const TZSEForm* sizing = this;
  if (GetDocked())
    if (auto* host = dynamic_cast<const TZSEForm*>(GetParent())) sizing = host;
  b.Horizontal = sizing->CanSizeHorizontally();
  b.Vertical = sizing->CanSizeVertically();
  b.ToolbarEdge = GetToolBar()->GetDocked() ? GetToolBar()->GetEdge() : -1;
  return ZSEGetSizingCode(b, P);
}

// ---- user moves and resizes -----------------------------------------------------------------------------

bool EngineSnapEnabled = true;

namespace {

// In pixels at 96 DPI; the resizer scales it to its form, giving 14 at 192 DPI.
constexpr Integer SnapDistance = 7;

// The result is used as a divisor, so a DPI that is not yet known counts as 96 and not as zero.
Integer DpiOf(TZSEBaseForm* Form) { return Form->GetCurrentDpi() > 0 ? Form->GetCurrentDpi() : 96; }

TRect ScaledMargins(TZSEBaseForm* Form) { return Form->GetMagnetMargins(); }

}  // namespace

// ---- dock-site targeting ----------------------------------------------------------------------------------

TZSEFormDockTargeting::~TZSEFormDockTargeting() {
  try {
    // Dropping the target turns off the highlight and gives the holders their bounds back, also
    // when the drag is cancelled.
    SetTargetForm(nullptr);
  } catch (...) {
    // A drag that ends must not throw from its cleanup.
  }
}

void TZSEFormDockTargeting::Highlight(bool On) {
  if (On) {
    FSaved.clear();
    // The bounds of all holders are noted before the first site lights up, because highlighting
    // one site may already re-fit a form that holds others. A form with several sites is noted
    // several times with the same rectangle.
    for (TZSELayoutDockSite* site : FSites)
      if (auto* holder = dynamic_cast<TZSEBaseForm*>(site->GetForm()))
        FSaved.emplace_back(holder, holder->GetBoundsRect());
    for (TZSELayoutDockSite* site : FSites) site->SetHighlighted(true);
  } else {
    for (TZSELayoutDockSite* site : FSites) site->SetHighlighted(false);
    // Showing and hiding the sites may have re-fitted their forms.
    for (const auto& [holder, bounds] : FSaved) holder->SetBoundsRect(bounds);
    FSaved.clear();
  }
}

void TZSEFormDockTargeting::SetTargetForm(TZSEBaseForm* Value) {
  // Pointer moves over the same target end here, so its sites are collected and highlighted once
  // per visit.
  if (Value == FTarget) return;
  if (FTarget) {
    // Has to run while FSites still holds the old sites, since it walks that list to darken them.
    Highlight(false);
    FTarget = nullptr;
    FSite = nullptr;
    FSites.clear();
  }
  if (!Value) return;
  FTarget = Value;
  if (TZSEManager* manager = TZSEManager::Instance()) manager->CollectDockSites(FForm, Value, FSites);
  // A docked form may always go back where it came from.
  if (TZSELayoutDockSite* own = FForm->GetDockSite(); own && std::find(FSites.begin(), FSites.end(), own) == FSites.end())
    FSites.push_back(own);
  // Comes after the form's own site has been added, so that site lights up with the rest even when
  // another form holds it.
  Highlight(true);
}

// Works in two stages: first the form under the pointer becomes the target, then a site is chosen
// among the sites collected for it.
void TZSEFormDockTargeting::Update(const TPoint& CursorScreen) {
  TZSEBaseForm* target = nullptr;
  if (TZSEManager* manager = TZSEManager::Instance())
    for (Integer i = 0; i < manager->GetFormCount() && !target; ++i) {
      TZSEBaseForm* f = manager->GetForm(i);
      // The first match in the manager's order is taken. Docked forms are passed over, because
      // their area belongs to the free form that holds them.
      if (f != FForm && !f->GetDocked() && f->GetVisible() && f->GetBoundsRect().Contains(CursorScreen)) target = f;
    }
  // Near the current target it stays: the pointer may cross the holder's transparent margin.
  if (!target && FTarget) {
    TRect near = FTarget->GetBoundsRect();
    // The zone around the current target is 100 pixels at 96 DPI, so 150 at 144 DPI. Another form
    // directly under the pointer still takes over, as this is tried only when none was found.
    const Integer d = MulDiv(100, GetSystemDPI(), 96);
    near.Inflate(d, d);
    if (near.Contains(CursorScreen)) target = FTarget;
  }
  // Must precede the search below, because a change of target refills FSites.
  SetTargetForm(target);
  FSite = nullptr;
  for (TZSELayoutDockSite* site : FSites)
    if (site->GetScreenBounds().Contains(CursorScreen)) {
      FSite = site;
      break;
    }
  // A target with a single site accepts the drop anywhere over it, and in the zone around it, not
  // just on the site itself.
  if (!FSite && FSites.size() == 1) FSite = FSites.front();
}

// ---- movers -------------------------------------------------------------------------------------------------

TZSEFormDragger::TZSEFormDragger(TZSEBaseForm* AForm, const TPoint& PressPoint) : TZSEFormCustomDragger(AForm) {
  // The grab point is kept as a fraction of the size, so it still fits when the window is resized
  // on its way, for instance by a change of DPI: pressed at 50 of 200 it is 0.25, which is 75 at a
  // width of 300. A form without width or height gets 0 instead of a division by zero.
  FGrabX = AForm->GetWidth() > 0 ? static_cast<float>(PressPoint.X) / AForm->GetWidth() : 0;
  FGrabY = AForm->GetHeight() > 0 ? static_cast<float>(PressPoint.Y) / AForm->GetHeight() : 0;
  // Taken before Restore below, which moves the window and would shift the conversion to screen
  // coordinates.
  FLastPoint = AForm->ClientToScreen(PressPoint);
  // A toolbar, minimized or maximized form first takes its normal size under the pointer, held at
  // the same relative point.
  if (AForm->GetPlacementKind() != fpkNormal) {
    const TRect normal = AForm->GetRestoredBounds();
    // Pressed at 960 on a window 1920 wide whose normal width is 800, the grab becomes 400, and
    // the restored form starts 400 pixels left of the pointer.
    const TPoint grab(MulDiv(PressPoint.X, normal.Width(), std::max(1, AForm->GetWidth())),
                      MulDiv(PressPoint.Y, normal.Height(), std::max(1, AForm->GetHeight())));
    AForm->Restore(TPoint(FLastPoint.X - grab.X, FLastPoint.Y - grab.Y), nullptr);
  }
  FCursorPoint = FLastPoint;
  FGlued = new TZSEGluedForms();
  // Only the application's main form takes glued forms along. The group object exists for other
  // forms too, since Move calls it without a test.
  if (Application && Application->GetMainForm() == AForm) FGlued->Collect(AForm);
}

TZSEFormDragger::~TZSEFormDragger() { delete FGlued; }

TZSEFormCustomDragger::~TZSEFormCustomDragger() { Free(FImage); }

TSize TZSEFormCustomDragger::GetDragSize(const TPoint&, bool WithMargins) const {
  // Margins are taken off by default because the drag image covers the visible body; the full size
  // is for setting window bounds.
  const TRect m = WithMargins ? TRect() : FForm->GetMagnetMargins();
  return TSize(FForm->GetWidth() - m.Left - m.Right, FForm->GetHeight() - m.Top - m.Bottom);
}

bool TZSEFormCustomDragger::IsOverToolbarEdge(const TPoint& CursorScreen, TZSEScreenEdgePlacement& Place) const {
  // Allowed edges are bits numbered by edge, so the top edge, 2, is tested as 4. The distance of
  // 10 pixels is the same as in DockAtToolbarEdge, which keeps the image and the drop in
  // agreement.
  return TZSEToolbarHelper::GetEdgeAtPoint(CursorScreen, MulDiv(10, DpiOf(FForm), 96), Place) &&
         (FForm->GetToolBar()->GetAllowedEdges() & (1 << Place.Edge));
}

void TZSEFormCustomDragger::UpdateDragImage(const TPoint& CursorScreen) {
  TRect r;
  TZSEScreenEdgePlacement place;
  if (IsOverToolbarEdge(CursorScreen, place)) {
    // Takes the highlight off any dock site, since a drop here makes a toolbar.
    FTargeting.Clear();
    if (TMonitor* monitor = Screen ? Screen->MonitorFromPoint(CursorScreen) : nullptr) {
      const TSizeConstraints* c = FForm->GetConstraints();
      // Mode 1 holds the whole edge of the monitor, the others its work area.
      const TRect area = FForm->GetToolBar()->GetPinMode() == 1 ? monitor->GetBoundsRect() : monitor->GetWorkareaRect();
      r = ZSEToolbarCalculateRect(area, static_cast<Byte>(place.Edge), GetDragSize(CursorScreen, false),
                                  {c->GetMinWidth(), c->GetMinHeight(), c->GetMaxWidth(), c->GetMaxHeight()});
    }
  } else {
    FTargeting.Update(CursorScreen);
    if (TZSELayoutDockSite* site = FTargeting.GetDockSite())
      r = site->GetScreenBounds();
    else
      r = CalcPreviewRect(CursorScreen);
  }
  if (r.IsEmpty()) {
    if (FImage) FImage->HideImage();
    return;
  }
  // Created at the first rectangle worth showing, then reused for the rest of the drag and freed
  // by the base destructor.
  if (!FImage) FImage = TZSEDragImage::CreateImage(true, FForm);
  FImage->SetBoundsRect(r);
  FImage->ShowImage();
}

void TZSEFormDragger::Move(const TPoint& CursorScreen) {
  FCursorPoint = CursorScreen;
  UpdateDragImage(CursorScreen);
  // FLastPoint is the grab point's real place, not the previous pointer position. If the pointer
  // went 12 and snapping let the form go only 10, the missing 2 are part of the next delta, so the
  // form catches up once it is released from the line.
  TPoint delta(CursorScreen.X - FLastPoint.X, CursorScreen.Y - FLastPoint.Y);
  if (EngineSnapEnabled) FGlued->SnapGroup(FForm, delta);
  {
    TZSEAnchorTrackingScope tracking(FForm);  // a user's move or resize
    FGlued->MoveGroup(FForm, delta);
  }
  // The next delta is measured from where the grab point now is.
  FLastPoint = TPoint(FForm->GetLeft() + static_cast<Integer>(std::lround(FGrabX * FForm->GetWidth())),
                      FForm->GetTop() + static_cast<Integer>(std::lround(FGrabY * FForm->GetHeight())));
}

namespace {

// Docks Form at the toolbar edge under the cursor when one is allowed there.
bool DockAtToolbarEdge(TZSEBaseForm* Form, const TPoint& Cursor) {
  TZSEScreenEdgePlacement place;
  if (!TZSEToolbarHelper::GetEdgeAtPoint(Cursor, MulDiv(10, DpiOf(Form), 96), place) ||
      !(Form->GetToolBar()->GetAllowedEdges() & (1 << place.Edge)))
    return false;
  // Reached only when the edge is both near and allowed; otherwise the form is left untouched and
  // the caller tries the dock sites.
  Form->DockToEdge(place.Edge, place.MonitorIndex);
  return true;
}

}  // namespace

void TZSEFormDragger::Finish() {
  // The screen edge has priority over a site, as in the drag image. When neither applies nothing
  // is left to do, because Move has already put the form in its place.
  if (DockAtToolbarEdge(FForm, FCursorPoint)) return;
  if (TZSELayoutDockSite* site = FTargeting.GetDockSite()) site->Dock(FForm);
}

TZSEFormDraggerDocked::TZSEFormDraggerDocked(TZSEBaseForm* AForm, const TPoint& PressPoint)
    : TZSEFormCustomDragger(AForm), FGrab(PressPoint) {
  // Set here so that a Finish without any Move works with the press point.
  FCursorPoint = AForm->ClientToScreen(PressPoint);
}

void TZSEFormDraggerDocked::Move(const TPoint& CursorScreen) {
  FCursorPoint = CursorScreen;
  UpdateDragImage(CursorScreen);
}

TSize TZSEFormDraggerDocked::GetDragSize(const TPoint& CursorScreen, bool WithMargins) const {
  const TRect m = WithMargins ? TRect() : FForm->GetMagnetMargins();
  // The size it will have on the monitor under the pointer: its size is in its own DPI, the window
  // there shows at the DPI the skin takes for that monitor.
  Integer dpi = DpiOf(FForm);
  if (TMonitor* monitor = Screen ? Screen->MonitorFromPoint(CursorScreen) : nullptr) {
    dpi = monitor->GetPixelsPerInch();
    Integer display = 1, render = 1;
    if (TZSEManager* manager = TZSEManager::Instance()) manager->GetDPI(dpi, !FForm->GetScaled(), dpi, display, render);
  }
  // A body 400 wide at 96 DPI becomes 600 on a monitor shown at 144. Without a monitor both values
  // are the form's own DPI and the size stays as it is.
  return TSize(MulDiv(FForm->GetWidth() - m.Left - m.Right, dpi, DpiOf(FForm)),
               MulDiv(FForm->GetHeight() - m.Top - m.Bottom, dpi, DpiOf(FForm)));
}

TRect TZSEFormDraggerDocked::CalcPreviewRect(const TPoint& CursorScreen) {
  const TRect m = FForm->GetMagnetMargins();
  // The corner of the visible body, not of the window: with the pointer at (500,300), the grab at
  // (60,20) and margins of 8 it is (448,288).
  const TPoint topLeft(CursorScreen.X - FGrab.X + m.Left, CursorScreen.Y - FGrab.Y + m.Top);
  const TSize size = GetDragSize(CursorScreen, false);
  return TRect(topLeft, size.cx, size.cy);
}

void TZSEFormDraggerDocked::Finish() {
  // A screen edge first: the form leaves its site and becomes a toolbar there.
  if (DockAtToolbarEdge(FForm, FCursorPoint)) return;
  TZSELayoutDockSite* target = FTargeting.GetDockSite();
  TZSELayoutDockSite* own = nullptr;
  if (TZSEManager* manager = TZSEManager::Instance())
    for (TZSELayoutDockSite* site : manager->GetDockSites())
      if (site->GetDockedForm() == FForm) own = site;
  // Dropped back on its own site the form simply stays docked.
  if (target && target == own) return;
  // Measured while the form is still docked, so nothing that Undock does to the window can alter
  // it. It includes the margins, as SetBoundsRect takes the whole window.
  const TSize size = GetDragSize(FCursorPoint, true);
  if (target) {
    target->Dock(FForm);
    return;
  }
  if (own) own->Undock();
  {
    TZSEAnchorTrackingScope tracking(FForm);  // a user's move or resize
    // The size is already the one for the monitor there: the first move may take that monitor's
    // DPI and scale the window once more, the second sets the size again.
    const TRect r(TPoint(FCursorPoint.X - FGrab.X, FCursorPoint.Y - FGrab.Y), size.cx, size.cy);
    FForm->SetBoundsRect(r);
    FForm->SetBoundsRect(r);
  }
}

TZSEFormResizer::TZSEFormResizer(TZSEBaseForm* AForm, const TPoint& PressScreen, Byte Code)
    : FForm(AForm), FLastPoint(PressScreen), FCode(Code) {
  const TSizeConstraints* c = AForm->GetConstraints();
  FTracker = new TZSEResizeTracker(AForm->GetBoundsRect(), Code, ScaledMargins(AForm), TSize(c->GetMinWidth(), c->GetMinHeight()),
                                   TSize(c->GetMaxWidth(), c->GetMaxHeight()), MulDiv(SnapDistance, DpiOf(AForm), 96));
  // Without lines the tracker's Snap returns its input unchanged. The switch is read once here, so
  // turning it during a resize has no effect, unlike during a move.
  if (!EngineSnapEnabled) return;
  // The work area at the press point, then the visible bodies of the other free forms.
  if (Screen)
    if (TMonitor* m = Screen->MonitorFromPoint(PressScreen)) {
      const TRect area = m->GetWorkareaRect();
      // The work area goes in first, and since Snap takes the first line in range, it wins over
      // the edges of other forms.
      FTracker->HorizontalLines = {area.Top, area.Bottom};
      FTracker->VerticalLines = {area.Left, area.Right};
    }
  for (Integer i = 0; Screen && i < Screen->GetFormCount(); ++i) {
    auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i));
    // The form itself is skipped, or its edges would stick to where they started. Docked forms are
    // left out too.
    if (!f || f == AForm || !f->GetVisible() || f->GetDocked()) continue;
    const TRect body = GetMagnetRect(f);
    FTracker->HorizontalLines.insert(FTracker->HorizontalLines.end(), {body.Top, body.Bottom});
    FTracker->VerticalLines.insert(FTracker->VerticalLines.end(), {body.Left, body.Right});
  }
}

TZSEFormResizer::~TZSEFormResizer() {
  Free(FImage);
  delete FTracker;
}

void TZSEFormResizer::PlaceDragImage() {
  const TRect r = FTracker->GetRect();
  const TRect m = ScaledMargins(FForm);
  if (!FImage) FImage = TZSEDragImage::CreateImage(false, FForm);
  // The tracker forms the window rectangle, while the frame is drawn round the visible body inside
  // it.
  FImage->SetBoundsRect(TRect(r.Left + m.Left, r.Top + m.Top, r.Right - m.Right, r.Bottom - m.Bottom));
  FImage->ShowImage();
}

void TZSEFormResizer::Move(const TPoint& CursorScreen) {
  // Only the applied part moves the last point. If the pointer goes from 100 to 150 and a limit
  // allows 30, the last point is 130, and the edge turns back only when the pointer comes back
  // past 130.
  const TPoint applied = FTracker->Move(TPoint(CursorScreen.X - FLastPoint.X, CursorScreen.Y - FLastPoint.Y));
  // What was clamped or snapped away is measured again at the next move.
  FLastPoint = TPoint(FLastPoint.X + applied.X, FLastPoint.Y + applied.Y);
  PlaceDragImage();
}

void TZSEFormResizer::Finish() {
  TRect r = FTracker->GetRect();
  // The handler gets the address of the local rectangle before it is applied, so it may adjust the
  // final bounds, but must not keep the pointer after the call.
  FForm->Notify(ZSEFormNotifyResizing, reinterpret_cast<NativeInt>(&r));
  FForm->SetBoundsRect(r);
  FForm->Notify(ZSEFormNotifyResized);
}
