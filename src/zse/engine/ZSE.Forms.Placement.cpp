/*
 * Works out where forms go and keeps that across sessions and screen changes. Place anchors record
 * which work area edges a form's visible body lies near, and Apply turns them back into bounds on
 * the monitors present at the time. Further functions place a form beside its master or in a
 * toolbar strip along a screen edge. Saving writes the normal bounds with their DPI and the
 * anchors; loading reads the anchors first, scales the stored position to the current DPI, passes
 * it through Apply and then restores the toolbar, maximized or docked state. Anchoring reasons on
 * the visible body, while bounds and size limits are those of the whole window.
 */
#include "zse/engine/ZSE.Forms.Placement.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// How near an edge, in pixels, the visible body must be to count as anchored to it; it is not
// scaled by DPI.
constexpr Integer AnchorDistance = 20;
// Stored offsets and screen sizes beyond this are damage (no screen comes near it): they take the
// default. Scaled offsets are held within a like bound, so that placing never overflows.
constexpr Integer MaxStoredCoordinate = 1 << 20;
constexpr Integer MaxScaledOffset = 1 << 24;

bool InStoredRange(const TRect& R) {
  for (Integer v : {R.Left, R.Top, R.Right, R.Bottom})
    if (v < -MaxStoredCoordinate || v > MaxStoredCoordinate) return false;
  return true;
}

Integer ScaleOffset(Integer Offset, Integer AreaSize, Integer ScreenSize) {
  // Keeps the offset in proportion to the area: 10 pixels captured on a width of 1920 become 13 on
  // 2560. ScreenSize is the divisor, and Apply replaces a size that is not positive before calling
  // this.
  return std::clamp(MulDiv(Offset, AreaSize, ScreenSize), -MaxScaledOffset, MaxScaledOffset);
}

// Takes a window rectangle to its visible body; Inflate with the same margins undoes it exactly.
TRect Deflate(const TRect& R, const TRect& M) { return TRect(R.Left + M.Left, R.Top + M.Top, R.Right - M.Right, R.Bottom - M.Bottom); }
TRect Inflate(const TRect& R, const TRect& M) { return TRect(R.Left - M.Left, R.Top - M.Top, R.Right + M.Right, R.Bottom + M.Bottom); }

// The monitor under P, else the nearest one; -1 without monitors.
Integer MonitorAt(const std::vector<TMonitorDesc>& Monitors, TPoint P) {
  Integer best = -1;
  Int64 bestDistance = 0;
  for (size_t i = 0; i < Monitors.size(); ++i) {
    const TRect& b = Monitors[i].Bounds;
    // The right and bottom edges lie just outside a monitor, hence the added 1: on one spanning 0
    // to 1920, x 1919 is at distance 0 and x 1920 at distance 1.
    const Int64 dx = P.X < b.Left ? b.Left - P.X : (P.X >= b.Right ? P.X - b.Right + 1 : 0);
    const Int64 dy = P.Y < b.Top ? b.Top - P.Y : (P.Y >= b.Bottom ? P.Y - b.Bottom + 1 : 0);
    // Squared distances are enough for comparing, and 64 bits hold them where 32 would overflow.
    const Int64 d = dx * dx + dy * dy;
    // Strictly nearer only, so the earlier monitor wins a tie. A point on a monitor has distance
    // 0, which no later one can beat.
    if (best < 0 || d < bestDistance) {
      best = static_cast<Integer>(i);
      bestDistance = d;
    }
  }
  return best;
}

// Without a monitor marked primary the first one stands in; -1 means there are none.
Integer PrimaryOf(const std::vector<TMonitorDesc>& Monitors) {
  for (size_t i = 0; i < Monitors.size(); ++i)
    if (Monitors[i].Primary) return static_cast<Integer>(i);
  return Monitors.empty() ? -1 : 0;
}

TPoint Centre(const TRect& R) { return TPoint(R.Left + R.Width() / 2, R.Top + R.Height() / 2); }

}  // namespace

// ---- place anchors --------------------------------------------------------------------------------------

void TZSEFormPlaceAnchors::Capture(const TRect& Bounds, const TRect& Margins, const std::vector<TMonitorDesc>& Monitors) {
  // Anchors are measured on what the user sees, so invisible margins do not count as a gap to the
  // edge.
  const TRect body = Deflate(Bounds, Margins);
  const Integer m = MonitorAt(Monitors, Centre(body));
  // Cleared before the early return, so that without monitors no old anchors remain.
  FMagnets = 0;
  FOffsets = TRect();
  FScreenIndex = m;
  if (m < 0) return;
  const TRect area = Monitors[static_cast<size_t>(m)].WorkArea;
  FScreenSize = area.Size();
  // With the area starting at 0, a body at 15 is anchored with offset 15, one at 20 is not, and
  // one hanging out at -5 is anchored with offset -5. Each side is judged alone, so opposite sides
  // may both be set, and Apply then stretches the form between them.
  if (body.Left < area.Left + AnchorDistance) {
    FMagnets |= ZSEAnchorLeft;
    FOffsets.Left = body.Left - area.Left;
  }
  if (body.Top < area.Top + AnchorDistance) {
    FMagnets |= ZSEAnchorTop;
    FOffsets.Top = body.Top - area.Top;
  }
  if (area.Right - AnchorDistance < body.Right) {
    FMagnets |= ZSEAnchorRight;
    // Right and bottom offsets count inwards from their edge, so a positive one means a gap, as on
    // the left and top.
    FOffsets.Right = area.Right - body.Right;
  }
  if (area.Bottom - AnchorDistance < body.Bottom) {
    FMagnets |= ZSEAnchorBottom;
    FOffsets.Bottom = area.Bottom - body.Bottom;
  }
}

TRect TZSEFormPlaceAnchors::Apply(const TRect& Bounds, const TRect& Margins, const TZSEFormSizeLimits& Limits,
                                  const std::vector<TMonitorDesc>& Monitors) {
  if (Monitors.empty()) return Bounds;
  TRect r = Deflate(Bounds, Margins);
  // A monitor that is gone, or the index -1 for unknown, leads to the primary one.
  const Integer index = FScreenIndex >= 0 && FScreenIndex < static_cast<Integer>(Monitors.size()) ? FScreenIndex : PrimaryOf(Monitors);
  const TRect area = Monitors[static_cast<size_t>(index)].WorkArea;
  // Without a usable recorded size the present one is taken, which leaves the offsets unscaled.
  // This is stored in the member, so Apply can change the anchors' state.
  if (FScreenSize.cx <= 0 || FScreenSize.cy <= 0) FScreenSize = area.Size();
  const Integer left = ScaleOffset(FOffsets.Left, area.Width(), FScreenSize.cx);
  const Integer right = ScaleOffset(FOffsets.Right, area.Width(), FScreenSize.cx);
  const Integer top = ScaleOffset(FOffsets.Top, area.Height(), FScreenSize.cy);
  const Integer bottom = ScaleOffset(FOffsets.Bottom, area.Height(), FScreenSize.cy);
  // Taken before an edge moves, so that an anchor on one side shifts the form without resizing it.
  const Integer w = r.Width(), h = r.Height();
  // Anchored on both sides the form follows the area's width. Offsets of 10 and 10 captured on
  // 1920 become 13 and 13 on 2560, so the body runs from 13 to 2547.
  if ((FMagnets & ZSEAnchorLeft) && (FMagnets & ZSEAnchorRight)) {
    r.Left = area.Left + left;
    r.Right = area.Right - right;
  } else if (FMagnets & ZSEAnchorLeft) {
    r.Left = area.Left + left;
    r.Right = r.Left + w;
  } else if (FMagnets & ZSEAnchorRight) {
    r.Right = area.Right - right;
    r.Left = r.Right - w;
  }
  if ((FMagnets & ZSEAnchorTop) && (FMagnets & ZSEAnchorBottom)) {
    r.Top = area.Top + top;
    r.Bottom = area.Bottom - bottom;
  } else if (FMagnets & ZSEAnchorTop) {
    r.Top = area.Top + top;
    r.Bottom = r.Top + h;
  } else if (FMagnets & ZSEAnchorBottom) {
    r.Bottom = area.Bottom - bottom;
    r.Top = r.Bottom - h;
  }
  // The limits below apply to the whole window, so the margins go back on first.
  r = Inflate(r, Margins);
  if (Limits.MinWidth > 0 && r.Width() < Limits.MinWidth) {
    // Decides which edge stays while the form grows to its minimum. An anchored edge is held; with
    // both anchored the one with the smaller offset is, so with left 5 and right 15 the right edge
    // moves. Equal offsets hold the right edge.
    if (!(FMagnets & ZSEAnchorRight) || ((FMagnets & ZSEAnchorLeft) && left < right))
      r.Right = r.Left + Limits.MinWidth;
    else
      r.Left = r.Right - Limits.MinWidth;
  }
  if (Limits.MinHeight > 0 && r.Height() < Limits.MinHeight) {
    if (!(FMagnets & ZSEAnchorBottom) || ((FMagnets & ZSEAnchorTop) && top < bottom))
      r.Bottom = r.Top + Limits.MinHeight;
    else
      r.Top = r.Bottom - Limits.MinHeight;
  }
  // The maximum comes after the minimum and so prevails if the two conflict; it is cut from the
  // right and bottom.
  if (Limits.MaxWidth > 0) r.Right = std::min(r.Right, r.Left + Limits.MaxWidth);
  if (Limits.MaxHeight > 0) r.Bottom = std::min(r.Bottom, r.Top + Limits.MaxHeight);
  // Onto the work area under the centre, the margins allowed to hang outside.
  const Integer fit = MonitorAt(Monitors, Centre(r));
  // The monitor is looked up anew from the resulting rectangle, because the form may have ended up
  // on another one than its anchors name. An index is certain here, as an empty list has already
  // returned.
  const TRect fitArea = Inflate(Monitors[static_cast<size_t>(fit)].WorkArea, Margins);
  const Integer width = r.Width(), height = r.Height();
  // Shifts without resizing. When the form is wider than the area the left edge wins: 2000 wide on
  // an area of 0 to 1920 gives a right-hand limit of -80, which is then raised to 0.
  r.Left = std::max(fitArea.Left, std::min(r.Left, fitArea.Right - width));
  r.Top = std::max(fitArea.Top, std::min(r.Top, fitArea.Bottom - height));
  return TRect(r.Left, r.Top, r.Left + width, r.Top + height);
}

void TZSEFormPlaceAnchors::LoadSettings(TZCLIniFileSection* Section, const std::vector<TMonitorDesc>& Monitors) {
  const TRect m = Section->ReadRect(u"PositionMagnets");
  // The rectangle's four fields serve as flags here, and any value other than zero sets its side.
  FMagnets = (m.Left ? ZSEAnchorLeft : 0) | (m.Top ? ZSEAnchorTop : 0) | (m.Right ? ZSEAnchorRight : 0) |
             (m.Bottom ? ZSEAnchorBottom : 0);
  FOffsets = Section->ReadRect(u"PositionMagnetOffsets");
  // Damaged offsets become zero while the magnets stay, which puts an anchored side flush with its
  // edge.
  if (!InStoredRange(FOffsets)) FOffsets = TRect();
  const Integer primary = PrimaryOf(Monitors);
  // Without monitors this is empty, so the size becomes zero and Apply later puts the area's size
  // in its place.
  const TRect screen = primary >= 0 ? Monitors[static_cast<size_t>(primary)].Bounds : TRect();
  TRect size = Section->ReadRectDef(u"ScreenSize", screen);
  if (!InStoredRange(size)) size = screen;
  FScreenSize = TSize(size.Width(), size.Height());
  FScreenIndex = Section->ReadInteger(u"ScreenIndex", -1);
}

void TZSEFormPlaceAnchors::SaveSettings(TZCLIniFileSection* Section) const {
  Section->WriteRect(u"PositionMagnets", TRect(FMagnets & ZSEAnchorLeft ? 1 : 0, FMagnets & ZSEAnchorTop ? 1 : 0,
                                               FMagnets & ZSEAnchorRight ? 1 : 0, FMagnets & ZSEAnchorBottom ? 1 : 0));
  Section->WriteRect(u"PositionMagnetOffsets", FOffsets);
  // Written from the origin, so the width and height that LoadSettings reads back equal the
  // recorded size.
  Section->WriteRect(u"ScreenSize", TRect(0, 0, FScreenSize.cx, FScreenSize.cy));
  Section->WriteInteger(u"ScreenIndex", FScreenIndex);
}

// ---- master-form pin ------------------------------------------------------------------------------------

TRect ZSEPinBoundsAtSide(const TZSEPinGeometry& G, Integer Side) {
  // Sides are 0 left, 1 top, 2 right, and anything else bottom. The pinned form lies outside its
  // master on that side, moved inwards by the margins: with the master's left at 100, a left
  // margin of 8 and a width of 200 it starts at -92 and ends at 108.
  const TRect& m = G.Master;
  TRect o = G.Margins;
  // For a maximized master its own margins are taken off the inward shift.
  if (G.MasterMaximized) o = TRect(o.Left - G.MasterMargins.Left, o.Top - G.MasterMargins.Top,
                                   o.Right - G.MasterMargins.Right, o.Bottom - G.MasterMargins.Bottom);
  Integer w = std::max(G.Limits.MinWidth, G.Width), h = std::max(G.Limits.MinHeight, G.Height);
  // Stretching is given up on an axis with a maximum, so a stretched form cannot break that limit.
  const bool stretchX = G.Stretch && G.Limits.MaxWidth == 0;
  const bool stretchY = G.Stretch && G.Limits.MaxHeight == 0;
  Integer x = 0, y = 0;
  if (Side == 0 || Side == 2) {
    y = m.Top + o.Top;
    // Stretches only if the span leaves room for the minimum height; otherwise the form keeps its
    // own height and starts at the master's top.
    if (stretchY && m.Height() - o.Top - o.Bottom >= G.Limits.MinHeight) h = m.Bottom - o.Bottom - y;
  } else {
    if (stretchX && m.Width() - o.Left - o.Right >= G.Limits.MinWidth) {
      x = m.Left + o.Left;
      w = m.Right - o.Right - x;
    } else {
      // Unstretched forms above or below are centred: a width of 200 on a master from 100 to 500
      // starts at 200.
      x = m.Left + (m.Width() - w) / 2;
    }
  }
  switch (Side) {
    case 0:
      x = m.Left + o.Left - w;
      break;
    case 1:
      y = m.Top + o.Top - h;
      break;
    case 2:
      x = m.Right - o.Right;
      break;
    default:
      y = m.Bottom - o.Bottom;
      break;
  }
  // The slide offset shifts the result without changing its size, and is therefore included when
  // the caller checks the screen edges.
  return TRect(TPoint(x + G.SlideOffset.X, y + G.SlideOffset.Y), w, h);
}

TRect ZSEPinCalculateBounds(const TZSEPinGeometry& G, Integer Side, Integer* CurrentSide) {
  Integer s = Side;
  TRect r = ZSEPinBoundsAtSide(G, s);
  if (G.PreventExceedScreenEdges && !G.Available.IsEmpty()) {
    // Fixed by the side asked for, so a form only flips to the opposite side and does not change
    // axis.
    const bool horizontal = Side == 0 || Side == 2;
    // The second round checks the side the first one flipped to. If right does not fit, round one
    // goes left; if left does not fit either, round two returns to right. With no room on either
    // side the form thus ends on the side it was asked for.
    for (int round = 0; round < 2; ++round) {
      const TRect before = r;
      const TRect body = Deflate(r, G.FormMargins);
      if (horizontal) {
        if (body.Right > G.Available.Right) {
          s = 0;
          r = ZSEPinBoundsAtSide(G, s);
        }
        // Tests the rectangle from the start of the round, not one just replaced above, so a flip
        // to the left is judged only in the next round.
        if (Deflate(before, G.FormMargins).Left < G.Available.Left) {
          s = 2;
          r = ZSEPinBoundsAtSide(G, s);
        }
      } else {
        if (body.Bottom > G.Available.Bottom) {
          s = 1;
          r = ZSEPinBoundsAtSide(G, s);
        }
        if (Deflate(before, G.FormMargins).Top < G.Available.Top) {
          s = 3;
          r = ZSEPinBoundsAtSide(G, s);
        }
      }
    }
  }
  if (CurrentSide) *CurrentSide = s;
  return r;
}

// ---- toolbar and stored positions -----------------------------------------------------------------------

Byte TZSEFormToolBar::GetAllowedEdges() const {
  if (!FForm) return FAllowedEdges;
  // A form that follows a master, or is being designed, cannot become a toolbar at all.
  if (FForm->GetMasterFormPin()->IsEffective() || TZSEDesigner::IsDesigning()) return 0;
  const TSizeConstraints* c = FForm->GetConstraints();
  Byte edges = 0;
  // A strip on the left or right runs the full height of the screen, so it needs an unlimited
  // height; the top and bottom edges need an unlimited width in the same way.
  if (c->GetMaxHeight() == 0) edges |= 1 | 2;
  if (c->GetMaxWidth() == 0) edges |= 4 | 8;
  return FAllowedEdges & edges;
}

Integer TZSEFormToolBar::GetResolvedMonitor() const {
  // The answer is a monitor number, not a position in the list: FMonitor while a monitor with that
  // number exists, otherwise the primary one's.
  if (!Screen || Screen->GetMonitorCount() == 0) return 0;
  for (Integer i = 0; i < Screen->GetMonitorCount(); ++i)
    if (Screen->GetMonitors(i)->GetMonitorNum() == FMonitor) return FMonitor;
  TMonitor* primary = Screen->GetPrimaryMonitor();
  return primary ? primary->GetMonitorNum() : 0;
}

TRect TZSEFormToolBar::CalculateRect(TSize Size) const {
  TMonitor* monitor = nullptr;
  const Integer index = GetResolvedMonitor();
  for (Integer i = 0; Screen && i < Screen->GetMonitorCount(); ++i)
    if (Screen->GetMonitors(i)->GetMonitorNum() == index) monitor = Screen->GetMonitors(i);
  // Without a monitor to measure the form stays where it is.
  if (!monitor) return FForm->GetBoundsRect();
  TRect area;
  if (FPinMode == 1) {
    area = monitor->GetBoundsRect();
  } else {
    const TRect m = FForm->GetMagnetMargins();
    area = monitor->GetWorkareaRect();
    // Widened by the margins so that the visible body, and not the invisible margin, touches the
    // edge of the work area.
    area.Inflate(m.Left, m.Top, m.Right, m.Bottom);
  }
  const TSizeConstraints* c = FForm->GetConstraints();
  return ZSEToolbarCalculateRect(area, static_cast<Byte>(FEdge), Size,
                                 {c->GetMinWidth(), c->GetMinHeight(), c->GetMaxWidth(), c->GetMaxHeight()});
}

TRect ZSEToolbarCalculateRect(const TRect& Area, Byte Edge, TSize Size, const TZSEFormSizeLimits& Limits) {
  // The strip spans the whole edge and takes only its thickness from Size, at least 20 pixels and
  // the form's minimum. On an area of 1920 by 1040 the right edge with a width of 300 gives 1620
  // to 1920 over the full height.
  const Integer w = std::max({Size.cx, 20, Limits.MinWidth});
  const Integer h = std::max({Size.cy, 20, Limits.MinHeight});
  switch (Edge) {
    case 1:
      return TRect(Area.Right - w, Area.Top, Area.Right, Area.Bottom);
    case 2:
      return TRect(Area.Left, Area.Top, Area.Right, Area.Top + h);
    case 3:
      return TRect(Area.Left, Area.Bottom - h, Area.Right, Area.Bottom);
    default:
      return TRect(Area.Left, Area.Top, Area.Left + w, Area.Bottom);
  }
}

TRect ZSEStoredPositionToDpi(const TRect& Stored, Integer StoredDpi, Integer CurrentDpi) {
  // Only the size is scaled, the corner stays: 400 by 300 stored at 96 DPI becomes 600 by 450 at
  // 144. An unknown DPI, such as the 0 read when the key is absent, leaves the rectangle as
  // stored.
  if (StoredDpi <= 0 || CurrentDpi <= 0 || StoredDpi == CurrentDpi) return Stored;
  return TRect(Stored.TopLeft(), MulDiv(Stored.Width(), CurrentDpi, StoredDpi), MulDiv(Stored.Height(), CurrentDpi, StoredDpi));
}

// ---- the form's settings section ------------------------------------------------------------------------

namespace {
TZSEFormSizeLimits LimitsOf(TZSEBaseForm* Form) {
  TSizeConstraints* c = Form->GetConstraints();
  return {c->GetMinWidth(), c->GetMinHeight(), c->GetMaxWidth(), c->GetMaxHeight()};
}
}  // namespace

bool TZSEBaseForm::GetInitialVisible() const {
  // The flag counts only for forms of the skin manager; other forms answer true.
  return FInitialVisible || !TZSELayoutDockSite::IsSkinManagerForm(const_cast<TZSEBaseForm*>(this));
}

// The section bears the form's name, so the name has to stay the same between sessions for the
// settings to be found.
void TZSEBaseForm::LoadSettings(TZCLIniFile* Ini) { LoadSettingsSection(Ini->GetSection(GetName(), true)); }

void TZSEBaseForm::SaveSettings(TZCLIniFile* Ini) { SaveSettingsSection(Ini->GetSection(GetName(), true)); }

void TZSEBaseForm::LoadSettingsSection(TZCLIniFileSection* Section) {
  // The assignment in the initializer both raises the flag and binds the guard to it. While it is
  // up CaptureAnchors does nothing, so the moves made during loading cannot overwrite the anchors
  // just read; the destructor lowers it on every way out.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{FLoadingSettings = true};
  // Has to come before the position is worked out, since Apply uses these anchors.
  FPlaceAnchors->LoadSettings(Section, GetMonitors());
  // Clamped before the cast, so a damaged value cannot yield a number outside the three ports.
  FMasterFormPin->SetDefaultHorzPort(
      static_cast<TZSEFormDefaultHorzPort>(std::clamp(Section->ReadInteger(u"DefaultPort", 0), 0, 2)));
  SetStayOnTop(Section->ReadBool(u"StayOnTop", false));
  SetLocked(Section->ReadBool(u"Locked", false));
  String text;
  TRect position;
  // Without a stored position the form takes its initial size in the middle of the main
  // window's monitor.
  if (Section->ReadValue(u"Position", text)) {
    const TRect stored =
        ZSEStoredPositionToDpi(Section->ReadRect(u"Position"), Section->ReadInteger(u"DPI", 0), GetCurrentDpi());
    position = FPlaceAnchors->Apply(stored, GetBodyOffsets(), LimitsOf(this), GetMonitors());
  } else {
    TMonitor* monitor = nullptr;
    if (Screen && Application && Application->GetMainForm())
      monitor = Screen->MonitorFromRect(Application->GetMainForm()->GetBoundsRect());
    // Falls back to the primary monitor when there is no main form, and further down to the form's
    // own bounds when there is no monitor either.
    if (!monitor && Screen) monitor = Screen->GetPrimaryMonitor();
    position = CalculateInitialBounds(monitor ? monitor->GetBoundsRect() : GetBoundsRect());
  }
  const bool managed = TZSELayoutDockSite::IsSkinManagerForm(this);
  const auto loadVisible = [&] {
    if (managed) SetFormVisible(Section->ReadBool(u"Visible", GetInitialVisible()));
  };
  switch (Section->ReadInteger(u"WindowState", 0)) {
    case fpkToolBar: {
      // Monitor index, edge, toolbar mode, and the strip's width or height.
      const TRect toolbar = Section->ReadRect(u"ToolbarMode");
      const Integer edge = toolbar.Top;
      if ((FToolBar->GetAllowedEdges() & 15) == 0) return;
      // The range is checked first, because the edge is then used as a shift count.
      if (edge < 0 || edge > 3 || !(FToolBar->GetAllowedEdges() & (1 << edge))) {
        // The skin no longer allows that edge: the form floats at its stored place.
        SetBoundsRect(position);
        FToolBar->SetPinMode(toolbar.Right);
        loadVisible();
        return;
      }
      DockToEdge(edge, toolbar.Left);
      // Set after DockToEdge, so the place from the settings is the one the form returns to when
      // it leaves the edge.
      FRestoredBounds = position;
      if (toolbar.Bottom > 0) {
        // Edges 0 and 1 are upright strips whose thickness is a width; for the others it is a
        // height. SaveSettingsSection chooses the same way.
        if (edge <= 1)
          SetWidth(toolbar.Bottom);
        else
          SetHeight(toolbar.Bottom);
      }
      FToolBar->SetPinMode(toolbar.Right);
      loadVisible();
      return;
    }
    case fpkMaximized:
      if (!CanMaximize()) return;
      // Precedes Maximize, so the form is on its stored monitor when it is maximized and has its
      // stored place as normal bounds.
      SetBoundsRect(position);
      Maximize();
      loadVisible();
      return;
    default: {
      // The site whose default form this is docks it as the settings (else the site) say; a form
      // in any other site it may leave floats centred.
      TZSELayoutDockSite* site = nullptr;
      TZSEManager* manager = TZSEManager::Instance();
      // The order matters: FindDockSite fills in site, whose initial state is then the default for
      // the stored flag.
      if (managed && manager != nullptr && manager->FindDockSite(this, site) &&
          Section->ReadBool(u"Docked", site->GetInitialDocked()))
        Dock(site);
      else if (TZSELayoutDockSite* own = GetDockSite(); own != nullptr && own->CanRelease())
        UndockCentered();
      loadVisible();
    }
      // Twice: the first move may take the form to a monitor of another DPI.
      SetBoundsRect(position);
      SetBoundsRect(position);
  }
}

void TZSEBaseForm::SaveSettingsSection(TZCLIniFileSection* Section) {
  // Empties the section first, so a value written only under a condition, such as Visible, cannot
  // survive from an earlier save.
  Section->Clear();
  Section->WriteBool(u"Locked", FLocked);
  Section->WriteBool(u"Docked", FDocked);
  // The normal bounds are stored even for a toolbar or maximized form, which gives it a place to
  // return to after loading. The DPI written below belongs to this size.
  Section->WriteRect(u"Position", GetNormalBounds());
  Section->WriteBool(u"StayOnTop", GetStayOnTop());
  Section->WriteInteger(u"DPI", GetCurrentDpi());
  const Integer edge = FToolBar->GetEdge();
  Section->WriteRect(u"ToolbarMode",
                     TRect(FToolBar->GetMonitor(), edge, FToolBar->GetPinMode(), edge <= 1 ? GetWidth() : GetHeight()));
  const TZSEFormPlacementKind kind = GetPlacementKind();
  // A minimized form that would come back maximized is stored as maximized. Any other minimized
  // form keeps its kind, which loading treats like a normal one, so it does not start minimized.
  Section->WriteInteger(u"WindowState",
                        static_cast<Integer>(kind == fpkMinimized && IsRestoreMaximized() ? fpkMaximized : kind));
  if (TZSELayoutDockSite::IsSkinManagerForm(this)) Section->WriteBool(u"Visible", GetFormVisible());
  Section->WriteIntegerDef(u"DefaultPort", FMasterFormPin->GetDefaultHorzPort(), 0);
  FPlaceAnchors->SaveSettings(Section);
}

TRect TZSEBaseForm::CalculateInitialBounds(const TRect& Area) const {
  const Integer dpi = FCurrentDpi > 0 ? FCurrentDpi : 96;
  const TRect m = GetMagnetMargins();
  // The initial size is in units of 96 DPI and is scaled here, while the minimum is compared as it
  // stands.
  const Integer w = std::max(GetConstraints()->GetMinWidth(), MulDiv(FInitialSize->GetWidth(), dpi, 96));
  const Integer h = std::max(GetConstraints()->GetMinHeight(), MulDiv(FInitialSize->GetHeight(), dpi, 96));
  const Integer bodyW = w - m.Left - m.Right, bodyH = h - m.Top - m.Bottom;
  // The visible body is centred, not the window, which differs when the margins are uneven. For a
  // window 632 wide with margins 8 and 24 on an area of 1920, the body runs from 660 to 1260 and
  // the window from 652 to 1284.
  const Integer left = Area.Left + (Area.Width() - bodyW) / 2, top = Area.Top + (Area.Height() - bodyH) / 2;
  return TRect(left - m.Left, top - m.Top, left + bodyW + m.Right, top + bodyH + m.Bottom);
}

void TZSEBaseForm::CaptureAnchors() {
  // Only a free form in its normal state has a place worth recording. Moves made by the system or
  // by loading are ignored, so they do not replace the anchors they may be based on.
  if (GetPlacementKind() != fpkNormal || FDocked || FSystemMove || FLoadingSettings) return;
  FPlaceAnchors->Capture(GetBoundsRect(), GetBodyOffsets(), GetMonitors());
}

void TZSEBaseForm::ApplyPlaceAnchors() {
  // A docked or pinned form takes its place from its host or master, not from the screen.
  if (FDocked || FMasterFormPin->IsEffective()) return;
  auto place = [&](const TRect& R) {
    return FPlaceAnchors->Apply(R, GetBodyOffsets(), LimitsOf(this), GetMonitors());
  };
  // A form away from its normal state goes back to a place the anchors still keep.
  switch (GetPlacementKind()) {
    case fpkNormal:
      SetBoundsRect(place(GetBoundsRect()));
      break;
    case fpkMinimized:
      if (WINDOWPLACEMENT wp; HandleAllocated() && GetWindowPlacement(GetHandle(), wp)) {
        // The place to return to is kept by the window system while minimized, so it is read,
        // changed and written back there. Without a window handle there is nothing to update.
        wp.rcNormalPosition = place(wp.rcNormalPosition);
        SetWindowPlacement(GetHandle(), wp);
      }
      break;
    default:
      // An empty rectangle means no place was recorded, and it stays empty instead of being moved
      // onto a screen.
      if (!FRestoredBounds.IsEmpty()) FRestoredBounds = place(FRestoredBounds);
      break;
  }
  // A toolbar's strip follows its edge on the screens as they are now.
  if (GetPlacementKind() == fpkToolBar) ApplyBounds();
}
