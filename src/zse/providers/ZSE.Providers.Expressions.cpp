/*
 * Makes the inputs of an operator available to its expression as functions without arguments. The
 * provider factories register the readers; during evaluation a reader turns the context back into
 * the binding client and fetches the value of its input. Both provider factories are shared
 * objects made on first use, and the finalization frees them.
 */
#include "zse/providers/ZSE.Providers.Expressions.h"

#include <utility>

#include "zse/engine/ZSE.Bindings.h"

namespace {

// Index is zero-based and unchecked, so it has to be 0 to 8: 0 gives "Value1".
const String& InputName(Integer Index) {
  static const String names[9] = {u"Value1", u"Value2", u"Value3", u"Value4", u"Value5",
                                  u"Value6", u"Value7", u"Value8", u"Value9"};
  return names[Index];
}

// The cast checks nothing, so the context has to be made from a TZSEBindingClient pointer, as
// OperatorContext does.
TZSECustomBindings* ContextBindings(TZCLExpressionContext Context) {
  return static_cast<TZSEBindingClient*>(Context)->GetBindings();
}

// The callback has no parameter for an input number, so the number is compiled in, with one
// function per input. The default for an input is 0.
template <Integer N>
void ReadInteger(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements*) {
  Result = Variant(ContextBindings(Context)->GetDataAsIntegerDef(InputName(N), 0));
}

template <Integer N>
void ReadText(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements*) {
  Result = Variant(ContextBindings(Context)->GetDataAsText(InputName(N), String()));
}

// Register (index, integer reader, text reader) for each input.
template <class F, Integer... N>
void EnumInputs(F&& Register, std::integer_sequence<Integer, N...>) {
  (Register(N, TZCLExpressionFunctionProc(&ReadInteger<N>), TZCLExpressionFunctionProc(&ReadText<N>)), ...);
}

using TInputProc = const TZCLExpressionFunctionProc&;

std::atomic<TZSEProviderExpressionFactory*> GProviderFactory{nullptr};
std::atomic<TZSEProviderStringExpressionFactory*> GStringFactory{nullptr};

}  // namespace

// ---- TZSELegacyExpressionFactory ------------------------------------------------------------------

TZCLExpressionCompiler* TZSELegacyExpressionFactory::CreateCompiler() {
  return Create<TZSELegacyExpressionCompiller>(this, DefaultDelimiters(), DefaultQuotes(), DefaultSpaces());
}

bool TZSELegacyExpressionCompiller::ReadToken(const Char*& Scan, Integer& Count, TZCLParserToken& Token) {
  if (!inherited::ReadToken(Scan, Count, Token)) return false;
  // For "Max (Value1, Value2)" Scan is moved from behind the name over the blank to the bracket.
  // Count shrinks along with it and is tested first, so the end of the text isn't overrun.
  if (Token.TokenType == ttFunction)
    while (Count > 0 && *Scan == u' ') {
      ++Scan;
      --Count;
    }
  return true;
}

// ---- TZSEProviderExpressionFactory ----------------------------------------------------------------

void TZSEProviderExpressionFactory::RegisterFunctions() {
  inherited::RegisterFunctions();
  // The text reader is ignored, as this dialect knows the inputs as numbers.
  EnumInputs([this](Integer N, TInputProc Number, TInputProc) { RegisterFunctionWithoutArgs(InputName(N), Number); },
             std::make_integer_sequence<Integer, 9>());
}

TZSEProviderExpressionFactory* TZSEProviderExpressionFactory::Instance() {
  // Once the factory exists this is a single atomic load. The pointer is read back after
  // CreateSingleton, so the caller gets the object that was stored.
  if (auto* instance = GProviderFactory.load(std::memory_order_acquire)) return instance;
  CreateSingleton(GProviderFactory);
  return GProviderFactory.load(std::memory_order_acquire);
}

// The pointer is taken out before the object is freed, so Instance can't hand out a dead factory.
// Pointers obtained earlier become invalid.
void TZSEProviderExpressionFactory::FinalizeInstance() { Free(GProviderFactory.exchange(nullptr)); }

// ---- TZSEProviderStringExpressionFactory ----------------------------------------------------------

void TZSEProviderStringExpressionFactory::RegisterFunctions() {
  inherited::RegisterFunctions();
  EnumInputs(
      [this](Integer N, TInputProc Number, TInputProc Text) {
        // For N = 0 this adds "Value1" as a number and "TextValue1" as a text.
        RegisterFunctionWithoutArgs(InputName(N), Number);
        RegisterFunctionWithoutArgs(u"Text" + InputName(N), Text);
      },
      std::make_integer_sequence<Integer, 9>());
}

TZSEProviderStringExpressionFactory* TZSEProviderStringExpressionFactory::Instance() {
  if (auto* instance = GStringFactory.load(std::memory_order_acquire)) return instance;
  CreateSingleton(GStringFactory);
  return GStringFactory.load(std::memory_order_acquire);
}

void TZSEProviderStringExpressionFactory::FinalizeInstance() { Free(GStringFactory.exchange(nullptr)); }

void ProvidersExpressionsFinalization() {
  TZSEProviderStringExpressionFactory::FinalizeInstance();
  TZSEProviderExpressionFactory::FinalizeInstance();
}
