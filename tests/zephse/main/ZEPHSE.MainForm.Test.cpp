/*
 * Drives the skin editor's main window from start to close on the headless backend and checks what
 * the user would see: dialogs, captions, panels, saved files and drawn images. A fixture sets up
 * the clocks, the error and modal hooks and the data module, and each test then creates and frees
 * the window itself, often several times. State passes from one window to the next through the
 * shared configuration, the layout file and the project files, so the order of opening, closing
 * and editing settings matters. Much of the window's work is queued or timed; the tests therefore
 * drain the message queue, and advance the manual clock where needed, before they look at a
 * result. Modal dialogs are answered by scripted steps prepared before the call that opens them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "app/App.Exceptions.h"
#include "os/OS.Files.h"
#include "os/OS.Input.h"
#include "os/OS.Timers.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.DateTime.h"
#include "support/HeadlessFixture.h"
#include "support/SaveFaults.h"
#include "support/TestSupport.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "vcl/VCL.ImgList.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.Engine.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/pluginui/ZEPH.Core.UI.Images.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.Editor.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.QAT.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/desktop/ZEPHSE.Palette.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FormsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinHints.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinTray.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.ErrorDialog.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

// Shared ground for the tests. The test owns both the data module and the window through raw
// pointers, and the window has to go first, because its actions, structure tree and toolbar draw
// from image lists the data module holds.
struct MainFormTest : THeadlessTest {
  TManualClock Clock;
  // A fixed time makes logged times predictable: the debug message test expects its row to read
  // 09:26:53.
  TFixedWallClock WallClock{EncodeDateTime(2026, 3, 14, 9, 26, 53, 0)};
  TdmSkinEditorData* Data = nullptr;
  TZEPHSEMainForm* Form = nullptr;
  // Modals gathers one entry per modal dialog begun, and Errors one text per error told through
  // the hook. Both grow over the whole test, so a test that opens several windows either clears
  // Errors between them or counts across them.
  std::vector<String> Modals;
  std::vector<String> Errors;
  String Folder;

  // The clocks and hooks must be in place before a window is made, since the constructor already
  // reads settings, may ask for the language and may report a missing project.
  void SetUp() override {
    THeadlessTest::SetUp();
    SetClock(&Clock);
    SetWallClock(&WallClock);
    UIAnimationsEnabled = false;
    Headless::ClearFileChooser();
    // The hook stores the error text instead of opening a dialog, so a reported error does not
    // stop the test in a modal loop. It captures this fixture, which is why TearDown resets it.
    ZEPHSEShowErrorDialog = [this](const String& Text) { Errors.push_back(Text); };
    Application->OnModalBegin = {this, &MainFormTest::ModalBegin};
    Folder = UTF8ToString(TempDir()) + u"/projects/";
    ForceDirectories(Folder);
    // Every test starts as a first run: no settings, no dock layout.
    Ini()->Clear();
    DeleteFile(LayoutFile());
    Data = ::Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  }
  // Undoes the set-up from the window downwards. The window closes while the hooks and clocks
  // still work, and the queue is drained once more before the clocks are taken away, because both
  // point at members of this fixture.
  void TearDown() override {
    Close();
    Free(Data);
    SkinManager()->UnloadSkin();
    // The custom variables source is static and would otherwise carry over into the next test.
    TZEPHSEGlobalVariables::SetSource(String());
    Application->OnModalBegin = {};
    ZEPHSEShowErrorDialog = nullptr;
    Headless::RunUntilIdle();
    UIAnimationsEnabled = true;
    SetWallClock(nullptr);
    SetClock(nullptr);
    THeadlessTest::TearDown();
  }

  // The one configuration object that the window and the tests share: what a test writes here
  // before Open is what the window reads at its start.
  static TZCLIniFile* Ini() { return CoreConfigGetIniFile(); }
  // As the window computes it: the configuration file with "Desktop.layout" for its extension.
  static String LayoutFile() { return ChangeFileExt(Ini()->GetFileName(), u"Desktop.layout"); }

  // The window as the program makes it, with the command line's file.
  void Open(const String& StartFile = String()) {
    // The start file is static state that the constructor reads, so it is set before the window is
    // created and emptied again straight after, and does not outlive this start.
    TZEPHSEMainForm::SetStartFile(StartFile);
    Form = ::Create<TZEPHSEMainForm>(static_cast<TComponent*>(nullptr));
    TZEPHSEMainForm::SetStartFile(String());
  }
  // Frees the window, which writes its settings and its layout on the way out, then drains what it
  // left in the queue. Calling it with no window open is fine, as TearDown does after a test that
  // closed its own.
  void Close() {
    Free(Form);
    Form = nullptr;
    Headless::RunUntilIdle();
  }
  // A saved project from a template, its file name returned.
  String WriteProject(const String& Name) {
    // Without a window, one is opened and closed just for this, so the settings are written too
    // and name this project as the last one. With a window already open, that window is used and
    // stays open with the saved project in it.
    const bool own = Form == nullptr;
    if (own) Open();
    Form->GetProject()->NewFromTemplate(2);
    const String fileName = Folder + Name;
    EXPECT_TRUE(Form->GetProject()->SaveToFile(fileName));
    if (own) Close();
    return fileName;
  }

  // Records which dialog runs modally and cancels it.
  void ModalBegin(TObject*) {
    // A modal start does not say which dialog it is for, so the screen's forms are searched for
    // one of exactly the language dialog's class.
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) {
      TCustomForm* form = Screen->GetForms(i);
      if (form->ClassType() == TZCLLanguageDialog::StaticClass()) {
        Modals.push_back(u"language");
        // The loop clears the result as it starts: cancel from inside it.
        TZCLMainThread::QueueProc([form] { form->SetModalResult(mrCancel); });
        return;
      }
    }
    // Any other dialog is only noted here and not cancelled. A test that opens one has to answer
    // it, by a dialog driver or a key.
    Modals.push_back(u"other");
  }

  // Returns the names in a section in their stored order: the section's text is split into lines
  // and the name part of each is kept. The order test depends on nothing being sorted here.
  static std::vector<String> Keys(const String& Section) {
    TZCLStringList* lines = ::Create<TZCLStringList>();
    lines->SetText(Ini()->ReadSection(Section));
    std::vector<String> result;
    for (Integer i = 0; i < lines->GetCount(); ++i) result.push_back(lines->GetNames(i));
    Free(lines);
    return result;
  }
  // Tells whether a skin holds a file of this name and of this kind; both must match. The file
  // found is not handed on.
  static bool Has(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind) {
    TZSESkinFile* file = nullptr;
    return Skin->GetResources()->GetFiles()->Find(Name, Kind, file);
  }
};

// Covers two starts in one test: the first finds no settings, the second finds those written as
// the first window closed and then altered here.
TEST_F(MainFormTest, FirstRunAsksTheLanguageFirstAndTakesTheDefaults) {
  Open();
  EXPECT_EQ(Modals, std::vector<String>{u"language"});
  EXPECT_TRUE(Form->ruHorizontal->GetVisible());
  EXPECT_TRUE(Form->ruVertical->GetVisible());
  EXPECT_EQ(static_cast<Integer>(Form->spZoom->GetValue()), 2);
  EXPECT_TRUE(TZEPHSEMainCommands::GetOffsetClones());
  EXPECT_EQ(Form->GetCaption(), u"ZEPH Skin Editor");
  // The window is the engine's designer while it lives.
  EXPECT_EQ(ZSEGetDesignDesktop(), static_cast<IZSEDesignDesktop*>(Form->DesignDesktop));
  EXPECT_EQ(Form->cbPalette->GetItemCount(), 28);
  Close();
  // Freeing the window must also withdraw its desktop from the engine, which would otherwise keep
  // a pointer to a freed object.
  EXPECT_EQ(ZSEGetDesignDesktop(), nullptr);

  // Settings now exist: no language question at the next start, and what was saved comes back.
  Ini()->WriteBool(u"SkinEditor", u"Rulers", false);
  // Each value written differs from the default checked above, 7 against 2 for the zoom and false
  // against true for the flags, so a window that ignored the settings would fail.
  Ini()->WriteInteger(u"SkinEditor", u"Zoom", 7);
  Ini()->WriteBool(u"SkinEditor", u"OffsetClonnedElements", false);
  Open();
  // The list was not cleared, so its one entry is still the question from the first start; a
  // second question would make it two.
  EXPECT_EQ(Modals.size(), 1u);
  EXPECT_FALSE(Form->ruHorizontal->GetVisible());
  EXPECT_EQ(static_cast<Integer>(Form->spZoom->GetValue()), 7);
  EXPECT_FALSE(TZEPHSEMainCommands::GetOffsetClones());
}

// Runs one start per table row and checks which project ends up open: a usable start file wins
// over the last project, and the last project is a fallback only when automatic loading is on.
TEST_F(MainFormTest, TheStartFileOrTheLastProjectOpens) {
  const String last = WriteProject(u"last.zcs5proj");
  const String other = WriteProject(u"other.zcs5proj");
  const String blanks = WriteProject(u"with some blanks.zcs5proj");
  // One start: the command line's file, the automatic loading setting and the project file name
  // expected afterwards, empty for none. The row with blanks wraps the path in quotes and outer
  // spaces, so both must be stripped while the spaces inside the name stay.
  struct TCase {
    String StartFile;
    bool AutoLoad;
    String Expected;
  } cases[] = {
      {u"x.txt", true, last},
      {u"", true, last},
      {u"x.txt", false, u""},
      {other, false, other},
      {other, true, other},
      {u"  \"" + blanks + u"\"  ", false, blanks},
      {Folder + u"missing.zcs5proj", false, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.StartFile) + (c.AutoLoad ? " auto" : ""));
    // Written anew for each row, because closing the previous window stored its own last project.
    // After a row that opened the other project, the fallback rows would find the wrong file.
    Ini()->WriteString(u"SkinEditor", u"LastProject", last);
    Ini()->WriteBool(u"SkinEditor", u"AutoLoadLastProject", c.AutoLoad);
    // Makes the count below belong to this row alone: one error for the missing project, none for
    // the rest.
    Errors.clear();
    Open(c.StartFile);
    EXPECT_EQ(Form->GetProject()->GetFileName(), c.Expected);
    if (!c.Expected.empty())
      EXPECT_EQ(Form->GetCaption(), u"ZEPH Skin Editor - " + ExtractFileName(c.Expected));
    // Only a project file that is not there is worth a word; other start files are not projects.
    EXPECT_EQ(Errors.size(), c.StartFile.find(u"missing") != String::npos ? 1u : 0u);
    Close();
  }
}

// Follows the two paths a first show can take. With no skin loaded the window posts itself a
// request for a new project; with one loaded it posts a notification to the skin's forms.
TEST_F(MainFormTest, TheFirstShowTellsTheSkinFormsOrMakesANewProject) {
  Open();
  Headless::RunUntilIdle();
  // Creating the window and letting it settle loads nothing; the new project waits for the first
  // show.
  EXPECT_FALSE(SkinManager()->GetLoaded());
  Form->Show();
  MSG msg;
  // The message is only looked at and stays in the queue, so the idle run that follows still
  // handles it and makes the project.
  EXPECT_TRUE(PeekMessage(msg, Form->GetHandle(), ZEPHSEMessageNewProject, ZEPHSEMessageNewProject, PM_NOREMOVE));
  Headless::RunUntilIdle();
  EXPECT_TRUE(SkinManager()->GetLoaded());
  EXPECT_EQ(Form->GetCaption(), u"ZEPH Skin Editor - " + Form->GetProject()->ProjectName());
  EXPECT_TRUE(Form->GetProject()->GetFileName().empty());
  Close();

  // With a project from the command line every skin form hears that the skin is loaded instead.
  const String project = WriteProject(u"shown.zcs5proj");
  Open(project);
  // Empties the queue before the show, so that the notifications found afterwards were posted by
  // the show and not by the loading.
  Headless::RunUntilIdle();
  Form->Show();
  EXPECT_FALSE(PeekMessage(msg, Form->GetHandle(), ZEPHSEMessageNewProject, ZEPHSEMessageNewProject, PM_NOREMOVE));
  // With no forms the loop below would pass without checking anything.
  ASSERT_GT(SkinManager()->GetFormCount(), 0);
  for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i) {
    const HWND window = SkinManager()->GetForm(i)->GetHandle();
    ASSERT_TRUE(PeekMessage(msg, window, ZSEMessageNotify, ZSEMessageNotify, PM_NOREMOVE)) << i;
    EXPECT_EQ(msg.wParam, WPARAM(ZSENotifyLoaded)) << i;
  }
  Headless::RunUntilIdle();
  EXPECT_EQ(Form->GetProject()->GetFileName(), project);
}

// The custom variables edited into an invalid script while the baseline of the project's saved
// state still waits (nothing else reached the window since it loaded): the user meets the
// script's own error, never one of opening a project, and the project keeps its file; a
// corrected script is a change to save.
TEST_F(MainFormTest, AnInvalidCustomVariablesScriptIsToldAsItselfAndTheProjectStays) {
  const String project = WriteProject(u"variables.zcs5proj");
  // The empty name gives a new project and the other an opened one. The same string then serves as
  // the expected file name, since an unsaved project has an empty one.
  for (const String& start : {String(), project}) {
    SCOPED_TRACE(start.empty() ? "new project" : "opened project");
    // A start without a file makes a new project.
    Ini()->WriteBool(u"SkinEditor", u"AutoLoadLastProject", false);
    Open(start);
    Form->Show();
    Headless::RunUntilIdle();
    ASSERT_TRUE(SkinManager()->GetLoaded());
    ASSERT_EQ(Form->GetProject()->GetFileName(), start);
    // The case only means something while the baseline has not been taken yet, so this is checked
    // before the script is edited.
    ASSERT_TRUE(Form->GetProject()->IsCheckSumPending());
    Errors.clear();
    {
      // The step runs once the command's modal dialog is up. It replaces the script and ends the
      // dialog with OK, which returns control to the command.
      TDialogDriver driver({[](TCustomForm* Dialog) {
        auto* editor = dynamic_cast<TZEPHSEScriptEditorForm*>(Dialog);
        ASSERT_NE(editor, nullptr);
        editor->GetEditor()->SetText(u"x := 1.5;");
        Dialog->SetModalResult(mrOk);
      }});
      // The dialog runs inside Click, so the error comes out of this call. The rejected text stays
      // as the source, as checked further down.
      EXPECT_THROW(Form->GetCommands()->miCustomVariables->Click(), EZEPHSECustomVariablesError);
      EXPECT_TRUE(driver.Done());
    }
    // Takes the waiting baseline at once; the clock is then moved past the delay so that a timed
    // attempt would run as well. Neither may report an error while the script is invalid.
    Form->GetProject()->TakePendingCheckSum();
    Clock.Advance(ZEPHSECheckSumDelayMs);
    Headless::RunUntilIdle();
    EXPECT_EQ(Errors, std::vector<String>{});
    EXPECT_EQ(TZEPHSEGlobalVariables::GetSource(), u"x := 1.5;");
    EXPECT_EQ(Form->GetProject()->GetFileName(), start);
    // With a valid script the project can be compared again, and the new text differs from the
    // saved state.
    TZEPHSEGlobalVariables::SetSource(u"const Fine = 2;");
    EXPECT_TRUE(Form->GetProject()->IsModified());
    Close();
  }
  // A new project's baseline that fails all the same is told by its error: no file was opened.
  Open();
  Form->Show();
  Headless::RunUntilIdle();
  ASSERT_TRUE(Form->GetProject()->IsCheckSumPending());
  Errors.clear();
  // The source is set directly here and not through the menu command, so it is the taking of the
  // baseline that meets the invalid script and has to report it.
  TZEPHSEGlobalVariables::SetSource(u"x := 1.5;");
  Form->GetProject()->TakePendingCheckSum();
  EXPECT_EQ(Errors, std::vector<String>{u"Custom variables script is invalid"});
}

// Checks the key order in the configuration and where the layout goes, then that a panel's
// visibility survives a restart.
TEST_F(MainFormTest, SettingsGoOutInOrderWithTheLayoutBesideTheConfiguration) {
  // No window is open, so this opens and closes one, and that closing writes the settings and the
  // layout read below.
  const String project = WriteProject(u"saved.zcs5proj");
  EXPECT_TRUE(FileExists(LayoutFile()));
  const std::vector<String> keys = Keys(u"SkinEditor");
  // Gives a key's position, or the number of keys when it is absent. An absent key would thus
  // compare as the last one, but LastProject is first checked to be present and the comparisons
  // chain up to it, so each key before it must be present too.
  const auto at = [&](const Char* key) {
    return std::find(keys.begin(), keys.end(), String(key)) - keys.begin();
  };
  ASSERT_LT(at(u"LastProject"), Integer(keys.size()));
  EXPECT_LT(at(u"AutoLoadLastProject"), at(u"OffsetClonnedElements"));
  EXPECT_LT(at(u"OffsetClonnedElements"), at(u"Rulers"));
  EXPECT_LT(at(u"Rulers"), at(u"ZoomGrid"));
  EXPECT_LT(at(u"ZoomGrid"), at(u"Zoom"));
  EXPECT_LT(at(u"Zoom"), at(u"LastProject"));
  EXPECT_EQ(Ini()->ReadString(u"SkinEditor", u"LastProject", u""), project);
  EXPECT_TRUE(Ini()->ExistsKey(u"ZEPHSEMainForm", u"WindowRect"));

  // A panel shown and stored in the layout file comes back at the next start.
  Open();
  EXPECT_FALSE(Form->dpToDo->GetVisible());
  // The panel starts hidden, so finding it visible after the restart can only come from the stored
  // layout.
  Form->dpToDo->SetVisible(true);
  Close();
  Open();
  EXPECT_TRUE(Form->dpToDo->GetVisible());
}

// Gets a changed project, answers the question on closing with Escape and checks that the closing
// had no effect.
TEST_F(MainFormTest, CancelOnClosingKeepsTheWindowAndWritesNothing) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();
  Application->HandleMessage();  // the loop's idle turn, then the delay: the new skin's baseline
  // The baseline has to be taken before the to-do text changes, or the edit would become part of
  // the state that counts as unchanged.
  Clock.Advance(ZEPHSECheckSumDelayMs);
  Headless::RunUntilIdle();
  Form->meToDo->SetText(u"Polish the buttons");
  ASSERT_TRUE(Form->GetProject()->IsModified());
  // An emptied configuration makes any write during the cancelled closing show up.
  Ini()->Clear();
  // The key is queued before the closing starts, because the question runs its own loop inside
  // Close and picks the key up there.
  Headless::KeyPress(VK_ESCAPE);
  Form->Close();
  Headless::RunUntilIdle();
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_TRUE(Ini()->IsEmpty());
  // SetUp deleted the layout file and no window has been freed since, so its existence would mean
  // the cancelled closing had written it.
  EXPECT_FALSE(FileExists(LayoutFile()));
}

// The same project is turned into a skin with two resource classes: the plain one, as for saving,
// keeps the script, the to-do list and the editor's document, while the optimized one, as for
// building, drops all three.
TEST_F(MainFormTest, ProjectsCarryTheEditorDataOnlyWhenSaved) {
  Open();
  Form->GetProject()->NewFromTemplate(2);
  TZEPHSEGlobalVariables::SetSource(u"const Speed = 3;");
  Form->meToDo->SetText(u"Polish the buttons");
  // CreateSkin hands over a new skin that the caller frees.
  TZSESkin* saved = Form->GetProject()->CreateSkin(TZSESkinResources::StaticClass());
  EXPECT_TRUE(Has(saved, u"CustomVariables", sfkText));
  EXPECT_EQ(saved->GetResources()->LoadText(u"ToDo"), u"Polish the buttons");
  EXPECT_TRUE(Has(saved, u"SkinEditor", sfkDocument));
  Free(saved);
  TZSESkin* built = Form->GetProject()->CreateSkin(TZSEOptimizedSkinResources::StaticClass());
  EXPECT_FALSE(Has(built, u"CustomVariables", sfkText));
  EXPECT_FALSE(Has(built, u"ToDo", sfkText));
  EXPECT_FALSE(Has(built, u"SkinEditor", sfkDocument));
  Free(built);
  // A blank to-do list leaves no file.
  Form->meToDo->SetText(u"  \r\n ");
  // The to-do text now holds only spaces and a line break, which counts as empty.
  saved = Form->GetProject()->CreateSkin(TZSESkinResources::StaticClass());
  EXPECT_FALSE(Has(saved, u"ToDo", sfkText));
  Free(saved);

  // Loading takes the data back without applying the script.
  const String fileName = Folder + u"data.zcs5proj";
  Form->meToDo->SetText(u"Polish the buttons");
  ASSERT_TRUE(Form->GetProject()->SaveToFile(fileName));
  // Both texts are wiped after saving, so what is found after opening must have come from the
  // file.
  Form->meToDo->SetText(String());
  TZEPHSEGlobalVariables::SetSource(String());
  Form->GetProject()->OpenFile(fileName);
  EXPECT_EQ(Form->meToDo->GetText(), u"Polish the buttons");
  EXPECT_EQ(TZEPHSEGlobalVariables::GetSource(), u"const Speed = 3;");

  // An invalid script fails saving, building and the modified test alike.
  TZEPHSEGlobalVariables::SetSource(u"var = ;;(");
  // Both ways of creating a skin must fail with the same message. If one does not throw, the skin
  // is freed and the failure is recorded.
  for (TClass resources : {TClass(TZSESkinResources::StaticClass()), TClass(TZSEOptimizedSkinResources::StaticClass())}) {
    try {
      Free(Form->GetProject()->CreateSkin(resources));
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_EQ(E.GetMessage(), u"Custom variables script is invalid");
    }
  }
  EXPECT_ANY_THROW(Form->GetProject()->IsModified());
  // The source is static, and while it is invalid even asking whether the project is modified
  // throws, so it is emptied before the fixture takes the window down.
  TZEPHSEGlobalVariables::SetSource(String());
}

// A skin font's shadow goes into the project as far as it is the font's own: the direction picked
// in the font dialog comes back, and a font that takes its shadow from the font it refers to
// still follows that one after the project is opened again.
TEST_F(MainFormTest, FontShadowsComeBackAsOwnOrInherited) {
  Open();
  Form->GetProject()->NewFromTemplate(2);
  TZCLResourceCollectionItems* items = SkinManager()->GetTheme()->GetItems();
  // A font with a shadow of its own, all four values set explicitly so that they can be told from
  // defaults after loading.
  auto* shadowed = static_cast<TZSEFont*>(items->Add(u"Test.Shadowed", TZSEFont::StaticClass()));
  shadowed->GetShadow()->SetColor(0xFF102030);
  shadowed->GetShadow()->SetBlur(15);
  shadowed->GetShadow()->SetSize(2);
  shadowed->GetShadow()->SetDirection(mzLeft);
  auto* follower = static_cast<TZSEFont*>(items->Add(u"Test.Follower", TZSEFont::StaticClass()));
  // The follower refers to the shadowed font by name and sets no shadow itself, so it has to take
  // that font's values.
  follower->SetID(u"Test.Shadowed");
  auto* picked = static_cast<TZSEFont*>(items->Add(u"Test.Picked", TZSEFont::StaticClass()));
  // Two steps for the one font dialog: the first switches the shadow on and picks a direction, the
  // second confirms. They run in this order while Execute is waiting in its modal loop.
  TDialogDriver driver({
      [](TCustomForm* form) {
        auto* picker = dynamic_cast<TZEPHFontPickerForm*>(form);
        ASSERT_NE(picker, nullptr);
        picker->GetShadowGroup()->GetCheckBox()->SetChecked(true);
        TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"SD5")));  // the glow all around
      },
      [](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"bOk"))); },
  });
  EXPECT_TRUE(TZEPHFontPickerForm::Execute(picked));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(picked->GetShadow()->GetDirection(), mzClient);

  const String fileName = Folder + u"shadows.zcs5proj";
  ASSERT_TRUE(Form->GetProject()->SaveToFile(fileName));
  Form->GetProject()->OpenFile(fileName);
  // Opening the project loads the theme anew, so the collection and the fonts are looked up again
  // by name and the earlier pointers are not used any more.
  items = SkinManager()->GetTheme()->GetItems();
  shadowed = static_cast<TZSEFont*>(items->FindResource(u"Test.Shadowed", TZSEFont::StaticClass()));
  follower = static_cast<TZSEFont*>(items->FindResource(u"Test.Follower", TZSEFont::StaticClass()));
  picked = static_cast<TZSEFont*>(items->FindResource(u"Test.Picked", TZSEFont::StaticClass()));
  // A font that did not come back would be null here, and the checks below dereference all three.
  ASSERT_TRUE(shadowed && follower && picked);
  EXPECT_EQ(picked->GetShadow()->GetDirection(), mzClient);
  EXPECT_TRUE(picked->GetShadow()->GetAssigned());
  EXPECT_EQ(shadowed->GetShadow()->GetDirection(), mzLeft);
  EXPECT_EQ(shadowed->GetShadow()->GetBlur(), 15);
  // Not assigned, and yet the direction is mzLeft: the value is read through the reference and was
  // not stored as the follower's own.
  EXPECT_FALSE(follower->GetShadow()->GetAssigned());
  EXPECT_EQ(follower->GetShadow()->GetDirection(), mzLeft);
  // Changing the source font after loading proves the link is live: the follower's blur goes from
  // 15 to 30 without being touched. Values copied at loading would still show 15.
  shadowed->GetShadow()->SetBlur(30);
  shadowed->GetShadow()->SetColor(0xFF405060);
  EXPECT_EQ(follower->GetShadow()->GetBlur(), 30);
  EXPECT_EQ(follower->GetShadow()->GetColor(), 0xFF405060u);
}

// Sends player state events through the core's dispatcher and reads the state box. The final send,
// after the window is gone, has no check of its own; the test would fail by calling into the freed
// window if it were still registered.
TEST_F(MainFormTest, CoreEventsReachTheDesktopTools) {
  Open();
  TZEPHCore::Instance()->GetDispatcher()->Send(ZEPH_EVENT_STATE_CHANGED, 2, nullptr);
  EXPECT_EQ(Form->icbPlayerState->GetItemIndex(), 2);
  TZEPHCore::Instance()->GetDispatcher()->Send(ZEPH_EVENT_STATE_CHANGED, 1, nullptr);
  EXPECT_EQ(Form->icbPlayerState->GetItemIndex(), 1);
  Close();
  // The window has left the dispatcher.
  TZEPHCore::Instance()->GetDispatcher()->Send(ZEPH_EVENT_STATE_CHANGED, 2, nullptr);
}

// Script output reaches the log only once the window is shown, and not between the start and the
// end of loading.
TEST_F(MainFormTest, DebugMessagesAreTimedAndQuietWhileLoading) {
  Open();
  ScriptDebugOutput(u"hidden");
  EXPECT_EQ(Form->tlLog->GetRootNode()->GetChildrenCount(), 0);
  Form->Show();
  Headless::RunUntilIdle();
  // Making the new project may have logged rows of its own, so the count starts again from zero.
  Form->tlLog->GetRootNode()->DeleteChildren();
  // BeginLoading and EndLoading have to be paired; a missing end would also swallow the message
  // expected below.
  Form->DesignDesktop->BeginLoading();
  ScriptDebugOutput(u"while loading");
  Form->DesignDesktop->EndLoading();
  EXPECT_EQ(Form->tlLog->GetRootNode()->GetChildrenCount(), 0);
  ScriptDebugOutput(u"volume 40");
  ASSERT_EQ(Form->tlLog->GetRootNode()->GetChildrenCount(), 1);
  TZCLTreeListNode* row = Form->tlLog->GetRootNode()->GetChild(0);
  EXPECT_EQ(row->GetValue(0), u"09:26:53");
  EXPECT_EQ(row->GetValue(1), u"volume 40");
  // The panel was never shown by the test, so the message itself must have brought it up.
  EXPECT_TRUE(Form->dpDebugMessages->GetVisible());
}

// The debug messages floating in a window of their own, hidden when the editor closes, come back
// hidden with their window; the next message a script logs shows the panel and its window.
TEST_F(MainFormTest, AFloatingPanelHiddenAtCloseShowsWithItsWindowForTheNextMessage) {
  // Two ways for the user to hide the panel, run through the same checks: the shortcut Alt+Shift+M
  // in the main window, and closing the floating window.
  const struct {
    const char* Name;
    std::function<void(TZCLFloatDockForm*)> Hide;
  } cases[] = {
      {"Windows menu",
       [this](TZCLFloatDockForm*) {
         // The shortcut belongs to the main window, so the focus is moved there and away from the
         // floating one.
         Form->SetFocus();
         Headless::KeyDown(VK_MENU);
         Headless::KeyDown(VK_SHIFT);
         Headless::KeyPress(Word('M'));
         Headless::KeyUp(VK_SHIFT);
         Headless::KeyUp(VK_MENU);
       }},
      {"window closed", [](TZCLFloatDockForm* Window) { Window->Close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The previous round stored a layout with a floating window, which would come back here as a
    // second one.
    DeleteFile(LayoutFile());
    Open();
    Form->Show();
    // Floated as a drag out of the site leaves it.
    auto* window = new TZCLFloatDockForm(Form->dpMain);
    window->SetBounds(200, 150, 500, 300);
    // Docks the debug messages panel into the new window's group, filling it, so that the window
    // and the panel can be shown and hidden together.
    window->GetGroup()->InsertDockControl(Form->dpDebugMessages, -1, alClient);
    Form->dpDebugMessages->SetVisible(true);
    window->Show();
    Headless::RunUntilIdle();
    c.Hide(window);
    Headless::RunUntilIdle();
    // Both must really be hidden before closing, or the stored layout would not describe the case
    // under test.
    ASSERT_FALSE(Form->dpDebugMessages->GetVisible());
    ASSERT_FALSE(window->GetVisible());
    Close();

    Open();
    Form->Show();
    Headless::RunUntilIdle();
    // The floating window is rebuilt from the layout file; one and only one is expected, as index
    // 0 is read next.
    ASSERT_EQ(Form->dpMain->GetFloatFormCount(), 1);
    TZCLFloatDockForm* restored = Form->dpMain->GetFloatForm(0);
    EXPECT_FALSE(restored->GetVisible());
    EXPECT_FALSE(Form->dpDebugMessages->GetVisible());
    ScriptDebugOutput(u"shown");
    Headless::RunUntilIdle();
    EXPECT_EQ(Form->tlLog->GetRootNode()->GetChildrenCount(), 1);
    EXPECT_TRUE(Form->dpDebugMessages->GetVisible());
    // The handle's existence is tested first, because asking for the handle could create one and
    // hide the fact that the window was never shown.
    EXPECT_TRUE(restored->HandleAllocated() && IsWindowVisible(restored->GetHandle()))
        << "the panel's window stays hidden";
    Close();
  }
}

// With nothing selected the caption is the plain word; with an element it is its name, a colon and
// its class name.
TEST_F(MainFormTest, TheInspectorCaptionNamesTheSelection) {
  Open();
  Form->GetProject()->NewFromTemplate(2);
  Form->DesignDesktop->Select(nullptr);
  Form->UpdateInspectorCaption();
  EXPECT_EQ(Form->dpInspector->GetCaption(), u"Inspector");
  TZSEBaseForm* main = SkinManager()->GetMainForm();
  ASSERT_NE(main, nullptr);
  Form->DesignDesktop->Select(main);
  Form->UpdateInspectorCaption();
  EXPECT_EQ(Form->dpInspector->GetCaption(), main->GetName() + u": " + main->ClassName());
}

}  // namespace

namespace {

// Save (Ctrl+S) and Build (F9) into a folder that cannot be written: the user is told each time,
// the files on the disk stay as they were, and the project still counts as changed.
TEST_F(MainFormTest, ASaveOrBuildThatCannotWriteTellsTheUserAndKeepsTheFiles) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();
  const std::string folder = StringToUTF8(Folder) + "read-only";
  const String project = UTF8ToString(folder) + u"/Locked.zcs5proj";
  const String package = UTF8ToString(folder) + u"/Locked.zcs5";
  // Reads a whole file byte for byte, to compare the files on the disk before and after each
  // attempt. An unreadable file gives an empty string, which the later checks rule out for the
  // originals.
  const auto bytes = [](const String& FileName) {
    std::ifstream in(StringToUTF8(FileName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string projectBytes, packageBytes;
  // The lambda fills the folder while it can still be written: a saved project, the package built
  // beside it, and a copy of the bytes of both. The object must stay alive for the rest of the
  // test to keep the folder locked.
  TReadOnlyFolder readOnly(folder, [&] {
    Form->GetProject()->NewFromTemplate(2);
    Form->GetProject()->SaveToFile(project);
    Form->GetProject()->Build();
    projectBytes = bytes(project);
    packageBytes = bytes(package);
  });
  // Where the system does not enforce the read-only state the writes would succeed, so the test is
  // skipped and does not fail.
  if (!readOnly.Available()) GTEST_SKIP() << "no folder can be made read-only here";
  ASSERT_FALSE(projectBytes.empty());
  ASSERT_FALSE(packageBytes.empty());
  // Adds a form so that the project differs from the saved file; otherwise the modified check at
  // the end of each round would have nothing to keep.
  SkinManager()->CreateForm(u"Unsaved");
  // What the program's start-up installs for an error nothing below caught.
  ProgramExceptionsInitialize();
  // The same steps serve both commands: S with Ctrl held for saving, F9 alone for building.
  for (const WORD key : {Word('S'), Word(VK_F9)}) {
    SCOPED_TRACE(key == VK_F9 ? "build" : "save");
    String told;
    // Answers the error dialog. The text is copied out first, because Return closes the dialog and
    // its report goes with it.
    TDialogDriver driver({[&](TCustomForm* Box) {
      ASSERT_TRUE(Box->ClassNameIs(u"TZEPHErrorDialog"));
      told = static_cast<TZEPHErrorDialog*>(Box)->GetReport()->GetText();
      TDialogDriver::Key(VK_RETURN);
    }});
    if (key != VK_F9) Headless::KeyDown(VK_CONTROL);
    Headless::KeyPress(key);
    if (key != VK_F9) Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
    // One dialog for each attempt: the failure is told again the second time and never twice for
    // one key.
    EXPECT_EQ(driver.StepsRun(), 1u);
    EXPECT_NE(told.find(key == VK_F9 ? u"Locked.zcs5" : u"Locked.zcs5proj"), String::npos) << StringToUTF8(told);
    // Compared as a truth value, so that a failure does not print the binary contents.
    EXPECT_TRUE(bytes(project) == projectBytes);
    EXPECT_TRUE(bytes(package) == packageBytes);
    EXPECT_TRUE(Form->GetProject()->IsModified());
  }
  // Takes the program-wide handler away again, so that it does not stay on for later tests.
  ProgramExceptionsFinalize();
}

TEST_F(MainFormTest, ShortcutsReachTheMainMenu) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();
  // The shortcut is expected to turn the panel on, so it has to start hidden.
  ASSERT_FALSE(Form->dpLoupe->GetVisible());
  // Ctrl+M: Windows > Loupe, an item of the menu bar with no action behind it.
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(Word('M'));
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  EXPECT_TRUE(Form->dpLoupe->GetVisible());
}

TEST_F(MainFormTest, ALanguageRenamesTheTabsAndSharesTheApplyText) {
  Open();
  const String file = Folder + u"Test.lng";
  const std::string text =
      "[MSG]\n12=Everything|Layout items|Controls only\n43=All|Properties only|Events only\n"
      "[Options]\nbOk=Apply now\n[ZEPHSEResourceManagerForm]\nseFilter.th=Search...\n"
      "[ZEPHSEMainForm]\nlbCompatibilityWarning=Older mode.\n";
  // The stream is a temporary that ends with this statement, so the file is written and closed
  // before it is loaded on the next line.
  std::ofstream(StringToUTF8(file), std::ios::binary) << text;
  LangFile()->LoadFromFile(file);
  Headless::RunUntilIdle();
  // Message 12 holds the captions of the tree's tabs, parted by bars and counted from zero: tab 1
  // takes the second part, Layout items. Message 43 does the same for the inspector, whose tab 2
  // is Events only.
  EXPECT_EQ(Form->tcTree->GetTabs()->GetTab(1)->GetCaption(), u"Layout items");
  EXPECT_EQ(Form->tcObjectInspector->GetTabs()->GetTab(2)->GetCaption(), u"Events only");
  // The file gives this text once, as bOk of the options; loading passes it on to the apply button
  // and to a button text of the common dialogs, neither of which the file names.
  EXPECT_EQ(LangGet(u"Options", u"btnApply", u""), u"Apply now");
  EXPECT_EQ(LangGet(u"CommonDialogs", u"B4", u""), u"Apply now");
  EXPECT_EQ(Form->seStructure->GetTextHint(), u"Search...");
  // The compatibility warning keeps its translation through a load and the options' apply.
  EXPECT_EQ(Form->lbCompatibilityWarning->GetCaption(), u"Older mode.");
  Form->UpdateCompatibilityWarning();
  EXPECT_EQ(Form->lbCompatibilityWarning->GetCaption(), u"Older mode.");
  // The language object is shared by the whole program, so it is emptied and the change announced,
  // which puts the window's own texts back for whatever runs next.
  LangFile()->Clear();
  LangFile()->LangChanged();
  Headless::RunUntilIdle();
}

}  // namespace

namespace {

// Checks the links between the window and the dialogs: the options pages it registers, in order,
// and the static callbacks that lead from the dialogs back to the window and are removed with it.
TEST_F(MainFormTest, TheEditorDialogsReachTheWindow) {
  Open();
  // The pages in their order, the later ones of each group below the page before them.
  const std::vector<std::pair<Integer, Byte>> pages = {
      {TZEPHSESkinInfoForm::StaticFrameID(), 0},        {TZEPHSESkinHintsForm::StaticFrameID(), 1},
      {TZEPHSESkinFontsForm::StaticFrameID(), 1},       {TZEPHSESkinTray::StaticFrameID(), 1},
      {TZEPHSESkinEditorOptions::StaticFrameID(), 0},   {TZEPHSEOptionsEditingFrame::StaticFrameID(), 1},
      {TZEPHOptionsFrameLang::StaticFrameID(), 1}};
  // Stops here on a different count, since the loop indexes the expected pages by the registered
  // ones.
  ASSERT_EQ(OptionsFrames()->GetCount(), Integer(pages.size()));
  for (Integer i = 0; i < OptionsFrames()->GetCount(); ++i) {
    EXPECT_EQ(OptionsFrames()->GetInfo(i)->ID, pages[size_t(i)].first) << i;
    EXPECT_EQ(OptionsFrames()->GetInfo(i)->ChildFlag, pages[size_t(i)].second) << i;
  }
  ASSERT_TRUE(ShowOptionsDialog(TZEPHSESkinInfoForm::StaticFrameID(), -1, true));
  Headless::RunUntilIdle();
  EXPECT_NE(dynamic_cast<TZEPHSEOptionsDialog*>(OptionsDialog()), nullptr);
  EXPECT_TRUE(OptionsDialog()->GetAboutButton()->GetEnabled());
  // This dialog is not modal, so it stays open until the test frees it; the idle run then clears
  // what it left queued.
  Free(OptionsDialog());
  Headless::RunUntilIdle();

  // The skin page's information link runs the window's help on the compatibility mode.
  struct TCounter {
    // Stands in for the action's real handler and counts the calls, so no help is opened.
    int Runs = 0;
    void Run(TObject*) { ++Runs; }
  } help;
  TAction* helpAction = Form->GetCommands()->acHelpCompatibilityMode;
  // The old handler is kept and put back after the call, as the counter lives on the stack and
  // must not be reached once this test returns.
  const TNotifyEvent previous = helpAction->GetOnExecute();
  helpAction->SetOnExecute(TNotifyEvent(&help, &TCounter::Run));
  ASSERT_TRUE(TZEPHSESkinInfoForm::HelpCompatibilityMode);
  TZEPHSESkinInfoForm::HelpCompatibilityMode();
  helpAction->SetOnExecute(previous);
  EXPECT_EQ(help.Runs, 1);

  // The forms editor refreshes the window's desktop.
  Form->GetProject()->NewFromTemplate(2);
  ASSERT_TRUE(TZEPHSEFormsEditorDialog::RebuildDesktop);
  // The tabs are emptied first, so that a count above zero shows the callback rebuilt them.
  Form->DesktopTabs->ClearTabs();
  TZEPHSEFormsEditorDialog::RebuildDesktop();
  EXPECT_GT(Form->DesktopTabs->GetTabCount(), 0);
  Close();
  // Both callbacks reach into the window, so they have to be empty once it is gone.
  EXPECT_FALSE(TZEPHSEFormsEditorDialog::RebuildDesktop);
  EXPECT_FALSE(TZEPHSESkinInfoForm::HelpCompatibilityMode);
}

}  // namespace

namespace {

// The skin information page of an open options dialog, shown.
TZEPHSESkinInfoForm* ShowSkinInfoPage() {
  // Returns null when the dialog cannot be shown or the page has another type; callers assert on
  // that before using the page. The dialog stays open and is the caller's to free.
  if (!ShowOptionsDialog(TZEPHSESkinInfoForm::StaticFrameID(), -1, true)) return nullptr;
  Headless::RunUntilIdle();
  return dynamic_cast<TZEPHSESkinInfoForm*>(
      OptionsFrames()->FindByID(TZEPHSESkinInfoForm::StaticFrameID())->ProgramWindow());
}

// Presses the apply button of the open options dialog and waits for the results. A dialog must be
// open, since its pointer is used unchecked.
void ApplyOptions() {
  OptionsDialog()->GetApplyButton()->Click();
  Headless::RunUntilIdle();
}

// Guards against the page writing stale details: a project made while the dialog is open must
// refill the page, or applying it would put the first project's texts into the second.
TEST_F(MainFormTest, AnOpenOptionsDialogTakesUpTheProjectLoadedMeanwhile) {
  Open();
  Form->GetProject()->NewFromTemplate(2);
  SkinManager()->GetDetails()->SetName(u"First");
  SkinManager()->GetDetails()->SetDescription(u"The first one's story");
  TZEPHSESkinInfoForm* page = ShowSkinInfoPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetNameEdit()->GetText(), u"First");
  Form->GetProject()->NewFromTemplate(2);
  const String description = SkinManager()->GetDetails()->GetDescription();
  // The two descriptions must differ for the last check to tell a refreshed page from a stale one.
  ASSERT_NE(description, u"The first one's story");
  EXPECT_EQ(page->GetNameEdit()->GetText(), SkinManager()->GetDetails()->GetName());
  // Only the name is edited, so applying must bring in the new name and leave the second project's
  // own description alone.
  page->GetNameEdit()->SetText(u"Second");
  ApplyOptions();
  EXPECT_EQ(SkinManager()->GetDetails()->GetName(), u"Second");
  EXPECT_EQ(SkinManager()->GetDetails()->GetDescription(), description);
  Free(OptionsDialog());
}

// The search texts of the inspector and of the structure tree are saved with the project's view
// state, so a changed one is an unsaved change like any other.
TEST_F(MainFormTest, ASearchTextIsAnUnsavedChangeUntilSaved) {
  Open();
  // The window is already open, so it keeps the project it has just saved and starts unmodified.
  WriteProject(u"searched.zcs5proj");
  // The two search fields take their text in different ways, so each is wrapped as a function and
  // goes through the same check.
  const std::function<void(const String&)> searches[] = {
      [&](const String& Text) { Form->tvObjectInspector->GetSubClass()->SetSearchText(Text); },
      [&](const String& Text) { Form->seStructure->SetText(Text); },
  };
  for (const auto& search : searches) {
    // Holds in the first round because of the saving above and in the second because of the saving
    // at the end of the round before.
    ASSERT_FALSE(Form->GetProject()->IsModified());
    search(u"Width");
    EXPECT_TRUE(Form->GetProject()->IsModified());
    EXPECT_TRUE(Form->GetProject()->Save());
  }
  EXPECT_FALSE(Form->GetProject()->IsModified());
}

// Applying unchanged details must leave the project unmodified, while a new name must mark it as
// changed until it is saved.
TEST_F(MainFormTest, ASkinRenamedInTheOptionsIsAnUnsavedChangeUntilSaved) {
  Open();
  WriteProject(u"renamed.zcs5proj");
  ASSERT_FALSE(Form->GetProject()->IsModified());
  TZEPHSESkinInfoForm* page = ShowSkinInfoPage();
  ASSERT_NE(page, nullptr);
  // Applying the details as they are changes nothing.
  page->DoModified(false);
  ApplyOptions();
  EXPECT_FALSE(Form->GetProject()->IsModified());
  page->GetNameEdit()->SetText(u"Renamed");
  ApplyOptions();
  EXPECT_TRUE(Form->GetProject()->IsModified());
  EXPECT_TRUE(Form->GetProject()->Save());
  EXPECT_FALSE(Form->GetProject()->IsModified());
  Free(OptionsDialog());
}

TEST_F(MainFormTest, TheCompatibilityWarningShowsForEarlierModesAfterTheOptionsApply) {
  Open();
  Form->GetProject()->NewFromTemplate(2);
  // The one mode without a warning stands between modes with one, so the label has to be both
  // hidden and shown again as the rows go by.
  const struct {
    TZSECompatibilityMode Mode;
    bool Shown;
  } cases[] = {{cmv450, true}, {cmvUndefined, true}, {cmv500, false}, {cmv300, true}};
  for (const auto& c : cases) {
    SkinManager()->GetManifest()->SetCompatibilityMode(c.Mode);
    // The window updates its warning on this event, which stands for the options being applied;
    // setting the mode alone is not what the test relies on.
    TZEPHCore::Instance()->GetDispatcher()->Send(ZEPH_EVENT_SETTINGS_APPLIED, 0, nullptr);
    EXPECT_EQ(Form->lbCompatibilityWarning->GetVisible(), c.Shown) << Integer(c.Mode);
  }
  // Without a skin there is nothing to warn about.
  Form->GetProject()->Close();
  Form->UpdateCompatibilityWarning();
  EXPECT_FALSE(Form->lbCompatibilityWarning->GetVisible());
}

}  // namespace

namespace {

TEST_F(MainFormTest, ThePaletteAndTheTabsFollowTheAppearance) {
  Open();
  EXPECT_FALSE(Form->cbPalette->GetDarkMode());
  // The appearance belongs to the whole application and the controls follow without the window
  // being reopened. It is set back to the default below, so later tests start from the light
  // appearance again.
  TZCLApplication::SetDarkMode(TZCLBoolean::True);
  EXPECT_TRUE(Form->cbPalette->GetDarkMode());
  EXPECT_TRUE(Form->DesktopTabs->GetDarkMode());
  TZCLApplication::SetDarkMode(TZCLBoolean::Default);
  EXPECT_FALSE(Form->cbPalette->GetDarkMode());
  EXPECT_FALSE(Form->DesktopTabs->GetDarkMode());
}

}  // namespace

namespace {

// The new project comes with the first show, so this checks the whole chain behind it: skin
// loaded, a form active and visible on the desktop, tabs made and the structure tree filled.
TEST_F(MainFormTest, ANewProjectFillsTheDesktopTheTabsAndTheStructure) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();
  ASSERT_TRUE(SkinManager()->GetLoaded());
  TZSEBaseForm* active = Form->DesignDesktop->GetActiveForm();
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->GetVisible());
  EXPECT_TRUE(IsWindowVisible(active->GetHandle()));
  EXPECT_GT(Form->DesktopTabs->GetTabCount(), 0);
  EXPECT_GT(Form->tvStructure->GetRootNode()->GetChildrenCount(), 0);
}

}  // namespace

namespace {

// Where Control shows on screen: its bounds cut by the client area of every parent up to the form.
TRect VisibleScreenRect(TControl* Control) {
  // Starts from the control's full bounds in screen coordinates, which lets parents at any depth
  // be compared directly. The control needs a parent.
  TRect r = Control->GetParent()->ClientToScreen(Control->GetBoundsRect());
  for (TWinControl* p = Control->GetParent(); p; p = p->GetParent()) {
    // A hidden parent hides everything in it, so nothing is left to show.
    if (!p->GetVisible()) return TRect();
    const TRect client = p->ClientToScreen(p->GetClientRect());
    // Keeps the part common to both rectangles: a control from 90 to 130 across in a parent whose
    // client area ends at 100 is cut to 90 to 100. Nothing left in either direction gives an empty
    // result at once.
    r = TRect(std::max(r.Left, client.Left), std::max(r.Top, client.Top), std::min(r.Right, client.Right),
              std::min(r.Bottom, client.Bottom));
    if (r.Right <= r.Left || r.Bottom <= r.Top) return TRect();
  }
  return r;
}

// Each control shows whole, with a size, inside its panels.
void ExpectWhollyShown(const std::vector<TControl*>& Controls) {
  for (TControl* c : Controls) {
    SCOPED_TRACE(StringToUTF8(c->GetName()));
    EXPECT_TRUE(c->GetVisible());
    // The uncut bounds; the clipped rectangle equals them only if no parent cuts anything off. The
    // size checks are needed as well, because a control of no size is not shown at all.
    const TRect bounds = c->GetParent()->ClientToScreen(c->GetBoundsRect());
    EXPECT_GT(bounds.Width(), 0);
    EXPECT_GT(bounds.Height(), 0);
    EXPECT_EQ(VisibleScreenRect(c), bounds);
  }
}

TEST_F(MainFormTest, ToolStripAndLoupeControlsLieWhollyInTheirPanels) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();

  // The desktop's tool strip, left to right, none over the next.
  const std::vector<TControl*> strip = {Form->pbDesktopColor, Form->icbPlayerState, Form->lbPlace,
                                        Form->lbSize,         Form->lbZOrder,       Form->btnSnapshot,
                                        Form->btnDockChildren, Form->cbZoomFactor};
  ExpectWhollyShown(strip);
  // Neighbours may touch but not overlap. The bound is written as i + 1 below the size, so that an
  // empty list cannot make the unsigned subtraction wrap.
  for (size_t i = 0; i + 1 < strip.size(); ++i)
    EXPECT_LE(strip[i]->GetBoundsRect().Right, strip[i + 1]->GetBoundsRect().Left)
        << StringToUTF8(strip[i]->GetName());

  // The zoom box shows the desktop's zoom and sets it when the wheel picks the next item over it.
  TZCLComboBox* box = Form->cbZoomFactor;
  EXPECT_EQ(box->GetText(), u"100%");
  // The wheel is turned down by one step with the pointer at the middle of the box, which moves it
  // from 100% to the next item, 125%.
  Headless::Wheel(box->ClientToScreen(TPoint(box->GetWidth() / 2, box->GetHeight() / 2)), -1);
  Headless::RunUntilIdle();
  EXPECT_EQ(box->GetText(), u"125%");
  EXPECT_EQ(Form->DesignDesktop->GetZoomFactor(), 125);

  // The loupe and the debug messages' buttons, once their panels show.
  Form->dpLoupe->SetVisible(true);
  Form->dpDebugMessages->SetVisible(true);
  // The panels are laid out only after they show, so the positions are read once the queue is
  // empty.
  Headless::RunUntilIdle();
  ExpectWhollyShown({Form->seZoom, Form->lbLoupeCursor, Form->pbLoupeColor, Form->lbLoupeColor, Form->cbShowGrid,
                     Form->pbGridColor, Form->spZoom, Form->btnLogClear, Form->btnLogSave, Form->btnLogCopy});
}

// The sets are compared whole, so a border on any other side fails too.
TEST_F(MainFormTest, TheRulersBorderOnlyTheDesktopSide) {
  Open();
  EXPECT_EQ(Form->ruHorizontal->GetRulerStyle()->GetBorders(), TZCLBorders{mBottom});
  EXPECT_EQ(Form->ruVertical->GetRulerStyle()->GetBorders(), TZCLBorders{mRight});
}

// Whether image Index of List has a visible pixel.
bool HasInk(TCustomImageList* List, Integer Index) {
  // Returns false if the list gives no bitmap for the index; otherwise it stops at the first pixel
  // whose top byte, the alpha, is not zero. The rows are read as 32-bit pixels.
  TBitmap bitmap;
  if (!List->GetBitmap(Index, &bitmap)) return false;
  for (Integer y = 0; y < bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint32_t*>(bitmap.ScanLine(y));
    for (Integer x = 0; x < bitmap.GetWidth(); ++x)
      if (row[x] >> 24) return true;
  }
  return false;
}

TEST_F(MainFormTest, ToolbarButtonsShowTheirGlyphsAndWholeCaptions) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();

  // Every action with a glyph finds it drawn, in each size and in both appearances.
  TZEPHSEMainCommands* commands = Form->GetCommands();
  TCustomImageList* images = commands->alActions->GetImages();
  ASSERT_NE(images, nullptr);
  Integer withGlyph = 0;
  for (Integer i = 0; i < commands->alActions->GetActionCount(); ++i) {
    auto* action = static_cast<TCustomAction*>(commands->alActions->GetAction(i));
    // A negative index means the action has no glyph.
    if (action->GetImageIndex() < 0) continue;
    ++withGlyph;
    EXPECT_TRUE(HasInk(images, action->GetImageIndex())) << StringToUTF8(action->GetName());
  }
  // Keeps the loop above from passing because hardly any action had an image.
  EXPECT_GE(withGlyph, 20);
  for (const char16_t* name : {u"ilActionImages", u"ilActionImages200", u"ilActionImagesDark", u"ilActionImagesDark150"})
    EXPECT_TRUE(HasInk(Data->GetImageList(name), 45)) << StringToUTF8(name) << ": the debug messages' image";
  EXPECT_EQ(commands->pmMainMenu->GetImages(), images);

  // The toolbar: glyph and whole caption on every button, the buttons side by side.
  Integer right = 0, buttons = 0;
  for (Integer i = 0; i < Form->pnlToolbar->GetControlCount(); ++i) {
    auto* b = dynamic_cast<TZCLButton*>(Form->pnlToolbar->GetControl(i));
    // The toolbar may hold controls other than buttons; they are passed over.
    if (!b) continue;
    ++buttons;
    SCOPED_TRACE(StringToUTF8(b->GetCaption()));
    auto* sub = static_cast<TZCLButtonSubClass*>(b->GetSubClass());
    EXPECT_EQ(b->GetImagesProperty(), images);
    EXPECT_GE(sub->ImageIndex, 0);
    EXPECT_FALSE(sub->GetImageRect().IsEmpty());
    // The caption, measured in the button's own font, must fit the width left for the text, or it
    // would be shown cut off.
    EXPECT_LE(MeasureTextSize(b->GetFont(), b->GetCaption()).cx, sub->GetTextRect().Width());
    // The variable carries the right edge of the button before: one at 0 that is 80 wide needs the
    // next to start at 80 or later. This relies on the toolbar holding its buttons from left to
    // right.
    EXPECT_GE(b->GetLeft(), right);
    right = b->GetLeft() + b->GetWidth();
  }
  EXPECT_EQ(buttons, 9);
}

// The bindings editor, run by the window's command on a skin element, has the editor's action
// images: its action list takes the data module's list.
TEST_F(MainFormTest, TheBindingsEditorHasTheEditorsActionImages) {
  Open();
  Form->Show();
  Headless::RunUntilIdle();
  // Searches the structure tree depth first for an element that has bindings: each child is tried
  // itself, then its own children, and null comes back if none fits. It is a std::function
  // captured by reference because it calls itself.
  const std::function<TComponent*(TZCLTreeListNode*)> bindable = [&](TZCLTreeListNode* Node) -> TComponent* {
    for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
      TZCLTreeListNode* child = Node->GetChild(i);
      TZSEBindings* bindings = nullptr;
      // Nodes carry a plain object pointer, so the type is tested before use; a node without data
      // or with another kind of object is skipped.
      if (auto* element = dynamic_cast<TComponent*>(static_cast<TObject*>(child->Data)))
        if (TryGetBindings(element, bindings)) return element;
      if (TComponent* found = bindable(child)) return found;
    }
    return nullptr;
  };
  TComponent* element = bindable(Form->tvStructure->GetRootNode());
  ASSERT_NE(element, nullptr);
  // The command works on the selected element, so the selection must settle before it runs.
  Form->DesignDesktop->Select(element);
  Headless::RunUntilIdle();
  TCustomImageList* images = nullptr;
  TDialogDriver driver({[&](TCustomForm* Dialog) {
    ASSERT_NE(dynamic_cast<TZEPHSEBindingsEditorForm*>(Dialog), nullptr);
    // The list is read while the dialog exists. The pointer may be compared after the dialog
    // closes, as the list belongs to the data module.
    if (auto* actions = dynamic_cast<TActionList*>(Dialog->FindComponent(u"alActions"))) images = actions->GetImages();
    TDialogDriver::Click(static_cast<TControl*>(Dialog->FindComponent(u"btnCancel")));
  }});
  Form->GetCommands()->acEditBindings->Execute();
  EXPECT_TRUE(driver.Done());
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images, Data->GetImageList(u"ilActionImages"));
}

// Image Index of List as grey levels over a mid-grey ground: its shape, whatever its colours.
std::vector<Byte> GreyShape(TCustomImageList* List, Integer Index) {
  // An empty result means the list gave no bitmap; otherwise there is one value per pixel, row by
  // row.
  std::vector<Byte> grey;
  TBitmap bitmap;
  if (!List->GetBitmap(Index, &bitmap)) return grey;
  for (Integer y = 0; y < bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint32_t*>(bitmap.ScanLine(y));
    for (Integer x = 0; x < bitmap.GetWidth(); ++x) {
      const uint32_t p = row[x];  // premultiplied
      // Weights red, green and blue by 3, 6 and 1 tenths. The colours already include the alpha,
      // so the next line only has to add the ground: a clear pixel gives 0 + 255 * 128 / 255 =
      // 128, opaque white gives 255 and opaque black 0.
      const Integer luma = (Integer(p >> 16 & 0xFF) * 3 + Integer(p >> 8 & 0xFF) * 6 + Integer(p & 0xFF)) / 10;
      grey.push_back(Byte(luma + (255 - Integer(p >> 24)) * 128 / 255));
    }
  }
  return grey;
}

// Every image list the editor draws from, in every size and appearance, holds a non-empty glyph at
// each index the editor asks for, and no two of its glyphs have the same shape.
TEST_F(MainFormTest, EveryImageListHasDistinctGlyphs) {
  Open();
  TZEPHSEMainCommands* commands = Form->GetCommands();
  // Collected from the actions themselves, so a new action with an image index is covered without
  // changing this test.
  std::vector<Integer> actionImages;
  for (Integer i = 0; i < commands->alActions->GetActionCount(); ++i)
    if (Integer index = static_cast<TCustomAction*>(commands->alActions->GetAction(i))->GetImageIndex(); index >= 0)
      actionImages.push_back(index);
  std::vector<Integer> editorImages = actionImages;
  editorImages.insert(editorImages.end(), {30, 41, 45});  // new resource, colour, debug message
  struct TFamily {
    // A list's base name and the indices that must hold a picture in it, the same for each scale.
    const char16_t* Name;
    std::vector<Integer> Used;
  };
  const TFamily families[] = {
      {u"ilActionImages", editorImages},
      {u"ilActionImagesDark", editorImages},
      {u"ilToolbar", actionImages},
      {u"ilToolbarDark", actionImages},
      {u"ilStructure", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"ilStructureDark", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {u"ilResourceState", {0, 1}},
      {u"ilDesignToolPalette", {0, 1, 2, 3, 4}},
  };
  for (const TFamily& family : families)
    for (const char16_t* scale : {u"", u"125", u"150", u"200"}) {
      // The scale is appended to the base name, so ilToolbarDark with 150 gives ilToolbarDark150;
      // the empty scale is the base list.
      const String name = String(family.Name) + scale;
      SCOPED_TRACE(StringToUTF8(name));
      TCustomImageList* list = Data->GetImageList(name);
      ASSERT_NE(list, nullptr);
      // A slot without a picture is one flat grey.
      std::vector<std::vector<Byte>> shapes(size_t(list->GetCount()));
      for (Integer i = 0; i < list->GetCount(); ++i) {
        std::vector<Byte> grey = GreyShape(list, i);
        // Only an image with at least two different greys is kept; a flat one leaves its slot
        // empty. For an image without pixels any_of returns false before the first value is
        // touched.
        if (std::any_of(grey.begin(), grey.end(), [&](Byte g) { return g != grey[0]; })) shapes[size_t(i)] = grey;
      }
      // The index is tested against the count first, so a list that is too short fails the check
      // without reading past the shapes.
      for (Integer index : family.Used)
        EXPECT_TRUE(index < list->GetCount() && !shapes[size_t(index)].empty()) << "image " << index;
      // Compares each pair once. Slots without a picture are left out, as two blank ones would
      // look the same.
      for (size_t i = 0; i < shapes.size(); ++i)
        for (size_t j = i + 1; j < shapes.size(); ++j) {
          if (shapes[i].empty() || shapes[j].empty()) continue;
          Integer differing = 0;
          // Counts the pixels whose greys lie more than 32 apart, so 100 against 130 does not
          // count but 100 against 140 does. At least 4 such pixels are needed, which keeps a small
          // change of tint from passing as a new shape.
          for (size_t k = 0; k < shapes[i].size(); ++k) differing += std::abs(shapes[i][k] - shapes[j][k]) > 32;
          EXPECT_GE(differing, 4) << "images " << i << " and " << j << " look alike";
        }
    }
  // The structure tree draws from the structure images, the quick access toolbar from the design
  // tools' images, one per button.
  EXPECT_EQ(Form->tvStructure->GetOptionsView()->GetNodes()->GetImages(), Data->GetImageList(u"ilStructure"));
  EXPECT_EQ(Form->DesignDesktop->GetQuickAccessToolbarImages(), Data->GetImageList(u"ilDesignToolPalette"));
  TZEPHSEDesignDesktopQuickAccessToolbarItems* items = Form->DesignDesktop->GetQuickAccessToolbarItems();
  // Five buttons match the indices 0 to 4 required of the design tools' images above, and the loop
  // then expects button i to use image i.
  ASSERT_EQ(items->GetCount(), 5);
  for (Integer i = 0; i < items->GetCount(); ++i)
    EXPECT_EQ(static_cast<TZEPHSEDesignDesktopQuickAccessToolbarItem*>(items->GetItem(i))->GetImageIndex(), i);
}

}  // namespace
