#include "zephse/main/ZEPHSE.Main.Units.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/preview/ZEPHSE.Preview.Units.h"

namespace {

// The start fills some 100 MB of fresh heap (the last project's skin, its images, the windows)
// and every first touch of a 4 KB page is a fault: 17,000 with a 5 MB project, which made its
// load cost 2.5 times as much at the start as later. The heap grows once by a reserve advised for
// transparent huge pages, which come 2 MB at a time; blocks up to 32 MB come from it too.
void ReserveHugeHeap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr size_t Reserve = size_t(256) << 20;
  constexpr uintptr_t Huge = uintptr_t(2) << 20;
  mallopt(M_TOP_PAD, int(Reserve));
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  // A block larger than the heap's free top makes it grow now, by the reserve; freed, the top
  // keeps the reserve.
  void* volatile block = std::malloc(16 << 20);  // volatile: the compiler drops a malloc freed unused
  std::free(block);
  const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  const uintptr_t from = (before + Huge - 1) & ~(Huge - 1);
  const uintptr_t to = after & ~(Huge - 1);
  if (before != uintptr_t(-1) && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace

namespace {
const TUnit GZephseMainUnits[] = {
    // Before the libraries fill the heap.
    {"ZEPHSE.Main.Heap", ReserveHugeHeap, nullptr},
    UsesUnits(ZephsePreviewUnits),
    {"ZEPHSE.Main", nullptr, nullptr},
    {"ZEPHSE.MainForm", detail::MainFormInit, detail::MainFormFin},
};
}  // namespace

TUnitList ZephseMainUnits() { return GZephseMainUnits; }
