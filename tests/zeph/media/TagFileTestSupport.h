#pragma once
// Files the tag tests hand to the readers and writers: bytes in a memory stream, or bytes in a
// file of the test's temporary folder loaded by a tags container, and the album art they read.

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zeph/media/ZTL.Core.h"

// The album art's bytes; empty without album art.
inline std::string ArtOf(const TZBLFileInfo* Info) {
  const IPtr<IZCLDataContainer>& art = Info->GetAlbumArt();
  return art ? std::string(static_cast<const char*>(art->GetData()), static_cast<size_t>(art->GetDataSize())) : "";
}

struct TMemoryTagFile {
  TMemoryStream Stream;
  explicit TMemoryTagFile(const std::string& Bytes) {
    Stream.WriteBuffer(Bytes.data(), static_cast<Int64>(Bytes.size()));
  }
  std::string Bytes() {
    std::string s(static_cast<size_t>(Stream.GetSize()), '\0');
    std::memcpy(s.data(), Stream.GetMemory(), s.size());
    return s;
  }
};

// Name: the file's name in the temporary folder, its extension the container's.
template <class TContainer>
struct TContainerTagFile {
  std::string Path;
  TContainerTagFile(const std::string& Bytes, const std::string& Name) : Path(TempDir() + "/" + Name) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
  }
  std::string Bytes() const {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::unique_ptr<TContainer> Load() {
    return std::unique_ptr<TContainer>(static_cast<TContainer*>(
        TZTLTagsContainer::Create(TContainer::StaticClass(), UTF8ToString(Path), nullptr)));
  }
};
