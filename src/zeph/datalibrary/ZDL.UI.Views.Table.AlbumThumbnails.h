#pragma once
// The album thumbnails of the table view: every group a cell with its picture and details items,
// flowing left to right and wrapping like icons; an expanded group lists its rows as full-width
// table rows below its row of thumbnails.

#include <cstdint>

#include "zeph/datalibrary/ZDL.UI.Views.Table.GroupDetails.h"

// A thumbnail (Width > 0) at Left, or a row across the whole content (Width 0).
class TZDLTableViewAlbumThumbnailsContentCell : public TZCLCompoundControlBaseContentCell {
  ZCL_CLASS(TZDLTableViewAlbumThumbnailsContentCell, TZCLCompoundControlBaseContentCell)
 public:
  using TZCLCompoundControlBaseContentCell::TZCLCompoundControlBaseContentCell;
  TRect GetBounds() const override;
  int16_t Left = 0;
  uint16_t Width = 0;
};

class TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo : public TZDLTableViewCustomGroupDetailsViewInfo {
  ZCL_CLASS(TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo, TZDLTableViewCustomGroupDetailsViewInfo)
 public:
  TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo(IZCLCompoundControlSubClassContent* AOwner,
                                                           TZDLTableViewSubClass* AView);
  void Initialize(TObject* AData) override;
  using TZDLTableViewCustomGroupDetailsViewInfo::Initialize;
  virtual Integer GetCellWidth();

 protected:
  void CreateItems(TRect& R, TZDLDataStorageTableViewGroupDetails* Settings) override;
  void DoDraw(TCanvas* Canvas) override;
  void DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) override;
  void DrawPreview(TCanvas* Canvas, const TRect& R, const IPtr<IZBLImage>& Image) override;
  void PrepareFont(TCanvas* Canvas) override;
  TRect GetContentOffsets() override;
  // The bound group is the focused object of the focused view.
  bool IsGroupFocused();
};

// A row of an expanded group, framed by separator lines at the group's first and last row.
class TZDLTableViewAlbumThumbnailsNodeViewInfo : public TZDLTableViewNodeViewInfo {
  ZCL_CLASS(TZDLTableViewAlbumThumbnailsNodeViewInfo, TZDLTableViewNodeViewInfo)
 public:
  using TZDLTableViewNodeViewInfo::TZDLTableViewNodeViewInfo;
  void Initialize(TObject* AData) override;
  using TZDLTableViewNodeViewInfo::Initialize;
  // The node's position within its group; -1 without a node.
  Integer IndexInGroup = -1;

 protected:
  void DoDraw(TCanvas* Canvas) override;
};

class TZDLTableViewAlbumThumbnailsContentViewInfo : public TZDLTableViewContentViewInfo {
  ZCL_CLASS(TZDLTableViewAlbumThumbnailsContentViewInfo, TZDLTableViewContentViewInfo)
 public:
  explicit TZDLTableViewAlbumThumbnailsContentViewInfo(TZCLCompoundControlSubClass* ASubClass);
  ~TZDLTableViewAlbumThumbnailsContentViewInfo() override;
  TRect CalculateArea(const TRect& R, TZCLCompoundControlChanges Changes) override;
  Integer GetContentWidth() override;
  Integer GetScrollLineDownDelta() override;
  Integer GetScrollLineUpDelta() override;
  TPoint CalculateScrollToDelta(TObject* Object, Integer Mode, TZCLTreeListColumn* Column) override;
  TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* GetThumbnailViewInfo();
  TZDLTableViewAlbumThumbnailsContentCell* GetCell(Integer Index) {
    return static_cast<TZDLTableViewAlbumThumbnailsContentCell*>((*GetCells())[Index]);
  }
  bool IsThumbnail(Integer Index) { return (*GetCells())[Index]->GetViewInfo() == GetThumbnailViewInfo(); }
  // The index of the cell of Object; -1 when it has none.
  Integer IndexOf(TObject* Object);
  // The arrow keys between thumbnails; true when the key was taken.
  virtual bool ProcessKeyDown(Word Key, TShiftState Shift);

 protected:
  virtual TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* CreateThumbnailViewInfo();
  void CalculateContentLayout() override;
  void DrawEmptyRows(TCanvas*) override {}
  void MeasureCells() override;
  void PopulateViewItems(TZCLTreeListNode* Parent) override;
  void RecreateSubCells() override;

 private:
  TZDLTableViewAlbumThumbnailsContentThumbnailCellViewInfo* FThumbnail = nullptr;
  TZCLTreeListGroup* FLastGroup = nullptr;
};

// The rubber band over thumbnails: every cell it touches has its object selected.
class TZDLTableViewAlbumThumbnailsSelectionRectDragObject : public TZCLCompoundControlDragObject {
  ZCL_CLASS(TZDLTableViewAlbumThumbnailsSelectionRectDragObject, TZCLCompoundControlDragObject)
 public:
  explicit TZDLTableViewAlbumThumbnailsSelectionRectDragObject(TZDLTableViewAlbumThumbnailsContentViewInfo* AContent)
      : Content(AContent) {}
  bool DragStart() override;
  void DragMove(const TPoint& P, Integer& DeltaX, Integer& DeltaY) override;
  void DragFinished(bool Canceled) override;
  TZDLTableViewAlbumThumbnailsContentViewInfo* Content;
  // In content coordinates.
  TPoint StartPoint;
};
