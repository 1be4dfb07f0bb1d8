/*
 * Checks a stream wrapper that XORs bytes with a repeating key on their way to and from an inner
 * stream. The key byte is picked by the position in the inner stream, so data written through one
 * wrapper can be read back through another that starts elsewhere. The tests look at the raw bytes
 * stored inside, at the sizes of the writes that reach the inner stream, and at long data moved in
 * uneven pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "zcl/base/ZCL.Crypto.h"

namespace {
// Records the size of every write that reaches it.
class TRecordingStream : public TMemoryStream {
 public:
  using TStream::Write;
  // The size is noted before the call is passed on, so the list holds what was asked for, in call
  // order.
  Integer Write(const void* Buffer, Integer Count) override {
    Writes.push_back(Count);
    return TMemoryStream::Write(Buffer, Count);
  }
  std::vector<Integer> Writes;
};
}  // namespace

TEST(XORStream, ScramblesWithKeyPhaseOfInnerPosition) {
  const TBytes key = {0x0F, 0xF0};
  TMemoryStream inner;
  {
    TXORStream x(key, &inner);
    const Byte plain[3] = {0x11, 0x22, 0x33};
    x.WriteBuffer(plain, 3);
    EXPECT_EQ(plain[0], 0x11);  // the caller's bytes are not changed
  }
  const Byte* stored = static_cast<const Byte*>(inner.GetMemory());
  EXPECT_EQ(stored[0], 0x11 ^ 0x0F);
  EXPECT_EQ(stored[1], 0x22 ^ 0xF0);
  EXPECT_EQ(stored[2], 0x33 ^ 0x0F);
  inner.SetPosition(0);
  TXORStream back(key, &inner);
  Byte read[3];
  back.ReadBuffer(read, 3);
  EXPECT_EQ(read[0], 0x11);
  EXPECT_EQ(read[2], 0x33);
  EXPECT_EQ(back.Read(read, 3), 0);
}

TEST(XORStream, KeyIndexFollowsPositionAndChunks) {
  const TBytes key = {1, 2, 3};
  TRecordingStream inner;
  inner.SetSize(10);
  inner.SetPosition(5);
  TXORStream x(key, &inner);
  // The wrapper starts at the inner position, not at 0: 5 % 3 = 2.
  EXPECT_EQ(x.GetKeyIndex(), 2);
  EXPECT_EQ(x.Seek(7, soBeginning), 7);
  EXPECT_EQ(x.GetKeyIndex(), 1);
  Byte b;
  x.ReadBuffer(&b, 1);
  EXPECT_EQ(b, 0 ^ 2);
  inner.Writes.clear();
  std::vector<Byte> data(600, 0xAA);
  const auto size = static_cast<Integer>(data.size());
  EXPECT_EQ(x.Write(data.data(), size), size);
  EXPECT_EQ(inner.Writes, (std::vector<Integer>{256, 256, 88}));
  // The write began at 8, so the position is now 608 and 608 % 3 = 2.
  EXPECT_EQ(x.GetKeyIndex(), (8 + size) % 3);
  EXPECT_THROW(TXORStream(TBytes{}, &inner), EArgumentException);
}

// Every byte is XORed with the key byte of its position in the inner stream, whatever the key's
// length, the phase a stream starts at and the pieces it is read or written in.
TEST(XORStream, EveryByteTakesTheKeyByteOfItsPosition) {
  std::mt19937 random(3);
  std::vector<Byte> plain(70001);
  for (Byte& b : plain) b = static_cast<Byte>(random());
  for (size_t keyLength : {1, 3, 8, 16, 17}) {
    TBytes key(keyLength);
    // Setting the low bit keeps a key byte from being 0, which would leave the data unchanged and
    // hide a missed XOR.
    for (Byte& b : key) b = static_cast<Byte>(random() | 1);
    for (Integer start : {0, 5}) {
      SCOPED_TRACE(testing::Message() << "key " << keyLength << ", from " << start);
      TMemoryStream inner;
      inner.SetSize(start);
      inner.SetPosition(start);
      {
        TXORStream x(key, &inner);
        // Uneven pieces: 1, 4096 and 9000 bytes, in turn.
        for (size_t at = 0, turn = 0; at < plain.size(); ++turn) {
          // Five full turns take 65485 bytes; then come 1, 4096 and a last piece cut from 9000 to
          // 419.
          const size_t n = std::min<size_t>(plain.size() - at, turn % 3 == 0 ? 1 : turn % 3 == 1 ? 4096 : 9000);
          x.WriteBuffer(plain.data() + at, static_cast<Int64>(n));
          at += n;
        }
      }
      const Byte* stored = static_cast<const Byte*>(inner.GetMemory()) + start;
      size_t wrong = 0;
      for (size_t i = 0; i < plain.size(); ++i) wrong += stored[i] != (plain[i] ^ key[(start + i) % keyLength]);
      EXPECT_EQ(wrong, 0u);
      // Reading from one byte further on gives the reader another key phase than the writer had,
      // unless the key is a single byte.
      inner.SetPosition(start + 1);
      TXORStream back(key, &inner);
      std::vector<Byte> read(plain.size() - 1);
      back.ReadBuffer(read.data(), static_cast<Int64>(read.size()));
      EXPECT_TRUE(std::equal(read.begin(), read.end(), plain.begin() + 1));
    }
  }
}
