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

struct TArea {
  long Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  long Width() const { return Right - Left; }
  long Height() const { return Bottom - Top; }
};

// The box of the pixels of Color in Window (clipped to the screen).
TArea ColorBox(const TXwdImage& Screen, const TX11Window& Window, uint32_t Color) {
  TArea box;
  for (long y = std::max(0L, Window.Y); y < std::min<long>(Screen.Height, Window.Y + Window.Height); ++y)
    for (long x = std::max(0L, Window.X); x < std::min<long>(Screen.Width, Window.X + Window.Width); ++x)
      if (Screen.Pixel(static_cast<int>(x), static_cast<int>(y)) == (Color & 0xFFFFFF)) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

// The form of Color shows in Window: a box of it at least Min pixels wide and high.
bool FormShows(const std::string& Display, const TX11Window& Window, uint32_t Color, TArea& Box, long Min = 100) {
  return PollUntil(
      [&] {
        TXwdImage screen;
        std::string error;
        if (!CaptureScreen(Display, screen, error)) return false;
        Box = ColorBox(screen, Window, Color);
        return Box.Width() >= Min && Box.Height() >= Min;
      },
      20000);
}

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

INSTANTIATE_TEST_SUITE_P(Desktops, ClipboardOnX11, ::testing::Bool(), Desktops);

}  // namespace
