#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "ControlsTestSupport.h"
#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/TestSupport.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.DragDrop.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ShellTreeView.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

namespace fs = std::filesystem;

namespace {

String S(const std::string& Text) { return UTF8ToString(Text); }

std::vector<String> Captions(TZCLTreeListNode* Node) {
  std::vector<String> result;
  for (Integer i = 0; i < Node->GetChildrenCount(); ++i) result.push_back(Node->GetChild(i)->GetValue(0));
  return result;
}

// A form with a shell folder tree over a temporary folder tree:
//   a/b/c, a/d, e, .hidden, and a file f.txt beside them.
class ShellTreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIAnimationsEnabled = false;
    Dir = TempDir() + "/shell";
    // A repeated run starts from the same folders, not from what the last run added.
    fs::remove_all(Dir);
    for (const char* sub : {"a/b/c", "a/d", "e", ".hidden"}) fs::create_directories(Dir + "/" + sub);
    std::ofstream(Dir + "/f.txt") << "x";
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    Form->SetBorderStyle(bsNone);
    Tree = Create<TZCLShellTreeView>(Form.get());
    Tree->SetResourceCollection(Skin.Get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 250);
    Form->Show();
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    Form.reset();
    UIAnimationsEnabled = true;
  }
  TZCLTreeListNode* Focused() { return Tree->GetFocusedNode(); }

  testskin::TTestSkin Skin;
  TOwned<TForm> Form;
  TZCLShellTreeView* Tree = nullptr;
  std::string Dir;
};

// A host drags from the tree (it begins the drag on a press) and takes drops on it through the
// published drag events, bound by name as a stored form binds them.
TEST_F(ShellTreeViewTest, DragsOverTheTreeAndDropsOnItReachThePublishedEvents) {
  struct THost {
    TZCLShellTreeView* Tree;
    Integer Over = 0, Dropped = 0;
    TObject* Source = nullptr;
    void MouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) { Tree->BeginDrag(false); }
    void DragOver(TObject*, TObject*, Integer, Integer, TDragState, bool& Accept) { ++Over, Accept = true; }
    void DragDrop(TObject*, TObject* S, Integer, Integer) { ++Dropped, Source = S; }
  } host{Tree};
  Tree->OnMouseDown = TMouseEvent(&host, &THost::MouseDown);
  SetMethodProp(Tree, u"OnDragOver", TDragOverEvent(&host, &THost::DragOver).AsMethod());
  SetMethodProp(Tree, u"OnDragDrop", TDragDropEvent(&host, &THost::DragDrop).AsMethod());
  auto at = [&](Integer X, Integer Y) { return Tree->ClientToScreen(TPoint(X, Y)); };
  Headless::MouseMove(at(40, 10));
  Headless::MouseDown(at(40, 10));
  Headless::RunUntilIdle();
  for (Integer y : {30, 60, 90}) {
    Headless::MouseMove(at(60, y));
    Headless::RunUntilIdle();
  }
  EXPECT_GT(host.Over, 0);
  EXPECT_EQ(DragManager::Cursor(), crDrag);
  Headless::MouseUp(at(60, 90));
  Headless::RunUntilIdle();
  EXPECT_EQ(host.Dropped, 1);
  EXPECT_EQ(host.Source, static_cast<TObject*>(Tree));
  EXPECT_EQ(DragManager::Source(), nullptr);
}

TEST_F(ShellTreeViewTest, SelectingAPathLoadsTheLevelsOnTheWayWithFoldersOnly) {
  // The root holds the "/" node, opened.
  TZCLTreeListNode* root = Tree->GetRootNode();
  ASSERT_EQ(root->GetChildrenCount(), 1);
  EXPECT_EQ(root->GetChild(0)->GetValue(0), u"/");
  EXPECT_TRUE(root->GetChild(0)->GetExpanded());

  Tree->SetSelectedPath(S(Dir + "/a/b/"));
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->GetValue(0), u"b");
  EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + "/a/b"));
  EXPECT_EQ(Tree->GetPath(Focused()), S(Dir + "/a/b/"));
  EXPECT_TRUE(Focused()->HasChildren());  // c below, not loaded yet
  EXPECT_EQ(Focused()->GetChildrenList(), nullptr);
  EXPECT_GE(Focused()->GetImageIndex(), 0);  // our folder icon

  // Files are left out; hidden folders follow ShowHidden.
  Tree->SetSelectedPath(S(Dir));
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u"a", u"e"}));
  Tree->GetOptionsView()->SetShowHidden(TZCLBoolean::True);  // reloads, keeps the selection
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Tree->GetSelectedPath(), S(Dir));
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u".hidden", u"a", u"e"}));
}

// A folder read is a modal state of the application: it is told so (stay-on-top forms step back,
// menus wait) before the program's other windows are disabled, and after they are enabled again.
// The tree's own form stays usable.
std::vector<std::string> GModalLog;

class TEnableLogForm : public TForm {
  ZCL_CLASS(TEnableLogForm, TForm)
 public:
  using TForm::TForm;
  const char* Tag = "";

 protected:
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_ENABLE) GModalLog.push_back(std::string(Tag) + (Message.WParam ? " on" : " off"));
    inherited::WndProc(Message);
  }
};

TEST_F(ShellTreeViewTest, AFolderReadIsAModalStateOfTheApplication) {
  TOwned<TEnableLogForm> other(TCustomForm::CreateNew<TEnableLogForm>(nullptr));
  other->Tag = "other";
  other->SetBounds(600, 100, 200, 200);
  other->Show();
  Headless::RunUntilIdle();
  struct TWatch {
    void Begin(TObject*) { GModalLog.push_back("begin " + std::to_string(Application->GetModalLevel())); }
    void End(TObject*) { GModalLog.push_back("end " + std::to_string(Application->GetModalLevel())); }
  } watch;
  const TNotifyEvent begin = Application->OnModalBegin, end = Application->OnModalEnd;
  Application->OnModalBegin = {&watch, &TWatch::Begin};
  Application->OnModalEnd = {&watch, &TWatch::End};
  GModalLog.clear();
  Tree->SetSelectedPath(S(Dir + "/a/"));
  Application->OnModalBegin = begin;
  Application->OnModalEnd = end;
  ASSERT_FALSE(GModalLog.empty());
  ASSERT_EQ(GModalLog.size() % 4, 0u) << GModalLog.size();
  for (size_t i = 0; i < GModalLog.size(); i += 4)
    EXPECT_EQ(std::vector<std::string>(GModalLog.begin() + i, GModalLog.begin() + i + 4),
              (std::vector<std::string>{"begin 1", "other off", "other on", "end 0"}))
        << i;
  EXPECT_TRUE(IsWindowEnabled(other->GetHandle()));
  EXPECT_TRUE(IsWindowEnabled(Form->GetHandle()));
}

TEST_F(ShellTreeViewTest, AMissingPathFocusesItsDeepestExistingFolderAndPathsKeepTheirCase) {
  struct {
    std::string Path;
    std::optional<std::string> Expected;  // the selected path afterwards, relative to Dir
  } cases[] = {
      {"/a/missing/deeper", "/a"},
      {"/a/b/c/gone", "/a/b/c"},
      {"/A/b", ""},  // "A" is not "a": only the temporary folder exists
  };
  for (const auto& c : cases) {
    Tree->SetSelectedPath(S(Dir + "/e"));
    Tree->SetSelectedPath(S(Dir + c.Path));
    EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + *c.Expected)) << c.Path;
    EXPECT_EQ(Tree->GetPath(Focused()), S(Dir + *c.Expected + "/")) << c.Path;
  }
  // The root keeps its "/": it is no trailing delimiter.
  Tree->SetSelectedPath(u"/");
  EXPECT_EQ(Tree->GetSelectedPath(), u"/");
  EXPECT_EQ(Focused(), Tree->GetRootNode()->GetChild(0));
  // Not a path at all: logged, the focus stays where it was.
  Tree->SetSelectedPath(S(Dir + "/e"));
  Tree->SetSelectedPath(u"relative/folder");
  EXPECT_EQ(Focused()->GetValue(0), u"e");
}

// "::" is an ordinary part of a Linux folder name, not a namespace path.
TEST_F(ShellTreeViewTest, AFolderNamedWithTwoColonsIsSelected) {
  fs::create_directories(Dir + "/x::y/z");
  Tree->SetSelectedPath(S(Dir + "/x::y/z"));
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->GetValue(0), u"z");
  EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + "/x::y/z"));
}

TEST_F(ShellTreeViewTest, NewFoldersTakeTheNextFreeNumberAndBecomeSelected) {
  // Through the prompt: Enter takes the offered name.
  Tree->SetSelectedPath(S(Dir + "/e"));
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(Tree->CreateFolder(TZCLDialogsStrs::NewFolderCaption));
  EXPECT_TRUE(fs::is_directory(Dir + "/e/New folder"));
  EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + "/e/New folder"));

  for (const char* expected : {"New folder (2)", "New folder (3)"}) {
    Tree->SetSelectedPath(S(Dir + "/e"));
    Tree->GetShellSubClass()->CreateFolder(u"New folder");
    EXPECT_TRUE(fs::is_directory(Dir + "/e/" + expected)) << expected;
    EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + "/e/" + expected));
  }
  Tree->SetSelectedPath(S(Dir + "/e"));
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u"New folder", u"New folder (2)", u"New folder (3)"}));

  // Cancelled prompt: nothing is made.
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(Tree->CreateFolder(u"Other"));
  EXPECT_FALSE(fs::exists(Dir + "/e/Other"));
}

TEST_F(ShellTreeViewTest, F5ReloadsTheTreeAndKeepsTheFocusedFolder) {
  Tree->SetSelectedPath(S(Dir + "/a"));
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u"b", u"d"}));
  fs::create_directories(Dir + "/a/added");
  EXPECT_EQ(Captions(Focused()).size(), 2u);  // loaded once, not watched
  Tree->SetFocus();
  Headless::KeyPress(VK_F5);
  Headless::RunUntilIdle();
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + "/a"));
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u"added", u"b", u"d"}));

  // A drive that comes or goes reloads the tree as well.
  fs::create_directories(Dir + "/a/mounted");
  TZCLDriveInfo drive;
  drive.Root = S(Dir + "/a/mounted/");
  TZCLDriveManager::Changed(drive.Root, true, &drive);
  TZCLDriveManager::Changed(drive.Root, false, &drive);
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u"added", u"b", u"d", u"mounted"}));
}

// The folder menu runs its own loop: the probe looks at it from there and closes it, choosing
// the item Choose (none when -1).
struct TMenuProbe {
  TZCLPopupMenu* Menu = nullptr;
  Integer Choose = -1;
  std::vector<String> Captions;
};

TEST_F(ShellTreeViewTest, ARightClickOnAFolderShowsItsMenuWhenAskedFor) {
  Tree->SetSelectedPath(S(Dir + "/a"));
  TZCLShellTreeViewSubClass* sub = Tree->GetShellSubClass();
  TMenuProbe probe;
  probe.Menu = sub->GetFolderMenu();
  Application->OnIdle = TIdleEvent(
      &probe, +[](TMenuProbe* P, TObject*, bool& Done) {
        Done = false;
        TZCLMenuPopupWindow* w = P->Menu->GetMenuWindow();
        if (!w || !w->GetLooper()) return;
        P->Captions.clear();
        for (Integer i = 0; i < w->GetCount(); ++i) P->Captions.push_back(w->GetItem(i)->Item->GetCaption());
        if (P->Choose >= 0)
          w->GetLooper()->CloseMenuAndSelect(P->Menu->GetItems()->GetItem(P->Choose));
        else
          w->GetLooper()->CloseMenu(nullptr);
      });
  struct TRestoreIdle {
    ~TRestoreIdle() { Application->OnIdle = TIdleEvent(); }
  } restoreIdle;
  auto rightClick = [&](TZCLTreeListNode* Node, Integer Choose) {
    probe.Choose = Choose;
    probe.Captions.clear();
    Headless::Advance(1000);  // no double click
    sub->MakeVisible(Node);
    Headless::RunUntilIdle();
    TZCLCompoundControlBaseContentCell* cell = nullptr;
    EXPECT_TRUE(sub->GetContent()->GetCells()->Find(Node, cell));
    const TRect r = cell ? cell->AbsoluteBounds() : TRect();
    // A long row runs on past the view (each row is as wide as its caption): the middle of what shows.
    const Integer x = (r.Left + std::min(r.Right, Tree->GetClientWidth() - 20)) / 2;
    Headless::Click(Tree->ClientToScreen(TPoint(x, (r.Top + r.Bottom) / 2)), TMouseButton::Right);
    Headless::RunUntilIdle();
  };
  rightClick(Focused(), -1);
  EXPECT_TRUE(probe.Captions.empty());  // off by default
  Tree->GetOptionsBehavior()->SetSystemMenu(true);
  rightClick(Focused(), -1);
  EXPECT_EQ(probe.Captions, (std::vector<String>{u"&Open", u"Open in File &Manager", u"Move to &Trash"}));

  // Open only expands; moving to the trash takes the folder away and reloads the tree.
  const std::string data = Dir + "/data";
  const char* oldData = std::getenv("XDG_DATA_HOME");
  struct TRestore {
    std::string Data;
    bool Had;
    ~TRestore() { Had ? (void)setenv("XDG_DATA_HOME", Data.c_str(), 1) : (void)unsetenv("XDG_DATA_HOME"); }
  } restore{oldData ? oldData : "", oldData != nullptr};
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  Focused()->SetExpanded(false);
  rightClick(Focused(), TZCLShellTreeViewSubClass::fcOpen);
  ASSERT_NE(Focused(), nullptr);
  EXPECT_TRUE(Focused()->GetExpanded());
  EXPECT_EQ(Tree->GetSelectedPath(), S(Dir + "/a"));
  rightClick(Focused()->GetChild(1), TZCLShellTreeViewSubClass::fcMoveToTrash);
  EXPECT_FALSE(fs::exists(Dir + "/a/d"));
  EXPECT_TRUE(fs::exists(data + "/Trash/files/d"));
  Tree->SetSelectedPath(S(Dir + "/a"));
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Captions(Focused()), (std::vector<String>{u"b"}));
}

TEST_F(ShellTreeViewTest, FavouritesListTheHomeAndUserFoldersAndRememberTheirState) {
  const std::string home = Dir + "/home";
  for (const char* sub : {"Music", "Documents", "Projects"}) fs::create_directories(home + "/" + sub);
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  struct TRestore {
    std::string Home;
    ~TRestore() { setenv("HOME", Home.c_str(), 1); }
  } restore{savedHome};

  Tree->GetOptionsView()->SetShowFavorites(true);
  TZCLTreeListNode* root = Tree->GetRootNode();
  ASSERT_EQ(root->GetChildrenCount(), 2);
  TZCLTreeListNode* favourites = root->GetChild(0);
  EXPECT_EQ(favourites, Tree->GetShellSubClass()->GetQuickAccessNode());
  EXPECT_TRUE(favourites->GetExpanded());
  // Missing user folders (Desktop, Downloads, Pictures) are left out; others are not favourites.
  EXPECT_EQ(Captions(favourites), (std::vector<String>{u"home", u"Documents", u"Music"}));
  EXPECT_EQ(Tree->GetPath(favourites), u"");
  // The favourites node is no folder: a new folder has nowhere to go (not the working folder).
  Tree->SetFocusedNode(favourites);
  Tree->GetShellSubClass()->CreateFolder(u"New folder");
  EXPECT_FALSE(fs::exists(fs::current_path() / "New folder"));
  EXPECT_EQ(Captions(favourites).size(), 3u);

  // A favourite is the shorter way to a folder below it.
  Tree->SetSelectedPath(S(home + "/Music"));
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->GetParent(), favourites);
  Tree->SetSelectedPath(S(home + "/Projects"));
  EXPECT_EQ(Focused()->GetParent(), favourites->GetChild(0));

  // Collapsed is stored; expanded (the default) deletes the key.
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  favourites->SetExpanded(false);
  Tree->GetShellSubClass()->ConfigSave(ini.get(), u"Form", u"Tree");
  EXPECT_EQ(ini->ReadString(u"Form", u"Tree.QuickAccessExpanded", u"?"), u"0");
  Tree->GetOptionsView()->SetShowFavorites(false);
  Tree->GetOptionsView()->SetShowFavorites(true);  // rebuilt: the remembered state holds
  EXPECT_FALSE(Tree->GetShellSubClass()->GetQuickAccessNode()->GetExpanded());
  ini->WriteBool(u"Form", u"Tree.QuickAccessExpanded", true);
  Tree->GetShellSubClass()->ConfigLoad(ini.get(), u"Form", u"Tree");
  EXPECT_TRUE(Tree->GetShellSubClass()->GetQuickAccessNode()->GetExpanded());
  Tree->GetShellSubClass()->ConfigSave(ini.get(), u"Form", u"Tree");
  EXPECT_FALSE(ini->ExistsKey(u"Form", u"Tree.QuickAccessExpanded"));
}

// The favourites node is named in the user's language, and in English without one.
TEST_F(ShellTreeViewTest, TheFavouritesNodeTakesItsCaptionFromTheLanguageFile) {
  struct TRestore {
    ~TRestore() { TZCLDialogsStrs::SetDefaults(); }
  } restore;
  TOwned<TZCLIniFile> lang(TZCLIniFile::CreateInMemory());
  lang->WriteString(u"CommonDialogs", u"QuickAccess", u"Schnellzugriff");
  TZCLDialogsStrs::Localize(lang.get());
  Tree->GetOptionsView()->SetShowFavorites(true);
  ASSERT_NE(Tree->GetShellSubClass()->GetQuickAccessNode(), nullptr);
  EXPECT_EQ(Tree->GetShellSubClass()->GetQuickAccessNode()->GetValue(0), u"Schnellzugriff");
  TOwned<TZCLIniFile> english(TZCLIniFile::CreateInMemory());
  TZCLDialogsStrs::Localize(english.get());
  Tree->GetOptionsView()->SetShowFavorites(false);
  Tree->GetOptionsView()->SetShowFavorites(true);
  EXPECT_EQ(Tree->GetShellSubClass()->GetQuickAccessNode()->GetValue(0), u"Quick access");
}

}  // namespace
