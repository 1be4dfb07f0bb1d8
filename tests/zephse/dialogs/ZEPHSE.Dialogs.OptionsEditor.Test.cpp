#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "os/OS.FileAssociation.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.Impl.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"

namespace {

// The editor's two pages in a dialog of their own, with the desktop tools recorded: "xdg-mime
// query" names our entry once "xdg-mime default" has succeeded.
class EditorOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unset variable is saved as an empty string, which the XDG base directory rules treat like
    // an unset one when TearDown writes it back.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
      FSaved.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
    FRoot = TempDir();
    // Both homes point into the temporary folder before the dialog exists, so association files
    // land there and not in the real user's profile.
    setenv("XDG_DATA_HOME", (FRoot + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FRoot + "/config").c_str(), 1);
    CoreConfigSetPath(UTF8ToString(FRoot + "/profile"));
    // The runner captures this fixture, so it must not outlive it; the runner it replaces is kept
    // for TearDown to put back.
    FPreviousRunner = SetToolRunner([this](const String& Tool, const std::vector<String>& Args, String& Output) {
      const std::string tool = StringToUTF8(Tool);
      // A query returns before the recording below, so Tools holds only calls that change
      // something. It succeeds even when there is no default and then leaves Output untouched.
      if (tool == "xdg-mime" && Args[0] == u"query") {
        if (Default) Output = u"zephse-project.desktop\n";
        return 0;
      }
      Tools.push_back(tool);
      // A tool without an entry in ExitCodes succeeds. With ExitCodes["xdg-mime"] = 1 the call is
      // still recorded, but Default stays false and later queries name nothing.
      const int code = ExitCodes.count(tool) ? ExitCodes[tool] : 0;
      if (tool == "xdg-mime" && code == 0) Default = true;
      return code;
    });
    Data = Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
    Manager = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>());
    SetEditorOptionsTarget({Manager});
    // Frames left in the shared registry are dropped first. The two registered here are later
    // looked up as IDs 44 and 45.
    OptionsFrames()->Clear();
    OptionsFrames()->RegisterFrameClass<TZEPHSESkinEditorOptions>(0);
    OptionsFrames()->RegisterFrameClass<TZEPHSEOptionsEditingFrame>(1);
    // A failure here ends SetUp at once with Page and Editing still null; GoogleTest then skips
    // the test body but still runs TearDown.
    ASSERT_TRUE(ShowOptionsDialog(44, -1, true));
    Headless::RunUntilIdle();
    Page = dynamic_cast<TZEPHSESkinEditorOptions*>(OptionsFrames()->FindByID(44)->ProgramWindow());
    Editing = dynamic_cast<TZEPHSEOptionsEditingFrame*>(OptionsFrames()->FindByID(45)->ProgramWindow());
  }
  void TearDown() override {
    // The order matters: the dialog goes before its frames are cleared, and the target is reset
    // before Manager is freed, so that it doesn't keep a pointer to a deleted object.
    if (OptionsDialog()) Free(OptionsDialog());
    Headless::RunUntilIdle();
    OptionsFrames()->Clear();
    SetEditorOptionsTarget({});
    Free(Manager);
    Free(Data);
    SetToolRunner(FPreviousRunner);
    for (auto& [name, value] : FSaved) setenv(name.c_str(), value.c_str(), 1);
  }
  void Apply() {
    OptionsDialog()->GetApplyButton()->Click();
    Headless::RunUntilIdle();
  }
  void ClickAssociation() {
    TDialogDriver::Click(Page->GetAssociationBox());
    Headless::RunUntilIdle();
  }
  // True only when both the MIME package and the desktop entry are present under the temporary
  // data home.
  bool OurFilesExist() {
    return std::filesystem::exists(FRoot + "/data/mime/packages/zephse-project.xml") &&
           std::filesystem::exists(FRoot + "/data/applications/zephse-project.desktop");
  }

  TZEPHSESkinEditorOptions* Page = nullptr;
  TZEPHSEOptionsEditingFrame* Editing = nullptr;
  TZEPHSEProjectManager* Manager = nullptr;
  TdmSkinEditorData* Data = nullptr;
  // Names of the tools run, in call order, without the queries.
  std::vector<std::string> Tools;
  std::map<std::string, int> ExitCodes;
  bool Default = false;
  std::string FRoot;

 private:
  TToolRunner FPreviousRunner;
  std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(EditorOptionsTest, TickingAssociatesProjectsAndUntickingRemovesOnlyOurs) {
  ASSERT_NE(Page, nullptr);
  EXPECT_FALSE(Page->GetAssociationBox()->GetChecked());
  ClickAssociation();
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  Apply();
  EXPECT_TRUE(OurFilesExist());
  // The order is part of the check. The single xdg-mime is the call that sets the default, since
  // queries aren't recorded.
  EXPECT_EQ(Tools, (std::vector<std::string>{"update-mime-database", "update-desktop-database", "xdg-mime"}));
  EXPECT_TRUE(Page->GetAssociationBox()->GetChecked());

  // Reset is about settings: the association stays as it is.
  OptionsDialog()->GetResetButton()->Click();
  EXPECT_TRUE(Page->GetAssociationBox()->GetChecked());

  // An output stream doesn't create missing folders, so the config folder has to exist before the
  // list is written.
  std::filesystem::create_directories(FRoot + "/config");
  std::ofstream(FRoot + "/config/mimeapps.list")
      << "[Default Applications]\napplication/x-zephse-project=zephse-project.desktop;other.desktop;\n";
  std::ofstream(FRoot + "/data/applications/other.desktop") << "[Desktop Entry]\n";
  // Starts a new record, so the last check sees only the tools run by unticking.
  Tools.clear();
  ClickAssociation();
  Apply();
  EXPECT_FALSE(OurFilesExist());
  EXPECT_TRUE(std::filesystem::exists(FRoot + "/data/applications/other.desktop"));
  std::ifstream list(FRoot + "/config/mimeapps.list");
  std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
  // Only our entry leaves the list: "zephse-project.desktop;other.desktop;" becomes
  // "other.desktop;", with the section header and the key kept.
  EXPECT_EQ(text, "[Default Applications]\napplication/x-zephse-project=other.desktop;\n");
  EXPECT_EQ(Tools, (std::vector<std::string>{"update-mime-database", "update-desktop-database"}));
}

TEST_F(EditorOptionsTest, AFailedToolIsReportedAndTheBoxShowsTheRealState) {
  ExitCodes["xdg-mime"] = 1;
  ClickAssociation();
  String reported;
  TDialogDriver driver({[&](TCustomForm* box) {
    // The captions of all controls the box owns are joined, so the search below doesn't depend on
    // which control carries the message.
    for (Integer i = 0; i < box->GetComponentCount(); ++i)
      if (auto* control = dynamic_cast<TControl*>(box->GetComponent(i))) reported += control->GetCaption() + u"|";
    TDialogDriver::Key(VK_RETURN);
  }});
  Apply();
  EXPECT_TRUE(driver.Done());
  EXPECT_NE(reported.find(u"xdg-mime (exit code 1)"), String::npos) << StringToUTF8(reported);
  // The box was ticked before Apply; it is clear again because the failed call left no default for
  // the query to report.
  EXPECT_FALSE(Page->GetAssociationBox()->GetChecked());
}

TEST_F(EditorOptionsTest, PathsAreStoredWithADelimiterAndResetRestoresTheStartColours) {
  // A missing delimiter is added once, an existing one isn't doubled, and an empty path stays
  // empty instead of turning into "/".
  struct Case {
    const Char* Typed;
    const Char* Stored;
  } cases[] = {{u"/tmp/out", u"/tmp/out/"}, {u"/tmp/out/", u"/tmp/out/"}, {u"", u""}};
  for (const Case& c : cases) {
    Page->GetOutputPathEdit()->SetText(c.Typed);
    Apply();
    EXPECT_EQ(Manager->GetBuildOutputPath(), c.Stored);
  }
  // The player is looked for from the folder it was last found in.
  EXPECT_EQ(Page->GetPlayerDialog()->GetMRUId(), u"TestApp");
  // One click toggles the box, so the check below relies on backups being on at the start.
  TDialogDriver::Click(Page->GetBackupBox());
  Headless::RunUntilIdle();
  Apply();
  EXPECT_FALSE(Manager->GetBackupBeforeSave());

  ASSERT_NE(Editing, nullptr);
  const TAlphaColor start = Data->GetColor(1, SkinEditorColorDesktopBackground);
  EXPECT_EQ(start, 0xFF303030u);
  EXPECT_EQ(Editing->GetSwatchColor(1, 0), start);
  Editing->SetSwatchColor(1, 0, 0xFF112233);
  // The colour was set from code and not through the picker, so the test itself marks the page as
  // changed before applying.
  Editing->DoModified(false);
  Apply();
  EXPECT_EQ(Data->GetColor(1, SkinEditorColorDesktopBackground), 0xFF112233u);
  // Reset goes back to what the data module started with, not to the last saved value.
  OptionsDialog()->GetMenu()->SetFocusedNode(
      OptionsDialog()->GetMenu()->GetRootNode()->FindNode(OptionsFrames()->FindByID(45), true));
  // Reset is pressed with the colour page focused in the menu. It changes only the page: the
  // swatch goes from 0xFF112233 back to 0xFF303030, while the data follows only with the Apply
  // below.
  OptionsDialog()->GetResetButton()->Click();
  EXPECT_EQ(Editing->GetSwatchColor(1, 0), start);
  // This swatch belongs to the other mode and was never edited, so it must still show its own
  // start colour after the reset.
  EXPECT_EQ(Editing->GetSwatchColor(0, 2), 0xFF00C8C8u);
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
  Apply();
  EXPECT_EQ(Data->GetColor(1, SkinEditorColorDesktopBackground), start);
}

// The player is whatever program the user installed: the chooser offers every file.
TEST_F(EditorOptionsTest, ThePlayerMayBeAnyProgram) {
  // The file has no extension, so a chooser that filtered by extension would not list it.
  const std::string player = FRoot + "/bin/zeph-player";
  std::filesystem::create_directories(FRoot + "/bin");
  std::ofstream(player) << "#!/bin/sh\n";
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  Page->GetPlayerPathEdit()->SetText(UTF8ToString(player));
  std::vector<String> listed;
  TDialogDriver driver({[&](TCustomForm* form) {
    auto* chooser = dynamic_cast<TZCLFileDialogForm*>(form);
    // A fatal assertion inside the lambda leaves only the lambda; the test goes on to the checks
    // after it.
    ASSERT_NE(chooser, nullptr);
    TZCLTreeListNode* files = chooser->GetFileList()->GetRootNode();
    for (Integer i = 0; i < files->GetChildrenCount(); ++i) listed.push_back(files->GetChild(i)->GetValue(0));
    TDialogDriver::Key(VK_RETURN);
  }});
  // The handler is called directly, and the chooser has been opened, answered and closed by the
  // time it returns. Return accepts the preset file, so the path stays the same.
  Page->GetPlayerPathEdit()->GetButtons()->GetItem(0)->OnClick(nullptr);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(listed, std::vector<String>{u"zeph-player"});
  EXPECT_EQ(Page->GetPlayerPathEdit()->GetText(), UTF8ToString(player));
}

// Each path box is named by a label just above it; the output box tells what an empty one means.
TEST_F(EditorOptionsTest, ThePathBoxesAreLabelledAndTheOutputBoxHasAHint) {
  const struct {
    const Char* Label;
    TZCLEdit* Edit;
  } boxes[] = {{u"L1", Page->GetOutputPathEdit()}, {u"L2", Page->GetPlayerPathEdit()}};
  String captions;
  for (const auto& box : boxes) {
    SCOPED_TRACE(StringToUTF8(box.Label));
    auto* label = dynamic_cast<TZCLLabel*>(Page->FindComponent(box.Label));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), box.Edit->GetParent());
    EXPECT_EQ(label->GetLeft(), box.Edit->GetLeft());
    EXPECT_FALSE(label->GetCaption().empty());
    // The label's bottom edge must lie from 0 to 8 pixels above the box: for a box at top 40,
    // anywhere from 32 to 40.
    EXPECT_LE(label->GetTop() + label->GetHeight(), box.Edit->GetTop());
    EXPECT_GE(label->GetTop() + label->GetHeight() + 8, box.Edit->GetTop());
    // On the first pass this compares with an empty string; on the second it makes sure that the
    // two labels don't share a caption.
    EXPECT_NE(captions, label->GetCaption());
    captions = label->GetCaption();
  }
  EXPECT_FALSE(Page->GetOutputPathEdit()->GetTextHint().empty());
  // The hint's key is the control's name plus ".th", while a caption is stored under the control's
  // name alone. LangChanged makes the open page take up the new texts.
  LangFile()->WriteString(u"ZEPHSESkinEditorOptions", u"edOutputPath.th", u"Beside the project");
  LangFile()->WriteString(u"ZEPHSESkinEditorOptions", u"L2", u"Player program:");
  LangFile()->LangChanged();
  Headless::RunUntilIdle();
  EXPECT_EQ(Page->GetOutputPathEdit()->GetTextHint(), u"Beside the project");
  EXPECT_EQ(dynamic_cast<TZCLLabel*>(Page->FindComponent(u"L2"))->GetCaption(), u"Player program:");
  // The language file is shared with other tests, so the texts written here are removed and the
  // change is announced again.
  LangFile()->Clear();
  LangFile()->LangChanged();
  Headless::RunUntilIdle();
}

// Each swatch shows its colour inside a grey frame, and a new colour at once.
TEST_F(EditorOptionsTest, SwatchesShowTheirColours) {
  // SetUp opened the dialog on the other page; the swatches must be on screen before their pixels
  // can be read.
  ASSERT_TRUE(ShowOptionsDialog(45, -1, false));
  Headless::RunUntilIdle();
  auto pixel = [](TZCLPanel* Swatch, Integer X, Integer Y) { return Headless::ScreenPixel(Swatch->ClientToScreen(TPoint(X, Y))); };
  Editing->SetSwatchColor(0, 1, 0xFF12AB34);
  Headless::RunUntilIdle();
  for (Integer mode = 0; mode < 2; ++mode)
    for (Integer slot = 0; slot < 4; ++slot) {
      TZCLPanel* swatch = Editing->GetSwatch(mode, slot);
      const TRect r = swatch->GetClientRect();
      // The centre pixel shows the fill and the pixel at x = 0 the frame, checked for two modes of
      // four slots each.
      EXPECT_EQ(pixel(swatch, r.Width() / 2, r.Height() / 2), Editing->GetSwatchColor(mode, slot)) << mode << slot;
      EXPECT_EQ(pixel(swatch, 0, r.Height() / 2), TAlphaColorHelper::FromColor(clGray)) << mode << slot;
    }
  // The loop only compares the screen with what the page reports, so this pins the reported value
  // to the colour that was set.
  EXPECT_EQ(Editing->GetSwatchColor(0, 1), 0xFF12AB34u);
}

// A click on a swatch opens the component library's colour picker dialog with the swatch's colour.
TEST_F(EditorOptionsTest, ASwatchOpensTheColourPickerDialog) {
  ASSERT_TRUE(ShowOptionsDialog(45, -1, false));
  Headless::RunUntilIdle();
  const TAlphaColor start = Editing->GetSwatchColor(0, 2);
  TDialogDriver driver({
      [start](TCustomForm* form) {
        auto* dialog = dynamic_cast<TZCLColorPickerDialog*>(form);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetPicker()->GetColor(), start);
        // The new colour differs from the start colour, so the swatch check below can pass only if
        // Return carried the choice back.
        dialog->GetPicker()->SetColor(0xFF405060);
        TDialogDriver::Key(VK_RETURN);
      },
  });
  TDialogDriver::Click(Editing->GetSwatch(0, 2));
  Headless::RunUntilIdle();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Editing->GetSwatchColor(0, 2), 0xFF405060u);
  // Unlike a colour set from code in the test above, a choice in the picker enables Apply without
  // an explicit DoModified call here.
  EXPECT_TRUE(OptionsDialog()->GetApplyButton()->GetEnabled());
}

}  // namespace
