/*
 * Implements how each kind of table column reads, compares, hashes and shows its values. The base
 * class works on variants and their text; subclasses replace only the steps where their type
 * differs, so callers use one set of virtual methods. The peek methods mirror the reading and
 * display methods without copying text, and must give the same characters. Indexed string fields
 * hold only an ID in the row and fetch the text from TZDLIndexedStrings, which links every entry
 * into one chain by text and one by ID.
 */
#include "zeph/datalibrary/ZDL.Core.Fields.h"

#include "zeph/datalibrary/ZDL.Core.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

// The length is given in bytes, and case counts. The 32-bit result passes through the signed
// Integer before widening, so 0xFFFFFFFF comes out as -1.
Int64 HashUTF16(StringView Text) {
  return static_cast<Integer>(
      TZCLHashBobJenkins::HashLittle(Text.data(), Text.size() * sizeof(Char), 0));
}

// Position after the last "/", 0 when none: on this system ":" and "\" are part of a name.
size_t FolderLength(StringView Text) {
  // The slash belongs to the folder: in "/music/a.mp3" the last one is at 6, so the folder length
  // is 7.
  const size_t p = Text.find_last_of(u'/');
  return p == StringView::npos ? 0 : p + 1;
}

bool IsEmptyOrNull(const Variant& V) { return V.IsEmpty() || V.IsNull(); }
}  // namespace

// --- TZDLField -------------------------------------------------------------------------------

TZDLField::TZDLField(const String& AName) : FCaption(AName), FName(AName) {}

bool TZDLField::SameValues(const Variant& V1, const Variant& V2) { return VarSameValue(V1, V2); }

void TZDLField::RaiseCompareError() const { throw EInvalidArgument(ClassName() + u".CompareValues"); }

// Values that cannot be ordered, whether by answer or by exception, fall through to the checks
// below. There an empty or null value sorts before any other, and only two real values raise the
// error.
Integer TZDLField::CompareValues(const Variant& V1, const Variant& V2) {
  try {
    switch (VarCompareValue(V1, V2)) {
      case vrEqual: return 0;
      case vrLessThan: return -1;
      case vrGreaterThan: return 1;
      default: break;
    }
  } catch (const EVariantError&) {
  }
  if (IsEmptyOrNull(V1)) return -1;
  if (IsEmptyOrNull(V2)) return 1;
  RaiseCompareError();
}

// Works from the display text, so the letter agrees with what the user sees.
Char TZDLField::GetAlphabeticIndex(const Variant& Value) { return TZDLAlphabeticIndex::GetChar(GetDisplayText(Value)); }

String TZDLField::GetDisplayText(const Variant& Value) {
  if (DisplayTextProvider) return DisplayTextProvider->GetDisplayText(Value);
  return VarToStr(Value);
}

// Uses the plain text of the value, so a display text provider does not influence the hash.
Int64 TZDLField::GetValueHash(const Variant& Value) { return HashUTF16(VarToStr(Value)); }

// --- TZDLFields ------------------------------------------------------------------------------

TZDLField* TZDLFields::FindByName(StringView Name) const {
  for (TZDLField* field : *this)
    if (zcSameText(field->GetName(), Name)) return field;
  return nullptr;
}

void TZDLFields::Include(TZDLField* Field) {
  if (!Contains(Field)) Add(Field);
}

// Copies the pointers, not the fields. Source must be a different list, because this one is
// emptied first.
void TZDLFields::Assign(const TZDLFields* Source) {
  Clear();
  SetCapacity(Source->GetCount());
  for (TZDLField* field : *Source) Add(field);
}

bool TZDLFields::ContainsAny(const TZDLFields* Other) const {
  for (TZDLField* field : *Other)
    if (Contains(field)) return true;
  return false;
}

void TZDLFields::RemoveDuplicates() {
  // Going down from the end, a deletion moves only items already checked. In A, B, A the item at 2
  // matches the one at 0 and is deleted; the break is needed because index i no longer holds that
  // item.
  for (Integer i = GetCount() - 1; i > 0; --i)
    for (Integer j = 0; j < i; ++j)
      if (GetItem(j) == GetItem(i)) {
        Delete(i);
        break;
      }
}

// Adds to what the list already holds and does not filter repeats.
void TZDLFields::LoadFromXML(TZCLXMLNode* Node, TZDLDataProvider* Provider) {
  for (Integer i = 0; i < Node->GetCount(); ++i)
    if (TZDLField* field = Provider->FieldByName(Node->GetNode(i)->GetNodeValue())) Add(field);
}

void TZDLFields::SaveToXML(TZCLXMLNode* Node) const {
  for (TZDLField* field : *this) Node->Add(u"item")->SetNodeValue(field->GetName());
}

// --- field classes ---------------------------------------------------------------------------

TZDLCalcField::TZDLCalcField(const String& AName) : TZDLField(AName), FSourceFields(Create<TZDLFields>()) {}

TZDLCalcField::~TZDLCalcField() { Free(FSourceFields); }

Variant TZDLCalcField::Calculate(TZDLDataTableRow* Row) {
  // Starts as an empty text, so a handler that leaves it alone still yields a string value.
  Variant value(u"");
  if (OnCalculate) OnCalculate(this, Row, value);
  return value;
}

Variant TZDLDoubleField::GetValue(TZDLDataSelection* Selection, Integer Column) {
  return Variant(Selection->GetDouble(Column));
}

// Hashes the bytes of the number itself, so values that differ only beyond the digits shown as
// text are still told apart.
Int64 TZDLDoubleField::GetValueHash(const Variant& Value) {
  const double d = Value.AsDouble();
  return static_cast<Integer>(TZCLHashBobJenkins::HashLittle(&d, sizeof(d), 0));
}

String TZDLDateTimeField::GetDisplayText(const Variant& Value) {
  const double d = Value.AsDouble();
  // Without this, 0 would show as 30 December 1899.
  if (d == 0) return String();
  return FormatDateTime(u"yyyy.mm.dd hh:nn:ss", TDateTime(d));
}

String TZDLDurationField::GetDisplayText(const Variant& Value) {
  // A set of time parts as a bit mask. The narrowing to Single below keeps whole seconds exact up
  // to 16777216.
  constexpr TZCLTimeParts parts = (1 << tpHours) | (1 << tpMinutes) | (1 << tpSeconds);
  return TZCLTimeFormat::Format(static_cast<Single>(Value.AsDouble()), parts, u":", true);
}

// Adds to the groupable flag of the base, 1 | 2 = 3. The Int64, mark and file size fields inherit
// it.
TZDLIntegerField::TZDLIntegerField(const String& AName) : TZDLField(AName) { FFlags |= fflValueFilter; }

Variant TZDLIntegerField::GetValue(TZDLDataSelection* Selection, Integer Column) {
  return Variant(Selection->GetInteger(Column));
}

// The number is its own hash, so different values never collide.
Int64 TZDLIntegerField::GetValueHash(const Variant& Value) { return Value.AsInt64(); }

Variant TZDLInt64Field::GetValue(TZDLDataSelection* Selection, Integer Column) {
  return Variant(static_cast<long long>(Selection->GetInt64(Column)));
}

String TZDLFileSizeField::GetDisplayText(const Variant& Value) {
  // 1048576 is 1024 * 1024: 1572864 bytes gives 1.5, shown with two decimals.
  return FormatFloat(u"0.00 MB", (Value / Variant(1048576)).AsDouble());
}

TZDLStringField::TZDLStringField(const String& AName) : TZDLField(AName) { FFlags |= fflValueFilter; }

Variant TZDLStringField::GetValue(TZDLDataSelection* Selection, Integer Column) {
  return Variant(Selection->GetString(Column));
}

bool TZDLStringField::PeekText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer, Integer& Length) {
  Selection->GetStringBuffer(Column, Buffer, Length);
  return true;
}

bool TZDLStringField::PeekDisplayText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer,
                                      Integer& Length) {
  // A provider may show something other than the stored text, so the buffer is refused then and
  // the caller has to use GetDisplayText.
  return !DisplayTextProvider && PeekText(Selection, Column, Buffer, Length);
}

// ComparesTexts promises exactly this order, so a subclass that changes one must change the other.
Integer TZDLStringField::CompareValues(const Variant& V1, const Variant& V2) {
  return zcLogicalCompare(VarToStr(V1), VarToStr(V2), true);
}

// The base constructor has just set the filter flag; taking it out leaves 3 & ~2 = 1, groupable
// only.
TZDLFileNameField::TZDLFileNameField(const String& AName) : TZDLStringField(AName) { FFlags &= ~fflValueFilter; }

bool TZDLFileNameField::SameValues(const Variant& V1, const Variant& V2) {
  // File names differing in case name different files here.
  return VarToStr(V1) == VarToStr(V2);
}

Char TZDLFileNameField::GetAlphabeticIndex(const Variant& Value) {
  // The letter of the first folder below the root, the one its first-level node shows: every
  // absolute path starts with "/".
  const String text = VarToStr(Value);
  StringView name(text);
  // "/Music/a.mp3" is indexed under M. With the slash left in, every absolute path would land
  // under "/".
  if (name.starts_with(u'/')) name.remove_prefix(1);
  return TZDLAlphabeticIndex::GetChar(name);
}

// "/music/a.mp3" shows as "a.mp3". A path ending in "/" shows as an empty text.
String TZDLFileNameField::GetDisplayText(const Variant& Value) {
  const String text = VarToStr(Value);
  return text.substr(FolderLength(text));
}

bool TZDLFileNameField::PeekDisplayText(TZDLDataSelection* Selection, Integer Column, const Char*& Buffer,
                                        Integer& Length) {
  if (!PeekText(Selection, Column, Buffer, Length)) return false;
  // Makes the same cut as GetDisplayText, but by moving the start of the borrowed buffer forward
  // instead of copying.
  const Integer folder = static_cast<Integer>(FolderLength(StringView(Buffer, static_cast<size_t>(Length))));
  Buffer += folder;
  Length -= folder;
  return true;
}

// Keeps the closing slash, as in "/music/". A name without a slash goes into the group with the
// empty text.
String TZDLFileNameField::GetGroupText(const Variant& Value) {
  const String text = VarToStr(Value);
  return text.substr(0, FolderLength(text));
}

Int64 TZDLFileNameField::GetValueHash(const Variant& Value) {
  String text = VarToStr(Value);
  // All paths longer than 65535 characters share the hash of the empty text, so equal hashes do
  // not prove equal paths; SameValues decides.
  if (text.size() > 65535) text.clear();
  return HashUTF16(text);
}

TZDLIndexedStringField::TZDLIndexedStringField(const String& AName, TZDLIndexedStrings* AStrings)
    : TZDLField(AName), FStrings(AStrings) {
  FFlags |= fflValueFilter;
}

// The value is the ID, not the text. Equality and hashing inherited from the base therefore work
// on IDs, while CompareValues orders by the texts behind them.
Variant TZDLIndexedStringField::GetValue(TZDLDataSelection* Selection, Integer Column) {
  return Variant(Selection->GetInteger(Column));
}

Integer TZDLIndexedStringField::CompareValues(const Variant& V1, const Variant& V2) {
  return zcLogicalCompare(GetDisplayText(V1), GetDisplayText(V2), true);
}

String TZDLIndexedStringField::GetDisplayText(const Variant& Value) {
  // Must come before AsInteger, as an empty or null value holds no ID.
  if (IsEmptyOrNull(Value)) return String();
  return FStrings->GetString(Value.AsInteger());
}

// --- TZDLIndexedStrings ----------------------------------------------------------------------

TZDLIndexedStrings::TZDLIndexedStrings(Cardinal ABucketCount)
    : FByText(std::max<Cardinal>(ABucketCount, 1), nullptr),
      FByID(std::max<Cardinal>(ABucketCount, 1), nullptr),
      FBucketCount(std::max<Cardinal>(ABucketCount, 1)) {}

TZDLIndexedStrings::~TZDLIndexedStrings() { Clear(); }

void TZDLIndexedStrings::Add(Integer ID, const String& Text, Integer Hash) {
  FMaxID = std::max(FMaxID, ID);
  // 0 stands for "not given", so a caller's own hash of 0 is computed anew here. This one is over
  // UTF-8 bytes and differs from what HashUTF16 gives for the same text.
  if (Hash == 0) {
    const std::string utf8 = StringToUTF8(Text);
    Hash = static_cast<Integer>(TZCLHashBobJenkins::HashLittle(utf8.data(), utf8.size(), 0));
  }
  auto* item = new TZDLIndexedString{ID, Text, Hash, nullptr, nullptr};
  // The cast keeps the index from going negative: -1 becomes 4294967295, which with 65535 buckets
  // is bucket 0.
  TZDLIndexedString*& textHead = FByText[static_cast<Cardinal>(Hash) % FBucketCount];
  item->NextByText = textHead;
  textHead = item;
  TZDLIndexedString*& idHead = FByID[TZCLHashBobJenkins::HashLittle(&ID, sizeof(ID), 0) % FBucketCount];
  // Put at the head of the chain, so GetString meets the newest entry of a repeated ID first.
  item->NextByID = idHead;
  idHead = item;
}

String TZDLIndexedStrings::GetString(Integer ID) const {
  // An entry added with an ID of 0 or less is stored but never found here.
  if (ID <= 0) return String();
  for (TZDLIndexedString* item = FByID[TZCLHashBobJenkins::HashLittle(&ID, sizeof(ID), 0) % FBucketCount]; item;
       item = item->NextByID)
    if (item->ID == ID) return item->Text;
  return String();
}

// Deletes along the text chains only, as each entry is in exactly one of them. The ID chains link
// the same entries, so their heads are just reset; deleting there too would free everything twice.
// The buckets stay, and the table can be filled again.
void TZDLIndexedStrings::Clear() {
  for (TZDLIndexedString*& head : FByText)
    while (head) {
      TZDLIndexedString* next = head->NextByText;
      delete head;
      head = next;
    }
  std::fill(FByID.begin(), FByID.end(), nullptr);
  FMaxID = 0;
}

// --- TZDLAlphabeticIndex ---------------------------------------------------------------------

Char TZDLAlphabeticIndex::GetChar(StringView Text) {
  static constexpr StringView kBang = u" -=*~#?.\"<>,)(_!@$%^&+:;`";
  // The empty test has to come first, because Text[0] needs a character. "(Live)" gives "!",
  // "abba" gives "A".
  if (Text.empty() || kBang.find(Text[0]) != StringView::npos) return u'!';
  return zcCharUpper(Text[0]);
}
