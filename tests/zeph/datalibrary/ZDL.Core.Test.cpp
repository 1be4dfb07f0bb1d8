/*
 * Checks the data library's fields, value lists, filters and fetches by running them over rows
 * kept in memory and comparing what comes back with literal lists or with a second way of reaching
 * the same answer. Tests on the fixture share its provider P and its small set of records, while
 * the DataRequests tests fill a provider of their own with generated rows. Typically a test builds
 * a filter with conditions, sort and group keys, hands it to the provider, and reads the titles or
 * group numbers from the filled table. Filters, tables and results work on a provider they are
 * given by raw pointer, so the provider is declared first and outlives them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "MemoryProvider.h"
#include "zeph/datalibrary/ZDL.Core.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// A selection over one text column, for the splitting of multi-valued texts.
class TTextSelection : public TZDLDataSelection {
  ZCL_CLASS(TTextSelection, TZDLDataSelection)
 public:
  explicit TTextSelection(String AText) : FText(std::move(AText)) {}
  Double GetDouble(Integer) override { return 0; }
  Int64 GetInt64(Integer) override { return 0; }
  Integer GetInteger(Integer) override { return 0; }
  // Hands out a pointer into FText with its length instead of a copy, so the buffer is good as
  // long as this selection lives.
  void GetStringBuffer(Integer, const Char*& Buffer, Integer& Length) override {
    Buffer = FText.data();
    Length = static_cast<Integer>(FText.size());
  }
  // First succeeds and Next fails, so the selection stands for exactly one row.
  bool First() override { return true; }
  bool Next() override { return false; }

 private:
  String FText;
};

}  // namespace

// Runs one value at a time through the three texts a field derives from it: what a cell shows,
// what a group is headed by, and the letter it is filed under.
TEST_F(DataFixture, FieldsDisplayGroupIndexAndHash) {
  struct TCase {
    TZDLField* Field;
    Variant Value;
    String Display, Group;
    // In these cases '!' collects the values with no usable first letter or digit: an empty text,
    // a leading space and a leading bracket.
    Char Index;
  };
  // A date counts days with the time as the fraction, so 1.5 is noon on 1899.12.31, while 0.0
  // counts as no date and shows nothing. The size 1572864 divided by 1048576 gives the 1.50 MB.
  const TCase cases[] = {
      {P->Added, Variant(0.0), u"", u"", u'!'},
      {P->Added, Variant(1.5), u"1899.12.31 12:00:00", u"1899.12.31 12:00:00", u'1'},
      {P->Size, Variant(1572864LL), u"1.50 MB", u"1.50 MB", u'1'},
      // Only "/" ends a folder: ":" and "\\" belong to the name.
      {P->FileName, Variant(u"/Music/AC\\DC.mp3"), u"AC\\DC.mp3", u"/Music/", u'M'},
      {P->FileName, Variant(u"/Music/AC:DC.mp3"), u"AC:DC.mp3", u"/Music/", u'M'},
      // The letter comes after the root, as the first folder's node shows it.
      {P->FileName, Variant(u"/home/b.ogg"), u"b.ogg", u"/home/", u'H'},
      {P->FileName, Variant(u"/(demo)/b.ogg"), u"b.ogg", u"/(demo)/", u'!'},
      {P->FileName, Variant(u"relative.ogg"), u"relative.ogg", u"", u'R'},
      {P->Artist, Variant(u"zebra"), u"zebra", u"zebra", u'Z'},
      {P->Artist, Variant(u" space"), u" space", u" space", u'!'},
      {P->Artist, Variant(u"(live)"), u"(live)", u"(live)", u'!'},
      {P->Artist, Variant(u""), u"", u"", u'!'},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Display));
    EXPECT_EQ(c.Field->GetDisplayText(c.Value), c.Display);
    EXPECT_EQ(c.Field->GetGroupText(c.Value), c.Group);
    EXPECT_EQ(c.Field->GetAlphabeticIndex(c.Value), c.Index);
  }
  // File names that differ in case are different files.
  EXPECT_NE(P->FileName->GetValueHash(Variant(u"/Music/a.mp3")), P->FileName->GetValueHash(Variant(u"/music/A.MP3")));
  EXPECT_FALSE(P->FileName->SameValues(Variant(u"/Music/a.mp3"), Variant(u"/music/A.MP3")));
  EXPECT_TRUE(P->FileName->SameValues(Variant(u"/Music/a.mp3"), Variant(u"/Music/a.mp3")));
  // Text hashes tell case apart although comparing texts does not, so two texts that compare as
  // equal may still have different hashes.
  EXPECT_NE(P->Artist->GetValueHash(Variant(u"Queen")), P->Artist->GetValueHash(Variant(u"queen")));
  // The hash of an integer is the integer itself.
  EXPECT_EQ(P->Year->GetValueHash(Variant(1991)), 1991);
}

TEST_F(DataFixture, FieldsCompareAndFlags) {
  // Digits inside a text compare as a number and case is ignored: 10 is more than 9, whereas a
  // plain character comparison would put "1" before "9" and turn the result round.
  EXPECT_GT(P->Title->CompareValues(Variant(u"Track 10"), Variant(u"track 9")), 0);
  EXPECT_EQ(P->Title->CompareValues(Variant(u"ABBA"), Variant(u"abba")), 0);
  EXPECT_LT(P->Year->CompareValues(Variant(9), Variant(10)), 0);
  // An Empty or Null side sorts before any value and is settled before the other side is read as a
  // number, so the text "x" raises nothing here. With a value on both sides, as in the last of
  // these checks, it does raise.
  EXPECT_LT(P->Year->CompareValues(Variant(), Variant(u"x")), 0);
  EXPECT_GT(P->Year->CompareValues(Variant(u"x"), Null()), 0);
  EXPECT_EQ(ErrorOf([&] { P->Year->CompareValues(Variant(u"x"), Variant(5)); }), u"TZDLIntegerField.CompareValues");

  EXPECT_TRUE(P->Year->HasFlag(fflValueFilter));
  EXPECT_TRUE(P->Artist->HasFlag(fflValueFilter));
  EXPECT_FALSE(P->FileName->HasFlag(fflValueFilter));
  EXPECT_FALSE(P->Duration->HasFlag(fflValueFilter));
  EXPECT_TRUE(P->ID->HasFlag(fflHidden));
  // The ID field holds the last index of the provider's list, after the fields that are shown.
  EXPECT_EQ(P->ID->GetIndex(), P->GetFields()->GetCount() - 1);
  // Names are looked up without regard to case, and an unknown name gives nullptr instead of an
  // error, so callers must check the result.
  EXPECT_EQ(P->FieldByName(u"ALBUM"), P->Album);
  EXPECT_EQ(P->FieldByName(u"Nope"), nullptr);

  TOwned<TZDLFields> list(Create<TZDLFields>());
  for (TZDLField* f : {P->Artist, P->Album, P->Artist, P->Title, P->Album}) list->Add(f);
  // The first occurrence of each field stays where it is and later ones go: Artist, Album, Artist,
  // Title, Album becomes Artist, Album, Title.
  list->RemoveDuplicates();
  EXPECT_EQ(list->ToArray(), (std::vector<TZDLField*>{P->Artist, P->Album, P->Title}));
}

TEST(DataFields, IndexedStrings) {
  // The full tables, a small one and a single chain give the same answers.
  for (Cardinal buckets : {TZDLIndexedStrings::BucketCount, Cardinal(61), Cardinal(1)}) {
    SCOPED_TRACE(buckets);
    // With a single bucket every ID shares one chain, so a lookup must compare the ID itself and
    // cannot rely on the bucket alone.
    TOwned<TZDLIndexedStrings> strings(Create<TZDLIndexedStrings>(buckets));
    strings->Add(7, u"Rock");
    strings->Add(65542, u"Pop");  // shares a bucket count cycle with 7
    // Adding an ID again replaces its text, which is why 7 shows "Rock 2" from here on.
    strings->Add(7, u"Rock 2");
    // The field reads through this table instead of copying it, as the check after Clear shows, so
    // the table is declared first and outlives the field.
    TOwned<TZDLIndexedStringField> field(Create<TZDLIndexedStringField>(u"Genre", strings.get()));
    EXPECT_EQ(field->GetDisplayText(Variant(7)), u"Rock 2");
    EXPECT_EQ(field->GetDisplayText(Variant(65542)), u"Pop");
    // IDs that were never added give an empty text, whether they lie below, between or above the
    // known ones.
    EXPECT_EQ(field->GetDisplayText(Variant(0)), u"");
    EXPECT_EQ(field->GetDisplayText(Variant(99)), u"");
    EXPECT_GT(field->CompareValues(Variant(7), Variant(65542)), 0);  // by text, not by ID
    EXPECT_EQ(strings->GetMaxID(), 65542);
    strings->Clear();
    EXPECT_EQ(field->GetDisplayText(Variant(7)), u"");
    strings->Add(3, u"Jazz");  // usable again after clearing
    EXPECT_EQ(field->GetDisplayText(Variant(3)), u"Jazz");
  }
}

// Covers the splitting of a ';'-separated text into an array value, and the list that keeps values
// sorted and unique.
TEST(DataValues, SplitUniqueAndSortBy) {
  struct TCase {
    String Text;
    Integer Count;  // 0: a plain string
    // May be shorter than Count: the elements beyond it are checked separately below.
    std::vector<String> Parts;
  };
  // A text with n separators gives n + 1 elements, so "Rock;;Pop" makes three with a blank one in
  // the middle. Without a separator the value stays a plain string and is not wrapped in an array.
  const TCase cases[] = {
      {u"Rock", 0, {u"Rock"}},
      {u"Rock;Pop", 2, {u"Rock", u"Pop"}},
      {u"Rock;;Pop", 3, {u"Rock", u"", u"Pop"}},
      {u"Rock;", 2, {u"Rock"}},
  };
  for (const TCase& c : cases) {
    TOwned<TTextSelection> s(Create<TTextSelection>(c.Text));
    const Variant v = s->GetValues(0);
    if (c.Count == 0) {
      // A failed ASSERT leaves the whole test, which keeps the code below from reading a value of
      // the wrong shape. The TOwned holders free their objects on that way out too.
      ASSERT_FALSE(v.IsArray());
      EXPECT_EQ(v.AsString(), c.Text);
      continue;
    }
    ASSERT_TRUE(v.IsArray());
    // The bound is the highest index, not the size; with indexes from 0, two elements have the
    // high bound 1.
    ASSERT_EQ(VarArrayHighBound(v, 1) + 1, c.Count);
    for (size_t i = 0; i < c.Parts.size(); ++i) EXPECT_EQ(v.GetElement(static_cast<Integer>(i)).AsString(), c.Parts[i]);
    // Nothing follows the closing separator, and that last element is the Empty variant.
    if (c.Text == u"Rock;") {
      EXPECT_TRUE(v.GetElement(1).IsEmpty());
    }
  }

  TOwned<TZDLUniqueValues> values(Create<TZDLUniqueValues>());
  // Each value goes to its sorted place and a repeated one is dropped, so 3, 1, 3, 2 is kept as 1,
  // 2, 3. That puts 2 at index 1, and a value that is absent gives -1.
  for (Integer i : {3, 1, 3, 2}) values->AddValue(Variant(i));
  ASSERT_EQ(values->GetCount(), 3);
  EXPECT_EQ(values->GetItem(0).AsInteger(), 1);
  EXPECT_EQ(values->GetItem(2).AsInteger(), 3);
  EXPECT_EQ(values->IndexOf(Variant(2)), 1);
  EXPECT_EQ(values->IndexOf(Variant(5)), -1);
}

// Loads sort keys from XML items and checks which items are accepted and with what direction.
TEST_F(DataFixture, SortByItemsLoad) {
  struct TCase {
    String Xml;
    Integer Count;
    TZCLSortDirection Direction;
  };
  // Direction texts are matched with their case, so "descending" is not recognised and falls back
  // to ascending, as a missing attribute does. The text "Default" and an unknown field name are
  // different: they add no sort key at all, and neither raises an error.
  const TCase cases[] = {
      {u"<item sortBy=\"Year\" sortDirection=\"Descending\"/>", 1, sdDescending},
      {u"<item sortBy=\"Year\" sortDirection=\"descending\"/>", 1, sdAscending},
      {u"<item sortBy=\"Year\"/>", 1, sdAscending},
      {u"<item sortBy=\"Year\" sortDirection=\"Default\"/>", 0, sdDefault},
      {u"<item sortBy=\"Nope\" sortDirection=\"Ascending\"/>", 0, sdDefault},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Xml));
    TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
    TOwned<TStringStream> stream(Create<TStringStream>(c.Xml));
    doc->LoadFromStream(stream.get());
    TOwned<TZDLSortByList> list(Create<TZDLSortByList>());
    list->LoadItem(doc->GetNode(0), P.get());
    ASSERT_EQ(list->GetCount(), c.Count);
    // A skipped item leaves the list empty, so there is no direction to read.
    if (c.Count) {
      EXPECT_EQ(list->GetDirection(0), c.Direction);
    }
  }
  TOwned<TZDLSortByList> list(Create<TZDLSortByList>());
  // The first entry for a field wins: the later ascending one neither adds a key nor changes the
  // direction, and a null field is ignored.
  list->Add(P->Year, sdDescending);
  list->Add(P->Year, sdAscending);
  list->Add(nullptr, sdAscending);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetDirection(0), sdDescending);
}

namespace {
// Joins the texts of a group's direct items with " | ", so one string comparison checks their
// number, order, operations and values together. The operation that combines them is left out and
// has to be checked apart.
String TextOf(TZDLFieldFilterGroup* Group) {
  String text;
  for (Integer i = 0; i < Group->GetCount(); ++i) {
    if (i > 0) text += u" | ";
    text += Group->GetItem(i)->ToString();
  }
  return text;
}
}  // namespace

// AddValues turns a list of chosen values into as few conditions as it can, whatever order the
// values come in.
TEST_F(DataFixture, AddValuesMakesRangesOfConsecutiveIntegers) {
  struct TCase {
    std::vector<Integer> Values;
    String Text;
  };
  // Two or more consecutive integers form a BETWEEN, and the ranges come first. What remains
  // follows as "=" if it is a single value, or else as one array. So 1, 2, 3, 7, 9, 10 gives 1 to
  // 3, 9 to 10, then = 7, while 4 and 8 form no run and go into an array.
  const TCase cases[] = {
      {{1, 2, 3, 7, 9, 10}, u"Year BETWEEN \"1\",\"3\" | Year BETWEEN \"9\",\"10\" | Year = \"7\""},
      {{1, 2, 3, 7, 12}, u"Year BETWEEN \"1\",\"3\" | Year IN ARRAY(...)"},
      {{5}, u"Year = \"5\""},
      {{3, 1, 2}, u"Year BETWEEN \"1\",\"3\""},
      {{4, 8}, u"Year IN ARRAY(...)"},
  };
  for (const TCase& c : cases) {
    TOwned<TZDLValues> values(Create<TZDLValues>());
    for (Integer v : c.Values) values->Add(Variant(v));
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    TChangeCounter changes;
    // Several conditions may be added in one call, yet listeners must hear of a single change;
    // otherwise a view would reload once for every condition.
    filter->OnChanged = {&changes, &TChangeCounter::Changed};
    filter->AddValues(values.get(), P->Year);
    EXPECT_EQ(TextOf(filter.get()), c.Text);
    // The conditions are alternatives for the same field, so they must be joined by OR: no year
    // lies in two separate ranges at once.
    EXPECT_EQ(filter->GetOperation(), fgoOR);
    EXPECT_EQ(changes.Count, 1);
  }
  TOwned<TZDLValues> texts(Create<TZDLValues>());
  texts->Add(Variant(u"Queen"));
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  // Ranges and "=" are formed for integers; even a single text goes into an array.
  filter->AddValues(texts.get(), P->Artist);
  EXPECT_EQ(TextOf(filter.get()), u"Artist IN ARRAY(...)");
}

// Pins down the text form of a filter, including its brackets and spaces.
TEST_F(DataFixture, FilterTextForms) {
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  filter->SetOperation(fgoAND);
  filter->Add(P->Artist, Variant(u"Queen"), Null(), ffoEquals);
  filter->Add(P->Year, Variant(1980), Null(), ffoGreaterThanOrEquals);
  EXPECT_EQ(filter->ToString(), u"(Artist = \"Queen\") AND (Year >= \"1980\")");
  // NOT applies to the whole bracketed list, and its text begins with a space that the expected
  // string has to keep.
  filter->SetOperation(fgoNOTOR);
  EXPECT_EQ(filter->ToString(), u" NOT ((Artist = \"Queen\") OR (Year >= \"1980\"))");
  filter->Clear();
  filter->SetOperation(fgoAND);
  // The second value is written after a comma when there is one and left out when it is Null. The
  // backslash is written as it stands, without escaping.
  filter->Add(P->FileName, Variant(u"C:\\"), Variant(1), ffoBeginsWith);
  EXPECT_EQ(filter->ToString(), u"(FileName BEGINS \"C:\\\",\"1\")");
}

// Each case fills a fresh filter through Build and lists the titles that must come back, in read
// order.
TEST_F(DataFixture, FilterMatchesRows) {
  struct TCase {
    const char* Name;
    std::function<void(TZDLFilter*)> Build;
    std::vector<String> Titles;
  };
  // For a file name, the second value of a "begins with" condition chooses the depth: 1 takes the
  // files directly in the folder, 0 those in its subfolders as well, which adds "Bicycle Race". A
  // condition whose value does not fit the field matches nothing, although comparing the same
  // values directly raises an error.
  const TCase cases[] = {
      {"array value: any element", [&](TZDLFilter* f) { f->Add(P->Genre, Variant(u"Pop"), Null(), ffoEquals); },
       {u"The Show Must Go On", u"Dancing Queen", u"Money, Money, Money"}},
      {"empty NOT group passes all",
       [&](TZDLFilter* f) {
         // A group without conditions lets every row pass and its NOT is not applied, so the limit
         // alone cuts the result to the first two rows.
         f->SetOperation(fgoNOTAND);
         f->SetLimit(2);
       },
       {u"Innuendo", u"The Show Must Go On"}},
      {"files directly in a folder",
       [&](TZDLFilter* f) { f->Add(P->FileName, Variant(u"/Music/Queen/"), Variant(1), ffoBeginsWith); },
       {u"Innuendo", u"The Show Must Go On"}},
      {"files under a folder",
       [&](TZDLFilter* f) { f->Add(P->FileName, Variant(u"/Music/Queen/"), Variant(0), ffoBeginsWith); },
       {u"Innuendo", u"The Show Must Go On", u"Bicycle Race"}},
      {"a folder of another case is another folder",
       [&](TZDLFilter* f) { f->Add(P->FileName, Variant(u"/music/queen/"), Variant(0), ffoBeginsWith); },
       {}},
      {"nor directly in it",
       [&](TZDLFilter* f) { f->Add(P->FileName, Variant(u"/music/queen/"), Variant(1), ffoBeginsWith); },
       {}},

      {"last days 0: today and later", [&](TZDLFilter* f) { f->Add(P->Added, Variant(0), Null(), ffoLastDays); },
       {u"Innuendo", u"Ode"}},
      {"between a number and a text matches nothing",
       [&](TZDLFilter* f) { f->Add(P->Year, Variant(u"x"), Variant(2000), ffoBetween); },
       {}},
      {"text comparison is number-aware",
       [&](TZDLFilter* f) { f->Add(P->Title, Variant(u"TRACK 9"), Null(), ffoGreaterThan); },
       {u"Track 10", u"Who's Behind the Door"}},
      {"NOT AND",
       [&](TZDLFilter* f) {
         f->AddGroup()->SetOperation(fgoNOTAND);
         // The group just added is the filter's first item, fetched again by index. The cast holds
         // because nothing else was added before it.
         auto* g = static_cast<TZDLFieldFilterGroup*>(f->GetItem(0));
         // NOT (Artist <> Queen AND Year > 1900) is the same as Artist = Queen OR Year <= 1900. So
         // Queen's rows pass whatever their year, and the other titles pass by their year.
         g->Add(P->Artist, Variant(u"Queen"), Null(), ffoNotEquals);
         g->Add(P->Year, Variant(1900), Null(), ffoGreaterThan);
       },
       {u"Innuendo", u"The Show Must Go On", u"Bicycle Race", u"Track 10", u"track 9", u"Ode"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    c.Build(filter.get());
    EXPECT_EQ(Titles(filter.get()), c.Titles);
  }
}

TEST_F(DataFixture, SearchStringWordsMustEachOccurInATextField) {
  TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
  // No filter and no field list: every row is read with every field.
  P->Fetch(table.get(), nullptr, nullptr);
  TZDLDataTableRow* show = table->GetRow(1);  // Queen, "The Show Must Go On", 1991
  TOwned<TZDLFields> fields(Create<TZDLFields>());
  // Year and ID are handed over on purpose. The masks "1991" and "2" are this row's year and ID,
  // so a match would mean that a number or a hidden field had been searched.
  for (TZDLField* f : {P->Artist, P->Title, P->Year, P->ID}) fields->Add(f);
  struct TCase {
    const char* Name;
    const char16_t* Mask;
    bool Match;
  };
  // The words are independent of each other: "QUEEN must" finds one in the artist and the other in
  // the title. In "queen jazz" the second word occurs nowhere, and one missing word fails the row.
  for (const TCase& c : {TCase{"empty", u"", true}, TCase{"words in two fields", u"QUEEN must", true},
                         TCase{"one word missing", u"queen jazz", false}, TCase{"numbers are not searched", u"1991", false},
                         TCase{"hidden fields are not searched", u"2", false}}) {
    SCOPED_TRACE(c.Name);
    TOwned<TZDLFilterSearchString> search(Create<TZDLFilterSearchString>());
    search->SetValue(c.Mask);
    EXPECT_EQ(search->Match(fields.get(), show), c.Match);
  }
}

namespace {
// Puts "shown " before each value, a word that the stored data does not need to contain. Finding
// it proves that a search looks at the displayed text and not at the raw one.
class TPrefixedText : public TZCLInterfacedObject, public IZDLFieldDisplayTextProvider {
  ZCL_CLASS(TPrefixedText, TZCLInterfacedObject)
  RTL_INTERFACES(TZCLInterfacedObject, IZDLFieldDisplayTextProvider)
 public:
  String GetDisplayText(const Variant& Value) override { return u"shown " + VarToStr(Value); }
};
}  // namespace

TEST_F(DataFixture, QuickSearchOfAFetchSelectsTheRowsTheSearchStringMatches) {
  // What a fetch selects is checked against the search string matching each fetched row: file
  // names are searched by their names only, texts shown through a provider as shown, and
  // conditions apply besides.
  P->Album->DisplayTextProvider = IPtr<IZDLFieldDisplayTextProvider>(Create<TPrefixedText>());
  TOwned<TZDLFields> fields(Create<TZDLFields>());
  for (TZDLField* f : {P->Artist, P->Album, P->Title, P->FileName, P->Year}) fields->Add(f);
  // Fetches with the filter and returns the titles. With a search string it also drops the fetched
  // rows that do not match it, so the same function gives both the reference answer and the answer
  // of the fetch itself.
  const auto titles = [&](TZDLFilter* Filter, TZDLFilterSearchString* Search) {
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
    P->Fetch(table.get(), Filter, nullptr, fields.get());
    std::vector<String> result;
    for (Integer i = 0; i < table->GetRowCount(); ++i)
      if (!Search || Search->Match(fields.get(), table->GetRow(i)))
        result.push_back(VarToStr(table->GetRow(i)->Values[static_cast<size_t>(P->Title->GetIndex())]));
    return result;
  };
  struct TCase {
    const char16_t* Mask;
    bool Condition;  // Year > 1975
    size_t Rows;
  };
  // "music" finds nothing because it stands in the folder part of the paths, which is not
  // searched. "shown" finds all 12 rows through the album's provider, or the 6 after 1975 with the
  // condition. "whos" finds "Who's" without its apostrophe, and the quoted phrase has to occur as
  // a whole, which leaves one of the two rows with "blue".
  const TCase cases[] = {
      {u"queen", false, 4}, {u"QUEEN innuendo", false, 2}, {u"mp3", false, 8},     {u"music", false, 0},
      {u"jazz", false, 1},  {u"blue", false, 2},           {u"whos", false, 1},    {u"\"blue in\"", false, 1},
      {u"zebra", false, 1}, {u"shown", false, 12},         {u"queen", true, 4},    {u"dancing queen", true, 1},
      {u"shown", true, 6},  {u"echoes flac", false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Mask) + (c.Condition ? " after 1975" : ""));
    TOwned<TZDLAdvancedFilter> filter(Create<TZDLAdvancedFilter>(P.get()));
    if (c.Condition) filter->Add(P->Year, Variant(1975), Null(), ffoGreaterThan);
    TOwned<TZDLFilterSearchString> search(Create<TZDLFilterSearchString>());
    search->SetValue(c.Mask);
    // Must run before the search string is set on the same filter; afterwards the fetch would
    // already be narrowed and the comparison would prove nothing.
    const std::vector<String> expected = titles(filter.get(), search.get());
    // The fixed row count keeps the test from passing when both ways agree on the same wrong rows.
    EXPECT_EQ(expected.size(), c.Rows);
    filter->SetSearchString(c.Mask);
    EXPECT_EQ(titles(filter.get(), nullptr), expected);
  }
}

TEST_F(DataFixture, QuickSearchOverAMultiValuedFieldSearchesEachValue) {
  // Genres read as arrays of their ';'-separated parts: a word may match any part, and the words
  // of one search different parts.
  TOwned<TZDLFields> fields(Create<TZDLFields>());
  // Artist is left out, so "queen" can be found in a title alone.
  for (TZDLField* f : {P->Title, P->Genre}) fields->Add(f);
  struct TCase {
    const char16_t* Mask;
    std::vector<String> Titles;
  };
  // "pop rock" needs one row that has both genres, and "classical ode" takes one word from the
  // genre and the other from the title. "rock queen" finds nothing, because the title with "Queen"
  // in it is not a rock row.
  const TCase cases[] = {
      {u"disco", {u"Money, Money, Money"}},
      {u"pop rock", {u"The Show Must Go On"}},
      {u"jazz", {u"So What", u"Blue in Green"}},
      {u"pop", {u"The Show Must Go On", u"Dancing Queen", u"Money, Money, Money"}},
      {u"classical ode", {u"Ode"}},
      {u"rock queen", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Mask));
    TOwned<TZDLAdvancedFilter> filter(Create<TZDLAdvancedFilter>(P.get()));
    filter->SetSearchString(c.Mask);
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
    P->Fetch(table.get(), filter.get(), nullptr, fields.get());
    std::vector<String> titles;
    for (Integer i = 0; i < table->GetRowCount(); ++i)
      titles.push_back(VarToStr(table->GetRow(i)->Values[static_cast<size_t>(P->Title->GetIndex())]));
    EXPECT_EQ(titles, c.Titles);
    // A fetched row matches the same way.
    TOwned<TZDLDataTable> all(Create<TZDLDataTable>(P.get()));
    P->Fetch(all.get(), nullptr, nullptr, fields.get());
    TOwned<TZDLFilterSearchString> search(Create<TZDLFilterSearchString>());
    search->SetValue(c.Mask);
    size_t matched = 0;
    // Match gives a bool, which adds 0 or 1 to the count.
    for (Integer i = 0; i < all->GetRowCount(); ++i) matched += search->Match(fields.get(), all->GetRow(i));
    EXPECT_EQ(matched, c.Titles.size());
  }
}

// Saves a filter with every kind of setting, loads it into another one and checks that nothing was
// lost, then loads XML with missing and unknown settings.
TEST_F(DataFixture, FilterXmlRoundTrip) {
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  filter->SetOperation(fgoAND);
  filter->SetLimit(5);
  filter->SetStart(2);
  filter->GetSortBy()->Add(P->Year, sdDescending);
  filter->GetSortBy()->Add(P->Title, sdAscending);
  filter->GetGroupBy()->Add(P->Artist);
  filter->Add(P->Year, Variant(1970), Variant(1999), ffoBetween);
  filter->Add(P->Added, Variant(TDateTime(kTestToday)), Null(), ffoLessThan);
  // Five thousand million does not fit into 32 bits, whose signed maximum is 2147483647, so the
  // value type has to be saved along with the number.
  filter->Add(P->Size, Variant(5000000000LL), Null(), ffoLessThan);
  auto* group = filter->AddGroup();
  group->SetOperation(fgoNOTOR);
  group->Add(P->Artist, Variant(u"ABBA"), Null(), ffoContains);
  group->Add(P->Duration, Variant(99.5), Null(), ffoGreaterThan);

  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  // SaveToXML writes its group as a child of this node, and LoadFromXML takes the same outer node,
  // not the group.
  TZCLXMLNode* holder = doc->Add(u"filter");
  filter->SaveToXML(holder);
  TOwned<TZDLFilter> loaded(Create<TZDLFilter>(P.get()));
  loaded->LoadFromXML(holder);
  EXPECT_EQ(loaded->ToString(), filter->ToString());
  EXPECT_EQ(loaded->GetLimit(), 5u);
  EXPECT_EQ(loaded->GetStart(), 2u);
  ASSERT_EQ(loaded->GetSortBy()->GetCount(), 2);
  EXPECT_EQ(loaded->GetSortBy()->GetDirection(0), sdDescending);
  EXPECT_EQ(loaded->GetGroupBy()->ToArray(), std::vector<TZDLField*>{P->Artist});
  // Items load in the order they were added: 0 is the year range, 1 the date, 2 the size and 3 the
  // nested group. The casts below rely on these positions.
  auto* added = static_cast<TZDLFieldFilter*>(loaded->GetItem(1));
  EXPECT_EQ(added->Value.VarType(), varDate);
  EXPECT_EQ(static_cast<TZDLFieldFilter*>(loaded->GetItem(2))->Value.VarType(), varInt64);
  EXPECT_EQ(static_cast<TZDLFieldFilter*>(loaded->GetItem(0))->GetValue2().AsInteger(), 1999);
  EXPECT_EQ(static_cast<TZDLFieldFilterGroup*>(loaded->GetItem(3))->GetOperation(), fgoNOTOR);
  // Both filters must also select the same rows in the same order, which covers what the text form
  // does not show.
  EXPECT_EQ(Titles(loaded.get()), Titles(filter.get()));

  // An older root carries its one sort key as attributes; unknown operation texts fall back.
  TOwned<TZCLXMLDocument> old(Create<TZCLXMLDocument>());
  TOwned<TStringStream> stream(Create<TStringStream>(
      u"<f><group sortBy=\"Year\" sortDirection=\"Descending\" operation=\"nope\" limit=\"x\">"
      u"<item fieldName=\"Artist\" operation=\"contains\" Value=\"Queen\" ValueType=\"String\"/></group></f>"));
  old->LoadFromStream(stream.get());
  // Loading replaces what the filter held: the earlier limit of 5 and the year range at index 0
  // are gone.
  loaded->LoadFromXML(old->GetNode(0));
  // An unknown group operation becomes AND, and a limit that is not a number becomes 0, meaning no
  // limit. The item's "contains" is not a known operation text either and becomes "equals".
  EXPECT_EQ(loaded->GetOperation(), fgoAND);
  EXPECT_EQ(loaded->GetLimit(), 0u);
  EXPECT_EQ(loaded->GetSortBy()->GetDirection(0), sdDescending);
  EXPECT_EQ(static_cast<TZDLFieldFilter*>(loaded->GetItem(0))->GetOperation(), ffoEquals);
}

// The second of three items names a field the provider does not have, so loading stops in the
// middle with an error.
TEST_F(DataFixture, FilterLoadFailureKeepsWhatWasRead) {
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  TOwned<TStringStream> stream(Create<TStringStream>(
      u"<f><group operation=\"OR\"><item fieldName=\"Artist\" operation=\"=\" Value=\"Queen\" ValueType=\"String\"/>"
      u"<item fieldName=\"Composer\" operation=\"=\"/><item fieldName=\"Year\"/></group></f>"));
  doc->LoadFromStream(stream.get());
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  TChangeCounter changes;
  filter->OnChanged = {&changes, &TChangeCounter::Changed};
  EXPECT_EQ(ErrorOf([&] { filter->LoadFromXML(doc->GetNode(0)); }), u"The Composer field was not found in DataProvider");
  // The good first item stays, and so does the second, which was added before its field was looked
  // up. The third is never reached.
  EXPECT_EQ(filter->GetCount(), 2);
  // The update lock has to be released on the error path as well; a lock left behind would hold
  // back every later change event. The part that was read is still reported as one change.
  EXPECT_EQ(filter->GetLockCount(), 0);
  EXPECT_EQ(changes.Count, 1);
  // The fieldless node left behind writes nothing.
  TOwned<TZCLXMLDocument> out(Create<TZCLXMLDocument>());
  filter->SaveToXML(out->Add(u"f"));
  // The path leads from the outer node to the saved group, whose single child is the Artist
  // condition.
  EXPECT_EQ(out->GetNode(0)->GetNode(0)->GetCount(), 1);

  TOwned<TZDLFilter> withArray(Create<TZDLFilter>(P.get()));
  // A condition over an array of values has no XML form, so saving it raises an error instead of
  // dropping it silently.
  withArray->AddArray(P->Year);
  EXPECT_EQ(ErrorOf([&] { withArray->SaveToXML(out->GetNode(0)); }), u"TZDLFieldFilterByArray.Save");
}

// Pack drops empty items and, when one group is all that remains, moves that group's conditions up
// into the filter without changing which rows match.
TEST_F(DataFixture, PackLiftsSingleGroupsKeepingNot) {
  struct TCase {
    TZDLFieldFilterGroupOperation Outer, Inner, Result;
  };
  // With a single child the outer AND or OR has no effect, so the result is the inner operation,
  // and an outer NOT flips the inner one. NOT OR over AND gives NOT AND, while NOT OR over NOT OR
  // cancels out to OR.
  const TCase cases[] = {
      {fgoNOTOR, fgoAND, fgoNOTAND},
      {fgoNOTAND, fgoAND, fgoNOTAND},
      {fgoNOTOR, fgoNOTOR, fgoOR},
      {fgoNOTAND, fgoOR, fgoNOTOR},
      {fgoAND, fgoNOTAND, fgoNOTAND},
      {fgoOR, fgoAND, fgoAND},
  };
  for (const TCase& c : cases) {
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    filter->SetOperation(c.Outer);
    auto* group = filter->AddGroup();
    group->SetOperation(c.Inner);
    group->Add(P->Artist, Variant(u"Queen"), Null(), ffoEquals);
    group->Add(P->Year, Variant(1980), Null(), ffoGreaterThan);
    // This item has to go before the lifting, since the group is not the filter's only child while
    // it is there.
    filter->Add();  // empty: dropped
    // Read before packing, as the reference for the rows selected afterwards.
    const std::vector<String> before = Titles(filter.get());
    TChangeCounter changes;
    filter->OnChanged = {&changes, &TChangeCounter::Changed};
    filter->Pack();
    // Packing changes the structure and not the selected rows, so listeners are not told.
    EXPECT_EQ(changes.Count, 0);
    // The two conditions of the inner group are now direct items of the filter.
    ASSERT_EQ(filter->GetCount(), 2);
    EXPECT_EQ(filter->GetOperation(), c.Result);
    EXPECT_EQ(Titles(filter.get()), before);
  }
}

TEST_F(DataFixture, RequestsLimitStartAndSort) {
  struct TCase {
    const char* Name;
    // Start counts the rows to skip after filtering and sorting, and a limit of 0 means no limit.
    // Unsorted, start 2 with limit 2 takes the third and fourth matching rows; a start beyond the
    // last row gives an empty result and no error.
    Cardinal Limit, Start;
    bool Sorted;
    std::vector<String> Titles;
  };
  const TCase cases[] = {
      {"limit", 3, 0, false, {u"Innuendo", u"The Show Must Go On", u"Bicycle Race"}},
      {"start", 2, 2, false, {u"Bicycle Race", u"Dancing Queen"}},
      {"limit of the sorted order", 3, 0, true, {u"Dancing Queen", u"Money, Money, Money", u"Ode"}},
      {"start in the sorted order", 2, 3, true, {u"Blue in Green", u"So What"}},
      {"start beyond the rows", 0, 50, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    filter->SetLimit(c.Limit);
    filter->SetStart(c.Start);
    // Leaves out the rows without an artist, which would otherwise head the order by artist.
    filter->Add(P->Artist, Variant(u""), Null(), ffoNotEquals);
    if (c.Sorted) {
      filter->GetSortBy()->Add(P->Artist, sdAscending);
      filter->GetSortBy()->Add(P->Title, sdAscending);
    }
    EXPECT_EQ(Titles(filter.get()), c.Titles);
  }
  TOwned<TZDLFilter> descending(Create<TZDLFilter>(P.get()));
  descending->Add(P->Artist, Variant(u""), Null(), ffoEquals);
  descending->GetSortBy()->Add(P->Title, sdDescending);
  // Descending order treats the numbers in the titles as numbers too, so 10 comes before 9.
  EXPECT_EQ(Titles(descending.get()), (std::vector<String>{u"Track 10", u"track 9"}));
}

// A sorted result frees the rows it has passed; the rows its caller took over stay the caller's.
TEST_F(DataFixture, RowsTakenOverFromASortedResultOutliveIt) {
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  filter->GetSortBy()->Add(P->Title, sdAscending);
  TOwned<TZDLDataRequestResult> result(P->Select(P->Title, filter.get(), nullptr));
  std::vector<TOwned<TZDLDataTableRow>> taken;
  std::vector<String> passed;
  const size_t title = static_cast<size_t>(P->Title->GetIndex());
  for (bool more = result->First(); more; more = result->Next()) {
    passed.push_back(VarToStr(result->CurrentRow->Values[title]));
    // Takes the 1st, 4th, 7th and 10th row. Setting CurrentRow to nullptr is what passes
    // ownership: the result then has nothing to free for that row when it moves on.
    if (passed.size() % 3 == 1) taken.emplace_back(std::exchange(result->CurrentRow, nullptr));
  }
  // Destroyed before the checks, so the rows read below must not depend on the result any more.
  result.reset();
  ASSERT_EQ(passed.size(), P->Records.size());
  ASSERT_EQ(taken.size(), 4u);
  // Every third row was taken, so taken row 2 is the one passed at position 6.
  for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(VarToStr(taken[i]->Values[title]), passed[i * 3]);
  EXPECT_EQ(passed.front(), u"Bicycle Race");
}

// Groups by a pair of fields: rows share a group when both texts agree.
TEST_F(DataFixture, RequestsGroupByTwoFields) {
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  filter->GetGroupBy()->Add(P->Artist);
  filter->GetGroupBy()->Add(P->Album);
  filter->Add(P->Year, Variant(1970), Null(), ffoGreaterThan);
  EXPECT_EQ(Titles(filter.get()), (std::vector<String>{u"Innuendo", u"The Show Must Go On", u"Bicycle Race",
                                                       u"Dancing Queen", u"Money, Money, Money", u"Echoes",
                                                       u"Who's Behind the Door"}));
  // Fetched again into a table of its own, because the list of titles does not carry the group
  // numbers.
  TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
  P->Fetch(table.get(), filter.get(), nullptr);
  std::vector<Cardinal> groups;
  for (Integer i = 0; i < table->GetRowCount(); ++i) groups.push_back(table->GetRow(i)->GroupIndex);
  EXPECT_EQ(groups, (std::vector<Cardinal>{0, 0, 1, 2, 3, 4, 5}));  // "ABBA" and "abba" are distinct keys
  TOwned<TZDLFields> fields(Create<TZDLFields>());
  fields->Add(P->Artist);
  fields->Add(P->Album);
  TZDLDataTableRow* row = table->GetRow(0);
  String key;
  // Builds a group's heading from its first row, joining the group text of each key field in
  // order.
  for (TZDLField* f : *fields) key += f->GetGroupText(row->Values[static_cast<size_t>(f->GetIndex())]) + u" / ";
  EXPECT_EQ(key, u"Queen / Innuendo / ");
  EXPECT_EQ(table->Text, u"memory");
  EXPECT_TRUE(table->HasField(P->ID));  // required fields come along
}

// Checks sorting with and without a limit, then grouping by one and by two keys.
TEST_F(DataFixture, SortAndGroupByAMultiValuedFieldTakeItsTextAsShown) {
  // Genres read as arrays of their ';'-separated parts; sorting and grouping take the parts
  // joined again, as the table shows them. A limited sort keeps the first rows of the full one.
  const std::vector<String> sorted = {u"track 9",       u"Track 10",     u"Ode",          u"So What",
                                      u"Blue in Green", u"Dancing Queen", u"Money, Money, Money",
                                      u"Bicycle Race",  u"Echoes",       u"Innuendo",     u"Who's Behind the Door",
                                      u"The Show Must Go On"};
  for (Cardinal limit : {0u, 5u}) {
    SCOPED_TRACE(limit);
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    // True for each of the 12 rows; the expected list holds them all.
    filter->Add(P->Year, Variant(-1), Null(), ffoGreaterThan);
    filter->GetSortBy()->Add(P->Genre, sdAscending);
    // Decides between rows with the same genre, so "track 9" comes before "Track 10".
    filter->GetSortBy()->Add(P->Title, sdAscending);
    filter->SetLimit(limit);
    EXPECT_EQ(Titles(filter.get()), limit ? std::vector<String>(sorted.begin(), sorted.begin() + limit) : sorted);
  }
  // Groups stand in the order of their first rows and draw in later ones, so "Bicycle Race" moves
  // up to "Innuendo" although another row was read between them.
  TOwned<TZDLFilter> grouped(Create<TZDLFilter>(P.get()));
  grouped->GetGroupBy()->Add(P->Genre);
  EXPECT_EQ(Titles(grouped.get()),
            (std::vector<String>{u"Innuendo", u"Bicycle Race", u"Echoes", u"Who's Behind the Door",
                                 u"The Show Must Go On", u"Dancing Queen", u"Money, Money, Money", u"So What",
                                 u"Blue in Green", u"Track 10", u"track 9", u"Ode"}));
  // The second key splits the groups further, and each pair again takes its place by its first
  // row. "Echoes" therefore moves from behind "Bicycle Race" to near the end.
  grouped->GetGroupBy()->Add(P->Artist);
  EXPECT_EQ(Titles(grouped.get()),
            (std::vector<String>{u"Innuendo", u"Bicycle Race", u"The Show Must Go On", u"Dancing Queen",
                                 u"Money, Money, Money", u"So What", u"Blue in Green", u"Track 10", u"track 9",
                                 u"Ode", u"Echoes", u"Who's Behind the Door"}));
}

// Fetches two fields and checks that unread ones are Empty, that any field can still be written,
// and that copied values are independent of their source.
TEST_F(DataFixture, FetchedRowsHoldTheFieldsTheyReadAndTakeAnyOtherWhenWritten) {
  TOwned<TZDLFields> fields(Create<TZDLFields>());
  fields->Add(P->Title);
  fields->Add(P->Year);
  TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
  P->Fetch(table.get(), nullptr, nullptr, fields.get());
  ASSERT_EQ(table->GetRowCount(), 12);
  const auto index = [](TZDLField* F) { return static_cast<size_t>(F->GetIndex()); };
  TZDLDataTableRow* row = table->GetRow(1);
  // Reads through a const row choose the const access to Values, kept apart from the access that
  // can write.
  const TZDLDataTableRow* read = row;
  // Values covers every field of the provider, not just those fetched, so a field's index is valid
  // on any row.
  EXPECT_EQ(read->Values.size(), static_cast<size_t>(P->GetFields()->GetCount()));
  EXPECT_TRUE(read->Values[index(P->Artist)].IsEmpty());
  EXPECT_EQ(read->Values[index(P->ID)].AsInteger(), 2);  // required
  // A copy outlives the table and keeps its values when the row changes.
  TOwned<TZDLDataTableRow> copy(Create<TZDLDataTableRow>(0));
  copy->Values = row->Values;
  row->Values[index(P->Artist)] = Variant(u"written");
  row->Values[index(P->Year)] = Variant(2000);
  // The rows belong to the table, so row and read must not be used after this line.
  table.reset();
  const TZDLDataTableRow* kept = copy.get();
  EXPECT_EQ(VarToStr(kept->Values[index(P->Title)]), u"The Show Must Go On");
  // The year in the table's row was set to 2000 after the copy was made; the copy still has 1991.
  EXPECT_EQ(kept->Values[index(P->Year)].AsInteger(), 1991);
  EXPECT_TRUE(kept->Values[index(P->Artist)].IsEmpty());
  TOwned<TZDLDataTableRow> wide(Create<TZDLDataTableRow>(0));
  // A copy of a copy, taken before the next write, so that a write to one shows whether the two
  // share storage.
  wide->Values = copy->Values;
  copy->Values[index(P->Artist)] = Variant(u"written");
  EXPECT_EQ(VarToStr(copy->Values[index(P->Artist)]), u"written");
  EXPECT_EQ(VarToStr(copy->Values[index(P->Title)]), u"The Show Must Go On");
  EXPECT_EQ(copy->Values[index(P->ID)].AsInteger(), 2);
  EXPECT_TRUE(static_cast<const TZDLDataTableRow*>(wide.get())->Values[index(P->Artist)].IsEmpty());
}

namespace {
// A value of another kind by the row's ID, for every kind a row may be given.
class TKindsField : public TZDLCalcField {
  ZCL_CLASS(TKindsField, TZDLCalcField)
 public:
  // Calculate reads the ID from the row, so the ID is declared as a source field and gets read
  // along with this one.
  TKindsField(TZDLField* AID) : TZDLCalcField(u"Kinds"), FID(AID) { GetSourceFields()->Add(AID); }
  Variant Calculate(TZDLDataTableRow* Row) override {
    // The remainder runs from 0 to 11, so twelve consecutive IDs meet every kind once, 12 itself
    // giving 0.
    switch (Row->Values[static_cast<size_t>(FID->GetIndex())].AsInteger() % 12) {
      // Null and the Empty of the default case both stand for "no value" but are different types,
      // and both have to survive.
      case 0: return Null();
      case 1: return Variant(true);
      case 2: return Variant(false);
      case 3: return Variant(Currency::FromScaled(12345));
      case 4: return Variant(1.5f);
      case 5: return Variant(TDateTime(46000.25));
      case 6: return Variant(u"");
      case 7: return Variant(static_cast<short>(-7));
      // 9223372036854775808 is one more than the largest signed 64-bit number, so it must not be
      // kept as an Int64.
      case 8: return VarArrayOf({Variant(1), Variant(u"x")});
      case 9: return Variant(static_cast<UInt64>(1) << 63);
      case 10: return Variant(static_cast<Int64>(-1) << 40);
      default: return Variant();
    }
  }

 private:
  TZDLField* FID;
};

// Stricter than comparing values: the types must agree first, so Empty differs from Null and a
// short differs from an Integer with the same number. Arrays are compared element by element, and
// floating-point numbers and dates both as numbers and as text.
bool SameValue(const Variant& A, const Variant& B) {
  if (A.VarType() != B.VarType()) return false;
  if (A.IsArray()) {
    // Equal bounds are settled first, so the loop never reads B outside its range.
    if (VarArrayLowBound(A, 1) != VarArrayLowBound(B, 1) || VarArrayHighBound(A, 1) != VarArrayHighBound(B, 1))
      return false;
    for (Integer i = VarArrayLowBound(A, 1); i <= VarArrayHighBound(A, 1); ++i)
      if (!SameValue(A[i], B[i])) return false;
    return true;
  }
  if (VarIsClear(A)) return true;
  if (VarIsFloat(A) || A.VarType() == varDate) return A.AsDouble() == B.AsDouble() && VarToStr(A) == VarToStr(B);
  return VarToStr(A) == VarToStr(B);
}
}  // namespace

// Kept rows hold their values compact: every kind reads back as it was read, through every way of
// reading it, unsorted, sorted and sorted with a limit; a reference to a value stays good while
// other values of the row are read and written.
TEST_F(DataFixture, KeptRowsGiveBackEveryKindOfValueAsItWasRead) {
  auto* kinds = Create<TKindsField>(P->ID);
  P->AddField(kinds);
  // Counted after the field was added, so the new field is among those checked.
  const size_t fieldCount = static_cast<size_t>(P->GetFields()->GetCount());
  const size_t id = static_cast<size_t>(P->ID->GetIndex());
  // The values by ID as a streamed request reads them.
  std::vector<std::vector<Variant>> expected(P->Records.size() + 1);
  {
    TZDLDataRequest* request = P->CreateRequest();
    request->AddFields(P->GetFields(), false);
    TOwned<TZDLDataRequestResult> result(P->ExecuteRequest(request));
    for (bool more = result->First(); more; more = result->Next()) {
      const TZDLDataTableRow* row = result->CurrentRow;
      std::vector<Variant>& values = expected[static_cast<size_t>(row->Values[id].AsInteger())];
      // Copies the values, because the row does not remain once the result moves on. They are
      // filed under the row's ID since the sorted tables below come in another order.
      for (size_t f = 0; f < fieldCount; ++f) values.push_back(row->Values[f]);
    }
  }
  // Covers rows in read order, a full sort, a limited sort, and a sort by a number.
  for (const auto& [sortBy, limit] : std::vector<std::pair<TZDLField*, Cardinal>>{
           {nullptr, 0}, {P->Title, 0}, {P->Title, 5}, {P->Year, 0}}) {
    SCOPED_TRACE(sortBy ? StringToUTF8(sortBy->GetName()) + " " + std::to_string(limit) : "unsorted");
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    if (sortBy) filter->GetSortBy()->Add(sortBy, sdAscending);
    filter->SetLimit(limit);
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
    P->Fetch(table.get(), filter.get(), nullptr);
    ASSERT_EQ(table->GetRowCount(), limit ? static_cast<Integer>(limit) : static_cast<Integer>(P->Records.size()));
    for (Integer r = 0; r < table->GetRowCount(); ++r) {
      TZDLDataTableRow* row = table->GetRow(r);
      const std::vector<Variant>& values = expected[static_cast<size_t>(row->Values.Get(id).AsInteger())];
      ASSERT_EQ(values.size(), fieldCount);
      for (size_t f = 0; f < fieldCount; ++f) {
        SCOPED_TRACE(f);
        // Reads each field in four ways. The access that can write comes last, so the three before
        // it see the value as it was stored.
        EXPECT_TRUE(SameValue(row->Values.Get(f), values[f]));
        EXPECT_TRUE(row->Values.Read(f, [&](const Variant& V) { return SameValue(V, values[f]); }));
        EXPECT_TRUE(SameValue(static_cast<const TZDLDataTableRow*>(row)->Values[f], values[f]));
        EXPECT_TRUE(SameValue(row->Values[f], values[f]));
      }
    }
    TZDLDataTableRow* row = table->GetRow(0);
    // This reference is held across a write to one field and a read of another. If either moved
    // the row's values, the title compared below would no longer be there.
    const Variant& title = row->Values[static_cast<size_t>(P->Title->GetIndex())];
    const String before = VarToStr(title);
    // A text in an integer field: a row takes a value of any kind and does not convert it to the
    // field's type.
    row->Values[static_cast<size_t>(P->Year->GetIndex())] = Variant(u"written");
    EXPECT_EQ(VarToStr(static_cast<const TZDLDataTableRow*>(row)->Values[static_cast<size_t>(P->Album->GetIndex())]),
              VarToStr(expected[static_cast<size_t>(row->Values.Get(id).AsInteger())][static_cast<size_t>(P->Album->GetIndex())]));
    EXPECT_EQ(VarToStr(title), before);
    EXPECT_EQ(VarToStr(row->Values.Get(static_cast<size_t>(P->Year->GetIndex()))), u"written");
  }
}

// Goes through a request of another provider, cancelling, starting a result twice, and a provider
// that is not available.
TEST_F(DataFixture, RequestsFailuresAndCancel) {
  TOwned<TTestProvider> other(CreateTestProvider());
  TZDLDataRequest* foreign = other->CreateRequest();
  EXPECT_EQ(ErrorOf([&] { P->ExecuteRequest(foreign); }), u"Request has different data provider");
  // A refused request is not taken over, so it still has to be freed here, before its provider
  // goes.
  Free(foreign);

  for (bool sorted : {false, true}) {
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    if (sorted) filter->GetSortBy()->Add(P->Year, sdAscending);
    // The callback is asked whether to stop; answering true from the start leaves no rows.
    EXPECT_TRUE(Titles(filter.get(), [] { return true; }).empty());
    TOwned<TZDLDataRequestResult> result(P->Select(P->Title, filter.get(), nullptr));
    ASSERT_TRUE(result->First());
    // Results are read forwards once, sorted or not, so a second First raises an error instead of
    // starting again.
    EXPECT_EQ(ErrorOf([&] { result->First(); }), u"Cannot jump back");
  }
  P->Available = false;
  // An unavailable provider gives nullptr and no error, so callers have to check the result before
  // they use it.
  EXPECT_EQ(P->Select(P->Title, nullptr, nullptr), nullptr);

  P->Available = true;
  TOwned<TZDLUniqueValues> genres(Create<TZDLUniqueValues>());
  // Multi-valued genres are split, so each part counts as a value of its own. The list comes out
  // sorted and unique, with the empty text for rows without a genre.
  P->PopulateFieldValues(P->Genre, genres.get(), nullptr);
  std::vector<String> texts;
  for (const Variant& v : *genres) texts.push_back(VarToStr(v));
  EXPECT_EQ(texts, (std::vector<String>{u"", u"Classical", u"Disco", u"Jazz", u"Pop", u"Rock"}));
}

TEST(DataRequests, SortedPageOfManyRows) {
  TOwned<TTestProvider> p(Create<TTestProvider>());
  for (Integer i = 0; i < 1000; ++i) {
    TTestRecord r;
    // 7919 and 1000 have no common factor, so the rows take each year from 0 to 999 exactly once,
    // in scattered order.
    r.Year = (i * 7919) % 1000;
    r.Title = u"t" + IntToStr(r.Year);
    p->Records.push_back(r);
  }
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(p.get()));
  filter->GetSortBy()->Add(p->Year, sdDescending);
  filter->SetStart(3);
  filter->SetLimit(4);
  TOwned<TZDLDataTable> table(Create<TZDLDataTable>(p.get()));
  p->Fetch(table.get(), filter.get(), nullptr);
  std::vector<Integer> years;
  for (Integer i = 0; i < table->GetRowCount(); ++i)
    years.push_back(table->GetRow(i)->Values[static_cast<size_t>(p->Year->GetIndex())].AsInteger());
  // In descending order the start skips 999, 998 and 997, and the limit takes the next four.
  EXPECT_EQ(years, (std::vector<Integer>{996, 995, 994, 993}));
}

TEST(DataRequests, LimitedSortPagesKeepEqualRowsInReadOrder) {
  // Many rows share their keys (artists differ in case only), so a page boundary falls among
  // equal rows: every page must continue the one order, each row once.
  TOwned<TTestProvider> p(Create<TTestProvider>());
  const String artists[] = {u"band 10", u"Band 2", u"BAND 2", u"band 9", u"Band 10", u"alpha"};
  for (Integer i = 0; i < 3000; ++i) {
    TTestRecord r;
    // The artists repeat every 6 rows and the years every 5, so each pairing comes back every 30
    // rows: 100 rows share it, far more than a small page holds.
    r.Artist = artists[(i * 7) % 6];
    r.Album = i % 3 == 0 ? u"x" : u"y";
    // The row number makes every title unique and so identifies the row when the order is checked.
    r.Title = u"r" + IntToStr(i);
    r.Year = 1990 + (i * 13) % 5;
    p->Records.push_back(r);
  }
  struct TCase {
    const char* Name;
    Cardinal Limit;
    bool Search;  // the quick search reads whole rows before the limit is applied
    bool Descending = false;  // artists last to first
  };
  for (const TCase& c : {TCase{"small pages", 7, false}, TCase{"large pages", 250, false},
                         TCase{"pages of a quick search", 40, true}, TCase{"artists descending", 60, false, true}}) {
    SCOPED_TRACE(c.Name);
    std::vector<const TTestRecord*> expected;
    for (const TTestRecord& r : p->Records)
      if (r.Year > 1990 && (!c.Search || r.Album == u"x")) expected.push_back(&r);
    // The reference order: the rows are collected in read order and sorted stably, so equal ones
    // stay in that order. Descending turns round the artists alone; the year runs from last to
    // first in each case.
    std::stable_sort(expected.begin(), expected.end(), [&](const TTestRecord* A, const TTestRecord* B) {
      const Integer order = zcLogicalCompare(A->Artist, B->Artist, true);
      return order != 0 ? (c.Descending ? order > 0 : order < 0) : A->Year > B->Year;
    });
    TOwned<TZDLAdvancedFilter> filter(Create<TZDLAdvancedFilter>(p.get()));
    filter->Add(p->Year, Variant(1990), Null(), ffoGreaterThan);
    filter->GetSortBy()->Add(p->Artist, c.Descending ? sdDescending : sdAscending);
    filter->GetSortBy()->Add(p->Year, sdDescending);
    if (c.Search) filter->SetSearchString(u"x");
    filter->SetLimit(c.Limit);
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(p.get()));
    // Each fetch adds the next page to the same table, and the state left in it says where to go
    // on. An empty state means that the rows are finished.
    do p->Fetch(table.get(), filter.get(), nullptr);
    while (!table->IsStateEmpty());
    ASSERT_EQ(static_cast<size_t>(table->GetRowCount()), expected.size());
    // Counted instead of checked row by row, so one misplaced page gives one failure and not
    // thousands.
    size_t mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
      if (VarToStr(table->GetRow(static_cast<Integer>(i))->Values[static_cast<size_t>(p->Title->GetIndex())]) !=
          expected[i]->Title)
        ++mismatches;
    EXPECT_EQ(mismatches, 0u);
  }
}

TEST(DataRequests, LimitedSortOfManyDistinctTextsKeepsTheFirstRowsOfAFullSort) {
  // Hundreds of artists in mixed case with numbers, most of them on several rows: the first rows
  // of a limited sort are those of the whole table sorted, in either direction.
  TOwned<TTestProvider> p(Create<TTestProvider>());
  for (Integer i = 0; i < 6000; ++i) {
    TTestRecord r;
    // Gives a number from 0 to 700 that repeats across rows. The products stay far below the
    // 32-bit limit: 5999 * 7919 is about 47.5 million.
    const Integer a = (i * 7919) % 701 * ((i % 5) + 1) % 701;
    // The number chooses the spelling and both numbers in the name: 100 gives "band 3 100", since
    // 100 % 3 is 1 and 100 % 97 is 3.
    r.Artist = (a % 3 == 0 ? u"Band " : a % 3 == 1 ? u"band " : u"BAND x") + IntToStr(a % 97) + u" " + IntToStr(a);
    r.Title = u"t" + IntToStr(i);
    r.Year = 1990 + (i * 31) % 20;
    p->Records.push_back(r);
  }
  const auto titles = [&](TZCLSortDirection Direction, Cardinal Start, Cardinal Limit) {
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(p.get()));
    filter->Add(p->Year, Variant(1995), Null(), ffoGreaterThan);
    filter->GetSortBy()->Add(p->Artist, Direction);
    // Titles are unique, so no two rows tie and the first rows of the order are fixed.
    filter->GetSortBy()->Add(p->Title, sdAscending);
    filter->SetStart(Start);
    filter->SetLimit(Limit);
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(p.get()));
    p->Fetch(table.get(), filter.get(), nullptr);
    std::vector<String> result;
    for (Integer i = 0; i < table->GetRowCount(); ++i)
      result.push_back(VarToStr(table->GetRow(i)->Values[static_cast<size_t>(p->Title->GetIndex())]));
    return result;
  };
  for (TZCLSortDirection direction : {sdAscending, sdDescending}) {
    SCOPED_TRACE(direction == sdAscending ? "ascending" : "descending");
    // No start and no limit: a full sort, the reference for the limited ones.
    const std::vector<String> all = titles(direction, 0, 0);
    // Guarantees that the ranges cut out of the list below, up to position 540, lie inside it.
    ASSERT_GT(all.size(), 1000u);
    EXPECT_EQ(titles(direction, 0, 60), std::vector<String>(all.begin(), all.begin() + 60));
    // A start deep in the order: the limited sort has to pass 500 rows correctly before it gives
    // its 40.
    EXPECT_EQ(titles(direction, 500, 40), std::vector<String>(all.begin() + 500, all.begin() + 540));
  }
}

TEST_F(DataFixture, PagesOfATableArriveInOrderOnce) {
  // Every page is a fetch into the same table that continues where the last one stopped.
  struct TCase {
    const char* Name;
    Cardinal Limit;
    bool Sorted;
  };
  for (const TCase& c : {TCase{"direct", 5, false}, TCase{"sorted", 5, true}, TCase{"pages that end with the rows", 4, false},
                         TCase{"unpaged", 0, false}}) {
    SCOPED_TRACE(c.Name);
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    if (c.Sorted) filter->GetSortBy()->Add(P->Title, sdAscending);
    // Read before the limit is set, so it holds all rows in one go.
    const std::vector<String> all = Titles(filter.get());
    filter->SetLimit(c.Limit);
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(P.get()));
    P->Fetch(table.get(), filter.get(), nullptr);
    Integer pages = 1;
    // The cap on pages ends the test with a failure if the state is never emptied, instead of
    // looping for ever.
    while (!table->IsStateEmpty() && pages < 10) {
      P->Fetch(table.get(), filter.get(), nullptr);
      ++pages;
    }
    std::vector<String> titles;
    for (Integer i = 0; i < table->GetRowCount(); ++i)
      titles.push_back(VarToStr(table->GetRow(i)->Values[static_cast<size_t>(P->Title->GetIndex())]));
    EXPECT_EQ(titles, all);
    // 12 rows: three pages of 5 (the last one short), or three of 4 and an empty one after them.
    EXPECT_EQ(pages, c.Limit == 0 ? 1 : c.Limit == 5 ? 3 : 4);
    EXPECT_EQ(table->HasAnyState(), c.Limit != 0);  // a paged table says so after its last page too
  }
}

// Rows whose group text repeats, interleaved: each joins its text's group, groups in the order of
// their first rows, rows in read order within them.
TEST(DataRequests, GroupingByOneTextGathersInterleavedRows) {
  TOwned<TTestProvider> p(Create<TTestProvider>());
  const char16_t* const albums[] = {u"B", u"A", u"B", u"", u"C", u"A", u"", u"B"};
  for (Integer i = 0; i < 8; ++i) {
    TTestRecord r;
    r.Album = albums[i];
    // The title carries the album and the read position, so the expected list shows both the
    // grouping and the order within it.
    r.Title = String(albums[i]) + u"#" + IntToStr(i);
    p->Records.push_back(r);
  }
  TOwned<TZDLFilter> filter(Create<TZDLFilter>(p.get()));
  filter->GetGroupBy()->Add(p->Album);
  TOwned<TZDLDataTable> table(Create<TZDLDataTable>(p.get()));
  p->Fetch(table.get(), filter.get(), nullptr);
  std::vector<String> titles;
  std::vector<Cardinal> groups;
  for (Integer i = 0; i < table->GetRowCount(); ++i) {
    titles.push_back(VarToStr(table->GetRow(i)->Values[static_cast<size_t>(p->Title->GetIndex())]));
    groups.push_back(table->GetRow(i)->GroupIndex);
  }
  EXPECT_EQ(titles, (std::vector<String>{u"B#0", u"B#2", u"B#7", u"A#1", u"A#5", u"#3", u"#6", u"C#4"}));
  // B is seen first and becomes group 0, then A, the empty text and C. The empty text forms a
  // group like any other.
  EXPECT_EQ(groups, (std::vector<Cardinal>{0, 0, 0, 1, 1, 2, 2, 3}));
}

TEST(DataRequests, SeventyThousandRowsKeepTheirOrder) {
  TOwned<TTestProvider> p(Create<TTestProvider>());
  // More rows than 16 bits can count, so a row or group number kept in 65536 steps would wrap
  // round and spoil the order.
  for (Integer i = 0; i < 70000; ++i) {
    TTestRecord r;
    r.Album = u"All";
    r.Year = i;
    p->Records.push_back(r);
  }
  // The two extremes: the album puts all rows into one group, the year gives each row its own.
  for (TZDLField* groupBy : {p->Album, p->Year}) {
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(p.get()));
    filter->GetSortBy()->Add(p->Year, sdDescending);
    filter->GetGroupBy()->Add(groupBy);
    TOwned<TZDLDataTable> table(Create<TZDLDataTable>(p.get()));
    p->Fetch(table.get(), filter.get(), nullptr);
    ASSERT_EQ(table->GetRowCount(), 70000);
    bool ordered = true;
    // Stops at the first row out of place. The years were sorted from last to first, so row i must
    // hold 69999 - i.
    for (Integer i = 0; i < 70000 && ordered; ++i)
      ordered = table->GetRow(i)->Values[static_cast<size_t>(p->Year->GetIndex())].AsInteger() == 69999 - i;
    EXPECT_TRUE(ordered);
    // Groups are numbered along the sorted rows, so the last row is in group 69999 when each year
    // is its own group.
    EXPECT_EQ(table->GetRow(69999)->GroupIndex, groupBy == p->Year ? 69999u : 0u);
  }
}
