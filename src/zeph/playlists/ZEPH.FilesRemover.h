#pragma once
// Deletes files from disk for the playlist's removal with files: a confirmation listing a few of
// them, deletion into the trash on a pool task, a progress window after three seconds, one
// retry with announcements, and a report of what remains.

#include <functional>

#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/playlists/ZEPH.Playlists.Forward.h"

// Flags of a removal.
constexpr Byte zfrReportFailures = 0x01;
constexpr Byte zfrAnnounce = 0x02;

class TZEPHFilesRemoverTool {
 public:
  TZEPHFilesRemoverTool() = delete;
  // False for an empty list; otherwise the user's answer.
  static bool Confirm(const TZCLStringList* Files, void* OwnerWindow = nullptr);
  // The confirmation: message 4, then files 1 to 3, "..." when more than four, and the last.
  static String ConfirmationText(const TZCLStringList* Files);
  static void Delete(const TZCLStringList* Files) { DeleteEx(Files, zfrReportFailures | zfrAnnounce); }
  // Returns at once; a pool task deletes. The task's handle, 0 for an empty list.
  static TObjHandle DeleteEx(const TZCLStringList* Files, Byte Flags);

  // The question (owned by Owner, a window handle, else by the window that has the focus) and the
  // final report, on the main thread; hosts and tests may replace them.
  using TAskProc = std::function<bool(void* Owner, const String& Caption, const String& Text)>;
  using TReportProc = std::function<void(const String& Caption, const String& Text)>;
  static TAskProc Ask;
  static TReportProc Report;
};

class TZEPHFilesRemoverToolTask : public TZCLTask {
  ZCL_CLASS(TZEPHFilesRemoverToolTask, TZCLTask)
 public:
  TZEPHFilesRemoverToolTask(const TZCLStringList* AFiles, Byte AFlags);
  ~TZEPHFilesRemoverToolTask() override;
  void Execute() override;
  void Complete() override;
  TZCLStringList* GetFiles() const { return FFiles; }
  bool WindowShown() const { return FDialog != nullptr; }

 private:
  void Pass();
  void UpdateDialog(const String& FileName);
  void CancelRequested(TObject* Sender);
  Integer FTotal;
  TZCLStringList* FFiles;
  Byte FFlags;
  TfrmFilesScannerDialog* FDialog = nullptr;
};

// Applies settings that need administrator rights through the helper program beside the
// executable, started with the command text as its arguments and waited for.
class TZEPHElevator {
 public:
  TZEPHElevator() = delete;
  // True when the helper ended with exit code 0. Raises EInvalidOperation for an empty text and
  // EOSError when the helper cannot be started (missing, not executable, no launcher).
  static bool Execute(const String& Parameters);
  static String GetFileName();
  // Starts the helper with administrator rights ("pkexec"): the helper is its first argument.
  // Not used when the process runs as root; empty starts the helper directly.
  static String Launcher;
};
