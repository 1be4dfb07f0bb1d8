/*
 * Runs a scan as two passes over lists, with the file manager doing the expanding and a sink
 * object carrying its callbacks back to the scanner. FPhase decides what a received file means: in
 * phase 0 it is appended to FFiles, in phase 1 it is completed with its information, filtered and
 * reported. FListedSizes runs parallel to FFiles and lets the second pass take a shorter way for
 * files a folder listing has already found. Cancelling is noticed through the Stop flag of the
 * callbacks and after each entry.
 */
#include "zeph/playlists/ZEPH.FilesScanner.h"

#include <algorithm>

#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"

// The file manager's receivers, passed on to the scanner.
class TZEPHFilesScanner::TSink : public TInterfacedObject,
                                 public IZEPHFileManagerFilesReceiver,
                                 public IZEPHFileManagerListedFilesReceiver,
                                 public IZEPHFileManagerPathReceiver {
  ZCL_CLASS(TSink, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHFileManagerFilesReceiver, IZEPHFileManagerListedFilesReceiver,
                 IZEPHFileManagerPathReceiver)
 public:
  explicit TSink(TZEPHFilesScanner* AOwner) : FOwner(AOwner) {}
  void ReceiveFile(const String& FileName, IZBLFileInfo* Info, bool& Stop) override {
    FOwner->ReceiveFile(FileName, Info, Stop);
  }
  // A negative size becomes zfmUnsizedListing, so that the file still counts as listed; a size of
  // 0 is kept as a real size. Files from ReceiveFile get the default of -1 instead.
  void ReceiveListedFile(const String& FileName, Int64 Size, bool& Stop) override {
    FOwner->ReceiveFile(FileName, nullptr, Stop, Size >= 0 ? Size : zfmUnsizedListing);
  }
  // A look-up of the open file costs less than one by name in the listing.
  bool WantsListedSizes() override { return false; }
  void ReceivePath(const String& Path, bool& Skip, bool& Stop) override { FOwner->ReceivePath(Path, Skip, Stop); }

 private:
  // Not counted: the scanner holds the sink, and a counted reference back would keep both alive.
  TZEPHFilesScanner* FOwner;
};

// Both arguments may be null: the attributes then keep their defaults and the item list stays
// empty. The filters start disabled, so they accept everything until the caller enables them.
TZEPHFilesScanner::TZEPHFilesScanner(IZEPHFilesScannerReceiver* AReceiver, const TZCLStringList* AItems,
                                     TZEPHFileManagerExpandAttributes* AAttributes)
    : FAttributes(Create<TZEPHFileManagerExpandAttributes>()),
      FSkipPaths(Create<TZCLSortedStrings>()),
      FDurationFilter(new TZEPHFilesScannerFilter(0)),
      FSizeFilter(new TZEPHFilesScannerFilter(0)),
      FFiles(Create<TZCLStringList>()),
      FReceiver(AReceiver),
      FItems(Create<TZCLStringList>()),
      FSink(Create<TSink>(this)) {
  FFiles->SetCapacity(4096);
  FListedSizes.reserve(4096);
  if (AAttributes != nullptr) FAttributes->Assign(AAttributes);
  if (AItems != nullptr) FItems->Assign(const_cast<TZCLStringList*>(AItems));
}

TZEPHFilesScanner::~TZEPHFilesScanner() {
  Free(FItems);
  Free(FFiles);
  delete FSizeFilter;
  delete FDurationFilter;
  Free(FSkipPaths);
  Free(FAttributes);
}

// Markers are matched as prefixes of a name, and only after a '/': "/x/._a" and "/x/__MACOSX/b"
// are skipped, while "/x/.hidden" and a bare "._a" are not.
bool TZEPHFilesScanner::IsSkippedPath(const String& Path) {
  // Runs twice for every file: one pass over the delimiters instead of a search for each marker.
  const StringView path(Path);
  for (size_t i = 1; i < path.size(); ++i) {
    // Every marker starts with '_' or '.' after a delimiter (only '/': a backslash is a name
    // character on Linux, so "a\._b" is one name).
    if ((path[i] != u'_' && path[i] != u'.') || path[i - 1] != u'/') continue;
    const StringView rest = path.substr(i);
    if (rest.starts_with(StringView(u"__MACOSX")) || rest.starts_with(StringView(u"._")) ||
        rest.starts_with(StringView(u".AppleDouble")))
      return true;
  }
  return false;
}

// Once the start has been reported, the finish is reported too, even when a pass raises; a
// receiver can therefore rely on it to close its window. The exception then goes on to the task's
// caller.
void TZEPHFilesScanner::Execute() {
  DoStarted(this);
  try {
    CollectFiles();
    ProcessFiles();
  } catch (...) {
    DoFinished(IsCanceled());
    throw;
  }
  DoFinished(IsCanceled());
}

// The slot may hold no file information, in which case null is passed on. The result is the Stop
// flag as the callbacks left it.
bool TZEPHFilesScanner::ExpandEntry(TZCLStringList* List, Integer Index, TZEPHFileManagerExpandAttributes* Attributes) {
  bool stop = false;
  auto* info = dynamic_cast<IZBLFileInfo*>(List->GetInterfaces(Index));
  GetFileManager()->Expand(List->GetStrings(Index), info, FSink.get(), Attributes, stop);
  return stop;
}

void TZEPHFilesScanner::CollectFiles() {
  FPhase = 0;
  // Works on a copy, because the second pass needs FAttributes with the caller's own choice for
  // containers.
  TObjectHolder<TZEPHFileManagerExpandAttributes> attributes(Create<TZEPHFileManagerExpandAttributes>());
  attributes->Assign(FAttributes);
  attributes->Add(String(zfeaExpandContainers), false);
  for (FIndex = 0; FIndex < FItems->GetCount(); ++FIndex)
    if (ExpandEntry(FItems, FIndex, attributes.Get()) || IsCanceled()) break;
}

void TZEPHFilesScanner::ProcessFiles() {
  FPhase = 1;
  // A list changed in some other way than by the listing's files gives up what was listed.
  if (FListedSizes.size() != static_cast<size_t>(FFiles->GetCount()))
    FListedSizes.assign(static_cast<size_t>(FFiles->GetCount()), -1);
  for (FIndex = 0; FIndex < FFiles->GetCount(); ++FIndex) {
    // Reported before the file is expanded and counted from 1: three files give 1, 2 and 3 of 3.
    DoProgress(FFiles->GetStrings(FIndex), FIndex + 1, FFiles->GetCount());
    const Int64 listed = FListedSizes[static_cast<size_t>(FIndex)];
    bool stop = false;
    // A listed file passed the object expanders and the extension check in the first pass, whose
    // attributes differ only in keeping containers closed.
    if (listed >= 0 || listed == zfmUnsizedListing)
      GetFileManager()->ExpandListedFile(FFiles->GetStrings(FIndex), FSink.get(), FAttributes, stop, listed);
    else
      stop = ExpandEntry(FFiles, FIndex, FAttributes);
    if (stop || IsCanceled()) break;
  }
}

// Skip leaves out this path alone, Stop ends the whole expansion. FSkipPaths is searched for the
// path itself, so a folder below a listed one is not matched by it.
void TZEPHFilesScanner::ReceivePath(const String& Path, bool& Skip, bool& Stop) {
  Skip = FSkipPaths->IndexOf(Path) >= 0 || IsSkippedPath(Path);
  Stop = IsCanceled();
}

void TZEPHFilesScanner::ReceiveFile(const String& FileName, IZBLFileInfo* FileInfo, bool& Stop, Int64 ListedSize) {
  if (FPhase == 0) {
    if (CanAddFile(FileName, FileInfo)) {
      // The two lists must grow together, since the second pass reads the size at the file's
      // index.
      FFiles->Add(FileName, nullptr, FileInfo);
      FListedSizes.push_back(ListedSize);
    }
  } else {
    IPtr<IZBLFileInfo> info(FileInfo);
    // Information is read only when the expansion brought none. If reading fails, info stays null
    // and the file is judged by its name alone.
    if (info == nullptr) info = GetFileInfo(FileName, ListedSize);
    if (CanAddFile(FileName, info.get())) DoFileFound(FileName, info.get());
  }
  Stop = IsCanceled();
}

// Called in both passes. Without information, only the path and extension are checked, so a file
// accepted in the first pass can still be refused by duration or size in the second.
bool TZEPHFilesScanner::CanAddFile(const String& FileName, IZBLFileInfo* FileInfo) {
  if (IsSkippedPath(FileName)) return false;
  if (FileInfo != nullptr && FileInfo->GetFileInfo() != nullptr) {
    TZBLCustomFileInfo* info = FileInfo->GetFileInfo();
    // The limit must be exceeded in whole seconds: with a limit of 60, a duration of 60999 gives
    // 60 and is refused, 61000 gives 61 and passes.
    if (!FDurationFilter->Accept(info->GetStreamInfo().Duration / 1000)) return false;
    const Int64 kib = info->GetFileSize() / 1024;
    // A negative size is raised to 0 first; cast to unsigned it would become huge and pass the
    // limit.
    if (!FSizeFilter->Accept(static_cast<Cardinal>(std::max<Int64>(kib, 0)))) return false;
  }
  if (IgnoredExts.empty()) return true;
  const String ext = zcExtractFileExt(FileName);
  if (!ext.empty() && zcIsFileExtInList(IgnoredExts, ext)) return false;
  // Double extensions are tested as well: "a.mod.zip" is checked for ".zip" and then for
  // ".mod.zip", so a mask can refuse the pair without refusing every ".zip".
  const String stem = FileName.substr(0, FileName.size() - ext.size());
  const String inner = zcExtractFileExt(stem);
  if (!inner.empty() && zcIsFileExtInList(IgnoredExts, inner + ext)) return false;
  return true;
}

IPtr<IZBLFileInfo> TZEPHFilesScanner::GetFileInfo(const String& FileName, Int64 KnownSize) {
  auto* info = Create<TZBLFileInfo>();
  IPtr<IZBLFileInfo> holder(Create<TZBLFileInfoKeeper>(info));
  if (Succeeded(GetFileManager()->GetFileInfo(FileName, info, zfiAll, KnownSize))) return holder;
  return nullptr;
}

void TZEPHFilesScanner::DoFinished(bool Canceled) {
  // Without a receiver the scan still runs and its reports are dropped.
  if (FReceiver != nullptr) FReceiver->Finished(Canceled);
}

void TZEPHFilesScanner::DoFileFound(const String& FileName, IZBLFileInfo* FileInfo) {
  if (FReceiver != nullptr) FReceiver->FileFound(FileName, FileInfo);
}

void TZEPHFilesScanner::DoProgress(const String& FileName, Integer Index, Integer Count) {
  if (FReceiver != nullptr) FReceiver->Progress(FileName, Index, Count);
}

void TZEPHFilesScanner::DoStarted(TZCLTask* Task) {
  if (FReceiver != nullptr) FReceiver->Started(Task);
}
