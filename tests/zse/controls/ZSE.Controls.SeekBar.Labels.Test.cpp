// The seek bar's text labels and waveform.

#include "ControlsTestForm.h"
#include "zse/controls/ZSE.Controls.SeekBar.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"

#include "zcl/ui/ZCL.UI.Resources.h"

namespace {

// In these cases a percent sign makes a template dynamic only when a letter follows it directly,
// so "50 %" and a lone "%" stay static. An empty template does not count as static.
TEST(SeekBarLabels, StaticTemplates) {
  const std::pair<String, bool> cases[] = {{u"Duration", true}, {u"50 %", true}, {u"100%", true}, {u"", false},
                                           {u"%time(HMS;:;Z)", false}, {u"left %v", false}, {u"%", true}};
  for (const auto& [t, expected] : cases) EXPECT_EQ(ZSEIsStaticLabelTemplate(t), expected) << t.size();
}

// Each case cuts holes out of a 20 by 10 rectangle of area 200. The hole over the edge overlaps it
// by 5 by 5, leaving 175; the limit keeps 5 by 10 and the hole takes 10 of those 50, leaving 40.
TEST(SeekBarLabels, SubtractingRects) {
  const TRect limit(0, 0, 5, 10);
  const struct {
    const char* Name;
    std::vector<TRect> Holes;
    const TRect* Limit;
    Integer Area;
  } cases[] = {
      {"no holes", {}, nullptr, 200},
      {"a hole inside", {TRect(5, 2, 8, 4)}, nullptr, 194},
      {"a hole over an edge", {TRect(-5, -5, 5, 5)}, nullptr, 175},
      {"two holes", {TRect(0, 0, 10, 10), TRect(10, 0, 20, 10)}, nullptr, 0},
      {"limited", {TRect(2, 0, 3, 10)}, &limit, 40},
  };
  for (const auto& c : cases) {
    Integer area = 0;
    const std::vector<TRect> pieces = ZSESubtractRects({TRect(0, 0, 20, 10)}, c.Holes, c.Limit);
    // Overlapping pieces would be counted twice here and raise the sum.
    for (const TRect& p : pieces) area += p.Width() * p.Height();
    EXPECT_EQ(area, c.Area) << c.Name;
    for (const TRect& p : pieces)
      for (const TRect& h : c.Holes) EXPECT_TRUE(!p.IntersectsWith(h) || p.IsEmpty()) << c.Name;
  }
}

// "Wave" gives one rectangle over its whole area; "Elapsed" the text "1:05".
class TWaveService : public TZCLUnknownObject, public IZSEBindingServiceDataRegion, public IZSEBindingServiceDataText {
  ZCL_CLASS(TWaveService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataRegion, IZSEBindingServiceDataText)
 public:
  Integer Requests = 0;
  // Makes a new object on each call and keeps no pointer to it. The counter lets a test see
  // whether the bar asks again or reuses what it has.
  TObject* GetData(const TRect& R, Integer) override {
    ++Requests;
    auto* data = Create<TZCLRegionData>(1);
    data->GetRects()[0] = R;
    return data;
  }
  String GetTextValue() override { return u"1:05"; }
};

class TWaveSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TWaveSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TWaveSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Wave", Service);
  }
  ~TWaveSource() override { Free(GetProvider()); }
  TWaveService* Service = new TWaveService();  // owned by the provider
};

// One service is linked twice, for the waveform and for the first value's text, so a single source
// feeds both. TearDown frees the bar before the source it is linked to.
struct SeekBarWave : ::testing::Test {
  TWaveSource* Source = nullptr;
  TZSESeekBar* Bar = nullptr;
  void SetUp() override {
    Source = Create<TWaveSource>(nullptr);
    Bar = Create<TZSESeekBar>(nullptr);
    Bar->SetBounds(TRect(0, 0, 200, 30));
    Bar->GetBindings()->AddLink(Source, u"Wave", u"Waveform");
    Bar->GetBindings()->AddLink(Source, u"Wave", u"DisplayValue1");
    Bar->GetWaveform()->GetColorAt(0)->SetValue(0xFF00FF00);
  }
  void TearDown() override {
    Free(Bar);
    Free(Source);
  }
  // Packs a pixel as 0xAARRGGBB for comparison with the colours set. The casts to uint32_t come
  // before the shifts, as a byte promoted to int could overflow when shifted by 24.
  uint32_t PixelAt(TZCLDib* B, Integer X, Integer Y) {
    const TZCLPixel32 p = B->GetColors()[Y * B->GetWidth() + X];
    return uint32_t(p.A) << 24 | uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | p.B;
  }
  // The buffer is cleared first, so a pixel with alpha 0 was not painted. The caller frees it.
  TZSERenderBuffer* Paint() {
    TZSERenderBuffer* b = TZSERenderBuffer::New(200, 30);
    b->Reset();
    Bar->PaintTo(b);
    return b;
  }
};

TEST_F(SeekBarWave, LabelsArePlacedAndHiddenByAFontWithoutColour) {
  TZSESliderTextLabels* labels = Bar->GetTextLabels();
  labels->SetTemplate2(u"Duration");
  labels->GetOffsets()->SetValue(TRect(4, 0, 6, 0));
  EXPECT_TRUE(Bar->GetLabelRect(0).IsEmpty());  // the font has no colour yet
  labels->GetFont(0)->SetColor(0xFFFFFFFF);
  EXPECT_EQ(Bar->GetLabelText(0), u"1:05");  // formatted from "DisplayValue1"
  EXPECT_EQ(Bar->GetLabelText(1), u"Duration");
  const TRect first = Bar->GetLabelRect(0), second = Bar->GetLabelRect(1);
  EXPECT_EQ(first.Left, 4);
  // The right offset of 6 puts the second label's edge at 200 - 6 = 194.
  EXPECT_EQ(second.Right, 194);
  EXPECT_NEAR(first.Top + first.Bottom, 30, 1);  // vertically centred
  EXPECT_FALSE(second.IsEmpty());
  // Font 0 decides for both labels: without its colour the second one disappears too.
  labels->GetFont(0)->SetColor(claDefault);
  EXPECT_TRUE(Bar->GetLabelRect(1).IsEmpty());
}

TEST_F(SeekBarWave, TheWaveformLeavesAMarginAroundTheLabels) {
  Bar->GetTextLabels()->GetFont(0)->SetColor(0xFFFFFFFF);
  const TRect label = Bar->GetLabelRect(0);
  ASSERT_FALSE(label.IsEmpty());
  TZSERenderBuffer* b = Paint();
  EXPECT_EQ(PixelAt(b, 150, 15), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(b, label.Right + 2, label.Top) >> 24, 0u);  // inside the 3-pixel margin
  // Right is exclusive, so the margin covers Right to Right + 2 and the wave starts again at Right
  // + 3.
  EXPECT_EQ(PixelAt(b, label.Right + 3, label.Top), 0xFF00FF00u);
  Free(b);
  // An overlay colour fills the margin box instead; the waveform is not cut.
  Bar->GetTextLabels()->GetOverlayColor()->SetValue(0xFF0000FF);
  b = Paint();
  EXPECT_EQ(PixelAt(b, label.Right + 2, label.Top), 0xFF0000FFu);
  Free(b);
  // The region is asked for once and kept until the bounds change.
  EXPECT_EQ(Source->Service->Requests, 1);
  Bar->SetBounds(TRect(0, 0, 180, 30));
  Free(Paint());
  EXPECT_EQ(Source->Service->Requests, 2);
}

// A marker at 5 % and no selection.
class TMarkService : public TZCLUnknownObject, public IZSEBindingServiceDataRange, public IZSEBindingServiceDataMarkers {
  ZCL_CLASS(TMarkService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataRange, IZSEBindingServiceDataMarkers)
 public:
  bool GetRange(Single&, Single&) override { return false; }
  String GetMarkerHint(Integer) override { return String(); }
  bool GetMarkers(std::vector<Single>& Positions) override {
    Positions = {5};
    return true;
  }
};

TEST_F(SeekBarWave, TheMarkersWaveformLeavesAnOverlaidLabelAlone) {
  Source->GetProvider()->RegisterService(u"Marks", new TMarkService());
  Bar->GetBindings()->AddLink(Source, u"Marks", u"Seleciton");
  Bar->GetWaveform()->GetColorAt(2)->SetValue(0xFFFF0000);
  Bar->GetTextLabels()->GetFont(0)->SetColor(0xFFFFFFFF);
  Bar->GetTextLabels()->GetOverlayColor()->SetValue(0xFF0000FF);
  Bar->RecalculateSelection();
  const TRect label = Bar->GetLabelRect(0);
  ASSERT_EQ(Bar->GetMarkerRects().size(), 1u);
  const TRect marker = Bar->GetMarkerRects()[0];
  // The marker at 5 % of 200 pixels lies around x = 10. It has to fall within the label and its
  // margin, or the two pixel checks below would not compare box and wave in the same column.
  ASSERT_TRUE(marker.Left >= label.Left && marker.Right <= label.Right + 3) << marker.Left << " " << label.Right;
  TZSERenderBuffer* b = Paint();
  // Two rows above the label is still within the 3-pixel margin.
  EXPECT_EQ(PixelAt(b, marker.Left, label.Top - 2), 0xFF0000FFu);  // the overlay box, not the marker's wave
  EXPECT_EQ(PixelAt(b, marker.Left, 1), 0xFFFF0000u);               // outside the box the marker's wave shows
  Free(b);
}

}  // namespace
