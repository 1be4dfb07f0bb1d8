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
  // Writes the editor's docking layout: Items is what the layout file holds inside <docking>.
  void WriteLayout(const std::string& Items) {
    const std::string config = ConfigFile(FProgram);
    std::filesystem::create_directories(config.substr(0, config.rfind('/')));
    std::ofstream(config.substr(0, config.rfind('.')) + "Desktop.layout")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<docking>\n"
        << Items << "</docking>\n";
  }
  void Press(long X, long Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y), "mousedown", "1"}); }
  void MoveTo(long X, long Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y)}); }
  void Release() { Xdotool({"mouseup", "1"}); }
};

TEST_P(DockingOnX11, EscapeCancelsADockingDrag) {
  // The structure and the inspector side by side in one floating window at (100, 100), 600 by
  // 400, and the design area alone in the main window.
  WriteLayout(
      "<embedded layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dpMain\">\n"
      "<item name=\"dpClient\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</embedded>\n"
      "<float>\n<item layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dgFloat\" "
      "pos=\"100,100,700,500\" visible=\"1\">\n"
      "<item name=\"dpStructure\" align=\"alClient\" h=\"100\" w=\"100\"/>\n"
      "<item name=\"dpInspector\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</item>\n</float>\n");
  ASSERT_TRUE(StartEditor());
  TX11Window floating;
  ASSERT_TRUE(FindWindow(FDisplay, "^Structure / Inspector$", floating));
  const int shown = FWatcher->ShownWindows();
  Focus(floating);
  // Below the window's own title bar, the structure panel's caption bar runs along the top of the
  // window's left half.
  Press(floating.X + 60, floating.Y + 40);
  MoveTo(floating.X + 90, floating.Y + 40);
  MoveTo(FMain.X + FMain.Width / 2, FMain.Y + FMain.Height / 2);
  ASSERT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() > shown; }, 20000))
      << "the drag shows no preview";
  Xdotool({"key", "Escape"});  // not clearing modifiers: that would let the button go
  // At most as many as before: a hint of the start, beside the pointer, may have gone meanwhile.
  EXPECT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() <= shown; }, 20000))
      << "Escape left the drag's windows on the screen";
  Release();
  // Nothing was docked or floated: the window still holds both panels.
  MoveTo(floating.X + 300, floating.Y + 200);
  TX11Window still;
  EXPECT_TRUE(FindWindow(FDisplay, "^Structure / Inspector$", still, 5000)) << "the drag dropped after Escape";
  EXPECT_LE(FWatcher->ShownWindows(), shown);
  ExpectNoXErrors(FEditor.Stderr);
}

// The structure panel alone in a floating window has no caption bar of its own: the window's own
// title bar drags it (a docking drag, with its preview), and the window's border sizes it.
TEST_P(DockingOnX11, ALoneFloatingPanelMovesByTheTitleBarAndSizesByTheBorder) {
  WriteLayout(
      "<embedded layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dpMain\">\n"
      "<item name=\"dpClient\" align=\"alClient\" h=\"100\" w=\"100\"/>\n"
      "<item name=\"dpInspector\" align=\"alRight\" h=\"100\" w=\"250\"/>\n</embedded>\n"
      "<float>\n<item layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dgFloat\" "
      "pos=\"100,100,500,400\" visible=\"1\">\n"
      "<item name=\"dpStructure\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</item>\n</float>\n");
  ASSERT_TRUE(StartEditor());
  TX11Window floating;
  ASSERT_TRUE(FindWindow(FDisplay, "^Structure$", floating));
  Focus(floating);
  // The window draws its frame all round: the right and bottom edges look like the left one.
  EXPECT_TRUE(PollUntil(
      [&] {
        TXwdImage screen;
        std::string error;
        if (!CaptureScreen(FDisplay, screen, error)) return false;
        const int x = static_cast<int>(floating.X), y = static_cast<int>(floating.Y);
        const int w = static_cast<int>(floating.Width), h = static_cast<int>(floating.Height);
        const uint32_t left = screen.Pixel(x + 1, y + h / 2);
        return left != 0 && screen.Pixel(x + w - 2, y + h / 2) == left && screen.Pixel(x + w / 2, y + h - 2) == left;
      },
      20000))
      << "the window's frame is not drawn all round";

  // The bottom-right corner of the border sizes the window; its place stays (a resize parks the
  // window off the screen for a moment).
  const long left = floating.X, top = floating.Y, width = floating.Width, height = floating.Height;
  Press(left + width - 2, top + height - 2);
  MoveTo(left + width + 20, top + height + 10);
  MoveTo(left + width + 58, top + height + 38);
  Release();
  EXPECT_TRUE(PollUntil(
      [&] {
        return ReadGeometry(FDisplay, floating) && floating.X == left && floating.Y == top &&
               floating.Width == width + 60 && floating.Height == height + 40;
      },
      20000))
      << "the border did not size the window: " << floating.Geometry;

  // The title bar starts a docking drag: its preview shows, and released away from every zone the
  // panel's window lands there. The windows are counted now: one the start still showed (its
  // progress, a hint) may have gone on a busy machine since.
  const int beforeDrag = FWatcher->ShownWindows();
  Press(left + 60, top + 8);
  MoveTo(left + 90, top + 38);
  EXPECT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() > beforeDrag; }, 20000))
      << "the drag shows no preview";
  MoveTo(left + 260, top + 158);
  MoveTo(left + 261, top + 158);
  Release();
  TX11Window moved;
  EXPECT_TRUE(PollUntil(
      [&] {
        // By the way from where the drag passed its threshold: (171, 120).
        return FindWindow(FDisplay, "^Structure$", moved, 1000) && moved.X >= left + 161 && moved.X <= left + 181 &&
               moved.Y >= top + 110 && moved.Y <= top + 130;
      },
      20000))
      << "the window did not move with the title bar: " << moved.Geometry;
  EXPECT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() == beforeDrag; }, 20000))
      << "the drag left windows behind";
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DockingOnX11, ::testing::Bool(), Desktops);

}  // namespace
