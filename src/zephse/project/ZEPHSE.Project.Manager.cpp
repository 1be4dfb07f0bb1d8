#include "zephse/project/ZEPHSE.Project.Manager.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "os/OS.Files.h"
#include "os/OS.Shell.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.SyncObjs.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zephse/project/ZEPHSE.MainWindow.h"
#include "zephse/project/ZEPHSE.Project.CheckSum.h"
#include "zephse/project/ZEPHSE.Project.Dialogs.h"
#include "zephse/project/ZEPHSE.Project.Folders.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/formats/ZSE.Formats.ZCS5.h"
#include "zse/script/ZSE.Script.Skin.h"

const Char* const ZEPHSEResourceCompiler = u"zephse-rc";

namespace {

constexpr const Char* SettingsSection = u"SkinEditor";
constexpr const Char* RecentsSection = u"SkinEditor.Recents";
constexpr const Char* ProgressTitle = u"ZEPH Skin Editor";
// The player's executable and the name of its desktop entry.
constexpr const Char* PlayerProgramName = u"zeph";

struct TTemplate {
  const Char* Name;
  const Char* Resource;
};
constexpr TTemplate Templates[] = {
    {u"Ember", u"TEMPLATE_EMBER"}, {u"Glade 4K", u"TEMPLATE_GLADE4K"}, {u"Blank", u"TEMPLATE_BLANK"}};

void ShowOpenError(const String& FileName, const String& Error) {
  if (ZEPHSEShowErrorDialog)
    ZEPHSEShowErrorDialog(Format(ZEPHSEMessage(10, u"Cannot open the \"%s\" project."), {FileName}) + u"\r\n" + Error);
}

// Writes a file through a temporary name beside it, renamed over the target only once complete:
// a failure leaves no partial file and whatever stood under the name before.
void WriteFileSafely(const String& FileName, const std::function<void(TStream*)>& Writer) {
  const String temp = FileName + u".tmp";
  try {
    {
      TFileStream file(temp, fmCreate);
      Writer(&file);
      // On the disk before the rename: after a crash the name holds the old file or the whole new one.
      if (::fsync(file.GetHandle()) != 0) throw EWriteError(u"Stream write error");
    }
    if (!MoveFile(temp, FileName, true)) throw EFCreateError(Format(u"Cannot create file \"%s\"", {FileName}));
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
}

// A document of the skin that stops early (a cut file) loads as far as it goes and would give a
// skin with parts missing, which the next save writes over the file: it fails the open instead.
// The parses stay with the resources for the engine's load, which then parses nothing again.
void CheckDocuments(TZSESkin* Skin) {
  TZSESkinFiles* files = Skin->GetFiles();
  for (Integer i = 0; i < files->GetCount(); ++i) {
    TZSESkinFile* file = files->GetItem(i);
    if (file->GetKind() != sfkDocument) continue;
    const TZCLXMLDocument* document = Skin->GetResources()->ParseDocument(file);
    if (document && document->HasLoadError()) throw Exception(file->GetFileName() + u": " + document->GetLoadError());
  }
}

// Processors this process may run on.
Integer UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

// Parses every document of the skin, keeping the parses with its resources. Workers of the pool
// take documents beside this thread, which the open waits for: whichever thread is free takes the
// next one, so a worker that starts late (the pool busy) only finds none left. A parse that fails
// is left out and met again, in the files' order, by CheckDocuments.
void ParseDocuments(TZSESkin* Skin) {
  struct TShared {
    TZSESkinResources* Resources = nullptr;
    std::vector<TZSESkinFile*> Files;
    std::atomic<size_t> Next{0};
    std::mutex Lock;
    std::condition_variable AllDone;
    size_t Done = 0;
    void Run() {
      for (size_t i = Next++; i < Files.size(); i = Next++) {
        try {
          Resources->ParseDocument(Files[i]);
        } catch (...) {
          // Not kept: CheckDocuments parses it again and reports what fails.
        }
        std::lock_guard lock(Lock);
        if (++Done == Files.size()) AllDone.notify_all();
      }
    }
  };
  auto shared = std::make_shared<TShared>();
  shared->Resources = Skin->GetResources();
  TZSESkinFiles* files = Skin->GetFiles();
  for (Integer i = 0; i < files->GetCount(); ++i)
    if (files->GetItem(i)->GetKind() == sfkDocument) shared->Files.push_back(files->GetItem(i));
  if (shared->Files.empty()) return;
  // A worker holds the state: it may start after the last document was taken and this returned.
  const Integer helpers = std::min<Integer>({UsableProcessors() - 1, 3, Integer(shared->Files.size()) - 1});
  for (Integer i = 0; i < helpers; ++i)
    if (!QueueWorkItem([shared] { shared->Run(); })) break;
  shared->Run();
  std::unique_lock lock(shared->Lock);
  shared->AllDone.wait(lock, [&] { return shared->Done == shared->Files.size(); });
}

// A skin decoded ahead by the prefetch's thread: set there, taken by the UI thread once the
// stream made for its file has waited for that thread.
struct TDecodedAhead {
  String FileName;
  TZSESkin* Skin = nullptr;
  ~TDecodedAhead() { Free(Skin); }
};
std::shared_ptr<TDecodedAhead> GDecodedAhead;

// Stamps the identity into a snapshot's schema, which has none (working one out would write every
// image), before the load that reads the skin's settings under it; false when it cannot.
bool SetSnapshotID(TZSESkin* Snapshot, const String& ID) {
  try {
    TObjectHolder<TZCLXMLDocument> schema(Snapshot->GetResources()->LoadDocument(u"Schema"));
    if (TZCLXMLNode* root = schema->FindNodeByPath({u"skin"})) {
      root->GetAttributes()->SetValue(u"ID", ID);
      Snapshot->GetResources()->SaveSchema(u"Schema", schema.Get());
    }
    return true;
  } catch (const Exception& E) {
    LogWriteException(DefaultLogFile(), u"ZEPHSE", E);
  } catch (...) {
  }
  return false;
}

}  // namespace

// ---- progress operation ---------------------------------------------------------------------

TZEPHSEProjectManagerProgressHelper::~TZEPHSEProjectManagerProgressHelper() {
  if (GetActive()) EndOperation();
}

void TZEPHSEProjectManagerProgressHelper::BeginOperation(const String& Text, Integer StageCount) {
  if (GetActive()) throw EInvalidOperation(u"Cannot start new operation because previous is not yet finished");
  FDisabledWindows = DisableTaskWindows(nullptr);
  FCalculator = Create<TZCLProgressCalculator>(TZCLProgressEvent{this, &TZEPHSEProjectManagerProgressHelper::CalculatorProgress});
  for (Integer i = 0; i < StageCount; ++i) FCalculator->AddStage(1);
  FDialog = Create<TZCLProgressDialog>(nullptr);
  FDialog->SetTitle(ProgressTitle);
  FDialog->SetText(Text);
  FDialog->GetCancelButton()->SetEnabled(false);
  // On the taskbar, with the launcher's progress, also while the main window is there.
  FDialog->SetShowInTaskBar(stAlways);
  FDialog->Show();
  SkinManager()->OnProgress = {this, &TZEPHSEProjectManagerProgressHelper::StageProgress};
  Application->ProcessMessages();
  FCalculator->BeginProcess();
}

void TZEPHSEProjectManagerProgressHelper::NextStage() {
  if (FCalculator) FCalculator->NextStage();
}

void TZEPHSEProjectManagerProgressHelper::EndOperation() {
  if (!FCalculator) return;
  FCalculator->EndProcess();
  EnableTaskWindows(FDisabledWindows);
  FDisabledWindows.clear();
  SkinManager()->OnProgress = nullptr;
  FreeAndNil(FCalculator);
  FreeAndNil(FDialog);
}

void TZEPHSEProjectManagerProgressHelper::StageProgress(TObject*, Single Percent) {
  if (FCalculator && FCalculator->GetActive()) FCalculator->SetStageProgress(Percent);
}

void TZEPHSEProjectManagerProgressHelper::CalculatorProgress(TObject*, Single Percent) {
  if (FDialog) FDialog->Progress(std::min<Int64>(Int64(Percent), 100), 100);
}

// ---- manager ----------------------------------------------------------------------------------

TZEPHSEProjectManager::TZEPHSEProjectManager(const IPtr<IZEPHSEProjectOwner>& AOwner)
    : FOwner(AOwner),
      FCheckSum(Create<TZEPHSEProjectCheckSum>()),
      FProgress(Create<TZEPHSEProjectManagerProgressHelper>()),
      FRecents(Create<TZBLRecentFileList>(10)) {
  // The fingerprints hash packed images by a digest the task pool computes as they load.
  ZCLSkinImageDigestOnLoad = true;
}

TZEPHSEProjectManager::~TZEPHSEProjectManager() {
  // A skin decoded ahead and never opened goes with the editor's project, not at the process's end.
  Prefetch(String());
  DeleteFile(TempBuildFileName());
  if (!FFileName.empty() && ProjectFolder() == ExtractFilePath(FFileName)) SetProjectFolder(String());
  Free(FCheckSum);
  Free(FProgress);
  Free(FRecents);
}

bool TZEPHSEProjectManager::ReadAutoLoadLastProject(TZCLIniFile* Ini) {
  return Ini->ReadBool(SettingsSection, u"AutoLoadLastProject", true);
}

void TZEPHSEProjectManager::LoadSettings(TZCLIniFile* Ini) {
  FAutoLoadLastProject = ReadAutoLoadLastProject(Ini);
  FBackupBeforeSave = Ini->ReadBool(SettingsSection, u"BackupBeforeSave", true);
  FBuildOutputPath = Ini->ReadString(SettingsSection, u"BuildOutputPath", String());
  FPlayerFileName = Ini->ReadString(SettingsSection, u"PlayerFileName", String());
  FDefaultProjectIndex = Ini->ReadInteger(SettingsSection, u"DefaultProjectIndex", 0);
  FRecents->LoadFromIni(Ini, RecentsSection);
}

void TZEPHSEProjectManager::SaveSettings(TZCLIniFile* Ini) {
  Ini->WriteBool(SettingsSection, u"AutoLoadLastProject", FAutoLoadLastProject);
  Ini->WriteBool(SettingsSection, u"BackupBeforeSave", FBackupBeforeSave);
  Ini->WriteInteger(SettingsSection, u"DefaultProjectIndex", FDefaultProjectIndex);
  Ini->WriteString(SettingsSection, u"PlayerFileName", FPlayerFileName);
  Ini->WriteString(SettingsSection, u"BuildOutputPath", FBuildOutputPath);
  FRecents->SaveToIni(Ini, RecentsSection);
}

void TZEPHSEProjectManager::New(bool DeferCheckSum) { NewFromTemplate(FDefaultProjectIndex, DeferCheckSum); }

void TZEPHSEProjectManager::NewFromTemplate(Integer Index, bool DeferCheckSum) {
  Index = std::clamp<Integer>(Index, 0, Integer(std::size(Templates)) - 1);
  TakePendingCheckSum();  // as in OpenFile
  TResourceStream stream(Templates[Index].Resource, RT_RCDATA);
  InOperation(String(), 3, [&](TZSESkin*& Skin) {
    Skin = Create<TZSESkin>();
    LoadStream(&stream, Skin);
    AddRecent(FFileName);
    ApplySkin(Skin, String(), !DeferCheckSum);
  });
}

void TZEPHSEProjectManager::InOperation(const String& Text, Integer StageCount,
                                        const std::function<void(TZSESkin*& Skin)>& Body) {
  FProgress->BeginOperation(Text, StageCount);
  TScopeGuard endOperation([this] { FProgress->EndOperation(); });
  // The body creates the skin: whatever it leaves here goes before the operation ends.
  TZSESkin* skin = nullptr;
  TScopeGuard freeSkin([&] { Free(skin); });
  Body(skin);
}

void TZEPHSEProjectManager::LoadStream(TStream* Stream, TZSESkin* Skin) {
  TZSESkinManager::LoadFromStream(Stream, Skin, {FProgress, &TZEPHSEProjectManagerProgressHelper::StageProgress});
  if (!TZSESkinManager::UpgradeVersion(SkinEngineVersion, Skin)) RaiseUnsupportedVersion(Skin->GetDetails()->GetVersion().Number);
  FProgress->NextStage();
}

void TZEPHSEProjectManager::Open(bool DeferCheckSum) {
  if (!CloseQuery()) return;
  const String masks = TZSESkinManager::GetFileMasks();
  String fileName;
  if (OpenFileDialog(Format(u"All Supports (%s)|%s", {masks, masks}), u"LoadSave", fileName, ZEPHSEMainWindow()))
    OpenFile(fileName, DeferCheckSum);
}

void TZEPHSEProjectManager::Prefetch(const String& FileName) {
  GDecodedAhead.reset();
  if (FileName.empty()) {
    TZEPHSEProjectFileStream::Prefetch(FileName);
    return;
  }
  auto ahead = std::make_shared<TDecodedAhead>();
  ahead->FileName = FileName;
  // The same steps as an open's, without its progress: what fails is met again by the open.
  TZEPHSEProjectFileStream::Prefetch(FileName, [ahead](TZEPHSEProjectFileStream& Data) {
    TObjectHolder<TZSESkin> skin(Create<TZSESkin>());
    TZSESkinManager::LoadFromStream(&Data, skin.Get(), {});
    ParseDocuments(skin.Get());
    ahead->Skin = skin.Release();
  });
  GDecodedAhead = std::move(ahead);
}

void TZEPHSEProjectManager::OpenFile(const String& FileName, bool DeferCheckSum) {
  // Its own baseline, as the previous open would have taken it at once (after CloseQuery there is none).
  TakePendingCheckSum();
  String error;
  bool failed = false;
  FProgress->BeginOperation(FileName, 3);
  TZSESkin* skin = Create<TZSESkin>();
  try {
    {
      // Read whole first: the readers ask for small pieces, each a system call on a file stream.
      // A project's files stay views of these bytes, which go with the skin at the end of the
      // open as one block (other formats copy what they read and let go of them here).
      TZEPHSEProjectFileStream data(FileName);
      std::shared_ptr<TDecodedAhead> ahead = std::move(GDecodedAhead);
      if (data.GetPrefetched() && ahead && ahead->Skin && ahead->FileName == FileName) {
        std::swap(skin, ahead->Skin);
        if (!TZSESkinManager::UpgradeVersion(SkinEngineVersion, skin))
          RaiseUnsupportedVersion(skin->GetDetails()->GetVersion().Number);
        FProgress->NextStage();
      } else {
        LoadStream(&data, skin);
      }
    }
    ParseDocuments(skin);  // all at once where the prefetch did not
    CheckDocuments(skin);
    AddRecent(FileName);
    ApplySkin(skin, FileName, !DeferCheckSum);
  } catch (const Exception& E) {
    failed = true;
    error = E.GetMessage();
  } catch (const std::exception& E) {
    failed = true;
    error = UTF8ToString(E.what());
  }
  Free(skin);
  FProgress->EndOperation();
  if (!failed) return;
  ShowOpenError(FileName, error);
  if (!IsSkinLoaded()) {
    New(DeferCheckSum);
    FStandsInForFailedOpen = true;
  }
}

void TZEPHSEProjectManager::ApplySkin(TZSESkin* Skin, const String& FileName, bool TakeCheckSum) {
  // The engine lets go of the project it holds as the load begins: a copy of it, taken first, is
  // what a failure puts back.
  TObjectHolder<TZSESkin> previous(TakeSnapshot());
  const String previousName = FFileName;
  // The snapshot stores no identity: the project's goes back into it if it is loaded again.
  const String previousID = SkinManager()->GetManifest()->GetID();
  FOwner->ProjectLoading();
  bool told = false;  // the owner heard that the load ended
  try {
    SetFileName(FileName);
    TZEPHSEValidator::BeginValidation();
    try {
      SkinManager()->LoadFromSkin(Skin);
    } catch (...) {
      TZEPHSEValidator::EndValidation();
      throw;
    }
    TZEPHSEValidator::EndValidation();
    // The project's editor data fails the load as its skin would.
    told = true;
    FOwner->ProjectLoaded(Skin->GetResources());
  } catch (...) {
    // Never a half-loaded skin, which a save would write over the file that failed: the project
    // before comes back, or none stays, and the owner hears of the load as ending with that.
    FRestoring = previous.Get() != nullptr;
    TScopeGuard restored([this] { FRestoring = false; });
    if (told) FOwner->ProjectLoading();
    TObjectHolder<TZSESkin> none;
    if (FRestoring) FRestoring = SetSnapshotID(previous.Get(), previousID) && Reload(previous.Get());
    if (!FRestoring) {
      Unload();
      none.Reset(Create<TZSESkin>());
    }
    // Its baseline and whether it had changed are still those it had: they were not touched.
    SetFileName(FRestoring ? previousName : String());
    FOwner->ProjectLoaded(FRestoring ? previous->GetResources() : none->GetResources());
    throw;
  }
  FProgress->NextStage();
  FCheckSumPending = !TakeCheckSum;
  if (TakeCheckSum) {
    try {
      UpdateCheckSum();
    } catch (...) {
      // As a deferred baseline that fails (TakePendingCheckSum): the skin stays, not under the
      // file's name, which a save may not write over.
      SetFileName(String());
      throw;
    }
  }
  FModified = false;
}

TZSESkin* TZEPHSEProjectManager::TakeSnapshot() {
  if (!IsSkinLoaded()) return nullptr;
  try {
    return CreateSkin(TZSESnapshotSkinResources::StaticClass());
  } catch (const Exception& E) {
    // An invalid custom variables script: the project cannot be written, and so not kept either.
    LogWriteException(DefaultLogFile(), u"ZEPHSE", E);
  } catch (...) {
  }
  return nullptr;
}

bool TZEPHSEProjectManager::Reload(TZSESkin* Snapshot) {
  try {
    // Its links were reported when it opened.
    SkinManager()->LoadFromSkin(Snapshot);
    return true;
  } catch (const Exception& E) {
    LogWriteException(DefaultLogFile(), u"ZEPHSE", E);
  } catch (...) {
  }
  return false;
}

void TZEPHSEProjectManager::Unload() {
  FCheckSumPending = false;
  try {
    SkinManager()->UnloadSkin();
  } catch (const Exception& E) {
    LogWriteException(DefaultLogFile(), u"ZEPHSE", E);
  } catch (...) {
  }
}

void TZEPHSEProjectManager::UpdateCheckSum() {
  FCheckSumPending = false;
  TZSESkin* skin = CreateSkin(TZSECheckSumSkinResources::StaticClass());
  FCheckSum->Update(skin);
  Free(skin);
  FDetails = DetailsImage();
}

std::vector<Byte> TZEPHSEProjectManager::DetailsImage() {
  TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
  TZEPHSEProjectFormat::StaticClass()->WriteDetails(stream.Get(), SkinManager()->GetDetails());
  const auto* bytes = static_cast<const Byte*>(stream->GetMemory());
  return std::vector<Byte>(bytes, bytes + stream->GetSize());
}

bool TZEPHSEProjectManager::Save() {
  if (!FFileName.empty() && SameText(ExtractFileExt(FFileName), TZEPHSEProjectFormat::GetExtension())) {
    // A copy, not a rename: until the new file is renamed over it, the project stays under its name.
    // The copy itself goes through a temporary name, so a failed one leaves the old backup.
    if (FBackupBeforeSave && FileExists(FFileName) && !CopyFile(FFileName, FFileName + u".bak", false))
      throw EFCreateError(Format(u"Cannot create file \"%s\"", {FFileName + u".bak"}));
    return SaveToFile(FFileName);
  }
  return SaveAs();
}

bool TZEPHSEProjectManager::SaveAs() {
  const String mask = u"*" + TZEPHSEProjectFormat::GetExtension() + u";";
  String fileName;
  if (!SaveFileDialog(Format(u"Skin Project (%s)|%s", {mask, mask}), u"LoadSave", fileName, ZEPHSEMainWindow()))
    return false;
  return SaveToFile(fileName);
}

bool TZEPHSEProjectManager::SaveToFile(const String& FileName) {
  InOperation(FileName, 2, [&](TZSESkin*& Skin) {
    Skin = CreateSkin(TZSESkinResources::StaticClass());
    FModified = false;
    FProgress->NextStage();
    WriteFileSafely(FileName, [&](TStream* Stream) {
      TZEPHSEProjectFormat::StaticClass()->Save(Stream, Skin,
                                                {FProgress, &TZEPHSEProjectManagerProgressHelper::StageProgress});
    });
    SetFileName(FileName);
    AddRecent(FileName);
    FreeAndNil(Skin);
    UpdateCheckSum();
  });
  return true;
}

bool TZEPHSEProjectManager::CloseQuery() {
  String error;
  try {
    if (!IsModified()) return true;
  } catch (const Exception& E) {
    // The skin cannot be written now (an invalid custom variables script), so whether it changed
    // is unknown and a save fails until it is corrected; leaving without saving stays the user's
    // choice rather than a trap.
    LogWriteException(DefaultLogFile(), u"ZEPHSE", E);
    error = E.GetMessage() + u"\r\n\r\n";
  }
  switch (ShowMessageBox(ZEPHSEMainWindow(), error + ZEPHSEMessage(4, u"Save changes?"),
                         ZEPHSEMainCaption(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Save();
    case IDNO: return true;
    default: return false;
  }
}

void TZEPHSEProjectManager::TakePendingCheckSum() {
  if (!FCheckSumPending) return;
  String error;
  try {
    UpdateCheckSum();
    return;
  } catch (const Exception& E) {
    error = E.GetMessage();
  } catch (const std::exception& E) {
    error = UTF8ToString(E.what());
  }
  // As a failure inside the open: reported under the file's name, which a save may not write over.
  // A new project came from no file: its error is told as it is.
  const String fileName = FFileName;
  if (fileName.empty()) {
    if (ZEPHSEShowErrorDialog) ZEPHSEShowErrorDialog(error);
    return;
  }
  SetFileName(String());
  ShowOpenError(fileName, error);
}

void TZEPHSEProjectManager::Close() {
  // The baseline of a skin that is gone is never read: the next load takes its own.
  FCheckSumPending = false;
  AddRecent(FFileName);
  SkinManager()->UnloadSkin();
  SetFileName(String());
}

bool TZEPHSEProjectManager::IsModified() {
  if (!IsSkinLoaded()) return false;
  TakePendingCheckSum();
  if (!FModified) {
    TZSESkin* skin = CreateSkin(TZSECheckSumSkinResources::StaticClass());
    FModified = !FCheckSum->Matches(skin) || DetailsImage() != FDetails;
    Free(skin);
  }
  return FModified;
}

bool TZEPHSEProjectManager::IsSkinLoaded() const { return SkinManager()->GetLoaded(); }

String TZEPHSEProjectManager::ProjectName() const {
  return FFileName.empty() ? NewSkinName() : ExtractFileName(FFileName);
}

TZSESkin* TZEPHSEProjectManager::CreateSkin(TClass ResourcesClass) {
  auto* resources = static_cast<TZSESkinResources*>(ResourcesClass->Create<TObject>());
  TObjectHolder<TZSESkin> skin(Create<TZSESkin>(resources, true));
  FOwner->ProjectSaving(resources, ResourcesClass == TZSEOptimizedSkinResources::StaticClass());
  SkinManager()->SaveToSkin(skin.Get());
  return skin.Release();
}

void TZEPHSEProjectManager::ExportToFolder() {
  String folder = ExtractFilePath(FFileName);
  if (!TZCLFolderBrowser::Execute(folder, ZEPHSEMainWindow(), String())) return;
  folder = IncludeTrailingPathDelimiter(folder);
  InOperation(FFileName, 2, [&](TZSESkin*& Skin) {
    Skin = CreateSkin(TZSESkinResources::StaticClass());
    FProgress->NextStage();
    TZEPHSEExportHelper::Export(Skin, folder, true, {FProgress, &TZEPHSEProjectManagerProgressHelper::StageProgress});
  });
  ShellRun(folder, String());
}

void TZEPHSEProjectManager::ImportFromFolder() {
  if (!CloseQuery()) return;
  const String name = u"Schema" + SkinFileKindToExt(sfkDocument);
  String fileName;
  if (!OpenFileDialog(Format(u"%0:s|%0:s", {name}), u"ImportExport", fileName, ZEPHSEMainWindow())) return;
  const String folder = ExtractFilePath(fileName);
  bool unknownVersion = false;
  InOperation(folder, 3, [&](TZSESkin*& Skin) {
    Skin = Create<TZSESkin>();
    TZEPHSEImportHelper::Import(Skin, folder);
    if (Skin->GetDetails()->GetVersion().Number == 0 || !TZSESkinManager::UpgradeVersion(SkinEngineVersion, Skin)) {
      unknownVersion = true;
      return;
    }
    FProgress->NextStage();
    AddRecent(FFileName);
    ApplySkin(Skin, String());
  });
  if (unknownVersion)
    ShowMessageBox(ZEPHSEMainWindow(), u"Cannot load the skin. Unknown version.", Application->GetTitle(),
                   MB_OK | MB_ICONWARNING);
}

void TZEPHSEProjectManager::GetTemplateNames(TZCLStringList* List) {
  for (const TTemplate& t : Templates) List->Add(t.Name);
}

// ---- builds -----------------------------------------------------------------------------------

String TZEPHSEProjectManager::BuildFileName() const {
  const String folder = FBuildOutputPath.empty() ? ExtractFilePath(FFileName) : FBuildOutputPath;
  if (folder.empty()) return String();
  return folder + ChangeFileExt(ProjectName(), TZSESkinFormatZCS5::GetExtension());
}

String TZEPHSEProjectManager::TempBuildFileName() {
  return IncludeTrailingPathDelimiter(GetTempPath()) + u"NewSkin" + TZSESkinFormatZCS5::GetExtension();
}

void TZEPHSEProjectManager::Build() {
  const String fileName = BuildFileName();
  if (fileName.empty())
    BuildAs();
  else
    BuildToFile(fileName);
}

void TZEPHSEProjectManager::BuildAs() {
  const String mask = u"*" + TZSESkinFormatZCS5::GetExtension() + u";";
  const String target = BuildFileName();
  // The package is offered in the build's folder, unless a Build As of this run went elsewhere.
  String fileName = ExtractFileName(target);
  if (SaveFileDialog(Format(u"Skin (%s)|%s", {mask, mask}), u"BuildAs", fileName, ZEPHSEMainWindow(),
                     ExtractFilePath(target)))
    BuildToFile(fileName);
}

void TZEPHSEProjectManager::BuildToFile(const String& FileName) {
  TZEPHSEValidator::BeginValidation();
  TZEPHSEValidator::EndValidation();
  // A script that does not compile cannot run in the package: its author is told once the build
  // is done, in one dialog.
  std::mutex lock;
  std::vector<String> problems;
  std::function<void(const String&)> previous = std::exchange(ScriptBuildProblem, [&](const String& Text) {
    std::lock_guard<std::mutex> guard(lock);
    problems.push_back(Text);
  });
  TScopeGuard restore([&] { ScriptBuildProblem = std::move(previous); });
  InOperation(FileName, 2, [&](TZSESkin*& Skin) {
    Skin = CreateSkin(TZSEOptimizedSkinResources::StaticClass());
    FProgress->NextStage();
    WriteFileSafely(FileName, [&](TStream* Stream) {
      TZSESkinFormatZCS5::StaticClass()->Save(Stream, Skin,
                                              {FProgress, &TZEPHSEProjectManagerProgressHelper::StageProgress});
    });
    RunResourceCompiler(FileName);
  });
  if (problems.empty() || !ZEPHSEShowErrorDialog) return;
  String text;
  for (const String& problem : problems) {
    if (!text.empty()) text += u"\r\n";
    text += problem;
  }
  ZEPHSEShowErrorDialog(text);
}

void TZEPHSEProjectManager::BuildAndRun() {
  // A running player tells where it is installed, where the display shows other programs' windows.
  if (FPlayerFileName.empty()) FPlayerFileName = FindWindowClassProgram(u"TZEPHMainForm");
  if (FPlayerFileName.empty()) FPlayerFileName = FindPlayerExecutable();
  if (!FileExists(FPlayerFileName)) {
    ShowMessageBox(ZEPHSEMainWindow(), ZEPHSEMessage(20, u"The player was not found."), ZEPHSEMainCaption(),
                   MB_OK | MB_ICONSTOP);
    return;
  }
  String fileName = BuildFileName();
  if (fileName.empty()) fileName = TempBuildFileName();
  BuildToFile(fileName);
  ShellRun(FPlayerFileName, u"/SKIN_APPLY=\"" + fileName + u"\"");
}

void TZEPHSEProjectManager::RunResourceCompiler(const String& PackageFileName) {
  const String script = ChangeFileExt(PackageFileName, u".rc");
  if (FileExists(script)) ShellRun(ZEPHSEResourceCompiler, u"\"" + script + u"\"");
}

String TZEPHSEProjectManager::FindPlayerExecutable() {
  // Installed, the player is a program on the search path, or one that its desktop entry starts.
  String player = ShellFindProgram(PlayerProgramName);
  if (player.empty()) player = ShellFindDesktopEntryProgram(PlayerProgramName);
  return player;
}

void TZEPHSEProjectManager::AddRecent(const String& FileName) {
  // An unsaved project has no name to remember.
  if (!FileName.empty()) FRecents->Add(FileName);
}

void TZEPHSEProjectManager::SetFileName(const String& Value) {
  FStandsInForFailedOpen = false;
  if (FFileName == Value) return;
  FFileName = Value;
  SetProjectFolder(ExtractFilePath(Value));
  FOwner->ProjectFileNameChanged();
}
