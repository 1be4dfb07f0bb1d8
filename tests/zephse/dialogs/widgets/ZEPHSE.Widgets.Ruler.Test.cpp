#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"

namespace {

// Style colours as RGB.
constexpr uint32_t kBackground = 0xF3F4FC;
constexpr uint32_t kActive = 0xFFFFFF;
constexpr uint32_t kBorder = 0x808080;
constexpr uint32_t kCursor = 0x3399FF;
constexpr uint32_t kLabel = 0xFFFFE1;
constexpr uint32_t kSelection = 0xFFE4D2;
constexpr uint32_t kSeparator = 0x808080;

constexpr Integer kLength = 400;  // along the scale
constexpr Integer kThickness = 40;

// A ruler on a shown form, its font small enough that the numbers stay in the first rows
// (columns for the vertical one), so that the rest can be compared pixel by pixel.
class RulerTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(50, 50, 500, 500);
    Form->SetBorderStyle(bsNone);
    Ruler = Create<TZEPHSERuler>(static_cast<TComponent*>(Form));
    Ruler->SetParent(Form);
    Ruler->GetFont()->SetHeight(-8);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Free(Form);
    Headless::RunUntilIdle();
  }
  void Orient(TZCLOrientation O) {
    Ruler->SetOrientation(O);
    if (O == oHorizontal) {
      Ruler->SetBounds(0, 0, kLength, kThickness);
      Ruler->GetRulerStyle()->SetBorders({mBottom});
    } else {
      Ruler->SetBounds(0, 0, kThickness, kLength);
      Ruler->GetRulerStyle()->SetBorders({mRight});
    }
  }
  void Paint() {
    Ruler->Invalidate();
    Headless::RunUntilIdle();
  }
  // Along / across the scale, whichever the orientation.
  uint32_t At(Integer Along, Integer Across) {
    const TPoint p = Ruler->GetOrientation() == oHorizontal ? TPoint(Along, Across) : TPoint(Across, Along);
    return Headless::WindowPixel(Ruler->GetHandle(), p) & 0xFFFFFF;
  }
  // Any text-coloured (dark) pixel in the number band along [From, To).
  bool TextIn(Integer From, Integer To) {
    for (Integer along = From; along < To; ++along)
      for (Integer across = 0; across < 11; ++across)
        if ((At(along, across) & 0xFF) < 0x60) return true;
    return false;
  }
  TForm* Form = nullptr;
  TZEPHSERuler* Ruler = nullptr;
};

// The reference: range from 20 over 300 px at zoom 200, selection 10..35, cursor at 30.
uint32_t Reference(Integer Along, Integer Across) {
  const Integer origin = 20, end = 320, zoom = 200;
  if (Across == kThickness - 1) return kBorder;
  if (Along < origin || Along >= end) return kBackground;
  uint32_t c = kActive;
  if (Along >= origin + 20 && Along < origin + 70 && Across >= kThickness - 30) c = kSelection;
  if (Along == origin + 60) c = kCursor;
  for (Integer t = 0; t <= 150; t += 5) {
    const Integer k = t % 100 == 0 ? 1 : t % 25 == 0 ? 3 : 5;
    if (Along == origin + t * zoom / 100 && Across >= kThickness - kThickness / k) c = kSeparator;
  }
  return c;
}

TEST_F(RulerTest, TicksSelectionAndCursorMatchTheReferenceInBothOrientations) {
  for (TZCLOrientation o : {oHorizontal, oVertical}) {
    SCOPED_TRACE(o == oHorizontal ? "horizontal" : "vertical");
    Orient(o);
    Ruler->SetZoom(200);
    Ruler->SetRange(20, 300);
    Ruler->SetSelection(10, 25);
    Ruler->SetCursorPos(30);
    Paint();
    Integer mismatches = 0;
    for (Integer along = 0; along < 330; ++along)
      for (Integer across = 12; across < kThickness; ++across)
        if (At(along, across) != Reference(along, across) && ++mismatches <= 5)
          ADD_FAILURE() << "at " << along << ", " << across << ": " << std::hex << At(along, across)
                        << " != " << Reference(along, across);
    EXPECT_EQ(mismatches, 0);
    // The label sits at the far end, with its border line towards the scale.
    EXPECT_EQ(At(kLength - 2, 20), kLabel);
    // Long ticks 200 px apart carry 0, 100 (and 200 would lie beyond the range's 150).
    EXPECT_TRUE(TextIn(23, 40));
    EXPECT_TRUE(TextIn(223, 240));
    EXPECT_FALSE(TextIn(90, 200));
  }
}

TEST_F(RulerTest, WithoutCursorTheScaleReachesTheFarEnd) {
  for (TZCLOrientation o : {oHorizontal, oVertical}) {
    SCOPED_TRACE(o == oHorizontal ? "horizontal" : "vertical");
    Orient(o);
    Ruler->SetZoom(50);
    Ruler->SetRange(0, 10000);
    Ruler->SetCursorPos(-1);
    Ruler->SetSelection(5, 0);
    Paint();
    // Long ticks every 50 px up to the end, no label, no strip.
    for (Integer p : {0, 50, 350}) EXPECT_EQ(At(p, 20), kSeparator) << p;
    EXPECT_EQ(At(kLength - 2, 20), kActive);
    EXPECT_EQ(At(kLength - 3, 20), kActive);
    EXPECT_EQ(At(3, 30), kActive);
    // The number of the tick at the far edge is drawn before it.
    EXPECT_TRUE(TextIn(kLength - 25, kLength - 2));
  }
}

TEST_F(RulerTest, StateSettersClampAndDescribe) {
  struct Case {
    Integer Zoom, Expected;
  };
  for (const Case& c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{250, 250}, Case{1000, 1000}, Case{5000, 1000}}) {
    Ruler->SetZoom(c.Zoom);
    EXPECT_EQ(Ruler->GetZoom(), c.Expected) << c.Zoom;
  }
  Ruler->SetSelection(10, 25);
  EXPECT_EQ(Ruler->GetHint(), u"10 - 25");
  Ruler->SetSelection(10, 0);
  EXPECT_EQ(Ruler->GetHint(), u"");
  Ruler->SetCursorPos(42);
  EXPECT_EQ(Ruler->GetCursorText(), u"42 px");
  Ruler->SetCursorPos(-1);
  EXPECT_EQ(Ruler->GetCursorText(), u"");
  // The desktop reaches the ruler through its interface.
  IPtr<IZEPHSERuler> ruler;
  ASSERT_TRUE(Supports(static_cast<TObject*>(Ruler), ruler));
  ruler->SetHighlight(3, 4);
  ruler->SetMousePosition(7);
  EXPECT_EQ(Ruler->GetSelectionStart(), 3);
  EXPECT_EQ(Ruler->GetSelectionLength(), 4);
  EXPECT_EQ(Ruler->GetCursorPos(), 7);
}

TEST_F(RulerTest, StyleChangesRepaintInTheirColours) {
  Orient(oHorizontal);
  Ruler->SetRange(0, 100);
  Ruler->SetCursorPos(-1);
  Paint();
  EXPECT_EQ(At(200, 20), kBackground);
  Ruler->GetRulerStyle()->GetColorBackground()->SetValue(0xFF102030);
  Ruler->GetRulerStyle()->SetBorders({mTop});
  Headless::RunUntilIdle();
  EXPECT_EQ(At(200, 20), 0x102030u);
  EXPECT_EQ(At(200, 0), kBorder);
  EXPECT_EQ(At(200, kThickness - 1), 0x102030u);
}

}  // namespace
