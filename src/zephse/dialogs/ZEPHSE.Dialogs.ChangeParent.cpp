/*
 * Lets the user pick a new parent for one skin element and then moves the element there. Execute
 * asks For for an adapter matching the element's kind; the adapter fills the tree, names the
 * current parent to focus and finally does the move, so the form itself needs no knowledge of
 * controls or layout items. Tree nodes carry the candidate as a raw pointer in Data, read back by
 * NodeObject. The order is fixed: populate, focus, update the OK button, show, read the choice,
 * then call SetParent.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.ChangeParent.h"

#include "zse/controls/ZSE.Controls.h"
#include "zeph/core/ZEPH.Core.Background.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"

namespace {
TObject* NodeObject(TZCLTreeListNode* Node) { return Node ? static_cast<TObject*>(Node->Data) : nullptr; }
}  // namespace

// ---- adapters -------------------------------------------------------------------------------------

IPtr<IZEPHSEParentPropertyCustomAdapter> TZEPHSEParentPropertyCustomAdapter::For(TObject* Element) {
  // Stays empty when neither cast succeeds, a null Element included; Execute then returns false
  // before a dialog is made.
  IPtr<IZEPHSEParentPropertyCustomAdapter> adapter;
  if (auto* control = dynamic_cast<TZSEControl*>(Element))
    adapter = IPtr<IZEPHSEParentPropertyCustomAdapter>(Create<TZEPHSEParentPropertyControlAdapter>(control));
  else if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(Element))
    adapter = IPtr<IZEPHSEParentPropertyCustomAdapter>(Create<TZEPHSEParentPropertyLayoutItemAdapter>(item));
  return adapter;
}

void TZEPHSEParentPropertyCustomAdapter::Populate(TZCLTreeList* Tree) {
  Tree->BeginUpdate();
  Tree->GetRootNode()->DeleteChildren();
  TZSEManager* manager = SkinManager();
  for (Integer i = 0; i < manager->GetFormCount(); ++i) {
    auto* form = dynamic_cast<TZSEForm*>(manager->GetForm(i));
    // The preview's built-in scenes count too: a skin lays out the player's main window in one.
    if (!form || !form->GetLayout()) continue;
    TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({form->GetName()});
    // A form row is only a heading: with null Data NodeObject returns null, so OK is disabled on
    // it and a double click does not close the dialog.
    node->Data = nullptr;
    Walk(node, form->GetLayout());
  }
  Tree->EndUpdate();
}

// Goes depth first through layout items and contained controls, adding a row just for objects the
// adapter accepts. Node is a by-value parameter that moves down to the new row only on acceptance,
// so a rejected object gets no row but its descendants are still visited and hang under the
// nearest accepted ancestor. With A accepted, B inside A rejected and C inside B accepted, C
// appears directly under A.
void TZEPHSEParentPropertyCustomAdapter::Walk(TZCLTreeListNode* Node, TObject* Object) {
  if (IsValidParent(Object)) {
    auto* component = dynamic_cast<TComponent*>(Object);
    Node = Node->AddChild({TZEPHSEDesignDesktopHelper::DisplayText(component)});
    Node->Data = Object;
  }
  if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(Object))
    for (Integer i = 0; i < item->GetCount(); ++i) Walk(Node, item->GetItem(i));
  IPtr<IZSEControlContainer> container;
  if (Supports(Object, container)) {
    // A copy: the walk changes nothing, but the list belongs to the container.
    const std::vector<TZSECustomVisualItem*> controls = container->GetControls();
    for (TZSECustomVisualItem* control : controls) Walk(Node, control);
  }
}

// The current parent passes before the other tests, so it can have a row to focus even if it would
// fail them. Other candidates must be a visual item and a control container, and neither the
// control itself nor something HasChild finds inside it, since moving a control into its own
// subtree would close a loop in the parent chain.
bool TZEPHSEParentPropertyControlAdapter::IsValidParent(TObject* Candidate) {
  if (Candidate == GetParent()) return true;
  IPtr<IZSEControlContainer> container;
  if (!Candidate || Candidate == FControl || !Supports(Candidate, container)) return false;
  auto* item = dynamic_cast<TZSECustomVisualItem*>(Candidate);
  return item && !FControl->HasChild(item, true);
}

TObject* TZEPHSEParentPropertyControlAdapter::GetParent() { return FControl->GetParent(); }

void TZEPHSEParentPropertyControlAdapter::SetParent(TObject* Candidate) {
  FControl->SetParent(dynamic_cast<TZSECustomVisualItem*>(Candidate));
}

bool TZEPHSEParentPropertyLayoutItemAdapter::IsValidParent(TObject* Candidate) {
  if (Candidate == GetParent()) return true;
  auto* item = dynamic_cast<TZSELayoutCustomItem*>(Candidate);
  // CanSetParent decides for layout items; a candidate of another class casts to null and is
  // refused before the call.
  return item && FItem->CanSetParent(item);
}

TObject* TZEPHSEParentPropertyLayoutItemAdapter::GetParent() { return FItem->GetParentItem(); }

void TZEPHSEParentPropertyLayoutItemAdapter::SetParent(TObject* Candidate) {
  FItem->SetParent(dynamic_cast<TZSELayoutCustomItem*>(Candidate));
}

// ---- dialog ---------------------------------------------------------------------------------------

TZEPHSEParentEditorForm::TZEPHSEParentEditorForm(TComponent* AOwner) : TZCLLocalizableForm(AOwner) {
  SetUpDialog(this, u"ZEPHSEParentEditorForm", u"Change Parent...", poMainFormCenter, 383, 439);
  Background = PlaceAligned<TZEPHBackground>(this, this, u"Background", 0, 0, 383, 439, alClient);
  Background->SetShowCaption(false);
  tvParents = PlaceAligned<TZCLTreeList>(this, Background, u"tvParents", 10, 10, 363, 377, alClient);
  tvParents->GetColumns()->Add(u"");
  tvParents->GetOptionsView()->GetColumns()->SetVisible(false);
  tvParents->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  tvParents->GetOptionsView()->GetNodes()->SetGridLines(TZCLTreeListGridLines());
  tvParents->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHSEParentEditorForm::FocusedNodeChanged};
  tvParents->GetSubClass()->OnNodeDblClicked = {this, &TZEPHSEParentEditorForm::NodeDblClicked};
  tvParents->GetSubClass()->OnGetNodeCellStyle = {this, &TZEPHSEParentEditorForm::GetNodeCellStyle};
  tvParents->OnKeyDown = {this, &TZEPHSEParentEditorForm::TreeKeyDown};
  // The background's footer lines the buttons up from the right: Cancel outermost, OK beside it.
  btnCancel = PlaceDialogButton(this, Background, u"btnCancel", 283, 404, 90, 25, u"Cancel", mrCancel);
  btnOk = PlaceDialogButton(this, Background, u"btnOk", 188, 404, 90, 25, u"OK", mrOk);
  SetActiveControl(tvParents);
}

bool TZEPHSEParentEditorForm::Execute(TObject* Element, HWND OwnerWindow) {
  const IPtr<IZEPHSEParentPropertyCustomAdapter> adapter = TZEPHSEParentPropertyCustomAdapter::For(Element);
  if (!adapter) return false;
  TObject* chosen = nullptr;
  const bool confirmed = ExecuteDialog<TZEPHSEParentEditorForm>(
      OwnerWindow ? OwnerWindow : ZEPHSEMainWindow(),
      [&](TZEPHSEParentEditorForm* d) {
        adapter->Populate(d->tvParents);
        // The search needs the rows Populate has just added. UpdateButtons follows explicitly so
        // that OK is right from the start, also when no row gets the focus.
        d->tvParents->SetFocusedNode(d->tvParents->GetRootNode()->FindNode(adapter->GetParent(), true));
        d->UpdateButtons();
      },
      [&](TZEPHSEParentEditorForm* d, bool ok) {
        // What is kept is the skin object, not the tree node, so it can still be used once the
        // dialog has ended.
        if (ok) chosen = NodeObject(d->tvParents->GetFocusedNode());
      });
  if (!confirmed || !chosen) return false;
  adapter->SetParent(chosen);
  return true;
}

void TZEPHSEParentEditorForm::UpdateButtons() { btnOk->SetEnabled(NodeObject(tvParents->GetFocusedNode()) != nullptr); }

void TZEPHSEParentEditorForm::FocusedNodeChanged(TObject*) { UpdateButtons(); }

void TZEPHSEParentEditorForm::NodeDblClicked(TObject*, TZCLTreeListNode* Node) {
  // Closes with mrOk directly instead of through the button, so it repeats the button's condition:
  // the row must carry an object.
  if (NodeObject(Node)) SetModalResult(mrOk);
}

void TZEPHSEParentEditorForm::TreeKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  // Zeroing the key marks Enter as handled, even when OK is disabled and nothing else happens.
  Key = 0;
  if (btnOk->GetEnabled()) btnOk->Click();
}

void TZEPHSEParentEditorForm::GetNodeCellStyle(TObject*, TZCLTreeListNode* Node, TZCLTreeListColumn*,
                                               TFontStyles& Styles, TAlignment&) {
  // Form rows are the direct children of the root, so this test alone picks out the headings.
  if (Node->GetParent() == tvParents->GetRootNode()) Styles.Include(fsBold);
}

namespace detail {
void ChangeParentInit() { RegisterClasses({TZEPHSEParentEditorForm::StaticClass()}); }
}  // namespace detail
