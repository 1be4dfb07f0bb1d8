/*
 * Paints a rating control bound to a value and then clicks it. The skin's frames differ in their
 * red value, so a painted pixel reveals which frame was used. Values travel from TRatingService to
 * the control for display, and back through SetValue after the click.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skinplayer/controls/ZSE.Controls.Rating.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {

class TRatingService : public TZCLUnknownObject, public IZSEBindingServiceRating {
  ZCL_CLASS(TRatingService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceRating)
 public:
  Single Value = 0;
  // Counts writes, so a click that stored its value twice would be noticed.
  Integer Sets = 0;
  Single GetValue(bool& Flag) override {
    Flag = false;
    return Value;
  }
  void SetValue(Single AValue) override {
    Value = AValue;
    ++Sets;
  }
};

class TRatingSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TRatingSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TRatingSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    // Service already exists here, since member initialisers run before the constructor body.
    GetProvider()->RegisterService(u"Rating", Service);
  }
  ~TRatingSource() override { Free(GetProvider()); }
  TRatingService* Service = new TRatingService();  // owned by the provider
};

// Four flat frames of 4x4: red f * 10.
void SetFlatFrames(TZSETexture* Texture, Integer Frames) {
  // The frames lie side by side in one strip, so a row is 4 * Frames pixels wide. With x = 9, 9 /
  // 4 * 10 gives red 20, frame 2.
  std::vector<TZCLPixel32> px(size_t(16 * Frames));
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4 * Frames; ++x) px[size_t(y * 4 * Frames + x)] = TZCLPixel32{255, 0, Byte(x / 4 * 10), 255};
  TZCLSkinImageSet* set = Texture->GetImageSet();
  set->ClearItems();
  TZCLSkinImageSetItem* item = set->Add(96);
  item->LoadFromBits(px.data(), 4 * Frames, 4);
  item->SetLayout(ilHorizontal);
  item->SetFrameCount(Frames);
  Texture->SetTargetDPI(192);
  Texture->SetTargetDPI(96);
}

TEST(Rating, DrawsAHalfStarAndSetsByClick) {
  TRatingSource* source = Create<TRatingSource>(nullptr);
  TZSERating* rating = Create<TZSERating>(nullptr);
  EXPECT_EQ(rating->GetCursor(), crHandPoint);
  SetFlatFrames(rating->GetSkin(), 4);
  rating->GetBindings()->AddLink(source, u"Rating", u"DisplayValue");
  source->Service->Value = 3.5f;
  // The service's value was changed directly, so the control has to be told to read it again.
  rating->DisplayValueChanged();
  EXPECT_EQ(rating->GetSizeLimits().MinWidth, 20);
  rating->SetBounds(TRect(0, 0, 20, 4));

  TZSERenderBuffer* b = TZSERenderBuffer::New(20, 4);
  b->Reset();
  rating->PaintTo(b);
  String frames;
  // Samples the second pixel row and turns red back into a frame digit. At 4 pixels a cell, 3.5
  // stars cover 14 pixels, leaving 6 empty.
  for (Integer x = 0; x < 20; ++x) frames += Char(u'0' + b->GetColors()[20 + x].R / 10);
  Free(b);
  // Cells 0..2 filled, cell 3 filled for its left half, cell 4 empty.
  EXPECT_EQ(frames, u"11111111111111000000");

  // x = 7 is the last pixel of the second cell (4 to 7), so the click stores 2.
  rating->MouseDown(mbLeft, {}, TPoint(7, 2));
  rating->MouseUp(mbLeft, {}, TPoint(7, 2));
  EXPECT_EQ(source->Service->Sets, 1);
  EXPECT_EQ(source->Service->Value, 2);
  Free(rating);
  Free(source);
}

}  // namespace
