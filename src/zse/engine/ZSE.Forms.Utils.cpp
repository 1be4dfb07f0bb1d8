/*
 * Makes forms stick to one another and to screen edges, and supplies the menu and helper windows
 * that go with docking. TZSEMagnet decides whether two rectangles are close enough to join.
 * TZSEGluedForms uses it to build a chain of touching forms, which it then moves or re-aligns as
 * one group. A group must be collected with Rebuild before it is moved. Docking goes through
 * IZSEToolbarForm, which the shared popup menu queries when it is built and calls when an item is
 * clicked. The drag image and float arrow windows are shown without taking the focus.
 */
#include "zse/engine/ZSE.Forms.Utils.h"

#include <cmath>
#include <cstdlib>

#include "os/OS.Gdi.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Menus.h"

namespace {
// Distances scaled to the DPI: T1 is the slack when ranges are tested for overlap, T7 the reach
// within which edges attract. The worked numbers below take T1 as 1 and T7 as 7.
struct TTolerance {
  Integer T1, T7;
  explicit TTolerance(Integer DPI) : T1(ScaleByDPI(1, DPI)), T7(ScaleByDPI(7, DPI)) {}

  bool Within(Integer V, Integer Low, Integer High) const { return V >= Low && V <= High; }
  // True when either end of A lies in B widened by T1, or B lies wholly inside the widened A.
  // Ranges that barely miss still count: 0..100 against 101..200 passes, as 100 lies in 100..201.
  bool Overlap(Integer A1, Integer A2, Integer B1, Integer B2) const {
    return Within(A1, B1 - T1, B2 + T1) || Within(A2, B1 - T1, B2 + T1) ||
           (Within(B1, A1 - T1, A2 + T1) && Within(B2, A1 - T1, A2 + T1));
  }
  // Gives the move that lines up the starts or, failing that, the ends. The starts win when both
  // are near. With A 103..203 and B 100..300 the result is -3; with neither end near it is 0, so
  // the form keeps its place along the side.
  Integer Align(Integer A1, Integer A2, Integer B1, Integer B2) const {
    if (std::abs(B1 - A1) < T7) return B1 - A1;
    if (std::abs(B2 - A2) < T7) return B2 - A2;
    return 0;
  }
  // The move along the ranges and across them, when the side test holds.
  bool Side(Integer A1, Integer A2, Integer B1, Integer B2, Integer Gap, Integer& Along) const {
    // Gap may be negative, so rectangles that overlap by less than T7 are pulled apart to touch.
    // Along is left alone on failure.
    if (!Overlap(A1, A2, B1, B2) || std::abs(Gap) >= T7) return false;
    Along = Align(A1, A2, B1, B2);
    return true;
  }
  // Both tests use the original P, and the end is tested last, so it wins when both are near. With
  // P 5, Start 0, Size 100 and End 108 the result is 8, not 0.
  Integer SnapEdge(Integer P, Integer Start, Integer Size, Integer End) const {
    Integer result = P;
    if (std::abs(P - Start) < T7) result = Start;
    if (std::abs(P + Size - End) < T7) result = End - Size;
    return result;
  }
};

// An index outside the monitor list, as after a monitor is unplugged, falls back to the primary
// monitor.
TMonitor* MonitorOf(const TZSEScreenEdgePlacement& Placement) {
  if (Screen && Placement.MonitorIndex >= 0 && Placement.MonitorIndex < Screen->GetMonitorCount())
    return Screen->GetMonitors(Placement.MonitorIndex);
  return GetPrimaryMonitor();
}
}  // namespace

// Moves M against F and returns the side of F it now sits on: 1 left, 2 above, 3 right, 4 below,
// or 0 with M untouched. The first match wins, so near a corner below and above go before right
// and left. M (103,205)-(203,305) and F (100,100)-(300,200) give a move of (-3,-5) and the result
// 4.
Byte TZSEMagnet::Check(TRect& M, const TRect& F, Integer DPI) {
  const TTolerance t(DPI);
  Integer along = 0;
  if (t.Side(M.Left, M.Right, F.Left, F.Right, F.Bottom - M.Top, along)) {
    M.Offset(along, F.Bottom - M.Top);
    return 4;
  }
  if (t.Side(M.Left, M.Right, F.Left, F.Right, F.Top - M.Bottom, along)) {
    M.Offset(along, F.Top - M.Bottom);
    return 2;
  }
  if (t.Side(M.Top, M.Bottom, F.Top, F.Bottom, F.Right - M.Left, along)) {
    M.Offset(F.Right - M.Left, along);
    return 3;
  }
  if (t.Side(M.Top, M.Bottom, F.Top, F.Bottom, F.Left - M.Right, along)) {
    M.Offset(F.Left - M.Right, along);
    return 1;
  }
  return 0;
}

// SizeRect supplies just the width and height; the position comes from TopLeft, which is written
// back even when nothing snapped.
Byte TZSEMagnet::SnapPoint(TPoint& TopLeft, const TRect& SizeRect, const TRect& FixedRect, Integer DPI) {
  TRect r(TopLeft.X, TopLeft.Y, TopLeft.X + SizeRect.Width(), TopLeft.Y + SizeRect.Height());
  const Byte side = Check(r, FixedRect, DPI);
  TopLeft = TPoint(r.Left, r.Top);
  return side;
}

// Snaps to the full bounds and then the work area of every monitor. The steps build on each other:
// a changed X is what the Y test sees, and a later rectangle may move a point that an earlier one
// has already snapped.
void TZSEMagnet::SnapToScreen(TPoint& TopLeft, const TRect& SizeRect, Integer DPI) {
  if (!Screen) return;
  const TTolerance t(DPI);
  const Integer w = SizeRect.Width(), h = SizeRect.Height();
  for (Integer i = 0; i < Screen->GetMonitorCount(); ++i) {
    TMonitor* monitor = Screen->GetMonitors(i);
    for (const TRect& e : {monitor->GetBoundsRect(), monitor->GetWorkareaRect()}) {
      if (t.Within(TopLeft.Y, e.Top, e.Bottom)) TopLeft.X = t.SnapEdge(TopLeft.X, e.Left, w, e.Right);
      if (t.Within(TopLeft.X, e.Left, e.Right)) TopLeft.Y = t.SnapEdge(TopLeft.Y, e.Top, h, e.Bottom);
    }
  }
}

// Returns a strip of the given Size along one edge: 1 right, 2 top, 3 bottom, anything else left.
// It runs the full length of that edge. With a right border at 1920 and a width of 40, edge 1
// gives 1880..1920.
TRect TZSEToolbarHelper::GetEdgeRect(const TZSEScreenEdgePlacement& Placement, const TRect& Offsets, Byte Mode,
                                     TSize Size) {
  TMonitor* monitor = MonitorOf(Placement);
  TRect e;
  if (Mode == 1) {
    e = monitor ? monitor->GetBoundsRect() : TRect();
  } else {
    // Outside mode 1 the work area is grown by Offsets, so borders of that width fall beyond it.
    // Mode 1 takes the whole monitor and ignores Offsets.
    e = monitor ? monitor->GetWorkareaRect() : TRect();
    e = TRect(e.Left - Offsets.Left, e.Top - Offsets.Top, e.Right + Offsets.Right, e.Bottom + Offsets.Bottom);
  }
  switch (Placement.Edge) {
    case 1:
      e.Left = e.Right - Size.cx;
      break;
    case 2:
      e.Bottom = e.Top + Size.cy;
      break;
    case 3:
      e.Top = e.Bottom - Size.cy;
      break;
    default:
      e.Right = e.Left + Size.cx;
      break;
  }
  return e;
}

// Cuts the edge strip down to one arrow, kept one arrow length away from Point so that it does not
// open under the cursor.
TRect TZSEToolbarHelper::GetFloatArrowRect(TPoint Point, const TZSEScreenEdgePlacement& Placement, TSize Size) {
  TRect e = GetEdgeRect(Placement, TRect(), 2, Size);
  if (Placement.Edge <= 1) {
    e.Top = Point.Y + Size.cy;
    // Too close to the end, the arrow flips to the other side of Point. With Point.Y 1000, height
    // 40 and a bottom of 1040, the first try of 1040 reaches the limit of 1000, so the top becomes
    // 920 and the arrow ends at 960.
    if (e.Top >= e.Bottom - Size.cy) e.Top = Point.Y - 2 * Size.cy;
    e.Bottom = e.Top + Size.cy;
  } else {
    e.Left = Point.X + Size.cx;
    if (e.Left >= e.Right - Size.cx) e.Left = Point.X - 2 * Size.cx;
    e.Right = e.Left + Size.cx;
  }
  return e;
}

bool TZSEToolbarHelper::GetEdgeAtPoint(TPoint Point, Integer Distance, TZSEScreenEdgePlacement& Placement) {
  TMonitor* monitor = MonitorFromPointSafe(Point);
  TRect w = monitor ? monitor->GetWorkareaRect() : TRect();
  // Shrinking the work area by Distance turns "near an edge" into "outside this rectangle". Points
  // beyond the work area, such as over the taskbar, count too.
  w = TRect(w.Left + Distance, w.Top + Distance, w.Right - Distance, w.Bottom - Distance);
  if (w.Contains(Point)) return false;
  Byte edge;
  // Left and right are tested first, so corners belong to them: with a work area starting at (0,0)
  // and Distance 10, point (5,3) gives edge 0. By the third test X lies between the sides, which
  // leaves just top or bottom.
  if (Point.X <= w.Left)
    edge = 0;
  else if (Point.X >= w.Right)
    edge = 1;
  else if (Point.Y > w.Top)
    edge = 3;
  else
    edge = 2;
  Placement = TZSEScreenEdgePlacement{-1, monitor ? monitor->GetMonitorNum() : 0, edge};
  return true;
}

// ---- glued forms -------------------------------------------------------------------------------

namespace {
// Gives a null pointer for a null form or one without the interface, so callers must test it
// before use.
IPtr<IZSEMagnetForm> MagnetOf(TCustomForm* Form) {
  IPtr<IZSEMagnetForm> magnet;
  if (Form) Supports(static_cast<TObject*>(Form), magnet);
  return magnet;
}

TRect MagnetOffsets(TCustomForm* Form) {
  IPtr<IZSEMagnetForm> magnet = MagnetOf(Form);
  return magnet ? magnet->GetScaledMagnetOffsets() : TRect();
}

// A form without the magnet interface takes part while it is visible; one with it decides for
// itself.
bool TakesPart(TCustomForm* Form) {
  IPtr<IZSEMagnetForm> magnet = MagnetOf(Form);
  return magnet ? magnet->TakesPartInMagnets() : Form->GetVisible();
}

Integer FormDPI(TCustomForm* Form) {
  const Integer dpi = GetComponentDPI(Form);
  return dpi > 0 ? dpi : GetSystemDPI();
}

TSize SizeOf(TCustomForm* Form) { return TSize(Form->GetWidth(), Form->GetHeight()); }

// An empty FormList falls back to the forms of Screen. A FormList that is set but returns nothing
// does not.
std::vector<TCustomForm*> SkinForms() {
  if (TZSEGluedForms::FormList) return TZSEGluedForms::FormList();
  std::vector<TCustomForm*> forms;
  if (Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) forms.push_back(Screen->GetForms(i));
  return forms;
}

// Must be matched by EndPlacement on the same form. Both accept null and do nothing for forms
// without the magnet interface.
void BeginPlacement(TCustomForm* Form) {
  if (IPtr<IZSEMagnetForm> magnet = MagnetOf(Form)) magnet->BeginPlacementUpdate();
}

void EndPlacement(TCustomForm* Form) {
  if (IPtr<IZSEMagnetForm> magnet = MagnetOf(Form)) magnet->EndPlacementUpdate();
}
}  // namespace

// Can be replaced to supply another set of forms. Without a manager the default yields an empty
// list, so no form attracts another.
std::function<std::vector<TCustomForm*>()> TZSEGluedForms::FormList = [] {
  std::vector<TCustomForm*> forms;
  if (TZSEManager* manager = TZSEManager::Instance())
    for (Integer i = 0; i < manager->GetFormCount(); ++i) forms.push_back(manager->GetForm(i));
  return forms;
};

// The bounds less the form's own offsets; this is the rectangle that is compared and snapped.
// Whoever turns it back into bounds must add the offsets again, as RestorePosition does.
TRect GetMagnetRect(TCustomForm* Form) {
  const TRect o = MagnetOffsets(Form);
  const TRect b = Form->GetBoundsRect();
  return TRect(b.Left + o.Left, b.Top + o.Top, b.Right - o.Right, b.Bottom - o.Bottom);
}

// Stores names and sizes beside the pointers: the names let Resolve find the forms again, the
// sizes let UpdateSizes notice a change.
TZSEGluedForm::TZSEGluedForm(Byte ASide, TCustomForm* AForm, TCustomForm* ATarget)
    : FForm(AForm),
      FTarget(ATarget),
      FTargetName(ATarget->GetName()),
      FTargetSize(SizeOf(ATarget)),
      FFormName(AForm->GetName()),
      FFormSize(SizeOf(AForm)),
      FSide(ASide) {
  // FRatio keeps the place along the shared side as a fraction of the target's size, so it
  // survives a resize. A target at top 100 with height 400 and a form at top 200 give 0.25. It may
  // be negative when the form starts before the target. The size tests prevent a division by zero.
  if (FSide == 1 || FSide == 3) {
    if (ATarget->GetHeight() > 0) FRatio = float(AForm->GetTop() - ATarget->GetTop()) / float(ATarget->GetHeight());
  } else if (ATarget->GetWidth() > 0) {
    FRatio = float(AForm->GetLeft() - ATarget->GetLeft()) / float(ATarget->GetWidth());
  }
}

// Puts the form back against its side of the target, working in magnet rectangles. Docked forms
// are skipped, since their place is set by the screen edge.
void TZSEGluedForm::RestorePosition() {
  if (!FForm || !FTarget) return;
  if (IPtr<IZSEMagnetForm> magnet = MagnetOf(FForm))
    if (magnet->IsDocked()) return;
  TRect r = GetMagnetRect(FForm);
  const TRect t = GetMagnetRect(FTarget);
  switch (FSide) {
    case 1:
      // The left edge must be set first, while r.Width() still gives the old width. Side 2 depends
      // on the same order for its height.
      r.Left = t.Left - r.Width();
      r.Right = t.Left;
      break;
    case 2:
      r.Top = t.Top - r.Height();
      r.Bottom = t.Top;
      break;
    case 3:
      r.Offset(t.Right - r.Left, 0);
      break;
    case 4:
      r.Offset(0, t.Bottom - r.Top);
      break;
  }
  // FRatio was measured between plain bounds, so the form's offset is added to reach its magnet
  // rectangle, then taken off again in SetBoundsRect. With ratio 0.25, target top 100, height 800
  // and an offset of 8, r.Top becomes 308 and the form lands at 300.
  const TRect o = MagnetOffsets(FForm);
  if (FSide == 1 || FSide == 3)
    r.Offset(0, Integer(std::lround(FTarget->GetHeight() * FRatio + FTarget->GetTop())) + o.Top - r.Top);
  else
    r.Offset(Integer(std::lround(FTarget->GetWidth() * FRatio + FTarget->GetLeft())) + o.Left - r.Left, 0);
  BeginPlacement(FForm);
  FForm->SetBoundsRect(TRect(r.Left - o.Left, r.Top - o.Top, r.Right + o.Right, r.Bottom + o.Bottom));
  EndPlacement(FForm);
}

// Reports a change once, because the new sizes are stored straight away. A move without a resize
// does not count.
bool TZSEGluedForm::UpdateSizes() {
  if (!FForm || !FTarget) return false;
  const TSize form = SizeOf(FForm), target = SizeOf(FTarget);
  if (form == FFormSize && target == FTargetSize) return false;
  FFormSize = form;
  FTargetSize = target;
  return true;
}

// Both lookups run even if the first fails, and a component that is not a form counts as not
// found. After a false result one or both pointers are null.
bool TZSEGluedForm::Resolve(const std::function<TComponent*(const String& Name)>& Resolver) {
  FForm = dynamic_cast<TCustomForm*>(Resolver(FFormName));
  FTarget = dynamic_cast<TCustomForm*>(Resolver(FTargetName));
  return FForm && FTarget;
}

// The list owns its items but not the forms they point to.
void TZSEGluedForms::Clear() {
  for (TZSEGluedForm* item : FItems) delete item;
  FItems.clear();
}

void TZSEGluedForms::Rebuild(TCustomForm* Form) {
  Clear();
  Collect(Form);
}

// Walks outwards from Form through every form that touches it. Each form found is recorded with
// the one it was reached from as its target, so the items make a tree.
void TZSEGluedForms::Collect(TCustomForm* Form) {
  const TRect r = GetMagnetRect(Form);
  std::vector<TCustomForm*> found;
  for (TCustomForm* f : SkinForms()) {
    // Skipping forms already in the list ends the recursion and gives a form a single target. If B
    // and C both touch A and each other, both are tied to A and no B to C item is made.
    if (f == Form || Contains(f) || !TakesPart(f)) continue;
    // Check moves the rectangle it is given, so it works on a copy; collecting leaves the forms
    // where they are.
    TRect m = GetMagnetRect(f);
    if (const Byte side = TZSEMagnet::Check(m, r, FormDPI(Form))) {
      FItems.push_back(new TZSEGluedForm(side, f, Form));
      found.push_back(f);
    }
  }
  // Recursing after the loop ties all direct neighbours to Form first. It also puts an item before
  // those that use its form as target, an order RestorePositions relies on.
  for (TCustomForm* f : found) Collect(f);
}

// Counts a form in either role, so the root of the group is found as well once something is
// attached to it.
bool TZSEGluedForms::Contains(TCustomForm* Form) const {
  for (const TZSEGluedForm* item : FItems)
    if (item->GetForm() == Form || item->GetTarget() == Form) return true;
  return false;
}

// Runs in list order, so a target is in its final place before the forms glued to it are aligned.
void TZSEGluedForms::RestorePositions() {
  for (TZSEGluedForm* item : FItems) item->RestorePosition();
}

bool TZSEGluedForms::UpdateSizes() {
  bool changed = false;
  // The call stands before the || so that every item refreshes its stored sizes even after a
  // change was found.
  for (TZSEGluedForm* item : FItems) changed = item->UpdateSizes() || changed;
  return changed;
}

// Reconnects items to forms by name and drops those where either form is missing.
void TZSEGluedForms::Validate(const std::function<TComponent*(const String& Name)>& Resolver) {
  // Going backwards keeps the remaining indexes valid when an item is erased.
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (!FItems[size_t(i)]->Resolve(Resolver)) {
      delete FItems[size_t(i)];
      FItems.erase(FItems.begin() + i);
    }
}

// Adjusts a planned move so that the form would end up snapped. With r.Left 100 and Delta.X 47, a
// neighbour that pulls 147 to 150 turns Delta.X into 50. Nothing is moved here.
void TZSEGluedForms::SnapDelta(TCustomForm* Form, TPoint& Delta) {
  const TRect r = GetMagnetRect(Form);
  TPoint p(r.Left + Delta.X, r.Top + Delta.Y);
  const Integer dpi = FormDPI(Form);
  // Members of the group are skipped because they travel along; snapping to their old places would
  // hold the group back. The screen comes last, so its edges can override a snap to a form.
  for (TCustomForm* f : SkinForms())
    if (f != Form && TakesPart(f) && !Contains(f)) TZSEMagnet::SnapPoint(p, r, GetMagnetRect(f), dpi);
  TZSEMagnet::SnapToScreen(p, r, dpi);
  Delta = TPoint(p.X - r.Left, p.Y - r.Top);
}

void TZSEGluedForms::SnapGroup(TCustomForm* Form, TPoint& Delta) {
  SnapDelta(Form, Delta);
  // Each member starts from the Delta left by the one before, so one common move results and the
  // group keeps its shape.
  for (TZSEGluedForm* item : FItems)
    if (item->GetForm()) SnapDelta(item->GetForm(), Delta);
}

// Brackets the move with placement updates on every member, so the End calls must come after the
// batch has been applied.
void TZSEGluedForms::MoveGroup(TCustomForm* Form, TPoint Delta) {
  BeginPlacement(Form);
  for (TZSEGluedForm* item : FItems) BeginPlacement(item->GetForm());
  {
    // One batch moves the windows together, so glued forms do not visibly drift apart.
    TZCLDeferPlacementUpdate batch;
    TRect b = Form->GetBoundsRect();
    b.Offset(Delta.X, Delta.Y);
    batch.Add(Form, b);
    for (TZSEGluedForm* item : FItems)
      if (TCustomForm* f = item->GetForm()) {
        TRect fb = f->GetBoundsRect();
        fb.Offset(Delta.X, Delta.Y);
        batch.Add(f, fb);
      }
    batch.Apply();
  }
  for (TZSEGluedForm* item : FItems) EndPlacement(item->GetForm());
  EndPlacement(Form);
  // A form may change size by being moved, for example on a monitor with another DPI. The common
  // offset then no longer keeps the sides touching, so the group is aligned again.
  if (UpdateSizes()) RestorePositions();
}

// ---- toolbar popup ---------------------------------------------------------------------------------

namespace {
// Shared by every skin form; made on first use, freed when the program ends.
class TZSEToolbarPopup : public TZSEPopupMenu {
  ZCL_CLASS(TZSEToolbarPopup, TZSEPopupMenu)
 public:
  using TZSEPopupMenu::TZSEPopupMenu;
  // The form the menu was last built for, not owned. Free notification resets it to null when the
  // form is destroyed, so a late click finds nothing to act on.
  TCustomForm* Form = nullptr;

  void Rebuild(TCustomForm* AForm);
  void ItemClick(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Form) Form = nullptr;
  }
};

TZSEToolbarPopup* GToolbarPopup = nullptr;

String FormText(const String& Name) { return GetActionText(u"Form." + Name); }

// A skin form answers for its screen-edge toolbar, its maximized state and its settings.
class TZSEBaseFormToolbar : public TInterfacedObject, public IZSEToolbarForm {
  RTL_INTERFACES(TInterfacedObject, IZSEToolbarForm)
 public:
  explicit TZSEBaseFormToolbar(TZSEBaseForm* AForm) : FForm(AForm) {}
  Byte GetToolbarEdges() override { return FForm->GetToolBar()->GetAllowedEdges(); }
  Byte GetToolbarPinModes() override {
    // One bit per mode: support for modes 0 and 2 gives 1 | 4 = 5.
    Byte modes = 0;
    for (Integer mode = 0; mode < 3; ++mode)
      if (FForm->GetToolBar()->IsPinModeSupported(mode)) modes |= Byte(1 << mode);
    return modes;
  }
  Byte GetToolbarPinMode() override { return Byte(FForm->GetToolBar()->GetPinMode()); }
  void SetToolbarPinMode(Byte Mode) override { FForm->GetToolBar()->SetPinMode(Mode); }
  bool IsDockedAsToolbar(Byte& Edge) override {
    // Edge is filled in even when the result is false, so it has no meaning on its own.
    Edge = Byte(FForm->GetToolBar()->GetEdge());
    return FForm->GetPlacementKind() == fpkToolBar;
  }
  void DockAsToolbar(const TZSEScreenEdgePlacement& Placement) override {
    FForm->DockToEdge(Placement.Edge, Placement.MonitorIndex);
  }
  // Back to the normal placement from a screen edge or from maximized.
  void Undock() override { FForm->Restore(); }
  bool CanMaximize() override { return FForm->CanMaximize(); }
  bool IsMaximized() override { return FForm->GetPlacementKind() == fpkMaximized; }
  void SetMaximized(bool Value) override {
    // ToggleMaximize flips the state, so it must be called just when the state differs.
    if (Value != IsMaximized()) FForm->ToggleMaximize();
  }
  bool IsNormalPlacement() override { return FForm->GetPlacementKind() == fpkNormal; }
  bool AllowsExtraMenuItems() override { return true; }
  bool GetStayOnTop() override { return FForm->GetStayOnTop(); }
  void SetStayOnTop(bool Value) override { FForm->SetStayOnTop(Value); }
  bool GetPlacementLocked() override { return FForm->GetLocked(); }
  void SetPlacementLocked(bool Value) override { FForm->SetLocked(Value); }

 private:
  // Not owned. ToolbarOf makes a new adapter on each call, so it should be used at once and not
  // kept beyond the form's life.
  TZSEBaseForm* FForm;
};

// The form's own answers when it gives them, a skin form's otherwise.
IPtr<IZSEToolbarForm> ToolbarOf(TCustomForm* Form) {
  IPtr<IZSEToolbarForm> toolbar;
  if (Supports(Form, toolbar)) return toolbar;
  if (auto* skinForm = dynamic_cast<TZSEBaseForm*>(Form))
    return IPtr<IZSEToolbarForm>(Create<TZSEBaseFormToolbar>(skinForm));
  return nullptr;
}

// Moves the free notification from the old form to the new one and refills the menu from the
// form's present state. The item tags are what ItemClick switches on: 0 to 3 edges, 10 to 12 pin
// modes, and single numbers for the rest.
void TZSEToolbarPopup::Rebuild(TCustomForm* AForm) {
  if (Form) Form->RemoveFreeNotification(this);
  Form = AForm;
  if (Form) Form->FreeNotification(this);
  TMenuItem* root = GetItems();
  root->Clear();
  if (!Form) return;
  const TNotifyEvent click(this, &TZSEToolbarPopup::ItemClick);
  IPtr<IZSEToolbarForm> toolbar = ToolbarOf(Form);
  Byte dockedEdge = 0;
  const bool docked = toolbar && toolbar->IsDockedAsToolbar(dockedEdge);
  // Keeps the four edge bits, bit i standing for edge i: 0x05 offers left and top. With no bits
  // left, the docking submenu is omitted along with its pin modes.
  const Byte edges = toolbar ? Byte(toolbar->GetToolbarEdges() & 0x0F) : 0;
  if (edges != 0) {
    TMenuItem* dockTo = MenuItemAddEx(root, FormText(u"DockTo"), -1, TNotifyEvent());
    const String edgeNames = FormText(u"DockToEdges");
    for (Integer i = 0; i < 4; ++i)
      if (edges & (1 << i))
        MenuItemAddRadio(dockTo, LangExtractPart(edgeNames, i), String(), i, click, 1)->SetChecked(docked && dockedEdge == i);
    MenuItemAddSeparator(dockTo);
    const Byte modes = toolbar->GetToolbarPinModes();
    // Listed in display order, not by number. The tag is 10 plus the mode, which keeps it clear of
    // the edge tags.
    const std::pair<Byte, const Char*> pins[] = {{2, u"Float"}, {0, u"AutoHide"}, {1, u"Fixed"}};
    for (auto [mode, name] : pins) {
      if (!(modes & (1 << mode))) continue;
      TMenuItem* item = MenuItemAddRadio(dockTo, FormText(name), String(), 10 + mode, click, 2);
      // Pin modes apply to a docked toolbar, so they are shown but disabled until the form is
      // docked.
      item->SetEnabled(docked);
      item->SetChecked(toolbar->GetToolbarPinMode() == mode);
    }
  }
  if (toolbar && toolbar->CanMaximize()) {
    TMenuItem* item = MenuItemAddRadio(root, FormText(u"DoMaximize"), String(), 6, click, 0);
    item->SetChecked(toolbar->IsMaximized());
  }
  // Undocking makes sense just when docking or maximizing was offered above.
  if (root->GetCount() > 0) {
    TMenuItem* item = MenuItemAddRadio(root, FormText(u"Undock"), String(), 13, click, 0);
    item->SetChecked(toolbar && toolbar->IsNormalPlacement());
  }
  if (!toolbar || toolbar->AllowsExtraMenuItems()) {
    MenuItemAddSeparator(root);
    TMenuItem* onTop = MenuItemAddEx(root, FormText(u"StayOnTop"), 7, click);
    onTop->SetAutoCheck(true);
    onTop->SetChecked(toolbar ? toolbar->GetStayOnTop() : Form->GetFormStyle() == fsStayOnTop);
    TMenuItem* lock = MenuItemAddEx(root, FormText(u"LockPlacement"), 5, click);
    lock->SetAutoCheck(true);
    lock->SetChecked(toolbar && toolbar->GetPlacementLocked());
  }
}

// Asks the form for its toolbar interface again instead of keeping the one from Rebuild, so no
// stale reference is held while the menu is open.
void TZSEToolbarPopup::ItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !Form) return;
  IPtr<IZSEToolbarForm> toolbar = ToolbarOf(Form);
  const NativeInt tag = item->GetTag();
  if (!toolbar) {
    // Without a toolbar interface the stay-on-top state lives in the form style itself.
    if (tag == 7) Form->SetFormStyle(Form->GetFormStyle() == fsStayOnTop ? fsNormal : fsStayOnTop);
    return;
  }
  switch (tag) {
    case 0:
    case 1:
    case 2:
    case 3: {
      TZSEScreenEdgePlacement placement;
      placement.Value = -1;
      placement.MonitorIndex = 0;
      // Docks on the monitor that holds the form's centre, so a form straddling two goes to the
      // one with its middle. If none contains it, monitor 0 stays.
      const TPoint centre = Form->GetBoundsRect().CenterPoint();
      const std::vector<TMonitorDesc> monitors = GetMonitors();
      for (size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].Bounds.Contains(centre)) placement.MonitorIndex = Integer(i);
      placement.Edge = Byte(tag);
      toolbar->DockAsToolbar(placement);
      break;
    }
    // These toggles start from the form's current state, not the item's check mark, which may have
    // flipped already on the click.
    case 5:
      toolbar->SetPlacementLocked(!toolbar->GetPlacementLocked());
      break;
    case 6:
      toolbar->SetMaximized(!toolbar->IsMaximized());
      break;
    case 7:
      toolbar->SetStayOnTop(!toolbar->GetStayOnTop());
      break;
    case 10:
    case 11:
    case 12:
      toolbar->SetToolbarPinMode(Byte(tag - 10));
      break;
    case 13:
      toolbar->Undock();
      break;
  }
}
}  // namespace

// One menu serves all forms, so each call replaces what an earlier one built. The caller must not
// free the result; FinalizeFormUtils does.
TZSEPopupMenu* ToolbarPopup(TCustomForm* Form) {
  if (!GToolbarPopup) GToolbarPopup = Create<TZSEToolbarPopup>(static_cast<TComponent*>(nullptr));
  GToolbarPopup->Rebuild(Form);
  return GToolbarPopup;
}

// Null until a menu has been built, and again once its form is destroyed.
TCustomForm* ToolbarPopupForm() { return GToolbarPopup ? GToolbarPopup->Form : nullptr; }

// ---- drag image ------------------------------------------------------------------------------------

TZSEDragImage::TZSEDragImage(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetVisible(false);
  SetPosition(poDesigned);
  // Takes effect just for images made with Translucent, as CreateImage switches blending on or
  // off.
  SetAlphaBlendValue(150);
}

TZSEDragImage* TZSEDragImage::CreateImage(bool Translucent, TCustomForm* OwnerForm) {
  auto* image = TCustomForm::CreateNew<TZSEDragImage>(OwnerForm);
  image->FTranslucent = Translucent;
  image->FOwnerForm = OwnerForm;
  image->SetAlphaBlend(Translucent);
  // Matches the owner's DPI so that the frame width agrees with the form being dragged; without an
  // owner 96 is used.
  const Integer dpi = OwnerForm ? OwnerForm->GetCurrentPPI() : 96;
  if (dpi != image->GetCurrentPPI()) image->ScaleForPPI(dpi);
  return image;
}

const TMessageTable& TZSEDragImage::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_PAINT, &TZSEDragImage::WMPaint),
                                    VCL_MESSAGE(WM_ERASEBKGND, &TZSEDragImage::WMEraseBkgnd),
                                    VCL_MESSAGE(WM_NCHITTEST, &TZSEDragImage::WMNCHitTest),
                                    VCL_MESSAGE(WM_MOUSEACTIVATE, &TZSEDragImage::WMMouseActivate)});
  return table;
}

void TZSEDragImage::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Replaces the style outright, which drops any caption or border. The extended styles keep the
  // window on top, off the taskbar and inactive.
  Params.Style = WS_POPUP;
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  // For a popup window this sets the owner, which keeps the image above that form.
  if (FOwnerForm && FOwnerForm->HandleAllocated()) Params.WndParent = FOwnerForm->GetHandle();
}

void TZSEDragImage::CreateWnd() {
  inherited::CreateWnd();
  // A new window handle has no region, so one must be built even if the size has not changed.
  FNeedRegion = true;
  UpdateRegion();
}

Integer TZSEDragImage::GetScaledFrameWidth() const { return ScaleByDPI(FFrameWidth, GetCurrentPPI()); }

void TZSEDragImage::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  const bool resized = AWidth != GetWidth() || AHeight != GetHeight();
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A window region does not follow the size, so a resize needs a new one. Plain moves, frequent
  // during a drag, skip this work.
  if (resized || FNeedRegion) UpdateRegion();
}

// Cuts the middle out so that just a frame shows: 200x100 with a frame of 4 loses (4,4)-(196,96).
// If the frame leaves no inside, the window stays solid, as does a translucent image.
void TZSEDragImage::UpdateRegion() {
  if (!HandleAllocated()) return;
  FNeedRegion = false;
  if (FTranslucent) return;
  const TRect client(0, 0, GetClientWidth(), GetClientHeight());
  TRect inner = client;
  inner.Inflate(-GetScaledFrameWidth(), -GetScaledFrameWidth());
  HRGN region = CreateRectRgnIndirect(client);
  if (inner.Width() > 0 && inner.Height() > 0) {
    HRGN hole = CreateRectRgnIndirect(inner);
    CombineRgn(region, region, hole, RGN_DIFF);
    DeleteObject(hole);
  }
  // After a successful call the system owns the region, so it must not be deleted here, unlike the
  // hole above.
  SetWindowRgn(GetHandle(), region, 1);
  RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void TZSEDragImage::ShowImage() {
  HandleNeeded();
  // Shows the window through the API without activating it, so the focus stays where the drag
  // began. HideImage mirrors this.
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TZSEDragImage::HideImage() {
  if (!HandleAllocated()) return;
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void TZSEDragImage::WMPaint(TMessage&) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(GetHandle(), ps);
  const TRect client(0, 0, GetClientWidth(), GetClientHeight());
  HBRUSH brush = CreateSolidBrush(COLORREF(Color));
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  EndPaint(GetHandle(), ps);
}

// Claims the background is erased, since WMPaint fills the whole client area; erasing first would
// flicker.
void TZSEDragImage::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

// Lets mouse hits fall through to the windows of this thread beneath, so the image does not block
// finding what lies under the cursor.
void TZSEDragImage::WMNCHitTest(TMessage& Message) { Message.Result = HTTRANSPARENT; }

void TZSEDragImage::WMMouseActivate(TMessage& Message) { Message.Result = MA_NOACTIVATE; }

// ---- float arrow -----------------------------------------------------------------------------------

namespace {
IPtr<IZSEFloatArrowForm> ArrowFormOf(TCustomForm* Form) {
  IPtr<IZSEFloatArrowForm> arrowForm;
  if (Form) Supports(static_cast<TObject*>(Form), arrowForm);
  return arrowForm;
}
}  // namespace

bool TZSECustomFloatArrow::ShowOverFullScreen = false;
// When false, Show displays no arrow; it starts the timer, which brings the form back after
// BringBackDelay.
bool TZSECustomFloatArrow::ShowAtOnce = true;

TZSECustomFloatArrow::TZSECustomFloatArrow(TComponent* AOwner) : TZCLBasicForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesigned);
  SetCursor(crHandPoint);
  FImage = Create<TZCLSkinImageSetItem>(96);
  FDropTarget = Create<TZCLDropTarget>(static_cast<TComponent*>(this));
  FDropTarget->OnEnter = TNotifyEvent(this, &TZSECustomFloatArrow::DropEnter);
  FDropTarget->SetTarget(this);
  FTimer = Create<TZCLTimer>(static_cast<TComponent*>(this));
  FTimer->SetEnabled(false);
  FTimer->SetInterval(100);
  FTimer->SetOnTimer(TNotifyEvent(this, &TZSECustomFloatArrow::TimerTick));
}

void TZSECustomFloatArrow::BeforeDestruction() {
  // The timer stops first so that no tick arrives during teardown, and SetTarget withdraws the
  // free notification. FImage is freed by hand because, unlike the timer and drop target, it was
  // not given this form as owner.
  FTimer->SetEnabled(false);
  SetTarget(nullptr);
  Free(FImage);
  FImage = nullptr;
  inherited::BeforeDestruction();
}

const TMessageTable& TZSECustomFloatArrow::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_MBUTTONDOWN, &TZSECustomFloatArrow::WMMButtonDown)});
  return table;
}

// The one place that assigns a new target, keeping the free notifications paired.
void TZSECustomFloatArrow::SetTarget(TCustomForm* Value) {
  if (FTarget == Value) return;
  if (FTarget) FTarget->RemoveFreeNotification(this);
  FTarget = Value;
  if (FTarget) FTarget->FreeNotification(this);
}

void TZSECustomFloatArrow::Show(TCustomForm* AForm) {
  // Drops the previous target and arrow first, so every early exit below leaves nothing on screen.
  Release();
  FTimer->SetEnabled(false);
  if (!AForm) return;
  TZSEScreenEdgePlacement placement;
  if (IPtr<IZSEFloatArrowForm> arrowForm = ArrowFormOf(AForm)) {
    placement = arrowForm->GetScreenEdgePlacement();
  } else if (TMonitor* monitor = Screen ? Screen->MonitorFromRect(AForm->GetBoundsRect()) : nullptr) {
    placement.MonitorIndex = monitor->GetMonitorNum();
  }
  if (!ShowOverFullScreen && IsFullScreenAppActive(MonitorOf(placement))) return;
  const Integer dpi = FormDPI(AForm);
  const Integer imageDpi = FImage->GetDPI() > 0 ? FImage->GetDPI() : 96;
  // Scales a frame from the image's own DPI to the form's: 32 pixels made for 96 become 48 at 144.
  const TSize size(MulDiv(FImage->FrameWidth(), dpi, imageDpi), MulDiv(FImage->FrameHeight(), dpi, imageDpi));
  const TRect r = TZSEToolbarHelper::GetFloatArrowRect(GetMouseCursorPos(), placement, size);
  SetTarget(AForm);
  if (ShowAtOnce) {
    // The bounds must be set before ShowArrow, which passes the current position and size to the
    // system.
    SetBoundsRect(r);
    ShowArrow();
    Repaint();
  } else {
    FStartTick = GetTickCount();
    FTimer->SetEnabled(true);
  }
}

void TZSECustomFloatArrow::Release() {
  SetTarget(nullptr);
  HideArrow();
}

Integer TZSECustomFloatArrow::GetArrowFrameIndex() {
  if (!FTarget) return 0;
  if (IPtr<IZSEFloatArrowForm> arrowForm = ArrowFormOf(FTarget))
    return arrowForm->GetScreenEdgePlacement().Edge & 1;
  return 0;
}

// A form with the arrow interface handles its own return. Others are restored if minimized, then
// shown and raised.
void TZSECustomFloatArrow::Click() {
  inherited::Click();
  if (!FTarget) return;
  if (IPtr<IZSEFloatArrowForm> arrowForm = ArrowFormOf(FTarget)) {
    arrowForm->BringBack();
    return;
  }
  if (FTarget->GetWindowState() == wsMinimized) FTarget->SetWindowState(wsNormal);
  FTarget->Show();
  FTarget->BringToFront();
}

// Dragging something onto the arrow acts as a click, so the form returns and can receive the drop.
void TZSECustomFloatArrow::DropEnter(TObject*) { Click(); }

void TZSECustomFloatArrow::TimerTick(TObject*) {
  // A target that is already visible needs no help; the timer keeps running in case it is hidden
  // later.
  if (!FTarget || FTarget->GetVisible()) return;
  if (GetTickCount() - FStartTick < BringBackDelay) return;
  // Once back, the form needs no more ticks until the arrow is shown again.
  FTimer->SetEnabled(false);
  Click();
}

void TZSECustomFloatArrow::WMMButtonDown(TMessage& Message) {
  if (FTarget)
    if (IPtr<IZSEFloatArrowForm> arrowForm = ArrowFormOf(FTarget))
      arrowForm->MiddleClick();
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZSECustomFloatArrow::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FTarget) {
    // Cleared before Release so that SetTarget sees no change and does not call into the form
    // being destroyed.
    FTarget = nullptr;
    Release();
  }
}

const TMessageTable& TZSEFloatArrowImpl::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_PAINT, &TZSEFloatArrowImpl::WMPaint),
                                    VCL_MESSAGE(WM_ERASEBKGND, &TZSEFloatArrowImpl::WMEraseBkgnd),
                                    VCL_MESSAGE(WM_MOUSEACTIVATE, &TZSEFloatArrowImpl::WMMouseActivate)});
  return table;
}

void TZSEFloatArrowImpl::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP;
  // Layered: the transparent parts of the arrow's picture show what lies beneath.
  Params.ExStyle = WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

void TZSEFloatArrowImpl::HideArrow() {
  if (HandleAllocated()) ShowWindow(GetHandle(), SW_HIDE);
}

void TZSEFloatArrowImpl::ShowArrow() {
  HandleNeeded();
  // Uses the API so that the arrow appears without activation, and puts it back at the front of
  // the topmost windows.
  SetWindowPos(GetHandle(), HWND_TOPMOST, GetLeft(), GetTop(), GetWidth(), GetHeight(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TZSEFloatArrowImpl::WMPaint(TMessage&) {
  PAINTSTRUCT ps;
  // Marks the window as painted; the picture itself goes through Present, not this DC. EndPaint
  // has to run even if Present throws, hence the catch that rethrows.
  BeginPaint(GetHandle(), ps);
  try {
    Present();
  } catch (...) {
    EndPaint(GetHandle(), ps);
    throw;
  }
  EndPaint(GetHandle(), ps);
}

// Draws the frame into an off-screen bitmap and hands it to the layered window at its current
// screen position. The 255 adds no overall fading, so transparency comes from the picture.
void TZSEFloatArrowImpl::Present() {
  const Integer w = GetClientWidth(), h = GetClientHeight();
  if (w <= 0 || h <= 0) return;
  TObjectHolder<TZCLDib> dib(Create<TZCLDib>(w, h));
  if (TZCLSkinImageSetItem* image = GetImage(); image && !image->Empty())
    image->Draw(dib->GetCanvas(), TRect(0, 0, w, h), GetArrowFrameIndex());
  TRect r;
  GetWindowRect(GetHandle(), r);
  UpdateLayeredWindowAlpha(GetHandle(), dib->GetDC(), TRect(r.TopLeft(), w, h), 255);
}

void TZSEFloatArrowImpl::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

void TZSEFloatArrowImpl::WMMouseActivate(TMessage& Message) { Message.Result = MA_NOACTIVATE; }

// Resetting the pointer lets ToolbarPopupForm answer null afterwards. Menus returned earlier by
// ToolbarPopup are invalid from here on.
void FinalizeFormUtils() {
  Free(GToolbarPopup);
  GToolbarPopup = nullptr;
}
