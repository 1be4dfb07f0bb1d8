/*
 * Tests of the drop-down edit, the drop-down that holds another control, and the search box,
 * driven by simulated mouse, keyboard and clock. The fixture's Add makes each control a child of
 * the shared form, and Show puts that form on the headless screen and drains its queue, which the
 * tests with clicks, typing or popups do first. Delays are measured by moving time with
 * Headless::Advance, so a test can check the exact millisecond at which something changes.
 */
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"

namespace {

using namespace testskin;

class TTestDropDownEdit : public TZCLCustomDropDownEdit {
  ZCL_CLASS(TTestDropDownEdit, TZCLCustomDropDownEdit)
 public:
  using TZCLCustomDropDownEdit::TZCLCustomDropDownEdit;
  // Counts requests to open, not openings: a request that is refused because the list has just
  // closed still adds one.
  Integer DropDowns = 0;

 protected:
  void DoDropDown() override {
    ++DropDowns;
    inherited::DoDropDown();
  }
};

struct TCounter {
  Integer Count = 0;
  void Event(TObject*) { ++Count; }
};

class DropDownTest : public testskin::FormTest {
 public:
  // The form is both owner and parent, so the tests need not free what they add.
  template <class T>
  T* Add() {
    auto* control = Create<T>(Form.get());
    control->SetParent(Form.get());
    return control;
  }
  void Show() {
    Form->Show();
    Headless::RunUntilIdle();
  }
};

// With auto size off the height stays 21 whatever the font, so the arrow's side is fixed too: 21 -
// 4 = 17.
TEST_F(DropDownTest, ArrowIsASquareLeftOfTheEditButtons) {
  auto* edit = Add<TTestDropDownEdit>();
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, 200, 21);
  edit->GetButtons()->Add(u"a");
  edit->GetButtons()->Add(u"b");
  const TRect arrow = edit->GetButtonSubClass()->GetBounds();
  const TRect first = edit->GetButtons()->GetItem(0)->GetSubClass()->GetBounds();
  EXPECT_EQ(arrow.Width(), 17);
  EXPECT_EQ(arrow.Height(), 17);
  // Right is exclusive, so this leaves one free pixel column between the arrow and button "a".
  EXPECT_EQ(arrow.Right, first.Left - 1);
  EXPECT_LE(edit->GetContentRect().Right, arrow.Left);
}

TEST_F(DropDownTest, ClosingRefusesReopeningFor200Ms) {
  auto* edit = Add<TTestDropDownEdit>();
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, 200, 21);
  Show();
  edit->SetDroppedDown(true);
  ASSERT_TRUE(edit->GetDroppedDown());
  EXPECT_TRUE(edit->GetButtonSubClass()->HasFlag(bfDown));
  edit->GetDropDown()->ClosePopup();
  Headless::RunUntilIdle();
  EXPECT_FALSE(edit->GetDroppedDown());
  edit->SetDroppedDown(true);  // the click that closed it
  EXPECT_FALSE(edit->GetDroppedDown());
  // The whole 200 ms must be enough: the refusal ends at 200, not after it.
  Headless::Advance(200);
  edit->SetDroppedDown(true);
  EXPECT_TRUE(edit->GetDroppedDown());
  EXPECT_EQ(edit->DropDowns, 3);  // asked every time, opened twice
  // Disabling closes at once.
  edit->SetEnabled(false);
  EXPECT_FALSE(edit->GetDroppedDown());
  edit->SetDroppedDown(true);
  EXPECT_FALSE(edit->GetDroppedDown());
}

TEST_F(DropDownTest, ClickOnTheArrowOfAnOpenListClosesItWithoutReopening) {
  auto* edit = Add<TTestDropDownEdit>();
  edit->SetAutoSize(false);
  edit->SetBounds(10, 10, 200, 21);
  Show();
  const TRect arrow = edit->GetButtonSubClass()->GetBounds();
  // Five pixels inside the arrow, in screen coordinates, because Headless::Click knows nothing of
  // the control.
  const TPoint p = edit->ClientToScreen(TPoint(arrow.Left + 5, arrow.Top + 5));
  Headless::Click(p);
  Headless::RunUntilIdle();
  ASSERT_TRUE(edit->GetDroppedDown());
  // This click meets an open list. Without the refusal after closing, the same click could close
  // the list and open it again.
  Headless::Click(p);
  Headless::RunUntilIdle();
  EXPECT_FALSE(edit->GetDroppedDown());
  // 250 ms lies beyond the 200 ms refusal, so the next click counts as a new request.
  Headless::Advance(250);
  Headless::Click(p);
  Headless::RunUntilIdle();
  EXPECT_TRUE(edit->GetDroppedDown());
  edit->SetDroppedDown(false);
}

TEST_F(DropDownTest, DropDownLendsItsControlToThePopupAndTakesItBack) {
  auto* dropDown = Add<TZCLDropDown>();
  dropDown->SetName(u"Drop");
  Show();
  dropDown->SetDroppedDown(true);
  EXPECT_FALSE(dropDown->GetDroppedDown());  // no control

  // A drop-down can hold neither itself nor the form it stands on, since either would make a
  // control its own ancestor.
  EXPECT_THROW(dropDown->SetControl(dropDown), EInvalidArgument);
  EXPECT_THROW(dropDown->SetControl(Form.get()), EInvalidArgument);
  auto* content = Create<TZCLContainer>(Form.get());
  content->SetParent(Form.get());
  content->SetBounds(0, 0, 120, 90);
  // Set only to show that the drop-down drops the alignment: it reads alNone once the list has
  // closed.
  content->SetAlign(alClient);
  dropDown->SetControl(content);
  dropDown->SetDroppedDown(true);
  ASSERT_TRUE(dropDown->GetDroppedDown());
  // While open, the content is a child of the popup. Closing hands it back to the drop-down and
  // hides it.
  EXPECT_EQ(content->GetParent(), dropDown->GetDropDown());
  EXPECT_TRUE(content->GetVisible());
  dropDown->SetDroppedDown(false);
  EXPECT_EQ(content->GetParent(), dropDown);
  EXPECT_FALSE(content->GetVisible());
  EXPECT_EQ(content->GetAlign(), alNone);
  // Freeing the content must also clear the drop-down's reference, or the next opening would use a
  // dead control.
  Free(content);
  EXPECT_EQ(dropDown->GetControl(), nullptr);
}

TEST_F(DropDownTest, SearchBoxWaitsForTypingToPause) {
  auto* search = Add<TZCLSearchEdit>();
  search->SetBounds(10, 10, 200, 21);
  TCounter changes;
  search->OnChange = TNotifyEvent(&changes, &TCounter::Event);
  Show();
  search->SetFocus();
  Headless::RunUntilIdle();
  Headless::TypeText(u"abc");
  Headless::RunUntilIdle();
  EXPECT_EQ(search->GetText(), u"abc");
  EXPECT_TRUE(search->GetButtons()->GetItem(0)->GetVisible());
  // The three keystrokes share one wait of 750 ms: nothing at 749, one change at 750, and no
  // repeat in the 2000 ms after that.
  Headless::Advance(749);
  EXPECT_EQ(changes.Count, 0);
  Headless::Advance(1);
  EXPECT_EQ(changes.Count, 1);
  Headless::Advance(2000);
  EXPECT_EQ(changes.Count, 1);

  Headless::TypeText(u"d");
  // Return reports the change without the wait. Escape then empties the text and reports at once
  // as well, so the count goes 1, 2, 3.
  Headless::KeyPress(VK_RETURN);
  Headless::RunUntilIdle();
  EXPECT_EQ(changes.Count, 2);
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_EQ(search->GetText(), u"");
  EXPECT_FALSE(search->GetButtons()->GetItem(0)->GetVisible());
  EXPECT_EQ(changes.Count, 3);
  // Neither key may leave a wait running, which would show here as a fourth change.
  Headless::Advance(2000);
  EXPECT_EQ(changes.Count, 3);
}

TEST_F(DropDownTest, SearchBoxHandsTheFocusOnAndClampsItsDelay) {
  auto* search = Add<TZCLSearchEdit>();
  search->SetBounds(10, 10, 200, 21);
  auto* list = Add<TZCLEdit>();
  list->SetBounds(10, 50, 200, 21);
  search->SetFocusControl(list);
  Show();
  search->SetFocus();
  Headless::RunUntilIdle();
  // The box is empty, so Escape has no text to clear and passes the focus to the focus control
  // instead. The box must claim the key for this, hence the answer 1.
  EXPECT_EQ(search->Perform(CM_WANTSPECIALKEY, VK_ESCAPE), 1);
  Headless::KeyPress(VK_ESCAPE);
  Headless::RunUntilIdle();
  EXPECT_TRUE(list->Focused());

  // Delays are held within 1 to 5000 ms, so 0 and -5 both become 1.
  struct Case {
    Integer Set, Stored;
  } cases[] = {{10000, 5000}, {0, 1}, {-5, 1}, {300, 300}};
  for (const Case& c : cases) {
    search->SetChangeDelay(c.Set);
    EXPECT_EQ(search->GetChangeDelay(), c.Stored) << c.Set;
  }
}

}  // namespace

namespace {

TEST_F(DropDownTest, DialogSearchLooksInsideTheDroppedControl) {
  auto* dropDown = Add<TZCLDropDown>();
  auto* content = Create<TZCLContainer>(Form.get());
  content->SetParent(dropDown);
  auto* inner = Create<TZCLLabel>(Form.get());
  inner->SetParent(content);
  inner->SetCaption(u"Inside");
  dropDown->SetControl(content);
  TZCLUIInsightCandidates candidates;
  TZCLUIInsightSearchQueueBuilder builder(&candidates);
  builder.Add(dropDown);
  ASSERT_EQ(candidates.GetCount(), 1);
  EXPECT_EQ(candidates[0]->Text, u"Inside");
  // The path goes straight from the drop-down to the label; the container between them is not
  // listed.
  EXPECT_EQ(candidates[0]->Controls, (std::vector<TObject*>{dropDown, inner}));
  // Filled in by GetAdapter, so the assertion has to stop the test before the pointer is used if
  // none is found.
  const TZCLUIInsightAdapter* adapter;
  ASSERT_TRUE(TZCLUIInsight::GetAdapter(dropDown, adapter));
  EXPECT_FALSE(adapter->MakeVisible(dropDown));
}

}  // namespace
