#include "zephse/project/ZEPHSE.Project.Format.h"

#include <sys/stat.h>

#include <future>
#include <mutex>
#include <vector>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/formats/ZSE.Formats.Legacy.Packages.h"

namespace {

// The writers never made a larger details block.
constexpr Integer MaxDetailsSize = 262139;

[[noreturn]] void RaiseReadError() { throw EReadError(u"Stream read error"); }

// Fails before anything is allocated when the stream cannot hold Count more bytes.
void CheckLeft(TStream* Stream, Int64 Count) {
  if (Count < 0 || Count > StreamGetBytesLeft(Stream)) RaiseReadError();
}

Integer ReadInt(TStream* Stream) {
  Integer value = 0;
  Stream->ReadBuffer(&value, 4);
  return value;
}

void WriteInt(TStream* Stream, Integer Value) { Stream->WriteBuffer(&Value, 4); }

String ReadText(TStream* Stream) {
  const Word length = StreamReadWord(Stream);
  CheckLeft(Stream, Int64(length) * 2);
  return StreamReadString(Stream, length);
}

// A count of entries each of which takes at least MinEntrySize bytes.
Integer ReadCount(TStream* Stream, Integer MinEntrySize) {
  const Integer count = ReadInt(Stream);
  CheckLeft(Stream, Int64(count) * MinEntrySize);
  return count;
}

Integer ReadSize(TStream* Stream) {
  const Integer size = ReadInt(Stream);
  CheckLeft(Stream, size);
  return size;
}

// The CRC-32 from the stream's position to its end, reported to the calculator's stage.
Cardinal ChecksumToEnd(TStream* Stream, TZCLProgressCalculator& Calculator) {
  TZCLHashState state;
  TZCLHashCRC32::Initialize(state);
  TZCLHashCRC32::UpdateFromStream(state, Stream, [&](TObject*, Single Percent) { Calculator.SetStageProgress(Percent); });
  return Cardinal(TZCLHashCRC32::Finalize(state).AsInt64());
}

void Report(const TZCLProgressEvent& Progress, Integer Index, Integer Count) {
  if (Progress) Progress(nullptr, static_cast<Single>((Index + 1) * 100.0 / Count));
}

// The picture as a bottom-up 24-bit BMP file; alpha is dropped.
void WriteBmp24(TStream* Stream, TZCLBitmap* Bitmap) {
  const Integer width = Bitmap->GetWidth(), height = Bitmap->GetHeight();
  const Integer stride = (width * 3 + 3) & ~3;
  const Cardinal imageSize = Cardinal(stride) * Cardinal(height);
  Byte header[54] = {'B', 'M'};
  auto put32 = [&](Integer At, Cardinal Value) {
    for (Integer i = 0; i < 4; ++i) header[At + i] = Byte(Value >> (8 * i));
  };
  put32(2, 54 + imageSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, Cardinal(width));
  put32(22, Cardinal(height));
  header[26] = 1;
  header[28] = 24;
  put32(34, imageSize);
  put32(38, 2835);
  put32(42, 2835);
  Stream->WriteBuffer(header, sizeof header);
  std::vector<Byte> row(static_cast<size_t>(stride));
  for (Integer y = height - 1; y >= 0; --y) {
    const auto* pixels = static_cast<const Cardinal*>(Bitmap->ScanLine(y));
    for (Integer x = 0; x < width; ++x) {
      row[size_t(x) * 3] = Byte(pixels[x]);
      row[size_t(x) * 3 + 1] = Byte(pixels[x] >> 8);
      row[size_t(x) * 3 + 2] = Byte(pixels[x] >> 16);
    }
    Stream->WriteBuffer(row.data(), stride);
  }
}

// Size bytes from the position: a view of a whole file read at once, or a copy.
IPtr<IZCLStreamContainer> EntryData(TStream* Stream, Integer Size) {
  if (auto* file = dynamic_cast<TZEPHSEProjectFileStream*>(Stream)) return file->Share(Size);
  return IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(Stream, Int64(Size)));
}

// Gen-4 entries: the kind follows from the name's extension.
void ReadNamedEntries(TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  const Integer count = ReadCount(Stream, 6);
  for (Integer i = 0; i < count; ++i) {
    const String fileName = ReadText(Stream);
    const Integer size = ReadSize(Stream);
    Skin->GetFiles()->AddFile(fileName, EntryData(Stream, size));
    Report(Progress, i, count);
  }
}

// Some bytes of a project file read at once, read-only; the file's bytes live as long as any view.
class TSharedBytesContainer : public TInterfacedObject, public IZCLStreamContainer {
  RTL_INTERFACES(TInterfacedObject, IZCLStreamContainer)
 public:
  TSharedBytesContainer(std::shared_ptr<const Byte> ABytes, const Byte* Data, Int64 Size)
      : FBytes(std::move(ABytes)), FStream(Data, NativeInt(Size)) {}
  Int64 GetSize() override { return FStream.GetSize(); }
  TStream* LockStream() override {
    FLock.lock();
    FStream.SetPosition(0);
    return &FStream;
  }
  void UnlockStream() override { FLock.unlock(); }

 private:
  std::shared_ptr<const Byte> FBytes;
  TCustomMemoryStream FStream;
  std::recursive_mutex FLock;
};

}  // namespace

// ---- a project file read at once ------------------------------------------------------------

namespace {

// What tells one state of a file from another: a file replaced, rewritten or resized since its
// bytes were read is read again.
struct TFileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  bool operator==(const TFileIdentity& Other) const {
    return Device == Other.Device && Inode == Other.Inode && Size == Other.Size &&
           Modified.tv_sec == Other.Modified.tv_sec && Modified.tv_nsec == Other.Modified.tv_nsec;
  }
};

bool Identify(TFileStream& File, TFileIdentity& Identity) {
  struct stat info;
  if (fstat(File.GetHandle(), &info) != 0) return false;
  Identity = {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  return true;
}

// The whole file's size, checked before anything is allocated for it. The bytes are left
// unset, as the read fills every one: zeroing them first would touch every page twice.
std::shared_ptr<Byte> AllocateWhole(TFileStream& File, NativeInt& Size) {
  const Int64 size = File.GetSize();
  if (size < 0 || size > 0x7FFFFFFF) throw EReadError(u"Stream read error");
  Size = NativeInt(size);
  return std::shared_ptr<Byte>(new Byte[size_t(std::max<Int64>(size, 1))], std::default_delete<Byte[]>());
}

void ReadWhole(TFileStream& File, Byte* Bytes, NativeInt Size) {
  File.SetPosition(0);
  if (Size > 0) File.ReadBuffer(Bytes, Size);
}

// Reads a byte of every page. The kernel's copy fills the pages, but the first read from the
// program's own code may still fault on each of them (a virtual machine maps them lazily, at some
// microseconds a page): a reading thread pays that here, not the UI thread in the checksum pass.
void TouchPages(const Byte* Bytes, NativeInt Size) {
  constexpr NativeInt PageSize = 4096;
  Byte sum = 0;
  for (NativeInt i = 0; i < Size; i += PageSize) sum ^= static_cast<const volatile Byte*>(Bytes)[i];
  (void)sum;
}

// A read started ahead of its stream. The buffer is allocated by the UI thread, so that it goes
// back to that thread's heap for what the load allocates next; the thread only fills it.
struct TPrefetch {
  String FileName;
  TFileIdentity Identity;
  std::shared_ptr<Byte> Bytes;
  NativeInt Size = 0;
  std::future<void> Read;
};
std::unique_ptr<TPrefetch> GPrefetch;

// The prefetched bytes of FileName as it is now, or null (read it here).
std::shared_ptr<const Byte> TakePrefetched(const String& FileName, TFileStream& File, NativeInt& Size) {
  std::unique_ptr<TPrefetch> prefetch = std::move(GPrefetch);
  if (!prefetch) return nullptr;
  // Waits for the read whether or not its bytes are taken: the thread writes into them.
  try {
    prefetch->Read.get();
  } catch (...) {
    return nullptr;  // read again here, which reports what failed
  }
  TFileIdentity now;
  if (prefetch->FileName != FileName || !Identify(File, now) || !(now == prefetch->Identity)) return nullptr;
  Size = prefetch->Size;
  return prefetch->Bytes;
}

}  // namespace

void TZEPHSEProjectFileStream::Prefetch(const String& FileName, std::function<void(TZEPHSEProjectFileStream& Data)> Then) {
  GPrefetch.reset();
  if (FileName.empty()) return;
  try {
    auto prefetch = std::make_unique<TPrefetch>();
    auto file = std::make_shared<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    if (!Identify(*file, prefetch->Identity)) return;
    prefetch->FileName = FileName;
    prefetch->Bytes = AllocateWhole(*file, prefetch->Size);
    IsMultiThread = true;
    prefetch->Read = std::async(std::launch::async, [file, bytes = std::shared_ptr<const Byte>(prefetch->Bytes),
                                                     size = prefetch->Size, then = std::move(Then)] {
      ReadWhole(*file, const_cast<Byte*>(bytes.get()), size);
      TouchPages(bytes.get(), size);
      if (!then) return;
      try {
        TZEPHSEProjectFileStream data(bytes, size);
        then(data);
      } catch (...) {
        // Met again by the stream's reader on the UI thread, which reports it there.
      }
    });
    GPrefetch = std::move(prefetch);
  } catch (const std::exception&) {
    // Not started: the stream opens the file itself and reports what fails.
  }
}

TZEPHSEProjectFileStream::TZEPHSEProjectFileStream(std::shared_ptr<const Byte> Bytes, NativeInt Size)
    : FBytes(std::move(Bytes)) {
  SetPointer(const_cast<Byte*>(FBytes.get()), Size);
}

TZEPHSEProjectFileStream::TZEPHSEProjectFileStream(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  NativeInt size = 0;
  std::shared_ptr<const Byte> bytes = TakePrefetched(FileName, file, size);
  FPrefetched = bytes != nullptr;
  if (!bytes) {
    std::shared_ptr<Byte> read = AllocateWhole(file, size);
    ReadWhole(file, read.get(), size);
    bytes = std::move(read);
  }
  FBytes = std::move(bytes);
  SetPointer(const_cast<Byte*>(FBytes.get()), size);
}

TZEPHSEProjectFileStream::TZEPHSEProjectFileStream(std::vector<Byte> Bytes) {
  auto owner = std::make_shared<const std::vector<Byte>>(std::move(Bytes));
  FBytes = std::shared_ptr<const Byte>(owner, owner->data());
  SetPointer(const_cast<Byte*>(FBytes.get()), NativeInt(owner->size()));
}

IPtr<IZCLStreamContainer> TZEPHSEProjectFileStream::Share(Int64 Size) {
  if (Size < 0 || FPosition < 0 || Size > GetSize() - FPosition) throw EReadError(u"Stream read error");
  const Byte* data = FBytes.get() + FPosition;
  FPosition += Size;
  return IPtr<IZCLStreamContainer>(Create<TSharedBytesContainer>(FBytes, data, Size));
}

// ---- generation 5 ---------------------------------------------------------------------------

void TZEPHSEProjectFormatZCS5::Load(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  TZCLProgressCalculator calculator(Progress);
  calculator.AddStage(1);
  calculator.AddStage(1);
  calculator.BeginProcess();
  Skin->GetDetails()->SetVersion(Class->ReadVersion(Stream));
  const Cardinal stored = Cardinal(ReadInt(Stream));
  const Int64 start = Stream->GetPosition();
  const Cardinal crc = ChecksumToEnd(Stream, calculator);
  if (crc != stored) throw Exception(u"CRC32 not matchs");
  calculator.NextStage();
  Stream->SetPosition(start);
  Class->ReadDetails(Stream, Skin->GetDetails());
  Class->ReadResources(Stream, Skin, {&calculator, &TZCLProgressCalculator::StageProgressHandler});
  calculator.EndProcess();
}

void TZEPHSEProjectFormatZCS5::LoadDetails(Self Class, TStream*, TZSESkinDetails*) {
  throw ENotSupportedException(Class->ClassName() + u".LoadDetails");
}

void TZEPHSEProjectFormatZCS5::Save(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  TZCLProgressCalculator calculator(Progress);
  calculator.AddStage(1);
  calculator.AddStage(1);
  calculator.BeginProcess();
  const TZSESkinSignature identity = Class->GetSignature();
  Stream->WriteBuffer(&identity, sizeof identity);
  const TZSESkinVersion version = Skin->GetDetails()->GetVersion();
  Stream->WriteBuffer(&version.Number, 2);
  Stream->WriteBuffer(&version.Reserved, 2);
  WriteInt(Stream, 0);
  const Int64 start = Stream->GetPosition();
  Class->WriteDetails(Stream, Skin->GetDetails());
  WriteResources(Stream, Skin, {&calculator, &TZCLProgressCalculator::StageProgressHandler});
  calculator.NextStage();
  Stream->SetPosition(start);
  const Cardinal crc = ChecksumToEnd(Stream, calculator);
  Stream->SetPosition(start - 4);
  Stream->WriteBuffer(&crc, 4);
  Stream->Seek(0, soEnd);
  calculator.EndProcess();
}

void TZEPHSEProjectFormatZCS5::ReadResources(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  // Name length, size and kind: 7 bytes at least per entry.
  const Integer count = ReadCount(Stream, 7);
  for (Integer i = 0; i < count; ++i) {
    const String name = ReadText(Stream);
    const Integer size = ReadInt(Stream);
    Byte kind = 0;
    Stream->ReadBuffer(&kind, 1);
    CheckLeft(Stream, size);
    Skin->GetFiles()->Add(name, kind, EntryData(Stream, size));
    Report(Progress, i, count);
  }
}

void TZEPHSEProjectFormatZCS5::ReadDetails(Self, TStream* Stream, TZSESkinDetails* Details) {
  Details->LoadFromStream(Stream);
}

void TZEPHSEProjectFormatZCS5::WriteDetails(Self, TStream* Stream, TZSESkinDetails* Details) {
  StreamWriteStringWithLength(Stream, Details->GetName());
  StreamWriteStringWithLength(Stream, Details->GetAuthor());
  StreamWriteStringWithLength(Stream, Details->GetDescription());
  TZCLBitmap* preview = Details->GetPreview();
  const Byte hasPreview = preview->GetEmpty() ? 0 : 1;
  Stream->WriteBuffer(&hasPreview, 1);
  if (hasPreview) WriteBmp24(Stream, preview);
}

TZSESkinVersion TZEPHSEProjectFormatZCS5::ReadVersion(Self, TStream* Stream) {
  TZSESkinVersion version;
  Stream->ReadBuffer(&version.Number, 2);
  Stream->ReadBuffer(&version.Reserved, 2);
  return version;
}

void TZEPHSEProjectFormatZCS5::WriteResources(TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  TZSESkinFiles* files = Skin->GetFiles();
  const Integer count = files->GetCount();
  WriteInt(Stream, count);
  for (Integer i = 0; i < count; ++i) {
    TZSESkinFile* file = files->GetItem(i);
    StreamWriteStringWithLength(Stream, file->GetName());
    const IPtr<IZCLStreamContainer>& data = file->GetData();
    const Int64 size = data ? data->GetSize() : 0;
    if (size > 0x7FFFFFFF) throw EWriteError(u"Stream write error");
    WriteInt(Stream, Integer(size));
    const Byte kind = file->GetKind();
    Stream->WriteBuffer(&kind, 1);
    if (size > 0) {
      TStream* source = data->LockStream();
      try {
        source->SetPosition(0);
        Stream->CopyFrom(source, size);
      } catch (...) {
        data->UnlockStream();
        throw;
      }
      data->UnlockStream();
    }
    Report(Progress, i, count);
  }
}

// ---- older generations ----------------------------------------------------------------------

void TZEPHSEProjectFormatZCS4::Save(Self Class, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  TZSESkinFormat::Save(Class, Stream, Skin, Progress);
}

void TZEPHSEProjectFormatZCS4::ReadDetails(Self, TStream* Stream, TZSESkinDetails* Details) {
  const Integer size = ReadInt(Stream);
  if (size <= 0 || size > MaxDetailsSize) throw Exception(u"TZSESkinFormatZCS4.DetailsLoad fails");
  CheckLeft(Stream, size);
  TObjectHolder<TMemoryStream> record(StreamReadMemoryStream(Stream, size));
  Details->LoadFromStream(record.Get());
}

void TZEPHSEProjectFormatZCS4::ReadResources(Self, TStream* Stream, TZSESkin* Skin, const TZCLProgressEvent& Progress) {
  ReadNamedEntries(Stream, Skin, Progress);
}

void TZEPHSEProjectFormatZCS3v1::ReadResources(Self, TStream* Stream, TZSESkin* Skin,
                                               const TZCLProgressEvent& Progress) {
  ReadNamedEntries(Stream, Skin, Progress);
  LegacyLoadDetailsFromFiles(Skin);
}

// ---- registration ---------------------------------------------------------------------------

void TZEPHSEHelper::RegisterProjectFormats() {
  SkinManager()->GetFonts()->SetKeepData(true);
  TZSESkinFormatList* formats = SkinFormats();
  formats->Clear();
  formats->Add(TZEPHSEProjectFormatZCS5::StaticClass());
  formats->Add(TZEPHSEProjectFormatZCS4::StaticClass());
  formats->Add(TZEPHSEProjectFormatZCS3v1::StaticClass());
  formats->Add(TZEPHSEProjectFormatZCS3v2::StaticClass());
  formats->Add(TZEPHSEProjectFormatZCS3v3::StaticClass());
  formats->Add(TZSESkinFormatZCSPv3::StaticClass());
  formats->Add(TZSESkinFormatZCSPv2::StaticClass());
}
