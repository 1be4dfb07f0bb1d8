/*
 * Drives playlists, entries, groups, queue items and preimages through the interfaces that plugins
 * see, and compares the answers with the storage objects behind them. The fixture has a controller
 * create a small grouped playlist, and each test asks for an adapter and then works with numbered
 * properties and result codes. An adapter can outlive its object, so the tests keep adapters after
 * deleting what they stand for and expect an error code. Calls from a worker thread are expected
 * to be refused.
 */
#include "zeph/playlists/ZEPH.Playlists.Service.Adapters.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "rtl/RTL.Strings.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"

namespace {
// Collects the flags of each change notification in order of arrival, as the plugin receives them.
// It is reference counted, so it is created with Create and held by an IPtr.
class TPluginListener : public TInterfacedObject, public IZEPHPlaylistListener {
  RTL_INTERFACES(TInterfacedObject, IZEPHPlaylistListener)
 public:
  void Activated(IZEPHPlaylist*) override {}
  void Changed(IZEPHPlaylist*, Cardinal Flags) override { Flags_.push_back(Flags); }
  void Removed(IZEPHPlaylist*) override {}
  std::vector<Cardinal> Flags_;
};

// Three entries in two album groups: b and a under One, c under Two. The tests rely on these
// counts and positions.
struct PlaylistAdapters : ::testing::Test {
  void SetUp() override {
    // These options belong to the common settings shared by all playlists, so TearDown has to put
    // both back or later tests would run with them off.
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
    Playlist = Controller.NewPlaylist(u"Adapters", true);
    TZEPHPlaylistSettings* settings = Playlist->GetSettings();
    // While grouping is inherited, the common template and flags apply. With it off, the two
    // groups come from this playlist's own %Album template.
    settings->SetFlag(zpsfInheritGrouping, false);
    settings->SetGroupFormatLine(u"%Album");
    settings->SetFlag(zpsfGrouping, true);
    // Album and artist are set only after AddEntry returns, so the bracket makes the whole batch,
    // fields included, one update.
    Playlist->BeginUpdate();
    for (const char16_t* name : {u"b", u"a", u"c"}) {
      TZEPHPlaylistItem* entry = Playlist->AddEntry(String(u"/m/") + name + u".mp3");
      entry->SetAlbum(String(name) == u"c" ? u"Two" : u"One");
      entry->SetValue(fitArtist, String(u"Artist ") + name);
    }
    Playlist->EndUpdate();
  }
  // Joins the file names in playlist order into one string, so a single comparison covers the
  // position of every entry.
  String Order() const {
    String r;
    for (Integer i = 0; i < Playlist->GetItems()->GetCount(); ++i)
      r += zcExtractFileName(Playlist->GetItems()->Get(i)->GetFileName());
    return r;
  }
  void TearDown() override {
    Controller.ClosePlaylist(Playlist, 2);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
  }
  TZEPHPlaylistController Controller;
  TZEPHPlaylistStorage* Playlist = nullptr;
};
}  // namespace

TEST_F(PlaylistAdapters, PlaylistMethodsAndChangeFlags) {
  IPtr<IZEPHPlaylist> playlist = TZEPHPlaylistAdapters::GetPlaylistAdapter(Playlist);
  ASSERT_NE(playlist, nullptr);
  EXPECT_EQ(playlist->GetItemCount(), 3);
  // The sort codes are checked against each other and not against a fixed order. Code 5 must give
  // another order than code 1, and code 4 must bring the order of code 1 back; a call that did
  // nothing would leave the order of 5 and fail.
  EXPECT_EQ(playlist->SortBy(1), S_OK);
  const String byOne = Order();
  EXPECT_EQ(playlist->SortBy(5), S_OK);
  EXPECT_NE(Order(), byOne);
  EXPECT_EQ(playlist->SortBy(4), S_OK);
  EXPECT_EQ(Order(), byOne);
  EXPECT_EQ(playlist->SortBy(10), E_INVALIDARG);
  // Indices run from 0 to 2 here, so 3 is the first one to be refused.
  EXPECT_EQ(playlist->DeleteAt(3), E_INVALIDARG);

  // Flags map one by one; 0x0400 reaches plugins as 520, and flags outside the table send nothing.
  struct Case {
    Word Storage;
    Cardinal Plugin;
  } cases[] = {{0x0001, 1}, {0x0008, 32}, {0x0020, 8}, {0x0400, 520}, {0x8001, 32769}, {0, 0}};
  // 520 is 512 + 8, so it contains the same 8 that 0x0020 maps to. 0x8001 carries two flags at
  // once and gives 32768 + 1.
  for (const Case& c : cases) EXPECT_EQ(TZEPHPlaylistStorageAdapter::MapChangeFlags(c.Storage), c.Plugin);
  IPtr<TPluginListener> listener(Create<TPluginListener>());
  EXPECT_EQ(playlist->AddListener(listener.get()), S_OK);
  // The change is raised inside a bracket, and the listener must get exactly one call, carrying
  // the mapped value and not 0x0400.
  Playlist->BeginUpdate();
  Playlist->Changed(0x0400);
  Playlist->EndUpdate();
  EXPECT_EQ(listener->Flags_, std::vector<Cardinal>{520});
  EXPECT_EQ(playlist->RemoveListener(listener.get()), S_OK);

  // Property 2 reads 1 for a read-only playlist; 50 is the focused entry's index.
  IPtr<IZEPHPlaylistProperties> properties;
  ASSERT_TRUE(Supports(playlist, properties));
  Integer value = 0;
  Playlist->SetReadOnly(true);
  EXPECT_EQ(properties->GetValueAsInt32(2, value), S_OK);
  EXPECT_EQ(value, 1);
  Playlist->SetReadOnly(false);
  EXPECT_EQ(properties->GetValueAsInt32(99, value), E_INVALIDARG);
  IPtr<IZEPHString> text;
  // Nothing was stored under this key, and the lookup reports that as a failure instead of
  // returning an empty text.
  EXPECT_EQ(properties->GetCustomValue(IPtr<IZEPHString>(Create<TZEPHStringAdapter>(u"never")).get(), text), E_FAIL);
}

TEST_F(PlaylistAdapters, EntriesAndGroupsThroughTheirAdapters) {
  IPtr<IZEPHPlaylist> playlist = TZEPHPlaylistAdapters::GetPlaylistAdapter(Playlist);
  ASSERT_EQ(playlist->GetGroupCount(), 2);
  IPtr<IZEPHPlaylistGroup> group;
  ASSERT_EQ(playlist->GetGroup(0, IZEPHPlaylistGroup::IID, reinterpret_cast<void**>(&group)), S_OK);
  // GetGroup wrote the pointer straight into the smart pointer together with a reference for the
  // caller. Passing it through detach and Adopt keeps that one reference without counting it
  // twice.
  group = IPtr<IZEPHPlaylistGroup>::Adopt(group.detach());
  const Integer count = group->GetItemCount();
  EXPECT_EQ(count, 2);
  void* none = nullptr;
  // The group has two entries at 0 and 1, so its count is the first index out of range.
  EXPECT_EQ(group->GetItem(count, IZEPHPlaylistItem::IID, &none), E_INVALIDARG);

  TZEPHPlaylistItem* second = Playlist->GetItems()->Get(1);
  IPtr<IZEPHPlaylistItem> item = TZEPHPlaylistAdapters::GetItemAdapter(second);
  ASSERT_NE(item, nullptr);
  // The same adapter comes back for the same entry.
  EXPECT_EQ(TZEPHPlaylistAdapters::GetItemAdapter(second), item);
  void* raw = nullptr;
  ASSERT_EQ(item->GetValueAsObject(2, IZEPHFileInfoInternal::IID, &raw), S_OK);
  // The raw pointer arrives with a reference that belongs to the caller; Adopt takes it over so
  // that it is released once.
  auto info = IPtr<IZEPHFileInfoInternal>::Adopt(static_cast<IZEPHFileInfoInternal*>(raw));
  // The position counts from 1 and spans the whole playlist: the entry at index 1 reads as 2 of 3,
  // although its group holds only two entries.
  EXPECT_EQ(info->GetIndex(), 2);
  EXPECT_EQ(info->GetTotal(), 3);
  Integer value = 0;
  EXPECT_EQ(item->GetValueAsInt32(5, value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(item->GetValueAsInt32(99, value), E_INVALIDARG);
  // Writing through the adapter changes the entry itself, which the next line reads directly.
  EXPECT_EQ(item->SetValueAsInt32(7, 0), S_OK);
  EXPECT_FALSE(second->GetSwitch());

  // Off the main thread the call is refused; after the entry is gone the adapter answers E_HANDLE.
  HRESULT fromWorker = S_OK;
  // The join comes before the result is read, so the worker has finished writing it. The variable
  // starts as S_OK, so the refusal can only come from the call.
  std::thread([&] { fromWorker = item->GetValueAsInt32(5, value); }).join();
  EXPECT_EQ(fromWorker, E_ACCESSDENIED);
  // The entry is freed here while item still holds its adapter. The pointer second must not be
  // used from this line on.
  Playlist->DeleteEntry(second, false);
  EXPECT_EQ(item->GetValueAsInt32(5, value), E_HANDLE);
}

TEST_F(PlaylistAdapters, QueueItemOffsetAndEntry) {
  IPtr<TZEPHPlaybackQueueItem> item(Create<TZEPHPlaybackQueueItem>());
  Double offset = 0;
  Single seconds = 0;
  EXPECT_EQ(item->GetValueAsFloat(2, offset), S_OK);
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(item->SetValueAsFloat(2, 2.5), S_OK);
  EXPECT_EQ(item->GetValueAsFloat(2, offset), S_OK);
  EXPECT_EQ(offset, 2.5);
  EXPECT_EQ(item->GetOffset(seconds), S_OK);
  // Writing -1 takes the offset away. It is the value a new item shows in property 2, and
  // GetOffset answers it with E_NOTIMPL where it succeeded for 2.5.
  item->SetOffset(-1, S_OK);
  EXPECT_EQ(item->GetOffset(seconds), E_NOTIMPL);

  TZEPHPlaylistItem* entry = Playlist->GetItems()->Get(0);
  EXPECT_EQ(item->GetEntryInterface().get(), nullptr);
  // Queried as a file-information holder, the item answers its entry's record.
  IPtr<IZBLFileInfo> info;
  // The interface is obtained once, before an entry is set. It looks the entry up at each call, so
  // it gives null now and the entry after SetEntry.
  ASSERT_TRUE(Supports(static_cast<IZEPHPlaybackQueueItem*>(item.get()), info));
  EXPECT_EQ(info->GetFileInfo(), nullptr);
  item->SetEntry(entry, Playlist);
  EXPECT_EQ(item->GetEntry(), entry);
  EXPECT_EQ(info->GetFileInfo(), entry);
  // Through the internal interface the entry's plugin view is the entry's adapter.
  IPtr<IZEPHPlaybackQueueItemInternal> internal(item.get());
  IPtr<IZEPHPlaylistItem> view = internal->GetEntryInterface();
  ASSERT_NE(view.get(), nullptr);
  EXPECT_EQ(view.get(), TZEPHPlaylistAdapters::GetItemAdapter(entry).get());
  // A string object is not a playlist entry, so the write is refused and the item keeps the entry
  // it had.
  EXPECT_EQ(item->SetValueAsObject(1, IPtr<IZEPHString>(Create<TZEPHStringAdapter>(u"x")).get()), E_NOINTERFACE);
  EXPECT_EQ(item->GetEntry(), entry);
  // A freed entry reads as none.
  Playlist->DeleteEntry(entry, false);
  EXPECT_EQ(item->GetEntry(), nullptr);
}

TEST_F(PlaylistAdapters, PreimagesThroughTheirAdapters) {
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  ASSERT_TRUE(TZEPHPlaylistPreimageRepository::FindFactory(u"TZEPHPlaylistBasedPreimage", factory));
  auto* based = static_cast<TZEPHPlaylistBasedPreimage*>(factory->CreatePreimage());
  based->SetURI(u"http://host/list.m3u");
  // The playlist takes the preimage over and frees it when it is replaced, so the pointer based is
  // good only until property 60 is written further down.
  Playlist->SetPreimage(based);
  IPtr<IZEPHPlaylist> playlist = TZEPHPlaylistAdapters::GetPlaylistAdapter(Playlist);
  IPtr<IZEPHPlaylistProperties> properties;
  ASSERT_TRUE(Supports(playlist, properties));
  void* raw = nullptr;
  ASSERT_EQ(properties->GetValueAsObject(60, IZEPHPlaylistPreimage::IID, &raw), S_OK);
  auto preimage = IPtr<IZEPHPlaylistPreimage>::Adopt(static_cast<IZEPHPlaylistPreimage*>(raw));
  ASSERT_EQ(preimage->GetValueAsObject(100, IZEPHString::IID, &raw), S_OK);
  EXPECT_EQ(PluginStringText(IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(raw)).get()), u"http://host/list.m3u");
  Integer value = 0;
  EXPECT_EQ(preimage->SetValueAsInt32(2, 1), S_OK);
  EXPECT_EQ(preimage->GetValueAsInt32(2, value), S_OK);
  EXPECT_EQ(value, 1);  // AutoSyncOnChanges, although an address is never watched
  // Reset leaves AutoSyncOnChanges as it was.
  EXPECT_EQ(preimage->Reset(), S_OK);
  EXPECT_EQ(based->GetURI(), u"");
  EXPECT_TRUE(based->GetAutoSyncOnChanges());
  EXPECT_EQ(preimage->GetValueAsInt32(3, value), S_OK);
  EXPECT_EQ(value, 1);

  // A folders preimage: its folders through the plugin interface, refused off the main thread.
  properties->SetValueAsObject(60, IPtr<IZEPHString>(Create<TZEPHStringAdapter>(u"/music")).get());
  // The text just written to property 60 has become a preimage with one folder, so the same
  // property now answers the folders interface.
  ASSERT_EQ(properties->GetValueAsObject(60, IZEPHPlaylistPreimageFolders::IID, &raw), S_OK);
  auto folders = IPtr<IZEPHPlaylistPreimageFolders>::Adopt(static_cast<IZEPHPlaylistPreimageFolders*>(raw));
  EXPECT_EQ(folders->GetFolderCount(), 1);
  // Only index 0 exists. A bad folder index gives E_UNEXPECTED, unlike DeleteAt on a playlist,
  // which gives E_INVALIDARG.
  EXPECT_EQ(folders->DeleteFolder(5), E_UNEXPECTED);
  Integer fromWorker = 0;
  std::thread([&] { fromWorker = folders->GetFolderCount(); }).join();
  // The method returns a count and has no result code, so the refusal shows as -1, a number that
  // no real count can be.
  EXPECT_EQ(fromWorker, -1);
  // After the preimage is gone its adapter answers E_HANDLE.
  Playlist->SetPreimage(nullptr);
  EXPECT_EQ(folders->GetValueAsInt32(2, value), E_HANDLE);
}
