/*
 * Drives a playlist through its public calls and checks what its entries, groups, order of play,
 * statistics and listeners show afterwards. Most tests share a fixture that holds one playlist
 * with a recorder attached for the life of the test. Adding entries also renews their order of
 * play, so tests that need another order set it by hand afterwards. Changes made between
 * BeginUpdate and EndUpdate reach listeners together, and regrouping normally waits for the end of
 * that bracket too. The hash and common path tests need no playlist.
 */
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"

namespace {

// Keeps the flags of each call in order, so a test can check both how many notifications came and
// what each one carried.
class ChangeRecorder : public TZCLUnknownObject, public IZEPHPlaylistStorageChangeListener {
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistStorageChangeListener)
 public:
  void Changed(TZEPHPlaylistStorage*, Word Flags, void*) override { Calls.push_back(Flags); }
  std::vector<Word> Calls;
};

// The recorder is declared before the playlist, so it is built first and destroyed last. The
// destructor body runs before either member goes, which lets it detach the recorder while both
// still exist.
struct PlaylistFixture : ::testing::Test {
  PlaylistFixture() { Playlist->GetListeners()->Add(IPtr<IInterface>(static_cast<IInterface*>(&Recorder))); }
  ~PlaylistFixture() override { Playlist->GetListeners()->Remove(IPtr<IInterface>(static_cast<IInterface*>(&Recorder))); }
  ChangeRecorder Recorder;
  std::unique_ptr<TZEPHPlaylistStorage> Playlist = std::make_unique<TZEPHPlaylistStorage>();
  TZEPHPlaylistItems* Items() const { return Playlist->GetItems(); }
  // Outside an update bracket the entries get play indices equal to their list positions, 0 to
  // Count - 1, which later tests start from.
  void AddMany(int Count) {
    for (int i = 0; i < Count; ++i) Playlist->AddEntry(u"/music/" + IntToStr(i) + u".mp3");
  }
  // Position i of the result belongs to list entry i, so {0, 2, 1} would mean that the third entry
  // plays second.
  std::vector<Integer> QueueIndices() const {
    std::vector<Integer> r;
    for (Integer i = 0; i < Items()->GetCount(); ++i) r.push_back(Items()->Get(i)->GetPlaybackQueueIndex());
    return r;
  }
};

}  // namespace

// Rebuilds the hash by hand to pin its input: the lower-cased name as UTF-16 with the low byte
// first, and a seed of 0. The capital U+00C4 makes the case folding cover a letter outside ASCII
// as well.
TEST(PlaylistEntryHash, LowerCasedUtf16LeLookup3) {
  const char16_t expected[] = u"/a/\u00c4b.mp3";
  String lower = expected;
  for (Char& c : lower) c = ToLower(c);
  std::vector<Byte> bytes;
  for (Char c : lower) {
    // The low byte goes first whatever the machine's byte order: "/" (U+002F) becomes 2F 00.
    bytes.push_back(static_cast<Byte>(c & 0xFF));
    bytes.push_back(static_cast<Byte>(c >> 8));
  }
  EXPECT_EQ(ZEPHPlaylistFileNameHash(u"/A/\u00c4B.MP3"), TZCLHashBobJenkins::HashLittle(bytes.data(), bytes.size(), 0));
  EXPECT_EQ(ZEPHPlaylistFileNameHash(u"/A/X.MP3"), ZEPHPlaylistFileNameHash(u"/a/x.mp3"));
  EXPECT_NE(ZEPHPlaylistFileNameHash(u"/a/x.mp3"), ZEPHPlaylistFileNameHash(u"/a/y.mp3"));
}

TEST_F(PlaylistFixture, NewEntryStateAndTexts) {
  // This entry is never put in the list, so it keeps the play index -1 and the test must free it.
  TZEPHPlaylistItem* fresh = Create<TZEPHPlaylistItem>(Playlist.get());
  EXPECT_TRUE(fresh->GetSwitch());
  EXPECT_EQ(fresh->GetPlaybackQueueIndex(), -1);
  Free(fresh);
  TZEPHPlaylistItem* item = Playlist->AddEntry(u"/music/a.mp3");
  // Inserting renews the order of play.
  EXPECT_EQ(item->GetPlaybackQueueIndex(), 0);
  EXPECT_FALSE(item->HasItemFlag(zpifIsURL));
  EXPECT_EQ(item->GetDurationText(), u"");
  // Durations are in milliseconds: 3723000 is 3600 + 120 + 3 seconds, shown as 01:02:03.
  item->GetStreamInfo().Duration = 3723000;
  EXPECT_EQ(item->GetDurationText(), u"01:02:03");
  item->SetItemFlag(zpifFileNotFound, true);
  EXPECT_EQ(item->GetDisplayText2(), u"< not found >");

  // Taken before the rename, since a new file name must give a new hash and also set the URL
  // flags.
  const Cardinal hash = item->GetFileNameHash();
  item->SetFileName(u"http://radio.example/stream");
  EXPECT_TRUE(item->HasItemFlag(zpifIsURL));
  EXPECT_TRUE(item->HasItemFlag(zpifIsInternetStream));
  EXPECT_NE(item->GetFileNameHash(), hash);
  // The not-found text would otherwise hide the address on the second line.
  item->SetItemFlag(zpifFileNotFound, false);
  // A stream without a duration shows "Radio", where a local file without one shows nothing.
  item->GetStreamInfo().Duration = 0;
  EXPECT_EQ(item->GetDurationText(), u"Radio");
  EXPECT_EQ(item->GetDisplayText2(), u"http://radio.example/stream");
  EXPECT_TRUE(item->NeedsInfo());

  Integer index = -1;
  Playlist->AddEntry(u"/music/B.mp3");
  // Names differing in case are two files on Linux.
  EXPECT_FALSE(Items()->FindByFileName(u"/MUSIC/b.MP3", 0, index));
  EXPECT_TRUE(Items()->FindByFileName(u"/music/B.mp3", 0, index));
  EXPECT_EQ(index, 1);
  // The number is the position where the search starts. The entry sits at 1, so a search from 2
  // misses it.
  EXPECT_FALSE(Items()->FindByFileName(u"/music/B.mp3", 2, index));
}

TEST_F(PlaylistFixture, DebuggedPlayerShowsTheOrderOfPlayOnTheSecondLine) {
  AddMany(2);
  Playlist->GetSettings()->SetFlag(zpsfInheritLineFormats, false);
  Playlist->GetSettings()->SetFormatSecondLine(u"two");
  TZEPHPlaylistItem* item = Items()->Get(1);
  EXPECT_EQ(item->GetDisplayText2(), u"two");
  const char* argv[] = {"zeph", "/DEBUG"};
  // The command line is shared by the whole process, so it is reset below before other tests run.
  // In the expected prefix "1 (>0)", 1 is the entry's play index and 0 the cursor. The last check
  // shows that the prefix goes away with the switch, without any change to the entry.
  TZCLCommandLineProcessor::SetCommandLine(2, argv);
  Playlist->SetPlaybackCursor(0);
  const String debugged = item->GetDisplayText2();
  TZCLCommandLineProcessor::SetCommandLine(0, nullptr);
  EXPECT_EQ(debugged, u"1 (>0) two");
  EXPECT_EQ(item->GetDisplayText2(), u"two");
}

TEST_F(PlaylistFixture, ChangesCollectInOneNotification) {
  AddMany(3);
  // Adding entries has already marked the playlist modified; clearing that lets the next change
  // report zpcModified again.
  Playlist->SetModified(false);
  Recorder.Calls.clear();
  Playlist->BeginUpdate();
  Items()->Get(0)->ToggleSwitch();
  Items()->Get(1)->SetSelected(true);
  Items()->Get(2)->SetTitle(u"x");
  Playlist->Changed(zpcFocus);
  Playlist->SetRemark(u"r");
  EXPECT_TRUE(Recorder.Calls.empty());
  Playlist->EndUpdate();
  // Becoming modified is told at once, then the collected set once (the entry-info change also
  // rebuilt the layout).
  const std::vector<Word> expected = {
      zpcModified, zpcPlaybackSwitch | zpcSelection | zpcEntryInfo | zpcFocus | zpcRemark | zpcContent};
  EXPECT_EQ(Recorder.Calls, expected);
  EXPECT_TRUE(Playlist->IsModified());

  // Fills the stored statistics first, so that finding them invalid below proves the selection
  // change dropped them.
  Playlist->GetStatistics();
  Playlist->SetModified(false);
  Recorder.Calls.clear();
  // A change of selection is told but is no change of content, so the playlist stays unmodified.
  Items()->Get(1)->SetSelected(false);
  EXPECT_EQ(Recorder.Calls, std::vector<Word>{zpcSelection});
  EXPECT_FALSE(Playlist->IsModified());
  EXPECT_FALSE(Playlist->StatisticsValid());

  // Entries changed on another thread report nothing; the playlist itself refuses.
  Recorder.Calls.clear();
  std::string message;
  std::thread([&] {
    Items()->Get(1)->SetTitle(u"y");
    // The exception must be caught inside the thread, since one that leaves a std::thread function
    // ends the program. The message is read only after join.
    try {
      Playlist->Changed(zpcName);
    } catch (const Exception& E) {
      message = StringToUTF8(E.GetMessage());
    }
  }).join();
  EXPECT_TRUE(Recorder.Calls.empty());
  EXPECT_EQ(message, "TZEPHPlaylistStorage: Synchronization Error");
}

TEST_F(PlaylistFixture, NamesIdsAndStatistics) {
  Playlist->SetName(u"Rock");
  EXPECT_FALSE(Playlist->GetNameIsAutoSet());
  Playlist->SetName(u"<AutoName>");
  EXPECT_TRUE(Playlist->GetNameIsAutoSet());
  EXPECT_EQ(Playlist->GetName(), u"New Playlist");
  // The same text typed as a name counts as chosen by hand, so the automatic state depends on the
  // marker and not on the resulting name.
  Playlist->SetName(u"New Playlist");
  EXPECT_FALSE(Playlist->GetNameIsAutoSet());
  Playlist->SetID(u"{AUTO-1}");
  // Taking the name "default" makes this the default playlist and replaces the ID that began with
  // {AUTO-.
  Playlist->SetName(u"default");
  EXPECT_TRUE(Playlist->IsDefault());
  EXPECT_FALSE(StartsStr(u"{AUTO-", Playlist->GetID()));

  AddMany(4);
  const Cardinal durations[] = {10000, 20000, 30000, 40000};
  for (Integer i = 0; i < 4; ++i) {
    Items()->Get(i)->GetStreamInfo().Duration = durations[i];
    Items()->Get(i)->SetPlaybackQueueIndex(i);
  }
  // A switched-off entry still counts in the total and in the longest duration (40000), but in
  // neither the played nor the remaining part.
  Items()->Get(3)->SetSwitch(false);
  Playlist->SetPlaybackCursor(1);
  // With the cursor on entry 1 and 5000 ms heard, played is 10000 + 5000 and remaining is 15000 +
  // 30000. The current entry splits its time between the two but is in neither count.
  Playlist->SetPlaybackCursorAutoBookmark(5000);
  Playlist->Changed(zpcPlaybackCursor);
  TZEPHPlaylistStatistics st = Playlist->GetStatistics();
  EXPECT_EQ(st.Total.Count, 4);
  EXPECT_EQ(st.Total.Duration, 100000);
  EXPECT_EQ(st.Played.Count, 1);
  EXPECT_EQ(st.Played.Duration, 15000);
  EXPECT_EQ(st.Remaining.Count, 1);
  EXPECT_EQ(st.Remaining.Duration, 15000 + 30000);
  EXPECT_EQ(st.MaxDuration, 40000);
  // No Changed call follows, yet the next statistics use the new bookmark: 10000 + 8000 played,
  // 12000 + 30000 remaining.
  Playlist->SetPlaybackCursorAutoBookmark(8000);
  st = Playlist->GetStatistics();
  EXPECT_EQ(st.Played.Duration, 18000);
  EXPECT_EQ(st.Remaining.Duration, 42000);
}

TEST_F(PlaylistFixture, PlaybackQueueOrders) {
  AddMany(5);
  EXPECT_EQ(Items()->GetByPlaybackQueueIndex(-1), nullptr);
  EXPECT_TRUE(Items()->HasFullPlaybackQueue());
  // Leaves holes and one entry without a place. The search for the next entry skips holes and
  // looks strictly after the given index: from 2 it finds 4, from 4 it finds 7.
  const Integer gaps[] = {0, 4, -1, 7, 2};
  for (Integer i = 0; i < 5; ++i) Items()->Get(i)->SetPlaybackQueueIndex(gaps[i]);
  EXPECT_EQ(Items()->GetNextInPlaybackQueue(2), Items()->Get(1));
  EXPECT_EQ(Items()->GetNextInPlaybackQueue(4), Items()->Get(3));
  EXPECT_EQ(Items()->GetMaxPlaybackQueueIndex(), 7);
  EXPECT_TRUE(Items()->IsPlaybackQueueOutOfOrder());

  // The cursor on an entry that is only the next one: renumbering leaves room before it.
  Integer cursor = 3;
  // No entry holds index 3, so the entry at 4 is next. Numbers are given in list order: entry 0
  // gets 0, index 1 stays free for the cursor, and the rest get 2 to 5, including the entry that
  // had -1.
  EXPECT_TRUE(Items()->RenumberPlaybackQueue(cursor));
  EXPECT_EQ(QueueIndices(), (std::vector<Integer>{0, 2, 3, 4, 5}));
  EXPECT_EQ(cursor, 1);
  // Now the cursor stands on a real entry, the one at 2. Renumbering closes the hole, so both that
  // entry and the cursor move to 1, and a further call finds nothing to change.
  cursor = 2;
  EXPECT_TRUE(Items()->RenumberPlaybackQueue(cursor));
  EXPECT_EQ(QueueIndices(), (std::vector<Integer>{0, 1, 2, 3, 4}));
  EXPECT_EQ(cursor, 1);
  EXPECT_FALSE(Items()->RenumberPlaybackQueue(cursor));

  // The shuffle is random, so what must hold is checked over many rounds: the current entry moves
  // to 0 with the cursor, and the indices remain 0 to 4 without gaps or repeats.
  for (int round = 0; round < 20; ++round) {
    cursor = 3;
    TZEPHPlaylistItem* current = Items()->GetByPlaybackQueueIndex(3);
    EXPECT_TRUE(Items()->ShufflePlaybackQueue(cursor, true, true));
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(current->GetPlaybackQueueIndex(), 0);
    std::vector<Integer> q = QueueIndices();
    std::sort(q.begin(), q.end());
    EXPECT_EQ(q, (std::vector<Integer>{0, 1, 2, 3, 4}));
  }
  cursor = 0;
  EXPECT_FALSE(Items()->ShufflePlaybackQueue(cursor, false, false));

  // Moving to the cursor makes the entry play next.
  for (Integer i = 0; i < 5; ++i) Items()->Get(i)->SetPlaybackQueueIndex(i);
  // Entry 4 leaves index 4 for index 2, just after the cursor, and the entries at 2 and 3 move up
  // by one.
  Items()->MovePlaybackQueueIndex(1, Items()->Get(4));
  EXPECT_EQ(QueueIndices(), (std::vector<Integer>{0, 1, 3, 4, 2}));
  // A cursor of -1 puts the entry at the very front. Entry 2 goes from 3 to 0, those at 0 to 2
  // move up, and the one at 4 stays.
  Items()->MovePlaybackQueueIndex(-1, Items()->Get(2));
  EXPECT_EQ(QueueIndices(), (std::vector<Integer>{1, 2, 0, 4, 3}));
}

TEST_F(PlaylistFixture, GroupsSwitchSelectAndRebuild) {
  AddMany(4);
  TZEPHPlaylistGroups* groups = Playlist->GetGroups();
  TZEPHPlaylistGroup* b = groups->FindOrAdd(u"B");
  TZEPHPlaylistGroup* a = groups->FindOrAdd(u"A");
  // Group names are matched without case, so no second group appears.
  EXPECT_EQ(groups->FindOrAdd(u"a"), a);
  groups->Add(u"empty");
  Items()->Get(0)->SetGroup(a);
  Items()->Get(1)->SetGroup(a);
  Items()->Get(2)->SetGroup(b);
  Items()->Get(3)->SetGroup(b);
  // Rebuilding drops the group without entries and orders the others by their first entry in the
  // list, so A comes before B although B was made first.
  groups->Rebuild();
  ASSERT_EQ(groups->GetCount(), 2);
  EXPECT_EQ(groups->Get(0), a);
  EXPECT_TRUE(Items()->Get(1)->IsLastInGroup());
  EXPECT_EQ(Items()->Get(3)->GetIndexInGroup(), 1);

  // The state is 1 when all entries are on, 0 when all are off and 2 when they differ. Toggling a
  // mixed group switches all its entries on.
  EXPECT_EQ(a->GetSwitchState(), 1);
  a->ToggleSwitch();
  EXPECT_EQ(a->GetSwitchState(), 0);
  Items()->Get(0)->SetSwitch(true);
  EXPECT_EQ(a->GetSwitchState(), 2);
  a->ToggleSwitch();
  EXPECT_EQ(a->GetSwitchState(), 1);

  // Collapsing keeps a full selection and drops a partial one.
  a->SetSelected(true);
  a->SetExpanded(false);
  EXPECT_TRUE(a->AllSelected());
  EXPECT_FALSE(Items()->Get(0)->IsVisible());
  // Only one of the two entries in B is selected, so this is the partial case.
  Items()->Get(2)->SetSelected(true);
  b->SetExpanded(false);
  EXPECT_FALSE(Items()->Get(2)->IsSelected());
  // Selecting an entry opens its group.
  Items()->Get(3)->SetSelected(true);
  EXPECT_TRUE(b->GetExpanded());

  Items()->Get(0)->GetStreamInfo().Duration = 60000;
  Items()->Get(1)->GetStreamInfo().Duration = 30000;
  // The durations were written straight into the stream info, so the group is told to count again:
  // 60000 + 30000 gives 00:01:30.
  a->InvalidateDuration();
  EXPECT_EQ(a->GetDuration(), 90000);
  EXPECT_EQ(a->ToString(), a->GetDisplayText() + u" (2 / 00:01:30)");

  // Deleting an entry takes it out of its group.
  Items()->Delete(0);
  EXPECT_EQ(a->GetItems()->GetCount(), 1);
}

TEST(PlaylistCommonPath, SharedFolderOfEntries) {
  struct Case {
    std::vector<String> Names;
    bool SkipURLs;
    bool Ok;
    String Path;
  };
  // Success and an empty path can go together: a list of skipped URLs gives true with no folder,
  // while an empty list or two different drives give false.
  const Case cases[] = {
      {{u"/m/a/1.mp3", u"/m/b/2.mp3"}, false, true, u"/m/"},
      // Names already under the common folder keep it; a later one above shortens it. A folder that
      // differs only in case is another folder.
      {{u"/m/a/1.mp3", u"/m/a/b/2.mp3", u"/m/a/3.mp3", u"/m/c.mp3"}, false, true, u"/m/"},
      {{u"/m/a/1.mp3", u"/M/A/b/2.mp3", u"/m/a/3.mp3"}, false, true, u"/"},
      {{u"/m/a/1.mp3", u"/m/a/b/2.mp3", u"/m/a/3.mp3"}, false, true, u"/m/a/"},
      {{u"C:\\A\\1.mp3", u"D:\\2.mp3"}, false, false, u""},
      {{u"http://x.org/s", u"/m/a/1.mp3"}, true, true, u"/m/a/"},
      {{u"http://x.org/s"}, true, true, u""},
      {{}, false, false, u""},
  };
  for (const Case& c : cases) {
    TZEPHPlaylistCustomItemList list(true);
    for (const String& name : c.Names) {
      auto* item = Create<TZEPHPlaylistCustomItem>();
      item->SetFileName(name);
      list.Add(item);
    }
    // Starts with junk so that a failing call must clear the path rather than leave it as it was.
    String path = u"junk";
    EXPECT_EQ(list.GetCommonPath(path, c.SkipURLs), c.Ok);
    EXPECT_EQ(path, c.Path);
  }
}

TEST_F(PlaylistFixture, GroupsFormConsecutivelyOrByName) {
  TZEPHPlaylistSettings* settings = Playlist->GetSettings();
  settings->SetFlag(zpsfInheritGrouping, false);
  settings->SetGroupFormatLine(u"%Album");
  settings->SetFlag(zpsfGrouping, true);
  // The album is set only after the entry is added. The bracket holds the grouping back until each
  // entry has its album.
  Playlist->BeginUpdate();
  for (const char16_t* album : {u"A", u"B", u"A"}) Playlist->AddEntry(String(u"/m/") + album + u".mp3")->SetAlbum(album);
  Playlist->EndUpdate();
  // Without grouping by name only neighbours share a group, so A, B, A makes three.
  ASSERT_EQ(Playlist->GetGroups()->GetCount(), 3);
  Playlist->GetGroups()->Get(0)->SetExpanded(false);
  const auto albums = [&] {
    String r;
    for (Integer i = 0; i < Items()->GetCount(); ++i) r += Items()->Get(i)->GetAlbum();
    return r;
  };
  // Kept to show that the entry itself moves from position 2 to 1 when the list turns from ABA
  // into AAB.
  TZEPHPlaylistItem* last = Items()->Get(2);
  settings->SetFlag(zpsfGroupByName, true);
  ASSERT_EQ(Playlist->GetGroups()->GetCount(), 2);
  EXPECT_EQ(albums(), u"AAB");
  EXPECT_EQ(Items()->Get(1), last);
  EXPECT_EQ(Playlist->GetGroups()->Get(0)->GetItems()->GetCount(), 2);
  // The order of play follows the new list order.
  EXPECT_EQ(last->GetPlaybackQueueIndex(), 1);
  // Turning grouping off removes the groups and also clears each entry's link to its group.
  settings->SetFlag(zpsfGrouping, false);
  EXPECT_EQ(Playlist->GetGroups()->GetCount(), 0);
  EXPECT_EQ(last->GetGroup(), nullptr);
}

// Renewing the order of play inside a bracket first runs the regroup that waits for the bracket's
// end: grouped by name, the list gathers the entries of each name, and the order of play follows
// that list at once.
TEST_F(PlaylistFixture, RenewingTheOrderOfPlayRegroupsFirst) {
  TZEPHPlaylistSettings* settings = Playlist->GetSettings();
  settings->SetFlag(zpsfInheritGrouping, false);
  settings->SetGroupFormatLine(u"%Album");
  settings->SetFlag(zpsfGroupByName, true);
  settings->SetFlag(zpsfGrouping, true);
  Playlist->BeginUpdate();
  for (const char16_t* album : {u"A", u"B", u"A"})
    Playlist->AddEntry(String(u"/m/") + album + u".mp3")->SetAlbum(album);
  TZEPHPlaylistItem* last = Items()->Get(2);
  // Still inside the bracket, the list must already read AAB here, with the second A at play index
  // 1. Ending the bracket must then leave both as they are.
  Playlist->RenewPlaybackOrder(false, true);
  EXPECT_EQ(Items()->Get(1), last);
  EXPECT_EQ(last->GetPlaybackQueueIndex(), 1);
  Playlist->EndUpdate();
  EXPECT_EQ(Items()->Get(1), last);
  EXPECT_EQ(last->GetPlaybackQueueIndex(), 1);
}

TEST_F(PlaylistFixture, ShufflingKeepsTheCurrentEntryFirst) {
  AddMany(30);
  // Entry 7 is the current one, as play indices still equal list positions. Shuffling must bring
  // both it and the cursor to 0.
  Playlist->SetPlaybackCursor(7);
  TZEPHPlaylistItem* current = Items()->GetByPlaybackQueueIndex(7);
  Playlist->SetShuffled(true);
  EXPECT_EQ(Playlist->GetPlaybackCursor(), 0);
  EXPECT_EQ(current->GetPlaybackQueueIndex(), 0);
  std::vector<Integer> q = QueueIndices();
  // Sorting the indices shows that the shuffle only rearranged 0 to 29 and neither lost nor
  // repeated one.
  std::sort(q.begin(), q.end());
  for (Integer i = 0; i < 30; ++i) EXPECT_EQ(q[static_cast<size_t>(i)], i);
}
