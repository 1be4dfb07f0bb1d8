/*
 * Looks up four entry points of a library at run time, once, on the first call of Initialize or an
 * accessor, and hands them out with a flag for a complete set.
 */
#include "zeph/sound/ZSO.Resampler.SoXR.h"

#include <mutex>

bool SoxrAvailable = false;
TZSOSoxrEntries SoxrEntries;

String SoxrLibraryName() { return u"libsoxr.so.0"; }

void SoxrBind(const String& Name) {
  // Clearing the table first keeps a failed load from leaving an earlier binding's entries behind.
  SoxrEntries = TZSOSoxrEntries{};
  HMODULE handle = LoadLibrary(Name);
  SoxrAvailable = handle != 0;
  if (!handle) return;
  void** entries[] = {&SoxrEntries.Create, &SoxrEntries.Delete, &SoxrEntries.Process, &SoxrEntries.QualitySpec};
  const char* names[] = {"soxr_create", "soxr_delete", "soxr_process", "soxr_quality_spec"};
  for (size_t i = 0; i < 4; ++i) {
    *entries[i] = GetProcAddress(handle, names[i]);
    // One missing name clears the flag, yet the loop goes on, so the other entries are still
    // filled.
    if (!*entries[i]) SoxrAvailable = false;
  }
}

namespace {
std::once_flag GSoxrBound;
void EnsureBound() {
  std::call_once(GSoxrBound, [] { SoxrBind(SoxrLibraryName()); });
}
}  // namespace

bool SoxrIsAvailable() {
  EnsureBound();
  return SoxrAvailable;
}

const TZSOSoxrEntries& SoxrGetEntries() {
  EnsureBound();
  return SoxrEntries;
}

// Bound once at start, so that SoxrAvailable tells the truth to whoever reads it.
void TZSOResamplerUnit::Initialize() { EnsureBound(); }
