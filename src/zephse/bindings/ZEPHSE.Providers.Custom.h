#pragma once
// The eleven kinds of custom providers the editor creates and edits, in catalogue order: context
// menus, the logical operators (commutator, counter, delayer, multiplexer, timer), the scriptable
// handlers and counter, and the string concatenators.

#include "zephse/bindings/ZEPHSE.Bindings.CustomProvidersEditorCore.h"

class TZEPHSECustomContextMenuInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSECustomContextMenuInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  // The context-menu editor; always True.
  static bool EditParameters(Self, TControl* Owner, TComponent* Provider);
};

class TZEPHSELogicalOperatorCommutatorInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSELogicalOperatorCommutatorInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  // Then "Expression: " when there is one, and the bindings' text.
  static String GetDescription(Self S, TComponent* Provider);
  // The link editor on Expression with the kind's presenter and variables.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
  static TZEPHSEBindingLinkPresenter* CreatePresenter(Self);
  // "Value1" .. "Value9".
  static void AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter);
};

class TZEPHSELogicalOperatorCounterInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSELogicalOperatorCounterInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  static String GetDescription(Self S, TComponent* Provider);
  // Module and PositionDefault in the input dialog.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSELogicalOperatorDelayerInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSELogicalOperatorDelayerInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  static String GetDescription(Self S, TComponent* Provider);
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSELogicalOperatorMultiplexerInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSELogicalOperatorMultiplexerInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  static String GetDescription(Self S, TComponent* Provider);
  static bool CanEditParameters(Self) { return false; }
  static bool EditParameters(Self, TControl*, TComponent*) { return false; }
};

class TZEPHSELogicalOperatorTimer : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSELogicalOperatorTimer, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  static String GetDescription(Self S, TComponent* Provider);
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSEScriptableEventHandlerInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSEScriptableEventHandlerInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  // The script editor on the handler's script.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSEScriptableOperatorCounterInfo : public TZEPHSELogicalOperatorCounterInfo {
  ZCL_CLASS(TZEPHSEScriptableOperatorCounterInfo, TZEPHSELogicalOperatorCounterInfo)
 public:
  static TClass ProviderClass(Self);
  // The script editor, whose parameters button edits Module, PositionDefault and Hint; they are
  // written only when the script editor applies.
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
};

class TZEPHSEScriptableVisualizationHandlerInfo : public TZEPHSECustomProviderInfo {
  ZCL_CLASS(TZEPHSEScriptableVisualizationHandlerInfo, TZEPHSECustomProviderInfo)
 public:
  static TClass ProviderClass(Self);
  static bool EditParameters(Self S, TControl* Owner, TComponent* Provider);
  // Linked at once to "prvVisual" ("DisplayValue" to "Action").
  static TComponent* CreateProvider(Self S, const String& Name);
};

class TZEPHSEStringOperatorConcatenatorInfo : public TZEPHSELogicalOperatorCommutatorInfo {
  ZCL_CLASS(TZEPHSEStringOperatorConcatenatorInfo, TZEPHSELogicalOperatorCommutatorInfo)
 public:
  static TClass ProviderClass(Self);
  static TZEPHSEBindingLinkPresenter* CreatePresenter(Self);
  // "%Value1" .. "%Value9", then "%TextValue1" .. "%TextValue9".
  static void AddVariables(Self, TZEPHSEBindingLinkPresenter* Presenter);
};

class TZEPHSEStringOperatorConcatenatorNotificatorInfo : public TZEPHSEStringOperatorConcatenatorInfo {
  ZCL_CLASS(TZEPHSEStringOperatorConcatenatorNotificatorInfo, TZEPHSEStringOperatorConcatenatorInfo)
 public:
  static TClass ProviderClass(Self);
};
