#pragma once
// The component palette: glyph buttons from which the user picks a kind of skin control, created
// on the next click on the design desktop.

#include "rtl/RTL.Geometry.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"

class TZEPHSEDesignDesktop;

class TZEPHSEComponentBar : public TZCLCustomControl {
  ZCL_CLASS(TZEPHSEComponentBar, TZCLCustomControl)
 public:
  using TZCLCustomControl::TZCLCustomControl;
  // Creates the chosen kind at a desktop point and clears the choice; false when none was chosen.
  bool DropAt(TZEPHSEDesignDesktop* Desktop, const TPoint& P);
};
