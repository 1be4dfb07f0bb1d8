/*
 * Builds FLAC files in memory, writes them to disk, and checks what the container reads, what it
 * writes back and what it refuses. The tests load a file, change its tag, save, and then inspect
 * the result twice: as raw blocks through a small parser of their own, and by loading it again.
 * The independent parser matters because a reader and writer sharing the same mistake would still
 * agree with each other. In the save tests the audio bytes after the metadata must come through
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZTL.FileFormats.FLAC.TestFiles.h"
#include "zeph/media/ZTL.FileFormats.FLAC.h"

namespace {

using namespace flactest;

const std::string Audio = "\xFF\xF8 audio frames follow";
const std::string Front = "\xFF\xD8\xFF\xE0 front cover";
const std::string Back = "\xFF\xD8\xFF\xE0 back cover";

// A file on disk, loaded and saved by name as the program does.
struct TFile : TContainerTagFile<TZTLTagsContainerFLAC> {
  explicit TFile(const std::string& Bytes) : TContainerTagFile(Bytes, "flac-test.flac") {}
};

struct TParsedBlock {
  Byte Type;
  bool Last;
  std::string Body;
};

// The metadata blocks of a saved file, and what follows them.
std::vector<TParsedBlock> Blocks(const std::string& File, std::string& Rest) {
  // Walks the chain of four-byte headers: the top bit marks the last block, the low seven bits
  // give the type, and three big-endian bytes give the body length. For example 84 00 00 22 is a
  // last block of type 4 with 34 bytes of body. The walk ends after the block marked last, or when
  // fewer than four bytes remain.
  std::vector<TParsedBlock> out;
  EXPECT_EQ(File.substr(0, 4), "fLaC");
  size_t at = 4;
  for (bool last = false; !last && at + 4 <= File.size();) {
    const auto* h = reinterpret_cast<const Byte*>(File.data() + at);
    const size_t length = static_cast<size_t>(h[1]) << 16 | static_cast<size_t>(h[2]) << 8 | h[3];
    last = (h[0] & 0x80) != 0;
    out.push_back({static_cast<Byte>(h[0] & 0x7F), last, File.substr(at + 4, length)});
    at += 4 + length;
  }
  Rest = File.substr(at);
  return out;
}

// Lays the blocks out so that a save has something to rearrange: padding sits in the middle, the
// back cover (picture type 4) comes before the front cover (type 3), and the track total uses the
// alternative name TotalTracks.
std::string FullFile() {
  std::string cue(396, '\x01');  // a binary cue sheet, never text
  return "fLaC" + Block(0, StreamInfo()) + Block(3, std::string(18, '\x07')) +
         Block(4, Comments({"TITLE=Song", "DISCTOTAL=12", "TotalTracks=9"})) + Block(1, std::string(8192, '\0')) +
         Block(5, cue) + Block(6, PictureBlock(4, Back)) + Block(6, PictureBlock(3, Front), true) + Audio;
}

}  // namespace

TEST(FlacContainer, ReadsStreamInfoCommentsAndFrontCover) {
  TFile file(FullFile());
  auto flac = file.Load();
  ASSERT_TRUE(flac->GetLoaded());
  const TZBLStreamInfo& info = flac->GetStreamInfo();
  EXPECT_EQ(info.SampleRate, 44100u);
  EXPECT_EQ(info.Channels, 2);
  EXPECT_EQ(info.BitDepth, 16);
  // 441,000 samples at 44,100 Hz are 10 seconds, given in milliseconds.
  EXPECT_EQ(info.Duration, 10000u);
  EXPECT_EQ(info.StreamSize, static_cast<Int64>(Audio.size()));
  TZTLTagFLAC* tag = flac->GetTag();
  EXPECT_EQ(tag->GetTitle(), u"Song");
  EXPECT_EQ(tag->GetDiskTotal(), u"12");
  EXPECT_EQ(tag->GetTrackTotal(), u"9");
  // The front cover is the second picture in the file, so taking simply the first one would fail
  // here.
  EXPECT_EQ(ArtOf(tag), Front);
  // The binary cue sheet is not taken for text.
  EXPECT_EQ(tag->GetValue(fitCueSheet), u"");
  std::unique_ptr<TZBLFileInfo> merged(flac->GetFileInfo());
  EXPECT_EQ(merged->GetTitle(), u"Song");
  EXPECT_EQ(merged->GetStreamInfo().Duration, 10000u);
}

TEST(FlacContainer, SaveRebuildsTheMetadataAndKeepsOtherPictures) {
  TFile file(FullFile());
  auto flac = file.Load();
  ASSERT_TRUE(flac->GetLoaded());
  flac->LoadFromFile(UTF8ToString(file.Path));  // a second load must not pile up blocks
  flac->GetTag()->SetTitle(u"New");
  flac->Save();

  std::string rest;
  const std::vector<TParsedBlock> blocks = Blocks(file.Bytes(), rest);
  ASSERT_EQ(blocks.size(), 7u);
  // Stream info, seek table and cue sheet keep their order; the comments, the pictures and one new
  // padding block follow. The old padding from the middle is gone, so the count is still seven.
  const Byte expected[] = {0, 3, 5, 4, 6, 6, 1};  // the back cover stays, as it was
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].Type, expected[i]) << i;
    EXPECT_EQ(blocks[i].Last, i + 1 == blocks.size()) << i;
  }
  EXPECT_EQ(blocks[0].Body, StreamInfo());
  EXPECT_EQ(blocks[2].Body, std::string(396, '\x01'));
  EXPECT_EQ(blocks[4].Body, PictureBlock(4, Back));  // the back cover as it was
  EXPECT_NE(blocks[5].Body.find(Front), std::string::npos);
  // The picture type is a big-endian 3, the front cover. The explicit length 4 is needed because
  // the literal contains zero bytes.
  EXPECT_EQ(blocks[5].Body.substr(0, 4), std::string("\0\0\0\x03", 4));
  // The padding is written anew with 4096 bytes, not carried over with its former 8192.
  EXPECT_EQ(blocks[6].Body, std::string(4096, '\0'));
  EXPECT_EQ(rest, Audio);
  const std::string& vc = blocks[3].Body;
  EXPECT_NE(vc.find("Title=New"), std::string::npos);
  EXPECT_NE(vc.find("DISCTOTAL=12"), std::string::npos);
  // The total read from TotalTracks is written under TRACKTOTAL, and the old name must not survive
  // beside it.
  EXPECT_NE(vc.find("TRACKTOTAL=9"), std::string::npos);
  EXPECT_EQ(vc.find("TotalTracks"), std::string::npos);
  EXPECT_EQ(vc.find("CueSheet"), std::string::npos);
  EXPECT_EQ(vc.find("METADATA_BLOCK_PICTURE"), std::string::npos);
  // A comment entry starts with its little-endian length. Here 12 covers just "Description=", so
  // the field is present with an empty value; 4 + 12 gives the 16 bytes searched for.
  EXPECT_NE(vc.find(std::string("\x0C\0\0\0Description=", 16)), std::string::npos);

  // And it reads back the same.
  auto again = file.Load();
  ASSERT_TRUE(again->GetLoaded());
  EXPECT_EQ(again->GetTag()->GetTitle(), u"New");
  EXPECT_EQ(ArtOf(again->GetTag()), Front);
  EXPECT_EQ(again->GetStreamInfo().Duration, 10000u);
}

TEST(FlacContainer, DeletingTheTagDropsEveryPicture) {
  TFile file(FullFile());
  auto flac = file.Load();
  ASSERT_TRUE(flac->GetLoaded());
  flac->GetTag()->SetDeleteTagOnSave(true);
  flac->Save();
  std::string rest;
  std::vector<Byte> types;
  for (const TParsedBlock& block : Blocks(file.Bytes(), rest)) types.push_back(block.Type);
  // Type 4 remains: deleting the tag still writes a comment block, while both type 6 blocks
  // disappear.
  EXPECT_EQ(types, (std::vector<Byte>{0, 3, 5, 4, 1}));
  EXPECT_EQ(rest, Audio);
  auto again = file.Load();
  ASSERT_TRUE(again->GetLoaded());
  EXPECT_EQ(ArtOf(again->GetTag()), "");
}

TEST(FlacContainer, LeadingID3v2AndBareStreamInfo) {
  // An ID3v2 header is 10 bytes and its size field, here 16, leaves the header out, so FLAC data
  // starts at offset 26.
  std::string id3("ID3\x03\0\0\0\0\0\x10", 10);
  id3 += std::string(16, '\0');
  TFile file(id3 + "fLaC" + Block(0, StreamInfo(), true) + Audio);
  auto flac = file.Load();
  ASSERT_TRUE(flac->GetLoaded());
  EXPECT_TRUE(flac->GetTag()->IsEmpty());
  // 26 bytes of ID3v2, 4 of "fLaC", then one block of 4 + 34 bytes: audio starts at 68.
  EXPECT_EQ(flac->GetAudioStart(), static_cast<Int64>(26 + 4 + 38));
  flac->GetTag()->SetValue(fitDisk, u"1/12");
  flac->Save();
  std::string rest;
  // Blocks expects "fLaC" at offset 0, so this also checks that the save dropped the leading ID3v2
  // tag.
  const std::vector<TParsedBlock> blocks = Blocks(file.Bytes(), rest);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1].Type, 4);
  EXPECT_NE(blocks[1].Body.find("DISCTOTAL=12"), std::string::npos);
  EXPECT_TRUE(blocks[2].Last);
  EXPECT_EQ(rest, Audio);
}

// A STREAMINFO header that declares fewer bytes than the body's fixed 34: the blocks behind it are
// found all the same, and a save writes the header right.
TEST(FlacContainer, AStreamInfoHeaderDeclaringTooFewBytesKeepsTheTags) {
  for (const size_t declared : {0u, 18u, 33u}) {
    TFile file("fLaC" + Header(0, declared, false) + StreamInfo() + Block(4, Comments({"TITLE=kept"}), true) + Audio);
    auto flac = file.Load();
    ASSERT_TRUE(flac->GetLoaded()) << declared;
    EXPECT_EQ(flac->GetTag()->GetValue(fitTitle), u"kept");
    EXPECT_EQ(flac->GetStreamInfo().SampleRate, 44100u);
    flac->Save();
    std::string rest;
    const std::vector<TParsedBlock> blocks = Blocks(file.Bytes(), rest);
    ASSERT_FALSE(blocks.empty());
    // Blocks cuts the body by the length in the header, so equality holds only if the saved header
    // declares the full 34 bytes.
    EXPECT_EQ(blocks[0].Body, StreamInfo());
    EXPECT_EQ(rest, Audio);
  }
}

TEST(FlacContainer, DamagedFilesFailCleanly) {
  const std::string good = "fLaC" + Block(0, StreamInfo()) + Block(4, Comments({"TITLE=x"}), true);
  const std::string cases[] = {
      "",
      "fLaX" + good.substr(4),
      "fLaC" + Header(0, 10, true) + std::string(10, '\0'),   // STREAMINFO too short
      good.substr(0, good.size() - 5),                         // body cut short
      "fLaC" + Block(0, StreamInfo()) + Header(2, 0xFFFFFF, true),  // length past the end
      "fLaC" + Block(0, StreamInfo()) + Block(4, "xx"),        // chain ends without a last block
  };
  for (const std::string& bytes : cases) {
    TFile file(bytes);
    // The size labels the failing case, since the bytes themselves are binary.
    EXPECT_FALSE(file.Load()->GetLoaded()) << bytes.size();
  }
}
