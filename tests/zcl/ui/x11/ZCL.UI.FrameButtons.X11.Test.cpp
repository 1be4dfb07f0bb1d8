// The buttons a form asks for on its caption reach the window manager's frame: the functions and
// decorations the window carries in _MOTIF_WM_HINTS. Under a window manager (ZEPHSE_TEST_DESKTOP=
// openbox) the forms keep their framed caption and the manager's actions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../UiTestSupport.h"
#include "os/OS.Windows.h"
#include "support/DisplayLoop.h"
#include "support/Xvfb.h"
#include "support/XvfbBackend.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

namespace {

// _MOTIF_WM_HINTS bits.
constexpr unsigned long HintsFunctions = 1, HintsDecorations = 2;
constexpr unsigned long FuncResize = 2, FuncMove = 4, FuncMinimize = 8, FuncMaximize = 16, FuncClose = 32;
constexpr unsigned long DecorBorder = 2, DecorResizeH = 4, DecorTitle = 8, DecorMenu = 16, DecorMinimize = 32,
                        DecorMaximize = 64;

bool UnderWindowManager() {
  const char* desktop = std::getenv("ZEPHSE_TEST_DESKTOP");
  return desktop && std::string(desktop) == "openbox";
}

// A property of the form's X window as xprop prints it (without its type).
std::string XProperty(TCustomForm* Form, const char* Property) {
  const std::string handle = GetWindowExportHandle(Form->GetHandle());
  if (handle.rfind("x11:", 0) != 0) return {};
  std::string out;
  RunX11Tool(DisplayTestServer().Display(), {"xprop", "-notype", "-id", "0x" + handle.substr(4), Property}, &out);
  return out;
}

// The numbers of a 32-bit property; empty while the window has none.
std::vector<unsigned long> XNumbers(TCustomForm* Form, const char* Property) {
  const std::string text = XProperty(Form, Property);
  std::vector<unsigned long> numbers;
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return numbers;
  const char* p = text.c_str() + equals + 1;
  for (;;) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 0);
    if (end == p) break;
    numbers.push_back(value);
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return numbers;
}

struct TFrameCase {
  const char* Name;
  TCustomForm* Form;
  unsigned long Functions, Decorations;
};

// The language dialog asks for no system buttons, the memo query for a sizing border with only the
// system menu; an ordinary sizable form (as the main window) keeps every button.
TEST(FrameButtonsX11, CaptionButtonsReachTheWindowManager) {
  if (!DisplayTestSkipReason().empty()) GTEST_SKIP() << DisplayTestSkipReason();
  TOwned<TZCLLanguageDialog> language(::Create<TZCLLanguageDialog>(nullptr));
  language->Show();
  TOwned<TZCLMemoQueryDialog> memo(TZCLCustomForm::CreateDialog<TZCLMemoQueryDialog>(nullptr));
  memo->Prepare(u"Notes", u"text", nullptr);
  memo->Show();
  TOwned<TForm> main(TCustomForm::CreateNew<TForm>(nullptr));
  main->SetCaption(u"Main window");
  main->SetBounds(60, 60, 400, 300);
  main->Show();

  const TFrameCase cases[] = {
      {"language dialog", language.get(), FuncMove, DecorBorder | DecorTitle},
      {"memo query", memo.get(), FuncMove | FuncResize | FuncClose,
       DecorBorder | DecorResizeH | DecorTitle | DecorMenu},
      {"main window", main.get(), FuncMove | FuncResize | FuncClose | FuncMinimize | FuncMaximize,
       DecorBorder | DecorResizeH | DecorTitle | DecorMenu | DecorMinimize | DecorMaximize},
  };
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<unsigned long> expected = {HintsFunctions | HintsDecorations, c.Functions, c.Decorations, 0, 0};
    std::vector<unsigned long> hints;
    PumpUntil([&] { return (hints = XNumbers(c.Form, "_MOTIF_WM_HINTS")) == expected; });
    EXPECT_EQ(hints, expected);
  }

  // Changed icons make the window anew, with the frame hints of the new set.
  main->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  main->Show();
  const std::vector<unsigned long> expected = {
      HintsFunctions | HintsDecorations, FuncMove | FuncResize | FuncClose | FuncMinimize,
      DecorBorder | DecorResizeH | DecorTitle | DecorMenu | DecorMinimize, 0, 0};
  std::vector<unsigned long> hints;
  PumpUntil([&] { return (hints = XNumbers(main.get(), "_MOTIF_WM_HINTS")) == expected; });
  EXPECT_EQ(hints, expected);
  main->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  main->Show();

  if (!UnderWindowManager()) return;
  // The manager still frames every one with its caption, and lets the main window be closed,
  // minimized and maximized.
  for (const TFrameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<unsigned long> extents;
    PumpUntil([&] { return (extents = XNumbers(c.Form, "_NET_FRAME_EXTENTS")).size() == 4 && extents[2] > 0; });
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_GT(extents[2], 0u) << "no title bar";
  }
  std::string actions;
  PumpUntil([&] {
    actions = XProperty(main.get(), "_NET_WM_ALLOWED_ACTIONS");
    return actions.find("_NET_WM_ACTION_MAXIMIZE_HORZ") != std::string::npos;
  });
  for (const char* action :
       {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_RESIZE"})
    EXPECT_NE(actions.find(action), std::string::npos) << action << " in " << actions;
}

}  // namespace
