/*
 * Runs Opus files built in memory through the tag container and checks stream properties, comments
 * and above all the gains. A gain can sit in the header's output gain, in R128 comments or in
 * ReplayGain texts; loading merges them into one album and one track value, and saving moves the
 * output gain into a comment. The tests read the file's bytes directly where a second load would
 * not show that a page was patched correctly or left alone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZTL.Ogg.Opus.h"
#include "zeph/media/ZTL.Ogg.TestFiles.h"

namespace {

using namespace oggtest;

constexpr Cardinal Serial = OpusSerial;

struct TFile : TContainerTagFile<TZTLTagsContainerOpus> {
  explicit TFile(const std::string& Bytes) : TContainerTagFile(Bytes, "opus-test.opus") {}
};

AnsiString Custom(const TZBLFileInfo* Info, std::string_view Name) {
  TZBLFileInfoCustomField* f = nullptr;
  return Info->GetCustomFields()->Find(Name, f) ? f->Value : AnsiString("<none>");
}

}  // namespace

TEST(OpusContainer, StreamPropertiesAndComments) {
  // 312 samples at 48 kHz are 6.5 ms, so a pre-skip counted wrongly would show in the duration,
  // which has to be 10,000 ms either way.
  for (Word preSkip : {0, 312}) {
    TFile file(OpusFile(0, {"TITLE=Song", "ARTIST=A", "ARTIST=B"}, preSkip));
    auto opus = file.Load();
    ASSERT_TRUE(opus->GetLoaded());
    const TZBLStreamInfo& info = opus->GetStreamInfo();
    EXPECT_EQ(info.SampleRate, 48000u);
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.Duration, 10000u) << "pre-skip " << preSkip;
    EXPECT_EQ(opus->GetTag()->GetTitle(), u"Song");
    // Repeated comments of one name are joined with a semicolon, in file order.
    EXPECT_EQ(opus->GetTag()->GetArtist(), u"A;B");
    EXPECT_EQ(opus->GetTag()->GetVendor(), "encoder");
  }
}

TEST(OpusContainer, GainsRead) {
  const struct {
    SmallInt HeaderGain;
    std::vector<std::string> Comments;
    const char16_t* Album;
    const char16_t* Track;
  } cases[] = {
      {256, {}, u"6.00 dB", u""},
      {0, {"R128_TRACK_GAIN=-512"}, u"", u"3.00 dB"},
      {256, {"R128_TRACK_GAIN=-512"}, u"6.00 dB", u"4.00 dB"},
      // R128 values win over the ReplayGain texts.
      {0, {"R128_ALBUM_GAIN=0", "replaygain_album_gain=-3.50 dB", "replaygain_track_gain=-1.00 dB"}, u"5.00 dB",
       u"-1.00 dB"},
  };
  for (const auto& c : cases) {
    TFile file(OpusFile(c.HeaderGain, c.Comments));
    auto opus = file.Load();
    ASSERT_TRUE(opus->GetLoaded());
    EXPECT_EQ(opus->GetTag()->GetValue(fitAlbumGain), c.Album) << c.HeaderGain;
    EXPECT_EQ(opus->GetTag()->GetValue(fitTrackGain), c.Track) << c.HeaderGain;
  }
}

// The header's gain of 256 has to end up in R128_ALBUM_GAIN and leave 0 behind. If it stayed in
// both places, the next load would count it twice and show more than 6.00 dB.
TEST(OpusContainer, SaveMovesTheOutputGainIntoR128Comments) {
  TFile file(OpusFile(256, {"replaygain_album_gain=-3.50 dB"}));
  auto opus = file.Load();
  ASSERT_TRUE(opus->GetLoaded());
  opus->GetTag()->SetTitle(u"A much longer title than before, so that the comment page grows");
  opus->Save();

  const std::string bytes = file.Bytes();
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  m.SetPosition(0);
  TZBLOggPage head;
  ASSERT_TRUE(head.ReadPageHeader(&m));
  head.ReadBody(&m);
  // Bytes 16 and 17 of the Opus header hold the output gain.
  EXPECT_EQ(head.GetData()[16], 0);
  EXPECT_EQ(head.GetData()[17], 0);
  // The patched page carries a checksum of its new bytes.
  std::unique_ptr<TMemoryStream> rebuilt = head.BuildPage();
  // BuildPage computes the checksum afresh, so equal bytes mean that the one stored in the file
  // fits the changed header.
  EXPECT_EQ(std::string(static_cast<const char*>(rebuilt->GetMemory()), static_cast<size_t>(rebuilt->GetSize())),
            bytes.substr(0, static_cast<size_t>(rebuilt->GetSize())));

  auto again = file.Load();
  ASSERT_TRUE(again->GetLoaded());
  EXPECT_EQ(Custom(again->GetTag(), "R128_ALBUM_GAIN"), "256");
  EXPECT_EQ(again->GetTag()->GetValue(fitAlbumGain), u"6.00 dB");
  // The ReplayGain text stays as it was, although the R128 value is the one shown.
  EXPECT_EQ(Custom(again->GetTag(), "replaygain_album_gain"), "-3.50 dB");
  EXPECT_EQ(again->GetTag()->GetTitle(), u"A much longer title than before, so that the comment page grows");
  EXPECT_EQ(again->GetStreamInfo().Duration, 10000u);
  // The audio at the end must survive a comment page that grew.
  EXPECT_EQ(bytes.substr(bytes.size() - 200), std::string(200, 'b'));
}

// With an output gain of 0 there is nothing to move, so the first page must stay identical,
// checksum included.
TEST(OpusContainer, UnchangedGainLeavesTheHeaderPage) {
  const std::string original = OpusFile(0, {"TITLE=x"});
  TFile file(original);
  auto opus = file.Load();
  opus->GetTag()->SetTitle(u"y");
  opus->Save();
  const std::string headPage = Page(Serial, 0, OggPageFirst, 0, OpusHead(0));
  EXPECT_EQ(file.Bytes().substr(0, headPage.size()), headPage);
}

TEST(OpusContainer, GainConversions) {
  // (-200 - 5) * 256 = -52,480 is below the 16-bit range and is clamped, as is 126,720 for 500 dB.
  // For 6 dB the result is (6 - 5) * 256 = 256.
  EXPECT_EQ(TZTLOpusTrack::DecibelsToR128(-200), -32768);
  EXPECT_EQ(TZTLOpusTrack::DecibelsToR128(500), 32767);
  EXPECT_EQ(TZTLOpusTrack::DecibelsToR128(6), 256);
  EXPECT_FLOAT_EQ(TZTLOpusTrack::R128ToDecibels(-512), 3);

  TZTLTagOpus tag;
  tag.SetAlbumGainAsSingle(-200);
  // Two spellings of one name: storing has to replace both with a single field, or an old value
  // could be read back.
  tag.GetCustomFields()->Add("R128_ALBUM_GAIN", "1");
  tag.GetCustomFields()->Add("r128_album_gain", "2");
  TZTLOpusTrack track;
  track.StoreGainsAsR128(&tag);
  EXPECT_EQ(tag.GetCustomFields()->GetCount(), 1);
  EXPECT_EQ(Custom(&tag, "R128_ALBUM_GAIN"), "-32768");
}

// The last case is long enough for an Opus header and has the first-page flag, so its signature
// alone has to rule it out.
TEST(OpusContainer, OtherStreamsAreNotOpus) {
  const std::string cases[] = {
      "",
      Page(Serial, 0, 0, 0, OpusHead(0)),            // no first-page flag
      Page(Serial, 0, OggPageFirst, 0, "OpusHead"),  // header cut short
      Page(Serial, 0, OggPageFirst, 0, "\x01vorbis" + std::string(30, '\0')),
  };
  for (const std::string& bytes : cases) {
    TFile file(bytes);
    EXPECT_FALSE(file.Load()->GetLoaded()) << bytes.size();
  }
}
