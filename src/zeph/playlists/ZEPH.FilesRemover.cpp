/*
 * Asks whether files may be deleted, deletes them in a task and, separately, runs a helper program
 * with raised rights. Confirm only asks; DeleteEx hands the list to a task whose Execute makes one
 * or two passes over its own copy. Each pass takes the deleted names out of that list, so what is
 * left at the end are the names Complete reports. The dialog is touched through the main-thread
 * queue, and both questions and failure reports go through replaceable static callbacks.
 */
#include "zeph/playlists/ZEPH.FilesRemover.h"

#include <unistd.h>

#include <memory>
#include <vector>

#include "os/OS.Environment.h"
#include "os/OS.Input.h"
#include "os/OS.Shell.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Threads.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/media/ZBL.FileChangeNotifier.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"
#include "zeph/playlists/ZEPH.FilesScanner.Dialog.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

namespace {
// OK and Cancel, the question icon, system-modal.
constexpr Cardinal ConfirmationFlags = 0x1021;
// OK with the error icon.
constexpr Cardinal FailureFlags = 0x10;

// The focus goes back where it was once the box is answered.
bool AskWithMessageBox(void* Owner, const String& Caption, const String& Text) {
  HWND focus = GetFocus();
  if (focus == nullptr) focus = GetForegroundWindow();
  const Integer answer =
      ShowMessageBox(Owner != nullptr ? static_cast<HWND>(Owner) : focus, Text, Caption, ConfirmationFlags);
  // The window may have been destroyed while the box was open, hence the IsWindow test.
  if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
  return answer == mrOk;
}

void ReportWithMessageBox(const String& Caption, const String& Text) {
  LogWrite(DefaultLogFile(), u"FilesRemover", Caption + u": " + Text, TZCLLogLevel::Error);
  ShowMessageBox(nullptr, Text, Caption, FailureFlags);
}

String FileLine(const TZCLStringList* Files, Integer Index) {
  String name = Files->GetStrings(Index);
  // The width grows with the screen's density: 480 pixels at 96 DPI, 720 at 144. Without a canvas
  // to measure on, the name stays whole.
  const Integer width = Screen != nullptr ? 480 * Screen->GetPixelsPerInch() / 96 : 480;
  if (TCanvas* canvas = MeasureCanvas()) {
    if (Screen != nullptr && Screen->GetMenuFont() != nullptr) canvas->GetFont()->Assign(Screen->GetMenuFont());
    ShortenPathText(canvas, width, name);
  }
  return IntToStr(Index + 1) + u". " + name;
}
}  // namespace

TZEPHFilesRemoverTool::TAskProc TZEPHFilesRemoverTool::Ask = AskWithMessageBox;
TZEPHFilesRemoverTool::TReportProc TZEPHFilesRemoverTool::Report = ReportWithMessageBox;

String TZEPHFilesRemoverTool::ConfirmationText(const TZCLStringList* Files) {
  String text = LangGetPlayerMsg(4, u"Delete these files?") + u"\r\n";
  const Integer count = Files->GetCount();
  for (Integer i = 0; i < std::min<Integer>(count, 3); ++i) text += u"\r\n" + FileLine(Files, i);
  // Three files are all listed; four are too, without dots; of five, the lines are 1, 2, 3, "..."
  // and 5.
  if (count >= 4) {
    if (count > 4) text += u"\r\n...";
    text += u"\r\n" + FileLine(Files, count - 1);
  }
  return text;
}

bool TZEPHFilesRemoverTool::Confirm(const TZCLStringList* Files, void* OwnerWindow) {
  // An empty list counts as refused and no question is shown.
  if (Files == nullptr || Files->GetCount() == 0) return false;
  return Ask ? Ask(OwnerWindow, u"ZEPH", ConfirmationText(Files)) : false;
}

TObjHandle TZEPHFilesRemoverTool::DeleteEx(const TZCLStringList* Files, Byte Flags) {
  if (Files == nullptr || Files->GetCount() == 0) return 0;
  return TaskDispatcher()->Run(new TZEPHFilesRemoverToolTask(Files, Flags));
}

// ---------------------------------------------------------------------------------------------

TZEPHFilesRemoverToolTask::TZEPHFilesRemoverToolTask(const TZCLStringList* AFiles, Byte AFlags)
    : FTotal(AFiles->GetCount()), FFiles(Create<TZCLStringList>()), FFlags(AFlags) {
  // The task works on a copy because Pass removes names from it; FTotal keeps the starting count
  // for the progress.
  FFiles->Assign(const_cast<TZCLStringList*>(AFiles));
}

TZEPHFilesRemoverToolTask::~TZEPHFilesRemoverToolTask() {
  if (FDialog != nullptr) {
    TfrmFilesScannerDialog* dialog = FDialog;
    FDialog = nullptr;
    // The lambda holds the dialog itself, not the task, which is gone by the time the queue runs
    // it.
    TZCLMainThread::QueueProc([dialog] { dialog->Release(); });
  }
  Free(FFiles);
}

void TZEPHFilesRemoverToolTask::UpdateDialog(const String& FileName) {
  TZCLMainThread::RunProc(
      [&] {
        if (FDialog == nullptr) {
          FDialog = Create<TfrmFilesScannerDialog>(static_cast<TComponent*>(Application));
          FDialog->SetTitle(LangGetPlayerMsgPart(59, 0, u"Deleting files|These files could not be deleted:"));
          FDialog->OnCancel = TNotifyEvent(this, &TZEPHFilesRemoverToolTask::CancelRequested);
          FDialog->Show();
        }
        // Progress counts names already removed: with 10 files and 7 left it shows 3, so files
        // that failed don't advance it.
        FDialog->SetProgress(FTotal - FFiles->GetCount(), FTotal, FileName);
      },
      true);
}

void TZEPHFilesRemoverToolTask::CancelRequested(TObject*) {
  if (TZCLTaskDispatcher* pool = TaskDispatcherIfExists()) pool->Cancel(GetHandle(), false);
}

void TZEPHFilesRemoverToolTask::Pass() {
  TZEPHFileManager* manager = GetFileManager();
  TZBLFileChangeNotifier* notifier = TZBLFileChangeNotifier::Instance();
  const Cardinal start = TThread::GetTickCount();
  Integer i = 0;
  // The index moves only past a failure, since a removal brings the next name to the same place.
  // With A, B, C and B failing, A goes at 0, B stays at 0, C goes at 1. Cancellation is seen
  // between files.
  while (i < FFiles->GetCount() && !IsCanceled()) {
    const String name = FFiles->GetStrings(i);
    if (FFlags & zfrAnnounce) notifier->NotifyFileChanging(name);
    // The dialog first appears once a pass has run for 3 seconds; from then on each file updates
    // it.
    if (FDialog != nullptr || IsTimeIntervalElapsed(start, 3000)) UpdateDialog(name);
    // A virtual name counts as done without reaching DeleteFile, and a failed deletion still
    // counts when the file no longer exists.
    const bool done = TZEPHFileURI::IsVirtual(name) || manager->DeleteFile(name) || !manager->FileExists(name);
    if (done)
      FFiles->Delete(i);
    else
      ++i;
    if (FFlags & zfrAnnounce) notifier->NotifyFileChanged(name, done);
  }
}

void TZEPHFilesRemoverToolTask::Execute() {
  TZBLFileChangeNotifier* notifier = TZBLFileChangeNotifier::Instance();
  notifier->BeginBatchOperation();
  try {
    Pass();
    // Files left by a silent first pass get a second try, this time with the notifier told before
    // and after each. If the caller had asked for announcements from the start, there is just one
    // pass.
    if (FFiles->GetCount() > 0 && !(FFlags & zfrAnnounce)) {
      FFlags |= zfrAnnounce;
      Pass();
    }
  } catch (...) {
    // The batch must be closed on the failing path too, or the notifier would stay in it.
    notifier->EndBatchOperation();
    throw;
  }
  notifier->EndBatchOperation();
}

void TZEPHFilesRemoverToolTask::Complete() {
  TZCLTask::Complete();
  // After a cancel nothing is reported, as the list then also holds files that were never tried.
  if (FFiles->GetCount() == 0 || !(FFlags & zfrReportFailures) || IsCanceled()) return;
  String text = LangGetPlayerMsgPart(59, 1, u"Deleting files|These files could not be deleted:") + u"\r\n";
  for (Integer i = 0; i < FFiles->GetCount(); ++i) text += FFiles->GetStrings(i) + u"\r\n";
  const String caption = LangGetPlayerMsgPart(59, 0, u"Deleting files|These files could not be deleted:");
  // The texts are captured by value, so the report doesn't depend on the task still existing.
  TZCLMainThread::QueueProc([caption, text] {
    if (TZEPHFilesRemoverTool::Report) TZEPHFilesRemoverTool::Report(caption, text);
  });
}

// ---------------------------------------------------------------------------------------------

String TZEPHElevator::Launcher = u"pkexec";

String TZEPHElevator::GetFileName() { return CoreProgramFolder() + u"Elevator"; }

bool TZEPHElevator::Execute(const String& Parameters) {
  if (Parameters.empty()) throw EInvalidOperation(u"Elevator cannot be run with no parameters");
  const String helper = GetFileName();
  // The launcher would report a missing helper only by its exit code: a start that cannot
  // succeed is the caller's error to see.
  if (::access(StringToUTF8(helper).c_str(), X_OK) != 0) RaiseLastOSError();
  std::vector<String> arguments = SplitCommandLine(Parameters);
  // Root runs the helper directly; for another user the launcher becomes the program and the
  // helper's path its first argument, ahead of the given parameters.
  String program = helper;
  // Root has the rights already; anyone else asks for them through the launcher.
  if (::geteuid() != 0 && !Launcher.empty()) {
    arguments.insert(arguments.begin(), helper);
    program = Launcher;
  }
  int exitCode = -1;
  // A program that can't be started raises an error, while one that ran and ended with a nonzero
  // code gives false.
  if (!RunProgram(program, arguments, StringView(), true, &exitCode)) RaiseLastOSError();
  return exitCode == 0;
}
