/*
 * Checks image lists: cutting bitmaps into images, drawing at a given size, streaming in plain and
 * packed form, and swapping lists for variants made for another DPI or for dark mode. CellBitmap
 * gives each cell its own colour, so a pixel tells which image it came from. The replacer test
 * needs lists that share one owner and follow a naming scheme, and two small classes that publish
 * image lists as properties. The last test follows a change link as it moves from one list to
 * another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "UiTestSupport.h"
#include "os/OS.Codecs.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.ZLib.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"

namespace {

// A bitmap whose cells of Size are filled with the colours 1, 2, 3... row by row (opaque).
TBitmap* CellBitmap(Integer Columns, Integer Rows, Integer Size) {
  // The caller owns the bitmap; the lists copy its pixels.
  auto* bitmap = new TBitmap(Columns * Size, Rows * Size);
  for (Integer y = 0; y < Rows * Size; ++y) {
    auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
    // With 4 columns, the first cell of the second row gets 1 * 4 + 0 + 1 = 5, which is the
    // image's index plus one.
    for (Integer x = 0; x < Columns * Size; ++x) row[x] = 0xFF000000u | uint32_t((y / Size) * Columns + x / Size + 1);
  }
  // Pixels written through ScanLine go past the bitmap's own drawing methods, so it has to be told
  // that they changed.
  bitmap->Modified();
  return bitmap;
}

// The name matters for the replacer, which finds the variants of a list by it. With a null Owner
// the caller has to free the list.
TZCLImageList* NewList(TComponent* Owner, const String& Name, Integer Size = 16) {
  auto* list = Create<TZCLImageList>(Owner);
  list->SetName(Name);
  list->SetSize(Size);
  return list;
}

// A component that uses image lists directly and through a persistent sub-object.
class TListOptions : public TPersistent {
  ZCL_CLASS(TListOptions, TPersistent)
 public:
  // A plain reference: the lists belong to the data module and are not freed here.
  TCustomImageList* Images = nullptr;
  TCustomImageList* GetImages() const { return Images; }
  void SetImages(TCustomImageList* Value) { Images = Value; }
  static void DeclareProperties(TClassDeclaration<TListOptions>& D) {
    D.Property(u"Images", &TListOptions::GetImages, &TListOptions::SetImages);
  }
};

class TListUser : public TComponent {
  ZCL_CLASS(TListUser, TComponent)
 public:
  using TComponent::TComponent;
  ~TListUser() override { Free(FOptions); }
  TCustomImageList* Images = nullptr;
  // Declared as TComponent, so it can hold an image list without being an image-list property.
  TComponent* Other = nullptr;
  TCustomImageList* GetImages() const { return Images; }
  void SetImages(TCustomImageList* Value) { Images = Value; }
  TComponent* GetOther() const { return Other; }
  void SetOther(TComponent* Value) { Other = Value; }
  TListOptions* GetOptions() const { return FOptions; }
  // The sub-object stays the same for the component's whole life, so nothing is assigned; changes
  // go to the properties of the object itself.
  void SetOptions(TListOptions*) {}
  static void DeclareProperties(TClassDeclaration<TListUser>& D) {
    D.Property(u"Images", &TListUser::GetImages, &TListUser::SetImages);
    D.Property(u"Other", &TListUser::GetOther, &TListUser::SetOther);
    D.Property(u"Options", &TListUser::GetOptions, &TListUser::SetOptions);
  }

 private:
  TListOptions* FOptions = new TListOptions();
};

TEST(ImageList, SourceDpiAndSize) {
  TOwned<TZCLImageList> list(Create<TZCLImageList>(static_cast<TComponent*>(nullptr)));
  EXPECT_EQ(list->GetSourceDPI(), 96);
  EXPECT_EQ(list->GetColorDepth(), cd32Bit);
  // Values outside 96 to 480 are brought to the nearer limit: 50 becomes 96 and 600 becomes 480.
  // Zero is no such value but turns scaling off.
  list->SetSourceDPI(50);
  EXPECT_EQ(list->GetSourceDPI(), 96);
  list->SetSourceDPI(600);
  EXPECT_EQ(list->GetSourceDPI(), 480);
  list->SetSourceDPI(0);
  EXPECT_FALSE(list->GetScalable());
  EXPECT_EQ(GetImageListSize(list.get(), 144), TSize(16, 16));
  list->SetScalable(true);
  EXPECT_EQ(list->GetSourceDPI(), 96);
  // Scalable again, 16 pixels made for 96 DPI become 16 * 144 / 96 = 24. The source DPI restarts
  // at 96, not at the 480 set before.
  EXPECT_EQ(GetImageListSize(list.get(), 144), TSize(24, 24));
  EXPECT_EQ(GetImageListSize(nullptr, 144), TSize(0, 0));
}

TEST(ImageList, AddBitmapCutsAGridRowByRow) {
  TOwned<TZCLImageList> list(NewList(nullptr, u"ilGrid"));
  std::unique_ptr<TBitmap> bitmap(CellBitmap(4, 2, 16));
  // The result is the index of the last image added, 7 for the 8 cells of a 4 by 2 grid.
  EXPECT_EQ(list->AddBitmap(bitmap.get()), 7);
  ASSERT_EQ(list->GetCount(), 8);
  for (Integer i = 0; i < 8; ++i) EXPECT_EQ(list->GetImagePixels(i)[0] & 0xFFFFFF, uint32_t(i + 1)) << i;
  // A zero count cannot be cut and gives -1.
  EXPECT_EQ(list->AddSliced(bitmap.get(), 0, 2), -1);
}

TEST(ImageList, DrawItemScalesOnlyWhenNeitherSideMatches) {
  TOwned<TZCLImageList> list(NewList(nullptr, u"ilDraw"));
  std::unique_ptr<TBitmap> bitmap(CellBitmap(1, 1, 16));
  list->AddBitmap(bitmap.get());
  TZCLDib target(30, 30);
  // Returns the opacity alone: 255 where the image was drawn, 0 where the target is still empty.
  auto pixel = [&](Integer X, Integer Y) {
    target.BeginAccess();
    const TZCLPixel32 p = target.GetColors()[Y * 30 + X];
    target.EndAccess();
    return p.A;
  };
  target.Reset();
  // The width matches the list's 16 and only the height differs, so the image keeps its size and
  // row 18 stays empty.
  DrawImageListItem(target.GetCanvas(), TRect(0, 0, 16, 20), list.get(), 0);
  EXPECT_EQ(pixel(15, 15), 255);
  EXPECT_EQ(pixel(15, 18), 0);  // drawn at 16 x 16, not stretched
  target.Reset();
  // Neither 24 matches 16, so the image is stretched and reaches the far corner at 23,23.
  DrawImageListItem(target.GetCanvas(), TRect(0, 0, 24, 24), list.get(), 0, true, false);
  EXPECT_EQ(pixel(23, 23), 255);
  target.Reset();
  // An index of -1 stands for no image and draws nothing.
  DrawImageListItem(target.GetCanvas(), TRect(0, 0, 24, 24), list.get(), -1);
  EXPECT_EQ(pixel(5, 5), 0);
}

TEST(ImageList, RoundTripsCompressedInItsOwnersStream) {
  TOwned<TZCLImageList> list(NewList(nullptr, u"ilStream"));
  std::unique_ptr<TBitmap> bitmap(CellBitmap(3, 1, 16));
  list->AddBitmap(bitmap.get());
  // Differs from the default of 96, so the check on the copy shows that the value went through the
  // stream.
  list->SetSourceDPI(144);
  TMemoryStream stream;
  WriteComponent(&stream, list.get());
  const auto* bytes = static_cast<const char*>(stream.GetMemory());
  // Built with its length, since the binary stream contains zero bytes that would end a C string
  // early.
  const std::string data(bytes, size_t(stream.GetSize()));
  EXPECT_NE(data.find("LICZ"), std::string::npos);
  stream.SetPosition(0);
  TOwned<TComponent> copy(ReadComponent(&stream, nullptr));
  auto* read = dynamic_cast<TZCLImageList*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetCount(), 3);
  EXPECT_EQ(read->GetSourceDPI(), 144);
  EXPECT_EQ(read->GetImagePixels(2), list->GetImagePixels(2));

  // Outside an owner's stream the plain form is written.
  TMemoryStream plain;
  // Called directly and not through WriteComponent, so there is no owner's stream around the data.
  list->WriteData(plain);
  EXPECT_NE(std::memcmp(plain.GetMemory(), "LICZ", 4), 0);
}

TEST(ImageList, BadDataIsRefusedOrSwallowed) {
  TOwned<TZCLImageList> list(NewList(nullptr, u"ilBad"));
  std::unique_ptr<TBitmap> bitmap(CellBitmap(2, 1, 16));
  list->AddBitmap(bitmap.get());
  TMemoryStream foreign;
  foreign.WriteBuffer("LIaL\0\0\0\0", 8);
  foreign.SetPosition(0);
  // An unknown signature raises an exception, while damaged data behind a known one, as below, is
  // skipped quietly.
  EXPECT_THROW(list->ReadData(foreign), EInvalidGraphic);

  // A header that claims 4 GB over a few bytes of garbage: nothing allocated, nothing lost.
  TMemoryStream damaged;
  // The first number is the claimed unpacked size, the second the length of the packed bytes that
  // follow, here 6.
  const uint32_t header[2] = {0xFFFFFFF0u, 6};
  damaged.WriteBuffer("LICZ", 4);
  damaged.WriteBuffer(header, 8);
  damaged.WriteBuffer("\x78\x9c\x01\x02\x03\x04", 6);
  damaged.SetPosition(0);
  list->ReadData(damaged);
  EXPECT_EQ(list->GetCount(), 2);
  // The damaged block is still passed over in full, so a reader could go on with whatever comes
  // next.
  EXPECT_EQ(damaged.GetPosition(), damaged.GetSize());
}

// The packed form with its stated size: whole data replaces the list's images; damaged data reads
// as it always has (what inflated, up to the stated size), and the stream is left after it.
TEST(ImageList, PackedDataOfAStatedSize) {
  TOwned<TZCLImageList> source(NewList(nullptr, u"ilSource"));
  std::unique_ptr<TBitmap> bitmap(CellBitmap(3, 1, 16));
  source->AddBitmap(bitmap.get());
  TMemoryStream plain;
  source->WriteData(plain);
  const TBytes packed = ZCompress(plain.GetMemory(), size_t(plain.GetSize()), zcMax);
  const uint32_t size = uint32_t(plain.GetSize());
  TBytes trailing = packed;
  trailing.insert(trailing.end(), {0x78, 0x9C, 1, 2, 3});
  TBytes badChecksum = packed;
  // A zlib stream ends with a checksum of four bytes; flipping one bit there leaves the image data
  // itself intact.
  badChecksum.back() ^= 1;
  struct {
    const char* Label;
    TBytes Packed;
    uint32_t Size;
    Integer Count;  // the list's images after the read (it holds 2 before)
  } cases[] = {
      {"whole", packed, size, 3},
      {"bytes after the stream", trailing, size, 3},
      {"stated size one short", packed, size - 1, 2},
      {"stated size one over", packed, size + 1, 3},
      {"cut in half", TBytes(packed.begin(), packed.begin() + std::ptrdiff_t(packed.size() / 2)), size, 2},
      {"checksum cut off", TBytes(packed.begin(), packed.end() - 2), size, 3},
      {"wrong checksum", badChecksum, size, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream stream;
    stream.WriteBuffer("LICZ", 4);
    const uint32_t header[2] = {c.Size, uint32_t(c.Packed.size())};
    stream.WriteBuffer(header, 8);
    stream.WriteBuffer(c.Packed.data(), Int64(c.Packed.size()));
    // Plays the part of what follows the list in a larger stream. Reading must stop right before
    // these four bytes in each case, even when the data is rejected.
    stream.WriteBuffer("TAIL", 4);
    stream.SetPosition(0);
    TOwned<TZCLImageList> list(NewList(nullptr, u"ilTarget"));
    std::unique_ptr<TBitmap> two(CellBitmap(2, 1, 16));
    // Two images to begin with: a count of 3 afterwards means replaced, as appending would give 5.
    list->AddBitmap(two.get());
    list->ReadData(stream);
    EXPECT_EQ(list->GetCount(), c.Count);
    if (c.Count == 3) EXPECT_EQ(list->GetImagePixels(2), source->GetImagePixels(2));
    EXPECT_EQ(stream.GetPosition(), stream.GetSize() - 4);
  }
}

TEST(ImageListReplacer, PicksVariantsByDpiAndDarkMode) {
  // The replacer works on published properties, so both classes have to be registered before
  // Replace runs.
  RegisterProperties<TListOptions>();
  RegisterProperties<TListUser>();
  TOwned<TDataModule> data(TDataModule::CreateNew<TDataModule>(nullptr));
  TZCLImageList* main = NewList(data.get(), u"ilMain");
  // The number in a name is a percentage of 96 DPI: 150 stands for 144 DPI, which goes with images
  // of 24 instead of 16 pixels.
  TZCLImageList* main150 = NewList(data.get(), u"ilMain150", 24);
  TZCLImageList* dark150 = NewList(data.get(), u"ilMainDark150", 24);
  // Has the right name for 192 DPI but the wrong class, so a match by name alone would be a
  // mistake.
  auto* notAList = Create<TComponent>(static_cast<TComponent*>(data.get()));
  notAList->SetName(u"ilMain200");

  EXPECT_EQ(TZCLImageListReplacer::GetBaseName(u"ilMainDark150"), u"ilMain");
  // Digits inside a name are part of it; a variant's number stands at the end.
  EXPECT_EQ(TZCLImageListReplacer::GetBaseName(u"il2Icons"), u"il2Icons");
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main, 144, false), main150);
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main, 144, true), dark150);
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main, 168, false), main150);  // falls back to 144
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main, 192, false), main150);  // 200 is no image list
  // The search starts from the base name, so it also works from a variant and finds the way back
  // to the plain list.
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main150, 96, false), main);
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main, 96, true), main);  // no ilMain100, no dark 96
  // The dark list of 96 DPI carries no percent, as the light one.
  TZCLImageList* dark = NewList(data.get(), u"ilMainDark");
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main, 96, true), dark);
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(main150, 96, true), dark);
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(dark, 96, false), main);
  EXPECT_EQ(TZCLImageListReplacer::FindReplacement(dark, 120, true), dark);  // none at 120: falls back to 96

  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  auto* user = Create<TListUser>(static_cast<TComponent*>(form.get()));
  user->Images = main;
  user->Other = main;  // not an image-list property: left alone
  user->GetOptions()->Images = main;
  TZCLImageListReplacer(144, false).Replace(form.get());
  EXPECT_EQ(user->Images, main150);
  EXPECT_EQ(user->GetOptions()->Images, main150);
  EXPECT_EQ(user->Other, main);
  // The form now refers to the 150 percent list, so this covers returning from a variant, as when
  // the DPI drops again.
  TZCLImageListReplacer(96, false).Replace(form.get());
  EXPECT_EQ(user->Images, main);
}

TEST(ImageList, SetImageListReferenceMovesTheLink) {
  TOwned<TZCLImageList> a(NewList(nullptr, u"ilA"));
  TOwned<TZCLImageList> b(NewList(nullptr, u"ilB"));
  TChangeLink link;
  Integer changes = 0;
  struct TCounter {
    Integer* Count;
    void Changed(TObject*) { ++*Count; }
  } counter{&changes};
  link.OnChange = TNotifyEvent(&counter, &TCounter::Changed);
  TCustomImageList* reference = nullptr;
  // Setting a list notifies the link once. Setting the same list again does not, and another list
  // moves the link and notifies again: 1, 1, 2.
  SetImageListReference(a.get(), reference, &link, nullptr);
  EXPECT_EQ(reference, a.get());
  EXPECT_EQ(changes, 1);
  SetImageListReference(a.get(), reference, &link, nullptr);
  EXPECT_EQ(changes, 1);
  SetImageListReference(b.get(), reference, &link, nullptr);
  EXPECT_EQ(link.GetSender(), b.get());
  EXPECT_EQ(changes, 2);
  std::unique_ptr<TBitmap> bitmap(CellBitmap(1, 1, 16));
  a->AddBitmap(bitmap.get());
  EXPECT_EQ(changes, 2);  // the old list no longer reaches the link
  b->AddBitmap(bitmap.get());
  EXPECT_EQ(changes, 3);
  // Takes the link off the list while both still exist.
  SetImageListReference(nullptr, reference, &link, nullptr);
}

}  // namespace
