// The structure tree of the editor on a private X server, driven as a user drives it: a control
// dragged onto a panel's row goes into the panel. Bare and under openbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ScriptedProject.h"
#include "app/x11/X11Desktop.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "vcl/VCL.Forms.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

using StructureOnX11 = EditorOnX11;

constexpr uint32_t BoxColor = 0xFF1E90FF, ChipColor = 0xFFFF8C00;

// The editor's test project with two panels on its background, after its button: "Box", and
// "Chip" left of it, overlapping it by 30 pixels.
void WritePanelsProject(const String& FileName) {
  const bool written = WriteEditedTestProject(FileName, [](TZSEMainScene*) {
    auto* background = dynamic_cast<TZSECustomVisualItem*>(SkinManager()->FindObject(u"Background"));
    if (!background) return false;
    auto add = [&](const Char* Name, TAlphaColor Color, TRect Place) {
      auto* panel = Create<TZSEPanel>(nullptr);
      panel->SetName(Name);
      panel->SetColor(Color);
      panel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
      panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(Place.Left, Place.Top, 0, 0));
      panel->GetPlaceInfo()->GetSize()->SetValue(TSize(Place.Right, Place.Bottom));
      panel->SetParent(background);
    };
    add(u"Box", BoxColor, TRect(150, 40, 120, 80));
    add(u"Chip", ChipColor, TRect(120, 60, 60, 30));
    return true;
  });
  if (!written) throw std::runtime_error("the panels project could not be written");
}

// Chip dragged in the structure tree onto the right part of Box's row: while the button is down
// the tree marks the drop "into" Box (a line under Box's row, indented past its text), and once
// dropped, Chip, now Box's child, shows only inside Box: the part beyond Box's left edge is cut,
// on the drop's repaint, on a later one and at 200 % alike.
TEST_P(StructureOnX11, AControlDroppedIntoAPanelShowsOnlyInsideIt) {
  const std::string project = TempDir() + "/Panels.zcs5proj";
  WritePanelsProject(UTF8ToString(project));
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  std::string error;
  TXwdImage screen;
  // The panels as the form shows them (the inspector beside it shows a selected one's colour).
  const TX11Window onForm{"", "", form.Left, form.Top, form.Width(), form.Height()};
  TArea box, chip;
  auto take = [&] {
    if (!CaptureScreen(FDisplay, screen, error)) return false;
    box = ColorBox(screen, onForm, BoxColor);
    chip = ColorBox(screen, onForm, ChipColor);
    return box.Width() > 0 && chip.Width() > 0;
  };
  ASSERT_TRUE(PollUntil([&] { return take() && chip.Left < box.Left; }, 20000)) << "Chip does not show left of Box";
  // The tree's rows (22 high) below its tabs and search box: the main form, then, unfolded, its
  // background, and the background's button, Box and Chip.
  const long row0 = FMain.Y + 210;
  auto rowY = [&](int Row) { return row0 + 22 * Row; };
  Focus(FMain);
  Click(FMain.X + 16, rowY(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Click(FMain.X + 31, rowY(1));
  // Dark pixels along the bottom edge of Box's row, right of its text's start.
  auto marked = [&] {
    int dark = 0;
    for (long y = rowY(3) + 9; y <= rowY(3) + 13; ++y)
      for (long x = FMain.X + 160; x < FMain.X + 280; ++x) {
        const uint32_t p = screen.Pixel(int(x), int(y));
        dark += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 150;
      }
    return dark >= 100;
  };
  // Both unfolded: below Chip's row the template's three other forms, the last in row 7.
  auto ink = [&](int Row) {
    int dark = 0;
    for (long y = rowY(Row) - 6; y <= rowY(Row) + 6; ++y)
      for (long x = FMain.X + 45; x < FMain.X + 90; ++x) {
        const uint32_t p = screen.Pixel(int(x), int(y));
        dark += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 300;
      }
    return dark >= 10;
  };
  ASSERT_TRUE(PollUntil([&] { return take() && ink(7) && !marked(); }, 20000)) << "the tree does not unfold " << error;
  // From Chip's text up to the middle of Box's row, right of its text, at a hand's pace.
  std::vector<std::string> args{"mousemove", std::to_string(FMain.X + 100), std::to_string(rowY(4)), "mousedown", "1"};
  for (long y = rowY(4) + 2; y >= rowY(3); y -= 4)
    for (const std::string& a : {std::string("sleep"), std::string("0.1"), std::string("mousemove"),
                                 std::to_string(FMain.X + 250), std::to_string(y)})
      args.push_back(a);
  Xdotool(args);
  const bool mark = PollUntil([&] { return CaptureScreen(FDisplay, screen, error) && marked(); }, 20000);
  if (!mark) SavePpm(screen, "app-x11-structure-into-mark.ppm");
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(mark) << "no mark of a drop into Box; see app-x11-structure-into-mark.ppm";
  const bool cut = PollUntil([&] { return take() && chip.Left >= box.Left; }, 20000);
  if (!cut) SavePpm(screen, "app-x11-structure-into-panel.ppm");
  EXPECT_TRUE(cut) << "Chip shows beyond Box's left edge (" << chip.Left << " < " << box.Left
                   << "); see app-x11-structure-into-panel.ppm";
  // Another repaint: the background clicked, right of both panels, selected in their stead.
  Click(form.Left + form.Width() - 20, form.Bottom - 20);
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(SettledPixels(FDisplay, {{form.Left, form.Top, form.Right, form.Bottom}}, pixels, 30000, &screen));
  box = ColorBox(screen, onForm, BoxColor);
  chip = ColorBox(screen, onForm, ChipColor);
  EXPECT_TRUE(chip.Width() > 0 && chip.Left >= box.Left) << "after the repaint Chip spans " << chip.Left << " to "
                                                         << chip.Right << ", Box " << box.Left << " to " << box.Right;
  // At 200 % the form, twice the size, cuts Chip at Box's edge alike.
  const long boxWidth = box.Width();
  Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
  Keys("ctrl+a");
  Xdotool({"type", "--delay", "25", "200%"});
  Keys("Return");
  const TX11Window desktop{"", "", form.Left, form.Top, FMain.X + FMain.Width - form.Left,
                           FMain.Y + FMain.Height - 60 - form.Top};
  const bool zoomed = PollUntil(
      [&] {
        if (!CaptureScreen(FDisplay, screen, error)) return false;
        box = ColorBox(screen, desktop, BoxColor);
        chip = ColorBox(screen, desktop, ChipColor);
        return std::labs(box.Width() - 2 * boxWidth) <= 2 && chip.Width() > 0;
      },
      20000);
  EXPECT_TRUE(zoomed) << "Box is " << box.Width() << " wide at 200 %, " << boxWidth << " at 100 %";
  EXPECT_GE(chip.Left, box.Left) << "at 200 % Chip spans " << chip.Left << " to " << chip.Right << ", Box "
                                 << box.Left << " to " << box.Right;
  // The skin was edited: closing would ask to save it; the fixture ends the editor.
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, StructureOnX11, ::testing::Bool(), Desktops);

}  // namespace
