/*
 * Checks a cover art control by painting it into a 20x20 buffer and reading single pixels back.
 * The skin frames carry no green and differ in red, while the fake image starts out pure green, so
 * a pixel tells both which frame was drawn and whether the image covers it. A test that needs an
 * image links the fake source to DisplayValue and calls DisplayValueChanged, after which the
 * display holds the service. UIAnimationsEnabled is global, so the fixture saves it and puts it
 * back after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "os/OS.Timers.h"
#include "zse/controls/ZSE.Controls.CoverArt.h"
#include "support/ManualClockScope.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

// An image service that paints a flat colour.
class TFlatImageService : public TZCLUnknownObject, public IZSEBindingServiceImage {
  ZCL_CLASS(TFlatImageService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceImage)
 public:
  bool Accessible = true;
  TAlphaColor Color = 0xFF00FF00;
  // Counts the Prepare calls, so that a test can compare the number before and after a resize.
  Integer Prepares = 0;
  bool GetAccessible() override { return Accessible; }
  void Prepare() override { ++Prepares; }
  void Draw(TZSERenderBuffer* Target, const TRect& R) override { Target->FillRect(R, Color); }
  // A zero width or height stands for an unknown size; the display then uses its whole content
  // area.
  TSize ImageSize{0, 0};
  TSize GetImageSize() override { return ImageSize; }
  Integer GetState() override { return 0; }
};

class TImageSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TImageSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  // Service is declared further down, but its initializer runs before this body, so
  // RegisterService gets a live object.
  explicit TImageSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"AlbumArt", Service);
  }
  ~TImageSource() override { Free(GetProvider()); }
  TFlatImageService* Service = new TFlatImageService();  // owned by the provider
};

// Two flat frames of 10x10 (red 0 and 10, blue 255) with content offsets of 2.
void SetTwoFrames(TZSETexture* Texture) {
  std::vector<TZCLPixel32> px(200);
  // The pixel's bytes run blue, green, red, alpha. Integer division makes the red flat per frame:
  // x = 7 gives 0, x = 13 gives 10.
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 20; ++x) px[size_t(y * 20 + x)] = TZCLPixel32{255, 0, Byte(x / 10 * 10), 255};
  TZCLSkinImageSet* set = Texture->GetImageSet();
  set->ClearItems();
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), 20, 10);
  item->SetLayout(ilHorizontal);
  item->SetFrameCount(2);
  item->SetContentOffsets(TRect(2, 2, 2, 2));
  Texture->SetTargetDPI(192);
  Texture->SetTargetDPI(96);
}

struct CoverArtForm : ::testing::Test {
  TManualClockScope Clock;
  TZSELayoutContainer* Container = nullptr;
  TImageSource* Source = nullptr;
  TZSECoverArtDisplay* Display = nullptr;
  bool Animations = UIAnimationsEnabled;
  void SetUp() override {
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 20, 20));
    Source = Create<TImageSource>(nullptr);
    Display = Create<TZSECoverArtDisplay>(nullptr);
    SetTwoFrames(Display->GetSkin());
    // Anchored left and top only, the display keeps its 10x10 size in the corner of the 20x20
    // container, so buffer and display coordinates agree.
    Display->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    Display->GetPlaceInfo()->GetSize()->SetValue(TSize(10, 10));
    Display->SetParent(Container);
  }
  void TearDown() override {
    // Source may be null by now: one test frees it early with FreeAndNil, which keeps this second
    // Free from getting a stale pointer.
    Free(Container);
    Free(Source);
    UIAnimationsEnabled = Animations;
  }
  // The caller frees the buffer. It is reset before drawing, so pixels that nothing paints read as
  // 0.
  TZSERenderBuffer* Paint() {
    TZSERenderBuffer* buffer = TZSERenderBuffer::New(20, 20);
    buffer->Reset();
    Container->DrawContent(buffer, 1);
    return buffer;
  }
  static TZCLPixel32 At(TZCLDib* Dib, Integer X, Integer Y) { return Dib->GetColors()[Y * Dib->GetWidth() + X]; }
};

TEST_F(CoverArtForm, SettingsAreClamped) {
  Display->SetAnimationTime(7000);
  EXPECT_EQ(Display->GetAnimationTime(), 5000);
  Display->SetAnimationTime(-5);
  EXPECT_EQ(Display->GetAnimationTime(), 0);
  Display->SetBlurLevel(150);
  EXPECT_EQ(Display->GetBlurLevel(), 100);
  EXPECT_NE(Display->GetBlurBuffer(), nullptr);
  Display->SetBlurLevel(-3);
  EXPECT_EQ(Display->GetBlurLevel(), 0);
  EXPECT_EQ(Display->GetBlurBuffer(), nullptr);
}

TEST_F(CoverArtForm, ImageInTheContentAreaOverTheSecondFrame) {
  TZSERenderBuffer* b = Paint();
  EXPECT_EQ(At(b, 1, 1).R, 0);  // no image: frame 0, nothing inside
  EXPECT_EQ(At(b, 5, 5).R, 0);
  Free(b);
  EXPECT_EQ(Display->GetImageService(), nullptr);
  Display->GetBindings()->AddLink(Source, u"AlbumArt", u"DisplayValue");
  Display->DisplayValueChanged();
  EXPECT_NE(Display->GetImageService(), nullptr);
  // The content offsets take 2 from each side: 10 - 2 - 2 = 6.
  EXPECT_EQ(Display->GetDisplaySize(), TSize(6, 6));
  b = Paint();
  EXPECT_EQ(At(b, 1, 1).R, 10);  // frame 1 while an image is there
  EXPECT_EQ(At(b, 5, 5).G, 255);
  EXPECT_EQ(At(b, 5, 5).B, 0);
  // Column 1 lies in the 2 pixel border, where the frame shows and the image must not reach.
  EXPECT_EQ(At(b, 1, 5).G, 0);
  Free(b);
  // Blurred, through a buffer of the image's size.
  Display->SetBlurLevel(30);
  b = Paint();
  ASSERT_NE(Display->GetBlurBuffer(), nullptr);
  EXPECT_EQ(Display->GetBlurBuffer()->GetWidth(), 6);
  EXPECT_GT(At(b, 5, 5).G, 0);
  Free(b);
  // The service stays linked but reports itself inaccessible, which must bring back frame 0 and an
  // empty content area.
  Source->Service->Accessible = false;
  b = Paint();
  EXPECT_EQ(At(b, 1, 1).R, 0);
  EXPECT_EQ(At(b, 5, 5).G, 0);
  Free(b);
  // The service hears of a new size.
  const Integer prepares = Source->Service->Prepares;
  Display->GetPlaceInfo()->GetSize()->SetValue(TSize(12, 12));
  EXPECT_GT(Source->Service->Prepares, prepares);
  // The held service goes with its provider.
  FreeAndNil(Source);
  EXPECT_EQ(Display->GetImageService(), nullptr);
  // One more resize with the service gone: a pointer still held would be used here to prepare the
  // new size.
  Display->GetPlaceInfo()->GetSize()->SetValue(TSize(10, 10));
}

TEST_F(CoverArtForm, AutoAdjustFitsTheImageProportionallyAndCentred) {
  Display->GetBindings()->AddLink(Source, u"AlbumArt", u"DisplayValue");
  Display->DisplayValueChanged();
  // The image is scaled by the smaller ratio and centred in the 6x6 area at (2, 2). 30x10 gives
  // 6x2, so the top is 2 + 4 / 2 = 4. 10x20 gives 3x6, and of the 3 spare columns 1 goes left and
  // 2 go right.
  const struct {
    TSize Image;
    bool Adjust;
    TRect Expected;
  } cases[] = {
      {{30, 10}, false, {2, 2, 8, 8}},  // not asked: the whole content area
      {{30, 10}, true, {2, 4, 8, 6}},   // 3:1 in 6x6
      {{10, 20}, true, {3, 2, 6, 8}},   // 1:2, the odd pixel right
      {{3, 3}, true, {2, 2, 8, 8}},     // a smaller image is stretched up
      {{0, 7}, true, {2, 2, 8, 8}},     // unknown size: the whole area
  };
  for (const auto& c : cases) {
    // In the last cases the flag stays true and just the service's size changes, so the rectangle
    // has to follow the size as well.
    Source->Service->ImageSize = c.Image;
    Display->SetAutoAdjustContentBounds(c.Adjust);
    EXPECT_EQ(Display->GetImageRect(), c.Expected) << c.Image.cx << "x" << c.Image.cy << " " << c.Adjust;
  }
  // The frame follows the image; drawn, the image covers only its rectangle.
  Source->Service->ImageSize = TSize(30, 10);
  // The image rectangle (2, 4, 8, 6) grown by the offsets of 2 gives this one. Row 3 is thus
  // frame, and row 1 is outside both.
  EXPECT_EQ(Display->GetContentRect(), TRect(0, 2, 10, 8));
  TZSERenderBuffer* b = Paint();
  EXPECT_EQ(At(b, 5, 5).G, 255);
  EXPECT_EQ(At(b, 5, 3).G, 0);
  EXPECT_EQ(At(b, 5, 1).B, 0);  // above the frame: nothing drawn
  Free(b);
}

TEST_F(CoverArtForm, TransitionHoldsTheOldImageUntilTheNewOneComes) {
  UIAnimationsEnabled = true;
  Display->GetBindings()->AddLink(Source, u"AlbumArt", u"DisplayValue");
  Display->DisplayValueChanged();
  Display->ImageChanged();
  EXPECT_FALSE(Display->HasPreparedTransition());  // no animation chosen
  Display->SetAnimation(cdaFade);
  Display->ImageChanged();
  ASSERT_TRUE(Display->HasPreparedTransition());
  // The service would paint red from here on, so green in the next paint can come only from the
  // picture kept by ImageChanged.
  Source->Service->Color = 0xFFFF0000;
  TZSERenderBuffer* b = Paint();
  EXPECT_EQ(At(b, 5, 5).G, 255);  // still the old picture
  Free(b);
  // The new value uses up the prepared transition and turns it into an animation that is
  // registered for the display.
  Display->DisplayValueChanged();
  EXPECT_FALSE(Display->HasPreparedTransition());
  TZSEAnimation* running = nullptr;
  EXPECT_TRUE(TZSEAnimations::Find(Display, running));
  // Choosing no animation drops a prepared one; without UI animations none is prepared.
  Display->ImageChanged();
  Display->SetAnimation(cdaNone);
  EXPECT_FALSE(Display->HasPreparedTransition());
  Display->SetAnimation(cdaSlideLeftToRight);
  UIAnimationsEnabled = false;
  Display->ImageChanged();
  EXPECT_FALSE(Display->HasPreparedTransition());
}

}  // namespace
