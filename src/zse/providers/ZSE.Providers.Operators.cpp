/*
 * Computes values from linked input pins and publishes them as services that other skin elements
 * can bind to. A change on a pin runs a handler that recomputes the operator or restarts its
 * timer. A new value is stored and then announced by service name through GetBinding()->Changed,
 * and clients read it back through the service's getters. New values are compared with the stored
 * ones first, so an unchanged result stays silent. The base constructor creates the binding
 * provider that derived constructors register their services on. The unit's initialization
 * registers the classes and finalization takes them back.
 */
#include "zse/providers/ZSE.Providers.Operators.h"

#include <cmath>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Expressions.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zeph/core/ZEPH.Core.h"

namespace {

// Service name shared by the commutators and the delayer. RegisterService and Changed must be
// given the same name, or an announcement would not match the service.
const String kResult = u"Result";

// Index 1 gives "Value1". The index is not range-checked: a multiplexer switched to 12 asks for
// "Value12", which has no handler.
String InputPin(Integer Index) { return u"Value" + IntToStr(Index); }

// A variant as text; empty when it has none.
String ResultText(const Variant& Value) {
  // The conversion can raise, and the exception must not reach the skin element that asked for the
  // text.
  try {
    return Value.IsNull() ? String() : Value.AsString();
  } catch (const Exception&) {
    return String();
  }
}

}  // namespace

// ---- TZSECustomOperatorProvider -------------------------------------------------------------------

TZSECustomOperatorProvider::TZSECustomOperatorProvider(TComponent* AOwner) : TZSEBindingClient(AOwner) {
  // Derived constructors call GetBinding()->RegisterService, so the provider has to exist before
  // they run. The destructor frees it.
  SetDelegateProvider(new TZSEBindingProvider(this));
}

TZSECustomOperatorProvider::~TZSECustomOperatorProvider() { Free(GetProvider()); }

// ---- commutators ----------------------------------------------------------------------------------

TZSEOperatorProviderCustomCommutator::TZSEOperatorProviderCustomCommutator(TComponent* AOwner)
    : TZSECustomOperatorProvider(AOwner) {
  // The operator itself is the service; which data interfaces "Result" offers depends on the
  // subclass.
  GetBinding()->RegisterService(kResult, this);
}

TZSEOperatorProviderCustomCommutator::~TZSEOperatorProviderCustomCommutator() { Free(FCompiled); }

void TZSEOperatorProviderCustomCommutator::DeclareProperties(
    TClassDeclaration<TZSEOperatorProviderCustomCommutator>& D) {
  D.Property(u"Expression", &TZSEOperatorProviderCustomCommutator::GetExpression,
             &TZSEOperatorProviderCustomCommutator::SetExpression);
}

void TZSEOperatorProviderCustomCommutator::RegisterPins() {
  inherited::RegisterPins();
  // The handlers call Recalculate virtually, so a change also reaches the overrides in the
  // multiplexer and the notificator. Numbering starts at 1; there is no "Value0" pin.
  for (Integer i = 1; i <= 9; ++i) GetPins()->RegisterPinHandler(InputPin(i), [this] { Recalculate(); });
}

void TZSEOperatorProviderCustomCommutator::SetExpression(const String& Value) {
  // Setting the same text again does nothing, even if it failed to compile the first time.
  if (FExpression == Value) return;
  // The old expression goes before the new one is compiled. If Compile raises, FCompiled is null,
  // neither stale nor dangling, and Recalculate falls back to the default result.
  FreeAndNil(FCompiled);
  FExpression = Value;
  if (!FExpression.empty()) FCompiled = GetExpressionFactory()->Compile(FExpression, true);
}

void TZSEOperatorProviderCustomCommutator::Recalculate() {
  if (FCompiled)
    SetResult(FCompiled->Evaluate(OperatorContext(this)));
  else
    SetResult(GetDefaultResult());
}

void TZSEOperatorProviderCustomCommutator::SetResult(const Variant& Value) {
  // Types are compared before values, so integer 1 followed by double 1.0 counts as a change
  // although the numbers are equal.
  if (Value.VarType() == FResult.VarType()) {
    try {
      if (VarCompareValue(Value, FResult) == vrEqual) return;
    } catch (const Exception&) {
      // Values that do not compare count as different.
    }
  }
  // Stored before the announcement, because a client woken by Changed may read the result at once.
  FResult = Value;
  GetBinding()->Changed(kResult);
}

Variant TZSELogicalOperatorCommutator::GetDefaultResult() {
  // Without an expression the operator passes "Value1" through as an integer, 0 when the pin gives
  // none.
  return Variant(GetBindings()->GetDataAsIntegerDef(InputPin(1), 0));
}

TZCLCustomExpressionFactory* TZSELogicalOperatorCommutator::GetExpressionFactory() {
  return TZSEProviderExpressionFactory::Instance();
}

String TZSELogicalOperatorCommutator::GetTextValue() { return ResultText(GetResult()); }

Integer TZSELogicalOperatorCommutator::GetIntegerValue() {
  if (GetResult().IsNull()) return 0;
  try {
    // Truncation comes before the range check, so 2147483647.9 becomes 2147483647 and still fits,
    // and -2.7 becomes -2.
    const Double value = std::trunc(GetResult().AsDouble());
    // Written as a negated condition so that NaN, for which both comparisons are false, also gives
    // 0. Casting NaN or an out-of-range double to Integer would be undefined behaviour.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return 0;
    return static_cast<Integer>(value);
  } catch (const Exception&) {
    return 0;
  }
}

// ---- multiplexer ----------------------------------------------------------------------------------

void TZSELogicalOperatorMultiplexer::RegisterPins() {
  inherited::RegisterPins();
  // Added to the nine value pins of the base class; a change on either kind leads to the same
  // Recalculate.
  GetPins()->RegisterPinHandler(u"Switch", [this] { Recalculate(); });
}

TZCLCustomExpressionFactory* TZSELogicalOperatorMultiplexer::GetExpressionFactory() {
  return TZSEProviderExpressionFactory::Instance();
}

String TZSELogicalOperatorMultiplexer::SelectedPin() const {
  // The multiplexer's result holds the selected index, not the selected value. Before the first
  // Recalculate the result is empty, and index 0 then names "Value0", which is none of the
  // registered pins. A failed conversion also leaves 0.
  Integer index = 0;
  try {
    index = GetResult().VarType() == varEmpty ? 0 : GetResult().AsInteger();
  } catch (const Exception&) {
  }
  return InputPin(index);
}

// Does not use the expression. Two checks are needed: SetResult announces a new index, while the
// text comparison catches a new value on the input already selected. With "Switch" at 2, a change
// of "Value3" runs this method but announces nothing; "Value2" going from "a" to "b" is announced
// by the second check.
void TZSELogicalOperatorMultiplexer::Recalculate() {
  const Integer index = GetBindings()->GetDataAsIntegerDef(u"Switch", 1);
  // Must precede the reading and announcing below, since clients find their input through
  // SelectedPin, which takes the index from this result.
  SetResult(Variant(index));
  const String text = GetBindings()->GetDataAsText(InputPin(index), String());
  if (text == FSelectedText) return;
  FSelectedText = text;
  GetBinding()->Changed(kResult);
}

String TZSELogicalOperatorMultiplexer::GetValue(const String& Template) {
  // Asks the selected input afresh and hands the template on to it. FSelectedText serves just to
  // detect changes and is not returned.
  return GetBindings()->GetDataAsText(SelectedPin(), Template);
}

String TZSELogicalOperatorMultiplexer::GetTextValue() { return GetBindings()->GetDataAsText(SelectedPin(), String()); }

Integer TZSELogicalOperatorMultiplexer::GetIntegerValue() {
  return GetBindings()->GetDataAsIntegerDef(SelectedPin(), 0);
}

// ---- string concatenators -------------------------------------------------------------------------

Variant TZSEStringOperatorConcatenator::GetDefaultResult() {
  // Without an expression the text of "Value1" passes through.
  return Variant(GetBindings()->GetDataAsText(InputPin(1), String()));
}

TZCLCustomExpressionFactory* TZSEStringOperatorConcatenator::GetExpressionFactory() {
  return TZSEProviderStringExpressionFactory::Instance();
}

String TZSEStringOperatorConcatenator::GetTextValue() { return ResultText(GetResult()); }

TZSEStringOperatorConcatenatorNotificator::TZSEStringOperatorConcatenatorNotificator(TComponent* AOwner)
    : TZSEStringOperatorConcatenator(AOwner) {
  TZEPHCore::Instance()->RegisterExtension(IIDOf<IZSEServiceNotificaion>(),
                                           static_cast<IZSEServiceNotificaionClient*>(this));
}

void TZSEStringOperatorConcatenatorNotificator::BeforeDestruction() {
  // Unregisters while the object is still whole, so no notification can arrive during destruction.
  // InstanceIfExists is used because the core may already be gone at shutdown.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists())
    core->UnregisterExtension(static_cast<IZSEServiceNotificaionClient*>(this));
  inherited::BeforeDestruction();
}

void TZSEStringOperatorConcatenatorNotificator::Recalculate() {
  // The notification text takes precedence. Input changes during that time set the same text again
  // and so stay silent; once the text is empty, the inherited method evaluates the current inputs,
  // so those changes are not lost.
  if (!FNotificationText.empty())
    SetResult(Variant(FNotificationText));
  else
    inherited::Recalculate();
}

void TZSEStringOperatorConcatenatorNotificator::NotificationTextChanged(const String& Text) {
  if (FNotificationText == Text) return;
  // Stored before Recalculate, which chooses between notification and expression by this field.
  FNotificationText = Text;
  Recalculate();
}

// ---- counter --------------------------------------------------------------------------------------

namespace {

// "Position" of a counter: the position, its scroll range and, while the counter has one, its hint.
class TZSELogicalOperatorCounterServiceBase : public TZSEBindingProviderCustomService,
                                              public IZSEBindingServiceHint,
                                              public IZSEBindingServiceDataInteger,
                                              public IZSEBindingServiceActionScroll {
  ZCL_CLASS(TZSELogicalOperatorCounterServiceBase, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceDataInteger,
                 IZSEBindingServiceActionScroll)
 public:
  explicit TZSELogicalOperatorCounterServiceBase(TZSELogicalOperatorCounter* ACounter)
      : TZSEBindingProviderCustomService(ACounter), FCounter(ACounter) {}
  String GetHint() override { return FCounter->GetHint(); }
  Integer GetIntegerValue() override { return FCounter->GetPosition(); }
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step, Integer& Position) override {
    // Positions count from 0, so a Module of 5 gives the range 0 to 4.
    Max = FCounter->GetModule() - 1;
    Min = 0;
    Page = 1;
    Step = 1;
    Position = FCounter->GetPosition();
  }
  void SetPosition(Integer& Position) override {
    // Position is both input and output: the counter wraps the request and the caller gets back
    // where it landed. With Module 5, a request for 7 returns 2.
    FCounter->SetPosition(Position);
    Position = FCounter->GetPosition();
  }

 protected:
  TZSELogicalOperatorCounter* FCounter;
};

class TZSELogicalOperatorCounterService : public TZSELogicalOperatorCounterServiceBase {
  ZCL_CLASS(TZSELogicalOperatorCounterService, TZSELogicalOperatorCounterServiceBase)
 public:
  using TZSELogicalOperatorCounterServiceBase::TZSELogicalOperatorCounterServiceBase;
  // No hint to give: the query fails, so an element's own hint stays.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    if (IID == IIDOf<IZSEBindingServiceHint>() && FCounter->GetHint().empty()) {
      if (Obj) *Obj = nullptr;
      return E_NOINTERFACE;
    }
    return inherited::QueryInterface(IID, Obj);
  }
};

// Refreshes only "Position", and only from a link that sets it absolutely: a stepping link must
// not step the counter when the skin loads.
class TZSELogicalOperatorCounterBindings : public TZSEBindings {
  ZCL_CLASS(TZSELogicalOperatorCounterBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  void FullRefresh() override {
    if (IsPinOverridden(u"Position")) PinChanged(u"Position");
  }
};

class TZSELogicalOperatorDelayerBindings : public TZSEBindings {
  ZCL_CLASS(TZSELogicalOperatorDelayerBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  // A full refresh bypasses the timer and takes over "Value1" at once. The cast holds because the
  // delayer's CreateBindings makes this class with the delayer as its owner.
  void FullRefresh() override { static_cast<TZSELogicalOperatorDelayer*>(GetOwnerComponent())->UpdateResult(); }
};

}  // namespace

TZSELogicalOperatorCounter::TZSELogicalOperatorCounter(TComponent* AOwner) : TZSECustomOperatorProvider(AOwner) {
  GetBinding()->RegisterService(u"Position", new TZSELogicalOperatorCounterService(this));
}

void TZSELogicalOperatorCounter::DeclareProperties(TClassDeclaration<TZSELogicalOperatorCounter>& D) {
  using T = TZSELogicalOperatorCounter;
  D.Property(u"Hint", &T::GetHint, &T::SetHint);
  D.Property(u"Module", &T::GetModule, &T::SetModule).Default(1);
  D.Property(u"PositionDefault", &T::GetPositionDefault, &T::SetPositionDefault).Default(0);
  // Not stored among the properties; the position is kept through ConfigLoad and ConfigSave.
  D.Property(u"Position", &T::GetPosition, &T::SetPosition).Stored(false);
}

TZSECustomBindings* TZSELogicalOperatorCounter::CreateBindings() {
  return Create<TZSELogicalOperatorCounterBindings>(this);
}

void TZSELogicalOperatorCounter::RegisterPins() {
  inherited::RegisterPins();
  GetPins()->RegisterPinProperty(u"Position", u"Position", pfCurrentValue);
}

Integer TZSELogicalOperatorCounter::Normalize(Integer Value) const {
  // One floored modulo: adding Module while negative would take 2^31 / Module rounds near the
  // bottom of the range.
  const Int64 module = FModule;
  // With Module 3, -1 gives -1 % 3 = -1, then 2, and the last modulo leaves 2. Int64 is needed
  // because the sum can exceed 32 bits for a large Module.
  return static_cast<Integer>(((static_cast<Int64>(Value) % module) + module) % module);
}

void TZSELogicalOperatorCounter::SetPosition(Integer Value) {
  // Normalized before the comparison: with Module 5 at position 2, a request for 7 is no change.
  Value = Normalize(Value);
  if (Value == FPosition) return;
  FPosition = Value;
  PositionChanged();
}

void TZSELogicalOperatorCounter::SetModule(Integer Value) {
  // The lower limit also keeps Normalize from dividing by zero.
  Value = std::max(Value, 2);
  if (Value == FModule) return;
  FModule = Value;
  // The position wraps while the default is clamped: going from Module 8 to 4 with both at 5 gives
  // position 1 and default 3. The position goes first; otherwise it would still equal the old
  // default and be moved along with it.
  SetPosition(FPosition);
  SetPositionDefault(FPositionDefault);
}

void TZSELogicalOperatorCounter::SetPositionDefault(Integer Value) {
  // Clamped against the current Module, so a larger count has to be set before a default that
  // needs it.
  Value = std::clamp(Value, 0, FModule - 1);
  if (Value == FPositionDefault) return;
  // A counter still standing at its default follows it: with both at 0, a new default of 3 moves
  // the position to 3, while a position of 2 would stay.
  if (FPosition == FPositionDefault) SetPosition(Value);
  FPositionDefault = Value;
}

void TZSELogicalOperatorCounter::PositionChanged() { GetBinding()->Changed(u"Position"); }

void TZSELogicalOperatorCounter::ConfigLoad(TZCLIniFile* Ini) {
  if (GetBindings()->IsPinOverridden(u"Position")) return;
  // A missing key gives the default. SetPosition wraps a saved value that no longer fits: 7 with
  // Module 5 loads as 2.
  SetPosition(Ini->ReadInteger(GetName(), u"Position", FPositionDefault));
}

void TZSELogicalOperatorCounter::ConfigSave(TZCLIniFile* Ini) {
  Ini->WriteIntegerDef(GetName(), u"Position", FPosition, FPositionDefault);
}

// ---- timers ---------------------------------------------------------------------------------------

TZSELogicalOperatorCustomTimer::TZSELogicalOperatorCustomTimer(TComponent* AOwner)
    : TZSECustomOperatorProvider(AOwner),
      FTimer(Create<TZCLTimer>(TNotifyEvent(this, &TZSELogicalOperatorCustomTimer::TimerTick), 1000u, false)) {}

TZSELogicalOperatorCustomTimer::~TZSELogicalOperatorCustomTimer() { Free(FTimer); }

void TZSELogicalOperatorCustomTimer::DeclareProperties(TClassDeclaration<TZSELogicalOperatorCustomTimer>& D) {
  // The declared default matches the 1000 ms given to the timer in the constructor; change the two
  // together.
  D.Property(u"Interval", &TZSELogicalOperatorCustomTimer::GetInterval, &TZSELogicalOperatorCustomTimer::SetInterval)
      .Default(1000);
}

Cardinal TZSELogicalOperatorCustomTimer::GetInterval() const { return FTimer->GetInterval(); }

void TZSELogicalOperatorCustomTimer::SetInterval(Cardinal Value) { FTimer->SetInterval(Value); }

TZSELogicalOperatorDelayer::TZSELogicalOperatorDelayer(TComponent* AOwner) : TZSELogicalOperatorCustomTimer(AOwner) {
  GetBinding()->RegisterService(kResult, this);
}

TZSECustomBindings* TZSELogicalOperatorDelayer::CreateBindings() {
  return Create<TZSELogicalOperatorDelayerBindings>(this);
}

void TZSELogicalOperatorDelayer::RegisterPins() {
  inherited::RegisterPins();
  // Each change starts the wait over. With an Interval of 1000, changes at 0, 400 and 900 ms give
  // one update at about 1900 ms.
  GetPins()->RegisterPinHandler(InputPin(1), [this] { GetTimer()->Restart(); });
}

void TZSELogicalOperatorDelayer::DoTimer() {
  // Makes the timer one-shot: it stays off until the next input change restarts it.
  GetTimer()->SetEnabled(false);
  UpdateResult();
}

void TZSELogicalOperatorDelayer::UpdateResult() {
  // Reads the input as it is now, so a value that went from 0 to 5 and back to 0 during the wait
  // announces nothing.
  const Integer value = GetBindings()->GetDataAsIntegerDef(InputPin(1), 0);
  if (value == FValue) return;
  FValue = value;
  GetBinding()->Changed(kResult);
}

TZSELogicalOperatorTimer::TZSELogicalOperatorTimer(TComponent* AOwner) : TZSELogicalOperatorCustomTimer(AOwner) {
  GetBinding()->RegisterService(u"Accessibility", this);
  // Runs from creation on. This goes straight to the timer rather than through SetEnabled, so
  // nothing is announced.
  GetTimer()->SetEnabled(true);
}

void TZSELogicalOperatorTimer::DeclareProperties(TClassDeclaration<TZSELogicalOperatorTimer>& D) {
  D.Property(u"Enabled", &TZSELogicalOperatorTimer::GetEnabled, &TZSELogicalOperatorTimer::SetEnabled).Stored(false);
}

void TZSELogicalOperatorTimer::RegisterPins() {
  inherited::RegisterPins();
  GetPins()->RegisterPinHandler(
      u"Action", [this] { UpdateEnabled(); }, pfAction);
  GetPins()->RegisterPinHandler(u"Accessibility", [this] { UpdateEnabled(); });
}

bool TZSELogicalOperatorTimer::GetEnabled() const { return GetTimer()->GetEnabled(); }

void TZSELogicalOperatorTimer::SetEnabled(bool Value) {
  // The timer's own state is the single record of being enabled; there is no separate flag to keep
  // in step.
  if (Value == GetTimer()->GetEnabled()) return;
  GetTimer()->SetEnabled(Value);
  EnabledChanged();
}

void TZSELogicalOperatorTimer::EnabledChanged() { GetBinding()->Changed(u"Accessibility"); }

void TZSELogicalOperatorTimer::DoTimer() { GetBindings()->ExecuteAction(u"Action"); }

void TZSELogicalOperatorTimer::UpdateEnabled() {
  bool accessible;
  // When the bindings report no accessibility, the timer keeps its present state and accessible,
  // still unset, is not read.
  if (GetBindings()->GetAccessibility(accessible)) SetEnabled(accessible);
}

// ---- registration ---------------------------------------------------------------------------------

namespace {
// Registration and unregistration share this list, so both cover the same classes. A new operator
// needs an entry here and a RegisterPropertiesLazily call below.
const std::initializer_list<TClass>& OperatorClasses() {
  static const std::initializer_list<TClass> classes = {TZSELogicalOperatorCommutator::StaticClass(),
                                                        TZSELogicalOperatorCounter::StaticClass(),
                                                        TZSELogicalOperatorDelayer::StaticClass(),
                                                        TZSELogicalOperatorMultiplexer::StaticClass(),
                                                        TZSELogicalOperatorTimer::StaticClass(),
                                                        TZSEStringOperatorConcatenator::StaticClass(),
                                                        TZSEStringOperatorConcatenatorNotificator::StaticClass()};
  return classes;
}
}  // namespace

void ProvidersOperatorsInitialization() {
  RegisterPropertiesLazily<TZSELogicalOperatorCommutator>();
  RegisterPropertiesLazily<TZSELogicalOperatorMultiplexer>();
  RegisterPropertiesLazily<TZSEStringOperatorConcatenator>();
  RegisterPropertiesLazily<TZSEStringOperatorConcatenatorNotificator>();
  RegisterPropertiesLazily<TZSELogicalOperatorCounter>();
  RegisterPropertiesLazily<TZSELogicalOperatorDelayer>();
  RegisterPropertiesLazily<TZSELogicalOperatorTimer>();
  RegisterClasses(OperatorClasses());
}

void ProvidersOperatorsFinalization() {
  UnRegisterClasses(OperatorClasses());
  // The expression factories are shut down after the operator classes that use them are
  // unregistered.
  ProvidersExpressionsFinalization();
}
