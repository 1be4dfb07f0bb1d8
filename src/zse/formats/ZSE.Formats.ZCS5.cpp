#include "zse/formats/ZSE.Formats.ZCS5.h"

#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.ZLib.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Crypto.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Skins.Utils.h"

namespace {

constexpr Integer KeyLength = 16;

// Reads of a package: a count or size that exceeds what is left fails before any allocation.
void CheckLeft(TStream* Stream, Int64 Count) {
  if (Count < 0 || Count > StreamGetBytesLeft(Stream)) throw EReadError(u"Stream read error");
}

Integer ReadInt(TStream* Stream) {
  Integer value = 0;
  Stream->ReadBuffer(&value, 4);
  return value;
}

Byte ReadByte(TStream* Stream) {
  Byte value = 0;
  Stream->ReadBuffer(&value, 1);
  return value;
}

String ReadText(TStream* Stream) {
  const Word length = StreamReadWord(Stream);
  CheckLeft(Stream, Int64(length) * 2);
  return StreamReadString(Stream, length);
}

void WriteByte(TStream* Stream, Byte Value) { Stream->WriteBuffer(&Value, 1); }

// The scrambling header; returns the XOR stream that reads the body (not owning Stream).
TXORStream* ReadScrambling(TStream* Stream) {
  if (ReadByte(Stream) != 0) RaiseStreamCorrupted();
  const Byte length = ReadByte(Stream);
  if (length == 0) RaiseStreamCorrupted();
  TBytes key(length);
  Stream->ReadBuffer(key.data(), length);
  return Create<TXORStream>(key, Stream, soReference);
}

// The details block: its size, then the record read from a copy of exactly that many bytes.
void ReadDetailsBlock(TStream* Stream, TZSESkinDetails* Details) {
  const Integer size = ReadInt(Stream);
  CheckLeft(Stream, size);
  TObjectHolder<TMemoryStream> record(StreamReadMemoryStream(Stream, size));
  Details->SetName(ReadText(record.Get()));
  Details->SetAuthor(ReadText(record.Get()));
  Details->SetDescription(ReadText(record.Get()));
  Details->GetPreview()->SetSize(0, 0);
  if (ReadByte(record.Get()) != 0) {
    // The picture runs to the end of the record; one that cannot be decoded stays empty.
    TMemoryStream* picture = StreamReadMemoryStream(record.Get(), StreamGetBytesLeft(record.Get()));
    try {
      Details->GetPreview()->LoadFromStream(*picture);
    } catch (const Exception&) {
      Details->GetPreview()->SetSize(0, 0);
    }
    Free(picture);
  }
}

void Report(const TZCLProgressEvent& Progress, Integer Done, Integer Count) {
  if (Progress) Progress(nullptr, static_cast<Single>(static_cast<double>(Done) / Count * 100.0));
}

// Holds a container's stream for the length of a scope.
class TDataLock {
 public:
  explicit TDataLock(IZCLStreamContainer* AData) : FData(AData), FStream(AData->LockStream()) {}
  ~TDataLock() { FData->UnlockStream(); }
  TStream* Stream() const { return FStream; }

 private:
  IZCLStreamContainer* FData;
  TStream* FStream;
};

}  // namespace

// ---- compressed entry ---------------------------------------------------------------------------

TZSEZLibFileData::TZSEZLibFileData(TStream* Stream, Int64 AUnpackedSize, Int64 PackedSize)
    : FUnpackedSize(AUnpackedSize), FSizeKnown(AUnpackedSize != 0) {
  CheckLeft(Stream, PackedSize);
  FPacked = StreamReadMemoryStream(Stream, PackedSize);
}

TZSEZLibFileData::~TZSEZLibFileData() {
  Free(FUnpacked);
  Free(FPacked);
}

Int64 TZSEZLibFileData::GetSize() {
  if (!FSizeKnown) {
    FSizeKnown = true;
    FPacked->SetPosition(0);
    try {
      FUnpackedSize = SkinPackageGetUnpackedSize(FPacked);
    } catch (const Exception&) {
      // Damaged data reports its error when it is first unpacked.
    }
  }
  return FUnpackedSize;
}

TStream* TZSEZLibFileData::LockStream() {
  Free(FUnpacked);
  FUnpacked = nullptr;
  // Deflate expands at most about 1032 to 1: a negative or larger stated size is damage, not
  // data, and is never allocated.
  if (FUnpackedSize < 0 || FUnpackedSize > FPacked->GetSize() * 1032 + 1024) throw EZDecompressionError(u"Unpack Error");
  FPacked->SetPosition(0);
  FUnpacked = SkinPackageUnpack(FPacked, nullptr, std::nullopt, FUnpackedSize);
  FUnpacked->SetPosition(0);
  if (!FSizeKnown) {
    FUnpackedSize = FUnpacked->GetSize();
    FSizeKnown = true;
  }
  return FUnpacked;
}

void TZSEZLibFileData::UnlockStream() {
  Free(FUnpacked);
  FUnpacked = nullptr;
}

// ---- format ------------------------------------------------------------------------------------

void TZSESkinFormatZCS5::Load(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  Skin->GetDetails()->SetVersion(TZSESkinVersion::FromInteger(ReadInt(Stream)));
  TObjectHolder<TXORStream> body(ReadScrambling(Stream));
  ReadDetailsBlock(body.Get(), Skin->GetDetails());
  const Integer count = ReadInt(body.Get());
  // Every entry takes at least its name's length, kind, size and compression bytes.
  CheckLeft(body.Get(), Int64(count) * 8);
  TZSESkinFiles* files = Skin->GetFiles();
  for (Integer i = 0; i < count; ++i) {
    const String name = ReadText(body.Get());
    const TZSESkinFileKind kind = ReadByte(body.Get());
    const Integer size = ReadInt(body.Get());
    IPtr<IZCLStreamContainer> data;
    switch (ReadByte(body.Get())) {
      case 0: {
        // A negative size takes the rest of the package.
        const Int64 stored = size < 0 ? StreamGetBytesLeft(body.Get()) : Int64(size);
        CheckLeft(body.Get(), stored);
        data = IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(body.Get(), stored));
        break;
      }
      case 1: {
        // An unpacked size below 0 is damage: the table cannot be trusted beyond it.
        if (size < 0) throw EReadError(u"Stream read error");
        const Integer packed = ReadInt(body.Get());
        data = IPtr<IZCLStreamContainer>(Create<TZSEZLibFileData>(body.Get(), Int64(size), Int64(packed)));
        break;
      }
      default:
        RaiseUnsupportedCompression();
    }
    files->Add(name, kind, data);
    Report(Progress, i + 1, count);
  }
}

void TZSESkinFormatZCS5::LoadDetails(Self, TStream* Stream, TZSESkinDetails* Details) {
  Details->Clear();
  Details->SetVersion(TZSESkinVersion::FromInteger(ReadInt(Stream)));
  TObjectHolder<TXORStream> body(ReadScrambling(Stream));
  ReadDetailsBlock(body.Get(), Details);
}

void TZSESkinFormatZCS5::Save(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  const TZSESkinSignature identity = GetSignature();
  Stream->WriteBuffer(identity.Signature, 4);
  WriteByte(Stream, identity.Version);
  StreamWriteInteger(Stream, Skin->GetDetails()->GetVersion().ToInteger());
  TGUID guid;
  if (CreateGUID(guid) != 0) throw EOSError(u"Cannot create a GUID");
  TBytes key(KeyLength);
  static_assert(sizeof(TGUID) == KeyLength);
  std::memcpy(key.data(), &guid, KeyLength);
  WriteByte(Stream, 0);
  WriteByte(Stream, KeyLength);
  Stream->WriteBuffer(key.data(), KeyLength);

  TObjectHolder<TXORStream> body(Create<TXORStream>(key, Stream, soReference));
  TObjectHolder<TMemoryStream> record(Create<TMemoryStream>());
  Skin->GetDetails()->SaveToStream(record.Get());
  StreamWriteInteger(body.Get(), static_cast<Integer>(record->GetSize()));
  record->SetPosition(0);
  StreamCopyAll(body.Get(), record.Get());
  record.Reset();

  TZSESkinFiles* files = Skin->GetFiles();
  const Integer count = files->GetCount();
  StreamWriteInteger(body.Get(), count);
  // An entry's table fields and packed data are gathered first and go to the body in one write
  // each: the package's stream may be a file, which would otherwise be called per field.
  TObjectHolder<TMemoryStream> head(Create<TMemoryStream>());
  TObjectHolder<TMemoryStream> packed(Create<TMemoryStream>());
  for (Integer i = 0; i < count; ++i) {
    TZSESkinFile* file = files->GetItem(i);
    head->SetPosition(0);
    StreamWriteStringWithLength(head.Get(), file->GetName());
    WriteByte(head.Get(), file->GetKind());
    TDataLock lock(file->GetData().get());
    // The size is that of the bytes that follow, not what the container claims beforehand.
    const Int64 size = lock.Stream()->GetSize();
    if (size > 0x7FFFFFFF) throw EWriteError(u"Skin file is too large: " + file->GetName());
    StreamWriteInteger(head.Get(), static_cast<Integer>(size));
    lock.Stream()->SetPosition(0);
    if (file->GetKind() == sfkImage) {
      WriteByte(head.Get(), 0);
      body->WriteBuffer(head->GetMemory(), head->GetPosition());
      if (auto* memory = dynamic_cast<TCustomMemoryStream*>(lock.Stream()))
        body->WriteBuffer(memory->GetMemory(), size);
      else
        StreamCopyPart(body.Get(), lock.Stream(), size);
    } else {
      WriteByte(head.Get(), 1);
      packed->SetPosition(0);
      SkinPackagePack(lock.Stream(), packed.Get());
      const Int64 packedSize = packed->GetPosition();
      if (packedSize > 0x7FFFFFFF) throw EWriteError(u"Skin file is too large: " + file->GetName());
      StreamWriteInteger(head.Get(), static_cast<Integer>(packedSize));
      body->WriteBuffer(head->GetMemory(), head->GetPosition());
      body->WriteBuffer(packed->GetMemory(), packedSize);
    }
    Report(Progress, i + 1, count);
  }
}

void FormatZCS5Initialize() {
  TZSESkinFormatClass existing;
  if (!SkinFormats()->Find(TZSESkinFormatZCS5::GetSignature(), existing))
    SkinFormats()->Add(TZSESkinFormatZCS5::StaticClass());
}
