/*
 * Checks the card view's geometry as plain functions, with no window. CardViewLayout writes each
 * cell's Bounds and returns the content size; CardViewNavigate then works on those bounds, so a
 * layout must come first. Sizes in the options are unscaled, while card and group heights come
 * from the caller.
 */
#include <gtest/gtest.h>

#include "os/OS.Input.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.CardView.h"

namespace {

std::vector<TZEPHCardViewCell> Cards(Integer Count) { return std::vector<TZEPHCardViewCell>(size_t(Count)); }

// A group carries its own height; ordinary cards take the height passed to the layout.
TZEPHCardViewCell Group(Integer Height) {
  TZEPHCardViewCell cell;
  cell.IsGroup = true;
  cell.Height = Height;
  return cell;
}

TEST(CardViewLayout, NoCardWidthGivesListRowsAndNegativeOptionsAreZero) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(-5);
  options.SetPadding(-1);
  options.SetCellSpacingHorz(-2);
  options.SetCellSpacingVert(-3);
  EXPECT_EQ(options.GetCellWidth(), 0);
  EXPECT_EQ(options.GetPadding(), 0);
  EXPECT_EQ(options.GetCellSpacingHorz() + options.GetCellSpacingVert(), 0);
  std::vector<TZEPHCardViewCell> cells = {Group(20), TZEPHCardViewCell(), TZEPHCardViewCell()};
  // With a cell width of 0 each card fills the 300 pixels: the group ends at 20, and the rows of
  // 40 end at 60 and 100.
  const TSize size = CardViewLayout(cells, options, 40, 300);
  EXPECT_EQ(cells[1].Bounds, TRect(0, 20, 300, 60));
  EXPECT_EQ(cells[2].Bounds, TRect(0, 60, 300, 100));
  EXPECT_EQ(size, TSize(300, 100));
}

TEST(CardViewLayout, CardsFlowAndWrapAtTheContentWidth) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(100);
  options.SetCellSpacingHorz(10);
  options.SetCellSpacingVert(5);
  // Three cards need 100 + 10 + 100 + 10 + 100 = 320 pixels.
  struct Case {
    Integer Width;
    Integer ThirdLeft, ThirdTop;
  } cases[] = {{320, 220, 0}, {319, 0, 45}};
  // At 320 the third card just fits, at left 220. One pixel less wraps it to the next row, at 40 +
  // 5 = 45.
  for (const Case& c : cases) {
    auto cells = Cards(3);
    CardViewLayout(cells, options, 40, c.Width);
    EXPECT_EQ(cells[2].Bounds, TRect(c.ThirdLeft, c.ThirdTop, c.ThirdLeft + 100, c.ThirdTop + 40)) << c.Width;
  }
  // At 192 DPI widths and spacings double; the card height is the caller's.
  auto cells = Cards(2);
  CardViewLayout(cells, options, 80, 1000, 192);
  // The second card starts at 200 + 20 = 220, both values doubled.
  EXPECT_EQ(cells[1].Bounds, TRect(220, 0, 420, 80));
}

TEST(CardViewLayout, AGroupStartsANewRowAndItsCardsGoBelowIt) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(100);
  options.SetCellSpacingVert(5);
  std::vector<TZEPHCardViewCell> cells = {TZEPHCardViewCell(), Group(20), TZEPHCardViewCell(), TZEPHCardViewCell()};
  const TSize size = CardViewLayout(cells, options, 40, 1000);
  // The lone card ends at 40, so the group starts at 45 after the spacing and ends at 65; its
  // cards follow at 70.
  EXPECT_EQ(cells[1].Bounds, TRect(0, 45, 0, 65));
  EXPECT_EQ(cells[2].Bounds, TRect(0, 70, 100, 110));
  EXPECT_EQ(cells[3].Bounds, TRect(100, 70, 200, 110));
  EXPECT_EQ(size.cy, 110);
  // An empty view is still one card large.
  std::vector<TZEPHCardViewCell> none;
  EXPECT_EQ(CardViewLayout(none, options, 40, 50), TSize(100, 40));
}

TEST(CardViewNavigate, LeftAndRightStayInTheRowUpAndDownKeepTheColumn) {
  TZEPHCardViewOptions options;
  options.SetCellWidth(100);
  // Rows: 0 1 2 / 3 4 (width 300).
  auto cells = Cards(5);
  CardViewLayout(cells, options, 40, 300);
  struct Case {
    Integer From;
    Word Key;
    Integer To;
  } cases[] = {{2, VK_RIGHT, 2}, {3, VK_LEFT, 3}, {1, VK_RIGHT, 2}, {1, VK_DOWN, 4},
               {2, VK_DOWN, 4},  {4, VK_UP, 1},   {0, VK_UP, 0},    {3, VK_DOWN, 3}};
  // Down from card 2 finds nothing in the third column of the shorter row and takes its last card,
  // 4. Where no row lies beyond, the index stays as it was.
  for (const Case& c : cases) EXPECT_EQ(CardViewNavigate(cells, c.From, c.Key), c.To) << c.From << " " << c.Key;
}

}  // namespace
