// zephse: the skin editor.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/App.Startup.h"
#include "os/OS.Environment.h"
#include "os/OS.Messages.h"
#include "os/OS.System.h"
#include "os/OS.Units.h"
#include "os/OS.Windows.h"
#include "os/backends/OS.Backends.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.SyncObjs.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.CommandLine.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zephse/dialogs/data/ZEPHSE.Dialogs.Data.h"
#include "zephse/main/ZEPHSE.Main.Units.h"
#include "zephse/main/ZEPHSE.MainForm.h"

namespace {

// For the program's own tests only: a modal dialog (the first start's language question) is
// cancelled as soon as its loop runs.
void CancelModal(TObject*) {
  TZCLMainThread::QueueProc([] {
    if (TCustomForm* form = Screen->GetActiveForm(); form && form->GetFormState().Contains(fsModal))
      form->SetModalResult(mrCancel);
  });
}

// The data modules, then the main window, then the message loop until the window closes. The
// window saves its settings as it goes, so it goes (with the data modules after it) while the core
// still runs, before the units' finalisation would free what the application still owns.
void RunEditor(const TEditorStartOptions& Options) {
  // For the program's own tests only: the main form is asked to close as soon as the loop runs,
  // through the same message a click on the window's close button sends.
  const char* close = std::getenv("ZEPHSE_TEST_CLOSE_AT_START");
  const bool closeAtStart = close && *close == '1';
  if (closeAtStart) Application->OnModalBegin = TNotifyEvent(&CancelModal);
  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  TdmDialogsData* dialogsData = nullptr;
  Application->CreateForm(TdmDialogsData::StaticClass(), dialogsData);
  TdmSkinEditorData* editorData = nullptr;
  Application->CreateForm(TdmSkinEditorData::StaticClass(), editorData);
  TZEPHSEMainForm::SetStartFile(Options.FileName);
  TZEPHSEMainForm* mainForm = nullptr;
  Application->CreateForm(TZEPHSEMainForm::StaticClass(), mainForm);
  if (closeAtStart) PostMessage(mainForm->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  Application->Run();
  Free(mainForm);
  Free(editorData);
  Free(dialogsData);
}

// A request the display refused (a window that went away meanwhile): nothing is lost, the editor
// goes on, and the debug log keeps it.
void DisplayRefused(const String& Text) {
  std::fprintf(stderr, "zephse: %s\n", StringToUTF8(Text).c_str());
  LogWrite(DefaultLogFile(), u"Display", Text, TZCLLogLevel::Error);
}

// The display is gone, and with it the windows: the settings are saved as a close would save
// them, then the program ends.
void DisplayLost() {
  std::fprintf(stderr, "zephse: the connection to the display was lost\n");
  LogWrite(DefaultLogFile(), u"Display", u"the connection to the display was lost", TZCLLogLevel::Error);
  TZEPHSEMainForm* form = TZEPHSEMainForm::Instance();
  if (!form) return;  // still starting: nothing to keep yet
  try {
    form->SaveSettings();
    CoreConfigGetIniFile()->UpdateFile();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephse: the settings were not saved: %s\n", e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Exception::SetStackTraceCapture(true);
  InstallCrashHandler();
  int result = 0;
  try {
    InitializeUnits(RtlUnits());
    InitializeUnits(OsUnits());
    // The component library creates its hidden windows when its units start: a display backend
    // must be there first.
    String backendError;
    SetDisplayErrorHandlers(DisplayRefused, DisplayLost);
    if (InstallDisplayBackendForProgram(backendError) == TDisplayBackendKind::None) {
      std::fprintf(stderr, "zephse: %s\n", StringToUTF8(backendError).c_str());
      FinalizeUnits();
      return 1;
    }
    InitializeUnits(VclUnits());
    InitializeUnits(ZclBaseUnits());
    InitializeEditorUnits();
    TZCLCommandLineProcessor::SetCommandLine(argc, argv);
    const TEditorStartOptions options = ParseStartOptions(TZCLCommandLineProcessor::GetParams());
    if (options.Debug) {
      const String logFile = DebugLogFileName(GetModuleFileName());
      if (!StartDebugLog(logFile))
        std::fprintf(stderr, "zephse: cannot create the folder of the debug log %s\n", StringToUTF8(logFile).c_str());
    }
    ZEPHSEStartCore();
    RunEditor(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephse: %s\n", e.what());
    result = 1;
  }
  FinalizeUnits();
  return result;
}
