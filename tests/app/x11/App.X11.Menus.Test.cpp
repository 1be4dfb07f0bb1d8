// The editor's menus as a user meets them on a real display, bare and under openbox: every menu
// of the main window and of the dialogs its commands open shows a window of its own listing its
// items, and Escape closes it. One editor walks them all and lists what it opened, so that a menu
// that shows nothing fails by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

namespace {

class MenusOnX11 : public EditorOnX11 {
 protected:
  // The program's windows on the screen.
  std::set<std::string> Windows() {
    std::string ids;
    std::set<std::string> out;
    if (RunX11Tool(FDisplay, {"xdotool", "search", "--onlyvisible", "--classname", "zephse"}, &ids) != 0) return out;
    std::istringstream list(ids);
    for (std::string id; std::getline(list, id);)
      if (!id.empty()) out.insert(id);
    return out;
  }

  // The rows of text Window shows: bands of ink at least 5 pixels high against the colour most
  // of the window has.
  int TextRows(const TX11Window& Window) {
    TXwdImage screen;
    std::string error;
    if (!CaptureScreen(FDisplay, screen, error)) return -1;
    const long left = std::max(0L, Window.X), right = std::min<long>(screen.Width, Window.X + Window.Width);
    const long top = std::max(0L, Window.Y), bottom = std::min<long>(screen.Height, Window.Y + Window.Height);
    std::map<uint32_t, long> counts;
    for (long y = top; y < bottom; ++y)
      for (long x = left; x < right; ++x) ++counts[screen.Pixel(static_cast<int>(x), static_cast<int>(y))];
    if (counts.empty()) return 0;
    const uint32_t paper =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto inked = [&](long Y) {
      for (long x = left + 4; x < right - 4; ++x) {
        const uint32_t p = screen.Pixel(static_cast<int>(x), static_cast<int>(Y));
        int difference = 0;
        for (int shift : {0, 8, 16}) difference += std::abs(int(p >> shift & 0xFF) - int(paper >> shift & 0xFF));
        if (difference > 200) return true;
      }
      return false;
    };
    int rows = 0;
    long from = -1;
    for (long y = top + 2; y <= bottom - 2; ++y) {
      const bool ink = y < bottom - 2 && inked(y);
      if (ink && from < 0) from = y;
      if (!ink && from >= 0) {
        rows += y - from >= 5;
        from = -1;
      }
    }
    return rows;
  }

  // Opens a menu through Open: a new window of the program must show at least Items rows of
  // text, and Escape must close it again. What names it in the list of menus opened.
  bool Walk(const std::string& What, const std::function<void()>& Open, int Items = 2) {
    const std::set<std::string> before = Windows();
    Open();
    TX11Window menu;
    const bool shown = PollUntil(
        [&] {
          for (const std::string& id : Windows())
            if (!before.count(id)) {
              menu.Id = id;
              return ReadGeometry(FDisplay, menu);
            }
          return false;
        },
        10000);
    if (!shown) return Failed(What + ": no menu window");
    int rows = 0;
    PollUntil([&] { return (rows = TextRows(menu)) >= Items; }, 5000);
    FOpened += "  " + What + ": " + std::to_string(rows) + " rows of text, " + std::to_string(menu.Width) + " x " +
               std::to_string(menu.Height) + "\n";
    EXPECT_GE(rows, Items) << What << " lists too few items";
    Keys("Escape");
    return PollUntil([&] { return !Windows().count(menu.Id); }, 10000) || Failed(What + ": Escape leaves it open");
  }

  // Opens a dialog by Keys from the main window and waits for the window named Title.
  bool OpenDialog(const std::string& Keys, const std::string& Title, TX11Window& Dialog) {
    Focus(FMain);
    this->Keys(Keys);
    return FindWindow(FDisplay, Title, Dialog, 20000) || Failed(Keys + ": no dialog " + Title);
  }
  // Closes Dialog with Escape and waits until only the main window is left.
  bool CloseDialog(const TX11Window& Dialog) {
    Focus(Dialog);
    Keys("Escape");
    return WaitShown(0, "a dialog stays");
  }
  void RightClick(long X, long Y) { Xdotool({"mousemove", std::to_string(X), std::to_string(Y), "click", "3"}); }

  std::string FOpened;
};

TEST_P(MenusOnX11, EveryMenuShowsItsItemsAndEscapeClosesIt) {
  ASSERT_TRUE(StartEditor());
  const long x0 = FMain.X, y0 = FMain.Y;
  // The menu bar, the toolbar (40 high) and the palette (40 high) across the top, then the dock
  // site: the structure and inspector panels on the left, the desktop beside them.
  const auto captions = MenuCaptions(FScreen, FMain);
  ASSERT_GE(captions.size(), 5u) << "no menu bar in " << FMain.Geometry;
  // The help menu lists Help only when the help file is there.
  const std::pair<const char*, int> menus[] = {{"File", 8}, {"Project", 8}, {"Desktop", 4}, {"Windows", 6}, {"?", 1}};
  Focus(FMain);
  for (size_t i = 0; i < 5; ++i)
    ASSERT_TRUE(Walk(std::string("main menu ") + menus[i].first,
                     [&] { Click((captions[i].first + captions[i].second) / 2, y0 + 10); }, menus[i].second));
  // Alt pressed and released alone opens the bar's first menu from an edit, the structure's
  // search box. From the structure tree Alt belongs to the design desktop: no menu opens, and the
  // next shortcut reaches the window (an open menu would take the keys), the options dialog
  // opening.
  ASSERT_TRUE(Walk("main menu by Alt from the structure search box", [&] {
    Click(x0 + 100, y0 + 163);
    Keys("alt");
  }));
  Click(x0 + 60, y0 + 230);
  Keys("alt");
  Keys("ctrl+p");
  TX11Window options;
  ASSERT_TRUE(FindWindow(FDisplay, "^Options$", options, 20000)) << "Alt from the structure tree opened the menu bar";
  ASSERT_TRUE(CloseDialog(options));
  // The palette's more button at its right end.
  ASSERT_TRUE(Walk("palette more menu", [&] { Click(FMain.X + FMain.Width - 13, y0 + 83); }));
  // The element menu of the design desktop, right of the structure and inspector panels, and
  // the guideline commands of the ruler along its top, below the desktop's tabs.
  ASSERT_TRUE(Walk("desktop element menu", [&] { RightClick(x0 + 340, FMain.Y + FMain.Height - 200); }));
  ASSERT_TRUE(Walk("ruler menu", [&] { RightClick(x0 + 420, y0 + 142); }));

  TX11Window dialog;
  // The options dialog's Reset button drops its menu down from its arrow: the page and the
  // profile (the editor hides the reset of all settings).
  ASSERT_TRUE(OpenDialog("ctrl+p", "^Options$", dialog));
  ASSERT_TRUE(Walk("options Reset menu", [&] { Click(dialog.X + 224, dialog.Y + dialog.Height - 21); }));
  ASSERT_TRUE(CloseDialog(dialog));
  // The localizations table: its header offers the languages (five commands), its rows the
  // lines (three).
  ASSERT_TRUE(OpenDialog("F7", "^Localizations$", dialog));
  ASSERT_TRUE(Walk("localizations language menu", [&] { RightClick(dialog.X + 100, dialog.Y + 50); }, 5));
  ASSERT_TRUE(Walk("localizations header menu", [&] { RightClick(dialog.X + 700, dialog.Y + 50); }, 5));
  ASSERT_TRUE(Walk("localizations lines menu", [&] { RightClick(dialog.X + 300, dialog.Y + 250); }, 3));
  ASSERT_TRUE(CloseDialog(dialog));
  // The resource repository: the list's menu and the Add button's kinds.
  ASSERT_TRUE(OpenDialog("F8", "^Resource Repository$", dialog));
  ASSERT_TRUE(Walk("resources menu", [&] { RightClick(dialog.X + 300, dialog.Y + 250); }));
  // The Add button keeps its place above the window's bottom edge.
  ASSERT_TRUE(Walk("resources Add menu", [&] { Click(dialog.X + 58, dialog.Y + dialog.Height - 60); }));
  ASSERT_TRUE(CloseDialog(dialog));
  // The script editor's text.
  ASSERT_TRUE(OpenDialog("F12", "^Script Editor - Custom Variables", dialog));
  ASSERT_TRUE(Walk("script editor menu", [&] { RightClick(dialog.X + dialog.Width / 2, dialog.Y + dialog.Height / 2); }));
  ASSERT_TRUE(CloseDialog(dialog));

  std::cout << "menus opened:\n" << FOpened;
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenusOnX11, ::testing::Bool(), Desktops);

}  // namespace
