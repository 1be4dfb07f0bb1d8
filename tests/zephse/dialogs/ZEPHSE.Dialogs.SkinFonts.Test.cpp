/*
 * Drives the embedded fonts page through the options dialog and checks that edits stay in the
 * page's list until Apply hands them to the skin manager. The fixture registers one frame class,
 * opens it by ID and returns the page, while small helpers write font files and press Apply. The
 * font list belongs to the global skin manager, so it is emptied both before and after a test. The
 * last test skips the dialog and calls the page's loading directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ActionImages.h"
#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

// The fonts page in a dialog of its own, on the skin manager's live fonts.
class SkinFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = TempDir();
    CoreConfigSetPath(UTF8ToString(FDir + "/profile"));
    SkinManager()->GetFonts()->Clear();
    // Must be on before a font is added and the page opens: loading a font whose data was not kept
    // throws, as the last test shows.
    SkinManager()->GetFonts()->SetKeepData(true);
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHSESkinFontsForm>(0);
  }
  void TearDown() override {
    // A test may never have opened the dialog, or may have freed it already, so it is checked
    // first. It goes before the frame registry is cleared.
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    SkinManager()->GetFonts()->Clear();
    SkinManager()->GetFonts()->SetKeepData(false);
  }
  TZEPHSESkinFontsForm* Open() {
    EXPECT_TRUE(ShowOptionsDialog(41, -1, true));
    Headless::RunUntilIdle();
    // The cast yields null if the frame holds another form, which is why callers assert on the
    // result before using it.
    return dynamic_cast<TZEPHSESkinFontsForm*>(OptionsFrames()->FindByID(41)->ProgramWindow());
  }
  String Write(const std::string& Name, const std::string& Bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(FDir + "/" + Name, std::ios::binary) << Bytes;
    return UTF8ToString(FDir + "/" + Name);
  }
  void Apply() {
    OptionsDialog()->GetApplyButton()->Click();
    Headless::RunUntilIdle();
  }
  std::string FDir;
};

TEST_F(SkinFontsTest, FontsAreAddedRemovedAndHandedToTheSkinOnApply) {
  auto* existing = Create<TMemoryStream>();
  existing->WriteBuffer("old font", 8);
  // Writing left the position at 8, the end of the data; rewinding lets a read start at the first
  // byte.
  existing->SetPosition(0);
  SkinManager()->GetFonts()->Add(existing, u"Old");
  Free(existing);

  TZEPHSESkinFontsForm* page = Open();
  ASSERT_NE(page, nullptr);
  TZCLTreeListNode* root = page->GetList()->GetRootNode();
  ASSERT_EQ(root->GetChildrenCount(), 1);
  EXPECT_EQ(root->GetChild(0)->GetValue(0), u"Old");
  EXPECT_TRUE(page->GetClearButton()->GetEnabled());
  EXPECT_EQ(page->GetOpenDialog()->GetFilter(), u"All Supported Fonts (*.ttf;*.otf;)|*.ttf;*.otf;");
  EXPECT_EQ(page->GetOpenDialog()->GetMRUId(), u"SkinFonts");

  // Bytes that are no font still go in, under the file's name as their family.
  page->AddFontFile(Write("Broken Face.ttf", "not a font at all"));
  ASSERT_EQ(root->GetChildrenCount(), 2);
  EXPECT_EQ(root->GetChild(1)->GetValue(0), u"Broken Face");
  EXPECT_EQ(root->GetChild(1)->GetValue(1), u"Broken Face");
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  // Nothing reaches the skin before Apply.
  EXPECT_EQ(SkinManager()->GetFonts()->GetCount(), 1);

  // Delete in the list removes the focused font.
  page->GetList()->SetFocusedNode(root->GetChild(0));
  // The key press goes to whichever control has the focus, so focusing the node alone is not
  // enough.
  page->GetList()->SetFocus();
  TDialogDriver::Key(VK_DELETE);
  Headless::RunUntilIdle();
  ASSERT_EQ(root->GetChildrenCount(), 1);
  Apply();
  // One font before, one added and one deleted leaves one again, so the count would also match if
  // Apply had done nothing; the name below tells the two cases apart.
  ASSERT_EQ(SkinManager()->GetFonts()->GetCount(), 1);
  EXPECT_EQ(SkinManager()->GetFonts()->GetItem(0)->GetFileName(), u"Broken Face");

  // Clearing all and applying leaves the skin without embedded fonts.
  page->GetClearButton()->Click();
  EXPECT_FALSE(page->GetClearButton()->GetEnabled());
  Apply();
  EXPECT_EQ(SkinManager()->GetFonts()->GetCount(), 0);
}

// The list shows two columns without a header, divided by vertical lines only; Add and Remove show
// pictures 9 and 10 of the editor's action images.
TEST_F(SkinFontsTest, TheListHasNoHeaderAndTheButtonsShowTheirPictures) {
  // Created before the page and freed after the dialog, so the images compared here exist for as
  // long as the buttons do.
  TdmSkinEditorData* data = Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  TZEPHSESkinFontsForm* page = Open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetList()->GetColumns()->GetCount(), 2);
  EXPECT_FALSE(page->GetList()->GetOptionsView()->GetColumns()->GetVisible());
  EXPECT_EQ(page->GetList()->GetOptionsView()->GetNodes()->GetGridLines(), TZCLTreeListGridLines{tlglVertical});
  ExpectActionImages(page, data, {{u"bAddFont", 9}, {u"bRemoveFont", 10}});
  Free(OptionsDialog());
  Free(data);
}

TEST_F(SkinFontsTest, AFontWithoutItsDataCannotBeLoaded) {
  // Overrides the fixture's setting, and has to come before Add so that the font is added with its
  // data not kept.
  SkinManager()->GetFonts()->SetKeepData(false);
  auto* stream = Create<TMemoryStream>();
  stream->WriteBuffer("font", 4);
  stream->SetPosition(0);
  SkinManager()->GetFonts()->Add(stream, u"Released");
  Free(stream);
  // Built without the dialog, so the exception from LoadSettings comes straight to this test's
  // handler.
  auto* page = Create<TZEPHSESkinFontsForm>(static_cast<TComponent*>(nullptr));
  try {
    page->LoadSettings();
    ADD_FAILURE() << "loaded a font without data";
  } catch (const Exception& E) {
    EXPECT_EQ(E.GetMessage(), u"Cannot assign font, TZSESkinFont.Data is nil");
  }
  Free(page);
}

}  // namespace
