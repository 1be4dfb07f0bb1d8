/*
 * Builds the start-up and shutdown table of the component library's foundation. The first row
 * pulls in the VclUnits list; each later row gives a unit name with an optional set-up and an
 * optional tear-down function. ZclBaseUnits hands the table to its caller, and nothing in this
 * code runs the steps itself.
 */
#include "zcl/base/ZCL.Base.Units.h"

#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Expressions.Math.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/base/ZCL.SimpleIPC.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Date.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/base/ZCL.Web.h"

namespace {
// Row order carries the dependencies, so a new unit belongs below those it uses. A nullptr means
// no step; the INI row has only a tear-down, which frees code pages held by TZCLEncodings.
const TUnit GZclBaseUnits[] = {
    UsesUnits(VclUnits),
    {"ZCL.Base.Units", nullptr, nullptr},
    {"ZCL.Threading", TZCLMultithreadedOperation::Initialize, TZCLMultithreadedOperation::Finalize},
    {"ZCL.Utils.Logger", TZCLLogger::Initialize, TZCLLogger::Finalize},
    {"ZCL.Utils.Strings", TZCLHexcode::InitializeTable,
     [] {
       // Two things end here, though the set-up step creates only the hex table.
       TZCLStringBuilder::ClearPool();
       TZCLHexcode::FinalizeTable();
     }},
    {"ZCL.ObjectLinks", TZCLObjectLinks::Initialize, TZCLObjectLinks::Finalize},
    {"ZCL.Utils.Date", TZCLDateUtils::Initialize, nullptr},
    {"ZCL.Utils.Encodings", TZCLEncodings::Initialize, TZCLEncodings::Finalize},
    {"ZCL.FileFormats.INI", nullptr, TZCLEncodings::FreeCodePages},
    {"ZCL.MUI", detail::MUIInitialize, detail::MUIFinalize},
    {"ZCL.Utils.Messaging",
     [] {
       TZCLMessaging::Initialize();
       TZCLMainThread::Initialize();
     },
     [] {
       // Reverse of the set-up: TZCLMainThread came up second, so it goes down first.
       TZCLMainThread::Finalize();
       TZCLMessaging::Finalize();
     }},
    {"ZCL.SimpleIPC", TZCLIPCHub::Initialize, TZCLIPCHub::Finalize},
    {"ZCL.Utils.Shell", nullptr, TZCLShellFolder::FinalizeRoot},
    {"ZCL.Timers", TZCLTimerManager::Initialize, TZCLTimerManager::Finalize},
    {"ZCL.Utils.FileSystem.Watcher",
     [] {
       TZCLFileSystemWatcher::Initialize();
       TZCLDriveManager::Initialize();
     },
     [] {
       // Again in reverse, the drive manager before the watcher.
       TZCLDriveManager::Finalize();
       TZCLFileSystemWatcher::Finalize();
     }},
    {"ZCL.Threading.Pool", nullptr, FreeTaskDispatcher},
    {"ZCL.Expressions.Math", nullptr, TZCLMathExpressionFactory::FinalizeInstance},
    {"ZCL.Web", TZCLWebSettings::Initialize, TZCLWebSettings::Finalize},
};
}

TUnitList ZclBaseUnits() { return GZclBaseUnits; }
