/*
 * Holds a media record in memory: an indexed array of texts, numbers, stream data, file name and
 * dates, with custom fields, album art, playlist position and chapters in related classes. Setters
 * compare, store and call Changed, which reports through DoChanged once no BeginUpdate is open.
 * Outside raw mode a text passes through NormalizeValue on its way in; Assign turns raw mode on to
 * copy values as they stand, while Merge sends texts through the setters. File dates are fetched
 * on first request after the name changes. SaveToStream and LoadFromStream mirror one another
 * without field names or a version mark, so their order must change in step.
 */
#include "zeph/media/ZBL.FileInfo.h"

#include <cmath>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Parsers.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Consulted by LoadFileDates; while it is null, the dates asked for come out as 0.
TZBLFileDatesProc GFileDatesProc = nullptr;

// The limits count UTF-16 code units, so a character stored as a surrogate pair uses two.
constexpr Integer LongTextLimit = 524288;
constexpr Integer LinkLimit = 2048;
constexpr Integer TextLimit = 360;

// ---- stream form ------------------------------------------------------------------------------

[[noreturn]] void RaiseDamaged() { throw EReadError(u"Stream read error"); }

// A count read from the stream must fit in what is left before anything is allocated for it.
void CheckAvailable(TStream* Stream, Int64 Bytes) {
  if (Bytes < 0 || Bytes > StreamGetBytesLeft(Stream)) RaiseDamaged();
}

// Fills T with raw bytes, so T must be a plain value type, and the stream carries the machine's
// own byte order.
template <class T>
T ReadValue(TStream* Stream) {
  T value{};
  Stream->ReadBuffer(&value, sizeof(T));
  return value;
}

// T is named at the call because it fixes the width in the stream: FBPM is a SmallInt but goes out
// as an Integer, which is what LoadFromStream reads back.
template <class T>
void WriteValue(TStream* Stream, T Value) {
  Stream->WriteBuffer(&Value, sizeof(T));
}

String ReadChars(TStream* Stream, Int64 Count) {
  // The count is 64 bits wide here, so doubling 2,000,000,000 gives 4,000,000,000 and does not
  // wrap. A negative count fails the check before a string is sized from it.
  CheckAvailable(Stream, Count * 2);
  String text(static_cast<size_t>(Count), u'\0');
  if (Count > 0) Stream->ReadBuffer(text.data(), Count * 2);
  return text;
}

AnsiString ReadBytes(TStream* Stream, Int64 Count) {
  CheckAvailable(Stream, Count);
  AnsiString bytes(static_cast<size_t>(Count), '\0');
  if (Count > 0) Stream->ReadBuffer(bytes.data(), Count);
  return bytes;
}

// The count is in code units, not bytes: "abc" is stored as 3 followed by six bytes.
String ReadLongString(TStream* Stream) { return ReadChars(Stream, ReadValue<Integer>(Stream)); }

void WriteLongString(TStream* Stream, const String& Text) {
  WriteValue<Integer>(Stream, static_cast<Integer>(Text.size()));
  if (!Text.empty()) Stream->WriteBuffer(Text.data(), static_cast<Int64>(Text.size()) * 2);
}

// Reads in the order WriteStreamInfo writes. The codec has a Word count, unlike the long strings,
// and bit depth and channels are narrower in memory than in the stream.
void ReadStreamInfo(TStream* Stream, TZBLStreamInfo& Info) {
  Info.Codec = ReadChars(Stream, ReadValue<Word>(Stream));
  Info.Bitrate = ReadValue<Integer>(Stream);
  Info.BitDepth = static_cast<SmallInt>(ReadValue<Integer>(Stream));
  Info.Channels = static_cast<Word>(ReadValue<Integer>(Stream));
  Info.Duration = ReadValue<Cardinal>(Stream);
  Info.SampleRate = ReadValue<Cardinal>(Stream);
  Info.StreamSize = ReadValue<Int64>(Stream);
}

void WriteStreamInfo(TStream* Stream, const TZBLStreamInfo& Info) {
  // Only the low 16 bits of the length fit its count; that many characters are written.
  const Word length = static_cast<Word>(Info.Codec.size());
  WriteValue<Word>(Stream, length);
  if (length) Stream->WriteBuffer(Info.Codec.data(), static_cast<Int64>(length) * 2);
  WriteValue<Integer>(Stream, Info.Bitrate);
  WriteValue<Integer>(Stream, Info.BitDepth);
  WriteValue<Integer>(Stream, static_cast<Integer>(Info.Channels));
  WriteValue<Cardinal>(Stream, Info.Duration);
  WriteValue<Cardinal>(Stream, Info.SampleRate);
  WriteValue<Int64>(Stream, Info.StreamSize);
}

// ---- merging ----------------------------------------------------------------------------------

bool HasCharAbove126(const String& Text) {
  for (Char c : Text)
    if (c > 126) return true;
  return false;
}

// Whether the own text D gives way to the source text S.
bool MergeTakes(const String& D, const String& S, bool Prefer, bool Limited) {
  if (S.empty()) return false;
  // Without Prefer, or from a limited source, a text can fill a gap but not replace what is there.
  if (!Prefer || Limited) return D.empty();
  const bool sHigh = HasCharAbove126(S), dHigh = HasCharAbove126(D);
  // A text with characters above 126 beats one without, whatever the lengths: under Prefer "Björk"
  // replaces "Bjork", but "Bjork" does not replace "Björk".
  if (sHigh != dHigh) return sHigh;
  // On equal length the own text stays.
  return S.size() > D.size();
}

// The text cut to at most Limit code units, never inside a surrogate pair. What the cut leaves at
// the end would not survive the next reading of the value: white space and the separators of a
// value list go with it.
String CutTo(String Text, Integer Limit) {
  size_t size = static_cast<size_t>(Limit);
  if (Text.size() <= size) return Text;
  // Text[size] is the first unit to be dropped; it exists because the text is longer than the
  // limit here. With a limit of 360 and a pair at 359 and 360, the cut moves to 359 so that no
  // lone high surrogate is left.
  if (Text[size] >= 0xDC00 && Text[size] <= 0xDFFF && Text[size - 1] >= 0xD800 && Text[size - 1] <= 0xDBFF) --size;
  while (size > 0 && (Text[size - 1] < 33 || Text[size - 1] == u';')) --size;
  Text.resize(size);
  return Text;
}

}  // namespace

TZBLFileDatesProc GetFileDatesProc() { return GFileDatesProc; }
void SetFileDatesProc(TZBLFileDatesProc Proc) { GFileDatesProc = Proc; }

// Leaves both dates untouched when the file can't be loaded, so the caller gives them a value
// first, as GetFileDateOfCreation does with 0.
void ZBLReadFileDates(const String& FileName, TDateTime& Created, TDateTime& Modified) {
  try {
    TZCLFileData data;
    if (!data.Load(FileName)) return;
    Created = data.CreationTime;
    Modified = data.LastWriteTime;
  } catch (...) {
    // The reader never raises: an unreadable file keeps its dates at 0.
  }
}

// Has to run before dates are wanted: a record that asks while no reader is installed gets 0 and
// keeps it until its name changes or it is assigned anew.
void detail::ZBLFileInfoInitialization() {
  SetFileDatesProc(ZBLReadFileDates);
  RegisterPropertiesLazily<TZBLFileInfo>();
  RegisterPropertiesLazily<TZBLPlayingFileInfo>();
}

// ---- TZBLCustomFileInfo -------------------------------------------------------------------------

TZBLCustomFileInfo::TZBLCustomFileInfo() = default;
TZBLCustomFileInfo::~TZBLCustomFileInfo() = default;

// The count is not lowered again, so a Changed call during destruction merely marks the change as
// pending and no handler is called with a dying object.
void TZBLCustomFileInfo::BeforeDestruction() {
  ++FUpdateCount;
  inherited::BeforeDestruction();
}

void TZBLCustomFileInfo::DeclareProperties(TClassDeclaration<TZBLCustomFileInfo>& D) {
  using C = TZBLCustomFileInfo;
  D.Property(u"BPM", &C::GetBPM, &C::SetBPM);
  D.Property(u"Rating", &C::GetRating, &C::SetRating);
  D.Property(u"FileDateOfCreation", &C::GetFileDateOfCreation);
  D.Property(u"FileDateOfModification", &C::GetFileDateOfModification);
  D.Property(u"FileSize", &C::GetFileSize, &C::SetFileSize);
  D.Property(u"FileName", &C::GetFileName, &C::SetFileName);
  // names[i] is bound to slot i of FValues, so the order here must match the index constants:
  // "Artist" stands third and reads slot 2. Moving a name makes the property read another text.
  static const char16_t* const names[ZBLFileInfoTextCount] = {
      u"Album",     u"AlbumArtist", u"Artist",    u"Comment",   u"Composer",  u"Copyright", u"Date",
      u"EncodedBy", u"Genre",       u"CueSheet",  u"Link",      u"Lyrics",    u"Title",     u"Track",
      u"Disk",      u"Publisher",   u"AlbumGain", u"AlbumPeak", u"TrackGain", u"TrackPeak", u"Mood",
      u"ISRC",      u"Catalog",     u"Lyricist",  u"Conductor", u"Key"};
  for (Integer i = 0; i < ZBLFileInfoTextCount; ++i) D.Property(names[i], i, &C::GetValue, &C::SetValue);
  D.Property(u"TrackNumber", &C::GetTrackNumber, &C::SetTrackNumber);
  D.Property(u"TrackTotal", &C::GetTrackTotal, &C::SetTrackTotal);
  D.Property(u"DiskNumber", &C::GetDiskNumber, &C::SetDiskNumber);
  D.Property(u"DiskTotal", &C::GetDiskTotal, &C::SetDiskTotal);
  D.Property(u"AlbumGainAsSingle", &C::GetAlbumGainAsSingle, &C::SetAlbumGainAsSingle);
  D.Property(u"TrackGainAsSingle", &C::GetTrackGainAsSingle, &C::SetTrackGainAsSingle);
  D.Property(u"AlbumPeakAsSingle", &C::GetAlbumPeakAsSingle, &C::SetAlbumPeakAsSingle);
  D.Property(u"TrackPeakAsSingle", &C::GetTrackPeakAsSingle, &C::SetTrackPeakAsSingle);
}

// A null source clears the record; assigning a record to itself does nothing.
void TZBLCustomFileInfo::Assign(const TZBLCustomFileInfo* Source) {
  if (!Source) {
    Clear();
    return;
  }
  if (Source == this) return;
  BeginUpdate();
  try {
    // The source's texts and name were already normalized when they were set there, or were
    // deliberately stored raw, so they are taken over unchanged.
    SetFlag(zfifRawMode, true);
    DoAssign(Source);
  } catch (...) {
    SetFlag(zfifRawMode, false);
    EndUpdate();
    throw;
  }
  // Raw mode ends before EndUpdate because that may run change handlers, and texts they set must
  // be normalized again.
  SetFlag(zfifRawMode, false);
  EndUpdate();
}

void TZBLCustomFileInfo::DoAssign(const TZBLCustomFileInfo* Source) {
  // Fields such as FValues are written directly below, without Changed. The mark makes the
  // outermost EndUpdate report the assignment even when the file name is the same.
  FFlags |= zfifChangePending;
  // The name goes first: SetFileName resets both dates to -1 and would wipe out copied ones. If
  // the source has not fetched its dates, -1 is copied and this record fetches them itself when
  // asked.
  SetFileName(Source->FFileName);
  FStreamInfo = Source->FStreamInfo;
  FFileDateOfCreation = Source->FFileDateOfCreation;
  FFileDateOfModification = Source->FFileDateOfModification;
  for (Integer i = 0; i < ZBLFileInfoTextCount; ++i) FValues[i] = Source->FValues[i];
  FFileSize = Source->FFileSize;
  FRating = Source->FRating;
  FBPM = Source->FBPM;
}

// Creates an object of the runtime class, not of this base, so the descendant's DoAssign runs and
// its extra fields are copied too. The caller owns the result.
TZBLCustomFileInfo* TZBLCustomFileInfo::Clone() const {
  TObjectHolder<TZBLCustomFileInfo> result(ClassType()->Create<TZBLCustomFileInfo>());
  result->Assign(this);
  return result.Release();
}

// The file name and its dates stay as they are.
void TZBLCustomFileInfo::Clear() {
  BeginUpdate();
  FStreamInfo.Clear();
  FFileSize = 0;
  ClearTags();
  // The fields above are reset directly, so the change has to be declared here; EndUpdate then
  // reports it once.
  Changed();
  EndUpdate();
}

void TZBLCustomFileInfo::ClearTags() {
  FRating = 0;
  FBPM = 0;
  for (String& value : FValues) value.clear();
}

// Looks at tags alone: a record with a file name, a size or stream data but no tags counts as
// empty.
bool TZBLCustomFileInfo::IsEmpty() const {
  if (FBPM != 0 || FRating != 0) return false;
  for (const String& value : FValues)
    if (!value.empty()) return false;
  return true;
}

void TZBLCustomFileInfo::BeginUpdate() { ++FUpdateCount; }

// Updates nest: changes made inside collapse into one report, given when the count returns to 0. A
// BeginUpdate without its EndUpdate would silence the record for good, hence the calls on the
// error paths.
void TZBLCustomFileInfo::EndUpdate() {
  if (--FUpdateCount == 0 && (FFlags & zfifChangePending)) Changed();
}

void TZBLCustomFileInfo::Changed() {
  FFlags |= zfifChangePending;
  if (FUpdateCount == 0) {
    // Cleared before DoChanged, so a handler that opens and closes an update without changing
    // anything does not set off a second report.
    FFlags &= ~zfifChangePending;
    DoChanged();
  }
}

void TZBLCustomFileInfo::SetFlag(Word Flag, bool Value) {
  const Word flags = Value ? (FFlags | Flag) : (FFlags & ~Flag);
  if (flags == FFlags) return;
  FFlags = flags;
  // Raw mode and the pending mark are bookkeeping switched in the middle of other operations, so
  // FlagChanged is not told of them.
  if (Flag & ~(zfifRawMode | zfifChangePending)) FlagChanged(Flag);
}

void TZBLCustomFileInfo::Merge(const TZBLCustomFileInfo* Source, bool Prefer) {
  if (!Source) return;
  BeginUpdate();
  try {
    DoMerge(Source, Prefer);
    // DoMerge sets the rating without a report of its own, so the change is declared here, even
    // when nothing was taken over.
    Changed();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZBLCustomFileInfo::DoMerge(const TZBLCustomFileInfo* Source, bool Prefer) {
  // Texts of a limited source only fill empty ones, even under Prefer. Lyrics are exempt and go
  // through the full comparison.
  const bool limited = Source->HasLimitedValues();
  for (Integer i = 0; i < ZBLFileInfoTextCount; ++i)
    if (MergeTakes(FValues[i], Source->FValues[i], Prefer, limited && i != fitLyrics)) SetValue(i, Source->FValues[i]);
  // 0 stands for "not set" in both numbers; a value already present wins regardless of Prefer.
  if (FBPM == 0) SetBPM(Source->FBPM);
  if (FRating == 0) FRating = Source->FRating;
}

// Keeps what two records have in common: texts that differ are emptied, and a BPM of 120 against
// 128 becomes 0. A null Other changes nothing.
void TZBLCustomFileInfo::Intersect(const TZBLCustomFileInfo* Other) {
  if (!Other) return;
  for (Integer i = 0; i < ZBLFileInfoTextCount; ++i)
    if (!zcSameText(FValues[i], Other->FValues[i])) FValues[i].clear();
  if (FBPM != Other->FBPM) SetBPM(0);
  if (FRating != Other->FRating) FRating = 0;
}

// The file name and dates are not part of the stream. Texts are stored without normalization, one
// per slot in index order, so adding, removing or moving a slot shifts everything behind it in
// streams already written.
void TZBLCustomFileInfo::LoadFromStream(TStream* Stream) {
  ReadStreamInfo(Stream, FStreamInfo);
  FBPM = static_cast<SmallInt>(ReadValue<Integer>(Stream));
  FRating = static_cast<SmallInt>(ReadValue<Integer>(Stream));
  FFileSize = ReadValue<Int64>(Stream);
  for (String& value : FValues) value = ReadLongString(Stream);
}

void TZBLCustomFileInfo::SaveToStream(TStream* Stream) const {
  WriteStreamInfo(Stream, FStreamInfo);
  WriteValue<Integer>(Stream, FBPM);
  WriteValue<Integer>(Stream, FRating);
  WriteValue<Int64>(Stream, FFileSize);
  for (const String& value : FValues) WriteLongString(Stream, value);
}

// The reference points at the record's own string, so its content changes with the next write to
// that slot.
const String& TZBLCustomFileInfo::GetValue(Integer Index) const {
  if (Index < 0 || Index >= ZBLFileInfoTextCount)
    throw EArgumentOutOfRangeException(u"Argument out of range [%d-%d] in %d", {0, ZBLFileInfoTextCount - 1, Index});
  return FValues[Index];
}

void TZBLCustomFileInfo::SetValue(Integer Index, const String& Value) {
  // GetValue also checks the range, so a bad index throws before anything is altered.
  if (GetValue(Index) == Value) return;
  String value = Value;
  if (!GetFlag(zfifRawMode)) NormalizeValue(Index, value);
  FValues[Index] = std::move(value);
  Changed();
}

void TZBLCustomFileInfo::NormalizeValue(Integer Index, String& Value) const {
  // NUL and tab turn into spaces before trimming, so those at the ends disappear as well. Line
  // breaks within the text are kept.
  for (Char& c : Value)
    if (c == 0 || c == u'\t') c = u' ';
  Value = zcTrim(Value);
  switch (Index) {
    case fitComment:
    case fitCueSheet:
    case fitLyrics:
      Value = CutTo(std::move(Value), LongTextLimit);
      break;
    case fitLink:
      Value = CutTo(std::move(Value), LinkLimit);
      break;
    case fitAlbumGain:
    case fitTrackGain:
      // Parsing and formatting again gives one spelling to equal numbers. An empty text is left
      // out, or "no value" would turn into a number.
      if (!Value.empty()) Value = TZBLStreamInfoUtils::GainToText(TZBLStreamInfoUtils::TextToFloat(Value));
      break;
    case fitAlbumPeak:
    case fitTrackPeak:
      if (!Value.empty()) Value = TZBLStreamInfoUtils::PeakToText(TZBLStreamInfoUtils::TextToFloat(Value));
      break;
    default:
      Value = CutTo(std::move(Value), TextLimit);
      break;
  }
}

// Index is used without the check GetValue makes, so it must be a valid slot.
Single TZBLCustomFileInfo::GetValueAsSingle(Integer Index) const {
  return static_cast<Single>(TZBLStreamInfoUtils::TextToFloat(FValues[Index]));
}

// The text in FValues is the one place a gain or peak is kept, so these four setters format the
// number and let SetValue store and report it. Reading it back gives what the text preserves of
// the number.
void TZBLCustomFileInfo::SetAlbumGainAsSingle(Single Value) {
  SetValue(fitAlbumGain, TZBLStreamInfoUtils::GainToText(Value));
}
void TZBLCustomFileInfo::SetAlbumPeakAsSingle(Single Value) {
  SetValue(fitAlbumPeak, TZBLStreamInfoUtils::PeakToText(Value));
}
void TZBLCustomFileInfo::SetTrackGainAsSingle(Single Value) {
  SetValue(fitTrackGain, TZBLStreamInfoUtils::GainToText(Value));
}
void TZBLCustomFileInfo::SetTrackPeakAsSingle(Single Value) {
  SetValue(fitTrackPeak, TZBLStreamInfoUtils::PeakToText(Value));
}

// Negative values become 0, which DoMerge treats as not set.
void TZBLCustomFileInfo::SetBPM(Integer Value) {
  SmallInt value = static_cast<SmallInt>(Value);
  if (value < 0) value = 0;
  if (value == FBPM) return;
  FBPM = value;
  Changed();
}

void TZBLCustomFileInfo::SetFileSize(Int64 Value) {
  if (Value == FFileSize) return;
  FFileSize = Value;
  Changed();
}

void TZBLCustomFileInfo::SetFileName(const String& Value) {
  if (Value == FFileName) return;
  // Holds the report back until the new name is stored and the old dates are dropped, so a handler
  // can't see the new name with the old file's dates.
  BeginUpdate();
  if (GetFlag(zfifRawMode)) {
    FFileName = Value;
  } else {
    // Every record read names its file: the expanded name is trimmed only when it needs it. A
    // stream address is no local name: its "./" and "../" segments belong to the server.
    String name = zcIsURL(Value) ? Value : zcExpandFileName(Value);
    if (!name.empty() && (name.front() < 33 || name.back() < 33)) name = zcTrim(name);
    FFileName = std::move(name);
  }
  FileNameChanged();
  Changed();
  EndUpdate();
}

// -1 means the dates have not been fetched; 0 means they were asked for and not found.
void TZBLCustomFileInfo::FileNameChanged() {
  FFileDateOfCreation = -1;
  FFileDateOfModification = -1;
}

void TZBLCustomFileInfo::LoadFileDates(TDateTime& Created, TDateTime& Modified) const {
  if (GFileDatesProc) GFileDatesProc(FFileName, Created, Modified);
}

TDateTime TZBLCustomFileInfo::GetFileDateOfCreation() const {
  if (FFileDateOfCreation < 0) {
    // Set to 0 before loading, so a failed read leaves 0 and the next call does not go to the file
    // again.
    FFileDateOfCreation = 0;
    FFileDateOfModification = 0;
    LoadFileDates(FFileDateOfCreation, FFileDateOfModification);
  }
  return FFileDateOfCreation;
}

TDateTime TZBLCustomFileInfo::GetFileDateOfModification() const {
  // Called for its effect: a single load fills both dates.
  GetFileDateOfCreation();
  return FFileDateOfModification;
}

// Number and total share one text: "3/12" gives "3" here and "12" from GetTrackTotal.
String TZBLCustomFileInfo::GetTrackNumber() const {
  String number, total;
  TZBLFileInfoTrackNumbersHelper::Split(FValues[fitTrack], number, total);
  return number;
}

// With "3/12" stored, "5" gives "5/12", while "5/10" brings its own total and replaces both.
void TZBLCustomFileInfo::SetTrackNumber(const String& Value) {
  SetValue(fitTrack, TZBLFileInfoTrackNumbersHelper::Join(Value, GetTrackTotal()));
}

String TZBLCustomFileInfo::GetTrackTotal() const {
  String number, total;
  TZBLFileInfoTrackNumbersHelper::Split(FValues[fitTrack], number, total);
  return total;
}

// An empty Value drops the total along with the slash: "3/12" becomes "3".
void TZBLCustomFileInfo::SetTrackTotal(const String& Value) {
  SetValue(fitTrack, TZBLFileInfoTrackNumbersHelper::Join(GetTrackNumber(), Value));
}

// Disk values use the same form as the track, in their own slot.
String TZBLCustomFileInfo::GetDiskNumber() const {
  String number, total;
  TZBLFileInfoTrackNumbersHelper::Split(FValues[fitDisk], number, total);
  return number;
}

void TZBLCustomFileInfo::SetDiskNumber(const String& Value) {
  SetValue(fitDisk, TZBLFileInfoTrackNumbersHelper::Join(Value, GetDiskTotal()));
}

String TZBLCustomFileInfo::GetDiskTotal() const {
  String number, total;
  TZBLFileInfoTrackNumbersHelper::Split(FValues[fitDisk], number, total);
  return total;
}

void TZBLCustomFileInfo::SetDiskTotal(const String& Value) {
  SetValue(fitDisk, TZBLFileInfoTrackNumbersHelper::Join(GetDiskNumber(), Value));
}

// ---- custom fields ----------------------------------------------------------------------------

TZBLFileInfoCustomField* TZBLFileInfoCustomFields::Add(const AnsiString& Name, const AnsiString& Value) {
  // Duplicate names are accepted; IndexOf then finds the one added last.
  auto* field = new TZBLFileInfoCustomField(Name, Value);
  TZCLObjectList::Add(field);
  return field;
}

void TZBLFileInfoCustomFields::Assign(const TZBLFileInfoCustomFields* Source) {
  // Without this test Clear would empty the source before it is copied.
  if (Source == this) return;
  Clear();
  if (!Source) return;
  for (Integer i = 0; i < Source->GetCount(); ++i) Add(Source->GetItem(i)->Name, Source->GetItem(i)->Value);
}

// Searches from the end, so the latest of several fields with the same name wins.
Integer TZBLFileInfoCustomFields::IndexOf(std::string_view Name) const {
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (SameTokenText(GetItem(i)->Name, Name)) return i;
  return -1;
}

bool TZBLFileInfoCustomFields::Find(std::string_view Name, TZBLFileInfoCustomField*& Field) const {
  const Integer index = IndexOf(Name);
  Field = index >= 0 ? GetItem(index) : nullptr;
  return Field != nullptr;
}

// Deletes a single field; an earlier one of the same name stays and is found from then on.
void TZBLFileInfoCustomFields::Remove(std::string_view Name) {
  const Integer index = IndexOf(Name);
  if (index >= 0) Delete(index);
}

// ---- TZBLFileInfo -------------------------------------------------------------------------------

TZBLFileInfo::TZBLFileInfo() : FCustomFields(new TZBLFileInfoCustomFields) {
  // Edits made directly on the list reach the record's Changed through this handler.
  FCustomFields->OnChanged = TNotifyEvent(this, &TZBLFileInfo::CustomFieldsChanged);
}

TZBLFileInfo::~TZBLFileInfo() {
  // Detached first, so that emptying the list while it is freed can't call back into a record
  // being destroyed.
  FCustomFields->OnChanged = nullptr;
  Free(FCustomFields);
}

void TZBLFileInfo::DeclareProperties(TClassDeclaration<TZBLFileInfo>& D) {
  D.Property(u"PartOfCompilation", &TZBLFileInfo::GetPartOfCompilation, &TZBLFileInfo::SetPartOfCompilation);
}

void TZBLFileInfo::CustomFieldsChanged(TObject*) { Changed(); }

void TZBLFileInfo::DoChanged() {
  if (OnChange) OnChange(this);
}

void TZBLFileInfo::DoAssign(const TZBLCustomFileInfo* Source) {
  inherited::DoAssign(Source);
  if (const auto* source = dynamic_cast<const TZBLFileInfo*>(Source)) {
    // The art container is shared between both records, whereas custom fields are duplicated one
    // by one.
    SetAlbumArt(source->FAlbumArt);
    FCustomFields->Assign(source->FCustomFields);
    SetPartOfCompilation(source->FPartOfCompilation);
  }
}

void TZBLFileInfo::DoMerge(const TZBLCustomFileInfo* Source, bool Prefer) {
  inherited::DoMerge(Source, Prefer);
  if (const auto* source = dynamic_cast<const TZBLFileInfo*>(Source)) {
    // A merge can switch the compilation mark on but not off, and art is taken only when there is
    // none. Prefer plays no part in either.
    if (source->FPartOfCompilation) SetPartOfCompilation(true);
    if (!FAlbumArt) SetAlbumArt(source->FAlbumArt);
  }
}

void TZBLFileInfo::ClearTags() {
  inherited::ClearTags();
  FAlbumArt = nullptr;
  FPartOfCompilation = false;
  FCustomFields->Clear();
}

bool TZBLFileInfo::IsEmpty() const {
  return inherited::IsEmpty() && FCustomFields->GetCount() == 0 && !FAlbumArt && !FPartOfCompilation;
}

void TZBLFileInfo::Intersect(const TZBLCustomFileInfo* Other) {
  inherited::Intersect(Other);
  const auto* other = dynamic_cast<const TZBLFileInfo*>(Other);
  if (!other) return;
  if (FPartOfCompilation != other->FPartOfCompilation) SetPartOfCompilation(false);
  if (!DataContainersEqual(FAlbumArt, other->FAlbumArt)) SetAlbumArt(nullptr);
}

void TZBLFileInfo::LoadFromStream(TStream* Stream) {
  // Reports wait until loading ends; on failure the update is closed before the exception goes on.
  BeginUpdate();
  try {
    FCustomFields->Clear();
    inherited::LoadFromStream(Stream);
    SetPartOfCompilation(ReadValue<Byte>(Stream) != 0);
    const Integer count = ReadValue<Integer>(Stream);
    // Zero or less means no fields. The smallest field takes 6 bytes, a Word for the name's length
    // and an Integer for the value's, so a count of 100 needs at least 600 bytes left.
    if (count > 0) {
      // Each field takes at least its two counts.
      CheckAvailable(Stream, static_cast<Int64>(count) * 6);
      for (Integer i = 0; i < count; ++i) {
        AnsiString name = ReadBytes(Stream, ReadValue<Word>(Stream));
        AnsiString value = ReadBytes(Stream, ReadValue<Integer>(Stream));
        FCustomFields->Add(name, value);
      }
    }
    const Integer artSize = ReadValue<Integer>(Stream);
    // Zero or less means no art, so an empty container that was saved comes back as none.
    if (artSize > 0) {
      CheckAvailable(Stream, artSize);
      SetAlbumArt(IPtr<IZCLDataContainer>(Create<TZCLDataContainer>(Stream, artSize)));
    } else {
      SetAlbumArt(nullptr);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZBLFileInfo::SaveToStream(TStream* Stream) const {
  inherited::SaveToStream(Stream);
  WriteValue<Byte>(Stream, FPartOfCompilation ? 1 : 0);
  WriteValue<Integer>(Stream, FCustomFields->GetCount());
  for (Integer i = 0; i < FCustomFields->GetCount(); ++i) {
    const TZBLFileInfoCustomField* field = FCustomFields->GetItem(i);
    // The name's length has two bytes and the value's four. The count written also limits the
    // bytes written, so the two agree for the reader.
    const Word nameLength = static_cast<Word>(field->Name.size());
    WriteValue<Word>(Stream, nameLength);
    if (nameLength) Stream->WriteBuffer(field->Name.data(), nameLength);
    WriteValue<Integer>(Stream, static_cast<Integer>(field->Value.size()));
    if (!field->Value.empty()) Stream->WriteBuffer(field->Value.data(), static_cast<Int64>(field->Value.size()));
  }
  if (FAlbumArt) {
    // The data stays locked while it is written, and both the normal and the error path must
    // unlock it.
    TMemoryStream* data = FAlbumArt->LockData();
    try {
      const Integer size = static_cast<Integer>(data->GetSize());
      WriteValue<Integer>(Stream, size);
      if (size > 0) Stream->WriteBuffer(data->GetMemory(), size);
    } catch (...) {
      FAlbumArt->UnlockData();
      throw;
    }
    FAlbumArt->UnlockData();
  } else {
    WriteValue<Integer>(Stream, 0);
  }
}

void TZBLFileInfo::SetAlbumArt(const IPtr<IZCLDataContainer>& Value) {
  if (FAlbumArt == Value) return;
  FAlbumArt = Value;
  Changed();
}

void TZBLFileInfo::SetPartOfCompilation(bool Value) {
  if (Value == FPartOfCompilation) return;
  FPartOfCompilation = Value;
  Changed();
}

// ---- TZBLPlayingFileInfo ----------------------------------------------------------------------

void TZBLPlayingFileInfo::Clear() {
  // The inherited Clear already declares the change; this outer update delays the report until
  // positions and texts are reset too.
  BeginUpdate();
  inherited::Clear();
  // A negative number means "not known", which DoMerge takes as leave to fill it in.
  PlaylistItemIndex = -1;
  PlaylistItemCount = -1;
  for (String& text : FTexts) text.clear();
  EndUpdate();
}

const String& TZBLPlayingFileInfo::GetText(Integer Index) const {
  if (Index < 0 || Index >= TextCount)
    throw EArgumentOutOfRangeException(u"Argument out of range [%d-%d] in %d", {0, TextCount - 1, Index});
  return FTexts[Index];
}

// Stores the text as given, without the trimming and limits of SetValue.
void TZBLPlayingFileInfo::SetText(Integer Index, const String& Value) {
  if (GetText(Index) == Value) return;
  FTexts[Index] = Value;
  Changed();
}

void TZBLPlayingFileInfo::DoAssign(const TZBLCustomFileInfo* Source) {
  inherited::DoAssign(Source);
  if (const auto* source = dynamic_cast<const TZBLPlayingFileInfo*>(Source)) {
    for (Integer i = 0; i < TextCount; ++i) SetText(i, source->FTexts[i]);
    PlaylistItemIndex = source->PlaylistItemIndex;
    PlaylistItemCount = source->PlaylistItemCount;
  }
}

void TZBLPlayingFileInfo::DoMerge(const TZBLCustomFileInfo* Source, bool Prefer) {
  inherited::DoMerge(Source, Prefer);
  if (const auto* source = dynamic_cast<const TZBLPlayingFileInfo*>(Source)) {
    // Limited is passed as false, so these texts go through the full comparison even when the
    // source calls its values limited.
    for (Integer i = 0; i < TextCount; ++i)
      if (MergeTakes(FTexts[i], source->FTexts[i], Prefer, false)) SetText(i, source->FTexts[i]);
    if (PlaylistItemIndex < 0) PlaylistItemIndex = source->PlaylistItemIndex;
    if (PlaylistItemCount < 0) PlaylistItemCount = source->PlaylistItemCount;
  }
}

// ---- chapters -----------------------------------------------------------------------------------

namespace {
bool SameSeconds(Double A, Double B) {
  // The tolerance grows with the smaller of the two times: 1e-9 at 1000 seconds, and 1e-12 as the
  // floor from 1 second down. It absorbs rounding, not real differences.
  const Double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(A), std::fabs(B)));
  return std::fabs(A - B) <= tolerance;
}
}  // namespace

// Null or an object of another class compares as unequal.
bool TZBLChapter::Equals(const TObject* Obj) const {
  const auto* other = dynamic_cast<const TZBLChapter*>(Obj);
  return other && SameSeconds(Start, other->Start) && SameSeconds(Finish, other->Finish) &&
         zcSameText(Title, other->Title);
}

TZBLChapter* TZBLChapters::Add(const String& Title, Double Start, Double Finish) {
  // A negative Finish marks a chapter as open, and the next one closes it: after adding "A" from 0
  // and "B" from 60, both with -1, "A" ends at 60 and "B" is still open.
  if (GetCount() > 0 && GetItem(GetCount() - 1)->Finish < 0) GetItem(GetCount() - 1)->Finish = Start;
  auto* chapter = new TZBLChapter(this, Title, Start, Finish);
  TZCLObjectList::Add(chapter);
  return chapter;
}

// Copies through Add, so an open chapter followed by another is closed in the copy; the last one
// can stay open.
void TZBLChapters::Assign(const TZBLChapters* Source) {
  if (Source == this) return;
  Clear();
  if (!Source) return;
  EnsureCapacity(Source->GetCount());
  for (Integer i = 0; i < Source->GetCount(); ++i) {
    const TZBLChapter* chapter = Source->GetItem(i);
    Add(chapter->Title, chapter->Start, chapter->Finish);
  }
}

// Ends the last chapter, which has no successor to close it. An empty list or a Finish already set
// is left alone.
void TZBLChapters::CloseLast(Double Position) {
  if (GetCount() > 0 && GetItem(GetCount() - 1)->Finish < 0) GetItem(GetCount() - 1)->Finish = Position;
}

bool TZBLChapters::Equals(const TObject* Obj) const {
  const auto* other = dynamic_cast<const TZBLChapters*>(Obj);
  if (!other || other->GetCount() != GetCount()) return false;
  for (Integer i = 0; i < GetCount(); ++i)
    if (!GetItem(i)->Equals(other->GetItem(i))) return false;
  return true;
}

// ---- keeper and helpers -------------------------------------------------------------------------

TZBLFileInfoKeeper::TZBLFileInfoKeeper() : FInfo(Create<TZBLFileInfo>()) {}
// Takes over AInfo: the destructor frees it, so the caller must not.
TZBLFileInfoKeeper::TZBLFileInfoKeeper(TZBLFileInfo* AInfo) : FInfo(AInfo) {}
TZBLFileInfoKeeper::~TZBLFileInfoKeeper() { Free(FInfo); }

// Splits at the first slash: "1/2/3" gives "1" and "2/3". Number is written while Text is still
// needed for Total, so it must not be the string that Text views.
void TZBLFileInfoTrackNumbersHelper::Split(StringView Text, String& Number, String& Total) {
  const size_t slash = Text.find(u'/');
  if (slash == StringView::npos) {
    Number = String(Text);
    Total.clear();
  } else {
    Number = String(Text.substr(0, slash));
    Total = String(Text.substr(slash + 1));
  }
}

// A Number with its own slash already carries a total and is returned as it is. An empty Number
// with "12" gives "/12", which Split takes apart again correctly.
String TZBLFileInfoTrackNumbersHelper::Join(const String& Number, const String& Total) {
  if (Total.empty() || Number.find(u'/') != String::npos) return Number;
  return Number + u"/" + Total;
}

// Info must not be null. An artist without a title is not enough: the file name without its
// extension is used, so "Song.mp3" shows as "Song".
String TZBLFileInfoUtils::FormatDisplayText(const TZBLCustomFileInfo* Info) {
  const String& artist = Info->GetArtist();
  const String& title = Info->GetTitle();
  if (!artist.empty() && !title.empty()) return artist + u" - " + title;
  if (!title.empty()) return title;
  return zcExtractFileNameWithoutExt(zcExtractFileName(Info->GetFileName()));
}
