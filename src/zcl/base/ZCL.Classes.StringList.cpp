/*
 * Implements an array-backed list of texts with attached objects and interfaces, plus a variant
 * that keeps its texts in order. Add, AddStrings and SetText all end in the virtual Insert, and
 * removals end in DeleteRange, so the sorted list can redirect additions by overriding Insert
 * alone. Insert hands the resulting position back to Add through FLastInsertIndex. Loading passes
 * the decoded text to SetText, and saving writes what GetText joins. Bulk changes run between
 * BeginUpdate and EndUpdate and call Changed inside that bracket.
 */
#include "zcl/base/ZCL.Classes.StringList.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.StringList.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

// Runs Work between BeginUpdate and EndUpdate; EndUpdate also when Work raises.
template <class TWork>
void Bracketed(TZCLStringList& List, TWork&& Work) {
  // Brackets nest: Assign opens one, and the Clear and Insert calls inside it open their own. An
  // override that suspends work must count depth, not switch a flag.
  List.BeginUpdate();
  try {
    Work();
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

bool IsLineBreak(Char C) { return C == u'\r' || C == u'\n' || C == u'\x2028'; }

}  // namespace

TZCLStringList::TZCLStringList(const String& Text, bool IsMultiLine) {
  if (IsMultiLine) {
    SetText(Text);
  } else {
    SetCapacity(1);
    Add(Text);
  }
}

// The vtable is already that of this class here, so overrides of Clear, Changed or EndUpdate in
// derived lists do not run during destruction.
TZCLStringList::~TZCLStringList() { TZCLStringList::Clear(); }

TZCLStringList* TZCLStringList::CreateCopy(const TZCLStringList* Source) {
  // The holder frees the new list if copying raises. A null Source gives an empty list; the
  // separator and IgnoreCase keep their defaults, as AddStrings copies items alone.
  auto list = std::make_unique<TZCLStringList>();
  list->AddStrings(Source);
  return list.release();
}

void TZCLStringList::Assign(TPersistent* Source) {
  if (auto* list = dynamic_cast<TZCLStringList*>(Source)) {
    // Without this exit, Clear would empty the source before it is read.
    if (list == this) return;
    Bracketed(*this, [&] {
      Clear();
      AddStrings(list);
    });
  } else if (auto* strings = dynamic_cast<TStrings*>(Source)) {
    Bracketed(*this, [&] {
      Clear();
      EnsureCapacity(strings->GetCount());
      for (Integer i = 0; i < strings->GetCount(); ++i) Add(strings->GetStrings(i), strings->GetObjects(i));
    });
  }
}

void TZCLStringList::AssignTo(TPersistent* Dest) {
  auto* strings = dynamic_cast<TStrings*>(Dest);
  if (strings == nullptr) {
    inherited::AssignTo(Dest);
    return;
  }
  strings->BeginUpdate();
  try {
    strings->Clear();
    strings->SetCapacity(FCount);
    for (Integer i = 0; i < FCount; ++i) strings->AddObject(ItemAt(i).Text, ItemAt(i).Object);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TZCLStringList::AddStrings(const TZCLStringList* Source) {
  if (Source == nullptr) return;
  Bracketed(*this, [&] {
    // Room first: no reallocation moves the source items while they are read, even when a list
    // adds its own items.
    const Integer count = Source->GetCount();
    EnsureCapacity(count);
    for (Integer i = 0; i < count; ++i) {
      const TZCLStringListItem& item = Source->ItemAt(i);
      Add(item.Text, item.Object, item.Interface.get());
    }
  });
}

void TZCLStringList::AddStrings(const std::vector<String>& Source) {
  Bracketed(*this, [&] {
    EnsureCapacity(static_cast<Integer>(Source.size()));
    for (const String& text : Source) Add(text);
  });
}

std::vector<String> TZCLStringList::ToArray() const {
  std::vector<String> result;
  result.reserve(static_cast<size_t>(FCount));
  for (Integer i = 0; i < FCount; ++i) result.push_back(ItemAt(i).Text);
  return result;
}

void TZCLStringList::Clear() {
  Bracketed(*this, [&] {
    // On an empty list DeleteRange returns false, so Changed is not called.
    DeleteRange(0, FCount);
    SetCapacity(0);
  });
}

Integer TZCLStringList::Add(const String& Text, TObject* Object, IInterface* Interface) {
  // Reset first because Insert may store nothing; a stale index from an earlier call would then
  // look like success.
  FLastInsertIndex = -1;
  Insert(FCount, Text, Object, Interface);
  return FLastInsertIndex;
}

Integer TZCLStringList::AddPair(const String& Name, const String& Value, TObject* Object, IInterface* Interface) {
  return Add(Name + FNameValueSeparator + Value, Object, Interface);
}

void TZCLStringList::Grow() {
  const Integer capacity = GetCapacity();
  // Steps grow with the list, to limit reallocations: from empty the capacity runs 4, 8, 12, 28,
  // 44, 60, 76, 95.
  const Integer delta = capacity <= 8 ? 4 : capacity <= 64 ? 16 : capacity / 4;
  SetCapacity(capacity + delta);
}

TZCLStringListItem& TZCLStringList::AppendItem() {
  if (FCount == GetCapacity()) Grow();
  // The slot is already blank, since DeleteRange resets the slots it vacates. The reference holds
  // until the next change of capacity.
  return FItems[static_cast<size_t>(FCount++)];
}

void TZCLStringList::Insert(Integer Index, const String& Text, TObject* Object, IInterface* Interface) {
  if (Index < 0 || Index > FCount) return;
  FLastInsertIndex = Index;
  Bracketed(*this, [&] {
    if (FCount == GetCapacity()) Grow();
    // Moves from the end backwards so that no item is overwritten before it has moved. With 3
    // items and Index 1, slots 1 and 2 go to 2 and 3, which is why a free slot must exist first.
    std::move_backward(FItems.begin() + Index, FItems.begin() + FCount, FItems.begin() + FCount + 1);
    TZCLStringListItem& item = FItems[static_cast<size_t>(Index)];
    item.Text = Text;
    item.Object = Object;
    item.Interface = Interface;
    ++FCount;
    Changed();
  });
}

bool TZCLStringList::DeleteRange(Integer Index, Integer N) {
  // N is compared with FCount - Index because Index + N could overflow for a huge N.
  if (Index < 0 || Index >= FCount || N < 1 || N > FCount - Index) return false;
  Bracketed(*this, [&] {
    std::move(FItems.begin() + Index + N, FItems.begin() + FCount, FItems.begin() + Index);
    // Resetting the vacated slots releases their interfaces and texts now, not when the slot is
    // next used. Deleting 2 of 5 items at index 1 moves slots 3 and 4 to 1 and 2, then blanks 3
    // and 4.
    for (Integer i = FCount - N; i < FCount; ++i) FItems[static_cast<size_t>(i)] = TZCLStringListItem();
    FCount -= N;
    Changed();
  });
  return true;
}

Integer TZCLStringList::Remove(const String& Text) {
  const Integer index = IndexOf(Text);
  if (index >= 0) Delete(index);
  return index;
}

void TZCLStringList::RemoveDuplicates() {
  Bracketed(*this, [&] {
    TZCLStringSet met(FIgnoreCase, FCount);
    // Going backwards keeps the last occurrence, and a deletion shifts only items already visited.
    // Ignoring case, "a", "b", "A" becomes "b", "A".
    for (Integer i = FCount - 1; i >= 0; --i)
      if (!met.Include(ItemAt(i).Text)) Delete(i);
  });
}

void TZCLStringList::TrimAll() {
  Bracketed(*this, [&] {
    for (Integer i = 0; i < FCount; ++i) SetString(i, zcTrim(ItemAt(i).Text));
  });
}

String TZCLStringList::GetStrings(Integer Index) const { return InRange(Index) ? ItemAt(Index).Text : String(); }

void TZCLStringList::SetString(Integer Index, const String& Text) {
  if (!InRange(Index)) return;
  FItems[static_cast<size_t>(Index)].Text = Text;
  Changed();
}

TObject* TZCLStringList::GetObjects(Integer Index) const { return InRange(Index) ? ItemAt(Index).Object : nullptr; }

void TZCLStringList::SetObjects(Integer Index, TObject* Object) {
  if (!InRange(Index)) return;
  FItems[static_cast<size_t>(Index)].Object = Object;
  Changed();
}

IInterface* TZCLStringList::GetInterfaces(Integer Index) const {
  return InRange(Index) ? ItemAt(Index).Interface.get() : nullptr;
}

void TZCLStringList::SetInterfaces(Integer Index, IInterface* Interface) {
  if (!InRange(Index)) return;
  FItems[static_cast<size_t>(Index)].Interface = Interface;
  Changed();
}

void TZCLStringList::EnsureCapacity(Integer N) {
  if (N > 0 && FCount + N > GetCapacity()) SetCapacity(FCount + N);
}

void TZCLStringList::SetCapacity(Integer Value) {
  // Raised to FCount so that shrinking cannot cut off items; SetCapacity(0) on a filled list trims
  // the spare slots.
  Value = std::max(Value, FCount);
  if (Value == GetCapacity()) return;
  FItems.resize(static_cast<size_t>(Value));
  if (Value == 0) FItems.shrink_to_fit();
}

Integer TZCLStringList::IndexOf(const String& Text) const {
  for (Integer i = 0; i < FCount; ++i)
    if (zcCompareStrings(ItemAt(i).Text, Text, FIgnoreCase) == 0) return i;
  return -1;
}

Integer TZCLStringList::IndexOfObject(const TObject* Object) const {
  for (Integer i = 0; i < FCount; ++i)
    if (ItemAt(i).Object == Object) return i;
  return -1;
}

Integer TZCLStringList::IndexOfName(const String& Name) const {
  // The separator is part of the prefix, so "Na" does not match the line "Name=1".
  const String prefix = Name + FNameValueSeparator;
  const auto length = static_cast<Integer>(prefix.size());
  for (Integer i = FCount - 1; i >= 0; --i) {
    const String& text = ItemAt(i).Text;
    if (static_cast<Integer>(text.size()) >= length &&
        zcCompareStringsBuf(text.data(), prefix.data(), length, length, FIgnoreCase) == 0)
      return i;
  }
  return -1;
}

String TZCLStringList::GetNames(Integer Index) const {
  if (!InRange(Index)) return String();
  const String& text = ItemAt(Index).Text;
  // The first separator splits the line: "a=b=c" has the name "a" and the value "b=c".
  const size_t pos = text.find(FNameValueSeparator);
  return pos == String::npos ? String() : text.substr(0, pos);
}

String TZCLStringList::GetValueFromIndex(Integer Index) const {
  if (!InRange(Index)) return String();
  const String& text = ItemAt(Index).Text;
  const size_t pos = text.find(FNameValueSeparator);
  return pos == String::npos ? text : text.substr(pos + 1);
}

void TZCLStringList::SetValueFromIndex(Integer Index, const String& Value) {
  if (InRange(Index)) SetString(Index, GetNames(Index) + FNameValueSeparator + Value);
}

// An unknown name gives index -1, which GetValueFromIndex answers with an empty text.
String TZCLStringList::GetValues(const String& Name) const { return GetValueFromIndex(IndexOfName(Name)); }

void TZCLStringList::SetValues(const String& Name, const String& Value) {
  const Integer index = IndexOfName(Name);
  if (index >= 0)
    SetString(index, Name + FNameValueSeparator + Value);
  else
    Add(Name + FNameValueSeparator + Value);
}

String TZCLStringList::GetDelimitedText(StringView Delimiter, bool AppendTrailing) const {
  size_t size = 0;
  // Counts a delimiter for each item, so the reserve is enough with or without the trailing one:
  // "a" and "b" with ", " reserve 6 characters and use 4 or 6.
  for (Integer i = 0; i < FCount; ++i) size += ItemAt(i).Text.size() + Delimiter.size();
  String result;
  result.reserve(size);
  for (Integer i = 0; i < FCount; ++i) {
    result += ItemAt(i).Text;
    if (AppendTrailing || i + 1 < FCount) result += Delimiter;
  }
  return result;
}

void TZCLStringList::SetText(const String& Text) {
  Bracketed(*this, [&] {
    Clear();
    const size_t n = Text.size();
    size_t start = 0, pos = 0;
    while (pos < n) {
      if (!IsLineBreak(Text[pos])) {
        ++pos;
        continue;
      }
      // An empty line is kept as an empty item: "a\r\n\r\nb" gives "a", "" and "b".
      Add(Text.substr(start, pos - start));
      if (Text[pos] == u'\x2028') ++pos;
      // CR is tested before LF, so CR LF counts as one break, while LF CR counts as two and adds
      // an empty item between them.
      if (pos < n && Text[pos] == u'\r') ++pos;
      if (pos < n && Text[pos] == u'\n') ++pos;
      start = pos;
    }
    // Adds the text after the last break; when the text ends in a break, start equals n and
    // nothing is added.
    if (start < n) Add(Text.substr(start));
  });
}

void TZCLStringList::LoadFromStream(TStream* Stream, TEncoding* Encoding) {
  SetText(zcStreamReadText(Stream, Encoding));
}

void TZCLStringList::SaveToStream(TStream* Stream, TEncoding* Encoding) {
  // The break after the last item lets a trailing empty item survive a reload. An item that itself
  // contains line breaks comes back as several.
  zcStreamWriteText(Stream, GetText(), Encoding, true);
}

bool TZCLStringList::LoadFromFile(const String& FileName, TEncoding* Encoding) {
  TStream* stream = nullptr;
  // A failed open returns before SetText runs, so the current items stay.
  if (!StreamCreateFileReader(FileName, stream)) return false;
  TObjectHolder<TStream> owner(stream);
  LoadFromStream(stream, Encoding);
  return true;
}

bool TZCLStringList::SaveToFile(const String& FileName, TEncoding* Encoding) {
  // Clears the attributes, read-only among them, that would stop the file from being overwritten.
  // They are not restored afterwards.
  zcFileSetAttr(FileName, 0);
  TStream* stream = nullptr;
  if (!StreamCreateFileWriter(FileName, stream)) return false;
  TObjectHolder<TStream> owner(stream);
  SaveToStream(stream, Encoding);
  // Written back before freeing: the destructor cannot report a failed write (a full disk), which
  // would leave a cut file behind a save that claims success.
  static_cast<TZCLBufferedFileStream*>(stream)->Flush();
  return true;
}

void TZCLStringList::Sort(const TZCLStringListCompareProc& Compare, bool UseThreads) {
  if (FCount <= 0) return;
  Bracketed(*this, [&] {
    TZCLMultithreadedStringListSorter::Sort(this, Compare, UseThreads);
    // Called inside the bracket, once the items are in their final order. An empty list returns
    // earlier without calling it.
    Changed();
  });
}

void TZCLStringList::Sort() {
  Sort([](const TZCLStringListItem* A, const TZCLStringListItem* B) { return zcCompareStrings(A->Text, B->Text); },
       true);
}

void TZCLStringList::SortLogical() {
  Sort(
      [](const TZCLStringListItem* A, const TZCLStringListItem* B) { return zcLogicalCompare(A->Text, B->Text, true); },
      FCount > 1000);
}

// ---- TZCLSortedStrings --------------------------------------------------------------------------------

bool TZCLSortedStrings::Find(const String& Text, Integer& Index) const {
  Integer low = 0, high = FCount - 1;
  while (low <= high) {
    // Written this way because low + high could overflow.
    const Integer mid = low + (high - low) / 2;
    const Integer c = zcCompareStrings(ItemAt(mid).Text, Text, FIgnoreCase);
    if (c < 0) {
      low = mid + 1;
    } else if (c == 0) {
      Index = mid;
      return true;
    } else {
      high = mid - 1;
    }
  }
  // Here the texts before low sort below Text and those from low on sort above it. Searching "d"
  // in "a", "c", "e" tries 1, then 2, and ends with low at 2, between "c" and "e".
  Index = low;
  return false;
}

void TZCLSortedStrings::Insert(Integer, const String& Text, TObject* Object, IInterface* Interface) {
  Integer index = 0;
  if (Find(Text, index))
    FLastInsertIndex = index;
  else
    inherited::Insert(index, Text, Object, Interface);
}

Integer TZCLSortedStrings::IndexOf(const String& Text) const {
  Integer index = 0;
  return Find(Text, index) ? index : -1;
}

void TZCLSortedStrings::SetString(Integer Index, const String& Text) {
  // Changed runs here and again after the sort. The item may then have another index, so callers
  // must not go on using Index for it.
  inherited::SetString(Index, Text);
  // By the comparison Find uses, so the list stays searchable also with IgnoreCase set.
  const bool ignoreCase = FIgnoreCase;
  Sort([ignoreCase](const TZCLStringListItem* A,
                    const TZCLStringListItem* B) { return zcCompareStrings(A->Text, B->Text, ignoreCase); },
       true);
}
