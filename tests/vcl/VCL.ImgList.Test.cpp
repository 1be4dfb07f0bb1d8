/*
 * Checks image lists: drawing, editing, change reports, streaming, masks, icons, dragging and
 * fills postponed to the first use. A common strip of red, orange and half-transparent blue
 * supplies three 2 x 2 images, so the first pixel of an image tells which one it is after any move
 * or delete. Pixels are stored with straight alpha and are premultiplied for drawing and for icon
 * handles. Lists and strips are made with Create and released with Free; a list copies what it is
 * given, so the strip may go first.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "os/OS.Icons.h"
#include "os/OS.Windows.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.Imaging.h"

namespace {

constexpr uint32_t GOrange = 0xFFC86432;    // straight BGRA as a number
constexpr uint32_t GHalfBlue = 0x800000FF;  // blue at alpha 128

// A 2 x 2 strip of three images: red, orange, half-transparent blue.
TBitmap* MakeStrip() {
  // The formats are set before the pixels are written, so no conversion touches the numbers. The
  // caller frees the result.
  auto* strip = Create<TBitmap>();
  strip->SetPixelFormat(TPixelFormat::pf32bit);
  strip->SetSize(6, 2);
  strip->SetAlphaFormat(afDefined);
  for (Integer y = 0; y < 2; ++y) {
    auto* row = static_cast<uint32_t*>(strip->ScanLine(y));
    // Two columns per image: 0 and 1 red, 2 and 3 orange, 4 and 5 blue.
    for (Integer x = 0; x < 6; ++x) row[x] = x < 2 ? 0xFFFF0000 : x < 4 ? GOrange : GHalfBlue;
  }
  strip->Modified();
  return strip;
}

// Drops the alpha byte, so that drawn colours compare without it.
uint32_t Pixel(TBitmap& Bitmap, Integer X, Integer Y) {
  return static_cast<uint32_t*>(Bitmap.ScanLine(Y))[X] & 0x00FFFFFF;
}

// Compares red, green and blue separately and lets each differ by 1, the rounding of a blend.
// Alpha is left out.
bool Near(uint32_t A, uint32_t B) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 1) return false;
  return true;
}

class ImageListTest : public ::testing::Test {
 protected:
  // Add returns the index of the first image it added, 0 in an empty list.
  void SetUp() override {
    FList = Create<TImageList>(nullptr, 2, 2);
    TBitmap* strip = MakeStrip();
    EXPECT_EQ(FList->Add(strip), 0);
    Free(strip);
  }
  // Has to accept a null FList, because one test frees the list itself.
  void TearDown() override { Free(FList); }
  TImageList* FList = nullptr;
};

TEST_F(ImageListTest, DrawsEnabledAndDisabledImagesBlended) {
  ASSERT_EQ(FList->GetCount(), 3);
  TBitmap target(10, 2);
  target.GetCanvas()->GetBrush()->SetColor(clWhite);
  target.GetCanvas()->FillRect(TRect(0, 0, 10, 2));
  FList->Draw(target.GetCanvas(), 0, 0, 1);
  // Grey is weighted by brightness: orange (200, 100, 50) gives about 125 = 0x7D, where a plain
  // mean would be 117.
  FList->Draw(target.GetCanvas(), 2, 0, 1, false);
  FList->Draw(target.GetCanvas(), 4, 0, 2);
  FList->Draw(target.GetCanvas(), 6, 0, 2, false);
  FList->Draw(target.GetCanvas(), 8, 0, 7);  // no such image: nothing drawn
  EXPECT_EQ(Pixel(target, 1, 1), GOrange & 0xFFFFFF);
  EXPECT_EQ(Pixel(target, 3, 1), 0x7D7D7Du);  // the orange's grey
  // At alpha 128 white keeps 255 * 127 / 255 = 127 in red and green, while blue stays 255.
  EXPECT_TRUE(Near(Pixel(target, 4, 0), 0x7F7FFF)) << std::hex << Pixel(target, 4, 0);
  // Blue's weighted grey is about 28; half of it, 14, plus 127 from the white gives 141 = 0x8D.
  EXPECT_TRUE(Near(Pixel(target, 6, 0), 0x8D8D8D)) << std::hex << Pixel(target, 6, 0);
  EXPECT_EQ(Pixel(target, 8, 0), 0xFFFFFFu);
}

// Drawn colour images are kept premultiplied between draws: every edit, inside an update too,
// must show in the next draw.
TEST_F(ImageListTest, DrawsFollowEditsOfDrawnImages) {
  TBitmap* strip = MakeStrip();
  TImageList* other = Create<TImageList>(nullptr, 2, 2);
  other->Add(strip);
  other->Move(0, 1);  // orange, red, blue
  const struct {
    const char* Name;
    std::function<void()> Edit;
    uint32_t Expected;  // at (0, 0) of image 0 over black
  } cases[] = {
      {"move in an update", [&] { FList->BeginUpdate(); FList->Move(2, 0); }, GOrange & 0xFFFFFF},
      {"delete", [&] { FList->Delete(0); }, 0xFF0000u},
      {"replace", [&] { FList->Replace(0, strip); }, 0xFF0000u},
      {"insert", [&] { FList->Insert(0, strip); }, 0xFF0000u},
      {"assign", [&] { FList->Assign(other); }, GOrange & 0xFFFFFF},
  };
  for (const auto& c : cases) {
    // The order is now blue, red, orange. The draw that follows puts blue into the kept pixels, so
    // a stale copy would show up after the edit.
    FList->Move(2, 0);  // blue first
    TBitmap target(2, 2);
    FList->Draw(target.GetCanvas(), 0, 0, 0);
    // Blue 0xFF at alpha 0x80 over the empty, black target gives 0x80.
    ASSERT_TRUE(Near(Pixel(target, 0, 0), 0x000080u)) << c.Name << std::hex << " " << Pixel(target, 0, 0);
    c.Edit();
    target.GetCanvas()->GetBrush()->SetColor(clBlack);
    // Without clearing to black, the second draw would blend with the first one's result.
    target.GetCanvas()->FillRect(TRect(0, 0, 2, 2));
    FList->Draw(target.GetCanvas(), 0, 0, 0);
    EXPECT_EQ(Pixel(target, 0, 0), c.Expected) << c.Name << std::hex << " " << Pixel(target, 0, 0);
    // Rebuilds the fixture by hand, so that each case starts from the plain strip even when the
    // edit left an update open. The edits reach FList through the test object and thus see the new
    // list.
    TearDown();
    SetUp();
  }
  Free(other);
  Free(strip);
}

TEST_F(ImageListTest, EditingKeepsImagesAndReportsChangesOnce) {
  TChangeLink link;
  int changes = 0;
  struct TSink {
    int* Count;
    void Changed(TObject*) { ++*Count; }
  } sink{&changes};
  link.OnChange = {&sink, &TSink::Changed};
  FList->RegisterChanges(&link);
  // The two edits inside the update count as one report. Red, orange, blue becomes orange, blue,
  // red after the move, then blue, red after the delete.
  FList->BeginUpdate();
  FList->Move(0, 2);
  FList->Delete(0);
  FList->EndUpdate();
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(FList->GetCount(), 2);
  EXPECT_EQ(FList->GetImagePixels(0)[0], GHalfBlue);
  EXPECT_EQ(FList->GetImagePixels(1)[0], 0xFFFF0000u);
  TBitmap copy;
  ASSERT_TRUE(FList->GetBitmap(1, &copy));
  EXPECT_EQ(copy.GetWidth(), 2);
  EXPECT_EQ(static_cast<uint32_t*>(copy.ScanLine(1))[1], 0xFFFF0000u);
  // Asking for a missing image gives false, while deleting one raises.
  EXPECT_FALSE(FList->GetBitmap(2, &copy));
  EXPECT_THROW(FList->Delete(5), EListError);
  EXPECT_THROW(FList->SetWidth(0), EInvalidOperation);

  // A mask colour (the bottom-left pixel's by default) becomes transparent.
  TBitmap* strip = MakeStrip();
  FList->Clear();
  // The strip's bottom-left pixel is red, so the red image becomes transparent and the orange one
  // is untouched.
  FList->AddMasked(strip, clDefault);
  EXPECT_EQ(FList->GetImagePixels(0)[0], 0u);
  EXPECT_EQ(FList->GetImagePixels(1)[0], GOrange);
  Free(strip);
  Free(FList);
  // Keeps TearDown from freeing the list twice. The link outlives the list, which must take itself
  // out of the link when it goes.
  FList = nullptr;
  EXPECT_EQ(link.GetSender(), nullptr);
}

TEST_F(ImageListTest, StreamFormRoundTripsAndRefusesDamage) {
  TMemoryStream stream;
  FList->WriteData(stream);
  auto* copy = Create<TImageList>(nullptr);
  stream.SetPosition(0);
  copy->ReadData(stream);
  EXPECT_EQ(copy->GetWidth(), 2);
  ASSERT_EQ(copy->GetCount(), 3);
  EXPECT_EQ(copy->GetImagePixels(2), FList->GetImagePixels(2));

  // Damaged data raises and leaves the list as it was.
  auto damaged = [&](const std::function<void(TMemoryStream&)>& Damage) {
    TMemoryStream bad;
    // A count of 0 means the whole stream from its start, wherever it stands, so each kind of
    // damage starts from intact data.
    bad.CopyFrom(&stream, 0);
    Damage(bad);
    bad.SetPosition(0);
    EXPECT_THROW(copy->ReadData(bad), EReadError);
    EXPECT_EQ(copy->GetCount(), 3);
  };
  // The offsets used below follow the header: signature at 0, width at 4, count at 12.
  damaged([](TMemoryStream& S) { S.SetSize(S.GetSize() - 1); });  // truncated pixels
  damaged([](TMemoryStream& S) {                                  // a count far beyond the data
    S.SetPosition(12);
    S.WriteData(uint32_t(0x7FFFFFFF));
  });
  damaged([](TMemoryStream& S) {  // a width of 0
    S.SetPosition(4);
    S.WriteData(uint32_t(0));
  });
  damaged([](TMemoryStream& S) { S.SetSize(3); });  // not even a signature
  Free(copy);
}

// A strip's pixels enter as straight colours whatever the strip's format says about alpha; a mask
// bitmap (here narrower than the strip) and a mask colour leave their pixels transparent.
TEST(ImageListCutTest, PixelsEnterStraightPastMasks) {
  // One value per question: opaque red, half alpha, quarter alpha, and black with alpha 0. Where
  // alpha is ignored, the last has to come out as opaque black. As premultiplied input, 0x80000080
  // divides to blue 0x80 * 255 / 128 = 0xFF, and 0x40102030 to 0x404080BF.
  const uint32_t raw[4] = {0xFFFF0000, 0x80000080, 0x40102030, 0x00000000};
  const struct {
    const char* Name;
    TPixelFormat Format;
    TAlphaFormat Alpha;
    bool Masked;
    TColor Key;
    uint32_t Expected[4];
  } cases[] = {
      {"alpha ignored", TPixelFormat::pf32bit, afIgnored, false, clNone, {0xFFFF0000, 0xFF000080, 0xFF102030, 0xFF000000}},
      {"24 bit", TPixelFormat::pf24bit, afDefined, false, clNone, {0xFFFF0000, 0xFF000080, 0xFF102030, 0xFF000000}},
      {"straight", TPixelFormat::pf32bit, afDefined, false, clNone, {0xFFFF0000, 0x80000080, 0x40102030, 0}},
      {"premultiplied", TPixelFormat::pf32bit, afPremultiplied, false, clNone, {0xFFFF0000, 0x800000FF, 0x404080BF, 0}},
      {"mask bitmap", TPixelFormat::pf32bit, afDefined, true, clNone, {0, 0x80000080, 0x40102030, 0}},
      {"mask colour", TPixelFormat::pf32bit, afIgnored, false, TColor(0x302010), {0xFFFF0000, 0xFF000080, 0, 0xFF000000}},
  };
  for (const auto& c : cases) {
    TBitmap strip;
    strip.SetPixelFormat(c.Format);
    strip.SetSize(4, 1);
    strip.SetAlphaFormat(c.Alpha);
    // Rows are 32 bits per pixel even for a 24-bit strip, so the same raw values fit each case.
    // Its alpha bytes are then ignored.
    std::copy(raw, raw + 4, static_cast<uint32_t*>(strip.ScanLine(0)));
    strip.Modified();
    TBitmap mask(3, 1);  // black keeps, any colour masks; the strip's last cell lies beyond it
    // Masks strip pixel 0 alone. The mask is 3 wide, so strip pixel 3 has no mask pixel and must
    // still be read without trouble.
    static_cast<uint32_t*>(mask.ScanLine(0))[0] = 0xFFFFFFFF;
    mask.Modified();
    TImageList* list = Create<TImageList>(nullptr, 2, 1);
    if (c.Key != clNone)
      list->AddMasked(&strip, c.Key);
    else
      list->Add(&strip, c.Masked ? &mask : nullptr);
    ASSERT_EQ(list->GetCount(), 2) << c.Name;
    // A strip of 4 x 1 is cut into two 2 x 1 images: pixel 3 is image 3 / 2 = 1, column 3 % 2 = 1.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(list->GetImagePixels(i / 2)[size_t(i % 2)], c.Expected[i]) << c.Name << " pixel " << i << std::hex;
    Free(list);
  }
}

// The largest image size with no image costs nothing: nothing is allocated before an image's
// pixels are known to be there.
TEST_F(ImageListTest, HugeImageSizeWithoutImagesAllocatesNothing) {
  // A header with no pixel data behind it. One image of 32768 x 32768 at 4 bytes per pixel would
  // take 4 GB.
  const uint8_t data[16] = {0x49, 0x4c, 0x33, 0x32, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0, 0, 0, 0};
  TMemoryStream stream;
  stream.WriteBuffer(data, sizeof data);
  stream.SetPosition(0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  FList->ReadData(stream);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(FList->GetCount(), 0);
  EXPECT_EQ(FList->GetWidth(), 32768);
  // The figure is the process's peak in kilobytes, so the limit is 256 MB. It counts touched
  // pages; memory reserved but not written would not show.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "peak resident kilobytes grew";
}

TEST(DragImageListTest, ImageFollowsThePointer) {
  auto* list = Create<TDragImageList>(nullptr, 2, 2);
  EXPECT_FALSE(list->BeginDrag(GetDesktopWindow(), 100, 100));  // no image yet
  TBitmap* strip = MakeStrip();
  list->Add(strip);
  Free(strip);
  EXPECT_FALSE(list->SetDragImage(3, 0, 0));
  // The hot spot (1, 1) stays under the pointer, so at (100, 100) the image covers 99 to 100 both
  // ways and (99, 99) is its top-left pixel.
  ASSERT_TRUE(list->SetDragImage(0, 1, 1));
  ASSERT_TRUE(list->BeginDrag(GetDesktopWindow(), 100, 100));
  list->ShowDragImage();
  // Lets pending window work finish; before that the screen may not show the change yet.
  Headless::RunUntilIdle();
  EXPECT_EQ(Headless::ScreenPixel(TPoint(99, 99)), 0xFFFF0000u);
  list->DragMove(300, 50);
  Headless::RunUntilIdle();
  // The image now covers 299 to 300 and 49 to 50, so this is its bottom-right pixel.
  EXPECT_EQ(Headless::ScreenPixel(TPoint(300, 50)), 0xFFFF0000u);
  EXPECT_NE(Headless::ScreenPixel(TPoint(99, 99)), 0xFFFF0000u);
  list->HideDragImage();
  Headless::RunUntilIdle();
  EXPECT_NE(Headless::ScreenPixel(TPoint(300, 50)), 0xFFFF0000u);
  // Read before EndDrag, which destroys the window.
  HWND window = list->GetDragImageWindow();
  EXPECT_TRUE(list->EndDrag());
  EXPECT_FALSE(IsWindow(window));
  Free(list);
}

TEST_F(ImageListTest, IconsEnterScaledAndLeaveAsIcons) {
  TIcon icon;
  TBitmap* big = Create<TBitmap>();
  big->SetPixelFormat(TPixelFormat::pf32bit);
  big->SetSize(4, 4);
  big->SetAlphaFormat(afDefined);
  // Left half orange, right half blue: scaled to 2 x 2, each pixel covers a single colour and can
  // be compared directly.
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4; ++x) static_cast<uint32_t*>(big->ScanLine(y))[x] = x < 2 ? GOrange : GHalfBlue;
  big->Modified();
  icon.AddImage(big);
  Free(big);

  EXPECT_EQ(FList->AddIcon(&icon), 3);
  // A reference into the list, so it is read before the edits further down.
  const std::vector<uint32_t>& added = FList->GetImagePixels(3);  // 4 x 4 scaled to 2 x 2
  EXPECT_EQ(added[0], GOrange);
  EXPECT_EQ(added[1] >> 24, 0x80u);
  EXPECT_TRUE(Near(added[1], GHalfBlue));
  EXPECT_EQ(FList->ReplaceIcon(0, &icon), 0);
  EXPECT_EQ(FList->GetImagePixels(0)[0], GOrange);
  // An index of -1 appends and returns the new index, 4.
  EXPECT_EQ(FList->ReplaceIcon(-1, &icon), 4);
  TIcon empty;
  EXPECT_THROW(FList->AddIcon(&empty), EInvalidOperation);
  EXPECT_THROW(FList->ReplaceIcon(9, &icon), EListError);
  // The two refused calls above added nothing.
  EXPECT_EQ(FList->GetCount(), 5);

  TIcon out;
  ASSERT_TRUE(FList->GetIcon(1, &out));
  ASSERT_EQ(out.GetImageCount(), 1);
  EXPECT_EQ(out.GetWidth(), 2);
  EXPECT_EQ(static_cast<uint32_t*>(out.GetImage(0)->ScanLine(0))[0], GOrange);
  EXPECT_FALSE(FList->GetIcon(5, &out));
  EXPECT_EQ(FList->GetIconHandle(-1), nullptr);
  HICON handle = FList->GetIconHandle(2);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(GetIconPixels(handle, pixels, w, h));
  // Blue 0xFF at alpha 0x80 is stored as 0x80. The handle belongs to the caller, who destroys it.
  EXPECT_EQ(pixels[0], 0x80000080u);  // the half blue, premultiplied
  DestroyIcon(handle);
}

// A list made with a pending fill holds, at its first use of any kind, what a list filled at once
// holds; the fill runs once, and no change is reported for it.
TEST(ImageListPendingFillTest, TheFirstUseOfAnyKindFillsOnceAndSilently) {
  TBitmap* strip = MakeStrip();
  TImageList* eager = Create<TImageList>(nullptr, 2, 2);
  eager->Add(strip);
  const struct {
    const char* Name;
    std::function<void(TImageList*)> Use;
    Integer Count;  // after the use
  } cases[] = {
      {"count", [](TImageList* L) { (void)L->GetCount(); }, 3},
      {"pixels", [](TImageList* L) { (void)L->GetImagePixels(1); }, 3},
      {"bitmap", [](TImageList* L) { TBitmap b; L->GetBitmap(0, &b); }, 3},
      {"icon", [](TImageList* L) { DestroyIcon(L->GetIconHandle(2)); }, 3},
      {"draw", [](TImageList* L) { TBitmap b(2, 2); L->Draw(b.GetCanvas(), 0, 0, 0); }, 3},
      {"stream", [](TImageList* L) { TMemoryStream m; L->WriteData(m); }, 3},
      {"assign from", [](TImageList* L) { TImageList* copy = Create<TImageList>(nullptr); copy->Assign(L); Free(copy); }, 3},
      {"add", [&](TImageList* L) { L->Add(strip); }, 6},
      {"delete", [](TImageList* L) { L->Delete(0); }, 2},
      {"update", [](TImageList* L) { L->BeginUpdate(); (void)L->GetCount(); L->EndUpdate(); }, 3},
  };
  for (const auto& c : cases) {
    TImageList* list = Create<TImageList>(nullptr, 2, 2);
    int fills = 0, changes = 0;
    struct TSink {
      int* Count;
      void Changed(TObject*) { ++*Count; }
    } sink{&changes};
    TChangeLink link;
    link.OnChange = {&sink, &TSink::Changed};
    // Registered before the fill is set, so a report caused by the fill itself would be counted.
    list->RegisterChanges(&link);
    // The fill edits the list it belongs to. Its own Add must neither start the fill again nor be
    // reported.
    list->SetPendingFill([&, list] {
      ++fills;
      list->Add(strip);
    });
    EXPECT_TRUE(list->GetFillPending()) << c.Name;
    c.Use(list);
    EXPECT_FALSE(list->GetFillPending()) << c.Name;
    EXPECT_EQ(fills, 1) << c.Name;
    // Only an edit after the fill is reported.
    EXPECT_EQ(changes, c.Count == 3 ? 0 : 1) << c.Name;
    ASSERT_EQ(list->GetCount(), c.Count) << c.Name;
    if (c.Count == 3)
      for (Integer i = 0; i < 3; ++i) EXPECT_EQ(list->GetImagePixels(i), eager->GetImagePixels(i)) << c.Name << i;
    // The reads just made must not run the fill a second time.
    EXPECT_EQ(fills, 1) << c.Name;
    Free(list);
  }
  Free(eager);
  Free(strip);
}

// What replaces a pending list's images drops its fill unrun; a fill that raises keeps what it
// added, and the reader that started it does not raise.
TEST(ImageListPendingFillTest, ReplacedImagesDropTheFillAndAFailedFillKeepsWhatItAdded) {
  TBitmap* strip = MakeStrip();
  TImageList* source = Create<TImageList>(nullptr, 2, 2);
  source->Add(strip);
  // Leaves two images, so a result of 2 cannot be mistaken for the strip's three.
  source->Delete(0);
  TMemoryStream data;
  source->WriteData(data);
  const struct {
    const char* Name;
    std::function<void(TImageList*)> Replace;
    Integer Count;
  } cases[] = {
      {"new size", [](TImageList* L) { L->SetSize(4, 4); }, 0},
      {"read", [&](TImageList* L) { data.SetPosition(0); L->ReadData(data); }, 2},
      {"assign over", [&](TImageList* L) { L->Assign(source); }, 2},
  };
  for (const auto& c : cases) {
    TImageList* list = Create<TImageList>(nullptr, 2, 2);
    int fills = 0;
    list->SetPendingFill([&fills] { ++fills; });
    c.Replace(list);
    // Checked before GetCount, which would start a fill that was still pending and hide the
    // mistake.
    EXPECT_FALSE(list->GetFillPending()) << c.Name;
    EXPECT_EQ(list->GetCount(), c.Count) << c.Name;
    EXPECT_EQ(fills, 0) << c.Name;
    Free(list);
  }

  // Damaged data leaves the list as it was: still to be filled.
  TImageList* list = Create<TImageList>(nullptr, 2, 2);
  // Adds three images and then raises, to show what remains of a fill that fails halfway.
  list->SetPendingFill([list, strip] {
    list->Add(strip);
    throw EInvalidOperation(u"Invalid image");
  });
  TMemoryStream bad;
  bad.WriteBuffer("ILxx", 4);
  bad.SetPosition(0);
  // The data is refused before the pending fill is dropped, and without running it.
  EXPECT_THROW(list->ReadData(bad), EReadError);
  EXPECT_TRUE(list->GetFillPending());
  // This read runs the fill and swallows its exception. The three images stay, and the fill is no
  // longer pending, so it is not tried again.
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_FALSE(list->GetFillPending());
  Free(list);
  Free(source);
  Free(strip);
}

}  // namespace
