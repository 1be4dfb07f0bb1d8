/*
 * Checks texture resources, which hold a set of images per DPI and answer for the one currently in
 * use. Fill gives a texture a plain 96-DPI image cut into frames, and the tests then read sizes,
 * hit tests and alpha from it. A texture without images of its own shares those of the texture it
 * refers to, so pointers are compared to tell sharing from copying. The last test sends a texture
 * through the text form of a collection and back.
 */
#include <gtest/gtest.h>

#include <map>

#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "UiTestSupport.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"

namespace {

class TTextureProvider : public TZCLUnknownObject, public IZCLResourceProvider {
  ZCL_CLASS(TTextureProvider, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLResourceProvider)
 public:
  std::map<String, TZCLResource*> Items;
  TZCLResource* GetResource(const String& ID, TZCLResourceClass ResourceClass, TObject* Sender) override {
    auto it = Items.find(ID);
    // The class test accepts descendants; the Sender test keeps a texture from referring to
    // itself.
    if (it == Items.end() || it->second == Sender || !it->second->InheritsFrom(ResourceClass)) return nullptr;
    return it->second;
  }
};

// Frames side by side, each W x H, in a set holding only a 96-DPI image.
void Fill(TZCLResourceTexture* T, Integer W, Integer H, Integer Frames, TZCLPixel32 Colour) {
  TZCLSkinImageSet* set = T->GetImageSet();
  // A failed ASSERT leaves this helper and not the calling test, which would go on without an
  // image.
  ASSERT_NE(set, nullptr);
  set->BeginUpdate();
  // An existing 96-DPI image is reused, so filling a second time replaces the picture instead of
  // adding another.
  TZCLSkinImageSetItem* item = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  // The frames form one wide picture: two frames of 8 x 6 need 16 x 6 = 96 pixels.
  std::vector<TZCLPixel32> pixels(size_t(W * Frames) * H, Colour);
  item->LoadFromBits(pixels.data(), W * Frames, H);
  item->SetLayout(ilHorizontal);
  item->SetFrameCount(Frames);
  set->EndUpdate();
}

template <class T>
std::unique_ptr<T> Make(TObject* Owner = nullptr) {
  return std::unique_ptr<T>(Create<T>(Owner));
}

TEST(TextureResource, MetricsFollowTargetDpiAndScalable) {
  auto t = Make<TZCLResourceTexture>();
  EXPECT_EQ(t->GetValueText(), u"No Image");
  Fill(t.get(), 8, 6, 2, TZCLPixel32{10, 20, 30, 255});
  // The size is that of one frame, not of the whole 16 x 6 picture.
  EXPECT_EQ(t->GetFrameSize(), TSize(8, 6));
  EXPECT_EQ(t->GetValueText(), u"8x6");
  t->SetTargetDPI(144);
  // The 96-DPI frame is scaled by 144 / 96 = 1.5, so 8 x 6 becomes 12 x 9.
  EXPECT_EQ(t->GetFrameSize(), TSize(12, 9));
  t->SetScalable(TZCLBoolean::False);
  EXPECT_EQ(t->GetFrameSize(), TSize(8, 6));
  EXPECT_TRUE(t->IsValueStored());

  auto g = Make<TZCLGlyph>();
  Fill(g.get(), 4, 4, 4, TZCLPixel32{0, 0, 0, 255});
  g->SetFrameIndex(10);
  // The index is limited to the last frame, 3 of 0 to 3. After the refill with two frames the same
  // glyph reports 1.
  EXPECT_EQ(g->GetFrameIndex(), 3);
  Fill(g.get(), 4, 4, 2, TZCLPixel32{0, 0, 0, 255});
  EXPECT_EQ(g->GetFrameIndex(), 1);
  // A glyph looks up plain textures, so it can refer to items that are not glyphs.
  EXPECT_EQ(g->GetResourceClass(), TZCLResourceTexture::StaticClass());
}

TEST(TextureResource, ReferencesColouringAndOverride) {
  TTextureProvider provider;
  auto base = Make<TZCLResourceTexture>();
  Fill(base.get(), 4, 4, 1, TZCLPixel32{40, 80, 120, 255});
  provider.Items[u"Buttons.Textures.Button"] = base.get();
  const TZCLColorSchema schema = TZCLColorSchema::Create(100, 100);
  base->ApplyColorSchema(schema);
  TZCLSkinImage* tinted = base->GetCurrentImage();
  TZCLSkinImage* plain = base->GetImageSet()->GetBestFit(96);
  // Colouring produces a separate image and leaves the one in the set as it was, which is why both
  // remain available.
  EXPECT_NE(tinted, plain);

  auto ref = Make<TZCLResourceTexture>(&provider);
  ref->InitializeDefault(u"Buttons.Textures.Button");
  EXPECT_FALSE(ref->GetOverriden());
  // Equal pointers show that the referring texture copies nothing; it even uses the tinted image
  // made for the base.
  EXPECT_EQ(ref->GetImageSet(), base->GetImageSet());
  EXPECT_EQ(ref->GetCurrentImage(), tinted);
  ref->SetAllowColoration(TZCLBoolean::False);  // the referring texture's choice wins
  EXPECT_EQ(ref->GetCurrentImage(), plain);

  ref->MakeUnique();  // its own copy of the images it showed
  EXPECT_TRUE(ref->GetOverriden());
  EXPECT_NE(ref->GetImageSet(), base->GetImageSet());
  EXPECT_EQ(ref->GetFrameSize(), TSize(4, 4));
  // Giving up its own images makes the texture resolve its identifier again.
  ref->SetOverriden(false);
  EXPECT_EQ(ref->GetReference(), base.get());
}

// The texture answers for its current image, also through a reference and through the virtual slots.
TEST(TextureResource, HitTestStretchAndAlphaOfTheCurrentImage) {
  TTextureProvider provider;
  auto base = Make<TZCLResourceTexture>();
  // A texture without any image answers opaque and reports no alpha.
  EXPECT_EQ(base->GetHitTestMode(), ihtmOpaque);
  EXPECT_FALSE(base->HasAlpha());
  Fill(base.get(), 4, 4, 1, TZCLPixel32{0, 0, 0, 0});  // fully transparent
  provider.Items[u"Buttons.Textures.Button"] = base.get();
  auto ref = Make<TZCLResourceTexture>(&provider);
  ref->InitializeDefault(u"Buttons.Textures.Button");
  // The settings below are made on the image in the base's set, so both textures have to see them.
  TZCLSkinImage* image = base->GetImageSet()->FindByDPI(96);
  image->SetStretchMode(isTile);
  const TRect r(0, 0, 4, 4);
  struct Case {
    TZCLSkinImageHitTestMode Mode;
    bool Hit;
  };
  // The picture is fully transparent, so the same point inside the rectangle separates the modes:
  // opaque ignores the pixels and hits, mask consults them and misses, transparent lets the point
  // through.
  for (const Case& c : {Case{ihtmOpaque, true}, Case{ihtmMask, false}, Case{ihtmTransparent, false}}) {
    image->SetHitTestMask(c.Mode);
    for (TZCLResourceTexture* t : {base.get(), ref.get()}) {
      EXPECT_EQ(t->GetHitTestMode(), c.Mode);
      EXPECT_EQ(t->HitTest(r, 1, 1), c.Hit) << int(c.Mode);
      EXPECT_EQ(t->GetStretchMode(), isTile);
      EXPECT_TRUE(t->HasAlpha());
    }
  }
  Fill(base.get(), 4, 4, 1, TZCLPixel32{1, 2, 3, 255});
  // The alpha answer follows the new opaque pixels, also through the reference, so it is not kept
  // from the earlier picture.
  EXPECT_FALSE(ref->HasAlpha());
}

TEST(TextureResource, StreamsItsImagesAsData) {
  TOwned<TZCLResourceCollection> c(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  auto* t = static_cast<TZCLResourceTexture*>(
      c->GetItems()->Add(u"Test.Textures.Box", TZCLResourceTexture::StaticClass()));
  Fill(t, 5, 3, 1, TZCLPixel32{1, 2, 3, 255});
  TMemoryStream binary;
  WriteComponent(&binary, c.get());
  binary.SetPosition(0);
  TMemoryStream text;
  ObjectBinaryToText(&binary, &text);
  // Both streams are set back to the start before they are read, as writing leaves them at the
  // end.
  text.SetPosition(0);
  TOwned<TZCLResourceCollection> back(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  back->LoadFromStream(&text);
  auto* r = static_cast<TZCLResourceTexture*>(
      back->GetItems()->FindResource(u"Test.Textures.Box", TZCLResourceTexture::StaticClass()));
  ASSERT_NE(r, nullptr);
  // The loaded texture has images of its own rather than a reference, so it counts as overridden.
  EXPECT_TRUE(r->GetOverriden());
  EXPECT_EQ(r->GetFrameSize(), TSize(5, 3));
}

}  // namespace
