/*
 * Reads the older skin packages into a TZSESkin and, for some formats, only their details. The
 * scrambled family reads a version, a key, then details and a packed body in stream order; the
 * body becomes a container whose file table LoadFiles turns into skin files. The INI-era container
 * instead has a fixed header, an unkeyed body and a list of aliases. Formats without a details
 * record get author, name, description and preview from the loaded files, so that step has to
 * follow the file loading. Steps are called through Class, which lets a descendant format replace
 * just the part that differs.
 */
#include "zse/formats/ZSE.Formats.Legacy.Packages.h"

#include <algorithm>
#include <vector>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.ZLib.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Skins.Utils.h"

namespace {

// Details records above this size are refused: the writers never made larger ones.
constexpr Integer MaxDetailsSize = 0x3FFFB;
// Deflate packs at most about 1032 bytes into one, so a stated unpacked size above this bound
// cannot be honest and is not allocated.
constexpr Int64 MaxInflateRatio = 1032;
// 32 bytes of name, 32 of author, 3 that are not read, and the 4-byte file count at offset 67.
constexpr Integer ZCS2HeaderSize = 71;
// A 32-byte alias followed by the 32-byte name of the file it stands for.
constexpr Integer LinkRecordSize = 64;

// Raises the same exception type as a short ReadBuffer, so callers see a damaged size field and a
// truncated stream alike.
[[noreturn]] void RaiseReadError() { throw EReadError(u"Stream read error"); }

// The value is signed: sizes and counts can come out negative and must be checked by the caller,
// while keys are cast to Cardinal.
Integer ReadInt32(TStream* Stream) {
  Integer value = 0;
  Stream->ReadBuffer(&value, 4);
  return value;
}

// Fails before allocating when the stream cannot hold Count more bytes.
void CheckLeft(TStream* Stream, Int64 Count) {
  // A Count equal to the rest of the stream passes, so the last item may end exactly at the end.
  if (Count < 0 || Count > StreamGetBytesLeft(Stream)) RaiseReadError();
}

// The length word counts characters, not bytes: 5 means that 10 bytes follow.
String ReadCountedString(TStream* Stream) {
  const Word length = StreamReadWord(Stream);
  CheckLeft(Stream, Int64(length) * 2);
  String text;
  StreamReadUnicodeString(Stream, text, length);
  return text;
}

// The container takes over the stream, so the caller must not free it.
IPtr<IZCLStreamContainer> OwnContainer(TMemoryStream* Stream) {
  return IPtr<IZCLStreamContainer>(TZCLStreamContainer::CreateOwning(Stream));
}

// Removes each occurrence, not only one at the end, so "Play_skin.bmp" gives "Play.bmp". The
// search resumes at the point of removal, which also catches a suffix that directly follows
// another.
String RemoveSkinSuffix(String Name) {
  static const String suffix = u"_skin";
  for (size_t at = Name.find(suffix); at != String::npos; at = Name.find(suffix, at)) Name.erase(at, suffix.size());
  return Name;
}

// The name without its extension when the extension names a kind.
void SplitFileName(const String& FileName, String& Name, TZSESkinFileKind& Kind) {
  // An extension of no known kind stays in the name. Such files are therefore looked up by full
  // name with sfkUnknown, as "Main.ini" and "links.system" are.
  Kind = SkinFileExtToKind(FileName);
  Name = FileName;
  if (Kind != sfkUnknown) {
    const size_t dot = FileName.rfind(u'.');
    if (dot != String::npos) Name.resize(dot);
  }
}

}  // namespace

// Returns False, leaving Ini untouched, when the file is missing or has no data. A failure while
// parsing is passed on after the stream is unlocked.
bool LegacyLoadMainIni(TZSESkin* Skin, TZCLIniFile* Ini) {
  TZSESkinFile* file;
  if (!Skin->GetFiles()->Find(u"Main.ini", sfkUnknown, file) || !file->GetData()) return false;
  const IPtr<IZCLStreamContainer> data = file->GetData();
  TStream* stream = data->LockStream();
  try {
    Ini->LoadFromStream(stream);
  } catch (...) {
    data->UnlockStream();
    throw;
  }
  data->UnlockStream();
  return true;
}

// The field ends at the first zero byte or, when it is completely filled, after Count bytes, so a
// 32-character name needs no terminator.
String LegacyAnsiField(const Byte* Bytes, Integer Count) {
  const Byte* end = std::find(Bytes, Bytes + Count, Byte(0));
  return TEncoding::GetANSI()->GetString(Bytes, static_cast<Integer>(end - Bytes));
}

void LegacyLoadDetailsFromFiles(TZSESkin* Skin) {
  TZSESkinDetails* details = Skin->GetDetails();
  TZSESkinFiles* files = Skin->GetFiles();
  TZSESkinFile* file;
  if (files->Find(u"Preview", sfkBitmap, file)) {
    // A preview that cannot be decoded leaves the details without one, as a package's own does.
    try {
      Skin->GetResources()->LoadBitmap(u"Preview", details->GetPreview());
    } catch (const Exception&) {
      details->GetPreview()->SetSize(0, 0);
    }
  }
  // Description, author and name are replaced only when their source file exists. With Main.ini
  // present but a key missing, the empty default is stored.
  if (files->Find(u"Info", sfkText, file)) details->SetDescription(Skin->GetResources()->LoadText(u"Info"));
  TObjectHolder<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  if (LegacyLoadMainIni(Skin, ini.Get())) {
    details->SetAuthor(ini->ReadString(u"FILE", u"Author", String()));
    details->SetName(ini->ReadString(u"FILE", u"SkinName", String()));
  }
}

// ---- the scrambled package family -----------------------------------------------------------

void TZSESkinFormatZCS4::Load(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  // The reads follow the stream layout and each starts where the last one stopped, so they cannot
  // be reordered. The key is needed by both the details and the body.
  Skin->GetDetails()->SetVersion(Class->ReadVersion(Stream));
  const Cardinal key = Cardinal(ReadInt32(Stream));
  Class->ReadDetails(Stream, Skin->GetDetails(), key);
  const IPtr<IZCLStreamContainer> body = Class->ReadBody(Stream, key, Progress);
  Class->LoadFiles(body, Skin);
}

// Stops before the body, so details can be had without unpacking any files. Clear comes first so
// that nothing of an earlier skin remains if a read fails.
void TZSESkinFormatZCS4::LoadDetails(Self Class, TStream* Stream, TZSESkinDetails* Details) {
  Details->Clear();
  Details->SetVersion(Class->ReadVersion(Stream));
  const Cardinal key = Cardinal(ReadInt32(Stream));
  Class->ReadDetails(Stream, Details, key);
}

void TZSESkinFormatZCS4::LoadFiles(Self, const IPtr<IZCLStreamContainer>& Body, TZSESkin* Skin) {
  TStream* stream = Body->LockStream();
  try {
    const Integer count = ReadInt32(stream);
    // Every entry takes at least a length word and two 32-bit fields.
    if (count < 0) RaiseReadError();
    CheckLeft(stream, Int64(count) * 10);
    // Count is bounded by the check above, so these allocations cannot exceed what the stream
    // could really describe.
    std::vector<String> names(static_cast<size_t>(count));
    std::vector<Integer> offsets(names.size()), sizes(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      names[i] = ReadCountedString(stream);
      offsets[i] = ReadInt32(stream);
      sizes[i] = ReadInt32(stream);
    }
    // An entry that reaches beyond the data area (a negative offset or size included) keeps the
    // part that lies inside it: one damaged file does not cost the package its other files.
    const Int64 dataStart = stream->GetPosition();
    const Int64 dataSize = stream->GetSize() - dataStart;
    for (size_t i = 0; i < names.size(); ++i) {
      // With 100 data bytes, offset 90 and size 20 keep 10 bytes; offset 120 becomes 100 and
      // leaves an empty file. Clamping the offset first keeps the upper bound for the size from
      // going negative.
      const Int64 offset = std::clamp<Int64>(offsets[i], 0, dataSize);
      const Int64 size = std::clamp<Int64>(sizes[i], 0, dataSize - offset);
      // Each file is a window on Body, given by start and length, rather than a separate buffer.
      Skin->GetFiles()->AddFile(
          names[i], IPtr<IZCLStreamContainer>(Create<TZCLSubStreamContainer>(Body, dataStart + offset, size)));
    }
  } catch (...) {
    Body->UnlockStream();
    throw;
  }
  Body->UnlockStream();
}

IPtr<IZCLStreamContainer> TZSESkinFormatZCS4::ReadBody(Self, TStream* Stream, Cardinal Key,
                                                       const TZCLProgressEvent& Progress) {
  // Widened to Int64 so that the bound below is computed without overflow. With 1000 bytes left, a
  // stated size of up to 1032064 is accepted.
  const Int64 size = ReadInt32(Stream);
  // A size that no deflate data of this length can reach is damage; it is never allocated.
  if (size < 0 || size > StreamGetBytesLeft(Stream) * MaxInflateRatio + 64) throw EZDecompressionError(u"Unpack Error");
  return OwnContainer(SkinPackageUnpack(Stream, Progress, Key, size));
}

TZSESkinVersion TZSESkinFormatZCS4::ReadVersion(Self, TStream* Stream) { return TZSESkinVersion::FromInteger(ReadInt32(Stream)); }

void TZSESkinFormatZCS4::ReadDetails(Self Class, TStream* Stream, TZSESkinDetails* Details, Cardinal Key) {
  const Integer size = ReadInt32(Stream);
  if (size <= 0 || size > MaxDetailsSize) throw EZSEStreamCorrupted(Class->ClassName() + u".DetailsLoad fails");
  CheckLeft(Stream, size);
  TObjectHolder<TMemoryStream> record(StreamReadMemoryStream(Stream, size));
  // The record is unscrambled in place and has to be so before it is parsed.
  SkinPackageXor(record->GetMemory(), size, Key);
  Details->LoadFromStream(record.Get());
}

// Throws before touching the stream or the skin, so a failed save leaves both as they were.
void TZSESkinFormatZCS3v6::Save(TZSESkinFormatClass, TStream*, TZSESkin*, const TZCLProgressEvent&) {
  throw ENotSupportedException(u"TZSESkinFormatZCS3v6.Save");
}

IPtr<IZCLStreamContainer> TZSESkinFormatZCS3v6::ReadBody(Self, TStream* Stream, Cardinal Key,
                                                         const TZCLProgressEvent& Progress) {
  // This body has no size field: the packed data starts right after the preceding part, and 0 is
  // passed in place of a size. Reading a size here would swallow its first four bytes.
  return OwnContainer(SkinPackageUnpack(Stream, Progress, Key, 0));
}

void TZSESkinFormatZCS3v2::Load(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  Skin->GetDetails()->SetVersion(Class->ReadVersion(Stream));
  const Cardinal key = Cardinal(ReadInt32(Stream));
  const IPtr<IZCLStreamContainer> body = Class->ReadBody(Stream, key, Progress);
  Class->LoadFiles(body, Skin);
  // There is no details record between key and body here, so the details come from the files just
  // added.
  LegacyLoadDetailsFromFiles(Skin);
}

// Here name, size and contents of a file follow one another, with no table in front. AddFromStream
// has to consume exactly size bytes for the next name to be found. A size beyond the end thus
// fails the whole load instead of shortening one file.
void TZSESkinFormatZCSPv33::LoadFiles(Self, const IPtr<IZCLStreamContainer>& Body, TZSESkin* Skin) {
  TStream* stream = Body->LockStream();
  try {
    const Integer count = ReadInt32(stream);
    if (count < 0) RaiseReadError();
    for (Integer i = 0; i < count; ++i) {
      const String name = ReadCountedString(stream);
      const Integer size = ReadInt32(stream);
      CheckLeft(stream, size);
      Skin->GetFiles()->AddFromStream(name, stream, size);
    }
  } catch (...) {
    Body->UnlockStream();
    throw;
  }
  Body->UnlockStream();
}

// ---- the INI-era container ------------------------------------------------------------------

void TZSESkinFormatZCS2::Load(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  Skin->GetDetails()->SetVersion(Class->GetVersion());
  Byte header[ZCS2HeaderSize];
  Stream->ReadBuffer(header, ZCS2HeaderSize);
  Integer count;
  // Copied bytewise because offset 67 is not aligned for an Integer. A negative count simply adds
  // no files.
  std::copy(header + 67, header + 71, reinterpret_cast<Byte*>(&count));
  TZSESkinFiles* files = Skin->GetFiles();
  {
    // The body has no key. Its memory is released at the end of this block, before the links are
    // handled.
    TObjectHolder<TMemoryStream> body(SkinPackageUnpack(Stream, Progress, std::nullopt, 0));
    for (Integer i = 0; i < count; ++i) {
      const String name = RemoveSkinSuffix(Class->ReadShortString(body.Get()));
      const Integer size = ReadInt32(body.Get());
      CheckLeft(body.Get(), size);
      files->AddFromStream(name, body.Get(), size);
    }
  }

  TZSESkinFile* links;
  if (files->Find(u"links.system", sfkUnknown, links)) {
    std::vector<Byte> records;
    const IPtr<IZCLStreamContainer> data = links->GetData();
    try {
      if (data) {
        TStream* stream = data->LockStream();
        // Dividing first drops an incomplete record at the end: 150 bytes give 128, that is two
        // links.
        records.resize(static_cast<size_t>(stream->GetSize() / LinkRecordSize * LinkRecordSize));
        try {
          if (!records.empty()) stream->ReadBuffer(records.data(), static_cast<Integer>(records.size()));
        } catch (...) {
          data->UnlockStream();
          throw;
        }
        data->UnlockStream();
      }
      for (size_t at = 0; at < records.size(); at += LinkRecordSize) {
        String existing;
        TZSESkinFileKind kind;
        // The target name gets the same suffix removal as the stored files, since otherwise it
        // would not match them.
        SplitFileName(RemoveSkinSuffix(LegacyAnsiField(&records[at + 32], 32)), existing, kind);
        TZSESkinFile* file;
        // A link whose target does not exist is skipped, and the remaining links still apply.
        if (!files->Find(existing, kind, file)) continue;
        // The alias takes the kind of the file it names.
        String alias = RemoveSkinSuffix(LegacyAnsiField(&records[at], 32));
        const size_t dot = alias.rfind(u'.');
        // Files of a known kind are stored without extension, so the alias loses its own too. For
        // an unknown kind it is kept as part of the name.
        if (kind != sfkUnknown && dot != String::npos) alias.resize(dot);
        files->Add(alias, kind, file->GetData());
      }
    } catch (...) {
      // The link list is not a skin file and is removed on failure as well as on success.
      files->Delete(u"links.system", sfkUnknown);
      throw;
    }
    files->Delete(u"links.system", sfkUnknown);
  }

  // Runs after the links, because Preview, Info or Main.ini may exist only as an alias. The header
  // fields come later still and override Main.ini; an empty one leaves its value in place.
  LegacyLoadDetailsFromFiles(Skin);
  const String author = LegacyAnsiField(header + 32, 32);
  const String name = LegacyAnsiField(header, 32);
  if (!author.empty()) Skin->GetDetails()->SetAuthor(author);
  if (!name.empty()) Skin->GetDetails()->SetName(name);
}

String TZSESkinFormatZCS2::ReadShortString(Self, TStream* Stream) {
  Byte length = 0;
  Stream->ReadBuffer(&length, 1);
  // A one-byte length cannot exceed 255, so the buffer holds any name.
  Byte bytes[255];
  Stream->ReadBuffer(bytes, length);
  return TEncoding::GetANSI()->GetString(bytes, length);
}

String TZSESkinFormatZCSPv2::ReadShortString(Self, TStream* Stream) {
  Byte bytes[32];
  // The whole field is consumed even for a shorter name, which leaves the stream at the size that
  // follows.
  Stream->ReadBuffer(bytes, 32);
  return LegacyAnsiField(bytes, 32);
}

// Registers class references, not instances: the loaders above keep no state and work from Class
// and their arguments.
void LegacyPackagesInitialize() {
  TZSESkinFormatList* formats = SkinFormats();
  formats->Add(TZSESkinFormatZCS4::StaticClass());
  formats->Add(TZSESkinFormatZCS3v3::StaticClass());
  formats->Add(TZSESkinFormatZCS3v5::StaticClass());
  formats->Add(TZSESkinFormatZCS3v6::StaticClass());
  formats->Add(TZSESkinFormatZCS3v1::StaticClass());
  formats->Add(TZSESkinFormatZCS3v2::StaticClass());
  formats->Add(TZSESkinFormatZCSPv30::StaticClass());
  formats->Add(TZSESkinFormatZCSPv32::StaticClass());
  formats->Add(TZSESkinFormatZCSPv33::StaticClass());
  formats->Add(TZSESkinFormatZCSPv3::StaticClass());
  formats->Add(TZSESkinFormatZCSPv2::StaticClass());
}
