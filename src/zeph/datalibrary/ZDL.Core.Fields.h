#pragma once
// Typed fields of tabular data: each reads its value from a selection and knows how to compare,
// hash, display and index it, so filters, sorting, grouping and views need no concrete class.
// Also the field list and the table of indexed strings behind indexed string fields.

#include "rtl/RTL.Variant.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"

// Bits of one byte.
using TZDLFieldFlags = Byte;
constexpr TZDLFieldFlags fflGroupable = 1;    // may be a level of a grouping preset
constexpr TZDLFieldFlags fflValueFilter = 2;  // the table offers a filter by a list of its values
constexpr TZDLFieldFlags fflHidden = 8;       // internal: not listed, shown or searched
constexpr TZDLFieldFlags fflRequired = 16;    // read with every table fetch

// Kinds 0 and 1 are numeric, 2 to 4 text.
enum TZDLFieldValueKind : Byte { fvkInteger, fvkFloat, fvkString, fvkIndexedString, fvkFileName };
enum TZDLFieldSummaryKind : Byte { fskValue, fskAverage, fskSum };

struct IZDLFieldDisplayTextProvider : virtual IInterface {
  RTL_INTERFACE(IZDLFieldDisplayTextProvider, IInterface, "{5B0F4C2E-3A71-4D9B-8E26-1C7A9D40B3E5}")
  virtual String GetDisplayText(const Variant& Value) = 0;
};

class TZDLField : public TZCLUnknownObject {
  ZCL_CLASS(TZDLField, TZCLUnknownObject)
 public:
  explicit TZDLField(const String& AName);

  // The value of the current record of the selection, read from Column (the field's position in
  // the request's field list).
  virtual Variant GetValue(TZDLDataSelection* Selection, Integer Column) = 0;
  virtual bool SameValues(const Variant& V1, const Variant& V2);
  // -1, 0 or 1; EInvalidArgument "<ClassName>.CompareValues" when neither value is empty or null
  // and the two cannot be ordered.
  virtual Integer CompareValues(const Variant& V1, const Variant& V2);
  virtual Char GetAlphabeticIndex(const Variant& Value);
  virtual String GetDisplayText(const Variant& Value);
  virtual TZDLFieldValueKind GetValueKind() { return fvkInteger; }
  virtual TZDLFieldSummaryKind GetSummaryKind() { return fskValue; }
  // The value as one part of a combined group key.
  virtual String GetGroupText(const Variant& Value) { return GetDisplayText(Value); }
  virtual Int64 GetValueHash(const Variant& Value);
  // True when CompareValues is the number-aware comparison of the values' texts ignoring case,
  // so sorting may take each row's text once; a class that compares otherwise answers False.
  virtual bool ComparesTexts() const { return false; }
  // The text GetValue would hold for the column, without copying it: True with the characters,
  // valid until the selection is read again; False when the value is no plain text of the column
  // (a class that reads its value otherwise answers False).
  virtual bool PeekText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer, Integer& Length) {
    return false;
  }
  // GetDisplayText of the column's value, without reading it: True with the characters, valid
  // until the selection is read again; False when the field cannot show it in place (a class
  // that shows its values otherwise answers False).
  virtual bool PeekDisplayText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer, Integer& Length) {
    return false;
  }

  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  const String& GetName() const { return FName; }
  TZDLFieldFlags GetFlags() const { return FFlags; }
  void SetFlags(TZDLFieldFlags Value) { FFlags = Value; }
  bool HasFlag(TZDLFieldFlags Flag) const { return (FFlags & Flag) != 0; }
  // Column of the field's value in every row; set by the provider when it adds the field.
  Integer GetIndex() const { return FIndex; }
  void SetIndex(Integer Value) { FIndex = Value; }
  // -1: none.
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value) { FImageIndex = Value; }

  IPtr<IZDLFieldDisplayTextProvider> DisplayTextProvider;

 protected:
  // Raises the ordering failure named after the field's class.
  [[noreturn]] void RaiseCompareError() const;
  TZDLFieldFlags FFlags = fflGroupable;

 private:
  String FCaption;
  String FName;
  Integer FIndex = 0;
  Integer FImageIndex = -1;
};

// A list of fields; only a provider's list owns them.
class TZDLFields : public TZCLObjectListOf<TZDLField> {
  ZCL_CLASS(TZDLFields, TZCLObjectListOf<TZDLField>)
 public:
  explicit TZDLFields(bool AOwnObjects = false) : TZCLObjectListOf<TZDLField>(AOwnObjects) {}

  // Ignoring case; nil when none.
  TZDLField* FindByName(StringView Name) const;
  void Include(TZDLField* Field);
  void Assign(const TZDLFields* Source);
  bool ContainsAny(const TZDLFields* Other) const;
  // Keeps the first occurrence of each field.
  void RemoveDuplicates();
  // Each child's text names a field of the provider; unknown names are skipped.
  void LoadFromXML(TZCLXMLNode* Node, TZDLDataProvider* Provider);
  void SaveToXML(TZCLXMLNode* Node) const;
};

using TZDLCalcFieldEvent = TDelegate<void(TZDLField* Field, TZDLDataTableRow* Row, Variant& Value)>;

// A value computed from the row after its other fields were read.
class TZDLCalcField : public TZDLField {
  ZCL_CLASS(TZDLCalcField, TZDLField)
 public:
  explicit TZDLCalcField(const String& AName);
  ~TZDLCalcField() override;
  Variant GetValue(TZDLDataSelection*, Integer) override { return Variant(); }
  TZDLFieldValueKind GetValueKind() override { return fvkString; }
  // Without a handler, an empty text.
  virtual Variant Calculate(TZDLDataTableRow* Row);
  // The fields the calculation reads; owned list, not owning its fields.
  TZDLFields* GetSourceFields() const { return FSourceFields; }

  TZDLCalcFieldEvent OnCalculate;

 private:
  TZDLFields* FSourceFields;
};

class TZDLDoubleField : public TZDLField {
  ZCL_CLASS(TZDLDoubleField, TZDLField)
 public:
  using TZDLField::TZDLField;
  Variant GetValue(TZDLDataSelection* Selection, Integer Column) override;
  TZDLFieldValueKind GetValueKind() override { return fvkFloat; }
  Int64 GetValueHash(const Variant& Value) override;
};

// Days since 30 December 1899; 0 shows as an empty text.
class TZDLDateTimeField : public TZDLDoubleField {
  ZCL_CLASS(TZDLDateTimeField, TZDLDoubleField)
 public:
  using TZDLDoubleField::TZDLDoubleField;
  String GetDisplayText(const Variant& Value) override;
};

// Seconds.
class TZDLDurationField : public TZDLDoubleField {
  ZCL_CLASS(TZDLDurationField, TZDLDoubleField)
 public:
  using TZDLDoubleField::TZDLDoubleField;
  String GetDisplayText(const Variant& Value) override;
  TZDLFieldSummaryKind GetSummaryKind() override { return fskSum; }
};

class TZDLIntegerField : public TZDLField {
  ZCL_CLASS(TZDLIntegerField, TZDLField)
 public:
  explicit TZDLIntegerField(const String& AName);
  Variant GetValue(TZDLDataSelection* Selection, Integer Column) override;
  Int64 GetValueHash(const Variant& Value) override;
};

class TZDLInt64Field : public TZDLIntegerField {
  ZCL_CLASS(TZDLInt64Field, TZDLIntegerField)
 public:
  using TZDLIntegerField::TZDLIntegerField;
  Variant GetValue(TZDLDataSelection* Selection, Integer Column) override;
};

class TZDLMarkField : public TZDLIntegerField {
  ZCL_CLASS(TZDLMarkField, TZDLIntegerField)
 public:
  using TZDLIntegerField::TZDLIntegerField;
  TZDLFieldSummaryKind GetSummaryKind() override { return fskAverage; }
};

// Bytes; shown in megabytes.
class TZDLFileSizeField : public TZDLInt64Field {
  ZCL_CLASS(TZDLFileSizeField, TZDLInt64Field)
 public:
  using TZDLInt64Field::TZDLInt64Field;
  String GetDisplayText(const Variant& Value) override;
  TZDLFieldSummaryKind GetSummaryKind() override { return fskSum; }
};

class TZDLStringField : public TZDLField {
  ZCL_CLASS(TZDLStringField, TZDLField)
 public:
  explicit TZDLStringField(const String& AName);
  Variant GetValue(TZDLDataSelection* Selection, Integer Column) override;
  // Number-aware, ignoring case.
  Integer CompareValues(const Variant& V1, const Variant& V2) override;
  TZDLFieldValueKind GetValueKind() override { return fvkString; }
  bool ComparesTexts() const override { return true; }
  bool PeekText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer, Integer& Length) override;
  // The text itself unless a display-text provider is set.
  bool PeekDisplayText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer, Integer& Length) override;
};

// A full path: shows its file name, groups by its folder, compares and hashes ignoring case.
class TZDLFileNameField : public TZDLStringField {
  ZCL_CLASS(TZDLFileNameField, TZDLStringField)
 public:
  explicit TZDLFileNameField(const String& AName);
  bool SameValues(const Variant& V1, const Variant& V2) override;
  Char GetAlphabeticIndex(const Variant& Value) override;
  String GetDisplayText(const Variant& Value) override;
  TZDLFieldValueKind GetValueKind() override { return fvkFileName; }
  String GetGroupText(const Variant& Value) override;
  Int64 GetValueHash(const Variant& Value) override;
  // The name after the folder.
  bool PeekDisplayText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer, Integer& Length) override;
};

// The row holds the ID of a text of the strings table.
class TZDLIndexedStringField : public TZDLField {
  ZCL_CLASS(TZDLIndexedStringField, TZDLField)
 public:
  // The table is used, not owned.
  TZDLIndexedStringField(const String& AName, TZDLIndexedStrings* AStrings);
  Variant GetValue(TZDLDataSelection* Selection, Integer Column) override;
  Integer CompareValues(const Variant& V1, const Variant& V2) override;
  String GetDisplayText(const Variant& Value) override;
  TZDLFieldValueKind GetValueKind() override { return fvkIndexedString; }
  TZDLIndexedStrings* GetStrings() const { return FStrings; }

 private:
  TZDLIndexedStrings* FStrings;
};

// One entry of the indexed strings, in both of their chains.
struct TZDLIndexedString {
  Integer ID = 0;
  String Text;
  Integer Hash = 0;
  TZDLIndexedString* NextByText = nullptr;
  TZDLIndexedString* NextByID = nullptr;
};

// Distinct texts with positive IDs, chained by text hash and by ID hash.
class TZDLIndexedStrings : public TObject {
  ZCL_CLASS(TZDLIndexedStrings, TObject)
 public:
  static constexpr Cardinal BucketCount = 65535;

  // A table known to stay small takes fewer buckets: the full two tables are a megabyte to clear.
  explicit TZDLIndexedStrings(Cardinal ABucketCount = BucketCount);
  ~TZDLIndexedStrings() override;
  // Hash 0: the lookup3 hash of the text's UTF-8 bytes. A repeated ID is kept; the newer wins.
  void Add(Integer ID, const String& Text, Integer Hash = 0);
  // Empty for 0, negative or unknown IDs.
  String GetString(Integer ID) const;
  void Clear();
  Integer GetMaxID() const { return FMaxID; }

 private:
  std::vector<TZDLIndexedString*> FByText;  // owns the entries
  std::vector<TZDLIndexedString*> FByID;
  Cardinal FBucketCount;
  Integer FMaxID = 0;
};

class TZDLAlphabeticIndex {
 public:
  // "!" for an empty text or one that begins with a space or punctuation, else the upper-case
  // form of the first character.
  static Char GetChar(StringView Text);
};
