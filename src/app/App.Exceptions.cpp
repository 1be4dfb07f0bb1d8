#include "app/App.Exceptions.h"

#include <exception>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Threads.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zse/engine/ZSE.ErrorDialog.h"

namespace {

void (*GPreviousQueuedCallHandler)(std::exception_ptr) = nullptr;

// Errors of the kind a user can meet in normal use (a file that cannot be opened, a value that
// does not convert, a server that does not answer): no report of a fault.
const Char* const PassOverClasses[] = {u"EZCLExpressionCompiler",
                                       u"EZCLSQLiteError",
                                       u"EZCLWebError",
                                       u"EZCLXMLException",
                                       u"EZEPHSECustomVariablesError",
                                       u"EZSEDockSiteCannotReleaseForm",
                                       u"EZSOException",
                                       u"EClipboardException",
                                       u"EConvertError",
                                       u"EDBEditError",
                                       u"EExternalException",
                                       u"EFOpenError",
                                       u"EHelpSystemException",
                                       u"EHttpError",
                                       u"EIniFileException",
                                       u"EInvalidGraphicOperation",
                                       u"EInvalidInsert",
                                       u"EInvalidOp",
                                       u"ENotSupportedException",
                                       u"EOleException",
                                       u"ERangeError",
                                       u"EScrobblerServiceConnectionError",
                                       u"EVariantTypeCastError",
                                       u"EVKError",
                                       u"EWriteError",
                                       u"EZipException",
                                       u"Unknown"};

// The system ran out of something: what follows is likely to fail too, and is not reported.
const Char* const ResourceClasses[] = {u"ENotEnoughGraphicResources", u"EOSError", u"EOutOfMemory", u"EOutOfResources"};

template <size_t N>
bool Listed(const Char* const (&List)[N], const String& Name) {
  for (const Char* item : List)
    if (Name == item) return true;
  return false;
}

// A timer's, a messaging handler's or a queued call's exception on the main thread goes where a
// window procedure's goes; another thread's keeps the run-time library's answer.
void QueuedCallFailed(std::exception_ptr Error) {
  if (!IsMainThread() || !Application) {
    if (GPreviousQueuedCallHandler) GPreviousQueuedCallHandler(Error);
    return;
  }
  try {
    std::rethrow_exception(Error);
  } catch (...) {
    Application->HandleException(nullptr);
  }
}

}  // namespace

bool IsPassOverException(const Exception& E) {
  if (!TZCLApplication::GetCatchExceptions()) return true;
  const String name = E.ClassName();
  if (Listed(PassOverClasses, name)) return true;
  if (Listed(ResourceClasses, name)) {
    TZCLApplication::SetCatchExceptions(false);
    return true;
  }
  return false;
}

void HandleProgramException(TObject* Sender, Exception* E) {
  if (!E) return;
  LogWriteException(DefaultLogFile(), u"App", *E);
  // No window while the program ends.
  if (!Application || Application->GetTerminated()) return;
  String text = E->GetMessage();
  if (!IsPassOverException(*E)) {
    const String trace = E->GetStackTrace();
    text += u"\r\n\r\n[" + E->ClassName() + u"]";
    if (!trace.empty()) text += u"\r\n" + trace;
  }
  try {
    ShowErrorDialog(text, nullptr);
  } catch (...) {
    // A dialog that cannot show leaves the log entry; the loop goes on.
  }
}

void ProgramExceptionsInitialize() {
  Application->OnException = TExceptionEvent(&HandleProgramException);
  GPreviousQueuedCallHandler = QueuedCallExceptionHandler;
  QueuedCallExceptionHandler = QueuedCallFailed;
}

void ProgramExceptionsFinalize() {
  if (GPreviousQueuedCallHandler) QueuedCallExceptionHandler = GPreviousQueuedCallHandler;
  GPreviousQueuedCallHandler = nullptr;
  if (Application) Application->OnException = {};
}
