/*
 * Tests how a popup menu gets its style, glyph size and DPI from the current theme, how the
 * toolbar menu mirrors and changes the form it was opened for, and what a drag image puts on the
 * screen. The menu fixture makes a theme with red glyphs for two DPIs and sets it as current
 * before a test body runs, since menus bind to the theme at their making. Menu items are
 * identified by their tags and reached by index, so a tag list is checked before items are
 * clicked. Pixel results are read from bitmaps or from the headless screen.
 */
#include "zse/engine/ZSE.Menus.h"

#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Forms.Utils.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Adds one opaque red square of Size by Size pixels for the given DPI. The pixel's third value is
// red, which the colour test below relies on. A frame count of 1 makes the whole square a single
// glyph, at index 0.
void AddGlyphs(TZCLSkinImageSet* Set, Integer DPI, Integer Size) {
  std::vector<TZCLPixel32> px(size_t(Size * Size), TZCLPixel32{0, 0, 255, 255});
  TZCLSkinImageSetItem* item = Set->Add(DPI);
  item->LoadFromBits(px.data(), Size, Size);
  item->SetFrameCount(1);
}

class SkinMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    FTheme = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
    TZCLSkinImageSet* set = FTheme->GetStyleMenu()->GetGlyphs()->GetImageSet();
    // Drops the glyphs a new theme brings, so that the 96 and 192 DPI squares are the only sources
    // to choose from.
    set->ClearItems();
    AddGlyphs(set, 96, 8);
    AddGlyphs(set, 192, 16);
    TZSESkinTheme::SetCurrent(FTheme);
  }
  void TearDown() override {
    // The theme stops being current before it is freed, so nothing can reach it through the
    // current theme afterwards.
    TZSESkinTheme::SetCurrent(nullptr);
    TZSESkinManifest::SetCurrent(nullptr);
    Free(FTheme);
  }
  TZSESkinTheme* FTheme = nullptr;
};

// Exposes the DPI the menu would take before popping up.
class TProbeMenu : public TZSEPopupMenu {
  ZCL_CLASS(TProbeMenu, TZSEPopupMenu)
 public:
  using TZSEPopupMenu::TZSEPopupMenu;
  // Makes the calculation callable from a test, without a popup on the screen.
  Integer TargetDpi() { return CalculateTargetDpi(); }
};

TEST_F(SkinMenus, TheMenuTakesTheThemeStyleAndTheGlyphsNearestToItsDpi) {
  auto* menu = Create<TZSEPopupMenu>(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(menu->GetStyle()->GetStyleCollection(), FTheme->GetStyleMenu()->GetPrivateCollection());
  EXPECT_TRUE(dynamic_cast<TZSEPopupMenuStyle*>(menu->GetStyle()) != nullptr);
  {
    // The inner block ends the interface reference before the menu itself is freed.
    IPtr<IZSEPopupMenu> asEngineMenu;
    EXPECT_TRUE(Supports(menu, asEngineMenu));
  }
  // 144 is 48 away from both 96 and 192 and takes the lower one; 168 is 24 from 192 but 72 from
  // 96, so it takes 192.
  for (auto [dpi, source] : {std::pair{192, 192}, std::pair{96, 96}, std::pair{144, 96}, std::pair{168, 192}}) {
    menu->SetCurrentDpi(dpi);
    auto* images = dynamic_cast<TZCLImageList*>(menu->GetImages());
    ASSERT_NE(images, nullptr) << dpi;
    EXPECT_EQ(images->GetSourceDPI(), source) << dpi;
  }
  Free(menu);
}

// The style is made at its first use, with the slots of the theme current when the menu was made:
// another theme made current meanwhile changes nothing, and slots freed meanwhile leave none.
TEST_F(SkinMenus, ALateStyleTakesTheThemeOfTheMenusMaking) {
  auto* kept = Create<TZSEPopupMenu>(static_cast<TComponent*>(nullptr));
  auto* orphan = Create<TZSEPopupMenu>(static_cast<TComponent*>(nullptr));
  TZSESkinTheme* other = Create<TZSESkinTheme>(static_cast<TComponent*>(nullptr));
  // The style of the first two menus has not been asked for yet, so this would show if a style
  // looked up the current theme at its first use.
  TZSESkinTheme::SetCurrent(other);
  EXPECT_EQ(kept->GetStyle()->GetStyleCollection(), FTheme->GetStyleMenu()->GetPrivateCollection());
  // This menu is made under the other theme, which is freed before the style is first asked for,
  // so its style ends up with no collection.
  auto* later = Create<TZSEPopupMenu>(static_cast<TComponent*>(nullptr));
  TZSESkinTheme::SetCurrent(FTheme);
  Free(other);
  EXPECT_EQ(later->GetStyle()->GetStyleCollection(), nullptr);
  Free(FTheme);
  // TearDown frees FTheme as well; the null keeps it from freeing the same theme twice.
  FTheme = nullptr;
  TZSESkinTheme::SetCurrent(nullptr);
  EXPECT_EQ(orphan->GetStyle()->GetStyleCollection(), nullptr);
  // Losing the theme costs the style its collection only: a style of the right class is still
  // made.
  EXPECT_TRUE(dynamic_cast<TZSEPopupMenuStyle*>(orphan->GetStyle()) != nullptr);
  Free(later);
  Free(orphan);
  Free(kept);
}

TEST_F(SkinMenus, TheMenuDpiFollowsTheSkinScaleFactorsThroughTheManager) {
  TZSEManager* manager = SkinManager();
  TZSESkinManifest* manifest = manager->GetManifest();
  // The manifest belongs to the shared manager, not to this test, so its settings are kept here
  // and put back at the end.
  const TZSEScaleFactors oldFactors = manifest->GetSupportedScaleFactors();
  const bool oldAdjust = manifest->GetAutoAdjustForInBetweenScaleFactors();
  manifest->SetSupportedScaleFactors(TZSEScaleFactors{sf100, sf200});
  manifest->SetAutoAdjustForInBetweenScaleFactors(false);
  TForm* form = TCustomForm::CreateNew<TForm>(nullptr);
  form->ScaleForPPI(144);
  // The form owns the menu, so freeing the form at the end frees the menu too.
  auto* menu = Create<TProbeMenu>(form);
  EXPECT_EQ(menu->TargetDpi(), 96);  // 96 and 192 are as far from 144: the first wins
  manifest->SetAutoAdjustForInBetweenScaleFactors(true);
  // With the adjustment on, a DPI between two supported factors is taken as it is, not rounded to
  // 96 or 192.
  EXPECT_EQ(menu->TargetDpi(), 144);
  // A forced scale factor replaces the monitor's DPI, as it does for the forms.
  manager->SetScaleFactor(Byte(sf200));
  // 200% of 96 is 192, although the form still stands at 144 and the adjustment is still on.
  EXPECT_EQ(menu->TargetDpi(), 192);
  manager->SetScaleFactor(0);
  manifest->SetSupportedScaleFactors(oldFactors);
  manifest->SetAutoAdjustForInBetweenScaleFactors(oldAdjust);
  Free(form);
}

TEST_F(SkinMenus, WithAutoColorationAGlyphTakesTheTextColourOfItsState) {
  auto* menu = Create<TZSEPopupMenu>(static_cast<TComponent*>(nullptr));
  menu->UpdateImages();
  TZSEPopupMenuStyle* style = static_cast<TZSEPopupMenuStyle*>(menu->GetStyle());
  auto* images = dynamic_cast<TZCLImageList*>(menu->GetImages());
  ASSERT_NE(images, nullptr);
  TBitmap target;
  target.SetPixelFormat(TPixelFormat::pf32bit);
  // The size of the 96 DPI glyph, so that pixel (4, 4), read below, lies well inside it.
  target.SetSize(8, 8);
  TBitmap probe;
  // The expected colour is read from the style through a spare canvas instead of being written
  // here as a number. ColorToRGB resolves system colours, so that both sides compare as plain RGB.
  style->AssignFontParams(probe.GetCanvas(), false, false, false);
  const TColor disabled = ColorToRGB(probe.GetCanvas()->GetFont()->GetColor());

  FTheme->GetStyleMenu()->GetGlyphsDrawOptions()->SetAutoColoration(false);
  style->DrawItemImageFromList(target.GetCanvas(), TRect(0, 0, 8, 8), images, 0, true, false);
  // TColor keeps red in its lowest byte, so 0x0000FF is the red that AddGlyphs stored.
  EXPECT_EQ(ColorToRGB(target.GetCanvas()->GetPixel(4, 4)), TColor(0x0000FF));  // its own red

  FTheme->GetStyleMenu()->GetGlyphsDrawOptions()->SetAutoColoration(true);
  // Draws over the red glyph of the step before, so the pixel has to change for the check to pass.
  style->DrawItemImageFromList(target.GetCanvas(), TRect(0, 0, 8, 8), images, 0, false, false);
  EXPECT_EQ(ColorToRGB(target.GetCanvas()->GetPixel(4, 4)), disabled);
  Free(menu);
}

// A form that docks at screen edges, for the toolbar menu.
class TEdgeForm : public TForm, public IZSEToolbarForm {
  ZCL_CLASS(TEdgeForm, TForm)
  RTL_INTERFACES(TForm, IZSEToolbarForm)
 public:
  using TForm::TForm;
  // One bit for each edge: 0b0101 allows edges 0 and 2, and the submenu then lists just those two
  // tags.
  Byte Edges = 0b0101;
  // The edge the form is docked at, or -1 when undocked; the docking answers below are derived
  // from it.
  Integer DockedEdge = 2;
  Byte PinMode = 1;
  bool OnTop = false;
  Byte GetToolbarEdges() override { return Edges; }
  // Bits 0 to 2 allow the modes 0, 1 and 2, which the menu shows under the tags 10, 11 and 12.
  Byte GetToolbarPinModes() override { return 0b111; }
  Byte GetToolbarPinMode() override { return PinMode; }
  void SetToolbarPinMode(Byte Mode) override { PinMode = Mode; }
  bool IsDockedAsToolbar(Byte& Edge) override {
    // Undocked, -1 becomes 255 here, so Edge means something only when the result is true.
    Edge = Byte(DockedEdge);
    return DockedEdge >= 0;
  }
  void DockAsToolbar(const TZSEScreenEdgePlacement& Placement) override { DockedEdge = Placement.Edge; }
  void Undock() override { DockedEdge = -1; }
  // Because of this answer the menu has no maximize item, tag 6.
  bool CanMaximize() override { return false; }
  bool IsMaximized() override { return false; }
  void SetMaximized(bool) override {}
  bool IsNormalPlacement() override { return DockedEdge < 0; }
  bool AllowsExtraMenuItems() override { return true; }
  bool GetStayOnTop() override { return OnTop; }
  void SetStayOnTop(bool Value) override { OnTop = Value; }
  bool GetPlacementLocked() override { return false; }
  void SetPlacementLocked(bool) override {}
};

// Lists the tags of one menu level in order, with 99 for a separator line. Submenus are not
// entered; one shows up as the tag of its parent item, -1 for the docking submenu.
std::vector<NativeInt> Tags(TMenuItem* Parent) {
  std::vector<NativeInt> out;
  for (Integer i = 0; i < Parent->GetCount(); ++i)
    out.push_back(Parent->GetItem(i)->IsLine() ? 99 : Parent->GetItem(i)->GetTag());
  return out;
}

TEST_F(SkinMenus, TheToolbarMenuListsTheAllowedEdgesAndPinModesAndRunsThem) {
  TForm* plain = TCustomForm::CreateNew<TForm>(nullptr);
  TZSEPopupMenu* menu = ToolbarPopup(plain);
  // 7 is the stay-on-top item and 5 the one that locks the placement; a plain form gets no
  // docking, maximize or restore items.
  EXPECT_EQ(Tags(menu->GetItems()), (std::vector<NativeInt>{99, 7, 5}));
  menu->GetItems()->GetItem(1)->Click();
  EXPECT_EQ(plain->GetFormStyle(), fsStayOnTop);

  // A skin form offers its own screen edges, pin modes and maximizing, and its stored settings,
  // ticked as they stand.
  TZSEForm* skin = TCustomForm::CreateNew<TZSEForm>(nullptr);
  skin->SetBounds(100, 100, 300, 200);
  skin->SetStayOnTop(true);
  menu = ToolbarPopup(skin);
  ASSERT_EQ(Tags(menu->GetItems()), (std::vector<NativeInt>{-1, 6, 13, 99, 7, 5}));
  // 0 to 3 are the edges; after the line come the pin modes in the order 2, 0, 1, as tags 12, 10
  // and 11.
  ASSERT_EQ(Tags(menu->GetItems()->GetItem(0)), (std::vector<NativeInt>{0, 1, 2, 3, 99, 12, 10, 11}));
  EXPECT_TRUE(menu->GetItems()->GetItem(2)->GetChecked());
  EXPECT_TRUE(menu->GetItems()->GetItem(4)->GetChecked());
  EXPECT_FALSE(menu->GetItems()->GetItem(5)->GetChecked());
  // Item 5 is a pin mode, which is disabled while the form is not docked.
  EXPECT_FALSE(menu->GetItems()->GetItem(0)->GetItem(5)->GetEnabled());
  menu->GetItems()->GetItem(0)->GetItem(2)->Click();
  EXPECT_EQ(skin->GetPlacementKind(), fpkToolBar);
  EXPECT_EQ(skin->GetToolBar()->GetEdge(), 2);
  // The menu is asked for again, because ticks and enabled states show the form as it stood at the
  // call.
  menu = ToolbarPopup(skin);
  EXPECT_TRUE(menu->GetItems()->GetItem(0)->GetItem(2)->GetChecked());
  EXPECT_TRUE(menu->GetItems()->GetItem(0)->GetItem(5)->GetEnabled());
  // Item 6 has tag 10, which is pin mode 0.
  menu->GetItems()->GetItem(0)->GetItem(6)->Click();
  EXPECT_EQ(skin->GetToolBar()->GetPinMode(), 0);
  // A toolbar cannot maximize; back to normal it can.
  ASSERT_EQ(Tags(ToolbarPopup(skin)->GetItems()), (std::vector<NativeInt>{-1, 13, 99, 7, 5}));
  // Index 1 changes its meaning with the form's state: here it is 13, back to normal, as the
  // maximize item is absent. One line later the form is normal, tag 6 is back at index 1, and the
  // same index maximizes.
  ToolbarPopup(skin)->GetItems()->GetItem(1)->Click();
  EXPECT_EQ(skin->GetPlacementKind(), fpkNormal);
  ToolbarPopup(skin)->GetItems()->GetItem(1)->Click();
  EXPECT_EQ(skin->GetPlacementKind(), fpkMaximized);
  EXPECT_TRUE(ToolbarPopup(skin)->GetItems()->GetItem(1)->GetChecked());
  ToolbarPopup(skin)->GetItems()->GetItem(2)->Click();
  EXPECT_EQ(skin->GetPlacementKind(), fpkNormal);
  menu = ToolbarPopup(skin);
  menu->GetItems()->GetItem(4)->Click();
  menu->GetItems()->GetItem(5)->Click();
  EXPECT_FALSE(skin->GetStayOnTop());
  EXPECT_TRUE(skin->GetLocked());
  EXPECT_TRUE(ToolbarPopup(skin)->GetItems()->GetItem(5)->GetChecked());
  Free(skin);

  TEdgeForm* form = TCustomForm::CreateNew<TEdgeForm>(nullptr);
  menu = ToolbarPopup(form);
  EXPECT_EQ(ToolbarPopupForm(), form);
  EXPECT_EQ(Tags(menu->GetItems()), (std::vector<NativeInt>{-1, 13, 99, 7, 5}));
  TMenuItem* dockTo = menu->GetItems()->GetItem(0);
  EXPECT_EQ(Tags(dockTo), (std::vector<NativeInt>{0, 2, 99, 12, 10, 11}));
  EXPECT_TRUE(dockTo->GetItem(1)->GetChecked());
  EXPECT_TRUE(dockTo->GetItem(5)->GetChecked());
  EXPECT_TRUE(dockTo->GetItem(3)->GetEnabled());
  dockTo->GetItem(0)->Click();
  EXPECT_EQ(form->DockedEdge, 0);
  // Item 3 has tag 12, so the pin mode becomes 2.
  dockTo->GetItem(3)->Click();
  EXPECT_EQ(form->PinMode, 2);
  menu->GetItems()->GetItem(1)->Click();
  EXPECT_EQ(form->DockedEdge, -1);
  // Undocked, the pin modes are disabled.
  EXPECT_FALSE(ToolbarPopup(form)->GetItems()->GetItem(0)->GetItem(3)->GetEnabled());
  Free(form);
  // The remembered form is forgotten when it is freed, so no stale pointer is left.
  EXPECT_EQ(ToolbarPopupForm(), nullptr);
  Free(plain);
}

TEST(DragImage, AFrameImageIsHollowAndATranslucentOneCoversItsRectangle) {
  TForm* owner = TCustomForm::CreateNew<TForm>(nullptr);
  owner->SetBorderStyle(bsNone);
  // The owner lies far from (300, 300), so it cannot supply the pixels read below.
  owner->SetBoundsRect(TRect(10, 10, 60, 60));
  owner->Show();
  TZSEDragImage* frame = TZSEDragImage::CreateImage(false, owner);
  frame->SetBounds(300, 300, 100, 80);
  frame->ShowImage();
  // Lets the pending painting reach the headless screen before its pixels are read.
  Headless::RunUntilIdle();
  EXPECT_EQ(frame->GetScaledFrameWidth(), 4);
  const uint32_t colour = 0xFF29298Fu;  // red 41, green 41, blue 143
  EXPECT_EQ(Headless::ScreenPixel(TPoint(301, 301)), colour);
  // With a frame of 4 starting at 300, column 303 is the last one of the left side and 304 is
  // already the hollow inside.
  EXPECT_EQ(Headless::ScreenPixel(TPoint(303, 340)), colour);
  EXPECT_NE(Headless::ScreenPixel(TPoint(304, 340)), colour);
  EXPECT_NE(Headless::ScreenPixel(TPoint(350, 340)), colour);
  // The mouse passes through to what lies below.
  EXPECT_NE(WindowFromPoint(TPoint(301, 301)), frame->GetHandle());
  frame->HideImage();
  Free(frame);

  TZSEDragImage* solid = TZSEDragImage::CreateImage(true, owner);
  solid->SetBounds(300, 300, 100, 80);
  solid->ShowImage();
  Headless::RunUntilIdle();
  EXPECT_NE(Headless::ScreenPixel(TPoint(350, 340)), 0xFF000000u);  // blended over the desktop
  // 150 of 255 is an opacity of about 59%, which lets the desktop show through.
  EXPECT_EQ(solid->GetAlphaBlendValue(), 150);
  Free(solid);
  Free(owner);
}

}  // namespace
