/*
 * Drives every running line from one shared controller. Instance builds the controller on first
 * use, and it brings together the text, the animation settings, the timer and a listener for
 * notification alerts. A new text, an alert, a restart, a settings change and a timer tick all
 * take the same path: walk over a copy of the line list and call each line that is still
 * registered. Settings report changes through OnChange, which an update lock can hold back and
 * merge into one call.
 */
#include "zse/providers/ZSE.Providers.RunningLine.h"

#include <algorithm>

#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Notification.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/core/ZEPH.Core.h"

// ---- settings ------------------------------------------------------------------------------------

void TZSERunningLineAnimation::DeclareProperties(TClassDeclaration<TZSERunningLineAnimation>& D) {
  using T = TZSERunningLineAnimation;
  D.Property(u"RunningCyclic", &T::GetRunningCyclic, &T::SetRunningCyclic).Default(false);
  D.Property(u"RunningAnimation", &T::GetRunningAnimation, &T::SetRunningAnimation).Default(rraLeft);
  D.Property(u"ShowingAnimation", &T::GetShowingAnimation, &T::SetShowingAnimation).Default(rsaNone);
}

// A null Source fails the cast too, so it takes the inherited path like an object of another
// class.
void TZSERunningLineAnimation::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSERunningLineAnimation*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // The lock merges the three setters into at most one OnChange. If all three values are already
  // equal, FChanged stays false and nothing is reported.
  BeginUpdate();
  SetRunningCyclic(source->FRunningCyclic);
  SetRunningAnimation(source->FRunningAnimation);
  SetShowingAnimation(source->FShowingAnimation);
  EndUpdate();
}

void TZSERunningLineAnimation::EndUpdate() {
  // The test keeps the counter from going below zero when EndUpdate is called without a matching
  // BeginUpdate.
  if (FUpdateLock > 0) --FUpdateLock;
  if (FUpdateLock == 0 && FChanged) Changed();
}

void TZSERunningLineAnimation::Changed() {
  FChanged = true;
  if (FUpdateLock > 0) return;
  // Cleared before the handler runs, so a setter called from inside OnChange starts a new report
  // of its own.
  FChanged = false;
  if (OnChange) OnChange(this);
}

void TZSERunningLineAnimation::SetRunningCyclic(bool Value) {
  if (Value == FRunningCyclic) return;
  FRunningCyclic = Value;
  Changed();
}

void TZSERunningLineAnimation::SetRunningAnimation(TZSERunningLineRunningAnimation Value) {
  if (Value == FRunningAnimation) return;
  FRunningAnimation = Value;
  Changed();
}

void TZSERunningLineAnimation::SetShowingAnimation(TZSERunningLineShowingAnimation Value) {
  if (Value == FShowingAnimation) return;
  FShowingAnimation = Value;
  Changed();
}

// ---- controller ----------------------------------------------------------------------------------

namespace {
TZSERunningLineController* GInstance = nullptr;
}

// Alerts of the notification service reach every running line.
class TZSERunningLineAlertListener : public TInterfacedObject, public IZSEServiceNotificaionClient {
  ZCL_CLASS(TZSERunningLineAlertListener, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEServiceNotificaionClient)
 public:
  explicit TZSERunningLineAlertListener(TZSERunningLineController* AController) : FController(AController) {}
  void NotificationTextChanged(const String& Text) override {
    if (FController) FController->ShowAlert(Text);
  }
  TZSERunningLineController* FController;
};

TZSERunningLineController::TZSERunningLineController()
    : FSettings(Create<TZSERunningLineAnimation>()),
      FTimer(Create<TZCLTimer>(TNotifyEvent(this, &TZSERunningLineController::TimerTick), Interval, true, false)) {
  FSettings->OnChange = TNotifyEvent(this, &TZSERunningLineController::SettingsChanged);
  FListener = Create<TZSERunningLineAlertListener>(this);
  // The controller holds a counted reference of its own, given back by _Release in the destructor.
  FListener->_AddRef();
  TZEPHCore::Instance()->RegisterExtension(IIDOf<IZSEServiceNotificaion>(),
                                           static_cast<IZSEServiceNotificaionClient*>(FListener));
}

TZSERunningLineController::~TZSERunningLineController() {
  // The core may already be gone at shutdown, and asking for InstanceIfExists does not bring it
  // back.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterExtension(static_cast<IZSEServiceNotificaionClient*>(FListener));
  // Anyone who still holds a reference can call the listener after this, and
  // NotificationTextChanged then does nothing.
  FListener->FController = nullptr;
  FListener->_Release();
  Free(FTimer);
  Free(FSettings);
}

TZSERunningLineController* TZSERunningLineController::Instance() {
  if (!GInstance) GInstance = Create<TZSERunningLineController>();
  return GInstance;
}

TZSERunningLineController* TZSERunningLineController::Existing() { return GInstance; }

void TZSERunningLineController::FinalizeInstance() { FreeAndNil(GInstance); }

// Compares addresses only, so it can be asked about a line that has left and been destroyed during
// a broadcast.
bool TZSERunningLineController::Contains(IZSERunningLineClient* Line) const {
  return std::find(FLines.begin(), FLines.end(), Line) != FLines.end();
}

void TZSERunningLineController::SetText(const String& Value) {
  FText = Value;
  // A line may leave while it takes the text.
  const auto lines = Snapshot();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (Contains(*it)) (*it)->RunningLineSetText(FText);
}

void TZSERunningLineController::AddLine(IZSERunningLineClient* Line) {
  // A line entered twice would be stepped twice on every tick.
  if (Contains(Line)) return;
  FLines.push_back(Line);
  Line->RunningLineSetText(FText);
}

// The list does not own its lines, so a line must be removed before it is destroyed. Removing an
// unknown line changes nothing.
void TZSERunningLineController::RemoveLine(IZSERunningLineClient* Line) { std::erase(FLines, Line); }

void TZSERunningLineController::ShowAlert(const String& Text) {
  for (IZSERunningLineClient* line : Snapshot())
    if (Contains(line)) line->RunningLineAlert(Text);
}

void TZSERunningLineController::Restart() {
  for (IZSERunningLineClient* line : Snapshot())
    if (Contains(line)) line->RunningLineRestart();
}

void TZSERunningLineController::SettingsChanged(TObject*) {
  for (IZSERunningLineClient* line : Snapshot())
    if (Contains(line)) line->RunningLineSettingsChanged();
}

// A line added during a tick is not in the copy and takes its first step on the next one.
void TZSERunningLineController::TimerTick(TObject*) {
  for (IZSERunningLineClient* line : Snapshot())
    if (Contains(line)) line->RunningLineStep();
}
