/*
 * Reads tags from files and streams into file-information records and lets plugins edit them.
 * Reading goes from a stream and an extension to a tags container found by the tags manager, and
 * from there into the record. For editing, OpenFileTags gives an editor that keeps container and
 * stream together until SaveTags writes them, while OpenSingleTag gives a detached tag of one
 * format and closes the stream. The editor's methods that return a result code, and the property
 * access check of its tags, refuse calls from outside the main thread. Initialization installs the
 * reader in the file manager and registers the service with the core.
 */
#include "zeph/media/ZEPH.FileManager.Services.Tags.h"

#include <cerrno>
#include <memory>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/media/ZTL.Core.h"
#include "zeph/media/ZTL.FileFormats.FLAC.h"
#include "zeph/media/ZTL.FileFormats.M4A.h"
#include "zeph/media/ZTL.FileFormats.WMA.h"
#include "zeph/media/ZTL.Ogg.Opus.h"
#include "zeph/media/ZTL.Ogg.Vorbis.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

namespace {

// The container of the stream, or none.
TObjectHolder<TZTLTagsContainer> FindContainer(TStream* Stream, const String& Extension) {
  TZTLTagsContainer* container = nullptr;
  // Find hands over a raw container; the holder returned below frees it when the caller is done.
  if (!GetTagsManager()->Find(Stream, container, nullptr, Extension, false)) return {};
  return TObjectHolder<TZTLTagsContainer>(container);
}

// A full record is filled directly. Another kind, such as a playlist entry's, is assigned from a
// temporary full record that is freed on return.
void FillRecord(const TZTLTagsContainer& Container, TZBLCustomFileInfo* Info) {
  if (auto* full = dynamic_cast<TZBLFileInfo*>(Info)) {
    Container.GetInfo(full);
    return;
  }
  TObjectHolder<TZBLFileInfo> merged(Container.GetFileInfo());
  Info->Assign(merged.Get());
}

}  // namespace

// The name itself decides whether a double extension is taken as one.
String FileExtension(const String& Name) { return zcExtractFileExt(Name, zcHasDoubleFileExt(Name)); }

// Has the form of the file manager's tag reader and is installed as such at initialization. A
// stream without a known container and one that raises an Exception while being read both give
// false.
bool ReadTagsIntoRecord(TStream* Stream, const String& FileName, TZBLCustomFileInfo* Info) {
  if (!Stream || !Info) return false;
  try {
    TObjectHolder<TZTLTagsContainer> container = FindContainer(Stream, FileExtension(FileName));
    if (!container) return false;
    FillRecord(*container, Info);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

HRESULT FillFileInfo(TStream* Stream, const String& Extension, IZEPHFileInfo* Info) {
  IPtr<IZEPHFileInfoInternal> internal;
  // Info must be one of the program's objects, because the values are written into the record
  // behind its internal interface.
  if (!Stream || !Info || !Supports(Info, internal) || !internal->GetRecord()) return E_INVALIDARG;
  try {
    TObjectHolder<TZTLTagsContainer> container = FindContainer(Stream, Extension);
    if (!container) return E_FAIL;
    FillRecord(*container, internal->GetRecord());
    // Chapters are passed on only when the object was created with a chapter list beside its
    // record; otherwise they are skipped without an error.
    if (auto* chapters = dynamic_cast<TZBLChapters*>(internal->GetAccompanyingObject()))
      chapters->Assign(container->GetChapters());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT ReadFileInfoFromFile(IZEPHString* FileName, IZEPHFileInfo* Info) {
  try {
    const String name = PluginStringToStr(FileName);
    TStream* stream = nullptr;
    if (Failed(GetFileManager()->CreateStream(name, zfsBuffered, -1, -1, stream)) || !stream) return E_FAIL;
    // The stream is needed only while the record is filled; the holder closes it on every way out.
    TObjectHolder<TStream> owner(stream);
    return FillFileInfo(stream, FileExtension(name), Info);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT ReadFileInfoFromStream(IZEPHStream* Stream, IZEPHFileInfo* Info) {
  if (!Stream) return E_INVALIDARG;
  try {
    String extension;
    IPtr<IZEPHFileStream> file;
    IPtr<IZEPHString> name;
    // Only a stream that can tell its file name supplies an extension. For others it stays empty
    // and the container is searched for without one.
    if (Supports(Stream, file) && Succeeded(file->GetFileName(name)))
      extension = FileExtension(PluginStringToStr(name.get()));
    // The wrapper lives on the stack for this one call, so nothing that outlasts the call may keep
    // a pointer to it.
    TZEPHStreamWrapper wrapper(Stream);
    return FillFileInfo(&wrapper, extension, Info);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// ---- tag editing for plugins ------------------------------------------------------------------

namespace {

// A plugin stream is wrapped; a file name is opened for reading and writing, others may read.
// Without a stream the code says why: E_INVALIDARG for a source of another kind, the system's
// error for a file that does not open.
HRESULT OpenSource(IInterface* Source, TObjectHolder<TStream>& Stream) {
  Stream.Reset();
  IPtr<IZEPHStream> plugin;
  if (Source && Supports(Source, plugin)) {
    Stream.Reset(Create<TZEPHStreamWrapper>(plugin.get()));
    return S_OK;
  }
  String name;
  if (!Source || !TryPluginStringToStr(Source, name)) return E_INVALIDARG;
  // Cleared so that an error left by an earlier call is not taken for the reason of this failure.
  errno = 0;
  try {
    Stream.Reset(Create<TZCLFileStream>(name, fmOpenReadWrite | fmShareDenyWrite));
    return S_OK;
  } catch (const Exception&) {
    const int error = errno;
    // The error number goes into the low 16 bits of a failure code: 2 gives 0x80070002. If no
    // number was set, the answer is E_FAIL.
    return error ? static_cast<HRESULT>(0x80070000u | (static_cast<Cardinal>(error) & 0xFFFF)) : E_FAIL;
  }
}

// The new object is held during the query. If it lacks the interface, dropping the keeper releases
// it; on success the caller's reference keeps it alive.
HRESULT QueryResult(IInterface* Object, const TGUID& IID, void** Obj) {
  IPtr<IInterface> keeper(Object);
  return Object->QueryInterface(IID, Obj);
}

// Data that was read, or a tag whose values are set.
bool Present(const TZTLTag* Tag) { return Tag && (Tag->GetSize() != 0 || !Tag->IsEmpty()); }

// A plain copy of the first tag of the container class on the stream, or none.
TObjectHolder<TZTLTag> FirstTagOf(TZTLTagsContainerClass Class, TStream* Stream) {
  // The tag belongs to this container, which is freed on return, so the caller gets a copy of the
  // values.
  TObjectHolder<TZTLTagsContainer> container(TZTLTagsContainer::Create(Class, Stream, nullptr));
  if (container->GetTagCount() < 1 || !Present(container->GetTag(0))) return {};
  TObjectHolder<TZTLTag> copy(Create<TZTLTag>());
  copy->Assign(container->GetTag(0));
  return copy;
}

// The numbers are those of TagFormatNumber. Formats 1 to 3 are read by their tag class directly
// and may come back empty, which the caller checks; 4 to 6 are reached through the container of
// their file format.
TObjectHolder<TZTLTag> ReadSingleTag(Integer TagID, TStream* Stream) {
  switch (TagID) {
    case 1:
      return TObjectHolder<TZTLTag>(Create<TZTLTagAPEv2>(Stream));
    case 2:
      return TObjectHolder<TZTLTag>(Create<TZTLTagID3v1>(Stream));
    case 3:
      return TObjectHolder<TZTLTag>(Create<TZTLTagID3v2>(Stream));
    case 4:
      return FirstTagOf(TZTLTagsContainerM4A::StaticClass(), Stream);
    case 5:
      // Vorbis tags are tried in three kinds of container, in this order, and the first one that
      // yields a tag with content wins.
      for (TZTLTagsContainerClass c : {static_cast<TZTLTagsContainerClass>(TZTLTagsContainerOggVorbis::StaticClass()),
                                       static_cast<TZTLTagsContainerClass>(TZTLTagsContainerFLAC::StaticClass()),
                                       static_cast<TZTLTagsContainerClass>(TZTLTagsContainerOpus::StaticClass())}) {
        try {
          if (auto tag = FirstTagOf(c, Stream)) return tag;
        } catch (const Exception&) {
          // Another format; the next class may read it.
        }
      }
      return {};
    case 6:
      return FirstTagOf(TZTLTagsContainerWMA::StaticClass(), Stream);
    default:
      return {};
  }
}

}  // namespace

// The position in the table is the format's number: "APE" gives 1 and "WMA" gives 6. An unknown
// type gives 0, so the order must stay in step with ReadSingleTag.
Integer TagFormatNumber(const String& TagType) {
  static const StringView Types[] = {u"", u"APE", u"ID3v1", u"ID3v2", u"M4A", u"Vorbis", u"WMA"};
  for (Integer i = 0; i < static_cast<Integer>(std::size(Types)); ++i)
    if (zcSameText(TagType, Types[i])) return i;
  return 0;
}

HRESULT TZEPHServiceTagsLibrary::OpenFileTags(IInterface* Source, const TGUID& IID, void** Obj) {
  // Cleared first, so the caller finds a null pointer after a failure at any later step.
  if (Obj) *Obj = nullptr;
  try {
    TObjectHolder<TStream> stream;
    const HRESULT opened = OpenSource(Source, stream);
    // OpenSource leaves the holder empty on failure, and its code then tells the caller why.
    if (!stream) return opened;
    String name;
    // Only a stream with a file name gives an extension; otherwise the search runs with an empty
    // one.
    const String extension = TZCLFileStream::GetFileName(stream.Get(), name) ? zcExtractFileExt(name) : String();
    TZTLTagsContainer* found = nullptr;
    if (!GetTagsManager()->Find(stream.Get(), found, nullptr, extension, true)) return E_FAIL;
    TObjectHolder<TZTLTagsContainer> container(found);
    // Both objects pass to the editor, because saving later needs the same stream still open.
    auto* editor = Create<TZEPHFileTagEditorAdapter>(container.Release(), stream.Release());
    return QueryResult(static_cast<IZEPHFileTagEditor*>(editor), IID, Obj);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHServiceTagsLibrary::OpenSingleTag(IInterface* Source, Integer TagID, const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  try {
    TObjectHolder<TStream> stream;
    const HRESULT opened = OpenSource(Source, stream);
    if (!stream) return opened;
    // Checked after opening, so a source that cannot be opened is reported before a wrong number.
    if (TagID < 1 || TagID > 6) return E_INVALIDARG;
    TObjectHolder<TZTLTag> tag = ReadSingleTag(TagID, stream.Get());
    // The tag has been read or copied by now, so the file can be closed before the plugin gets its
    // object.
    stream.Reset();
    // Covers both a missing tag and one that was read but holds nothing.
    if (!Present(tag.Get())) return E_FAIL;
    auto* info = Create<TZEPHFileInfoAdapter>(tag.Release(), true);
    return QueryResult(static_cast<IZEPHFileInfo*>(info), IID, Obj);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Takes ownership of both; they stay together for as long as the editor exists.
TZEPHFileTagEditorAdapter::TZEPHFileTagEditorAdapter(TZTLTagsContainer* AContainer, TStream* AStream)
    : FContainer(AContainer), FStream(AStream) {}

TZEPHFileTagEditorAdapter::~TZEPHFileTagEditorAdapter() = default;

// Each call builds a new record that the returned object owns. Changes to it reach the tags only
// when it is passed to AssignToAllTags.
HRESULT TZEPHFileTagEditorAdapter::GetMergedInfo(IPtr<IZEPHFileInfo>& Info) {
  Info = nullptr;
  if (!IsMainThread()) return E_ACCESSDENIED;
  try {
    Info =
        IPtr<IZEPHFileInfo>(static_cast<IZEPHFileInfo*>(Create<TZEPHFileInfoAdapter>(FContainer->GetFileInfo(), true)));
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileTagEditorAdapter::GetTagObject(Integer Index, const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  if (!IsMainThread()) return E_ACCESSDENIED;
  if (Index < 0 || Index >= FContainer->GetTagCount()) return E_INVALIDARG;
  try {
    // The adapter works on the container's own tag, so values set through it are part of the next
    // SaveTags. The tag still belongs to the container and lives no longer than the editor.
    auto* tag = Create<TZEPHFileTagAdapter>(FContainer->GetTag(Index));
    return QueryResult(static_cast<IZEPHFileTag*>(tag), IID, Obj);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

Integer TZEPHFileTagEditorAdapter::GetTagCount() { return FContainer->GetTagCount(); }

HRESULT TZEPHFileTagEditorAdapter::AssignToAllTags(IZEPHFileInfo* Info) {
  if (!IsMainThread()) return E_ACCESSDENIED;
  IPtr<IZEPHFileInfoInternal> internal;
  // A foreign object is refused, since its record cannot be reached.
  if (!Info || !Supports(Info, internal) || !internal->GetRecord()) return E_HANDLE;
  try {
    // Changes the tags in memory only; the file is written by SaveTags.
    for (Integer i = 0; i < FContainer->GetTagCount(); ++i) FContainer->GetTag(i)->Assign(internal->GetRecord());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileTagEditorAdapter::SaveTags() {
  if (!IsMainThread()) return E_ACCESSDENIED;
  try {
    // Finding the container, or an earlier save, may have left the position anywhere, so writing
    // is set to begin from the start of the stream.
    FStream->SetPosition(0);
    return FContainer->SaveToStream(FStream.Get()) ? S_OK : E_FAIL;
  } catch (...) {
    return E_FAIL;  // a write error: the file may be read-only or the medium full
  }
}

// The tag serves as the record of the base class and is not owned. FTag is the same object, kept
// under its own type to reach the members that only a tag has.
TZEPHFileTagAdapter::TZEPHFileTagAdapter(TZTLTag* ATag) : TZEPHFileInfoAdapter(ATag, false), FTag(ATag) {}

Integer TZEPHFileTagAdapter::GetTagID() const { return TagFormatNumber(FTag->GetTagType()); }

// The thread is checked before the base class's own conditions, so a call from another thread gets
// E_ACCESSDENIED whatever those would say.
bool TZEPHFileTagAdapter::CheckAccess(HRESULT& Result) {
  if (!IsMainThread()) {
    Result = E_ACCESSDENIED;
    return false;
  }
  return TZEPHFileInfoAdapter::CheckAccess(Result);
}

// 101 and 102 exist only for tags; the base class handles the others.
void TZEPHFileTagAdapter::DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) {
  if (PropertyID == 101)
    Value = Variant(GetTagID());
  else if (PropertyID == 102)
    Value = Variant(FTag->GetDeleteTagOnSave());
  else
    TZEPHFileInfoAdapter::DoGetValueAsVariant(PropertyID, Value, Result);
}

void TZEPHFileTagAdapter::DoSetValueAsVariant(Integer PropertyID, const Variant& Value, HRESULT& Result) {
  if (PropertyID == 101)
    Result = E_ACCESSDENIED;  // read-only
  else if (PropertyID == 102)
    FTag->SetDeleteTagOnSave(Value.AsBoolean());
  else
    TZEPHFileInfoAdapter::DoSetValueAsVariant(PropertyID, Value, Result);
}

void RegisterTagServicesWithCore() {
  // Without a core there is nobody to offer the service to, and tag reading still works.
  TZEPHCore* core = TZEPHCore::InstanceIfExists();
  if (!core) return;
  IPtr<IZEPHServiceFileTagEditor> service(Create<TZEPHServiceTagsLibrary>());
  core->RegisterService(service.get());
}

void detail::FileManagerTagsInitialization() {
  TZEPHFileManager::SetTagReader(ReadTagsIntoRecord);
  RegisterTagServicesWithCore();
}

void detail::FileManagerTagsFinalization() {
  // Removed only while it is still the installed one, so a reader set by someone else in the
  // meantime is kept.
  if (TZEPHFileManager::GetTagReader() == ReadTagsIntoRecord) TZEPHFileManager::SetTagReader(nullptr);
}
