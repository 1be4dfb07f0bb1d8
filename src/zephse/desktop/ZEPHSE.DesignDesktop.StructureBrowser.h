#pragma once
// The structure browser's content: the active skin form as a tree of layout items and controls
// (one build per call), with a check box per element for its visibility and a search filter, and
// the per-form state (focused and expanded nodes) the desktop keeps while another form is active.

#include <vector>

#include "rtl/RTL.Classes.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

// Image indices of the structure image list.
enum TZEPHSEStructureImage : Integer {
  siForm,
  siControl,
  siLayoutItem,
  siTexture,
  siContainer,
  siTabbedGroup,
  siDockSite,
  siControlContainer,
  siUnparentedControl,
  siSplitView,
  siScrollView
};

class TZEPHSEDesignDesktopStructureBuilder {
 public:
  TZEPHSEDesignDesktopStructureBuilder(TZEPHSEDesignDesktop* ADesktop, TZCLTreeList* ATree);
  void Build(TZSEBaseForm* Form, const String& SearchText);
  // The image of a layout item by its class (scroll view first, texture last).
  static Integer ImageOf(TZSELayoutCustomItem* Item);

 private:
  void AddForm(TZSEBaseForm* Form);
  void AddItem(TZSELayoutCustomItem* Item, TZCLTreeListNode* Parent);
  void AddControls(TZSECustomVisualItem* Holder, TZCLTreeListNode* Parent);
  TZCLTreeListNode* AddNode(TZCLTreeListNode* Parent, const String& Caption, Integer Image, TObject* Data);
  void Filter(TZCLTreeListNode* Node, TZCLSearchString& Mask);
  TZEPHSEDesignDesktop* FDesktop;
  TZCLTreeList* FTree;
  bool FShowControls;
  bool FShowLayoutItems;
  std::vector<TObject*> FExpanded;
};

class TZEPHSEDesignDesktopStructureState {
 public:
  TZEPHSEDesignDesktopStructureState() = delete;
  // The focused node's object (null when none), then the object of every expanded row.
  static std::vector<TObject*> SaveState(TZCLTreeList* Tree);
  static void RestoreState(TZCLTreeList* Tree, const std::vector<TObject*>& State);
};
