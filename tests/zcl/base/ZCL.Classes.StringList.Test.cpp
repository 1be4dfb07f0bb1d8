/*
 * Checks string lists through their public calls: splitting and joining text, name and value
 * lines, index checks, growth, sorting, and saving and loading. Items() turns a list into a
 * vector, so content and order are compared in one step, and Bytes() does the same for a stream.
 * TCountingList replaces the update hooks with counters, which show how many changes a bulk call
 * reports and whether its brackets close. Varied input comes from local tables, with a fresh list
 * for each row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.StringList.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Classes.StringList.h"

namespace {

std::vector<String> Items(const TZCLStringList& List) { return List.ToArray(); }

// Reads from the start of the memory block, so the position a write leaves behind does not matter.
std::vector<Byte> Bytes(TMemoryStream& Stream) {
  const auto* data = static_cast<const Byte*>(Stream.GetMemory());
  return std::vector<Byte>(data, data + Stream.GetSize());
}

// Counts the hook calls, as derived lists see them.
class TCountingList : public TZCLStringList {
 public:
  void Changed() override { ++Changes; }
  // The hooks count without calling the base class, so Depth is back at 0 only when begin and end
  // calls balance.
  void BeginUpdate() override { ++Depth; }
  void EndUpdate() override {
    --Depth;
    ++Ends;
  }
  // Ends is kept apart from Depth, because a Depth of 0 also results when no bracket was opened.
  int Changes = 0, Depth = 0, Ends = 0;
};

// A break ends a line and does not open another, so "a\r\n" is one item. CR LF is one break, but
// LF CR is two and leaves an empty item between. U+2028 directly before CR LF also counts as one
// break, while two U+2028 in a row make the empty last item.
TEST(ZCLStringList, SetTextSplitsAtEveryLineBreakKind) {
  struct Case {
    const char16_t* Text;
    std::vector<String> Expected;
  } cases[] = {
      {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", {u"a"}},
      {u"", {}},
      {u"\r\n", {u""}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"a\x2028"
       u"b\x2028\r\nc\x2028\x2028",
       {u"a", u"b", u"c", u""}},
      {u"tail", {u"tail"}},
  };
  for (const Case& c : cases) {
    TZCLStringList list;
    list.SetText(c.Text);
    EXPECT_EQ(Items(list), c.Expected) << StringToUTF8(c.Text);
  }
  TZCLStringList list;
  list.AddStrings({u"a", u"b"});
  EXPECT_EQ(list.GetText(), u"a\r\nb\r\n");
  // The separator stands between items only, whereas GetText also ends the last line with a break.
  EXPECT_EQ(list.GetDelimitedText(u";", false), u"a;b");
  // The flag chooses whether the text is split at line breaks or kept as a single item.
  EXPECT_EQ(Items(TZCLStringList(u"x\ny", false)), std::vector<String>{u"x\ny"});
  EXPECT_EQ(Items(TZCLStringList(u"x\ny", true)), (std::vector<String>{u"x", u"y"}));
}

TEST(ZCLStringList, NameValuePairs) {
  TZCLStringList list;
  list.AddStrings({u"x=1", u"abc", u"x=2", u"k=a=b"});
  EXPECT_EQ(list.GetValues(u"x"), u"2");  // the later line wins
  EXPECT_EQ(list.GetValues(u"X"), u"2");
  // A line without a separator has no name, and its whole text counts as the value.
  EXPECT_EQ(list.GetNames(1), u"");
  EXPECT_EQ(list.GetValueFromIndex(1), u"abc");
  // The first separator splits the line, so the value may contain further ones.
  EXPECT_EQ(list.GetValues(u"k"), u"a=b");
  EXPECT_EQ(list.GetValues(u"missing"), u"");

  // The search ignores case and hits the later line, index 2. The line is rebuilt with the name as
  // passed, so x becomes X.
  list.SetValues(u"X", u"");
  EXPECT_EQ(list.GetStrings(2), u"X=");  // an empty value keeps the line
  list.SetValues(u"new", u"v");
  EXPECT_EQ(list.GetStrings(4), u"new=v");
  list.SetValueFromIndex(3, u"z");
  EXPECT_EQ(list.GetStrings(3), u"k=z");
  list.SetIgnoreCase(false);
  EXPECT_EQ(list.IndexOfName(u"K"), -1);
  list.SetNameValueSeparator(u':');
  EXPECT_EQ(list.AddPair(u"n", u"v"), 5);
  EXPECT_EQ(list.GetStrings(5), u"n:v");
}

TEST(ZCLStringList, BadIndexesNeitherRaiseNorChangeAnything) {
  TCountingList list;
  list.Add(u"a");
  // The Add above was counted; start again so that a change from a refused call would show.
  list.Changes = 0;
  list.Insert(2, u"x");
  list.Insert(-1, u"x");
  list.SetStrings(1, u"x");
  list.SetObjects(-1, &list);
  // A range that runs past the end is refused as a whole: the one existing item stays. An empty
  // range returns false too.
  EXPECT_FALSE(list.DeleteRange(0, 2));
  EXPECT_FALSE(list.DeleteRange(1, 1));
  EXPECT_FALSE(list.DeleteRange(0, 0));
  EXPECT_EQ(list.GetStrings(5), u"");
  EXPECT_EQ(list.GetObjects(5), nullptr);
  EXPECT_EQ(list.GetInterfaces(-1), nullptr);
  EXPECT_EQ(list.GetValueFromIndex(9), u"");
  EXPECT_EQ(list.Remove(u"zz"), -1);
  EXPECT_EQ(Items(list), std::vector<String>{u"a"});
  EXPECT_EQ(list.Changes, 0);
}

// The step depends on the old capacity: 0 and 8 grow by 4, 12 and 64 by 16, and 100 by a quarter,
// to 125.
TEST(ZCLStringList, CapacityGrowsInSteps) {
  struct Case {
    Integer From, To;
  } cases[] = {{0, 4}, {8, 12}, {12, 28}, {64, 80}, {100, 125}};
  for (const Case& c : cases) {
    TZCLStringList list;
    list.SetCapacity(c.From);
    for (Integer i = 0; i < c.From; ++i) list.Add(u"x");
    // Filling up to the capacity must not grow it, or the next Add would not be the one that
    // triggers the step.
    ASSERT_EQ(list.GetCapacity(), c.From);
    list.Add(u"y");
    EXPECT_EQ(list.GetCapacity(), c.To) << c.From;
  }
  TZCLStringList list;
  list.AddStrings({u"a", u"b", u"c"});
  // Capacity cannot fall below the item count, so the request for 1 ends at 3.
  list.SetCapacity(1);
  EXPECT_EQ(list.GetCapacity(), 3);
  list.Clear();
  EXPECT_EQ(list.GetCapacity(), 0);
}

TEST(ZCLStringList, BulkOperationsBracketTheirChanges) {
  TCountingList list;
  list.SetText(u"a\nb\nc");
  EXPECT_EQ(list.Depth, 0);
  EXPECT_EQ(list.Changes, 3);
  list.Changes = 0;
  list.DeleteRange(0, 2);
  EXPECT_EQ(list.Changes, 1);  // once per elementary change
  list.Changes = 0;
  list.AddStrings({u"c", u"C", u"d"});
  list.Sort();
  // Three added strings report one change each and the sort reports one more.
  EXPECT_EQ(list.Changes, 4);
  EXPECT_EQ(list.Depth, 0);

  // EndUpdate runs also when the work raises.
  list.Ends = 0;
  // The list holds four items here, so the comparison is called and its exception leaves Sort.
  EXPECT_THROW(list.Sort([](const TZCLStringListItem*, const TZCLStringListItem*) -> Integer { throw 1; }, false), int);
  EXPECT_EQ(list.Depth, 0);
  EXPECT_GE(list.Ends, 1);
}

TEST(ZCLStringList, ItemsKeepObjectsAndInterfaces) {
  TZCLStringList source;
  TInterfacedObject* counted = Create<TInterfacedObject>();
  IPtr<IInterface> hold(static_cast<IInterface*>(counted));
  // Later counts are taken relative to this one, which already includes the reference in hold.
  const Integer held = counted->GetRefCount();
  // The list's own address serves as the object pointer; it is only compared. The interface is
  // held by reference count, hence one more.
  source.Add(u"one", &source, hold.get());
  source.AddObject(u"two", nullptr);
  EXPECT_EQ(counted->GetRefCount(), held + 1);

  std::unique_ptr<TZCLStringList> copy(TZCLStringList::CreateCopy(&source));
  EXPECT_EQ(copy->GetObjects(0), &source);
  EXPECT_EQ(copy->GetInterfaces(0), hold.get());
  EXPECT_EQ(counted->GetRefCount(), held + 2);
  EXPECT_EQ(copy->IndexOfObject(&source), 0);
  // Deleting the copied item gives back the copy's reference and leaves the one in source.
  copy->Delete(0);
  EXPECT_EQ(counted->GetRefCount(), held + 1);

  // A list may add its own items.
  source.AddStrings(&source);
  EXPECT_EQ(Items(source), (std::vector<String>{u"one", u"two", u"one", u"two"}));

  TStringList platform;
  platform.Assign(&source);
  EXPECT_EQ(platform.GetCount(), 4);
  EXPECT_EQ(platform.GetObjects(2), &source);
  platform.Add(u"three");
  TZCLStringList back;
  back.Assign(&platform);
  EXPECT_EQ(back.GetCount(), 5);
  EXPECT_EQ(back.GetObjects(0), &source);
  // The platform list stores text and objects but no interfaces, so they are lost on the way
  // through it.
  EXPECT_EQ(back.GetInterfaces(0), nullptr);
}

TEST(ZCLStringList, SearchRemoveAndTrim) {
  TZCLStringList list;
  list.AddStrings({u"a", u"B", u"A", u"c"});
  EXPECT_EQ(list.IndexOf(u"b"), 1);
  EXPECT_TRUE(list.Contains(u"C"));
  // Of items equal without regard to case the last one stays: "a" goes and "A" remains.
  list.RemoveDuplicates();
  EXPECT_EQ(Items(list), (std::vector<String>{u"B", u"A", u"c"}));
  list.SetIgnoreCase(false);
  EXPECT_EQ(list.IndexOf(u"b"), -1);
  // The result is the index the item had before its removal.
  EXPECT_EQ(list.Remove(u"A"), 1);
  list.Add(u"  padded\t");
  list.TrimAll();
  EXPECT_EQ(Items(list), (std::vector<String>{u"B", u"c", u"padded"}));
}

TEST(ZCLStringList, SortedStrings) {
  TZCLSortedStrings list;
  std::vector<Integer> indexes;
  // The second "a" is not inserted; Add returns the index of the existing one.
  for (const char16_t* text : {u"b", u"a", u"c", u"a"}) indexes.push_back(list.Add(text));
  EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(indexes, (std::vector<Integer>{0, 0, 2, 0}));  // where each text is
  EXPECT_EQ(list.IndexOf(u"d"), -1);
  EXPECT_EQ(list.IndexOf(u"c"), 2);
  Integer index = -1;
  // On a miss the index is where the text would go: "bb" belongs between b at 1 and c at 2.
  EXPECT_FALSE(list.Find(u"bb", index));
  EXPECT_EQ(index, 2);
  // Replacing a text moves the item to its sorted place, so z ends at index 2 and not at 0.
  list.SetStrings(0, u"z");
  EXPECT_EQ(Items(list), (std::vector<String>{u"b", u"c", u"z"}));
  EXPECT_EQ(list.IndexOf(u"z"), 2);
}

// A producer that knows only the receiver interface fills a list by the list's own rules.
TEST(ZCLStringList, ReceivesStringsThroughItsInterface) {
  TZCLSortedStrings list;
  EXPECT_TRUE(Supports<IStringReceiver>(static_cast<TObject*>(&list)));
  IStringReceiver& receiver = list;
  for (const char16_t* text : {u"b", u"a", u"b"}) receiver.AddString(text);
  EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"b"}));
}

TEST(ZCLStringList, SortLogicalOrdersNumbersByValue) {
  TZCLStringList list;
  list.AddStrings({u"file10", u"file2", u"File1"});
  // Plain text order would put file10 before file2.
  list.SortLogical();
  EXPECT_EQ(Items(list), (std::vector<String>{u"File1", u"file2", u"file10"}));

  // Above 1000 items the sort runs on the pool.
  TZCLStringList large;
  // Odd numbers get a capital letter, so an order that minds case would separate them from the
  // even ones. The 1001 items arrive in reverse.
  for (Integer i = 1000; i >= 0; --i) large.Add((i % 2 ? u"File" : u"file") + IntToStr(i));
  large.SortLogical();
  ASSERT_EQ(large.GetCount(), 1001);
  for (Integer i = 0; i <= 1000; ++i) ASSERT_EQ(large.GetStrings(i), (i % 2 ? u"File" : u"file") + IntToStr(i));
}

TEST(ZCLStringList, TextStreamsWithByteOrderMarks) {
  TZCLStringList list;
  list.Add(u"\u00E9");
  TMemoryStream utf16;
  // Without an encoding the text is written as UTF-16, low byte first, after the mark FF FE;
  // U+00E9 becomes E9 00.
  list.SaveToStream(&utf16);
  EXPECT_EQ(Bytes(utf16), (std::vector<Byte>{0xFF, 0xFE, 0xE9, 0x00, 0x0D, 0x00, 0x0A, 0x00}));
  TMemoryStream utf8;
  list.SaveToStream(&utf8, TEncoding::GetUTF8());
  EXPECT_EQ(Bytes(utf8), (std::vector<Byte>{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0x0D, 0x0A}));

  struct Case {
    std::vector<Byte> Data;
    std::vector<String> Expected;
  } cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, {u"A"}},
      {{0xFF, 0xFE, 0x41, 0x00, 0x0A, 0x00, 0x42, 0x00}, {u"A", u"B"}},
      {{0xFE, 0xFF, 0x00, 0x41}, {u"A"}},
      {{0xE9, 0x0D, 0x0A}, {u"\u00E9"}},  // no mark: the ANSI code page
      {{}, {}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    if (!c.Data.empty()) stream.WriteBuffer(c.Data.data(), static_cast<Integer>(c.Data.size()));
    // Writing leaves the position at the end, so go back before loading.
    stream.SetPosition(0);
    TZCLStringList loaded;
    loaded.LoadFromStream(&stream);
    EXPECT_EQ(Items(loaded), c.Expected);
  }
}

TEST(ZCLStringList, FilesRoundTripAndReportFailures) {
  const std::filesystem::path dir = std::filesystem::path(TempDir()) / "zcl-stringlist";
  std::filesystem::create_directories(dir);
  const String name = UTF8ToString((dir / "lines.txt").string());
  TZCLStringList list;
  list.AddStrings({u"first", u"zweite \u00FC"});
  ASSERT_TRUE(list.SaveToFile(name, TEncoding::GetUTF8()));
  // This replaces the whole permission set, which leaves the file without write access for the
  // next save.
  std::filesystem::permissions(StringToUTF8(name), std::filesystem::perms::owner_read);
  ASSERT_TRUE(list.SaveToFile(name));  // read-only files are overwritten
  TZCLStringList loaded;
  ASSERT_TRUE(loaded.LoadFromFile(name));
  EXPECT_EQ(Items(loaded), Items(list));
  EXPECT_FALSE(loaded.LoadFromFile(UTF8ToString((dir / "missing.txt").string())));
  // The parent folders do not exist; this failure is reported by the result, without an exception.
  EXPECT_FALSE(list.SaveToFile(UTF8ToString((dir / "no" / "such" / "dir.txt").string())));
  std::filesystem::remove_all(dir);
  // A write that fails (a full disk) raises instead of reporting a cut file as saved.
  if (std::filesystem::exists("/dev/full")) EXPECT_ANY_THROW(list.SaveToFile(u"/dev/full"));
}

}  // namespace
