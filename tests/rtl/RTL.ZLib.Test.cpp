#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.ZLib.h"

namespace {
// Compressible but not trivial: words with some noise.
TBytes Sample(size_t Size) {
  std::mt19937 random(7);
  const char* words[] = {"skin ", "button ", "playlist ", "volume ", "\x01\x02\x03"};
  TBytes data;
  while (data.size() < Size) {
    const char* w = words[random() % 5];
    data.insert(data.end(), w, w + std::strlen(w));
    if (random() % 7 == 0) data.push_back(static_cast<Byte>(random()));
  }
  data.resize(Size);
  return data;
}

TBytes Drain(TStream& Stream) {
  TBytes out;
  Byte buffer[777];
  while (Integer n = Stream.Read(buffer, sizeof(buffer))) out.insert(out.end(), buffer, buffer + n);
  return out;
}

template <class E, class F>
String MessageOf(F&& Action) {
  try {
    Action();
  } catch (const E& e) {
    return e.GetMessage();
  }
  ADD_FAILURE() << "no exception";
  return String();
}
}  // namespace

TEST(ZLib, StreamsRoundTripAtEveryLevel) {
  for (TZCompressionLevel level : {zcNone, zcFastest, zcDefault, zcMax}) {
    for (size_t size : {size_t(0), size_t(1), size_t(300000)}) {
      SCOPED_TRACE(testing::Message() << int(level) << "/" << size);
      const TBytes data = Sample(size);
      TMemoryStream packed;
      packed.WriteBuffer("HEAD", 4);  // the zlib stream starts mid-stream
      {
        TZCompressionStream packer(&packed, level);
        // Uneven writes, as callers make them.
        for (size_t at = 0; at < size; at += 1000)
          packer.WriteBuffer(data.data() + at, static_cast<Int64>(std::min<size_t>(1000, size - at)));
        EXPECT_EQ(packer.Seek(0, soCurrent), static_cast<Int64>(size));
        packer.Finish();
      }
      packed.WriteBuffer("TAIL", 4);
      // RFC 1950: CMF 0x78, and the header is a multiple of 31.
      const auto* head = static_cast<const Byte*>(packed.GetMemory()) + 4;
      EXPECT_EQ(head[0], 0x78);
      EXPECT_EQ((head[0] * 256 + head[1]) % 31, 0);
      if (level == zcMax && size > 1000) {
        EXPECT_LT(packed.GetSize(), static_cast<Int64>(size / 2));
      }

      packed.SetPosition(4);
      TZDecompressionStream unpacker(&packed);
      // Exactly the uncompressed size, as readers that know it ask for it.
      TBytes unpacked(size);
      if (size > 0)
        unpacker.ReadBuffer(unpacked, static_cast<Int64>(size));
      else
        EXPECT_EQ(Drain(unpacker), TBytes());
      EXPECT_EQ(unpacked, data);
      // The source is left just after the compressed data.
      char tail[4];
      packed.ReadBuffer(tail, 4);
      EXPECT_EQ(std::string(tail, 4), "TAIL");

      // The one-shot forms agree with the streams.
      EXPECT_EQ(ZDecompress(ZCompress(data, level)), data);
    }
  }
}

// The one-call compression at each of zlib's levels: a zlib stream that zlib itself inflates,
// within a few percent of zlib's own at that level (a level mapped wrongly is off by far more).
TEST(ZLib, OneCallCompressionAtEveryLevelAsZlibReadsIt) {
  std::mt19937 random(11);
  TBytes noise(200000);  // beyond one stored block
  for (Byte& b : noise) b = static_cast<Byte>(random());
  const struct {
    const char* Label;
    TBytes Data;
  } inputs[] = {{"empty", {}}, {"one byte", {0x42}}, {"incompressible", noise}, {"large", Sample(1500000)}};
  for (Integer level = -1; level <= 9; ++level) {
    for (const auto& input : inputs) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", " << input.Label);
      const TBytes packed = ZCompress(input.Data.data(), input.Data.size(), level);
      ASSERT_GE(packed.size(), size_t(6));
      EXPECT_EQ(packed[0], 0x78);
      EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0);
      EXPECT_EQ(ZDecompress(packed), input.Data);
      uLongf size = compressBound(uLong(input.Data.size()));
      TBytes theirs(size);
      ASSERT_EQ(compress2(theirs.data(), &size, input.Data.data(), uLong(input.Data.size()), level), Z_OK);
      EXPECT_LE(packed.size(), size + size / 16 + 16);
    }
  }
}

// The whole-buffer compression: a zlib stream that zlib inflates, and on markup no larger than
// zlib's level 9 (a faster but looser matcher would be larger). Not on every input: a few words
// shuffled with noise come out some 5% larger.
TEST(ZLib, WholeBufferCompressionAsSmallAsLevelNine) {
  std::mt19937 random(3);
  TBytes noise(100000);
  for (Byte& b : noise) b = static_cast<Byte>(random());
  std::string xml;
  while (xml.size() < 120000)
    xml += "<item name=\"item" + std::to_string(random() % 5000) + "\" width=\"" + std::to_string(random() % 400) +
           "\"/>\n";
  const struct {
    const char* Label;
    TBytes Data;
    bool Markup;
  } inputs[] = {{"empty", {}, false},
                {"one byte", {0x42}, false},
                {"incompressible", noise, false},
                {"words", Sample(300000), false},
                {"markup", TBytes(xml.begin(), xml.end()), true}};
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.Label);
    const TBytes packed = ZCompressWhole(input.Data.data(), input.Data.size());
    EXPECT_EQ(ZDecompress(packed), input.Data);
    if (input.Markup) {
      EXPECT_LE(packed.size(), ZCompress(input.Data.data(), input.Data.size(), 9).size());
    }
  }
}

// A damaged stream raises with zlib's text; a truncated one raises too, instead of ending
// early as if the data were complete.
TEST(ZLib, DamagedDataRaises) {
  const TBytes data = Sample(50000);
  const TBytes packed = ZCompress(data, zcMax);

  TBytes corrupt = packed;
  for (size_t i = 10; i < 40; ++i) corrupt[i] ^= 0x5A;
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { ZDecompress(corrupt); }), u"data error");
  TBytesStream corruptStream(corrupt);
  TZDecompressionStream reader(&corruptStream);
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { Drain(reader); }), u"data error");

  TBytes badHeader = packed;
  badHeader[0] = 0x00;
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { ZDecompress(badHeader); }), u"data error");

  const TBytes truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { ZDecompress(truncated); }), u"buffer error");
  TBytesStream truncatedStream(truncated);
  TZDecompressionStream partial(&truncatedStream);
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { Drain(partial); }), u"buffer error");
  EXPECT_THROW(ZDecompress(TBytes{}), EZDecompressionError);

  EXPECT_EQ(MessageOf<EZCompressionError>([&] { ZCompress(data.data(), data.size(), 10); }), u"stream error");
  EXPECT_EQ(ZDecompress(ZCompress(data.data(), data.size(), 9)), data);
  EXPECT_EQ(ZLibErrorMessage(-3), u"data error");
  EXPECT_EQ(ZDecompressCheck(1), 1);
  EXPECT_THROW(ZCompressCheck(-2), EZCompressionError);
  EXPECT_EQ(ZDecompressCheckWithoutBufferError(-5), -5);
}

// The one-pass inflate takes only one whole zlib stream of exactly the stated size; anything else
// is left to zlib, whose errors the callers report.
TEST(ZLib, InflateExactTakesOnlyAWholeStreamOfTheStatedSize) {
  const TBytes data = Sample(70000);
  const TBytes packed = ZCompress(data, zcMax);
  const auto cut = [&](size_t Drop) { return TBytes(packed.begin(), packed.end() - std::ptrdiff_t(Drop)); };
  TBytes trailing = packed;
  trailing.insert(trailing.end(), {0x78, 0x9C, 1, 2, 3});
  TBytes badChecksum = packed;
  badChecksum.back() ^= 1;
  TBytes badHeader = packed;
  badHeader[1] ^= 1;
  // The header asks for preset dictionary 1; the deflate data after it is whole.
  const TBytes presetDictionary = {0x78, 0xBB, 0, 0, 0, 1, 0x4B, 0x4C, 0x4A, 0x06, 0x00};
  const TBytes empty = ZCompress(nullptr, 0);
  struct {
    const char* Label;
    TBytes Packed;
    size_t Size;
    bool Whole;
  } cases[] = {
      {"whole", packed, data.size(), true},
      {"bytes after the stream", trailing, data.size(), true},
      {"cut in half", TBytes(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)), data.size(), false},
      {"checksum cut off", cut(2), data.size(), false},
      {"stated size one short", packed, data.size() - 1, false},
      {"stated size one over", packed, data.size() + 1, false},
      {"wrong checksum", badChecksum, data.size(), false},
      {"bad header", badHeader, data.size(), false},
      {"preset dictionary", presetDictionary, 3, false},
      {"nothing to inflate", empty, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TBytes out(c.Size + 1, 0xEE);
    EXPECT_EQ(ZInflateExact(c.Packed.data(), c.Packed.size(), out.data(), c.Size), c.Whole);
    EXPECT_EQ(out[c.Size], 0xEE);  // nothing written past the stated size
    if (c.Whole) EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  }
}

TEST(ZLib, StreamDirectionsAndSeeking) {
  const TBytes data = Sample(100000);
  TBytesStream packed(ZCompress(data));
  TZDecompressionStream reader(&packed, false);
  EXPECT_THROW(reader.Write("x", 1), EZDecompressionError);
  // Forward by decompressing, backward by starting over, and the size from the end.
  EXPECT_EQ(reader.Seek(60000, soBeginning), 60000);
  Byte b;
  reader.ReadBuffer(&b, 1);
  EXPECT_EQ(b, data[60000]);
  EXPECT_EQ(reader.Seek(10, soBeginning), 10);
  reader.ReadBuffer(&b, 1);
  EXPECT_EQ(b, data[10]);
  EXPECT_EQ(reader.GetSize(), 100000);
  EXPECT_EQ(reader.GetPosition(), 11);

  TMemoryStream target;
  TZCompressionStream writer(&target, zcMax);
  EXPECT_THROW(writer.Read(&b, 1), EZCompressionError);
  EXPECT_THROW(writer.Seek(0, soBeginning), EZCompressionError);
  writer.WriteBuffer(data.data(), 1000);
  writer.Finish();
  EXPECT_GT(writer.GetCompressionRate(), 50.0f);
  EXPECT_THROW(writer.WriteBuffer(data.data(), 1), EZCompressionError);
  target.SetPosition(0);
  TZDecompressionStream check(&target);
  EXPECT_EQ(Drain(check), TBytes(data.begin(), data.begin() + 1000));
}
