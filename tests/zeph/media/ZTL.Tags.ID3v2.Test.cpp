/*
 * Feeds hand-built ID3v2 tags of versions 2, 3 and 4 to the reader and checks the frames, decoded
 * fields and rewritten files that come out. The helpers nest, text in frames and frames in tags,
 * and ReadFrames runs the bytes through a file in memory. Reading hands back frame data with its
 * format extras undone, and the field decoders work on that data. For writing, frames are appended
 * to a string, Build wraps and pads them, and Replace swaps the result for the tag in the stream.
 * The last tests use the tag object's load and save.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

using namespace std::string_literals;

namespace {

// Puts the low byte of each code unit first and adds no byte order mark; callers write FF FE in
// front where a case needs it.
std::string LE16(StringView S) {
  std::string out;
  for (Char c : S) out += static_cast<char>(c & 0xFF), out += static_cast<char>(c >> 8);
  return out;
}

std::string BE16(StringView S) {
  std::string out;
  for (Char c : S) out += static_cast<char>(c >> 8), out += static_cast<char>(c & 0xFF);
  return out;
}

// The syncsafe form puts seven bits in each byte, so the top bit stays clear: 200 becomes 00 00 01
// 48, against 00 00 00 C8 in the plain form.
std::string Size4(Cardinal V, bool Syncsafe) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[i] = static_cast<char>(Syncsafe ? (V >> (21 - 7 * i)) & 0x7F : (V >> (24 - 8 * i)) & 0xFF);
  return s;
}

// Version 2 has three-letter identifiers, a three-byte size and no flags. Later versions have a
// ten-byte header whose size is plain in 3 and syncsafe in 4; Format fills the second flag byte
// and the first stays zero.
std::string Frame(int Major, const std::string& ID, const std::string& Data, Byte Format = 0) {
  if (Major == 2) {
    const auto n = static_cast<Cardinal>(Data.size());
    return ID + static_cast<char>(n >> 16) + static_cast<char>(n >> 8) + static_cast<char>(n) + Data;
  }
  return ID + Size4(static_cast<Cardinal>(Data.size()), Major == 4) + '\0' + static_cast<char>(Format) + Data;
}

// The size is syncsafe whatever the version and leaves out the ten header bytes: 12 bytes of
// frames with 100 of padding store 112.
std::string Tag(int Major, const std::string& Frames, Byte Flags = 0, size_t Padding = 0) {
  return std::string("ID3") + static_cast<char>(Major) + '\0' + static_cast<char>(Flags) +
         Size4(static_cast<Cardinal>(Frames.size() + Padding), true) + Frames + std::string(Padding, '\0');
}

const std::string Audio = "\xFF\xFB\x90\x00" + std::string(2000, '\x55');

using TFile = TMemoryTagFile;

// The frames are returned after the file object is gone, so their data must not depend on the
// stream. Size, if asked for, receives the length of the whole tag, header included.
TZTLID3v2Frames ReadFrames(const std::string& Bytes, Cardinal* Size = nullptr) {
  TFile f(Bytes);
  TZTLID3v2Frames frames;
  Byte major = 0;
  Cardinal size = TZTLID3v2Codec::Read(&f.Stream, 0, frames, major);
  if (Size) *Size = size;
  return frames;
}

}  // namespace

// Literals that hold a zero need a length or the s suffix, because conversion from a plain literal
// stops at the first zero. They are split where a hex digit follows an escape: "\x00Caf" would
// otherwise be read as one escape.
TEST(ID3v2Encoding, DecodesEveryEncodingAndMarkPlacement) {
  struct {
    std::string Data;
    String Expected;
  } cases[] = {
      {"\x01\xFF\xFE" + LE16(u"Héllo"), u"Héllo"},
      {"\x01\xFE\xFF" + BE16(u"Привет"), u"Привет"},
      {std::string("\x00"
                   "Caf\xE9",
                   5),
       u"Café"},  // Latin-1: not UTF-8, the code page decides
      {std::string("\x00"
                   "abc  ",
                   6),
       u"abc"},
      {"\x03"
       "Caf\xC3\xA9",
       u"Café"},
      {"\x03\xEF\xBB\xBF"
       "bom",
       u"bom"},
      {"\x02" + BE16(u"Ωmega") + std::string("\0\0junk", 6), u"Ωmega"},
      {"\x01" + LE16(u"no mark"), u"no mark"},
      {"\x01\xFF\xFE" + LE16(u"desc") + std::string("\0\0", 2) + "\xFF\xFE" + LE16(u"value"),
       String(u"desc\0value", 10)},
      {"", u""},
  };
  // A zero followed by a second mark parts two values, which stay joined by a zero, while the junk
  // behind the zero in the big-endian case is dropped. UTF-16 text without a mark is taken as low
  // byte first.
  for (const auto& c : cases) EXPECT_EQ(TID3v2Encoding::Decode(c.Data), c.Expected) << "case " << (&c - cases);
  // With 3 the text gets the encoding byte 01 and a mark, five bytes for "A"; with 0 just the two
  // bytes of the code unit come out.
  EXPECT_EQ(TID3v2Encoding::Encode(u"A", 3), std::string("\x01\xFF\xFE"
                                                         "A\0",
                                                         5));
  EXPECT_EQ(TID3v2Encoding::Encode(u"A", 0), std::string("A\0", 2));
  // The leading blank goes, and so does everything from the first zero on, here the units 1 and
  // "x".
  EXPECT_EQ(TID3v2Encoding::DecodeAndCut("\x01\xFF\xFE" + LE16(u" a") + "\0\0\x01\0x\0"s), u"a");
}

TEST(ID3v2, ReadsFramesOfEachVersion) {
  TZTLID3v2Frames v2 = ReadFrames(Tag(2, Frame(2, "TT2", "\x00T2"s) + Frame(2, "TP1", "\x00P1"s)) + Audio);
  ASSERT_EQ(v2.size(), 2u);
  EXPECT_EQ(v2[0].ID, "TT2");
  EXPECT_EQ(v2[1].Data, std::string("\0P1", 3));

  Cardinal size = 0;
  TZTLID3v2Frames v3 =
      ReadFrames(Tag(3, Frame(3, "TIT2", "\x00Title"s) + Frame(3, "XXXX", "stop"s), 0, 100) + Audio, &size);
  // The frame that ends the walk and the padding still count: 10 for the header, 10 + 6 for TIT2,
  // 10 + 4 for XXXX and 100 of padding make 140, where the audio begins.
  EXPECT_EQ(size, 10u + 16 + 14 + 100);
  ASSERT_EQ(v3.size(), 1u);  // an unknown identifier ends the walk

  // Version 4: UTF-8 text becomes UTF-16 for a version-3 tag, values kept apart.
  TZTLID3v2Frames v4 = ReadFrames(Tag(4, Frame(4, "TPE1",
                                               std::string("\x03"
                                                           "Zoë\0B",
                                                           7))) +
                                  Audio);
  ASSERT_EQ(v4.size(), 1u);
  // Both values carry a mark of their own, with a zero unit between them.
  EXPECT_EQ(v4[0].Data, "\x01\xFF\xFE" + LE16(u"Zoë") + std::string("\0\0", 2) + "\xFF\xFE" + LE16(u"B"));
  EXPECT_EQ(TID3v2Encoding::Decode(v4[0].Data), String(u"Zoë\0B", 5));
  // Not a tag: other versions, a header cut short.
  EXPECT_TRUE(ReadFrames(Tag(5, Frame(3, "TIT2", "\x00T"s))).empty());
  // A tag cut short by the end of the file is read as far as it goes.
  EXPECT_EQ(ReadFrames(Tag(3, Frame(3, "TIT2", "\x00T"s), 0, 200)).size(), 1u);
  EXPECT_TRUE(ReadFrames("ID").empty());
}

TEST(ID3v2, HonoursFrameFormatFlags) {
  // In version 3, flag 80 hex marks a compressed frame, 40 an encrypted one and 20 a group byte
  // before the data. The first two are left out without ending the walk, and the group byte 07 is
  // taken off the third.
  const std::string v3 = Tag(3, Frame(3, "TALB", "\x00zip"s, 0x80) +
                                    Frame(3, "TPE1",
                                          "\x00"
                                          "enc"s,
                                          0x40) +
                                    Frame(3, "TIT2", "\x07\x00Grouped"s, 0x20));
  TZTLID3v2Frames frames = ReadFrames(v3);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Data, std::string("\x00Grouped", 8));
  // Version 4 uses 08, 04 and 40 for the same three; 01 adds a four-byte syncsafe length and 02
  // marks unsynchronised data. In the last frame the group byte and the length come off, then the
  // 00 after FF, which leaves the five bytes that the length announces.
  const std::string v4 =
      Tag(4, Frame(4, "TALB", "\x00zip"s, 0x08) +
                 Frame(4, "TPE1",
                       "\x00"
                       "enc"s,
                       0x04) +
                 Frame(4, "TIT2", "\x07" + Size4(5, true) + std::string("\x00Ti\xFF\x00t", 6), 0x40 | 0x01 | 0x02));
  frames = ReadFrames(v4);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Data, std::string("\x00Ti\xFFt", 5));
}

TEST(ID3v2, ExtendedHeaderUnsyncAndSizeRepair) {
  // The extended header is skipped by its own size: version 3 does not count the size field,
  // version 4 counts it, syncsafe. A flag with no extended header behind it loses no frame.
  struct {
    int Major;
    std::string Extended;
  } extended[] = {
      {3, Size4(6, false) + std::string(6, '\0')},
      {3, Size4(10, false) + std::string(10, '\0')},  // with a CRC
      {3, ""},
      {4, Size4(6, true) + std::string("\x01\x00", 2)},
      {4, Size4(12, true) + std::string("\x01\x20\x05\x7F\x7F\x7F\x7F\x7F", 8)},
      {4, ""},
  };
  // So a size of 6 skips 4 + 6 = 10 bytes in version 3 but six in version 4. A wrong skip would
  // start the walk away from a frame header, and the count of two would fail.
  for (const auto& c : extended) {
    const std::string frames = Frame(c.Major, "TIT2", "\x00T"s) + Frame(c.Major, "TPE1", "\x00A"s);
    EXPECT_EQ(ReadFrames(Tag(c.Major, c.Extended + frames, 0x40)).size(), 2u)
        << "version " << c.Major << ", extended header of " << c.Extended.size();
  }
  // A whole unsynchronised version-3 tag: FF 00 pairs inside the header and the data.
  std::string frames = Frame(3, "TIT2",
                             "\x00\xFF\xE0"
                             "A"s);
  frames.insert(frames.size() - 2, std::string(1, '\0'));  // FF gets its 00 in the stored form
  // The frame's own size still says 4, its length without the extra 00, while the tag's size
  // includes that byte. The area has to be restored before frame sizes are applied, or the final
  // "A" would be cut off.
  TZTLID3v2Frames read = ReadFrames(Tag(3, frames, 0x80));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Data,
            "\x00\xFF\xE0"
            "A"s);
  // A declared size that ends inside the data is stretched to the next header; one past the area
  // takes the rest.
  std::string bad = Frame(3, "TIT2", "\x00Title"s);
  // Byte 7 is the low byte of the frame size, which is really 6. Taken at its word, 3 would end
  // the frame after "Ti" and treat "tle" as the start of the next header.
  bad[7] = 3;
  read = ReadFrames(Tag(3, bad +
                               Frame(3, "TPE1",
                                     "\x00"
                                     "Artist"s) +
                               std::string(30, '\0')));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].Data, std::string("\x00Title", 6));
  EXPECT_EQ(read[1].Data, std::string("\x00"
                                      "Artist",
                                      7));
  bad[7] = 100;
  read = ReadFrames(Tag(3, bad));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Data, std::string("\x00Title", 6));
}

TEST(ID3v2, FieldDecoders) {
  // A number in brackets is looked up in the genre list, but text behind it wins. Brackets around
  // other text belong to the name, and a number outside the list gives nothing.
  EXPECT_EQ(TZTLID3v2Codec::DecodeGenre("\x00(17)"s), u"Rock");
  EXPECT_EQ(TZTLID3v2Codec::DecodeGenre("\x00(17)Indie Rock"s), u"Indie Rock");
  EXPECT_EQ(TZTLID3v2Codec::DecodeGenre("\x00Rock (live)"s), u"Rock (live)");
  EXPECT_EQ(TZTLID3v2Codec::DecodeGenre("\x00(999)"s), u"");
  struct {
    Byte Value;
    Integer Rating;
  } ratings[] = {{0, 0}, {1, 1}, {63, 2}, {128, 3}, {196, 4}, {255, 5}};
  // The rating byte follows the zero that ends the address, so data without a zero rates 0.
  for (const auto& r : ratings)
    EXPECT_EQ(TZTLID3v2Codec::DecodeRating(std::string("a@b\0", 4) + static_cast<char>(r.Value)), r.Rating);
  EXPECT_EQ(TZTLID3v2Codec::DecodeRating("no zero"), 0);
  // The three language letters after the encoding byte are skipped; description and text stay
  // together with a zero between them. Data that ends inside the language gives an empty string.
  EXPECT_EQ(TZTLID3v2Codec::DecodeComment("\x01"
                                          "eng\xFF\xFE" +
                                          LE16(u"d") + std::string("\0\0", 2) + "\xFF\xFE" + LE16(u"text")),
            String(u"d\0text", 6));
  EXPECT_EQ(TZTLID3v2Codec::DecodeComment("\x01"
                                          "en"),
            u"");
  // This value has no encoding byte: the owner is single-byte text up to its zero, and the rest is
  // read as UTF-16, low byte first.
  EXPECT_EQ(TZTLID3v2Codec::DecodeOwner(std::string("WM/Mood\0", 8) + LE16(u"Calm")), String(u"WM/Mood\0Calm", 12));
  // The first zero is the encoding byte and the second ends an empty description; the host name
  // behind them comes back in its readable form.
  EXPECT_EQ(TZTLID3v2Codec::DecodeLink("\x00\x00xn--bcher-kva.example"s), u"bücher.example");
}

TEST(ID3v2, PicturesAndChapters) {
  TZTLID3v2Picture pic;
  const std::string jpeg =
      "\xFF\xD8\xFF\xE0"
      "jpegdata";
  // The picture is a view into the frame's data, which must outlive it.
  const std::string apic = std::string("\x00image/jpeg\x00\x03\x00", 14) + jpeg;
  ASSERT_TRUE(TZTLID3v2Codec::DecodePicture("APIC", apic, 3, pic));
  EXPECT_EQ(pic.PictureType, 3);
  EXPECT_EQ(pic.Data, jpeg);
  // Version 2 has a fixed three-letter format in place of a zero-terminated type, so the picture
  // type lies at byte 4 here and at byte 12 in the frame above.
  const std::string v22 = std::string("\x00JPG\x04\x00", 6) + jpeg;
  ASSERT_TRUE(TZTLID3v2Codec::DecodePicture("PIC", v22, 2, pic));
  EXPECT_EQ(pic.PictureType, 4);
  EXPECT_EQ(pic.Data, jpeg);
  // Data that ends before the zero closing the image type is refused, as is empty data.
  EXPECT_FALSE(TZTLID3v2Codec::DecodePicture("APIC", std::string("\x00image/jpeg", 11), 3, pic));
  EXPECT_FALSE(TZTLID3v2Codec::DecodePicture("APIC", "", 3, pic));

  std::vector<TZTLID3v2Chapter> chapters(300);
  for (size_t i = 0; i < chapters.size(); ++i) chapters[i] = {u"C" + String(1, u'0' + i % 10), i * 1.5, i * 1.5 + 1};
  std::string frames;
  // The table holds its entry count in one byte, so 255 of the 300 chapters are written and the
  // rest are left out.
  TZTLID3v2Codec::WriteChapters(frames, chapters);
  TZTLID3v2Frames read = ReadFrames(Tag(3, frames));
  ASSERT_EQ(read.size(), 256u);  // the table and 255 chapters
  EXPECT_EQ(read[0].ID, "CTOC");
  EXPECT_EQ(static_cast<Byte>(read[0].Data[13]), 255);
  TZTLID3v2Chapter c;
  // The table comes first, so entry 3 is the chapter with index 2, which starts at 2 * 1.5 = 3
  // seconds.
  ASSERT_TRUE(TZTLID3v2Codec::DecodeChapter(read[3].Data, 3, c));
  EXPECT_EQ(c.Title, u"C2");
  EXPECT_DOUBLE_EQ(c.Start, 3.0);
  EXPECT_DOUBLE_EQ(c.Finish, 4.0);
  // Sixteen bytes of times and offsets must follow the identifier's zero; here there are two.
  EXPECT_FALSE(TZTLID3v2Codec::DecodeChapter(std::string("Ch1\0\0\0", 6), 3, c));
  // Without a title frame the element identifier names the chapter.
  ASSERT_TRUE(TZTLID3v2Codec::DecodeChapter(std::string("Ch9\0", 4) + std::string(16, '\0'), 3, c));
  EXPECT_EQ(c.Title, u"Ch9");
}

TEST(ID3v2, BuildPadsAndReusesTheExistingSize) {
  struct {
    size_t Content;
    Int64 Existing;
    size_t Expected;
  } cases[] = {{300, 0, 4096}, {5000, 10000, 10000}, {5000, 200000, 5010}, {300, 200000, 4096}, {8000, 5000, 8010}};
  // A tag that fits takes over the old size, unless that would leave far too much padding: 5010
  // bytes do not keep 200000. Short tags grow to 4096, and 8010 bytes, too long for 5000, get no
  // padding.
  for (const auto& c : cases) {
    std::string frames;
    // WriteFrame adds a ten-byte header, so the frame as a whole has Content bytes.
    TZTLID3v2Codec::WriteFrame(frames, "PRIV", std::string(c.Content - 10, 'x'));
    std::string tag;
    TZTLID3v2Codec::Build(frames, tag, c.Existing, true);
    EXPECT_EQ(tag.size(), c.Expected) << "case " << (&c - cases);
    TFile f(tag);
    EXPECT_EQ(TZTLID3v2Codec::GetTagSize(&f.Stream, 0), static_cast<Int64>(tag.size()));
  }
  std::string frames;
  TZTLID3v2Codec::WriteFrame(frames, "TIT2", "");
  TZTLID3v2Codec::WriteFrame(frames, "TOOLONG", "x");
  // Neither empty data nor an identifier that is not four characters long adds a frame.
  EXPECT_EQ(frames, "");
}

TEST(ID3v2, ReplaceMovesAudioOnlyWhenTheSizeChanges) {
  // Header, 12 bytes of frame and the padding make exactly 10000, a size that Build can take over
  // for the new tag.
  TFile f(Tag(3, Frame(3, "TIT2", "\x00T"s), 0, 10000 - 10 - 12) + Audio);
  std::string frames;
  TZTLID3v2Codec::WriteFrame(frames, "TIT2", "\x00New"s);
  std::string tag;
  TZTLID3v2Codec::Build(frames, tag, TZTLID3v2Codec::GetTagSize(&f.Stream, 0), true);
  TZTLID3v2Codec::Replace(&f.Stream, tag);
  EXPECT_EQ(f.Bytes(), tag + Audio);
  EXPECT_EQ(tag.size(), 10000u);
  // A version-4 footer goes with the old tag.
  std::string v4 = Tag(4, Frame(4, "TIT2", "\x00T"s), 0x10);
  // The footer repeats version, flags and size behind "3DI". Its ten bytes are not part of the
  // stored size, so Replace has to add them or they would stay in front of the audio.
  v4 += "3DI" + v4.substr(3, 7);
  TFile g(v4 + Audio);
  TZTLID3v2Codec::Replace(&g.Stream, "");
  EXPECT_EQ(g.Bytes(), Audio);
}

namespace {

// The album art holds the picture's bytes whether it shares the tag's bytes (a picture that is most
// of the tag) or copies them (long padding, an unsynchronised tag); it outlives the load, and a
// write past its end keeps the picture, with zeros in the gap.
TEST(ID3v2, AlbumArtKeepsThePictureAndGrows) {
  std::string jpeg = "\xFF\xD8\xFF\xE0"s;
  // These values end at 250, so FF occurs just twice, in the opening bytes, and the unsynchronised
  // form is two bytes longer.
  for (size_t i = jpeg.size(); i < 5000; ++i) jpeg += static_cast<char>(i * 7 % 251);
  const std::string apic = std::string("\x00image/jpeg\x00\x03\x00", 14) + jpeg;
  const std::string title = Frame(3, "TIT2", std::string(1, '\0') + "T");
  // The stored form of an unsynchronised tag: a 00 after every FF.
  std::string unsync;
  for (char b : title + Frame(3, "APIC", apic)) {
    unsync += b;
    if (b == '\xFF') unsync += '\0';
  }
  const struct {
    const char* Name;
    std::string Tag;
  } cases[] = {
      {"most of the tag", Tag(3, title + Frame(3, "APIC", apic), 0, 100)},
      {"long padding", Tag(3, Frame(3, "APIC", apic) + title, 0, 20000)},
      {"unsynchronised", Tag(3, unsync, 0x80)},
  };
  for (const auto& c : cases) {
    // Declared outside the inner block, so file and tag are destroyed before the picture is
    // checked.
    IPtr<IZCLDataContainer> art;
    {
      TFile f(c.Tag + Audio);
      TZTLTagID3v2 tag;
      TZTLTagID3v2::Load(&tag, &f.Stream);
      EXPECT_EQ(tag.GetValue(fitTitle), u"T") << c.Name;
      art = tag.GetAlbumArt();
    }
    ASSERT_TRUE(art) << c.Name;
    ASSERT_EQ(art->GetDataSize(), static_cast<Integer>(jpeg.size())) << c.Name;
    // Comparing inside EXPECT_TRUE keeps 5000 bytes of binary out of a failure message.
    EXPECT_TRUE(std::string(static_cast<const char*>(art->GetData()), jpeg.size()) == jpeg) << c.Name;
    TMemoryStream* stream = art->LockData();
    // Starting three bytes past the end and writing two takes the size from 5000 to 5005; it is
    // read again after UnlockData.
    stream->SetPosition(stream->GetSize() + 3);
    stream->WriteBuffer("\x01\x02", 2);
    art->UnlockData();
    ASSERT_EQ(art->GetDataSize(), static_cast<Integer>(jpeg.size() + 5)) << c.Name;
    EXPECT_TRUE(std::string(static_cast<const char*>(art->GetData()), jpeg.size() + 5) == jpeg + "\0\0\0\x01\x02"s)
        << c.Name;
  }
}

// A version-4 genre made of slashes, saved (as version 3, where "/" parts values), reads back as it
// was instead of as no genre.
TEST(ID3v2, SlashGenresSurviveASaveAsVersion3) {
  for (const char* genre : {"/", "//", "Rock"}) {
    TFile f(Tag(4, Frame(4, "TCON", std::string(1, '\0') + genre)) + Audio);
    TZTLTagID3v2 tag;
    TZTLTagID3v2::Load(&tag, &f.Stream);
    // Version 4 parts values with a zero, so a slash is still plain text on this first load.
    ASSERT_EQ(tag.GetValue(fitGenre), UTF8ToString(genre));
    TZTLTagID3v2::Save(&tag, &f.Stream);
    // A fresh object makes sure the value comes from the saved bytes and not from the tag that
    // wrote them.
    TZTLTagID3v2 again;
    TZTLTagID3v2::Load(&again, &f.Stream);
    EXPECT_EQ(again.GetValue(fitGenre), UTF8ToString(genre)) << genre;
  }
}

// A link whose label starts with "xn--" without being an encoding ("xn--" alone) reads back as
// written; an internationalised name reads back as itself.
TEST(ID3v2, LinksReadBackAsWritten) {
  for (const String& link : {String(u"xn--"), String(u"http://xn--.example"), String(u"b\u00FCcher.example")}) {
    // The title frame gives the first load a tag to read; the link is added afterwards.
    TFile f(Tag(3, Frame(3, "TIT2", std::string(1, '\0') + "T")) + Audio);
    TZTLTagID3v2 tag;
    TZTLTagID3v2::Load(&tag, &f.Stream);
    tag.SetValue(fitLink, link);
    TZTLTagID3v2::Save(&tag, &f.Stream);
    TZTLTagID3v2 again;
    TZTLTagID3v2::Load(&again, &f.Stream);
    EXPECT_EQ(again.GetValue(fitLink), link) << StringToUTF8(link);
  }
}

}  // namespace
