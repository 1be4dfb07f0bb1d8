/*
 * Lists the skin's created forms in a table and lets the user add, delete, edit and reorder them.
 * Changes go to the skin manager as they are made, so closing the dialog has nothing to commit. A
 * row keeps its form's pointer in Data without owning it, and the commands get from the focused or
 * selected rows back to the forms that way. Creating, deleting and editing end in Refresh, which
 * runs the RebuildDesktop hook and then fills the table anew; a drag only passes the new row order
 * on.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.FormsEditor.h"

#include "vcl/VCL.ActnList.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/bindings/ZEPHSE.Bindings.EditName.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlacementEditor.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {
TZSEBaseForm* NodeForm(TZCLTreeListNode* Node) { return Node ? static_cast<TZSEBaseForm*>(Node->Data) : nullptr; }

// Used while the CreateForm hook is unset. The new form is registered as well as created, because
// Fill can show only forms that the manager lists.
TZSEBaseForm* DefaultCreateForm(const String& Name) {
  TZSEScene* form = SkinManager()->CreateForm(Name);
  SkinManager()->RegisterForm(form);
  return form;
}

// Used while the DeleteForm hook is unset. Unregistering comes first, so that the manager is not
// left with a pointer to a freed form.
void DefaultDeleteForm(TZSEBaseForm* Form) {
  SkinManager()->UnregisterForm(Form);
  Free(Form);
}
}  // namespace

TZEPHSEFormsEditorDialog::TZEPHSEFormsEditorDialog(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHSEFormsEditorDialog", u"Forms", poMainFormCenter, 545, 366);

  alActions = Create<TActionList>(static_cast<TComponent*>(this));
  acEdit = Create<TAction>(static_cast<TComponent*>(this));
  acEdit->SetName(u"acEdit");
  acEdit->SetCaption(u"Edit...");
  acEdit->SetShortCut(VK_F2);
  acEdit->SetActionList(alActions);
  acEdit->SetOnExecute({this, &TZEPHSEFormsEditorDialog::acEditExecute});
  acDelete = Create<TAction>(static_cast<TComponent*>(this));
  acDelete->SetName(u"acDelete");
  acDelete->SetCaption(u"Delete");
  acDelete->SetShortCut(VK_DELETE);
  acDelete->SetActionList(alActions);
  acDelete->SetOnExecute({this, &TZEPHSEFormsEditorDialog::acDeleteExecute});
  // One update handler serves both actions, so the buttons bound to them follow the table's
  // selection. Create needs no row and is therefore a plain button with a click handler.
  for (TAction* a : {acEdit, acDelete}) a->OnUpdate = {this, &TZEPHSEFormsEditorDialog::ActionsUpdate};

  lvTable = PlaceControl<TZCLTreeList>(this, this, u"lvTable", 8, 8, 430, 350);
  lvTable->GetColumns()->Add(u"Form");
  lvTable->GetColumns()->Add(u"Master form");
  lvTable->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  lvTable->GetOptionsSelection()->SetMultiSelect(true);
  lvTable->GetOptionsBehavior()->SetDragSorting(true);
  lvTable->GetSubClass()->OnNodeDblClicked = {this, &TZEPHSEFormsEditorDialog::NodeDblClicked};
  lvTable->GetSubClass()->OnDragSorting = {this, &TZEPHSEFormsEditorDialog::TableDragSorted};
  btnCreate = PlaceCaptioned<TZCLButton>(this, this, u"btnCreate", 447, 8, 90, 25, u"Create");
  btnCreate->OnClick = {this, &TZEPHSEFormsEditorDialog::btnCreateClick};
  btnEdit = PlaceControl<TZCLButton>(this, this, u"btnEdit", 447, 39, 90, 25);
  btnEdit->SetAction(acEdit);
  btnDelete = PlaceControl<TZCLButton>(this, this, u"btnDelete", 447, 70, 90, 25);
  btnDelete->SetAction(acDelete);
  btnClose = PlaceDialogButton(this, this, u"btnClose", 447, 333, 90, 25, u"Close", mrCancel);
}

// The result callback is empty because edits have already reached the skin by the time the dialog
// closes. Without an owner window the main window takes that part.
void TZEPHSEFormsEditorDialog::Execute(HWND OwnerWindow) {
  ExecuteDialog<TZEPHSEFormsEditorDialog>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(), [](TZEPHSEFormsEditorDialog* d) { d->Fill(); },
      [](TZEPHSEFormsEditorDialog*, bool) {});
}

// The focus is remembered as a form, not as a node, because the nodes are deleted here. The
// remembered pointer is only compared with the manager's forms, never read through, and if no new
// row matches it the focus is not set.
void TZEPHSEFormsEditorDialog::Fill() {
  TZSEBaseForm* focused = NodeForm(lvTable->GetFocusedNode());
  TZSEManager* manager = SkinManager();
  lvTable->BeginUpdate();
  lvTable->GetRootNode()->DeleteChildren();
  TZCLTreeListNode* refocus = nullptr;
  for (Integer i = 0; i < manager->GetFormCount(); ++i) {
    TZSEBaseForm* form = manager->GetForm(i);
    // Skipped forms get no row, so a row's index is not the form's index in the manager: if form 0
    // is skipped, form 1 stands in row 0.
    if (!manager->IsCreatedForm(form)) continue;
    TZSEBaseForm* master = form->GetMasterForm();
    TZCLTreeListNode* node = lvTable->GetRootNode()->AddChild({form->GetName(), master ? master->GetName() : u"-"});
    node->Data = form;
    if (form == focused) refocus = node;
  }
  lvTable->EndUpdate();
  if (refocus) lvTable->GetSubClass()->SetFocusedNode(refocus);
}

// The desktop hook runs first, so the table is filled from the manager's list as the hook left it.
void TZEPHSEFormsEditorDialog::Refresh() {
  if (RebuildDesktop) RebuildDesktop();
  Fill();
}

void TZEPHSEFormsEditorDialog::CreateNewForm() {
  String name = SkinManager()->GenerateUniqueName(u"NewForm");
  if (!TZEPHSEEditNameForm::Execute(GetHandle(), name)) return;
  (CreateForm ? CreateForm : DefaultCreateForm)(name);
  Refresh();
}

// Works on the whole selection, whereas EditFocused takes one row. Any answer but OK leaves both
// the table and the skin untouched.
void TZEPHSEFormsEditorDialog::DeleteSelected() {
  TZCLTreeListSubClass* table = lvTable->GetSubClass();
  if (!table->HasSelection()) return;
  if (ShowMessageBox(GetHandle(), ZEPHSEMessage(13, u"Delete the selected forms?"), GetCaption(), 0x31 | 0x100) != mrOk)
    return;
  // The forms are collected before the rows go, since the selection is read from the rows.
  std::vector<TZSEBaseForm*> forms;
  for (Integer i = 0; i < table->GetSelectedCount(); ++i) forms.push_back(NodeForm(table->GetSelected(i)));
  // The rows are emptied before any form is freed; otherwise their Data would point at freed forms
  // until Refresh.
  lvTable->GetRootNode()->DeleteChildren();
  // Deletes from the last selected to the first: with A, B and C selected, C goes first and A
  // last.
  for (auto it = forms.rbegin(); it != forms.rend(); ++it) (DeleteForm ? DeleteForm : DefaultDeleteForm)(*it);
  Refresh();
}

// Without a focused row NodeForm gives null and nothing happens. The table is refreshed only when
// the placement editor reports success.
void TZEPHSEFormsEditorDialog::EditFocused() {
  TZSEBaseForm* form = NodeForm(lvTable->GetFocusedNode());
  if (form && TZEPHSEPlacementEditorForm::Execute(form, GetHandle())) Refresh();
}

void TZEPHSEFormsEditorDialog::ApplyTableOrder() {
  // Forms keep no lists of their dependants (a form's dependants are found through their
  // master), so the forms list is all there is to sort.
  std::vector<TZSEBaseForm*> order;
  TZCLTreeListNode* root = lvTable->GetRootNode();
  for (Integer i = 0; i < root->GetChildrenCount(); ++i)
    if (TZSEBaseForm* form = NodeForm(root->GetChild(i))) order.push_back(form);
  SkinManager()->ReorderForms(order);
  // The rows already stand in the new order; filling the table again here, inside the drop,
  // would free the nodes that the drag still holds.
  if (RebuildDesktop) RebuildDesktop();
}

void TZEPHSEFormsEditorDialog::TableDragSorted(TObject*) { ApplyTableOrder(); }
void TZEPHSEFormsEditorDialog::btnCreateClick(TObject*) { CreateNewForm(); }
void TZEPHSEFormsEditorDialog::acEditExecute(TObject*) { EditFocused(); }
void TZEPHSEFormsEditorDialog::acDeleteExecute(TObject*) { DeleteSelected(); }
void TZEPHSEFormsEditorDialog::NodeDblClicked(TObject*, TZCLTreeListNode*) { EditFocused(); }

// Edit is enabled by the selection but acts on the focused row, so with several rows selected it
// still opens a single form.
void TZEPHSEFormsEditorDialog::ActionsUpdate(TObject*) {
  const bool selected = lvTable->GetSubClass()->HasSelection();
  acEdit->SetEnabled(selected);
  acDelete->SetEnabled(selected);
}

namespace detail {
void FormsEditorInit() { RegisterClasses({TZEPHSEFormsEditorDialog::StaticClass()}); }
}  // namespace detail
