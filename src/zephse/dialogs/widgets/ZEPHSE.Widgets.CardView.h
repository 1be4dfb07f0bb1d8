#pragma once
// The card view: a tree list whose nodes are drawn as cards (an image, a bold caption, a line of
// text and a description). With a card width the cards flow left to right in rows, group headers
// on rows of their own; without one the cards are the rows of a list.

#include <vector>

#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Types.h"
#include "zcl/graphics/ZCL.Graphics.Forward.h"
#include "zcl/graphics/ZCL.Graphics.TextLayout.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Forward.h"

// Layout options, in pixels at 96 DPI; negative values are stored as 0.
class TZEPHCardViewOptions {
 public:
  Integer GetCellWidth() const { return FCellWidth; }
  void SetCellWidth(Integer Value) { FCellWidth = Value < 0 ? 0 : Value; }
  Integer GetCellSpacingHorz() const { return FCellSpacingHorz; }
  void SetCellSpacingHorz(Integer Value) { FCellSpacingHorz = Value < 0 ? 0 : Value; }
  Integer GetCellSpacingVert() const { return FCellSpacingVert; }
  void SetCellSpacingVert(Integer Value) { FCellSpacingVert = Value < 0 ? 0 : Value; }
  Integer GetPadding() const { return FPadding; }
  void SetPadding(Integer Value) { FPadding = Value < 0 ? 0 : Value; }
  // Card form: a positive card width.
  bool IsCardForm() const { return FCellWidth > 0; }

 private:
  Integer FCellWidth = 0;
  Integer FCellSpacingHorz = 0;
  Integer FCellSpacingVert = 0;
  Integer FPadding = 5;
};

struct TZEPHCardViewCell {
  bool IsGroup = false;
  Integer Height = 0;  // a group header's own height; cards take the card height
  TRect Bounds;        // placed by the layout
};

// Places Cells. Card form: cards of CardWidth x CardHeight, scaled spacings; list form: full-width
// rows of their own heights. Returns the content size (at least one card in card form).
TSize CardViewLayout(std::vector<TZEPHCardViewCell>& Cells, const TZEPHCardViewOptions& Options, Integer CardHeight,
                     Integer ContentWidth, Integer Dpi = 96);

// The cell focused after an arrow key (VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN) from Focused; Focused
// itself when the key leads nowhere. Left and Right stay in the row.
Integer CardViewNavigate(const std::vector<TZEPHCardViewCell>& Cells, Integer Focused, Word Key);

// ---- the control ------------------------------------------------------------------------------

// The card options of the view: what the layout above needs, plus the caption line and the glyph.
class TZEPHCardViewOptionsView : public TZCLTreeListOptionsView {
  ZCL_CLASS(TZEPHCardViewOptionsView, TZCLTreeListOptionsView)
 public:
  explicit TZEPHCardViewOptionsView(IZCLTreeListOptionsListener* AListener);
  ~TZEPHCardViewOptionsView() override;
  static void DeclareProperties(TClassDeclaration<TZEPHCardViewOptionsView>& D);

  bool GetCaption() const { return FCaption; }
  void SetCaption(bool Value) { SetBooleanField(FCaption, Value, KindSize); }
  Integer GetCellSpacingHorz() const { return FLayout.GetCellSpacingHorz(); }
  void SetCellSpacingHorz(Integer Value) { SetLayoutValue(&TZEPHCardViewOptions::SetCellSpacingHorz, Value); }
  Integer GetCellSpacingVert() const { return FLayout.GetCellSpacingVert(); }
  void SetCellSpacingVert(Integer Value) { SetLayoutValue(&TZEPHCardViewOptions::SetCellSpacingVert, Value); }
  Integer GetCellWidth() const { return FLayout.GetCellWidth(); }
  void SetCellWidth(Integer Value) { SetLayoutValue(&TZEPHCardViewOptions::SetCellWidth, Value); }
  Integer GetPadding() const { return FLayout.GetPadding(); }
  void SetPadding(Integer Value) { SetLayoutValue(&TZEPHCardViewOptions::SetPadding, Value); }
  // Stored only: the frame is drawn when the cards are painted next.
  bool GetGlyphFrame() const { return FGlyphFrame; }
  void SetGlyphFrame(bool Value) { FGlyphFrame = Value; }
  TZCLSize* GetGlyphSize() const { return FGlyphSize; }
  void SetGlyphSize(TZCLSize* Value);
  const TZEPHCardViewOptions& GetLayout() const { return FLayout; }

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  void ChangeLayout(TZEPHCardViewOptions Next);
  void SetLayoutValue(void (TZEPHCardViewOptions::*Setter)(Integer), Integer Value);
  void GlyphSizeChanged(TObject*) { Changed(KindSize); }
  TZEPHCardViewOptions FLayout;
  bool FCaption = true;
  bool FGlyphFrame = false;
  TZCLSize* FGlyphSize;
};

// A card: the tree list's string node with an image (owned). Values: 0 the caption, 1 the line
// under it, 2 the description.
class TZEPHCardViewItem : public TZCLTreeListStringNode {
  ZCL_CLASS(TZEPHCardViewItem, TZCLTreeListStringNode)
 public:
  explicit TZEPHCardViewItem(IZCLTreeList* ATreeList);
  ~TZEPHCardViewItem() override;
  TZCLImage* GetImage() const { return FImage; }
  // Whether the remove button and deleting may take the card.
  virtual bool CanDelete() { return true; }

 private:
  TZCLImage* FImage;
};

// A text layout whose default text colour follows the application's colour schema and whose
// hyperlinks take the colour last set.
class TZEPHCardViewSubClassFormattedText : public TZCLTextLayout {
  ZCL_CLASS(TZEPHCardViewSubClassFormattedText, TZCLTextLayout)
 public:
  using TZCLTextLayout::TZCLTextLayout;
  TColor GetDefaultHyperlinkColor() override { return FHyperlinkColor; }
  TColor GetDefaultTextColor() override;
  void SetHyperlinkColor(TColor Value) { FHyperlinkColor = Value; }

 private:
  TColor FHyperlinkColor = clBlue;
};

// The hit data "hyperlink": the address under the last hit-tested point, kept for the click.
class TZEPHCardViewHyperlink : public TObject {
  ZCL_CLASS(TZEPHCardViewHyperlink, TObject)
 public:
  String Address;
};

// A card's (or a list row's) parts, measured for the cell it is drawn in.
class TZEPHCardViewSubClassNodeViewInfo : public TZCLTreeListNodeViewInfo {
  ZCL_CLASS(TZEPHCardViewSubClassNodeViewInfo, TZCLTreeListNodeViewInfo)
 public:
  explicit TZEPHCardViewSubClassNodeViewInfo(TZCLTreeListContentViewInfo* AOwner);
  ~TZEPHCardViewSubClassNodeViewInfo() override;
  // Lays the parts out in the cell of the current width and height.
  void CalculateCard();
  TZEPHCardViewSubClass* GetCardView() const;
  TZEPHCardViewItem* GetItem() const { return dynamic_cast<TZEPHCardViewItem*>(GetNode()); }
  void Calculate(Integer AWidth, Integer AHeight) override;
  // FrameRect holds the image and its frame; ImageRect (inherited) the image alone.
  TRect FrameRect, RemoveButtonRect, CaptionRect, TextRect, DescriptionRect;

 protected:
  void DoDraw(TCanvas* Canvas) override;
  void DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) override;
  // The colour of the card's texts; the node's text colour of the tree list.
  virtual TColor GetTextColor(TZCLTreeListNode* Node);
  // Sets the layout up for one of the texts (value 1 or 2) in R.
  TZEPHCardViewSubClassFormattedText* PrepareText(Integer ValueIndex, const TRect& R);

 private:
  TFont* FFont;
  TZEPHCardViewSubClassFormattedText* FLine;
  TZEPHCardViewSubClassFormattedText* FDescription;
  TZEPHCardViewHyperlink* FHyperlinkHit;
};

class TZEPHCardViewSubClassContentCell : public TZCLCompoundControlBaseContentCell {
  ZCL_CLASS(TZEPHCardViewSubClassContentCell, TZCLCompoundControlBaseContentCell)
 public:
  using TZCLCompoundControlBaseContentCell::TZCLCompoundControlBaseContentCell;
  // Width 0: across the whole content, as a list row or a group header.
  TRect GetBounds() const override;
  Integer Left = 0;
  Integer Width = 0;
};

// The rows of a list, or the cards flowing in rows.
class TZEPHCardViewSubClassContentViewInfo : public TZCLTreeListContentViewInfo {
  ZCL_CLASS(TZEPHCardViewSubClassContentViewInfo, TZCLTreeListContentViewInfo)
 public:
  explicit TZEPHCardViewSubClassContentViewInfo(TZCLCompoundControlSubClass* ASubClass);
  ~TZEPHCardViewSubClassContentViewInfo() override;
  TZEPHCardViewSubClassContentCell* GetCell(Integer Index) {
    return static_cast<TZEPHCardViewSubClassContentCell*>((*GetCells())[Index]);
  }
  Integer IndexOf(TObject* Object);
  // The placed cells in content coordinates, for the arrow keys.
  std::vector<TZEPHCardViewCell> PlacedCells();
  bool IsCardForm();

 protected:
  void CalculateContentLayout() override;
  void MeasureCells() override;
  void DrawEmptyRows(TCanvas* Canvas) override;
};

class TZEPHCardViewSubClassViewInfo : public TZCLTreeListViewInfo {
  ZCL_CLASS(TZEPHCardViewSubClassViewInfo, TZCLTreeListViewInfo)
 public:
  explicit TZEPHCardViewSubClassViewInfo(TZCLCompoundControlSubClass* ASubClass);
};

// The card view's engine: the tree list's data, selection and events with the cards' layout,
// drawing, hit test and arrow keys.
class TZEPHCardViewSubClass : public TZCLTreeListSubClass {
  ZCL_CLASS(TZEPHCardViewSubClass, TZCLTreeListSubClass)
 public:
  explicit TZEPHCardViewSubClass(TComponent* AOwner);
  TZEPHCardViewOptionsView* GetCardOptions() const { return static_cast<TZEPHCardViewOptionsView*>(FOptionsView); }
  TZEPHCardViewSubClassContentViewInfo* GetCardContent() const {
    return static_cast<TZEPHCardViewSubClassContentViewInfo*>(GetContent());
  }
  // The border colours of the glyph frame (outer, inner).
  TColor GetFrameColor(bool Inner);
  virtual TZEPHCardViewSubClassNodeViewInfo* CreateNodeViewInfo(TZCLTreeListContentViewInfo* Content);
  // Every node but the root derives from TZEPHCardViewItem; others raise EZCLTreeListException.
  TZCLTreeListNode* CreateNode() override;

 protected:
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  TClass DoGetNodeClass() override;
  // The class a node is made of unless OnGetNodeClass names another.
  virtual TClass GetItemClass() { return TZEPHCardViewItem::StaticClass(); }
  // The selected cards that answer CanDelete, each with its subtree.
  void DoDeleteSelected() override;
  void ProcessKeyDown(Word& Key, TShiftState Shift) override;
  void ProcessMouseClick(TMouseButton Button, TShiftState Shift) override;
};

class TZEPHCustomCardView : public TZCLCustomTreeList {
  ZCL_CLASS(TZEPHCustomCardView, TZCLCustomTreeList)
 public:
  using TZCLCustomTreeList::TZCLCustomTreeList;
  TZEPHCardViewSubClass* GetCardView() const { return static_cast<TZEPHCardViewSubClass*>(GetSubClass()); }
  TZEPHCardViewOptionsView* GetCardOptions() const { return GetCardView()->GetCardOptions(); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
};

namespace detail {
void CardViewInit();
}  // namespace detail
