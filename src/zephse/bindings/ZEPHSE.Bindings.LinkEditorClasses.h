#pragma once
// What the link editor offers for one kind of expression: the presenter makes the expression
// factory, lists the variables the expression may use and says which control takes a test value
// for each input variable. The math presenter serves link expressions and number providers, the
// string presenter the string concatenator.

#include <vector>

#include "rtl/RTL.Forward.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Expressions.h"

struct TZEPHSEExpVariable {
  TZEPHSEExpVariable() = default;
  // An input variable: the user types its test value.
  explicit TZEPHSEExpVariable(const String& AName) : Input(true), Name(AName) {}
  TZEPHSEExpVariable(const String& AName, Double AValue) : Input(false), Name(AName), Value(AValue) {}
  bool Input = true;
  String Name;
  Double Value = 0;
};

class TZEPHSEExpVariables : public std::vector<TZEPHSEExpVariable> {
 public:
  using std::vector<TZEPHSEExpVariable>::vector;
  // The names joined by ", ".
  String ToString() const;
};

// A function without arguments that answers a copy of a stored value.
class TZCLExpressionVariableInfo : public TZCLExpressionFunctionInfo {
  ZCL_CLASS(TZCLExpressionVariableInfo, TZCLExpressionFunctionInfo)
 public:
  TZCLExpressionVariableInfo(StringView AName, const Variant& AValue);
  String ToString() const override { return Name; }
  Variant Value;
};

using TZEPHSEEnumProc = std::function<void(const String& Text)>;

class TZEPHSEBindingLinkPresenter : public TObject {
  ZCL_CLASS(TZEPHSEBindingLinkPresenter, TObject)
 public:
  TZEPHSEBindingLinkPresenter() = default;
  ~TZEPHSEBindingLinkPresenter() override;
  void AfterConstruction() override;

  virtual TZCLCustomExpressionFactory* CreateFactory() = 0;
  // The class of the control that takes an input variable's test value.
  virtual TClass GetEditorClass() = 0;
  virtual Variant GetEditorValue(TControl* Editor) = 0;

  // An empty expression gives the first test value. Compiles with a fresh factory that knows
  // the variables (test value i for variable i); raises what compilation or evaluation raises.
  Variant Evaluate(const String& Expression, const std::vector<Variant>& Values);
  // The functions of the presenter's own factory ("Max(A,B)"), with the macro delimiter in
  // front for a format-string factory; True when there is one.
  bool EnumFunctions(const TZEPHSEEnumProc& Proc);
  // " + " and the like; True when there is one.
  bool EnumOperators(const TZEPHSEEnumProc& Proc);

  TZCLCustomExpressionFactory* GetFactory() const { return FFactory; }
  TZEPHSEExpVariables& GetVariables() { return FVariables; }

 private:
  TZCLCustomExpressionFactory* FFactory = nullptr;
  TZEPHSEExpVariables FVariables;
};

class TZEPHSEBindingLinkMathPresenter : public TZEPHSEBindingLinkPresenter {
  ZCL_CLASS(TZEPHSEBindingLinkMathPresenter, TZEPHSEBindingLinkPresenter)
 public:
  TZCLCustomExpressionFactory* CreateFactory() override;
  TClass GetEditorClass() override;
  Variant GetEditorValue(TControl* Editor) override;
};

class TZEPHSEBindingLinkStringPresenter : public TZEPHSEBindingLinkPresenter {
  ZCL_CLASS(TZEPHSEBindingLinkStringPresenter, TZEPHSEBindingLinkPresenter)
 public:
  TZCLCustomExpressionFactory* CreateFactory() override;
  TClass GetEditorClass() override;
  Variant GetEditorValue(TControl* Editor) override;
};
