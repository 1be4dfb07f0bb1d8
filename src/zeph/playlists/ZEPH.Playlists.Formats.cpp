/*
 * Keeps the table of playlist formats and supplies what their readers and writers share: summary
 * storage, text input and output, file name conversion and small parsing helpers. Formats enter
 * the table through Register; lookups by extension or by content then pick a factory, which builds
 * a reader over the decoded text or a writer over a stream. Readers push entries into an
 * IZEPHPlaylistItemsReceiver, and the expander uses such a receiver to feed a playlist's entries
 * back to the file manager. The table, the joined extension list and the file manager
 * registrations are shared globals without locking, released together by Finalize. The file
 * manager must exist before anything is registered.
 */
#include "zeph/playlists/ZEPH.Playlists.Formats.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"

namespace {
// One registered format. Either factory may be empty: without Reader the format is left out of the
// readable extensions, and without Writer HasWriter returns false for it.
struct TFormatInfo {
  String Extensions;
  String Description;
  String Signature;
  TZEPHPlaylistFormats::TReaderFactory Reader;
  TZEPHPlaylistFormats::TWriterFactory Writer;
};
// Null until the first Register call, so lookups test it before use. Order matters: when two
// formats share an extension or signature, the one registered first is found.
std::vector<TFormatInfo>* GFormats = nullptr;
// The extensions of the formats that can be read, kept with the list: every scanned file asks.
String GReadableExtensions;
TZEPHFileManagerKnownFormatInfo* GKnownFormat = nullptr;
IPtr<IInterface>* GExpander = nullptr;

// The result points into the vector, so it must not be kept across a Register call, which may move
// the elements.
const TFormatInfo* FindByName(const String& FileName) {
  if (GFormats == nullptr) return nullptr;
  const String ext = zcExtractFileExt(FileName);
  if (ext.empty()) return nullptr;
  for (const TFormatInfo& f : *GFormats)
    if (zcIsFileExtInList(f.Extensions, ext)) return &f;
  return nullptr;
}
}  // namespace

// Each key has a default, so a section from an older or foreign writer still gives a complete
// summary. Write relies on these defaults when it leaves out zero and false values; change the two
// together.
void TZEPHPlaylistSummary::Read(TZCLIniFileSection* Section) {
  ContentFiles = Section->ReadInteger(u"ContentFiles", 0);
  ContentDuration = Section->ReadInt64(u"ContentDuration", 0);
  ContentSize = Section->ReadInt64(u"ContentSize", 0);
  ID = Section->ReadString(u"ID", String());
  Name = Section->ReadString(u"Name", String());
  NameIsAutoSet = Section->ReadBool(u"NameIsAutoSet", false);
  PlaybackCursor = Section->ReadInteger(u"PlaybackCursor", -1);
  // Stored in seconds, held in milliseconds: 12.345 becomes 12345. The limit of 2.0e6 seconds
  // gives at most 2,000,000,000 ms, which still fits a 32-bit Integer.
  const Double seconds = Section->ReadFloat(u"PlaybackCursorAutoBookmark", 0);
  // Out-of-range values from a damaged file read as no bookmark.
  PlaybackCursorAutoBookmark = std::isfinite(seconds) && std::fabs(seconds) < 2.0e6
                                   ? static_cast<Integer>(std::lround(seconds * 1000))
                                   : 0;
  PlaybackTempo = Section->ReadInteger(u"PlaybackTempo", 0);
  Preimage = Section->ReadBool(u"Preimage", false);
  PreimageAutoSync = Section->ReadBool(u"PreimageAutoSync", false);
  ReadOnly = Section->ReadBool(u"ReadOnly", false);
  Shuffled = Section->ReadBool(u"Shuffled", false);
  SortingTemplate = Section->ReadString(u"SortingTemplate", String());
  // Needs SortingTemplate to be read already: when the key is missing, a list without a template
  // counts as reordered by the user and one with a template does not.
  UserReordered = Section->ReadBool(u"UserReordered", SortingTemplate.empty());
  Custom.clear();
  // Custom lines are found by prefix, not by key, so several can coexist. Only the six letters of
  // the prefix are cut: "Customabc=1" gives "abc=1", and Write puts the prefix back.
  for (Integer i = 0; i < Section->GetCount(); ++i) {
    const String line = Section->GetStrings(i);
    if (StartsStr(u"Custom", line)) Custom.push_back(line.substr(6));
  }
}

// Expects a fresh section: a value that is skipped here does not remove a key already present,
// which Read would then pick up.
void TZEPHPlaylistSummary::Write(TZCLIniFileSection* Section) const {
  Section->WriteString(u"ID", ID);
  Section->WriteString(u"Name", Name);
  Section->WriteBool(u"NameIsAutoSet", NameIsAutoSet);
  if (ContentDuration != 0) Section->WriteInt64(u"ContentDuration", ContentDuration);
  if (ContentFiles != 0) Section->WriteInteger(u"ContentFiles", ContentFiles);
  if (ContentSize != 0) Section->WriteInt64(u"ContentSize", ContentSize);
  Section->WriteInteger(u"PlaybackCursor", PlaybackCursor);
  Section->WriteFloat(u"PlaybackCursorAutoBookmark", PlaybackCursorAutoBookmark / 1000.0);
  if (PlaybackTempo != 0) Section->WriteInteger(u"PlaybackTempo", PlaybackTempo);
  if (ReadOnly) Section->WriteBool(u"ReadOnly", true);
  if (Preimage) Section->WriteBool(u"Preimage", true);
  if (PreimageAutoSync) Section->WriteBool(u"PreimageAutoSync", true);
  if (!SortingTemplate.empty()) Section->WriteString(u"SortingTemplate", SortingTemplate);
  Section->WriteBool(u"Shuffled", Shuffled);
  // A sorting template wins over the flag, so a summary holding both is stored as not reordered.
  Section->WriteBool(u"UserReordered", UserReordered && SortingTemplate.empty());
  for (const String& value : Custom) Section->Add(u"Custom" + value);
}

TZEPHPlaylistFormatCustomTextReader::TZEPHPlaylistFormatCustomTextReader(TStream* Stream, const String& AFileName)
    : TZEPHPlaylistFormatCustomTextReader(Stream, AFileName, nullptr, false) {}

TZEPHPlaylistFormatCustomTextReader::TZEPHPlaylistFormatCustomTextReader(TStream* Stream, const String& AFileName,
                                                                         TEncoding* Encoding, bool KeepBytes)
    : FFileName(AFileName) {
  // With KeepBytes the rest of the stream is kept undecoded in FBytes and FText stays empty;
  // otherwise it is the other way round. Both read everything here, so the base class does not
  // need the stream afterwards.
  if (KeepBytes) {
    const Int64 left = Stream->GetSize() - Stream->GetPosition();
    if (left > 0) {
      FBytes.resize(static_cast<size_t>(left));
      // The second resize trims the buffer to the count really read, so a short read leaves no
      // zero bytes at the end.
      FBytes.resize(static_cast<size_t>(Stream->Read(FBytes.data(), static_cast<NativeInt>(left))));
    }
  } else {
    FText = zcStreamReadText(Stream, Encoding);
  }
  // AddSearchPath inserts at the front, so the playlist's own folder, added last, is tried before
  // the drive.
  if (!FFileName.empty()) {
    AddSearchPath(zcExtractFileDrive(FFileName));
    AddSearchPath(zcExtractFilePath(FFileName));
  }
}

// The latest path gets the highest priority. A path already listed keeps its old place, so adding
// it again does not move it forward.
void TZEPHPlaylistFormatCustomTextReader::AddSearchPath(const String& Path) {
  if (Path.empty() || std::find(FSearchPaths.begin(), FSearchPaths.end(), Path) != FSearchPaths.end()) return;
  FSearchPaths.insert(FSearchPaths.begin(), Path);
}

// Turns a relative name into a full one; URLs, network paths and names with a drive or a full path
// come back unchanged, as does everything when there are no search paths.
String TZEPHPlaylistFormatCustomTextReader::ConvertFileName(const String& Name) {
  if (FSearchPaths.empty() || Name.empty() || !zcIsRelativePath(Name) || zcIsURL(Name) || zcIsNetworkPath(Name) ||
      !zcExtractFileDrive(Name).empty())
    return Name;
  // The base is settled once, by the first relative name: the first search path where that file
  // exists, or the front one if none has it. Later names use the same base without touching the
  // disk, and search paths added after this point have no effect.
  if (!FBasePathChosen) {
    FBasePathChosen = true;
    FBasePath = FSearchPaths.front();
    if (FSearchPaths.size() > 1) {
      TZEPHFileManager* manager = GetFileManager();
      for (const String& path : FSearchPaths)
        if (manager->FileExists(path + Name)) {
          FBasePath = path;
          break;
        }
    }
  }
  const String full = FBasePath + Name;
  // "./" names the base folder itself; "..", a folder above it.
  return zcExpandFileName(full);
}

String TZEPHPlaylistFormatCustomTextWriter::ConvertFileName(const String& Name) { return MakeRelative(Name, FBasePath); }

// Climbs from BasePath until a folder shared with Name is reached, then writes one "../" per level
// climbed. For "/music/rock/a.mp3" and base "/music/lists" the shared folder is "/music/", one
// level up, which gives "../rock/a.mp3".
String TZEPHPlaylistFormatCustomTextWriter::MakeRelative(const String& Name, const String& BasePath) {
  if (BasePath.empty()) return Name;
  const String base = zcIncludeTrailingPathDelimiter(BasePath);
  const String folder = zcExtractFilePath(Name);
  String common = base;
  // Folders that differ only in case are different folders here.
  while (!StartsStr(common, folder)) {
    const String parent = zcExtractFilePath(zcExcludeTrailingPathDelimiter(common));
    // Nothing in common, so the full name is kept. The size test also ends the loop where the
    // parent of a root is that root again.
    if (parent.empty() || parent.size() >= common.size()) return Name;
    common = parent;
  }
  const String rest = base.substr(common.size());
  Integer levels = 0;
  // A backslash is a name character on Linux, not a folder level.
  for (Char c : rest)
    if (c == u'/') ++levels;
  // A shared folder one character longer than the drive is the drive's root. From three levels up
  // only the drive is cut, so the result still begins with the root's delimiter; one or two levels
  // still use "../".
  const String drive = zcExtractFileDrive(Name);
  // Far below a shared root the name is kept from the root on rather than climbing all the way.
  if (levels > 2 && common.size() == drive.size() + 1 && StartsText(drive, common)) return Name.substr(drive.size());
  String result;
  for (Integer i = 0; i < levels; ++i) result += u"../";
  result += Name.substr(common.size());
  // The base folder itself would come out empty, which reads back as no name at all.
  return result.empty() ? String(u"./") : result;
}

// Writes the UTF-16LE byte order mark at once, so it precedes whatever a derived class outputs.
// Without a stream nothing is written.
TZEPHPlaylistFormatCustomTextWriter::TZEPHPlaylistFormatCustomTextWriter(TStream* Stream) : FStream(Stream) {
  static const Byte kMark[2] = {0xFF, 0xFE};
  if (FStream != nullptr) FStream->WriteBuffer(kMark, 2);
}

TZEPHPlaylistFormatCustomTextWriter::TZEPHPlaylistFormatCustomTextWriter(TStream* Stream, TEncoding* Encoding)
    : FStream(Stream), FEncoding(Encoding) {
  static const Byte kMark[2] = {0xFF, 0xFE};
  // An explicit encoding gets no mark; a null one means UTF-16LE, as in the other constructor.
  if (FStream != nullptr && FEncoding == nullptr) FStream->WriteBuffer(kMark, 2);
}

void TZEPHPlaylistFormatCustomTextWriter::WriteText(StringView Text, bool NewLine) {
  if (FStream == nullptr) return;
  if (FEncoding != nullptr) {
    TBytes bytes = FEncoding->GetBytes(Text);
    // The line end is added as two single bytes after encoding, so Encoding must be one that
    // stores CR and LF that way.
    if (NewLine) bytes.insert(bytes.end(), {'\r', '\n'});
    if (!bytes.empty()) FStream->WriteBuffer(bytes.data(), static_cast<NativeInt>(bytes.size()));
    return;
  }
  // Raw UTF-16LE: the code units as they are on a little-endian host.
  std::vector<Byte> bytes;
  bytes.reserve(Text.size() * 2 + 4);
  // Low byte first, matching the mark from the constructor: U+20AC is written as AC 20.
  for (Char c : Text) {
    bytes.push_back(static_cast<Byte>(c & 0xFF));
    bytes.push_back(static_cast<Byte>(c >> 8));
  }
  if (NewLine) bytes.insert(bytes.end(), {u'\r', 0, u'\n', 0});
  if (!bytes.empty()) FStream->WriteBuffer(bytes.data(), static_cast<NativeInt>(bytes.size()));
}

// ---------------------------------------------------------------------------------------------

void TZEPHPlaylistFormats::Register(const String& Extensions, const String& Description, const String& Signature,
                                    TReaderFactory Reader, TWriterFactory Writer) {
  if (GFormats == nullptr) GFormats = new std::vector<TFormatInfo>();
  GFormats->push_back({Extensions, Description, Signature, std::move(Reader), std::move(Writer)});
  // Tests the stored factory because the parameter has just been moved from. The lists are joined
  // with nothing between them, so each Extensions string must bring its own separator.
  if (GFormats->back().Reader) GReadableExtensions += Extensions;
  TZEPHFileManagerKnownFormats* known = GetFileManager()->GetKnownFormats();
  // The file manager holds one entry for all playlist formats; it is replaced on each registration
  // so that it carries the grown list.
  if (GKnownFormat != nullptr) known->Unregister(GKnownFormat);
  GKnownFormat = known->Register(u"Playlists", GetExtensions(), 2);
}

// The file manager may already be gone at shutdown, hence the null tests. The expander is
// unregistered while GExpander still holds its reference, and only then released.
void TZEPHPlaylistFormats::Finalize() {
  if (GExpander != nullptr) {
    if (GetFileManager() != nullptr) GetFileManager()->UnregisterExtension(GExpander->get());
    delete GExpander;
    GExpander = nullptr;
  }
  if (GKnownFormat != nullptr && GetFileManager() != nullptr) GetFileManager()->GetKnownFormats()->Unregister(GKnownFormat);
  GKnownFormat = nullptr;
  delete GFormats;
  GFormats = nullptr;
  GReadableExtensions.clear();
}

String TZEPHPlaylistFormats::GetExtensions() { return GReadableExtensions; }

// Goes by the extension alone, without opening the file. A format that can only be written does
// not count as a playlist here.
bool TZEPHPlaylistFormats::IsPlaylistFile(const String& FileName) {
  const String ext = zcExtractFileExt(FileName);
  return !ext.empty() && zcIsFileExtInList(GReadableExtensions, ext);
}

bool TZEPHPlaylistFormats::IsPlaylist(const String& FileName) { return !zcIsURL(FileName) && IsPlaylistFile(FileName); }

// True only if all names are playlists; an empty list gives false rather than passing by default.
bool TZEPHPlaylistFormats::IsPlaylistFiles(const std::vector<String>& FileNames) {
  if (FileNames.empty()) return false;
  for (const String& name : FileNames)
    if (!IsPlaylist(name)) return false;
  return true;
}

// False means that no reader could be created for the name. Exceptions from opening or parsing
// pass through to the caller.
bool TZEPHPlaylistFormats::Read(const String& FileName, IZEPHPlaylistItemsReceiver* Receiver) {
  std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
  if (!CreateReader(FileName, reader)) return false;
  reader->Read(nullptr, Receiver);
  return true;
}

bool TZEPHPlaylistFormats::ReadSummary(const String& FileName, TZEPHPlaylistSummary& Summary) {
  // Reset comes first, so the caller never sees values of an earlier playlist when no reader is
  // found.
  Summary.Reset();
  std::unique_ptr<TZEPHPlaylistFormatCustomTextReader> reader;
  if (!CreateReader(FileName, reader)) return false;
  reader->Read(&Summary, nullptr);
  return true;
}

bool TZEPHPlaylistFormats::HasWriter(const String& FileName) {
  const TFormatInfo* f = FindByName(FileName);
  return f != nullptr && static_cast<bool>(f->Writer);
}

bool TZEPHPlaylistFormats::CreateReader(const String& FileName,
                                        std::unique_ptr<TZEPHPlaylistFormatCustomTextReader>& Reader) {
  // The extension is checked before the file is opened, so unknown files are not touched.
  const TFormatInfo* f = FindByName(FileName);
  if (f == nullptr || !f->Reader) return false;
  // The whole text is decoded at creation, so the stream is needed only that long.
  std::unique_ptr<TStream> stream(new TFileStream(FileName, fmOpenRead | fmShareDenyWrite));
  Reader.reset(f->Reader(stream.get(), FileName));
  return Reader != nullptr;
}

// Looks for each format's signature in the first 256 bytes, decoded as text; in UTF-16 with a mark
// that is 127 characters, so a signature must appear early. The match is case-sensitive and may be
// anywhere in that piece.
bool TZEPHPlaylistFormats::CreateReaderByContent(TStream* Stream,
                                                 std::unique_ptr<TZEPHPlaylistFormatCustomTextReader>& Reader) {
  if (GFormats == nullptr) return false;
  const Int64 start = Stream->GetPosition();
  std::vector<Byte> head(256);
  head.resize(static_cast<size_t>(Stream->Read(head.data(), 256)));
  TCustomMemoryStream headStream(head.data(), static_cast<NativeInt>(head.size()));
  const String text = zcStreamReadText(&headStream, nullptr);
  // The reader takes the text from the current position, so without this step it would miss the
  // bytes just examined.
  Stream->SetPosition(start);
  for (const TFormatInfo& f : *GFormats)
    if (!f.Signature.empty() && f.Reader && text.find(f.Signature) != String::npos) {
      // No file name is known here, so the base constructor sets no search paths and relative
      // names stay relative unless the reader adds a path itself.
      Reader.reset(f.Reader(Stream, String()));
      return true;
    }
  return false;
}

// Returns null when the extension is unknown or its format has no writer, so callers must test the
// result or ask HasWriter first.
TZEPHPlaylistFormatCustomTextWriter* TZEPHPlaylistFormats::CreateWriter(const String& FileName, TStream* Stream) {
  const TFormatInfo* f = FindByName(FileName);
  return f != nullptr && f->Writer ? f->Writer(Stream) : nullptr;
}

// Takes ownership of Item, which must not be null, and frees it on return, also when AddItem
// throws. A receiver that needs the item later has to copy it, as the expander's helper does.
void ZephDeliverItem(IZEPHPlaylistItemsReceiver* Receiver, TZEPHPlaylistCustomItem* Item, Integer PlaybackQueueIndex) {
  TObjectHolder<TZEPHPlaylistCustomItem> item(Item);
  Receiver->AddItem(Item->GetFileName(), Item, PlaybackQueueIndex);
}

// Accepts an optional "-" followed by digits only; empty text, a lone "-", spaces or a "+" give
// false and leave Value untouched.
bool ZephParseDecimal(StringView Text, Int64& Value, bool Fullwidth) {
  size_t i = 0;
  const bool negative = !Text.empty() && Text[0] == u'-';
  if (negative) i = 1;
  if (i >= Text.size()) return false;
  // Growth stops once v reaches 10^12, so at most 13 significant digits count: twenty nines give
  // 9999999999999. The remaining characters are still checked, and a non-digit among them makes
  // the call fail.
  Int64 v = 0;
  for (; i < Text.size(); ++i) {
    Char c = Text[i];
    if (Fullwidth && c >= 0xFF10 && c <= 0xFF19) c = static_cast<Char>(u'0' + (c - 0xFF10));
    if (c < u'0' || c > u'9') return false;
    // Saturates rather than overflows on absurd lengths.
    if (v < 1'000'000'000'000LL) v = v * 10 + (c - u'0');
  }
  Value = negative ? -v : v;
  return true;
}

String ZephBytesToHex(const Byte* Bytes, size_t Count) {
  static const char16_t kHex[] = u"0123456789abcdef";
  String hex;
  hex.reserve(Count * 2);
  for (size_t i = 0; i < Count; ++i) {
    hex += kHex[Bytes[i] >> 4];
    hex += kHex[Bytes[i] & 15];
  }
  return hex;
}

// Reverses ZephBytesToHex but takes capitals too: "3F" gives 3 * 16 + 15 = 63. Odd length or a bad
// digit returns false with Bytes empty; empty text is valid and also gives no bytes, so only the
// result tells them apart.
bool ZephHexToBytes(StringView Text, std::vector<Byte>& Bytes) {
  Bytes.clear();
  if (Text.size() % 2 != 0) return false;
  const auto digit = [](Char c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  Bytes.reserve(Text.size() / 2);
  for (size_t i = 0; i < Text.size(); i += 2) {
    const int hi = digit(Text[i]), lo = digit(Text[i + 1]);
    if (hi < 0 || lo < 0) {
      Bytes.clear();
      return false;
    }
    Bytes.push_back(static_cast<Byte>(hi * 16 + lo));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Expander

namespace {
// Hands each entry of a playlist to the file manager's expansion of one file, so a playlist or
// folder inside the playlist expands in turn.
class TZEPHPlaylistExpandHelper : public TInterfacedObject, public IZEPHPlaylistItemsReceiver {
  ZCL_CLASS(TZEPHPlaylistExpandHelper, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHPlaylistItemsReceiver)
 public:
  TZEPHPlaylistExpandHelper(IZEPHFileManagerFilesReceiver* AReceiver, TZEPHFileManagerExpandAttributes* AAttributes,
                            bool& AStop)
      : FReceiver(AReceiver), FAttributes(AAttributes), FStop(AStop) {}
  void AddGroup(const String&, bool) override {}
  void AddItem(const String& FileName, TZEPHPlaylistCustomItem* Item, Integer) override {
    // The reader is not interrupted by a stop; it goes on delivering, and the remaining entries
    // are dropped here.
    if (FStop) return;
    IPtr<IZBLFileInfo> info;
    if (Item != nullptr) {
      // The item is only lent for this call, so its data is copied into an object that can outlive
      // it.
      auto* copy = Create<TZBLFileInfo>();
      copy->Assign(Item);
      info = IPtr<IZBLFileInfo>(Create<TZBLFileInfoKeeper>(copy));
    }
    GetFileManager()->Expand(FileName, info.get(), FReceiver, FAttributes, FStop);
  }

 private:
  IZEPHFileManagerFilesReceiver* FReceiver;
  TZEPHFileManagerExpandAttributes* FAttributes;
  // Refers to the caller's own flag, so a stop raised while one entry expands is seen by the next
  // entry and by the caller.
  bool& FStop;
};
}  // namespace

bool TZEPHPlaylistExpander::Expand(const String& FileName, Integer FileAttributes,
                                   IZEPHFileManagerFilesReceiver* Receiver, TZEPHFileManagerExpandAttributes* Attributes,
                                   bool& Stop) {
  if (FileAttributes == -1 || TZEPHFileAttrs::IsDirectory(FileAttributes)) return false;
  if (!TZEPHPlaylistFormats::IsPlaylistFile(FileName)) return false;
  // Held by a counted reference for the whole read, since the reader gets only a plain pointer.
  IPtr<IZEPHPlaylistItemsReceiver> helper(Create<TZEPHPlaylistExpandHelper>(Receiver, Attributes, Stop));
  // Errors reach the file manager, which logs them and treats the file as a plain one.
  return TZEPHPlaylistFormats::Read(FileName, helper.get());
}

// Finalize undoes this. The pointer registered here is the same one passed to UnregisterExtension
// later, so GExpander must not be replaced in between.
void detail::PlaylistFormatsInitialization() {
  GExpander = new IPtr<IInterface>(static_cast<IZEPHFileManagerObjectExpander*>(Create<TZEPHPlaylistExpander>()));
  GetFileManager()->RegisterExtension(GExpander->get());
}
