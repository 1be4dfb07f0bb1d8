#pragma once
// Operators: providers that a skin defines in its XML to combine what other providers publish.
// Each is a bindable element whose input pins link to services, and a provider of its computed
// output. The commutators compute from up to nine inputs (a numeric expression, a multiplexer, a
// text template, a template that gives way to notification texts); the counter steps through a
// number of positions kept in the skin's settings; the delayer passes its input on once it has
// stopped changing; the timer runs a linked action periodically.

#include "rtl/RTL.Variant.h"
#include "zse/providers/ZSE.Providers.Notification.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Types.h"
#include "zcl/base/ZCL.Base.Forward.h"

class TZSECustomOperatorProvider : public TZSEBindingClient, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TZSECustomOperatorProvider, TZSEBindingClient)
  RTL_INTERFACES(TZSEBindingClient, IZSEBindingProvider)
 public:
  explicit TZSECustomOperatorProvider(TComponent* AOwner);
  ~TZSECustomOperatorProvider() override;
  TZSEBindingProvider* GetBinding() const { return GetProvider(); }
  // The pin registry of the operator.
  TZSEBindings* GetPins() const { return PinBindings(); }
};

class TZSEOperatorProviderCustomCommutator : public TZSECustomOperatorProvider {
  ZCL_CLASS(TZSEOperatorProviderCustomCommutator, TZSECustomOperatorProvider)
 public:
  explicit TZSEOperatorProviderCustomCommutator(TComponent* AOwner);
  ~TZSEOperatorProviderCustomCommutator() override;

  static void DeclareProperties(TClassDeclaration<TZSEOperatorProviderCustomCommutator>& D);

  const String& GetExpression() const { return FExpression; }
  // Compiles at once; a text that does not compile raises, stays stored and leaves the operator
  // with its default result. Does not recalculate.
  void SetExpression(const String& Value);
  const Variant& GetResult() const { return FResult; }

  // The expression's value (the default result without one); announces "Result" when changed.
  virtual void Recalculate();
  virtual Variant GetDefaultResult() { return Variant(); }
  virtual TZCLCustomExpressionFactory* GetExpressionFactory() = 0;

 protected:
  void RegisterPins() override;
  // Stores a value of another type or another value and announces "Result".
  void SetResult(const Variant& Value);

 private:
  String FExpression;
  TZCLExpression* FCompiled = nullptr;  // owned
  Variant FResult;
};

class TZSELogicalOperatorCommutator : public TZSEOperatorProviderCustomCommutator,
                                      public IZSEBindingServiceDataText,
                                      public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSELogicalOperatorCommutator, TZSEOperatorProviderCustomCommutator)
  RTL_INTERFACES(TZSEOperatorProviderCustomCommutator, IZSEBindingServiceDataText, IZSEBindingServiceDataInteger)
 public:
  using TZSEOperatorProviderCustomCommutator::TZSEOperatorProviderCustomCommutator;
  Variant GetDefaultResult() override;
  TZCLCustomExpressionFactory* GetExpressionFactory() override;
  // Empty when the result has no text form.
  String GetTextValue() override;
  // 0 for null or for a result that is no number; else truncated toward zero.
  Integer GetIntegerValue() override;
};

// Selects input "Value<N>" by the "Switch" pin (1 when it gives nothing).
class TZSELogicalOperatorMultiplexer : public TZSEOperatorProviderCustomCommutator,
                                       public IZSEBindingServiceDataTextEx,
                                       public IZSEBindingServiceDataText,
                                       public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSELogicalOperatorMultiplexer, TZSEOperatorProviderCustomCommutator)
  RTL_INTERFACES(TZSEOperatorProviderCustomCommutator, IZSEBindingServiceDataTextEx, IZSEBindingServiceDataText,
                 IZSEBindingServiceDataInteger)
 public:
  using TZSEOperatorProviderCustomCommutator::TZSEOperatorProviderCustomCommutator;
  void Recalculate() override;
  TZCLCustomExpressionFactory* GetExpressionFactory() override;
  String GetValue(const String& Template) override;
  String GetTextValue() override;
  Integer GetIntegerValue() override;

 protected:
  void RegisterPins() override;

 private:
  String SelectedPin() const;
  String FSelectedText;
};

class TZSEStringOperatorConcatenator : public TZSEOperatorProviderCustomCommutator, public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEStringOperatorConcatenator, TZSEOperatorProviderCustomCommutator)
  RTL_INTERFACES(TZSEOperatorProviderCustomCommutator, IZSEBindingServiceDataText)
 public:
  using TZSEOperatorProviderCustomCommutator::TZSEOperatorProviderCustomCommutator;
  Variant GetDefaultResult() override;
  TZCLCustomExpressionFactory* GetExpressionFactory() override;
  String GetTextValue() override;
};

// While the player shows a notification text, that text replaces the template's.
class TZSEStringOperatorConcatenatorNotificator : public TZSEStringOperatorConcatenator,
                                                  public IZSEServiceNotificaionClient {
  ZCL_CLASS(TZSEStringOperatorConcatenatorNotificator, TZSEStringOperatorConcatenator)
  RTL_INTERFACES(TZSEStringOperatorConcatenator, IZSEServiceNotificaionClient)
 public:
  // Registers with the notification service through the core.
  explicit TZSEStringOperatorConcatenatorNotificator(TComponent* AOwner);
  void BeforeDestruction() override;
  void Recalculate() override;
  void NotificationTextChanged(const String& Text) override;

 private:
  String FNotificationText;
};

class TZSELogicalOperatorCounter : public TZSECustomOperatorProvider, public IZSEConfigurableObject {
  ZCL_CLASS(TZSELogicalOperatorCounter, TZSECustomOperatorProvider)
  RTL_INTERFACES(TZSECustomOperatorProvider, IZSEConfigurableObject)
 public:
  explicit TZSELogicalOperatorCounter(TComponent* AOwner);

  static void DeclareProperties(TClassDeclaration<TZSELogicalOperatorCounter>& D);

  const String& GetHint() const { return FHint; }
  void SetHint(const String& Value) { FHint = Value; }
  // The number of positions; at least 2.
  Integer GetModule() const { return FModule; }
  void SetModule(Integer Value);
  // Always within 0..Module - 1.
  Integer GetPosition() const { return FPosition; }
  void SetPosition(Integer Value);
  Integer GetPositionDefault() const { return FPositionDefault; }
  void SetPositionDefault(Integer Value);
  // Into 0..Module - 1 by floored modulo.
  Integer Normalize(Integer Value) const;

  // Section: the component's name, key "Position"; a link that sets the position absolutely wins.
  void ConfigLoad(TZCLIniFile* Ini) override;
  // The key is deleted when Position equals PositionDefault.
  void ConfigSave(TZCLIniFile* Ini) override;

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;
  // Announces "Position".
  virtual void PositionChanged();
  // Stores Value normalized, without a change check or announcement.
  void StorePosition(Integer Value) { FPosition = Normalize(Value); }

 private:
  String FHint;
  Integer FModule = 2;
  Integer FPosition = 0;
  Integer FPositionDefault = 0;
};

class TZSELogicalOperatorCustomTimer : public TZSECustomOperatorProvider {
  ZCL_CLASS(TZSELogicalOperatorCustomTimer, TZSECustomOperatorProvider)
 public:
  explicit TZSELogicalOperatorCustomTimer(TComponent* AOwner);
  ~TZSELogicalOperatorCustomTimer() override;

  static void DeclareProperties(TClassDeclaration<TZSELogicalOperatorCustomTimer>& D);

  // Milliseconds.
  Cardinal GetInterval() const;
  void SetInterval(Cardinal Value);
  TZCLTimer* GetTimer() const { return FTimer; }

 protected:
  virtual void EnabledChanged() {}
  virtual void DoTimer() = 0;

 private:
  void TimerTick(TObject*) { DoTimer(); }
  TZCLTimer* FTimer;  // owned
};

// "Result" takes "Value1" once it has stayed unchanged for Interval ms.
class TZSELogicalOperatorDelayer : public TZSELogicalOperatorCustomTimer, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSELogicalOperatorDelayer, TZSELogicalOperatorCustomTimer)
  RTL_INTERFACES(TZSELogicalOperatorCustomTimer, IZSEBindingServiceDataInteger)
 public:
  explicit TZSELogicalOperatorDelayer(TComponent* AOwner);
  Integer GetIntegerValue() override { return FValue; }
  virtual void UpdateResult();

 protected:
  TZSECustomBindings* CreateBindings() override;
  void RegisterPins() override;
  void DoTimer() override;

 private:
  Integer FValue = 0;
};

// Runs the action linked to "Action" every Interval ms while enabled and while that action is
// available; "Accessibility" switches it.
class TZSELogicalOperatorTimer : public TZSELogicalOperatorCustomTimer,
                                 public IZSEBindingServiceDataBoolean,
                                 public IZSEBindingServiceAction {
  ZCL_CLASS(TZSELogicalOperatorTimer, TZSELogicalOperatorCustomTimer)
  RTL_INTERFACES(TZSELogicalOperatorCustomTimer, IZSEBindingServiceDataBoolean, IZSEBindingServiceAction)
 public:
  explicit TZSELogicalOperatorTimer(TComponent* AOwner);

  static void DeclareProperties(TClassDeclaration<TZSELogicalOperatorTimer>& D);

  bool GetEnabled() const;
  void SetEnabled(bool Value);
  bool GetBooleanValue() override { return GetEnabled(); }
  void Execute() override { SetEnabled(!GetEnabled()); }

 protected:
  void RegisterPins() override;
  // Announces "Accessibility".
  void EnabledChanged() override;
  void DoTimer() override;

 private:
  void UpdateEnabled();
};

void ProvidersOperatorsInitialization();
void ProvidersOperatorsFinalization();
