// Skin scripts in the running editor: a project whose main form runs a script when it loads is
// opened as the program opens it, and the script reaches the skin through the program's own host.
#include <gtest/gtest.h>

#include "EditorTestProject.h"
#include "app/App.Startup.h"
#include "os/OS.Files.h"
#include "os/backends/headless/OS.Headless.h"
#include "skinplayer/controls/ZSE.Controls.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/script/ZSE.Script.Skin.h"
#include "zse/script/ZSE.Script.Program.h"

namespace {

// Counts its runs in the skin's custom settings and records what it found.
constexpr const Char* LoadedScript =
    u"procedure Execute(Sender: TComponent);\r\n"
    u"begin\r\n"
    u"  ConfigSet('Runs', ConfigGet('Runs', 0) + 1);\r\n"
    u"  ConfigSet('Found', FindObject('Play') <> 0);\r\n"
    u"  ConfigSet('Dpi', BindingsGetDataAsText('ZEPHMainForm', 'CurrentDPI'));\r\n"
    u"  FindObject('Play').Set('PopupMenu', 'pmMainMenu');\r\n"
    u"end;";

// Keeps no editor data: the project is only changed and written again.
class TPlainOwner : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TPlainOwner, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  void ProjectSaving(TZSESkinResources*, bool) override {}
  void ProjectLoading() override {}
  void ProjectLoaded(TZSESkinResources*) override {}
  void ProjectFileNameChanged() override {}
};

struct EditorScriptTest : THeadlessTest {
  TManualClock Clock;
  TdmDialogsData* DialogsData = nullptr;
  TdmSkinEditorData* Data = nullptr;
  TZEPHSEMainForm* Form = nullptr;
  std::vector<String> Errors;
  std::vector<String> Modals;
  std::vector<String> ScriptOutput;  // the scripts' run-time errors
  std::function<void(const String&)> SavedOutput;
  String Skins;

  void SetUp() override {
    THeadlessTest::SetUp();
    SetClock(&Clock);
    UIAnimationsEnabled = false;
    ZEPHSEShowErrorDialog = [this](const String& Text) { Errors.push_back(Text); };
    Application->OnModalBegin = {this, &EditorScriptTest::ModalBegin};
    // The skins' settings files of this test only.
    Skins = UTF8ToString(TempDir()) + u"/skins/";
    ForceDirectories(Skins);
    SetSkinFolders(Skins, Skins + u"program/");
    CoreConfigGetIniFile()->Clear();
    DialogsData = ::Create<TdmDialogsData>(static_cast<TComponent*>(nullptr));
    Data = ::Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  }
  void TearDown() override {
    if (SavedOutput) ScriptDebugOutput = SavedOutput;
    Free(Form);
    Free(Data);
    Free(DialogsData);
    SkinManager()->UnloadSkin();
    SetSkinFolders(u"", u"");
    ZEPHSEShowErrorDialog = nullptr;
    Application->OnModalBegin = {};
    Headless::RunUntilIdle();
    UIAnimationsEnabled = true;
    SetClock(nullptr);
    THeadlessTest::TearDown();
  }
  // The test project with the script above on its main form. The form loads into a main scene
  // of the test's own, as it loads into the preview's in the editor.
  static void WriteProject(const String& FileName) {
    WriteEditorTestProject(FileName);
    auto* main = TCustomForm::CreateNew<TZSEMainScene>(nullptr);
    main->SetName(TEditorTestProject::FormName);
    IPtr<TPlainOwner> owner(::Create<TPlainOwner>());
    auto* projects = ::Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
    projects->OpenFile(FileName);
    auto* script = dynamic_cast<TZSEScript*>(main->GetOnLoadedObject());
    if (script) script->SetText(LoadedScript);
    const bool written = script && projects->SaveToFile(FileName);
    projects->Close();
    Free(projects);
    SkinManager()->UnloadSkin();
    Free(main);
    ASSERT_TRUE(written);
  }
  // Nothing here should ask: a modal window is named and cancelled.
  void ModalBegin(TObject*) {
    TZCLMainThread::QueueProc([this] {
      if (TCustomForm* form = Screen->GetActiveForm(); form && form->GetFormState().Contains(fsModal)) {
        Modals.push_back(form->ClassName() + u" " + form->GetCaption());
        form->SetModalResult(mrCancel);
      }
    });
  }
  void Start(const String& FileName) {
    const std::string file = StringToUTF8(FileName);
    const char* argv[] = {"zephse", file.c_str()};
    TZCLCommandLineProcessor::SetCommandLine(2, argv);
    TZEPHSEMainForm::SetStartFile(ParseStartOptions(TZCLCommandLineProcessor::GetParams()).FileName);
    // The window's own debug output, where run-time errors of scripts go, is watched too.
    SavedOutput = ScriptDebugOutput;
    ScriptDebugOutput = [this](const String& Text) {
      ScriptOutput.push_back(Text);
      if (SavedOutput) SavedOutput(Text);
    };
    Form = ::Create<TZEPHSEMainForm>(static_cast<TComponent*>(nullptr));
    TZEPHSEMainForm::SetStartFile(String());
    Form->SetBounds(0, 0, 1280, 800);
    Form->Show();
    Headless::RunUntilIdle();
  }
  static TZSEControl* Button() {
    auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(TEditorTestProject::FormName));
    if (!form) return nullptr;
    for (Integer i = 0; i < form->GetLayout()->GetCount(); ++i)
      if (auto* container = dynamic_cast<TZSELayoutContainer*>(form->GetLayout()->GetItem(i)))
        for (TZSECustomVisualItem* control : container->GetControls())
          if (control->GetName() == TEditorTestProject::ButtonName) return dynamic_cast<TZSEControl*>(control);
    return nullptr;
  }
  static Variant Setting(const String& Key) { return SkinManager()->GetCustomSettings()->GetValueAsVariant(Key); }
};

TEST_F(EditorScriptTest, TheLoadedScriptReachesTheSkinAndItsSettingsSurviveAReopen) {
  const String project = UTF8ToString(TempDir()) + u"/Scripted Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteProject(project);
  if (HasFatalFailure()) return;

  Start(project);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  ASSERT_TRUE(ScriptOutput.empty()) << StringToUTF8(ScriptOutput.front());
  EXPECT_EQ(Setting(u"Runs").AsInteger(), 1);
  EXPECT_EQ(Setting(u"Runs").VarType(), varInteger);
  EXPECT_EQ(Setting(u"Found").VarType(), varBoolean);
  EXPECT_TRUE(Setting(u"Found").AsBoolean());
  EXPECT_EQ(VarToStr(Setting(u"Dpi")), u"96");
  ASSERT_NE(Button(), nullptr);
  ASSERT_NE(Button()->GetPopupMenu(), nullptr);
  EXPECT_EQ(Button()->GetPopupMenu(), SkinManager()->FindObject(u"pmMainMenu"));

  // Opened again, the script finds what it stored the time before.
  Form->GetProject()->OpenFile(project);
  Headless::RunUntilIdle();
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  EXPECT_EQ(Setting(u"Runs").AsInteger(), 2);
  EXPECT_TRUE(ScriptOutput.empty());
  EXPECT_EQ(Modals, std::vector<String>{});
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Button()->GetPopupMenu(), SkinManager()->FindObject(u"pmMainMenu"));
}

}  // namespace
