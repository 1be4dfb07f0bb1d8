/*
 * Checks how the dock site editor turns its table of check marks and its default box into the
 * site's list of allowed forms. The forms and the list are set up first, then a TDialogDriver
 * holds the steps that run while Execute keeps the dialog open. Changes to the table are read back
 * from the default box in the following step, and from the list itself after Execute has returned.
 */
#include <gtest/gtest.h>

#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/DialogDriver.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.DockSiteEditor.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

TZEPHSEDockSiteEditorDialog* Dialog(TCustomForm* Form) { return dynamic_cast<TZEPHSEDockSiteEditorDialog*>(Form); }

// Reads the top rows as text in the table's order, with a plus sign after a checked one: a checked
// FormA gives "FormA+".
std::vector<String> Rows(TZCLTreeList* List) {
  std::vector<String> rows;
  for (Integer i = 0; i < List->GetRootNode()->GetChildrenCount(); ++i)
    rows.push_back(List->GetRootNode()->GetChild(i)->GetValue(0) +
                   (List->GetRootNode()->GetChild(i)->GetChecked() ? u"+" : u""));
  return rows;
}

std::vector<String> Items(TZCLComboBox* Box) {
  std::vector<String> items;
  for (Integer i = 0; i < Box->GetItems()->GetCount(); ++i) items.push_back(Box->GetItems()->GetStrings(i));
  return items;
}

TEST(DockSiteEditorTest, UncheckingTheDefaultLeavesNoDefaultAndKeptFormsKeepTheirPlace) {
  std::vector<TZSEScene*> forms;
  for (const Char* name : {u"FormA", u"FormB", u"FormC"}) {
    forms.push_back(SkinManager()->CreateForm(name));
    SkinManager()->RegisterForm(forms.back());
  }
  // A scene of the preview: registered with the manager, but no form of the skin.
  TZSEScene* preview = Create<TZSEScene>(nullptr);
  preview->SetName(u"PreviewScene");
  SkinManager()->RegisterForm(preview);
  TZSELayoutDockSite* site = Create<TZSELayoutDockSite>();
  TZSELayoutDockSiteForms* list = site->GetAllowedForms();
  list->Add(forms[0]);
  list->Add(forms[1]);
  list->SetDefault(forms[0]);
  Headless::RunUntilIdle();

  TDialogDriver driver({
      [](TCustomForm* form) {
        TZEPHSEDockSiteEditorDialog* d = Dialog(form);
        EXPECT_EQ(Rows(d->GetTable()), (std::vector<String>{u"FormA+", u"FormB+", u"FormC"}));
        EXPECT_EQ(Items(d->GetDefaultBox()), (std::vector<String>{u"", u"FormA", u"FormB"}));
        // Entry 0 is the empty choice, so the default FormA, first of the allowed forms, sits at
        // index 1.
        EXPECT_EQ(d->GetDefaultBox()->GetItemIndex(), 1);
        d->GetTable()->GetRootNode()->GetChild(0)->SetChecked(false);
        d->GetTable()->GetRootNode()->GetChild(2)->SetChecked(true);
      },
      [](TCustomForm* form) {
        TZEPHSEDockSiteEditorDialog* d = Dialog(form);
        EXPECT_EQ(Items(d->GetDefaultBox()), (std::vector<String>{u"", u"FormB", u"FormC"}));
        // FormA left the box when it was unchecked, and the choice falls back to the empty entry
        // instead of moving on to FormB.
        EXPECT_EQ(d->GetDefaultBox()->GetItemIndex(), 0);
        TDialogDriver::Key(VK_RETURN);
      },
  });
  EXPECT_TRUE(TZEPHSEDockSiteEditorDialog::Execute(list));
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(list->GetCount(), 2);
  // FormB moves up from place 1 to place 0 and stays ahead of the newly checked FormC, which joins
  // at the end.
  EXPECT_EQ(list->GetItem(0), forms[1]);
  EXPECT_EQ(list->GetItem(1), forms[2]);
  EXPECT_EQ(list->GetDefault(), nullptr);

  // Cancel changes nothing.
  TDialogDriver cancel({[](TCustomForm* form) {
    Dialog(form)->GetTable()->GetRootNode()->GetChild(1)->SetChecked(false);
    TDialogDriver::Key(VK_ESCAPE);
  }});
  EXPECT_FALSE(TZEPHSEDockSiteEditorDialog::Execute(list));
  EXPECT_EQ(list->GetCount(), 2);
  // The site goes first, while the forms in its list still exist. The preview scene was not made
  // by CreateForm, so the test unregisters and frees it itself.
  Free(site);
  SkinManager()->UnregisterForm(preview);
  Free(preview);
  SkinManager()->Clear();
}

}  // namespace
