/*
 * Compiles an expression text into a tree of elements and evaluates it. The factory holds the
 * infos of functions and operators; its compiler turns tokens into elements with one stack of
 * operands and one of waiting operators, and gives each argument of a call to a compiler of its
 * own. TZCLExpression lays the tree out once as a flat list of steps and runs these on a stack
 * local to the evaluation; a tree too deep for that is walked element by element. Elements and
 * steps point to the factory's infos, so the factory has to outlive its expressions, and
 * procedures must be set before a text using them is compiled.
 */
#include "zcl/base/ZCL.Expressions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Meant for tokens typed ttFunction or ttOperator, in whose Tag the dialect's ReadToken stored the
// info as a plain pointer.
TZCLExpressionFunctionInfo* TagInfo(const TZCLParserToken& Token) {
  return reinterpret_cast<TZCLExpressionFunctionInfo*>(Token.Tag);
}

TZCLExpressionElement* MakeConstant(const Variant& Value) { return Create<TZCLExpressionElementConstant>(Value); }
}  // namespace

// ---- infos ---------------------------------------------------------------------------------------

TZCLExpressionFunctionInfo::TZCLExpressionFunctionInfo(StringView AName, const TZCLExpressionFunctionProc& AProc,
                                                       Integer AArgumentCount, bool AFoldable, Byte ACategory)
    : Category(ACategory), Foldable(AFoldable), Name(AName), ArgumentCount(AArgumentCount), Proc(AProc) {}

String TZCLExpressionFunctionInfo::ToString() const {
  // Three arguments give "Name(A,B,C)", none gives the bare name, and a negative count, meaning
  // any number, gives "Name(..)".
  if (ArgumentCount == 0) return Name;
  String result = Name + u"(";
  if (ArgumentCount < 0) {
    result += u"..";
  } else {
    for (Integer i = 0; i < ArgumentCount; ++i) {
      if (i > 0) result += u',';
      // The letters start again at "A" after 26 arguments.
      result += static_cast<Char>(u'A' + i % 26);
    }
  }
  return result + u")";
}

TZCLExpressionOperatorInfo::TZCLExpressionOperatorInfo(StringView AName, const TZCLExpressionFunctionProc& AProc,
                                                       Integer AArgumentCount, Integer APriority)
    : TZCLExpressionFunctionInfo(AName, AProc, AArgumentCount, true, 0),
      RightAssociative(AArgumentCount == 1),
      Priority(APriority) {}

String TZCLExpressionOperatorInfo::ToString() const {
  // A prefix "-" reads "-A", an infix one "A - B".
  if (ArgumentCount == 1) return Name + u"A";
  return u"A " + Name + u" B";
}

bool TZCLExpressionFunctionInfoList::Find(const Char* Name, Integer NameLength, Integer ArgumentCount,
                                          TZCLExpressionFunctionInfo*& Info) {
  // Searches in list order and wants the exact count, so an info for any number of arguments (-1)
  // is found only by asking for -1. Info is null when nothing matches.
  for (TZCLExpressionFunctionInfo* item : *this) {
    if (item->ArgumentCount == ArgumentCount &&
        SameTokenText(item->Name.data(), Name, static_cast<Integer>(item->Name.size()), NameLength)) {
      Info = item;
      return true;
    }
  }
  Info = nullptr;
  return false;
}

bool TZCLExpressionFunctionInfoList::FindByName(const Char* Name, Integer NameLength,
                                                TZCLExpressionFunctionInfo*& Info) {
  // The first info of that name wins, whatever its argument count. A caller that needs a certain
  // count has to follow with Find, as ProcessFunction does.
  for (TZCLExpressionFunctionInfo* item : *this) {
    if (SameTokenText(item->Name.data(), Name, static_cast<Integer>(item->Name.size()), NameLength)) {
      Info = item;
      return true;
    }
  }
  Info = nullptr;
  return false;
}

TZCLExpressionFunctionInfo* TZCLExpressionFunctionInfoList::Find(StringView Name, Integer ArgumentCount) {
  // May stay uninitialised: the search sets it whether it succeeds or not, to null in the latter
  // case.
  TZCLExpressionFunctionInfo* info;
  Find(Name.data(), static_cast<Integer>(Name.size()), ArgumentCount, info);
  return info;
}

TZCLExpressionFunctionInfo* TZCLExpressionFunctionInfoList::FindByName(StringView Name) {
  TZCLExpressionFunctionInfo* info;
  FindByName(Name.data(), static_cast<Integer>(Name.size()), info);
  return info;
}

// ---- elements ------------------------------------------------------------------------------------

void TZCLExpressionElementConstant::Evaluate(Variant& Result, TZCLExpressionContext) { Result = FValue; }

void TZCLExpressionElementConstant::WriteText(TZCLStringBuilder& Builder, TZCLCustomExpressionFactory*) {
  // A text constant is written without quotes, so the result is a description and need not compile
  // back to the same tree.
  Builder.Append(StringView(VarToStr(FValue)));
}

TZCLExpressionElements::~TZCLExpressionElements() {
  // The list owns its elements and frees them with itself.
  for (TZCLExpressionElement* element : FList) Free(element);
}

void TZCLExpressionElements::Add(TZCLExpressionElement* Element) { FList.push_back(Element); }

void TZCLExpressionElements::Insert(Integer Index, TZCLExpressionElement* Element) {
  // Index may equal the number of elements, which appends. When this raises, the element has not
  // been taken over and still belongs to the caller.
  if (Index < 0 || static_cast<size_t>(Index) > FList.size()) RaiseIndexError(Index);
  FList.insert(FList.begin() + Index, Element);
}

void TZCLExpressionElements::Delete(Integer Index) {
  TZCLExpressionElement* element = GetItems(Index);
  // Taken out of the list before it is freed, so the list at no moment holds a pointer to a
  // destroyed element.
  FList.erase(FList.begin() + Index);
  Free(element);
}

void TZCLExpressionElements::Replace(Integer Index, TZCLExpressionElement* Element) {
  TZCLExpressionElement* old = GetItems(Index);
  // The new element is in place before the old one is freed. The list now owns it.
  FList[static_cast<size_t>(Index)] = Element;
  Free(old);
}

bool TZCLExpressionElements::IsConstant() const {
  // An empty list counts as constant, so for a call without arguments the info's Foldable flag
  // alone decides.
  return std::all_of(FList.begin(), FList.end(), [](const TZCLExpressionElement* E) { return E->IsConstant(); });
}

void TZCLExpressionElements::Optimize() {
  // Taken by reference: FoldConstant may replace the element, and the list must then hold the new
  // pointer.
  for (TZCLExpressionElement*& element : FList) FoldConstant(element);
}

void TZCLExpressionElements::WriteText(TZCLStringBuilder& Builder, TZCLCustomExpressionFactory* Factory,
                                       StringView Separator) {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (i > 0) Builder.Append(Separator);
    FList[i]->WriteText(Builder, Factory);
  }
}

Integer TZCLExpressionElements::GetDepth() const {
  // An empty list has depth 0, so a call without arguments has depth 1.
  Integer depth = 0;
  for (const TZCLExpressionElement* element : FList) depth = std::max(depth, element->GetDepth());
  return depth;
}

void TZCLExpressionElements::RaiseIndexError(Integer Index) {
  throw EListError(u"List index out of bounds (%d)", {Index});
}

TZCLExpressionElementFunction::TZCLExpressionElementFunction(TZCLExpressionFunctionInfo* AInfo) : FInfo(AInfo) {
  // Tested before the argument list is created, so nothing is left behind when this raises.
  if (!AInfo) throw EZCLExpressionCompiler(u"Info cannot be nil");
  FArguments = Create<TZCLExpressionElements>();
}

TZCLExpressionElementFunction::~TZCLExpressionElementFunction() { Free(FArguments); }

// Folds the arguments only. The element cannot replace itself; FoldConstant does that through the
// pointer of whoever holds it.
void TZCLExpressionElementFunction::Optimize() { FArguments->Optimize(); }

// Both halves are needed: Random has no arguments that vary, yet its result must not be fixed.
bool TZCLExpressionElementFunction::IsConstant() const { return FInfo->Foldable && FArguments->IsConstant(); }

void TZCLExpressionElementFunction::WriteText(TZCLStringBuilder& Builder, TZCLCustomExpressionFactory* Factory) {
  Builder.Append(StringView(FInfo->Name));
  if (FArguments->GetCount() > 0) {
    Builder.Append(u'(');
    FArguments->WriteText(Builder, Factory, u",");
    Builder.Append(u')');
  }
}

Integer TZCLExpressionElementFunction::GetDepth() const { return 1 + FArguments->GetDepth(); }

void TZCLExpressionElementOperator::WriteText(TZCLStringBuilder& Builder, TZCLCustomExpressionFactory* Factory) {
  auto operand = [&](Integer Index) {
    TZCLExpressionElement* element = FArguments->GetItems(Index);
    // An operand that is an operator itself gets brackets whatever the priorities, so 1 + 2 * 3
    // comes out as "1 + (2 * 3)" and the grouping shows.
    const bool bracket = dynamic_cast<TZCLExpressionElementOperator*>(element) != nullptr;
    if (bracket) Builder.Append(u'(');
    element->WriteText(Builder, Factory);
    if (bracket) Builder.Append(u')');
  };
  if (FArguments->GetCount() == 2) {
    operand(0);
    Builder.Append(u' ').Append(StringView(FInfo->Name)).Append(u' ');
    operand(1);
  } else {
    Builder.Append(StringView(FInfo->Name));
    for (Integer i = 0; i < FArguments->GetCount(); ++i) {
      Builder.Append(u' ');
      operand(i);
    }
  }
}

void FoldConstant(TZCLExpressionElement*& Element) {
  // Works from the leaves up: the arguments are folded first, so in 2 * 3 + x the product is
  // already the constant 6 when the sum is looked at, and the sum stays because of x.
  Element->Optimize();
  // A constant is left alone, as evaluating it would only build an equal one.
  if (!Element->IsConstant() || dynamic_cast<TZCLExpressionElementConstant*>(Element)) return;
  Variant value;
  try {
    // There is no context yet, so null is passed. A function that reads its context must therefore
    // be registered as not foldable.
    Element->Evaluate(value, nullptr);
  } catch (const Exception&) {
    // An expression such as 1 / 0 keeps its elements and raises each time it is evaluated, and not
    // at all if it stands in a branch of If that is not taken.
    return;  // left for evaluation to report
  }
  TZCLExpressionElement* constant = MakeConstant(value);
  // The holder gets the constant before the old tree is freed, so its pointer is valid throughout.
  Free(std::exchange(Element, constant));
}

namespace {
template <class T>
TVariantRelationship RelateNumbers(T A, T B) {
  if (A == B) return vrEqual;
  if (A < B) return vrLessThan;
  if (A > B) return vrGreaterThan;
  return vrNotEqual;  // NaN
}
}  // namespace

TVariantRelationship CompareValues(const Variant& A, const Variant& B) {
  // Double and Integer compare by value, as VarCompareValue does, without its general rules.
  const TVarType ta = A.VarType(), tb = B.VarType();
  if ((ta == varDouble || ta == varInteger) && (tb == varDouble || tb == varInteger)) {
    // Two integers are compared as such. With a Double on either side both are compared as reals,
    // so 1 and 1.0 are equal; a 32-bit integer loses nothing in that conversion.
    if (ta == varInteger && tb == varInteger) return RelateNumbers(A.AsInteger(), B.AsInteger());
    return RelateNumbers(A.AsDouble(), B.AsDouble());
  }
  // One text is enough to compare both sides as texts, so the number 5 and the text "5" are equal.
  if (VarIsStr(A) || VarIsStr(B)) {
    const Integer r = zcLogicalCompare(VarToStr(A), VarToStr(B), false);
    return r < 0 ? vrLessThan : (r > 0 ? vrGreaterThan : vrEqual);
  }
  try {
    return VarCompareValue(A, B);
  } catch (const Exception&) {
    // Values that cannot be compared do not raise: "<>" is then true and the other comparisons are
    // false.
    return vrNotEqual;
  }
}

// ---- expression ----------------------------------------------------------------------------------

namespace {
// The values index the jump table in RunSteps, so a new kind has to go in at the same position in
// both.
enum : Byte {
  skConstant,  // pushes the constant element's value
  skReal,      // pushes the step's Double
  skInteger,   // pushes the step's Integer
  skRead,      // pushes the function's scalar read, else what its procedure gives
  skCall,      // pushes what the function element's procedure gives on its argument elements
  skElement,   // pushes what the element gives
  skValue,     // replaces the top Count values by the value procedure's result
  skFirst,     // the first value procedure: may decide and skip to the step at Count
  // In line, each falling back to its value procedure (skFirstAnd, skFirstInteger: its first
  // value procedure) where the operation leaves a case to it.
  skFirstAnd,
  skFirstInteger,
  // Each group has sixteen places, one per TZCLExpressionScalarOp counting soNone, whose place is
  // not used by a step. The kind is a sum: skOp is 10 and soAdd is 1, so an in-line addition has
  // kind 11, and 27 with a constant on the right.
  skOp,  // skOp + the TZCLExpressionScalarOp
  // The same with the right operand pushed by the step itself: the step's number
  // (ConstantType), or the function's scalar read.
  skOpConstant = skOp + 16,
  skOpRead = skOpConstant + 16,
  skEnd = skOpRead + 16  // after the last step
};
// The values a flat form may keep at once; deeper trees are walked.
constexpr Integer KFlatStackSize = 16;
// The kind of a level of the flat form's stack whose value is in its variant box.
constexpr TVarType KBoxed = varVariant;

using TScalar = TZCLExpressionScalar;

// Both operands as reals; without AnyIntegers, one of them must be a Double.
[[gnu::always_inline]] inline bool RealOperands(const TScalar& L, const TScalar& R, bool AnyIntegers, Double& A,
                                                Double& B) {
  const TVarType a = L.Type, b = R.Type;
  if (a == varDouble && b == varDouble) [[likely]] {
    A = L.D;
    B = R.D;
    return true;
  }
  // Two integers are refused for "+", "-" and "*", so that the value procedure applies the Variant
  // rules to them. Division and the comparisons pass AnyIntegers and accept them.
  if (!AnyIntegers && a != varDouble && b != varDouble) return false;
  if (a == varDouble)
    A = L.D;
  else if (a == varInteger)
    A = static_cast<Double>(L.I);
  else
    return false;
  if (b == varDouble)
    B = R.D;
  else if (b == varInteger)
    B = static_cast<Double>(R.I);
  else
    return false;
  return true;
}

// A number as the variant rules make it an Integer, where they succeed: a Double rounds to the
// nearest, halves to even, and must fit in 32 bits.
[[gnu::always_inline]] inline bool ScalarInteger(const TScalar& V, Int64& Value) {
  if (V.Type == varInteger) {
    Value = V.I;
    return true;
  }
  if (V.Type != varDouble) return false;
  const Double d = V.D;
  // Written as a negation so that a NaN, for which both comparisons are false, is refused too.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  // For 2.5 the floor of 3.0 is 3, exactly 0.5 above and odd, so it becomes 2; for 3.5 the result
  // 4 is even and stays.
  Double r = std::floor(d + 0.5);
  if (r - d == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;
  // A value may pass the first test and still round out of range: 2147483647.5 becomes 2147483648
  // and is left to the value procedure.
  if (r < -2147483648.0 || r > 2147483647.0) return false;
  Value = static_cast<Int64>(r);
  return true;
}

// This test and the next rely on the order of TZCLExpressionScalarOp: the four arithmetic
// operations, and then the six comparisons, must stay next to each other.
constexpr bool IsRealOp(int Op) { return Op >= soAdd && Op <= soDivide; }
constexpr bool IsComparison(int Op) { return Op >= soGreater && Op <= soNotEqual; }

// Two reals added .. divided, or compared (1 or 0; a NaN is only "not equal").
template <int Op>
[[gnu::always_inline]] inline auto RealOp(Double A, Double B) {
  if constexpr (IsRealOp(Op))
    return Op == soAdd ? A + B : Op == soSubtract ? A - B : Op == soMultiply ? A * B : A / B;
  else
    return Int64(Op == soGreater ? A > B : Op == soGreaterOrEqual ? A >= B : Op == soLess ? A < B
               : Op == soLessOrEqual ? A <= B : Op == soEqual ? A == B : A != B);
}

// The operation on L (and R for two operands), the result in L; L stays as it was when the
// operation leaves the case to the value procedure.
template <int Op>
[[gnu::always_inline]] inline bool ScalarOp(TScalar& L, const TScalar& R) {
  if constexpr (Op == soAdd || Op == soSubtract || Op == soMultiply || Op == soDivide) {
    Double a, b;
    if (!RealOperands(L, R, Op == soDivide, a, b)) return false;
    const Double r = RealOp<Op>(a, b);
    // Overflow and division by zero are not reported here. L is still untouched, so the value
    // procedure repeats the operation on the same operands and raises.
    if (!std::isfinite(r)) return false;
    L.Type = varDouble;
    L.D = r;
    return true;
  } else if constexpr (Op == soNegate) {
    if (L.Type == varDouble) {
      // An infinity or a NaN is left to the value procedure, whose check deals with it.
      if (!std::isfinite(L.D)) return false;
      L.D = -L.D;
      return true;
    }
    // The negated smallest Integer does not fit in 32 bits, so this one number goes to the value
    // procedure.
    if (L.Type != varInteger || L.I == INT32_MIN) return false;
    L.I = -L.I;
    return true;
  } else if constexpr (Op >= soGreater && Op <= soNotEqual) {
    bool r;
    if (L.Type == varInteger && R.Type == varInteger) {
      const Int64 a = L.I, b = R.I;
      r = Op == soGreater ? a > b : Op == soGreaterOrEqual ? a >= b : Op == soLess ? a < b
        : Op == soLessOrEqual ? a <= b : Op == soEqual ? a == b : a != b;
    } else {
      Double a, b;
      if (!RealOperands(L, R, true, a, b)) return false;
      // Unordered (NaN) operands are only "not equal".
      r = RealOp<Op>(a, b);
    }
    L.Type = varInteger;
    L.I = r;
    return true;
  } else if constexpr (Op == soAnd || Op == soOr || Op == soXor) {
    Int64 a, b;
    // Both operands are converted before L is written, so L is unchanged when the second one
    // fails.
    if (!ScalarInteger(L, a) || !ScalarInteger(R, b)) return false;
    L.Type = varInteger;
    L.I = static_cast<Integer>(Op == soAnd ? a & b : Op == soOr ? a | b : a ^ b);
    return true;
  } else {
    static_assert(Op == soNot);
    // A Double is not handled here: the value procedure reads it as an Integer by the Variant
    // rules. Boxed values, texts among them, go there as well.
    if (L.Type != varInteger) return false;
    L.I = L.I == 0;
    return true;
  }
}

constexpr bool IsUnaryOp(int Op) { return Op == soNegate || Op == soNot; }

// The scalar procedure of an operation, on Values[0] (and Values[1]).
template <int Op>
bool ScalarOp(TScalar* V) {
  // With one operand V[1] may lie beyond the values handed in, so V[0] is passed a second time;
  // the operation does not read it.
  return ScalarOp<Op>(V[0], V[IsUnaryOp(Op) ? 0 : 1]);
}

// Field by field: a copy of the whole struct would read its padding, and a read wider than the
// last write to those bytes (a procedure storing Type alone) waits for that write to complete.
[[gnu::always_inline]] inline void Copy(TScalar& To, const TScalar& From) {
  To.Type = From.Type;
  // D shares its bytes with I, so this carries a Double over as well.
  To.I = From.I;
}

// -1 not handled, 0 go on, 1 decided (and's 0).
template <bool And>
[[gnu::always_inline]] inline int FirstScalarOp(TScalar& V) {
  Int64 a;
  // V is not written before this test, so on -1 the first value procedure still finds the original
  // operand.
  if (!ScalarInteger(V, a)) return -1;
  V.Type = varInteger;
  V.I = a;
  // Only "and" can be decided by its left operand, and only when that is 0; V then already holds
  // the Integer 0 that is the result.
  return And && a == 0;
}

TZCLExpressionScalarProc ScalarOpProc(TZCLExpressionScalarOp Op) {
  // Indexed by the operation, so the entries must follow the order of TZCLExpressionScalarOp. The
  // null at soNone means that there is no scalar procedure.
  static constexpr TZCLExpressionScalarProc procs[] = {
      nullptr,           ScalarOp<soAdd>,   ScalarOp<soSubtract>,    ScalarOp<soMultiply>,
      ScalarOp<soDivide>, ScalarOp<soNegate>, ScalarOp<soGreater>,    ScalarOp<soGreaterOrEqual>,
      ScalarOp<soLess>,  ScalarOp<soLessOrEqual>, ScalarOp<soEqual>, ScalarOp<soNotEqual>,
      ScalarOp<soAnd>,   ScalarOp<soOr>,    ScalarOp<soXor>,         ScalarOp<soNot>};
  return procs[Op];
}
}  // namespace

TZCLExpression::TZCLExpression(TZCLCustomExpressionFactory* AFactory, TZCLExpressionElement* ARoot)
    : FFactory(AFactory), FRoot(ARoot) {
  if (FRoot && !AddSteps(FRoot, 0)) {
    // AddSteps may have added some steps before it gave up. They are all dropped, and Evaluate
    // walks the tree instead.
    FSteps.clear();
    FStackSize = 0;
  }
  // A single step gains nothing over the element itself.
  if (FSteps.size() == 1 && FSteps[0].Kind == skElement) FSteps.clear();
  if (!FSteps.empty()) {
    // The run has no step counter: it goes on until it jumps to this marker.
    TStep end{};
    end.Kind = skEnd;
    FSteps.push_back(end);
  }
  // After these kinds the top level and the value in hand are the same, so the next step need
  // not store it again.
  for (size_t i = 1; i < FSteps.size(); ++i) {
    // Numbers and in-line operations leave their result only in the value in hand, so the step
    // after them has to store it. The first step stays at false, and its store lands in the spare
    // level below the stack.
    const Byte kind = FSteps[i - 1].Kind;
    FSteps[i].TopStored = kind == skConstant || kind == skRead || kind == skCall || kind == skElement || kind == skValue;
  }
  // The step at Count is also reached by a jump from the first procedure, which leaves its result
  // only in the value in hand. What the step before it in the list would have stored therefore
  // cannot be relied on.
  for (const TStep& step : FSteps)
    if (step.Kind == skFirst || step.Kind == skFirstAnd || step.Kind == skFirstInteger)
      FSteps[static_cast<size_t>(step.Count)].TopStored = false;
}

// The expression owns its tree but not the factory.
TZCLExpression::~TZCLExpression() { Free(FRoot); }

bool TZCLExpression::AddSteps(TZCLExpressionElement* Element, Integer Depth) {
  // Depth is the stack level on which the element's value will lie. One false return makes the
  // constructor give up the whole flat form.
  if (Depth >= KFlatStackSize) return false;
  FStackSize = std::max(FStackSize, Depth + 1);
  TStep step{};
  step.Element = Element;
  // Only the engine's own element classes: a descendant may evaluate otherwise.
  const TClass cls = Element->ClassType();
  if (cls == TZCLExpressionElementConstant::StaticClass()) {
    // Numbers are pushed from the step, without the general copy of a variant.
    const Variant& value = static_cast<TZCLExpressionElementConstant*>(Element)->GetValue();
    const TVarType type = value.VarType();
    if (type == varDouble) {
      step.Kind = skReal;
      step.D = value.AsDouble();
    } else if (type == varInteger) {
      step.Kind = skInteger;
      step.I = value.AsInteger();
    } else {
      // Texts and other kinds are copied from the element into a variant box at run time.
      step.Kind = skConstant;
    }
    FSteps.push_back(step);
    return true;
  }
  if (cls != TZCLExpressionElementFunction::StaticClass() && cls != TZCLExpressionElementOperator::StaticClass()) {
    // An element of another class, such as a part of a template, becomes one step that evaluates
    // it together with everything below it.
    step.Kind = skElement;
    FSteps.push_back(step);
    return true;
  }
  auto* function = static_cast<TZCLExpressionElementFunction*>(Element);
  TZCLExpressionFunctionInfo* info = function->GetInfo();
  TZCLExpressionElements* arguments = function->GetArguments();
  const Integer count = arguments->GetCount();
  step.Info = info;
  // A function that offers a scalar read can deliver a number without a Variant; its procedure
  // remains the fallback when the read returns false.
  if (count == 0 && info->ScalarReadProc) {
    step.Kind = skRead;
    step.ReadProc = info->ScalarReadProc;
    FSteps.push_back(step);
    return true;
  }
  if (!info->ValueProc || count != info->ArgumentCount || count == 0) {
    // The procedure evaluates its arguments by itself, so nothing below this element is flattened.
    // If depends on that, since its arguments must not all run.
    step.Kind = skCall;
    FSteps.push_back(step);
    return true;
  }
  // In line only with the operation's own number of operands (the run keeps the last in hand).
  const bool inlineOp = info->ScalarOp != soNone && count == (IsUnaryOp(info->ScalarOp) ? 1 : 2);
  // A right operand that is a number or a scalar read joins the operation's step.
  Byte fused = 0;
  if (inlineOp && count == 2) {
    TZCLExpressionElement* right = arguments->GetItems(1);
    const TClass rightClass = right->ClassType();
    // For x * 2 this gives two steps, the value of x and a multiplication that carries the 2,
    // where three would be needed otherwise.
    if (rightClass == TZCLExpressionElementConstant::StaticClass()) {
      const Variant& value = static_cast<TZCLExpressionElementConstant*>(right)->GetValue();
      if (value.VarType() == varDouble) {
        fused = skOpConstant;
        step.ConstantType = varDouble;
        step.D = value.AsDouble();
        step.Real = step.D;
      } else if (value.VarType() == varInteger) {
        fused = skOpConstant;
        step.ConstantType = varInteger;
        step.I = value.AsInteger();
        step.Real = static_cast<Double>(step.I);
      }
    } else if (rightClass == TZCLExpressionElementFunction::StaticClass() &&
               static_cast<TZCLExpressionElementFunction*>(right)->GetArguments()->GetCount() == 0 &&
               static_cast<TZCLExpressionElementFunction*>(right)->GetInfo()->ScalarReadProc) {
      fused = skOpRead;
      // From here the step's element is the right operand, which the run needs if the scalar read
      // fails. Info still names the operator.
      step.Element = right;
      step.ReadProc = static_cast<TZCLExpressionElementFunction*>(right)->GetInfo()->ScalarReadProc;
    }
  }
  // A joined operand still occupies the level above when the run reads it or falls back. If there
  // is no such level, the loop below tries to add the operand as steps of its own, fails at the
  // depth test and gives up the flat form.
  if (Depth + 1 >= KFlatStackSize) fused = 0;
  if (fused) FStackSize = std::max(FStackSize, Depth + 2);
  // Zero can stand for "none", because a first step comes after at least one step of the left
  // operand and so cannot have index 0.
  size_t first = 0;
  for (Integer i = 0; i < count; ++i) {
    if (i == 1 && fused) break;
    // Argument i lands on level Depth + i, which puts the values side by side in the order the
    // value procedure expects them.
    if (!AddSteps(arguments->GetItems(i), Depth + i)) return false;
    if (i == 0 && count > 1 && info->FirstValueProc) {
      // Remembers where the first step stands; its jump target is known only after the right
      // operand and the operation have been added.
      first = FSteps.size();
      step.Kind = skFirst;
      if (info->ScalarOp == soAnd) step.Kind = skFirstAnd;
      if (info->ScalarOp == soOr || info->ScalarOp == soXor) step.Kind = skFirstInteger;
      FSteps.push_back(step);
    }
  }
  step.Kind = skValue;
  // Without an in-line operation the step stays skValue and works through the scalar or value
  // procedure.
  if (inlineOp) step.Kind = static_cast<Byte>((fused ? fused : Byte(skOp)) + Byte(info->ScalarOp));
  step.Count = count;
  FSteps.push_back(step);
  // The index just after the operation. For a and b, with b a call that takes a step of its own,
  // the steps are a at 0, the first step at 1, b at 2 and the operation at 3, so Count is 4. A 0
  // in a then skips b and the operation.
  if (first) FSteps[first].Count = static_cast<Integer>(FSteps.size());
  return true;
}

namespace {
// The stack of a running flat form. Each level holds an Integer or Double as a scalar, anything
// else in its variant box (the level's kind is then KBoxed). The boxes are made as they are
// first needed: numbers alone need none. Out-of-line members are the rare paths. Level I is
// Levels[I + 1]: the run stores its top level before each push, and an empty stack's is Levels[0].
struct TFlatStack {
  TScalar Levels[KFlatStackSize + 1];
  // The number of boxes constructed so far; they are made from level 0 upwards without gaps, and
  // the destructor destroys exactly these.
  Integer Made = 0;
  // Bare memory, so a run that meets numbers only constructs no Variant.
  alignas(Variant) unsigned char Raw[KFlatStackSize * sizeof(Variant)];

  TFlatStack() = default;
  // Not copyable: two copies would destroy the same Variants held in the raw bytes.
  TFlatStack(const TFlatStack&) = delete;
  TFlatStack& operator=(const TFlatStack&) = delete;
  ~TFlatStack() {
    for (Integer i = 0; i < Made; ++i) Box(i).~Variant();
  }
  TScalar& Scalar(Integer I) { return Levels[I + 1]; }
  // Usable only for a level whose box has been made; Boxed is the call that makes sure of it.
  Variant& Box(Integer I) { return reinterpret_cast<Variant*>(Raw)[I]; }
  Variant& Boxed(Integer I) {
    if (Made <= I) [[unlikely]]
      Make(I);
    return Box(I);
  }
  [[gnu::noinline]] void Make(Integer I) {
    while (Made <= I) new (&Box(Made++)) Variant();
  }
  // Level I's value into its box.
  void ToBox(Integer I) {
    // Already boxed, so the box holds the current value and must not be overwritten.
    if (Scalar(I).Type == KBoxed) return;
    if (Scalar(I).Type == varDouble)
      Boxed(I) = Scalar(I).D;
    else
      Boxed(I) = static_cast<Integer>(Scalar(I).I);
    Scalar(I).Type = KBoxed;
  }
  // Takes the value in level I's box: a number becomes a scalar.
  void Take(Integer I) {
    // When the value becomes a scalar, the box keeps its old contents. They do not matter as long
    // as the level's kind is not KBoxed.
    const Variant& value = Box(I);
    const TVarType type = value.VarType();
    if (type == varDouble) {
      Scalar(I).Type = varDouble;
      Scalar(I).D = value.AsDouble();
    } else if (type == varInteger) {
      Scalar(I).Type = varInteger;
      Scalar(I).I = value.AsInteger();
    } else {
      Scalar(I).Type = KBoxed;
    }
  }
  // What a procedure gives on its argument elements, as level I.
  [[gnu::noinline]] void Call(Integer I, TZCLExpressionElementFunction* Function, TZCLExpressionContext Context) {
    // The procedure gets the argument elements, not stack levels, so it can choose which of them
    // to evaluate.
    Function->GetInfo()->Proc(Boxed(I), Context, Function->GetArguments());
    Take(I);
  }
  [[gnu::noinline]] void Evaluate(Integer I, TZCLExpressionElement* Element, TZCLExpressionContext Context) {
    Element->Evaluate(Boxed(I), Context);
    Take(I);
  }
  // A function's scalar read, else its procedure, as level I.
  [[gnu::always_inline]] void Read(Integer I, TZCLExpressionScalarReadProc Proc, TZCLExpressionElementFunction* Function,
                                   TZCLExpressionContext Context) {
    // False means that the value is not to be had as a scalar this time; the function's ordinary
    // procedure then supplies it, whatever its kind.
    if (!Proc(Scalar(I), Context)) [[unlikely]]
      Call(I, Function, Context);
  }
  // The value procedure on levels Base .. Base + Count - 1, boxed.
  [[gnu::noinline]] void General(TZCLExpressionFunctionInfo* Info, Integer Base, Integer Count) {
    // The levels must be up to date, so the run stores its value in hand before it calls this. The
    // boxes lie next to each other, which lets the value procedure take the address of the first
    // as an array; it leaves its result there.
    for (Integer i = Base; i < Base + Count; ++i) ToBox(i);
    Info->ValueProc(&Boxed(Base));
    Take(Base);
  }
  // The first value procedure on level I, boxed: True when it decides.
  [[gnu::noinline]] bool First(TZCLExpressionFunctionInfo* Info, Integer I) {
    ToBox(I);
    // The procedure may change the operand even when it decides nothing, as the conversion to an
    // Integer does, so the value is taken back in either case.
    const bool decided = Info->FirstValueProc(Boxed(I));
    Take(I);
    return decided;
  }
  [[gnu::noinline]] void Constant(Integer I, TZCLExpressionElement* Element) {
    // Copied, not moved: the element must keep its value for the next evaluation.
    Boxed(I) = static_cast<TZCLExpressionElementConstant*>(Element)->GetValue();
    Scalar(I).Type = KBoxed;
  }
};
}  // namespace

// Take 2 + x * 3 with x = 4.0. The integer step puts 2 in hand; the read step stores it on level 0
// and puts 4.0 in hand; the multiplication carries its 3 and makes 12.0 in hand. The addition
// takes its left operand from level 0 and its right one from the hand, giving 14.0, and the end
// step writes that to Result.
void TZCLExpression::RunSteps(Variant& Result, TZCLExpressionContext Context) const {
  // Each step jumps straight to the next one's code: one indirect jump per kind of step
  // predicts far better than a single shared one.
  static const void* const labels[] = {
      &&constant,
      &&real,
      &&integer,
      &&read,
      &&call,
      &&element,
      &&value,
      &&first,
      &&firstAnd,
      &&firstInteger,
      &&end,
      &&op_soAdd,
      &&op_soSubtract,
      &&op_soMultiply,
      &&op_soDivide,
      &&op_soNegate,
      &&op_soGreater,
      &&op_soGreaterOrEqual,
      &&op_soLess,
      &&op_soLessOrEqual,
      &&op_soEqual,
      &&op_soNotEqual,
      &&op_soAnd,
      &&op_soOr,
      &&op_soXor,
      &&op_soNot,
      &&end,
      &&opConstant_soAdd,
      &&opConstant_soSubtract,
      &&opConstant_soMultiply,
      &&opConstant_soDivide,
      &&opConstant_soNegate,
      &&opConstant_soGreater,
      &&opConstant_soGreaterOrEqual,
      &&opConstant_soLess,
      &&opConstant_soLessOrEqual,
      &&opConstant_soEqual,
      &&opConstant_soNotEqual,
      &&opConstant_soAnd,
      &&opConstant_soOr,
      &&opConstant_soXor,
      &&opConstant_soNot,
      &&end,
      &&opRead_soAdd,
      &&opRead_soSubtract,
      &&opRead_soMultiply,
      &&opRead_soDivide,
      &&opRead_soNegate,
      &&opRead_soGreater,
      &&opRead_soGreaterOrEqual,
      &&opRead_soLess,
      &&opRead_soLessOrEqual,
      &&opRead_soEqual,
      &&opRead_soNotEqual,
      &&opRead_soAnd,
      &&opRead_soOr,
      &&opRead_soXor,
      &&opRead_soNot,
      &&end};
  // Catches a missing or surplus label, but not a wrong order; that has to be checked against the
  // step kinds by hand.
  static_assert(sizeof(labels) / sizeof(labels[0]) == skEnd + 1);
  // The stack lives in this call: an expression may be evaluated by several threads at once.
  TFlatStack stack;
  // Starts one level in, so scalars[top - 1] is a valid place even when the stack is empty and the
  // first push stores into it.
  TScalar* const scalars = stack.Levels + 1;
  // The top level's value stays here rather than in scalars[top - 1], which is stale until a
  // push, or a procedure that reads the levels, stores it.
  TScalar last;
  // Set because the first push copies this to the spare level before any step has given it a
  // value.
  last.Type = KBoxed;
  last.I = 0;
  Integer top = 0;
  const TStep* const steps = FSteps.data();
  const TStep* step = steps;
// Moves on before it jumps, so a step that skips others must set the pointer to one before its
// target.
#define ZCL_FLAT_NEXT goto* labels[(++step)->Kind]
#define ZCL_FLAT_STORE Copy(scalars[top - 1], last)
#define ZCL_FLAT_STORE_UNLESS_STORED \
  if (!step->TopStored) ZCL_FLAT_STORE
// Makes three bodies per operation. op_ takes the left operand from the level below and pops one
// level. opConstant_ and opRead_ have the left operand in hand and supply the right one
// themselves, so top does not change. Wherever the in-line operation declines, the operands are
// brought onto their levels and the value procedure runs on them. The left operand is copied first
// in op_, so its level is intact for that fallback.
#define ZCL_FLAT_OP(Op)                                                                       \
  op_##Op : {                                                                                 \
    if constexpr (IsUnaryOp(Op)) {                                                            \
      if (!ScalarOp<Op>(last, last)) [[unlikely]] {                                           \
        ZCL_FLAT_STORE;                                                                       \
        stack.General(step->Info, top - 1, 1);                                                \
        Copy(last, scalars[top - 1]);                                                         \
      }                                                                                       \
    } else {                                                                                  \
      TScalar left;                                                                           \
      Copy(left, scalars[top - 2]);                                                           \
      if (ScalarOp<Op>(left, last)) [[likely]] {                                              \
        Copy(last, left);                                                                     \
      } else {                                                                                \
        ZCL_FLAT_STORE;                                                                       \
        stack.General(step->Info, top - 2, 2);                                                \
        Copy(last, scalars[top - 2]);                                                         \
      }                                                                                       \
      --top;                                                                                  \
    }                                                                                         \
    ZCL_FLAT_NEXT;                                                                            \
  }                                                                                           \
  opConstant_##Op : {                                                                         \
    if constexpr (IsRealOp(Op)) {                                                             \
      if (last.Type == varDouble) [[likely]] {                                                \
        const Double r = RealOp<Op>(last.D, step->Real);                                      \
        if (std::isfinite(r)) [[likely]] {                                                    \
          last.D = r;                                                                         \
          ZCL_FLAT_NEXT;                                                                      \
        }                                                                                     \
      }                                                                                       \
    } else if constexpr (IsComparison(Op)) {                                                  \
      if (last.Type == varDouble) [[likely]] {                                                \
        last.I = RealOp<Op>(last.D, step->Real);                                              \
        last.Type = varInteger;                                                               \
        ZCL_FLAT_NEXT;                                                                        \
      }                                                                                       \
    }                                                                                         \
    TScalar right;                                                                            \
    right.Type = step->ConstantType;                                                          \
    right.I = step->I;                                                                        \
    if (!ScalarOp<Op>(last, right)) [[unlikely]] {                                            \
      ZCL_FLAT_STORE;                                                                         \
      Copy(scalars[top], right);                                                              \
      stack.General(step->Info, top - 1, 2);                                                  \
      Copy(last, scalars[top - 1]);                                                           \
    }                                                                                         \
    ZCL_FLAT_NEXT;                                                                            \
  }                                                                                           \
  opRead_##Op:                                                                                \
    stack.Read(top, step->ReadProc,                                                           \
               static_cast<TZCLExpressionElementFunction*>(step->Element), Context);          \
    if (!ScalarOp<Op>(last, scalars[top])) [[unlikely]] {                                     \
      ZCL_FLAT_STORE;                                                                         \
      stack.General(step->Info, top - 1, 2);                                                  \
      Copy(last, scalars[top - 1]);                                                           \
    }                                                                                         \
    ZCL_FLAT_NEXT;
  // The first jump does not use the macro, which would skip step 0.
  goto* labels[step->Kind];
real:
  // The value in hand belongs to the level below the new one and would be lost without this store.
  ZCL_FLAT_STORE_UNLESS_STORED;
  last.Type = varDouble;
  last.D = step->D;
  ++top;
  ZCL_FLAT_NEXT;
integer:
  ZCL_FLAT_STORE_UNLESS_STORED;
  last.Type = varInteger;
  last.I = step->I;
  ++top;
  ZCL_FLAT_NEXT;
constant:
  ZCL_FLAT_STORE_UNLESS_STORED;
  // Fills the level above the current top; the next line takes it in hand and counts it.
  stack.Constant(top, step->Element);
  Copy(last, scalars[top++]);
  ZCL_FLAT_NEXT;
read:
  ZCL_FLAT_STORE_UNLESS_STORED;
  stack.Read(top, step->ReadProc, static_cast<TZCLExpressionElementFunction*>(step->Element), Context);
  Copy(last, scalars[top++]);
  ZCL_FLAT_NEXT;
call:
  ZCL_FLAT_STORE_UNLESS_STORED;
  stack.Call(top, static_cast<TZCLExpressionElementFunction*>(step->Element), Context);
  Copy(last, scalars[top++]);
  ZCL_FLAT_NEXT;
element:
  ZCL_FLAT_STORE_UNLESS_STORED;
  stack.Evaluate(top, step->Element, Context);
  Copy(last, scalars[top++]);
  ZCL_FLAT_NEXT;
value : {
  ZCL_FLAT_STORE_UNLESS_STORED;
  const Integer base = top - step->Count;
  const TZCLExpressionScalarProc proc = step->Info->ScalarProc;
  // The scalar procedure may run only if all its values are numbers. The top one is checked in
  // hand, the others on their levels.
  bool plain = proc && last.Type != KBoxed;
  for (Integer i = base; plain && i < top - 1; ++i) plain = scalars[i].Type != KBoxed;
  top = base + 1;
  // The levels are read again after a scalar procedure has returned false, so it must not have
  // changed them by then.
  if (!plain || !proc(scalars + base)) stack.General(step->Info, base, step->Count);
  Copy(last, scalars[base]);
  ZCL_FLAT_NEXT;
}
first : {
  int decided = -1;
  if (last.Type != KBoxed && step->Info->FirstScalarProc) {
    // The copy is written back even when the answer is -1, so a first scalar procedure that does
    // not handle a value has to leave it as it was.
    TScalar value;
    Copy(value, last);
    decided = step->Info->FirstScalarProc(value);
    Copy(last, value);
  }
  if (decided == -1) {
    ZCL_FLAT_STORE;
    decided = stack.First(step->Info, top - 1);
    Copy(last, scalars[top - 1]);
  }
  // One before the target, because the next macro advances first. top stays the same: the decided
  // left value takes the place of the operation's result.
  if (decided == 1) step = steps + step->Count - 1;
  ZCL_FLAT_NEXT;
}
firstAnd : {
  // With 0 in hand this returns 1, and the run goes on after the operation without evaluating the
  // right operand.
  int decided = FirstScalarOp<true>(last);
  if (decided == -1) {
    ZCL_FLAT_STORE;
    decided = stack.First(step->Info, top - 1);
    Copy(last, scalars[top - 1]);
  }
  if (decided == 1) step = steps + step->Count - 1;
  ZCL_FLAT_NEXT;
}
firstInteger:
  // The in-line form converts to an Integer and cannot decide anything, since "or" and "xor" need
  // both operands. Only the fallback could still ask for a skip.
  if (FirstScalarOp<false>(last) == -1) {
    ZCL_FLAT_STORE;
    const bool decided = stack.First(step->Info, top - 1);
    Copy(last, scalars[top - 1]);
    if (decided) step = steps + step->Count - 1;
  }
  ZCL_FLAT_NEXT;
  ZCL_FLAT_OP(soAdd)
  ZCL_FLAT_OP(soSubtract)
  ZCL_FLAT_OP(soMultiply)
  ZCL_FLAT_OP(soDivide)
  ZCL_FLAT_OP(soNegate)
  ZCL_FLAT_OP(soGreater)
  ZCL_FLAT_OP(soGreaterOrEqual)
  ZCL_FLAT_OP(soLess)
  ZCL_FLAT_OP(soLessOrEqual)
  ZCL_FLAT_OP(soEqual)
  ZCL_FLAT_OP(soNotEqual)
  ZCL_FLAT_OP(soAnd)
  ZCL_FLAT_OP(soOr)
  ZCL_FLAT_OP(soXor)
  ZCL_FLAT_OP(soNot)
#undef ZCL_FLAT_OP
#undef ZCL_FLAT_STORE_UNLESS_STORED
#undef ZCL_FLAT_STORE
#undef ZCL_FLAT_NEXT
end:
  // One value is left, on level 0. A number is in hand; anything else is in the first box and is
  // moved out, as the stack ends with this call.
  if (last.Type == varDouble)
    Result.SetDouble(last.D);
  else if (last.Type == varInteger)
    Result.SetInteger(static_cast<Integer>(last.I));
  else
    Result = std::move(stack.Box(0));
}

namespace {
[[noreturn, gnu::noinline]] void RaiseNotCompiled() { throw EZCLExpression(u"Expression was not compiled"); }
}  // namespace

void TZCLExpression::Evaluate(Variant& Result, TZCLExpressionContext Context) {
  // Steps imply a tree; their run is the common case and goes first, without a frame here.
  if (!FSteps.empty()) [[likely]]
    return RunSteps(Result, Context);
  // A dialect's compiler may return no tree, as the template compiler does for a text without
  // parts, so this can be reached after a successful compilation.
  if (!FRoot) RaiseNotCompiled();
  FRoot->Evaluate(Result, Context);
}

Variant TZCLExpression::Evaluate(TZCLExpressionContext Context) {
  Variant result;
  Evaluate(result, Context);
  return result;
}

String TZCLExpression::ToString() const {
  if (!FRoot) return String();
  TZCLPooledBuilder builder(256);
  // Written from the tree, not from the source: after folding, 1 + 2 comes out as "3".
  FRoot->WriteText(*builder, FFactory);
  return builder->ToString();
}

// ---- factory -------------------------------------------------------------------------------------

const String& TZCLCustomExpressionFactory::DefaultDelimiters() {
  // The zero character is appended by itself, because inside the literal it would end the text.
  static const String delimiters =
      String(u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"' \r\n\t") + Char(0) + u"\u00AB\u00BB\u201C\u201D_";
  return delimiters;
}

const String& TZCLCustomExpressionFactory::DefaultQuotes() {
  static const String quotes = u"\"'";
  return quotes;
}

const String& TZCLCustomExpressionFactory::DefaultSpaces() {
  static const String spaces = String(u" \r\n\t") + Char(0);
  return spaces;
}

TZCLCustomExpressionFactory::~TZCLCustomExpressionFactory() {
  // The cache goes first: its expressions point to infos held by the two lists.
  FreeAndNil(FCache);
  FreeAndNil(FOperators);
  FreeAndNil(FFunctions);
}

void TZCLCustomExpressionFactory::AfterConstruction() {
  inherited::AfterConstruction();
  // Registration writes to these lists, so a descendant calls this method before it registers
  // anything.
  FFunctions = CreateFunctionList();
  FOperators = CreateFunctionList();
}

TZCLExpressionCompiler* TZCLCustomExpressionFactory::CreateCompiler() {
  return Create<TZCLExpressionCompiler>(this, DefaultDelimiters(), DefaultQuotes(), DefaultSpaces());
}

TZCLExpression* TZCLCustomExpressionFactory::CreateExpression(const String&, TZCLExpressionElement* Root) {
  // The base class does not keep the source text. The expression takes over the tree.
  return Create<TZCLExpression>(this, Root);
}

TZCLExpressionFunctionInfoList* TZCLCustomExpressionFactory::CreateFunctionList() {
  return Create<TZCLExpressionFunctionInfoList>();
}

void TZCLCustomExpressionFactory::RegisterFunction(StringView Name, const TZCLExpressionFunctionProc& Proc,
                                                   Integer ArgumentCount, bool Foldable, Byte Category) {
  // Only the same name with the same count is a duplicate. One name with several counts is
  // allowed, and the compiler chooses by the arguments it finds.
  if (FFunctions->Find(Name, ArgumentCount))
    throw EZCLExpression(u"The \"%s\" function with %d arguments already registered", {Name, ArgumentCount});
  FFunctions->Add(Create<TZCLExpressionFunctionInfo>(Name, Proc, ArgumentCount, Foldable, Category));
}

void TZCLCustomExpressionFactory::RegisterFunctionWithoutArgs(StringView Name, const TZCLExpressionFunctionProc& Proc,
                                                              Byte Category) {
  // Not foldable, since without arguments nothing else would stop the call from being replaced by
  // its first value.
  RegisterFunction(Name, Proc, 0, false, Category);
}

void TZCLCustomExpressionFactory::RegisterFunctionWithoutArgs(StringView Name, const TZCLExpressionFunctionProc& Proc,
                                                              TZCLExpressionScalarReadProc ScalarReadProc,
                                                              Byte Category) {
  RegisterFunction(Name, Proc, 0, false, Category);
  // Refers to the info added a line above, which is the last in the list.
  FFunctions->GetItem(FFunctions->GetCount() - 1)->ScalarReadProc = ScalarReadProc;
}

void TZCLCustomExpressionFactory::RegisterAlias(StringView AliasName, StringView FunctionName) {
  // Takes the first function of that name; overloads with other counts get no alias from this
  // call.
  TZCLExpressionFunctionInfo* info = FFunctions->FindByName(FunctionName);
  if (!info) throw EZCLExpression(u"The \"%s\" function was not found", {FunctionName});
  // The category marks it as an alias, which lets a listing leave it out.
  RegisterFunction(AliasName, info->Proc, info->ArgumentCount, info->Foldable, ExpressionCategoryAlias);
  TZCLExpressionFunctionInfo* alias = FFunctions->GetItem(FFunctions->GetCount() - 1);
  // The alias is an info of its own with copies of the procedures, so they have to be set on the
  // function before the alias is registered; later changes do not reach it.
  alias->ValueProc = info->ValueProc;
  alias->FirstValueProc = info->FirstValueProc;
  alias->ScalarProc = info->ScalarProc;
  alias->FirstScalarProc = info->FirstScalarProc;
  alias->ScalarOp = info->ScalarOp;
  alias->ScalarReadProc = info->ScalarReadProc;
}

void TZCLCustomExpressionFactory::Unregister(StringView Name) {
  // Removes the first function of that name only. An unknown name is ignored.
  TZCLExpressionFunctionInfo* info = FFunctions->FindByName(Name);
  if (!info) return;
  // Cached expressions may call the info that goes: they are dropped with it.
  if (FCache) {
    // Read before the cache is freed, so the new, empty one gets the same capacity. Expressions
    // handed out by Compile are not tracked here; the caller must stop using those that call the
    // function.
    const Integer size = FCache->GetCapacity();
    FreeAndNil(FCache);
    FCache = Create<TZCLExpressionCache>(this, size);
  }
  FFunctions->Remove(info);
}

void TZCLCustomExpressionFactory::RegisterOperator(StringView Name, const TZCLExpressionFunctionProc& Proc,
                                                   Integer ArgumentCount, Integer Priority) {
  if (ArgumentCount != 1 && ArgumentCount != 2) throw EZCLExpression(u"Operator must have 1 or 2 arguments");
  if (FOperators->Find(Name, ArgumentCount))
    throw EZCLExpression(u"The \"%s\" function with %d arguments already registered", {Name, ArgumentCount});
  // Operator infos are created as foldable, so an operator's procedure has to work with the null
  // context that folding passes.
  FOperators->Add(Create<TZCLExpressionOperatorInfo>(Name, Proc, ArgumentCount, Priority));
}

void TZCLCustomExpressionFactory::SetValueProcs(StringView Name, Integer ArgumentCount,
                                                TZCLExpressionValueProc ValueProc,
                                                TZCLExpressionFirstValueProc FirstValueProc,
                                                TZCLExpressionScalarProc ScalarProc,
                                                TZCLExpressionFirstScalarProc FirstScalarProc) {
  // Operators are searched before functions, so a name and count found in both lists sets the
  // procedures of the operator.
  TZCLExpressionFunctionInfo* info = FOperators->Find(Name, ArgumentCount);
  if (!info) info = FFunctions->Find(Name, ArgumentCount);
  // A negative count is refused because the flat form has to know how many values lie on its
  // stack.
  if (!info || ArgumentCount < 0)
    throw EZCLExpression(u"The \"%s\" function with %d arguments was not found", {Name, ArgumentCount});
  info->ValueProc = ValueProc;
  info->FirstValueProc = FirstValueProc;
  info->ScalarProc = ScalarProc;
  info->FirstScalarProc = FirstScalarProc;
  // Resets an operation set earlier, so the run uses the procedures given here and not in-line
  // code for another meaning.
  info->ScalarOp = soNone;
}

void TZCLCustomExpressionFactory::SetValueProcs(StringView Name, Integer ArgumentCount,
                                                TZCLExpressionValueProc ValueProc,
                                                TZCLExpressionFirstValueProc FirstValueProc,
                                                TZCLExpressionScalarOp ScalarOp) {
  const bool unary = ScalarOp == soNegate || ScalarOp == soNot;
  // The in-line code takes a fixed number of operands from the stack, so a wrong count is refused
  // here, before an expression can be compiled with it.
  if (ScalarOp != soNone && ArgumentCount != (unary ? 1 : 2))
    throw EZCLExpression(u"The operation does not take %d arguments", {ArgumentCount});
  TZCLExpressionFirstScalarProc first = nullptr;
  // The in-line conversion of the left operand is installed only along with a first value
  // procedure, which it falls back to when it cannot handle a value.
  if (FirstValueProc && ScalarOp == soAnd) first = FirstScalarOp<true>;
  if (FirstValueProc && (ScalarOp == soOr || ScalarOp == soXor)) first = FirstScalarOp<false>;
  SetValueProcs(Name, ArgumentCount, ValueProc, FirstValueProc, ScalarOpProc(ScalarOp), first);
  TZCLExpressionFunctionInfo* info = FOperators->Find(Name, ArgumentCount);
  if (!info) info = FFunctions->Find(Name, ArgumentCount);
  // Set last, because the call above clears it. The lookup cannot fail at this point: that call
  // would have raised.
  info->ScalarOp = ScalarOp;
}

TZCLExpression* TZCLCustomExpressionFactory::Compile(const String& Text, bool Optimize) {
  TObjectHolder<TZCLExpressionCompiler> compiler(CreateCompiler());
  // The text must be handed over before Compile, which starts reading tokens at once.
  compiler->Initialize(Text);
  TZCLExpressionElement* root = compiler->Compile();
  if (Optimize && root) {
    // Folding may replace the root, so the guard frees whichever root there is.
    TScopeGuard freeRoot([&] { Free(root); });
    FoldConstant(root);
    // From here the root is no longer the guard's to free: the expression takes it over.
    freeRoot.Dismiss();
  }
  return CreateExpression(Text, root);
}

void TZCLCustomExpressionFactory::Evaluate(const String& Text, TZCLExpressionContext Context, Variant& Result) {
  if (FCache) {
    TZCLExpression* expression = nullptr;
    if (!FCache->TryGetValue(Text, expression)) {
      // If this raises, nothing is added to the cache, so a faulty text is compiled and reported
      // anew each time.
      expression = Compile(Text, true);
      // The cache holds the expression from here on, so it is not freed after use.
      FCache->Add(Text, expression);
    }
    expression->Evaluate(Result, Context);
    return;
  }
  // Without a cache the expression serves once and is freed on leaving. It is not folded, as the
  // constant parts would be evaluated just once anyway.
  TObjectHolder<TZCLExpression> expression(Compile(Text, false));
  expression->Evaluate(Result, Context);
}

Variant TZCLCustomExpressionFactory::Evaluate(const String& Text, TZCLExpressionContext Context) {
  Variant result;
  Evaluate(Text, Context, result);
  return result;
}

Integer TZCLCustomExpressionFactory::GetCacheSize() const { return FCache ? FCache->GetCapacity() : 0; }

void TZCLCustomExpressionFactory::SetCacheSize(Integer Value) {
  // Setting the same size keeps the cached expressions; any other value drops them all, and 0 or
  // less leaves the factory without a cache.
  if (Value == GetCacheSize()) return;
  FreeAndNil(FCache);
  if (Value > 0) FCache = Create<TZCLExpressionCache>(this, Value);
}

String TZCLCustomExpressionFactory::ToString() const { throw Exception(u"Unsupported!"); }

// ---- compiler ------------------------------------------------------------------------------------

TZCLExpressionCompiler::TZCLExpressionCompiler(TZCLCustomExpressionFactory* AFactory, StringView ADelimiters,
                                               StringView AQuotes, StringView ASpaces)
    : TZCLParser(ADelimiters, AQuotes, ASpaces),
      FFactory(AFactory),
      FFunctions(AFactory->GetFunctions()),
      FOperators(AFactory->GetOperators()),
      FFunctionElementClass(TZCLExpressionElementFunction::StaticClass()),
      FOperatorElementClass(TZCLExpressionElementOperator::StaticClass()) {
  // Quoted text arrives as one token without its quotes, so brackets or commas inside it are not
  // taken for syntax.
  QuotedTextAsSingleToken = true;
  QuotedTextAsSingleTokenUnquote = true;
  // Delimiters must come through as tokens, because brackets and the commas between arguments are
  // recognised by them.
  SkipDelimiters = false;
  SkipSpaces = true;
}

TZCLExpressionCompiler::~TZCLExpressionCompiler() {
  FreeAndNil(FElementStack);
  FreeAndNil(FOperatorStack);
}

TZCLExpressionElement* TZCLExpressionCompiler::Compile() {
  FElementStack = Create<TZCLExpressionFastStack<TZCLExpressionElement>>(true);
  FOperatorStack = Create<TZCLExpressionFastStack<TZCLExpressionOperatorInfo>>(false);
  // The stacks serve one compilation. The guard removes them when an error is thrown as well.
  TScopeGuard freeStacks([this] {
    FreeAndNil(FElementStack);
    FreeAndNil(FOperatorStack);
  });
  return DoCompile();
}

TZCLExpressionElement* TZCLExpressionCompiler::DoCompile() {
  // The states are 0 at the start, 1 after an operand and 2 after an operator. The arithmetic
  // tokenizer reads them to tell a prefix operator from an infix one.
  FState = 0;
  while (GetToken(FToken))
    if (!ProcessToken()) Error(u"Syntax Error: unexpected token");
  // Operators still waiting at the end of the text are applied from the top of the stack down, so
  // the last one read goes first.
  ApplyPendingOperators();
  return PopRoot();
}

TZCLExpressionElement* TZCLExpressionCompiler::PopRoot() {
  // An empty text leaves no operand and "1 2" leaves two; both are errors. A complete expression
  // comes down to one element, the root.
  if (FElementStack->GetCount() != 1) Error(u"Syntax Error: expression is invalid");
  return FElementStack->Pop();
}

void TZCLExpressionCompiler::ApplyPendingOperators() {
  while (FOperatorStack->GetCount() > 0) ApplyOperator(FOperatorStack->Pop());
}

bool TZCLExpressionCompiler::ProcessToken() {
  switch (FToken.TokenType) {
    case ttDelimiter:
      return ProcessBracket();
    case ttQuotedText:
      // Always a text, even if it consists of digits.
      PushElement(MakeConstant(FToken.ToString()));
      return true;
    case ttFunction:
      return ProcessFunction();
    case ttOperator:
      return ProcessOperator();
    case ttRealNumber: {
      Extended value;
      // The invariant settings make the decimal point the same under every system locale.
      if (!TryStrToFloat(FToken.View(), value, InvariantFormatSettings())) return false;
      PushElement(MakeConstant(static_cast<Double>(value)));
      return true;
    }
    case ttIntegerNumber: {
      Integer value;
      // A number beyond 32 bits, such as 3000000000, is refused as an unexpected token; written as
      // 3000000000.0 it is read as a real.
      if (!TryStrToInt(FToken.View(), value)) return false;
      PushElement(MakeConstant(value));
      return true;
    }
    default:
      return false;
  }
}

bool TZCLExpressionCompiler::ProcessBracket() {
  if (FToken.DataLength != 1) return false;
  if (FToken.Data[0] == u'(') {
    // A null entry stands for the open bracket. It stops ProcessOperator from applying operators
    // outside the bracket, and it ends the loop below.
    FOperatorStack->Push(nullptr);
    return true;
  }
  if (FToken.Data[0] != u')') return false;
  // A closing bracket without an opening one empties the stack, whose Pop raises "Stack is empty".
  for (;;) {
    TZCLExpressionOperatorInfo* q = FOperatorStack->Pop();
    if (!q) return true;
    ApplyOperator(q);
  }
}

bool TZCLExpressionCompiler::ProcessOperator() {
  // The cast gives null for a missing info or one that is not an operator's, and the token is then
  // refused.
  auto* p = dynamic_cast<TZCLExpressionOperatorInfo*>(TagInfo(FToken));
  if (!p) return false;
  // A prefix operator stands where an operand is expected, so every pending operator still
  // waits for its right operand: none may be applied before it ("2 * -3" is 2 * (-3)).
  if (p->ArgumentCount != 1) {
    while (FOperatorStack->GetCount() > 0) {
      TZCLExpressionOperatorInfo* q = FOperatorStack->Peek();
      // Operators before an open bracket have to wait until it is closed.
      if (!q) break;
      // At equal priority the waiting operator goes first, so 1 - 2 - 3 is (1 - 2) - 3, or -4, and
      // 2 ^ 3 ^ 2 is 64. In 1 + 2 * 3 the "*" has 10 against 9, so the "+" waits and gets the
      // product as its right operand. The constructor marks only operators with one operand as
      // right-associative.
      const bool apply = p->RightAssociative ? p->Priority < q->Priority : p->Priority <= q->Priority;
      if (!apply) break;
      FOperatorStack->Pop();
      ApplyOperator(q);
    }
  }
  FOperatorStack->Push(p);
  // The next token is expected to be an operand, so a "-" there is read as a prefix sign.
  FState = 2;
  return true;
}

void TZCLExpressionCompiler::ApplyOperator(TZCLExpressionOperatorInfo* Q) {
  // Null is the mark of an open bracket; met here, at the end of the text, it means that the
  // bracket was not closed.
  if (!Q) Error(u"Syntax Error: unequal brackets");
  // Created through the class reference, so a dialect can put in an element class of its own. The
  // holder frees the element if one of the checks below raises.
  TObjectHolder<TZCLExpressionElementFunction> element(FOperatorElementClass->Create<TZCLExpressionElementFunction>(Q));
  // Moves the operands from the stack into the element. It fails for a text such as "2 +", where
  // only one is there.
  if (!element->GetArguments()->PopFrom(*FElementStack, Q->ArgumentCount))
    ErrorFmt(u"Syntax Error: function \"%s\" has too small arguments", {Q->Name});
  // Evaluation, folding and writing recurse through the tree, so the limit on its depth also
  // bounds their use of the call stack.
  if (element->GetDepth() > ExpressionMaxDepth) Error(u"Syntax Error: expression is too complex");
  FElementStack->Push(element.Release());
}

void TZCLExpressionCompiler::PushElement(TZCLExpressionElement* Element) {
  if (Element->GetDepth() > ExpressionMaxDepth) {
    // The method owns the element from the moment it is called, so it has to free it before it
    // raises.
    Free(Element);
    Error(u"Syntax Error: expression is too complex");
  }
  FElementStack->Push(Element);
  FState = 1;
}

bool TZCLExpressionCompiler::ProcessFunction() {
  TZCLExpressionFunctionInfo* f = TagInfo(FToken);
  if (!f) return false;
  TObjectHolder<TZCLExpressionElementFunction> element(FFunctionElementClass->Create<TZCLExpressionElementFunction>(f));
  // The bracket must follow the name directly; otherwise the function counts as called without
  // arguments.
  if (FScanCount > 0 && *FScan == u'(') ParseArguments(element.Get());
  const Integer n = element->GetArguments()->GetCount();
  TZCLExpressionFunctionInfo* overload;
  // The tokenizer found the first function of that name. If its count does not fit, one of the
  // same name that does takes its place; if there is none, the checks below report against the
  // first.
  if (f->ArgumentCount != -1 && f->ArgumentCount != n &&
      FFunctions->Find(f->Name.data(), static_cast<Integer>(f->Name.size()), n, overload))
    element->SetInfo(overload);
  // Read from the element, as its info may have just changed. A count of -1 accepts any number of
  // arguments.
  const Integer wanted = element->GetInfo()->ArgumentCount;
  if (wanted != -1 && n < wanted)
    ErrorFmt(u"Syntax Error: function \"%s\" has too small arguments", {element->GetInfo()->Name});
  if (wanted != -1 && n > wanted)
    ErrorFmt(u"Syntax Error: function \"%s\" has too many arguments", {element->GetInfo()->Name});
  PushElement(element.Release());
  return true;
}

void TZCLExpressionCompiler::ParseArguments(TZCLExpressionElementFunction* Element) {
  // Each nested call adds another compiler and further recursion, so the nesting is limited before
  // its text is read.
  if (FNestingLevel >= ExpressionMaxDepth) Error(u"Syntax Error: expression is too complex");
  // Steps over the opening bracket; the first argument starts right after it.
  MoveToNext(FScan, FScanCount);
  Integer depth = 0;
  const Char* start = FScan;
  bool taken = false;
  TZCLParserToken token;
  // The tokens only serve to find the commas and the closing bracket; the text between is compiled
  // afterwards. Reading tokens and not characters keeps a comma inside quotes from ending an
  // argument.
  while (GetToken(token)) {
    if (token.TokenType != ttDelimiter || token.DataLength != 1) continue;
    const Char c = token.Data[0];
    if (c == u'(') {
      ++depth;
    } else if (c == u',' && depth == 0) {
      // In Max(1, Min(2, 3)) the first comma ends the argument "1". The one inside Min stands at
      // depth 1 and is passed over, so " Min(2, 3)" reaches its own compiler whole.
      Element->GetArguments()->Add(CompileArgument(start, static_cast<Integer>(token.Data - start)));
      start = token.Data + 1;
      taken = true;
    } else if (c == u')') {
      if (depth > 0) {
        --depth;
        continue;
      }
      // "F()" has no arguments, but "F(1,)" has two, the second one empty: after a comma an
      // argument is expected even if nothing stands there.
      if (token.Data > start || taken)
        Element->GetArguments()->Add(CompileArgument(start, static_cast<Integer>(token.Data - start)));
      return;
    }
  }
  Error(u"Syntax Error: unequal brackets");
}

TZCLExpressionElement* TZCLExpressionCompiler::CompileArgument(const Char* Data, Integer Count) {
  // An empty argument is the empty text, not an error.
  if (Count <= 0) return MakeConstant(String());
  TObjectHolder<TZCLExpressionCompiler> compiler(FFactory->CreateCompiler());
  // Passes the nesting on, since a new compiler would otherwise start counting again and the limit
  // would not hold.
  compiler->FNestingLevel = FNestingLevel + 1;
  compiler->Initialize(Data, Count);
  TZCLExpressionElement* root = compiler->Compile();
  // The compiler of a template returns null for a text without parts; the argument is then the
  // empty text as well.
  return root ? root : MakeConstant(String());
}

void TZCLExpressionCompiler::Error(const String& Message) const {
  // Quotes the current token and up to 16 characters of the text still to be read; at the end of
  // the text the message stands alone. It throws on both ways, so callers rely on it not
  // returning.
  if (FScanCount > 0) {
    const String scan(FScan, static_cast<size_t>(std::min<Integer>(16, FScanCount)));
    throw EZCLExpressionCompiler(Message + Format(u"(Token: \"%s\", Scan Cursor: \"%s\")", {FToken.ToString(), scan}));
  }
  throw EZCLExpressionCompiler(Message);
}

void TZCLExpressionCompiler::ErrorFmt(StringView Message, TVarRecList Args) const { Error(Format(Message, Args)); }
