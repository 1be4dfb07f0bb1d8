/*
 * Lays out and runs a tree list whose nodes appear either as full-width rows or as cards flowing
 * in a grid. Two free functions do the geometry on plain cell records: one places the cells, the
 * other finds the target of an arrow key. The content view info feeds them from its cells and
 * stores the resulting positions back. One node view info is shared by the cards and recalculates
 * its rectangles before each drawing or hit test. Hit tests leave a hyperlink or remove-button
 * object in the hit-test info, which the engine's click handler then acts on. The engine replaces
 * the base class's options and style with its own and checks the class of the nodes it creates.
 */
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.CardView.h"

#include <algorithm>

#include "os/OS.Input.h"
#include "rtl/RTL.Format.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {
// Value is in pixels at 96 DPI. The integer division drops fractions: 5 at 144 DPI gives 7, not
// 7.5.
Integer Scaled(Integer Value, Integer Dpi) { return Value * Dpi / 96; }
}  // namespace

// Writes Bounds into each cell, in the order given, and returns the extent of the whole. Rows are
// simply stacked; cards fill a line from the left and wrap when the next one would cross
// ContentWidth. With cards 100 wide, spacing 10 and a content width of 320, cards start at 0, 110
// and 220; the third ends exactly at 320 and still fits, the fourth starts a new line. Group cells
// need their Height filled in beforehand.
TSize CardViewLayout(std::vector<TZEPHCardViewCell>& Cells, const TZEPHCardViewOptions& Options, Integer CardHeight,
                     Integer ContentWidth, Integer Dpi) {
  if (!Options.IsCardForm()) {
    Integer y = 0;
    for (TZEPHCardViewCell& cell : Cells) {
      const Integer h = cell.IsGroup ? cell.Height : CardHeight;
      cell.Bounds = TRect(0, y, ContentWidth, y + h);
      y += h;
    }
    return TSize(ContentWidth, y);
  }
  const Integer w = Scaled(Options.GetCellWidth(), Dpi);
  const Integer h = CardHeight;
  const Integer sh = Scaled(Options.GetCellSpacingHorz(), Dpi);
  const Integer sv = Scaled(Options.GetCellSpacingVert(), Dpi);
  // The extent starts at the size of one card, so the card form reports at least that much even
  // without cells.
  Integer x = 0, y = 0, right = w, bottom = h;
  bool rowHasCards = false;
  for (TZEPHCardViewCell& cell : Cells) {
    if (cell.IsGroup) {
      // y stays at the top of the open line until the line is left, so only a line that holds
      // cards has to be stepped over. A group that comes first or directly after another group
      // therefore leaves no blank line above it.
      if (rowHasCards) y += h + sv;
      // A group gets no width here; MeasureCells stores 0 for it, which makes the cell fall back
      // to the inherited bounds.
      cell.Bounds = TRect(0, y, 0, y + cell.Height);
      y += cell.Height + sv;
      x = 0;
      rowHasCards = false;
      bottom = std::max(bottom, cell.Bounds.Bottom);
      continue;
    }
    // The first card of a line is placed even when it is wider than ContentWidth. Without the
    // rowHasCards test a narrow view would wrap before the first card as well and start with an
    // empty line.
    if (rowHasCards && x + w > ContentWidth) {
      x = 0;
      y += h + sv;
    }
    cell.Bounds = TRect(x, y, x + w, y + h);
    right = std::max(right, x + w);
    bottom = std::max(bottom, y + h);
    x += w + sh;
    rowHasCards = true;
  }
  return TSize(right, bottom);
}

// Returns the index to focus for an arrow key, or Focused itself when there is nowhere to go, the
// index is out of range or the key is another one. Rows are recognised by equal Bounds.Top alone,
// so the cells must come in layout order.
Integer CardViewNavigate(const std::vector<TZEPHCardViewCell>& Cells, Integer Focused, Word Key) {
  const Integer count = static_cast<Integer>(Cells.size());
  if (Focused < 0 || Focused >= count) return Focused;
  const TRect& from = Cells[Focused].Bounds;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: {
      const Integer next = Focused + (Key == VK_RIGHT ? 1 : -1);
      // The neighbour must have the same top, so the focus stops at the ends of a line instead of
      // running on into the next one.
      return next >= 0 && next < count && Cells[next].Bounds.Top == from.Top ? next : Focused;
    }
    case VK_UP:
    case VK_DOWN: {
      const Integer step = Key == VK_DOWN ? 1 : -1;
      Integer i = Focused + step;
      // The adjacent row: the first cell with another top.
      while (i >= 0 && i < count && Cells[i].Bounds.Top == from.Top) i += step;
      if (i < 0 || i >= count) return Focused;
      const Integer rowTop = Cells[i].Bounds.Top;
      Integer last = i;
      // Walks the adjacent row away from the starting cell, looking for the same left edge, and
      // otherwise takes the last cell walked. With five cards in three columns, Down from index 2
      // walks 3 and 4, finds no third column and returns 4.
      for (; i >= 0 && i < count && Cells[i].Bounds.Top == rowTop; i += step) {
        if (Cells[i].Bounds.Left == from.Left) return i;
        last = i;
      }
      return last;
    }
    default:
      return Focused;
  }
}

// ---- options ----------------------------------------------------------------------------------

TZEPHCardViewOptionsView::TZEPHCardViewOptionsView(IZCLTreeListOptionsListener* AListener)
    : TZCLTreeListOptionsView(AListener), FGlyphSize(Create<TZCLSize>()) {
  // OnChange is attached last, so setting up the default does not call GlyphSizeChanged on a
  // half-built object.
  FGlyphSize->SetDefaultValue(TSize(16, 16));
  FGlyphSize->Reset();
  FGlyphSize->OnChange = {this, &TZEPHCardViewOptionsView::GlyphSizeChanged};
}

TZEPHCardViewOptionsView::~TZEPHCardViewOptionsView() { Free(FGlyphSize); }

// Layout changes from the setters and from DoAssign end here. Equal values return early, so
// listeners hear of a size change only when one of the four numbers really differs.
void TZEPHCardViewOptionsView::ChangeLayout(TZEPHCardViewOptions Next) {
  if (Next.GetCellWidth() == FLayout.GetCellWidth() && Next.GetPadding() == FLayout.GetPadding() &&
      Next.GetCellSpacingHorz() == FLayout.GetCellSpacingHorz() &&
      Next.GetCellSpacingVert() == FLayout.GetCellSpacingVert())
    return;
  FLayout = Next;
  Changed(KindSize);
}

// The setter runs on a copy, which leaves FLayout with the old values for ChangeLayout to compare
// against.
void TZEPHCardViewOptionsView::SetLayoutValue(void (TZEPHCardViewOptions::*Setter)(Integer), Integer Value) {
  TZEPHCardViewOptions next = FLayout;
  (next.*Setter)(Value);
  ChangeLayout(next);
}

// Takes over the values only; the view keeps the size object it created, with its change handler
// attached.
void TZEPHCardViewOptionsView::SetGlyphSize(TZCLSize* Value) { FGlyphSize->Assign(Value); }

// A source of another class contributes only what the inherited method copies.
void TZEPHCardViewOptionsView::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  auto* s = dynamic_cast<TZEPHCardViewOptionsView*>(Source);
  if (!s) return;
  SetCaption(s->FCaption);
  // The four layout numbers go over together and so raise at most one size change.
  ChangeLayout(s->FLayout);
  FGlyphFrame = s->FGlyphFrame;
  SetGlyphSize(s->FGlyphSize);
}

// The defaults given here have to agree with the initial values of the fields. GlyphSize is an
// object and has none here; its 16 x 16 is set in the constructor.
void TZEPHCardViewOptionsView::DeclareProperties(TClassDeclaration<TZEPHCardViewOptionsView>& D) {
  using C = TZEPHCardViewOptionsView;
  D.Property(u"Caption", &C::GetCaption, &C::SetCaption).Default(true);
  D.Property(u"CellSpacingHorz", &C::GetCellSpacingHorz, &C::SetCellSpacingHorz).Default(0);
  D.Property(u"CellSpacingVert", &C::GetCellSpacingVert, &C::SetCellSpacingVert).Default(0);
  D.Property(u"CellWidth", &C::GetCellWidth, &C::SetCellWidth).Default(0);
  D.Property(u"GlyphFrame", &C::GetGlyphFrame, &C::SetGlyphFrame).Default(false);
  D.Property(u"GlyphSize", &C::GetGlyphSize, &C::SetGlyphSize);
  D.Property(u"Padding", &C::GetPadding, &C::SetPadding).Default(5);
}

// ---- items and texts --------------------------------------------------------------------------

TZEPHCardViewItem::TZEPHCardViewItem(IZCLTreeList* ATreeList)
    : TZCLTreeListStringNode(ATreeList), FImage(Create<TZCLImage>()) {}

// The image is created with the item and belongs to it.
TZEPHCardViewItem::~TZEPHCardViewItem() { Free(FImage); }

// The colour is read from the font at the time of the call, which is how the different colours
// DoDraw sets for the line and for the description take effect. The application's colour schema is
// then applied to it.
TColor TZEPHCardViewSubClassFormattedText::GetDefaultTextColor() {
  TColor color = GetFont()->GetColor();
  TZCLColors::ApplyColorSchemaToColor(color, TZCLApplication::GetColorSchema());
  return color;
}

// ---- node view info ---------------------------------------------------------------------------

namespace {
// Keeps Left and centres Size in the height of In: a height of 16 in an area of 40 starts 12 below
// its top. A Size taller than In sticks out above and below.
TRect CentredVert(Integer Left, const TSize& Size, const TRect& In) {
  const Integer top = In.Top + (In.Height() - Size.cy) / 2;
  return TRect(Left, top, Left + Size.cx, top + Size.cy);
}

// Text colour moved towards the background by Alpha of 255.
TColor Blend(TColor Text, TColor Background, Integer Alpha) {
  // Both colours are turned into plain RGB values first, as system colours cannot be split into
  // channels.
  const TColor t = ColorToRGB(Text), b = ColorToRGB(Background);
  TColor result = 0;
  for (Integer shift = 0; shift < 24; shift += 8) {
    const Integer from = (t >> shift) & 0xFF, to = (b >> shift) & 0xFF;
    // Each channel is moved on its own and may go either way: from 200 towards 100 with Alpha 100
    // the step is -39, giving 161. Alpha 0 keeps the text colour, 255 gives the background.
    result |= TColor((from + (to - from) * Alpha / 255) & 0xFF) << shift;
  }
  return result;
}

// Handed to the base content view info as its cell factory, so that the cells carry the Left and
// Width the card form needs.
TZCLCompoundControlBaseContentCell* MakeCell(TObject* Data, TZCLCompoundControlBaseContentCellViewInfo* ViewInfo) {
  return new TZEPHCardViewSubClassContentCell(Data, ViewInfo);
}
}  // namespace

// Both text layouts are created on the same FFont, so whatever is set on that font applies to the
// next one prepared or drawn.
TZEPHCardViewSubClassNodeViewInfo::TZEPHCardViewSubClassNodeViewInfo(TZCLTreeListContentViewInfo* AOwner)
    : TZCLTreeListNodeViewInfo(AOwner),
      FFont(Create<TFont>()),
      FLine(Create<TZEPHCardViewSubClassFormattedText>(FFont)),
      FDescription(Create<TZEPHCardViewSubClassFormattedText>(FFont)),
      FHyperlinkHit(Create<TZEPHCardViewHyperlink>()) {}

// The layouts go before the font they were created on.
TZEPHCardViewSubClassNodeViewInfo::~TZEPHCardViewSubClassNodeViewInfo() {
  Free(FHyperlinkHit);
  Free(FDescription);
  Free(FLine);
  Free(FFont);
}

TZEPHCardViewSubClass* TZEPHCardViewSubClassNodeViewInfo::GetCardView() const {
  return static_cast<TZEPHCardViewSubClass*>(GetTreeList());
}

void TZEPHCardViewSubClassNodeViewInfo::Calculate(Integer AWidth, Integer AHeight) {
  inherited::Calculate(AWidth, AHeight);
  // Cards have no separator lines.
  if (GetCardView()->GetCardOptions()->GetLayout().IsCardForm()) HorzGridLine = VertGridLine = false;
}

// Cuts the areas of a card out of one shrinking rectangle, so the order of the steps decides the
// arrangement: check box, glyph, remove button, caption, first line, and the description in what
// is left. Drawing and hit testing both start with this call and thus agree on the areas. The
// rectangles are relative to the cell, which is why the hit test offsets them before converting to
// the screen.
void TZEPHCardViewSubClassNodeViewInfo::CalculateCard() {
  TZEPHCardViewSubClass* view = GetCardView();
  TZEPHCardViewOptionsView* options = view->GetCardOptions();
  const Integer dpi = view->GetCurrentDpi();
  const bool cards = options->GetLayout().IsCardForm();
  const Integer padding = ScaleByDPI(options->GetPadding(), dpi);
  TRect content = GetBounds();
  content.Inflate(-padding, -padding);
  // Each optional area is emptied before its option is checked, since this object is reused and an
  // empty rectangle is how the callers tell that a part is absent. The expand button stays empty
  // in both forms.
  ExpandButtonRect = CheckBoxRect = TRect();
  if (options->GetCheckBoxes()) {
    CheckBoxRect = CentredVert(content.Left, view->GetStyle()->GetCheckMark()->GetFrameSize(), content);
    content.Left = CheckBoxRect.Right + ScaleByDPI(5, dpi);
  }
  FrameRect = ImageRect = TRect();
  if (!options->GetGlyphSize()->IsEmpty()) {
    // The frame takes 2 pixels on each side at any DPI, while the glyph scales. A 16 pixel glyph
    // needs 20 pixels at 96 DPI and 36 at 192 DPI.
    const Integer frame = options->GetGlyphFrame() ? 2 : 0;
    const TSize size(ScaleByDPI(options->GetGlyphSize()->GetWidth(), dpi) + 2 * frame,
                     ScaleByDPI(options->GetGlyphSize()->GetHeight(), dpi) + 2 * frame);
    // In a card the glyph stands above the texts and uses up height; in a row it stands beside
    // them and uses up width.
    if (cards) {
      FrameRect = TRect(content.Left, content.Top, content.Left + size.cx, content.Top + size.cy);
      content.Top = FrameRect.Bottom + ScaleByDPI(2, dpi);
    } else {
      FrameRect = CentredVert(content.Left, size, content);
      content.Left = FrameRect.Right + ScaleByDPI(5, dpi);
    }
    ImageRect = FrameRect;
    ImageRect.Inflate(-frame, -frame);
  }
  RemoveButtonRect = TRect();
  if (view->GetOptionsBehavior()->GetDeleting()) {
    const Integer side = ScaleByDPI(16, dpi);
    // By now content starts below the glyph of a card, so the button sits level with the first
    // text there. In a row it is centred at the right edge.
    RemoveButtonRect = cards ? TRect(content.Right - side, content.Top, content.Right, content.Top + side)
                             : CentredVert(content.Right - side, TSize(side, side), content);
    content.Right = RemoveButtonRect.Left - ScaleByDPI(5, dpi);
  }
  // Drawing leaves a text colour on FFont, so it is restored from the view's font before
  // measuring.
  FFont->Assign(view->GetFont());
  const Integer lineHeight = MeasureFontHeight(FFont);
  CaptionRect = TRect();
  if (options->GetCaption()) {
    // Bold is needed only to measure the caption. The plain line height was taken before, and the
    // plain font is put back for the texts that follow.
    FFont->SetStyle(FFont->GetStyle() + TFontStyles{fsBold});
    CaptionRect = TRect(content.Left, content.Top, content.Right, content.Top + MeasureFontHeight(FFont));
    FFont->Assign(view->GetFont());
    content.Top = CaptionRect.Bottom;
  }
  TextRect = TRect(content.Left, content.Top, content.Right, content.Top + lineHeight);
  content.Top = TextRect.Bottom;
  DescriptionRect = content;
  // When the cell is too low for the texts above, the description becomes empty instead of having
  // its bottom above its top.
  DescriptionRect.Bottom = std::max(DescriptionRect.Top, DescriptionRect.Bottom);
}

TColor TZEPHCardViewSubClassNodeViewInfo::GetTextColor(TZCLTreeListNode* Node) {
  return GetTreeList()->GetNodeTextColor(Node);
}

// Fills and calculates the layout for value 1 (the line) or the description, and returns an object
// this class keeps. The text colour must already be set on FFont when this is called for drawing.
TZEPHCardViewSubClassFormattedText* TZEPHCardViewSubClassNodeViewInfo::PrepareText(Integer ValueIndex, const TRect& R) {
  TZEPHCardViewSubClassFormattedText* layout = ValueIndex == 1 ? FLine : FDescription;
  layout->SetText(GetNode()->GetValue(ValueIndex));
  // The description shows whole rows only, the last one kept at the bottom of its area.
  layout->SetOptions(ValueIndex == 1 ? tloEndEllipsis : tloEndEllipsis | tloWholeRowsOnly);
  layout->SetVertAlignment(ValueIndex == 1 ? taAlignTop : taAlignBottom);
  layout->SetBounds(R);
  layout->Calculate(MeasureCanvas());
  return layout;
}

// Also draws rows without a node, which get only background and grid line. For a node the order is
// background, glyph, texts, remove button and check box, the later ones lying on top.
void TZEPHCardViewSubClassNodeViewInfo::DoDraw(TCanvas* Canvas) {
  CalculateCard();
  TZEPHCardViewSubClass* view = GetCardView();
  TZCLStyleTreeList* style = view->GetStyle();
  TZEPHCardViewOptionsView* options = view->GetCardOptions();
  const Integer dpi = view->GetCurrentDpi();
  const bool cards = options->GetLayout().IsCardForm();
  TZCLTreeListNode* node = GetNode();
  const TRect cell = GetBounds();
  // Rows without a node use EmptyRowIndex, whose parity selects their background in the same way.
  const Integer index = node ? FContent->GetAbsoluteVisibleNodes()->IndexOf(node) : EmptyRowIndex;
  const TAlphaColor background = view->GetNodeBackgroundColor(index % 2 != 0, node);
  // An unselected card gets no fill of its own, while rows are filled in any case.
  if (!cards || (node && node->GetSelected()))
    FillRectAlpha(Canvas, cell, background, ScaleByDPI(style->GetRowCornerRadius(), dpi));
  if (!cards && HorzGridLine) style->DrawGridline(Canvas, cell, mTop);
  if (!node) return;
  HRGN saved = nullptr;
  // From here on each path has to reach the ClipRegionPop at the end, so an early return must not
  // be added between the two.
  if (!ClipRegionPush(Canvas->GetHandle(), cell, saved)) return;
  TZEPHCardViewItem* item = GetItem();
  FFont->Assign(view->GetFont());
  if (!ImageRect.IsEmpty() && item) {
    if (item->GetImage()->Empty()) {
      AssignCanvasFont(Canvas, FFont);
      Canvas->GetFont()->SetColor(style->GetTextColor(false));
      TextDraw(Canvas, u"(no preview)", ImageRect, taCenter, taVerticalCenter);
    } else {
      item->GetImage()->Draw(Canvas, ImageRect);
    }
    if (options->GetGlyphFrame())
      DrawDoubleFrame(Canvas, FrameRect, view->GetFrameColor(false), view->GetFrameColor(true),
                      TZCLBorders{mLeft, mTop, mRight, mBottom});
  }
  const TColor text = GetTextColor(node);
  // Bold goes to the canvas font and not to FFont, because the two texts below still need the
  // plain style.
  if (!CaptionRect.IsEmpty()) {
    AssignCanvasFont(Canvas, FFont);
    Canvas->GetFont()->SetStyle(Canvas->GetFont()->GetStyle() + TFontStyles{fsBold});
    Canvas->GetFont()->SetColor(text);
    TextDraw(Canvas, node->GetValue(0), CaptionRect, taLeftJustify, taVerticalCenter, true);
  }
  FFont->SetColor(text);
  PrepareText(1, TextRect)->Draw(Canvas);
  // The description is moved 100/255, about 39 percent, towards the cell's background, so it stays
  // weaker than the line above on a selected card too.
  FFont->SetColor(Blend(text, TAlphaColorHelper::ToColor(background), 100));
  PrepareText(2, DescriptionRect)->Draw(Canvas);
  if (!RemoveButtonRect.IsEmpty() && item && item->CanDelete()) {
    TRect cross = RemoveButtonRect;
    const Integer inset = ScaleByDPI(4, dpi);
    cross.Inflate(-inset, -inset);
    Canvas->GetPen()->SetColor(view->GetFont()->GetColor());
    Canvas->GetPen()->SetWidth(1);
    Canvas->MoveTo(cross.Left, cross.Top);
    Canvas->LineTo(cross.Right, cross.Bottom);
    // LineTo leaves out its end point. For a cross from 4 to 12 the first diagonal covers 4 to 11,
    // so the second starts at 11 and aims one pixel past 4 to mirror it.
    Canvas->MoveTo(cross.Right - 1, cross.Top);
    Canvas->LineTo(cross.Left - 1, cross.Bottom);
  }
  if (!CheckBoxRect.IsEmpty())
    style->DrawCheckBox(Canvas, CheckBoxRect, node->GetCheckBoxEnabled() ? view->CalculateState(node) : bstDisabled,
                        node->GetCheckState());
  ClipRegionPop(Canvas->GetHandle(), saved);
}

// The first area that contains the point wins, and points outside all of them go to the checkable
// cell's own test, which covers the check box. The areas are calculated anew because the shared
// object may last have served another card.
void TZEPHCardViewSubClassNodeViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& Bounds,
                                                           TZCLHitTestInfo* HitTest) {
  CalculateCard();
  TZCLTreeListNode* node = GetNode();
  if (!node) return;
  TZEPHCardViewSubClass* view = GetCardView();
  TZEPHCardViewItem* item = GetItem();
  const auto toScreen = [&](TRect R) {
    R.Offset(Bounds.Left, Bounds.Top);
    return view->ClientToScreenRect(R);
  };
  if (FrameRect.Contains(P)) {
    HitTest->SetHitObjectFlag(6, true);
  } else if (CaptionRect.Contains(P)) {
    HitTest->SetHitObjectFlag(7, true);
  } else if (TextRect.Contains(P) || DescriptionRect.Contains(P)) {
    const Integer valueIndex = TextRect.Contains(P) ? 1 : 2;
    const TRect area = valueIndex == 1 ? TextRect : DescriptionRect;
    TZEPHCardViewSubClassFormattedText* layout = PrepareText(valueIndex, area);
    TZCLTextLayoutBlockHyperlink* link = nullptr;
    // A link under the pointer comes before the hint. Text that is cut off offers its full value
    // as a hint over its own area, and text shown whole counts like the caption.
    if (layout->HitTest(P, link) && link) {
      // One hyperlink object is reused for all hits, so its address is valid only until the next
      // link is hit.
      FHyperlinkHit->Address = link->Hyperlink;
      HitTest->SetHitObjectData(u"hyperlink", FHyperlinkHit);
      HitTest->Cursor = crHandPoint;
    } else if (layout->GetTruncated()) {
      HitTest->HintData.Text = node->GetValue(valueIndex);
      HitTest->HintData.ScreenBounds = toScreen(area);
    } else {
      HitTest->SetHitObjectFlag(7, true);
    }
  } else if (RemoveButtonRect.Contains(P) && item && item->CanDelete()) {
    // Not the check-box part: a press selects the card, so the click deletes the card under it.
    static TObject removeButton;
    // The object carries no data; the click handler only checks that something is stored under
    // this name.
    HitTest->SetHitObjectData(u"RemoveButton", &removeButton);
    HitTest->Cursor = crHandPoint;
  } else {
    TZCLCompoundControlBaseCheckableContentCellViewInfo::DoCalculateHitTest(P, Bounds, HitTest);
  }
  // In card form the whole description serves as the hint for the whole card, unless a cut-off
  // text has already supplied its own.
  if (GetCardView()->GetCardOptions()->GetLayout().IsCardForm() && HitTest->HintData.Text.empty()) {
    HitTest->HintData.Text = node->GetValue(2);
    HitTest->HintData.ScreenBounds = toScreen(GetBounds());
  }
}

// ---- content ----------------------------------------------------------------------------------

TRect TZEPHCardViewSubClassContentCell::GetBounds() const {
  // Width 0 marks a cell that uses the inherited bounds: a group, or any cell in row form.
  if (Width == 0) return inherited::GetBounds();
  return TRect(Left, Top, Left + Width, Top + Height);
}

TZEPHCardViewSubClassContentViewInfo::TZEPHCardViewSubClassContentViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZCLTreeListContentViewInfo(ASubClass, &MakeCell) {
  SetNodeViewInfo(static_cast<TZEPHCardViewSubClass*>(ASubClass)->CreateNodeViewInfo(this));
}

// Clears the cells while this class's part of the object still exists, before the base destructor
// runs.
TZEPHCardViewSubClassContentViewInfo::~TZEPHCardViewSubClassContentViewInfo() { GetCells()->Clear(); }

bool TZEPHCardViewSubClassContentViewInfo::IsCardForm() {
  return static_cast<TZEPHCardViewSubClass*>(FSubClass)->GetCardOptions()->GetLayout().IsCardForm();
}

// Searches the cells by the object they show; -1 for null or for an object without a cell.
Integer TZEPHCardViewSubClassContentViewInfo::IndexOf(TObject* Object) {
  if (!Object) return -1;
  for (Integer i = 0; i < GetCells()->GetCount(); ++i)
    if ((*GetCells())[i]->GetData() == Object) return i;
  return -1;
}

// A snapshot for CardViewNavigate with one entry per cell in the same order, so an index it
// returns can be passed straight to GetCell. A cell that does not use the shared node view info is
// a group.
std::vector<TZEPHCardViewCell> TZEPHCardViewSubClassContentViewInfo::PlacedCells() {
  std::vector<TZEPHCardViewCell> result(size_t(GetCells()->GetCount()));
  for (Integer i = 0; i < GetCells()->GetCount(); ++i) {
    result[size_t(i)].IsGroup = GetCell(i)->GetViewInfo() != GetNodeViewInfo();
    result[size_t(i)].Bounds = GetCell(i)->GetBounds();
  }
  return result;
}

// In card form this first collects the kinds and heights, then lets CardViewLayout place
// everything, then copies the positions into the cells.
void TZEPHCardViewSubClassContentViewInfo::MeasureCells() {
  const Integer count = GetCells()->GetCount();
  if (!IsCardForm()) {
    // Clears what an earlier card layout left behind; otherwise the rows would keep card positions
    // after a change of form.
    for (Integer i = 0; i < count; ++i) GetCell(i)->Left = GetCell(i)->Width = 0;
    inherited::MeasureCells();
    return;
  }
  // Every card takes the height of the first.
  Integer cardHeight = GetNodeHeight();
  std::vector<TZEPHCardViewCell> placed(static_cast<size_t>(count));
  bool measured = false;
  for (Integer i = 0; i < count; ++i) {
    TZEPHCardViewSubClassContentCell* cell = GetCell(i);
    TZEPHCardViewCell& p = placed[size_t(i)];
    p.IsGroup = cell->GetViewInfo() != GetNodeViewInfo();
    if (p.IsGroup) {
      p.Height = GetGroupHeight();
    } else if (!measured) {
      // Only the first card is measured. Without any card the height from GetNodeHeight stands.
      cardHeight = cell->MeasureHeight();
      measured = true;
    }
  }
  // Only the Bounds written into the records are used; the returned extent is not.
  CardViewLayout(placed, static_cast<TZEPHCardViewSubClass*>(FSubClass)->GetCardOptions()->GetLayout(), cardHeight,
                 GetViewItemsArea().Width(), FSubClass->GetCurrentDpi());
  for (Integer i = 0; i < count; ++i) {
    TZEPHCardViewSubClassContentCell* cell = GetCell(i);
    const TZEPHCardViewCell& p = placed[size_t(i)];
    cell->Top = p.Bounds.Top;
    cell->Height = p.Bounds.Height();
    cell->Left = p.Bounds.Left;
    // A group keeps Width 0 so that GetBounds returns the inherited bounds for it.
    cell->Width = p.IsGroup ? 0 : p.Bounds.Width();
  }
}

// The node view info is recalculated after the inherited layout, with the size of a card. One
// calculation is enough because the cards share one width and one height.
void TZEPHCardViewSubClassContentViewInfo::CalculateContentLayout() {
  inherited::CalculateContentLayout();
  if (!IsCardForm()) return;
  const Integer width = ScaleByDPI(static_cast<TZEPHCardViewSubClass*>(FSubClass)->GetCardOptions()->GetCellWidth(),
                                   FSubClass->GetCurrentDpi());
  Integer height = GetNodeHeight();
  // Takes the height from the first card, skipping groups, whose height differs.
  for (Integer i = 0; i < GetCells()->GetCount(); ++i)
    if (GetCell(i)->GetViewInfo() == GetNodeViewInfo()) {
      height = GetCell(i)->Height;
      break;
    }
  GetNodeViewInfo()->Calculate(width, height);
  // A view narrower than one card scrolls sideways.
  if (width > GetViewItemsArea().Width()) FContentSize.cx = std::max<Integer>(FContentSize.cx, width);
}

// The space after the last card is left as it is; filler rows belong to the row form only.
void TZEPHCardViewSubClassContentViewInfo::DrawEmptyRows(TCanvas* Canvas) {
  if (!IsCardForm()) inherited::DrawEmptyRows(Canvas);
}

TZEPHCardViewSubClassViewInfo::TZEPHCardViewSubClassViewInfo(TZCLCompoundControlSubClass* ASubClass)
    : TZCLTreeListViewInfo(ASubClass) {
  SetContent(new TZEPHCardViewSubClassContentViewInfo(ASubClass));
}

// ---- engine -----------------------------------------------------------------------------------

namespace {
// The tree list's style with the two border colours of the glyph frame.
class TZEPHCardViewStyle : public TZCLStyleTreeList {
  ZCL_CLASS(TZEPHCardViewStyle, TZCLStyleTreeList)
 public:
  using TZCLStyleTreeList::TZCLStyleTreeList;

 protected:
  // The slots 22 and 23 filled here are the ones GetFrameColor reads, so the numbers must change
  // together.
  void InitializeResources() override {
    inherited::InitializeResources();
    GetColor(22)->InitializeAsRef(u"Common.Colors.Border1", false);
    GetColor(23)->InitializeAsRef(u"Common.Colors.Border2", false);
  }
};
}  // namespace

// The base constructor has already made options and a style; they are freed and replaced by the
// card view's own classes.
TZEPHCardViewSubClass::TZEPHCardViewSubClass(TComponent* AOwner) : TZCLTreeListSubClass(AOwner) {
  Free(FOptionsView);
  FOptionsView = Create<TZEPHCardViewOptionsView>(static_cast<IZCLTreeListOptionsListener*>(this));
  Free(FStyle);
  FStyle = Create<TZEPHCardViewStyle>(static_cast<TObject*>(this));
  // A single hidden column follows the width of the view, so no column headers appear.
  FOptionsView->GetColumns()->SetAutoWidth(true);
  FOptionsView->GetColumns()->SetVisible(false);
  // The root stays a plain node; the first node made after construction asks for the class.
  FNodeClass = nullptr;
}

// Inner selects slot 23 (Border2), otherwise slot 22 (Border1).
TColor TZEPHCardViewSubClass::GetFrameColor(bool Inner) { return FStyle->GetColor(Inner ? 23 : 22)->GetAsColor(); }

TZCLCompoundControlCustomViewInfo* TZEPHCardViewSubClass::CreateViewInfo() {
  return new TZEPHCardViewSubClassViewInfo(this);
}

TZEPHCardViewSubClassNodeViewInfo* TZEPHCardViewSubClass::CreateNodeViewInfo(TZCLTreeListContentViewInfo* Content) {
  return new TZEPHCardViewSubClassNodeViewInfo(Content);
}

// The event may replace the proposed class. Null or a class that is no tree list node falls back
// to the item class; a tree list node that is no card item passes here and is refused in
// CreateNode.
TClass TZEPHCardViewSubClass::DoGetNodeClass() {
  TClass result = GetItemClass();
  if (FOnGetNodeClass) FOnGetNodeClass(this, result);
  return result && result->InheritsFrom(TZCLTreeListNode::StaticClass()) ? result : GetItemClass();
}

TZCLTreeListNode* TZEPHCardViewSubClass::CreateNode() {
  // The root is the tree's own; every node under it is a card.
  if (FRoot) {
    // The class is kept once found, so the event is not asked again while FNodeClass is set.
    if (!FNodeClass) FNodeClass = DoGetNodeClass();
    if (!FNodeClass->InheritsFrom(TZEPHCardViewItem::StaticClass()))
      throw EZCLTreeListException(Format(u"Node class must be inherited from the \"%s\"", {u"TZEPHCardViewItem"}));
  }
  return inherited::CreateNode();
}

// Collects the nodes first and frees them afterwards, so that FSelection is not walked while nodes
// disappear. Selected nodes that may not be deleted are passed over.
void TZEPHCardViewSubClass::DoDeleteSelected() {
  const auto deletable = [](TZCLTreeListNode* Node) {
    auto* item = dynamic_cast<TZEPHCardViewItem*>(Node);
    return item && item->CanDelete();
  };
  // A card under a deleted one goes with it.
  TZCLTreeListNodeList victims;
  for (TZCLTreeListNode* node : FSelection) {
    if (!deletable(node)) continue;
    bool underVictim = false;
    // Looks for a selected, deletable ancestor. With a parent and its child both selected, only
    // the parent is listed; listing the child too would free it twice. If the parent may not be
    // deleted, the child is listed itself.
    for (TZCLTreeListNode* p = node->GetParent(); p && p != FRoot && !underVictim; p = p->GetParent())
      underVictim = p->GetSelected() && deletable(p);
    if (!underVictim) victims.Add(node);
  }
  for (Integer i = victims.GetCount() - 1; i >= 0; --i) Free(victims[i]);
  Changed(0x100);
}

// A key set to 0 counts as handled. Enter stands for a double click on the focused node and goes
// to the base class when there is none.
void TZEPHCardViewSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_RETURN:
      if (TZCLTreeListNode* node = GetFocusedNode()) {
        Key = 0;
        DoNodeDblClicked(node);
        return;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      // The key is copied because it is cleared at once: arrows are used up here even when the
      // focus cannot move, so the tree list's own arrow handling does not run.
      const Word key = Key;
      Key = 0;
      if (!CheckFocusedObject()) return;
      TZEPHCardViewSubClassContentViewInfo* content = GetCardContent();
      const Integer from = content->IndexOf(FocusedObject);
      if (from < 0) return;
      const Integer to = CardViewNavigate(content->PlacedCells(), from, key);
      // Shift is passed on, leaving it to MoveFocus how the selection follows.
      if (to != from) MoveFocus(content->GetCell(to)->GetData(), Shift);
      return;
    }
    default:
      break;
  }
  inherited::ProcessKeyDown(Key, Shift);
}

// Links and the remove button react to the left button only. Both return early, so the inherited
// click handling does not also run for them.
void TZEPHCardViewSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hitTest = GetHitTest();
  if (Button == TMouseButton::Left) {
    if (auto* link = dynamic_cast<TZEPHCardViewHyperlink*>(hitTest->GetHitObjectData(u"hyperlink"))) {
      ShellOpenLink(link->Address);
      return;
    }
    if (hitTest->GetHitObjectData(u"RemoveButton")) {
      DeleteSelected();
      return;
    }
  }
  inherited::ProcessMouseClick(Button, Shift);
}

TZCLCompoundControlSubClass* TZEPHCustomCardView::CreateSubClass() { return Create<TZEPHCardViewSubClass>(this); }

namespace detail {
void CardViewInit() { RegisterPropertiesLazily<TZEPHCardViewOptionsView>(); }
}  // namespace detail
