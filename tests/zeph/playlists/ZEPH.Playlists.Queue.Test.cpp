/*
 * Runs the playback queue without a player, on entries taken from playlists built in memory.
 * Entries go in through Add and leave through Remove, RemoveStorage or a report that one of them
 * has started. The mark text is the main probe: it shows the entry's first position, counted from
 * 1, with a plus sign when the entry is queued more than once.
 */
#include "zeph/playlists/ZEPH.Playlists.Queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class QueueRecorder : public TZCLUnknownObject, public IZEPHPlaylistQueueListener {
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistQueueListener)
 public:
  void ContentChanged() override { Log += "c"; }
  void StateChanged() override { Log += "s"; }
  std::string Log;
};
}  // namespace

TEST(PlaybackQueue, StartedItemLeavesTheQueueOnlyWhenTheQueueHandedItOut) {
  struct Case {
    const char* Name;
    bool FromQueue;
    bool First;
    bool Dequeued;
  };
  for (const Case& c : {Case{"queued first", true, true, true}, Case{"from the playlist", false, true, false},
                        Case{"queued, not first", true, false, false}}) {
    SCOPED_TRACE(c.Name);
    TZEPHPlaylistStorage playlist;
    TZEPHPlaylistItem* a = playlist.AddEntry(u"/a.mp3");
    TZEPHPlaylistItem* b = playlist.AddEntry(u"/b.mp3");
    TZEPHPlaylistQueue queue;
    // Entry a is queued twice so that its mark tells the outcomes apart: without the first copy
    // the queue is b, a and the mark reads [2], otherwise it stays [1+].
    queue.Add({a, b, a}, false);
    IPtr<IZEPHPlaybackQueueItemInternal> item(Create<TZEPHPlaybackQueueItem>());
    TObject* source = c.FromQueue ? static_cast<TObject*>(&queue) : static_cast<TObject*>(&playlist);
    item->SetEntry(c.First ? a : b, source);
    queue.ItemStarted(item.get());
    EXPECT_EQ(queue.GetMarkText(a), c.Dequeued ? u"[2]" : u"[1+]");
    // Taking the entry out also clears the item's source; in the other two cases the source stays
    // as set.
    EXPECT_EQ(item->IsSource(source), !c.Dequeued);
  }
}

TEST(PlaybackQueue, MarksOrderAndNotifications) {
  TZEPHPlaylistStorage playlist, other;
  TZEPHPlaylistItem* a = playlist.AddEntry(u"/a.mp3");
  TZEPHPlaylistItem* b = playlist.AddEntry(u"/b.mp3");
  TZEPHPlaylistItem* c = other.AddEntry(u"/c.mp3");
  TZEPHPlaylistQueue queue;
  QueueRecorder recorder;
  queue.AddListener(&recorder);
  queue.BeginUpdate();
  queue.EndUpdate();
  EXPECT_EQ(recorder.Log, "cs");  // the first bracket notifies even without a change

  queue.Add({c}, false);
  // With true the entries go to the front in the order given, so c becomes a, b, c.
  queue.Add({a, b}, true);
  EXPECT_EQ(queue.Items(0), a);
  EXPECT_EQ(queue.Items(1), b);
  EXPECT_EQ(queue.Items(2), c);
  EXPECT_EQ(queue.Items(3), nullptr);
  queue.Add({a}, false);
  EXPECT_EQ(queue.GetMarkText(a), u"[1+]");
  IPtr<IZEPHPlaybackQueueItemInternal> started(Create<TZEPHPlaybackQueueItem>());
  started->SetEntry(a, &queue);
  queue.ItemStarted(started.get());
  EXPECT_EQ(queue.GetMarkText(a), u"[3]");
  EXPECT_EQ(queue.GetMarkText(playlist.AddEntry(u"/d.mp3")), u"");

  recorder.Log.clear();
  // The queue is already enabled, so this call changes nothing and must not notify.
  queue.SetEnabled(true);
  EXPECT_EQ(recorder.Log, "");
  queue.SetEnabled(false);
  EXPECT_EQ(recorder.Log, "s");
  EXPECT_FALSE(queue.IsActive());

  // The queue holds b, c, a here. Adding b makes b, c, a, b, and Remove has to take out both
  // copies for IndexOf to give -1. Dropping the other playlist's c then leaves a alone.
  queue.Add({b}, false);
  queue.Remove(b, false);
  EXPECT_EQ(queue.IndexOf(b), -1);
  queue.RemoveStorage(&other);
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_EQ(queue.Items(0), a);
  // The recorder is declared after the queue and is destroyed before it, so it is detached while
  // both exist.
  queue.RemoveListener(&recorder);
}
