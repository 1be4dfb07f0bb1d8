// The editor on a private X server, driven as a user drives it: clicks and keys through xdotool,
// windows counted on the screen. Each case runs without a window manager and under openbox.
// Menus and dialogs opened and closed in quick succession once ended the program with an X
// error; a lost display must not lose the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ZephseProcess.h"
#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

namespace {

using namespace std::chrono_literals;

TEST_P(EditorOnX11, FirstStartAsksTheLanguageAndKeepsTheSettings) {
  ASSERT_TRUE(StartEditor(true));
  ASSERT_TRUE(CloseEditor());
  EXPECT_TRUE(FileHasText(ConfigFile(FProgram), "[SkinEditor]"));
  ExpectNoXErrors(FEditor.Stderr);
}

// Each menu of the bar opened by a click and closed by a click beside it, the File menu sixty
// times at a user's pace.
TEST_P(EditorOnX11, MenusOpenAndCloseByMouse) {
  ASSERT_TRUE(StartEditor());
  const auto captions = MenuCaptions(FScreen, FMain);
  ASSERT_GE(captions.size(), 5u) << "no menu bar in " << FMain.Geometry;
  const long y = FMain.Y + 10, beside = captions[4].second + 150;
  for (size_t menu = 0; menu < 5; ++menu) {
    const long x = (captions[menu].first + captions[menu].second) / 2;
    const int openings = menu == 0 ? 60 : 5;
    for (int i = 0; i < openings; ++i) {
      Click(x, y);
      ASSERT_TRUE(WaitShown(1, "menu " + std::to_string(menu) + " did not open at opening " + std::to_string(i + 1)));
      std::this_thread::sleep_for(100ms + 50ms * (i % 4));
      Click(beside, y);
      ASSERT_TRUE(WaitShown(0, "menu " + std::to_string(menu) + " did not close at opening " + std::to_string(i + 1)));
    }
  }
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

struct TDialog {
  const char* Keys;
  const char* Title;  // a regular expression; empty for a message box, named like the program
  bool Ok;            // Enter takes the dialog's default button, at no cost
};

// The dialogs behind the main window's shortcuts, opened and closed with Escape (and with Enter
// where that changes nothing), the options dialog twenty times in a row.
TEST_P(EditorOnX11, DialogsOpenAndCloseFromTheirShortcuts) {
  ASSERT_TRUE(StartEditor());
  const TDialog dialogs[] = {
      {"ctrl+p", "^Options$", true},
      {"F4", "^Options$", true},  // the project's description
      {"F7", "^Localizations$", false},
      {"F10", "^Custom Providers$", false},
      {"F12", "^Script Editor - Custom Variables", false},
      {"F8", "^Resource Repository$", false},
      {"F11", "^Forms$", false},
      {"ctrl+o", "^Open$", false},
      {"ctrl+shift+s", "^Save As$", false},
      {"F9", "^Save As$", false},  // a project never saved is built to a file asked for
      {"ctrl+shift+F9", "^Save As$", false},
      {"ctrl+F9", "", true},  // no player to run the skin in: a message says so
  };
  auto round = [&](const TDialog& Dialog, const char* Close, int Number) {
    const std::string what = std::string(Dialog.Keys) + " then " + Close + " (" + std::to_string(Number) + ")";
    Focus(FMain);
    Keys(Dialog.Keys);
    if (!WaitShown(1, what + ": no dialog")) return false;
    TX11Window dialog;
    if (*Dialog.Title && !FindWindow(FDisplay, Dialog.Title, dialog, 5000)) return Failed(what + ": not the dialog");
    Keys(Close);
    return WaitShown(0, what + ": the dialog stays");
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(round(dialogs[0], "Escape", i + 1));
  for (const TDialog& dialog : dialogs) {
    ASSERT_TRUE(round(dialog, "Escape", 1));
    if (dialog.Ok) ASSERT_TRUE(round(dialog, "Return", 1));
  }
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, EditorOnX11, ::testing::Bool(), Desktops);

// The X server goes away under the editor: it ends, but saves its settings first.
TEST(EditorOnX11LostDisplay, SavesTheSettingsAndEnds) {
  TXvfb server;
  std::string error;
  if (!server.Start(error)) GTEST_SKIP() << "Xvfb cannot start: " << error;
  const std::string program = CopyProgram(TempDir() + "/editor");
  KnownProfile(program);
  ASSERT_FALSE(FileHasText(ConfigFile(program), "Zoom="));
  TZephseProcess editor;
  editor.Program = program;
  ASSERT_TRUE(editor.Start({}, {"DISPLAY=" + server.Display(), "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  TX11Window window;
  ASSERT_TRUE(FindWindow(server.Display(), "^ZEPH Skin Editor - ", window)) << editor.Stderr;
  server.Stop();
  EXPECT_EQ(editor.Wait(), 1) << editor.Stderr;
  EXPECT_NE(editor.Stderr.find("zephse: the connection to the display was lost"), std::string::npos) << editor.Stderr;
  EXPECT_TRUE(FileHasText(ConfigFile(program), "Zoom="));
}

}  // namespace
