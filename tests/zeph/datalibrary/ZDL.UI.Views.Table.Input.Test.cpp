/*
 * Drives a live table view through its input entry points (key, wheel, click and menu calls) and
 * checks what reaches the view, the controller and the popups. The short-link and filter-menu
 * cases close a loop: an input call changes the controller's filters, Settle lets the resulting
 * fetch finish, and the rows or filters are read back from the controller. Tests call Attach
 * before touching rows or columns, and records that a case needs are added before that call.
 */
#include <gtest/gtest.h>

#include "TableViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

namespace {
struct TableInputFixture : TableViewFixture {
  void SetUp() override {
    TableViewFixture::SetUp();
    Form->SetBounds(0, 0, 1300, 400);
    Host->SetBounds(0, 0, 1200, 300);
  }
  // Reads the controller's table data, not the view's nodes, so the titles come in the
  // controller's order whatever the view sorts or groups by.
  std::vector<String> TableTitles() const {
    std::vector<String> titles;
    for (Integer i = 0; i < C->GetTableData()->GetRowCount(); ++i)
      titles.push_back(VarToStr(C->GetTableData()->GetRow(i)->Values[size_t(P()->Title->GetIndex())]));
    return titles;
  }
};
}  // namespace

TEST_F(TableInputFixture, CtrlAloneActivatesShortLinksAndTheWheelZoomsThumbnails) {
  Attach();
  // The keyboard holds what the key events say.
  const auto press = [&](Word Key, TShiftState Shift) {
    Headless::KeyDown(Key);
    Headless::RunUntilIdle();
    Word k = Key;
    V->KeyDown(k, Shift);
  };
  // 17, 16 and 18 are the virtual key codes of Ctrl, Shift and Alt. Each press is paired with the
  // shift state a real keyboard would report at that moment.
  press(17, {ssCtrl});
  EXPECT_TRUE(V->GetShortLinksActive());
  press(16, {ssCtrl, ssShift});
  EXPECT_FALSE(V->GetShortLinksActive());
  // Shift is released on the keyboard alone. The view gets no KeyUp, so the next Ctrl press has to
  // switch the links on again by itself.
  Headless::KeyUp(16);
  Headless::RunUntilIdle();
  press(17, {ssCtrl});
  EXPECT_TRUE(V->GetShortLinksActive());
  press(18, {ssCtrl, ssAlt});
  EXPECT_FALSE(V->GetShortLinksActive());
  Headless::KeyUp(18);
  Headless::RunUntilIdle();
  press(17, {ssCtrl});
  Word a = 'A';
  // Releasing a different key ends short links too, even though Ctrl is still in the shift state.
  V->KeyUp(a, {ssCtrl});
  EXPECT_FALSE(V->GetShortLinksActive());
  Headless::KeyUp(17);
  Headless::RunUntilIdle();

  V->MouseWheel(mwdUp, {ssCtrl});  // not in thumbnails: scrolls, no zoom
  EXPECT_EQ(V->GetZoom(), 100);
  // The capability has to be there before the mode is requested, because a mode the storage does
  // not offer is not entered.
  S->Capabilities |= ZDLCapabilityAlbumThumbnails;
  V->SetViewMode(tvmAlbumThumbnails);
  ASSERT_EQ(V->GetViewMode(), tvmAlbumThumbnails);
  V->MouseWheel(mwdUp, {ssCtrl});
  EXPECT_EQ(V->GetZoom(), 105);
  // One notch is 5 points. Thirty more from 105 would reach 255, so the zoom stops at 200; forty
  // down from there would reach 0, so it stops at 50.
  for (Integer i = 0; i < 30; ++i) V->MouseWheel(mwdUp, {ssCtrl});
  EXPECT_EQ(V->GetZoom(), 200);
  for (Integer i = 0; i < 40; ++i) V->MouseWheel(mwdDown, {ssCtrl});
  EXPECT_EQ(V->GetZoom(), 50);
}

TEST_F(TableInputFixture, ShortLinkClicksLocateTheElementOrTheValue) {
  P()->Records.push_back(Record(u"Three", u"Tri", 1999));
  P()->Records.back().Genre = u"Ambient;Blues;Country";
  P()->Records.push_back(Record(u"Other", u"Solo", 1999));
  P()->Records.back().Genre = u"Blues";
  Attach();
  TZDLTableViewNode* tri = NodeOf(u"Tri");
  ASSERT_TRUE(tri);
  TZDLTableViewColumn* genre = V->GetTableColumns()->FindByField(P()->Genre);
  EXPECT_EQ(tri->GetValue(genre->GetIndex()), u"Ambient;Blues;Country");
  V->SetShortLinksActive(true);
  // The last argument picks the part of the value: index 1 of "Ambient;Blues;Country" is "Blues",
  // which the genre of "Solo" also holds.
  V->DoShortLinkClick(TMouseButton::Left, tri, genre, 1);
  EXPECT_FALSE(V->GetShortLinksActive());
  // The click starts a fetch. Nodes taken before it are stale afterwards, so "Tri" is looked up
  // again for the second click.
  Settle();
  EXPECT_EQ(TableTitles(), (std::vector<String>{u"Tri", u"Solo"}));
  // A single value is located whole.
  V->DoShortLinkClick(TMouseButton::Left, NodeOf(u"Tri"), V->GetTableColumns()->FindByField(P()->Year), 0);
  Settle();
  EXPECT_EQ(TableTitles(), (std::vector<String>{u"Tri", u"Solo"}));
  // The rows are the same as after the genre click, since both records are from 1999. The preset
  // name is what shows that the second click was carried out.
  EXPECT_EQ(C->GetGroupingTreePreset()->GetDisplayName(), u"Year");
}

TEST_F(TableInputFixture, MarkClicksFilterBoxAndMenus) {
  Attach();
  V->SelectNone();
  TZDLTableViewNode* node = NodeOf(u"Innuendo");
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  ASSERT_TRUE(V->GetContent()->GetCells()->Find(node, cell));
  auto* bar = V->GetContent()->GetColumnBar();
  TZCLTreeListColumnViewInfo* mark = bar->FindColumnViewInfo(V->GetTableColumns()->FindByField(P()->Mark));
  ASSERT_TRUE(mark);
  const TRect row = cell->AbsoluteBounds();
  // Eight pixels in from the column's right edge lies on the last star, hence the 5 expected
  // below.
  const TPoint at(mark->GetBounds().Left + mark->Width - 8, (row.Top + row.Bottom) / 2);
  V->MouseDown(TMouseButton::Left, {}, at.X, at.Y);
  V->MouseUp(TMouseButton::Left, {}, at.X, at.Y);
  EXPECT_EQ(V->Marks, std::vector<String>{u"Innuendo=5"});

  // The filter box opens under the header, with the view's hint style, and is kept for the same
  // column.
  V->GetStyleHint()->GetColorContent1()->SetValue(0xFF123456);
  TZDLTableViewColumn* year = V->GetTableColumns()->FindByField(P()->Year);
  V->ShowFilterBox(year);
  TZDLTableViewFilterBox* box = V->GetFilterBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->GetVisible());
  EXPECT_EQ(box->GetField(), P()->Year);
  EXPECT_EQ(box->GetList()->GetStyleHint()->GetColorContent1()->GetValue(), 0xFF123456u);
  box->ClosePopup();
  V->ShowFilterBox(year);
  EXPECT_EQ(V->GetFilterBox(), box);
  box->ClosePopup();
  // For another column the box is read from the view again, so the test does not depend on the old
  // pointer still being the current box.
  V->ShowFilterBox(V->GetTableColumns()->FindByField(P()->Album));
  EXPECT_EQ(V->GetFilterBox()->GetField(), P()->Album);
  V->GetFilterBox()->ClosePopup();

  // The filter menu resets what is filtered.
  TZCLPopupMenu* menu = V->GetFilterPopupMenu(P()->Year);
  EXPECT_FALSE(menu->GetItems()->GetItem(0)->GetEnabled());
  EXPECT_FALSE(menu->GetItems()->GetItem(1)->GetEnabled());
  C->GetColumnFilter(P()->Year)->GetValues()->AddValue(Variant(1976));
  menu = V->GetFilterPopupMenu(P()->Year);
  EXPECT_TRUE(menu->GetItems()->GetItem(0)->GetEnabled());
  // Clicking the first item drops the 1976 value, which leaves the controller without column
  // filters.
  menu->GetItems()->GetItem(0)->Click();
  Settle();
  EXPECT_FALSE(C->HasColumnFilters());

  // A menu takes the table's menu style when it pops up, not only when it was made.
  menu = V->GetCustomizePopupMenu();
  V->GetStylePopupMenu()->GetColorItem()->SetValue(TAlphaColor(0xFF123456));
  menu->MenuShow();
  EXPECT_EQ(menu->GetStyle()->GetColorItem()->GetValue(), TAlphaColor(0xFF123456));
}
