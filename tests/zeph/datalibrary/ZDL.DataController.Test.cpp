#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "StorageSupport.h"
#include "zeph/datalibrary/ZDL.DataController.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.Messaging.h"

namespace {
class TControllerRecorder : public TZCLUnknownObject,
                            public IZDLDataControllerAlphabeticIndexListener,
                            public IZDLDataControllerGroupingDataListener,
                            public IZDLDataControllerFetchDataForGroupingTreeListener,
                            public IZDLDataControllerFetchDataForTableListener,
                            public IZDLDataControllerTableDataUser {
  ZCL_CLASS(TControllerRecorder, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZDLDataControllerAlphabeticIndexListener, IZDLDataControllerGroupingDataListener,
                 IZDLDataControllerFetchDataForGroupingTreeListener, IZDLDataControllerFetchDataForTableListener,
                 IZDLDataControllerTableDataUser)
 public:
  void AlphabeticIndexChanged() override { Events.push_back(u"index " + String(1, Controller->GetAlphabeticIndex() ? Controller->GetAlphabeticIndex() : u'0')); }
  void GroupingDataChanged() override { Events.push_back(u"tree data"); }
  void GroupingSelectionChanged(TZDLGroupingTreeNode* Node, bool Unchanged) override {
    Events.push_back(u"select " + (Node ? Node->ToString() : String(u"-")) + (Unchanged ? u" same" : u""));
  }
  void FetchGroupingDataStarted() override { Events.push_back(u"tree start"); }
  void FetchGroupingDataFinished(bool Canceled) override { Events.push_back(Canceled ? u"tree cancel" : u"tree end"); }
  void FetchTableDataStarted(bool Continue) override { Events.push_back(Continue ? u"page start" : u"table start"); }
  void FetchTableDataProgress(Integer First, Integer Last) override {
    Events.push_back(u"rows " + (First > 0 ? IntToStr(First + 1) + u".." : String()) + IntToStr(Last + 1));
  }
  void FetchTableDataFinished(bool Canceled) override { Events.push_back(Canceled ? u"table cancel" : u"table end"); }
  void GetRequiredFields(TZDLFields* Fields) override {
    for (TZDLField* f : Required) Fields->Add(f);
    if (FailRequiredFields) throw Exception(u"no fields");
  }
  std::vector<String> Events;
  std::vector<TZDLField*> Required;
  bool FailRequiredFields = false;
  TZDLDataController* Controller = nullptr;
};

struct ControllerFixture : ::testing::Test {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TControllerRecorder> Recorder{Create<TControllerRecorder>()};
  TOwned<TTestStorage> S{Create<TTestStorage>()};
  TOwned<TZDLDataController> C{Create<TZDLDataController>(S.get())};
  TOwned<TZCLIniFile> Ini{TZCLIniFile::CreateInMemory()};

  void SetUp() override {
    SetWallClock(&Clock);
    Recorder->Controller = C.get();
    Recorder->Required = {P()->Title, P()->Artist};
    C->AddListener(IPtr<IInterface>(static_cast<IZDLDataControllerTableDataUser*>(Recorder.get())));
  }
  void TearDown() override {
    C.reset();
    SetWallClock(nullptr);
  }
  TTestProvider* P() const { return S->Data(); }
  // Waits for the running fetches and those they start.
  void Settle() { SettleController(C.get()); }
  std::vector<String> TableTitles() const {
    std::vector<String> titles;
    for (Integer i = 0; i < C->GetTableData()->GetRowCount(); ++i)
      titles.push_back(VarToStr(C->GetTableData()->GetRow(i)->Values[static_cast<size_t>(P()->Title->GetIndex())]));
    return titles;
  }
  Integer Count(StringView Event) const {
    return static_cast<Integer>(std::count(Recorder->Events.begin(), Recorder->Events.end(), Event));
  }
};
}  // namespace

TEST_F(ControllerFixture, ConfigLoadFetchesTheTreeThenTheTable) {
  Ini->WriteString(u"Lib", u"GroupingFilter", u"queen\\");
  Ini->WriteInteger(u"Lib", u"AlphabeticIndex", u'Q');
  Ini->WriteString(u"Lib", u"TableViewMode", u"9");
  Ini->WriteString(u"Lib.Bookmarks", u"TTableView", u"0102");
  Ini->WriteString(u"Lib.Bookmarks", u"TBroken", u"xyz");
  C->BeginUpdate();
  C->ConfigLoad(Ini.get(), u"Lib");
  EXPECT_EQ(C->GetGroupingTreeTask(), 0u);  // deferred to the outermost EndUpdate
  C->EndUpdate();
  Settle();
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"tree start", u"index Q", u"tree data", u"tree end",
                                                   u"select Queen\\", u"table start", u"rows 3", u"table end"}));
  EXPECT_EQ(TableTitles(), (std::vector<String>{u"Innuendo", u"The Show Must Go On", u"Bicycle Race"}));
  EXPECT_EQ(C->GetTableViewMode(), tvmAlbumThumbnails);
  EXPECT_EQ(C->GetFlags(), 0);
  ASSERT_TRUE(C->GetBookmarks()->Get(u"TTableView"));
  EXPECT_EQ(C->GetBookmarks()->Get(u"TTableView")->GetSize(), 2);
  EXPECT_FALSE(C->GetBookmarks()->Get(u"TBroken"));

  // Saved back: defaults delete their keys.
  C->SetPackEmptyGroupingLevels(false);
  Settle();
  C->ConfigSave(Ini.get(), u"Lib");
  EXPECT_EQ(Ini->ReadString(u"Lib", u"GroupingFilter", u""), u"Queen\\");
  EXPECT_EQ(Ini->ReadString(u"Lib", u"TableViewMode", u""), u"2");
  EXPECT_FALSE(Ini->ReadBool(u"Lib", u"PackEmptyGroupingLevels", true));
  EXPECT_FALSE(Ini->ExistsKey(u"Lib.Bookmarks", u"TBroken"));
  C->SetPackEmptyGroupingLevels(true);
  C->SetGroupingFilter(nullptr, false);
  Settle();
  C->ConfigSave(Ini.get(), u"Lib");
  EXPECT_FALSE(Ini->ExistsKey(u"Lib", u"PackEmptyGroupingLevels"));
  EXPECT_FALSE(Ini->ExistsKey(u"Lib", u"GroupingFilter"));

  // Without the settings capability the controller's own keys are neither read nor written.
  S->Capabilities = ZDLCapabilityPresetOnDemand;
  TOwned<TZCLIniFile> other(TZCLIniFile::CreateInMemory());
  other->WriteString(u"Lib", u"GroupingFilter", u"Zebra\\");
  C->ConfigLoad(other.get(), u"Lib");
  Settle();
  EXPECT_EQ(C->GetGroupingFilterPath(), u"");
  C->ConfigSave(other.get(), u"Lib");
  EXPECT_TRUE(other->ExistsKey(u"Lib", u"GroupingFilter"));
}

TEST_F(ControllerFixture, SelectionSearchAndColumnFilters) {
  C->ConfigLoad(Ini.get(), u"Lib");
  Settle();
  EXPECT_EQ(TableTitles().size(), 12u);
  TZDLGroupingTreeNode* queen = C->GetGroupingTreeData()->FindByPath(u"Queen\\");
  ASSERT_TRUE(queen);
  Recorder->Events.clear();
  C->SetGroupingFilter(queen, false);
  Settle();
  C->SetGroupingFilter(queen, false);  // up to date: nothing
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"select Queen\\", u"table start", u"rows 3", u"table end"}));

  C->SetSearchString(u"show must");
  Settle();
  EXPECT_EQ(TableTitles(), std::vector<String>{u"The Show Must Go On"});
  C->GetColumnFilter(P()->Year)->GetValues()->AddValue(Variant(1978));
  EXPECT_TRUE(C->IsFieldFiltered(P()->Year));
  C->SetSearchString(u"");
  Settle();
  EXPECT_EQ(TableTitles(), std::vector<String>{u"Bicycle Race"});
  TOwned<TZDLUniqueValues> albums(C->GetUniqueValues(P()->Album));
  EXPECT_EQ(albums->GetCount(), 2);  // the grouping filter only
  C->ResetColumnFilters();
  Settle();
  EXPECT_EQ(TableTitles().size(), 3u);
  EXPECT_FALSE(C->HasColumnFilters());
  EXPECT_EQ(ErrorOf([&] { C->GetColumnFilter(P()->Duration); }), u"Item not found");

  // A saved letter the new tree lacks is dropped before listeners hear of the index.
  C->SetAlphabeticIndex(u'X');
  Recorder->Events.clear();
  C->FetchGroupingTree();
  Settle();
  EXPECT_EQ(Recorder->Events[1], u"index 0");
  // Locating a value selects its node, through a preset made for the field.
  C->LocateValue(P()->Year, Variant(1959));
  Settle();
  EXPECT_EQ(C->GetGroupingTreePreset()->GetDisplayName(), u"Year");
  EXPECT_EQ(TableTitles(), (std::vector<String>{u"So What", u"Blue in Green"}));

  // Over the folders, a letter picks the first-level folders that start with it, as the tree shows them.
  C->SetAlphabeticIndex(u'M');
  C->LocateValue(P()->FileName, Variant(u"/Jazz/Miles/01.flac"));
  Settle();
  EXPECT_EQ(C->GetAlphabeticIndex(), u'J');
  EXPECT_EQ(TableTitles(), (std::vector<String>{u"So What", u"Blue in Green"}));
  C->SetAlphabeticIndex(u'S');
  C->SetGroupingFilter(nullptr, false);
  Settle();
  EXPECT_EQ(C->GetAlphabeticIndex(), u'S');
  EXPECT_EQ(TableTitles(), std::vector<String>{u"Ode"});
}

// A view that fails to name its columns reaches the caller; the controller keeps nothing of the
// check (the sanitizer sees a list left behind) and starts no fetch.
TEST_F(ControllerFixture, ARequiredFieldsCheckThatFailsLeavesNothingBehind) {
  C->ConfigLoad(Ini.get(), u"Lib");
  Settle();
  const Integer starts = Count(u"table start");
  Recorder->Required.push_back(P()->Year);
  Recorder->FailRequiredFields = true;
  EXPECT_THROW(C->CheckRequiredFields(), Exception);
  Recorder->FailRequiredFields = false;
  Settle();
  EXPECT_EQ(Count(u"table start"), starts);
  C->CheckRequiredFields();  // the new column needs the table again
  Settle();
  EXPECT_EQ(Count(u"table start"), starts + 1);
}

TEST_F(ControllerFixture, ATableLongerThanAPageContinuesPageByPage) {
  C->ConfigLoad(Ini.get(), u"Lib");
  Settle();
  const std::vector<String> all = TableTitles();
  ASSERT_EQ(all.size(), 12u);
  EXPECT_TRUE(C->IsTableViewModeAvailable(tvmGroupDetails));
  C->GetGroupingFilter()->SetLimit(5);
  C->FetchTableData(false);
  Settle();
  EXPECT_EQ(TableTitles().size(), 5u);
  EXPECT_FALSE(C->IsTableViewModeAvailable(tvmGroupDetails));  // groups would change with every page
  EXPECT_TRUE(C->IsTableViewModeAvailable(tvmDefault));
  Recorder->Events.clear();
  for (int i = 0; i < 5; ++i) {
    C->FetchTableData(true);
    Settle();
  }
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"page start", u"rows 6..10", u"table end", u"page start",
                                                   u"rows 11..12", u"table end"}));
  EXPECT_EQ(TableTitles(), all);
  EXPECT_EQ(C->GetFlags(), 0);  // the complete table asks for nothing more
  EXPECT_FALSE(C->IsTableViewModeAvailable(tvmGroupDetails));

  // A fresh fetch starts at the first page again; a column the table lacks needs it from the start.
  C->FetchTableData(false);
  Settle();
  Recorder->Required.push_back(P()->Year);
  Recorder->Events.clear();
  C->FetchTableData(true);
  Settle();
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"table start", u"rows 5", u"table end"}));
  EXPECT_TRUE(C->GetTableData()->HasField(P()->Year));
  // Without a limit the table is whole again.
  C->GetGroupingFilter()->SetLimit(0);
  C->FetchTableData(false);
  Settle();
  EXPECT_EQ(TableTitles(), all);
  EXPECT_TRUE(C->IsTableViewModeAvailable(tvmGroupDetails));
}

TEST_F(ControllerFixture, BurstsOfChangesGiveOneFetch) {
  C->ConfigLoad(Ini.get(), u"Lib");
  Settle();
  Recorder->Events.clear();
  for (Integer i = 0; i < 3; ++i) {
    TOwned<TZDLDataChanges> changes(Create<TZDLDataChanges>());
    changes->GetFields()->Add(P()->Title);
    S->DoDataChanged(changes.get());
    Headless::Advance(100);
  }
  EXPECT_EQ(Count(u"table start"), 0);
  Headless::Advance(500);
  Settle();
  EXPECT_EQ(Count(u"table start"), 1);
  EXPECT_EQ(Count(u"tree start"), 0);
  // A change of a level field reloads the tree, then the table.
  TOwned<TZDLDataChanges> changes(Create<TZDLDataChanges>());
  changes->GetFields()->Add(P()->Artist);
  S->DoDataChanged(changes.get());
  Headless::Advance(500);
  Settle();
  EXPECT_EQ(Count(u"tree start"), 1);
  EXPECT_EQ(Count(u"table start"), 2);
}

TEST_F(ControllerFixture, FreeingDuringFetchesIsClean) {
  for (Integer i = 0; i < 20000; ++i) {
    TTestRecord r;
    r.Artist = u"Artist " + IntToStr(i % 3000);
    r.Title = IntToStr(i);
    P()->Records.push_back(r);
  }
  for (Integer round = 0; round < 3; ++round) {
    TOwned<TZDLDataController> c(Create<TZDLDataController>(S.get()));
    c->ConfigLoad(Ini.get(), u"Lib");
    if (round > 0) {
      TaskDispatcher()->WaitFor(c->GetGroupingTreeTask());
      c->SetSearchString(u"1");
    }
    c.reset();
  }
  // Changing the preset's levels while a load runs neither disturbs the load nor loses the change.
  C->ConfigLoad(Ini.get(), u"Lib");
  auto* preset = static_cast<TZDLDataStorageGroupingTreePresetStandard*>(C->GetGroupingTreePreset());
  preset->GetStandardProvider()->ClearLevels();
  preset->AddLevel(P()->Year, sdAscending);
  Settle();
  EXPECT_EQ(C->GetGroupingTreeData()->GetChildren()->GetItem(0)->Value.Field, P()->Year);
}

// A fetch canceled without waiting goes on until it sees the cancel; freeing the controller
// meanwhile waits for it, as the fetch still fills the controller's table and reports to it.
TEST_F(ControllerFixture, FreeingWaitsForAFetchCanceledWithoutWaiting) {
  TZCLEvent started;
  std::atomic<bool> resumed{false};
  P()->OnExecute = [&] {
    started.Signal();
    TZCLTask* task = TaskDispatcher()->GetCurrentTask();
    while (task && !task->IsCanceled()) std::this_thread::yield();
    // Served only while the main thread waits for this task.
    TZCLMainThread::RunProc([&] { resumed = true; }, true);
  };
  TOwned<TZDLDataController> c(Create<TZDLDataController>(S.get()));
  c->AddListener(IPtr<IInterface>(static_cast<IZDLDataControllerTableDataUser*>(Recorder.get())));
  c->FetchTableData(false);
  const TObjHandle task = c->GetTableTask();
  ASSERT_NE(task, 0u);
  ASSERT_TRUE(started.WaitFor(60000));  // serves the fetch's start on this thread
  c->CancelTableDataFetch(false);
  EXPECT_EQ(c->GetTableTask(), 0u);
  EXPECT_FALSE(resumed);
  c.reset();
  EXPECT_TRUE(resumed) << "the controller was freed before its canceled fetch ended";
  EXPECT_EQ(Count(u"table cancel"), 1);
  TaskDispatcher()->WaitFor(task);
  P()->OnExecute = nullptr;
}
