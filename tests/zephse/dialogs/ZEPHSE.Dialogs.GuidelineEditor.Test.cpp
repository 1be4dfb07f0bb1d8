/*
 * Tests adding, moving and cancelling in the guideline editor. The dialog speaks positions
 * measured from the rulers' reference origin, while a guideline stores its offset from the start
 * of the content. ShiftedHost keeps the two apart by a different amount on each axis, so a
 * mixed-up axis or a forgotten conversion shows in the numbers. Steps are queued in a
 * TDialogDriver before AddGuideline, MoveGuideline or Execute opens the dialog, and several
 * openings in a row share one driver.
 */
#include <gtest/gtest.h>

#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zephse/DialogDriver.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.Guidelines.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.GuidelineEditor.h"

namespace {

TZEPHSEGuidelineEditorDialog* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSEGuidelineEditorDialog*>(Form); }

TDialogDriver::TStep Click(const Char* Name) {
  return [Name](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(Name))); };
}

// The rulers measure from a selection 20 pixels right of and 30 below the content origin, so
// that positions (what the dialog shows) and stored offsets differ.
class ShiftedHost : public TZEPHSEGuidelinesHost {
 public:
  Integer GuidelinesZoomDPI() override { return 96; }
  TPoint GuidelinesScrollPos() override { return TPoint(0, 0); }
  // A vertical guideline is measured along X and a horizontal one along Y, so the stored offset is
  // the position plus 20 for a vertical one and plus 30 for a horizontal one.
  TPoint GuidelinesReferenceOrigin() override {
    return TPoint(ZEPHSEDesktopContentOffset + 20, ZEPHSEDesktopContentOffset + 30);
  }
  TSize GuidelinesClientSize() override { return TSize(800, 600); }
  void GuidelinesInvalidate(const TRect&) override {}
  TPoint GuidelinesClientToScreen(const TPoint& P) override { return P; }
};

class GuidelineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store = new TZEPHSEDesignDesktopGuidelines(&Host);
    List = Store->GetForForm(u"MainForm");
    Headless::RunUntilIdle();
  }
  // Only the store is freed here; the list was obtained from it. Host is a plain member and so
  // outlives the store that points to it.
  void TearDown() override { Free(Store); }

  // Replaces the offset edit's text by typing, as a user does: focusing it selects its text.
  static void TypeOffset(TCustomForm* Form, StringView Text) {
    Dialog(Form)->GetOffsetEdit()->SetFocus();
    TDialogDriver::Type(Text);
  }

  ShiftedHost Host;
  TZEPHSEDesignDesktopGuidelines* Store = nullptr;
  TZEPHSEDesignDesktopFormGuidelines* List = nullptr;
};

// Adds two guidelines through two openings of the dialog: a vertical one confirmed with the button
// and a horizontal one confirmed from the keyboard.
TEST_F(GuidelineEditorTest, AddingLetsTheUserChooseOrientationAndPosition) {
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSEGuidelineEditorDialog* d = Dialog(form);
        EXPECT_TRUE(d->GetOrientationGroup()->GetEnabled());
        EXPECT_TRUE(d->GetHorizontalBox()->GetChecked());
        EXPECT_EQ(d->GetOffsetEdit()->GetValue(), Variant(0));
        TDialogDriver::Click(d->GetVerticalBox());
      },
      [](TCustomForm* form) {
        // Choosing vertical in the previous step has cleared the horizontal box.
        EXPECT_FALSE(Dialog(form)->GetHorizontalBox()->GetChecked());
        TypeOffset(form, u"40");
      },
      Click(u"btnOk"),
      // The second keeps the horizontal default and is confirmed with Enter in the offset edit.
      [](TCustomForm* form) { TypeOffset(form, u"-12"); },
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
  });
  // The first three steps belong to this call and the last two to the next one.
  TZEPHSEDesignDesktopFormGuideline* vertical = TZEPHSEGuidelineEditorDialog::AddGuideline(List);
  TZEPHSEDesignDesktopFormGuideline* horizontal = TZEPHSEGuidelineEditorDialog::AddGuideline(List);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(List->GetCount(), 2);
  ASSERT_EQ(vertical, List->GetItem(0));
  EXPECT_TRUE(vertical->GetVertical());
  EXPECT_EQ(vertical->GetPosition(), 40);
  // 40 + 20, the shift along X.
  EXPECT_EQ(vertical->GetOffset(), 60);
  ASSERT_EQ(horizontal, List->GetItem(1));
  EXPECT_FALSE(horizontal->GetVertical());
  EXPECT_EQ(horizontal->GetPosition(), -12);
  // -12 + 30, the shift along Y. A negative position is fine as long as the offset does not fall
  // below 0.
  EXPECT_EQ(horizontal->GetOffset(), 18);
}

TEST_F(GuidelineEditorTest, MovingShowsThePositionAndKeepsTheOrientation) {
  TZEPHSEDesignDesktopFormGuideline* g = List->Add(50, true);
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSEGuidelineEditorDialog* d = Dialog(form);
        EXPECT_FALSE(d->GetOrientationGroup()->GetEnabled());
        EXPECT_TRUE(d->GetVerticalBox()->GetChecked());
        // The stored offset 50 less the shift of 20.
        EXPECT_EQ(d->GetOffsetEdit()->GetValue(), Variant(30));
        // The up arrow steps the offset.
        d->GetOffsetEdit()->SetFocus();
        TDialogDriver::Key(VK_UP);
      },
      [](TCustomForm* form) {
        EXPECT_EQ(Dialog(form)->GetOffsetEdit()->GetValue(), Variant(31));
        TDialogDriver::Click(Dialog(form)->GetHorizontalBox());
      },
      // A click on the locked group changes nothing.
      [](TCustomForm* form) {
        EXPECT_TRUE(Dialog(form)->GetVerticalBox()->GetChecked());
        Click(u"btnOk")(form);
      },
  });
  EXPECT_TRUE(TZEPHSEGuidelineEditorDialog::MoveGuideline(g));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(List->GetCount(), 1);
  EXPECT_TRUE(g->GetVertical());
  EXPECT_EQ(g->GetPosition(), 31);
  // 31 + 20: only the one step of the up arrow has been added to the old 50.
  EXPECT_EQ(g->GetOffset(), 51);
}

// The limit lies in the stored offset, not in the position typed: -21 + 20 and -31 + 30 both give
// -1, so neither guideline may remain.
TEST_F(GuidelineEditorTest, APositionBeforeTheContentRemovesTheGuideline) {
  TZEPHSEDesignDesktopFormGuideline* kept = List->Add(5, false);
  TZEPHSEDesignDesktopFormGuideline* moved = List->Add(50, true);
  TDialogDriver driver({
      // Moved to -21, the vertical one would lie one pixel before the content.
      [](TCustomForm* form) { TypeOffset(form, u"-21"); },
      Click(u"btnOk"),
      // Added at -31, a horizontal one too.
      [](TCustomForm* form) { TypeOffset(form, u"-31"); },
      Click(u"btnOk"),
  });
  // True means that the dialog was confirmed, not that the guideline still exists. It has left the
  // list by now, so moved is not used again.
  EXPECT_TRUE(TZEPHSEGuidelineEditorDialog::MoveGuideline(moved));
  EXPECT_EQ(TZEPHSEGuidelineEditorDialog::AddGuideline(List), nullptr);
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(List->GetCount(), 1);
  EXPECT_EQ(List->GetItem(0), kept);
  EXPECT_EQ(kept->GetOffset(), 5);
}

// Leaves each of the three entry points with Escape after an edit, two steps for each opening.
TEST_F(GuidelineEditorTest, EscapeChangesNothing) {
  TZEPHSEDesignDesktopFormGuideline* g = List->Add(50, true);
  TDialogDriver driver({
      [](TCustomForm* form) { TypeOffset(form, u"7"); },
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
      [](TCustomForm* form) {
        TDialogDriver::Click(Dialog(form)->GetVerticalBox());
        TypeOffset(form, u"99");
      },
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
      [](TCustomForm* form) { TypeOffset(form, u"3"); },
      [](TCustomForm*) { TDialogDriver::Key(VK_ESCAPE); },
  });
  EXPECT_FALSE(TZEPHSEGuidelineEditorDialog::MoveGuideline(g));
  EXPECT_EQ(TZEPHSEGuidelineEditorDialog::AddGuideline(List), nullptr);
  Integer offset = 12, orientation = 1;
  // offset and orientation carry values both in and out, and a cancelled dialog must leave them as
  // the caller set them.
  EXPECT_FALSE(TZEPHSEGuidelineEditorDialog::Execute(nullptr, offset, orientation, false));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(offset, 12);
  EXPECT_EQ(orientation, 1);
  ASSERT_EQ(List->GetCount(), 1);
  EXPECT_EQ(g->GetOffset(), 50);
  EXPECT_TRUE(g->GetVertical());
}

}  // namespace
