#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

class SkinInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = TempDir();
    CoreConfigSetPath(UTF8ToString(FDir + "/profile"));
    TZSESkinManifest* manifest = SkinManager()->GetManifest();
    manifest->SetSupportedScaleFactors(TZSEScaleFactors{sf100, sf125});
    manifest->SetAutoAdjustForUnsupportedScaleFactors(false);
    manifest->SetAutoAdjustForInBetweenScaleFactors(false);
    manifest->SetCompatibilityMode(cmv450);
    SkinManager()->GetDetails()->SetName(u"Skin");
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHSESkinInfoForm>(0);
    ASSERT_TRUE(ShowOptionsDialog(40, -1, true));
    Headless::RunUntilIdle();
    Page = dynamic_cast<TZEPHSESkinInfoForm*>(OptionsFrames()->FindByID(40)->ProgramWindow());
  }
  void TearDown() override {
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    TZSESkinManifest* manifest = SkinManager()->GetManifest();
    manifest->SetSupportedScaleFactors(TZSEScaleFactors());
    manifest->SetAutoAdjustForUnsupportedScaleFactors(true);
    manifest->SetAutoAdjustForInBetweenScaleFactors(true);
    manifest->SetCompatibilityMode(cmvUndefined);
    SkinManager()->GetDetails()->SetName(String());
    SkinManager()->GetDetails()->GetPreview()->SetSize(0, 0);
  }
  void Apply() {
    OptionsDialog()->GetApplyButton()->Click();
    Headless::RunUntilIdle();
  }
  String WriteBitmap(Integer Width, Integer Height) {
    TZCLBitmap* bitmap = Create<TZCLBitmap>();
    bitmap->SetSize(Width, Height);
    const String name = UTF8ToString(FDir + "/p" + std::to_string(Width) + ".bmp");
    bitmap->SaveToFile(name);
    Free(bitmap);
    return name;
  }

  TZEPHSESkinInfoForm* Page = nullptr;
  std::string FDir;
};

TEST_F(SkinInfoTest, TheListsShowTheModesAndFactorsAndLoadTheManifest) {
  ASSERT_NE(Page, nullptr);
  TZCLComboBox* modes = Page->GetCompatibilityList();
  ASSERT_EQ(modes->GetCount(), 5);
  EXPECT_EQ(modes->GetItems()->GetStrings(0), u"ZEPH v3.00");
  EXPECT_EQ(modes->GetItems()->GetStrings(4), u"ZEPH v5.00");
  EXPECT_EQ(modes->GetItemIndex(), 3);
  TZCLCheckComboBoxItems* factors = Page->GetScaleFactorsList()->GetItems();
  ASSERT_EQ(factors->GetCount(), 12);
  EXPECT_EQ(factors->GetItem(1)->GetText(), u"125% / 120 dpi");
  EXPECT_TRUE(factors->GetItem(0)->GetChecked());
  EXPECT_TRUE(factors->GetItem(1)->GetChecked());
  EXPECT_FALSE(factors->GetItem(2)->GetChecked());
  EXPECT_TRUE(Page->GetScaleFactorsBox()->GetChecked());
  EXPECT_EQ(Page->GetNameEdit()->GetText(), u"Skin");
  EXPECT_FALSE(Page->GetSaveButton()->GetEnabled());
}

// Each field of the details group has its caption just above it, clear of every other control.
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
    for (Integer i = 0; i < group->GetControlCount(); ++i)
      if (auto* l = dynamic_cast<TZCLLabel*>(group->GetControl(i)); l && l->GetCaption() == caption) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->GetVisible());
    EXPECT_EQ(label->GetLeft(), field->GetLeft());
    EXPECT_LE(label->GetTop() + label->GetHeight(), field->GetTop());
    EXPECT_GE(label->GetTop() + label->GetHeight(), field->GetTop() - 4);
    for (Integer i = 0; i < group->GetControlCount(); ++i) {
      TControl* other = group->GetControl(i);
      TRect overlap;
      if (other != label)
        EXPECT_FALSE(IntersectRect(overlap, other->GetBoundsRect(), label->GetBoundsRect())) << StringToUTF8(other->GetName());
    }
    EXPECT_LE(field->GetTop() + field->GetHeight(), group->GetClientHeight());
  }
}

TEST_F(SkinInfoTest, AnUncheckedScaleGroupStoresNoFactorsAndAutomaticAdjustment) {
  TDialogDriver::Click(Page->GetScaleFactorsBox());
  Headless::RunUntilIdle();
  EXPECT_FALSE(Page->GetScaleFactorsBox()->GetChecked());
  Page->GetCompatibilityList()->SetItemIndex(4);
  Apply();
  TZSESkinManifest* manifest = SkinManager()->GetManifest();
  EXPECT_TRUE(manifest->GetSupportedScaleFactors().Empty());
  EXPECT_TRUE(manifest->GetAutoAdjustForUnsupportedScaleFactors());
  EXPECT_TRUE(manifest->GetAutoAdjustForInBetweenScaleFactors());
  EXPECT_EQ(manifest->GetCompatibilityMode(), cmv500);
}

TEST_F(SkinInfoTest, APreviewOfAnySizeIsStoredAs120By90) {
  for (Integer width : {640, 60}) {
    Page->LoadPreview(WriteBitmap(width, width * 3 / 4));
    EXPECT_TRUE(Page->GetSaveButton()->GetEnabled());
    Apply();
    TZCLBitmap* preview = SkinManager()->GetDetails()->GetPreview();
    EXPECT_EQ(preview->GetWidth(), 120) << width;
    EXPECT_EQ(preview->GetHeight(), 90) << width;
  }
  // An unreadable file raises and leaves the preview alone.
  EXPECT_ANY_THROW(Page->LoadPreview(UTF8ToString(FDir + "/missing.bmp")));
  EXPECT_EQ(Page->GetPreview()->GetWidth(), 120);
}

}  // namespace
