/*
 * Covers two combo boxes with special lists: one whose text is made of its checked items, and one
 * that shows an image beside each item. The tests alter items or text and read the other side
 * back, then open the drop-down and look at the tree list inside it. An opened list exists only
 * after the message loop has run, so each test pumps it before asking for the window. A small
 * counter bound to the events tells how often the box reported a change.
 */
#include <gtest/gtest.h>

#include "ComboBoxTestSupport.h"
#include "ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"

namespace {

using namespace comboprobe;

struct TCounter {
  Integer Count = 0;
  void Event(TObject*) { ++Count; }
};

class CheckComboTest : public testskin::FormTest {
 public:
  template <class T>
  T* Add() {
    // The form owns each box, so the tests never free one, and boxes added in one test lie on top
    // of each other at the same place.
    auto* box = Create<T>(Form.get());
    box->SetParent(Form.get());
    box->SetBounds(10, 10, 200, 21);
    return box;
  }
};

TEST_F(CheckComboTest, TextListsTheCheckedItemsInOrder) {
  auto* box = Add<TZCLCheckComboBox>();
  TCounter changes;
  box->OnChange = TNotifyEvent(&changes, &TCounter::Event);
  box->GetItems()->Add(u"A");
  box->GetItems()->Add(u"B", true);
  box->GetItems()->Add(u"C", true);
  // Every checked item is followed by the separator, the last one included.
  EXPECT_EQ(box->GetText(), u"B;C;");
  // Set is the text written, Read the text that comes back. "C;X;A" drops the unknown X and
  // returns in item order as "A;C;"; in "B;;B;b" the empty part and the repeat add nothing, and
  // the small b matches no item.
  struct Case {
    const char16_t* Set;
    const char16_t* Read;
    bool A, B, C;
  } cases[] = {
      {u"C;X;A", u"A;C;", true, false, true},
      {u"", u"", false, false, false},
      {u"B;;B;b", u"B;", false, true, false},
      {u"A;B;C;", u"A;B;C;", true, true, true},
  };
  for (const Case& c : cases) {
    // Each text replaces all earlier checks, so the cases do not build on one another.
    box->SetText(c.Set);
    EXPECT_EQ(box->GetText(), String(c.Read));
    EXPECT_EQ(box->GetItems()->GetItem(0)->GetChecked(), c.A);
    EXPECT_EQ(box->GetItems()->GetItem(1)->GetChecked(), c.B);
    EXPECT_EQ(box->GetItems()->GetItem(2)->GetChecked(), c.C);
  }
  // The last case left all three items checked; they are cleared first so that only B and C make
  // up the text below.
  box->GetItems()->SetAllChecked(cbUnchecked);
  box->GetItems()->GetItem(1)->SetChecked(true);
  box->GetItems()->GetItem(2)->SetChecked(true);
  // A new separator rewrites the text at once without touching the checks.
  box->SetSeparator(u',');
  EXPECT_EQ(box->GetText(), u"B,C,");
  EXPECT_TRUE(box->IsSeparatorStored());
  box->GetItems()->SetAllChecked(cbGrayed);
  // Asking for the grayed state for all items leaves the text, and so the set of checked items, as
  // it was.
  EXPECT_EQ(box->GetText(), u"B,C,");
  EXPECT_GT(changes.Count, 0);
}

TEST_F(CheckComboTest, ClickingARowTogglesItAndKeepsTheListOpen) {
  auto* box = Add<TZCLCheckComboBox>();
  box->GetItems()->Add(u"A");
  box->GetItems()->Add(u"B");
  TCounter changes;
  box->OnChange = TNotifyEvent(&changes, &TCounter::Event);
  Form->Show();
  Headless::RunUntilIdle();
  box->SetDroppedDown(true);
  Headless::RunUntilIdle();
  auto* window = dynamic_cast<TZCLCustomComboBoxDropDown*>(box->GetDropDown());
  ASSERT_NE(window, nullptr);
  TZCLTreeList* list = window->GetList();
  EXPECT_TRUE(list->GetOptionsView()->GetCheckBoxes());
  const TRect row = RowRect(list, 1);
  // The point lies 10 pixels from the row's right end, so the toggle does not depend on hitting
  // the row near its start.
  const TPoint p = list->ClientToScreen(TPoint(row.Right - 10, row.Top + 3));
  Headless::Click(p);
  Headless::RunUntilIdle();
  EXPECT_EQ(box->GetText(), u"B;");
  EXPECT_EQ(changes.Count, 1);
  EXPECT_TRUE(box->GetDroppedDown());
  // The same point can be used again because the list has stayed open and in place.
  Headless::Click(p);
  Headless::RunUntilIdle();
  EXPECT_EQ(box->GetText(), u"");
  EXPECT_EQ(changes.Count, 2);
  box->SetDroppedDown(false);
}

// The header bar tops the check list only when there is more than one item to check; the popup
// grows by its height and a click on it toggles nothing.
TEST_F(CheckComboTest, HeaderBarOnlyAboveSeveralItems) {
  Form->Show();
  for (const Integer count : {1, 2}) {
    auto* box = Add<TZCLCheckComboBox>();
    for (Integer i = 0; i < count; ++i) box->GetItems()->Add(u"Item");
    box->SetDroppedDown(true);
    Headless::RunUntilIdle();
    auto* window = dynamic_cast<TZCLCustomComboBoxDropDown*>(box->GetDropDown());
    ASSERT_NE(window, nullptr);
    TZCLTreeList* list = window->GetList();
    EXPECT_EQ(list->GetOptionsView()->GetColumns()->GetVisible(), count > 1);
    const Integer header = Content(list)->GetColumnBarHeight();
    EXPECT_EQ(header > 0, count > 1);
    // Row positions count from the top of the list, header included, so taking the header off the
    // first row's top leaves the border alone.
    const Integer border = RowRect(list, 0).Top - header;
    EXPECT_GT(border, 0);
    // With rows of 18, a border of 1 and a header of 20, two items would need 36 + 2 + 20 = 58.
    EXPECT_EQ(window->CalculateHeight(), count * RowHeight(list) + 2 * border + header);
    EXPECT_EQ(RowRect(list, count - 1).Bottom, list->GetClientHeight() - border);
    if (count > 1) {
      Headless::Click(list->ClientToScreen(TPoint(list->GetClientWidth() / 2, border + header / 2)));
      Headless::RunUntilIdle();
      EXPECT_EQ(box->GetText(), u"");
    }
    // This list is closed before the next pass opens the one of its own box.
    box->SetDroppedDown(false);
    Headless::RunUntilIdle();
  }
}

TEST_F(CheckComboTest, ImageComboBoxKeepsRoomForItsImageAndAValidIndex) {
  auto* box = Add<TZCLImageComboBox>();
  box->GetItems()->Add(u"Red", 0);
  box->GetItems()->Add(u"Green", 1);
  box->GetItems()->Add(u"Blue", 2);
  // Measured before any image list is set, as the reference for the shift and for its return at
  // the end.
  const Integer plain = box->GetContentRect().Left;
  EXPECT_TRUE(box->GetImageRect().IsEmpty());
  auto* images = Create<TImageList>(Form.get());
  images->SetSize(16, 16);
  box->SetImages(images);
  // The content moves right by the 16 pixel image and 2 more, and the image starts where the
  // content used to.
  EXPECT_EQ(box->GetContentRect().Left, plain + 18);
  EXPECT_EQ(box->GetImageRect().Left, plain);
  EXPECT_EQ(box->GetImageRect().Width(), 16);

  TCounter changes, selects;
  box->OnChange = TNotifyEvent(&changes, &TCounter::Event);
  box->OnSelect = TNotifyEvent(&selects, &TCounter::Event);
  box->SetItemIndex(2);
  EXPECT_EQ(box->GetText(), u"Blue");
  EXPECT_EQ(selects.Count, 1);
  // Selecting may already have raised OnChange; only the deletion is to be counted from here.
  changes.Count = 0;
  // The selected item is also the last one. Its index no longer exists afterwards, so the
  // selection moves to the new last item and the text follows.
  box->GetItems()->Delete(2);
  EXPECT_EQ(box->GetItemIndex(), 1);
  EXPECT_EQ(box->GetText(), u"Green");
  EXPECT_GE(changes.Count, 1);
  Form->Show();
  box->SetDroppedDown(true);
  Headless::RunUntilIdle();
  auto* window = dynamic_cast<TZCLCustomComboBoxDropDown*>(box->GetDropDown());
  ASSERT_NE(window, nullptr);
  TZCLTreeList* list = window->GetList();
  EXPECT_EQ(list->GetOptionsView()->GetNodes()->GetImages(), images);
  ASSERT_EQ(list->GetRootNode()->GetChildrenCount(), 2);
  EXPECT_EQ(list->GetRootNode()->GetChild(1)->GetImageIndex(), 1);
  // The list opens with the focus on the box's selected item.
  EXPECT_EQ(FocusedItem(list), 1);
  box->SetDroppedDown(false);
  Headless::RunUntilIdle();
  // The box must notice that its image list is gone: it forgets the pointer and gives the room
  // back to the content.
  Free(images);
  EXPECT_EQ(box->GetImages(), nullptr);
  EXPECT_EQ(box->GetContentRect().Left, plain);
}

TEST_F(CheckComboTest, DialogSearchOffersTheItemTexts) {
  auto* check = Add<TZCLCheckComboBox>();
  check->GetItems()->Add(u"One");
  auto* image = Add<TZCLImageComboBox>();
  image->GetItems()->Add(u"Two");
  TZCLUIInsightCandidates candidates;
  TZCLUIInsightSearchQueueBuilder builder(&candidates);
  builder.Add(check);
  builder.Add(image);
  std::vector<String> texts;
  for (Integer i = 0; i < candidates.GetCount(); ++i) texts.push_back(candidates[i]->Text);
  // Candidates come in the order in which the controls were added, each giving its item text
  // although nothing is checked or selected.
  EXPECT_EQ(texts, (std::vector<String>{u"One", u"Two"}));
}

}  // namespace
