/*
 * Checks the packing of skin package data and the reading of family names from font files. Packing
 * writes a zlib stream and, when a key is given, scrambles it by XOR; unpacking reverses both
 * steps and takes the unpacked size, or 0 when it is not known. The helpers turn byte vectors into
 * memory streams and back, and Sample makes repeatable test data. The error tests compare the
 * exception messages, so those texts are part of what is fixed here. The font tests build tiny
 * files that hold just a table directory and a name table, so each field can be set to the case
 * wanted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.ZLib.h"
#include "support/PassThroughStream.h"
#include "zse/engine/ZSE.Skins.Utils.h"

namespace {

using TStreamPtr = std::unique_ptr<TMemoryStream, void (*)(TObject*)>;

// Returns a stream that frees itself and stands at its start. The rewind matters because writing
// leaves the position at the end, where a reader would find nothing.
TStreamPtr MemoryOf(const std::vector<Byte>& Bytes) {
  TStreamPtr stream(Create<TMemoryStream>(), &Free);
  // An empty vector may have a null data pointer, so nothing is written for it.
  if (!Bytes.empty()) stream->WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// Copies the whole content from the first byte on, whatever the stream's position, which makes it
// usable right after writing.
std::vector<Byte> BytesOf(TMemoryStream* Stream) {
  const auto* data = static_cast<const Byte*>(Stream->GetMemory());
  return std::vector<Byte>(data, data + Stream->GetSize());
}

// Mixed data: compressible runs and noise, so compressed sizes vary.
std::vector<Byte> Sample(size_t Size, uint32_t Seed) {
  std::vector<Byte> bytes(Size);
  for (size_t i = 0; i < Size; ++i) {
    // The unsigned multiplication wraps at 32 bits by definition, so the same seed gives the same
    // bytes on any platform.
    Seed = Seed * 1103515245 + 12345;
    // Blocks of 64 bytes alternate: bytes 0 to 63 are noise, 64 to 127 count upwards, 128 to 191
    // are noise again. The noise is taken from bit 16 up because the low bits of such a generator
    // repeat after short periods.
    bytes[i] = (i / 64) % 2 ? Byte(i) : Byte(Seed >> 16);
  }
  return bytes;
}

// Bytes in memory are packed in one call; others are read through in pieces.
std::vector<Byte> Pack(const std::vector<Byte>& Input, std::optional<Cardinal> Key, bool FromMemory = true) {
  TStreamPtr source = MemoryOf(Input), dest = MemoryOf({});
  // Four bytes are written first to prove that packing starts at the destination's current
  // position and leaves earlier content alone. They are cut off again before the result is
  // returned.
  dest->WriteBuffer("HEAD", 4);
  // The wrapper reads from the same source, so the position check below covers both ways of
  // packing.
  TPassThroughStream passThrough(source.get());
  SkinPackagePack(FromMemory ? static_cast<TStream*>(source.get()) : &passThrough, dest.get(), nullptr, Key);
  // The source is read to its end.
  EXPECT_EQ(source->GetPosition(), source->GetSize());
  const std::vector<Byte> written = BytesOf(dest.get());
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "HEAD");
  return std::vector<Byte>(written.begin() + 4, written.end());
}

// Ten bytes hold two whole words of four; the last two bytes stay as they are. Byte 0 meets the
// constant's lowest byte 0x58 and byte 7 its highest, 0x51.
TEST(SkinPackageCodec, XorWholeWordsOnly) {
  std::vector<Byte> buffer = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  SkinPackageXor(buffer.data(), 10, 0);
  // Key 0 scrambles with the constant 0x51574658 alone, little-endian.
  EXPECT_EQ(buffer[0], 1 ^ 0x58);
  EXPECT_EQ(buffer[7], 8 ^ 0x51);
  EXPECT_EQ(buffer[8], 9);
  EXPECT_EQ(buffer[9], 10);
  // XOR is its own inverse, so a second pass with the same key restores the buffer.
  SkinPackageXor(buffer.data(), 10, 0);
  EXPECT_EQ(buffer, (std::vector<Byte>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Three bytes do not fill a word, so nothing changes, even with a key.
  std::vector<Byte> tiny = {7, 7, 7};
  SkinPackageXor(tiny.data(), 3, 0x1234);
  EXPECT_EQ(tiny, (std::vector<Byte>{7, 7, 7}));
}

TEST(SkinPackageCodec, RoundTripsWithAndWithoutKey) {
  // The sizes sit around the two borders that matter: the four-byte word of the scrambling and the
  // 32,768-byte piece in which input is read.
  const size_t sizes[] = {0, 1, 3, 4, 5, 1000, 32767, 32768, 32769, 100000, 300001};
  for (size_t size : sizes) {
    const std::vector<Byte> input = Sample(size, static_cast<uint32_t>(size));
    for (auto [key, fromMemory] :
         {std::pair(std::optional<Cardinal>(), true), std::pair(std::optional<Cardinal>(), false),
          std::pair(std::optional<Cardinal>(0xDEADBEEF), true),
          std::pair(std::optional<Cardinal>(0xDEADBEEF), false)}) {
      SCOPED_TRACE(fromMemory ? "from memory" : "read through");
      const std::vector<Byte> packed = Pack(input, key, fromMemory);
      if (key) {
        // The scrambling covers the compressed stream's whole words, as one XOR over it would.
        std::vector<Byte> plain = packed;
        SkinPackageXor(plain.data(), static_cast<Integer>(plain.size()), *key);
        EXPECT_EQ(ZDecompress(plain.data(), plain.size()), input) << size;
      } else {
        EXPECT_EQ(ZDecompress(packed.data(), packed.size()), input) << size;
      }
      // An expected size of 0 makes unpacking find the size by itself; otherwise the given size is
      // used. Both ways must return the same bytes, positioned at the start.
      for (Int64 expected : {Int64(0), Int64(size)}) {
        TStreamPtr source = MemoryOf(packed);
        TStreamPtr result(SkinPackageUnpack(source.get(), nullptr, key, expected), &Free);
        EXPECT_EQ(BytesOf(result.get()), input) << size << " key " << key.has_value();
        EXPECT_EQ(result->GetPosition(), 0);
      }
      TStreamPtr source = MemoryOf(packed);
      source->SetPosition(0);
      // Finding the size means going through the data, so the source has to be put back where it
      // was for the unpacking that follows.
      EXPECT_EQ(SkinPackageGetUnpackedSize(source.get(), key), Int64(size));
      EXPECT_EQ(source->GetPosition(), 0);
    }
  }
}

TEST(SkinPackageCodec, Errors) {
  const std::vector<Byte> input = Sample(5000, 7);
  const std::vector<Byte> keyed = Pack(input, 42u);
  // Scrambled data read without its key is no zlib stream.
  {
    TStreamPtr source = MemoryOf(keyed);
    try {
      // The smart pointer takes the result, so a stream returned against expectation is still
      // freed.
      TStreamPtr result(SkinPackageUnpack(source.get(), nullptr, std::nullopt, 0), &Free);
      FAIL() << "no error";
    } catch (const EZDecompressionError& e) {
      EXPECT_NE(e.GetMessage().find(u"data error"), String::npos) << e.what();
    }
  }
  // Truncated data fails, whether the size is counted or given.
  const std::vector<Byte> plain = Pack(input, std::nullopt);
  // Half of the stream keeps a valid beginning, so the damage shows only when the input runs out.
  const std::vector<Byte> cut(plain.begin(), plain.begin() + plain.size() / 2);
  for (Int64 size : {Int64(0), Int64(input.size())}) {
    TStreamPtr source = MemoryOf(cut);
    EXPECT_THROW(TStreamPtr(SkinPackageUnpack(source.get(), nullptr, std::nullopt, size), &Free), EZDecompressionError);
  }
  // A stream that needs a preset dictionary fails instead of looping, and says why.
  for (Int64 size : {Int64(0), Int64(10)}) {
    TStreamPtr source = MemoryOf({0x78, 0xBB, 0, 0, 0, 1, 0x4B, 0x4C, 0x4A, 0x06, 0x00});
    try {
      TStreamPtr result(SkinPackageUnpack(source.get(), nullptr, std::nullopt, size), &Free);
      ADD_FAILURE() << size << ": no error";
    } catch (const EZDecompressionError& e) {
      EXPECT_EQ(e.GetMessage(), u"need dictionary") << size;
    }
  }
  // A stated size smaller than the data runs out of room; a larger one is damage too.
  TStreamPtr source = MemoryOf(plain);
  // 5000 bytes cannot fit into the 100 stated.
  EXPECT_THROW(TStreamPtr(SkinPackageUnpack(source.get(), nullptr, std::nullopt, 100), &Free), EZDecompressionError);
  // The failed attempt may have moved the position, so the next one starts on a fresh stream.
  source = MemoryOf(plain);
  try {
    // Here the stream itself is whole but ends 64 bytes before the stated size. zlib has nothing
    // to complain about, so the message is the unpacker's own.
    TStreamPtr result(SkinPackageUnpack(source.get(), nullptr, std::nullopt, Int64(input.size()) + 64), &Free);
    ADD_FAILURE() << "larger size: no error";
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.GetMessage(), u"Unpack Error");
  }
}

// Damaged data of a stated size, held in memory as a package's entries are, with and without
// bytes before it: the same errors whichever way it is inflated, and whole data leaves the source
// at its end.
TEST(SkinPackageCodec, DamagedDataOfAStatedSize) {
  const std::vector<Byte> input = Sample(100000, 5);
  const std::vector<Byte> packed = Pack(input, std::nullopt);
  const Int64 size = Int64(input.size());
  std::vector<Byte> trailing = packed;
  // Extra bytes after a complete stream are no error. The source still ends up at its very end,
  // past these five bytes.
  trailing.insert(trailing.end(), {0x78, 0x9C, 1, 2, 3});
  // A zlib stream ends with the checksum of the unpacked data. Changing its last byte lets
  // everything inflate and fails only in the final comparison.
  std::vector<Byte> badChecksum = packed;
  badChecksum.back() ^= 1;
  std::vector<Byte> badData = packed;
  // The changed bytes lie well behind the stream's header, so inflating starts normally and
  // stumbles over the data.
  for (size_t i = 100; i < 140; ++i) badData[i] ^= 0x5A;
  // The message tells the kinds of damage apart. "buffer error" means that input or room ran out:
  // a cut stream, or 99,999 stated for 100,000 bytes. "Unpack Error" means that a complete stream
  // was shorter than stated, as with 100,001. "data error" means that the content or the checksum
  // is wrong.
  struct {
    const char* Label;
    std::vector<Byte> Packed;
    Int64 Size;
    const char16_t* Error;  // the message, or none when the data unpacks
  } cases[] = {
      {"whole", packed, size, nullptr},
      {"bytes after the stream", trailing, size, nullptr},
      {"cut in half", std::vector<Byte>(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)), size,
       u"buffer error"},
      {"checksum cut off", std::vector<Byte>(packed.begin(), packed.end() - 2), size, u"buffer error"},
      {"last byte cut off", std::vector<Byte>(packed.begin(), packed.end() - 1), size, u"buffer error"},
      {"nothing", {}, size, u"buffer error"},
      {"stated size one short", packed, size - 1, u"buffer error"},
      {"stated size far short", packed, size / 2, u"buffer error"},
      {"stated size one over", packed, size + 1, u"Unpack Error"},
      {"wrong checksum", badChecksum, size, u"data error"},
      {"damaged", badData, size, u"data error"},
      {"preset dictionary", {0x78, 0xBB, 0, 0, 0, 1, 0x4B, 0x4C, 0x4A, 0x06, 0x00}, 3, u"need dictionary"},
  };
  for (const auto& c : cases) {
    // With five foreign bytes in front, unpacking has to start at the source's position and not at
    // the beginning of its memory.
    for (const size_t before : {size_t(0), size_t(5)}) {
      SCOPED_TRACE(testing::Message() << c.Label << ", " << before << " bytes before");
      std::vector<Byte> bytes(before, 0xAB);
      bytes.insert(bytes.end(), c.Packed.begin(), c.Packed.end());
      TStreamPtr source = MemoryOf(bytes);
      source->SetPosition(Int64(before));
      try {
        TStreamPtr result(SkinPackageUnpack(source.get(), nullptr, std::nullopt, c.Size), &Free);
        // Reached only when nothing was thrown, so a case that expects a message fails here.
        EXPECT_EQ(c.Error, nullptr) << "no error";
        EXPECT_EQ(BytesOf(result.get()), input);
        EXPECT_EQ(result->GetPosition(), 0);
        EXPECT_EQ(source->GetPosition(), source->GetSize());
      } catch (const EZDecompressionError& e) {
        // Stops the test before a null expected message is compared with the text of an unexpected
        // exception.
        ASSERT_NE(c.Error, nullptr) << StringToUTF8(e.GetMessage());
        EXPECT_EQ(e.GetMessage(), c.Error);
      }
    }
  }
}

TEST(SkinPackageCodec, ProgressReportsUpToHundred) {
  const std::vector<Byte> input = Sample(200000, 3);
  TStreamPtr source = MemoryOf(input), dest = MemoryOf({});
  // A static variable can be used in the callback without being captured. It outlives the test, so
  // it is cleared before use.
  static std::vector<Single> reports;
  reports.clear();
  SkinPackagePack(
      source.get(), dest.get(), [](TObject*, Single P) { reports.push_back(P); }, std::nullopt);
  ASSERT_FALSE(reports.empty());
  EXPECT_FLOAT_EQ(reports.back(), 100.0f);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST(SkinPackageCodec, PackingReportsAfterEach32KBOfInputWhereverTheBytesLie) {
  // Bytes in memory and bytes read from a stream report alike, the position after every 32 KB
  // read, and pack to the same bytes.
  static std::vector<Single> reports;
  // Filled in the in-memory pass and compared in the stream pass, so that order of the inner loop
  // has to stay.
  std::vector<Byte> packedInMemory;
  for (size_t size : {size_t(0), size_t(100), size_t(32768), size_t(200000)}) {
    std::vector<Single> expected;
    // Works out the reports expected. For 200,000 bytes the positions are 32,768, 65,536 and so on
    // up to 196,608 and then 200,000: seven reports, from 16.384 to 100. An empty input expects
    // none, and 100 bytes expect a single 100.
    for (size_t read = 0; read < size;) {
      read = std::min<size_t>(read + 32768, size);
      // The reports are compared for exact equality, so the value is computed in double and
      // narrowed once at the end; another order of rounding could differ in the last bit.
      expected.push_back(static_cast<Single>(static_cast<double>(read) / size * 100));
    }
    for (bool inMemory : {true, false}) {
      TStreamPtr source = MemoryOf(Sample(size, 5)), dest = MemoryOf({});
      TPassThroughStream passThrough(source.get());
      reports.clear();
      SkinPackagePack(
          inMemory ? static_cast<TStream*>(source.get()) : &passThrough, dest.get(),
          [](TObject*, Single P) { reports.push_back(P); }, std::nullopt);
      EXPECT_EQ(reports, expected) << size << (inMemory ? " in memory" : " from a stream");
      if (inMemory)
        packedInMemory = BytesOf(dest.get());
      else
        EXPECT_EQ(BytesOf(dest.get()), packedInMemory) << size;
    }
  }
}

// ---- font names ----------------------------------------------------------------------------

struct TFontRecord {
  Word Platform, Encoding, Language, NameId;
  std::u16string Text;
};

// Writes Value with its highest byte first, filling from the last byte backwards: 0x20 in two
// bytes becomes 00 20. The vector is not grown, so the range must already exist.
void PutBE(std::vector<Byte>& Out, size_t Pos, uint32_t Value, int Size) {
  for (int i = Size - 1; i >= 0; --i, Value >>= 8) Out[Pos + i] = Byte(Value);
}

// A font file with only a table directory and a "name" table; StorageGap puts the strings that
// far behind the records.
std::vector<Byte> MakeFont(const std::vector<TFontRecord>& Records, size_t StorageGap = 0) {
  // The file starts with a 12-byte header and one 16-byte directory entry, so the name table
  // begins at byte 28.
  const size_t tableOffset = 12 + 16;
  // Counted from the start of the table: 6 bytes of header and 12 for each record. With one record
  // and no gap the strings start at 18.
  const size_t storage = 6 + 12 * Records.size() + StorageGap;
  // The vector ends exactly where the string storage begins, which lets the loop below simply
  // append the texts. Fields not written stay zero.
  std::vector<Byte> font(tableOffset + storage);
  PutBE(font, 4, 1, 2);  // one table
  std::memcpy(&font[12], "name", 4);
  PutBE(font, 20, tableOffset, 4);
  PutBE(font, tableOffset + 2, Records.size(), 2);
  PutBE(font, tableOffset + 4, storage, 2);
  size_t stringOffset = 0;
  for (size_t i = 0; i < Records.size(); ++i) {
    const TFontRecord& r = Records[i];
    const size_t at = tableOffset + 6 + 12 * i;
    PutBE(font, at, r.Platform, 2);
    PutBE(font, at + 2, r.Encoding, 2);
    PutBE(font, at + 4, r.Language, 2);
    PutBE(font, at + 6, r.NameId, 2);
    // The length is in bytes, and a UTF-16 unit takes two.
    PutBE(font, at + 8, r.Text.size() * 2, 2);
    PutBE(font, at + 10, stringOffset, 2);
    for (Char c : r.Text) {
      font.push_back(Byte(c >> 8));
      font.push_back(Byte(c));
    }
    stringOffset += r.Text.size() * 2;
  }
  return font;
}

// Names count only with platform 3, encoding 1 and name ID 1. Among those, language 1033 wins
// wherever it stands; without it the last one is taken, so A and B give B. When none fits, the
// caller's string keeps its old value.
TEST(SkinPackageCodec, FontFamilyNames) {
  struct Case {
    std::vector<TFontRecord> Records;
    const char16_t* Expected;  // null: no name
  } cases[] = {
      {{{1, 0, 0, 1, u"Mac"}, {3, 1, 1031, 1, u"Deutsch"}}, u"Deutsch"},
      {{{3, 1, 1031, 1, u"Deutsch"}, {3, 1, 1033, 1, u"English"}, {3, 1, 1036, 1, u"Francais"}}, u"English"},
      {{{3, 1, 1031, 1, u"A"}, {3, 1, 1036, 1, u"B"}}, u"B"},
      {{{3, 1, 1033, 2, u"Regular"}}, nullptr},
      {{{1, 0, 0, 1, u"Mac only"}}, nullptr},
      {{{3, 10, 1033, 1, u"Other encoding"}}, nullptr},
  };
  for (const Case& c : cases) {
    TStreamPtr stream = MemoryOf(MakeFont(c.Records));
    String name = u"unchanged";
    EXPECT_EQ(TrueTypeGetFontName(stream.get(), name), c.Expected != nullptr);
    EXPECT_EQ(name, c.Expected ? c.Expected : u"unchanged");
    // The stream must be back at its start even when no name was found.
    EXPECT_EQ(stream->GetPosition(), 0);
  }
  // Not a font, or one cut short: False, no exception.
  for (size_t size : {size_t(0), size_t(5), size_t(30)}) {
    // The cuts leave an empty file, one that ends inside the header, and one that ends two bytes
    // into the name table at byte 28.
    std::vector<Byte> font = MakeFont({{3, 1, 1033, 1, u"Cut"}});
    font.resize(size);
    TStreamPtr stream = MemoryOf(font);
    String name;
    EXPECT_FALSE(TrueTypeGetFontName(stream.get(), name)) << size;
  }
}

TEST(SkinPackageCodec, FontNameBeyondSixteenBitOffsets) {
  // Storage offset plus string offset passes 65,535: the sum must not wrap.
  std::vector<Byte> font = MakeFont({{3, 1, 1033, 1, u"Far"}}, 0);
  const size_t tableOffset = 28;
  const size_t storage = 0xFFF0;
  // Grows the file to 0x20 bytes past the storage offset, so that the text appended below lies
  // exactly where the patched record points. 0xFFF0 + 0x20 is 0x10010; cut to 16 bits it would be
  // 0x10, inside the record itself.
  font.resize(tableOffset + storage + 0x20, 0);
  PutBE(font, tableOffset + 4, storage, 2);
  PutBE(font, tableOffset + 6 + 10, 0x20, 2);
  const std::u16string text = u"Far";
  for (Char c : text) {
    font.push_back(Byte(c >> 8));
    font.push_back(Byte(c));
  }
  TStreamPtr stream = MemoryOf(font);
  String name;
  ASSERT_TRUE(TrueTypeGetFontName(stream.get(), name));
  EXPECT_EQ(name, u"Far");
}

TEST(SkinPackageCodec, InstalledFontFamilyName) {
  const String path = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!FileExists(path)) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  // Reads a complete font through a file stream, where the name table is one of many, in contrast
  // to the generated files above.
  TFileStream file(path, fmOpenRead | fmShareDenyNone);
  String name;
  ASSERT_TRUE(TrueTypeGetFontName(&file, name));
  EXPECT_EQ(name, u"DejaVu Sans");
}

}  // namespace
