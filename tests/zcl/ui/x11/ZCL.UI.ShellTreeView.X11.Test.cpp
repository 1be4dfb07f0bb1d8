// The shell folder tree in the built-in skin on a real X server: a right click given by xdotool on
// a folder opens the folder menu on screen where the pointer is; a folder's name shows whole,
// however deep its row is indented (the folder browser once cut every name to its first letters).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "../UiTestSupport.h"
#include "os/OS.Backend.h"
#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ShellTreeView.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

namespace {

// Looks at the screen from inside the menu's own loop: once the menu window's pixels differ from
// what was there before, or after a guard time, it closes the menu.
struct TMenuOnScreen {
  TZCLPopupMenu* Menu = nullptr;
  std::string Display;
  TXwdImage Before;
  TRect Bounds;
  bool Shown = false, Done = false;
  int Idle = 0;
  std::chrono::steady_clock::time_point Deadline;
  std::string Error;

  void Look() {
    TZCLMenuPopupWindow* w = Menu->GetMenuWindow();
    if (Done || !w || !w->GetLooper()) return;
    if (Deadline == std::chrono::steady_clock::time_point())
      Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (++Idle % 20 != 0) return;  // let the window paint and reach the server
    Bounds = w->GetBoundsRect();
    TXwdImage now;
    if (!CaptureScreen(Display, now, Error)) Done = true;
    for (Integer y = Bounds.Top + 2; !Done && y < Bounds.Bottom - 2; y += 3)
      for (Integer x = Bounds.Left + 2; x < Bounds.Right - 2; x += 3)
        if (now.Pixel(x, y) != Before.Pixel(x, y)) Shown = Done = true;
    if (std::chrono::steady_clock::now() > Deadline) Done = true;
    if (Done) w->GetLooper()->CloseMenu(nullptr);
  }
};

TEST(ShellTreeViewX11, ARightClickOnAFolderOpensItsMenuOnScreen) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  const std::string dir = TempDir() + "/x11-folder-menu/folder";
  std::filesystem::create_directories(dir);
  TOwned<TZCLResourceCollection> skin(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(false));
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 50, 320, 260);
  auto* tree = Create<TZCLShellTreeView>(form.get());
  tree->SetResourceCollection(skin.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 320, 260);
  tree->GetOptionsBehavior()->SetSystemMenu(true);
  form->Show();
  Settle();
  tree->SetSelectedPath(UTF8ToString(dir));
  TZCLTreeListNode* node = tree->GetFocusedNode();
  ASSERT_NE(node, nullptr);
  TZCLShellTreeViewSubClass* sub = tree->GetShellSubClass();
  sub->MakeVisible(node);
  Settle();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(sub->GetContent()->GetCells()->Find(node, cell));
  const TRect row = cell->AbsoluteBounds();
  // A long row runs on past the view (each row is as wide as its caption): the middle of what shows.
  const Integer x = (row.Left + std::min(row.Right, tree->GetClientWidth() - 20)) / 2;
  const TPoint at = tree->ClientToScreen(TPoint(x, (row.Top + row.Bottom) / 2));

  TMenuOnScreen probe;
  probe.Menu = sub->GetFolderMenu();
  probe.Display = DisplayTestServer().Display();
  ASSERT_TRUE(CaptureScreen(probe.Display, probe.Before, probe.Error)) << probe.Error;
  Application->OnIdle = TIdleEvent(
      &probe, +[](TMenuOnScreen* P, TObject*, bool& Done) {
        Done = false;
        P->Look();
      });
  struct TRestoreIdle {
    ~TRestoreIdle() { Application->OnIdle = TIdleEvent(); }
  } restoreIdle;
  RunX11Tool(probe.Display, {"xdotool", "mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "3"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!probe.Done && std::chrono::steady_clock::now() < deadline) Settle();
  EXPECT_EQ(probe.Error, "");
  EXPECT_TRUE(probe.Shown);
  EXPECT_EQ(probe.Bounds.TopLeft(), at);  // the menu opens at the pointer
  EXPECT_FALSE(probe.Menu->IsShown());
}

TEST(ShellTreeViewX11, AFolderNameShowsWholeAtItsIndent) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  const std::string parent = TempDir() + "/browse/deeper";
  const std::string name = "a folder name long enough to read";
  std::filesystem::create_directories(parent + "/" + name);
  TOwned<TZCLResourceCollection> skin(Create<TZCLResourceCollection>(static_cast<TComponent*>(nullptr)));
  skin->LoadFromResource(nullptr, ZCLDefaultSkinResourceName(false));
  TOwned<TForm> form(TCustomForm::CreateNew<TForm>(nullptr));
  form->SetBorderStyle(bsNone);
  form->SetBounds(20, 20, 760, 500);
  auto* tree = Create<TZCLShellTreeView>(form.get());
  tree->SetResourceCollection(skin.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 760, 500);
  form->Show();
  Settle();
  tree->SetSelectedPath(UTF8ToString(parent));
  ASSERT_NE(tree->GetFocusedNode(), nullptr);
  tree->GetFocusedNode()->SetExpanded(true);
  ASSERT_EQ(tree->GetFocusedNode()->GetChildrenCount(), 1);
  TZCLTreeListNode* node = tree->GetFocusedNode()->GetChild(0);
  // Scrolled into view, then the focus back on its parent: the row keeps its plain colours.
  tree->SetSelectedPath(UTF8ToString(parent + "/" + name));
  tree->SetSelectedPath(UTF8ToString(parent));
  Settle();

  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(tree->GetSubClass()->GetContent()->GetCells()->Find(node, cell));
  const TRect row = cell->AbsoluteBounds();
  ASSERT_LT(row.Bottom, 500) << "the row lies below the tree";
  const TPoint origin = form->ClientToScreen(TPoint(0, 0));
  TXwdImage image;
  std::string error;
  ASSERT_TRUE(CaptureScreen(DisplayTestServer().Display(), image, error)) << error;
  // The text's ink across the row: the name is far wider than its first letters.
  int left = 1 << 30, right = -1;
  for (int y = row.Top; y < row.Bottom; ++y)
    for (int x = row.Left; x < row.Right; ++x) {
      const uint32_t p = image.Pixel(origin.X + x, origin.Y + y);
      if (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 100) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  ASSERT_GE(right, 0) << "no text in the row " << row.Left << "," << row.Top << " - " << row.Right << "," << row.Bottom;
  // 33 characters of the control font take well over 150 pixels; their first letters far less.
  EXPECT_GE(right - left, 150) << "the name shows " << right - left << " pixels wide";
}

}  // namespace
