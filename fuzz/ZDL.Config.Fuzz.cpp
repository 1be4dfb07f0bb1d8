#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZDL.FuzzProvider.h"
#include "zeph/datalibrary/ZDL.DataController.h"
#include "zeph/datalibrary/ZDL.Units.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.FileFormats.INI.h"

// The data storage's and the data controller's settings come from the user's settings file: any
// text (hex preset streams, group details, bookmarks) loads or fails with a library error, and
// what is loaded saves and loads again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(MusicLibraryDataLibraryUnits());
    return true;
  }();
  (void)initialized;
  TCustomMemoryStream input(Data, static_cast<NativeInt>(Size));
  TZCLIniFile* ini = TZCLIniFile::CreateInMemory();
  ini->LoadFromStream(&input);
  TZDLFuzzStorage* storage = Create<TZDLFuzzStorage>();
  TZDLDataController* controller = Create<TZDLDataController>(storage);
  // Held in an update, the controller loads its settings without starting a fetch.
  controller->BeginUpdate();
  for (const String section : {u"Lib", u"Fuzz"}) {
    try {
      controller->DoConfigLoad(ini, section);
    } catch (const Exception&) {
    }
    TZCLIniFile* saved = TZCLIniFile::CreateInMemory();
    controller->ConfigSave(saved, section);
    try {
      controller->DoConfigLoad(saved, section);
    } catch (const Exception&) {
      std::abort();  // what was saved must load
    }
    Free(saved);
  }
  Free(controller);
  Free(storage);
  Free(ini);
  return 0;
}
