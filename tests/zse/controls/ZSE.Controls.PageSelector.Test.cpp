/*
 * Checks how a horizontal position maps to a page index, and that a selector without a service
 * ignores clicks and out-of-range moves.
 */
#include <gtest/gtest.h>

#include "zse/controls/ZSE.Controls.PageSelector.h"

namespace {

TEST(PageSelector, PageUnderThePointer) {
  const struct {
    Integer X, Width, Pages, Expected;
  } cases[] = {
      {0, 100, 4, 0},  {25, 100, 4, 0},  {26, 100, 4, 1},  {99, 100, 4, 3}, {150, 100, 4, 3},
      {-20, 100, 4, 0}, {50, 100, 1, -1}, {50, 100, 0, -1}, {5, 0, 4, -1},
  };
  // Four pages over 100 give slices of 25 that include their right edge, so 25 yields 0 and 26
  // yields 1; outside positions clamp to the end pages.
  for (const auto& c : cases) EXPECT_EQ(ZSEPageSelectorPageAt(c.X, c.Width, c.Pages), c.Expected) << c.X;
}

TEST(PageSelector, ClicksWithoutServiceOrPagesDoNothing) {
  TZSEPageSelector* selector = Create<TZSEPageSelector>(nullptr);
  selector->SetBounds(TRect(0, 0, 40, 10));
  EXPECT_EQ(selector->GetActiveIndex(), -1);
  selector->ItemAdded(selector);
  EXPECT_EQ(selector->GetPageCount(), 1);
  selector->MouseDown(mbLeft, {}, TPoint(5, 5));
  EXPECT_EQ(selector->GetPageHint(TPoint(5, 5)), u"");
  selector->ItemMoved(selector, 7);
  selector->ItemRemoved(selector);
  EXPECT_EQ(selector->GetPageCount(), 0);
  Free(selector);
}

}  // namespace
