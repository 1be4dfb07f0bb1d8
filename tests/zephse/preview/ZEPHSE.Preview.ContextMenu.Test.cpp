/*
 * Checks the sample context menu at three levels: the rows laid out for a style, the pixels
 * painted for it, and the form that keeps its size in step with the style and is stored only
 * during a clipboard copy. The layout and paint tests use a bare style with flat colours, so a
 * pixel's colour tells which kind of row it lies in. Expected positions are computed from the
 * style's own item and separator heights.
 */
#include <gtest/gtest.h>

#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zephse/preview/ZEPHSE.Preview.ContextMenu.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

using TKind = TZEPHSEContextMenuRowKind;

// A style of flat colours: red items, blue selected items, a green frame; no textures.
class TFlatStyle {
 public:
  // Borders are 2 at the sides and 3 at top and bottom, which is where 2 and 198 of a 200-pixel
  // width, and the 3 and 6 in the heights, come from. Textures 0 to 5 are emptied so the flat
  // colours show.
  TFlatStyle() : Style(Create<TZCLStylePopupMenu>(nullptr)) {
    Style->GetColorItem()->SetValue(0xFFFF0000);
    Style->GetColorItemSelected()->SetValue(0xFF0000FF);
    Style->GetColorBorder1()->SetValue(0xFF00FF00);
    Style->GetColorBorder2()->SetValue(0xFF00FF00);
    Style->GetBorders()->SetValue(TRect(2, 3, 2, 3));
    for (Integer i = 0; i <= 5; ++i) {
      TZCLResourceTexture* texture = Style->GetTexture(i);
      texture->SetOverriden(true);
      texture->GetImageSet()->Clear();
    }
  }
  ~TFlatStyle() { Free(Style); }
  TZCLStylePopupMenu* Style;
};

TEST(ContextMenuPreview, WithoutAScrollBarTextureArrowRowsFrameTheSample) {
  TFlatStyle flat;
  TZCLStylePopupMenu* style = flat.Style;
  ASSERT_TRUE(style->GetTextureScrollBar()->IsEmpty());
  const Integer item = style->ItemHeight();
  ASSERT_GT(item, 0);
  Integer scrollWidth = -1;
  const auto rows = TZEPHSEContextMenu::LayoutRows(style, TRect(2, 3, 198, 400), scrollWidth);
  EXPECT_EQ(scrollWidth, 0);
  // Sixteen rows are 12 items, 2 separators and 2 arrow rows; the height formula below counts 14
  // item heights because an arrow row is as tall as an item.
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows.front().Kind, TKind::ScrollUp);
  EXPECT_EQ(rows.back().Kind, TKind::ScrollDown);
  EXPECT_EQ(rows[1].Text, u"Normal");
  EXPECT_EQ(rows[2].Flags, 24);
  EXPECT_EQ(rows[5].Kind, TKind::Separator);
  EXPECT_EQ(rows[14].Text, u"RadioBox (Checked), Selected");
  EXPECT_EQ(rows[14].Flags, 30);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].Bounds.Top, rows[i - 1].Bounds.Bottom);
  const Integer separator = style->GetTextureSeparator()->GetFrameHeight();
  EXPECT_EQ(TZEPHSEContextMenu::MinimumHeight(style), 2 * separator + 14 * item + 6);
  EXPECT_EQ(TZEPHSEContextMenu::MinimumHeight(style, 3, 2), (2 * separator + 14 * item + 6) * 3 / 2);

  // Pixel rows: the frame, then the arrow row and the items in their own colours.
  auto* bitmap = Create<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(200, TZEPHSEContextMenu::MinimumHeight(style));
  TZEPHSEContextMenu::PaintSample(style, bitmap->GetCanvas(), TRect(0, 0, 200, bitmap->GetHeight()));
  auto rgb = [&](Integer Y) { return static_cast<Cardinal*>(bitmap->ScanLine(Y))[190] & 0xFFFFFF; };
  EXPECT_EQ(rgb(0), 0x00FF00u);                                // the frame
  EXPECT_EQ(rgb(3 + item / 2), 0xFF0000u);                     // the up-arrow row, right of its arrow
  EXPECT_EQ(rgb(3 + item + item / 2), 0xFF0000u);              // "Normal"
  EXPECT_EQ(rgb(3 + 2 * item + item / 2), 0x0000FFu);          // "Selected"
  EXPECT_EQ(rgb(bitmap->GetHeight() - 3 - item / 2), 0xFF0000u);  // the down-arrow row
  Free(bitmap);
}

// One flat frame of Width x Height in Texture.
void FillTexture(TZCLResourceTexture* Texture, Integer Width, Integer Height, TZCLPixel32 Pixel) {
  // Replaces the texture's contents with Width * Height equal pixels. Item 0 is reused when
  // present, since adding another would leave the cleared one in front.
  std::vector<TZCLPixel32> pixels(size_t(Width * Height), Pixel);
  TZCLSkinImageSet* set = Texture->GetImageSet();
  TZCLSkinImageSetItem* image = set->GetCount() > 0 ? set->GetItem(0) : set->Add(96);  // cleared sets keep one
  image->LoadFromBits(pixels.data(), Width, Height);
  // A single frame makes the frame size equal the image size, so an 8-pixel track gives a scroll
  // width of 8.
  image->SetFrameCount(1);
}

TEST(ContextMenuPreview, AScrollBarTextureTakesTheRightEdgeInsteadOfArrowRows) {
  TFlatStyle flat;
  TZCLStylePopupMenu* style = flat.Style;
  // The bytes go blue, green, red, alpha: {0, 255, 255, 255} reads back as 0xFFFF00.
  FillTexture(style->GetTextureScrollBar(), 8, 16, TZCLPixel32{0, 255, 255, 255});     // yellow track
  FillTexture(style->GetTextureScrollBarThumb(), 8, 8, TZCLPixel32{255, 255, 0, 255});  // cyan thumb
  ASSERT_FALSE(style->GetTextureScrollBar()->IsEmpty());
  const Integer item = style->ItemHeight();
  const Integer separator = style->GetTextureSeparator()->GetFrameHeight();
  Integer scrollWidth = -1;
  const auto rows = TZEPHSEContextMenu::LayoutRows(style, TRect(2, 3, 198, 400), scrollWidth);
  EXPECT_EQ(scrollWidth, 8);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows.front().Text, u"Normal");
  EXPECT_EQ(rows.back().Text, u"RadioBox (Checked), Selected");
  // The bar's 8 pixels come off the right edge: 198 - 8 = 190.
  for (const auto& row : rows) EXPECT_EQ(row.Bounds.Right, 190);
  EXPECT_EQ(TZEPHSEContextMenu::MinimumHeight(style), 2 * separator + 12 * item + 6);

  // Pixel rows: the items start under the frame; the bar's thumb covers the first third of it.
  auto* bitmap = Create<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  const Integer height = TZEPHSEContextMenu::MinimumHeight(style);
  bitmap->SetSize(200, height);
  TZEPHSEContextMenu::PaintSample(style, bitmap->GetCanvas(), TRect(0, 0, 200, height));
  // X 180 falls in the items and 194 in the bar, which spans 190 to 198.
  auto rgb = [&](Integer X, Integer Y) { return static_cast<Cardinal*>(bitmap->ScanLine(Y))[X] & 0xFFFFFF; };
  EXPECT_EQ(rgb(180, 3 + item / 2), 0xFF0000u);         // "Normal", no arrow row above it
  EXPECT_EQ(rgb(180, 3 + item + item / 2), 0x0000FFu);  // "Selected"
  EXPECT_EQ(rgb(180, height - 3 - item / 2), 0x0000FFu);  // the last row, selected; no arrow row below
  EXPECT_EQ(rgb(194, 4), 0x00FFFFu);                    // the thumb
  EXPECT_EQ(rgb(194, height - 5), 0xFFFF00u);           // the track below it
  Free(bitmap);
}

// The minimum height follows from the style, the width is three quarters of it, and a border
// change reaches the constraints at once: 10 more at top and bottom adds 20.
TEST(ContextMenuPreview, TheFormFollowsTheThemeStyleAndIsStoredOnlyByTheClipboard) {
  auto* form = Create<TZEPHSEContextMenu>(Application);
  TZSESkinThemeStyleMenu* style = form->GetMenu();
  ASSERT_NE(style, nullptr);
  const Integer height = TZEPHSEContextMenu::MinimumHeight(style);
  EXPECT_EQ(form->GetConstraints()->GetMinHeight(), height);
  EXPECT_EQ(form->GetConstraints()->GetMinWidth(), height * 3 / 4);
  EXPECT_EQ(form->GetInitialSize()->GetValue(), TSize(height * 3 / 4, height));
  const TRect before = style->GetBorders()->GetValue();
  style->GetBorders()->SetValue(TRect(before.Left, before.Top + 10, before.Right, before.Bottom + 10));
  EXPECT_EQ(form->GetConstraints()->GetMinHeight(), height + 20);
  style->GetBorders()->SetValue(before);
  EXPECT_FALSE(form->IsStored());
  Free(form);
}

// Notes whether each save it is asked for is one the schema may store.
class TRecordingContextMenu : public TZEPHSEContextMenu {
  ZCL_CLASS(TRecordingContextMenu, TZEPHSEContextMenu)
 public:
  using TZEPHSEContextMenu::TZEPHSEContextMenu;
  // IsStored is read at the moment of saving, before the base class runs, because after the copy
  // it is false again and could not be checked from outside.
  void Save(TZCLXMLNode* Node, TZSESchema* Schema) override {
    Saves.push_back(IsStored());
    TZEPHSEContextMenu::Save(Node, Schema);
  }
  std::vector<bool> Saves;
};

TEST(ContextMenuPreview, OnlyTheClipboardStoresTheForm) {
  auto* form = Create<TRecordingContextMenu>(Application);
  Free(TZEPHSEClipboard::Export(form, true, 0));  // outside a copy: asked, but stores nothing
  TZEPHSEClipboard::CopyStructure(form);
  // One entry from each call: Export asked while storing was off, CopyStructure while it was on.
  EXPECT_EQ(form->Saves, (std::vector<bool>{false, true}));
  EXPECT_FALSE(form->IsStored());
  Free(form);
}

}  // namespace
