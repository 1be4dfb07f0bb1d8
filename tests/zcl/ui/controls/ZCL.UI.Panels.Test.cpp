/*
 * Drives the skinned progress bar, image box, bevel, category and panel controls on a real form in
 * the headless backend. The fixture builds a hidden form and a test skin, and each test puts its
 * controls on that form, sets properties and checks the geometry they report. Painting is checked
 * by showing the form, letting the message queue run dry and reading pixels back from its window.
 * A property changed after that needs another pass of the queue before its pixels are read.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"

namespace {

using namespace testskin;

constexpr Integer kProgress = 20;

// TColor keeps red in the low byte, window pixels keep it in the third one, so the outer bytes
// swap: clRed, 0x0000FF, becomes 0xFF0000. The top byte is dropped.
uint32_t Rgb(TColor C) { return uint32_t(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

// A shown borderless form at (100, 100) of 300 x 200 with the test skin.
class PanelsFormTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Three frames, which the tests expect as background (0), bar (1) and disabled bar (2).
    Skin.Add(u"ProgressBar.Texture", kProgress, 25, 18, 3);
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 300, 200);
    Form->SetBorderStyle(bsNone);
  }
  void Show() {
    Form->Show();
    Headless::RunUntilIdle();
  }
  // The mask drops the top byte so that the result compares directly with Rgb().
  uint32_t Pixel(Integer X, Integer Y) { return Headless::WindowPixel(Form->GetHandle(), TPoint(X, Y)) & 0xFFFFFF; }
  TZCLProgressBar* NewProgressBar(Integer Width) {
    auto* bar = Create<TZCLProgressBar>(Form.get());
    bar->SetResourceCollection(Skin.Get());
    bar->SetParent(Form.get());
    bar->SetBounds(10, 10, Width, 18);
    return bar;
  }

  // Members are destroyed in reverse order, so the form and the controls it owns go first and the
  // skin outlives the bars that use its collection.
  TTestSkin Skin;
  TOwned<TForm> Form;
};

TEST_F(PanelsFormTest, ProgressBarFillsItsFractionOfTheContent) {
  // One pixel of edge on each side leaves 100 for the content, so an expected width reads as a
  // percentage: 15 in 10..20 is (15 - 10) / 10, or 50 pixels.
  TZCLProgressBar* bar = NewProgressBar(102);  // content 100 wide
  struct TCase {
    Single Min, Max, Progress;
    Integer Width;
  } cases[] = {
      {0, 0, 50, 50},                                                         // no range set: 100
      {0, 200, 50, 25}, {10, 20, 15, 50}, {0, 10, 5.5f, 55}, {0, 10, -1, 0},  // below Min: no bar
      {0, 10, 30, 300},  // above Max: wider than the content, clipped when drawn
  };
  for (const TCase& c : cases) {
    // Each setter can drag the other end of the range along. Collapsing to 0..0 and raising Max
    // before Min avoids that: the 10..20 case goes 0..0, 0..20, 10..20.
    bar->SetMin(0);
    bar->SetMax(0);
    bar->SetMax(c.Max);
    bar->SetMin(c.Min);
    bar->SetProgress(c.Progress);
    TRect main, wrap;
    bar->GetBarRects(main, wrap);
    EXPECT_EQ(main.Width(), c.Width) << c.Min << ".." << c.Max << " at " << c.Progress;
    if (c.Width) { EXPECT_EQ(main.Left, 1); }
    EXPECT_TRUE(wrap.IsEmpty());
  }
  // Painted: bar frame inside the content, background at the 1-pixel edges and past the bar.
  bar->SetMax(0);
  bar->SetMin(0);
  bar->SetProgress(50);
  Show();
  // The bar covers x 10 to 111 and its content 11 to 110. Half of that is 11 to 60, so 60 is the
  // last filled column and 61 shows the background again.
  EXPECT_EQ(Pixel(10, 19), Rgb(FrameColor(kProgress, 0)));
  EXPECT_EQ(Pixel(11, 19), Rgb(FrameColor(kProgress, 1)));
  EXPECT_EQ(Pixel(60, 19), Rgb(FrameColor(kProgress, 1)));
  EXPECT_EQ(Pixel(61, 19), Rgb(FrameColor(kProgress, 0)));
  bar->SetMax(10);
  bar->SetProgress(30);
  Headless::RunUntilIdle();
  EXPECT_EQ(Pixel(110, 19), Rgb(FrameColor(kProgress, 1)));
  EXPECT_EQ(Pixel(111, 19), Rgb(FrameColor(kProgress, 0)));  // the clip keeps the right edge
  bar->SetEnabled(false);
  Headless::RunUntilIdle();
  EXPECT_EQ(Pixel(50, 19), Rgb(FrameColor(kProgress, 2)));
}

TEST_F(PanelsFormTest, ProgressBarSettersKeepTheRangeOrderedAndIgnoreADisabledBar) {
  TZCLProgressBar* bar = NewProgressBar(100);
  bar->SetMax(10);
  // A Min above Max pulls Max up with it, giving 20..20; the Max of 5 below then pulls Min down,
  // giving 5..5.
  bar->SetMin(20);
  EXPECT_EQ(bar->GetMax(), 20);
  bar->SetMax(5);
  EXPECT_EQ(bar->GetMin(), 5);

  bar->SetWaitingMode(true);
  EXPECT_TRUE(bar->GetTimer()->GetEnabled());
  // A progress of 0 leaves the waiting mode running; the 1 below ends it and stops its timer.
  bar->SetProgress(0);
  EXPECT_TRUE(bar->GetWaitingMode());
  bar->SetProgress(1);
  EXPECT_FALSE(bar->GetWaitingMode());
  EXPECT_FALSE(bar->GetTimer()->GetEnabled());

  // While disabled the bar drops new values, so progress stays 1 and the range stays 5..5 from
  // above.
  bar->SetEnabled(false);
  bar->SetProgress(3);
  bar->SetMax(50);
  bar->SetMin(-5);
  EXPECT_EQ(bar->GetProgress(), 1);
  EXPECT_EQ(bar->GetMax(), 5);
  EXPECT_EQ(bar->GetMin(), 5);

  bar->SetHeight(40);
  EXPECT_EQ(bar->GetHeight(), 18);
  EXPECT_EQ(bar->GetTimer()->GetInterval(), 30u);
}

TEST_F(PanelsFormTest, WaitingChunkRunsAcrossAndWrapsAtBothEnds) {
  TZCLProgressBar* bar = NewProgressBar(100);  // chunk 30, half 15
  bar->SetWaitingMode(true);
  TRect main, wrap;
  bar->GetBarRects(main, wrap);
  // The position is the centre of the chunk, so at 0 half of it lies left of the bar. The wrapped
  // copy is the same rectangle moved right by the width of 100.
  EXPECT_EQ(main, TRect(-15, 0, 15, 18));
  EXPECT_EQ(wrap, TRect(85, 0, 115, 18));  // re-entering at the right
  Show();
  // Each step advances one timer interval and lets the tick be handled. A tick moves the chunk by
  // 5, so ten of them reach 50.
  for (Integer i = 0; i < 10; ++i) {
    Headless::Advance(30);
    Headless::RunUntilIdle();
  }
  EXPECT_EQ(bar->GetWaitingPos(), 50);
  bar->GetBarRects(main, wrap);
  EXPECT_EQ(main, TRect(35, 0, 65, 18));
  EXPECT_TRUE(wrap.IsEmpty());
  for (Integer i = 0; i < 9; ++i) {
    Headless::Advance(30);
    Headless::RunUntilIdle();
  }
  EXPECT_EQ(bar->GetWaitingPos(), 95);
  bar->GetBarRects(main, wrap);
  // At 95 the chunk spans 80 to 110, and the copy lies one width further left.
  EXPECT_EQ(wrap, TRect(-20, 0, 10, 18));  // leaving at the right, entering at the left
  // The first tick reaches 100, which is still a valid position; the second would give 105 and
  // returns to 0.
  for (Integer i = 0; i < 2; ++i) {
    Headless::Advance(30);
    Headless::RunUntilIdle();
  }
  EXPECT_EQ(bar->GetWaitingPos(), 0);  // past the width it starts again
}

TEST_F(PanelsFormTest, ImageBoxSwitchesPictureClassesByName) {
  auto* box = Create<TZCLImageBox>(Form.get());
  box->SetParent(Form.get());
  box->SetBounds(0, 0, 40, 30);
  box->SetAutoSize(true);
  EXPECT_EQ(box->GetPictureClassName(), u"");
  EXPECT_TRUE(box->GetImageRect().IsEmpty());

  // Created without an owner, so that the test alone decides when the list is freed.
  TOwned<TImageList> images(Create<TImageList>(static_cast<TComponent*>(nullptr)));
  images->SetSize(16, 16);
  box->SetPictureClassName(u"TZCLImagePictureImageList");
  auto* picture = static_cast<TZCLImagePictureImageList*>(box->GetPicture());
  picture->SetImages(images.get());
  // A list without a chosen image index still counts as empty.
  EXPECT_TRUE(picture->IsEmpty());
  EXPECT_EQ(box->GetWidth(), 40);  // an empty picture does not size the box
  EXPECT_EQ(picture->GetDescription(), u"ImageList");
  // No image was added to the list; the box takes its size from the list's 16 x 16 image size.
  picture->SetImageIndex(0);
  EXPECT_EQ(box->GetWidth(), 16);
  EXPECT_EQ(box->GetHeight(), 16);

  // Freeing the list clears the picture's reference.
  images.reset();
  EXPECT_EQ(picture->GetImages(), nullptr);

  EXPECT_THROW(box->SetPictureClassName(u"TNoSuchPicture"), EClassNotFound);
  // This replaces the box's picture, so the pointer taken above must not be used from here on.
  box->SetPictureClassName(u"TZCLImagePictureGlyph");
  EXPECT_EQ(box->GetPicture()->GetDescription(), u"Glyph");
  EXPECT_TRUE(box->GetPicture()->IsEmpty());
  box->SetPictureClassName(u"");
  EXPECT_EQ(box->GetPicture(), nullptr);
}

TEST_F(PanelsFormTest, ImageBoxFitsTheGlyphAndCopiesAnotherBoxsPicture) {
  auto* box = Create<TZCLImageBox>(Form.get());
  box->SetParent(Form.get());
  box->SetBounds(0, 0, 100, 50);
  box->SetPictureClass(TZCLImagePictureGlyph::StaticClass());
  TZCLGlyph* glyph = static_cast<TZCLImagePictureGlyph*>(box->GetPicture())->GetGlyph();
  FillFrames(glyph, 30, 20, 10, 1);
  EXPECT_EQ(box->GetPicture()->GetSize(), TSize(20, 10));
  EXPECT_EQ(box->GetImageRect(), TRect(0, 0, 100, 50));  // proportional stretch fills 2:1
  box->SetFitMode(afmNormal);
  // Unstretched and centred: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20.
  EXPECT_EQ(box->GetImageRect(), TRect(40, 20, 60, 30));
  Show();
  EXPECT_EQ(Pixel(50, 25), Rgb(FrameColor(30, 0)));
  EXPECT_NE(Pixel(30, 25), Rgb(FrameColor(30, 0)));

  auto* other = Create<TZCLImageBox>(Form.get());
  // The other box gets a picture of its own with the same class and content, not the same object.
  other->SetPicture(box->GetPicture());
  ASSERT_NE(other->GetPicture(), nullptr);
  EXPECT_NE(other->GetPicture(), box->GetPicture());
  EXPECT_EQ(other->GetPictureClassName(), u"TZCLImagePictureGlyph");
  EXPECT_EQ(other->GetPicture()->GetSize(), TSize(20, 10));
}

// A glyph shows its own frame drawn at its size and then stretched as a whole: a frame of nine
// parts keeps no fixed borders, so its black edge columns grow with the box.
TEST_F(PanelsFormTest, ImageBoxStretchesTheGlyphsFrameAsAWhole) {
  auto* box = Create<TZCLImageBox>(Form.get());
  box->SetParent(Form.get());
  box->SetBounds(0, 0, 80, 20);
  box->SetPictureClass(TZCLImagePictureGlyph::StaticClass());
  TZCLGlyph* glyph = static_cast<TZCLImagePictureGlyph*>(box->GetPicture())->GetGlyph();
  TZCLSkinImageSet* set = glyph->GetImageSet();
  // The pixels, layout, frame count and margins only make sense together, so they are set as one
  // update.
  set->BeginUpdate();
  // Two frames of 4 x 1 stacked: red, then black, white, white, black with borders of 1.
  const TZCLPixel32 red{0, 0, 255, 255}, black{0, 0, 0, 255}, white{255, 255, 255, 255};
  const TZCLPixel32 pixels[] = {red, red, red, red, black, white, white, black};
  // Reuses the 96 DPI item if the set already has one.
  TZCLSkinImageSetItem* item = set->FindByDPI(96) ? set->FindByDPI(96) : set->Add(96);
  item->LoadFromBits(pixels, 4, 2);
  item->SetLayout(ilVertical);
  item->SetFrameCount(2);
  item->SetMargins(TRect(1, 0, 1, 0));
  set->EndUpdate();
  glyph->SetFrameIndex(1);
  ASSERT_EQ(box->GetImageRect(), TRect(0, 0, 80, 20));
  Show();
  // Each of the four source columns becomes 20 pixels wide: black to 19, white to 59, black to 79.
  // With fixed 1-pixel borders, column 5 would be white.
  EXPECT_EQ(Pixel(5, 10), 0u);
  EXPECT_EQ(Pixel(40, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(75, 10), 0u);
}

// A bitmap of 40 x 20 in a box of 100 x 100: stretched to the width, centred in the height, and
// copied (not shared) into another box.
TEST_F(PanelsFormTest, ImageBoxShowsAGraphicOfItsOwnProportionallyStretched) {
  auto* box = Create<TZCLImageBox>(Form.get());
  box->SetParent(Form.get());
  box->SetBounds(0, 0, 100, 100);
  box->SetPictureClassName(u"TZCLImagePictureGraphic");
  auto* picture = static_cast<TZCLImagePictureGraphic*>(box->GetPicture());
  EXPECT_TRUE(picture->IsEmpty());
  EXPECT_EQ(picture->GetDescription(), u"Graphic");
  TOwned<TBitmap> bitmap(Create<TBitmap>());
  bitmap->SetSize(40, 20);
  bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
  bitmap->GetCanvas()->FillRect(TRect(0, 0, 40, 20));
  picture->GetPicture()->Assign(bitmap.get());
  // Shrinking the source after Assign shows that the picture holds its own copy.
  bitmap->SetSize(1, 1);
  EXPECT_FALSE(picture->IsEmpty());
  EXPECT_EQ(picture->GetSize(), TSize(40, 20));
  // The scale is 100 / 40 = 2.5, so the height is 50 and (100 - 50) / 2 = 25 remains above it.
  EXPECT_EQ(box->GetImageRect(), TRect(0, 25, 100, 75));
  Show();
  EXPECT_EQ(Pixel(50, 50), Rgb(clRed));
  EXPECT_EQ(Pixel(98, 27), Rgb(clRed));
  EXPECT_NE(Pixel(50, 20), Rgb(clRed));

  auto* other = Create<TZCLImageBox>(Form.get());
  other->SetPicture(picture);
  ASSERT_NE(other->GetPicture(), nullptr);
  // Emptying the first picture must leave the copy in the other box at 40 x 20.
  picture->GetPicture()->Assign(nullptr);
  EXPECT_TRUE(picture->IsEmpty());
  EXPECT_EQ(other->GetPicture()->GetSize(), TSize(40, 20));
}

TEST_F(PanelsFormTest, BevelDrawsOnlyTheChosenSides) {
  auto* bevel = Create<TZCLBevel>(Form.get());
  bevel->SetParent(Form.get());
  bevel->SetBounds(20, 20, 100, 40);
  const uint32_t line = Rgb(bevel->GetStyle()->GetColorBorder1()->GetAsColor());
  struct TCase {
    TZCLBevelBorderStyle Style;
    TZCLBorders Borders;
    bool Top, Bottom, Left;
  } cases[] = {
      {bbsSimple, TZCLBorders{mTop, mBottom}, true, true, false},
      {bbs3D, TZCLBorders{mLeft}, false, false, true},
      {bbsRounded, TZCLBorders{mTop}, true, false, false},
      {bbsNone, TZCLBorders{mLeft, mTop, mRight, mBottom}, false, false, false},
  };
  Show();
  const uint32_t back = Pixel(150, 150);
  // If both colours were equal, the comparisons below could not tell a drawn side from a missing
  // one.
  ASSERT_NE(line, back);
  for (const TCase& c : cases) {
    bevel->GetStyle()->SetBorderStyle(c.Style);
    bevel->GetStyle()->SetBorders(c.Borders);
    Form->Repaint();
    Headless::RunUntilIdle();
    EXPECT_EQ(Pixel(70, 20) == line, c.Top) << int(c.Style);
    EXPECT_EQ(Pixel(70, 59) == line, c.Bottom) << int(c.Style);
    EXPECT_EQ(Pixel(20, 40) == line, c.Left) << int(c.Style);
  }
  // The rounded top edge: its corners are cut, the clip hides the sides pushed outward.
  bevel->GetStyle()->SetBorderStyle(bbsRounded);
  Form->Repaint();
  Headless::RunUntilIdle();
  EXPECT_NE(Pixel(20, 20), line);
  // One pixel inside the left edge, where the form's background must still show.
  EXPECT_EQ(Pixel(21, 39), back);
}

TEST_F(PanelsFormTest, CategoryPlacesChildrenUnderItsHeader) {
  auto* category = Create<TZCLCategory>(Form.get());
  category->SetParent(Form.get());
  category->SetBounds(0, 0, 200, 150);
  category->SetCaption(u"Options");
  auto* child = Create<TZCLPanel>(Form.get());
  child->SetParent(category);
  child->SetAlign(alClient);
  Show();
  TZCLStyleCategory* style = category->GetStyle();
  TCanvas* canvas = MeasureCanvas();
  style->GetHeaderTextFont()->AssignTo(canvas->GetFont());
  // The expected height depends on the font, so it is measured: a text height of 16 gives 24,
  // while 13 gives 21 and is raised to 22.
  const Integer header = std::max(CanvasTextSize(canvas, u"Qq").cy + 8, 22);
  EXPECT_EQ(style->GetHeaderHeight(), header);
  EXPECT_EQ(category->GetHeaderRect(), TRect(0, 0, 200, header));
  EXPECT_EQ(child->GetTop(), header + 1 + 5);
  EXPECT_EQ(child->GetLeft(), 2 + 5);
  // The header's frame is drawn in the first border colour.
  EXPECT_EQ(Pixel(100, 0), Rgb(style->GetColorBorder1()->GetAsColor()));
  EXPECT_EQ(Pixel(0, header / 2), Rgb(style->GetColorBorder1()->GetAsColor()));
}

TEST_F(PanelsFormTest, PanelReportsItsHandleAndPaint) {
  // The handlers keep a pointer to this local, but the form frees the panel only after the test
  // body returns, so no event may arrive by then.
  struct TLog {
    std::vector<std::string> Events;
    void Created(TObject*) { Events.push_back("create"); }
    void Destroyed(TObject*) { Events.push_back("destroy"); }
    void Painted(TObject*) { Events.push_back("paint"); }
  } log;
  auto* panel = Create<TZCLPanel>(Form.get());
  // Attached before the panel gets a parent, so that the creation of its handle is not missed.
  panel->OnHandleCreate = TNotifyEvent(&log, &TLog::Created);
  panel->OnHandleDestroy = TNotifyEvent(&log, &TLog::Destroyed);
  panel->OnPaint = TNotifyEvent(&log, &TLog::Painted);
  panel->SetParent(Form.get());
  Show();
  // Guards the indexed access below; further paints may follow, so only the first and last events
  // are checked.
  ASSERT_GE(log.Events.size(), 2u);
  EXPECT_EQ(log.Events[0], "create");
  EXPECT_EQ(log.Events.back(), "paint");
  panel->DestroyHandle();
  EXPECT_EQ(log.Events.back(), "destroy");
}

}  // namespace
