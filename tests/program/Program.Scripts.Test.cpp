// Skin scripts in the running editor: a skin whose main form runs a script when it has loaded is
// made, saved and opened again as a user does, and the script reaches the skin through the
// program's own script host.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "os/OS.Files.h"
#include "program/ProgramFixture.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zse/controls/ZSE.Controls.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/propertyeditors/ZEPHSE.Helpers.PropertyEditors.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"
#include "zse/providers/ZSE.Providers.Scriptable.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

// Counts its runs in the skin's custom settings, records what it found, and links the button to
// one of the player's popup menus by name.
constexpr const Char* LoadedScript =
    u"procedure Execute(Sender: TComponent);\r\n"
    u"var Play: Variant;\r\n"
    u"begin\r\n"
    u"  ConfigSet('Runs', ConfigGet('Runs', 0) + 1);\r\n"
    u"  Play := FindObject('Play');\r\n"
    u"  ConfigSet('Found', Play <> 0);\r\n"
    u"  ConfigSet('Dpi', BindingsGetDataAsText('ZEPHMainForm', 'CurrentDPI'));\r\n"
    u"  FindObject('Play').Set('PopupMenu', 'pmMainMenu');\r\n"
    u"  FindObject('Play').Set('Caption', 'Loaded');\r\n"
    u"end;";

struct ScriptsTest : TProgramTest {
  std::vector<String> ScriptOutput;  // the scripts' run-time errors
  std::function<void(const String&)> SavedOutput;

  void SetUp() override {
    TProgramTest::SetUp();
    // The editor's debug output, where run-time errors of scripts go, is watched too.
    SavedOutput = ScriptDebugOutput;
    ScriptDebugOutput = [this](const String& Text) {
      ScriptOutput.push_back(Text);
      if (SavedOutput) SavedOutput(Text);
    };
    // The settings the script keeps start empty.
    DeleteFile(TZSESkinPackage().GetSettingsFileName());
  }
  void TearDown() override {
    ScriptDebugOutput = SavedOutput;
    DeleteFile(TZSESkinPackage().GetSettingsFileName());
    TProgramTest::TearDown();
  }
  static TZSEControl* Button() { return dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"Play")); }
  // A control named Name on a container of the main form.
  template <class T>
  static T* AddControl(TZSEMainScene* Main, const String& Name) {
    auto* client = ::Create<TZSELayoutContainer>();
    client->SetName(SkinManager()->GenerateUniqueName(u"Client"));
    client->SetAlignment(laClient);
    client->SetParent(Main->GetLayout());
    auto* control = ::Create<T>(nullptr);
    control->SetName(Name);
    control->SetParent(client);
    return control;
  }
  // The button "Play" on a container of the main form.
  static TZSEButton* AddPlayButton(TZSEMainScene* Main) { return AddControl<TZSEButton>(Main, u"Play"); }
  static Variant Setting(const String& Key) { return SkinManager()->GetCustomSettings()->GetValueAsVariant(Key); }
};

TEST_F(ScriptsTest, TheLoadedScriptReachesTheSkinAndItsSettingsSurviveAReopen) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  auto* script = dynamic_cast<TZSEScript*>(main->GetOnLoadedObject());
  ASSERT_NE(script, nullptr);
  // A button on a container of the main form, and the script.
  AddPlayButton(main);
  script->SetText(LoadedScript);
  const String file = UTF8ToString(TempDir()) + u"/Scripted.zcs5proj";
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  ASSERT_TRUE(project->SaveToFile(file));

  project->OpenFile(file);
  RunUntilIdle();
  ASSERT_TRUE(ScriptOutput.empty()) << StringToUTF8(ScriptOutput.front());
  EXPECT_EQ(Setting(u"Runs").VarType(), varInteger);
  EXPECT_EQ(Setting(u"Runs").AsInteger(), 1);
  EXPECT_EQ(Setting(u"Found").VarType(), varBoolean);
  EXPECT_TRUE(Setting(u"Found").AsBoolean());
  EXPECT_EQ(VarToStr(Setting(u"Dpi")), u"96");
  ASSERT_NE(Button(), nullptr);
  ASSERT_NE(Button()->GetPopupMenu(), nullptr);
  EXPECT_EQ(Button()->GetPopupMenu(), SkinManager()->FindObject(u"pmMainMenu"));
  EXPECT_EQ(dynamic_cast<TZSEButton*>(Button())->GetCaption(), u"Loaded");

  // Opened again, the script finds what it stored the time before.
  project->OpenFile(file);
  RunUntilIdle();
  EXPECT_TRUE(ScriptOutput.empty());
  EXPECT_EQ(Setting(u"Runs").AsInteger(), 2);
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Button()->GetPopupMenu(), SkinManager()->FindObject(u"pmMainMenu"));
  EXPECT_EQ(Modals, std::vector<String>{});
}

// What the loaded script sets is the skin's at run time, never its design: the script runs when the
// project opens and the desktop shows what it set, but a save keeps the designed value, also after
// a second save over the first (the backup) and a second open. A value the designer sets after the
// script ran is the design.
TEST_F(ScriptsTest, WhatTheLoadedScriptSetsIsNotSavedAsTheDesign) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  AddControl<TZSETextDisplay>(main, u"TitleLabel")->SetTemplate(u"@Lng:1; %title%");
  // The script notes the template it finds before it sets its own.
  dynamic_cast<TZSEScript*>(main->GetOnLoadedObject())
      ->SetText(
          u"procedure Execute(Sender: TComponent);\r\n"
          u"begin\r\n"
          u"  ConfigSet('Found', FindObject('TitleLabel').Get('Template'));\r\n"
          u"  FindObject('TitleLabel').Set('Template', 'Set by script');\r\n"
          u"end;");
  auto shown = [] {
    auto* l = dynamic_cast<TZSETextDisplay*>(SkinManager()->FindObject(u"TitleLabel"));
    return l ? l->GetTemplate() : String(u"<no label>");
  };
  const String file = UTF8ToString(TempDir()) + u"/Designed.zcs5proj";
  DeleteFile(file + u".bak");
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  ASSERT_TRUE(project->SaveToFile(file));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    project->OpenFile(file);
    RunUntilIdle();
    ASSERT_TRUE(ScriptOutput.empty()) << StringToUTF8(ScriptOutput.front());
    EXPECT_EQ(VarToStr(Setting(u"Found")), u"@Lng:1; %title%");
    EXPECT_EQ(shown(), u"Set by script");
    EXPECT_FALSE(project->IsModified());
    ASSERT_TRUE(project->Save());
    EXPECT_EQ(shown(), u"Set by script");
  }
  EXPECT_TRUE(FileExists(file + u".bak"));

  // The designer's own value after the script's is saved.
  dynamic_cast<TZSETextDisplay*>(SkinManager()->FindObject(u"TitleLabel"))->SetTemplate(u"Designed later");
  EXPECT_TRUE(project->IsModified());
  ASSERT_TRUE(project->Save());
  project->OpenFile(file);
  RunUntilIdle();
  EXPECT_EQ(VarToStr(Setting(u"Found")), u"Designed later");
  EXPECT_EQ(Modals, std::vector<String>{});
}

// A build of a skin whose script does not compile tells its author, naming the script.
TEST_F(ScriptsTest, ABuildShowsAScriptThatDoesNotCompile) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  auto* script = dynamic_cast<TZSEScript*>(main->GetOnLoadedObject());
  ASSERT_NE(script, nullptr);
  const String text = script->GetText();
  script->SetText(u"procedure Execute(Sender: TComponent);\r\nbegin\r\n  Nonsense(;\r\nend;");
  std::vector<String> shown;
  const auto saved = ZEPHSEShowErrorDialog;
  ZEPHSEShowErrorDialog = [&](const String& Text) { shown.push_back(Text); };
  const String package = UTF8ToString(TempDir()) + u"/Broken.zcs5";
  DeleteFile(package);
  Windows.MainForm->GetProject()->BuildToFile(package);
  ZEPHSEShowErrorDialog = saved;
  script->SetText(text);  // the preview's main form outlives the test
  EXPECT_TRUE(FileExists(package));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(u"ZEPHMainForm"), String::npos) << StringToUTF8(shown[0]);
  EXPECT_NE(shown[0].find(u"does not compile"), String::npos) << StringToUTF8(shown[0]);
  // The built skin, opened as the player opens it, carries no script that would never run:
  // neither a program nor its source.
  TObjectHolder<TZSESkin> built(::Create<TZSESkin>());
  {
    TFileStream stream(package, fmOpenRead | fmShareDenyNone);
    stream.SetPosition(5);  // past the signature the format list checks
    TZSESkinFormatZCS5::StaticClass()->Load(&stream, built.Get(), nullptr);
  }
  TZSESkinFile* file = nullptr;
  EXPECT_FALSE(built->GetFiles()->Find(u"ZEPHMainForm", sfkScript, file));
}

// A control's resize handler is the skin's: saved with the project, found again when it opens,
// and run when the control changes size.
TEST_F(ScriptsTest, AControlsResizeHandlerSurvivesAReopenAndRuns) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  TZSEButton* button = AddPlayButton(main);
  auto* handler = dynamic_cast<TZSEScriptableEventHandler*>(
      SkinManager()->CreateProvider(u"PlayResized", TZSEScriptableEventHandler::StaticClass()));
  ASSERT_NE(handler, nullptr);
  handler->GetScript()->SetText(
      u"procedure Execute(Sender, Arguments: TComponent);\r\n"
      u"begin\r\n  ConfigSet('Resized', ConfigGet('Resized', 0) + 1);\r\nend;");
  button->SetOnResize(handler);
  const String file = UTF8ToString(TempDir()) + u"/Resized.zcs5proj";
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  ASSERT_TRUE(project->SaveToFile(file));

  project->OpenFile(file);
  RunUntilIdle();
  ASSERT_NE(Button(), nullptr);
  ASSERT_NE(Button()->GetOnResize(), nullptr);
  EXPECT_EQ(Button()->GetOnResize()->GetName(), u"PlayResized");
  const Integer before = Setting(u"Resized").IsEmpty() ? 0 : Setting(u"Resized").AsInteger();
  Button()->GetPlaceInfo()->GetSize()->SetValue(TSize(77, 33));
  RunUntilIdle();
  ASSERT_TRUE(ScriptOutput.empty()) << StringToUTF8(ScriptOutput.front());
  EXPECT_GT(Setting(u"Resized").AsInteger(), before);
}

// The main form's loaded script is written through the inspector: its row has the script editor
// behind it, which opens on the script under the property's name.
TEST_F(ScriptsTest, TheInspectorOpensTheScriptEditorOnTheLoadedScript) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  PPropInfo prop = GetPropInfo(main, u"OnLoaded");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(TZCLPropertyEditors::GetEditorClass(prop, main), TZEPHSEScriptPropertyEditor::StaticClass());
  TZCLPropertyEditor* editor = TZCLPropertyEditors::CreateEditor(prop, main, nullptr);
  IPtr<IZCLPropertyEditorDialog> dialog;
  ASSERT_TRUE(editor && Supports(static_cast<IInterface*>(editor), dialog));
  dialog->Execute();
  dialog = nullptr;
  Free(editor);
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_EQ(Modals[0].find(u"TZEPHSEScriptEditorForm Script Editor - OnLoaded:"), 0u) << StringToUTF8(Modals[0]);
}

// Answers every modal window with one result.
class TModalAnswer : public TObject {
 public:
  explicit TModalAnswer(TModalResult AResult) : FResult(AResult) {
    FPrevious = Application->OnModalBegin;
    Application->OnModalBegin = {this, &TModalAnswer::Begin};
  }
  ~TModalAnswer() override { Application->OnModalBegin = FPrevious; }

 private:
  void Begin(TObject*) {
    TZCLMainThread::QueueProc([this] {
      if (TCustomForm* form = Screen->GetActiveForm(); form && form->GetFormState().Contains(fsModal))
        form->SetModalResult(FResult);
    });
  }
  TModalResult FResult;
  TNotifyEvent FPrevious;
};

// A custom variables script closed with OK that does not compile is reported with the compiler's
// reason and place, so that the user knows what to correct; the text stays for that.
TEST_F(ScriptsTest, AnInvalidCustomVariablesScriptTellsWhyAndWhere) {
  StartEditor();
  TZEPHSEGlobalVariables::SetSource(u"x := 1.5;");
  TModalAnswer ok(mrOk);
  try {
    Windows.MainForm->GetCommands()->miCustomVariables->Click();
    ADD_FAILURE() << "no error";
  } catch (const EZEPHSECustomVariablesError& E) {
    EXPECT_EQ(E.GetMessage().find(u"Custom variables script is invalid.\r\nError at "), 0u) << StringToUTF8(E.GetMessage());
  }
  EXPECT_EQ(TZEPHSEGlobalVariables::GetSource(), u"x := 1.5;");
}

// An invalid custom variables script fails the modified test, so closing cannot know whether
// anything changed: it says why and asks, and No still leaves without saving.
TEST_F(ScriptsTest, AnInvalidCustomVariablesScriptStillLetsTheEditorClose) {
  StartEditor();
  // The new skin's saved state is taken, as it is before a user can type the script.
  Windows.MainForm->GetProject()->TakePendingCheckSum();
  TZEPHSEGlobalVariables::SetSource(u"x := 1.5;");
  EXPECT_FALSE(static_cast<TCustomForm*>(Windows.MainForm)->CloseQuery());
  String shown;
  for (const String& m : Modals) shown += m + u"\n";
  ASSERT_EQ(Modals.size(), 1u) << StringToUTF8(shown);
  EXPECT_NE(Modals[0].find(u"Custom variables script is invalid"), String::npos) << StringToUTF8(Modals[0]);
  EXPECT_NE(Modals[0].find(u"Save changes?"), String::npos) << StringToUTF8(Modals[0]);
  {
    TModalAnswer no(mrNo);
    EXPECT_TRUE(static_cast<TCustomForm*>(Windows.MainForm)->CloseQuery());
  }
  // Saving still fails until the script is corrected.
  EXPECT_THROW(Windows.MainForm->GetProject()->SaveToFile(UTF8ToString(TempDir()) + u"/Invalid.zcs5proj"),
               EZEPHSECustomVariablesError);
  TZEPHSEGlobalVariables::SetSource(String());
}

// A skin's script that applies another skin in the editor leaves the skin being designed in place
// (loading would throw it away); it is still told whether the skin it named exists.
TEST_F(ScriptsTest, ApplySkinInTheEditorKeepsTheDesignedSkinAndTellsWhetherTheNamedOneExists) {
  StartEditor();
  TZEPHSEProjectManager* project = Windows.MainForm->GetProject();
  // "Other", the skin as the template made it: without the button added below.
  ASSERT_GT(SkinFormats()->GetCount(), 0);
  const String other = SkinUserFolder() + u"Other" + SkinFormats()->GetItem(0)->GetExtension();
  ForceDirectories(SkinUserFolder());
  ASSERT_TRUE(project->SaveToFile(other));
  TScopeGuard removeOther([&] { DeleteFile(other); });
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  auto* script = dynamic_cast<TZSEScript*>(main->GetOnLoadedObject());
  ASSERT_NE(script, nullptr);
  AddPlayButton(main);
  // The script reports through the button's caption, not a setting: a setting written in the
  // editor cancels the host's queued calls, and so would hide a load.
  script->SetText(
      u"procedure Execute(Sender: TComponent);\r\n"
      u"var Text: Variant;\r\n"
      u"begin\r\n"
      u"  Text := '';\r\n"
      u"  if ApplySkin('Other') then Text := 'Other';\r\n"
      u"  if not ApplySkin('Missing') then Text := Text + ', not Missing';\r\n"
      u"  FindObject('Play').Set('Caption', Text);\r\n"
      u"end;");
  const String file = UTF8ToString(TempDir()) + u"/Applying.zcs5proj";
  ASSERT_TRUE(project->SaveToFile(file));

  project->OpenFile(file);
  RunUntilIdle();
  ASSERT_TRUE(ScriptOutput.empty()) << StringToUTF8(ScriptOutput.front());
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(dynamic_cast<TZSEButton*>(Button())->GetCaption(), u"Other, not Missing");
  EXPECT_EQ(project->GetFileName(), file);
  EXPECT_EQ(Modals, std::vector<String>{});
}

}  // namespace
