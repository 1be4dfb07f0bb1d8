#pragma once
// The quick access toolbar of the design desktop: a narrow vertical strip of image-only buttons
// shown right of the selection frame.

#include "zcl/ui/ZCL.UI.Controls.Base.h"

class TZEPHSEDesignDesktopQuickAccessToolbar : public TZCLCustomControl {
  ZCL_CLASS(TZEPHSEDesignDesktopQuickAccessToolbar, TZCLCustomControl)
 public:
  using TZCLCustomControl::TZCLCustomControl;
};
