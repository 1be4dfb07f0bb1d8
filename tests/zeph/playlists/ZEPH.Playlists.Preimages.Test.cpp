/*
 * Exercises the sources a playlist can mirror: folders, another playlist file or address, a
 * plugin, and a test kind that fails on demand. Fixture tests typically hand a preimage to a
 * playlist, let its background run finish while serving main-thread calls, then compare the
 * entries by file name. Other checks push settings through XML, cloning or saved playlist files
 * and look at what comes back. The fixtures share process-wide state, namely known formats, common
 * settings and the factory repository, so what SetUp registers or switches must be undone in
 * TearDown.
 */
#include "zeph/playlists/ZEPH.Playlists.Preimages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.SyncObjs.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Folders.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Playlist.h"
#include "zeph/playlists/ZEPH.Playlists.Preimages.Plugins.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "support/LocalHttpServer.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {

// Builds the preimage through the repository, by class name, as loading from XML does. The result
// is a raw pointer the caller must place: tests wrap it in a unique_ptr or pass it to SetPreimage,
// after which they no longer free it.
TZEPHPlaylistFoldersPreimage* NewFolders() {
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  EXPECT_TRUE(TZEPHPlaylistPreimageRepository::FindFactory(u"TZEPHPlaylistFoldersPreimage", factory));
  return static_cast<TZEPHPlaylistFoldersPreimage*>(factory->CreatePreimage());
}

// Saves into a memory stream and copies the bytes out as text. The length comes from the stream's
// size, not from a terminator, so the string holds just what was written.
std::string Xml(TZEPHPlaylistCustomPreimage* Preimage) {
  TBytesStream stream;
  Preimage->SaveToStream(&stream);
  return std::string(reinterpret_cast<const char*>(stream.GetBytes().data()), static_cast<size_t>(stream.GetSize()));
}

// Gives each test a fresh temporary folder, a registered mp3 format and an empty playlist. Tests
// put their files below Folder, so removing that one tree cleans up everything they wrote.
struct FolderPlaylist : ::testing::Test {
  void SetUp() override {
    char pattern[] = "/tmp/zeph-preimage-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // may be copied to Folder only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    Mp3 = GetFileManager()->GetKnownFormats()->Register(u"MP3 test", u"*.mp3;", 0);
    // These options belong to the shared settings object, not to this playlist. TearDown sets both
    // to true, a fixed value rather than a remembered one, so a test that starts from other values
    // would not get them back.
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, false);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, false);
    Playlist = Controller.NewPlaylist(u"Folder", true);
  }
  void TearDown() override {
    // The playlist is closed first, while its format is still registered and its files still
    // exist; the folder is deleted last.
    Controller.ClosePlaylist(Playlist, 2);
    GetFileManager()->GetKnownFormats()->Unregister(Mp3);
    PlaylistCommonSettings()->SetOption(zpoAutoScanPlaylists, true);
    PlaylistCommonSettings()->SetOption(zpoAllowUndo, true);
    std::filesystem::remove_all(Folder);
  }
  // Name may contain subfolders, which are created on demand: "music/sub/c.mp3" makes both levels.
  // The content is a single letter, so tests can rely on names and locations but not on any audio
  // data.
  void Write(const std::string& Name) const {
    std::filesystem::create_directories(std::filesystem::path(Folder + "/" + Name).parent_path());
    std::ofstream(Folder + "/" + Name) << "x";
  }
  // Serves main-thread calls; with Step the manual clock runs on so that the watcher's timer fires.
  template <class F>
  static void ServeUntil(F&& Done, int Slices = 1000, UInt64 Step = 0) {
    // Nothing sets this event, so each wait ends through its timeout and serves queued main-thread
    // calls meanwhile. Running out of slices is not reported: the loop just returns, and the
    // caller has to check the state it waited for.
    TEvent never;
    for (int i = 0; i < Slices && !Done(); ++i) {
      Headless::RunUntilIdle();
      if (Step) Headless::Advance(Step);
      WaitForMainThreadServing({&never}, false, 5);
    }
  }
  // Adds a space after every name, the last one included. Two entries read "a.mp3 b.mp3 " and an
  // empty playlist reads as an empty string, so expected values need the trailing space.
  String Names() const {
    String r;
    for (Integer i = 0; i < Playlist->GetItems()->GetCount(); ++i)
      r += zcExtractFileName(Playlist->GetItems()->Get(i)->GetFileName()) + u" ";
    return r;
  }
  std::string Folder;
  TZEPHFileManagerKnownFormatInfo* Mp3 = nullptr;
  TZEPHPlaylistController Controller;
  TZEPHPlaylistStorage* Playlist = nullptr;
};

}  // namespace

// Needs no playlist: two preimages are compared directly, one filled by setters and one filled
// from the first one's XML.
TEST(PlaylistPreimages, FoldersXmlRoundTripsAndEqualityFollowsTheSettings) {
  std::unique_ptr<TZEPHPlaylistFoldersPreimage> a(NewFolders());
  a->GetPaths()->Add(u"/music/rock", true);
  a->GetPaths()->Add(u"/music/jazz", false);
  a->SetIgnoredExts(u"*.CUE;*.M3U;");
  a->SetAutoSyncOnStartup(true);
  a->SetSortingTemplate(u"%Artist");
  const std::string xml = Xml(a.get());
  // Some expected parts were never set explicitly: autoSyncOnChanges is written as 0 from its
  // default, and "/music/rock" comes out with a trailing delimiter. The stream is searched piece
  // by piece, so attribute order does not matter.
  for (const char* part : {"<preimage", "class=\"TZEPHPlaylistFoldersPreimage\"", "SortingTemplate=\"%Artist\"",
                           "<paths", "ignoredExts=\"*.CUE;*.M3U;\"", "autoSyncOnChanges=\"0\"",
                           "autoSyncOnStartup=\"1\"", "recursive=\"1\"", "/music/rock/"})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;

  std::unique_ptr<TZEPHPlaylistFoldersPreimage> b(NewFolders());
  TBytesStream stream(TBytes(xml.begin(), xml.end()));
  b->LoadFromStream(&stream);
  EXPECT_EQ(b->GetPaths()->GetCount(), 2);
  // Index 1 is the jazz folder, the one added as not recursive, so this checks both that the order
  // is kept and that the flag stays with its own path.
  EXPECT_FALSE(b->GetPaths()->GetRecursive(1));
  EXPECT_EQ(b->GetIgnoredExts(), u"*.CUE;*.M3U;");
  EXPECT_TRUE(b->GetAutoSyncOnStartup());
  EXPECT_TRUE(a->Equals(b.get()));
  // One differing setting is enough to break equality; the paths and the other options still match
  // here.
  b->SetSortingTemplate(u"%Title");
  EXPECT_FALSE(a->Equals(b.get()));
  std::unique_ptr<TZEPHPlaylistCustomPreimage> copy(a->Clone());
  EXPECT_TRUE(a->Equals(copy.get()));

  // An unknown class gives no preimage and no error.
  TZCLXMLDocument document;
  document.Add(u"preimage")->GetAttributes()->AddString(u"class", u"TSomethingElse");
  EXPECT_EQ(TZEPHPlaylistPreimageRepository::CreatePreimage(nullptr, &document, nullptr), nullptr);
  // A document with no preimage node at all takes the same quiet way out as an unknown class.
  TZCLXMLDocument none;
  EXPECT_EQ(TZEPHPlaylistPreimageRepository::CreatePreimage(nullptr, &none, nullptr), nullptr);
}

// Covers the full path from folder scan to playlist file and back.
TEST_F(FolderPlaylist, SynchronisesFromTheFoldersAndSurvivesSaving) {
  Write("music/b.mp3");
  Write("music/a.mp3");
  Write("music/sub/c.mp3");
  Write("music/notes.txt");
  TZEPHPlaylistFoldersPreimage* preimage = NewFolders();
  preimage->GetPaths()->Add(UTF8ToString(Folder + "/music"), true);
  // Assigning the preimage is enough to start the first run; no call to SynchronizePreimage is
  // needed. IsBusy drops once that run is over.
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return !preimage->IsBusy(); });
  // The order is not that of writing, since b.mp3 was created first. The file from the subfolder
  // is included because the path is recursive, and notes.txt is left out.
  EXPECT_EQ(Names(), u"a.mp3 b.mp3 c.mp3 ");
  EXPECT_EQ(Playlist->GetPreimageFolder(), UTF8ToString(Folder + "/music/"));

  // The playlist file keeps the preimage; a file without a known class loads none.
  Controller.SetStoragePath(UTF8ToString(Folder + "/lists"));
  std::filesystem::create_directories(Folder + "/lists");
  Playlist->SetModified(true);
  Playlist->Save();
  TZEPHPlaylistStorage* reopened = Controller.OpenPlaylist(Playlist->GetFileName(), false);
  auto* loaded = dynamic_cast<TZEPHPlaylistFoldersPreimage*>(reopened->GetPreimage());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetPaths()->GetPath(0), UTF8ToString(Folder + "/music/"));
  EXPECT_EQ(reopened->GetItems()->GetCount(), 3);
  Controller.ClosePlaylist(reopened, 2);
}

// Covers the case where the source folder and the base for relative paths coincide, so that the
// path relative to the base has nothing left in it and must still resolve to the folder on
// loading.
TEST_F(FolderPlaylist, AFolderSourceThatIsTheBaseFolderRoundTrips) {
  Write("music/a.mp3");
  Write("music/b.mp3");
  std::filesystem::create_directories(Folder + "/lists");
  TZEPHPlaylistFoldersPreimage* preimage = NewFolders();
  preimage->GetPaths()->Add(UTF8ToString(Folder + "/music"), false);
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return !preimage->IsBusy(); });
  ASSERT_EQ(Names(), u"a.mp3 b.mp3 ");
  // A list kept in the source folder itself, and a list elsewhere whose format records the
  // entries' folder as its base: either way the source folder is the base folder.
  for (const char* name : {"music/own.zephpl4", "lists/away.xspf"}) {
    SCOPED_TRACE(name);
    const String file = UTF8ToString(Folder + "/" + name);
    Playlist->SaveTo(file, false);
    std::ifstream in(Folder + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the XSPF file is checked for its text: with the base recorded in xml:base, music/a.mp3
    // shrinks to plain a.mp3. The other format is judged by what reopening gives.
    if (std::string(name).ends_with(".xspf")) {
      EXPECT_NE(bytes.find("xml:base="), std::string::npos);
      EXPECT_NE(bytes.find("<location>a.mp3</location>"), std::string::npos) << bytes;
    }
    TZEPHPlaylistStorage* reopened = Controller.OpenPlaylist(file, false);
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->EnsureLoaded());
    auto* loaded = dynamic_cast<TZEPHPlaylistFoldersPreimage*>(reopened->GetPreimage());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetPaths()->GetCount(), 1);
    // The delimiter is added before comparing, so the loaded path may come with or without it.
    EXPECT_EQ(zcIncludeTrailingPathDelimiter(loaded->GetPaths()->GetPath(0)), UTF8ToString(Folder + "/music/"));
    ASSERT_EQ(reopened->GetItems()->GetCount(), 2);
    // Checks the entries as well as the source: b.mp3 must resolve to its full path under music,
    // even when the list itself lies in lists.
    EXPECT_EQ(reopened->GetItems()->Get(1)->GetFileName(), UTF8ToString(Folder + "/music/b.mp3"));
    Controller.ClosePlaylist(reopened, 2);
  }
}

// Follows a playlist through a cancelled run, the folder shortcut and a missing folder, with the
// content of one step being the start of the next.
TEST_F(FolderPlaylist, FreeingThePreimageDuringARunKeepsTheContent) {
  // The number of files makes it likely that the scan is still under way when the preimage is
  // taken away a few lines later.
  for (int i = 0; i < 300; ++i) Write("many/" + std::to_string(i) + ".mp3");
  Playlist->AddEntry(u"/kept.mp3");
  TZEPHPlaylistFoldersPreimage* preimage = NewFolders();
  preimage->GetPaths()->Add(UTF8ToString(Folder + "/many"), true);
  Playlist->SetPreimage(preimage);
  Playlist->SetPreimage(nullptr);  // waits for the running task
  // The manually added entry is still there and none of the 300 files is, so a run that loses its
  // preimage must not deliver its result.
  EXPECT_EQ(Names(), u"kept.mp3 ");
  // Setting a folder path creates a folders preimage behind the scenes, and setting an empty path
  // removes it again.
  Playlist->SetPreimageFolder(UTF8ToString(Folder + "/many"));
  ASSERT_NE(dynamic_cast<TZEPHPlaylistFoldersPreimage*>(Playlist->GetPreimage()), nullptr);
  Playlist->SetPreimageFolder(String());
  EXPECT_EQ(Playlist->GetPreimage(), nullptr);

  TZEPHPlaylistFoldersPreimage* broken = NewFolders();
  broken->GetPaths()->Add(UTF8ToString(Folder + "/missing"), true);
  Playlist->SetPreimage(broken);
  ServeUntil([&] { return !broken->IsBusy(); });
  // This run counts as successful with an empty result, so it also clears kept.mp3. Contrast
  // AFailedGatheringLeavesThePlaylistAsItWas, where an exception keeps the content.
  EXPECT_EQ(Playlist->GetItems()->GetCount(), 0);  // a folder that does not exist holds no files
}

// After the first run nothing here asks for a synchronisation; the second file has to arrive
// through the folder watcher alone.
TEST_F(FolderPlaylist, AWatchedFolderResynchronisesOnANewFile) {
  Write("watched/a.mp3");
  TZEPHPlaylistFoldersPreimage* preimage = NewFolders();
  preimage->GetPaths()->Add(UTF8ToString(Folder + "/watched"), true);
  preimage->SetAutoSyncOnChanges(true);
  Playlist->SetPreimage(preimage);
  EXPECT_TRUE(preimage->IsAutoSync());
  // While the preimage synchronises by itself, the playlist refuses editing.
  EXPECT_FALSE(Playlist->CanEdit());
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 1 && !preimage->IsBusy(); });
  ASSERT_EQ(Playlist->GetItems()->GetCount(), 1);
  Write("watched/b.mp3");
  // The step of 100 moves the manual clock in every slice. Without it the watcher's timer would
  // not come due, and the wait would run out with one entry. The first wait needs no step, as that
  // run does not depend on the timer.
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 2; }, 1000, 100);
  EXPECT_EQ(Names(), u"a.mp3 b.mp3 ");
}

namespace {
// Counterpart of NewFolders with the source already set. URI may be a file path or an http
// address, and the caller places the returned pointer in the same way.
TZEPHPlaylistBasedPreimage* NewPlaylistBased(const std::string& URI) {
  TZEPHPlaylistPreimageFactory* factory = nullptr;
  EXPECT_TRUE(TZEPHPlaylistPreimageRepository::FindFactory(u"TZEPHPlaylistBasedPreimage", factory));
  auto* preimage = static_cast<TZEPHPlaylistBasedPreimage*>(factory->CreatePreimage());
  preimage->SetURI(UTF8ToString(URI));
  return preimage;
}
}  // namespace

// The list names b.mp3 before a.mp3, the reverse of what a folder scan would give, so the expected
// order can only come from the list. The title Bee is likewise taken from its EXTINF line.
TEST_F(FolderPlaylist, APlaylistFileIsMirroredInItsOwnOrder) {
  Write("src/a.mp3");
  Write("src/b.mp3");
  std::ofstream(Folder + "/src/list.m3u") << "#EXTM3U\n#EXTINF:7,Bee\nb.mp3\na.mp3\n";
  TZEPHPlaylistBasedPreimage* preimage = NewPlaylistBased(Folder + "/src/list.m3u");
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 2 && !preimage->IsBusy(); });
  EXPECT_EQ(Names(), u"b.mp3 a.mp3 ");
  EXPECT_EQ(Playlist->GetItems()->Get(0)->GetTitle(), u"Bee");

  // Stored with the playlist and read back; without "URI" it is empty and never synchronises.
  const std::string xml = Xml(preimage);
  EXPECT_NE(xml.find("<URI>"), std::string::npos) << xml;
  std::unique_ptr<TZEPHPlaylistCustomPreimage> copy(preimage->Clone());
  EXPECT_TRUE(copy->IsEqual(preimage));
  TZCLXMLDocument document;
  // CreatePreimage looks for the preimage node below the node it is given. Here that is root,
  // while the folder test passes the document itself because its preimage node sits at the top.
  document.Add(u"root")->Add(u"preimage")->GetAttributes()->AddString(u"class", u"TZEPHPlaylistBasedPreimage");
  std::unique_ptr<TZEPHPlaylistCustomPreimage> bare(
      TZEPHPlaylistPreimageRepository::CreatePreimage(nullptr, document.GetNode(0), nullptr));
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(bare->IsEmpty());
}

TEST_F(FolderPlaylist, AnAddressIsDownloadedAndAFailedDownloadChangesNothing) {
  // The handler reads this by reference for each request, so changing it later switches the server
  // from a valid list to an error without restarting it. It is atomic because requests may be
  // answered on another thread.
  std::atomic<int> status{200};
  TLocalHttpServer server([&](const THttpTestRequest&) {
    THttpTestResponse r;
    r.Status = status;
    if (r.Status != 200) r.Reason = "Not Found";
    r.Body = r.Status == 200 ? "#EXTM3U\r\nsong.mp3\r\nhttp://other/x.mp3\r\n" : "missing";
    return r;
  });
  const std::string address = server.Url("/lists/radio.m3u");
  TZEPHPlaylistBasedPreimage* preimage = NewPlaylistBased(address);
  preimage->SetAutoSyncOnChanges(true);
  // Addresses are never watched.
  EXPECT_FALSE(preimage->IsAutoSync());
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 2 && !preimage->IsBusy(); });
  ASSERT_EQ(Playlist->GetItems()->GetCount(), 2);
  // A relative entry is resolved against the address of the list: song.mp3 in /lists/radio.m3u
  // becomes /lists/song.mp3 on the same server.
  EXPECT_EQ(Playlist->GetItems()->Get(0)->GetFileName(), UTF8ToString(server.Url("/lists/song.mp3")));

  status = 404;
  // Since an address is not watched, a new download has to be requested explicitly.
  Playlist->SynchronizePreimage();
  // Not being busy could also be true before the second run has begun. Counting two requests, one
  // for each run, shows that the failing download really reached the server.
  ServeUntil([&] { return !preimage->IsBusy() && server.Requests().size() == 2; });
  ServeUntil([&] { return !preimage->IsBusy(); });
  EXPECT_EQ(Playlist->GetItems()->GetCount(), 2);
}

namespace {
// A plugin's preimage as the plugin interface sees it.
class TTestPluginPreimage : public TInterfacedObject,
                            public IZEPHPlaylistPreimage,
                            public IZEPHPlaylistPreimageFilesSource {
  RTL_INTERFACES(TInterfacedObject, IZEPHPlaylistPreimage, IZEPHPlaylistPreimageFilesSource)
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  HRESULT Reset() override { return S_OK; }
  HRESULT GetValueAsFloat(Integer, Double&) override { return E_NOTIMPL; }
  // Only IDs 2 and 3 are answered: 2 returns the AutoSync field and 3 returns 1. Any other ID is
  // refused, with Value still set to 0.
  HRESULT GetValueAsInt32(Integer ID, Integer& Value) override {
    Value = ID == 2 ? AutoSync : ID == 3 ? 1 : 0;
    return ID == 2 || ID == 3 ? S_OK : E_INVALIDARG;
  }
  HRESULT GetValueAsInt64(Integer, Int64&) override { return E_NOTIMPL; }
  // ID 1 yields the factory ID, by which the wrapping preimage finds its factory, and ID 4 yields
  // the text that later shows up as its sorting template. The local pointer only holds the string
  // during the query; the caller receives its own reference.
  HRESULT GetValueAsObject(Integer ID, const TGUID& IID, void** Value) override {
    if (ID != 1 && ID != 4) return E_INVALIDARG;
    IPtr<IZEPHString> text(Create<TZEPHStringAdapter>(ID == 1 ? FactoryID : String(u"%Title")));
    return text->QueryInterface(IID, Value);
  }
  HRESULT SetValueAsFloat(Integer, Double) override { return E_NOTIMPL; }
  HRESULT SetValueAsInt32(Integer, Integer) override { return E_NOTIMPL; }
  HRESULT SetValueAsInt64(Integer, Int64) override { return E_NOTIMPL; }
  HRESULT SetValueAsObject(Integer, IInterface*) override { return E_NOTIMPL; }

  HRESULT Done() override {
    ++DoneCalls;
    return S_OK;
  }
  // Kept as a plain pointer without a reference, for comparison only; nothing here calls the
  // listener.
  HRESULT Attach(IZEPHPlaylistPreimageListener* AListener) override {
    Listener = AListener;
    return S_OK;
  }
  // Takes everything from the stream's current position to its end, not from its start. An empty
  // stream therefore clears Config, which is how the odd-digits case becomes visible.
  HRESULT LoadConfig(IZEPHStream* Stream) override {
    Config.assign(static_cast<size_t>(Stream->GetSize() - Stream->GetPosition()), 0);
    if (!Config.empty()) Stream->Read(Config.data(), static_cast<Integer>(Config.size()));
    ++Loads;
    return S_OK;
  }
  // With no settings, nothing is written and the call still succeeds.
  HRESULT SaveConfig(IZEPHStream* Stream) override {
    return Config.empty() ? S_OK : Stream->Write(Config.data(), static_cast<Integer>(Config.size()), nullptr);
  }
  HRESULT ShowDialog(void*) override { return E_FAIL; }
  // Flags goes out as set by the test, but the items are strings in every case. That lets a test
  // announce file information and deliver something else.
  HRESULT ListFiles(IZEPHTaskOwner*, Cardinal& AFlags, IPtr<IZEPHObjectList>& List) override {
    AFlags = Flags;
    IPtr<TZEPHObjectListAdapter> list(Create<TZEPHObjectListAdapter>());
    for (const String& name : Names) list->Add(IPtr<IZEPHString>(Create<TZEPHStringAdapter>(name)).get());
    List = list;
    return S_OK;
  }

  // Has to equal the ID that TTestPluginFactory returns, or the wrapping preimage cannot be
  // constructed.
  String FactoryID = u"test.plugin";
  Integer AutoSync = 0;
  Cardinal Flags = 0;
  std::vector<String> Names;
  std::vector<Byte> Config;
  int DoneCalls = 0, Loads = 0;
  IZEPHPlaylistPreimageListener* Listener = nullptr;
};

// Makes the plugin kind known to the repository under its ID, so that cloning and loading from XML
// can create it. Each preimage it creates wraps a new plugin object.
class TTestPluginFactory : public TZEPHPlaylistPreimageFactory {
 public:
  TZEPHPlaylistCustomPreimage* CreatePreimage() override {
    return new TZEPHPlaylistPluginBasedPreimage(Create<TTestPluginPreimage>());
  }
  String GetID() override { return u"test.plugin"; }
  String GetName() override { return u"Test"; }
};

// Adds the plugin factory to the folder fixture. The base TearDown runs before Unregister, so the
// playlist is closed while the factory of its preimage is still registered.
struct PluginPlaylist : FolderPlaylist {
  void SetUp() override {
    FolderPlaylist::SetUp();
    Factory = new TTestPluginFactory();
    TZEPHPlaylistPreimageRepository::Register(Factory);
  }
  void TearDown() override {
    FolderPlaylist::TearDown();
    TZEPHPlaylistPreimageRepository::Unregister(Factory);
  }
  TZEPHPlaylistPreimageFactory* Factory = nullptr;
};

// Reaches the test object behind a preimage to inspect its fields. The static cast checks nothing,
// so pass only plugin-based preimages.
TTestPluginPreimage* PluginOf(TZEPHPlaylistCustomPreimage* Preimage) {
  return dynamic_cast<TTestPluginPreimage*>(
      static_cast<TZEPHPlaylistPluginBasedPreimage*>(Preimage)->GetPlugin());
}
}  // namespace

// Uses the preimage without a playlist, and keeps its own reference to the plugin so that the
// fields can be read even after the preimage is gone.
TEST_F(PluginPlaylist, ThePluginsSettingsAreStoredAsHexadecimalText) {
  IPtr<TTestPluginPreimage> plugin(Create<TTestPluginPreimage>());
  plugin->Config = {0x0A, 0xFF, 0x00};
  std::unique_ptr<TZEPHPlaylistPluginBasedPreimage> preimage(new TZEPHPlaylistPluginBasedPreimage(plugin.get()));
  // Constructing the wrapper already attaches it to the plugin as listener.
  EXPECT_EQ(plugin->Listener, static_cast<IZEPHPlaylistPreimageListener*>(preimage.get()));
  EXPECT_TRUE(preimage->HasDialog());
  EXPECT_FALSE(preimage->ExecuteDialog(nullptr));  // a failing dialog counts as cancelled
  const std::string xml = Xml(preimage.get());
  // Each byte becomes two lower-case digits: 0A, FF, 00 give 0aff00. The leading zero digit and
  // the final zero byte must both survive.
  EXPECT_NE(xml.find(">0aff00</preimage>"), std::string::npos) << xml;
  // The sorting template comes from the plugin itself, so it is not stored a second time in the
  // XML.
  EXPECT_EQ(xml.find("SortingTemplate"), std::string::npos) << xml;

  // A copy of the same factory takes the settings through the plugin's own save and load.
  std::unique_ptr<TZEPHPlaylistCustomPreimage> copy(preimage->Clone());
  EXPECT_EQ(PluginOf(copy.get())->Config, plugin->Config);

  // Odd digits give the plugin an empty stream.
  TZCLXMLDocument document;
  TZCLXMLNode* node = document.Add(u"root")->Add(u"preimage");
  node->GetAttributes()->AddString(u"class", u"test.plugin");
  // Three digits do not form whole bytes. Config held three bytes until now, so finding it empty
  // proves that LoadConfig was called with nothing to read.
  node->SetNodeValue(u"0af");
  preimage->LoadFromXML(document.GetNode(0), nullptr);
  EXPECT_TRUE(plugin->Config.empty());

  // Destroying the wrapper must call Done once. The test's own reference keeps the plugin alive,
  // so the counter can still be read.
  preimage.reset();
  EXPECT_EQ(plugin->DoneCalls, 1);

  IPtr<TTestPluginPreimage> stranger(Create<TTestPluginPreimage>());
  stranger->FactoryID = u"nobody";
  try {
    // The constructor looks up the factory by the plugin's ID and throws when there is none, so
    // the line after it is reached only if that check is lost.
    TZEPHPlaylistPluginBasedPreimage never(stranger.get());
    ADD_FAILURE() << "made without a factory";
  } catch (const Exception& E) {
    EXPECT_EQ(E.GetMessage(), u"Factory with \"nobody\" ID was not found");
  }
}

TEST_F(PluginPlaylist, ListedFilesAndFoldersFillThePlaylist) {
  Write("plugin/a.mp3");
  Write("plugin/sub/b.mp3");
  Write("plugin/c.txt");
  IPtr<TTestPluginPreimage> plugin(Create<TTestPluginPreimage>());
  // The plugin names one folder, not files. It is expanded during gathering, subfolders included,
  // which gives a.mp3 and b.mp3 but not c.txt.
  plugin->Names = {UTF8ToString(Folder + "/plugin")};
  auto* preimage = new TZEPHPlaylistPluginBasedPreimage(plugin.get());
  Playlist->SetPreimage(preimage);
  Playlist->SynchronizePreimage();
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 2 && !preimage->IsBusy(); });
  EXPECT_EQ(Names(), u"a.mp3 b.mp3 ");
  EXPECT_EQ(preimage->GetSortingTemplate(), u"%Title");

  // Flags bit 3 with plugin strings: none of them is file information, so nothing is gathered.
  plugin->Flags = zppfFileInfos;
  // Invalidate leads to a new run. That run succeeds with an empty list, so the playlist is
  // emptied rather than kept.
  preimage->Invalidate();
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 0 && !preimage->IsBusy(); });
  EXPECT_EQ(Playlist->GetItems()->GetCount(), 0);

  // The plugin goes with its factory: the preimage is empty from then on.
  TZEPHPlaylistPreimageRepository::Unregister(Factory);
  EXPECT_TRUE(preimage->IsEmpty());
  EXPECT_EQ(preimage->GetPlugin(), nullptr);
}

TEST_F(FolderPlaylist, AnXspfFileStandsInForThePlaylistsOwnFormat) {
  Write("music/a.mp3");
  Write("music/sub/b.mp3");
  TZEPHPlaylistFoldersPreimage* preimage = NewFolders();
  preimage->GetPaths()->Add(UTF8ToString(Folder + "/music"), true);
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return Playlist->GetItems()->GetCount() == 2 && !preimage->IsBusy(); });
  // The name is set before saving so that the reopened playlist can show it was stored in the
  // file.
  Playlist->SetName(u"Exported");
  std::filesystem::create_directories(Folder + "/lists");
  const String file = UTF8ToString(Folder + "/lists/exported.xspf");
  Playlist->SaveTo(file, false);
  std::ifstream in(StringToUTF8(file), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The format records its own base: the entries' common folder, and names relative to it.
  EXPECT_NE(text.find("<location>a.mp3</location>"), std::string::npos) << text;
  // One entry lies in music and the other in music/sub, so their deepest common folder is music,
  // although the list itself is saved in lists.
  EXPECT_NE(text.find("xml:base=\"file://" + Folder + "/music/\""), std::string::npos);

  TZEPHPlaylistStorage* reopened = Controller.OpenPlaylist(file, false);
  ASSERT_NE(reopened, nullptr);
  ASSERT_TRUE(reopened->EnsureLoaded());
  EXPECT_EQ(reopened->GetName(), u"Exported");
  ASSERT_EQ(reopened->GetItems()->GetCount(), 2);
  EXPECT_EQ(reopened->GetItems()->Get(0)->GetFileName(), UTF8ToString(Folder + "/music/a.mp3"));
  // The source must survive even in this exchange format, with its folder restored as a full path.
  auto* loaded = dynamic_cast<TZEPHPlaylistFoldersPreimage*>(reopened->GetPreimage());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetPaths()->GetPath(0), UTF8ToString(Folder + "/music/"));
  Controller.ClosePlaylist(reopened, 2);
}

namespace {
// A kind whose gathering finds one file and then, when told to, fails.
class TFailingPreimage : public TZEPHPlaylistCustomPreimage {
 public:
  using TZEPHPlaylistCustomPreimage::TZEPHPlaylistCustomPreimage;
  // Has to be false for a run to take place, since an empty preimage has nothing to synchronise
  // from.
  bool IsEmpty() override { return false; }
  TZEPHPlaylistCustomPreimageTask* CreateTask() override { return new TTask(this); }
  // Atomic because the test sets it from its own thread while Gather may read it in the background
  // task.
  std::atomic<bool> Fail{false};

 private:
  class TTask : public TZEPHPlaylistCustomPreimageTask {
   public:
    using TZEPHPlaylistCustomPreimageTask::TZEPHPlaylistCustomPreimageTask;

   protected:
    // The file is added before the throw, so a failing run ends with a partly filled list rather
    // than an empty one.
    void Gather() override {
      FFiles->Add(u"/gathered.mp3");
      if (static_cast<TFailingPreimage*>(FPreimage)->Fail) throw Exception(u"source unreadable");
    }
  };
};
}  // namespace

TEST_F(FolderPlaylist, AFailedGatheringLeavesThePlaylistAsItWas) {
  auto* preimage = new TFailingPreimage(nullptr);
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return !preimage->IsBusy(); });
  EXPECT_EQ(Names(), u"gathered.mp3 ");

  preimage->Fail = true;
  Playlist->SynchronizePreimage();
  ServeUntil([&] { return !preimage->IsBusy(); });
  EXPECT_EQ(Names(), u"gathered.mp3 ");
  // A failed run must also close the updates it opened; a count left above zero would keep the
  // preimage locked in an update.
  EXPECT_EQ(preimage->GetUpdateCount(), 0);
  // The next good run is taken again.
  preimage->Fail = false;
  // This extra entry makes the next run visible: a good run replaces the whole content, so
  // extra.mp3 has to vanish.
  Playlist->AddEntry(u"/extra.mp3");
  Playlist->SynchronizePreimage();
  ServeUntil([&] { return !preimage->IsBusy(); });
  EXPECT_EQ(Names(), u"gathered.mp3 ");
}

// The root already ends in a delimiter, so handling that adds or strips one must leave it as a
// single slash through adding, XML and relative paths.
TEST_F(FolderPlaylist, TheRootFolderStaysTheRootAcrossSavingAndScanning) {
  TZEPHPlaylistFoldersPreimage* preimage = NewFolders();
  // Not recursive, which limits the scan to the top level instead of the whole disk. What lies
  // there depends on the machine, so no entries are compared.
  preimage->GetPaths()->Add(u"/", false);
  EXPECT_EQ(preimage->GetPaths()->GetPath(0), u"/");
  const std::string xml = Xml(preimage);
  EXPECT_NE(xml.find(">/</path>"), std::string::npos) << xml;
  Playlist->SetPreimage(preimage);
  ServeUntil([&] { return !preimage->IsBusy(); });  // a flat scan of the root ends

  // Written relative to the playlist file and resolved back.
  Controller.SetStoragePath(UTF8ToString(Folder + "/lists"));
  std::filesystem::create_directories(Folder + "/lists");
  Playlist->SetModified(true);
  Playlist->Save();
  TZEPHPlaylistStorage* reopened = Controller.OpenPlaylist(Playlist->GetFileName(), false);
  auto* loaded = dynamic_cast<TZEPHPlaylistFoldersPreimage*>(reopened->GetPreimage());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetPaths()->GetCount(), 1);
  EXPECT_EQ(loaded->GetPaths()->GetPath(0), u"/");
  // The flag matters as much as the path here: if it came back true, the reopened playlist would
  // scan the entire file system.
  EXPECT_FALSE(loaded->GetPaths()->GetRecursive(0));
  Controller.ClosePlaylist(reopened, 2);
}
