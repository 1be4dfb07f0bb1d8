#include "zeph/musiclibrary/ZEPH.ML.Types.h"

#include <gtest/gtest.h>

#include "MLSupport.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"

namespace {
IPtr<IZEPHMLBackgroundTask> Task(Integer ID, const String& Caption, Integer* Cancels = nullptr) {
  TZEPHMLBackgroundTask::TCancelProc proc;
  if (Cancels) proc = [Cancels] { ++*Cancels; };
  return IPtr<IZEPHMLBackgroundTask>(Create<TZEPHMLBackgroundTask>(ID, Caption, proc));
}
}  // namespace

TEST(MLBackgroundTasks, TheLatestOfAKindEndsFirstAndCancellingRunsOnce) {
  TOwned<TZEPHMLBackgroundTasks> tasks(Create<TZEPHMLBackgroundTasks>());
  TChangeCounter changes;
  tasks->OnChanged = {&changes, &TChangeCounter::Changed};
  tasks->Add(Task(2, u"first"));
  tasks->Add(Task(1, u"tree"));
  tasks->Add(Task(2, u"second"));
  EXPECT_EQ(changes.Count, 3);
  tasks->Remove(2);
  tasks->Remove(7);  // no task of that kind: no notice
  EXPECT_EQ(changes.Count, 4);
  std::vector<String> captions;
  for (const IPtr<IZEPHMLBackgroundTask>& t : tasks->Lock()) captions.push_back(t->GetCaption());
  tasks->Unlock();
  EXPECT_EQ(captions, (std::vector<String>{u"first", u"tree"}));

  Integer cancels = 0;
  IPtr<IZEPHMLBackgroundTask> task = Task(2, u"x", &cancels);
  EXPECT_TRUE(task->CanCancel());
  task->Cancel();
  task->Cancel();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(task->CanCancel());
  EXPECT_FALSE(Task(1, u"plain")->CanCancel());
}

TEST(MLStorage, IsNamedByItsClassAndLocalizesItsFields) {
  LangFile()->WriteString(u"ZEPHML", u"Artist", u"Interpret");
  TOwned<TTestMLStorage> a(Create<TTestMLStorage>());
  TOwned<TTestMLStorage> b(Create<TTestMLStorage>());
  TOwned<TOtherMLStorage> other(Create<TOtherMLStorage>());
  EXPECT_EQ(a->GetID(), u"TTestMLStorage");
  EXPECT_EQ(GetStrProp(a.get(), u"ID"), u"TTestMLStorage");
  EXPECT_EQ(a->GetID(), b->GetID());
  EXPECT_EQ(other->GetID(), u"TOtherMLStorage");
  EXPECT_EQ(a->Data()->Artist->GetCaption(), u"Interpret");  // at construction

  a->Data()->Album->SetCaption(u"Own caption");
  LangFile()->WriteString(u"ZEPHML", u"Artist", u"Artiste");
  LangFile()->LangChanged();
  LangFile()->DeleteSection(u"ZEPHML");
  EXPECT_EQ(a->Data()->Artist->GetCaption(), u"Artiste");
  EXPECT_EQ(a->Data()->Album->GetCaption(), u"Own caption");  // no key: kept
}

TEST(MLController, FetchesAppearAsCancellableTasks) {
  TFixedWallClock clock(kTestToday + 0.5);
  SetWallClock(&clock);
  TOwned<TTasksRecorder> recorder(Create<TTasksRecorder>());
  TOwned<TTestMLStorage> storage(Create<TTestMLStorage>());
  storage->GetListeners()->Add(IPtr<IInterface>(static_cast<IZEPHMLListenerBackgroundTasks*>(recorder.get())));
  {
    TOwned<TZEPHMLCustomDataController> c(Create<TZEPHMLCustomDataController>(storage.get()));
    EXPECT_EQ(GetObjectProp(c.get(), u"GroupingTreePreset"), storage->GetGroupingTreePreset());

    // A fetch lists its task while it runs and takes it away when it ends.
    c->FetchGroupingTree();
    EXPECT_EQ(TaskIDs(storage.get()), std::vector<Integer>{1});
    SettleController(c.get());
    EXPECT_EQ(TaskIDs(storage.get()), std::vector<Integer>{});
    EXPECT_GE(recorder->Count, 4);  // tree and table, each added and removed

    // Two table fetches list two tasks of kind 2; the later one ends first, and its cancel
    // reaches the running fetch once.
    c->FetchTableData(false);
    const TObjHandle running = c->GetTableTask();
    ASSERT_NE(running, 0u);
    c->FetchTableDataStarted(false);
    c->FetchTableDataStarted(false);
    std::vector<IPtr<IZEPHMLBackgroundTask>> listed;
    for (const IPtr<IZEPHMLBackgroundTask>& t : storage->GetBackgroundTasks()->Lock()) listed.push_back(t);
    storage->GetBackgroundTasks()->Unlock();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->GetID(), 2);
    EXPECT_EQ(listed[1]->GetID(), 2);
    listed[1]->Cancel();
    EXPECT_EQ(c->GetTableTask(), 0u);
    EXPECT_FALSE(listed[1]->CanCancel());
    c->FetchTableData(false);
    const TObjHandle next = c->GetTableTask();
    listed[1]->Cancel();  // a second cancel does nothing: the new fetch runs on
    EXPECT_EQ(c->GetTableTask(), next);
    c->FetchTableDataFinished(true);
    std::vector<IZEPHMLBackgroundTask*> left;
    for (const IPtr<IZEPHMLBackgroundTask>& t : storage->GetBackgroundTasks()->Lock()) left.push_back(t.get());
    storage->GetBackgroundTasks()->Unlock();
    EXPECT_EQ(left, std::vector<IZEPHMLBackgroundTask*>{listed[0].get()});
    // The controller goes while the cancelled fetch may still wait for the main thread.
  }
  // A freed controller takes its tasks along; a cancel kept elsewhere does nothing.
  EXPECT_EQ(TaskIDs(storage.get()), std::vector<Integer>{});
  SetWallClock(nullptr);
}

TEST(MLFileItems, KeepValuesAndFileNamesInStep) {
  TOwned<TZEPHMLFileItems> items(Create<TZEPHMLFileItems>(4));
  items->Add(Variant(Int64(7)), u"/a.mp3");
  items->Add(Variant(Int64(9)), u"/b.mp3");
  ASSERT_EQ(items->GetCount(), 2);
  EXPECT_EQ(items->GetFileNames()->GetStrings(1), u"/b.mp3");
  EXPECT_EQ(VarToStr(items->GetValues()->GetItem(1)), u"9");
}
