#pragma once
// The query engine of the data library: value lists, the sort-by list, the data selection (the
// cursor a provider opens over its records), filter trees with their text and XML forms, and the
// data provider with its requests, results and data table. Sorting, grouping and paging run in
// memory over whatever the provider's selection reads.

#include <atomic>
#include <functional>
#include <vector>

#include "zeph/datalibrary/ZDL.Core.Fields.h"
#include "rtl/RTL.Delegates.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"

class TZDLSharedTexts;
class TZDLTopRows;

// ---------------------------------------------------------------------------------------------
// Value lists and the sort-by list

class TZDLValues : public TZCLListOf<Variant> {
  ZCL_CLASS(TZDLValues, TZCLListOf<Variant>)
 public:
  TZDLValues() : TZCLListOf<Variant>(nullptr) {}
  // Add for a plain list; the unique list keeps itself sorted and distinct.
  virtual void AddValue(const Variant& Value) { Add(Value); }
  // Every value as an integer, in order; owned by the caller.
  TZCLListOf<Integer>* ToIntegerList() const;
};

class TZDLUniqueValues : public TZDLValues {
  ZCL_CLASS(TZDLUniqueValues, TZDLValues)
 public:
  // Inserts in order unless an equal value is present.
  void AddValue(const Variant& Value) override;
  // The first equal item, or -1.
  Integer IndexOf(const Variant& Value, bool FromEnd = false) const override;

 private:
  // Position of the first equal item (true) or where the value belongs (false).
  bool Find(const Variant& Value, Integer& Index) const;
};

const StringView& SortDirectionText(TZCLSortDirection Direction);
// "Default", "Ascending", "Descending" exactly; anything else is ascending.
TZCLSortDirection SortDirectionFromText(StringView Text);

// Sort keys: never a nil field, sdDefault or a field twice.
class TZDLSortByList : public TObject {
  ZCL_CLASS(TZDLSortByList, TObject)
 public:
  struct TItem {
    TZDLField* Field;
    TZCLSortDirection Direction;
  };
  void Add(TZDLField* Field, TZCLSortDirection Direction);
  void Assign(const TZDLSortByList* Source);
  void Clear();
  bool Contains(TZDLField* Field) const;
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  TZDLField* GetField(Integer Index) const { return FItems.at(Index).Field; }
  TZCLSortDirection GetDirection(Integer Index) const { return FItems.at(Index).Direction; }
  const std::vector<TItem>& GetItems() const { return FItems; }
  void PopulateUsedFields(TZDLFields* Fields) const;
  void LoadFromXML(const std::vector<TZCLXMLNode*>& Nodes, TZDLDataProvider* Provider);
  void LoadItem(TZCLXMLNode* Node, TZDLDataProvider* Provider);
  void SaveToXML(TZCLXMLNode* Node) const;

  TNotifyEvent OnChanged;

 private:
  void Changed();
  std::vector<TItem> FItems;
};

// ---------------------------------------------------------------------------------------------
// The data selection

// A forward-only cursor over the records of one request; column i is the request's i-th field.
class TZDLDataSelection : public TObject {
  ZCL_CLASS(TZDLDataSelection, TObject)
 public:
  TZDLDataSelection();
  ~TZDLDataSelection() override;

  virtual Double GetDouble(Integer Column) = 0;
  virtual Int64 GetInt64(Integer Column) = 0;
  virtual Integer GetInteger(Integer Column) = 0;
  // The column's text: the characters GetStringBuffer gives, which fields may also read in place.
  virtual String GetString(Integer Column);
  // The characters stay valid until the next call.
  virtual void GetStringBuffer(Integer Column, const Char*& Buffer, Integer& Length) = 0;
  // The text, or an array of its parts split at ';' (an empty tail part stays unassigned).
  virtual Variant GetValues(Integer Column);
  virtual bool First() = 0;
  virtual bool Next() = 0;

  // Made on first use: its buckets take half a megabyte, and most selections split no text.
  TZCLStringSharedTable* GetSharedStrings() const;
  String Text;
  IPtr<IInterface> State;

 private:
  mutable TZCLStringSharedTable* FSharedStrings = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Filters

enum TZDLFieldFilterOperation : Byte {
  ffoEquals, ffoNotEquals, ffoBetween, ffoLessThan, ffoLessThanOrEquals, ffoGreaterThan,
  ffoGreaterThanOrEquals, ffoContains, ffoBeginsWith, ffoEndsWith, ffoLastDays
};
ZCL_ENUM(TZDLFieldFilterOperation, ffoEquals, ffoNotEquals, ffoBetween, ffoLessThan, ffoLessThanOrEquals,
         ffoGreaterThan, ffoGreaterThanOrEquals, ffoContains, ffoBeginsWith, ffoEndsWith, ffoLastDays);
enum TZDLFieldFilterGroupOperation : Byte { fgoOR, fgoAND, fgoNOTOR, fgoNOTAND };
ZCL_ENUM(TZDLFieldFilterGroupOperation, fgoOR, fgoAND, fgoNOTOR, fgoNOTAND);

String FieldFilterOperationText(TZDLFieldFilterOperation Operation);
String FieldFilterGroupOperationText(TZDLFieldFilterGroupOperation Operation);

class TZDLCustomFieldFilter : public TZCLLockablePersistent {
  ZCL_CLASS(TZDLCustomFieldFilter, TZCLLockablePersistent)
 public:
  explicit TZDLCustomFieldFilter(TZDLDataProvider* AProvider) : FProvider(AProvider) {}

  // Appends the text form.
  virtual void WriteText(String& Builder) const = 0;
  String ToString() const override;
  virtual void Clear() {}
  virtual void Load(TZCLXMLNode* Node) = 0;
  virtual void Save(TZCLXMLNode* Node) = 0;
  // A new empty node of the same class.
  virtual TZDLCustomFieldFilter* CreateSame(TZDLDataProvider* AProvider) const = 0;
  // Today is the day number of the evaluating result.
  virtual bool Match(TZDLDataTableRow* Row, Integer Today) = 0;
  virtual bool IsUsingField(TZDLField* Field) const = 0;
  virtual void PopulateUsedFields(TZDLFields* Fields) const = 0;
  virtual bool IsTimeDependent() const { return false; }
  virtual bool IsEmpty() const = 0;

  // Load inside an update bracket, cleared first; the bracket closes also on failure.
  void LoadFromXML(TZCLXMLNode* Node);
  void SaveToXML(TZCLXMLNode* Node);
  TZDLDataProvider* GetProvider() const { return FProvider; }

  TNotifyEvent OnChanged;

 protected:
  void DoChanged(TZCLPersistentChanges Changes) override;
  void ChildChanged(TObject*) { Changed(1); }
  TZDLDataProvider* FProvider;
};

class TZDLFieldFilter : public TZDLCustomFieldFilter {
  ZCL_CLASS(TZDLFieldFilter, TZDLCustomFieldFilter)
 public:
  using TZDLCustomFieldFilter::TZDLCustomFieldFilter;
  void WriteText(String& Builder) const override;
  void Load(TZCLXMLNode* Node) override;
  static void DeclareProperties(TClassDeclaration<TZDLFieldFilter>& D);
  void Save(TZCLXMLNode* Node) override;
  TZDLCustomFieldFilter* CreateSame(TZDLDataProvider* AProvider) const override;
  bool Match(TZDLDataTableRow* Row, Integer Today) override;
  bool IsUsingField(TZDLField* AField) const override { return FField && FField == AField; }
  void PopulateUsedFields(TZDLFields* Fields) const override;
  bool IsTimeDependent() const override { return FOperation == ffoLastDays; }
  bool IsEmpty() const override { return FField == nullptr; }

  TZDLField* GetField() const { return FField; }
  void SetField(TZDLField* Value);
  TZDLFieldFilterOperation GetOperation() const { return FOperation; }
  void SetOperation(TZDLFieldFilterOperation Value);
  const Variant& GetValue2() const { return FValue2; }
  void SetValue2(const Variant& Value);

  // A plain member: writers set Value2 after it, which derives the comparison.
  Variant Value;

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  void Derive();
  bool MatchValue(const Variant& X, Integer Today);
  TZDLField* FField = nullptr;
  TZDLFieldFilterOperation FOperation = ffoEquals;
  Variant FValue2;
  bool FCompareDisplayTexts = false;
  bool FNumeric = true;
  bool FFolderOnly = false;
  // A file name: its BEGINS compares with case, as the system names files.
  bool FFileName = false;
};

class TZDLFieldFilterByArray : public TZDLCustomFieldFilter {
  ZCL_CLASS(TZDLFieldFilterByArray, TZDLCustomFieldFilter)
 public:
  TZDLFieldFilterByArray(TZDLDataProvider* AProvider, TZDLField* AField = nullptr);
  ~TZDLFieldFilterByArray() override;
  static void DeclareProperties(TClassDeclaration<TZDLFieldFilterByArray>& D);
  void WriteText(String& Builder) const override;
  // No XML form: ENotSupportedException "<ClassName>.Load" / ".Save".
  void Load(TZCLXMLNode* Node) override;
  void Save(TZCLXMLNode* Node) override;
  TZDLCustomFieldFilter* CreateSame(TZDLDataProvider* AProvider) const override;
  bool Match(TZDLDataTableRow* Row, Integer Today) override;
  bool IsUsingField(TZDLField* AField) const override { return FField && FField == AField; }
  void PopulateUsedFields(TZDLFields* Fields) const override;
  bool IsEmpty() const override { return !FField || FValues->GetCount() == 0; }

  TZDLField* GetField() const { return FField; }
  void SetField(TZDLField* Value);
  // Sorted and distinct, so matching is a binary search.
  TZDLUniqueValues* GetValues() const { return FValues; }

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  void ValuesNotify(TObject*, const Variant&, TCollectionNotification) { Changed(1); }
  TZDLField* FField;
  TZDLUniqueValues* FValues;
};

class TZDLFieldFilterGroup : public TZDLCustomFieldFilter {
  ZCL_CLASS(TZDLFieldFilterGroup, TZDLCustomFieldFilter)
 public:
  using TZDLCustomFieldFilter::TZDLCustomFieldFilter;
  ~TZDLFieldFilterGroup() override;
  static void DeclareProperties(TClassDeclaration<TZDLFieldFilterGroup>& D);
  void WriteText(String& Builder) const override;
  void Clear() override;
  void Load(TZCLXMLNode* Node) override;
  void Save(TZCLXMLNode* Node) override;
  TZDLCustomFieldFilter* CreateSame(TZDLDataProvider* AProvider) const override;
  bool Match(TZDLDataTableRow* Row, Integer Today) override;
  bool IsUsingField(TZDLField* Field) const override;
  void PopulateUsedFields(TZDLFields* Fields) const override;
  bool IsTimeDependent() const override;
  bool IsEmpty() const override;

  TZDLFieldFilter* Add();
  TZDLFieldFilter* Add(TZDLField* Field, TZDLFieldFilterOperation Operation);
  TZDLFieldFilter* Add(TZDLField* Field, const Variant& Value, const Variant& Value2,
                       TZDLFieldFilterOperation Operation);
  TZDLFieldFilterByArray* AddArray(TZDLField* Field, const TZDLValues* Values = nullptr);
  TZDLFieldFilterGroup* AddGroup();
  // The group becomes "Field has one of these values"; consecutive integers become ranges.
  void AddValues(const TZDLValues* Values, TZDLField* Field);
  void Remove(TZDLCustomFieldFilter* Child);
  // Drops empty children and lifts single children; reports nothing.
  void Pack();

  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  TZDLCustomFieldFilter* GetItem(Integer Index) const { return FItems.at(Index); }
  TZDLFieldFilterGroupOperation GetOperation() const { return FOperation; }
  void SetOperation(TZDLFieldFilterGroupOperation Value);

 protected:
  void DoAssign(TPersistent* Source) override;
  void LoadGroup(TZCLXMLNode* Element);
  void SaveGroup(TZCLXMLNode* Element);
  void FreeItems();
  template <class T>
  T* AddChild(T* Child);
  std::vector<TZDLCustomFieldFilter*> FItems;  // owned
  TZDLFieldFilterGroupOperation FOperation = fgoOR;
};

class TZDLFilter : public TZDLFieldFilterGroup {
  ZCL_CLASS(TZDLFilter, TZDLFieldFilterGroup)
 public:
  explicit TZDLFilter(TZDLDataProvider* AProvider);
  ~TZDLFilter() override;
  static void DeclareProperties(TClassDeclaration<TZDLFilter>& D);
  void Clear() override;
  // The first child "group" of Node is the root element.
  void Load(TZCLXMLNode* Node) override;
  void Save(TZCLXMLNode* Node) override;
  TZDLCustomFieldFilter* CreateSame(TZDLDataProvider* AProvider) const override;
  bool IsUsingField(TZDLField* Field) const override;
  void PopulateUsedFields(TZDLFields* Fields) const override;
  bool IsEmpty() const override;
  bool HasSortingOrGrouping() const;

  TZDLFields* GetGroupBy() const { return FGroupBy; }
  TZDLSortByList* GetSortBy() const { return FSortBy; }
  Cardinal GetLimit() const { return FLimit; }
  void SetLimit(Cardinal Value);
  Cardinal GetStart() const { return FStart; }
  void SetStart(Cardinal Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  void GroupByNotify(TObject*, TZDLField* const&, TCollectionNotification) { Changed(1); }
  TZDLFields* FGroupBy;
  TZDLSortByList* FSortBy;
  Cardinal FLimit = 0;
  Cardinal FStart = 0;
};

// Active when both the field and the character are set.
class TZDLAlphabeticIndexFilter : public TPersistent {
  ZCL_CLASS(TZDLAlphabeticIndexFilter, TPersistent)
 public:
  void Assign(TPersistent* Source) override;
  bool IsActive() const { return FField && FChar; }
  bool Match(TZDLDataTableRow* Row);
  void Reset();
  TZDLField* GetField() const { return FField; }
  void SetField(TZDLField* Value);
  Char GetChar() const { return FChar; }
  void SetChar(Char Value);

  TNotifyEvent OnChanged;

 private:
  TZDLField* FField = nullptr;
  Char FChar = 0;
};

// The quick-search text of a filter: every word must occur in one of the searched fields.
class TZDLFilterSearchString : public TZCLSearchString {
  ZCL_CLASS(TZDLFilterSearchString, TZCLSearchString)
 public:
  // True for an empty mask, or when every word occurs in the display text of a field of the
  // list that is not hidden and holds text.
  bool Match(const TZDLFields* Fields, TZDLDataTableRow* Row);
  // Match over the record the selection stands on, given the searched fields of the list with
  // their request positions, in the list's order. Texts are read in place where the field allows
  // it; another field's value is read into Row.
  struct TColumn {
    TZDLField* Field;
    Integer Column;
  };
  bool Match(const std::vector<TColumn>& Columns, TZDLDataSelection* Selection, TZDLDataTableRow* Row);
  // Whether Match searches the field.
  static bool Searches(TZDLField* Field);
};

class TZDLAdvancedFilter : public TZDLFilter {
  ZCL_CLASS(TZDLAdvancedFilter, TZDLFilter)
 public:
  explicit TZDLAdvancedFilter(TZDLDataProvider* AProvider);
  ~TZDLAdvancedFilter() override;
  void Clear() override;
  TZDLCustomFieldFilter* CreateSame(TZDLDataProvider* AProvider) const override;
  bool IsUsingField(TZDLField* Field) const override;
  void PopulateUsedFields(TZDLFields* Fields) const override;
  bool IsEmpty() const override;
  // The alphabetic index, the tree, then the search string over Fields.
  bool MatchRow(const TZDLFields* Fields, TZDLDataTableRow* Row, Integer Today);

  TZDLAlphabeticIndexFilter* GetAlphabeticIndex() const { return FAlphabeticIndex; }
  TZDLFilterSearchString* GetSearchMatcher() const { return FSearchString; }
  String GetSearchString() const;
  void SetSearchString(const String& Value);

 protected:
  void DoAssign(TPersistent* Source) override;

 private:
  TZDLAlphabeticIndexFilter* FAlphabeticIndex;
  TZDLFilterSearchString* FSearchString;
};

// ---------------------------------------------------------------------------------------------
// Provider, requests, results and the data table

using TZDLCheckCanceled = std::function<bool()>;
using TZDLEnumValuesProc = std::function<void(const Variant& Value)>;

// Which fields of the provider rows keep a value for, and where: the rows a request reads share
// the layout of its fields, so that a row of a wide provider holds only the values it read.
class TZDLDataTableRowLayout {
 public:
  // Places for the given fields (by Index, each below FieldCount), in their order. Compact: the
  // places are of the compact form kept rows hold (see TZDLDataTableRowValues).
  TZDLDataTableRowLayout(Integer AFieldCount, const std::vector<Integer>& Fields, bool ACompact = false);
  // A place for every field.
  explicit TZDLDataTableRowLayout(Integer AFieldCount);
  // The same places in the compact form.
  TZDLDataTableRowLayout(const TZDLDataTableRowLayout& Source, bool ACompact);
  ~TZDLDataTableRowLayout();
  TZDLDataTableRowLayout(const TZDLDataTableRowLayout&) = delete;
  TZDLDataTableRowLayout& operator=(const TZDLDataTableRowLayout&) = delete;
  Integer GetFieldCount() const { return static_cast<Integer>(FSlotOf.size()); }
  Integer GetSlotCount() const { return FSlotCount; }
  bool IsCompact() const { return FCompact; }
  // The texts the compact rows of this layout share; nil for a layout of variants.
  TZDLSharedTexts* GetSharedTexts() const { return FSharedTexts; }
  // No more texts are shared after this: the index that finds them is freed.
  void EndSharing();
  // The place of the field, or -1.
  Integer SlotOf(size_t Field) const { return FSlotOf[Field]; }
  void AddRef() { FRefs.fetch_add(1, std::memory_order_relaxed); }
  // Frees the layout with its last reference.
  void Release();

 private:
  std::atomic<Integer> FRefs{0};
  Integer FSlotCount = 0;
  bool FCompact = false;
  std::vector<Integer> FSlotOf;  // by field index
  TZDLSharedTexts* FSharedTexts = nullptr;
};

// The values of a row, one per field of the provider by the field's Index; unread fields stay
// unassigned. Reading a field the row has no place for gives an unassigned value; writing one
// gives the row a place for every field.
// The rows a fetch keeps hold their values in a compact form, 16 bytes a value with texts beside
// it; a value is made into a variant of its own the first time a reference to it is asked for, and
// stays one. Get and Read make none, so that they may read a row from several threads at once.
class TZDLDataTableRowValues {
 public:
  explicit TZDLDataTableRowValues(Integer FieldCount);
  explicit TZDLDataTableRowValues(TZDLDataTableRowLayout* Layout);
  // The values of Source in the compact Layout, which has Source's places.
  TZDLDataTableRowValues(const TZDLDataTableRowValues& Source, TZDLDataTableRowLayout* Layout);
  TZDLDataTableRowValues(const TZDLDataTableRowValues& Other);
  TZDLDataTableRowValues& operator=(const TZDLDataTableRowValues& Other);
  ~TZDLDataTableRowValues();

  size_t size() const { return static_cast<size_t>(FBlock->Layout->GetFieldCount()); }
  const Variant& operator[](size_t Field) const {
    const TZDLDataTableRowLayout* layout = FBlock->Layout;
    const Integer slot = layout->SlotOf(Field);
    if (slot < 0) return FUnread;
    return layout->IsCompact() ? Boxed(slot) : FBlock->Slots()[slot];
  }
  Variant& operator[](size_t Field) {
    const TZDLDataTableRowLayout* layout = FBlock->Layout;
    const Integer slot = layout->SlotOf(Field);
    if (slot < 0) return Widen(Field);
    return layout->IsCompact() ? Boxed(slot) : FBlock->Slots()[slot];
  }
  // The value, made on the stack where the row holds it compact.
  Variant Get(size_t Field) const {
    const Integer slot = FBlock->Layout->SlotOf(Field);
    if (slot < 0) return FUnread;
    return FBlock->Layout->IsCompact() ? FBlock->CompactSlots()[slot].Value() : FBlock->Slots()[slot];
  }
  // Proc(const Variant&) on the value without copying a variant the row holds.
  template <class F>
  decltype(auto) Read(size_t Field, F&& Proc) const {
    const Integer slot = FBlock->Layout->SlotOf(Field);
    if (slot < 0) return Proc(FUnread);
    if (!FBlock->Layout->IsCompact()) return Proc(static_cast<const Variant&>(FBlock->Slots()[slot]));
    const TCompactSlot& compact = FBlock->CompactSlots()[slot];
    if (compact.Form == TCompactSlot::fBoxed) return Proc(static_cast<const Variant&>(*compact.Box));
    return Proc(static_cast<const Variant&>(compact.Value()));
  }
  const TZDLDataTableRowLayout* GetLayout() const { return FBlock->Layout; }
  // The text of the field when it is one its layout's rows share, else nil: rows whose values
  // give the same pointer hold equal texts.
  const Char* GetSharedText(size_t Field) const {
    const Integer slot = FBlock->Layout->SlotOf(Field);
    if (slot < 0 || !FBlock->Layout->IsCompact()) return nullptr;
    const TCompactSlot& compact = FBlock->CompactSlots()[slot];
    return compact.Form == TCompactSlot::fSharedText ? compact.Text : nullptr;
  }

 private:
  // A value of the compact form: a number or other plain kind in place, a text beside it (its own,
  // or one the rows of its layout share), anything else or a value a reference was asked for in a
  // variant of its own.
  struct TCompactSlot {
    enum TForm : Byte { fPlain, fText, fSharedText, fBoxed };
    TVarType Type;
    TForm Form;
    Cardinal Length;  // of a text
    union {
      Int64 Bits;
      double Real;
      Char* Text;
      Variant* Box;
    };
    // Texts may be shared through Texts (nil: none), Slot being this value's place.
    void Assign(const Variant& Source, TZDLSharedTexts* Texts, size_t Slot);
    void CopyFrom(const TCompactSlot& Source);
    void Destroy();
    Variant Value() const;
  };
  static_assert(sizeof(TCompactSlot) == 16);
  // The layout, then its slot count of values: one allocation, so that a row is two.
  struct TBlock {
    TZDLDataTableRowLayout* Layout;
    Variant* Slots() { return reinterpret_cast<Variant*>(this + 1); }
    TCompactSlot* CompactSlots() { return reinterpret_cast<TCompactSlot*>(this + 1); }
  };
  static_assert(sizeof(TBlock) % alignof(Variant) == 0);
  static const Variant FUnread;
  static TBlock* NewBlock(TZDLDataTableRowLayout* Layout, const TBlock* Source);
  static void FreeBlock(TBlock* Block);
  Variant& Boxed(Integer Slot) const;
  Variant& Widen(size_t Field);
  TBlock* FBlock;
};

class TZDLDataTableRow : public TObject {
  ZCL_CLASS(TZDLDataTableRow, TObject)
 public:
  explicit TZDLDataTableRow(Integer FieldCount) : Values(FieldCount) {}
  explicit TZDLDataTableRow(TZDLDataTableRowLayout* Layout) : Values(Layout) {}
  // A copy of Source in the compact Layout (see TZDLDataTableRowValues).
  TZDLDataTableRow(const TZDLDataTableRow& Source, TZDLDataTableRowLayout* Layout)
      : GroupIndex(Source.GroupIndex), Position(Source.Position), Values(Source.Values, Layout) {}
  // 32-bit, so ordering and grouping hold past 65,535 rows.
  Cardinal GroupIndex = 0;
  Cardinal Position = 0;
  TZDLDataTableRowValues Values;
};

class TZDLDataTableRows : public TZCLFastObjectList {
  ZCL_CLASS(TZDLDataTableRows, TZCLFastObjectList)
 public:
  TZDLDataTableRow* GetRow(Integer Index) const { return static_cast<TZDLDataTableRow*>(Items[Index]); }
  // By the pairs in order, on worker threads above 100 rows.
  void Sort(const TZDLSortByList* SortBy);
  // Rows with equal keys gather at their first row's place, keeping their order.
  void Group(const TZDLFields* GroupBy);
};

// The state of a table whose last fetch its filter's Limit cut short: the next page of the same
// fetch starts at the returned row (Start counts matching rows). The data table keeps it as its
// State until that page is fetched; a provider's own state stands in its place.
struct IZDLDataTableContinuation : virtual IInterface {
  RTL_INTERFACE(IZDLDataTableContinuation, IInterface, "{90F16037-4BA9-48C9-A751-802A7E28E807}")
  virtual Cardinal GetNextStart() = 0;
};

class TZDLDataProvider : public TZCLUnknownObject {
  ZCL_CLASS(TZDLDataProvider, TZCLUnknownObject)
 public:
  TZDLDataProvider();
  ~TZDLDataProvider() override;
  // Runs PopulateFields.
  void AfterConstruction() override;

  Integer AddField(TZDLField* Field);
  Integer AddHiddenField(TZDLField* Field);
  TZDLField* FieldByName(StringView Name) const;
  TZDLFields* GetFields() const { return FFields; }

  TZDLDataRequest* CreateRequest();
  // Takes the request: nil (and the request freed) when nothing can be selected.
  class TZDLDataRequestResult* ExecuteRequest(TZDLDataRequest* Request);
  TZDLDataRequestResult* Select(TZDLField* Field, TZDLFilter* Filter, const TZDLCheckCanceled& CheckCanceled);
  // Appends the matching rows to the table; Fields nil: all fields. A table that holds a
  // continuation gets the next page: the filter's Start is taken from the continuation.
  void Fetch(TZDLDataTable* Table, TZDLFilter* Filter, const TZDLCheckCanceled& CheckCanceled,
             const TZDLFields* Fields = nullptr);
  // Each element of an array value is passed on its own.
  void EnumValues(TZDLField* Field, TZDLFilter* Filter, const TZDLCheckCanceled& CheckCanceled,
                  const TZDLEnumValuesProc& Proc);
  void PopulateFieldValues(TZDLField* Field, TZDLValues* Values, TZDLFilter* Filter);

 protected:
  // Opens a selection over the request's Fields; False when nothing can be selected.
  virtual bool ExecuteCore(TZDLDataRequest* Request, TZDLDataSelection*& Selection) = 0;
  virtual void PopulateFields() = 0;

 private:
  TZDLFields* FFields;  // owning
};

class TZDLDataRequest : public TObject {
  ZCL_CLASS(TZDLDataRequest, TObject)
 public:
  explicit TZDLDataRequest(TZDLDataProvider* AProvider);
  ~TZDLDataRequest() override;

  void AddField(TZDLField* Field);
  // RequiredOnly: only the fields flagged required, and to Fields only.
  void AddFields(const TZDLFields* List, bool RequiredOnly);
  // Takes a copy, packs it and reads every field it uses.
  void SetFilter(TZDLFilter* AFilter);
  // Resolves calculated fields and drops duplicates.
  void Prepare();

  TZDLFields* GetCalcFields() const { return FCalcFields; }
  TZDLFields* GetFields() const { return FFields; }
  TZDLFields* GetRequestedFields() const { return FRequestedFields; }
  TZDLAdvancedFilter* GetFilter() const { return FFilter; }
  TZDLDataProvider* GetProvider() const { return FProvider; }

  TZDLCheckCanceled CheckCanceled;
  IPtr<IInterface> PreviousState;

 private:
  TZDLFields* FCalcFields;
  TZDLFields* FFields;
  TZDLFields* FRequestedFields;
  TZDLAdvancedFilter* FFilter;
  TZDLDataProvider* FProvider;
};

// A forward-only cursor over a request's rows: First once, then Next until False.
class TZDLDataRequestResult : public TObject {
  ZCL_CLASS(TZDLDataRequestResult, TObject)
 public:
  TZDLDataRequestResult();
  ~TZDLDataRequestResult() override;
  // EInvalidOperation "Cannot jump back" when called twice.
  bool First();
  bool Next();
  virtual IPtr<IInterface> GetState() { return nullptr; }
  // The limit ended the rows, so more may follow.
  bool GetLimitReached() const { return FLimitReached; }

  // The caller may take the row over and set this to nil.
  TZDLDataTableRow* CurrentRow = nullptr;
  String Text;
  // The day number when the result was made.
  Integer Today = 0;

 protected:
  friend class TZDLDataProvider;
  virtual bool FirstStep() = 0;
  virtual bool NextStep() = 0;
  virtual bool Skip();
  // The current row for the caller to keep: CurrentRow, set to nil, or a compact copy of it.
  virtual TZDLDataTableRow* TakeCurrentRow() { return std::exchange(CurrentRow, nullptr); }
  bool FStarted = false;
  Integer FLimitCounter = -1;
  Integer FStart = 0;
  bool FLastStep = false;
  bool FLimitReached = false;
};

class TZDLDataRequestDirectResult : public TZDLDataRequestResult {
  ZCL_CLASS(TZDLDataRequestDirectResult, TZDLDataRequestResult)
 public:
  // Takes the request and the selection.
  TZDLDataRequestDirectResult(TZDLDataRequest* ARequest, TZDLDataSelection* ASelection);
  ~TZDLDataRequestDirectResult() override;
  IPtr<IInterface> GetState() override;

 protected:
  bool FirstStep() override;
  bool NextStep() override;
  // A compact copy: the current row stays to read the next record into.
  TZDLDataTableRow* TakeCurrentRow() override;

 private:
  friend class TZDLDataProvider;
  // Row, read by this result, in the compact form (Row freed), or Row itself if it was widened.
  TZDLDataTableRow* Compacted(TZDLDataTableRow* Row);
  bool ReadRow(bool Moved);
  void ReadColumns(const std::vector<Integer>& Columns);
  TZDLDataRequest* FRequest;
  TZDLDataSelection* FSelection;
  TZDLAdvancedFilter* FFilter;  // nil when empty
  Integer FFieldCount;
  // Without an alphabetic index or calculated fields a row reads the columns the filter's
  // conditions test first, then matches the quick search on the texts in the selection, and reads
  // the other columns only when it passes.
  bool FFilterFirst = false;
  std::vector<Integer> FFilterColumns, FOtherColumns;
  // By request column, how ReadColumns reads it.
  enum TColumnKind : Byte { ckValue, ckInteger, ckDouble };
  std::vector<TColumnKind> FColumnKinds;
  std::vector<TZDLFilterSearchString::TColumn> FSearchColumns;
  // Set while a limited sort reads: a passing row that cannot be among the first is skipped.
  TZDLTopRows* FTop = nullptr;
  // Places for the request's fields and calculated fields, in every row it reads, and the same
  // places in the rows it gives to be kept.
  TZDLDataTableRowLayout* FLayout;
  TZDLDataTableRowLayout* FCompactLayout;
};

class TZDLDataRequestCachedResult : public TZDLDataRequestResult {
  ZCL_CLASS(TZDLDataRequestCachedResult, TZDLDataRequestResult)
 public:
  TZDLDataRequestCachedResult();
  ~TZDLDataRequestCachedResult() override;
  IPtr<IInterface> GetState() override { return FState; }
  TZDLDataTableRows* GetRows() const { return FRows; }

 protected:
  friend class TZDLDataProvider;
  bool FirstStep() override { return TakeRow(0); }
  bool NextStep() override { return TakeRow(++FPosition); }
  bool Skip() override;

 private:
  bool TakeRow(Integer Index);
  TZDLDataTableRows* FRows;
  Integer FPosition = 0;
  IPtr<IInterface> FState;
};

class TZDLDataTable : public TObject {
  ZCL_CLASS(TZDLDataTable, TObject)
 public:
  explicit TZDLDataTable(TZDLDataProvider* Provider);
  ~TZDLDataTable() override;
  // Large tables are freed on worker threads.
  void Clear();
  void SetFields(const TZDLFields* List);
  // How many of the table's fields are in List.
  Integer CountFieldsIn(const TZDLFields* List) const;
  bool HasField(TZDLField* Field) const;
  bool IsStateEmpty() const { return !State; }
  bool HasAnyState() const { return State || PreviousState; }

  Integer GetFieldCount() const { return FFieldCount; }
  TZDLField* GetField(Integer Index) const { return FFields[Index]; }
  TZDLDataTableRows* GetRows() const { return FRows; }
  Integer GetRowCount() const { return FRows->Count; }
  TZDLDataTableRow* GetRow(Integer Index) const { return FRows->GetRow(Index); }

  String Text;
  IPtr<IInterface> State;
  IPtr<IInterface> PreviousState;

 private:
  Integer FFieldCount;
  std::vector<TZDLField*> FFields;
  TZDLDataTableRows* FRows;
};

// The day number of a date-time.
Integer ZDLDayOf(TDateTime Value);

// Declares the filters' published properties (unit initialization).
void RegisterFilterClasses();
