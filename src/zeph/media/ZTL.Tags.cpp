/*
 * Moves tag values between the bytes of a file's fields and the properties of a tag object. A
 * field map ties numeric or textual field identifiers to properties, and a filer uses it in both
 * directions. Reading decodes the bytes, normalises and filters the text and hands it to the
 * item's setter; writing takes the getter's text, splits or joins it and encodes it. Fields
 * without a mapping bypass all this and stay in the custom fields as raw bytes. Several values of
 * one property share a single string with ";" between them, the form the Tags functions at the top
 * work on.
 */
#include "zeph/media/ZTL.Tags.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZTL.Core.h"
#include "zeph/media/ZTL.Utils.h"

// Adds a value to a ";" list unless it is there as a whole entry. "Rock;Pop" with "Pop" stays as
// it is, while "Poprock" with "Pop" becomes "Poprock;Pop", because the match does not end at a
// separator. The comparison is case-sensitive.
String TagsAppendValue(const String& List, const String& Value) {
  if (List.empty()) return Value;
  if (Value.empty()) return List;
  size_t p = List.find(Value);
  if (p != String::npos) {
    const size_t end = p + Value.size();
    // Only the first occurrence decides whether the value is already there.
    if ((p == 0 || List[p - 1] == u';') && (end == List.size() || List[end] == u';')) return List;
  }
  return List + u";" + Value;
}

// Turns a list with another delimiter into a ";" list, trimming spaces and dropping empty parts:
// with "/" the text " Rock / / Pop " becomes "Rock;Pop". Text without the delimiter comes back
// untouched, outer spaces included.
String TagsDecodeValues(const String& Text, Char Delimiter) {
  if (Text.find(Delimiter) == String::npos) return Text;
  String result;
  size_t start = 0;
  for (;;) {
    size_t stop = Text.find(Delimiter, start);
    if (stop == String::npos) stop = Text.size();
    size_t a = start, b = stop;
    while (a < b && Text[a] == u' ') ++a;
    while (b > a && Text[b - 1] == u' ') --b;
    if (b > a) {
      if (!result.empty()) result += u';';
      result.append(Text, a, b - a);
    }
    if (stop == Text.size()) break;
    start = stop + 1;
  }
  return result;
}

// Drops entries made up only of spaces and control characters, but does not trim the others: "A;
// ;B " becomes "A;B ". A text without ";" is returned as it is, even when blank.
String TagsDropEmptyValues(const String& Text) {
  if (Text.find(u';') == String::npos) return Text;
  String result;
  size_t start = 0;
  for (;;) {
    size_t stop = Text.find(u';', start);
    if (stop == String::npos) stop = Text.size();
    bool blank = true;
    for (size_t i = start; i < stop && blank; ++i) blank = Text[i] < 33;
    if (!blank) {
      if (!result.empty()) result += u';';
      result.append(Text, start, stop - start);
    }
    if (stop == Text.size()) break;
    start = stop + 1;
  }
  return result;
}

// Returns the number of calls made to Proc. With Split, entries are trimmed of spaces and control
// characters and empty ones are passed over, so "A; ;B" gives two calls; without it, a text that
// is not empty goes out whole.
Integer TagsEnumValues(const String& Text, bool Split, const TProc<const String&>& Proc) {
  if (!Split) {
    if (Text.empty()) return 0;
    Proc(Text);
    return 1;
  }
  Integer count = 0;
  size_t start = 0;
  for (;;) {
    size_t stop = Text.find(u';', start);
    if (stop == String::npos) stop = Text.size();
    size_t a = start, b = stop;
    while (a < b && Text[a] < 33) ++a;
    while (b > a && Text[b - 1] < 33) --b;
    if (b > a) {
      Proc(Text.substr(a, b - a));
      ++count;
    }
    if (stop >= Text.size()) break;
    start = stop + 1;
  }
  return count;
}

// The entry is not trimmed, and a text that starts with ";" gives an empty one.
String TagsFirstValue(const String& Text) {
  const size_t p = Text.find(u';');
  return p == String::npos ? Text : Text.substr(0, p);
}

bool TagsSameName(std::string_view A, std::string_view B) { return SameTextAscii(A, B); }

// ---- field map -------------------------------------------------------------------------------------

namespace {

// Makes the keys of FNameMap, so each insertion and lookup must go through it. Only a to z change;
// other bytes, such as those of UTF-8 letters, stay as they are.
std::string UpperAscii(std::string_view S) {
  std::string r(S);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

// The text as a number with "." as decimal separator, truncated toward zero; 0 when it is none.
Int64 TextToInt(const String& Text, Int64 Min, Int64 Max) {
  const std::string s = StringToUTF8(zcTrim(Text));
  if (s.empty()) return 0;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // The whole text has to be a number: "12.9" gives 12, but "12/20" gives 0.
  if (end != s.c_str() + s.size() || std::isnan(v)) return 0;
  // Limits are applied before the cast, as converting a double outside the Int64 range is
  // undefined. The largest Int64 rounds up to 2^63 as a double, so the upper test must include
  // equality.
  if (v <= static_cast<double>(Min)) return Min;
  if (v >= static_cast<double>(Max)) return Max;
  return static_cast<Int64>(v);
}

bool IsStringKind(TTypeKind Kind) {
  return Kind == tkString || Kind == tkLString || Kind == tkWString || Kind == tkUString;
}

}  // namespace

String TZTLTagFieldMapItem::DefaultGet(const TObject* Tag, const TZTLTagFieldMapItem& Item) {
  const TPropInfo* p = Item.PropInfo;
  switch (p->PropType->Kind) {
    case tkInteger:
    case tkInt64:
    case tkEnumeration: {
      const Int64 v = p->PropType->Kind == tkInt64 ? GetInt64Prop(Tag, p) : GetOrdProp(Tag, p);
      // Zero counts as "not set" and gives an empty text, which EnumValues skips. An enumeration
      // comes out as its number, not its name.
      return v == 0 ? String() : IntToStr(v);
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return GetStrProp(Tag, p);
    default:
      throw ENotSupportedException(p->Name);
  }
}

void TZTLTagFieldMapItem::DefaultSet(TObject* Tag, const TZTLTagFieldMapItem& Item, const String& Text) {
  const TPropInfo* p = Item.PropInfo;
  const auto* data = GetTypeData(p->PropType);
  switch (p->PropType->Kind) {
    case tkInteger:
    case tkInt64: {
      // Unreadable text sets the property to 0, and a number beyond the type's range is set to the
      // nearest limit.
      const Int64 v = TextToInt(Text, data->MinInt64Value, data->MaxInt64Value);
      if (p->PropType->Kind == tkInt64)
        SetInt64Prop(Tag, p, v);
      else
        SetOrdProp(Tag, p, v);
      return;
    }
    case tkEnumeration: {
      const String text = zcTrim(Text);
      // Names are tried first and count up from the type's lowest value: with a minimum of 0 the
      // third name sets 2. The numbers that DefaultGet writes are accepted next; any other text
      // leaves the property unchanged.
      for (size_t i = 0; i < data->EnumNames.size(); ++i)
        if (zcSameText(data->EnumNames[i], text)) {
          SetOrdProp(Tag, p, data->MinInt64Value + static_cast<Int64>(i));
          return;
        }
      Int64 v = 0;
      if (TryStrToInt64(text, v) && v >= data->MinInt64Value && v <= data->MaxInt64Value) SetOrdProp(Tag, p, v);
      return;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      SetStrProp(Tag, p, Text);
      return;
    default:
      throw ENotSupportedException(p->Name);
  }
}

TZTLTagFieldMap::TZTLTagFieldMap(TClass TagClass) : FTagClass(TagClass) {}

TZTLTagFieldMap::~TZTLTagFieldMap() = default;

void TZTLTagFieldMap::Populate() {
  Add("CueSheet", u"CueSheet", false);
  Add("replaygain_album_gain", u"AlbumGain", false);
  Add("replaygain_album_peak", u"AlbumPeak", false);
  Add("replaygain_track_peak", u"TrackPeak", false);
  Add("replaygain_track_gain", u"TrackGain", false);
}

// Creates an item with the default getter and setter, owned by FItems. The lookup maps hold plain
// pointers to it, which stay valid as FItems grows because only the owning pointers move.
TZTLTagFieldMapItem* TZTLTagFieldMap::NewItem(StringView PropertyName, bool Multi) {
  const TPropInfo* info = GetPropInfo(FTagClass, PropertyName);
  if (!info) throw EPropertyError(u"Property %s not found", {String(PropertyName)});
  auto item = std::make_unique<TZTLTagFieldMapItem>();
  item->PropInfo = info;
  item->Multi = Multi;
  item->Getter = &TZTLTagFieldMapItem::DefaultGet;
  item->Setter = &TZTLTagFieldMapItem::DefaultSet;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

// The first item offered for a property represents it in FPropOrder, which fixes the field name
// used for writing. Later items for that property serve only lookups by name or ID.
void TZTLTagFieldMap::Offer(TZTLTagFieldMapItem* Item) {
  if (FPropMap.emplace(Item->PropInfo, Item).second) FPropOrder.push_back(Item);
}

void TZTLTagFieldMap::Add(Integer ID, StringView PropertyName, bool Multi) {
  // The first mapping of an ID wins and repeats are ignored. ID 0 means "none", so it may be added
  // more than once.
  if (ID != 0 && FIdMap.count(ID)) return;
  TZTLTagFieldMapItem* item = NewItem(PropertyName, Multi);
  item->ID = ID;
  FIdMap.emplace(ID, item);
  Offer(item);
}

void TZTLTagFieldMap::Add(std::string_view Name, StringView PropertyName, bool Multi) {
  AddEx(Name, PropertyName, Multi, &TZTLTagFieldMapItem::DefaultGet, &TZTLTagFieldMapItem::DefaultSet);
}

void TZTLTagFieldMap::AddEx(std::string_view Name, StringView PropertyName, bool Multi, TZTLTagFieldGetter Getter,
                            TZTLTagFieldSetter Setter) {
  const std::string key = UpperAscii(Name);
  // A name already mapped, in whatever case, keeps its first item. This lets a derived map call
  // the base Populate and then add its own names.
  if (!key.empty() && FNameMap.count(key)) return;
  TZTLTagFieldMapItem* item = NewItem(PropertyName, Multi);
  item->Name = std::string(Name);
  item->Getter = std::move(Getter);
  item->Setter = std::move(Setter);
  FNameMap.emplace(key, item);
  Offer(item);
}

// Takes the item out of the lookups before FItems destroys it, so no pointer to it is left behind.
// The comparisons with item spare entries that belong to another item for the same property or ID.
// A removed representative is not replaced by an alias: its property is no longer enumerated until
// a new mapping is added for it.
void TZTLTagFieldMap::Remove(std::string_view Name) {
  auto it = FNameMap.find(UpperAscii(Name));
  if (it == FNameMap.end()) return;
  TZTLTagFieldMapItem* item = it->second;
  FNameMap.erase(it);
  auto prop = FPropMap.find(item->PropInfo);
  if (prop != FPropMap.end() && prop->second == item) {
    FPropMap.erase(prop);
    std::erase(FPropOrder, item);
  }
  if (item->ID != 0) {
    auto id = FIdMap.find(item->ID);
    if (id != FIdMap.end() && id->second == item) FIdMap.erase(id);
  }
  std::erase_if(FItems, [item](const auto& p) { return p.get() == item; });
}

const TZTLTagFieldMapItem* TZTLTagFieldMap::FindID(Integer ID) const {
  auto it = FIdMap.find(ID);
  return it == FIdMap.end() ? nullptr : it->second;
}

const TZTLTagFieldMapItem* TZTLTagFieldMap::FindName(std::string_view Name) const {
  auto it = FNameMap.find(UpperAscii(Name));
  return it == FNameMap.end() ? nullptr : it->second;
}

const TZTLTagFieldMapItem* TZTLTagFieldMap::FindProperty(const TPropInfo* PropInfo) const {
  auto it = FPropMap.find(PropInfo);
  return it == FPropMap.end() ? nullptr : it->second;
}

// ---- TZTLTagMappedFiler ----------------------------------------------------------------------------

TZTLTagMappedFiler::TZTLTagMappedFiler(TZTLTag* Tag, TStream* Stream, const TZTLTagFieldMap* FieldMap)
    : FStream(Stream), FTag(Tag), FFieldMap(FieldMap) {}

String TZTLTagMappedFiler::DecodeValue(std::string_view Data, const TZTLTagFieldMapItem&) {
  if (Data.empty()) return String();
  return zcTrim(TZTLTagsEncoding::Decode(Data));
}

// Passes the text through; ApplyValue and SettleValues call it on multi-value texts before
// filtering.
String TZTLTagMappedFiler::NormalizeMultiValue(const String& Text, const TZTLTagFieldMapItem&) { return Text; }

RawByteString TZTLTagMappedFiler::EncodeValue(const String& Text, const TZTLTagFieldMapItem&) {
  return zcEncodeUTF8(Text);
}

// Passes the list through; it is applied where a multi-value text is encoded as one field.
String TZTLTagMappedFiler::JoinMultiValue(const String& Text, const TZTLTagFieldMapItem&) { return Text; }

AnsiString TZTLTagMappedFiler::IdToName(Integer ID) { return std::to_string(ID); }

String TZTLTagMappedFiler::FilterValue(const String& Text) { return Text; }

void TZTLTagMappedFiler::ReadField(Integer ID, std::string_view Data) {
  // ID 0 is never looked up and goes to the custom fields. Their bytes are stored undecoded, so
  // EnumValues can hand them on as they were read.
  const TZTLTagFieldMapItem* item = ID != 0 ? FFieldMap->FindID(ID) : nullptr;
  if (item)
    ReadMappedField(*item, Data);
  else
    FTag->GetCustomFields()->Add(IdToName(ID), AnsiString(Data));
}

void TZTLTagMappedFiler::ReadField(std::string_view Name, std::string_view Data) {
  const TZTLTagFieldMapItem* item = !Name.empty() ? FFieldMap->FindName(Name) : nullptr;
  if (item)
    ReadMappedField(*item, Data);
  else
    FTag->GetCustomFields()->Add(AnsiString(Name), AnsiString(Data));
}

void TZTLTagMappedFiler::ReadMappedField(const TZTLTagFieldMapItem& Item, std::string_view Data) {
  ApplyValue(Item, DecodeValue(Data, Item));
}

// Non-string kinds go straight to the setter. A multi-value text is filtered before it is
// appended, so the filter sees only the new text, not the collected list. With AppendValues, "A"
// followed by "B" leaves "A;B", and an empty text leaves the list as it was.
void TZTLTagMappedFiler::ApplyValue(const TZTLTagFieldMapItem& Item, String Text) {
  switch (Item.PropInfo->PropType->Kind) {
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      if (Item.Multi) {
        Text = NormalizeMultiValue(Text, Item);
        // A filter that cuts the text may leave an empty last value behind.
        if (FilterValues) Text = TagsDropEmptyValues(FilterValue(Text));
        if (AppendValues) Text = TagsAppendValue(GetStrProp(FTag, Item.PropInfo), Text);
      } else if (FilterValues) {
        Text = FilterValue(Text);
      }
      break;
    default:
      break;
  }
  Item.Setter(FTag, Item, Text);
}

void TZTLTagMappedFiler::SetTagSize(Cardinal Size) { FTag->SetSize(Size); }

// Runs each string property through encoding and decoding until the text no longer changes, so it
// belongs after the last field has been read. It calls the setter directly, since ApplyValue could
// append the new text to the old.
void TZTLTagMappedFiler::SettleValues() {
  for (const TZTLTagFieldMapItem* item : FFieldMap->GetPropItems()) {
    if (!IsStringKind(item->PropInfo->PropType->Kind)) continue;
    // Each round that changes the text makes it shorter or decodes it further; a few suffice.
    for (int round = 0; round < 4; ++round) {
      const String value = item->Getter(FTag, *item);
      if (value.empty()) break;
      String again = DecodeValue(EncodeValue(item->Multi ? JoinMultiValue(value, *item) : value, *item), *item);
      if (item->Multi) again = NormalizeMultiValue(again, *item);
      if (FilterValues) again = item->Multi ? TagsDropEmptyValues(FilterValue(again)) : FilterValue(again);
      if (again == value) break;
      item->Setter(FTag, *item, again);
    }
  }
}

// Hands out the mapped properties in the map's order, one field name for each, then the custom
// fields. With SplitMulti, "A;B" gives two calls under the same name; without it, one call with
// the joined text.
void TZTLTagMappedFiler::EnumValues(const TProc<const AnsiString&, const RawByteString&>& Proc, bool SplitMulti) {
  for (const TZTLTagFieldMapItem* item : FFieldMap->GetPropItems()) {
    String value = item->Getter(FTag, *item);
    if (value.empty()) continue;
    // Items mapped by number have no name, so the number supplies it.
    const AnsiString name = item->Name.empty() ? IdToName(item->ID) : item->Name;
    if (item->Multi && SplitMulti) {
      TagsEnumValues(value, true, [&](const String& part) { Proc(name, EncodeValue(part, *item)); });
    } else {
      if (item->Multi) value = JoinMultiValue(value, *item);
      Proc(name, EncodeValue(value, *item));
    }
  }
  TZBLFileInfoCustomFields* fields = FTag->GetCustomFields();
  for (Integer i = 0; i < fields->GetCount(); ++i) Proc(fields->GetItem(i)->Name, fields->GetItem(i)->Value);
}
