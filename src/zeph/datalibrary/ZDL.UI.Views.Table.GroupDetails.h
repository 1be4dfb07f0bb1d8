#pragma once
// The group-details panel of the table view: beside the rows, every group gets a block with its
// picture and one line per details item of the storage, the rows of a group start level with its
// block, and runs of groups that share their first details value get a title row. The album
// thumbnails reuse the block's layout for their cells.

#include <vector>

#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zeph/datalibrary/ZDL.Forward.h"

// One line of a block: the text of one details item.
class TZDLTableViewGroupDetailsViewItem : public TObject {
  ZCL_CLASS(TZDLTableViewGroupDetailsViewItem, TObject)
 public:
  TZDLTableViewGroupDetailsViewItem(TZDLTableViewCustomGroupDetailsViewInfo* AOwner, Integer AIndex,
                                    const TZDLDataStorageTableViewGroupDetailsItem& AItem)
      : Index(AIndex), Item(AItem), Owner(AOwner) {}
  virtual void Draw(TCanvas* Canvas);
  // P relative to the block; true when the item took the point.
  virtual bool CalculateHitTest(const TPoint& P, const TPoint& Origin, TZCLHitTestInfo* HitTest);
  virtual Integer GetHeight();
  // The group's details value of the item; empty without a group.
  String GetText() const;
  TRect Bounds;
  Integer Index;
  TZDLDataStorageTableViewGroupDetailsItem Item;
  TZDLTableViewCustomGroupDetailsViewInfo* Owner;
};

// A mark item: rating stars instead of text.
class TZDLTableViewGroupDetailsMarkViewItem : public TZDLTableViewGroupDetailsViewItem {
  ZCL_CLASS(TZDLTableViewGroupDetailsMarkViewItem, TZDLTableViewGroupDetailsViewItem)
 public:
  using TZDLTableViewGroupDetailsViewItem::TZDLTableViewGroupDetailsViewItem;
  void Draw(TCanvas* Canvas) override;
  bool CalculateHitTest(const TPoint& P, const TPoint& Origin, TZCLHitTestInfo* HitTest) override;
  Integer GetHeight() override;
  Integer GetStarsWidth();
};

// The shared view info of a block (and of a thumbnail): bound to a group, it draws that group.
class TZDLTableViewCustomGroupDetailsViewInfo : public TZCLCompoundControlBaseCheckableContentCellViewInfo,
                                                public IZCLDraggableObject {
  ZCL_CLASS(TZDLTableViewCustomGroupDetailsViewInfo, TZCLCompoundControlBaseCheckableContentCellViewInfo)
  RTL_INTERFACES(TZCLCompoundControlBaseCheckableContentCellViewInfo, IZCLDraggableObject)
 public:
  TZDLTableViewCustomGroupDetailsViewInfo(IZCLCompoundControlSubClassContent* AOwner, TZDLTableViewSubClass* AView);
  ~TZDLTableViewCustomGroupDetailsViewInfo() override;
  // Lays the block out for a width; its height becomes the measured one.
  void CalculateFor(Integer AWidth);
  Integer MeasureHeight() override;
  // The height of the laid-out preview and items.
  Integer LayoutHeight() const;
  void PrepareFontFor(TCanvas* Canvas) { PrepareFont(Canvas); }
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;

  TZDLTableViewGroup* GetGroup() const { return dynamic_cast<TZDLTableViewGroup*>(FData); }
  TZDLTableViewSubClass* GetView() const { return FView; }
  const std::vector<TZDLTableViewGroupDetailsViewItem*>& GetItems() const { return FItems; }
  TRect ContentOffsets;
  Integer LineHeight = 0;
  TRect PreviewRect;
  bool Selected = false;

 protected:
  virtual void CalculateLayout(TRect R);
  virtual void CreateItems(TRect& R, TZDLDataStorageTableViewGroupDetails* Settings);
  virtual void DrawItems(TCanvas* Canvas);
  virtual void DrawPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image) = 0;
  virtual void PrepareFont(TCanvas* Canvas) = 0;
  virtual TRect GetContentOffsets() { return TRect(); }
  virtual TClass GetItemClass(const TZDLDataStorageTableViewGroupDetailsItem& Item);
  // The items and their hits, for a bound group; the picture too when it takes clicks of its own.
  void CalculateGroupHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest, bool PictureClickable);
  void ClearItems();

  TZDLTableViewSubClass* FView;
  std::vector<TZDLTableViewGroupDetailsViewItem*> FItems;
};

class TZDLTableViewGroupDetailsViewInfo : public TZDLTableViewCustomGroupDetailsViewInfo {
  ZCL_CLASS(TZDLTableViewGroupDetailsViewInfo, TZDLTableViewCustomGroupDetailsViewInfo)
 public:
  explicit TZDLTableViewGroupDetailsViewInfo(TZDLTableViewGroupDetailsAreaViewInfo* AArea);
  Integer MeasureHeight() override;
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;
  TZDLTableViewGroupDetailsAreaViewInfo* GetArea() const { return FArea; }

 protected:
  void DoDraw(TCanvas* Canvas) override;
  void DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) override;
  void DrawPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image) override;
  void PrepareFont(TCanvas* Canvas) override;
  TRect GetContentOffsets() override;
  TZDLTableViewGroupDetailsAreaViewInfo* FArea;
};

// Fills its block and closes it with a line as wide as the title rows.
class TZDLTableViewTitledGroupDetailsViewInfo : public TZDLTableViewGroupDetailsViewInfo {
  ZCL_CLASS(TZDLTableViewTitledGroupDetailsViewInfo, TZDLTableViewGroupDetailsViewInfo)
 public:
  using TZDLTableViewGroupDetailsViewInfo::TZDLTableViewGroupDetailsViewInfo;

 protected:
  void DoDraw(TCanvas* Canvas) override;
};

// The row across the table that names a run of groups.
class TZDLTableViewGroupDetailsTitleViewInfo : public TZCLCompoundControlBaseContentCellViewInfo {
  ZCL_CLASS(TZDLTableViewGroupDetailsTitleViewInfo, TZCLCompoundControlBaseContentCellViewInfo)
 public:
  TZDLTableViewGroupDetailsTitleViewInfo(IZCLCompoundControlSubClassContent* AOwner, TZDLTableViewSubClass* AView)
      : TZCLCompoundControlBaseContentCellViewInfo(AOwner), FView(AView) {}
  virtual Integer MeasureTitleHeight();
  Integer MeasureHeight() override { return FMeasuredHeight; }
  // The title of a group: its first details value, "Untitled" without values.
  static String TitleOf(TZDLTableViewGroup* Group);
  Integer FMeasuredHeight = 0;

 protected:
  void DoDraw(TCanvas* Canvas) override;
  TZDLTableViewSubClass* FView;
};

// The block of one group (or a title row) in the panel, with the rows of the table it covers.
class TZDLTableViewGroupDetails : public TZCLCompoundControlBaseContentCell {
  ZCL_CLASS(TZDLTableViewGroupDetails, TZCLCompoundControlBaseContentCell)
 public:
  using TZCLCompoundControlBaseContentCell::TZCLCompoundControlBaseContentCell;
  Integer FirstRow = 0;
  // -1 for a title row.
  Integer LastRow = -1;
};

// The blocks and title rows of the panel. Title rows and the lines under titled blocks run on
// across the rows, so the list is cut at the rows' right edge, not at the panel's.
class TZDLTableViewGroupDetailsCells : public TZCLCompoundControlContentCellListOf<TZDLTableViewGroupDetails> {
 public:
  using TZCLCompoundControlContentCellListOf<TZDLTableViewGroupDetails>::TZCLCompoundControlContentCellListOf;
  TRect GetClipRect() override;
};

// The panel at the left of the rows.
class TZDLTableViewGroupDetailsAreaViewInfo : public TZCLTreeListCustomViewInfo,
                                              public IZCLCompoundControlSubClassContent,
                                              public IZCLDraggableObject {
  ZCL_CLASS(TZDLTableViewGroupDetailsAreaViewInfo, TZCLTreeListCustomViewInfo)
  RTL_INTERFACES(TZCLTreeListCustomViewInfo, IZCLCompoundControlSubClassContent, IZCLDraggableObject)
 public:
  explicit TZDLTableViewGroupDetailsAreaViewInfo(TZDLTableViewGroupDetailsContentViewInfo* AContent);
  ~TZDLTableViewGroupDetailsAreaViewInfo() override;
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;
  Integer GetContentWidth() override { return FBounds.Width(); }
  TRect GetViewItemsArea() override;
  TPoint GetViewItemsOrigin() override;

  // Blocks for the content's row cells, as they are now.
  virtual void PopulateCells();
  // Places the rows beside their blocks.
  virtual void CalculateCells();
  virtual Integer GetContentHeight();
  virtual Integer GetWidth();
  // The shared view infos at the panel's width.
  virtual void CalculateViewInfos();
  TZDLTableViewGroupDetailsViewInfo* GetDetailsViewInfo();
  TZDLTableViewGroupDetailsCells* GetCells() { return &FCells; }
  TZDLTableViewGroupDetailsContentViewInfo* GetContent() const { return FContent; }
  TZDLTableViewSubClass* GetView() const { return static_cast<TZDLTableViewSubClass*>(FSubClass); }
  // The strip above the blocks, level with the banner and the column headers.
  TRect GetHeaderBounds();

 protected:
  virtual TZDLTableViewGroupDetailsViewInfo* CreateDetailsViewInfo();
  virtual void DrawBackground(TCanvas* Canvas);
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DoDraw(TCanvas* Canvas) override;
  // Adds the title row a group needs before its block.
  virtual void AddTitle(TZDLTableViewGroup*, Integer) {}

  TZDLTableViewGroupDetailsContentViewInfo* FContent;
  TZDLTableViewGroupDetailsViewInfo* FDetails = nullptr;
  TZDLTableViewGroupDetailsCells FCells;
  bool FCalculated = false;
};

class TZDLTableViewTitledGroupDetailsAreaViewInfo : public TZDLTableViewGroupDetailsAreaViewInfo {
  ZCL_CLASS(TZDLTableViewTitledGroupDetailsAreaViewInfo, TZDLTableViewGroupDetailsAreaViewInfo)
 public:
  using TZDLTableViewGroupDetailsAreaViewInfo::TZDLTableViewGroupDetailsAreaViewInfo;
  ~TZDLTableViewTitledGroupDetailsAreaViewInfo() override;
  void PopulateCells() override;
  void CalculateViewInfos() override;
  TZDLTableViewGroupDetailsTitleViewInfo* GetTitleViewInfo();

 protected:
  virtual TZDLTableViewGroupDetailsTitleViewInfo* CreateTitleViewInfo();
  TZDLTableViewGroupDetailsViewInfo* CreateDetailsViewInfo() override;
  void DrawBackground(TCanvas*) override {}
  void AddTitle(TZDLTableViewGroup* Group, Integer Row) override;

 private:
  TZDLTableViewGroupDetailsTitleViewInfo* FTitle = nullptr;
  String FLastTitle;
};

class TZDLTableViewGroupDetailsContentViewInfo : public TZDLTableViewContentViewInfo {
  ZCL_CLASS(TZDLTableViewGroupDetailsContentViewInfo, TZDLTableViewContentViewInfo)
 public:
  explicit TZDLTableViewGroupDetailsContentViewInfo(TZCLCompoundControlSubClass* ASubClass);
  ~TZDLTableViewGroupDetailsContentViewInfo() override;
  TRect CalculateArea(const TRect& R, TZCLCompoundControlChanges Changes) override;
  void DrawSide(TCanvas* Canvas) override;
  bool CalculateSideHitTest(TZCLHitTestInfo* HitTest) override;
  Integer GetScrollLineDownDelta() override;
  Integer GetScrollLineUpDelta() override;
  TZDLTableViewGroupDetailsAreaViewInfo* GetArea();
  // The bounds the panel takes at the left of the content.
  TRect PanelBounds;

 protected:
  virtual TZDLTableViewGroupDetailsAreaViewInfo* CreateAreaViewInfo();
  void CalculateContentLayout() override;
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DrawEmptyRows(TCanvas*) override {}
  void MeasureCells() override;
  void RecreateSubCells() override;
  void ViewportChanged(Integer DeltaX, Integer DeltaY) override;

 private:
  TZDLTableViewGroupDetailsAreaViewInfo* FArea = nullptr;
};

// The group header of the titled mode; it draws as the plain group header.
class TZDLTableViewTitledGroupViewInfo : public TZDLTableViewGroupViewInfo {
  ZCL_CLASS(TZDLTableViewTitledGroupViewInfo, TZDLTableViewGroupViewInfo)
 public:
  using TZDLTableViewGroupViewInfo::TZDLTableViewGroupViewInfo;
};

class TZDLTableViewTitledGroupDetailsContentViewInfo : public TZDLTableViewGroupDetailsContentViewInfo {
  ZCL_CLASS(TZDLTableViewTitledGroupDetailsContentViewInfo, TZDLTableViewGroupDetailsContentViewInfo)
 public:
  explicit TZDLTableViewTitledGroupDetailsContentViewInfo(TZCLCompoundControlSubClass* ASubClass);

 protected:
  TZDLTableViewGroupDetailsAreaViewInfo* CreateAreaViewInfo() override;
};

// Dragging a block drags exactly the rows of its group.
class TZDLTableViewGroupDetailsDragObject : public TZCLTreeListGroupDragObject {
  ZCL_CLASS(TZDLTableViewGroupDetailsDragObject, TZCLTreeListGroupDragObject)
 public:
  using TZCLTreeListGroupDragObject::TZCLTreeListGroupDragObject;
  bool DragStart() override;
};

class TZDLTableViewGroupDetailsAreaResizeDragObject : public TZCLCompoundControlDragObject {
  ZCL_CLASS(TZDLTableViewGroupDetailsAreaResizeDragObject, TZCLCompoundControlDragObject)
 public:
  explicit TZDLTableViewGroupDetailsAreaResizeDragObject(TZDLTableViewGroupDetailsAreaViewInfo* AArea) : Area(AArea) {}
  bool DragStart() override;
  void DragMove(const TPoint& P, Integer& DeltaX, Integer& DeltaY) override;
  TZDLTableViewGroupDetailsAreaViewInfo* Area;
  // In pixels at the view's DPI.
  Integer Width = 0;
};
