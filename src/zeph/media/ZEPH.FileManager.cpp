/*
 * Serves file names that may mean a local file, an address of a registered file system or a part
 * of a container, and answers for their existence, size, streams, information and expansion. Parts
 * are resolved through the container cache and then the container readers; other names go to their
 * file system's command. File information tries its sources in a fixed order until one succeeds.
 * Extensions are walked over a copy of their list, and a mask of their kinds skips needless walks.
 * Initialization creates the manager before installing the callbacks that reach it; finalization
 * removes them before freeing it.
 */
#include "zeph/media/ZEPH.FileManager.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include "os/OS.Codecs.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.DragDrop.Source.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/plugins/ZEPH.Plugins.Presenter.h"
#include "zeph/media/ZBL.AudioTypes.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zeph/media/ZEPH.FileManager.FileSystems.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.Services.FileURI.h"
#include "zeph/media/ZTL.FileFormats.Common.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"
#include "zeph/media/ZTL.Editor.Tools.h"

namespace {
TZEPHFileManager* GFileManager = nullptr;
std::atomic<TZEPHTagReaderProc> GTagReader{nullptr};
// File managers alive: the player's folder rule stays installed until the last one goes.
std::atomic<Integer> GLiveManagers{0};

bool SchemeRegistered(const String& Scheme) {
  // There is no manager while its constructor runs or after finalization; no scheme counts as
  // registered then.
  return GFileManager && GFileManager->GetFileSystems()->IsSchemeRegistered(Scheme);
}

// The file-information command of the name's registered file system, when it has one.
HRESULT FileInfoCommand(TZEPHServiceFileSystems* FileSystems, const String& Name,
                        IPtr<IZEPHFileSystemCommandFileInfo>& Command) {
  void* obj = nullptr;
  const HRESULT result = FileSystems->Get(Name, IIDOf<IZEPHFileSystemCommandFileInfo>(), &obj);
  // Get hands over a counted reference, so Adopt takes it without counting again. Command is set
  // for S_OK alone and not for other success codes, which is why the callers compare with S_OK
  // before using it.
  Command = result == S_OK
                ? IPtr<IZEPHFileSystemCommandFileInfo>::Adopt(static_cast<IZEPHFileSystemCommandFileInfo*>(obj))
                : nullptr;
  return result;
}

// A plugin may hand in its own implementation of the information interface, and only the program's
// objects give access to the record behind it. The plugin entry points answer E_INVALIDARG when
// this gives null.
TZBLCustomFileInfo* RecordOf(IZEPHFileInfo* Info) {
  IPtr<IZEPHFileInfoInternal> internal;
  return Supports(Info, internal) ? internal->GetRecord() : nullptr;
}

IPtr<IZEPHServiceAudioDecoders> AudioDecoders() {
  IPtr<IZEPHServiceAudioDecoders> decoders;
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) Supports(static_cast<IZEPHCore*>(core), decoders);
  return decoders;
}

// The record stays with the caller, who goes on using it after the adapter is released.
IPtr<IZEPHFileInfo> RecordAdapter(TZBLCustomFileInfo* Info) {
  return IPtr<IZEPHFileInfo>(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(Info, false)));
}

// Seconds from the clip's start to its finish; -1 unless both are known.
Double ClipDuration(IZEPHVirtualFile* File) {
  // A clip from 60 to 185.5 seconds gives 125.5. A start of 0 is a known start.
  const Double start = File->GetClipStart(), finish = File->GetClipFinish();
  return start >= 0 && finish >= 0 ? finish - start : -1;
}

IPtr<IZEPHString> NameString(const String& Name) {
  return IPtr<IZEPHString>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(Name)));
}

// Leaves both dates as they were when there is no manager or the attributes cannot be read.
void FileManagerFileDates(const String& FileName, TDateTime& Created, TDateTime& Modified) {
  if (!GFileManager) return;
  TZCLFileData data;
  if (!GFileManager->GetFileAttributes(FileName, data)) return;
  Created = data.CreationTime;
  Modified = data.LastWriteTime;
}
}  // namespace

// ---- marks ------------------------------------------------------------------------------------

TZEPHFileMark FileMarkFromFloat(Single Mark, bool Flag) {
  // The low six bits hold the mark in tenths: 4.5 gives 45, or 0x2D, stored as 0xAD, or as 0xED
  // with the flag. Marks must stay within 0 to 6.3, since 6.4 gives 64 and the mask leaves 0. Bit
  // 7 keeps a mark of zero (0x80) apart from the plain 0 that GetFileMark answers for a file
  // without a mark.
  const auto tenths = static_cast<Int64>(std::nearbyint(static_cast<Double>(Mark) * 10));
  return static_cast<TZEPHFileMark>((tenths & 0x3F) | 0x80 | (Flag ? 0x40 : 0));
}

// 4 gives 40, or 0x28, stored as 0xA8. Whole marks above 6 do not fit: 7 gives 70, the mask leaves
// 6, and that reads back as 0.6.
TZEPHFileMark FileMarkFromInt(Integer Mark) { return static_cast<TZEPHFileMark>(((Mark * 10) & 0x3F) | 0x80); }

Single FileMarkToFloat(TZEPHFileMark Mark) { return static_cast<Single>(Mark & 0x3F) / 10; }

// Cuts the tenths off instead of rounding, so 4.5 reads as 4.
Integer FileMarkToInt(TZEPHFileMark Mark) { return (Mark & 0x3F) / 10; }

String FileMarkToText(TZEPHFileMark Mark) { return FormatFloat(u"0.00", FileMarkToFloat(Mark)); }

// ---- the manager ------------------------------------------------------------------------------

namespace {

// The inline tag expressions name stream addresses and container parts as the player's templates do.
String PlayerExtractDir(const String& FileName, Integer Levels) {
  return TZEPHFileInfoFormatStringFactory::Instance()->ExtractDir(FileName, Levels);
}

}  // namespace

TZEPHFileManager::TZEPHFileManager()
    : FInfoCache(Create<TZEPHFileInfoCache>()),
      FExtensions(TZCLThreadListOf<IPtr<IInterface>>::CreateMultiRead()),
      FKnownFormats(Create<TZEPHFileManagerKnownFormats>()),
      FContainerCache(Create<TZEPHVirtualFileCacheList>()),
      FFileURI(Create<TZEPHServiceFileURI>()),
      FFileSystems(Create<TZEPHServiceFileSystems>(FExtensions)) {
  // The built-in expanders are registered before a plugin can add its own, so forward walks meet
  // them first.
  RegisterExtension(static_cast<IZEPHFileManagerObjectExpander*>(Create<TZEPHFileManagerExpanderDirectory>()));
  RegisterExtension(static_cast<IZEPHFileManagerObjectExpander*>(Create<TZEPHFileManagerExpanderShortcut>()));
  // Without a core the services stay unregistered until RegisterServices is called with one.
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) RegisterServices(core);
  SetInlineExpressionsExtractDir(PlayerExtractDir);
  ++GLiveManagers;
}

TZEPHFileManager::~TZEPHFileManager() {
  // A different folder rule may have been installed since; only this file's own rule is taken
  // back, and only by the last manager.
  if (--GLiveManagers == 0 && GetInlineExpressionsExtractDir() == PlayerExtractDir)
    SetInlineExpressionsExtractDir(nullptr);
  // Goes before the frees, because the core still refers to the known formats and the file systems
  // as its services.
  UnregisterServices();
  Free(FExtensions);
  Free(FKnownFormats);
  Free(FContainerCache);
  Free(FFileSystems);
  Free(FFileURI);
  Free(FInfoCache);
}

HRESULT TZEPHFileManager::QueryInterface(const TGUID& IID, void** Obj) {
  // A separate object answers for the file URI interfaces, so a pointer obtained this way belongs
  // to FFileURI and not to the manager.
  if (IID == IIDOf<IZEPHServiceFileURI2>() || IID == IIDOf<IZEPHServiceFileURI>())
    return FFileURI->QueryInterface(IID, Obj);
  if (InterfaceTableQuery<IZEPHServiceFileStreaming, IZEPHServiceFileManager, IZEPHServiceFileInfo,
                          IZEPHServiceAttrExtendable>(this, IID, Obj))
    return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

// The core keeps services by their plain interface; registering and removing must hand over the
// same pointer.
namespace {
IInterface* ServiceOf(TZEPHFileManager* Manager) { return static_cast<IZEPHServiceFileManager*>(Manager); }
IInterface* ServiceOf(TZEPHFileManagerKnownFormats* Formats) { return static_cast<IZEPHServiceFileFormats*>(Formats); }
IInterface* ServiceOf(TZEPHServiceFileSystems* FileSystems) {
  return static_cast<IZEPHServiceFileSystems*>(FileSystems);
}
}  // namespace

void TZEPHFileManager::RegisterServices(TZEPHCore* Core) {
  // Passing the same core again does nothing, which keeps the services from being registered
  // twice. A different core is taken up only after the services have left the old one.
  if (!Core || Core == FCore) return;
  UnregisterServices();
  FCore = Core;
  Core->RegisterService(ServiceOf(this));
  Core->RegisterService(ServiceOf(FKnownFormats));
  Core->RegisterService(ServiceOf(FFileSystems));
}

void TZEPHFileManager::UnregisterServices() {
  TZEPHCore* core = FCore;
  // Cleared first, so a second call, such as the destructor's, finds no core and does nothing.
  FCore = nullptr;
  // A core freed in the meantime took its references with it.
  if (!core || core != TZEPHCore::InstanceIfExists()) return;
  core->UnregisterService(ServiceOf(FFileSystems));
  core->UnregisterService(ServiceOf(FKnownFormats));
  core->UnregisterService(ServiceOf(this));
}

namespace {
// Changes of the extensions with the kinds they leave, one at a time: kinds worked out from an
// older list and stored last would hide an extension.
std::mutex GExtensionsChange;

// One bit for each kind of extension, collected in FExtensionKinds so that a walk can be skipped
// without reading the list. An interface with no bit of its own gets all of them, which lets its
// walk run as soon as one known kind is present.
template <class I>
constexpr Cardinal ExtensionKind() {
  if constexpr (std::is_same_v<I, IZEPHFileManagerObjectExpander>) return 1;
  else if constexpr (std::is_same_v<I, IZEPHExtensionFileExpander>) return 2;
  else if constexpr (std::is_same_v<I, IZEPHExtensionFileInfo>) return 4;
  else if constexpr (std::is_same_v<I, IZEPHExtensionFileInfoFromStream>) return 8;
  else return ~Cardinal(0);
}

template <class I>
Cardinal KindIfSupported(const IPtr<IInterface>& Extension) {
  IPtr<I> supported;
  return Supports(Extension, supported) ? ExtensionKind<I>() : 0;
}
}  // namespace

void TZEPHFileManager::RegisterExtension(IInterface* Extension) {
  if (!Extension) return;
  std::lock_guard<std::mutex> change(GExtensionsChange);
  FExtensions->Add(IPtr<IInterface>(Extension));
  UpdateExtensionKinds();
}

void TZEPHFileManager::UnregisterExtension(IInterface* Extension) {
  if (!Extension) return;
  std::lock_guard<std::mutex> change(GExtensionsChange);
  FExtensions->Remove(IPtr<IInterface>(Extension));
  UpdateExtensionKinds();
}

namespace {
// The extensions as one read of the list found them: a walk runs per file of a listing, and a
// read per step would cost more than the steps. Few extensions are registered, so they mostly
// fit in place.
class TExtensionsSnapshot {
 public:
  explicit TExtensionsSnapshot(TZCLThreadListOf<IPtr<IInterface>>* Extensions) {
    // EndRead has to follow on both ways out: copying may raise when the vector grows, and the
    // list would otherwise stay locked for reading.
    const TZCLListOf<IPtr<IInterface>>* list = Extensions->BeginRead();
    try {
      FCount = list->GetCount();
      for (Integer i = 0; i < FCount; ++i)
        if (i < InPlace) FInPlace[i] = list->GetItem(i);
        else FBeyond.push_back(list->GetItem(i));
    } catch (...) {
      Extensions->EndRead();
      throw;
    }
    Extensions->EndRead();
  }
  Integer Count() const { return FCount; }
  const IPtr<IInterface>& operator[](Integer I) const {
    // With ten extensions, 0 to 7 lie in the array, and 8 and 9 are FBeyond[0] and FBeyond[1]. The
    // index is not checked against the count.
    return I < InPlace ? FInPlace[I] : FBeyond[static_cast<size_t>(I - InPlace)];
  }

 private:
  static constexpr Integer InPlace = 8;
  IPtr<IInterface> FInPlace[InPlace];
  std::vector<IPtr<IInterface>> FBeyond;
  Integer FCount = 0;
};
}  // namespace

void TZEPHFileManager::UpdateExtensionKinds() {
  // Both callers hold GExtensionsChange. The mask is built again from the whole list, because
  // after a removal another extension may still provide the same kind, so its bit cannot simply be
  // cleared.
  const TExtensionsSnapshot extensions(FExtensions);
  Cardinal kinds = 0;
  for (Integer i = 0; i < extensions.Count(); ++i)
    kinds |= KindIfSupported<IZEPHFileManagerObjectExpander>(extensions[i]) |
             KindIfSupported<IZEPHExtensionFileExpander>(extensions[i]) |
             KindIfSupported<IZEPHExtensionFileInfo>(extensions[i]) |
             KindIfSupported<IZEPHExtensionFileInfoFromStream>(extensions[i]);
  FExtensionKinds.store(kinds);
}

// Proc answers true to go on and false to stop, the opposite of WalkExtensionsBackwards. The
// snapshot holds references and the list is no longer locked while Proc runs, so Proc may add or
// remove extensions; the walk still visits the ones it copied.
template <class I, class F>
void TZEPHFileManager::WalkExtensions(F&& Proc) {
  if ((FExtensionKinds.load() & ExtensionKind<I>()) == 0) return;
  const TExtensionsSnapshot extensions(FExtensions);
  for (Integer i = 0; i < extensions.Count(); ++i) {
    IPtr<I> extension;
    if (Supports(extensions[i], extension) && !Proc(extension)) return;
  }
}

// Goes from the latest registered extension back to the first, and Proc answers true to stop. An
// extension registered later therefore has the first say on a file's information.
template <class I, class F>
void TZEPHFileManager::WalkExtensionsBackwards(F&& Proc) {
  // The same single read: file information walks these for every file a scan reads.
  if ((FExtensionKinds.load() & ExtensionKind<I>()) == 0) return;
  const TExtensionsSnapshot extensions(FExtensions);
  for (Integer i = extensions.Count() - 1; i >= 0; --i) {
    IPtr<I> extension;
    if (Supports(extensions[i], extension) && Proc(extension)) return;
  }
}

// ---- virtual files ----------------------------------------------------------------------------

Byte TZEPHFileManager::ResolveVirtualFile(const String& Name, IPtr<IZEPHVirtualFile>& File) {
  // A hit here spares opening the container again. A cached container that lacks the part settles
  // the matter: the answer stays zfrNoPart, without another read of the file, until that container
  // is removed from the cache or replaced.
  if (FContainerCache->FindVirtualFile(Name, File)) return zfrFound;
  String container, part;
  if (!TZEPHFileURI::Parse(Name, container, part)) return zfrNotVirtual;
  if (FContainerCache->Contains(container)) return zfrNoPart;
  IPtr<IZEPHFileContainer> opened;
  if (!OpenContainer(container, opened, true)) return zfrNoContainer;
  return opened->FindPart(part, File) ? zfrFound : zfrNoPart;
}

bool TZEPHFileManager::GetVirtualFile(const String& Name, IPtr<IZEPHVirtualFile>& File) {
  return ResolveVirtualFile(Name, File) == zfrFound;
}

// Asks the part whether its container is still current. On failure the container is dropped from
// the cache and the name resolved once more, which opens the file anew. The second part is not
// checked again, so a container that keeps failing cannot cause a loop.
IPtr<IZEPHVirtualFile> TZEPHFileManager::GetVirtualFileFresh(const String& Name) {
  IPtr<IZEPHVirtualFile> file;
  if (!GetVirtualFile(Name, file)) return nullptr;
  if (Succeeded(file->Synchronize())) return file;
  FContainerCache->Remove(TZEPHFileURI::ExtractContainer(Name));
  return GetVirtualFile(Name, file) ? file : nullptr;
}

// A local path has no scheme and is never foreign; an address is foreign when no registered file
// system serves its scheme.
bool TZEPHFileManager::IsForeignURL(const String& Name) {
  const String scheme = zcExtractURLScheme(Name);
  return !scheme.empty() && !FFileSystems->IsSchemeRegistered(scheme);
}

bool TZEPHFileManager::OpenContainer(const String& FileName, IPtr<IZEPHFileContainer>& Container, bool UseCache,
                                     TZEPHFileManagerExpandAttributes* Attributes, Integer FileAttributes) {
  Container = nullptr;
  if (UseCache && FContainerCache->TryGet(FileName, Container)) return true;
  // Without a container reader nothing opens: spares the attributes and the file's look-up.
  if ((FExtensionKinds.load() & ExtensionKind<IZEPHExtensionFileExpander>()) == 0) return false;
  static const String expandContainers(zfeaExpandContainers);
  if (Attributes && !Attributes->GetBool(expandContainers, true)) return false;
  // UnknownAttributes means that the caller has not asked the disk; a caller that already has the
  // attributes passes them and spares the look-up.
  if (FileAttributes == UnknownAttributes) FileAttributes = static_cast<Integer>(zcFileGetAttr(FileName));
  if (TZEPHFileAttrs::IsDirectory(FileAttributes)) return false;
  WalkExtensions<IZEPHExtensionFileExpander>([&](const IPtr<IZEPHExtensionFileExpander>& Expander) {
    TZEPHVirtualFileList files;
    // True goes on to the next expander after a failure. The first one that succeeds supplies the
    // container, and the later ones are not asked.
    if (Failed(Expander->Expand(FileName, files))) return true;
    Container = IPtr<IZEPHFileContainer>(Create<TZEPHFileContainer>(files));
    return false;
  });
  if (!Container) return false;
  if (UseCache) FContainerCache->Add(Container);
  return true;
}

// ---- files ------------------------------------------------------------------------------------

bool TZEPHFileManager::FileExists(const String& Name) {
  IPtr<IZEPHVirtualFile> file;
  switch (ResolveVirtualFile(Name, file)) {
    case zfrFound:
      return file->Exists();
    case zfrNoPart:
      return false;
    // Reached by names that are not virtual and by virtual ones whose container no reader opened.
    // The file system is asked about the whole name, since a Linux file may really be called
    // "a.txt:b" beside an existing "a.txt".
    default: {
      // The local disk's test: a URL exists without asking; a part's container must exist.
      IPtr<IZEPHFileSystemCommandFileInfo> command;
      if (FileInfoCommand(FFileSystems, Name, command) == S_OK)
        return command->FileExists(NameString(Name).get()) == S_OK;
      return !TZEPHFileURI::IsVirtual(Name);
    }
  }
}

String TZEPHFileManager::GetRealFileName(const String& Name) {
  IPtr<IZEPHVirtualFile> file;
  String real;
  // A track of a cue sheet gives the audio file it lies in. A part that does not know its file
  // gives the container, and a name that is not virtual gives itself.
  if (GetVirtualFile(Name, file) && file->GetRealFileName(real)) return real;
  return TZEPHFileURI::ExtractContainer(Name);
}

String TZEPHFileManager::GetRealFilePath(const String& Name) { return zcExtractFilePath(GetRealFileName(Name)); }

bool TZEPHFileManager::GetFileAttributes(const String& Name, TZCLFileData& Data) {
  // For a part, the attributes of its real file are read. Data is changed only on success.
  const String real = GetRealFileName(Name);
  IPtr<IZEPHFileSystemCommandFileInfo> command;
  if (FileInfoCommand(FFileSystems, real, command) != S_OK) return false;
  TZEPHFileSystemAttributes attributes;
  if (command->GetFileAttributes(NameString(real).get(), attributes) != S_OK) return false;
  Data.Attributes = attributes.Attributes;
  Data.CreationTime = attributes.CreationTime;
  Data.LastAccessTime = attributes.LastAccessTime;
  Data.LastWriteTime = attributes.LastWriteTime;
  return true;
}

Int64 TZEPHFileManager::GetFileSize(const String& Name) {
  IPtr<IZEPHVirtualFile> file;
  if (GetVirtualFile(Name, file)) {
    // A temporary record serves only to carry the part's size out. An error while filling it
    // leaves 0, which is also the answer for a plain file whose size cannot be read, so callers
    // cannot tell an unreadable file from an empty one.
    TZBLFileInfo* info = Create<TZBLFileInfo>();
    Int64 size = 0;
    try {
      if (Succeeded(file->FillFileInfo(info))) size = info->GetFileSize();
    } catch (const Exception&) {
    }
    Free(info);
    return size;
  }
  IPtr<IZEPHFileSystemCommandFileInfo> command;
  Int64 size = 0;
  if (FileInfoCommand(FFileSystems, Name, command) != S_OK) return 0;
  return command->GetFileSize(NameString(Name).get(), size) == S_OK ? size : 0;
}

String TZEPHFileManager::GetFileFormatText(const String& Name) {
  IPtr<IZEPHVirtualFile> file;
  if (GetVirtualFile(Name, file)) {
    String text;
    // The part's own format text goes first, then the extension of its audio file. When both are
    // unknown the code falls through to the container's format below.
    if (file->GetFormatText(text) && !text.empty()) return text;
    if (file->GetRealFileName(text) && !text.empty()) return zcExtractFileFormat(text);
  }
  if (IsForeignURL(Name)) return String();
  return zcExtractFileFormat(TZEPHFileURI::ExtractContainer(Name));
}

HRESULT TZEPHFileManager::CreateStream(const String& Name, Cardinal Flags, Int64 Offset, Int64 Size, TStream*& Stream,
                                       Int64 KnownSize) {
  Stream = nullptr;
  // KnownSize matters to local streams only, as the command of a registered file system has no
  // place for it. An address whose scheme is not registered also takes the local way.
  if (!GetFileSystems()->IsSchemeRegistered(zcExtractURLScheme(Name)))
    return CreateLocalFileStream(Name, Flags, Offset, Size, Stream, KnownSize);
  // A registered file system streams through its command; without one there is no stream.
  try {
    void* obj = nullptr;
    if (FFileSystems->Get(Name, IIDOf<IZEPHFileSystemCommandStreaming>(), &obj) != S_OK) return E_NOTIMPL;
    auto command = IPtr<IZEPHFileSystemCommandStreaming>::Adopt(static_cast<IZEPHFileSystemCommandStreaming*>(obj));
    IPtr<IZEPHStream> stream;
    const HRESULT result = command->CreateStream(NameString(Name).get(), Offset, Size, Flags, stream);
    if (Failed(result)) return result;
    // A command may report success without giving a stream. GetFileInfo uses the stream on success
    // without testing it, so this case has to become a failure here.
    if (!stream) return E_FAIL;
    Stream = new TZEPHStreamWrapper(stream.get());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileManager::CreateStreamForFileURI(const String& Name, IPtr<IZEPHVirtualFile>& File, TStream*& Stream,
                                                 Cardinal Flags) {
  Stream = nullptr;
  File = nullptr;
  try {
    HRESULT result = E_FAIL;
    // A stale container is reopened here before its part is streamed. When the part gives no
    // stream, the real file is opened instead of the part alone. File may still be set then, and
    // its clip start and finish tell the caller which stretch belongs to the part.
    File = GetVirtualFileFresh(Name);
    if (File) result = File->CreateStream(Stream);
    if (Failed(result)) {
      // A failed part may have left a stream behind; it is freed before the fallback overwrites
      // the pointer.
      Free(Stream);
      Stream = nullptr;
      result = CreateStream(GetRealFileName(Name), Flags, 0, -1, Stream);
    }
    return result;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

bool TZEPHFileManager::DeleteFile(const String& Name) {
  // The name goes to the command as it stands. Unlike OpenFileFolder, this does not turn a part
  // into its real file, so a request to delete one track does not become a request to delete the
  // audio file it shares with others.
  return !Name.empty() && FFileSystems->RunCommand(IIDOf<IZEPHFileSystemCommandDelete>(), Name);
}

bool TZEPHFileManager::OpenFileFolder(const String& Name) {
  return !Name.empty() &&
         FFileSystems->RunCommand(IIDOf<IZEPHFileSystemCommandOpenFileFolder>(), GetRealFileName(Name));
}

// ---- drag source ------------------------------------------------------------------------------

namespace {
// The files of a drag; the stream of a file comes from its file system's drop-source command.
class TZEPHFileManagerDropSourceData : public TZCLDropSourceDataFiles {
  ZCL_CLASS(TZEPHFileManagerDropSourceData, TZCLDropSourceDataFiles)
 public:
  TZEPHFileManagerDropSourceData(const TZCLStringList* Names, TZEPHServiceFileSystems* AFileSystems)
      : TZCLDropSourceDataFiles(Names), FFileSystems(AFileSystems) {}

 protected:
  TStream* CreateStream(Integer Index) override {
    // Null is the answer to each failure here, and an exception is not let out into the drag that
    // asks for the stream.
    try {
      const String name = GetName(Index);
      void* obj = nullptr;
      if (FFileSystems->Get(name, IIDOf<IZEPHFileSystemCommandDropSource>(), &obj) != S_OK) return nullptr;
      auto command = IPtr<IZEPHFileSystemCommandDropSource>::Adopt(static_cast<IZEPHFileSystemCommandDropSource*>(obj));
      IPtr<IZEPHStream> stream;
      if (Failed(command->CreateStream(NameString(name).get(), stream)) || !stream) return nullptr;
      return new TZEPHStreamWrapper(stream.get());
    } catch (...) {
      return nullptr;
    }
  }

 private:
  TZEPHServiceFileSystems* FFileSystems;
};
}  // namespace

IPtr<IZCLDropSourceDataFiles> TZEPHFileManager::CreateDropSourceData(const TZCLStringList* Names,
                                                                     TZCLDropSource* DropSource) {
  TZCLDragDropDataProviders& providers = DropSource->GetDataProviders();
  IPtr<IZCLDropSourceDataFiles> data(static_cast<IZCLDropSourceDataFiles*>(Create<TZCLDropSourceDataFiles>(Names)));
  // This provider works from the names as they were dragged, parts included, while the list built
  // below is reduced to real files that exist.
  providers.Add(new TZCLDragDropDataProviderFileURIs(data.get()));

  TObjectHolder<TZCLStringList> files(Create<TZCLStringList>());
  // Names differing in case are two files on Linux: both are dragged.
  files->SetIgnoreCase(false);
  bool needStreams = false;
  if (Names)
    for (Integer i = 0; i < Names->GetCount(); ++i) {
      const String real = GetRealFileName(Names->GetStrings(i));
      // Twelve tracks of a cue sheet that lie in one audio file add that file once.
      if (!files->Contains(real)) files->Add(real);
    }
  // Runs backwards because Delete moves the later items down, and a forward loop would skip the
  // one after each removal.
  for (Integer i = files->GetCount() - 1; i >= 0; --i)
    if (!FileExists(files->GetStrings(i))) files->Delete(i);
  // The empty scheme is the local disk's; another counts when its file system streams drags.
  std::unordered_map<String, bool, TZCLTokenComparer, TZCLTokenComparer> schemes{{String(), true}};
  for (Integer i = files->GetCount() - 1; i >= 0; --i) {
    const String scheme = zcExtractURLScheme(files->GetStrings(i));
    auto it = schemes.find(scheme);
    // The answer is kept per scheme, so a drag of many files from one file system asks about it
    // once.
    if (it == schemes.end()) it = schemes.emplace(scheme, FFileSystems->SupportsDropSource(scheme)).first;
    if (!it->second)
      files->Delete(i);
    else if (!scheme.empty())
      needStreams = true;
  }
  data = IPtr<IZCLDropSourceDataFiles>(
      static_cast<IZCLDropSourceDataFiles*>(Create<TZEPHFileManagerDropSourceData>(files.Get(), FFileSystems)));
  // One file that needs a stream puts the whole drag on streams, local files included. The plain
  // file list is offered only when none of the remaining names has a scheme. The stream providers'
  // indexes are positions in the reduced list, so it must be complete by now.
  if (needStreams) {
    providers.Add(new TZCLDragDropDataProviderFileStreamDescriptor(data.get()));
    for (Integer i = 0; i < files->GetCount(); ++i)
      providers.Add(new TZCLDragDropDataProviderFileStream(data.get(), i));
  } else {
    providers.Add(new TZCLDragDropDataProviderFiles(data.get()));
  }
  return data;
}

// ---- file information -------------------------------------------------------------------------

TZEPHTagReaderProc TZEPHFileManager::GetTagReader() { return GTagReader.load(); }
void TZEPHFileManager::SetTagReader(TZEPHTagReaderProc Reader) { GTagReader.store(Reader); }

HRESULT TZEPHFileManager::GetFileInfo(const String& Name, TZBLCustomFileInfo* Info, Byte Sources, Int64 KnownSize) {
  if (Name.empty() || !Info) return E_INVALIDARG;
  HRESULT result = E_FAIL;
  TZEPHFileInfoCacheAttributes attributes;
  Double clipLength = -1;
  Info->BeginUpdate();
  try {
    const bool foreign = IsForeignURL(Name);
    const bool isVirtual = TZEPHFileURI::IsVirtual(Name);
    // Only extensions may answer for a foreign address; the other sources would go through the
    // cache or through CreateStream, which takes such an address for a local name.
    if (foreign) Sources &= zfiExtensions;
    Info->Clear();
    // The order of the steps from here on is their priority: cache, part, extensions, tags,
    // decoders. Each later one runs only while result is still a failure. The cache is not asked
    // about parts.
    if (!isVirtual && (Sources & zfiCache)) result = FInfoCache->Find(Name, Info, attributes) ? S_OK : E_FAIL;
    if (Failed(result) && isVirtual && (Sources & zfiVirtualFile)) {
      IPtr<IZEPHVirtualFile> file;
      if (GetVirtualFile(Name, file)) {
        result = file->FillFileInfo(Info);
        if (Succeeded(result)) clipLength = ClipDuration(file.get());
      }
    }
    if (Failed(result) && (Sources & zfiExtensions)) {
      // Made for the first extension that reads information: mostly none is registered.
      IPtr<IZEPHString> name;
      IPtr<IZEPHFileInfo> info;
      WalkExtensionsBackwards<IZEPHExtensionFileInfo>([&](const IPtr<IZEPHExtensionFileInfo>& Extension) {
        if (!name) {
          name = NameString(Name);
          info = IPtr<IZEPHFileInfo>(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(Info, false)));
        }
        result = Extension->FillFileInfo(name.get(), info.get());
        return Succeeded(result);
      });
      // Replaces the last extension's own error code, so callers see E_FAIL when the later sources
      // fail too.
      if (Failed(result)) result = E_FAIL;
    }
    if (Failed(result) && (Sources & zfiTagLibrary)) {
      const TZEPHTagReaderProc reader = GTagReader.load();
      TStream* stream = nullptr;
      // The reader is tested first, so no stream is opened when there is nobody to read it. The
      // known size describes a plain file and is withheld for a part.
      if (reader && Succeeded(CreateStream(Name, zfsBuffered, -1, -1, stream, isVirtual ? -1 : KnownSize))) {
        TObjectHolder<TStream> held(stream);
        if (reader(stream, Name, Info)) result = S_OK;
      }
    }
    if (Failed(result) && (Sources & zfiDecoders)) {
      if (IPtr<IZEPHServiceAudioDecoders> decoders = AudioDecoders()) {
        IPtr<IZEPHAudioDecoder> decoder;
        if (Succeeded(decoders->CreateDecoderForFileName(NameString(Name).get(), 0, nullptr, decoder)) && decoder) {
          const IPtr<IZEPHFileInfo> info = RecordAdapter(Info);
          // Both calls run whatever the first one answers, and one success is enough. The
          // decoder's own values go in first, then FillFromDecoder adds stream values and tags.
          // The order counts because FillStreamValues keeps a bitrate it finds already set.
          if (decoder->FillFileInfo(info.get())) result = S_OK;
          if (TZEPHFileInfo::FillFromDecoder(Name, info.get(), decoder.get(), clipLength)) result = S_OK;
        }
      }
    }
    // Does not depend on zfiCache: a caller that leaves the cache out skips the look-up, yet its
    // result is still added. Parts and foreign addresses are kept out.
    if (Succeeded(result) && !isVirtual && !foreign) FInfoCache->Add(Name, Info, attributes);
    // Runs after a failure as well, so the record names its file even when no source could read
    // it. An exception skips this line.
    Info->SetFileName(Name);
  } catch (...) {
    result = E_UNEXPECTED;
  }
  // Reached after an exception too, because the BeginUpdate above needs its EndUpdate.
  Info->EndUpdate();
  return result;
}

// Follows the order of the named form without the cache and the part look-up, which need a name.
// E_INVALIDARG is the answer both for a missing argument and for data that no source reads.
HRESULT TZEPHFileManager::GetFileInfoFromStream(TStream* Stream, TZBLCustomFileInfo* Info, Byte Sources) {
  if (!Stream || !Info) return E_INVALIDARG;
  HRESULT result = E_INVALIDARG;
  Info->BeginUpdate();
  try {
    Info->Clear();
    if (Sources & zfiExtensions) {
      // The adapter only refers to the stream: the caller owns it, and the later sources use it
      // again after this adapter is gone.
      IPtr<IZEPHStream> stream(static_cast<IZEPHStream*>(Create<TZEPHStreamAdapter>(Stream, soReference)));
      IPtr<IZEPHFileInfo> info(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(Info, false)));
      // Each extension starts where the caller's stream stood.
      const Int64 start = Stream->GetPosition();
      WalkExtensionsBackwards<IZEPHExtensionFileInfoFromStream>(
          [&](const IPtr<IZEPHExtensionFileInfoFromStream>& Extension) {
            Stream->SetPosition(start);
            result = Extension->FillFileInfoFromStream(stream.get(), info.get());
            return Succeeded(result);
          });
      if (Failed(result)) result = E_INVALIDARG;
    }
    if (Failed(result) && (Sources & zfiTagLibrary)) {
      const TZEPHTagReaderProc reader = GTagReader.load();
      if (reader && reader(Stream, String(), Info)) result = S_OK;
    }
    if (Failed(result) && (Sources & zfiDecoders)) {
      if (IPtr<IZEPHServiceAudioDecoders> decoders = AudioDecoders()) {
        IPtr<IZEPHStream> stream(static_cast<IZEPHStream*>(Create<TZEPHStreamAdapter>(Stream, soReference)));
        IPtr<IZEPHAudioDecoder> decoder;
        if (Succeeded(decoders->CreateDecoder(stream.get(), 0, nullptr, decoder)) && decoder) {
          const IPtr<IZEPHFileInfo> info = RecordAdapter(Info);
          if (decoder->FillFileInfo(info.get())) result = S_OK;
          // The length of -1 means no clip, so the values describe the whole stream.
          if (TZEPHFileInfo::FillFromStreamDecoder(Stream, info.get(), decoder.get(), -1)) result = S_OK;
        }
      }
    }
  } catch (...) {
    result = E_UNEXPECTED;
  }
  Info->EndUpdate();
  return result;
}

// ---- audio decoders ---------------------------------------------------------------------------

namespace {
// Carries a file's ID3v2, APEv2 and ID3v1 tags; it recognises no format of its own.
class TZEPHFileManagerGeneralTags : public TZTLTagsContainerCommon {
  ZCL_CLASS(TZEPHFileManagerGeneralTags, TZTLTagsContainerCommon)

 protected:
  bool LoadStreamInfo(TStream*) override { return false; }
};

}  // namespace

bool TZEPHFileInfo::FillStreamValues(Int64 Size, IZEPHFileInfo* Info, IZEPHAudioDecoder* Decoder, Double ClipLength) {
  if (!Decoder || !Info) return false;
  Integer rate = 0, channels = 0, format = 0;
  if (!Decoder->GetFormat(rate, channels, format)) return false;
  // Bits per sample, indexed by the decoder's format number: 2 gives 16, and 4 and 5 both give 32.
  // Index 0 only makes the numbers line up; it is refused below, as is a number above 6.
  static constexpr Integer bitsOfFormat[] = {0, 8, 16, 24, 32, 32, 64};
  if (format < 1 || format > 6) return false;
  const Integer bits = bitsOfFormat[format];
  // In milliseconds, worked out from the size the decoder reports and not from Size, which is that
  // of the file or stream being decoded.
  Cardinal duration =
      TZBLStreamInfoUtils::DurationOfPCM(Decoder->GetSize(), channels, bits, static_cast<Cardinal>(rate));
  // Against a duration of 10000, a clip of 2.5 seconds gives a limit of 2500, and one of 12
  // seconds leaves 10000. A length of zero or below means that there is no clip.
  if (ClipLength > 0) {
    // Compared as doubles first: a huge clip length is no limit, and never overflows.
    const Cardinal limit =
        ClipLength * 1000 >= duration ? duration : static_cast<Cardinal>(std::trunc(ClipLength * 1000));
    // Has to come before duration is overwritten, since it needs the old value as well as the
    // limit.
    Size = TZBLStreamInfoUtils::MulDivPositive(Size, duration, limit);
    duration = limit;
  }
  Info->SetValueAsFloat(17, duration / 1000.0);
  Info->SetValueAsInt32(9, channels);
  Info->SetValueAsInt32(24, rate);
  // A size that could not be found arrives as 0 and leaves the field untouched.
  if (Size > 0) Info->SetValueAsInt64(19, Size);
  Integer bitrate = 0;
  // A bitrate the decoder has already filled in is kept; the computed one only closes a gap.
  if (Failed(Info->GetValueAsInt32(7, bitrate)) || bitrate == 0)
    Info->SetValueAsInt32(7, TZBLStreamInfoUtils::BitrateOf(Size, duration));
  return true;
}

bool TZEPHFileInfo::FillFromDecoder(const String& Name, IZEPHFileInfo* Info, IZEPHAudioDecoder* Decoder,
                                    Double ClipLength) {
  TZEPHFileManager* manager = GetFileManager();
  // Size and tags come from the real file, since a part has no file of its own; a clip length then
  // limits the duration to the part.
  const String real = manager->GetRealFileName(Name);
  const bool result = FillStreamValues(manager->GetFileSize(real), Info, Decoder, ClipLength);
  TZBLCustomFileInfo* record = result ? RecordOf(Info) : nullptr;
  // Merging tags needs the record itself, so an information object that is not the program's own
  // keeps the stream values alone.
  if (!record) return result;
  TZEPHFileManagerGeneralTags* tags = nullptr;
  try {
    tags = Create<TZEPHFileManagerGeneralTags>();
    // Tags are an extra here: an error while reading them is dropped, and the values already
    // written keep their success.
    tags->LoadFromFile(real);
    record->Merge(tags->GetID3v2(), true);
    record->Merge(tags->GetAPEv2(), true);
    record->Merge(tags->GetID3v1(), false);
  } catch (...) {
  }
  Free(tags);
  return result;
}

bool TZEPHFileInfo::FillFromStreamDecoder(TStream* Stream, IZEPHFileInfo* Info, IZEPHAudioDecoder* Decoder,
                                          Double ClipLength) {
  // Merges no tags, unlike FillFromDecoder, which loads them by file name.
  return Stream && FillStreamValues(Stream->GetSize(), Info, Decoder, ClipLength);
}

IPtr<IZBLFileInfo> TZEPHFileManager::QueryFileInfo(const String& Name, Byte Sources) {
  // This reference keeps the record alive while it is filled. On success the returned interface
  // holds the same object, and on failure the object goes with the keeper.
  IPtr<TZBLFileInfoKeeper> keeper(Create<TZBLFileInfoKeeper>());
  if (Failed(GetFileInfo(Name, keeper->GetFileInfo(), Sources))) return nullptr;
  return IPtr<IZBLFileInfo>(static_cast<IZBLFileInfo*>(keeper.get()));
}

// ---- plugin services ------------------------------------------------------------------------

namespace {
// Plugin flag bit 0 leaves the decoders out.
Byte SourcesOfPluginFlags(Cardinal Flags) { return (Flags & 1) ? zfiAll & ~zfiDecoders : zfiAll; }

IPtr<IZEPHStream> PluginStream(TStream* Stream, bool ReadOnly) {
  return IPtr<IZEPHStream>(static_cast<IZEPHStream*>(Create<TZEPHFileStreamAdapterEx>(Stream, ReadOnly)));
}
}  // namespace

HRESULT TZEPHFileManager::CreateStreamForFile(IZEPHString* Name, Cardinal Flags, Int64 Offset, Int64 Size,
                                              IPtr<IZEPHStream>& Stream) {
  Stream = nullptr;
  TStream* stream = nullptr;
  try {
    const HRESULT result = CreateStream(PluginStringToStr(Name), Flags, Offset, Size, stream);
    if (Succeeded(result) && stream) {
      TStream* owned = stream;
      // Cleared before the adapter takes the stream over, so an exception from that call does not
      // make the handler free the stream a second time.
      stream = nullptr;
      // The plugin gets a writable stream only when its flags ask for creating or writing.
      Stream = PluginStream(owned, (Flags & (zfsCreate | zfsReadWrite)) == 0);
    }
    return result;
  } catch (...) {
    Free(stream);
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileManager::CreateStreamForFileURI(IZEPHString* Name, IPtr<IZEPHVirtualFile>& File,
                                                 IPtr<IZEPHStream>& Stream) {
  Stream = nullptr;
  TStream* stream = nullptr;
  try {
    const HRESULT result = CreateStreamForFileURI(PluginStringToStr(Name), File, stream, 0);
    if (Succeeded(result) && stream) {
      TStream* owned = stream;
      stream = nullptr;
      Stream = PluginStream(owned, true);
    }
    return result;
  } catch (...) {
    Free(stream);
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileManager::GetFileInfoFromFileURI(IZEPHString* Name, Cardinal Flags, IZEPHFileInfo* Info) {
  try {
    TZBLCustomFileInfo* record = RecordOf(Info);
    if (!record) return E_INVALIDARG;
    return GetFileInfo(PluginStringToStr(Name), record, SourcesOfPluginFlags(Flags));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileManager::GetFileInfoFromStream(IZEPHStream* Stream, Cardinal Flags, IZEPHFileInfo* Info) {
  try {
    TZBLCustomFileInfo* record = RecordOf(Info);
    if (!Stream || !record) return E_INVALIDARG;
    // Lives only as long as this call, so a source must not keep a pointer to it.
    TZEPHStreamWrapper stream(Stream);
    return GetFileInfoFromStream(&stream, record, SourcesOfPluginFlags(Flags));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The flags are accepted and ignored. A name that is not virtual gives E_FAIL, as does a part that
// cannot be found.
HRESULT TZEPHFileManager::GetVirtualFile(IZEPHString* Name, Cardinal, IPtr<IZEPHVirtualFile>& File) {
  try {
    return GetVirtualFile(PluginStringToStr(Name), File) ? S_OK : E_FAIL;
  } catch (...) {
    File = nullptr;
    return E_UNEXPECTED;
  }
}

// ---- expansion --------------------------------------------------------------------------------

void TZEPHFileManager::ExpandList(TZCLStringList* Names, IZEPHFileManagerFilesReceiver* Receiver,
                                  TZEPHFileManagerExpandAttributes* Attributes) {
  bool stop = false;
  ExpandList(Names, Receiver, Attributes, stop);
}

void TZEPHFileManager::ExpandList(TZCLStringList* Names, IZEPHFileManagerFilesReceiver* Receiver,
                                  TZEPHFileManagerExpandAttributes* Attributes, bool& Stop) {
  for (Integer i = 0; i < Names->GetCount() && !Stop; ++i) {
    // An item of the list may carry information already read; without it, null is passed on and
    // the receiver gets the name alone.
    IPtr<IZBLFileInfo> info = QueryIntf<IZBLFileInfo>(Names->GetInterfaces(i));
    Expand(Names->GetStrings(i), info.get(), Receiver, Attributes, Stop);
  }
}

void TZEPHFileManager::Expand(const String& Name, IZBLFileInfo* Info, IZEPHFileManagerFilesReceiver* Receiver,
                              TZEPHFileManagerExpandAttributes* Attributes, bool& Stop) {
  // An empty name is not looked up on the disk; -1 is passed as its attributes.
  const Integer attributes = Name.empty() ? -1 : static_cast<Integer>(zcFileGetAttr(Name));
  ExpandItem(Name, attributes, Info, Receiver, Attributes, Stop);
}

void TZEPHFileManager::ExpandItem(const String& Name, Integer FileAttributes, IZBLFileInfo* Info,
                                  IZEPHFileManagerFilesReceiver* Receiver, TZEPHFileManagerExpandAttributes* Attributes,
                                  bool& Stop, Int64 ListedSize) {
  bool expanded = false;
  try {
    expanded = ExpandAsObject(Name, FileAttributes, Receiver, Attributes, Stop);
  } catch (const Exception& e) {
    // An expander that raises does not lose the file: the error is logged, expanded stays false,
    // and the name is delivered as a plain file if CheckExt accepts it.
    LogWriteException(DefaultLogFile(), u"FileManager", e);
  }
  if (expanded || !Receiver || !CheckExt(Name, Attributes)) return;
  ReceiveExpandedFile(Name, Info, Receiver, Stop, ListedSize);
}

void TZEPHFileManager::ExpandListedFile(const String& Name, IZEPHFileManagerFilesReceiver* Receiver,
                                        TZEPHFileManagerExpandAttributes* Attributes, bool& Stop, Int64 ListedSize) {
  // A scan's second pass over its listed files: asking the object expanders and the known
  // formats again would answer as the first pass did.
  bool expanded = false;
  try {
    expanded = ExpandAsContainer(Name, 0, Receiver, Attributes, Stop);
  } catch (const Exception& e) {
    LogWriteException(DefaultLogFile(), u"FileManager", e);
  }
  if (expanded || !Receiver) return;
  ReceiveExpandedFile(Name, nullptr, Receiver, Stop, ListedSize);
}

void TZEPHFileManager::ReceiveExpandedFile(const String& Name, IZBLFileInfo* Info,
                                           IZEPHFileManagerFilesReceiver* Receiver, bool& Stop, Int64 ListedSize) {
  IPtr<IZEPHFileManagerListedFilesReceiver> listed;
  // The size goes only to a receiver that takes listed files, and only when no information comes
  // with the name. A listed size of 0 is a known size, while zfmUnsizedListing is passed on as -1.
  if ((ListedSize >= 0 || ListedSize == zfmUnsizedListing) && !Info && Supports(Receiver, listed))
    listed->ReceiveListedFile(Name, ListedSize >= 0 ? ListedSize : -1, Stop);
  else
    Receiver->ReceiveFile(Name, Info, Stop);
}

bool TZEPHFileManager::ExpandAsContainer(const String& Name, Integer FileAttributes,
                                         IZEPHFileManagerFilesReceiver* Receiver,
                                         TZEPHFileManagerExpandAttributes* Attributes, bool& Stop) {
  IPtr<IZEPHFileContainer> container;
  // The cache is bypassed, so an expansion sees the file as it is now.
  if (TZEPHFileAttrs::IsDirectory(FileAttributes) || !OpenContainer(Name, container, false, Attributes, FileAttributes))
    return false;
  // Added before the names go out, so a receiver that asks for one of these parts finds it without
  // opening the file again. It takes the place of an older container of the same name.
  FContainerCache->Add(container);
  for (Integer i = 0; i < container->GetCount() && !Stop; ++i)
    if (Receiver) Receiver->ReceiveFile(container->GetVirtualName(i), nullptr, Stop);
  // Holds for a container without parts as well: the file counts as expanded and is not delivered
  // itself.
  return true;
}

bool TZEPHFileManager::ExpandAsObject(const String& Name, Integer FileAttributes,
                                      IZEPHFileManagerFilesReceiver* Receiver,
                                      TZEPHFileManagerExpandAttributes* Attributes, bool& Stop) {
  // Container readers go before the object expanders. The walk then ends at the first expander
  // that takes the name, or when Stop is set.
  if (ExpandAsContainer(Name, FileAttributes, Receiver, Attributes, Stop)) return true;
  bool result = false;
  WalkExtensions<IZEPHFileManagerObjectExpander>([&](const IPtr<IZEPHFileManagerObjectExpander>& Expander) {
    result = Expander->Expand(Name, FileAttributes, Receiver, Attributes, Stop);
    return !result && !Stop;
  });
  return result;
}

bool TZEPHFileManager::CheckExt(const String& Name, TZEPHFileManagerExpandAttributes* Attributes) {
  static const String checkExt(zfeaCheckExt);
  // The extension is checked unless the attributes turn that off, and then each name is accepted.
  // Having no attributes at all means that it is checked.
  if (Attributes && !Attributes->GetBool(checkExt, true)) return true;
  return FKnownFormats->IsSupported(Name, zfkmAll);
}

// ---- music library ----------------------------------------------------------------------------

String TZEPHFileManager::GetLibraryText(const String& FileName) {
  String text;
  if (FMusicLibrary && FMusicLibrary->GetLibraryText(FileName, text)) return text;
  return String();
}

bool TZEPHFileManager::TryGetFileMark(const String& FileName, TZEPHFileMark& Mark) {
  Mark = 0;
  return FMusicLibrary && FMusicLibrary->GetFileMark(FileName, Mark);
}

TZEPHFileMark TZEPHFileManager::GetFileMark(const String& FileName) {
  TZEPHFileMark mark = 0;
  // A mark written by a library that then answers false is not passed on.
  return TryGetFileMark(FileName, mark) ? mark : 0;
}

bool TZEPHFileManager::GetFileStatistics(const String& FileName, TZEPHFileStatistics& Statistics) {
  return FMusicLibrary && FMusicLibrary->GetFileStatistics(FileName, Statistics);
}

HRESULT TZEPHFileManager::SetFileMark(const String& FileName, TZEPHFileMark Mark) {
  // Tested before the library, so a call from another thread gets E_ACCESSDENIED even when no
  // library is set.
  if (!IsMainThread()) return E_ACCESSDENIED;
  if (!FMusicLibrary) return E_NOTIMPL;
  return FMusicLibrary->SetFileMark(FileName, Mark) ? S_OK : E_FAIL;
}

HRESULT TZEPHFileManager::SetLibraryText(const String& FileName, const String& Text) {
  if (!IsMainThread()) return E_ACCESSDENIED;
  if (!FMusicLibrary) return E_NOTIMPL;
  return FMusicLibrary->SetLibraryText(FileName, Text) ? S_OK : E_FAIL;
}

void TZEPHFileManager::UpdateLibraryInfo(TZBLCustomFileInfo* Info) {
  if (FMusicLibrary && Info) FMusicLibrary->UpdateFileInfo(Info);
}

// ---- process-wide -----------------------------------------------------------------------------

TZEPHFileManager* GetFileManager() {
  // Raises instead of answering null, so callers use the result without a test. Code here that may
  // run without a manager, such as the callbacks, tests GFileManager itself.
  if (!GFileManager) throw Exception(u"File Manager is nil");
  return GFileManager;
}

void detail::FileManagerInitialization() {
  // Set before the callbacks below are installed, since each of them works through it.
  GFileManager = Create<TZEPHFileManager>();
  TZEPHFileURI::SetSchemeRegisteredProc(SchemeRegistered);
  SetFileDatesProc(FileManagerFileDates);
  // A plugin taken back leaves no container its file system opened and none of its formats.
  TZEPHPluginFileManagerHooks hooks;
  hooks.ClearContainerCache = [] {
    if (GFileManager) GFileManager->GetContainerCache()->Clear();
  };
  hooks.UnregisterFormat = [](void* Handle) {
    if (GFileManager)
      GFileManager->GetKnownFormats()->Unregister(static_cast<TZEPHFileManagerKnownFormatInfo*>(Handle));
  };
  SetPluginFileManagerHooks(hooks);
}

void detail::FileManagerFinalization() {
  // Whatever can still call into the manager is cut off before it is freed: first the plugin
  // hooks, then the running tasks, then the dates and scheme callbacks.
  SetPluginFileManagerHooks({});
  // Tag scans and background adding still running would reach a freed file manager.
  if (TZCLTaskDispatcher* tasks = TaskDispatcherIfExists()) tasks->CancelAll(true);
  SetFileDatesProc(ZBLReadFileDates);
  TZEPHFileURI::SetSchemeRegisteredProc(nullptr);
  FreeAndNil(GFileManager);
}

String ResolveRelativeFileName(const String& BaseFile, const String& Name) {
  if (!zcIsRelativePath(Name)) return Name;
  // For "/Music/a.m3u" and "b/x.mp3" this tries "/Music/b/x.mp3" and then "/b/x.mp3". When neither
  // exists the first one is returned, so the caller still gets a name beside the base file.
  const String first = zcExtractFilePath(BaseFile) + Name;
  if (GetFileManager()->FileExists(first)) return first;
  // The root of the base file: its drive ("C:") for a name from the root, else "C:\" or "/".
  const String root = BaseFile.size() >= 2 && BaseFile[1] == u':'
                          ? BaseFile.substr(0, (!Name.empty() && (Name[0] == u'\\' || Name[0] == u'/')) ? 2 : 3)
                          : String(u"/");
  const String second = root + Name;
  return GetFileManager()->FileExists(second) ? second : first;
}

bool IsImageFileName(const String& Name) {
  String ext = zcExtractFileExt(Name);
  // Takes the parameters of a web address off the end one at a time: ".jpg?w=1&h=2" becomes
  // ".jpg?w=1" and then ".jpg", which is recognised. Each turn shortens the text, so the loop
  // ends.
  while (!ext.empty()) {
    if (ImageFormatFromExtension(ext) != TImageFormat::Unknown) return true;
    size_t cut = ext.rfind(u'&');
    if (cut == String::npos) cut = ext.rfind(u'?');
    if (cut == String::npos) return false;
    ext.resize(cut);
  }
  return false;
}
