// The editor's start as the program runs it, in this process: the project named on the command
// line opens into the main window, a user selects, moves, saves and builds with mouse and keys,
// and what landed on disk is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EditorTestProject.h"
#include "app/App.Startup.h"
#include "os/OS.Clipboard.h"
#include "os/OS.Dialogs.h"
#include "os/OS.DragDrop.h"
#include "os/OS.Files.h"
#include "os/OS.Input.h"
#include "os/OS.Timers.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "zse/controls/ZSE.Controls.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"
#include "zeph/media/ZBL.RecentList.h"

namespace {

struct EditorStartTest : THeadlessTest {
  TManualClock Clock;
  TdmDialogsData* DialogsData = nullptr;
  TdmSkinEditorData* Data = nullptr;
  TZEPHSEMainForm* Form = nullptr;
  std::vector<String> Modals;
  std::vector<String> Errors;

  void SetUp() override {
    THeadlessTest::SetUp();
    SetClock(&Clock);
    UIAnimationsEnabled = false;
    ZEPHSEShowErrorDialog = [this](const String& Text) { Errors.push_back(Text); };
    Application->OnModalBegin = {this, &EditorStartTest::ModalBegin};
    // Not a first run: no language question.
    CoreConfigGetIniFile()->Clear();
    CoreConfigGetIniFile()->WriteBool(u"SkinEditor", u"Rulers", true);
    // The data modules the program makes before its window.
    DialogsData = ::Create<TdmDialogsData>(static_cast<TComponent*>(nullptr));
    Data = ::Create<TdmSkinEditorData>(static_cast<TComponent*>(nullptr));
  }
  void TearDown() override {
    Free(Form);
    Free(Data);
    Free(DialogsData);
    SkinManager()->UnloadSkin();
    Application->OnModalBegin = {};
    ZEPHSEShowErrorDialog = nullptr;
    Headless::RunUntilIdle();
    UIAnimationsEnabled = true;
    SetClock(nullptr);
    THeadlessTest::TearDown();
  }
  // Nothing here should ask: a modal window is named and cancelled, so that the test fails instead
  // of waiting.
  void ModalBegin(TObject*) {
    TZCLMainThread::QueueProc([this] {
      if (TCustomForm* form = Screen->GetActiveForm(); form && form->GetFormState().Contains(fsModal)) {
        Modals.push_back(form->ClassName() + u" " + form->GetCaption());
        form->SetModalResult(mrCancel);
      }
    });
  }

  // The program's start: the command line's file, then the main window, shown; the message loop
  // runs until idle unless Run is false.
  void Start(const String& FileName, bool Run = true) {
    const std::string file = StringToUTF8(FileName);
    const char* argv[] = {"zephse", file.c_str()};
    TZCLCommandLineProcessor::SetCommandLine(2, argv);
    TZEPHSEMainForm::SetStartFile(ParseStartOptions(TZCLCommandLineProcessor::GetParams()).FileName);
    Form = ::Create<TZEPHSEMainForm>(static_cast<TComponent*>(nullptr));
    TZEPHSEMainForm::SetStartFile(String());
    Form->SetBounds(0, 0, 1280, 800);
    Form->Show();
    if (Run) Headless::RunUntilIdle();
  }
  // A point of the design desktop on the screen.
  TPoint Desk(Integer X, Integer Y) const { return Form->DesignDesktop->ClientToScreen(TPoint(X, Y)); }
  uint32_t DeskPixel(Integer X, Integer Y) const {
    return Headless::WindowPixel(Form->GetHandle(), Form->ScreenToClient(Desk(X, Y)));
  }
  // The button, looked up in the containers of the skin's form (loaded controls belong to their
  // containers).
  static TZSEControl* Button() {
    auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(TEditorTestProject::FormName));
    if (!form) return nullptr;
    for (Integer i = 0; i < form->GetLayout()->GetCount(); ++i)
      if (auto* container = dynamic_cast<TZSELayoutContainer*>(form->GetLayout()->GetItem(i)))
        for (TZSECustomVisualItem* control : container->GetControls())
          if (control->GetName() == TEditorTestProject::ButtonName) return dynamic_cast<TZSEControl*>(control);
    return nullptr;
  }
  // Selects the button with a click, then drags it 10 pixels to the right by a press further down.
  void DragButtonRight() const {
    const TPoint grip = Desk(8 + TEditorTestProject::ButtonLeft + 5, 8 + TEditorTestProject::ButtonTop + 5);
    const TPoint press(grip.X, grip.Y + 12);
    Headless::Click(grip);
    Headless::MouseDown(press);
    Headless::MouseMove(TPoint(press.X + 5, press.Y));
    Headless::MouseMove(TPoint(press.X + 10, press.Y));
    Headless::MouseUp(TPoint(press.X + 10, press.Y));
    Headless::RunUntilIdle();
  }
  static TZSELayoutContainer* Background() {
    auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(TEditorTestProject::FormName));
    return form && form->GetLayout()->GetCount() ? dynamic_cast<TZSELayoutContainer*>(form->GetLayout()->GetItem(0))
                                                 : nullptr;
  }
  static void Shortcut(WORD Key, bool Ctrl) {
    if (Ctrl) Headless::KeyDown(VK_CONTROL);
    Headless::KeyPress(Key);
    if (Ctrl) Headless::KeyUp(VK_CONTROL);
    Headless::RunUntilIdle();
  }
  // The button's left edge in the project file FileName.
  static Integer SavedButtonLeft(const String& FileName) {
    TZSESkin* skin = ::Create<TZSESkin>();
    TZSESkinManager::LoadFromFile(FileName, skin);
    SkinManager()->LoadFromSkin(skin);
    Free(skin);
    TZSEControl* button = Button();
    return button ? button->GetPlaceInfo()->GetMargins()->GetValue().Left : -1;
  }
};

TEST_F(EditorStartTest, ProjectOfTheCommandLineIsEditedSavedAndBuilt) {
  const String folder = UTF8ToString(TempDir()) + u"/my skins/";
  ForceDirectories(folder);
  const String project = folder + u"Start Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();  // as the project's units left it
  WriteEditorTestProject(project);

  Start(project);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  EXPECT_EQ(Form->GetCaption(), u"ZEPH Skin Editor - Start Skin.zcs5proj");
  // The desktop shows the main form: its fill at the content origin.
  ASSERT_NE(Background(), nullptr);
  EXPECT_EQ(Form->DesignDesktop->GetActiveForm(), SkinManager()->FindForm(TEditorTestProject::FormName));
  EXPECT_EQ(DeskPixel(8, 8), TEditorTestProject::FormColor);

  // A click selects the button; the inspector names it.
  const TPoint grip = Desk(8 + TEditorTestProject::ButtonLeft + 5, 8 + TEditorTestProject::ButtonTop + 5);
  Headless::Click(grip);
  Headless::RunUntilIdle();
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Form->DesignDesktop->GetSelected(), Button());
  EXPECT_EQ(Form->dpInspector->GetCaption(), String(TEditorTestProject::ButtonName) + u": TZSEButton");

  // Dragged to 3 pixels before the guideline, it snaps onto it.
  const Integer move = TEditorTestProject::GuidelineX - 3 - TEditorTestProject::ButtonLeft;
  // Pressed again further down the button, so that it is no double click.
  const TPoint press(grip.X, grip.Y + 12);
  Headless::MouseDown(press);
  Headless::MouseMove(TPoint(press.X + move / 2, press.Y));
  Headless::MouseMove(TPoint(press.X + move, press.Y));
  Headless::MouseUp(TPoint(press.X + move, press.Y));
  Headless::RunUntilIdle();
  EXPECT_EQ(Button()->GetPlaceInfo()->GetMargins()->GetValue().TopLeft(),
            TPoint(TEditorTestProject::GuidelineX, TEditorTestProject::ButtonTop));
  EXPECT_TRUE(Form->GetProject()->IsModified());

  // Ctrl+S keeps the previous file as ".bak"; F9 builds the package beside the project.
  Shortcut(Word('S'), true);
  EXPECT_FALSE(Form->GetProject()->IsModified());
  ASSERT_TRUE(FileExists(project + u".bak"));
  Shortcut(VK_F9, false);
  const String package = folder + u"Start Skin.zcs5";
  ASSERT_TRUE(FileExists(package));
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(Modals, std::vector<String>{});

  // Closing an unchanged project asks nothing.
  Form->Close();
  Headless::RunUntilIdle();
  EXPECT_EQ(Modals, std::vector<String>{});
  EXPECT_FALSE(Form->GetVisible());
  Free(Form);
  Form = nullptr;

  // On disk: the moved place, the place before it in the backup, and a package of the skin
  // without the editor's data.
  EXPECT_EQ(SavedButtonLeft(project), TEditorTestProject::GuidelineX);
  EXPECT_EQ(SavedButtonLeft(project + u".bak"), TEditorTestProject::ButtonLeft);
  TZSESkin* built = ::Create<TZSESkin>();
  {
    TFileStream stream(package, fmOpenRead | fmShareDenyNone);
    stream.SetPosition(5);  // past the signature the loader checks
    TZSESkinFormatZCS5::StaticClass()->Load(&stream, built, nullptr);
  }
  TZSESkinFile* file = nullptr;
  EXPECT_FALSE(built->GetFiles()->Find(u"SkinEditor", sfkDocument, file));
  SkinManager()->LoadFromSkin(built);
  Free(built);
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Button()->GetPlaceInfo()->GetMargins()->GetValue().Left, TEditorTestProject::GuidelineX);
}

// The start draws its first frame before it takes the baseline of the modified state; input that
// waited in the queue since before the first frame still counts as a change.
TEST_F(EditorStartTest, InputQueuedBeforeTheFirstFrameIsAChange) {
  const String project = UTF8ToString(TempDir()) + u"/Queued Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(project);
  Start(project, false);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  DragButtonRight();
  ASSERT_NE(Button(), nullptr);
  ASSERT_NE(Button()->GetPlaceInfo()->GetMargins()->GetValue().Left, TEditorTestProject::ButtonLeft);
  EXPECT_TRUE(Form->GetProject()->IsModified());
}

// The first show tells every skin form once that the skin is loaded (a posted notice), and the
// form does what that asks: one the window system left maximized, a state no form may take in
// the designer, gets its normal bounds back.
TEST_F(EditorStartTest, TheFirstShowTellsEachSkinFormOnceThatTheSkinIsLoaded) {
  const String project = UTF8ToString(TempDir()) + u"/Shown Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(project);
  Start(project, false);  // shown: the notices wait in the queue
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  auto* form = dynamic_cast<TZSEForm*>(SkinManager()->FindForm(TEditorTestProject::FormName));
  ASSERT_NE(form, nullptr);
  std::vector<WPARAM> notices;
  form->MessageObserver = TWndMethod(&notices, +[](std::vector<WPARAM>* Seen, TMessage& Message) {
    if (Message.Msg == ZSEMessageNotify) Seen->push_back(Message.WParam);
  });
  TScopeGuard unobserve([form] { form->MessageObserver = {}; });
  form->SetWindowState(wsMaximized);
  ASSERT_EQ(form->GetPlacementKind(), fpkMaximized);
  Headless::RunUntilIdle();
  EXPECT_EQ(std::count(notices.begin(), notices.end(), WPARAM(ZSENotifyLoaded)), 1);
  EXPECT_EQ(form->GetPlacementKind(), fpkNormal);
  EXPECT_TRUE(Errors.empty());
}

// The ways a user opens a project in the running editor; the loop does not run after it.
enum class TOpenWay { Dialog, Recent, Drop };

void OpenAsTheUser(TZEPHSEMainForm* Form, TOpenWay Way, const String& FileName) {
  switch (Way) {
    case TOpenWay::Dialog: {
      TFileChooserAnswer answer;
      answer.Outcome = TFileChooserOutcome::Chosen;
      answer.Files = {FileName};
      answer.FilterIndex = 1;
      Headless::ScriptFileChooser(answer);
      Form->GetCommands()->acOpen->Execute();
      break;
    }
    case TOpenWay::Recent: {
      Form->GetProject()->GetRecents()->Add(FileName);
      auto* recents = static_cast<TZCLMenuItem*>(Form->GetCommands()->bsiRecentFiles);
      recents->DoShow();
      ASSERT_GT(recents->GetCount(), 0);
      ASSERT_EQ(recents->GetItem(0)->GetHint(), FileName);
      recents->GetItem(0)->Click();
      break;
    }
    case TOpenWay::Drop: {
      IPtr<IDataObject> data = CreateDataObject({{CF_HDROP, CreateFileDropBlock({FileName})}});
      IDropTarget* hook = TZCLDropTargetHookManager::FindHook(Form);
      ASSERT_NE(hook, nullptr);
      const TPoint at = Form->ClientToScreen(TPoint(400, 300));
      DWORD effect = 7;
      ASSERT_EQ(hook->DragEnter(data.get(), MK_LBUTTON, at, &effect), S_OK);
      hook->DragOver(MK_LBUTTON, at, &effect);
      hook->Drop(data.get(), MK_LBUTTON, at, &effect);
      break;
    }
  }
}

// An open in the running editor draws its first frame before it takes the baseline of the
// modified state, a moment later unless input that may change the project comes first, and takes
// the one it would have taken at once; unchanged, Exit asks nothing.
TEST_F(EditorStartTest, AUsersOpenTakesTheBaselineAfterItsFirstFrame) {
  const String first = UTF8ToString(TempDir()) + u"/First Skin.zcs5proj";
  const String second = UTF8ToString(TempDir()) + u"/Second Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(first);
  WriteEditorTestProject(second, true);
  for (TOpenWay way : {TOpenWay::Dialog, TOpenWay::Recent, TOpenWay::Drop}) {
    SCOPED_TRACE(int(way));
    Start(first);
    ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
    Application->HandleMessage();  // the loop's idle turn starts the delay
    Clock.Advance(ZEPHSECheckSumDelayMs);
    Headless::RunUntilIdle();
    ASSERT_FALSE(Form->GetProject()->IsCheckSumPending());
    OpenAsTheUser(Form, way, second);
    ASSERT_EQ(Form->GetProject()->GetFileName(), second);
    // What the open would have taken at once.
    TZSESkin* atOnce = Form->GetProject()->CreateSkin(TZSECheckSumSkinResources::StaticClass());
    Headless::RunUntilIdle();
    EXPECT_TRUE(Form->GetProject()->IsCheckSumPending()) << "painted first";
    Application->HandleMessage();
    // The mouse moved over the window changes nothing: the baseline waits for its moment.
    Headless::MouseMove(Desk(40, 40));
    Headless::MouseMove(Desk(60, 50));
    Headless::RunUntilIdle();
    EXPECT_TRUE(Form->GetProject()->IsCheckSumPending()) << "taken for a move";
    Clock.Advance(ZEPHSECheckSumDelayMs);
    Headless::RunUntilIdle();
    EXPECT_FALSE(Form->GetProject()->IsCheckSumPending());
    EXPECT_TRUE(Form->GetProject()->GetCheckSum()->Matches(atOnce));
    Free(atOnce);
    EXPECT_FALSE(Form->GetProject()->IsModified());
    Form->Close();
    Headless::RunUntilIdle();
    EXPECT_EQ(Modals, std::vector<String>{});
    EXPECT_FALSE(Form->GetVisible());
    EXPECT_TRUE(Errors.empty());
    Free(Form);
    Form = nullptr;
  }
}

// Input queued right after an open is a change, and Exit asks to save it; a second open while a
// baseline is pending leaves the one of the file that opened.
TEST_F(EditorStartTest, InputQueuedAfterAUsersOpenIsAChange) {
  const String first = UTF8ToString(TempDir()) + u"/One Skin.zcs5proj";
  const String second = UTF8ToString(TempDir()) + u"/Two Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(first);
  WriteEditorTestProject(second, true);
  Start(first, false);
  ASSERT_TRUE(Form->GetProject()->IsCheckSumPending());
  OpenAsTheUser(Form, TOpenWay::Recent, second);
  ASSERT_EQ(Form->GetProject()->GetFileName(), second);
  ASSERT_TRUE(Form->GetProject()->IsCheckSumPending());
  DragButtonRight();
  ASSERT_NE(Button(), nullptr);
  ASSERT_NE(Button()->GetPlaceInfo()->GetMargins()->GetValue().Left, TEditorTestProject::ButtonLeft);
  EXPECT_TRUE(Form->GetProject()->IsModified());
  Form->Close();
  Headless::RunUntilIdle();
  EXPECT_EQ(Modals.size(), 1u);
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_TRUE(Errors.empty());
}

// A menu opened with the mouse changes nothing, so the baseline of a started project still waits
// for its moment; a command chosen from it with the mouse is a change all the same.
TEST_F(EditorStartTest, AMenuCommandIsAChangeThoughOpeningTheMenuIsNot) {
  const String project = UTF8ToString(TempDir()) + u"/Menu Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(project);
  Start(project);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  TZEPHSEMainCommands* commands = Form->GetCommands();
  TZCLMainMenu* bar = commands->MainMenu;
  ASSERT_NE(bar, nullptr);
  TZCLMenuWindow::TItemInfo* desktop = nullptr;
  for (Integer i = 0; i < bar->GetCount(); ++i)
    if (bar->GetItem(i)->Item == commands->miDesktop) desktop = bar->GetItem(i);
  ASSERT_NE(desktop, nullptr);
  // The menu loop's first idle turn notes the baseline's state and clicks the command that removes
  // the form's guideline.
  struct TSeen {
    TZEPHSEMainForm* Form;
    bool Pending = false;
    bool Clicked = false;
  } seen{Form};
  Application->OnIdle = TIdleEvent(
      &seen, +[](TSeen* S, TObject*, bool& Done) {
        Done = false;
        TZCLMenuPopupWindow* w = S->Form->GetCommands()->MainMenu->GetPopupWindow();
        if (S->Clicked || !w || !w->GetLooper()) return;
        S->Pending = S->Form->GetProject()->IsCheckSumPending();
        for (Integer i = 0; i < w->GetCount(); ++i)
          if (w->GetItem(i)->Item->GetAction() == S->Form->GetCommands()->acGuidelinesRemoveAll) {
            Headless::Click(w->ClientToScreen(w->GetItem(i)->Bounds.CenterPoint()));
            S->Clicked = true;
          }
      });
  Headless::MouseMove(bar->ClientToScreen(desktop->Bounds.CenterPoint()));
  Headless::Click(bar->ClientToScreen(desktop->Bounds.CenterPoint()));
  Headless::RunUntilIdle();
  Application->OnIdle = nullptr;
  ASSERT_TRUE(seen.Clicked);
  EXPECT_TRUE(seen.Pending) << "taken for opening the menu";
  EXPECT_TRUE(Form->GetProject()->IsModified());
}

// A shell link dropped on the editor opens the project it points to: here a link that holds the
// project's path relative to the link's folder, as one copied from another system along with it.
TEST_F(EditorStartTest, ADroppedShellLinkOpensItsProject) {
  const String first = UTF8ToString(TempDir()) + u"/Link One.zcs5proj";
  const String second = UTF8ToString(TempDir()) + u"/Link Two.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(first);
  WriteEditorTestProject(second, true);
  // Header (size, class, flags: relative path and Unicode texts), then the counted UTF-16 path.
  std::string link("\x4C\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46\x88", 21);
  link.resize(0x4C, '\0');
  const std::string relative = ".\\Link Two.zcs5proj";
  link += {static_cast<char>(relative.size()), '\0'};
  for (char c : relative) link += {c, '\0'};
  const String linkFile = UTF8ToString(TempDir()) + u"/Two.lnk";
  TFileStream(linkFile, fmCreate).WriteBuffer(link.data(), static_cast<Int64>(link.size()));
  Start(first);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  OpenAsTheUser(Form, TOpenWay::Drop, linkFile);
  EXPECT_EQ(Form->GetProject()->GetFileName(), second);
  Form->Close();
  Headless::RunUntilIdle();
}

TEST_F(EditorStartTest, TheDesktopsRightClickOpensTheElementPopupAtThePointer) {
  const String project = UTF8ToString(TempDir()) + u"/Popup Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(project);
  Start(project);
  ASSERT_TRUE(Errors.empty()) << StringToUTF8(Errors.front());
  struct TSeen {
    TZCLPopupMenu* Menu;
    TRect Bounds;
  } seen{Form->GetCommands()->pmElements, TRect()};
  // The menu loop's first idle turn notes where the window opened and closes it.
  Application->OnIdle = TIdleEvent(
      &seen, +[](TSeen* S, TObject*, bool& Done) {
        Done = false;
        if (TZCLMenuPopupWindow* w = S->Menu->GetMenuWindow(); w && w->GetLooper()) {
          S->Bounds = w->GetBoundsRect();
          w->GetLooper()->CloseMenu(nullptr);
        }
      });
  const TPoint at = Desk(30, 40);
  Headless::Click(at, TMouseButton::Right);
  Headless::RunUntilIdle();
  Application->OnIdle = nullptr;
  EXPECT_EQ(seen.Bounds.TopLeft(), at);
}

// A project named on the command line that is not there is reported as a file that cannot be
// opened; a start whose project does not open keeps the last one that did for the next start.
TEST_F(EditorStartTest, AMissingOrDamagedProjectIsReportedAndTheLastProjectStays) {
  const String folder = UTF8ToString(TempDir());
  const String good = folder + u"/Good Skin.zcs5proj";
  const String damaged = folder + u"/Damaged Skin.zcs5proj";
  const String missing = folder + u"/Missing Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(good);
  {
    TFileStream out(damaged, fmCreate);
    out.WriteBuffer("not a project", 13);
  }
  DeleteFile(missing);
  CoreConfigGetIniFile()->WriteString(u"SkinEditor", u"LastProject", good);
  for (const String& file : {damaged, missing}) {
    SCOPED_TRACE(StringToUTF8(file));
    Errors.clear();
    Start(file);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors.front().find(file), String::npos) << StringToUTF8(Errors.front());
    Free(Form);
    Form = nullptr;
    EXPECT_EQ(CoreConfigGetIniFile()->ReadString(u"SkinEditor", u"LastProject", u""), good);
  }
}

// A double click on a guideline runs the guideline menu's default item, "Move...": its dialog opens.
TEST_F(EditorStartTest, ADoubleClickOnAGuidelineOpensItsMoveDialog) {
  const String project = UTF8ToString(TempDir()) + u"/Guides.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(project);
  Start(project);
  TZEPHSEDesignDesktopFormGuideline* guideline = Form->DesignDesktop->CurrentGuidelines()->Add(60, true);
  Headless::RunUntilIdle();
  const Integer count = Form->DesignDesktop->CurrentGuidelines()->GetCount();
  const TRect line = guideline->ScreenBounds();
  Headless::DoubleClick(TPoint(line.Left, line.Top + 100));
  Headless::RunUntilIdle();
  ASSERT_EQ(Modals.size(), 1u);
  EXPECT_EQ(Modals.front().rfind(u"TZEPHSEGuidelineEditorDialog", 0), 0u) << StringToUTF8(Modals.front());
  EXPECT_EQ(Form->DesignDesktop->CurrentGuidelines()->GetCount(), count);  // no drag removed it
}

// File > New and a quit without saving: the next start makes a new project, not the last one.
TEST_F(EditorStartTest, ANewProjectLeftUnsavedStartsTheNextStartAsNew) {
  const String good = UTF8ToString(TempDir()) + u"/Good Skin.zcs5proj";
  TZEPHSEHelper::RegisterProjectFormats();
  WriteEditorTestProject(good);
  Start(good);
  ASSERT_EQ(Form->GetProject()->GetFileName(), good);
  Form->GetCommands()->acNew->Execute();
  Headless::RunUntilIdle();
  ASSERT_EQ(Form->GetProject()->GetFileName(), u"");
  Free(Form);
  Form = nullptr;
  EXPECT_EQ(CoreConfigGetIniFile()->ReadString(u"SkinEditor", u"LastProject", u"?"), u"");
}

}  // namespace
