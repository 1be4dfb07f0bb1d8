/*
 * Holds the start-up table of the control library: one row per unit, with a name, a function that
 * registers its classes and, for some, a function that undoes the set-up. The rows build on those
 * of ZclUiUnits, which the first entry brings in, and they are listed so that a unit comes after
 * the ones it depends on. Nothing runs here; the table is only handed out through
 * ZclControlsUnits. The long include list exists because the table takes the address of a function
 * from almost every control header.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"

#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.SynEditFrame.h"
#include "zcl/ui/controls/ZCL.UI.AeroPeek.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.ColorPalette.h"
#include "zcl/ui/controls/ZCL.UI.ColorPicker.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.Check.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingDiagram.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingStyle.h"
#include "zcl/ui/controls/ZCL.UI.Controls.BindingSurface.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.GroupBox.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ShellTreeView.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Splitter.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Spin.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zcl/ui/controls/ZCL.UI.FormattedLabel.h"
#include "zcl/ui/controls/ZCL.UI.Insight.Button.h"
#include "zcl/ui/controls/ZCL.UI.Insight.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.MagnifierGlass.h"
#include "zcl/ui/controls/ZCL.UI.Memo.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/controls/ZCL.UI.ScrollBox.h"
#include "zcl/ui/controls/ZCL.UI.TrayIcon.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.ColorPicker.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FontPicker.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/docking/ZCL.UI.Controls.Docking.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

namespace {
// Each row gives the unit's name, its start-up function and its finalizer; a null pointer means
// there is nothing to run at that end. The row for this unit itself has neither. Most start-up
// functions only register classes, while the folder browser has an Initialize function instead.
// When adding a unit, put its row below the rows it relies on: ZCL.UI.Edit.DropDown, for example,
// registers an adapter with TZCLUIInsight, and its row stands after ZCL.UI.Insight. If the new
// unit keeps global state, name its finalizer in the third column, as the menus and dialogs do.
const TUnit GZclControlsUnits[] = {
    UsesUnits(ZclUiUnits),
    {"ZCL.UI.Controls.Units", nullptr, nullptr},
    {"ZCL.UI.Controls.Buttons", RegisterButtonClasses, nullptr},
    {"ZCL.UI.Controls.ScrollBar", RegisterScrollBarClasses, nullptr},
    {"ZCL.UI.TreeList.Options", RegisterTreeListOptionsClasses, nullptr},
    {"ZCL.UI.TreeList.Columns", RegisterTreeListColumnClasses, nullptr},
    {"ZCL.UI.TreeList.ViewInfo", RegisterTreeListViewInfoClasses, nullptr},
    {"ZCL.UI.Menus", RegisterMenuClasses, FinalizeMenus},
    {"ZCL.UI.Edit", RegisterEditClasses, nullptr},
    {"ZCL.UI.Edit.Text", RegisterTextEditClasses, nullptr},
    {"ZCL.UI.Insight", RegisterInsightClasses, FinalizeInsight},
    {"ZCL.UI.Labels", RegisterLabelClasses, nullptr},
    {"ZCL.UI.CheckBoxes", RegisterCheckBoxClasses, nullptr},
    {"ZCL.UI.Edit.DropDown", RegisterDropDownEditClasses, nullptr},
    {"ZCL.UI.ComboBox", RegisterComboBoxClasses, nullptr},
    {"ZCL.UI.ComboBox.Check", RegisterCheckComboBoxClasses, nullptr},
    {"ZCL.UI.TreeList", RegisterTreeListClasses, nullptr},
    {"ZCL.UI.Edit.Spin", RegisterSpinEditClasses, nullptr},
    {"ZCL.UI.ColorPalette", RegisterColorPaletteClasses, nullptr},
    {"ZCL.UI.ColorPicker", RegisterColorPickerClasses, nullptr},
    {"ZCL.UI.Controls.Slider", RegisterSliderClasses, nullptr},
    {"ZCL.UI.Panels", RegisterPanelClasses, nullptr},
    {"ZCL.UI.ScrollBox", RegisterScrollBoxClasses, nullptr},
    {"ZCL.UI.Memo", RegisterMemoClasses, nullptr},
    {"ZCL.SynEditFrame", RegisterSynEditFrameClasses, nullptr},
    {"ZCL.UI.Controls.GroupBox", RegisterGroupBoxClasses, nullptr},
    {"ZCL.UI.Controls.Splitter", RegisterSplitterClasses, nullptr},
    {"ZCL.UI.Controls.TabControl", RegisterTabControlClasses, nullptr},
    {"ZCL.UI.Controls.Docking", RegisterDockingClasses, nullptr},
    {"ZCL.UI.AeroPeek", RegisterAeroPeekClasses, nullptr},
    {"ZCL.UI.Dialogs", RegisterDialogClasses, FinalizeDialogs},
    {"ZCL.UI.FormattedLabel", RegisterFormattedLabelClasses, nullptr},
    {"ZCL.UI.Controls.BindingStyle", RegisterBindingStyleClasses, nullptr},
    {"ZCL.UI.Controls.BindingSurface", RegisterBindingSurfaceClasses, nullptr},
    {"ZCL.UI.Controls.BindingDiagram", RegisterBindingDiagramClasses, nullptr},
    {"ZCL.UI.TrayIcon", RegisterTrayIconClasses, nullptr},
    {"ZCL.UI.MagnifierGlass", RegisterMagnifierGlassClasses, nullptr},
    {"ZCL.UI.Insight.Button", RegisterInsightButtonClasses, nullptr},
    {"ZCL.UI.Controls.ShellTreeView", RegisterShellTreeViewClasses, nullptr},
    {"ZCL.UI.Dialogs.FolderBrowser", InitializeFolderBrowser, FinalizeFolderBrowser},
    {"ZCL.UI.Controls.ObjectInspector.PropertyEditors", RegisterPropertyEditorClasses, FinalizePropertyEditors},
    {"ZCL.UI.Controls.ObjectInspector", RegisterObjectInspectorClasses, nullptr},
    {"ZCL.UI.Dialogs.ColorPicker", RegisterColorPickerDialogClasses, FinalizeColorPickerDialog},
    {"ZCL.UI.Dialogs.FontPicker", RegisterFontPickerDialogClasses, FinalizeFontPickerDialog},
};
}  // namespace

// The array has static storage, so the list stays valid for the whole run of the program, whoever
// holds it. Its elements are const and it has internal linkage, so this function is the one way to
// reach it from other source files.
TUnitList ZclControlsUnits() { return GZclControlsUnits; }
