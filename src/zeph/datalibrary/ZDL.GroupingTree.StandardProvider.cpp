/*
 * Builds the child nodes of a grouping tree from field values of the data provider, and turns
 * chosen nodes back into filters. The standard provider keeps an ordered list of fields with their
 * sort directions, and a base filter. PopulateChildren picks the field for a node, enumerates its
 * values under the node's filter and passes them through TLevelValues to a field helper, which
 * adds the nodes. PrepareFilter goes the other way through the same helper classes. Both ways must
 * use the same day, since date nodes store only a range position.
 */
#include "zeph/datalibrary/ZDL.GroupingTree.StandardProvider.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/base/ZCL.Utils.Date.h"
#include "zcl/base/ZCL.Utils.Strings.h"

String ZDLCaptionMinutes = u"min";
String ZDLCaptionMonth = u"Month";
String ZDLCaptionToday = u"Today";
String ZDLCaptionWeek = u"Week";
String ZDLCaptionYesterday = u"Yerstarday";

namespace {
// Null before Initialize and after Finalize, when lookups fall back to the plain helper. It is
// read without a lock, also from pool tasks, so it must stay in place while nodes are loading.
TZCLClassMap<TClass>* GHelperClasses = nullptr;

// Only "/" ends a folder on Linux; a backslash is a name character, as the filters take it.
bool IsDelimiter(Char C) { return C == u'/'; }

TDateTime TodayOr(TDateTime Today) { return Today.Value != 0 ? Today : TDateTime(ZDLDayOf(Now())); }

// Offers a level's values to its helper. A text comes on many rows (an artist on each of its
// tracks), and offering it again only sets its node's caption once more: so each distinct text
// is offered at its first row, in order, and then again in the order of the rows where each text
// came last, which leaves every node as offering every row would. A value that is no text first
// offers the texts gathered so far; it and every later value are offered at once, as are all the
// values of helpers that group otherwise (ranges, folders).
class TLevelValues {
 public:
  explicit TLevelValues(TZDLGroupingTreeFieldHelper* AHelper)
      : FHelper(AHelper), FDirect(AHelper->ClassType() != TZDLGroupingTreeFieldHelper::StaticClass()) {}
  TLevelValues(const TLevelValues&) = delete;
  TLevelValues& operator=(const TLevelValues&) = delete;

  // For the texts A, B, A the last rows are 2 for A and 1 for B. Flush offers A, B and then, since
  // 2, 1 is not ascending, B, A, so A sets the final caption if both share a node. For A, A, B
  // they are 1 and 2, and one pass is enough.
  void Add(const Variant& Value) {
    if (FDirect || Value.VarType() != varUString) {
      if (!FDirect) {
        // Switched for good: gathering again after this value would offer later texts out of row
        // order.
        FDirect = true;
        Flush();
      }
      FHelper->AddValue(Value);
      return;
    }
    const String text = VarToStr(Value);
    const size_t hash = std::hash<StringView>()(text);
    // Keeps at least half of the slots free, so the probing below meets a free slot and ends. The
    // first call finds 0 >= 0 and makes 1024 slots; once 512 texts are held, the next call doubles
    // them.
    if (FTexts.size() * 2 >= FSlots.size()) Grow();
    const size_t mask = FSlots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      if (FSlots[slot] == 0) {
        FSlots[slot] = static_cast<Cardinal>(FTexts.size() + 1);
        FTexts.push_back({FPool.size(), text.size(), hash, FRow});
        FPool += text;
        break;
      }
      TText& known = FTexts[FSlots[slot] - 1];
      // Different texts can share a hash, so the text decides; the hash only spares most of the
      // comparisons.
      if (known.Hash == hash && TextOf(FPool, known) == StringView(text)) {
        known.Last = FRow;
        break;
      }
    }
    ++FRow;
  }

  // Offers the gathered texts; also after a failure, so that the nodes are those of the rows read.
  void Flush() {
    // Taken out first, so that a helper's failure leaves nothing to offer twice.
    std::vector<TText> texts;
    texts.swap(FTexts);
    String pool;
    pool.swap(FPool);
    FSlots.clear();
    for (const TText& text : texts) FHelper->AddValue(Variant(TextOf(pool, text)));
    const auto byLast = [](const TText& A, const TText& B) { return A.Last < B.Last; };
    if (!std::is_sorted(texts.begin(), texts.end(), byLast)) {
      std::sort(texts.begin(), texts.end(), byLast);
      for (const TText& text : texts) FHelper->AddValue(Variant(TextOf(pool, text)));
    }
  }

 private:
  // The texts lie end to end in one pool, found through an open-addressed table of positions:
  // a level of many values costs a few large allocations rather than two per value.
  struct TText {
    // Offsets rather than views, because FPool may move its characters when it grows.
    size_t Start, Length;  // in FPool
    size_t Hash;
    size_t Last;  // the row where the text came last
  };
  static StringView TextOf(const String& Pool, const TText& Text) { return StringView(Pool).substr(Text.Start, Text.Length); }
  void Grow() {
    // Starting at 1024 and doubling keeps the size a power of two, which the mask of size - 1
    // relies on.
    FSlots.assign(std::max<size_t>(1024, FSlots.size() * 2), 0);
    const size_t mask = FSlots.size() - 1;
    for (size_t i = 0; i < FTexts.size(); ++i) {
      size_t slot = FTexts[i].Hash & mask;
      while (FSlots[slot] != 0) slot = (slot + 1) & mask;
      FSlots[slot] = static_cast<Cardinal>(i + 1);
    }
  }
  TZDLGroupingTreeFieldHelper* FHelper;
  bool FDirect;
  String FPool;
  std::vector<TText> FTexts;     // in the order of their first rows
  std::vector<Cardinal> FSlots;  // position in FTexts + 1; 0: free
  size_t FRow = 0;
};
}  // namespace

// --- base helper ---------------------------------------------------------------------------------

TZDLGroupingTreeFieldHelper::TZDLGroupingTreeFieldHelper(TZDLField* AField, TZDLGroupingTreeNode* AParentNode,
                                                         TDateTime AToday)
    : FField(AField), FParentNode(AParentNode), FToday(AToday) {}

void TZDLGroupingTreeFieldHelper::AddValue(const Variant& AValue) {
  TZCLObjectListOf<TZDLGroupingTreeNode>* siblings = FParentNode->GetChildrenList();
  // AddChild can return a node that was already there. The list may not exist before the first
  // child, so a new node shows as a changed list pointer or a changed count.
  const Integer count = siblings ? siblings->GetCount() : 0;
  TZDLGroupingTreeNode* node = FParentNode->AddChild(FField, AValue, u'\\');
  String text = GetDisplayText(AValue);
  // A caption that is what the node's own value shows is not kept: the node shows its value
  // without it, and a large level would otherwise hold every text twice. A new node holds this
  // very value; the base helper shows values as the field does.
  const bool added = FParentNode->GetChildrenList() != siblings || siblings->GetCount() != count;
  // Limited to the base class itself: a ranged node holds its range position, which the field
  // would show as a bare number, so its caption must stay. An existing node may hold a value that
  // shows differently, hence the comparison of texts.
  if (ClassType() == TZDLGroupingTreeFieldHelper::StaticClass() && node->Value.Field == FField &&
      (added || text == FField->GetDisplayText(node->Value.Value)))
    text.clear();
  node->DisplayText = std::move(text);
  node->MayHaveChildren = HasNextLevel;
  node->Packed = true;
}

void TZDLGroupingTreeFieldHelper::BuildFilter(TZDLFieldFilterGroup* Filter, const Variant& AValue, bool) {
  Filter->Add(FField, AValue, Null(), ffoEquals);
}

String TZDLGroupingTreeFieldHelper::GetDisplayText(const Variant& AValue) { return FField->GetDisplayText(AValue); }

// --- ranged helpers ------------------------------------------------------------------------------

void TZDLGroupingTreeRangedFieldHelper::AddRange(const String& Caption, const Variant& Low, const Variant& High) {
  FRanges.push_back({Low, High, Caption});
}

const TZDLGroupingTreeRangedFieldHelper::TRange* TZDLGroupingTreeRangedFieldHelper::RangeOf(const Variant& Index) const {
  Integer index;
  try {
    index = Index.AsInteger();
  } catch (const Exception&) {
    return nullptr;
  }
  return index >= 0 && index < GetCount() ? &FRanges[static_cast<size_t>(index)] : nullptr;
}

// The first range that holds the value wins, Low included and High excluded, so the order of
// AddRange matters where ranges overlap. Among the durations, 600 fails the test below 600 and
// gets position 2, the range from 600 to 1800. A value outside the ranges, or one that cannot be
// compared, gets no node.
void TZDLGroupingTreeRangedFieldHelper::AddValue(const Variant& AValue) {
  for (size_t i = 0; i < FRanges.size(); ++i) {
    bool inside;
    try {
      inside = AValue >= FRanges[i].Low && AValue < FRanges[i].High;
    } catch (const EVariantError&) {
      return;
    }
    if (inside) {
      TZDLGroupingTreeFieldHelper::AddValue(Variant(static_cast<Integer>(i)));
      return;
    }
  }
}

// AValue is the position stored by AddValue, not a field value: for the durations, 1 becomes at
// least 60 and below 600.
void TZDLGroupingTreeRangedFieldHelper::BuildFilter(TZDLFieldFilterGroup* Filter, const Variant& AValue, bool) {
  const TRange* range = RangeOf(AValue);
  if (!range) return;
  TZDLFieldFilterGroup* group = Filter->AddGroup();
  group->SetOperation(fgoAND);
  group->Add(FField, range->Low, Null(), ffoGreaterThanOrEquals);
  group->Add(FField, range->High, Null(), ffoLessThan);
}

String TZDLGroupingTreeRangedFieldHelper::GetDisplayText(const Variant& AValue) {
  const TRange* range = RangeOf(AValue);
  return range ? range->Caption : String();
}

void TZDLGroupingTreeDurationFieldHelper::AfterConstruction() {
  TZDLGroupingTreeRangedFieldHelper::AfterConstruction();
  AddRange(u"   <  1 " + ZDLCaptionMinutes, Variant(0), Variant(60));
  AddRange(u" 1 - 10 " + ZDLCaptionMinutes, Variant(60), Variant(600));
  AddRange(u"10 - 30 " + ZDLCaptionMinutes, Variant(600), Variant(1800));
  AddRange(u"30 - 60 " + ZDLCaptionMinutes, Variant(1800), Variant(3600));
  AddRange(u"   > 60 " + ZDLCaptionMinutes, Variant(3600), Variant(2147483647));
}

void TZDLGroupingTreeFileSizeFieldHelper::AfterConstruction() {
  TZDLGroupingTreeRangedFieldHelper::AfterConstruction();
  const String mb = zcSizeUnitMB;
  AddRange(u"   <= 3 " + mb, Variant(0), Variant(3145728));
  AddRange(u" 3 - 10 " + mb, Variant(3145728), Variant(10485760));
  AddRange(u"10 - 50 " + mb, Variant(10485760), Variant(52428800));
  AddRange(u"50 - 100 " + mb, Variant(52428800), Variant(104857600));
  AddRange(u"   > 100 " + mb, Variant(104857600), Variant(static_cast<unsigned long long>(UINT64_MAX)));
}

// The ranges overlap, so the narrow ones go in first and yesterday is not taken by the week or the
// month. Positions shift with the day: on 15 March position 4 is February, on 15 April it is
// March. A stored position therefore needs the day it was made with.
void TZDLGroupingTreeDateTimeRangedFieldHelper::AfterConstruction() {
  TZDLGroupingTreeRangedFieldHelper::AfterConstruction();
  const TDateTime t = TodayOr(FToday);
  AddRange(ZDLCaptionToday, Variant(t.Value), Variant(t.Value + 1));
  AddRange(ZDLCaptionYesterday, Variant(t.Value - 1), Variant(t.Value));
  AddRange(ZDLCaptionWeek, Variant(TZCLDateUtils::StartOfTheWeek(t).Value), Variant(t.Value));
  TDateTime e = TZCLDateUtils::StartOfTheMonth(t);
  AddRange(ZDLCaptionMonth, Variant(e.Value), Variant(t.Value));
  const TDateTime y = TZCLDateUtils::StartOfTheYear(t);
  // Adds the earlier months of the year, newest first. On 15 March 2024 these are February and
  // January; December 2023 lies before the start of the year and ends the loop.
  for (;;) {
    const TDateTime m = TZCLDateUtils::IncMonth(e, -1);
    if (m.Value < y.Value) break;
    AddRange(FormatDateTime(u"yyyy mmm", m), Variant(m.Value), Variant(e.Value));
    e = m;
  }
  // Five whole years follow, each ending where the later one starts: in 2024 they are 2023 down to
  // 2019. The last range takes what lies before them, from day 0.
  TDateTime g = y;
  for (Integer i = 0; i < 5; ++i) {
    const TDateTime d = TZCLDateUtils::IncYear(g, -1);
    AddRange(FormatDateTime(u"yyyy", d), Variant(d.Value), Variant(g.Value));
    g = d;
  }
  AddRange(u"...", Variant(0.0), Variant(g.Value));
}

// --- file-name helper ----------------------------------------------------------------------------

TZDLGroupingTreeFileNameFieldHelper::TZDLGroupingTreeFileNameFieldHelper(TZDLField* AField,
                                                                         TZDLGroupingTreeNode* AParentNode,
                                                                         TDateTime AToday)
    : TZDLGroupingTreeFieldHelper(AField, AParentNode, AToday), FSeenFolders(Create<TZCLStringSet>(false)) {}

TZDLGroupingTreeFileNameFieldHelper::~TZDLGroupingTreeFileNameFieldHelper() { Free(FSeenFolders); }

// Each folder node holds the full path up to it and shows only its own segment. Under the root,
// /music/rock/a.mp3 gives the value /music with the caption music, and below it /music/rock with
// the caption rock. The file name gets no node.
void TZDLGroupingTreeFileNameFieldHelper::AddValue(const Variant& AValue) {
  const String text = VarToStr(AValue);
  const size_t p = text.find_last_of(u'/');
  const size_t folderLength = p == String::npos ? 0 : p + 1;
  if (!FSeenFolders->Include(text.data(), static_cast<Integer>(folderLength))) return;
  size_t start = 0;
  // A folder node's value is its path without the closing slash, so the scan starts at that slash:
  // below /music it begins at 6, skips the empty segment and continues at 7.
  if (!FParentNode->IsRoot()) start = VarToStr(FParentNode->Value.Value).size();
  TZDLGroupingTreeNode* node = FParentNode;
  size_t segmentStart = start;
  for (size_t i = start; i < folderLength; ++i) {
    const Char c = text[i];
    if (!IsDelimiter(c)) continue;
    if (i + 1 < text.size() && text[i + 1] == c) {
      ++i;  // a doubled delimiter, as at the start of a network path, belongs to the segment
      continue;
    }
    if (i > segmentStart) {
      node = node->AddChild(FField, Variant(text.substr(0, i)), c);
      node->DisplayText = text.substr(segmentStart, i - segmentStart);
      node->ValueIsFullPath = true;
    }
    segmentStart = i + 1;
  }
  node->MayHaveChildren = node->GetParent() == FParentNode;
  node->Packed = true;
}

// The closing slash keeps neighbours out: /music becomes /music/, which /musical/a.mp3 does not
// begin with. The second value hands ExcludeChildren to the condition as 1 or 0.
void TZDLGroupingTreeFileNameFieldHelper::BuildFilter(TZDLFieldFilterGroup* Filter, const Variant& AValue,
                                                      bool ExcludeChildren) {
  String path = VarToStr(AValue);
  const size_t p = path.find_last_of(u'/');
  if (p != String::npos && p + 1 != path.size()) path += path[p];
  Filter->Add(FField, Variant(path), Variant(static_cast<short>(ExcludeChildren ? 1 : 0)), ffoBeginsWith);
}

// --- registry ------------------------------------------------------------------------------------

void TZDLGroupingTreeFieldHelpers::Initialize() {
  if (GHelperClasses) return;
  GHelperClasses = Create<TZCLClassMap<TClass>>();
  GHelperClasses->Add(TZDLDateTimeField::StaticClass(), TZDLGroupingTreeDateTimeRangedFieldHelper::StaticClass());
  GHelperClasses->Add(TZDLDurationField::StaticClass(), TZDLGroupingTreeDurationFieldHelper::StaticClass());
  GHelperClasses->Add(TZDLFileSizeField::StaticClass(), TZDLGroupingTreeFileSizeFieldHelper::StaticClass());
  GHelperClasses->Add(TZDLFileNameField::StaticClass(), TZDLGroupingTreeFileNameFieldHelper::StaticClass());
}

void TZDLGroupingTreeFieldHelpers::Finalize() { FreeAndNil(GHelperClasses); }

TZDLGroupingTreeFieldHelperClass TZDLGroupingTreeFieldHelpers::GetHelperClass(TZDLField* Field) {
  TClass helper = nullptr;
  if (GHelperClasses && Field && GHelperClasses->TryGetValue(Field, helper) && helper) return helper;
  return TZDLGroupingTreeFieldHelper::StaticClass();
}

TZDLGroupingTreeFieldHelper* TZDLGroupingTreeFieldHelpers::CreateHelper(TZDLField* Field,
                                                                        TZDLGroupingTreeNode* ParentNode,
                                                                        TDateTime Today) {
  return GetHelperClass(Field)->Create<TZDLGroupingTreeFieldHelper>(Field, ParentNode, Today);
}

bool TZDLGroupingTreeFieldHelpers::IsRanged(TZDLField* Field) {
  return GetHelperClass(Field)->InheritsFrom(TZDLGroupingTreeRangedFieldHelper::StaticClass());
}

// The helper gets a null parent here, so neither its construction nor its BuildFilter may touch
// FParentNode. Today must be the day the tree was loaded with, or a date position would select
// another range.
void TZDLGroupingTreeFieldHelpers::BuildFilter(TZDLFieldFilterGroup* Filter, const TZDLGroupingTreeNodeValue& NodeValue,
                                               bool ExcludeChildren, TDateTime Today) {
  TObjectHolder<TZDLGroupingTreeFieldHelper> helper(CreateHelper(NodeValue.Field, nullptr, Today));
  helper->BuildFilter(Filter, NodeValue.Value, ExcludeChildren);
}

// --- standard provider ---------------------------------------------------------------------------

TZDLGroupingTreeDataStandardProvider::TZDLGroupingTreeDataStandardProvider(TZDLDataProvider* ADataProvider)
    : TZDLGroupingTreeCustomDataProvider(ADataProvider),
      FFilter(Create<TZDLFieldFilterGroup>(ADataProvider)),
      FFields(Create<TZDLFields>()) {
  FFields->SetOnNotify({this, &TZDLGroupingTreeDataStandardProvider::FieldsNotify});
  FFilter->OnChanged = {this, &TZDLGroupingTreeDataStandardProvider::FilterChanged};
}

TZDLGroupingTreeDataStandardProvider::~TZDLGroupingTreeDataStandardProvider() {
  // Detached before the objects are freed, so that their cleanup cannot notify a provider that is
  // being destroyed.
  FFilter->OnChanged = {};
  FFields->SetOnNotify({});
  Free(FFilter);
  Free(FFields);
}

void TZDLGroupingTreeDataStandardProvider::FieldsNotify(TObject*, TZDLField* const&, TCollectionNotification) {
  Changed();
}

// The direction goes in first: adding the field notifies, and a listener that asks for the new
// level's direction must already find it.
void TZDLGroupingTreeDataStandardProvider::AddLevel(TZDLField* Field, TZCLSortDirection Direction) {
  if (!Field) return;
  FSortDirections.push_back(Direction);
  FFields->Add(Field);
}

void TZDLGroupingTreeDataStandardProvider::ClearLevels() {
  FSortDirections.clear();
  while (FFields->GetCount() > 0) FFields->Delete(FFields->GetCount() - 1);
}

TZDLField* TZDLGroupingTreeDataStandardProvider::GetField(Integer Index) const {
  if (Index < 0 || Index >= FFields->GetCount()) throw EArgumentOutOfRangeException(u"Argument out of range");
  return FFields->GetItem(Index);
}

TZCLSortDirection TZDLGroupingTreeDataStandardProvider::GetFieldSortDirection(Integer Index) const {
  if (Index < 0 || Index >= FFields->GetCount()) throw EArgumentOutOfRangeException(u"Argument out of range");
  return FSortDirections[static_cast<size_t>(Index)];
}

bool TZDLGroupingTreeDataStandardProvider::DependsOnFields(const TZDLFields* AFields) {
  return AFields && FFields->ContainsAny(AFields);
}

TZDLField* TZDLGroupingTreeDataStandardProvider::GetAlphabeticIndexField() {
  if (FFields->GetCount() == 0) return nullptr;
  TZDLField* first = FFields->GetItem(0);
  return TZDLGroupingTreeFieldHelpers::IsRanged(first) ? nullptr : first;
}

// A file-name level can spread over many tree depths, so depths past the last field use its
// direction: with one level, depth 3 becomes min(3, 0) = 0. Without levels the index is -1 and the
// getter throws.
TZCLSortDirection TZDLGroupingTreeDataStandardProvider::GetSortDirection(Integer Level) {
  return GetFieldSortDirection(std::min(Level, GetFieldCount() - 1));
}

// Range nodes hold their position, so sorting by value keeps the order of AddRange, which sorting
// by caption would not.
bool TZDLGroupingTreeDataStandardProvider::GetSortByValue(Integer Level) {
  return Level >= 0 && Level < GetFieldCount() && TZDLGroupingTreeFieldHelpers::IsRanged(FFields->GetItem(Level));
}

bool TZDLGroupingTreeDataStandardProvider::IsEmpty() { return FFields->GetCount() == 0 && FFilter->IsEmpty(); }

// The copy has its own level list and filter, so later edits to the levels here do not reach it.
// The field objects are shared and must outlive it.
IPtr<IZDLGroupingTreeDataProvider> TZDLGroupingTreeDataStandardProvider::CreateSnapshot() {
  auto* copy = Create<TZDLGroupingTreeDataStandardProvider>(FDataProvider);
  IPtr<IZDLGroupingTreeDataProvider> result(copy);
  for (Integer i = 0; i < GetFieldCount(); ++i) copy->AddLevel(FFields->GetItem(i), FSortDirections[static_cast<size_t>(i)]);
  copy->FFilter->Assign(FFilter);
  return result;
}

void TZDLGroupingTreeDataStandardProvider::LoadFromXML(TZCLXMLNode* Node) {
  ClearLevels();
  FFilter->Clear();
  if (TZCLXMLNode* fields = Node->FindNode(u"fields")) {
    for (Integer i = 0; i < fields->GetCount(); ++i) {
      TZCLXMLNode* item = fields->GetNode(i);
      TZDLField* field = FDataProvider->FieldByName(item->GetNodeValue());
      // A field that the provider does not know or that cannot be grouped is left out, and the
      // levels after it move up.
      if (!field || !field->HasFlag(fflGroupable)) continue;
      String direction;
      AddLevel(field, item->GetAttributes()->TryGetValue(u"sortDirection", direction) ? SortDirectionFromText(direction)
                                                                                     : sdAscending);
    }
  }
  TZCLXMLNode* filter = Node->FindNode(u"filter");
  if (filter && filter->GetCount() > 0) FFilter->LoadFromXML(filter->GetNode(0));
}

// An empty part writes no node, and LoadFromXML takes a missing node as an empty part.
void TZDLGroupingTreeDataStandardProvider::SaveToXML(TZCLXMLNode* Node) {
  if (GetFieldCount() > 0) {
    TZCLXMLNode* fields = Node->Add(u"fields");
    for (Integer i = 0; i < GetFieldCount(); ++i) {
      TZCLXMLNode* item = fields->Add(u"field");
      item->SetNodeValue(FFields->GetItem(i)->GetName());
      item->GetAttributes()->AddString(u"sortDirection", String(SortDirectionText(FSortDirections[static_cast<size_t>(i)])));
    }
  }
  if (!FFilter->IsEmpty()) FFilter->SaveToXML(Node->Add(u"filter"));
}

void TZDLGroupingTreeDataStandardProvider::PrepareFilter(TZDLFieldFilterGroup* Target,
                                                         const TZDLGroupingTreeNodeValues& Values, bool ExcludeChildren) {
  if (FFilter->IsEmpty() && Values.Items.empty()) return;
  TZDLFieldFilterGroup* group = Target->AddGroup();
  group->SetOperation(fgoAND);
  // The provider's own filter gets a nested group, as it may carry another operation; assigned to
  // the outer group, it could replace the AND that joins it with the node values.
  if (!FFilter->IsEmpty()) group->AddGroup()->Assign(FFilter);
  for (const TZDLGroupingTreeNodeValue& value : Values.Items)
    TZDLGroupingTreeFieldHelpers::BuildFilter(group, value, ExcludeChildren, Values.Today);
}

void TZDLGroupingTreeDataStandardProvider::PopulateChildren(TZDLGroupingTreeNode* Node) {
  TZDLAdvancedFilter* filter = nullptr;
  TZDLGroupingTreeFieldHelper* helper = nullptr;
  // Nothing thrown in here leaves the method: a failed or canceled load keeps the nodes added so
  // far, and the caller is not told.
  try {
    TZDLCheckCanceled cancel;
    if (TZCLTaskDispatcher* pool = TaskDispatcherIfExists())
      if (TZCLTask* task = pool->GetCurrentTask()) cancel = [task] { return task->IsCanceled(); };
    // A folder node is split further by its own field, since one file-name level covers all folder
    // depths; other nodes move on to the next level. Past the last level GetField throws, and the
    // node gets no children.
    TZDLField* field = !Node->IsRoot() && Node->IsFolder() ? Node->Value.Field : GetField(Node->GetLevel() + 1);
    filter = Create<TZDLAdvancedFilter>(FDataProvider);
    helper = TZDLGroupingTreeFieldHelpers::CreateHelper(field, Node, Node->GetOwner()->GetLoadDay());
    // Must be set before the first value arrives, because AddValue copies it into the nodes. With
    // two levels it is true for index 0 and false for index 1.
    helper->HasNextLevel = FFields->IndexOf(field) < GetFieldCount() - 1;
    // Limits the enumeration to rows under this node; false keeps the rows of its subfolders, from
    // which the deeper folder nodes are made.
    Node->BuildFilter(filter, false);
    TLevelValues values(helper);
    try {
      FDataProvider->EnumValues(field, filter, cancel, [&values](const Variant& V) { values.Add(V); });
    } catch (...) {
      values.Flush();
      throw;
    }
    values.Flush();
  } catch (...) {
  }
  Free(helper);
  Free(filter);
}
