// Skin objects go through the display's clipboard: copied in one editor they are offered to every
// program under the editor's own format, and pasted in a second editor they apply there. Bare and
// under openbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ZephseProcess.h"
#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Types.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

using ClipboardOnX11 = EditorOnX11;

// The form's background (a container filling it) copied in one editor and pasted onto the
// background of another editor's form: the second form takes the first one's colour. Between the
// two the clipboard offers the editor's own format, and no text (the format has no text form).
TEST_P(ClipboardOnX11, ASkinObjectCopiedInOneEditorPastesInAnother) {
  constexpr uint32_t OtherColor = 0xFF4169E1;
  const std::string copyProject = TempDir() + "/CopySkin.zcs5proj", pasteProject = TempDir() + "/PasteSkin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(copyProject));
  WriteEditorTestProject(UTF8ToString(pasteProject), false, OtherColor);

  ASSERT_TRUE(StartEditor(false, copyProject));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the first form does not show";
  // Right of the button, inside the background.
  Click(form.Left + form.Width() * 3 / 4, form.Top + form.Height() * 3 / 4);
  Focus(FMain);
  Keys("ctrl+c");
  std::string targets, block;
  ASSERT_TRUE(PollUntil(
      [&] {
        return ReadClipboardTarget(FDisplay, "TARGETS", targets, 2000) &&
               targets.find("ZEPHSE-OBJECT\n") != std::string::npos;
      },
      10000))
      << "the clipboard offers: " << targets << FEditor.Stderr;
  EXPECT_EQ(targets.find("UTF8_STRING\n"), std::string::npos) << targets;
  ASSERT_TRUE(ReadClipboardTarget(FDisplay, "ZEPHSE-OBJECT", block));
  ASSERT_GT(block.size(), 8u);
  EXPECT_EQ(block[0], '\0') << "a plain copy carries no structure";

  // The second editor, from a copy of its own, over the first.
  TZephseProcess second;
  second.Program = CopyProgram(TempDir() + "/editor2");
  second.AlarmSeconds = 600;
  KnownProfile(second.Program);
  ASSERT_TRUE(second.Start({pasteProject}, {"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  TX11Window other;
  ASSERT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - PasteSkin", other)) << second.Stderr;
  Xdotool({"windowraise", other.Id});
  TArea otherForm;
  ASSERT_TRUE(FormShows(FDisplay, other, OtherColor, otherForm)) << "the second form does not show " << second.Stderr;
  Click(otherForm.Left + otherForm.Width() * 3 / 4, otherForm.Top + otherForm.Height() * 3 / 4);
  Focus(other);
  Keys("ctrl+v");
  TArea pasted;
  EXPECT_TRUE(FormShows(FDisplay, other, TEditorTestProject::FormColor, pasted,
                        std::min(otherForm.Width(), otherForm.Height()) - 4))
      << "the pasted colour does not show in the second editor " << second.Stderr;
  EXPECT_TRUE(second.Running()) << second.Stderr;
  ExpectNoXErrors(second.Stderr);
  ExpectNoXErrors(FEditor.Stderr);
}

// The other windows of the editor on the screen than the main window, by id.
std::vector<std::string> OtherWindows(const std::string& Display, const TX11Window& Main) {
  std::string ids;
  RunX11Tool(Display, {"xdotool", "search", "--onlyvisible", "--classname", "zephse"}, &ids);
  std::vector<std::string> others;
  for (size_t start = 0, end; start < ids.size(); start = end + 1) {
    end = ids.find('\n', start);
    if (end == std::string::npos) end = ids.size();
    const std::string id = ids.substr(start, end - start);
    if (!id.empty() && id != Main.Id) others.push_back(id);
  }
  return others;
}

// A button's block pasted onto the form's background brings a link to the button's Action pin,
// which a container has not: that paste reports it. A later paste that fits (the same block onto
// the button) reports nothing of it: the next key's dialog is the next window to show.
TEST_P(ClipboardOnX11, APasteReportsWhatItBrokeAndNoMore) {
  const std::string project = TempDir() + "/LinkedSkin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project), false, TEditorTestProject::FormColor, true);
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  // Left of the guideline that crosses the button.
  const long buttonX = form.Left + TEditorTestProject::ButtonLeft + TEditorTestProject::ButtonWidth / 4;
  const long buttonY = form.Top + TEditorTestProject::ButtonTop + TEditorTestProject::ButtonHeight / 2;
  Click(buttonX, buttonY);
  Focus(FMain);
  Keys("ctrl+c");
  Click(form.Left + form.Width() * 3 / 4, form.Top + form.Height() * 3 / 4);
  Focus(FMain);
  Keys("ctrl+v");
  ASSERT_TRUE(WaitShown(1, "the paste onto the background reported nothing"));
  const std::vector<std::string> report = OtherWindows(FDisplay, FMain);
  ASSERT_EQ(report.size(), 1u);
  TX11Window reportWindow;
  reportWindow.Id = report[0];
  Focus(reportWindow);
  Keys("Escape");
  ASSERT_TRUE(WaitShown(0, "the report stays"));

  Click(buttonX, buttonY);
  Focus(FMain);
  Keys("ctrl+v");
  Keys("F7");
  ASSERT_TRUE(WaitShown(1, "F7 after the fitting paste: no window"));
  TX11Window dialog;
  EXPECT_TRUE(FindWindow(FDisplay, "^Localizations$", dialog, 5000))
      << "the fitting paste reported the links the one before it broke";
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClipboardOnX11, ::testing::Bool(), Desktops);

}  // namespace
