/*
 * Brings a scan's reports from the worker to the main thread and shows a window with a cancel
 * handler for scans that outlast a timer. The base receiver wraps each report in a main-thread
 * call to a virtual handler. The helper overrides these handlers: the start arms the timer, its
 * tick creates the form, progress reaches the form once it exists, and the finish or the
 * destructor removes both.
 */
#include "zeph/playlists/ZEPH.FilesScanner.Dialog.h"

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Threading.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"

// The lambda captures its arguments by reference, so the call has to wait for the main thread.
// Setting the tick here also holds back progress for the first 100 ms.
void TZEPHFilesScannerUIReceiver::Started(TZCLTask* Task) {
  TZCLMainThread::RunProc(
      [&] {
        FLastProgressTick = TThread::GetTickCount();
        HandleStarted(Task);
      },
      true);
}

// Reports that come too early are dropped, not queued. The tick is taken after the handler
// returns, so time spent in the window does not count towards the 100 ms.
void TZEPHFilesScannerUIReceiver::Progress(const String& FileName, Integer Index, Integer Count) {
  if (!ReportProgress || !IsTimeIntervalElapsed(FLastProgressTick, 100)) return;
  TZCLMainThread::RunProc([&] { HandleProgress(FileName, Index, Count); }, true);
  FLastProgressTick = TThread::GetTickCount();
}

void TZEPHFilesScannerUIReceiver::FileFound(const String& FileName, IZBLFileInfo* FileInfo) {
  if (!ReportFiles) return;
  TZCLMainThread::RunProc([&] { HandleFileFound(FileName, FileInfo); }, true);
}

void TZEPHFilesScannerUIReceiver::Finished(bool Canceled) {
  TZCLMainThread::RunProc([&] { HandleFinished(Canceled); }, true);
}

void TZEPHFilesScannerUIReceiver::HandleStarted(TZCLTask* Task) { FTaskHandle = Task->GetHandle(); }

// ---------------------------------------------------------------------------------------------

TfrmFilesScannerDialog::TfrmFilesScannerDialog(TComponent* AOwner) : TZCLProgressDialog(AOwner) {}

void TfrmFilesScannerDialog::AfterConstruction() {
  inherited::AfterConstruction();
  SetText(LangGetPlayerMsg(36, u"Scanning files..."));
  SetShowProgressInCaption(true);
}

String TfrmFilesScannerDialog::ProgressCaption(Integer Position, Integer Total, const String& Caption) {
  return Format(u"[%d/%d] %s", {Position, Total, Caption});
}

void TfrmFilesScannerDialog::SetProgress(Integer Position, Integer Total, const String& Text) {
  String text = Text;
  if (!text.empty()) {
    // The font is set before measuring because the width depends on it. A label starting at 10 in
    // a 400 wide client area leaves 400 - 2 * 10 = 380 for the path.
    if (TCanvas* canvas = MeasureCanvas()) {
      canvas->GetFont()->Assign(GetFont());
      ShortenPathText(canvas, GetClientWidth() - 2 * GetTextLabel()->GetLeft(), text);
    }
  }
  Progress(Position, Total, text);
}

String TfrmFilesScannerDialog::GetText() const { return GetTextLabel()->GetCaption(); }

Integer TfrmFilesScannerDialog::GetPercent() const { return static_cast<Integer>(GetProgressBar()->GetProgress()); }

TfrmFilesScannerDialogHelper::TfrmFilesScannerDialogHelper(const String& ACaption) : FCaption(ACaption) {
  ReportFiles = false;
}

// Covers a helper freed without a finish report; after one, both pointers are already null and
// nothing happens.
TfrmFilesScannerDialogHelper::~TfrmFilesScannerDialogHelper() { HandleFinished(true); }

void TfrmFilesScannerDialogHelper::HandleStarted(TZCLTask* Task) {
  TZEPHFilesScannerUIReceiver::HandleStarted(Task);
  if (FTimer == nullptr) FTimer = new TZCLTimer(TNotifyEvent(this, &TfrmFilesScannerDialogHelper::TimerTick), 1000);
}

void TfrmFilesScannerDialogHelper::TimerTick(TObject*) {
  // Freeing the timer at its first tick makes it fire once per start.
  FreeAndNil(FTimer);
  if (FForm != nullptr) return;
  FForm = Create<TfrmFilesScannerDialog>(static_cast<TComponent*>(nullptr));
  FForm->SetTitle(FCaption);
  FForm->OnCancel = TNotifyEvent(this, &TfrmFilesScannerDialogHelper::CancelTask);
  FForm->Show();
}

void TfrmFilesScannerDialogHelper::CancelTask(TObject*) {
  // Works by the handle stored at the start, and does not create a dispatcher just to cancel.
  if (TZCLTaskDispatcher* pool = TaskDispatcherIfExists()) pool->Cancel(FTaskHandle, false);
}

void TfrmFilesScannerDialogHelper::HandleProgress(const String& FileName, Integer Index, Integer Count) {
  if (FForm != nullptr) FForm->SetProgress(Index, Count, FileName);
}

void TfrmFilesScannerDialogHelper::HandleFinished(bool) {
  FreeAndNil(FTimer);
  if (FForm != nullptr) {
    FForm->Release();
    FForm = nullptr;
  }
}
