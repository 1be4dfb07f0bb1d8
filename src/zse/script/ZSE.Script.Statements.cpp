/*
 * Runs a compiled script by walking its tree of statements. Break, continue and exit are flags on
 * the shared program: a list stops after the child that set one, a loop consumes break and
 * continue, and exit stays set so that the loops around it stop too. Errors travel as C++
 * exceptions and take their position from the innermost statement that handles them. An assignment
 * reads the operands picked by Optimize, which has to be called before it runs.
 */
#include "zse/script/ZSE.Script.Statements.h"

#include "zse/script/ZSE.Script.Designators.h"
#include "zse/script/ZSE.Script.Errors.h"
#include "zse/script/ZSE.Script.Expressions.h"

void TzsStatement::Execute() {
  try {
    Run();
  } catch (...) {
    RaiseHere();
  }
}

// Valid only inside a catch block, since the bare throw needs an exception in flight. A script
// run-time error passes unchanged, which keeps the innermost position while it climbs through
// outer statements.
void TzsStatement::RaiseHere() const {
  try {
    throw;
  } catch (const EZScriptLimitError& e) {
    // A limit error without a line yet (Y is 0) takes the first position found on its way out. It
    // keeps its type, which TzsTryStmt relies on.
    if (e.GetPosition().Y == 0 && !FSourcePos.empty()) throw EZScriptLimitError(FSourcePos, e.GetScriptMessage());
    throw;
  } catch (const EZScriptRunTimeError&) {
    throw;
  } catch (const EOSError&) {
    throw;
  } catch (const Exception& e) {
    throw EZScriptRunTimeError(FSourcePos, e.GetMessage());
  }
}

void TzsStatement::Run() { RunList(); }

// Each child as its Execute runs it, without a call of its own per child.
void TzsStatement::RunList() {
  // Declared outside the try so that the handler can report the failing child's position instead
  // of the list's.
  TzsStatement* child = nullptr;
  try {
    for (TObject* item : FItems) {
      child = static_cast<TzsStatement*>(item);
      child->Run();
      if (Stopped()) return;
    }
  } catch (...) {
    child->RaiseHere();
  }
}

// --- assignments

TzsAssignmentStmt::~TzsAssignmentStmt() {
  // FVar and FExpr are only references picked by Optimize, so they are not deleted.
  delete FDesignator;
  delete FExpression;
}

void TzsAssignmentStmt::Optimize() {
  FVar = FDesignator;
  if (auto* d = dynamic_cast<TzsVariableDesignator*>(FDesignator)) FVar = d->FRefItem;
  FExpr = FExpression;
  if (auto* e = dynamic_cast<TzsExpression*>(FExpression))
    if (TzsCustomVariable* single = e->SingleItem()) FExpr = single;
  // The exact class is compared, so a class derived from either one does not count as plain.
  const TClass target = FVar->ClassType();
  FPlainTarget = target == TzsVariable::StaticClass() || target == TzsParamItem::StaticClass();
}

void TzsAssignmentStmt::Run() {
  if (FPlainTarget)
    if (const Variant* value = FExpr->ValueRef()) {
      // An array could hold the target itself: it goes through a copy.
      if (value->IsArray())
        FVar->SetValue(Variant(*value));
      else
        FVar->SetValue(*value);
      return;
    }
  FVar->SetValue(FExpr->GetValue());
}

void TzsAssignOpStmt::Run() {
  const TzsOperatorType op = FOp == u'+' ? opPlus : FOp == u'-' ? opMinus : FOp == u'*' ? opMul : opDivFloat;
  // The result is complete before the write, so both operands may be read in place; the target's
  // value is copied before the operand is evaluated, which may change it.
  if (const Variant* v = FVar->ValueRef()) {
    if (const Variant* y = FExpr->ValueRef()) {
      // A Double total of a plain Double variable (what a loop sums) is stored in place: the
      // result ZsOperation gives, as SetValue would store it.
      if (FPlainTarget && FVar->FTyp == zvtFloat && !FVar->FIsReadOnly && op != opDivFloat) {
        // Two Integers and all divisions take the general way below. A total of 1.5 plus Integer 2
        // is added as 1.5 + 2.0 and stored as 3.5.
        const TVarType vt = v->VarType(), yt = y->VarType();
        if ((vt == varDouble && (yt == varDouble || yt == varInteger)) || (vt == varInteger && yt == varDouble)) {
          const double a = v->AsDouble(), b = y->AsDouble();
          FVar->FValue.SetDouble(op == opPlus ? a + b : op == opMinus ? a - b : a * b);
          return;
        }
      }
      FVar->SetValue(ZsOperation(op, *v, *y));
      return;
    }
    // With x = 10, "x += f()" where f sets x to 1 and returns 5 must give 15, not 6.
    const Variant copy = *v;
    FVar->SetValue(ZsOperation(op, copy, FExpr->GetValue()));
    return;
  }
  const Variant v = FVar->GetValue();
  if (const Variant* y = FExpr->ValueRef()) {
    FVar->SetValue(ZsOperation(op, v, *y));
    return;
  }
  FVar->SetValue(ZsOperation(op, v, FExpr->GetValue()));
}

// --- calls

TzsCallStmt::~TzsCallStmt() { delete FDesignator; }

void TzsCallStmt::Run() {
  if (FModificator.empty()) {
    // Set before the call, to tell the designator that its result is not used.
    FDesignator->FNeedResult = false;
    FDesignator->GetValue();
  } else if (FModificator == u"+") {
    FDesignator->SetValue(FDesignator->GetValue() + Variant(1));
  } else if (FModificator == u"-") {
    FDesignator->SetValue(FDesignator->GetValue() - Variant(1));
  }
}

// --- conditions

TzsIfStmt::TzsIfStmt(TzsScript* AProgram, const String& ASourcePos)
    : TzsStatement(AProgram, ASourcePos), FElseStmt(new TzsStatement(AProgram, ASourcePos)) {}

TzsIfStmt::~TzsIfStmt() {
  delete FCondition;
  delete FElseStmt;
}

// A script without an else part needs no check here: the constructor made an empty statement,
// which does nothing.
void TzsIfStmt::Run() {
  if (FCondition->IsTrue())
    RunList();
  else
    FElseStmt->Run();  // its errors are this statement's: the two have one position
}

TzsCaseSelector::~TzsCaseSelector() { delete FSetExpression; }

bool TzsCaseSelector::Check(const Variant& Value) const { return FSetExpression->Check(Value); }

TzsCaseStmt::TzsCaseStmt(TzsScript* AProgram, const String& ASourcePos)
    : TzsStatement(AProgram, ASourcePos), FElseStmt(new TzsStatement(AProgram, ASourcePos)) {}

TzsCaseStmt::~TzsCaseStmt() {
  delete FCondition;
  delete FElseStmt;
}

void TzsCaseStmt::Run() {
  // Evaluated once for all selectors; the first one that matches runs and the rest are not tested.
  const Variant value = FCondition->GetValue();
  for (TObject* child : FItems) {
    auto* selector = static_cast<TzsCaseSelector*>(child);
    if (selector->Check(value)) {
      selector->Execute();
      return;
    }
  }
  FElseStmt->Execute();
}

// --- loops

TzsRepeatStmt::~TzsRepeatStmt() { delete FCondition; }

void TzsRepeatStmt::Run() {
  for (;;) {
    // Checked on every pass, so that even a loop with an empty body can be stopped.
    TzsRunLimits::Check();
    RunList();
    if (FProgram->FBreakCalled || FProgram->FExitCalled) break;
    // Continue ends only this pass; left set, it would stop the next one after its first child.
    FProgram->FContinueCalled = false;
    // Without FInverseCondition the loop ends once the condition is true, with it once the
    // condition is false.
    if (FCondition->IsTrue() != FInverseCondition) break;
  }
  // Break ends this loop only, while a pending exit stays set for the callers.
  FProgram->FBreakCalled = false;
}

TzsWhileStmt::~TzsWhileStmt() { delete FCondition; }

void TzsWhileStmt::Run() {
  for (;;) {
    TzsRunLimits::Check();
    if (!FCondition->IsTrue()) break;
    RunList();
    if (FProgram->FBreakCalled || FProgram->FExitCalled) break;
    FProgram->FContinueCalled = false;
  }
  FProgram->FBreakCalled = false;
}

TzsForStmt::~TzsForStmt() {
  delete FBeginValue;
  delete FEndValue;
}

void TzsForStmt::Run() {
  const Integer from = FBeginValue->GetValue().AsInteger();
  const Integer to = FEndValue->GetValue().AsInteger();
  // Counted in 64 bits so that a bound at the end of the range cannot wrap.
  const Int64 step = FDown ? -1 : 1;
  // Counting down from 3 to 1 gives 3, 2, 1; counting up over the same bounds runs nothing and
  // leaves the variable untouched.
  if (FDown ? from >= to : to >= from) {
    for (Int64 i = from;; i += step) {
      TzsRunLimits::Check();
      // The count lives in i, so a body that assigns the variable does not change the number of
      // passes.
      FVariable->FValue.SetInteger(static_cast<Integer>(i));
      RunList();
      if (FProgram->FBreakCalled || FProgram->FExitCalled) break;
      FProgram->FContinueCalled = false;
      if (i == to) break;
    }
  }
  FProgram->FBreakCalled = false;
}

// --- exceptions

TzsTryStmt::TzsTryStmt(TzsScript* AProgram, const String& ASourcePos)
    : TzsStatement(AProgram, ASourcePos), FExceptStmt(new TzsStatement(AProgram, ASourcePos)) {}

TzsTryStmt::~TzsTryStmt() { delete FExceptStmt; }

void TzsTryStmt::Run() {
  if (FIsExcept) {
    try {
      RunList();
    } catch (const EZScriptLimitError&) {
      // Rethrown ahead of the general handler, so a script cannot swallow its own stop.
      throw;
    } catch (const Exception&) {
      FExceptStmt->Execute();
    }
    return;
  }
  // The finally part runs whole whatever flow is pending, which is then resumed.
  auto runFinally = [this] {
    const bool wasBreak = FProgram->FBreakCalled, wasContinue = FProgram->FContinueCalled,
               wasExit = FProgram->FExitCalled;
    // A flag still set would end the finally part after its first child.
    FProgram->FBreakCalled = FProgram->FContinueCalled = FProgram->FExitCalled = false;
    FExceptStmt->Execute();
    FProgram->FBreakCalled = FProgram->FBreakCalled || wasBreak;
    FProgram->FContinueCalled = FProgram->FContinueCalled || wasContinue;
    FProgram->FExitCalled = FProgram->FExitCalled || wasExit;
  };
  try {
    RunList();
  } catch (...) {
    // An error raised in here replaces the one being handled.
    runFinally();
    throw;
  }
  runFinally();
}

// --- with

TzsWithStmt::~TzsWithStmt() { delete FDesignator; }

void TzsWithStmt::Run() {
  RunList();
  FVariable->SetValue(FDesignator->GetValue());
}
