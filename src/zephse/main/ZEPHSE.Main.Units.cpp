#include "zephse/main/ZEPHSE.Main.Units.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "rtl/RTL.SyncObjs.h"
#include "zephse/main/ZEPHSE.MainForm.h"
#include "zephse/preview/ZEPHSE.Preview.Units.h"

namespace {

// The start fills some tens of megabytes of fresh heap (the last project's skin, its images, the
// windows). The heap grows by a reserve of 8 MB at a time, so that the start asks the system a
// dozen times instead of hundreds; blocks up to 32 MB come from it too. The pages stay the system's
// small ones: advised for transparent huge pages, every first touch of 2 MB stalled for the
// kernel to find (compact) and zero a whole huge page, which under load took more than a third of
// a start's CPU, and each touched 2 MB counted to the resident memory whole.
//
// Each small page still costs a fault at its first touch (some 15,000 in a start with a large
// project, a third of its time on a virtual machine). While the program starts, a thread of its
// own asks the system for the pages between what it has already asked for and the heap's end as
// soon as the heap grows, a megabyte per call, so that the start mostly finds them in place. It
// changes no byte of the heap and asks only for pages below the current end: what a start reserves
// but does not use is at most the 8 MB reserve.
constexpr auto PrefaultFor = std::chrono::seconds(3);

// The heap's trim threshold once the prefault is done: the run-time library's (RTL.Memory).
constexpr int TrimThreshold = 64 << 20;

// Set when the program ends earlier: the pool waits for its items.
std::atomic<bool> GPrefaultStop{false};

void PrefaultHeap() {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto until = std::chrono::steady_clock::now() + PrefaultFor;
  uintptr_t done = (reinterpret_cast<uintptr_t>(sbrk(0)) + page - 1) & ~(page - 1);
  while (std::chrono::steady_clock::now() < until && !GPrefaultStop.load(std::memory_order_relaxed)) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(page - 1);
    if (end < done) done = end;  // the heap was trimmed
    if (end == done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    const uintptr_t step = std::min<uintptr_t>(end - done, 1 << 20);
    // A kernel without the request (before 5.14) refuses it: the start then faults as before. A
    // heap trimmed meanwhile refuses the range that is gone.
    if (madvise(reinterpret_cast<void*>(done), step, MADV_POPULATE_WRITE) != 0) {
      if (errno == EINVAL) break;
    } else {
      // Filled by the kernel, a page may still fault at the program's first touch (a virtual
      // machine maps it lazily): a read of a byte per page pays that here. The bytes are not used;
      // the heap may be writing them meanwhile, and does not shrink while this runs (ReserveHeap).
      for (uintptr_t p = done; p < done + step; p += page) (void)*reinterpret_cast<const volatile Byte*>(p);
    }
    done += step;
  }
  mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
}

void ReserveHeap() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 8 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The program's threads share one heap, the one the prefault maps: with a heap of their own per
  // thread (the library's default), what the project's parse on the pool allocates and the UI
  // thread frees would not serve the UI thread's next allocations, and each such heap takes fresh
  // pages of its own (a start with a 5 MB project held some 7 MB more, 98 MB instead of 91).
  mallopt(M_ARENA_MAX, 1);
#if defined(MADV_POPULATE_WRITE)
  // The prefault reads the pages below the heap's end: the heap keeps them until it is done.
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
  GPrefaultStop = false;  // a program that starts its units again prefaults again
  // On the pool: its first thread then starts the workers the start's tasks need, not the UI thread.
  if (!QueueWorkItem(PrefaultHeap, true)) std::thread(PrefaultHeap).detach();
#endif
}

void StopPrefaultHeap() { GPrefaultStop = true; }

}  // namespace

namespace {
const TUnit GZephseMainUnits[] = {
    // Before the libraries fill the heap.
    {"ZEPHSE.Main.Heap", ReserveHeap, StopPrefaultHeap},
    UsesUnits(ZephsePreviewUnits),
    {"ZEPHSE.Main", nullptr, nullptr},
    {"ZEPHSE.MainForm", detail::MainFormInit, detail::MainFormFin},
};
}  // namespace

TUnitList ZephseMainUnits() { return GZephseMainUnits; }
