/*
 * Checks the playback queue provider, which publishes a status text and information on the next
 * track. A subclass stands in for a real queue: the tests push the status and the next track into
 * it and read both back through the binding services. Attached clients show which changes are
 * announced and which are held back while the provider is disabled. Real playlist entries serve as
 * next tracks, so that their deletion can be followed.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.PlaybackQueue.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

// Fed by the test; UpdateState counts its calls.
class TTestQueue : public TZSEProviderCustomPlaybackQueue {
  ZCL_CLASS(TTestQueue, TZSEProviderCustomPlaybackQueue)
 public:
  using TZSEProviderCustomPlaybackQueue::TZSEProviderCustomPlaybackQueue;
  // Called by the base class; counting is enough here, as the tests supply the data themselves.
  void UpdateState() override { ++Updates; }
  Integer Updates = 0;
};

class PlaybackQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before a playlist exists, since a test below expects DeleteEntry to free the entry.
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    Queue.reset(Create<TTestQueue>(nullptr));
  }
  String Status() { return Service<IZSEBindingServiceDataText>(Queue.get(), u"Status")->GetTextValue(); }
  String Next(const String& Template) {
    return Service<IZSEBindingServiceDataTextEx>(Queue.get(), u"NextTrackInfo")->GetValue(Template);
  }

  TOwned<TTestQueue> Queue{nullptr, &Free};
};

TEST_F(PlaybackQueue, EachServiceHasItsOwnClass) {
  EXPECT_EQ(
      ServiceClasses(Queue.get(), {u"NextTrackInfo", u"Status"}),
      (TNames{u"TZSEProviderCustomPlaybackQueueNextTrackService", u"TZSEProviderCustomPlaybackQueueStatusService"}));
}

TEST_F(PlaybackQueue, StatusText) {
  // A count of 0 means an unknown total and shows as a question mark. Position 0 or a disabled
  // queue gives no text at all.
  const struct {
    bool Enabled;
    Integer Position, Count;
    const Char* Text;
  } cases[] = {{true, 3, 10, u"3 / 10"}, {true, 3, 0, u"3 / ?"}, {true, 0, 10, u""}, {false, 3, 10, u""}};
  for (const auto& c : cases) {
    Queue->SetEnabled(c.Enabled);
    Queue->SetStatus(c.Position, c.Count);
    EXPECT_EQ(Status(), c.Text) << c.Position << " " << c.Count;
  }
}

// "Enabled" is published: a skin's script and the schema reach it by name.
TEST_F(PlaybackQueue, EnabledIsPublished) {
  PPropInfo prop = GetPropInfo(Queue.get(), u"Enabled");
  ASSERT_NE(prop, nullptr);
  // Boolean properties are ordinals to the type information, so 1 is True.
  SetOrdProp(Queue.get(), prop, 1);
  EXPECT_TRUE(Queue->GetEnabled());
}

TEST_F(PlaybackQueue, FirstClientUpdatesAndEnablingAnnouncesAll) {
  TAttached client(Queue.get());
  // Attaching the first client makes the provider fetch its state once.
  EXPECT_EQ(Queue->Updates, 1);
  Queue->SetStatus(1, 2);
  EXPECT_TRUE(client.Take().empty());  // disabled: not announced
  Queue->SetEnabled(true);
  // Searched by name rather than compared as a list, so the order and further names do not matter.
  const TNames names = client.Take();
  EXPECT_NE(std::find(names.begin(), names.end(), u"Status"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"NextTrackInfo"), names.end());
}

TEST_F(PlaybackQueue, NextTrackIsAWeakLink) {
  TZEPHPlaylistStorage playlist;
  TZEPHPlaylistItem* first = playlist.AddEntry(u"/m/a.mp3");
  TZEPHPlaylistItem* second = playlist.AddEntry(u"/m/b.mp3");
  Queue->SetEnabled(true);
  TAttached client(Queue.get());
  client.Take();
  Queue->SetNextTrack(second);
  EXPECT_EQ(client.Take(), TNames{u"NextTrackInfo"});
  // The index counts from 0 within the playlist, so the second entry has 1.
  EXPECT_EQ(Queue->GetNextTrackIndex(), 1);
  EXPECT_EQ(Next(u"%FileName"), u"b");
  // Setting the same entry again is no change and stays silent.
  Queue->SetNextTrack(second);
  EXPECT_TRUE(client.Take().empty());

  // The freed entry is forgotten: an entry made afterwards, wherever it lands, is a new one.
  playlist.DeleteEntry(second, false);
  EXPECT_EQ(Queue->GetNextTrack(), nullptr);
  TZEPHPlaylistItem* third = playlist.AddEntry(u"/m/c.mp3");
  Queue->SetNextTrack(third);
  EXPECT_EQ(client.Take(), TNames{u"NextTrackInfo"});
  EXPECT_EQ(Next(u"%FileName"), u"c");

  Queue->SetNextTrack(nullptr);
  // Without a next track the index is -1 and the text is empty.
  EXPECT_EQ(Queue->GetNextTrackIndex(), -1);
  EXPECT_EQ(Service<IZSEBindingServiceDataText>(Queue.get(), u"NextTrackInfo")->GetTextValue(), u"");
  Queue->SetNextTrack(first);
  // Disabling hides the text but keeps the link, so the entry is still there afterwards.
  Queue->SetEnabled(false);
  EXPECT_EQ(Next(u""), u"");
  EXPECT_EQ(Queue->GetNextTrack(), first);
}

}  // namespace
