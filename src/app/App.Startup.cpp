#include "app/App.Startup.h"

#include <cstdio>
#include <memory>

#include "app/App.Exceptions.h"
#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "os/OS.Fonts.MatchCache.h"
#include "os/OS.Units.h"
#include "rtl/RTL.Exceptions.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.Main.Units.h"
#include "zephse/main/ZEPHSE.MainForm.h"

TEditorStartOptions ParseStartOptions(const String& Params) {
  TEditorStartOptions options;
  options.Debug = TZCLCommandLineProcessor::HasCommand(Params, u"DEBUG");
  std::unique_ptr<TZCLCommandLineProcessor::TCommands> commands(TZCLCommandLineProcessor::Parse(Params));
  // The file is the first parameter of no switch: a switch's own parameters follow "=".
  for (Integer i = 0; i < commands->GetCount(); ++i) {
    TZCLCommandLineProcessor::TCommand* command = commands->GetItem(i);
    if (!command->Name.empty() || command->GetCount() == 0) continue;
    options.FileName = command->GetStrings(0);
    RemoveQuotes(options.FileName);
    break;
  }
  return options;
}

String DebugLogFileName(const String& ModuleFileName) {
  return ExtractFilePath(ModuleFileName) + u"Profile/" + ChangeFileExt(ExtractFileName(ModuleFileName), u".log");
}

bool StartDebugLog(const String& LogFileName) {
  if (!ForceDirectories(ExtractFilePath(LogFileName))) return false;
  SetDefaultLogFile(LogFileName, DebugLogMaxSize);
  return true;
}

namespace {

// The player core asks its questions and gives its warnings (a plug-in that crashed, a playlist
// filter that did not load) through the application's message box: the program's own message box
// answers them, on the main thread whichever thread asks.
void ShowProgramMessageBox(const String& Text, const String& Caption, Cardinal Flags, Integer& Result) {
  TZCLMainThread::RunProc([&] { Result = ShowMessageBox(nullptr, Text, Caption, Flags); });
}

void ProgramMessageBoxInitialize() { Application->OnMessageBox = TMessageBoxEvent(&ShowProgramMessageBox); }

void ProgramMessageBoxFinalize() {
  if (Application) Application->OnMessageBox = nullptr;
}

const TUnit GProgramUnits[] = {
    UsesUnits(ZephseMainUnits),
    {"App.Exceptions", ProgramExceptionsInitialize, ProgramExceptionsFinalize},
    {"App.MessageBox", ProgramMessageBoxInitialize, ProgramMessageBoxFinalize},
};
}  // namespace

TUnitList ProgramUnits() { return GProgramUnits; }

bool StartProgram(int Argc, const char* const* Argv, TInstallDisplayBackend InstallBackend,
                  TEditorStartOptions& Options, String& Error) {
  InitializeUnits(OsUnits());
  if (InstallBackend(Error) == TDisplayBackendKind::None) return false;
  InitializeUnits(ProgramUnits());
  TZCLCommandLineProcessor::SetCommandLine(Argc, Argv);
  Options = ParseStartOptions(TZCLCommandLineProcessor::GetParams());
  if (Options.Debug) {
    const String logFile = DebugLogFileName(GetModuleFileName());
    if (!StartDebugLog(logFile))
      std::fprintf(stderr, "zephse: cannot create the folder of the debug log %s\n", StringToUTF8(logFile).c_str());
    else
      TZCLCommandLineProcessor::GetParams();  // its reading of the line goes into the log begun now
  }
  ZEPHSEStartCore();
  // Named before the windows match their first font: a start that finds all its fonts there does
  // without loading fontconfig's configuration.
  SetFontMatchCacheFile(CoreConfigGetPath(ZEPH_PATH_PROFILE) + FontMatchCacheName);
  return true;
}

void CreateEditorWindows(const TEditorStartOptions& Options, TEditorWindows& Windows) {
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(TdmDialogsData::StaticClass(), Windows.DialogsData);
  Application->CreateForm(TdmSkinEditorData::StaticClass(), Windows.EditorData);
  TZEPHSEMainForm::SetStartFile(Options.FileName);
  Application->CreateForm(TZEPHSEMainForm::StaticClass(), Windows.MainForm);
}

// The window saves its settings as it goes, so it goes (with the data modules after it) while the
// core still runs, before the units' finalisation would free what the application still owns.
void FreeEditorWindows(TEditorWindows& Windows) {
  Free(Windows.MainForm);
  Windows.MainForm = nullptr;
  Free(Windows.EditorData);
  Windows.EditorData = nullptr;
  Free(Windows.DialogsData);
  Windows.DialogsData = nullptr;
}
