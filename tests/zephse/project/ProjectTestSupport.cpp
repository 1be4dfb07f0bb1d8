/*
 * Moves bytes between the tests and streams, files on disk and the file list of a skin, and builds
 * project files of older generations by hand. The Put functions append to a vector, so a body is
 * put together in reading order, and OldProject then sets the header and checksum before it.
 * TTempFolder gives a test a folder of its own for as long as the object lives.
 */
#include "ProjectTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Hashes.h"

TBytesVec StreamBytes(TStream* Stream) {
  TBytesVec result(static_cast<size_t>(Stream->GetSize()));
  Stream->SetPosition(0);
  if (!result.empty()) Stream->ReadBuffer(result.data(), static_cast<Integer>(result.size()));
  return result;
}

TBytesVec FileBytes(TZSESkinFile* File) {
  // The bytes are copied out while the stream is locked, so the result stays valid after
  // UnlockStream.
  TStream* stream = File->GetData()->LockStream();
  TBytesVec result = StreamBytes(stream);
  File->GetData()->UnlockStream();
  return result;
}

TBytesVec ReadFileBytes(const String& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  return StreamBytes(&file);
}

void WriteFileBytes(const String& FileName, const TBytesVec& Bytes) {
  TFileStream file(FileName, fmCreate);
  if (!Bytes.empty()) file.WriteBuffer(Bytes.data(), static_cast<Integer>(Bytes.size()));
}

std::string FileText(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind) {
  TZSESkinFile* file;
  // A missing file gives "<missing>" and not "", so a test can tell it from an empty one.
  if (!Skin->GetFiles()->Find(Name, Kind, file)) return "<missing>";
  const TBytesVec bytes = FileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

void AddFile(TZSESkin* Skin, const String& Name, TZSESkinFileKind Kind, const std::string& Data) {
  Skin->GetFiles()->Add(Name, Kind, [&](TStream* Stream) {
    if (!Data.empty()) Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
  });
}

void PutInt(TBytesVec& Bytes, Cardinal Value) {
  // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) Bytes.push_back(Byte(Value >> (8 * i)));
}

void PutText(TBytesVec& Bytes, const String& Text) {
  // The length counts characters, not bytes, and has two bytes, so it holds up to 65535. "Ann"
  // becomes 03 00, then 41 00 6E 00 6E 00.
  Bytes.push_back(Byte(Text.size()));
  Bytes.push_back(Byte(Text.size() >> 8));
  for (Char c : Text) {
    Bytes.push_back(Byte(c));
    Bytes.push_back(Byte(c >> 8));
  }
}

void PutData(TBytesVec& Bytes, const std::string& Data) { Bytes.insert(Bytes.end(), Data.begin(), Data.end()); }

TBytesVec OldProject(Byte Version, const TBytesVec& Body, Cardinal SkinVersion) {
  TBytesVec bytes{'Z', 'C', 'S', 'J', Version};
  if (Version >= 3) PutInt(bytes, SkinVersion);
  // Only Body is summed; the identity, Version and SkinVersion can change without changing the
  // checksum.
  const Cardinal crc =
      Cardinal(TZCLHashCRC32::Calculate(Body.data(), static_cast<Integer>(Body.size())).AsInt64());
  PutInt(bytes, crc);
  bytes.insert(bytes.end(), Body.begin(), Body.end());
  return bytes;
}

TBytesVec DetailsRecord(const String& Name, const String& Author, const String& Description) {
  TBytesVec bytes;
  PutText(bytes, Name);
  PutText(bytes, Author);
  PutText(bytes, Description);
  bytes.push_back(0);
  return bytes;
}

TTempFolder::TTempFolder() {
  // The process id keeps test processes that run side by side apart, and the counter separates the
  // folders within one process.
  static std::atomic<int> counter{0};
  FPath = UTF8ToString(TempDir()) + u"/edproj-" + IntToStr(static_cast<Integer>(getpid())) + u"-" +
          IntToStr(Integer(++counter)) + u"/";
  ForceDirectories(FPath);
}

TTempFolder::~TTempFolder() {
  // The overload with an error code reports a failed removal without throwing, which a destructor
  // must not do.
  std::error_code ec;
  std::filesystem::remove_all(StringToUTF8(FPath), ec);
}
