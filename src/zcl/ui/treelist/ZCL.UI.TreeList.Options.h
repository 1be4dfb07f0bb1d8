/*
 * Defines how tree list options are stored and reported. The classes share one base that keeps a
 * borrowed listener, given at construction and not replaced later. Setters built on the base
 * helpers hand over a change kind, which DoChanged translates into flags; some setters in the
 * behaviour and selection classes call the listener themselves, and a few only store. The image
 * base gives the column and node options an image list, and the view options own one object of
 * each.
 */
#pragma once
// The option objects of a tree list: each stores its values, copies them in Assign and tells
// the tree list which part must be refreshed when a value changes.

#include "zcl/ui/controls/ZCL.UI.Controls.IncrementalSearch.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.SubClass.h"
#include "vcl/VCL.Forward.h"

struct IZCLTreeListOptionsListener : virtual IInterface {
  RTL_INTERFACE(IZCLTreeListOptionsListener, IInterface, "{8B1E6C20-4F7A-4C31-9E58-0A3D2B6F7501}")
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Flags is a bit mask that can hold the Change constants from DoChanged or raw values such as
  // 0x8000 from the behaviour options, so both share one set of bits.
  virtual void Changed(Cardinal Flags) = 0;
  virtual void FullRefresh() = 0;
  virtual void ReloadData() = 0;
  // Called when MultiSelect has changed, whether it was turned on or off.
  virtual void SelectNone() = 0;
};

enum TZCLTreeListEditingStartingMode : Byte { esmOnDoubleClick, esmOnSingleClick };
ZCL_ENUM(TZCLTreeListEditingStartingMode, esmOnDoubleClick, esmOnSingleClick);
enum TZCLTreeListSortingMode : Byte { tlsmDisabled, tlsmSingle, tlsmMulti };
ZCL_ENUM(TZCLTreeListSortingMode, tlsmDisabled, tlsmSingle, tlsmMulti);
enum TZCLTreeListGridLine : Byte { tlglVertical, tlglHorzontal };
ZCL_ENUM(TZCLTreeListGridLine, tlglVertical, tlglHorzontal);
using TZCLTreeListGridLines = TSet<TZCLTreeListGridLine>;

// Does not own the listener and accepts null: the code that calls it tests the pointer first. A
// listener that is given must outlive the options.
class TZCLTreeListCustomOptions : public TZCLCustomOptionsPersistent {
  ZCL_CLASS(TZCLTreeListCustomOptions, TZCLCustomOptionsPersistent)
 public:
  using TCreateSignature = void(IZCLTreeListOptionsListener* AListener);
  explicit TZCLTreeListCustomOptions(IZCLTreeListOptionsListener* AListener) : FListener(AListener) {}
  IZCLTreeListOptionsListener* GetListener() const { return FListener; }

  // Change kinds gathered under the lock, turned into tree list flags.
  static constexpr TZCLPersistentChanges KindContent = 1;
  // The kinds are separate bits so that one change can carry several: KindSize | KindContent is 3.
  static constexpr TZCLPersistentChanges KindSize = 2;
  static constexpr TZCLPersistentChanges KindStruct = 4;

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;

  IZCLTreeListOptionsListener* FListener;
};

// Refers to an image list that it does not own. Two links guard the reference: FChangeLink tells
// of changes inside the list, and the remove notification clears FImages before it can dangle.
class TZCLTreeListCustomOptionsImage : public TZCLTreeListCustomOptions, public IZCLObjectRemoveNotify {
  ZCL_CLASS(TZCLTreeListCustomOptionsImage, TZCLTreeListCustomOptions)
  RTL_INTERFACES(TZCLTreeListCustomOptions, IZCLObjectRemoveNotify)
 public:
  explicit TZCLTreeListCustomOptionsImage(IZCLTreeListOptionsListener* AListener);
  ~TZCLTreeListCustomOptionsImage() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListCustomOptionsImage>& D);
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  void OnRemove(TObject* Object) override;

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  // The list is the same but its images have changed, so this reports what SetImages reports
  // without touching the registrations.
  void ImagesChanged(TObject*) { Changed(KindSize | KindContent); }
  TCustomImageList* FImages = nullptr;
  // Owned here, created in the constructor and freed in the destructor, while FImages is only
  // borrowed.
  TChangeLink* FChangeLink;
};

// Generates a getter and a setter for one bool field. Change is the kind handed on by the setter:
// HotTrack with KindContent gets GetHotTrack and SetHotTrack, and its change becomes ChangeContent
// in DoChanged. A 0 marks an option that has no refresh to ask for. The macro is undefined at the
// end of the header so that it does not leak into other code.
#define ZCL_OPTION_BOOL(Name, Field, Change) \
  bool Get##Name() const { return Field; }   \
  void Set##Name(bool Value) { SetBooleanField(Field, Value, Change); }

class TZCLTreeListOptionsBehavior : public TZCLTreeListCustomOptions {
  ZCL_CLASS(TZCLTreeListOptionsBehavior, TZCLTreeListCustomOptions)
 public:
  using TZCLTreeListCustomOptions::TZCLTreeListCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListOptionsBehavior>& D);

  // DoAssign copies the fields of options marked 0 directly. Giving one of them a change kind
  // means that DoAssign must switch to its setter as well.
  ZCL_OPTION_BOOL(AllowDefocus, FAllowDefocus, 0)
  ZCL_OPTION_BOOL(AutoBestFit, FAutoBestFit, KindSize)
  ZCL_OPTION_BOOL(AutoCheckChildren, FAutoCheckChildren, KindContent)
  ZCL_OPTION_BOOL(AutoCheckParents, FAutoCheckParents, KindContent)
  ZCL_OPTION_BOOL(CellHints, FCellHints, 0)
  ZCL_OPTION_BOOL(Deleting, FDeleting, 0)
  ZCL_OPTION_BOOL(DragSorting, FDragSorting, 0)
  ZCL_OPTION_BOOL(DragSortingAllowChangeLevel, FDragSortingAllowChangeLevel, 0)
  ZCL_OPTION_BOOL(DropSource, FDropSource, 0)
  ZCL_OPTION_BOOL(DropTargetAllowCreateLevel, FDropTargetAllowCreateLevel, 0)
  ZCL_OPTION_BOOL(Editing, FEditing, 0)
  ZCL_OPTION_BOOL(HotTrack, FHotTrack, KindContent)
  ZCL_OPTION_BOOL(SortingUseMultithreading, FSortingUseMultithreading, 0)
  bool GetDropTarget() const { return FDropTarget; }
  // The flag goes to the listener as it stands, without passing through DoChanged.
  void SetDropTarget(bool Value) { SetDirect(FDropTarget, Value, 0x8000); }
  bool GetGroups() const { return FGroups; }
  void SetGroups(bool Value) { SetDirect(FGroups, Value, 0x80); }
  bool GetGroupsAllowCollapse() const { return FGroupsAllowCollapse; }
  void SetGroupsAllowCollapse(bool Value);
  bool GetGroupsFocus() const { return FGroupsFocus; }
  void SetGroupsFocus(bool Value) { SetDirect(FGroupsFocus, Value, 0x10000); }
  bool GetGroupsFocusOnClick() const { return FGroupsFocusOnClick; }
  // Shares the flag 0x10000 with GroupsFocus, so the listener cannot tell from the flag which of
  // the two changed.
  void SetGroupsFocusOnClick(bool Value) { SetDirect(FGroupsFocusOnClick, Value, 0x10000); }
  TZCLTreeListEditingStartingMode GetEditingStartingMode() const { return FEditingStartingMode; }
  // Only stores the value and reports nothing, so code that depends on the mode has to read it
  // when needed.
  void SetEditingStartingMode(TZCLTreeListEditingStartingMode Value) { FEditingStartingMode = Value; }
  Integer GetIncSearchColumnIndex() const { return FIncSearchColumnIndex; }
  void SetIncSearchColumnIndex(Integer Value);
  TZCLIncrementalSearchMode GetIncSearchMode() const { return FIncSearchMode; }
  void SetIncSearchMode(TZCLIncrementalSearchMode Value);
  Integer GetMouseWheelScrollLines() const { return FMouseWheelScrollLines; }
  void SetMouseWheelScrollLines(Integer Value) { FMouseWheelScrollLines = Value; }
  TZCLTreeListSortingMode GetSortingMode() const { return FSortingMode; }
  void SetSortingMode(TZCLTreeListSortingMode Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  void SetDirect(bool& Field, bool Value, Cardinal Flags);
  // These initial values are repeated as defaults in DeclareProperties and must be changed in both
  // places.
  bool FAllowDefocus = true;
  bool FAutoBestFit = false;
  bool FAutoCheckChildren = false;
  bool FAutoCheckParents = false;
  bool FCellHints = true;
  bool FDeleting = false;
  bool FDragSorting = false;
  bool FDragSortingAllowChangeLevel = false;
  bool FDropSource = false;
  bool FDropTarget = false;
  bool FDropTargetAllowCreateLevel = false;
  bool FEditing = false;
  TZCLTreeListEditingStartingMode FEditingStartingMode = esmOnDoubleClick;
  bool FGroups = false;
  bool FGroupsAllowCollapse = false;
  bool FGroupsFocus = true;
  bool FGroupsFocusOnClick = false;
  bool FHotTrack = false;
  Integer FIncSearchColumnIndex = -1;
  TZCLIncrementalSearchMode FIncSearchMode = ismSearch;
  Integer FMouseWheelScrollLines = 0;
  TZCLTreeListSortingMode FSortingMode = tlsmMulti;
  bool FSortingUseMultithreading = true;
};

// None of these options asks for a refresh: all three use a change of 0.
class TZCLTreeListOptionsCustomizing : public TZCLTreeListCustomOptions {
  ZCL_CLASS(TZCLTreeListOptionsCustomizing, TZCLTreeListCustomOptions)
 public:
  using TZCLTreeListCustomOptions::TZCLTreeListCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListOptionsCustomizing>& D);
  ZCL_OPTION_BOOL(ColumnOrder, FColumnOrder, 0)
  ZCL_OPTION_BOOL(ColumnVisibility, FColumnVisibility, 0)
  ZCL_OPTION_BOOL(ColumnWidth, FColumnWidth, 0)

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  bool FColumnOrder = false;
  bool FColumnVisibility = false;
  bool FColumnWidth = true;
};

class TZCLTreeListOptionsSelection : public TZCLTreeListCustomOptions {
  ZCL_CLASS(TZCLTreeListOptionsSelection, TZCLTreeListCustomOptions)
 public:
  using TZCLTreeListCustomOptions::TZCLTreeListCustomOptions;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListOptionsSelection>& D);
  ZCL_OPTION_BOOL(FocusCell, FFocusCell, KindStruct)
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  bool FFocusCell = false;
  bool FMultiSelect = false;
};

class TZCLTreeListOptionsViewColumns : public TZCLTreeListCustomOptionsImage {
  ZCL_CLASS(TZCLTreeListOptionsViewColumns, TZCLTreeListCustomOptionsImage)
 public:
  using TZCLTreeListCustomOptionsImage::TZCLTreeListCustomOptionsImage;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListOptionsViewColumns>& D);
  ZCL_OPTION_BOOL(AutoWidth, FAutoWidth, KindSize)
  ZCL_OPTION_BOOL(Visible, FVisible, KindStruct)
  Integer GetHeight() const { return FHeight; }
  // Values of 5 or less become 5: 0 (measured) is only the initial value.
  void SetHeight(Integer Value) { SetIntegerField(FHeight, Value <= 5 ? 5 : Value, KindSize); }

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  bool FAutoWidth = false;
  // Starts at 0, which SetHeight cannot restore: 3 is stored as 5, while 20 stays 20. DoAssign
  // bypasses the setter so that 0 can be copied.
  Integer FHeight = 0;
  bool FVisible = true;
};

class TZCLTreeListOptionsViewNodes : public TZCLTreeListCustomOptionsImage {
  ZCL_CLASS(TZCLTreeListOptionsViewNodes, TZCLTreeListCustomOptionsImage)
 public:
  using TZCLTreeListCustomOptionsImage::TZCLTreeListCustomOptionsImage;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListOptionsViewNodes>& D);
  TZCLTreeListGridLines GetGridLines() const { return FGridLines; }
  void SetGridLines(TZCLTreeListGridLines Value);
  Integer GetHeight() const { return FHeight; }
  // Only negative heights are raised, for example -3 to 0, so 0 can be set again here, unlike in
  // the column options.
  void SetHeight(Integer Value) { SetIntegerField(FHeight, Value < 0 ? 0 : Value, KindSize); }
  TAlignment GetImageAlignment() const { return FImageAlignment; }
  void SetImageAlignment(TAlignment Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  TZCLTreeListGridLines FGridLines{tlglVertical, tlglHorzontal};
  Integer FHeight = 0;
  TAlignment FImageAlignment = taLeftJustify;
};

class TZCLTreeListOptionsView : public TZCLTreeListCustomOptions {
  ZCL_CLASS(TZCLTreeListOptionsView, TZCLTreeListCustomOptions)
 public:
  explicit TZCLTreeListOptionsView(IZCLTreeListOptionsListener* AListener);
  ~TZCLTreeListOptionsView() override;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListOptionsView>& D);
  TZCLBorders GetBorders() const { return FBorders; }
  void SetBorders(TZCLBorders Value);
  ZCL_OPTION_BOOL(CheckBoxes, FCheckBoxes, KindSize)
  TZCLTreeListOptionsViewColumns* GetColumns() const { return FColumns; }
  // Copies the values into the nested object already held. Value stays with the caller and
  // FColumns keeps its address, so pointers obtained from GetColumns remain usable.
  void SetColumns(TZCLTreeListOptionsViewColumns* Value) { FColumns->Assign(Value); }
  Integer GetGroupHeight() const { return FGroupHeight; }
  // Stores without a report, so setting this alone does not make the listener refresh.
  void SetGroupHeight(Integer Value) { FGroupHeight = Value; }
  TZCLTreeListOptionsViewNodes* GetNodes() const { return FNodes; }
  void SetNodes(TZCLTreeListOptionsViewNodes* Value) { FNodes->Assign(Value); }

 protected:
  // The constructor calls this version by its qualified name, so an override has no effect on the
  // object made there. FListener must be set before the call.
  virtual TZCLTreeListOptionsViewColumns* CreateColumns();
  virtual TZCLTreeListOptionsViewNodes* CreateNodes();
  void DoAssign(TPersistent* Source) override;

 private:
  TZCLBorders FBorders{mLeft, mTop, mRight, mBottom};
  bool FCheckBoxes = false;
  // Owned, like FNodes: both are created in the constructor and freed in the destructor.
  TZCLTreeListOptionsViewColumns* FColumns;
  Integer FGroupHeight = 0;
  TZCLTreeListOptionsViewNodes* FNodes;
};

#undef ZCL_OPTION_BOOL

void RegisterTreeListOptionsClasses();
