/*
 * Turns the scheduler's core message into a clock provider that skins can bind to. CoreMessage
 * checks the record, copies the name and the seconds, and passes them to the setters, which
 * announce the bindings that depend on them. The service objects keep no data of their own and ask
 * the provider for text or hint on each read. The provider hooks the core in its constructor and
 * must unhook before it is torn down.
 */
#include "zse/providers/ZSE.Providers.Scheduler.h"

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"

namespace {

class TZSEProviderSchedulerTimeService : public TZSEProviderTimeService, public IZSEBindingServiceHint {
  ZCL_CLASS(TZSEProviderSchedulerTimeService, TZSEProviderTimeService)
  RTL_INTERFACES(TZSEProviderTimeService, IZSEBindingServiceHint)
 public:
  explicit TZSEProviderSchedulerTimeService(TZSEProviderScheduler* AOwner) : TZSEProviderTimeService(AOwner) {}
  // The cast holds because the constructor accepts only a TZSEProviderScheduler as owner.
  String GetHint() override { return static_cast<TZSEProviderScheduler*>(FOwner)->HintText(); }
};

class TZSEProviderSchedulerService : public TZSEBindingProviderCustomService,
                                     public IZSEBindingServiceDataText,
                                     public IZSEBindingServiceHint {
  ZCL_CLASS(TZSEProviderSchedulerService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataText, IZSEBindingServiceHint)
 public:
  explicit TZSEProviderSchedulerService(TZSEProviderScheduler* AOwner) : TZSEBindingProviderCustomService(AOwner) {}
  String GetHint() override { return Scheduler()->HintText(); }

 protected:
  TZSEProviderScheduler* Scheduler() const { return static_cast<TZSEProviderScheduler*>(FOwner); }
};

class TZSEProviderSchedulerDisplayValueService : public TZSEProviderSchedulerService {
  ZCL_CLASS(TZSEProviderSchedulerDisplayValueService, TZSEProviderSchedulerService)
 public:
  using TZSEProviderSchedulerService::TZSEProviderSchedulerService;
  // While the dots are hidden the time is written with blanks for colons, so the text blinks in
  // step with the clock.
  String GetTextValue() override { return Scheduler()->BuildText(String(), u", ", Scheduler()->GetHideDots()); }
};

class TZSEProviderSchedulerTaskService : public TZSEProviderSchedulerService {
  ZCL_CLASS(TZSEProviderSchedulerTaskService, TZSEProviderSchedulerService)
 public:
  using TZSEProviderSchedulerService::TZSEProviderSchedulerService;
  String GetTextValue() override { return Scheduler()->GetTaskName(); }
};

}  // namespace

TZSEProviderScheduler::TZSEProviderScheduler(TComponent* AOwner) : TZSEProviderTime(AOwner) {
  ProviderHookCore(this);
  // Until this assignment the field is 0, a value that CoreMessage refuses to match.
  FNearestTaskMessage = TZEPHCore::Instance()->GetDispatcher()->RegisterMessage(u"ZEPH.Scheduler.MSG.NearestTask");
}

void TZSEProviderScheduler::AfterConstruction() {
  inherited::AfterConstruction();
  GetBinding()->RegisterService(u"DisplayValue", new TZSEProviderSchedulerDisplayValueService(this));
  GetBinding()->RegisterService(u"State", new TZSEBindingProviderBooleanPropertyBasedService(this, u"State"));
  GetBinding()->RegisterService(u"Task", new TZSEProviderSchedulerTaskService(this));
}

void TZSEProviderScheduler::BeforeDestruction() {
  // Unhooked first, so no core message reaches a provider whose inherited parts are already being
  // taken down.
  ProviderUnhookCore(this);
  inherited::BeforeDestruction();
}

void TZSEProviderScheduler::DeclareProperties(TClassDeclaration<TZSEProviderScheduler>& D) {
  D.Property(u"State", &TZSEProviderScheduler::GetState);
}

TObject* TZSEProviderScheduler::CreateTimeService() { return new TZSEProviderSchedulerTimeService(this); }

void TZSEProviderScheduler::TimeChanged() {
  // The display text contains the time left, so it goes stale together with the clock.
  GetBinding()->Changed(u"DisplayValue");
  inherited::TimeChanged();
}

void TZSEProviderScheduler::SetState(bool Value) {
  if (FState == Value) return;
  FState = Value;
  GetBinding()->Changed(u"State");
}

void TZSEProviderScheduler::SetTaskName(const String& Value) {
  if (FTaskName == Value) return;
  FTaskName = Value;
  // Two services show the name: "Task" alone and "DisplayValue" as part of its text.
  GetBinding()->Changed(u"DisplayValue");
  GetBinding()->Changed(u"Task");
}

String TZSEProviderScheduler::BuildText(const String& Prefix, const String& Separator, bool SpaceSeparator) const {
  String text = Prefix;
  auto append = [&](const String& Part) {
    // The separator depends on the text so far, not on the prefix alone. With no prefix, a task
    // "Stop" and 3725 seconds left, the result is "Stop", one separator, then the time for 1 h 2
    // min 5 s; with 0 seconds it is just "Stop".
    if (!text.empty()) text += Separator;
    text += Part;
  };
  if (!FTaskName.empty()) append(FTaskName);
  if (FRemaining != 0)
    append(TZCLTimeFormat::Format(FRemaining, TimePart(tpHours) | TimePart(tpMinutes) | TimePart(tpSeconds),
                                  SpaceSeparator ? u" " : u":", true));
  return text;
}

// The blink phase is not passed on, so the hint keeps its colons.
String TZSEProviderScheduler::HintText() const { return BuildText(LangGet(u"ZEPH", u"N7", String()), u"\r\n", false); }

void TZSEProviderScheduler::CoreMessage(Cardinal Message, Integer, void* Param2, HRESULT&) {
  if (Message != FNearestTaskMessage || FNearestTaskMessage == 0) return;
  // The pointer is probed before any field is read, and the size must then match exactly. All
  // checks come before the first assignment, so a rejected message leaves the provider unchanged.
  if (!zcIsMemoryReadable(Param2, sizeof(TZSESchedulerNearestTask))) return;
  const auto* task = static_cast<const TZSESchedulerNearestTask*>(Param2);
  if (task->Size != sizeof(TZSESchedulerNearestTask)) return;
  // The name comes from another module: a record whose name cannot be read whole is ignored.
  constexpr size_t MaxTaskNameLength = 4096;
  String name;
  if (task->Name && !zcReadZeroTerminatedText(task->Name, MaxTaskNameLength, name)) return;
  FRemaining = static_cast<Single>(task->Seconds);
  // Seconds become a fraction of a day: 21600 s * 1000 / 86400000 = 0.25. FRemaining is set first
  // because BuildText formats that field, not the clock value.
  SetValue(FRemaining * 1000.0 / 86400000.0);
  // While a task is scheduled each message flips the blink phase; without one the separators show.
  SetHideDots(FState && !GetHideDots());
  // Set after the flip above, which therefore sees the state of the previous message: the first
  // message with a task still shows the separators, the second hides them, the third shows them
  // again.
  SetState(task->Name != nullptr);
  SetTaskName(name);
}

void ProvidersSchedulerInitialization() {
  RegisterPropertiesLazily<TZSEProviderScheduler>();
  RegisterClass(TZSEProviderScheduler::StaticClass());
}

void ProvidersSchedulerFinalization() { UnRegisterClass(TZSEProviderScheduler::StaticClass()); }
