// The design desktop as the editor runs it with Ember, the skin of its first template: child forms
// docked into a dock site of the main form, a form whose layout asks for another size, an edit
// of the theme's resources, and the clone command's offset setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "program/ProgramFixture.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"
#include "zephse/main/ZEPHSE.MainForm.Commands.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/project/ZEPHSE.Project.Helpers.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zse/engine/ZSE.Forms.Placement.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// The services a scene announced as changed.
class TAnnouncements : public TInterfacedObject, public IZSEBindingClient {
  ZCL_CLASS(TAnnouncements, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient)
 public:
  void Changed(TComponent*, const String& ServiceName) override { Names.push_back(ServiceName); }
  bool Has(const String& Name) const { return std::find(Names.begin(), Names.end(), Name) != Names.end(); }
  std::vector<String> Names;
};

struct DesktopTest : TProgramTest {
  TZEPHSEDesignDesktop* Desktop = nullptr;
  TZSEScene* Main = nullptr;
  TZSEScene* Playlist = nullptr;
  TZSELayoutDockSite* Site = nullptr;

  void Start() {
    StartEditor();
    Desktop = Windows.MainForm->DesignDesktop;
    Main = dynamic_cast<TZSEScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
    Playlist = dynamic_cast<TZSEScene*>(SkinManager()->FindForm(u"PlaylistFrame"));
    ASSERT_TRUE(Main && Playlist);
    ASSERT_EQ(Desktop->GetActiveForm(), Main);
  }
  // A dock site added to the main form as the layout command adds one, taking the playlist, made
  // a child form of the main form, by default.
  void AddSite() {
    Playlist->SetMasterForm(Main);
    auto* client = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"EmberMain"));
    ASSERT_TRUE(client);
    Site = dynamic_cast<TZSELayoutDockSite*>(TZEPHSELayoutHelper::AddLayoutItem(client, 5));
    ASSERT_TRUE(Site);
    Site->SetAlignment(laBottom);
    Site->GetAllowedForms()->Add(Playlist);
    Site->GetAllowedForms()->SetDefault(Playlist);
    Desktop->Rebuild();
    RunUntilIdle();
  }
  // The structure tree's node of Element (every branch open) and its row in the tree's client
  // coordinates.
  TZCLTreeListNode* Node(TObject* Element) {
    TZCLTreeList* tree = Windows.MainForm->tvStructure;
    tree->GetRootNode()->ExpandCollapseChildren(true, true);
    RunUntilIdle();
    return tree->GetRootNode()->FindNode(Element, true);
  }
  TRect Row(TObject* Element) {
    TZCLTreeListNode* node = Node(Element);
    TZCLCompoundControlBaseContentCell* cell = nullptr;
    EXPECT_TRUE(node && Windows.MainForm->tvStructure->GetSubClass()->GetContent()->GetCells()->Find(node, cell))
        << "no row";
    return cell ? cell->AbsoluteBounds() : TRect();
  }
  // Drags Element's row by its right end to To, as a user does.
  void DragRow(TObject* Element, TPoint To) {
    TZCLTreeList* tree = Windows.MainForm->tvStructure;
    const TRect from = Row(Element);
    const TPoint grip(from.Right - 20, (from.Top + from.Bottom) / 2);
    Headless::MouseDown(tree->ClientToScreen(grip));
    Headless::MouseMove(tree->ClientToScreen(TPoint(grip.X, grip.Y + 6)));
    RunUntilIdle();
    Headless::MouseMove(tree->ClientToScreen(To));
    RunUntilIdle();
    Headless::MouseUp(tree->ClientToScreen(To));
    RunUntilIdle();
  }
};

// Docking tells the desktop and the playlist's links; a site that stops taking forms floats its
// form, and the desktop places the form beside its master again.
TEST_F(DesktopTest, DockingAndUndockingReachTheDesktopAndTheLinks) {
  Start();
  AddSite();
  IPtr<TAnnouncements> links(::Create<TAnnouncements>());
  Playlist->AddClient(links.get());
  Desktop->SetDockChildren(true);
  RunUntilIdle();
  ASSERT_TRUE(Playlist->GetDocked());
  EXPECT_TRUE(Site->GetVisible());
  EXPECT_TRUE(links->Has(u"Docked"));
  EXPECT_TRUE(links->Has(u"MasterPort"));

  links->Names.clear();
  Site->SetRestriction(ldsrNoDocking);
  RunUntilIdle();
  EXPECT_FALSE(Playlist->GetDocked());
  EXPECT_FALSE(Site->GetVisible());
  EXPECT_TRUE(links->Has(u"Docked"));
  EXPECT_EQ(Playlist->GetParent(), Desktop);
  EXPECT_TRUE(Playlist->GetVisible());
  // In the column right of the main form, not where the site held it.
  EXPECT_GE(Playlist->GetLeft(), Main->GetBoundsRect().Right + 10);
  Playlist->RemoveClient(links.get());
}

// A form docked while hidden (its master's tab was not shown) appears in its site once its tab is
// chosen.
TEST_F(DesktopTest, ADockedFormShowsInItsSiteWhenItsMastersTabIsChosen) {
  Start();
  AddSite();
  Desktop->SetShowChildrenFormsInSeparateTabs(true);
  TZSEBaseForm* other = SkinManager()->FindForm(u"QFI");
  ASSERT_TRUE(other && Desktop->IsFormShownSeparately(other));
  Desktop->SetActiveForm(other);
  Desktop->SetDockChildren(true);
  RunUntilIdle();
  ASSERT_TRUE(Playlist->GetDocked());
  EXPECT_FALSE(Site->GetVisible());
  Desktop->SetActiveForm(Main);
  RunUntilIdle();
  EXPECT_TRUE(Playlist->GetFormVisible());
  EXPECT_TRUE(Site->GetVisible());
}

// A form whose layout asks for more room gets it on the desktop at once.
TEST_F(DesktopTest, AFormsLayoutChangeIsLaidOutAtOnce) {
  Start();
  const TRect before = Main->GetBoundsRect();
  auto* client = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"EmberMain"));
  ASSERT_TRUE(client);
  client->GetSizeMinimal()->SetValue(TSize(before.Width() + 100, before.Height() + 50));
  EXPECT_EQ(Main->GetWidth(), before.Width() + 100);
  EXPECT_EQ(Main->GetHeight(), before.Height() + 50);
  EXPECT_EQ(Main->GetBoundsRect().TopLeft(), before.TopLeft());
}

// An edit of the theme's resources leaves the forms' screen-edge anchors alone: a later move made
// by the program captures none.
TEST_F(DesktopTest, AThemeEditStartsNoAnchorTracking) {
  Start();
  auto magnets = [&] {
    TZCLIniFile* ini = ::Create<TZCLIniFile>();
    TZCLIniFileSection* section = ini->GetSection(u"Main", true);
    Main->GetPlaceAnchors()->SaveSettings(section);
    const String value = section->ReadString(u"PositionMagnets", u"");
    Free(ini);
    return value;
  };
  const String before = magnets();
  SkinManager()->GetTheme()->ResourceChanged(nullptr, nullptr);
  const TRect work = Screen->GetMonitors(0)->GetWorkareaRect();
  Main->SetBounds(work.Right - Main->GetWidth(), work.Bottom - Main->GetHeight(), Main->GetWidth(), Main->GetHeight());
  EXPECT_EQ(magnets(), before);
}

// The clone offset chosen in Options holds at once, and the next start still has it.
TEST_F(DesktopTest, TheCloneOffsetChosenInOptionsHoldsAtOnceAndAfterARestart) {
  Start();
  ASSERT_TRUE(ShowOptionsDialog(TZEPHSEOptionsEditingFrame::StaticFrameID(), -1, true));
  RunUntilIdle();
  auto* page = dynamic_cast<TZEPHSEOptionsEditingFrame*>(
      OptionsFrames()->FindByID(TZEPHSEOptionsEditingFrame::StaticFrameID())->ProgramWindow());
  ASSERT_TRUE(page);
  page->GetCheckBox(5)->SetChecked(false);
  page->DoModified(false);
  OptionsDialog()->GetApplyButton()->Click();
  Free(OptionsDialog());
  RunUntilIdle();

  auto cloneOf = [&](const String& Name) {
    auto* control = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(Name));
    EXPECT_TRUE(control);
    Windows.MainForm->DesignDesktop->Select(control);
    Windows.MainForm->GetCommands()->UpdateStates();
    Windows.MainForm->GetCommands()->miClone->Click();
    RunUntilIdle();
    auto* clone = dynamic_cast<TZSEControl*>(Windows.MainForm->DesignDesktop->GetSelected());
    EXPECT_TRUE(clone && clone != control);
    return std::pair{control, clone};
  };
  auto [play, playClone] = cloneOf(u"EmberPlay");
  ASSERT_TRUE(playClone);
  EXPECT_EQ(playClone->GetBounds().TopLeft(), play->GetBounds().TopLeft());

  FreeEditorWindows(Windows);
  EXPECT_FALSE(CoreConfigGetIniFile()->ReadBool(u"SkinEditor", u"OffsetClonnedElements", true));
  SkinManager()->UnloadSkin();
  RunUntilIdle();
  StartEditor();
  auto [stop, stopClone] = cloneOf(u"EmberStop");
  ASSERT_TRUE(stopClone);
  EXPECT_EQ(stopClone->GetBounds().TopLeft(), stop->GetBounds().TopLeft());
}

// Dragging in the structure tree moves elements: a control dropped above a sibling takes its place
// in the z-order, one dropped onto a container (right of its text) moves into it.
TEST_F(DesktopTest, DraggingInTheStructureTreeReordersAndReparentsControls) {
  Start();
  auto* client = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"EmberMain"));
  ASSERT_TRUE(client);
  TZSELayoutCustomItem* box = TZEPHSELayoutHelper::AddLayoutItem(client, 0);
  ASSERT_TRUE(box);
  Desktop->Rebuild();
  RunUntilIdle();
  auto* time = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberTime"));
  auto* rating = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberRating"));
  auto* title = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberTitle"));
  ASSERT_TRUE(time && rating && title);

  const Integer ratingOrder = rating->GetZOrder();
  ASSERT_EQ(title->GetZOrder(), ratingOrder + 1);
  const TRect ratingRow = Row(rating);
  DragRow(title, TPoint(ratingRow.Left + 8, ratingRow.Top + 3));
  EXPECT_EQ(title->GetZOrder(), ratingOrder);
  EXPECT_EQ(rating->GetZOrder(), ratingOrder + 1);

  const TRect boxRow = Row(box);
  DragRow(time, TPoint(boxRow.Right - 20, (boxRow.Top + boxRow.Bottom) / 2));
  EXPECT_EQ(time->GetParent(), box);
}

// The desktop's background and guidelines take the editor's own colours: their defaults, a choice
// applied in the options at once and after a restart, and the other appearance's colour on a switch.
TEST_F(DesktopTest, TheDesktopColoursChosenInOptionsHoldAtOnceAndAfterARestart) {
  Start();
  const bool dark = TZCLApplication::IsDarkMode();
  const Integer mode = dark ? 1 : 0;
  auto background = [&] {
    RunUntilIdle();
    return Headless::WindowPixel(Windows.MainForm->DesignDesktop->GetHandle(), TPoint(2, 2));
  };
  auto guidelines = [&] { return Windows.MainForm->DesignDesktop->GetGuidelines()->GetColor(); };
  EXPECT_EQ(background(), dark ? 0xFF303030u : 0xFF515151u);
  EXPECT_EQ(guidelines(), TAlphaColorHelper::ToColor(0xFF00C8C8));

  constexpr TAlphaColor green = 0xFF006400, magenta = 0xFFFF00FF;
  ASSERT_TRUE(ShowOptionsDialog(TZEPHSEOptionsEditingFrame::StaticFrameID(), -1, true));
  RunUntilIdle();
  auto* page = dynamic_cast<TZEPHSEOptionsEditingFrame*>(
      OptionsFrames()->FindByID(TZEPHSEOptionsEditingFrame::StaticFrameID())->ProgramWindow());
  ASSERT_TRUE(page);
  page->SetSwatchColor(mode, 0, green);
  page->SetSwatchColor(mode, 2, magenta);
  page->DoModified(false);
  OptionsDialog()->GetApplyButton()->Click();
  Free(OptionsDialog());
  EXPECT_EQ(background(), green);
  EXPECT_EQ(guidelines(), TAlphaColorHelper::ToColor(magenta));

  FreeEditorWindows(Windows);
  SkinManager()->UnloadSkin();
  RunUntilIdle();
  StartEditor();
  EXPECT_EQ(background(), green);
  EXPECT_EQ(guidelines(), TAlphaColorHelper::ToColor(magenta));

  const TZCLBoolean appearance = TZCLApplication::GetDarkMode();
  TZCLApplication::SetDarkMode(dark ? TZCLBoolean::False : TZCLBoolean::True);
  EXPECT_EQ(background(), dark ? 0xFF515151u : 0xFF303030u);
  TZCLApplication::SetDarkMode(appearance);
  EXPECT_EQ(background(), green);
}

// A switch of appearance while the editor runs draws the desktop's frame in the new appearance's
// colours, as a start in that appearance does (the dark desktop kept the light one's white frame).
TEST_F(DesktopTest, ASwitchOfAppearanceDrawsTheDesktopsFrameAsAStartInItDoes) {
  const TZCLBoolean appearance = TZCLApplication::GetDarkMode();
  // The frame's two lines left of the desktop's client area, halfway down.
  auto frame = [&] {
    RunUntilIdle();
    TZEPHSEDesignDesktop* desktop = Windows.MainForm->DesignDesktop;
    const TPoint p = desktop->ClientToScreen(TPoint(0, desktop->GetClientHeight() / 2));
    return std::make_pair(Headless::ScreenPixel(TPoint(p.X - 2, p.Y)), Headless::ScreenPixel(TPoint(p.X - 1, p.Y)));
  };
  // The main window reads the appearance from the configuration and writes it back on leaving.
  auto restart = [&](TZCLBoolean Mode) {
    if (Windows.MainForm) FreeEditorWindows(Windows);
    SkinManager()->UnloadSkin();
    RunUntilIdle();
    CoreConfigGetIniFile()->WriteInteger(u"SkinEditor", u"DarkMode", Integer(Mode));
    Start();
  };
  for (TZCLBoolean to : {TZCLBoolean::True, TZCLBoolean::False}) {
    SCOPED_TRACE(to == TZCLBoolean::True ? "to dark" : "to light");
    restart(to == TZCLBoolean::True ? TZCLBoolean::False : TZCLBoolean::True);
    TZCLApplication::SetDarkMode(to);
    const auto switched = frame();
    restart(to);
    EXPECT_EQ(switched, frame());
  }
  restart(appearance);
}

// An element deleted with its skin (File > New) leaves the inspector's caption naming nothing.
TEST_F(DesktopTest, ANewProjectLeavesTheInspectorNamingNoElement) {
  Start();
  auto* play = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberPlay"));
  ASSERT_TRUE(play);
  Desktop->Select(play);
  EXPECT_EQ(Windows.MainForm->dpInspector->GetCaption(), u"EmberPlay: TZSEButton");
  Windows.MainForm->GetCommands()->acNew->Execute();
  RunUntilIdle();
  EXPECT_EQ(Desktop->GetSelected(), nullptr);
  EXPECT_EQ(Windows.MainForm->dpInspector->GetCaption(), u"Inspector");
  EXPECT_FALSE(Windows.MainForm->GetCommands()->acCopy->GetEnabled());
  EXPECT_EQ(Modals, std::vector<String>{});
}

// What a drop in the structure tree does shows there at once, no other tab clicked first; a
// control dropped into a panel stays where it was on the form, its place now counted from the
// panel, as a move on the desktop leaves it.
TEST_F(DesktopTest, AStructureTreeDropShowsAtOnceAndKeepsTheControlWhereItWas) {
  Start();
  auto* client = dynamic_cast<TZSELayoutContainer*>(SkinManager()->FindObject(u"EmberMain"));
  ASSERT_TRUE(client);
  auto* panel = ::Create<TZSEPanel>(static_cast<TComponent*>(SkinManager()));
  panel->SetName(u"EmberPanel");
  panel->SetParent(client);
  panel->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  panel->GetPlaceInfo()->GetMargins()->SetValue(TRect(200, 20, 0, 0));
  panel->GetPlaceInfo()->GetSize()->SetValue(TSize(100, 100));
  panel->SetZOrder(0);  // its row near the tree's top
  Desktop->RebuildStructure();
  RunUntilIdle();
  auto* time = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberTime"));
  auto* rating = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberRating"));
  auto* title = dynamic_cast<TZSEControl*>(SkinManager()->FindObject(u"EmberTitle"));
  ASSERT_TRUE(time && rating && title);

  const TRect ratingRow = Row(rating);
  DragRow(title, TPoint(ratingRow.Left + 8, ratingRow.Top + 3));
  ASSERT_EQ(title->GetZOrder() + 1, rating->GetZOrder());
  TZCLTreeListNode* titleNode = Node(title);
  TZCLTreeListNode* ratingNode = Node(rating);
  ASSERT_TRUE(titleNode && ratingNode);
  EXPECT_EQ(titleNode->GetIndex() + 1, ratingNode->GetIndex()) << "the tree keeps the old order";

  const TRect before = time->GetBounds();
  const TRect panelRow = Row(panel);
  DragRow(time, TPoint(panelRow.Right - 20, (panelRow.Top + panelRow.Bottom) / 2));
  ASSERT_EQ(time->GetParent(), panel);
  EXPECT_EQ(time->GetBounds(), before) << "the control jumped";
  TZCLTreeListNode* timeNode = Node(time);
  ASSERT_TRUE(timeNode && timeNode->GetParent());
  EXPECT_EQ(timeNode->GetParent()->Data, static_cast<void*>(static_cast<TObject*>(panel)))
      << "the tree shows the old parent";
}

}  // namespace
