/*
 * Exercises the multithreaded sorters from three sides: how a range is cut into chunks, whether
 * the result equals that of std::sort with threads on or off, and what remains in the array when a
 * comparison throws. The sorter subclasses fix the chunk count, so the threaded cases do not
 * depend on the processors of the machine. Sorting works in place on vectors owned by the test,
 * which lets each case inspect the elements after Sort returned or threw. The failure tests share
 * atomic counters and flags with the comparison, since it may run on several threads at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <vector>

#include "rtl/RTL.Interfaces.h"
#include "rtl/RTL.Lists.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Threading.Sorting.h"

namespace {

TEST(MultithreadedSorter, ChunksFollowTheProcessorCount) {
  EXPECT_EQ(TZCLCustomMultithreadedSorter::ChunkCountFor(1), 1);
  EXPECT_EQ(TZCLCustomMultithreadedSorter::ChunkCountFor(2), 8);
  EXPECT_EQ(TZCLCustomMultithreadedSorter::ChunkCountFor(3), 8);
  EXPECT_EQ(TZCLCustomMultithreadedSorter::ChunkCountFor(4), 16);
  EXPECT_EQ(TZCLCustomMultithreadedSorter::ChunkCountFor(64), 16);

  // 101 elements in 16 chunks: five of 7, then eleven of 6, contiguous.
  const auto chunks = TZCLCustomMultithreadedSorter::SplitIntoChunks(101, 16);
  ASSERT_EQ(chunks.size(), 16u);
  // Holds the Left the coming chunk must have: 0, 7, 14, 21, 28, 35, then 41 and on in steps of 6.
  // Right is inclusive, so 101 at the end means no index was skipped or covered twice.
  Integer next = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].Left, next);
    EXPECT_EQ(chunks[i].Right - chunks[i].Left + 1, i < 5 ? 7 : 6) << i;
    next = chunks[i].Right + 1;
  }
  EXPECT_EQ(next, 101);
}

// Sorts integers stored in the pointers, with a chosen chunk count and an optional failure.
class TIntSorter : public TZCLMultithreadedListSorter {
 public:
  // The base receives the vector's own buffer, so Data must outlive the sorter and must not be
  // resized while it is in use.
  TIntSorter(std::vector<Pointer>& Data, Integer Chunks, TListSortCompareFunc Compare)
      : TZCLMultithreadedListSorter(Data.data(), static_cast<Integer>(Data.size()), std::move(Compare)),
        FChunks(Chunks) {}

 protected:
  Integer GetChunkCount() const override { return FChunks; }

 private:
  Integer FChunks;
};

intptr_t Value(Pointer P) { return reinterpret_cast<intptr_t>(P); }
// Compares rather than subtracts, because a difference of two intptr_t values need not fit into
// the Integer result.
Integer CompareInts(Pointer A, Pointer B) { return Value(A) < Value(B) ? -1 : Value(A) > Value(B) ? 1 : 0; }

// Values repeat from 97 elements on, so larger inputs hold many equal keys: with 5000 elements, 13
// occurs 52 times. The fixed seed makes each run see the same order.
std::vector<Pointer> Shuffled(Integer Count, unsigned Seed) {
  std::vector<Pointer> data;
  for (Integer i = 0; i < Count; ++i) data.push_back(reinterpret_cast<Pointer>(static_cast<intptr_t>(i % 97)));
  std::shuffle(data.begin(), data.end(), std::mt19937(Seed));
  return data;
}

TEST(MultithreadedSorter, SortsOnAndOffThePool) {
  struct Case {
    Integer Count, Chunks;
    bool Threads;
  } cases[] = {{0, 16, true},  {1, 16, true},    {2, 16, true},   {100, 16, true},   {101, 16, true},
               {101, 8, true}, {5000, 16, true}, {5000, 1, true}, {5000, 16, false}, {17, 16, true}};
  for (const Case& c : cases) {
    std::vector<Pointer> data = Shuffled(c.Count, static_cast<unsigned>(c.Count));
    std::vector<Pointer> expected = data;
    // Equal integers are identical pointers here, so an unstable order among equals cannot make
    // the comparison with std::sort fail.
    std::sort(expected.begin(), expected.end(), [](Pointer a, Pointer b) { return Value(a) < Value(b); });
    TIntSorter sorter(data, c.Chunks, CompareInts);
    sorter.Sort(c.Threads);
    EXPECT_EQ(data, expected) << c.Count << " " << c.Chunks;
  }
  // Worst cases of a middle pivot do not exhaust the stack.
  std::vector<Pointer> sorted;
  // Gives 200000, 1, 199998, 3 and so on: the odd values climb while the even ones fall, and no
  // value occurs twice.
  for (intptr_t i = 0; i < 200000; ++i) sorted.push_back(reinterpret_cast<Pointer>(i % 2 ? i : 200000 - i));
  TZCLMultithreadedListSorter::Sort(sorted.data(), static_cast<Integer>(sorted.size()), CompareInts, false);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](Pointer a, Pointer b) { return Value(a) < Value(b); }));
}

TEST(MultithreadedSorter, ThreadedSortsReportTheFirstErrorAfterAllItemsFinish) {
  // A failing comparison in one chunk: the caller gets the error, every other item still ran to
  // its end, and the array keeps all its elements.
  std::vector<Pointer> data = Shuffled(5000, 7);
  std::vector<Pointer> before = data;
  std::atomic<Integer> running{0};
  std::atomic<bool> failed{false};
  auto compare = [&](Pointer A, Pointer B) -> Integer {
    ++running;
    // The exchange lets a single comparison throw even if several threads meet 13 together; the
    // later ones go on normally. The count is lowered before the throw too, or it would never
    // return to 0.
    if (Value(A) == 13 && !failed.exchange(true)) {
      --running;
      throw std::runtime_error("compare failed");
    }
    --running;
    return CompareInts(A, B);
  };
  TIntSorter sorter(data, 16, compare);
  EXPECT_THROW(sorter.Sort(true), std::runtime_error);
  EXPECT_EQ(running.load(), 0);  // nothing still comparing once the error reached the caller
  // The order after a failed sort is not fixed, so both arrays are sorted before they are
  // compared; what counts is that the same elements are there.
  std::sort(before.begin(), before.end());
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, before);

  // On the calling thread the error passes straight through.
  std::vector<Pointer> small = Shuffled(50, 3);
  // The lambda holds the flag by reference, so it must be cleared or this second sort would not
  // throw. Among 50 elements 13 occurs once.
  failed = false;
  TIntSorter single(small, 16, compare);
  EXPECT_THROW(single.Sort(true), std::runtime_error);
}

// Sorts string-list items with a chosen chunk count; Compare may raise once the merging began.
class TItemSorter : public TZCLMultithreadedStringListSorter {
 public:
  TItemSorter(std::vector<TZCLStringListItem>& Items, TZCLStringListCompareProc Compare)
      : TZCLMultithreadedStringListSorter(Items.data(), static_cast<Integer>(Items.size()), std::move(Compare)) {}
  std::atomic<bool> Merging{false};

 protected:
  Integer GetChunkCount() const override { return 16; }
  // The flag is raised before the inherited merge makes its first comparison, so that comparison
  // is already counted by the test.
  void Merge(Integer Left, Integer Middle, Integer Right) override {
    Merging = true;
    TZCLMultithreadedStringListSorter::Merge(Left, Middle, Right);
  }
};

TEST(MultithreadedSorter, AStringListFailingInAMergeKeepsEveryItem) {
  // Texts and interfaces are moved while merging: a failing Compare must not leave items empty.
  std::vector<TZCLStringListItem> items(3000);
  std::vector<String> texts;
  for (size_t i = 0; i < items.size(); ++i) {
    // 7919 and 3000 share no factor, so the numbers are a permutation of 0 to 2999 (0, 1919, 838,
    // ...) and each text is unique.
    items[i].Text = u"item " + IntToStr(static_cast<Integer>((i * 7919) % items.size()));
    items[i].Interface = IPtr<IInterface>(Create<TInterfacedObject>());
    texts.push_back(items[i].Text);
  }
  for (Integer failAt : {1, 40, 700}) {
    std::atomic<Integer> calls{0};
    // The comparison needs the sorter's flag but is built before the sorter exists, so it goes
    // through this pointer, which is set before Sort runs.
    TItemSorter* sorter = nullptr;
    auto compare = [&](const TZCLStringListItem* A, const TZCLStringListItem* B) -> Integer {
      // Only comparisons made after merging began are counted. The atomic increment gives each
      // caller its own number, so exactly one of them hits failAt.
      if (sorter->Merging && ++calls == failAt) throw std::runtime_error("compare failed");
      return A->Text < B->Text ? -1 : A->Text > B->Text ? 1 : 0;
    };
    TItemSorter s(items, compare);
    sorter = &s;
    EXPECT_THROW(s.Sort(true), std::runtime_error) << failAt;
    std::vector<String> after;
    size_t interfaces = 0;
    for (const TZCLStringListItem& item : items) {
      after.push_back(item.Text);
      // An item left moved-from would have an empty interface, so a full count shows that each
      // item got its content back.
      if (item.Interface) ++interfaces;
    }
    EXPECT_EQ(interfaces, items.size()) << failAt;
    std::sort(after.begin(), after.end());
    std::vector<String> expected = texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected) << "a permutation of the items after a failure at compare " << failAt;
  }
}

}  // namespace
