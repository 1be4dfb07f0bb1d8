// After a skin's load every window, layout item and control stands where the stored settings put
// it, for windows of every placement: stored, new, docked, on a screen edge and maximized.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ControlsTestForm.h"
#include "os/OS.Files.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

using namespace ctltest;

// The deleter is a function pointer, so each owner must be given &Free along with the object;
// without a deleter the declaration does not compile.
template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// Writes an item as its name and its four edges, such as "Main 50,40,650,440". An item without a
// name gives a line that starts with a space.
std::string Line(const String& Name, const TRect& R) {
  return StringToUTF8(Name) + " " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
         std::to_string(R.Right) + "," + std::to_string(R.Bottom);
}

// The item, then its controls and its children, in tree order.
void Collect(TZSECustomVisualItem* Item, std::vector<std::string>& Out) {
  // The item is written before anything below it. The test compares the whole list, so a change of
  // this order breaks every expected line that moves.
  Out.push_back(Line(Item->GetName(), Item->GetBounds()));
  IPtr<IZSEControlContainer> container;
  if (Supports(Item, container))
    for (TZSECustomVisualItem* control : container->GetControls()) Collect(control, Out);
  // An item can be both a container and a layout item, so this check stands beside the one above
  // instead of replacing it. An item that is neither ends the recursion.
  if (auto* layoutItem = dynamic_cast<TZSELayoutCustomItem*>(Item))
    for (Integer i = 0; i < layoutItem->GetCount(); ++i) Collect(layoutItem->GetItem(i), Out);
}

// Name, alignment and least size are in place before the parent is set, so the item joins the
// layout fully described.
template <class T>
T* AddItem(TZSELayoutCustomItem* Parent, const String& Name, TZSELayoutAlignment Alignment, TSize Minimal) {
  T* item = Create<T>();
  item->SetName(Name);
  item->SetAlignment(Alignment);
  item->GetSizeMinimal()->SetValue(Minimal);
  item->SetParent(Parent);
  return item;
}

// Which margins and sizes take effect depends on the anchors. A side that is held uses its margin,
// and a button held on two opposite sides is stretched between them instead of using its size.
void AddButton(TZSELayoutContainer* Container, const String& Name, TAnchors Anchors, TRect Margins, TSize Size) {
  auto* button = Create<TZSEButton>(nullptr);
  button->SetName(Name);
  button->GetPlaceInfo()->SetAnchors(Anchors);
  button->GetPlaceInfo()->GetMargins()->SetValue(Margins);
  button->GetPlaceInfo()->GetSize()->SetValue(Size);
  button->SetParent(Container);
}

// A head strip, a side column and a body, with controls held to each side; Main has a dock site
// at the bottom whose form is Library.
TZSEScene* AddForm(const String& Name, TSize Initial) {
  TZSEScene* form = SkinManager()->CreateForm(Name);
  form->GetInitialSize()->SetValue(Initial);
  TZSELayout* layout = form->GetLayout();
  auto* head = AddItem<TZSELayoutContainer>(layout, Name + u"Head", laTop, TSize(0, 24));
  AddButton(head, Name + u"Menu", {akLeft, akTop}, TRect(2, 4, 0, 0), TSize(20, 16));
  // In a head 600 wide, the right margin of 3 puts the right edge at 597, and the width of 16 puts
  // the left edge at 581.
  AddButton(head, Name + u"Close", {akRight, akTop}, TRect(0, 4, 3, 0), TSize(16, 16));
  auto* side = AddItem<TZSELayoutContainer>(layout, Name + u"Side", laLeft, TSize(40, 0));
  // Held at top and bottom, the bar follows its column. In Main the column runs from 24 to 336, so
  // margins of 4 give 28 to 332 and the height of 12 is not used.
  AddButton(side, Name + u"Bar", {akLeft, akTop, akBottom}, TRect(4, 4, 0, 4), TSize(12, 12));
  if (Name == u"Main") {
    // The site is looked up by form name, so Library must already exist when Main is built.
    // Although the side column was added earlier, the site takes the full width and the column
    // ends above it, at 336.
    auto* site = AddItem<TZSELayoutDockSite>(layout, u"Site", laBottom, TSize(0, 60));
    TZSEBaseForm* library = SkinManager()->FindForm(u"Library");
    site->GetAllowedForms()->Add(library);
    site->GetAllowedForms()->SetDefault(library);
  }
  auto* body = AddItem<TZSELayoutContainer>(layout, Name + u"Body", laClient, TSize(60, 40));
  AddButton(body, Name + u"Fill", {akLeft, akTop, akRight, akBottom}, TRect(5, 6, 7, 8), TSize(10, 10));
  AddButton(body, Name + u"Corner", {akRight, akBottom}, TRect(0, 0, 2, 3), TSize(14, 10));
  return form;
}

struct LoadedBounds : ::testing::Test {
  String FFolder;
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    FFolder = UTF8ToString(std::filesystem::temp_directory_path().string()) + u"/zse-controls-bounds-" +
              IntToStr(static_cast<Integer>(getpid())) + u"/";
    ForceDirectories(FFolder);
    SetSkinFolders(FFolder, FFolder + u"program/");
  }
  void TearDown() override {
    // The skin is unloaded while its folders are still set and present; after that the folders are
    // reset and deleted.
    SkinManager()->UnloadSkin();
    SetSkinFolders(u"", u"");
    // Passing an error code makes remove_all report a failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(StringToUTF8(FFolder), ec);
    Headless::RunUntilIdle();
  }
};

// The windows are built in an empty skin and saved to a second one, settings are written for that
// skin, and loading it must then place everything. Fresh gets no settings, so it keeps its initial
// 260 by 180 and is centred on 960,540.
TEST_F(LoadedBounds, EveryWindowItemAndControlStandsWhereItsSettingsPutIt) {
  TOwned<TZSESkin> empty(Create<TZSESkin>(), &Free);
  SkinManager()->LoadFromSkin(empty.get());
  AddForm(u"Library", TSize(220, 150));
  AddForm(u"Main", TSize(300, 200));
  for (const Char* name : {u"Strip", u"Wide", u"Fresh"}) AddForm(name, TSize(260, 180));
  TOwned<TZSESkin> skin(Create<TZSESkin>(), &Free);
  SkinManager()->SaveToSkin(skin.get());
  String id;
  {
    TOwned<TZCLXMLDocument> schema(skin->GetResources()->LoadDocument(u"Schema"), &Free);
    // The settings written below carry this ID, which ties them to the skin that was just saved.
    id = schema->FindNodeByPath({u"skin"})->GetAttributes()->GetValue(u"ID");
  }
  ASSERT_FALSE(id.empty());
  // Unloaded, the engine writes no settings of its own over these.
  SkinManager()->UnloadSkin();
  {
    TOwned<TZCLIniFile> ini(TZSESkinPackage().CreateSettingsFile(), &Free);
    ini->Clear();
    ini->WriteString(u"!", u"ID", id);
    ini->WriteRect(u"Main", u"Position", TRect(50, 40, 650, 440));
    ini->WriteRect(u"Library", u"Position", TRect(700, 100, 900, 260));
    // The docked flag outweighs the stored position: Library is expected in Main's site at
    // 0,336,600,400, not at 700,100.
    ini->WriteBool(u"Library", u"Docked", true);
    ini->WriteRect(u"Strip", u"Position", TRect(10, 10, 410, 110));
    ini->WriteInteger(u"Strip", u"WindowState", fpkToolBar);
    // The least height of 64 is the head's 24 plus the body's 40, which is more than this stored
    // rectangle allows for.
    ini->WriteRect(u"Strip", u"ToolbarMode", TRect(0, 2, 0, 48));
    ini->WriteRect(u"Wide", u"Position", TRect(30, 30, 530, 330));
    // Maximized, the window takes 1920 by 1040 and not the 500 by 300 of its stored position.
    ini->WriteInteger(u"Wide", u"WindowState", fpkMaximized);
    ini->UpdateFile();
  }
  SkinManager()->LoadFromSkin(skin.get());

  std::vector<std::string> placements;
  for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i) {
    auto* form = dynamic_cast<TZSEForm*>(SkinManager()->GetForm(i));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetLayout()->GetUpdateCount(), 0) << "the load let go of every layout";
    // The window comes first and its layout tree after it, so a wrong line can be traced to its
    // window by looking upwards.
    placements.push_back(Line(form->GetName(), form->GetBoundsRect()) + (form->GetDocked() ? " docked" : ""));
    Collect(form->GetLayout(), placements);
  }
  // Taken from the engine that laid each window out twice, in its build and at the size its
  // settings gave; the unnamed line is a window's layout root.
  const std::vector<std::string> expected = {
      "Library 0,336,600,400 docked",
      " 0,0,600,64",
      "LibraryHead 0,0,600,24",
      "LibraryMenu 2,4,22,20",
      "LibraryClose 581,4,597,20",
      "LibrarySide 0,24,40,64",
      "LibraryBar 4,28,16,60",
      "LibraryBody 40,24,600,64",
      "LibraryFill 45,30,593,56",
      "LibraryCorner 584,51,598,61",
      "Main 50,40,650,440",
      " 0,0,600,400",
      "MainHead 0,0,600,24",
      "MainMenu 2,4,22,20",
      "MainClose 581,4,597,20",
      "MainSide 0,24,40,336",
      "MainBar 4,28,16,332",
      "Site 0,336,600,400",
      "MainBody 40,24,600,336",
      "MainFill 45,30,593,328",
      "MainCorner 584,323,598,333",
      // The strip is no thinner than its layout's least height (64), whatever its settings say.
      "Strip 0,0,1920,64",
      " 0,0,1920,64",
      "StripHead 0,0,1920,24",
      "StripMenu 2,4,22,20",
      "StripClose 1901,4,1917,20",
      "StripSide 0,24,40,64",
      "StripBar 4,28,16,60",
      "StripBody 40,24,1920,64",
      "StripFill 45,30,1913,56",
      "StripCorner 1904,51,1918,61",
      "Wide 0,0,1920,1040",
      " 0,0,1920,1040",
      "WideHead 0,0,1920,24",
      "WideMenu 2,4,22,20",
      "WideClose 1901,4,1917,20",
      "WideSide 0,24,40,1040",
      "WideBar 4,28,16,1036",
      "WideBody 40,24,1920,1040",
      "WideFill 45,30,1913,1032",
      "WideCorner 1904,1027,1918,1037",
      "Fresh 830,450,1090,630",
      " 0,0,260,180",
      "FreshHead 0,0,260,24",
      "FreshMenu 2,4,22,20",
      "FreshClose 241,4,257,20",
      "FreshSide 0,24,40,180",
      "FreshBar 4,28,16,176",
      "FreshBody 40,24,260,180",
      "FreshFill 45,30,253,172",
      "FreshCorner 244,167,258,177",
  };
  // Comparing the full lists also catches an item that is missing, extra or out of order, which
  // separate checks by name could miss.
  EXPECT_EQ(placements, expected);
}

}  // namespace
