/*
 * Drives a rating control through a fake binding source and checks which skin frame each painted
 * pixel comes from. SetFlatFrames stores the frame index in the red channel, and the tests read it
 * back from the render buffer as a string of digits. Values travel from the fake service to the
 * control by way of a binding link, and clicks travel back as SetValue calls that the service
 * counts. The fake source raises no change notification, so a test calls DisplayValueChanged
 * itself after writing a value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ControlsTestForm.h"
#include "zse/controls/ZSE.Controls.Rating.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

class TRatingService : public TZCLUnknownObject, public IZSEBindingServiceRating {
  ZCL_CLASS(TRatingService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceRating)
 public:
  Single Value = 0;
  bool Alternate = false;
  // Counts SetValue calls, so a test can tell one write from none or from a repeated one.
  Integer Sets = 0;
  Single GetValue(bool& Flag) override {
    Flag = Alternate;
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
    // The delegate has to be set before the next line, which reaches the provider through
    // GetProvider.
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Rating", Service);
  }
  ~TRatingSource() override { Free(GetProvider()); }
  // This initializer runs before the constructor body, so the service already exists when it is
  // registered there.
  TRatingService* Service = new TRatingService();  // owned by the provider
};

// Four flat frames of 4x4: red f * 10.
void SetFlatFrames(TZSETexture* Texture, Integer Frames) {
  std::vector<TZCLPixel32> px(size_t(16 * Frames));
  // Integer division gives the frame: with 4 frames, x = 9 lies in frame 2 and gets red 20. Red is
  // a Byte, so the scheme holds up to 25 frames.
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
  rating->DisplayValueChanged();
  // Five cells of one 4-pixel frame each, with no indent between them.
  EXPECT_EQ(rating->GetSizeLimits().MinWidth, 20);
  rating->SetBounds(TRect(0, 0, 20, 4));

  TZSERenderBuffer* b = TZSERenderBuffer::New(20, 4);
  b->Reset();
  rating->PaintTo(b);
  String frames;
  // Reads row 1 of the 20-pixel-wide buffer. A value of 3.5 fills 3 * 4 + 2 = 14 pixels.
  for (Integer x = 0; x < 20; ++x) frames += Char(u'0' + b->GetColors()[20 + x].R / 10);
  Free(b);
  // Cells 0..2 filled, cell 3 filled for its left half, cell 4 empty.
  EXPECT_EQ(frames, u"11111111111111000000");

  // x = 7 falls in the second cell (pixels 4 to 7), so the click rates 2. Press and release
  // together must write once.
  rating->MouseDown(mbLeft, {}, TPoint(7, 2));
  rating->MouseUp(mbLeft, {}, TPoint(7, 2));
  EXPECT_EQ(source->Service->Sets, 1);
  EXPECT_EQ(source->Service->Value, 2);
  // The rating goes first, while the source it is linked to still exists.
  Free(rating);
  Free(source);
}

// The frame each pixel of the middle row shows.
String ShownFrames(TZSERating* Rating) {
  const Integer w = Rating->GetWidth();
  TZSERenderBuffer* b = TZSERenderBuffer::New(w, 4);
  b->Reset();
  Rating->PaintTo(b);
  String frames;
  // Frame 10 comes out as ':', the character after '9'. A value of 4.6 rounds to 5, and the
  // alternate look adds 5.
  for (Integer x = 0; x < w; ++x) frames += Char(u'0' + b->GetColors()[2 * w + x].R / 10);
  Free(b);
  return frames;
}

TEST(Rating, FramesByLayoutAlternateFlagAndEngine) {
  const struct {
    TZSERatingSkinLayout Layout;
    TZSECompatibilityMode Mode;
    Integer Frames;
    Single Value;
    bool Alternate;
    const Char* Shown;
  } cases[] = {
      // One picture per rating, five further on for the alternate look.
      {rslStatesAndValues, cmv500, 11, 3, false, u"3333"},
      {rslStatesAndValues, cmv500, 11, 3, true, u"8888"},
      {rslStatesAndValues, cmv500, 11, 4.6f, true, u"::::"},  // rounded: frame 10
      {rslStatesAndValues, cmv300, 11, 0, true, u"5555"},     // the alternate look needs no engine version
      // Stars: the alternate look fills with frame 2 from the 3.5 engine on.
      {rslStates, cmv350, 4, 2, true, u"22222222000000000000"},
      {rslStates, cmv300, 4, 2, true, u"11111111000000000000"},
      {rslStates, cmv500, 4, 2, false, u"11111111000000000000"},
      // The rest of a partly filled star: frame 3 from the 4.0 engine on, with a fourth frame.
      {rslStates, cmv400, 4, 3.5f, false, u"11111111111111330000"},
      {rslStates, cmv400, 4, 3.5f, true, u"22222222222222330000"},
      {rslStates, cmv350, 4, 3.5f, false, u"11111111111111000000"},
      {rslStates, cmv500, 3, 3.5f, false, u"11111111111111000000"},
  };
  TRatingSource* source = Create<TRatingSource>(nullptr);
  TZSERating* rating = Create<TZSERating>(nullptr);
  rating->GetBindings()->AddLink(source, u"Rating", u"DisplayValue");
  TZSESkinManifest* manifest = Create<TZSESkinManifest>();
  TZSESkinManifest::SetCurrent(manifest);
  // The control and source are shared by all rows, so each pass sets every input again.
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Shown));
    manifest->SetCompatibilityMode(c.Mode);
    SetFlatFrames(rating->GetSkin(), c.Frames);
    rating->SetSkinLayout(c.Layout);
    source->Service->Value = c.Value;
    source->Service->Alternate = c.Alternate;
    rating->DisplayValueChanged();
    // The minimum width is read only after the layout and frames are in place: 4 for a single
    // picture, 20 for five stars.
    rating->SetBounds(TRect(0, 0, rating->GetSizeLimits().MinWidth, 4));
    EXPECT_EQ(ShownFrames(rating), c.Shown);
  }
  // The current manifest is global state, so it is cleared before the object is freed and later
  // tests don't see a dangling pointer.
  TZSESkinManifest::SetCurrent(nullptr);
  Free(manifest);
  Free(rating);
  Free(source);
}

TEST(Rating, AClickWithAnActionBoundRunsTheActionOnly) {
  TRatingSource* source = Create<TRatingSource>(nullptr);
  ctltest::TTestSource* actions = Create<ctltest::TTestSource>(nullptr);
  TZSERating* rating = Create<TZSERating>(nullptr);
  SetFlatFrames(rating->GetSkin(), 4);
  rating->GetBindings()->AddLink(source, u"Rating", u"DisplayValue");
  rating->GetBindings()->AddLink(actions, u"Click", u"Action");
  rating->SetBounds(TRect(0, 0, 20, 4));
  rating->MouseDown(mbLeft, {}, TPoint(7, 2));
  rating->MouseUp(mbLeft, {}, TPoint(7, 2));
  EXPECT_EQ(actions->Click().Runs, 1);
  // The same click writes a rating of 2 when no action is linked; here the value must stay
  // untouched.
  EXPECT_EQ(source->Service->Sets, 0);
  Free(rating);
  Free(actions);
  Free(source);
}

}  // namespace
