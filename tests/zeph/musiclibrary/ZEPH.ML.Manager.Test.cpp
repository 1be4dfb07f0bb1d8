/*
 * Follows the music library as it creates, activates, moves and reports on its data sources.
 * Settings come from an in-memory INI file with one section per storage class, and a recorder
 * registered as a listener notes the notifications as short strings. Loading is asynchronous, so a
 * test calls Settle before it looks at grouping results. The storage classes declared here add an
 * extra interface or fail on purpose.
 */
#include "zeph/musiclibrary/ZEPH.ML.Manager.h"

#include <gtest/gtest.h>

#include "MLSupport.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

namespace {
// Known to this test alone, so when a data source answers for it, the answer must come from the
// storage behind it.
struct ITestStorageExtra : virtual IInterface {
  RTL_INTERFACE(ITestStorageExtra, IInterface, "{2F6A8D14-5C3B-4E79-9A02-B1E4C7D58F36}")
  virtual Integer Answer() = 0;
};

class TExtraMLStorage : public TTestMLStorage, public ITestStorageExtra {
  ZCL_CLASS(TExtraMLStorage, TTestMLStorage)
  RTL_INTERFACES(TTestMLStorage, ITestStorageExtra)
 public:
  using TTestMLStorage::TTestMLStorage;
  Integer Answer() override { return 42; }
};

// Throws while its provider is being made, which puts the failure in the middle of the library's
// construction.
class TBrokenMLStorage : public TTestMLStorage {
  ZCL_CLASS(TBrokenMLStorage, TTestMLStorage)
 public:
  using TTestMLStorage::TTestMLStorage;
  TZDLDataProvider* CreateProvider() override { throw EInvalidOperation(u"no records"); }
};

// The recorder is declared before the library and outlives it, so it is still there for notices
// sent while the library is torn down.
struct LibraryFixture : ::testing::Test {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TZCLIniFile> Ini{TZCLIniFile::CreateInMemory()};
  TOwned<TLibraryRecorder> Recorder{Create<TLibraryRecorder>()};
  TOwned<TZEPHMusicLibrary> Library;

  void SetUp() override {
    SetWallClock(&Clock);
    // The section name ends with the storage's class name, so each class has its own settings. In
    // these tests 2 reads as tvmAlbumThumbnails and 1 as tvmGroupDetails.
    Ini->WriteString(u"MusicLibrary.TTestMLStorage", u"TableViewMode", u"2");
    Ini->WriteBool(u"MusicLibrary.TTestMLStorage", u"PackEmptyGroupingLevels", false);
    Ini->WriteString(u"MusicLibrary.TExtraMLStorage", u"TableViewMode", u"1");
    Library.reset(Create<TZEPHMusicLibrary>(Ini.get(), TTestMLStorage::StaticClass()));
    // Registered after the library is built, so nothing sent during construction is recorded.
    Library->GetListeners()->Add(IPtr<IInterface>(static_cast<IZEPHMLListenerDataSource*>(Recorder.get())));
  }
  void TearDown() override {
    // The library goes first, while the fixed clock is still installed; the clock belongs to the
    // fixture and must not stay set after it.
    Library.reset();
    SetWallClock(nullptr);
  }
  void Settle() {
    // Settles the controllers one after another, including those of data sources that are not
    // active.
    for (Integer i = 0; i < Library->DataSourceCount(); ++i) SettleController(Library->GetDataSource(i));
  }
};
}  // namespace

TEST_F(LibraryFixture, StartsWithOneActiveDataSourceReadFromItsSection) {
  ASSERT_EQ(Library->DataSourceCount(), 1);
  TZEPHMusicLibraryDataSource* first = Library->GetDataSource(0);
  EXPECT_EQ(Library->GetActiveDataSource(), first);
  EXPECT_EQ(Library->GetActiveDataSourceChecked(), first);
  EXPECT_TRUE(first->GetSettingsLoaded());
  EXPECT_EQ(first->GetTableViewMode(), tvmAlbumThumbnails);
  EXPECT_TRUE(first->GetPackEmptyGroupingLevels());  // the library's value wins
  Settle();
  EXPECT_EQ(Recorder->Events, std::vector<String>{u"grouping"});

  // A storage that cannot be built fails the library, which frees what it made.
  EXPECT_THROW(TOwned<TZEPHMusicLibrary>(Create<TZEPHMusicLibrary>(Ini.get(), TBrokenMLStorage::StaticClass())),
               EInvalidOperation);
}

TEST_F(LibraryFixture, AddsActivatesAndMovesDataSources) {
  Settle();
  Recorder->Events.clear();
  TZEPHMusicLibraryDataSource* first = Library->GetDataSource(0);
  // Adding does not activate: the first source stays active and the new one does not read its
  // settings until it is activated.
  TZEPHMusicLibraryDataSource* second = Library->AddDataSource(Create<TExtraMLStorage>());
  EXPECT_EQ(Recorder->Events, std::vector<String>{u"added TExtraMLStorage"});
  EXPECT_EQ(Library->GetActiveDataSource(), first);
  EXPECT_FALSE(second->GetSettingsLoaded());

  // A data source answers for its storage's interfaces.
  IPtr<ITestStorageExtra> extra;
  // The cast to one listener interface picks a single path to IInterface.
  ASSERT_TRUE(Supports(IPtr<IInterface>(static_cast<IZDLDataStorageListener*>(second)), extra));
  EXPECT_EQ(extra->Answer(), 42);

  Recorder->Events.clear();
  Library->SetActiveDataSource(second);
  Settle();
  EXPECT_EQ(Recorder->Events, (std::vector<String>{u"changed", u"grouping"}));
  EXPECT_EQ(second->GetTableViewMode(), tvmGroupDetails);
  // Settings are read once: a later activation keeps what the data source has now.
  Ini->WriteString(u"MusicLibrary.TExtraMLStorage", u"TableViewMode", u"0");
  Library->SetActiveDataSource(first);
  Library->SetActiveDataSource(second);
  Settle();
  EXPECT_EQ(second->GetTableViewMode(), tvmGroupDetails);

  // Only the active data source's grouping data reach the listeners.
  Recorder->Events.clear();
  // Activating the source that is already active, or null, changes nothing and sends no event.
  Library->SetActiveDataSource(second);
  Library->SetActiveDataSource(nullptr);
  first->FetchGroupingTree();
  Settle();
  EXPECT_EQ(Recorder->Events, std::vector<String>{});
  // Noted beforehand because the counter is never reset; only its growth shows that the active
  // source's task was reported.
  const Integer notices = Recorder->TaskNotices;
  second->FetchGroupingTree();
  Settle();
  EXPECT_EQ(Recorder->Events, std::vector<String>{u"grouping"});
  EXPECT_GT(Recorder->TaskNotices, notices);

  // The cases run in sequence on the same library, each starting from the order the last one left.
  // With two sources the valid indexes are 0 and 1, so 2 and -1 are ignored, as is a pointer that
  // is not one of the library's sources.
  struct Case {
    TZEPHMusicLibraryDataSource* Source;
    Integer Index;
    std::vector<String> Events;
    std::vector<TZEPHMusicLibraryDataSource*> Order;
  } cases[] = {
      {second, 1, {u"moved TExtraMLStorage 1"}, {first, second}},  // its own index still tells
      {second, 0, {u"moved TExtraMLStorage 0"}, {second, first}},
      {second, 2, {}, {second, first}},
      {second, -1, {}, {second, first}},
      {reinterpret_cast<TZEPHMusicLibraryDataSource*>(Recorder.get()), 0, {}, {second, first}},
  };
  for (const Case& c : cases) {
    Recorder->Events.clear();
    Library->MoveDataSource(c.Source, c.Index);
    EXPECT_EQ(Recorder->Events, c.Events) << c.Index;
    EXPECT_EQ(Library->GetDataSource(0), c.Order[0]);
    EXPECT_EQ(Library->GetDataSource(1), c.Order[1]);
  }
}
