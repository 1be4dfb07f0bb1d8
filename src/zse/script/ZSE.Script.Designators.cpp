/*
 * Evaluates and assigns script designators, chains of steps in which each resolved item may take
 * arguments and act on the value before it. Reads and writes first bind a chain whose binding was
 * postponed, then walk it from left to right, passing the running value and the previous item
 * along. The first walk of a step caches how it must be called, which lets a simple one-step call
 * take a shorter path later. String and array elements have their own forms, which rely on the
 * references picked when the chain was finalized.
 */
#include "zse/script/ZSE.Script.Designators.h"

#include <memory>

#include "zse/script/ZSE.Script.Compiler.h"
#include "zse/script/ZSE.Script.Expressions.h"
#include "zse/script/ZSE.Script.XML.h"

TzsDesignator::TzsDesignator(TzsScript* AProgram)
    : TzsCustomVariable(String(), zvtInt64, String()), FMainProg(AProgram), FProgram(AProgram) {}

// The XML source is owned only while binding is pending; ResolveLateBinding clears the pointer
// when it takes the source over.
TzsDesignator::~TzsDesignator() { delete FLateBindingXmlSource; }

// Takes type, type name and read-only flag from the last step, so it must run after the chain is
// resolved. An empty chain or an unresolved last step leaves the fields as they were.
void TzsDesignator::Finalize() {
  if (Count() == 0) return;
  TzsCustomVariable* last = GetItem(Count() - 1)->FRef;
  if (!last) return;
  FTyp = last->FTyp;
  FTypeName = last->FTypeName;
  // A constructor call yields an instance, so the type becomes a class named by the step before
  // it. With a single step, the constructor's own type name stays.
  if (FTyp == zvtConstructor) {
    FTyp = zvtClass;
    if (Count() >= 2 && GetItem(Count() - 2)->FRef) FTypeName = GetItem(Count() - 2)->FRef->FTypeName;
  }
  FIsReadOnly = last->FIsReadOnly;
  FKind = dkOther;
  TzsCustomVariable* first = GetItem(0)->FRef;
  // The chain's shape decides the kind. A lone variable or parameter is dkVariable; a string
  // variable followed by a step with an argument, as in s[3], keeps that argument in FRef1; an
  // array variable keeps its helper in FRef1 and the whole index step in FRef2.
  if (Count() == 1 && (dynamic_cast<TzsVariable*>(first) || dynamic_cast<TzsParamItem*>(first))) {
    FKind = dkVariable;
    FRefItem = first;
  } else if (Count() == 2 && dynamic_cast<TzsStringVariable*>(first) && GetItem(1)->Count() > 0) {
    FKind = dkStringArray;
    FRefItem = first;
    FRef1 = GetItem(1)->GetItem(0);
  } else if (Count() == 2 && dynamic_cast<TzsVariable*>(first) && first->FTyp == zvtArray && first->FRefItem) {
    FKind = dkArray;
    FRefItem = first;
    FRef1 = first->FRefItem;
    FRef2 = GetItem(1);
  }
}

// The steps are swapped rather than copied, so references into them stay valid here and Other
// leaves with the old ones. Only fields move: this object keeps its class, and so its own GetValue
// and SetValue.
void TzsDesignator::Borrow(TzsDesignator* Other) {
  FItems.swap(Other->FItems);
  FKind = Other->FKind;
  FRef1 = Other->FRef1;
  FRef2 = Other->FRef2;
  FTyp = Other->FTyp;
  FTypeName = Other->FTypeName;
  FIsReadOnly = Other->FIsReadOnly;
  FRefItem = Other->FRefItem;
}

void TzsDesignator::ResolveLateBinding() {
  // Ownership moves to a local, so the source is freed even if building throws.
  std::unique_ptr<TzsXMLItem> source(FLateBindingXmlSource);
  FLateBindingXmlSource = nullptr;
  TzsILParser parser(FProgram);
  std::unique_ptr<TzsDesignator> built(parser.DoDesignator(source.get(), FProgram, emNone));
  Borrow(built.get());
}

Variant TzsDesignator::GetValue() {
  if (FLateBindingXmlSource) ResolveLateBinding();
  if (FItems.size() == 1)
    if (auto* step = static_cast<TzsDesignatorItem*>(FItems[0]); step->FDirectCall) return CallDirect(step);
  return Walk(false, Variant());
}

// What Walk does for one such step: no value before it, nothing to write back.
Variant TzsDesignator::CallDirect(TzsDesignatorItem* Step) {
  TzsCustomVariable* s = Step->FRef;
  // Only pairs present on both sides are stored: with three parameters and two arguments, the
  // third parameter keeps its value.
  const Integer args = std::min(s->Count(), Step->Count());
  // The parameters are plain ones: SetValue is this store.
  for (Integer i = 0; i < args; ++i)
    if (TzsParamItem* p = s->GetParam(i); !p->FIsReadOnly) p->FValue = Step->FArgs[static_cast<size_t>(i)]->FValue;
  TzsCustomHelper* helper = Step->FAsHelper;
  helper->FParentRef = nullptr;
  if (!helper->FParentValue.IsNull()) helper->FParentValue = Null();
  helper->FProgram = FProgram;
  s->FNeedResult = FNeedResult;
  return s->GetValue();
}

void TzsDesignator::SetValue(const Variant& Value) {
  if (FLateBindingXmlSource) ResolveLateBinding();
  Walk(true, Value);
}

namespace {

// Saves the locals of a routine that is already running and puts them back after the step.
class TzsSavedLocals {
 public:
  explicit TzsSavedLocals(TzsProcVariable* Proc) : FProgram(Proc->FProgram) {
    for (Integer i = 0; i < FProgram->Count(); ++i)
      if (auto* v = dynamic_cast<TzsCustomVariable*>(FProgram->GetItem(i))) {
        // String variables keep their text in FStr, not FValue, so saving and restoring must both
        // branch on the class.
        if (auto* s = dynamic_cast<TzsStringVariable*>(v))
          FValues.emplace_back(v, Variant(s->FStr));
        else
          FValues.emplace_back(v, v->FValue);
      }
  }
  // Runs during exception unwinding too, so a failing inner call still gives the outer one its
  // locals back.
  ~TzsSavedLocals() {
    for (auto& [item, value] : FValues) {
      if (auto* s = dynamic_cast<TzsStringVariable*>(item))
        s->FStr = value.AsString();
      else
        item->FValue = std::move(value);
    }
  }

 private:
  TzsScript* FProgram;
  std::vector<std::pair<TzsCustomVariable*, Variant>> FValues;
};

// An argument that is only a stored value (a variable, a parameter, a constant) and not one of
// Callee's own parameters: writing the parameters one by one cannot change it, so each is copied
// straight from its place instead of through an evaluated temporary.
bool IsPlainArgument(TzsCustomVariable* Arg, const TzsCustomVariable* Callee) {
  // The class is compared exactly, because a derived class may compute its value instead of
  // storing it.
  const TClass c = Arg->ClassType();
  if (c != TzsVariable::StaticClass() && c != TzsParamItem::StaticClass() && c != TzsOperandNode::StaticClass())
    return false;
  // Inside F(a, b) with a = 1 and b = 2, the call F(b, a) stored one by one would set a to 2 and
  // then read that 2 for b.
  for (TObject* param : Callee->FItems)
    if (param == Arg) return false;
  return true;
}

}  // namespace

// Reads every step but the last, then reads or assigns the last one. Late binding must already be
// done; an empty chain reads as Null.
Variant TzsDesignator::Walk(bool Write, const Variant& Value) {
  static const Variant null = Null();
  Variant current = null;
  TzsCustomVariable* previous = nullptr;
  const Integer n = Count();
  for (Integer k = 0; k < n; ++k) {
    TzsDesignatorItem* step = GetItem(k);
    TzsCustomVariable* s = step->FRef;
    if (!s) throw Exception(u"Unresolved reference");
    // Worked out once per step, so the step's reference and arguments must not change afterwards
    // without resetting FKindsKnown.
    if (!step->FKindsKnown) {
      step->FAsDesignator = dynamic_cast<TzsDesignator*>(s);
      step->FAsProc = dynamic_cast<TzsProcVariable*>(s);
      step->FAsHelper = dynamic_cast<TzsCustomHelper*>(s);
      step->FArgs.clear();
      step->FPlainArgs = !s->FIsMacro;
      step->FVarParams = false;
      for (Integer i = 0; i < s->Count() && i < step->Count(); ++i)
        if (s->GetParam(i)->FIsVarParam) step->FVarParams = true;
      for (Integer i = 0; i < step->Count(); ++i) {
        TzsCustomExpression* e = step->GetItem(i);
        auto* x = dynamic_cast<TzsExpression*>(e);
        TzsCustomVariable* single = x ? x->SingleItem() : nullptr;
        TzsCustomVariable* arg = single ? single : e;
        step->FArgs.push_back(arg);
        if (!IsPlainArgument(arg, s)) step->FPlainArgs = false;
      }
      // CallDirect skips evaluation, write-back and SetValue, so var parameters, computed
      // arguments and, below, parameters of a derived class all rule it out.
      step->FDirectCall = step->FAsHelper && !step->FAsDesignator && !step->FAsProc && !step->FVarParams &&
                          (step->FPlainArgs || s->Count() == 0);
      for (TObject* param : s->FItems)
        if (param->ClassType() != TzsParamItem::StaticClass()) step->FDirectCall = false;
      // Set last, so a preparation cut short by an exception is redone; that is why FArgs is
      // cleared first.
      step->FKindsKnown = true;
    }
    if (TzsDesignator* d = step->FAsDesignator) {
      previous = d;
      current = d->GetValue();
      continue;
    }
    std::unique_ptr<TzsSavedLocals> saved;
    TzsProcVariable* proc = step->FAsProc;
    // Taken before the parameters are written and held to the end of this step, when the result
    // has already been read.
    if (proc && proc->FExecuting) saved = std::make_unique<TzsSavedLocals>(proc);
    const Integer params = s->Count();
    if (params > 0 && step->FPlainArgs) {
      const Integer args = std::min(params, step->Count());
      for (Integer i = 0; i < args; ++i) s->GetParam(i)->SetValue(step->FArgs[static_cast<size_t>(i)]->FValue);
    } else if (params > 0) {
      const Integer args = std::min(params, step->Count());
      // All arguments are evaluated before any is stored. In F(1, F(2, 3)) the inner call
      // overwrites F's parameters, so an early store of 1 would be lost. Up to two values avoid a
      // heap allocation.
      Variant temp[2];
      std::vector<Variant> more;
      Variant* values = temp;
      if (args > 2) {
        more.resize(static_cast<size_t>(args));
        values = more.data();
      }
      for (Integer i = 0; i < args; ++i) {
        TzsCustomExpression* e = step->GetItem(i);
        // A macro receives the argument's source text, unevaluated.
        if (s->FIsMacro)
          values[i] = Variant(static_cast<TzsExpression*>(e)->FSource);
        else
          values[i] = step->FArgs[static_cast<size_t>(i)]->GetValue();
      }
      for (Integer i = 0; i < args; ++i) s->GetParam(i)->SetValue(values[i]);
    }
    if (TzsCustomHelper* helper = step->FAsHelper) {
      // Set after the arguments, whose evaluation may pass through this same helper and change
      // these fields.
      helper->FParentRef = previous;
      // A plain function (no object before it) is what calls mostly are: Null stays Null.
      if (!current.IsNull() || !helper->FParentValue.IsNull()) helper->FParentValue = current;
      helper->FProgram = FProgram;
    }
    previous = s;
    if (Write && k == n - 1) {
      s->SetValue(Value);
    } else if (k == n - 1 && !step->FVarParams) {
      // Nothing to write back: the value goes straight to the caller.
      s->FNeedResult = FNeedResult;
      return s->GetValue();
    } else {
      // A middle step always needs its result, since the next step takes it as its parent value.
      s->FNeedResult = k != n - 1 || FNeedResult;
      current = s->GetValue();
    }
    for (Integer i = 0; i < params && i < step->Count(); ++i) {
      TzsParamItem* p = s->GetParam(i);
      // Copies the parameter's final value back through the original argument: if the call raises
      // it from 4 to 5, the caller's variable becomes 5.
      if (p->FIsVarParam) step->GetItem(i)->SetValue(p->GetValue());
    }
  }
  if (Write) return Variant();
  return current;
}

Variant TzsStringDesignator::GetValue() {
  const String s = FRefItem->GetValue().AsString();
  const Integer index = FRef1->GetValue().AsInteger();
  // Indexes start at 1: for "abc", index 2 gives "b", while 0 and 4 give an empty string.
  if (index < 1 || index > static_cast<Integer>(s.size())) return Variant(String());
  return Variant(String(1, s[static_cast<size_t>(index - 1)]));
}

void TzsStringDesignator::SetValue(const Variant& Value) {
  const Integer index = FRef1->GetValue().AsInteger();
  const String v = Value.AsString();
  auto* var = static_cast<TzsStringVariable*>(FRefItem);
  // Writes out of range, or of an empty string, are ignored. Only the first character is used:
  // storing "xy" at index 2 of "abc" gives "axc".
  if (index < 1 || index > static_cast<Integer>(var->FStr.size()) || v.empty()) return;
  var->FStr[static_cast<size_t>(index - 1)] = v[0];
}

void TzsArrayDesignator::PrepareHelper() {
  auto* helper = static_cast<TzsCustomHelper*>(FRef1);
  helper->FParentRef = FRefItem;
  helper->FParentValue = Variant();
  const Integer n = std::min(helper->Count(), FRef2->Count());
  for (Integer i = 0; i < n; ++i) helper->GetParam(i)->FValue = FRef2->GetItem(i)->GetValue();
}

// One index into a variable's own array is read and written in place; other forms go through
// the array helper.
void TzsArrayDesignator::PrepareDirect() {
  // A null FIndex selects the helper path, as for a[i, j].
  FIndex = nullptr;
  if (FRef2->Count() == 1 && FRef1->Count() == 1) {
    TzsCustomExpression* e = FRef2->GetItem(0);
    auto* x = dynamic_cast<TzsExpression*>(e);
    TzsCustomVariable* single = x ? x->SingleItem() : nullptr;
    FIndex = single ? single : e;
  }
  // Recorded even when FIndex stays null, so an unsuitable form is not examined again on each
  // access.
  FIndexOf = FRef2;
}

// Inline: every element read and write of a loop passes here.
inline TzsVariable* TzsArrayDesignator::DirectArray() {
  // The form is fixed by the chain; only the variable's value is checked each time.
  if (FIndexOf != FRef2) [[unlikely]]
    PrepareDirect();
  if (!FIndex) return nullptr;
  auto* v = static_cast<TzsVariable*>(FRefItem);
  // Checked on every access because the variable's value can change between them.
  return v->FValue.IsArray() ? v : nullptr;
}

inline Integer TzsArrayDesignator::DirectIndex() {
  // Reads the index in place when it has a stored value, which avoids copying a Variant; otherwise
  // it is evaluated.
  if (const Variant* index = FIndex->ValueRef()) return index->AsInteger();
  return FIndex->GetValue().AsInteger();
}

Variant TzsArrayDesignator::GetValue() {
  if (TzsVariable* v = DirectArray()) return v->FValue.GetElement(DirectIndex());
  PrepareHelper();
  return FRef1->GetValue();
}

// Points into the array itself, so the result must be used before the array changes. Null means
// that the caller has to use GetValue. In a[b[i]] this lets the inner element serve as the index
// without a copy.
const Variant* TzsArrayDesignator::ValueRef() {
  if (TzsVariable* v = DirectArray()) return &v->FValue.GetElement(DirectIndex());
  return nullptr;
}

void TzsArrayDesignator::SetValue(const Variant& Value) {
  if (TzsVariable* v = DirectArray()) {
    v->FValue.SetElement(DirectIndex(), Value);
    return;
  }
  PrepareHelper();
  FRef1->SetValue(Value);
}
