/*
 * Checks the section-based UTF-16 playlist format in both directions, then the choice of a format
 * by name or content and the conversion of file names relative to the playlist's folder. Reading
 * tests turn a string into a stream, give it to the reader, and compare the receiver calls, which
 * CallRecorder flattens into text lines. Writing tests fill a byte stream with the summary first,
 * then settings, groups and items, and the preimage last, and read the same stream back.
 */
#include "zeph/playlists/ZEPH.Playlists.Formats.PL4.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"

namespace {

// Every receiver call as one text line.
class CallRecorder : public TZCLUnknownObject, public IZEPHPlaylistItemsReceiver {
  RTL_INTERFACES(TZCLUnknownObject, IZEPHPlaylistItemsReceiver)
 public:
  // In the file an expanded group is a line starting with "-" and a collapsed one a line starting
  // with "+".
  void AddGroup(const String& Name, bool Expanded) override {
    Calls.push_back("group " + StringToUTF8(Name) + (Expanded ? " open" : " closed"));
  }
  void AddItem(const String& FileName, TZEPHPlaylistCustomItem* Item, Integer Queue) override {
    // The values are turned into text at once, so Item is not needed after the call. In a line, q
    // is the queue index (-1 for none), n the track, c the comment, d the duration in
    // milliseconds, s the playback switch, f the file format and x the custom text.
    Calls.push_back("item " + StringToUTF8(FileName) + " q" + std::to_string(Queue) + " t=" +
                    StringToUTF8(Item->GetTitle()) + " n=" + StringToUTF8(Item->GetValue(fitTrack)) +
                    " c=" + StringToUTF8(Item->GetValue(fitComment)) + " d=" +
                    std::to_string(Item->GetStreamInfo().Duration) + " s=" +
                    std::to_string(Item->HasItemFlag(zpifPlaybackSwitch)) + " f=" +
                    StringToUTF8(Item->GetFileFormat()) + " x=" + StringToUTF8(Item->GetCustomText()));
  }
  std::vector<std::string> Calls;
};

// The caller owns the item and has to release it with Free, as the custom deleters below do.
TZEPHPlaylistCustomItem* MakeItem(const String& Name, const String& Title, Cardinal Duration) {
  TZEPHPlaylistCustomItem* item = Create<TZEPHPlaylistCustomItem>();
  item->SetFileName(Name);
  item->SetTitle(Title);
  item->GetStreamInfo().Duration = Duration;
  item->SetFileFormat(u"MP3");
  return item;
}

String Utf16(const TBytes& Bytes) {
  String s;
  // Starts behind the two-byte mark and joins the low byte with the high byte that follows; an odd
  // byte at the end is ignored.
  for (size_t i = 2; i + 1 < Bytes.size(); i += 2) s += static_cast<Char>(Bytes[i] | (Bytes[i + 1] << 8));
  return s;
}

// Encodes the text as the file stores it: the mark FF FE, then each character with its low byte
// first, so "#" becomes 23 00.
std::unique_ptr<TZEPHPL4FormatReader> ReaderOf(const String& Text) {
  auto* stream = new TBytesStream();
  static const Byte mark[2] = {0xFF, 0xFE};
  stream->WriteBuffer(mark, 2);
  for (Char c : Text) {
    const Byte b[2] = {static_cast<Byte>(c & 0xFF), static_cast<Byte>(c >> 8)};
    stream->WriteBuffer(b, 2);
  }
  // Writing has left the position at the end, where the reader would find nothing.
  stream->SetPosition(0);
  auto reader = std::make_unique<TZEPHPL4FormatReader>(stream);
  // The reader has to take in the whole stream in its constructor, because the stream is gone
  // before the first read.
  delete stream;
  return reader;
}

std::vector<std::string> ReadCalls(const String& Text) {
  CallRecorder recorder;
  ReaderOf(Text)->Read(nullptr, &recorder);
  return recorder.Calls;
}

}  // namespace

TEST(PlaylistFileV4, GoldenFileWritesByteForByteAndReadsBack) {
  TBytesStream stream;
  {
    TZEPHPL4FormatWriter writer(&stream);
    TZEPHPlaylistSummary summary;
    summary.ID = u"{ID}";
    summary.Name = u"Mix";
    summary.ContentFiles = 3;
    summary.PlaybackCursor = 1;
    // Held in milliseconds but written in seconds, so 1500 appears as 1.5 and must come back as
    // 1500.
    summary.PlaybackCursorAutoBookmark = 1500;
    summary.UserReordered = true;
    // The custom value carries its own leading "=", which is why the line reads "Custom=k=v" and
    // the value comes back as "=k=v".
    summary.Custom = {u"=k=v"};
    writer.WriteSummary(summary);
    TZCLIniFileSection settings;
    settings.WriteInteger(u"Flags", 2047);
    writer.WriteSettings(&settings);
    writer.WriteGroup(u"Rock", true);
    // Items are released with Free and not with delete, hence the deleter.
    std::unique_ptr<TZEPHPlaylistCustomItem, void (*)(TZEPHPlaylistCustomItem*)> a(
        MakeItem(u"/m/a.mp3", u"A|B", 61000), [](TZEPHPlaylistCustomItem* p) { Free(p); });
    // Only the number before the slash is kept: 3/12 is written and read as 3.
    a->SetValue(fitTrack, u"3/12");
    // The line break is stored as a literal \n, which keeps the item on one line, and is turned
    // back into CR LF on reading.
    a->SetValue(fitComment, u"one\r\ntwo");
    writer.WriteItem(a.get(), 1);
    writer.WriteGroup(u"Jazz", false);
    std::unique_ptr<TZEPHPlaylistCustomItem, void (*)(TZEPHPlaylistCustomItem*)> b(
        MakeItem(u"/m/b.mp3", u"Bee", 0), [](TZEPHPlaylistCustomItem* p) { Free(p); });
    b->SetItemFlag(zpifPlaybackSwitch, false);
    b->SetCustomText(u"note");
    writer.WriteItem(b.get(), 0);
    // Stored as lowercase hex digits, two for each byte: 3cab3e.
    writer.WritePreimage({0x3C, 0xAB, 0x3E});
  }
  const TBytes bytes = stream.GetBytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  const String expected =
      u"#-----SUMMARY-----#\r\nID={ID}\r\nName=Mix\r\nNameIsAutoSet=0\r\nContentFiles=3\r\nPlaybackCursor=1\r\n"
      u"PlaybackCursorAutoBookmark=1.5\r\nShuffled=0\r\nUserReordered=1\r\nCustom=k=v\r\n\r\n"
      u"#-----SETTINGS-----#\r\nFlags=2047\r\n\r\n"
      u"#-----CONTENT-----#\r\n"
      u"-Rock\r\n"
      u"/m/a.mp3|A_B||||||3||||0|0|0|61000|0|0|1|1||||0||MP3|one\\ntwo|\r\n"
      u"+Jazz\r\n"
      u"/m/b.mp3|Bee||||||||||0|0|0|0|0|0|0|0|note|||0||MP3||\r\n"
      u"#-----PREIMAGE-----#\r\n3cab3e\r\n";
  EXPECT_EQ(StringToUTF8(Utf16(bytes)), StringToUTF8(expected));

  stream.SetPosition(0);
  TZEPHPL4FormatReader reader(&stream);
  CallRecorder recorder;
  TZEPHPlaylistSummary summary;
  reader.Read(&summary, &recorder);
  const std::vector<std::string> calls = {
      "group Rock open", "item /m/a.mp3 q1 t=A_B n=3 c=one\r\ntwo d=61000 s=1 f=MP3 x=", "group Jazz closed",
      "item /m/b.mp3 q0 t=Bee n= c= d=0 s=0 f=MP3 x=note"};
  EXPECT_EQ(recorder.Calls, calls);
  EXPECT_EQ(summary.Name, u"Mix");
  EXPECT_EQ(summary.PlaybackCursorAutoBookmark, 1500);
  EXPECT_EQ(summary.Custom, std::vector<String>{u"=k=v"});
  // The caller owns the returned section; a file without settings gives nullptr.
  std::unique_ptr<TZCLIniFileSection> settings(reader.ReadSettings());
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->ReadInteger(u"Flags", 0), 2047);
  std::vector<Byte> preimage;
  EXPECT_TRUE(reader.ReadPreimage(preimage));
  EXPECT_EQ(preimage, (std::vector<Byte>{0x3C, 0xAB, 0x3E}));
}

// Summary lines are written as they stand; a custom value with line breaks (from an imported
// file) must not become lines of its own, such as a forged section header.
TEST(PlaylistFileV4, ACustomValueWithLineBreaksStaysOneLine) {
  TBytesStream stream;
  {
    TZEPHPL4FormatWriter writer(&stream);
    TZEPHPlaylistSummary summary;
    summary.Custom = {u"k=v\r\n#-----CONTENT-----#\r\n/evil.mp3|"};
    writer.WriteSummary(summary);
    std::unique_ptr<TZEPHPlaylistCustomItem, void (*)(TZEPHPlaylistCustomItem*)> a(
        MakeItem(u"/m/a.mp3", u"A", 0), [](TZEPHPlaylistCustomItem* p) { Free(p); });
    writer.WriteItem(a.get(), -1);
  }
  stream.SetPosition(0);
  TZEPHPL4FormatReader reader(&stream);
  CallRecorder recorder;
  TZEPHPlaylistSummary summary;
  reader.Read(&summary, &recorder);
  EXPECT_EQ(recorder.Calls, std::vector<std::string>{"item /m/a.mp3 q-1 t=A n= c= d=0 s=1 f=MP3 x="});
  // Each CR and LF is replaced by one "_", so a CR LF leaves two, and the header text stays
  // harmless inside the value.
  EXPECT_EQ(summary.Custom, std::vector<String>{u"k=v__#-----CONTENT-----#__/evil.mp3|"});
}

TEST(PlaylistFileV4, ReaderEdgeCases) {
  struct Case {
    const char* What;
    String Text;
    std::vector<std::string> Calls;
  };
  // A line starting with "+" or "-" is a group only if it has no "|": "+x|..." is read as an item
  // named "+x", while in "-+odd" the first character is the state and "+odd" the name. Fields that
  // are missing or not whole numbers fall back to their defaults, such as s=1 and q-1. An empty
  // line ends the content, so /b after it is not read.
  const Case cases[] = {
      {"no content section", u"#-----SUMMARY-----#\r\nName=x\r\n\r\n", {}},
      {"short line takes defaults", u"#-----CONTENT-----#\r\n/a.mp3|T\r\n",
       {"item /a.mp3 q-1 t=T n= c= d=0 s=1 f=MP3 x="}},
      {"empty line ends the content", u"#-----CONTENT-----#\r\n/a|\r\n\r\n/b|\r\n",
       {"item /a q-1 t= n= c= d=0 s=1 f= x="}},
      {"bad numbers take defaults", u"#-----CONTENT-----#\n+x|||||||||||||1.5|||z|\n",
       {"item +x q-1 t= n= c= d=0 s=1 f= x="}},
      {"group names and a lone LF", u"#-----CONTENT-----#\n-+odd\n+-x\n",
       {"group +odd open", "group -x closed"}},
      {"a header inside a title does not cut", u"#-----CONTENT-----#\r\n/a|#-----PREIMAGE-----#|\r\n/b|\r\n",
       {"item /a q-1 t=#-----PREIMAGE-----# n= c= d=0 s=1 f= x=", "item /b q-1 t= n= c= d=0 s=1 f= x="}},
      {"first of two equal sections", u"#-----CONTENT-----#\r\n/a|\r\n#-----CONTENT-----#\r\n/b|\r\n",
       {"item /a q-1 t= n= c= d=0 s=1 f= x="}},
      {"comment with a literal backslash-n", u"#-----CONTENT-----#\r\n/a|||||||||||||||||||||||||a\\nb|\r\n",
       {"item /a q-1 t= n= c=a\r\nb d=0 s=1 f= x="}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadCalls(c.Text), c.Calls) << c.What;

  std::vector<Byte> preimage;
  // An odd number of digits and characters that are not hex are refused, while upper and lower
  // case may be mixed. ReadPreimage also works without an earlier call of Read.
  EXPECT_FALSE(ReaderOf(u"#-----PREIMAGE-----#\r\nabc\r\n")->ReadPreimage(preimage));
  EXPECT_FALSE(ReaderOf(u"#-----PREIMAGE-----#\r\nzz\r\n")->ReadPreimage(preimage));
  EXPECT_TRUE(ReaderOf(u"#-----PREIMAGE-----#\r\nAbCd\r\n")->ReadPreimage(preimage));
  EXPECT_EQ(ReaderOf(u"")->ReadSettings(), nullptr);

  // Missing summary keys read as their defaults.
  TZEPHPlaylistSummary summary;
  // The old name must be gone after reading, which shows that Read resets keys missing from the
  // file and does not merely skip them.
  summary.Name = u"stale";
  ReaderOf(u"#-----SUMMARY-----#\r\nSortingTemplate=%Title\r\n")->Read(&summary, nullptr);
  EXPECT_EQ(summary.Name, u"");
  EXPECT_EQ(summary.PlaybackCursor, -1);
  EXPECT_FALSE(summary.UserReordered);
}

TEST(PlaylistFormats, RegistryPicksByNameAndContent) {
  EXPECT_TRUE(TZEPHPlaylistFormats::IsPlaylist(u"/lists/A.ZEPHPL4"));
  // An address is not taken for a playlist file even if its extension matches, whereas the
  // extension of a local name is matched without regard to case.
  EXPECT_FALSE(TZEPHPlaylistFormats::IsPlaylist(u"http://host/a.zephpl4"));
  EXPECT_FALSE(TZEPHPlaylistFormats::IsPlaylist(u"/lists/a.txt"));
  EXPECT_TRUE(TZEPHPlaylistFormats::HasWriter(u"x.zephpl4"));
  // The ".zephpl" format can only be read, so it must not be offered for saving.
  EXPECT_FALSE(TZEPHPlaylistFormats::HasWriter(u"x.zephpl"));

  const auto byContent = [](const std::string& Head) {
    // The stream is declared before the reader and so outlives it. The bytes are plain 8-bit text
    // without a mark, which detection has to accept too.
    TBytesStream stream(TBytes(Head.begin(), Head.end()));
    std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
    const bool found = TZEPHPlaylistFormats::CreateReaderByContent(&stream, reader);
    return found;
  };
  EXPECT_TRUE(byContent("#-----CONTENT-----#\r\n/a|\r\n"));
  // Only the beginning of the stream is examined, so a header behind 256 spaces is not found.
  EXPECT_FALSE(byContent(std::string(256, ' ') + "#-----CONTENT-----#\r\n"));
  EXPECT_FALSE(byContent("plain text"));
}

TEST(PlaylistFormats, StoredNamesRelativeToTheFileFolder) {
  TBytesStream stream;
  TZEPHPL4FormatWriter writer(&stream);
  // The base path ends with a separator. Names below it lose that prefix, names in a sibling
  // folder climb with "../", and addresses stay as they are.
  writer.SetBasePath(u"/music/lists/");
  EXPECT_EQ(writer.ConvertFileName(u"/music/lists/a.mp3"), u"a.mp3");
  EXPECT_EQ(writer.ConvertFileName(u"/music/rock/b.mp3"), u"../rock/b.mp3");
  EXPECT_EQ(writer.ConvertFileName(u"http://x/y"), u"http://x/y");

  auto* text = new TBytesStream();
  // The reader is given the path of the playlist file itself and resolves names against its
  // folder, /music/lists/. The empty stream is enough, as only the name conversion is tested.
  auto reader = std::make_unique<TZEPHPL4FormatReader>(text, u"/music/lists/l.zephpl4");
  delete text;
  EXPECT_EQ(reader->ConvertFileName(u"a.mp3"), u"/music/lists/a.mp3");
  EXPECT_EQ(reader->ConvertFileName(u"../rock/b.mp3"), u"/music/rock/b.mp3");
  EXPECT_EQ(reader->ConvertFileName(u"/abs.mp3"), u"/abs.mp3");
}
