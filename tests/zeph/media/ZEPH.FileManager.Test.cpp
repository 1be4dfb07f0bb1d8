/*
 * Tests the file manager itself: names of parts inside containers, streams, expanding folders and
 * lists, shortcuts, marks, and the hook for a music library. A fake cue reader turns each line of
 * a cue file into a part, and a collector notes what an expansion delivers, so most checks compare
 * lists of names. The fixture works on the program's one global manager, which is why its formats,
 * expander, container cache and library are undone after each test. Files are written below a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zeph/plugins/ZEPH.Plugins.Presenter.h"
#include "zeph/plugins/ZEPH.Plugins.Wrapped.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"
#include "zeph/media/ZEPH.FileManager.h"

namespace {
// A part of a fake cue sheet: its audio is the sheet's "album.flac".
class TFakePart : public TInterfacedObject, public IZEPHVirtualFile {
  RTL_INTERFACES(TInterfacedObject, IZEPHVirtualFile)
 public:
  TFakePart(const String& AName, const String& AReal) : Name(AName), Real(AReal) {}
  String GetFileName() override { return Name; }
  // An empty Real means that the part has no file of its own on disk.
  bool GetRealFileName(String& FileName) override {
    FileName = Real;
    return !Real.empty();
  }
  Double GetClipStart() override { return 0; }
  Double GetClipFinish() override { return 10; }
  bool GetFormatText(String& Text) override {
    Text = Format;
    return !Format.empty();
  }
  // The stream has 4 bytes, which the Streams test uses to tell a part from its 16-byte file. The
  // caller frees it.
  HRESULT CreateStream(TStream*& Stream) override {
    Stream = new TStringStream(u"part");
    return S_OK;
  }
  HRESULT FillFileInfo(TZBLCustomFileInfo* Info) override {
    Info->SetFileSize(1234);
    return S_OK;
  }
  bool Exists() override { return true; }
  // A part that fails to synchronize tells the manager that its container is out of date.
  HRESULT Synchronize() override { return Stale ? E_FAIL : S_OK; }
  String Name, Real, Format;
  bool Stale = false;
};

// Reads "*.cue" files whose lines name their parts.
class TFakeCueReader : public TInterfacedObject, public IZEPHExtensionFileExpander {
  RTL_INTERFACES(TInterfacedObject, IZEPHExtensionFileExpander)
 public:
  HRESULT Expand(const String& FileName, TZEPHVirtualFileList& Files) override {
    if (!zcEndsWith(FileName, u".cue", true)) return E_FAIL;
    // Counted after the name check, so Opens tells how often a cue file was really read and shows
    // whether the container cache worked.
    ++Opens;
    std::ifstream in(StringToUTF8(FileName));
    for (std::string line; std::getline(in, line);) {
      // The part's full name is container, colon, line. All parts share the album.flac that lies
      // beside the sheet.
      auto* part = Create<TFakePart>(FileName + u":" + UTF8ToString(line), zcExtractFilePath(FileName) + u"album.flac");
      // One part has a format text of its own; the others leave the manager to derive one from the
      // real file.
      if (line == "Track 02") part->Format = u"Cue Part";
      Files.push_back(IPtr<IZEPHVirtualFile>(part));
    }
    return S_OK;
  }
  Integer Opens = 0;
};

// Notes the names delivered, cut by the length of Base, which must therefore be a prefix of each
// of them. It can also end an expansion after StopAfter files.
class TCollector : public TInterfacedObject, public IZEPHFileManagerFilesReceiver, public IZEPHFileManagerPathReceiver {
  RTL_INTERFACES(TInterfacedObject, IZEPHFileManagerFilesReceiver, IZEPHFileManagerPathReceiver)
 public:
  void ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool& Stop) override {
    Files.push_back(FileName.substr(Base.size()));
    Titles.push_back(Info && Info->GetFileInfo() ? Info->GetFileInfo()->GetTitle() : u"-");
    // Set anew with each file: with StopAfter at 2 the first file leaves it false and the second
    // sets it.
    Stop = Files.size() >= StopAfter;
  }
  // Folders arrive with a closing slash, so the test must compare against "skipped/".
  void ReceivePath(const String& Path, bool& Skip, bool&) override { Skip = zcEndsWith(Path, u"skipped/"); }
  String Base;
  size_t StopAfter = 1000;
  std::vector<String> Files;
  std::vector<String> Titles;  // of the records received with the files, "-" for none
};

// Creates the folders on the way and replaces a file that is already there.
void WriteFile(const std::string& Path, const std::string& Text = "x") {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream(Path) << Text;
}

class FileManager : public ::testing::Test {
 protected:
  void SetUp() override {
    M = GetFileManager();
    Reader = Create<TFakeCueReader>();
    // The manager calls the reader back during a test, so TearDown must unregister this same
    // pointer.
    M->RegisterExtension(static_cast<IZEPHExtensionFileExpander*>(Reader.get()));
    Mp3 = M->GetKnownFormats()->Register(u"MPEG Audio", u"*.mp3;*.flac;", zfkAudio);
    Root = TempDir();
    Dir = UTF8ToString(Root) + u"/";
    WriteFile(Root + "/album.cue", "Track 01\nTrack 02\n");
    WriteFile(Root + "/album.flac", "0123456789abcdef");
  }
  void TearDown() override {
    M->UnregisterExtension(static_cast<IZEPHExtensionFileExpander*>(Reader.get()));
    M->GetKnownFormats()->Unregister(Mp3);
    // Cached containers hold parts made by this test's reader; cleared here, they cannot answer in
    // the next test.
    M->GetContainerCache()->Clear();
    M->SetMusicLibrary(nullptr);
  }
  TZEPHFileManager* M = nullptr;
  IPtr<TFakeCueReader> Reader;
  TZEPHFileManagerKnownFormatInfo* Mp3 = nullptr;
  std::string Root;
  String Dir;
};
}  // namespace

TEST_F(FileManager, ResolvesVirtualNames) {
  WriteFile(Root + "/notes.txt");
  IPtr<IZEPHVirtualFile> file;
  EXPECT_EQ(M->ResolveVirtualFile(Dir + u"album.flac", file), zfrNotVirtual);
  // The file exists but no reader takes it, which differs from a name without a part and from a
  // part that is not in its container.
  EXPECT_EQ(M->ResolveVirtualFile(Dir + u"notes.txt:x", file), zfrNoContainer);
  EXPECT_EQ(M->ResolveVirtualFile(Dir + u"album.cue:track 01", file), zfrFound);  // parts ignore case
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GetFileName(), Dir + u"album.cue:Track 01");
  EXPECT_EQ(M->ResolveVirtualFile(Dir + u"album.cue:Track 09", file), zfrNoPart);
  EXPECT_EQ(M->ResolveVirtualFile(Dir + u"album.cue:Track 08", file), zfrNoPart);
  // Five lookups so far, four of them into the cue sheet, and it was read once; missing parts do
  // not cause another read either.
  EXPECT_EQ(Reader->Opens, 1);  // the container stays cached

  EXPECT_TRUE(M->FileExists(Dir + u"album.cue:Track 02"));
  EXPECT_FALSE(M->FileExists(Dir + u"album.cue:Track 09"));
  EXPECT_TRUE(M->FileExists(Dir + u"notes.txt:x"));  // the container file exists, though no container
  EXPECT_FALSE(M->FileExists(Dir + u"missing.mp3"));
  // A URL counts as existing without being contacted.
  EXPECT_TRUE(M->FileExists(u"http://radio/stream"));

  EXPECT_EQ(M->GetRealFileName(Dir + u"album.cue:Track 01"), Dir + u"album.flac");
  EXPECT_EQ(M->GetRealFileName(Dir + u"a.mp3"), Dir + u"a.mp3");
  EXPECT_EQ(M->GetRealFilePath(Dir + u"album.cue:Track 01"), Dir);
  // Track 01 has no format text, so the extension of its real file is used in capitals. Track 02
  // gives its own text.
  EXPECT_EQ(M->GetFileFormatText(Dir + u"album.cue:Track 01"), u"FLAC");
  EXPECT_EQ(M->GetFileFormatText(Dir + u"album.cue:Track 02"), u"Cue Part");
  EXPECT_EQ(M->GetFileFormatText(u"/m/a.flac"), u"FLAC");
  EXPECT_EQ(M->GetFileFormatText(u"http://radio/a.mp3"), u"");
  // The size comes from the part's own information, not from album.flac, which has 16 bytes.
  EXPECT_EQ(M->GetFileSize(Dir + u"album.cue:Track 01"), 1234);
  EXPECT_EQ(M->GetFileSize(Dir + u"album.flac"), 16);

  // A part fills its own information and is never cached.
  TZBLFileInfo* info = Create<TZBLFileInfo>();
  EXPECT_EQ(M->GetFileInfo(Dir + u"album.cue:Track 01", info, zfiAll), S_OK);
  EXPECT_EQ(info->GetFileSize(), 1234);
  EXPECT_EQ(info->GetFileName(), Dir + u"album.cue:Track 01");
  // Asked right after a successful read, so a part stored in the cache by mistake would be found
  // here.
  EXPECT_EQ(M->GetFileInfo(Dir + u"album.cue:Track 01", info, zfiCache), E_FAIL);
  Free(info);
}

// The least a wrapped plugin needs to be created: the base constructors and a category.
class TBarePlugin : public TZEPHCustomWrappedPlugin {
  ZCL_CLASS(TBarePlugin, TZEPHCustomWrappedPlugin)
 public:
  using TZEPHCustomWrappedPlugin::TZEPHCustomWrappedPlugin;

 protected:
  Cardinal DoGetCategories() override { return 1; }
};

TEST_F(FileManager, PluginTakenBackLeavesNoContainerAndNoFormat) {
  IPtr<IZEPHVirtualFile> file;
  ASSERT_TRUE(M->GetVirtualFile(Dir + u"album.cue:Track 01", file));
  // Makes sure that the container is cached before the plugin goes, so its absence afterwards
  // means something.
  ASSERT_TRUE(M->GetContainerCache()->Contains(Dir + u"album.cue"));
  auto* plugin = CreatePlugin<TBarePlugin>(nullptr, u"");
  plugin->SetInitialized(true);
  const Integer count = M->GetKnownFormats()->GetCount();
  // The presenter keeps the handles of formats registered for the plugin, and they are
  // unregistered when the plugin is freed.
  plugin->GetPresenter()->GetFormatHandles().push_back(M->GetKnownFormats()->Register(u"Plg", u"*.plg;", zfkAudio));
  EXPECT_TRUE(M->GetKnownFormats()->IsSupported(u"/a.plg"));
  Free(plugin);
  EXPECT_EQ(M->GetKnownFormats()->GetCount(), count);
  EXPECT_FALSE(M->GetKnownFormats()->IsSupported(u"/a.plg"));
  // The cue container did not come from this plugin, yet it goes as well: the cache is emptied
  // rather than searched for the plugin's parts.
  EXPECT_FALSE(M->GetContainerCache()->Contains(Dir + u"album.cue"));
}

TEST_F(FileManager, DragOffersTheNamesAndTheExistingRealFiles) {
  TZCLStringList* names = Create<TZCLStringList>();
  names->Add(Dir + u"album.cue:Track 01");
  names->Add(Dir + u"album.cue:Track 02");
  names->Add(Dir + u"missing.mp3");
  names->Add(u"http://radio/stream");
  TZCLDropSource* source = Create<TZCLDropSource>(nullptr, nullptr);
  IPtr<IZCLDropSourceDataFiles> data = M->CreateDropSourceData(names, source);
  // The URI list of every name, and the file list of the one real file.
  ASSERT_EQ(source->GetDataProviders().GetCount(), 2);
  EXPECT_NE(dynamic_cast<TZCLDragDropDataProviderFileURIs*>(source->GetDataProviders().GetItems(0)), nullptr);
  ASSERT_EQ(data->GetCount(), 1);
  EXPECT_EQ(data->GetName(0), Dir + u"album.flac");
  TStream* stream = data->GetStream(0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetSize(), 16);
  Free(source);
  data = nullptr;
  Free(names);
}

TEST_F(FileManager, DragCopiesBothFilesOfNamesDifferingInCase) {
  // Needs a file system that tells upper from lower case; otherwise both calls would write one
  // file.
  WriteFile(Root + "/Song.mp3");
  WriteFile(Root + "/song.mp3");
  TObjectHolder<TZCLStringList> names(Create<TZCLStringList>());
  // The third name repeats the first exactly and is dropped. The second differs in case, so it is
  // another file and must stay.
  for (const char16_t* name : {u"Song.mp3", u"song.mp3", u"Song.mp3"}) names->Add(Dir + name);
  TObjectHolder<TZCLDropSource> source(Create<TZCLDropSource>(nullptr, nullptr));
  IPtr<IZCLDropSourceDataFiles> data = M->CreateDropSourceData(names.Get(), source.Get());
  ASSERT_EQ(data->GetCount(), 2);
  EXPECT_EQ(data->GetName(0), Dir + u"Song.mp3");
  EXPECT_EQ(data->GetName(1), Dir + u"song.mp3");
  data = nullptr;
}

TEST(FileContainer, TakesPartsOfItsOwnContainerFileByExactName) {
  const String dir = UTF8ToString(TempDir()) + u"/";
  WriteFile(TempDir() + "/Disc.cue");
  WriteFile(TempDir() + "/disc.cue");
  TZEPHVirtualFileList files;
  // The first entry makes Disc.cue the container's file. The second belongs to disc.cue, another
  // file, and is left out. The third replaces the first, because part names are compared without
  // case. One part remains.
  for (const char16_t* name : {u"Disc.cue:Track 01", u"disc.cue:Track 02", u"Disc.cue:track 01"})
    files.push_back(IPtr<IZEPHVirtualFile>(Create<TFakePart>(dir + name, dir + u"album.flac")));
  IPtr<TZEPHFileContainer> container(Create<TZEPHFileContainer>(files));
  // The part names keep their case rule: "track 01" replaces "Track 01".
  ASSERT_EQ(container->GetCount(), 1);
  EXPECT_EQ(container->GetPart(0)->GetFileName(), dir + u"Disc.cue:track 01");
}

TEST_F(FileManager, StaleContainerIsOpenedAgain) {
  IPtr<IZEPHVirtualFile> file;
  ASSERT_TRUE(M->GetVirtualFile(Dir + u"album.cue:Track 01", file));
  // The part is the very object in the cached container, so marking it here makes the next check
  // of that container fail.
  static_cast<TFakePart*>(static_cast<IZEPHVirtualFile*>(file.get()))->Stale = true;
  IPtr<IZEPHVirtualFile> fresh = M->GetVirtualFileFresh(Dir + u"album.cue:Track 01");
  ASSERT_TRUE(fresh);
  // The sheet was read a second time, so its parts are new objects. The old part lives on through
  // the reference held here.
  EXPECT_NE(fresh.get(), file.get());
  EXPECT_EQ(Reader->Opens, 2);
}

TEST_F(FileManager, Streams) {
  TStream* stream = nullptr;
  // Creating a file takes no range: offset and size must both be -1, and a refused call leaves the
  // pointer null.
  EXPECT_EQ(M->CreateStream(Dir + u"new.bin", zfsCreate, 0, 10, stream), E_INVALIDARG);
  EXPECT_EQ(stream, nullptr);
  ASSERT_EQ(M->CreateStream(Dir + u"album.flac", 0, 2, 10, stream), S_OK);
  EXPECT_EQ(stream->GetSize(), 10);
  char bytes[4] = {};
  stream->ReadBuffer(bytes, 3);
  // The array starts zeroed, so the three bytes read are followed by the terminator the string
  // needs. Offset 2 of "0123..." starts at '2'.
  EXPECT_EQ(std::string(bytes), "234");
  // A stream opened without zfsCreate cannot be written to.
  EXPECT_THROW(stream->WriteBuffer("x", 1), EZCLCannotModifyReadOnlyStream);
  Free(stream);
  ASSERT_EQ(M->CreateStream(Dir + u"new.bin", zfsCreate | zfsBuffered, -1, -1, stream), S_OK);
  stream->WriteBuffer("abc", 3);
  // The stream is buffered, so it has to be freed before the size on disk can be checked.
  Free(stream);
  EXPECT_EQ(M->GetFileSize(Dir + u"new.bin"), 3);
  EXPECT_TRUE(Failed(M->CreateStream(Dir + u"missing.bin", 0, -1, -1, stream)));

  IPtr<IZEPHVirtualFile> file;
  ASSERT_EQ(M->CreateStreamForFileURI(Dir + u"album.flac", file, stream), S_OK);
  EXPECT_FALSE(file);
  EXPECT_EQ(stream->GetSize(), 16);
  Free(stream);
  // For a part the caller gets both the part and its stream, here the 4 bytes that TFakePart
  // makes.
  ASSERT_EQ(M->CreateStreamForFileURI(Dir + u"album.cue:Track 01", file, stream), S_OK);
  EXPECT_TRUE(file);
  EXPECT_EQ(stream->GetSize(), 4);
  Free(stream);
}

TEST_F(FileManager, DeleteRefusesPartsAndURLs) {
  // The cue sheet behind the name exists, but a part cannot be deleted without its neighbours, so
  // the call refuses.
  EXPECT_FALSE(M->DeleteFile(Dir + u"album.cue:Track 01"));
  EXPECT_FALSE(M->DeleteFile(u"http://radio/a.mp3"));
  EXPECT_FALSE(M->DeleteFile(u""));
}

TEST_F(FileManager, ExpandsATree) {
  // Track2 comes before Track10 in logical order; the cue sheet gives its parts.
  for (const char* f : {"/tree/b.mp3", "/tree/a.mp3", "/tree/notes.txt", "/tree/Track10/x.mp3", "/tree/Track2/y.mp3",
                        "/tree/Track2/deep/z.mp3", "/tree/skipped/s.mp3"})
    WriteFile(Root + f);
  WriteFile(Root + "/tree/sheet.cue", "One\nTwo\n");
  // The link inside the tree points back to its top, so an expansion that follows links blindly
  // would not end.
  std::filesystem::create_directory_symlink(Root + "/tree", Root + "/tree/Track2/loop");
  const String tree = Dir + u"tree";
  struct Case {
    const char* What;
    // Fills the attributes for one case; each case starts with a new, empty set.
    std::function<void(TZEPHFileManagerExpandAttributes*)> Set;
    std::vector<String> Expected;
  };
  const Case cases[] = {
      {"flat, sorted",
       [](TZEPHFileManagerExpandAttributes* A) { A->Add(u"SortChildren", true); },
       {u"a.mp3", u"b.mp3", u"sheet.cue:One", u"sheet.cue:Two"}},
      {"recursive; a symbolic link back to the top ends there",
       [](TZEPHFileManagerExpandAttributes* A) {
         // Sorting puts a folder's own files before its subfolders, and Track2 before Track10. The
         // collector skips "skipped/", so s.mp3 is missing from the expected list.
         A->Add(u"SortChildren", true);
         A->Add(u"Recursive", true);
       },
       {u"a.mp3", u"b.mp3", u"sheet.cue:One", u"sheet.cue:Two", u"Track2/y.mp3", u"Track2/deep/z.mp3",
        u"Track10/x.mp3"}},
      {"recursion off for this folder",
       [&](TZEPHFileManagerExpandAttributes* A) {
         A->Add(u"SortChildren", true);
         A->Add(u"Recursive", true);
         // The folder's path appended to the key makes a setting for that one folder, and it wins
         // over the general "Recursive".
         A->Add(u"Recursive" + tree, false);
       },
       {u"a.mp3", u"b.mp3", u"sheet.cue:One", u"sheet.cue:Two"}},
      {"containers kept whole, extensions unchecked",
       [](TZEPHFileManagerExpandAttributes* A) {
         A->Add(u"SortChildren", true);
         // The container setting makes sheet.cue arrive as one file; switching off the extension
         // check is what lets notes.txt through.
         A->Add(u"fmaExpandContainers", false);
         A->Add(u"CheckExt", false);
       },
       {u"a.mp3", u"b.mp3", u"notes.txt", u"sheet.cue"}},
      {"only some extensions",
       [](TZEPHFileManagerExpandAttributes* A) { A->Add(u"ScanForExts", u"*.cue;"); },
       {u"sheet.cue:One", u"sheet.cue:Two"}},
  };
  for (const Case& c : cases) {
    IPtr<TCollector> collector(Create<TCollector>());
    collector->Base = tree + u"/";
    TZEPHFileManagerExpandAttributes* attributes = Create<TZEPHFileManagerExpandAttributes>();
    c.Set(attributes);
    bool stop = false;
    M->Expand(tree, nullptr, collector.get(), attributes, stop);
    EXPECT_EQ(collector->Files, c.Expected) << c.What;
    Free(attributes);
  }
  // Without attributes a folder is not taken and fails the extension check.
  IPtr<TCollector> collector(Create<TCollector>());
  bool stop = false;
  // With null attributes the folder is treated like a file, and its name has no known extension.
  M->Expand(tree, nullptr, collector.get(), nullptr, stop);
  EXPECT_TRUE(collector->Files.empty());
  // A receiver ends the expansion.
  collector->Base = tree + u"/";
  // The second file sets Stop, which must end the whole list: the tree is named twice, and the
  // second round must not start.
  collector->StopAfter = 2;
  TZEPHFileManagerExpandAttributes* attributes = Create<TZEPHFileManagerExpandAttributes>();
  attributes->Add(u"SortChildren", true);
  attributes->Add(u"Recursive", true);
  TZCLStringList* names = Create<TZCLStringList>();
  names->Add(tree);
  names->Add(tree);
  M->ExpandList(names, collector.get(), attributes);
  EXPECT_EQ(collector->Files, (std::vector<String>{u"a.mp3", u"b.mp3"}));
  Free(names);
  Free(attributes);
}

// A plugin's file-information object in a list is taken as the record it holds; a playlist
// entry's record, which is not a full one, as none.
TEST_F(FileManager, AListedPluginObjectGivesItsRecord) {
  WriteFile(Root + "/a.mp3");
  auto* record = Create<TZBLFileInfo>();
  record->SetTitle(u"From a plugin");
  IPtr<IZEPHFileInfo> plugin(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(record, true)));
  // A plain TZBLCustomFileInfo, not the TZBLFileInfo that a receiver can be given.
  auto* entry = Create<TZBLCustomFileInfo>();
  IPtr<IZEPHFileInfo> partial(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(entry, true)));
  TZCLStringList* names = Create<TZCLStringList>();
  // The list keeps the interface beside the name, and ExpandList looks in it for a record. The
  // three equal names show that duplicates are delivered too.
  names->Add(Dir + u"a.mp3", nullptr, plugin.get());
  names->Add(Dir + u"a.mp3", nullptr, partial.get());
  names->Add(Dir + u"a.mp3");
  IPtr<TCollector> collector(Create<TCollector>());
  collector->Base = Dir;
  M->ExpandList(names, collector.get(), nullptr);
  EXPECT_EQ(collector->Files, (std::vector<String>{u"a.mp3", u"a.mp3", u"a.mp3"}));
  EXPECT_EQ(collector->Titles, (std::vector<String>{u"From a plugin", u"-", u"-"}));
  Free(names);
}

namespace {
// A shell link as the Windows shell writes one, holding only its target's path relative to the
// link's folder (flags: relative path, Unicode texts).
std::string RelativeShellLink(const std::u16string& Relative) {
  // The explicit length 21 is needed because the text holds zero bytes.
  std::string link("\x4C\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46\x88", 21);
  // The header is filled up to its full 76 bytes, and the path text must start right after it.
  link.resize(0x4C, '\0');
  // The text is preceded by its length in characters as 16 bits with the low byte first. The high
  // byte is fixed at 0, so a path may have up to 255 characters. "..\Music" has 8: the bytes 8 and
  // 0, then 16 bytes of text, 94 bytes in all.
  link += {static_cast<char>(Relative.size()), '\0'};
  for (char16_t c : Relative) link += {static_cast<char>(c), static_cast<char>(c >> 8)};
  return link;
}
}  // namespace

TEST_F(FileManager, ShortcutsExpandTheirTargets) {
  WriteFile(Root + "/Music/a.mp3");
  WriteFile(Root + "/Music/b.mp3");
  // The extension is in capitals here and small below; both must be taken for a link.
  WriteFile(Root + "/links/Music.LNK", RelativeShellLink(u"..\\Music"));
  WriteFile(Root + "/links/song.lnk", RelativeShellLink(u"..\\Music\\a.mp3"));
  WriteFile(Root + "/links/gone.lnk", RelativeShellLink(u"..\\Gone"));
  IPtr<TCollector> collector(Create<TCollector>());
  collector->Base = Dir;
  TZEPHFileManagerExpandAttributes* attributes = Create<TZEPHFileManagerExpandAttributes>();
  attributes->Add(u"SortChildren", true);
  bool stop = false;
  // A link to a folder gives the folder's files, a link to a file the file; a link to nothing
  // here is no known format and is dropped.
  M->Expand(Dir + u"links", nullptr, collector.get(), attributes, stop);
  // Music.LNK gives a.mp3 and b.mp3, then song.lnk gives a.mp3 once more. The folder behind the
  // link is opened although "Recursive" is not set.
  EXPECT_EQ(collector->Files, (std::vector<String>{u"Music/a.mp3", u"Music/b.mp3", u"Music/a.mp3"}));
  // Links that lead back to themselves end: one to itself, and one to the folder that holds it.
  WriteFile(Root + "/loops/self.lnk", RelativeShellLink(u"self.lnk"));
  WriteFile(Root + "/loops/up.lnk", RelativeShellLink(u"..\\loops"));
  WriteFile(Root + "/loops/c.mp3");
  collector->Files.clear();
  M->Expand(Dir + u"loops", nullptr, collector.get(), attributes, stop);
  // c.mp3 comes twice: once from the folder itself and once through up.lnk, which opens the folder
  // one more time before the loop is noticed. self.lnk gives nothing.
  EXPECT_EQ(collector->Files, (std::vector<String>{u"loops/c.mp3", u"loops/c.mp3"}));
  Free(attributes);
}

namespace {
// Takes listed files apart from others, so a test can tell by which of the two ways a name
// arrived.
class TListed : public TCollector, public IZEPHFileManagerListedFilesReceiver {
  RTL_INTERFACES(TCollector, IZEPHFileManagerListedFilesReceiver)
 public:
  void ReceiveListedFile(const String& FileName, Int64 Size, bool&) override {
    // Name and size go into one text, such as "tree/a.mp3=5", so one comparison checks both.
    Listed.push_back(FileName.substr(Base.size()) + u"=" + IntToStr(Size));
  }
  bool WantsListedSizes() override { return Sizes; }
  std::vector<String> Listed;
  bool Sizes = true;
};
}  // namespace

// A receiver that takes listed files gets each plain file of a listing with its size (a link's
// target's), or -1 when it wants no sizes, while containers still give their parts and a file
// named alone comes as before. A stream over a listed file whose size was not looked up gives it.
TEST_F(FileManager, ListedFilesComeWithTheirSizes) {
  WriteFile(Root + "/tree/a.mp3", "12345");
  WriteFile(Root + "/tree/sheet.cue", "One\n");
  // The link's own size would differ from the 16 bytes of its target, which is the number
  // expected.
  std::filesystem::create_symlink(Root + "/album.flac", Root + "/tree/b.flac");
  const struct {
    bool Sizes;
    std::vector<String> Listed;
  } cases[] = {{true, {u"tree/a.mp3=5", u"tree/b.flac=16"}}, {false, {u"tree/a.mp3=-1", u"tree/b.flac=-1"}}};
  for (const auto& c : cases) {
    IPtr<TListed> listed(Create<TListed>());
    listed->Base = Dir;
    listed->Sizes = c.Sizes;
    std::unique_ptr<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
    attributes->Add(u"SortChildren", true);
    bool stop = false;
    M->Expand(Dir + u"tree", nullptr, listed.get(), attributes.get(), stop);
    EXPECT_EQ(listed->Listed, c.Listed);
    EXPECT_EQ(listed->Files, (std::vector<String>{u"tree/sheet.cue:One"}));
    listed->Listed.clear();
    // The same file named alone is no listing, so it comes through ReceiveFile. Files was not
    // cleared and still begins with the cue part.
    M->Expand(Dir + u"tree/a.mp3", nullptr, listed.get(), attributes.get(), stop);
    EXPECT_TRUE(listed->Listed.empty());
    EXPECT_EQ(listed->Files, (std::vector<String>{u"tree/sheet.cue:One", u"tree/a.mp3"}));
  }
  for (const char* name : {"/tree/a.mp3", "/tree/b.flac"}) {
    TStream* stream = nullptr;
    // zfmUnsizedListing takes the place of a known size and makes the stream look it up itself;
    // file_size below follows the link in the same way.
    ASSERT_EQ(M->CreateStream(UTF8ToString(Root + name), zfsBuffered, -1, -1, stream, zfmUnsizedListing), S_OK);
    TObjectHolder<TStream> held(stream);
    EXPECT_EQ(stream->GetSize(), Int64(std::filesystem::file_size(Root + name))) << name;
  }
}

// A scan's second pass over a listed plain file: a container still gives its parts (up to a
// stop), any other file comes as listed, both as ExpandItem gives them.
TEST_F(FileManager, AListedFileExpandsAsItsItemDoes) {
  WriteFile(Root + "/tree/a.mp3", "12345");
  WriteFile(Root + "/tree/sheet.cue", "One\nTwo\n");
  // The sizes are the real ones, 8 for "One\nTwo\n", except in the second case, where the unsized
  // value must come through as -1. In the last case the first part already stops the expansion.
  const struct {
    const char16_t* Name;
    Int64 Size;
    size_t StopAfter;
    std::vector<String> Files, Listed;
  } cases[] = {
      {u"tree/a.mp3", 5, 1000, {}, {u"tree/a.mp3=5"}},
      {u"tree/a.mp3", zfmUnsizedListing, 1000, {}, {u"tree/a.mp3=-1"}},
      {u"tree/sheet.cue", 8, 1000, {u"tree/sheet.cue:One", u"tree/sheet.cue:Two"}, {}},
      {u"tree/sheet.cue", 8, 1, {u"tree/sheet.cue:One"}, {}},
  };
  std::unique_ptr<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Name));
    IPtr<TListed> item(Create<TListed>()), listed(Create<TListed>());
    // Both receivers get the same settings, so a difference in what they collect comes from the
    // two calls.
    for (TListed* r : {item.get(), listed.get()}) {
      r->Base = Dir;
      r->StopAfter = c.StopAfter;
    }
    bool stop = false;
    M->ExpandItem(Dir + c.Name, 0, nullptr, item.get(), attributes.get(), stop, c.Size);
    EXPECT_EQ(stop, c.StopAfter == 1);
    // ExpandItem may have left stop set, which would spoil the check of the second call.
    stop = false;
    M->ExpandListedFile(Dir + c.Name, listed.get(), attributes.get(), stop, c.Size);
    EXPECT_EQ(stop, c.StopAfter == 1);
    EXPECT_EQ(listed->Files, c.Files);
    EXPECT_EQ(listed->Listed, c.Listed);
    EXPECT_EQ(item->Files, c.Files);
    EXPECT_EQ(item->Listed, c.Listed);
  }
}

TEST_F(FileManager, ExpandAttributes) {
  TZEPHFileManagerExpandAttributes* a = Create<TZEPHFileManagerExpandAttributes>();
  TZCLSearchPaths* paths = Create<TZCLSearchPaths>();
  // False switches recursion off for this one path, while AddSearchPaths below gets true for the
  // general setting.
  paths->Add(u"/music", false);
  a->AddSearchPaths(paths, true);
  // The extension list is that of the known formats, here the one entry the fixture registered.
  EXPECT_EQ(a->GetText(u"ScanForExts"), u"*.mp3;*.flac;");
  EXPECT_TRUE(a->GetBool(u"Recursive", false));
  // The default is the opposite of the expected value, so the answer must come from a stored key.
  // The path's key carries a closing slash.
  EXPECT_FALSE(a->GetBool(u"Recursive/music/", true));
  EXPECT_TRUE(a->GetBool(u"Absent", true));
  TZEPHFileManagerExpandAttributes* b = Create<TZEPHFileManagerExpandAttributes>();
  b->Add(u"Old", 1);
  b->Assign(a);
  // Assign replaces and does not merge: "Old" is gone, leaving the extension list, the general
  // recursion and the one for /music/.
  EXPECT_EQ(b->GetCount(), 3);
  EXPECT_EQ(b->GetText(u"Old"), u"");
  Free(b);
  Free(paths);
  Free(a);
}

TEST(FileMarks, Conversions) {
  // A mark holds ten times the rating in its low six bits, 0x80 as the sign that it is set, and
  // 0x40 for the second argument. 4.5 gives 45 or 0x2D, so 0xAD without that bit and 0xED with it.
  EXPECT_EQ(FileMarkFromFloat(4.5f, true), 0xED);
  EXPECT_EQ(FileMarkFromFloat(4.5f, false), 0xAD);
  // A rating of 0 is still a set mark, 0x80, and so differs from the 0 that the manager returns
  // for a file without a mark.
  EXPECT_EQ(FileMarkFromFloat(0, false), 0x80);
  // 22.5 is brought down to 22, which is 0x16, and 0x80 is added.
  EXPECT_EQ(FileMarkFromFloat(2.25f, false), 0x96);
  EXPECT_EQ(FileMarkFromFloat(6.4f, false), 0x80);  // 64 keeps its low six bits
  EXPECT_EQ(FileMarkFromInt(5), 0xB2);
  EXPECT_EQ(FileMarkToInt(0xB2), 5);
  EXPECT_FLOAT_EQ(FileMarkToFloat(0xB2), 5.0f);
  const String text = FileMarkToText(0xAD);
  // The decimal separator follows the system's settings, so both forms are accepted.
  EXPECT_TRUE(text == u"4.50" || text == u"4,50") << StringToUTF8(text);
  // Both marks stand for 4.5; the 0x40 bit alone makes them unequal.
  EXPECT_FALSE(FileMarkEquals(0xAD, 0xED));
  EXPECT_TRUE(FileMarkIsEmpty(FileMarkEmpty()));
}

namespace {
// Answers with fixed values and notes what it is given, so the test can see which calls reach it.
class TFakeLibrary : public TInterfacedObject, public IZEPHMusicLibrary {
  RTL_INTERFACES(TInterfacedObject, IZEPHMusicLibrary)
 public:
  bool FillFileInfo(const String&, TZBLCustomFileInfo*) override { return false; }
  bool GetLibraryText(const String& FileName, String& Text) override {
    Text = u"text of " + FileName;
    return true;
  }
  bool GetFileMark(const String& FileName, TZEPHFileMark& Mark) override {
    // Mark is filled even for an unknown name, where the result is false. The manager must then go
    // by the result and give 0, not 0xAD.
    Mark = Marks;
    return FileName == u"/known.mp3";
  }
  bool GetFileStatistics(const String&, TZEPHFileStatistics& S) override {
    S.PlayCount = 7;
    return true;
  }
  bool SetLibraryText(const String&, const String&) override { return false; }
  bool SetFileMark(const String&, TZEPHFileMark Mark) override {
    Marks = Mark;
    return true;
  }
  void UpdateFileInfo(TZBLCustomFileInfo*) override { ++Updates; }
  TZEPHFileMark Marks = 0xAD;
  Integer Updates = 0;
};
}  // namespace

TEST_F(FileManager, MusicLibraryHook) {
  // Without a library, reading gives empty values and writing reports E_NOTIMPL.
  EXPECT_EQ(M->GetFileMark(u"/known.mp3"), 0);
  EXPECT_EQ(M->GetLibraryText(u"/known.mp3"), u"");
  EXPECT_EQ(M->SetFileMark(u"/known.mp3", 0x80), E_NOTIMPL);
  HRESULT fromWorker = S_OK;
  std::thread([&] { fromWorker = M->SetFileMark(u"/known.mp3", 0x80); }).join();
  // The thread is checked before the library, so a worker is refused with E_ACCESSDENIED even when
  // there is nothing to write to.
  EXPECT_EQ(fromWorker, E_ACCESSDENIED);

  IPtr<TFakeLibrary> library(Create<TFakeLibrary>());
  M->SetMusicLibrary(IPtr<IZEPHMusicLibrary>(library.get()));
  EXPECT_EQ(M->GetFileMark(u"/known.mp3"), 0xAD);
  EXPECT_EQ(M->GetFileMark(u"/other.mp3"), 0);
  EXPECT_EQ(M->GetLibraryText(u"/a"), u"text of /a");
  TZEPHFileStatistics statistics;
  EXPECT_TRUE(M->GetFileStatistics(u"/a", statistics));
  EXPECT_EQ(statistics.PlayCount, 7);
  EXPECT_EQ(M->SetFileMark(u"/known.mp3", 0x96), S_OK);
  EXPECT_EQ(library->Marks, 0x96);
  // The library's false comes out as E_FAIL, which keeps it apart from the E_NOTIMPL of a missing
  // library.
  EXPECT_EQ(M->SetLibraryText(u"/a", u"x"), E_FAIL);
  std::thread([&] { fromWorker = M->SetFileMark(u"/known.mp3", 0x80); }).join();
  EXPECT_EQ(fromWorker, E_ACCESSDENIED);
  // The refused call from the worker did not reach the library: the mark is still the one set on
  // the main thread.
  EXPECT_EQ(library->Marks, 0x96);
  M->UpdateLibraryInfo(nullptr);
  TZBLFileInfo* info = Create<TZBLFileInfo>();
  M->UpdateLibraryInfo(info);
  // The null record was dropped on the way, so of the two calls one arrived.
  EXPECT_EQ(library->Updates, 1);
  Free(info);
}

TEST_F(FileManager, RelativeNamesAndImages) {
  WriteFile(Root + "/lists/a.m3u");
  WriteFile(Root + "/lists/b.mp3");
  EXPECT_EQ(ResolveRelativeFileName(Dir + u"lists/a.m3u", u"b.mp3"), Dir + u"lists/b.mp3");
  // c.mp3 does not exist, but the name is still resolved against the folder of the playlist.
  // Absolute paths and URLs pass unchanged.
  EXPECT_EQ(ResolveRelativeFileName(Dir + u"lists/a.m3u", u"c.mp3"), Dir + u"lists/c.mp3");
  EXPECT_EQ(ResolveRelativeFileName(Dir + u"lists/a.m3u", u"/abs/c.mp3"), u"/abs/c.mp3");
  EXPECT_EQ(ResolveRelativeFileName(Dir + u"lists/a.m3u", u"http://x/y"), u"http://x/y");

  // The case of the extension does not matter. For a URL the query is cut off first, so ".jpg?w=1"
  // is an image and a ".png" inside the query of an mp3 is not.
  const std::pair<const char16_t*, bool> images[] = {
      {u"/a/cover.JPG", true},
      {u"/a/cover.png", true},
      {u"/a/song.mp3", false},
      {u"http://x/c.jpg?w=1&h=2", true},
      {u"http://x/c.mp3?a=b.png", false},
      {u"/a/noext", false},
  };
  for (const auto& [name, image] : images) EXPECT_EQ(IsImageFileName(name), image) << StringToUTF8(name);
}

TEST(FileManagerLifetime, Singleton) { EXPECT_NE(GetFileManager(), nullptr); }
