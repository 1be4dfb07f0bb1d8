/*
 * Describes custom providers as text and lets the user edit their parameters in dialogs, one group
 * of functions per kind. The functions are static and receive the kind's class reference S; calls
 * such as S->ProviderClass or S->CreatePresenter go through it, so a derived kind can inherit an
 * editor and replace only parts of it. An editor casts the provider to the class it needs, works
 * on copies of its values, and writes them back after the user confirms. False then means that
 * nothing was changed; the context menu is the exception, as it reports true in any case.
 */
#include "zephse/bindings/ZEPHSE.Providers.Custom.h"

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Variant.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditor.h"
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"
#include "zephse/bindings/ZEPHSE.Bindings.CustomContextMenuEditor.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

// The form that is active at the moment of the call, not the one that opened the editor. The
// counter's parameters dialog uses it because it is opened while the script editor is up. Null
// when no form is active.
HWND ActiveFormWindow() {
  TCustomForm* form = Screen->GetActiveForm();
  return form ? form->GetHandle() : nullptr;
}

// Message 19 in English: the prompts of the number parameters (module, default position, timer
// interval, delay).
constexpr const Char* PromptDefaults = u"Module|Default position|Interval|Delay";

// The built-in text stands in the call itself: the language file is written from such calls.
String Prompt(Integer Index) { return ZEPHSEMessagePart(19, Index, u"Module|Default position|Interval|Delay"); }

// Empty for a provider without bindings, so the descriptions can append the result without a check
// of their own.
String BindingsText(TComponent* Provider) {
  TZSEBindings* bindings = nullptr;
  return TryGetBindings(Provider, bindings) ? bindings->ToString() : String();
}

// The base description, then a number parameter after its untranslated prompt, then the bindings' text.
String NumberDescription(TZEPHSECustomProviderInfoClass S, TComponent* Provider, Integer PromptIndex, Int64 Value) {
  // With PromptIndex 2 and Value 500 the added line reads "Interval: 500". The line break after it
  // stays even when the bindings' text is empty.
  return TZEPHSECustomProviderInfo::GetDescription(S, Provider) + u"\r\n" +
         LangExtractPart(PromptDefaults, PromptIndex) + u": " + IntToStr(Value) + u"\r\n" + BindingsText(Provider);
}

// Shared by the commutator and multiplexer kinds. The expression line is left out when the
// expression is empty or the provider is not a custom commutator; the bindings' text follows
// either way.
String ExpressionDescription(TZEPHSECustomProviderInfoClass S, TComponent* Provider) {
  String text = TZEPHSECustomProviderInfo::GetDescription(S, Provider);
  if (auto* commutator = dynamic_cast<TZSEOperatorProviderCustomCommutator*>(Provider))
    if (!commutator->GetExpression().empty()) text += u"\r\nExpression: " + commutator->GetExpression();
  return text + u"\r\n" + BindingsText(Provider);
}

// The script editor is a callable obtained at run time. While none is set the result is false,
// which callers treat like a cancelled edit. An empty Params is passed on as it is.
bool EditScript(TControl* Owner, TPersistent* Script, const String& Caption, const std::function<void()>& Params) {
  const TZEPHSECustomProviderScriptEditor& editor = GetCustomProviderScriptEditor();
  return editor ? editor(Owner, Script, Caption, Params) : false;
}

}  // namespace

// ---- shared by several kinds ----------------------------------------------------------------------

String IntervalProviderDescription(TZEPHSECustomProviderInfoClass S, TComponent* Provider, Integer PromptIndex) {
  // A provider that is not a custom timer is described with interval 0 instead of being refused.
  auto* timer = dynamic_cast<TZSELogicalOperatorCustomTimer*>(Provider);
  return NumberDescription(S, Provider, PromptIndex, timer ? timer->GetInterval() : 0);
}

bool EditIntervalProvider(TZEPHSECustomProviderInfoClass S, TControl* Owner, TComponent* Provider,
                          Integer PromptIndex) {
  auto* timer = dynamic_cast<TZSELogicalOperatorCustomTimer*>(Provider);
  if (!timer) return false;
  // The list goes in with the current value and comes back with the entered one, at the same index
  // as its prompt.
  std::vector<Variant> values{Variant(static_cast<Integer>(timer->GetInterval()))};
  if (!TZCLInputQueryDialog::ExecuteMultiple(SchemaGetClassName(S->ProviderClass()), {Prompt(PromptIndex)}, values,
                                             CustomProviderOwnerWindow(Owner)))
    return false;
  timer->SetInterval(static_cast<Cardinal>(values[0].AsInteger()));
  return true;
}

bool EditProviderScript(TControl* Owner, TPersistent* Script, const String& Caption) {
  return EditScript(Owner, Script, Caption, nullptr);
}

// ---- context menu -------------------------------------------------------------------------------

bool TZEPHSECustomContextMenuInfo::EditParameters(Self, TControl* Owner, TComponent* Provider) {
  if (auto* menu = dynamic_cast<TZSECustomContextMenu*>(Provider))
    TZEPHSECustomContextMenuEditorDialog::Execute(CustomProviderOwnerWindow(Owner), menu);
  // True even after a cancelled dialog or for a provider of another class, so a caller cannot tell
  // from it whether the menu changed.
  return true;
}

// ---- expressions --------------------------------------------------------------------------------

String TZEPHSELogicalOperatorCommutatorInfo::GetDescription(Self S, TComponent* Provider) {
  return ExpressionDescription(S, Provider);
}

bool TZEPHSELogicalOperatorCommutatorInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  auto* commutator = dynamic_cast<TZSEOperatorProviderCustomCommutator*>(Provider);
  if (!commutator) return false;
  // Created through S, so a concatenator gets its string presenter here although it inherits this
  // method. The holder frees the presenter on return.
  TObjectHolder<TZEPHSEBindingLinkPresenter> presenter(S->CreatePresenter());
  bool result = false;
  // The variables have to be in the presenter before the form is executed with it.
  S->AddVariables(presenter.Get());
  // The form edits this local copy; the commutator sees the new text only when the form returns
  // true.
  String expression = commutator->GetExpression();
  result =
      TZEPHSEBindingLinkEditorForm::Execute(CustomProviderOwnerWindow(Owner), presenter.Get(), expression, nullptr);
  if (result) commutator->SetExpression(expression);
  return result;
}

// The caller owns the new presenter; EditParameters hands it to a holder at once.
TZEPHSEBindingLinkPresenter* TZEPHSELogicalOperatorCommutatorInfo::CreatePresenter(Self) {
  return Create<TZEPHSEBindingLinkMathPresenter>();
}

void TZEPHSELogicalOperatorCommutatorInfo::AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter) {
  for (Integer i = 1; i <= 9; ++i) Presenter->GetVariables().emplace_back(u"Value" + IntToStr(i));
}

String TZEPHSELogicalOperatorMultiplexerInfo::GetDescription(Self S, TComponent* Provider) {
  return ExpressionDescription(S, Provider);
}

TZEPHSEBindingLinkPresenter* TZEPHSEStringOperatorConcatenatorInfo::CreatePresenter(Self) {
  return Create<TZEPHSEBindingLinkStringPresenter>();
}

// Replaces the commutator's list instead of extending it: the percent sign belongs to the names
// here, and the plain "Value1" is not offered.
void TZEPHSEStringOperatorConcatenatorInfo::AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter) {
  for (Integer i = 1; i <= 9; ++i) Presenter->GetVariables().emplace_back(u"%Value" + IntToStr(i));
  for (Integer i = 1; i <= 9; ++i) Presenter->GetVariables().emplace_back(u"%TextValue" + IntToStr(i));
}

// ---- counters and timers ------------------------------------------------------------------------

String TZEPHSELogicalOperatorCounterInfo::GetDescription(Self S, TComponent* Provider) {
  auto* counter = dynamic_cast<TZSELogicalOperatorCounter*>(Provider);
  // Only the module is described, although EditParameters also changes the default position.
  return NumberDescription(S, Provider, 0, counter ? counter->GetModule() : 0);
}

bool TZEPHSELogicalOperatorCounterInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  auto* counter = dynamic_cast<TZSELogicalOperatorCounter*>(Provider);
  if (!counter) return false;
  // Values and prompts are matched by index: 0 is the module, 1 the default position. A new
  // parameter needs the same place in both lists and in the setters below.
  std::vector<Variant> values{Variant(counter->GetModule()), Variant(counter->GetPositionDefault())};
  if (!TZCLInputQueryDialog::ExecuteMultiple(SchemaGetClassName(S->ProviderClass()), {Prompt(0), Prompt(1)}, values,
                                             CustomProviderOwnerWindow(Owner)))
    return false;
  counter->SetModule(values[0].AsInteger());
  counter->SetPositionDefault(values[1].AsInteger());
  return true;
}

// ---- scriptable ---------------------------------------------------------------------------------

TComponent* TZEPHSEScriptableVisualizationHandlerInfo::CreateProvider(Self S, const String& Name) {
  TComponent* provider = TZEPHSECustomProviderInfo::CreateProvider(S, Name);
  TZSEBindings* bindings = nullptr;
  // The link can be added only after the base has created the provider, as it goes into that
  // provider's own bindings. A provider without bindings is returned unlinked.
  if (TryGetBindings(provider, bindings)) bindings->AddLink(String(u"prvVisual"), u"DisplayValue", u"Action");
  return provider;
}

bool TZEPHSEScriptableOperatorCounterInfo::EditParameters(Self S, TControl* Owner, TComponent* Provider) {
  auto* counter = dynamic_cast<TZSEScriptableOperatorCounter*>(Provider);
  if (!counter) return false;
  // What the parameters button confirmed last; the counter takes it only when the script is applied.
  Integer module = counter->GetModule();
  Integer position = counter->GetPositionDefault();
  String hint = counter->GetHint();
  // Captures the locals by reference, so it must not be called after this method has returned.
  // Opened a second time, the dialog starts from the values confirmed last, not from those still
  // in the counter.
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
  // Leaving here drops the confirmed parameters too: with module 4 changed to 8 in the parameters
  // dialog and the script editor then cancelled, the counter keeps 4.
  if (!EditScript(Owner, counter->GetScript(), counter->GetName(), params)) return false;
  counter->SetHint(hint);
  counter->SetModule(module);
  counter->SetPositionDefault(position);
  return true;
}
