/*
 * Runs drag and drop for dock panels and groups: it shows drop zones and a see-through preview
 * while the mouse moves, then docks or floats the control on release. The engine holds the dragged
 * control, the current site and control targets, the live zones and the last preview rectangle;
 * DragMove updates them and Drop acts on them. A zone answers where it sits, whether it accepts
 * the control, what the preview covers, and carries out the docking. A drop outside the zones goes
 * through Float, which wraps the control in a floating window with a self-drawn frame. Structural
 * changes end in CM_DOCKING_PACK, by which groups and floating windows tidy up after losing
 * children.
 */
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.Engine.h"

#include <algorithm>

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

namespace {

// M holds four widths rather than a rectangle, each pushing its side outward. R (102,120,498,398)
// with M (4,24,4,4) gives (98,96,502,402).
TRect Grow(const TRect& R, const TRect& M) {
  return TRect(R.Left - M.Left, R.Top - M.Top, R.Right + M.Right, R.Bottom + M.Bottom);
}

// The client rectangle of a control in screen coordinates.
TRect ScreenClientRect(TControl* Control) { return Control->ClientToScreen(Control->GetClientRect()); }

// The owner's content rectangle in screen coordinates: a group's leftover area, else the client.
TRect ScreenContentRect(TZCLDockControl* Owner) {
  if (auto* group = dynamic_cast<TZCLDockGroup*>(Owner)) {
    const TRect r = group->GetContentRect();
    // A group whose children fill it has no leftover area to centre on, so the whole client area
    // stands in.
    if (!r.IsEmpty()) return Owner->ClientToScreen(r);
  }
  return ScreenClientRect(Owner);
}

// A control counts as inside itself. SetTarget relies on this to give no zones to the dragged
// control or to anything within it.
bool IsInside(TControl* Control, TControl* Container) {
  for (TControl* c = Control; c; c = c->GetParent())
    if (c == Container) return true;
  return false;
}

// Gives the index in the parent's full control list, or -1 without a parent. The value goes stale
// as soon as a sibling is inserted or removed, so callers read it right before use.
Integer ChildPos(TControl* Control) {
  TWinControl* parent = Control->GetParent();
  if (!parent) return -1;
  const auto& list = parent->GetControls();
  return Integer(std::find(list.begin(), list.end(), Control) - list.begin());
}

// Perform runs the handler at once, before this returns. Null is accepted, so callers can pass a
// former parent unchecked.
void SendPack(TWinControl* Control) {
  if (Control) Control->Perform(CM_DOCKING_PACK, 0, 0);
}

// Hides every panel of a tree, nested groups' too, and the groups hide with their last panel: a
// group hidden under a panel still marked visible would show nothing when the panel is shown.
void HidePanels(TZCLDockGroup* Group) {
  // The list is copied, so the walk does not depend on the group's own list staying still while
  // visibility handlers run.
  const std::vector<TControl*> children = Group->GetControls();
  for (TControl* c : children)
    if (auto* group = dynamic_cast<TZCLDockGroup*>(c))
      HidePanels(group);
    else
      c->SetVisible(false);
}

// Moves Control into Group at Index (-1: last) with Align.
void MoveInto(TZCLDockGroup* Group, TZCLDockControl* Control, Integer Index, TAlign Align) {
  Group->InsertDockControl(Control, Index, Align);
  // Shown after the insert, so a panel that was hidden appears in its new place and not in the old
  // one.
  Control->SetVisible(true);
}

// A new group takes Target's place, alignment, custom size and the site's style.
TZCLDockGroup* ReplaceByGroup(TZCLDockControl* Target, TZCLDockGroupLayout Layout) {
  // Target must have a parent group. It stays in that parent when this returns; the caller moves
  // it into the new group next.
  TZCLDockGroup* parent = Target->GetParentGroup();
  // The holder frees the half-built group if a later step throws, and lets go of it once the
  // parent has taken it.
  TObjectHolder<TZCLDockGroup> group(Create<TZCLDockGroup>(Target->GetOwner()));
  group->SetCustomWidthValue(Target->GetCustomWidth());
  group->SetCustomHeightValue(Target->GetCustomHeight());
  if (TZCLDockSite* site = Target->GetDockSite()) group->GetDockStyle()->Assign(site->GetDockStyle());
  group->SetLayout(Layout);
  parent->InsertDockControl(group.Get(), ChildPos(Target), Target->GetAlign());
  return group.Release();
}

}  // namespace

// Looks at the direct parent alone: a panel inside a floating window's group gets zero margins,
// while the group itself gets the window's.
TRect DockFrameMargins(TControl* Control) {
  auto* form = dynamic_cast<TZCLFloatDockForm*>(Control ? Control->GetParent() : nullptr);
  return form ? form->GetFrameMargins() : TRect();
}

// ---- zones ------------------------------------------------------------------------------------

TZCLDockZone::TZCLDockZone(TZCLDockControl* AOwner, Integer ASide)
    : TCustomForm((BeginCreateNew(), nullptr)), FDockOwner(AOwner), FSide(ASide) {
  // The form is created without an owner, so whoever holds the zone must free it; for zones in
  // FZones that is the engine.
  SetBorderStyle(bsNone);
  SetDoubleBuffered(true);
  SetPosition(poDesigned);
  SetShowWithoutActivation(true);
  FImage = new TZCLSkinImage();
  try {
    TResourceStream stream(ImageName(ASide), u"BITMAP");
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    FImage->LoadFromBitmap(&bitmap);
    // Frame 0 is the normal picture and frame 1 the highlighted one, as PaintWindow picks them.
    FImage->SetFrameCount(2);
  } catch (const Exception&) {
    // Without its picture the zone still docks; it draws its frame only.
  }
  // Has to follow the loading, because the size comes from the picture's frame when there is one.
  const TSize size = GetZoneSize();
  SetBounds(0, 0, size.cx, size.cy);
}

TZCLDockZone::~TZCLDockZone() { Free(FImage); }

// Sides run clockwise from the left: 0 left, 1 top, 2 right, 3 bottom, anything else the centre.
// The docking code leans on this order: 0 and 2 mean a horizontal layout, and 2 or more puts the
// control after the target.
const char16_t* TZCLDockZone::ImageName(Integer Side) {
  switch (Side) {
    case 0:
      return u"ZCLDOCKING_LEFT";
    case 1:
      return u"ZCLDOCKING_TOP";
    case 2:
      return u"ZCLDOCKING_RIGHT";
    case 3:
      return u"ZCLDOCKING_BOTTOM";
    default:
      return u"ZCLDOCKING_CLIENT";
  }
}

// The picture's frame, or 24 by 24 without one, plus 5 pixels of padding on each side, all scaled.
// Without a picture that is 34 by 34 at 96 DPI and 68 by 68 at 192.
TSize TZCLDockZone::GetZoneSize() {
  const Integer dpi = FDockOwner->GetCurrentPPI();
  TSize frame(24, 24);
  if (FImage && !FImage->Empty()) frame = TSize(FImage->FrameWidth(), FImage->FrameHeight());
  const Integer pad = ScaleByDPI(5, dpi);
  return TSize(ScaleByDPI(frame.cx, dpi) + 2 * pad, ScaleByDPI(frame.cy, dpi) + 2 * pad);
}

void TZCLDockZone::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP;
  // WS_EX_NOACTIVATE keeps the activation with the window being worked in when a zone appears, and
  // WS_EX_TOOLWINDOW keeps the zone off the taskbar.
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
}

void TZCLDockZone::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  FHighlighted = Value;
  Repaint();
}

// A disabled zone stays on screen, drawn as disabled. It can still be the hot zone, so a drop on
// it does nothing instead of floating the control.
void TZCLDockZone::SetZoneEnabled(bool Value) {
  if (Value == GetEnabled()) return;
  SetEnabled(Value);
  Repaint();
}

void TZCLDockZone::PaintWindow(HDC DC) {
  TCanvas canvasOnDC;
  canvasOnDC.SetHandle(DC);
  TCanvas* canvas = &canvasOnDC;
  const TRect r = GetClientRect();
  FillRectAlpha(canvas, r, 0xFFFAFAFA);
  DrawFrameAlpha(canvas, r, 0xFFA5A5A5);
  if (FImage && !FImage->Empty()) {
    const Integer dpi = FDockOwner->GetCurrentPPI();
    const TSize f = TSize(FImage->FrameWidth(), FImage->FrameHeight());
    const TSize s(ScaleByDPI(f.cx, dpi), ScaleByDPI(f.cy, dpi));
    // Centres the scaled picture. Right and bottom are built from left and top plus the size, so
    // rounding in the halves cannot stretch it.
    const TRect dest(r.Left + (r.Width() - s.cx) / 2, r.Top + (r.Height() - s.cy) / 2,
                     r.Left + (r.Width() - s.cx) / 2 + s.cx, r.Top + (r.Height() - s.cy) / 2 + s.cy);
    FImage->Draw(canvas, dest, FHighlighted && GetEnabled() ? 1 : 0, GetEnabled());
  }
  // The device context belongs to the caller, so the canvas lets go of it before it is destroyed.
  canvasOnDC.SetHandle(nullptr);
}

// Puts the zone flush against the middle of its side, in screen coordinates. In a client area of
// (0,0,400,300) a 34-pixel zone for side 0 starts at (0,133).
TRect TZCLDockZoneSide::CalculateBounds() {
  const TRect c = ScreenClientRect(FDockOwner);
  const TSize s = GetZoneSize();
  TPoint p;
  switch (FSide) {
    case 0:
      p = TPoint(c.Left, c.Top + (c.Height() - s.cy) / 2);
      break;
    case 1:
      p = TPoint(c.Left + (c.Width() - s.cx) / 2, c.Top);
      break;
    case 2:
      p = TPoint(c.Right - s.cx, c.Top + (c.Height() - s.cy) / 2);
      break;
    default:
      p = TPoint(c.Left + (c.Width() - s.cx) / 2, c.Bottom - s.cy);
      break;
  }
  return TRect(p.X, p.Y, p.X + s.cx, p.Y + s.cy);
}

void TZCLDockZoneSide::CalculateSelection(TZCLDockControl* Control, TRect& R) {
  R = ScreenClientRect(FDockOwner);
  // The 100 pixels are not scaled.
  const bool horz = FSide == 0 || FSide == 2;
  // The strip is as wide or high as the control's custom size, but at least 100 and, by the limit
  // below, no more than the client area. A custom width of 60 in a 400-pixel client shows 100, a
  // width of 600 shows 400.
  const Integer size = std::max(horz ? Control->GetCustomWidth() : Control->GetCustomHeight(), Integer(100));
  // RectSplit numbers its sides left, right, top, bottom, so top and right change places.
  static const Integer splitSide[4] = {0, 2, 1, 3};
  R = RectSplit(R, splitSide[FSide], std::min(size, horz ? R.Width() : R.Height()));
}

// Docks along a whole side of a group. If the group's layout runs the other way, its content first
// moves into a nested group, so that the control can lie beside all of it.
void TZCLDockZoneSide::Dock(TZCLDockControl* Control) {
  auto* g = dynamic_cast<TZCLDockGroup*>(FDockOwner);
  if (!g) return;
  const TZCLDockGroupLayout sideLayout = FSide == 0 || FSide == 2 ? Horizontal : Vertical;
  TWinControl* oldParent = Control->GetParent();
  // Alignment is held back while children move between groups. Each DisableAlign needs its
  // EnableAlign, which is why the failure path calls it too before throwing on.
  g->DisableAlign();
  try {
    if (g->GetLayout() != sideLayout) {
      // The old content goes into one group that keeps the old layout.
      auto* n = Create<TZCLDockGroup>(g->GetOwner());
      n->GetDockStyle()->Assign(g->GetDockStyle());
      n->SetLayout(g->GetLayout());
      // Read before the children leave, since moving them changes the group's idea of the active
      // one. It is set on the new group once that has its children.
      const Integer active = g->GetActiveControlIndex();
      // Collected first and moved afterwards, because each insert takes a child out of the list
      // being walked. The dragged control and children aligned alCustom are left out.
      std::vector<TZCLDockControl*> children;
      for (TControl* c : g->GetControls())
        if (auto* d = dynamic_cast<TZCLDockControl*>(c); d && d != Control && d->GetAlign() != alCustom)
          children.push_back(d);
      for (TZCLDockControl* d : children) n->InsertDockControl(d, -1, d->GetAlign());
      n->SetActiveControlIndex(active);
      g->SetLayout(sideLayout);
      // The nested group fills what the docked control leaves free.
      g->InsertDockControl(n, 0, alClient);
    }
    // Two alignments serve both directions: left and top go in first with alLeft, right and bottom
    // go in last with alRight.
    if (FSide >= 2)
      MoveInto(g, Control, -1, alRight);
    else
      MoveInto(g, Control, 0, alLeft);
    if (oldParent != g) SendPack(oldParent);
  } catch (...) {
    g->EnableAlign();
    throw;
  }
  g->EnableAlign();
  g->Realign();
}

TRect TZCLDockZoneClient::CalculateBounds() {
  const TRect c = ScreenContentRect(FDockOwner);
  const TSize s = GetZoneSize();
  const TPoint p(c.Left + (c.Width() - s.cx) / 2, c.Top + (c.Height() - s.cy) / 2);
  return TRect(p.X, p.Y, p.X + s.cx, p.Y + s.cy);
}

// Groups are refused in the centre; a single panel can become a tab or fill a group's free area.
bool TZCLDockZoneClient::CanDock(TZCLDockControl* Control) { return dynamic_cast<TZCLDockPanel*>(Control) != nullptr; }

// The preview is the target's content area drawn in by 16 scaled pixels on each side, which sets
// it apart from the side previews that reach the edge.
void TZCLDockZoneClient::CalculateSelection(TZCLDockControl*, TRect& R) {
  const Integer d = ScaleByDPI(16, FDockOwner->GetCurrentPPI());
  R = ScreenContentRect(FDockOwner);
  R = TRect(R.Left + d, R.Top + d, R.Right - d, R.Bottom - d);
}

// Three cases: a group target takes the control as filling content, a panel in a tabbed group gets
// it as a further tab, and any other panel is replaced by a new tabbed group holding both.
void TZCLDockZoneClient::Dock(TZCLDockControl* Control) {
  // Remembered now, because the insert changes the parent and the old one has to be packed
  // afterwards.
  TWinControl* oldParent = Control->GetParent();
  TZCLDockControl* t = FDockOwner;
  if (auto* target = dynamic_cast<TZCLDockGroup*>(t)) {
    MoveInto(target, Control, -1, alClient);
  } else if (TZCLDockGroup* g = t->GetParentGroup()) {
    if (g->GetLayout() == Tabbed) {
      MoveInto(g, Control, -1, alClient);
      // The position is asked after the insert, when it is the new tab's real index.
      g->SetActiveControlIndex(ChildPos(Control));
    } else {
      g->DisableAlign();
      try {
        TZCLDockGroup* n = ReplaceByGroup(t, Tabbed);
        n->InsertDockControl(t, -1, alClient);
        MoveInto(n, Control, -1, alClient);
        // The target went in first as 0, so 1 brings the dropped control to the front.
        n->SetActiveControlIndex(1);
      } catch (...) {
        g->EnableAlign();
        throw;
      }
      g->EnableAlign();
    }
  }
  // This covers the group itself when the control came from it. With children A and B, dropping B
  // on A leaves the group holding just the new tabbed group, and the pack tells it to tidy up.
  if (oldParent != Control->GetParent()) SendPack(oldParent);
}

TRect TZCLDockZoneClientSide::CalculateBounds() {
  // The centre's place is calculated afresh instead of read from its window, so it does not matter
  // which of the two zones is placed first.
  const TRect c = FCentre->CalculateBounds();
  const TSize s = GetZoneSize();
  TPoint p;
  switch (FSide) {
    case 0:
      // The zones overlap the centre by 2 unscaled pixels so that their frames join. With the
      // centre at 100 to 134 and a 34-pixel zone, the left one covers 68 to 102.
      p = TPoint(c.Left - s.cx + 2, c.Top + (c.Height() - s.cy) / 2);
      break;
    case 1:
      p = TPoint(c.Left + (c.Width() - s.cx) / 2, c.Top - s.cy + 2);
      break;
    case 2:
      p = TPoint(c.Right - 2, c.Top + (c.Height() - s.cy) / 2);
      break;
    default:
      p = TPoint(c.Left + (c.Width() - s.cx) / 2, c.Bottom - 2);
      break;
  }
  return TRect(p.X, p.Y, p.X + s.cx, p.Y + s.cy);
}

// Accepts drops beside a panel whose group is not tabbed, and refuses one that would change
// nothing.
bool TZCLDockZoneClientSide::CanDock(TZCLDockControl* Control) {
  if (!dynamic_cast<TZCLDockPanel*>(FDockOwner)) return false;
  TZCLDockGroup* g = FDockOwner->GetParentGroup();
  if (!g || g->GetLayout() == Tabbed) return false;
  const TZCLDockGroupLayout sideLayout = FSide == 0 || FSide == 2 ? Horizontal : Vertical;
  if (g->GetLayout() != sideLayout || Control->GetParent() != g || Control->GetAlign() != alClient) return true;
  const Integer t = ChildPos(FDockOwner);
  const Integer c = ChildPos(Control);
  // Being the direct neighbour on that side already means no change. In a horizontal group of A
  // and B, dropping A left of B is refused (0 is 1 - 1), while dropping it right of B is allowed.
  return !(FSide < 2 ? c == t - 1 : c == t + 1);
}

void TZCLDockZoneClientSide::Dock(TZCLDockControl* Control) {
  if (dynamic_cast<TZCLDockGroup*>(FDockOwner)) {
    TZCLDockZoneSide::Dock(Control);
    return;
  }
  TZCLDockGroup* g = FDockOwner->GetParentGroup();
  if (!g) return;
  const TZCLDockGroupLayout sideLayout = FSide == 0 || FSide == 2 ? Horizontal : Vertical;
  TWinControl* oldParent = Control->GetParent();
  g->DisableAlign();
  try {
    // When the target and the control are the group's two children, turning the group's layout is
    // enough and no nested group is needed.
    if (Control->GetParent() == g && g->GetControlCount() == 2) g->SetLayout(sideLayout);
    if (g->GetLayout() == sideLayout) {
      Integer index = ChildPos(FDockOwner) + (FSide >= 2 ? 1 : 0);
      // The index counts the list without the control, so a control that sits earlier in the same
      // group shifts it down by one. With A, B, C, dropping A right of C gives 3, then 2, which is
      // the end of B, C.
      if (Control->GetParent() == g && ChildPos(Control) < index) --index;
      MoveInto(g, Control, index, FDockOwner->GetAlign());
    } else {
      TZCLDockControl* t = FDockOwner;
      // The layouts differ, so a new group of the needed layout takes the target's place and holds
      // the two. The order of the inserts decides which comes first.
      TZCLDockGroup* n = ReplaceByGroup(t, sideLayout);
      if (FSide >= 2) {
        n->InsertDockControl(t, -1, alClient);
        MoveInto(n, Control, -1, alClient);
      } else {
        MoveInto(n, Control, -1, alClient);
        n->InsertDockControl(t, -1, alClient);
      }
    }
  } catch (...) {
    g->EnableAlign();
    throw;
  }
  g->EnableAlign();
  g->Realign();
  // Packing waits until alignment is back on, since it may rearrange the groups again. The old
  // parent is skipped if it is g, which is packed below anyway.
  if (oldParent != g) SendPack(oldParent);
  SendPack(g);
}

// ---- selection --------------------------------------------------------------------------------

TZCLDragSelection::TZCLDragSelection(TComponent* AOwner) : TCustomForm((BeginCreateNew(), AOwner)) {
  SetBorderStyle(bsNone);
  SetPosition(poDesigned);
  SetShowWithoutActivation(true);
  SetAlphaBlend(true);
  // 150 of 255 is about 59 percent opaque, so the windows under the preview can still be made out.
  SetAlphaBlendValue(150);
  SetColor(TColor(0x8F2929));
  SetCursor(crSizeAll);
}

void TZCLDragSelection::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP;
  // Click-through: the windows below keep receiving the drag.
  Params.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT;
}

void TZCLDragSelection::PaintWindow(HDC DC) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  FillRectColor(&canvas, GetClientRect(), TColor(0x8F2929));
  canvas.SetHandle(nullptr);
}

// ---- engine -----------------------------------------------------------------------------------

TZCLDockEngine::TZCLDockEngine(TZCLDockControl* AControl) : FControl(AControl) {
  // A floating window's group with one child drags that child.
  if (auto* group = dynamic_cast<TZCLDockGroup*>(FControl);
      group && dynamic_cast<TZCLFloatDockForm*>(group->GetParent()) && group->GetControlCount() == 1)
    FControl = group->GetDockControl(0);
  // DragMove shifts the preview by the distance from this point, so the control seems held where
  // it was grabbed.
  FStartCursor = GetMouseCursorPos();
  FFrameMargins = DockFrameMargins(FControl);
  // When the child stands in for its group, its direct parent is the group and its margins came
  // out zero. The window's frame has to be asked for through the group.
  if (auto* group = dynamic_cast<TZCLDockGroup*>(AControl); group && group != FControl)
    FFrameMargins = DockFrameMargins(group);
  FSelection = new TZCLDragSelection(nullptr);
}

TZCLDockEngine::~TZCLDockEngine() {
  // Zones and preview have no owner, so nothing else frees them at the end of a drag.
  for (TZCLDockZone* z : FZones) Free(z);
  FZones.clear();
  Free(FSelection);
}

void TZCLDockEngine::FreeZonesOf(TZCLDockControl* Owner) {
  if (!Owner) return;
  for (auto it = FZones.begin(); it != FZones.end();) {
    if ((*it)->GetDockOwner() == Owner) {
      // Forgotten before it is freed: DragMove would otherwise remove the highlight from a zone
      // that no longer exists.
      if (*it == FHotZone) FHotZone = nullptr;
      Free(*it);
      it = FZones.erase(it);
    } else {
      ++it;
    }
  }
}

// Swaps the zones of one target for those of another and tells whether the target changed. Staying
// on the same target keeps its zones, which avoids flicker and rebuilding on each mouse move.
bool TZCLDockEngine::SetTarget(TZCLDockControl*& Stored, TZCLDockControl* Target) {
  if (Target == Stored) return false;
  FreeZonesOf(Stored);
  Stored = Target;
  // A target within the dragged control is stored but gets no zones, since a control cannot be
  // docked into itself.
  if (Target && !IsInside(Target, FControl)) Target->CreateDockZones(FControl, FZones);
  return true;
}

void TZCLDockEngine::DragMove(const TPoint& P) {
  // The true lets disabled controls be found as well, which a zone that refuses the drop needs in
  // order to be noticed.
  TControl* target = FindDragTarget(P, true);
  TZCLDockZone* under = nullptr;
  for (TControl* c = target; c; c = c->GetParent())
    if ((under = dynamic_cast<TZCLDockZone*>(c))) break;
  // A zone is a window of its own, outside the dock tree. Its owner stands in for it, otherwise
  // the zones would vanish as soon as the mouse reached one.
  if (under) target = under->GetDockOwner();
  TZCLDockSite* site = nullptr;
  TZCLDockControl* control = nullptr;
  for (TControl* c = target; c; c = c->GetParent()) {
    // The walk keeps the innermost site and the innermost dock control, so both can offer zones at
    // once.
    if (!site) site = dynamic_cast<TZCLDockSite*>(c);
    if (!control) control = dynamic_cast<TZCLDockControl*>(c);
  }
  // Over the site itself both searches end at the same object. Keeping it as the site alone
  // prevents a second set of zones.
  if (control == site) control = nullptr;
  // SetTarget changes a TZCLDockControl pointer by reference, to which the site pointer cannot
  // bind, hence the local copy.
  TZCLDockControl* siteTarget = FSiteTarget;
  bool changed = SetTarget(siteTarget, site);
  FSiteTarget = static_cast<TZCLDockSite*>(siteTarget);
  // SetTarget stands first in the condition so that it runs even when the site has changed
  // already.
  changed = SetTarget(FControlTarget, control) || changed;
  if (changed) {
    for (TZCLDockZone* z : FZones) {
      // Zones are checked and placed when a target changes, not on each move; Drop therefore asks
      // CanDock once more.
      z->SetZoneEnabled(z->CanDock(FControl));
      z->SetBoundsRect(z->CalculateBounds());
      if (!z->GetVisible()) z->Show();
      SetWindowPos(z->GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      z->Repaint();
    }
  }
  // The SetTarget calls may have freed the zone found above. The search compares pointers without
  // touching the object, and one that is no longer listed is dropped.
  if (std::find(FZones.begin(), FZones.end(), under) == FZones.end()) under = nullptr;
  if (under != FHotZone) {
    if (FHotZone) FHotZone->SetHighlighted(false);
    FHotZone = under;
    if (FHotZone) FHotZone->SetHighlighted(true);
  }
  // The preview follows the mouse from where the drag began.
  TRect r = Grow(ScreenClientRect(FControl), FFrameMargins);
  r.Offset(P.X - FStartCursor.X, P.Y - FStartCursor.Y);
  // The monitor under the preview's centre counts, which need not be the one under the mouse.
  const Integer monitorDpi = GetMonitorDPIAtPoint(r.CenterPoint());
  const Integer dpi = FControl->GetCurrentPPI();
  if (monitorDpi > 0 && monitorDpi != dpi) {
    // Shows the size the window will have on the other monitor: 300 pixels at 96 DPI become 450 at
    // 144.
    const Integer w = MulDiv(MulDiv(r.Width(), 96, dpi), monitorDpi, 96);
    const Integer h = MulDiv(MulDiv(r.Height(), 96, dpi), monitorDpi, 96);
    // Keeps the mouse at the same relative spot. If it was 100 into a width of 300, it is 150 into
    // 450. The minimum of 1 keeps the divisor from being zero.
    const Integer left = P.X - MulDiv(P.X - r.Left, w, std::max(r.Width(), Integer(1)));
    const Integer top = P.Y - MulDiv(P.Y - r.Top, h, std::max(r.Height(), Integer(1)));
    r = TRect(left, top, left + w, top + h);
  }
  // An enabled zone replaces the moving outline with the area the control would take.
  if (FHotZone && FHotZone->GetEnabled()) FHotZone->CalculateSelection(FControl, r);
  // Float uses this rectangle as the starting place of the new window.
  FSelectionRect = r;
  FSelection->SetBoundsRect(r);
  if (!FSelection->GetVisible()) FSelection->Show();
}

void TZCLDockEngine::Drop() {
  // Docking happens if the hot zone accepts, and floating only when there is no hot zone at all.
  // At design time a control dropped outside the zones stays where it is.
  TZCLDockControl* control = FControl;
  if (FHotZone) {
    if (FHotZone->GetEnabled() && FHotZone->CanDock(control)) FHotZone->Dock(control);
  } else if (!control->GetComponentState().Contains(csDesigning)) {
    Float();
  }
  // Posted, not sent, so the pack runs after the calls of this drop have returned.
  if (control->HandleAllocated()) PostMessage(control->GetHandle(), CM_DOCKING_PACK, 0, 0);
}

void TZCLDockEngine::Float() {
  TZCLDockControl* c = FControl;
  // A control that sits directly in a floating window is that window's whole content, so moving
  // the window is all there is to do.
  if (auto* form = dynamic_cast<TZCLFloatDockForm*>(c->GetParent())) {
    form->SetBoundsRect(FSelectionRect);
    return;
  }
  TZCLDockGroup* oldParent = c->GetParentGroup();
  if (!oldParent) return;
  TZCLDockSite* site = c->GetDockSite();
  // A panel in a floating window may have no site above it in its parent chain. The window knows
  // the site it came from.
  if (!site)
    for (TControl* p = c; p && !site; p = p->GetParent())
      if (auto* form = dynamic_cast<TZCLFloatDockForm*>(p)) site = form->GetSite();
  if (!site) return;
  auto* form = new TZCLFloatDockForm(site);
  // Placed first, then scaled for the monitor it lands on. The final bounds are set further down,
  // once the frame can be measured.
  form->SetBoundsRect(FSelectionRect);
  const Integer monitorDpi = GetMonitorDPIAtPoint(FSelectionRect.CenterPoint());
  if (monitorDpi > 0 && monitorDpi != form->GetCurrentPPI()) form->ScaleForPPI(monitorDpi);
  // GetFrameMargins returns zeros without a window handle.
  form->HandleNeeded();
  // The content lands where the preview showed it: the control's content offsets and the old
  // frame come off, the new window's frame goes around.
  TRect offsets(0, 0, 0, 0);
  c->AdjustClientRect(offsets);
  // AdjustClientRect on an empty rectangle leaves the insets, with right and bottom negative.
  // Turning those signs gives plain widths: (2,20,-2,-2) becomes (2,20,2,2).
  TRect content(offsets.Left, offsets.Top, -offsets.Right, -offsets.Bottom);
  TRect oldFrame = FFrameMargins;
  const Integer dpi = c->GetCurrentPPI();
  if (dpi != form->GetCurrentPPI()) {
    // The measures were taken at the control's DPI and must match the new window's, so they go
    // through 96 DPI.
    content = ScaleRectByDPI(UnscaleRectByDPI(content, dpi), form->GetCurrentPPI());
    oldFrame = ScaleRectByDPI(UnscaleRectByDPI(oldFrame, dpi), form->GetCurrentPPI());
  }
  TRect client = FSelectionRect;
  // With a preview of (100,100,500,400), no old frame and insets of (2,20,2,2), the client becomes
  // (102,120,498,398).
  client = TRect(client.Left + oldFrame.Left + content.Left, client.Top + oldFrame.Top + content.Top,
                 client.Right - oldFrame.Right - content.Right, client.Bottom - oldFrame.Bottom - content.Bottom);
  form->SetBoundsRect(Grow(client, form->GetFrameMargins()));
  form->GetGroup()->InsertDockControl(c, -1, alClient);
  c->SetVisible(true);
  form->Show();
  // The old group is packed last, when the control has left it and the new window stands.
  SendPack(oldParent);
}

// ---- floating window --------------------------------------------------------------------------

const TMessageTable& TZCLFloatDockForm::MessageTable() {
  // Built on first use and chained to the base class's table, so messages not listed here go on to
  // the base.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_DOCKING_PACK, &TZCLFloatDockForm::CMDockingPack),
                                    VCL_MESSAGE(CM_DOCKING_TEXT_CHANGED, &TZCLFloatDockForm::CMDockingTextChanged),
                                    VCL_MESSAGE(CM_DOCKING_VISIBILITY, &TZCLFloatDockForm::CMDockingVisibility),
                                    VCL_MESSAGE(CM_CONTROLLISTCHANGE, &TZCLFloatDockForm::CMControlListChange),
                                    VCL_MESSAGE(WM_NCCALCSIZE, &TZCLFloatDockForm::WMNCCalcSize),
                                    VCL_MESSAGE(WM_NCHITTEST, &TZCLFloatDockForm::WMNCHitTest),
                                    VCL_MESSAGE(WM_NCPAINT, &TZCLFloatDockForm::WMNCPaint),
                                    VCL_MESSAGE(WM_NCMOUSEMOVE, &TZCLFloatDockForm::WMNCMouseMove),
                                    VCL_MESSAGE(WM_NCLBUTTONDOWN, &TZCLFloatDockForm::WMNCLButtonDown),
                                    // A quick second press on the title bar is a press too.
                                    VCL_MESSAGE(WM_NCLBUTTONDBLCLK, &TZCLFloatDockForm::WMNCLButtonDown),
                                    VCL_MESSAGE(WM_NCLBUTTONUP, &TZCLFloatDockForm::WMNCLButtonUp),
                                    VCL_MESSAGE(WM_ENTERSIZEMOVE, &TZCLFloatDockForm::WMEnterSizeMove),
                                    VCL_MESSAGE(WM_EXITSIZEMOVE, &TZCLFloatDockForm::WMExitSizeMove)});
  return table;
}

TZCLFloatDockForm::TZCLFloatDockForm(TZCLDockSite* ASite) : TCustomForm((BeginCreateNew(), nullptr)), FSite(ASite) {
  SetBorderStyle(bsSizeToolWin);
  SetDefaultMonitor(dmDesktop);
  SetPosition(poDesigned);
  if (TCustomForm* parentForm = GetParentForm(ASite, true)) SetPopupParent(parentForm);
  // The site keeps a plain pointer to each of its windows; BeforeDestruction takes this one out
  // again.
  FSite->FFloatForms.push_back(this);
  FGroup = Create<TZCLDockGroup>(ASite->GetOwner());
  FGroup->GetDockStyle()->Assign(ASite->GetDockStyle());
  // The group is owned by the site's owner, not by this window, and may be freed first.
  // Notification then clears FGroup, which is why the handlers test it.
  FGroup->FreeNotification(this);
  FGroup->SetParent(this);
  FGroup->SetAlign(alClient);
}

// A call still queued for this window would otherwise run on a destroyed object.
TZCLFloatDockForm::~TZCLFloatDockForm() { TZCLMainThread::RemoveQueuedFor(this); }

void TZCLFloatDockForm::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FGroup) FGroup = nullptr;
}

void TZCLFloatDockForm::BeforeDestruction() {
  if (FSite) {
    auto& list = FSite->FFloatForms;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // The group belongs to the site's owner; it goes with its window.
  if (FGroup && FGroup->GetParent() == this) {
    TZCLDockGroup* group = FGroup;
    // Cleared first, so that handlers reached while the children leave no longer find the group.
    FGroup = nullptr;
    // Runs backwards because each insert into the site takes a child out of this list. Panels
    // outlive the window this way: they return to the site, hidden.
    for (Integer i = group->GetControlCount() - 1; i >= 0; --i)
      if (FSite) {
        TControl* c = group->GetControl(i);
        c->SetVisible(false);
        if (auto* d = dynamic_cast<TZCLDockControl*>(c)) FSite->InsertDockControl(d, -1, alClient);
      }
    Free(group);
  }
  inherited::BeforeDestruction();
}

// Measures the frame as the gap between window and client area in screen coordinates. A window at
// (100,100,500,400) whose client starts at (104,124) and is 392 by 272 gives (4,24,4,4).
TRect TZCLFloatDockForm::GetFrameMargins() {
  if (!HandleAllocated()) return TRect();
  TRect outer, client;
  GetWindowRect(GetHandle(), outer);
  ::GetClientRect(GetHandle(), client);
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  return TRect(origin.X - outer.Left, origin.Y - outer.Top, outer.Right - (origin.X + client.Width()),
               outer.Bottom - (origin.Y + client.Height()));
}

void TZCLFloatDockForm::CreateWnd() {
  inherited::CreateWnd();
  // The window's own frame came with its handle: the group fits into what it leaves.
  Realign();
  if (FGroup) SetCaption(FGroup->ToString());
}

void TZCLFloatDockForm::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // No frame from the desktop: the window draws its own (see GetTitleRect).
  Params.Style = (Params.Style & ~DWORD(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP;
}

void TZCLFloatDockForm::ChangeScale(Integer M, Integer D, bool IsDpiChange) {
  // The base goes first because the frame width depends on the current DPI. SWP_FRAMECHANGED then
  // makes Windows send WM_NCCALCSIZE again, which sets the client area anew.
  inherited::ChangeScale(M, D, IsDpiChange);
  // The frame is measured at the window's DPI.
  if (HandleAllocated())
    SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Integer TZCLFloatDockForm::GetFrameWidth() { return ScaleByDPI(4, GetCurrentPPI()); }

// In window coordinates, counted from the outer top left corner and not from the client area. The
// right side never falls below the left, even in a very narrow window.
TRect TZCLFloatDockForm::GetTitleRect() {
  const Integer b = GetFrameWidth();
  const Integer h = FGroup ? FGroup->GetDockStyle()->GetDockHeaderHeight() : ScaleByDPI(20, GetCurrentPPI());
  return TRect(b, b, std::max(b, GetWidth() - b), b + h);
}

// Everything starts out empty, so without a group no point hits the title text or a button. The
// close button is number 0.
void TZCLFloatDockForm::CalculateTitle(TRect& Text, TRect (&Buttons)[3]) {
  Text = TRect();
  for (TRect& r : Buttons) r = TRect();
  if (FGroup) FGroup->GetDockStyle()->CalculateCaptionBar(GetTitleRect(), false, Buttons, Text);
}

TRect TZCLFloatDockForm::GetCloseButtonRect() {
  TRect text, buttons[3];
  CalculateTitle(text, buttons);
  return buttons[0];
}

void TZCLFloatDockForm::WMNCCalcSize(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (!Message.LParam) return;
  // On entry this is the window's rectangle and on return the client area. It is the first member
  // of the structure, so the cast also holds for the form of the message that passes a plain
  // rectangle.
  TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
  const Integer b = GetFrameWidth();
  const TRect title = GetTitleRect();
  // With a 4-pixel border and a 20-pixel header, a window of (100,100,500,400) keeps
  // (104,124,496,396). The limits stop the client area from turning inside out in a tiny window.
  r = TRect(r.Left + b, r.Top + title.Bottom, std::max(r.Left + b, r.Right - b),
            std::max(r.Top + title.Bottom, r.Bottom - b));
}

void TZCLFloatDockForm::WMNCHitTest(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (Message.Result == HTNOWHERE || Message.Result == HTCLIENT || !HandleAllocated()) return;
  TRect outer;
  GetWindowRect(GetHandle(), outer);
  // The mouse position arrives in screen coordinates and can be negative on a monitor left of or
  // above the main one, so the macros read it as signed.
  const TPoint p(GET_X_LPARAM(Message.LParam) - outer.Left, GET_Y_LPARAM(Message.LParam) - outer.Top);
  const Integer b = GetFrameWidth(), corner = ScaleByDPI(12, GetCurrentPPI());
  const Integer w = outer.Width(), h = outer.Height();
  const bool left = p.X < b, right = p.X >= w - b, top = p.Y < b, bottom = p.Y >= h - b;
  const bool nearLeft = p.X < corner, nearRight = p.X >= w - corner;
  const bool nearTop = p.Y < corner, nearBottom = p.Y >= h - corner;
  // Corners are tested before edges and reach 12 scaled pixels along them, which makes them easier
  // to grab than the 4-pixel border. At 96 DPI the point (10,2) is top left, not top. The close
  // button comes before the title, which contains it.
  if ((top && nearLeft) || (left && nearTop))
    Message.Result = HTTOPLEFT;
  else if ((top && nearRight) || (right && nearTop))
    Message.Result = HTTOPRIGHT;
  else if ((bottom && nearLeft) || (left && nearBottom))
    Message.Result = HTBOTTOMLEFT;
  else if ((bottom && nearRight) || (right && nearBottom))
    Message.Result = HTBOTTOMRIGHT;
  else if (left)
    Message.Result = HTLEFT;
  else if (right)
    Message.Result = HTRIGHT;
  else if (top)
    Message.Result = HTTOP;
  else if (bottom)
    Message.Result = HTBOTTOM;
  else if (GetCloseButtonRect().Contains(p))
    Message.Result = HTCLOSE;
  else if (GetTitleRect().Contains(p))
    Message.Result = HTCAPTION;
}

void TZCLFloatDockForm::WMNCPaint(TMessage&) {
  if (!HandleAllocated() || !FGroup) return;
  HDC dc = GetWindowDC(GetHandle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  try {
    TZCLStyleDocking* style = FGroup->GetDockStyle();
    const TRect outer(0, 0, GetWidth(), GetHeight());
    const Integer b = GetFrameWidth();
    ExcludeClipRect(dc, b, GetTitleRect().Bottom, outer.Right - b, outer.Bottom - b);  // the client paints itself
    style->Draw(&canvas, outer, false, TZCLBorders{});
    DrawDoubleFrameAlpha(&canvas, outer, style->GetColorBorder1()->GetValue(), style->GetColorBorder2()->GetValue(),
                         TZCLBorders{mLeft, mTop, mRight, mBottom});
    TRect text, buttons[3];
    CalculateTitle(text, buttons);
    // The pressed button is passed as 0, the close button's place in the array, or as -1 for none.
    style->DrawCaptionBar(&canvas, GetTitleRect(), text, GetCaption(), buttons, -1, FClosePressed ? 0 : -1, false);
  } catch (...) {
    // The frame stays as it was: a paint handler never throws.
  }
  canvas.SetHandle(nullptr);
  // Reached after a failure as well, because the handler above swallows the exception. A window DC
  // that is not released leaks.
  ReleaseDC(GetHandle(), dc);
}

void TZCLFloatDockForm::SetClosePressed(bool Value) {
  if (Value == FClosePressed) return;
  FClosePressed = Value;
  // RDW_FRAME together with RDW_INVALIDATE brings a WM_NCPAINT, which the frame needs since it
  // lies outside the client area.
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TZCLFloatDockForm::WMNCMouseMove(TMessage& Message) {
  // Moving off the button cancels the press, so coming back and releasing does not close the
  // window.
  if (Message.WParam != WPARAM(HTCLOSE)) SetClosePressed(false);
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLFloatDockForm::WMNCLButtonUp(TMessage& Message) {
  // Read before the state is cleared below. A click takes a press and a release that are both on
  // the close button.
  const bool click = FClosePressed && Message.WParam == WPARAM(HTCLOSE);
  SetClosePressed(false);
  InheritedMessage(inherited::MessageTable(), Message);
  if (click) Close();
}

// Closing hides the panels and keeps the window, so that showing a panel later can bring it back.
void TZCLFloatDockForm::DoClose(TCloseAction& Action) {
  Action = caNone;
  if (FGroup) HidePanels(FGroup);
  inherited::DoClose(Action);
  // Set again because the base may have let a close handler choose another action.
  Action = caNone;
}

void TZCLFloatDockForm::CMDockingPack(TMessage&) {
  if (FReleasing) return;
  // With its group gone, moved elsewhere or empty, the window has nothing to show and goes away.
  // FReleasing makes this happen once, however many pack messages are still waiting.
  if (!FGroup || FGroup->GetParent() != this || FGroup->GetControlCount() == 0) {
    FReleasing = true;
    Hide();
    // Release delays the destruction until pending handlers have finished, so this method can
    // return normally.
    Release();
    return;
  }
  FGroup->Perform(CM_DOCKING_PACK, 0, 0);
}

void TZCLFloatDockForm::CMDockingTextChanged(TMessage&) {
  if (!FGroup) return;
  SetCaption(FGroup->ToString());
  // The title is drawn in the frame the window draws itself: a new text repaints it.
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void TZCLFloatDockForm::CMDockingVisibility(TMessage& Message) {
  // A late message must not show a window again that is already on its way out.
  if (FReleasing) return;
  SetVisible(Message.WParam != 0);
}

void TZCLFloatDockForm::CMControlListChange(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  if (HandleAllocated()) {
    // Posted because the list is still changing at this point. The handlers see the finished list,
    // and the pack may release the window.
    PostMessage(GetHandle(), CM_DOCKING_TEXT_CHANGED, 0, 0);
    PostMessage(GetHandle(), CM_DOCKING_PACK, 0, 0);
  }
}

void TZCLFloatDockForm::WMNCLButtonDown(TMessage& Message) {
  if (Message.WParam == WPARAM(HTCLOSE)) {
    // The base is left out, since the default handling would track the button in a loop of its own
    // and WMNCLButtonUp would miss the release.
    SetClosePressed(true);
    return;
  }
  if (Message.WParam != WPARAM(HTCAPTION) || GetWindowState() == wsMinimized || !FGroup) {
    InheritedMessage(inherited::MessageTable(), Message);
    return;
  }
  SetFocus();
  const TPoint screen(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
  // A press on the title starts a docking drag in place of the system's window move, so the base
  // is not called. The drag wants the point in the group's client coordinates.
  FGroup->StartDockingDrag(FGroup->ScreenToClient(screen));
  Message.Result = 0;
}

void TZCLFloatDockForm::WMEnterSizeMove(TMessage& Message) {
  // Windows sends this when its sizing loop starts and WM_EXITSIZEMOVE when it ends; the group's
  // flag is true in between.
  if (FGroup) FGroup->FFrameSizing = true;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLFloatDockForm::WMExitSizeMove(TMessage& Message) {
  if (FGroup) FGroup->FFrameSizing = false;
  InheritedMessage(inherited::MessageTable(), Message);
}

void TZCLFloatDockForm::LayoutSave(TZCLXMLNode* Node) {
  if (FGroup) FGroup->LayoutSave(Node);
  // Stored at 96 DPI so the layout fits a monitor of another scale: (200,200,1000,800) at 192 DPI
  // is saved as (100,100,500,400).
  const TRect r = UnscaleRectByDPI(GetBoundsRect(), GetCurrentPPI());
  Node->GetAttributes()->AddString(u"pos", Format(u"%d,%d,%d,%d", {r.Left, r.Top, r.Right, r.Bottom}));
  Node->GetAttributes()->AddString(u"visible", GetVisible() ? u"1" : u"0");
}

namespace {
// A layout file may claim any place and size: a floating window never grows beyond the work area
// of its monitor (its pixels cost memory) and stays where it can be seen and moved back.
TRect FitIntoWorkArea(const TRect& Rect) {
  // The sum is made in 64 bits, since two large coordinates from a file, such as 2000000000 each,
  // would overflow 32.
  const TPoint centre(Integer((Int64(Rect.Left) + Rect.Right) / 2), Integer((Int64(Rect.Top) + Rect.Bottom) / 2));
  const TRect area = GetWorkAreaAtPoint(centre);
  if (area.IsEmpty()) return Rect;
  const Integer width = Integer(std::clamp<Int64>(Int64(Rect.Right) - Rect.Left, 0, area.Width()));
  const Integer height = Integer(std::clamp<Int64>(Int64(Rect.Bottom) - Rect.Top, 0, area.Height()));
  // The width is already at most the area's, so the upper limit is not below the lower one, as
  // clamp requires. In an area from 0 to 1920, a window at 1800 to 2200 moves to 1520.
  const Integer left = std::clamp(Rect.Left, area.Left, area.Right - width);
  const Integer top = std::clamp(Rect.Top, area.Top, area.Bottom - height);
  return TRect(left, top, left + width, top + height);
}
}  // namespace

// A missing attribute gives Default, a number counts as true unless it is 0, and other text goes
// to the attribute's own boolean reading.
bool ReadLayoutBool(TZCLXMLNode* Node, StringView Name, bool Default) {
  String text;
  if (!Node->GetAttributes()->TryGetValue(Name, text)) return Default;
  Integer value;
  if (TryStrToInt(text, value)) return value != 0;
  return Node->GetAttributes()->GetValueAsBoolean(Name, Default);
}

void TZCLFloatDockForm::LayoutLoad(TZCLXMLNode* Node) {
  const TRect r96 = Node->GetAttributes()->GetValueAsRect(u"pos");
  const Integer dpi = GetMonitorDPIAtPoint(r96.CenterPoint());
  // Scaled before the bounds are set, because the conversion below uses the DPI the window then
  // has.
  if (dpi > 0 && dpi != GetCurrentPPI()) ScaleForPPI(dpi);
  SetBoundsRect(FitIntoWorkArea(ScaleRectByDPI(r96, GetCurrentPPI())));
  const bool shown = ReadLayoutBool(Node, u"visible", false);
  // The window and its content agree, so that a panel shown later shows its window: the group's
  // read leaves it visible exactly when a panel is, a window saved hidden has its panels hidden as
  // closing it does, and a window without a visible panel stays hidden.
  if (FGroup) {
    FGroup->LayoutLoad(Node);
    // The window needs its group to fill it, whatever alignment the layout read has left.
    FGroup->SetAlign(alClient);
    if (!shown) HidePanels(FGroup);
  }
  SetVisible(shown && FGroup && FGroup->GetVisible());
}
