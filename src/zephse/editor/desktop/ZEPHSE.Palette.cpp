/*
 * Answers a drop request with false and changes nothing on the desktop.
 */
#include "zephse/editor/desktop/ZEPHSE.Palette.h"

bool TZEPHSEComponentBar::DropAt(TZEPHSEDesignDesktop*, const TPoint&) { return false; }
