/*
 * Holds a skin in memory as descriptive details plus a sorted set of named files, and moves it
 * between streams, package files and typed objects such as images, XML documents and fonts.
 * Loading reads a five-byte signature, looks up the registered format with it and lets that format
 * fill the skin; converters can then raise its version step by step. The resource set turns its
 * files into objects and back, and keeps some parsed documents for reuse. The format and converter
 * lists and the folder overrides are global, so formats have to be registered before anything is
 * loaded.
 */
#include "zse/engine/ZSE.Skins.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "os/OS.Fonts.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zse/engine/ZSE.Skins.Utils.h"

namespace {
// Indexed by the kind's number in both directions, so the entries must stay in the order of the
// kinds.
const char16_t* const GKindExt[] = {u"", u".img", u".imgset", u".xml", u".ttf", u".bmp", u".lng", u".script", u".txt"};

TZSESkinFormatList* GFormats = nullptr;
TZSESkinConverterList* GConverters = nullptr;
// Empty means that the default folder under the program's own folder is used; otherwise the path
// ends with a delimiter.
String GUserFolder, GProgramFolder;
// Guards the parses the resource sets keep (rarely any, and briefly).
std::mutex GParsedLock;

// Holds a container's stream for the length of a scope.
class TContainerLock {
 public:
  // Keeps a plain pointer, so whoever makes the lock must hold the container alive for at least as
  // long.
  explicit TContainerLock(IZCLStreamContainer* AContainer)
      : FContainer(AContainer), FStream(AContainer->LockStream()) {}
  ~TContainerLock() { FContainer->UnlockStream(); }
  TStream* Stream() const { return FStream; }

 private:
  IZCLStreamContainer* FContainer;
  TStream* FStream;
};

// Reads a file that was found; false when it has no data. Any callable: an image read calls
// its reader directly, not through a std::function made for it.
template <class TReader>
bool ReadFile(TZSESkinFile* File, const TReader& Reader) {
  // A file without a container is reported as not read, and the reader is not called.
  if (!File->GetData()) return false;
  // The container may be shared with another skin: hold a reference while it is read.
  const IPtr<IZCLStreamContainer> data = File->GetData();
  TContainerLock lock(data.get());
  Reader(lock.Stream());
  return true;
}

IPtr<IZCLStreamContainer> NewContainer(const TZSESkinFileWriter& Writer) {
  return IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(std::function<void(TStream*)>(Writer)));
}

// Spaces and control characters count as blank, and so does a text of no characters.
bool IsBlank(StringView Text) {
  return std::all_of(Text.begin(), Text.end(), [](Char c) { return c <= u' '; });
}

// The locale's order ignoring case. Names that the collation holds equal although they differ
// in more than case (ignorable characters) are told apart by their upper-case forms, so that two
// such files never collapse into one.
Integer CompareNames(StringView A, StringView B) {
  if (A == B) return 0;  // the usual end of a look-up, without the collation
  const Integer c = zcCompareStrings(A, B, true);
  if (c != 0) return c;
  const String a = zcUpperCase(A), b = zcUpperCase(B);
  return a == b ? 0 : a < b ? -1 : 1;
}

// Touches A to Z alone, so the result does not depend on the locale's case rules.
String LowerAscii(String Text) {
  for (Char& c : Text)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  return Text;
}
}  // namespace

// ---- errors ------------------------------------------------------------------------------------

void RaiseStreamCorrupted() { throw EZSEStreamCorrupted(u"Binary stream has been corrupted"); }
void RaiseUnsupportedCompression() { throw EZSEUnsupportedCompression(u"Unsupported compression is used"); }
void RaiseUnsupportedVersion(Integer Version) {
  // Versions are kept as major times 100 plus minor: 312 is shown as v3.12.
  throw EZSEUnsupportedVersion(u"Unsupported skin version. v%d.%d are required to use it",
                               {Version / 100, Version % 100});
}

// ---- identities --------------------------------------------------------------------------------

TZSESkinSignature TZSESkinSignature::Make(const char (&Text)[5], Byte AVersion) {
  TZSESkinSignature result;
  // The array type forces a literal of exactly four characters; its fifth element, the closing
  // zero, is not copied.
  for (int i = 0; i < 4; ++i) result.Signature[i] = static_cast<Byte>(Text[i]);
  result.Version = AVersion;
  return result;
}

// The version takes part, so the same four letters with another version name a different format.
bool operator==(const TZSESkinSignature& A, const TZSESkinSignature& B) {
  return std::equal(A.Signature, A.Signature + 4, B.Signature) && A.Version == B.Version;
}

String TZSESkinSignature::ToString() const {
  const String text = TEncoding::GetANSI()->GetString(TBytes(Signature, Signature + 4));
  return Format(u"%s v%d", {text, Integer(Version)});
}

// ---- files -------------------------------------------------------------------------------------

String SkinFileKindToExt(TZSESkinFileKind Kind) { return Kind <= sfkLast ? String(GKindExt[Kind]) : String(); }

TZSESkinFileKind SkinFileExtToKind(const String& FileName) {
  const String ext = LowerAscii(zcExtractFileExt(FileName));
  for (TZSESkinFileKind kind = 0; kind <= sfkLast; ++kind)
    if (ext == GKindExt[kind]) return kind;
  // Two further spellings are accepted when reading. SkinFileKindToExt does not give them back, so
  // such files get the ordinary extension when a name is built from the kind.
  if (ext == u".myimg") return sfkImage;
  if (ext == u".myimgset") return sfkImageSet;
  return sfkUnknown;
}

TZSESkinFile::TZSESkinFile(const String& AName, TZSESkinFileKind AKind, const IPtr<IZCLStreamContainer>& AData)
    : FData(AData), FName(AName), FKind(AKind) {}

String TZSESkinFile::GetHash() const {
  TZCLHashState state;
  TZCLHashMD5::Initialize(state);
  std::array<Byte, 16> digest{};
  // Without data nothing is fed in, and the result is the MD5 of empty input.
  if (FData) {
    TContainerLock lock(FData.get());
    TZCLHashMD5::UpdateFromStream(state, lock.Stream(), nullptr);
  }
  TZCLHashMD5::Finalize(state, digest);
  return LowerCase(TZCLHexcode::Encode(digest.data(), 16));
}

// Binary search over files ordered by kind first and by name within a kind. On a miss, Index
// receives the place where the file has to be inserted to keep that order, which Add relies on.
bool TZSESkinFiles::Search(StringView Name, TZSESkinFileKind Kind, Integer& Index) const {
  Integer low = 0, high = GetCount() - 1;
  while (low <= high) {
    const Integer mid = (low + high) / 2;
    TZSESkinFile* file = GetItem(mid);
    Integer c = Integer(file->FKind) - Integer(Kind);
    if (c == 0) c = CompareNames(file->FName, Name);
    if (c == 0) {
      Index = mid;
      return true;
    }
    if (c < 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  Index = low;
  return false;
}

TZSESkinFile* TZSESkinFiles::Add(const String& Name, TZSESkinFileKind Kind, const IPtr<IZCLStreamContainer>& Data) {
  // Files read in their stored order come sorted: one that sorts after the last goes last
  // without a search.
  Integer index = GetCount();
  // Stays false for an empty list; the search then yields index 0 for the insertion.
  bool after = false;
  if (index > 0) {
    const TZSESkinFile* last = GetItem(index - 1);
    const Integer c = Integer(last->FKind) - Integer(Kind);
    after = c < 0 || (c == 0 && CompareNames(last->FName, Name) < 0);
  }
  if (!after && Search(Name, Kind, index)) {
    TZSESkinFile* file = GetItem(index);
    // An existing file keeps its object and the spelling of its name, and just its data is
    // exchanged. Pointers to the file stay valid, but anything derived from the old data has to be
    // checked against GetData, as the kept parses are.
    file->FData = Data;
    return file;
  }
  auto* file = Create<TZSESkinFile>(Name, Kind, Data);
  Insert(index, file);
  return file;
}

TZSESkinFile* TZSESkinFiles::Add(const String& Name, TZSESkinFileKind Kind, TStream* Stream, Int64 Size) {
  return Add(Name, Kind, IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(Stream, Size)));
}

TZSESkinFile* TZSESkinFiles::Add(const String& Name, TZSESkinFileKind Kind, const TZSESkinFileWriter& Writer) {
  return Add(Name, Kind, NewContainer(Writer));
}

TZSESkinFile* TZSESkinFiles::AddFromResource(const String& Name, TZSESkinFileKind Kind, const void* Instance,
                                             StringView ResName, StringView ResType) {
  TResourceStream stream(Instance, ResName, ResType);
  return Add(Name, Kind, &stream, -1);
}

TZSESkinFile* TZSESkinFiles::AddFile(const String& FileName, const IPtr<IZCLStreamContainer>& Data) {
  const TZSESkinFileKind kind = SkinFileExtToKind(FileName);
  // A recognised extension moves into the kind: "logo.img" becomes the name "logo" of the image
  // kind. Otherwise the full name stays, so that the extension is not lost.
  return Add(kind == sfkUnknown ? FileName : zcChangeFileExt(FileName, u""), kind, Data);
}

TZSESkinFile* TZSESkinFiles::AddFromStream(const String& FileName, TStream* Stream, Int64 Size) {
  return AddFile(FileName, IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(Stream, Size)));
}

bool TZSESkinFiles::Find(StringView Name, TZSESkinFileKind Kind, TZSESkinFile*& File) const {
  // Spares the comparison of names when the set holds no file of this kind at all.
  if (FKindCounts[Kind] == 0) {
    File = nullptr;
    return false;
  }
  // Names are unique under the collation, so the file of the exact spelling is the one it finds.
  if (const auto it = FExact.find({Name, Kind}); it != FExact.end()) {
    File = it->second;
    return true;
  }
  // The exact index missed, but the name may still be there in another case, which the ordered
  // search finds.
  Integer index;
  const bool found = Search(Name, Kind, index);
  File = found ? GetItem(index) : nullptr;
  return found;
}

void TZSESkinFiles::Notify(TZSESkinFile* const& Item, TCollectionNotification Action) {
  // Out of the index before the base frees the file whose name the key views.
  if (Action == cnAdded) {
    // The key is a view of the file's own name, so the name must not change while the file is
    // listed; Rename makes a new file for that reason.
    FExact[{Item->FName, Item->FKind}] = Item;
    ++FKindCounts[Item->FKind];
  } else {
    // Reached by every action other than adding, so an item that is taken out without being freed
    // leaves the index too.
    FExact.erase({Item->FName, Item->FKind});
    --FKindCounts[Item->FKind];
  }
  inherited::Notify(Item, Action);
}

bool TZSESkinFiles::UpdateNotifyFlag() {
  inherited::UpdateNotifyFlag();
  FNotify = true;  // the index follows every change, owned files or not
  return true;
}

void TZSESkinFiles::Delete(StringView Name, TZSESkinFileKind Kind) {
  Integer index;
  // A name that is not listed is silently ignored.
  if (Search(Name, Kind, index)) Delete(index);
}

void TZSESkinFiles::Remove(TZSESkinFile* File) {
  const Integer index = IndexOf(File);
  if (index >= 0) Delete(index);
}

// Takes the file out and adds its data again under the new name, since a changed name would break
// both the sort order and the exact index. If the new name is already taken, that file receives
// the data. Pointers to the old file must not be used afterwards.
void TZSESkinFiles::Rename(const String& OldName, const String& NewName, TZSESkinFileKind Kind) {
  if (OldName == NewName) return;
  TZSESkinFile* file;
  if (!Find(OldName, Kind, file)) return;
  // Keeps the data alive while the file that held it is removed.
  const IPtr<IZCLStreamContainer> data = file->FData;
  // Removed before the add, so that a change of case alone does not find the old entry and keep
  // its spelling.
  Remove(file);
  Add(NewName, Kind, data);
}

// Writes the file count, then for each file its name, a 32-bit size, one kind byte and the data.
// LoadFromStream reads the same order, so the two must change together.
void TZSESkinFiles::SaveToStream(TStream* Stream) const {
  StreamWriteInteger(Stream, GetCount());
  for (Integer i = 0; i < GetCount(); ++i) {
    TZSESkinFile* file = GetItem(i);
    StreamWriteStringWithLength(Stream, file->FName);
    if (!file->FData) {
      // A file without data is stored like one of size zero, so after loading it has an empty
      // container instead of none.
      StreamWriteInteger(Stream, 0);
      Stream->WriteBuffer(&file->FKind, 1);
      continue;
    }
    TContainerLock lock(file->FData.get());
    const Int64 size = lock.Stream()->GetSize();
    // The size field is a signed 32-bit number; anything above 2147483647 would not survive it.
    if (size > 0x7FFFFFFF) throw EWriteError(u"Skin file %s is too large", {file->FName});
    StreamWriteInteger(Stream, static_cast<Integer>(size));
    Stream->WriteBuffer(&file->FKind, 1);
    StreamCopyAll(Stream, lock.Stream());
  }
}

void TZSESkinFiles::LoadFromStream(TStream* Stream) {
  // The old files go before the first read, so an error midway leaves the files read up to that
  // point.
  Clear();
  Integer count = 0;
  Stream->ReadBuffer(&count, 4);
  for (Integer i = 0; i < count; ++i) {
    String name;
    StreamReadStringWithLength(Stream, name);
    Integer size = 0;
    Stream->ReadBuffer(&size, 4);
    Byte kind = 0;
    Stream->ReadBuffer(&kind, 1);
    // A size beyond the stream is a stream that ends early; a negative one is no size at all.
    if (size < 0 || size > StreamGetBytesLeft(Stream)) throw EReadError(u"Stream read error");
    // Goes through Add, so a stream with the same name and kind twice ends up with one file
    // holding the later data.
    Add(name, kind, Stream, size);
  }
}

// ---- details -----------------------------------------------------------------------------------

TZSESkinDetails::TZSESkinDetails() : FPreview(Create<TZCLBitmap>()) {}

TZSESkinDetails::~TZSESkinDetails() { Free(FPreview); }

void TZSESkinDetails::BeforeDestruction() {
  // Links to this object are released here, before the destructor frees the preview and the object
  // stops being whole.
  TZCLObjectLinks::Release(this);
  inherited::BeforeDestruction();
}

// The preview and the version are not declared as properties; Assign copies them, while the stream
// methods carry just the preview.
void TZSESkinDetails::DeclareProperties(TClassDeclaration<TZSESkinDetails>& D) {
  D.Property(u"Name", &TZSESkinDetails::GetName, &TZSESkinDetails::SetName);
  D.Property(u"Author", &TZSESkinDetails::GetAuthor, &TZSESkinDetails::SetAuthor);
  D.Property(u"Description", &TZSESkinDetails::GetDescription, &TZSESkinDetails::SetDescription);
}

void TZSESkinDetails::Assign(TPersistent* Source) {
  // Assigning null is a way to clear.
  if (!Source) {
    Clear();
    return;
  }
  if (auto* details = dynamic_cast<TZSESkinDetails*>(Source)) {
    FName = details->FName;
    FAuthor = details->FAuthor;
    FDescription = details->FDescription;
    // The picture's content is assigned into the existing bitmap, so both objects keep their own
    // preview object to free.
    FPreview->Assign(details->FPreview);
    FVersion = details->FVersion;
    return;
  }
  inherited::Assign(Source);
}

void TZSESkinDetails::Clear() {
  FName.clear();
  FAuthor.clear();
  FDescription.clear();
  FPreview->SetSize(0, 0);
  FVersion = TZSESkinVersion();
}

void TZSESkinDetails::SetAuthor(const String& Value) { FAuthor = Trim(Value); }

void TZSESkinDetails::SetDescription(const String& Value) { FDescription = Trim(Value); }

// Writes the three texts, a flag byte and, if the flag is 1, the preview. The version is not in
// this record, so it has to come from elsewhere when a skin is loaded.
void TZSESkinDetails::SaveToStream(TStream* Stream) {
  StreamWriteStringWithLength(Stream, FName);
  StreamWriteStringWithLength(Stream, FAuthor);
  StreamWriteStringWithLength(Stream, FDescription);
  const Byte hasPreview = FPreview->GetEmpty() ? 0 : 1;
  Stream->WriteBuffer(&hasPreview, 1);
  if (hasPreview) FPreview->SaveToStream(*Stream);
}

void TZSESkinDetails::LoadFromStream(TStream* Stream) {
  // Through the setters, which trim as for any other source.
  String text;
  StreamReadStringWithLength(Stream, text);
  SetName(text);
  StreamReadStringWithLength(Stream, text);
  SetAuthor(text);
  StreamReadStringWithLength(Stream, text);
  SetDescription(text);
  Byte hasPreview = 0;
  Stream->ReadBuffer(&hasPreview, 1);
  // Done before the flag is looked at, so that a record without a preview does not leave the
  // earlier one in place.
  FPreview->SetSize(0, 0);
  if (!hasPreview) return;
  // The BMP file header gives the preview's whole size: the stream continues after it whether
  // or not the picture can be decoded.
  const Int64 start = Stream->GetPosition();
  Byte header[6];
  Stream->ReadBuffer(header, 6);
  // Bytes 2 to 5 hold the size with the low byte first: 36 10 00 00 in hex gives 4150.
  const Cardinal size =
      Cardinal(header[2]) | (Cardinal(header[3]) << 8) | (Cardinal(header[4]) << 16) | (Cardinal(header[5]) << 24);
  // The size includes the six bytes just read, so a smaller value cannot be right, and one
  // reaching past the stream's end means the data is cut short.
  if (size < 6 || static_cast<Int64>(size) > Stream->GetSize() - start) throw EReadError(u"Stream read error");
  Stream->SetPosition(start);
  TMemoryStream* picture = StreamReadMemoryStream(Stream, size);
  try {
    // Decoded from a copy of exactly that many bytes, so the decoder cannot run into what follows.
    // A picture that fails to decode leaves an empty preview and the load goes on.
    FPreview->LoadFromStream(*picture);
  } catch (const Exception&) {
    FPreview->SetSize(0, 0);
  }
  Free(picture);
  Stream->SetPosition(start + size);
}

// ---- resources ---------------------------------------------------------------------------------

TZSESkinResources::TZSESkinResources() : FFiles(Create<TZSESkinFiles>()) {}

TZSESkinResources::~TZSESkinResources() {
  // Parses still kept here belong to the set; those handed out by LoadDocument have already left
  // the list.
  for (const TParsedDocument& parsed : FParsed) Free(parsed.Document);
  Free(FFiles);
}

// Asked by SaveImage for the items of a set with more than one image; an item refused here gets
// neither a file nor an entry in the list.
bool TZSESkinResources::CanSaveImageSetItem(TZCLSkinImageSetItem*) { return true; }

void TZSESkinResources::Save(const String& Name, TZSESkinFileKind Kind, const TZSESkinFileWriter& Writer) {
  // Saving under a name already used for this kind replaces the data of that file.
  FFiles->Add(Name, Kind, Writer);
}

// The common way in for the typed loaders. False stands for an empty name, a file that is not
// there or one without data, and the callers below then fall back or clear their target.
bool TZSESkinResources::Load(const String& Name, TZSESkinFileKind Kind, const TZSESkinFileReader& Reader) {
  if (Name.empty()) return false;
  TZSESkinFile* file;
  return FFiles->Find(Name, Kind, file) && ReadFile(file, Reader);
}

void TZSESkinResources::LoadBitmap(const String& Name, TBitmap* Bitmap) {
  if (!Load(Name, sfkBitmap, [&](TStream* Stream) { Bitmap->LoadFromStream(*Stream); })) Bitmap->SetSize(0, 0);
}

bool TZSESkinResources::LoadIniFile(const String& Name, TZCLIniFile* IniFile) {
  return Load(Name, sfkIni, [&](TStream* Stream) { IniFile->LoadFromStream(Stream); });
}

String TZSESkinResources::LoadText(const String& Name) {
  String text;
  // The result is not needed, because text stays empty when there is nothing to read.
  Load(Name, sfkText, [&](TStream* Stream) { text = zcStreamReadText(Stream, nullptr); });
  return text;
}

// Gives the caller a document to own. A kept parse that is still current is taken out of the list
// and handed over, so it is used once and the next call parses anew; the caller may therefore
// change the document freely. A missing file gives an empty document, not null.
TZCLXMLDocument* TZSESkinResources::LoadDocument(const String& Name) {
  TZSESkinFile* file = nullptr;
  const bool found = !Name.empty() && FFiles->Find(Name, sfkDocument, file);
  if (found) {
    TZCLXMLDocument* stale = nullptr;
    {
      // Workers may read the set beside the thread that keeps the parses.
      std::lock_guard lock(GParsedLock);
      const auto parsed = std::find_if(FParsed.begin(), FParsed.end(), [&](const auto& P) { return P.File == file; });
      if (parsed != FParsed.end()) {
        TZCLXMLDocument* document = parsed->Document;
        // Replaced data (a save, a rename over it) was never parsed: the parse goes.
        const bool current = parsed->Data == file->GetData();
        FParsed.erase(parsed);
        if (current) return document;
        stale = document;
      }
    }
    // Freed after the lock is gone, so that others do not wait for a large tree to be torn down.
    Free(stale);
  }
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  if (found) ReadFile(file, [&](TStream* Stream) { document->LoadFromStream(Stream); });
  return document.Release();
}

// Parses a file and keeps the result, unlike LoadDocument. The pointer returned is borrowed: the
// document stays with the set until LoadDocument takes it, newer data makes it stale or the set is
// destroyed. Null means that the file has no data.
TZCLXMLDocument* TZSESkinResources::ParseDocument(TZSESkinFile* File) {
  if (!File->GetData()) return nullptr;
  TZCLXMLDocument* stale = nullptr;
  {
    std::lock_guard lock(GParsedLock);
    const auto parsed = std::find_if(FParsed.begin(), FParsed.end(), [&](const auto& P) { return P.File == File; });
    if (parsed != FParsed.end()) {
      if (parsed->Data == File->GetData()) return parsed->Document;
      stale = parsed->Document;
      FParsed.erase(parsed);
    }
  }
  Free(stale);
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  // Parsing runs outside the lock, which keeps the locked stretches short.
  ReadFile(File, [&](TStream* Stream) { document->LoadFromStream(Stream); });
  std::lock_guard lock(GParsedLock);
  // The holder lets go after the entry is stored, so a failing push_back still frees the document.
  FParsed.push_back({File, File->GetData(), document.Get()});
  return document.Release();
}

void TZSESkinResources::LoadDocument(const String& Name, TZCLXMLDocument* Document) {
  // Without a file the caller's document is emptied, so old content does not pass for the loaded
  // one.
  if (!Load(Name, sfkDocument, [&](TStream* Stream) { Document->LoadFromStream(Stream); })) Document->Clear();
}

void TZSESkinResources::LoadImage(const String& Name, TZCLSkinImage* Image) {
  auto reader = [&](TStream* Stream) { Image->LoadFromStream(*Stream); };
  // An image file is preferred to a bitmap of the same name. If neither can be read, the image is
  // cleared.
  if (!Load(Name, sfkImage, reader) && !Load(Name, sfkBitmap, reader)) Image->Clear();
}

void TZSESkinResources::LoadImageForDpi(const String& Name, Integer DPI, TZCLSkinImageSet* ImageSet) {
  TZSESkinFile* file;
  TZSESkinFileKind kind = sfkImage;
  // The search comes before the item is created, so a name without a picture adds nothing to the
  // set.
  if (!FFiles->Find(Name, kind, file)) {
    kind = sfkBitmap;
    if (!FFiles->Find(Name, kind, file)) return;
  }
  auto* item = Create<TZCLSkinImageSetItem>();
  // Frees the item if reading throws. It is dismissed right before the set receives the item.
  TScopeGuard freeItem([&] { Free(item); });
  item->SetDPI(DPI);
  // The file found above, not looked up again.
  if (!Name.empty()) ReadFile(file, [&](TStream* Stream) { item->LoadFromStream(*Stream); });
  freeItem.Dismiss();
  ImageSet->AddOrReplace(item);
}

void TZSESkinResources::LoadImage(const String& Name, TZCLSkinImageSet* ImageSet) {
  ImageSet->BeginUpdate();
  // The cleared set keeps an empty 96-DPI item; loaded images without one of 96 DPI must not
  // keep it, or it would be drawn, blank, wherever 96 DPI is the best fit. Held meanwhile, so
  // that an item loaded later cannot take its address.
  TZCLSkinImageSetItem* placeholder = nullptr;
  try {
    ImageSet->Clear();
    placeholder = ImageSet->GetItem(0);
    // An extra reference keeps the object's address in use until the comparison at the end; it is
    // given back on both ways out.
    placeholder->AddRef();
    TZSESkinFile* file;
    // A list of images comes first. Its entries give a file name and a DPI each, and other child
    // nodes are skipped. Without a list, Name itself is loaded as the 96-DPI image.
    if (FFiles->Find(Name, sfkImageSet, file)) {
      TObjectHolder<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
      if (!Name.empty()) ReadFile(file, [&](TStream* Stream) { doc->LoadFromStream(Stream); });
      if (TZCLXMLNode* root = doc->FindNode(u"imageSet")) {
        for (Integer i = 0; i < root->GetCount(); ++i) {
          TZCLXMLNode* image = root->GetNode(i);
          if (image->GetNodeName() != u"image") continue;
          LoadImageForDpi(image->GetNodeValue(), image->GetAttributes()->GetValueAsInteger(u"dpi", 0), ImageSet);
        }
      }
    } else {
      LoadImageForDpi(Name, 96, ImageSet);
    }
    // With a single item left, nothing was loaded beside it, so it stays and the set is not empty.
    if (ImageSet->GetCount() > 1)
      for (Integer i = 0; i < ImageSet->GetCount(); ++i)
        if (ImageSet->GetItem(i) == placeholder) ImageSet->Delete(i);
  } catch (...) {
    if (placeholder) placeholder->Release();
    ImageSet->EndUpdate();
    throw;
  }
  placeholder->Release();
  ImageSet->EndUpdate();
}

void TZSESkinResources::SaveBitmap(const String& Name, TBitmap* Bitmap) {
  // Returns without writing, so a bitmap stored earlier under this name stays.
  if (Bitmap->GetEmpty()) return;
  Save(Name, sfkBitmap, [&](TStream* Stream) { Bitmap->SaveToStream(*Stream); });
}

void TZSESkinResources::SaveIniFile(const String& Name, TZCLIniFile* IniFile) {
  Save(Name, sfkIni, [&](TStream* Stream) { IniFile->SaveToStreamUTF16(Stream); });
}

void TZSESkinResources::SavePlainText(const String& Name, const String& Text) {
  // Blank text is stored as no file at all, which LoadText gives back as an empty string. A text
  // saved earlier under the name is deleted.
  if (IsBlank(Text)) {
    FFiles->Delete(Name, sfkText);
    return;
  }
  Save(Name, sfkText, [&](TStream* Stream) { zcStreamWriteText(Stream, Text, TEncoding::GetUnicode(), true); });
}

// Kind is a parameter because image-set lists are written through here as well as other documents.
void TZSESkinResources::SaveSchema(const String& Name, TZCLXMLDocument* Document, TZSESkinFileKind Kind) {
  const TZCLXMLDocumentFormat form = FOptimized ? TZCLXMLDocumentFormat::Binary() : TZCLXMLDocumentFormat{0x01010001};
  Save(Name, Kind, [&](TStream* Stream) { Document->SaveToStream(Stream, form); });
}

// In an optimized set the compression depends on the image's size, to keep the time for huge
// pictures bounded. The level is a global variable, so it is switched for this one write and put
// back afterwards, also when the write throws.
void TZSESkinResources::SaveImage(const String& Name, TZCLSkinImage* Image) {
  Image->SetAlphaFormat(true);
  auto store = [&] { Save(Name, sfkImage, [&](TStream* Stream) { Image->SaveToStream(*Stream); }); };
  if (!FOptimized) {
    store();
    return;
  }
  // Widened before multiplying, since 60000 by 40000 pixels is already more than 32 signed bits
  // can hold.
  const Int64 pixels = Int64(Image->GetWidth()) * Image->GetHeight();
  // 1920 by 1080 is about 2 million pixels and gets sicMaximum; 10000 by 6000 is 60 million and
  // gets sicDefault; beyond 300 million speed wins.
  const TZCLSkinImageCompression level = pixels > 300000000 ? sicFastest : pixels > 50000000 ? sicDefault : sicMaximum;
  if (level == ZCLSkinImageCompression) {
    store();
    return;
  }
  const TZCLSkinImageCompression previous = ZCLSkinImageCompression;
  ZCLSkinImageCompression = level;
  try {
    // A dormant image would otherwise write its block packed at the old level.
    Image->CheckUnpacked();
    store();
  } catch (...) {
    ZCLSkinImageCompression = previous;
    throw;
  }
  ZCLSkinImageCompression = previous;
}

void TZSESkinResources::SaveImage(const String& Name, TZCLSkinImageSet* ImageSet) {
  if (Name.empty()) return;
  // One image is stored as a plain image file without a list, and an empty set stores nothing.
  if (ImageSet->GetCount() <= 1) {
    if (ImageSet->GetCount() == 1) SaveImage(Name, static_cast<TZCLSkinImage*>(ImageSet->GetItem(0)));
    return;
  }
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  TZCLXMLNode* root = document->Add(u"imageSet");
  for (Integer i = 0; i < ImageSet->GetCount(); ++i) {
    TZCLSkinImageSetItem* item = ImageSet->GetItem(i);
    if (!CanSaveImageSetItem(item)) continue;
    // For the name "button", the 96-DPI item is saved as "button" and the 144-DPI item as
    // "button-144". The list records these names, so loading does not depend on the pattern.
    const String fileName = item->GetDPI() == 96 ? Name : Name + u"-" + IntToStr(item->GetDPI());
    TZCLXMLNode* image = root->Add(u"image");
    image->GetAttributes()->SetValueAsInteger(u"dpi", item->GetDPI());
    image->SetNodeValue(fileName);
    SaveImage(fileName, static_cast<TZCLSkinImage*>(item));
  }
  // The list has the same name as the 96-DPI image, but its kind differs, so the two are separate
  // files.
  SaveSchema(Name, document.Get(), sfkImageSet);
}

// ---- skin --------------------------------------------------------------------------------------

TZSESkin::TZSESkin() : TZSESkin(Create<TZSESkinResources>(), true) {}

// AOwnsResources decides who frees AResources; when it is false, the resources must outlive the
// skin.
TZSESkin::TZSESkin(TZSESkinResources* AResources, bool AOwnsResources)
    : FDetails(Create<TZSESkinDetails>()), FResources(AResources), FOwnsResources(AOwnsResources) {}

TZSESkin::~TZSESkin() {
  Free(FDetails);
  if (FOwnsResources) Free(FResources);
}

// Empties the contents but keeps both objects, so pointers to the details and to the file list
// remain valid.
void TZSESkin::Clear() {
  FDetails->Clear();
  GetFiles()->Clear();
}

// ---- fonts -------------------------------------------------------------------------------------

TZSESkinFont::TZSESkinFont(TStream* Stream, const String& AName, bool KeepData) : FFileName(AName) {
  // Works on a private copy, so the caller's stream may go away once the constructor returns.
  FData = StreamCreateMemoryCopy(Stream);
  DWORD installed = 0;
  FHandle = ::AddFontMemResourceEx(FData->GetMemory(), static_cast<DWORD>(FData->GetSize()), nullptr, &installed);
  const String plainName = zcExtractFileNameWithoutExt(AName);
  // The font's own family name is read only if the installation worked. Otherwise, or if no name
  // can be read, the file name without its extension serves.
  if (!FHandle || installed == 0 || !TrueTypeGetFontName(FData, FName)) FName = plainName;
  FData->SetPosition(0);
  // Without kept data GetData returns null; SaveToSkin then skips the font and Assign refuses it.
  if (!KeepData) FreeAndNil(FData);
}

TZSESkinFont::~TZSESkinFont() {
  // A font that failed to install has no handle, and nothing is removed for it.
  if (FHandle) ::RemoveFontMemResourceEx(static_cast<HANDLE>(FHandle));
  Free(FData);
}

TStream* TZSESkinFont::GetData() {
  // Rewound for each caller, as they share one stream. The stream still belongs to the font.
  if (FData) FData->SetPosition(0);
  return FData;
}

TZSESkinFonts::TZSESkinFonts() : FItems(Create<TZCLListOf<IPtr<IZSESkinFont>>>()) {}

TZSESkinFonts::~TZSESkinFonts() { Free(FItems); }

IZSESkinFont* TZSESkinFonts::Add(TStream* Stream, const String& Name) {
  IPtr<IZSESkinFont> font(Create<TZSESkinFont>(Stream, Name, FKeepData));
  FItems->Add(font);
  // The list holds the reference; the returned pointer lasts as long as something keeps the font.
  return font.get();
}

IZSESkinFont* TZSESkinFonts::Add(TZSESkinFile* File) {
  const IPtr<IZCLStreamContainer> data = File->GetData();
  TContainerLock lock(data.get());
  return Add(lock.Stream(), File->GetName());
}

IZSESkinFont* TZSESkinFonts::Add(const String& FileName) {
  TZCLFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  return Add(&file, zcExtractFileNameWithoutExt(FileName));
}

// Shares the font objects by reference instead of installing them again. The old list is cleared
// first, and a font without data throws, which leaves the fonts taken over up to then.
void TZSESkinFonts::Assign(TZSESkinFonts* Source) {
  Clear();
  FItems->SetCapacity(Source->GetCount());
  for (Integer i = 0; i < Source->GetCount(); ++i) {
    IZSESkinFont* font = Source->GetItem(i);
    if (!font->GetData()) throw Exception(u"Cannot assign font, TZSESkinFont.Data is nil");
    FItems->Add(IPtr<IZSESkinFont>(font));
  }
}

void TZSESkinFonts::Clear() { FItems->Clear(); }

void TZSESkinFonts::Delete(Integer Index) { FItems->Delete(Index); }

void TZSESkinFonts::LoadFromSkin(TZSESkin* Skin) {
  TZSESkinFiles* files = Skin->GetFiles();
  // Adds to what is already there, so call Clear first if the skin's fonts are to replace the
  // present ones.
  for (Integer i = 0; i < files->GetCount(); ++i)
    if (files->GetItem(i)->GetKind() == sfkFont) Add(files->GetItem(i));
}

void TZSESkinFonts::SaveToSkin(TZSESkin* Skin) {
  for (Integer i = 0; i < GetCount(); ++i) {
    IZSESkinFont* font = GetItem(i);
    TStream* data = font->GetData();
    if (!data) continue;
    Skin->GetResources()->Save(font->GetFileName(), sfkFont, [&](TStream* Stream) { StreamCopyAll(Stream, data); });
  }
}

// ---- formats and converters --------------------------------------------------------------------

void TZSESkinFormat::LoadDetails(Self Class, TStream* Stream, TZSESkinDetails* Details) {
  // The default way loads the whole skin into a temporary object just to copy its details. It
  // works for any format that can load, at the price of a full load.
  TObjectHolder<TZSESkin> skin(Create<TZSESkin>());
  Class->Load(Stream, skin.Get(), nullptr);
  Details->Assign(skin->GetDetails());
}

void TZSESkinFormat::Save(Self Class, TStream*, TZSESkin*, const TZCLProgressEvent&) {
  // A format that cannot write need not define Save; the error then carries its class name.
  throw ENotSupportedException(Class->ClassName() + u".Save");
}

// The first registered format with this signature wins; a miss sets Format to null.
bool TZSESkinFormatList::Find(const TZSESkinSignature& Identity, TZSESkinFormatClass& Format) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetSignature() == Identity) {
      Format = GetItem(i);
      return true;
    }
  Format = nullptr;
  return false;
}

bool TZSESkinConverterList::Find(TZSESkinVersion Version, TZSESkinConverterClass& Converter) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetSourceVersion().Number == Version.Number) {
      Converter = GetItem(i);
      return true;
    }
  Converter = nullptr;
  return false;
}

TZSESkinFormatList* SkinFormats() {
  // Created on first use, so registration works no matter whether SkinsInitialize has run yet.
  if (!GFormats) GFormats = Create<TZSESkinFormatList>();
  return GFormats;
}

TZSESkinConverterList* SkinConverters() {
  if (!GConverters) GConverters = Create<TZSESkinConverterList>();
  return GConverters;
}

void SkinsInitialize() {
  SkinFormats();
  SkinConverters();
  RegisterPropertiesLazily<TZSESkinDetails>();
}

void SkinsFinalize() {
  FreeAndNil(GConverters);
  FreeAndNil(GFormats);
}

// ---- packages ----------------------------------------------------------------------------------

String SkinUserFolder() {
  return GUserFolder.empty() ? IncludeTrailingPathDelimiter(GetProgramFolder()) + u"Profile/Skins/" : GUserFolder;
}

String SkinProgramFolder() {
  return GProgramFolder.empty() ? IncludeTrailingPathDelimiter(GetProgramFolder()) + u"Skins/" : GProgramFolder;
}

void SetSkinFolders(const String& UserFolder, const String& ProgramFolder) {
  // The delimiter is added here because callers append the file name directly. An empty argument
  // brings the default folder back.
  GUserFolder = UserFolder.empty() ? String() : IncludeTrailingPathDelimiter(UserFolder);
  GProgramFolder = ProgramFolder.empty() ? String() : IncludeTrailingPathDelimiter(ProgramFolder);
}

TZSESkinPackage TZSESkinPackage::Create(const String& FileNameOrName) {
  TZSESkinPackage package;
  package.FName = zcExtractFileName(FileNameOrName);
  // A shorter name means that a folder was given, so the full path is kept. For a bare name the
  // path stays empty, and GetFileName looks for it when first asked.
  if (package.FName.size() != FileNameOrName.size()) package.FFileName = FileNameOrName;
  return package;
}

String TZSESkinPackage::GetFileName() const {
  if (IsDefault()) return String();
  if (FFileName.empty()) {
    const String user = SkinUserFolder() + FName;
    // The user's copy hides one of the same name in the program folder. The answer is kept after
    // the first call, and the program folder's path is given even when no file is there.
    FFileName = zcFileExists(user) ? user : SkinProgramFolder() + FName;
  }
  return FFileName;
}

String TZSESkinPackage::GetDisplayName() const {
  return IsDefault() ? String(u"Default") : zcExtractFileNameWithoutExt(FName);
}

String TZSESkinPackage::GetBackupFileName() const { return SkinUserFolder() + FName + u".bak"; }

// Built without the package's extension, so the settings survive when SaveToPackage changes the
// format and with it the extension.
String TZSESkinPackage::GetSettingsFileName() const { return SkinUserFolder() + GetDisplayName() + u".ini"; }

// The leading colons pick the global function, as the class's own static Create would otherwise be
// found.
TZCLIniFile* TZSESkinPackage::CreateSettingsFile() const { return ::Create<TZCLIniFile>(GetSettingsFileName()); }

TStream* TZSESkinPackage::OpenStream() const {
  if (IsDefault()) {
    // Without the built-in resource the result is null, which TZSESkinManager::Load turns into an
    // invalid-argument error.
    if (!ResourceExists(nullptr, u"SKIN", u"RCDATA")) return nullptr;
    return ::Create<TResourceStream>(nullptr, u"SKIN", u"RCDATA");
  }
  return ::Create<TZCLFileStream>(GetFileName(), fmOpenRead | fmShareDenyNone);
}

bool TZSESkinPackage::Exists() const { return IsDefault() || zcFileExists(GetFileName()); }

Integer TZSESkinPackage::GetAge() const { return zcFileGetDosAge(GetFileName()); }

// Folders are left out and case is ignored, so the user's and the program's copy of a package
// compare as equal.
bool operator==(const TZSESkinPackage& A, const TZSESkinPackage& B) { return zcSameText(A.FName, B.FName); }

// ---- manager -----------------------------------------------------------------------------------

void TZSESkinManager::Load(TStream* Stream, TZSESkin* Skin, TZSESkinDetails* Details,
                           const TZCLProgressEvent& Progress) {
  if (!Stream) throw EZSEInvalidArgument(u"Stream is nil");
  if (!Skin && !Details) throw EZSEInvalidArgument(u"Skin and Details are nil");
  TZSESkinSignature identity;
  // These five bytes are consumed here, so a format gets the stream positioned right after the
  // signature.
  Stream->ReadBuffer(identity.Signature, 4);
  Stream->ReadBuffer(&identity.Version, 1);
  TZSESkinFormatClass format;
  if (!SkinFormats()->Find(identity, format))
    throw EZSEInvalidFormat(u"%s is invalid skin format", {identity.ToString()});
  if (!Skin) {
    // When details alone are wanted, the format may have a shorter way than loading the whole
    // skin; progress is not reported here.
    format->LoadDetails(Stream, Details);
    return;
  }
  format->Load(Stream, Skin, Progress);
  if (Details) Details->Assign(Skin->GetDetails());
}

void TZSESkinManager::LoadFromStream(TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  Load(Stream, Skin, nullptr, Progress);
}

void TZSESkinManager::LoadFromFile(const String& FileName, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  TZCLFileStream stream(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&stream, Skin, Progress);
}

void TZSESkinManager::LoadFromPackage(const TZSESkinPackage& Package, TZSESkin* Skin,
                                      const TZCLProgressEvent& Progress) {
  TObjectHolder<TStream> stream(Package.OpenStream());
  LoadFromStream(stream.Get(), Skin, Progress);
}

// Applies converters one after another, for example from version 1 to 2 and then to 3, until the
// required version is reached or no converter fits. The version reached is stored in the details
// in either case; false means that it is not the required one.
bool TZSESkinManager::UpgradeVersion(Integer RequiredVersion, TZSESkin* Skin) {
  TZSESkinVersion version = Skin->GetDetails()->GetVersion();
  while (version.Number != RequiredVersion) {
    TZSESkinConverterClass converterClass;
    if (!SkinConverters()->Find(version, converterClass)) break;
    // A converter that does not raise the version would never end the loop.
    if (converterClass->GetTargetVersion().Number <= version.Number) break;
    TObjectHolder<TZSESkinConverter> converter(converterClass->Create<TZSESkinConverter>(Skin));
    converter->Convert();
    converter.Reset();
    version = converterClass->GetTargetVersion();
  }
  Skin->GetDetails()->SetVersion(version);
  return version.Number == RequiredVersion;
}

bool TZSESkinManager::SaveToPackage(TZSESkinPackage& Package, TZSESkin* Skin, TZSESkinFormatClass Format) {
  // The default skin has no file that could be replaced.
  if (Package.IsDefault()) return false;
  const String oldName = Package.GetFileName();
  // The result goes to the user folder even if the package came from the program folder, and its
  // extension follows the format.
  const String newName = SkinUserFolder() + Package.GetDisplayName() + Format->GetExtension();
  const String backupName = Package.GetBackupFileName();
  // An existing backup stops the save, so the first copy of the original package is not
  // overwritten by a later one.
  if (!FileExists(oldName) || FileExists(backupName)) return false;
  const String tempName = newName + u".tmp";
  const String tempBackupName = backupName + u".tmp";

  // The new package is complete on disk before anything of the old one moves.
  try {
    TZCLFileStream stream(tempName, fmCreate);
    Format->Save(&stream, Skin, nullptr);
    ::fsync(stream.GetHandle());
  } catch (...) {
    DeleteFile(tempName);
    throw;
  }
  // The backup is a complete copy under its own name before the new package takes its place, and
  // the old package goes last: an interruption at any point leaves the old package or its
  // backup whole.
  DeleteFile(tempBackupName);
  if (!CopyFile(oldName, tempBackupName, false) || !MoveFile(tempBackupName, backupName, false)) {
    DeleteFile(tempName);
    DeleteFile(tempBackupName);
    return false;
  }
  // If the package already lay in the user folder with this extension, newName equals oldName and
  // this move is what replaces it. On failure the fresh backup is deleted as well, because it
  // would block the next attempt.
  if (!MoveFile(tempName, newName, true)) {
    DeleteFile(tempName);
    DeleteFile(backupName);
    return false;
  }
  if (oldName != newName) DeleteFile(oldName);
  // The caller's package now points to the new file, with its new folder and extension.
  Package = TZSESkinPackage::Create(newName);
  return true;
}

bool TZSESkinManager::FindPackage(const String& FileName, TZSESkinPackage& Package) {
  if (zcFileExists(FileName)) {
    Package = TZSESkinPackage::Create(FileName);
    return true;
  }
  // A miss resets Package, so an earlier value does not remain in it.
  Package = TZSESkinPackage();
  return false;
}

bool TZSESkinManager::FindPackageByName(const String& Name, TZSESkinPackage& Package) {
  Package = TZSESkinPackage();
  // No name stands for the default skin, which counts as found.
  if (Name.empty()) return true;
  // The user folder is searched through with the extensions of all formats before the program
  // folder, matching the order in GetFileName.
  for (const String& folder : {SkinUserFolder(), SkinProgramFolder()})
    for (Integer i = 0; i < SkinFormats()->GetCount(); ++i)
      if (FindPackage(folder + Name + SkinFormats()->GetItem(i)->GetExtension(), Package)) return true;
  Package = TZSESkinPackage();
  return false;
}

String TZSESkinManager::GetFileMasks() {
  String result;
  std::vector<String> masks;
  for (Integer i = 0; i < SkinFormats()->GetCount(); ++i) {
    const String mask = u"*" + SkinFormats()->GetItem(i)->GetExtension();
    // Several formats may share an extension; it is listed once, whatever its case. The result is
    // a joined list that also ends with a semicolon.
    if (std::any_of(masks.begin(), masks.end(), [&](const String& m) { return zcSameText(m, mask); })) continue;
    masks.push_back(mask);
    result += mask + u";";
  }
  return result;
}
