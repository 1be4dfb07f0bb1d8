/*
 * Records commands in actions and moves those actions between an undo list and a redo list.
 * AddCommand either merges a command into the latest action or executes it inside a
 * BeginUpdate/EndUpdate bracket, opening one of its own when none is open. EndUpdate files the
 * finished action and drops the redo list. While Undo or Redo runs, FSuspended makes AddCommand
 * discard whatever the commands themselves try to record.
 */
#include "zeph/base/ZBL.History.h"

#include "rtl/RTL.Threads.h"

namespace {
Cardinal SystemTickCount() { return TThread::GetTickCount(); }

TZBLHistoryAction* LastAction(TZCLObjectList* List) {
  return List->GetCount() > 0 ? static_cast<TZBLHistoryAction*>(List->GetItems(List->GetCount() - 1)) : nullptr;
}
}  // namespace

Cardinal (*TZBLCustomHistoryManager::TickCount)() = SystemTickCount;

TZBLHistoryAction::TZBLHistoryAction() : Time(TZBLCustomHistoryManager::TickCount()), FCommands(new TZCLObjectList(true)) {}

TZBLHistoryAction::~TZBLHistoryAction() { delete FCommands; }

// Only the last command is asked, since merging into an earlier one would change the order of
// effects. On true Command is gone; on false the caller still owns it.
bool TZBLHistoryAction::TryMerge(TZBLHistoryCustomCommand* Command) {
  if (FCommands->GetCount() == 0) return false;
  TZBLHistoryCustomCommand* last = Commands(FCommands->GetCount() - 1);
  if (!last->TryMerge(Command)) return false;
  last->Caption = Command->Caption;
  delete Command;
  return true;
}

void TZBLHistoryAction::Undo() {
  for (Integer i = FCommands->GetCount() - 1; i >= 0; --i) Commands(i)->Undo();
}

void TZBLHistoryAction::Redo() {
  for (Integer i = 0; i < FCommands->GetCount(); ++i) Commands(i)->Redo();
}

TZBLCustomHistoryManager::TZBLCustomHistoryManager(Integer AMaxActions)
    : FMaxActions(AMaxActions), FRedoList(new TZCLObjectList(true)), FUndoList(new TZCLObjectList(true)) {}

TZBLCustomHistoryManager::~TZBLCustomHistoryManager() {
  delete FCurrentAction;
  delete FRedoList;
  delete FUndoList;
}

void TZBLCustomHistoryManager::BeginUpdate(TZBLHistoryAction* Action) {
  if (++FUpdateCount == 1)
    FCurrentAction = Action;
  else
    delete Action;
}

void TZBLCustomHistoryManager::EndUpdate(bool Cancel) {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount != 0 || FCurrentAction == nullptr) return;
  TZBLHistoryAction* action = FCurrentAction;
  // Cleared before Undo or Changed runs, so code called from there no longer sees the finished
  // action as open.
  FCurrentAction = nullptr;
  if (Cancel || action->GetCommands()->GetCount() == 0) {
    // The holder frees the action even when Undo raises.
    TObjectHolder<TZBLHistoryAction> dropped(action);
    action->Undo();
    return;
  }
  FRedoList->Clear();
  // New work makes the redo steps invalid. The oldest action then goes first: with a maximum of 3,
  // filing a fourth deletes index 0.
  FUndoList->Add(action);
  while (FUndoList->GetCount() > FMaxActions) FUndoList->Delete(0);
  Changed();
}

void TZBLCustomHistoryManager::AddCommand(TZBLHistoryCustomCommand* Command) {
  if (Command == nullptr) return;
  if (FSuspended) {
    delete Command;
    return;
  }
  if (FCurrentAction != nullptr) {
    BeginChange();
    if (FCurrentAction->Caption.empty()) FCurrentAction->Caption = Command->Caption;
    try {
      if (!FCurrentAction->TryMerge(Command)) {
        TObjectHolder<TZBLHistoryCustomCommand> held(Command);  // a command that fails is not kept
        Command->Execute();
        FCurrentAction->GetCommands()->Add(held.Release());
      }
    } catch (...) {
      EndChange();
      throw;
    }
    EndChange();
    return;
  }
  if (FUpdateCount > 0) {
    // A bracket without an action collects nothing.
    delete Command;
    return;
  }
  if (TZBLHistoryAction* last = LastAction(FUndoList)) {
    const Cardinal now = TickCount();
    // Unsigned subtraction survives the wrap of the counter: from 0xFFFFFF00 to 0x64 gives 356 ms.
    if (static_cast<Cardinal>(now - last->Time) < 1000) {
      BeginChange();
      const bool merged = last->TryMerge(Command);
      // The window slides, so commands 900 ms apart can keep merging.
      if (merged) last->Time = now;
      EndChange();
      if (merged) return;
    }
  }
  BeginUpdate(new TZBLHistoryAction());
  try {
    AddCommand(Command);
  } catch (...) {
    // A failed command leaves the action empty, so this end discards it.
    EndUpdate(false);
    throw;
  }
  EndUpdate(false);
}

void TZBLCustomHistoryManager::Clear() {
  FRedoList->Clear();
  FUndoList->Clear();
  Changed();
}

bool TZBLCustomHistoryManager::Undo() {
  TZBLHistoryAction* action = LastAction(FUndoList);
  if (action == nullptr) return false;
  FSuspended = true;
  try {
    action->Undo();
  } catch (...) {
    FSuspended = false;
    throw;
  }
  FSuspended = false;
  // Reached only on success. Extract removes the action without freeing it, as the redo list takes
  // ownership.
  FUndoList->Extract(action);
  FRedoList->Add(action);
  Changed();
  return true;
}

bool TZBLCustomHistoryManager::Redo() {
  TZBLHistoryAction* action = LastAction(FRedoList);
  if (action == nullptr) return false;
  FSuspended = true;
  try {
    action->Redo();
  } catch (...) {
    FSuspended = false;
    throw;
  }
  FSuspended = false;
  FRedoList->Extract(action);
  FUndoList->Add(action);
  Changed();
  return true;
}
