/*
 * Checks the hint style page: clicking numbered notes on a picker edits the five hint colours, and
 * a preview is painted from them. Setup fills the theme's global hint style with five distinct
 * colours and then opens the page, so a wrong mapping shows up as a wrong colour. Edits live in
 * the page until Apply writes them to the style. Colour picker dialogs are answered by a queue of
 * driver steps, and painting is checked by reading pixels from the headless window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SkinResourcesFixture.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/TestSupport.h"
#include "zcl/ui/controls/ZCL.UI.ColorPalette.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinHints.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"

namespace {

// Style colours 0 to 4: border, content 1, content 2, text, hyperlink.
constexpr TColor kStyle[5] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF};

class SkinHintsTest : public SkinResourcesTest {
 protected:
  void SetUp() override {
    SkinResourcesTest::SetUp();
    CoreConfigSetPath(UTF8ToString(TempDir() + "/hints-profile"));
    // Set before the dialog opens, so that the page loads these colours.
    for (Integer i = 0; i < 5; ++i) Style()->GetColor(i)->SetAsColor(kStyle[i]);
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHSESkinHintsForm>(0);
    // A fatal assertion here ends SetUp and skips the test body, but TearDown still runs, hence
    // its check for a dialog.
    ASSERT_TRUE(ShowOptionsDialog(42, -1, true));
    Headless::RunUntilIdle();
    Page = dynamic_cast<TZEPHSESkinHintsForm*>(OptionsFrames()->FindByID(42)->ProgramWindow());
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    Style()->Reset();
    SkinResourcesTest::TearDown();
  }
  static TZSESkinThemeStyleHint* Style() { return Theme()->GetStyleHint(); }
  void ClickNote(Integer Note) {
    TZEPHSEPicker* picker = Page->GetPicker();
    Headless::Click(picker->ClientToScreen(picker->GetItems()->GetPickerItem(Note)->GetScaledNote()));
  }
  // As a BGR colour.
  TColor Pixel(const TPoint& P) {
    // P is in the picker's client coordinates, but the pixel is read from the page's window, so
    // the point goes through screen coordinates.
    const TPoint at = Page->ScreenToClient(Page->GetPicker()->ClientToScreen(P));
    const uint32_t rgb = Headless::WindowPixel(Page->GetHandle(), at);
    // Swaps the red and blue bytes and leaves green in place: 0x336699 becomes 0x996633.
    return TColor((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  }

  TZEPHSESkinHintsForm* Page = nullptr;
};

// The colour of the palette's first swatch, which the step clicks, then OK.
TColor GPicked = 0;
// Runs as a driver step on the open colour picker. A step receives only the form, so the colour
// leaves through the global, recorded before the click.
void PickFirstSwatch(TCustomForm* Form) {
  TZCLColorPalette* palette = dynamic_cast<TZEPHSEColorPickerForm*>(Form)->GetPalette();
  std::vector<TZCLColorPaletteItemViewInfo> cells = palette->GetViewInfo()->GetCells();
  // Orders by top, then left, so the result does not depend on the order in which the palette
  // lists its cells.
  auto first = std::min_element(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
    return std::make_pair(a.Bounds.Top, a.Bounds.Left) < std::make_pair(b.Bounds.Top, b.Bounds.Left);
  });
  GPicked = TAlphaColorHelper::ToColor(first->Color);
  Headless::Click(palette->ClientToScreen(first->Bounds.CenterPoint()));
}

TEST_F(SkinHintsTest, NotesEditTheirHintColoursAndKeepReferences) {
  ColorItem(u"Accent", 0xFF336699);
  Style()->GetColor(1)->SetID(u"Accent");
  // The page was opened in SetUp, before the reference was set, so it has to read the style again.
  Page->Reload();
  // Note 1 is the text colour, note 2 the first content colour (here a reference).
  const TColor expected[5] = {kStyle[0], kStyle[3], 0x996633, kStyle[2], kStyle[4]};
  // Notes 1, 2 and 3 stand for style colours 3, 1 and 2; notes 0 and 4 keep their index. Accent's
  // 0xFF336699 reads as 0x996633 once alpha is dropped and the bytes are in BGR order.
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(Page->GetNoteColor(i), expected[i]) << i;
  EXPECT_EQ(Page->GetNoteID(2), u"Accent");
  EXPECT_TRUE(Page->GetNoteID(1).empty());

  // The first note click uses up the Escape step; the second uses the other two, swatch and then
  // OK.
  TDialogDriver driver({
      // Cancelled: nothing changes.
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
      PickFirstSwatch,
      [](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnOK"))); },
  });
  ClickNote(1);
  Headless::RunUntilIdle();
  EXPECT_FALSE(OptionsDialog()->GetApplyButton()->GetEnabled());
  ClickNote(1);
  Headless::RunUntilIdle();
  EXPECT_TRUE(driver.Done());
  // If the swatch happened to equal the old colour, the next check would pass without any edit.
  ASSERT_NE(GPicked, kStyle[3]);
  EXPECT_EQ(Page->GetNoteColor(1), GPicked);
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  // Not in the skin before Apply.
  EXPECT_EQ(Style()->GetColor(3)->GetAsColor(), kStyle[3]);

  OptionsDialog()->GetApplyButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(Style()->GetColor(3)->GetAsColor(), GPicked);
  // Applying must keep the reference itself, not replace it with the colour it resolves to.
  EXPECT_EQ(Style()->GetColor(1)->GetID(), u"Accent");
  EXPECT_EQ(Style()->GetColor(1)->GetAsColor(), TColor(0x996633));
  for (Integer i : {0, 2, 4}) EXPECT_EQ(Style()->GetColor(i)->GetAsColor(), kStyle[i]) << i;
}

TEST_F(SkinHintsTest, ThePreviewIsAGradientFramedInTheBorderColour) {
  Page->GetPicker()->Repaint();
  Headless::RunUntilIdle();
  const TRect r = Page->PreviewRect();
  // With the centre at (125, 77), this size places the preview at x 50 to 200 and y 56 to 98.
  EXPECT_EQ(r.Width(), 150);
  EXPECT_EQ(r.Height(), 42);
  EXPECT_EQ(r.CenterPoint(), TPoint(125, 77));
  EXPECT_EQ(Pixel(TPoint(r.Left, r.Top + 20)), kStyle[0]);
  // Right and Bottom are exclusive, so the last framed pixel is (199, 97).
  EXPECT_EQ(Pixel(TPoint(r.Right - 1, r.Bottom - 1)), kStyle[0]);
  // Vertical gradient from content 1 (green) at the top to content 2 (blue) at the bottom; the
  // right edge stays clear of the text.
  const uint32_t top = Pixel(TPoint(r.Right - 3, r.Top + 1)), bottom = Pixel(TPoint(r.Right - 3, r.Bottom - 2));
  // Green is masked out, leaving blue as the high byte, which may be 0x20 at most. Limits are used
  // instead of exact colours because the sampled rows lie just inside the frame, where the
  // gradient may already have moved on.
  EXPECT_LT(top & 0xFF00FF, 0x200020u) << std::hex << top;
  EXPECT_GT((top >> 8) & 0xFF, 0xE0u) << std::hex << top;
  EXPECT_GT((bottom >> 16) & 0xFF, 0xE0u) << std::hex << bottom;
  // The caption in the text colour, the address below it in the hyperlink colour.
  Integer text = 0, link = 0;
  // Counts exact matches only, so blended glyph edges are ignored. Both colours have a full red
  // byte, which a green to blue gradient lacks, and the pure red frame matches neither, so a hit
  // has to come from the text.
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) {
      const TColor p = Pixel(TPoint(x, y));
      text += p == kStyle[3];
      link += p == kStyle[4];
    }
  EXPECT_GT(text, 0);
  EXPECT_GT(link, 0);
}

}  // namespace
