/*
 * Checks image loading and saving from the format lookup up to the clipboard. A stream's first
 * bytes choose a format class from a repository shared by the whole process; the class decodes it,
 * and the image then holds pixels together with the form they are stored in, straight or
 * premultiplied. Most tests build small images or hand-made headers in memory, and the suite tests
 * run over directories of sample files. Loading starts at the stream's position, so a test that
 * writes and then reads the same stream must rewind it first. WebP depends on the codecs present,
 * so its tests ask for it before they start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "os/OS.Clipboard.h"
#include "os/OS.Codecs.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"

namespace fs = std::filesystem;

namespace {

// Gives empty bytes when the file cannot be opened; the caller then sees a decoding error rather
// than a file error.
TBytes ReadFileBytes(const fs::path& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ZclImages, RepositoryLookups) {
  const bool webp = IsImageFormatAvailable(TImageFormat::WebP);
  // Two of the JPEG classes use the extension .jpg, which is why it is listed twice.
  EXPECT_EQ(TZCLImageFormatRepository::GetExtList(),
            webp ? u"*.png;*.bmp;*.gif;*.jpg;*.jpeg;*.jpg;*.webp;" : u"*.png;*.bmp;*.gif;*.jpg;*.jpeg;*.jpg;");
  const Byte jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(TZCLImageFormatRepository::FindByHeader(jpeg, 16), TZCLImageFormatJPEG::Class());
  // Extensions are compared without regard to case.
  EXPECT_EQ(TZCLImageFormatRepository::FindByExtension(u".JPEG"), TZCLImageFormatJPEG2::Class());
  // With two classes for .jpg the lookup settles on this one, while the MIME type image/jpg below
  // leads to the other.
  EXPECT_EQ(TZCLImageFormatRepository::FindByExtension(u".jpg"), TZCLImageFormatJPEG::Class());
  EXPECT_EQ(TZCLImageFormatRepository::FindByMimeType(u"image/jpg"), TZCLImageFormatJPG::Class());
  EXPECT_EQ(TZCLImageFormatRepository::FindByMimeType(u"image/tiff"), nullptr);
  String filter, ext;
  EXPECT_TRUE(TZCLImageFormatRepository::GetFilterByMimeType(u"image/gif", filter, ext));
  EXPECT_EQ(filter, u"GIF Image (*.gif;)|*.gif;");
  EXPECT_EQ(ext, u".gif");
  EXPECT_FALSE(TZCLImageFormatRepository::GetFilterByMimeType(u"image/x-none", filter, ext));
  // A failed lookup must also clear the values left in both strings by the GIF lookup above.
  EXPECT_TRUE(filter.empty() && ext.empty());
}

// Never available, with the largest header of all; counts how often it is asked.
class TUnavailableFormat : public TZCLImageFormat {
 public:
  // Mutable because the count is raised inside a const method.
  mutable int Asked = 0;
  bool IsAvailable() const override {
    ++Asked;
    return false;
  }
  bool CheckHeader(const Byte* Data, Integer Size) const override {
    // The size is tested first, so that memcmp never reads beyond a shorter buffer.
    return Size >= 4 && std::memcmp(Data, "FAKE", 4) == 0;
  }
  // Longer than the 16 bytes the other formats need at most, so a stream can be long enough for
  // all of them and still too short for this one.
  Integer GetHeaderSize() const override { return 32; }
  String Description() const override { return u"Fake Image"; }
  String Extension() const override { return u".fake"; }
  bool GetSize(TStream&, TSize&) const override { return false; }
  String MimeType() const override { return u"image/fake"; }
};

TEST(ZclImages, AvailabilityIsAskedAtAFormatsFirstNeedOnly) {
  // Static, because the repository is given its address rather than a copy.
  static const TUnavailableFormat fake;
  TZCLImageFormatRepository::Register(&fake);
  // 40 bytes cover the fake's header of 32 as well, so finding PNG gives no reason to ask about
  // the fake.
  std::vector<Byte> png(40, 0);
  std::memcpy(png.data(), "\x89PNG\r\n\x1a\n", 8);
  // Other formats' files and names leave it unasked.
  TBytesStream whole(TBytes(png.begin(), png.end()));
  EXPECT_EQ(TZCLImageFormatRepository::FindByStream(whole), TZCLImageFormatPNG::Class());
  EXPECT_EQ(TZCLImageFormatRepository::FindByHeader(png.data(), 40), TZCLImageFormatPNG::Class());
  EXPECT_EQ(TZCLImageFormatRepository::FindByExtension(u".png"), TZCLImageFormatPNG::Class());
  EXPECT_EQ(fake.Asked, 0);
  // A stream shorter than its header is too short only if it is available: asked, it is not.
  TBytesStream shorter(TBytes(png.begin(), png.begin() + 20));
  // The 20 bytes are enough for PNG but not for the fake, which forces the question whether the
  // fake counts at all.
  EXPECT_EQ(TZCLImageFormatRepository::FindByStream(shorter), TZCLImageFormatPNG::Class());
  EXPECT_EQ(fake.Asked, 1);
  // Its own header, name and type find nothing, without asking again; lists leave it out.
  const Byte own[32] = {'F', 'A', 'K', 'E'};
  EXPECT_EQ(TZCLImageFormatRepository::FindByHeader(own, 32), nullptr);
  EXPECT_EQ(TZCLImageFormatRepository::FindByExtension(u".FAKE"), nullptr);
  EXPECT_EQ(TZCLImageFormatRepository::FindByMimeType(u"image/fake"), nullptr);
  const auto& formats = TZCLImageFormatRepository::GetFormats();
  EXPECT_EQ(std::find(formats.begin(), formats.end(), &fake), formats.end());
  // The fake's 32 must not raise the maximum, or short files of other formats would no longer be
  // recognised.
  EXPECT_LE(TZCLImageFormatRepository::GetMaxHeaderSize(), 16);
  EXPECT_EQ(TZCLImageFormatRepository::GetExtList().find(u".fake"), String::npos);
  // Still one: the first answer is remembered through all the lookups and lists above.
  EXPECT_EQ(fake.Asked, 1);
  // The repository outlives this test, so the fake has to be taken out again or later tests would
  // meet it.
  TZCLImageFormatRepository::Unregister(&fake);
}

// Data that is no image at all (a text file given a picture's name) says so, whatever its name.
TEST(ZclImages, DataOfNoImageFormatSaysItIsNoImage) {
  // Besides plain text this tries an empty stream and a lone B, which starts like a BMP signature
  // but ends before it is complete.
  for (const std::string text : {"Just some text, saved as a picture.\n", "", "B"}) {
    TBytesStream stream(TBytes(text.begin(), text.end()));
    TZCLImage image;
    try {
      image.LoadFromStream(stream);
      // Without this line a load that succeeds would pass the test unnoticed.
      ADD_FAILURE() << "loaded: " << text;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.GetMessage(), u"Not an image of a known format (PNG, BMP, GIF, JPEG or WebP)") << text;
    }
  }
}

TEST(ZclImages, ShortStreamIsNotRecognisedAndFailsAsBmp) {
  // The case rests on the longest header being 16 bytes; with a smaller maximum the 10 bytes below
  // might be enough to be recognised.
  if (TZCLImageFormatRepository::GetMaxHeaderSize() < 16) GTEST_SKIP() << "WebP is not available";
  const Byte data[10] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  TBytesStream stream(TBytes(data, data + 10));
  // The PNG signature is complete, yet 10 bytes are fewer than the longest header, so no format is
  // reported.
  EXPECT_EQ(TZCLImageFormatRepository::FindByStream(stream), nullptr);
  // Looking up the format must put the stream back where it was, since the loader reads from
  // there.
  EXPECT_EQ(stream.GetPosition(), 0);
  TZCLImage image;
  EXPECT_THROW(image.LoadFromStream(stream), EInvalidGraphic);
}

// A picture container gets the image as a file of the image's own format, and nothing for an
// empty image (it had refused the assignment).
TEST(ZclImages, AssignsToAPicture) {
  const TZCLPixel32 pixels[] = {{0, 0, 255, 255}, {0, 255, 0, 128}, {255, 0, 0, 255}};
  TZCLImage image;
  image.LoadFromBits(pixels, 3, 1, afDefined);
  TPicture picture;
  picture.Assign(&image);
  // Stops the test here, because the graphic is dereferenced below.
  ASSERT_NE(picture.GetGraphic(), nullptr);
  EXPECT_EQ(picture.GetWidth(), 3);
  EXPECT_EQ(picture.GetGraphic()->GetHeight(), 1);

  TZCLImage empty;
  // The picture still holds the first image, so this also shows that an empty one clears it.
  picture.Assign(&empty);
  EXPECT_EQ(picture.GetGraphic(), nullptr);
}

// A decoded WebP keeps straight pixels (as a bitmap's): a translucent colour is not rounded
// through premultiplication.
TEST(ZclImages, WebPDecodesToStraightPixels) {
  if (!IsImageFormatAvailable(TImageFormat::WebP)) GTEST_SKIP() << "WebP is not available";
  // At alpha 10 few levels are left after premultiplication: 200 would become 8 and come back as
  // 204. The pixel format checked below tells which form is stored.
  std::vector<TZCLPixel32> pixels(64, TZCLPixel32{50, 100, 200, 10});
  TZCLImage image;
  image.LoadFromBits(pixels.data(), 8, 8, afDefined);
  TMemoryStream stream;
  image.SaveToStreamAs(stream, TZCLImageFormatWebP::Class());
  stream.SetPosition(0);
  TZCLImage decoded;
  decoded.LoadFromStream(stream);
  ASSERT_FALSE(decoded.Empty());
  EXPECT_EQ(decoded.GetPixelFormat(), TZCLImagePixelFormat::Argb32);
  // An image decoded from WebP reports BMP as its format, so saving it in its own format would not
  // write WebP again.
  EXPECT_EQ(decoded.GetFormat(), TZCLImageFormatBMP::Class());
  // Index 27 is row 3, column 3 of the 8x8 image, away from the edges.
  const TZCLPixel32 p = decoded.GetPixels()[27];
  EXPECT_NEAR(p.R, 200, 6);
  EXPECT_NEAR(p.G, 100, 6);
  EXPECT_NEAR(p.B, 50, 6);
  EXPECT_NEAR(p.A, 10, 2);
}

// The size is read from the header alone: the samples end soon after it and could not be decoded
// as pictures.
TEST(ZclImages, SizeProbes) {
  // Multi-byte numbers follow each format's own order. The GIF bytes 4, 0 are little-endian and
  // give 4, the PNG bytes 0, 0, 1, 0 are big-endian and give 256. The BMP height F7 FF FF FF is
  // -9, which marks rows stored from the top and is reported as 9.
  struct {
    TZCLImageFormatClass Format;
    std::vector<Byte> Data;
    bool Ok;
    TSize Size;
  } cases[] = {
      // JPEG: a quantisation table is skipped, then the frame header gives height 3, width 5.
      {TZCLImageFormatJPEG::Class(),
       [] {
         // The table segment gives its length as 0x43 = 67, which includes the two length bytes
         // themselves, so 65 bytes of content follow.
         std::vector<Byte> d = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43};
         d.resize(d.size() + 65, 0);
         // In the frame header the height comes before the width: 00 03 and then 00 05, so the
         // expected size is 5 wide and 3 high.
         for (Byte b : {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x03, 0x00, 0x05}) d.push_back(b);
         return d;
       }(),
       true,
       {5, 3}},
      {TZCLImageFormatJPEG::Class(), {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x04, 0, 0}, false, {}},
      // BMP: bottom-up and top-down both measure.
      {TZCLImageFormatBMP::Class(),
       {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0},
       true,
       {7, 9}},
      {TZCLImageFormatBMP::Class(),
       {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 7, 0, 0, 0, 0xF7, 0xFF, 0xFF, 0xFF},
       true,
       {7, 9}},
      {TZCLImageFormatBMP::Class(), {'B', 'M', 0, 0}, false, {}},
      {TZCLImageFormatGIF::Class(), {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0}, true, {4, 2}},
      {TZCLImageFormatPNG::Class(),
       {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 0, 2},
       true,
       {256, 2}},
  };
  for (const auto& c : cases) {
    TBytesStream stream(TBytes(c.Data.begin(), c.Data.end()));
    TSize size;
    EXPECT_EQ(c.Format->GetSize(stream, size), c.Ok) << StringToUTF8(c.Format->Description());
    // A failed probe promises nothing about the size, so it is compared only after success.
    if (c.Ok) {
      EXPECT_EQ(size, c.Size);
    }
  }
}

TEST(ZclImages, BitsRoundTripThroughPng) {
  const TZCLPixel32 pixels[] = {{0, 0, 255, 255}, {0, 255, 0, 128}, {255, 0, 0, 0}, {10, 20, 30, 40}};
  TZCLImage image;
  // With afIgnored the alpha of the input is dropped and every pixel becomes opaque; with
  // afDefined below the same bytes keep their alpha.
  image.LoadFromBits(pixels, 2, 2, afIgnored);
  for (const TZCLPixel32& p : image.GetPixels()) EXPECT_EQ(p.A, 255);
  image.LoadFromBits(pixels, 2, 2, afDefined);
  TBytesStream stream;
  image.SaveToStreamAs(stream, TZCLImageFormatPNG::Class());
  stream.SetPosition(0);
  TZCLImage back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.GetFormat(), TZCLImageFormatPNG::Class());
  EXPECT_EQ(back.GetPixelFormat(), TZCLImagePixelFormat::Argb32);
  EXPECT_TRUE(back.Equals(&image));
  // Read in place from a memory stream: from its position, which ends past the picture.
  TBytesStream framed;
  // Three foreign bytes in front make sure that loading starts at the position and not at the
  // beginning of the memory.
  framed.WriteBuffer("abc", 3);
  image.SaveToStreamAs(framed, TZCLImageFormatPNG::Class());
  framed.SetPosition(3);
  TZCLImage inPlace;
  inPlace.LoadFromStream(framed);
  EXPECT_TRUE(inPlace.Equals(&image));
  EXPECT_EQ(framed.GetPosition(), framed.GetSize());
  TZCLImage empty;
  // An empty image is refused before a format could write a file without pixels.
  EXPECT_THROW(empty.SaveToStreamAs(stream, TZCLImageFormatPNG::Class()), EInvalidOperation);
  try {
    // A zero dimension raises an error and does not empty the image, which is resized properly
    // right after.
    image.Resize(0, 10);
    FAIL();
  } catch (const EInvalidArgument& e) {
    EXPECT_EQ(e.GetMessage(), u"The 0x10 is not valid resolution for an image");
  }
  image.Resize(4, 4);
  EXPECT_EQ(image.GetWidth(), 4);
  // Resizing leaves the pixels premultiplied, although they were loaded as straight ones.
  EXPECT_EQ(image.GetPixelFormat(), TZCLImagePixelFormat::PArgb32);
}

// Saved as BMP at a stream's position, every stored form gives the file of its straight pixels.
TEST(ZclImages, BmpSavesTheStraightPixelsOfEveryForm) {
  // No channel exceeds its alpha, so the same bytes are valid in the premultiplied form as well as
  // in the straight one.
  const TZCLPixel32 pixels[] = {{0, 0, 255, 255}, {0, 64, 0, 128}, {0, 0, 0, 0},
                                {10, 20, 30, 40}, {90, 80, 70, 200}, {1, 2, 3, 255}};
  for (TZCLImagePixelFormat form :
       {TZCLImagePixelFormat::Argb32, TZCLImagePixelFormat::PArgb32, TZCLImagePixelFormat::Rgb32}) {
    SCOPED_TRACE(static_cast<int>(form));
    TZCLImage image;
    image.SetPixels(TZCLPixel32DynArray(std::begin(pixels), std::end(pixels)), 3, 2, form);
    TBytesStream stream;
    stream.WriteBuffer("abc", 3);
    image.SaveToStreamAs(stream, TZCLImageFormatBMP::Class());
    // The straight pixels are what the file must contain: stored as premultiplied, green 64 at
    // alpha 128 goes out as 128.
    const TZCLPixel32DynArray straight = image.GetPixelsAs(false);
    const std::vector<Byte> file = EncodeBmp(reinterpret_cast<const uint32_t*>(straight.data()), 3, 2, false);
    // The file must start after the three bytes already written. The size is asserted first
    // because memcmp reads that many bytes.
    ASSERT_EQ(stream.GetSize(), Int64(3 + file.size()));
    EXPECT_EQ(std::memcmp(static_cast<const Byte*>(stream.GetMemory()) + 3, file.data(), file.size()), 0);
  }
}

TEST(ZclImages, JpegLoadsPremultipliedWithItsOwnFormatClass) {
  TZCLPixel32 pixels[64];
  // A single flat colour survives the lossy compression almost unchanged, which allows a tolerance
  // of only 4.
  for (auto& p : pixels) p = {50, 100, 150, 255};
  TZCLImage image;
  image.LoadFromBits(pixels, 8, 8, afIgnored);
  TBytesStream stream;
  image.SaveToStreamAs(stream, TZCLImageFormatJPEG::Class());
  stream.SetPosition(0);
  TZCLImage back;
  back.LoadFromStream(stream);
  // Saved through one JPEG class, the image comes back with another as its format, so comparing
  // the two classes would be the wrong way to detect a JPEG.
  EXPECT_EQ(back.GetFormat(), TZCLImageFormatJPG::Class());
  EXPECT_EQ(back.GetPixelFormat(), TZCLImagePixelFormat::PArgb32);
  EXPECT_NEAR(back.GetPixels()[9].R, 150, 4);
}

// A damaged WebP leaves the image as it was, empty or not, whether its format is found by its
// header or named; other damaged formats still raise.
TEST(ZclImages, BrokenWebPLeavesTheImageAsItWas) {
  if (!IsImageFormatAvailable(TImageFormat::WebP)) GTEST_SKIP() << "WebP is not available";
  // The RIFF and WEBP marks are right, so the format is recognised, and only the decoding of the
  // chunk fails.
  const Byte data[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' ', 1, 2, 3, 4};
  TBytesStream stream(TBytes(data, data + sizeof data));
  TZCLImage empty;
  EXPECT_NO_THROW(empty.LoadFromStream(stream));
  EXPECT_TRUE(empty.Empty());

  TZCLPixel32 pixels[6];
  for (auto& p : pixels) p = {10, 20, 30, 255};
  TZCLImage image;
  image.LoadFromBits(pixels, 3, 2, afIgnored);
  // Kept to show that a failed load does not switch the format either.
  const TZCLImageFormatClass format = image.GetFormat();
  stream.SetPosition(0);
  EXPECT_NO_THROW(image.LoadFromStream(stream));
  stream.SetPosition(0);
  // Calls the format class directly, past the lookup by header, and must behave in the same way.
  EXPECT_NO_THROW(TZCLImageFormatWebP::Class()->Load(stream, image));
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetHeight(), 2);
  EXPECT_EQ(image.GetFormat(), format);
  EXPECT_EQ(image.GetPixels()[5].G, 20);

  // The signature is right and 18 bytes are long enough for the lookup, so the failure comes from
  // the PNG decoder and not from an unknown format.
  const Byte png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TBytesStream broken(TBytes(png, png + sizeof png));
  EXPECT_THROW(image.LoadFromStream(broken), EInvalidGraphic);
}

TEST(ZclImages, PngSuiteDecodesAsItsReferences) {
  ZEPHSE_REQUIRE_TESTDATA("pngsuite");
  const fs::path dir = fs::path(TestDataDir()) / "pngsuite";
  int decoded = 0, rejected = 0;
  for (const auto& entry : fs::directory_iterator(dir / "png")) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().stem().string();
    TBytesStream stream(ReadFileBytes(entry.path()));
    TZCLImage image;
    // In this suite names starting with x mark files that are corrupt on purpose, so loading them
    // has to raise.
    if (name[0] == 'x') {
      EXPECT_ANY_THROW(image.LoadFromStream(stream)) << name;
      ++rejected;
      continue;
    }
    ASSERT_NO_THROW(image.LoadFromStream(stream)) << name;
    ++decoded;
    // Loading has moved the position, and the size probe needs the file from its start.
    stream.SetPosition(0);
    TSize size;
    EXPECT_TRUE(TZCLImageFormatPNG::Class()->GetSize(stream, size)) << name;
    // The cheap header probe and the full decoding must agree on the size.
    EXPECT_EQ(size, TSize(image.GetWidth(), image.GetHeight())) << name;
    const fs::path json = dir / "json" / (name + ".json");
    // Files without a reference are still checked for decoding and size.
    if (!fs::exists(json)) continue;
    std::ifstream in(json);
    // Holds the reference as a flat list of red, green, blue and alpha. Samples of 16 bits are
    // scaled down to bytes with rounding: 65535 gives 65663 / 257 = 255.
    std::vector<int> rgba;
    // A minimal reader instead of a JSON parser: it splits at commas and keeps only the digits, so
    // "[255" becomes 255. This works for plain lists of non-negative whole numbers only.
    for (std::string token; std::getline(in, token, ',');) {
      token.erase(std::remove_if(token.begin(), token.end(), [](char c) { return !isdigit(c); }), token.end());
      if (!token.empty()) rgba.push_back(std::stoi(token));
    }
    // 16-bit references hold 16-bit samples.
    if (name.find("16") != std::string::npos)
      for (int& v : rgba) v = (v + 128) / 257;
    const TZCLPixel32DynArray pixels = image.GetPixelsAs(false);
    // Four samples belong to each pixel; the loop below indexes both lists and relies on this.
    ASSERT_EQ(rgba.size(), pixels.size() * 4) << name;
    int mismatches = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const TZCLPixel32& p = pixels[i];
      if (rgba[4 * i + 3] == 0 && p.A == 0) continue;  // colour of invisible pixels is free
      if (std::abs(p.R - rgba[4 * i]) > 1 || std::abs(p.G - rgba[4 * i + 1]) > 1 ||
          std::abs(p.B - rgba[4 * i + 2]) > 1 || std::abs(p.A - rgba[4 * i + 3]) > 1)
        ++mismatches;
    }
    EXPECT_EQ(mismatches, 0) << name;
  }
  // Without lower limits the test would pass on a directory that is nearly empty.
  EXPECT_GT(decoded, 100);
  EXPECT_GT(rejected, 5);
}

TEST(ZclImages, BmpSuite) {
  ZEPHSE_REQUIRE_TESTDATA("bmpsuite");
  const fs::path dir = fs::path(TestDataDir()) / "bmpsuite";
  // These files are expected to decode without exception, and the probe must give the decoded size
  // for each.
  for (const auto& entry : fs::directory_iterator(dir / "g")) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string name = entry.path().filename().string();
    TBytesStream stream(ReadFileBytes(entry.path()));
    TSize size;
    EXPECT_TRUE(TZCLImageFormatBMP::Class()->GetSize(stream, size)) << name;
    stream.SetPosition(0);
    TZCLImage image;
    // Asserted, because the size comparison below means nothing after a failed load.
    ASSERT_NO_THROW(image.LoadFromStream(stream)) << name;
    EXPECT_EQ(size, TSize(image.GetWidth(), image.GetHeight())) << name;
  }
  // Bad files either decode (the damage is recoverable) or raise the format error and leave
  // the image empty; the unrecoverable ones must be refused.
  for (const auto& entry : fs::directory_iterator(dir / "b")) {
    // There is no filter by extension here, so whatever lies in this directory is tried as an
    // image.
    const std::string name = entry.path().filename().string();
    TBytesStream stream(ReadFileBytes(entry.path()));
    TZCLImage image;
    // Set only by EInvalidGraphic; any other exception leaves the loop and fails the test.
    bool failed = false;
    try {
      image.LoadFromStream(stream);
    } catch (const EInvalidGraphic&) {
      failed = true;
      EXPECT_TRUE(image.Empty()) << name;
    }
    if (name == "shortfile.bmp" || name == "badbitcount.bmp" || name == "reallybig.bmp") {
      EXPECT_TRUE(failed) << name;
    }
  }
}

TEST(ZclImages, OtherSuitesDecode) {
  ZEPHSE_REQUIRE_TESTDATA("libwebp-test-data");
  int count = 0;
  for (const char* sub : {"libwebp-test-data", "libjpeg-turbo/testimages", "gif-test-suite/gifs", "pillow-images"}) {
    const fs::path dir = fs::path(TestDataDir()) / sub;
    // Only the first suite is required above; the others are used where they exist.
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      // The comparison is exact, so files named .jpeg or with capital letters are passed over.
      if (ext != ".webp" && ext != ".jpg" && ext != ".gif") continue;
      if (ext == ".webp" && !IsImageFormatAvailable(TImageFormat::WebP)) continue;
      TBytesStream stream(ReadFileBytes(entry.path()));
      TZCLImage image;
      try {
        image.LoadFromStream(stream);
        // A damaged WebP leaves the image as it was, here empty.
        if (ext == ".webp" && image.Empty()) continue;
        EXPECT_FALSE(image.Empty()) << entry.path();
        // Counts real successes only: damaged files that raise and WebP files that leave the image
        // empty do not add to it.
        ++count;
      } catch (const EInvalidGraphic&) {
        // Other damaged samples must fail with the format error, never crash or half-decode.
        EXPECT_TRUE(image.Empty()) << entry.path();
      }
    }
  }
  EXPECT_GT(count, 10);
}

}  // namespace

namespace {
TEST(ZclImages, ClipboardCarriesPngBytes) {
  const TZCLPixel32 pixels[] = {{0, 0, 255, 255}, {0, 255, 0, 128}};
  TZCLImage image;
  image.LoadFromBits(pixels, 2, 1, afDefined);
  TZCLImageTools::CopyToClipboard(&image);
  ASSERT_TRUE(TZCLImageTools::HasImage());
  IPtr<IZCLDataContainer> data = TZCLImageTools::Paste();
  ASSERT_TRUE(data);
  // The type is found from the bytes in the container, which shows that they are a real PNG file.
  EXPECT_EQ(TZCLImageFormatRepository::GetMimeTypeOf(data.get()), u"image/png");
  TZCLImageFormatClass format;
  TSize size;
  EXPECT_TRUE(TZCLImageFormatRepository::GetSize(data.get(), format, size));
  EXPECT_EQ(size, TSize(2, 1));
  // The container keeps ownership of the stream, which is used only between LockData and
  // UnlockData. The position is set because earlier reads may have moved it.
  TMemoryStream* stream = data->LockData();
  stream->SetPosition(0);
  TZCLImage back;
  back.LoadFromStream(*stream);
  data->UnlockData();
  EXPECT_TRUE(back.Equals(&image));
}

// A bitmap alone on the clipboard still pastes as PNG bytes; an empty picture is refused before the
// clipboard is cleared; nothing pasteable gives nothing.
TEST(ZclImages, ClipboardBitmapPastesAsPngAndEmptyImagesAreRefused) {
  const TZCLPixel32 pixels[] = {{0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}};
  TZCLImage image;
  // Opaque pixels are the same in straight and premultiplied form, so the trip through a bitmap
  // can be compared exactly.
  image.LoadFromBits(pixels, 3, 1, afIgnored);
  std::unique_ptr<TBitmap> bitmap(image.ToBitmap(afPremultiplied));
  Clipboard()->Assign(bitmap.get());
  // Proves that no PNG data lies on the clipboard, so the paste below has to convert the bitmap.
  ASSERT_FALSE(Clipboard()->HasFormat(TZCLImageTools::PngClipboardFormat()));
  ASSERT_TRUE(TZCLImageTools::HasImage());
  IPtr<IZCLDataContainer> data = TZCLImageTools::Paste();
  ASSERT_TRUE(data);
  EXPECT_EQ(TZCLImageFormatRepository::GetMimeTypeOf(data.get()), u"image/png");
  TMemoryStream* stream = data->LockData();
  stream->SetPosition(0);
  TZCLImage back;
  back.LoadFromStream(*stream);
  data->UnlockData();
  EXPECT_TRUE(back.Equals(&image));

  TZCLImage empty;
  EXPECT_THROW(TZCLImageTools::CopyToClipboard(&empty), EInvalidOperation);
  EXPECT_THROW(TZCLImageTools::CopyToClipboard(nullptr), EInvalidOperation);
  // The bitmap from above is still there, so both refusals came before the clipboard was touched.
  EXPECT_TRUE(Clipboard()->HasFormat(CF_BITMAP));

  Clipboard()->SetAsText(u"text");
  EXPECT_FALSE(TZCLImageTools::HasImage());
  // With only text on the clipboard the result is an empty pointer, not an exception, so callers
  // have to test it.
  EXPECT_FALSE(TZCLImageTools::Paste());
}
}  // namespace
