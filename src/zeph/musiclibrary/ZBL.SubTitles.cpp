/*
 * Holds timed lyrics as parts sorted by start time, and reads and writes them as LRC, SRT or plain
 * text. A load clears the object, lets the format add parts, then checks the order; SRT and TXT
 * insert parts in place, while the LRC reader appends them and sorts at its end, because one LRC
 * text can stand at several times. Times are milliseconds, and a Finish below 0 means an open end.
 * The list owns its parts. Formats are shared static objects that a global repository lists
 * between Initialize and Finalize.
 */
#include "zeph/musiclibrary/ZBL.SubTitles.h"

#include <algorithm>
#include <limits>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
constexpr Char ZeroWidthSpace = u'\u200B';
// Marks a character the LRC reader deleted; removed when its segment is flushed.
constexpr Char Deleted = u'\x01';

std::vector<TZBLSubTitlesFormatClass>* GFormats = nullptr;

// A decimal integer with an optional sign, the whole text; false when it is none or overflows.
bool TryParseInt(StringView Text, Integer& Value) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) negative = Text[i++] == u'-';
  if (i == Text.size()) return false;
  Int64 v = 0;
  for (; i < Text.size(); ++i) {
    const Char c = Text[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // Checked at every digit, so v cannot overflow however long the text is. The extra 1 lets
    // 2147483648 pass for the sake of "-2147483648"; without the sign the range check below
    // refuses it.
    if (v > Int64(std::numeric_limits<Integer>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max()) return false;
  Value = static_cast<Integer>(v);
  return true;
}

Integer IntOr(StringView Text, Integer Default) {
  Integer v;
  return TryParseInt(Text, v) ? v : Default;
}

// At least Digits digits, a '-' before the digits of a negative value.
void AppendPadded(TZCLStringBuilder* B, Integer Value, Integer Digits) {
  Int64 v = Value;
  if (v < 0) {
    B->Append(u'-');
    v = -v;
  }
  Char buffer[24];
  Integer n = 0;
  // Digits come out last first and are written back to front; the loop runs at least once, so 0
  // gives one digit. The sign is not counted in Digits: -5 with 2 becomes "-05".
  do {
    buffer[n++] = static_cast<Char>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (Integer i = n; i < Digits; ++i) B->Append(u'0');
  while (n > 0) B->Append(buffer[--n]);
}

bool IsAsciiLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }

StringView Trimmed(StringView S) {
  size_t a = 0, b = S.size();
  while (a < b && S[a] < 33) ++a;
  while (b > a && S[b - 1] < 33) --b;
  return S.substr(a, b - a);
}
}  // namespace

// ---- TZBLSubTitlesPart --------------------------------------------------------------------------

TZBLSubTitlesPart::TZBLSubTitlesPart(const String& AText, Integer AStart, Integer AFinish, Integer AOrder)
    : Start(AStart), Text(AText), Finish(AFinish), Order(AOrder) {
  if (Text.find(ZeroWidthSpace) != String::npos) std::erase(Text, ZeroWidthSpace);
}

// ---- TZBLSubTitles -------------------------------------------------------------------------------

TZBLSubTitles::~TZBLSubTitles() { ClearParts(); }

void TZBLSubTitles::BeforeDestruction() {
  TZCLObjectLinks::Release(this);
  inherited::BeforeDestruction();
}

void TZBLSubTitles::DeclareProperties(TClassDeclaration<TZBLSubTitles>& D) {
  using C = TZBLSubTitles;
  D.Property(u"Album", &C::GetAlbum, &C::SetAlbum);
  D.Property(u"Creator", &C::GetCreator, &C::SetCreator);
  D.Property(u"CreatorApp", &C::GetCreatorApp, &C::SetCreatorApp);
  D.Property(u"CreatorAppVersion", &C::GetCreatorAppVersion, &C::SetCreatorAppVersion);
  D.Property(u"Lyricist", &C::GetLyricist, &C::SetLyricist);
  D.Property(u"Offset", &C::GetOffset, &C::SetOffset);
  D.Property(u"Title", &C::GetTitle, &C::SetTitle);
}

void TZBLSubTitles::ClearParts() {
  for (TZBLSubTitlesPart* part : FParts) delete part;
  FParts.clear();
}

void TZBLSubTitles::Add(const String& Text, Integer Start, Integer Finish) {
  // The list is kept in order, and the new part has the highest order: its place is after every
  // part that starts no later, which is where sorting the whole list would put it.
  auto* part = new TZBLSubTitlesPart(Text, Start, Finish, Count());
  // Right only while the list is sorted by Start. With starts 0, 10, 10, 20 a new 10 goes in at
  // index 3, behind its equals.
  auto at = std::upper_bound(FParts.begin(), FParts.end(), Start,
                             [](Integer s, const TZBLSubTitlesPart* p) { return s < p->Start; });
  FParts.insert(at, part);
}

// Puts the part at the end whatever its start, without a search; a caller with unsorted starts
// must call ValidateOrder afterwards, as the LRC reader does.
void TZBLSubTitles::AppendPart(const String& Text, Integer Start, Integer Finish) {
  FParts.push_back(new TZBLSubTitlesPart(Text, Start, Finish, Count()));
}

void TZBLSubTitles::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZBLSubTitles*>(Source);
  // Assigning to itself must stop here, or ClearParts would delete the parts about to be copied. A
  // source of another class leaves the object unchanged.
  if (!source || source == this) return;
  ClearParts();
  FParts.reserve(source->FParts.size());
  // The copies are numbered anew by position, so parts with the same start keep their order in
  // later sorts.
  for (const TZBLSubTitlesPart* p : source->FParts) AppendPart(p->Text, p->Start, p->Finish);
  FAlbum = source->FAlbum;
  FCreator = source->FCreator;
  FCreatorApp = source->FCreatorApp;
  FCreatorAppVersion = source->FCreatorAppVersion;
  FLyricist = source->FLyricist;
  FOffset = source->FOffset;
  FTitle = source->FTitle;
}

void TZBLSubTitles::Clear() {
  ClearParts();
  FAlbum.clear();
  FCreator.clear();
  FCreatorApp.clear();
  FCreatorAppVersion.clear();
  FLyricist.clear();
  FOffset = 0;
  FTitle.clear();
}

void TZBLSubTitles::Delete(Integer Index) {
  TZBLSubTitlesPart* part = Parts(Index);
  FParts.erase(FParts.begin() + Index);
  delete part;
}

Integer TZBLSubTitles::FindIndex(Integer Time) const {
  // The offset is added to the time asked for, not to the parts: with an offset of 500, time 9500
  // looks for the part at 10000. The sum is made in 64 bits so that the addition itself cannot
  // overflow.
  const Integer t = static_cast<Integer>(static_cast<Int64>(Time) + FOffset);
  for (size_t i = 0; i < FParts.size(); ++i)
    if (FParts[i]->Contains(t)) return static_cast<Integer>(i);
  return -1;
}

bool TZBLSubTitles::HasTimestamps() const {
  // A start of 0 does not count, so plain text, loaded as one part at 0, has no timestamps.
  return std::any_of(FParts.begin(), FParts.end(), [](const TZBLSubTitlesPart* p) { return p->Start > 0; });
}

String TZBLSubTitles::ToString() const {
  String result;
  for (const TZBLSubTitlesPart* p : FParts) {
    result += p->Text;
    result += u"\r\n";
  }
  return result;
}

void TZBLSubTitles::LoadFromString(const String& Text, TZBLSubTitlesFormatClass Format) {
  // A format's Load adds to what is there, so the old parts, tags and offset must go first.
  Clear();
  Format->Load(this, Text);
  ValidateOrder();
}

void TZBLSubTitles::LoadFromStream(TStream* Stream, TZBLSubTitlesFormatClass Format) {
  LoadFromString(zcStreamReadText(Stream, TEncoding::GetUTF8()), Format);
}

String TZBLSubTitles::SaveToString(TZBLSubTitlesFormatClass Format) {
  TZCLStringBuilder* builder = TZCLStringBuilder::Get(4096);
  try {
    Format->Save(this, builder);
  } catch (...) {
    TZCLStringBuilder::Release(builder);
    throw;
  }
  String result = builder->ToString();
  TZCLStringBuilder::Release(builder);
  return result;
}

void TZBLSubTitles::SaveToStream(TStream* Stream, TZBLSubTitlesFormatClass Format) {
  zcStreamWriteText(Stream, SaveToString(Format), TEncoding::GetUTF8(), true);
}

void TZBLSubTitles::ValidateOrder() {
  // Order decides between equal starts, which std::sort alone would leave in any order. The check
  // beforehand spares the sort for a list already in order.
  auto less = [](const TZBLSubTitlesPart* a, const TZBLSubTitlesPart* b) {
    return a->Start != b->Start ? a->Start < b->Start : a->Order < b->Order;
  };
  if (!std::is_sorted(FParts.begin(), FParts.end(), less)) std::sort(FParts.begin(), FParts.end(), less);
}

// ---- TXT -----------------------------------------------------------------------------------------

TZBLSubTitlesFormatClass TZBLSubTitlesFormatTXT::Class() {
  static const TZBLSubTitlesFormatTXT format;
  return &format;
}

// The whole text becomes one part from 0 with an open end, line breaks included.
void TZBLSubTitlesFormatTXT::Load(TZBLSubTitles* SubTitles, const String& Text) const { SubTitles->Add(Text, 0, -1); }

void TZBLSubTitlesFormatTXT::Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const {
  Builder->Append(SubTitles->ToString());
}

// ---- LRC -----------------------------------------------------------------------------------------

TZBLSubTitlesFormatClass TZBLSubTitlesFormatLRC::Class() {
  static const TZBLSubTitlesFormatLRC format;
  return &format;
}

// "01:02.34" gives 1 * 60000 + 2 * 1000 + 340 = 62340. The fraction may be missing; two digits are
// hundredths and three are milliseconds. A field that is no number or out of range makes the whole
// result -1, which IsStamp takes as "no stamp".
Integer TZBLSubTitlesFormatLRC::ParseTimeStamp(StringView Text) {
  const size_t colon = Text.find(u':');
  if (colon == StringView::npos) return -1;
  const StringView m = Text.substr(0, colon);
  StringView rest = Text.substr(colon + 1);
  const size_t dot = rest.find(u'.');
  const StringView s = rest.substr(0, dot);
  Integer minutes = IntOr(m, -1), seconds = IntOr(s, -1), fraction = 0;
  if (dot != StringView::npos) {
    const StringView f = rest.substr(dot + 1);
    fraction = IntOr(f, -1);
    if (f.size() == 2 && fraction >= 0) fraction *= 10;  // hundredths
  }
  if (minutes < 0 || seconds < 0 || seconds > 59 || fraction < 0 || fraction > 999) return -1;
  const Int64 value = Int64(minutes) * 60000 + seconds * 1000 + fraction;
  // Minutes have no limit of their own, but the value must fit the part's times.
  return value > std::numeric_limits<Integer>::max() ? -1 : static_cast<Integer>(value);
}

namespace {
// Header is where tags are accepted; line breaks return to it until there is a part or a waiting
// stamp, and to LineStart from then on. Stamped follows a line stamp directly. InText means the
// line already has other characters, so a stamp there belongs to a word.
enum class TLrcState { Header, LineStart, Stamped, InText };

// Reads in one pass: stamps wait in FPending, and their text runs from FSegment to the next line
// stamp, tag or the end, when Flush makes the parts. "[00:01.00][00:05.00]La" gives "La" twice, at
// 1000 and 5000. An object serves one Run.
class TLrcReader {
 public:
  TLrcReader(TZBLSubTitles* ASubTitles, const String& AText) : FSubTitles(ASubTitles), FText(AText) {}

  void Run() {
    const size_t n = FText.size();
    size_t i = 0;
    while (i < n) {
      const Char c = FText[i];
      if (c == u'\r' || c == u'\n') {
        // A line break does not end the text: lines without a stamp join the ones before. Waiting
        // stamps count as content, so a tag on a line after them is read as text.
        FState = FSubTitles->Count() > 0 || !FPending.empty() ? TLrcState::LineStart : TLrcState::Header;
        ++i;
      } else if (c == u'<') {
        const size_t close = FindAfter(u'>', i + 1, FNoAngleFrom);
        if (close != String::npos && IsStamp(i + 1, close)) {
          // Overwritten, not erased, so that i, FSegment and the remembered search positions stay
          // right.
          std::fill(FText.begin() + i, FText.begin() + close + 1, Deleted);
          i = close + 1;
        } else {
          FState = TLrcState::InText;
          ++i;
        }
      } else if (c == u'[') {
        i = Bracket(i);
      } else {
        FState = TLrcState::InText;
        ++i;
      }
    }
    Flush(FSegment, n);
    Finish();
  }

 private:
  bool IsStamp(size_t From, size_t To, Integer* Time = nullptr) const {
    const Integer t = TZBLSubTitlesFormatLRC::ParseTimeStamp(StringView(FText).substr(From, To - From));
    if (Time) *Time = t;
    return t >= 0;
  }

  // The first C at or after From. Once a search failed, no later one can succeed: remembering
  // that keeps a text full of unclosed brackets linear.
  size_t FindAfter(Char C, size_t From, size_t& NoneFrom) const {
    if (From >= NoneFrom) return String::npos;
    const size_t at = FText.find(C, From);
    if (at == String::npos) NoneFrom = From;
    return at;
  }

  // Where scanning goes on after the '[' at Open.
  size_t Bracket(size_t Open) {
    const size_t close = FindAfter(u']', Open + 1, FNoBracketFrom);
    if (close == String::npos) {
      FState = TLrcState::InText;
      return Open + 1;
    }
    Integer time = -1;
    const bool stamp = IsStamp(Open + 1, close, &time);
    if (stamp && FState != TLrcState::InText) {
      // The first stamp of a run closes the text before it. Flushing at the next one too would use
      // up the waiting stamps with an empty text.
      if (FState != TLrcState::Stamped) Flush(FSegment, Open);
      FPending.push_back(time);
      FState = TLrcState::Stamped;
      FSegment = close + 1;
      return close + 1;
    }
    if (FState == TLrcState::Header && ApplyTag(Open + 1, close)) {
      FState = TLrcState::InText;
      FSegment = close + 1;
      return close + 1;
    }
    if (FState == TLrcState::InText && stamp) {
      // A stamp after text in its line times a word; it is taken out of the text and its time is
      // not used.
      std::fill(FText.begin() + Open, FText.begin() + close + 1, Deleted);
      return close + 1;
    }
    FState = TLrcState::InText;
    return Open + 1;
  }

  // A tag is letters, ':' and a value; it is consumed, and known names are applied. The text
  // before it is flushed first.
  bool ApplyTag(size_t From, size_t To) {
    const StringView inner = StringView(FText).substr(From, To - From);
    const size_t colon = inner.find(u':');
    if (colon == StringView::npos || colon == 0) return false;
    const StringView name = inner.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsAsciiLetter)) return false;
    const String value(inner.substr(colon + 1));
    Flush(FSegment, From - 1);
    if (name == u"ti")
      FSubTitles->SetTitle(value);
    else if (name == u"al")
      FSubTitles->SetAlbum(value);
    else if (name == u"ar")
      FSubTitles->SetLyricist(value);
    else if (name == u"by")
      FSubTitles->SetCreator(value);
    else if (name == u"re")
      FSubTitles->SetCreatorApp(value);
    else if (name == u"ve")
      FSubTitles->SetCreatorAppVersion(value);
    else if (name == u"offset")
      FSubTitles->SetOffset(IntOr(value, 0));
    return true;
  }

  // Cuts characters below 33, deletion marks included, from the end only. With waiting stamps even
  // an empty text becomes a part, so that a bare stamp can end the line before it; without them
  // text goes in at 0 and empty text is dropped.
  void Flush(size_t From, size_t To) {
    if (To < From) To = From;
    while (To > From && FText[To - 1] < 33) --To;
    String text(StringView(FText).substr(From, To - From));
    if (text.find(Deleted) != String::npos) std::erase(text, Deleted);
    if (!FPending.empty()) {
      for (Integer time : FPending) FSubTitles->AppendPart(text, time, -1);
      FPending.clear();
    } else if (!text.empty()) {
      FSubTitles->AppendPart(text, 0, -1);
    }
  }

  // Each open end but the last closes where the next part starts.
  void Finish() {
    // A text with several stamps was appended out of time order, so the next part in the list is
    // the next in time only after sorting.
    FSubTitles->ValidateOrder();
    for (Integer i = 0; i + 1 < FSubTitles->Count(); ++i) {
      TZBLSubTitlesPart* part = FSubTitles->Parts(i);
      if (part->Finish < 0) part->Finish = FSubTitles->Parts(i + 1)->Start;
    }
  }

  TZBLSubTitles* FSubTitles;
  String FText;
  TLrcState FState = TLrcState::Header;
  std::vector<Integer> FPending;
  size_t FSegment = 0;
  size_t FNoAngleFrom = String::npos;
  size_t FNoBracketFrom = String::npos;
};

// 62345 becomes "[01:02.34]": the last digit of the milliseconds is cut, not rounded.
void AppendLrcStamp(TZCLStringBuilder* B, Integer T) {
  B->Append(u'[');
  AppendPadded(B, T / 60000, 2);
  B->Append(u':');
  AppendPadded(B, T % 60000 / 1000, 2);
  B->Append(u'.');
  AppendPadded(B, T % 1000 / 10, 2);
  B->Append(u']');
}

void AppendLrcTag(TZCLStringBuilder* B, StringView Name, const String& Value) {
  if (Value.empty()) return;
  String value = Value;
  // The reader ends a tag at the first ']', so a closing bracket inside the value would cut it
  // short.
  std::replace(value.begin(), value.end(), u'[', u'_');
  std::replace(value.begin(), value.end(), u']', u'_');
  B->Append(u'[').Append(Name).Append(u':').Append(value).Append(u"]\r\n");
}
}  // namespace

void TZBLSubTitlesFormatLRC::Load(TZBLSubTitles* SubTitles, const String& Text) const {
  TLrcReader(SubTitles, Text).Run();
}

void TZBLSubTitlesFormatLRC::Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const {
  AppendLrcTag(Builder, u"ti", SubTitles->GetTitle());
  AppendLrcTag(Builder, u"al", SubTitles->GetAlbum());
  AppendLrcTag(Builder, u"ar", SubTitles->GetLyricist());
  if (SubTitles->GetOffset() != 0) {
    Builder->Append(u"[offset:").Append(SubTitles->GetOffset()).Append(u"]\r\n");
  }
  AppendLrcTag(Builder, u"by", SubTitles->GetCreator());
  AppendLrcTag(Builder, u"re", SubTitles->GetCreatorApp());
  AppendLrcTag(Builder, u"ve", SubTitles->GetCreatorAppVersion());
  const Integer count = SubTitles->Count();
  // Plain lyrics stay plain.
  if (count == 1 && SubTitles->Parts(0)->Start == 0) {
    Builder->Append(SubTitles->Parts(0)->Text);
    return;
  }
  for (Integer i = 0; i < count; ++i) {
    const TZBLSubTitlesPart* part = SubTitles->Parts(i);
    AppendLrcStamp(Builder, part->Start);
    Builder->Append(part->Text).Append(u"\r\n");
    // A bare stamp for the finish is needed only where a gap follows or after the last part. With
    // 1000 to 3000 and a next start of 5000, "[00:03.00]" is written; with a finish of 5000 the
    // next stamp says it already.
    if (part->Finish >= 0 && (i == count - 1 || part->Finish < SubTitles->Parts(i + 1)->Start)) {
      AppendLrcStamp(Builder, part->Finish);
      Builder->Append(u"\r\n");
    }
  }
}

// ---- SRT -----------------------------------------------------------------------------------------

TZBLSubTitlesFormatClass TZBLSubTitlesFormatSRT::Class() {
  static const TZBLSubTitlesFormatSRT format;
  return &format;
}

namespace {
// "hh:mm:ss,mmm"; any other number of fields is 0, a field that is no integer counts 0.
Integer ParseSrtTime(StringView Text) {
  Integer fields[4];
  Integer count = 0;
  size_t start = 0;
  // Runs one past the last character, so that the end closes the last field as a separator would.
  // "00:01:02,345" gives 62345.
  for (size_t i = 0; i <= Text.size(); ++i) {
    if (i < Text.size() && Text[i] != u':' && Text[i] != u',') continue;
    if (count == 4) return 0;
    fields[count++] = IntOr(Trimmed(Text.substr(start, i - start)), 0);
    start = i + 1;
  }
  if (count != 4) return 0;
  const Int64 value = Int64(fields[0]) * 3600000 + Int64(fields[1]) * 60000 + Int64(fields[2]) * 1000 + fields[3];
  return static_cast<Integer>(value);  // wraps as the player's 32-bit arithmetic does
}

// 3723004 becomes "01:02:03,004".
void AppendSrtStamp(TZCLStringBuilder* B, Integer T) {
  AppendPadded(B, T / 3600000, 2);
  B->Append(u':');
  AppendPadded(B, T % 3600000 / 60000, 2);
  B->Append(u':');
  AppendPadded(B, T % 60000 / 1000, 2);
  B->Append(u',');
  AppendPadded(B, T % 1000, 3);
}
}  // namespace

void TZBLSubTitlesFormatSRT::Load(TZBLSubTitles* SubTitles, const String& Text) const {
  // Line breaks are CR LF, CR or LF alike. Fields are lines: a counter (blank ones are skipped),
  // the times, then the text up to an empty line, its lines joined by single CRs. Read in place:
  // a normalized copy of a large file would cost more than the reading.
  const StringView all(Text);
  const size_t n = all.size();
  auto lineEnd = [&](size_t From) {
    size_t at = From;
    while (at < n && all[at] != u'\r' && all[at] != u'\n') ++at;
    return at;
  };
  // Past the break at At (CR LF counts once).
  auto skipBreak = [&](size_t At) { return At + (all[At] == u'\r' && At + 1 < n && all[At + 1] == u'\n' ? 2 : 1); };
  auto isBreak = [&](size_t At) { return At < n && (all[At] == u'\r' || all[At] == u'\n'); };
  size_t pos = 0;
  while (pos < n) {
    size_t end = lineEnd(pos);
    const bool blank = Trimmed(all.substr(pos, end - pos)).empty();
    pos = end < n ? skipBreak(end) : n;
    // The counter's value is not looked at. A counter with nothing after it ends the reading
    // without a part.
    if (blank || pos >= n) continue;
    end = lineEnd(pos);
    const StringView times = all.substr(pos, end - pos);
    pos = end < n ? skipBreak(end) : n;
    if (pos >= n) break;
    const size_t arrow = times.find(u" --> ");
    const Integer start = ParseSrtTime(times.substr(0, arrow));
    // 5 is the length of " --> ". Without an arrow the whole line is read as the start and the
    // finish is 0.
    const Integer finish = arrow == StringView::npos ? 0 : ParseSrtTime(times.substr(arrow + 5));
    String body;
    for (;;) {
      end = lineEnd(pos);
      body.append(all.substr(pos, end - pos));
      if (end >= n) {
        pos = n;
        break;
      }
      pos = skipBreak(end);
      if (pos >= n) break;
      // Only a line without characters ends the text; one made of spaces belongs to it.
      if (isBreak(pos)) {  // an empty line ends the text
        pos = skipBreak(pos);
        break;
      }
      // Added only once another line is known to follow, so the joined text does not end in a CR.
      body += u'\r';
    }
    // Add puts the part in its place by start, so records may stand in any order in the text.
    SubTitles->Add(body, start, finish);
  }
}

void TZBLSubTitlesFormatSRT::Save(TZBLSubTitles* SubTitles, TZCLStringBuilder* Builder) const {
  for (Integer i = 0; i < SubTitles->Count(); ++i) {
    const TZBLSubTitlesPart* part = SubTitles->Parts(i);
    Builder->Append(i).Append(u"\r\n");
    AppendSrtStamp(Builder, part->Start);
    Builder->Append(u" --> ");
    AppendSrtStamp(Builder, part->Finish);
    // The second break makes the empty line that ends a record for Load. Trimming removes breaks
    // at the ends of the text, which could make such a line too early.
    Builder->Append(u"\r\n").Append(Trimmed(part->Text)).Append(u"\r\n\r\n");
  }
}

// ---- repository ------------------------------------------------------------------------------------

void TZBLSubTitlesFormatRepository::Register(TZBLSubTitlesFormatClass Format) {
  if (!GFormats) GFormats = new std::vector<TZBLSubTitlesFormatClass>();
  GFormats->push_back(Format);
}

Integer TZBLSubTitlesFormatRepository::Count() { return GFormats ? static_cast<Integer>(GFormats->size()) : 0; }

// Needs an existing list, so call it between Initialize and Finalize, with an Index below Count();
// at() throws for one out of range.
TZBLSubTitlesFormatClass TZBLSubTitlesFormatRepository::Items(Integer Index) {
  return GFormats->at(static_cast<size_t>(Index));
}

void TZBLSubTitlesFormatRepository::Initialize() {
  // Empties the list first, so a repeated call does not enter the formats twice.
  Finalize();
  Register(TZBLSubTitlesFormatLRC::Class());
  Register(TZBLSubTitlesFormatSRT::Class());
  Register(TZBLSubTitlesFormatTXT::Class());
}

void TZBLSubTitlesFormatRepository::Finalize() {
  delete GFormats;
  // Nulled so that Count gives 0, a second Finalize does no harm and Register can start a new
  // list.
  GFormats = nullptr;
}

void detail::SubTitlesInitialization() {
  RegisterPropertiesLazily<TZBLSubTitles>();
  TZBLSubTitlesFormatRepository::Initialize();
}

void detail::SubTitlesFinalization() { TZBLSubTitlesFormatRepository::Finalize(); }
