/*
 * Gathers the start-up and shut-down routines of the skin editor's dialogs, their widgets and
 * property editors into one ordered table, and hands that table out through a single function. The
 * first two rows bring in the lists of the project and desktop units by naming the functions that
 * supply them; the other rows each tie a unit name to its Init routine and, for a few, a Fin
 * routine. Nothing here calls those routines: the code only lists them for whoever asks for the
 * table.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.Units.h"

#include "zephse/desktop/ZEPHSE.Desktop.Units.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.About.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ChangeParent.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ColorPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.CopySpecial.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.DockSiteEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FontPicker.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.FormsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.GuidelineEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlaceInfoEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.PlacementEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ResourceManager.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.ScriptEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinFonts.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinHints.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinInfo.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.SkinTray.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextFieldEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.CardView.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.DesktopTabs.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.Ruler.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.SkinImagePreview.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/dialogs/propertyeditors/ZEPHSE.Helpers.PropertyEditors.h"
#include "zephse/project/ZEPHSE.Project.Units.h"

namespace {
// Row order is data that the reader of the table receives, so keep a unit below those it builds
// on: the project and desktop lists stand first, and the texture editor follows its adapters and
// its preview widget. A null third field means the unit has no Fin routine. The names are plain
// strings that the compiler can't check against the routines beside them;
// "ZEPHSE.Dialogs.ColorPicker", for example, goes with ColorPickerFormInit. Including a header
// above doesn't register its unit, so a new dialog needs a row as well, while the array length
// follows from the rows.
const TUnit GZephseDialogsUnits[] = {
    UsesUnits(ZephseProjectUnits),
    UsesUnits(ZephseDesktopUnits),
    {"ZEPHSE.Dialogs.Data", detail::SkinEditorDataInit, nullptr},
    {"ZEPHSE.Dialogs.ScriptEditor.Helpers", detail::ScriptEditorHelpersInit, detail::ScriptEditorHelpersFin},
    {"ZEPHSE.Dialogs.ScriptEditor", detail::ScriptEditorInit, nullptr},
    {"ZEPHSE.Widgets.HelpCodeHighlighter", detail::HelpCodeHighlighterInit, nullptr},
    {"ZEPHSE.Dialogs.TextFieldEditor", detail::TextFieldEditorInit, nullptr},
    {"ZEPHSE.Dialogs.PlaceInfoEditor", detail::PlaceInfoEditorInit, nullptr},
    {"ZEPHSE.Dialogs.PlacementEditor", detail::PlacementEditorInit, nullptr},
    {"ZEPHSE.Dialogs.DockSiteEditor", detail::DockSiteEditorInit, nullptr},
    {"ZEPHSE.Dialogs.FormsEditor", detail::FormsEditorInit, nullptr},
    {"ZEPHSE.Dialogs.GuidelineEditor", detail::GuidelineEditorInit, nullptr},
    {"ZEPHSE.Dialogs.LocalizationsEditor", detail::LocalizationsEditorInit, detail::LocalizationsEditorFin},
    {"ZEPHSE.Dialogs.ResourceManager", detail::ResourceManagerInit, detail::ResourceManagerFin},
    {"ZEPHSE.Dialogs.ColorPicker", detail::ColorPickerFormInit, nullptr},
    {"ZEPHSE.Dialogs.FontPicker", detail::FontPickerFormInit, nullptr},
    {"ZEPHSE.Dialogs.TextureEditor.Adapters", detail::TextureEditorAdaptersInit, nullptr},
    {"ZEPHSE.Widgets.SkinImagePreview", detail::SkinImagePreviewInit, nullptr},
    {"ZEPHSE.Dialogs.TextureEditor", detail::TextureEditorInit, nullptr},
    {"ZEPHSE.Dialogs.ChangeParent", detail::ChangeParentInit, nullptr},
    {"ZEPHSE.Dialogs.CopySpecial", detail::CopySpecialInit, nullptr},
    {"ZEPHSE.Widgets.Ruler", detail::RulerInit, nullptr},
    {"ZEPHSE.Widgets.DesktopTabs", detail::DesktopTabsInit, nullptr},
    {"ZEPHSE.Helpers.PropertyEditors", detail::PropertyEditorsInit, nullptr},

    {"ZEPHSE.Dialogs.About", detail::AboutInit, nullptr},
    {"ZEPHSE.Dialogs.Options", detail::OptionsInit, detail::OptionsFin},
    {"ZEPHSE.Dialogs.OptionsEditor", detail::OptionsEditorInit, nullptr},
    {"ZEPHSE.Widgets.CardView", detail::CardViewInit, nullptr},
    {"ZEPHSE.Dialogs.OptionsLang", detail::OptionsLangInit, nullptr},
    {"ZEPHSE.Dialogs.SkinFonts", detail::SkinFontsInit, nullptr},
    {"ZEPHSE.Dialogs.SkinInfo", detail::SkinInfoInit, nullptr},
    {"ZEPHSE.Dialogs.SkinHints", detail::SkinHintsInit, nullptr},
    {"ZEPHSE.Dialogs.SkinTray", detail::SkinTrayInit, nullptr},
};
}  // namespace

// The array converts to TUnitList in the return, which carries its length along, so no count has
// to be kept in step with the rows. Because the table lives at namespace scope rather than inside
// the function, it outlasts the call.
TUnitList ZephseDialogsUnits() { return GZephseDialogsUnits; }
