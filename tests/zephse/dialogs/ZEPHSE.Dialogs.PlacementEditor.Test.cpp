/*
 * Runs the editor for a form's master form and its pin on a chain of three forms, where FormB
 * hangs on FormA and FormX on FormB. Execute is modal, so each test first hands TDialogDriver a
 * list of steps that act on the open dialog, then calls Execute and checks the forms after it
 * returns. Splitting the work into steps lets the dialog react to one change before the next step
 * looks at it.
 */
#include <gtest/gtest.h>

#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlacementEditor.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// Gives null for a form of another class. The steps use the result unchecked, so they rely on the
// placement editor being the form in front.
TZEPHSEPlacementEditorForm* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSEPlacementEditorForm*>(Form); }

std::vector<String> Items(TZCLComboBox* Box) {
  std::vector<String> items;
  for (Integer i = 0; i < Box->GetItems()->GetCount(); ++i) items.push_back(Box->GetItems()->GetStrings(i));
  return items;
}

// Forms holds A, B and X at 0, 1 and 2 as plain pointers. The forms are registered with the skin
// manager, and TearDown clears them there instead of deleting them here.
class PlacementEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Char* name : {u"FormA", u"FormB", u"FormX"}) {
      TZSEScene* form = SkinManager()->CreateForm(name);
      SkinManager()->RegisterForm(form);
      Forms.push_back(form);
    }
    Forms[1]->SetMasterForm(Forms[0]);
    Forms[2]->SetMasterForm(Forms[1]);
    TZSEFormMasterFormPin* pin = Forms[1]->GetMasterFormPin();
    pin->SetPinned(true);
    pin->SetSide(1);
    // Four different margins make a mixed-up side visible: the indent with index 3 has to show 4.
    pin->SetMargins(TRect(1, 2, 3, 4));
    Headless::RunUntilIdle();
  }
  void TearDown() override { SkinManager()->Clear(); }
  std::vector<TZSEBaseForm*> Forms;
};

TEST_F(PlacementEditorTest, NoCyclesAreOfferedAndADashClearsTheMasterAndUnpins) {
  // Every form above B in its chain, and B itself, are refused as B's master; A has none left.
  EXPECT_FALSE(TZEPHSEPlacementEditorForm::CanBeMaster(Forms[0], Forms[1]));
  // The first argument is the form that would get a master, the second the candidate. X is refused
  // for A because its chain of masters, X to B to A, leads back to A.
  EXPECT_FALSE(TZEPHSEPlacementEditorForm::CanBeMaster(Forms[0], Forms[2]));
  EXPECT_FALSE(TZEPHSEPlacementEditorForm::CanBeMaster(Forms[0], Forms[0]));
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSEPlacementEditorForm* d = Dialog(form);
        EXPECT_EQ(Items(d->GetMasterBox()), (std::vector<String>{u"-", u"FormA"}));
        // Entry 0 is the dash for no master, so FormA is at 1.
        EXPECT_EQ(d->GetMasterBox()->GetItemIndex(), 1);
        EXPECT_TRUE(d->GetPinGroup()->GetCheckBox()->GetChecked());
        EXPECT_EQ(d->GetPositionBox()->GetItemIndex(), 1);
        EXPECT_EQ(d->GetIndent(3)->GetValue(), Variant(4));
        EXPECT_TRUE(d->GetIndent(0)->GetEnabled());
        // Picks the dash. The next step checks that this alone cleared and disabled the pin group
        // along with its indents.
        d->GetMasterBox()->SetItemIndex(0);
      },
      [](TCustomForm* form) {
        TZEPHSEPlacementEditorForm* d = Dialog(form);
        EXPECT_FALSE(d->GetPinGroup()->GetCheckBox()->GetChecked());
        EXPECT_FALSE(d->GetPinGroup()->GetEnabled());
        EXPECT_FALSE(d->GetIndent(0)->GetEnabled());
        // Ctrl+Enter confirms the dialog, so Execute returns true and the changes are written.
        TDialogDriver::KeyWith(VK_CONTROL, VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSEPlacementEditorForm::Execute(Forms[1]));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(Forms[1]->GetMasterForm(), nullptr);
  EXPECT_FALSE(Forms[1]->GetMasterFormPin()->GetPinned());
}

TEST_F(PlacementEditorTest, OkWritesMasterSideIndentsAndAutoPosition) {
  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSEPlacementEditorForm* d = Dialog(form);
        // X may have A or B as master, but not itself.
        EXPECT_EQ(Items(d->GetMasterBox()), (std::vector<String>{u"-", u"FormA", u"FormB"}));
        // Entry 1 is FormA, which replaces X's present master FormB.
        d->GetMasterBox()->SetItemIndex(1);
        d->GetPinGroup()->GetCheckBox()->SetChecked(true);
        d->GetPositionBox()->SetItemIndex(3);
        d->GetIndent(0)->SetValue(7);
        TDialogDriver::Click(d->GetAutoPositionBox());
      },
      [](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(u"btnOk"))); },
  });
  EXPECT_TRUE(TZEPHSEPlacementEditorForm::Execute(Forms[2]));
  EXPECT_TRUE(driver.Done());
  TZSEFormMasterFormPin* pin = Forms[2]->GetMasterFormPin();
  EXPECT_EQ(Forms[2]->GetMasterForm(), Forms[0]);
  EXPECT_TRUE(pin->GetPinned());
  EXPECT_EQ(pin->GetSide(), 3);
  // Only indent 0 was edited. It lands in Left, and the other three keep the zeros of a pin that
  // was never set up.
  EXPECT_EQ(pin->GetMargins(), TRect(7, 0, 0, 0));
  EXPECT_TRUE(pin->GetPreventExceedScreenEdges());
}

// The auto-position caption is longer than the group is wide: it wraps onto a second line inside
// the box instead of running past the group's edge.
TEST_F(PlacementEditorTest, TheAutoPositionCaptionWrapsInsideItsBox) {
  TDialogDriver driver({[](TCustomForm* form) {
    TZCLCheckBox* box = Dialog(form)->GetAutoPositionBox();
    // The size of the laid out text is measured, not that of the control. A caption that did not
    // wrap would be wider than the box.
    const TSize text = box->GetCheckBoxSubClass()->GetTextSize();
    EXPECT_GT(text.cx, 0);
    EXPECT_LE(text.cx, box->GetWidth());
    EXPECT_LE(text.cy, box->GetHeight());
    EXPECT_LE(box->GetLeft() + box->GetWidth(), box->GetParent()->GetClientWidth());
    // Ends the modal loop without writing anything, which is why Execute returns false below.
    form->SetModalResult(mrCancel);
  }});
  EXPECT_FALSE(TZEPHSEPlacementEditorForm::Execute(Forms[1]));
  EXPECT_TRUE(driver.Done());
}

}  // namespace
