/*
 * Turns a set of borders into insets per side: at 192 PPI a bordered side gives 4, another 0.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.BindingCards.h"

#include "zcl/ui/ZCL.Utils.DPIAware.h"

TRect BindingCardsContentOffset(TZCLBorders Borders, Integer PPI) {
  const Integer d = ScaleByDPI(2, PPI);
  return TRect(Borders.Contains(mLeft) ? d : 0, Borders.Contains(mTop) ? d : 0, Borders.Contains(mRight) ? d : 0,
               Borders.Contains(mBottom) ? d : 0);
}
