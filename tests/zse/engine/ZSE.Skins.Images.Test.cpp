/*
 * Checks how a skin stores image sets and fonts as files and reads them back. SaveImage writes one
 * file per image and, for a set of several images, a document that lists them by DPI; LoadImage
 * accepts either form and rebuilds the set. Fonts travel through SaveToSkin and LoadFromSkin,
 * which needs their bytes to have been kept. Tests create their own skins, so file counts start
 * from zero.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "os/OS.Files.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

void FillImage(TZCLSkinImage* Image, Integer Size) {
  std::vector<TZCLPixel32> pixels(static_cast<size_t>(Size * Size));
  for (TZCLPixel32& p : pixels) p.R = p.G = p.B = p.A = 255;
  Image->LoadFromBits(pixels.data(), Size, Size);
}

// A new set already holds its 96-DPI item, so just two are added. The widths 8, 12 and 16 grow in
// step with 96, 144 and 192 DPI, so a width tells which image was loaded.
TOwned<TZCLSkinImageSet> ThreeDpiSet() {
  TOwned<TZCLSkinImageSet> set(Create<TZCLSkinImageSet>(), &Free);
  FillImage(set->GetItem(0), 8);
  FillImage(set->Add(144), 12);
  FillImage(set->Add(192), 16);
  return set;
}

TEST(SkinImages, ImageSetsAsFiles) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  TZSESkinResources* res = skin->GetResources();
  TOwned<TZCLSkinImageSet> set = ThreeDpiSet();
  res->SaveImage(u"T", set.get());
  TZSESkinFile* file;
  EXPECT_TRUE(skin->GetFiles()->Find(u"T", sfkImageSet, file));
  // The 96-DPI image has the same name as the document. Files are told apart by name and kind
  // together, so both can be "T".
  for (const char16_t* name : {u"T", u"T-144", u"T-192"}) EXPECT_TRUE(skin->GetFiles()->Find(name, sfkImage, file));
  // One document and three images.
  EXPECT_EQ(skin->GetFiles()->GetCount(), 4);
  TZCLXMLDocument doc;
  ASSERT_TRUE(res->Load(u"T", sfkImageSet, [&](TStream* S) { doc.LoadFromStream(S); }));
  TZCLXMLNode* root = doc.FindNode(u"imageSet");
  ASSERT_TRUE(root);
  ASSERT_EQ(root->GetCount(), 3);
  EXPECT_EQ(root->GetNode(1)->GetAttributes()->GetValue(u"dpi"), u"144");
  EXPECT_EQ(root->GetNode(1)->GetNodeValue(), u"T-144");

  TOwned<TZCLSkinImageSet> back(Create<TZCLSkinImageSet>(), &Free);
  res->LoadImage(u"T", back.get());
  ASSERT_EQ(back->GetCount(), 3);
  EXPECT_EQ(back->FindByDPI(192)->GetWidth(), 16);
  EXPECT_EQ(back->FindByDPI(96)->GetWidth(), 8);

  // A missing name leaves the one empty 96-DPI item.
  res->LoadImage(u"Missing", back.get());
  ASSERT_EQ(back->GetCount(), 1);
  EXPECT_EQ(back->GetItem(0)->GetDPI(), 96);
  EXPECT_EQ(back->GetItem(0)->GetWidth(), 0);

  // One item: the image alone, no document; it loads back for 96 DPI.
  TOwned<TZCLSkinImageSet> single(Create<TZCLSkinImageSet>(), &Free);
  FillImage(single->GetItem(0), 5);
  res->SaveImage(u"S", single.get());
  EXPECT_FALSE(skin->GetFiles()->Find(u"S", sfkImageSet, file));
  res->LoadImage(u"S", back.get());
  // The set held one empty item after the failed load above, so the width of 5 must come from the
  // file.
  EXPECT_EQ(back->GetItem(0)->GetWidth(), 5);
  // An empty name stores nothing.
  res->SaveImage(u"", set.get());
  // Four files belong to T and one to S, so the save under the empty name added none.
  EXPECT_EQ(skin->GetFiles()->GetCount(), 5);
}

// A set without a 96-DPI image loads back as just its images: no blank 96-DPI item is left
// in front of them to be drawn at 96 DPI, whether it comes as a document or as one image.
TEST(SkinImages, ASetWithoutA96DpiImageLoadsBackWithoutOne) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  TZSESkinResources* res = skin->GetResources();
  TOwned<TZCLSkinImageSet> set = ThreeDpiSet();
  set->Delete(0);
  res->SaveImage(u"High", set.get());
  // Deleting the first item moved the others down, so index 1 is now the 192-DPI image and just
  // the 144-DPI one remains.
  set->Delete(1);
  res->SaveImage(u"One", set.get());
  TOwned<TZCLSkinImageSet> back(Create<TZCLSkinImageSet>(), &Free);
  const std::pair<const char16_t*, std::vector<Integer>> cases[] = {{u"High", {144, 192}}, {u"One", {144}}};
  for (const auto& [name, dpis] : cases) {
    res->LoadImage(name, back.get());
    std::vector<Integer> loaded;
    for (Integer i = 0; i < back->GetCount(); ++i) loaded.push_back(back->GetItem(i)->GetDPI());
    EXPECT_EQ(loaded, dpis) << StringToUTF8(name);
    // No 96-DPI image exists in either case, so the 144-DPI one, 12 wide, is the best fit.
    EXPECT_EQ(back->GetBestFit(96)->GetWidth(), 12) << StringToUTF8(name);
  }
}

class TNoHighDpi : public TZSESkinResources {
  ZCL_CLASS(TNoHighDpi, TZSESkinResources)
 public:
  TNoHighDpi() { FOptimized = true; }
  // Of the three test images, 96 and 144 pass and 192 is refused.
  bool CanSaveImageSetItem(TZCLSkinImageSetItem* Item) override { return Item->GetDPI() < 192; }
};

TEST(SkinImages, OptimizedSetsDropVariantsAndRestoreTheLevel) {
  TOwned<TZSESkin> skin(Create<TZSESkin>(Create<TNoHighDpi>(), true), &Free);
  TOwned<TZCLSkinImageSet> set = ThreeDpiSet();
  const TZCLSkinImageCompression level = ZCLSkinImageCompression;
  // Sets a known level in this global, so the check after the save can tell that the caller's
  // choice was put back. The level found at the start is restored afterwards.
  ZCLSkinImageCompression = sicFastest;
  skin->GetResources()->SaveImage(u"T", set.get());
  EXPECT_EQ(ZCLSkinImageCompression, sicFastest);
  ZCLSkinImageCompression = level;
  TZSESkinFile* file;
  EXPECT_FALSE(skin->GetFiles()->Find(u"T-192", sfkImage, file));
  TOwned<TZCLSkinImageSet> back(Create<TZCLSkinImageSet>(), &Free);
  skin->GetResources()->LoadImage(u"T", back.get());
  EXPECT_EQ(back->GetCount(), 2);
}

const String DejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(SkinFonts, EmbeddedFonts) {
  // The test relies on a font file of the system, so it is skipped where that file is absent.
  if (!FileExists(DejaVu)) GTEST_SKIP() << "DejaVuSans.ttf is not installed";
  TOwned<TZSESkinFonts> fonts(Create<TZSESkinFonts>(), &Free);
  IZSESkinFont* font = fonts->Add(DejaVu);
  EXPECT_EQ(font->GetName(), u"DejaVu Sans");
  EXPECT_EQ(font->GetFileName(), u"DejaVuSans");
  // Without KeepData the bytes go once the font is installed, and such fonts cannot be copied.
  EXPECT_EQ(font->GetData(), nullptr);
  TOwned<TZSESkinFonts> copy(Create<TZSESkinFonts>(), &Free);
  // A try block is used because the message is checked along with the exception.
  try {
    copy->Assign(fonts.get());
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.GetMessage(), u"Cannot assign font, TZSESkinFont.Data is nil");
  }

  // Kept data goes back into a skin, and a skin's fonts come back from it.
  fonts->Clear();
  // Has to be set before Add, because a font added earlier has already dropped its bytes. That is
  // why the list is cleared first.
  fonts->SetKeepData(true);
  fonts->Add(DejaVu);
  // This is the real font file, opened just to compare its size with the stored copy.
  TFileStream junk(DejaVu, fmOpenRead | fmShareDenyNone);
  TOwned<TMemoryStream> notAFont(Create<TMemoryStream>(), &Free);
  notAFont->WriteBuffer("not a font", 10);
  IZSESkinFont* odd = fonts->Add(notAFont.get(), u"Odd.ttf");
  // Bytes that are no font are accepted, and the name falls back to the file name without its
  // extension.
  EXPECT_EQ(odd->GetName(), u"Odd");
  copy->Assign(fonts.get());
  // Assign shares the font objects: both lists hold the same pointer.
  EXPECT_EQ(copy->GetItem(0), fonts->GetItem(0));

  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  fonts->SaveToSkin(skin.get());
  TZSESkinFile* file;
  ASSERT_TRUE(skin->GetFiles()->Find(u"DejaVuSans", sfkFont, file));
  EXPECT_EQ(file->GetSize(), junk.GetSize());
  TOwned<TZSESkinFonts> loaded(Create<TZSESkinFonts>(), &Free);
  loaded->LoadFromSkin(skin.get());
  // The entry that is no font is saved and loaded as well, which makes two.
  ASSERT_EQ(loaded->GetCount(), 2);
  EXPECT_EQ(loaded->GetItem(0)->GetName(), u"DejaVu Sans");
}

}  // namespace
