/*
 * Turns a presenter's variables and expression factory into what the link editor lists and
 * evaluates. The factory made in AfterConstruction serves the listings, while Evaluate makes its
 * own each time, so the variables it registers do not show up among the functions. The math and
 * string presenters differ in their factory, test control and how its value is read.
 */
#include "zephse/bindings/ZEPHSE.Bindings.LinkEditorClasses.h"

#include "zcl/base/ZCL.Expressions.FormatString.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zse/engine/ZSE.Expressions.h"

String TZEPHSEExpVariables::ToString() const {
  String result;
  for (const TZEPHSEExpVariable& v : *this) {
    if (!result.empty()) result += u", ";
    result += v.Name;
  }
  return result;
}

namespace {
void ReadVariable(TZCLExpressionVariableInfo* Info, Variant& Result, TZCLExpressionContext, TZCLExpressionElements*) {
  Result = Info->Value;
}
}  // namespace

TZCLExpressionVariableInfo::TZCLExpressionVariableInfo(StringView AName, const Variant& AValue)
    : TZCLExpressionFunctionInfo(AName, TZCLExpressionFunctionProc(), 0, false, 0), Value(AValue) {
  // Bound to this object in the body, so each evaluation reads the current Value.
  Proc = TZCLExpressionFunctionProc(this, &ReadVariable);
}

TZEPHSEBindingLinkPresenter::~TZEPHSEBindingLinkPresenter() { Free(FFactory); }

void TZEPHSEBindingLinkPresenter::AfterConstruction() {
  inherited::AfterConstruction();
  // Not done in the constructor, where the virtual call could not reach the derived class.
  FFactory = CreateFactory();
}

Variant TZEPHSEBindingLinkPresenter::Evaluate(const String& Expression, const std::vector<Variant>& Values) {
  if (Expression.empty()) return Values.empty() ? Variant() : Values[0];
  TObjectHolder<TZCLCustomExpressionFactory> factory(CreateFactory());
  const bool format = dynamic_cast<TZCLFormatStringFactory*>(factory.Get()) != nullptr;
  for (size_t i = 0; i < FVariables.size(); ++i) {
    String name = FVariables[i].Name;
    // A format-string factory gets the name without its first character: "%A" is registered as
    // "A".
    if (format && !name.empty()) name.erase(0, 1);
    // Variables beyond the end of Values get an empty Variant.
    factory->GetFunctions()->Add(new TZCLExpressionVariableInfo(name, i < Values.size() ? Values[i] : Variant()));
  }
  return factory->Evaluate(Expression);
}

bool TZEPHSEBindingLinkPresenter::EnumFunctions(const TZEPHSEEnumProc& Proc) {
  auto* format = dynamic_cast<TZCLFormatStringFactory*>(FFactory);
  TZCLExpressionFunctionInfoList* list = FFactory->GetFunctions();
  for (Integer i = 0; i < list->GetCount(); ++i) {
    const String text = (*list)[i]->ToString();
    Proc(format ? String(1, format->GetMacroDelimiter()) + text : text);
  }
  return list->GetCount() > 0;
}

bool TZEPHSEBindingLinkPresenter::EnumOperators(const TZEPHSEEnumProc& Proc) {
  TZCLExpressionFunctionInfoList* list = FFactory->GetOperators();
  // The spaces become part of the link, so a clicked operator is inserted already separated from
  // its operands.
  for (Integer i = 0; i < list->GetCount(); ++i) Proc(u" " + (*list)[i]->Name + u" ");
  return list->GetCount() > 0;
}

TZCLCustomExpressionFactory* TZEPHSEBindingLinkMathPresenter::CreateFactory() {
  return Create<TZSEMathExpressionFactory>();
}
TClass TZEPHSEBindingLinkMathPresenter::GetEditorClass() { return TZCLSpinEdit::StaticClass(); }
// The cast is unchecked: Editor must be of the class GetEditorClass answers.
Variant TZEPHSEBindingLinkMathPresenter::GetEditorValue(TControl* Editor) {
  return static_cast<TZCLSpinEdit*>(Editor)->GetValue();
}

TZCLCustomExpressionFactory* TZEPHSEBindingLinkStringPresenter::CreateFactory() {
  return Create<TZCLFormatStringFactory>();
}
TClass TZEPHSEBindingLinkStringPresenter::GetEditorClass() { return TZCLEdit::StaticClass(); }
Variant TZEPHSEBindingLinkStringPresenter::GetEditorValue(TControl* Editor) {
  return Variant(static_cast<TZCLEdit*>(Editor)->GetText());
}
