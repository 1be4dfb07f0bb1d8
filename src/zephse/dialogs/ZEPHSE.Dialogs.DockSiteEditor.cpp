/*
 * Edits the set of forms a dock site may hold and which of them is its default. Fill makes a row
 * for each created form with the form pointer in Data, Load checks the rows found in Forms, and
 * UpdateDefaults rebuilds the default list from the checked rows when a check changes. Forms
 * itself is written only in Apply, after OK. Fill must come before Load, since Load and Apply work
 * through the rows.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.DockSiteEditor.h"

#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"

namespace {
TZSEBaseForm* NodeForm(TZCLTreeListNode* Node) { return static_cast<TZSEBaseForm*>(Node->Data); }
}  // namespace

TZEPHSEDockSiteEditorDialog::TZEPHSEDockSiteEditorDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHSEDockSiteEditorDialog", u"Forms", poMainFormCenter, 374, 470);
  L1 = PlaceControl<TZCLLabel>(this, this, u"L1", 8, 8, 358, 32);
  L1->GetStyle()->SetWordWrap(true);
  L1->SetCaption(u"The forms this dock site may hold:");
  lvTable = PlaceControl<TZCLTreeList>(this, this, u"lvTable", 8, 44, 358, 320);
  lvTable->GetColumns()->Add(u"");
  lvTable->GetOptionsView()->SetCheckBoxes(true);
  lvTable->GetOptionsView()->GetColumns()->SetVisible(false);
  lvTable->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  lvTable->GetSubClass()->OnNodeChecked = {this, &TZEPHSEDockSiteEditorDialog::NodeChecked};
  L2 = PlaceCaptioned<TZCLLabel>(this, this, u"L2", 8, 372, 358, 16, u"Default form:");
  cbDefaultForm = PlaceControl<TZCLComboBox>(this, this, u"cbDefaultForm", 8, 392, 358, 23);
  cbDefaultForm->SetMode(cbmList);
  btnOK = PlaceDialogButton(this, this, u"btnOK", 180, 437, 90, 25, u"Ok", mrOk);
  btnCancel = PlaceDialogButton(this, this, u"btnCancel", 276, 437, 90, 25, u"Cancel", mrCancel);
}

bool TZEPHSEDockSiteEditorDialog::Execute(TZSELayoutDockSiteForms* Forms, HWND OwnerWindow) {
  return ExecuteDialog<TZEPHSEDockSiteEditorDialog>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(),
      [&](TZEPHSEDockSiteEditorDialog* d) {
        d->Fill();
        d->Load(Forms);
      },
      [&](TZEPHSEDockSiteEditorDialog* d, bool confirmed) {
        if (confirmed) d->Apply(Forms);
      });
}

void TZEPHSEDockSiteEditorDialog::Fill() {
  TZSEManager* manager = SkinManager();
  lvTable->BeginUpdate();
  lvTable->GetRootNode()->DeleteChildren();
  // The preview's built-in scenes are no forms of the skin.
  for (Integer i = 0; i < manager->GetFormCount(); ++i)
    if (manager->IsCreatedForm(manager->GetForm(i)))
      lvTable->GetRootNode()->AddChild({manager->GetForm(i)->GetName()})->Data = manager->GetForm(i);
  lvTable->EndUpdate();
}

void TZEPHSEDockSiteEditorDialog::Load(TZSELayoutDockSiteForms* Forms) {
  TZCLTreeListNode* root = lvTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) root->GetChild(i)->SetChecked(Forms->Contains(NodeForm(root->GetChild(i))));
  UpdateDefaults();
  // Looked up after UpdateDefaults, which puts the checked forms in the list. A default that is
  // null or not among them ends at entry 0, the empty one.
  const Integer index = cbDefaultForm->IndexOfObject(Forms->GetDefault());
  cbDefaultForm->SetItemIndex(index < 0 ? 0 : index);
}

void TZEPHSEDockSiteEditorDialog::NodeChecked(TObject*, TZCLTreeListNode*) { UpdateDefaults(); }

void TZEPHSEDockSiteEditorDialog::UpdateDefaults() {
  // The selection is remembered by object because positions shift: with A and B checked B is entry
  // 2, and unchecking A makes it entry 1. If the selected form itself was unchecked, the lookup
  // fails and entry 0, meaning no default, is chosen.
  TObject* selected = cbDefaultForm->GetSelectedObject();
  cbDefaultForm->GetItems()->Clear();
  cbDefaultForm->AddItem(String(), nullptr);
  TZCLTreeListNode* root = lvTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (root->GetChild(i)->GetChecked()) cbDefaultForm->AddItem(root->GetChild(i)->GetValue(0), NodeForm(root->GetChild(i)));
  const Integer index = selected ? cbDefaultForm->IndexOfObject(selected) : 0;
  cbDefaultForm->SetItemIndex(index < 0 ? 0 : index);
}

void TZEPHSEDockSiteEditorDialog::Apply(TZSELayoutDockSiteForms* Forms) {
  TZCLTreeListNode* root = lvTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
    TZSEBaseForm* form = NodeForm(root->GetChild(i));
    // Forms already present are left alone, so a checked row does not enter its form twice.
    if (root->GetChild(i)->GetChecked() && !Forms->Contains(form)) Forms->Add(form);
  }
  // Entries of forms without a checked row leave, the last first.
  for (Integer i = Forms->GetCount() - 1; i >= 0; --i) {
    // One step may remove several entries, as the same form can be listed more than once. With
    // three entries for A and its row unchecked, i = 2 removes them all, and i = 1 and i = 0 are
    // then past the end.
    if (i >= Forms->GetCount()) continue;
    TZSEBaseForm* form = Forms->GetItem(i);
    TZCLTreeListNode* node = root->FindNode(form, false);
    if (!node || !node->GetChecked())
      while (Forms->Contains(form)) Forms->Remove(form);
  }
  auto* chosen = static_cast<TZSEBaseForm*>(cbDefaultForm->GetSelectedObject());
  // Comes after the list is final; the membership test keeps the default from naming a form that
  // is not in it.
  Forms->SetDefault(chosen && Forms->Contains(chosen) ? chosen : nullptr);
}

namespace detail {
void DockSiteEditorInit() { RegisterClasses({TZEPHSEDockSiteEditorDialog::StaticClass()}); }
}  // namespace detail
