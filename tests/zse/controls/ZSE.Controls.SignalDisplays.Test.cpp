/*
 * Checks displays that draw audio data or a visualization: spectrum bars, a waveform, a
 * spectrogram and a display for a bound visual service. The first fixture holds one zeroed data
 * block which a test fills and hands to a display; results are read from getters or from painted
 * pixels. A second fixture adds a visual service that draws a plain colour and a red skin picture,
 * so the colour tells which is shown. It links them with animations off, and the tests that need
 * animations switch them on. The last tests use a form to check the window handle and the image
 * size.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "ControlsTestForm.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/providers/ZSE.Providers.Visuals.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

struct SignalForm : ctltest::LayoutForm<200, 100> {
  std::unique_ptr<TZEPHVisualData> Data = std::make_unique<TZEPHVisualData>();
  void SetUp() override {
    LayoutForm::SetUp();
    *Data = TZEPHVisualData{};
  }
  // Gives every bin of every channel the same value. Reserved set to 0 marks the frame as carrying
  // no data, which changes how fast the spectrum's bars fall.
  void Fill(Word Value, bool HasData = true) {
    for (auto& row : Data->LogarithmicSpectrum)
      for (Word& bin : row) bin = Value;
    Data->Reserved = HasData ? 1 : 0;
  }
  static TZCLPixel32 At(TZCLDib* Dib, Integer X, Integer Y) { return Dib->GetColors()[Y * Dib->GetWidth() + X]; }
};

TEST_F(SignalForm, SpectrumSettingsAndLayout) {
  TZSESpectrumDisplay* s = Add<TZSESpectrumDisplay>(100, 50);
  s->SetColumnsIndent(25);
  EXPECT_EQ(s->GetColumnsIndent(), 10);
  s->SetColumnsCount(300);
  EXPECT_EQ(s->GetColumnsCount(), 255);
  s->SetPeakLimitsSegmentation(0);
  EXPECT_EQ(s->GetPeakLimitsSegmentation(), 1);
  s->SetPeakColumnsSegmentation(500);
  EXPECT_EQ(s->GetPeakColumnsSegmentation(), 100);

  s->SetColumnsIndent(1);
  s->SetColumnsCount(30);
  // 100 pixels over 30 columns give a step of 3, rounded down, and the indent of 1 leaves a bar 2
  // wide.
  EXPECT_EQ(s->GetColumnStep(), 3);
  EXPECT_EQ(s->GetColumnWidth(), 2);
  EXPECT_EQ(s->GetColumns(), 30);
  // Bands are the borders of the columns, so 30 columns have 31 of them, from 0 to 255 without
  // going back.
  EXPECT_EQ(s->GetBand(0), 0);
  EXPECT_EQ(s->GetBand(30), 255);
  for (Integer i = 1; i < 30; ++i) EXPECT_GE(s->GetBand(i), s->GetBand(i - 1)) << i;
  // Older skins fill the width with as many columns of that step as fit.
  Manifest->SetCompatibilityMode(cmv300);
  s->SetColumnsCount(30);
  EXPECT_EQ(s->GetColumnStep(), 3);
  EXPECT_EQ(s->GetColumns(), 33);
  EXPECT_EQ(s->GetColumnsCount(), 30);
  s->SetColumnsCount(0);
  EXPECT_EQ(s->GetColumns(), 0);
  EXPECT_FALSE(s->ProcessFrame(*Data));
}

TEST_F(SignalForm, SpectrumBarsFallAndPeaksDecay) {
  TZSESpectrumDisplay* s = Add<TZSESpectrumDisplay>(20, 100);
  s->SetColumnsCount(2);
  Fill(65535);
  EXPECT_TRUE(s->ProcessFrame(*Data));
  EXPECT_EQ(s->GetHeightOf(0), 100);
  EXPECT_EQ(s->GetPeakOf(0), 100);
  EXPECT_EQ(s->GetSpeedOf(0), 32);  // a third of the rise, less one
  Fill(0);
  s->ProcessFrame(*Data);
  EXPECT_EQ(s->GetHeightOf(0), 95);  // 5 a frame while data flows
  Fill(0, false);
  s->ProcessFrame(*Data);
  EXPECT_EQ(s->GetHeightOf(0), 93);  // 2 without data
  // The pushed peak stays up while its speed lasts, then falls 1 a frame in the upper half
  // and 2 in the lower half.
  Integer frames = 3;
  while (s->GetSpeedOf(0) >= 0) {
    EXPECT_EQ(s->GetPeakOf(0), 100);
    s->ProcessFrame(*Data);
    ++frames;
  }
  // The speed is 32 after the first frame and drops by one a frame, so 33 more frames take it to
  // -1: 1 + 33 = 34. Frames with and without data count alike.
  EXPECT_EQ(frames, 34);
  // The speed follows the peak of the frame before: the step shrinks to 2 one frame late.
  Integer previous = s->GetPeakOf(0);
  while (previous > 0) {
    s->ProcessFrame(*Data);
    const Integer peak = s->GetPeakOf(0);
    // Around half of 100 the peak goes 50, 49, 48 and then 46. std::min covers a last step larger
    // than what is left.
    EXPECT_EQ(previous - peak, std::min(previous, previous >= 49 ? 1 : 2)) << previous;
    previous = peak;
  }
  EXPECT_EQ(s->GetHeightOf(0), 0);
  EXPECT_FALSE(s->ProcessFrame(*Data));
}

TEST_F(SignalForm, SpectrumPaintsBarsAndPeaks) {
  TZSESpectrumDisplay* s = Add<TZSESpectrumDisplay>(20, 10);
  s->SetColumnsCount(2);
  s->SetColumnsIndent(2);
  Fill(65535);
  s->ProcessFrame(*Data);
  TZSERenderBuffer* b = Paint();
  // Two columns on 20 pixels give a step of 10, and the indent of 2 leaves the first bar x 0 to 7;
  // x = 9 is in the gap.
  EXPECT_EQ(At(b, 3, 5).R, 255);  // white bar
  EXPECT_EQ(At(b, 3, 5).B, 255);
  EXPECT_EQ(At(b, 3, 0).B, 0);  // yellow peak marker on top
  EXPECT_EQ(At(b, 3, 0).G, 255);
  EXPECT_EQ(At(b, 9, 5).A, 0);  // the indent stays clear
  Free(b);
  s->SetDisablePeaks(true);
  b = Paint();
  EXPECT_EQ(At(b, 3, 0).B, 255);
  Free(b);
}

TEST(SignalColumns, SpectrogramBlendsBelowFullScale) {
  const TZCLPixel32 black{0, 0, 0, 255}, white{255, 255, 255, 255};
  Word row[256];
  TZCLPixel32 column[4];
  // Between black and white the channel equals the high byte of the value: 65279 is 0xFEFF and
  // gives 254, 256 gives 1. A value below 256 has a high byte of 0 and counts as no content.
  const struct {
    Word Value;
    Byte Channel;
    bool Content;
  } cases[] = {{65279, 254, true}, {65280, 255, true}, {65535, 255, true},
               {255, 0, false},    {256, 1, true},     {0, 0, false}};
  for (const auto& c : cases) {
    std::fill(std::begin(row), std::end(row), c.Value);
    EXPECT_EQ(ZSESpectrogramColumn(column, 4, 1, row, black, white), c.Content) << c.Value;
    EXPECT_EQ(column[2].R, c.Channel) << c.Value;
    EXPECT_EQ(column[2].A, 255) << c.Value;
  }
  // A translucent content colour never replaces the pixel outright.
  const TZCLPixel32 half = ZSEPremultipliedPixel(0x80FFFFFF);
  EXPECT_EQ(half.R, 128);
  std::fill(std::begin(row), std::end(row), 65535);
  ZSESpectrogramColumn(column, 4, 1, row, black, half);
  EXPECT_EQ(column[0].R, 128);
  EXPECT_EQ(column[0].A, 255);
  EXPECT_EQ(ZSEPremultipliedPixel(0x00FFFFFF).R, 0);
  // Rows read the bins from the top (255) down.
  std::fill(std::begin(row), std::end(row), 0);
  row[255] = 65535;
  ZSESpectrogramColumn(column, 4, 1, row, black, white);
  EXPECT_EQ(column[0].R, 255);
  EXPECT_EQ(column[1].R, 0);
}

TEST_F(SignalForm, WaveformScrollsOneColumnPerFrame) {
  TZSEWaveformDisplay* w = Add<TZSEWaveformDisplay>(10, 100);
  EXPECT_EQ(w->GetDataKinds(), 1);
  w->SetSource(TZSESignalSource::ssLeft);
  // An amplitude of 0.5 on a height of 100 is a bar of 50 around the middle, rows 25 to 74. The
  // other channel's 0.9 would reach beyond them, so it shows up if the wrong source is read.
  Data->Waveform[0][0] = -0.5f;
  Data->Waveform[1][0] = 0.9f;
  w->ProcessFrame(*Data);
  Data->Waveform[0][0] = 0;
  w->ProcessFrame(*Data);
  TZSERenderBuffer* b = Paint();
  // The half-height bar moved one column left; the new column is empty.
  for (Integer y : {0, 24, 75, 99}) EXPECT_EQ(At(b, 8, y).R, 0) << y;
  for (Integer y : {25, 50, 74}) EXPECT_EQ(At(b, 8, y).R, 255) << y;
  for (Integer y : {25, 50, 74}) EXPECT_EQ(At(b, 9, y).R, 0) << y;
  EXPECT_EQ(At(b, 9, 50).A, 255);  // the background is opaque black
  Free(b);
  EXPECT_EQ(w->GetEmptyColumns(), 1);
  // A whole width of empty columns stops the scrolling.
  for (Integer i = 0; i < 20; ++i) w->ProcessFrame(*Data);
  // The count stops at 11, one more than the width of 10, although 20 more empty frames came.
  EXPECT_EQ(w->GetEmptyColumns(), 11);

  // Resizing keeps the picture right-aligned; offsets shrink the content.
  Data->Waveform[0][0] = 1;
  w->ProcessFrame(*Data);
  // The right offset of 4 leaves a buffer of 6 columns, and the newest one, full height for the
  // amplitude 1, is now at x = 5.
  w->GetContentOffsets()->SetValue(TRect(0, 0, 4, 0));
  EXPECT_EQ(w->GetBuffer()->GetWidth(), 6);
  EXPECT_EQ(At(w->GetBuffer(), 5, 0).R, 255);
  EXPECT_EQ(w->GetEmptyColumns(), 0);
}

TEST_F(SignalForm, SpectrogramFollowsItsSource) {
  TZSESpectrogramDisplay* s = Add<TZSESpectrogramDisplay>(5, 8);
  EXPECT_EQ(s->GetDataKinds(), 8);
  s->SetColorBackground(0x80000000);
  EXPECT_TRUE(s->GetTranslucent());
  s->SetColorBackground(0xFF000000);
  EXPECT_FALSE(s->GetTranslucent());
  s->SetSource(TZSESignalSource::ssRight);
  Fill(0);
  // Only the second channel is full, so a lit newest column shows that the source setting was
  // used.
  std::fill(std::begin(Data->LogarithmicSpectrum[1]), std::end(Data->LogarithmicSpectrum[1]), Word(65535));
  auto* frame = Create<TZSEProviderVisualFrame>();
  frame->Data = *Data;
  s->UpdateData(frame);
  // The frame is freed right after UpdateData, so the display may not hold on to it.
  Free(frame);
  EXPECT_EQ(At(s->GetBuffer(), 4, 3).R, 255);
  EXPECT_EQ(At(s->GetBuffer(), 3, 3).R, 0);
}

}  // namespace

#include "zcl/base/ZCL.Classes.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {

// Answers for the picture, the mouse and accessibility in one object. Accessible decides whether
// the display shows the visualization or its skin, Color lets a test tell pictures apart, and
// DoubleClicks and Clicks record what the display's mouse handlers pass on.
class TVisualService : public TZCLUnknownObject, public IZSEBindingServiceVisual {
  ZCL_CLASS(TVisualService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceVisual, IZSEBindingServiceImage, IZSEBindingServiceAccessibility)
 public:
  bool Accessible = true;
  TAlphaColor Color = 0xFF00FF00;
  Integer DoubleClicks = 0;
  std::vector<std::tuple<Single, Single, TMouseButton>> Clicks;
  bool GetAccessible() override { return Accessible; }
  void Prepare() override {}
  void Draw(TZSERenderBuffer* Target, const TRect& R) override { Target->FillRect(R, Color); }
  TSize GetImageSize() override { return TSize(0, 0); }
  Integer GetState() override { return 0; }
  Integer GetVisualIndex() override { return 0; }
  bool GetData(Integer, TObject*) override { return false; }
  void DoubleClick() override { ++DoubleClicks; }
  void Click(Single X, Single Y, TMouseButton Button) override { Clicks.emplace_back(X, Y, Button); }
};

class TVisualSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TVisualSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TVisualSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Visual", Service);
  }
  ~TVisualSource() override { Free(GetProvider()); }
  TVisualService* Service = new TVisualService();  // owned by the provider
};

struct VisualForm : SignalForm {
  TVisualSource* Source = nullptr;
  TZSEVisualDisplay* Display = nullptr;
  // Read when the fixture is constructed, before SetUp switches the global off, so TearDown can
  // put the earlier value back.
  bool Animations = UIAnimationsEnabled;
  void SetUp() override {
    SignalForm::SetUp();
    Source = Create<TVisualSource>(nullptr);
    Display = Add<TZSEVisualDisplay>(10, 10);
    // The skin's picture: opaque red.
    std::vector<TZCLPixel32> px(100, TZCLPixel32{0, 0, 255, 255});
    Display->GetSkin()->GetImageSet()->ClearItems();
    TZCLSkinImageSetItem* item = Display->GetSkin()->GetImageSet()->Add(96);
    item->LoadFromBits(px.data(), 10, 10);
    // Going to 192 first makes the return to 96 a real change of DPI; 96 is what the picture was
    // added for.
    Display->GetSkin()->SetTargetDPI(192);
    Display->GetSkin()->SetTargetDPI(96);
    // Off before the link is added, so the change it reports takes effect at once and the tests
    // start in StateLive.
    UIAnimationsEnabled = false;
    Display->GetBindings()->AddLink(Source, u"Visual", u"DisplayValue");  // the link reports a change
  }
  void TearDown() override {
    // The container goes before the source the display is linked to; clearing the pointer keeps
    // the base TearDown from meeting a freed container.
    Free(Container);
    Container = nullptr;
    Free(Source);
    UIAnimationsEnabled = Animations;
    SignalForm::TearDown();
  }
};

TEST_F(VisualForm, ShowsTheVisualizationOrTheSkinPicture) {
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateLive);
  EXPECT_NE(Display->GetVisualSource(), nullptr);
  EXPECT_EQ(Display->GetDisplaySize(), TSize(10, 10));
  TZSERenderBuffer* b = Paint();
  EXPECT_EQ(At(b, 5, 5).G, 255);
  EXPECT_EQ(At(b, 5, 5).R, 0);
  Free(b);
  Source->Service->Accessible = false;
  Display->DisplayValueChanged();
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateStatic);
  EXPECT_EQ(Display->GetVisualSource(), nullptr);
  b = Paint();
  EXPECT_EQ(At(b, 5, 5).R, 255);
  Free(b);
}

TEST_F(VisualForm, RefreshingTheLinksKeepsTheVisualizationWithoutATransition) {
  ASSERT_NE(Display->GetImageService(), nullptr);
  UIAnimationsEnabled = true;
  // Animations are on, so a refresh that took the same service for a new one would start a
  // transition here.
  Display->GetBindings()->FullRefresh();
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateLive);
  EXPECT_EQ(Display->GetTransition(), nullptr);
  Display->GetBindings()->ClearLinks();
  EXPECT_EQ(Display->GetImageService(), nullptr);
  EXPECT_EQ(Display->GetVisualSource(), nullptr);
}

TEST_F(VisualForm, ClicksReachTheVisualServiceAsFractions) {
  Display->MouseDown(mbLeft, TShiftState{}, TPoint(5, 2));
  Display->MouseUp(mbLeft, TShiftState{}, TPoint(5, 2));
  Display->MouseDown(mbLeft, TShiftState{ssDouble}, TPoint(5, 2));
  Display->MouseUp(mbLeft, TShiftState{}, TPoint(5, 2));
  Display->MouseDown(mbRight, TShiftState{ssDouble}, TPoint(1, 1));  // neither a double click nor a click
  Display->MouseUp(mbRight, TShiftState{}, TPoint(1, 1));
  Display->MouseDown(mbMiddle, TShiftState{}, TPoint(10, 0));
  Display->MouseUp(mbMiddle, TShiftState{}, TPoint(10, 0));
  EXPECT_EQ(Source->Service->DoubleClicks, 1);
  using C = std::tuple<Single, Single, TMouseButton>;
  // Positions are divided by the display's size of 10: (5, 2) is 0.5, 0.2 and the right edge is
  // 1.0. The second left press counts as a double click, and its release still sends a click.
  EXPECT_EQ(Source->Service->Clicks,
            (std::vector<C>{C{0.5f, 0.2f, mbLeft}, C{0.5f, 0.2f, mbLeft}, C{1.0f, 0.0f, mbMiddle}}));
  // Without size there is nothing to take fractions of.
  Display->SetBounds(TRect(10, 10, 10, 20));
  ASSERT_EQ(Display->GetWidth(), 0);
  // A width of 0 would make the fraction a division by zero, so the click is dropped.
  Display->MouseUp(mbLeft, TShiftState{}, TPoint(0, 2));
  EXPECT_EQ(Source->Service->Clicks.size(), 3u);
}

TEST_F(VisualForm, TransitionsSlideAndFade) {
  Display->SetSource(nullptr);
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateStatic);
  UIAnimationsEnabled = true;
  Display->DisplayValueChanged();
  ASSERT_EQ(Display->GetState(), TZSEVisualDisplay::StateAppearing);
  auto* slide = dynamic_cast<TZSEVisualDisplaySlideAnimation*>(Display->GetTransition());
  ASSERT_NE(slide, nullptr);
  // The picture moves up by the display's height of 10; halfway it covers rows 0 to 4, so row 2 is
  // red and row 8 shows the visualization.
  EXPECT_EQ(slide->GetStartOffset(), 0);
  EXPECT_EQ(slide->GetEndOffset(), -10);
  // Halfway: the skin's picture has slid up by half, over the visualization at half alpha.
  TZSERenderBuffer* b = TZSERenderBuffer::New(10, 10);
  b->Reset();
  Display->GetTransition()->DrawStep(b, 0.5f);
  EXPECT_EQ(At(b, 5, 2).R, 255);
  EXPECT_EQ(At(b, 5, 8).R, 0);
  EXPECT_NEAR(At(b, 5, 8).G, 128, 2);
  Free(b);
  Display->GetTransition()->Terminate();
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateLive);

  // Another source fades; none slides the picture back.
  TVisualSource* other = Create<TVisualSource>(nullptr);
  Display->SetSource(other);
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateSwitching);
  ASSERT_NE(dynamic_cast<TZSEVisualDisplayFadeAnimation*>(Display->GetTransition()), nullptr);
  // Halfway through the fade both pictures show, the new one at half alpha over the old.
  Source->Service->Color = 0xFF0000FF;
  b = TZSERenderBuffer::New(10, 10);
  b->Reset();
  Display->GetTransition()->DrawStep(b, 0.5f);
  // The old picture was taken in green before the colour changed, and the new one is drawn in blue
  // by the service still linked.
  EXPECT_NEAR(At(b, 5, 5).G, 127, 2);
  EXPECT_NEAR(At(b, 5, 5).B, 128, 2);
  Free(b);
  Display->SetSource(nullptr);
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateDisappearing);
  slide = dynamic_cast<TZSEVisualDisplaySlideAnimation*>(Display->GetTransition());
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->GetStartOffset(), -10);
  Display->GetTransition()->Terminate();
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateStatic);
  Display->SetSource(nullptr);  // nothing shown, nothing to hide
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateStatic);
  Free(other);
}

// The provider announces another visualization through the same bindings: the display cross-fades.
TEST_F(VisualForm, ANewVisualizationOfTheSameSourceFades) {
  ASSERT_EQ(Display->GetState(), TZSEVisualDisplay::StateLive);
  UIAnimationsEnabled = true;
  Display->DisplayValueChanged();
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateSwitching);
  auto* fade = dynamic_cast<TZSEVisualDisplayFadeAnimation*>(Display->GetTransition());
  ASSERT_NE(fade, nullptr);
  fade->Terminate();
  EXPECT_EQ(Display->GetState(), TZSEVisualDisplay::StateLive);
}

}  // namespace

// Full screen opens on the monitor of the skin window that shows the display.
struct VisualOnForm : ctltest::ControlsForm {};

TEST_F(VisualOnForm, AnswersItsFormsWindowForFullScreenWhileVisible) {
  auto* display = Add<TZSEVisualDisplay>(0, 0, TSize(20, 20));
  IPtr<IZSEBindingClientVisualFullScreen> client;
  ASSERT_TRUE(Supports(static_cast<TObject*>(display), client));
  ASSERT_TRUE(Form->HandleAllocated());
  EXPECT_EQ(client->GetFullScreenWindow(), Form->GetHandle());
  Container->SetVisible(false);
  EXPECT_EQ(client->GetFullScreenWindow(), nullptr);
  Container->SetVisible(true);
  display->SetParent(nullptr);
  EXPECT_EQ(client->GetFullScreenWindow(), nullptr);
  // The interface reference is dropped before the display is freed; otherwise it would be released
  // at the end of the scope, on a deleted object.
  client = nullptr;
  Free(display);
}

namespace {

// A display linked to the visualization provider: the provider renders at the display's size,
// and follows it when the display is resized.
TEST_F(VisualOnForm, TheProvidersImageFollowsAResizedDisplay) {
  // Declared first so that it outlives the display, which is freed at the end of the test.
  std::unique_ptr<TZSEProviderVisual, void (*)(TObject*)> provider(Create<TZSEProviderVisual>(nullptr), &Free);
  auto* display = Add<TZSEVisualDisplay>(0, 0, TSize(40, 30));
  // The layout pass gives the display its 40 by 30 before the link is made, so the provider finds
  // that size when it is linked.
  Form->FitLayout();
  display->GetBindings()->AddLink(provider.get(), u"DisplayValue", u"DisplayValue");
  EXPECT_EQ(provider->GetImageSize(), TSize(40, 30));
  display->GetPlaceInfo()->GetSize()->SetValue(TSize(120, 60));
  Form->FitLayout();
  ASSERT_EQ(display->GetWidth(), 120);
  EXPECT_EQ(provider->GetImageSize(), TSize(120, 60));
  display->GetBindings()->ClearLinks();
  Free(display);
}

}  // namespace
