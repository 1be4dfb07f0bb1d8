/*
 * Tests creating, deleting and reordering the skin's forms in the forms editor. The fixture fills
 * the shared skin manager with a main form, a child form and a preview scene, and counts the calls
 * of the desktop rebuild hook. Each test queues its steps in a TDialogDriver, including those for
 * the name and message dialogs that open on top of the editor, and then compares the rows and the
 * manager's forms after Execute has returned.
 */
#include <gtest/gtest.h>

#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FormsEditor.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// Reads each top row as the form's name and its master's name joined by a colon. A form without a
// master shows a dash, as in "MainForm:-".
std::vector<String> Rows(TCustomForm* Form) {
  auto* d = dynamic_cast<TZEPHSEFormsEditorDialog*>(Form);
  std::vector<String> rows;
  TZCLTreeListNode* root = d->GetTable()->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    rows.push_back(root->GetChild(i)->GetValue(0) + u":" + root->GetChild(i)->GetValue(1));
  return rows;
}

TDialogDriver::TStep Click(const Char* Name) {
  return [Name](TCustomForm* form) { TDialogDriver::Click(static_cast<TControl*>(form->FindComponent(Name))); };
}

class FormsEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is a static member shared by all tests, so it captures this fixture only until
    // TearDown resets it.
    TZEPHSEFormsEditorDialog::RebuildDesktop = [this] { ++Rebuilds; };
    TZSEScene* main = SkinManager()->CreateForm(u"MainForm");
    SkinManager()->RegisterForm(main);
    TZSEScene* child = SkinManager()->CreateForm(u"Child");
    SkinManager()->RegisterForm(child);
    child->SetMasterForm(main);
    // A built-in scene of the preview: not listed.
    Preview = Create<TZSEScene>(nullptr);
    Preview->SetName(u"PreviewScene");
    SkinManager()->RegisterForm(Preview);
    Headless::RunUntilIdle();
  }
  void TearDown() override {
    // Must be reset before the fixture is destroyed, as the function holds a pointer to it.
    TZEPHSEFormsEditorDialog::RebuildDesktop = nullptr;
    // The preview scene belongs to the fixture, so it is taken out of the manager before it is
    // freed, and before Clear empties the manager.
    SkinManager()->UnregisterForm(Preview);
    Free(Preview);
    SkinManager()->Clear();
  }
  Integer Rebuilds = 0;
  TZSEScene* Preview = nullptr;
};

// Enter in the name dialog accepts the proposed name. The second proposal must avoid the NewForm
// just created, which gives NewForm1.
TEST_F(FormsEditorTest, TwoNewFormsAreNewFormAndNewForm1) {
  std::vector<String> first, last;
  TDialogDriver driver({
      [&](TCustomForm* form) {
        first = Rows(form);
        Click(u"btnCreate")(form);
      },
      [](TCustomForm* form) {
        ASSERT_TRUE(form->ClassNameIs(u"TZEPHSEEditNameForm"));
        TDialogDriver::Key(VK_RETURN);
      },
      Click(u"btnCreate"),
      [](TCustomForm*) { TDialogDriver::Key(VK_RETURN); },
      [&](TCustomForm* form) {
        last = Rows(form);
        Click(u"btnClose")(form);
      },
  });
  TZEPHSEFormsEditorDialog::Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(first, (std::vector<String>{u"MainForm:-", u"Child:MainForm"}));
  EXPECT_EQ(last, (std::vector<String>{u"MainForm:-", u"Child:MainForm", u"NewForm:-", u"NewForm1:-"}));
  // One rebuild for each form created.
  EXPECT_EQ(Rebuilds, 2);
  EXPECT_NE(SkinManager()->FindForm(u"NewForm1"), nullptr);
}

TEST_F(FormsEditorTest, DeletingAsksAndCancelChangesNothing) {
  std::vector<String> afterCancel, afterOk;
  // Focuses and selects the second row, Child, then presses Delete in the table, which opens the
  // confirmation. It is used twice, as the first confirmation is dismissed with Escape and the row
  // is still there.
  auto selectChild = [](TCustomForm* form) {
    auto* d = dynamic_cast<TZEPHSEFormsEditorDialog*>(form);
    d->GetTable()->GetSubClass()->SetFocusedNode(d->GetTable()->GetRootNode()->GetChild(1));
    d->GetTable()->GetRootNode()->GetChild(1)->SetSelected(true);
    d->GetTable()->SetFocus();
    TDialogDriver::Key(VK_DELETE);
  };
  TDialogDriver driver({
      selectChild,
      [](TCustomForm* form) {
        ASSERT_TRUE(form->ClassNameIs(u"TZCLMessageDialog"));
        TDialogDriver::Key(VK_ESCAPE);
      },
      [&](TCustomForm* form) {
        afterCancel = Rows(form);
        selectChild(form);
      },
      [](TCustomForm* form) {
        auto* box = dynamic_cast<TZCLMessageDialog*>(form);
        ASSERT_NE(box, nullptr);
        // The first visible button is the one that confirms, as the next step finds Child gone.
        TDialogDriver::Click(box->VisibleButtons()[0]);
      },
      [&](TCustomForm* form) {
        afterOk = Rows(form);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  TZEPHSEFormsEditorDialog::Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(afterCancel, (std::vector<String>{u"MainForm:-", u"Child:MainForm"}));
  EXPECT_EQ(afterOk, std::vector<String>{u"MainForm:-"});
  EXPECT_EQ(SkinManager()->FindForm(u"Child"), nullptr);
}

// The preview scene has a slot in the manager's list but no row in the table, so table positions
// and manager positions differ. Dragging must reorder the skin's forms among their own slots only.
TEST_F(FormsEditorTest, DraggedRowsGiveTheSkinsFormsTheirOrderAroundOtherForms) {
  SkinManager()->RegisterForm(SkinManager()->CreateForm(u"Third"));
  auto order = [] {
    std::vector<String> names;
    for (Integer i = 0; i < SkinManager()->GetFormCount(); ++i) names.push_back(SkinManager()->GetForm(i)->GetName());
    return names;
  };
  // The preview scene holds its slot between the skin's forms.
  ASSERT_EQ(order(), (std::vector<String>{u"MainForm", u"Child", u"PreviewScene", u"Third"}));
  std::vector<String> rows;
  // Set in the first step and read by the later ones, so they have to live outside the steps.
  TPoint from, to;
  // One input event per step, so that the dialog's loop handles each before the next.
  TDialogDriver driver({
      [&](TCustomForm* form) {
        TZCLTreeList* table = dynamic_cast<TZEPHSEFormsEditorDialog*>(form)->GetTable();
        // Gives a screen point on a row. The middle serves to grab it; a point 2 pixels below the
        // top edge serves as a drop target that means above this row.
        auto rowAt = [&](Integer Index, bool Upper) {
          TZCLCompoundControlBaseContentCell* cell = nullptr;
          EXPECT_TRUE(table->GetSubClass()->GetContent()->GetCells()->Find(table->GetRootNode()->GetChild(Index), cell));
          const TRect r = cell ? cell->AbsoluteBounds() : TRect();
          return table->ClientToScreen(TPoint(r.Left + 40, Upper ? r.Top + 2 : (r.Top + r.Bottom) / 2));
        };
        // "Third" goes above "MainForm".
        from = rowAt(2, false);
        to = rowAt(0, true);
        Headless::MouseMove(from);
        // The button stays down across the next steps: a short move of 8 pixels up, the move to
        // the target, and only then the release.
        Headless::MouseDown(from);
      },
      [&](TCustomForm*) { Headless::MouseMove(TPoint(from.X, from.Y - 8)); },
      [&](TCustomForm*) { Headless::MouseMove(to); },
      [&](TCustomForm*) { Headless::MouseUp(to); },
      [&](TCustomForm* form) {
        rows = Rows(form);
        TDialogDriver::Key(VK_ESCAPE);
      },
  });
  TZEPHSEFormsEditorDialog::Execute();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(rows, (std::vector<String>{u"Third:-", u"MainForm:-", u"Child:MainForm"}));
  // The skin's forms hold slots 0, 1 and 3, which take the table's new order Third, MainForm,
  // Child. PreviewScene keeps slot 2.
  EXPECT_EQ(order(), (std::vector<String>{u"Third", u"MainForm", u"PreviewScene", u"Child"}));
  EXPECT_EQ(Rebuilds, 1);
}

}  // namespace
