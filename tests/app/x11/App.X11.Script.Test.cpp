// A skin script's effect on the screen: the editor started with a project whose main form's
// loaded script recolours the form's background shows the form in the script's colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/ZephseProcess.h"
#include "app/x11/ScriptedProject.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "vcl/VCL.Forms.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/script/ZSE.Script.Skin.h"

namespace {

// Carries no alpha byte, because Count compares it directly with a captured pixel; FormColor has
// its top byte masked off for the same reason.
constexpr TAlphaColor ScriptColor = 0x1E90FF;

TEST(ZephseScriptX11, TheLoadedScriptsColourShowsOnTheDesignDesktop) {
  std::string skipReason;
  // The server belongs to Desktop, which keeps it for later tests; null means it could not start,
  // with the cause in skipReason.
  TXvfb* server = Desktop(false, skipReason);
  if (!server) GTEST_SKIP() << skipReason;
  const std::string project = TempDir() + "/X11Scripted.zcs5proj";
  ASSERT_TRUE(WriteScriptedProject(UTF8ToString(project)));
  const std::string display = server->Display();
  KnownProfile();
  TZephseProcess zephse;
  ASSERT_TRUE(zephse.Start({project}, {"DISPLAY=" + display, "ZEPHSE_BACKEND=sdl"}, {"WAYLAND_DISPLAY"}));
  TX11Window window;
  if (!FindWindow(display, "^ZEPH Skin Editor - X11Scripted\\.zcs5proj$", window)) {
    const int status = zephse.Wait(0);
    FAIL() << "no editor window; zephse ended with " << status << ": " << zephse.Stderr;
  }

  TXwdImage image;
  std::string error;
  long scripted = 0, stored = 0;
  const auto Count = [&] {
    // Each poll counts afresh; sums carried over from earlier captures could reach the threshold
    // with a few stray pixels.
    scripted = stored = 0;
    for (long y = window.Y; y < window.Y + window.Height; ++y)
      for (long x = window.X; x < window.X + window.Width; ++x) {
        const uint32_t pixel = image.Pixel(static_cast<int>(x), static_cast<int>(y));
        scripted += pixel == ScriptColor;
        stored += pixel == (TEditorTestProject::FormColor & 0xFFFFFF);
      }
    // At least a tenth of the form's fill.
    return scripted >= 2000;
  };
  // Count reads image, so it runs only after a successful capture. Both counters then describe the
  // last capture, the one saved and checked below.
  const bool found = PollUntil([&] { return CaptureScreen(display, image, error) && Count(); }, 20000);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_TRUE(SavePpm(image, "app-x11-script.ppm"));
  EXPECT_TRUE(found) << scripted << " pixels of the script's colour in " << window.Geometry;
  // The form's fill is 200 x 100, or 20000 pixels, so this tolerates under a hundredth of it; a
  // form only partly recoloured fails even with 2000 scripted pixels.
  EXPECT_LT(stored, 200) << "the stored colour still shows";

  ASSERT_TRUE(RequestClose(display, std::stoul(window.Id)));
  // An editor that showed the colour but ended with an error on closing still fails here.
  EXPECT_EQ(zephse.Wait(), 0) << zephse.Stderr;
}

}  // namespace
