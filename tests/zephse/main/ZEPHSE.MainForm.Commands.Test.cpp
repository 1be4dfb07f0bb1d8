/*
 * Drives the main window's command object through its actions, menu items and the events of its
 * parts, then checks what became of the desktop, the panels, the clipboard and the files written.
 * SetUp builds a host form, fills Parts with controls and hands them over with Attach; a test that
 * puts something else into Parts calls Attach again. Tests about elements call MakeScene and
 * Select first, since most commands act on the desktop's selection. A TDialogDriver has to exist
 * before the command that opens a modal dialog runs, because the command does not return until the
 * dialog is answered. RunUntilIdle lets queued work finish before a result is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "os/OS.Clipboard.h"
#include "os/OS.Dialogs.h"
#include "os/OS.DragDrop.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zse/controls/ZSE.Controls.TabControl.h"
#include "support/HeadlessFixture.h"
#include "support/TestSupport.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Clipbrd.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.SourceEdit.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zephse/DialogDriver.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.Helpers.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Schema.h"

namespace {

// A control with the annotations the commands read and write.
class TNotedControl : public TZSEControl, public IZSEAnnotations {
  ZCL_CLASS(TNotedControl, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZSEAnnotations)
 public:
  using TZSEControl::TZSEControl;
  void Load(TZCLXMLNode*) override {}
  void Save(TZCLXMLNode*) override {}
  // The name matters for reading and not for writing: SetValue stores whatever it gets in Locked,
  // while GetValue hands Locked back for "PositionLocked" and an empty string for other names. A
  // test can therefore read Locked directly to see what a lock command wrote.
  String GetValue(const String& Name) override { return Name == u"PositionLocked" ? Locked : String(); }
  TAlphaColor GetValueAsAlphaColor(const String&) override { return Highlight; }
  void SetValue(const String&, const String& Value) override { Locked = Value; }
  void SetValueAsAlphaColor(const String&, TAlphaColor Value) override { Highlight = Value; }
  String Locked;
  // The starting value counts as no highlight: the structure tree's background handler leaves a
  // row's colour alone for it.
  TAlphaColor Highlight = claDefault;
};

// An options page without settings, identified by its template argument. RegisterFrameClass takes
// a type, so each page a test registers has to be a class of its own, and the argument makes one
// per ID.
template <Integer ID>
class TPage : public TZEPHOptionsDialogCustomFrameWindow {
 public:
  explicit TPage(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
    SetCaption(u"Page " + IntToStr(ID));
  }
  // Must agree with GetFrameID: the static form answers for the class when there is no page object
  // yet, the virtual one for an existing page.
  static Integer StaticFrameID() { return ID; }
  Integer GetFrameID() const override { return ID; }
  void LoadSettings() override {}
  void SaveSettings() override {}
  void ResetSettings() override {}
};

// The main window's parts as a small form of the test's own: a design desktop with a scene
// (a client container, a dock site and a 50 x 25 control at (10, 20)), the inspector and
// structure panels, the tool strip, the loupe and the debug list.
struct CommandsTest : THeadlessTest {
  // Owner of the parts and of Commands, so freeing it frees them too. The scene is not among its
  // components and is freed separately.
  TZCLLocalizableForm* Host = nullptr;
  TZEPHSEMainCommands* Commands = nullptr;
  TZEPHSEMainWindowParts Parts;
  // Stays null, like the three elements below, until a test calls MakeScene. TearDown passes it to
  // Free in either case.
  TZSEScene* Scene = nullptr;
  TZSELayoutContainer* Container = nullptr;
  TZSELayoutDockSite* DockSite = nullptr;
  TNotedControl* Control = nullptr;
  // Counts the calls of Parts.UpdateInspectorCaption, so a test compares it with an earlier
  // reading.
  Integer CaptionUpdates = 0;

  // Makes one part of the window. Host is passed twice for two reasons: as the owner it frees the
  // control, as the parent it shows it and gives the bounds their origin.
  template <class T>
  T* Part(Integer Left, Integer Top, Integer Width, Integer Height) {
    T* control = ::Create<T>(static_cast<TComponent*>(Host));
    control->SetParent(Host);
    control->SetBounds(Left, Top, Width, Height);
    return control;
  }

  void SetUp() override {
    THeadlessTest::SetUp();
    // CreateNew, as in the VCL, builds the form without loading a form resource, so the window
    // holds just what is added below.
    Host = TCustomForm::CreateNew<TZCLLocalizableForm>(nullptr);
    Host->SetName(u"ZEPHSEMainForm");
    Host->SetBounds(0, 0, 900, 700);
    Parts.Window = Host;
    Parts.DesignDesktop = Part<TZEPHSEDesignDesktop>(0, 0, 500, 300);
    Parts.DesignDesktop->SetBorders(bsNone);
    // The desktop is registered globally here, which is why TearDown has to withdraw it before
    // Host frees the object.
    ZSESetDesignDesktop(IPtr<IZSEDesignDesktop>(static_cast<IZSEDesignDesktop*>(Parts.DesignDesktop)));
    Parts.tcObjectInspector = Part<TZCLTabControl>(510, 0, 300, 24);
    // The order is what the commands go by: index 0 shows everything, 1 the properties and 2 the
    // events. AllowProperty takes the same numbers as its last argument.
    for (const Char* tab : {u"All", u"Properties", u"Events"}) Parts.tcObjectInspector->GetTabs()->Add(tab);
    Parts.tcObjectInspector->SetActiveIndex(0);
    Parts.tvObjectInspector = Part<TZCLObjectInspector>(510, 30, 300, 200);
    Parts.tcTree = Part<TZCLTabControl>(510, 240, 300, 24);
    // Here too the index carries the meaning: 0 lets layout items and controls be selected, 1
    // layout items alone, 2 controls alone.
    for (const Char* tab : {u"All", u"Layout", u"Controls"}) Parts.tcTree->GetTabs()->Add(tab);
    Parts.tvStructure = Part<TZCLTreeList>(510, 270, 300, 200);
    Parts.lbPlace = Part<TZCLLabel>(0, 310, 100, 20);
    Parts.lbSize = Part<TZCLLabel>(110, 310, 100, 20);
    Parts.lbZOrder = Part<TZCLLabel>(220, 310, 100, 20);
    Parts.cbZoomFactor = Part<TZCLComboBox>(330, 310, 100, 22);
    Parts.btnSnapshot = Part<TZCLButton>(440, 310, 60, 24);
    Parts.ruHorizontal = Part<TZEPHSERuler>(820, 0, 60, 20);
    Parts.ruVertical = Part<TZEPHSERuler>(820, 30, 20, 60);
    Parts.dpMain = Part<TZCLDockSite>(820, 100, 80, 300);
    // Not made with Part, because a dock panel's parent is the dock site and not the window.
    Parts.dpLoupe = ::Create<TZCLDockPanel>(static_cast<TComponent*>(Host));
    Parts.dpLoupe->SetParent(Parts.dpMain);
    Parts.seZoom = Part<TZCLMagnifierGlass>(0, 340, 100, 100);
    Parts.spZoom = Part<TZCLSpinEdit>(110, 340, 80, 22);
    Parts.cbShowGrid = Part<TZCLCheckBox>(200, 340, 80, 22);
    Parts.lbLoupeCursor = Part<TZCLLabel>(110, 370, 150, 20);
    Parts.lbLoupeColor = Part<TZCLLabel>(110, 400, 150, 20);
    Parts.tlLog = Part<TZCLTreeList>(0, 450, 400, 150);
    Parts.btnLogClear = Part<TZCLButton>(410, 450, 60, 24);
    Parts.btnLogSave = Part<TZCLButton>(410, 480, 60, 24);
    Parts.btnLogCopy = Part<TZCLButton>(410, 510, 60, 24);
    Parts.UpdateInspectorCaption = [this] { ++CaptionUpdates; };
    Commands = ::Create<TZEPHSEMainCommands>(static_cast<TComponent*>(Host));
    // Attach comes after the last part is in place, as it gets the whole set at once.
    Commands->Attach(Parts);
    Host->Show();
    Headless::RunUntilIdle();
  }

  // The order matters. The global desktop pointer goes first, since the desktop dies with Host. An
  // options dialog left open by a test that stopped early is freed next, then the scene, which has
  // no owner, and then Host with the parts and Commands. The queue is drained before the base
  // class closes down the headless desktop.
  void TearDown() override {
    ZSESetDesignDesktop(nullptr);
    if (OptionsDialog()) Free(OptionsDialog());
    Free(Scene);
    Free(Host);
    Headless::RunUntilIdle();
    THeadlessTest::TearDown();
  }

  // Builds the tree Main > Client > (Dock, Button) and makes it the desktop's active form. Client
  // is aligned to fill the 200 x 100 scene, so the control's distances are measured from the
  // scene's edges. The form is activated last, when the tree is complete.
  void MakeScene() {
    Scene = TCustomForm::CreateNew<TZSEScene>(nullptr);
    Scene->SetName(u"Main");
    Scene->SetBounds(0, 0, 200, 100);
    Container = ::Create<TZSELayoutContainer>();
    Container->SetName(u"Client");
    Container->SetAlignment(laClient);
    Container->SetParent(Scene->GetLayout());
    DockSite = ::Create<TZSELayoutDockSite>();
    DockSite->SetName(u"Dock");
    DockSite->SetParent(Container);
    Control = ::Create<TNotedControl>(nullptr);
    Control->SetName(u"Button");
    Control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    // The rectangle holds four distances, not corners: 10 from the left and 20 from the top. With
    // the left and top anchors and a size of 50 x 25 the control covers 10,20 to 60,45, and the
    // zeros for right and bottom play no part.
    Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(10, 20, 0, 0));
    Control->GetPlaceInfo()->GetSize()->SetValue(TSize(50, 25));
    Control->SetParent(Container);
    Parts.DesignDesktop->SetActiveForm(Scene);
    Headless::RunUntilIdle();
  }

  // Selects on the desktop and lets the queue run dry, so that action states, menus and trees have
  // caught up before the test looks. Null clears the selection.
  void Select(TComponent* Element) {
    Parts.DesignDesktop->Select(Element);
    Headless::RunUntilIdle();
  }

  // Finds one of the popup's commands that add an element, by its component name: tag 3 is looked
  // up as "miLayoutItem3". The result is null when the popup has no such item.
  TMenuItem* AddItem(NativeInt Tag) {
    TMenuItem* root = Commands->pmElements->GetItems();
    for (Integer i = 0; i < root->GetCount(); ++i)
      if (root->GetItem(i)->GetName() == u"miLayoutItem" + IntToStr(Integer(Tag))) return root->GetItem(i);
    return nullptr;
  }

  // Adds a line straight to the tree, past the commands, so the buttons' enabled state has to be
  // refreshed by hand. The first column is the time, the second the text.
  TZCLTreeListNode* LogRow(const String& Time, const String& Text) {
    TZCLTreeListNode* node = Parts.tlLog->GetSubClass()->GetRootNode()->AddChild({Time, Text});
    Commands->UpdateLogButtons();
    return node;
  }
};

// Checks two tables: the shortcuts held by actions, and those held by menu items themselves. A
// bare key such as VK_F9 stands for the key without modifiers, and 0 for an action without a
// shortcut, as with acCopy, whose key is in the second table.
TEST_F(CommandsTest, ActionsAndMenuItemsCarryTheirShortcuts) {
  TZEPHSEMainCommands* c = Commands;
  const struct {
    TAction* Action;
    TShortCut Key;
  } actions[] = {
      {c->acBuild, VK_F9},
      {c->acBuildAs, ShortCut(VK_F9, scCtrl | scShift)},
      {c->acBuildAndRun, ShortCut(VK_F9, scCtrl)},
      {c->acDescription, VK_F4},
      {c->acEditBindings, VK_F5},
      {c->acEditLocalizations, VK_F7},
      {c->acEditPlaceInfo, VK_F6},
      {c->acEmbededFonts, 0},
      {c->acNew, ShortCut(Word('N'), scCtrl)},
      {c->acOpen, ShortCut(Word('O'), scCtrl)},
      {c->acOptions, ShortCut(Word('P'), scCtrl)},
      {c->acSave, ShortCut(Word('S'), scCtrl)},
      {c->acSaveAs, ShortCut(Word('S'), scCtrl | scShift)},
      {c->acCopy, 0},
      {c->acCopyResources, 0},
      {c->acCopyStructure, 0},
      {c->acCopySpecial, ShortCut(Word('C'), scCtrl | scAlt)},
      {c->acPaste, 0},
      {c->acForms, VK_F11},
      {c->acHelp, VK_F1},
      {c->acHelpCompatibilityMode, 0},
      {c->acRename, VK_F2},
      {c->acCustomProviders, VK_F10},
      {c->acGuidelinesAdd, ShortCut(Word('G'), scCtrl)},
      {c->acGuidelinesRemoveAll, 0},
      {c->acGuidelinesToggle, ShortCut(Word('L'), scCtrl)},
      {c->acResourceRepository, VK_F8},
      {c->acBindingMap, ShortCut(VK_F5, scAlt)},
      {c->acLockPosition, 0},
      {c->acUnlockPosition, 0},
  };
  // The counts are compared first because the loop indexes the action list by the table's
  // positions. An action added to the list therefore needs a row here, at the same place.
  ASSERT_EQ(c->alActions->GetActionCount(), Integer(std::size(actions)));
  for (Integer i = 0; i < Integer(std::size(actions)); ++i) {
    // The list keeps the table's order.
    EXPECT_EQ(c->alActions->GetAction(i), actions[i].Action) << i;
    EXPECT_EQ(actions[i].Action->GetShortCut(), actions[i].Key) << StringToUTF8(actions[i].Action->GetName());
  }

  // Items that carry a shortcut of their own (the copy and paste keys live on the popup's items).
  auto item = [](TMenuItem* Parent, const String& Caption) -> TMenuItem* {
    // Looks through the direct children, by exact caption. An item in a submenu is not found, and
    // the menu that holds it has to be named as the parent.
    for (Integer i = 0; i < Parent->GetCount(); ++i)
      if (Parent->GetItem(i)->GetCaption() == Caption) return Parent->GetItem(i);
    return nullptr;
  };
  TMenuItem* popup = c->pmElements->GetItems();
  const struct {
    TMenuItem* Parent;
    const Char* Caption;
    TShortCut Key;
  } items[] = {
      {popup, u"Copy", ShortCut(Word('C'), scCtrl)},
      {popup, u"Paste", ShortCut(Word('V'), scCtrl)},
      {popup, u"Clone", ShortCut(Word('V'), scCtrl | scShift)},
      {popup, u"acAdjustToTexture", ShortCut(Word('J'), scCtrl)},
      {popup, u"acDelete", VK_DELETE},
      {c->miProject, u"Custom Variables...", VK_F12},
      {c->miWindows, u"Inspector", ShortCut(Word('I'), scShift | scAlt)},
      {c->miWindows, u"Loupe", ShortCut(Word('M'), scCtrl)},
      {c->miWindows, u"Structure", ShortCut(VK_F11, scShift | scAlt)},
      {c->miWindows, u"DebugMessage", ShortCut(Word('M'), scShift | scAlt)},
      {c->miWindows, u"To-Do", ShortCut(Word('N'), scShift | scAlt)},
  };
  // The captions are the built-in ones, identifiers such as "acDelete" included, as no language
  // file is loaded here. A changed built-in caption makes the lookup return null.
  for (const auto& expected : items) {
    TMenuItem* found = item(expected.Parent, expected.Caption);
    ASSERT_NE(found, nullptr) << StringToUTF8(expected.Caption);
    EXPECT_EQ(found->GetShortCut(), expected.Key) << StringToUTF8(expected.Caption);
  }
}

// The File menu has two changing stretches: the template items, which stand between New and Open,
// and the recent projects, which are filled in when their submenu is shown.
TEST_F(CommandsTest, FileMenuListsTemplatesAfterNewAndOnlyExistingRecentProjects) {
  TMenuItem* file = Commands->miFile;
  Integer at = -1;
  for (Integer i = 0; i < file->GetCount(); ++i)
    if (file->GetItem(i)->GetAction() == Commands->acNew) at = i;
  ASSERT_GE(at, 0);
  EXPECT_EQ(file->GetItem(at + 1)->GetCaption(), u"New - Ember");
  EXPECT_EQ(file->GetItem(at + 2)->GetCaption(), u"New - Glade 4K");
  EXPECT_EQ(file->GetItem(at + 3)->GetCaption(), u"New - Blank");
  EXPECT_EQ(file->GetItem(at + 4)->GetAction(), Commands->acOpen);
  // Rebuilding (a language change) replaces the items instead of adding more.
  const Integer count = file->GetCount();
  Commands->RebuildTemplateMenu();
  EXPECT_EQ(file->GetCount(), count);

  IPtr<TQuietProjectOwner> owner(::Create<TQuietProjectOwner>());
  TZEPHSEProjectManager* manager = ::Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  Parts.Project = manager;
  Commands->Attach(Parts);
  const std::string folder = TempDir() + "/recent projects";
  std::filesystem::create_directories(folder);
  const String kept = UTF8ToString(folder + "/Rock & Roll.zcs5proj");
  // Existence is what counts for the recent list, so a single letter will do as the content. The
  // other path added below is never created.
  std::ofstream(StringToUTF8(kept)) << "x";
  auto* recents = static_cast<TZCLMenuItem*>(Commands->bsiRecentFiles);
  // DoShow runs what showing the submenu runs, and that builds the list. With no project to offer
  // the item is disabled.
  recents->DoShow();
  EXPECT_FALSE(recents->GetEnabled());
  manager->GetRecents()->Add(UTF8ToString(folder + "/gone.zcs5proj"));
  manager->GetRecents()->Add(kept);
  recents->DoShow();
  EXPECT_TRUE(recents->GetEnabled());
  ASSERT_EQ(recents->GetCount(), 1);
  // The ampersand is doubled for the caption, since a menu takes a single one as the mark of a
  // mnemonic and would not show it.
  EXPECT_EQ(recents->GetItem(0)->GetCaption(), UTF8ToString(folder + "/Rock && Roll.zcs5proj"));
  // The missing file has left the manager's own list as well as the menu: two were added, one
  // remains.
  EXPECT_EQ(manager->GetRecents()->GetCount(), 1);
  // The commands are given parts without a project before the manager is freed, so they hold no
  // pointer to it when later updates run.
  Parts.Project = nullptr;
  Commands->Attach(Parts);
  Free(manager);
}

TEST_F(CommandsTest, TheWindowRunsActionsThatOnlyThePopupShows) {
  MakeScene();
  Select(Control);
  String shown;
  // The handler gets the dialog once it is up. It notes the class name and cancels, which ends the
  // modal loop and lets the command return.
  TDialogDriver driver({[&](TCustomForm* Form) {
    shown = Form->ClassName();
    Form->SetModalResult(mrCancel);
  }});
  // Alt+F5, the binding map: no main menu item carries it.
  TMessage key{WM_KEYDOWN, VK_F5, 0x20000000, 0};
  // Bit 29 of the message's last but one value, 0x20000000, is the mark Windows sets in a key
  // message while Alt is down; that makes this Alt+F5 and not F5. The action runs inside
  // IsShortCut, so the dialog has been answered by the time the call returns.
  EXPECT_TRUE(Host->IsShortCut(key));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(shown, u"TZEPHSEBindingsMapForm");
}

// A toggle over two rulers needs a rule for the mixed case. The item is checked when at least one
// is visible, and a click then hides both; with both hidden a click shows both.
TEST_F(CommandsTest, DesktopAndWindowsMenusToggleRulersAndPanels) {
  auto* rulers = static_cast<TZCLMenuItem*>(Commands->miRulers);
  rulers->DoShow();
  EXPECT_TRUE(rulers->GetChecked());
  rulers->Click();
  EXPECT_FALSE(Parts.ruHorizontal->GetVisible());
  EXPECT_FALSE(Parts.ruVertical->GetVisible());
  // One ruler shown counts as shown: the click hides both.
  Parts.ruVertical->SetVisible(true);
  rulers->DoShow();
  EXPECT_TRUE(rulers->GetChecked());
  rulers->Click();
  EXPECT_FALSE(Parts.ruVertical->GetVisible());
  rulers->Click();
  EXPECT_TRUE(Parts.ruHorizontal->GetVisible());
  EXPECT_TRUE(Parts.ruVertical->GetVisible());

  // Tag 1 is the loupe; panels missing from the parts leave their items alone.
  TMenuItem* windows = Commands->miWindows;
  // The panel's visibility is read instead of assumed, and the checks below are made against it
  // and its opposite.
  const bool shown = Parts.dpLoupe->GetVisible();
  static_cast<TZCLMenuItem*>(windows->GetItem(1))->DoShow();
  EXPECT_EQ(windows->GetItem(1)->GetChecked(), shown);
  EXPECT_FALSE(windows->GetItem(0)->GetChecked());
  windows->GetItem(1)->Click();
  EXPECT_EQ(Parts.dpLoupe->GetVisible(), !shown);
  EXPECT_EQ(windows->GetItem(1)->GetChecked(), !shown);
  // There is no panel behind this item in the parts, so the test asks no more than that the click
  // returns.
  windows->GetItem(0)->Click();
}

TEST_F(CommandsTest, DroppedFilesOpenTheFirstOne) {
  UIAnimationsEnabled = false;
  TZEPHSEHelper::RegisterProjectFormats();  // as the project's units left it
  IPtr<TQuietProjectOwner> owner(::Create<TQuietProjectOwner>());
  // A failed ASSERT leaves the test at once. With Free as the deleter the manager is freed on that
  // path too.
  std::unique_ptr<TZEPHSEProjectManager, void (*)(TObject*)> owned(
      ::Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get())), &Free);
  TZEPHSEProjectManager* manager = owned.get();
  const String first = UTF8ToString(TempDir() + "/dropped first.zcs5proj");
  manager->NewFromTemplate(2);
  ASSERT_TRUE(manager->SaveToFile(first));
  // The file now exists on disk and a new project takes its place in the manager. The name is
  // checked to differ, so when it equals the file's name at the end, the drop must have opened it.
  manager->NewFromTemplate(2);
  ASSERT_NE(manager->GetFileName(), first);
  Parts.Project = manager;
  Parts.DropTarget = ::Create<TZCLDropTarget>(static_cast<TComponent*>(Host));
  // Giving the target its window installs the hook that FindHook returns below.
  Parts.DropTarget->SetTarget(Host);
  Commands->Attach(Parts);

  IPtr<IDataObject> data =
      CreateDataObject({{CF_HDROP, CreateFileDropBlock({first, UTF8ToString(TempDir() + "/second.zcs5proj")})}});
  IDropTarget* hook = TZCLDropTargetHookManager::FindHook(Host);
  ASSERT_NE(hook, nullptr);
  const TPoint at = Host->ClientToScreen(TPoint(50, 50));
  // The effect goes in as what the drag source allows, here copy, move and link together (1 + 2 +
  // 4), and comes back as what the target picked. The calls follow in the order OLE makes them:
  // enter, over, drop.
  DWORD effect = 7;
  ASSERT_EQ(hook->DragEnter(data.get(), MK_LBUTTON, at, &effect), S_OK);
  hook->DragOver(MK_LBUTTON, at, &effect);
  hook->Drop(data.get(), MK_LBUTTON, at, &effect);
  Headless::RunUntilIdle();
  EXPECT_EQ(manager->GetFileName(), first);

  // Taken apart in the order of dependence: first the commands let go of the manager, then the
  // manager is freed, then the skin is unloaded. The animation switch is global and is put back
  // for the tests that follow.
  Parts.Project = nullptr;
  Commands->Attach(Parts);
  owned.reset();
  SkinManager()->UnloadSkin();
  UIAnimationsEnabled = true;
}

TEST_F(CommandsTest, WithoutSelectionCopiesMapAndPasteAreDisabledEvenWithABlockOnTheClipboard) {
  MakeScene();
  TZEPHSEClipboard::Copy(Container);
  bool structure = false;
  // The block on the clipboard is valid for a container. Paste being disabled below therefore
  // comes from the empty selection and not from an empty clipboard.
  ASSERT_TRUE(TZEPHSEClipboard::CanPaste(Container, structure));

  // Actions that copy or paste stay visible and are greyed out, while those that edit an element
  // disappear.
  Select(nullptr);
  TZEPHSEMainCommands* c = Commands;
  for (TAction* action :
       {c->acCopy, c->acCopyResources, c->acCopyStructure, c->acCopySpecial, c->acBindingMap, c->acPaste})
    EXPECT_FALSE(action->GetEnabled()) << StringToUTF8(action->GetName());
  // The editors need something to edit: hidden as well.
  EXPECT_FALSE(c->acRename->GetVisible());
  EXPECT_FALSE(c->acEditPlaceInfo->GetVisible());
  EXPECT_FALSE(c->acLockPosition->GetVisible());

  Select(Container);
  for (TAction* action :
       {c->acCopy, c->acCopyResources, c->acCopyStructure, c->acCopySpecial, c->acBindingMap, c->acPaste})
    EXPECT_TRUE(action->GetEnabled()) << StringToUTF8(action->GetName());
  EXPECT_EQ(c->acPaste->GetCaption(), u"Paste");
  // Paste applies the block to the selection.
  auto* other = ::Create<TZSELayoutContainer>();
  other->SetName(u"Other");
  other->SetParent(Container);
  Select(other);
  // Without this check the paste could pass by doing nothing: the alignment must differ from the
  // copied container's before it is applied.
  ASSERT_NE(other->GetAlignment(), laClient);
  c->acPaste->Execute();
  EXPECT_EQ(other->GetAlignment(), laClient);
  // Copied past the commands, so their states are refreshed by hand. The paste action's caption
  // follows the kind of block on the clipboard.
  TZEPHSEClipboard::CopyStructure(Container);
  c->UpdateStates();
  EXPECT_EQ(c->acPaste->GetCaption(), u"Paste Structure");
}

// The same popup serves dock sites, forms and controls. A dock site takes no new element here, and
// a form can take them but has no parent to change.
TEST_F(CommandsTest, ElementPopupFollowsTheSelection) {
  MakeScene();
  const NativeInt addTags[] = {1, 2, 3, 4, 5, 6};
  Select(DockSite);
  for (NativeInt tag : addTags) EXPECT_FALSE(AddItem(tag)->GetVisible()) << tag;
  EXPECT_TRUE(Commands->miChangeParent->GetEnabled());
  EXPECT_FALSE(Commands->miMakeVisible->GetVisible());

  // A form adds into its root layout.
  Select(Scene);
  for (NativeInt tag : addTags) EXPECT_TRUE(AddItem(tag)->GetVisible()) << tag;
  EXPECT_FALSE(Commands->miChangeParent->GetEnabled());

  Select(Control);
  EXPECT_TRUE(Commands->miMakeVisible->GetVisible());
  EXPECT_TRUE(Commands->acEditPlaceInfo->GetVisible());
  EXPECT_TRUE(Commands->acRename->GetEnabled());
  // Lock shows for an unlocked element, unlock for a locked one.
  EXPECT_TRUE(Commands->acLockPosition->GetVisible());
  EXPECT_FALSE(Commands->acUnlockPosition->GetVisible());
  // Locking writes "1" into the element's annotation and unlocking empties it. The two actions
  // swap places at once, without a new selection.
  Commands->acLockPosition->Execute();
  EXPECT_EQ(Control->Locked, u"1");
  EXPECT_FALSE(Commands->acLockPosition->GetVisible());
  EXPECT_TRUE(Commands->acUnlockPosition->GetVisible());
  Commands->acUnlockPosition->Execute();
  EXPECT_EQ(Control->Locked, u"");
}

// A property has to pass two filters. The tab sorts by the prefix "On", and the owner's kind may
// allow certain names alone: "Left" is refused for a form on the properties tab although it is no
// event, and "OnClose" is refused on the events tab although it starts with "On".
TEST_F(CommandsTest, InspectorFilterKeepsTheTabsKindAndAFormsList) {
  MakeScene();
  TZSETexture* texture = ::Create<TZSETexture>(static_cast<TObject*>(nullptr));
  // With the mask as the single supported value, the texture offers its mask settings and none of
  // the others.
  texture->SetSupportedValues({atavMask});
  const struct {
    TObject* Owner;
    const Char* Name;
    Integer Tab;
    bool Kept;
  } cases[] = {
      {Control, u"OnClick", 0, true},
      {Control, u"Visible", 0, true},
      {Control, u"Visible", 1, true},
      {Control, u"OnClick", 1, false},
      {Control, u"OnClick", 2, true},
      {Control, u"Visible", 2, false},
      // "On" is case-sensitive.
      {Control, u"One", 2, true},
      {Control, u"online", 2, false},
      {Scene, u"BorderWidth", 0, true},
      {Scene, u"Caption", 0, false},
      {Scene, u"Left", 1, false},
      {Scene, u"OnLoaded", 2, true},
      {Scene, u"OnClose", 2, false},
      {Scene, u"DisplayName", 1, true},
      // Only forms of the loaded skin place themselves.
      {Scene, u"Placement", 0, false},
      {texture, u"MaskMode", 0, true},
      {texture, u"HitTestMode", 0, false},
      {texture, u"CoverFrameIndex", 0, false},
  };
  // The object itself is passed both as the inspected object and as the property's owner. Where a
  // property sits on a nested object the two differ.
  for (const auto& c : cases)
    EXPECT_EQ(TZEPHSEMainCommands::AllowProperty(c.Owner, c.Owner, c.Name, c.Tab), c.Kept)
        << StringToUTF8(c.Name) << " tab " << c.Tab << " " << StringToUTF8(c.Owner->ClassName());
  Free(texture);
}

// A tab control's tab texture shows only its mask settings in the inspector, as the scroll bar's
// background does.
TEST_F(CommandsTest, InspectorShowsATabTexturesMaskSettingsOnly) {
  // Here the first argument is the inspected control and the second the nested texture that has
  // the property. The scroll bar's texture is also asked about with the tab control as the first
  // argument and gives the same answers, so these results follow the texture.
  TZSETabControl* tabs = ::Create<TZSETabControl>(static_cast<TComponent*>(nullptr));
  TZSEScrollBar* bar = ::Create<TZSEScrollBar>(static_cast<TComponent*>(nullptr));
  const std::pair<const char*, TZSETexture*> textures[] = {{"tabs", tabs->GetTabsOptions()->GetSkin()},
                                                            {"scroll bar", bar->GetSkin()}};
  for (const auto& [what, texture] : textures) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(TZEPHSEMainCommands::AllowProperty(tabs, texture, u"MaskMode", 0));
    EXPECT_TRUE(TZEPHSEMainCommands::AllowProperty(tabs, texture, u"MaskFrameIndex", 0));
    EXPECT_FALSE(TZEPHSEMainCommands::AllowProperty(tabs, texture, u"HitTestMode", 0));
    EXPECT_FALSE(TZEPHSEMainCommands::AllowProperty(tabs, texture, u"CoverFrameIndex", 0));
  }
  Free(bar);
  Free(tabs);
}

TEST_F(CommandsTest, TabsChooseWhatTheInspectorAndTheStructureShow) {
  MakeScene();
  Select(Control);
  // The root node is fetched once and read again after each tab change. The names are those of its
  // direct children, so expanded sub-properties do not count.
  TZCLTreeListNode* root = Parts.tvObjectInspector->GetSubClass()->GetRootNode();
  auto names = [&] {
    std::vector<String> result;
    for (Integer i = 0; i < root->GetChildrenCount(); ++i) result.push_back(root->GetChild(i)->GetValue(0));
    return result;
  };
  const std::vector<String> all = names();
  Parts.tcObjectInspector->SetActiveIndex(2);
  const std::vector<String> events = names();
  ASSERT_FALSE(events.empty());
  for (const String& name : events) EXPECT_EQ(name.substr(0, 2), u"On") << StringToUTF8(name);
  Parts.tcObjectInspector->SetActiveIndex(1);
  const std::vector<String> properties = names();
  ASSERT_FALSE(properties.empty());
  for (const String& name : properties) EXPECT_NE(name.substr(0, 2), u"On") << StringToUTF8(name);
  // The two tabs split the list without overlap or remainder: each top-level name is on exactly
  // one of them.
  EXPECT_EQ(all.size(), events.size() + properties.size());
  Parts.tcObjectInspector->SetActiveIndex(0);

  const Byte kinds[] = {ZEPHSESelectLayoutItems | ZEPHSESelectControls, ZEPHSESelectLayoutItems, ZEPHSESelectControls};
  // Tab 0 comes last because it is already active after SetUp; choosing it first would change
  // nothing and so test nothing.
  for (Integer tab : {1, 2, 0}) {
    Parts.tcTree->SetActiveIndex(tab);
    EXPECT_EQ(Parts.DesignDesktop->GetSelectableKinds(), kinds[tab]) << tab;
  }
}

// Each action has its page: the embedded fonts go to 41 and the description to 40. The general
// options action has none and returns to the page shown last.
TEST_F(CommandsTest, OptionsReopenTheLastPageAndDescriptionShowsTheSkinPage) {
  // The registry is global, so pages registered earlier are removed before the test's own go in,
  // and these are removed again at the end, as their classes belong to this test.
  OptionsFrames()->Clear();
  OptionsFrames()->RegisterFrameClass<TPage<40>>(0);
  OptionsFrames()->RegisterFrameClass<TPage<41>>(1);
  OptionsFrames()->RegisterFrameClass<TPage<44>>(0);
  Commands->acEmbededFonts->Execute();
  Headless::RunUntilIdle();
  ASSERT_NE(OptionsDialog(), nullptr);
  EXPECT_EQ(OptionsDialog()->GetActiveInfo()->ID, 41);
  Free(OptionsDialog());
  Headless::RunUntilIdle();
  // The dialog that showed page 41 has been freed by now, so the last page must be remembered
  // outside it.
  Commands->acOptions->Execute();
  Headless::RunUntilIdle();
  ASSERT_NE(OptionsDialog(), nullptr);
  EXPECT_EQ(OptionsDialog()->GetActiveInfo()->ID, 41);
  // The dialog is still open at this point, and the action moves it to another page.
  Commands->acDescription->Execute();
  EXPECT_EQ(OptionsDialog()->GetActiveInfo()->ID, 40);
  Free(OptionsDialog());
  Headless::RunUntilIdle();
  OptionsFrames()->Clear();
}

// The box offers 100 % to 500 % in steps of 25, which makes (500 - 100) / 25 + 1 = 17 entries.
// Entry i stands for 100 + 25 * i: 150 % is entry 2, and entry 4 is 200 %.
TEST_F(CommandsTest, ZoomBoxFollowsTheDesktopBothWays) {
  TZCLComboBox* box = Parts.cbZoomFactor;
  ASSERT_EQ(box->GetItems()->GetCount(), 17);
  EXPECT_EQ(box->GetItems()->GetStrings(0), u"100%");
  EXPECT_EQ(box->GetItems()->GetStrings(1), u"125%");
  EXPECT_EQ(box->GetItems()->GetStrings(16), u"500%");
  EXPECT_EQ(box->GetItemIndex(), 0);

  Parts.DesignDesktop->SetZoomFactor(150);
  EXPECT_EQ(box->GetItemIndex(), 2);
  box->SetItemIndex(4);
  // Setting the index stands for the choice and this call for the event that a user's pick raises;
  // the zoom is applied in the handler.
  box->OnSelect(box);
  EXPECT_EQ(Parts.DesignDesktop->GetZoomFactor(), 200);

  // Ctrl and the wheel over the desktop step the box; without Ctrl, or elsewhere, nothing.
  const TPoint over = Parts.DesignDesktop->ClientToScreen(TPoint(50, 50));
  bool handled = false;
  // A delta of 120 is one notch of the wheel and moves the box by one entry, from 200 % to 225 %.
  // The two notches back below lead to 175 %.
  Host->OnMouseWheel(Host, TShiftState{ssCtrl}, 120, over, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Parts.DesignDesktop->GetZoomFactor(), 225);
  Host->OnMouseWheel(Host, TShiftState{ssCtrl}, -120, over, handled);
  Host->OnMouseWheel(Host, TShiftState{ssCtrl}, -120, over, handled);
  EXPECT_EQ(Parts.DesignDesktop->GetZoomFactor(), 175);
  // The flag is still true from the calls above and has to be cleared, or the check that nothing
  // handled the next two events would fail.
  handled = false;
  Host->OnMouseWheel(Host, TShiftState{}, 120, over, handled);
  // The point lies inside the 900 x 700 window but outside the desktop, which covers its top left
  // 500 x 300.
  Host->OnMouseWheel(Host, TShiftState{ssCtrl}, 120, Host->ClientToScreen(TPoint(700, 650)), handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(Parts.DesignDesktop->GetZoomFactor(), 175);

  // The wheel itself: the desktop leaves Ctrl+wheel to the window.
  Headless::KeyDown(VK_CONTROL);
  Headless::Wheel(over, 1);
  Headless::RunUntilIdle();
  Headless::KeyUp(VK_CONTROL);
  Headless::RunUntilIdle();
  EXPECT_EQ(Parts.DesignDesktop->GetZoomFactor(), 200);
}

// The first label gives left,top and right,bottom, the second width,height. For the control at
// 10,20 with 50 x 25 the second corner is 10 + 50 = 60 and 20 + 25 = 45. Without a selection each
// label shows a dash.
TEST_F(CommandsTest, PlaceLabelsShowTheSelectionsRectangleInItsParent) {
  MakeScene();
  Select(Control);
  Parts.DesignDesktop->UpdatePlaceInfo();
  EXPECT_EQ(Parts.lbPlace->GetCaption(), u"10,20 60,45");
  EXPECT_EQ(Parts.lbSize->GetCaption(), u"50,25");
  Select(nullptr);
  Parts.DesignDesktop->UpdatePlaceInfo();
  for (TZCLLabel* label : {Parts.lbPlace, Parts.lbSize, Parts.lbZOrder}) EXPECT_EQ(label->GetCaption(), u"-");
}

// Every command that reads or writes a control's place does so in skin pixels, as the place info
// stores them: at 150 % and 200 % each stores (and the status bar shows) what it does at 100 %. An
// odd place, which 150 % does not scale to whole pixels, in the 200 x 100 scene.
TEST_F(CommandsTest, PlaceCommandsStoreTheSameAtEveryZoom) {
  // The first pass, at 100 %, is compared with fixed texts and its results are kept; the later
  // passes are compared with those. A left margin of 11 becomes 16.5 at 150 %, so a command that
  // took screen pixels for skin pixels, or rounded on the way, would store another number.
  MakeScene();
  // The desktop lays a form out at the least size its layout asks for: the scene's own.
  Container->GetSizeMinimal()->SetValue(TSize(200, 100));
  auto* box = ::Create<TZSELayoutContainer>();
  box->SetName(u"Box");
  box->SetAlignment(laRight);
  box->GetSizeMinimal()->SetValue(TSize(41, 41));
  box->SetParent(Container);
  // The control to copy from is anchored to the opposite edges and has a different number on each
  // side, so a swapped or dropped margin shows up in the text.
  auto* source = ::Create<TNotedControl>(nullptr);
  source->SetName(u"Source");
  source->GetPlaceInfo()->SetAnchors({akRight, akBottom});
  source->GetPlaceInfo()->GetMargins()->SetValue(TRect(3, 5, 7, 9));
  source->GetPlaceInfo()->GetSize()->SetValue(TSize(13, 11));
  source->SetParent(Container);
  // Writes a place as one line: the parent, a 0 or 1 for each of the anchors left, top, right and
  // bottom, the four margins, and the size. "Client 1100 11,21,156,58 33x21" is anchored left and
  // top.
  auto text = [](TZSEControl* C) {
    TZSEPlaceInfo* info = C->GetPlaceInfo();
    const TRect m = info->GetMargins()->GetValue();
    const TSize size = info->GetSize()->GetValue();
    const TAnchors a = info->GetAnchors();
    return Format(u"%s %d%d%d%d %d,%d,%d,%d %dx%d",
                  {C->GetParent() ? C->GetParent()->GetName() : String(), Integer(a.Contains(akLeft)),
                   Integer(a.Contains(akTop)), Integer(a.Contains(akRight)), Integer(a.Contains(akBottom)), m.Left,
                   m.Top, m.Right, m.Bottom, size.cx, size.cy});
  };
  // Answers the change parent dialog. The node is looked up by the component it stands for and
  // focused before OK is clicked, as the dialog takes the focused node as the new parent.
  auto focusAndOk = [](TCustomForm* Form, TComponent* Parent) {
    auto* tree = static_cast<TZCLTreeList*>(Form->FindComponent(u"tvParents"));
    tree->SetFocusedNode(tree->GetRootNode()->FindNode(Parent, true));
    TDialogDriver::Click(static_cast<TControl*>(Form->FindComponent(u"btnOk")));
  };
  struct TStep {
    const char* What;
    TRect Margins;  // the control's place before the step, anchored left and top, 33 x 21
    std::function<String()> Run;
    const char* At100;
  };
  const TStep steps[] = {
      {"the status bar", TRect(11, 21, 0, 0),
       [&] {
         Parts.DesignDesktop->UpdatePlaceInfo();
         return Parts.lbPlace->GetCaption() + u" " + Parts.lbSize->GetCaption();
       },
       "11,21 44,42 33,21"},
      {"OK in the place info dialog", TRect(11, 21, 0, 0),
       [&] {
         // Confirming without an edit still stores all four margins. In the 200 x 100 container
         // the right one becomes 200 - 11 - 33 = 156 and the bottom one 100 - 21 - 21 = 58.
         TDialogDriver driver(
             {[](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnOk"))); }});
         Commands->acEditPlaceInfo->Execute();
         EXPECT_TRUE(driver.Done());
         return text(Control);
       },
       "Client 1100 11,21,156,58 33x21"},
      {"clone", TRect(11, 21, 0, 0),
       [&] {
         // The clone is placed 8 pixels further right and down and is selected afterwards. Its
         // margins are 19 and 29, which leaves 200 - 19 - 33 = 148 and 100 - 29 - 21 = 50.
         Commands->miClone->Click();
         auto* clone = dynamic_cast<TZSEControl*>(Parts.DesignDesktop->GetSelected());
         // The function has to return a text, so an ASSERT cannot be used here. The odd result
         // makes the comparison fail, and nothing is deleted, which would otherwise hit the
         // original.
         if (!clone || clone == Control) return String(u"no clone");
         const String result = text(clone);
         // Deletes the clone, which is the selection, so that the next steps and zooms find the
         // scene as it was.
         Commands->miDelete->Click();
         return result;
       },
       "Client 1100 19,29,148,50 33x21"},
      {"make visible", TRect(181, -7, 0, 0),
       [&] {
         // The control would reach 181 + 33 = 214 in a width of 200, so its left margin drops to
         // 167 and the right one is 0. The top rises from -7 to 0, which leaves 100 - 21 = 79
         // below.
         Commands->miMakeVisible->Click();
         return text(Control);
       },
       "Client 1100 167,0,0,79 33x21"},
      {"change parent", TRect(11, 21, 0, 0),
       [&] {
         TDialogDriver driver({[&](TCustomForm* form) { focusAndOk(form, box); }});
         Commands->miChangeParent->Click();
         EXPECT_TRUE(driver.Done());
         const String result = text(Control);
         // The control goes back to its old parent, as the steps that follow expect it in Client.
         Control->SetParent(Container);
         return result;
       },
       "Box 1100 11,21,0,0 33x21"},
      {"paste with position", TRect(11, 21, 0, 0),
       [&] {
         TZEPHSEClipboard::CopyWithOptions(source, ZEPHSECopyPosition);
         Commands->acPaste->Execute();
         return text(Control);
       },
       "Client 0011 3,5,7,9 13x11"},
  };
  // Filled in step order during the first pass and read by the same index later, so 100 has to
  // stay the first zoom in the list.
  std::vector<String> at100;
  for (Integer zoom : {100, 150, 200}) {
    Parts.DesignDesktop->SetZoomFactor(zoom);
    for (size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(std::string(steps[i].What) + " at " + std::to_string(zoom) + " %");
      // The steps change the control, so each one starts from a fresh place: the same anchors and
      // size, and the margins given in its row.
      Control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      Control->GetPlaceInfo()->GetMargins()->SetValue(steps[i].Margins);
      Control->GetPlaceInfo()->GetSize()->SetValue(TSize(33, 21));
      // The place was written straight into the control while it may still have been selected.
      // Clearing the selection first makes the second call a real change, after which the desktop
      // works with the new place.
      Select(nullptr);
      Select(Control);
      const String result = steps[i].Run();
      if (zoom == 100) {
        at100.push_back(result);
        EXPECT_EQ(result, UTF8ToString(steps[i].At100));
      } else {
        EXPECT_EQ(result, at100[i]);
      }
    }
  }
}

TEST_F(CommandsTest, SnapshotWritesTheFormsAsPng) {
  MakeScene();
  const std::string file = TempDir() + "/snapshot.png";
  // A file left by an earlier run would let the test pass without a snapshot being written.
  std::filesystem::remove(file);
  TFileChooserAnswer answer;
  answer.Outcome = TFileChooserOutcome::Chosen;
  answer.Files = {UTF8ToString(file)};
  Headless::ClearFileChooser();
  // The answer has to be queued before the click, as the save dialog takes it instead of asking a
  // user.
  Headless::ScriptFileChooser(answer);
  Parts.btnSnapshot->Click();
  const auto requests = Headless::FileChooserRequests();
  // The count is asserted because the lines below index the list. The suggested file name is the
  // form's name.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].Save);
  EXPECT_EQ(requests[0].FileName, u"Main");
  ASSERT_EQ(requests[0].Filters.size(), 1u);
  EXPECT_EQ(requests[0].Filters[0].Name, u"PNG Images (*.png)");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PNG starts with 8 bytes of signature, then the first chunk's length and type with 4 bytes
  // each, then width and height with 4 each. These 24 bytes are all the test reads.
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The header's size: the one form, 200 x 100.
  auto be32 = [&](size_t At) {
    // PNG stores numbers with the high byte first. The cast to Byte comes before the shift because
    // char may be signed, and a value of 0x80 or more would then fill the upper bits.
    return (Byte(bytes[At]) << 24) | (Byte(bytes[At + 1]) << 16) | (Byte(bytes[At + 2]) << 8) | Byte(bytes[At + 3]);
  };
  EXPECT_EQ(be32(16), 200);
  EXPECT_EQ(be32(20), 100);
  Headless::ClearFileChooser();
}

TEST_F(CommandsTest, MakeVisibleBringsAControlBackIntoItsParent) {
  MakeScene();
  // Beyond the right edge and above the top of the 200 x 100 container, so both directions need
  // correcting. The control moves to the nearest edges and keeps its size.
  Control->GetPlaceInfo()->GetMargins()->SetValue(TRect(400, -30, 0, 0));
  Select(Control);
  Commands->miMakeVisible->Click();
  const TRect area = Container->GetBounds();
  const TRect b = Control->GetBounds();
  EXPECT_EQ(b.Width(), 50);
  EXPECT_EQ(b.Height(), 25);
  EXPECT_EQ(b.Right, area.Right);
  EXPECT_EQ(b.Top, area.Top);
}

TEST_F(CommandsTest, LoupeShowsCursorAndColourAndEnablesTheGridAboveTwo) {
  // A TColor holds blue in the high byte and red in the low one: 0x0080FF is red 255, green 128,
  // blue 0. The text turns it round into #FF8000 and pads each decimal to three digits.
  EXPECT_EQ(TZEPHSEMainCommands::ColorText(TColor(0x0080FF)), u"255.128.000 | #FF8000");
  EXPECT_EQ(TZEPHSEMainCommands::ColorText(TColor(0x000000)), u"000.000.000 | #000000");
  SetCursorPos(3, 4);
  // The loupe's update event is called directly, since it is what refreshes the two labels from
  // the cursor and the captured picture.
  Parts.seZoom->OnUpdate(Parts.seZoom);
  EXPECT_EQ(Parts.lbLoupeCursor->GetCaption(), u"X: 3, Y: 4");
  // The colour under the cursor, read from the screen: an empty desktop in orange.
  Parts.DesignDesktop->GetDesktopStyle()->GetColorContent1()->SetValue(0xFFFF8000);
  Parts.DesignDesktop->Repaint();
  // The point is over the desktop with no form open, so the loupe picks up the plain background
  // colour set above.
  Parts.seZoom->Compose(Parts.DesignDesktop->ClientToScreen(TPoint(300, 250)));
  Parts.seZoom->OnUpdate(Parts.seZoom);
  EXPECT_EQ(Parts.lbLoupeColor->GetCaption(), u"255.128.000 | #FF8000");

  Parts.spZoom->SetValue(2);
  // At a zoom of 2 the grid stays unavailable; 3 is the first value that allows it.
  EXPECT_FALSE(Parts.cbShowGrid->GetEnabled());
  Parts.spZoom->SetValue(3);
  EXPECT_TRUE(Parts.cbShowGrid->GetEnabled());
  EXPECT_EQ(Parts.seZoom->GetZoom(), 3);
  Parts.cbShowGrid->SetChecked(true);
  Parts.cbShowGrid->Click();
  // The click may change the box's state itself, so the loupe is compared with the box and not
  // with a fixed value.
  EXPECT_EQ(Parts.seZoom->GetShowGridLines(), Parts.cbShowGrid->GetChecked());
}

TEST_F(CommandsTest, DebugLinesAreCopiedAndSavedAsTimeTabText) {
  EXPECT_FALSE(Parts.btnLogClear->GetEnabled());
  EXPECT_FALSE(Parts.btnLogSave->GetEnabled());
  LogRow(u"12:00:01", u"first");
  LogRow(u"12:00:02", u"sécond ♪");
  EXPECT_TRUE(Parts.btnLogClear->GetEnabled());
  EXPECT_TRUE(Parts.btnLogSave->GetEnabled());

  // Each line ends with a line feed, the last one too, and a tab separates the columns. The note
  // sign and the accent show that the text survives as Unicode on the clipboard and as UTF-8 in
  // the file.
  const String expected = u"12:00:01\tfirst\n12:00:02\tsécond ♪\n";
  Parts.btnLogCopy->Click();
  EXPECT_EQ(Clipboard()->GetAsText(), expected);

  const std::string file = TempDir() + "/debug-lines.txt";
  TFileChooserAnswer answer;
  answer.Outcome = TFileChooserOutcome::Chosen;
  answer.Files = {UTF8ToString(file)};
  Headless::ScriptFileChooser(answer);
  Parts.btnLogSave->Click();
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A UTF-8 byte order mark at the start is allowed but not required, so its three bytes are
  // dropped before the comparison.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  EXPECT_EQ(bytes, StringToUTF8(expected));

  Parts.btnLogClear->Click();
  EXPECT_EQ(Parts.tlLog->GetSubClass()->GetRootNode()->GetChildrenCount(), 0);
  EXPECT_FALSE(Parts.btnLogClear->GetEnabled());
  EXPECT_FALSE(Parts.btnLogSave->GetEnabled());
}

TEST_F(CommandsTest, HighlightColoursMarkTheStructureNodes) {
  TMenuItem* menu = Commands->miHighlight;
  // One entry for no colour and 18 colours. Each colour is kept whole in its item's tag, which the
  // command and the swatch are compared with below.
  ASSERT_EQ(menu->GetCount(), 19);
  EXPECT_EQ(menu->GetItem(0)->GetCaption(), u"None");
  EXPECT_EQ(menu->GetItem(0)->GetTag(), 0);
  for (Integer i = 1; i < 19; ++i) EXPECT_EQ(TAlphaColor(menu->GetItem(i)->GetTag()) >> 24, 0xFFu) << i;
  // Hue 0 at saturation and lightness 128, and the same hue lighter.
  EXPECT_EQ(TAlphaColor(menu->GetItem(1)->GetTag()) & 0xFF0000, 0xC00000u);
  // For a red hue the blue channel is among the low ones, so a higher value there means a lighter
  // shade.
  EXPECT_GT(TAlphaColor(menu->GetItem(10)->GetTag()) & 0xFF, TAlphaColor(menu->GetItem(1)->GetTag()) & 0xFF);
  // Each shows its colour as a 16 x 16 square.
  TZCLSkinImage* swatch = static_cast<TZCLMenuItem*>(menu->GetItem(5))->GetGlyph()->GetImage(96, TZCLBoolean::False);
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->GetWidth(), 16);
  EXPECT_EQ(swatch->GetHeight(), 16);
  TZCLPixel32 pixel;
  ASSERT_TRUE(swatch->GetPixel(8, 8, pixel));
  EXPECT_EQ(TAlphaColorHelper::FromPixel(pixel), TAlphaColor(menu->GetItem(5)->GetTag()));

  MakeScene();
  Select(Control);
  menu->GetItem(3)->Click();
  EXPECT_EQ(Control->Highlight, TAlphaColor(menu->GetItem(3)->GetTag()));
  // The current colour is marked when the submenu is shown, and the mark is the item's Default
  // state, not a check.
  static_cast<TZCLMenuItem*>(menu)->DoShow();
  EXPECT_TRUE(menu->GetItem(3)->GetDefault());
  EXPECT_FALSE(menu->GetItem(0)->GetDefault());

  TZCLTreeListNode* node = Parts.tvStructure->GetSubClass()->GetRootNode()->AddChild({u"Button"});
  node->Data = Control;
  // Calls the tree's background handler for the node, which leads to the control through Data. The
  // colour is passed in and out, so the start value coming back unchanged means the handler kept
  // the row's own background.
  auto background = [&](TAlphaColor Highlight) {
    Control->Highlight = Highlight;
    TAlphaColor color = 0x12345678;
    Parts.tvStructure->GetSubClass()->OnGetNodeBackground(Parts.tvStructure, node, color);
    return color;
  };
  EXPECT_EQ(background(0xFF102030), 0x50102030u);  // alpha 80 without focus
  EXPECT_EQ(background(claDefault), 0x12345678u);
  EXPECT_EQ(background(claNone), 0x12345678u);
}

TEST_F(CommandsTest, DeleteFreesTheElementAndSelectsTheNodeFocusedAfterIt) {
  MakeScene();
  Select(Control);
  TZCLTreeListSubClass* tree = Parts.tvStructure->GetSubClass();
  ASSERT_NE(tree->GetFocusedNode(), nullptr);
  // Checked first, since the deletion is followed through the tree: the focus must start on the
  // control's node for a move to another one to mean something.
  ASSERT_EQ(static_cast<TObject*>(tree->GetFocusedNode()->Data), Control);
  ASSERT_TRUE(Commands->miDelete->GetEnabled());
  bool freed = false;
  // Learns of the deletion through the component notification, so the test never has to touch the
  // pointer afterwards. It filters by name and by opRemove, as other notifications may pass
  // through as well.
  struct TWatch : TComponent {
    using TComponent::TComponent;
    bool* Freed = nullptr;
    void Notification(TComponent* C, TOperation Op) override {
      if (Op == opRemove && C->GetName() == u"Button") *Freed = true;
      TComponent::Notification(C, Op);
    }
  };
  TWatch* watch = ::Create<TWatch>(static_cast<TComponent*>(nullptr));
  watch->Freed = &freed;
  Control->FreeNotification(watch);
  Commands->miDelete->Click();
  Headless::RunUntilIdle();
  EXPECT_TRUE(freed);
  // The object is gone, and a cleared pointer keeps later code from using it.
  Control = nullptr;
  TComponent* selected = Parts.DesignDesktop->GetSelected();
  TZCLTreeListNode* focused = tree->GetFocusedNode();
  // After the deletion the desktop's selection and the tree's focus must agree, whichever node
  // took over. If the tree has no focused node, nothing may be selected.
  EXPECT_EQ(selected, focused ? static_cast<TComponent*>(static_cast<TObject*>(focused->Data)) : nullptr);
  Free(watch);
  // A root layout cannot be deleted.
  Select(Scene);
  EXPECT_FALSE(Commands->miDelete->GetEnabled());
}

// An ordinary property refreshes the inspector's caption at once and queues nothing. The three
// names in the loop queue one rebuild each.
TEST_F(CommandsTest, PlacementChangesRebuildLaterOnTheWindowsBehalf) {
  const Integer queued = TZCLMainThread::GetQueuedCount();
  const Integer captions = CaptionUpdates;
  Commands->PropertyChanged(u"Name");
  EXPECT_EQ(TZCLMainThread::GetQueuedCount(), queued);
  EXPECT_EQ(CaptionUpdates, captions + 1);
  for (const Char* name : {u"Placement", u"AllowedForms", u"DisplayName"}) {
    Commands->PropertyChanged(name);
    EXPECT_EQ(TZCLMainThread::GetQueuedCount(), queued + 1) << StringToUTF8(name);
    // Queued for the window: dropped with it.
    TZCLMainThread::RemoveQueuedFor(Host);
    // Removing the window's queued calls brings the count back to the start, which shows that the
    // rebuild was queued in the window's name and cannot run after it is freed.
    EXPECT_EQ(TZCLMainThread::GetQueuedCount(), queued);
  }
}

TEST_F(CommandsTest, PartsAndCommandsMayGoInEitherOrder) {
  MakeScene();
  // A part freed first leaves the parts.
  Free(Parts.lbPlace);
  // Selecting and updating would write to the freed label if the commands still held it. The other
  // labels go on being updated.
  Select(Control);
  Parts.DesignDesktop->UpdatePlaceInfo();
  EXPECT_EQ(Parts.lbSize->GetCaption(), u"50,25");
  EXPECT_EQ(Commands->GetParts().lbPlace, nullptr);
  // The commands freed first leave the parts' events: the window frees its components later.
  Free(Commands);
  // Cleared because the object is gone. Host drops a freed component from its list, so TearDown
  // does not free it twice.
  Commands = nullptr;
  Select(nullptr);
  Parts.DesignDesktop->UpdatePlaceInfo();
  Parts.tcObjectInspector->SetActiveIndex(2);
  Parts.DesignDesktop->SetZoomFactor(200);
  // The selection is empty by now, and a live handler would have written a dash. The old text
  // shows that the events no longer reach the freed commands.
  EXPECT_EQ(Parts.lbSize->GetCaption(), u"50,25");
  EXPECT_FALSE(Parts.cbZoomFactor->OnSelect);
}

TEST_F(CommandsTest, AnInvalidCustomVariablesScriptFailsButKeepsTheEditedText) {
  // The source is global, so it is saved here and put back at the end of the test.
  const String before = TZEPHSEGlobalVariables::GetSource();
  // Builds a driver that types Text into the script editor and applies it. Text is captured by
  // value because the handler runs later, when the argument of this call no longer exists.
  auto edit = [&](const String& Text) {
    return TDialogDriver({[Text](TCustomForm* Form) {
      auto* editor = dynamic_cast<TZEPHSEScriptEditorForm*>(Form);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->GetCaption(), u"Script Editor - Custom Variables...");
      editor->GetEditor()->SetText(Text);
      TDialogDriver::Click(static_cast<TControl*>(Form->FindComponent(u"btnApply")));
    }});
  };
  {
    TDialogDriver driver = edit(u"const Broken = ;");
    // The exception comes out of the click itself, after the dialog has been answered. The text is
    // stored nevertheless, so a user can reopen the editor and correct it.
    EXPECT_THROW(Commands->miCustomVariables->Click(), EArgumentException);
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(TZEPHSEGlobalVariables::GetSource(), u"const Broken = ;");
  {
    TDialogDriver driver = edit(u"const Fine = 2;");
    Commands->miCustomVariables->Click();
    EXPECT_TRUE(driver.Done());
  }
  EXPECT_EQ(TZEPHSEGlobalVariables::GetSource(), u"const Fine = 2;");
  TZEPHSEGlobalVariables::SetSource(before);
}

}  // namespace
