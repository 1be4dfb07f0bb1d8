// The place of a skin control as the design desktop's dialogs and commands store it, on a real
// screen, bare and under openbox: each command is driven as a user drives it at 100 %, 150 % and
// 200 % zoom, the project is saved, and what the saved project holds is the same at every zoom.
// The places are odd numbers of skin pixels, which 150 % does not scale to whole screen pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/x11/EditorOnX11.h"
#include "app/x11/ScriptedProject.h"
#include "app/x11/ZephseOnX11.h"
#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zephse/main/EditorTestProject.h"
#include "zephse/project/ZEPHSE.Project.Manager.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

using PlacesOnX11 = EditorOnX11;
using P = TEditorTestProject;

// A control of the project: its name and its place (skin pixels, anchored left and top).
struct TPlaced {
  const char* Name;
  Integer Left, Top, Width, Height;
};
// The form (320 x 200, its vertical guideline at 40) holds these on its background, and the
// container Box along its right edge, 41 wide.
constexpr TPlaced Placed{"Placed", 61, 11, 33, 21}, Nudged{"Nudged", 121, 11, 33, 21}, Sized{"Sized", 181, 11, 33, 21},
    Snapped{"Snapped", 17, 91, 15, 21}, Moved{"Moved", 61, 51, 33, 21}, Stretched{"Stretched", 121, 51, 33, 21},
    Cloned{"Cloned", 181, 51, 33, 21}, Adopted{"Adopted", 61, 131, 33, 21}, Copied{"Copied", 121, 131, 33, 21},
    Pasted{"Pasted", 181, 131, 33, 21};
constexpr Integer BoxWidth = 41;

void WritePlacesProject(const String& FileName) {
  const bool written = WriteEditedTestProject(FileName, [](TZSEMainScene*) {
    auto* background = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"Background"));
    if (!background) return false;
    background->GetSizeMinimal()->SetValue(TSize(P::FormWidth, P::FormHeight));
    auto* box = Create<TZSELayoutContainer>();
    box->SetName(u"Box");
    box->SetAlignment(laRight);
    box->GetSizeMinimal()->SetValue(TSize(BoxWidth, BoxWidth));
    box->SetParent(background);
    for (const TPlaced& c : {Placed, Nudged, Sized, Snapped, Moved, Stretched, Cloned, Adopted, Copied, Pasted}) {
      auto* button = Create<TZSEButton>(SkinManager());
      button->SetName(UTF8ToString(c.Name));
      // The copied place is anchored right and bottom, at the same spot.
      const bool copied = std::string(c.Name) == Copied.Name;
      const TRect far(3, 5, P::FormWidth - c.Left - c.Width, P::FormHeight - c.Top - c.Height);
      button->GetPlaceInfo()->SetAnchors(copied ? TAnchors{akRight, akBottom} : TAnchors{akLeft, akTop});
      button->GetPlaceInfo()->GetMargins()->SetValue(copied ? far : TRect(c.Left, c.Top, 0, 0));
      button->GetPlaceInfo()->GetSize()->SetValue(TSize(c.Width, c.Height));
      button->SetParent(background);
    }
    return true;
  });
  if (!written) throw std::runtime_error("the places project could not be written");
}

// What a saved project holds: by control, its parent, anchors (left, top, right, bottom), margins
// and size; the guidelines of the main form as "v<offset>" or "h<offset>", in order.
struct TStored {
  std::map<std::string, std::string> Controls;
  std::string Guidelines;
};

class TStoredReader : public TInterfacedObject, public IZEPHSEProjectOwner {
  ZCL_CLASS(TStoredReader, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHSEProjectOwner)
 public:
  void ProjectSaving(TZSESkinResources*, bool) override {}
  void ProjectLoading() override {}
  void ProjectLoaded(TZSESkinResources* Resources) override {
    TObjectHolder<TZCLXMLDocument> document(Resources->LoadDocument(u"SkinEditor"));
    TZCLXMLNode* guidelines = document->FindNodeByPath({u"SkinEditor", u"view", u"guidelines"});
    for (Integer i = 0; guidelines && i < guidelines->GetCount(); ++i) {
      TZCLXMLNode* form = guidelines->GetNode(i);
      if (form->GetAttributes()->GetValue(u"name") != P::FormName) continue;
      for (Integer j = 0; j < form->GetCount(); ++j) {
        TZCLXMLAttributes* a = form->GetNode(j)->GetAttributes();
        Guidelines += (a->GetValueAsBoolean(u"horizontal", false) ? "h" : "v") +
                      std::to_string(a->GetValueAsInteger(u"offset", 0)) + " ";
      }
    }
  }
  void ProjectFileNameChanged() override {}
  std::string Guidelines;
};

TStored ReadStored(const String& FileName) {
  TStored stored;
  auto* scene = TCustomForm::CreateNew<TZSEMainScene>(nullptr);
  scene->SetName(P::FormName);
  IPtr<TStoredReader> owner(Create<TStoredReader>());
  auto* projects = Create<TZEPHSEProjectManager>(IPtr<IZEPHSEProjectOwner>(owner.get()));
  projects->OpenFile(FileName);
  for (const char* name : {"Placed", "Nudged", "Sized", "Snapped", "Moved", "Stretched", "Cloned", "Cloned1", "Adopted",
                           "Copied", "Pasted"}) {
    auto* c = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(UTF8ToString(name)));
    if (!c) continue;
    TZSEPlaceInfo* info = c->GetPlaceInfo();
    const TAnchors a = info->GetAnchors();
    const TRect m = info->GetMargins()->GetValue();
    const TSize size = info->GetSize()->GetValue();
    stored.Controls[name] = (c->GetParent() ? StringToUTF8(c->GetParent()->GetName()) : std::string("-")) + " " +
                            std::to_string(a.Contains(akLeft)) + std::to_string(a.Contains(akTop)) +
                            std::to_string(a.Contains(akRight)) + std::to_string(a.Contains(akBottom)) + " " +
                            std::to_string(m.Left) + "," + std::to_string(m.Top) + "," + std::to_string(m.Right) + "," +
                            std::to_string(m.Bottom) + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
  }
  stored.Guidelines = owner->Guidelines;
  projects->Close();
  Free(projects);
  SkinManager()->UnloadSkin();
  Free(scene);
  return stored;
}

// The project, at each zoom, driven through the commands below; the saved places compared.
TEST_P(PlacesOnX11, EveryPlaceCommandStoresTheSameAtEveryZoom) {
  struct TRow {
    const char* What;
    const char* Control;  // the row's result; null: the guidelines
    const char* At100;
  };
  // What 100 % stores: the form's background is 320 x 200, so a free right or bottom margin is
  // the distance to that edge.
  const TRow rows[] = {
      {"F6, then OK with no edit", "Placed", "Background 1100 61,11,226,168 33x21"},
      {"Ctrl+Right, Right, Down", "Nudged", "Background 1100 127,12,160,167 33x21"},
      {"Shift+Right, Shift+Down", "Sized", "Background 1100 181,11,105,167 34x22"},
      {"Right, snapping the right edge onto the guideline at 40", "Snapped", "Background 1100 25,91,280,88 15x21"},
      {"a drag by 10, 6", "Moved", "Background 1100 71,57,216,122 33x21"},
      {"the right sizing point dragged by 10", "Stretched", "Background 1100 121,51,156,128 43x21"},
      {"the cloned original, unmoved", "Cloned", "Background 1100 181,51,0,0 33x21"},
      {"Ctrl+Shift+V, a clone 8 right and down", "Cloned1", "Background 1100 189,59,98,120 33x21"},
      {"Change parent... into Box", "Adopted", "Box 1100 61,131,0,0 33x21"},
      {"the position copied specially and pasted", "Pasted", "Background 0011 3,5,166,48 33x21"},
      {"Move... with no edit, and a guideline added at 123", nullptr, "v40 h123 "},
  };
  std::map<int, TStored> stored;
  for (int zoom : {100, 150, 200}) {
    SCOPED_TRACE(std::to_string(zoom) + " %");
    UseOwnProgramFolder("places-" + std::to_string(zoom));
    const std::string config = ConfigFile(FProgram);
    std::filesystem::create_directories(config.substr(0, config.rfind('/')));
    std::ofstream(config) << "\r\n[SkinEditor]\r\nZoomFactor=" << zoom << "\r\n";
    const std::string project = TempDir() + "/Places" + std::to_string(zoom) + ".zcs5proj";
    WritePlacesProject(UTF8ToString(project));
    const auto written = std::filesystem::last_write_time(project);
    ASSERT_TRUE(StartEditor(false, project));
    TArea form;
    ASSERT_TRUE(PollUntil(
        [&] {
          return FormShows(FDisplay, FMain, P::FormColor, form) &&
                 std::labs(form.Height() - P::FormHeight * zoom / 100) <= 1;
        },
        30000))
        << "the form does not show at " << zoom << " %";
    // Screen points of skin pixels of the form.
    auto x = [&](Integer Skin) { return form.Left + MulDiv(Skin, zoom, 100); };
    auto y = [&](Integer Skin) { return form.Top + MulDiv(Skin, zoom, 100); };
    // A click near a control's bottom-right corner selects it (the quick access toolbar beside the
    // selection before may lie over its left part); a press later is no double click when it lies
    // away from this one.
    auto corner = [&](const TPlaced& C) { return std::make_pair(x(C.Left + C.Width) - 4, y(C.Top + C.Height) - 4); };
    auto select = [&](const TPlaced& C) {
      Focus(FMain);
      Click(corner(C).first, corner(C).second);
    };
    auto drag = [&](long X, long Y, long DX, long DY) {
      std::vector<std::string> args{"mousemove", std::to_string(X), std::to_string(Y), "mousedown", "1"};
      for (int step = 1; step <= 4; ++step)
        for (const std::string& a :
             {std::string("mousemove"), std::to_string(X + DX * step / 4), std::to_string(Y + DY * step / 4)})
          args.push_back(a);
      args.insert(args.end(), {"mouseup", "1"});
      Xdotool(args);
    };
    // A dialog the step opens, Keys pressed in it (or Act run), and its close awaited.
    auto inDialog = [&](const std::string& Title, const std::function<void(const TX11Window&)>& Act) {
      TX11Window dialog;
      if (!FindWindow(FDisplay, Title, dialog, 20000)) {
        std::string error;
        if (CaptureScreen(FDisplay, FScreen, error)) SavePpm(FScreen, "app-x11-places-dialog.ppm");
        return Failed("no dialog " + Title);
      }
      Focus(dialog);
      Act(dialog);
      if (WaitShown(0, "the dialog " + Title + " stays")) return true;
      std::string error;
      if (CaptureScreen(FDisplay, FScreen, error)) SavePpm(FScreen, "app-x11-places-dialog.ppm");
      return false;
    };
    auto keysIn = [&](const std::string& K) { return [&, K](const TX11Window&) { Keys(K); }; };
    // The element menu of the selection, Keys walking it to an item and Return choosing it.
    auto elementMenu = [&](const TPlaced& C, const std::vector<std::string>& Walk) {
      Xdotool({"mousemove", std::to_string(corner(C).first), std::to_string(corner(C).second), "click", "3"});
      ASSERT_TRUE(WaitShown(1, "no element menu"));
      for (const std::string& k : Walk) Keys(k);
      Keys("Return");
    };

    // A guideline added through its dialog, at a position from the selection's parent's top-left:
    // the offset typed, the orientation chosen, OK.
    auto addGuideline = [&](bool Vertical, Integer Position) {
      Keys("ctrl+g");
      return inDialog("^Guideline$", [&](const TX11Window& Dialog) {
        Keys("ctrl+a");
        Xdotool({"type", "--delay", "25", std::to_string(Position)});
        Click(Dialog.X + (Vertical ? 170 : 20), Dialog.Y + 41);
        Click(Dialog.X + 263, Dialog.Y + 160);
      });
    };

    // The vertical guideline at 40 that the snapping below meets.
    select(Placed);
    ASSERT_TRUE(addGuideline(true, 40));

    select(Placed);
    Keys("F6");
    ASSERT_TRUE(inDialog("^Place Property$", keysIn("ctrl+Return")));

    select(Nudged);
    Keys("ctrl+Right");
    Keys("Right");
    Keys("Down");

    select(Sized);
    Keys("shift+Right");
    Keys("shift+Down");

    select(Snapped);
    Keys("Right");

    select(Moved);
    drag(x(Moved.Left + 25), y(Moved.Top + 15), MulDiv(10, zoom, 100), MulDiv(6, zoom, 100));

    // The point in the middle of the frame's right edge, just inside the control, once it shows:
    // it reaches 3 pixels beyond the control.
    select(Stretched);
    const long right = x(Stretched.Left + Stretched.Width),
               middle = (y(Stretched.Top) + y(Stretched.Top + Stretched.Height)) / 2;
    ASSERT_TRUE(PollUntil(
        [&] {
          std::string error;
          return CaptureScreen(FDisplay, FScreen, error) &&
                 Others(FScreen, TArea{right + 1, middle - 2, right + 2, middle + 3}, P::FormColor) == 5;
        },
        20000))
        << "no sizing point beside " << Stretched.Name;
    drag(right - 1, middle, MulDiv(10, zoom, 100), 0);

    select(Cloned);
    Keys("ctrl+shift+v");

    // Change parent..., five items above the menu's last; in the tree Box is the first child of the
    // focused parent, unfolded.
    select(Adopted);
    elementMenu(Adopted, {"End", "Up", "Up", "Up", "Up", "Up"});
    ASSERT_TRUE(inDialog("^Change Parent\\.\\.\\.$", [&](const TX11Window&) {
      Keys("Right");
      Keys("Down");
      Keys("Return");
    }));

    // Copy Special, the fifth item: only the position (its third box), then pasted onto another
    // control.
    select(Copied);
    elementMenu(Copied, {"Home", "Down", "Down", "Down", "Down"});
    ASSERT_TRUE(inDialog("^Copy Special$", [&](const TX11Window& Dialog) {
      Click(Dialog.X + 15, Dialog.Y + 5 + 2 * 22 + 9);
      Click(Dialog.X + 135 + 45, Dialog.Y + 190 + 12);
    }));
    select(Pasted);
    Keys("ctrl+v");

    // A double click on the guideline, on the desktop below the form, opens Move...; then a
    // horizontal guideline 123 below the selection's parent's top.
    Focus(FMain);
    Xdotool({"mousemove", std::to_string(x(40) - 1), std::to_string(form.Bottom + 10), "click", "--repeat", "2", "1"});
    ASSERT_TRUE(inDialog("^Guideline$", keysIn("Return")));
    select(Placed);
    ASSERT_TRUE(addGuideline(false, 123));

    Focus(FMain);
    Keys("ctrl+s");
    ASSERT_TRUE(PollUntil([&] { return std::filesystem::last_write_time(project) != written; }, 30000))
        << "the project was not saved";
    ASSERT_TRUE(CloseEditor());
    ExpectNoXErrors(FEditor.Stderr);
    stored[zoom] = ReadStored(UTF8ToString(project));
  }
  for (const TRow& row : rows) {
    auto value = [&](int Zoom) {
      const TStored& s = stored[Zoom];
      if (!row.Control) return s.Guidelines;
      auto it = s.Controls.find(row.Control);
      return it == s.Controls.end() ? std::string("missing") : it->second;
    };
    EXPECT_EQ(value(100), row.At100) << row.What;
    for (int zoom : {150, 200}) EXPECT_EQ(value(zoom), value(100)) << row.What << " at " << zoom << " %";
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlacesOnX11, ::testing::Bool(), Desktops);

}  // namespace
