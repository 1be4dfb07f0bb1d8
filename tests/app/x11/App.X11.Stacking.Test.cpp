// Windows the editor opens over its main window stay over it, bare and under openbox: an owned
// window names its owner to the desktop and stays above it when the owner is clicked, a modal
// one keeps the owner from taking input and any window shown while it runs behind it, and Escape
// reaches the window on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"

namespace {

using namespace std::chrono_literals;

class StackingOnX11 : public EditorOnX11 {
 protected:
  // The keyboard to a window, as a user's click on its caption gives it.
  void Activate(const TX11Window& Window) {
    if (GetParam())
      Xdotool({"windowactivate", "--sync", Window.Id});
    else
      Focus(Window);
  }
};

// Whether the window Upper lies above the window Lower on the screen.
bool Above(const std::string& Display, const TX11Window& Upper, const TX11Window& Lower) {
  const int upper = StackingIndex(Display, std::stoul(Upper.Id)), lower = StackingIndex(Display, std::stoul(Lower.Id));
  return upper >= 0 && lower >= 0 && upper > lower;
}

TEST_P(StackingOnX11, DialogsStayAboveTheMainWindow) {
  ASSERT_TRUE(StartEditor());
  const auto captions = MenuCaptions(FScreen, FMain);
  ASSERT_GE(captions.size(), 1u) << "no menu bar in " << FMain.Geometry;
  Focus(FMain);
  Keys("ctrl+p");
  ASSERT_TRUE(WaitShown(1, "no options dialog"));
  TX11Window options;
  ASSERT_TRUE(FindWindow(FDisplay, "^Options$", options, 5000));
  EXPECT_EQ(TransientFor(FDisplay, std::stoul(options.Id)), std::stoul(FMain.Id))
      << "the options dialog does not name the main window as its owner";
  // A click on the main window beside the dialog, on its menu bar's end: the dialog stays on top.
  const long besideX = FMain.X + 5, besideY = FMain.Y + FMain.Height / 2;
  ASSERT_FALSE(besideX >= options.X && besideX < options.X + options.Width);
  Click(besideX, besideY);
  std::this_thread::sleep_for(300ms);  // what the click may do, done
  EXPECT_TRUE(PollUntil([&] { return Above(FDisplay, options, FMain); }, 5000))
      << "the main window came over the options dialog";

  // A modal dialog over the main window (the script editor of the custom variables): the main
  // window's menu takes no click, and Escape closes the dialog on top, not the options.
  Focus(FMain);
  Keys("F12");
  ASSERT_TRUE(WaitShown(2, "no script editor"));
  TX11Window script;
  ASSERT_TRUE(FindWindow(FDisplay, "^Script Editor - Custom Variables", script, 5000));
  EXPECT_TRUE(Above(FDisplay, script, FMain));
  Click((captions[0].first + captions[0].second) / 2, FMain.Y + 10);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(FWatcher->ShownWindows(), FBaseline + 2) << "the main window's menu opened under a modal dialog";
  EXPECT_TRUE(Above(FDisplay, script, FMain)) << "the main window came over the modal dialog";
  Activate(script);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(1, "Escape did not close the script editor"));
  TX11Window still;
  EXPECT_TRUE(FindWindow(FDisplay, "^Options$", still, 2000)) << "Escape closed the options dialog";
  Activate(options);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the options dialog stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

// A floating panel that shows while a modal dialog runs (the debug messages, shown by a message a
// script logs as the dialog compiles it) stays behind the dialog and leaves it the keyboard.
TEST_P(StackingOnX11, APanelShownUnderAModalDialogStaysBehindIt) {
  long width = 0, height = 0;
  ASSERT_TRUE(ScreenSize(width, height));
  // The debug messages float over the middle of the screen, where the dialog opens, and were
  // closed when the layout was saved.
  const std::string config = ConfigFile(FProgram);
  std::filesystem::create_directories(config.substr(0, config.rfind('/')));
  std::ofstream(config.substr(0, config.rfind('.')) + "Desktop.layout")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<docking>\n"
         "<embedded layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dpMain\">\n"
         "<item layout=\"Vertical\" align=\"alLeft\" h=\"100\" w=\"300\" id=\"dgLeft\">\n"
         "<item name=\"dpStructure\" align=\"alTop\" h=\"320\" w=\"100\"/>\n"
         "<item name=\"dpInspector\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</item>\n"
         "<item name=\"dpClient\" align=\"alClient\" h=\"100\" w=\"100\"/>\n</embedded>\n"
         "<float>\n<item layout=\"Horizontal\" align=\"alClient\" h=\"100\" w=\"100\" id=\"dgFloat\" pos=\""
      << width / 2 - 400 << "," << height / 2 - 150 << "," << width / 2 + 400 << "," << height / 2 + 350
      << "\" visible=\"0\">\n<item name=\"dpDebugMessages\" align=\"alClient\" h=\"100\" w=\"100\" "
         "visible=\"0\"/>\n</item>\n</float>\n</docking>\n";
  ASSERT_TRUE(StartEditor());
  Activate(FMain);
  Keys("F12");
  ASSERT_TRUE(WaitShown(1, "no script editor"));
  TX11Window script;
  ASSERT_TRUE(FindWindow(FDisplay, "^Script Editor - Custom Variables", script, 5000));
  Activate(script);
  Keys("ctrl+a");
  Xdotool({"type", "--delay", "5",
           "function Logged: Integer; begin OutputDebugString('behind'); Result := 1 end; var Mark: Integer = Logged;"});
  Keys("F9");
  ASSERT_TRUE(WaitShown(2, "the logged message shows no panel"));
  TX11Window panel;
  ASSERT_TRUE(FindWindow(FDisplay, "^Debug Messages$", panel, 5000));
  EXPECT_TRUE(PollUntil([&] { return Above(FDisplay, script, panel); }, 5000))
      << "the debug messages came over the modal dialog";
  // Nor later, once what the show set off is done.
  EXPECT_FALSE(PollUntil([&] { return !Above(FDisplay, script, panel); }, 1000))
      << "the debug messages came over the modal dialog";
  // The keyboard stays with the dialog: Escape closes it, or asks first about the changed script.
  const int shown = FWatcher->ShownWindows();
  Keys("Escape");
  EXPECT_TRUE(PollUntil([&] { return FWatcher->ShownWindows() != shown; }, 5000))
      << "Escape did not reach the modal dialog";
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, StackingOnX11, ::testing::Bool(), Desktops);

}  // namespace
