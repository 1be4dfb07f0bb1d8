#include "zephse/main/ZEPHSE.Main.Units.h"

#include <malloc.h>

#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/preview/ZEPHSE.Preview.Units.h"

namespace {

// The start fills some tens of megabytes of fresh heap (the last project's skin, its images, the
// windows). The heap grows by a reserve of 32 MB at a time, so that the start asks the system a
// few times instead of hundreds; blocks up to 32 MB come from it too. The pages stay the system's
// small ones: advised for transparent huge pages, every first touch of 2 MB stalled for the
// kernel to find (compact) and zero a whole huge page, which under load took more than a third of
// a start's CPU, and each touched 2 MB counted to the resident memory whole.
void ReserveHeap() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 32 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace

namespace {
const TUnit GZephseMainUnits[] = {
    // Before the libraries fill the heap.
    {"ZEPHSE.Main.Heap", ReserveHeap, nullptr},
    UsesUnits(ZephsePreviewUnits),
    {"ZEPHSE.Main", nullptr, nullptr},
    {"ZEPHSE.MainForm", detail::MainFormInit, detail::MainFormFin},
};
}  // namespace

TUnitList ZephseMainUnits() { return GZephseMainUnits; }
