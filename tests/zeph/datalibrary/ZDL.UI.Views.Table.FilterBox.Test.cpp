/*
 * Exercises a popup that lists the distinct years with check boxes and writes the checked ones
 * into the column's filter. The fixture creates the box on the first Open and shows the same box
 * again on later ones. A test reads the list, changes checks, then ends with Apply, which fetches
 * the table anew, or with ClosePopup, which leaves the filter alone. After Apply, Settle has to
 * run before the filter and the rows are compared.
 */
#include <gtest/gtest.h>

#include "ViewSupport.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.h"

namespace {
struct FilterBoxFixture : ViewFixture<TZDLCustomViewSubClass> {
  TZDLTableViewFilterBox* Box = nullptr;
  TZDLFieldFilterByArray* Filter = nullptr;

  void SetUp() override {
    ViewFixture::SetUp();
    Load();
    Filter = C->GetColumnFilter(P()->Year);
  }
  void TearDown() override {
    // The box goes first: it was created with the form's handle and C, which the base fixture set
    // up.
    Free(Box);
    ViewFixture::TearDown();
  }
  void Open() {
    if (!Box) Box = TZDLTableViewFilterBox::CreateBox(Form->GetHandle(), C.get(), P()->Year, Filter);
    Box->SetHeight(0);
    Box->PopupUnderControl(TRect(10, 10, 60, 30));
    Headless::RunUntilIdle();
  }
  // The listed values with a '+' for each checked one.
  std::vector<String> Listed() const {
    std::vector<String> items;
    TZCLTreeListNode* root = Box->GetList()->GetRootNode();
    for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
      auto* node = static_cast<TZDLTableViewFilterBoxNode*>(root->GetChild(i));
      items.push_back(VarToStr(node->Value) + (node->GetChecked() ? u"+" : u""));
    }
    return items;
  }
  void SetChecked(const Variant& Value, bool Checked) {
    TZCLTreeListNode* root = Box->GetList()->GetRootNode();
    for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
      auto* node = static_cast<TZDLTableViewFilterBoxNode*>(root->GetChild(i));
      // Both sides are compared as text, so the string "1976" finds a node whatever type its value
      // has; a value not listed changes nothing.
      if (VarToStr(node->Value) == VarToStr(Value)) node->SetChecked(Checked);
    }
  }
  std::vector<String> FilterValues() const {
    std::vector<String> values;
    for (Integer i = 0; i < Filter->GetValues()->GetCount(); ++i) values.push_back(VarToStr(Filter->GetValues()->GetItem(i)));
    return values;
  }
};
}  // namespace

TEST_F(FilterBoxFixture, OpensWithTheDistinctValuesAndAppliesTheCheckedOnes) {
  Open();
  ASSERT_TRUE(Box->GetVisible());
  // A first box shown 0 high and under a narrow column takes its minimum size.
  EXPECT_EQ(Box->GetHeight(), 242);
  EXPECT_EQ(Box->GetWidth(), 6 + 2 * 6 + 2 * 85);
  EXPECT_EQ(Listed(), (std::vector<String>{u"0+", u"1824+", u"1959+", u"1971+", u"1976+", u"1978+", u"1983+", u"1991+"}));
  EXPECT_TRUE(Box->GetButtonOK()->GetEnabled());
  EXPECT_EQ(Box->GetButtonCancel()->GetBoundsRect().Right, Box->GetClientWidth() - 6);
  // In a client area 188 wide, Cancel ends at 182 and OK starts at 188 - 6 - 85 - 91 = 6.
  EXPECT_EQ(Box->GetButtonOK()->GetBoundsRect().Left, Box->GetClientWidth() - 6 - 85 - 91);

  // OK with every value checked sets no filter, and still fetches.
  Box->Apply();
  EXPECT_FALSE(Box->GetVisible());
  // Checked before Settle, while the fetch is still pending.
  EXPECT_NE(C->GetTableTask(), 0u);
  Settle();
  EXPECT_TRUE(Filter->IsEmpty());

  // Unchecking every value disables OK.
  Open();
  for (const char16_t* year : {u"0", u"1824", u"1959", u"1971", u"1976", u"1978", u"1983", u"1991"}) SetChecked(Variant(String(year)), false);
  EXPECT_FALSE(Box->GetButtonOK()->GetEnabled());
  SetChecked(Variant(String(u"1976")), true);
  SetChecked(Variant(String(u"1991")), true);
  EXPECT_TRUE(Box->GetButtonOK()->GetEnabled());
  Box->Apply();
  Settle();
  EXPECT_EQ(FilterValues(), (std::vector<String>{u"1976", u"1991"}));
  EXPECT_EQ(C->GetTableData()->GetRowCount(), 4);
  EXPECT_FALSE(Box->GetList()->GetRootNode()->GetChildrenList());  // emptied on closing
}

TEST_F(FilterBoxFixture, FilteredValuesStayListedAndCancelKeepsTheFilter) {
  Filter->GetValues()->AddValue(Variant(1959));
  Filter->GetValues()->AddValue(Variant(2001));  // no longer in the data
  Open();
  // An empty filter checks every value, but here only the two filtered years are checked, and 2001
  // is merged into its sorted place.
  EXPECT_EQ(Listed(), (std::vector<String>{u"0", u"1824", u"1959+", u"1971", u"1976", u"1978", u"1983", u"1991", u"2001+"}));
  SetChecked(Variant(String(u"1959")), false);
  Box->ClosePopup();
  EXPECT_EQ(FilterValues(), (std::vector<String>{u"1959", u"2001"}));
  EXPECT_EQ(C->GetTableTask(), 0u);
}
