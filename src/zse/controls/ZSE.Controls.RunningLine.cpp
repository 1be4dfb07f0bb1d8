/*
 * Moves a line of text in small steps driven by the shared controller, which also supplies the
 * text, the alerts and the settings. Restart measures the text and begins the slide-in;
 * RunningLineStep then moves FPosition towards FTarget, and PhaseEnd picks the next target,
 * reversal or wrap on arrival. Cyclic running and dragging both wrap by the text width plus FGap,
 * the distance at which the text is repeated when drawn. An alert, a drag or an empty text
 * suspends the steps without losing the position.
 */
#include "zse/controls/ZSE.Controls.RunningLine.h"

#include <cstdlib>

#include "os/OS.Monitors.h"
#include "rtl/RTL.Strings.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/core/ZEPH.Core.Messages.h"

namespace {
constexpr Cardinal MessageRunningLineClick = 2;
constexpr Integer MessageRunningLineClickParam = 0x10000;
constexpr Cardinal MessageRunningLineRightClick = 51;

Integer Sign(Integer Value) { return Value > 0 ? 1 : (Value < 0 ? -1 : 0); }

TZSERunningLineAnimation* Settings() { return TZSERunningLineController::Instance()->GetSettings(); }
}  // namespace

TZSERunningLine::TZSERunningLine(TComponent* AOwner) : TZSEControl(AOwner) {
  TZSERunningLineController::Instance()->AddLine(this);
}

TZSERunningLine::~TZSERunningLine() {
  // Existing may yield null, for instance when the controller is already gone at shutdown, so the
  // result is tested before use.
  if (TZSERunningLineController* controller = TZSERunningLineController::Existing()) controller->RemoveLine(this);
}

// The line leaves the controller before its teardown starts, so that no step or text arrives at a
// half-destroyed control.
void TZSERunningLine::BeforeDestruction() {
  if (TZSERunningLineController* controller = TZSERunningLineController::Existing()) controller->RemoveLine(this);
  TZSEControl::BeforeDestruction();
}

void TZSERunningLine::DeclareProperties(TClassDeclaration<TZSERunningLine>& D) {
  using T = TZSERunningLine;
  D.Property(u"AlertText", &T::GetAlertText, &T::SetAlertText).Default(String());
  D.Property(u"Source", &T::GetSource, &T::SetSource).Default(rlsText);
  D.Property(u"Font", &T::GetFont, &T::SetFont);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

void TZSERunningLine::SetAlertText(const String& Value) {
  if (Value == FAlertText) return;
  FAlertText = Value;
  if (FSource == rlsAlert) Invalidate();
}

void TZSERunningLine::SetSource(TZSERunningLineSource Value) {
  // A drag ends here even when the source stays the same, because this precedes the equality test.
  FDragging = false;
  if (Value == FSource) return;
  FSource = Value;
  Invalidate();
}

void TZSERunningLine::RunningLineSetText(const String& Text) {
  if (Text.empty()) {
    FText.clear();
    FTextWidth = 0;
    Invalidate();
    return;
  }
  // An unchanged text keeps running from where it is; restarting would slide it in again on each
  // repeated report.
  if (SameText(Text, FText)) return;
  FText = Text;
  Restart();
}

// An empty alert switches back to the text, which goes on from the position where the alert
// stopped it.
void TZSERunningLine::RunningLineAlert(const String& Text) {
  SetAlertText(Text);
  SetSource(Text.empty() ? rlsText : rlsAlert);
}

// The current position is kept: the text heads for the new target from where it stands instead of
// sliding in again.
void TZSERunningLine::RunningLineSettingsChanged() {
  FDirection = Settings()->GetRunningAnimation();
  UpdateLayout();
  Invalidate();
}

// With width 200 and text 300, right gives 5, cyclic left gives -300 and non-cyclic left gives
// -100, where the text's end meets the right edge. A text of 120 that does not run cyclically is
// centred at 40. PhaseEnd uses the result as the point to move to.
Integer TZSERunningLine::StartX(TZSERunningLineRunningAnimation Direction) const {
  const Integer width = GetWidth();
  if (Direction == rraNone || (!Settings()->GetRunningCyclic() && FTextWidth < width)) return (width - FTextWidth) / 2;
  if (Direction == rraRight) return 5;
  return Settings()->GetRunningCyclic() ? -FTextWidth : width - FTextWidth;
}

void TZSERunningLine::UpdateLayout() {
  FTextWidth = FText.empty() ? 0 : MeasureText(GetFont(), FText, 0).cx;
  // The gap fills the control when the text is short: width 200 and text 120 give 80, so repeats
  // lie one control width apart. A text of 300 gets the minimum of 50.
  FGap = std::max(GetWidth() - FTextWidth, 50);
  FTarget.X = StartX(FDirection);
}

void TZSERunningLine::Restart() {
  FPause = 0;
  FDragging = false;
  FDirection = Settings()->GetRunningAnimation();
  UpdateLayout();
  // Any running direction slides in to the start for rraRight, so the beginning of a long text is
  // seen first. This replaces the target set by UpdateLayout, which must run before it because
  // StartX needs the measured width.
  FTarget = TPoint(Settings()->GetRunningAnimation() != rraNone ? StartX(rraRight) : StartX(rraNone), 0);
  switch (Settings()->GetShowingAnimation()) {
    case rsaLeft: FPosition = TPoint(-FTextWidth, FTarget.Y); break;
    case rsaRight: FPosition = TPoint(GetWidth(), FTarget.Y); break;
    case rsaTop: FPosition = TPoint(FTarget.X, -GetHeight()); break;
    case rsaBottom: FPosition = TPoint(FTarget.X, GetHeight()); break;
    default: FPosition = FTarget; break;
  }
  FShowing = true;
  Invalidate();
}

// Runs when the target is reached. The end of the slide-in sets the running target and a pause;
// non-cyclic running turns round and pauses at each end.
void TZSERunningLine::PhaseEnd() {
  if (FShowing) {
    FTarget.X = StartX(FDirection);
    FPause = PauseTicks;
    FShowing = false;
  } else if (!Settings()->GetRunningCyclic()) {
    if (FDirection == rraLeft)
      FDirection = rraRight;
    else if (FDirection == rraRight)
      FDirection = rraLeft;
    FTarget.X = StartX(FDirection);
    FPause = PauseTicks;
  } else if (FDirection == rraRight) {
    // Cyclic running jumps by one repeat without a pause. With text 300 and gap 50, reaching 5
    // moves the position to -345, and the repeat 350 further on is again at 5, so the jump does
    // not show.
    FPosition.X -= FTextWidth + FGap;
  } else if (FDirection == rraLeft) {
    FPosition.X += FTextWidth + FGap;
  }
}

void TZSERunningLine::RunningLineStep() {
  if (FSource == rlsAlert || FTextWidth == 0 || FDragging) return;
  if (FPause > 0) {
    --FPause;
    return;
  }
  const Integer sx = Sign(FTarget.X - FPosition.X);
  const Integer sy = Sign(FTarget.Y - FPosition.Y);
  if (FShowing) {
    // The slide-in covers two pixels a step horizontally but one vertically.
    FPosition.X += 2 * sx;
    FPosition.Y += sy;
  } else if (FDirection != rraNone) {
    FPosition.X += sx;
    FPosition.Y += sy;
  } else {
    FPosition = FTarget;
  }
  // A double step may pass the target: it stops there.
  const bool reachedX = sx > 0 ? FPosition.X >= FTarget.X : (sx < 0 ? FPosition.X <= FTarget.X : true);
  // An axis without any distance left counts as reached, so a purely horizontal move ends on X
  // alone.
  const bool reachedY = sy > 0 ? FPosition.Y >= FTarget.Y : (sy < 0 ? FPosition.Y <= FTarget.Y : true);
  if (reachedX && reachedY) {
    FPosition = FTarget;
    PhaseEnd();
  }
  Invalidate();
}

// The width enters the target and the gap, and the height the vertical slide-in, so a new size
// starts the line afresh.
void TZSERunningLine::BoundsChanged() {
  TZSEControl::BoundsChanged();
  Restart();
}

void TZSERunningLine::TextureChanged() {
  TZSEControl::TextureChanged();
  Restart();
}

void TZSERunningLine::FontChanged() {
  TZSEControl::FontChanged();
  Restart();
}

void TZSERunningLine::DrawContent(TZSERenderBuffer* Target) {
  if (FSource == rlsAlert) {
    Target->DrawText(GetClientRect(), FAlertText, GetTempFont(GetFont()), taCenter, taVerticalCenter, false);
    return;
  }
  if (FText.empty()) return;
  Target->DrawTextDuplicated(GetClientRect(), FText, FPosition, FShowing ? 0 : FTextWidth + FGap,
                             GetTempFont(GetFont()));
}

void TZSERunningLine::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  FDragging = true;
  // A press during the slide-in finishes it at once, since dragging relies on the running layout
  // with its repeated text.
  if (FShowing) {
    FPosition = FTarget;
    PhaseEnd();
  }
  FLastMouseX = P.X;
}

void TZSERunningLine::MouseMove(TShiftState Shift, const TPoint& P) {
  if (!FDragging) {
    TZSEControl::MouseMove(Shift, P);
    return;
  }
  const Integer dx = P.X - FLastMouseX;
  FLastMouseX = P.X;
  FPosition.X += dx;
  // The position wraps so that a drag never runs out of text: with text 300 and gap 50, -300
  // becomes 50, and dragging right to 5 gives -345.
  if (dx < 0 && FPosition.X <= -FTextWidth) FPosition.X += FTextWidth + FGap;
  if (dx > 0 && FPosition.X > 4) FPosition.X -= FTextWidth + FGap;
  Invalidate();
}

void TZSERunningLine::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseUp(Button, Shift, P);
  if (FDragging) {
    FDragging = false;
    // The text runs on at once after a drag, without waiting out a remaining pause.
    FPause = 0;
    const Integer threshold = ScaleByDPI(GetSystemMetrics(SM_CXDRAG), GetCurrentDpi());
    const TPoint press = GetPressPoint();
    // Movement of at least the threshold on either axis makes this a drag and suppresses the
    // click: with a threshold of 4, moving 3 pixels still clicks.
    if (std::abs(P.X - press.X) >= threshold || std::abs(P.Y - press.Y) >= threshold) return;
  }
  if (Button == mbLeft && !GetBindings()->HasAction())
    CoreSendMessage(MessageRunningLineClick, MessageRunningLineClickParam, nullptr);
  else if (Button == mbRight && !HasContextMenu(1))
    CoreSendMessage(MessageRunningLineRightClick, 0, nullptr);
}

void ControlsRunningLineInitialization() {
  RegisterPropertiesLazily<TZSERunningLineAnimation>();
  RegisterPropertiesLazily<TZSERunningLine>();
  RegisterClasses({TZSERunningLine::StaticClass()});
}

void ControlsRunningLineFinalization() { UnRegisterClasses({TZSERunningLine::StaticClass()}); }
