/*
 * Checks that a 128-byte block at the end of a file is read, replaced and removed without
 * disturbing the audio before it. Helpers assemble the raw bytes, files in memory carry them, and
 * reads and writes share one stream, so a write is judged by the bytes it leaves or by a second
 * read. One test goes through the tag object instead of the codec. A Lyrics3 block in front counts
 * towards the tag's size and is lost on saving.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "rtl/RTL.Streams.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZTL.Genres.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"

namespace {

const std::string Audio = std::string(1000, '\xFF');

// Puts the fields at fixed offsets and cuts title and comment to 30 bytes. A track of 0 or more
// takes the last two comment bytes, a zero at 125 and the number at 126; -1 leaves both to the
// comment.
std::string Block(const char* Title, const char* Comment, int Track, int Genre) {
  std::string b(128, '\0');
  std::memcpy(b.data(), "TAG", 3);
  std::memcpy(b.data() + 3, Title, std::min<size_t>(30, std::strlen(Title)));
  std::memcpy(b.data() + 33, "Artist", 6);
  std::memcpy(b.data() + 63, "Album", 5);
  std::memcpy(b.data() + 93, "1999", 4);
  std::memcpy(b.data() + 97, Comment, std::min<size_t>(30, std::strlen(Comment)));
  if (Track >= 0) {
    b[125] = 0;
    b[126] = static_cast<char>(Track);
  }
  b[127] = static_cast<char>(Genre);
  return b;
}

// The six digits count "LYRICSBEGIN" and the fields, but neither themselves nor the nine-byte end
// marker.
std::string Lyrics3(const std::string& Fields) {
  std::string body = "LYRICSBEGIN" + Fields;
  char size[8];
  std::snprintf(size, sizeof size, "%06zu", body.size());
  return body + size + "LYRICS200";
}

using TFile = TMemoryTagFile;

}  // namespace

TEST(ID3v1, ReadsVersionsTrackAndGenre) {
  const char* title30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  TFile v11(Audio + Block(title30, "Comment", 7, 17));
  TZTLID3v1Values v;
  ASSERT_TRUE(TZTLID3v1Codec::Read(&v11.Stream, v));
  EXPECT_EQ(v.Size, 128u);
  EXPECT_EQ(v.Title, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
  EXPECT_EQ(v.Artist, u"Artist");
  EXPECT_EQ(v.Year, u"1999");
  EXPECT_EQ(v.TrackNumber, u"07");
  EXPECT_EQ(v.Comment, u"Comment");
  EXPECT_EQ(v.Genre, u"Rock");

  // The same v is filled again, so the empty track and genre below also prove that "07" and "Rock"
  // from the first read are cleared.
  TFile v10(Audio + Block("T", "A comment of thirty characters", -1, 255));
  ASSERT_TRUE(TZTLID3v1Codec::Read(&v10.Stream, v));
  EXPECT_EQ(v.Comment, u"A comment of thirty characters");
  EXPECT_EQ(v.TrackNumber, u"");
  EXPECT_EQ(v.Genre, u"");

  TFile none(Audio);
  EXPECT_FALSE(TZTLID3v1Codec::Read(&none.Stream, v));
  EXPECT_EQ(v.Size, 0u);
  TFile tiny("TA");
  EXPECT_FALSE(TZTLID3v1Codec::Read(&tiny.Stream, v));
}

TEST(ID3v1, Lyrics3BlockReplacesFieldsAndCounts) {
  const std::string lyrics = Lyrics3(
      "IND00002"
      "10"
      "ETT00010Long Title"
      "LYR00007one\rtwo");
  TFile f(Audio + lyrics + Block("Short", "", -1, 0));
  TZTLID3v1Values v;
  ASSERT_TRUE(TZTLID3v1Codec::Read(&f.Stream, v));
  // The digits say 54 (11 + 10 + 18 + 15); with the 15 bytes behind them the block has 69, so the
  // tag has 197.
  EXPECT_EQ(v.Size, 128u + lyrics.size());
  EXPECT_EQ(TZTLID3v1Codec::GetTagSize(&f.Stream), static_cast<Int64>(128 + lyrics.size()));
  EXPECT_EQ(v.Title, u"Long Title");
  EXPECT_EQ(v.Lyrics, u"one\r\ntwo");
  EXPECT_EQ(v.Genre, u"Blues");
  // Saving writes a fresh block and drops the Lyrics3 block; the audio stays.
  TZTLID3v1Codec::Write(&f.Stream, v, false);
  const std::string bytes = f.Bytes();
  ASSERT_EQ(bytes.size(), Audio.size() + 128);
  EXPECT_EQ(bytes.substr(0, Audio.size()), Audio);
  EXPECT_EQ(bytes.substr(Audio.size() + 3, 10), "Long Title");
}

TEST(ID3v1, DamagedLyrics3SizeNeverCutsAudio) {
  // A trailer whose size points at no "LYRICSBEGIN", and one larger than the file.
  for (const char* trailer : {"000020LYRICS200", "999999LYRICS200"}) {
    // The file has 1143 bytes: 20 bytes back lies plain audio, and 999999 reaches before the
    // start. Both trailers then count as audio and outlast the delete.
    TFile f(Audio + trailer + Block("T", "", -1, 0));
    EXPECT_EQ(TZTLID3v1Codec::GetTagSize(&f.Stream), 128);
    TZTLID3v1Values v;
    ASSERT_TRUE(TZTLID3v1Codec::Read(&f.Stream, v));
    EXPECT_EQ(v.Size, 128u);
    TZTLID3v1Codec::Write(&f.Stream, v, true);
    EXPECT_EQ(f.Bytes(), Audio + trailer);
  }
}

// Every genre of the list survives a read and a save of the tag, "Top " (read without its blank)
// included.
TEST(ID3v1, EveryListedGenreKeepsItsIndexThroughASave) {
  for (int genre = 0; genre < GenreCount; ++genre) {
    TFile f(Audio + Block("T", "", -1, genre));
    TZTLTagID3v1 tag(&f.Stream);
    ASSERT_FALSE(tag.GetValue(fitGenre).empty()) << genre;
    TZTLTagID3v1::Save(&tag, &f.Stream);
    const std::string bytes = f.Bytes();
    ASSERT_EQ(bytes.size(), Audio.size() + 128);
    // Where char is signed, an index above 127 would compare as negative without the cast.
    EXPECT_EQ(static_cast<Byte>(bytes.back()), genre) << StringToUTF8(tag.GetValue(fitGenre));
  }
}

TEST(ID3v1, WritesCutFieldsGenreAndTrack) {
  TFile f(Audio);
  TZTLID3v1Values v;
  v.Title = u"A title that is much longer than thirty bytes";
  // A name outside the list is stored as 255, and the blanks around the track number are dropped
  // before it becomes the byte 12.
  v.Genre = u"No Such Genre";
  v.TrackNumber = u" 12 ";
  TZTLID3v1Codec::Write(&f.Stream, v, false);
  std::string bytes = f.Bytes();
  ASSERT_EQ(bytes.size(), Audio.size() + 128);
  const std::string b = bytes.substr(Audio.size());
  EXPECT_EQ(b.substr(3, 30), "A title that is much longer th");
  EXPECT_EQ(static_cast<Byte>(b[127]), 255);
  EXPECT_EQ(b[125], 0);
  EXPECT_EQ(b[126], 12);
  TZTLID3v1Values back;
  ASSERT_TRUE(TZTLID3v1Codec::Read(&f.Stream, back));
  EXPECT_EQ(back.TrackNumber, u"12");
  // An empty tag, or Delete, removes the block and writes nothing.
  TZTLID3v1Codec::Write(&f.Stream, TZTLID3v1Values(), false);
  EXPECT_EQ(f.Bytes(), Audio);
  TZTLID3v1Codec::Write(&f.Stream, v, false);
  TZTLID3v1Codec::Write(&f.Stream, v, true);
  EXPECT_EQ(f.Bytes(), Audio);
}
