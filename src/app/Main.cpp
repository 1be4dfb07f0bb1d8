// zephse: the skin editor.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/App.Startup.h"
#include "os/OS.Fonts.MatchCache.h"
#include "os/OS.Messages.h"
#include "os/OS.System.h"
#include "os/OS.Windows.h"
#include "os/backends/OS.Backends.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.SyncObjs.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zeph/core/ZEPH.Core.Config.h"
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

// The data modules, then the main window, then the message loop until the window closes.
void RunEditor(const TEditorStartOptions& Options) {
  // For the program's own tests only: the main form is asked to close as soon as the loop runs,
  // through the same message a click on the window's close button sends.
  const char* close = std::getenv("ZEPHSE_TEST_CLOSE_AT_START");
  const bool closeAtStart = close && *close == '1';
  if (closeAtStart) Application->OnModalBegin = TNotifyEvent(&CancelModal);
  TEditorWindows windows;
  try {
    CreateEditorWindows(Options, windows);
    // The start's new font matches are kept once its loop runs, so that a program killed later
    // still leaves them for the next start.
    TZCLMainThread::QueueProc([] { SaveFontMatchCache(); });
    if (closeAtStart) PostMessage(windows.MainForm->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Application->Run();
  } catch (...) {
    FreeEditorWindows(windows);
    throw;
  }
  FreeEditorWindows(windows);
}

// A request the display refused (a window that went away meanwhile): nothing is lost, the editor
// goes on, and the debug log keeps it.
void DisplayRefused(const String& Text) {
  std::fprintf(stderr, "zephse: %s\n", StringToUTF8(Text).c_str());
  LogWrite(DefaultLogFile(), u"Display", Text, TZCLLogLevel::Error);
}

// The display could not be opened: nothing was shown or opened yet, and the start ends.
void DisplayUnavailable(const String& Text) {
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
    SetDisplayErrorHandlers(DisplayRefused, DisplayLost, DisplayUnavailable);
    TEditorStartOptions options;
    String error;
    if (!StartProgram(argc, argv, InstallDisplayBackendForProgram, options, error)) {
      std::fprintf(stderr, "zephse: %s\n", StringToUTF8(error).c_str());
      FinalizeUnits();
      return 1;
    }
    RunEditor(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephse: %s\n", e.what());
    result = 1;
  }
  FinalizeUnits();
  return result;
}
