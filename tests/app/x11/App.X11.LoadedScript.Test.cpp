// The main form's loaded script as a designer writes it, bare and under openbox: reached through
// the structure tree and the inspector's Events tab, typed into the script editor, saved with the
// project, and run by the desktop's preview when the project opens again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

class LoadedScriptOnX11 : public EditorOnX11 {
 protected:
  // A program folder of the test's own: a first start's layout, whatever earlier tests left in
  // the shared one's profile, and no skin settings yet.
  void SetUp() override {
    EditorOnX11::SetUp();
    if (FProgram.empty()) return;  // skipped
    UseOwnProgramFolder("loaded-script");
  }
  std::filesystem::path SkinSettingsFolder() const {
    return std::filesystem::path(FProgram).parent_path() / "Profile" / "Skins";
  }

  bool StartWithProject() {
    if (!StartEditor(false, FProject)) return false;
    if (!FormShows(FDisplay, FMain, TEditorTestProject::FormColor, FForm)) return Failed("the form does not show");
    return true;
  }

  // Selects the main form in the structure tree (its first row) and shows the inspector's events
  // (the layout of a first start on this screen).
  void ShowMainFormsEvents() {
    Focus(FMain);
    Click(FMain.X + 90, FMain.Y + 210);
    Click(FMain.X + 136, FMain.Y + 460);
  }

  // How a user opens a row's editor.
  enum TOpening { ByButton, ByDoubleClick, ByEnter };

  // Opens the loaded script's editor from the row "OnLoaded", the only event of the main form: its
  // "..." button at the row's right end, shown once the row is selected, a double-click, or Enter
  // on the selected row.
  bool OpenLoadedScript(TOpening How, TX11Window& Editor) {
    ShowMainFormsEvents();
    const long rowY = FMain.Y + 538;
    switch (How) {
      case ByButton:
        Click(FMain.X + 220, rowY);
        Click(FMain.X + 283, rowY);
        break;
      case ByDoubleClick:
        Xdotool({"mousemove", std::to_string(FMain.X + 60), std::to_string(rowY), "click", "--repeat", "2", "1"});
        break;
      case ByEnter:
        Click(FMain.X + 60, rowY);
        Keys("Return");
        break;
    }
    if (!WaitShown(1, "the row opens nothing")) return false;
    if (!FindWindow(FDisplay, "^Script Editor - OnLoaded$", Editor, 5000))
      return Failed("not the loaded script's editor");
    Focus(Editor);
    return true;
  }

  void Type(const std::string& Text) { Xdotool({"type", "--delay", "40", Text}); }

  // The button's pixels on the screen, once they stay the same for a while, with the pointer away.
  bool ButtonPixels(std::vector<uint32_t>& Pixels) {
    Xdotool({"mousemove", std::to_string(FMain.X + FMain.Width - 20), std::to_string(FMain.Y + FMain.Height / 2)});
    const TArea button{FForm.Left + TEditorTestProject::ButtonLeft, FForm.Top + TEditorTestProject::ButtonTop,
                       FForm.Left + TEditorTestProject::ButtonLeft + TEditorTestProject::ButtonWidth,
                       FForm.Top + TEditorTestProject::ButtonTop + TEditorTestProject::ButtonHeight};
    return SettledPixels(FDisplay, {button}, Pixels, 20000, &FScreen);
  }

  // The pixels of a caption's ink: dark on the form's green.
  static int Ink(const std::vector<uint32_t>& Pixels) {
    int ink = 0;
    for (uint32_t p : Pixels) ink += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 64;
    return ink;
  }

  // The skins' settings files in the program's profile that hold Text.
  std::vector<std::string> SettingsWith(const std::string& Text) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(SkinSettingsFolder(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".ini" && FileHasText(it->path().string(), Text))
        found.push_back(it->path().string());
    return found;
  }

  std::string FProject = TempDir() + "/LoadedScript.zcs5proj";
  TArea FForm;
};

// The row "OnLoaded" of the main form serves its script: the "..." button, a double-click and
// Enter each open the script editor on it, which Escape closes again.
TEST_P(LoadedScriptOnX11, TheInspectorOpensTheLoadedScript) {
  WriteEditorTestProject(UTF8ToString(FProject));
  ASSERT_TRUE(StartWithProject());
  const std::pair<TOpening, const char*> openings[] = {
      {ByButton, "the button"}, {ByDoubleClick, "a double-click"}, {ByEnter, "Enter"}};
  for (const auto& [how, name] : openings) {
    SCOPED_TRACE(name);
    TX11Window editor;
    ASSERT_TRUE(OpenLoadedScript(how, editor));
    Keys("Escape");
    ASSERT_TRUE(WaitShown(0, "the script editor stays"));
  }
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

// A designer writes the loaded script through the inspector (with the completion offering a
// component's members after "L."), saves, and opens the project again: the script captions the
// button it finds and counts its runs in the skin's settings, which the next open reads back.
TEST_P(LoadedScriptOnX11, ALoadedScriptWrittenInTheEditorRunsWhenTheProjectOpens) {
  // The button's caption draws in black on the form's green.
  WriteEditorTestProject(UTF8ToString(FProject), false, TEditorTestProject::FormColor, false, 0xFF000000);
  ASSERT_TRUE(StartWithProject());
  std::vector<uint32_t> bare, captioned;
  ASSERT_TRUE(ButtonPixels(bare)) << "the button does not settle";
  ASSERT_EQ(Ink(bare), 0) << "the button shows a caption before the script gives it one";
  TX11Window editor;
  ASSERT_TRUE(OpenLoadedScript(ByButton, editor));
  Keys("ctrl+a");
  for (const char* line :
       {"procedure Execute(Sender: TComponent);", "var L: TComponent;", "begin", "L := FindObject('Play');"}) {
    Type(line);
    Keys("Return");
  }
  Type("L.");
  ASSERT_TRUE(WaitShown(2, "no completion after \"L.\""));
  Type("Set('Caption', 'Loaded');");
  Keys("Return");
  Type("ConfigSet('Runs', ConfigGet('Runs', 0) + 1);");
  Keys("Return");
  Type("end;");
  Keys("ctrl+Return");
  ASSERT_TRUE(WaitShown(0, "the script editor stays after OK"));
  Focus(FMain);
  Keys("ctrl+s");
  ASSERT_TRUE(PollUntil([&] { return FileHasText(FProject, "ConfigSet('Runs'"); }, 20000))
      << "the project is not saved with the script";
  ASSERT_TRUE(CloseEditor());

  for (const char* runs : {"Runs=1", "Runs=2"}) {
    SCOPED_TRACE(runs);
    ASSERT_TRUE(StartWithProject());
    ASSERT_TRUE(ButtonPixels(captioned));
    if (Ink(captioned) < 20) {
      SavePpm(FScreen, "app-x11-loaded-script.ppm");
      ADD_FAILURE() << "the button shows no caption; see app-x11-loaded-script.ppm";
    }
    ASSERT_TRUE(CloseEditor());
    EXPECT_EQ(SettingsWith(runs).size(), 1u) << "no skin settings with " << runs;
  }
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, LoadedScriptOnX11, ::testing::Bool(), Desktops);

}  // namespace
