/*
 * Exercises a set of skin images held one per DPI: its ordering and best-fit rules, its stream
 * format, the sharing of items between sets and the cache of tinted copies. The stream tests save
 * one set, edit or cut the bytes, load them into a fresh set and compare the items, the error text
 * and the final stream position. The later tests follow item reference counts, so the point at
 * which a pointer is fetched, retained or compared matters there. Small helpers build solid images
 * and list a set's DPIs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "rtl/RTL.Streams.h"
#include "support/PassThroughStream.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"

namespace {

// Gives the image W x H pixels of one colour. The buffer is local, so LoadFromBits has to be
// finished with it before this returns.
void Fill(TZCLSkinImage* Image, Integer W, Integer H, TZCLPixel32 Colour) {
  // The cast makes the multiplication run in size_t rather than in Integer.
  std::vector<TZCLPixel32> pixels(size_t(W) * H, Colour);
  Image->LoadFromBits(pixels.data(), W, H);
}

// A is taken by value and extended, so the caller's vector stays as it was and can serve for
// several cases.
std::vector<Byte> cat(std::vector<Byte> A, const std::vector<Byte>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Lists the DPIs in index order, so comparing the result checks both which items exist and how
// they are sorted.
std::vector<Integer> Dpis(const TZCLSkinImageSet& Set) {
  std::vector<Integer> result;
  for (Integer i = 0; i < Set.GetCount(); ++i) result.push_back(Set.GetItem(i)->GetDPI());
  return result;
}

TEST(ZclSkinImageSet, NewSetAndDpiRules) {
  TZCLSkinImageSet set;
  EXPECT_EQ(set.GetCount(), 1);
  EXPECT_EQ(set.GetItem(0)->GetDPI(), 96);
  EXPECT_TRUE(set.IsEmpty());
  try {
    // A new set already holds a 96 item, so adding 96 is a duplicate. The message is compared
    // literally, wording included.
    set.Add(96);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"Image for 96 dpi is already exists.");
  }
  try {
    set.Add(500);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"The 500 dpi is not valid.");
  }
  EXPECT_THROW(set.GetItem(3), EArgumentOutOfRangeException);
  // The sole item can't be deleted, so a set keeps at least one. BestFit below deletes index 0
  // without trouble because two others remain.
  EXPECT_THROW(set.Delete(0), EInvalidOperation);
  // Added in descending order on purpose: the set must sort them, giving 96, 144, 192.
  set.Add(192);
  set.Add(144);
  EXPECT_EQ(Dpis(set), (std::vector<Integer>{96, 144, 192}));
  // After sorting, index 1 is the 144 item. Its text shows the scale as 144 / 96 = 150%.
  Fill(set.GetItem(1), 48, 48, {});
  EXPECT_EQ(set.GetItem(1)->ToString(), u"150% / 144 dpi - 48x48");
}

TEST(ZclSkinImageSet, BestFit) {
  TZCLSkinImageSet set;
  set.Add(144);
  set.Add(192);
  // The best fit is the largest DPI not above the target: 190 lies between 144 and 192 and takes
  // 144, and 240 is past the last item and takes 192.
  struct {
    Integer Target, Expected;
  } cases[] = {{120, 96}, {144, 144}, {190, 144}, {240, 192}, {96, 96}};
  for (const auto& c : cases) EXPECT_EQ(set.GetBestFit(c.Target)->GetDPI(), c.Expected) << c.Target;
  set.Delete(0);
  // With the 96 item gone nothing lies at or below the target, so the smallest remaining item,
  // 144, is the answer.
  EXPECT_EQ(set.GetBestFit(96)->GetDPI(), 144);
}

TEST(ZclSkinImageSet, ClearKeepsTheBaseItemsParameters) {
  TZCLSkinImageSet set;
  Fill(set.GetItem(0), 4, 4, {1, 1, 1, 255});
  set.GetItem(0)->SetMargins({1, 1, 1, 1});
  set.GetItem(0)->SetFrameCount(2);
  set.Add(144);
  set.Add(192);
  // Clear drops the added items and the base item's pixels, but the margins and frame count set
  // above must survive.
  set.Clear();
  EXPECT_EQ(set.GetCount(), 1);
  EXPECT_TRUE(set.GetItem(0)->Empty());
  EXPECT_EQ(set.GetItem(0)->GetMargins(), TRect(1, 1, 1, 1));
  EXPECT_EQ(set.GetItem(0)->GetFrameCount(), 2);
}

TEST(ZclSkinImageSet, StreamRoundTrip) {
  TZCLSkinImageSet set;
  Fill(set.GetItem(0), 2, 2, {1, 2, 3, 255});
  Fill(set.Add(144), 3, 3, {4, 5, 6, 255});
  TBytesStream stream;
  set.SaveToStream(stream);
  // Taken before the extra bytes are written, so it marks where the set's own data ends and where
  // loading has to stop.
  const Int64 end = stream.GetSize();
  for (int b : {1, 2, 3}) stream.WriteBufferData(Byte(b));  // trailing bytes stay unread
  stream.SetPosition(0);
  TZCLSkinImageSet back;
  back.LoadFromStream(stream);
  EXPECT_EQ(Dpis(back), (std::vector<Integer>{96, 144}));
  EXPECT_EQ(stream.GetPosition(), end);
  EXPECT_EQ(back.GetItem(1)->GetWidth(), 3);
  EXPECT_TRUE(back.Equals(&set));
}

// In memory or not, damaged or not, a set reads the same items, raises the same error and leaves
// the stream where its reads ended: a NEXT chain goes on from there, and a failed chunk is left
// at its declared end even past the end of the data.
TEST(ZclSkinImageSet, ReadsTheSameInMemoryAndFromOtherStreams) {
  TZCLSkinImageSet set;
  Fill(set.GetItem(0), 3, 2, {1, 2, 3, 255});
  set.GetItem(0)->SetMargins({1, 0, 1, 0});
  TZCLSkinImageSetItem* packed = set.Add(192);
  std::vector<TZCLPixel32> pixels(20 * 20);
  // Byte(i) wraps at 256, so the 400 pixels vary: pixel 300 gets 44 in its first channel and 100
  // in its second.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = {Byte(i), Byte(i / 3), 7, 255};
  packed->LoadFromBits(pixels.data(), 20, 20);  // saved packed
  TBytesStream saved;
  set.SaveToStream(saved);
  const Byte* bytes = static_cast<const Byte*>(saved.GetMemory());
  const std::vector<Byte> whole(bytes, bytes + saved.GetSize());
  const Int64 size = Int64(whole.size());
  const auto bitz = std::search(whole.begin(), whole.end(), std::begin("bitz"), std::end("bitz") - 1);
  ASSERT_NE(bitz, whole.end());
  // A "draw" chunk that declares 1 byte reads its 5 from the next chunk's header, then the reads
  // go on at its declared end.
  const std::vector<Byte> shortDraw = {'Z', 'C', 'L', 'I', 'M', 'G', '3', '2', 1, 0, 0, 0, 2, 0, 0, 0,
                                       'd', 'r', 'a', 'w', 1,   0,   0,   0,   1, 'f', 'r', 'a', 'm',
                                       5,   0,   0,   0,   1,   3,   0,   0,   0};
  // Position is where the stream must stand after the load, and a negative value skips that check.
  // The case cut in the last chunk holds size - 1 bytes yet expects size, the chunk's declared
  // end.
  const struct {
    const char* Name;
    std::vector<Byte> Data;
    String Error;
    Int64 Position;
  } cases[] = {
      {"whole, then other bytes", cat(whole, {'a', 'b', 'c'}), u"", size},
      {"cut in the chunk count", std::vector<Byte>(whole.begin(), whole.begin() + 14), u"Stream read error", 14},
      {"cut in the last chunk", std::vector<Byte>(whole.begin(), whole.end() - 1), u"Stream read error", size},
      {"packed size beyond the end", std::vector<Byte>(whole.begin(), bitz + 8 + 16 + 5), u"Invalid packed size", -1},
      {"chunk shorter than its fields", shortDraw, u"", Int64(shortDraw.size())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Indexed by inMemory: slot 1 is the direct memory stream, slot 0 the same bytes read through
    // the pass-through stream.
    std::vector<Byte> results[2];
    for (const bool inMemory : {true, false}) {
      TBytesStream memory(TBytes(c.Data.begin(), c.Data.end()));
      TPassThroughStream other(&memory);
      // Casting one branch to TStream& makes both branches refer to the base class, so the
      // reference binds to the chosen stream and nothing is copied.
      TStream& stream = inMemory ? static_cast<TStream&>(memory) : other;
      TZCLSkinImageSet back;
      String error;
      try {
        back.LoadFromStream(stream);
      } catch (const EReadError& e) {
        error = e.GetMessage();
      } catch (const Exception& e) {
        // Keeps the 19 characters of "Invalid packed size", so that whatever the message adds
        // after them is not compared.
        error = e.GetMessage().substr(0, 19);
      }
      EXPECT_EQ(error, c.Error);
      if (c.Position >= 0) {
        EXPECT_EQ(memory.GetPosition(), c.Position);
      }
      TBytesStream out;
      // After an error nothing is saved. The result is then only the position byte added below,
      // and the error text was compared above.
      if (error.empty()) back.SaveToStream(out);
      const Byte* o = static_cast<const Byte*>(out.GetMemory());
      results[inMemory].assign(o, o + out.GetSize());
      // Adds the low byte of the position, so the two runs are also compared on it where the case
      // gives no expected position.
      results[inMemory].push_back(Byte(memory.GetPosition()));
    }
    EXPECT_EQ(results[0], results[1]);
  }
  // The short "draw" took its flags from the bytes after it, and "fram" was read where it begins.
  TBytesStream in(TBytes(shortDraw.begin(), shortDraw.end()));
  TZCLSkinImageSet back;
  back.LoadFromStream(in);
  EXPECT_TRUE(back.GetItem(0)->GetAllowColoration());
  // The payload of "fram" is 1, 3, 0, 0, 0: the first byte selects ihtmMask and the little-endian
  // integer after it is the frame index 3.
  EXPECT_EQ(back.GetItem(0)->GetHitTestMask(), ihtmMask);
  EXPECT_EQ(back.GetItem(0)->GetHitTestMaskFrameIndex(), 3);
}

TEST(ZclSkinImageSet, StoredDpiOutsideTheRangeIsClamped) {
  TZCLSkinImageSet set;
  Fill(set.GetItem(0), 2, 2, {});
  TBytesStream stream;
  set.SaveToStream(stream);
  // The "XDPI" chunk is last: its payload is the final two bytes.
  Byte* data = static_cast<Byte*>(stream.GetMemory());
  const Int64 size = stream.GetSize();
  // The stored DPI is a Word. 0 is raised to 96, 9999 is lowered to 480, and 120 lies within the
  // range and passes unchanged.
  for (auto [value, expected] : {std::pair<Word, Integer>{0, 96}, {9999, 480}, {120, 120}}) {
    // Patches the saved bytes in place. memcpy is used because the address need not be aligned for
    // a Word.
    std::memcpy(data + size - 2, &value, 2);
    stream.SetPosition(0);
    TZCLSkinImageSet back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.GetItem(0)->GetDPI(), expected);
  }
}

TEST(ZclSkinImageSet, PlainPngBecomesThe96DpiItem) {
  TZCLImage png;
  const TZCLPixel32 pixels[4] = {{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
  png.LoadFromBits(pixels, 2, 2, afDefined);
  TBytesStream stream;
  png.SaveToStreamAs(stream, TZCLImageFormatPNG::Class());
  stream.SetPosition(0);
  TZCLSkinImageSet set;
  // The data is an ordinary PNG and not a saved set, so it must load as one image into a single
  // item.
  set.LoadFromStream(stream);
  EXPECT_EQ(set.GetCount(), 1);
  EXPECT_EQ(set.GetItem(0)->GetDPI(), 96);
  EXPECT_EQ(set.GetItem(0)->GetWidth(), 2);
}

TEST(ZclSkinImageSet, SharingAndMakeUnique) {
  TZCLSkinImageSet a, b;
  std::vector<TZCLPixel32> pixels(16 * 16, {1, 2, 3, 255});
  a.GetItem(0)->LoadFromBits(pixels.data(), 16, 16);
  // Assign shares the items instead of copying them: both sets return the same pointer and its
  // count rises to 2.
  b.Assign(&a);
  TZCLSkinImageSetItem* shared = a.GetItem(0);
  EXPECT_EQ(b.GetItem(0), shared);
  EXPECT_EQ(shared->GetRefCount(), 2);
  // Replaces b's shared item with a copy of its own, which gives up one reference on the original
  // and leaves a as its only holder.
  b.MakeUnique();
  EXPECT_NE(b.GetItem(0), shared);
  EXPECT_EQ(shared->GetRefCount(), 1);
  EXPECT_TRUE(shared->IsDormant());  // only its set holds it now
  EXPECT_EQ(b.GetItem(0)->GetRefCount(), 1);
}

TEST(ZclSkinImageSet, TintedItemsAreCachedUntilAnItemChanges) {
  TZCLSkinImageSet set;
  Fill(set.GetItem(0), 2, 2, {200, 200, 200, 255});
  TZCLSkinImageSetItem* first = set.Get(96, 0xFFFF0000, cmTint);
  // Keeps the copy alive after the cache lets go of it. Without this reference the later
  // comparison and GetDetached would use a freed object.
  first->AddRef();
  EXPECT_EQ(set.Get(96, 0xFFFF0000, cmTint), first);
  EXPECT_EQ(set.Get(120, 0xFFFF0000, cmTint), first);  // best fit is the 96 item
  TZCLPixel32 p{};
  first->GetPixel(0, 0, p);
  // Tinting the grey 200 pixel with opaque red leaves full red and no blue, which shows the copy
  // was recoloured.
  EXPECT_EQ(p.R, 255);
  EXPECT_EQ(p.B, 0);
  // Without a colour there is nothing to tint, so the set returns its own item and no copy.
  EXPECT_EQ(set.Get(96, claNone), set.GetItem(0));
  // Changing an item makes its tinted copies stale. The next Get has to build a new one, and the
  // old one is marked as detached.
  set.GetItem(0)->SetMargins({1, 0, 0, 0});
  TZCLSkinImageSetItem* second = set.Get(96, 0xFFFF0000, cmTint);
  EXPECT_NE(second, first);
  EXPECT_TRUE(first->GetDetached());
  first->Release();  // frees the detached copy
  // Hue mode keeps lightness and the magenta key.
  TZCLSkinImageSet keyed;
  // The first pixel is magenta, which must come through the recolouring untouched. The grey one is
  // there to be recoloured.
  const TZCLPixel32 px[2] = {{255, 0, 255, 255}, {128, 128, 128, 255}};
  keyed.GetItem(0)->LoadFromBits(px, 2, 1);
  TZCLSkinImageSetItem* hue = keyed.GetForSchema(96, TZCLColorSchema::Create(170, 100));
  hue->GetPixel(0, 0, p);
  EXPECT_EQ(p.R, 255);
  EXPECT_EQ(p.B, 255);
}

}  // namespace
