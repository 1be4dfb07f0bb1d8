/*
 * Drives the skin image preview in a form shown by the headless backend and checks what it paints,
 * how it maps the pointer and what it copies. The fixture keeps the preview at the form's origin
 * and a separate image beside it; a test changes the image, calls Show() to hand it over afresh
 * and paint, then reads window pixels. Mouse helpers send screen positions and run the queue
 * empty, so each step has taken effect before the next check. Expected positions are image pixels
 * times the zoom factor. Two tests need no form: published names and the zoom routine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/graphics/ZCL.Graphics.Zoom.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zephse/dialogs/TextureTestImages.h"
#include "rtl/RTL.TypInfo.h"
#include "support/PublishedNames.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.SkinImagePreview.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;  // the guides, as RGB
constexpr uint32_t kHatch1 = 0xFFFFFF;
constexpr uint32_t kHatch2 = 0xBFBFBF;

// Cells are 8 pixels wide and counted from the control's corner, not the image's. (100, 100) is
// cell 12 + 12, even, so white; (108, 100) is 13 + 12, odd, so grey.
uint32_t Checker(Integer X, Integer Y) { return ((X / 8 + Y / 8) & 1) ? kHatch2 : kHatch1; }

// A shown borderless form holding a 200 x 150 preview without frame at the form's origin.
class SkinImagePreviewTest : public ::testing::Test {
 public:
  void SetUp() override {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Form->SetBorderStyle(bsNone);
    // The form owns the preview, while Image is created without an owner and must be freed
    // separately.
    Preview = Create<TZEPHSESkinImagePreview>(static_cast<TComponent*>(Form));
    Preview->SetBorders(bsNone);
    Preview->SetParent(Form);
    Preview->SetBounds(0, 0, 200, 150);
    Image = Create<TZCLSkinImage>();
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    // The form goes first, taking the preview with it, so the preview is gone before the image it
    // refers to.
    Free(Form);
    Free(Image);
    Headless::RunUntilIdle();
  }
  void Show() {
    // Detaching and attaching again makes a real change of image even when the pointer is the
    // same, so edits made on Image since the last call are taken up.
    Preview->SetImage(nullptr);
    Preview->SetImage(Image);
    Preview->Invalidate();
    Headless::RunUntilIdle();
  }
  uint32_t Pixel(Integer X, Integer Y) { return Headless::WindowPixel(Preview->GetHandle(), TPoint(X, Y)) & 0xFFFFFF; }
  TPoint Screen(Integer X, Integer Y) { return Preview->ClientToScreen(TPoint(X, Y)); }
  void Press(TPoint P) {
    // The pointer travels to the spot before the button goes down, so the press starts where the
    // drag is measured from.
    Headless::MouseMove(Screen(P.X, P.Y));
    Headless::MouseDown(Screen(P.X, P.Y));
    Headless::RunUntilIdle();
  }
  void Move(TPoint P) {
    Headless::MouseMove(Screen(P.X, P.Y));
    Headless::RunUntilIdle();
  }
  void Release(TPoint P) {
    Headless::MouseUp(Screen(P.X, P.Y));
    Headless::RunUntilIdle();
  }

  TForm* Form = nullptr;
  TZEPHSESkinImagePreview* Preview = nullptr;
  TZCLSkinImage* Image = nullptr;
};

// The names the stored forms and the inspector find on the editor's widgets.
TEST(EditorWidgetsTest, PublishedNames) {
  ExpectPublished({
      {TZEPHSERuler::StaticClass(), u"Align", tkEnumeration},
      {TZEPHSERuler::StaticClass(), u"PopupMenu", tkClass},
      {TZEPHSESkinImagePreview::StaticClass(), u"Style", tkClass},
      {TZEPHSESkinImagePreview::StaticClass(), u"OnEditMargins", tkMethod},
      {TZEPHSESkinImagePreview::StaticClass(), u"OnEditTilePoint", tkMethod},
      {TZEPHSEPicker::StaticClass(), u"OnItemClick", tkMethod},
      {TZEPHSEPicker::StaticClass(), u"OnPaint", tkMethod},
  });
  // The preview's style is published as Style only.
  EXPECT_EQ(GetPropInfo(TZEPHSESkinImagePreview::StaticClass(), u"PreviewStyle"), nullptr);
  auto* preview = Create<TZEPHSESkinImagePreview>(static_cast<TComponent*>(nullptr));
  // The published name and the C++ getter must lead to the same object, not to two styles.
  EXPECT_EQ(GetObjectProp(preview, u"Style"), preview->GetPreviewStyle());
  Free(preview);
}

TEST(ZoomPixelsNearestTest, PartsMayStartAndEndInsideAPixel) {
  // 3 x 2 source pixels numbered 0..5 (in B), zoomed by 4.
  std::vector<TZCLPixel32> source(6);
  for (Integer i = 0; i < 6; ++i) source[size_t(i)] = TZCLPixel32{Byte(i), 0, 0, 255};
  for (const TRect& area : {TRect(0, 0, 12, 8), TRect(1, 3, 11, 6), TRect(5, 7, 6, 8), TRect(3, 0, 9, 8)}) {
    // The buffer holds just the requested part, whose coordinates count zoomed pixels. The filler
    // 99 is no source number, so a pixel left unwritten shows up. For the part (5, 7, 6, 8) the
    // single pixel is row 7 / 4 = 1, column 5 / 4 = 1, hence source number 1 * 3 + 1 = 4.
    std::vector<TZCLPixel32> dest(size_t(area.Width() * area.Height()), TZCLPixel32{99, 99, 99, 99});
    ZoomPixelsNearest(source.data(), 3, dest.data(), area.Width(), area, 4);
    for (Integer y = 0; y < area.Height(); ++y)
      for (Integer x = 0; x < area.Width(); ++x)
        ASSERT_EQ(dest[size_t(y * area.Width() + x)].B, ((area.Top + y) / 4) * 3 + (area.Left + x) / 4)
            << area.Left << "," << area.Top << " at " << x << "," << y;
  }
}

TEST_F(SkinImagePreviewTest, ZoomThreeBlowsUpEveryPixelWithoutSmoothingOverTheCheckerboard) {
  // 6 x 5 pixels, each its own colour; the diagonal is transparent.
  std::vector<TZCLPixel32> pixels(30);
  for (Integer y = 0; y < 5; ++y)
    for (Integer x = 0; x < 6; ++x)
      pixels[size_t(y * 6 + x)] = x == y ? TZCLPixel32{0, 0, 0, 0} : TZCLPixel32{100, Byte(y * 50), Byte(x * 40), 255};
  Image->LoadFromBits(pixels.data(), 6, 5);
  Preview->SetShowGrid(false);
  Preview->SetZoomFactor(3);
  Show();
  Integer wrong = 0;
  // The picture covers 18 x 15 of these 24 x 24 pixels; the rim beyond it and the transparent
  // diagonal must both show the checkerboard.
  for (Integer y = 0; y < 24; ++y)
    for (Integer x = 0; x < 24; ++x) {
      uint32_t expected = Checker(x, y);
      if (x < 18 && y < 15) {
        const TZCLPixel32 p = pixels[size_t((y / 3) * 6 + x / 3)];
        if (p.A == 255) expected = uint32_t(p.R) << 16 | uint32_t(p.G) << 8 | p.B;
      }
      // Reports the first four differences and merely counts the rest.
      if (Pixel(x, y) != expected && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);

  // The background colour: an opaque one hides the checkerboard, none shows it alone.
  Preview->GetPreviewStyle()->GetColorContent3()->SetValue(0xFF00FF00);
  Show();
  EXPECT_EQ(Pixel(100, 100), 0x00FF00u);
  // Pixel (4, 0) lies in source pixel (1, 0): red 1 * 40 = 0x28, green 0, blue 100 = 0x64.
  EXPECT_EQ(Pixel(4, 0), 0x280064u);  // the image lies above the background
  Preview->GetPreviewStyle()->GetColorContent3()->SetValue(claNone);
  Show();
  EXPECT_EQ(Pixel(100, 100), Checker(100, 100));
  EXPECT_EQ(Pixel(108, 100), Checker(108, 100));
}

TEST_F(SkinImagePreviewTest, MarginLinesAndTileSectionsLieAtTheirImagePositionsAndFollowScrolling) {
  MakeFrames(Image, 1, 20, 10);
  Image->SetMargins(TRect(3, 2, 4, 1));
  Preview->SetZoomFactor(2);
  Show();
  // Lines at 2 x (3, 20 - 4) - (0, 1) across, and 2 x (2, 10 - 1) - (0, 1) down, over the whole control.
  for (Integer y : {0, 10, 100, 149}) {
    EXPECT_EQ(Pixel(6, y), kRed) << y;
    EXPECT_EQ(Pixel(31, y), kRed) << y;
  }
  for (Integer x : {0, 20, 150, 199}) {
    EXPECT_EQ(Pixel(x, 4), kRed) << x;
    EXPECT_EQ(Pixel(x, 17), kRed) << x;
  }
  EXPECT_NE(Pixel(7, 10), kRed);
  EXPECT_NE(Pixel(30, 10), kRed);
  EXPECT_NE(Pixel(20, 5), kRed);

  // Tile sections instead of margin lines: section 1 over x 2..5, section 2 over 10..14.
  Image->SetSizingMode(ismTiledAreas);
  // The list is start and length of each section. At zoom 2, {2, 3} spans pixels 4 to 9 and {10,
  // 4} spans 20 to 27; the outlines lie on the first and last pixel inside, so 5, 19 and 28 stay
  // clear.
  Image->SetTiledAreas({2, 3, 10, 4});
  Show();
  EXPECT_NE(Pixel(6, 100), kRed);  // no margin lines now
  for (Integer x : {4, 9, 20, 27}) EXPECT_EQ(Pixel(x, 10), kRed) << x;
  for (Integer x : {5, 19, 28}) EXPECT_NE(Pixel(x, 10), kRed) << x;
  EXPECT_EQ(Pixel(6, 0), kRed);
  EXPECT_EQ(Pixel(6, 19), kRed);

  // Zoomed beyond the client, a scrolled view moves the sections with the picture.
  Preview->SetZoomFactor(20);  // 400 x 200
  Show();
  EXPECT_EQ(Pixel(40, 10), kRed);
  // The 400 pixel drawing exceeds the 200 pixel client, so it can scroll. The content rectangle
  // counts image pixels: -20 / 20 gives -1, and the first section's edge moves from 2 * 20 = 40 to
  // 20.
  Preview->ScrollBy(-20, 0);
  Headless::RunUntilIdle();
  EXPECT_EQ(Preview->GetContentRect().Left, -1);
  EXPECT_EQ(Pixel(20, 10), kRed);
  EXPECT_NE(Pixel(40, 10), kRed);
}

TEST_F(SkinImagePreviewTest, HitZonesDependOnTheSizingModeAndTheGrid) {
  MakeFrames(Image, 1, 20, 10);
  Image->SetMargins(TRect(3, 2, 4, 1));
  Image->SetTiledAreas({2, 3, 10, 4});
  Preview->SetZoomFactor(2);
  Show();
  // The lines are at 6 and 31 across, 4 and 17 down, and the picture ends at (40, 20). A point one
  // pixel beside a line still hits it, such as x = 5 or 32. Where the left and bottom lines cross,
  // at (6, 17), the bottom one wins. Hiding the grid turns off margins and tiles but leaves the
  // grip. Tiles are hit inside the picture, margin lines over the whole control.
  struct TCase {
    bool Tiled, Grid;
    TPoint P;
    TZEPHSESkinImagePreviewZone Zone;
  } cases[] = {
      {false, true, {6, 100}, spzMarginLeft},    {false, true, {32, 50}, spzMarginRight},
      {false, true, {100, 4}, spzMarginTop},     {false, true, {100, 18}, spzMarginBottom},
      {false, true, {6, 17}, spzMarginBottom},   {false, true, {42, 22}, spzSizeGrip},
      {false, true, {6, 9}, spzMarginLeft},      {false, false, {6, 100}, spzNone},
      {false, false, {40, 20}, spzSizeGrip},     {false, true, {5, 10}, spzMarginLeft},
      {false, true, {12, 10}, spzNone},          {true, true, {6, 10}, spzTile1},
      {true, true, {25, 10}, spzTile2},          {true, true, {6, 100}, spzNone},
      {true, false, {6, 10}, spzNone},           {true, false, {40, 20}, spzSizeGrip},
  };
  for (const TCase& c : cases) {
    Image->SetSizingMode(c.Tiled ? ismTiledAreas : ismMargins);
    Preview->SetShowGrid(c.Grid);
    EXPECT_EQ(Preview->HitTest(c.P), c.Zone) << c.P.X << "," << c.P.Y << (c.Tiled ? " tiled" : "");
  }
  // Set to tiled areas that are still empty, the image is tiled all the same: no margin lines.
  Image->SetSizingMode(ismTiledAreas);
  Image->SetTiledAreas({0, 0, 0, 0});
  Preview->SetShowGrid(true);
  for (const TPoint p : {TPoint(6, 100), TPoint(100, 4)}) EXPECT_EQ(Preview->HitTest(p), spzNone) << p.X << "," << p.Y;
}

TEST_F(SkinImagePreviewTest, DraggingAMarginMovesItByImagePixelsAndAnOwnersLimitHoldsTheLine) {
  MakeFrames(Image, 1, 20, 10);
  Image->SetSizingMode(ismMargins);
  Image->SetMargins(TRect(3, 2, 4, 1));
  Preview->SetZoomFactor(2);
  std::vector<TRect> edits;
  struct TOwner {
    TZCLSkinImage* Image;
    std::vector<TRect>* Edits;
    void Edit(TObject*, const TRect& M) {
      // Records the margins as the preview asks for them, before the limit below changes them.
      Edits->push_back(M);
      TRect m = M;  // the texture editor's rule
      // Left is limited first because Right may use only what Left leaves; this also keeps the
      // upper bound of the second clamp from falling below 0.
      m.Left = std::clamp(m.Left, 0, Image->FrameWidth());
      m.Right = std::clamp(m.Right, 0, Image->FrameWidth() - m.Left);
      Image->SetMargins(m);
    }
  } owner{Image, &edits};
  Preview->OnEditMargins = TZEPHSEEditMarginsEvent(&owner, &TOwner::Edit);
  Show();
  Press({6, 80});
  Move({16, 80});
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0], TRect(8, 2, 4, 1));  // 10 pointer pixels at 200 % are 5 image pixels
  // Past the frame's width the line stays at the frame's edge...
  Move({100, 80});
  Move({150, 80});
  EXPECT_EQ(Image->GetMargins().Left, 20);
  EXPECT_EQ(Image->GetMargins().Right, 0);
  // ...and comes back as soon as the pointer passes it on the way back.
  Move({50, 80});
  // The request is reckoned from the press, not from the held line: (50 - 6) / 2 + 3 = 25 is still
  // beyond 20, while at 30 it is 12 + 3 = 15.
  EXPECT_EQ(Image->GetMargins().Left, 20);
  Move({30, 80});
  EXPECT_EQ(Image->GetMargins().Left, 15);
  Release({30, 80});

  // The right line moves against the margin's own direction.
  Image->SetMargins(TRect(3, 2, 4, 1));
  Show();
  Press({31, 80});
  // Ten pixels to the left are five image pixels, which widen the right margin from 4 to 9.
  Move({21, 80});
  Release({21, 80});
  EXPECT_EQ(Image->GetMargins().Right, 9);

  // A drag whose release never comes ends on cancel mode, or on a move without the button.
  Image->SetMargins(TRect(3, 2, 4, 1));
  Show();
  const size_t count = edits.size();
  Press({6, 80});
  // The button stays down after this, so the following move would still edit the margin if the
  // drag had survived.
  Preview->Perform(WM_CANCELMODE);
  Move({40, 80});
  Release({40, 80});
  Press({6, 80});
  // A key state of 0 says that no button is held, although the backend still has it pressed; the
  // preview must take this as the end of the drag.
  Preview->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(40, 80));
  Move({60, 80});
  Release({60, 80});
  EXPECT_EQ(edits.size(), count);
  EXPECT_EQ(Image->GetMargins().Left, 3);
}

TEST_F(SkinImagePreviewTest, TheGripStretchesTheDrawingWhileDraggedAndAllFramesWidenTheRange) {
  MakeFrames(Image, 3, 20, 10);
  Preview->SetZoomFactor(2);
  Show();
  Press({41, 21});
  // The grip starts at the picture's corner (40, 20). Moving by 20 pixels at zoom 2 adds 10 image
  // pixels each way, so 20 x 10 becomes 30 x 20.
  Move({61, 41});
  EXPECT_EQ(Preview->GetContentRect(), TRect(0, 0, 30, 20));
  EXPECT_EQ(Pixel(55, 35), 0x0AC807u);  // frame 0 stretched
  Move({0, 0});
  EXPECT_EQ(Preview->GetContentRect(), TRect(0, 0, 20, 10));  // never below the frame size
  Release({0, 0});
  EXPECT_EQ(Preview->GetContentRect(), TRect(0, 0, 20, 10));

  EXPECT_FALSE(Preview->GetHorzScrollBar()->GetVisible());
  // One frame of 80 pixels would fit the 200 pixel client; three in a row need 240, which brings
  // up the scroll bar.
  Preview->SetZoomFactor(4);  // frames 80 x 40
  Preview->SetShowAllFrames(true);
  Headless::RunUntilIdle();
  EXPECT_TRUE(Preview->GetHorzScrollBar()->GetVisible());
  EXPECT_EQ(Preview->GetHorzScrollBar()->GetMax(), 240);
  Preview->SetFrameIndex(2);  // ignored: every frame in a row
  Headless::RunUntilIdle();
  // With frames 80 pixels wide, x = 10 falls in frame 0 and x = 90 in frame 1, so the index of 2
  // has no effect.
  EXPECT_EQ(Pixel(10, 10), 0x0AC807u);
  EXPECT_EQ(Pixel(90, 10), 0x32A007u);
}

TEST_F(SkinImagePreviewTest, CopyingPutsTheShownFrameOrTheWholeImageOnTheClipboard) {
  MakeFrames(Image, 3, 4, 2);
  Preview->SetFrameIndex(1);
  Show();
  TBitmap bitmap;
  Preview->CopyToClipboard();
  bitmap.Assign(Clipboard());
  ASSERT_EQ(bitmap.GetWidth(), 4);
  ASSERT_EQ(bitmap.GetHeight(), 2);
  // The last pixel of the last row proves that the copy reaches the frame's far corner.
  EXPECT_TRUE(SamePixel(static_cast<TZCLPixel32*>(bitmap.ScanLine(1))[3], FrameColor(1)));
  Preview->SetShowAllFrames(true);
  Preview->CopyToClipboard();
  bitmap.Assign(Clipboard());
  ASSERT_EQ(bitmap.GetWidth(), 12);
  // Column 11 belongs to the third frame, which covers columns 8 to 11.
  EXPECT_TRUE(SamePixel(static_cast<TZCLPixel32*>(bitmap.ScanLine(0))[11], FrameColor(2)));
}

}  // namespace
