/*
 * Lists the operating-system layer's units with their initialization and finalization functions
 * and hands the table out as a TUnitList.
 */
#include "os/OS.Units.h"

#include "os/OS.Dialogs.h"
#include "os/OS.FileNotify.h"
#include "os/OS.Codecs.h"
#include "os/OS.Fonts.h"
#include "os/OS.Http.h"
#include "os/OS.Monitors.h"
#include "os/OS.Taskbar.h"
#include "os/OS.Tray.h"
#include "os/OS.Windows.Internal.h"
#include "rtl/RTL.Units.h"

namespace {
// A null entry means the unit has nothing to do at that end. The run-time library's units come
// first, through UsesUnits.
const TUnit GOsUnits[] = {
    UsesUnits(RtlUnits),
    {"OS.Units", nullptr, nullptr},
    {"OS.Http", nullptr, nullptr},
    {"OS.FileNotify", nullptr, detail::FileNotifyFinalization},
    {"OS.Monitors", detail::InitializeMonitors, detail::FinalizeMonitors},
    {"OS.Windows", detail::InitializeWindows, detail::FinalizeWindows},
    {"OS.Tray", nullptr, detail::TrayFinalization},
    {"OS.Dialogs", nullptr, detail::DialogsFinalization},
    {"OS.Taskbar", nullptr, detail::TaskbarFinalization},
    {"OS.Fonts", FontsInitialization, FontsFinalization},
    {"OS.Codecs", nullptr, CodecsFinalization},
};
}

TUnitList OsUnits() { return GOsUnits; }
