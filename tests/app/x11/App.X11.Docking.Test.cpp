// Docking drags on the screen, bare and under openbox: Escape ends a drag of a panel's caption
// without docking or floating anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ZephseOnX11.h"

namespace {

class DockingOnX11 : public EditorOnX11 {
 protected:
  // A layout with the structure and the inspector side by side in one floating window at
  // (100, 100), 600 by 400, and the design area alone in the main window.
  void WriteLayout() {
    const std::string config = ConfigFile(FProgram);
    std::filesystem::create_directories(config.substr(0, config.rfind('/')));
    std::ofstream(config.substr(0, config.rfind('.')) + "Desktop.layout")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<docking>\n"
           "<embedded layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dpMain\">\n"
           "<item name=\"dpClient\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</embedded>\n"
           "<float>\n<item layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dgFloat\" "
           "pos=\"100,100,700,500\" visible=\"1\">\n"
           "<item name=\"dpStructure\" align=\"alClient\" h=\"100\" w=\"100\"/>\n"
           "<item name=\"dpInspector\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</item>\n</float>\n</docking>\n";
  }
  void Press(long X, long Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y), "mousedown", "1"}); }
  void MoveTo(long X, long Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y)}); }
  void Release() { Xdotool({"mouseup", "1"}); }
};

TEST_P(DockingOnX11, EscapeCancelsADockingDrag) {
  WriteLayout();
  ASSERT_TRUE(StartEditor());
  TX11Window floating;
  ASSERT_TRUE(FindWindow(FDisplay, "^Structure / Inspector$", floating));
  const int shown = FWatcher->ShownWindows();
  Focus(floating);
  // The structure panel's caption bar runs along the top of the window's left half.
  Press(floating.X + 60, floating.Y + 10);
  MoveTo(floating.X + 90, floating.Y + 40);
  MoveTo(FMain.X + FMain.Width / 2, FMain.Y + FMain.Height / 2);
  ASSERT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() > shown; }, 20000))
      << "the drag shows no preview";
  Xdotool({"key", "Escape"});  // not clearing modifiers: that would let the button go
  EXPECT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() == shown; }, 20000))
      << "Escape left the drag's windows on the screen";
  Release();
  // Nothing was docked or floated: the window still holds both panels.
  MoveTo(floating.X + 300, floating.Y + 200);
  TX11Window still;
  EXPECT_TRUE(FindWindow(FDisplay, "^Structure / Inspector$", still, 5000)) << "the drag dropped after Escape";
  EXPECT_EQ(FWatcher->ShownWindows(), shown);
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DockingOnX11, ::testing::Bool(), Desktops);

}  // namespace
