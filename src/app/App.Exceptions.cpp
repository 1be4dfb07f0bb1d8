#include "app/App.Exceptions.h"

#include <algorithm>
#include <exception>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Strings.h"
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

// Modules whose faults are not the program's: a message that names one is passed over too.
const Char* const PassOverModules[] = {u"libasound.so", u"libpulse.so", u"libgio-2.0.so", u"libX11.so", u"libc.so"};

// The system ran out of something: what follows is likely to fail too, and is not reported.
const Char* const ResourceClasses[] = {u"ENotEnoughGraphicResources", u"EOSError", u"EOutOfMemory", u"EOutOfResources"};

// Whether a frame's function ("Owner::Name", without its parameters) is a constructor: its own
// class's name, or Exception's taken over by an exception class.
bool IsConstructor(const String& Function) {
  const size_t colons = Function.rfind(u"::");
  if (colons == String::npos || colons == 0) return false;
  const size_t before = Function.rfind(u"::", colons - 1);
  const size_t ownerStart = before == String::npos ? 0 : before + 2;
  const String name = Function.substr(colons + 2);
  return name == u"Exception" || name == Function.substr(ownerStart, colons - ownerStart);
}

// The file name of the module whose code raised E, from its stack trace (a line a frame,
// "path/module(function(parameters)+0x12) [0x...]"): the first frame past the constructors of the
// exception's classes. Empty without a trace.
String RaisingModule(const Exception& E) {
  const String trace = E.GetStackTrace();
  for (size_t start = 0, end; start < trace.size(); start = end + 1) {
    end = std::min(trace.find(u'\n', start), trace.size());
    const String line = trace.substr(start, end - start);
    const size_t open = line.find(u'(');
    const String path = line.substr(0, open == String::npos ? line.find(u" [") : open);
    if (path.empty()) continue;
    if (open != String::npos && IsConstructor(line.substr(open + 1, line.find(u'(', open + 1) - open - 1))) continue;
    const size_t slash = path.rfind(u'/');
    return slash == String::npos ? path : path.substr(slash + 1);
  }
  return {};
}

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
  for (const Char* module : PassOverModules)
    if (ContainsText(E.GetMessage(), module)) return true;
  return false;
}

void HandleProgramException(TObject* Sender, Exception* E) {
  if (!E) return;
  // The message names the module that raised it, once.
  const String module = RaisingModule(*E);
  if (!module.empty() && !ContainsStr(E->GetMessage(), module)) E->SetMessage(module + u": " + E->GetMessage());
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
