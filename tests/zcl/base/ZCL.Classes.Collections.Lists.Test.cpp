/*
 * Tests the pointer, object, component and float lists, the listener list, the string comparer,
 * string set and shared string table, and the fast object list. Small recorders do the observing:
 * a counter hooked to OnChanged, tracked objects that log their destruction, and listeners that
 * append their id to a string when pinged. Many listener cases change the list from inside a
 * running enumeration and compare the order of calls with an expected string. Tests that hook
 * OnChanged clear the hook before they free the list, so the recorder sees nothing of the
 * teardown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rtl/RTL.Classes.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Hashes.h"

namespace {

// ---- pointer and object lists -----------------------------------------------------------------

struct TChangeCounter {
  int Changes = 0;
  // Has the signature of OnChanged. The sender is ignored, because only the number of calls
  // matters.
  void Changed(TObject*) { ++Changes; }
};

// Reads each item as a pointer to one character, so the order of a list becomes a string. Only
// lists whose items point at characters may be passed.
std::string Letters(const TList& List) {
  std::string text;
  for (Pointer p : List) text += *static_cast<const char*>(p);
  return text;
}

// To is the index the item has after the move. Moving 3 to 1 takes D out and puts it before B,
// giving ADBCE; moving 1 to 3 takes B out and puts it after D, giving ACDBE.
TEST(ZclPointerList, MoveItemShiftsTheItemsBetweenAndReportsOnce) {
  static const char letters[] = "ABCDE";
  struct TCase {
    Integer From, To;
    bool Result;
    const char* Expected;
    int Changes;
  };
  // An index outside 0 to 4 returns false and reports nothing. Moving an item onto its own index
  // changes no order but still succeeds and reports once.
  const TCase cases[] = {
      {3, 1, true, "ADBCE", 1},  {1, 3, true, "ACDBE", 1},   {0, 0, true, "ABCDE", 1},
      {0, 5, false, "ABCDE", 0}, {-1, 2, false, "ABCDE", 0}, {4, 0, true, "EABCD", 1},
  };
  for (const TCase& c : cases) {
    auto* list = Create<TZCLList>();
    for (int i = 0; i < 5; ++i) list->Add(const_cast<char*>(letters + i));
    TChangeCounter counter;
    list->OnChanged = {&counter, &TChangeCounter::Changed};
    EXPECT_EQ(list->MoveItem(c.From, c.To), c.Result) << c.From << "->" << c.To;
    EXPECT_EQ(Letters(*list), c.Expected) << c.From << "->" << c.To;
    EXPECT_EQ(counter.Changes, c.Changes) << c.From << "->" << c.To;
    list->OnChanged = nullptr;
    Free(list);
  }
}

TEST(ZclPointerList, ChangesAreReportedPerItemButShuffleIsSilentAndKeepsTheItems) {
  static const char letters[] = "ABCDEFGHIJ";
  auto* source = Create<TList>();
  for (int i = 0; i < 10; ++i) source->Add(const_cast<char*>(letters + i));
  auto* list = Create<TZCLList>();
  TChangeCounter counter;
  list->OnChanged = {&counter, &TChangeCounter::Changed};
  list->AddRange(source);
  EXPECT_EQ(Letters(*list), "ABCDEFGHIJ");
  EXPECT_EQ(counter.Changes, 10);
  list->AddRange(list);  // its own items once more, not forever
  EXPECT_EQ(Letters(*list), "ABCDEFGHIJABCDEFGHIJ");

  counter.Changes = 0;
  list->Shuffle();
  EXPECT_EQ(counter.Changes, 0);
  // Sorting takes the random order out again, so the check is that each letter is still there
  // twice.
  std::string shuffled = Letters(*list);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, "AABBCCDDEEFFGGHHIIJJ");

  list->Extract(const_cast<char*>(letters));
  list->Delete(0);
  EXPECT_EQ(counter.Changes, 2);
  // The argument is room beyond the current count, not a total: with 18 items left, the capacity
  // must reach at least 118.
  list->EnsureCapacity(100);
  EXPECT_GE(list->GetCapacity(), list->GetCount() + 100);
  list->OnChanged = nullptr;
  Free(list);
  Free(source);
}

// Sees, when told of a change, whether the deleted object was already freed.
struct TFreeWatch {
  std::vector<int>* Log;
  std::vector<size_t> FreedAtChange;
  // The log gains one entry per freed object, so its size at the moment of the call tells whether
  // the free came first.
  void Changed(TObject*) { FreedAtChange.push_back(Log->size()); }
};

TEST(ZclObjectList, OwnedItemsAreFreedOnDeletionBeforeTheChangeButNeverOnExtraction) {
  std::vector<int> log;
  auto* list = Create<TZCLObjectList>(true);
  TTracked* items[4];
  for (int i = 0; i < 4; ++i) list->Add(items[i] = new TTracked(log, i));
  TFreeWatch watch{&log, {}};
  list->OnChanged = {&watch, &TFreeWatch::Changed};

  EXPECT_EQ(list->Remove(items[1]), 1);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(watch.FreedAtChange, std::vector<size_t>{1});  // freed before OnChanged ran
  EXPECT_EQ(list->Remove(items[1]), -1);

  // Extraction hands the object back to the caller without freeing it, which is why the test
  // deletes items 0 and 3 itself further down.
  EXPECT_EQ(list->Extract(items[0]), items[0]);
  // ExtractByIndex answers an index out of range with null, while GetItems raises for one.
  EXPECT_EQ(list->ExtractByIndex(-1), nullptr);
  EXPECT_EQ(list->ExtractByIndex(list->GetCount()), nullptr);
  // With 1 and 0 gone the list holds items 2 and 3, so index 1 is item 3.
  EXPECT_EQ(list->ExtractByIndex(1), items[3]);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(watch.FreedAtChange.size(), 3u);  // each extraction reported once
  EXPECT_EQ(list->First(), items[2]);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_THROW(list->GetItems(1), EListError);

  list->OnChanged = nullptr;
  Free(list);  // frees the owned remainder
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  delete items[0];
  delete items[3];

  // A list that does not own its items leaves them alone on Delete and on its own destruction. The
  // log gains 0 and 3 from the two deletes above, but not 9.
  auto* unowned = Create<TZCLObjectList>(false);
  auto* kept = new TTracked(log, 9);
  unowned->Add(kept);
  unowned->Delete(0);
  delete unowned;  // also without Free
  EXPECT_EQ(log, (std::vector<int>{1, 2, 0, 3}));
  delete kept;
}

TEST(ZclComponentList, FindByNameIgnoresCaseAndSearchesOwnedComponentsWhenRecursive) {
  auto* outer = Create<TComponent>(nullptr);
  outer->SetName(u"Outer");
  // Owned by outer but not added to the list, so only the recursive search can reach it.
  auto* inner = Create<TComponent>(outer);
  inner->SetName(u"Inner");
  auto* second = Create<TComponent>(nullptr);
  second->SetName(u"inner");
  auto* list = Create<TZCLComponentList>(false);
  list->Add(outer);
  list->Add(second);
  EXPECT_EQ(list->FindByName(u"OUTER"), outer);
  EXPECT_EQ(list->FindByName(u"Inner"), second);
  EXPECT_EQ(list->FindByName(u"Inner", true), inner);  // found inside Outer before the second item
  EXPECT_EQ(list->FindByName(u""), nullptr);
  EXPECT_EQ(list->FindByName(u"none", true), nullptr);
  Free(list);
  // This frees inner as well, since a component frees the components it owns. The list was created
  // without ownership and freed none of them.
  Free(outer);
  Free(second);
}

TEST(ZclFloatList, IndexOfWithToleranceIsStrict) {
  auto* list = Create<TZCLFloatList>();
  for (Single v : {1.0f, 2.0f, 2.05f}) list->Add(v);
  // 2.0 is the first item within 0.1 of 2.04. The item 2.05 is closer, but the search stops at the
  // first match and does not look for the best one.
  EXPECT_EQ(list->IndexOf(2.04f, 0.1f), 1);
  EXPECT_EQ(list->IndexOf(0.5f, 0.5f), -1);  // a difference of exactly Epsilon does not match
  // The narrower tolerance rules out 2.0, so the search goes on to index 2.
  EXPECT_EQ(list->IndexOf(2.05f, 0.01f), 2);
  EXPECT_EQ(list->IndexOf(5.0f, 1.0f), -1);
  Free(list);
}

TEST(ZclCheckIsClassType, NullRaisesInvalidCast) {
  EXPECT_EQ(RaisedMessage<EInvalidCast>([] { CheckIsClassType(nullptr); }), "Invalid class typecast");
  EXPECT_NO_THROW(CheckIsClassType(TObject::StaticClass()));
}

// ---- listener lists ---------------------------------------------------------------------------

struct IPing : virtual IInterface {
  RTL_INTERFACE(IPing, IInterface, "{6A7D2E10-41C3-4B8E-9F21-5D0C3B7A8E01}")
  virtual void Ping() = 0;
};
struct IPong : virtual IInterface {
  RTL_INTERFACE(IPong, IInterface, "{6A7D2E10-41C3-4B8E-9F21-5D0C3B7A8E02}")
  virtual void Pong() = 0;
};

// Logs its calls; may run an action of the test when pinged.
class TListener : public TInterfacedObject, public IPing {
  RTL_INTERFACES(TInterfacedObject, IPing)
 public:
  TListener(std::string& Log, char Id) : FLog(Log), FId(Id) {}
  void Ping() override {
    // The id is logged before the action runs, so in nested runs the log shows the order in which
    // the calls began.
    FLog += FId;
    if (OnPing) OnPing();
  }
  std::function<void()> OnPing;

 private:
  // Refers to the test's string, which must still exist whenever the listener is pinged.
  std::string& FLog;
  char FId;
};
// Supports both interfaces, so a run over IPong can be told from a run over IPing.
class TBothListener : public TListener, public IPong {
  RTL_INTERFACES(TListener, IPong)
 public:
  using TListener::TListener;
  void Pong() override {}
};

struct TListenerFixture : ::testing::Test {
  std::string log;
  TZCLListenerList* list = Create<TZCLListenerList>(4);
  // These references keep a listener alive after it leaves the list, so a test can add it again.
  std::vector<IPtr<TListener>> listeners;
  void SetUp() override {
    for (char id : std::string("ABCD")) {
      listeners.push_back(IPtr<TListener>(Create<TListener>(log, id)));
      list->Add(IPtr<IInterface>(listeners.back()));
    }
  }
  void TearDown() override { Free(list); }
  IPtr<IInterface> At(int I) { return IPtr<IInterface>(listeners[I]); }
  void PingAll() {
    list->Enum<IPing>([](const IPtr<IPing>& p) { p->Ping(); });
  }
};

TEST_F(TListenerFixture, RemovingListenersDuringEnumerationSkipsNoneAndCallsNoneTwice) {
  struct TCase {
    int Pinged;   // the listener that acts
    int Removed;  // the listener it removes
    const char* Expected;
  };
  // Removing itself, an earlier listener (the old index arithmetic skipped the next one), a
  // later one (never called) and the first.
  const TCase cases[] = {{1, 1, "ABCD"}, {2, 0, "ABCD"}, {1, 2, "ABD"}, {3, 0, "ABCD"}, {0, 0, "ABCD"}};
  for (const TCase& c : cases) {
    log.clear();
    // The removal happens while the enumeration is inside this listener's Ping. In the third case
    // B removes C before its turn, so the log is ABD.
    listeners[c.Pinged]->OnPing = [this, c] { list->Remove(At(c.Removed)); };
    PingAll();
    EXPECT_EQ(log, c.Expected) << c.Pinged << " removes " << c.Removed;
    listeners[c.Pinged]->OnPing = nullptr;
    // The second run has no action left to perform. It shows that the list can still be walked
    // after the change and that exactly one listener is gone.
    log.clear();
    PingAll();
    EXPECT_EQ(list->Count(), 3);
    // Rebuilds ABCD, so that the next case does not start from the list this one left.
    list->Clear();
    for (int i = 0; i < 4; ++i) list->Add(At(i));
  }
}

TEST_F(TListenerFixture, NestedEnumerationsAddsAndClearInsideProcStayConsistent) {
  // B removes A inside a nested enumeration that runs inside the outer one.
  bool nested = false;
  listeners[1]->OnPing = [&] {
    // Ends the recursion: the nested run pings B again, and without the flag B would start yet
    // another run.
    if (nested) return;
    nested = true;
    log += '[';
    list->Enum<IPing>([&](const IPtr<IPing>& p) {
      // The nested run has reached C and the outer one is still at B, so both are past A when it
      // goes. Both must correct their place, or the outer run would skip C and the nested one D.
      if (p.get() == static_cast<IPing*>(listeners[2].get())) list->Remove(At(0));
      p->Ping();
    });
    log += ']';
  };
  PingAll();
  EXPECT_EQ(log, "AB[ABCD]CD");  // the nested run pinged B again, which did nothing more

  // A listener added during the run is visited; Clear inside the run ends it.
  log.clear();
  auto extra = IPtr<TListener>(Create<TListener>(log, 'E'));
  // A was removed above, so the list is BCD here. B adds E during its own call, which gives BCDE.
  listeners[1]->OnPing = [&] { list->Add(IPtr<IInterface>(extra)); };
  PingAll();
  EXPECT_EQ(log, "BCDE");
  log.clear();
  // B still has its action and adds E a second time. Then C clears the list, so neither D nor an E
  // is called.
  listeners[2]->OnPing = [&] { list->Clear(); };
  PingAll();
  EXPECT_EQ(log, "BC");
  EXPECT_EQ(list->Count(), 0);
}

TEST(ZclListenerList, EnumCallsOnlyListenersOfTheInterfaceAndChangesAreReported) {
  std::string log;
  auto* list = Create<TZCLListenerList>();
  TChangeCounter counter;
  list->OnChanged = {&counter, &TChangeCounter::Changed};
  auto both = IPtr<TBothListener>(Create<TBothListener>(log, 'X'));
  auto ping = IPtr<TListener>(Create<TListener>(log, 'Y'));
  list->Add(IPtr<IInterface>(both));
  list->Add(IPtr<IInterface>(ping));
  list->Add(IPtr<IInterface>(ping));  // duplicates allowed
  int pongs = 0, all = 0;
  // Only X supports IPong. The run over IInterface reaches all three entries, counting Y twice.
  list->Enum<IPong>([&](const IPtr<IPong>&) { ++pongs; });
  list->Enum<IInterface>([&](const IPtr<IInterface>&) { ++all; });
  EXPECT_EQ(pongs, 1);
  EXPECT_EQ(all, 3);
  // The three adds make the three changes; the two enumerations report none.
  EXPECT_EQ(counter.Changes, 3);

  list->Remove(IPtr<IInterface>(ping));  // the first occurrence only
  EXPECT_EQ(list->Count(), 2);
  list->Remove(IPtr<IInterface>(Create<TListener>(log, 'Z')));  // absent: no change
  EXPECT_EQ(counter.Changes, 4);
  list->Clear();
  EXPECT_EQ(counter.Changes, 5);  // once for the whole clear
  // Clearing an empty list is not a change and is not reported.
  list->Clear();
  EXPECT_EQ(counter.Changes, 5);

  // An exception in Proc leaves the list unlocked and usable.
  list->Add(IPtr<IInterface>(ping));
  EXPECT_THROW(list->Enum<IPing>([](const IPtr<IPing>&) { throw EListError(u"boom"); }), EListError);
  // If the failed run had left the list locked, Add would block on this second thread. The same
  // call on the test's own thread might not show it, as a lock can allow its holder in again.
  std::thread other([&] { list->Add(IPtr<IInterface>(both)); });
  other.join();
  EXPECT_EQ(list->Count(), 2);
  list->OnChanged = nullptr;
  Free(list);
  // Only the test's own variable still refers to the listener.
  EXPECT_EQ(ping->GetRefCount(), 1);  // the list dropped its references
}

TEST(ZclListenerList, OrderAndDuplicatesFollowEveryAddRemoveAndClear) {
  // Random steps against a plain string of the listeners in order: lengths pass the point where
  // the list starts to index its listeners, both ways, and every listener is there many times.
  std::string log, model;
  auto* list = Create<TZCLListenerList>();
  std::vector<IPtr<TListener>> pool;
  for (char id = 'a'; id < 'a' + 12; ++id) pool.push_back(IPtr<TListener>(Create<TListener>(log, id)));
  // The fixed seed repeats the same steps in each run, so a failure at a given step can be
  // reproduced.
  std::mt19937 random(7);
  for (int step = 0; step < 4000; ++step) {
    const size_t pick = random() % pool.size();
    const char id = static_cast<char>('a' + pick);
    const unsigned op = random() % 100;
    if (op == 0) {
      list->Clear();
      model.clear();
    } else if (op < (model.size() < 30 ? 60u : 40u)) {
      list->Add(IPtr<IInterface>(pool[pick]));
      model += id;
    } else {
      list->Remove(IPtr<IInterface>(pool[pick]));  // the first occurrence, or nothing
      // Erases the first occurrence only, as Remove does. The check for npos is needed because the
      // picked listener may not be in the list, and erasing at npos would throw.
      if (const size_t at = model.find(id); at != std::string::npos) model.erase(at, 1);
    }
    log.clear();
    list->Enum<IPing>([](const IPtr<IPing>& p) { p->Ping(); });
    ASSERT_EQ(log, model) << "step " << step;
    ASSERT_EQ(list->Count(), static_cast<Integer>(model.size())) << "step " << step;
  }
  Free(list);
  // One reference is left, that of the pool, so the list released as many references as it took.
  for (const auto& listener : pool) EXPECT_EQ(listener->GetRefCount(), 1);
}

// A list long enough to be indexed, with B and E twice; at the n-th call of a run, the called
// listener works on the list ("-X" removes X, "+X" adds X, "*" clears).
struct TLongListenerFixture : ::testing::Test {
  std::string log;
  TZCLListenerList* list = Create<TZCLListenerList>();
  std::map<char, IPtr<TListener>> byId;
  // calls counts the pings of the current run and trigger names the one that acts. A trigger of 0
  // never matches, because calls is raised before it is compared.
  int calls = 0, trigger = 0;
  std::string actions;

  void SetUp() override {
    for (char id : std::string("ABCDEFGHIJBE")) Add(id);
  }
  void TearDown() override { Free(list); }
  void Add(char Id) {
    // The first use of an id creates an empty entry, which is filled below. Later uses find the
    // same listener, so the second B and E are repeats of one object, not new ones.
    IPtr<TListener>& listener = byId[Id];
    if (!listener) {
      listener = IPtr<TListener>(Create<TListener>(log, Id));
      listener->OnPing = [this] {
        if (++calls == trigger) Act();
      };
    }
    list->Add(IPtr<IInterface>(listener));
  }
  void Act() {
    // Works from left to right. A plus or minus takes the character after it as the id, so it must
    // be followed by one.
    for (size_t i = 0; i < actions.size(); ++i) {
      if (actions[i] == '*') {
        list->Clear();
      } else if (actions[i] == '+') {
        Add(actions[++i]);
      } else {
        // The listener stays in byId, so a later plus can bring the same object back.
        list->Remove(IPtr<IInterface>(byId[actions[++i]]));
      }
    }
  }
  // Returns the ids in the order they were called. The counters must be reset before the run,
  // since the listeners read them through the fixture.
  std::string Run(int Trigger, const std::string& Actions) {
    log.clear();
    calls = 0;
    trigger = Trigger;
    actions = Actions;
    list->Enum<IPing>([](const IPtr<IPing>& p) { p->Ping(); });
    return log;
  }
};

TEST_F(TLongListenerFixture, ListenersWorkingOnTheListDuringARunSkipNoneAndCallNoneTwice) {
  struct TCase {
    int Call;             // the n-th call of the run acts
    const char* Actions;  // on the list ABCDEFGHIJBE
    const char* Called;
    const char* After;  // the order a second run finds
  };
  const TCase cases[] = {
      {3, "-C", "ABCDEFGHIJBE", "ABDEFGHIJBE"},              // itself
      {4, "-A", "ABCDEFGHIJBE", "BCDEFGHIJBE"},              // an earlier one
      {4, "-F", "ABCDEGHIJBE", "ABCDEGHIJBE"},               // a later one, never called
      {11, "-B", "ABCDEFGHIJBE", "ACDEFGHIJBE"},             // its own earlier occurrence
      {12, "-E+K", "ABCDEFGHIJBEK", "ABCDFGHIJBEK"},         // the last adds one: it is called
      {5, "-E-E", "ABCDEFGHIJB", "ABCDFGHIJB"},              // both of its occurrences
      {12, "-E-E+K", "ABCDEFGHIJBEK", "ABCDFGHIJBK"},        // the last leaves, then adds one
      {6, "-G-H-I+G", "ABCDEFJBEG", "ABCDEFJBEG"},           // its successors, one back at the end
      {1, "-A-B-C-D-E-F-G-H", "AIJBE", "IJBE"},              // the list becomes short
      {2, "*+A", "ABA", "A"},                                // a clear ends the run, an add goes on
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Run(c.Call, c.Actions), c.Called) << c.Call << " " << c.Actions;
    // With a trigger of 0 no listener acts, so this run only shows the order that is left.
    EXPECT_EQ(Run(0, ""), c.After) << c.Call << " " << c.Actions;
    EXPECT_EQ(list->Count(), static_cast<Integer>(std::string(c.After).size()));
    list->Clear();
    // Restores the starting list, repeats included, before the next case.
    for (char id : std::string("ABCDEFGHIJBE")) Add(id);
  }
}

// ---- strings ----------------------------------------------------------------------------------

TEST(ZclStringComparer, CaseRuleGovernsEqualityAndHash) {
  auto exact = IPtr<TZCLStringComparer>(Create<TZCLStringComparer>(false));
  auto folded = IPtr<TZCLStringComparer>(Create<TZCLStringComparer>(true));
  EXPECT_TRUE(folded->Equals(u"abc", u"ABC"));
  EXPECT_EQ(folded->GetHashCode(u"abc"), folded->GetHashCode(u"ABC"));
  EXPECT_FALSE(exact->Equals(u"abc", u"ABC"));
  EXPECT_NE(exact->GetHashCode(u"abc"), exact->GetHashCode(u"ABC"));
  // These answers do not depend on the case rule, so both comparers must give them.
  for (auto* c : {exact.get(), folded.get()}) {
    EXPECT_FALSE(c->Equals(u"abc", u"abcd"));
    EXPECT_TRUE(c->Equals(u"", u""));
    EXPECT_EQ(c->Compare(u"a", u"b"), -1);
    EXPECT_EQ(c->Compare(u"b", u"a"), 1);
  }
  // Case folding reaches beyond ASCII: the accented letters match their capitals too.
  EXPECT_EQ(folded->Compare(u"\u00E9t\u00E9", u"\u00C9T\u00C9"), 0);
  EXPECT_TRUE(folded->Equals(u"\u00E9t\u00E9", u"\u00C9T\u00C9"));
  // The hash is lookup3 over the raw UTF-16 code units, seed 0.
  const String s = u"Hello";
  // Hello is five UTF-16 units of two bytes each, hence a length of 10.
  EXPECT_EQ(exact->GetHashCode(s), static_cast<Integer>(TZCLHashBobJenkins::HashLittle(s.data(), 10, 0)));
}

TEST(ZclStringSet, IncludeRunsFollowTheCaseRule) {
  auto* folded = Create<TZCLStringSet>(true, 8);
  const Char text[] = u"AbcABCdef";
  EXPECT_TRUE(folded->Include(text, 3));
  // text + 3 starts at ABC, which equals the stored Abc when case is ignored, so nothing is added.
  // Taking six characters from there gives ABCdef, a new entry.
  EXPECT_FALSE(folded->Include(text + 3, 3));
  EXPECT_TRUE(folded->Include(text + 3, 6));
  EXPECT_TRUE(folded->Contains(u"abcdef"));
  EXPECT_EQ(folded->GetCount(), 2);
  auto* exact = Create<TZCLStringSet>(false);
  EXPECT_TRUE(exact->Include(text, 3));
  EXPECT_TRUE(exact->Include(text + 3, 3));
  // A run of length zero counts as an entry of its own and makes the third one, after Abc and ABC.
  EXPECT_TRUE(exact->Include(text, 0));
  EXPECT_EQ(exact->GetCount(), 3);
  Free(folded);
  Free(exact);
}

TEST(ZclStringSharedTable, EqualRunsShareOneCopy) {
  auto* table = Create<TZCLStringSharedTable>();
  const Char text[] = u"nameNAMEname";
  // Share returns a reference to the table's copy, so comparing addresses shows whether two equal
  // runs got the same string.
  const String& a = table->Share(text, 4);
  const String& b = table->Share(text + 8, 4);
  const String& upper = table->Share(text + 4, 4);
  EXPECT_EQ(&a, &b);
  EXPECT_NE(&a, &upper);
  EXPECT_EQ(a, u"name");
  EXPECT_EQ(upper, u"NAME");
  EXPECT_EQ(&table->Share(u""), &table->Share(text, 0));

  // Many texts, several per chain, each stays unique.
  std::vector<const String*> first;
  // The addresses are kept while the table grows to 200000 texts. The loop below samples every
  // 997th one and so also shows that growth did not move the strings.
  for (int i = 0; i < 200000; ++i) first.push_back(&table->Share(UTF8ToString(std::to_string(i))));
  for (int i = 0; i < 200000; i += 997) {
    const String& again = table->Share(UTF8ToString(std::to_string(i)));
    ASSERT_EQ(&again, first[i]);
    ASSERT_EQ(again, UTF8ToString(std::to_string(i)));
  }
  // A source with another text is not taken as the shared copy.
  const String wrong = u"other";
  EXPECT_EQ(table->Share(u"fresh", 5, &wrong), u"fresh");
  const String right = u"given";
  EXPECT_EQ(table->Share(u"given", 5, &right), u"given");
  table->Clear();
  EXPECT_EQ(table->Share(u"name"), u"name");
  Free(table);
}

// ---- fast object list -------------------------------------------------------------------------

class TCounted : public TObject {
 public:
  // The counter is atomic because ClearMultithreaded may destroy objects on several threads at
  // once.
  explicit TCounted(std::atomic<int>& Freed) : FFreed(Freed) {}
  ~TCounted() override { FFreed.fetch_add(1); }

 private:
  std::atomic<int>& FFreed;
};

// Refuses to be freed: its BeforeDestruction raises.
class TStubborn : public TObject {
 public:
  void BeforeDestruction() override { throw EInvalidOperation(u"stubborn"); }
};

TEST(ZclFastObjectList, ChunksSplitEvenlyWithTheRemainderInTheLast) {
  using TChunks = std::vector<std::pair<Integer, Integer>>;
  // A pair holds the first index and the number of items. Ten items split four ways give 10 / 4 =
  // 2 per chunk, and the last chunk takes its 2 and the remaining 2, which makes 4 from index 6.
  EXPECT_EQ(TZCLFastObjectList::ChunksFor(2, 4), (TChunks{{0, 1}, {1, 1}}));
  EXPECT_EQ(TZCLFastObjectList::ChunksFor(10, 4), (TChunks{{0, 2}, {2, 2}, {4, 2}, {6, 4}}));
  // A second argument above the item count does not lead to one chunk per item: ten items still
  // split four ways.
  EXPECT_EQ(TZCLFastObjectList::ChunksFor(10, 16), (TChunks{{0, 2}, {2, 2}, {4, 2}, {6, 4}}));
  EXPECT_EQ(TZCLFastObjectList::ChunksFor(7, 3), (TChunks{{0, 2}, {2, 2}, {4, 3}}));
  EXPECT_EQ(TZCLFastObjectList::ChunksFor(5, 1), (TChunks{{0, 5}}));
  // A second argument of 0 still gives one chunk, while a list without items gives none.
  EXPECT_EQ(TZCLFastObjectList::ChunksFor(1, 0), (TChunks{{0, 1}}));
  EXPECT_TRUE(TZCLFastObjectList::ChunksFor(0, 4).empty());
}

TEST(ZclFastObjectList, GrowsByDoublingAndClearsEitherWay) {
  std::atomic<int> freed{0};
  auto* list = Create<TZCLFastObjectList>();
  std::vector<Integer> capacities;
  // The first add brings the capacity to 4, and it doubles when a full list gets one more item: at
  // the fifth add to 8 and at the ninth to 16.
  for (int i = 0; i < 9; ++i) {
    list->Add(new TCounted(freed));
    capacities.push_back(list->Capacity);
  }
  EXPECT_EQ(capacities, (std::vector<Integer>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  // Items is sized to the capacity, so slots beyond Count exist. Count is the limit for a walk
  // over the items.
  EXPECT_EQ(static_cast<Integer>(list->Items.size()), list->Capacity);
  // Passing true keeps the capacity, here 16. Passing false, as below, gives up the storage too.
  list->Clear(true);
  EXPECT_EQ(freed, 9);
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(list->Capacity, 16);

  for (int i = 0; i < 1001; ++i) list->Add(new TCounted(freed));
  list->ClearMultithreaded(false);
  EXPECT_EQ(freed, 1010);
  EXPECT_EQ(list->Count, 0);
  EXPECT_EQ(list->Capacity, 0);
  EXPECT_TRUE(list->Items.empty());
  list->ClearMultithreaded(false);  // empty: nothing to do

  list->Add(new TCounted(freed));
  // Grow asks for room on top of the one item already there, so the capacity must pass 101.
  list->Grow(100);
  EXPECT_GT(list->Capacity, 101);
  Free(list);  // frees what is left
  EXPECT_EQ(freed, 1011);
}

TEST(ZclFastObjectList, AFailingFreeIsRaisedAfterEveryOtherItemIsFreed) {
  for (bool threaded : {false, true}) {
    std::atomic<int> freed{0};
    auto* list = Create<TZCLFastObjectList>();
    auto* stubborn = new TStubborn;
    // Item 5 refuses to be freed and 39 others follow or precede it, so a clear that stopped at
    // the failure would leave the count short.
    for (int i = 0; i < 40; ++i) list->Add(i == 5 ? static_cast<TObject*>(stubborn) : new TCounted(freed));
    const std::string message = RaisedMessage<EInvalidOperation>([&] {
      if (threaded)
        list->ClearMultithreaded(true);
      else
        list->Clear(true);
    });
    EXPECT_EQ(message, "stubborn") << threaded;
    EXPECT_EQ(freed, 39) << threaded;
    EXPECT_EQ(list->Count, 0) << threaded;
    // Clearing with true keeps the slots, so index 5 can still be read. The failed item's slot is
    // null as well, and freeing the list does not try that object again.
    EXPECT_EQ(list->Items[5], nullptr) << threaded;
    // The object survived the failed free and belongs to the test now. A plain delete does not
    // reach its BeforeDestruction, so nothing is raised here.
    delete stubborn;
    Free(list);
  }
}

}  // namespace
