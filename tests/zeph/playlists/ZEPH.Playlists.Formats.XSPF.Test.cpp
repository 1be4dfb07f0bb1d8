/*
 * Checks the XSPF writer and reader against each other and against fixed texts. WriteSample drives
 * the writer through a whole playlist; one test compares its bytes with the expected document,
 * another reads them back into a TRecorder. The remaining tests read handwritten documents:
 * foreign ones, moved ones, cut ones, and one whose tracks point into a container. Read has to run
 * before ReadSettings or ReadPreimage, and the writer accepts its sections only in document order.
 */
#include "zeph/playlists/ZEPH.Playlists.Formats.XSPF.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "PlaylistFixtures.h"
#include "rtl/RTL.Streams.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"

using namespace playlisttest;

namespace {
// The length comes from the stream's size, as the buffer need not end in a zero byte.
std::string Bytes(TBytesStream& S) {
  return std::string(reinterpret_cast<const char*>(S.GetBytes().data()), static_cast<size_t>(S.GetSize()));
}

// The item belongs to the caller, who has to Free it.
TZEPHPlaylistCustomItem* Entry(const char16_t* File, const char16_t* Title) {
  TZEPHPlaylistCustomItem* item = Create<TZEPHPlaylistCustomItem>();
  item->SetFileName(File);
  item->SetValue(fitTitle, Title);
  return item;
}

// Each use takes sizeof minus one, which leaves the closing zero byte out of the XML. The text is
// a single line, while the written document shows it indented.
const char kPreimage[] = "<preimage class=\"TZEPHPlaylistFoldersPreimage\" autoSyncOnStartup=\"1\"><Path recursive=\"1\">/m</Path></preimage>";

// A playlist with two groups (the second collapsed), a queue index, a picture link with a query,
// another link, a negative bit depth and a preimage, written as the storage writes it.
std::string WriteSample() {
  TBytesStream out;
  TZEPHXSPFWriter writer(&out);
  // Both names are set before the summary, because the base goes into the root element and the
  // file name into the location that precedes the summary properties. The base also decides how
  // track names are stored: /other/c.flac becomes ../other/c.flac.
  writer.SetBasePath(u"/m/");
  writer.SetFileName(u"/lists/mix.xspf");
  TZEPHPlaylistSummary summary;
  summary.Name = u"Mix & Match";
  summary.ID = u"{1}";
  writer.WriteSummary(summary);
  TZCLIniFileSection settings;
  settings.Add(u"GroupFormat=%album%");
  // A line without an equals sign is stored as a property with an empty name and the whole line as
  // its value.
  settings.Add(u"NoEquals");
  writer.WriteSettings(&settings);

  // A group has no element of its own. Its title and state are written into the next track, so the
  // expected document shows First on a and Second on c, but nothing on b.
  writer.WriteGroup(u"First", true);
  TZEPHPlaylistCustomItem* a = Entry(u"/m/a.mp3", u"Song A");
  a->SetValue(fitArtist, u"Art");
  // The query does not hide the picture extension, so this link becomes an image element. The page
  // link on b becomes an info element and a url meta instead.
  a->SetValue(fitLink, u"http://img/c.jpg?size=2");
  a->SetTrackNumber(u"3");
  // One date gives two meta elements in the document, date and year.
  a->SetValue(fitDate, u"2001");
  TZBLStreamInfo si;
  si.Duration = 1500;
  // The expected track has no element for the bit depth, so a negative value is left out of the
  // file.
  si.BitDepth = -32;
  // The expected element holds 2, so the higher bits of 0x1002 are not stored.
  si.Channels = 0x1002;
  si.SampleRate = 44100;
  a->SetStreamInfo(si);
  a->SetFileSize(1234);
  a->SetCustomText(u"note");
  // b and c set no format, yet their expected elements show MP3 and FLAC, in line with their file
  // extensions.
  a->SetFileFormat(u"MP3");
  // The second argument is the place in the queue. Zero is a real place and is written for c,
  // while the -1 given for b leaves the element out.
  writer.WriteItem(a, 2);
  TZEPHPlaylistCustomItem* b = Entry(u"/m/100%AB b.mp3", u"B");
  // Only a track that is switched off gets a state element in its track extension; a and c have
  // none there.
  b->SetItemFlag(zpifPlaybackSwitch, false);
  b->SetValue(fitLink, u"http://info/page");
  writer.WriteItem(b, -1);
  writer.WriteGroup(u"Second", false);
  // An empty title is not written at all, so c has no title element.
  TZEPHPlaylistCustomItem* c = Entry(u"/other/c.flac", u"");
  writer.WriteItem(c, 0);
  for (auto* item : {a, b, c}) Free(item);
  writer.WritePreimage(std::vector<Byte>(kPreimage, kPreimage + sizeof(kPreimage) - 1));
  // The document is finished before its bytes are taken; the expected text ends with the closing
  // playlist tag.
  writer.EndWrite();
  return Bytes(out);
}
}  // namespace

TEST(XspfFormat, WritesTheExpectedDocument) {
  // @SUMMARY@ stands where the summary properties go; they are filled in below. Everything else is
  // compared byte for byte, including tabs, CRLF line ends and the missing line end after the last
  // tag.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
      "<playlist xmlns=\"http://xspf.org/ns/0/\" xmlns:zeph=\"http://zeph.invalid/playlist/ns/0/\" version=\"1\" "
      "xml:base=\"file:///m/\">\r\n"
      "\t<title>Mix &amp; Match</title>\r\n"
      "\t<identifier>{1}</identifier>\r\n"
      "\t<location>file:///lists/mix.xspf</location>\r\n"
      "\t<extension application=\"http://zeph.invalid/playlist/summary/0\">\r\n"
      "@SUMMARY@"
      "\t</extension>\r\n"
      "\t<extension application=\"http://zeph.invalid/playlist/settings/0\">\r\n"
      "\t\t<zeph:prop name=\"GroupFormat\">%album%</zeph:prop>\r\n"
      "\t\t<zeph:prop name=\"\">NoEquals</zeph:prop>\r\n"
      "\t</extension>\r\n"
      "\t<trackList>\r\n"
      "\t\t<track>\r\n"
      "\t\t\t<location>a.mp3</location>\r\n"
      "\t\t\t<title>Song A</title>\r\n"
      "\t\t\t<creator>Art</creator>\r\n"
      "\t\t\t<trackNum>3</trackNum>\r\n"
      "\t\t\t<duration>1500</duration>\r\n"
      "\t\t\t<image>http://img/c.jpg?size=2</image>\r\n"
      "\t\t\t<meta rel=\"date\">2001</meta>\r\n"
      "\t\t\t<meta rel=\"year\">2001</meta>\r\n"
      "\t\t\t<extension application=\"http://zeph.invalid/playlist/track/0\">\r\n"
      "\t\t\t\t<zeph:chans>2</zeph:chans>\r\n"
      "\t\t\t\t<zeph:samplerate>44100</zeph:samplerate>\r\n"
      "\t\t\t\t<zeph:format>MP3</zeph:format>\r\n"
      "\t\t\t\t<zeph:size>1234</zeph:size>\r\n"
      "\t\t\t\t<zeph:queueIndex>2</zeph:queueIndex>\r\n"
      "\t\t\t\t<zeph:custom>note</zeph:custom>\r\n"
      "\t\t\t</extension>\r\n"
      "\t\t\t<extension application=\"http://zeph.invalid/playlist/group/0\">\r\n"
      "\t\t\t\t<zeph:title>First</zeph:title>\r\n"
      "\t\t\t\t<zeph:state>1</zeph:state>\r\n"
      "\t\t\t</extension>\r\n"
      "\t\t</track>\r\n"
      "\t\t<track>\r\n"
      "\t\t\t<location>100%25AB%20b.mp3</location>\r\n"
      "\t\t\t<title>B</title>\r\n"
      "\t\t\t<info>http://info/page</info>\r\n"
      "\t\t\t<meta rel=\"url\">http://info/page</meta>\r\n"
      "\t\t\t<extension application=\"http://zeph.invalid/playlist/track/0\">\r\n"
      "\t\t\t\t<zeph:state>10</zeph:state>\r\n"
      "\t\t\t\t<zeph:format>MP3</zeph:format>\r\n"
      "\t\t\t</extension>\r\n"
      "\t\t</track>\r\n"
      "\t\t<track>\r\n"
      "\t\t\t<location>../other/c.flac</location>\r\n"
      "\t\t\t<extension application=\"http://zeph.invalid/playlist/track/0\">\r\n"
      "\t\t\t\t<zeph:format>FLAC</zeph:format>\r\n"
      "\t\t\t\t<zeph:queueIndex>0</zeph:queueIndex>\r\n"
      "\t\t\t</extension>\r\n"
      "\t\t\t<extension application=\"http://zeph.invalid/playlist/group/0\">\r\n"
      "\t\t\t\t<zeph:title>Second</zeph:title>\r\n"
      "\t\t\t\t<zeph:state>2</zeph:state>\r\n"
      "\t\t\t</extension>\r\n"
      "\t\t</track>\r\n"
      "\t</trackList>\r\n"
      "\t<extension application=\"http://zeph.invalid/playlist/preimage/0\">\r\n"
      "\t\t<preimage class=\"TZEPHPlaylistFoldersPreimage\" autoSyncOnStartup=\"1\">\r\n"
      "\t\t\t<Path recursive=\"1\">/m</Path>\r\n"
      "\t\t</preimage>\r\n"
      "\t</extension>\r\n"
      "</playlist>";
  // The property lines come from the summary's own Write, so this test does not fix which fields a
  // summary has, only how each one is wrapped. Name and ID have to match those in WriteSample.
  TZCLIniFileSection summary;
  TZEPHPlaylistSummary s;
  s.Name = u"Mix & Match";
  s.ID = u"{1}";
  s.Write(&summary);
  std::string props;
  for (Integer i = 0; i < summary.GetCount(); ++i) {
    const std::string line = StringToUTF8(summary.GetStrings(i));
    // The line is split at its first equals sign, so a value may contain further ones.
    const size_t eq = line.find('=');
    std::string value = line.substr(eq + 1);
    // The search goes on one character after the ampersand just replaced. Starting at the same
    // place would find the one in &amp; again and never end. "Mix & Match" becomes "Mix &amp;
    // Match".
    for (size_t at = value.find('&'); at != std::string::npos; at = value.find('&', at + 1)) value.replace(at, 1, "&amp;");
    props += "\t\t<zeph:prop name=\"" + line.substr(0, eq) + "\">" + value + "</zeph:prop>\r\n";
  }
  std::string text = expected;
  // Nine is the length of the @SUMMARY@ mark.
  text.replace(text.find("@SUMMARY@"), 9, props);
  EXPECT_EQ(WriteSample(), text);
}

TEST(XspfFormat, ReadsBackEntriesGroupsQueueSummarySettingsAndPreimage) {
  const std::string text = WriteSample();
  TCustomMemoryStream in(text.data(), static_cast<NativeInt>(text.size()));
  TZEPHXSPFReader reader(&in);
  IPtr<TRecorder> r(Create<TRecorder>());
  TZEPHPlaylistSummary summary;
  reader.Read(&summary, r.get());
  EXPECT_EQ(summary.Name, u"Mix & Match");
  EXPECT_EQ(summary.ID, u"{1}");
  ASSERT_EQ(r->Entries.size(), 3u);
  // Relative names resolve against xml:base, the first search path.
  EXPECT_EQ(r->Entries[0], (TEntry{"/m/a.mp3", "Song A", 1500, "", "http://img/c.jpg?size=2", "First", 2}));
  // This track names no group in the document and still belongs to First: a group holds until a
  // later track names another. The switched-off state comes back as the last field.
  EXPECT_EQ(r->Entries[1], (TEntry{"/m/100%AB b.mp3", "B", 0, "", "http://info/page", "First", -1, false}));
  EXPECT_EQ(r->Entries[2], (TEntry{"/other/c.flac", "", 0, "", "", "Second", 0}));
  // The stored state 1 reads back as an expanded group and 2 as a collapsed one.
  EXPECT_EQ(r->Groups, (std::vector<std::pair<std::string, bool>>{{"First", true}, {"Second", false}}));

  // ReadSettings gives the object away, so the caller has to free it.
  std::unique_ptr<TZCLIniFileSection> settings(reader.ReadSettings());
  ASSERT_NE(settings, nullptr);
  // The line without an equals sign comes back with one in front, so settings text is not always
  // returned exactly as it was given.
  EXPECT_EQ(settings->GetText(), u"GroupFormat=%album%\r\n=NoEquals\r\n");
  std::vector<Byte> preimage;
  ASSERT_TRUE(reader.ReadPreimage(preimage));
  // Both preimages are parsed before they are compared, because indentation and line ends may
  // differ while the content is the same.
  TZCLXMLDocument read, original;
  TCustomMemoryStream readStream(preimage.data(), static_cast<NativeInt>(preimage.size()));
  read.LoadFromStream(&readStream);
  TCustomMemoryStream originalStream(kPreimage, sizeof(kPreimage) - 1);
  original.LoadFromStream(&originalStream);
  EXPECT_TRUE(read.Equals(&original));
  // Handed over once.
  EXPECT_FALSE(reader.ReadPreimage(preimage));
}

TEST(XspfFormat, ForeignFilesGiveSwitchedOnEntriesWithoutQueueOrGroups) {
  // The four tracks cover an encoded file URI, a relative name with unknown meta and link
  // elements, a track without a location, and a web address. The extension belongs to another
  // application.
  const std::string text =
      "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\" xml:base=\"file:///base/\">"
      "<title>Foreign</title><trackList>"
      "<track><location>file:///music/Caf%C3%A9%20%231.mp3</location><title>One</title></track>"
      "<track><location>rel/two.ogg</location><meta rel=\"unknown\">x</meta><link rel=\"x\">y</link></track>"
      "<track><title>No location</title></track>"
      "<track><location>http://host/a%20b</location></track>"
      "</trackList><extension application=\"http://other/app\"><x/></extension></playlist>";
  TCustomMemoryStream in(text.data(), static_cast<NativeInt>(text.size()));
  TZEPHXSPFReader reader(&in);
  IPtr<TRecorder> r(Create<TRecorder>());
  TZEPHPlaylistSummary summary;
  reader.Read(&summary, r.get());
  EXPECT_EQ(summary.Name, u"Foreign");
  // %C3%A9 is the UTF-8 form of one accented letter, %20 a space and %23 a hash sign. The web
  // address keeps its %20, since only file names are decoded. A track without a location stays in
  // the list with an empty file name.
  EXPECT_EQ(r->Entries, (std::vector<TEntry>{{"/music/Caf\xC3\xA9 #1.mp3", "One"},
                                             {"/base/rel/two.ogg"},
                                             {"", "No location"},
                                             {"http://host/a%20b"}}));
  EXPECT_TRUE(r->Groups.empty());
  // The document was loaded but has no settings, which gives null. Asking before any document was
  // loaded throws instead.
  EXPECT_EQ(std::unique_ptr<TZCLIniFileSection>(reader.ReadSettings()), nullptr);
}

TEST(XspfFormat, LocationsAreUrisThatReadBackUnchanged) {
  struct Case {
    const char16_t* Name;
    bool Relative;
    const char16_t* Uri;
  } cases[] = {
      {u"/a/b.mp3", false, u"file:///a/b.mp3"},
      {u"/a/100%AB.mp3", false, u"file:///a/100%25AB.mp3"},
      {u"/a/x #1?.mp3", false, u"file:///a/x%20%231%3F.mp3"},
      {u"/a/\u00e9\u4e2d.mp3", false, u"file:///a/%C3%A9%E4%B8%AD.mp3"},
      {u"sub/c d.mp3", true, u"sub/c%20d.mp3"},
      {u"/m/AC\\DC/a.mp3", false, u"file:///m/AC%5CDC/a.mp3"},  // a name character, not a folder
      {u"http://h/x y", false, u"http://h/x y"},
  };
  for (const Case& c : cases) {
    // Both directions are checked on each row. The percent sign itself has to be encoded:
    // 100%AB.mp3 is stored as 100%25AB.mp3, as otherwise %AB would be decoded into a single byte.
    // Web addresses pass unchanged both ways, even with a space in them.
    EXPECT_EQ(TZEPHXSPFSchema::FileNameToURI(c.Name, c.Relative), c.Uri);
    EXPECT_EQ(TZEPHXSPFSchema::FileNameFromURI(c.Uri), c.Name);
  }
  // Written before locations were encoded: read as they always were.
  EXPECT_EQ(TZEPHXSPFSchema::FileNameFromURI(u"file:///a/plain name.mp3"), u"/a/plain name.mp3");
  // The scheme is recognised in any case. The byte E9 followed by "t" is not valid UTF-8, so each
  // such byte is taken as the character with that number, U+00E9.
  EXPECT_EQ(TZEPHXSPFSchema::FileNameFromURI(u"FILE:///a/%E9t%E9.mp3"), u"/a/\u00e9t\u00e9.mp3");
}

TEST(XspfFormat, AMovedPlaylistFindsItsFilesAgain) {
  char pattern[] = "/tmp/zeph-xspf-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  // The audio files exist only beside the playlist's present place, not under the /was/here/
  // folder it names.
  WriteFile(folder + "/now/a.mp3", "x");
  WriteFile(folder + "/now/b.mp3", "x");
  // The playlist's own location tells where it was when it was written. Comparing that folder with
  // the present one shows which track names have to move along.
  const std::string moved =
      "<playlist xmlns=\"http://xspf.org/ns/0/\"><location>file:///was/here/list.xspf</location><trackList>"
      "<track><location>file:///was/here/a.mp3</location></track>"
      "<track><location>file:///was/here/b.mp3</location></track>"
      "<track><location>file:///elsewhere/c.mp3</location></track></trackList></playlist>";
  WriteFile(folder + "/now/list.xspf", moved);
  IPtr<TRecorder> r(Create<TRecorder>());
  // The list is read by file name, not from a stream, because the reader has to know where the
  // list is now.
  ASSERT_TRUE(TZEPHPlaylistFormats::Read(UTF8ToString(folder + "/now/list.xspf"), r.get()));
  ASSERT_EQ(r->Entries.size(), 3u);
  EXPECT_EQ(r->Entries[0].File, folder + "/now/a.mp3");
  EXPECT_EQ(r->Entries[1].File, folder + "/now/b.mp3");
  // This track was never inside the old folder, so it keeps its stored name although no such file
  // exists.
  EXPECT_EQ(r->Entries[2].File, "/elsewhere/c.mp3");

  // When the first checked entry is where it was stored, nothing is relocated.
  WriteFile(folder + "/was/a.mp3", "x");
  std::string stays = moved;
  // Ten is the length of /was/here/. The loop ends because the new text does not contain the old
  // one.
  for (size_t at; (at = stays.find("/was/here/")) != std::string::npos;) stays.replace(at, 10, folder + "/was/");
  WriteFile(folder + "/now/stays.xspf", stays);
  IPtr<TRecorder> s(Create<TRecorder>());
  ASSERT_TRUE(TZEPHPlaylistFormats::Read(UTF8ToString(folder + "/now/stays.xspf"), s.get()));
  ASSERT_EQ(s->Entries.size(), 3u);
  // Only was/a.mp3 exists, while b.mp3 lies in now/. The name is kept all the same, since the
  // first entry decides for the whole list.
  EXPECT_EQ(s->Entries[1].File, folder + "/was/b.mp3");

  // A folder differing in case is another folder: the list moved; a backslash stays in its name.
  const std::string caps = "<playlist xmlns=\"http://xspf.org/ns/0/\"><location>file://" + folder +
                           "/Now/caps.xspf</location><trackList>"
                           "<track><location>file://" + folder + "/Now/a.mp3</location></track>"
                           "<track><location>file:///m/AC%5CDC/c.mp3</location></track></trackList></playlist>";
  WriteFile(folder + "/now/caps.xspf", caps);
  IPtr<TRecorder> c(Create<TRecorder>());
  ASSERT_TRUE(TZEPHPlaylistFormats::Read(UTF8ToString(folder + "/now/caps.xspf"), c.get()));
  ASSERT_EQ(c->Entries.size(), 2u);
  // Both the list and this track are stored under Now, while the list is read from now, so the
  // track is moved to the lower-case folder.
  EXPECT_EQ(c->Entries[0].File, folder + "/now/a.mp3");
  // %5C is decoded into a backslash, and the path lies outside the old folder, so nothing else
  // changes.
  EXPECT_EQ(c->Entries[1].File, "/m/AC\\DC/c.mp3");
  std::filesystem::remove_all(folder);
}

TEST(XspfFormat, ErrorsOfStateAndOrder) {
  std::string text = "<playlist/>";
  TCustomMemoryStream in(text.data(), static_cast<NativeInt>(text.size()));
  TZEPHXSPFReader reader(&in);
  std::vector<Byte> preimage;
  try {
    reader.ReadPreimage(preimage);
    FAIL() << "read before loading";
  } catch (const EZEPHXSPFError& E) {
    EXPECT_EQ(E.GetMessage(), u"Content was not loaded");
  }
  // The result is wrapped so that it would be freed if the call returned one instead of throwing.
  EXPECT_THROW(std::unique_ptr<TZCLIniFileSection>(reader.ReadSettings()), EZEPHXSPFError);

  TBytesStream out;
  TZEPHXSPFWriter writer(&out);
  TZEPHPlaylistCustomItem* item = Entry(u"/a.mp3", u"A");
  writer.WriteItem(item, -1);
  // Even empty settings end the track list that the first WriteItem opened, so the next item has
  // no place to go and the writer has to refuse it.
  writer.WriteSettings(std::unique_ptr<TZCLIniFileSection>(new TZCLIniFileSection()).get());
  try {
    writer.WriteItem(item, -1);
    // ADD_FAILURE lets the test run on, so the item is still freed below; FAIL would leave the
    // function at once.
    ADD_FAILURE() << "a track after the track list";
  } catch (const EZEPHXSPFUnexpectedState& E) {
    EXPECT_EQ(E.GetMessage(), u"Unexpected state: 2 (Tracklist is already created)");
  }
  Free(item);

  // A summary-only reading stops at the track list; broken XML keeps what was read before.
  const std::string broken = "<playlist><title>T</title><trackList><track><location>/a</location></track><track>";
  TCustomMemoryStream b(broken.data(), static_cast<NativeInt>(broken.size()));
  TZEPHXSPFReader partial(&b);
  IPtr<TRecorder> r(Create<TRecorder>());
  TZEPHPlaylistSummary summary;
  partial.Read(&summary, r.get());
  EXPECT_EQ(summary.Name, u"T");
  EXPECT_EQ(r->Entries.size(), 1u);
}

// Documents cut inside an open track, group, summary or preimage keep what ended before the cut;
// a preimage nested beyond any of ours keeps its upper levels.
TEST(XspfFormat, CutAndDeepDocumentsKeepWhatEnded) {
  // Ends inside the group's title, so no complete group ever comes from it.
  const std::string group = "<extension application=\"http://zeph.invalid/playlist/group/0\"><zeph:title>G";
  const std::string cuts[] = {
      "<playlist><trackList><track><location>/a</location></track><track><title>T",
      "<playlist><trackList><track><location>/a</location></track><track>" + group,
      "<playlist><trackList><track><location>/a</location></track></trackList>"
      "<extension application=\"http://zeph.invalid/playlist/summary/0\"><zeph:prop name=\"ID\">x",
      "<playlist><trackList><track><location>/a</location></track></trackList>"
      "<extension application=\"http://zeph.invalid/playlist/preimage/0\"><a><b>t",
  };
  // Read has to return normally for each cut text. The one complete track stays; the group G and
  // the summary ID x were still open at the cut, so neither may show up.
  for (const std::string& text : cuts) {
    TCustomMemoryStream in(text.data(), static_cast<NativeInt>(text.size()));
    TZEPHXSPFReader reader(&in);
    IPtr<TRecorder> r(Create<TRecorder>());
    TZEPHPlaylistSummary summary;
    reader.Read(&summary, r.get());
    ASSERT_EQ(r->Entries.size(), 1u) << text;
    EXPECT_EQ(r->Entries[0].File, "/a");
    EXPECT_TRUE(r->Groups.empty()) << text;
    EXPECT_TRUE(summary.ID.empty()) << text;
  }

  std::string deep = "<playlist><extension application=\"http://zeph.invalid/playlist/preimage/0\">";
  // 200 levels are far beyond the 64 that are kept.
  for (int i = 0; i < 200; ++i) deep += "<n>";
  for (int i = 0; i < 200; ++i) deep += "</n>";
  deep += "</extension></playlist>";
  TCustomMemoryStream in(deep.data(), static_cast<NativeInt>(deep.size()));
  TZEPHXSPFReader reader(&in);
  // Neither a summary nor a receiver is needed; the reading still loads the preimage.
  reader.Read(nullptr, nullptr);
  std::vector<Byte> preimage;
  ASSERT_TRUE(reader.ReadPreimage(preimage));
  TZCLXMLDocument doc;
  TCustomMemoryStream stream(preimage.data(), static_cast<NativeInt>(preimage.size()));
  doc.LoadFromStream(&stream);
  int levels = 0;
  // The walk starts at the document, which is no level itself, and goes down through the first
  // child each time, so the count is the depth of the elements below it.
  for (TZCLXMLNode* node = &doc; node->GetCount() > 0; node = node->GetNode(0)) ++levels;
  EXPECT_EQ(levels, 64);
}

namespace {
// One part of a container: only its name and start matter here.
class TTestPart : public TInterfacedObject, public IZEPHVirtualFile {
  RTL_INTERFACES(TInterfacedObject, IZEPHVirtualFile)
 public:
  TTestPart(const String& AName, Double AStart) : Name(AName), Start(AStart) {}
  String GetFileName() override { return Name; }
  bool GetRealFileName(String&) override { return false; }
  Double GetClipStart() override { return Start; }
  Double GetClipFinish() override { return -1; }
  bool GetFormatText(String&) override { return false; }
  HRESULT CreateStream(TStream*&) override { return E_NOTIMPL; }
  HRESULT FillFileInfo(TZBLCustomFileInfo*) override { return E_NOTIMPL; }
  bool Exists() override { return true; }
  HRESULT Synchronize() override { return S_OK; }
  String Name;
  Double Start;
};
}  // namespace

TEST(XspfFormat, AClipStartWithoutFileUriFindsThePartInItsContainer) {
  // A part's name only counts as one when its container exists.
  const std::string dir = (std::filesystem::temp_directory_path() / "zeph-xspf-parts").string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/album.cue") << "x";
  const String cue = UTF8ToString(dir + "/album.cue");
  TZEPHVirtualFileList parts;
  // A part's full name is the container's path, a colon and its own name. The order matters: 03
  // has no start, marked by -1, and stands before 04.
  for (const auto& [name, start] : std::vector<std::pair<String, Double>>{
           {u"01", 0}, {u"02", 200.5}, {u"03", -1}, {u"04", 400}})
    parts.push_back(IPtr<IZEPHVirtualFile>(Create<TTestPart>(cue + u":" + name, start)));
  // The container is put into the cache ready-made, as the album.cue on disk holds a single letter
  // and describes no parts.
  GetFileManager()->GetContainerCache()->Add(IPtr<IZEPHFileContainer>(Create<TZEPHFileContainer>(parts)));
  {
    IPtr<IZEPHFileContainer> c;
    // Confirms that the container can be opened by its path. The inner block then lets go of it
    // before the reading starts.
    ASSERT_TRUE(GetFileManager()->OpenContainer(cue, c, true));
  }
  // Builds a track that names the container itself and carries only a clip start, so the part has
  // to be found by time.
  auto track = [&](const char* Start) {
    return "<track><location>file://" + dir + "/album.cue</location>" +
           "<extension application=\"http://zeph.invalid/playlist/track/0\"><zeph:clipStart>" + Start +
           "</zeph:clipStart></extension></track>";
  };
  // Within a second of a part's start; none near; only parts before the first without a start.
  const std::string text = "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\" xmlns:zeph=\"http://zeph.invalid/playlist/ns/0/\"><trackList>" +
                           track("201.2") + track("0") + track("100") + track("400") + "</trackList></playlist>";
  TCustomMemoryStream in(text.data(), static_cast<NativeInt>(text.size()));
  TZEPHXSPFReader reader(&in);
  IPtr<TRecorder> r(Create<TRecorder>());
  TZEPHPlaylistSummary summary;
  reader.Read(&summary, r.get());
  // The file manager outlives this test, so the made-up container is taken out of its cache.
  GetFileManager()->GetContainerCache()->Remove(cue);
  std::filesystem::remove_all(dir);
  const std::string c = dir + "/album.cue";
  // 201.2 is 0.7 seconds from the start of 02 and picks it; 0 picks 01; 100 is near no part. 400
  // is exactly the start of 04, but the search ends at 03, which has none, so the container's own
  // name is kept.
  EXPECT_EQ(r->Entries, (std::vector<TEntry>{{c + ":02"}, {c + ":01"}, {c}, {c}}));
}
