/*
 * Checks how a seek bar turns a bound selection and its markers into rectangles, snapping, hint
 * texts and painted pixels. A source component offers one service that answers for range, markers
 * and hint, and the bar links to it by name. Values are percentages of the bar's length, so on 200
 * pixels one percent is 2 pixels. Once the link and the bounds are set, RecalculateSelection is
 * called before the tests read rectangles or pixels.
 */
#include <gtest/gtest.h>

#include "zse/controls/ZSE.Controls.SeekBar.h"
#include "ControlsTestForm.h"
#include "zcl/base/ZCL.Classes.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

namespace {

class TSelectionService : public TZCLUnknownObject,
                          public IZSEBindingServiceDataRange,
                          public IZSEBindingServiceDataMarkers,
                          public IZSEBindingServiceHint {
  ZCL_CLASS(TSelectionService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataRange, IZSEBindingServiceDataMarkers, IZSEBindingServiceHint)
 public:
  Single End = 40;
  String Hint = u"Selected";
  bool GetRange(Single& Start, Single& Finish) override {
    Start = 20;
    Finish = End;
    return true;
  }
  String GetMarkerHint(Integer Index) override { return u"Marker"; }
  bool GetMarkers(std::vector<Single>& Positions) override {
    Positions = {60, 90};
    return true;
  }
  String GetHint() override { return Hint; }
};

class TSelectionSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TSelectionSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TSelectionSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
    GetProvider()->RegisterService(u"Selection", Service);
  }
  ~TSelectionSource() override { Free(GetProvider()); }
  TSelectionService* Service = new TSelectionService();  // owned by the provider
};

TEST(SeekBar, SelectionPartsAndMarkers) {
  TSelectionSource* source = Create<TSelectionSource>(nullptr);
  TZSESeekBar* bar = Create<TZSESeekBar>(nullptr);
  bar->GetBindings()->AddLink(source, u"Selection", u"Seleciton");
  bar->SetBounds(TRect(0, 0, 200, 10));
  bar->RecalculateSelection();
  // The selection from 20 to 40 becomes x 40 to 80, and the three parts meet without gap or
  // overlap.
  EXPECT_EQ(bar->GetBeforeRect(), TRect(0, 0, 40, 10));
  EXPECT_EQ(bar->GetSelectionRect(), TRect(40, 0, 80, 10));
  EXPECT_EQ(bar->GetAfterRect(), TRect(80, 0, 200, 10));
  ASSERT_EQ(bar->GetMarkerRects().size(), 2u);
  // 60 % is x = 120; the marker is 2 pixels wide around it.
  EXPECT_EQ(bar->GetMarkerRects()[0], TRect(119, 0, 121, 10));

  // 3 pixels of 200 are 1.5 %: a drop within them lands on the marker.
  const std::pair<Single, Single> drops[] = {{59, 60}, {61.4f, 60}, {58.5f, 58.5f}, {91, 90}, {75, 75}};
  // 58.5 is exactly 1.5 away from 60 and stays where it is, so the snapping distance excludes its
  // limit.
  for (auto [value, expected] : drops) {
    Single v = value;
    bar->SnapValue(v);
    EXPECT_FLOAT_EQ(v, expected) << value;
  }
  EXPECT_EQ(bar->ValueText(30), u"Selected");
  EXPECT_EQ(bar->ValueText(90.5f), u"Marker");
  EXPECT_EQ(bar->ValueText(10), u"");

  // A vertical bar fills its selection between the boundaries, whichever is higher.
  bar->SetOrientation(oVertical);
  bar->SetBounds(TRect(0, 0, 10, 200));
  bar->RecalculateSelection();
  // Vertical values grow upwards: 20 % is y = 160 and 40 % is y = 120, so the end of the selection
  // becomes the top.
  EXPECT_EQ(bar->GetSelectionRect(), TRect(0, 120, 10, 160));
  Free(bar);
  Free(source);
}

// Inside the selection its hint comes first; an empty one leaves the marker's text, then the value's.
TEST(SeekBar, AnEmptySelectionHintFallsThroughToTheMarker) {
  TSelectionSource* source = Create<TSelectionSource>(nullptr);
  // Widening the selection to 95 puts 90.5 both inside it and next to the marker at 90, so the
  // order of the hints can be seen.
  source->Service->End = 95;
  TZSESeekBar* bar = Create<TZSESeekBar>(nullptr);
  bar->GetBindings()->AddLink(source, u"Selection", u"Seleciton");
  bar->SetBounds(TRect(0, 0, 200, 10));
  bar->RecalculateSelection();
  const struct {
    const Char* Hint;
    Single Value;
    const Char* Text;
  } cases[] = {{u"Selected", 90.5f, u"Selected"}, {u"", 90.5f, u"Marker"}, {u"", 30, u""}};
  for (const auto& c : cases) {
    source->Service->Hint = c.Hint;
    EXPECT_EQ(bar->ValueText(c.Value), c.Text) << StringToUTF8(c.Hint) << " " << c.Value;
  }
  Free(bar);
  Free(source);
}

TEST(SeekBar, PaintsTheSelectionParts) {
  TSelectionSource* source = Create<TSelectionSource>(nullptr);
  TZSESeekBar* bar = Create<TZSESeekBar>(nullptr);
  bar->GetBindings()->AddLink(source, u"Selection", u"Seleciton");
  bar->SetBounds(TRect(0, 0, 200, 4));
  bar->SetColor(0xFF0000FF);
  bar->SetColorSelection(0xFF00FF00);
  bar->RecalculateSelection();
  TZSERenderBuffer* b = TZSERenderBuffer::New(200, 4);
  b->Reset();
  bar->PaintTo(b);
  // This is the second row, as the buffer is 200 wide. The selection covers x 40 to 79, and the
  // marker at 120 lies outside it yet has the selection's colour.
  const TZCLPixel32* row = b->GetColors() + 200;
  EXPECT_EQ(row[39].B, 255);
  EXPECT_EQ(row[40].G, 255);
  EXPECT_EQ(row[79].G, 255);
  EXPECT_EQ(row[80].B, 255);
  EXPECT_EQ(row[120].G, 255);  // a marker
  Free(b);
  Free(bar);
  Free(source);
}

// Hot frames of the selection alone are reason enough to repaint when the pointer comes over the
// bar: frame 0 of the selected part turns into frame 2.
struct SeekBarForm : ctltest::ControlsForm {};

TEST_F(SeekBarForm, TheSelectionsHotFramesShowOnHover) {
  TSelectionSource* source = Create<TSelectionSource>(nullptr);
  auto* bar = Add<TZSESeekBar>(0, 0, TSize(200, 10));
  bar->GetBindings()->AddLink(source, u"Selection", u"Seleciton");
  ctltest::SetFrameStrip(bar->GetSkinSelection(), 4, 200, 10);
  bar->RecalculateSelection();
  EXPECT_EQ(ctltest::FrameOfPixel(Pixel(60, 5)), 0);
  // x = 60 lies in the selection, which covers 40 to 80.
  Headless::MouseMove(Screen(60, 5));
  Headless::RunUntilIdle();
  Form->UpdateContent(false);  // only what the bar invalidated
  Headless::RunUntilIdle();
  // Reads the window's own pixels rather than painting anew, so the hot frame is found only if the
  // bar had invalidated itself.
  EXPECT_EQ(ctltest::FrameOfPixel(Headless::WindowPixel(Form->GetHandle(), TPoint(60, 5))), 2);
  Free(bar);
  Free(source);
}

}  // namespace
