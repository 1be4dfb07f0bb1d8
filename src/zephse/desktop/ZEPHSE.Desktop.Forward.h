#pragma once
// The classes of this library that headers name without needing their definitions.

class TZEPHSEComponentBar;
class TZEPHSEDesignDesktop;
class TZEPHSEDesignDesktopDragHelper;
class TZEPHSEDesignDesktopFormGuideline;
class TZEPHSEDesignDesktopFormGuidelines;
class TZEPHSEDesignDesktopGuidelines;
class TZEPHSEDesignDesktopQuickAccessToolbar;
class TZEPHSEDesignDesktopQuickAccessToolbarButton;
class TZEPHSEDesignDesktopQuickAccessToolbarItems;
class TZEPHSEDesignDesktopSelection;
class TZEPHSESkinAnalyzer;
class TZEPHSEUsageSet;
