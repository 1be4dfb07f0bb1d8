/*
 * Checks that the names stored in a playlist lead back to the same files, and that the readers and
 * the file manager return the right entries. MakeRelative is tested as a pure function.
 * ConvertFileName depends on which files exist, so its test works on real files under TempFolder.
 * The expansion test writes a playlist, closes it, and lets the file manager push the entries into
 * a Collector. The last test feeds damaged bytes to the ASX and WPL readers through their shared
 * base class.
 */
#include "zeph/playlists/ZEPH.Playlists.Formats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.ASX.h"
#include "zeph/playlists/ZEPH.Playlists.Formats.PL4.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"
#include "zeph/media/ZBL.FileInfo.h"

namespace {

// Files and Titles grow together, so one index addresses the same file in both. An entry that
// comes without info gets the title "-", which keeps it apart from an entry with an empty title.
class Collector : public TInterfacedObject, public IZEPHFileManagerFilesReceiver {
  RTL_INTERFACES(TInterfacedObject, IZEPHFileManagerFilesReceiver)
 public:
  void ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool&) override {
    Files.push_back(FileName);
    Titles.push_back(Info != nullptr ? Info->GetFileInfo()->GetTitle() : u"-");
  }
  std::vector<String> Files;
  std::vector<String> Titles;
};

struct TempFolder : ::testing::Test {
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array, and Folder is set only after the call.
    char pattern[] = "/tmp/zeph-formats-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  String Path(const std::string& Name) const { return UTF8ToString(Folder + "/" + Name); }
  void Write(const std::string& Name, const std::string& Text = "x") const {
    // An ofstream does not create missing folders, so without this step a name such as music/a.mp3
    // would leave no file behind.
    std::filesystem::create_directories(std::filesystem::path(Folder + "/" + Name).parent_path());
    std::ofstream(Folder + "/" + Name, std::ios::binary) << Text;
  }
  std::string Folder;
};

}  // namespace

TEST(PlaylistRelativeNames, MadeRelativeToTheBaseFolder) {
  // A base counts the same with or without its closing slash. From /A/B to /X/y.mp3 nothing is
  // shared, which takes two steps up; from /A/B/C/D it would take four, so the full name is kept.
  // An empty base or a web address leaves the name as it is.
  struct Case {
    const char16_t* Base;
    const char16_t* Name;
    const char16_t* Stored;
  } cases[] = {
      {u"/Music/Lists", u"/Music/Lists/a.mp3", u"a.mp3"},
      {u"/Music/Lists/", u"/Music/Rock/b.mp3", u"../Rock/b.mp3"},
      {u"/music/lists", u"/music/lists/sub/c.mp3", u"sub/c.mp3"},
      {u"/music/lists", u"/MUSIC/Lists/sub/c.mp3", u"../../MUSIC/Lists/sub/c.mp3"},  // case tells folders apart
      {u"/A/B", u"/X/y.mp3", u"../../X/y.mp3"},
      // A backslash belongs to the folder's name: one level up, not two.
      {u"/m/AC\\DC/", u"/m/x.mp3", u"../x.mp3"},
      {u"/m/AC\\DC/lists/", u"/m/x.mp3", u"../../x.mp3"},
      // More than two levels below the shared root: kept from the root on.
      {u"/A/B/C/D", u"/X/y.mp3", u"/X/y.mp3"},
      {u"", u"/X/y.mp3", u"/X/y.mp3"},
      {u"/Music", u"http://host/s.mp3", u"http://host/s.mp3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TZEPHPlaylistFormatCustomTextWriter::MakeRelative(c.Name, c.Base), c.Stored) << StringToUTF8(c.Name);
}

TEST_F(TempFolder, StoredNamesResolveAgainstTheFirstSearchPathThatHasThem) {
  Write("other/found.mp3");
  TBytesStream empty;
  // No file is written under this name. Only its folder matters, since it becomes the first search
  // path.
  TZEPHPL4FormatReader reader(&empty, Path("lists/l.zephpl4"));
  ASSERT_EQ(reader.GetSearchPaths(), std::vector<String>{Path("lists/")});
  reader.AddSearchPath(Path("other/"));
  // The folder where the first relative name exists becomes the base for all of them.
  EXPECT_EQ(reader.ConvertFileName(u"found.mp3"), Path("other/found.mp3"));
  // This file exists in neither folder. It still lands in other/ because found.mp3 settled the
  // base one call earlier, so the order of these calls matters.
  EXPECT_EQ(reader.ConvertFileName(u"missing.mp3"), Path("other/missing.mp3"));
  // The step up is resolved in the result: other/ plus ../lists/x.mp3 gives lists/x.mp3.
  EXPECT_EQ(reader.ConvertFileName(u"../lists/x.mp3"), Path("lists/x.mp3"));
  EXPECT_EQ(reader.ConvertFileName(u"http://h/a.mp3"), u"http://h/a.mp3");

  // Read from a stream there is no search path: relative names stay relative.
  TBytesStream stream;
  TZEPHPL4FormatReader bare(&stream);
  EXPECT_EQ(bare.ConvertFileName(u"a.mp3"), u"a.mp3");

  // The extension is compared without regard to case. One file of another type makes the answer
  // false, and so does an empty list.
  EXPECT_TRUE(TZEPHPlaylistFormats::IsPlaylistFiles({u"/a.zephpl4", u"/B.ZEPHPL4"}));
  EXPECT_FALSE(TZEPHPlaylistFormats::IsPlaylistFiles({u"/a.zephpl4", u"/b.mp3"}));
  EXPECT_FALSE(TZEPHPlaylistFormats::IsPlaylistFiles({}));
}

TEST_F(TempFolder, AddedPlaylistsExpandIntoTheirEntries) {
  Write("music/a.mp3");
  Write("music/b.mp3");
  std::filesystem::create_directories(Folder + "/lists");
  {
    // The block ends before the playlist is read. The writer is declared after the stream, so it
    // is destroyed first, while its stream still exists.
    TFileStream file(Path("lists/outer.zephpl4"), fmCreate);
    TZEPHPL4FormatWriter writer(&file);
    writer.SetBasePath(Path("lists/"));
    TZEPHPlaylistSummary summary;
    writer.WriteSummary(summary);
    // One item serves for both entries, so WriteItem has to be done with its values before it
    // returns.
    auto* item = Create<TZEPHPlaylistCustomItem>();
    item->SetFileName(Path("music/a.mp3"));
    item->SetTitle(u"A");
    writer.WriteItem(item, 0);
    item->SetFileName(Path("music/b.mp3"));
    item->SetTitle(u"B");
    writer.WriteItem(item, 1);
    Free(item);
  }
  auto collector = IPtr<Collector>(Create<Collector>());
  auto* names = Create<TZCLStringList>();
  names->Add(Path("lists/outer.zephpl4"));
  // The test program registers no audio formats: every file the expansion reaches is taken.
  auto* attributes = Create<TZEPHFileManagerExpandAttributes>();
  attributes->Add(String(zfeaCheckExt), false);
  GetFileManager()->ExpandList(names, collector.get(), attributes);
  Free(attributes);
  Free(names);
  EXPECT_EQ(collector->Files, (std::vector<String>{Path("music/a.mp3"), Path("music/b.mp3")}));
  EXPECT_EQ(collector->Titles, (std::vector<String>{u"A", u"B"}));

  TZEPHPlaylistSummary summary;
  EXPECT_TRUE(TZEPHPlaylistFormats::ReadSummary(Path("lists/outer.zephpl4"), summary));
  // outer.txt was never written, and the answer is a plain false instead of an error.
  EXPECT_FALSE(TZEPHPlaylistFormats::ReadSummary(Path("lists/outer.txt"), summary));
}

// ASX and WPL files are XML text: bytes that would pass for a binary XML document are damage,
// and damage ends a reading with the entries before it, never with an error.
TEST(XmlPlaylists, AreReadAsTextOnly) {
  struct Counter : TInterfacedObject, IZEPHPlaylistItemsReceiver {
    RTL_INTERFACES(TInterfacedObject, IZEPHPlaylistItemsReceiver)
    void AddGroup(const String&, bool) override {}
    void AddItem(const String&, TZEPHPlaylistCustomItem*, Integer) override { ++Items; }
    int Items = 0;
  };
  struct {
    // Selects the reader for the row. The third row holds a complete entry behind a four-letter
    // prefix and still expects none; the last two break off after one and two complete entries,
    // which count.
    bool Wpl;
    std::string Bytes;
    int Items;
  } cases[] = {
      {false, "BXML<asx", 0},
      {true, "BXML<smil", 0},
      {false, "SXML<asx><entry><ref href=\"a.mp3\"/></entry></asx>", 0},
      {false, "<asx><entry><ref href=\"a.mp3\"/></entry><entry>\x01<", 1},
      {true, "<smil><body><seq><media src=\"a.mp3\"/><media src=\"b.mp3\"/>\x01<", 2},
  };
  for (const auto& c : cases) {
    TCustomMemoryStream stream(c.Bytes.data(), static_cast<NativeInt>(c.Bytes.size()));
    std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
    if (c.Wpl)
      reader.reset(new TZEPHWPLPlaylistReader(&stream));
    else
      reader.reset(new TZEPHASXPlaylistReader(&stream));
    IPtr<Counter> counter(Create<Counter>());
    TZEPHPlaylistSummary summary;
    EXPECT_NO_THROW(reader->Read(&summary, counter.get())) << c.Bytes;
    EXPECT_EQ(counter->Items, c.Items) << c.Bytes;
  }
}
