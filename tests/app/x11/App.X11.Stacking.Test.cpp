// Windows the editor opens over its main window stay over it, bare and under openbox: an owned
// window names its owner to the desktop and stays above it when the owner is clicked, a modal
// one keeps the owner from taking input, and Escape reaches the window on top.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"

namespace {

using namespace std::chrono_literals;

using StackingOnX11 = EditorOnX11;

// Whether the window Upper lies above the window Lower on the screen.
bool Above(const std::string& Display, const TX11Window& Upper, const TX11Window& Lower) {
  const int upper = StackingIndex(Display, std::stoul(Upper.Id)), lower = StackingIndex(Display, std::stoul(Lower.Id));
  return upper >= 0 && lower >= 0 && upper > lower;
}

TEST_P(StackingOnX11, DialogsStayAboveTheMainWindow) {
  ASSERT_TRUE(StartEditor());
  // The keyboard to a window, as a user's click on its caption gives it.
  auto activate = [&](const TX11Window& Window) {
    if (GetParam())
      Xdotool({"windowactivate", "--sync", Window.Id});
    else
      Focus(Window);
  };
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
  activate(script);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(1, "Escape did not close the script editor"));
  TX11Window still;
  EXPECT_TRUE(FindWindow(FDisplay, "^Options$", still, 2000)) << "Escape closed the options dialog";
  activate(options);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the options dialog stays"));
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, StackingOnX11, ::testing::Bool(), Desktops);

}  // namespace
