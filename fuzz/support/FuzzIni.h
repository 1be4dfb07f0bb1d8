#pragma once
// The fuzz input read as a configuration file, for the targets of settings loaders.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

// Null when the bytes do not load as a configuration file (the loader's own error).
inline std::unique_ptr<TZCLIniFile> FuzzIniInput(const uint8_t* Data, size_t Size) {
  std::unique_ptr<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
  try {
    TCustomMemoryStream stream(Data, static_cast<NativeInt>(Size));
    ini->LoadFromStream(&stream);
  } catch (const Exception&) {
    return nullptr;
  }
  return ini;
}
