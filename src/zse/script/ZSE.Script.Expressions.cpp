/*
 * Builds the tree of an expression operator by operator as the script is parsed, then types,
 * shortens and evaluates it. Insert and AddOperator grow the tree at FCurNode under a temporary
 * root; Finalize drops that root and gives the nodes their types, after which GetValue and IsTrue
 * may run. Values come up from the leaves, with two numbers taking a short path before the general
 * variant rules. Optimize may cut an assignment down to its changed part, and sets are tested
 * member by member or turned into an array.
 */
#include "zse/script/ZSE.Script.Expressions.h"

#include <memory>

#include "zse/script/ZSE.Script.Designators.h"

// --- nodes

TzsExpressionNode::~TzsExpressionNode() {
  delete FLeft;
  delete FRight;
}

// The left slot fills first, so a prefix operator has its operand there; a third child raises
// before the node is linked, leaving it with the caller.
void TzsExpressionNode::AddNode(TzsExpressionNode* Node) {
  if (!FLeft)
    FLeft = Node;
  else if (!FRight)
    FRight = Node;
  else
    throw EInvalidOperation(u"Invalid expression");
  Node->FParent = this;
}

// Detaches without deleting: the caller takes the node over. The emptied slot is the one AddNode
// fills next, which is how AddOperator puts an operator in its operand's place.
void TzsExpressionNode::RemoveNode(TzsExpressionNode* Node) {
  if (FLeft == Node)
    FLeft = nullptr;
  else if (FRight == Node)
    FRight = nullptr;
}

TzsOperandNode::TzsOperandNode(const Variant& AValue) {
  FValue = AValue;
  switch (AValue.VarType()) {
    case varBoolean:
      FTyp = zvtBool;
      break;
    case varSingle:
    case varDouble:
    case varCurrency:
      FTyp = zvtFloat;
      break;
    case varInt64:
      FTyp = zvtInt64;
      break;
    case varOleStr:
    case varString:
    case varUString:
      FTyp = zvtString;
      break;
    default:
      // Other types count as integers, Null among them; the designator and set nodes pass Null and
      // then set their own type.
      FTyp = zvtInt;
  }
  FIsReadOnly = true;
}

TzsDesignatorNode::TzsDesignatorNode(TzsDesignator* ADesignator) : TzsOperandNode(Null()), FDesignator(ADesignator) {
  // For a plain variable FVar is the variable itself, which SingleItem then hands out without the
  // designator around it. The type is copied now, so the designator must have its type already.
  FVar = dynamic_cast<TzsVariableDesignator*>(ADesignator) ? ADesignator->FRefItem : ADesignator;
  FTyp = ADesignator->FTyp;
  FTypeName = ADesignator->FTypeName;
}

TzsDesignatorNode::~TzsDesignatorNode() { delete FDesignator; }

TzsSetNode::TzsSetNode(TzsSetExpression* ASet) : TzsOperandNode(Null()), FSetExpression(ASet) { FTyp = zvtVariant; }

TzsSetNode::~TzsSetNode() { delete FSetExpression; }

Variant TzsSetNode::GetValue() { return FSetExpression->GetValue(); }

Integer TzsOperatorNode::Priority() const {
  // The lower the number, the tighter the operator binds. The open bracket (6) and the temporary
  // root (7) stand above each binary operator, so the climb in AddOperator stops there.
  switch (FOp) {
    case opNone:
      return 7;
    case opLeftBracket:
      return 6;
    case opRightBracket:
      return 5;
    case opGreat:
    case opLess:
    case opLessEq:
    case opGreatEq:
    case opNonEq:
    case opEq:
    case opIn:
    case opIs:
      return 4;
    case opPlus:
    case opMinus:
    case opOr:
    case opXor:
      return 3;
    case opNot:
    case opUnMinus:
      return 1;
    default:
      return 2;
  }
}

namespace {

bool IsSmallInt(const Variant& V) { return VarTypeIsSmallInteger(V.VarType()); }

Variant Shift(const Variant& L, const Variant& R, bool Left) {
  if (L.IsNull() || R.IsNull()) return Null();
  // The count wraps: for small integers 1 shl 33 is cut to a shift by 1 and gives 2. The value is
  // shifted as unsigned, so shr fills with zeros and -8 shr 1 gives 2147483644.
  const Integer by = R.AsInteger() & 63;
  if (IsSmallInt(L) && IsSmallInt(R)) {
    const auto v = static_cast<uint32_t>(L.AsInteger());
    const Integer s = by & 31;
    return Variant(static_cast<Integer>(Left ? v << s : v >> s));
  }
  const auto v = static_cast<UInt64>(L.AsInt64());
  return Variant(static_cast<long long>(Left ? v << by : v >> by));
}

bool InArray(const Variant& Value, const Variant& Array) {
  if (!Array.IsArray()) throw EVariantInvalidOpError(u"Invalid variant operation");
  const Integer high = VarArrayHighBound(Array, 1);
  for (Integer i = 0; i <= high; ++i) {
    const Variant& e = Array.GetElement(i);
    if (Value == e) return true;
    // Low, Null, high is a range, as TzsSetExpression::GetValue writes it. In [1, Null, 5, 8] the
    // value 3 lies between the first and third elements; for 8 the range is skipped and the last
    // element matches.
    if (i + 2 <= high && Array.GetElement(i + 1).IsNull()) {
      if (Value >= e && Value <= Array.GetElement(i + 2)) return true;
      i += 2;
    }
  }
  return false;
}

// Needs the six comparisons to stand together in the enum from opGreat to opEq; OperatorAllowed
// and IsComparison rely on the same order.
bool IsComparisonOp(TzsOperatorType Op) { return Op >= opGreat && Op <= opEq; }

// One of the six comparisons (IsComparisonOp) over one number type; NaN compares unequal and
// unordered.
template <class T>
bool ZsCompare(TzsOperatorType Op, T A, T B) {
  switch (Op) {
    case opGreat:
      return A > B;
    case opLess:
      return A < B;
    case opLessEq:
      return A <= B;
    case opGreatEq:
      return A >= B;
    case opNonEq:
      return !(A == B);
    default:
      return A == B;
  }
}

template <class T>
bool ZsCompareNumbers(TzsOperatorType Op, T A, T B, Variant& Result) {
  if (!IsComparisonOp(Op)) return false;
  Result.SetBoolean(ZsCompare(Op, A, B));
  return true;
}

// ZsOperation(Op, L, R).AsBoolean() for a comparison, without the variant for two numbers.
bool ZsComparisonTrue(TzsOperatorType Op, const Variant& L, const Variant& R) {
  const TVarType lt = L.VarType(), rt = R.VarType();
  if (lt == varInteger && rt == varInteger) return ZsCompare<Int64>(Op, L.AsInteger(), R.AsInteger());
  if ((lt == varDouble || lt == varInteger) && (rt == varDouble || rt == varInteger))
    return ZsCompare(Op, L.AsDouble(), R.AsDouble());
  return ZsOperation(Op, L, R).AsBoolean();
}
}  // namespace

// Integer and Double operands, what loops mostly compute, skip the general variant rules; the
// results are those of the general operators (Integer results that leave 32 bits widen to Int64,
// a mixed pair computes in Double, NaN compares unequal and unordered).
bool ZsNumericOperation(TzsOperatorType Op, const Variant& L, const Variant& R, Variant& Result) {
  const TVarType lt = L.VarType(), rt = R.VarType();
  if (lt == varInteger && rt == varInteger) {
    // Computed in 64 bits, where two 32-bit operands cannot overflow: 2000000000 + 2000000000
    // gives 4000000000, too large for an Integer and so returned as Int64. Both operands are read
    // before Result is written.
    const Int64 a = L.AsInteger(), b = R.AsInteger();
    if (ZsCompareNumbers(Op, a, b, Result)) return true;
    Int64 v;
    switch (Op) {
      case opPlus:
        v = a + b;
        break;
      case opMinus:
        v = a - b;
        break;
      case opMul:
        v = a * b;
        break;
      default:
        return false;
    }
    if (v >= INT32_MIN && v <= INT32_MAX)
      Result.SetInteger(static_cast<Integer>(v));
    else
      Result = Variant(static_cast<long long>(v));
    return true;
  }
  if ((lt != varDouble && lt != varInteger) || (rt != varDouble && rt != varInteger)) return false;
  const double a = L.AsDouble(), b = R.AsDouble();
  if (ZsCompareNumbers(Op, a, b, Result)) return true;
  switch (Op) {
    case opPlus:
      Result.SetDouble(a + b);
      return true;
    case opMinus:
      Result.SetDouble(a - b);
      return true;
    case opMul:
      Result.SetDouble(a * b);
      return true;
    default:
      return false;
  }
}

namespace {

// The general rules of a binary operator.
Variant ZsGeneralOperation(TzsOperatorType Op, const Variant& l, const Variant& r) {
  switch (Op) {
    case opGreat:
      return Variant(l > r);
    case opLess:
      return Variant(l < r);
    case opLessEq:
      return Variant(l <= r);
    case opGreatEq:
      return Variant(l >= r);
    case opNonEq:
      return Variant(!(l == r));
    case opEq:
      return Variant(l == r);
    case opPlus:
      return l + r;
    case opMinus:
      return l - r;
    case opOr:
      return VarOr(l, r);
    case opXor:
      return VarXor(l, r);
    case opMul:
      return l * r;
    case opDivFloat:
      return l / r;
    case opDivInt:
      return VarIntDiv(l, r);
    case opMod:
      return VarMod(l, r);
    case opAnd:
      return VarAnd(l, r);
    case opShl:
      return Shift(l, r, true);
    case opShr:
      return Shift(l, r, false);
    default:
      throw EInvalidOperation(u"Invalid expression");
  }
}
}  // namespace

Variant ZsOperation(TzsOperatorType Op, const Variant& L, const Variant& R) {
  // One result object throughout, built in place of the caller's.
  Variant result;
  if (!ZsNumericOperation(Op, L, R, result)) result = ZsGeneralOperation(Op, L, R);
  return result;
}

Variant TzsOperatorNode::GetValue() {
  switch (FOp) {
    case opNone:
      return FLeft ? FLeft->GetValue() : Null();
    case opNot:
      return VarNot(FLeft->GetValue());
    case opUnMinus:
      return -FLeft->GetValue();
    case opAnd:
      // TypeNode sets the flag when both sides are boolean; the right side is then skipped once
      // the left decides. Otherwise both sides are evaluated by the common code at the end.
      if (FOptimizeBool) {
        Variant l = FLeft->GetValue();
        return l.AsBoolean() ? FRight->GetValue() : l;
      }
      break;
    case opOr:
      if (FOptimizeBool) {
        Variant l = FLeft->GetValue();
        return l.AsBoolean() ? l : FRight->GetValue();
      }
      break;
    case opIn:
      // A set written in place is tested member by member without building its array; anything
      // else on the right must yield an array.
      if (auto* set = dynamic_cast<TzsSetNode*>(FRight)) return Variant(set->FSetExpression->Check(FLeft->GetValue()));
      {
        const Variant l = FLeft->GetValue();
        return Variant(InArray(l, FRight->GetValue()));
      }
    case opIs: {
      TObject* obj = TzsObjectHandles::ObjectOf(FLeft->GetValue());
      if (!obj) return Variant(false);
      auto* node = dynamic_cast<TzsDesignatorNode*>(FRight);
      auto* cls = node && node->FDesignator->Count() > 0
                      ? dynamic_cast<TzsClassVariable*>(node->FDesignator->GetItem(0)->FRef)
                      : nullptr;
      if (!cls) throw EInvalidCast(u"Class type required");
      if (cls->FClassRef) return Variant(obj->InheritsFrom(cls->FClassRef));
      // A class without a host class is matched by name: the object's class and then its ancestors
      // are looked up in the program, and the first one found that descends from the wanted class
      // gives true.
      for (TClass c = obj->ClassType(); c; c = c->ClassParent())
        if (cls->FProgram && cls->FProgram->FindClass(c->ClassName()) &&
            cls->FProgram->FindClass(c->ClassName())->InheritsFromClass(cls))
          return Variant(true);
      return Variant(false);
    }
    default:
      break;
  }
  // Operands are read in place where that is a plain read (asking for the place evaluates
  // nothing); the left one is copied before the right one is evaluated, which may change it.
  if (const Variant* lp = FLeft->ValueRef()) {
    if (const Variant* rp = FRight->ValueRef()) return ZsOperation(FOp, *lp, *rp);
    const Variant l = *lp;
    return ZsOperation(FOp, l, FRight->GetValue());
  }
  const Variant l = FLeft->GetValue();
  if (const Variant* rp = FRight->ValueRef()) return ZsOperation(FOp, l, *rp);
  return ZsOperation(FOp, l, FRight->GetValue());
}

bool TzsOperatorNode::IsTrue() {
  // Gives what GetValue().AsBoolean() would, but a comparison of two numbers needs no result
  // variant. Keep the operand order in step with GetValue.
  if (!IsComparisonOp(FOp)) return GetValue().AsBoolean();
  // The operands as GetValue reads them.
  if (const Variant* lp = FLeft->ValueRef()) {
    if (const Variant* rp = FRight->ValueRef()) return ZsComparisonTrue(FOp, *lp, *rp);
    const Variant l = *lp;
    return ZsComparisonTrue(FOp, l, FRight->GetValue());
  }
  const Variant l = FLeft->GetValue();
  if (const Variant* rp = FRight->ValueRef()) return ZsComparisonTrue(FOp, l, *rp);
  return ZsComparisonTrue(FOp, l, FRight->GetValue());
}

Variant TStrCatNode::GetValue() {
  const Variant l = FLeft->GetValue();
  const Variant r = FRight->GetValue();
  // A string on the left makes the result text: 'a' and 5 give 'a5'. With another left operand the
  // variant + decides.
  if (VarIsStr(l)) return Variant(l.AsString() + VarToStr(r));
  return l + r;
}

TzsOperatorNode* TzsOperatorNodeFactory::CreateNode(StringView S) {
  struct TEntry {
    const char16_t* Text;
    TzsOperatorNode* (*Make)();
  };
#define ZS_ENTRY(T, C)                            \
  {                                               \
    T, []() -> TzsOperatorNode* { return new C; } \
  }
  static const TEntry table[] = {
      ZS_ENTRY(u" ", TNoneNode),    ZS_ENTRY(u">", TGreatNode),         ZS_ENTRY(u"<", TLessNode),
      ZS_ENTRY(u"<=", TLessEqNode), ZS_ENTRY(u">=", TGreatEqNode),      ZS_ENTRY(u"<>", TNonEqNode),
      ZS_ENTRY(u"=", TEqNode),      ZS_ENTRY(u"+", TPlusNode),          ZS_ENTRY(u"strcat", TStrCatNode),
      ZS_ENTRY(u"-", TMinusNode),   ZS_ENTRY(u"or", TOrNode),           ZS_ENTRY(u"xor", TXorNode),
      ZS_ENTRY(u"*", TMulNode),     ZS_ENTRY(u"/", TDivFloatNode),      ZS_ENTRY(u"div", TDivIntNode),
      ZS_ENTRY(u"mod", TModNode),   ZS_ENTRY(u"and", TAndNode),         ZS_ENTRY(u"shl", TShlNode),
      ZS_ENTRY(u"shr", TShrNode),   ZS_ENTRY(u"(", TLeftBracketNode),   ZS_ENTRY(u")", TRightBracketNode),
      ZS_ENTRY(u"not", TNotNode),   ZS_ENTRY(u"unminus", TUnMinusNode), ZS_ENTRY(u"in", TInNode),
      ZS_ENTRY(u"is", TIsNode),
  };
#undef ZS_ENTRY
  // The text must match exactly, case included. 'unminus' keeps the prefix minus apart from '-'.
  // The caller owns the node; null means an unknown operator.
  for (const TEntry& e : table)
    if (S == e.Text) return e.Make();
  return nullptr;
}

// --- TzsExpression

TzsExpression::TzsExpression(TzsScript* AScript)
    : TzsCustomExpression(String(), zvtInt64, String()), FNode(new TNoneNode), FCurNode(FNode), FScript(AScript) {}

TzsExpression::~TzsExpression() { delete FNode; }

void TzsExpression::Insert(TzsExpressionNode* Node) {
  // If AddNode raises, the holder still frees the node. FCurNode moves to the new node, so the
  // next operand or operator starts from there.
  TObjectHolder<TzsExpressionNode> owned(Node);  // the tree owns the node once it is in
  Node->FSourcePos = FSourcePos;
  FCurNode->AddNode(Node);
  FCurNode = owned.Release();
}

void TzsExpression::AddConst(const Variant& Value) { Insert(new TzsOperandNode(Value)); }

void TzsExpression::AddDesignator(TzsDesignator* Designator) { Insert(new TzsDesignatorNode(Designator)); }

void TzsExpression::AddSet(TzsSetExpression* Set) { Insert(new TzsSetNode(Set)); }

void TzsExpression::AddOperator(StringView Text) {
  if (FFinalized) throw EInvalidOperation(u"Invalid expression");
  // Brackets and prefix operators count too. The limit bounds the depth of this tree, which
  // typing, evaluation and deletion walk by recursion.
  if (++FOperators > ZsMaxExpressionOperators) throw EInvalidOperation(u"Expression too complex");
  std::unique_ptr<TzsOperatorNode> node(TzsOperatorNodeFactory::CreateNode(Text));
  if (!node) throw EInvalidOperation(u"Unknown operator '%s'", {Text});
  node->FSourcePos = FSourcePos;
  node->FScript = FScript;
  const TzsOperatorType op = node->FOp;
  if (op == opLeftBracket || op == opNot || op == opUnMinus) {
    Insert(node.release());
    return;
  }
  if (op == opRightBracket) {
    // Climbs to the innermost open bracket. Without one the climb ends at the root, whose priority
    // is 7, and the error is raised.
    TzsExpressionNode* n = FCurNode;
    while (n && n->Priority() <= 5) n = n->FParent;
    auto* bracket = dynamic_cast<TzsOperatorNode*>(n);
    if (!bracket || bracket->FOp != opLeftBracket) throw EInvalidOperation(u"Unmatched ')'");
    TzsExpressionNode* inner = bracket->FLeft;
    if (!inner) throw EInvalidOperation(u"Expression expected");
    TzsExpressionNode* parent = bracket->FParent;
    // Emptied first, since deleting the bracket would delete its content too. The content takes
    // the bracket's slot in the parent and becomes the current node, so in (1 + 2) * 3 the
    // operator * takes the whole sum as its left operand.
    bracket->FLeft = nullptr;
    parent->RemoveNode(bracket);
    parent->AddNode(inner);
    delete bracket;
    FCurNode = inner;
    return;
  }
  TzsOperatorNode* raw = node.release();
  if (FCurNode == FNode) {
    FNode->AddNode(raw);
    FCurNode = raw;
    return;
  }
  TzsExpressionNode* candidate;
  TzsExpressionNode* current;
  if (FCurNode->Priority() == 6) {
    candidate = nullptr;
    current = FCurNode;
  } else {
    candidate = FCurNode;
    current = FCurNode->FParent;
  }
  // Climbs over operators that bind as tightly or tighter; the subtree reached becomes the new
  // left operand. In 8 - 3 - 2 the second minus climbs over the first, giving (8 - 3) - 2 = 3,
  // while in 1 + 2 * 3 the * stops below the + and takes only the 2.
  const Integer p = raw->Priority();
  while (current->Priority() <= p) {
    candidate = current;
    current = current->FParent;
  }
  if (candidate) current->RemoveNode(candidate);
  current->AddNode(raw);
  if (candidate) raw->AddNode(candidate);
  FCurNode = raw;
}

namespace {

bool OperatorAllowed(TzsVarType L, TzsOperatorType Op) {
  switch (L) {
    case zvtBool:
      return Op == opNonEq || Op == opEq || Op == opOr || Op == opXor || Op == opAnd || Op == opNot;
    case zvtChar:
    case zvtString:
      return (Op >= opGreat && Op <= opEq) || Op == opPlus || Op == opIn;
    case zvtClass:
    case zvtArray:
      return Op == opNonEq || Op == opEq;
    default:
      return true;
  }
}

bool IsComparison(TzsOperatorType Op) { return (Op >= opGreat && Op <= opEq) || Op == opIn || Op == opIs; }

void TypeNode(TzsExpressionNode* Node, const TzsScript* Script, String& FirstError) {
  if (!Node) return;
  TypeNode(Node->FLeft, Script, FirstError);
  TypeNode(Node->FRight, Script, FirstError);
  auto* op = dynamic_cast<TzsOperatorNode*>(Node);
  if (!op) return;
  TzsTypeRec l{zvtVariant, String()}, r{zvtVariant, String()};
  if (op->FLeft) l = op->FLeft->GetTypeRec();
  if (op->FRight) r = op->FRight->GetTypeRec();
  if (l.Typ == zvtBool && r.Typ == zvtBool) op->FOptimizeBool = true;
  // Two class types under 'is' skip the checks, which would refuse that operator for zvtClass.
  if (!(op->FOp == opIs && l.Typ == zvtClass && r.Typ == zvtClass)) {
    if (!TypesCompatible(l, r, Script) || !OperatorAllowed(l.Typ, op->FOp)) {
      // Just the first error is kept. An error without a position is reported as a space, because
      // an empty string means no error.
      if (FirstError.empty()) FirstError = op->FSourcePos.empty() ? String(u" ") : op->FSourcePos;
      op->FTyp = zvtVariant;
      return;
    }
  }
  // The left type holds unless a rule below replaces it: 2 + 1.5 becomes zvtFloat, 7 / 2 too
  // although both are integers, and 2 < 3 becomes zvtBool.
  TzsVarType t = l.Typ;
  if ((l.Typ == zvtInt && r.Typ == zvtFloat) || (l.Typ == zvtFloat && r.Typ == zvtInt) ||
      (l.Typ == zvtFloat && r.Typ == zvtInt64) || (l.Typ == zvtInt64 && r.Typ == zvtFloat))
    t = zvtFloat;
  if (op->FOp == opDivFloat && (l.Typ == zvtInt || l.Typ == zvtInt64) && (r.Typ == zvtInt || r.Typ == zvtInt64))
    t = zvtFloat;
  if (IsComparison(op->FOp)) t = zvtBool;
  op->FTyp = t;
  op->FTypeName = t == l.Typ ? l.TypeName : String();
}

}  // namespace

String TzsExpression::Finalize() {
  // The first call removes the temporary root; later calls just work out the types again.
  if (!FFinalized) {
    FFinalized = true;
    TzsExpressionNode* tree = FNode->FLeft;
    if (!tree) throw EInvalidOperation(u"Expression expected");
    FNode->FLeft = nullptr;
    delete FNode;
    FNode = tree;
    FNode->FParent = nullptr;
    FCurNode = FNode;
  }
  String error;
  TypeNode(FNode, FScript, error);
  FTyp = FNode->FTyp;
  FTypeName = FNode->FTypeName;
  auto* d = dynamic_cast<TzsDesignatorNode*>(FNode);
  // Writable only as a lone designator that is itself writable; SetValue silently ignores the
  // others.
  FIsReadOnly = !(d && !d->FDesignator->FIsReadOnly);
  return error;
}

TzsCustomVariable* TzsExpression::SingleItem() const {
  if (auto* d = dynamic_cast<TzsDesignatorNode*>(FNode)) return d->FVar;
  if (auto* o = dynamic_cast<TzsOperandNode*>(FNode)) return o;
  return nullptr;
}

void TzsExpression::SetValue(const Variant& Value) {
  if (FIsReadOnly) return;
  if (auto* d = dynamic_cast<TzsDesignatorNode*>(FNode)) d->FDesignator->SetValue(Value);
}

String TzsExpression::Optimize(TzsDesignator* D) {
  // Turns x := x - 2 into the value 2 and the returned operator '-', for the caller to apply to x.
  // A space means that nothing was changed, as for x := 5 - x.
  auto* vd = dynamic_cast<TzsVariableDesignator*>(D);
  auto* root = dynamic_cast<TzsOperatorNode*>(FNode);
  if (!vd || !root || dynamic_cast<TStrCatNode*>(root)) return u" ";
  const TzsOperatorType op = root->FOp;
  if (op != opPlus && op != opMinus && op != opMul && op != opDivFloat) return u" ";
  const char16_t* text = op == opPlus ? u"+" : op == opMinus ? u"-" : op == opMul ? u"*" : u"/";
  auto sameVariable = [vd](TzsExpressionNode* n) {
    auto* dn = dynamic_cast<TzsDesignatorNode*>(n);
    return dn && dynamic_cast<TzsVariableDesignator*>(dn->FDesignator) && dn->FDesignator->FRefItem == vd->FRefItem;
  };
  auto keep = [this, root](TzsExpressionNode* kept) {
    // Detached first, because deleting the root frees its other operand, the repeated x, as well.
    root->RemoveNode(kept);
    kept->FParent = nullptr;
    delete root;
    FNode = kept;
    FCurNode = kept;
    FTyp = kept->FTyp;
    FTypeName = kept->FTypeName;
  };
  // With x on the left the order of the operands stays, so all four operators qualify.
  if (root->FLeft && root->FRight && sameVariable(root->FLeft)) {
    keep(root->FRight);
    return text;
  }
  // x := y + x may run as x += y only where the two operands commute: numbers, never text.
  const TzsVarType t = vd->FRefItem->FTyp;
  const bool numeric = t == zvtInt || t == zvtInt64 || t == zvtFloat;
  if ((op == opPlus || op == opMul) && numeric && root->FLeft && root->FRight && sameVariable(root->FRight)) {
    keep(root->FLeft);
    return text;
  }
  return u" ";
}

// --- sets

bool TzsSetExpression::Check(const Variant& Value) const {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TzsCustomExpression* e = GetItem(i);
    if (!e) continue;
    // A null item marks a range: 1..5, 8 is held as 1, null, 5, 8. A range without its upper item
    // ends the test with false.
    if (i + 1 < n && !GetItem(i + 1)) {
      if (i + 2 >= n || !GetItem(i + 2)) return false;
      if (Value >= e->GetValue() && Value <= GetItem(i + 2)->GetValue()) return true;
      i += 2;
      continue;
    }
    if (Value == e->GetValue()) return true;
  }
  return false;
}

Variant TzsSetExpression::GetValue() {
  const Integer n = Count();
  Variant a = VarArrayCreate({0, n - 1}, varVariant);
  // Null items become Null elements, the range marks that InArray looks for. Each item is
  // evaluated, whereas Check stops at the first match.
  for (Integer i = 0; i < n; ++i) a.SetElement(i, GetItem(i) ? GetItem(i)->GetValue() : Null());
  return a;
}
