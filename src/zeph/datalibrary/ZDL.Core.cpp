/*
 * Runs filtered, sorted, grouped and limited queries over a provider's records and hands the rows
 * to results and tables. A request copies the caller's filter tree and works out which columns to
 * read; ExecuteRequest wraps the provider's selection in a forward-only direct result, and sorting
 * or grouping drains that into a cached result first. A row's value is found by the field's index
 * in its provider, which a reference-counted layout maps to a slot. Rows are read into plain
 * variant slots and can be handed out as compact copies whose texts are shared through their
 * layout.
 */
#include "zeph/datalibrary/ZDL.Core.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Threading.Sorting.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// In enumeration order.
constexpr StringView kAllOperationTexts[] = {u"=",  u"<>", u"BETWEEN",  u"<",      u"<=",   u">",
                                             u">=", u"CONTAINS", u"BEGINS", u"ENDS", u"LASTDAYS"};
// Indexed by the operation's value, so the entries and the enumeration must change together.
// LoadGroup matches stored text against these entries, which makes them part of the saved format.
constexpr StringView kGroupOperationTexts[] = {u"OR", u"AND", u"NOT OR", u"NOT AND"};
// Also both an index table and the stored form of a direction: SortDirectionFromText reads back
// what SaveToXML wrote from here.
constexpr StringView kDirectionTexts[] = {u"Default", u"Ascending", u"Descending"};


// Calls Proc for the value, or for each element of an array value until Proc answers True.
template <class F>
bool AnyValue(const Variant& Value, F&& Proc) {
  // A plain value gets one call and its answer is returned. An array with no elements makes no
  // call and answers False, so a row whose multi-valued field is empty fails the tests built on
  // this.
  if (!Value.IsArray()) return Proc(Value);
  const Integer high = VarArrayHighBound(Value, 1);
  // The bounds come from the array itself, so it need not start at 0.
  for (Integer i = VarArrayLowBound(Value, 1); i <= high; ++i)
    if (Proc(Value.GetElement(i))) return true;
  return false;
}

// The text a sort or grouping takes of a value: a multi-valued field's values each by TextOf,
// joined by ';' as the table shows them.
template <class F>
String JoinedText(const Variant& Value, F&& TextOf) {
  // A plain value is passed through TextOf with no separator added. An array holding Rock and Jazz
  // gives "Rock;Jazz", and an empty array gives an empty text.
  if (!Value.IsArray()) return TextOf(Value);
  String text;
  const Integer low = VarArrayLowBound(Value, 1), high = VarArrayHighBound(Value, 1);
  for (Integer i = low; i <= high; ++i) {
    // Tested against the low bound, not against the text built so far, so an empty first element
    // still gets its separator: "" and "Jazz" give ";Jazz".
    if (i > low) text += u';';
    text += TextOf(Value.GetElement(i));
  }
  return text;
}

String SortText(const Variant& Value) {
  return JoinedText(Value, [](const Variant& V) { return VarToStr(V); });
}

// The folder part of a file name: up to its last '/' ('\' and ':' are name characters on Linux).
StringView FolderOf(StringView Text) {
  // The slash stays in the result: "/music/a/b.mp3" gives "/music/a/". A name without a slash has
  // an empty folder. The view points into Text, so it must not outlive it.
  const size_t p = Text.find_last_of(u'/');
  return p == StringView::npos ? StringView() : Text.substr(0, p + 1);
}

// Forgiving on purpose of its use for limit and start: a missing attribute, a negative number and
// a text that raises on conversion each give 0, which both settings take as "not set".
Integer ReadIntegerAttribute(TZCLXMLNode* Node, StringView Name) {
  try {
    return std::max(0, Node->GetAttributes()->GetValueAsInteger(Name, 0));
  } catch (const Exception&) {
    return 0;
  }
}
// Carries the start of the next page between two calls of Fetch. It is stored in the table's State
// behind a plain interface, and the next Fetch recognises it by asking for
// IZDLDataTableContinuation.
class TZDLDataTableContinuation : public TZCLInterfacedObject, public IZDLDataTableContinuation {
  ZCL_CLASS(TZDLDataTableContinuation, TZCLInterfacedObject)
  RTL_INTERFACES(TZCLInterfacedObject, IZDLDataTableContinuation)
 public:
  explicit TZDLDataTableContinuation(Cardinal ANextStart) : FNextStart(ANextStart) {}
  Cardinal GetNextStart() override { return FNextStart; }

 private:
  Cardinal FNextStart;
};
}  // namespace

// Drops the time of day: 45000.75 gives 45000. floor rounds down, whereas the cast alone would
// move negative values toward zero.
Integer ZDLDayOf(TDateTime Value) { return static_cast<Integer>(std::floor(Value.Value)); }

String FieldFilterOperationText(TZDLFieldFilterOperation Operation) {
  // An operation past the end of the enumeration is clamped to the last entry, so the table is not
  // read out of bounds.
  return String(kAllOperationTexts[std::min<Byte>(Operation, ffoLastDays)]);
}

String FieldFilterGroupOperationText(TZDLFieldFilterGroupOperation Operation) {
  return String(kGroupOperationTexts[std::min<Byte>(Operation, fgoNOTAND)]);
}

const StringView& SortDirectionText(TZCLSortDirection Direction) {
  return kDirectionTexts[std::min<Byte>(Direction, sdDescending)];
}

// The match is exact. A text that equals no entry gives ascending, not sdDefault, since Add of the
// sort list drops items with sdDefault.
TZCLSortDirection SortDirectionFromText(StringView Text) {
  for (Byte i = 0; i <= sdDescending; ++i)
    if (Text == kDirectionTexts[i]) return static_cast<TZCLSortDirection>(i);
  return sdAscending;
}

// --- value lists -----------------------------------------------------------------------------

TZCLListOf<Integer>* TZDLValues::ToIntegerList() const {
  // The new list belongs to the caller; AddValues puts it into a holder. Its order is that of the
  // values, so a caller that needs runs must sort it.
  auto* list = Create<TZCLListOf<Integer>>();
  list->SetCapacity(GetCount());
  for (const Variant& value : *this) list->Add(value.AsInteger());
  return list;
}

// Binary search over values kept in comparer order. On success Index is the first of the equal
// values; on failure it is the place where Value has to be inserted to keep the order. AddValue
// and IndexOf both rest on this, so anything put in by another way must respect the order.
bool TZDLUniqueValues::Find(const Variant& Value, Integer& Index) const {
  IComparer<Variant>& cmp = *GetComparer();
  Integer low = 0, high = GetCount() - 1;
  while (low <= high) {
    const Integer mid = (low + high) / 2;
    const Integer c = cmp.Compare(GetItem(mid), Value);
    if (c < 0) {
      low = mid + 1;
    } else if (c > 0) {
      high = mid - 1;
    } else {
      // The search may land anywhere in a stretch of equal values, so it walks back to the first
      // one.
      Index = mid;
      while (Index > 0 && cmp.Compare(GetItem(Index - 1), Value) == 0) --Index;
      return true;
    }
  }
  // low has passed high here, and low is the first position whose value is greater than Value, or
  // the count when there is none. With 10, 20, 30 and Value 25 this is 2.
  Index = low;
  return false;
}

void TZDLUniqueValues::AddValue(const Variant& Value) {
  Integer index;
  // A value that is already there is dropped silently; otherwise it goes to the place Find worked
  // out.
  if (!Find(Value, index)) Insert(index, Value);
}

// Values are distinct, so either end finds the same one.
Integer TZDLUniqueValues::IndexOf(const Variant& Value, bool /*FromEnd*/) const {
  Integer index;
  return Find(Value, index) ? index : -1;
}

// --- sort-by list ----------------------------------------------------------------------------

void TZDLSortByList::Changed() {
  if (OnChanged) OnChanged(this);
}

void TZDLSortByList::Add(TZDLField* Field, TZCLSortDirection Direction) {
  // A field can appear once only, and its first entry wins: adding it again with another direction
  // changes nothing. A nil field is ignored too, which lets LoadItem pass on the result of a name
  // lookup without testing it.
  if (!Field || Direction == sdDefault || Contains(Field)) return;
  FItems.push_back({Field, Direction});
  Changed();
}

// Assigning a list to itself must stop here, because the items are cleared before the source is
// read.
void TZDLSortByList::Assign(const TZDLSortByList* Source) {
  if (!Source || Source == this) return;
  FItems.clear();
  FItems.reserve(Source->FItems.size());
  // Each Add that takes an item reports a change of its own. The call of Changed after the loop
  // covers an empty source, where no Add would report that the old items are gone.
  for (const TItem& item : Source->FItems) Add(item.Field, item.Direction);
  Changed();
}

void TZDLSortByList::Clear() {
  // An already empty list reports no change.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

bool TZDLSortByList::Contains(TZDLField* Field) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const TItem& item) { return item.Field == Field; });
}

void TZDLSortByList::PopulateUsedFields(TZDLFields* Fields) const {
  for (const TItem& item : FItems) Fields->Add(item.Field);
}

// Replaces the list. Nodes whose field the provider does not find leave no item, so the result may
// be shorter than Nodes. The final Changed reports the replacement even when nothing was added.
void TZDLSortByList::LoadFromXML(const std::vector<TZCLXMLNode*>& Nodes, TZDLDataProvider* Provider) {
  FItems.clear();
  FItems.reserve(Nodes.size());
  for (TZCLXMLNode* node : Nodes) LoadItem(node, Provider);
  Changed();
}

void TZDLSortByList::LoadItem(TZCLXMLNode* Node, TZDLDataProvider* Provider) {
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  String direction;
  // A missing direction means ascending, the same answer an unknown text gets.
  const TZCLSortDirection value =
      attributes->TryGetValue(u"sortDirection", direction) ? SortDirectionFromText(direction) : sdAscending;
  // A stored field may no longer exist in this provider; Add ignores the nil that the lookup then
  // gives.
  Add(Provider->FieldByName(attributes->GetValue(u"sortBy")), value);
}

void TZDLSortByList::SaveToXML(TZCLXMLNode* Node) const {
  for (const TItem& item : FItems) {
    TZCLXMLNode* child = Node->Add(u"item");
    child->GetAttributes()->AddString(u"sortBy", item.Field->GetName());
    child->GetAttributes()->AddString(u"sortDirection", String(SortDirectionText(item.Direction)));
  }
}

// --- data selection --------------------------------------------------------------------------

TZDLDataSelection::TZDLDataSelection() = default;

TZCLStringSharedTable* TZDLDataSelection::GetSharedStrings() const {
  // Made on first use, so a selection whose multi-valued columns are not read has no table. It
  // lives until the selection is destroyed.
  if (!FSharedStrings) FSharedStrings = Create<TZCLStringSharedTable>();
  return FSharedStrings;
}

TZDLDataSelection::~TZDLDataSelection() { Free(FSharedStrings); }

// The buffer and length start as nil and 0, so a selection that sets neither yields an empty text.
String TZDLDataSelection::GetString(Integer Column) {
  const Char* buffer = nullptr;
  Integer length = 0;
  GetStringBuffer(Column, buffer, length);
  // Every row value owns its text, so interning would add a copy per distinct text and save
  // nothing: the run is copied once, straight into the value.
  return String(buffer, static_cast<size_t>(length));
}

// Splits a ';' separated column into an array of texts. Without a separator the result is a plain
// text, not an array of one, which is why readers of row values go through AnyValue or JoinedText.
// Unlike GetString the pieces go through the shared table, since the same few texts tend to come
// back in such columns.
Variant TZDLDataSelection::GetValues(Integer Column) {
  const Char* buffer = nullptr;
  Integer length = 0;
  GetStringBuffer(Column, buffer, length);
  const Integer separators = static_cast<Integer>(std::count(buffer, buffer + length, u';'));
  TZCLStringSharedTable* shared = GetSharedStrings();
  if (separators == 0) return Variant(shared->Share(buffer, length));
  // One element more than there are separators: "a;b;c" has 2 and gets the bounds 0 to 2.
  Variant result = VarArrayCreate({0, separators}, varVariant);
  Integer index = 0, start = 0;
  for (Integer i = 0; i < length; ++i)
    if (buffer[i] == u';') {
      // The piece runs from start up to the separator and may be empty: "a;;b" gives an empty text
      // in the middle.
      result.SetElement(index++, Variant(shared->Share(buffer + start, i - start)));
      start = i + 1;
    }
  // The text after the last separator. When nothing follows it, as in "a;", the last element stays
  // as VarArrayCreate made it.
  if (start < length) result.SetElement(index, Variant(shared->Share(buffer + start, length - start)));
  return result;
}

// --- filter nodes ----------------------------------------------------------------------------

String TZDLCustomFieldFilter::ToString() const {
  String builder;
  builder.reserve(128);
  WriteText(builder);
  return builder;
}

void TZDLCustomFieldFilter::LoadFromXML(TZCLXMLNode* Node) {
  // Clear and the many setters called by Load fall into one update. Clear comes first because Load
  // adds to what is there. The update is closed on failure as well, or the filter would stay in
  // its updating state after an unknown field name raised.
  BeginUpdate();
  try {
    Clear();
    Load(Node);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZDLCustomFieldFilter::SaveToXML(TZCLXMLNode* Node) {
  BeginUpdate();
  try {
    Save(Node);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZDLCustomFieldFilter::DoChanged(TZCLPersistentChanges) {
  // A parent group puts its own handler into OnChanged in AddChild, which is how it hears about
  // changes in its children.
  if (OnChanged) OnChanged(this);
}

// TZDLFieldFilter

void TZDLFieldFilter::SetField(TZDLField* Value) {
  FField = Value;
  // The flags that Derive computes depend on the field, the operation and both values, so each
  // setter runs it before reporting the change.
  Derive();
  Changed(1);
}

void TZDLFieldFilter::SetOperation(TZDLFieldFilterOperation Value) {
  FOperation = Value;
  Derive();
  Changed(1);
}

// Value is a plain member and assigning it does not run Derive. Code that sets both values
// therefore assigns Value first and calls this last, as DoAssign, Load and Add do.
void TZDLFieldFilter::SetValue2(const Variant& AValue) {
  FValue2 = AValue;
  Derive();
  Changed(1);
}

// Works out once what MatchValue would otherwise have to decide for each row and value. A filter
// without a field is treated as an integer one; Match lets such a filter pass before the flags
// matter.
void TZDLFieldFilter::Derive() {
  const TZDLFieldValueKind kind = FField ? FField->GetValueKind() : fvkInteger;
  // Relies on the enumeration placing the number kinds up to fvkFloat. Searches draws the line at
  // the same place.
  FNumeric = kind <= fvkFloat;
  // An indexed text field given a text to compare with is tested by what the field displays, not
  // by the stored value. With a number as Value, the stored value is compared directly.
  FCompareDisplayTexts = kind == fvkIndexedString && VarIsStr(Value);
  bool folderOnly = false;
  // For a "begins with" test on a file name, Value2 is no upper bound but a switch: a number other
  // than 0 asks for files directly in the folder, without its subfolders.
  if (kind == fvkFileName && FOperation == ffoBeginsWith && VarIsNumeric(FValue2)) {
    try {
      folderOnly = FValue2.AsDouble() != 0;
    } catch (const Exception&) {
    }
  }
  FFolderOnly = folderOnly;
  FFileName = kind == fvkFileName;
}

void TZDLFieldFilter::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZDLFieldFilter*>(Source);
  // A source of another class changes nothing here.
  if (!source) return;
  SetField(source->FField);
  SetOperation(source->FOperation);
  // Between the other setters on purpose: SetValue2 afterwards derives the flags from the new
  // Value.
  Value = source->Value;
  SetValue2(source->FValue2);
}

TZDLCustomFieldFilter* TZDLFieldFilter::CreateSame(TZDLDataProvider* AProvider) const {
  return Create<TZDLFieldFilter>(AProvider);
}

void TZDLFieldFilter::PopulateUsedFields(TZDLFields* Fields) const {
  if (FField) Fields->Add(FField);
}

// Writes for example: Year BETWEEN "1990","1999". The second value appears only for the two
// operations that use it, and only when it is set.
void TZDLFieldFilter::WriteText(String& Builder) const {
  if (!FField) return;
  Builder += FField->GetName();
  Builder += u' ';
  Builder += FieldFilterOperationText(FOperation);
  Builder += u" \"";
  Builder += VarToStr(Value);
  Builder += u'"';
  if ((FOperation == ffoBetween || FOperation == ffoBeginsWith) && !FValue2.IsNull()) {
    Builder += u",\"";
    Builder += VarToStr(FValue2);
    Builder += u'"';
  }
}

void TZDLFieldFilter::Save(TZCLXMLNode* Node) {
  if (!FField) return;  // left by a failed load: nothing to name
  TZCLXMLNode* item = Node->Add(u"item");
  TZCLXMLAttributes* attributes = item->GetAttributes();
  attributes->AddString(u"fieldName", FField->GetName());
  attributes->AddString(u"operation", FieldFilterOperationText(FOperation));
  attributes->SetValueAsVariant(u"Value", Value);
  // Left out when Null, so that Load gets whatever the attributes answer for a missing Value2.
  if (!FValue2.IsNull()) attributes->SetValueAsVariant(u"Value2", FValue2);
}

void TZDLFieldFilter::Load(TZCLXMLNode* Node) {
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  const String name = attributes->GetValue(u"fieldName");
  // Without a provider no name can be resolved, so that case ends in the same exception as an
  // unknown name.
  TZDLField* field = FProvider ? FProvider->FieldByName(name) : nullptr;
  if (!field) throw EInvalidOperation(Format(u"The %s field was not found in DataProvider", {name}));
  const String operation = attributes->GetValue(u"operation");
  // An operation text that matches no entry is read as equality.
  TZDLFieldFilterOperation op = ffoEquals;
  for (Byte i = 0; i <= ffoLastDays; ++i)
    if (operation == kAllOperationTexts[i]) op = static_cast<TZDLFieldFilterOperation>(i);
  SetField(field);
  SetOperation(op);
  Value = attributes->GetValueAsVariant(u"Value");
  SetValue2(attributes->GetValueAsVariant(u"Value2"));
}

// A multi-valued field passes as soon as one of its values does. This holds for each operation:
// values 1 and 2 pass "<> 1" because of the 2.
bool TZDLFieldFilter::Match(TZDLDataTableRow* Row, Integer Today) {
  if (!FField) return true;
  const Variant& value = Row->Values[static_cast<size_t>(FField->GetIndex())];
  return AnyValue(value, [&](const Variant& X) { return MatchValue(X, Today); });
}

namespace {
// Both lie outside -1 to 1, so they cannot be mistaken for an order.
constexpr int kUnordered = 2, kNotPlain = 3;

// The last branch is reached only when one side is NaN, which is neither less than, greater than
// nor equal to anything.
inline int RelateDoubles(double A, double B) { return A < B ? -1 : A > B ? 1 : A == B ? 0 : kUnordered; }

// VarCompareValue of two plain numbers (Integer, Int64 or Double), which a filter over a large
// table asks once per row and value: -1, 0, 1, kUnordered (NaN), or kNotPlain for other kinds.
inline int RelateNumbers(const Variant& A, const Variant& B) {
  const TVarType ta = A.VarType(), tb = B.VarType();
  const bool intA = ta == varInteger || ta == varInt64, intB = tb == varInteger || tb == varInt64;
  // Two whole numbers are compared as Int64, because large values lose digits as doubles:
  // 9007199254740993 would become equal to 9007199254740992.
  if (intA && intB) {
    const Int64 a = A.AsInt64(), b = B.AsInt64();
    return a < b ? -1 : a > b ? 1 : 0;
  }
  // Text, dates, Null and the rest go back to the caller, which has to use the variant comparison
  // with its conversions and exceptions.
  if ((!intA && ta != varDouble) || (!intB && tb != varDouble)) return kNotPlain;
  return RelateDoubles(A.AsDouble(), B.AsDouble());
}

// A >= B (Lower) or A <= B as the variant operators answer, False where they raise.
inline bool InRange(const Variant& A, const Variant& B, bool Lower) {
  const int r = RelateNumbers(A, B);
  // kUnordered equals neither 0 nor the wanted sign, so NaN lies in no range.
  if (r != kNotPlain) return r == 0 || r == (Lower ? 1 : -1);
  try {
    return Lower ? A >= B : A <= B;
  } catch (const EVariantError&) {
    return false;
  }
}
}  // namespace

// Tests one single value; Match has already taken arrays apart. Numbers are first tried on a short
// path that makes no variant and converts nothing, and what that path cannot decide falls through
// to the general comparison below. Today is a day number, used by ffoLastDays only.
bool TZDLFieldFilter::MatchValue(const Variant& X, Integer Today) {
  if (FNumeric && !FCompareDisplayTexts) {
    // The common numeric tests without a copy of the value.
    if (FOperation == ffoBetween) return InRange(X, Value, true) && InRange(X, FValue2, false);
    // The comparison depends on enumeration order: operations up to ffoGreaterThanOrEquals are
    // relations. ffoBetween lies among them but has returned above.
    const int r = FOperation <= ffoGreaterThanOrEquals ? RelateNumbers(X, Value) : kNotPlain;
    if (r != kNotPlain) {
      // NaN satisfies none of the relations except "not equal".
      if (r == kUnordered) return FOperation == ffoNotEquals;
      switch (FOperation) {
        case ffoEquals: return r == 0;
        case ffoNotEquals: return r != 0;
        case ffoLessThan: return r < 0;
        case ffoLessThanOrEquals: return r <= 0;
        case ffoGreaterThan: return r > 0;
        default: return r >= 0;
      }
    }
  }
  // The display text has to live in a variable of its own, since x is only a reference to it. In
  // the other case x refers to the value itself and nothing is copied.
  const Variant text = FCompareDisplayTexts ? Variant(FField->GetDisplayText(X)) : Variant();
  const Variant& x = FCompareDisplayTexts ? text : X;
  switch (FOperation) {
    case ffoEquals:
    case ffoNotEquals:
    case ffoLessThan:
    case ffoLessThanOrEquals:
    case ffoGreaterThan:
    case ffoGreaterThanOrEquals: {
      Integer c;
      if (FNumeric) {
        TVariantRelationship r;
        try {
          // Raises when the two kinds cannot be compared, for instance a text that is no number.
          // Such a pair counts as not equal instead of stopping the whole query.
          r = VarCompareValue(x, Value);
        } catch (const EVariantError&) {
          r = vrNotEqual;
        }
        // Covers unordered and incomparable values alike: there is no sign to go by, so only
        // ffoNotEquals can be true.
        if (r == vrNotEqual) return FOperation == ffoNotEquals;
        c = r == vrEqual ? 0 : r == vrLessThan ? -1 : 1;
      } else {
        // The logical text comparison gives a sign, so the relations are decided just as for
        // numbers. Sort compares its texts with the buffer form of the same comparison.
        c = zcLogicalCompare(VarToStr(x), VarToStr(Value), true);
      }
      switch (FOperation) {
        case ffoEquals: return c == 0;
        case ffoNotEquals: return c != 0;
        case ffoLessThan: return c < 0;
        case ffoLessThanOrEquals: return c <= 0;
        case ffoGreaterThan: return c > 0;
        default: return c >= 0;
      }
    }
    case ffoBetween:
      if (FNumeric) {
        try {
          // Reached only when display texts are compared, since the other numeric ranges were
          // answered by InRange. Both ends belong to the range.
          return x >= Value && x <= FValue2;
        } catch (const EVariantError&) {
          return false;
        }
      } else {
        const String s = VarToStr(x);
        return zcLogicalCompare(s, VarToStr(Value), true) >= 0 && zcLogicalCompare(s, VarToStr(FValue2), true) <= 0;
      }
    // The filter's value is the first argument here, while the tests for the beginning and end of
    // a text take the field's text first.
    case ffoContains: return zcContains(VarToStr(Value), VarToStr(x), true);
    case ffoBeginsWith: {
      const String s = VarToStr(x), prefix = VarToStr(Value);
      if (FFolderOnly) {
        const StringView folder = FolderOf(s);
        // The whole folder must be equal, including its last slash. For "/music/a/b.mp3" the value
        // "/music/a/" passes, while "/music/" does not, though the name begins with it.
        return folder == StringView(prefix);
      }
      // File names pass the opposite flag from other texts.
      return zcBeginsWith(s, prefix, !FFileName);
    }
    case ffoEndsWith: return zcEndsWith(VarToStr(x), VarToStr(Value), true);
    case ffoLastDays:
      try {
        // A lower bound only: with Today 45000 and Value 7 each x from 44993 on passes, later days
        // included. A Value that cannot be subtracted makes the test False.
        return x >= Variant(Today) - Value;
      } catch (const EVariantError&) {
        return false;
      }
  }
  return false;
}

// TZDLFieldFilterByArray

TZDLFieldFilterByArray::TZDLFieldFilterByArray(TZDLDataProvider* AProvider, TZDLField* AField)
    : TZDLCustomFieldFilter(AProvider), FField(AField), FValues(Create<TZDLUniqueValues>()) {
  // Changes to the list itself, made through GetValues, also have to reach the filter's listeners.
  FValues->SetOnNotify({this, &TZDLFieldFilterByArray::ValuesNotify});
}

TZDLFieldFilterByArray::~TZDLFieldFilterByArray() {
  // Unhooked first, so that freeing the list cannot call back into a filter that is being
  // destroyed.
  FValues->SetOnNotify({});
  Free(FValues);
}

void TZDLFieldFilterByArray::SetField(TZDLField* Value) {
  if (FField == Value) return;
  FField = Value;
  Changed(1);
}

void TZDLFieldFilterByArray::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZDLFieldFilterByArray*>(Source);
  if (!source) return;
  SetField(source->FField);
  FValues->Clear();
  FValues->SetCapacity(source->FValues->GetCount());
  // Add appends without a search. The source's list is ordered and free of duplicates, so copying
  // it front to back keeps the order Find depends on.
  for (const Variant& value : *source->FValues) FValues->Add(value);  // already in order
}

TZDLCustomFieldFilter* TZDLFieldFilterByArray::CreateSame(TZDLDataProvider* AProvider) const {
  return Create<TZDLFieldFilterByArray>(AProvider);
}

void TZDLFieldFilterByArray::PopulateUsedFields(TZDLFields* Fields) const {
  if (FField) Fields->Add(FField);
}

void TZDLFieldFilterByArray::WriteText(String& Builder) const {
  if (!FField) return;
  Builder += FField->GetName();
  Builder += u" IN ARRAY(...)";
}

// This filter has no XML form, so a tree that holds one cannot be saved either: Save of the group
// reaches this node and raises.
void TZDLFieldFilterByArray::Load(TZCLXMLNode*) { throw ENotSupportedException(ClassName() + u".Load"); }

void TZDLFieldFilterByArray::Save(TZCLXMLNode*) { throw ENotSupportedException(ClassName() + u".Save"); }

bool TZDLFieldFilterByArray::Match(TZDLDataTableRow* Row, Integer) {
  if (!FField) return true;
  // IndexOf is a binary search, so testing against a long list stays cheap: about 10 comparisons
  // for 1000 values.
  return AnyValue(Row->Values[static_cast<size_t>(FField->GetIndex())],
                  [&](const Variant& X) { return FValues->IndexOf(X) >= 0; });
}

// TZDLFieldFilterGroup

TZDLFieldFilterGroup::~TZDLFieldFilterGroup() { FreeItems(); }

// The list is emptied before the first child is freed, so nothing that runs meanwhile can see a
// freed child in FItems. Each child loses its handler first for the same reason. No change is
// reported; that is left to the caller.
void TZDLFieldFilterGroup::FreeItems() {
  std::vector<TZDLCustomFieldFilter*> items;
  items.swap(FItems);
  for (TZDLCustomFieldFilter* item : items) {
    item->OnChanged = {};
    Free(item);
  }
}

template <class T>
T* TZDLFieldFilterGroup::AddChild(T* Child) {
  // The handler is set before the child joins the list. Reporting the change is up to the caller,
  // because DoAssign adds many children and reports once.
  Child->OnChanged = {this, &TZDLFieldFilterGroup::ChildChanged};
  FItems.push_back(Child);
  return Child;
}

void TZDLFieldFilterGroup::Clear() {
  FreeItems();
  Changed(1);
}

void TZDLFieldFilterGroup::SetOperation(TZDLFieldFilterGroupOperation Value) {
  if (FOperation == Value) return;
  FOperation = Value;
  Changed(1);
}

// The child starts without a field, and Match of such a filter passes each row until a field is
// set.
TZDLFieldFilter* TZDLFieldFilterGroup::Add() {
  TZDLFieldFilter* child = AddChild(Create<TZDLFieldFilter>(FProvider));
  Changed(1);
  return child;
}

TZDLFieldFilter* TZDLFieldFilterGroup::Add(TZDLField* Field, TZDLFieldFilterOperation Operation) {
  // Groups the reports of the three steps, as the child's setters each raise a change that comes
  // back to this group.
  BeginUpdate();
  TZDLFieldFilter* child = Add();
  child->SetField(Field);
  child->SetOperation(Operation);
  EndUpdate();
  return child;
}

TZDLFieldFilter* TZDLFieldFilterGroup::Add(TZDLField* Field, const Variant& Value, const Variant& Value2,
                                           TZDLFieldFilterOperation Operation) {
  BeginUpdate();
  TZDLFieldFilter* child = Add(Field, Operation);
  // Must precede SetValue2, which derives the flags from Value.
  child->Value = Value;
  child->SetValue2(Value2);
  EndUpdate();
  return child;
}

TZDLFieldFilterByArray* TZDLFieldFilterGroup::AddArray(TZDLField* Field, const TZDLValues* Values) {
  BeginUpdate();
  TZDLFieldFilterByArray* child = AddChild(Create<TZDLFieldFilterByArray>(FProvider, Field));
  // AddValue sorts the values in and drops duplicates, so the source may be in any order. Without
  // Values the list starts empty, and an array filter with an empty list matches no row.
  if (Values)
    for (const Variant& value : *Values) child->GetValues()->AddValue(value);
  Changed(1);
  EndUpdate();
  return child;
}

TZDLFieldFilterGroup* TZDLFieldFilterGroup::AddGroup() {
  BeginUpdate();
  TZDLFieldFilterGroup* child = AddChild(Create<TZDLFieldFilterGroup>(FProvider));
  Changed(1);
  EndUpdate();
  return child;
}

// The child is freed here, so the pointer is dead for the caller afterwards. A filter that is not
// a direct child is left alone and not freed.
void TZDLFieldFilterGroup::Remove(TZDLCustomFieldFilter* Child) {
  auto it = std::find(FItems.begin(), FItems.end(), Child);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Child->OnChanged = {};
  Free(Child);
  Changed(1);
}

// Replaces the group's content with conditions meaning "Field is one of Values", joined by OR.
// Whole numbers are packed into ranges, which are cheaper than a long list: 1, 2, 3, 7, 9, 10
// becomes BETWEEN 1 and 3, BETWEEN 9 and 10, and the lone 7.
void TZDLFieldFilterGroup::AddValues(const TZDLValues* Values, TZDLField* Field) {
  const TZDLFieldValueKind kind = Field->GetValueKind();
  BeginUpdate();
  try {
    Clear();
    SetOperation(fgoOR);
    // Only these two kinds are stored as whole numbers that can form ranges; other kinds take the
    // list as it is.
    if (kind != fvkInteger && kind != fvkIndexedString) {
      AddArray(Field, Values);
    } else {
      TObjectHolder<TZCLListOf<Integer>> ints(Values->ToIntegerList());
      // Runs are found by comparing neighbours, so the numbers must be in order.
      ints->Sort();
      const Integer count = ints->GetCount();
      TZDLFieldFilterByArray* single = nullptr;
      Integer runStart = 0;
      for (Integer i = 0; i < count; ++i) {
        // The run goes on while the next number is one higher. The sum is made in Int64 because
        // adding 1 to the largest Integer would overflow. A duplicate ends the run, which does no
        // harm: the repeated number is only covered twice or dropped by AddValue.
        if (i + 1 < count && static_cast<Int64>((*ints)[i + 1]) == static_cast<Int64>((*ints)[i]) + 1) continue;
        // A run of one number. Such numbers are gathered in one array filter, made when the first
        // of them turns up.
        if (runStart == i) {
          if (!single) {
            single = AddArray(Field);
            single->GetValues()->SetCapacity((count - runStart) / 2);
          }
          single->GetValues()->AddValue(Variant((*ints)[i]));
        } else {
          Add(Field, Variant((*ints)[runStart]), Variant((*ints)[i]), ffoBetween);
        }
        runStart = i + 1;
      }
      if (single && single->GetValues()->GetCount() == 1) {
        // The value is copied before Remove frees the filter that holds it. An array filter with
        // one value is replaced by a plain equality test, which can use the short numeric path of
        // MatchValue.
        const Variant value = single->GetValues()->GetItem(0);
        Remove(single);
        Add(Field, value, Null(), ffoEquals);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Simplifies the tree after it has been copied into a request: subgroups first, then empty
// children are dropped, and finally a single remaining subgroup is merged into this group. The
// order matters, because a subgroup may become empty or mergeable only through its own Pack.
void TZDLFieldFilterGroup::Pack() {
  BeginUpdate();
  // Both loops run from the end, so that erasing an item does not shift those still to be visited.
  for (size_t i = FItems.size(); i-- > 0;)
    if (auto* group = dynamic_cast<TZDLFieldFilterGroup*>(FItems[i])) group->Pack();
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i]->IsEmpty()) {
      TZDLCustomFieldFilter* child = FItems[i];
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      child->OnChanged = {};
      Free(child);
    }
  // True only if this object's class is the child's class or derives from it. A filter holding one
  // group is merged, whereas a group holding one plain condition stays as it is.
  if (FItems.size() == 1 && InheritsFrom(FItems[0]->ClassType())) {
    TZDLCustomFieldFilter* child = FItems[0];
    // The child leaves the list before Assign, since DoAssign frees what FItems holds and would
    // otherwise free the very object it copies from.
    FItems.clear();
    child->OnChanged = {};
    // Kept because Assign overwrites FOperation with that of the child.
    const TZDLFieldFilterGroupOperation own = FOperation;
    Assign(child);
    // A NOT over a single group negates that group: toggle the NOT of its operation.
    if (own == fgoNOTOR || own == fgoNOTAND) {
      // Indexed by the child's operation in enumeration order. NOT OR over a child with AND gives
      // NOT AND; over a child with NOT AND the two negations cancel out and give AND.
      static constexpr TZDLFieldFilterGroupOperation kToggled[] = {fgoNOTOR, fgoNOTAND, fgoOR, fgoAND};
      FOperation = kToggled[FOperation];
    }
    Free(child);
  }
  CancelUpdate();
}

// Makes a deep copy. CreateSame gives a node of the source's own class but bound to this group's
// provider, and Assign then fills it, recursing through subgroups. A source that is no group
// leaves everything untouched.
void TZDLFieldFilterGroup::DoAssign(TPersistent* Source) {
  auto* source = dynamic_cast<TZDLFieldFilterGroup*>(Source);
  if (!source) return;
  FreeItems();
  FOperation = source->FOperation;
  for (TZDLCustomFieldFilter* item : source->FItems) {
    TZDLCustomFieldFilter* copy = item->CreateSame(FProvider);
    copy->Assign(item);
    AddChild(copy);
  }
  Changed(1);
}

TZDLCustomFieldFilter* TZDLFieldFilterGroup::CreateSame(TZDLDataProvider* AProvider) const {
  return Create<TZDLFieldFilterGroup>(AProvider);
}

bool TZDLFieldFilterGroup::Match(TZDLDataTableRow* Row, Integer Today) {
  // Answered before the negation below, so an empty group passes each row even with a NOT
  // operation.
  if (FItems.empty()) return true;
  bool result;
  if (FOperation == fgoAND || FOperation == fgoNOTAND) {
    // Stops at the first child that fails, as the OR branch stops at the first that passes; cheap
    // or selective conditions are thus best placed first.
    result = std::all_of(FItems.begin(), FItems.end(), [&](TZDLCustomFieldFilter* c) { return c->Match(Row, Today); });
  } else {
    result = std::any_of(FItems.begin(), FItems.end(), [&](TZDLCustomFieldFilter* c) { return c->Match(Row, Today); });
  }
  return FOperation == fgoNOTOR || FOperation == fgoNOTAND ? !result : result;
}

bool TZDLFieldFilterGroup::IsUsingField(TZDLField* Field) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](TZDLCustomFieldFilter* c) { return c->IsUsingField(Field); });
}

void TZDLFieldFilterGroup::PopulateUsedFields(TZDLFields* Fields) const {
  for (TZDLCustomFieldFilter* item : FItems) item->PopulateUsedFields(Fields);
}

bool TZDLFieldFilterGroup::IsTimeDependent() const {
  return std::any_of(FItems.begin(), FItems.end(), [](TZDLCustomFieldFilter* c) { return c->IsTimeDependent(); });
}

bool TZDLFieldFilterGroup::IsEmpty() const {
  // A group of empty groups counts as empty too, so Pack can drop it whole.
  return std::all_of(FItems.begin(), FItems.end(), [](TZDLCustomFieldFilter* c) { return c->IsEmpty(); });
}

// Two conditions A and B under NOT OR give " NOT ((A) OR (B))". Each child is put in brackets, so
// nested groups need no rules of precedence.
void TZDLFieldFilterGroup::WriteText(String& Builder) const {
  const bool negated = FOperation == fgoNOTOR || FOperation == fgoNOTAND;
  const StringView separator = FOperation == fgoAND || FOperation == fgoNOTAND ? u" AND " : u" OR ";
  if (negated) Builder += u" NOT (";
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) Builder += separator;
    Builder += u'(';
    FItems[i]->WriteText(Builder);
    Builder += u')';
  }
  if (negated) Builder += u')';
}

void TZDLFieldFilterGroup::SaveGroup(TZCLXMLNode* Element) {
  Element->GetAttributes()->AddString(u"operation", FieldFilterGroupOperationText(FOperation));
  for (TZDLCustomFieldFilter* item : FItems) item->Save(Element);
}

void TZDLFieldFilterGroup::Save(TZCLXMLNode* Node) { SaveGroup(Node->Add(u"group")); }

// Adds the element's children to what the group holds; LoadFromXML has cleared it beforehand.
void TZDLFieldFilterGroup::LoadGroup(TZCLXMLNode* Element) {
  const String operation = Element->GetAttributes()->GetValue(u"operation");
  // Used when the attribute is missing or its text is unknown.
  TZDLFieldFilterGroupOperation op = fgoAND;
  for (Byte i = 0; i <= fgoNOTAND; ++i)
    if (operation == kGroupOperationTexts[i]) op = static_cast<TZDLFieldFilterGroupOperation>(i);
  SetOperation(op);
  for (Integer i = 0; i < Element->GetCount(); ++i) {
    TZCLXMLNode* child = Element->GetNode(i);
    // Other nodes are passed over. They do occur: the root element of a filter also holds the
    // sortBy and groupBy nodes, which TZDLFilter reads itself.
    const String& name = child->GetNodeName();
    if (name == u"item")
      Add()->LoadFromXML(child);
    else if (name == u"group")
      AddGroup()->LoadFromXML(child);
  }
}

void TZDLFieldFilterGroup::Load(TZCLXMLNode* Node) { LoadGroup(Node); }

// TZDLFilter

TZDLFilter::TZDLFilter(TZDLDataProvider* AProvider)
    : TZDLFieldFilterGroup(AProvider), FGroupBy(Create<TZDLFields>()), FSortBy(Create<TZDLSortByList>()) {
  // Sorting and grouping are objects that callers change in place, so the filter has to listen to
  // them to report such changes as its own.
  FGroupBy->SetOnNotify({this, &TZDLFilter::GroupByNotify});
  FSortBy->OnChanged = {this, &TZDLFilter::ChildChanged};
}

TZDLFilter::~TZDLFilter() {
  // The handlers are taken off before the objects are freed, so neither can call into a filter
  // whose destructor is running.
  FGroupBy->SetOnNotify({});
  FSortBy->OnChanged = {};
  Free(FGroupBy);
  Free(FSortBy);
}

void TZDLFilter::SetLimit(Cardinal Value) {
  if (FLimit == Value) return;
  FLimit = Value;
  Changed(1);
}

void TZDLFilter::SetStart(Cardinal Value) {
  if (FStart == Value) return;
  FStart = Value;
  Changed(1);
}

// Decides how a request runs: without either one, ExecuteRequest returns the direct result;
// otherwise the rows are gathered first.
bool TZDLFilter::HasSortingOrGrouping() const { return FSortBy->GetCount() > 0 || FGroupBy->GetCount() > 0; }

void TZDLFilter::Clear() {
  BeginUpdate();
  // Called by its class name, since a virtual call would come back here without end.
  TZDLFieldFilterGroup::Clear();
  FGroupBy->Clear();
  FSortBy->Clear();
  SetStart(0);
  SetLimit(0);
  EndUpdate();
}

TZDLCustomFieldFilter* TZDLFilter::CreateSame(TZDLDataProvider* AProvider) const { return Create<TZDLFilter>(AProvider); }

bool TZDLFilter::IsUsingField(TZDLField* Field) const {
  return TZDLFieldFilterGroup::IsUsingField(Field) || FSortBy->Contains(Field) || FGroupBy->Contains(Field);
}

// The fields of sorting and grouping must be read even if the caller did not ask for them, as rows
// are compared and keyed by their values.
void TZDLFilter::PopulateUsedFields(TZDLFields* Fields) const {
  TZDLFieldFilterGroup::PopulateUsedFields(Fields);
  FSortBy->PopulateUsedFields(Fields);
  for (TZDLField* field : *FGroupBy) Fields->Add(field);
}

bool TZDLFilter::IsEmpty() const {
  // A start, limit, sort or grouping alone makes the filter non-empty, although the conditions
  // would pass each row.
  return TZDLFieldFilterGroup::IsEmpty() && FLimit == 0 && FStart == 0 && !HasSortingOrGrouping();
}

void TZDLFilter::DoAssign(TPersistent* Source) {
  TZDLFieldFilterGroup::DoAssign(Source);
  // A plain group as source sets the conditions only and leaves limit, start, sorting and grouping
  // as they are. Pack depends on that when it merges a single subgroup into the filter.
  auto* source = dynamic_cast<TZDLFilter*>(Source);
  if (!source) return;
  SetStart(source->FStart);
  SetLimit(source->FLimit);
  FSortBy->Assign(source->FSortBy);
  FGroupBy->Assign(source->FGroupBy);
}

void TZDLFilter::Save(TZCLXMLNode* Node) {
  TZCLXMLNode* root = Node->Add(u"group");
  TZCLXMLAttributes* attributes = root->GetAttributes();
  attributes->AddString(u"operation", FieldFilterGroupOperationText(FOperation));
  // Zero means no limit and no offset, which is also what Load makes of a missing attribute, so
  // zeros are not written.
  if (FLimit != 0) attributes->AddInteger(u"limit", FLimit);
  if (FStart != 0) attributes->AddInteger(u"start", FStart);
  if (FSortBy->GetCount() > 0) FSortBy->SaveToXML(root->Add(u"sortBy"));
  if (FGroupBy->GetCount() > 0) FGroupBy->SaveToXML(root->Add(u"groupBy"));
  for (TZDLCustomFieldFilter* item : FItems) item->Save(root);
}

void TZDLFilter::Load(TZCLXMLNode* Node) {
  TZCLXMLNode* root = nullptr;
  // Takes the first "group" child and ignores the rest. Without one, the filter stays as empty as
  // LoadFromXML left it.
  for (Integer i = 0; i < Node->GetCount() && !root; ++i)
    if (Node->GetNode(i)->GetNodeName() == u"group") root = Node->GetNode(i);
  if (!root) return;
  if (TZCLXMLNode* groupBy = root->FindNode(u"groupBy")) FGroupBy->LoadFromXML(groupBy, FProvider);
  if (TZCLXMLNode* sortBy = root->FindNode(u"sortBy")) {
    std::vector<TZCLXMLNode*> items;
    for (Integer i = 0; i < sortBy->GetCount(); ++i)
      if (sortBy->GetNode(i)->GetNodeName() == u"item") items.push_back(sortBy->GetNode(i));
    FSortBy->LoadFromXML(items, FProvider);
  } else {
    // Without a sortBy node, a single sort item is looked for in the attributes of the root
    // element itself. If they name no known field, Add ignores it and the list stays empty.
    FSortBy->LoadItem(root, FProvider);
  }
  SetLimit(static_cast<Cardinal>(ReadIntegerAttribute(root, u"limit")));
  SetStart(static_cast<Cardinal>(ReadIntegerAttribute(root, u"start")));
  LoadGroup(root);
}

// TZDLAlphabeticIndexFilter

void TZDLAlphabeticIndexFilter::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZDLAlphabeticIndexFilter*>(Source)) {
    SetField(source->FField);
    SetChar(source->FChar);
    return;
  }
  // Sources of another class go to the base class.
  TPersistent::Assign(Source);
}

void TZDLAlphabeticIndexFilter::SetField(TZDLField* Value) {
  if (FField == Value) return;
  FField = Value;
  if (OnChanged) OnChanged(this);
}

void TZDLAlphabeticIndexFilter::SetChar(Char Value) {
  if (FChar == Value) return;
  FChar = Value;
  if (OnChanged) OnChanged(this);
}

// Goes through the setters, so listeners hear of a change only if something was set, and twice if
// both were.
void TZDLAlphabeticIndexFilter::Reset() {
  SetField(nullptr);
  SetChar(0);
}

bool TZDLAlphabeticIndexFilter::Match(TZDLDataTableRow* Row) {
  // An inactive index passes each row, and it must be asked first because FField may be nil then.
  if (!IsActive()) return true;
  // A multi-valued field passes if one of its values falls under the chosen character.
  return AnyValue(Row->Values[static_cast<size_t>(FField->GetIndex())],
                  [&](const Variant& X) { return FField->GetAlphabeticIndex(X) == FChar; });
}

// TZDLAdvancedFilter

TZDLAdvancedFilter::TZDLAdvancedFilter(TZDLDataProvider* AProvider)
    : TZDLFilter(AProvider),
      FAlphabeticIndex(Create<TZDLAlphabeticIndexFilter>()),
      FSearchString(Create<TZDLFilterSearchString>()) {
  // Only the alphabetic index gets a handler. The search string is changed through
  // SetSearchString, which reports the change itself.
  FAlphabeticIndex->OnChanged = {this, &TZDLAdvancedFilter::ChildChanged};
}

TZDLAdvancedFilter::~TZDLAdvancedFilter() {
  FAlphabeticIndex->OnChanged = {};
  Free(FAlphabeticIndex);
  Free(FSearchString);
}

String TZDLAdvancedFilter::GetSearchString() const { return FSearchString->GetValue(); }

void TZDLAdvancedFilter::SetSearchString(const String& Value) {
  if (FSearchString->GetValue() == Value) return;
  FSearchString->SetValue(Value);
  Changed(1);
}

void TZDLAdvancedFilter::Clear() {
  BeginUpdate();
  TZDLFilter::Clear();
  FAlphabeticIndex->Reset();
  SetSearchString(String());
  EndUpdate();
}

TZDLCustomFieldFilter* TZDLAdvancedFilter::CreateSame(TZDLDataProvider* AProvider) const {
  return Create<TZDLAdvancedFilter>(AProvider);
}

bool TZDLAdvancedFilter::IsUsingField(TZDLField* Field) const {
  // A field that is set while the index is inactive is not in use and need not be read.
  return TZDLFilter::IsUsingField(Field) || (FAlphabeticIndex->IsActive() && FAlphabeticIndex->GetField() == Field);
}

void TZDLAdvancedFilter::PopulateUsedFields(TZDLFields* Fields) const {
  TZDLFilter::PopulateUsedFields(Fields);
  if (FAlphabeticIndex->IsActive()) Fields->Add(FAlphabeticIndex->GetField());
}

bool TZDLAdvancedFilter::IsEmpty() const {
  return TZDLFilter::IsEmpty() && FSearchString->GetIsEmpty() && !FAlphabeticIndex->IsActive();
}

void TZDLAdvancedFilter::DoAssign(TPersistent* Source) {
  TZDLFilter::DoAssign(Source);
  auto* source = dynamic_cast<TZDLAdvancedFilter*>(Source);
  if (!source) return;
  SetSearchString(source->GetSearchString());
  FAlphabeticIndex->Assign(source->FAlphabeticIndex);
}

namespace {
// A multi-valued field is searched value by value, each as the field shows it.
void CompareValue(TZCLSearchString* Search, TZDLField* Field, const Variant& Value) {
  AnyValue(Value, [&](const Variant& V) {
    // The texts are handed over one after another between BeginCompare and EndCompare, which gives
    // the verdict on the whole row. Returning False keeps AnyValue going through the remaining
    // values.
    Search->CompareCore(Field->GetDisplayText(V));
    return false;
  });
}
}  // namespace

bool TZDLFilterSearchString::Searches(TZDLField* Field) {
  // Number kinds are left out by their place in the enumeration, and hidden fields because the
  // user does not see where the match came from. Both forms of Match and the choice of search
  // columns must agree on this.
  return !Field->HasFlag(fflHidden) && Field->GetValueKind() > fvkFloat;
}

bool TZDLFilterSearchString::Match(const TZDLFields* Fields, TZDLDataTableRow* Row) {
  if (GetIsEmpty()) return true;
  BeginCompare();
  // EndCompare closes the comparison on failure as well, so that the next row starts from a fresh
  // BeginCompare.
  try {
    for (TZDLField* field : *Fields)
      if (Searches(field)) CompareValue(this, field, Row->Values[static_cast<size_t>(field->GetIndex())]);
  } catch (...) {
    EndCompare();
    throw;
  }
  return EndCompare();
}

// The form for rows that are filtered before they are read in full. It searches the selection's
// own buffers where the field can show them, and so makes no text for a row that will be rejected.
// A column searched this way leaves the row's value unset; ReadRow reads it later if the row
// passes.
bool TZDLFilterSearchString::Match(const std::vector<TColumn>& Columns, TZDLDataSelection* Selection,
                                   TZDLDataTableRow* Row) {
  if (GetIsEmpty()) return true;
  BeginCompare();
  try {
    for (const TColumn& column : Columns) {
      const Char* buffer;
      Integer length;
      if (column.Field->PeekDisplayText(Selection, column.Column, buffer, length)) {
        CompareCore(StringView(buffer, static_cast<size_t>(length)));
      } else {
        // No buffer to look at: the value is read into the row, where it remains for the rest of
        // the row's processing.
        Variant& value = Row->Values[static_cast<size_t>(column.Field->GetIndex())];
        value = column.Field->GetValue(Selection, column.Column);
        CompareValue(this, column.Field, value);
      }
    }
  } catch (...) {
    EndCompare();
    throw;
  }
  return EndCompare();
}

bool TZDLAdvancedFilter::MatchRow(const TZDLFields* Fields, TZDLDataTableRow* Row, Integer Today) {
  // Each part runs only if the one before passed. The text search comes last, since it goes
  // through many texts per row.
  return FAlphabeticIndex->Match(Row) && Match(Row, Today) && FSearchString->Match(Fields, Row);
}

// --- rows --------------------------------------------------------------------------------------

// The texts the compact rows of one request share: a text read again is kept once, in chunks that
// live as long as the layout. The index that finds them lives while the request reads; a column
// whose texts seldom repeat is no longer looked up, and its rows keep their own texts.
class TZDLSharedTexts {
 public:
  // One set of counters per slot of the row, so columns are judged separately, though their texts
  // share one index.
  explicit TZDLSharedTexts(size_t SlotCount) : FColumns(SlotCount) {}
  // The kept text equal to Text (not empty), kept now if it was not; nil when the column at Slot
  // keeps its own texts.
  const Char* Find(StringView Text, size_t Slot) {
    TColumn& column = FColumns[Slot];
    if (column.Off) return nullptr;
    // Looked up while at least a quarter of the column's texts were there already.
    if (column.Lookups >= 1024 && column.Hits < column.Lookups / 4) {
      column.Off = true;
      return nullptr;
    }
    ++column.Lookups;
    Cardinal hash = 2166136261u;
    // Goes over whole characters, not bytes. The hash is stored with the entry, so Grow can move
    // entries without reading their texts again.
    for (Char c : Text) hash = (hash ^ c) * 16777619u;
    // Keeps at least half the places free, which is what ends the search loop below. It also makes
    // the first index, as 0 >= 0 holds at the start.
    if (FCount * 2 >= FIndex.size()) Grow();
    // The size is 1024 times a power of two, so the mask stands in for a division.
    const size_t mask = FIndex.size() - 1;
    size_t place = hash & mask;
    for (; FIndex[place].Text; place = (place + 1) & mask) {
      const TEntry& entry = FIndex[place];
      // memcmp: the character traits compare char by char.
      if (entry.Hash == hash && entry.Length == Text.size() &&
          std::memcmp(entry.Text, Text.data(), Text.size() * sizeof(Char)) == 0) {
        ++column.Hits;
        return entry.Text;
      }
    }
    const Char* kept = Keep(Text);
    // The loop stopped at a free place on this text's search path, which is therefore the right
    // place for it.
    FIndex[place] = {kept, static_cast<Cardinal>(Text.size()), hash};
    ++FCount;
    return kept;
  }
  void EndSharing() {
    // Swapped with an empty vector, because clear would keep the memory. The chunks stay, since
    // rows still point into them.
    std::vector<TEntry>().swap(FIndex);
    FCount = 0;
    // From now on Find answers nil, so rows made later keep their own texts.
    for (TColumn& column : FColumns) column.Off = true;
  }

 private:
  struct TColumn {
    Cardinal Lookups = 0, Hits = 0;
    bool Off = false;
  };
  struct TEntry {
    const Char* Text;
    Cardinal Length, Hash;
  };
  void Grow() {
    std::vector<TEntry> index(std::max<size_t>(1024, FIndex.size() * 2), TEntry{nullptr, 0, 0});
    // Places depend on the size, so each entry is placed anew. The entries differ from one
    // another, so finding a free place is enough.
    const size_t mask = index.size() - 1;
    for (const TEntry& entry : FIndex)
      if (entry.Text) {
        size_t place = entry.Hash & mask;
        while (index[place].Text) place = (place + 1) & mask;
        index[place] = entry;
      }
    FIndex.swap(index);
  }
  // Chunks grow to 64K characters; a long text takes a chunk of its own.
  const Char* Keep(StringView Text) {
    const size_t length = Text.size();
    Char* kept;
    // At the starting size of 128 a text of more than 32 characters gets its own chunk. Those up
    // to a quarter fit any new shared chunk, and at most that quarter is wasted when one is left
    // behind.
    if (length > FChunkSize / 4) {
      FChunks.emplace_back(new Char[length]);
      kept = FChunks.back().get();
    } else {
      if (FLeft < length) {
        // Doubled before use, so the first shared chunk holds 256 characters.
        FChunkSize = std::min<size_t>(FChunkSize * 2, 65536);
        FChunks.emplace_back(new Char[FChunkSize]);
        FNext = FChunks.back().get();
        FLeft = FChunkSize;
      }
      kept = FNext;
      FNext += length;
      FLeft -= length;
    }
    // No end mark is written: the slot that points here carries the length.
    std::memcpy(kept, Text.data(), length * sizeof(Char));
    return kept;
  }
  std::vector<TColumn> FColumns;
  std::vector<TEntry> FIndex;  // open-addressed; a nil text is a free place
  size_t FCount = 0;
  std::vector<std::unique_ptr<Char[]>> FChunks;
  Char* FNext = nullptr;
  size_t FLeft = 0, FChunkSize = 128;
};

// Gives slots in the order in which fields first appear; repeats and indexes out of range are
// skipped. Fields 4, 1, 4 of a provider with 6 give field 4 slot 0, field 1 slot 1, and -1 to the
// rest. Rows thus pay only for the columns that are read.
TZDLDataTableRowLayout::TZDLDataTableRowLayout(Integer AFieldCount, const std::vector<Integer>& Fields, bool ACompact)
    : FCompact(ACompact), FSlotOf(static_cast<size_t>(AFieldCount), -1) {
  for (Integer field : Fields)
    if (field >= 0 && field < AFieldCount && FSlotOf[static_cast<size_t>(field)] < 0)
      FSlotOf[static_cast<size_t>(field)] = FSlotCount++;
}

// The full layout: each field has the slot of its own index. Widen relies on this when it
// addresses slots by field.
TZDLDataTableRowLayout::TZDLDataTableRowLayout(Integer AFieldCount)
    : FSlotCount(AFieldCount), FSlotOf(static_cast<size_t>(AFieldCount)) {
  for (Integer i = 0; i < AFieldCount; ++i) FSlotOf[static_cast<size_t>(i)] = i;
}

// Same slots in the same order as Source, which lets rows be copied between the two layouts slot
// by slot. Only a compact layout made this way gets a store of shared texts.
TZDLDataTableRowLayout::TZDLDataTableRowLayout(const TZDLDataTableRowLayout& Source, bool ACompact)
    : FSlotCount(Source.FSlotCount), FCompact(ACompact), FSlotOf(Source.FSlotOf) {
  if (FCompact) FSharedTexts = new TZDLSharedTexts(static_cast<size_t>(FSlotCount));
}

TZDLDataTableRowLayout::~TZDLDataTableRowLayout() { delete FSharedTexts; }

void TZDLDataTableRowLayout::EndSharing() {
  if (FSharedTexts) FSharedTexts->EndSharing();
}

// The thread that takes the last reference deletes the layout. The acquire and release order makes
// the work of the other threads on it visible before that, as rows may be freed from several
// threads.
void TZDLDataTableRowLayout::Release() {
  if (FRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// --- the compact form of a value

// Plain kinds the fields of this library give are kept in place: their variants are made again
// bit for bit. Any other kind is kept as a variant of its own.
void TZDLDataTableRowValues::TCompactSlot::Assign(const Variant& Source, TZDLSharedTexts* Texts, size_t Slot) {
  // Overwrites the slot without freeing anything, so it must not own a text or a box when this is
  // called.
  Type = Source.VarType();
  Form = fPlain;
  Length = 0;
  Bits = 0;
  switch (Type) {
    case varEmpty:
    case varNull: return;
    case varInteger: Bits = Source.AsInteger(); return;
    case varInt64: Bits = Source.AsInt64(); return;
    case varBoolean: Bits = Source.AsBoolean(); return;
    case varDouble:
    case varDate: Real = Source.AsDouble(); return;
    case varUString: {
      // Made before the slot says it holds a text, so that a failure leaves it plain.
      const String text = Source.AsString();
      // An empty text is not shared: Find requires one with characters, and an empty text needs no
      // memory at all.
      if (const Char* shared = Texts && !text.empty() ? Texts->Find(text, Slot) : nullptr) {
        Form = fSharedText;
        Length = static_cast<Cardinal>(text.size());
        // The slot only borrows these characters. The layout owns them, and the slot's form keeps
        // Destroy from freeing them.
        Text = const_cast<Char*>(shared);
        return;
      }
      Char* chars = nullptr;
      if (!text.empty()) {
        chars = static_cast<Char*>(::operator new(text.size() * sizeof(Char)));
        std::memcpy(chars, text.data(), text.size() * sizeof(Char));
      }
      Form = fText;
      Length = static_cast<Cardinal>(text.size());
      Text = chars;
      return;
    }
    default: {
      // Made before the form is changed, for the same reason as the text above: if new raises,
      // Destroy finds nothing to free.
      Variant* box = new Variant(Source);
      Form = fBoxed;
      Box = box;
    }
  }
}

// Into a plain slot; a failure leaves it plain.
void TZDLDataTableRowValues::TCompactSlot::CopyFrom(const TCompactSlot& Source) {
  // Texts and boxes are duplicated, the new memory being obtained before the slot changes. Other
  // forms are copied as they are, including the pointer of a shared text, so both rows must use
  // the same layout.
  if (Source.Form == fText && Source.Length) {
    Char* chars = static_cast<Char*>(::operator new(Source.Length * sizeof(Char)));
    std::memcpy(chars, Source.Text, Source.Length * sizeof(Char));
    *this = Source;
    Text = chars;
  } else if (Source.Form == fBoxed) {
    Variant* box = new Variant(*Source.Box);
    *this = Source;
    Box = box;
  } else {
    *this = Source;
  }
}

// Frees only what the slot owns; shared texts stay with the layout. The slot is not reset, so it
// has to be overwritten or its block dropped right afterwards.
void TZDLDataTableRowValues::TCompactSlot::Destroy() {
  if (Form == fText)
    ::operator delete(Text);
  else if (Form == fBoxed)
    delete Box;
}

Variant TZDLDataTableRowValues::TCompactSlot::Value() const {
  // Texts and boxes are told by their form; the rest are rebuilt from their type. An Empty value
  // takes the default branch at the end.
  switch (Form) {
    case fText:
    case fSharedText: return Variant(StringView(Text, Length));
    case fBoxed: return *Box;
    default: break;
  }
  switch (Type) {
    case varNull: return Null();
    case varInteger: return Variant(static_cast<Integer>(Bits));
    case varInt64: return Variant(static_cast<Int64>(Bits));
    case varBoolean: return Variant(Bits != 0);
    case varDouble: return Variant(Real);
    case varDate: return Variant(TDateTime(Real));
    default: return Variant();
  }
}

// --- row values

const Variant TZDLDataTableRowValues::FUnread;

// A row with a slot for each field and a layout of its own.
TZDLDataTableRowValues::TZDLDataTableRowValues(Integer FieldCount)
    : FBlock(NewBlock(new TZDLDataTableRowLayout(FieldCount), nullptr)) {}

TZDLDataTableRowValues::TZDLDataTableRowValues(TZDLDataTableRowLayout* Layout) : FBlock(NewBlock(Layout, nullptr)) {}

// Makes the compact copy of a row. Layout has to be compact and must number its slots as the
// source's layout does, since values are carried over by slot and not by field.
TZDLDataTableRowValues::TZDLDataTableRowValues(const TZDLDataTableRowValues& Source, TZDLDataTableRowLayout* Layout)
    : FBlock(NewBlock(Layout, nullptr)) {
  // The new block's values are plain Empty: filled slot by slot, a failure frees what it holds.
  // Shared texts are copied as they are only within their layout.
  const TZDLDataTableRowLayout* from = Source.FBlock->Layout;
  const size_t count = static_cast<size_t>(Layout->GetSlotCount());
  TCompactSlot* slots = FBlock->CompactSlots();
  TZDLSharedTexts* texts = Layout->GetSharedTexts();
  try {
    for (size_t i = 0; i < count; ++i)
      if (from == Layout)
        slots[i].CopyFrom(Source.FBlock->CompactSlots()[i]);
      else if (from->IsCompact())
        slots[i].Assign(Source.FBlock->CompactSlots()[i].Value(), texts, i);
      else
        slots[i].Assign(Source.FBlock->Slots()[i], texts, i);
  } catch (...) {
    // The destructor does not run for an object whose constructor raised, so the block is freed by
    // hand.
    FreeBlock(FBlock);
    throw;
  }
}

TZDLDataTableRowValues::TZDLDataTableRowValues(const TZDLDataTableRowValues& Other)
    : FBlock(NewBlock(Other.FBlock->Layout, Other.FBlock)) {}

TZDLDataTableRowValues& TZDLDataTableRowValues::operator=(const TZDLDataTableRowValues& Other) {
  if (this != &Other) {
    // The new block is complete before the old one goes, so a failed copy leaves this row as it
    // was.
    TBlock* block = NewBlock(Other.FBlock->Layout, Other.FBlock);
    FreeBlock(std::exchange(FBlock, block));
  }
  return *this;
}

TZDLDataTableRowValues::~TZDLDataTableRowValues() { FreeBlock(FBlock); }

// A new layout without references is freed when the block cannot be made. Source: a block of the
// same layout to copy, else the values start unassigned.
TZDLDataTableRowValues::TBlock* TZDLDataTableRowValues::NewBlock(TZDLDataTableRowLayout* Layout, const TBlock* Source) {
  // The reference is taken first. On failure the Release at the end then brings a brand-new layout
  // to zero and deletes it, while one used elsewhere merely loses this reference.
  Layout->AddRef();
  const size_t count = static_cast<size_t>(Layout->GetSlotCount());
  void* memory = nullptr;
  size_t copied = 0;
  try {
    if (Layout->IsCompact()) {
      memory = ::operator new(sizeof(TBlock) + count * sizeof(TCompactSlot));
      auto* block = new (memory) TBlock{Layout};
      TCompactSlot* slots = block->CompactSlots();
      // All slots are made plain before copying begins, so that each slot is valid if a copy fails
      // part way.
      for (size_t i = 0; i < count; ++i) new (&slots[i]) TCompactSlot{varEmpty, TCompactSlot::fPlain, 0, {0}};
      if (Source)
        for (; copied < count; ++copied) slots[copied].CopyFrom(const_cast<TBlock*>(Source)->CompactSlots()[copied]);
      return block;
    }
    memory = ::operator new(sizeof(TBlock) + count * sizeof(Variant));
    auto* block = new (memory) TBlock{Layout};
    if (Source)
      std::uninitialized_copy_n(const_cast<TBlock*>(Source)->Slots(), count, block->Slots());
    else
      std::uninitialized_value_construct_n(block->Slots(), count);
    return block;
  } catch (...) {
    if (Layout->IsCompact() && memory)
      for (size_t i = 0; i < copied; ++i) static_cast<TBlock*>(memory)->CompactSlots()[i].Destroy();
    ::operator delete(memory);
    Layout->Release();
    throw;
  }
}

void TZDLDataTableRowValues::FreeBlock(TBlock* Block) {
  // Fetched before the block is freed, as the pointer is stored in it. The reference is given back
  // last because the slots are counted and destroyed through the layout.
  TZDLDataTableRowLayout* layout = Block->Layout;
  const size_t count = static_cast<size_t>(layout->GetSlotCount());
  if (layout->IsCompact())
    for (size_t i = 0; i < count; ++i) Block->CompactSlots()[i].Destroy();
  else
    std::destroy_n(Block->Slots(), count);
  ::operator delete(Block);
  layout->Release();
}

// A caller that wants a reference needs a real variant to refer to, so the slot is turned into a
// boxed one and stays so. This changes the row although the method is const: threads that read the
// same row at once must use Read instead.
Variant& TZDLDataTableRowValues::Boxed(Integer Slot) const {
  TCompactSlot& slot = FBlock->CompactSlots()[Slot];
  if (slot.Form != TCompactSlot::fBoxed) {
    // Value copies the text out, so the old content can be destroyed after the box exists and not
    // before.
    auto* box = new Variant(slot.Value());
    slot.Destroy();
    slot.Form = TCompactSlot::fBoxed;
    slot.Box = box;
  }
  return *slot.Box;
}

// Moves the row to a full layout, so that a field without a slot can be given a value. Existing
// values keep their fields, and references into the old block become invalid. The row no longer
// has the layout of its request, which TakeCurrentRow and Compacted check.
Variant& TZDLDataTableRowValues::Widen(size_t Field) {
  TZDLDataTableRowLayout* narrow = FBlock->Layout;
  const Integer fieldCount = narrow->GetFieldCount();
  TBlock* wide = NewBlock(new TZDLDataTableRowLayout(fieldCount), nullptr);
  if (narrow->IsCompact()) {
    // Copied, so that a failure leaves the row as it was.
    try {
      for (Integer i = 0; i < fieldCount; ++i) {
        const Integer slot = narrow->SlotOf(static_cast<size_t>(i));
        if (slot >= 0) wide->Slots()[i] = FBlock->CompactSlots()[slot].Value();
      }
    } catch (...) {
      FreeBlock(wide);
      throw;
    }
  } else {
    for (Integer i = 0; i < fieldCount; ++i) {
      const Integer slot = narrow->SlotOf(static_cast<size_t>(i));
      // Plain variants can be moved, because the old block is freed straight after the loop.
      if (slot >= 0) wide->Slots()[i] = std::move(FBlock->Slots()[slot]);
    }
  }
  FreeBlock(std::exchange(FBlock, wide));
  return FBlock->Slots()[Field];
}

void TZDLDataTableRows::Sort(const TZDLSortByList* SortBy) {
  // Nothing to do for fewer than two rows or no sort items; the order then stays as read.
  if (Count < 2 || !SortBy || SortBy->GetCount() == 0) return;
  const std::vector<TZDLSortByList::TItem> items = SortBy->GetItems();
  const size_t keyCount = items.size(), rowCount = static_cast<size_t>(Count);
  // Texts of text-compared keys are taken once per row rather than once per comparison.
  std::vector<String> texts;
  std::vector<bool> byText(keyCount);
  for (size_t k = 0; k < keyCount; ++k) byText[k] = items[k].Field->ComparesTexts();
  if (std::find(byText.begin(), byText.end(), true) != byText.end()) {
    // One flat array, row after row: with 3 keys, key 1 of row 2 lies at 2 * 3 + 1 = 7. Places of
    // keys that are not compared as text stay empty.
    texts.resize(rowCount * keyCount);
    for (size_t r = 0; r < rowCount; ++r)
      for (size_t k = 0; k < keyCount; ++k)
        if (byText[k])
          texts[r * keyCount + k] = GetRow(static_cast<Integer>(r))->Values.Read(
              static_cast<size_t>(items[k].Field->GetIndex()), [](const Variant& V) { return SortText(V); });
  }
  // Row numbers (from 1) travel through the pointer sorter as pointer values.
  std::vector<Pointer> order(rowCount);
  // Counting from 1 keeps nil out of the list. Sorting numbers instead of rows lets the comparison
  // find a row's texts by its number.
  for (size_t r = 0; r < rowCount; ++r) order[r] = reinterpret_cast<Pointer>(r + 1);
  const TListSortCompareFunc compare = [&](Pointer P1, Pointer P2) -> Integer {
    const size_t i1 = reinterpret_cast<size_t>(P1) - 1, i2 = reinterpret_cast<size_t>(P2) - 1;
    for (size_t k = 0; k < keyCount; ++k) {
      Integer c;
      if (byText[k]) {
        const String& t1 = texts[i1 * keyCount + k];
        const String& t2 = texts[i2 * keyCount + k];
        c = zcLogicalCompareBuf(t1.data(), t2.data(), static_cast<Integer>(t1.size()), static_cast<Integer>(t2.size()), true);
      } else {
        const size_t index = static_cast<size_t>(items[k].Field->GetIndex());
        // Read, not referenced: workers compare rows at once, and a reference boxes a compact value.
        c = GetRow(static_cast<Integer>(i1))->Values.Read(index, [&](const Variant& V1) {
          return GetRow(static_cast<Integer>(i2))->Values.Read(
              index, [&](const Variant& V2) { return items[k].Field->CompareValues(V1, V2); });
        });
      }
      // The first key that differs decides, and its sign is turned for a descending one. Later
      // keys are not looked at.
      if (c != 0) return items[k].Direction == sdDescending ? -c : c;
    }
    return 0;
  };
  TZCLMultithreadedListSorter::Sort(order.data(), Count, compare, Count > 100);
  std::vector<TObject*> sorted(rowCount);
  // Order 3, 1, 2 puts the former third row first. The rows are gathered in a second array because
  // moving them within Items would overwrite some not yet read.
  for (size_t r = 0; r < rowCount; ++r) sorted[r] = Items[reinterpret_cast<size_t>(order[r]) - 1];
  std::copy(sorted.begin(), sorted.end(), Items.begin());
}

void TZDLDataTableRows::Group(const TZDLFields* GroupBy) {
  if (Count < 2 || !GroupBy || GroupBy->GetCount() == 0) return;
  // Groups are numbered in the order in which their first rows appear. As ExecuteRequest sorts
  // before it groups, the groups follow the sort order.
  std::unordered_map<String, Cardinal> groups;
  groups.reserve(static_cast<size_t>(Count));
  // By one field, rows sharing a text share its group: its key is made once.
  std::unordered_map<const Char*, Cardinal> groupOfText;
  String key;
  for (Integer i = 0; i < Count; ++i) {
    TZDLDataTableRow* row = GetRow(i);
    key.clear();
    const Char* shared = nullptr;
    if (GroupBy->GetCount() == 1) {
      TZDLField* field = GroupBy->GetItem(0);
      // Nil unless the row's text lies in the shared store. Equal pointers mean equal texts, but
      // the reverse does not hold, so rows with their own text go by the key and still join the
      // same group.
      shared = row->Values.GetSharedText(static_cast<size_t>(field->GetIndex()));
      if (shared) {
        const auto found = groupOfText.find(shared);
        if (found != groupOfText.end()) {
          row->GroupIndex = found->second;
          row->Position = static_cast<Cardinal>(i);
          continue;
        }
      }
      // A single field is grouped by its display text, several fields by their group texts.
      key = row->Values.Read(static_cast<size_t>(field->GetIndex()), [field](const Variant& Value) {
        return JoinedText(Value, [field](const Variant& V) { return field->GetDisplayText(V); });
      });
    } else {
      for (TZDLField* field : *GroupBy) {
        key += row->Values.Read(static_cast<size_t>(field->GetIndex()), [field](const Variant& Value) {
          return JoinedText(Value, [field](const Variant& V) { return field->GetGroupText(V); });
        });
        // Added after each field so that neighbouring texts cannot run together: "ab" and "c" give
        // another key than "a" and "bc".
        key += u" / ";
      }
    }
    // The size is taken before the insertion, so a new group gets the next free number from 0. For
    // a known key the map is left alone and its number is found.
    auto [it, added] = groups.try_emplace(key, static_cast<Cardinal>(groups.size()));
    if (shared) groupOfText.emplace(shared, it->second);
    row->GroupIndex = it->second;
    // The place the row had before grouping.
    row->Position = static_cast<Cardinal>(i);
  }
  // Rows are in position order already: a stable counting sort by group keeps it within groups.
  std::vector<size_t> starts(groups.size() + 1, 0);
  // For groups 0, 1, 0, 1, 1 the counts 2 and 3 become the starts 0 and 2. Counting one place
  // further on makes the running sum give each group's first position directly. Each row placed
  // moves its group's start on by one, so the rows land at 0, 2, 1, 3, 4.
  for (Integer i = 0; i < Count; ++i) ++starts[GetRow(i)->GroupIndex + 1];
  for (size_t g = 1; g < starts.size(); ++g) starts[g] += starts[g - 1];
  std::vector<TObject*> data(static_cast<size_t>(Count));
  for (Integer i = 0; i < Count; ++i) data[starts[GetRow(i)->GroupIndex]++] = Items[static_cast<size_t>(i)];
  std::copy(data.begin(), data.end(), Items.begin());
}

// --- the first rows of a limited sort ----------------------------------------------------------

// Keeps the first Needed rows of a sort while the rows are read, so that a limited sort holds no
// more rows than it delivers: a record that cannot be among them is skipped before its other
// columns are read, and the row it displaces is read into next. A kept row carries its key texts;
// a record's texts are compared where the selection holds them. Rows whose keys are equal keep
// the order they were read in.
class TZDLTopRows {
 public:
  TZDLTopRows(const TZDLSortByList* SortBy, const TZDLFields* Fields, size_t Needed) : FNeeded(Needed) {
    for (const TZDLSortByList::TItem& item : SortBy->GetItems())
      FKeys.push_back({item.Field, static_cast<size_t>(item.Field->GetIndex()), Fields->IndexOf(item.Field),
                       item.Direction == sdDescending, item.Field->ComparesTexts(), false});
    // Capped, so that a huge limit does not reserve memory for rows that may not exist.
    FHeap.reserve(std::min<size_t>(Needed, 65536));
  }
  ~TZDLTopRows() {
    // Frees what is still kept when reading was broken off. After MoveTo the heap is empty.
    for (TEntry& entry : FHeap) Free(entry.Row);
  }

  // The columns (request positions) a row holds before Admits is asked.
  void SetColumnsRead(const std::vector<Integer>& Columns) {
    // Admits must not read these again. With no columns given, each key counts as unread.
    for (TKey& key : FKeys) key.Read = std::find(Columns.begin(), Columns.end(), key.Column) != Columns.end();
  }

  // Whether the record the selection stands on comes before the last kept row. Row holds the
  // columns read so far (all with Full); other values of keys are read into it.
  bool Admits(TZDLDataSelection* Selection, TZDLDataTableRow* Row, bool Full) {
    // Until the heap is full, each record that passed the filter is kept.
    if (FHeap.size() < FNeeded) return true;
    const TEntry& last = FHeap.front();
    for (size_t k = 0; k < FKeys.size(); ++k) {
      const TKey& key = FKeys[k];
      Variant& ours = Row->Values[key.Index];
      Integer c;
      const Char* buffer;
      Integer length;
      if (key.ByText) {
        const String& theirs = last.Texts[k];
        String text;
        // A calculated field has no column to look into, and a field may be unable to show its
        // buffer. The value is then taken from the row, after reading it if nobody has done so
        // yet.
        if (key.Column < 0 || !key.Field->PeekText(Selection, key.Column, buffer, length)) {
          if (!Full && !key.Read) ours = key.Field->GetValue(Selection, key.Column);
          text = SortText(ours);
          buffer = text.data();
          length = static_cast<Integer>(text.size());
        }
        const StringView view(buffer, static_cast<size_t>(length));
        const size_t hash = k == 0 ? TTextSet::HashOf(view) : 0;
        // Only the first key can reject a record by itself, so only its texts are remembered. The
        // hash is made once and serves both the lookup and the Add below.
        if (k == 0 && FAfterLast.Contains(view, hash)) return false;
        c = zcLogicalCompareBuf(buffer, theirs.data(), length, static_cast<Integer>(theirs.size()), true);
        // Strictly after the last kept row only. An equal first key must not be remembered,
        // because the next keys may still let such a record in.
        if (k == 0 && (key.Descending ? -c : c) > 0) FAfterLast.Add(view, hash);
      } else {
        if (!Full && !key.Read) ours = key.Field->GetValue(Selection, key.Column);
        c = key.Field->CompareValues(ours, last.Row->Values[key.Index]);
      }
      if (c != 0) return (key.Descending ? -c : c) < 0;
    }
    // Equal in each key: the kept row was read earlier and so stays in front.
    return false;
  }

  // Keeps an admitted row, read in full; returns the row it displaced, or nil.
  TZDLDataTableRow* Add(TZDLDataTableRow* Row) {
    const auto later = [this](const TEntry& A, const TEntry& B) { return Before(A, B); };
    // The sequence number breaks ties between equal keys in reading order.
    TEntry entry{Row, FSequence++, {}};
    entry.Texts.resize(FKeys.size());
    for (size_t k = 0; k < FKeys.size(); ++k)
      if (FKeys[k].ByText) entry.Texts[k] = SortText(Row->Values[FKeys[k].Index]);
    if (FHeap.size() < FNeeded) {
      FHeap.push_back(std::move(entry));
      std::push_heap(FHeap.begin(), FHeap.end(), later);
      return nullptr;
    }
    // Moves the last kept row to the back of the vector, where the new entry takes its place.
    std::pop_heap(FHeap.begin(), FHeap.end(), later);
    TZDLDataTableRow* displaced = FHeap.back().Row;
    FHeap.back() = std::move(entry);
    std::push_heap(FHeap.begin(), FHeap.end(), later);
    return displaced;
  }

  // Moves the kept rows into Rows in sorted order, each as Keep(row) gives it to keep.
  template <class F>
  void MoveTo(TZDLDataTableRows* Rows, F&& Keep) {
    // Sorting the heap with the comparison it was built with gives ascending order, so the first
    // row to deliver comes first.
    std::sort_heap(FHeap.begin(), FHeap.end(), [this](const TEntry& A, const TEntry& B) { return Before(A, B); });
    for (TEntry& entry : FHeap) {
      // Keep may hand back another row in place of the one given. If it raises, the entry still
      // holds its row and the destructor frees it.
      entry.Row = Keep(entry.Row);
      Rows->Add(entry.Row);
      // The row now belongs to Rows, so the destructor must not free it as well.
      entry.Row = nullptr;
    }
    FHeap.clear();
  }

 private:
  struct TKey {
    TZDLField* Field;
    size_t Index;    // in the row's values
    Integer Column;  // in the request's fields; -1 for a calculated field
    bool Descending, ByText, Read;
  };
  struct TEntry {
    TZDLDataTableRow* Row;
    size_t Sequence;
    std::vector<String> Texts;  // of the text-compared keys, by key
  };

  // Must order rows exactly as Admits does, or records would be admitted that sort behind the ones
  // they displace. The sequence makes the order strict even for equal keys.
  bool Before(const TEntry& A, const TEntry& B) const {
    for (size_t k = 0; k < FKeys.size(); ++k) {
      const TKey& key = FKeys[k];
      Integer c;
      if (key.ByText) {
        const String &a = A.Texts[k], &b = B.Texts[k];
        c = zcLogicalCompareBuf(a.data(), b.data(), static_cast<Integer>(a.size()), static_cast<Integer>(b.size()), true);
      } else {
        c = key.Field->CompareValues(A.Row->Values[key.Index], B.Row->Values[key.Index]);
      }
      if (c != 0) return (key.Descending ? -c : c) < 0;
    }
    return A.Sequence < B.Sequence;
  }

  // First-key texts that came after the last kept row. That row only moves forward, so a record
  // with such a text can never be admitted: it is rejected without comparing texts again. The
  // texts lie end to end in one pool, found through an open-addressed table.
  class TTextSet {
   public:
    static size_t HashOf(StringView Text) {
      size_t h = 14695981039346656037ull;
      for (Char c : Text) h = (h ^ c) * 1099511628211ull;
      return h;
    }
    bool Contains(StringView Text, size_t Hash) const {
      // Without this test the mask of an empty table would be wrong and the loop would read past
      // its end.
      if (FSlots.empty()) return false;
      const size_t mask = FSlots.size() - 1;
      for (size_t slot = Hash & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
        const TText& known = FTexts[FSlots[slot] - 1];
        // memcmp: the character traits compare char by char.
        if (known.Hash == Hash && known.Length == Text.size() &&
            std::memcmp(FPool.data() + known.Start, Text.data(), Text.size() * sizeof(Char)) == 0)
          return true;
      }
      return false;
    }
    // Adds a text that is not there; a full set adds nothing.
    void Add(StringView Text, size_t Hash) {
      // Up to 65536 texts are remembered. Beyond that, unknown texts are simply compared again
      // each time, which costs time but does not change the result.
      if (FTexts.size() >= kLimit) return;
      // At least half of the table stays free, so the loops in Contains and Place come to an end.
      if (FTexts.size() * 2 >= FSlots.size()) Grow();
      // The start is the pool's length before the text is appended. Positions are stored instead
      // of pointers because the pool moves in memory when it grows.
      FTexts.push_back({FPool.size(), Text.size(), Hash});
      FPool += Text;
      Place(FTexts.size() - 1);
    }

   private:
    static constexpr size_t kLimit = 1 << 16;
    struct TText {
      size_t Start, Length, Hash;
    };
    void Place(size_t Index) {
      const size_t mask = FSlots.size() - 1;
      size_t slot = FTexts[Index].Hash & mask;
      while (FSlots[slot] != 0) slot = (slot + 1) & mask;
      FSlots[slot] = static_cast<Cardinal>(Index + 1);
    }
    void Grow() {
      // All places are cleared and filled again from FTexts, using the stored hashes.
      FSlots.assign(std::max<size_t>(1024, FSlots.size() * 2), 0);
      for (size_t i = 0; i < FTexts.size(); ++i) Place(i);
    }
    String FPool;
    std::vector<TText> FTexts;
    std::vector<Cardinal> FSlots;  // position in FTexts + 1; 0: free
  };
  TTextSet FAfterLast;

  std::vector<TKey> FKeys;
  std::vector<TEntry> FHeap;  // a heap whose front is the last kept row
  size_t FNeeded;
  size_t FSequence = 0;
};

// --- provider ----------------------------------------------------------------------------------

TZDLDataProvider::TZDLDataProvider() : FFields(Create<TZDLFields>(true)) {}

TZDLDataProvider::~TZDLDataProvider() { Free(FFields); }

void TZDLDataProvider::AfterConstruction() {
  TZCLUnknownObject::AfterConstruction();
  // Left until the constructors are done, because a virtual call from a base constructor would not
  // reach an override in a derived class.
  PopulateFields();
}

Integer TZDLDataProvider::AddField(TZDLField* Field) {
  // A field's index is its position in this list. Rows, layouts and tables address values by it,
  // so the order must not change once fields are in use.
  Field->SetIndex(FFields->GetCount());
  FFields->Add(Field);
  return Field->GetIndex();
}

Integer TZDLDataProvider::AddHiddenField(TZDLField* Field) {
  // Adds the flag to those already set. Hidden fields are left out of the text search.
  Field->SetFlags(Field->GetFlags() | fflHidden);
  return AddField(Field);
}

TZDLField* TZDLDataProvider::FieldByName(StringView Name) const { return FFields->FindByName(Name); }

TZDLDataRequest* TZDLDataProvider::CreateRequest() { return Create<TZDLDataRequest>(this); }

// Takes over the request, apart from one made for another provider, which is refused before that.
// The result is nil if ExecuteCore declines. Otherwise it is the direct result, which reads while
// it is stepped, or a cached one that already holds the sorted or grouped rows.
TZDLDataRequestResult* TZDLDataProvider::ExecuteRequest(TZDLDataRequest* Request) {
  if (Request->GetProvider() != this) throw EInvalidArgument(u"Request has different data provider");
  TObjectHolder<TZDLDataRequest> request(Request);
  TZDLDataSelection* selection = nullptr;
  // Must come before ExecuteCore, as it settles which columns are to be read.
  Request->Prepare();
  if (!ExecuteCore(Request, selection)) return nullptr;
  // The direct result owns the request from here.
  TObjectHolder<TZDLDataRequestDirectResult> direct(Create<TZDLDataRequestDirectResult>(request.Release(), selection));
  // Still valid after the hand-over, since the direct result keeps the request alive as long as it
  // lives itself.
  TZDLAdvancedFilter* filter = Request->GetFilter();
  if (!filter->HasSortingOrGrouping()) return direct.Release();
  TObjectHolder<TZDLDataRequestCachedResult> cached(Create<TZDLDataRequestCachedResult>());
  // Start and limit apply to the sorted rows, so they move to the cached result, and the direct
  // one is set to deliver everything: start 0 and -1 for no limit. Left in place, they would cut
  // the rows off in reading order.
  cached->FStart = direct->FStart;
  cached->FLimitCounter = direct->FLimitCounter;
  cached->Today = direct->Today;
  cached->Text = direct->Text;
  direct->FStart = 0;
  direct->FLimitCounter = -1;
  TZDLDataTableRows* rows = cached->GetRows();
  if (cached->FLimitCounter > 0 && filter->GetGroupBy()->GetCount() == 0) {
    // Without grouping only the rows up to the limit are kept, in order, as they are read.
    TZDLTopRows top(filter->GetSortBy(), Request->GetFields(),
                    static_cast<size_t>(cached->FStart) + static_cast<size_t>(cached->FLimitCounter));
    top.SetColumnsRead(direct->FFilterColumns);
    direct->FTop = &top;
    if (direct->First()) do
        direct->CurrentRow = top.Add(direct->CurrentRow);
      while (direct->Next());
    // top is a local object, so the pointer must not remain beyond this block.
    direct->FTop = nullptr;
    top.MoveTo(rows, [raw = direct.Get()](TZDLDataTableRow* Row) { return raw->Compacted(Row); });
  } else {
    if (direct->First()) do {
        TObjectHolder<TZDLDataTableRow> row(direct->TakeCurrentRow());
        // Added before the holder lets go, so that the row is freed if Add raises.
        rows->Add(row.Get());
        row.Release();
      } while (direct->Next());
    // Sorted first, as grouping keeps the order of rows within each group.
    rows->Sort(filter->GetSortBy());
    rows->Group(filter->GetGroupBy());
  }
  // Fetched after the rows have been read and before the direct result frees the selection that
  // holds the state.
  cached->FState = direct->GetState();
  return cached.Release();
}

// The request need not be freed here, since ExecuteRequest takes it over. The result may be nil
// and belongs to the caller.
TZDLDataRequestResult* TZDLDataProvider::Select(TZDLField* Field, TZDLFilter* Filter,
                                                const TZDLCheckCanceled& CheckCanceled) {
  TZDLDataRequest* request = CreateRequest();
  request->AddField(Field);
  request->SetFilter(Filter);
  request->CheckCanceled = CheckCanceled;
  return ExecuteRequest(request);
}

// Appends one page of rows to the table; rows already there are kept, so successive calls page
// through the data. Nil Fields stands for all fields of the provider.
void TZDLDataProvider::Fetch(TZDLDataTable* Table, TZDLFilter* Filter, const TZDLCheckCanceled& CheckCanceled,
                             const TZDLFields* Fields) {
  if (!Fields) Fields = FFields;
  TZDLDataRequest* request = CreateRequest();
  request->AddFields(Fields, false);
  // Required fields are read even if they were not requested, but they do not take part in the
  // text search.
  request->AddFields(FFields, true);
  request->SetFilter(Filter);
  request->CheckCanceled = CheckCanceled;
  request->PreviousState = Table->State;
  IPtr<IZDLDataTableContinuation> continuation;
  // Must follow SetFilter, which copies the filter's own start over the request. Only the
  // request's copy is changed, so the caller's filter keeps its start.
  if (Table->State && Supports(Table->State, continuation)) request->GetFilter()->SetStart(continuation->GetNextStart());
  // Noted now, because the request is given away below while the next start is still to be
  // computed from them.
  const Cardinal start = request->GetFilter()->GetStart();
  const Cardinal limit = request->GetFilter()->GetLimit();
  Table->SetFields(Fields);
  Table->PreviousState = Table->State;
  Table->State = nullptr;
  TObjectHolder<TZDLDataRequestResult> result(ExecuteRequest(request));
  if (!result) return;
  TZDLDataTableRows* rows = Table->GetRows();
  if (result->First()) do {
      TObjectHolder<TZDLDataTableRow> row(result->TakeCurrentRow());
      rows->Add(row.Get());
      row.Release();
    } while (result->Next());
  Table->State = result->GetState();
  // Only when the provider left no state of its own. Start 100 and limit 50 give 150 as the next
  // start. The inner minimum stops the sum at the largest Cardinal instead of letting it wrap
  // round to a small number.
  if (!Table->State && result->GetLimitReached())
    Table->State = IPtr<IInterface>(static_cast<IZDLDataTableContinuation*>(
        Create<TZDLDataTableContinuation>(start + std::min(limit, 0xFFFFFFFFu - start))));
  Table->Text = result->Text;
}

// Calls Proc for each value of each row, with the elements of a multi-valued field one by one.
// Repeated values are passed on as often as they occur; a caller that wants them once has to
// collect them so.
void TZDLDataProvider::EnumValues(TZDLField* Field, TZDLFilter* Filter, const TZDLCheckCanceled& CheckCanceled,
                                  const TZDLEnumValuesProc& Proc) {
  TObjectHolder<TZDLDataRequestResult> result(Select(Field, Filter, CheckCanceled));
  if (!result) return;
  const size_t index = static_cast<size_t>(Field->GetIndex());
  if (result->First()) do {
      result->CurrentRow->Values.Read(index, [&](const Variant& Value) {
        return AnyValue(Value, [&](const Variant& V) {
          Proc(V);
          // Proc gives no answer, so False keeps the enumeration going.
          return false;
        });
      });
    } while (result->Next());
}

void TZDLDataProvider::PopulateFieldValues(TZDLField* Field, TZDLValues* Values, TZDLFilter* Filter) {
  EnumValues(Field, Filter, nullptr, [Values](const Variant& V) { Values->AddValue(V); });
}

// --- request -------------------------------------------------------------------------------------

TZDLDataRequest::TZDLDataRequest(TZDLDataProvider* AProvider)
    : FCalcFields(Create<TZDLFields>()),
      FFields(Create<TZDLFields>()),
      FRequestedFields(Create<TZDLFields>()),
      FFilter(Create<TZDLAdvancedFilter>(AProvider)),
      FProvider(AProvider) {}

TZDLDataRequest::~TZDLDataRequest() {
  Free(FFilter);
  Free(FRequestedFields);
  Free(FFields);
  Free(FCalcFields);
}

// Two lists are kept: FFields for what has to be read, and FRequestedFields for what the caller
// asked for, which is also what the text search covers.
void TZDLDataRequest::AddField(TZDLField* Field) {
  if (!Field) return;
  FFields->Add(Field);
  FRequestedFields->Add(Field);
}

void TZDLDataRequest::AddFields(const TZDLFields* List, bool RequiredOnly) {
  if (!List) return;
  for (TZDLField* field : *List) {
    if (!RequiredOnly) {
      FFields->Add(field);
      FRequestedFields->Add(field);
    } else if (field->HasFlag(fflRequired)) {
      FFields->Add(field);
    }
  }
}

void TZDLDataRequest::SetFilter(TZDLFilter* AFilter) {
  if (!AFilter) return;
  FFilter->Assign(AFilter);
  // Works on the request's copy, so the caller's filter tree is not rearranged. Fields are
  // collected after packing, when dropped conditions can no longer cause columns to be read.
  FFilter->Pack();
  FFilter->PopulateUsedFields(FFields);
}

// Replaces each calculated field by the fields it is computed from, until only readable ones
// remain. More than one pass is needed when a source is itself a calculated field.
void TZDLDataRequest::Prepare() {
  bool moved = true;
  while (moved) {
    moved = false;
    // From the end, as Delete shifts the items behind it. Sources are appended at the end and
    // looked at in the next pass, which moved = true ensures.
    for (Integer i = FFields->GetCount() - 1; i >= 0; --i)
      if (auto* calc = dynamic_cast<TZDLCalcField*>(FFields->GetItem(i))) {
        FFields->Delete(i);
        FCalcFields->Add(calc);
        for (TZDLField* source : *calc->GetSourceFields()) FFields->Add(source);
        moved = true;
      }
  }
  // The same field can arrive by request, filter and calculation. Duplicates must go, because a
  // position in FFields is the column number used with the selection.
  FCalcFields->RemoveDuplicates();
  FFields->RemoveDuplicates();
}

// --- results -------------------------------------------------------------------------------------

TZDLDataRequestResult::TZDLDataRequestResult() : Today(ZDLDayOf(Now())) {}

TZDLDataRequestResult::~TZDLDataRequestResult() { Free(CurrentRow); }

bool TZDLDataRequestResult::First() {
  // Results run forward only; rows passed may already have been reused or freed.
  if (FStarted) throw EInvalidOperation(u"Cannot jump back");
  FStarted = true;
  // A limit of 0 means none. From here -1 stands for that, and Next counts down only while the
  // counter is positive.
  if (FLimitCounter == 0) FLimitCounter = -1;
  FLastStep = FirstStep();
  // Skipped rows must not use up the limit, so the skipping steps below go through NextStep and
  // not Next.
  if (FLastStep && FStart != 0) FLastStep = Skip();
  return FLastStep;
}

bool TZDLDataRequestResult::Next() {
  // The row from First is already one of the limited ones. With limit 3, Next delivers two more
  // and on the third call brings the counter to 0. That says the limit was used up, not that more
  // rows exist, so the page after it may be empty.
  if (FLimitCounter > 0 && --FLimitCounter == 0) {
    FLimitReached = true;
    return false;
  }
  FLastStep = NextStep();
  return FLastStep;
}

bool TZDLDataRequestResult::Skip() {
  bool ok = FLastStep;
  while (FStart > 0 && ok) {
    --FStart;
    // If the records run out first, the result is False and First reports no row.
    ok = NextStep();
  }
  return ok;
}

TZDLDataRequestDirectResult::TZDLDataRequestDirectResult(TZDLDataRequest* ARequest, TZDLDataSelection* ASelection)
    : FRequest(ARequest),
      FSelection(ASelection),
      FFilter(ARequest->GetFilter()->IsEmpty() ? nullptr : ARequest->GetFilter()),
      FFieldCount(ARequest->GetProvider()->GetFields()->GetCount()) {
  // The filter holds unsigned numbers and the counters are signed, so values above the largest
  // Integer are cut down to it rather than turning negative.
  FStart = static_cast<Integer>(std::min<Cardinal>(ARequest->GetFilter()->GetStart(), 0x7FFFFFFF));
  FLimitCounter = static_cast<Integer>(std::min<Cardinal>(ARequest->GetFilter()->GetLimit(), 0x7FFFFFFF));
  Text = ASelection->Text;
  const TZDLFields* fields = FRequest->GetFields();
  // Filtering before the full read is possible only if the conditions can be tested on a few
  // columns. The alphabetic index takes the path through MatchRow, and calculated fields need the
  // row to be read first.
  FFilterFirst = FFilter && !FFilter->GetAlphabeticIndex()->IsActive() && FRequest->GetCalcFields()->GetCount() == 0;
  if (FFilterFirst && !FFilter->GetSearchString().empty())
    for (TZDLField* field : *FRequest->GetRequestedFields()) {
      if (!TZDLFilterSearchString::Searches(field)) continue;
      const Integer column = fields->IndexOf(field);
      // Each searched field must have a column of its own. If one has none, the whole search falls
      // back to the full read, and the columns gathered so far are not used.
      FFilterFirst = column >= 0;
      if (!FFilterFirst) break;
      FSearchColumns.push_back({field, column});
    }
  if (FFilterFirst) {
    // The number fields of this unit read their columns as they are: their values are set in
    // place rather than made and moved.
    for (TZDLField* field : *fields) {
      // The exact class is compared, because a derived class may read its value differently and
      // must then go through GetValue.
      const TClass type = field->ClassType();
      FColumnKinds.push_back(type == TZDLIntegerField::StaticClass() || type == TZDLMarkField::StaticClass() ? ckInteger
                             : type == TZDLDoubleField::StaticClass() || type == TZDLDurationField::StaticClass() ||
                                     type == TZDLDateTimeField::StaticClass()
                                 ? ckDouble
                                 : ckValue);
    }
    TZDLFields* used = Create<TZDLFields>();
    // The conditions' fields only: sorting and grouping read theirs with the passing rows.
    FFilter->TZDLFieldFilterGroup::PopulateUsedFields(used);
    // Each column goes into one of the two lists: read before the filter is asked, or only after
    // the row has passed.
    for (Integer i = 0; i < fields->GetCount(); ++i)
      (used->Contains(fields->GetItem(i)) ? FFilterColumns : FOtherColumns).push_back(i);
    Free(used);
  }
  std::vector<Integer> read;
  // Calculated fields get slots too, as their results are stored in the row beside the values that
  // were read.
  for (const TZDLFields* list : {fields, static_cast<const TZDLFields*>(FRequest->GetCalcFields())})
    for (TZDLField* field : *list) read.push_back(field->GetIndex());
  FLayout = new TZDLDataTableRowLayout(FFieldCount, read);
  FLayout->AddRef();
  try {
    // Two layouts with equal slots: rows are read into plain variants, which are quick to
    // overwrite, and those handed out are copied into the compact one, which shares texts.
    FCompactLayout = new TZDLDataTableRowLayout(*FLayout, true);
  } catch (...) {
    // The destructor does not run when the constructor raises, so the first layout's reference is
    // given back here.
    FLayout->Release();
    throw;
  }
  FCompactLayout->AddRef();
}

TZDLDataRequestDirectResult::~TZDLDataRequestDirectResult() {
  Free(FSelection);
  Free(FRequest);
  // Reading is over, so the search index is freed now. The layout and its texts live on as long as
  // rows handed out refer to them.
  FCompactLayout->EndSharing();
  FCompactLayout->Release();
  FLayout->Release();
}

// Usually gives the caller a compact copy and keeps CurrentRow to read the next record into. A row
// whose layout is no longer FLayout is handed over itself, and ReadRow makes a new one. Either way
// the caller owns what it gets.
TZDLDataTableRow* TZDLDataRequestDirectResult::TakeCurrentRow() {
  if (CurrentRow->Values.GetLayout() != FLayout) return std::exchange(CurrentRow, nullptr);
  return Create<TZDLDataTableRow>(*CurrentRow, FCompactLayout);
}

// Takes over Row and returns the row to use instead. The original is freed only after the copy
// exists, so a failure leaves it with the caller.
TZDLDataTableRow* TZDLDataRequestDirectResult::Compacted(TZDLDataTableRow* Row) {
  if (Row->Values.GetLayout() != FLayout) return Row;
  TZDLDataTableRow* compact = Create<TZDLDataTableRow>(*Row, FCompactLayout);
  Free(Row);
  return compact;
}

IPtr<IInterface> TZDLDataRequestDirectResult::GetState() { return FSelection->State; }

bool TZDLDataRequestDirectResult::FirstStep() { return ReadRow(FSelection->First()); }

bool TZDLDataRequestDirectResult::NextStep() { return ReadRow(FSelection->Next()); }

// Only for filter-first reading, as FColumnKinds is filled in that case alone. Columns holds
// positions in the request's fields, while the row is addressed by the field's index in the
// provider.
void TZDLDataRequestDirectResult::ReadColumns(const std::vector<Integer>& Columns) {
  const TZDLFields* fields = FRequest->GetFields();
  for (Integer i : Columns) {
    TZDLField* field = fields->GetItem(i);
    Variant& value = CurrentRow->Values[static_cast<size_t>(field->GetIndex())];
    switch (FColumnKinds[static_cast<size_t>(i)]) {
      case ckInteger: value.SetInteger(FSelection->GetInteger(i)); break;
      case ckDouble: value.SetDouble(FSelection->GetDouble(i)); break;
      default: value = field->GetValue(FSelection, i);
    }
  }
}

// Moves on from the record the selection stands on to the first one that passes, and leaves it in
// CurrentRow. Moved says whether there is a record at all. A rejected row object is overwritten by
// the next record.
bool TZDLDataRequestDirectResult::ReadRow(bool Moved) {
  const TZDLFields* fields = FRequest->GetFields();
  const TZDLFields* calcFields = FRequest->GetCalcFields();
  while (Moved) {
    // Asked for each record, so a query whose filter rejects nearly everything can still be
    // stopped. The caller sees the same False as at the end of the data.
    if (FRequest->CheckCanceled && FRequest->CheckCanceled()) return false;
    // Nil at the start, after the row was handed over, and while TZDLTopRows is still filling.
    if (!CurrentRow) CurrentRow = Create<TZDLDataTableRow>(FLayout);
    if (FFilterFirst) {
      // A rejected row costs only the columns the filter reads.
      ReadColumns(FFilterColumns);
      // Admits comes last, so only records that pass the filter are compared with the kept rows.
      // The remaining columns are read once all three have agreed.
      if (FFilter->Match(CurrentRow, Today) &&
          FFilter->GetSearchMatcher()->Match(FSearchColumns, FSelection, CurrentRow) &&
          (!FTop || FTop->Admits(FSelection, CurrentRow, false))) {
        ReadColumns(FOtherColumns);
        return true;
      }
      Moved = FSelection->Next();
      continue;
    }
    for (Integer i = 0; i < fields->GetCount(); ++i) {
      TZDLField* field = fields->GetItem(i);
      CurrentRow->Values[static_cast<size_t>(field->GetIndex())] = field->GetValue(FSelection, i);
    }
    // Runs after the reading loop, because Calculate takes its sources from the row. The cast
    // holds since Prepare puts only TZDLCalcField objects into this list.
    for (TZDLField* field : *calcFields)
      CurrentRow->Values[static_cast<size_t>(field->GetIndex())] = static_cast<TZDLCalcField*>(field)->Calculate(CurrentRow);
    // The filter has to wait until here, as it may test calculated fields.
    if ((!FFilter || FFilter->MatchRow(FRequest->GetRequestedFields(), CurrentRow, Today)) &&
        (!FTop || FTop->Admits(FSelection, CurrentRow, true)))
      return true;
    Moved = FSelection->Next();
  }
  return false;
}

TZDLDataRequestCachedResult::TZDLDataRequestCachedResult() : FRows(Create<TZDLDataTableRows>()) {}

namespace {
// Rows are freed in the order they lie in memory, about the order they were made: a sorted or
// grouped table would otherwise free all over the heap, which costs far more than this sort.
void PutRowsInMemoryOrder(TZDLDataTableRows* Rows) {
  // Only the first Count entries are rows. std::less gives a total order for unrelated pointers,
  // which the plain operator does not guarantee.
  if (Rows->Count > 1) std::sort(Rows->Items.begin(), Rows->Items.begin() + Rows->Count, std::less<TObject*>());
}
}  // namespace

TZDLDataRequestCachedResult::~TZDLDataRequestCachedResult() {
  PutRowsInMemoryOrder(FRows);
  Free(FRows);
}

bool TZDLDataRequestCachedResult::TakeRow(Integer Index) {
  // The end of the rows is reported this way, and also a start that lies behind the last row.
  if (Index < 0 || Index >= FRows->Count) return false;
  // The row passed is freed, unless the caller took it over: a forward-only cursor holds only the
  // rows to come.
  Free(std::exchange(CurrentRow, static_cast<TZDLDataTableRow*>(std::exchange(FRows->Items[static_cast<size_t>(Index)], nullptr))));
  return true;
}

// Jumps straight to the start instead of stepping there, since the rows are already in memory.
// FStart is cleared as it is in the base class.
bool TZDLDataRequestCachedResult::Skip() {
  FPosition = FStart;
  FStart = 0;
  return TakeRow(FPosition);
}

// --- data table ----------------------------------------------------------------------------------

TZDLDataTable::TZDLDataTable(TZDLDataProvider* Provider)
    : FFieldCount(Provider->GetFields()->GetCount()),
      FFields(static_cast<size_t>(FFieldCount), nullptr),
      FRows(Create<TZDLDataTableRows>()) {}

TZDLDataTable::~TZDLDataTable() {
  // The order of the rows no longer matters here, as the list is about to be freed.
  PutRowsInMemoryOrder(FRows);
  Free(FRows);
}

void TZDLDataTable::Clear() {
  // Both states go as well, so the next Fetch starts at the filter's own start instead of
  // continuing after the old rows.
  Text.clear();
  PreviousState = nullptr;
  State = nullptr;
  PutRowsInMemoryOrder(FRows);
  // Counted in values, not rows: 100000 rows of 50 fields are just within the bound and are freed
  // by this thread. The product is made in Int64, since it can exceed an Integer.
  if (static_cast<Int64>(FRows->Count) * FFieldCount <= 5000000)
    FRows->Clear();
  else
    FRows->ClearMultithreaded();
}

// FFields is addressed by the field's index, with nil for fields the table does not show. Fields
// beyond the count taken when the table was made are ignored.
void TZDLDataTable::SetFields(const TZDLFields* List) {
  std::fill(FFields.begin(), FFields.end(), nullptr);
  for (TZDLField* field : *List)
    if (field->GetIndex() >= 0 && field->GetIndex() < FFieldCount) FFields[static_cast<size_t>(field->GetIndex())] = field;
}

Integer TZDLDataTable::CountFieldsIn(const TZDLFields* List) const {
  Integer count = 0;
  for (TZDLField* field : FFields)
    if (field && List->Contains(field)) ++count;
  return count;
}

bool TZDLDataTable::HasField(TZDLField* Field) const {
  // The pointer is compared too, since a field of another provider may have the same index.
  return Field && Field->GetIndex() >= 0 && Field->GetIndex() < FFieldCount && FFields[static_cast<size_t>(Field->GetIndex())] == Field;
}

// ---- published properties --------------------------------------------------------------------

void TZDLFieldFilter::DeclareProperties(TClassDeclaration<TZDLFieldFilter>& D) {
  using T = TZDLFieldFilter;
  // Bound to the setter, so that a change through the property also runs Derive and reports
  // itself.
  D.Property(u"Field", &T::GetField, &T::SetField);
  D.Property(u"Operation", &T::GetOperation, &T::SetOperation).Default(ffoEquals);
  D.Property(u"Value", &T::Value, &T::Value);
  D.Property(u"Value2", &T::GetValue2, &T::SetValue2);
}

void TZDLFieldFilterByArray::DeclareProperties(TClassDeclaration<TZDLFieldFilterByArray>& D) {
  using T = TZDLFieldFilterByArray;
  D.Property(u"Field", &T::GetField, &T::SetField);
}

void TZDLFieldFilterGroup::DeclareProperties(TClassDeclaration<TZDLFieldFilterGroup>& D) {
  using T = TZDLFieldFilterGroup;
  D.Property(u"Operation", &T::GetOperation, &T::SetOperation).Default(fgoOR);
}

void TZDLFilter::DeclareProperties(TClassDeclaration<TZDLFilter>& D) {
  using T = TZDLFilter;
  // No setter: the list object belongs to the filter for its whole life, and its content is
  // changed in place. The same holds for SortBy.
  D.Property(u"GroupBy", &T::GetGroupBy);
  D.Property(u"Limit", &T::GetLimit, &T::SetLimit).Default(0);
  D.Property(u"SortBy", &T::GetSortBy);
  D.Property(u"Start", &T::GetStart, &T::SetStart).Default(0);
}

void RegisterFilterClasses() {
  RegisterPropertiesLazily<TZDLFieldFilter>();
  RegisterPropertiesLazily<TZDLFieldFilterByArray>();
  RegisterPropertiesLazily<TZDLFilter>();
}
