/*
 * Drives playlist editing through the storage object: inserting, sorting, moving, shuffling,
 * syncing with a list of file names, deleting and undo. Editing works on a standalone storage with
 * undo off, Snapshots on a playlist created by a controller with a temporary storage folder and
 * undo on. Both change the options held by PlaylistCommonSettings(), which outlive a test, so both
 * TearDowns set undo and auto scanning back to true. Order is mostly checked by joining titles,
 * file names or albums into one string and comparing it with the expected one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

// The Playlist member is constructed before SetUp and destroyed after TearDown, so its constructor
// and destructor run under the restored options, not under the ones set here.
struct Editing : ::testing::Test {
  void SetUp() override {
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
  }
  void TearDown() override {
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
  }
  TZEPHPlaylistItems* Items() const { return Playlist->GetItems(); }
  // The caller owns the list. In calls such as Names({...}).get() the temporary is freed at the
  // end of that statement, so the playlist can use the pointer only during the call.
  std::unique_ptr<TZCLStringList> Names(std::initializer_list<const char16_t*> List) {
    std::unique_ptr<TZCLStringList> names(Create<TZCLStringList>());
    for (const char16_t* n : List) names->Add(n);
    return names;
  }
  // Each title is followed by one space, so an entry without a title still shows up as an extra
  // space: "c a  " means three entries, the last untitled.
  String Titles() const {
    String r;
    for (Integer i = 0; i < Items()->GetCount(); ++i) r += Items()->Get(i)->GetTitle() + u" ";
    return r;
  }
  String Files() const {
    String r;
    for (Integer i = 0; i < Items()->GetCount(); ++i) r += zcExtractFileName(Items()->Get(i)->GetFileName()) + u" ";
    return r;
  }
  // The file name comes from the title ("a" gives /m/a.mp3), so a repeated title gives two
  // separate entries of the same file.
  void AddTitled(std::initializer_list<const char16_t*> List) {
    Playlist->BeginUpdate();
    for (const char16_t* t : List) Playlist->AddEntry(String(u"/m/") + t + u".mp3")->SetTitle(t);
    Playlist->EndUpdate();
  }
  std::unique_ptr<TZEPHPlaylistStorage> Playlist = std::make_unique<TZEPHPlaylistStorage>();
};

}  // namespace

TEST_F(Editing, InsertingAtPositionsAndSkippingPresentFiles) {
  AddTitled({u"a", u"b", u"c"});
  // Position 2 puts the new files between b and c, in the order of the list.
  EXPECT_TRUE(Playlist->InsertFiles(Names({u"/m/x.mp3", u"/m/y.mp3", u"/m/z.mp3"}).get(), 0, 2, 0));
  EXPECT_EQ(Files(), u"a.mp3 b.mp3 x.mp3 y.mp3 z.mp3 c.mp3 ");
  // Inserting between existing entries counts as a reordering by the user; sorting by a template
  // clears this state again, as the sorting test checks.
  EXPECT_TRUE(Playlist->GetUserReordered());

  // Present files add nothing and their entry takes the focus.
  Playlist->InsertFiles(Names({u"/m/new.mp3", u"/m/b.mp3"}).get(), zpafSkipPresent | zpafFocus, -1, 1);
  // Six entries plus new.mp3 make 7. b.mp3 stands before the block inserted earlier, so it is
  // still at index 1, where the focus is expected.
  EXPECT_EQ(Items()->GetCount(), 7);
  EXPECT_EQ(Playlist->GetFocusedObject(), Items()->Get(1));

  TZEPHPlaylistStorage empty;
  // Even with nothing to insert between, position -2 must give a valid index, here 0.
  EXPECT_EQ(empty.InsertEntry(u"/r.mp3", nullptr, -2)->GetIndex(), 0);

  // Read-only playlists and empty lists accept nothing.
  Playlist->SetReadOnly(true);
  EXPECT_FALSE(Playlist->InsertFiles(Names({u"/m/q.mp3"}).get(), 0, -1, 0));
  EXPECT_FALSE(Playlist->AddFiles(Names({u"/m/q.mp3"}).get(), zpafSynchronous));
  EXPECT_EQ(Items()->GetCount(), 7);
}

TEST_F(Editing, SortingIsStableTemplatesNumberAwareAndInvertible) {
  AddTitled({u"a10", u"b", u"a2", u"b", u"a1"});
  // Even indexes get X and odd ones Y, so a10, a2 and a1 belong to X and both b entries to Y.
  for (Integer i = 0; i < Items()->GetCount(); ++i) Items()->Get(i)->SetArtist(i % 2 ? u"Y" : u"X");
  TZEPHPlaylistItem* firstB = Items()->Get(1);
  Playlist->SortByTemplate(u"%Title");
  // Digits compare as numbers, so a2 comes before a10; a plain text comparison would give a1 a10
  // a2.
  EXPECT_EQ(Titles(), u"a1 a2 a10 b b ");
  // The two b entries compare equal, so the one that came first must still come first; only the
  // pointer can tell them apart.
  EXPECT_EQ(Items()->Get(3), firstB);
  EXPECT_FALSE(Playlist->GetUserReordered());
  // The first key decides; the reverse-marked second sorts descending.
  Playlist->SortByTemplate(u"%Artist %!%Title");
  // X comes before Y, and within X the titles descend: a10, a2, a1.
  EXPECT_EQ(Titles(), u"a10 a2 a1 b b ");
  Playlist->InvertSorting();
  // Inverting flips the %! mark of each key and sorts again: Artist becomes descending and Title
  // ascending, so Y leads and X follows as a1, a2, a10.
  EXPECT_EQ(Playlist->GetSortingTemplate(), u"%!%Artist %Title");
  EXPECT_EQ(Titles(), u"b b a1 a2 a10 ");

  // Without a template inverting reverses the list exactly.
  Playlist->MoveEntry(Items()->Get(0), 4);
  EXPECT_EQ(Playlist->GetSortingTemplate(), u"");
  const String before = Files();
  // Pointers are kept instead of names because the two b entries have the same title and file, and
  // a swap between them would go unnoticed.
  std::vector<TZEPHPlaylistItem*> order;
  for (Integer i = 0; i < Items()->GetCount(); ++i) order.push_back(Items()->Get(i));
  Playlist->InvertSorting();
  for (Integer i = 0; i < Items()->GetCount(); ++i) EXPECT_EQ(Items()->Get(i), order[order.size() - 1 - i]);
}

TEST_F(Editing, MovingAndShuffling) {
  AddTitled({u"a", u"b", u"c", u"d", u"e"});
  // The moved entries land at index 1 in their given order, and b and c shift behind them.
  Playlist->MoveEntries(1, {Items()->Get(3), Items()->Get(4)});
  EXPECT_EQ(Titles(), u"a d e b c ");
  Playlist->Shuffle(1);  // groups, without grouping: nothing
  EXPECT_EQ(Titles(), u"a d e b c ");
  // The resulting order is random, so the titles are sorted before comparing; this still catches a
  // lost or doubled entry.
  Playlist->Shuffle(0);
  std::vector<String> titles;
  for (Integer i = 0; i < Items()->GetCount(); ++i) titles.push_back(Items()->Get(i)->GetTitle());
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<String>{u"a", u"b", u"c", u"d", u"e"}));
}

TEST_F(Editing, SyncFromListKeepsInformationAndDropsTheRest) {
  AddTitled({u"a", u"b", u"c"});
  // Distinct durations (1000, 2000, 3000) show whether an entry kept its own data: c must still
  // have 3000 after moving to the front.
  for (Integer i = 0; i < 3; ++i) Items()->Get(i)->GetStreamInfo().Duration = 1000 * (i + 1);
  Playlist->SyncFromList(Names({u"/m/c.mp3", u"/m/a.mp3", u"/m/n.mp3"}).get(), String());
  EXPECT_EQ(Files(), u"c.mp3 a.mp3 n.mp3 ");
  // n.mp3 is a new entry without a title, hence the second space at the end; b is not in the list
  // and is gone.
  EXPECT_EQ(Titles(), u"c a  ");
  EXPECT_EQ(Items()->Get(0)->GetStreamInfo().Duration, 3000u);

  // A playlist the user reordered keeps its order and only loses what is gone.
  Playlist->MoveEntry(Items()->Get(2), 0);
  Playlist->MarkUserReordered();
  Playlist->SyncFromList(Names({u"/m/a.mp3", u"/m/n.mp3", u"/m/z.mp3"}).get(), String());
  EXPECT_EQ(Files(), u"n.mp3 a.mp3 z.mp3 ");
}

TEST_F(Editing, SyncFromListMatchesRepeatedNamesInOrder) {
  // Each listed name takes the next entry of that name; names differing in case are two files.
  AddTitled({u"a", u"b", u"A", u"c"});
  // The playlist holds a single a.mp3, which the first listed a.mp3 takes. The second finds no
  // entry left and becomes a new, untitled one, seen as the double space in the titles.
  Playlist->SyncFromList(Names({u"/m/a.mp3", u"/m/c.mp3", u"/m/A.mp3", u"/m/a.mp3", u"/m/b.mp3"}).get(), String());
  EXPECT_EQ(Titles(), u"a c A  b ");
  EXPECT_EQ(Files(), u"a.mp3 c.mp3 A.mp3 a.mp3 b.mp3 ");

  // In the user's order every listed name updates the first entry of that name.
  Playlist->MarkUserReordered();
  // Only b leaves, as its name is no longer listed. Both a.mp3 entries stay although the list
  // names the file once, and n and N are appended as two files.
  Playlist->SyncFromList(Names({u"/m/c.mp3", u"/m/A.mp3", u"/m/a.mp3", u"/m/n.mp3", u"/m/N.mp3"}).get(), String());
  EXPECT_EQ(Files(), u"a.mp3 c.mp3 A.mp3 a.mp3 n.mp3 N.mp3 ");
}

TEST_F(Editing, DeletingThePlayingEntryAsksForARestart) {
  // The controller's events keep a pointer to this object, so it is declared first and outlives
  // the controller. Removing answers that playback should restart, and Restart counts the
  // requests.
  struct Host {
    int Restarts = 0;
    void Removing(TZEPHPlaylistStorage*, bool, TZEPHPlaylistItem*, bool& Restart) { Restart = true; }
    void Restart(TZEPHPlaylistStorage*) { ++Restarts; }
  } host;
  TZEPHPlaylistController controller;
  controller.OnPlayingEntryRemoving = TZEPHPlayingEntryRemovingEvent(&host, &Host::Removing);
  controller.OnRestartPlayback = TZEPHPlaylistStorageEvent(&host, &Host::Restart);
  TZEPHPlaylistStorage* playlist = controller.NewPlaylist(u"P", true);
  for (const char16_t* n : {u"/m/a.mp3", u"/m/b.mp3", u"/m/c.mp3", u"/m/d.mp3"}) playlist->AddEntry(n);
  TZEPHPlaylistItem* focused = playlist->GetItems()->Get(3);
  focused->Focus(false);
  playlist->SetPlaybackCursorEntry(playlist->GetItems()->Get(1));
  // Two entries go in one call, one of them under the playback cursor, and exactly one restart is
  // expected. The focus belongs to the entry and not to its index: d moves from 3 to 1 and stays
  // focused.
  playlist->DeleteEntries({playlist->GetItems()->Get(0), playlist->GetItems()->Get(1)}, false);
  EXPECT_EQ(host.Restarts, 1);
  EXPECT_EQ(playlist->GetItems()->GetCount(), 2);
  EXPECT_EQ(playlist->GetFocusedObject(), focused);
  // Clearing the selection first makes c the only selected entry, so DeleteSelected leaves just d.
  playlist->DeselectAll();
  playlist->GetItems()->Get(0)->SetSelected(true);
  playlist->DeleteSelected(false);
  EXPECT_EQ(playlist->GetItems()->GetCount(), 1);
}

namespace {

// Each test gets its own folder. Playlist comes from Controller and is not freed by the fixture;
// Controller itself is destroyed after TearDown, when the folder is already gone.
struct Snapshots : ::testing::Test {
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zeph-undo-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    // The storage path must be set before NewPlaylist and the edits, since the undo snapshots are
    // expected under this folder.
    Controller.SetStoragePath(UTF8ToString(Folder));
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
    Playlist = Controller.NewPlaylist(u"Mix", true);
  }
  void TearDown() override {
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
    std::filesystem::remove_all(Folder);
  }
  std::vector<std::string> UndoFiles() const {
    std::vector<std::string> r;
    // A missing folder counts as no snapshots; directory_iterator would throw on it. The result is
    // sorted because the iteration order is unspecified.
    if (!std::filesystem::exists(Folder + "/Undo")) return r;
    for (const auto& e : std::filesystem::directory_iterator(Folder + "/Undo")) r.push_back(e.path().filename());
    std::sort(r.begin(), r.end());
    return r;
  }
  std::string Folder;
  TZEPHPlaylistController Controller;
  TZEPHPlaylistStorage* Playlist = nullptr;
};

}  // namespace

TEST_F(Snapshots, SixEditsKeepFiveSnapshotsAndUndoSwaps) {
  for (int i = 0; i < 6; ++i) {
    auto names = std::unique_ptr<TZCLStringList>(Create<TZCLStringList>());
    names->Add(u"/m/" + IntToStr(i) + u".mp3");
    // Each insertion is one undoable action with one snapshot, so the sixth pushes out the oldest
    // and five remain.
    Playlist->InsertFiles(names.get(), 0, -1, 0);
  }
  const std::vector<std::string> files = UndoFiles();
  ASSERT_EQ(files.size(), 5u);
  // "<name> - yyyy.mm.dd hh.mm.ss.zzz.zephpl4", distinct even within one millisecond.
  for (const std::string& f : files) {
    // With start position 0, rfind can match only at the beginning, which makes it a prefix test.
    EXPECT_EQ(f.rfind("Mix - ", 0), 0u) << f;
    EXPECT_EQ(f.substr(f.size() - 8), ".zephpl4") << f;
  }
  EXPECT_EQ(Playlist->GetHistory()->GetUndoList()->GetCount(), 5);

  // Undo takes back the last insertion (6 to 5 entries) and Redo brings it back. Each step
  // exchanges states, so the number of snapshot files stays 5.
  EXPECT_TRUE(Playlist->GetHistory()->Undo());
  EXPECT_EQ(Playlist->GetItems()->GetCount(), 5);
  EXPECT_TRUE(Playlist->GetHistory()->Redo());
  EXPECT_EQ(Playlist->GetItems()->GetCount(), 6);
  EXPECT_EQ(UndoFiles().size(), 5u);

  // Switching undo off drops the history with its files.
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
  EXPECT_EQ(Playlist->GetHistory()->GetUndoList()->GetCount(), 0);
  EXPECT_TRUE(UndoFiles().empty());
}

// Merging namesake groups reorders the playlist: an edit the user can take back.
TEST_F(Snapshots, MergingGroupsCanBeUndone) {
  TZEPHPlaylistSettings* settings = Playlist->GetSettings();
  settings->SetFlag(zpsfInheritGrouping, false);
  settings->SetGroupFormatLine(u"%Album");
  settings->SetFlag(zpsfGrouping, true);
  Playlist->BeginUpdate();
  for (const char16_t* album : {u"A", u"B", u"A"})
    Playlist->AddEntry(u"/m/" + String(album) + IntToStr(Playlist->GetItems()->GetCount()) + u".mp3")->SetAlbum(album);
  Playlist->EndUpdate();
  const auto albums = [&] {
    String r;
    for (Integer i = 0; i < Playlist->GetItems()->GetCount(); ++i) r += Playlist->GetItems()->Get(i)->GetAlbum();
    return r;
  };
  // Only neighbouring entries share a group, so A, B, A gives three groups and not two.
  ASSERT_EQ(Playlist->GetGroups()->GetCount(), 3);
  // Counted after the setup, so that the comparison below sees only the action added by the merge.
  const Integer actions = Playlist->GetHistory()->GetUndoList()->GetCount();
  // Merging the first group pulls the later A entry up behind the first one: ABA becomes AAB.
  Playlist->MergeGroups(Playlist->GetGroups()->Get(0));
  EXPECT_EQ(albums(), u"AAB");
  EXPECT_EQ(Playlist->GetHistory()->GetUndoList()->GetCount(), actions + 1);
  EXPECT_TRUE(Playlist->GetHistory()->Undo());
  EXPECT_EQ(albums(), u"ABA");
}

TEST_F(Snapshots, WithoutUndoNoFolderAppears) {
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
  auto names = std::unique_ptr<TZCLStringList>(Create<TZCLStringList>());
  names->Add(u"/m/a.mp3");
  Playlist->InsertFiles(names.get(), 0, -1, 0);
  // Checks for the folder itself, as UndoFiles() would also be empty for a folder without files.
  EXPECT_FALSE(std::filesystem::exists(Folder + "/Undo"));
}

TEST_F(Snapshots, AFailedRestoreKeepsThePlaylistAndItsSnapshot) {
  auto names = std::unique_ptr<TZCLStringList>(Create<TZCLStringList>());
  names->Add(u"/m/a.mp3");
  Playlist->InsertFiles(names.get(), 0, -1, 0);
  names->Clear();
  names->Add(u"/m/b.mp3");
  Playlist->InsertFiles(names.get(), 0, -1, 0);
  ASSERT_EQ(UndoFiles().size(), 2u);
  // The newest snapshot becomes unreadable.
  auto* action = static_cast<TZBLHistoryAction*>(Playlist->GetHistory()->GetUndoList()->GetItems(1));
  auto* command = static_cast<TZEPHPlaylistStorageHistoryCommand*>(action->Commands(0));
  const std::string snapshot = StringToUTF8(command->GetSnapshotFileName());
  std::filesystem::remove(snapshot);
  // A directory under the snapshot's name still exists but cannot be read as a file, and unlike
  // removed permissions this also works when the tests run as root.
  std::filesystem::create_directory(snapshot);
  EXPECT_THROW(Playlist->GetHistory()->Undo(), Exception);
  // Both entries are still there, so a restore that fails must not leave the playlist emptied or
  // half loaded.
  EXPECT_EQ(Playlist->GetItems()->GetCount(), 2);
  EXPECT_TRUE(Playlist->IsLoaded());
  EXPECT_EQ(StringToUTF8(command->GetSnapshotFileName()), snapshot);
  EXPECT_TRUE(std::filesystem::exists(snapshot));
  std::filesystem::remove(snapshot);
}
