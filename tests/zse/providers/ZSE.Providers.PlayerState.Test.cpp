/*
 * Checks the player state provider, which turns the player's position, duration, selection and
 * playback state into binding services, and the seek action's short seeking state. A test player
 * holds the properties and records what is written to it, while core messages play the part of the
 * player's events. Times are in seconds on the player's side, but the seek bar, markers and
 * selection use percent of the duration. The provider works in both directions, so the tests also
 * check that a position reported by the player is not sent back to it.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.PlayerState.h"

namespace {

struct TPlayerStateTest : TPlayerFixture {
  // The properties are set before the provider is created, so it finds them in place without an
  // event.
  TOwned<TZSEProviderPlayerState> NewProvider(Single Position, Single Duration) {
    Player->SetFloat(ZEPH_PROP_POSITION, Position);
    Player->SetFloat(ZEPH_PROP_DURATION, Duration);
    return TOwned<TZSEProviderPlayerState>(Create<TZSEProviderPlayerState>(nullptr), &Free);
  }
  static String Text(TZSEProviderPlayerState* P, const String& Name) {
    return Service<IZSEBindingServiceDataText>(P, Name)->GetTextValue();
  }
  static Integer Int(TZSEProviderPlayerState* P, const String& Name) {
    return Service<IZSEBindingServiceDataInteger>(P, Name)->GetIntegerValue();
  }
};

}  // namespace

TEST_F(TPlayerStateTest, PositionDurationAndRemainingTimes) {
  // Halves round up: the duration 200.5 shows as 201 s, or 3:21, and the remaining 200.5 - 83 =
  // 117.5 as 118 s, or 1:58.
  auto state = NewProvider(83, 200.5f);
  EXPECT_EQ(Service<IZSEBindingServiceHint>(state.get(), u"TrackPosition")->GetHint(), u"1:23 (-1:58) / 3:21");
  EXPECT_EQ(Int(state.get(), u"TrackPosition"), 83);
  EXPECT_EQ(Int(state.get(), u"TrackPositionRemaining"), -118);
  EXPECT_EQ(Text(state.get(), u"TrackPositionRemaining"), u"-00:01:58");
  EXPECT_EQ(Text(state.get(), u"TrackDuration"), u"00:03:21");
  // The seek bar itself gives no hint; its texts are the times.
  EXPECT_EQ(Service<IZSEBindingServiceHint>(state.get(), u"Action")->GetHint(), u"");

  // The player's countdown setting is answered by the provider; executing the position toggles it.
  Service<IZSEBindingServiceAction>(state.get(), u"TrackPosition")->Execute();
  // With the countdown on the two services trade places: the position gives -118 and the remaining
  // time 83. The core property reads true as -1.
  EXPECT_TRUE(state->GetCountdownTime());
  EXPECT_EQ(Int(state.get(), u"TrackPosition"), -118);
  EXPECT_EQ(Int(state.get(), u"TrackPositionRemaining"), 83);
  EXPECT_EQ(CorePropertyGetInt(ZEPH_PROP_REMAINING_TIME, 5), -1);
}

TEST_F(TPlayerStateTest, WithoutATrackTheSeekBarIsNotUsable) {
  // A duration of 0 means no track. Percentages cannot be formed then, so the bar is not
  // accessible and has no value text or markers.
  auto state = NewProvider(0, 0);
  EXPECT_FALSE(Service<IZSEBindingServiceAccessibility>(state.get(), u"Action")->GetAccessible());
  EXPECT_EQ(Service<IZSEBindingServiceActionSlider>(state.get(), u"Action")->GetValueText(50), u"");
  EXPECT_EQ(state->GetPosition(), 0);
  EXPECT_EQ(Int(state.get(), u"TrackDuration"), 0);
  std::vector<Single> markers;
  EXPECT_FALSE(Service<IZSEBindingServiceDataMarkers>(state.get(), u"TrackSelection")->GetMarkers(markers));
}

TEST_F(TPlayerStateTest, SeekingWritesThePositionAndReportsAreNotWrittenBack) {
  auto state = NewProvider(10, 200);
  Player->Writes.clear();
  // The slider works in percent: 50 of 200 s writes position 100 to the player.
  Service<IZSEBindingServiceActionSlider>(state.get(), u"Action")->SetPosition(50);
  EXPECT_FLOAT_EQ(Player->GetFloat(ZEPH_PROP_POSITION), 100);
  Player->Writes.clear();
  // The test's own SetFloat is not recorded in Writes; an entry after this could only come from
  // the provider echoing the report.
  Player->SetFloat(ZEPH_PROP_POSITION, 120);
  CoreSendMessage(ZEPH_EVENT_POSITION_CHANGED, 0, nullptr);
  EXPECT_FLOAT_EQ(state->GetPosition(), 120);
  EXPECT_TRUE(Player->Writes.empty());
}

TEST_F(TPlayerStateTest, TrackStartCountsAnEarlyPositionAsZeroAndRefillsMarkers) {
  auto state = NewProvider(30, 320);
  // The provider asks for its marks through this callback. They are added out of order on purpose,
  // and one bookmark shares its time with the chapter.
  state->OnGetBookmarks = [](TObject*, TZSEPlayerPositionMarkers* Bookmarks, TZSEPlayerPositionMarkers* Chapters) {
    Bookmarks->Add(160.7f, u"late");
    Bookmarks->Add(33, u"early");
    Chapters->Add(33, u"Intro");
  };
  TAttached client(state.get());
  // Just after a start the player may already be a little way in; 0.5 s is taken as 0.
  Player->SetFloat(ZEPH_PROP_POSITION, 0.5f);
  CoreSendMessage(ZEPH_EVENT_TRACK_STARTED, 0, nullptr);
  EXPECT_EQ(state->GetPosition(), 0);
  // The start is announced last, after the provider's other changes.
  EXPECT_EQ(client.Take().back(), u"OnTrackStarted");

  auto markers = Service<IZSEBindingServiceDataMarkers>(state.get(), u"TrackSelection");
  std::vector<Single> positions;
  ASSERT_TRUE(markers->GetMarkers(positions));
  // Bookmarks and chapters come out as one sorted list of percentages: 33 / 320 is 10.3125. The
  // 160.7 counts as whole seconds, 160 / 320 = 50, which is why its hint says 2:40.
  EXPECT_EQ(positions, (std::vector<Single>{10.3125f, 10.3125f, 50}));
  // A percent is looked up in the unsorted list: both equal marks name the bookmark.
  EXPECT_EQ(markers->GetMarkerHint(0), u"0:33 (-4:47) / 5:20\r\nearly");
  EXPECT_EQ(markers->GetMarkerHint(1), markers->GetMarkerHint(0));
  EXPECT_EQ(markers->GetMarkerHint(2), u"2:40 (-2:40) / 5:20\r\nlate");
  // There are three markers, so index 3 is past the end and gives an empty hint.
  EXPECT_EQ(markers->GetMarkerHint(3), u"");
}

TEST_F(TPlayerStateTest, ChaptersFollowThePositionAndAreSentOnce) {
  auto state = NewProvider(0, 320);
  state->OnGetBookmarks = [](TObject*, TZSEPlayerPositionMarkers*, TZSEPlayerPositionMarkers* Chapters) {
    Chapters->Add(60, u"Two");
    Chapters->Add(0, u"One");
  };
  // Registering by name gives the number under which the provider sends, so the hook can pick out
  // its messages.
  const Cardinal message = TZEPHCore::Instance()->GetDispatcher()->RegisterMessage(u"prvPlayingFileInfo.UpdateChapter");
  std::vector<String> sent;
  THooked hook([&](Cardinal Message, Integer, void* Param2, HRESULT&) {
    // Param2 points to the sender's string; a copy is kept, as the pointer serves only during the
    // call.
    if (Message == message) sent.push_back(*static_cast<String*>(Param2));
  });
  state->UpdateMarkers();
  state->SetChapter(0);
  state->SetPosition(90);
  state->SetPosition(100);
  state->SetChapter(-1);
  // Position 0 lies in One. Both 90 and 100 lie in Two, which starts at 60, so its name goes out
  // once. Chapter -1 means none and sends an empty text.
  EXPECT_EQ(sent, (std::vector<String>{u"One", u"Two", u""}));
}

TEST_F(TPlayerStateTest, SelectionRangeAndHint) {
  auto state = NewProvider(0, 200);
  auto selection = Service<IZSEBindingServiceDataRange>(state.get(), u"TrackSelection");
  auto hint = Service<IZSEBindingServiceHint>(state.get(), u"TrackSelection");
  Single start, finish;
  // Start and end in seconds. An end before the start is not a range yet, so the hint shows the
  // start and leaves the end open.
  Single pair[2] = {10, 5};
  CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, ZEPH_PROP_SELECTION, pair);
  EXPECT_FALSE(selection->GetRange(start, finish));
  EXPECT_EQ(hint->GetHint(), u"0:10 (-3:10) / 3:20 - ???");
  pair[1] = 50;
  CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, ZEPH_PROP_SELECTION, pair);
  ASSERT_TRUE(selection->GetRange(start, finish));
  // In percent of the 200 s: 10 / 200 is 5 and 50 / 200 is 25.
  EXPECT_FLOAT_EQ(start, 5);
  EXPECT_FLOAT_EQ(finish, 25);
  // A negative start means there is no selection, and the hint disappears.
  pair[0] = -1;
  CoreSendMessage(ZEPH_EVENT_PROPERTY_CHANGED, ZEPH_PROP_SELECTION, pair);
  EXPECT_EQ(hint->GetHint(), u"");
}

TEST_F(TPlayerStateTest, PlaybackStateFromTheEvent) {
  auto state = NewProvider(0, 0);
  // The event's parameter and the published State number these differently: 1 and 2 change places,
  // 0 stays.
  const std::pair<Integer, Integer> cases[] = {{2, 1}, {1, 2}, {0, 0}};
  for (auto [param, value] : cases) {
    CoreSendMessage(ZEPH_EVENT_STATE_CHANGED, param, nullptr);
    EXPECT_EQ(Int(state.get(), u"State"), value);
  }
}

TEST_F(TPlayerFixture, SeekActionShowsSeekingUntil250msAfterTheLastSeek) {
  TOwned<TZSESeekForwardAction> action(Create<TZSESeekForwardAction>(nullptr), &Free);
  // Reports a new position while the action is executing; that is how the action knows the seek
  // for its own.
  action->SetOnExecute([](TObject*) { CoreNotifyPropertyChangedFloat(ZEPH_PROP_POSITION, 1); });
  // Each seek restarts the 250 ms. They come at 0, 100 and 200 ms, so at 300 and 400 the action
  // still shows seeking, and at 460, which is 260 ms after the last, it has stopped.
  for (int i = 0; i < 3; ++i) {
    action->Execute();
    EXPECT_EQ(action->GetStateIndex(), 1);
    Advance(100);
  }
  EXPECT_EQ(action->GetStateIndex(), 1);
  Advance(100);  // 200 ms after the third
  EXPECT_EQ(action->GetStateIndex(), 1);
  Advance(60);
  EXPECT_EQ(action->GetStateIndex(), 0);
  // A position reported from elsewhere is no seek of this action.
  NotifyFloat(ZEPH_PROP_POSITION, 3);
  EXPECT_EQ(action->GetStateIndex(), 0);
  action->Execute();
  // A change of the playback state ends seeking at once, without waiting out the 250 ms.
  CoreSendMessage(ZEPH_EVENT_STATE_CHANGED, 0, nullptr);
  EXPECT_EQ(action->GetStateIndex(), 0);
}

TEST_F(TPlayerStateTest, NoPlayingPlaylistGivesNoPlaylistTimes) {
  auto state = NewProvider(0, 0);
  // Read by name, as a published property would be from outside.
  EXPECT_EQ(GetPropValue(state.get(), u"PlaylistDuration").AsInt64(), 0);
  EXPECT_EQ(state->GetPlaylistPosition(), 0);
  EXPECT_FALSE(IsStoredProp(state.get(), u"PositionDefault"));  // -1: no default
}
