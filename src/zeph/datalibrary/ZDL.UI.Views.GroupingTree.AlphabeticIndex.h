#pragma once
// The alphabetic-index bar above the grouping tree: a wide "*" cell, then one cell per first
// letter of the tree's first level, wrapped into rows; scrollers appear at its right edge when
// there are more rows than it may show.

#include <vector>

#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"

// Hit flags of the bar.
inline constexpr Integer ZDLHitAlphabeticIndex = 200;
inline constexpr Integer ZDLHitAlphabeticIndexResize = 201;
inline constexpr Integer ZDLHitAlphabeticIndexLetter = 202;
inline constexpr Integer ZDLHitAlphabeticIndexScroller = 203;

class TZDLGroupingTreeViewStyle : public TZCLStyleTreeList {
  ZCL_CLASS(TZDLGroupingTreeViewStyle, TZCLStyleTreeList)
 public:
  using TZCLStyleTreeList::TZCLStyleTreeList;
  static void DeclareProperties(TClassDeclaration<TZDLGroupingTreeViewStyle>& D);
  TZCLResourceTexture* GetAlphabeticIndex() { return GetTexture(5); }
  TZCLResourceTexture* GetAlphabeticIndexCell() { return GetTexture(6); }
  TZCLResourceTexture* GetAlphabeticIndexScroller() { return GetTexture(7); }
  TZCLResourceTexture* GetAlphabeticIndexScrollerGlyph() { return GetTexture(8); }
  Integer GetAlphabeticIndexIndentBetweenCells() const { return FIndent; }
  void SetAlphabeticIndexIndentBetweenCells(Integer Value);

 protected:
  void DoAssign(TPersistent* Source) override;
  void InitializeResources() override;

 private:
  Integer FIndent = 1;
};

// Draws the bar and measures its parts from the view's style.
class TZDLGroupingTreeViewAlphabeticIndexPainter : public TObject {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexPainter, TObject)
 public:
  explicit TZDLGroupingTreeViewAlphabeticIndexPainter(TZDLGroupingTreeViewSubClass* AOwner) : FOwner(AOwner) {}
  void DrawBackground(TCanvas* Canvas, const TRect& R);
  TRect GetContentOffsets();
  TRect GetCellContentOffsets();
  // The space between cells at the view's DPI.
  Integer GetIndent();
  // State: 0 normal, 1 hot, 2 selected.
  void DrawCell(TCanvas* Canvas, const TRect& R, Integer State);
  TFont* GetCellFont(Integer State);
  // State: 0 normal, 1 hot, 2 pressed, 3 unable to scroll.
  void DrawScroller(TCanvas* Canvas, const TRect& R, bool Down, Integer State);
  Integer GetScrollerWidth();
  TZDLGroupingTreeViewStyle* Style() const;

 private:
  TZDLGroupingTreeViewSubClass* FOwner;
};

// A cell is hot while it is the view's hovered object: entering and leaving repaint it.
class TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo : public TZCLUnknownObject, public IZCLHotTrackObject {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZCLHotTrackObject)
 public:
  explicit TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo(TZDLGroupingTreeViewAlphabeticIndexViewInfo* ABar)
      : Bar(ABar) {}
  void UpdateHotTrack(Integer Action) override;
  // Repaints the part of the cell that the bar shows.
  void Invalidate();
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* Bar;
  TRect Bounds;
};

class TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo : public TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo,
                                                             public IZCLDraggableObject {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo, TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo)
  RTL_INTERFACES(TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo, IZCLDraggableObject)
 public:
  TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo(TZDLGroupingTreeViewAlphabeticIndexViewInfo* ABar, Char ALetter)
      : TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo(ABar), Letter(ALetter) {}
  bool IsSelected() const;
  // Dragged out of the view: the host view offers the data of the letter's records.
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;
  Char Letter;  // 0 for the "*" cell
};

class TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo
    : public TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo, TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo)
 public:
  TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo(TZDLGroupingTreeViewAlphabeticIndexViewInfo* ABar, Integer ADelta)
      : TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo(ABar), Delta(ADelta) {}
  ~TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo() override;
  bool CanScroll() const;
  // Left button: pressed, scrolling again after 400 ms and then every 60 ms until released.
  void MouseDown(TMouseButton Button);
  void MouseUp();
  Integer Delta;
  TZCLTimer* RepeatTimer = nullptr;
  bool Pressed = false;

 private:
  void Tick(TObject*);
};

class TZDLGroupingTreeViewAlphabeticIndexViewInfo : public TZCLTreeListCustomViewInfo, public IZCLDraggableObject {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexViewInfo, TZCLTreeListCustomViewInfo)
  RTL_INTERFACES(TZCLTreeListCustomViewInfo, IZCLDraggableObject)
 public:
  explicit TZDLGroupingTreeViewAlphabeticIndexViewInfo(TZCLCompoundControlSubClass* ASubClass);
  ~TZDLGroupingTreeViewAlphabeticIndexViewInfo() override;
  // Lays the bar out at the top of R (its height is its own); returns its bottom.
  Integer CalculateBar(const TRect& R, TZCLCompoundControlChanges Changes);
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;
  // Only the bottom edge drags: it shows more or fewer rows.
  TZCLCompoundControlDragObject* CreateDragObject(TZCLHitTestInfo* HitTest) override;
  void RecreateCells();
  void ScrollBy(Integer Delta) { SetTopRow(TopRow + Delta); }
  void SetTopRow(Integer Value);
  void SetVisibleRowCount(Integer Value);
  Integer GetIndent();

  Integer CellSize = 0;
  Integer RowCount = 0;
  Integer TopRow = 0;
  Integer VisibleRowCount = 4;
  TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo* ScrollerDown = nullptr;
  TZDLGroupingTreeViewAlphabeticIndexScrollerCellViewInfo* ScrollerUp = nullptr;
  std::vector<TZDLGroupingTreeViewAlphabeticIndexCustomCellViewInfo*> Cells;
  TZDLGroupingTreeViewSubClass* View() const { return static_cast<TZDLGroupingTreeViewSubClass*>(FSubClass); }
  TZDLGroupingTreeViewAlphabeticIndexPainter* GetPainter() const { return FPainter; }

 protected:
  void DoDraw(TCanvas* Canvas) override;

 private:
  void FreeCells();
  TZDLGroupingTreeViewAlphabeticIndexPainter* FPainter;
  void CalculateHeight();
  void PlaceScrollers(Integer Width);
  void LayoutCells(const TRect& Area);
};

// The bar's bottom edge dragged: a row more or less for every cell size moved.
class TZDLGroupingTreeViewAlphabeticIndexDragObject : public TZCLCompoundControlDragObject {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexDragObject, TZCLCompoundControlDragObject)
 public:
  explicit TZDLGroupingTreeViewAlphabeticIndexDragObject(TZDLGroupingTreeViewAlphabeticIndexViewInfo* ABar) : Bar(ABar) {}
  bool DragStart() override;
  void DragMove(const TPoint& P, Integer& DeltaX, Integer& DeltaY) override;
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* Bar;
  Integer StartRowCount = 0;
};

class TZDLGroupingTreeViewAlphabeticIndexValueCellDragObject : public TZCLTreeListCustomDragSortingObject {
  ZCL_CLASS(TZDLGroupingTreeViewAlphabeticIndexValueCellDragObject, TZCLTreeListCustomDragSortingObject)
 public:
  explicit TZDLGroupingTreeViewAlphabeticIndexValueCellDragObject(TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo* ACell)
      : Cell(ACell) {}
  bool DragStart() override;
  TZDLGroupingTreeViewAlphabeticIndexValueCellViewInfo* Cell;
};

class TZDLGroupingTreeViewViewInfo : public TZCLTreeListViewInfo {
  ZCL_CLASS(TZDLGroupingTreeViewViewInfo, TZCLTreeListViewInfo)
 public:
  explicit TZDLGroupingTreeViewViewInfo(TZCLCompoundControlSubClass* ASubClass);
  ~TZDLGroupingTreeViewViewInfo() override;
  TRect GetContentBounds() override;
  bool CalculateHitTest(TZCLHitTestInfo* HitTest) override;
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* GetAlphabeticIndex() const { return FBar; }

 protected:
  virtual TZDLGroupingTreeViewAlphabeticIndexViewInfo* CreateAlphabeticIndexViewInfo();
  void DoCalculate(TZCLCompoundControlChanges Changes) override;
  void DoDraw(TCanvas* Canvas) override;

 private:
  TZDLGroupingTreeViewAlphabeticIndexViewInfo* FBar = nullptr;
};

void RegisterAlphabeticIndexClasses();
