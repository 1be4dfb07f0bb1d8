// The error box a start with a project that cannot be opened shows, bare and under openbox: named
// after the program, with its text wrapped inside the box rather than cut at its edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app/x11/EditorOnX11.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"

namespace {

using ErrorBoxOnX11 = EditorOnX11;

TEST_P(ErrorBoxOnX11, AProjectThatCannotBeOpenedIsReportedInANamedBoxThatWrapsItsText) {
  KnownProfile(FProgram);
  FEditor.Program = FProgram;
  // Words enough that the file's name alone is wider than the box.
  const std::string project =
      TempDir() + "/a project that is not there at all, named with words enough to fill a line.zcs5proj";
  ASSERT_TRUE(FEditor.Start({project}, {"DISPLAY=" + FDisplay, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  FWatcher = std::make_unique<TX11Watcher>(FDisplay);
  TX11Window box;
  ASSERT_TRUE(FindStayingWindow(FDisplay, "^ZEPH Skin Editor$", box, 30000))
      << "no error box named after the program" << FEditor.Stderr;
  int rows = 0;
  TXwdImage screen;
  // The message's first line takes two rows at least, the error's text one more.
  EXPECT_TRUE(PollUntil(
      [&] {
        std::string error;
        return CaptureScreen(FDisplay, screen, error) && (rows = TextRows(screen, box)) >= 3;
      },
      10000))
      << rows << " rows of text in the box at " << box.Geometry << ": see app-x11-error-box.ppm";
  SavePpm(screen, "app-x11-error-box.ppm");
  Focus(box);
  Keys("Return");
  ASSERT_TRUE(FindWindow(FDisplay, "^ZEPH Skin Editor - ", FMain)) << "no editor window after the box";
  ASSERT_TRUE(CloseEditor());
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ErrorBoxOnX11, ::testing::Bool(), Desktops);

}  // namespace
