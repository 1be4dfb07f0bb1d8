/*
 * Checks how a grouping tree turns in-memory records into nodes, and what can be read back from
 * those nodes: captions, paths, an alphabetic index and filters. The fixture attaches a provider
 * whose levels name the fields to group by. Reading a node's children loads them, and a node can
 * then be turned into a filter whose matching titles show what it selects. After levels or records
 * change, the tests call Clear or Refresh before they read the tree again. Some tests skip the
 * provider and add values directly, through AddChild or a field helper. Date ranges also depend on
 * the fixture's clock, which must be set before they are built.
 */
#include <gtest/gtest.h>

#include "MemoryProvider.h"
#include "zeph/datalibrary/ZDL.GroupingTree.StandardProvider.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
struct TreeFixture : DataFixture {
  TOwned<TZDLGroupingTree> Tree{Create<TZDLGroupingTree>()};
  // Not an owner: the tree's interface reference keeps the provider alive, so the pointer is good
  // only until the next Use replaces it.
  TZDLGroupingTreeDataStandardProvider* Levels = nullptr;

  // A standard provider with one ascending level per field, set as the tree's provider.
  void Use(std::initializer_list<TZDLField*> Fields) {
    Tree->Clear();
    Levels = Create<TZDLGroupingTreeDataStandardProvider>(P.get());
    Tree->SetProvider(IPtr<IZDLGroupingTreeDataProvider>(Levels));
    // Levels may be added after the provider is attached, because nothing has read the tree's
    // children since the Clear above.
    for (TZDLField* f : Fields) Levels->AddLevel(f, sdAscending);
  }
  static std::vector<String> Captions(TZDLGroupingTreeNode* Node) {
    std::vector<String> captions;
    for (TZDLGroupingTreeNode* child : *Node->GetChildren()) captions.push_back(child->GetDisplayText());
    return captions;
  }
  // Compares the exact caption, case included, and returns the first match or null. Asking for the
  // children loads them if needed.
  TZDLGroupingTreeNode* Child(TZDLGroupingTreeNode* Node, StringView Caption) {
    for (TZDLGroupingTreeNode* child : *Node->GetChildren())
      if (child->GetDisplayText() == Caption) return child;
    return nullptr;
  }
  // The titles under a node, through its filter.
  std::vector<String> TitlesUnder(TZDLGroupingTreeNode* Node, bool ExcludeChildren = false) {
    TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
    filter->SetOperation(fgoAND);
    // The node adds its own conditions to the empty AND group, so the titles returned are the rows
    // the node stands for. With ExcludeChildren, a folder node leaves out rows that lie in its
    // subfolders.
    Node->BuildFilter(filter.get(), ExcludeChildren);
    return Titles(filter.get());
  }
};

// Makes the caption differ from the value, so a test can tell which of the two was used. An empty
// value still gets a visible caption, "<>".
class TAngled : public TZCLInterfacedObject, public IZDLFieldDisplayTextProvider {
  ZCL_CLASS(TAngled, TZCLInterfacedObject)
  RTL_INTERFACES(TZCLInterfacedObject, IZDLFieldDisplayTextProvider)
 public:
  String GetDisplayText(const Variant& Value) override { return u"<" + VarToStr(Value) + u">"; }
};

String IndexOf(TZDLGroupingTree* Tree) {
  String text;
  for (Char c : *Tree->GetAlphabeticIndex()) text += c;
  return text;
}
}  // namespace

TEST_F(TreeFixture, LevelsPathsAndIndex) {
  TOwned<TZDLGroupingTree> bare(Create<TZDLGroupingTree>());
  // Without a provider both lists are empty but not null, so callers can read them unchecked.
  EXPECT_EQ(bare->GetChildren()->GetCount(), 0);
  EXPECT_EQ(bare->GetAlphabeticIndex()->GetCount(), 0);

  Use({P->Artist, P->Album});
  std::vector<String> first = Captions(Tree.get());
  ASSERT_EQ(first.size(), 8u);
  EXPECT_TRUE(zcSameText(first[1], u"abba") && zcSameText(first[2], u"abba") && first[1] != first[2]);
  // Removes indexes 1 and 2, since the end of the range is exclusive. Six of the eight captions
  // remain, in a fixed order.
  first.erase(first.begin() + 1, first.begin() + 3);  // equal ignoring case: either order
  EXPECT_EQ(first, (std::vector<String>{u"", u"Beethoven", u"Miles Davis", u"Pink Floyd", u"Queen", u"Zebra"}));
  // Eight nodes give seven characters: the empty caption counts as "!", and the two spellings of
  // ABBA share "A".
  EXPECT_EQ(IndexOf(Tree.get()), u"!ABMPQZ");
  TZDLGroupingTreeNode* queen = Child(Tree.get(), u"Queen");
  ASSERT_TRUE(queen);
  EXPECT_TRUE(queen->HasChildren());
  // Must come before the Captions call below, which loads the children. HasChildren already
  // answers true without loading them.
  EXPECT_FALSE(queen->IsChildrenLoaded());
  EXPECT_EQ(Captions(queen), (std::vector<String>{u"Innuendo", u"Jazz"}));
  EXPECT_EQ(Tree->ToString(), u"");
  EXPECT_EQ(queen->ToString(), u"Queen\\");
  EXPECT_EQ(Child(queen, u"Jazz")->ToString(), u"Queen\\Jazz\\");
  // Paths are matched ignoring case and lead to the existing node, not to a new one; an unknown
  // part gives null.
  EXPECT_EQ(Tree->FindByPath(u"queen\\"), queen);
  EXPECT_EQ(Tree->FindByPath(u"QUEEN\\jazz\\"), Child(queen, u"Jazz"));
  EXPECT_EQ(Tree->FindByPath(u"Queen\\Unknown\\"), nullptr);
  EXPECT_EQ(Tree->FindChild(P->Artist, Variant(u"Zebra"))->GetDisplayText(), u"Zebra");
  EXPECT_EQ(TitlesUnder(Child(queen, u"Jazz")), std::vector<String>{u"Bicycle Race"});

  // Descending levels, and the same value added twice with and without another delimiter.
  Levels->ClearLevels();
  Levels->AddLevel(P->Year, sdDescending);
  Tree->Clear();
  EXPECT_EQ(Captions(Tree.get()).front(), u"1991");
  TZDLGroupingTreeNode* a = Tree->AddChild(P->Year, Variant(1991), u'\\');
  EXPECT_EQ(Tree->AddChild(P->Year, Variant(1991), u'\\'), a);
  // The delimiter is part of a node's identity: the same field and value with "/" make a second
  // node.
  EXPECT_NE(Tree->AddChild(P->Year, Variant(1991), u'/'), a);

  // A large level finds its children by hash: each value still has one node.
  Tree->Clear();
  std::vector<TZDLGroupingTreeNode*> nodes;
  for (Integer i = 0; i < 300; ++i) nodes.push_back(Tree->AddChild(P->Title, Variant(u"t" + IntToStr(i)), u'\\'));
  // Adds the same 300 values again in reverse. Each call must return the node from the first pass,
  // so the count stays at 300.
  for (Integer i = 299; i >= 0; --i) EXPECT_EQ(Tree->AddChild(P->Title, Variant(u"t" + IntToStr(i)), u'\\'), nodes[static_cast<size_t>(i)]);
  EXPECT_EQ(Tree->GetChildrenList()->GetCount(), 300);
}

TEST_F(TreeFixture, UnsortedLevelsListEachValueOnceInTheOrderOfItsFirstRow) {
  // The genres' parts include empty and unassigned ones (one node with the empty text), and the
  // artists' captions come through a display-text provider.
  struct TCase {
    TZDLField* Field;
    std::vector<String> Captions;
  };
  Use({});
  // The repeated rows come last, so they must neither add a node nor move one: their values were
  // already listed at their first row.
  P->Records.push_back(P->Records[0]);
  P->Records.push_back(P->Records[3]);
  const TCase cases[] = {
      {P->Artist, {u"<Queen>", u"<ABBA>", u"<abba>", u"<Miles Davis>", u"<>", u"<Beethoven>", u"<Pink Floyd>", u"<Zebra>"}},
      {P->Genre, {u"Rock", u"Pop", u"", u"Disco", u"Jazz", u"Classical"}},
      {P->Year, {u"1991", u"1978", u"1976", u"1959", u"0", u"1824", u"1971", u"1983"}},
  };
  P->Artist->DisplayTextProvider = IPtr<IZDLFieldDisplayTextProvider>(Create<TAngled>());
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Field->GetName()));
    Levels->ClearLevels();
    // sdDefault leaves this level unsorted. The title level below it gives every node something to
    // expand, which the HasChildren check relies on.
    Levels->AddLevel(c.Field, sdDefault);
    Levels->AddLevel(P->Title, sdAscending);
    Tree->Refresh();
    EXPECT_EQ(Captions(Tree.get()), c.Captions);
    for (TZDLGroupingTreeNode* child : *Tree->GetChildren()) EXPECT_TRUE(child->HasChildren());
  }
}

TEST_F(TreeFixture, AlphabeticIndexOfCaptions) {
  struct TCase {
    std::vector<String> Artists;
    String Index;
  };
  // Captions that are empty or start with a space or bracket share one "!". Letters are
  // upper-cased but keep their accent, so á gives Á and not A. A digit stands for itself and sorts
  // before the letters, as in "9BZ".
  const TCase cases[] = {
      {{u"(live)", u" x", u""}, u"!"},
      {{u"\u00e1rbol"}, u"\u00c1"},
      {{u"apple", u"Avocado"}, u"A"},
      {{u"zed", u"9 lives", u"bee"}, u"9BZ"},
  };
  Use({P->Artist});
  for (const TCase& c : cases) {
    P->Records.clear();
    for (const String& artist : c.Artists) {
      TTestRecord r;
      r.Artist = artist;
      P->Records.push_back(r);
    }
    // The records were replaced behind the tree's back, so it has to reload before the index is
    // read.
    Tree->Refresh();
    EXPECT_EQ(IndexOf(Tree.get()), c.Index);
  }
}

TEST_F(TreeFixture, FoldersPackAndFilter) {
  P->Records = {{u"", u"", u"a", u"", u"/Music/a.mp3"},
                {u"", u"", u"b", u"", u"/Music/Rock/b.mp3"},
                {u"", u"", u"c", u"", u"/music/rock/c.mp3"},
                {u"", u"", u"d", u"", u"//server/share/d.mp3"},
                {u"", u"", u"e", u"", u"/e/x.mp3"},
                {u"", u"", u"f", u"", u"f.mp3"},
                {u"", u"", u"g", u"", u"/Music/AC\\DC.mp3"}};  // a backslash is no folder on Linux
  // /music holds only the folder rock, so the two become one node, "music/rock". /Music has files
  // of its own and stays a separate level above Rock. f.mp3 has no folder and gets no node.
  Use({P->FileName});
  // Folders differing in case are different folders here.
  EXPECT_EQ(Captions(Tree.get()), (std::vector<String>{u"//server/share", u"e", u"Music", u"music/rock"}));
  TZDLGroupingTreeNode* music = Child(Tree.get(), u"Music");
  ASSERT_TRUE(music);
  // The value is the full path without a trailing slash, while the caption shows only the folder's
  // name.
  EXPECT_EQ(VarToStr(music->Value.Value), u"/Music");
  TZDLGroupingTreeNode* rock = Child(music, u"Rock");
  ASSERT_TRUE(rock);
  EXPECT_EQ(music->GetChildren()->GetCount(), 1);
  EXPECT_EQ(rock->GetParent(), music);
  // Each folder level contributes its full path, and finding walks the same way.
  EXPECT_EQ(rock->ToString(), u"/Music//Music/Rock/");
  // The file need not be among the records: only its folder is looked up, and case matters there.
  // This differs from a search by path on artist names, which ignores case.
  EXPECT_EQ(Tree->FindChild(P->FileName, Variant(u"/Music/Rock/x.mp3")), rock);
  EXPECT_EQ(Tree->FindChild(P->FileName, Variant(u"/MUSIC/Rock/x.mp3")), nullptr);
  EXPECT_EQ(Tree->FindChild(P->FileName, Variant(u"/Music/AC\\DC.mp3")), music);
  // Each level writes its value plus "/": "/Music" gives "/Music/", then "/Music/Rock" gives
  // "/Music/Rock/", hence the double slash. A packed node is a single step, so its path has only
  // one part.
  EXPECT_EQ(Tree->FindByPath(u"/Music//Music/Rock/"), rock);
  EXPECT_EQ(Tree->FindByPath(u"/music/rock/"), Child(Tree.get(), u"music/rock"));
  TZDLGroupingTreeNode* e = Child(Tree.get(), u"e");
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->MayHaveChildren);
  EXPECT_TRUE(e->Packed);

  // Title c is missing because /music/rock is another folder than /Music/Rock, and g is present
  // because its backslash belongs to the file name.
  EXPECT_EQ(TitlesUnder(music), (std::vector<String>{u"a", u"b", u"g"}));
  EXPECT_EQ(TitlesUnder(music, true), (std::vector<String>{u"a", u"g"}));
  EXPECT_EQ(TitlesUnder(rock), (std::vector<String>{u"b"}));

  TOwned<TZDLFilter> filter(Create<TZDLFilter>(P.get()));
  for (StringView folder : {StringView(u"/Music"), StringView(u"/Music/")}) {
    // The filter is reused, so without this the second pass would add to the first condition. Both
    // spellings must end in exactly one slash, or "/Music" would also match a folder such as
    // /Musical.
    filter->Clear();
    TZDLGroupingTreeFieldHelpers::BuildFilter(filter.get(), {P->FileName, Variant(folder), 0}, true);
    EXPECT_EQ(filter->ToString(), u"(FileName BEGINS \"/Music/\",\"1\")");
  }
}

TEST_F(TreeFixture, RangesOfDurationsAndSizes) {
  struct TCase {
    TZDLField* Field;
    Variant Value;
    String Caption;  // empty: no node
  };
  // A range includes its lower bound and excludes its upper one: 59.9 s is below 1 min, 60.0 s is
  // not. 3 MB is 3 * 1024 * 1024 = 3145728 bytes, so one byte less falls in the first range.
  // Exactly 3600 s already counts as "> 60 min", and a negative duration fits no range.
  const TCase cases[] = {
      {P->Duration, Variant(59.9), u"   <  1 min"},   {P->Duration, Variant(60.0), u" 1 - 10 min"},
      {P->Duration, Variant(3600.0), u"   > 60 min"}, {P->Duration, Variant(-1.0), u""},
      {P->Size, Variant(3145727LL), u"   <= 3 MB"},   {P->Size, Variant(3145728LL), u" 3 - 10 MB"},
      {P->Size, Variant(9000000000LL), u"   > 100 MB"},
  };
  for (const TCase& c : cases) {
    Tree->Clear();
    TOwned<TZDLGroupingTreeFieldHelper> helper(TZDLGroupingTreeFieldHelpers::CreateHelper(c.Field, Tree.get()));
    helper->AddValue(c.Value);
    TZDLGroupingTreeNodes* children = Tree->GetChildrenList();
    if (c.Caption.empty()) {
      // The list may be null when nothing was added, so both null and an empty list count as no
      // node.
      EXPECT_FALSE(children && children->GetCount());
      continue;
    }
    ASSERT_TRUE(children && children->GetCount() == 1);
    EXPECT_EQ(children->GetItem(0)->GetDisplayText(), c.Caption);
  }
  // A range node selects exactly what it shows: 60 s belongs to the second range only.
  Use({P->Duration});
  EXPECT_EQ(TitlesUnder(Child(Tree.get(), u"   <  1 min")), std::vector<String>{u"track 9"});
  EXPECT_EQ(TitlesUnder(Child(Tree.get(), u" 1 - 10 min")).size(), 9u);
  Use({P->Size});
  EXPECT_EQ(TitlesUnder(Child(Tree.get(), u"   <= 3 MB")), std::vector<String>{u"track 9"});
  EXPECT_EQ(Captions(Tree.get()).back(), u"   > 100 MB");  // ranged levels keep the order of their ranges
}

TEST_F(TreeFixture, DateRangesOfTheLoadDay) {
  struct TCase {
    Double Now;
    std::vector<String> Captions;
  };
  // The first day has eleven earlier months in its year, listed one by one. The second is 1
  // January with none, so whole years follow "Month" directly. Both then list five years, 2025 to
  // 2021 and 2026 to 2022, before "...".
  const TCase cases[] = {
      {kTestToday + 0.7,
       {u"Today", u"Yerstarday", u"Week", u"Month", u"2026 Nov", u"2026 Oct", u"2026 Sep", u"2026 Aug", u"2026 Jul",
        u"2026 Jun", u"2026 May", u"2026 Apr", u"2026 Mar", u"2026 Feb", u"2026 Jan", u"2025", u"2024", u"2023", u"2022",
        u"2021", u"..."}},
      {46388 + 0.2, {u"Today", u"Yerstarday", u"Week", u"Month", u"2026", u"2025", u"2024", u"2023", u"2022", u"..."}},
  };
  for (const TCase& c : cases) {
    // The clock must be set before the helper is created, because the ranges are worked out from
    // the current day.
    Clock.Set(c.Now);
    TOwned<TZDLGroupingTreeRangedFieldHelper> helper(static_cast<TZDLGroupingTreeRangedFieldHelper*>(
        TZDLGroupingTreeFieldHelpers::CreateHelper(P->Added, nullptr)));
    std::vector<String> captions;
    for (Integer i = 0; i < helper->GetCount(); ++i) captions.push_back(helper->GetRange(i).Caption);
    EXPECT_EQ(captions, c.Captions);
  }
  // On 1 January the last day of the year before is yesterday.
  Tree->Clear();
  TOwned<TZDLGroupingTreeFieldHelper> helper(TZDLGroupingTreeFieldHelpers::CreateHelper(P->Added, Tree.get()));
  // The clock still stands at 46388.2 from the last case, so 46387.5 is the day before. It would
  // also fit "2026", but the nearer range takes it.
  helper->AddValue(Variant(46387.5));
  helper->AddValue(Variant(46389.5));  // tomorrow: no node
  EXPECT_EQ(Captions(Tree.get()), std::vector<String>{u"Yerstarday"});

  // A tree loaded before midnight keeps filtering by the day it shows.
  Clock.Set(kTestToday + 0.99);
  Use({P->Added});
  // This loads the tree and fixes its day, so it must run before the clock moves on. The step from
  // 0.99 to 1.01 is about 29 minutes, but it crosses midnight.
  TZDLGroupingTreeNode* today = Child(Tree.get(), u"Today");
  ASSERT_TRUE(today);
  Clock.Set(kTestToday + 1.01);
  EXPECT_EQ(TitlesUnder(today), std::vector<String>{u"Innuendo"});
}

TEST_F(TreeFixture, StandardProviderSettings) {
  P->Mark->SetFlags(P->Mark->GetFlags() & ~fflGroupable);
  TOwned<TZCLXMLDocument> doc(Create<TZCLXMLDocument>());
  TOwned<TStringStream> stream(Create<TStringStream>(
      u"<preset><FIELDS><field sortDirection=\"Descending\">Artist</field><field>Nope</field><x>Mark</x>"
      u"<field sortDirection=\"descending\">Album</field></FIELDS>"
      u"<filter><group operation=\"AND\"><item fieldName=\"Year\" operation=\"&gt;\" Value=\"1970\" "
      u"ValueType=\"Int32\"/></group></filter></preset>"));
  doc->LoadFromStream(stream.get());
  Use({});
  Levels->LoadFromXML(doc->GetNode(0));
  // Only Artist and Album become levels: "Nope" names no field, and the x element adds none.
  ASSERT_EQ(Levels->GetFieldCount(), 2);
  EXPECT_EQ(Levels->GetField(1), P->Album);
  EXPECT_EQ(Levels->GetFieldSortDirection(0), sdDescending);
  // The direction's name is case-sensitive: "descending" in lower case is not recognised, and the
  // level stays ascending.
  EXPECT_EQ(Levels->GetFieldSortDirection(1), sdAscending);
  // An index past the last level is accepted as long as there are levels; with none, the same call
  // raises an error, as checked further down.
  EXPECT_EQ(Levels->GetSortDirection(5), sdAscending);
  EXPECT_EQ(Levels->GetSortDirection(0), sdDescending);
  EXPECT_EQ(Levels->GetFilter()->ToString(), u"(Year > \"1970\")");
  // The filter has one condition, so an empty field list is passed, and nothing depends on that.
  EXPECT_FALSE(Levels->DependsOnFields(Levels->GetFilter()->GetCount() ? TOwned<TZDLFields>(Create<TZDLFields>()).get() : nullptr));
  TOwned<TZDLFields> year(Create<TZDLFields>());
  year->Add(P->Year);
  // Year is used only by the filter, which does not count as a dependency; Album is a level and
  // does.
  EXPECT_FALSE(Levels->DependsOnFields(year.get()));
  year->Add(P->Album);
  EXPECT_TRUE(Levels->DependsOnFields(year.get()));
  EXPECT_EQ(Levels->GetAlphabeticIndexField(), P->Artist);
  EXPECT_FALSE(Levels->GetSortByValue(0));
  EXPECT_EQ(Captions(Tree.get()).front(), u"Zebra");  // descending, and the filter drops the unknown artists

  TOwned<TZCLXMLDocument> out(Create<TZCLXMLDocument>());
  Levels->SaveToXML(out->Add(u"preset"));
  TZDLGroupingTreeDataStandardProvider* copy = Create<TZDLGroupingTreeDataStandardProvider>(P.get());
  // Holds the reference that keeps the copy alive while it is used through the raw pointer.
  IPtr<IZDLGroupingTreeDataProvider> keep(copy);
  copy->LoadFromXML(out->GetNode(0));
  EXPECT_EQ(copy->GetFieldCount(), 2);
  EXPECT_EQ(copy->GetFilter()->ToString(), Levels->GetFilter()->ToString());

  // A snapshot keeps its levels when the original changes.
  IPtr<IZDLGroupingTreeDataProvider> snapshot = Levels->CreateSnapshot();
  Levels->ClearLevels();
  Levels->AddLevel(P->Size, sdAscending);
  EXPECT_EQ(snapshot->GetAlphabeticIndexField(), P->Artist);
  // Size is grouped by ranges and offers no alphabetic index. Its level sorts by value instead,
  // unlike the artist level above.
  EXPECT_EQ(Levels->GetAlphabeticIndexField(), nullptr);
  EXPECT_TRUE(Levels->GetSortByValue(0));
  EXPECT_FALSE(Levels->GetSortByValue(7));

  // Empty settings write nothing; an empty provider adds no condition.
  Levels->ClearLevels();
  Levels->GetFilter()->Clear();
  TOwned<TZCLXMLDocument> empty(Create<TZCLXMLDocument>());
  Levels->SaveToXML(empty->Add(u"preset"));
  EXPECT_EQ(empty->GetNode(0)->GetCount(), 0);
  EXPECT_TRUE(Levels->IsEmpty());
  EXPECT_EQ(ErrorOf([&] { Levels->GetSortDirection(0); }), u"Argument out of range");
  TOwned<TZDLFilter> target(Create<TZDLFilter>(P.get()));
  Levels->PrepareFilter(target.get(), {}, false);
  EXPECT_EQ(target->GetCount(), 0);
  Levels->GetFilter()->Add(P->Year, Variant(1), Null(), ffoEquals);
  Levels->PrepareFilter(target.get(), {}, false);
  // The call with an empty provider added nothing, so the target holds only this condition. It
  // arrives inside nested groups, which is why there are three pairs of brackets where the
  // provider's own filter shows one.
  EXPECT_EQ(target->ToString(), u"(((Year = \"1\")))");
}
