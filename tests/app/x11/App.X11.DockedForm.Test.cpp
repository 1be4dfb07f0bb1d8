// A child form docked into its dock site by "Dock Children", as the editor shows it on a real
// screen, bare and under openbox: the form shows inside the site and a click on its button selects
// the button.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ScriptedProject.h"
#include "app/x11/ZephseOnX11.h"
#include "support/TestSupport.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Helpers.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

using DockedFormOnX11 = EditorOnX11;

// The child form: the size its layout asks for, its colour and its button (skin pixels).
constexpr Integer ChildWidth = 140, ChildHeight = 100, KnobLeft = 40, KnobTop = 35, KnobWidth = 60, KnobHeight = 30;
constexpr uint32_t ChildColor = 0xFF1E90FF;

// The editor's test project with a child form "Drawer" of the main form, filled with ChildColor and
// holding the button "Knob", and a dock site at the main form's right that takes Drawer by default.
void WriteDockProject(const String& FileName) {
  const bool written = WriteEditedTestProject(FileName, [](TZSEMainScene*) {
    auto* background = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"Background"));
    if (!background) return false;
    // Laid out on the desktop at the least size its layout asks for, the main form keeps its own.
    background->GetSizeMinimal()->SetValue(TSize(TEditorTestProject::FormWidth, TEditorTestProject::FormHeight));
    // As the forms dialog makes one: a visible scene under the main form, with a client container.
    TZSEScene* drawer = TZEPHSEFormsHelper::CreateForm(u"Drawer");
    drawer->GetInitialSize()->SetValue(TSize(ChildWidth, ChildHeight));
    auto* client = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"DrawerClient"));
    if (!client) return false;
    client->GetColor()->SetValue(ChildColor);
    // The size the form's layout asks for is the size of the site that holds it.
    client->GetSizeMinimal()->SetValue(TSize(ChildWidth, ChildHeight));
    auto* knob = Create<TZSEButton>(nullptr);
    knob->SetName(u"Knob");
    knob->GetPlaceInfo()->SetAnchors({akLeft, akTop});
    knob->GetPlaceInfo()->GetMargins()->SetValue(TRect(KnobLeft, KnobTop, 0, 0));
    knob->GetPlaceInfo()->GetSize()->SetValue(TSize(KnobWidth, KnobHeight));
    knob->SetParent(client);
    auto* site = Create<TZSELayoutDockSite>();
    site->SetName(u"Site");
    site->SetAlignment(laRight);
    site->SetParent(background);
    site->GetAllowedForms()->Add(drawer);
    site->GetAllowedForms()->SetDefault(drawer);
    return true;
  });
  if (!written) throw std::runtime_error("the dock project could not be written");
}

// Pixels other than Color in the 9 x 9 square around (X, Y): a sizing point of the selection
// frame on a corner of a control drawn in nothing but the form's colour.
long Marks(const TXwdImage& Screen, long X, long Y, uint32_t Color) {
  return Others(Screen, TArea{X - 4, Y - 4, X + 5, Y + 5}, Color);
}

// "Dock Children" docks Drawer into the main form's site, where it shows, and a click on its
// button there selects that button, at 100 % and at 200 %: the selection frame moves onto it
// from the main form's button, and the inspector shows a button of that size, as it did for the
// main form's button.
TEST_P(DockedFormOnX11, AClickOnADockedFormsButtonSelectsIt) {
  const std::string project = TempDir() + "/Docked.zcs5proj";
  WriteDockProject(UTF8ToString(project));
  ASSERT_TRUE(StartEditor(false, project));
  TArea form;
  ASSERT_TRUE(FormShows(FDisplay, FMain, TEditorTestProject::FormColor, form)) << "the form does not show";
  std::string error;
  auto capture = [&] { return CaptureScreen(FDisplay, FScreen, error); };
  // The tool strip under the desktop starts where the desktop area does, 305 pixels into the
  // window; "Dock Children" lies 496 to 606 pixels along it.
  Click(FMain.X + 856, FMain.Y + FMain.Height - 28);
  // The inspector's value column, its first rows (the sizes, then what a button's class sets).
  const TArea values{FMain.X + 150, FMain.Y + 540, FMain.X + 275, FMain.Y + 720};
  for (int zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    if (zoom != 100) {
      Click(FMain.X + FMain.Width - 50, FMain.Y + FMain.Height - 28);
      Keys("ctrl+a");
      Xdotool({"type", "--delay", "25", std::to_string(zoom) + "%"});
      Keys("Return");
    }
    // Docked: Drawer as wide as its layout asks, along the main form's right edge and over its
    // height.
    TArea main, child;
    const bool docked = PollUntil(
        [&] {
          if (!capture()) return false;
          main = ColorBox(FScreen, FMain, TEditorTestProject::FormColor);
          child = ColorBox(FScreen, FMain, ChildColor);
          return std::labs(child.Right - main.Left - TEditorTestProject::FormWidth * zoom / 100) <= 2 &&
                 std::labs(child.Width() - ChildWidth * zoom / 100) <= 2 && child.Left == main.Right &&
                 child.Top == main.Top && child.Bottom == main.Bottom;
        },
        20000);
    if (!docked) SavePpm(FScreen, "app-x11-docked-form.ppm");
    ASSERT_TRUE(docked) << "Drawer does not show in its site; see app-x11-docked-form.ppm";
    const long playX = main.Left + TEditorTestProject::ButtonLeft * zoom / 100;
    const long playY = main.Top + TEditorTestProject::ButtonTop * zoom / 100;
    const long knobX = child.Left + KnobLeft * zoom / 100, knobY = child.Top + KnobTop * zoom / 100;
    // The main form's button first: its frame, and the inspector as it shows a button.
    Click(playX + 15, playY + 15);
    ASSERT_TRUE(PollUntil([&] { return capture() && Marks(FScreen, playX, playY, TEditorTestProject::FormColor) > 10; },
                          20000))
        << "the main form's button shows no selection";
    std::vector<uint32_t> button, knob;
    ASSERT_TRUE(SettledPixels(FDisplay, {values}, button));
    Click(knobX + 15, knobY + 15);
    const bool selected = PollUntil(
        [&] {
          return capture() && Marks(FScreen, knobX, knobY, ChildColor) > 10 &&
                 Marks(FScreen, playX, playY, TEditorTestProject::FormColor) == 0;
        },
        20000);
    if (!selected) SavePpm(FScreen, "app-x11-docked-click.ppm");
    ASSERT_TRUE(selected) << "the docked form's button is not selected; see app-x11-docked-click.ppm";
    ASSERT_TRUE(SettledPixels(FDisplay, {values}, knob, 30000, &FScreen));
    if (knob != button) SavePpm(FScreen, "app-x11-docked-inspector.ppm");
    EXPECT_EQ(knob, button) << "the inspector does not show a button; see app-x11-docked-inspector.ppm";
  }
  ExpectNoXErrors(FEditor.Stderr);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DockedFormOnX11, ::testing::Bool(), Desktops);

}  // namespace
