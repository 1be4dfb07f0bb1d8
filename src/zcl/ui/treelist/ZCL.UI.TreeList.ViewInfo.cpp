/*
 * Lays out, draws and hit-tests a tree list, and manages the options, style, columns, groups and
 * root node behind it. The root view info takes the frame off its bounds and hands the rest to the
 * content, which flattens group headers and expanded nodes into one cell list, stacks the cells by
 * height and shows the part under the viewport. One group view info and one node view info serve
 * the rows in turn, so their rectangles describe the object they were last initialized with.
 * Objects about to be removed pass through the sub-class first, which drops its references to
 * them.
 */
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"

#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Sorting.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

namespace {
// M holds four margins, not a rectangle. Nothing is clamped: a width of 6 with side margins of 4
// and 4 comes out as -2.
TRect Deflate(const TRect& R, const TRect& M) {
  return TRect(R.Left + M.Left, R.Top + M.Top, R.Right - M.Right, R.Bottom - M.Bottom);
}
// Style margins are stored unscaled, so they pass through here before they are combined with
// device pixels.
TRect ScaleMargins(const TRect& M, Integer DPI) {
  return TRect(ScaleByDPI(M.Left, DPI), ScaleByDPI(M.Top, DPI), ScaleByDPI(M.Right, DPI), ScaleByDPI(M.Bottom, DPI));
}
// Left is used as given; only the vertical place is derived. A 16-high image in a 20-high row
// starts 2 pixels down; in a 10-high row the offset is -3, so it sticks out evenly above and
// below.
TRect CentredVert(Integer Left, const TSize& Size, const TRect& In) {
  const Integer top = In.Top + (In.Height() - Size.cy) / 2;
  return TRect(Left, top, Left + Size.cx, top + Size.cy);
}
}  // namespace

// ---- style ----------------------------------------------------------------------------------

void TZCLStyleTreeList::InitializeResources() {
  // The position in this table is the colour's index. The names in DeclareProperties follow the
  // same order, and the drawing code uses the numbers directly (4 for grid lines, 16 to 19 for
  // selected rows), so an entry put in the middle would shift the meaning of those behind it.
  struct {
    const char16_t* ID;
    bool Alpha;
  } colours[] = {
      {u"EditBox.Colors.Border", true},          {u"EditBox.Colors.Content", true},
      {u"EditBox.Colors.ContentDisabled", true}, {nullptr, false},
      {u"TreeList.Colors.Grid", true},           {u"TreeList.Colors.IncSearch", false},
      {u"TreeList.Colors.IncSearchText", false}, {u"TreeList.Colors.SelectionRect", true},
      {u"TreeList.Colors.GroupHeader", true},    {u"TreeList.Colors.GroupHeaderBorder", true},
      {u"TreeList.Colors.Row1", true},           {u"TreeList.Colors.Row2", true},
      {u"TreeList.Colors.RowFocused", true},     {u"TreeList.Colors.RowFocusedText", false},
      {u"TreeList.Colors.RowHovered", true},     {u"TreeList.Colors.RowHoveredText", false},
      {u"TreeList.Colors.RowSelected", true},    {u"TreeList.Colors.RowSelectedInactive", true},
      {u"TreeList.Colors.RowSelectedText", false}, {u"TreeList.Colors.RowSelectedTextInactive", false},
      {u"EditBox.Colors.TextDisabled", false},   {u"EditBox.Colors.Text", false},
  };
  for (Integer i = 0; i < Integer(std::size(colours)); ++i) {
    // The entry without a name, index 3, is the focus rectangle's colour. It keeps its slot and
    // takes a fixed default instead of a reference to a named colour.
    if (colours[i].ID)
      GetColor(i)->InitializeAsRef(colours[i].ID, colours[i].Alpha);
    else
      GetColor(i)->InitializeDefault(u"", TAlphaColor(0x20000000));
  }
  // Texture slots follow the order of the texture names in DeclareProperties, just as the colours
  // do.
  GetTexture(0)->InitializeDefault(u"Buttons.Textures.CheckBox");
  GetTexture(1)->InitializeDefault(u"TreeList.Textures.ColumnHeader");
  GetTexture(2)->InitializeDefault(u"TreeList.Textures.ColumnHeaderSortingArrow");
  GetTexture(3)->InitializeDefault(u"TreeList.Textures.GroupHeaderExpandButton");
  GetTexture(4)->InitializeDefault(u"TreeList.Textures.RowExpandButton");
  GetFont(0)->InitializeDefault(u"TreeList.Fonts.ColumnHeader");
  GetFont(1)->InitializeDefault(u"TreeList.Fonts.GroupHeader");
  // Defaults for when the style resource gives no value: 4 on every side, before scaling by DPI.
  GetMargins(0)->InitializeDefault(u"TreeList.Margins.GroupHeaderContentOffsets", TRect(4, 4, 4, 4));
  GetMargins(1)->InitializeDefault(u"TreeList.Margins.RowContentOffsets", TRect(4, 4, 4, 4));
  GetInteger(0)->InitializeDefault(u"TreeList.Margins.RowCornerRadius", 0);
}

// A property is a name plus a slot number for a getter and setter shared by its kind. The numbers
// must match the slots that InitializeResources fills: slot 12 is RowColorFocused here and
// TreeList.Colors.RowFocused there.
void TZCLStyleTreeList::DeclareProperties(TClassDeclaration<TZCLStyleTreeList>& D) {
  const char16_t* colours[] = {u"BorderColor",         u"BackgroundColor",          u"BackgroundColorDisabled",
                               u"FocusRectColor",      u"GridColor",                u"IncSearchColor",
                               u"IncSearchColorText",  u"SelectionRectColor",       u"GroupHeaderColor",
                               u"GroupHeaderColorBorder", u"RowColor1",             u"RowColor2",
                               u"RowColorFocused",     u"RowColorFocusedText",      u"RowColorHovered",
                               u"RowColorHoveredText", u"RowColorSelected",         u"RowColorSelectedInactive",
                               u"RowColorSelectedText", u"RowColorSelectedTextInactive", u"RowColorDisabledText",
                               u"RowColorText"};
  for (Integer i = 0; i < Integer(std::size(colours)); ++i)
    D.Property(colours[i], i, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  const char16_t* textures[] = {u"CheckMark", u"ColumnHeader", u"ColumnHeaderSortingArrow", u"GroupHeaderExpandButton",
                                u"RowExpandButton"};
  for (Integer i = 0; i < Integer(std::size(textures)); ++i)
    D.Property(textures[i], i, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"ColumnHeaderFont", 0, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"GroupHeaderFont", 1, &TZCLStyle::GetFont, &TZCLStyle::SetFont);
  D.Property(u"GroupHeaderContentOffsets", 0, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"RowContentOffsets", 1, &TZCLStyle::GetMargins, &TZCLStyle::SetMargins);
  D.Property(u"RowCornerRadius", 0, &TZCLStyle::GetInteger, &TZCLStyle::SetInteger);
}

// The fill comes first because the frame is drawn inside the same rectangle and would be covered
// otherwise.
void TZCLStyleTreeList::DrawBackground(TCanvas* Canvas, const TRect& R, bool Enabled, TZCLBorders Borders) {
  FillRectAlpha(Canvas, R, GetColor(Enabled ? 1 : 2)->GetValue());
  DrawFrameBordersAlpha(Canvas, R, GetColor(0)->GetValue(), Borders);
}

// The texture holds five button states for one check state, then five for the next: button state 2
// with check state 1 is frame 2 + 1 * 5 = 7. An empty rectangle means that the layout placed no
// check box, so callers may pass theirs without testing it.
void TZCLStyleTreeList::DrawCheckBox(TCanvas* Canvas, const TRect& R, TZCLButtonState State, TCheckBoxState CheckState) {
  if (R.IsEmpty()) return;
  GetCheckMark()->Draw(Canvas, R, Integer(State) + Integer(CheckState) * 5);
}

// R is the whole cell or row; the line runs along its given side.
void TZCLStyleTreeList::DrawGridline(TCanvas* Canvas, const TRect& R, TZCLBorder Side) {
  DrawFrameBordersAlpha(Canvas, R, GetColor(4)->GetValue(), TZCLBorders{Side});
}

void TZCLStyleTreeList::DrawGroupExpandButton(TCanvas* Canvas, const TRect& R, bool Expanded) {
  GetGroupHeaderExpandButton()->Draw(Canvas, R, Expanded ? 1 : 0);
}

void TZCLStyleTreeList::DrawGroupHeader(TCanvas* Canvas, const TRect& R, TZCLBorders Borders) {
  FillRectAlpha(Canvas, R, GetColor(8)->GetValue());
  DrawFrameBordersAlpha(Canvas, R, GetColor(9)->GetValue(), Borders);
}

// Turns the border set into the bit mask that the texture drawing takes: top and bottom together
// give 2 + 8 = 10.
void TZCLStyleTreeList::DrawHeader(TCanvas* Canvas, const TRect& R, TZCLBorders Borders) {
  Byte sides = 0;
  if (Borders.Contains(mLeft)) sides |= 1;
  if (Borders.Contains(mTop)) sides |= 2;
  if (Borders.Contains(mRight)) sides |= 4;
  if (Borders.Contains(mBottom)) sides |= 8;
  GetColumnHeader()->DrawClipped(Canvas, R, 0, sides);
}

// Frames 0 and 1 are descending, 2 and 3 ascending; the odd one of each pair is the enabled look.
void TZCLStyleTreeList::DrawHeaderSortingMark(TCanvas* Canvas, const TRect& R, bool Ascending, bool Enabled) {
  GetColumnHeaderSortingArrow()->Draw(Canvas, R, (Ascending ? 2 : 0) + (Enabled ? 1 : 0));
}

// Frames 0 and 1 are collapsed and expanded, 2 and 3 the same for a selected row. A texture with
// fewer than four frames has no selected look, so the plain pair is used for selected rows too.
void TZCLStyleTreeList::DrawRowExpandButton(TCanvas* Canvas, const TRect& R, bool Expanded, bool Selected) {
  TZCLResourceTexture* t = GetRowExpandButton();
  t->Draw(Canvas, R, (Expanded ? 1 : 0) + (Selected && t->GetFrameCount() >= 4 ? 2 : 0));
}

// Odd refers to the zero-based row index, so the first row takes slot 10 and the second slot 11.
TAlphaColor TZCLStyleTreeList::GetRowColor(bool Odd) { return GetColor(Odd ? 11 : 10)->GetValue(); }

// The inactive colour is optional: while slot 17 holds claDefault, a list without focus shows
// selected rows in the active colour.
TAlphaColor TZCLStyleTreeList::GetRowSelectedColor(bool Focused) {
  if (!Focused && GetColor(17)->GetValue() != claDefault) return GetColor(17)->GetValue();
  return GetColor(16)->GetValue();
}

// Same fallback as GetRowSelectedColor, with slot 19 for the inactive text and 18 for the active
// one. The two fall back separately, so a style may set one without the other.
TColor TZCLStyleTreeList::GetRowSelectedTextColor(bool Focused) {
  if (!Focused && GetColor(19)->GetValue() != claDefault) return GetColor(19)->GetAsColor();
  return GetColor(18)->GetAsColor();
}

TColor TZCLStyleTreeList::GetTextColor(bool Enabled) { return GetColor(Enabled ? 21 : 20)->GetAsColor(); }

// Both a transparent and an unset colour count as no grid. The node view info asks this before it
// reserves the extra pixel of a horizontal line, so rows do not grow for a line nobody would see.
bool TZCLStyleTreeList::HasGridLines() {
  const TAlphaColor c = GetColor(4)->GetValue();
  return c != claNone && c != claDefault;
}

// ---- sub-class ------------------------------------------------------------------------------

TZCLTreeListSubClass::TZCLTreeListSubClass(TComponent* AOwner) : TZCLCompoundControlSubClass(AOwner) {
  // The option objects report their changes to this object as their listener, so a change may
  // arrive before the rest of the constructor has run; Changed tests for that.
  FOptionsBehavior = Create<TZCLTreeListOptionsBehavior>(static_cast<IZCLTreeListOptionsListener*>(this));
  FOptionsCustomizing = Create<TZCLTreeListOptionsCustomizing>(static_cast<IZCLTreeListOptionsListener*>(this));
  FOptionsSelection = Create<TZCLTreeListOptionsSelection>(static_cast<IZCLTreeListOptionsListener*>(this));
  FOptionsView = Create<TZCLTreeListOptionsView>(static_cast<IZCLTreeListOptionsListener*>(this));
  FStyle = Create<TZCLStyleTreeList>(static_cast<TObject*>(this));
  FStylePopupMenu = Create<TZCLStylePopupMenu>(static_cast<TObject*>(this));
  FIncSearch = new TZCLIncrementalSearch();
  // Both events call methods of this object, which also deletes the search in its destructor.
  FIncSearch->OnLookup = TZCLIncrementalSearchLookupEvent(this, &TZCLTreeListSubClass::IncSearchLookup);
  FIncSearch->OnChange = TNotifyEvent(this, &TZCLTreeListSubClass::IncSearchChanged);
  FColumns = new TZCLTreeListColumns(this);
  FGroups = new TZCLTreeListGroups(this);
  // The root is the parent of the top-level nodes and has no row of its own: the rows start with
  // its children. NodeRemoving relies on that when it keeps the focus away from it.
  FRoot = CreateNode();
  FRoot->SetHasChildrenFlag(true);
  FRoot->SetExpanded(true);
}

void TZCLTreeListSubClass::AfterConstruction() {
  InitializeEditing();
  inherited::AfterConstruction();
}

// Takes the list apart while its virtual methods still work. The order matters: editing ends
// first, the rows go inside an update lock, the base class follows, and only then are the root,
// the groups and the columns freed.
void TZCLTreeListSubClass::BeforeDestruction() {
  FinalizeEditing();
  // The rows go without a layout pass: nothing will show them again, and measuring would reach
  // fonts and styles that may already be gone (a list freed after the units are finalized).
  BeginUpdate();
  try {
    Clear();
  } catch (...) {
    // Going away regardless: a handler's error must not stop the teardown.
  }
  try {
    inherited::BeforeDestruction();
  } catch (...) {
    // The lock count has to return to its old value on this path as well before the error travels
    // on.
    EndUpdate();
    throw;
  }
  EndUpdate();  // marked as destroying by now: the changes are dropped
  // The rows go with the view infos: nothing to take out one by one.
  TZCLTreeListNode* root = FRoot;
  // FRoot is cleared before the node is freed, so a NodeRemoving call during that Free stops at
  // its FRoot test and leaves the row list alone.
  FRoot = nullptr;
  Free(root);
  Free(FGroups);
  // Cleared after the Free, so that later code finds null and not a freed object.
  FGroups = nullptr;
  Free(FColumns);
  FColumns = nullptr;
}

// Frees what BeforeDestruction left: the style, the options and the search have to outlive the
// nodes, groups and columns, whose removal may still consult them.
TZCLTreeListSubClass::~TZCLTreeListSubClass() {
  Free(FSorter);
  delete FIncSearch;
  Free(FStylePopupMenu);
  Free(FStyle);
  Free(FOptionsView);
  Free(FOptionsSelection);
  Free(FOptionsCustomizing);
  Free(FOptionsBehavior);
}

HRESULT TZCLTreeListSubClass::QueryInterface(const TGUID& IID, void** Obj) {
  if (::detail::QueryInterfaceTable<IZCLTreeList, IZCLTreeListOptionsListener>(this, IID, Obj)) return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

// GetContent casts the result to TZCLTreeListViewInfo without a check, so a replacement has to be
// that class or a descendant of it.
TZCLCompoundControlCustomViewInfo* TZCLTreeListSubClass::CreateViewInfo() { return new TZCLTreeListViewInfo(this); }

// Null as long as there is no view info; code that can run that early has to test the result.
TZCLTreeListContentViewInfo* TZCLTreeListSubClass::GetContent() const {
  auto* root = static_cast<TZCLTreeListViewInfo*>(GetViewInfo());
  return root ? root->GetContent() : nullptr;
}

// Needs an existing view info. The list holds the nodes that have a row, on screen or scrolled
// out, and may contain null slots left by NodeRemoving until the rows are rebuilt.
TZCLTreeListNodeList* TZCLTreeListSubClass::GetAbsoluteVisibleNodes() { return GetContent()->GetAbsoluteVisibleNodes(); }

// Drops the places that still name a node about to go: drag and drop, selection, focus, hover,
// press and the row list. It has to run while the node is still linked to its siblings and parent,
// because the next focus is found through them.
void TZCLTreeListSubClass::NodeRemoving(TZCLTreeListNode* Node) {
  if (auto* controller = dynamic_cast<TZCLTreeListDragAndDropController*>(GetDragAndDropController()))
    controller->ObjectRemoving(Node);
  if (FSelection.Remove(Node) >= 0) Changed(0x100);
  if (FocusedObject == Node) {
    // Focus stays near: the next sibling, else the previous one, else the parent.
    TObject* next = nullptr;
    // During destruction no successor is looked for: the focus simply becomes null.
    if (!GetComponentState().Contains(csDestroying)) {
      if (!(next = Node->NextSibling()) && !(next = Node->PrevSibling())) next = Node->GetParent();
      // The parent of a top-level node is the hidden root, which cannot take the focus; removing
      // the last such node leaves nothing focused.
      if (next == FRoot) next = nullptr;
    }
    FocusedObject = next;
    Changed(0x200);
  }
  if (GetHoveredObject() == Node) SetHoveredObject(nullptr, nullptr);
  if (GetPressedObject() == Node) SetPressedObject(nullptr);
  // Without a root or content there is no row list to correct, and OnNodeDeleted is not raised
  // either.
  if (!FRoot || !GetContent()) return;
  // The rows are rebuilt on the structure change; until then the row must not name the node.
  TZCLTreeListNodeList* rows = GetContent()->GetAbsoluteVisibleNodes();
  const Integer index = rows->IndexOf(Node);
  // The slot is emptied, not removed, so the indexes of the other rows stay valid until the
  // rebuild. Code that walks the list before then has to skip null, as GetBestFitWidth does.
  if (index >= 0) rows->Items()[size_t(index)] = nullptr;
  Changed(ChangeStruct);
  // Raised last, when selection, focus and the row list no longer name the node. The pointer is
  // still passed so that the handler can tell which node it was.
  if (OnNodeDeleted) OnNodeDeleted(this, Node);
}

// Unlike a node, a removed group passes its focus to no neighbour: the focused object becomes
// null.
void TZCLTreeListSubClass::GroupRemoving(TZCLTreeListGroup* Group) {
  if (auto* controller = dynamic_cast<TZCLTreeListDragAndDropController*>(GetDragAndDropController()))
    controller->ObjectRemoving(Group);
  if (FocusedObject == Group) FocusedObject = nullptr;
  if (GetHoveredObject() == Group) SetHoveredObject(nullptr, nullptr);
  if (GetPressedObject() == Group) SetPressedObject(nullptr);
}

// Sorting and grouping hold the column itself and drop it by pointer. Hover and press hold the
// header's view info instead, so those are matched through the column it shows.
void TZCLTreeListSubClass::ColumnRemoving(TZCLTreeListColumn* Column) {
  if (auto* controller = dynamic_cast<TZCLTreeListDragAndDropController*>(GetDragAndDropController()))
    controller->ObjectRemoving(Column);
  FSortBy.Remove(Column);
  FGroupBy.Remove(Column);
  if (FocusedColumn == Column) {
    FocusedColumn = nullptr;
    Changed(0x400);
  }
  // The header's view infos name the column until the collection's change rebuilds them.
  const auto namesColumn = [Column](TObject* Object) {
    // A null object, or a row instead of a header, fails the cast and counts as not naming the
    // column.
    auto* header = dynamic_cast<TZCLTreeListColumnViewInfo*>(Object);
    return header && header->GetColumn() == Column;
  };
  if (namesColumn(GetHoveredObject())) SetHoveredObject(nullptr, nullptr);
  if (namesColumn(GetPressedObject())) SetPressedObject(nullptr);
}

// Measures the best-fitting width rather than reading the stored one. The result is unscaled
// because it is meant as a column width, and CalculateWidth scales those by the DPI again.
Integer TZCLTreeListSubClass::GetColumnWidth(TZCLTreeListColumn* Column) {
  TZCLTreeListContentViewInfo* content = GetContent();
  TZCLTreeListColumnViewInfo* column = content->GetColumnBar()->FindColumnViewInfo(Column);
  // A hidden column has no header: it keeps its width (and the saved layout with it).
  if (!column) return Column->GetWidth();
  // Lives until the return expression is done: the measuring goes through every row of the list,
  // which can take a while.
  TZCLTreeListLongOperation operation(this);
  return UnscaleByDPI(column->GetBestFitWidth(), GetCurrentDpi());
}

// Flag 0x4000 announces new search options. The null tests let calls pass that come before the
// constructor has created both the search and the options.
void TZCLTreeListSubClass::Changed(Cardinal Flags) {
  // New search options end a running search; the mode follows the option and a filter change
  // rebuilds the rows.
  if ((Flags & 0x4000) && FIncSearch && FOptionsBehavior) {
    // Cancelled before the mode changes, so the running search ends under the mode it was started
    // in.
    FIncSearch->Cancel();
    FIncSearch->SetMode(FOptionsBehavior->GetIncSearchMode());
    Flags |= ChangeStruct;
  }
  TZCLCompoundControlSubClass::Changed(Flags);
}

void TZCLTreeListSubClass::SetTargetDPI(Integer DPI) {
  inherited::SetTargetDPI(DPI);
  FStyle->SetTargetDPI(DPI);
}

// Repaints the rows whose look the mouse has changed, by comparing with the object and sub-part
// remembered from the last call. With hot tracking off, moving from one row's check box to the
// text of another repaints the first row only; moving on and off a check box inside one row
// repaints that row once.
void TZCLTreeListSubClass::HoveredObjectChanged() {
  TObject* now = GetHoveredObject();
  TObject* subPart = GetHoveredObjectSubPart();
  if (TZCLTreeListContentViewInfo* content = GetContent()) {
    const bool hotTrack = FOptionsBehavior->GetHotTrack();
    if (now != FLastHovered) {
      // A hovered sub-part (a check box) changes its look whatever the option says.
      if (hotTrack || FLastHoveredSubPart) content->InvalidateRow(FLastHovered);
      if (hotTrack || subPart) content->InvalidateRow(now);
    } else if (subPart != FLastHoveredSubPart) {
      content->InvalidateRow(now);
    }
  }
  // Remembered even without content, so the next call compares with what was really hovered last.
  FLastHovered = now;
  FLastHoveredSubPart = subPart;
}

// ---- root -----------------------------------------------------------------------------------

TZCLTreeListViewInfo::TZCLTreeListViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZCLTreeListCustomViewInfo(ASubClass), FContent(new TZCLTreeListContentViewInfo(ASubClass)) {}

TZCLTreeListViewInfo::~TZCLTreeListViewInfo() { Free(FContent); }

// Takes ownership of Value and frees the previous content. Passing the current content has to be a
// no-op, since freeing it would leave the field pointing at a freed object.
void TZCLTreeListViewInfo::SetContent(TZCLTreeListContentViewInfo* Value) {
  if (!Value || Value == FContent) return;
  Free(FContent);
  FContent = Value;
}

// A border that is shown takes 2 pixels, whatever the DPI: bounds 200 wide with left and right
// borders leave 196 for the content.
TRect TZCLTreeListViewInfo::GetContentBounds() {
  const TZCLBorders borders = GetTreeList()->GetOptionsView()->GetBorders();
  TRect r = FBounds;
  if (borders.Contains(mLeft)) r.Left += 2;
  if (borders.Contains(mTop)) r.Top += 2;
  if (borders.Contains(mRight)) r.Right -= 2;
  if (borders.Contains(mBottom)) r.Bottom -= 2;
  return r;
}

void TZCLTreeListViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) { FContent->Calculate(GetContentBounds(), Changes); }

// The background fills the whole bounds, frame included, so it has to come before the content.
void TZCLTreeListViewInfo::DoDraw(TCanvas* Canvas) {
  GetTreeList()->GetStyle()->DrawBackground(Canvas, FBounds, FSubClass->GetEnabled(),
                                            GetTreeList()->GetOptionsView()->GetBorders());
  FContent->Draw(Canvas);
}

// A point inside the bounds is always a hit: where the content does not claim it, as on the frame,
// the root itself becomes the hit object.
bool TZCLTreeListViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (!FBounds.Contains(HitTest->HitPoint)) return false;
  if (!FContent->CalculateHitTest(HitTest)) HitTest->HitObject = this;
  return true;
}

// ---- column bar -----------------------------------------------------------------------------

TZCLTreeListColumnViewInfo* TZCLTreeListColumnBarViewInfo::CreateColumnViewInfo(TZCLTreeListColumn* Column) {
  return new TZCLTreeListColumnViewInfo(FSubClass, Column);
}

// Null for a hidden column, because RecreateSubCells makes headers for visible columns only.
// Callers use that as their test for hidden.
TZCLTreeListColumnViewInfo* TZCLTreeListColumnBarViewInfo::FindColumnViewInfo(TZCLTreeListColumn* Column) const {
  for (Integer i = 0; i < ChildCount(); ++i)
    if (GetColumnViewInfo(i)->GetColumn() == Column) return GetColumnViewInfo(i);
  return nullptr;
}

// Builds the headers in drawing order. AbsoluteIndex is the column's place in the collection and
// picks the node's value; VisibleIndex is its place on screen. With the drawing order C, A, B and
// A hidden, C gets 2 and 0, B gets 1 and 1.
void TZCLTreeListColumnBarViewInfo::RecreateSubCells() {
  inherited::RecreateSubCells();
  TZCLTreeListColumns* columns = GetTreeList()->GetColumns();
  for (Integer i = 0; i < columns->GetDrawingOrder().GetCount(); ++i) {
    TZCLTreeListColumn* column = columns->GetDrawingItem(i);
    if (!column->GetVisible()) continue;
    TZCLTreeListColumnViewInfo* info = CreateColumnViewInfo(column);
    info->AbsoluteIndex = column->GetIndex();
    // Read before AddCell, while the child count still equals the place this header is about to
    // take.
    info->VisibleIndex = ChildCount();
    AddCell(info);
  }
}

// The first header may hold a check box, so the bar is at least as high as the check mark even
// with a small font.
Integer TZCLTreeListColumnBarViewInfo::MeasureHeight() {
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  const TRect offsets = style->GetColumnHeader()->GetContentOffsets();
  return offsets.Top + offsets.Bottom +
         std::max(MeasureFontHeight(style->GetColumnHeaderFont()->GetFont()), style->GetCheckMark()->GetFrameHeight());
}

// A height of 0 in the options means automatic. The measured value is kept, with a negative number
// for not measured yet; the content's DoCalculate resets it on a size change.
Integer TZCLTreeListColumnBarViewInfo::GetHeight() {
  const Integer height = GetTreeList()->GetOptionsView()->GetColumns()->GetHeight();
  if (height != 0) return ScaleByDPI(height, FSubClass->GetCurrentDpi());
  if (MeasuredHeight < 0) MeasuredHeight = MeasureHeight();
  return MeasuredHeight;
}

// Adds up the Width fields, not the bounds, so it is already right between setting the widths and
// placing the headers.
Integer TZCLTreeListColumnBarViewInfo::GetColumnsWidth() {
  Integer width = 0;
  for (Integer i = 0; i < ChildCount(); ++i) width += GetColumnViewInfo(i)->Width;
  return width;
}

// Spreads the difference between R and the summed widths over the resizable columns; the others
// keep theirs. Three columns of 90 in 305 pixels leave 35: the first pass adds 11 to each, which
// leaves 2, and the second adds 1 to the first two columns.
void TZCLTreeListColumnBarViewInfo::CalculateAutoWidth(const TRect& R) {
  std::vector<TZCLTreeListColumnViewInfo*> candidates;
  for (Integer i = 0; i < ChildCount(); ++i)
    if (GetColumnViewInfo(i)->GetColumn()->GetCanResize()) candidates.push_back(GetColumnViewInfo(i));
  // Without a resizable column there is nothing to spread (and nothing to divide by).
  if (candidates.empty()) return;
  // The division leaves a remainder that the next passes hand out pixel by pixel; a pass that
  // changes nothing (every column at the 2-pixel floor) ends it.
  Integer remaining = R.Width() - GetColumnsWidth();
  while (remaining != 0) {
    const Integer before = remaining;
    Integer step = remaining / Integer(candidates.size());
    // The division rounds towards zero, so a rest smaller than the number of columns gives 0 in
    // either direction. One pixel with the right sign keeps the loop moving.
    if (step == 0) step = remaining > 0 ? 1 : -1;
    for (TZCLTreeListColumnViewInfo* info : candidates) {
      if (remaining == 0) break;
      const Integer width = std::max(2, info->Width + step);
      // Counts what the column really gave or took. One of width 5 asked to shrink by 10 stops at
      // 2 and accounts for 3; the other 7 stay in the rest for the remaining columns and passes.
      remaining -= width - info->Width;
      info->Width = width;
    }
    if (remaining == before) break;
  }
}

void TZCLTreeListColumnBarViewInfo::CalculateColumns(const TRect& R, TZCLCompoundControlChanges Changes) {
  // Each pass starts again from the stored column widths, so automatic widths are worked out
  // afresh and do not build up from one layout to the next.
  for (Integer i = 0; i < ChildCount(); ++i) GetColumnViewInfo(i)->Width = GetColumnViewInfo(i)->CalculateWidth();
  if (GetTreeList()->GetOptionsView()->GetColumns()->GetAutoWidth()) CalculateAutoWidth(R);
  Integer left = R.Left;
  for (Integer i = 0; i < ChildCount(); ++i) {
    TZCLTreeListColumnViewInfo* info = GetColumnViewInfo(i);
    // Headers are placed edge to edge, one starting where the previous one ends. The cells in the
    // rows take their horizontal position from these bounds.
    info->Calculate(TRect(left, R.Top, left + info->Width, R.Bottom), Changes);
    left += info->Width;
  }
}

void TZCLTreeListColumnBarViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  // An empty bar tries to build its headers here. With no visible column it stays empty, and the
  // rows then draw themselves as one single cell.
  if (ChildCount() == 0) RecreateSubCells();
  inherited::DoCalculate(Changes);
  CalculateColumns(FBounds, Changes);
}

// A handler that sets handled replaces the whole bar, including the strip behind the last header.
void TZCLTreeListColumnBarViewInfo::DoDraw(TCanvas* Canvas) {
  TZCLTreeListSubClass* tree = GetTreeList();
  bool handled = false;
  if (tree->OnCustomDrawColumnBar) tree->OnCustomDrawColumnBar(tree, Canvas, FBounds, handled);
  if (handled) return;
  inherited::DoDraw(Canvas);
  TRect rest = FBounds;
  // The strip right of the last header is drawn as a header without side lines. Without columns it
  // is the whole bar.
  if (ChildCount() > 0) rest.Left = GetColumnViewInfo(ChildCount() - 1)->GetBounds().Right;
  if (rest.Width() > 0) {
    // The top line is left out when the control's own frame already has one there.
    const bool top = GetTreeList()->GetOptionsView()->GetBorders().Contains(mTop);
    GetTreeList()->GetStyle()->DrawHeader(Canvas, rest, top ? TZCLBorders{mBottom} : TZCLBorders{mTop, mBottom});
  }
}

// ---- column ---------------------------------------------------------------------------------

TZCLTreeListColumnViewInfo::TZCLTreeListColumnViewInfo(TZCLCompoundControlSubClass* ASubClass,
                                                       TZCLTreeListColumn* AColumn)
    : TZCLTreeListCustomViewInfo(ASubClass), FColumn(AColumn) {}

Integer TZCLTreeListColumnViewInfo::CalculateWidth() { return ScaleByDPI(FColumn->GetWidth(), FSubClass->GetCurrentDpi()); }

// Different changes refresh different parts: the size of the sort number on a structure change,
// the borders on a size or structure change, the rectangles also on a layout change, and the check
// state when structure or checks change.
void TZCLTreeListColumnViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  TZCLTreeListOptionsView* view = GetTreeList()->GetOptionsView();
  if (Changes & ChangeStruct) SortByIndexTextSize = TSize(-1, -1);
  if (Changes & (ChangeSize | ChangeStruct)) {
    Borders = TZCLBorders{mRight, mBottom};
    auto* bar = GetTreeList()->GetContent()->GetColumnBar();
    // With automatic widths the last column ends at the edge of the area, so its right line is
    // dropped. The rows read the same border set and leave out their vertical grid line there too.
    if (view->GetColumns()->GetAutoWidth() && VisibleIndex == bar->ChildCount() - 1) Borders.Exclude(mRight);
    if (!view->GetBorders().Contains(mTop)) Borders.Include(mTop);
  }
  if (Changes & (ChangeLayout | ChangeSize | ChangeStruct)) CalculateLayout(FBounds);
  // The first visible header carries the check box for the whole list, so it shows the combined
  // state of the top-level nodes.
  if ((Changes & (ChangeStruct | TreeListChangeChecked)) && VisibleIndex == 0)
    CheckBoxState = GetTreeList()->GetRootNode()->GetChildrenCheckState();
}

// Cuts the header up from both ends: the check box on the left, then the sort number and the arrow
// on the right, then the image. What is left becomes the caption's rectangle, so the order of the
// steps decides the order on screen.
void TZCLTreeListColumnViewInfo::CalculateLayout(const TRect& Bounds) {
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  TRect r = Deflate(Bounds, style->GetColumnHeader()->GetContentOffsets());
  const Integer dpi = FSubClass->GetCurrentDpi();
  CheckBoxRect = TRect();
  if (VisibleIndex == 0 && GetTreeList()->GetOptionsView()->GetCheckBoxes()) {
    // Exactly above the check boxes of level-0 rows: counted from the column's edge as a row counts
    // from its own (its content offset, then its expand button when any row has children).
    Integer left = Bounds.Left + ScaleMargins(style->GetRowContentOffsets(), dpi).Left;
    if (GetTreeList()->GetContent()->GetHasSubLevels())
      left += style->GetRowExpandButton()->GetFrameWidth() + ScaleByDPI(5, dpi);
    CheckBoxRect = CentredVert(left, style->GetCheckMark()->GetFrameSize(), r);
    r.Left = CheckBoxRect.Right + ScaleByDPI(5, dpi);
  }
  // Negative when the column does not sort. DrawSortArrow uses this stored value, so the arrow
  // appears together with the space made for it.
  SortByIndex = FColumn->GetSortByIndex();
  SortByIndexRect = TRect();
  // Positions are only worth showing when more than one column sorts.
  if (SortByIndex >= 0 && GetTreeList()->GetSortByList()->GetCount() > 1) {
    // A negative size means it has to be measured again. At 100% scaling, with r ending at 100, a
    // number 6 wide takes 94 to 100, an arrow 8 wide takes 86 to 94, and after the gap of 5 the
    // caption space ends at 81.
    if (SortByIndexTextSize.cx < 0) {
      TCanvas* canvas = MeasureCanvas();
      AssignSortIndexFont(canvas);
      SortByIndexTextSize = CanvasTextSize(canvas, IntToStr(SortByIndex + 1));
    }
    SortByIndexRect = TRect(r.Right - SortByIndexTextSize.cx, r.Top, r.Right, r.Top + SortByIndexTextSize.cy);
    r.Right = SortByIndexRect.Left;
  }
  // Without sorting the arrow has no size: its rectangle is empty at the right edge, and the gap
  // beside it is left out as well.
  const TSize arrow = SortByIndex >= 0 ? style->GetColumnHeaderSortingArrow()->GetFrameSize() : TSize(0, 0);
  SortArrowRect = CentredVert(r.Right - arrow.cx, arrow, r);
  // Moves the number from the top of the content area to 4 pixels below the arrow's top edge,
  // keeping its size.
  if (!SortByIndexRect.IsEmpty()) SortByIndexRect.Offset(0, SortArrowRect.Top + 4 - SortByIndexRect.Top);
  r.Right = SortArrowRect.Left - (arrow.cx > 0 ? ScaleByDPI(5, dpi) : 0);
  CalculateImage(r, FColumn->GetTextVisible());
  TextRect = r;
}

// With a visible caption the image stands at the left and R shrinks to the space behind it.
// Without one the image is centred and R loses its size, which leaves no text rectangle. A missing
// image list or a negative index counts as an image of size 0.
void TZCLTreeListColumnViewInfo::CalculateImage(TRect& R, bool TextVisible) {
  TCustomImageList* images = GetTreeList()->GetOptionsView()->GetColumns()->GetImages();
  const TSize size =
      images && FColumn->GetImageIndex() >= 0 ? GetImageListSize(images, FSubClass->GetCurrentDpi()) : TSize(0, 0);
  if (TextVisible) {
    ImageRect = CentredVert(R.Left, size, R);
    if (size.cx > 0) R.Left = ImageRect.Right + ScaleByDPI(5, FSubClass->GetCurrentDpi());
  } else {
    ImageRect = CentredVert(R.Left + (R.Width() - size.cx) / 2, size, R);
    R = TRect(R.Left, R.Top, R.Left, R.Top);
  }
}

void TZCLTreeListColumnViewInfo::AssignSortIndexFont(TCanvas* Canvas) {
  GetTreeList()->PrepareFont(Canvas, TZCLStyleTreeList::ColumnHeaderFontIndex, true);
}

// The number is shown counting from 1 although SortByIndex counts from 0. A direction other than
// sdDescending gets the ascending arrow.
void TZCLTreeListColumnViewInfo::DrawSortArrow(TCanvas* Canvas) {
  if (SortByIndex < 0) return;
  GetTreeList()->GetStyle()->DrawHeaderSortingMark(Canvas, SortArrowRect, FColumn->SortDirection != sdDescending,
                                                   FSubClass->GetEnabled());
  if (SortByIndexRect.IsEmpty()) return;
  AssignSortIndexFont(Canvas);
  CanvasTextOut(Canvas, SortByIndexRect.Left, SortByIndexRect.Top, IntToStr(SortByIndex + 1), nullptr);
}

// Everything in the header except the caption space, plus the full caption: a header 100 wide with
// 70 for the text and a caption of 90 needs 30 + 90 = 120. It reads the last layout, so the header
// must have been calculated. Without a visible caption the result is the present width.
Integer TZCLTreeListColumnViewInfo::GetRequiredWidth() {
  Integer width = FBounds.Width() - TextRect.Width();
  if (FColumn->GetTextVisible())
    width += MeasureTextSize(GetTreeList()->GetStyle()->GetColumnHeaderFont()->GetFont(), FColumn->GetCaption()).cx;
  return width;
}

// The widest of the header and this column's cell in the rows of the list. Rows scrolled out of
// sight count, children of collapsed nodes do not. Measuring leaves the shared node view info set
// to the last node it went through.
Integer TZCLTreeListColumnViewInfo::GetBestFitWidth() {
  TZCLTreeListContentViewInfo* content = GetTreeList()->GetContent();
  Integer width = GetRequiredWidth();
  for (TZCLTreeListNode* node : *content->GetAbsoluteVisibleNodes())
    if (node)
      width = std::max(width, content->GetNodeViewInfo()->MeasureCellWidth(MeasureCanvas(), node, FColumn->GetIndex(), this));
  return width;
}

// The parts come from the last layout. Other headers than the first pass an empty check box
// rectangle, for which nothing is drawn.
void TZCLTreeListColumnViewInfo::DoDraw(TCanvas* Canvas) {
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  style->DrawHeader(Canvas, FBounds, Borders);
  style->DrawCheckBox(Canvas, CheckBoxRect, FSubClass->CalculateState(this, CheckBoxSubPart()), CheckBoxState);
  if (!ImageRect.IsEmpty())
    DrawImageListItem(Canvas, ImageRect, GetTreeList()->GetOptionsView()->GetColumns()->GetImages(),
                      FColumn->GetImageIndex());
  if (FColumn->GetTextVisible()) {
    GetTreeList()->PrepareFont(Canvas, TZCLStyleTreeList::ColumnHeaderFontIndex);
    TextDraw(Canvas, FColumn->GetCaption(), TextRect, FColumn->GetTextAlign(), taVerticalCenter, true);
  }
  DrawSortArrow(Canvas);
}

bool TZCLTreeListColumnViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) {
  if (!inherited::CalculateHitTest(HitTest)) return false;
  const TPoint p = HitTest->HitPoint;
  // A cut or hidden caption is shown in a hint over the caption's place.
  const bool textVisible = FColumn->GetTextVisible();
  // The caption does not fit when the header is narrower than its required width; a hidden caption
  // gets the hint in any case, placed over the whole header because it has no text rectangle.
  if (!textVisible || FBounds.Width() < GetRequiredWidth()) {
    HitTest->HintData.Text = FColumn->GetCaption();
    HitTest->HintData.ScreenBounds = FSubClass->ClientToScreenRect(textVisible ? TextRect : FBounds);
    HitTest->HintData.Font = HintFontText(GetTreeList()->GetStyle()->GetColumnHeaderFont()->GetFont());
  }
  // The check box is tested first and ends the test, so in a very narrow header it wins over the
  // resize zone at the right edge.
  if (CheckBoxRect.Contains(p)) {
    HitTest->Cursor = crHandPoint;
    HitTest->SetHitObjectFlag(HitFlagCheckBox, true);
    HitTest->SetHitObjectData(u"SubPart", CheckBoxSubPart());
    return true;
  }
  TZCLTreeListSubClass* tree = GetTreeList();
  const bool autoWidth = tree->GetOptionsView()->GetColumns()->GetAutoWidth();
  // The resize zone is the last 6 pixels of the header, scaled by DPI. With automatic widths a
  // single column cannot be resized, as no other column could take up the difference.
  if (tree->GetOptionsCustomizing()->GetColumnWidth() && FColumn->GetCanResize() &&
      (!autoWidth || tree->GetContent()->GetColumnBar()->ChildCount() > 1) &&
      p.X >= FBounds.Right - ScaleByDPI(6, FSubClass->GetCurrentDpi())) {
    HitTest->Cursor = crHSplit;
    HitTest->SetHitObjectFlag(3, true);
  }
  return true;
}

// ---- cells ----------------------------------------------------------------------------------

TZCLTreeListContentCellViewInfo::TZCLTreeListContentCellViewInfo(TZCLTreeListContentViewInfo* AOwner)
    : TZCLCompoundControlBaseCheckableContentCellViewInfo(AOwner), FContent(AOwner) {}

TZCLTreeListSubClass* TZCLTreeListContentCellViewInfo::GetTreeList() const { return FContent->GetTreeList(); }

TColor TZCLTreeListContentCellViewInfo::GetFocusRectColor() { return GetTreeList()->GetStyle()->GetColor(3)->GetAsColor(); }

// FData is tested first, because an empty row without a node would otherwise match a focused
// object that is null too.
bool TZCLTreeListContentCellViewInfo::IsFocused() { return FData && GetTreeList()->FocusedObject == FData && GetTreeList()->IsFocused(); }

// Fills the rectangles for a header AWidth wide: the expand button is cut off the right end of the
// text space, the check box off the left.
void TZCLTreeListGroupViewInfo::Calculate(Integer AWidth, Integer AHeight) {
  inherited::Calculate(AWidth, AHeight);
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  const Integer dpi = GetTreeList()->GetCurrentDpi();
  TextRect = Deflate(GetBounds(), ScaleMargins(style->GetGroupHeaderContentOffsets(), dpi));
  ExpandButtonVisible = GetTreeList()->GetOptionsBehavior()->GetGroupsAllowCollapse();
  ExpandButtonRect = TRect();
  if (ExpandButtonVisible) {
    const TSize size = style->GetGroupHeaderExpandButton()->GetFrameSize();
    ExpandButtonRect = CentredVert(TextRect.Right - size.cx, size, TextRect);
    TextRect.Right = ExpandButtonRect.Left - ScaleByDPI(5, dpi);
  }
  CheckBoxRect = TRect();
  if (GetTreeList()->GetOptionsView()->GetCheckBoxes()) {
    // In the check-box column of level-0 rows: after their content offset and expand button.
    Integer left = ScaleMargins(style->GetRowContentOffsets(), dpi).Left;
    if (FContent->GetHasSubLevels()) left += style->GetRowExpandButton()->GetFrameWidth() + ScaleByDPI(5, dpi);
    CheckBoxRect = CentredVert(left, style->GetCheckMark()->GetFrameSize(), TextRect);
    TextRect.Left = CheckBoxRect.Right + ScaleByDPI(5, dpi);
  }
  // The background starts one pixel above the row, so the header's top border lies over the last
  // line of the row before it.
  BackgroundRect = GetBounds();
  BackgroundRect.Top -= 1;
}

void TZCLTreeListGroupViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  // The expand button stays at the right edge of the visible area, not of the whole content.
  if (!ExpandButtonVisible) return;
  // Cells are placed in content coordinates, so the visible right edge is the area's width plus
  // the horizontal scroll position: an area of 300 scrolled by 120 gives 420. The layout is redone
  // only when that number has changed since the last header.
  const Integer width = FContent->GetViewItemsArea().Width() + FContent->GetViewport().X;
  if (width != FWidth) Calculate(width, FHeight);
}

Integer TZCLTreeListGroupViewInfo::CalculateAutoHeight() {
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  const TRect offsets = ScaleMargins(style->GetGroupHeaderContentOffsets(), GetTreeList()->GetCurrentDpi());
  return MeasureFontHeight(style->GetGroupHeaderFont()->GetFont()) + offsets.Top + offsets.Bottom;
}

// Leaves the bottom line of the header, where its border is, outside the focus rectangle.
void TZCLTreeListGroupViewInfo::GetFocusRect(TRect& R) {
  R = GetBounds();
  R.Bottom -= 1;
}

// A header without a group still gets its background; check box, button and caption need the
// group's state and are skipped.
void TZCLTreeListGroupViewInfo::DoDraw(TCanvas* Canvas) {
  auto* group = static_cast<TZCLTreeListGroup*>(FData);
  TZCLStyleTreeList* style = GetTreeList()->GetStyle();
  style->DrawGroupHeader(Canvas, BackgroundRect, TZCLBorders{mTop, mBottom});
  if (group)
    style->DrawCheckBox(Canvas, CheckBoxRect, GetTreeList()->CalculateState(group, CheckBoxSubPart()),
                        group->GetCheckBoxState());
  if (ExpandButtonVisible && group) style->DrawGroupExpandButton(Canvas, ExpandButtonRect, group->GetExpanded());
  if (group) {
    GetTreeList()->PrepareFont(Canvas, TZCLStyleTreeList::GroupHeaderFontIndex);
    TextDraw(Canvas, group->GetCaption(), TextRect, taLeftJustify, taVerticalCenter, true);
  }
}

// One level is as wide as the expand button with its gap, so a child's button stands exactly below
// the start of its parent's content. With a button of 9 and a gap of 5, a node on level 2 is moved
// in by 28.
Integer TZCLTreeListNodeViewInfo::IndentWidth() {
  return GetTreeList()->GetStyle()->GetRowExpandButton()->GetFrameWidth() + ScaleByDPI(5, GetTreeList()->GetCurrentDpi());
}

// Works out the row for the current Level. FirstCellMargins.Left grows with the indentation,
// button, check box and image in turn, and ends up as the start of the text in the first cell;
// CellMargins stays plain for the other columns.
void TZCLTreeListNodeViewInfo::Calculate(Integer AWidth, Integer AHeight) {
  inherited::Calculate(AWidth, AHeight);
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLStyleTreeList* style = tree->GetStyle();
  const Integer dpi = tree->GetCurrentDpi();
  const TZCLTreeListGridLines lines = tree->GetOptionsView()->GetNodes()->GetGridLines();
  HorzGridLine = style->HasGridLines() && lines.Contains(tlglHorzontal);
  VertGridLine = style->HasGridLines() && lines.Contains(tlglVertical);
  CellMargins = FirstCellMargins = ScaleMargins(style->GetRowContentOffsets(), dpi);
  const TRect row(0, 0, AWidth, AHeight);
  ExpandButtonRect = TRect();
  // When no top-level node has children the list is flat, and neither indentation nor button space
  // is reserved. Otherwise nodes without children keep the space too, so the texts of one level
  // line up.
  if (FContent->GetHasSubLevels()) {
    FirstCellMargins.Left += Level * IndentWidth();
    ExpandButtonRect = CentredVert(FirstCellMargins.Left, style->GetRowExpandButton()->GetFrameSize(), row);
    FirstCellMargins.Left += ExpandButtonRect.Width() + ScaleByDPI(5, dpi);
  }
  CheckBoxRect = TRect();
  if (tree->GetOptionsView()->GetCheckBoxes()) {
    CheckBoxRect = CentredVert(FirstCellMargins.Left, style->GetCheckMark()->GetFrameSize(), row);
    FirstCellMargins.Left += CheckBoxRect.Width() + ScaleByDPI(5, dpi);
  }
  ImageRect = TRect();
  // Kept so that Initialize can see that the first column has moved or changed its width since
  // this layout.
  FFirstCell = FirstCellRect();
  TCustomImageList* images = tree->GetOptionsView()->GetNodes()->GetImages();
  if (images) {
    const TSize size = GetImageListSize(images, dpi);
    switch (tree->GetOptionsView()->GetNodes()->GetImageAlignment()) {
      case taLeftJustify:
        ImageRect = CentredVert(FirstCellMargins.Left, size, row);
        FirstCellMargins.Left += size.cx + ScaleByDPI(5, dpi);
        break;
      case taRightJustify:
        // Set against the right margin first; the margin then grows by the image and its gap so
        // that the text ends before it.
        ImageRect = CentredVert(FFirstCell.Right - FirstCellMargins.Right - size.cx, size, row);
        FirstCellMargins.Right += size.cx + ScaleByDPI(5, dpi);
        break;
      // A centred image takes no margin away: it shares the middle of the text space with the
      // text.
      case taCenter: {
        const TRect text = Deflate(FFirstCell, FirstCellMargins);
        ImageRect = CentredVert(text.Left + (text.Width() - size.cx) / 2, size, row);
        break;
      }
    }
  }
}

// Measured from the bar's left edge, so the horizontal scroll position cancels out: with the bar
// at -50, a header from 70 to 170 gives a cell from 120 to 220. Without a column the cell is the
// whole row.
TRect TZCLTreeListNodeViewInfo::CellRect(TZCLTreeListColumnViewInfo* Column) {
  if (!Column) return TRect(0, 0, FWidth, FHeight);
  const Integer barLeft = FContent->GetColumnBar()->GetBounds().Left;
  return TRect(Column->GetBounds().Left - barLeft, 0, Column->GetBounds().Right - barLeft, FHeight);
}

TRect TZCLTreeListNodeViewInfo::FirstCellRect() {
  TZCLTreeListColumnBarViewInfo* bar = FContent->GetColumnBar();
  return CellRect(bar->ChildCount() ? bar->GetColumnViewInfo(0) : nullptr);
}

// Switches the shared view info to another node. The geometry is redone only when the level or the
// first cell differs, which spares most rows the work; after other changes, such as new options or
// DPI, Calculate has to be called as CalculateContentLayout does.
void TZCLTreeListNodeViewInfo::Initialize(TObject* AData) {
  inherited::Initialize(AData);
  // Marks the row index as unknown. DoDraw looks it up when the row is really painted, since
  // searching the node list is too much work for mere measuring.
  AbsoluteIndex = -1;
  TZCLTreeListNode* node = GetNode();
  ExpandButtonVisible = node && node->HasChildren();
  const Integer level = node ? node->GetLevel() : 0;
  const TRect first = FirstCellRect();
  if (level != Level || first.Left != FFirstCell.Left || first.Right != FFirstCell.Right) {
    Level = level;
    Calculate(FWidth, FHeight);
  }
}

void TZCLTreeListNodeViewInfo::Initialize(TObject* AData, Integer AHeight) {
  // Set before the other overload runs, because that one may call Calculate with FHeight.
  FHeight = AHeight;
  Initialize(AData);
}

Integer TZCLTreeListNodeViewInfo::CalculateAutoHeight() {
  const TRect offsets = ScaleMargins(GetTreeList()->GetStyle()->GetRowContentOffsets(), GetTreeList()->GetCurrentDpi());
  return MeasureFontHeight(GetTreeList()->GetFont()) + offsets.Top + offsets.Bottom;
}

// The handler sees the height without the grid line; the line's pixel is added afterwards. Without
// a node this gives the stock height that MeasureCells uses for all rows at once.
Integer TZCLTreeListNodeViewInfo::MeasureHeight() {
  Integer height = FContent->GetNodeHeight();
  if (GetNode()) GetTreeList()->DoGetNodeHeight(GetNode(), height);
  return height + (HorzGridLine ? 1 : 0);
}

bool TZCLTreeListNodeViewInfo::IsCheckBoxEnabled() { return GetNode() && GetNode()->GetCheckBoxEnabled(); }

// A selected row gets no focus rectangle. IsFocused comes first because it rules out an empty row,
// for which GetNode would be null.
bool TZCLTreeListNodeViewInfo::HasFocusRect() { return IsFocused() && !GetNode()->GetSelected(); }

// Empty when no column has the focus or the focused one is hidden; GetFocusRect then falls back to
// the whole row.
TRect TZCLTreeListNodeViewInfo::FocusedCellRect() {
  TZCLTreeListSubClass* tree = GetTreeList();
  if (!tree->FocusedColumn) return TRect();
  TZCLTreeListColumnViewInfo* focused = FContent->GetColumnBar()->FindColumnViewInfo(tree->FocusedColumn);
  return focused ? CellRect(focused) : TRect();
}

void TZCLTreeListNodeViewInfo::GetFocusRect(TRect& R) {
  R = FocusedCellRect();
  if (R.IsEmpty()) R = GetBounds();
}

// A row without columns consists of one cell, which counts as the first and so holds the button,
// check box and image.
TRect TZCLTreeListNodeViewInfo::GetCellMargins(TZCLTreeListColumnViewInfo* Column) {
  return !Column || Column->VisibleIndex == 0 ? FirstCellMargins : CellMargins;
}

// The full width the cell needs, margins included; for the first cell that covers indentation,
// button, check box and image. It switches this shared view info to Node, so a caller that was
// working on another node has to initialize again.
Integer TZCLTreeListNodeViewInfo::MeasureCellWidth(TCanvas* Canvas, TZCLTreeListNode* Node, Integer ValueIndex,
                                                   TZCLTreeListColumnViewInfo* Column) {
  Initialize(Node);
  GetTreeList()->PrepareFont(Canvas, -1);
  String text;
  TFontStyles styles = Canvas->GetFont()->GetStyle();
  TAlignment align;
  GetCellText(Node, ValueIndex, Column, text, styles, align);
  Canvas->GetFont()->SetStyle(styles);
  const TRect margins = GetCellMargins(Column);
  return CanvasTextSize(Canvas, text).cx + margins.Left + margins.Right;
}

// Used for both measuring and drawing, so the two agree on the text. Styles goes in and out: the
// caller sets it to the font's present styles and the handler may change them. Align is set here,
// from the column or to the left without one.
void TZCLTreeListNodeViewInfo::GetCellText(TZCLTreeListNode* Node, Integer ValueIndex,
                                           TZCLTreeListColumnViewInfo* Column, String& Text, TFontStyles& Styles,
                                           TAlignment& Align) {
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLTreeListColumn* column = Column ? Column->GetColumn() : nullptr;
  Text = Node->GetValue(ValueIndex);
  Align = column ? column->GetTextAlign() : taLeftJustify;
  if (tree->OnGetNodeCellDisplayText) tree->OnGetNodeCellDisplayText(tree, Node, ValueIndex, Text);
  if (tree->OnGetNodeCellStyle) tree->OnGetNodeCellStyle(tree, Node, column, Styles, Align);
}

void TZCLTreeListNodeViewInfo::DoDraw(TCanvas* Canvas) {
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLStyleTreeList* style = tree->GetStyle();
  TZCLTreeListNode* node = GetNode();
  // Resolves the index that Initialize left open. An empty row has no node to look up and takes
  // the number that DrawEmptyRows put into EmptyRowIndex.
  if (AbsoluteIndex < 0) AbsoluteIndex = node ? FContent->GetAbsoluteVisibleNodes()->IndexOf(node) : EmptyRowIndex;
  const TAlphaColor background = tree->GetNodeBackgroundColor(AbsoluteIndex % 2 != 0, node);
  const TRect row = GetBounds();
  FillRectAlpha(Canvas, row, background, ScaleByDPI(style->GetRowCornerRadius(), tree->GetCurrentDpi()));
  TZCLTreeListColumnBarViewInfo* bar = FContent->GetColumnBar();
  // The focused cell is painted over the row's background, before the grid line and the text, and
  // only while the control has the focus.
  if (node && node == tree->GetFocusedNode() && tree->IsFocused()) {
    const TRect cell = FocusedCellRect();
    if (!cell.IsEmpty()) FillRectAlpha(Canvas, cell, style->GetColor(12)->GetValue(), 0);
  }
  if (HorzGridLine) style->DrawGridline(Canvas, row, mBottom);
  // Empty rows end here: they consist of background and horizontal grid line.
  if (!node) return;
  tree->PrepareFont(Canvas, -1);
  Canvas->GetFont()->SetColor(tree->GetNodeTextColor(node));
  // The handler comes after background, focused cell and grid line, so it replaces the cells but
  // not what lies beneath them.
  bool handled = false;
  if (tree->OnCustomDrawNode) tree->OnCustomDrawNode(tree, Canvas, row, node, handled);
  if (handled) return;
  // Without columns the node's value 0 fills the whole row.
  if (bar->ChildCount() == 0) {
    DoDrawCell(Canvas, row, nullptr, true);
    return;
  }
  for (Integer i = 0; i < bar->ChildCount(); ++i) {
    TZCLTreeListColumnViewInfo* column = bar->GetColumnViewInfo(i);
    const TRect cell = CellRect(column);
    HRGN saved = nullptr;
    // Keeps a cell's text and image from running into the next column. A successful push has to be
    // matched by the pop below; a cell without a clip region is skipped.
    if (!ClipRegionPush(Canvas->GetHandle(), cell, saved)) continue;
    DoDrawCell(Canvas, cell, column, i == 0);
    ClipRegionPop(Canvas->GetHandle(), saved);
    // Drawn after the clip region is restored, and left out where the header has no right border,
    // as in the last column with automatic widths.
    if (VertGridLine && column->Borders.Contains(mRight)) style->DrawGridline(Canvas, cell, mRight);
  }
}

// Draws one cell in two stages that handlers can take over. OnCustomDrawNodeCell gets the full
// cell before the text is known; OnCustomDrawNodeCellValue comes after the button, check box and
// image, with the bounds cut down to the text and the text filled in.
void TZCLTreeListNodeViewInfo::DoDrawCell(TCanvas* Canvas, const TRect& R, TZCLTreeListColumnViewInfo* Column, bool First) {
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLStyleTreeList* style = tree->GetStyle();
  TZCLTreeListNode* node = GetNode();
  TZCLTreeListNodeCustomDrawData data;
  data.Bounds = R;
  data.Column = Column ? Column->GetColumn() : nullptr;
  data.ColumnViewInfo = Column;
  data.Node = node;
  data.NodeViewInfo = this;
  data.ValueIndex = Column ? Column->AbsoluteIndex : 0;
  bool handled = false;
  if (tree->OnCustomDrawNodeCell) tree->OnCustomDrawNodeCell(tree, Canvas, data, handled);
  if (handled) return;
  if (First) {
    if (ExpandButtonVisible && !ExpandButtonRect.IsEmpty())
      style->DrawRowExpandButton(Canvas, ExpandButtonRect, node->GetExpanded(), node->GetSelected());
    style->DrawCheckBox(Canvas, CheckBoxRect,
                        node->GetCheckBoxEnabled() ? tree->CalculateState(node, CheckBoxSubPart()) : bstDisabled,
                        node->GetCheckState());
    if (!ImageRect.IsEmpty())
      DrawImageListItem(Canvas, ImageRect, tree->GetOptionsView()->GetNodes()->GetImages(), node->GetImageIndex());
  }
  data.Bounds = Deflate(R, GetCellMargins(Column));
  // Styles of one cell do not leak into the next.
  const TFontStyles saved = Canvas->GetFont()->GetStyle();
  TFontStyles styles = saved;
  GetCellText(node, data.ValueIndex, Column, data.Text, styles, data.TextAlign);
  Canvas->GetFont()->SetStyle(styles);
  DoDrawCellValue(Canvas, data);
  Canvas->GetFont()->SetStyle(saved);
}

void TZCLTreeListNodeViewInfo::DoDrawCellValue(TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data) {
  TZCLTreeListSubClass* tree = GetTreeList();
  bool handled = false;
  if (tree->OnCustomDrawNodeCellValue) tree->OnCustomDrawNodeCellValue(tree, Canvas, Data, handled);
  if (handled) return;
  TZCLStyleTreeList* style = tree->GetStyle();
  Integer from = 0, to = 0;
  // The found part is highlighted in the focused node alone, and just in the searched column. A
  // negative search column stands for column 0, as it does in PopulateViewItems.
  if (tree->FocusedObject == Data.Node && Data.ValueIndex == std::max(0, tree->GetIncSearchValueIndex()) &&
      tree->GetIncSearch()->GetHighlightBounds(Data.Text, from, to))
    TextDrawHighlighted(Canvas, Data.Text, Data.Bounds, Data.TextAlign, taVerticalCenter, true, from, to,
                        style->GetIncSearchColor(), style->GetIncSearchTextColor());
  else
    TextDraw(Canvas, Data.Text, Data.Bounds, Data.TextAlign, taVerticalCenter, true);
}

// P and the cell rectangles are relative to the row, while Bounds gives the row's place in the
// control. That is why the hint's rectangle is moved by Bounds before it is turned into screen
// coordinates.
void TZCLTreeListNodeViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) {
  TZCLTreeListColumnBarViewInfo* bar = FContent->GetColumnBar();
  TZCLTreeListColumnViewInfo* column = nullptr;
  TRect cell = GetBounds();
  for (Integer i = 0; i < bar->ChildCount(); ++i) {
    TZCLTreeListColumnViewInfo* c = bar->GetColumnViewInfo(i);
    // The right edge is exclusive, so a point on the border of two columns belongs to the right
    // one. A point behind the last column finds none and is treated like the first cell.
    if (const TRect r = CellRect(c); P.X >= r.Left && P.X < r.Right) {
      column = c;
      cell = r;
      break;
    }
  }
  if (column) HitTest->SetHitObjectData(u"ColumnViewInfo", column);
  const bool first = !column || column->VisibleIndex == 0;
  TZCLTreeListNode* node = GetNode();
  const Integer valueIndex = column ? column->AbsoluteIndex : 0;
  // A cell narrower than its measured width is cut off on screen, so the hint offers the whole
  // value over the place of the text.
  if (node && cell.Width() < MeasureCellWidth(MeasureCanvas(), node, valueIndex, column)) {
    HitTest->HintData.Text = node->GetValue(valueIndex);
    TRect screen = Deflate(cell, GetCellMargins(column));
    screen.Offset(Bounds.Left, Bounds.Top);
    HitTest->HintData.ScreenBounds = GetTreeList()->ClientToScreenRect(screen);
    HitTest->HintData.Font = HintFontText(GetTreeList()->GetFont());
  }
  const TRect text = Deflate(cell, GetCellMargins(column));
  // The text is tested first. The margins of the first cell already leave out button, check box
  // and a left or right image, but a centred image lies in the text space and counts as text
  // there. Button and check box are left to the inherited test.
  if (text.Contains(P)) {
    HitTest->SetHitObjectFlag(7, true);
  } else if (first && ImageRect.Contains(P)) {
    HitTest->SetHitObjectFlag(6, true);
  } else if (first) {
    inherited::DoCalculateHitTest(P, Bounds, HitTest);
  }
}

// ---- content --------------------------------------------------------------------------------

TZCLTreeListContentViewInfo::TZCLTreeListContentViewInfo(TZCLCompoundControlSubClass* ASubClass,
                                                         TZCLCompoundControlContentCellList::TCellFactory ACellFactory)
    : TZCLCompoundControlScrollContainerViewInfo(ASubClass),
      FColumnBar(new TZCLTreeListColumnBarViewInfo(ASubClass)),
      FCells(this, ACellFactory),
      FGroupViewInfo(new TZCLTreeListGroupViewInfo(this)),
      FNodeViewInfo(new TZCLTreeListNodeViewInfo(this)),
      FDropTargetViewInfo(new TZCLTreeListDropTargetViewInfo(this)) {}

// Takes ownership and frees the old view info. Cells already in the list still point to the one
// they were added with, so the rows have to be built again after a swap.
void TZCLTreeListContentViewInfo::SetNodeViewInfo(TZCLTreeListNodeViewInfo* Value) {
  if (!Value || Value == FNodeViewInfo) return;
  Free(FNodeViewInfo);
  FNodeViewInfo = Value;
}

// Takes ownership as SetNodeViewInfo does. The new bar builds its own headers when it is first
// calculated.
void TZCLTreeListContentViewInfo::SetColumnBar(TZCLTreeListColumnBarViewInfo* Value) {
  if (!Value || Value == FColumnBar) return;
  Free(FColumnBar);
  FColumnBar = Value;
}

// Takes ownership; as with the node view info, existing header cells refer to the old object until
// the rows are rebuilt.
void TZCLTreeListContentViewInfo::SetGroupViewInfo(TZCLTreeListGroupViewInfo* Value) {
  if (!Value || Value == FGroupViewInfo) return;
  Free(FGroupViewInfo);
  FGroupViewInfo = Value;
}

// The cells go before the node and group view infos, because they point to them.
TZCLTreeListContentViewInfo::~TZCLTreeListContentViewInfo() {
  Free(FDropTargetViewInfo);
  FCells.Clear();
  Free(FNodeViewInfo);
  Free(FGroupViewInfo);
  Free(FColumnBar);
}

// A hidden bar has height 0, and the drawing and hit-test code use just that to decide whether
// there is a bar.
Integer TZCLTreeListContentViewInfo::GetColumnBarHeight() {
  return GetTreeList()->GetOptionsView()->GetColumns()->GetVisible() ? FColumnBar->GetHeight() : 0;
}

// An option of 0 means automatic. The measured height is cached, with -1 for unknown, and
// DoCalculate resets the cache on a size change.
Integer TZCLTreeListContentViewInfo::GetGroupHeight() {
  const Integer height = GetTreeList()->GetOptionsView()->GetGroupHeight();
  if (height != 0) return ScaleByDPI(height, FSubClass->GetCurrentDpi());
  if (FGroupHeightCache < 0) FGroupHeightCache = FGroupViewInfo->CalculateAutoHeight();
  return FGroupHeightCache;
}

// Same rule and cache as GetGroupHeight. The extra pixel of a horizontal grid line is not
// included; MeasureHeight and DrawEmptyRows add it themselves.
Integer TZCLTreeListContentViewInfo::GetNodeHeight() {
  const Integer height = GetTreeList()->GetOptionsView()->GetNodes()->GetHeight();
  if (height != 0) return ScaleByDPI(height, FSubClass->GetCurrentDpi());
  if (FNodeHeightCache < 0) FNodeHeightCache = FNodeViewInfo->CalculateAutoHeight();
  return FNodeHeightCache;
}

TRect TZCLTreeListContentViewInfo::GetColumnBarBounds() {
  TRect r = FClientBounds;
  r.Bottom = r.Top + GetColumnBarHeight();
  // Without automatic widths the bar scrolls sideways with the rows and covers at least the client
  // area: with a client from 0 to 300, content of 500 and a scroll position of 120 it runs from
  // -120 to 380.
  if (!GetTreeList()->GetOptionsView()->GetColumns()->GetAutoWidth()) {
    r.Left -= FViewport.X;
    r.Right = std::max(r.Left + FContentWidth, FClientBounds.Right);
  }
  return r;
}

// Throws the row list away and builds it from the tree again. Both lists are refilled together:
// the cells hold headers and nodes, FAbsoluteVisibleNodes the nodes alone.
void TZCLTreeListContentViewInfo::RecreateSubCells() {
  inherited::RecreateSubCells();
  FCells.Clear();
  FAbsoluteVisibleNodes.Clear();
  FCells.SetCapacity(10240);
  FAbsoluteVisibleNodes.SetCapacity(10240);
  // Reset so that the first group found gets its header even if it was also the last one of the
  // previous build.
  FCurrentGroup = nullptr;
  PopulateViewItems(GetTreeList()->GetRootNode());
  // Looking at the top level is enough, because deeper levels cannot exist without a top-level
  // node that has children. Nodes hidden by the filter or by a collapsed group count too.
  FHasSubLevels = false;
  if (TZCLTreeListNodeList* top = GetTreeList()->GetRootNode()->GetChildrenList())
    for (TZCLTreeListNode* node : *top)
      if (node->HasChildren()) {
        FHasSubLevels = true;
        break;
      }
}

// Adds the rows depth first: a node, then its children if it is expanded. A group header is added
// where the group changes between neighbouring top-level nodes, so these have to be ordered by
// group: A, A, B gives two headers, but A, B, A would give three.
void TZCLTreeListContentViewInfo::PopulateViewItems(TZCLTreeListNode* Parent) {
  TZCLTreeListNodeList* children = Parent->GetChildrenList();
  if (!children) return;
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLIncrementalSearch* search = tree->GetIncSearch();
  const bool filtering = tree->GetOptionsBehavior()->GetIncSearchMode() == ismFilter && search->Active();
  const Integer column = std::max(0, tree->GetIncSearchValueIndex());
  // A node passes when its own text or that of a descendant matches, which keeps the path to a
  // match visible. The expanded state is not changed, so a match under a collapsed node shows as
  // that node alone. A std::function is used because the lambda calls itself.
  std::function<bool(TZCLTreeListNode*)> passes = [&](TZCLTreeListNode* node) {
    // The plain string node's text is read in place: a copy per row and key costs more than the test.
    if (node->ClassType() == TZCLTreeListStringNode::StaticClass()
            ? search->Contains(static_cast<TZCLTreeListStringNode*>(node)->GetStoredValue(column))
            : search->Contains(node->GetValue(column)))
      return true;
    if (TZCLTreeListNodeList* list = node->GetChildrenList())
      for (TZCLTreeListNode* child : *list)
        if (passes(child)) return true;
    return false;
  };
  const bool allowCollapse = tree->GetOptionsBehavior()->GetGroupsAllowCollapse();
  for (TZCLTreeListNode* child : *children) {
    if (filtering && !passes(child)) continue;
    // Headers belong to the top level; deeper nodes never open one. The header is added even when
    // its group is collapsed, so that it can be opened again.
    if (child->GetGroup() != FCurrentGroup && Parent == tree->GetRootNode()) {
      FCurrentGroup = child->GetGroup();
      if (FCurrentGroup) FCells.Add(FCurrentGroup, FGroupViewInfo);
    }
    // When groups may not be collapsed their state is ignored, so nodes of a group that was
    // collapsed earlier do not stay hidden without a button to reach them.
    if (!child->GetGroup() || child->GetGroup()->GetExpanded() || !allowCollapse) {
      FAbsoluteVisibleNodes.Add(child);
      FCells.Add(child, FNodeViewInfo);
      if (child->GetExpanded()) PopulateViewItems(child);
    }
  }
}

// Stacks the cells: each Top is the sum of the heights before it, in content coordinates. A header
// of 24 followed by rows of 20 gives tops of 0, 24 and 44. The exact class is compared because a
// descendant may measure its rows in its own way.
void TZCLTreeListContentViewInfo::MeasureCells() {
  // The stock node rows are all of one height, unless a handler changes single rows: measured
  // once, not once per row.
  const Integer nodeHeight =
      FNodeViewInfo->ClassType() == TZCLTreeListNodeViewInfo::StaticClass() && !GetTreeList()->OnGetNodeHeight
          ? FNodeViewInfo->MeasureHeight()
          : -1;
  Integer top = 0;
  for (Integer i = 0; i < FCells.GetCount(); ++i) {
    TZCLCompoundControlBaseContentCell* cell = FCells[i];
    cell->Top = top;
    if (cell->GetViewInfo() == FGroupViewInfo)
      cell->Height = GetGroupHeight();
    else if (nodeHeight >= 0 && cell->GetViewInfo() == FNodeViewInfo)
      cell->Height = nodeHeight;
    else
      cell->Height = cell->MeasureHeight();
    top += cell->Height;
  }
}

void TZCLTreeListContentViewInfo::CalculateSubCells(TZCLCompoundControlChanges Changes) {
  inherited::CalculateSubCells(Changes);
  // ChangeSize is added so that the headers are placed again on every pass, whatever the original
  // change was.
  FColumnBar->Calculate(GetColumnBarBounds(), Changes | ChangeSize);
  FViewItemsArea = FClientBounds;
  FViewItemsArea.Top += GetColumnBarHeight();
}

// The steps build on one another: the width of the content, the row geometry for that width, the
// height of the cells, the scrollable size, and last the parts that depend on all of these.
void TZCLTreeListContentViewInfo::CalculateContentLayout() {
  TZCLTreeListSubClass* tree = GetTreeList();
  Integer width;
  // Without columns nothing gives a width, so with automatic best fit the widest row decides,
  // measured by value 0.
  if (FColumnBar->ChildCount() == 0 && tree->GetOptionsBehavior()->GetAutoBestFit()) {
    width = 0;
    for (TZCLTreeListNode* node : FAbsoluteVisibleNodes)
      width = std::max(width, FNodeViewInfo->MeasureCellWidth(MeasureCanvas(), node, 0, nullptr));
  } else {
    width = FColumnBar->GetColumnsWidth();
  }
  FContentWidth = std::max(FViewItemsArea.Width(), width);
  // Measuring may have left the view info on some node. Clearing it puts the geometry back to
  // level 0 and lets MeasureCells take the stock height without asking for a particular node.
  FNodeViewInfo->Initialize(nullptr);
  FNodeViewInfo->Calculate(FContentWidth, GetNodeHeight());
  FGroupViewInfo->Calculate(FContentWidth, GetGroupHeight());
  // While measuring is locked the cells keep the tops and heights they have.
  if (MeasureLockCount == 0) MeasureCells();
  const Integer contentHeight =
      FCells.GetCount() ? FCells[FCells.GetCount() - 1]->Top + FCells[FCells.GetCount() - 1]->Height : 0;
  // The column bar is part of the scrolled height, so the viewport's limits match the rows' area.
  FContentSize = TSize(width > FViewItemsArea.Width() ? width : 0, contentHeight + GetColumnBarHeight());
  // Placed a second time because the right edge of the bar depends on FContentWidth, which was not
  // known when CalculateSubCells placed it.
  FColumnBar->Calculate(GetColumnBarBounds(), ChangeSize);
  FCells.UpdateVisibleBounds();
  FDropTargetViewInfo->Calculate();
}

void TZCLTreeListContentViewInfo::DoCalculate(TZCLCompoundControlChanges Changes) {
  // Font, DPI or style may have changed with the size, so the three automatic heights are
  // forgotten before the inherited pass asks for them.
  if (Changes & ChangeSize) FGroupHeightCache = FNodeHeightCache = FColumnBar->MeasuredHeight = -1;
  inherited::DoCalculate(Changes);
  if (Changes & ChangeLayout) FCells.UpdateVisibleBounds();
}

bool TZCLTreeListContentViewInfo::GetScrollParams(TScrollBarKind Kind, TZCLCompoundControlScrollInfo& Info) {
  const bool result = inherited::GetScrollParams(Kind, Info);
  // One vertical scroll step is one stock row.
  if (Kind == sbVertical) Info.LineSize = GetNodeHeight();
  return result;
}

void TZCLTreeListContentViewInfo::UpdateScrollBars() {
  inherited::UpdateScrollBars();
  // This runs in a pass that laid the bar out already (CalculateSubCells); only a viewport moved
  // sideways or a client area the scroll bars changed moves it since.
  const TRect bar = GetColumnBarBounds();
  if (bar != FColumnBar->GetBounds()) FColumnBar->Calculate(bar, ChangeLayout);
  FCells.UpdateVisibleBounds();
}

bool TZCLTreeListContentViewInfo::CalculateHitTest(TZCLHitTestInfo* HitTest) { return inherited::CalculateHitTest(HitTest); }

void TZCLTreeListContentViewInfo::DoCalculateHitTest(TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(HitTest);
  // The bar is tested first. Rows count only inside the area below it, so a row that has scrolled
  // up behind the bar cannot be hit through a header.
  if (GetColumnBarHeight() > 0 && FColumnBar->CalculateHitTest(HitTest)) return;
  if (FViewItemsArea.Contains(HitTest->HitPoint)) FCells.CalculateHitTest(HitTest);
}

// The order is the stacking: rows, then empty rows, the selection rectangle and the drop marker on
// top. The clip region keeps a half-scrolled first row from painting over the column bar.
void TZCLTreeListContentViewInfo::DrawContent(TCanvas* Canvas) {
  if (GetColumnBarHeight() > 0) FColumnBar->Draw(Canvas);
  HRGN saved = nullptr;
  if (!ClipRegionPush(Canvas->GetHandle(), FViewItemsArea, saved)) return;
  FCells.Draw(Canvas);
  DrawEmptyRows(Canvas);
  DrawSelectionRect(Canvas);
  FDropTargetViewInfo->Draw(Canvas);
  ClipRegionPop(Canvas->GetHandle(), saved);
}

// The selection rectangle is kept in content coordinates so that it stays with its rows during
// scrolling; this shifts it to its place on screen. The const_cast is needed because
// GetViewItemsOrigin is not a const method.
TRect TZCLTreeListContentViewInfo::ContentToClient(const TRect& R) const {
  TRect result = R;
  const TPoint origin = const_cast<TZCLTreeListContentViewInfo*>(this)->GetViewItemsOrigin();
  result.Offset(origin.X, origin.Y);
  return result;
}

void TZCLTreeListContentViewInfo::DrawSelectionRect(TCanvas* Canvas) {
  ::DrawSelectionRect(Canvas, ContentToClient(FSelectionRect), GetTreeList()->GetStyle()->GetColor(7)->GetValue());
}

void TZCLTreeListContentViewInfo::SetSelectionRect(const TRect& R) {
  if (R == FSelectionRect) return;
  // The old place is repainted before the field changes, the new one after, since both conversions
  // read the position at the time of the call.
  if (!FSelectionRect.IsEmpty()) FSubClass->InvalidateRect(ContentToClient(FSelectionRect));
  FSelectionRect = R;
  if (!FSelectionRect.IsEmpty()) FSubClass->InvalidateRect(ContentToClient(FSelectionRect));
}

// Does nothing for null or for an object without a cell, such as a node under a collapsed parent.
void TZCLTreeListContentViewInfo::InvalidateRow(TObject* Object) {
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  if (Object && FCells.Find(Object, cell)) FSubClass->InvalidateRect(cell->AbsoluteBounds());
}

// Finds the node row nearest to P: with a negative Direction by tops at or above it, otherwise by
// bottoms at or below it. For rows 0 to 20 and 20 to 40 and P.Y = 25 both directions give the
// second row, with distances of 5 and 15. Group headers are passed over; null means there is no
// row on that side.
TZCLTreeListNode* TZCLTreeListContentViewInfo::FindNearestNode(const TPoint& P, Integer Direction) {
  TZCLTreeListNode* result = nullptr;
  Integer best = INT32_MAX;
  for (Integer i = 0; i < FCells.GetCount(); ++i) {
    TZCLCompoundControlBaseContentCell* cell = FCells[i];
    if (cell->GetViewInfo() != FNodeViewInfo || !cell->GetData()) continue;
    const TRect row = cell->AbsoluteBounds();
    const Integer distance = Direction < 0 ? P.Y - row.Top : row.Bottom - P.Y;
    if (distance >= 0 && distance < best) {
      best = distance;
      result = static_cast<TZCLTreeListNode*>(cell->GetData());
    }
  }
  return result;
}

// ---- drop-target marker ---------------------------------------------------------------------

Integer TZCLTreeListDropTargetViewInfo::GetThickness() { return ScaleByDPI(3, FOwner->GetTreeList()->GetCurrentDpi()); }

// Repaints the old marker, then the new one. Target and mode have to be stored before Calculate,
// which derives the bounds from them.
void TZCLTreeListDropTargetViewInfo::SetTarget(TObject* Target, TZCLTreeListDropTargetInsertMode Mode) {
  if (Target == FTarget && Mode == InsertMode) return;
  if (!Bounds.IsEmpty()) FOwner->GetTreeList()->InvalidateRect(Bounds);
  FTarget = Target;
  InsertMode = Mode;
  Calculate();
  if (!Bounds.IsEmpty()) FOwner->GetTreeList()->InvalidateRect(Bounds);
}

void TZCLTreeListDropTargetViewInfo::Calculate() {
  // Starting empty makes the marker disappear when there is no target or its row is not in the
  // list; Draw and SetTarget both test for empty.
  Bounds = TRect();
  TZCLCompoundControlContentCellList* cells = FOwner->GetCells();
  TZCLCompoundControlBaseContentCell* own = nullptr;
  if (!FTarget || !cells->Find(FTarget, own)) return;
  // After an expanded group or node the line goes below its last row: the rows of a group run
  // to the next group row, the rows of a node's subtree while the level is deeper.
  TZCLCompoundControlBaseContentCell* last = own;
  if (InsertMode == dtimAfter) {
    Integer index = 0;
    while (index < cells->GetCount() && (*cells)[index] != own) ++index;
    const bool group = own->GetViewInfo() == FOwner->GetGroupViewInfo();
    const Integer level = group ? -1 : static_cast<TZCLTreeListNode*>(FTarget)->GetLevel();
    for (Integer i = index + 1; i < cells->GetCount(); ++i) {
      TZCLCompoundControlBaseContentCell* next = (*cells)[i];
      if (next->GetViewInfo() != FOwner->GetNodeViewInfo() || !next->GetData()) break;
      // For a target on level 1 followed by rows of levels 2, 3 and 1, the loop stops at the last
      // of these and the line goes below the level 3 row.
      if (!group && static_cast<TZCLTreeListNode*>(next->GetData())->GetLevel() <= level) break;
      last = next;
    }
  }
  const TRect ownRow = own->AbsoluteBounds();
  TRect r(ownRow.Left, last->AbsoluteBounds().Top, ownRow.Right, last->AbsoluteBounds().Bottom);
  if (own->GetViewInfo() == FOwner->GetNodeViewInfo()) {
    TZCLTreeListNodeViewInfo* node = FOwner->GetNodeViewInfo();
    // The shared view info has to be set to the target first, so that the check box and button
    // rectangles read below belong to the target's level.
    node->Initialize(FTarget, own->Height);
    // Where the check box sits, or would sit: past the indentation and the expand button.
    const Integer dpi = FOwner->GetTreeList()->GetCurrentDpi();
    Integer column = ScaleByDPI(FOwner->GetTreeList()->GetStyle()->GetRowContentOffsets().Left, dpi);
    if (!node->CheckBoxRect.IsEmpty())
      column = node->CheckBoxRect.Left;
    else if (!node->ExpandButtonRect.IsEmpty())
      column = node->ExpandButtonRect.Right + ScaleByDPI(5, dpi);
    r.Left += column;
  }
  SetBounds(r);
}

// Turns the target's rectangle into the marker for the insert mode. A line is centred on its edge:
// a thickness of 3 at Y = 100 covers 99 to 102.
void TZCLTreeListDropTargetViewInfo::SetBounds(const TRect& R) {
  const Integer thickness = GetThickness();
  const auto line = [&](Integer Left, Integer Y) {
    return TRect(Left, Y - thickness / 2, R.Right, Y - thickness / 2 + thickness);
  };
  switch (InsertMode) {
    case dtimBefore:
      Bounds = line(R.Left, R.Top);
      break;
    case dtimAfter:
      Bounds = line(R.Left, R.Bottom);
      break;
    case dtimInto:
      // Dropping into a node is shown below its row and four indentations further in, which sets
      // it apart from the line for dropping after it.
      Bounds = line(R.Left + 4 * FOwner->GetNodeViewInfo()->IndentWidth(), R.Bottom);
      break;
    case dtimOver:
      Bounds = R;
      break;
  }
}

void TZCLTreeListDropTargetViewInfo::Draw(TCanvas* Canvas) {
  if (Bounds.IsEmpty()) return;
  const TColor color = FOwner->GetTreeList()->GetStyle()->GetColor(21)->GetAsColor();
  // Dropping over a row draws a frame around it, since a filled rectangle would hide the row
  // itself.
  if (InsertMode == dtimOver)
    DrawFrame(Canvas, Bounds, color, GetThickness());
  else
    FillRectColor(Canvas, Bounds, color);
}

// Fills the space below the last row with rows that have no node, down to the end of the area.
void TZCLTreeListContentViewInfo::DrawEmptyRows(TCanvas* Canvas) {
  const TPoint origin = GetViewItemsOrigin();
  Integer top = FCells.GetCount() ? FCells[FCells.GetCount() - 1]->AbsoluteBounds().Bottom : origin.Y;
  Integer index = FAbsoluteVisibleNodes.GetCount();
  const Integer height = GetNodeHeight() + (FNodeViewInfo->HorzGridLine ? 1 : 0);
  // The loop moves on by this height, so with 0 or less it would not end.
  if (height <= 0) return;
  for (; top < FViewItemsArea.Bottom; top += height, ++index) {
    const TRect row(origin.X, top, origin.X + FContentWidth, top + height);
    // Rows outside the region to be painted are skipped, but the loop still advances top and
    // index, so the colours of the later ones do not depend on what is repainted.
    if (!IsRectVisible(Canvas, row)) continue;
    // Empty rows continue the even and odd colours of the rows above.
    FNodeViewInfo->EmptyRowIndex = index;
    FNodeViewInfo->Draw(Canvas, nullptr, row);
  }
}

// A last row that is cut off is scrolled fully into view first: with its bottom at 310 and the
// area ending at 300 the step is 10. The result is 0 at the end of the list or when it has no
// rows.
Integer TZCLTreeListContentViewInfo::GetScrollLineDownDelta() {
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  if (!FCells.GetCell(FCells.LastVisible, cell)) return 0;
  const Integer below = cell->AbsoluteBounds().Bottom - FViewItemsArea.Bottom;
  if (below > 0) return below;
  // Flush with the bottom: the next line is the whole row after it.
  return FCells.GetCell(FCells.LastVisible + 1, cell) ? cell->Height : 0;
}

// The mirror image for the top edge: a first row starting at 14 under an area that begins at 24
// gives a step of 10, and a flush one gives the height of the row before it.
Integer TZCLTreeListContentViewInfo::GetScrollLineUpDelta() {
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  if (!FCells.GetCell(FCells.FirstVisible, cell)) return 0;
  const Integer above = FViewItemsArea.Top - cell->AbsoluteBounds().Top;
  if (above > 0) return above;
  return FCells.GetCell(FCells.FirstVisible - 1, cell) ? cell->Height : 0;
}

void TZCLTreeListContentViewInfo::ScrollByLines(Integer Count, bool Up) {
  for (Integer i = 0; i < Count; ++i) {
    // Rows can differ in height, so the lines are taken one by one. The visible range is updated
    // after each step because the next delta is read from the first or last visible cell.
    SetViewportY(Up ? FViewport.Y - GetScrollLineUpDelta() : FViewport.Y + GetScrollLineDownDelta());
    FCells.UpdateVisibleBounds();
  }
}

namespace {
// The scroll that brings [Start, End) into [ViewStart, ViewEnd).
Integer ScrollDeltaOf(Integer Start, Integer End, Integer ViewStart, Integer ViewEnd, Integer Mode) {
  // Mode 1 puts the start at the top. Mode 2 centres: an item from 130 to 150 in a view from 0 to
  // 100 gives 140 - 50 = 90, and one that does not fit with room to spare goes to the top. Other
  // modes scroll as little as needed, 50 in this example.
  if (Mode == 1) return Start - ViewStart;
  if (Mode == 2) {
    if (End - Start < ViewEnd - ViewStart) return (Start + End) / 2 - (ViewStart + ViewEnd) / 2;
    return Start - ViewStart;
  }
  if (Start < ViewStart) return Start - ViewStart;
  if (End <= ViewEnd) return 0;
  // For an item longer than the view the smaller step wins, so its start stays visible: 50 to 200
  // in a view of 0 to 100 scrolls by 50 and not by 100.
  return std::min(End - ViewEnd, Start - ViewStart);
}
}  // namespace

// The distance to add to the scroll position, which is zero for an object without a cell. Mode
// applies to the vertical direction; a column is brought in sideways by the smallest step, and a
// hidden column or none leaves X at 0.
TPoint TZCLTreeListContentViewInfo::CalculateScrollToDelta(TObject* Object, Integer Mode, TZCLTreeListColumn* Column) {
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  if (!FCells.Find(Object, cell)) return TPoint(0, 0);
  const TRect row = cell->AbsoluteBounds();
  TPoint result(0, ScrollDeltaOf(row.Top, row.Bottom, FViewItemsArea.Top, FViewItemsArea.Bottom, Mode));
  if (TZCLTreeListColumnViewInfo* column = Column ? FColumnBar->FindColumnViewInfo(Column) : nullptr)
    result.X = ScrollDeltaOf(column->GetBounds().Left, column->GetBounds().Right, FViewItemsArea.Left,
                             FViewItemsArea.Right, 0);
  return result;
}

void RegisterTreeListViewInfoClasses() { RegisterPropertiesLazily<TZCLStyleTreeList>(); }
