// The window side of the skin form base: the render buffer that the form paints into, how it
// reaches the screen (a layered window with per-pixel alpha, or a window shaped by a region built
// from the image's alpha) and the window messages a skin window answers itself.
#include <algorithm>
#include <numeric>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Threads.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.RenderBuffer.h"

namespace {
// Larger windows are cut to this in each dimension, and so is the buffer.
constexpr Integer MaxWindowSize = 8200;
}  // namespace

namespace {
// The first pixel from X on whose alpha is at least Threshold (Inside) or below it; W when none.
// A frame's rows are mostly long runs, so four pixels are tested at a time.
Integer FindAlphaEdge(const TZCLPixel32* Row, Integer X, Integer W, Byte Threshold, bool Inside) {
#if defined(__SSE2__)
  // Only the alpha bytes hold the threshold: the others always equal their maximum with 0.
  const __m128i threshold = _mm_set1_epi32(int(uint32_t(Threshold) << 24));
  for (; X + 4 <= W; X += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Row + X));
    const int atLeast = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, threshold), v)) & 0x8888;
    const int hit = Inside ? atLeast : ~atLeast & 0x8888;
    if (hit) return X + __builtin_ctz(unsigned(hit)) / 4;
  }
#endif
  while (X < W && (Row[X].A >= Threshold) != Inside) ++X;
  return X;
}
}  // namespace

HRGN ZSECreateRegionFromAlpha(const TZCLDib* Image, Byte Threshold) {
  std::vector<TRect> runs;
  if (Image && !Image->Empty()) {
    Image->BeginAccess();
    const Integer w = Image->GetWidth(), h = Image->GetHeight();
    const TZCLPixel32* row = Image->GetColors();
    for (Integer y = 0; y < h; ++y, row += w) {
      Integer x = 0;
      while (x < w) {
        x = FindAlphaEdge(row, x, w, Threshold, true);
        if (x == w) break;
        const Integer start = x;
        x = FindAlphaEdge(row, x, w, Threshold, false);
        runs.emplace_back(start, y, x, y + 1);
      }
    }
  }
  if (runs.empty()) return CreateRectRgn(0, 0, 1, 1);
  // One region from all runs at once: the same set as OR-ing them one by one, without the
  // quadratic cost of growing a region a rectangle at a time.
  TZCLRegionData data(static_cast<Integer>(runs.size()));
  std::copy(runs.begin(), runs.end(), data.GetRects());
  TRect bounds = runs.front();
  for (const TRect& r : runs) bounds = TRect(std::min(bounds.Left, r.Left), bounds.Top, std::max(bounds.Right, r.Right), r.Bottom);
  return data.CreateRegion(bounds);
}

// The switch lives in the skin manager, which holds the engine-wide settings.
bool TZSEBaseForm::GetUseLayeredWindows() { return SkinManager()->GetUseLayeredWindows(); }

void TZSEBaseForm::SetUseLayeredWindows(bool Value) { SkinManager()->SetUseLayeredWindows(Value); }

bool TZSEBaseForm::UseLayeredWindow() { return GetUseLayeredWindows() && !GetParent() && !GetParentWindow(); }

void TZSEBaseForm::SetAlphaValue(Byte Value) {
  if (Value == FAlphaValue) return;
  FAlphaValue = Value;
  if (Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i)
      if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i)); f && f->FMasterForm == this) f->SetAlphaValue(Value);
  FPresented = false;
  InvalidateContent();
}

void TZSEBaseForm::SetSlideOffset(const TPoint& Value) {
  if (Value == FSlideOffset) return;
  FSlideOffset = Value;
  UpdateContent(true);
}

bool TZSEBaseForm::CanPaint() { return !FLoading && !GetComponentState().Contains(csDestroying); }

void TZSEBaseForm::UpdateAppBar() {
  if (FAppBarPositioning) return;
  const bool wanted = FToolBar->GetDocked() && FToolBar->GetPinMode() == 1 && HandleAllocated() && GetVisible() &&
                      !GetParent() && !FLoading && !GetComponentState().Contains(csDestroying);
  if (!HandleAllocated()) {
    FAppBarRegistered = false;
    FAppBarOwner = nullptr;
    return;
  }
  const HWND h = GetHandle();
  APPBARDATA data;
  data.hWnd = h;
  if (wanted != FAppBarRegistered) {
    FAppBarRect = TRect();
    if (wanted) {
      FAppBarRegistered = SHAppBarMessage(ABM_NEW, data) != 0;
      if (FAppBarRegistered) {
        // A bar of the desktop has no entry in the task bar: no owner, a tool window.
        FAppBarOwner = reinterpret_cast<HWND>(GetWindowLongPtr(h, GWLP_HWNDPARENT));
        SetWindowLongPtr(h, GWLP_HWNDPARENT, 0);
        SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | LONG(WS_EX_TOOLWINDOW));
      }
    } else {
      SHAppBarMessage(ABM_REMOVE, data);
      FAppBarRegistered = false;
      // The window's owner and its own tool-window choice come back.
      if (FAppBarOwner && IsWindow(FAppBarOwner) && !GetWindowLongPtr(h, GWLP_HWNDPARENT))
        SetWindowLongPtr(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(FAppBarOwner));
      FAppBarOwner = nullptr;
      TCreateParams params;
      CreateParams(params);
      const LONG ex = GetWindowLong(h, GWL_EXSTYLE);
      SetWindowLong(h, GWL_EXSTYLE, (ex & ~LONG(WS_EX_TOOLWINDOW)) | (LONG(params.ExStyle) & LONG(WS_EX_TOOLWINDOW)));
    }
  }
  if (!FAppBarRegistered) return;
  // Toolbar edges are left, right, top, bottom; the shell numbers them left, top, right, bottom.
  static constexpr UINT ShellEdge[4] = {ABE_LEFT, ABE_RIGHT, ABE_TOP, ABE_BOTTOM};
  const TRect m = GetMagnetMargins();
  TRect bar = FToolBar->CalculateRect(TSize(GetWidth(), GetHeight()));
  // Across the bar only: the body keeps to the screen edge and spans it, the margins hang off the
  // far side (left and right edges lose the side margins, top and bottom the top and bottom ones).
  switch (FToolBar->GetEdge()) {
    case 0: bar.Right -= m.Left + m.Right; break;
    case 1: bar.Left += m.Left + m.Right; break;
    case 2: bar.Bottom -= m.Top + m.Bottom; break;
    default: bar.Top += m.Top + m.Bottom; break;
  }
  data.uEdge = ShellEdge[std::clamp(FToolBar->GetEdge(), 0, 3)];
  data.rc = bar;
  SHAppBarMessage(ABM_SETPOS, data);
  FAppBarRect = data.rc;
  FAppBarPositioning = true;
  try {
    TRect r = FAppBarRect;
    r.Inflate(m.Left, m.Top, m.Right, m.Bottom);
    SetBoundsRect(r);
  } catch (...) {
    FAppBarPositioning = false;
    throw;
  }
  FAppBarPositioning = false;
}

// ---- keyboard snapping

void TZSEKeyboardSnapHelper::Initialize() {
  if (!FHook) FHook = SetWindowsHookEx(WH_KEYBOARD, HookProc, nullptr, static_cast<DWORD>(GetCurrentThreadId()));
}

void TZSEKeyboardSnapHelper::Finalize() {
  if (FHook) UnhookWindowsHookEx(FHook);
  FHook = nullptr;
  FForm = nullptr;
  FWorkAreas.clear();
}

LRESULT TZSEKeyboardSnapHelper::HookProc(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && WParam == VK_LWIN) {
    if (LParam & (LPARAM(1) << 31)) {
      if (TZSEBaseForm* form = FForm) {
        FForm = nullptr;
        form->EndSystemMove();
      }
    } else if (!(LParam & (LPARAM(1) << 30)) && !FForm) {
      // A repeat of the held key keeps the move going: only a fresh press begins one.
      TWinControl* control = FindControl(GetActiveWindow());
      if (auto* form = dynamic_cast<TZSEBaseForm*>(control ? GetParentForm(control, true) : nullptr)) {
        FWorkAreas.clear();
        if (Screen)
          for (Integer i = 0; i < Screen->GetMonitorCount(); ++i)
            FWorkAreas.push_back(Screen->GetMonitors(i)->GetWorkareaRect());
        FForm = form;
        form->FSystemMove = true;
      }
    }
  }
  return CallNextHookEx(FHook, Code, WParam, LParam);
}

bool TZSEKeyboardSnapHelper::Match(const TRect& Rect, Integer& Edge, Integer& Monitor) {
  for (size_t i = 0; i < FWorkAreas.size(); ++i) {
    const TRect& area = FWorkAreas[i];
    if (area.Top != Rect.Top || area.Bottom != Rect.Bottom) continue;
    if (area.Left == Rect.Left || area.Right == Rect.Right) {
      Edge = area.Left == Rect.Left ? 0 : 1;
      Monitor = static_cast<Integer>(i);
      return true;
    }
  }
  return false;
}

void TZSEKeyboardSnapHelper::Forget(TZSEBaseForm* Form) {
  if (FForm == Form) FForm = nullptr;
}

void TZSEBaseForm::EndSystemMove() {
  if (!FSystemMove) return;
  FSystemMove = false;
  if (FToolBar->FDocked) {
    SetBoundsRect(FToolBar->CalculateRect(TSize(GetWidth(), GetHeight())));
    UpdateAppBar();
  }
}

void TZSEBaseForm::SystemMoveChanging(WINDOWPOS& Pos) {
  if ((Pos.flags & SWP_NOMOVE) && (Pos.flags & SWP_NOSIZE)) return;
  if (GetPlacementKind() != fpkNormal || FDocked || GetParent()) return;
  const TRect r(Pos.flags & SWP_NOMOVE ? GetLeft() : Pos.x, Pos.flags & SWP_NOMOVE ? GetTop() : Pos.y,
                (Pos.flags & SWP_NOMOVE ? GetLeft() : Pos.x) + (Pos.flags & SWP_NOSIZE ? GetWidth() : Pos.cx),
                (Pos.flags & SWP_NOMOVE ? GetTop() : Pos.y) + (Pos.flags & SWP_NOSIZE ? GetHeight() : Pos.cy));
  Integer edge = 0, monitor = -1;
  if (!TZSEKeyboardSnapHelper::Match(r, edge, monitor) || !(FToolBar->GetAllowedEdges() & (1 << edge))) return;
  // Floating at the edge. A form at no edge is never in the fixed mode, so docking holds no
  // application bar before the mode is set.
  DockToEdge(edge, monitor);
  if (!FToolBar->FDocked) return;
  FToolBar->SetPinMode(2);
  // The strip replaces the rectangle the desktop asked for.
  Pos.x = GetLeft();
  Pos.y = GetTop();
  Pos.cx = GetWidth();
  Pos.cy = GetHeight();
  Pos.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
}

void TZSEBaseForm::AdjustWindowPos(WINDOWPOS& Pos) {
  const bool noMove = Pos.flags & SWP_NOMOVE, noSize = Pos.flags & SWP_NOSIZE;
  if ((FMasterFormPin->IsEffective() || FToolBar->FDocked || FSystemMove) && !(noMove && noSize)) {
    const TRect wanted(noMove ? GetLeft() : Pos.x, noMove ? GetTop() : Pos.y,
                       (noMove ? GetLeft() : Pos.x) + (noSize ? GetWidth() : Pos.cx),
                       (noMove ? GetTop() : Pos.y) + (noSize ? GetHeight() : Pos.cy));
    TRect r = wanted;
    AdjustBounds(r);
    if (r.TopLeft() != wanted.TopLeft()) {
      Pos.x = r.Left;
      Pos.y = r.Top;
      Pos.flags &= ~SWP_NOMOVE;
    }
    if (r.Size() != wanted.Size()) {
      Pos.cx = r.Width();
      Pos.cy = r.Height();
      Pos.flags &= ~SWP_NOSIZE;
    }
  }
  if (!(Pos.flags & SWP_NOSIZE)) {
    Pos.cx = std::min(Pos.cx, MaxWindowSize);
    Pos.cy = std::min(Pos.cy, MaxWindowSize);
  }
}

void TZSEBaseForm::ChangeDpi(Integer DPI, const TRect* Suggested) {
  if (DPI <= 0) return;
  Integer renderDpi = DPI, display = 1, render = 1;
  if (TZSEManager* manager = TZSEManager::Instance())
    manager->GetDPI(DPI, FDocked || !GetScaled(), renderDpi, display, render);
  // The window shows at the render DPI; the content is drawn at the skin's own scale and zoomed up
  // to it. A docked form is drawn in its host's window at the content's DPI, with no zoom of its own.
  if (FDocked) {
    renderDpi = MulDiv(renderDpi, render, display);
    display = render = 1;
  }
  BeginPaint();
  try {
    const Integer before = FCurrentDpi;
    if (Suggested != nullptr) {
      // The window system scaled its suggestion by the monitor's DPI; the skin's may differ.
      TRect r = *Suggested;
      if (renderDpi != DPI)
        r = TRect(r.Left, r.Top, r.Left + MulDiv(r.Width(), renderDpi, DPI), r.Top + MulDiv(r.Height(), renderDpi, DPI));
      SetBoundsRect(r);
    } else if (renderDpi != before && before > 0 && !FDocked) {
      // Sizes are window pixels at the form's DPI: a new DPI scales them (the site places a docked form).
      SetBounds(GetLeft(), GetTop(), MulDiv(GetWidth(), renderDpi, before), MulDiv(GetHeight(), renderDpi, before));
    }
    ApplyScale(renderDpi, display, render);
    if (FRenderBuffer) FRenderBuffer->Resize(0, 0);
    // The forms docked into this one are drawn in its window: they follow its DPI.
    if (FCurrentDpi != before && Screen)
      for (Integer i = 0; i < Screen->GetFormCount(); ++i)
        if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i)); f && f != this && f->FDocked)
          if (TZSELayoutDockSite* site = f->GetDockSite(); site && site->GetForm() == this) f->ScaleForCurrentDpi();
  } catch (...) {
    EndPaint();
    InvalidateContent(TRect());
    throw;
  }
  EndPaint();
  InvalidateContent(TRect());
}

namespace {

// The DPI a form's window is shown at: its window's, else its monitor's.
Integer WindowDpi(TZSEBaseForm* Form) {
  if (Form->HandleAllocated()) return static_cast<Integer>(GetDpiForWindow(Form->GetHandle()));
  if (TMonitor* monitor = Screen ? Screen->MonitorFromRect(Form->GetBoundsRect()) : nullptr)
    return monitor->GetPixelsPerInch();
  return 96;
}

}  // namespace

TPoint TZSEBaseForm::ContentToScreen(const TPoint& P) {
  if (TZSELayoutDockSite* site = FDocked ? GetDockSite() : nullptr)
    if (auto* host = dynamic_cast<TZSEBaseForm*>(site->GetForm()))
      return host->ContentToScreen(TPoint(P.X + GetLeft(), P.Y + GetTop()));
  return ClientToScreen(ContentToClient(P));
}

TPoint TZSEBaseForm::ScreenToContent(const TPoint& P) {
  if (TZSELayoutDockSite* site = FDocked ? GetDockSite() : nullptr)
    if (auto* host = dynamic_cast<TZSEBaseForm*>(site->GetForm())) {
      const TPoint p = host->ScreenToContent(P);
      return TPoint(p.X - GetLeft(), p.Y - GetTop());
    }
  return ClientToContent(ScreenToClient(P));
}

void TZSEBaseForm::ScaleForCurrentDpi() {
  TZSELayoutDockSite* site = FDocked ? GetDockSite() : nullptr;
  auto* host = site ? dynamic_cast<TZSEBaseForm*>(site->GetForm()) : nullptr;
  TMonitor* toolbarMonitor = nullptr;
  if (FToolBar->FDocked && Screen)
    for (Integer i = 0, number = FToolBar->GetResolvedMonitor(); i < Screen->GetMonitorCount(); ++i)
      if (Screen->GetMonitors(i)->GetMonitorNum() == number) toolbarMonitor = Screen->GetMonitors(i);
  Integer dpi = 96;
  if (GetScaled() && toolbarMonitor)
    dpi = toolbarMonitor->GetPixelsPerInch();
  else if (host)  // drawn inside its host, at the DPI the host is shown at
    dpi = TZSEDesigner::IsDesigning() ? TZSEDesigner::GetDesignDpi() : WindowDpi(host);
  else if (TZSEDesigner::IsDesigning())
    dpi = TZSEDesigner::GetDesignDpi();
  else if (GetScaled())
    dpi = WindowDpi(this);
  ChangeDpi(dpi, nullptr);
}

void TZSEBaseForm::HandleNotification(Integer Code, NativeInt Argument) {
  if (Code == ZSEFormNotifyLayoutReset) {
    if (FLoading) ScaleForCurrentDpi();
    ValidateState();
  }
  // Sent by nothing of the engine itself: an auto-hide toolbar hides, the form goes back to its
  // anchors and its pinned forms follow.
  if (Code == ZSEFormNotifyShowEligible) {
    if (FToolBar->FDocked && FToolBar->FPinMode == 0) HideToolbar();
    ApplyPlaceAnchors();
    AdjustPinnedForms();
    InvalidateContent();
  }
  if (Code == ZSEFormNotifyResizing) BeginAnchorTracking();
  if (Code == ZSEFormNotifyResized) EndAnchorTracking();
  if (Code == ZSEFormNotifyColorsApplied) {
    InvalidateContent(TRect());
    ColorsApplied();
  }
  // A loading skin holds no strip; the loaded one takes it again.
  if (Code == ZSEFormNotifySkinLoaded)
    if (TZSEManager* manager = TZSEManager::Instance()) {
      FAlphaBlend->BeginUpdate();
      FAlphaBlend->SetOptions(manager->GetFormAlphaBlendOptions());
      FAlphaBlend->SetValue(manager->GetFormAlphaBlendValue());
      FAlphaBlend->EndUpdate();
    }
  if (Code == ZSEFormNotifySkinUnloading || Code == ZSEFormNotifySkinLoaded) {
    HandleLoadNotification(Code);
    UpdateAppBar();
  }
}

void TZSEBaseForm::HandleLoadNotification(Integer Code) {
  if (Code == ZSEFormNotifySkinUnloading && !FLoading) {
    FLoading = true;
    // The next skin starts from the normal bounds; an unload shows no form, so no Restore.
    if (GetPlacementKind() == fpkMaximized) RestorePlacement(FRestoredBounds.TopLeft(), nullptr);
    UpdateVisibility();
    BeginPaint();
    if (FRenderBuffer) FRenderBuffer->Resize(0, 0);
  } else if (Code == ZSEFormNotifySkinLoaded && FLoading) {
    FLoading = false;
    FPresented = false;
    ScaleForCurrentDpi();
    // A form that stays hidden is drawn whole when it shows (the show draws it, or its first
    // paint the area left invalid): a skin has dozens of forms and shows a few. One about to show
    // again is drawn and presented first, so that its window never shows the last skin.
    if (GetVisible() || FDocked || ShouldBeVisible())
      UpdateContent(true);
    else
      InvalidateContent(TRect());
    EndPaint();
    // The forms the load hid come back, and a toolbar takes its strip on today's screens.
    UpdateVisibility();
    ApplyBounds();
  }
}

void TZSEBaseForm::InvalidateContent(const TRect& R) {
  // A docked form has no window of its own: its host draws it inside the site.
  if (FDocked) {
    if (TZSELayoutDockSite* site = GetDockSite())
      if (auto* host = dynamic_cast<TZSEBaseForm*>(site->GetForm())) {
        // The site's area is in the host's content units; a site not laid out yet has none.
        if (site->GetBounds().IsEmpty())
          host->InvalidateContent();
        else
          host->InvalidateContentArea(site->GetBounds());
      }
    return;
  }
  const TRect client = GetClientRect();
  const TRect r = R.IsEmpty() ? client : R;
  FInvalid = FInvalid.IsEmpty() ? r : UnionRect(FInvalid, r);
  if (FPaintLock == 0 && HandleAllocated()) ::InvalidateRect(GetHandle(), &r, 0);
}

void TZSEBaseForm::InvalidateContentArea(const TRect& R) {
  if (R.IsEmpty()) return;
  const TPoint a = ContentToClient(R.TopLeft()), b = ContentToClient(R.BottomRight());
  // Rounding must not lose the last pixel column or row of a zoomed rectangle.
  InvalidateContent(TRect(a.X, a.Y, b.X + FDisplayScale, b.Y + FDisplayScale));
}

TRect TZSEBaseForm::GetContentRect() const {
  const TRect client = GetClientRect();
  const TRect f = GetContentFrame();
  return TRect(-f.Left, -f.Top, MulDiv(client.Width(), FRenderScale, FDisplayScale) + f.Right,
               MulDiv(client.Height(), FRenderScale, FDisplayScale) + f.Bottom);
}

TRect TZSEBaseForm::GetContentBody() const {
  const TRect m = GetMagnetMargins();
  TRect body = GetContentRect();
  body.Inflate(-MulDiv(m.Left, FRenderScale, FDisplayScale), -MulDiv(m.Top, FRenderScale, FDisplayScale),
               -MulDiv(m.Right, FRenderScale, FDisplayScale), -MulDiv(m.Bottom, FRenderScale, FDisplayScale));
  return body;
}

TRect TZSEBaseForm::GetContentFrame() const {
  TRect margins, frame;
  CalculateMargins(margins, frame);
  return frame;
}

TRect TZSEBaseForm::GetMagnetMargins() const {
  TRect margins, frame;
  CalculateMargins(margins, frame);
  return margins;
}

TRect TZSEBaseForm::GetBodyOffsets() const {
  const Integer dpi = FCurrentDpi > 0 ? FCurrentDpi : 96;
  const TRect o = FMagnetRectOffsets;
  return TRect(MulDiv(o.Left, dpi, 96), MulDiv(o.Top, dpi, 96), MulDiv(o.Right, dpi, 96), MulDiv(o.Bottom, dpi, 96));
}

void TZSEBaseForm::CalculateMargins(TRect& Margins, TRect& Frame) const {
  const Integer dpi = FCurrentDpi > 0 ? FCurrentDpi : 96;
  const Integer b = MulDiv(FBorderWidth, dpi, 96);
  Margins = GetBodyOffsets();
  Frame = TRect();
  switch (GetPlacementKind()) {
    case fpkToolBar: {
      // Edges: 0 left, 1 right, 2 top, 3 bottom. The border goes beyond every side but the one
      // facing away from the edge.
      const Integer edge = std::clamp(FToolBar->FEdge, 0, 3);
      if (edge != 1) Margins.Left += b;
      if (edge != 0) Margins.Right += b;
      if (edge != 3) Margins.Top += b;
      if (edge != 2) Margins.Bottom += b;
      // The content moves out across the edge as a whole: the side facing away comes in by as
      // much, so the content keeps its size across the edge.
      Frame = Margins;
      switch (edge) {
        case 0:
          Frame.Right = -Frame.Left;
          break;
        case 1:
          Frame.Left = -Frame.Right;
          break;
        case 2:
          Frame.Bottom = -Frame.Top;
          break;
        default:
          Frame.Top = -Frame.Bottom;
          break;
      }
      Margins = TRect(Margins.Left - Frame.Left, Margins.Top - Frame.Top, Margins.Right - Frame.Right,
                      Margins.Bottom - Frame.Bottom);
      break;
    }
    case fpkMaximized: {
      Margins = TRect(Margins.Left + b, Margins.Top + b, Margins.Right + b, Margins.Bottom + b);
      // A zoomed form rounds its last pixel outwards on every side.
      const Integer f =
          -FMaximizedFrame + (FDisplayScale != FRenderScale ? MulDiv(1, FDisplayScale, FRenderScale) - 1 : 0);
      Frame = TRect(f + Margins.Left, f + Margins.Top, f + Margins.Right, f + Margins.Bottom);
      break;
    }
    default:
      break;
  }
}

void TZSEBaseForm::SetMagnetRectOffsets(const TRect& Value) {
  const TRect v(std::max(0, Value.Left), std::max(0, Value.Top), std::max(0, Value.Right), std::max(0, Value.Bottom));
  if (v == FMagnetRectOffsets) return;
  FMagnetRectOffsets = v;
  CheckContentRect();
}

void TZSEBaseForm::SetBorderWidth(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  CheckContentRect();
}

void TZSEBaseForm::UpdateMaximizedFrame() {
  if (!HandleAllocated()) {
    SetMaximizedFrame(0);
    return;
  }
  if (!IsZoomed(GetHandle())) return;
  // Measured on a maximized window: what of it lies beyond the work area.
  TRect r;
  MONITORINFO info;
  if (!GetWindowRect(GetHandle(), r) || !GetMonitorInfo(MonitorFromRect(r, MONITOR_DEFAULTTONEAREST), info)) return;
  SetMaximizedFrame(std::max(0, info.rcWork.Left - r.Left));
}

void TZSEBaseForm::SetMaximizedFrame(Integer Value) {
  if (Value == FMaximizedFrame) return;
  FMaximizedFrame = Value;
  CheckContentRect();
}

void TZSEBaseForm::CheckContentRect() {
  const TRect r = GetContentRect();
  if (r == FLastContentRect) return;
  FLastContentRect = r;
  ContentRectChanged();
}

void TZSEBaseForm::SetZoom(Integer DisplayScale, Integer RenderScale) { ApplyScale(FCurrentDpi, DisplayScale, RenderScale); }

void TZSEBaseForm::ApplyScale(Integer Dpi, Integer DisplayScale, Integer RenderScale) {
  if (Dpi <= 0 || DisplayScale < 1 || RenderScale < 1) return;
  const bool zoomChanged = DisplayScale != FDisplayScale || RenderScale != FRenderScale;
  if (!zoomChanged && Dpi == FCurrentDpi) return;
  FCurrentDpi = Dpi;
  FDisplayScale = DisplayScale;
  FRenderScale = RenderScale;
  // The zoom buffer holds memory only while it is needed.
  if (FDisplayScale == FRenderScale) {
    Free(FZoomBuffer);
    FZoomBuffer = nullptr;
  } else if (!FZoomBuffer) {
    FZoomBuffer = TZSERenderBuffer::New(0, 0);
  }
  // Once for both: the content takes the DPI they give together.
  DpiApplied();
  if (zoomChanged) {
    FPresented = false;
    UpdateContent(true);
  }
}

void TZSEBaseForm::UpdateContent(bool Full) {
  if (!CanPaint()) return;
  BeginPaint();
  try {
    TRect client = GetClientRect();
    client.Right = client.Left + std::min(client.Width(), MaxWindowSize);
    client.Bottom = client.Top + std::min(client.Height(), MaxWindowSize);
    if (FZoomBuffer && (FZoomBuffer->GetWidth() != client.Width() || FZoomBuffer->GetHeight() != client.Height())) {
      FZoomBuffer->Resize(client.Width(), client.Height());
      FPresented = false;
      Full = true;
    }
    // A zoom step: Step.X window pixels show Step.Y content pixels exactly. A zoomed buffer holds
    // whole steps, so that any run of steps stretches onto the pixels the whole stretch gives them.
    const Integer g = std::gcd(FDisplayScale, FRenderScale);
    const TPoint step(FDisplayScale / g, FRenderScale / g);
    const auto toContent = [&](Integer V) { return (V + step.X - 1) / step.X * step.Y; };
    const TRect render(0, 0, toContent(client.Width()), toContent(client.Height()));
    if (!FRenderBuffer) FRenderBuffer = TZSERenderBuffer::New(0, 0);
    if (FRenderBuffer->GetWidth() != render.Width() || FRenderBuffer->GetHeight() != render.Height()) {
      FRenderBuffer->Resize(render.Width(), render.Height());
      Full = true;
    }
    // Invalid areas are kept in window pixels; a zoomed form draws the whole steps they touch.
    if (Full) FInvalid = client;
    const TRect dirty = IntersectRect(FInvalid, client);
    FInvalid = TRect();
    TRect area = dirty;
    if (FZoomBuffer && !dirty.IsEmpty())
      area = IntersectRect(TRect(dirty.Left / step.X * step.Y, dirty.Top / step.X * step.Y, toContent(dirty.Right),
                                 toContent(dirty.Bottom)),
                           render);
    // The whole buffer counts as drawn (its shape follows) even where a maximized window lies
    // beyond the work area: only the body there is drawn, the rest is never seen.
    const bool whole = area == render;
    if (GetWindowState() == wsMaximized && !area.IsEmpty()) area = IntersectRect(area, GetContentBody());
    if (!area.IsEmpty() && !FRenderBuffer->Empty()) {
      TZSERenderBufferClipState clip{};
      if (FRenderBuffer->ClipPush(area, clip)) {
        FRenderBuffer->ResetRect(area);
        const TPoint slide = FZoomBuffer ? TPoint() : FSlideOffset;
        const TPoint origin = FRenderBuffer->MoveOrigin(slide.X, slide.Y);
        try {
          PaintLayout(FRenderBuffer);
        } catch (...) {
          FRenderBuffer->RestoreOrigin(origin);
          FRenderBuffer->ClipPop(clip);
          throw;
        }
        FRenderBuffer->RestoreOrigin(origin);
        // What lies under the master stays clear, so the master's own edge shows over the form.
        TRect under = FMasterFormPin->GetMasterOverlap();
        if (!under.IsEmpty()) {
          if (FZoomBuffer)
            under = TRect(MulDiv(under.Left, FRenderScale, FDisplayScale), MulDiv(under.Top, FRenderScale, FDisplayScale),
                          MulDiv(under.Right, FRenderScale, FDisplayScale),
                          MulDiv(under.Bottom, FRenderScale, FDisplayScale));
          under = IntersectRect(under, area);
          if (!under.IsEmpty()) FRenderBuffer->ResetRect(under);
        }
        FRenderBuffer->ClipPop(clip);
      }
      FPresented = false;
      if (FZoomBuffer && !FZoomBuffer->Empty()) StretchIntoZoomBuffer(whole ? render : area, step);
      if (whole) UpdateWindowShape(GetShownBuffer());
    }
  } catch (...) {
    EndPaint();
    throw;
  }
  EndPaint();
}

void TZSEBaseForm::StretchIntoZoomBuffer(const TRect& Area, const TPoint& Step) {
  const TRect render(0, 0, FRenderBuffer->GetWidth(), FRenderBuffer->GetHeight());
  const auto toWindow = [&](const TRect& R) {
    return TRect(R.Left / Step.Y * Step.X, R.Top / Step.Y * Step.X, R.Right / Step.Y * Step.X, R.Bottom / Step.Y * Step.X);
  };
  if (FSlideOffset != TPoint() || Area == render) {
    // Whole: shifted by a running slide, the rest of the window left clear.
    FZoomBuffer->ResetRect(TRect(0, 0, FZoomBuffer->GetWidth(), FZoomBuffer->GetHeight()));
    TRect dest = toWindow(render);
    dest.Offset(FSlideOffset.X, FSlideOffset.Y);
    FZoomBuffer->StretchBuffer(FRenderBuffer, render, dest, true);
    return;
  }
  // Only the steps drawn, from a source two steps wider on each side: the filter's samples at the
  // edges are those of the whole stretch, and what it makes of the margin is clipped away.
  const TRect source = IntersectRect(
      TRect(Area.Left - 2 * Step.Y, Area.Top - 2 * Step.Y, Area.Right + 2 * Step.Y, Area.Bottom + 2 * Step.Y), render);
  TZSERenderBufferClipState clip{};
  if (!FZoomBuffer->ClipPush(toWindow(Area), clip)) return;
  FZoomBuffer->ResetRect(toWindow(Area));
  try {
    FZoomBuffer->StretchBuffer(FRenderBuffer, source, toWindow(source), true);
  } catch (...) {
    FZoomBuffer->ClipPop(clip);
    throw;
  }
  FZoomBuffer->ClipPop(clip);
}

void TZSEBaseForm::EndPaint() {
  if (--FPaintLock > 0) return;
  FPaintLock = 0;
  if (!FInvalid.IsEmpty()) {
    if (HandleAllocated()) ::InvalidateRect(GetHandle(), &FInvalid, 0);
    return;
  }
  TZSERenderBuffer* shown = GetShownBuffer();
  if (!FPresented && shown && !shown->Empty() && UseLayeredWindow() && HandleAllocated() && !IsIconic(GetHandle())) {
    PresentLayered(shown);
    FPresented = true;
  }
}

void TZSEBaseForm::PaintToDC(HDC DC) {
  UpdateContent(false);
  TZSERenderBuffer* shown = GetShownBuffer();
  if (!shown || shown->Empty()) return;
  // No BeginAccess here: the copy writes fills the buffer still owes into the window alone.
  if (GetControlState().Contains(csPaintCopy)) {
    // A copy (a snapshot of several forms) goes over what lies there: the margins stay clear.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(DC, 0, 0, shown->GetWidth(), shown->GetHeight(), shown->GetDC(), 0, 0, shown->GetWidth(),
               shown->GetHeight(), blend);
  } else {
    BitBlt(DC, 0, 0, shown->GetWidth(), shown->GetHeight(), shown->GetDC(), 0, 0, SRCCOPY);
  }
  FPresented = true;
}

void TZSEBaseForm::UpdateWindowShape(TZCLDib* Image) {
  if (!HandleAllocated()) return;
  const HWND h = GetHandle();
  const bool layered = UseLayeredWindow();
  const LONG exStyle = GetWindowLong(h, GWL_EXSTYLE);
  if (((exStyle & LONG(WS_EX_LAYERED)) != 0) != layered)
    SetWindowLong(h, GWL_EXSTYLE, layered ? (exStyle | LONG(WS_EX_LAYERED)) : (exStyle & ~LONG(WS_EX_LAYERED)));
  Byte state = layered ? 2 : 0;
  if (layered || GetParent() || GetParentWindow()) {
    if (FWindowShapeState & 1) SetWindowRgn(h, nullptr, 1);
  } else {
    SetWindowRgn(h, ZSECreateRegionFromAlpha(Image), 1);
    RedrawWindow(h, nullptr, nullptr, RDW_ALLCHILDREN | RDW_INVALIDATE);
    state |= 1;
  }
  SetWindowShapeState(state);
}

void TZSEBaseForm::PresentLayered(TZCLDib* Image) {
  if (!HandleAllocated() || !Image) return;
  TRect r;
  GetWindowRect(GetHandle(), r);
  // No BeginAccess here: the window takes the pixels itself and writes fills the buffer still
  // owes into its own pixels only.
  UpdateLayeredWindowAlpha(GetHandle(), Image->GetDC(), TRect(r.TopLeft(), Image->GetWidth(), Image->GetHeight()),
                           FAlphaValue);
}

void TZSEBaseForm::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  Params.Style &= ~(WS_CLIPCHILDREN | WS_THICKFRAME);
  if (Params.Style & WS_CHILD) {
    Params.Style &= ~WS_CAPTION;
    return;
  }
  Params.Style = (Params.Style & ~WS_CAPTION) | WS_POPUP;
  if (UseLayeredWindow()) Params.ExStyle |= WS_EX_LAYERED;
  if (IsStayOnTop())
    Params.ExStyle |= WS_EX_TOPMOST;
  else
    Params.ExStyle &= ~WS_EX_TOPMOST;
  if (FMasterForm) {
    // Owned by the master's window: no taskbar button of its own, kept above the master.
    Params.WndParent = FMasterForm->GetHandle();
    Params.ExStyle &= ~WS_EX_APPWINDOW;
  }
}

void TZSEBaseForm::DestroyWindowHandle() {
  // A form outlives its master: it goes on showing on its own, not with the master's window.
  if (HandleAllocated() && GetComponentState().Contains(csDestroying) && Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i)
      if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i));
          f && f->FMasterForm == this && f->HandleAllocated() && GetWindow(f->GetHandle(), GW_OWNER) == GetHandle())
        SetWindowLongPtr(f->GetHandle(), GWLP_HWNDPARENT, 0);
  TForm::DestroyWindowHandle();
}

void TZSEBaseForm::CreateWnd() {
  TForm::CreateWnd();
  // A new window holds none of the content yet.
  FPresented = false;
  InvalidateContent();
}

void TZSEBaseForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_NCHITTEST:
      // The form decides itself where it is moved or sized.
      Message.Result = HTCLIENT;
      return;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (Message.WParam) {
        if (!GetDocked()) PaintToDC(reinterpret_cast<HDC>(Message.WParam));
      } else {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(GetHandle(), ps);
        try {
          if (UseLayeredWindow())
            UpdateContent(false);
          else
            PaintToDC(dc);
        } catch (...) {
          ::EndPaint(GetHandle(), ps);
          throw;
        }
        ::EndPaint(GetHandle(), ps);
      }
      Message.Result = 0;
      return;
    case WM_WINDOWPOSCHANGING:
      if (Message.LParam) {
        WINDOWPOS& pos = *reinterpret_cast<WINDOWPOS*>(Message.LParam);
        // Shown only through the form's own visibility, never by the window system behind it.
        if ((pos.flags & SWP_SHOWWINDOW) && !GetVisible()) pos.flags = (pos.flags & ~SWP_SHOWWINDOW) | SWP_HIDEWINDOW;
        if (FSystemMove) SystemMoveChanging(pos);
        AdjustWindowPos(pos);
      }
      break;
    case WM_SYSCOMMAND:
      // The desktop's own minimize (a shortcut) asks too.
      if ((Message.WParam & 0xFFF0) == SC_MINIMIZE && !CanMinimize()) {
        Message.Result = 0;
        return;
      }
      if ((Message.WParam & 0xFFF0) == SC_MAXIMIZE) {
        if (GetWindowState() != wsMaximized) ToggleMaximize();
        Message.Result = 0;
        return;
      }
      if ((Message.WParam & 0xFFF0) == SC_RESTORE) {
        if (HandleAllocated() && IsIconic(GetHandle())) {
          TForm::WndProc(Message);
          if (IsZoomed(GetHandle())) SetFocusedControl(this);
          ApplyPlaceAnchors();
        } else {
          Restore();
          if (FSystemMove) TForm::WndProc(Message);
        }
        Message.Result = 0;
        return;
      }
      break;
    case WM_MOUSEMOVE:
      // The window system repeats a move at an unchanged position (after a repaint or a grab).
      if (Message.LParam == FLastMouseMove) {
        Message.Result = 0;
        return;
      }
      FLastMouseMove = Message.LParam;
      break;
    case WM_DPICHANGED:
      // A docked form's own window lies wherever the site puts it: the host's DPI holds.
      if (FDocked)
        ScaleForCurrentDpi();
      else
        ChangeDpi(LOWORD(Message.WParam), reinterpret_cast<const TRect*>(Message.LParam));
      Message.Result = 0;
      return;
    case ZSEMessageNotify:
      // A notice posted rather than sent (the editor's first show, a broadcast that is not
      // synchronous) arrives here; a sent one calls Notify directly.
      Notify(static_cast<Integer>(Message.WParam), static_cast<NativeInt>(Message.LParam));
      Message.Result = 0;
      return;
    case ZSEMessageAppActivate:
      GetAlphaBlendAnimation()->SetApplicationActive(Message.WParam != 0);
      // An auto-hide toolbar leaves its edge when the program loses the user; its arrow brings it back.
      if (!Message.WParam && FToolBar->GetDocked() && FToolBar->GetPinMode() == 0 && GetVisible() &&
          !TZSEDesigner::IsDesigning())
        HideToolbar();
      break;
    default:
      break;
  }
  if (Message.Msg == WM_ACTIVATEAPP)
    if (TZSEManager* manager = TZSEManager::Instance()) manager->ApplicationActivated(Message.WParam != 0);
  if (Message.Msg == WM_DESTROY && FAppBarRegistered) {
    APPBARDATA data;
    data.hWnd = GetHandle();
    SHAppBarMessage(ABM_REMOVE, data);
    FAppBarRegistered = false;
    FAppBarOwner = nullptr;
  }
  TForm::WndProc(Message);
  if (Message.Msg == WM_SIZE) {
    if (UseLayeredWindow()) UpdateWindowShape(nullptr);
    UpdateMaximizedFrame();
    CheckContentRect();
    // A minimize or restore by the desktop changes the state the form announces.
    Notify(ZSEFormNotifyRelayout);
  }
  if (Message.Msg == CM_VISIBLECHANGED) UpdateAppBar();
  // Moved as the window system reports it (a batch of glued forms moves this way too).
  if (Message.Msg == WM_WINDOWPOSCHANGED) {
    if (FAnchorTracking > 0) CaptureAnchors();
    AdjustPinnedForms();
  }
  // Another monitor set or resolution: the form goes back to the screen edges it kept to.
  if (Message.Msg == WM_DISPLAYCHANGE) {
    UpdateMaximizedFrame();
    ApplyPlaceAnchors();
    Notify(3);
  }
  // Forms attached to this one show and hide with its window.
  if (Message.Msg == CM_VISIBLECHANGED && Screen)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i)
      if (auto* f = dynamic_cast<TZSEBaseForm*>(Screen->GetForms(i)); f && f->GetMasterForm() == this) f->UpdateVisibility();
}
