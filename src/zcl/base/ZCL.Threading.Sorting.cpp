/*
 * Sorts an array by cutting it into nearly equal chunks, quicksorting each one as a queued work
 * item, then merging neighbouring chunks in rounds until one range is left. The base class drives
 * these phases, while the list and string list sorters supply the element type, the quicksort, the
 * merge and the temporary buffer. In each phase the owner sets the pending count, queues the items
 * and waits; the item that brings the count to zero signals the event. The first exception of a
 * phase is kept and raised again on the owner's thread. The comparison may run on several threads
 * at once.
 */
#include "zcl/base/ZCL.Threading.Sorting.h"

#include <memory>
#include <utility>

#include "rtl/RTL.Threads.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Threading.h"

namespace {

// The classic in-place quicksort with the middle pivot followed by index. The smaller side is
// sorted recursively and the larger one in the loop, so the stack stays logarithmic; the element
// order is the same as recursing always on the left. The bounds on the scans only matter for a
// comparison that is not consistent (one that does not find the pivot equal to itself).
template <class T, class TCompare>
void QuickSortRange(T* Data, Integer Left, Integer Right, const TCompare& Compare) {
  while (Left < Right) {
    // p is an index, not a copy of the pivot, so elements are only ever swapped. The midpoint is
    // written this way because Left + Right could overflow.
    Integer i = Left, j = Right, p = Left + (Right - Left) / 2;
    do {
      while (i < Right && Compare(Data[i], Data[p]) < 0) ++i;
      while (j > Left && Compare(Data[j], Data[p]) > 0) --j;
      if (i <= j) {
        // When the scans meet on one element there is nothing to swap, but both indexes must still
        // step past it or the loop would not end.
        if (i != j) {
          using std::swap;
          swap(Data[i], Data[j]);
        }
        // If the swap moved the pivot, p goes with it; otherwise the next scans would compare
        // against a different element.
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // With Left 0, Right 9, j 2 and i 4, the sides are 0..2 and 4..9: the first is sorted
    // recursively and the loop goes on with the second.
    if (j - Left < Right - i) {
      if (Left < j) QuickSortRange(Data, Left, j, Compare);
      Left = i;
    } else {
      if (i < Right) QuickSortRange(Data, i, Right, Compare);
      Right = j;
    }
  }
}

// Merges the sorted runs Left .. Middle and Middle + 1 .. Right through Temp (indexed like Data).
// On equal elements the right run's element goes first. The items are moved out of Data, so when
// Compare raises, those still in Temp go back behind the merged ones: the range keeps its items.
template <class T, class TCompare>
void MergeRuns(T* Data, T* Temp, Integer Left, Integer Middle, Integer Right, const TCompare& Compare) {
  // Temp uses the same indexes as Data, so merges of separate ranges can share one buffer at the
  // same time.
  for (Integer k = Left; k <= Right; ++k) Temp[k] = std::move(Data[k]);
  Integer a = Left, b = Middle + 1, out = Left;
  // The free places in Data from out on always equal the items left in Temp, because Compare runs
  // before an item is moved. So the rest fits exactly, after an exception too.
  const auto putBackRest = [&] {
    while (a <= Middle) Data[out++] = std::move(Temp[a++]);
    while (b <= Right) Data[out++] = std::move(Temp[b++]);
  };
  try {
    while (a <= Middle && b <= Right) {
      if (Compare(Temp[a], Temp[b]) < 0)
        Data[out++] = std::move(Temp[a++]);
      else
        Data[out++] = std::move(Temp[b++]);
    }
  } catch (...) {
    putBackRest();
    throw;
  }
  putBackRest();
}

}  // namespace

// ---- TZCLCustomMultithreadedSorter ------------------------------------------------------------------

TZCLCustomMultithreadedSorter::~TZCLCustomMultithreadedSorter() { delete FEvent; }

Integer TZCLCustomMultithreadedSorter::ChunkCountFor(Integer ProcessorCount) {
  if (ProcessorCount <= 1) return 1;
  // Powers of two, because MergeAll halves the number of chunks each round; an odd number would
  // leave the last chunk unmerged.
  return ProcessorCount < 4 ? 8 : 16;
}

std::vector<TZCLCustomMultithreadedSorter::TSortChunk> TZCLCustomMultithreadedSorter::SplitIntoChunks(
    Integer Count, Integer ChunkCount) {
  std::vector<TSortChunk> chunks(static_cast<size_t>(std::max(ChunkCount, 0)));
  const Integer size = ChunkCount > 0 ? Count / ChunkCount : 0, extra = ChunkCount > 0 ? Count % ChunkCount : 0;
  Integer left = 0;
  for (Integer i = 0; i < ChunkCount; ++i) {
    // The first chunks take the remainder: 10 items in 4 chunks give 0..2, 3..5, 6..7 and 8..9.
    // With fewer items than chunks, the last ones are empty, with Right one below Left.
    const Integer n = size + (i < extra ? 1 : 0);
    chunks[static_cast<size_t>(i)] = {nullptr, left, left + n - 1};
    left += n;
  }
  return chunks;
}

Integer TZCLCustomMultithreadedSorter::GetChunkCount() const { return ChunkCountFor(CPUCount()); }

void TZCLCustomMultithreadedSorter::Sort(bool UseThreads) {
  const Integer chunkCount = GetChunkCount();
  if (!UseThreads || chunkCount <= 1 || FCount <= chunkCount || FCount <= 100) {
    if (FCount > 1) QuickSort(0, FCount - 1);
    return;
  }
  FError = nullptr;
  FEvent = new TZCLEvent(true, false);
  // Frees the event on every way out, exceptions included, and clears the field so that the
  // destructor does not delete it again.
  struct TEventRelease {
    TZCLEvent*& Event;
    ~TEventRelease() {
      delete Event;
      Event = nullptr;
    }
  } eventRelease{FEvent};

  FSortChunks = SplitIntoChunks(FCount, chunkCount);
  for (TSortChunk& chunk : FSortChunks) chunk.Owner = this;
  // Set before anything is queued, since an item may finish before the loop does.
  FPendingCount.store(chunkCount);
  for (Integer i = 0; i < chunkCount; ++i) {
    try {
      QueueWorkItem(SortChunkProc, &FSortChunks[static_cast<size_t>(i)]);
    } catch (...) {
      // The items not queued count as done, so the wait ends once the queued ones finish.
      for (Integer k = i; k < chunkCount; ++k) TaskDone(k == i ? std::current_exception() : nullptr);
      // No return here: items already queued still point into FSortChunks, so the wait below has
      // to happen first.
      break;
    }
  }
  WaitForPhase();
  MergeAll();
}

void TZCLCustomMultithreadedSorter::MergeAll() {
  // 8 chunks are merged as 4 pairs, then 2, then 1; 1 / 2 is 0 and ends the loop.
  Integer pairs = static_cast<Integer>(FSortChunks.size()) / 2;
  while (pairs > 0) {
    // The event is still signaled from the phase before; without the reset the wait could return
    // while merges are running.
    FEvent->Reset();
    FMergeChunks.assign(static_cast<size_t>(pairs), TMergeChunk());
    FPendingCount.store(pairs);
    for (Integer i = 0; i < pairs; ++i) {
      const TSortChunk& first = FSortChunks[static_cast<size_t>(2 * i)];
      const TSortChunk& second = FSortChunks[static_cast<size_t>(2 * i + 1)];
      FMergeChunks[static_cast<size_t>(i)] = {second.Right, first.Right, this, first.Left};
      // Slot i is never beyond 2 * i, so no chunk still to be read is overwritten. For i = 0 it is
      // also the source, but the new value is built in full before it is assigned.
      FSortChunks[static_cast<size_t>(i)] = {this, first.Left, second.Right};
    }
    for (Integer i = 0; i < pairs; ++i) {
      try {
        QueueWorkItem(MergeChunkProc, &FMergeChunks[static_cast<size_t>(i)]);
      } catch (...) {
        for (Integer k = i; k < pairs; ++k) TaskDone(k == i ? std::current_exception() : nullptr);
        break;
      }
    }
    WaitForPhase();
    pairs /= 2;
  }
}

void TZCLCustomMultithreadedSorter::SortChunkProc(void* Context) {
  auto* chunk = static_cast<TSortChunk*>(Context);
  std::exception_ptr error;
  try {
    if (chunk->Left < chunk->Right) chunk->Owner->QuickSort(chunk->Left, chunk->Right);
  } catch (...) {
    error = std::current_exception();
  }
  // Must come last: once the count reaches zero the owner may go on and reuse or free the chunk.
  chunk->Owner->TaskDone(error);
}

void TZCLCustomMultithreadedSorter::MergeChunkProc(void* Context) {
  auto* chunk = static_cast<TMergeChunk*>(Context);
  std::exception_ptr error;
  try {
    chunk->Owner->Merge(chunk->Left, chunk->Middle, chunk->Right);
  } catch (...) {
    error = std::current_exception();
  }
  chunk->Owner->TaskDone(error);
}

// The error is stored before the count goes down, so the owner finds it after the wait. Later
// errors of the same phase are dropped.
void TZCLCustomMultithreadedSorter::TaskDone(std::exception_ptr Error) {
  if (Error) {
    std::lock_guard<std::mutex> guard(FErrorLock);
    if (!FError) FError = std::move(Error);
  }
  // The event outlives this call: the owner waits for it before it frees anything.
  if (FPendingCount.fetch_sub(1, std::memory_order_acq_rel) == 1) FEvent->Signal();
}

void TZCLCustomMultithreadedSorter::WaitForPhase() {
  FEvent->WaitForNoSynchronize();
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> guard(FErrorLock);
    // Taking the error out leaves the field empty for the next phase, and the lock is released
    // before the exception is raised.
    error = std::exchange(FError, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

// ---- TZCLMultithreadedListSorter --------------------------------------------------------------------

TZCLMultithreadedListSorter::TZCLMultithreadedListSorter(Pointer* AData, Integer ACount, TListSortCompareFunc ACompare)
    : TZCLCustomMultithreadedSorter(ACount), FCompare(std::move(ACompare)), FData(AData) {}

void TZCLMultithreadedListSorter::Sort(Pointer* Data, Integer Count, const TListSortCompareFunc& Compare,
                                       bool UseThreads) {
  if (Data == nullptr || Count < 2) return;
  TZCLMultithreadedListSorter sorter(Data, Count, Compare);
  sorter.Sort(UseThreads);
}

void TZCLMultithreadedListSorter::Sort(TList* List, const TListSortCompareFunc& Compare, bool UseThreads) {
  if (List != nullptr) Sort(List->GetList(), List->GetCount(), Compare, UseThreads);
}

void TZCLMultithreadedListSorter::MergeAll() {
  // One buffer for the whole array, allocated once and used by every merge round.
  FTemp.assign(static_cast<size_t>(GetCount()), nullptr);
  struct TRelease {
    std::vector<Pointer>& Temp;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    ~TRelease() { std::vector<Pointer>().swap(Temp); }
  } release{FTemp};
  inherited::MergeAll();
}

void TZCLMultithreadedListSorter::Merge(Integer Left, Integer Middle, Integer Right) {
  MergeRuns(FData, FTemp.data(), Left, Middle, Right, FCompare);
}

void TZCLMultithreadedListSorter::QuickSort(Integer Left, Integer Right) {
  QuickSortRange(FData, Left, Right, FCompare);
}

// ---- TZCLMultithreadedStringListSorter --------------------------------------------------------------

TZCLMultithreadedStringListSorter::TZCLMultithreadedStringListSorter(TZCLStringListItem* AData, Integer ACount,
                                                                     TZCLStringListCompareProc ACompare)
    : TZCLCustomMultithreadedSorter(ACount), FCompare(std::move(ACompare)), FData(AData) {}

TZCLMultithreadedStringListSorter::~TZCLMultithreadedStringListSorter() { delete[] FTemp; }

void TZCLMultithreadedStringListSorter::Sort(TZCLStringList* List, const TZCLStringListCompareProc& Compare,
                                             bool UseThreads) {
  if (List == nullptr || List->GetCount() < 2) return;
  // The sorter works directly on the list's own storage, so the list must not change until Sort
  // returns.
  TZCLMultithreadedStringListSorter sorter(List->FItems.data(), List->GetCount(), Compare);
  sorter.Sort(UseThreads);
}

void TZCLMultithreadedStringListSorter::MergeAll() {
  FTemp = new TZCLStringListItem[static_cast<size_t>(GetCount())];
  struct TRelease {
    TZCLStringListItem*& Temp;
    ~TRelease() {
      delete[] Temp;
      Temp = nullptr;
    }
  } release{FTemp};
  inherited::MergeAll();
}

// During a merge the compared items lie in FTemp, so Compare cannot work out a list position from
// the pointers it gets.
void TZCLMultithreadedStringListSorter::Merge(Integer Left, Integer Middle, Integer Right) {
  MergeRuns(FData, FTemp, Left, Middle, Right,
            [this](const TZCLStringListItem& A, const TZCLStringListItem& B) { return FCompare(&A, &B); });
}

void TZCLMultithreadedStringListSorter::QuickSort(Integer Left, Integer Right) {
  QuickSortRange(FData, Left, Right,
                 [this](const TZCLStringListItem& A, const TZCLStringListItem& B) { return FCompare(&A, &B); });
}
