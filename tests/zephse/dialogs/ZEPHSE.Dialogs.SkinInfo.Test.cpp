/*
 * Opens the options dialog on the skin information page through the headless backend and checks
 * how the page exchanges data with the global SkinManager. The fixture fills the manifest and the
 * details first and then shows the dialog, because the page reads them while it opens. Tests
 * change controls on Page and press Apply, after which the stored values are read back from the
 * manifest or the details. The manager and the registered frame classes outlive a test, so
 * TearDown closes the dialog and resets what was changed.
 */
#include <gtest/gtest.h>

#include "ActionImages.h"
#include "support/TestSupport.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

class SkinInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = TempDir();
    // The configuration path must point into the temporary directory before the dialog opens, so
    // that the run works with its own profile.
    CoreConfigSetPath(UTF8ToString(FDir + "/profile"));
    TZSESkinManifest* manifest = SkinManager()->GetManifest();
    // Two factors and both adjustment flags at false differ from what TearDown leaves behind, so
    // loaded or stored values can be told from untouched ones.
    manifest->SetSupportedScaleFactors(TZSEScaleFactors{sf100, sf125});
    manifest->SetAutoAdjustForUnsupportedScaleFactors(false);
    manifest->SetAutoAdjustForInBetweenScaleFactors(false);
    manifest->SetCompatibilityMode(cmv450);
    SkinManager()->GetDetails()->SetName(u"Skin");
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHSESkinInfoForm>(0);
    // The same number, 40, selects the page here and finds its frame below.
    ASSERT_TRUE(ShowOptionsDialog(40, -1, true));
    Headless::RunUntilIdle();
    // A window of another class gives null here, which is what the tests' checks of Page against
    // nullptr catch.
    Page = dynamic_cast<TZEPHSESkinInfoForm*>(OptionsFrames()->FindByID(40)->ProgramWindow());
  }
  void TearDown() override {
    // A test may already have freed the dialog, so a missing one is accepted. The dialog goes
    // before the frame list is cleared, with an idle run between them for pending messages.
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    TZSESkinManifest* manifest = SkinManager()->GetManifest();
    manifest->SetSupportedScaleFactors(TZSEScaleFactors());
    manifest->SetAutoAdjustForUnsupportedScaleFactors(true);
    manifest->SetAutoAdjustForInBetweenScaleFactors(true);
    manifest->SetCompatibilityMode(cmvUndefined);
    SkinManager()->GetDetails()->SetName(String());
    // The preview must be empty again, because the test of the preview image expects no picture
    // when the page opens.
    SkinManager()->GetDetails()->GetPreview()->SetSize(0, 0);
  }
  // Goes through the dialog's own button instead of calling the page, then runs until idle so that
  // results are read after pending work is done.
  void Apply() {
    OptionsDialog()->GetApplyButton()->Click();
    Headless::RunUntilIdle();
  }
  // Saves a bitmap of one colour and returns its path. The name holds the width alone: 640 gives
  // p640.bmp, and a second bitmap of that width in the same directory replaces the first.
  String WriteBitmap(Integer Width, Integer Height, TColor Color = clBlack) {
    TZCLBitmap* bitmap = Create<TZCLBitmap>();
    bitmap->SetSize(Width, Height);
    bitmap->GetCanvas()->GetBrush()->SetColor(Color);
    bitmap->GetCanvas()->FillRect(TRect(0, 0, Width, Height));
    const String name = UTF8ToString(FDir + "/p" + std::to_string(Width) + ".bmp");
    bitmap->SaveToFile(name);
    Free(bitmap);
    return name;
  }

  // Belongs to the open dialog; once that is freed, the pointer has to be fetched again before
  // use.
  TZEPHSESkinInfoForm* Page = nullptr;
  std::string FDir;
};

TEST_F(SkinInfoTest, TheListsShowTheModesAndFactorsAndLoadTheManifest) {
  ASSERT_NE(Page, nullptr);
  TZCLComboBox* modes = Page->GetCompatibilityList();
  ASSERT_EQ(modes->GetCount(), 5);
  EXPECT_EQ(modes->GetItems()->GetStrings(0), u"ZEPH v3.00");
  EXPECT_EQ(modes->GetItems()->GetStrings(4), u"ZEPH v5.00");
  // The fixture's cmv450 is the fourth of the five modes, hence index 3.
  EXPECT_EQ(modes->GetItemIndex(), 3);
  TZCLCheckComboBoxItems* factors = Page->GetScaleFactorsList()->GetItems();
  ASSERT_EQ(factors->GetCount(), 12);
  // The dpi value is the percentage of 96: 96 * 1.25 = 120.
  EXPECT_EQ(factors->GetItem(1)->GetText(), u"125% / 120 dpi");
  EXPECT_TRUE(factors->GetItem(0)->GetChecked());
  EXPECT_TRUE(factors->GetItem(1)->GetChecked());
  EXPECT_FALSE(factors->GetItem(2)->GetChecked());
  EXPECT_TRUE(Page->GetScaleFactorsGroup()->GetCheckBox()->GetChecked());
  EXPECT_EQ(Page->GetNameEdit()->GetText(), u"Skin");
  // The skin has no preview at this point, so there is nothing to save.
  EXPECT_FALSE(Page->GetSaveButton()->GetEnabled());
}

// Each field of the details group has its caption just above it, clear of every other control.
// Open and Save show pictures 0 and 1 of the editor's action images.
TEST_F(SkinInfoTest, OpenAndSaveShowTheEditorsActionImages) {
  // The dialog opened by SetUp was built without the data module, so it is closed and opened again
  // once the module exists. Page would otherwise still point into the freed dialog.
  Free(OptionsDialog());
  Headless::RunUntilIdle();
  TdmSkinEditorData* data = Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  ASSERT_TRUE(ShowOptionsDialog(40, -1, true));
  Headless::RunUntilIdle();
  Page = dynamic_cast<TZEPHSESkinInfoForm*>(OptionsFrames()->FindByID(40)->ProgramWindow());
  ASSERT_NE(Page, nullptr);
  ExpectActionImages(Page, data, {{u"bOpen", 0}, {u"bSave", 1}});
  // The dialog is freed before the data module whose images it shows. TearDown then finds no
  // dialog and skips its own Free.
  Free(OptionsDialog());
  Free(data);
}

TEST_F(SkinInfoTest, TheDetailsFieldsHaveTheirCaptions) {
  ASSERT_NE(Page, nullptr);
  const std::pair<const Char*, const Char*> fields[] = {
      {u"edSkinName", u"Name:"}, {u"edAuthorName", u"Author:"}, {u"edSkinDetails", u"Description:"}};
  for (const auto& [name, caption] : fields) {
    SCOPED_TRACE(StringToUTF8(name));
    auto* field = dynamic_cast<TControl*>(Page->FindComponent(name));
    ASSERT_NE(field, nullptr);
    TWinControl* group = field->GetParent();
    TZCLLabel* label = nullptr;
    // The label is searched by its caption among the controls of the field's own parent, so a
    // right caption in another group does not count.
    for (Integer i = 0; i < group->GetControlCount(); ++i)
      if (auto* l = dynamic_cast<TZCLLabel*>(group->GetControl(i)); l && l->GetCaption() == caption) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->GetVisible());
    EXPECT_EQ(label->GetLeft(), field->GetLeft());
    // Together with the next check this allows a gap of 0 to 4 pixels: for a field at 40 the label
    // must end between 36 and 40.
    EXPECT_LE(label->GetTop() + label->GetHeight(), field->GetTop());
    EXPECT_GE(label->GetTop() + label->GetHeight(), field->GetTop() - 4);
    for (Integer i = 0; i < group->GetControlCount(); ++i) {
      TControl* other = group->GetControl(i);
      TRect overlap;
      if (other != label)
        EXPECT_FALSE(IntersectRect(overlap, other->GetBoundsRect(), label->GetBoundsRect())) << StringToUTF8(other->GetName());
    }
    // The field must also end within the group's client area, or its lower part would be cut off.
    EXPECT_LE(field->GetTop() + field->GetHeight(), group->GetClientHeight());
  }
}

TEST_F(SkinInfoTest, AnUncheckedScaleGroupStoresNoFactorsAndAutomaticAdjustment) {
  // The group's own check box turns its controls off with it.
  Page->GetScaleFactorsGroup()->GetCheckBox()->SetChecked(false);
  Headless::RunUntilIdle();
  EXPECT_FALSE(Page->GetScaleFactorsList()->GetEnabled());
  EXPECT_FALSE(Page->GetAutoUnsupportedBox()->GetEnabled());
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  // Index 4 is the last mode, v5.00, and must arrive in the manifest as cmv500.
  Page->GetCompatibilityList()->SetItemIndex(4);
  Apply();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  // The manifest started with two factors and both flags at false, so these three results can't be
  // leftovers of the fixture.
  EXPECT_TRUE(manifest->GetSupportedScaleFactors().Empty());
  EXPECT_TRUE(manifest->GetAutoAdjustForUnsupportedScaleFactors());
  EXPECT_TRUE(manifest->GetAutoAdjustForInBetweenScaleFactors());
  EXPECT_EQ(manifest->GetCompatibilityMode(), cmv500);
}

TEST_F(SkinInfoTest, APreviewOfAnySizeIsStoredAs120By90) {
  // One bitmap is larger and one smaller than the target, 640 x 480 and 60 x 45. Both are 4:3 like
  // 120 x 90, so one is shrunk and the other enlarged.
  for (Integer width : {640, 60}) {
    Page->LoadPreview(WriteBitmap(width, width * 3 / 4));
    EXPECT_TRUE(Page->GetSaveButton()->GetEnabled());
    Apply();
    // Read from the skin after Apply, not from the page, so this covers the whole way from file to
    // skin.
    TZCLBitmap* preview = SkinManager()->GetDetails()->GetPreview();
    EXPECT_EQ(preview->GetWidth(), 120) << width;
    EXPECT_EQ(preview->GetHeight(), 90) << width;
  }
  // An unreadable file raises and leaves the preview alone.
  EXPECT_ANY_THROW(Page->LoadPreview(UTF8ToString(FDir + "/missing.bmp")));
  EXPECT_EQ(Page->GetPreview()->GetWidth(), 120);
}

// The preview sits in its frame above the Open and Save buttons and shows the skin's preview, then
// a loaded one, fitted into the 120 x 90 inside the frame.
TEST_F(SkinInfoTest, ThePreviewImageShowsTheSkinsPreviewInItsFrame) {
  TZCLImageBox* image = Page->GetPreviewImage();
  ASSERT_NE(image, nullptr);
  auto* frame = dynamic_cast<TZCLPanel*>(image->GetParent());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetParent(), Page->GetSaveButton()->GetParent());
  EXPECT_LE(frame->GetTop() + frame->GetHeight(), Page->GetSaveButton()->GetTop());
  const TRect at = image->GetBoundsRect();
  EXPECT_EQ(at.Size(), TSize(120, 90));
  // Equal margins at left and right: in a frame 124 wide the image would run from 2 to 122.
  EXPECT_EQ(at.Left, frame->GetWidth() - at.Right);
  EXPECT_TRUE(image->GetPicture()->IsEmpty());  // the skin has no preview yet

  TZCLBitmap* green = Create<TZCLBitmap>();
  green->SetSize(120, 90);
  green->GetCanvas()->GetBrush()->SetColor(clLime);
  green->GetCanvas()->FillRect(TRect(0, 0, 120, 90));
  SkinManager()->GetDetails()->GetPreview()->Assign(green);
  Free(green);
  // The page loaded its settings on opening, when the preview was still empty, so it has to read
  // the skin again.
  Page->LoadSettings();
  Headless::RunUntilIdle();
  // Reads from the frame's window, so positions inside the image are offset by its bounds. The
  // mask drops the top byte, leaving red in the highest of three bytes.
  auto pixel = [&](Integer X, Integer Y) { return Headless::WindowPixel(frame->GetHandle(), TPoint(X, Y)) & 0xFFFFFF; };
  EXPECT_EQ(pixel(at.Left + 60, at.Top + 45), 0x00FF00u);
  EXPECT_EQ(pixel(at.Left, at.Top), 0x00FF00u);
  // One pixel to the left of the image must not be green, or the picture would spill over its
  // frame.
  EXPECT_NE(pixel(at.Left - 1, at.Top), 0x00FF00u);
  EXPECT_TRUE(Page->GetSaveButton()->GetEnabled());

  Page->LoadPreview(WriteBitmap(640, 480, clRed));
  Headless::RunUntilIdle();
  EXPECT_EQ(image->GetPicture()->GetSize(), TSize(120, 90));
  EXPECT_EQ(pixel(at.Left + 60, at.Top + 45), 0xFF0000u);
  // Right and Bottom lie just outside a rectangle, so the last pixel of the image is one less in
  // both directions.
  EXPECT_EQ(pixel(at.Right - 1, at.Bottom - 1), 0xFF0000u);
  EXPECT_EQ(Page->GetFileDialog()->GetFilter(), u"Bitmap Image (*.bmp)|*.bmp;");
  EXPECT_EQ(Page->GetFileDialog()->GetMRUId(), u"SkinDetails");
}

// The information link beside the compatibility list runs the main window's help on the
// compatibility mode.
TEST_F(SkinInfoTest, TheHelpLinkOpensTheCompatibilityHelp) {
  TZCLValidationLabel* link = Page->GetHelpLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetParent(), Page->GetCompatibilityList()->GetParent());
  EXPECT_EQ(link->GetIcon(), vliInformation);
  EXPECT_EQ(link->GetCursor(), crHandPoint);
  TRect overlap;
  EXPECT_FALSE(IntersectRect(overlap, link->GetBoundsRect(), Page->GetCompatibilityList()->GetBoundsRect()));
  int shown = 0;
  // The handler belongs to the class, not to this page, and captures a local variable by
  // reference. It must be cleared before the test ends, or a later click would call it with a dead
  // reference.
  TZEPHSESkinInfoForm::HelpCompatibilityMode = [&] { ++shown; };
  TDialogDriver::Click(link);
  Headless::RunUntilIdle();
  TZEPHSESkinInfoForm::HelpCompatibilityMode = nullptr;
  EXPECT_EQ(shown, 1);
  // Without a main window to ask, the click does nothing.
  TDialogDriver::Click(link);
  Headless::RunUntilIdle();
  EXPECT_EQ(shown, 1);
}

}  // namespace
