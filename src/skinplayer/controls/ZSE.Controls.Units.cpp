/*
 * Gathers the setup and teardown routines of the skin player's control units into one static
 * table, which a single accessor gives out as a TUnitList. The headers above the table exist to
 * declare the routines it names. The provider table comes in as the first row, and that table in
 * turn names the formats and music library tables, so a caller that takes this list reaches those
 * layers through it.
 */
#include "skinplayer/controls/ZSE.Controls.Units.h"

#include "skinplayer/controls/ZSE.Controls.Displays.h"
#include "skinplayer/controls/ZSE.Controls.TextDisplays.h"
#include "skinplayer/controls/ZSE.Controls.RunningLine.h"
#include "skinplayer/controls/ZSE.Controls.SignalDisplays.h"
#include "skinplayer/controls/ZSE.Controls.CoverArt.h"
#include "skinplayer/controls/ZSE.Controls.Buttons.h"
#include "skinplayer/controls/ZSE.Controls.Rating.h"
#include "skinplayer/controls/ZSE.Controls.PageSelector.h"
#include "skinplayer/controls/ZSE.Controls.Sliders.h"
#include "skinplayer/controls/ZSE.Controls.SeekBar.h"
#include "skinplayer/controls/ZSE.Controls.ScrollBar.h"
#include "skinplayer/controls/ZSE.Controls.Panel.h"
#include "skinplayer/controls/ZSE.Controls.MusicLibrary.h"

#include "skinplayer/controls/ZSE.Controls.TabControl.h"
#include "skinplayer/controls/ZSE.Controls.Edit.h"

#include "skinplayer/controls/ZSE.Controls.Playlist.View.h"
#include "skinplayer/controls/ZSE.Controls.Playlist.h"
#include "skinplayer/controls/ZSE.Controls.h"
#include "skinplayer/providers/ZSE.Providers.Units.h"

namespace {
// Each row holds a unit name, its initialization and its finalization. Row order is independent of
// include order: ZSE.Controls comes first among the controls although its header is nearly the
// last one included, and Playlist.View comes before Playlist. A new control unit needs both its
// header and a row here, because nothing else in this table would lead to its routines.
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

// The array is private to this file, so this function is the way to it from outside.
TUnitList ZseControlsUnits() { return GZseControlsUnits; }
