#pragma once
// The eleven kinds of custom providers the editor creates and edits, in catalogue order: context
// menus, the logical operators (commutator, counter, delayer, multiplexer, timer), the scriptable
// handlers and counter, and the string concatenators.

#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditorCore.h"
#include "zse/providers/ZSE.Providers.Custom.ContextMenu.h"
#include "zse/providers/ZSE.Providers.Operators.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"

// ---- the shapes the kinds share --------------------------------------------------------------------
// They add no class of their own: a kind's class reference and its parent stay those of the kind
// (Base), so the catalogue and the hierarchy of kinds read as if each kind were written out.

// The provider class a kind stands for, over the info class of the kind it extends.
template <class TProvider, class Base = TZEPHSECustomProviderInfo>
class TZEPHSECustomProviderInfoOf : public Base {
 public:
  static TClass ProviderClass(TZEPHSECustomProviderInfoClass) { return TProvider::StaticClass(); }
};

// Then "<prompt>: " and the interval, and the bindings' text; the prompt is part PromptIndex of
// message 19, untranslated.
String IntervalProviderDescription(TZEPHSECustomProviderInfoClass S, TComponent* Provider, Integer PromptIndex);
// The interval in the input dialog, with prompt part PromptIndex of message 19.
bool EditIntervalProvider(TZEPHSECustomProviderInfoClass S, TControl* Owner, TComponent* Provider, Integer PromptIndex);
// The script editor on the script of a handler, titled with its name, without a parameters button.
bool EditProviderScript(TControl* Owner, TPersistent* Script, const String& Caption);

// A logical operator with one interval (timer, delayer).
template <class TProvider, Integer PromptIndex>
class TZEPHSEIntervalProviderInfoOf : public TZEPHSECustomProviderInfoOf<TProvider> {
 public:
  using Self = TZEPHSECustomProviderInfoClass;
  static String GetDescription(Self S, TComponent* Provider) {
    return IntervalProviderDescription(S, Provider, PromptIndex);
  }
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider) {
    return EditIntervalProvider(S, Owner, Provider, PromptIndex);
  }
};

// A scriptable handler, edited in the script editor.
template <class TProvider>
class TZEPHSEScriptableHandlerInfoOf : public TZEPHSECustomProviderInfoOf<TProvider> {
 public:
  static bool EditParameters(TZEPHSECustomProviderInfoClass, TControl* Owner, TComponent* Provider) {
    auto* handler = dynamic_cast<TProvider*>(Provider);
    return handler && EditProviderScript(Owner, handler->GetScript(), handler->GetName());
  }
};

// ---- the kinds -------------------------------------------------------------------------------------

class TZEPHSECustomContextMenuInfo : public TZEPHSECustomProviderInfoOf<TZSECustomContextMenu> {
  ZCL_CLASS(TZEPHSECustomContextMenuInfo, TZEPHSECustomProviderInfoOf)
 public:
  // The context-menu editor; always True.
  static bool EditParameters(Self, TControl* Owner, TComponent* Provider);
};

class TZEPHSELogicalOperatorCommutatorInfo : public TZEPHSECustomProviderInfoOf<TZSELogicalOperatorCommutator> {
  ZCL_CLASS(TZEPHSELogicalOperatorCommutatorInfo, TZEPHSECustomProviderInfoOf)
 public:
  // Then "Expression: " when there is one, and the bindings' text.
  static String GetDescription(Self S, TComponent* Provider);
  // The link editor on Expression with the kind's presenter and variables.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
  static TZEPHSEBindingLinkPresenter* CreatePresenter(Self);
  // "Value1" .. "Value9".
  static void AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter);
};

class TZEPHSELogicalOperatorCounterInfo : public TZEPHSECustomProviderInfoOf<TZSELogicalOperatorCounter> {
  ZCL_CLASS(TZEPHSELogicalOperatorCounterInfo, TZEPHSECustomProviderInfoOf)
 public:
  static String GetDescription(Self S, TComponent* Provider);
  // Module and PositionDefault in the input dialog.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSELogicalOperatorDelayerInfo : public TZEPHSEIntervalProviderInfoOf<TZSELogicalOperatorDelayer, 3> {
  ZCL_CLASS(TZEPHSELogicalOperatorDelayerInfo, TZEPHSEIntervalProviderInfoOf)
};

class TZEPHSELogicalOperatorMultiplexerInfo : public TZEPHSECustomProviderInfoOf<TZSELogicalOperatorMultiplexer> {
  ZCL_CLASS(TZEPHSELogicalOperatorMultiplexerInfo, TZEPHSECustomProviderInfoOf)
 public:
  // As the commutator's.
  static String GetDescription(Self S, TComponent* Provider);
  static bool CanEditParameters(Self) { return false; }
};

class TZEPHSELogicalOperatorTimer : public TZEPHSEIntervalProviderInfoOf<TZSELogicalOperatorTimer, 2> {
  ZCL_CLASS(TZEPHSELogicalOperatorTimer, TZEPHSEIntervalProviderInfoOf)
};

class TZEPHSEScriptableEventHandlerInfo : public TZEPHSEScriptableHandlerInfoOf<TZSEScriptableEventHandler> {
  ZCL_CLASS(TZEPHSEScriptableEventHandlerInfo, TZEPHSEScriptableHandlerInfoOf)
};

class TZEPHSEScriptableOperatorCounterInfo
    : public TZEPHSECustomProviderInfoOf<TZSEScriptableOperatorCounter, TZEPHSELogicalOperatorCounterInfo> {
  ZCL_CLASS(TZEPHSEScriptableOperatorCounterInfo, TZEPHSECustomProviderInfoOf)
 public:
  // The script editor, whose parameters button edits Module, PositionDefault and Hint; they are
  // written only when the script editor applies.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSEScriptableVisualizationHandlerInfo
    : public TZEPHSEScriptableHandlerInfoOf<TZSEScriptableVisualizationHandler> {
  ZCL_CLASS(TZEPHSEScriptableVisualizationHandlerInfo, TZEPHSEScriptableHandlerInfoOf)
 public:
  // Linked at once to "prvVisual" ("DisplayValue" to "Action").
  static TComponent* CreateProvider(Self S, const String& Name);
};

class TZEPHSEStringOperatorConcatenatorInfo
    : public TZEPHSECustomProviderInfoOf<TZSEStringOperatorConcatenator, TZEPHSELogicalOperatorCommutatorInfo> {
  ZCL_CLASS(TZEPHSEStringOperatorConcatenatorInfo, TZEPHSECustomProviderInfoOf)
 public:
  static TZEPHSEBindingLinkPresenter* CreatePresenter(Self);
  // "%Value1" .. "%Value9", then "%TextValue1" .. "%TextValue9".
  static void AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter);
};

class TZEPHSEStringOperatorConcatenatorNotificatorInfo
    : public TZEPHSECustomProviderInfoOf<TZSEStringOperatorConcatenatorNotificator,
                                         TZEPHSEStringOperatorConcatenatorInfo> {
  ZCL_CLASS(TZEPHSEStringOperatorConcatenatorNotificatorInfo, TZEPHSECustomProviderInfoOf)
};
