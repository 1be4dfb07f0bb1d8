/*
 * Loads the tags of a media file, merges them into one record, writes them back and picks the
 * container class that can read a given stream. A search creates a candidate container, which
 * rewinds the stream and lets its format's DoLoad read it; only a loaded candidate is kept. After
 * a successful load the container hands its stream information, name and size to its tags, and
 * GetInfo later merges those tags into a single record. The manager's class list and extension
 * lists are shared by registration and search and must stay in step.
 */
#include "zeph/media/ZTL.Core.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"

// The cut comes first, then the trim inside what is left. For two spaces, "AB", a zero and "x",
// the zero at index 4 sets end to 4, first moves to 2, and the result is "AB". Text of nothing but
// blanks gives an empty string.
String CleanValue(const String& Text) {
  size_t end = Text.size();
  for (size_t i = 0; i < Text.size(); ++i) {
    const Char c = Text[i];
    if (c < 32 && c != 9 && c != 10 && c != 13) {
      end = i;
      break;
    }
  }
  size_t first = 0;
  while (first < end && Text[first] <= 32) ++first;
  while (end > first && Text[end - 1] <= 32) --end;
  if (first == 0 && end == Text.size()) return Text;
  return Text.substr(first, end - first);
}

String NormalizeLines(const String& Text, bool TrimLines) {
  TZCLStringList lines;
  lines.SetText(Text);
  if (TrimLines) lines.TrimAll();
  return lines.GetText();
}

// ---- TZTLTag ---------------------------------------------------------------------------------------

void RegisterTagProperties() { RegisterPropertiesLazily<TZTLTag>(); }

void TZTLTag::DeclareProperties(TClassDeclaration<TZTLTag>& D) {
  D.Property(u"DeleteTagOnSave", &TZTLTag::GetDeleteTagOnSave, &TZTLTag::SetDeleteTagOnSave);
}

// The size is taken over only from another tag; any other record has none, so the present value
// stays.
void TZTLTag::DoAssign(const TZBLCustomFileInfo* Source) {
  inherited::DoAssign(Source);
  if (const auto* tag = dynamic_cast<const TZTLTag*>(Source)) FSize = tag->FSize;
}

bool TZTLTag::HasAlbumArt() const {
  const IPtr<IZCLDataContainer>& art = GetAlbumArt();
  return art && art->GetDataSize() > 0;
}

// ---- TZTLTagsContainer -----------------------------------------------------------------------------

TZTLTagsContainer::TZTLTagsContainer() : FChapters(::Create<TZBLChapters>()) {}

TZTLTagsContainer::~TZTLTagsContainer() = default;

TZTLTagsContainer* TZTLTagsContainer::Create(TZTLTagsContainerClass Class, const String& FileName, void* Data) {
  // The holder destroys the half-built container if loading raises. Name and data are set before
  // the load because DoLoad may ask for them and UpdateTags passes the name on.
  TObjectHolder<TZTLTagsContainer> c(Class->Create<TZTLTagsContainer>());
  c->SetFileName(FileName);
  c->FData = Data;
  if (!Class->Capabilities().Contains(tccVirtual)) c->LoadFromFile(FileName);
  return c.Release();
}

TZTLTagsContainer* TZTLTagsContainer::Create(TZTLTagsContainerClass Class, TStream* Stream, void* Data) {
  TObjectHolder<TZTLTagsContainer> c(Class->Create<TZTLTagsContainer>());
  c->FData = Data;
  // LoadFromStream does not set the size, so it must be known here before UpdateTags copies it
  // into the tags.
  c->FFileSize = Stream->GetSize();
  if (!Class->Capabilities().Contains(tccVirtual)) c->LoadFromStream(Stream);
  return c.Release();
}

bool TZTLTagsContainer::DoLoad(TStream*) { return false; }

bool TZTLTagsContainer::DoSave(TStream*) { return false; }

void TZTLTagsContainer::LoadFromFile(const String& FileName) {
  if (zcIsURL(FileName)) return;
  // Reads of a buffer's size or more (pictures) bypass the buffer.
  TZCLBufferedFileStream stream(FileName, fmOpenRead | fmShareDenyNone, 262144);
  FFileSize = stream.GetSize();
  LoadFromStream(&stream);
}

void TZTLTagsContainer::LoadFromStream(TStream* Stream) {
  if (GetContainerClass()->Capabilities().Contains(tccVirtual)) throw EInvalidOperation(ClassName());
  // Find tries several classes on the same stream, and each attempt leaves the position wherever
  // it stopped.
  Stream->SetPosition(0);
  FLoaded = DoLoad(Stream);
  if (FLoaded) UpdateTags();
}

void TZTLTagsContainer::Save() {
  if (GetContainerClass()->Capabilities().Contains(tccVirtual)) throw EZTLError(u"Cannot modify virtual container");
  // A read-only file is written too, and stays writable. A file its owner may write already is
  // left alone: clearing its attributes would change nothing but cost a metadata write.
  struct stat info;
  // A failed stat or anything but a regular file counts as not writable, so the attributes are
  // cleared in those cases too.
  const bool ownerWritable =
      ::stat(StringToUTF8(FFileName).c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
  if (!ownerWritable) zcFileSetAttr(FFileName, 0);
  TFileStream stream(FFileName, fmOpenReadWrite | fmShareExclusive);
  if (!DoSave(&stream)) throw EZTLError(u"Something goes wrong while saving the file");
  // Writing tags can change the file's length, so the size is read again; when DoSave fails the
  // old value stays.
  FFileSize = stream.GetSize();
}

String TZTLTagsContainer::GetFileFormat() const {
  String ext = zcExtractFileExt(FFileName);
  if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
  return zcUpperCase(ext);
}

void TZTLTagsContainer::GetInfo(TZBLFileInfo* Info) const {
  Info->BeginUpdate();
  Info->Clear();
  Info->SetFileName(FFileName);
  Info->SetFileSize(FFileSize);
  Info->SetStreamInfo(FStreamInfo);
  // Tags without limited values are merged in the first pass, the limited ones in the second, so a
  // full title is in place before a shortened one is offered. Within a pass the order is that of
  // AddTag.
  for (bool limited : {false, true})
    for (const auto& tag : FTags)
      if (tag->HasLimitedValues() == limited) Info->Merge(tag.Get(), true);
  Info->EndUpdate();
}

void TZTLTagsContainer::SetFileName(const String& Value) {
  FFileName = Value;
  for (const auto& tag : FTags) tag->SetFileName(Value);
}

TZBLFileInfo* TZTLTagsContainer::GetFileInfo() const {
  TObjectHolder<TZBLFileInfo> info(::Create<TZBLFileInfo>());
  GetInfo(info.Get());
  return info.Release();
}

void TZTLTagsContainer::UpdateTags() {
  for (const auto& tag : FTags) {
    tag->SetStreamInfo(FStreamInfo);
    tag->SetFileName(FFileName);
    tag->SetFileSize(FFileSize);
  }
}

// ---- TZTLTagsManager -------------------------------------------------------------------------------

TZTLTagsManager::TZTLTagsManager() : FTagTypes(Create<TZCLStringList>()) {}

TZTLTagsManager::~TZTLTagsManager() { Free(FTagTypes); }

void TZTLTagsManager::Register(TZTLTagsContainerClass Class) {
  // FClasses and FClassExts share their indexes: Find matches the masks at i and then tries the
  // class at i.
  FClasses.push_back(Class);
  FClassExts.push_back(Class->SupportedExts());
  FAnyClassExts += FClassExts.back();
}

void TZTLTagsManager::Unregister(TZTLTagsContainerClass Class) {
  FAnyClassExts.clear();
  // Walking backwards keeps the indexes still to be visited valid after an erase, and removes a
  // class registered more than once completely.
  for (size_t i = FClasses.size(); i-- > 0;)
    if (FClasses[i] == Class) {
      FClasses.erase(FClasses.begin() + static_cast<std::ptrdiff_t>(i));
      FClassExts.erase(FClassExts.begin() + static_cast<std::ptrdiff_t>(i));
    }
  for (const String& exts : FClassExts) FAnyClassExts += exts;
}

void TZTLTagsManager::RegisterTagName(const String& Name) {
  if (FTagTypes->IndexOf(Name) >= 0) return;
  FTagTypes->Add(Name);
  FTagTypes->SortLogical();
}

bool TZTLTagsManager::Find(TStream* Stream, TZTLTagsContainer*& Container, void* Data, const String& FileName,
                           bool AllowAny) const {
  Container = nullptr;
  auto attempt = [&](TZTLTagsContainerClass Class) {
    try {
      // A candidate that did not load is destroyed by the holder on return, so Container stays nil
      // until one succeeds.
      TObjectHolder<TZTLTagsContainer> c(TZTLTagsContainer::Create(Class, Stream, Data));
      if (!c->GetLoaded()) return false;
      Container = c.Release();
      return true;
    } catch (...) {
      return false;  // a damaged file for this class; the next one may read it
    }
  };
  auto byExt = [&](const String& Ext) {
    // Every class's masks in one text: a name no class claims is told by one search. It holds
    // each class's masks whole, so it finds whatever one of them finds.
    if (Ext.empty() || !zcIsFileExtInList(FAnyClassExts, Ext)) return false;
    for (size_t i = 0; i < FClasses.size(); ++i)
      if (zcIsFileExtInList(FClassExts[i], Ext) && attempt(FClasses[i])) return true;
    return false;
  };
  // A bare extension (".flac") names the format too.
  const String name = !FileName.empty() && FileName[0] == u'.' ? u"x" + FileName : FileName;
  // The longer extension goes first because it is the more specific; if no class reads the stream
  // by it, the last extension alone is tried.
  if (zcHasDoubleFileExt(name) && byExt(zcExtractFileExt(name, true))) return true;
  if (byExt(zcExtractFileExt(name))) return true;
  // Every class reads from the start; its head, read once, rules out most classes at no cost.
  Byte head[TZTLTagsContainer::SignatureSize];
  // -1 means the head has not been read yet. An empty stream gives 0, which counts as read, so it
  // is not read again for the next class.
  Integer headSize = -1;
  auto mayHold = [&](TZTLTagsContainerClass Class) {
    if (headSize < 0) {
      try {
        Stream->SetPosition(0);
        headSize = std::max(Stream->Read(head, sizeof head), 0);
      } catch (...) {
        // headSize is still -1 here, so the next class tries the read anew.
        return true;  // the class's own reading decides
      }
    }
    return Class->MayHold(head, headSize);
  };
  for (TZTLTagsContainerClass c : FClasses)
    if (c->Capabilities().Contains(tccProbeByContent) && mayHold(c) && attempt(c)) return true;
  for (TZTLTagsContainerClass c : FClasses)
    if (c->Capabilities().Contains(tccVirtual) && attempt(c)) return true;
  // Classes that do not probe are otherwise reached only through their extension, so they are
  // tried blindly only when there is no name to go by.
  if (AllowAny && FileName.empty())
    for (TZTLTagsContainerClass c : FClasses)
      if (!c->Capabilities().Contains(tccProbeByContent) && attempt(c)) return true;
  return false;
}

TZTLTagsManager* GetTagsManager() {
  // The static local runs this lambda once, even when several threads ask for the manager first.
  static TZTLTagsManager* manager = [] {
    auto* m = new TZTLTagsManager();
    for (const char16_t* name : {u"ID3v1", u"APE", u"ID3v2", u"Vorbis", u"WMA", u"M4A"}) m->RegisterTagName(name);
    return m;
  }();
  return manager;
}
