/*
 * Computes where the cells of a card view or list lie and which cell an arrow key leads to. The
 * layout writes the bounds of each cell, and navigation works from those bounds alone, so it needs
 * cells that are already placed. Neighbouring cells with the same top count as one row.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.CardView.h"

#include <algorithm>

#include "os/OS.Input.h"

namespace {
// Multiplies before dividing to lose less: 101 at 144 DPI gives 151, the fraction dropped.
Integer Scaled(Integer Value, Integer Dpi) { return Value * Dpi / 96; }
}  // namespace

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
  Integer x = 0, y = 0, right = w, bottom = h;
  bool rowHasCards = false;
  for (TZEPHCardViewCell& cell : Cells) {
    if (cell.IsGroup) {
      if (rowHasCards) y += h + sv;
      cell.Bounds = TRect(0, y, 0, y + cell.Height);
      y += cell.Height + sv;
      x = 0;
      rowHasCards = false;
      bottom = std::max(bottom, cell.Bounds.Bottom);
      continue;
    }
    // The first card of a row is placed even if it is too wide. With cards of 100, spacing 10 and
    // a content width of 320, cards at 0, 110 and 220 fit exactly and the fourth wraps.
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

Integer CardViewNavigate(const std::vector<TZEPHCardViewCell>& Cells, Integer Focused, Word Key) {
  const Integer count = static_cast<Integer>(Cells.size());
  if (Focused < 0 || Focused >= count) return Focused;
  const TRect& from = Cells[Focused].Bounds;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: {
      const Integer next = Focused + (Key == VK_RIGHT ? 1 : -1);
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
      for (; i >= 0 && i < count && Cells[i].Bounds.Top == rowTop; i += step) {
        if (Cells[i].Bounds.Left == from.Left) return i;
        last = i;
      }
      // No cell here has the same left edge: Down from the third column into a row of two cards
      // lands on the second.
      return last;
    }
    default:
      return Focused;
  }
}
