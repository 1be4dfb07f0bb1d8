/*
 * Answers file commands (streams, attributes, deletion, clipboard, showing in the folder) for a
 * name, choosing who serves it by the name's URL scheme. The service looks the scheme up in its
 * map, falls back to the local disk object, and asks the one it chose for the command's interface.
 * Local streams are opened by CreateLocalFileStream, which stacks an optional buffer and an
 * optional range over the file stream. Failures inside the commands, exceptions included, mostly
 * reach the caller as result codes, since the callers may be plugins.
 */
#include "zeph/media/ZEPH.FileManager.FileSystems.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Clipbrd.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Clipboard.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/media/ZEPH.FileManager.Extensions.h"
#include "zeph/media/ZEPH.FileManager.VirtualFiles.h"

namespace {
// A file opened for reading as its folder's listing found it, with the size listed or, when the
// listing did not look it up, the one its opening found. It knows where it stands, so a reader's
// move to where it is already (the buffer's first fill at 0) costs no system call.
class TZEPHListedFileStream : public TZCLFileStream {
  ZCL_CLASS(TZEPHListedFileStream, TZCLFileStream)
 public:
  static TZEPHListedFileStream* Open(const String& AFileName, Word Mode, Int64 ASize) {
    Int64 opened = -1;
    // With a size of 0 or more the opening is not asked for one. With zfmUnsizedListing (-2) it
    // reports the size through opened, which otherwise stays -1 and leaves the look-up to GetSize.
    const Integer handle = zcFileOpen(AFileName, Mode, 0, false, ASize >= 0 ? nullptr : &opened);
    return new TZEPHListedFileStream(AFileName, handle, ASize >= 0 ? ASize : opened);
  }
  using TStream::Read;
  using TStream::Write;
  Int64 GetSize() override {
    // A negative size means not yet known; it is looked up at most once, then kept. Write does not
    // adjust it, which is why CreateLocalFileStream uses this class for read-only opens alone.
    if (FSize < 0) FSize = inherited::GetSize();
    return FSize;
  }
  Integer Read(void* Buffer, Integer Count) override {
    const Integer n = inherited::Read(Buffer, Count);
    FPosition += n;
    return n;
  }
  Integer Write(const void* Buffer, Integer Count) override {
    const Integer n = inherited::Write(Buffer, Count);
    // A negative result must not move the tracked position back.
    FPosition += std::max(n, 0);
    return n;
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    // After reading 4096 bytes from the start, a seek to 4096 from the beginning or by 0 from the
    // current position returns 4096 at once. This holds only while the handle is moved through
    // this object alone; a seek from the end goes to the base class.
    if ((Origin == soBeginning && Offset == FPosition) || (Origin == soCurrent && Offset == 0)) return FPosition;
    FPosition = inherited::Seek(Offset, Origin);
    return FPosition;
  }

 private:
  TZEPHListedFileStream(const String& AFileName, Integer AHandle, Int64 ASize)
      : TZCLFileStream(AHandle, AFileName), FSize(ASize) {}

  Int64 FSize;
  // A newly opened handle stands at 0, so the two agree from the start.
  Int64 FPosition = 0;
};
}  // namespace

// Stream is set only after the whole stack is built, so a failing call leaves it null.
HRESULT CreateLocalFileStream(const String& Name, Cardinal Flags, Int64 Offset, Int64 Size, TStream*& Stream,
                              Int64 KnownSize) {
  Stream = nullptr;
  Word mode = fmOpenRead | fmShareDenyNone;
  // Creating wins over read and write: Flags 3 opens with fmCreate.
  if (Flags & 1)
    mode = fmCreate;
  else if (Flags & 2)
    mode = fmOpenReadWrite | fmShareDenyWrite;
  // Anything short of a full range means the whole file: Offset 100 with Size 0 is no range.
  const bool range = Offset >= 0 && Size >= 1;
  const bool readOnly = mode == (fmOpenRead | fmShareDenyNone);
  // Refused before the opening, so a range asked for together with the create flag cannot empty an
  // existing file.
  if (range && !readOnly) return E_INVALIDARG;
  try {
    // The handler below reads errno; a value left by an earlier call would otherwise be reported
    // as the reason of this failure.
    errno = 0;
    // The default KnownSize of -1 takes the plain stream, and so does any open for writing,
    // whatever size is given.
    const bool listed = (KnownSize >= 0 || KnownSize == zfmUnsizedListing) && readOnly;
    TStream* stream = listed ? TZEPHListedFileStream::Open(Name, mode, KnownSize) : new TZCLFileStream(Name, mode);
    if (Flags & 4) {
      // A reader needs no buffer larger than its file: scanning many small files would
      // otherwise clear 256 KiB for each.
      Integer buffer = 262144;
      // A file of 100 bytes gets 4096, one of 10000 bytes gets 10001, and one of 1 MiB gets the
      // full 262144.
      if (readOnly) buffer = static_cast<Integer>(std::clamp<Int64>(stream->GetSize() + 1, 4096, buffer));
      stream = new TZCLBufferedStream(stream, soOwned, buffer);
    }
    // The range lies over the buffer, not under it. Each layer owns the one below, so freeing the
    // outermost stream frees them all.
    if (range) stream = new TZCLSubStream(stream, Offset, Size, soOwned);
    Stream = stream;
    return S_OK;
  } catch (const Exception&) {
    // An exception that came without a system error has no code to pass on and becomes E_FAIL.
    return errno ? HResultFromOSError(errno) : E_FAIL;
  }
}

// ---- the local disk ---------------------------------------------------------------------------

namespace {
// The delete command of the local disk: never a URL or a part of a container; into the trash.
class TZEPHDefaultFileSystemDelete : public TInterfacedObject, public IZEPHFileSystemCommandDelete {
  ZCL_CLASS(TZEPHDefaultFileSystemDelete, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHFileSystemCommandDelete)
 public:
  HRESULT CanProcess(IZEPHString* Name) override {
    try {
      const String name = PluginStringToStr(Name);
      return !name.empty() && !zcIsURL(name) && !TZEPHFileURI::IsVirtual(name) ? S_OK : E_FAIL;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  HRESULT Process(IZEPHString* Name) override {
    // Checked again here because RunCommand calls Process without asking CanProcess first.
    if (CanProcess(Name) != S_OK) return E_FAIL;
    try {
      return Succeeded(TZCLRecycleBin::Delete(PluginStringToStr(Name))) ? S_OK : E_FAIL;
    } catch (...) {
      return E_FAIL;
    }
  }
};

// Through the DOS form, as the file systems of the platform report times: 2-second steps, 0 when
// the time has no DOS form.
TDateTime DosRounded(TDateTime Value) {
  TDateTime result = 0;
  const Integer dos = DateTimeToFileDate(Value);
  // DOS dates begin in 1980, so an earlier time comes out as 0.
  return dos != 0 && TryFileDateToDateTime(dos, result) ? result : TDateTime(0);
}
}  // namespace

HRESULT TZEPHDefaultFileSystem::QueryInterface(const TGUID& IID, void** Obj) {
  if (IID == IZEPHFileSystemCommandDelete::IID) {
    // Each query makes a new command object. The local pointer keeps it alive until the inner
    // QueryInterface has taken the caller's reference.
    IPtr<IInterface> command(static_cast<IZEPHFileSystemCommandDelete*>(Create<TZEPHDefaultFileSystemDelete>()));
    return command->QueryInterface(IID, Obj);
  }
  if (InterfaceTableQuery<IZEPHFileSystemCommandStreaming, IZEPHFileSystemCommandDropSource,
                          IZEPHFileSystemCommandOpenFileFolder, IZEPHFileSystemCommandFileInfo,
                          IZEPHFileSystemCommandCopyToClipboard>(this, IID, Obj))
    return S_OK;
  return TInterfacedObject::QueryInterface(IID, Obj);
}

HRESULT TZEPHDefaultFileSystem::CreateStream(IZEPHString* Name, Int64 Offset, Int64 Size, Cardinal Flags,
                                             IPtr<IZEPHStream>& Stream) {
  Stream = nullptr;
  try {
    TStream* stream = nullptr;
    const HRESULT result = CreateLocalFileStream(PluginStringToStr(Name), Flags, Offset, Size, stream);
    if (result != S_OK) return result;
    // The second argument is true for a read-only open; the buffering flag 4 does not affect it.
    Stream = IPtr<IZEPHStream>(static_cast<IZEPHStream*>(Create<TZEPHFileStreamAdapterEx>(stream, (Flags & 3) == 0)));
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHDefaultFileSystem::CreateStream(IZEPHString* Name, IPtr<IZEPHStream>& Stream) {
  // No range and no flags: the whole file, read-only and unbuffered.
  return CreateStream(Name, -1, -1, 0, Stream);
}

HRESULT TZEPHDefaultFileSystem::CanProcess(IZEPHString*) { return S_OK; }

HRESULT TZEPHDefaultFileSystem::Process(IZEPHString* Name) {
  try {
    // Extensions are asked from the last in the list to the first, and the first to return S_OK
    // ends the search. An index that no longer yields an item is skipped.
    if (FExtensions)
      for (Integer i = FExtensions->GetCount() - 1; i >= 0; --i) {
        IPtr<IInterface> item;
        IPtr<IZEPHFileSystemCommandOpenFileFolder> command;
        if (FExtensions->TryGetItem(i, item) && Supports(item, command) && command->Process(Name) == S_OK) return S_OK;
      }
    const String name = PluginStringToStr(Name);
    if (name.empty()) return E_FAIL;
    // A URL is opened itself, while a local name is shown in its folder.
    return (zcIsURL(name) ? ShellOpenFileOrURL(name, String()) : ShellShowInFolder(name)) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TZEPHDefaultFileSystem::GetFileAttributes(IZEPHString* Name, TZEPHFileSystemAttributes& Attributes) {
  // Cleared first, so a failed look-up leaves the caller a zeroed record.
  Attributes = TZEPHFileSystemAttributes();
  try {
    TZCLFileData data;
    if (!zcFileGetData(PluginStringToStr(Name), data)) return E_FAIL;
    Attributes.Attributes = data.Attributes;
    Attributes.CreationTime = DosRounded(data.CreationTime);
    Attributes.LastAccessTime = DosRounded(data.LastAccessTime);
    Attributes.LastWriteTime = DosRounded(data.LastWriteTime);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

// The result is S_OK even when the look-up throws; Size is then 0.
HRESULT TZEPHDefaultFileSystem::GetFileSize(IZEPHString* Name, Int64& Size) {
  Size = 0;
  try {
    Size = zcFileSize(PluginStringToStr(Name));
  } catch (...) {
  }
  return S_OK;
}

HRESULT TZEPHDefaultFileSystem::FileExists(IZEPHString* Name) {
  try {
    const String name = PluginStringToStr(Name);
    // A URL counts as existing without being looked up. For a part of a container the container
    // file is what gets tested.
    if (zcIsURL(name)) return S_OK;
    return zcFileExists(TZEPHFileURI::ExtractContainer(name)) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT TZEPHDefaultFileSystem::CopyToClipboard(IZEPHObjectList* Names) {
  // Declared outside the try so that the handler can free it; it stays null when the caller's own
  // list is used.
  TZCLStringList* copy = nullptr;
  try {
    const TZCLStringList* list = nullptr;
    // The program's own adapter lends its list directly, and that list is not freed here. Names
    // from other implementations are copied one by one.
    auto* adapter = Names ? dynamic_cast<TZEPHStringListAdapter*>(Names) : nullptr;
    if (adapter) {
      list = adapter->GetList();
    } else if (Names) {
      copy = Create<TZCLStringList>();
      for (Integer i = 0; i < Names->GetCount(); ++i) {
        void* item = nullptr;
        if (Names->GetObject(i, IIDOf<IZEPHString>(), &item) != S_OK || !item) continue;
        // GetObject hands over a reference, so it is adopted without counting another. Items that
        // give no string are skipped above.
        IPtr<IZEPHString> text = IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(item));
        copy->Add(PluginStringToStr(text.get()));
      }
      list = copy;
    }
    HRESULT result = E_FAIL;
    if (list && list->GetCount() > 0) {
      // The first name decides for the whole list: if it is a URL, all names go as text, otherwise
      // all go as files.
      if (zcIsURL(list->GetStrings(0)))
        Clipboard()->SetAsText(list->GetText());
      else
        ClipboardSetFiles(list);
      result = S_OK;
    }
    Free(copy);
    return result;
  } catch (...) {
    Free(copy);
    return E_UNEXPECTED;
  }
}

// ---- "content" -----------------------------------------------------------------------------------

IPtr<IInterface> TZEPHContentFileSystem::DoGetValueAsObject(Integer PropertyID) {
  // Property 1 is what RegisterExtension reads to learn the scheme.
  if (PropertyID == 1) return IPtr<IInterface>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(u"content")));
  return inherited::DoGetValueAsObject(PropertyID);
}

TZEPHServiceFileSystems::TZEPHServiceFileSystems(TZCLThreadListOf<IPtr<IInterface>>* Extensions)
    : FDefault(static_cast<IZEPHFileSystemCommandStreaming*>(Create<TZEPHDefaultFileSystem>(Extensions))) {
  IPtr<IZEPHExtensionFileSystem> content(Create<TZEPHContentFileSystem>());
  // Registered at construction, before any plugin can be, so a later extension offering "content"
  // does not displace it.
  RegisterExtension(content.get());
}

void TZEPHServiceFileSystems::RegisterExtension(IInterface* Extension) {
  try {
    IPtr<IZEPHExtensionFileSystem> fileSystem;
    if (!Supports(Extension, fileSystem)) return;
    void* value = nullptr;
    if (Failed(fileSystem->GetValueAsObject(1, IIDOf<IZEPHString>(), &value)) || !value) return;
    IPtr<IZEPHString> scheme = IPtr<IZEPHString>::Adopt(static_cast<IZEPHString*>(value));
    const String text = PluginStringToStr(scheme.get());
    // try_emplace leaves an existing entry alone, which is what keeps the first registration of a
    // scheme.
    if (!text.empty()) FSchemes.try_emplace(text, IPtr<IInterface>(Extension));
  } catch (const Exception&) {
    // A file system whose scheme cannot be read stays out.
  }
}

void TZEPHServiceFileSystems::UnregisterExtension(IInterface* Extension) {
  for (auto it = FSchemes.begin(); it != FSchemes.end();) {
    // Matched by pointer, so Extension must be the same interface pointer that was registered.
    // erase returns the next entry, which keeps the loop valid.
    if (it->second.get() == Extension)
      it = FSchemes.erase(it);
    else
      ++it;
  }
}

bool TZEPHServiceFileSystems::IsSchemeRegistered(const String& Scheme) const {
  return !Scheme.empty() && FSchemes.count(Scheme) != 0;
}

HRESULT TZEPHServiceFileSystems::Get(const String& Name, const TGUID& IID, void** Obj) const {
  if (Obj) *Obj = nullptr;
  const String scheme = zcExtractURLScheme(Name);
  const auto it = scheme.empty() ? FSchemes.end() : FSchemes.find(scheme);
  // A plain path has no scheme and goes to the local disk, as does a URL whose scheme is not in
  // the map.
  const IPtr<IInterface>& fileSystem = it == FSchemes.end() ? FDefault : it->second;
  return fileSystem->QueryInterface(IID, Obj) == S_OK ? S_OK : E_NOINTERFACE;
}

HRESULT TZEPHServiceFileSystems::GetDefault(const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  return FDefault->QueryInterface(IID, Obj) == S_OK ? S_OK : E_NOINTERFACE;
}

bool TZEPHServiceFileSystems::SupportsDropSource(const String& Scheme) const {
  // Unlike Get there is no fallback here: an unregistered scheme gives false although the local
  // disk has the command.
  if (!IsSchemeRegistered(Scheme)) return false;
  const auto it = FSchemes.find(Scheme);
  return it != FSchemes.end() && Supports<IZEPHFileSystemCommandDropSource>(it->second);
}

bool TZEPHServiceFileSystems::RunCommand(const TGUID& IID, const String& Name) const {
  try {
    const IPtr<IZEPHString> name(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(Name)));
    void* obj = nullptr;
    // The untyped pointer from Get must be cast to exactly the interface asked for, hence one
    // branch per command. Adopt takes over the reference Get returned; any other IID gives false.
    if (IID == IZEPHFileSystemCommandDelete::IID) {
      if (Get(Name, IID, &obj) != S_OK) return false;
      auto command = IPtr<IZEPHFileSystemCommandDelete>::Adopt(static_cast<IZEPHFileSystemCommandDelete*>(obj));
      return command->Process(name.get()) == S_OK;
    }
    if (IID == IZEPHFileSystemCommandOpenFileFolder::IID) {
      if (Get(Name, IID, &obj) != S_OK) return false;
      auto command =
          IPtr<IZEPHFileSystemCommandOpenFileFolder>::Adopt(static_cast<IZEPHFileSystemCommandOpenFileFolder*>(obj));
      return command->Process(name.get()) == S_OK;
    }
  } catch (...) {
  }
  return false;
}

HRESULT TZEPHServiceFileSystems::Get(IZEPHString* Name, const TGUID& IID, void** Obj) {
  try {
    return Get(PluginStringToStr(Name), IID, Obj);
  } catch (...) {
    // The conversion of the name may throw before the other Get has cleared Obj.
    if (Obj) *Obj = nullptr;
    return E_UNEXPECTED;
  }
}
