/*
 * Builds small trees in a form on the headless backend and checks how the tree list lays out,
 * hit-tests, scrolls and paints rows, headers and groups. Nodes, columns and options are set
 * through Tree, which also logs repaint requests, and results are read from the content view info
 * behind List->Content(). The content has one node view info and one group view info shared
 * between rows, so Initialize must name the row before its rectangles are read, and those
 * rectangles are relative to the row. Pixel checks need the form shown and
 * Headless::RunUntilIdle() run first, so that painting has happened.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "../SolidImageList.h"
#include "TreeListFormTest.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.ImgList.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"

namespace {

using namespace testskin;

// Records the client rectangles the view layer asks to repaint.
class TRecordingTreeListSubClass : public TZCLTreeListSubClass {
  ZCL_CLASS(TRecordingTreeListSubClass, TZCLTreeListSubClass)
 public:
  using TZCLTreeListSubClass::TZCLTreeListSubClass;
  // Logs the rectangle before passing it on, so the normal repaint still takes place while a test
  // can look up what was asked for. The override sees requests that come through this method.
  void InvalidateRect(const TRect& R) override {
    Invalidated.push_back(R);
    inherited::InvalidateRect(R);
  }
  // Compares for exact equality: a request for a larger rectangle that merely covers R does not
  // count. Expected rectangles must therefore match the requested ones to the pixel.
  bool WasInvalidated(const TRect& R) const {
    for (const TRect& r : Invalidated)
      if (r == R) return true;
    return false;
  }
  // Grows with each request and is not emptied by the class itself. Tests clear it just before the
  // step they measure, so that repaints caused by building the tree don't count.
  std::vector<TRect> Invalidated;
};

// Control whose sub-class object is the recording one. CreateSubClass decides that type, and
// Tree() and Content() depend on it.
class TTestTreeList : public TZCLCompoundControl {
  ZCL_CLASS(TTestTreeList, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  // The cast is unchecked. It holds because CreateSubClass below creates exactly this type;
  // changing one means changing the other.
  TRecordingTreeListSubClass* Tree() const { return static_cast<TRecordingTreeListSubClass*>(GetSubClass()); }
  TZCLTreeListContentViewInfo* Content() const { return Tree()->GetContent(); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override { return Create<TRecordingTreeListSubClass>(this); }
};

class TreeListViewTest : public TreeListFormTest<TTestTreeList> {
 protected:
  // Measured from the list's own font, so expected row heights hold whichever font the platform
  // supplies.
  Integer TextHeight() { return MeasureFontHeight(List->GetFont()); }
};

// TColor keeps red in its lowest byte, while window pixels are compared as 0xRRGGBB, so red and
// blue change places. For example 0x00332211 gives 0x110000 + 0x2200 + 0x33 = 0x112233. The top
// byte is dropped, which is why callers mask the pixel with 0xFFFFFF.
uint32_t PixelOf(TColor C) { return uint32_t(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

TEST_F(TreeListViewTest, RowHeightFollowsFontOffsetsAndGridLines) {
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"Alpha"});
  Tree->GetRootNode()->AddChild({u"Beta"});
  auto* cells = List->Content()->GetCells();
  ASSERT_EQ(cells->GetCount(), 2);
  // A real grid colour makes each row one pixel higher for the line, while claNone and claDefault
  // add nothing. With text 13 pixels high and the 8 pixels of vertical offsets, a row is 22 pixels
  // high with grid lines and 21 without.
  struct Case {
    TAlphaColor Grid;
    Integer Extra;
  } cases[] = {{0xFF808080, 1}, {claNone, 0}, {claDefault, 0}};
  for (const Case& c : cases) {
    Tree->GetStyle()->GetColor(4)->SetValue(c.Grid);
    Tree->FullRefresh();
    EXPECT_EQ((*cells)[0]->Height, TextHeight() + 8 + c.Extra) << std::hex << c.Grid;
    // The first row starts at 0 in cell coordinates, so the second one starts at the first one's
    // full height, grid pixel included.
    EXPECT_EQ((*cells)[1]->Top, (*cells)[0]->Height);
  }
  // A fixed node height takes the place of the whole sum of text, offsets and grid line, and the
  // cells show it without an explicit refresh.
  Tree->GetOptionsView()->GetNodes()->SetHeight(30);
  EXPECT_EQ((*cells)[0]->Height, 30);
  // Hit testing a row past its check box column.
  Tree->UpdateHitTest(150, (*cells)[0]->AbsoluteBounds().Top + 3);
  EXPECT_EQ(Tree->GetHitTest()->HitObject, a);
}

TEST_F(TreeListViewTest, OnGetNodeHeightChangesSingleRows) {
  struct THeights {
    TZCLTreeListNode* Tall = nullptr;
    // Height arrives already filled with the default, so leaving it alone keeps the normal height.
    // That is what the first row is checked for.
    void Get(TObject*, TZCLTreeListNode* Node, Integer& Height) {
      if (Node == Tall) Height = 40;
    }
  } heights;
  Tree->GetRootNode()->AddChild({u"Alpha"});
  heights.Tall = Tree->GetRootNode()->AddChild({u"Beta"});
  Tree->GetRootNode()->AddChild({u"Gamma"});
  // Without grid lines the expected default height is just the text plus 8.
  Tree->GetStyle()->GetColor(4)->SetValue(claNone);
  Tree->OnGetNodeHeight = TZCLTreeListGetNodeHeightEvent(&heights, &THeights::Get);
  Tree->FullRefresh();
  auto* cells = List->Content()->GetCells();
  ASSERT_EQ(cells->GetCount(), 3);
  EXPECT_EQ((*cells)[0]->Height, TextHeight() + 8);
  EXPECT_EQ((*cells)[1]->Height, 40);
  // Row tops add up the individual heights: with default rows of 21 pixels the third row starts at
  // 21 + 40 = 61.
  EXPECT_EQ((*cells)[2]->Top, TextHeight() + 8 + 40);
}

TEST_F(TreeListViewTest, HeaderCheckBoxShowsTheCheckStateOfTheRows) {
  Tree->GetColumns()->Add(u"Name");
  Tree->GetOptionsView()->SetCheckBoxes(true);
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a"});
  TZCLTreeListNode* b = Tree->GetRootNode()->AddChild({u"b"});
  Form->Show();
  Headless::RunUntilIdle();
  // Looked up on each use instead of being kept, because adding the child node further down
  // changes the structure and can replace the header object.
  const auto header = [this] { return List->Content()->GetColumnBar()->GetColumnViewInfo(0); };
  // The header sums up the rows: none checked is unchecked, some but not all is grayed, all is
  // checked.
  struct Case {
    bool A, B;
    TCheckBoxState State;
  } cases[] = {{false, false, cbUnchecked}, {true, false, cbGrayed}, {true, true, cbChecked}};
  for (const Case& c : cases) {
    a->SetChecked(c.A);
    b->SetChecked(c.B);
    Headless::RunUntilIdle();
    EXPECT_EQ(header()->CheckBoxState, c.State);
    const TPoint centre = header()->CheckBoxRect.CenterPoint();
    // The check box frames come in groups of five per check state, so State * 5 is the first,
    // plain frame of a state. cbGrayed has the value 2 and so uses frame 10. The header rectangle
    // is already in client coordinates and needs no row offset.
    EXPECT_EQ(Headless::WindowPixel(Form->GetHandle(), centre) & 0xFFFFFF,
              PixelOf(FrameColor(kCheckBox, c.State * 5)))
        << int(c.State);
  }
  // Exactly above the rows' check boxes, with and without expand buttons before them.
  TZCLTreeListContentViewInfo* content = List->Content();
  // The order of the passes matters: the child is added in the second one, so the first still sees
  // a flat tree without room for expand buttons.
  for (bool children : {false, true}) {
    if (children) a->AddChild({u"child"});
    Headless::RunUntilIdle();
    ASSERT_EQ(content->GetHasSubLevels(), children);
    // The node view info must be set up again after the child is added, since the expand button
    // moves the check box to the right. Its rectangles count from the row's left edge, hence the
    // rowLeft added below.
    content->GetNodeViewInfo()->Initialize(a);
    const Integer rowLeft = (*content->GetCells())[0]->AbsoluteBounds().Left;
    EXPECT_EQ(header()->CheckBoxRect.Left, rowLeft + content->GetNodeViewInfo()->CheckBoxRect.Left) << children;
    EXPECT_EQ(header()->CheckBoxRect.Right, rowLeft + content->GetNodeViewInfo()->CheckBoxRect.Right) << children;
  }
}

TEST_F(TreeListViewTest, ColumnHeaderImageAndBestFit) {
  auto* images = Create<TImageList>(Form.get());
  // No picture is ever added to this list. The layout is tested on the image size and the column's
  // image index alone.
  images->SetSize(16, 16);
  Tree->GetOptionsView()->GetColumns()->SetImages(images);
  TZCLTreeListColumn* column = Tree->GetColumns()->Add(u"Name");
  // Made again on structure changes: asked for each time.
  const auto header = [this] { return List->Content()->GetColumnBar()->GetColumnViewInfo(0); };
  EXPECT_TRUE(header()->ImageRect.IsEmpty());  // no image index
  // Taken while the header has no image, as the base the shifted positions are compared with.
  const Integer textLeft = header()->TextRect.Left;
  const Integer required = header()->GetRequiredWidth();
  column->SetImageIndex(0);
  // The image takes over the place where the caption began, and the caption moves right by the
  // image width plus a gap of 5. A caption that began at 6 would then begin at 27. The required
  // width grows by the same 21 pixels.
  EXPECT_EQ(header()->ImageRect.Left, textLeft);
  EXPECT_EQ(header()->ImageRect.Width(), 16);
  EXPECT_EQ(header()->TextRect.Left, textLeft + 16 + 5);
  EXPECT_EQ(header()->GetRequiredWidth(), required + 16 + 5);
  // With the caption hidden, the image moves to the middle of the header instead of keeping its
  // place at the left.
  column->SetTextVisible(false);
  EXPECT_EQ(header()->ImageRect.Width(), 16);
  EXPECT_NEAR(header()->ImageRect.CenterPoint().X, header()->GetBounds().CenterPoint().X, 6);
  EXPECT_TRUE(header()->TextRect.IsEmpty());
  column->SetTextVisible(true);
  // Best fit: the header's own need, or the widest value below it.
  Tree->GetRootNode()->AddChild({u"x"});
  EXPECT_EQ(header()->GetBestFitWidth(), header()->GetRequiredWidth());
  TZCLTreeListNode* wide = Tree->GetRootNode()->AddChild({u"A value much wider than the caption"});
  // The expected width is measured from the wide node's own cell at value index 0, so no pixel
  // number depends on the font.
  EXPECT_EQ(header()->GetBestFitWidth(),
            List->Content()->GetNodeViewInfo()->MeasureCellWidth(MeasureCanvas(), wide, 0, header()));
  column->ApplyBestFit();
  EXPECT_EQ(column->GetWidth(), header()->GetBestFitWidth());
  // A hidden column has no header to fit: its width (and with it the saved layout) stays.
  column->SetWidth(40);
  column->SetVisible(false);
  column->SetAutoBestFit(true);
  Tree->GetColumns()->ApplyBestFit(true);
  EXPECT_EQ(column->GetWidth(), 40);
}

// Covers auto width with nothing to stretch, then with resizable columns, and finally with too
// little room for them.
TEST_F(TreeListViewTest, AutoWidthWithoutResizableColumnsKeepsWidths) {
  TZCLTreeListColumns* columns = Tree->GetColumns();
  columns->Add(u"One")->SetCanResize(false);
  columns->Add(u"Two")->SetCanResize(false);
  Tree->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  auto* bar = List->Content()->GetColumnBar();
  ASSERT_EQ(bar->ChildCount(), 2);
  // Neither column may be resized, so both keep their width of 100 even though auto width is on
  // and the bar may be wider or narrower than 200.
  EXPECT_EQ(bar->GetColumnViewInfo(0)->Width, 100);
  EXPECT_EQ(bar->GetColumnViewInfo(1)->Width, 100);
  // With resizable columns the bar is filled and nothing goes below 2 pixels.
  columns->Add(u"Three");
  columns->Add(u"Four");
  const Integer barWidth = bar->GetBounds().Width();
  // The two new columns can be resized and take up the room the fixed ones leave, so the sum now
  // equals the bar width.
  EXPECT_EQ(bar->GetColumnsWidth(), barWidth);
  // The two fixed columns need 200 pixels, more than the whole list has. Nothing is left to share,
  // so the resizable ones stop at their minimum of 2 instead of reaching zero or a negative width.
  List->SetBounds(0, 0, 150, 200);
  EXPECT_EQ(bar->GetColumnViewInfo(2)->Width, 2);
  EXPECT_EQ(bar->GetColumnViewInfo(3)->Width, 2);
  // The last header goes without a right border, while one with a neighbour to its right keeps it.
  EXPECT_FALSE(bar->GetColumnViewInfo(3)->Borders.Contains(mRight));
  EXPECT_TRUE(bar->GetColumnViewInfo(0)->Borders.Contains(mRight));
}

TEST_F(TreeListViewTest, AutoWidthFillsTheBarWhateverTheRemainder) {
  TZCLTreeListColumns* columns = Tree->GetColumns();
  columns->Add(u"One");
  columns->Add(u"Two");
  columns->Add(u"Three");
  Tree->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  auto* bar = List->Content()->GetColumnBar();
  // Widths whose spread leaves 1 and 2 pixels over the three columns, and an exact one.
  for (Integer width : {301, 302, 400, 97, 98, 99}) {
    SCOPED_TRACE(width);
    List->SetBounds(0, 0, width, 200);
    EXPECT_EQ(bar->GetColumnsWidth(), bar->GetBounds().Width());
    // The sum of the widths alone does not show where the headers lie. The furthest right edge is
    // therefore compared too, which would reveal a gap or an overlap in the placed rectangles.
    Integer right = bar->GetBounds().Left;
    for (Integer i = 0; i < bar->ChildCount(); ++i) right = std::max(right, bar->GetColumnViewInfo(i)->GetBounds().Right);
    EXPECT_EQ(right, bar->GetBounds().Right);
  }
}

TEST_F(TreeListViewTest, IndentationAndBestFitWithoutColumns) {
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"A"});
  TZCLTreeListNode* wide = Tree->GetRootNode()->AddChild({u"A much longer node text"});
  TZCLTreeListContentViewInfo* content = List->Content();
  EXPECT_FALSE(content->GetHasSubLevels());
  // In a flat tree the first cell has only its plain margin of 4, with no room kept for expand
  // buttons.
  EXPECT_EQ(content->GetNodeViewInfo()->FirstCellMargins.Left, 4);
  a->AddChild({u"child"});
  EXPECT_TRUE(content->GetHasSubLevels());
  content->GetNodeViewInfo()->Initialize(a);
  // One node with a child is enough to reserve the expand button column: 4 margin + 9 button + 5
  // gap = 18.
  EXPECT_EQ(content->GetNodeViewInfo()->FirstCellMargins.Left, 4 + 9 + 5);
  a->SetExpanded(true);
  // The cells are now a, its child and the wide node, in that order, so the row of a stays at
  // index 0.
  ASSERT_EQ(content->GetCells()->GetCount(), 3);
  content->GetNodeViewInfo()->Initialize(a->GetChild(0));
  EXPECT_EQ(content->GetNodeViewInfo()->Level, 1);
  // Each level adds one button width plus its gap, 9 + 5 = 14, before the node's own button
  // column. A level 1 node therefore starts its text at 4 + 14 + 14 = 32.
  EXPECT_EQ(content->GetNodeViewInfo()->FirstCellMargins.Left, 4 + 14 + 9 + 5);
  // The expand button is hit on the row of a node with children.
  TZCLCompoundControlBaseContentCell* row = (*content->GetCells())[0];
  // The last Initialize was for the child, so the shared view info has to be pointed back at a
  // before its button is read.
  content->GetNodeViewInfo()->Initialize(a);
  const TRect button = content->GetNodeViewInfo()->ExpandButtonRect;
  // The button rectangle is relative to the row, while the hit test takes client coordinates. The
  // extra 2 pixels put the point inside the button and not on its edge.
  Tree->UpdateHitTest(row->AbsoluteBounds().Left + button.Left + 2, row->AbsoluteBounds().Top + button.Top + 2);
  EXPECT_TRUE(Tree->GetHitTest()->GetHitObjectFlag(HitFlagExpandButton));
  // Uses the node the hit test has just found, as a click would. It was expanded, so toggling
  // removes the child row and leaves 2 of the 3 cells.
  Tree->ToggleExpanded(Tree->GetHitTest()->HitObject);
  EXPECT_EQ(content->GetCells()->GetCount(), 2);
  // Best fit without columns: the widest text plus the margins.
  Tree->GetOptionsBehavior()->SetAutoBestFit(true);
  // Narrow enough that the long text does not fit and the content has to become wider than the
  // list.
  List->SetBounds(0, 0, 60, 200);
  // The column argument is null because there are no columns; the cell then carries the
  // indentation and margins of the whole row.
  const Integer expected = content->GetNodeViewInfo()->MeasureCellWidth(MeasureCanvas(), wide, 0, nullptr);
  EXPECT_EQ(content->GetContentWidth(), expected);
  EXPECT_GT(content->VisibleScrollBars() & 1, 0);
}

// A node image belongs to the first cell, however many columns follow it: against that cell's
// right margin or centred in its text area, hit there, and cut at the cell's edge.
TEST_F(TreeListViewTest, NodeImageSitsInTheFirstCell) {
  // Red and blue are both zero, so the colour reads the same in TColor and in window pixel order
  // and needs no PixelOf.
  constexpr uint32_t kGlyph = 0x00C000;
  Tree->GetOptionsView()->GetNodes()->SetImages(CreateSolidImageList(Form.get(), 16, kGlyph));
  Tree->GetStyle()->GetColor(4)->SetValue(claNone);
  TZCLTreeListColumn* name = Tree->GetColumns()->Add(u"Name");
  Tree->GetColumns()->Add(u"Size");
  name->SetWidth(100);
  TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({u"a", u"b"});
  node->SetImageIndex(0);
  Form->Show();
  Headless::RunUntilIdle();
  auto* content = List->Content();
  auto* hit = static_cast<TZCLTreeListHitTest*>(Tree->GetHitTest());
  const HWND window = Form->GetHandle();
  // Gives the image rectangle in client coordinates. It initializes the view info on each call
  // because alignment, columns and widths change between calls, and the old rectangle would
  // otherwise be read.
  const auto imageOnScreen = [&](const TRect& Row) {
    content->GetNodeViewInfo()->Initialize(node);
    TRect r = content->GetNodeViewInfo()->ImageRect;
    r.Offset(Row.Left, Row.Top);
    return r;
  };
  for (bool columns : {true, false}) {
    // Clearing the columns leaves name pointing to a column the tree no longer has. It is not read
    // in this pass, where null is expected as the column, and it gets a new value after the loops.
    if (!columns) Tree->GetColumns()->Clear();
    for (TAlignment align : {taRightJustify, taCenter}) {
      Tree->GetOptionsView()->GetNodes()->SetImageAlignment(align);
      Headless::RunUntilIdle();
      const TRect row = (*content->GetCells())[0]->AbsoluteBounds();
      // Without columns the first cell is the whole row. With columns it has the height of the row
      // but the left and right edges of the first header.
      TRect first = row;
      if (columns) {
        const TRect header = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
        first.Left = header.Left;
        first.Right = header.Right;
      }
      const TRect image = imageOnScreen(row);
      SCOPED_TRACE(testing::Message() << "columns " << columns << ", alignment " << Integer(align));
      EXPECT_EQ(image.Width(), 16);
      // Right-justified means 4 pixels inside the cell's right edge. The centred case allows one
      // pixel of difference, since halving an odd width rounds down.
      if (align == taRightJustify)
        EXPECT_EQ(image.Right, first.Right - 4);
      else
        EXPECT_NEAR(image.CenterPoint().X, (first.Left + first.Right) / 2, 1);
      EXPECT_EQ(Headless::WindowPixel(window, image.CenterPoint()) & 0xFFFFFF, kGlyph);
      Tree->UpdateHitTest(image.CenterPoint());
      EXPECT_EQ(hit->HitObject, node);
      EXPECT_EQ(hit->GetColumn(), columns ? name : nullptr);
      // A centred image lies in the text area, which is hit first.
      EXPECT_EQ(hit->GetHitObjectFlag(6), align == taRightJustify);
      EXPECT_EQ(hit->GetHitObjectFlag(7), align == taCenter);
    }
  }

  // A first cell narrower than the image cuts it at its edge.
  name = Tree->GetColumns()->Add(u"Name");
  Tree->GetColumns()->Add(u"Size");
  // Ten pixels cannot hold the 16 pixel image, and the margin before the image pushes it further
  // over the edge.
  name->SetWidth(10);
  Tree->GetOptionsView()->GetNodes()->SetImageAlignment(taLeftJustify);
  Headless::RunUntilIdle();
  const TRect row = (*content->GetCells())[0]->AbsoluteBounds();
  const TRect image = imageOnScreen(row);
  const Integer edge = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds().Right;
  // The image rectangle itself is not shortened; the cut happens while painting. This guard makes
  // sure the image would reach the pixel tested at edge + 1, since otherwise the last check would
  // pass without any cutting.
  ASSERT_GT(image.Right, edge + 2);
  // Right edges are exclusive, so edge - 1 is the last pixel inside the cell and still shows the
  // image, while edge + 1 lies in the next cell.
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(edge - 1, image.CenterPoint().Y)) & 0xFFFFFF, kGlyph);
  EXPECT_NE(Headless::WindowPixel(window, TPoint(edge + 1, image.CenterPoint().Y)) & 0xFFFFFF, kGlyph);
}

TEST_F(TreeListViewTest, PaintsAlternatingRowsAndTheColumnHeader) {
  Tree->GetColumns()->Add(u"Name");
  // Empty texts, so that the sampled pixels show the row background and no letters.
  for (int i = 0; i < 3; ++i) Tree->GetRootNode()->AddChild({u""});
  Tree->GetStyle()->GetColor(10)->SetValue(0xFF102030);
  Tree->GetStyle()->GetColor(11)->SetValue(0xFF405060);
  // No grid lines, which leaves the rows with their background colours alone.
  Tree->GetStyle()->GetColor(4)->SetValue(claNone);
  Form->Show();
  Headless::RunUntilIdle();
  auto* content = List->Content();
  const HWND window = Form->GetHandle();
  const TRect row0 = (*content->GetCells())[0]->AbsoluteBounds();
  const TRect row1 = (*content->GetCells())[1]->AbsoluteBounds();
  // A TAlphaColor holds its colour as 0xAARRGGBB, so its lower 24 bits match the window pixel
  // directly, unlike the skin's TColor values.
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(250, row0.Top + 2)) & 0xFFFFFF, 0x102030u);
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(250, row1.Top + 2)) & 0xFFFFFF, 0x405060u);
  // Rows below the last continue the alternation.
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(250, row1.Top + 2 * row1.Height() + 2)) & 0xFFFFFF, 0x405060u);
  const TRect header = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
  const TColor c = FrameColor(kColumnHeader, 0);
  // The same exchange of red and blue as in PixelOf, since the skin's frame colour is a TColor.
  const uint32_t rgb = uint32_t(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(header.Left + 50, header.Top + 3)) & 0xFFFFFF, rgb);
}

TEST_F(TreeListViewTest, GroupRowsAndFiltering) {
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"apple"});
  TZCLTreeListNode* b = Tree->GetRootNode()->AddChild({u"banana"});
  TZCLTreeListNode* c = Tree->GetRootNode()->AddChild({u"cherry"});
  TZCLTreeListGroup* fruit = Tree->GetGroups()->Add(u"Fruit");
  TZCLTreeListGroup* other = Tree->GetGroups()->Add(u"Other");
  // Two nodes go to the first group and one to the second, so the cells become Fruit, apple,
  // banana, Other, cherry. That puts the second header at index 3.
  a->SetGroup(fruit);
  b->SetGroup(fruit);
  c->SetGroup(other);
  Tree->FullRefresh();
  auto* content = List->Content();
  auto* cells = content->GetCells();
  ASSERT_EQ(cells->GetCount(), 5);  // two headers, three nodes
  EXPECT_EQ((*cells)[0]->GetData(), fruit);
  EXPECT_EQ((*cells)[3]->GetData(), other);
  // Group headers take up cells but are not nodes, so this list is two shorter than the cells.
  EXPECT_EQ(content->GetAbsoluteVisibleNodes()->GetCount(), 3);
  // A collapsed group still shows its nodes unless groups may collapse.
  fruit->SetExpanded(false);
  EXPECT_EQ(cells->GetCount(), 5);
  Tree->GetOptionsBehavior()->SetGroupsAllowCollapse(true);
  // Fruit was already collapsed; allowing collapse puts that into effect at once. Its two nodes go
  // and both headers and cherry stay.
  EXPECT_EQ(cells->GetCount(), 3);
  fruit->SetExpanded(true);
  // Filtering keeps a parent whose child matches.
  b->AddChild({u"berry"});
  b->SetExpanded(true);
  Tree->GetOptionsBehavior()->SetIncSearchMode(ismFilter);
  // Matches inside the text: "berry" and "cherry" contain "err", while "banana" does not and stays
  // just for its child. "apple" has neither and disappears.
  Tree->GetIncSearch()->SetText(u"err");
  Tree->Changed(ChangeStruct);
  // Copied to a vector so that nodes and their order are compared in one step, and a failure
  // prints the whole list.
  std::vector<TZCLTreeListNode*> shown(content->GetAbsoluteVisibleNodes()->begin(),
                                       content->GetAbsoluteVisibleNodes()->end());
  EXPECT_EQ(shown, (std::vector<TZCLTreeListNode*>{b, b->GetChild(0), c}));
}

// A node class that computes its text from what it stores.
class TBracketedNode : public TZCLTreeListStringNode {
  ZCL_CLASS(TBracketedNode, TZCLTreeListStringNode)
 public:
  using TZCLTreeListStringNode::TZCLTreeListStringNode;
  // Changes the text as it is read and leaves the stored one alone: a node stored as "ab" gives
  // "<ab>".
  String GetValue(Integer Index) override { return u"<" + inherited::GetValue(Index) + u">"; }
};

struct TBracketedNodes {
  // Names the class to use for new nodes, whatever class was proposed in AClass.
  void GetNodeClass(TObject*, TClass& AClass) { AClass = TBracketedNode::StaticClass(); }
};

// The filter tests the text a node class gives, not the text it stores.
TEST_F(TreeListViewTest, FilterTestsTheTextOfTheNodeClass) {
  TBracketedNodes handler;
  // Has to be set before the nodes are added, because a node's class is fixed when it is created.
  Tree->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent(&handler, &TBracketedNodes::GetNodeClass));
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"ab"});
  Tree->GetRootNode()->AddChild({u"cd"});
  TZCLTreeListNode* c = Tree->GetRootNode()->AddChild({u"ef>"});
  Tree->GetOptionsBehavior()->SetIncSearchMode(ismFilter);
  // Each search needs a bracket the node class added: "<A" and "B>" match "<ab>", and "F>>"
  // matches "<ef>>", which is stored with a single bracket. The upper case letters also show that
  // case is ignored. "cd" matches none of them.
  const struct {
    const char* Text;
    std::vector<TZCLTreeListNode*> Shown;
  } cases[] = {{"<A", {a}}, {"F>>", {c}}, {"B>", {a}}};
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    Tree->GetIncSearch()->Cancel();  // a search finds only among the rows shown
    // Widens the text one char at a time, which is right for plain ASCII such as these search
    // texts.
    Tree->GetIncSearch()->SetText(String(text, text + std::strlen(text)));
    Tree->Changed(ChangeStruct);
    const auto* shown = List->Content()->GetAbsoluteVisibleNodes();
    EXPECT_EQ(std::vector<TZCLTreeListNode*>(shown->begin(), shown->end()), expected);
  }
  // The handler is a local and ends before the fixture's tree does. The search, the nodes and the
  // event are all dropped here, so the tree keeps no pointer to it.
  Tree->GetIncSearch()->Cancel();
  Tree->Clear();
  Tree->SetOnGetNodeClass(TZCLTreeListGetNodeClassEvent());
}

// Widened past its columns, a list scrolled to the right shows them from the left again: the
// headers follow the viewport the scroll bars clamp.
TEST_F(TreeListViewTest, ColumnHeadersFollowAClampedViewport) {
  // Three columns of 150 make 450 pixels of content: wider than the first list width of 200 and
  // narrower than the later 600.
  for (int i = 0; i < 3; ++i) Tree->GetColumns()->Add(u"Column")->SetWidth(150);
  for (int i = 0; i < 50; ++i) Tree->GetRootNode()->AddChild({u"row"});
  auto* content = List->Content();
  List->SetBounds(0, 0, 200, 150);
  // Far beyond the end on purpose; the viewport stops at the furthest position the content allows,
  // so the test asks only for more than 0.
  content->SetViewportX(1000);
  ASSERT_GT(content->GetViewport().X, 0);
  // Kept across the resize below, so the test relies on a mere change of size leaving the header
  // objects in place.
  TZCLTreeListColumnViewInfo* first = content->GetColumnBar()->GetColumnViewInfo(0);
  // Headers move against the viewport: scrolled right by 250, the first header starts 250 pixels
  // left of the client area.
  EXPECT_EQ(first->GetBounds().Left, content->GetClientBounds().Left - content->GetViewport().X);
  List->SetBounds(0, 0, 600, 150);
  // All 450 pixels fit into 600, so no scroll position other than 0 is left, and the header must
  // have been moved along with it.
  EXPECT_EQ(content->GetViewport().X, 0);
  EXPECT_EQ(first->GetBounds().Left, content->GetClientBounds().Left);
}

TEST_F(TreeListViewTest, ScrollToAndScrollByLines) {
  std::vector<TZCLTreeListNode*> nodes;
  for (int i = 0; i < 40; ++i) nodes.push_back(Tree->GetRootNode()->AddChild({u"row"}));
  auto* content = List->Content();
  const Integer h = (*content->GetCells())[0]->Height;
  // The first row is in view already, so nothing has to move.
  EXPECT_EQ(content->CalculateScrollToDelta(nodes[0], 0, nullptr), TPoint(0, 0));
  const TRect area = content->GetViewItemsArea();
  // Bottom edge of row 30, counted from 0: 31 rows end there.
  const Integer bottom30 = area.Top + 31 * h;
  // Mode 0 scrolls just far enough to show the whole row, mode 1 brings it to the top. With rows
  // of 20 pixels and an area from 0 to 200, row 30 ends at 620, so the deltas are 620 - 200 = 420
  // and 30 * 20 = 600.
  EXPECT_EQ(content->CalculateScrollToDelta(nodes[30], 0, nullptr).Y, bottom30 - area.Bottom);
  EXPECT_EQ(content->CalculateScrollToDelta(nodes[30], 1, nullptr).Y, 30 * h);
  // A line down shows the cut last row completely; a line up then shows the first one again.
  const Integer down = content->GetScrollLineDownDelta();
  EXPECT_GT(down, 0);
  EXPECT_LT(down, h);
  content->ScrollByLines(1, false);
  EXPECT_EQ(content->GetViewport().Y, down);
  content->ScrollByLines(1, true);
  // Going up moves by the hidden part of the first row, not by a whole row, and so ends exactly at
  // 0.
  EXPECT_EQ(content->GetViewport().Y, 0);
}

TEST_F(TreeListViewTest, SortPositionsShowOnlyWithSeveralSortColumns) {
  // Registered before the sort calls, because the arrow's layout takes its size from this texture
  // and 8 is the width checked below.
  Skin.Add(u"TreeList.Textures.ColumnHeaderSortingArrow", 12, 8, 6, 4);
  TZCLTreeListColumn* one = Tree->GetColumns()->Add(u"One");
  TZCLTreeListColumn* two = Tree->GetColumns()->Add(u"Two");
  Tree->FullRefresh();
  auto* bar = List->Content()->GetColumnBar();
  // The last argument decides whether an earlier sort is dropped: true starts over with this
  // column, false adds a further sort column behind the existing ones.
  Tree->SortBy(one, sdAscending, true);
  TZCLTreeListColumnViewInfo* first = bar->FindColumnViewInfo(one);
  EXPECT_EQ(first->SortArrowRect.Width(), 8);
  EXPECT_TRUE(first->SortByIndexRect.IsEmpty());
  Tree->SortBy(two, sdDescending, false);
  // Looked up again after the second sort, so that the rectangles are read from the current header
  // objects.
  first = bar->FindColumnViewInfo(one);
  TZCLTreeListColumnViewInfo* second = bar->FindColumnViewInfo(two);
  for (TZCLTreeListColumnViewInfo* info : {first, second}) {
    SCOPED_TRACE(info->VisibleIndex);
    EXPECT_FALSE(info->SortByIndexRect.IsEmpty());
    // The position sits right of the arrow, 4 pixels lower; the caption ends 5 pixels before.
    EXPECT_EQ(info->SortByIndexRect.Left, info->SortArrowRect.Right);
    EXPECT_EQ(info->SortByIndexRect.Top, info->SortArrowRect.Top + 4);
    EXPECT_EQ(info->TextRect.Right, info->SortArrowRect.Left - 5);
  }
  // The index counts from 0, so the column added second has 1.
  EXPECT_EQ(second->SortByIndex, 1);
}

// Handlers for one test, with three ways to take part in drawing: Bar and Cell paint and report
// the work as done, Value just notes what it is given, and Display changes the text before it is
// measured or drawn.
struct TDrawHandlers {
  void Bar(TObject*, TCanvas* Canvas, const TRect& R, bool& Handled) {
    FillRectColor(Canvas, R, BarColor);
    Handled = true;
  }
  void Cell(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool& Handled) {
    // Returning without touching Handled leaves the first column to the default drawing. That is
    // also the cell whose value event still fires.
    if (Data.ValueIndex != 1) return;
    FillRectColor(Canvas, Data.Bounds, CellColor);
    Handled = true;
  }
  // Leaves Handled alone, so the text is drawn as usual after it has been noted.
  void Value(TObject*, TCanvas*, TZCLTreeListNodeCustomDrawData& Data, bool&) { Texts.push_back(Data.Text); }
  void Display(TObject*, TZCLTreeListNode*, Integer, String& Text) { Text = u"<" + Text + u">"; }
  // The three colour bytes differ in both values, so red and blue in the wrong order would fail
  // the pixel checks.
  TColor BarColor = TColor(0x00332211), CellColor = TColor(0x00665544);
  std::vector<String> Texts;
};

TEST_F(TreeListViewTest, CustomDrawHandlersReplaceTheDefaultDrawing) {
  Tree->GetColumns()->Add(u"A");
  Tree->GetColumns()->Add(u"B");
  TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({u"x", u"y"});
  auto* content = List->Content();
  // Measured before any handler is attached, as the width of the bare "x" to compare the bracketed
  // text with.
  const Integer plain = content->GetNodeViewInfo()->MeasureCellWidth(MeasureCanvas(), node, 0, nullptr);
  TDrawHandlers handlers;
  Tree->OnCustomDrawColumnBar = TZCLTreeListCustomDrawEvent(&handlers, &TDrawHandlers::Bar);
  Tree->OnCustomDrawNodeCell = TZCLTreeListCustomDrawNodeCellEvent(&handlers, &TDrawHandlers::Cell);
  Tree->OnCustomDrawNodeCellValue = TZCLTreeListCustomDrawNodeCellEvent(&handlers, &TDrawHandlers::Value);
  Tree->OnGetNodeCellDisplayText = TZCLTreeListGetNodeCellDisplayTextEvent(&handlers, &TDrawHandlers::Display);
  // Measuring sees the display text.
  EXPECT_GT(content->GetNodeViewInfo()->MeasureCellWidth(MeasureCanvas(), node, 0, nullptr), plain);
  Form->Show();
  Headless::RunUntilIdle();
  const HWND window = Form->GetHandle();
  // One entry, for two reasons: the cell in column B was handled as a whole and so never reached
  // its value event, and the row was painted once. The noted text already has the brackets from
  // Display.
  EXPECT_EQ(handlers.Texts, (std::vector<String>{u"<x>"}));
  const TRect header = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(header.Left + 50, header.Top + 3)) & 0xFFFFFF,
            PixelOf(handlers.BarColor));
  const TRect row = (*content->GetCells())[0]->AbsoluteBounds();
  // A row's bounds span all columns, so a single cell is found by taking x from the column header
  // and y from the row.
  const TRect cellB = content->GetColumnBar()->GetColumnViewInfo(1)->GetBounds();
  EXPECT_EQ(Headless::WindowPixel(window, TPoint(cellB.Left + 20, row.Top + 2)) & 0xFFFFFF,
            PixelOf(handlers.CellColor));
}

TEST_F(TreeListViewTest, FocusedCellIsFilledOnlyWhileTheControlHasFocus) {
  Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  // The second value is empty, which keeps letters out of the cell that is sampled.
  TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({u"x", u""});
  Tree->GetStyle()->GetColor(12)->SetValue(TAlphaColor(0xFF12A456));
  Tree->GetOptionsSelection()->SetFocusCell(true);
  Form->Show();
  Tree->SetFocusedNode(node);
  Tree->FocusedColumn = b;
  Headless::RunUntilIdle();
  const HWND window = Form->GetHandle();
  auto* content = List->Content();
  const TRect row = (*content->GetCells())[0]->AbsoluteBounds();
  const TRect cellB = content->GetColumnBar()->GetColumnViewInfo(1)->GetBounds();
  const TPoint inB(cellB.Left + 20, row.Top + 2);
  EXPECT_NE(Headless::WindowPixel(window, inB) & 0xFFFFFF, 0x12A456u);  // not focused yet
  List->SetFocus();
  // Asks for a fresh paint of the whole control, so that the pixel read next was drawn with the
  // focus in place.
  List->Invalidate();
  Headless::RunUntilIdle();
  ASSERT_TRUE(Tree->IsFocused());
  EXPECT_EQ(Headless::WindowPixel(window, inB) & 0xFFFFFF, 0x12A456u);
  const TRect cellA = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
  // Sampled near the right edge of cell A, away from its text, to show that the fill stays within
  // the focused cell and does not cover the row.
  EXPECT_NE(Headless::WindowPixel(window, TPoint(cellA.Right - 3, row.Top + 2)) & 0xFFFFFF, 0x12A456u);
}

// The dotted frame of a focused row that is not selected goes around the focused cell, or around
// the whole row when no column is focused.
TEST_F(TreeListViewTest, FocusFrameSurroundsTheFocusedCell) {
  Tree->GetColumns()->Add(u"A");
  TZCLTreeListColumn* b = Tree->GetColumns()->Add(u"B");
  TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({u"", u""});
  Tree->GetStyle()->GetColor(3)->SetValue(TAlphaColor(0xFF12A456));
  Tree->GetOptionsSelection()->SetFocusCell(true);
  Form->Show();
  List->SetFocus();
  Tree->SetFocusedNode(node);
  // The frame is tested on a row that is focused but not selected, so the selection is taken off
  // after the focus is set.
  node->SetSelected(false);
  auto* content = List->Content();
  // Tells whether a vertical frame line runs down the row at X. The line is dotted, so not all
  // pixels match and they are counted. More than 2 are required because the top and bottom edges
  // of a frame could add one match each without any vertical line. It repaints first, so it
  // reflects the current focused column.
  const auto framed = [&](Integer X) {
    List->Invalidate();
    Headless::RunUntilIdle();
    const TRect row = (*content->GetCells())[0]->AbsoluteBounds();
    Integer hits = 0;
    for (Integer y = row.Top; y < row.Bottom; ++y)
      if ((Headless::WindowPixel(Form->GetHandle(), TPoint(X, y)) & 0xFFFFFF) == 0x12A456u) ++hits;
    return hits > 2;
  };
  ASSERT_TRUE(Tree->IsFocused());
  const TRect cellA = content->GetColumnBar()->GetColumnViewInfo(0)->GetBounds();
  const TRect cellB = content->GetColumnBar()->GetColumnViewInfo(1)->GetBounds();
  EXPECT_TRUE(framed(cellA.Left));  // no focused column: the row
  // From here the frame belongs to cell B, so the left edge of the row must lose it and the left
  // edge of B must gain it.
  Tree->FocusedColumn = b;
  EXPECT_FALSE(framed(cellA.Left));
  EXPECT_TRUE(framed(cellB.Left));
}

TEST_F(TreeListViewTest, FindNearestNodeSkipsGroupRows) {
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a"});
  TZCLTreeListNode* b = Tree->GetRootNode()->AddChild({u"b"});
  // Only b gets a group, so a stands first without a header and the group row lies between the two
  // nodes.
  b->SetGroup(Tree->GetGroups()->Add(u"G"));
  Tree->FullRefresh();
  auto* content = List->Content();
  auto* cells = content->GetCells();
  ASSERT_EQ(cells->GetCount(), 3);  // a, the group row, b
  const TRect ra = (*cells)[0]->AbsoluteBounds();
  const TRect group = (*cells)[1]->AbsoluteBounds();
  const TRect rb = (*cells)[2]->AbsoluteBounds();
  // Direction -1 looks upwards for a node that starts at or above the point, 1 looks downwards for
  // one that ends below it. With nothing left on that side the answer is null, as in the last two
  // cases.
  struct Case {
    Integer Y, Direction;
    TZCLTreeListNode* Expected;
  } cases[] = {
      {group.Top + 2, -1, a},  // a starts above; the group row is no candidate
      {group.Top + 2, 1, b},   // b ends below
      {ra.Top, -1, a},         // a row starting at the point counts
      {rb.Bottom + 5, 1, nullptr},
      {ra.Top - 1, -1, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(content->FindNearestNode(TPoint(20, c.Y), c.Direction), c.Expected) << c.Y << " " << c.Direction;
}

TEST_F(TreeListViewTest, SelectionRectAndDropMarkerRepaintOldAndNew) {
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a"});
  a->AddChild({u"a1"});
  a->SetExpanded(true);
  TZCLTreeListNode* b = Tree->GetRootNode()->AddChild({u"b"});
  auto* content = List->Content();
  // The selection rectangle is given relative to the items' origin, but repaint requests are in
  // client coordinates, so the expected rectangles are moved by this offset.
  const TPoint origin = content->GetViewItemsOrigin();
  Tree->Invalidated.clear();
  content->SetSelectionRect(TRect(5, 5, 40, 30));
  content->SetSelectionRect(TRect(5, 5, 60, 50));
  EXPECT_TRUE(Tree->WasInvalidated(TRect(5 + origin.X, 5 + origin.Y, 40 + origin.X, 30 + origin.Y)));
  EXPECT_TRUE(Tree->WasInvalidated(TRect(5 + origin.X, 5 + origin.Y, 60 + origin.X, 50 + origin.Y)));
  content->SetSelectionRect(TRect());

  auto* cells = content->GetCells();
  // The rows are a, its child a1 and b, since a was expanded.
  const TRect ra = (*cells)[0]->AbsoluteBounds(), ra1 = (*cells)[1]->AbsoluteBounds(),
              rb = (*cells)[2]->AbsoluteBounds();
  TZCLTreeListDropTargetViewInfo* marker = content->GetDropTargetViewInfo();
  // The lines start at the check box column, left of the image.
  auto* images = Create<TImageList>(Form.get());
  images->SetSize(16, 16);
  Tree->GetOptionsView()->GetNodes()->SetImages(images);
  // Has to follow SetImages, because the image rectangle used as the left end of the lines exists
  // only with an image list.
  content->GetNodeViewInfo()->Initialize(a);
  const Integer left = ra.Left + content->GetNodeViewInfo()->ImageRect.Left;
  const Integer indent = content->GetNodeViewInfo()->IndentWidth();
  // Lines are three pixels thick around the row edge: for an edge at y = 40 they cover 39 up to
  // but not including 42. Into draws its line below the target, indented by four levels' width,
  // and Over covers the whole row instead of an edge.
  struct Case {
    TZCLTreeListNode* Target;
    TZCLTreeListDropTargetInsertMode Mode;
    TRect Expected;
  } cases[] = {
      {b, dtimBefore, TRect(left, rb.Top - 1, rb.Right, rb.Top + 2)},
      // After an expanded node the line goes below its last child.
      {a, dtimAfter, TRect(left, ra1.Bottom - 1, ra.Right, ra1.Bottom + 2)},
      {b, dtimInto, TRect(left + 4 * indent, rb.Bottom - 1, rb.Right, rb.Bottom + 2)},
      {b, dtimOver, TRect(left, rb.Top, rb.Right, rb.Bottom)},
  };
  TRect previous;
  for (const Case& c : cases) {
    Tree->Invalidated.clear();
    marker->SetTarget(c.Target, c.Mode);
    EXPECT_EQ(marker->Bounds, c.Expected) << Integer(c.Mode);
    EXPECT_TRUE(Tree->WasInvalidated(c.Expected));
    // The first pass has no earlier marker to wipe out. From the second on, the old place must be
    // repainted too, or the previous line would stay on the screen.
    if (!previous.IsEmpty()) {
      EXPECT_TRUE(Tree->WasInvalidated(previous));
    }
    previous = c.Expected;
  }
  // A null target removes the marker whatever mode is passed.
  marker->SetTarget(nullptr, dtimAfter);
  EXPECT_TRUE(marker->Bounds.IsEmpty());
}

TEST_F(TreeListViewTest, HoverRepaintsRowsOnlyWithHotTrackOrSubParts) {
  Tree->GetOptionsView()->SetCheckBoxes(true);
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a"});
  TZCLTreeListNode* b = Tree->GetRootNode()->AddChild({u"b"});
  auto* cells = List->Content()->GetCells();
  const TRect ra = (*cells)[0]->AbsoluteBounds(), rb = (*cells)[1]->AbsoluteBounds();
  TObject* checkBox = a;  // any non-null sub-part
  // Each case moves the hover from one place to another and says which rows must repaint. Plain
  // moves repaint nothing, hot tracking repaints both rows, and without it a row repaints when its
  // sub-part is left or entered.
  struct Case {
    bool HotTrack;
    TZCLTreeListNode* From;
    TObject* FromPart;
    TZCLTreeListNode* To;
    TObject* ToPart;
    bool OldRow, NewRow;
  } cases[] = {
      {false, a, nullptr, b, nullptr, false, false},
      {true, a, nullptr, b, nullptr, true, true},
      {false, a, checkBox, b, nullptr, true, false},
      {false, a, nullptr, a, checkBox, true, true},  // same row, sub-part entered
  };
  for (const Case& c : cases) {
    Tree->GetOptionsBehavior()->SetHotTrack(c.HotTrack);
    // Sets up the starting place. The log is cleared after it, so only the move that follows is
    // judged.
    Tree->SetHoveredObject(c.From, c.FromPart);
    Tree->Invalidated.clear();
    Tree->SetHoveredObject(c.To, c.ToPart);
    // In the last case both nodes are a, so both checks look at the same rectangle.
    const TRect from = c.From == a ? ra : rb, to = c.To == a ? ra : rb;
    EXPECT_EQ(Tree->WasInvalidated(from), c.OldRow) << c.HotTrack;
    EXPECT_EQ(Tree->WasInvalidated(to), c.NewRow) << c.HotTrack;
    // Ends the hover, so that the next case starts from nothing and not from this one's target.
    Tree->SetHoveredObject(nullptr, nullptr);
  }
}

// A check box shows hover and press only while the pointer is on the check box itself.
TEST_F(TreeListViewTest, CheckBoxesLightUpOnlyForTheirOwnSubPart) {
  Tree->GetColumns()->Add(u"Name");
  Tree->GetOptionsView()->SetCheckBoxes(true);
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a"});
  Form->Show();
  Headless::RunUntilIdle();
  auto* content = List->Content();
  TZCLTreeListColumnViewInfo* header = content->GetColumnBar()->GetColumnViewInfo(0);
  const TRect row = (*content->GetCells())[0]->AbsoluteBounds();
  content->GetNodeViewInfo()->Initialize(a);
  // The row's check box is relative to its row and has to be moved by the row's corner; the
  // header's is in client coordinates already.
  const TPoint nodeBox = content->GetNodeViewInfo()->CheckBoxRect.CenterPoint() + row.TopLeft();
  const TPoint headerBox = header->CheckBoxRect.CenterPoint();
  // The hit tests name the check box as the sub-part, for rows and for the header.
  for (TPoint p : {nodeBox, headerBox}) {
    Tree->UpdateHitTest(p);
    // Compared by pointer: rows and header give the same marker object, so the hovered object must
    // tell the two check boxes apart.
    EXPECT_EQ(Tree->GetHitTest()->GetHitObjectData(u"SubPart"), CheckBoxSubPart()) << p.X << "," << p.Y;
  }
  struct Case {
    TObject* Hovered;
    TObject* SubPart;
    // Frame numbers within the unchecked state: 0 is the plain box and 1 the hovered one. Hovering
    // the row or header outside its box must leave both at 0.
    Integer NodeState, HeaderState;
  } cases[] = {
      {a, nullptr, 0, 0},
      {a, CheckBoxSubPart(), 1, 0},
      {header, nullptr, 0, 0},
      {header, CheckBoxSubPart(), 0, 1},
  };
  for (const Case& c : cases) {
    Tree->SetHoveredObject(c.Hovered, c.SubPart);
    // Repaints the whole control, so the pixels show the current hover state whichever parts the
    // hover change itself repainted.
    List->Invalidate();
    Headless::RunUntilIdle();
    EXPECT_EQ(Headless::WindowPixel(Form->GetHandle(), nodeBox) & 0xFFFFFF, PixelOf(FrameColor(kCheckBox, c.NodeState)))
        << (c.Hovered == a) << (c.SubPart != nullptr);
    EXPECT_EQ(Headless::WindowPixel(Form->GetHandle(), headerBox) & 0xFFFFFF,
              PixelOf(FrameColor(kCheckBox, c.HeaderState)))
        << (c.Hovered == a) << (c.SubPart != nullptr);
    Tree->SetHoveredObject(nullptr, nullptr);
  }
}

// A cut or hidden header caption comes as a hint in the header font; a whole one does not.
TEST_F(TreeListViewTest, ColumnHeaderHintsShowCutCaptions) {
  TZCLTreeListColumn* column = Tree->GetColumns()->Add(u"A caption far too long for the header");
  const auto header = [this] { return List->Content()->GetColumnBar()->GetColumnViewInfo(0); };
  // Hits the middle of the header and returns a copy of the hint, so a later hit test does not
  // change a hint already taken.
  const auto hintAtHeader = [&] {
    Tree->UpdateHitTest(header()->GetBounds().CenterPoint());
    EXPECT_EQ(Tree->GetHitTest()->HitObject, header());
    return Tree->GetHitTest()->HintData;
  };
  column->SetWidth(40);
  TZCLHintData hint = hintAtHeader();
  EXPECT_EQ(hint.Text, column->GetCaption());
  EXPECT_EQ(hint.Font, HintFontText(Tree->GetStyle()->GetColumnHeaderFont()->GetFont()));
  // For a cut caption the hint lies over the caption's own text rectangle, given in screen
  // coordinates.
  EXPECT_EQ(hint.ScreenBounds, Tree->ClientToScreenRect(header()->TextRect));
  // Wide enough for the whole caption, so there is nothing left to show and the hint text is
  // empty.
  column->SetWidth(280);
  EXPECT_TRUE(hintAtHeader().Text.empty());
  column->SetTextVisible(false);
  hint = hintAtHeader();
  EXPECT_EQ(hint.Text, column->GetCaption());
  // A hidden caption has no text rectangle, so the hint is placed over the whole header.
  EXPECT_EQ(hint.ScreenBounds, Tree->ClientToScreenRect(header()->GetBounds()));
  // Cell hints carry the control's font.
  column->SetTextVisible(true);
  column->SetWidth(40);
  TZCLTreeListNode* node = Tree->GetRootNode()->AddChild({u"a text far too long for its narrow cell"});
  // A point 20 pixels in and 3 down from the row's corner lies within the narrow 40 pixel cell.
  Tree->UpdateHitTest((*List->Content()->GetCells())[0]->AbsoluteBounds().TopLeft() + TPoint(20, 3));
  EXPECT_EQ(Tree->GetHitTest()->HitObject, node);
  EXPECT_EQ(Tree->GetHitTest()->HintData.Font, HintFontText(Tree->GetFont()));
}

TEST_F(TreeListViewTest, HitTestQueriesNameWhatIsUnderThePoint) {
  TZCLTreeListColumn* name = Tree->GetColumns()->Add(u"Name");
  TZCLTreeListColumn* size = Tree->GetColumns()->Add(u"Size");
  // With both widths at 100, x = 150 lies in the second column, which the cases below count on.
  name->SetWidth(100);
  size->SetWidth(100);
  Tree->GetOptionsView()->SetCheckBoxes(true);
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a", u"1"});
  TZCLTreeListNode* b = Tree->GetRootNode()->AddChild({u"b", u"2"});
  TZCLTreeListGroup* group = Tree->GetGroups()->Add(u"G");  // an empty group goes at the next change
  b->SetGroup(group);
  Tree->FullRefresh();
  auto* content = List->Content();
  auto* hit = static_cast<TZCLTreeListHitTest*>(Tree->GetHitTest());
  TZCLTreeListColumnViewInfo* sizeHeader = content->GetColumnBar()->GetColumnViewInfo(1);
  TRect rowA, rowGroup;
  // Finds the rows by what they stand for and not by index, so the test does not depend on where
  // the group header is placed.
  for (Integer i = 0; i < content->GetCells()->GetCount(); ++i) {
    auto* cell = (*content->GetCells())[i];
    if (cell->GetData() == a) rowA = cell->AbsoluteBounds();
    if (cell->GetData() == group) rowGroup = cell->AbsoluteBounds();
  }
  content->GetNodeViewInfo()->Initialize(a);
  // Exactly one of Column, Node, Group and Content is true per point. Button comes on top of Node
  // for the row's check box, which belongs to the first column. The group row spans the columns
  // and names none, and y = 190 lies below the last row.
  struct Case {
    TPoint P;
    bool Column, Node, Group, Content, Button;
    TZCLTreeListColumn* HitColumn;
  } cases[] = {
      {sizeHeader->GetBounds().CenterPoint(), true, false, false, false, false, size},
      {TPoint(150, (rowA.Top + rowA.Bottom) / 2), false, true, false, false, false, size},
      {content->GetNodeViewInfo()->CheckBoxRect.CenterPoint() + rowA.TopLeft(), false, true, false, false, true, name},
      {TPoint(150, (rowGroup.Top + rowGroup.Bottom) / 2), false, false, true, false, false, nullptr},
      {TPoint(150, 190), false, false, false, true, false, nullptr},
  };
  for (const Case& c : cases) {
    Tree->UpdateHitTest(c.P);
    EXPECT_EQ(hit->GetHitAtColumn(), c.Column) << c.P.Y;
    EXPECT_EQ(hit->GetHitAtNode(), c.Node) << c.P.Y;
    EXPECT_EQ(hit->GetHitAtGroup(), c.Group) << c.P.Y;
    EXPECT_EQ(hit->GetHitAtContent(), c.Content) << c.P.Y;
    EXPECT_EQ(hit->IsHitAtButton(), c.Button) << c.P.Y;
    EXPECT_EQ(hit->GetColumn(), c.HitColumn) << c.P.Y;
  }
  // The cell's column belongs to node hits only.
  Tree->UpdateHitTest(sizeHeader->GetBounds().CenterPoint());
  // The hit object is a header at this point, so attaching a cell column to it is refused with an
  // exception.
  EXPECT_THROW(hit->SetHitObjectData(u"ColumnViewInfo", sizeHeader), EInvalidOperation);
}

// Group check boxes share the column of level-0 row check boxes; the group expand button stays
// at the right edge of the visible area when the content is wider.
TEST_F(TreeListViewTest, GroupHeaderCheckBoxAndExpandButtonPlaces) {
  Tree->GetOptionsView()->SetCheckBoxes(true);
  // Wider than the visible area, so the content can scroll sideways and the button's place can
  // differ from the end of the row.
  Tree->GetColumns()->Add(u"Name")->SetWidth(600);
  TZCLTreeListNode* a = Tree->GetRootNode()->AddChild({u"a"});
  // The child makes the tree keep room for expand buttons, which the group check box must leave
  // free as well to stay in line.
  a->AddChild({u"child"});
  a->SetGroup(Tree->GetGroups()->Add(u"G"));
  Tree->GetOptionsBehavior()->SetGroupsAllowCollapse(true);
  Tree->FullRefresh();
  auto* content = List->Content();
  ASSERT_TRUE(content->GetHasSubLevels());
  TZCLTreeListGroupViewInfo* groupInfo = content->GetGroupViewInfo();
  TZCLTreeListNodeViewInfo* nodeInfo = content->GetNodeViewInfo();
  nodeInfo->Initialize(a);
  groupInfo->Initialize(a->GetGroup());
  // Both rectangles count from the left edge of their own row, so equal values mean the boxes
  // stand exactly below each other.
  EXPECT_EQ(groupInfo->CheckBoxRect.Left, nodeInfo->CheckBoxRect.Left);
  EXPECT_EQ(groupInfo->CheckBoxRect.Width(), nodeInfo->CheckBoxRect.Width());
  const TRect offsets = Tree->GetStyle()->GetGroupHeaderContentOffsets();
  for (Integer viewportX : {0, 50}) {
    Tree->SetViewportX(viewportX);
    // The button's place depends on the scroll position, so the view info is set up again after
    // the viewport has moved.
    groupInfo->Initialize(a->GetGroup());
    // The rectangle is relative to the scrolled row, so the viewport is added to keep the button
    // still on the screen. In an area 300 wide with a right offset of 5, it ends at 295 unscrolled
    // and at 345 when scrolled by 50, which is again 295 as seen.
    EXPECT_EQ(groupInfo->ExpandButtonRect.Right,
              content->GetViewItemsArea().Width() + viewportX - offsets.Right) << viewportX;
  }
}

}  // namespace
