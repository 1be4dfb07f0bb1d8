// libFuzzer target for the editor's five project readers. The first byte picks the generation
// (1 to 5) and whether the checksum is made to match, so that most inputs reach the details and
// the entries instead of stopping at the checksum; the rest is the body after the checksum.
// Bit 6 of the first byte reads the file as the editor opens one, its files views of the bytes,
// and reads every file after the stream is gone. Every input either loads or raises an exception
// of the run-time library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zephse/project/ZEPHSE.Project.Format.h"
#include "zephse/project/ZEPHSE.Project.Units.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZephseProjectUnits());
    return true;
  }();
  (void)initialized;
  if (Size == 0) return 0;
  const Byte generation = Byte(Data[0] % 5 + 1);
  const bool raw = (Data[0] & 0x80) != 0;
  std::vector<Byte> file{'Z', 'C', 'S', 'J', generation};
  if (raw) {
    file.insert(file.end(), Data + 1, Data + Size);
  } else {
    if (generation >= 3) file.insert(file.end(), {0xF4, 0x01, 0x00, 0x00});
    const Cardinal crc = Cardinal(TZCLHashCRC32::Calculate(Data + 1, Integer(Size - 1)).AsInt64());
    for (int i = 0; i < 4; ++i) file.push_back(Byte(crc >> (8 * i)));
    file.insert(file.end(), Data + 1, Data + Size);
  }
  auto* skin = Create<TZSESkin>();
  try {
    if (Data[0] & 0x40) {
      {
        TZEPHSEProjectFileStream stream(file);
        TZSESkinManager::LoadFromStream(&stream, skin);
      }
      TZSESkinFiles* files = skin->GetFiles();
      for (Integer i = 0; i < files->GetCount(); ++i) (void)files->GetItem(i)->GetHash();
    } else {
      TCustomMemoryStream stream(file.data(), NativeInt(file.size()));
      TZSESkinManager::LoadFromStream(&stream, skin);
    }
  } catch (const Exception&) {
  }
  Free(skin);
  return 0;
}
