/*
 * Checks how a slider turns pixels into a percentage and passes it to the service it is bound to.
 * Two mapping functions are tested on their own; the fixture then links a real slider to a
 * recording service through a source's provider, so mouse and setter calls on the control show up
 * as the service's Position. The last test skips the control and puts the slider adapter over the
 * same class in its role as a scroll service.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zse/controls/ZSE.Controls.Sliders.h"
#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {

TEST(Sliders, TrackMapping) {
  // The expected values fit (P - S/2) / (L - S) * 100, limited to 0..100: for 55, 100, 10 that is
  // 50 / 90 = 55.56. With S equal to or above L nothing is left to divide by, and the result is 0.
  const struct {
    Integer P, L, S;
    Single Expected;
  } cases[] = {{50, 100, 0, 50}, {-5, 100, 10, 0}, {200, 100, 10, 100}, {55, 100, 10, 55.555557f},
               {30, 40, 40, 0},  {30, 40, 50, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ZSESliderMap(c.P, c.L, c.S), c.Expected) << c.P << " " << c.L;
  // Lengths go down to whole segments, so 10 in steps of 4 gives 8 and 3 gives 0; a step of zero
  // or less leaves the length alone.
  const std::tuple<Integer, Integer, Integer> segments[] = {{10, 4, 8}, {10, 0, 10}, {3, 4, 0}, {12, 4, 12}, {10, -2, 10}};
  for (auto [length, s, expected] : segments) EXPECT_EQ(ZSESliderSegmented(length, s), expected) << length << "/" << s;
}

// The two SetPosition overloads differ only in Single against Integer& and write separate fields;
// Sets counts the slider one alone.
class TSliderService : public TZCLUnknownObject, public IZSEBindingServiceActionSlider, public IZSEBindingServiceActionScroll {
  ZCL_CLASS(TSliderService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceActionSlider, IZSEBindingServiceActionScroll)
 public:
  Single Position = 0;
  Integer Sets = 0;
  bool Live = false;
  String GetValueText(Single Value) override { return String(); }
  bool GetImmediateChanging() override { return Live; }
  Single GetPosition() override { return Position; }
  bool GetDefaultPosition(Single& Value) override {
    Value = 50;
    return true;
  }
  Single GetStep() override { return 1; }
  void SetPosition(Single Value) override {
    Position = Value;
    ++Sets;
  }
  // As a scroll service: 0..109 with a page of 10.
  Integer ScrollPosition = 50;
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step, Integer& Pos) override {
    Max = 109, Min = 0, Page = 10, Step = 1, Pos = ScrollPosition;
  }
  void SetPosition(Integer& Value) override { ScrollPosition = Value; }
};

class TSliderSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TSliderSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TSliderSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    // Service is set already: its member initializer runs before the constructor body, although it
    // is declared further down.
    GetProvider()->RegisterService(u"Volume", Service);
  }
  ~TSliderSource() override { Free(GetProvider()); }
  TSliderService* Service = new TSliderService();  // owned by the provider
};

struct SliderFixture : ::testing::Test {
  TSliderSource* Source = nullptr;
  TZSESlider* Control = nullptr;
  void SetUp() override {
    Source = Create<TSliderSource>(nullptr);
    Control = Create<TZSESlider>(nullptr);
    Control->GetBindings()->AddLink(Source, u"Volume", u"Action");
    Control->ReadService(true);
    // At 100 pixels wide, x equals the percentage.
    Control->SetBounds(TRect(0, 0, 100, 10));
  }
  void TearDown() override {
    Free(Control);
    Free(Source);
  }
  TSliderService& Service() { return *Source->Service; }
};

using Slider = SliderFixture;

TEST_F(Slider, PositionIsClampedAndPassedOnce) {
  ASSERT_NE(Control->GetService(), nullptr);
  const std::pair<Single, Single> cases[] = {
      {150, 100}, {-3, 0}, {std::numeric_limits<Single>::quiet_NaN(), 0}, {42.5f, 42.5f}};
  for (auto [value, expected] : cases) {
    // Written past the setter, so Sets stays put and each case, NaN included, has to replace the
    // 7.
    Service().Position = 7;
    Control->SetPosition(value);
    EXPECT_EQ(Service().Position, expected) << value;
  }
  // The last case left 42.5 in the service; setting it again must not reach the service.
  const Integer sets = Service().Sets;
  Control->SetPosition(42.5f);
  EXPECT_EQ(Service().Sets, sets);
}

TEST_F(Slider, DragsSnapToTheDefaultButTheWheelDoesNot) {
  const std::pair<Integer, Single> drops[] = {{46, 50}, {54, 50}, {44, 44}, {56, 56}};
  for (auto [x, expected] : drops) {
    Control->MouseDown(mbLeft, {}, TPoint(x, 5));
    EXPECT_TRUE(Control->GetTracking());
    Control->MouseUp(mbLeft, {}, TPoint(x, 5));
    EXPECT_FALSE(Control->GetTracking());
    EXPECT_EQ(Service().Position, expected) << x;
  }
  // 48 is close enough to 50 for a drag to snap, yet one wheel step of 1 must give 49.
  Service().Position = 48;
  Control->MouseWheel({}, true);
  EXPECT_EQ(Service().Position, 49);
  // A right click restores the default.
  Control->MouseDown(mbRight, {}, TPoint(5, 5));
  Control->MouseUp(mbRight, {}, TPoint(5, 5));
  EXPECT_EQ(Service().Position, 50);
}

TEST_F(Slider, SegmentedProgress) {
  Control->SetBounds(TRect(0, 0, 20, 4));
  Control->SetColor(0xFF0000FF);
  Control->SetColorProgress(0xFFFF0000);
  Service().Position = 50;  // the progress ends 10 pixels in
  Control->SetSegmentation(4);
  TZSERenderBuffer* b = TZSERenderBuffer::New(20, 4);
  b->Reset();
  Control->PaintTo(b);
  // Index 20 + x is row 1 of a buffer 20 wide. Ten pixels of progress hold two whole segments of
  // 4, so red ends at x 7.
  EXPECT_EQ(b->GetColors()[20 + 7].R, 255);
  EXPECT_EQ(b->GetColors()[20 + 8].B, 255);
  EXPECT_EQ(b->GetColors()[20 + 8].R, 0);
  Free(b);
}

TEST(SliderScrollAdapter, PresentsTheScrollableRangeInPercent) {
  TSliderService* scroll = new TSliderService();
  {
    // The inner block releases the adapter before the service beneath it is freed.
    IPtr<IZSEBindingServiceActionSlider> adapter(
        Create<TZSEBindingActionScrollToSliderAdapter>(IPtr<IZSEBindingServiceActionScroll>(scroll)));
    // The highest reachable position is 109 - 10 + 1 = 100, so 50 reads as 50 percent.
    EXPECT_FLOAT_EQ(adapter->GetPosition(), 50);
    EXPECT_FLOAT_EQ(adapter->GetStep(), 1);
    adapter->SetPosition(25);
    EXPECT_EQ(scroll->ScrollPosition, 25);
    Single def = 0;
    EXPECT_FALSE(adapter->GetDefaultPosition(def));
  }
  Free(scroll);
}

}  // namespace
