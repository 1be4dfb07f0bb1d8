#pragma once
// Binds the sample-rate conversion library when the system has it. The library is loaded at run
// time, never linked, at the first question about it (not at start: nothing of the start converts
// rates), and stays loaded until the process ends.

#include "os/OS.Files.h"

// The entry points, null while unbound; their signatures are the library's own.
struct TZSOSoxrEntries {
  void* Create = nullptr;
  void* Delete = nullptr;
  void* Process = nullptr;
  void* QualitySpec = nullptr;
};

// What the last SoxrBind found; read them through SoxrIsAvailable and SoxrGetEntries.
extern bool SoxrAvailable;
extern TZSOSoxrEntries SoxrEntries;

// Bind SoxrLibraryName() on the first call from any thread, then answer from the binding.
bool SoxrIsAvailable();
const TZSOSoxrEntries& SoxrGetEntries();

// "libsoxr.so.0"; tests bind other names through the seam.
String SoxrLibraryName();
// Loads Name and looks up the four entry points; SoxrAvailable is true only when all are there.
// Never reports a failure.
void SoxrBind(const String& Name);

class TZSOResamplerUnit {
 public:
  static void Initialize();
};
