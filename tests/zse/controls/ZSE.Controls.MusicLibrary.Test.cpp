/*
 * Tests the music library's table and grouping tree as skin controls: the services and events they
 * publish, the styles they derive, and how keys, pointer, drops and painting reach the views
 * inside them. The first fixture builds both controls without a form over a test storage and its
 * controller, and a test that needs rows calls Attach first. Later fixtures put a table on a real
 * form, where it can be drawn and dragged. Some tests change state shared with others, such as the
 * wall clock, the language file, the current manifest or the manager's text scale, and this has to
 * be put back before the next test runs.
 */
#include <gtest/gtest.h>

#include "ControlsTestForm.h"
#include "zeph/datalibrary/StorageSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.MusicLibrary.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.ScrollBars.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Asks a control for a service by name and interface. A control without a provider is recorded as
// a failure, while a missing service just gives null, so callers check the result themselves. The
// raw pointer filled in by GetService is handed over to the returned IPtr.
template <class I>
IPtr<I> ServiceOf(TZSEMusicLibraryCustomControl* Control, const String& Name) {
  IPtr<IZSEBindingProvider> provider;
  EXPECT_TRUE(Supports(static_cast<TObject*>(Control), provider));
  I* service = nullptr;
  if (!provider || !provider->GetService(Name, IIDOf<I>(), reinterpret_cast<void**>(&service)) || !service)
    return nullptr;
  return IPtr<I>::Adopt(service);
}

// The controller is built on the storage, so the storage is declared before it and destroyed after
// it. The fixed clock keeps results independent of the day the tests run.
struct MusicLibraryControls : ::testing::Test {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TTestStorage> S{Create<TTestStorage>()};
  TOwned<TZDLDataController> C{Create<TZDLDataController>(S.get())};
  TZSEMusicLibraryTable* Table = nullptr;
  TZSEMusicLibraryGroupingTree* Tree = nullptr;

  void SetUp() override {
    SetWallClock(&Clock);
    Table = Create<TZSEMusicLibraryTable>(nullptr);
    Table->SetBounds(TRect(0, 0, 400, 300));
    Tree = Create<TZSEMusicLibraryGroupingTree>(nullptr);
    Tree->SetBounds(TRect(0, 0, 200, 300));
  }
  // The controls are freed before the controller they may have been given. The option is switched
  // off here because the statistics test leaves it on, and the clock is uninstalled before the
  // member behind it is destroyed.
  void TearDown() override {
    Free(Table);
    Free(Tree);
    C.reset();
    PlaylistCommonSettings()->SetOption(zpoShowInfoAboutSelectedFiles, false);
    SetWallClock(nullptr);
  }
  // Finishes the controller's work and then empties the headless message queue. Expectations about
  // rows hold after this, not directly after the call that caused the change.
  void Settle() {
    SettleController(C.get());
    Headless::RunUntilIdle();
  }
  // Loads the controller from an in-memory configuration that nothing was written to, then gives
  // it to the table, settling after each step. The tree is not connected here; a test that needs
  // it does that itself.
  void Attach() {
    TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
    C->ConfigLoad(ini.get(), u"Lib");
    Settle();
    Table->SetDataController(C.get());
    Settle();
  }
  TZSEMusicLibraryTableSubClass* View() const { return Table->GetTable(); }
  // Takes a row directly below the root by its index and checks no range, so a test should know
  // the number of rows before asking for later ones.
  TZCLTreeListNode* Row(Integer Index) const { return View()->GetRootNode()->GetChild(Index); }
};

}  // namespace

TEST_F(MusicLibraryControls, EachServiceHasItsOwnClass) {
  const struct {
    TZSEMusicLibraryCustomControl* Control;
    const Char* Service;
    const Char* Class;
  } cases[] = {
      {Table, u"Count", u"TZSEMusicLibraryTableServiceCount"},
      {Table, u"ContentInfo", u"TZSEMusicLibraryTableServiceContentInfo"},
      {Table, u"Duration", u"TZSEMusicLibraryTableServiceDuration"},
      {Table, u"GroupMode", u"TZSEMusicLibraryTableServiceGroupMode"},
      {Table, u"GroupModeAvailable", u"TZSEMusicLibraryTableServiceGroupModeAvailable"},
      {Table, u"QuickSearch", u"TZSEMusicLibraryTableServiceQuickSearch"},
      {Table, u"Size", u"TZSEMusicLibraryTableServiceFileSize"},
      {Tree, u"QuickSearch", u"TZSEMusicLibraryGroupingTreeServiceQuickSearch"},
  };
  for (const auto& c : cases) {
    // The cast goes from the service interface across to the object behind it, whose class name
    // can then be read. It gives null for an unknown service name too, and the assertion stops
    // there.
    auto* service = dynamic_cast<TObject*>(c.Control->GetProvider()->FindService(c.Service));
    ASSERT_NE(service, nullptr) << StringToUTF8(c.Service);
    EXPECT_EQ(service->ClassName(), c.Class);
  }
}

// The events the views publish: found by name, and setting one reaches the engine that fires it.
TEST_F(MusicLibraryControls, TheViewsEventsArePublished) {
  const struct {
    TObject* Control;
    std::vector<const Char*> Names;
  } cases[] = {
      {Tree, {u"OnDrop", u"OnDropOver", u"OnStartIncrementalSearch", u"OnFocusedChanged", u"OnNodeDblClicked",
              u"OnSelectionChanged"}},
      {Table, {u"OnDrop", u"OnDropOver", u"OnStartIncrementalSearch", u"OnCustomizeGroupDetails", u"OnFocusedChanged",
               u"OnNodeContextPopup", u"OnNodeDblClicked", u"OnRemovePhysicallyConfirmation", u"OnSelectionChanged"}},
  };
  for (const auto& c : cases)
    for (const Char* name : c.Names) {
      // The assertions in this loop do not say which control and event they are about; the trace
      // adds that to a failure.
      SCOPED_TRACE(StringToUTF8(c.Control->ClassName() + u"." + name));
      PPropInfo prop = GetPropInfo(c.Control, name);
      ASSERT_NE(prop, nullptr);
      EXPECT_EQ(prop->PropType->Kind, tkMethod);
    }
  // The handler is compared and not fired, so its body can stay empty.
  struct TSink : TObject {
    void Notify(TObject*) {}
  } sink;
  const TNotifyEvent handler(&sink, &TSink::Notify);
  // The event is written by name through the type information and read back through the control's
  // accessor. A published property bound to some other event would be found but would fail here.
  SetMethodProp(Table, u"OnSelectionChanged", handler.AsMethod());
  EXPECT_TRUE(Table->OnSelectionChanged().AsMethod() == handler.AsMethod());
  SetMethodProp(Tree, u"OnFocusedChanged", handler.AsMethod());
  EXPECT_TRUE(Tree->OnFocusedChanged().AsMethod() == handler.AsMethod());
}

TEST_F(MusicLibraryControls, GroupModeOutsideItsRangeFallsBackToDefault) {
  Attach();
  // One service name is asked for two interfaces: the scroll interface sets the mode and the
  // integer interface reads it.
  IPtr<IZSEBindingServiceActionScroll> scroll = ServiceOf<IZSEBindingServiceActionScroll>(Table, u"GroupMode");
  IPtr<IZSEBindingServiceDataInteger> mode = ServiceOf<IZSEBindingServiceDataInteger>(Table, u"GroupMode");
  ASSERT_TRUE(scroll && mode);
  EXPECT_TRUE(ServiceOf<IZSEBindingServiceDataBoolean>(Table, u"GroupModeAvailable")->GetBooleanValue());
  Integer max = 0, min = 0, page = 0, step = 0, position = -1;
  scroll->GetScrollInfo(max, min, page, step, position);
  // The scroll range runs from 0 to 2 even though this library does not offer mode 2, so being
  // inside the range does not mean that a mode is accepted.
  EXPECT_EQ((std::vector<Integer>{max, min, page, step, position}), (std::vector<Integer>{2, 0, 1, 1, 0}));

  // Asking for 1 before 3 and again before -1 makes the fallback visible as a real change from 1
  // to 0.
  struct Case {
    Integer Asked, Read;
  };
  // 2 is not offered by this library (no thumbnails) and falls back too.
  for (const Case c : {Case{1, 1}, Case{3, 0}, Case{1, 1}, Case{-1, 0}, Case{2, 0}}) {
    Integer p = c.Asked;
    // The position is passed by reference and comes back as the mode in effect: asking for 3
    // leaves 0 in p.
    scroll->SetPosition(p);
    EXPECT_EQ(p, c.Read) << c.Asked;
    EXPECT_EQ(mode->GetIntegerValue(), c.Read) << c.Asked;
  }
}

TEST_F(MusicLibraryControls, StatisticsFollowTheSelectionRules) {
  Attach();
  const Integer rows = View()->GetRootNode()->GetChildrenCount();
  // With fewer than three rows, the total could not be told from a selection of two.
  ASSERT_GE(rows, 3);
  IPtr<IZSEBindingServiceDataInteger> count = ServiceOf<IZSEBindingServiceDataInteger>(Table, u"Count");
  ASSERT_TRUE(count);
  PlaylistCommonSettings()->SetOption(zpoShowInfoAboutSelectedFiles, true);

  // One track in the default mode: the totals.
  View()->SelectObject(Row(0), 1);
  EXPECT_EQ(count->GetIntegerValue(), rows);
  EXPECT_FALSE(Table->GetStatistics().Selection);
  // Two: the selection.
  View()->SelectObject(Row(1), 1);
  // The second SelectObject added to the selection instead of replacing it, so the count is 2.
  EXPECT_EQ(count->GetIntegerValue(), 2);
  EXPECT_DOUBLE_EQ(Table->GetStatistics().Duration, View()->GetSelectedDuration());
  // Not without the setting.
  PlaylistCommonSettings()->SetOption(zpoShowInfoAboutSelectedFiles, false);
  // The two rows are still selected, but the same service object gives the total again as soon as
  // the option is off.
  EXPECT_EQ(count->GetIntegerValue(), rows);
  PlaylistCommonSettings()->SetOption(zpoShowInfoAboutSelectedFiles, true);

  // Group details: one row whose whole group is selected counts as a selection.
  View()->SetViewMode(tvmGroupDetails);
  ASSERT_EQ(View()->GetViewMode(), tvmGroupDetails);
  // Clears what was selected in the default mode, so the row picked below is the whole selection.
  View()->SelectNone();
  TZCLTreeListGroup* single = nullptr;
  // Stops at the first group with a single row. The case needs such a group, and the assertion
  // after the loop ends the test if the data has none.
  for (Integer i = 0; i < View()->GetGroups()->GetCount() && !single; ++i)
    if ((*View()->GetGroups())[i]->GetLinks()->GetCount() == 1) single = (*View()->GetGroups())[i];
  ASSERT_TRUE(single);
  View()->SelectObject(single->GetLinks()->First(), 1);
  // In the default mode one selected row gave the totals; here it is a complete group, so it
  // counts by itself.
  EXPECT_EQ(count->GetIntegerValue(), 1);
  EXPECT_TRUE(Table->GetStatistics().Selection);

  IPtr<IZSEBindingServiceDataText> info = ServiceOf<IZSEBindingServiceDataText>(Table, u"ContentInfo");
  const TZSEMusicLibraryStatistics s = Table->GetStatistics();
  const TZCLTimeParts parts = TimePart(tpSeconds) | TimePart(tpMinutes) | TimePart(tpHours) | TimePart(tpDays);
  // The expected text is put together from the same statistics as count, duration and size, so
  // this checks the layout of the text while the checks above cover the count.
  EXPECT_EQ(info->GetTextValue(), IntToStr(s.Count) + u" / " +
                                      TZCLTimeFormat::Format(Single(s.Duration), parts, u":", false) + u" / " +
                                      zcFormatSize(s.Size, true));
}

TEST_F(MusicLibraryControls, PresetsMenuShowsSaveOrRemoveNeverBoth) {
  Attach();
  TOwned<TZCLMenuItem> root(Create<TZCLMenuItem>(nullptr));
  // Declared after the root item, so it is destroyed before the item it was built on.
  TOwned<TZSEMusicLibraryTablePresetsMenu> menu(Create<TZSEMusicLibraryTablePresetsMenu>(View(), root.get()));
  Integer asked = 0;
  // Answers the request for a preset name without a dialog: it fills in the name and returns true,
  // which means accepted. The counter shows that saving asks once.
  menu->Query = [&](String& Name) {
    ++asked;
    Name = u"Mine";
    return true;
  };
  TZDLDataStorageTableViewPresets* presets = S->GetTableViewPresets();
  const Integer before = presets->GetCount();

  // Reads the visibility of save and remove as one pair, so a state with both or neither shown
  // fails in a single comparison.
  auto shown = [&] { return std::make_pair(menu->SaveItem->GetVisible(), menu->RemoveItem->GetVisible()); };
  menu->Update();
  EXPECT_EQ(shown(), std::make_pair(true, false));
  // No item is blank without a language file (the shipped English one holds the same texts).
  EXPECT_EQ(root->GetCaption(), u"Presets");
  EXPECT_EQ(menu->RemoveItem->GetCaption(), u"Remove preset");
  menu->SaveClick(nullptr);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(presets->GetCount(), before + 1);
  // The new preset is appended, so its index equals the count from before.
  EXPECT_EQ(presets->GetItem(before)->Name, u"Mine");

  // The preset equals the current settings: remove is offered, with that preset checked.
  menu->Update();
  EXPECT_EQ(shown(), std::make_pair(false, true));
  // The tag holds the index of the preset that matches the current settings, which is the one
  // RemoveClick is expected to delete.
  EXPECT_EQ(menu->RemoveItem->GetTag(), before);
  // The presets come after three other items of the root, so preset 0 would be item 3.
  auto* item = static_cast<TMenuItem*>(root->GetItem(3 + before));
  EXPECT_TRUE(item->GetChecked());

  menu->RemoveClick(nullptr);
  EXPECT_EQ(presets->GetCount(), before);
  // The visibility is read after an Update in each step, since that is the call that compares the
  // view's settings with the presets.
  menu->Update();
  EXPECT_EQ(shown(), std::make_pair(true, false));

  // A cancelled query adds nothing.
  menu->Query = [](String&) { return false; };
  menu->SaveClick(nullptr);
  EXPECT_EQ(presets->GetCount(), before);
}

TEST_F(MusicLibraryControls, MissingTitleFontComesFromTheGroupHeaderFont) {
  TZDLStyleTableView* style = Table->GetTableStyle();
  TZCLResourceFont* header = style->GetGroupHeaderFont();
  header->SetHeight(-12);
  style->GetMargins(2)->SetValue(TRect(3, 1, 3, 5));
  // The title font is worked out at the end of loading, so the header's height and margins have to
  // be set before this call.
  Table->EndLoading();
  TZCLResourceFont* title = style->GetGroupDetailsTitleFont();
  // The title is a third larger than the header: -12 times 4 over 3 gives -16.
  EXPECT_EQ(title->GetHeight(), MulDiv(-12, 4, 3));
  EXPECT_EQ(title->GetStyle(), TFontStyles{fsBold});
  // Left, right and bottom are taken over from margins 2, while the top becomes 10 instead of 1.
  EXPECT_EQ(style->GetMargins(5)->GetValue(), TRect(3, 10, 3, 5));

  // A skin's own title font stays.
  TZSEMusicLibraryTable* other = Create<TZSEMusicLibraryTable>(nullptr);
  TZDLStyleTableView* own = other->GetTableStyle();
  // Setting a height before the end of loading is what marks the title font as the skin's own, so
  // neither it nor the margins may change.
  own->GetGroupDetailsTitleFont()->SetHeight(-30);
  const TRect offsets = own->GetMargins(5)->GetValue();
  other->EndLoading();
  EXPECT_EQ(own->GetGroupDetailsTitleFont()->GetHeight(), -30);
  EXPECT_EQ(own->GetMargins(5)->GetValue(), offsets);
  Free(other);
}

TEST_F(MusicLibraryControls, AStyleTheSkinChangedIsBackAtItsDefaultsAfterTheNextLoad) {
  // On the engine's list and reached again through its subclass: the reset runs once and is whole.
  TZSEManager* m = SkinManager();
  // Registering the controls puts them on the manager's list, so the Clear below reaches them.
  m->RegisterControl(Table);
  m->RegisterControl(Tree);
  TZDLTableViewFilterBoxStyle* filterBox = Table->GetStyleFilterBox();
  const std::vector<TZCLStyle*> styles{Table->GetStyle(),
                                       Table->GetStyleScrollBox(),
                                       filterBox->GetStyle(),
                                       filterBox->GetStyleButton(),
                                       filterBox->GetStyleTreeList(),
                                       filterBox->GetStyleTreeListScrollBox(),
                                       Tree->GetStyle(),
                                       Tree->GetStyleScrollBox()};
  // The two assertions prove that the changes took hold. Without them, the later checks would also
  // pass if the styles had stayed at their defaults from the start.
  for (TZCLStyle* style : styles) {
    style->GetColor(0)->SetValue(0xFF123456);
    style->GetMargins(0)->SetValue(TRect(7, 7, 7, 7));
    ASSERT_TRUE(style->IsColorStored(0));
    ASSERT_TRUE(style->IsMarginsStored(0));
  }
  Table->GetFont()->SetHeight(-40);
  Table->SetVisible(false);
  m->Clear();
  for (size_t i = 0; i < styles.size(); ++i) {
    EXPECT_FALSE(styles[i]->IsColorStored(0)) << i;
    EXPECT_FALSE(styles[i]->IsMarginsStored(0)) << i;
  }
  // The default height is read from a newly made table, so the test does not depend on its actual
  // number.
  TOwned<TZSEMusicLibraryTable> fresh(Create<TZSEMusicLibraryTable>(nullptr));
  EXPECT_EQ(Table->GetFont()->GetHeight(), fresh->GetFont()->GetHeight());
  EXPECT_TRUE(Table->GetVisible());
}

TEST_F(MusicLibraryControls, OldSkinsLoseTheTreesHorizontalBarImages) {
  TZSESkinManifest* manifest = Create<TZSESkinManifest>();
  // The manifest is made current first, because the compatibility mode that decides the outcome is
  // set on it before the tree finishes loading.
  TZSESkinManifest::SetCurrent(manifest);
  for (TZSECompatibilityMode mode : {cmv400, cmv450}) {
    TZSEMusicLibraryGroupingTree* tree = Create<TZSEMusicLibraryGroupingTree>(nullptr);
    TZCLStyleScrollBox* style = tree->GetStyleScrollBox();
    const std::vector<TZCLResourceTexture*> textures{style->GetTextureSizeGripArea(),
                                                     style->GetTextureBackground(sbHorizontal),
                                                     style->GetTextureThumb(sbHorizontal)};
    for (TZCLResourceTexture* t : textures) {
      t->SetOverriden(true);
      t->GetImageSet()->ClearItems();
      // One opaque green pixel at 96 DPI is enough to make the texture count as filled, so an
      // empty one afterwards must have been cleared.
      TZCLSkinImageSetItem* image = t->GetImageSet()->Add(96);
      const TZCLPixel32 pixel{0, 255, 0, 255};
      image->LoadFromBits(&pixel, 1, 1);
    }
    manifest->SetCompatibilityMode(mode);
    tree->EndLoading();
    for (TZCLResourceTexture* t : textures) {
      // The target DPI goes to 192 and back to 96 before the check, so images dropped at the end
      // of loading must not return when the DPI changes.
      t->SetTargetDPI(192);
      t->SetTargetDPI(96);
      // Under cmv400 the three textures must be empty; under cmv450 the same images must survive.
      EXPECT_EQ(t->IsEmpty(), mode == cmv400) << Integer(mode);
    }
    Free(tree);
  }
  // The current manifest is reset before the object is freed, or the class would keep a pointer to
  // a destroyed manifest.
  TZSESkinManifest::SetCurrent(nullptr);
  Free(manifest);
}

TEST_F(MusicLibraryControls, AnEmptySearchShowsMessage160) {
  // The language file is shared, so the key written here is deleted again on the last line of the
  // test.
  LangFile()->WriteString(LangPlayerMsgSection, u"160", u"Nothing found");
  S->Data()->SelectionText.clear();  // a data library with no message of its own
  Attach();
  IPtr<IZSEBindingServiceSearchEdit> search = ServiceOf<IZSEBindingServiceSearchEdit>(Table, u"QuickSearch");
  ASSERT_TRUE(search);
  search->SetText(u"no such words");
  Settle();
  EXPECT_EQ(search->GetText(), u"no such words");
  ASSERT_EQ(View()->GetRootNode()->GetChildrenCount(), 0);
  EXPECT_EQ(View()->GetBannerText(), u"Nothing found");
  // The data's own message wins.
  C->GetTableData()->Text = u"Own";
  View()->UpdateBannerText();
  EXPECT_EQ(View()->GetBannerText(), u"Own");
  // Without a search text the data library's rule holds.
  search->SetText(String());
  Settle();
  C->GetTableData()->Text.clear();
  View()->UpdateBannerText();
  // Message 160 is still in the language file at this point, so the empty banner shows that it is
  // tied to there being a search text.
  EXPECT_EQ(View()->GetBannerText(), u"");
  LangFile()->DeleteKey(LangPlayerMsgSection, u"160");
}

TEST_F(MusicLibraryControls, QuickSearchNavigatesAmongSiblings) {
  // Nothing to reach in an empty view.
  IPtr<IZSEBindingServiceSearchEdit> search = ServiceOf<IZSEBindingServiceSearchEdit>(Table, u"QuickSearch");
  // No controller is attached yet, so there are no rows: the call must leave the focus and the
  // search text empty.
  search->Navigate(1);
  EXPECT_EQ(View()->GetFocusedNode(), nullptr);
  EXPECT_EQ(search->GetText(), u"");

  Attach();
  const Integer rows = View()->GetRootNode()->GetChildrenCount();
  search->Navigate(1);  // no focus: the first row
  EXPECT_EQ(View()->GetFocusedNode(), Row(0));
  search->Navigate(1);
  EXPECT_EQ(View()->GetFocusedNode(), Row(1));
  // Here 1 moves forward and 0 moves back: from row 1 the first call reaches row 0 and the second
  // has nowhere to go.
  search->Navigate(0);
  search->Navigate(0);  // at the first sibling: stays
  EXPECT_EQ(View()->GetFocusedNode(), Row(0));
  View()->SetFocusedNode(Row(rows - 1));
  search->Navigate(1);
  EXPECT_EQ(View()->GetFocusedNode(), Row(rows - 1));

  // The tree searches itself.
  Tree->SetDataController(C.get());
  Settle();
  IPtr<IZSEBindingServiceSearchEdit> treeSearch = ServiceOf<IZSEBindingServiceSearchEdit>(Tree, u"QuickSearch");
  treeSearch->SetText(u"queen");
  // The text set through the service must arrive in the tree itself, so it is read both there and
  // from the service.
  EXPECT_EQ(Tree->GetTree()->GetSearchText(), u"queen");
  EXPECT_EQ(treeSearch->GetText(), u"queen");
}

namespace {
// Refuses whatever key is offered, which is how a skin can keep letters from starting a search.
void RefuseSearch(TObject*, Word, TShiftState, bool& Accept) { Accept = false; }
}  // namespace

TEST_F(MusicLibraryControls, KeysTheViewsWantAndGet) {
  // Must come before Attach. Without this capability the view would not enter the thumbnails mode,
  // and the assertion on the view mode below would end the test.
  S->Capabilities |= ZDLCapabilityAlbumThumbnails;
  Attach();
  // A letter starts an incremental search, unless the skin's handler refuses it.
  bool letter = false;
  Table->WantKey(Word('Q'), TShiftState(), letter);
  EXPECT_TRUE(letter);
  Table->OnStartIncrementalSearch = RefuseSearch;
  letter = false;
  Table->WantKey(Word('Q'), TShiftState(), letter);
  EXPECT_FALSE(letter);

  // Gives the expected answer to one key in both view modes. Plain Left, for example, is wanted
  // among thumbnails but not in the default mode, and with Shift in neither.
  struct Case {
    Word Key;
    TShiftState Shift;
    bool Default, Thumbnails;
  };
  const Case cases[] = {
      {VK_DOWN, {}, true, true},         {VK_HOME, {}, true, true},          {VK_NEXT, {ssShift}, true, true},
      {VK_DOWN, {ssCtrl}, false, false}, {VK_UP, {ssAlt}, false, true},      {VK_LEFT, {}, false, true},
      {VK_RIGHT, {}, false, true},       {VK_LEFT, {ssShift}, false, false}, {VK_F5, {}, false, false},
  };
  for (TZDLTableViewMode mode : {tvmDefault, tvmAlbumThumbnails}) {
    View()->SetViewMode(mode);
    ASSERT_EQ(View()->GetViewMode(), mode);
    for (const Case& c : cases) {
      // Starts as false, so a true must come from the control.
      bool wanted = false;
      Table->WantKey(c.Key, c.Shift, wanted);
      EXPECT_EQ(wanted, mode == tvmDefault ? c.Default : c.Thumbnails) << c.Key << " in mode " << Integer(mode);
    }
  }

  // Keys reach the engine: Down moves the focus.
  View()->SetViewMode(tvmDefault);
  View()->SetFocusedNode(Row(0));
  Word key = VK_DOWN;
  Table->KeyDown(key, TShiftState());
  EXPECT_EQ(View()->GetFocusedNode(), Row(1));
}

TEST_F(MusicLibraryControls, RowMenuStartsWithThePresetsAndFontsFollowTheSkinScale) {
  Attach();
  TZCLPopupMenu* menu = View()->GetNodePopupMenu();
  ASSERT_GE(menu->GetItems()->GetCount(), 2);
  EXPECT_EQ(menu->GetItems()->GetItem(0), View()->GetPresetsMenu()->GetRoot());
  EXPECT_EQ(menu->GetItems()->GetItem(1)->GetCaption(), u"-");
  EXPECT_TRUE(View()->GetPresetsMenu()->SaveItem->GetVisible());
  // Asking again returns the same menu object, so items are not added a second time.
  EXPECT_EQ(View()->GetNodePopupMenu(), menu);  // made once

  // The views' fonts follow the manager's text scale; the forced scale factor of the forms is not a percentage.
  TZSEManager* manager = SkinManager();
  // Both values belong to the shared manager and are restored at the end. The checks in between
  // use EXPECT, which carries on after a failure, so the restoring lines are still reached.
  const Integer savedScale = manager->GetTextScale();
  const Byte savedFactor = manager->GetScaleFactor();
  struct Case {
    Integer TextScale;
    Byte Factor;
    Integer Height, Scaled;
  };
  // A height of -12 becomes -18 at 150 percent and -6 at 50 percent. The last two cases repeat 100
  // and 150 with a scale factor set, and the results must be the same as without it.
  for (const Case c : {Case{100, 0, -12, -12}, Case{150, 0, -12, -18}, Case{50, 0, -12, -6},
                       Case{100, Byte(sf200), -12, -12}, Case{150, Byte(sf200), -12, -18}}) {
    manager->SetTextScale(c.TextScale);
    manager->SetScaleFactor(c.Factor);
    TFont font;
    font.SetHeight(c.Height);
    ZSEScaleFontToSkin(&font);
    EXPECT_EQ(font.GetHeight(), c.Scaled) << c.TextScale << " " << Integer(c.Factor);
  }
  // The table draws its text at that scale.
  manager->SetScaleFactor(0);
  manager->SetTextScale(150);
  // The small bitmap just supplies a canvas; nothing on it is looked at except the font that
  // PrepareCanvas selects.
  TBitmap target;
  target.SetSize(4, 4);
  View()->GetFont()->SetHeight(-12);
  View()->PrepareCanvas(target.GetCanvas(), -1, false);
  EXPECT_EQ(target.GetCanvas()->GetFont()->GetHeight(), -18);
  manager->SetTextScale(savedScale);
  manager->SetScaleFactor(savedFactor);
}

namespace {
// Adds nothing to the form fixture; it gives these tests a suite name of their own and a base for
// the fixture with data.
struct MusicLibraryOnForm : ctltest::ControlsForm {};
}  // namespace

TEST_F(MusicLibraryOnForm, TheEngineDrawsOverTheSkinFrameOpaque) {
  auto* table = Add<TZSEMusicLibraryTable>(10, 10, TSize(120, 60));
  ctltest::SetFrameStrip(table->GetSkin(), 1, 4, 4);  // frame 0: pure blue
  // The table covers x from 10 to 130 and y from 10 to 70, so the first point is on the bare form
  // and the second well inside the table.
  const uint32_t outside = Pixel(150, 80);
  const uint32_t inside = Pixel(60, 40);
  EXPECT_EQ(inside >> 24, 0xFFu);
  EXPECT_NE(inside, outside);
  // The mask removes the alpha already checked. Pure blue would mean that the skin frame is still
  // visible at this point.
  EXPECT_NE(inside & 0xFFFFFF, 0x0000FFu) << "the engine covers the skin frame";
  Free(table);
}

TEST_F(MusicLibraryControls, ThePointerReachesTheEngine) {
  Attach();
  TZCLTreeListNode* target = nullptr;
  TPoint at;
  // Walks down one column in steps of 2 until it meets a node other than the first row, so the
  // test depends on no fixed row height or header size.
  for (Integer y = 0; y < 300 && !target; y += 2)
    if (auto* node = dynamic_cast<TZCLTreeListNode*>(View()->ObjectAtPos(60, y)); node && node != Row(0)) {
      target = node;
      at = TPoint(60, y);
    }
  ASSERT_TRUE(target);
  // Press and release happen at the same point, so this is a plain click that must focus and
  // select the one node.
  Table->MouseDown(mbLeft, TShiftState(), at);
  Table->MouseUp(mbLeft, TShiftState(), at);
  EXPECT_EQ(View()->GetFocusedNode(), target);
  EXPECT_EQ(View()->GetSelectedCount(), 1);
}


namespace {
// Repeats the storage, controller and clock of the first fixture on top of the form. The clock is
// installed before the form is set up and removed last, after the form and the controller are
// gone.
struct MusicLibraryOnFormWithData : MusicLibraryOnForm {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TTestStorage> S{Create<TTestStorage>()};
  TOwned<TZDLDataController> C{Create<TZDLDataController>(S.get())};
  void SetUp() override {
    SetWallClock(&Clock);
    MusicLibraryOnForm::SetUp();
  }
  void TearDown() override {
    MusicLibraryOnForm::TearDown();
    C.reset();
    SetWallClock(nullptr);
  }
  void Settle() {
    SettleController(C.get());
    Headless::RunUntilIdle();
  }
  // A table of the library's rows at the form's top left.
  TZSEMusicLibraryTable* AddTable(TSize Size) {
    // The table is on the form before the controller is configured, and it has its rows after the
    // second Settle. The caller frees it at the end of the test.
    auto* table = Add<TZSEMusicLibraryTable>(0, 0, Size);
    TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
    C->ConfigLoad(ini.get(), u"Lib");
    Settle();
    table->SetDataController(C.get());
    Settle();
    return table;
  }
};
}  // namespace

// A capture lost in the middle of a drag (the scroll bar's thumb here) cancels the view's drag:
// the view scrolls back, and the pointer's next moves neither scroll nor track.
TEST_F(MusicLibraryOnFormWithData, ALostCaptureEndsTheViewsDrag) {
  Form->SetBounds(100, 100, 300, 120);
  auto* table = AddTable(TSize(300, 110));
  Form->FitLayout();
  // Drawing once makes the view lay itself out, which the search for the thumb below relies on.
  Pixel(0, 0);
  TZSEMusicLibraryTableSubClass* view = table->GetTable();
  // A negative Y means not found yet. Both loops test it, so the scan of the band along the right
  // edge ends at the first point that hits the thumb.
  TPoint thumb(-1, -1);
  for (Integer y = 0; y < 110 && thumb.Y < 0; ++y)
    for (Integer x = 250; x < 300 && thumb.Y < 0; ++x)
      if (dynamic_cast<TZCLCompoundControlScrollBarThumbnailViewInfo*>(view->ObjectAtPos(x, y))) thumb = TPoint(x, y);
  ASSERT_GE(thumb.Y, 0) << "the table scrolls";
  TZCLCompoundControlDragAndDropController* controller = view->GetDragAndDropController();
  TZCLCompoundControlScrollContainerViewInfo* scroller = view->GetContent();
  const Integer top = scroller->GetVertScrollBar()->GetScrollInfo().Position;
  Headless::MouseMove(Screen(thumb.X, thumb.Y));
  Headless::MouseDown(Screen(thumb.X, thumb.Y));
  // The drag is made in two moves, 8 and then 30 below the press, with the queue emptied after
  // each.
  Headless::MouseMove(Screen(thumb.X, thumb.Y + 8));
  Headless::RunUntilIdle();
  Headless::MouseMove(Screen(thumb.X, thumb.Y + 30));
  Headless::RunUntilIdle();
  ASSERT_TRUE(controller->GetIsActive());
  // If the view had not scrolled by now, finding it back at its old position later would prove
  // nothing.
  ASSERT_NE(scroller->GetVertScrollBar()->GetScrollInfo().Position, top);

  ::SendMessage(Form->GetHandle(), WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(controller->GetIsActive());
  EXPECT_EQ(scroller->GetVertScrollBar()->GetScrollInfo().Position, top);
  // The button is still down here, so this is the move that would scroll again if the drag had
  // merely been paused.
  Headless::MouseMove(Screen(thumb.X, thumb.Y + 40));
  Headless::RunUntilIdle();
  EXPECT_FALSE(controller->GetIsActive());
  EXPECT_EQ(scroller->GetVertScrollBar()->GetScrollInfo().Position, top);
  // Releases the simulated button, which would otherwise still be down for whatever runs next.
  Headless::MouseUp(Screen(thumb.X, thumb.Y + 40));
  Headless::RunUntilIdle();
  Free(table);
}

namespace {
// The canvas font of every cell value the engine draws.
struct TCellFontProbe {
  // Just records the height and leaves the bool parameter as it came, so the probe does not claim
  // the drawing for itself.
  void Value(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData&, bool&) {
    Heights.push_back(Canvas->GetFont()->GetHeight());
  }
  std::vector<Integer> Heights;
};
}  // namespace

// The engine paints the rows' text in the skin's text scale, not only when asked for its canvas.
TEST_F(MusicLibraryOnFormWithData, TheTablePaintsItsRowsInTheSkinsTextScale) {
  auto* table = AddTable(TSize(300, 110));
  TZSEMusicLibraryTableSubClass* view = table->GetTable();
  view->GetFont()->SetHeight(-12);
  TCellFontProbe probe;
  view->OnCustomDrawNodeCellValue = TZCLTreeListCustomDrawNodeCellEvent(&probe, &TCellFontProbe::Value);
  TZSEManager* manager = SkinManager();
  const Integer saved = manager->GetTextScale();
  manager->SetTextScale(150);
  // The text scale changed after the rows were set up, so the view is refreshed in full before the
  // next line makes the form paint.
  view->FullRefresh();
  Pixel(0, 0);
  // Restored before the assertion, because a failing ASSERT leaves the test at once and would
  // leave the scale at 150.
  manager->SetTextScale(saved);
  // The loop below passes on an empty list, so it has to be shown first that at least one cell was
  // painted.
  ASSERT_FALSE(probe.Heights.empty()) << "no row was painted";
  for (Integer height : probe.Heights) EXPECT_EQ(height, -18);
  // Detaches the probe, a local object, before the view is destroyed.
  view->OnCustomDrawNodeCellValue = {};
  Free(table);
}

// What the form's drop object carries reaches the skin's OnDropOver and OnDrop.
TEST_F(MusicLibraryControls, TheDroppedDataReachesOnDropOverAndOnDrop) {
  // Keeps the pointer each event delivers, so the test can compare it with the object it passed
  // in.
  struct TSink : TObject {
    TZCLDropTarget* Over = nullptr;
    TZCLDropTarget* Dropped = nullptr;
    void DropOver(TObject*, TZCLDropTarget* Data, TZCLDropAction&, TObject*&, TZCLTreeListDropTargetInsertMode&,
                  bool& Allow) {
      Over = Data;
      Allow = true;
    }
    void Drop(TObject*, TZCLDropTarget* Data, TZCLDropAction, TZCLTreeListNode*, TZCLTreeListDropTargetInsertMode) {
      Dropped = Data;
    }
  } sink;
  TOwned<TZCLDropTarget> data(Create<TZCLDropTarget>(nullptr));
  // The list names the common base type, since the tree and the table are of different classes.
  for (TZSEMusicLibraryCustomControl* control : std::initializer_list<TZSEMusicLibraryCustomControl*>{Tree, Table}) {
    SCOPED_TRACE(StringToUTF8(control->ClassName()));
    // Cleared in each round, so the table cannot pass on what the tree's round recorded.
    sink.Over = sink.Dropped = nullptr;
    control->GetView()->OnDropOver = TZCLTreeListDropOverEvent(&sink, &TSink::DropOver);
    control->GetView()->OnDrop = TZCLTreeListDropEvent(&sink, &TSink::Drop);
    bool accept = false;
    // No controller is attached, so both views have no rows. The flag starts as false and becomes
    // true through the handler's Allow.
    control->DragOver(data.get(), {}, TPoint(10, 10), accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(sink.Over, data.get());
    control->DragDrop(data.get(), TPoint(10, 10));
    EXPECT_EQ(sink.Dropped, data.get());
  }
}
