#include "zephse/bindings/ZEPHSE.Providers.Custom.h"

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Variant.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "zse/providers/ZSE.Providers.Operators.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomContextMenuEditor.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

HWND ActiveFormWindow() {
  TCustomForm* form = Screen->GetActiveForm();
  return form ? form->GetHandle() : nullptr;
}

// Part Index of message 19 (module, default position, timer interval, delay).
String Prompt(Integer Index) { return ZEPHSEMessagePart(19, Index, u"Module|Default position|Interval|Delay"); }

String BindingsText(TComponent* Provider) {
  TZSEBindings* bindings = nullptr;
  return TryGetBindings(Provider, bindings) ? bindings->ToString() : String();
}

String NumberLine(const Char* Label, Int64 Value, TComponent* Provider) {
  return u"\r\n" + String(Label) + IntToStr(Value) + u"\r\n" + BindingsText(Provider);
}

String IntervalDescription(TZEPHSECustomProviderInfoClass S, TComponent* Provider, const Char* Label) {
  auto* timer = dynamic_cast<TZSELogicalOperatorCustomTimer*>(Provider);
  return TZEPHSECustomProviderInfo::GetDescription(S, Provider) +
         NumberLine(Label, timer ? timer->GetInterval() : 0, Provider);
}

String ExpressionDescription(TZEPHSECustomProviderInfoClass S, TComponent* Provider) {
  String text = TZEPHSECustomProviderInfo::GetDescription(S, Provider);
  if (auto* commutator = dynamic_cast<TZSEOperatorProviderCustomCommutator*>(Provider))
    if (!commutator->GetExpression().empty()) text += u"\r\nExpression: " + commutator->GetExpression();
  return text + u"\r\n" + BindingsText(Provider);
}

bool InputIntervals(TZEPHSECustomProviderInfoClass S, TControl* Owner, TComponent* Provider, Integer PromptIndex) {
  auto* timer = dynamic_cast<TZSELogicalOperatorCustomTimer*>(Provider);
  if (!timer) return false;
  std::vector<Variant> values{Variant(static_cast<Integer>(timer->GetInterval()))};
  if (!TZCLInputQueryDialog::ExecuteMultiple(SchemaGetClassName(S->ProviderClass()), {Prompt(PromptIndex)}, values,
                                             CustomProviderOwnerWindow(Owner)))
    return false;
  timer->SetInterval(static_cast<Cardinal>(values[0].AsInteger()));
  return true;
}

bool EditScript(TControl* Owner, TPersistent* Script, const String& Caption, const std::function<void()>& Params) {
  const TZEPHSECustomProviderScriptEditor& editor = GetCustomProviderScriptEditor();
  return editor ? editor(Owner, Script, Caption, Params) : false;
}

}  // namespace

// ---- context menu -------------------------------------------------------------------------------

TClass TZEPHSECustomContextMenuInfo::ProviderClass(Self) { return TZSECustomContextMenu::StaticClass(); }

bool TZEPHSECustomContextMenuInfo::EditParameters(Self, TControl* Owner, TComponent* Provider) {
  if (auto* menu = dynamic_cast<TZSECustomContextMenu*>(Provider))
    TZEPHSECustomContextMenuEditorDialog::Execute(CustomProviderOwnerWindow(Owner), menu);
  return true;
}

// ---- expressions --------------------------------------------------------------------------------

TClass TZEPHSELogicalOperatorCommutatorInfo::ProviderClass(Self) {
  return TZSELogicalOperatorCommutator::StaticClass();
}

String TZEPHSELogicalOperatorCommutatorInfo::GetDescription(Self S, TComponent* Provider) {
  return ExpressionDescription(S, Provider);
}

bool TZEPHSELogicalOperatorCommutatorInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  auto* commutator = dynamic_cast<TZSEOperatorProviderCustomCommutator*>(Provider);
  if (!commutator) return false;
  TObjectHolder<TZEPHSEBindingLinkPresenter> presenter(S->CreatePresenter());
  bool result = false;
  S->AddVariables(presenter.Get());
  String expression = commutator->GetExpression();
  result =
      TZEPHSEBindingLinkEditorForm::Execute(CustomProviderOwnerWindow(Owner), presenter.Get(), expression, nullptr);
  if (result) commutator->SetExpression(expression);
  return result;
}

TZEPHSEBindingLinkPresenter* TZEPHSELogicalOperatorCommutatorInfo::CreatePresenter(Self) {
  return Create<TZEPHSEBindingLinkMathPresenter>();
}

void TZEPHSELogicalOperatorCommutatorInfo::AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter) {
  for (Integer i = 1; i <= 9; ++i) Presenter->GetVariables().emplace_back(u"Value" + IntToStr(i));
}

TClass TZEPHSELogicalOperatorMultiplexerInfo::ProviderClass(Self) {
  return TZSELogicalOperatorMultiplexer::StaticClass();
}

String TZEPHSELogicalOperatorMultiplexerInfo::GetDescription(Self S, TComponent* Provider) {
  return ExpressionDescription(S, Provider);
}

TClass TZEPHSEStringOperatorConcatenatorInfo::ProviderClass(Self) {
  return TZSEStringOperatorConcatenator::StaticClass();
}

TZEPHSEBindingLinkPresenter* TZEPHSEStringOperatorConcatenatorInfo::CreatePresenter(Self) {
  return Create<TZEPHSEBindingLinkStringPresenter>();
}

void TZEPHSEStringOperatorConcatenatorInfo::AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter) {
  for (Integer i = 1; i <= 9; ++i) Presenter->GetVariables().emplace_back(u"%Value" + IntToStr(i));
  for (Integer i = 1; i <= 9; ++i) Presenter->GetVariables().emplace_back(u"%TextValue" + IntToStr(i));
}

TClass TZEPHSEStringOperatorConcatenatorNotificatorInfo::ProviderClass(Self) {
  return TZSEStringOperatorConcatenatorNotificator::StaticClass();
}

// ---- counters and timers ------------------------------------------------------------------------

TClass TZEPHSELogicalOperatorCounterInfo::ProviderClass(Self) { return TZSELogicalOperatorCounter::StaticClass(); }

String TZEPHSELogicalOperatorCounterInfo::GetDescription(Self S, TComponent* Provider) {
  auto* counter = dynamic_cast<TZSELogicalOperatorCounter*>(Provider);
  return TZEPHSECustomProviderInfo::GetDescription(S, Provider) +
         NumberLine(u"Module: ", counter ? counter->GetModule() : 0, Provider);
}

bool TZEPHSELogicalOperatorCounterInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  auto* counter = dynamic_cast<TZSELogicalOperatorCounter*>(Provider);
  if (!counter) return false;
  std::vector<Variant> values{Variant(counter->GetModule()), Variant(counter->GetPositionDefault())};
  if (!TZCLInputQueryDialog::ExecuteMultiple(SchemaGetClassName(S->ProviderClass()), {Prompt(0), Prompt(1)}, values,
                                             CustomProviderOwnerWindow(Owner)))
    return false;
  counter->SetModule(values[0].AsInteger());
  counter->SetPositionDefault(values[1].AsInteger());
  return true;
}

TClass TZEPHSELogicalOperatorDelayerInfo::ProviderClass(Self) { return TZSELogicalOperatorDelayer::StaticClass(); }

String TZEPHSELogicalOperatorDelayerInfo::GetDescription(Self S, TComponent* Provider) {
  return IntervalDescription(S, Provider, u"Delay: ");
}

bool TZEPHSELogicalOperatorDelayerInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  return InputIntervals(S, Owner, Provider, 3);
}

TClass TZEPHSELogicalOperatorTimer::ProviderClass(Self) { return TZSELogicalOperatorTimer::StaticClass(); }

String TZEPHSELogicalOperatorTimer::GetDescription(Self S, TComponent* Provider) {
  return IntervalDescription(S, Provider, u"Interval: ");
}

bool TZEPHSELogicalOperatorTimer::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  return InputIntervals(S, Owner, Provider, 2);
}

// ---- scriptable ---------------------------------------------------------------------------------

TClass TZEPHSEScriptableEventHandlerInfo::ProviderClass(Self) { return TZSEScriptableEventHandler::StaticClass(); }

bool TZEPHSEScriptableEventHandlerInfo::EditParameters(Self, TControl* Owner, TComponent* Provider) {
  auto* handler = dynamic_cast<TZSEScriptableEventHandler*>(Provider);
  return handler && EditScript(Owner, handler->GetScript(), handler->GetName(), nullptr);
}

TClass TZEPHSEScriptableVisualizationHandlerInfo::ProviderClass(Self) {
  return TZSEScriptableVisualizationHandler::StaticClass();
}

bool TZEPHSEScriptableVisualizationHandlerInfo::EditParameters(Self, TControl* Owner, TComponent* Provider) {
  auto* handler = dynamic_cast<TZSEScriptableVisualizationHandler*>(Provider);
  return handler && EditScript(Owner, handler->GetScript(), handler->GetName(), nullptr);
}

TComponent* TZEPHSEScriptableVisualizationHandlerInfo::CreateProvider(Self S, const String& Name) {
  TComponent* provider = TZEPHSECustomProviderInfo::CreateProvider(S, Name);
  TZSEBindings* bindings = nullptr;
  if (TryGetBindings(provider, bindings)) bindings->AddLink(String(u"prvVisual"), u"DisplayValue", u"Action");
  return provider;
}

TClass TZEPHSEScriptableOperatorCounterInfo::ProviderClass(Self) {
  return TZSEScriptableOperatorCounter::StaticClass();
}

bool TZEPHSEScriptableOperatorCounterInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  auto* counter = dynamic_cast<TZSEScriptableOperatorCounter*>(Provider);
  if (!counter) return false;
  // What the parameters button confirmed last; the counter takes it only when the script is applied.
  Integer module = counter->GetModule();
  Integer position = counter->GetPositionDefault();
  String hint = counter->GetHint();
  auto params = [&] {
    std::vector<Variant> values{Variant(module), Variant(position), Variant(hint)};
    const String hintPrompt = LangGet(u"ZEPHSESkinHintsForm", u"C1", u"Hint") + u":";
    if (!TZCLInputQueryDialog::ExecuteMultiple(SchemaGetClassName(S->ProviderClass()),
                                               {Prompt(0), Prompt(1), hintPrompt}, values, ActiveFormWindow()))
      return;
    module = values[0].AsInteger();
    position = values[1].AsInteger();
    hint = values[2].AsString();
  };
  if (!EditScript(Owner, counter->GetScript(), counter->GetName(), params)) return false;
  counter->SetHint(hint);
  counter->SetModule(module);
  counter->SetPositionDefault(position);
  return true;
}
