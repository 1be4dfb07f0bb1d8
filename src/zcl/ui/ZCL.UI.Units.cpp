/*
 * Lists the start-up and shutdown functions of the UI foundation in one table, which ZclUiUnits
 * hands to the caller. The graphics units are drawn in through the first entry.
 */
#include "zcl/ui/ZCL.UI.Units.h"

#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Animation.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zcl/ui/ZCL.UI.Controls.Utils.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/ZCL.UI.ImageList.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.UI.Style.h"

namespace {
// Each row gives a name, a start function and an end function, with null where there is nothing to
// do. Position matters: a new unit belongs below those it relies on, as the style row follows the
// resource rows.
const TUnit GZclUiUnits[] = {
    UsesUnits(ZclGraphicsUnits),
    {"ZCL.UI.Units", nullptr, nullptr},
    {"ZCL.UI.Application", TZCLApplication::Initialize, TZCLApplication::Finalize},
    {"ZCL.UI.Resources", TZCLResourceClassRepository::Initialize, TZCLResourceClassRepository::Finalize},
    {"ZCL.UI.Resources.Collection", TZCLRootResourceCollection::Initialize, TZCLRootResourceCollection::Finalize},
    {"ZCL.UI.Style", RegisterStyleClasses, nullptr},
    {"ZCL.UI.Animation", nullptr, TZCLAnimationManager::Finalize},
    {"ZCL.UI.Controls.Base", RegisterBaseControlClasses, TZCLMouseTracker::Finalize},
    {"ZCL.UI.ImageList", RegisterImageListClasses, nullptr},
    {"ZCL.UI.Forms", RegisterFormClasses, TZCLStayOnTopHelper::Finalize},
    {"ZCL.UI.HintWindow", RegisterHintClasses, nullptr},
    {"ZCL.UI.Controls.Utils", RegisterControlUtilsClasses, nullptr},
    {"ZCL.UI.DragDrop.Target", RegisterDropTargetClasses, nullptr},
};
}  // namespace

// The table has static lifetime, so a list that refers to it stays valid.
TUnitList ZclUiUnits() { return GZclUiUnits; }
