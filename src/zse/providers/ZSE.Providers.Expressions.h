#pragma once
// The expression dialects of the operators: the skin's math expressions with the nine inputs
// "Value1" to "Value9" (for the logical commutators), and format templates with the inputs as
// numbers and as texts ("TextValue1" to "TextValue9", for the string concatenators). The context
// of an evaluation is the operator (as TZSEBindingClient) that owns the expression: the inputs
// are read through its pins.

#include <atomic>

#include "zcl/base/ZCL.Expressions.FormatString.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// The math dialect whose function names may stand apart from their argument lists
// ("Max (Value1, Value2)").
class TZSELegacyExpressionFactory : public TZSEMathExpressionFactory {
  ZCL_CLASS(TZSELegacyExpressionFactory, TZSEMathExpressionFactory)
 public:
  TZCLExpressionCompiler* CreateCompiler() override;
};

class TZSELegacyExpressionCompiller : public TZCLMathExpressionCompiler {
  ZCL_CLASS(TZSELegacyExpressionCompiller, TZCLMathExpressionCompiler)
 public:
  using TZCLMathExpressionCompiler::TZCLMathExpressionCompiler;
  // After a function name the blanks (code 32) that follow are skipped.
  bool ReadToken(const Char*& Scan, Integer& Count, TZCLParserToken& Token) override;
};

class TZSEProviderExpressionFactory : public TZSELegacyExpressionFactory {
  ZCL_CLASS(TZSEProviderExpressionFactory, TZSELegacyExpressionFactory)
 public:
  // The shared factory, created on first use; freed by the unit's finalization.
  static TZSEProviderExpressionFactory* Instance();
  static void FinalizeInstance();

 protected:
  void RegisterFunctions() override;
};

class TZSEProviderStringExpressionFactory : public TZCLFormatStringFactory {
  ZCL_CLASS(TZSEProviderStringExpressionFactory, TZCLFormatStringFactory)
 public:
  void RegisterFunctions() override;

  static TZSEProviderStringExpressionFactory* Instance();
  static void FinalizeInstance();
};

// The context an operator evaluates its expression with.
inline TZCLExpressionContext OperatorContext(TZSEBindingClient* Operator) { return Operator; }

void ProvidersExpressionsFinalization();
