#include <gtest/gtest.h>

#include <vector>

#include "SkinResourcesFixture.h"
#include "TextureTestImages.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.TrayIcon.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinTray.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"

namespace {

// Records what the page asks of the notification area.
class TTestTrayImpl : public TZCLTrayIconImpl {
  ZCL_CLASS(TTestTrayImpl, TZCLTrayIconImpl)
 public:
  using TZCLTrayIconImpl::TZCLTrayIconImpl;
  // Title and text are joined into one string, so a single comparison covers both: "Test" and
  // "Hello" are kept as "Test: Hello". The kind of balloon is not recorded.
  void ShowBalloon(const String& Title, const String& Text, TZCLTrayIconBalloonKind) override {
    Balloons.push_back(Title + u": " + Text);
  }
  // Does nothing, because the tests read the icon's state from the TZCLTrayIcon itself.
  void Update(Integer) override {}
  std::vector<String> Balloons;
};

class SkinTrayTest : public SkinResourcesTest {
 protected:
  void SetUp() override {
    SkinResourcesTest::SetUp();
    FPrevious = ZCLTrayIconImplClass;
    // Must be in place before the page creates its tray icon; Impl() relies on the object having
    // this class.
    ZCLTrayIconImplClass = [](TZCLTrayIcon* Owner) -> TZCLTrayIconImpl* { return new TTestTrayImpl(Owner); };
    CoreConfigSetPath(UTF8ToString(TempDir() + "/tray-profile"));
    // Four frames of 16 x 16 pixels give the page something to show, and the count of 4 later
    // proves that the skin is untouched.
    MakeFrames(TrayIcons()->GetImageSet()->GetItem(0), 4, 16, 16);
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHSESkinTray>(0);
  }
  // Kept apart from SetUp so that a test can change the skin first. A failed ASSERT here leaves
  // this function but not the calling test.
  void Open() {
    ASSERT_TRUE(ShowOptionsDialog(43, -1, true));
    Headless::RunUntilIdle();
    Page = dynamic_cast<TZEPHSESkinTray*>(OptionsFrames()->FindByID(43)->ProgramWindow());
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    // The factory goes back after the dialog is freed, so no icon of the page is left that was
    // made by the test's factory.
    ZCLTrayIconImplClass = FPrevious;
    TrayIcons()->Reset();
    SkinResourcesTest::TearDown();
  }
  static TZCLResourceTexture* TrayIcons() { return Theme()->GetStyleMisc()->GetTrayIcons(); }
  // The cast is unchecked and holds because SetUp's factory makes nothing but TTestTrayImpl.
  TTestTrayImpl* Impl() const { return static_cast<TTestTrayImpl*>(Page->GetTrayIcon()->GetImpl()); }
  // Whether the test icon shows the colour of Frame.
  bool IconShows(Integer Frame) const {
    TIcon* icon = Page->GetTrayIcon()->GetIcon();
    if (!icon || icon->GetEmpty()) return false;
    // Samples the pixel in the middle, (8, 8) for a 16 x 16 icon, and compares it with the colour
    // that MakeFrames gives the frame. The row is read as 32-bit pixels.
    TBitmap* image = icon->GetImage(0);
    return SamePixel(static_cast<TZCLPixel32*>(image->ScanLine(image->GetHeight() / 2))[image->GetWidth() / 2],
                     FrameColor(Frame));
  }

  TZEPHSESkinTray* Page = nullptr;
  TZCLTrayIconImplFactory FPrevious = nullptr;
};

TEST_F(SkinTrayTest, TheTestBoxShowsTheChosenFrameWithABalloon) {
  Open();
  TZCLTrayIcon* icon = Page->GetTrayIcon();
  EXPECT_FALSE(Page->GetTestGroup()->GetCheckBox()->GetChecked());
  EXPECT_FALSE(Page->GetFrameEdit()->GetEnabled());
  EXPECT_FALSE(icon->GetShown());
  EXPECT_EQ(icon->GetHint(), u"ZEPH Skin Editor - Test");

  Page->GetTestGroup()->GetCheckBox()->SetChecked(true);
  EXPECT_TRUE(icon->GetShown());
  EXPECT_TRUE(Page->GetFrameEdit()->GetEnabled());
  // Comparing the whole list also shows that checking the box raised exactly one balloon.
  EXPECT_EQ(Impl()->Balloons, std::vector<String>{u"Test: ZEPH Skin Editor - Test"});
  EXPECT_TRUE(IconShows(0));
  // Frames count from 0, so 2 is the third of the four.
  Page->GetFrameEdit()->SetValue(2);
  EXPECT_TRUE(IconShows(2));
  Page->GetTestGroup()->GetCheckBox()->SetChecked(false);
  EXPECT_FALSE(icon->GetShown());
  // Trying the icon is no change of the skin.
  EXPECT_FALSE(OptionsDialog()->GetApplyButton()->GetEnabled());
}

TEST_F(SkinTrayTest, TheEditedIconsReachTheSkinOnApplyOnly) {
  Open();
  // One step serves each run of the editor: the first click meets the Escape, the second the step
  // that replaces the frames.
  TDialogDriver driver({
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
      [](TCustomForm* form) {
        auto* editor = dynamic_cast<TZEPHSETextureEditorForm*>(form);
        ASSERT_NE(editor, nullptr);
        MakeFrames(editor->CurrentImage(), 2, 16, 16);
        editor->Apply();
        TDialogDriver::Key(VK_RETURN);
      },
  });
  TDialogDriver::Click(Page->GetEditButton());
  Headless::RunUntilIdle();
  // Any run of the texture editor reports a modification, a cancelled one too; applying it changes
  // nothing.
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  OptionsDialog()->GetApplyButton()->Click();
  Headless::RunUntilIdle();
  // Still the fixture's four frames: the cancelled editor left the working texture as it was.
  EXPECT_EQ(TrayIcons()->GetFrameCount(), 4);
  EXPECT_FALSE(OptionsDialog()->GetApplyButton()->GetEnabled());
  TDialogDriver::Click(Page->GetEditButton());
  Headless::RunUntilIdle();
  EXPECT_TRUE(driver.Done());
  // The accepted editor has changed the page's working texture to two frames while the skin keeps
  // four until the dialog is confirmed.
  EXPECT_EQ(Page->GetWorkingTexture()->GetFrameCount(), 2);
  EXPECT_EQ(TrayIcons()->GetFrameCount(), 4);
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  // OK applies the pending change and also closes the dialog, so OptionsDialog() is null after the
  // idle run.
  OptionsDialog()->GetOkButton()->Click();
  Headless::RunUntilIdle();
  EXPECT_EQ(OptionsDialog(), nullptr);
  EXPECT_EQ(TrayIcons()->GetFrameCount(), 2);
}

// The texture editor keeps its preview settings and place in the editor's configuration.
TEST_F(SkinTrayTest, TheTextureEditorKeepsItsSettingsInTheEditorsConfiguration) {
  Open();
  TZCLIniFile* config = CoreConfigGetIniFile();
  // Written before the editor opens, since the editor reads its settings then. Both values are
  // checked in the first step.
  config->WriteInteger(u"ZEPHSETextureEditorForm", u"PreviewZoom", 3);
  config->WriteBool(u"ZEPHSETextureEditorForm", u"PreviewShowGrid", false);
  TDialogDriver driver({
      [](TCustomForm* form) {
        auto* editor = dynamic_cast<TZEPHSETextureEditorForm*>(form);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->seZoom->GetValue(), 3);
        EXPECT_FALSE(editor->cbShowGrid->GetChecked());
        EXPECT_EQ(editor->GetConstraints()->GetMinWidth(), 1024);
        EXPECT_EQ(editor->GetConstraints()->GetMinHeight(), 680);
        // The editor is left with Escape after these changes, so the values found in the
        // configuration show that settings are kept even when the edit is cancelled.
        editor->seZoom->SetValue(5);
        editor->cbPreviewAllFrames->SetChecked(true);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  TDialogDriver::Click(Page->GetEditButton());
  Headless::RunUntilIdle();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(config->ReadInteger(u"ZEPHSETextureEditorForm", u"PreviewZoom", 0), 5);
  // The default passed here is false, so true can only come from a stored value.
  EXPECT_TRUE(config->ReadBool(u"ZEPHSETextureEditorForm", u"PreviewShowAllFrames", false));
  EXPECT_NE(config->ReadString(u"ZEPHSETextureEditorForm", u"WindowRect", u""), u"");
}

TEST_F(SkinTrayTest, AReferenceToTheSkinsTexturesResolvesInTheWorkingCopy) {
  // The shared item gets three frames while the tray texture itself has four, so a count of 3
  // proves that the working copy follows the reference.
  auto* shared = Item<TZCLResourceTexture>(u"Skin.Tray");
  MakeFrames(shared->GetImageSet()->GetItem(0), 3, 8, 8);
  TrayIcons()->SetID(u"Skin.Tray");
  Open();
  EXPECT_EQ(Page->GetWorkingTexture()->GetID(), u"Skin.Tray");
  EXPECT_EQ(Page->GetWorkingTexture()->GetFrameCount(), 3);
}

}  // namespace
