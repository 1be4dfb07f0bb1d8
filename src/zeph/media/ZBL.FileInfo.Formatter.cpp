/*
 * Turns a track record into text by supplying the named macros and functions that format
 * expressions can use. The factory registers two static tables and a handful of single procs, and
 * an evaluation hands each of them an untyped context that is cast back to the type holding the
 * record, the display flags and the caches. Setup points that context at a record; file name,
 * format, index and total are then worked out on first use and kept. A shared preview record with
 * made-up tags offers sample data, created on first request and freed by FinalizeInstance.
 */
#include "zeph/media/ZBL.FileInfo.Formatter.h"

#include <atomic>
#include <mutex>
#include <random>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
using TContext = TZBLFileInfoFormatStringContext;

// Reads the flags without a null check, which holds because the table macros reach it through
// RecordMacro, and that calls them only with a context.
bool DisplayForms(TContext* C) { return (C->Flags & zfcfDisplayForms) != 0; }

// Accepts the full-width digits U+FF10 to U+FF19 as well as the ASCII ones, so a disc folder named
// with either kind is recognised.
bool IsDigitChar(Char C) { return (C >= u'0' && C <= u'9') || (C >= 0xFF10 && C <= 0xFF19); }

// An argument as an integer; false when it is not one.
bool TryArgumentAsInteger(TZCLExpressionElements* Arguments, Integer Index, TZCLExpressionContext Context,
                          Integer& Value) {
  // A missing argument list and a list that is too short both answer false before anything is
  // evaluated. The argument goes through text and is trimmed, so a string such as " 2 " counts as
  // the number 2. Callers set their own default on false and do not rely on what Value then holds.
  if (!Arguments || Arguments->GetCount() <= Index) return false;
  return TryStrToInt(Trim(VarToStr(Arguments->EvaluateItem(Index, Context))), Value);
}

// Pads to two digits: 7 gives "07", 12 gives "12" and 123 stays "123". Zero and negative numbers
// give an empty text, so an unknown index or total prints nothing.
String TwoDigits(Integer Value) {
  if (Value <= 0) return String();
  return Value < 10 ? u"0" + IntToStr(Value) : IntToStr(Value);
}

// ---- the record's texts ---------------------------------------------------------------------

struct TTextMacro {
  const char16_t* Name;
  const char16_t* Alias;  // null: none
  // The field number handed to GetValue when the macro is evaluated.
  Integer Index;
};

// Fields whose stored text is shown as it is. A field that needs computing or a display form
// belongs in RecordMacros instead. The entries must live as long as the factory's registrations,
// which keep pointers to them.
const TTextMacro TextMacros[] = {
    {u"Album", u"A", fitAlbum},
    {u"AlbumArtist", nullptr, fitAlbumArtist},
    {u"AlbumGain", nullptr, fitAlbumGain},
    {u"Catalog", nullptr, fitCatalog},
    {u"Composer", nullptr, fitComposer},
    {u"Conductor", nullptr, fitConductor},
    {u"Copyright", nullptr, fitCopyright},
    {u"EncodedBy", nullptr, fitEncodedBy},
    {u"Genre", u"G", fitGenre},
    {u"ISRC", nullptr, fitISRC},
    {u"Link", nullptr, fitLink},
    {u"Lyricist", nullptr, fitLyricist},
    {u"Lyrics", nullptr, fitLyrics},
    {u"Mood", nullptr, fitMood},
    {u"Publisher", nullptr, fitPublisher},
    {u"TrackGain", nullptr, fitTrackGain},
    {u"Year", u"Y", fitDate},
};

// Serves the whole text table; the entry it was registered with tells it which field to read.
// Without a context or a record, Value stays as the caller passed it.
void TextMacro(const TTextMacro* Macro, String& Value, TZCLExpressionContext Context) {
  if (auto* c = static_cast<TContext*>(Context); c && c->Info) Value = c->Info->GetValue(Macro->Index);
}

// Macros computed from the record; each gets the context with a record.
using TRecordMacroProc = void (*)(TContext* C, const TZBLCustomFileInfo* Info, String& Value);

// Like TTextMacro, but with a proc that computes the text and a category of its own, since this
// table mixes tag macros and file macros.
struct TRecordMacro {
  const char16_t* Name;
  const char16_t* Alias;
  Byte Category;
  TRecordMacroProc Proc;
};

// The one place where context and record are checked for this table, so the procs below can use
// both without testing them.
void RecordMacro(const TRecordMacro* Macro, String& Value, TZCLExpressionContext Context) {
  if (auto* c = static_cast<TContext*>(Context); c && c->Info) Macro->Proc(c, c->Info, Value);
}

// Builds the pattern from the parts asked for: both give "yyyy.MM.dd hh:mm:ss" in display form,
// with ":zzz" for the milliseconds added otherwise. A date of zero or below ends as an empty text
// in ZBLFormatFileDate.
String DateMacro(TContext* C, TDateTime Value, bool Date, bool Time) {
  String pattern;
  if (Date) pattern = u"yyyy.MM.dd";
  if (Time) {
    if (!pattern.empty()) pattern += u' ';
    pattern += DisplayForms(C) ? u"hh:mm:ss" : u"hh:mm:ss:zzz";
  }
  return ZBLFormatFileDate(pattern, Value);
}

// The lambdas must not capture anything, because Proc is a plain function pointer; whatever they
// need has to come through the context or the record.
const TRecordMacro RecordMacros[] = {
    {u"Artist", u"R", zfcTags, [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = I->GetDisplayArtist(); }},
    {u"Bitrate", u"B", zfcTags,
     [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = IntToStr(I->GetStreamInfo().Bitrate) + u" kbps"; }},
    {u"BitDepth", nullptr, zfcTags,
     [](TContext*, const TZBLCustomFileInfo* I, String& V) {
       V = TZBLStreamInfoUtils::BitDepthToText(I->GetStreamInfo().BitDepth);
     }},
    {u"BPM", nullptr, zfcTags, [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = IntToStr(I->GetBPM()); }},
    {u"Channels", u"C", zfcTags,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       // The word carries a joint stereo flag besides the channel count, so the flag is tested on
       // the raw word and not on the extracted count. Outside display form only the number is
       // given.
       const Word channels = I->GetStreamInfo().Channels;
       const Integer count = TZBLStreamInfoUtils::ChannelCount(channels);
       if (!DisplayForms(C))
         V = IntToStr(count);
       else if (channels & ZBLChannelsJointStereo)
         V = u"Joint Stereo";
       else
         V = TZBLStreamInfoUtils::ChannelsToText(count);
     }},
    {u"DiskNumber", u"dn", zfcTags, [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = I->GetDiskNumber(); }},
    {u"DiskTotal", nullptr, zfcTags, [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = I->GetDiskTotal(); }},
    {u"Duration", u"L", zfcTags,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       // The duration is in milliseconds. The raw form gives that number unchanged, while the
       // display form first turns it into seconds: 320000 becomes 320.
       const Cardinal duration = I->GetStreamInfo().Duration;
       if (!DisplayForms(C)) {
         V = UIntToStr(duration);
         return;
       }
       V = TZCLTimeFormat::Format(static_cast<Single>(duration / 1000.0),
                                  TimePart(tpHours) | TimePart(tpMinutes) | TimePart(tpSeconds), u":", true);
     }},
    {u"SampleRate", u"H", zfcTags,
     [](TContext*, const TZBLCustomFileInfo* I, String& V) {
       // Whole kilohertz only: 44100 gives "44 kHz".
       V = UIntToStr(I->GetStreamInfo().SampleRate / 1000) + u" kHz";
     }},
    {u"Title", u"T", zfcTags, [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = I->GetDisplayTitle(); }},
    {u"TrackNumber", u"tn", zfcTags,
     [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = I->GetTrackNumber(); }},
    {u"TrackTotal", nullptr, zfcTags,
     [](TContext*, const TZBLCustomFileInfo* I, String& V) { V = I->GetTrackTotal(); }},
    {u"FileCreatedDate", u"dc", zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DateMacro(C, I->GetFileDateOfCreation(), true, false);
     }},
    {u"FileCreatedTime", u"tc", zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DateMacro(C, I->GetFileDateOfCreation(), false, true);
     }},
    {u"FileCreatedDateAndTime", nullptr, zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DateMacro(C, I->GetFileDateOfCreation(), true, true);
     }},
    {u"FileModifiedDateAndTime", nullptr, zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DateMacro(C, I->GetFileDateOfModification(), true, true);
     }},
    {u"FileModifiedDate", u"dm", zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DateMacro(C, I->GetFileDateOfModification(), true, false);
     }},
    {u"FileModifiedTime", u"tm", zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DateMacro(C, I->GetFileDateOfModification(), false, true);
     }},
    {u"FileSize", u"S", zfcFile,
     [](TContext* C, const TZBLCustomFileInfo* I, String& V) {
       V = DisplayForms(C) ? zcFormatSize(I->GetFileSize()) : IntToStr(I->GetFileSize());
     }},
};

// Macros of the context alone.
void MacroIndex(String& Value, TZCLExpressionContext Context) {
  // Index, total and file format need only a context, not a record, because the context can supply
  // them itself.
  if (auto* c = static_cast<TContext*>(Context)) Value = TwoDigits(c->CachedIndex());
}
void MacroTotal(String& Value, TZCLExpressionContext Context) {
  if (auto* c = static_cast<TContext*>(Context)) Value = TwoDigits(c->CachedTotal());
}
void MacroFileFormat(String& Value, TZCLExpressionContext Context) {
  if (auto* c = static_cast<TContext*>(Context)) Value = c->CachedFileFormat();
}

// ---- functions --------------------------------------------------------------------------------

const StringView Prefixes[] = {u"The ", u"A "};

// Handles a leading article: "The Album" becomes "Album, The" with ToTail and "Album" without. The
// prefixes end in a space, so "Theory" is left alone, and that space is cut off before the article
// goes to the tail. The article at the tail is spelled as in the table, not as in the text. Only
// the first match is removed.
void FnPrefix(Variant& Result, TZCLExpressionElements* Arguments, TZCLExpressionContext Context, bool ToTail) {
  const String text = VarToStr(Arguments->EvaluateItem(0, Context));
  for (StringView prefix : Prefixes) {
    if (zcBeginsWith(text, prefix, true)) {
      String rest = text.substr(prefix.size());
      Result = ToTail ? rest + u", " + String(prefix.substr(0, prefix.size() - 1)) : rest;
      return;
    }
  }
  Result = text;
}

void FnPrefixToTail(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements* Arguments) {
  FnPrefix(Result, Arguments, Context, true);
}
void FnPrefixTrim(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements* Arguments) {
  FnPrefix(Result, Arguments, Context, false);
}

// The first argument, when given, replaces the whole default pattern.
void FnToday(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements* Arguments) {
  String pattern = u"yyyy.MM.dd hh:mm:ss";
  if (Arguments && Arguments->GetCount() > 0) pattern = VarToStr(Arguments->EvaluateItem(0, Context));
  Result = FormatDateTime(pattern, Now());
}

// Mode 0 gives the full name, 1 the name with its extension, and any other number the name without
// it: "/music/a.mp3" gives itself, "a.mp3" or "a".
void FnFileName(Variant& Result, TZCLExpressionContext Context, TZCLExpressionElements* Arguments) {
  auto* c = static_cast<TContext*>(Context);
  if (!c) {
    Result = String();
    return;
  }
  // A reference into the context's cache, so the context must not be set up for another record
  // while this function runs.
  const String& name = c->CachedFileName();
  Integer mode = 0;
  // Without a usable mode, an internet address is shown whole, and a file by its bare name.
  if (!TryArgumentAsInteger(Arguments, 0, Context, mode))
    mode = TZBLFileInfoFormatStringFactory::IsInternetAddress(name) ? 0 : 2;
  switch (mode) {
    case 0:
      Result = name;
      break;
    case 1:
      Result = zcExtractFileName(name);
      break;
    default:
      Result = zcExtractFileNameWithoutExt(zcExtractFileName(name));
      break;
  }
}

// Guards the shared engine: creating the static is thread-safe by itself, but drawing numbers from
// it is not. Hold this lock around each use of RandomEngine.
std::mutex GRandomLock;
std::minstd_rand& RandomEngine() {
  static std::minstd_rand engine{std::random_device{}()};
  return engine;
}

// Serialises only the creation of the preview; once it exists, Instance reads the atomic pointer
// without taking the lock.
std::mutex GPreviewLock;
std::atomic<TZBLFileInfoPreview*> GPreview{nullptr};
}  // namespace

String ZBLFormatFileDate(StringView Pattern, TDateTime Value) {
  // Zero or below stands for a date that is not known and gives an empty text rather than the
  // calendar's starting day.
  if (Value <= 0) return String();
  // The date routines already read "mm" after an hour as minutes and take ":" as the regional
  // time separator.
  return FormatDateTime(Pattern, Value);
}

// ---- factory ----------------------------------------------------------------------------------

void TZBLFileInfoFormatStringFactory::AfterConstruction() {
  inherited::AfterConstruction();
  SetRaiseErrors(false);
}

TZCLExpression* TZBLFileInfoFormatStringFactory::CreateExpression(const String& Text, TZCLExpressionElement* Root) {
  return Create<TZBLFileInfoFormatString>(this, Root, Text);
}

void TZBLFileInfoFormatStringFactory::RegisterFunctions() {
  inherited::RegisterFunctions();
  RegisterFunction(u"Random", {this, &TZBLFileInfoFormatStringFactory::FnRandom}, -1, false, zfcGeneral);
  RegisterFunction(u"Today", FnToday, -1, false, zfcGeneral);
  RegisterFunction(u"PrefixToTail", FnPrefixToTail, 1, true, zfcText);
  RegisterFunction(u"PrefixTrim", FnPrefixTrim, 1, true, zfcText);
  RegisterFunction(u"FileDir", {this, &TZBLFileInfoFormatStringFactory::FnFileDir}, -1, false, zfcFile);
  RegisterFunction(u"FileName", FnFileName, -1, false, zfcFile);
  RegisterFunction(u"FileParentDir", {this, &TZBLFileInfoFormatStringFactory::FnFileParentDir}, -1, false, zfcFile);
  RegisterAlias(u"D", u"FileDir");
  RegisterAlias(u"F", u"FileName");
  RegisterAlias(u"pd", u"FileParentDir");

  // The loops must go by reference: the address of the entry is stored with the macro, and the
  // address of a loop copy would dangle as soon as the pass ends.
  for (const TTextMacro& m : TextMacros) {
    RegisterMacro(m.Name, TZCLFormatStringMacroProc(&m, TextMacro), zfcTags);
    if (m.Alias) RegisterAlias(m.Alias, m.Name);
  }
  for (const TRecordMacro& m : RecordMacros) {
    RegisterMacro(m.Name, TZCLFormatStringMacroProc(&m, RecordMacro), m.Category);
    if (m.Alias) RegisterAlias(m.Alias, m.Name);
  }
  RegisterMacro(u"Comment", {this, &TZBLFileInfoFormatStringFactory::MacroComment}, zfcTags);
  RegisterMacro(u"Index", MacroIndex, zfcTags);
  RegisterAlias(u"in", u"Index");
  RegisterMacro(u"Total", MacroTotal, zfcTags);
  RegisterMacro(u"FileFormat", MacroFileFormat, zfcFile);
  RegisterAlias(u"E", u"FileFormat");
}

// An unchecked cast, so expressions of this factory must be evaluated with a context of this type
// or with null, which stays null.
TZBLFileInfoFormatStringContext* TZBLFileInfoFormatStringFactory::ContextOf(TZCLExpressionContext Context) {
  return static_cast<TZBLFileInfoFormatStringContext*>(Context);
}

String TZBLFileInfoFormatStringFactory::GetComment(TZBLFileInfoFormatStringContext* Context) {
  return Context && Context->Info ? Context->Info->GetValue(fitComment) : String();
}

// Unlike the table macros, this one assigns Value in every case: without a record it becomes
// empty.
void TZBLFileInfoFormatStringFactory::MacroComment(String& Value, TZCLExpressionContext Context) {
  Value = GetComment(ContextOf(Context));
}

// Tells whether a folder name looks like one disc of a set, such as "CD1", "Disc 2" or "disk2".
// "CD" must be in capitals with the digit directly after it, while the longer form allows spaces
// before the digit. Only the start is examined, so "CD1 Bonus" counts too.
bool TZBLFileInfoFormatStringFactory::IsDiscFolderName(StringView Name) {
  if (Name.size() >= 3 && Name[0] == u'C' && Name[1] == u'D' && IsDigitChar(Name[2])) return true;
  // The length test also makes the reads of the fourth and fifth characters valid.
  if (Name.size() < 5 || !zcBeginsWith(Name, u"DIS", true)) return false;
  if (Name[3] != u'C' && Name[3] != u'c' && Name[3] != u'K' && Name[3] != u'k') return false;
  size_t i = 4;
  while (i < Name.size() && Name[i] == u' ') ++i;
  return i < Name.size() && IsDigitChar(Name[i]);
}

bool TZBLFileInfoFormatStringFactory::IsInternetAddress(StringView Name) {
  size_t i = 0;
  while (i < Name.size() && (IsLetterOrDigit(Name[i]))) ++i;
  // The bound keeps the two reads after the colon inside the name, and i == 0 rejects a name that
  // has nothing before the colon.
  if (i == 0 || i + 3 > Name.size() || Name[i] != u':') return false;
  return (Name[i + 1] == u'/' && Name[i + 2] == u'/') || (Name[i + 1] == u'\\' && Name[i + 2] == u'\\');
}

// Levels of 0 or below means the whole folder; a positive number keeps that many of its last
// parts. When nothing is left for a local file, the display name of its drive is used, so a
// non-empty file name still gets a label.
String TZBLFileInfoFormatStringFactory::ExtractDir(const String& FileName, Integer Levels) {
  const bool address = IsInternetAddress(FileName);
  const String folder = zcExtractFileDir(FileName);
  String result = folder;
  if (Levels > 0) {
    result = zcExtractLastPathParts(folder, Levels);
    // A disc folder says little on its own, so one level is widened to two: for
    // "/music/Album/CD1/a.mp3" the result takes in "Album" as well as "CD1".
    if (Levels == 1 && IsDiscFolderName(result)) result = zcExtractLastPathParts(folder, 2);
  }
  // Addresses return here because the drive lookups below make sense only for local paths.
  if (address) {
    if (result.empty()) result = zcExcludeTrailingPathDelimiter(zcExtractFilePath(FileName));
    return result;
  }
  // A parent folder counted in levels of a file in the root of a mount point is the drive's name
  // rather than a bare path; the whole folder ("/" say) is kept.
  if (Levels > 0 && !folder.empty()) {
    const String root = zcIncludeTrailingPathDelimiter(folder);
    // The folder equals its own normalised root, so the file lies directly in the root; clearing
    // the result lets the next step fill in the drive's name.
    if (TZCLDriveManager::NormalizeRoot(root) == root) result.clear();
  }
  if (result.empty() && !FileName.empty())
    result = TZCLDriveManager::GetInfo(TZCLDriveManager::NormalizeRoot(FileName)).GetDisplayName();
  return result;
}

// Gives a number from 0 to range - 1: without an argument 0 to 99, with 6 it is 0 to 5. An
// argument that is not a number, or is 1 or less, always gives 0.
Integer TZBLFileInfoFormatStringFactory::RandomValue(TZBLFileInfoFormatStringContext* Context,
                                                     TZCLExpressionElements* Arguments) {
  Integer range = 100;
  if (Arguments && Arguments->GetCount() > 0) {
    if (!TryArgumentAsInteger(Arguments, 0, Context, range)) range = 0;
    // Keeps the modulo below from dividing by zero, and a negative range from turning into a huge
    // unsigned one.
    if (range <= 1) range = 1;
  }
  // Taken only after the argument has been evaluated. The argument may itself call Random, and the
  // mutex is not recursive, so locking earlier would make such a nested call hang.
  std::lock_guard lock(GRandomLock);
  return static_cast<Integer>(RandomEngine()() % static_cast<Cardinal>(range));
}

void TZBLFileInfoFormatStringFactory::FnRandom(Variant& Result, TZCLExpressionContext Context,
                                               TZCLExpressionElements* Arguments) {
  Result = RandomValue(ContextOf(Context), Arguments);
}

void TZBLFileInfoFormatStringFactory::FnFileDir(Variant& Result, TZCLExpressionContext Context,
                                                TZCLExpressionElements* Arguments) {
  TContext* c = ContextOf(Context);
  // With this flag the arguments are passed on, so a level count takes effect; without it they are
  // ignored and the whole folder is returned.
  if (c && (c->Flags & zfcfFileDirAsParentDir)) {
    FnFileParentDir(Result, Context, Arguments);
    return;
  }
  Result = c && c->Info ? ExtractDir(c->Info->GetFileName(), 0) : String();
}

void TZBLFileInfoFormatStringFactory::FnFileParentDir(Variant& Result, TZCLExpressionContext Context,
                                                      TZCLExpressionElements* Arguments) {
  TContext* c = ContextOf(Context);
  Integer levels = 1;
  // A missing or unreadable count means one level. An explicit 0 is kept and gives the whole
  // folder, as ExtractDir shortens only for positive counts.
  if (!TryArgumentAsInteger(Arguments, 0, Context, levels)) levels = 1;
  Result = c && c->Info ? ExtractDir(c->Info->GetFileName(), levels) : String();
}

// ---- context ----------------------------------------------------------------------------------

String TZBLFileInfoFormatStringContext::GetFileFormat() {
  const String& name = CachedFileName();
  // The end of an internet address is not taken for a file extension, so addresses have no format
  // here.
  if (TZBLFileInfoFormatStringFactory::IsInternetAddress(name)) return String();
  return zcExtractFileFormat(name);
}

String TZBLFileInfoFormatStringContext::GetFileName() { return Info ? Info->GetFileName() : String(); }

// Must be called before the context serves another record, since it resets the cached values. The
// record is held by pointer and has to outlive the evaluations. An index or total of 0 and an
// empty format text mean "not given" and are looked up on first use; a value that is given wins
// over the lookup.
void TZBLFileInfoFormatStringContext::Setup(const TZBLCustomFileInfo* AInfo, Integer AIndex, Integer ATotal,
                                            const String& AFormatText) {
  Info = AInfo;
  FIndex = AIndex;
  FTotal = ATotal;
  FFormatText = AFormatText;
  // Keeps the text as it was passed in, because FFormatText may later be filled with the computed
  // format.
  FSetupText = AFormatText;
  FFileName.clear();
  FFileNameCached = false;
}

const String& TZBLFileInfoFormatStringContext::CachedFileName() {
  // A separate flag is needed because an empty name is a valid result; testing the text for
  // emptiness would fetch it again each time.
  if (!FFileNameCached) {
    FFileName = GetFileName();
    FFileNameCached = true;
  }
  return FFileName;
}

const String& TZBLFileInfoFormatStringContext::CachedFileFormat() {
  // Here empty itself means "not cached", so a file without a format is looked up on each call.
  if (FFormatText.empty()) FFormatText = GetFileFormat();
  return FFormatText;
}

Integer TZBLFileInfoFormatStringContext::CachedIndex() {
  // Zero or below counts as unknown, so GetIndex is asked again until it returns a positive
  // number.
  if (FIndex <= 0) FIndex = GetIndex();
  return FIndex;
}

Integer TZBLFileInfoFormatStringContext::CachedTotal() {
  if (FTotal <= 0) FTotal = GetTotal();
  return FTotal;
}

// ---- preview ----------------------------------------------------------------------------------

TZBLFileInfoPreview::TZBLFileInfoPreview() {
  // A reference to the record's own stream data, so the assignments below change the preview
  // itself.
  TZBLStreamInfo& s = GetStreamInfo();
  s.Channels = 2;
  s.Bitrate = 256;
  s.BitDepth = 16;
  s.Duration = 320000;
  s.SampleRate = 44100;
  // Kilobits per second times milliseconds gives bits, and dividing by 8 gives bytes: 256 * 320000
  // / 8 = 10240000. The file is made 4096 bytes larger than its stream.
  s.StreamSize = static_cast<Int64>(s.Bitrate) * s.Duration / 8;
  SetFileSize(s.StreamSize + 4096);
  SetValue(fitAlbum, u"Album");
  SetValue(fitAlbumArtist, u"AlbumArtist");
  SetValue(fitArtist, u"Artist");
  SetValue(fitDate, u"2007");
  SetValue(fitDisk, u"01/02");
  SetValue(fitGenre, u"Genre");
  SetValue(fitTitle, u"Title");
  SetValue(fitTrack, u"10/21");
  SetValue(fitComment, u"Here is very long comment");
  SetValue(fitComposer, u"Composer");
  SetValue(fitCopyright, u"Copyright");
  SetValue(fitEncodedBy, u"Encoded By");
  SetValue(fitLyrics, u"Lyrics");
  SetValue(fitLyricist, u"Lyricist");
  SetValue(fitPublisher, u"Publisher");
  SetValue(fitLink, u"https://www.example.com/");
  SetBPM(90);
  String music;
  // The music folder only makes the sample path look real. If asking for it fails or yields
  // nothing, the path becomes "/DemoTrack.mp3", and the preview can still be built.
  try {
    music = ShellGetMusicPath();
  } catch (...) {
  }
  SetFileName(zcIncludeTrailingPathDelimiter(music.empty() ? String(u"/") : music) + u"DemoTrack.mp3");
}

// Fixed dates, so the date macros have something to show without the demo file having to exist.
void TZBLFileInfoPreview::LoadFileDates(TDateTime& Created, TDateTime& Modified) const {
  Created = EncodeDateTime(2006, 8, 8, 1, 13, 25, 0);
  Modified = EncodeDateTime(2021, 12, 31, 8, 26, 13, 0);
}

// The acquire load pairs with the release store below: a thread that sees the pointer also sees
// the finished object.
TZBLFileInfoPreview* TZBLFileInfoPreview::Instance() {
  if (TZBLFileInfoPreview* preview = GPreview.load(std::memory_order_acquire)) return preview;
  std::lock_guard lock(GPreviewLock);
  // Checked again under the lock, because another thread may have created the preview between the
  // first load and this point.
  if (!GPreview.load()) GPreview.store(Create<TZBLFileInfoPreview>(), std::memory_order_release);
  return GPreview.load();
}

// Clears the pointer before freeing, so Instance no longer hands out the old object. Pointers
// obtained earlier become invalid, and the creation lock is not taken, so call this only when
// nobody uses the preview any more. A later call of Instance would create a new one.
void TZBLFileInfoPreview::FinalizeInstance() { Free(GPreview.exchange(nullptr)); }
