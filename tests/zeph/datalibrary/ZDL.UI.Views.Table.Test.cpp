/*
 * Exercises the table view as a whole against a controller with in-memory records: columns,
 * settings, sorting, group details, view modes and paging. Data travels from the records through a
 * controller fetch into the view's nodes, and Titles reads it back from there. Fetches and layout
 * finish later than the call that starts them, so tests alternate Settle and idle runs before they
 * look at rows or request counts. Records, limits and group details that a case depends on are set
 * before the fetch that should see them.
 */
#include <gtest/gtest.h>

#include "TableViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

TEST_F(TableViewFixture, ColumnsRowsAndSettings) {
  Attach();
  TZDLTableViewColumns* columns = V->GetTableColumns();
  ASSERT_EQ(columns->GetCount(), 10);  // every field but the hidden ID
  EXPECT_EQ(columns->GetColumn(0)->Field, P()->Artist);
  EXPECT_EQ(columns->GetColumn(0)->GetCaption(), P()->Artist->GetCaption());
  EXPECT_FALSE(columns->FindByField(P()->Mark)->GetCanResize());
  EXPECT_EQ(columns->FindByField(P()->Year)->Filter, C->GetColumnFilter(P()->Year));
  EXPECT_EQ(columns->FindByField(P()->Duration)->Filter, nullptr);
  EXPECT_EQ(Titles().size(), 12u);
  EXPECT_EQ(Titles()[0], u"Innuendo");
  EXPECT_EQ(V->GetBannerText(), u"memory");
  EXPECT_EQ(V->GetRootNode()->GetChild(0)->GetValue(columns->FindByField(P()->Duration)->GetIndex()),
            P()->Duration->GetDisplayText(Variant(392.0)));

  // Zoom is held between 50 and 200. The order of the cases matters: the last one leaves 120,
  // which the saved settings are compared with further down.
  for (auto [set, want] : {std::pair{45, 50}, {250, 200}, {120, 120}}) {
    V->SetZoom(set);
    EXPECT_EQ(V->GetZoom(), want);
  }
  // A negative width is stored as 0.
  V->SetGroupDetailsAreaWidth(-10);
  EXPECT_EQ(V->GetGroupDetailsAreaWidth(), 0);
  V->SetGroupDetailsAreaWidth(250);
  TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  V->ConfigSave(ini.get(), u"ML", u"Table");
  EXPECT_EQ(ini->ReadInteger(u"ML", u"Table.Zoom", 0), 120);
  EXPECT_EQ(ini->ReadInteger(u"ML", u"Table.GroupDetailsAreaWidth", 0), 250);
  // Saving the settings also leaves a bookmark in the controller, filed under the view's class
  // name.
  EXPECT_TRUE(C->GetBookmarks()->Get(u"TTestTableView"));
  V->SetZoom(100);
  V->SetGroupDetailsAreaWidth(0);
  // At zoom 100 and width 0, saving removes the keys written a moment ago, so old values cannot
  // come back on the next load.
  V->ConfigSave(ini.get(), u"ML", u"Table");
  EXPECT_FALSE(ini->ExistsKey(u"ML", u"Table.Zoom"));
  EXPECT_FALSE(ini->ExistsKey(u"ML", u"Table.GroupDetailsAreaWidth"));
  ini->WriteInteger(u"ML", u"Table.Zoom", 300);
  V->ConfigLoad(ini.get(), u"ML", u"Table");
  // Loaded values pass through the same limits as set ones: 300 in the file becomes 200.
  EXPECT_EQ(V->GetZoom(), 200);
}

TEST_F(TableViewFixture, ThreeSortStatesEndInTheControllersOrder) {
  Attach();
  const std::vector<String> original = Titles(true);
  TZDLTableViewColumn* year = V->GetTableColumns()->FindByField(P()->Year);
  // Clicks on one header cycle through ascending, descending and unsorted. The third click empties
  // the sort list, and the rows return to the order they had before the first.
  V->ProcessColumnClick(TMouseButton::Left, {}, year);
  EXPECT_EQ(Titles(true).front(), u"Track 10");  // year 0
  V->ProcessColumnClick(TMouseButton::Left, {}, year);
  EXPECT_EQ(year->SortDirection, sdDescending);
  EXPECT_EQ(Titles(true).back(), u"track 9");
  V->ProcessColumnClick(TMouseButton::Left, {}, year);
  EXPECT_EQ(V->GetSortByList()->GetCount(), 0);
  EXPECT_EQ(Titles(true), original);

  // Numbers compare as numbers, file names by folder first, then by name, number-aware.
  V->SortBy(V->GetTableColumns()->FindByField(P()->Size), sdAscending, true);
  EXPECT_EQ(Titles(true).front(), u"track 9");
  V->SortBy(V->GetTableColumns()->FindByField(P()->FileName), sdAscending, true);
  const std::vector<String> byFile = Titles(true);
  EXPECT_EQ(byFile.front(), u"Who's Behind the Door");  // no folder
  // Gives a title's row index in the sorted list, so two positions can be compared without fixing
  // the rows in between.
  const auto at = [&](StringView t) { return std::find(byFile.begin(), byFile.end(), t) - byFile.begin(); };
  // As plain text "10" would come before "9", since '1' sorts before '9'; this order needs the
  // digits compared as numbers.
  EXPECT_LT(at(u"track 9"), at(u"Track 10"));
  EXPECT_LT(at(u"Echoes"), at(u"Innuendo"));  // ...\Floyd\ before ...\Queen\ though "echoes" > "01"
}

TEST_F(TableViewFixture, GroupDetailsSumAndAverageSkipZeros) {
  // The default records are replaced before Attach, so the first fetch sees these five alone.
  P()->Records.clear();
  for (auto [album, title, year] : {std::tuple{u"One", u"a1", 0}, {u"One", u"a2", 2}, {u"One", u"a3", 4},
                                    {u"Two", u"b1", 0}, {u"Two", u"b2", 0}})
    P()->Records.push_back(Record(album, title, year));
  S->GetGroupDetails()->Clear();
  S->GetGroupDetails()->Add(P()->Year, fskAverage);
  S->GetGroupDetails()->Add(P()->Year, fskSum);
  S->GetGroupDetails()->Add(P()->Title, fskValue);
  V->GetOptionsCustomizing()->SetColumnVisibility(true);
  Attach();
  EXPECT_TRUE(V->IsViewModeAvailable(tvmGroupDetails));
  EXPECT_FALSE(V->IsViewModeAvailable(tvmAlbumThumbnails));  // the storage offers no thumbnails
  V->SetViewMode(tvmAlbumThumbnails);
  // Asking for a mode that is not available leaves the view in the default mode.
  EXPECT_EQ(V->GetViewMode(), tvmDefault);
  V->SetViewMode(tvmGroupDetails);
  ASSERT_EQ(V->GetViewMode(), tvmGroupDetails);
  TZDLTableViewGroup* one = GroupOf(u"One");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->DetailsCount(), 3);
  // The zero year is left out of the average: (2 + 4) / 2 is 3, whereas dividing by all three rows
  // would give 2. The sum is 6, and the plain value is the first row's title.
  EXPECT_EQ(one->DetailsText(0), u"3");
  EXPECT_EQ(one->DetailsText(1), u"6");
  EXPECT_EQ(one->DetailsText(2), u"a1");
  // With nothing but zeros there is no row left to average, and the result is 0.
  EXPECT_EQ(GroupOf(u"Two")->DetailsText(0), u"0");
  EXPECT_EQ(GroupOf(u"Two")->DetailsText(1), u"0");
  // Cached until a refresh.
  P()->Records[1].Year = 100;
  // A fresh sum would be 0 + 100 + 4 = 104, so the 6 shows that the stored text is still in use.
  EXPECT_EQ(one->DetailsText(1), u"6");
  EXPECT_EQ(one->Key(), Variant(Int64(1)));

  // Each mode keeps its own column layout.
  V->GetTableColumns()->FindByField(P()->Genre)->SetVisible(false);
  V->SetViewMode(tvmDefault);
  EXPECT_TRUE(V->GetTableColumns()->FindByField(P()->Genre)->GetVisible());
  V->SetViewMode(tvmGroupDetails);
  EXPECT_FALSE(V->GetTableColumns()->FindByField(P()->Genre)->GetVisible());
  // A preset without a layout but with fields shows exactly those, in that order.
  TZDLDataStorageTableViewPreset* preset = S->GetTableViewPresets()->GetFixed(tvmDefault);
  // Done while group details is showing, because the preset is read on the switch to its mode.
  // With the layout data cleared, the field list decides the columns.
  preset->GetData()->Clear();
  preset->GetFields()->Add(P()->Title);
  preset->GetFields()->Add(P()->Artist);
  V->SetViewMode(tvmDefault);
  TZDLTableViewColumns* columns = V->GetTableColumns();
  EXPECT_EQ(columns->GetVisibleCount(), 2);
  EXPECT_EQ(static_cast<TZDLTableViewColumn*>(columns->GetDrawingItem(0))->Field, P()->Title);
  EXPECT_EQ(static_cast<TZDLTableViewColumn*>(columns->GetDrawingItem(1))->Field, P()->Artist);
}

TEST_F(TableViewFixture, OneContinuationPerLaidOutPage) {
  Form->SetBounds(0, 0, 500, 600);
  Host->SetBounds(0, 0, 400, 500);
  Attach();
  C->FetchTableData(false);
  Settle();
  // The counter is read before the idle run, since that is when the view asks for the next page.
  Integer asked = V->Helper()->PagesAsked;
  Headless::RunUntilIdle();
  EXPECT_EQ(V->Helper()->PagesAsked, asked + 1);  // the last row is fully visible
  Host->SetBounds(0, 0, 400, 520);
  Headless::RunUntilIdle();
  // Making the window taller lays the rows out again, but this page has already had its request,
  // so no second one follows.
  EXPECT_EQ(V->Helper()->PagesAsked, asked + 1);

  // With more rows than fit, nothing is asked for until the last one is scrolled into view.
  for (Integer i = 0; i < 100; ++i) P()->Records.push_back(Record(u"Y", IntToStr(i), 2000));
  C->FetchTableData(false);
  Settle();
  Headless::RunUntilIdle();
  // The new rows no longer fit in the window, so the last one is out of sight and the count stays
  // as it was.
  EXPECT_EQ(V->Helper()->PagesAsked, asked + 1);
  asked = V->Helper()->PagesAsked;
  V->MakeVisible(V->GetAbsoluteVisibleNodes()->Last());
  Headless::RunUntilIdle();
  EXPECT_EQ(V->Helper()->PagesAsked, asked + 1);
  V->ScrollByLines(3, true);
  V->MakeVisible(V->GetAbsoluteVisibleNodes()->Last());
  // Scrolling away and back to the last row does not repeat the request for the same page.
  EXPECT_EQ(V->Helper()->PagesAsked, asked + 1);
}

TEST_F(TableViewFixture, ATableLongerThanAPageArrivesAsTheUserScrolls) {
  for (Integer i = 0; i < 45; ++i) P()->Records.push_back(Record(u"Y", u"row " + IntToStr(i), 2000));
  Attach();
  std::vector<String> all = Titles();
  // 12 default records plus 45 new ones. This fetch without the page limit supplies the order that
  // the paged result must match.
  ASSERT_EQ(all.size(), 57u);
  C->GetGroupingFilter()->SetLimit(10);
  C->FetchTableData(false);
  // Two rounds are needed: the first brings page one and lets the idle run ask for page two, the
  // second brings that page in.
  Settle();
  Headless::RunUntilIdle();
  Settle();
  Headless::RunUntilIdle();
  // The first page fits, so the second one is asked for at once; the third waits for scrolling.
  EXPECT_EQ(Titles().size(), 20u);
  // Group details is not offered at this stage, with 20 of the 57 rows loaded under a limit of 10.
  EXPECT_FALSE(V->IsViewModeAvailable(tvmGroupDetails));
  // The remaining 37 rows arrive in four pages of 10, 10, 10 and 7. The cap of ten rounds makes a
  // stalled continuation fail the comparison below instead of looping forever.
  for (int i = 0; i < 10 && Titles().size() < all.size(); ++i) {
    V->MakeVisible(V->GetAbsoluteVisibleNodes()->Last());
    Headless::RunUntilIdle();
    Settle();
    Headless::RunUntilIdle();
  }
  EXPECT_EQ(Titles(), all);
  // Asking past the end changes nothing.
  V->MakeVisible(V->GetAbsoluteVisibleNodes()->Last());
  Headless::RunUntilIdle();
  Settle();
  EXPECT_EQ(Titles(), all);
}

TEST_F(TableViewFixture, AGroupingTreeAttachedBeforeTheFirstFetchesEndLeavesTheTableItsRows) {
  // Has to be set before the host is created, because it decides which view class that host gets.
  TViewHost::NextEngine = TZDLGroupingTreeViewSubClass::StaticClass();
  auto* treeHost = Create<TViewHost>(Form.get());
  treeHost->SetParent(Form.get());
  treeHost->SetBounds(0, 300, 400, 100);
  auto* tree = static_cast<TZDLGroupingTreeViewSubClass*>(treeHost->GetSubClass());
  // Attached while the first fetches of the loaded settings run, or even before them.
  for (bool before : {false, true}) {
    SCOPED_TRACE(before);
    // Both views are detached first, so the second pass does not begin with the attachments of the
    // first.
    V->SetDataController(nullptr);
    tree->SetDataController(nullptr);
    TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
    if (before) {
      V->SetDataController(C.get());
      tree->SetDataController(C.get());
    }
    // Loading the settings starts the fetches. Depending on the pass, the views are attached just
    // before this call or just after it, while those fetches are still running.
    C->ConfigLoad(ini.get(), u"Lib");
    if (!before) {
      V->SetDataController(C.get());
      tree->SetDataController(C.get());
    }
    for (int i = 0; i < 2; ++i) {
      Settle();
      Headless::RunUntilIdle();
    }
    // The tree must end up with nodes of its own without costing the table any of its 12 rows.
    EXPECT_EQ(Titles().size(), 12u);
    EXPECT_GT(tree->GetRootNode()->GetChildrenCount(), 0);
  }
}
