// A control picked on the palette and placed on the form's background with a click while a control
// is selected, as a designer does it. Bare and under openbox.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"

namespace {

using PaletteOnX11 = EditorOnX11;

// The form's button selected with a click, the palette's first kind (a button) picked, and a click
// on the form's background: a button shows there, in the container under the click.
TEST_P(PaletteOnX11, AControlPickedOnThePaletteIsPlacedOnTheFormsBackground) {
  const std::string project = TempDir() + "/PaletteSkin.zcs5proj";
  WriteEditorTestProject(UTF8ToString(project));
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  Focus(FMain);
  Click(form.Left + TEditorTestProject::ButtonLeft + 5, form.Top + TEditorTestProject::ButtonTop + 5);
  std::string error;
  // Right of the button and the guideline, on the form's background.
  const TArea spot{form.Left + 150, form.Top + 24, form.Left + 170, form.Top + 34};
  ASSERT_TRUE(CaptureScreen(FDisplay, FScreen, error)) << error;
  ASSERT_EQ(Others(FScreen, spot, TEditorTestProject::FormColor), 0) << "the spot is not bare";
  // The palette strip lies under the menu bar and the toolbar: its first kind is 42 to 70 pixels
  // from its left, in the middle of its 40 pixel height.
  Click(FMain.X + 56, FMain.Y + 80);
  Click(form.Left + 150, form.Top + 20);
  EXPECT_TRUE(PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, FScreen, error)) return false;
        return Others(FScreen, spot, TEditorTestProject::FormColor) > spot.Width() * spot.Height() / 2;
      },
      20000))
      << "no control was placed " << error;
  EXPECT_TRUE(FEditor.Running()) << FEditor.Stderr;
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PaletteOnX11, ::testing::Bool(), Desktops);

}  // namespace
