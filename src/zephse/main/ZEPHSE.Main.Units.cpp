#include "zephse/main/ZEPHSE.Main.Units.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "os/OS.Backend.h"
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
//
// Mapping pages ahead costs more processor time than the faults it spares. While the display
// opens on its own thread beside the units' start, that thread and the UI thread are both the
// start's critical path: until the display is open the prefault runs at the idle class, on time
// that nothing else wants, in smaller steps (it may hold the address space's lock when it loses
// its processor, and the UI thread's heap waits for that lock to grow).
constexpr auto PrefaultFor = std::chrono::seconds(3);
constexpr uintptr_t PrefaultStep = 1 << 20;
constexpr uintptr_t IdlePrefaultStep = 256 << 10;

// The heap's trim threshold once the prefault is done: the run-time library's (RTL.Memory).
constexpr int TrimThreshold = 64 << 20;

// Set when the program ends earlier: the pool waits for its items.
std::atomic<bool> GPrefaultStop{false};

#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
// Maps the heap's pages from Done up to its end, a Step at a time, while Going() and until Until.
// False once the kernel refuses the request (before 5.14): the start then faults as before.
template <typename TGoing>
bool PrefaultPages(uintptr_t& Done, uintptr_t Step, std::chrono::steady_clock::time_point Until, TGoing Going) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  while (std::chrono::steady_clock::now() < Until && !GPrefaultStop.load(std::memory_order_relaxed) && Going()) {
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(page - 1);
    if (end < Done) Done = end;  // the heap was trimmed
    if (end == Done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    const uintptr_t step = std::min<uintptr_t>(end - Done, Step);
    // A heap trimmed meanwhile refuses the range that is gone.
    if (madvise(reinterpret_cast<void*>(Done), step, MADV_POPULATE_WRITE) != 0) {
      if (errno == EINVAL) return false;
    } else {
      // Filled by the kernel, a page may still fault at the program's first touch (a virtual
      // machine maps it lazily): a read of a byte per page pays that here. The bytes are not used;
      // the heap may be writing them meanwhile, and does not shrink while this runs (ReserveHeap).
      for (uintptr_t p = Done; p < Done + step; p += page) (void)*reinterpret_cast<const volatile Byte*>(p);
    }
    Done += step;
  }
  return true;
}
#endif

void PrefaultHeap() {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto until = std::chrono::steady_clock::now() + PrefaultFor;
  uintptr_t done = (reinterpret_cast<uintptr_t>(sbrk(0)) + page - 1) & ~(page - 1);
  bool refused = false;
#if defined(SCHED_IDLE)
  // A thread of its own, as the idle class cannot be left without privileges: it ends with it.
  if (IsDisplayOpening()) try {
      std::thread idle([&] {
        const sched_param none{};
        if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) != 0) return;
        refused = !PrefaultPages(done, IdlePrefaultStep, until, [] { return IsDisplayOpening(); });
      });
      idle.join();
    } catch (const std::system_error&) {
      // No thread to spare: the prefault runs as it is.
    }
#endif
  if (!refused) PrefaultPages(done, PrefaultStep, until, [] { return true; });
  mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
}

void ReserveHeap() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, 8 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The threads that start with the program share the heap the prefault maps: a heap of their
  // own per thread (the library's default) would take fresh pages the prefault never sees, and
  // what the project's parse on the pool allocates and the UI thread frees would not serve the UI
  // thread's next allocations.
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
