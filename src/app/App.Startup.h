#pragma once
// The program's start: the units it starts, what its command line asks of the editor, where the
// debug log goes, and the windows it opens before its message loop.

#include "os/backends/OS.Backends.h"
#include "rtl/RTL.Types.h"
#include "rtl/RTL.Units.h"
#include "zeph/core/ZEPH.Core.Forward.h"

class TdmSkinEditorData;
class TZEPHSEMainForm;

struct TEditorStartOptions {
  // The file to open at start (once the editor opens files); empty for none.
  String FileName;
  // The switch DEBUG ("/debug", "-DEBUG=..."): the debug log is written.
  bool Debug = false;
};

// Reads Params, the command line's text after the program path: the file is the first parameter
// that belongs to no switch, with one pair of enclosing quotes removed.
TEditorStartOptions ParseStartOptions(const String& Params);

// The debug log of the program ModuleFileName: "<program folder>Profile/<base name>.log".
String DebugLogFileName(const String& ModuleFileName);

// Size above which the debug log is deleted at start, in bytes.
inline constexpr Int64 DebugLogMaxSize = 1048576;

// Turns the debug log on: creates its folder and makes it the default log file (a log larger
// than DebugLogMaxSize is deleted first). False, with the log left off, when the folder cannot
// be created.
bool StartDebugLog(const String& LogFileName);

// The file in the profile folder that keeps the font matches of the last runs.
inline constexpr const char16_t* FontMatchCacheName = u"FontMatch.cache";

// The program's units: every library of the editor, and the program's own answers on top.
TUnitList ProgramUnits();

// Puts in the display backend the windows appear on: the program's own choice
// (InstallDisplayBackendForProgram) or a test's headless one. None, with a message for the user in
// Error, when there is nothing to show windows on.
using TInstallDisplayBackend = TDisplayBackendKind (*)(String& Error);

// Starts the editor as the program does, up to its windows: the operating-system layer, the
// display backend (the component library creates hidden windows when its units start), the
// program's units, the command line Argv, the debug log it asks for, then the player core. False,
// with the reason in Error, when no backend could be put in; the units started stay for
// FinalizeUnits either way.
bool StartProgram(int Argc, const char* const* Argv, TInstallDisplayBackend InstallBackend,
                  TEditorStartOptions& Options, String& Error);

// The editor's data modules and main window, created as the program creates them before its
// message loop (the main window opens Options.FileName), freed in reverse.
struct TEditorWindows {
  TdmDialogsData* DialogsData = nullptr;
  TdmSkinEditorData* EditorData = nullptr;
  TZEPHSEMainForm* MainForm = nullptr;
};
void CreateEditorWindows(const TEditorStartOptions& Options, TEditorWindows& Windows);
void FreeEditorWindows(TEditorWindows& Windows);
