/*
 * Tests the digit, time, state, equalizer and blurred glass displays, from their plain helper
 * functions up to painted controls. Painted digits and states use a strip whose red value encodes
 * the frame number, so one pixel names the frame drawn. The equalizer tests begin with the static
 * geometry and then drag on a control linked to a fake service, whose bands and preamp they read
 * and write directly. A drag runs from MouseDown, which starts tracking, through MouseMove, which
 * sets a band, to MouseUp, which removes the hint.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ControlsTestForm.h"
#include "zse/controls/ZSE.Controls.Displays.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

#include "zse/engine/ZSE.Layout.Containers.h"

namespace {

// Short text is padded with blanks on the left. Text that is too long first loses its sign, so
// "-123" fits as "123"; if it is still too long it is cut and its last cell becomes a dash, so
// "1234" gives "12-". Zero digits leave the text as it is.
TEST(Displays, DigitsText) {
  const struct {
    String Text;
    Integer Digits;
    String Expected;
  } cases[] = {
      {u"1234", 3, u"12-"}, {u"-12", 3, u"-12"}, {u"-123", 3, u"123"}, {u"+123", 3, u"123"},
      {u"5", 3, u"  5"},    {u"", 2, u"  "},      {u"77", 1, u"-"},    {u"7", 0, u"7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZSEFitDigitsText(c.Text, c.Digits), c.Expected) << c.Digits << " " << c.Text.size();
  // These numbers are the order of frames a digit skin must have: ten digits, colon, dash, blank.
  // An unknown character falls back to frame 0.
  const std::pair<Char, Integer> frames[] = {{u'0', 0}, {u'9', 9}, {u':', 10}, {u'-', 11}, {u' ', 12}, {u'a', 0}};
  for (auto [c, frame] : frames) EXPECT_EQ(ZSEDigitFrameIndex(c), frame) << char(c);
}

// Hours appear only if the full form fits. 3725 s is 01:02:05 in 8 cells but 62:05 in 6. The
// negative time needs 9 cells with hours, so at 8 it falls back to minutes and is padded. 360000 s
// is 6000 minutes, too long for 5 cells, and ends in a dash.
TEST(Displays, TimeText) {
  const struct {
    Int64 Seconds;
    Integer Digits;
    bool HideDots;
    String Expected;
  } cases[] = {
      {3725, 6, false, u" 62:05"},  {3725, 8, false, u"01:02:05"}, {3725, 8, true, u"01 02 05"},
      {5, 5, false, u"00:05"},      {-65, 6, false, u"-01:05"},    {-3725, 8, false, u"  -62:05"},
      {-3725, 9, false, u"-01:02:05"}, {360000, 5, false, u"6000-"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZSEFormatTimeText(c.Seconds, c.Digits, c.HideDots), c.Expected) << c.Seconds;
}

TEST(Displays, BlurLevel) {
  // The radius is a tenth of the level, with halves rounded to the even number: 15 gives 2 and 25
  // gives 2 as well, while 35 gives 4.
  const std::pair<Integer, Integer> radii[] = {{0, 0}, {4, 0}, {5, 0}, {6, 1}, {15, 2}, {25, 2}, {35, 4}, {100, 10}};
  for (auto [level, radius] : radii) EXPECT_EQ(ZSEBlurRadius(level), radius) << level;
  TZSEBlurredGlass* glass = Create<TZSEBlurredGlass>(nullptr);
  EXPECT_EQ(glass->GetBackdropMargin(), 20);  // the filter's own radius until a level is set
  glass->SetBlurLevel(150);
  EXPECT_EQ(glass->GetBlurLevel(), 100);
  // 150 was clamped to 100 first, and the margin is the radius for that level.
  EXPECT_EQ(glass->GetBackdropMargin(), 10);
  glass->SetBlurLevel(-4);
  EXPECT_EQ(glass->GetBlurLevel(), 0);
  Free(glass);
}

TEST(Displays, EqualizerHints) {
  EXPECT_EQ(TZEPHEqualizerDisplaySubClass::BandHintText(3, 0), u"31Hz [3.00 dB]");
  EXPECT_EQ(TZEPHEqualizerDisplaySubClass::BandHintText(-1.5f, 11), u"1.4 kHz [-1.50 dB]");
  // A band index of -1 leaves out the frequency and keeps just the level.
  EXPECT_EQ(TZEPHEqualizerDisplaySubClass::BandHintText(15, -1), u"15.00 dB");
}

TEST(Displays, EqualizerEditing) {
  // 100 high with padding 8: h = 83, the top of the range at y 8, the bottom at 91.
  const TRect r(0, 0, 190, 100);
  // The value is the distance from the bottom over h: y = 50 gives (91 - 50) / 83 = 0.494. Points
  // outside are clamped, so x = 400 still means band 19 and y = -40 still means 1.
  const struct {
    TPoint P;
    Integer Band;
    Single Value;
  } cases[] = {
      {TPoint(0, 8), 0, 1.0f},     {TPoint(-50, -40), 0, 1.0f}, {TPoint(189, 91), 19, 0.0f}, {TPoint(180, 50), 18, 0.4939759f},
      {TPoint(400, 500), 19, 0.0f}, {TPoint(95, 49), 10, 0.5060241f},
  };
  for (const auto& c : cases) {
    Integer band = -1;
    Single value = -1;
    ASSERT_TRUE(TZEPHEqualizerDisplaySubClass::BandAt(r, 8, c.P, band, value));
    EXPECT_EQ(band, c.Band) << c.P.X;
    EXPECT_FLOAT_EQ(value, c.Value) << c.P.Y;
  }
  // No height left to edit in: no band changes, and no NaN is made.
  for (const TRect& flat : {TRect(0, 0, 190, 17), TRect(0, 0, 190, 1), TRect(0, 0, 190, 0), TRect(0, 0, 0, 100)}) {
    // A height of 17 leaves h = 17 - 16 - 1 = 0, which must not become a divisor. The -1 shows
    // whether a refused call wrote to the band.
    Integer band = -1;
    Single value = -1;
    EXPECT_FALSE(TZEPHEqualizerDisplaySubClass::BandAt(flat, 8, TPoint(10, 5), band, value)) << flat.Height();
    EXPECT_EQ(band, -1);
    EXPECT_FALSE(std::isnan(value));
  }
}

// With no service linked, a drag has nothing to read or set: the band reads 0 and no hint text
// appears.
TEST(Displays, EqualizerWithoutServiceIgnoresDrags) {
  TZSEEqualizerDisplay* eq = Create<TZSEEqualizerDisplay>(nullptr);
  eq->SetBounds(TRect(0, 0, 100, 10));
  eq->MouseDown(mbLeft, {}, TPoint(5, 5));
  eq->MouseMove({ssLeft}, TPoint(50, 2));
  EXPECT_EQ(eq->GetBandValue(3), 0);
  EXPECT_EQ(eq->GetTrackingHint(), u"");
  eq->MouseUp(mbLeft, {}, TPoint(50, 2));
  Free(eq);
}

TEST(Displays, DigitsAndStateWithoutData) {
  TZSEDigitsDisplay* digits = Create<TZSEDigitsDisplay>(nullptr);
  EXPECT_EQ(digits->GetDisplayText(), u"   ");
  digits->SetDigits(0);
  // The control raises 0 to 1, although ZSEFitDigitsText itself accepts 0.
  EXPECT_EQ(digits->GetDigits(), 1);
  EXPECT_EQ(digits->GetDisplayText(), u" ");
  Free(digits);
  TZSETimeDisplay* time = Create<TZSETimeDisplay>(nullptr);
  EXPECT_EQ(time->GetDigits(), 6);
  EXPECT_EQ(time->GetDisplayText(), u"      ");
  Free(time);
  // A texture without frames keeps the state at 0.
  TZSEStateDisplay* state = Create<TZSEStateDisplay>(nullptr);
  state->SetState(7);
  EXPECT_EQ(state->GetState(), 0);
  Free(state);
}

}  // namespace

namespace {

// Frame f of the strip is one flat colour: red f * 10, blue 255.
void SetFlatFrames(TZSETexture* Texture, Integer Frames, Integer Width, Integer Height) {
  ctltest::SetFrameStrip(Texture, Frames, Width, Height);
}

// Undoes the colouring of SetFlatFrames. An unpainted pixel also yields 0, so a test for an empty
// spot has to look at the alpha instead.
Integer FrameAt(TZCLDib* Dib, Integer X, Integer Y) { return Dib->GetColors()[Y * Dib->GetWidth() + X].R / 10; }

struct DisplayForm : ::testing::Test {
  TZSELayoutContainer* Container = nullptr;
  void SetUp() override {
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 60, 20));
  }
  void TearDown() override { Free(Container); }
  TZSERenderBuffer* Paint() {
    TZSERenderBuffer* buffer = TZSERenderBuffer::New(60, 20);
    buffer->Reset();
    Container->DrawContent(buffer, 1);
    return buffer;
  }
};

TEST_F(DisplayForm, DigitCellsAndStateFrames) {
  TZSEDigitsDisplay* digits = Create<TZSEDigitsDisplay>(nullptr);
  // Thirteen frames cover the indexes 0 to 12 that ZSEDigitFrameIndex can return.
  SetFlatFrames(digits->GetSkin(), 13, 4, 6);
  ASSERT_EQ(digits->GetSkin()->GetFrameCount(), 13);
  digits->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  digits->SetParent(Container);
  digits->SetDisplayText(u"12-");
  // Fixed size: three cells of one frame.
  EXPECT_EQ(digits->GetBounds(), TRect(0, 0, 12, 6));
  TZSERenderBuffer* b = Paint();
  // Cells are 4 wide and start at x = 0, 4 and 8, so these columns each fall inside one cell.
  EXPECT_EQ(FrameAt(b, 1, 2), 1);
  EXPECT_EQ(FrameAt(b, 5, 2), 2);
  EXPECT_EQ(FrameAt(b, 9, 2), 11);
  Free(b);
  digits->SetDisplayText(u"a :");
  digits->SetIndentBetweenDigits(2);
  // Three cells and two gaps: 3 * 4 + 2 * 2 = 16. The cells now start at 0, 6 and 12, and column 4
  // lies in the first gap.
  EXPECT_EQ(digits->GetBounds(), TRect(0, 0, 16, 6));
  b = Paint();
  EXPECT_EQ(FrameAt(b, 1, 2), 0);
  EXPECT_EQ(FrameAt(b, 7, 2), 12);
  EXPECT_EQ(b->GetColors()[2 * 60 + 4].A, 0);  // the indent stays clear
  EXPECT_EQ(FrameAt(b, 13, 2), 10);
  Free(b);

  TZSEStateDisplay* state = Create<TZSEStateDisplay>(nullptr);
  SetFlatFrames(state->GetSkin(), 4, 5, 5);
  state->GetPlaceInfo()->SetAnchors({akRight, akTop});
  state->GetPlaceInfo()->GetSize()->SetValue(TSize(5, 5));
  state->SetParent(Container);
  EXPECT_EQ(state->GetStates(), 4);
  state->SetState(7);
  // The state is clamped to the last of the four frames, 3.
  EXPECT_EQ(state->GetState(), 3);
  b = Paint();
  // Anchored to the right, the 5 wide control covers columns 55 to 59 of the 60.
  EXPECT_EQ(FrameAt(b, 57, 2), 3);
  Free(b);
}

}  // namespace

#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {

class TEqualizerService : public TZCLUnknownObject, public IZSEBindingServiceActionEqualizer {
  ZCL_CLASS(TEqualizerService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceActionEqualizer)
 public:
  Single Bands[20] = {};
  Single Preamp = 0;
  Single GetBand(Integer Index) override { return Bands[Index]; }
  Single GetPreamp() override { return Preamp; }
  // Stores the value in dB unchecked, so any limit a test sees was applied by the display.
  void SetBand(Integer Index, Single Value) override { Bands[Index] = Value; }
  void SetPreamp(Single Value) override { Preamp = Value; }
};

class TEqualizerSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TEqualizerSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  // The service exists before this body runs, as member initializers come first, and can be
  // registered at once.
  explicit TEqualizerSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Equalizer", Service);
  }
  ~TEqualizerSource() override { Free(GetProvider()); }
  TEqualizerService* Service = new TEqualizerService();  // owned by the provider
};

// Twenty points span 19 gaps, so a width of 190 puts them 10 apart and the last one exactly on the
// right edge. The value 0.5 lies at 91 - 41.5 = 49.5 and becomes row 49.
TEST(Displays, EqualizerCurvePoints) {
  Single values[20];
  for (Integer i = 0; i < 20; ++i) values[i] = i % 2 ? 1.0f : 0.0f;
  values[2] = 0.5f;
  const std::vector<TPoint> points = TZEPHEqualizerDisplaySubClass::CurvePoints(TRect(5, 0, 195, 100), 8, values, 20);
  ASSERT_EQ(points.size(), 20u);
  EXPECT_EQ(points[0], TPoint(5, 91));  // h = 83: value 0 at the bottom of the padded range
  EXPECT_EQ(points[1], TPoint(15, 8));
  EXPECT_EQ(points[2], TPoint(25, 49));
  EXPECT_EQ(points[19], TPoint(195, 8));
  // Two values mean "no colour" here: 0 and 0x00010203. The alpha does not decide it, since red
  // with zero alpha counts as set.
  EXPECT_FALSE(TZEPHEqualizerDisplaySubClass::IsColorSet(0x00010203));
  EXPECT_FALSE(TZEPHEqualizerDisplaySubClass::IsColorSet(0));
  EXPECT_TRUE(TZEPHEqualizerDisplaySubClass::IsColorSet(0x00FF0000));
}

struct EqualizerForm : ::testing::Test {
  TZSELayoutContainer* Container = nullptr;
  TZSEEqualizerDisplay* Eq = nullptr;
  void SetUp() override {
    Container = Create<TZSELayoutContainer>();
    Container->SetVisible(true);
    Container->SetBounds(TRect(0, 0, 200, 100));
    Eq = Create<TZSEEqualizerDisplay>(nullptr);
    // Anchored on all four sides, the control fills the container, so mouse points and buffer
    // pixels share coordinates.
    Eq->GetPlaceInfo()->SetAnchors({akLeft, akTop, akRight, akBottom});
    Eq->SetParent(Container);
  }
  void TearDown() override { Free(Container); }
  TZSERenderBuffer* Paint() {
    TZSERenderBuffer* buffer = TZSERenderBuffer::New(200, 100);
    buffer->Reset();
    Container->DrawContent(buffer, 1);
    return buffer;
  }
  static TZCLPixel32 At(TZCLDib* Dib, Integer X, Integer Y) { return Dib->GetColors()[Y * Dib->GetWidth() + X]; }
  // The strongest red on column X between rows From and To.
  static Integer RowOfRed(TZCLDib* Dib, Integer X) {
    // The strict comparison keeps the topmost row among equals, and -1 means the column holds no
    // red.
    Integer best = -1, red = 0;
    for (Integer y = 0; y < Dib->GetHeight(); ++y)
      if (At(Dib, X, y).R > red) red = At(Dib, X, y).R, best = y;
    return best;
  }
};

TEST_F(EqualizerForm, DraggingSetsTheBandsThroughTheHeldServiceAndClamps) {
  TEqualizerSource* source = Create<TEqualizerSource>(nullptr);
  Eq->GetBindings()->AddLink(source, u"Equalizer", u"Action");
  ASSERT_NE(Eq->GetEqualizerService(), nullptr);
  // The press only starts tracking: a plain click sets no band.
  Eq->MouseDown(mbLeft, {}, TPoint(0, -50));
  EXPECT_TRUE(Eq->GetPainter()->IsTracking());
  EXPECT_FLOAT_EQ(source->Service->Bands[0], 0);
  EXPECT_EQ(Eq->GetTrackingHint(), u"");
  // Far above the top: band 0 at +15 dB; far below the bottom: band 19 at -15 dB.
  Eq->MouseMove({ssLeft}, TPoint(0, -50));
  // The display turns the position into dB: 1 at the top of the range becomes +15, and 0 at the
  // bottom becomes -15.
  EXPECT_FLOAT_EQ(source->Service->Bands[0], 15);
  EXPECT_EQ(Eq->GetTrackingHint(), u"31Hz [15.00 dB]");
  ASSERT_NE(Eq->GetPainter()->GetHintWindow(), nullptr);
  Eq->MouseMove({ssLeft}, TPoint(199, 500));
  EXPECT_FLOAT_EQ(source->Service->Bands[19], -15);
  Eq->MouseUp(mbLeft, {}, TPoint(199, 500));
  EXPECT_EQ(Eq->GetTrackingHint(), u"");
  EXPECT_EQ(Eq->GetPainter()->GetHintWindow(), nullptr);
  // The held service goes with its provider.
  Free(source);
  EXPECT_EQ(Eq->GetEqualizerService(), nullptr);
  EXPECT_EQ(Eq->GetBandValue(0), 0);
}

TEST_F(EqualizerForm, FlatCurveAtTheBottomAndPreampLine) {
  ASSERT_EQ(Eq->GetCurveRect(), TRect(0, 0, 200, 100));
  Eq->SetColorCurve(0xFFFF0000);
  Eq->SetColorPreamp(0);
  TZSERenderBuffer* b = Paint();
  // Without a service a band sits at position 0, the bottom row, and not at 0 dB, which lies
  // inside the range.
  EXPECT_NEAR(RowOfRed(b, 100), 91, 1);  // no service: every band at 0
  EXPECT_EQ(At(b, 100, 50).A, 0);
  Free(b);

  TEqualizerSource* source = Create<TEqualizerSource>(nullptr);
  Eq->GetBindings()->AddLink(source, u"Equalizer", u"Action");
  // The fields are written without telling the display, so the next paint must fetch the values
  // from the service again.
  for (Single& band : source->Service->Bands) band = 15;
  source->Service->Preamp = 15;
  // Curve and preamp line take turns being red, with the other one off, so RowOfRed can find just
  // one of them.
  Eq->SetColorCurve(0);
  Eq->SetColorPreamp(0xFFFF0000);
  b = Paint();
  EXPECT_NEAR(RowOfRed(b, 100), 91, 1);  // +15 dB preamp: the bottom of the range
  Free(b);
  Eq->SetColorPreamp(0);
  Eq->SetColorCurve(0xFFFF0000);
  b = Paint();
  EXPECT_NEAR(RowOfRed(b, 100), 8, 1);  // every band at +15 dB: the top
  Free(b);

  // Areas above and below the curve, each with its own colour.
  for (Single& band : source->Service->Bands) band = 0;
  // At 0 dB the curve runs between rows 20 and 80, so the two sampled rows lie on different sides
  // of it.
  Eq->SetColorCurveArea1(0xFF0000FF);
  Eq->SetColorCurveArea2(0xFF00FF00);
  b = Paint();
  EXPECT_EQ(At(b, 100, 20).B, 255);
  EXPECT_EQ(At(b, 100, 80).G, 255);
  EXPECT_EQ(At(b, 100, 80).B, 0);
  Free(b);
  // An unset colour switches off the upper area alone; the lower one keeps its fill.
  Eq->SetColorCurveArea1(0x00010203);
  b = Paint();
  EXPECT_EQ(At(b, 100, 20).B, 0);
  EXPECT_EQ(At(b, 100, 80).G, 255);
  Free(b);
  Free(source);
}

}  // namespace
