/*
 * Turns the editor's structure commands into changes to the live skin objects. Adding, grouping,
 * cloning and dropping each ask their Can... test first and refuse with null or no effect, so
 * callers may skip the test. Tree moves start from nodes, which are first resolved to the elements
 * they stand for; both sides of a move then go through the same checks. Nothing is kept between
 * calls: names, forms and ownership live with the skin manager and the objects. Order matters
 * throughout, since places and z-orders are relative to a parent: old values are read before a
 * parent changes, and the new index is set after it.
 */
#include "zephse/project/ZEPHSE.Project.Helpers.h"

#include <memory>

#include "rtl/RTL.Streams.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// A form's node yields its root layout, so the checks and moves below treat dropping on a form as
// dropping on that layout. A null node gives null, which the casts of the callers then reject.
TObject* ElementOf(TZCLTreeListNode* Node) {
  if (!Node) return nullptr;
  auto* object = static_cast<TObject*>(Node->Data);
  if (auto* form = dynamic_cast<TZSEForm*>(object)) return form->GetLayout();
  return object;
}

// Whether Control may live inside Parent: a control holder that is neither the control nor
// inside it.
bool AcceptsParent(TZSEControl* Control, TObject* Parent) {
  auto* item = dynamic_cast<TZSECustomVisualItem*>(Parent);
  IPtr<IZSEControlContainer> container;
  if (!item || !Supports(static_cast<TObject*>(item), container)) return false;
  // The walk starts at the new parent itself, so it refuses both the control as its own parent and
  // any of its descendants; either would close the parent chain into a loop.
  for (TZSECustomVisualItem* e = item; e; e = e->GetParent())
    if (e == Control) return false;
  return true;
}

}  // namespace

// ---- layout ----

TZSELayoutCustomItem* TZEPHSELayoutHelper::LayoutItemOf(TObject* Element) {
  if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(Element)) return item;
  if (auto* form = dynamic_cast<TZSEForm*>(Element)) return form->GetLayout();
  return nullptr;
}

bool TZEPHSELayoutHelper::CanAddLayoutItem(TObject* Element) {
  TZSELayoutCustomItem* item = LayoutItemOf(Element);
  return item && !dynamic_cast<TZSELayoutDockSite*>(item);
}

bool TZEPHSELayoutHelper::CanGroup(TObject* Element) {
  TZSELayoutCustomItem* item = LayoutItemOf(Element);
  // An item without a parent is refused because the group has to take its place inside that
  // parent.
  return item && item->GetParentItem();
}

TZSELayoutCustomItem* TZEPHSELayoutHelper::AddLayoutItem(TObject* Element, Integer ClassIndex) {
  if (!CanAddLayoutItem(Element)) return nullptr;
  static const TClass classes[] = {TZSELayoutContainer::StaticClass(),   TZSELayoutTexture::StaticClass(),
                                   TZSELayoutTabbedGroup::StaticClass(), TZSELayoutSplitView::StaticClass(),
                                   TZSELayoutScrollView::StaticClass(),  TZSELayoutDockSite::StaticClass()};
  if (ClassIndex < 0 || ClassIndex >= static_cast<Integer>(std::size(classes))) return nullptr;
  TZSELayoutCustomItem* parent = LayoutItemOf(Element);
  // The holder owns the new item until Release, so a failure while naming it or making the panes
  // frees it.
  TObjectHolder<TZSELayoutCustomItem> item(classes[ClassIndex]->Create<TZSELayoutCustomItem>());
  item->SetParent(parent);
  item->SetName(SkinManager()->GenerateName(item.Get()));
  if (ClassIndex == 3)
    for (Integer i = 0; i < 2; ++i) {
      auto* pane = Create<TZSELayoutContainer>();
      pane->SetParent(item.Get());
      pane->SetAlignment(laClient);
      pane->SetName(SkinManager()->GenerateName(pane));
    }
  return item.Release();
}

TZSELayoutCustomItem* TZEPHSELayoutHelper::GroupItems(TObject* Element) {
  if (!CanGroup(Element)) return nullptr;
  TZSELayoutCustomItem* item = LayoutItemOf(Element);
  // Read while the item still sits among its siblings and applied once it has left them. Grouping
  // B in A, B, C remembers 1, and the group set to 1 afterwards gives A, group, C.
  const Integer z = item->GetZOrder();
  auto* group = Create<TZSELayoutItem>();
  TScopeGuard freeGroup([&] { Free(group); });
  group->SetAlignment(item->GetAlignment());
  group->SetAlignmentLevel(item->GetAlignmentLevel());
  group->SetParent(item->GetParentItem());
  group->SetName(SkinManager()->GenerateName(group));
  // Dismissed before the element moves in: a later failure leaves the group in the layout rather
  // than freeing it with the element as its child.
  freeGroup.Dismiss();
  item->SetParent(group);
  item->SetAlignment(laClient);
  group->SetZOrder(z);
  return group;
}

// ---- deleting, cloning, sizing ----

bool TZEPHSEDeletionHelper::CanDelete(TObject* Element) {
  if (auto* control = dynamic_cast<TZSEControl*>(Element)) return !control->IsLinked();
  return dynamic_cast<TZSELayoutCustomItem*>(Element) && !dynamic_cast<TZSELayout*>(Element);
}

bool TZEPHSECloneHelper::CanClone(TObject* Element) {
  if (auto* control = dynamic_cast<TZSEControl*>(Element)) return !control->IsLinked();
  return dynamic_cast<TZSELayoutCustomItem*>(Element) && !dynamic_cast<TZSELayout*>(Element);
}

TComponent* TZEPHSECloneHelper::Clone(TObject* Element, bool Offset) {
  if (!CanClone(Element)) return nullptr;
  TZSEManager* manager = SkinManager();
  // Copies the properties by way of the clipboard's own format, in memory. The rewind is needed
  // because the export and the import share one stream position.
  auto copy = [](TObject* Source, TObject* Target) {
    TObjectHolder<TMemoryStream> block(TZEPHSEClipboard::Export(Source, true, ZEPHSECopyClone));
    block->SetPosition(0);
    TZEPHSEClipboard::Import(Target, block.Get());
  };
  if (auto* control = dynamic_cast<TZSEControl*>(Element)) {
    TObjectHolder<TZSEControl> clone(control->ClassType()->Create<TZSEControl>(static_cast<TComponent*>(manager)));
    clone->SetName(manager->GenerateUniqueName(control->GetName()));
    clone->SetParent(control->GetParent());
    // In skin pixels, as the place info stores them, whatever the zoom.
    const TRect place = TZSEPlaceHelper::SkinRect(control);
    // An original at 20, 10 gives a clone at 28, 18 with Offset, or exactly on top of it without.
    const Integer shift = Offset ? 8 : 0;
    const TPoint at(place.Left + shift, place.Top + shift);
    const TSize size(place.Width(), place.Height());
    if (control->GetParent()) clone->SetZOrder(control->GetZOrder() + 1);
    copy(control, clone.Get());
    // The copied place info put the clone on the original: it goes to its own place.
    TZSEPlaceHelper::DeriveSkin(clone.Get(), at, size);
    return clone.Release();
  }
  // CanClone has let only controls and layout items through, and controls have returned by now.
  // Offset has no effect here, and the clone's z-order is left as SetParent makes it.
  auto* item = static_cast<TZSELayoutCustomItem*>(Element);
  TObjectHolder<TZSELayoutCustomItem> clone(item->ClassType()->Create<TZSELayoutCustomItem>());
  clone->SetName(manager->GenerateUniqueName(item->GetName()));
  clone->SetParent(item->GetParentItem());
  copy(item, clone.Get());
  return clone.Release();
}

bool TZEPHSEAdjustToTextureHelper::CanAdjustToTexture(TObject* Element) {
  TZSETexture* texture = nullptr;
  if (auto* control = dynamic_cast<TZSEControl*>(Element))
    texture = control->GetSkin();
  else if (auto* item = dynamic_cast<TZSELayoutTexture*>(Element))
    texture = item->GetTexture();
  return texture && !texture->IsEmpty();
}

void TZEPHSEAdjustToTextureHelper::AdjustToTexture(TObject* Element) {
  if (auto* control = dynamic_cast<TZSEControl*>(Element)) {
    control->SizeToTexture();
  } else if (auto* item = dynamic_cast<TZSELayoutTexture*>(Element)) {
    // An empty texture leaves the requested size as it was.
    if (!item->GetTexture()->IsEmpty()) item->SetRequestedSize(item->GetTexture()->GetFrameSize());
  }
}

// ---- structure tree moves ----

Integer TZEPHSEDragDropHelper::NewIndex(Integer Last, Integer Current, Integer Target, Integer Mode) {
  if (Mode == 2) return Last;
  // The result is the index after the element has left its old slot, so moving up past the target
  // shifts the target down by one. From 1 to a target at 4, before gives 3 and after gives 4; from
  // 4 to a target at 1, before gives 1 and after gives 2.
  if (Current < Target) return Mode == 0 ? Target - 1 : Target;
  if (Current > Target) return Mode == 0 ? Target : Target + 1;
  return Target;
}

bool TZEPHSEDragDropHelper::CanDrop(TZCLTreeListNode* Dragged, TZCLTreeListNode* Target, Integer Mode) {
  if (!Dragged || !Target || Dragged == Target) return false;
  // Beside a target means inside the target's parent, so a node without a parent takes drops only
  // into itself.
  TZCLTreeListNode* parent = Mode == 2 ? Target : Target->GetParent();
  if (!parent) return false;
  TObject* d = ElementOf(Dragged);
  TObject* p = ElementOf(parent);
  auto* control = dynamic_cast<TZSEControl*>(d);
  auto* item = dynamic_cast<TZSELayoutCustomItem*>(d);
  // Three ways to qualify: reordering under the same parent node, provided that node has a parent
  // itself; a control going to a holder that accepts it; a layout item going to a layout item that
  // is no dock site and that it may join.
  bool allowed = (Dragged->GetParent() == parent && parent->GetParent()) ||
                 (control && dynamic_cast<TZSECustomVisualItem*>(p) && AcceptsParent(control, p)) ||
                 (item && dynamic_cast<TZSELayoutCustomItem*>(p) && !dynamic_cast<TZSELayoutDockSite*>(p) &&
                  item->CanSetParent(static_cast<TZSELayoutCustomItem*>(p)));
  // A place beside the target is a z-order among its siblings, which means something only between
  // two controls or two layout items.
  if (allowed && Mode != 2) {
    TObject* t = ElementOf(Target);
    allowed = (control && dynamic_cast<TZSEControl*>(t)) || (item && dynamic_cast<TZSELayoutCustomItem*>(t));
  }
  return allowed;
}

void TZEPHSEDragDropHelper::Drop(TZCLTreeListNode* Dragged, TZCLTreeListNode* Target, Integer Mode) {
  if (!CanDrop(Dragged, Target, Mode)) return;
  TZCLTreeListNode* parent = Mode == 2 ? Target : Target->GetParent();
  TObject* p = ElementOf(parent);
  TObject* t = ElementOf(Target);
  if (auto* control = dynamic_cast<TZSEControl*>(ElementOf(Dragged))) {
    if (parent != Dragged->GetParent() && AcceptsParent(control, p)) {
      // A placed control stays where it is on the form, as a move on the desktop leaves it: its
      // place is counted from the new parent's controls area from now on. In skin pixels, as the
      // place info stores them: only the step between the two areas is converted from the zoom.
      const bool placed = control->GetParent() != nullptr;
      // Place and old area must be read before SetParent, as both are counted from the current
      // parent.
      const TRect place = TZSEPlaceHelper::SkinRect(control);
      const TRect from = TZSEPlaceHelper::ParentArea(control);
      control->SetParent(static_cast<TZSECustomVisualItem*>(p));
      if (placed) {
        const TRect to = TZSEPlaceHelper::ParentArea(control);
        const Integer dpi = control->GetCurrentDpi();
        // At 96 DPI, a control at Left 10 whose parent area goes from Left 100 to Left 40 gets 10
        // + (100 - 40) = 70, so it still stands at 110.
        TZSEPlaceHelper::DeriveSkin(control,
                                    TPoint(place.Left + UnscaleByDPI(from.Left - to.Left, dpi),
                                           place.Top + UnscaleByDPI(from.Top - to.Top, dpi)),
                                    TSize(place.Width(), place.Height()));
      }
    }
    // Dropped into something that is not a control, such as a form's layout, the control keeps the
    // z-order SetParent gave it.
    if (auto* target = dynamic_cast<TZSEControl*>(t)) {
      IPtr<IZSEControlContainer> container;
      Supports(static_cast<TObject*>(control->GetParent()), container);
      // Counted after the parent change, so the moved control is included: with three controls now
      // in the parent, the last index is 2.
      const Integer last = container ? static_cast<Integer>(container->GetControls().size()) - 1 : 0;
      control->SetZOrder(NewIndex(last, control->GetZOrder(), target->GetZOrder(), Mode));
    }
    return;
  }
  auto* item = static_cast<TZSELayoutCustomItem*>(ElementOf(Dragged));
  if (parent != Dragged->GetParent()) item->SetParent(static_cast<TZSELayoutCustomItem*>(p));
  const Integer last = item->GetParentItem() ? item->GetParentItem()->GetCount() - 1 : 0;
  auto* target = dynamic_cast<TZSELayoutCustomItem*>(t);
  // The z-orders are read after the parent change too, so both are indexes in the same list.
  // Without a target item, or for a drop into it, the last index stands in for the target's.
  item->SetZOrder(NewIndex(last, item->GetZOrder(), Mode == 2 || !target ? last : target->GetZOrder(), Mode));
}

// ---- forms ----

TZSEScene* TZEPHSEFormsHelper::CreateForm(const String& Name) {
  TZSEManager* manager = SkinManager();
  // Read before the new form exists, so that a first form does not end up as its own master.
  TZSEBaseForm* main = manager->GetMainForm();
  TZSEScene* form = manager->CreateForm(Name);
  if (main && main != form) form->SetMasterForm(main);
  form->SetSceneVisible(true);
  auto* client = Create<TZSELayoutContainer>();
  // Frees the container if anything fails before the layout has taken it.
  TScopeGuard freeClient([&] { Free(client); });
  client->SetName(Name + u"Client");
  client->SetAlignment(laClient);
  client->SetParent(form->GetLayout());
  freeClient.Dismiss();
  return form;
}

void TZEPHSEFormsHelper::FreeForm(TZSEBaseForm* Form) {
  if (!Form) return;
  TZSEManager* manager = SkinManager();
  // Runs before the form is freed, while its master can still be read. With C pinned to B and B to
  // A, freeing B pins C to A; if B had no master, C is left with none.
  for (Integer i = manager->GetFormCount() - 1; i >= 0; --i) {
    TZSEBaseForm* child = manager->GetForm(i);
    if (child->GetMasterForm() == Form) child->SetMasterForm(Form->GetMasterForm());
  }
  Free(Form);
}
