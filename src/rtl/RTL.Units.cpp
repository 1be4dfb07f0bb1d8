#include "rtl/RTL.Units.h"

#include <malloc.h>

#include <cstring>
#include <vector>

#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Objects.h"
#include "rtl/RTL.TypInfo.h"
#include "rtl/RTL.SyncObjs.h"
#include "rtl/RTL.Threads.h"

namespace {
std::vector<const TUnit*>& Initialized() {
  static std::vector<const TUnit*> list;
  return list;
}

// The heap keeps what it frees for the next allocation. By default the C library hands every
// block above 128 KiB back to the system and trims the heap's top once a little is free there;
// work that allocates and frees a few hundred kilobytes per item (reading the tags and pictures of
// many files, decoding images) then pays for faulting the same pages in again every time, which
// cost more than the work itself. Fixed thresholds also stop the library from moving them.
void MemoryInitialization() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

// The run-time library's own units, in dependency order.
const TUnit GRtlUnits[] = {
    {"RTL.Memory", MemoryInitialization, nullptr},
    {"RTL.Types", nullptr, nullptr},
    {"RTL.Objects", detail::ObjectsInitialization, detail::ObjectsFinalization},
    {"RTL.TypInfo", detail::TypInfoInitialization, detail::TypInfoFinalization},
    {"RTL.FormatSettings", detail::InitFormatSettingsUnit, detail::FinFormatSettingsUnit},
    {"RTL.Encoding", nullptr, detail::EncodingFinalization},
    {"RTL.Threads", detail::ThreadsInitialization, detail::ThreadsFinalization},
    {"RTL.SyncObjs", detail::SyncObjsInitialization, detail::SyncObjsFinalization},
    {"RTL.Classes", detail::ClassesInitialization, nullptr},
};
}  // namespace

bool IsUnitInitialized(const char* Name) {
  for (const TUnit* unit : Initialized())
    if (std::strcmp(unit->Name, Name) == 0) return true;
  return false;
}

namespace {

// The lists being started, innermost last: a list met again among them uses itself.
std::vector<const TUnit*>& Starting() {
  static std::vector<const TUnit*> lists;
  return lists;
}

void StartUses(TUnitList Units) {
  auto& starting = Starting();
  for (const TUnit* list : starting)
    if (list == Units.data()) throw EInvalidOperation(u"A list of units uses itself");
  starting.push_back(Units.data());
  try {
    InitializeUnits(Units);
  } catch (...) {
    starting.pop_back();
    throw;
  }
  starting.pop_back();
}

}  // namespace

void InitializeUnits(TUnitList Units) {
  auto& done = Initialized();
  const size_t mark = done.size();
  try {
    for (const TUnit& unit : Units) {
      if (unit.Uses) {
        StartUses(unit.Uses());
        continue;
      }
      if (IsUnitInitialized(unit.Name)) continue;
      if (unit.Initialization) unit.Initialization();
      done.push_back(&unit);
    }
  } catch (...) {
    while (done.size() > mark) {
      const TUnit* unit = done.back();
      done.pop_back();
      if (unit->Finalization) unit->Finalization();
    }
    throw;
  }
}

void FinalizeUnits() {
  auto& done = Initialized();
  while (!done.empty()) {
    const TUnit* unit = done.back();
    done.pop_back();
    if (unit->Finalization) unit->Finalization();
  }
}

TUnitList RtlUnits() { return GRtlUnits; }
