#include "rtl/RTL.Units.h"

#include <malloc.h>

#include <string_view>
#include <unordered_set>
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
// The units initialized, in order, and their names: every library's list starts the lists below it
// again, so a start asks about each unit many times over.
struct TInitialized {
  std::vector<const TUnit*> List;
  std::unordered_set<std::string_view> Names;
};

TInitialized& InitializedState() {
  static TInitialized state;
  return state;
}

std::vector<const TUnit*>& Initialized() { return InitializedState().List; }

void Done(const TUnit* Unit) {
  InitializedState().List.push_back(Unit);
  InitializedState().Names.insert(Unit->Name);
}

const TUnit* Undo() {
  TInitialized& state = InitializedState();
  const TUnit* unit = state.List.back();
  state.List.pop_back();
  state.Names.erase(unit->Name);
  return unit;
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

bool IsUnitInitialized(const char* Name) { return InitializedState().Names.contains(Name); }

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
      Done(&unit);
    }
  } catch (...) {
    while (done.size() > mark) {
      const TUnit* unit = Undo();
      if (unit->Finalization) unit->Finalization();
    }
    throw;
  }
}

void FinalizeUnits() {
  auto& done = Initialized();
  while (!done.empty()) {
    const TUnit* unit = Undo();
    if (unit->Finalization) unit->Finalization();
  }
}

TUnitList RtlUnits() { return GRtlUnits; }
