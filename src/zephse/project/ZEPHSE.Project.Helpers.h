#pragma once
// The rules by which the editor changes the structure of a skin: where layout items may be added
// and how they are grouped, what may be deleted or cloned and where a clone goes, which moves the
// structure tree accepts and what they do to parents and z-order, sizing an element to its
// texture, and making and freeing skin forms. Class operations only.

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Geometry.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSELayoutHelper {
 public:
  TZEPHSELayoutHelper() = delete;
  // The element itself for a layout item, the root layout item for a form, else null.
  static TZSELayoutCustomItem* LayoutItemOf(TObject* Element);
  // It has a layout item and that is no dock site.
  static bool CanAddLayoutItem(TObject* Element);
  // It has a layout item with a parent.
  static bool CanGroup(TObject* Element);
  // Class index: 0 container, 1 texture, 2 tabbed group, 3 split view (with two client
  // containers), 4 scroll view, 5 dock site. Null when refused.
  static TZSELayoutCustomItem* AddLayoutItem(TObject* Element, Integer ClassIndex);
  // A plain item in the element's place, the element inside it aligned to its client area.
  static TZSELayoutCustomItem* GroupItems(TObject* Element);
};

class TZEPHSEDeletionHelper {
 public:
  TZEPHSEDeletionHelper() = delete;
  // A control that is not shared, or a layout item that is not a root layout.
  static bool CanDelete(TObject* Element);
};

class TZEPHSECloneHelper {
 public:
  TZEPHSECloneHelper() = delete;
  static bool CanClone(TObject* Element);
  // A copy beside the element, named after it; a control goes one step up in z-order and, with
  // Offset, 8 skin pixels right and down. Null for what cannot be cloned.
  static TComponent* Clone(TObject* Element, bool Offset = true);
};

class TZEPHSEAdjustToTextureHelper {
 public:
  TZEPHSEAdjustToTextureHelper() = delete;
  static bool CanAdjustToTexture(TObject* Element);
  static void AdjustToTexture(TObject* Element);
};

// Moves in the structure tree; each node's Data is its element (a form stands for its root
// layout item). Modes: 0 before the target, 1 after it, 2 into it.
class TZEPHSEDragDropHelper {
 public:
  TZEPHSEDragDropHelper() = delete;
  static bool CanDrop(TZCLTreeListNode* Dragged, TZCLTreeListNode* Target, Integer Mode);
  static void Drop(TZCLTreeListNode* Dragged, TZCLTreeListNode* Target, Integer Mode);
  // The z-order a moved element takes: Last for mode 2; beside the target otherwise.
  static Integer NewIndex(Integer Last, Integer Current, Integer Target, Integer Mode);
};

class TZEPHSEFormsHelper {
 public:
  TZEPHSEFormsHelper() = delete;
  // A visible scene of the skin manager under the main form, with a client container "<name>Client".
  static TZSEScene* CreateForm(const String& Name);
  // Forms pinned to it take its master first.
  static void FreeForm(TZSEBaseForm* Form);
};
