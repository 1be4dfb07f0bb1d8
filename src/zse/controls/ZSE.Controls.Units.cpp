/*
 * Builds the table of start and stop functions for the skin controls and hands it out as one list.
 * The list of the providers' units comes in as the first entry, ahead of the controls. Each entry
 * after it ties a unit's name to the pair of functions that set the unit up and tear it down, and
 * the base control unit stands before the units of the concrete controls.
 */
#include "zse/controls/ZSE.Controls.Units.h"

#include "zse/controls/ZSE.Controls.Displays.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zse/controls/ZSE.Controls.RunningLine.h"
#include "zse/controls/ZSE.Controls.SignalDisplays.h"
#include "zse/controls/ZSE.Controls.CoverArt.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.Rating.h"
#include "zse/controls/ZSE.Controls.PageSelector.h"
#include "zse/controls/ZSE.Controls.Sliders.h"
#include "zse/controls/ZSE.Controls.SeekBar.h"
#include "zse/controls/ZSE.Controls.ScrollBar.h"
#include "zse/controls/ZSE.Controls.Panel.h"
#include "zse/controls/ZSE.Controls.MusicLibrary.h"

#include "zse/controls/ZSE.Controls.TabControl.h"
#include "zse/controls/ZSE.Controls.Edit.h"

#include "zse/controls/ZSE.Controls.Playlist.View.h"
#include "zse/controls/ZSE.Controls.Playlist.h"
#include "zse/controls/ZSE.Controls.h"
#include "zse/providers/ZSE.Providers.Units.h"

namespace {
// The order of the entries matters: a new unit goes below those it depends on. ZSE.Controls leads
// the controls because its initialization registers the properties of TZSEControl and sets the
// control base class, which must not be missing when units further down build on them.
const TUnit GZseControlsUnits[] = {
    UsesUnits(ZseProvidersUnits),
    {"ZSE.Controls", ControlsInitialization, ControlsFinalization},
    {"ZSE.Controls.Displays", ControlsDisplaysInitialization, ControlsDisplaysFinalization},
    {"ZSE.Controls.TextDisplays", ControlsTextDisplaysInitialization, ControlsTextDisplaysFinalization},
    {"ZSE.Controls.RunningLine", ControlsRunningLineInitialization, ControlsRunningLineFinalization},
    {"ZSE.Controls.SignalDisplays", ControlsSignalDisplaysInitialization, ControlsSignalDisplaysFinalization},
    {"ZSE.Controls.CoverArt", ControlsCoverArtInitialization, ControlsCoverArtFinalization},
    {"ZSE.Controls.Buttons", ControlsButtonsInitialization, ControlsButtonsFinalization},
    {"ZSE.Controls.Rating", ControlsRatingInitialization, ControlsRatingFinalization},
    {"ZSE.Controls.PageSelector", ControlsPageSelectorInitialization, ControlsPageSelectorFinalization},
    {"ZSE.Controls.Sliders", ControlsSlidersInitialization, ControlsSlidersFinalization},
    {"ZSE.Controls.SeekBar", ControlsSeekBarInitialization, ControlsSeekBarFinalization},
    {"ZSE.Controls.ScrollBar", ControlsScrollBarInitialization, ControlsScrollBarFinalization},
    {"ZSE.Controls.Panel", ControlsPanelInitialization, ControlsPanelFinalization},
    {"ZSE.Controls.MusicLibrary", ControlsMusicLibraryInitialization, ControlsMusicLibraryFinalization},

    {"ZSE.Controls.TabControl", ControlsTabControlInitialization, ControlsTabControlFinalization},
    {"ZSE.Controls.Edit", ControlsEditInitialization, ControlsEditFinalization},

    {"ZSE.Controls.Playlist.View", ControlsPlaylistViewInitialization, ControlsPlaylistViewFinalization},
    {"ZSE.Controls.Playlist", ControlsPlaylistInitialization, ControlsPlaylistFinalization},
};
}  // namespace

// The array has static storage, so a list that merely refers to its entries stays valid after the
// call returns.
TUnitList ZseControlsUnits() { return GZseControlsUnits; }
