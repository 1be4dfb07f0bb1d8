/*
 * Reads, edits and writes INI text: a file object owns a list of sections, and a section is a
 * string list of Key=Value lines. Loading splits the text into lines, finds or creates a section
 * at each header and appends the lines after it; saving joins the sections back into one text.
 * Lookups compare hashes first and names second, with a key's hash cached in the object slot of
 * its line. A section reports changes through OnChanged to its file, where nested update calls
 * fold the events into one. A derived file class saves by way of a temporary file and loads from a
 * backup when needed; the last part builds a shared list of code pages.
 */
#include "zcl/base/ZCL.FileFormats.INI.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Common.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {

// Marks a stored value as escaped. A value that itself starts with these two characters is escaped
// too, which keeps the mark unambiguous: \:x is stored as \:\\:x and decodes to \:x again.
constexpr StringView kEscapeMark = u"\\:";

// How a Boolean is stored.
const char16_t* BoolText(bool Value) { return Value ? u"1" : u"0"; }

// These characters end a line on loading, so keys, section names and stored values must not
// contain them raw.
bool IsBreak(Char C) { return C == u'\r' || C == u'\n' || C == u'\x2028'; }

// The first break at or after P, or End. Lines run to tens of characters: blocks of them are
// passed over by a test without branches, which vectorises.
const Char* FindBreak(const Char* P, const Char* End) {
  constexpr ptrdiff_t Block = 16;
  for (; End - P >= Block; P += Block) {
    uint16_t any = 0;
    for (ptrdiff_t k = 0; k < Block; ++k)
      any |= static_cast<uint16_t>((P[k] == u'\r') | (P[k] == u'\n') | (P[k] == u'\x2028'));
    // The test tells only that the block holds a break; the loop below finds its place. It also
    // checks the rest that fills no block: of 40 characters without a break, two blocks pass 32
    // and the loop tests the last 8.
    if (any != 0) break;
  }
  while (P != End && !IsBreak(*P)) ++P;
  return P;
}
bool HasBreak(StringView S) {
  for (Char c : S)
    if (IsBreak(c)) return true;
  return false;
}

// Values that would not survive as one line (or would read back decoded) are escaped; all others
// are stored as they are.
String EncodeValue(const String& Value) {
  // Backslashes matter only behind the mark, so C:\new is stored as it is, while the two lines a
  // and b joined by a line feed become \:a\nb.
  if (!HasBreak(Value) && !StringView(Value).starts_with(kEscapeMark)) return Value;
  String result(kEscapeMark);
  result.reserve(Value.size() + 8);
  for (Char c : Value) {
    switch (c) {
      // Behind the mark a backslash has to be doubled, or a literal \n in the value would decode
      // as a line feed.
      case u'\\':
        result += u"\\\\";
        break;
      case u'\r':
        result += u"\\r";
        break;
      case u'\n':
        result += u"\\n";
        break;
      case u'\x2028':
        result += u"\\L";
        break;
      default:
        result += c;
    }
  }
  return result;
}

// Undoes EncodeValue. The text is taken by value, so one without the mark is moved out again
// instead of copied.
String DecodeValue(String Raw) {
  if (!StringView(Raw).starts_with(kEscapeMark)) return Raw;
  String result;
  result.reserve(Raw.size());
  for (size_t i = kEscapeMark.size(); i < Raw.size(); ++i) {
    const Char c = Raw[i];
    // A backslash in the last place has no partner and is kept as an ordinary character.
    if (c != u'\\' || i + 1 >= Raw.size()) {
      result += c;
      continue;
    }
    switch (Raw[i + 1]) {
      case u'\\':
        result += u'\\';
        break;
      case u'r':
        result += u'\r';
        break;
      case u'n':
        result += u'\n';
        break;
      case u'L':
        result += u'\x2028';
        break;
      default:
        // Only the backslash is added; the continue skips the extra ++i below, so the loop adds
        // the next character by itself.
        result += c;
        continue;  // not an escape: both characters stay
    }
    ++i;
  }
  return result;
}

// Names compare ignoring case, and only texts of equal length can match.
bool IsControl(Char C) { return C < 0x20 || (C >= 0x7F && C <= 0x9F); }

// The locale's comparison ignores control characters, so names that differ only in them would be
// one name: such characters must stand at the same places in both.
bool SameName(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  if (A == B) return true;  // the locale's comparison finds equal texts equal
  for (size_t i = 0; i < A.size(); ++i)
    if ((IsControl(A[i]) || IsControl(B[i])) && A[i] != B[i]) return false;
  return zcCompareStringsBuf(A.data(), B.data(), static_cast<Integer>(A.size()), static_cast<Integer>(B.size()),
                             true) == 0;
}

// Names that SameName holds equal must get the same hash, because the lookups pass over a name
// with another hash without comparing it.
Cardinal NameHash(StringView Name) { return ElfHash(Name, true); }

// The slot holds a number in the form of a pointer, which must not be followed or freed as an
// object. Null means that no hash is cached.
TObject* HashTag(Cardinal Hash) { return reinterpret_cast<TObject*>(static_cast<uintptr_t>(Hash)); }
Cardinal TagHash(TObject* Tag) { return static_cast<Cardinal>(reinterpret_cast<uintptr_t>(Tag)); }

// A key must read back from its line unchanged: a break would split the line, a = would end the
// key early and a leading [ would turn the line into a header. An empty key passes.
void CheckKey(const String& Key) {
  if (HasBreak(Key) || Key.find(u'=') != String::npos || StringView(Key).starts_with(u"["))
    throw EZCLIniFileError(u"Invalid INI key name \"%s\"", {zcEncodeLineBreaks(Key)});
}

// A ] within the name is allowed, since loading cuts off the first and last character of a header
// instead of searching for the bracket: [a]b] gives a]b.
void CheckSectionName(const String& Name) {
  if (HasBreak(Name)) throw EZCLIniFileError(u"Invalid INI section name \"%s\"", {zcEncodeLineBreaks(Name)});
}

// Text of lines in the encoding when it holds every character; UTF-8 otherwise, so that saving
// never loses characters.
TEncoding* EncodingFor(TEncoding* Encoding, const String& Text) {
  if (Encoding == nullptr || zcIsUTF16LE(Encoding)) return Encoding;
  const Integer codePage = Encoding->GetCodePage();
  if (codePage == CP_UTF8 || codePage == CP_UTF16BE) return Encoding;
  // The round trip shows a loss: a character that the code page lacks comes back different, and
  // the texts no longer match.
  if (Encoding->GetString(Encoding->GetBytes(Text)) == Text) return Encoding;
  return TEncoding::GetUTF8();
}

// Runs Work inside an update and closes the update also when Work throws; otherwise the count
// would stay above zero and OnChanged would stay silent from then on. Closing the outermost level
// calls Changed, so the file counts as modified afterwards even if Work changed nothing.
template <class TWork>
void Locked(TZCLIniFile& File, TWork&& Work) {
  File.BeginUpdate();
  try {
    Work();
  } catch (...) {
    File.EndUpdate();
    throw;
  }
  File.EndUpdate();
}

}  // namespace

// ---- TZCLIniFileSection ---------------------------------------------------------------------------------

TZCLIniFileSection::TZCLIniFileSection(const String& AName) : FName(AName) {}

// Reaches the file through OnChanged, which AddSection sets. Nothing is sent while an update is
// open; closing its outermost level sends one event.
void TZCLIniFileSection::Changed() {
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

void TZCLIniFileSection::BeginUpdate() { ++FUpdateCount; }

// A call without a matching BeginUpdate is ignored, so the count cannot fall below zero.
void TZCLIniFileSection::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TZCLIniFileSection::SetString(Integer Index, const String& Text) {
  // The cached hash belongs to the old text; if it stayed, FindKey could miss the new key. An
  // index out of range is left to the inherited method.
  if (InRange(Index)) ItemRef(Index).Object = nullptr;
  inherited::SetString(Index, Text);
}

Cardinal TZCLIniFileSection::ComputeNameHash() { return FNameHash = NameHash(FName); }

void TZCLIniFileSection::SetName(const String& Value) {
  // The comparison keeps case, so a change from Main to MAIN is stored and reported.
  if (Value == FName) return;
  CheckSectionName(Value);
  FName = Value;
  // The hash of the old name would make GetSection pass over this section under its new name.
  FNameHash = 0;
  Changed();
}

// The hash of a line's key is computed on first use and kept in the item. A line without = counts
// as having an empty key. A hash that really is 0 looks like an empty slot and is computed again
// on each call, with the same result.
Cardinal TZCLIniFileSection::LineHash(Integer Index) {
  TZCLStringListItem& item = ItemRef(Index);
  Cardinal hash = TagHash(item.Object);
  if (hash == 0) {
    const size_t eq = item.Text.find(u'=');
    hash = NameHash(eq == String::npos ? StringView() : StringView(item.Text).substr(0, eq));
    item.Object = HashTag(hash);
  }
  return hash;
}

// The first matching line wins, so further lines with the same key are not reached. Index is -1
// when the result is false. An empty Key finds the first line that has no = or starts with it.
bool TZCLIniFileSection::FindKey(const String& Key, Integer& Index) {
  Index = -1;
  if (FCount == 0) return false;
  const Cardinal hash = NameHash(Key);
  for (Integer i = 0; i < FCount; ++i) {
    if (LineHash(i) != hash) continue;
    const String& text = ItemAt(i).Text;
    const size_t eq = text.find(u'=');
    if (SameName(eq == String::npos ? StringView() : StringView(text).substr(0, eq), Key)) {
      Index = i;
      return true;
    }
  }
  return false;
}

bool TZCLIniFileSection::ExistsKey(const String& Key) {
  Integer index;
  return FindKey(Key, index);
}

// Removes only the first line with the key; if another line has the same key, that one is found
// from then on.
bool TZCLIniFileSection::DeleteKey(const String& Key) {
  Integer index;
  if (!FindKey(Key, index)) return false;
  Delete(index);
  return true;
}

// The result tells a missing key from an empty value, as Value is empty in both cases. The typed
// readers build on this method and so get decoded text.
bool TZCLIniFileSection::ReadValue(const String& Key, String& Value) {
  Integer index;
  if (!FindKey(Key, index)) {
    Value.clear();
    return false;
  }
  Value = DecodeValue(GetValueFromIndex(index));
  return true;
}

// The value is moved out; a conditional expression would copy it.
String TZCLIniFileSection::ReadString(const String& Key, const String& Default) {
  String value;
  // Default stands in for a missing key only; a key with an empty value gives an empty string.
  if (!ReadValue(Key, value)) return Default;
  return value;
}

// Any integer other than 0 counts as true. Text that is no integer, such as the word true, gives
// Default.
bool TZCLIniFileSection::ReadBool(const String& Key, bool Default) {
  String text;
  Integer value;
  return ReadValue(Key, text) && TryStrToInt(text, value) ? value != 0 : Default;
}

Integer TZCLIniFileSection::ReadInteger(const String& Key, Integer Default) {
  String text;
  Integer value;
  return ReadValue(Key, text) && TryStrToInt(text, value) ? value : Default;
}

Int64 TZCLIniFileSection::ReadInt64(const String& Key, Int64 Default) {
  String text;
  Int64 value;
  return ReadValue(Key, text) && TryStrToInt64(text, value) ? value : Default;
}

Double TZCLIniFileSection::ReadFloat(const String& Key, Double Default) {
  String text;
  if (!ReadValue(Key, text)) return Default;
  try {
    Extended value;
    // The invariant form, which WriteFloat stores, is tried first. The default settings come
    // second, so 1,5 can still be read where the comma is the decimal separator.
    if (TryStrToFloat(text, value, InvariantFormatSettings()) || TryStrToFloat(text, value))
      return static_cast<Double>(value);
  } catch (...) {
  }
  return Default;
}

// Default covers only a missing key; what malformed text gives is up to zcStringToRect.
TRect TZCLIniFileSection::ReadRectDef(const String& Key, const TRect& Default) {
  String text;
  return ReadValue(Key, text) ? zcStringToRect(text) : Default;
}

TPoint TZCLIniFileSection::ReadPoint(const String& Key) {
  String text;
  return ReadValue(Key, text) ? zcStringToPoint(text) : TPoint();
}

TColor TZCLIniFileSection::ReadColor(const String& Key, TColor Default) {
  String text;
  if (!ReadValue(Key, text) || text.empty()) return Default;
  Integer parts[3] = {0, 0, 0};
  const Integer count = zcExplodeStringAsIntegerArray(text, u',', parts, 3);
  if (count <= 0) return Default;
  // A single number is taken as the whole colour value and is not masked, unlike the parts below.
  if (count == 1) return parts[0];
  // The first part goes into the lowest byte, and a missing third part stays 0. For 255,128,0 the
  // result is 255 + 128 * 256 = 33023.
  return (parts[0] & 0xFF) | ((parts[1] & 0xFF) << 8) | ((parts[2] & 0xFF) << 16);
}

bool TZCLIniFileSection::ReadFont(const String& Key, TFont* Font) {
  String text;
  if (!ReadValue(Key, text)) return false;
  // With no font to fill, the result still tells that the key is there.
  if (Font == nullptr) return true;
  zcStringToFont(text, Font);
  return true;
}

bool TZCLIniFileSection::ReadStream(const String& Key, TStream* Stream) {
  String text;
  if (Stream == nullptr || !ReadValue(Key, text)) return false;
  if (!TZCLHexcode::Decode(text, Stream)) return false;
  // Back to the start, so that the caller can read the decoded data at once.
  Stream->SetPosition(0);
  return true;
}

void TZCLIniFileSection::WriteString(const String& Key, const String& Value) {
  // Checked before any line is touched: a refused key throws and leaves the section as it was.
  CheckKey(Key);
  const String line = Key + u'=' + EncodeValue(Value);
  const Cardinal hash = NameHash(Key);
  Integer index;
  if (FindKey(Key, index)) {
    // The item is changed directly, because SetString would clear the hash that is already known
    // here; Changed therefore has to be called by hand. The whole line is replaced, so the key
    // also takes the spelling of this call: writing NAME over name=1 changes its case.
    TZCLStringListItem& item = ItemRef(index);
    item.Text = line;
    item.Object = HashTag(hash);
    Changed();
  } else {
    Add(line, HashTag(hash));
  }
}

// The typed *Def writers go through WriteStringDef: their text forms are equal exactly when the
// values are.
void TZCLIniFileSection::WriteBool(const String& Key, bool Value) { WriteString(Key, BoolText(Value)); }

void TZCLIniFileSection::WriteBoolDef(const String& Key, bool Value, bool Default) {
  WriteStringDef(Key, BoolText(Value), BoolText(Default));
}

void TZCLIniFileSection::WriteInteger(const String& Key, Integer Value) { WriteString(Key, IntToStr(Value)); }

void TZCLIniFileSection::WriteIntegerDef(const String& Key, Integer Value, Integer Default) {
  WriteStringDef(Key, IntToStr(Value), IntToStr(Default));
}

void TZCLIniFileSection::WriteInt64(const String& Key, Int64 Value) { WriteString(Key, IntToStr(Value)); }

void TZCLIniFileSection::WriteInt64Def(const String& Key, Int64 Value, Int64 Default) {
  WriteStringDef(Key, IntToStr(Value), IntToStr(Default));
}

// The invariant settings keep the stored text independent of the user's locale.
void TZCLIniFileSection::WriteFloat(const String& Key, Double Value) {
  WriteString(Key, FloatToStr(Value, InvariantFormatSettings()));
}

void TZCLIniFileSection::WriteRect(const String& Key, const TRect& Value) {
  WriteString(Key, Format(u"%d,%d,%d,%d", {Value.Left, Value.Top, Value.Right, Value.Bottom}));
}

void TZCLIniFileSection::WritePoint(const String& Key, const TPoint& Value) {
  WriteString(Key, Format(u"%d,%d", {Value.X, Value.Y}));
}

// A null stream gives an empty text, which equals the default, so the key is deleted instead of
// stored empty.
void TZCLIniFileSection::WriteStream(const String& Key, TStream* Stream) {
  WriteStringDef(Key, Stream != nullptr ? TZCLHexcode::EncodeStream(Stream) : String(), String());
}

// A value equal to its default is not stored, and an older line for the key is removed, so the
// reader has to pass the same default. With default 5, writing 5 deletes Key=7, and ReadInteger
// with default 5 then returns 5.
void TZCLIniFileSection::WriteStringDef(const String& Key, const String& Value, const String& Default) {
  if (Value == Default)
    DeleteKey(Key);
  else
    WriteString(Key, Value);
}

// ---- TZCLIniFile -------------------------------------------------------------------------------------------

TZCLIniFile::TZCLIniFile(const String& AFileName, bool AAutoSave)
    : FAutoSave(AAutoSave),
      FEncoding(TEncoding::GetUnicode()),
      FFileName(AFileName),
      FSections(new TZCLObjectListOf<TZCLIniFileSection>(true)) {}

TZCLIniFile::~TZCLIniFile() {
  // This pointer is only borrowed; the list owns the sections and frees them.
  FLastSection = nullptr;
  delete FSections;
}

// Without a file name nothing is loaded, and UpdateFile returns false without writing.
TZCLIniFile* TZCLIniFile::CreateInMemory() { return Create<TZCLIniFile>(String(), false); }

// Loading happens here and not in the constructor, so a derived class can wrap it, as
// TZCLSyncSafeIniFile does to fall back on its backup.
void TZCLIniFile::AfterConstruction() {
  inherited::AfterConstruction();
  if (!FFileName.empty()) LoadFromFile(FFileName);
}

void TZCLIniFile::BeforeDestruction() {
  // Destruction never raises; a failed save keeps the file on disk as it was.
  if (FAutoSave) {
    try {
      // The save has to come before the destructor, which frees the sections.
      UpdateFile();
    } catch (...) {
    }
  }
  inherited::BeforeDestruction();
}

// The flag is set at once, even within an update; only the event waits for the outermost
// EndUpdate.
void TZCLIniFile::Changed() {
  FModified = true;
  if (FUpdateCount == 0 && OnChanged) OnChanged(this);
}

void TZCLIniFile::BeginUpdate() { ++FUpdateCount; }

void TZCLIniFile::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TZCLIniFile::SectionChanged(TZCLIniFileSection*) { Changed(); }

void TZCLIniFile::Clear() {
  Locked(*this, [&] {
    // Reset before the sections are freed, or GetSection would read a freed object through it.
    FLastSection = nullptr;
    FSections->Clear();
    Changed();
  });
}

void TZCLIniFile::LoadFromFile(const String& AFileName) {
  Locked(*this, [&] {
    Clear();
    TStream* stream = nullptr;
    // This leaves only the lambda. The content was cleared before, so a file that cannot be opened
    // gives an empty object and not the old content.
    if (!StreamCreateFileReader(AFileName, stream)) return;
    TObjectHolder<TStream> owner(stream);
    LoadFromStream(stream);
  });
  // Has to follow Locked, whose EndUpdate sets the flag. It is reset as well when the file could
  // not be opened.
  FModified = false;
}

void TZCLIniFile::LoadFromStream(TStream* Stream) {
  TEncoding* used = nullptr;
  const String text = zcStreamReadText(Stream, nullptr, used);
  // UpdateFile saves with this encoding, so a file keeps the one it was read in as long as that
  // can hold the text. If the reader reports none, the former one stays.
  if (used != nullptr) FEncoding = used;
  LoadFromText(text);
}

void TZCLIniFile::LoadFromResource(const void* Instance, StringView Name, StringView Type) {
  TResourceStream stream(Instance, Name, Type);
  LoadFromStream(&stream);
}

// Replaces the whole content. Lines before the first header are dropped, and a header that comes
// again continues the section of that name.
void TZCLIniFile::LoadFromString(const Char* Text, Integer Length) {
  Locked(*this, [&] {
    Clear();
    TZCLIniFileSection* current = nullptr;
    // The sections read so far (all there are, the file being cleared) by the hash of their name:
    // a header finds its section, or that there is none, without going through all the others.
    std::unordered_map<Cardinal, std::vector<TZCLIniFileSection*>> read;
    auto sectionNamed = [&](const String& Name) {
      std::vector<TZCLIniFileSection*>& candidates = read[NameHash(Name)];
      for (TZCLIniFileSection* section : candidates)
        if (SameName(section->GetName(), Name)) return FLastSection = section;
      TZCLIniFileSection* section = AddSection(Name);
      // Needed so that a later header with the same name finds this section instead of adding a
      // second one. Names with equal hashes share a vector, where SameName tells them apart.
      candidates.push_back(section);
      return section;
    };
    // Empty lines are ignored, so any run of break characters acts as one break.
    auto takeLine = [&](const Char* Start, Integer Count) {
      if (Count <= 0) return;
      // The name is the line without its first and last character: [Main] has 6 characters and
      // gives the 4 in between. A lone [ gives the empty name.
      if (Start[0] == u'[') {
        current = sectionNamed(Count >= 2 ? String(Start + 1, static_cast<size_t>(Count - 2)) : String());
      } else if (current != nullptr) {
        current->AddReadLine(StringView(Start, static_cast<size_t>(Count)));
      }
    };
    // A negative Length counts as 0. Text may be null only when Length is 0 or less.
    const Char* const end = Text + std::max(Length, 0);
    const Char* start = Text;
    // The break is not part of the line. For a=1 CR LF b=2, takeLine gets a=1, then the empty
    // piece between CR and LF, and after the loop b=2.
    for (const Char* p = Text; (p = FindBreak(p, end)) != end; start = ++p)
      takeLine(start, static_cast<Integer>(p - start));
    // Takes a last line that no break ends. A text that does end in a break gives an empty piece
    // here, which is ignored.
    if (Text != nullptr) takeLine(start, static_cast<Integer>(end - start));
  });
}

void TZCLIniFile::SaveToStream(TStream* Stream, TEncoding* AEncoding) {
  String text;
  for (Integer i = 0; i < FSections->GetCount(); ++i) {
    TZCLIniFileSection* section = FSections->GetItem(i);
    // A section without lines is not written, so it does not survive saving and loading.
    if (section->GetCount() == 0) continue;
    text += u'[';
    text += section->GetName();
    text += u"]\r\n";
    text += section->GetText();
    // Makes sure that the next header starts on a line of its own; an empty line that comes of it
    // is ignored on loading.
    text += u"\r\n";
  }
  // The encoding is chosen for the text as a whole: one character outside the code page, in a name
  // or a value, puts everything into UTF-8.
  zcStreamWriteText(Stream, text, EncodingFor(AEncoding, text), true);
}

// A file that cannot be opened gives false, but a failed write throws, so callers have to deal
// with both.
bool TZCLIniFile::SaveToFile(const String& AFileName, TEncoding* AEncoding) {
  zcFileSetAttr(AFileName, 0);
  TStream* stream = nullptr;
  if (!StreamCreateFileWriter(AFileName, stream)) return false;
  TObjectHolder<TStream> owner(stream);
  SaveToStream(stream, AEncoding);
  // Written back here: a failed write (a full disk) raises instead of being lost in the destructor,
  // which would leave a cut file that a safe save then puts in place of a whole one.
  static_cast<TZCLBufferedFileStream*>(stream)->Flush();
  return true;
}

// Without a name the result is false, even if nothing was modified. The flag is reset only after a
// successful save, so a failed one can be tried again.
bool TZCLIniFile::UpdateFile() {
  if (FFileName.empty()) return false;
  if (!FModified) return true;
  if (!SaveToFile(FFileName, FEncoding)) return false;
  FModified = false;
  return true;
}

void TZCLIniFile::SetFileName(const String& Value) {
  // File names differ by case on this system, so the comparison keeps case.
  if (Value == FFileName) return;
  FFileName = Value;
  // Nothing is loaded or renamed on disk; the new name counts as a change, so the next UpdateFile
  // writes the content there.
  Changed();
}

// The section found last is tried first, so a run of calls for one section does not walk the list.
// A missing name gives null unless MayCreate is set.
TZCLIniFileSection* TZCLIniFile::GetSection(const String& Name, bool MayCreate) {
  const Integer count = FSections->GetCount();
  if (count > 0) {
    if (FLastSection != nullptr && SameName(FLastSection->GetName(), Name)) return FLastSection;
    const Cardinal hash = NameHash(Name);
    for (Integer i = 0; i < count; ++i) {
      TZCLIniFileSection* section = FSections->GetItem(i);
      if (section->GetNameHash() == hash && SameName(section->GetName(), Name)) {
        FLastSection = section;
        return section;
      }
    }
  }
  if (!MayCreate) return nullptr;
  return AddSection(Name);
}

// Does not look for a section of the same name, so callers have to search first; of two equal
// names GetSection would find only one. Changed is not called, as an empty section would not be
// saved anyway.
TZCLIniFileSection* TZCLIniFile::AddSection(const String& Name) {
  CheckSectionName(Name);
  auto* section = Create<TZCLIniFileSection>(Name);
  section->OnChanged = {this, &TZCLIniFile::SectionChanged};
  FSections->Add(section);
  return section;
}

String TZCLIniFile::GetSectionName(Integer Index) const {
  TZCLIniFileSection* section = GetSectionByIndex(Index);
  return section != nullptr ? section->GetName() : String();
}

TZCLIniFileSection* TZCLIniFile::GetSectionByIndex(Integer Index) const {
  return Index >= 0 && Index < FSections->GetCount() ? FSections->GetItem(Index) : nullptr;
}

bool TZCLIniFile::ExistsSection(const String& Section) { return FindSection(Section) != nullptr; }

bool TZCLIniFile::ExistsKey(const String& Section, const String& Key) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr && section->ExistsKey(Key);
}

// Sec can be set although the result is false: the section is there but lacks the key, and Index
// is then -1.
bool TZCLIniFile::FindValue(const String& Section, const String& Key, TZCLIniFileSection*& Sec, Integer& Index) {
  Sec = FindSection(Section);
  Index = -1;
  return Sec != nullptr && Sec->FindKey(Key, Index);
}

bool TZCLIniFile::ReadValue(const String& Section, const String& Key, String& Value) {
  TZCLIniFileSection* section = FindSection(Section);
  if (section == nullptr) {
    Value.clear();
    return false;
  }
  return section->ReadValue(Key, Value);
}

String TZCLIniFile::ReadString(const String& Section, const String& Key, const String& Default) {
  String value;
  if (!ReadValue(Section, Key, value)) return Default;
  return value;
}

// Like the typed readers below, this hands over to the section, and a missing section counts as a
// missing key.
bool TZCLIniFile::ReadBool(const String& Section, const String& Key, bool Default) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr ? section->ReadBool(Key, Default) : Default;
}

Integer TZCLIniFile::ReadInteger(const String& Section, const String& Key, Integer Default) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr ? section->ReadInteger(Key, Default) : Default;
}

TColor TZCLIniFile::ReadColor(const String& Section, const String& Key, TColor Default) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr ? section->ReadColor(Key, Default) : Default;
}

TRect TZCLIniFile::ReadRectDef(const String& Section, const String& Key, const TRect& Default) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr ? section->ReadRectDef(Key, Default) : Default;
}

TPoint TZCLIniFile::ReadPoint(const String& Section, const String& Key) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr ? section->ReadPoint(Key) : TPoint();
}

bool TZCLIniFile::ReadFont(const String& Section, const String& Key, TFont* Font) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr && section->ReadFont(Key, Font);
}

bool TZCLIniFile::ReadStream(const String& Section, const String& Key, TStream* Stream) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr && section->ReadStream(Key, Stream);
}

// An exception, even one thrown by Proc, becomes false, which the caller cannot tell from a
// missing key. Empty data gives false without a call. The stream lives only as long as the call,
// so Proc must not keep the pointer.
bool TZCLIniFile::ReadStreamProc(const String& Section, const String& Key, const TProc<TStream*>& Proc) {
  try {
    TMemoryStream stream;
    if (!ReadStream(Section, Key, &stream) || stream.GetSize() == 0) return false;
    stream.SetPosition(0);
    if (Proc) Proc(&stream);
    return true;
  } catch (...) {
    return false;
  }
}

// Names are added to what List already holds, and lines without a name are left out.
void TZCLIniFile::ReadKeys(const String& Section, TZCLStringList* List) {
  TZCLIniFileSection* section = FindSection(Section);
  if (section == nullptr || List == nullptr) return;
  List->EnsureCapacity(section->GetCount());
  for (Integer i = 0; i < section->GetCount(); ++i) {
    const String name = section->GetNames(i);
    if (!name.empty()) List->Add(name);
  }
}

// Proc runs while the lines are being walked: if it deletes one, the lines behind it move up and
// the next is passed over.
void TZCLIniFile::EnumKeys(const String& Section, const TProc<const String&>& Proc) {
  TZCLIniFileSection* section = FindSection(Section);
  if (section == nullptr || !Proc) return;
  for (Integer i = 0; i < section->GetCount(); ++i) {
    const String name = section->GetNames(i);
    if (!name.empty()) Proc(name);
  }
}

// Returns the lines as stored, with values still escaped, which is the form WriteSection takes.
String TZCLIniFile::ReadSection(const String& Section) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr ? section->GetText() : String();
}

// The update folds creating the section and writing the line into one event. If the key is
// refused, a section created for it stays in the list, but without lines it is not saved.
void TZCLIniFile::WriteString(const String& Section, const String& Key, const String& Value) {
  Locked(*this, [&] { GetSection(Section, true)->WriteString(Key, Value); });
}

void TZCLIniFile::WriteBool(const String& Section, const String& Key, bool Value) {
  WriteString(Section, Key, BoolText(Value));
}

void TZCLIniFile::WriteInteger(const String& Section, const String& Key, Integer Value) {
  WriteString(Section, Key, IntToStr(Value));
}

void TZCLIniFile::WriteRect(const String& Section, const String& Key, const TRect& Value) {
  WriteString(Section, Key, Format(u"%d,%d,%d,%d", {Value.Left, Value.Top, Value.Right, Value.Bottom}));
}

void TZCLIniFile::WritePoint(const String& Section, const String& Key, const TPoint& Value) {
  WriteString(Section, Key, Format(u"%d,%d", {Value.X, Value.Y}));
}

void TZCLIniFile::WriteStream(const String& Section, const String& Key, TStream* Stream) {
  Locked(*this, [&] { GetSection(Section, true)->WriteStream(Key, Stream); });
}

void TZCLIniFile::WriteBoolDef(const String& Section, const String& Key, bool Value, bool Default) {
  WriteStringDef(Section, Key, BoolText(Value), BoolText(Default));
}

void TZCLIniFile::WriteIntegerDef(const String& Section, const String& Key, Integer Value, Integer Default) {
  WriteStringDef(Section, Key, IntToStr(Value), IntToStr(Default));
}

// Deleting does not create a missing section, whereas WriteString does.
void TZCLIniFile::WriteStringDef(const String& Section, const String& Key, const String& Value, const String& Default) {
  if (Value == Default)
    DeleteKey(Section, Key);
  else
    WriteString(Section, Key, Value);
}

void TZCLIniFile::WriteSection(const String& Section, const String& Text) {
  // A line starting with "[" would read back as a header of another section.
  TZCLStringList lines(Text, true);
  // All lines are checked before the section is fetched or created, so refused text changes
  // nothing.
  for (Integer i = 0; i < lines.GetCount(); ++i)
    if (StringView(lines.GetStrings(i)).starts_with(u"["))
      throw EZCLIniFileError(u"Invalid INI line \"%s\"", {lines.GetStrings(i)});
  // Replaces all lines of the section. Values in Text must already be in their stored form, since
  // nothing is escaped here.
  GetSection(Section, true)->SetText(Text);
}

bool TZCLIniFile::DeleteKey(const String& Section, const String& Key) {
  TZCLIniFileSection* section = FindSection(Section);
  return section != nullptr && section->DeleteKey(Key);
}

bool TZCLIniFile::DeleteSection(const String& Section) {
  TZCLIniFileSection* section = FindSection(Section);
  if (section == nullptr) return false;
  // The cached pointer has to go before the list frees the section.
  if (FLastSection == section) FLastSection = nullptr;
  FSections->Remove(section);
  Changed();
  return true;
}

void TZCLIniFile::RenameKey(const String& Section, const String& Key, const String& NewKey) {
  MoveKey(Section, Key, Section, NewKey);
}

void TZCLIniFile::MoveKey(const String& Section, const String& Key, const String& NewSection, const String& NewKey) {
  TZCLIniFileSection* section;
  Integer index;
  // A missing key is no error: nothing happens, and NewKey is not even checked.
  if (!FindValue(Section, Key, section, index)) return;
  // Checked here because WriteString would refuse the key only after the old line is gone.
  CheckKey(NewKey);
  Locked(*this, [&] {
    String value;
    section->ReadValue(Key, value);
    // Deleting comes before writing. If name is renamed to Name in the same section, writing first
    // would reuse this very line, and the delete would then remove the new value.
    section->Delete(index);
    WriteString(NewSection, NewKey, value);
  });
}

void TZCLIniFile::RenameSection(const String& Section, const String& NewName) {
  TZCLIniFileSection* section = FindSection(Section);
  if (section != nullptr) section->SetName(NewName);
}

// A section missing here is taken over whole, an existing one key by key, so its lines without a
// key are not copied. With A=1 here and A=2, B=3 in Source, Overwrite gives A=2, B=3; without it
// the result is A=1, B=3.
void TZCLIniFile::Merge(TZCLIniFile* Source, bool Overwrite) {
  if (Source == nullptr || Source == this) return;
  Locked(*this, [&] {
    for (Integer i = 0; i < Source->GetSectionCount(); ++i) {
      const String name = Source->GetSectionName(i);
      if (!ExistsSection(name)) {
        WriteSection(name, Source->ReadSection(name));
        continue;
      }
      TZCLStringList keys;
      Source->ReadKeys(name, &keys);
      for (Integer k = 0; k < keys.GetCount(); ++k) {
        const String key = keys.GetStrings(k);
        if (!Overwrite && ExistsKey(name, key)) continue;
        // ReadString decodes and WriteString encodes again, so an escaped value is not escaped
        // twice.
        WriteString(name, key, Source->ReadString(name, key, String()));
      }
    }
  });
}

// The temporary object has auto-save off and never writes to the merged file. A file that cannot
// be opened loads as empty and adds nothing.
void TZCLIniFile::MergeFile(const String& AFileName, bool Overwrite) {
  TObjectHolder<TZCLIniFile> source(Create<TZCLIniFile>(AFileName, false));
  Merge(source.Get(), Overwrite);
}

// Copies by saving Source into memory and loading that, so sections without lines are not taken
// over. The file name stays, and the modified flag is left set, so the next UpdateFile writes the
// copy.
void TZCLIniFile::Assign(TZCLIniFile* Source) {
  Locked(*this, [&] {
    Clear();
    if (Source == nullptr || Source == this) return;
    TMemoryStream stream;
    Source->SaveToStream(&stream, nullptr);
    stream.SetPosition(0);
    LoadFromStream(&stream);
  });
}

// Compares the saved forms byte by byte: the order of sections and lines and the case of names
// count, while sections without lines and the file names do not.
bool TZCLIniFile::Equals(const TObject* Obj) const {
  const auto* other = dynamic_cast<const TZCLIniFile*>(Obj);
  if (other == nullptr) return false;
  if (other == this) return true;
  TMemoryStream mine, theirs;
  const_cast<TZCLIniFile*>(this)->SaveToStream(&mine, nullptr);
  const_cast<TZCLIniFile*>(other)->SaveToStream(&theirs, nullptr);
  return mine.GetSize() == theirs.GetSize() &&
         std::memcmp(mine.GetMemory(), theirs.GetMemory(), static_cast<size_t>(mine.GetSize())) == 0;
}

// ---- TZCLSyncSafeIniFile ------------------------------------------------------------------------------------

void TZCLSyncSafeIniFile::AfterConstruction() {
  try {
    inherited::AfterConstruction();
  } catch (...) {
    // A main file that fails to load is treated like an empty one, which gives the backup below
    // its chance; whatever was read before the failure is dropped.
    Clear();
  }
  if (IsEmpty() && !GetFileName().empty() && zcFileExists(GetBackupFileName())) {
    // Loading from the backup does not change the file name, so a later save goes to the main
    // file.
    LoadFromFile(GetBackupFileName());
    // The main file is missing or empty: the next save writes it again.
    if (!IsEmpty()) SetModified(true);
  }
}

// The order matters: write a new file, bring it to the disk, then swap it in, with the old main
// file becoming the backup.
bool TZCLSyncSafeIniFile::UpdateFile() {
  // Tested before the name, so an unmodified object without a name counts as saved here, while
  // TZCLIniFile::UpdateFile returns false for it.
  if (!GetModified()) return true;
  if (GetFileName().empty()) return false;
  // Stands in the same directory as the main file, so the swap stays within one file system.
  const String newFile = GetFileName() + u".new";
  try {
    if (!SaveToFile(newFile, GetEncoding())) return false;
  } catch (const Exception&) {
    // A write that failed part way (a full disk): the main file and its backup stay as they were.
    zcDeleteFile(newFile);
    return false;
  }
  // On the disk before it takes the main file's name: after a crash the name holds a whole file.
  const int handle = ::open(StringToUTF8(newFile).c_str(), O_RDONLY | O_CLOEXEC);
  // The stream that wrote the file is closed by now. On Linux fsync works on the file and not on
  // one handle's writes, so a read-only handle is enough.
  const bool synced = handle >= 0 && ::fsync(handle) == 0;
  if (handle >= 0) ::close(handle);
  if (!synced) {
    zcDeleteFile(newFile);
    return false;
  }
  // An empty main file is no backup worth keeping: the backup on disk stays the last good one.
  if (zcFileExists(GetFileName()) && zcFileSize(GetFileName()) == 0) zcDeleteFile(GetFileName());
  // On failure the modified flag stays set, so the next call writes the new file again.
  if (!zcReplaceFile(newFile, GetFileName(), GetBackupFileName())) return false;
  SetModified(false);
  return true;
}

// ---- code pages ----------------------------------------------------------------------------------------------

namespace {
// Guards building and freeing the list, so that concurrent first calls build it once.
std::mutex& CodePagesLock() {
  // A local static is built on first use, once even with several threads, so the lock is ready
  // however early CodePages is called.
  static std::mutex lock;
  return lock;
}

constexpr size_t MaxCodePageName = 260;

// The item object holds the code page number, not an object.
TObject* CodePageTag(Integer CodePage) { return reinterpret_cast<TObject*>(static_cast<intptr_t>(CodePage)); }
Integer CodePageOfTag(TObject* Tag) { return static_cast<Integer>(reinterpret_cast<intptr_t>(Tag)); }
}  // namespace

// Linux: the installed code pages are the run-time library's ICU converters that map to a system
// code page number; their names are "<number> (<description>)".
const TZCLStringList& TZCLEncodings::CodePages() {
  std::lock_guard<std::mutex> guard(CodePagesLock());
  if (FCodePages == nullptr) {
    // Held by a smart pointer until it is complete: an exception on the way frees the list and
    // leaves FCodePages null, and the next call starts again.
    auto list = std::make_unique<TZCLStringList>();
    for (Integer codePage : GetInstalledCodePages()) {
      TCodePageInfo info;
      // Number 0 is kept for the Default entry added below.
      if (codePage <= 0 || !GetCodePageInfo(codePage, info)) continue;
      list->AddObject(info.CodePageName.substr(0, MaxCodePageName), CodePageTag(codePage));
    }
    list->SortLogical();
    // Inserted after sorting, so that it stands at the top and not among the names.
    list->Insert(0, u"Default", CodePageTag(0));
    FCodePages = list.release();
  }
  // The lock ends here, but the reference is used beyond it and is valid only until FreeCodePages
  // deletes the list.
  return *FCodePages;
}

// Proc runs outside the lock, so it may call CodePages itself, but it must not call FreeCodePages,
// which would delete the list being walked.
void TZCLEncodings::EnumCodePages(const TZCLEnumCodePagesProc& Proc) {
  const TZCLStringList& list = CodePages();
  for (Integer i = 0; i < list.GetCount(); ++i) Proc(CodePageOfTag(list.GetObjects(i)), list.GetStrings(i));
}

void TZCLEncodings::FreeCodePages() {
  std::lock_guard<std::mutex> guard(CodePagesLock());
  delete FCodePages;
  // Null makes the next CodePages call build a new list, and a second call of this method then
  // deletes nothing.
  FCodePages = nullptr;
}
