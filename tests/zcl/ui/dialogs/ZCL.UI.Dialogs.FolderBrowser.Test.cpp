/*
 * Tests a folder dialog built from a shell tree with optional check boxes and a path edit, and the
 * static calls that run it. Most tests work on a real temporary folder tree and compare the
 * collected paths, each with its recursive flag. Modal runs are answered by a key queued
 * beforehand. Remembered folders and the window placement live in a shared settings store, which
 * is cleared before each test, and only one dialog may exist at a time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "os/OS.Input.h"
#include "os/backends/headless/OS.Headless.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/controls/ControlsTestSupport.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ShellTreeView.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"

namespace fs = std::filesystem;

namespace {

String S(const std::string& Text) { return UTF8ToString(Text); }

// Turns the path list into plain pairs, so one comparison covers the paths, their flags and their
// order.
std::vector<std::pair<String, bool>> Entries(const TZCLShellTreePaths& Paths) {
  std::vector<std::pair<String, bool>> result;
  for (Integer i = 0; i < Paths.GetCount(); ++i) result.emplace_back(Paths.GetPath(i), Paths.GetRecursive(i));
  return result;
}

// A temporary folder tree: a/b/c, a/d, e.
class FolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIAnimationsEnabled = false;
    Dir = TempDir() + "/browse";
    for (const char* sub : {"a/b/c", "a/d", "e"}) fs::create_directories(Dir + "/" + sub);
    // The settings outlive a single dialog. Without this, a folder or placement remembered by an
    // earlier test would decide where the next dialog starts.
    TZCLFolderBrowser::Settings()->Clear();
    Headless::RunUntilIdle();
  }
  void TearDown() override { UIAnimationsEnabled = true; }
  // The returned owner keeps the dialog open, so it has to be released before another dialog is
  // made or run.
  TOwned<TZCLFolderBrowserDialog> Dialog(TZCLFolderBrowserOptions Options) {
    return TOwned<TZCLFolderBrowserDialog>(TZCLFolderBrowserDialog::CreateFor(nullptr, Options));
  }
  std::string Dir;
};

TEST_F(FolderBrowserTest, WithCheckBoxesAndNothingCheckedOkReturnsTheFocusedFolderRecursive) {
  TZCLShellTreePaths paths;
  // Starts as true so that the false expected below proves the call wrote to it.
  bool recursive = true;
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(TZCLFolderBrowser::Execute(S(Dir + "/a"), &paths, recursive, {fboCheckBoxes}, nullptr, u"Pick"));
  // Nothing is checked, so the focused folder stands in for the checked ones. It comes back with a
  // trailing slash and marked recursive.
  EXPECT_EQ(Entries(paths), (std::vector<std::pair<String, bool>>{{S(Dir + "/a/"), true}}));
  EXPECT_FALSE(recursive);  // no check box: false

  // Escape: nothing chosen.
  Headless::KeyPress(VK_ESCAPE);
  EXPECT_FALSE(TZCLFolderBrowser::Execute(S(Dir + "/a"), &paths, recursive, {fboCheckBoxes}, nullptr, u""));
}

TEST_F(FolderBrowserTest, CheckedFoldersAreRecursiveUnlessTheirChildrenWereOpened) {
  auto dialog = Dialog({fboCheckBoxes, fboRecursiveCheckBox});
  TZCLShellTreeView* tree = dialog->GetTreeView();
  EXPECT_FALSE(dialog->GetButtonNewFolder()->GetVisible());
  EXPECT_TRUE(dialog->GetButtonOK()->GetEnabled());  // check boxes: always

  tree->SetSelectedPath(S(Dir + "/e"));  // never opened
  tree->GetFocusedNode()->SetChecked(true);
  tree->SetSelectedPath(S(Dir + "/a/b"));  // opens a
  tree->GetFocusedNode()->SetChecked(true);
  TZCLTreeListNode* a = tree->GetFocusedNode()->GetParent();
  a->SetChecked(true);  // its children are loaded
  dialog->GetCheckBox()->SetChecked(true);

  TZCLShellTreePaths paths;
  bool recursive = false;
  dialog->CollectPaths(&paths, recursive);
  // Selecting a/b loaded the children of a, so a counts for itself alone. The folders a/b and e
  // were never opened, so their marks cover everything beneath them. The separate flag comes from
  // the dialog's own check box.
  EXPECT_EQ(Entries(paths), (std::vector<std::pair<String, bool>>{
                                {S(Dir + "/a/"), false}, {S(Dir + "/a/b/"), true}, {S(Dir + "/e/"), true}}));
  EXPECT_TRUE(recursive);

  // Pre-checking: a folder stored as not recursive is checked alone although children follow.
  auto second = TOwned<TZCLFolderBrowserDialog>();
  // The first dialog must be gone before the second is created, as only one may be open.
  dialog.reset();
  second = Dialog({fboCheckBoxes});
  // With this option on, checking a folder would also check its children. ApplyToTree must keep
  // that from happening to the folder stored as not recursive, and must leave the option on
  // afterwards.
  second->GetTreeView()->GetOptionsBehavior()->SetAutoCheckChildren(true);
  TZCLShellTreePaths given;
  given.Add(S(Dir + "/a"), false);
  given.Add(S(Dir + "/e"), true);
  given.ApplyToTree(second->GetTreeView());
  TZCLShellTreePaths back;
  second->CollectPaths(&back, recursive);
  EXPECT_EQ(Entries(back), (std::vector<std::pair<String, bool>>{{S(Dir + "/a/"), false}, {S(Dir + "/e/"), true}}));
  EXPECT_TRUE(second->GetTreeView()->GetOptionsBehavior()->GetAutoCheckChildren());
}

TEST_F(FolderBrowserTest, ThePathEditAndTheTreeFollowEachOther) {
  auto dialog = Dialog({fboPathEdit});
  TZCLShellTreeView* tree = dialog->GetTreeView();
  TZCLEdit* edit = dialog->GetPathEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(dialog->GetButtonNewFolder()->GetVisible());

  tree->SetSelectedPath(S(Dir + "/a"));
  EXPECT_EQ(edit->GetText(), S(Dir + "/a"));
  EXPECT_TRUE(dialog->GetButtonNewFolder()->GetEnabled());

  // Typing unfocuses the tree; the typed folder is returned as typed, without its quotes.
  edit->SetText(S("  \"" + Dir + "/typed/new\" "));
  EXPECT_EQ(tree->GetFocusedNode(), nullptr);
  EXPECT_TRUE(dialog->GetButtonOK()->GetEnabled());
  TZCLShellTreePaths paths;
  bool recursive = true;
  dialog->CollectPaths(&paths, recursive);
  EXPECT_EQ(Entries(paths), (std::vector<std::pair<String, bool>>{{S(Dir + "/typed/new/"), false}}));
  EXPECT_FALSE(fs::exists(Dir + "/typed"));

  // With no focused node and no text there is nothing to return, so OK is disabled until the tree
  // or the edit supplies a folder.
  edit->SetText(String());
  EXPECT_FALSE(dialog->GetButtonOK()->GetEnabled());
  tree->SetSelectedPath(S(Dir + "/e"));
  EXPECT_EQ(edit->GetText(), S(Dir + "/e"));
}

TEST_F(FolderBrowserTest, TheLastFolderIsRememberedPerKeyAndTheDialogIsSingle) {
  String path = S(Dir + "/a/b");
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(TZCLFolderBrowser::ExecuteSingle(path, u"Output", nullptr, u""));
  EXPECT_EQ(path, S(Dir + "/a/b/"));

  // With the path empty, the same result can come only from the folder remembered under the key.
  path.clear();
  Headless::KeyPress(VK_RETURN);
  ASSERT_TRUE(TZCLFolderBrowser::ExecuteSingle(path, u"Output", nullptr, u""));
  EXPECT_EQ(path, S(Dir + "/a/b/"));  // started at the remembered folder

  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  // The remembered folders go to a section named after the given one plus .MRU, with the caller's
  // key as the entry name.
  TZCLFolderBrowser::ConfigSave(ini.get(), u"Paths");
  EXPECT_EQ(ini->ReadString(u"Paths.MRU", u"Output", u""), S(Dir + "/a/b/"));

  // Only one dialog at a time.
  {
    auto open = Dialog({});
    TZCLShellTreePaths paths;
    bool recursive = false;
    // The call is refused at once, so no key has to be queued to end it.
    EXPECT_FALSE(TZCLFolderBrowser::Execute(S(Dir), &paths, recursive, {}, nullptr, u""));
  }
  EXPECT_FALSE(TZCLFolderBrowserDialog::IsOpen());
}

TEST_F(FolderBrowserTest, AnUnmovedWindowKeepsNoPlacementAndAMovedOneIsSaved) {
  TZCLIniFile* settings = TZCLFolderBrowser::Settings();
  // A leftover entry shows that a run without a move removes the whole section, not merely that it
  // writes nothing.
  settings->WriteString(u"Dialog", u"Stale", u"1");
  {
    auto dialog = Dialog({});
    Headless::KeyPress(VK_ESCAPE);
    EXPECT_FALSE(dialog->Run());
  }
  EXPECT_FALSE(settings->ExistsSection(u"Dialog"));

  {
    auto dialog = Dialog({});
    dialog->SetTop(dialog->GetTop() + 1);  // moved before the window shows: the placement counts
    // With poDesigned the form shows at the bounds it has. Another position mode could place it
    // anew and lose the one-pixel move.
    dialog->SetPosition(poDesigned);
    Headless::KeyPress(VK_ESCAPE);
    dialog->Run();
  }
  ASSERT_TRUE(settings->ExistsKey(u"Dialog", u"WindowRect"));
  const TRect saved = settings->ReadRect(u"Dialog", u"WindowRect");
  {
    auto dialog = Dialog({});  // placed where it was left
    // The saved position is already applied before Run, when the dialog is created.
    EXPECT_EQ(dialog->GetBoundsRect().TopLeft(), saved.TopLeft());
    Headless::KeyPress(VK_ESCAPE);
    dialog->Run();
  }
  // Leaving a restored window where it was does not count as unmoved, so its placement stays
  // saved.
  EXPECT_TRUE(settings->ExistsKey(u"Dialog", u"WindowRect"));
}

// The tree lists hidden folders when the desktop's file chooser shows hidden files; a gsettings
// of the test's own on PATH answers for the desktop.
TEST_F(FolderBrowserTest, HiddenFoldersFollowTheDesktopsFileChooser) {
  for (const char* sub : {"h/.secret", "h/shown"}) fs::create_directories(Dir + "/" + sub);
  const std::string bin = TempDir() + "/desktop-tools";
  fs::create_directories(bin);
  // The value is copied because the pointer from getenv may no longer be valid after setenv. A
  // missing PATH becomes empty text.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The test's folder comes first, so its gsettings is found before one installed on the machine.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    {
      // The inner block closes the file before it is used. Linux refuses to run a file that is
      // still open for writing, and buffered text might be missing.
      std::ofstream script(bin + "/gsettings");
      // The script answers this one query and fails for other arguments, so a changed schema or
      // key name would make the test notice.
      script << "#!/bin/sh\n[ \"$*\" = 'get org.gtk.gtk4.Settings.FileChooser show-hidden' ] || exit 1\necho "
             << (shown ? "true" : "false") << "\n";
    }
    fs::permissions(bin + "/gsettings", fs::perms::owner_all);
    // Each pass makes a new dialog after the script has been rewritten, so its tree is built under
    // the new answer.
    auto dialog = Dialog({});
    TZCLShellTreeView* tree = dialog->GetTreeView();
    // Selecting a child makes the tree load the folder h, whose children are then listed through
    // the parent node.
    tree->SetSelectedPath(S(Dir + "/h/shown"));
    ASSERT_NE(tree->GetFocusedNode(), nullptr);
    TZCLTreeListNode* h = tree->GetFocusedNode()->GetParent();
    std::vector<String> names;
    for (Integer i = 0; i < h->GetChildrenCount(); ++i) names.push_back(h->GetChild(i)->GetValue(0));
    // Sorting leaves the tree's own order out of the comparison; the test is about which folders
    // are listed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (shown ? std::vector<String>{u".secret", u"shown"} : std::vector<String>{u"shown"}));
  }
  // PATH belongs to the whole process, so the saved value is put back for later tests.
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
