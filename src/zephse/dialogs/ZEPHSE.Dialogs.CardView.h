#pragma once
// The card view's geometry: cards of one size flowing left to right in rows, group headers on rows
// of their own, and arrow-key navigation over the placed cells. Without a card width the cells are
// the rows of a list.

#include <vector>

#include "rtl/RTL.Geometry.h"
#include "rtl/RTL.Types.h"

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
