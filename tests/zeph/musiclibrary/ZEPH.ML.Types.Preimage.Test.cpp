/*
 * Tests the preimage that ties a playlist to a music library filter: its XML form, how it fills
 * the playlist, and when it synchronizes again. An edit, a relevant data change or a new day
 * starts a timer, and the records are selected after a pause. The fixture replaces the wall clock
 * and advances the timers by hand, so the pauses are exact, while ServeUntil also gives background
 * work the chance to call into the main thread. The provider's count of selects shows how often a
 * synchronization really ran.
 */
#include "zeph/musiclibrary/ZEPH.ML.Types.Preimage.h"

#include <gtest/gtest.h>

#include "MLSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.SyncObjs.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {
// Returns the saved form as bytes in a string, so tests can search it or feed it back to the
// repository. The length is passed explicitly, so no terminating zero is needed.
std::string Xml(TZEPHPlaylistCustomPreimage* Preimage) {
  TBytesStream stream;
  Preimage->SaveToStream(&stream);
  return std::string(reinterpret_cast<const char*>(stream.GetBytes().data()), static_cast<size_t>(stream.GetSize()));
}

// Catches message boxes for as long as it lives. It has to exist before the code that may show
// one, and its destructor removes the handler that points to it.
struct TMessageBoxProbe {
  TMessageBoxProbe() { Application->OnMessageBox = TMessageBoxEvent(this, &TMessageBoxProbe::Show); }
  ~TMessageBoxProbe() { Application->OnMessageBox = nullptr; }
  void Show(const String& Text, const String&, Cardinal AFlags, Integer& Result) {
    Texts.push_back(Text);
    Flags = AFlags;
    Result = 0;
  }
  std::vector<String> Texts;
  Cardinal Flags = 0;
};

struct PreimageFixture : ::testing::Test {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TTestMLStorage> Storage;
  TZEPHPlaylistController Controller;
  TZEPHPlaylistStorage* Playlist = nullptr;

  void SetUp() override {
    SetWallClock(&Clock);
    Storage.reset(Create<TTestMLStorage>());
    // Undo and automatic scanning are switched off for these tests. Both settings are shared, so
    // TearDown turns them on again.
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
    Playlist = Controller.NewPlaylist(u"Library", true);
  }
  void TearDown() override {
    // The playlist is closed before the storage is freed, so a preimage attached to it loses its
    // playlist first.
    Controller.ClosePlaylist(Playlist, 2);
    Storage.reset();
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
    SetWallClock(nullptr);
  }
  TZEPHMLPlaylistPreimageFactory* Factory() const {
    return static_cast<TZEPHMLPlaylistPreimageFactory*>(Storage->GetPreimageFactory());
  }
  // The caller owns the result until it is handed to a playlist. Tests that never attach it keep
  // it in a unique_ptr.
  TZEPHMLPlaylistPreimage* NewPreimage() const {
    return static_cast<TZEPHMLPlaylistPreimage*>(Factory()->CreatePreimage());
  }
  // Serves main-thread calls until Done; Step runs the manual clock on each slice.
  template <class F>
  static void ServeUntil(F&& Done, int Slices = 500, UInt64 Step = 0) {
    // Never signalled, so the wait below ends by its timeout and serves main-thread calls in the
    // meantime.
    TEvent never;
    // Done is checked before each slice. Running out of slices is not reported, so a caller has to
    // check the result itself. With a Step of 50, the 500 slices cover up to 25 seconds of the
    // manual clock.
    for (int i = 0; i < Slices && !Done(); ++i) {
      Headless::RunUntilIdle();
      if (Step) Headless::Advance(Step);
      WaitForMainThreadServing({&never}, false, 5);
    }
  }
  // Idle alone is not enough, as a running timer would start another synchronization; both have to
  // be over. The step of 50 lets that timer expire.
  static void Settle(TZEPHMLPlaylistPreimage* P) {
    ServeUntil([&] { return !P->IsBusy() && !P->GetSyncTimer()->GetEnabled(); }, 500, 50);
  }
  String Names() const {
    String r;
    // The test records carry drive-letter names; their last part after either delimiter.
    for (Integer i = 0; i < Playlist->GetItems()->GetCount(); ++i) {
      // Without a delimiter find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
      // kept. Each name is followed by a space, which is why the expected strings end with one.
      const String name = Playlist->GetItems()->Get(i)->GetFileName();
      r += name.substr(name.find_last_of(u"\\/") + 1) + u" ";
    }
    return r;
  }
  Integer Selects() const { return Storage->Data()->Selects; }
};
}  // namespace

TEST_F(PreimageFixture, IsStoredAsAPreimageElementHoldingTheFilter) {
  // The name uses the fourth part of this message, followed by the storage's own name. The entry
  // is deleted again right after the check.
  LangFile()->WriteString(LangPlayerMsgSection, u"143", u"a|b|c|Music library");
  EXPECT_EQ(Factory()->GetName(), u"Music library - Test library");
  LangFile()->DeleteKey(LangPlayerMsgSection, u"143");
  TZEPHPlaylistPreimageFactory* found = nullptr;
  // Factories are found by the storage's class name, the same text that the class attribute of the
  // saved element holds.
  ASSERT_TRUE(TZEPHPlaylistPreimageRepository::FindFactory(u"TTestMLStorage", found));
  EXPECT_EQ(found, Factory());

  std::unique_ptr<TZEPHMLPlaylistPreimage> a(NewPreimage());
  a->SetSortingTemplate(u"%Artist");
  a->GetFilter()->Add(Storage->Data()->Artist, Variant(String(u"Queen")), Variant(), ffoEquals);
  a->GetFilter()->GetSortBy()->Add(Storage->Data()->Title, sdDescending);
  a->GetFilter()->SetLimit(2);
  const std::string xml = Xml(a.get());
  for (const char* part : {"<preimage class=\"TTestMLStorage\" SortingTemplate=\"%Artist\">", "<group", "limit=\"2\"",
                           "fieldName=\"Artist\"", "<sortBy>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  EXPECT_TRUE(a->IsAutoSync());
  EXPECT_FALSE(a->IsEmpty());

  // The clone is compared while the original is unchanged, so equality covers the filter, its
  // sorting and limit, and the template.
  std::unique_ptr<TZEPHPlaylistCustomPreimage> copy(a->Clone());
  EXPECT_TRUE(a->Equals(copy.get()));
  TBytesStream stream(TBytes(xml.begin(), xml.end()));
  // Restores the preimage from the saved bytes alone, without a playlist; the class attribute
  // leads back to the factory.
  std::unique_ptr<TZEPHPlaylistCustomPreimage> loaded(
      TZEPHPlaylistPreimageRepository::CreatePreimage(nullptr, std::vector<Byte>(xml.begin(), xml.end()), nullptr));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(a->Equals(loaded.get()));
}

TEST_F(PreimageFixture, FillsThePlaylistAndFollowsTheFilterAfterAPause) {
  // Passed to the playlist below, so no unique_ptr holds it.
  TZEPHMLPlaylistPreimage* preimage = NewPreimage();
  preimage->GetFilter()->Add(Storage->Data()->Artist, Variant(String(u"Queen")), Variant(), ffoEquals);
  preimage->GetFilter()->GetSortBy()->Add(Storage->Data()->Title, sdAscending);
  Playlist->SetPreimage(preimage);
  // First waits for the entries, then for the end of the work, since the count can be reached
  // while the preimage is still busy.
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 3; }, 500, 50);
  Settle(preimage);
  EXPECT_EQ(Names(), u"03.mp3 01.mp3 12.mp3 ");

  // Two edits within 300 ms make one resynchronization.
  const Integer before = Selects();
  preimage->GetFilter()->SetLimit(1);
  Headless::Advance(200);
  preimage->GetFilter()->GetSortBy()->Clear();
  preimage->GetFilter()->GetSortBy()->Add(Storage->Data()->Title, sdDescending);
  // 400 ms have passed since the first edit but 200 since the last one. No select so far means
  // that a later edit starts the pause again.
  Headless::Advance(200);
  EXPECT_EQ(Selects(), before);
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 1; }, 500, 50);
  Settle(preimage);
  EXPECT_EQ(Selects(), before + 1);
  // Ascending order put 12.mp3 last, so finding it alone shows that the new sorting was applied
  // together with the limit of 1.
  EXPECT_EQ(Names(), u"12.mp3 ");
}

TEST_F(PreimageFixture, ResynchronizesOnDataChangesItDependsOn) {
  std::unique_ptr<TZEPHMLPlaylistPreimage> preimage(NewPreimage());
  TCountingProvider* p = Storage->Data();
  struct Case {
    bool WithCondition;
    TZDLField* Changed;
    bool Restarts;
  } cases[] = {
      {true, p->Title, false},   // a field the filter does not use
      {true, p->Artist, true},   // its condition's field
      {false, p->Title, true},   // an empty filter follows every change
      {false, nullptr, false},   // a change that names no field
  };
  for (const Case& c : cases) {
    preimage->GetFilter()->Clear();
    if (c.WithCondition) preimage->GetFilter()->Add(p->Artist, Variant(String(u"Queen")), Variant(), ffoEquals);
    // Clearing and filling the filter starts the timer too. Stopping it here leaves the data
    // change as the one thing that can start it again.
    preimage->GetSyncTimer()->SetEnabled(false);
    TOwned<TZDLDataChanges> changes(Create<TZDLDataChanges>());
    // For the null case the list of changed fields stays empty, and then even an empty filter does
    // not restart.
    if (c.Changed) changes->GetFields()->Add(c.Changed);
    Storage->DoDataChanged(changes.get());
    EXPECT_EQ(preimage->GetSyncTimer()->GetEnabled(), c.Restarts) << c.WithCondition << (c.Changed != nullptr);
  }
}

TEST_F(PreimageFixture, ARecentDaysFilterFollowsTheDate) {
  // One preimage depends on the current date and the other does not, so the test can show that a
  // new day concerns the first alone.
  TZEPHMLPlaylistPreimage* recent = NewPreimage();
  recent->GetFilter()->Add(Storage->Data()->Added, Variant(7), Variant(), ffoLastDays);
  std::unique_ptr<TZEPHMLPlaylistPreimage> plain(NewPreimage());
  Playlist->SetPreimage(recent);
  // Still the same day, about a quarter of an hour before midnight.
  Clock.Set(kTestToday + 0.99);
  TZEPHMLPlaylistPreimageTimestampController::Tick();  // takes the test's day
  Settle(recent);
  const String before = Names();
  EXPECT_EQ(before, u"01.mp3 12.mp3 ode.flac zebra.mp3 ");
  const Integer selects = Selects();
  // Stopped so that, if it is found running later, the change of day must have started it.
  plain->GetSyncTimer()->SetEnabled(false);

  // The same day again: nothing; after midnight the recent filter resyncs without a data change.
  TZEPHMLPlaylistPreimageTimestampController::Tick();
  EXPECT_FALSE(recent->GetSyncTimer()->GetEnabled());
  // 0.001 of a day is about 86 seconds, so the date has just changed.
  Clock.Set(kTestToday + 1.001);
  Headless::Advance(60000);  // the minute's tick, then the pause after it
  EXPECT_FALSE(plain->GetSyncTimer()->GetEnabled());
  ServeUntil([&] { return Selects() > selects; }, 500, 50);
  Settle(recent);
  // One select for the new day. The names stay the same because the window moved by one day still
  // covers the same four records.
  EXPECT_EQ(Selects(), selects + 1);
  EXPECT_EQ(Names(), before);
}

TEST_F(PreimageFixture, AFilterThatFailedToLoadKeepsTheEntriesAndIsSavedAsRead) {
  // An entry that no library record supplies, so it would disappear if the playlist were refilled.
  Playlist->AddEntry(u"/kept.mp3");
  const std::string stored =
      "<preimage class=\"TTestMLStorage\" SortingTemplate=\"\"><group operation=\"AND\">"
      "<item fieldName=\"Nope\" operation=\"=\" Value=\"x\" ValueType=\"string\"/></group></preimage>";
  // Installed before the preimage is created, because the warning is shown while the stored filter
  // is being read.
  TMessageBoxProbe box;
  TZEPHPlaylistCustomPreimage* created = TZEPHPlaylistPreimageRepository::CreatePreimage(
      Playlist, std::vector<Byte>(stored.begin(), stored.end()), nullptr);
  auto* preimage = dynamic_cast<TZEPHMLPlaylistPreimage*>(created);
  ASSERT_NE(preimage, nullptr);
  ASSERT_EQ(box.Texts, std::vector<String>{u"The Nope field was not found in DataProvider"});
  EXPECT_EQ(box.Flags, MB_ICONWARNING);
  // The text that could not be read is kept apart from the working filter, and it is what blocks
  // synchronization and is written on saving.
  ASSERT_NE(preimage->GetUnreadFilter(), nullptr);
  // The filter read before the error is empty, which would stand for the whole library.
  EXPECT_TRUE(preimage->GetFilter()->IsEmpty());
  Playlist->SetPreimage(preimage);
  // The condition never holds, so all 20 slices run. They advance the clock by 2000 ms, far beyond
  // the 300 ms pause, which gives an unwanted synchronization time to show.
  ServeUntil([] { return false; }, 20, 100);
  EXPECT_EQ(Names(), u"kept.mp3 ");
  EXPECT_EQ(Selects(), 0);
  const std::string saved = Xml(preimage);
  EXPECT_NE(saved.find("fieldName=\"Nope\""), std::string::npos) << saved;
  // The clone has to carry the unread filter as well, or it would count as a preimage of the whole
  // library.
  std::unique_ptr<TZEPHPlaylistCustomPreimage> copy(preimage->Clone());
  EXPECT_TRUE(preimage->Equals(copy.get()));

  // A filter set anew replaces it and the playlist follows again.
  preimage->GetFilter()->Add(Storage->Data()->Artist, Variant(String(u"Zebra")), Variant(), ffoEquals);
  // The unread form is dropped as soon as the filter is edited, before any synchronization. From
  // then on the new filter decides the content, so kept.mp3 goes too.
  EXPECT_EQ(preimage->GetUnreadFilter(), nullptr);
  ServeUntil([&] { return Names() == u"zebra.mp3 "; }, 500, 50);
  Settle(preimage);
  EXPECT_EQ(Names(), u"zebra.mp3 ");
}

TEST_F(PreimageFixture, APreimageOutlivesItsStorage) {
  std::unique_ptr<TZEPHMLPlaylistPreimage> preimage(NewPreimage());
  preimage->GetFilter()->Add(Storage->Data()->Artist, Variant(String(u"Queen")), Variant(), ffoEquals);
  const std::string before = Xml(preimage.get());
  // Freed while the preimage still exists, the reverse of the usual order. The preimage must let
  // go of the storage and the factory; both read as null from here on.
  Storage.reset();
  EXPECT_EQ(preimage->GetDataStorage(), nullptr);
  EXPECT_EQ(preimage->GetFactory(), nullptr);
  // Without its factory the element names no class, but keeps the filter it had.
  const std::string after = Xml(preimage.get());
  EXPECT_NE(after.find("fieldName=\"Artist\""), std::string::npos) << after;
  // Starts the timer without a storage to select from. The 1000 ms that follow let it expire, and
  // the test passes if nothing fails on the way.
  preimage->RestartSyncTimer();
  ServeUntil([] { return false; }, 10, 100);
}
