/*
 * Hands beeps and file-chooser requests to the hosts the program installs, with a fallback for
 * both when none is there. The Install functions swap a global and return the old value, and
 * finalization empties both globals. Beeps may come from several threads, so their sink has a
 * lock; the chooser has none and stays on the UI thread.
 */
#include "os/OS.Dialogs.h"

#include <unistd.h>

#include <mutex>

#include "os/OS.Windows.h"

namespace {

std::mutex GBeepLock;
TMessageBeepSink GBeepSink;
std::unique_ptr<TFileChooserHost> GChooser;

}  // namespace

BOOL MessageBeep(UINT Type) {
  switch (Type) {
    case MB_SOUNDHAND:
    case MB_SOUNDQUESTION:
    case MB_SOUNDEXCLAMATION:
    case MB_SOUNDASTERISK:
      break;
    default:
      Type = MB_SIMPLEBEEP;
  }
  // Copied under the lock but called outside it, so that a sink may install another one without
  // deadlock.
  TMessageBeepSink sink;
  {
    std::lock_guard lock(GBeepLock);
    sink = GBeepSink;
  }
  if (sink) {
    sink(Type);
    return 1;
  }
  // No sound sink here: the terminal bell, where someone sees the terminal.
  if (!isatty(STDERR_FILENO)) return 0;
  return write(STDERR_FILENO, "\a", 1) == 1 ? 1 : 0;
}

TMessageBeepSink InstallMessageBeepSink(TMessageBeepSink Sink) {
  std::lock_guard lock(GBeepLock);
  std::swap(GBeepSink, Sink);
  return Sink;
}

std::unique_ptr<TFileChooserHost> InstallFileChooserHost(std::unique_ptr<TFileChooserHost> Host) {
  std::swap(GChooser, Host);
  return Host;
}

TFileChooserAnswer RunFileChooser(const TFileChooserRequest& Request) {
  if (!GChooser) return TFileChooserAnswer();
  if (!Request.Owner || !Request.ParentWindow.empty()) return GChooser->Run(Request);
  TFileChooserRequest request = Request;
  request.ParentWindow = GetWindowExportHandle(Request.Owner);
  return GChooser->Run(request);
}

namespace detail {
void DialogsFinalization() {
  InstallFileChooserHost(nullptr).reset();
  InstallMessageBeepSink(nullptr);
}
}  // namespace detail
