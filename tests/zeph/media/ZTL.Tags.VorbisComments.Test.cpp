/*
 * Feeds hand-built Vorbis comment blocks to the tag class and checks both the values it holds and
 * the bytes it writes. Read passes a byte string to ReadCommentBlock; Written saves a tag and
 * takes the result apart with a small parser of its own, so an error in the writer can't be hidden
 * by a matching one in the reader. The blocks come from the vorbistest helpers, pictures from
 * PictureComment. Besides ordinary comments the cases cover damaged lengths, several pictures in
 * one block and texts beyond the length limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZTL.Tags.VorbisComments.TestFiles.h"
#include "zeph/media/ZTL.Tags.VorbisComments.h"

namespace {

using vorbistest::BE32;
using vorbistest::CommentBlock;
using vorbistest::LE32;

// Takes the stream's memory from its start, whatever the current position is.
std::string Bytes(TMemoryStream& M) { return std::string(static_cast<const char*>(M.GetMemory()), M.GetSize()); }

void Read(TZTLTagVorbisComments& Tag, const std::string& Data) {
  TMemoryStream m;
  m.WriteBuffer(Data.data(), static_cast<Int64>(Data.size()));
  // Writing left the position at the end; the block has to be read from its first byte.
  m.SetPosition(0);
  Tag.ReadCommentBlock(&m);
}

// Comments of a written block, in order.
std::vector<std::string> Written(TZTLTagVorbisComments& Tag, std::string* Vendor = nullptr) {
  TMemoryStream m;
  Tag.WriteCommentBlock(&m);
  TZTLTagVorbisComments back;
  std::vector<std::string> out;
  const std::string b = Bytes(m);
  size_t p = 0;
  // Reads a 32-bit little-endian number at p and moves p past it: 05 00 00 00 gives 5. The cast to
  // Byte matters because a plain char may be signed, and 0x80 would then spread ones over the
  // higher bits.
  auto le = [&] {
    Cardinal v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<Cardinal>(static_cast<Byte>(b[p + i])) << (8 * i);
    p += 4;
    return v;
  };
  const Cardinal vl = le();
  if (Vendor) *Vendor = b.substr(p, vl);
  p += vl;
  const Cardinal n = le();
  for (Cardinal i = 0; i < n; ++i) {
    const Cardinal l = le();
    out.push_back(b.substr(p, l));
    p += l;
  }
  // The parser must end exactly at the last byte, so extra bytes after the last comment fail the
  // test.
  EXPECT_EQ(p, b.size());
  return out;
}

// Just the leading signature bytes are real; the 40 filler bytes differ between the two so that
// the images can't be confused.
const std::string Png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x01');
const std::string Jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\x02');

// Builds a FLAC picture block and encodes it as text. Its numbers are big-endian, unlike the
// little-endian lengths around comments. 9 is the length of "image/png", and the 16 zero bytes are
// the four 32-bit fields for width, height, depth and colour count.
std::string PictureComment(Cardinal Type, const std::string& Description, const std::string& Data) {
  std::string s;
  BE32(s, Type);
  BE32(s, 9);
  s += "image/png";
  BE32(s, static_cast<Cardinal>(Description.size()));
  s += Description;
  s += std::string(16, '\0');
  BE32(s, static_cast<Cardinal>(Data.size()));
  s += Data;
  return "METADATA_BLOCK_PICTURE=" + TZCLMimecode::EncodeToString(s.data(), static_cast<Integer>(s.size()));
}

// A tag without album art gives an empty string, so a comparison fails normally instead of using a
// null pointer.
std::string Art(const TZTLTag& Tag) {
  const IPtr<IZCLDataContainer>& art = Tag.GetAlbumArt();
  return art ? std::string(static_cast<const char*>(art->GetData()), art->GetDataSize()) : std::string();
}

}  // namespace

TEST(VorbisComments, ReadsMappedMultiAndCustomComments) {
  TZTLTagVorbisComments tag;
  Read(tag, CommentBlock("vendor x", {"album artist=AA", "ARTIST=A", "artist=B", "Artist=A", "TITLE=T=1", "noequals",
                                      "=empty", "X=a=b", "TRACKNUMBER=3", "TOTALTRACKS=9"}));
  EXPECT_EQ(tag.GetVendor(), "vendor x");
  EXPECT_EQ(tag.GetValue(fitAlbumArtist), u"AA");
  // Names match whatever their case, so three comments feed one field, and the repeated "A" is
  // dropped.
  EXPECT_EQ(tag.GetValue(fitArtist), u"A;B");
  // Only the first "=" separates name from value.
  EXPECT_EQ(tag.GetValue(fitTitle), u"T=1");
  EXPECT_EQ(tag.GetTrackNumber(), u"3");
  EXPECT_EQ(tag.GetTrackTotal(), u"9");
  // "noequals" has no separator and is dropped, while "=empty" is kept as a field with an empty
  // name.
  ASSERT_EQ(tag.GetCustomFields()->GetCount(), 2);
  EXPECT_EQ(tag.GetCustomFields()->GetItem(0)->Name, "");
  EXPECT_EQ(tag.GetCustomFields()->GetItem(0)->Value, "empty");
  EXPECT_EQ(tag.GetCustomFields()->GetItem(1)->Name, "X");
  EXPECT_EQ(tag.GetCustomFields()->GetItem(1)->Value, "a=b");

  std::string vendor;
  const std::vector<std::string> out = Written(tag, &vendor);
  EXPECT_EQ(vendor, "vendor x");
  // Looks for a comment anywhere in the output, so the test doesn't depend on the order of
  // writing. Known names come back in the tag's own spelling: "album artist" is written as
  // "AlbumArtist".
  auto has = [&](const std::string& c) { return std::find(out.begin(), out.end(), c) != out.end(); };
  EXPECT_TRUE(has("AlbumArtist=AA"));
  EXPECT_TRUE(has("Artist=A"));
  EXPECT_TRUE(has("Artist=B"));
  EXPECT_TRUE(has("=empty"));
  EXPECT_TRUE(has("X=a=b"));
  EXPECT_TRUE(has("TrackNumber=3"));
  EXPECT_TRUE(has("TotalTracks=9"));
}

TEST(VorbisComments, SplitsMultiValuesOnWriting) {
  TZTLTagVorbisComments tag;
  tag.SetValue(fitArtist, u"A; B");
  // The semicolon separates the values and the blank after it is not part of "B".
  EXPECT_EQ(Written(tag), (std::vector<std::string>{"Artist=A", "Artist=B"}));
}

TEST(VorbisComments, RatingScale) {
  // "3" is taken as the rating itself, while the larger numbers are divided by 20 with halves
  // going to the even neighbour: 50 is 2.5 and gives 2, 30 is 1.5 and gives 2, 10 is 0.5 and gives
  // 0. Text that is no number gives 0.
  const struct {
    const char* Text;
    SmallInt Rating;
  } cases[] = {{"3", 3}, {"60", 3}, {"50", 2}, {"30", 2}, {"10", 0}, {"100", 5}, {"x", 0}};
  for (const auto& c : cases) {
    TZTLTagVorbisComments tag;
    Read(tag, CommentBlock("", {std::string("RATING=") + c.Text}));
    EXPECT_EQ(tag.GetRating(), c.Rating) << c.Text;
  }
  TZTLTagVorbisComments tag;
  tag.SetRating(4);
  // Writing uses the larger scale: 4 * 20 = 80.
  EXPECT_EQ(Written(tag), (std::vector<std::string>{"Rating=80"}));
}

TEST(VorbisComments, DeleteOnSaveAndDefaultVendor) {
  TZTLTagVorbisComments tag;
  tag.SetValue(fitTitle, u"T");
  tag.SetDeleteTagOnSave(true);
  TMemoryStream m;
  tag.WriteCommentBlock(&m);
  // Eight zero bytes are an empty vendor length and a comment count of 0; the title set above is
  // not written.
  EXPECT_EQ(Bytes(m), std::string(8, '\0'));
  std::unique_ptr<TMemoryStream> packet = BuildCommentPacket(&tag, "OpusTags");
  // The packet is the given signature, the same empty block and a closing byte of 1, which the
  // block alone does not have.
  EXPECT_EQ(Bytes(*packet), "OpusTags" + std::string(8, '\0') + "\x01");
}

TEST(VorbisComments, DamagedBlocksReadWhatFits) {
  // A vendor longer than the stream, a count far beyond the bytes, a comment running past the end.
  std::string huge;
  LE32(huge, 0x7FFFFFF0);
  huge += "abc";
  std::string manyCount = CommentBlock("v", {});
  // Cuts off the count of 0, the last four bytes of a block without comments, so that a huge count
  // can take its place. One intact comment of 7 bytes follows.
  manyCount.resize(manyCount.size() - 4);
  LE32(manyCount, 0x7FFFFFFF);
  LE32(manyCount, 7);
  manyCount += "TITLE=T";
  std::string pastEnd = CommentBlock("v", {"TITLE=T"});
  LE32(pastEnd, 1000);
  pastEnd += "ARTIST=x";
  pastEnd.replace(9, 4, std::string("\x02\0\0\0", 4));
  for (const std::string& data : {huge, manyCount, pastEnd, std::string("\x01")}) {
    TZTLTagVorbisComments tag;
    Read(tag, data);
    EXPECT_EQ(tag.GetValue(fitArtist), u"");
    // The size the tag reports must not exceed the bytes there were, whatever the damaged lengths
    // claim.
    EXPECT_LE(tag.GetSize(), data.size());
  }
  TZTLTagVorbisComments tag;
  Read(tag, manyCount);
  // The comment that is really there is still read, although the count promises over two thousand
  // million.
  EXPECT_EQ(tag.GetValue(fitTitle), u"T");
}

TEST(VorbisComments, PicturesChooseFrontAndKeepTheOthers) {
  TZTLTagVorbisComments tag;
  // First picture taken; a "Back" one of type 0 is kept aside; a front cover replaces the first,
  // which is kept aside as well.
  const std::string first = PictureComment(6, "", Png), back = PictureComment(0, "Back", Jpeg),
                    front = PictureComment(3, "", Png + "F");
  Read(tag, CommentBlock("", {first, back, front}));
  // The added "F" is what tells the front cover from the first picture, which has the same bytes
  // otherwise.
  EXPECT_EQ(Art(tag), Png + "F");
  ASSERT_EQ(tag.GetCustomFields()->GetCount(), 2);
  // Kept pictures are stored as custom fields in the order they were set aside: "Back" on being
  // read, the first one only when the front cover displaced it. Comparing the encoded text shows
  // that they were not encoded anew.
  EXPECT_EQ("METADATA_BLOCK_PICTURE=" + tag.GetCustomFields()->GetItem(0)->Value, back);
  EXPECT_EQ("METADATA_BLOCK_PICTURE=" + tag.GetCustomFields()->GetItem(1)->Value, first);

  // The written block holds the kept pictures unchanged and the album art as the last comment.
  const std::vector<std::string> out = Written(tag);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], back);
  EXPECT_EQ(out[1], first);
  TZTLTagVorbisComments again;
  // The album art is encoded again on writing, so it is checked by reading it into a fresh tag,
  // not by comparing text.
  Read(again, CommentBlock("", {out[2]}));
  EXPECT_EQ(Art(again), Png + "F");
}

TEST(VorbisComments, DamagedPictureBlocksGiveNoPicture) {
  std::string block;
  BE32(block, 3);
  BE32(block, 0);
  BE32(block, 0);
  block += std::string(16, '\0');
  // Four data bytes follow each length: 0 announces no picture, 5 is one byte too many, and the
  // two large values are -1 and the highest number when seen as signed 32-bit integers.
  for (Cardinal length : {0u, 5u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
    std::string b = block;
    BE32(b, length);
    b += "abcd";
    TMemoryStream m;
    m.WriteBuffer(b.data(), static_cast<Int64>(b.size()));
    m.SetPosition(0);
    // Starts at a value the block doesn't contain, so the check below proves that the type is
    // delivered even when reading fails later on.
    Cardinal type = 99;
    EXPECT_FALSE(TZTLTagVorbisPicture::ReadPictureBlock(&m, m.GetSize(), type)) << length;
    EXPECT_EQ(type, 3u);
  }
  std::string badMime;
  BE32(badMime, 0);
  // Announces a MIME type of 513 bytes with nothing behind it.
  BE32(badMime, 513);
  Cardinal type = 0;
  TMemoryStream m;
  m.WriteBuffer(badMime.data(), static_cast<Int64>(badMime.size()));
  m.SetPosition(0);
  EXPECT_FALSE(TZTLTagVorbisPicture::ReadPictureBlock(&m, m.GetSize(), type));
}

TEST(VorbisComments, EncodedPictureCarriesJpegMimeType) {
  // Nothing but image bytes goes into the container, so the expected "image/jpeg" has to be worked
  // out from them.
  IPtr<IZCLDataContainer> art(Create<TZCLDataContainer>());
  art->SetDataSize(static_cast<Integer>(Jpeg.size()));
  std::memcpy(art->GetData(), Jpeg.data(), Jpeg.size());
  std::unique_ptr<TMemoryStream> text = TZTLTagVorbisPicture::EncodePicture(art);
  TMemoryStream block;
  ASSERT_TRUE(TZCLMimecode::Decode(Bytes(*text), &block));
  const std::string b = Bytes(block);
  EXPECT_EQ(b.substr(0, 4), std::string("\0\0\0\3", 4));
  // The text begins after the type and the MIME length, 4 bytes each, and is 10 characters long.
  EXPECT_EQ(b.substr(8, 10), "image/jpeg");
  EXPECT_EQ(b.substr(b.size() - Jpeg.size()), Jpeg);
}

// Texts beyond the record's length limit are cut; whatever the cut leaves reads back as it was
// read: no blank or separator at the end, no half of a character, and no text that now looks
// encoded twice (an invalid byte beyond the limit made the whole value read as 8-bit text).
TEST(VorbisComments, CutTextsReadBackAsRead) {
  std::string encodedOnceThenDamaged;
  // 180 times "é" is 360 bytes of valid UTF-8. The 0xFF after them makes the whole invalid, so
  // each byte reads as one character, and a cut to 360 removes just the byte that caused this.
  // What remains looks like text encoded twice.
  for (int i = 0; i < 180; ++i) encodedOnceThenDamaged += "\xC3\xA9";
  encodedOnceThenDamaged += "\xFF";
  // The limit is 360 UTF-16 units, so 359 letters put the critical character right at the cut: a
  // blank, a separator, or the first half of the surrogate pair for an emoji.
  struct {
    std::string Comment;
    Integer Index;
  } cases[] = {
      {"TITLE=" + std::string(359, 't') + "  x", fitTitle},
      {"ARTIST=" + std::string(359, 'a') + ";bb", fitArtist},
      {"TITLE=" + std::string(359, 't') + "\xF0\x9F\x98\x80", fitTitle},
      {"TITLE=" + encodedOnceThenDamaged, fitTitle},
      {"ARTIST=" + encodedOnceThenDamaged, fitArtist},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    TZTLTagVorbisComments tag;
    Read(tag, CommentBlock("v", {c.Comment}));
    const String read = tag.GetValue(c.Index);
    EXPECT_FALSE(read.empty());
    EXPECT_LE(read.size(), 360u);
    TMemoryStream saved;
    tag.WriteCommentBlock(&saved);
    TZTLTagVorbisComments again;
    Read(again, Bytes(saved));
    // Compared with the first reading, not with the original comment, because losing the end of
    // the text is expected.
    EXPECT_EQ(again.GetValue(c.Index), read);
  }
}
