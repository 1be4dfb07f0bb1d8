// Slider hints, the wheel hint's lifetime and the masked knob.

#include "ControlsTestForm.h"

#include "zse/controls/ZSE.Controls.Sliders.h"

namespace {

using namespace ctltest;

// A slider service whose values read "<value>%", with a default of 50.
class TTextSliderService : public TZCLUnknownObject, public IZSEBindingServiceActionSlider {
  ZCL_CLASS(TTextSliderService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceActionSlider)
 public:
  Single Position = 20;
  String GetValueText(Single Value) override { return IntToStr(Integer(Value)) + u"%"; }
  bool GetImmediateChanging() override { return true; }
  Single GetPosition() override { return Position; }
  bool GetDefaultPosition(Single& Value) override {
    Value = 50;
    return true;
  }
  Single GetStep() override { return 10; }
  void SetPosition(Single Value) override { Position = Value; }
};

class TTextSliderSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TTextSliderSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TTextSliderSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Volume", Service);
  }
  ~TTextSliderSource() override { Free(GetProvider()); }
  TTextSliderService* Service = new TTextSliderService();  // owned by the provider
};

struct SliderHints : ::testing::Test {
  TTextSliderSource* Source = nullptr;
  TZSESlider* Slider = nullptr;
  void SetUp() override {
    Source = Create<TTextSliderSource>(nullptr);
    Slider = Create<TZSESlider>(nullptr);
    Slider->GetBindings()->AddLink(Source, u"Volume", u"Action");
    Slider->ReadService(true);
    Slider->SetBounds(TRect(0, 0, 100, 10));
  }
  void TearDown() override {
    Free(Slider);
    Free(Source);
  }
};

TEST_F(SliderHints, TheValueUnderThePointAndTheDefault) {
  TZSEHintData data;
  Slider->GetHint(TPoint(30, 5), data);
  EXPECT_EQ(data.Text, u"30%");
  EXPECT_EQ(data.ContextActionText, u"50%");
  // An own hint wins over the value.
  Slider->SetHint(u"Volume");
  data = TZSEHintData();
  Slider->GetHint(TPoint(30, 5), data);
  EXPECT_EQ(data.Text, u"Volume");
  EXPECT_EQ(Slider->GetCursor(), crHandPoint);
}

TEST_F(SliderHints, TheWheelHintGoesHalfASecondAfterTheLastNotch) {
  Slider->MouseWheel({}, true);
  EXPECT_FLOAT_EQ(Source->Service->Position, 30);  // 20 + one step, not snapped to 50
  EXPECT_TRUE(Slider->IsWheelHintVisible());
  Headless::Advance(300);
  Slider->MouseWheel({}, true);
  Headless::Advance(450);
  EXPECT_TRUE(Slider->IsWheelHintVisible());
  Headless::Advance(60);
  EXPECT_FALSE(Slider->IsWheelHintVisible());
  // A later notch shows it again and it goes again.
  Slider->MouseWheel({}, true);
  EXPECT_TRUE(Slider->IsWheelHintVisible());
  Headless::Advance(510);
  EXPECT_FALSE(Slider->IsWheelHintVisible());
  // A press hides it at once.
  Slider->MouseWheel({}, false);
  Slider->MouseDown(mbLeft, {}, TPoint(50, 5));
  EXPECT_FALSE(Slider->IsWheelHintVisible());
  Slider->MouseUp(mbLeft, {}, TPoint(50, 5));
}

// Two picture frames and a mask: white on the left half, black on the right, its top row
// transparent.
void SetKnob(TZSETexture* Texture) {
  SetFrames(Texture, 3, 10, 10, [](Integer F, Integer X, Integer Y) {
    if (F < 2) return TZCLPixel32{255, 0, Byte(F * 10), 255};
    if (Y == 0) return TZCLPixel32{0, 0, 0, 0};
    const Byte level = X < 5 ? 255 : 0;
    return TZCLPixel32{level, level, level, 255};
  });
}

TEST(SliderMasked, ValuesFromTheMaskAndFramesFromValues) {
  auto* knob = Create<TZSESliderMasked>(nullptr);
  SetKnob(knob->GetSkin());
  knob->SetBounds(TRect(0, 0, 10, 10));
  EXPECT_EQ(knob->GetAnimationFrameCount(), 2);
  EXPECT_EQ(knob->GetMaskFrameIndex(), 2);
  const std::pair<Single, Integer> frames[] = {{0, 0}, {49, 0}, {50, 1}, {100, 1}};
  for (auto [v, f] : frames) EXPECT_EQ(knob->FrameFromValue(v), f) << v;
  EXPECT_EQ(knob->GetSizeLimits().MaxWidth, 10);

  const struct {
    TPoint P;
    Single Value;
  } cases[] = {
      {TPoint(2, 5), 100},
      {TPoint(8, 5), 0},
      {TPoint(2, 0), 100},   // the transparent row is passed on the way to the centre
      {TPoint(-40, 5), 100},  // from outside the frame
  };
  for (const auto& c : cases) {
    Single value = -1;
    EXPECT_TRUE(knob->PositionFromPoint(c.P.X, c.P.Y, value)) << c.P.X << "," << c.P.Y;
    EXPECT_FLOAT_EQ(value, c.Value) << c.P.X << "," << c.P.Y;
  }
  knob->SetFlipHorizontally(true);
  Single value = -1;
  EXPECT_TRUE(knob->PositionFromPoint(2, 5, value));
  EXPECT_FLOAT_EQ(value, 0);
  knob->SetFlipHorizontally(false);

  // While dragging, a jump of 50 or more is refused.
  knob->MouseDown(mbLeft, {}, TPoint(2, 5));
  EXPECT_FLOAT_EQ(knob->GetTrackedPosition(), 100);
  EXPECT_FALSE(knob->PositionFromPoint(8, 5, value));
  knob->MouseUp(mbLeft, {}, TPoint(2, 5));
  Free(knob);
}

}  // namespace
