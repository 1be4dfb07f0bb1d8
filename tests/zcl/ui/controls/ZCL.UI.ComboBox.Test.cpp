/*
 * Tests the plain combo box from typing and wheel to the opened list, and also its loading,
 * localizing, cell editing and dialog search. The fixture owns one box and a probe that counts
 * selections and records item objects reported as deleted. Many tests fill the items, show the
 * form, open the list and read the index, text or rows after pumping the message loop. A recurring
 * question is which ways of changing the index raise OnSelect: setting the index does, while
 * typing or setting the text does not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ComboBoxTestSupport.h"
#include "ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"

namespace {

using namespace testskin;
using namespace comboprobe;

struct TProbe {
  Integer Selects = 0;
  std::vector<TObject*> Deleted;
  void Select(TObject*) { ++Selects; }
  // Only records the pointer and never frees it, since the tests pass objects that live on the
  // stack.
  void Delete(TObject*, TObject* Object) { Deleted.push_back(Object); }
};

class ComboBoxTest : public testskin::FormTest {
 public:
  void SetUp() override {
    // The base class has to run first, because the box is created on the form it provides.
    FormTest::SetUp();
    Box = Create<TZCLComboBox>(Form.get());
    Box->SetParent(Form.get());
    Box->SetBounds(10, 10, 200, 21);
    Box->OnSelect = TNotifyEvent(&Probe, &TProbe::Select);
    Box->OnDeleteItemObject = TZCLComboBoxDeleteItemObjectEvent(&Probe, &TProbe::Delete);
  }
  void TearDown() override {
    // An open list is closed while the box still exists, before the base class tears the form
    // down.
    if (Box) Box->SetDroppedDown(false);
    FormTest::TearDown();
  }
  void Show() {
    Form->Show();
    Headless::RunUntilIdle();
  }
  // Gives the window of the list just opened, or null if there is none of the expected class.
  // Callers fetch it again after each opening and don't keep the old pointer.
  TZCLCustomComboBoxDropDown* Open() {
    Box->SetDroppedDown(true);
    Headless::RunUntilIdle();
    return dynamic_cast<TZCLCustomComboBoxDropDown*>(Box->GetDropDown());
  }
  TZCLComboBox* Box = nullptr;
  TProbe Probe;
};

TEST_F(ComboBoxTest, ListIsExactlyAsHighAsItsRows) {
  struct Case {
    // Sizes are held between 1 and 25 rows. The last case leaves 8 in place, which is the limit
    // the end of this test relies on.
    Integer Set, Stored;
  } sizes[] = {{0, 1}, {30, 25}, {8, 8}};
  for (const Case& c : sizes) {
    Box->SetDropDownListSize(c.Set);
    EXPECT_EQ(Box->GetDropDownListSize(), c.Stored);
  }
  Show();
  auto* window = Open();
  ASSERT_NE(window, nullptr);
  // An empty list still opens, 2 pixels high.
  EXPECT_EQ(window->CalculateHeight(), 2);
  EXPECT_EQ(window->GetClientHeight(), 2);
  Box->SetDroppedDown(false);
  Box->GetItems()->Add(u"One");
  Box->GetItems()->Add(u"Two");
  Box->GetItems()->Add(u"Three");
  Headless::Advance(250);
  window = Open();
  ASSERT_NE(window, nullptr);
  const Integer row = RowHeight(window->GetList());
  // The list's border, as far above the first row as below the last.
  const Integer border = RowRect(window->GetList(), 0).Top;
  EXPECT_GT(border, 0);
  EXPECT_EQ(window->GetClientHeight(), 3 * row + 2 * border);
  EXPECT_EQ(RowRect(window->GetList(), 2).Bottom, window->GetList()->GetClientHeight() - border);
  EXPECT_EQ(window->GetWidth(), Box->GetWidth());
  // That makes 23 items, so the window stops at the 8 rows set above and no longer grows with the
  // list.
  for (Integer i = 0; i < 20; ++i) Box->GetItems()->Add(u"More");
  Box->SetDroppedDown(false);
  Headless::Advance(250);
  window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetClientHeight(), 8 * row + 2 * border);
}

TEST_F(ComboBoxTest, TypingCompletesCaseSensitivelyButNeverOnBackspace) {
  Box->GetItems()->Add(u"Apple");
  Box->GetItems()->Add(u"Banana");
  Show();
  Box->SetFocus();
  Headless::RunUntilIdle();
  TZCLInnerEdit* inner = Box->GetInnerEdit();
  ASSERT_NE(inner, nullptr);
  Headless::KeyPress('A', u'A');
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetText(), u"Apple");
  EXPECT_EQ(Box->GetItemIndex(), 0);
  // One letter was typed and "pple" was added as a selection from position 1 with length 4, so the
  // next key typed would replace it.
  EXPECT_EQ(inner->GetSelStart(), 1);
  EXPECT_EQ(inner->GetSelLength(), 4);
  Headless::KeyPress(VK_BACK);  // removes the completed part only
  Headless::RunUntilIdle();
  // "A" is again a prefix of "Apple", yet deleting must not complete it, or the user could never
  // get rid of the ending.
  EXPECT_EQ(Box->GetText(), u"A");
  // Removes the remaining "A", so the small letter that follows is typed into an empty field and
  // is compared with the items on its own.
  Headless::KeyPress(VK_BACK);
  Headless::KeyPress('A', u'a');
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetText(), u"a");
  EXPECT_EQ(Box->GetItemIndex(), -1);
  // Completion did set the index to 0 for a while, but an index that comes from typing is not
  // reported as a selection.
  EXPECT_EQ(Probe.Selects, 0);
}

TEST_F(ComboBoxTest, WheelAndArrowsMoveTheSelection) {
  Box->GetItems()->Add(u"One");
  Box->GetItems()->Add(u"Two");
  Show();
  const TPoint centre = Box->ClientToScreen(TPoint(50, 10));
  // With nothing selected, a notch in either direction lands on the first item.
  for (int notches : {1, -1}) {
    Box->SetItemIndex(-1);
    Headless::Wheel(centre, notches);
    Headless::RunUntilIdle();
    EXPECT_EQ(Box->GetItemIndex(), 0) << notches;
  }
  Headless::Wheel(centre, -1);
  Headless::RunUntilIdle();
  // The loop ended on item 0, so one notch of -1 goes to the next item.
  EXPECT_EQ(Box->GetItemIndex(), 1);
  EXPECT_EQ(Box->GetText(), u"Two");
  Box->SetFocus();
  Headless::RunUntilIdle();
  Word key = VK_DOWN;
  Box->Perform(CM_WANTSPECIALKEY, VK_DOWN);
  // A result of 1 means that the box claims the arrow key; otherwise the form could use it to move
  // the focus between controls.
  EXPECT_EQ(Box->Perform(CM_WANTSPECIALKEY, VK_DOWN), 1);
  Headless::KeyPress(key);
  Headless::RunUntilIdle();
  // Down on the last item stays there and does not wrap to the first.
  EXPECT_EQ(Box->GetItemIndex(), 1);
  Headless::KeyPress(VK_UP);
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetItemIndex(), 0);
  EXPECT_GE(Probe.Selects, 3);
}

TEST_F(ComboBoxTest, PickListKeepsTextToItems) {
  Box->GetItems()->Add(u"One");
  Box->GetItems()->Add(u"Two");
  Box->SetMode(cbmList);
  EXPECT_EQ(Box->GetInnerEdit(), nullptr);
  Box->SetText(u"Three");
  // In this mode a text that matches no item is refused and leaves the box empty with index -1.
  EXPECT_EQ(Box->GetText(), u"");
  EXPECT_EQ(Box->GetItemIndex(), -1);
  Box->SetText(u"Two");
  EXPECT_EQ(Box->GetItemIndex(), 1);
  // A matching text did move the index to 1, but only the call to SetItemIndex below counts as a
  // selection.
  EXPECT_EQ(Probe.Selects, 0);
  Box->SetItemIndex(0);
  EXPECT_EQ(Box->GetText(), u"One");
  EXPECT_EQ(Probe.Selects, 1);
  // Renaming the selected item inside an update keeps the index and follows the text.
  Box->GetItems()->BeginUpdate();
  Box->GetItems()->SetStrings(0, u"Uno");
  // The index is already 0, so this raises no further OnSelect. The new name reaches the box's
  // text all the same.
  Box->SetItemIndex(0);
  Box->GetItems()->EndUpdate();
  EXPECT_EQ(Box->GetText(), u"Uno");
  EXPECT_EQ(Probe.Selects, 1);
}

TEST_F(ComboBoxTest, ClearingItemsReportsTheirObjectsLastFirst) {
  TObject a, b;
  Box->AddItem(u"A", &a);
  Box->AddItem(u"None", nullptr);
  Box->AddItem(u"B", &b);
  Box->SetItemIndex(2);
  EXPECT_EQ(Box->GetSelectedObject(), &b);
  EXPECT_EQ(Box->IndexOfObject(&a), 0);
  Box->GetItems()->Clear();
  // The item without an object is passed over, so three items give two reports, b before a.
  EXPECT_EQ(Probe.Deleted, (std::vector<TObject*>{&b, &a}));
  EXPECT_EQ(Box->GetItemIndex(), -1);
  EXPECT_EQ(Box->GetSelectedObject(), nullptr);
}

class TStreamedComboBox : public TZCLComboBox {
  ZCL_CLASS(TStreamedComboBox, TZCLComboBox)
 public:
  using TZCLComboBox::TZCLComboBox;
  // Makes Loading callable from a test, which can then put the box into the state it has while a
  // form is being read.
  void StartLoading() { Loading(); }
};

TEST_F(ComboBoxTest, IndexReadWhileLoadingIsAppliedAfterwards) {
  auto* box = Create<TStreamedComboBox>(Form.get());
  box->SetParent(Form.get());
  // The fixture binds its probe only to its own box, so this one needs a binding too.
  box->OnSelect = TNotifyEvent(&Probe, &TProbe::Select);
  box->StartLoading();
  // No items exist yet, so index 2 cannot be checked or applied now. The box has to remember it
  // until Loaded is called.
  box->SetItemIndex(2);
  box->GetItems()->Add(u"A");
  box->GetItems()->Add(u"B");
  box->GetItems()->Add(u"C");
  EXPECT_EQ(Probe.Selects, 0);
  box->Loaded();
  EXPECT_EQ(box->GetItemIndex(), 2);
  EXPECT_EQ(box->GetText(), u"C");
  // The remembered index is reported once, when it takes effect, and not at the time it was set.
  EXPECT_EQ(Probe.Selects, 1);
}

TEST_F(ComboBoxTest, ClickingARowSelectsAndClosesAndTheFilterNarrowsTheRows) {
  for (const char16_t* s : {u"Apple", u"Banana", u"Cherry"}) Box->GetItems()->Add(s);
  Show();
  auto* window = Open();
  ASSERT_NE(window, nullptr);
  TZCLTreeList* list = window->GetList();
  const TRect row = RowRect(list, 1);
  // Row rectangles are relative to the list, which sits in a window of its own, so the list and
  // not the box converts the point.
  Headless::Click(list->ClientToScreen(TPoint(row.Left + 5, row.Top + 3)));
  Headless::RunUntilIdle();
  EXPECT_EQ(Box->GetItemIndex(), 1);
  EXPECT_EQ(Box->GetText(), u"Banana");
  EXPECT_FALSE(Box->GetDroppedDown());

  Headless::Advance(250);
  window = Open();
  list = window->GetList();
  EXPECT_EQ(FocusedItem(list), 1);
  // The filter looks inside the texts: "err" occurs only in "Cherry".
  list->GetSubClass()->GetIncSearch()->SetText(u"err");
  EXPECT_EQ(RowCount(list), 1);
  // The value is the item's index in the box and not its position among the visible rows, which
  // would be 0 here.
  EXPECT_EQ(FocusedItem(list), 2);
}

// The row a press focuses is picked on the release of whichever button pressed it.
TEST_F(ComboBoxTest, ARightOrMiddleClickOnARowPicksItToo) {
  for (const char16_t* s : {u"Apple", u"Banana", u"Cherry"}) Box->GetItems()->Add(s);
  Show();
  Integer row = 0;
  for (TMouseButton button : {TMouseButton::Right, TMouseButton::Middle}) {
    Headless::Advance(250);
    auto* window = Open();
    ASSERT_NE(window, nullptr);
    TZCLTreeList* list = window->GetList();
    // The row moves on before each click, so the right button picks row 1 and the middle one row
    // 2. A click without effect cannot pass on the index left by the pass before.
    const TRect r = RowRect(list, ++row);
    Headless::Click(list->ClientToScreen(TPoint(r.Left + 5, r.Top + 3)), button);
    Headless::RunUntilIdle();
    EXPECT_EQ(Box->GetItemIndex(), row);
    EXPECT_FALSE(Box->GetDroppedDown());
  }
}

// Group rows come from the item's group name, never take the focus and vanish with their items
// under the filter; the list handed to the preparer is the one that opens.
TEST_F(ComboBoxTest, OpenListGroupsItemsAndIsHandedToThePreparer) {
  struct TNames {
    TZCLComboBox* Box = nullptr;
    TZCLTreeList* Prepared = nullptr;
    // The first letter serves as group name: "Apple" and "Avocado" share A, and "Banana" gets B.
    void Group(TObject*, Integer Index, String& Text) { Text = Box->GetItems()->GetStrings(Index).substr(0, 1); }
    void Prepare(TObject*, TZCLTreeList* List) { Prepared = List; }
  } names;
  names.Box = Box;
  for (const char16_t* s : {u"Apple", u"Avocado", u"Banana"}) Box->GetItems()->Add(s);
  Box->SetMode(cbmList);
  Box->OnGetDisplayItemGroupName = TZCLComboBoxGetDisplayTextEvent(&names, &TNames::Group);
  Box->OnPrepareDropDownList = TZCLComboBoxPrepareDropDownListEvent(&names, &TNames::Prepare);
  Show();
  Box->SetFocus();
  Headless::RunUntilIdle();
  Headless::KeyPress(VK_F4);
  Headless::RunUntilIdle();
  auto* window = dynamic_cast<TZCLCustomComboBoxDropDown*>(Box->GetDropDown());
  ASSERT_NE(window, nullptr);
  TZCLTreeList* list = window->GetList();
  EXPECT_EQ(names.Prepared, list);
  EXPECT_EQ(list->GetGroupCount(), 2);
  // Three items and two group rows. The height below counts the group rows like any others.
  EXPECT_EQ(RowCount(list), 5);
  EXPECT_EQ(window->GetClientHeight(), 5 * RowHeight(list) + 2 * RowRect(list, 0).Top);
  // Nothing is selected, so the first Down reaches item 0. The third steps over the group row that
  // stands between "Avocado" and "Banana".
  for (Integer expected : {0, 1, 2}) {
    Headless::KeyPress(VK_DOWN);
    Headless::RunUntilIdle();
    EXPECT_EQ(FocusedItem(list), expected);
  }
  list->GetSubClass()->GetIncSearch()->SetText(u"nan");
  // Only "Banana" contains "nan", so its row and the row of its group remain.
  EXPECT_EQ(RowCount(list), 2);
  EXPECT_EQ(FocusedItem(list), 2);
}

TEST_F(ComboBoxTest, CellEditorIsAPickListWhoseChoiceAppliesTheCell) {
  struct TApply {
    Integer Count = 0;
    void Apply(TObject*) { ++Count; }
  } apply;
  TZCLInplaceInfo info;
  info.Parent = Form.get();
  info.Bounds = TRect(0, 100, 150, 120);
  info.TextBounds = TRect(4, 100, 150, 120);
  info.OnApply = TNotifyEvent(&apply, &TApply::Apply);
  TZCLComboBox* cell = TZCLComboBox::CreateInplaceComboBox(info);
  EXPECT_EQ(cell->GetMode(), cbmList);
  cell->GetItems()->Add(u"x");
  // Choosing an item is enough to apply the cell; no key press and no loss of focus is needed.
  cell->SetItemIndex(0);
  EXPECT_EQ(apply.Count, 1);
}

TEST_F(ComboBoxTest, DialogSearchFindsItemsAndTheTextOnlyWithoutSelection) {
  Box->GetItems()->Add(u"Red");
  Box->GetItems()->Add(u"Green");
  // The text equals no item, so nothing is selected and the text is offered as a candidate of its
  // own, ahead of the items.
  Box->SetText(u"Typed");
  TZCLUIInsightCandidates candidates;
  TZCLUIInsightSearchQueueBuilder builder(&candidates);
  builder.Add(Box);
  std::vector<String> texts;
  for (Integer i = 0; i < candidates.GetCount(); ++i) texts.push_back(candidates[i]->Text);
  EXPECT_EQ(texts, (std::vector<String>{u"Typed", u"Red", u"Green"}));
  Box->SetItemIndex(0);
  // The builder adds to the same collection, so the three earlier candidates have to go before
  // counting again.
  candidates.Clear();
  builder.Add(Box);
  // With "Red" selected, the box's text is already among the items and is not listed a second
  // time.
  EXPECT_EQ(candidates.GetCount(), 2);
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, KeysGoToTheOpenListAndEnterApplies) {
  for (const char16_t* s : {u"Apple", u"Banana", u"Cherry"}) Box->GetItems()->Add(s);
  Box->SetMode(cbmList);
  Show();
  Box->SetFocus();
  Headless::RunUntilIdle();
  Headless::KeyPress(VK_F4);
  Headless::RunUntilIdle();
  ASSERT_TRUE(Box->GetDroppedDown());
  TZCLTreeList* list = static_cast<TZCLCustomComboBoxDropDown*>(Box->GetDropDown())->GetList();
  // Opening moves the keyboard focus into the list, which is why the arrow keys below go there and
  // leave the box's own index alone.
  EXPECT_TRUE(list->Focused());
  // With nothing selected, the first press focuses item 0 and the second item 1.
  Headless::KeyPress(VK_DOWN);
  Headless::KeyPress(VK_DOWN);
  Headless::RunUntilIdle();
  EXPECT_EQ(FocusedItem(list), 1);
  // Enter takes the focused row into the box and closes the list in one step.
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  EXPECT_FALSE(Box->GetDroppedDown());
  EXPECT_EQ(Box->GetItemIndex(), 1);
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, LocalizingKeepsTheSelectedIndex) {
  Box->GetItems()->Add(u"One");
  Box->GetItems()->Add(u"Two");
  Box->SetItemIndex(1);
  // SetItemIndex has already raised OnSelect, so the count is noted here and compared at the end.
  const Integer selects = Probe.Selects;
  // The section joins the two names given to Localize with a dot, and the key i[1] addresses the
  // item with index 1.
  LangFile()->WriteString(u"ComboTest.Box", u"i[1]", u"Zwei");
  Box->Localize(u"ComboTest", u"Box");
  // Removed again at once so that the entry does not stay in the language file; the box has taken
  // the string over by now.
  LangFile()->DeleteSection(u"ComboTest.Box");
  EXPECT_EQ(Box->GetItems()->GetStrings(1), u"Zwei");
  EXPECT_EQ(Box->GetItemIndex(), 1);
  // The selection is kept by index and not by text: "Two" no longer exists, yet item 1 stays
  // selected under its new name, without a new OnSelect.
  EXPECT_EQ(Box->GetText(), u"Zwei");
  EXPECT_EQ(Probe.Selects, selects);
}

}  // namespace
