#pragma once
// The scheduler provider: the nearest task of the player's scheduler, its name and the time left
// as a clock that blinks while a task is scheduled. Everything comes from one registered core
// message ("ZEPH.Scheduler.MSG.NearestTask") that the scheduler sends, about once a second.

#include "zse/providers/ZSE.Providers.Time.h"

// What the scheduler passes with its message.
struct TZSESchedulerNearestTask {
  Cardinal Size;  // must be sizeof(TZSESchedulerNearestTask), 24
  Cardinal Padding;
  const Char* Name;  // zero-terminated; null when no task is scheduled
  UInt64 Seconds;    // left until the task
};
static_assert(sizeof(TZSESchedulerNearestTask) == 24);

class TZSEProviderScheduler : public TZSEProviderTime, public IZEPHMessageHook {
  ZCL_CLASS(TZSEProviderScheduler, TZSEProviderTime)
  RTL_INTERFACES(TZSEProviderTime, IZEPHMessageHook)
 public:
  explicit TZSEProviderScheduler(TComponent* AOwner);
  // Registers "DisplayValue", "State" and "Task" after the clock's services.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderScheduler>& D);

  // A task is scheduled.
  bool GetState() const { return FState; }
  Single GetRemaining() const { return FRemaining; }
  const String& GetTaskName() const { return FTaskName; }
  Cardinal GetNearestTaskMessage() const { return FNearestTaskMessage; }

  // Prefix, the task's name and the time left ("H:MM:SS", with a blank for the colons when
  // SpaceSeparator), joined by Separator; parts that are empty are left out.
  String BuildText(const String& Prefix, const String& Separator, bool SpaceSeparator) const;
  // The localized prefix, the name and the time, one per line.
  String HintText() const;

  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

 protected:
  TObject* CreateTimeService() override;
  // Announces "DisplayValue", then "Time".
  void TimeChanged() override;

 private:
  void SetState(bool Value);
  void SetTaskName(const String& Value);

  Cardinal FNearestTaskMessage = 0;
  bool FState = false;
  Single FRemaining = 0;
  String FTaskName;
};

void ProvidersSchedulerInitialization();
void ProvidersSchedulerFinalization();
