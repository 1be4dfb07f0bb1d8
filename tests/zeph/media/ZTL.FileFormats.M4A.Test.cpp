/*
 * Exercises the M4A container on files assembled atom by atom: reading tags, stream properties and
 * chapters, then saving and loading again. The recurring concern is that the metadata sits before
 * the media data, so a save that changes its size must also correct the chunk offsets pointing
 * into that data. A shared helper checks those offsets in the raw bytes, because reloading the
 * tags alone would not show a broken audio track. Chapters are covered in two forms, a text track
 * and a chpl atom, with the first replaced by the second on save.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZTL.FileFormats.M4A.h"
#include "zeph/media/ZTL.FileFormats.MP4.TestFiles.h"
#include "zeph/media/ZTL.Genres.h"

using namespace mp4test;

namespace {

struct TFile : TContainerTagFile<TZTLTagsContainerM4A> {
  explicit TFile(const std::string& Bytes) : TContainerTagFile(Bytes, "m4a-test.m4a") {}
};

// Builds an Xtra atom with a single entry: entry size, name length, name, then the value. The
// value holds a count of 1, a size of 14 (4 for itself, 2 for the type, 8 for the data), type 19,
// and the rating as the lowest of eight little-endian bytes. The entry size counts itself: 8 + 19
// + 18 = 45.
std::string Xtra(unsigned char Rating) {
  const std::string value = BE(1, 4) + BE(14, 4) + BE(19, 2) + static_cast<char>(Rating) + std::string(7, '\0');
  const std::string name = "WM/SharedUserRating";
  return Atom("Xtra", BE(8 + name.size() + value.size(), 4) + BE(name.size(), 4) + name + value);
}

// The two chunk offsets of the audio track and the media data they should point at.
void ExpectChunksPointAtMedia(const std::string& Bytes) {
  // The first "stco" belongs to the audio track, which File places before any other track. From
  // its type code, 4 bytes of type, 4 of version and flags and 4 of count lead to the first offset
  // at +12; the second is at +16.
  const size_t stco = Bytes.find("stco");
  ASSERT_NE(stco, std::string::npos);
  auto be32 = [&](size_t At) {
    return static_cast<size_t>(static_cast<Byte>(Bytes[At])) << 24 | static_cast<size_t>(static_cast<Byte>(Bytes[At + 1])) << 16 |
           static_cast<size_t>(static_cast<Byte>(Bytes[At + 2])) << 8 | static_cast<Byte>(Bytes[At + 3]);
  };
  // The media data is one run of 400 equal letters, so searching for it gives its true position
  // independently of the offsets under test.
  const size_t media = Bytes.find(MediaData);
  ASSERT_NE(media, std::string::npos);
  EXPECT_EQ(be32(stco + 12), media);
  EXPECT_EQ(be32(stco + 16), media + 200);
}

// Covers one value per storage form: an artist spread over two values in one atom and a further
// atom, binary number pairs, a genre number, custom names, two covers and an atom of unknown type.
// The split literal "\xA9" "ART" is needed because the A would otherwise be read as another hex
// digit of the escape.
const std::string Items =
    Text("\xA9nam", "Title") + Atom("\xA9" "ART", Data(1, "A") + Data(1, "B")) + Text("\xA9" "ART", "C") +
    Atom("trkn", Data(0, std::string("\0\0\0\x05\0\x0C\0\0", 8))) + Atom("disk", Data(0, std::string("\0\0\0\x02\0\0", 6))) +
    Atom("gnre", Data(0, std::string("\0\x01", 2))) + Custom("ISRC", "US-ABC") + Custom("unknown", "kept") +
    Atom("covr", Data(13, "\xFF\xD8\xFF front") + Data(13, "\xFF\xD8\xFF back")) + Atom("abcd", Data(1, "other"));

}  // namespace

TEST(M4AContainer, ReadsItemsAndStreamProperties) {
  TFile file(File(Ilst(Items, Xtra(50))));
  auto m4a = file.Load();
  ASSERT_TRUE(m4a->GetLoaded());
  const TZTLTagM4A* tag = m4a->GetTag();
  EXPECT_EQ(tag->GetTitle(), u"Title");
  EXPECT_EQ(tag->GetArtist(), u"A;B;C");
  EXPECT_EQ(tag->GetTrack(), u"5/12");
  EXPECT_EQ(tag->GetValue(fitDisk), u"2");
  // The stored genre number counts from one, so 1 means the genre with index 0.
  EXPECT_EQ(tag->GetValue(fitGenre), GetGenreName(0));
  EXPECT_EQ(tag->GetValue(fitISRC), u"US-ABC");
  // The Xtra scale differs from the tag's own: 50 there reads as 3 here.
  EXPECT_EQ(tag->GetRating(), 3);
  EXPECT_EQ(ArtOf(tag), "\xFF\xD8\xFF front");
  EXPECT_GT(tag->GetSize(), 0u);
  const TZBLStreamInfo& info = m4a->GetStreamInfo();
  EXPECT_EQ(info.Codec, u"MPEG-4 Audio (AAC LC SBR)");
  EXPECT_EQ(info.SampleRate, 44100u);  // SBR doubles the core rate
  // The track declares 220,500 units at 22,050 per second, which is 10 seconds.
  EXPECT_EQ(info.Duration, 10000u);
  EXPECT_EQ(info.Bitrate, 128);
  EXPECT_EQ(info.Channels, 2);
  // The stream size includes the 8-byte header of mdat: 408 for 400 bytes of data.
  EXPECT_EQ(info.StreamSize, static_cast<Int64>(8 + MediaData.size()));
}

TEST(M4AContainer, ValueForms) {
  // Edge cases of the binary items: a total of 0 is left out, so the track reads "5" and not
  // "5/0"; three bytes are too short to hold a track number; genre 0 and genre 149 (0x95) give no
  // name. The tempo row only shows that the item does not leak into the title.
  const struct {
    std::string Item;
    TZBLFileInfoText Field;
    const char16_t* Expected;
  } cases[] = {
      {Atom("trkn", Data(0, std::string("\0\0\0\x05\0\0\0\0", 8))), fitTrack, u"5"},
      {Atom("trkn", Data(0, std::string("\0\0\0", 3))), fitTrack, u""},
      {Atom("gnre", Data(0, std::string("\0\0", 2))), fitGenre, u""},
      {Atom("gnre", Data(0, std::string("\0\x95", 2))), fitGenre, u""},
      {Atom("tmpo", Data(21, std::string("\0\x78", 2))), fitTitle, u""},
  };
  for (const auto& c : cases) {
    TFile file(File(Ilst(c.Item)));
    auto m4a = file.Load();
    ASSERT_TRUE(m4a->GetLoaded());
    // An atom starts with its four-byte size, so the four characters after it name the failing
    // item.
    EXPECT_EQ(m4a->GetTag()->GetValue(c.Field), c.Expected) << c.Item.substr(4, 4);
  }
  TFile bpm(File(Ilst(Atom("tmpo", Data(21, std::string("\0\x78", 2))))));
  EXPECT_EQ(bpm.Load()->GetTag()->GetBPM(), 120);
}

// One damaged item (here a "data" atom of size 0) costs only itself, not the file's other tags
// or its duration.
TEST(M4AContainer, DamagedItemIsSkipped) {
  // The outer gnre atom has a correct size and only the inner one says 0, so a reader can step
  // over the item and still find the artist behind it.
  const std::string damaged = Atom("gnre", BE(0, 4) + "data" + BE(0, 4) + BE(0, 4) + std::string("\0\x01", 2));
  TFile file(File(Ilst(Text("\xA9nam", "Title") + damaged + Text("\xA9" "ART", "Artist"))));
  auto m4a = file.Load();
  ASSERT_TRUE(m4a->GetLoaded());
  EXPECT_EQ(m4a->GetTag()->GetTitle(), u"Title");
  EXPECT_EQ(m4a->GetTag()->GetArtist(), u"Artist");
  EXPECT_EQ(m4a->GetTag()->GetValue(fitGenre), u"");
  EXPECT_EQ(m4a->GetStreamInfo().Duration, 10000u);
  m4a->GetTag()->SetTitle(u"New");
  m4a->Save();
  auto again = file.Load();
  ASSERT_TRUE(again->GetLoaded());
  EXPECT_EQ(again->GetTag()->GetTitle(), u"New");
  EXPECT_EQ(again->GetTag()->GetArtist(), u"Artist");
}

TEST(M4AContainer, OtherFilesAreNotRead) {
  // The first file still lists "M4A " among its compatible brands, so it is the major brand that
  // decides. The cut at 60 bytes falls inside mvhd: ftyp takes 24 bytes and two atom headers take
  // 16 more.
  const std::string cases[] = {
      File(Ilst(Items), "qt  "),
      File(Ilst(Items)).substr(0, 60),
      Atom("ftyp", "M4A " + BE(0, 4)) + Atom("moov", Atom("mvhd", "")),  // no audio track
      "",
  };
  for (const std::string& bytes : cases) {
    TFile file(bytes);
    EXPECT_FALSE(file.Load()->GetLoaded()) << bytes.size();
  }
}

TEST(M4AContainer, SaveGrowsTheRegionAndShiftsChunkOffsets) {
  TFile file(File(Ilst(Items)));
  auto m4a = file.Load();
  ASSERT_TRUE(m4a->GetLoaded());
  TZTLTagM4A* tag = m4a->GetTag();
  // The assembled file has no free space, so a title of 300 characters forces the metadata to grow
  // and the media data to move.
  tag->SetTitle(String(300, u't'));
  tag->SetArtist(u"X; Y");
  tag->SetRating(3);
  tag->SetValue(fitTrack, u"7/9");
  m4a->GetChapters()->Add(u"One", 0);
  m4a->GetChapters()->Add(u"Two", 4.5);
  m4a->Save();

  const std::string bytes = file.Bytes();
  ExpectChunksPointAtMedia(bytes);
  EXPECT_EQ(bytes.substr(bytes.size() - MediaData.size()), MediaData);
  EXPECT_NE(bytes.find("other"), std::string::npos);        // untouched items stay
  EXPECT_NE(bytes.find("\xFF\xD8\xFF back"), std::string::npos);  // and so do other pictures
  // The rating is also stored as a custom item on a scale where 3 becomes "60". The data atom's
  // size of 18 is 16 bytes of header, type and locale plus the two digits.
  EXPECT_NE(bytes.find(std::string("Rating") + BE(18, 4) + "data" + BE(1, 4) + BE(0, 4) + "60"), std::string::npos);

  auto again = file.Load();
  ASSERT_TRUE(again->GetLoaded());
  EXPECT_EQ(again->GetTag()->GetTitle(), String(300, u't'));
  // The artist is split at the semicolon and joined again without the space.
  EXPECT_EQ(again->GetTag()->GetArtist(), u"X;Y");
  EXPECT_EQ(again->GetTag()->GetTrack(), u"7/9");
  EXPECT_EQ(again->GetTag()->GetRating(), 3);
  EXPECT_EQ(again->GetTag()->GetValue(fitISRC), u"US-ABC");
  EXPECT_EQ(ArtOf(again->GetTag()), "\xFF\xD8\xFF front");
  ASSERT_EQ(again->GetChapters()->GetCount(), 2);
  EXPECT_EQ(again->GetChapters()->GetItem(1)->Title, u"Two");
  EXPECT_DOUBLE_EQ(again->GetChapters()->GetItem(1)->Start, 4.5);
  // The last chapter has no successor, so it ends with the 10-second track.
  EXPECT_DOUBLE_EQ(again->GetChapters()->GetItem(1)->Finish, 10);
  const size_t xtra = bytes.find("WM/SharedUserRating");
  ASSERT_NE(xtra, std::string::npos);
  // Skips the 19-character name, then the count, size and type (4 + 4 + 2 bytes), to land on the
  // rating byte.
  EXPECT_EQ(static_cast<Byte>(bytes[xtra + 19 + 10]), 50);

  // A smaller tag leaves free space behind and moves nothing.
  again->GetTag()->SetTitle(u"t");
  again->Save();
  const std::string smaller = file.Bytes();
  EXPECT_EQ(smaller.size(), bytes.size());
  ExpectChunksPointAtMedia(smaller);
  auto third = file.Load();
  EXPECT_EQ(third->GetTag()->GetTitle(), u"t");
}

TEST(M4AContainer, DeleteTagOnSaveAndClearedRating) {
  TFile file(File(Ilst(Items, Xtra(50) + Atom("chpl", std::string("\x01\0\0\0\0\0\0\0\0", 9)))));
  auto m4a = file.Load();
  // A rating of 0 removes the entry, and since it was the only one the whole Xtra atom goes too.
  // The empty chpl atom is likewise dropped on save.
  m4a->GetTag()->SetRating(0);
  // A cleared cover takes the file's other pictures with it: one left would be the next art.
  m4a->GetTag()->SetAlbumArt(nullptr);
  m4a->Save();
  std::string bytes = file.Bytes();
  EXPECT_EQ(bytes.find("covr"), std::string::npos);
  EXPECT_EQ(ArtOf(file.Load()->GetTag()), "");
  EXPECT_EQ(bytes.find("WM/SharedUserRating"), std::string::npos);
  EXPECT_EQ(bytes.find("Xtra"), std::string::npos);
  EXPECT_EQ(bytes.find("chpl"), std::string::npos);
  ExpectChunksPointAtMedia(bytes);

  m4a = file.Load();
  m4a->GetTag()->SetDeleteTagOnSave(true);
  m4a->Save();
  const size_t before = bytes.size();
  bytes = file.Bytes();
  EXPECT_EQ(bytes.find("ilst"), std::string::npos);
  // The region keeps its size, padded with free space.
  EXPECT_EQ(bytes.size(), before);
  EXPECT_NE(bytes.find("free"), std::string::npos);
  ExpectChunksPointAtMedia(bytes);
  EXPECT_TRUE(file.Load()->GetTag()->IsEmpty());
}

namespace {
// A file whose text track holds two chapter samples: "Intro" and Second (4 bytes) at media offsets
// found after assembling.
std::string ChapterTrackFile(const std::string& Second) {
  // Each text sample is a two-byte length followed by the text, hence sizes 7 and 6 and chunk
  // offsets 7 apart; a second title of another length would no longer fit the tables. With 1000
  // units per second, the durations 3000 and 7000 put the chapters at 0 and 3 seconds.
  auto build = [](unsigned Base) {
    const std::string tables = Atom("stsc", BE(0, 4) + BE(1, 4) + BE(1, 4) + BE(1, 4) + BE(1, 4)) +
                               Atom("stsz", BE(0, 4) + BE(0, 4) + BE(2, 4) + BE(7, 4) + BE(6, 4)) +
                               Atom("stts", BE(0, 4) + BE(2, 4) + BE(1, 4) + BE(3000, 4) + BE(1, 4) + BE(7000, 4));
    const std::string text = Trak(2, "text", 1000, 10000, Atom("text", std::string(6, '\0') + BE(1, 2)),
                                  {Base, Base + 7}, "", tables);
    return text;
  };
  const std::string samples = BE(5, 2) + "Intro" + BE(4, 2) + Second;
  // The first pass only measures. Offsets have a fixed width, so the real build has the same
  // length, and the samples begin 8 bytes past its end, behind the header of the appended free
  // atom.
  std::string probe = File("", "M4A ", build(0));
  const unsigned base = static_cast<unsigned>(probe.size()) + 8;
  std::string bytes = File("", "M4A ", build(base));
  // The audio track refers to the text track as its chapters.
  const size_t tkhd = bytes.find("tkhd");
  // The match is on the type code, so the atom begins 4 bytes earlier; it is 92 bytes long, which
  // puts the reference directly after the audio track's tkhd. The 2 is the text track's ID.
  bytes.insert(tkhd - 4 + 92, Atom("tref", Atom("chap", BE(2, 4))));
  // Sizes of "trak" and "moov" grew by the inserted 20 bytes; offsets moved by 20.
  auto addBE = [&](size_t At, unsigned Delta) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<Byte>(bytes[At + i]);
    const std::string b = BE(v + Delta, 4);
    bytes.replace(At, 4, b);
  };
  addBE(bytes.find("moov") - 4, 20);
  // The tkhd atom is the first child of trak, so the size of trak lies 12 bytes before the tkhd
  // type code.
  addBE(tkhd - 8 - 4, 20);
  // Corrects both tracks, each with two chunks, because the inserted bytes lie ahead of the audio
  // data and of the text samples alike.
  for (size_t at = 0; (at = bytes.find("stco", at)) != std::string::npos; at += 4)
    for (size_t k = 0; k < 2; ++k) addBE(at + 12 + 4 * k, 20);
  return bytes + Atom("free", samples);
}
}  // namespace

TEST(M4AContainer, ChapterTrackIsReadAndReplacedByChpl) {
  TFile file(ChapterTrackFile("Main"));
  auto m4a = file.Load();
  ASSERT_TRUE(m4a->GetLoaded());
  ASSERT_EQ(m4a->GetChapters()->GetCount(), 2);
  EXPECT_EQ(m4a->GetChapters()->GetItem(0)->Title, u"Intro");
  EXPECT_DOUBLE_EQ(m4a->GetChapters()->GetItem(1)->Start, 3);
  EXPECT_DOUBLE_EQ(m4a->GetChapters()->GetItem(1)->Finish, 10);

  m4a->Save();
  const std::string saved = file.Bytes();
  // The handler and sample entry of the text track both contain "text", so its absence shows that
  // the whole track was removed, not just the reference to it.
  EXPECT_EQ(saved.find("text"), std::string::npos);
  EXPECT_EQ(saved.find("chap"), std::string::npos);
  auto again = file.Load();
  ASSERT_EQ(again->GetChapters()->GetCount(), 2);
  EXPECT_EQ(again->GetChapters()->GetItem(1)->Title, u"Main");
  ExpectChunksPointAtMedia(saved);
}

// Chapter texts without a byte-order mark: UTF-8 under a single-byte system code page (that code
// page when the bytes are no UTF-8), the code page itself when it is a multi-byte one.
TEST(M4AContainer, ChapterTextWithoutAMarkFollowsTheSystemCodePage) {
  // Each title is four bytes long, as ChapterTrackFile requires. C3 A9 is valid UTF-8 and becomes
  // one letter even under 1252, whereas a lone 80 is not, so the code page turns it into the euro
  // sign. Under 932 the pair 82 A0 is a single character.
  const struct {
    Integer CodePage;
    const char* Bytes;
    const char16_t* Title;
  } cases[] = {
      {1252, "\xC3\xA9t!", u"\u00E9t!"},
      {1252, "Eur\x80", u"Eur\u20AC"},
      {1252, "\xC3\x83\xC2\xA9", u"\u00C3\u00A9"},  // valid UTF-8 stays as it reads
      {1251, "\xCC\xE8\xF0!", u"\u041C\u0438\u0440!"},
      {932, "\x82\xA0" "ab", u"\u3042ab"},
  };
  // The code page is global to the process. A destructor puts it back even when an ASSERT in the
  // loop leaves the test early.
  struct TRestore {
    Integer Page = GetACP();
    ~TRestore() { SetACP(Page); }
  } restore;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CodePage);
    SetACP(c.CodePage);
    TFile file(ChapterTrackFile(c.Bytes));
    auto m4a = file.Load();
    ASSERT_EQ(m4a->GetChapters()->GetCount(), 2);
    EXPECT_EQ(m4a->GetChapters()->GetItem(1)->Title, String(c.Title));
  }
}
