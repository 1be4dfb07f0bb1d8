/*
 * Measures, places and paints hint popups and runs the timers that open and close them.
 * CalcHintRect lays the text out at the window's font and DPI, a caller positions the resulting
 * rectangle, and ActivateHintData fits it to the monitor and shows the window without activating
 * it. Paint lays the text out again inside the margins that CalcHintRect added, so both must use
 * the same numbers. The controller drives this from Update: one timer serves first as the delay
 * and then as the hide pause, told apart by FShown, while a second one polls for reasons to close
 * early.
 */
#include "zcl/ui/ZCL.UI.HintWindow.h"

#include <algorithm>

#include "os/OS.Input.h"
#include "os/OS.Regions.h"
#include "os/OS.Windows.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

// ---- TZCLStyleHint ----------------------------------------------------------------------------

void TZCLStyleHint::DeclareProperties(TClassDeclaration<TZCLStyleHint>& D) {
  // The number is the colour slot handed to the shared getter and setter. InitializeResources and
  // the named accessors use the same slots, so all three must be renumbered together.
  D.Property(u"ColorBorder", 0, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent1", 1, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorContent2", 2, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorText", 3, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZCLStyleHint::InitializeResources() {
  GetColor(0)->InitializeAsRef(u"Hint.Colors.Border", false);
  GetColor(1)->InitializeAsRef(u"Hint.Colors.Background1", false);
  GetColor(2)->InitializeAsRef(u"Hint.Colors.Background2", false);
  GetColor(3)->InitializeAsRef(u"Hint.Colors.Text", false);
}

HRGN TZCLStyleHint::CreateRegion(const TRect& Rect) const {
  if (FRadius <= 0) return nullptr;
  // Starts one pixel in at the left and top, as the rounded frame in Draw does. FRadius is passed
  // as the full width and height of the corner ellipse.
  return CreateRoundRectRgn(Rect.Left + 1, Rect.Top + 1, Rect.Right, Rect.Bottom, FRadius, FRadius);
}

void TZCLStyleHint::Draw(TCanvas* Canvas, const TRect& Rect) {
  FillGradientAlpha(Canvas, Rect, GetColorContent1()->GetValue(), GetColorContent2()->GetValue(), true);
  const TColor border = GetColorBorder()->GetAsColor();
  if (FRadius <= 0) {
    DrawFrame(Canvas, Rect, border);
    return;
  }
  // Without a clear brush RoundRect would fill its inside and cover the gradient.
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  Canvas->GetPen()->SetColor(border);
  Canvas->RoundRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1, 2 * FRadius, 2 * FRadius);
  Canvas->RoundRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1, FRadius, FRadius);
}

namespace {

// The bits are mapped one by one because the code and the style set order them differently; a
// plain cast would swap bold and italic.
TFontStyles FontStylesOfCode(Integer Code) {
  TFontStyles styles;
  if (Code & zcFontStyleItalic) styles.Include(fsItalic);
  if (Code & zcFontStyleBold) styles.Include(fsBold);
  if (Code & zcFontStyleUnderline) styles.Include(fsUnderline);
  if (Code & zcFontStyleStrikeOut) styles.Include(fsStrikeOut);
  return styles;
}

}  // namespace

String HintFontText(const TFont* Font) { return zcFontToString(Font); }

TZCLHintData InitHintInfo() {
  TZCLHintData data;
  data.Delay = Application ? Application->GetHintPause() : 500;
  return data;
}

// ---- TZCLHintWindow ---------------------------------------------------------------------------

TZCLHintWindow::TZCLHintWindow(TComponent* AOwner)
    : THintWindow(AOwner),
      FStyle(Create<TZCLStyleHint>(static_cast<TObject*>(this))),
      FLayout(new TZCLTextLayout(GetFont())) {
  // Width wraps the text but height does not cut it, which is why CalcHintRect can pass a height
  // of 2 and still measure every line.
  FLayout->SetOptions(tloNoHeightLimit | tloWordWrap);
  SetDoubleBuffered(true);
}

TZCLHintWindow::~TZCLHintWindow() {
  Free(FLayout);
  Free(FStyle);
}

const TMessageTable& TZCLHintWindow::MessageTable() {
  static const TMessageTable table(
      &inherited::MessageTable(),
      {VCL_MESSAGE(CM_TEXTCHANGED, &TZCLHintWindow::CMTextChanged),
       VCL_MESSAGE(WM_NCHITTEST, &TZCLHintWindow::WMNCHitTest),
       VCL_MESSAGE(WM_MOUSEWHEEL, &TZCLHintWindow::WMMouseWheel), VCL_MESSAGE(WM_SIZE, &TZCLHintWindow::WMSize)});
  return table;
}

void TZCLHintWindow::AfterConstruction() {
  inherited::AfterConstruction();
  // The DPI comes before the font, since UpdateFont scales the screen's hint font to the current
  // PPI.
  SetTargetDPI(Screen ? Screen->GetPixelsPerInch() : GetSystemDPI());
  UpdateFont(u"");
}

void TZCLHintWindow::SetTargetDPI(Integer DPI) {
  if (DPI <= 0 || DPI == GetCurrentPPI()) return;
  // Scales by the ratio of new to old DPI, 144 / 96 for instance. The font changes with it, so the
  // layout must be refreshed.
  ChangeScale(DPI, GetCurrentPPI(), true);
  FLayout->Refresh();
  FStyle->SetTargetDPI(DPI);
}

void TZCLHintWindow::SetHintText(const String& Text, void*) {
  FLayout->SetText(Text, TZCLTextFormatSettings::Formatted());
}

void TZCLHintWindow::UpdateFont(const String& FontText) {
  TFont* font = GetFont();
  // An empty name or a height of 0 in the text keeps the font's present value, while colour and
  // style are replaced in either case.
  if (!FontText.empty()) {
    String name;
    Integer color = 0, height = 0, style = 0;
    zcStringToFont(FontText, name, color, height, style);
    if (!name.empty()) font->SetName(name);
    font->SetColor(static_cast<TColor>(color));
    if (height != 0) font->SetHeight(height);
    font->SetStyle(FontStylesOfCode(style));
  } else if (Screen && Screen->GetHintFont()) {
    font->Assign(Screen->GetHintFont());
    const Integer system = GetSystemDPI();
    // The screen's hint font is sized for the system DPI. With a system at 144 and a window at
    // 192, a height of -18 goes to -12 at 96 and then to -24.
    if (system != GetCurrentPPI())
      font->SetHeight(ScaleByDPI(UnscaleByDPI(font->GetHeight(), system), GetCurrentPPI()));
  }
  FLayout->Refresh();
}

Integer TZCLHintWindow::MaxHintWidth() const { return (Screen ? Screen->GetWidth() : 1920) / 3; }

TRect TZCLHintWindow::CalcHintRect(Integer MaxWidth, const String& AHint, void* AData) {
  TZCLMeasureCanvas canvas;
  canvas.GetFont()->Assign(GetFont());
  FLayout->SetBounds(TRect(0, 0, MaxWidth, 2));
  SetHintText(AHint, AData);
  FLayout->Calculate(&canvas);
  const TSize size = FLayout->MeasureSize();
  const Integer dpi = GetCurrentPPI();
  // The height is 4 less than text plus margins; ActivateHintData adds the 4 back. At 96 DPI a
  // text of 100 x 20 gives 116 x 26 here and a window of 116 x 30, which leaves Paint exactly 100
  // x 20.
  return TRect(0, 0, size.cx + 2 * ScaleByDPI(8, dpi), size.cy + 2 * ScaleByDPI(5, dpi) - 4);
}

void TZCLHintWindow::ActivateHint(TRect Rect, const String& AHint) { ActivateHintData(Rect, AHint, nullptr); }

void TZCLHintWindow::ActivateHintData(TRect Rect, const String& AHint, void* AData) {
  // The same text again: nothing to redo (no flicker on repeated calls).
  if (AHint == GetCaption() && HandleAllocated() && IsWindowVisible(GetHandle())) return;
  TMonitor* monitor = MonitorFromPointSafe(Rect.TopLeft());
  // The caller measured at the old DPI, so on a monitor with another one the size is taken anew
  // and just the top-left corner is kept.
  if (monitor && monitor->GetPixelsPerInch() != GetCurrentPPI()) {
    SetTargetDPI(monitor->GetPixelsPerInch());
    const TRect size = CalcHintRect(MaxHintWidth(), AHint, AData);
    Rect = TRect(Rect.Left, Rect.Top, Rect.Left + size.Width(), Rect.Top + size.Height());
  }
  SetCaption(AHint);
  // Must follow SetCaption: that triggers CMTextChanged, which sets the text with null data and
  // would otherwise discard AData.
  SetHintText(AHint, AData);
  Rect.Bottom += 4;
  const Integer width = Rect.Width(), height = Rect.Height();
  Integer x = Rect.Left, y = Rect.Top;
  if (monitor) {
    const TRect area = monitor->GetBoundsRect();
    // The left edge is applied last, so a hint wider than the monitor starts at its left. On a
    // monitor from 0 to 1920, a hint 200 wide at 1800 moves to 1720.
    x = std::max(std::min(x, area.Right - width), area.Left);
    if (y + height > area.Bottom) {
      // Below the monitor's bottom: above the cursor instead.
      const TPoint cursor = GetMouseCursorPos();
      y = cursor.Y - GetCursorSize().cy / 2 - height;
    }
    y = std::max(y, area.Top);
  }
  SetBounds(x, y, width, height);
  HandleNeeded();
  SetVisible(true);
  // SWP_NOACTIVATE leaves the owning form active; the controller's watchdog would otherwise take
  // the lost activation as a reason to close the hint.
  SetWindowPos(GetHandle(), HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
  Update();
}

void TZCLHintWindow::ShowHintAt(const String& Text, const TRect& Rect, Byte AlignHorz, Byte AlignVert) {
  // Set first, because the margins and the measured size below all depend on the current PPI.
  SetTargetDPI(GetMonitorDPIAtPoint(Rect.TopLeft()));
  const Integer dpi = GetCurrentPPI();
  // Starting outside Rect by the margins puts the text itself on the left and top edges of Rect;
  // alignment values other than those tested below keep this position.
  Integer x = Rect.Left - ScaleByDPI(8, dpi);
  Integer y = Rect.Top - ScaleByDPI(5, dpi);
  const TRect size = CalcHintRect(MaxHintWidth(), Text, nullptr);
  const Integer width = size.Width(), height = size.Height();
  if (AlignHorz == 1)
    x = (Rect.Left + Rect.Right - width) / 2;
  else if (AlignHorz == 2)
    x = Rect.Right - width;
  // The 4 pixels that ActivateHintData adds are allowed for here. With a measured height of 26 at
  // 96 DPI, y is Top - 36, and the window of 30 ends 6 pixels above Rect.
  if (AlignVert == 0)
    y = Rect.Top - height - ScaleByDPI(6, dpi) - 4;
  else if (AlignVert == 1)
    y = (Rect.Top + Rect.Bottom - height - 4) / 2;
  else if (AlignVert == 2)
    y = Rect.Bottom + ScaleByDPI(6, dpi);
  ActivateHint(TRect(x, y, x + width, y + height), Text);
}

void TZCLHintWindow::ShowAtPoint(const String& Text, const TPoint& Point) {
  TRect r = CalcHintRect(MaxHintWidth(), Text, nullptr);
  r.Offset(Point.X, Point.Y);
  ActivateHint(r, Text);
}

void TZCLHintWindow::ShowForControl(const String& Text, TControl* Control, Byte AlignHorz, Byte AlignVert) {
  if (!Control) return;
  ShowHintAt(Text, Control->ClientToScreen(Control->GetClientRect()), AlignHorz, AlignVert);
}

void TZCLHintWindow::HideHint() {
  // Asking for the handle would create one, and a window without a handle has nothing to hide.
  if (!HandleAllocated()) return;
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
  SetVisible(false);
}

void TZCLHintWindow::AssignStyle(TZCLStyle* Style) {
  if (Style) FStyle->Assign(Style);
}

void TZCLHintWindow::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style = WS_POPUP;
  // With an owner window the popup stays above it in the z-order and is destroyed along with it.
  if (auto* owner = dynamic_cast<TWinControl*>(GetOwner())) Params.WndParent = owner->GetHandle();
}

void TZCLHintWindow::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  FStyle->Draw(canvas, client);
  canvas->GetFont()->Assign(GetFont());
  canvas->GetFont()->SetColor(FStyle->GetColorText()->GetAsColor());
  TRect inner = client;
  const Integer dpi = GetCurrentPPI();
  inner.Inflate(-ScaleByDPI(8, dpi), -ScaleByDPI(5, dpi));
  FLayout->SetBounds(inner);
  FLayout->Draw(canvas);
}

void TZCLHintWindow::CMTextChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  SetHintText(GetCaption(), nullptr);
}

// HTTRANSPARENT makes the system offer the mouse message to the windows of the same thread below
// the hint.
void TZCLHintWindow::WMNCHitTest(TMessage& Message) { Message.Result = FAcceptsMouse ? HTCLIENT : HTTRANSPARENT; }

void TZCLHintWindow::WMMouseWheel(TMessage& Message) {
  HideHint();
  Message.Result = 0;
}

void TZCLHintWindow::WMSize(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // After a successful call the system owns the region, so it must not be deleted here. A null
  // region, as for square corners, restores the full rectangle.
  if (HandleAllocated()) SetWindowRgn(GetHandle(), FStyle->CreateRegion(TRect(0, 0, GetWidth(), GetHeight())), 1);
}

// ---- TZCLHintController -----------------------------------------------------------------------

TZCLHintController::TZCLHintController(TComponent* AOwner)
    : TComponent(AOwner), FTimer(new TZCLTimer(TNotifyEvent(this, &TZCLHintController::MainTimer), 1000, false)) {}

TZCLHintController::~TZCLHintController() {
  Free(FWatchdog);
  Free(FTimer);
}

// Cancel uses both timers and frees the window, so it has to run before the destructor releases
// the timers.
void TZCLHintController::BeforeDestruction() {
  Cancel();
  inherited::BeforeDestruction();
}

void TZCLHintController::Update(TObject* HintObject, const TPoint& CursorPoint, const TZCLHintData& HintData) {
  // One pixel of cursor movement is enough to close a shown hint and start the delay again.
  if (HintObject != FHintObject || !(HintData == FHintData) || CursorPoint != FCursorPoint) {
    Cancel();
    // Cancel has cleared FHintObject, so after a refusal the next call with the same object gets
    // here again and asks anew.
    if (CanShowHint(HintObject, HintData)) {
      FHintObject = HintObject;
      FHintData = HintData;
      FShown = false;
      FTimer->SetInterval(static_cast<Cardinal>(std::max(HintData.Delay, 1)));
      FTimer->SetEnabled(true);
      FTimer->Restart();
    }
  }
  FCursorPoint = CursorPoint;
  FHintData = HintData;
}

void TZCLHintController::Cancel() {
  // Hide alone keeps FHintObject, so once the hide pause has ended a hint, unchanged Update calls
  // do not reopen it; forgetting the object allows that.
  Hide();
  FHintObject = nullptr;
}

void TZCLHintController::Hide() {
  FTimer->SetEnabled(false);
  FShown = false;
  // Kept, only stopped: Hide may run inside the watchdog's own tick.
  if (FWatchdog) FWatchdog->SetEnabled(false);
  TZCLHintWindow* window = FHintWindow;
  // The field is cleared and the notification withdrawn before the window is freed, so its
  // destruction cannot lead back into Hide through Notification.
  FHintWindow = nullptr;
  if (window) {
    window->RemoveFreeNotification(this);
    Free(window);
  }
}

bool TZCLHintController::CanShowHint(TObject* HintObject, const TZCLHintData& HintData) {
  if (!Application || !Application->GetShowHint() || !HintObject || HintData.Text.empty()) return false;
  // A subclass has to supply the owner control: the base method returns null, and then no hint is
  // shown.
  TControl* owner = GetOwnerControl(HintObject, HintData);
  TCustomForm* form = owner ? GetParentForm(owner, true) : nullptr;
  if (!form || TZCLMenuLoop::IsActive()) return false;
  // A form hosted in a parent window need not be active. OwnerFormLostActivation makes the same
  // exception; without it the watchdog would close such a hint at its next tick.
  return form->GetActive() || form->GetParentWindow() != nullptr;
}

TZCLHintWindow* TZCLHintController::CreateHintWindow(TObject* HintObject, const TZCLHintData& HintData) {
  return Create<TZCLHintWindow>(static_cast<TComponent*>(GetOwnerControl(HintObject, HintData)));
}

void TZCLHintController::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHintWindow) {
    // Freed from outside: forget it and stop.
    FHintWindow = nullptr;
    Hide();
  }
}

void TZCLHintController::MainTimer(TObject*) {
  // The second tick ends the hint. With a delay of 500 and a hide pause of 2500, it opens 500 ms
  // after Update and closes 2500 ms later.
  if (FShown) {
    Hide();
    return;
  }
  if (!FHintWindow) {
    FHintWindow = CreateHintWindow(FHintObject, FHintData);
    FHintWindow->FreeNotification(this);
  }
  if (FHintData.ScreenBounds.IsEmpty()) {
    FHintWindow->UpdateFont(u"");
    // Just below what the cursor shows, not below its whole (mostly empty) box.
    FHintWindow->ShowAtPoint(FHintData.Text, TPoint(FCursorPoint.X, FCursorPoint.Y + GetCursorHeightMargin()));
  } else {
    FHintWindow->UpdateFont(FHintData.Font);
    FHintWindow->ShowHintAt(FHintData.Text, FHintData.ScreenBounds, FHintData.AlignHorz, FHintData.AlignVert);
  }
  if (!FWatchdog) FWatchdog = new TZCLTimer(TNotifyEvent(this, &TZCLHintController::WatchdogTimer), 10, false);
  FWatchdog->SetEnabled(true);
  const Integer hidePause = Application ? Application->GetHintHidePause() : 10000;
  FTimer->SetInterval(static_cast<Cardinal>(std::max(hidePause, 1)));
  FTimer->Restart();
  FShown = true;
}

bool TZCLHintController::OwnerFormLostActivation() {
  TControl* owner = GetOwnerControl(FHintObject, FHintData);
  TCustomForm* form = owner ? GetParentForm(owner, true) : nullptr;
  return form && !form->GetActive() && !form->GetParentWindow();
}

void TZCLHintController::WatchdogTimer(TObject*) {
  if (!FHintWindow) return;
  const bool hidden = !FHintWindow->HandleAllocated() || !IsWindowVisible(FHintWindow->GetHandle());
  // The hidden test also catches a window that hid itself, as on a mouse wheel message, so that it
  // is freed and the timers stop.
  if (OwnerFormLostActivation() || hidden) Hide();
}

void RegisterHintClasses() {
  RegisterPropertiesLazily<TZCLStyleHint>();
  ZCLHintWindowClass = TZCLHintWindow::StaticClass();
}
