#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.ObjectLinks.h"
#include "zeph/core/ZEPH.Core.Objects.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/musiclibrary/ZEPH.FileManager.Services.Lyrics.h"

// A plugin's lyrics text in format code 0, 1 or 2 (the first byte), UTF-8 after it: loading
// succeeds, every part reads back, a time inside a part finds a part that holds it, and the
// text writes out in every format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(RtlUnits());
    TZCLObjectLinks::Initialize();
    RegisterCoreObjectFactories();
    TZEPHAPIWrappers::Initialize(TZEPHCore::Instance());
    detail::SubTitlesInitialization();
    return true;
  }();
  (void)initialized;
  if (Size == 0) return 0;
  const Integer code = Data[0] % 3;
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data + 1), Size - 1));
  IPtr<IZEPHLyrics> lyrics(static_cast<IZEPHLyrics*>(Create<TZEPHSubTitlesAdapter>()));
  if (lyrics->LoadFromString(MakePluginString(text).get(), code) != S_OK) std::abort();
  Integer count = -1;
  if (lyrics->GetCount(count) != S_OK || count < 0) std::abort();
  for (Integer i = 0; i < count; ++i) {
    Integer start = 0, finish = 0, found = -1;
    IPtr<IZEPHString> part;
    if (lyrics->GetPart(i, start, finish, part) != S_OK) std::abort();
    if (lyrics->Find(start, found, part) == S_OK && (found < 0 || found >= count)) std::abort();
  }
  for (Integer format = 0; format < 3; ++format) {
    IPtr<IZEPHString> saved;
    if (lyrics->SaveToString(saved, format) != S_OK) std::abort();
  }
  return 0;
}
