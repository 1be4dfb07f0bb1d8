#pragma once
// Process start and stop. Each unit that keeps process-wide state has an initialization and
// a finalization; each library lists its units in dependency order (RtlUnits(), OsUnits(), ...)
// and names first, as a uses clause does, the lists of the libraries it stands on. Starting a
// library's list starts what it stands on first, each unit once, so the program, a test or a
// benchmark starts the one list of what it runs:
//
//   const TUnit GVclUnits[] = {UsesUnits(OsUnits), {"VCL.Graphics", ...}, ...};
//   InitializeUnits(VclUnits());   // RTL, OS, then VCL
//   FinalizeUnits();               // every initialized unit, in reverse order
//
// No unit relies on static constructors for state that another unit uses.

#include <span>
#include "rtl/RTL.Forward.h"

using TUnitList = std::span<const TUnit>;

struct TUnit {
  const char* Name;          // null on a uses entry
  void (*Initialization)();  // may be null
  void (*Finalization)();    // may be null
  // A uses entry's list: started in full where the entry stands.
  TUnitList (*Uses)() = nullptr;
};

// The entry of a list that names another list it stands on.
constexpr TUnit UsesUnits(TUnitList (*List)()) { return {nullptr, nullptr, nullptr, List}; }

// Runs the initialization of each unit of the list that has not run yet, in list order, and
// starts the lists its uses entries name where they stand. A list that uses itself, directly or
// through others, raises EInvalidOperation. If one raises, the units initialized by this call are finalized again and the exception
// propagates.
void InitializeUnits(TUnitList Units);
// Runs the finalization of every initialized unit, last initialized first.
void FinalizeUnits();
bool IsUnitInitialized(const char* Name);

TUnitList RtlUnits();
