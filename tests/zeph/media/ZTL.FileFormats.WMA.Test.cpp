/*
 * Builds small ASF files in memory, loads them through the WMA container and checks what reaches
 * the tag and the stream information. The saving tests change the tag, save, then look at the raw
 * bytes of the file as well as loading it again, since a reader and a writer that share a mistake
 * would agree with each other. The audio bytes at the end of the file act as a marker that a save
 * must not disturb. Damaged input comes last, split into damage that is tolerated and damage that
 * stops loading.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zeph/media/TagFileTestSupport.h"
#include "zeph/media/ZTL.FileFormats.WMA.TestFiles.h"
#include "zeph/media/ZTL.FileFormats.WMA.h"
#include "zeph/media/ZTL.Genres.h"

namespace {

using namespace asftest;

// The title occurs twice, in the content description and as WM/Title, to show which one wins. Type
// 0 is text, 2 and 3 are four-byte numbers and 4 is an eight-byte number. WM/Unknown, IsVBR and
// WM/Other are not expected in the tag but must survive a save, while the padding object is there
// to be dropped.
std::string Standard() {
  return AsfFile({Content("CD Title", "Author"),
                  ExtendedContent({Attribute("WM/AlbumTitle", 0, W("Album")), Attribute("WM/Title", 0, W("Later Title")),
                            Attribute("WM/GenreID", 0, W("(17)")), Attribute("WM/SharedUserRating", 3, LE(50, 4)),
                            Attribute("MyField", 0, W("mine")), Attribute("WM/Unknown", 3, LE(7, 4)),
                            Attribute("IsVBR", 2, LE(1, 4))}),
                  Extension(Object(GuidLibrary, LE(1, 2) + LibraryRecord("WM/Other", 4, LE(9, 8))) +
                            Object(GuidPadding, std::string(100, '\0')))});
}

struct TFile : TContainerTagFile<TZTLTagsContainerWMA> {
  explicit TFile(const std::string& Bytes) : TContainerTagFile(Bytes, "wma-test.wma") {}
};

AnsiString Custom(const TZBLFileInfo* Info, std::string_view Name) {
  TZBLFileInfoCustomField* f = nullptr;
  return Info->GetCustomFields()->Find(Name, f) ? f->Value : AnsiString("<none>");
}

// Size must be at least 3, because the first three bytes are overwritten with the start of a JPEG
// file. The rest repeats only after 256 bytes, so lost or shifted data would not compare equal.
IPtr<IZCLDataContainer> Art(Integer Size) {
  IPtr<IZCLDataContainer> art(Create<TZCLDataContainer>());
  art->SetDataSize(Size);
  auto* b = static_cast<Byte*>(art->GetData());
  for (Integer i = 0; i < Size; ++i) b[i] = static_cast<Byte>(i * 7);
  b[0] = 0xFF, b[1] = 0xD8, b[2] = 0xFF;
  return art;
}

// Counts occurrences that do not overlap, at any byte offset. What must not be empty: the search
// would then advance by 0 and never end.
size_t Count(const std::string& Bytes, const std::string& What) {
  size_t n = 0;
  for (size_t at = 0; (at = Bytes.find(What, at)) != std::string::npos; at += What.size()) ++n;
  return n;
}

}  // namespace

TEST(WMAContainer, ReadsAttributesAndStreamProperties) {
  TFile file(Standard());
  auto wma = file.Load();
  ASSERT_TRUE(wma->GetLoaded());
  const TZTLTagWMA* tag = wma->GetTag();
  EXPECT_EQ(tag->GetTitle(), u"Later Title");  // the value read last
  EXPECT_EQ(tag->GetArtist(), u"Author");
  EXPECT_EQ(tag->GetAlbum(), u"Album");
  // The text "(17)" is a genre number in brackets and has to come out as the name of that genre.
  EXPECT_EQ(tag->GetValue(fitGenre), GetGenreName(17));
  // The file stores 50 on its own scale, which the tag shows as 3.
  EXPECT_EQ(tag->GetRating(), 3);
  EXPECT_EQ(Custom(tag, "MyField"), "mine");
  EXPECT_EQ(Custom(tag, "WM/Unknown"), "<none>");  // numbers not mapped are not custom texts
  const TZBLStreamInfo& info = wma->GetStreamInfo();
  EXPECT_EQ(info.Channels, 2);
  EXPECT_EQ(info.SampleRate, 44100u);
  EXPECT_EQ(info.BitDepth, 16);
  EXPECT_EQ(info.StreamSize, static_cast<Int64>(Audio.size()));
  EXPECT_EQ(info.Duration, 10000u);  // 16,000 bytes at 12,800 bit/s
  EXPECT_EQ(info.Bitrate, 12);
}

// The file properties carry a duration of 12,345 ms, so a result of 12345 means the header's value
// was kept and 10000 means it was recomputed: 16,000 bytes * 8 / 12,800 bit/s = 10 s.
TEST(WMAContainer, DurationCorrection) {
  const struct {
    const char* Sdk;
    unsigned MaxBitrate;
    Cardinal Expected;
  } cases[] = {
      {nullptr, 12800, 10000},     // older SDK: from the size and the bitrate
      {nullptr, 0, 12345},         // nothing to divide by: the header's duration stays
      {"9.00.00.2980", 0, 0},      // (16,000 - 0) / 16,000 - 2 is negative: the header's stays
      {"9.00.00.2980", 8000, 12345},
      {"12.0.1", 12800, 12345},
  };
  for (const auto& c : cases) {
    std::vector<std::string> attributes;
    if (c.Sdk) attributes.push_back(Attribute("WMFSDKVersion", 0, W(c.Sdk)));
    TFile file(AsfFile({ExtendedContent(attributes)}, c.MaxBitrate));
    auto wma = file.Load();
    // A row with an SDK version and a bitrate of 0 is compared with 12345, not with its Expected
    // column.
    const Cardinal expected = c.Sdk && c.MaxBitrate == 0 ? 12345 : c.Expected;
    EXPECT_EQ(wma->GetStreamInfo().Duration, expected) << (c.Sdk ? c.Sdk : "none") << " " << c.MaxBitrate;
  }
}

TEST(WMAContainer, SaveKeepsWhatTheTagDoesNotHold) {
  TFile file(Standard());
  auto wma = file.Load();
  wma->GetTag()->SetTitle(u"New \u00e9");
  wma->GetTag()->SetBPM(120);
  wma->GetTag()->SetRating(5);
  wma->Save();
  const std::string bytes = file.Bytes();
  // Replacing the header changes its length, so the audio moves within the file; its content must
  // stay the same byte for byte.
  EXPECT_EQ(bytes.substr(bytes.size() - Audio.size()), Audio);
  EXPECT_EQ(Count(bytes, GuidContent), 1u);
  EXPECT_EQ(Count(bytes, GuidExtended), 1u);
  EXPECT_EQ(Count(bytes, GuidPadding), 0u);
  // These three are not held by the tag, so the save has to carry them over from the old header,
  // once each.
  EXPECT_EQ(Count(bytes, W("WM/Unknown")), 1u);
  EXPECT_EQ(Count(bytes, W("IsVBR")), 1u);
  EXPECT_EQ(Count(bytes, W("WM/Other")), 1u);
  // The rating was read from a number but is written as text: type 0, then a length of 8 bytes for
  // "100" with its terminator, in UTF-16. A rating of 5 becomes 100.
  EXPECT_NE(bytes.find(W("WM/SharedUserRating") + LE(0, 2) + LE(8, 2) + W("100")), std::string::npos);

  auto again = file.Load();
  ASSERT_TRUE(again->GetLoaded());
  const TZTLTagWMA* tag = again->GetTag();
  EXPECT_EQ(tag->GetTitle(), u"New \u00e9");
  EXPECT_EQ(tag->GetAlbum(), u"Album");
  EXPECT_EQ(tag->GetBPM(), 120);
  EXPECT_EQ(tag->GetRating(), 5);
  EXPECT_EQ(tag->GetValue(fitGenre), GetGenreName(17));
  EXPECT_EQ(Custom(tag, "MyField"), "mine");
  EXPECT_EQ(again->GetStreamInfo().SampleRate, 44100u);
}

// Pins the size limit from both sides: a picture of 61,438 bytes stays out of the metadata
// library, and one byte more sends it there.
TEST(WMAContainer, AlbumArtGoesWhereItFits) {
  const struct {
    Integer Size;
    bool WithExtension;
    size_t InExtended, InLibrary;
  } cases[] = {
      {61438, true, 1, 0},
      {61439, true, 0, 1},
      {61439, false, 0, 1},  // a Header Extension Object is made for it
  };
  for (const auto& c : cases) {
    TFile file(AsfFile(c.WithExtension ? std::vector<std::string>{Extension("")} : std::vector<std::string>{}));
    auto wma = file.Load();
    wma->GetTag()->SetAlbumArt(Art(c.Size));
    wma->Save();
    const std::string bytes = file.Bytes();
    const size_t library = bytes.find(GuidLibrary);
    EXPECT_EQ(library != std::string::npos, c.InLibrary == 1) << c.Size;
    auto again = file.Load();
    ASSERT_TRUE(again->GetLoaded());
    // Compares with the tag that was saved, so this holds wherever the picture was stored.
    EXPECT_EQ(ArtOf(again->GetTag()), ArtOf(wma->GetTag())) << c.Size;
    EXPECT_EQ(bytes.substr(bytes.size() - Audio.size()), Audio);
  }
}

// A file with two pictures shows the first and keeps the second; a changed or cleared cover must
// stick, so the second one may not be read back ahead of it.
TEST(WMAContainer, AFurtherPictureStaysBehindTheCoverAndAnEditedCoverSticks) {
  // Different data in the two pictures lets the test tell which one is shown as the cover.
  const std::string first = "\xFF\xD8\xFF first", second = "\xFF\xD8\xFF second";
  const std::string inExtended = AsfFile({ExtendedContent(
      {Attribute("WM/Picture", 1, PictureValue(3, first)), Attribute("WM/Picture", 1, PictureValue(3, second))})});
  const std::string inLibrary =
      AsfFile({Extension(Object(GuidLibrary, LE(2, 2) + LibraryRecord("WM/Picture", 1, PictureValue(3, first)) +
                                                 LibraryRecord("WM/Picture", 1, PictureValue(3, second))))});
  for (const std::string& bytes : {inExtended, inLibrary}) {
    SCOPED_TRACE(&bytes == &inExtended ? "extended content" : "metadata library");
    TFile file(bytes);
    auto wma = file.Load();
    ASSERT_TRUE(wma->GetLoaded());
    EXPECT_EQ(ArtOf(wma->GetTag()), first);
    wma->GetTag()->SetTitle(u"Other");
    wma->Save();
    // A save that leaves the cover alone must write both pictures back, in their old order, or the
    // next load would show the second one.
    EXPECT_EQ(Count(file.Bytes(), W("WM/Picture")), 2u);
    EXPECT_EQ(ArtOf(file.Load()->GetTag()), first);
    IPtr<IZCLDataContainer> art = Art(64);
    wma->GetTag()->SetAlbumArt(art);
    wma->Save();
    // The new cover replaces the first picture and the second is still kept: two again, not three.
    EXPECT_EQ(Count(file.Bytes(), W("WM/Picture")), 2u);
    auto changed = file.Load();
    EXPECT_EQ(ArtOf(changed->GetTag()), ArtOf(wma->GetTag()));
    changed->GetTag()->SetAlbumArt(IPtr<IZCLDataContainer>());
    changed->Save();
    EXPECT_EQ(ArtOf(file.Load()->GetTag()), "");
    // Clearing the cover removes the further picture too. If it stayed, the next load would show
    // it as the cover.
    EXPECT_EQ(Count(file.Bytes(), W("WM/Picture")), 0u);
  }
}

TEST(WMAContainer, DeleteTagOnSaveAndLongTexts) {
  TFile file(Standard());
  auto wma = file.Load();
  // The value length is a 16-bit byte count that includes the terminator: 32,766 units * 2 + 2 =
  // 65,534 bytes, and one unit more would need 65,536.
  wma->GetTag()->SetValue(fitComment, String(40000, u'x'));
  wma->Save();
  auto again = file.Load();
  EXPECT_EQ(again->GetTag()->GetValue(fitComment).size(), 32766u);  // cut to fit its 16-bit length
  // The emoji takes two UTF-16 units, making 32,767 in all. A plain cut at 32,766 would keep only
  // its first half, so the whole pair has to go.
  again->GetTag()->SetValue(fitComment, String(32765, u'y') + u"\U0001F600");
  again->Save();
  const String comment = file.Load()->GetTag()->GetValue(fitComment);
  EXPECT_EQ(comment.size(), 32765u);  // never half a pair
  EXPECT_TRUE(comment == String(32765, u'y'));

  auto deleting = file.Load();
  deleting->GetTag()->SetDeleteTagOnSave(true);
  deleting->Save();
  const std::string bytes = file.Bytes();
  // With the tag deleted, the objects that carried it are gone from the file, yet the stream
  // properties still load below.
  EXPECT_EQ(Count(bytes, GuidContent), 0u);
  EXPECT_EQ(Count(bytes, GuidExtended), 0u);
  EXPECT_EQ(Count(bytes, GuidLibrary), 0u);
  auto empty = file.Load();
  ASSERT_TRUE(empty->GetLoaded());
  EXPECT_TRUE(empty->GetTag()->IsEmpty());
  EXPECT_EQ(empty->GetStreamInfo().SampleRate, 44100u);
}

TEST(WMAContainer, DamagedFiles) {
  const std::string good = Standard();
  std::string hugeObject = good;
  // The ASF header takes 30 bytes and the first object's size follows its 16-byte GUID, so offset
  // 46 is the size of the file properties.
  hugeObject.replace(30 + 16, 8, LE(1ull << 40, 8));  // the File Properties Object claims too much
  // A nested object with a size of 0 would hold a walk that advances by that size on the same spot
  // forever.
  std::string zeroNested = AsfFile({Extension(GuidPadding + LE(0, 8) + std::string(10, '\0'))});
  for (const std::string& bytes : {hugeObject, zeroNested}) {
    TFile file(bytes);
    EXPECT_TRUE(file.Load()->GetLoaded());
  }
  std::string tooLarge = good;
  // Offset 16 holds the size of the whole header, here one byte more than the file has.
  tooLarge.replace(16, 8, LE(good.size() + 1, 8));
  // Nothing at all, a header GUID that lost its first byte, and a header longer than the file:
  // none of these may load.
  for (const std::string& bytes : {std::string(), good.substr(1), tooLarge}) {
    TFile file(bytes);
    EXPECT_FALSE(file.Load()->GetLoaded());
  }
}
