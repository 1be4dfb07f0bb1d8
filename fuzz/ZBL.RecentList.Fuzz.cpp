// Recent lists from a configuration file in any state: saving and loading one again gives the
// same entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "support/FuzzIni.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zeph/media/ZBL.RecentList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  const std::unique_ptr<TZCLIniFile> ini = FuzzIniInput(Data, Size);
  // Without an ini file from the input there is nothing to load.
  if (!ini) return 0;
  std::unique_ptr<TZBLRecentList> list(new TZBLRecentList(5));
  list->LoadFromIni(ini.get(), u"Recent");
  // Starts empty, so whatever the second list loads can come only from SaveToIni. The input itself
  // isn't compared, only the two loaded lists.
  std::unique_ptr<TZCLIniFile> saved(TZCLIniFile::CreateInMemory());
  list->SaveToIni(saved.get(), u"Recent");
  std::unique_ptr<TZBLRecentList> again(new TZBLRecentList(5));
  again->LoadFromIni(saved.get(), u"Recent");
  // Equal counts come first, so that each index below is valid in both lists; entries must then
  // match in order.
  if (again->GetCount() != list->GetCount()) std::abort();
  for (Integer i = 0; i < list->GetCount(); ++i)
    if (again->GetItem(i) != list->GetItem(i)) std::abort();
  return 0;
}
