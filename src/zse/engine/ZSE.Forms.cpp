#include "zse/engine/ZSE.Forms.h"

#include <algorithm>

#include "rtl/RTL.Casts.h"
#include "rtl/RTL.Classes.Notifications.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Forms.Placement.h"
#include "zse/engine/ZSE.Layout.Calculator.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Skins.Theme.h"

// ---- placement objects ---------------------------------------------------------------------------------

void TZSEFormPersistent::Changed() {
  if (FForm) FForm->PlacementObjectChanged(this);
}

void TZSEFormMasterFormPin::DeclareProperties(TClassDeclaration<TZSEFormMasterFormPin>& D) {
  using T = TZSEFormMasterFormPin;
  D.Property(u"Pinned", &T::GetPinned, &T::SetPinned).Default(false);
  D.Property(u"Side", &T::GetSide, &T::SetSide).Default(2);
  D.Property(u"PreventExceedScreenEdges", &T::GetPreventExceedScreenEdges, &T::SetPreventExceedScreenEdges)
      .Default(false);
}

void TZSEFormMasterFormPin::SetPinned(bool Value) {
  if (Value == FPinned) return;
  FPinned = Value;
  Changed();
}

void TZSEFormMasterFormPin::SetSide(Integer Value) {
  Value = std::clamp(Value, 0, 3);
  if (Value == FSide) return;
  FSide = Value;
  Changed();
}

void TZSEFormMasterFormPin::SetMargins(const TRect& Value) {
  if (Value == FMargins) return;
  FMargins = Value;
  Changed();
}

void TZSEFormMasterFormPin::SetPreventExceedScreenEdges(bool Value) {
  if (Value == FPreventExceedScreenEdges) return;
  FPreventExceedScreenEdges = Value;
  Changed();
}

void TZSEFormMasterFormPin::SetDefaultHorzPort(TZSEFormDefaultHorzPort Value) {
  if (Value == FDefaultHorzPort) return;
  FDefaultHorzPort = Value;
  Changed();
}

bool TZSEFormMasterFormPin::IsEffective() const {
  return FPinned && FForm && !FForm->GetDocked() && FForm->GetMasterForm();
}

TRect TZSEFormMasterFormPin::GetMasterOverlap() const {
  if (!IsEffective()) return TRect();
  TZSEBaseForm* master = FForm->GetMasterForm();
  const TRect mb = master->GetBoundsRect(), mm = master->GetMagnetMargins();
  const TRect body(mb.Left + mm.Left, mb.Top + mm.Top, mb.Right - mm.Right, mb.Bottom - mm.Bottom);
  const TPoint origin = FForm->ClientToScreen(TPoint(0, 0));
  TRect r = body;
  r.Offset(-origin.X, -origin.Y);
  r = IntersectRect(r, FForm->GetClientRect());
  if (r.IsEmpty()) return TRect();
  if (FForm->GetDisplayScale() != FForm->GetRenderScale()) {
    const Integer grow = MulDiv(1, FForm->GetDisplayScale(), FForm->GetRenderScale());
    switch (FCurrentSide) {
      case 0: r.Right += grow; break;
      case 1: r.Bottom += grow; break;
      case 2: r.Left -= grow; break;
      default: r.Top -= grow; break;
    }
  }
  return r;
}

void TZSEFormToolBar::SetPinMode(Integer Value) {
  // A form at no edge has mode 0: the mode a toolbar takes is chosen once it is one.
  if (!FDocked) Value = 0;
  if (!IsPinModeSupported(Value) || Value == FPinMode) return;
  FPinMode = Value;
  Changed();
}

namespace {
bool GFormAnimations = true;
bool GToolbarSlide = true;
}  // namespace

bool TZSEFormToolBar::GetSlideEnabled() { return GToolbarSlide; }

void TZSEFormToolBar::SetSlideEnabled(bool Value) { GToolbarSlide = Value; }

bool TZSEFormToolBar::GetSlideDirection(Byte& Direction) const {
  static constexpr Byte away[4] = {1, 0, 3, 2};
  if (!GToolbarSlide || FPinMode != 0 || FEdge < 0 || FEdge > 3) return false;
  Direction = away[FEdge];
  return true;
}

bool TZSEBaseForm::GetAnimationsEnabled() { return GFormAnimations; }

void TZSEBaseForm::SetAnimationsEnabled(bool Value) { GFormAnimations = Value; }

// ---- TZSEBaseForm -------------------------------------------------------------------------------------

TZSEBaseForm::TZSEBaseForm(TComponent* AOwner) : TForm(AOwner) {
  // The skin's forms share their owner with every control the skin makes.
  DeclareRemovalNotification(this);
  FMasterFormPin = new TZSEFormMasterFormPin(this);
  FToolBar = new TZSEFormToolBar(this);
  FPlaceAnchors = new TZSEFormPlaceAnchors(this);
  FAlphaBlend = new TZSEFormAlphaBlendAnimation(this);
  FInitialSize = Create<TZCLSize>(TNotifyEvent(this, &TZSEBaseForm::InitialSizeChanged));
  SkinManager()->RegisterForm(this);
}

TZSEBaseForm::~TZSEBaseForm() {
  TZSEKeyboardSnapHelper::Forget(this);
  if (TZSEManager* manager = TZSEManager::Instance()) manager->UnregisterForm(this);
  Free(FAlphaBlend);
  Free(FRenderBuffer);
  Free(FZoomBuffer);
  Free(FPlaceAnchors);
  Free(FInitialSize);
  Free(FToolBar);
  Free(FMasterFormPin);
}

void TZSEBaseForm::DeclareProperties(TClassDeclaration<TZSEBaseForm>& D) {
  D.Property(u"Docked", &TZSEBaseForm::GetDocked, &TZSEBaseForm::SetDocked).Default(false);
  D.Property(u"Width", &TZSEBaseForm::GetWidth, &TZSEBaseForm::SetWidth);
  D.Property(u"Height", &TZSEBaseForm::GetHeight, &TZSEBaseForm::SetHeight);
}

void TZSEBaseForm::SetFormVisible(bool Value) {
  if (Value == FFormVisible || !TZSEDesigner::CanChangeSceneVisibility(this)) return;
  FFormVisible = Value;
  {
    struct TGuard {
      bool& Flag;
      ~TGuard() { Flag = false; }
    } guard{FSettingVisible = true};
    UpdateVisibility();
  }
  // A docked form's window stays hidden: its dock site learns the change from this notice.
  Notify(ZSEFormNotifyVisibilityChanged, reinterpret_cast<NativeInt>(this));
  VisibilityApplied();
}

bool TZSEBaseForm::ShouldBeVisible() {
  if (FDocked || !FFormVisible) return false;
  // While a skin loads, only the forms whose master shows stay shown.
  if (FLoading) return FMasterForm && FMasterForm->GetVisible();
  if (TZSEDesigner::IsDesigning() || FToolBar->FDocked || !FMasterForm) return true;
  return FMasterForm->GetVisible();
}

void TZSEBaseForm::UpdateVisibility() {
  if (GetComponentState().Contains(csDestroying)) return;
  if (FApplyingVisibility) {
    FVisibilityAsked = true;  // answered once the show or hide that runs has ended
    return;
  }
  const bool show = ShouldBeVisible();
  if (show != GetVisible()) {
    struct TGuard {
      bool& Flag;
      ~TGuard() { Flag = false; }
    } guard{FApplyingVisibility = true};
    const bool designing = TZSEDesigner::IsDesigning();
    // A toolbar or maximized form has no room beside it for the forms pinned to it.
    const TZSEFormPlacementKind kind = GetPlacementKind();
    if (!designing && (kind == fpkToolBar || kind == fpkMaximized) && Screen)
      for (Integer i = Screen->GetFormCount() - 1; i >= 0; --i)
        if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i));
            f && f->FMasterForm == this && f->FMasterFormPin->IsEffective())
          f->SetFormVisible(false);
    Byte direction = 0;
    if (GetAnimationsEnabled() && !designing && GetSlideDirection(direction)) {
      TObjectHolder<TZSEFormShowHideAnimation> slide(CreateShowHideAnimation());
      slide->Run(show, direction);
    } else {
      SetVisible(show);
    }
    // A strip that comes back at its edge comes to the user too.
    if (show && !designing && FToolBar->FDocked && GetVisible() && HandleAllocated()) {
      BringToFront();
      ForceForegroundWindow(GetHandle());
    }
    // Shown or hidden by the rule alone (its master, a load): told as a change of Visible is.
    if (!FSettingVisible && GetVisible() == show) VisibilityApplied();
  }
  if (FVisibilityAsked) {
    FVisibilityAsked = false;
    UpdateVisibility();
    return;
  }
  if (Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i)
      if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i)); f && f->FMasterForm == this)
        f->UpdateVisibility();
}

bool TZSEBaseForm::GetSlideDirection(Byte& Direction) const {
  if (FMasterFormPin->IsEffective()) {
    if (!FSettingVisible || !FMasterForm->GetVisible()) return false;
    const Integer side = FMasterFormPin->GetActualSide();
    if (side == 0 || side == 2)
      Direction = FMasterForm->GetLeft() < GetLeft() ? 1 : 0;
    else
      Direction = FMasterForm->GetTop() < GetTop() ? 3 : 2;
    return true;
  }
  return FToolBar->FDocked && FToolBar->GetSlideDirection(Direction);
}

TZSEFormAlphaBlendAnimation* TZSEBaseForm::GetAlphaBlendAnimation() const {
  const TZSEBaseForm* top = this;
  while (top->FMasterForm) top = top->FMasterForm;
  return top->FAlphaBlend;
}

TZSEFormShowHideAnimation* TZSEBaseForm::CreateShowHideAnimation() { return new TZSEFormShowHideAnimation(this); }

void TZSEBaseForm::DoClose(TCloseAction& Action) {
  if (FMasterForm) SetFormVisible(false);
  TForm::DoClose(Action);
}

void TZSEBaseForm::SetDocked(bool Value) {
  if (Value)
    DockToDefaultSite();
  else
    UndockCentered();
}

void TZSEBaseForm::SetDockedState(bool Value) {
  if (Value == FDocked) return;
  FDocked = Value;
  if (!GetComponentState().Contains(csDestroying)) {
    // Docked, the form is drawn at its host's DPI; undocked, at its own window's.
    ScaleForCurrentDpi();
    if (FRenderBuffer) FRenderBuffer->Resize(0, 0);
  }
  UpdateVisibility();
  PlacementStateChanged();
  DockedStateChanged();
}

TZSELayoutDockSite* TZSEBaseForm::GetDockSite() const {
  if (!FDocked) return nullptr;
  if (TZSEManager* manager = TZSEManager::Instance())
    for (TZSELayoutDockSite* site : manager->GetDockSites())
      if (site->GetDockedForm() == this) return site;
  return nullptr;
}

void TZSEBaseForm::Dock(TZSELayoutDockSite* Site) {
  if (Site == nullptr || Site == GetDockSite()) return;
  if (!TZSELayoutDockSite::IsSkinManagerForm(this))
    throw EZSEDockingError(u"The \"%s\" form cannot be docked", {GetName()});
  if (!Site->CanAccept(this))
    throw EZSEDockSiteCannotAcceptForm(u"The \"%s\" docksite cannot accept the \"%s\" form",
                                       {Site->GetName(), GetName()});
  if (TZSELayoutDockSite* old = GetDockSite()) old->Undock();
  if (GetPlacementKind() != fpkNormal) Restore();
  Site->Dock(this);
}

void TZSEBaseForm::DockToDefaultSite() {
  TZSELayoutDockSite* site = nullptr;
  if (TZSEManager* manager = TZSEManager::Instance()) manager->FindDockSite(this, site);
  Dock(site);
}

void TZSEBaseForm::UndockTo(const TRect& Bounds) {
  TZSELayoutDockSite* site = GetDockSite();
  if (site == nullptr) return;
  // Where it leaves its site is where it is placed from now on.
  const TZSEAnchorTrackingScope tracking(this);
  site->Undock();
  SetBoundsRect(Bounds);
}

void TZSEBaseForm::UndockCentered() {
  TZSELayoutDockSite* site = GetDockSite();
  if (site == nullptr) return;
  TRect area = GetBoundsRect();
  if (Screen != nullptr)
    if (TMonitor* monitor = Screen->MonitorFromRect(site->GetScreenBounds())) area = monitor->GetBoundsRect();
  const Integer w = GetWidth(), h = GetHeight();
  const Integer left = area.Left + (area.Width() - w) / 2, top = area.Top + (area.Height() - h) / 2;
  UndockTo(TRect(left, top, left + w, top + h));
}

void TZSEBaseForm::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TRect r(ALeft, ATop, ALeft + AWidth, ATop + AHeight);
  AdjustBounds(r);
  const TRect before = GetBoundsRect();
  TForm::SetBounds(r.Left, r.Top, r.Width(), r.Height());
  if (GetBoundsRect() == before) return;
  if (FAnchorTracking > 0) CaptureAnchors();
  AdjustPinnedForms();
}

void TZSEBaseForm::SetWidth(Integer Value) {
  const TZSEAnchorTrackingScope tracking(this);
  TForm::SetWidth(Value);
}

void TZSEBaseForm::SetHeight(Integer Value) {
  const TZSEAnchorTrackingScope tracking(this);
  TForm::SetHeight(Value);
}

void TZSEBaseForm::AdjustBounds(TRect& Bounds) {
  if (GetWindowState() != wsNormal || TZSEDesigner::IsDesigning()) return;
  if (!FMasterFormPin->IsEffective()) {
    if (!FToolBar->FDocked) return;
    // A toolbar keeps to its strip at the thickness asked for; held as an application bar, to
    // the strip the shell granted.
    if (FAppBarRegistered && !FAppBarRect.IsEmpty()) {
      const TRect m = GetMagnetMargins();
      Bounds = FAppBarRect;
      Bounds.Inflate(m.Left, m.Top, m.Right, m.Bottom);
    } else {
      Bounds = FToolBar->CalculateRect(Bounds.Size());
    }
    return;
  }
  const Integer before = FMasterFormPin->GetCurrentSide();
  Integer side = before;
  Bounds = CalculatePinnedBounds(&side);
  FMasterFormPin->SetCurrentSide(side);
  // The side the form sits on is what a skin reads of the pin.
  if (side != before) MasterFormPinChanged();
}

void TZSEBaseForm::ApplyBounds() {
  if (GetWindowState() != wsNormal || FSystemMove) return;
  // A strip held as an application bar asks the shell again: its grant was for the old screens.
  if (FAppBarRegistered) {
    UpdateAppBar();
    return;
  }
  SetBoundsRect(GetBoundsRect());
}

TRect TZSEBaseForm::CalculatePinnedBounds(Integer* CurrentSide) {
  TZSEPinGeometry g;
  TZSEBaseForm* master = FMasterForm;
  if (master == nullptr) return GetBoundsRect();
  g.Master = master->GetBoundsRect();
  g.MasterMargins = master->GetMagnetMargins();
  g.MasterMaximized = master->GetWindowState() == wsMaximized;
  const TRect m = FMasterFormPin->GetMargins();
  const Integer dpi = GetCurrentDpi() > 0 ? GetCurrentDpi() : 96;
  g.Margins = TRect(ScaleByDPI(m.Left, dpi), ScaleByDPI(m.Top, dpi), ScaleByDPI(m.Right, dpi), ScaleByDPI(m.Bottom, dpi));
  g.FormMargins = GetMagnetMargins();
  const TSizeConstraints* c = GetConstraints();
  g.Limits = {c->GetMinWidth(), c->GetMinHeight(), c->GetMaxWidth(), c->GetMaxHeight()};
  g.Width = GetWidth();
  g.Height = GetHeight();
  // Skins older than 3.50 never stretch their pinned forms along the master.
  const TZSESkinManifest* manifest = TZSESkinManifest::GetCurrent();
  g.Stretch = manifest != nullptr && manifest->GetCompatibilityMode() >= cmv350;
  g.PreventExceedScreenEdges = FMasterFormPin->GetPreventExceedScreenEdges();
  if (Screen != nullptr && !TZSEDesigner::IsDesigning())
    if (TMonitor* monitor = Screen->MonitorFromRect(GetBoundsRect())) {
      TRect work;
      for (Integer i = 0; i < Screen->GetMonitorCount(); ++i) {
        const TRect area = Screen->GetMonitors(i)->GetWorkareaRect();
        work = work.IsEmpty() ? area : TRect(std::min(work.Left, area.Left), std::min(work.Top, area.Top),
                                             std::max(work.Right, area.Right), std::max(work.Bottom, area.Bottom));
      }
      const TRect b = monitor->GetBoundsRect();
      g.Available = TRect(std::max(b.Left, work.Left), std::max(b.Top, work.Top), std::min(b.Right, work.Right),
                          std::min(b.Bottom, work.Bottom));
      if (g.Available.Left >= g.Available.Right || g.Available.Top >= g.Available.Bottom) g.Available = TRect();
    }
  return ZSEPinCalculateBounds(g, FMasterFormPin->GetActualSide(), CurrentSide);
}

void TZSEBaseForm::AdjustPinnedForms() {
  if (Screen == nullptr || GetComponentState().Contains(csDestroying)) return;
  // Asked at every move of a form, over all of the screen's forms: remembered casts.
  for (Integer i = 0; i < Screen->GetFormCount(); ++i)
    if (auto* f = CachedCast<TZSEBaseForm>(Screen->GetForms(i));
        f != nullptr && f->FMasterForm == this && f->FMasterFormPin->IsEffective())
      f->SetBoundsRect(f->GetBoundsRect());
}

void TZSEBaseForm::SetLocked(bool Value) {
  if (Value == FLocked) return;
  FLocked = Value;
  PlacementStateChanged();
}

void TZSEBaseForm::SetStayOnTop(bool Value) {
  if (Value == FStayOnTop) return;
  FStayOnTop = Value;
  UpdateTopmost();
  StayOnTopChanged();
}

bool TZSEBaseForm::IsStayOnTop() {
  if (FStayOnTop) return true;
  // An owned window stays with its owner.
  if (FMasterForm && !GetParent() && !GetParentWindow() && FMasterForm->IsStayOnTop()) return true;
  return FToolBar->FDocked && FToolBar->FPinMode == 0;
}

void TZSEBaseForm::UpdateTopmost() {
  // Only a change moves the window between the bands: the order within its band stays.
  if (HandleAllocated() && !GetParent() && !GetParentWindow()) {
    const bool wanted = IsStayOnTop();
    if (wanted != ((GetWindowLong(GetHandle(), GWL_EXSTYLE) & LONG(WS_EX_TOPMOST)) != 0))
      SetWindowPos(GetHandle(), wanted ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i)
      if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i)); f && f->FMasterForm == this) f->UpdateTopmost();
}

void TZSEBaseForm::SetMasterForm(TZSEBaseForm* Value) {
  if (Value == FMasterForm) return;
  // A master that is this form or depends on it would make a cycle.
  for (TZSEBaseForm* m = Value; m; m = m->FMasterForm)
    if (m == this) return;
  if (FMasterForm) FMasterForm->RemoveFreeNotification(this);
  FMasterForm = Value;
  if (FMasterForm) FMasterForm->FreeNotification(this);
  SetPopupParent(FMasterForm);
  MasterFormChanged(true);
}

void TZSEBaseForm::MasterFormChanged(bool NewWindow) {
  if (!GetComponentState().Contains(csDestroying)) {
    // The master's window owns a top-level form's (no taskbar button of its own, kept above its
    // master): a new window takes the new owner, or none. A child window has no owner.
    if (NewWindow && !GetParent() && !GetParentWindow()) RecreateWnd();
    AdjustSize();
    if (FMasterForm) SetAlphaValue(FMasterForm->GetAlphaValue());
  }
  if (FMasterFormPin->IsEffective()) SetBoundsRect(GetBoundsRect());
  MasterFormPinChanged();
  UpdateTopmost();
  UpdateVisibility();
}

void TZSEBaseForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FMasterForm) {
    FMasterForm = nullptr;
    // The master's window let this one go; a form that ends with the skin keeps it as it is.
    TZSEManager* manager = TZSEManager::Instance();
    MasterFormChanged(!FLoading && !(manager && manager->GetUnloading()));
  }
}

TZSEFormPlacementKind TZSEBaseForm::GetPlacementKind() const {
  // A floating toolbar may be minimized (the main form): the window's state comes first.
  switch (GetWindowState()) {
    case wsMinimized:
      return fpkMinimized;
    case wsMaximized:
      return fpkMaximized;
    default:
      return FToolBar->FDocked ? fpkToolBar : fpkNormal;
  }
}

bool TZSEBaseForm::IsRestoreMaximized() const {
  if (GetPlacementKind() != fpkMinimized || !HandleAllocated()) return false;
  WINDOWPLACEMENT placement;
  return GetWindowPlacement(const_cast<TZSEBaseForm*>(this)->GetHandle(), placement) && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0;
}

bool TZSEBaseForm::CanMaximize() const {
  TSizeConstraints* c = GetConstraints();
  return FCanMaximize && c->GetMaxWidth() == 0 && c->GetMaxHeight() == 0 && !FToolBar->FDocked &&
         !FMasterFormPin->IsEffective() && !TZSEDesigner::IsDesigning();
}

bool TZSEBaseForm::CanMinimize() const {
  return Application && Application->GetMainForm() == this && (!FToolBar->FDocked || FToolBar->FPinMode == 2);
}

TRect TZSEBaseForm::GetNormalBounds() const {
  const TZSEFormPlacementKind kind = GetPlacementKind();
  // Minimized from maximized, the window still has the maximized bounds.
  return kind == fpkToolBar || kind == fpkMaximized || IsRestoreMaximized() ? FRestoredBounds : GetBoundsRect();
}

TZSEBaseForm* TZSEBaseForm::GetRootForm() {
  TZSEBaseForm* form = this;
  while (form->FDocked) {
    // The site's form holds it; its window's parent may be the site's own control.
    TZSELayoutDockSite* site = form->GetDockSite();
    auto* host = dynamic_cast<TZSEBaseForm*>(site ? site->GetForm() : form->GetParent());
    if (!host || host == form) break;
    form = host;
  }
  return form;
}

void TZSEBaseForm::UpdateCursor() {
  TZSEBaseForm* root = GetRootForm();
  if (root->HandleAllocated())
    SendMessage(root->GetHandle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(root->GetHandle()), HTCLIENT);
}

void TZSEBaseForm::SaveRestoredBounds() {
  if (GetPlacementKind() == fpkNormal && !IsDragging()) FRestoredBounds = GetBoundsRect();
}

void TZSEBaseForm::Maximize() {
  if (!CanMaximize()) return;
  UndockCentered();  // a docked form leaves its site first
  SaveRestoredBounds();
  SetWindowState(wsMaximized);
  // The margins and the content frame follow the state even when the size stays.
  CheckContentRect();
  PlacementStateChanged();
}

void TZSEBaseForm::Restore() { Restore(FRestoredBounds.TopLeft(), nullptr); }

void TZSEBaseForm::Restore(const TPoint& TopLeft, TZSELayoutDockSite* Site) {
  if (GetPlacementKind() == fpkNormal) return;
  RestorePlacement(TopLeft, Site);
  SetFormVisible(true);
}

void TZSEBaseForm::RestorePlacement(const TPoint& TopLeft, TZSELayoutDockSite* Site) {
  FToolBar->FDocked = false;
  // A fixed bar gives its strip up and is no longer fixed.
  if (FToolBar->FPinMode == 1) FToolBar->FPinMode = 0;
  if (TZSEManager* manager = TZSEManager::Instance()) manager->UpdateToolbarForms(this);
  UpdateAppBar();
  SetWindowState(wsNormal);
  if (!FRestoredBounds.IsEmpty()) {
    TRect r(TopLeft, FRestoredBounds.Width(), FRestoredBounds.Height());
    if (Site) {
      SetBoundsRect(TRect(GetBoundsRect().TopLeft(), r.Width(), r.Height()));
      Site->Dock(this);
    } else {
      // Back onto the work area of the monitor under its centre, its visible body inside.
      if (TMonitor* monitor = Screen ? Screen->MonitorFromPoint(r.CenterPoint()) : nullptr) {
        const TRect m = GetMagnetMargins();
        TRect area = monitor->GetWorkareaRect();
        area.Inflate(m.Left, m.Top, m.Right, m.Bottom);
        r.Offset(std::max(area.Left, std::min(r.Left, area.Right - r.Width())) - r.Left,
                 std::max(area.Top, std::min(r.Top, area.Bottom - r.Height())) - r.Top);
      }
      SetBoundsRect(r);
    }
  }
  CheckContentRect();
  PlacementStateChanged();
  UpdateTopmost();
}

void TZSEBaseForm::ValidateState() {
  const TZSEFormPlacementKind kind = GetPlacementKind();
  if ((kind == fpkToolBar && !(FToolBar->GetAllowedEdges() & (1 << FToolBar->FEdge))) ||
      (kind == fpkMaximized && !CanMaximize()))
    Restore();
}

void TZSEBaseForm::ToggleMaximize() {
  if (GetWindowState() == wsMaximized)
    Restore();
  else
    Maximize();
}

void TZSEBaseForm::DockToEdge(Integer Edge, Integer Monitor) {
  if (Edge < 0 || Edge > 3 || !(FToolBar->GetAllowedEdges() & (1 << Edge))) return;
  UndockCentered();  // a docked form leaves its site first
  if (Monitor < 0 && Screen)
    if (TMonitor* m = Screen->MonitorFromRect(GetBoundsRect())) Monitor = m->GetMonitorNum();
  if (FToolBar->FDocked && FToolBar->FEdge == Edge) {
    // The same place: the same edge of the monitor the toolbar resolves to now.
    const Integer current = FToolBar->GetResolvedMonitor();
    const Integer saved = FToolBar->FMonitor;
    FToolBar->FMonitor = Monitor;
    const bool same = FToolBar->GetResolvedMonitor() == current;
    FToolBar->FMonitor = saved;
    if (same) return;
  }
  SaveRestoredBounds();
  FToolBar->FDocked = true;
  FToolBar->FEdge = Edge;
  FToolBar->FMonitor = Monitor;
  const auto finish = [this] {
    if (TZSEManager* manager = TZSEManager::Instance()) manager->UpdateToolbarForms(this);
    CheckContentRect();
    PlacementStateChanged();
    UpdateTopmost();
  };
  try {
    // The strip keeps the form's thickness across the edge.
    SetBoundsRect(FToolBar->CalculateRect(TSize(GetWidth(), GetHeight())));
    UpdateAppBar();
    if (GetWindowState() != wsNormal) SetWindowState(wsNormal);
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TZSEBaseForm::Undock() {
  if (FToolBar->FDocked) Restore();
}

void TZSEBaseForm::SetWindowShapeState(Byte Value) {
  if (Value == FWindowShapeState) return;
  FWindowShapeState = Value;
  LayeredApplied();
}

void TZSEBaseForm::SetCurrentDpi(Integer Value) { ApplyScale(Value, FDisplayScale, FRenderScale); }

void TZSEBaseForm::PlacementObjectChanged(TZSEFormPersistent* Sender) {
  // What lies under the master (cleared) and the frame of a strip change with the placement.
  InvalidateContent();
  if (Sender == FMasterFormPin) {
    if (FMasterFormPin->IsEffective()) SetBoundsRect(GetBoundsRect());
    MasterFormPinChanged();
    DesignedPlacementChanged();
    return;
  }
  // Another pin mode may take another strip (the monitor's full bounds or its work area); the
  // application bar is held or given up first, so that the strip is not the shell's old grant.
  UpdateAppBar();
  if (Sender == FToolBar && FToolBar->FDocked) SetBoundsRect(FToolBar->CalculateRect(TSize(GetWidth(), GetHeight())));
  PlacementStateChanged();
  UpdateTopmost();
}

void TZSEBaseForm::InitialSizeChanged(TObject*) {
  // A loading skin places its forms once its settings are read.
  if (!TZSEDesigner::IsDesigning() || GetDocked() || FLoading) return;
  const TRect r = CalculateInitialBounds(GetBoundsRect());
  SetBounds(GetLeft(), GetTop(), r.Width(), r.Height());
  DesignedPlacementChanged();
}

void TZSEBaseForm::DesignedPlacementChanged() {
  if (TZSEDesigner::IsDesigning()) TZSEDesigner::FormLayoutChanged(this);
}

// ---- TZSEForm -----------------------------------------------------------------------------------------

TZSEForm::TZSEForm(TComponent* AOwner) : TZSEBaseForm(AOwner) {
  DeclareRemovalNotification(this);
  // Elements take the presses; the form itself neither captures the mouse nor clicks.
  TControlStyle style = GetControlStyle();
  style.Exclude(csCaptureMouse);
  style.Exclude(csClickEvents);
  SetControlStyle(style);
  SetKeyPreview(true);
  SetShowHint(true);
  SetTabStop(true);
  FDropTarget = Create<TZSEFormDropTarget>(static_cast<TComponent*>(this));
  FDropTarget->SetTarget(this);
  FDropTarget->OnOver = {this, &TZSEForm::DropOver};
  FDropTarget->OnScroll = {this, &TZSEForm::DropScroll};
  FDropTarget->OnLeave = {this, &TZSEForm::DropLeave};
  FDropTarget->OnEnter = {this, &TZSEForm::DropEnter};
  FDropTarget->OnDrop = {this, &TZSEForm::DropDrop};
  FLayout = Create<TZSELayout>(this);
  FLayout->OnChange = {this, &TZSEForm::LayoutChanged};
}

TZSEForm::~TZSEForm() {
  delete FDragger;
  FDragger = nullptr;
  Free(FLayout);
}

TZSEScreenEdgePlacement TZSEForm::GetScreenEdgePlacement() {
  TZSEScreenEdgePlacement placement;
  placement.MonitorIndex = GetToolBar()->GetResolvedMonitor();
  placement.Edge = static_cast<Byte>(std::clamp(GetToolBar()->GetEdge(), 0, 3));
  return placement;
}

void TZSEForm::BringBack() {
  if (GetWindowState() == wsMinimized) Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
  if (GetToolBar()->GetDocked()) {
    // An auto-hidden strip hid only its window: the wanted visibility brings it back.
    if (GetFormVisible())
      UpdateVisibility();
    else
      SetFormVisible(true);
    BringToFront();
  }
  if (HandleAllocated()) ForceForegroundWindow(GetHandle());
}

void TZSEForm::BeforeDestruction() {
  FLayout->OnChange = nullptr;
  FDropTarget->SetTarget(nullptr);
  FreeAndNil(FDropTarget);
  TZCLMouseTracker::Forget(this);
  TZSEBaseForm::BeforeDestruction();
}

void TZSEForm::Notification(TComponent* AComponent, TOperation Operation) {
  TZSEBaseForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FSavedFocus) FSavedFocus = nullptr;
  if (AComponent == FDropElement) FDropElement = nullptr;
  if (AComponent == FDropTarget) FDropTarget = nullptr;
}

void TZSEForm::FitLayout() { FLayout->BoundsFromSizeLimits(GetContentRect()); }

void TZSEForm::LayoutInvalidate(const TRect& Rect) {
  if (Rect.IsEmpty())
    InvalidateContent();
  else
    InvalidateContentArea(Rect);
}

void TZSEForm::PaintLayout(TZSERenderBuffer* Buffer) { FLayout->DrawLayers(Buffer); }

void TZSEForm::LayoutChanged(TZSELayout* Layout, Byte Flags) {
  if (!(Flags & (ZSELayoutChangeSize | ZSELayoutChangeStructure))) return;
  // A reaction may change the layout again; deeper nesting than this does nothing.
  if (FLayoutReactions >= 4) return;
  ++FLayoutReactions;
  SetCalculating(true);
  try {
    // The design desktop sizes its forms by their limits itself, at its zoom.
    if (!TZSEDesigner::IsDesigning()) ApplyLayoutConstraints();
    FitLayout();
    Notify(ZSEFormNotifyRelayout);
  } catch (...) {
    SetCalculating(false);
    --FLayoutReactions;
    throw;
  }
  SetCalculating(false);
  // The design desktop places its forms by their size limits: once, after the outermost fit.
  if (--FLayoutReactions == 0) TZSEDesigner::FormLayoutChanged(this);
}

void TZSEForm::ApplyLayoutConstraints() {
  // A size set below may change the layout again; deeper nesting than this does nothing.
  if (FConstraintDepth >= 4) return;
  TZSEAnchorTrackingScope tracking(this);
  ++FConstraintDepth;
  try {
    const TSize old(GetWidth(), GetHeight());
    const TZSESizeLimits l = FLayout->GetSizeLimits();
    // Content units to window pixels; the content frame lies outside the window.
    const TRect f = GetContentFrame();
    auto pixels = [&](Integer V, Integer Frame) {
      return std::max(0, MulDiv(V - Frame, GetDisplayScale(), GetRenderScale()));
    };
    auto upper = [&](Integer V, Integer Frame) { return V > 0 ? std::max(1, pixels(V, Frame)) : 0; };
    TObjectHolder<TSizeConstraints> limits(Create<TSizeConstraints>());
    limits->SetMinWidth(pixels(l.MinWidth, f.Left + f.Right));
    limits->SetMinHeight(pixels(l.MinHeight, f.Top + f.Bottom));
    limits->SetMaxWidth(upper(l.MaxWidth, f.Left + f.Right));
    limits->SetMaxHeight(upper(l.MaxHeight, f.Top + f.Bottom));
    TSizeConstraints* c = GetConstraints();
    if (c->GetMinWidth() != limits->GetMinWidth() || c->GetMinHeight() != limits->GetMinHeight() ||
        c->GetMaxWidth() != limits->GetMaxWidth() || c->GetMaxHeight() != limits->GetMaxHeight()) {
      c->Assign(limits.Get());
      // The window keeps its size where the new limits allow it; a form that keeps its aspect
      // ratio, or a nested call, keeps the size the limits gave.
      if (FConstraintDepth == 1 && (GetWidth() != old.Width() || GetHeight() != old.Height()) &&
          !HasKeepAspectRatioInSubtree(FLayout))
        SetBounds(GetLeft(), GetTop(), old.Width(), old.Height());
    }
  } catch (...) {
    --FConstraintDepth;
    throw;
  }
  --FConstraintDepth;
}

void TZSEForm::ChangeDpi(Integer DPI, const TRect* Suggested) {
  // The design desktop sizes its forms by their limits itself.
  if (TZSEDesigner::IsDesigning()) {
    TZSEBaseForm::ChangeDpi(DPI, Suggested);
    return;
  }
  TObjectHolder<TSizeConstraints> none(Create<TSizeConstraints>());
  GetConstraints()->Assign(none.Get());
  try {
    TZSEBaseForm::ChangeDpi(DPI, Suggested);
  } catch (...) {
    ApplyLayoutConstraints();
    throw;
  }
  ApplyLayoutConstraints();
}

void TZSEForm::HandleNotification(Integer Code, NativeInt Argument) {
  TZSEBaseForm::HandleNotification(Code, Argument);
  switch (Code) {
    case ZSEFormNotifyLanguageApplied:
      FLayout->LanguageChanged();
      break;
    case ZSEFormNotifySkinLoaded:
      FLayout->SkinLoaded();
      break;
    case ZSEFormNotifyResized:
      FLayout->ResetStoredSizes();
      break;
    case ZSEFormNotifyBeginUpdate:
      FLayout->BeginUpdate();
      break;
    case ZSEFormNotifyEndUpdate:
      FLayout->EndUpdate();
      break;
    default:
      break;
  }
  if (MessageObserver) {
    TMessage message{ZSEMessageNotify, static_cast<WPARAM>(Code), static_cast<LPARAM>(Argument), 0};
    MessageObserver(message);
  }
}

void TZSEForm::DpiApplied() {
  FLayout->SetCurrentDpi(GetContentDpi());
  FitLayout();
}
