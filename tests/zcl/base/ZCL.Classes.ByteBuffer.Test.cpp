/*
 * Tests the raw byte storage types: a resizable buffer with a used count, a variant that drops
 * bytes from its front, a bit reader over plain memory, and a container over a stream. Buffers are
 * created and freed by hand, while containers are held in IPtr. A stream on the stack must outlive
 * a container that refers to it.
 */
#include "zcl/base/ZCL.Classes.ByteBuffer.h"

#include <gtest/gtest.h>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Base.TestUtil.h"

TEST(ByteBuffer, ResizeKeepsOnlyUsedBytes) {
  TZCLByteBuffer* b = Create<TZCLByteBuffer>(8);
  for (int i = 0; i < 8; ++i) b->Data[i] = static_cast<Byte>(i + 1);
  b->SetUsed(6);
  // Shrinking cuts the used count from 6 to 4. Growing to 16 leaves it at 4, and the bytes that
  // were cut off read as zero.
  b->SetSize(4);
  EXPECT_EQ(b->GetUsed(), 4);
  b->SetSize(16);
  EXPECT_EQ(b->GetUsed(), 4);
  EXPECT_EQ(std::vector<Byte>(b->Data, b->Data + 6), (std::vector<Byte>{1, 2, 3, 4, 0, 0}));
  // SetUsed clamps to the range from 0 to the size and returns the clamped value.
  EXPECT_EQ(b->SetUsed(100), 16);
  EXPECT_EQ(b->SetUsed(-1), 0);
  TZCLRemovableByteBuffer* r = Create<TZCLRemovableByteBuffer>(16);
  EXPECT_FALSE(b->Equals(r));  // same content, other class
  TZCLByteBuffer* same = Create<TZCLByteBuffer>(16);
  std::copy(b->Data, b->Data + 16, same->Data);
  EXPECT_TRUE(b->Equals(same));
  EXPECT_EQ(RaisedMessage<EInvalidArgument>([] { Create<TZCLByteBuffer>(-1); }), "TZCLByteBuffer");
  Free(same);
  Free(r);
  Free(b);
}

TEST(ByteBuffer, RemoveFromFront) {
  TZCLRemovableByteBuffer* r = Create<TZCLRemovableByteBuffer>(5);
  for (int i = 0; i < 5; ++i) r->Data[i] = static_cast<Byte>(i + 1);
  r->SetUsed(5);
  r->Remove(2);
  EXPECT_EQ(r->GetUsed(), 3);
  EXPECT_EQ(std::vector<Byte>(r->Data, r->Data + 3), (std::vector<Byte>{3, 4, 5}));
  // Removing more than the 3 used bytes empties the buffer instead of raising.
  r->Remove(9);
  EXPECT_EQ(r->GetUsed(), 0);
  Free(r);
}

TEST(BitStream, ReadsMostSignificantBitFirst) {
  const Byte data[] = {0xA5, 0xFF};
  // The length is in bits, so only 0xA5 (1010 0101) is readable: 1 gives 1, 010 gives 2 and 0101
  // gives 5.
  TZCLBitStream bits(data, 8);
  EXPECT_EQ(bits.Read(1), 1u);
  EXPECT_EQ(bits.Read(3), 2u);
  EXPECT_EQ(bits.Read(4), 5u);
  EXPECT_EQ(RaisedMessage<EInvalidArgument>([&] { bits.Read(1); }), "Bits index out of range");
  EXPECT_EQ(bits.GetPosition(), 8);
  // One past the last bit is a valid position, though nothing can be read there.
  bits.SetPosition(8);
  EXPECT_THROW(bits.SetPosition(9), EInvalidArgument);
  bits.SetPosition(0);
  EXPECT_THROW(bits.Read(0), EInvalidArgument);
  TZCLBitStream wide(data, 16);
  EXPECT_EQ(wide.Read(16), 0xA5FFu);
}

TEST(DataContainer, SizesCopiesAndEquality) {
  TMemoryStream source;
  source.WriteBuffer("abcdef", 6);
  source.SetPosition(4);
  // Without a count the whole stream is taken, whatever its position. With a count, copying starts
  // at the position.
  IPtr<IZCLDataContainer> whole = Create<TZCLDataContainer>(static_cast<TStream*>(&source));
  EXPECT_EQ(whole->GetDataSize(), 6);
  source.SetPosition(1);
  IPtr<IZCLDataContainer> part = Create<TZCLDataContainer>(static_cast<TStream*>(&source), 3);
  EXPECT_EQ(std::string(static_cast<const char*>(part->GetData()), 3), "bcd");
  EXPECT_THROW(IPtr<IZCLDataContainer>(Create<TZCLDataContainer>(static_cast<TStream*>(&source), 9)), EReadError);
  IPtr<IZCLDataContainer> same = Create<TZCLDataContainer>(static_cast<TStream*>(&source));
  EXPECT_TRUE(DataContainersEqual(whole, same));
  EXPECT_TRUE(DataContainersEqual(part, part));
  EXPECT_FALSE(DataContainersEqual(whole, part));
  EXPECT_FALSE(DataContainersEqual(whole, nullptr));
  // The lock hands out the container's own stream, so this write changes whole but not same, which
  // has its own bytes.
  TMemoryStream* locked = whole->LockData();
  locked->SetPosition(0);
  locked->WriteBuffer("X", 1);
  whole->UnlockData();
  EXPECT_FALSE(DataContainersEqual(whole, same));
  // Resizing does not keep the old content.
  EXPECT_TRUE(same->SetDataSize(4));
  EXPECT_EQ(std::vector<Byte>(static_cast<Byte*>(same->GetData()), static_cast<Byte*>(same->GetData()) + 4),
            (std::vector<Byte>{0, 0, 0, 0}));
  EXPECT_TRUE(same->SetDataSize(0));
  EXPECT_EQ(same->GetDataSize(), 0);
}

// A container over a stream works in that stream's bytes; it frees the stream only when it owns it.
TEST(DataContainer, OverAStreamOwnedOrNot) {
  TMemoryStream kept;
  kept.WriteBuffer("abc", 3);
  {
    IPtr<IZCLDataContainer> over = Create<TZCLDataContainer>(&kept, soReference);
    EXPECT_EQ(over->GetData(), kept.GetMemory());
    EXPECT_EQ(over->GetDataSize(), 3);
    EXPECT_TRUE(over->SetDataSize(5));
  }
  EXPECT_EQ(kept.GetSize(), 5);  // still there, and changed through the container
  auto* owned = Create<TMemoryStream>();
  owned->WriteBuffer("xy", 2);
  IPtr<IZCLDataContainer> holder = Create<TZCLDataContainer>(owned, soOwned);
  EXPECT_EQ(holder->GetStream(), owned);
  EXPECT_EQ(std::string(static_cast<const char*>(holder->GetData()), 2), "xy");
}
