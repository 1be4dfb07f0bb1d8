#pragma once
// The field chooser: the library's fields on the left, the chosen ones (in order, each with a
// sort direction) on the right, and buttons between them that move the selected fields across.

#include "zeph/datalibrary/ZDL.Core.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "vcl/VCL.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

class TZEPHMLFieldChooser : public TZCLPanel {
  ZCL_CLASS(TZEPHMLFieldChooser, TZCLPanel)
  VCL_MESSAGES()
 public:
  explicit TZEPHMLFieldChooser(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Clears both lists and offers every field that is shown, not a file name, and has RequiredFlags.
  void Populate();
  // Moves Field across with Direction; nothing when it is not available.
  void AddChosen(TZDLField* Field, TZCLSortDirection Direction);
  Integer ChosenCount() const;
  TZDLField* ChosenField(Integer Index) const;
  // The direction byte, where 0 counts as ascending unless AllowDefaultDirection.
  TZCLSortDirection ChosenDirection(Integer Index) const;
  TZCLSortDirection EffectiveDirection(TZCLTreeListNode* Node) const;
  // The next of the node's effective direction (the glyph's click).
  void ToggleDirection(TZCLTreeListNode* Node);
  // The selected nodes of Source go to Target at Index (-1: the end), in selection order.
  void MoveSelected(TZCLCustomTreeList* Source, TZCLCustomTreeList* Target, Integer Index);
  void UpdateButtons();

  String GetAvailableCaption() const;
  void SetAvailableCaption(const String& Value);
  String GetChosenCaption() const;
  void SetChosenCaption(const String& Value);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TZDLDataProvider* GetFields() const { return FFields; }
  void SetFields(TZDLDataProvider* Value);

  // The list whose nodes are being dragged out, while they are; each list takes drops only from
  // the other one.
  TZCLCustomTreeList* DragSource = nullptr;
  TZCLCustomTreeList* AvailableList = nullptr;
  TZCLButton* RemoveButton = nullptr;
  TZCLButton* AddButton = nullptr;
  TZCLCustomTreeList* ChosenList = nullptr;
  bool AllowDefaultDirection = false;
  TZDLFieldFlags RequiredFlags = 0;
  TNotifyEvent OnChange;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CMEnabledChanged(TMessage& Message);

 private:
  void AddClick(TObject*);
  void RemoveClick(TObject*);
  void ListSelectionChanged(TObject*);
  void AvailableDblClick(TObject*);
  void ChosenDblClick(TObject*);
  void AvailableKeyDown(TObject*, Word& Key, TShiftState);
  void ChosenKeyDown(TObject*, Word& Key, TShiftState);
  void ChosenMouseDown(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y);
  void ChosenMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y);
  void ChosenDragSorting(TObject*);
  void DropSourceStart(TObject* Sender, bool& Handled, TZCLDropSourceActions& Actions);
  void DropSourceFinish(TObject* Sender, bool Canceled, TShiftState Shift);
  void ListDropOver(TObject* Sender, TZCLDropTarget* Data, TZCLDropAction& Action, TObject*& Target,
                    TZCLTreeListDropTargetInsertMode& Mode, bool& Allow);
  void ListDrop(TObject* Sender, TZCLDropTarget* Data, TZCLDropAction Action, TZCLTreeListNode* Target,
                TZCLTreeListDropTargetInsertMode Mode);
  void DrawDirection(TObject*, TCanvas* Canvas, struct TZCLTreeListNodeCustomDrawData& Data, bool& Handled);
  // The chosen node whose direction column is at the point, or nil.
  TZCLTreeListNode* DirectionNodeAt(Integer X, Integer Y);
  void Changed() override;
  TCustomImageList* FImages = nullptr;
  TZDLDataProvider* FFields = nullptr;
  TZCLTreeListNode* FPressedNode = nullptr;
};
