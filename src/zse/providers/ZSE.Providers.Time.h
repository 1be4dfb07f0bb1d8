#pragma once
// Time and size services: the common text forms of every duration, clock time and byte size a
// provider publishes (time patterns inside "%time(...)" templates, "%v", whole seconds, whole
// megabytes), and the time providers built on them: a settable clock and the system clock.

#include "rtl/RTL.DateTime.h"
#include "zse/providers/ZSE.Providers.h"
#include "zcl/base/ZCL.Base.Forward.h"

// A time in seconds. Its owner is the object whose time it shows.
class TZSEProviderTimeCustomService : public TZSEBindingProviderCustomService,
                                      public IZSEBindingServiceDataTextEx,
                                      public IZSEBindingServiceDataText,
                                      public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderTimeCustomService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataTextEx, IZSEBindingServiceDataText,
                 IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;

  // GetSeconds by a time pattern ("HMS;:;Z"); an empty pattern is "HMS".
  virtual String GetTimeText(const String& Pattern);
  virtual Single GetSeconds() = 0;

  // The first "%time(<pattern>)" of the localized template replaced by the time; without one
  // every "%v" replaced by the "HMS" form; an empty template gives that form alone.
  String GetValue(const String& Template) override;
  String GetTextValue() override { return GetTimeText(String()); }
  // Rounded up to whole seconds.
  Integer GetIntegerValue() override;
};

// A size in bytes.
class TZSEProviderSizeCustomService : public TZSEBindingProviderCustomService,
                                      public IZSEBindingServiceDataText,
                                      public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderSizeCustomService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataText, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  virtual Int64 GetSize() = 0;
  String GetTextValue() override;
  // Whole megabytes, truncated.
  Integer GetIntegerValue() override;
};

// A clock: "Time" shows the time of day of Value, "Flashing" the blink phase in which displays
// hide their separators.
class TZSEProviderTime : public TZSECustomProvider {
  ZCL_CLASS(TZSEProviderTime, TZSECustomProvider)
 public:
  using TZSECustomProvider::TZSECustomProvider;
  // Registers "Time" (CreateTimeService) and "Flashing".
  void AfterConstruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderTime>& D);

  bool GetHideDots() const { return FHideDots; }
  // Announces "Flashing", then TimeChanged.
  void SetHideDots(bool Value);
  TDateTime GetValue() const { return FValue; }
  // TimeChanged unless the value is the same within a relative 1e-12.
  void SetValue(TDateTime Value);

 protected:
  virtual TObject* CreateTimeService();
  // Announces "Time".
  virtual void TimeChanged();

 private:
  bool FHideDots = false;
  TDateTime FValue = 0;
};

// The time of day of its owner's Value, in seconds; the date part is ignored.
class TZSEProviderTimeService : public TZSEProviderTimeCustomService {
  ZCL_CLASS(TZSEProviderTimeService, TZSEProviderTimeCustomService)
 public:
  explicit TZSEProviderTimeService(TZSEProviderTime* AOwner) : TZSEProviderTimeCustomService(AOwner) {}
  Single GetSeconds() override;
};

// The system's clock, ticking twice a second while something is bound to it: each tick flips
// HideDots and takes the current local time.
class TZSEProviderSystemTime : public TZSEProviderTime {
  ZCL_CLASS(TZSEProviderSystemTime, TZSEProviderTime)
 public:
  explicit TZSEProviderSystemTime(TComponent* AOwner);
  ~TZSEProviderSystemTime() override;
  void ActiveChanged(bool Active) override;
  TZCLTimer* GetTimer() const { return FTimer; }

 private:
  void TimerTick(TObject* Sender);
  TZCLTimer* FTimer;  // owned
};

void ProvidersTimeInitialization();
