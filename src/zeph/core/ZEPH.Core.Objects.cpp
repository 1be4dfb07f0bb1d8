/*
 * Implements the objects that plugins hold through interfaces: a changeable text, two kinds of
 * list, a value store over an INI file and an error record. Texts and buffers passed in are first
 * turned into a String by ObjectText or BufferText, and the work is done on that copy. The string
 * and the object list guard their changes with a lock, and their Locked helpers also turn
 * exceptions into E_UNEXPECTED; the string list and the configuration take no lock here.
 * Configuration getters and setters meet in ReadText and WriteText, which check access and the key
 * path. RegisterCoreObjectFactories ties interface identifiers to these classes.
 */
#include "zeph/core/ZEPH.Core.Objects.h"

#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Adapters.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/core/ZEPH.Core.Messages.h"

namespace {
// A buffer handed in by a plugin: Count characters when they can be read, else empty text.
String BufferText(const Char* Chars, Integer Count) {
  if (!Chars) return String();
  // A negative Count means the length is unknown: the text runs up to its terminating zero, and a
  // failed read gives empty text.
  if (Count < 0) {
    String text;
    return zcReadZeroTerminatedText(Chars, static_cast<size_t>(MaxInt), text) ? text : String();
  }
  // Count is in characters, the test in bytes, hence the multiplication. It has to come before the
  // String constructor, which reads the whole range.
  if (Count == 0 || !zcIsMemoryReadable(Chars, static_cast<size_t>(Count) * sizeof(Char))) return String();
  return String(Chars, static_cast<size_t>(Count));
}

// The result of the conversion is dropped, so a caller can't tell an object that gave no text from
// one that holds an empty text. Callers that need the difference use TryPluginStringToStrEx, as
// the string list does.
String ObjectText(IInterface* Intf) {
  String text;
  TryPluginStringToStr(Intf, text);
  return text;
}

IPtr<IZEPHString> NewString(const String& Text) { return IPtr<IZEPHString>(Create<TZEPHStringAdapter>(Text)); }

}  // namespace

// ---- string --------------------------------------------------------------------------------------

template <class F>
HRESULT TZEPHStringAdapter::Locked(F&& Body) {
  // The guard lives inside the try block, so the lock is already released when an exception
  // becomes E_UNEXPECTED. Body must return an HRESULT, which is passed on unchanged.
  try {
    TZCLLockGuard guard(FLock);
    return Body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

void TZEPHStringAdapter::SetString(const String& Value) {
  TZCLLockGuard guard(FLock);
  FText = Value;
  // A hash of 0 means "not computed yet". Whatever changes FText has to set this, or GetHashCode
  // goes on returning the hash of the old text.
  FHash = 0;
}

HRESULT TZEPHStringAdapter::GetChar(Integer Index, Char& C) {
  return Locked([&] {
    // Valid positions run from 0 to length - 1, so an empty text refuses every index. GetLength
    // takes no lock and can be called with the lock held.
    if (Index < 0 || Index >= GetLength()) return E_INVALIDARG;
    C = FText[static_cast<size_t>(Index)];
    return S_OK;
  });
}

Integer TZEPHStringAdapter::GetHashCode() {
  TZCLLockGuard guard(FLock);
  // Computed on first use and kept until the text changes. The hash is taken over the UTF-8 bytes,
  // not over the characters in memory. A text whose real hash is 0 is simply hashed again on each
  // call.
  if (FHash == 0) {
    const std::string utf8 = StringToUTF8(FText);
    FHash = TZCLHashBobJenkins::HashLittle(utf8.data(), utf8.size(), 0);
  }
  return static_cast<Integer>(FHash);
}

// Computes nothing itself: it drops the stored hash, and the next GetHashCode works it out from
// the current text.
void TZEPHStringAdapter::Recalculate() {
  TZCLLockGuard guard(FLock);
  FHash = 0;
}

HRESULT TZEPHStringAdapter::SetChar(Integer Index, Char C) {
  return Locked([&] {
    if (Index < 0 || Index >= GetLength()) return E_INVALIDARG;
    FText[static_cast<size_t>(Index)] = C;
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::SetData(const Char* Chars, Integer Count) {
  return Locked([&] {
    // BufferText builds a separate String before the assignment, so Chars may point into this
    // object's own text, as GetData returns it. A null or unreadable buffer empties the text and
    // still returns S_OK.
    FText = BufferText(Chars, Count);
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::Append(IZEPHString* S) {
  // The other object is asked for its text before the lock is taken. Two strings that append each
  // other on two threads therefore never wait for one another's lock while holding their own.
  const String text = ObjectText(S);
  return Locked([&] {
    FText += text;
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::AppendChars(const Char* Chars, Integer Count) {
  return Locked([&] {
    // Count follows the rules of BufferText: a negative value reads up to the terminating zero,
    // and an unreadable buffer appends nothing.
    FText += BufferText(Chars, Count);
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::ChangeCase(Integer Mode) {
  return Locked([&] {
    // Modes: 1 lower case, 2 upper case, 3 capitalized words, 4 sentence case. Another mode
    // returns before the hash is reset, which is right because the text hasn't changed.
    switch (Mode) {
      case 1: FText = AnsiLowerCase(FText); break;
      case 2: FText = AnsiUpperCase(FText); break;
      case 3: FText = zcCapitalizeWords(FText); break;
      case 4: FText = zcSentenceCase(FText); break;
      default: return E_INVALIDARG;
    }
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::Clone(IPtr<IZEPHString>& S) {
  try {
    S = NewString(FText);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

namespace {
Integer CompareTexts(const String& A, const String& B, LongBool IgnoreCase) {
  // The compare routines promise only a sign, so the result is brought to exactly -1, 0 or 1 for
  // the plugin.
  const Integer r = IgnoreCase ? AnsiCompareText(A, B) : AnsiCompareStr(A, B);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
}  // namespace

HRESULT TZEPHStringAdapter::Compare(IZEPHString* S, Integer& Result, LongBool IgnoreCase) {
  const String other = ObjectText(S);
  return Locked([&] {
    // The order goes into Result, while the HRESULT only tells whether the comparison could be
    // made. Result is negative when this text sorts before the other one.
    Result = CompareTexts(FText, other, IgnoreCase);
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::CompareChars(const Char* Chars, Integer Count, Integer& Result, LongBool IgnoreCase) {
  // The buffer is tested like every other one: an unreadable buffer compares as empty text.
  const String other = BufferText(Chars, Count);
  return Locked([&] {
    Result = CompareTexts(FText, other, IgnoreCase);
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::Delete(Integer Index, Integer Count) {
  return Locked([&] {
    if (Index < 0 || Count < 0) return E_INVALIDARG;
    // A start at or behind the end succeeds and removes nothing; without this test erase would
    // throw for a start behind the end. A Count that is too large is cut off: Delete(4, 10) on
    // "abcdef" leaves "abcd".
    if (Index < GetLength()) FText.erase(static_cast<size_t>(Index), static_cast<size_t>(Count));
    FHash = 0;
    return S_OK;
  });
}

Integer TZEPHStringAdapter::FindText(const String& Text, const String& Pattern, Integer Flags, Integer Start) {
  // The empty pattern is refused here because String::find would match it at every position, and
  // the loop below needs a pattern with a length to move forward.
  if (Pattern.empty() || Start < 0) return -1;
  // Works on copies, since ignoring case rewrites both texts. The positions found stay valid for
  // the caller's text because the copies keep their length.
  String text = Text, pattern = Pattern;
  if (Flags & ZEPH_FIND_IGNORE_CASE) {
    // Character by character: a mapping that changes the length ("ß" to "SS") would move every
    // position found after it away from the text the caller holds.
    for (Char& c : text) c = ToUpper(c);
    for (Char& c : pattern) c = ToUpper(c);
  }
  size_t pos = static_cast<size_t>(Start);
  // A Start behind the end skips the loop and gives -1; a Start equal to the length is allowed and
  // finds nothing.
  while (pos <= text.size()) {
    pos = text.find(pattern, pos);
    if (pos == String::npos) return -1;
    if (!(Flags & ZEPH_FIND_WHOLE_WORDS)) return static_cast<Integer>(pos);
    const size_t end = pos + pattern.size();
    // The start and the end of the text count as word borders. With the space as a delimiter,
    // "cat" in "concat cat" is first found at 3 and rejected because of the "n" before it; the
    // search goes on at 6 and returns 7.
    const bool before = pos == 0 || zcIsWordDelimiter(text[pos - 1]);
    const bool after = end >= text.size() || zcIsWordDelimiter(text[end]);
    if (before && after) return static_cast<Integer>(pos);
    // The pattern isn't empty, so pos grows with every rejected match and the loop comes to an
    // end.
    pos = end;
  }
  return -1;
}

// Searches the original text throughout and builds the result beside it, so inserted text is never
// searched again. Replacing "a" by "aa" in "aXa" finds 0 and 2 and gives "aaXaa", where a search
// in the result would never finish.
String TZEPHStringAdapter::ReplaceText(const String& Text, const String& Old, const String& New, Integer Flags) {
  if (Old.empty()) return Text;
  String result;
  Integer from = 0;
  for (;;) {
    // The whole text is passed with a start position, not the remaining part, so the whole-word
    // test still sees the character before the match.
    const Integer found = FindText(Text, Old, Flags, from);
    if (found < 0) break;
    result.append(Text, static_cast<size_t>(from), static_cast<size_t>(found - from));
    result += New;
    from = found + static_cast<Integer>(Old.size());
  }
  // Adds what follows the last match, or the entire text when nothing was found. At this point
  // from is at most the text's length, which append accepts as an empty rest.
  result.append(Text, static_cast<size_t>(from), String::npos);
  return result;
}

HRESULT TZEPHStringAdapter::Find(IZEPHString* S, Integer& Index, Integer Flags, Integer StartFromIndex) {
  const String pattern = ObjectText(S);
  return Locked([&] {
    // A pattern that isn't found is no error: the call returns S_OK and Index is -1.
    Index = FindText(FText, pattern, Flags, StartFromIndex);
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::FindChars(const Char* Chars, Integer Count, Integer& Index, Integer Flags,
                                      Integer StartFromIndex) {
  const String pattern = BufferText(Chars, Count);
  return Locked([&] {
    Index = FindText(FText, pattern, Flags, StartFromIndex);
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::Insert(Integer Index, IZEPHString* S) {
  const String text = ObjectText(S);
  return Locked([&] {
    if (Index < 0) return E_INVALIDARG;
    // A position behind the end is moved to the end, so Insert(10, "x") on "abc" gives "abcx".
    // Only a negative index is refused.
    FText.insert(std::min(static_cast<size_t>(Index), FText.size()), text);
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::InsertChars(Integer Index, const Char* Chars, Integer Count) {
  const String text = BufferText(Chars, Count);
  return Locked([&] {
    // Same positions as Insert: negative is an error, too large appends.
    if (Index < 0) return E_INVALIDARG;
    FText.insert(std::min(static_cast<size_t>(Index), FText.size()), text);
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::Replace(IZEPHString* OldPattern, IZEPHString* NewPattern, Integer Flags) {
  const String oldText = ObjectText(OldPattern), newText = ObjectText(NewPattern);
  return Locked([&] {
    // Both patterns were read before the lock was taken. S_OK says nothing about whether a match
    // was replaced, and an empty old text leaves the text as it is.
    FText = ReplaceText(FText, oldText, newText, Flags);
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::ReplaceChars(const Char* OldChars, Integer OldCount, const Char* NewChars,
                                         Integer NewCount, Integer Flags) {
  const String oldText = BufferText(OldChars, OldCount), newText = BufferText(NewChars, NewCount);
  return Locked([&] {
    FText = ReplaceText(FText, oldText, newText, Flags);
    FHash = 0;
    return S_OK;
  });
}

HRESULT TZEPHStringAdapter::SubString(Integer Index, Integer Count, IPtr<IZEPHString>& S) {
  return Locked([&] {
    if (Index < 0 || Count < 0) return E_INVALIDARG;
    // A start at or behind the end gives an empty string object, not an error, and also keeps
    // substr from throwing. Count is cut off at the end: SubString(4, 10) of "abcdef" is "ef".
    S = NewString(static_cast<size_t>(Index) < FText.size()
                      ? FText.substr(static_cast<size_t>(Index), static_cast<size_t>(Count))
                      : String());
    return S_OK;
  });
}

// ---- object list ---------------------------------------------------------------------------------

TZEPHObjectListAdapter::TZEPHObjectListAdapter(Integer Capacity) : FLock(this, u"ObjectList.Lock") {
  // Only reserves memory; the list starts with a count of 0 whatever the capacity. Zero and
  // negative values are ignored.
  if (Capacity > 0) FItems.reserve(static_cast<size_t>(Capacity));
}

template <class F>
HRESULT TZEPHObjectListAdapter::Locked(F&& Body) {
  try {
    // Same scheme as in the string: the lock is held for Body only, and an exception such as a
    // failed allocation becomes E_UNEXPECTED.
    TZCLLockGuard guard(FLock);
    return Body();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHObjectListAdapter::Add(IInterface* Obj) {
  return Locked([&] {
    // The element is an IPtr, which manages the reference for as long as the item is in the list.
    // Null is accepted and takes up a position of its own.
    FItems.emplace_back(Obj);
    return S_OK;
  });
}

HRESULT TZEPHObjectListAdapter::Clear() {
  return Locked([&] {
    // Swapping with an empty vector releases the items and also the reserved memory, which clear()
    // would keep.
    std::vector<IPtr<IInterface>>().swap(FItems);
    return S_OK;
  });
}

HRESULT TZEPHObjectListAdapter::Delete(Integer Index) {
  return Locked([&] {
    if (Index < 0 || Index >= GetCount()) return E_INVALIDARG;
    FItems.erase(FItems.begin() + Index);
    return S_OK;
  });
}

HRESULT TZEPHObjectListAdapter::Insert(Integer Index, IInterface* Obj) {
  return Locked([&] {
    // Unlike Delete, an index equal to the count is valid here and appends.
    if (Index < 0 || Index > GetCount()) return E_INVALIDARG;
    FItems.emplace(FItems.begin() + Index, Obj);
    return S_OK;
  });
}

Integer TZEPHObjectListAdapter::GetCount() { return static_cast<Integer>(FItems.size()); }

HRESULT TZEPHObjectListAdapter::GetObject(Integer Index, const TGUID& IID, void** Obj) {
  // Cleared before any check, so the caller finds null after a refused index or an empty position.
  if (Obj) *Obj = nullptr;
  return Locked([&] {
    if (Index < 0 || Index >= GetCount()) return E_INVALIDARG;
    const IPtr<IInterface>& item = FItems[static_cast<size_t>(Index)];
    // The reference that the caller receives comes from QueryInterface. A position holding null
    // answers E_NOINTERFACE, a wrong index E_INVALIDARG.
    return item ? item->QueryInterface(IID, Obj) : E_NOINTERFACE;
  });
}

HRESULT TZEPHObjectListAdapter::SetObject(Integer Index, IInterface* Obj) {
  return Locked([&] {
    // Replaces existing positions only: with three items index 3 is refused, and adding is left to
    // Add and Insert.
    if (Index < 0 || Index >= GetCount()) return E_INVALIDARG;
    FItems[static_cast<size_t>(Index)] = IPtr<IInterface>(Obj);
    return S_OK;
  });
}

// ---- string list ---------------------------------------------------------------------------------

TZEPHStringListAdapter::TZEPHStringListAdapter(TZCLStringList* AList) : FList(AList) {}

// The adapter frees its list when it goes, so a list that belongs to somebody else has to be
// copied first. The const_cast is there because Assign takes a non-const source.
TZEPHStringListAdapter* TZEPHStringListAdapter::CreateCopy(const TZCLStringList* AList) {
  auto* copy = new TZCLStringList();
  copy->Assign(const_cast<TZCLStringList*>(AList));
  return Create<TZEPHStringListAdapter>(copy);
}

// Pointers obtained from GetList end here too, as they refer to this same list.
TZEPHStringListAdapter::~TZEPHStringListAdapter() { Free(FList); }

HRESULT TZEPHStringListAdapter::Add(IInterface* Obj) {
  String text;
  HRESULT r = S_OK;
  // An object that can't be turned into text leaves the list unchanged, and the conversion's own
  // error code goes back to the caller.
  if (!TryPluginStringToStrEx(Obj, text, r)) return r;
  FList->Add(text);
  return S_OK;
}

HRESULT TZEPHStringListAdapter::Clear() {
  FList->Clear();
  return S_OK;
}

HRESULT TZEPHStringListAdapter::Delete(Integer Index) {
  if (Index < 0 || Index >= FList->GetCount()) return E_INVALIDARG;
  FList->Delete(Index);
  return S_OK;
}

HRESULT TZEPHStringListAdapter::Insert(Integer Index, IInterface* Obj) {
  // The index is tested before the object is converted, so with both wrong the caller gets
  // E_INVALIDARG. An index equal to the count appends.
  if (Index < 0 || Index > FList->GetCount()) return E_INVALIDARG;
  String text;
  HRESULT r = S_OK;
  if (!TryPluginStringToStrEx(Obj, text, r)) return r;
  FList->Insert(Index, text);
  return S_OK;
}

Integer TZEPHStringListAdapter::GetCount() { return FList->GetCount(); }

HRESULT TZEPHStringListAdapter::GetObject(Integer Index, const TGUID& IID, void** Obj) {
  if (Obj) *Obj = nullptr;
  if (Index < 0 || Index >= FList->GetCount()) return E_INVALIDARG;
  try {
    // Each call makes a new plugin string from the entry, so changes to it don't reach the list;
    // SetObject is the way to write back. MakePluginString throws while no core is set, hence the
    // try block.
    return MakePluginString(FList->GetStrings(Index))->QueryInterface(IID, Obj);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHStringListAdapter::SetObject(Integer Index, IInterface* Obj) {
  if (Index < 0 || Index >= FList->GetCount()) return E_INVALIDARG;
  String text;
  HRESULT r = S_OK;
  if (!TryPluginStringToStrEx(Obj, text, r)) return r;
  // Reached only with a valid index and a converted text, so a failed call keeps the old entry.
  FList->SetStrings(Index, text);
  return S_OK;
}

// ---- configuration -------------------------------------------------------------------------------

bool TZEPHCustomConfigAdapter::SplitKeyPath(const String& Path, String& Section, String& Key, bool& HasKey) {
  // Only the first backslash splits: "A\B\C" gives section "A" and key "B\C". "A" alone is a
  // section without a key, while "A\" and "\B" are refused.
  const size_t slash = Path.find(u'\\');
  HasKey = slash != String::npos;
  Section = HasKey ? Path.substr(0, slash) : Path;
  Key = HasKey ? Path.substr(slash + 1) : String();
  return !Section.empty() && (!HasKey || !Key.empty());
}

TObject* TZEPHCustomConfigAdapter::GetObject() { return GetIniFile(); }

// Grants access by default. An override that returns false has to put the error code into Result,
// because the callers return it as it stands.
bool TZEPHCustomConfigAdapter::CheckAccess(HRESULT& Result) {
  Result = S_OK;
  return true;
}

// Common path of all getters. It has no try block of its own and relies on the one in the calling
// getter.
HRESULT TZEPHCustomConfigAdapter::ReadText(IZEPHString* KeyPath, String& Text) {
  Text.clear();
  HRESULT r = S_OK;
  if (!CheckAccess(r)) return r;
  String section, key;
  bool hasKey = false;
  // A path without a key is good enough for Delete but not for a value, so hasKey is required on
  // top of a valid split.
  if (!SplitKeyPath(ObjectText(KeyPath), section, key, hasKey) || !hasKey) return E_INVALIDARG;
  // E_FAIL here means the INI file has no such value, which differs from E_INVALIDARG for a
  // malformed path.
  return GetIniFile()->ReadValue(section, key, Text) ? S_OK : E_FAIL;
}

// Common path of all setters, with the same order of checks as ReadText: access first, then the
// path, then the file.
HRESULT TZEPHCustomConfigAdapter::WriteText(IZEPHString* KeyPath, const String& Text) {
  HRESULT r = S_OK;
  if (!CheckAccess(r)) return r;
  String section, key;
  bool hasKey = false;
  if (!SplitKeyPath(ObjectText(KeyPath), section, key, hasKey) || !hasKey) return E_INVALIDARG;
  GetIniFile()->WriteString(section, key, Text);
  return S_OK;
}

HRESULT TZEPHCustomConfigAdapter::Delete(IZEPHString* KeyPath) {
  try {
    HRESULT r = S_OK;
    if (!CheckAccess(r)) return r;
    String section, key;
    bool hasKey = false;
    if (!SplitKeyPath(ObjectText(KeyPath), section, key, hasKey)) return E_INVALIDARG;
    // A path without a backslash removes the whole section with all its keys. Deleting what
    // doesn't exist returns E_FAIL.
    const bool existed = hasKey ? GetIniFile()->DeleteKey(section, key) : GetIniFile()->DeleteSection(section);
    return existed ? S_OK : E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::GetValueAsFloat(IZEPHString* KeyPath, Double& Value) {
  try {
    String text;
    const HRESULT r = ReadText(KeyPath, text);
    if (r < 0) return r;
    // Unlike the integer forms, text that is no number reads as 0.
    Extended value = 0;
    // Uses the same invariant settings as SetValueAsFloat, so a stored number reads the same under
    // every regional setting. A missing value has already returned its error above.
    if (!TryStrToFloat(text, value, TFormatSettings::Invariant())) value = 0;
    Value = value;
    return r;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::GetValueAsInt32(IZEPHString* KeyPath, Integer& Value) {
  try {
    String text;
    const HRESULT r = ReadText(KeyPath, text);
    if (r < 0) return r;
    // Text that is no integer gives E_FAIL, so the caller can't mistake it for a stored 0.
    return TryStrToInt(text, Value) ? r : E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::GetValueAsInt64(IZEPHString* KeyPath, Int64& Value) {
  try {
    String text;
    const HRESULT r = ReadText(KeyPath, text);
    if (r < 0) return r;
    return TryStrToInt64(text, Value) ? r : E_FAIL;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::GetValueAsStream(IZEPHString* KeyPath, IPtr<IZEPHStream>& Value) {
  Value = nullptr;
  // Declared outside the try block so that the catch block can free a stream that has no other
  // owner yet.
  TMemoryStream* stream = nullptr;
  try {
    String text;
    const HRESULT r = ReadText(KeyPath, text);
    if (r < 0) return r;
    stream = new TMemoryStream();
    if (!TZCLHexcode::Decode(text, stream)) {
      Free(stream);
      return E_FAIL;
    }
    // Decoding wrote to the stream and left its position behind the data; the plugin expects to
    // read from the start.
    stream->SetPosition(0);
    TMemoryStream* owned = stream;
    // Cleared before Create, because the adapter takes the stream over as its owner. If it were
    // still set, a later exception could free the same stream twice.
    stream = nullptr;
    Value = IPtr<IZEPHStream>(Create<TZEPHStreamAdapter>(owned, soOwned));
    return r;
  } catch (...) {
    Free(stream);
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::GetValueAsString(IZEPHString* KeyPath, IPtr<IZEPHString>& Value) {
  Value = nullptr;
  try {
    String text;
    const HRESULT r = ReadText(KeyPath, text);
    // Value stays null on failure, so a missing entry differs from an empty text, which gives a
    // string object of length 0.
    if (r >= 0) Value = NewString(text);
    return r;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::SetValueAsFloat(IZEPHString* KeyPath, Double Value) {
  try {
    return WriteText(KeyPath, FloatToStr(Value, TFormatSettings::Invariant()));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::SetValueAsInt32(IZEPHString* KeyPath, Integer Value) {
  try {
    return WriteText(KeyPath, IntToStr(Value));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::SetValueAsInt64(IZEPHString* KeyPath, Int64 Value) {
  try {
    return WriteText(KeyPath, IntToStr(static_cast<long>(Value)));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::SetValueAsStream(IZEPHString* KeyPath, IZEPHStream* Value) {
  try {
    if (!Value) return E_UNEXPECTED;
    // Stores the whole stream wherever the plugin had left its position. The position isn't
    // restored afterwards.
    Value->Seek(0, 0);
    const Int64 size = Value->GetSize();
    std::vector<Byte> buffer(static_cast<size_t>(std::max<Int64>(size, 0)));
    const Integer read = buffer.empty() ? 0 : Value->Read(buffer.data(), static_cast<Integer>(buffer.size()));
    // Keeps only the bytes really read, so a short read doesn't store the zero filling behind
    // them: 4 bytes read out of 10 leave a buffer of 4.
    buffer.resize(static_cast<size_t>(std::max(read, 0)));
    return WriteText(KeyPath, TZCLHexcode::Encode(buffer.data(), static_cast<Integer>(buffer.size())));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHCustomConfigAdapter::SetValueAsString(IZEPHString* KeyPath, IZEPHString* Value) {
  try {
    return WriteText(KeyPath, ObjectText(Value));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

TZEPHConfigAdapter::TZEPHConfigAdapter() : TZEPHConfigAdapter(TZCLIniFile::CreateInMemory(), soOwned) {}

// With an ownership other than soOwned the INI file stays the caller's and must outlive this
// object.
TZEPHConfigAdapter::TZEPHConfigAdapter(TZCLIniFile* AIniFile, TStreamOwnership AOwnership)
    : FIniFile(AIniFile), FOwnership(AOwnership) {}

TZEPHConfigAdapter::~TZEPHConfigAdapter() {
  if (FOwnership == soOwned) Free(FIniFile);
}

// ---- error information ---------------------------------------------------------------------------

void TZBLErrorLog::SetInfo(Integer ACode, const String& AMessage, const String& ADetails) {
  Code = ACode;
  Message = AMessage;
  Details = ADetails;
}

String TZBLErrorLog::ToString() const {
  String text;
  // The code appears in decimal and as eight hex digits; the cast to Cardinal makes -1 come out as
  // "-1 (FFFFFFFF)". Code 0 writes no line.
  if (Code != 0) text += u"Code: " + IntToStr(Code) + u" (" + IntToHex(static_cast<Cardinal>(Code), 8) + u")\r\n";
  if (!Message.empty()) text += u"Message: " + Message + u"\r\n";
  if (!Details.empty()) {
    // The dashes separate the details from the lines above, so details that stand alone get none.
    if (!text.empty()) text += String(25, u'-') + u"\r\n";
    text += Details;
  }
  return text;
}

TZEPHErrorInfoAdapter::TZEPHErrorInfoAdapter(Integer Code, const String& Message)
    : TZEPHErrorInfoAdapter(new TZBLErrorLog(), true) {
  FLog->SetInfo(Code, Message, String());
}

TZEPHErrorInfoAdapter::~TZEPHErrorInfoAdapter() {
  // A log passed in with AOwned false stays with its owner and must live longer than this object.
  if (FOwned) Free(FLog);
}

HRESULT TZEPHErrorInfoAdapter::GetInfo(Integer& Code, IPtr<IZEPHString>& Message, IPtr<IZEPHString>& Details) {
  Message = nullptr;
  Details = nullptr;
  try {
    // Code 0 stands for "no error", even if a message is set. The texts are then null and Code
    // keeps the caller's value.
    if (FLog->Code == 0) return E_FAIL;
    Code = FLog->Code;
    Message = NewString(FLog->Message);
    Details = NewString(FLog->Details);
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHErrorInfoAdapter::GetInfoFormatted(IPtr<IZEPHString>& Text) {
  Text = nullptr;
  try {
    if (FLog->Code == 0) return E_FAIL;
    Text = NewString(FLog->ToString());
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

void TZEPHErrorInfoAdapter::SetInfo(Integer Code, IZEPHString* Message, IZEPHString* Details) {
  try {
    // Both texts are read before the log is touched, so an exception while reading them leaves the
    // previous error in place. Setting Code 0 makes the getters report that there is no error.
    FLog->SetInfo(Code, ObjectText(Message), ObjectText(Details));
  } catch (...) {
    // Nothing leaves a plugin call.
  }
}

// ---- factories -----------------------------------------------------------------------------------

void RegisterCoreObjectFactories() {
  // Each factory makes a new object with every call. The cast names the interface as which the
  // object is handed out, since a class with several interface bases offers no single way to
  // IInterface.
  TZEPHCore* core = TZEPHCore::Instance();
  core->RegisterCreateObjectProc(IIDOf<IZEPHConfig>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHConfig*>(Create<TZEPHConfigAdapter>()));
  });
  core->RegisterCreateObjectProc(IIDOf<IZEPHErrorInfo>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHErrorInfo*>(Create<TZEPHErrorInfoAdapter>()));
  });
  core->RegisterCreateObjectProc(IIDOf<IZEPHMemoryStream>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHMemoryStream*>(Create<TZEPHMemoryStreamAdapter>()));
  });
  core->RegisterCreateObjectProc(IIDOf<IZEPHObjectList>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHObjectList*>(Create<TZEPHObjectListAdapter>()));
  });
  core->RegisterCreateObjectProc(IIDOf<IZEPHString>(), [](IPtr<IInterface>& Obj) {
    Obj = IPtr<IInterface>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>()));
  });
}
