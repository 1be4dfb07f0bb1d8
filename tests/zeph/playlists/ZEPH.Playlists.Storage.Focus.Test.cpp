/*
 * Follows the focus, the playback cursor and the groups of one playlist while its entries are
 * collapsed, merged, moved and freed. The fixture's four entries form groups of one, two and one,
 * and most checks depend on which group an entry falls into. Focus and cursor both steer automatic
 * collapsing, and the cursor also carries a bookmark that ends with the entry it belongs to. The
 * last two tests need no fixture: one inverts sort templates, the other groups by folder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.Helpers.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

struct GroupedPlaylist : ::testing::Test {
  // Albums A, B, A grouped consecutively: three groups.
  void SetUp() override {
    // The undo option is common to all playlists, which is why TearDown switches it on again.
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    TZEPHPlaylistSettings* settings = Playlist->GetSettings();
    settings->SetFlag(zpsfInheritGrouping, false);
    settings->SetGroupFormatLine(u"%Album");
    settings->SetFlag(zpsfGrouping, true);
    Playlist->BeginUpdate();
    // The count is read before each entry is added, which makes the names unique: /m/A0.mp3,
    // /m/B1.mp3, /m/B2.mp3 and /m/A3.mp3.
    for (const char16_t* album : {u"A", u"B", u"B", u"A"})
      Playlist->AddEntry(String(u"/m/") + album + IntToStr(Items()->GetCount()) + u".mp3")->SetAlbum(album);
    Playlist->EndUpdate();
  }
  void TearDown() override { PlaylistCommonSettings()->SetOption(zpoAllowUndo, true); }
  TZEPHPlaylistItems* Items() const { return Playlist->GetItems(); }
  TZEPHPlaylistGroups* Groups() const { return Playlist->GetGroups(); }
  // Spells the playlist order as album letters, ABBA for the fixture, so that a merge can be
  // checked with one comparison.
  String Albums() const {
    String r;
    for (Integer i = 0; i < Items()->GetCount(); ++i) r += Items()->Get(i)->GetAlbum();
    return r;
  }
  std::unique_ptr<TZEPHPlaylistStorage> Playlist = std::make_unique<TZEPHPlaylistStorage>();
};

}  // namespace

TEST_F(GroupedPlaylist, FocusSelectsOnlyTheEntryAndSurvivesACollapse) {
  ASSERT_EQ(Groups()->GetCount(), 3);
  Items()->Get(0)->SetSelected(true);
  // Index 2 is the second B, so its group is the middle one and holds another entry besides it.
  TZEPHPlaylistItem* target = Items()->Get(2);
  target->Focus(true);
  EXPECT_EQ(Playlist->GetFocusedObject(), target);
  EXPECT_EQ(Playlist->GetFocusedGroup(), target->GetGroup());
  EXPECT_FALSE(Items()->Get(0)->IsSelected());
  EXPECT_TRUE(target->IsSelected());

  // Collapsing hands the focus to the group; a regroup keeps it there.
  target->GetGroup()->SetExpanded(false);
  EXPECT_EQ(Playlist->GetFocusedObject(), target->GetGroup());
  Playlist->InvalidateGroups();
  EXPECT_EQ(Playlist->GetFocusedObject(), target->GetGroup());
  EXPECT_FALSE(target->GetGroup()->GetExpanded());

  // Objects of other playlists are refused; freeing the focused entry clears the focus.
  TZEPHPlaylistStorage other;
  TZEPHPlaylistItem* foreign = other.AddEntry(u"/x.mp3");
  Playlist->SetFocusedObject(foreign);
  EXPECT_EQ(Playlist->GetFocusedObject(), target->GetGroup());
  // The focus has to move from the group to an entry first, because the next line frees that entry
  // and the focus must not keep pointing at it.
  Playlist->SetFocusedObject(Items()->Get(0));
  Items()->Delete(0);
  EXPECT_EQ(Playlist->GetFocusedObject(), nullptr);
}

TEST_F(GroupedPlaylist, AutoCollapseFollowsTheFocusOrThePlayingEntry) {
  Playlist->GetSettings()->SetFlag(zpsfAutoCollapseGroups, true);
  // No focus and nothing playing: every group collapses.
  Playlist->AutoCollapse();
  for (Integer g = 0; g < Groups()->GetCount(); ++g) EXPECT_FALSE(Groups()->Get(g)->GetExpanded()) << g;

  // Entry 3 is the last A and sits alone in group 2, so only that group has to open.
  Playlist->SetPlaybackCursorEntry(Items()->Get(3));
  EXPECT_TRUE(Groups()->Get(2)->GetExpanded());
  EXPECT_FALSE(Groups()->Get(0)->GetExpanded());

  // Entry 3 is still the playing one, yet group 1 opens and group 2 closes: the focus takes
  // precedence over the cursor.
  Items()->Get(1)->Focus(false);
  EXPECT_TRUE(Groups()->Get(1)->GetExpanded());
  EXPECT_FALSE(Groups()->Get(2)->GetExpanded());
}

TEST_F(GroupedPlaylist, MergeGroupsGathersNamesakes) {
  ASSERT_EQ(Albums(), u"ABBA");
  // The last A moves up behind the first one and its emptied group disappears, which turns ABBA
  // into AABB and three groups into two.
  Playlist->MergeGroups(Groups()->Get(0));
  EXPECT_EQ(Groups()->GetCount(), 2);
  EXPECT_EQ(Albums(), u"AABB");
  EXPECT_EQ(Groups()->Get(0)->GetItems()->GetCount(), 2);
  // A read-only playlist stays as it is.
  Playlist->SetReadOnly(true);
  Playlist->MergeGroups(nullptr);
  EXPECT_EQ(Albums(), u"AABB");
}

TEST_F(GroupedPlaylist, CursorBookmarkAndMoves) {
  // A bookmark is limited to the length of its entry, so the durations must be set before any
  // bookmark is.
  for (Integer i = 0; i < Items()->GetCount(); ++i) Items()->Get(i)->GetStreamInfo().Duration = 10000;
  TZEPHPlaylistItem* second = Items()->Get(1);
  Playlist->SetPlaybackCursorEntry(second);
  EXPECT_EQ(Playlist->GetPlaybackCursorIndex(), 1);
  // 25000 lies beyond the duration of 10000 and is cut down to it.
  Playlist->SetBookmark(second, 25000);
  EXPECT_EQ(Playlist->GetPlaybackCursorAutoBookmark(), 10000);
  Playlist->SetBookmark(Items()->Get(0), 500);  // not playing
  EXPECT_EQ(Playlist->GetPlaybackCursorAutoBookmark(), 10000);
  // The bookmark belongs to the entry that was playing, so moving the cursor to another one resets
  // it to 0.
  Playlist->SetPlaybackCursorIndex(2);
  EXPECT_EQ(Playlist->GetPlaybackCursorAutoBookmark(), 0);
  Playlist->SetPlaybackCursor(-7);
  EXPECT_EQ(Playlist->GetPlaybackCursor(), -1);

  // With grouping off the entry can leave its album neighbours and go from index 1 to 3. The
  // playlist is not shuffled, so its playback index follows, and the play position, counted from
  // 1, becomes 4.
  Playlist->GetSettings()->SetFlag(zpsfGrouping, false);
  second->MoveTo(3);
  EXPECT_EQ(Items()->Get(3), second);
  EXPECT_EQ(second->GetPlaybackQueueIndex(), 3);
  Integer position = 0, count = 0;
  EXPECT_TRUE(Playlist->GetPlayPosition(second, position, count));
  EXPECT_EQ(position, 4);
  EXPECT_EQ(count, 4);
}

TEST_F(GroupedPlaylist, StartingAChosenEntryInAShuffledPlaylistPlaysItNext) {
  Playlist->SetShuffled(true);
  TZEPHPlaylistItem* current = Items()->GetByPlaybackQueueIndex(0);
  Playlist->SetPlaybackCursorEntry(current);
  // Both entries are looked up by playback index, so the test holds for whatever order the shuffle
  // produced. The chosen one starts last, at 3, and must end up at 1, right behind the current
  // one.
  TZEPHPlaylistItem* chosen = Items()->GetByPlaybackQueueIndex(3);
  IPtr<IZEPHPlaybackQueueItemInternal> item(Create<TZEPHPlaybackQueueItem>());
  item->SetEntry(chosen, nullptr);
  item->SetOffset(2.5f, S_OK);
  // The duration must be known before playback is reported, since the bookmark is limited by it.
  // The offset of 2.5 seconds then becomes a bookmark of 2500 milliseconds.
  chosen->GetStreamInfo().Duration = 10000;
  Playlist->PlaybackStarted(item.get());
  EXPECT_EQ(chosen->GetPlaybackQueueIndex(), 1);
  EXPECT_EQ(current->GetPlaybackQueueIndex(), 0);
  EXPECT_TRUE(chosen->IsPlaying());
  EXPECT_EQ(Playlist->GetPlaybackCursorAutoBookmark(), 2500);
}

TEST(PlaylistInvertTemplate, TogglesReverseMarkers) {
  struct Case {
    String In;
    bool Ok;
    String Out;
  } cases[] = {
      {u"%!%Artist - %Title", true, u"%Artist - %!%Title"},
      {u"%Album", true, u"%!%Album"},
      {u"plain text", false, u"plain text"},
  };
  for (const Case& c : cases) {
    // The template is edited in place, so each case works on a copy. Every field flips on its own:
    // Artist loses its %! while Title gains one. Text without a field gives false and stays
    // unchanged.
    String t = c.In;
    EXPECT_EQ(TZEPHPlaylistItemFormatStringFactory::InvertTemplate(t), c.Ok) << StringToUTF8(c.In);
    EXPECT_EQ(t, c.Out) << StringToUTF8(c.In);
  }
}

TEST(PlaylistGrouping, FoldersOfTheSameLastNameFormSeparateGroupsUnderTheShortCaption) {
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
  TZEPHPlaylistStorage playlist;
  TZEPHPlaylistSettings* settings = playlist.GetSettings();
  settings->SetFlag(zpsfInheritGrouping, false);
  settings->SetGroupFormatLine(u"%FileDir");
  settings->SetFlag(zpsfGroupByName, true);
  settings->SetFlag(zpsfGrouping, true);
  playlist.BeginUpdate();
  // The two files in /x/Live are not neighbours, but grouping by name still joins them. The file
  // in /y/Live stays apart, so the full folder decides the group while only its last part is
  // displayed.
  for (const char16_t* name : {u"/x/Live/a.mp3", u"/y/Live/b.mp3", u"/x/Live/c.mp3"}) playlist.AddEntry(name);
  playlist.EndUpdate();
  // The shared option is restored before the checks, because a failing ASSERT leaves the function
  // at once and would skip it.
  PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
  TZEPHPlaylistGroups* groups = playlist.GetGroups();
  ASSERT_EQ(groups->GetCount(), 2);
  EXPECT_EQ(groups->Get(0)->GetItems()->GetCount(), 2);
  EXPECT_EQ(groups->Get(1)->GetItems()->GetCount(), 1);
  for (Integer g = 0; g < 2; ++g) EXPECT_EQ(groups->Get(g)->GetDisplayText(), u"Live") << g;
}
