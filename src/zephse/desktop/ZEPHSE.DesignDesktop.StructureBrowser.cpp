/*
 * Fills a tree list with the structure of a form: its layout items, the controls they hold,
 * dependent forms and controls without a parent. Each build deletes the nodes and creates them
 * anew, so expansion and focus are carried over by the object pointer kept in a node's Data, not
 * by node. An optional search then prunes the tree from the leaves up. A separate pair of
 * functions saves and restores the same kind of state for a whole tree.
 */
#include "zephse/desktop/ZEPHSE.DesignDesktop.StructureBrowser.h"

#include <algorithm>

#include "zse/controls/ZSE.Controls.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// Descends into collapsed nodes too, so an expanded node under a closed parent keeps its state. A
// parent comes before its children in the list.
void CollectExpanded(TZCLTreeListNode* Node, std::vector<TObject*>& List) {
  for (Integer i = 0; i < Node->GetChildrenCount(); ++i) {
    TZCLTreeListNode* child = Node->GetChild(i);
    if (child->GetExpanded()) List.push_back(static_cast<TObject*>(child->Data));
    CollectExpanded(child, List);
  }
}

bool IsDestroying(TComponent* Component) { return Component->GetComponentState().Contains(csDestroying); }

}  // namespace

TZEPHSEDesignDesktopStructureBuilder::TZEPHSEDesignDesktopStructureBuilder(TZEPHSEDesignDesktop* ADesktop,
                                                                           TZCLTreeList* ATree)
    : FDesktop(ADesktop),
      FTree(ATree),
      FShowControls((ADesktop->GetSelectableKinds() & ZEPHSESelectControls) != 0),
      FShowLayoutItems((ADesktop->GetSelectableKinds() & ZEPHSESelectLayoutItems) != 0) {}

// The first matching cast decides, so a derived class has to be tested before its base.
Integer TZEPHSEDesignDesktopStructureBuilder::ImageOf(TZSELayoutCustomItem* Item) {
  if (dynamic_cast<TZSELayoutScrollView*>(Item)) return siScrollView;
  if (dynamic_cast<TZSELayoutSplitView*>(Item)) return siSplitView;
  if (dynamic_cast<TZSELayoutContainer*>(Item)) return siContainer;
  if (dynamic_cast<TZSELayoutDockSite*>(Item)) return siDockSite;
  if (dynamic_cast<TZSELayoutTabbedGroup*>(Item)) return siTabbedGroup;
  if (dynamic_cast<TZSELayoutTexture*>(Item)) return siTexture;
  return siLayoutItem;
}

TZCLTreeListNode* TZEPHSEDesignDesktopStructureBuilder::AddNode(TZCLTreeListNode* Parent, const String& Caption,
                                                                Integer Image, TObject* Data) {
  TZCLTreeListNode* node = Parent->AddChild({Caption});
  node->SetImageIndex(Image);
  node->Data = Data;
  return node;
}

void TZEPHSEDesignDesktopStructureBuilder::Build(TZSEBaseForm* Form, const String& SearchText) {
  TZCLTreeListSubClass* sub = FTree->GetSubClass();
  const Integer top = FTree->GetViewportY();
  TZCLTreeListNode* focusedNode = FTree->GetFocusedNode();
  TObject* focused = focusedNode ? static_cast<TObject*>(focusedNode->Data) : nullptr;
  sub->BeginUpdate();
  const TNotifyEvent focusHandler = sub->OnFocusedNodeChanged;
  const TZCLTreeListNodeEvent checkHandler = sub->OnNodeChecked;
  // Deleting nodes and setting check marks would otherwise fire these handlers as if the user had
  // acted.
  sub->OnFocusedNodeChanged = nullptr;
  sub->OnNodeChecked = nullptr;
  try {
    // Has to run before DeleteChildren, since the nodes hold the only record of what is expanded.
    CollectExpanded(FTree->GetRootNode(), FExpanded);
    FTree->GetRootNode()->DeleteChildren();
    if (Form) {
      AddForm(Form);
      // Remembered casts: the tree is built again for every form a loaded project shows first,
      // over all of the form's components.
      for (Integer i = 0; i < Form->GetComponentCount(); ++i)
        if (auto* control = ZCLCachedCast<TZSEControl>(Form->GetComponent(i)))
          if (!control->GetParent() && !IsDestroying(control))
            AddNode(FTree->GetRootNode(), TZEPHSEDesignDesktopHelper::DisplayText(control), siUnparentedControl,
                    control)
                ->SetChecked(control->GetVisible());
      if (!SearchText.empty()) {
        TZCLSearchString mask(SearchText, true);
        Filter(FTree->GetRootNode(), mask);
        // After a search, Filter decides what is open, so the earlier expansion is dropped.
        FExpanded.clear();
      }
    }
    FTree->GetRootNode()->ForEach(
        [&](TZCLTreeListNode* Node) {
          if (std::find(FExpanded.begin(), FExpanded.end(), static_cast<TObject*>(Node->Data)) != FExpanded.end())
            Node->SetExpanded(true);
        },
        true);
    FExpanded.clear();
  } catch (...) {
    // The handlers and the update count must be put back even on failure, or the tree would stay
    // silent and locked.
    sub->OnFocusedNodeChanged = focusHandler;
    sub->OnNodeChecked = checkHandler;
    sub->EndUpdate();
    throw;
  }
  sub->OnFocusedNodeChanged = focusHandler;
  sub->OnNodeChecked = checkHandler;
  // FindNode looks the object up among the new nodes, as the old focused node has been deleted.
  if (focused) FTree->SetFocusedNode(FTree->GetRootNode()->FindNode(focused, true));
  // Set after the focus, so that any scrolling caused by focusing is overridden.
  FTree->SetViewportY(top);
  sub->EndUpdate();
}

void TZEPHSEDesignDesktopStructureBuilder::AddForm(TZSEBaseForm* Form) {
  if (IsDestroying(Form)) return;
  TZCLTreeListNode* node = AddNode(FTree->GetRootNode(), Form->GetName(), siForm, Form);
  node->SetChecked(true);
  // The form's own check mark is fixed; only the nodes below it reflect a visibility that can
  // differ.
  node->SetCheckBoxEnabled(false);
  if (auto* form = dynamic_cast<TZSEForm*>(Form))
    for (Integer i = 0; i < form->GetLayout()->GetCount(); ++i) AddItem(form->GetLayout()->GetItem(i), node);
  if (TZSEManager* manager = TZSEManager::Instance())
    for (Integer i = 0; i < manager->GetFormCount(); ++i) {
      TZSEBaseForm* child = manager->GetForm(i);
      // A dependent form is added beside its master under the root, not below it. The test against
      // Form itself prevents endless recursion when a form is its own master.
      if (child != Form && child->GetMasterForm() == Form && !FDesktop->IsFormShownSeparately(child)) AddForm(child);
    }
}

void TZEPHSEDesignDesktopStructureBuilder::AddItem(TZSELayoutCustomItem* Item, TZCLTreeListNode* Parent) {
  if (Item->GetIsDestroyingItem() || IsDestroying(Item)) return;
  // With layout items hidden no node is made, and the children and controls attach to the nearest
  // node above, in the end the form's.
  TZCLTreeListNode* node = Parent;
  if (FShowLayoutItems) {
    node = AddNode(Parent, TZEPHSEDesignDesktopHelper::DisplayText(Item), ImageOf(Item), Item);
    node->SetChecked(Item->GetVisible());
  }
  for (Integer i = 0; i < Item->GetCount(); ++i) AddItem(Item->GetItem(i), node);
  if (FShowControls) AddControls(Item, node);
}

void TZEPHSEDesignDesktopStructureBuilder::AddControls(TZSECustomVisualItem* Holder, TZCLTreeListNode* Parent) {
  IPtr<IZSEControlContainer> container;
  if (!Supports(static_cast<TObject*>(Holder), container)) return;
  for (TZSECustomVisualItem* item : container->GetControls()) {
    if (IsDestroying(item)) continue;
    IPtr<IZSEControlContainer> inner;
    const bool holds = Supports(static_cast<TObject*>(item), inner);
    TZCLTreeListNode* node =
        AddNode(Parent, TZEPHSEDesignDesktopHelper::DisplayText(item), holds ? siControlContainer : siControl, item);
    node->SetChecked(item->GetVisible());
    // A control that is itself a container is descended into, so nested controls form nested
    // nodes.
    if (holds) AddControls(item, node);
  }
}

// Children are filtered first, so a node is judged by what is left below it: with survivors it
// stays and opens whatever its caption, without them its own caption must match. A matching parent
// does not keep children that fail. The loop runs backwards because Free removes the child from
// the list.
void TZEPHSEDesignDesktopStructureBuilder::Filter(TZCLTreeListNode* Node, TZCLSearchString& Mask) {
  for (Integer i = Node->GetChildrenCount() - 1; i >= 0; --i) {
    TZCLTreeListNode* child = Node->GetChild(i);
    Filter(child, Mask);
    if (child->GetChildrenCount() > 0)
      child->SetExpanded(true);
    else if (!Mask.Compare(child->GetValue(0)))
      Free(child);
  }
}

std::vector<TObject*> TZEPHSEDesignDesktopStructureState::SaveState(TZCLTreeList* Tree) {
  std::vector<TObject*> state;
  TZCLTreeListNode* focused = Tree->GetFocusedNode();
  // Slot 0 is reserved for the focus, null if there is none; the expanded objects follow from slot
  // 1. RestoreState relies on this.
  state.push_back(focused ? static_cast<TObject*>(focused->Data) : nullptr);
  CollectExpanded(Tree->GetRootNode(), state);
  return state;
}

void TZEPHSEDesignDesktopStructureState::RestoreState(TZCLTreeList* Tree, const std::vector<TObject*>& State) {
  if (State.empty()) return;
  TZCLTreeListSubClass* sub = Tree->GetSubClass();
  sub->BeginUpdate();
  // Everything is collapsed first, so nodes opened since the state was saved close again.
  Tree->GetRootNode()->ExpandCollapseChildren(false, true);
  for (size_t i = 1; i < State.size(); ++i)
    if (TZCLTreeListNode* node = Tree->GetRootNode()->FindNode(State[i], true)) node->SetExpanded(true);
  if (State[0])
    if (TZCLTreeListNode* node = Tree->GetRootNode()->FindNode(State[0], true)) Tree->SetFocusedNode(node);
  sub->EndUpdate();
}
