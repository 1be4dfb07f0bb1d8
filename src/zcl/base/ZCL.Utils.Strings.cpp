#include "zcl/base/ZCL.Utils.Strings.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <vector>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.DateTime.h"
#include "vcl/VCL.Graphics.h"
#include "zcl/base/ZCL.Threading.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------------------------------------
// String builder

namespace {
constexpr Integer MaxPooledCapacity = 1 << 20;
std::atomic<TZCLStringBuilder*> GBuilderPool[4];

[[noreturn]] void RaiseNegative(const char16_t* Name) {
  throw ERangeError(u"Parameter %s cannot be a negative value", {String(Name)});
}
[[noreturn]] void RaiseIndex(Integer Index) { throw ERangeError(u"List index out of bounds (%d)", {Index}); }
}  // namespace

TZCLStringBuilder::TZCLStringBuilder(Integer ACapacity) { SetCapacity(std::max<Integer>(ACapacity, 0)); }

TZCLStringBuilder* TZCLStringBuilder::Get(Integer ACapacity) {
  for (auto& slot : GBuilderPool) {
    if (TZCLStringBuilder* builder = slot.exchange(nullptr)) {
      builder->FLength = 0;
      builder->SetCapacity(std::max<Integer>(ACapacity, 0));
      return builder;
    }
  }
  return Create<TZCLStringBuilder>(ACapacity);
}

void TZCLStringBuilder::Release(TZCLStringBuilder* Builder) {
  if (!Builder) return;
  TZCLStringBuilder* inHand = Builder;
  if (inHand->FCapacity < MaxPooledCapacity) {
    for (auto& slot : GBuilderPool) {
      inHand = slot.exchange(inHand);
      if (!inHand) break;
    }
  }
  Free(inHand);
}

void TZCLStringBuilder::ClearPool() {
  for (auto& slot : GBuilderPool) Free(slot.exchange(nullptr));
}

void TZCLStringBuilder::Grow(Integer Needed) {
  if (Needed <= FCapacity) return;
  Int64 next = static_cast<Int64>(FCapacity) * 3 / 2;
  if (next < Needed) next = static_cast<Int64>(Needed) * 2;
  if (next > MaxInt) next = Needed;
  SetCapacity(static_cast<Integer>(next));
}

TZCLStringBuilder& TZCLStringBuilder::Append(const Char* Data, Integer Count) {
  if (Count <= 0) return *this;
  if (Count > MaxInt - FLength) throw EOutOfMemory(u"Out of memory");
  Grow(FLength + Count);
  std::memcpy(FItems.get() + FLength, Data, static_cast<size_t>(Count) * sizeof(Char));
  FLength += Count;
  return *this;
}

TZCLStringBuilder& TZCLStringBuilder::Append(Char C) {
  if (FLength == FCapacity) Grow(FLength + 1);
  FItems[FLength++] = C;
  return *this;
}

TZCLStringBuilder& TZCLStringBuilder::Append(StringView S, Integer Start, Integer Count) {
  const Integer len = static_cast<Integer>(S.size());
  if (Start < 0 || (Start >= len && !(Start == len && Count <= 0))) RaiseIndex(Start);
  if (Count < 0) Count = len - Start;
  if (static_cast<Int64>(Start) + Count > len) RaiseIndex(static_cast<Integer>(static_cast<Int64>(Start) + Count - 1));
  return Append(S.data() + Start, Count);
}

TZCLStringBuilder& TZCLStringBuilder::Append(Integer Value) {
  // Digits written backwards into a local buffer: no temporary string per number.
  Char digits[12];
  Char* p = digits + 12;
  uint32_t magnitude = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
  do {
    *--p = static_cast<Char>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (Value < 0) *--p = u'-';
  return Append(p, static_cast<Integer>(digits + 12 - p));
}

TZCLStringBuilder& TZCLStringBuilder::AppendFormat(StringView Fmt, TVarRecList Args) {
  return Append(StringView(::Format(Fmt, Args)));
}

TZCLStringBuilder& TZCLStringBuilder::Insert(Integer Index, StringView S) {
  if (Index < 0) RaiseNegative(u"Index");
  if (Index > FLength) RaiseIndex(Index);
  const Integer count = static_cast<Integer>(S.size());
  if (count == 0) return *this;
  if (count > MaxInt - FLength) throw EOutOfMemory(u"Out of memory");
  Grow(FLength + count);
  std::memmove(FItems.get() + Index + count, FItems.get() + Index,
               static_cast<size_t>(FLength - Index) * sizeof(Char));
  std::memcpy(FItems.get() + Index, S.data(), static_cast<size_t>(count) * sizeof(Char));
  FLength += count;
  return *this;
}

void TZCLStringBuilder::SetCapacity(Integer Value) {
  if (Value < FLength) throw ERangeError(u"List capacity out of bounds (%d)", {Value});
  if (Value == FCapacity) return;
  // New storage is left uninitialised: only the characters in use are copied or ever read.
  std::unique_ptr<Char[]> items = Value > 0 ? std::make_unique_for_overwrite<Char[]>(static_cast<size_t>(Value)) : nullptr;
  if (FLength > 0) std::memcpy(items.get(), FItems.get(), static_cast<size_t>(FLength) * sizeof(Char));
  FItems = std::move(items);
  FCapacity = Value;
}

void TZCLStringBuilder::SetLength(Integer Value) {
  if (Value < 0) RaiseNegative(u"Value");
  Grow(Value);
  // Characters that come into use read as NUL, not as an earlier content.
  if (Value > FLength) std::fill(FItems.get() + FLength, FItems.get() + Value, Char(0));
  FLength = Value;
}

String TZCLStringBuilder::ToString(Integer Start, Integer ACount) const {
  if (ACount < 0) RaiseNegative(u"ACount");
  if (Start < 0 || Start > FLength) RaiseIndex(Start);
  if (static_cast<Int64>(Start) + ACount > FLength)
    RaiseIndex(static_cast<Integer>(static_cast<Int64>(Start) + ACount - 1));
  return String(FItems.get() + Start, static_cast<size_t>(ACount));
}

String TZCLStringBuilder::ToTrimmedString() const {
  Integer first = 0, last = FLength;
  while (first < last && FItems[first] < 33) ++first;
  while (last > first && FItems[last - 1] < 33) --last;
  return String(FItems.get() + first, static_cast<size_t>(last - first));
}

// ---------------------------------------------------------------------------------------------
// String routines

String zcSizeUnitBytes = u"B", zcSizeUnitKB = u"KB", zcSizeUnitMB = u"MB", zcSizeUnitGB = u"GB";

namespace {
bool InSet(Char C, StringView Set) { return Set.find(C) != StringView::npos; }

Integer DigitValue(Char C) { return C <= u'9' ? C - u'0' : C - 0xFF10; }
}  // namespace

Integer zcExplodeString(const Char* Data, Integer Count, StringView Delimiters, const TZCLExplodeProc& Proc) {
  if (Count <= 0) return 0;
  Integer parts = 0;
  const Char* partStart = Data;
  const Char* end = Data + Count;
  const bool single = Delimiters.size() == 1;
  bool goOn = true;
  for (const Char* p = Data; p <= end && goOn; ++p) {
    if (p == end || (single ? *p == Delimiters[0] : InSet(*p, Delimiters))) {
      Proc(partStart, p, goOn);
      ++parts;
      partStart = p + 1;
    }
  }
  return parts;
}

Integer zcExplodeString(StringView S, StringView Delimiters, const TZCLExplodeProc& Proc) {
  return zcExplodeString(S.data(), static_cast<Integer>(S.size()), Delimiters, Proc);
}

Integer zcExplodeString(StringView S, StringView Delimiters, std::vector<String>& Parts) {
  Parts.assign(static_cast<size_t>(zcCountChars(S, Delimiters)) + 1, String());
  size_t index = 0;
  return zcExplodeString(S, Delimiters, [&](const Char* b, const Char* e, bool& goOn) {
    Parts[index++].assign(b, e);
    goOn = index < Parts.size();
  });
}

Integer zcExplodeString(const char* Data, Integer Count, std::string_view Delimiters,
                        const TZCLExplodeAnsiProc& Proc) {
  if (Count <= 0) return 0;
  Integer parts = 0;
  const char* partStart = Data;
  const char* end = Data + Count;
  bool goOn = true;
  for (const char* p = Data; p <= end && goOn; ++p) {
    if (p == end || Delimiters.find(*p) != std::string_view::npos) {
      Proc(partStart, p, goOn);
      ++parts;
      partStart = p + 1;
    }
  }
  return parts;
}

// A loop of its own, not zcExplodeString's: its callback would be a heap-held function for each
// text, and a skin's load reads some ten thousand rectangles and points through here.
Integer zcExplodeStringAsIntegerArray(StringView S, Char Delimiter, Integer* Buffer, Integer Count) {
  if (!Buffer || Count <= 0 || S.empty()) return 0;
  Integer stored = 0;
  const Char* part = S.data();
  const Char* const end = S.data() + S.size();
  for (const Char* p = part; stored < Count; ++p) {
    if (p != end && *p != Delimiter) continue;
    Buffer[stored++] = static_cast<Integer>(zcStrToInt64Def(part, static_cast<Integer>(p - part), 0));
    if (p == end) break;
    part = p + 1;
  }
  return stored;
}

Integer zcCountChars(StringView S, StringView CharSet) {
  Integer n = 0;
  for (Char c : S)
    if (InSet(c, CharSet)) ++n;
  return n;
}

namespace {
// Up to Count integers of a comma-separated text; 0 where missing or not a number.
void ReadIntegers(StringView S, Integer* Values, Integer Count) {
  std::fill(Values, Values + Count, 0);
  if (!S.empty()) zcExplodeStringAsIntegerArray(S, u',', Values, Count);
}
}  // namespace

String zcPointToString(const TPoint& P) { return Format(u"%d,%d", {P.X, P.Y}); }

String zcRectToString(const TRect& R) { return Format(u"%d,%d,%d,%d", {R.Left, R.Top, R.Right, R.Bottom}); }

TPoint zcStringToPoint(StringView S) {
  Integer v[2];
  ReadIntegers(S, v, 2);
  TPoint p;
  p.X = v[0];
  p.Y = v[1];
  return p;
}

TRect zcStringToRect(StringView S) {
  Integer v[4];
  ReadIntegers(S, v, 4);
  TRect r;
  r.Left = v[0];
  r.Top = v[1];
  r.Right = v[2];
  r.Bottom = v[3];
  return r;
}

String zcFontToString(StringView Name, Integer Color, Integer Height, Integer StyleCode) {
  return Format(u"%s,%d,%d,%d", {String(Name), Color, Height, StyleCode});
}

String zcFontToString(const TFont* Font) {
  const TFontStyles styles = Font->GetStyle();
  const Integer code = (styles.Contains(fsItalic) ? zcFontStyleItalic : 0) | (styles.Contains(fsBold) ? zcFontStyleBold : 0) |
                       (styles.Contains(fsUnderline) ? zcFontStyleUnderline : 0) |
                       (styles.Contains(fsStrikeOut) ? zcFontStyleStrikeOut : 0);
  return zcFontToString(Font->GetName(), static_cast<Integer>(Font->GetColor()), Font->GetHeight(), code);
}

void zcStringToFont(StringView S, TFont* Font) {
  String name;
  Integer color = 0, height = 0, code = 0;
  zcStringToFont(S, name, color, height, code);
  TFontStyles styles;
  if (code & zcFontStyleItalic) styles.Include(fsItalic);
  if (code & zcFontStyleBold) styles.Include(fsBold);
  if (code & zcFontStyleUnderline) styles.Include(fsUnderline);
  if (code & zcFontStyleStrikeOut) styles.Include(fsStrikeOut);
  Font->SetName(name);
  Font->SetColor(static_cast<TColor>(color));
  Font->SetHeight(height);
  Font->SetStyle(styles);
}

void zcStringToFont(StringView S, String& Name, Integer& Color, Integer& Height, Integer& StyleCode) {
  std::vector<StringView> parts;
  size_t start = 0;
  for (int i = 0; i < 4 && start <= S.size(); ++i) {
    const size_t comma = S.find(u',', start);
    const size_t end = comma == StringView::npos ? S.size() : comma;
    parts.push_back(S.substr(start, end - start));
    start = end + 1;
  }
  auto number = [&](size_t i) {
    return i < parts.size() ? static_cast<Integer>(zcStrToInt64Def(parts[i].data(), static_cast<Integer>(parts[i].size()), 0))
                            : 0;
  };
  Name = parts.empty() ? String() : String(parts[0]);
  Color = number(1);
  Height = number(2);
  StyleCode = number(3);
}

String zcFormatFloat(StringView Fmt, Double Value) {
  static const TFormatSettings invariant = TFormatSettings::Invariant();
  return FormatFloat(Fmt, Value, invariant);
}

String zcFormatFloat(StringView Fmt, Double Value, bool ShowPlusSign) {
  String s = zcFormatFloat(Fmt, Value);
  return ShowPlusSign && Value >= 0 ? u"+" + s : s;
}

String zcFormatSize(Int64 Size, bool AllowGigabytes) {
  if (Size < 0) {
    // The magnitude of the most negative value does not fit; it is far beyond any real size.
    const UInt64 magnitude = 0 - static_cast<UInt64>(Size);
    return u"-" + zcFormatSize(static_cast<Int64>(std::min<UInt64>(magnitude, MaxInt64)), AllowGigabytes);
  }
  if (Size < 1024) return IntToStr(static_cast<long long>(Size)) + u" " + zcSizeUnitBytes;
  if (Size <= 1048575) return FormatFloat(u"0.00", Size / 1024.0) + u" " + zcSizeUnitKB;
  if (AllowGigabytes && Size > 1073741823) return FormatFloat(u"0.00", Size / 1073741824.0) + u" " + zcSizeUnitGB;
  return FormatFloat(u"0.00", Size / 1048576.0) + u" " + zcSizeUnitMB;
}

String zcIntToTwoDigits(Integer Value) {
  if (Value >= 0 && Value <= 9) return String{u'0', static_cast<Char>(u'0' + Value)};
  return IntToStr(Value);
}

const Char* zcFindChar(const Char* Data, Integer Count, Char C) {
  for (Integer i = 0; i < Count; ++i)
    if (Data[i] == C) return Data + i;
  return nullptr;
}

const char* zcFindAnsiChar(const char* Data, Integer Count, char C) {
  if (Count <= 0) return nullptr;
  return static_cast<const char*>(std::memchr(Data, C, static_cast<size_t>(Count)));
}

Integer zcCharPos(Char C, StringView S) {
  const size_t p = S.find(C);
  return p == StringView::npos ? 0 : static_cast<Integer>(p) + 1;
}

bool zcContainsChar(Char C, StringView S) { return S.find(C) != StringView::npos; }

namespace {
constexpr Char WordDelimiters[] = u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"' \r\n\t\0\u00AB\u00BB\u201C\u201D_";
const StringView WordDelimiterSet(WordDelimiters, sizeof(WordDelimiters) / sizeof(Char) - 1);

// Upper case one code unit for one code unit: searches report positions in the original text,
// which full case mapping ("ß" to "SS") would shift.
String UpperPerUnit(StringView V) {
  String u(V);
  for (Char& c : u) c = ToUpper(c);
  return u;
}

Integer PlainPos(StringView Sub, StringView S, Integer Offset) {
  if (Sub.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
  const size_t p = S.find(Sub, static_cast<size_t>(Offset - 1));
  return p == StringView::npos ? 0 : static_cast<Integer>(p) + 1;
}
}  // namespace

bool zcIsWordDelimiter(Char C) { return InSet(C, WordDelimiterSet); }

String zcExtractBetween(StringView S, StringView StartMarker, StringView EndMarker) {
  const Integer start = zcPos(StartMarker, S, true);
  if (start == 0) return String();
  const Integer from = start + static_cast<Integer>(StartMarker.size());
  const Integer stop = EndMarker.empty() ? 0 : zcPos(EndMarker, S, false, from);
  const size_t count = stop == 0 ? StringView::npos : static_cast<size_t>(stop - from);
  return String(S.substr(static_cast<size_t>(from - 1), count));
}

Integer zcPos(StringView SubStr, StringView S, bool IgnoreCase, Integer Offset) {
  return zcPos(SubStr, S, IgnoreCase, false, Offset);
}

Integer zcPos(StringView SubStr, StringView S, bool IgnoreCase, bool WholeWords, Integer Offset) {
  String subU, textU;
  StringView sub = SubStr, text = S;
  if (IgnoreCase) {
    subU = UpperPerUnit(SubStr);
    textU = UpperPerUnit(S);
    sub = subU;
    text = textU;
  }
  if (!WholeWords) return PlainPos(sub, text, Offset);
  const Integer len = static_cast<Integer>(S.size());
  const Integer n = static_cast<Integer>(sub.size());
  for (;;) {
    const Integer p = PlainPos(sub, text, Offset);
    if (p == 0) return 0;
    Offset = p + n;
    if (p != 1 && !zcIsWordDelimiter(S[p - 2])) continue;
    if (p + n > len || zcIsWordDelimiter(S[p + n - 1])) return p;
  }
}

bool zcContains(StringView SubStr, StringView S, bool IgnoreCase) { return zcPos(SubStr, S, IgnoreCase, 1) > 0; }

bool zcFindBytes(const void* Pattern, const void* Buffer, Integer PatternLength, Integer BufferLength,
                 Integer StartOffset, Integer& Position) {
  if (PatternLength <= 0 || StartOffset < 0) return false;
  const Byte* pat = static_cast<const Byte*>(Pattern);
  const Byte* buf = static_cast<const Byte*>(Buffer);
  const Byte first = pat[0], last = pat[PatternLength - 1];
  for (Int64 i = StartOffset; i + PatternLength <= BufferLength; ++i) {
    if (buf[i] != first || buf[i + PatternLength - 1] != last) continue;
    if (std::memcmp(buf + i, pat, static_cast<size_t>(PatternLength)) == 0) {
      Position = static_cast<Integer>(i);
      return true;
    }
  }
  return false;
}

bool zcFindAnsiString(std::string_view Pattern, const void* Buffer, Integer BufferLength, Integer StartOffset,
                      Integer& Position) {
  return zcFindBytes(Pattern.data(), Buffer, static_cast<Integer>(Pattern.size()), BufferLength, StartOffset,
                     Position);
}

bool zcFindString(StringView Pattern, const void* Buffer, Integer BufferLength, Integer StartOffset,
                  Integer& Position) {
  return zcFindBytes(Pattern.data(), Buffer, static_cast<Integer>(Pattern.size() * 2), BufferLength, StartOffset,
                     Position);
}

Integer zcCompareStringsBuf(const Char* S1, const Char* S2, Integer L1, Integer L2, bool IgnoreCase) {
  const StringView a(S1, static_cast<size_t>(std::max(L1, 0))), b(S2, static_cast<size_t>(std::max(L2, 0)));
  const Integer r = IgnoreCase ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
  return (r > 0) - (r < 0);
}

Integer zcCompareStrings(StringView S1, StringView S2, bool IgnoreCase) {
  return zcCompareStringsBuf(S1.data(), S2.data(), static_cast<Integer>(S1.size()), static_cast<Integer>(S2.size()),
                             IgnoreCase);
}

bool zcSameText(StringView S1, StringView S2) { return S1.size() == S2.size() && zcCompareStrings(S1, S2, true) == 0; }

bool zcSameTextOneOf(StringView S, std::initializer_list<StringView> Values) {
  return std::any_of(Values.begin(), Values.end(), [&](StringView v) { return zcSameText(S, v); });
}

bool zcBeginsWith(StringView S, StringView Prefix, bool IgnoreCase) {
  return S.size() >= Prefix.size() && zcCompareStrings(S.substr(0, Prefix.size()), Prefix, IgnoreCase) == 0;
}

bool zcEndsWith(StringView S, StringView Suffix, bool IgnoreCase) {
  return S.size() >= Suffix.size() && zcCompareStrings(S.substr(S.size() - Suffix.size()), Suffix, IgnoreCase) == 0;
}

Integer zcLogicalCompare(StringView S1, StringView S2, bool IgnoreCase) {
  return zcLogicalCompareBuf(S1.data(), S2.data(), static_cast<Integer>(S1.size()), static_cast<Integer>(S2.size()),
                             IgnoreCase);
}

namespace {
// Compares two digit runs by value, whatever their length: leading zeros set aside, the longer
// run is larger, else the first differing digit decides.
Integer CompareDigitRuns(const Char* A, Integer LA, const Char* B, Integer LB) {
  while (LA > 0 && DigitValue(*A) == 0) ++A, --LA;
  while (LB > 0 && DigitValue(*B) == 0) ++B, --LB;
  if (LA != LB) return LA < LB ? -1 : 1;
  for (Integer i = 0; i < LA; ++i) {
    const Integer da = DigitValue(A[i]), db = DigitValue(B[i]);
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}
}  // namespace

namespace {
inline bool IsDigitChar(Char C) { return (C >= u'0' && C <= u'9') || (C >= 0xFF10 && C <= 0xFF19); }
}  // namespace

Integer zcLogicalCompareBuf(const Char* S1, const Char* S2, Integer L1, Integer L2, bool IgnoreCase) {
  while (L1 > 0) {
    if (L2 <= 0) return 1;
    const bool d1 = IsDigitChar(*S1), d2 = IsDigitChar(*S2);
    Integer r, n1 = 1, n2 = 1;
    if (d1 && d2) {
      while (n1 < L1 && IsDigitChar(S1[n1])) ++n1;
      while (n2 < L2 && IsDigitChar(S2[n2])) ++n2;
      r = CompareDigitRuns(S1, n1, S2, n2);
    } else if (d1 || d2) {
      r = zcCompareStringsBuf(S1, S2, 1, 1, IgnoreCase);
    } else {
      while (n1 < L1 && !IsDigitChar(S1[n1])) ++n1;
      while (n2 < L2 && !IsDigitChar(S2[n2])) ++n2;
      // The same text compares equal under any collation: no need to ask it.
      r = n1 == n2 && std::equal(S1, S1 + n1, S2) ? 0 : zcCompareStringsBuf(S1, S2, n1, n2, IgnoreCase);
    }
    if (r != 0) return r;
    S1 += n1, L1 -= n1;
    S2 += n2, L2 -= n2;
  }
  return L2 > 0 ? -1 : 0;
}

String zcUpperCase(StringView S) { return AnsiUpperCase(S); }
String zcLowerCase(StringView S) { return AnsiLowerCase(S); }
Char zcCharUpper(Char C) { return ToUpper(C); }
Char zcCharLower(Char C) { return ToLower(C); }

String zcCapitalizeWords(StringView S, bool KeepOtherLetters) {
  String result = KeepOtherLetters ? String(S) : zcLowerCase(S);
  bool wordStart = true;
  for (Char& c : result) {
    if (wordStart) c = zcCharUpper(c);
    wordStart = c != u'\'' && zcIsWordDelimiter(c);
  }
  return result;
}

String zcSentenceCase(StringView S) {
  String result = zcLowerCase(S);
  for (Char& c : result) {
    const Char u = zcCharUpper(c);
    if (u != c) {
      c = u;
      break;
    }
  }
  return result;
}

String zcTrim(const String& S) {
  size_t first = 0, last = S.size();
  while (first < last && S[first] < 33) ++first;
  while (last > first && S[last - 1] < 33) --last;
  if (first == 0 && last == S.size()) return S;
  return S.substr(first, last - first);
}

String zcStringReplace(const String& S, StringView OldPattern, StringView NewPattern, bool IgnoreCase,
                       bool WholeWords) {
  if (OldPattern.empty() || S.empty()) return S;
  String result;
  Integer index = 1;
  bool matched = false;
  const Integer len = static_cast<Integer>(S.size());
  // Upper-cased copies are made once, not per search.
  const String textU = IgnoreCase ? UpperPerUnit(S) : String();
  const String oldU = IgnoreCase ? UpperPerUnit(OldPattern) : String();
  while (index <= len) {
    Integer p;
    if (!WholeWords) {
      p = IgnoreCase ? PlainPos(oldU, textU, index) : PlainPos(OldPattern, S, index);
    } else {
      p = zcPos(OldPattern, S, IgnoreCase, true, index);
    }
    if (p == 0) break;
    matched = true;
    result.append(S, static_cast<size_t>(index - 1), static_cast<size_t>(p - index));
    result.append(NewPattern);
    index = p + static_cast<Integer>(OldPattern.size());
  }
  if (!matched) return S;
  if (index <= len) result.append(S, static_cast<size_t>(index - 1));
  return result;
}

String zcRemoveChar(const String& S, Char C) {
  if (S.find(C) == String::npos) return S;
  String result;
  result.reserve(S.size());
  for (Char c : S)
    if (c != C) result += c;
  return result;
}

String zcReplaceChar(const String& S, Char From, Char To) {
  if (From == To || S.find(From) == String::npos) return S;
  String result = S;
  std::replace(result.begin(), result.end(), From, To);
  return result;
}

String zcReplaceChars(const String& S, StringView CharSet, Char To) {
  String result = S;
  for (Char& c : result)
    if (InSet(c, CharSet)) c = To;
  return result;
}

namespace {
Char PlainLetter(Char c) {
  if (c < 192) return c;
  if (c <= 198) return u'A';
  if (c >= 200 && c <= 203) return u'E';
  if (c >= 204 && c <= 207) return u'I';
  if (c >= 210 && c <= 214) return u'O';
  if (c >= 217 && c <= 220) return u'U';
  if (c >= 224 && c <= 230) return u'a';
  if (c >= 232 && c <= 235) return u'e';
  if (c >= 236 && c <= 239) return u'i';
  if (c >= 242 && c <= 246) return u'o';
  if (c >= 249 && c <= 252) return u'u';
  switch (c) {
    case 269: return u'c';
    case 345: return u'r';
    case 382: return u'z';
    case 1025: return 1045;
    case 1105: return 1077;
    default: return c;
  }
}
}  // namespace

String zcRemoveAccents(StringView S) {
  TZCLPooledBuilder b(static_cast<Integer>(S.size()));
  for (Char c : S) b->Append(PlainLetter(c));
  return b->ToString();
}

String zcDupeString(StringView S, Integer Count) {
  if (Count <= 0 || S.empty()) return String();
  const Int64 total = static_cast<Int64>(Count) * static_cast<Int64>(S.size());
  if (total > MaxInt) throw EOutOfMemory(u"Out of memory");
  TZCLPooledBuilder b(static_cast<Integer>(total));
  for (Integer i = 0; i < Count; ++i) b->Append(S);
  return b->ToString();
}

void zcStrPLCopy(Char* Buffer, StringView S, Integer BufferLength) {
  if (!Buffer || BufferLength <= 0) return;
  std::fill(Buffer, Buffer + BufferLength, Char(0));
  const size_t n = std::min(S.size(), static_cast<size_t>(BufferLength - 1));
  std::copy_n(S.data(), n, Buffer);
}

String zcMakeString(const Char* Data, Integer Count) { return Count <= 0 ? String() : String(Data, Count); }

String zcMakeString(const Char* First, const Char* PastEnd) {
  return PastEnd > First ? String(First, PastEnd) : String();
}

AnsiString zcMakeString(const char* First, const char* PastEnd) {
  return PastEnd > First ? AnsiString(First, PastEnd) : AnsiString();
}

bool zcReadLine(const Char*& Cursor, Integer& Remaining, StringView& Line) {
  const Char* start = Cursor;
  Integer n = 0;
  while (n < Remaining && start[n] != u'\r' && start[n] != u'\n') ++n;
  Line = StringView(start, static_cast<size_t>(n));
  Integer used = n;
  if (used < Remaining) {
    ++used;
    if (start[n] == u'\r' && used < Remaining && start[n + 1] == u'\n') ++used;
  }
  Cursor += used;
  Remaining -= used;
  return n > 0;
}

bool zcReadToken(const Char*& Cursor, Integer& Remaining, StringView& Part, Char Delimiter) {
  const Char* start = Cursor;
  Integer n = 0;
  while (n < Remaining && start[n] != Delimiter) ++n;
  Part = StringView(start, static_cast<size_t>(n));
  const Integer used = n < Remaining ? n + 1 : n;
  Cursor += used;
  Remaining -= used;
  return n > 0;
}

bool zcIsDigit(Char C) { return IsDigitChar(C); }

bool zcTryStrToInt64(const Char* Data, Integer Count, Int64& Value) {
  if (!Data || Count <= 0) return false;
  Integer i = 0;
  const bool negative = Data[0] == u'-';
  if (negative) i = 1;
  if (i >= Count) return false;
  UInt64 v = 0;  // wraps like the 64-bit accumulation it stands for, without undefined overflow
  for (; i < Count; ++i) {
    if (!zcIsDigit(Data[i])) return false;
    v = v * 10 + static_cast<UInt64>(DigitValue(Data[i]));
  }
  Value = static_cast<Int64>(negative ? 0 - v : v);
  return true;
}

Int64 zcStrToInt64Def(const Char* Data, Integer Count, Int64 Default) {
  Int64 v;
  return zcTryStrToInt64(Data, Count, v) ? v : Default;
}

Integer zcStrToIntDef(std::string_view S, Integer Default) { return StrToIntDef(UTF8ToString(S), Default); }

// ---------------------------------------------------------------------------------------------
// Hexadecimal

namespace {
constexpr char HexDigits[] = "0123456789abcdef";
String* GHexTable = nullptr;  // "00".."ff" run together, two characters an entry

const Char* HexTable() {
  if (!GHexTable) TZCLHexcode::InitializeTable();
  return GHexTable->data();
}
}  // namespace

void TZCLHexcode::InitializeTable() {
  if (GHexTable) return;
  auto* table = new String(512, u'0');
  for (int i = 0; i < 256; ++i) {
    (*table)[2 * i] = static_cast<Char>(HexDigits[i >> 4]);
    (*table)[2 * i + 1] = static_cast<Char>(HexDigits[i & 15]);
  }
  GHexTable = table;
}

void TZCLHexcode::FinalizeTable() {
  delete GHexTable;
  GHexTable = nullptr;
}

String TZCLHexcode::Encode(const void* Buffer, Integer Count) {
  if (Count <= 0) return String();
  const Char* table = HexTable();
  String result(static_cast<size_t>(Count) * 2, u'0');
  const Byte* p = static_cast<const Byte*>(Buffer);
  for (Integer i = 0; i < Count; ++i) {
    result[2 * i] = table[2 * p[i]];
    result[2 * i + 1] = table[2 * p[i] + 1];
  }
  return result;
}

String TZCLHexcode::EncodeStream(TStream* Stream) {
  const Int64 size = Stream->GetSize();
  TBytes bytes(static_cast<size_t>(size));
  Stream->SetPosition(0);
  if (size > 0) Stream->ReadBuffer(bytes.data(), size);
  return Encode(bytes.data(), static_cast<Integer>(size));
}

Char* TZCLHexcode::EncodeWord(Word Value, Char* Buffer) {
  const Char* table = HexTable();
  const Byte hi = static_cast<Byte>(Value >> 8), lo = static_cast<Byte>(Value);
  Buffer[0] = table[2 * hi];
  Buffer[1] = table[2 * hi + 1];
  Buffer[2] = table[2 * lo];
  Buffer[3] = table[2 * lo + 1];
  return Buffer + 4;
}

bool TZCLHexcode::DecodeNibble(Char C, Byte& Value) {
  if (C >= u'0' && C <= u'9') Value = static_cast<Byte>(C - u'0');
  else if (C >= u'a' && C <= u'f') Value = static_cast<Byte>(C - u'a' + 10);
  else if (C >= u'A' && C <= u'F') Value = static_cast<Byte>(C - u'A' + 10);
  else return false;
  return true;
}

bool TZCLHexcode::DecodeByte(Char C1, Char C2, Byte& Value) {
  Byte hi, lo;
  if (!DecodeNibble(C1, hi) || !DecodeNibble(C2, lo)) return false;
  Value = static_cast<Byte>(hi << 4 | lo);
  return true;
}

Byte TZCLHexcode::DecodeByte(Char C1, Char C2) {
  Byte v;
  return DecodeByte(C1, C2, v) ? v : 0;
}

bool TZCLHexcode::Decode(StringView Text, TStream* Stream) {
  if (!Stream || Text.empty() || Text.size() % 2 != 0) return false;
  // Decoded in full before the stream is touched, so a bad digit changes nothing.
  TBytes bytes(Text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!DecodeByte(Text[2 * i], Text[2 * i + 1], bytes[i])) return false;
  Stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Base64

namespace {
constexpr char MimeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const Byte* MimeDecodeTable() {
  static const auto table = [] {
    std::array<Byte, 256> t;
    t.fill(255);
    for (int i = 0; i < 64; ++i) t[static_cast<Byte>(MimeAlphabet[i])] = static_cast<Byte>(i);
    t['='] = 0;
    return t;
  }();
  return table.data();
}
}  // namespace

AnsiString TZCLMimecode::EncodeToString(const void* Buffer, Integer Count) {
  AnsiString out;
  if (Count <= 0) return out;
  out.reserve(static_cast<size_t>((static_cast<Int64>(Count) + 2) / 3 * 4));
  const Byte* p = static_cast<const Byte*>(Buffer);
  Integer i = 0;
  for (; i + 3 <= Count; i += 3) {
    const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8 | p[i + 2];
    out += MimeAlphabet[v >> 18];
    out += MimeAlphabet[(v >> 12) & 63];
    out += MimeAlphabet[(v >> 6) & 63];
    out += MimeAlphabet[v & 63];
  }
  if (Count - i == 1) {
    const uint32_t v = uint32_t(p[i]) << 16;
    out += MimeAlphabet[v >> 18];
    out += MimeAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (Count - i == 2) {
    const uint32_t v = uint32_t(p[i]) << 16 | uint32_t(p[i + 1]) << 8;
    out += MimeAlphabet[v >> 18];
    out += MimeAlphabet[(v >> 12) & 63];
    out += MimeAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

Integer TZCLMimecode::EncodeBuffer(const void* Buffer, Integer Count, TStream* Stream) {
  const AnsiString text = EncodeToString(Buffer, Count);
  if (!text.empty()) Stream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  return static_cast<Integer>(text.size());
}

TMemoryStream* TZCLMimecode::Encode(const void* Buffer, Integer Count) {
  TObjectHolder<TMemoryStream> stream(Create<TMemoryStream>());
  EncodeBuffer(Buffer, Count, stream.Get());
  stream->SetPosition(0);
  return stream.Release();
}

Integer TZCLMimecode::DecodeBuffer(const void* Text, Integer Count, TStream* Stream) {
  if (Count <= 0) return 0;
  const Byte* t = static_cast<const Byte*>(Text);
  const Byte* table = MimeDecodeTable();
  // Whole groups only: a final group would otherwise read beyond the text.
  if (Count % 4 != 0) return -1;
  Integer fill = 0;
  if (t[Count - 1] == '=') fill = t[Count - 2] == '=' ? 2 : 1;
  for (Integer i = 0; i < Count; ++i) {
    if (table[t[i]] == 255) return -1;
    if (t[i] == '=' && i < Count - fill) return -1;
  }
  TBytes out;
  out.reserve(static_cast<size_t>(Count / 4 * 3));
  for (Integer i = 0; i < Count; i += 4) {
    const uint32_t v = uint32_t(table[t[i]]) << 18 | uint32_t(table[t[i + 1]]) << 12 |
                       uint32_t(table[t[i + 2]]) << 6 | table[t[i + 3]];
    const Integer n = i + 4 < Count ? 3 : 3 - fill;
    const Byte bytes[3] = {static_cast<Byte>(v >> 16), static_cast<Byte>(v >> 8), static_cast<Byte>(v)};
    out.insert(out.end(), bytes, bytes + n);
  }
  if (!out.empty()) Stream->WriteBuffer(out.data(), static_cast<Int64>(out.size()));
  return static_cast<Integer>(out.size());
}

bool TZCLMimecode::Decode(std::string_view Text, TStream* Stream) {
  Stream->SetSize(0);
  const Integer n = DecodeBuffer(Text.data(), static_cast<Integer>(Text.size()), Stream);
  Stream->SetSize(std::max(n, 0));
  Stream->SetPosition(0);
  return n >= 0;
}

// ---------------------------------------------------------------------------------------------
// Durations

namespace {
constexpr Single TimeUnits[] = {1, 1, 60, 3600, 86400};
}

String TZCLTimeFormat::Format(Single Seconds, TZCLTimeParts Parts, StringView Separator, bool SuppressZeros) {
  const bool negative = Seconds < 0;
  Single s = std::fabs(Seconds);
  for (int i = 0; i <= 3; ++i) {
    if (Parts & (1u << i)) break;
    s = std::ceil(s / TimeUnits[i + 1]) * TimeUnits[i + 1];
  }
  TZCLPooledBuilder b(16);
  for (int i = 4; i >= 1; --i) {
    if (!(Parts & (1u << i))) continue;
    const Integer n = static_cast<Integer>(std::trunc(s / TimeUnits[i]));
    s -= static_cast<Single>(n) * TimeUnits[i];
    const bool leading = SuppressZeros && b->GetLength() == 0;
    if (leading && n == 0 && i >= tpHours) continue;
    if (b->GetLength() > 0) b->Append(Separator);
    if (n > 9 || leading) b->Append(n);
    else b->Append(u'0').Append(static_cast<Char>(u'0' + std::max(n, 0)));
  }
  if (Parts & TimePart(tpMilliseconds)) {
    if (b->GetLength() > 0) b->Append(u'.');
    b->Append(StringView(zcFormatFloat(u"000", std::max<Double>(0, static_cast<Double>(s) * 1000))));
  }
  if (negative && b->GetLength() > 0) b->Insert(0, u"-");
  return b->ToString();
}

String TZCLTimeFormat::Format(Single Seconds, TZCLTimeParts Parts, bool SuppressZeros) {
  return Format(Seconds, Parts, u":", SuppressZeros);
}

String TZCLTimeFormat::FormatWithPattern(Single Seconds, StringView Pattern) {
  std::vector<String> fields;
  zcExplodeString(Pattern, u";", fields);
  TZCLTimeParts parts = 0;
  constexpr StringView letters = u"ZSMHD";
  for (Char c : fields[0]) {
    const size_t bit = letters.find(c);
    if (bit != StringView::npos) parts |= static_cast<TZCLTimeParts>(1u << bit);
  }
  const String separator = fields.size() > 1 ? fields[1] : String(u":");
  const bool suppress = fields.size() > 2 && fields[2].find(u'Z') != String::npos;
  return Format(Seconds, parts, separator, suppress);
}

bool TZCLTimeFormat::Parse(const Char*& P, Double& Seconds) {
  const Char* p = P;
  auto digit = [](Char c) { return c >= u'0' && c <= u'9'; };
  if (!digit(*p)) return false;
  Double value = *p++ - u'0';
  if (digit(*p)) value = value * 10 + (*p++ - u'0');
  for (int group = 0; group < 2; ++group) {
    if (*p != u':') {
      if (group == 0) return false;
      break;
    }
    if (!digit(p[1]) || !digit(p[2])) return false;
    value = value * 60 + (p[1] - u'0') * 10 + (p[2] - u'0');
    p += 3;
  }
  if (*p == u'.') {
    ++p;
    if (!digit(*p)) return false;
    // Fraction digits are a decimal fraction of a second: ".5" is 500 ms.
    Double fraction = 0, scale = 1;
    for (; digit(*p); ++p) {
      if (scale < 1e15) fraction = fraction * 10 + (*p - u'0'), scale *= 10;
    }
    value += fraction / scale;
  }
  if (!(*p <= 32 || *p == u')' || *p == u']')) return false;
  P = p;
  Seconds = value;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Search masks

TZCLSearchString::TZCLSearchString() : FLock(Create<TZCLCriticalSection>()) {}

TZCLSearchString::TZCLSearchString(StringView Mask, bool AIgnoreCase) : TZCLSearchString() {
  IgnoreCase = AIgnoreCase;
  SetValue(Mask);
}

TZCLSearchString::~TZCLSearchString() { Free(FLock); }

String TZCLSearchString::PrepareText(StringView Text) const {
  String s = RemoveAccents ? zcRemoveAccents(Text) : String(Text);
  if (IgnoreCase) s = zcUpperCase(s);
  if (IgnorePunctuation) {
    String out;
    out.reserve(s.size());
    for (Char c : s) {
      if (c == u'-' || c == u'.' || c == u'\'') continue;
      if (c == u'_') out += u' ';
      else if (c == u'&') out += u" & ";
      else out += c;
    }
    s = std::move(out);
  }
  return s;
}

void TZCLSearchString::SetValue(StringView Mask) {
  FLock->Enter();
  try {
    FValue = Mask;
    FIsEmpty = Mask.empty();
    FWords.clear();
    if (!FIsEmpty) {
      const Char q = Mask.front();
      if (Mask.size() >= 2 && (q == u'"' || q == u'\'') && Mask.back() == q) {
        FWords.push_back(PrepareText(Mask.substr(1, Mask.size() - 2)));
      } else {
        zcExplodeString(PrepareText(Mask), StringView(&Separator, 1), FWords);
      }
    }
    FFound.assign(FWords.size(), false);
    FRemaining = FWords.size();
  } catch (...) {
    FLock->Leave();
    throw;
  }
  FLock->Leave();
}

namespace {
// Set by BeginCompare for the texts offered until EndCompare: whether upper case maps ASCII to
// ASCII in the user's locale (not so where 'i' becomes a dotted capital).
thread_local bool tAsciiUpper = true;
// The prepared copy of the text being compared: a buffer that only grows, to spare an
// allocation per text.
thread_local String tPrepared;
}  // namespace

void TZCLSearchString::BeginCompare() {
  FLock->Enter();
  RestartCompare();
  tAsciiUpper = !IgnoreCase || AnsiUpperCase(u"i") == u"I";
}

void TZCLSearchString::RestartCompare() {
  std::fill(FFound.begin(), FFound.end(), false);
  FRemaining = FFound.size();
}

namespace {
// What ASCII preparation makes of each character: itself, upper-cased, kDrop or kExpandAmpersand
// (" & "). One table per choice of case and punctuation.
constexpr Char kDrop = 0xFFFE;
constexpr Char kExpandAmpersand = 0xFFFF;
struct TAsciiPreparation {
  Char Map[128];
  constexpr TAsciiPreparation(bool IgnoreCase, bool IgnorePunctuation) : Map() {
    for (int c = 0; c < 128; ++c) {
      Char m = static_cast<Char>(c);
      if (IgnoreCase && c >= 'a' && c <= 'z') m = static_cast<Char>(c - 32);
      if (IgnorePunctuation) {
        if (c == '-' || c == '.' || c == '\'') m = kDrop;
        else if (c == '_') m = u' ';
        else if (c == '&') m = kExpandAmpersand;
      }
      Map[c] = m;
    }
  }
};
constexpr TAsciiPreparation kAsciiPreparations[4] = {{false, false}, {false, true}, {true, false}, {true, true}};

// The first place of Word in Text: a scan for its first character, then the rest compared.
size_t FindWord(const Char* Text, size_t Length, const String& Word) {
  const size_t n = Word.size();
  if (n > Length) return StringView::npos;
  const Char* w = Word.data();
  const Char first = w[0];
  const size_t last = Length - n;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight places at a time for the first character; the candidates in order.
  const __m128i f = _mm_set1_epi16(static_cast<short>(first));
  auto candidates = [&](size_t At) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + At)), f)));
  };
  for (; i + 8 <= last + 1; i += 8) {
    for (unsigned bits = candidates(i); bits != 0; bits &= bits - 1, bits &= bits - 1) {
      const size_t k = static_cast<size_t>(__builtin_ctz(bits)) / 2;
      if (std::char_traits<Char>::compare(Text + i + k + 1, w + 1, n - 1) == 0) return i + k;
    }
  }
  // The last places: eight ending at the last one, those already tried masked off.
  if (i <= last && last >= 7) {
    const size_t at = last - 7;
    for (unsigned bits = candidates(at) & ~((1u << (2 * (i - at))) - 1); bits != 0; bits &= bits - 1, bits &= bits - 1) {
      const size_t k = static_cast<size_t>(__builtin_ctz(bits)) / 2;
      if (std::char_traits<Char>::compare(Text + at + k + 1, w + 1, n - 1) == 0) return at + k;
    }
    return StringView::npos;
  }
#endif
  for (; i <= last; ++i)
    if (Text[i] == first && std::char_traits<Char>::compare(Text + i + 1, w + 1, n - 1) == 0) return i;
  return StringView::npos;
}

// Prepares Count ASCII units through Map into Out (advanced); false at the first unit beyond ASCII.
inline bool PrepareAsciiUnits(const Char* In, size_t Count, const Char* Map, Char*& Out) {
  Char* out = Out;
  for (size_t i = 0; i < Count; ++i) {
    const Char c = In[i];
    if (c >= 0x80) return false;
    const Char m = Map[c];
    if (m == kExpandAmpersand) {
      out[0] = u' ';
      out[1] = u'&';
      out[2] = u' ';
      out += 3;
    } else if (m != kDrop) {
      *out++ = m;
    }
  }
  Out = out;
  return true;
}

// The whole text as PrepareAsciiUnits does it; false when it is not all ASCII (Out is then
// undefined). Eight units that are ASCII and hold nothing to drop or expand only change case, all
// at once.
bool PrepareAscii(StringView Text, bool IgnoreCase, bool IgnorePunctuation, Char*& Out) {
  const Char* map = kAsciiPreparations[(IgnoreCase ? 2 : 0) + (IgnorePunctuation ? 1 : 0)].Map;
  const Char* in = Text.data();
  size_t left = Text.size();
#if defined(__SSE2__)
  const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  const __m128i belowA = _mm_set1_epi16(u'a' - 1);
  const __m128i aboveZ = _mm_set1_epi16(u'z' + 1);
  const __m128i caseBit = _mm_set1_epi16(IgnoreCase ? 0x20 : 0);
  // False when the eight units at P hold something else than a change of case; else their
  // prepared form is stored at Q.
  auto plain = [&](const Char* P, Char* Q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    __m128i special = _mm_cmpeq_epi16(_mm_and_si128(v, beyondAscii), zero);  // ASCII units
    special = _mm_xor_si128(special, _mm_cmpeq_epi16(zero, zero));
    if (IgnorePunctuation)
      special = _mm_or_si128(
          _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'-')),
                                             _mm_cmpeq_epi16(v, _mm_set1_epi16(u'.')))),
          _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'\'')),
                       _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'_')), _mm_cmpeq_epi16(v, _mm_set1_epi16(u'&')))));
    if (_mm_movemask_epi8(special) != 0) return false;
    // Below 0x80 here, so the signed comparisons hold.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi16(v, belowA), _mm_cmplt_epi16(v, aboveZ));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Q), _mm_sub_epi16(v, _mm_and_si128(lower, caseBit)));
    return true;
  };
  for (; left >= 8; in += 8, left -= 8) {
    if (plain(in, Out))
      Out += 8;
    else if (!PrepareAsciiUnits(in, 8, map, Out))
      return false;
  }
  // The rest as the last eight units of the text when those only change case: the ones done
  // again each gave one unit, the last ones written.
  if (left > 0 && Text.size() >= 8 && plain(in + left - 8, Out - (8 - left))) {
    Out += left;
    return true;
  }
#endif
  return PrepareAsciiUnits(in, left, map, Out);
}
}  // namespace

void TZCLSearchString::CompareCore(StringView Text) {
  if (FRemaining == 0) return;
  // ASCII text (most file names and tags) is prepared in one pass; accents and case beyond ASCII
  // go the general way. Runs per text of every entry a filter tries: written straight into the
  // buffer, which holds the widest outcome ('&' becomes three characters).
  bool ascii = tAsciiUpper;
  String general;
  Char* prepared = nullptr;
  size_t length = 0;
  if (ascii) {
    if (tPrepared.size() < Text.size() * 3) tPrepared.resize(Text.size() * 3);
    Char* const start = tPrepared.data();
    Char* out = start;
    ascii = PrepareAscii(Text, IgnoreCase, IgnorePunctuation, out);
    prepared = start;
    length = static_cast<size_t>(out - start);
  }
  if (!ascii) {
    general = PrepareText(Text);
    prepared = general.data();
    length = general.size();
  }
  for (size_t i = 0; i < FWords.size(); ++i) {
    if (FFound[i]) continue;
    const String& word = FWords[i];
    if (word.empty()) {
      FFound[i] = true;
      --FRemaining;
      continue;
    }
    const size_t p = FindWord(prepared, length, word);
    if (p != StringView::npos) {
      std::fill_n(prepared + p, word.size(), Char(0));
      FFound[i] = true;
      --FRemaining;
    }
  }
}

bool TZCLSearchString::EndCompare() {
  const bool result = FRemaining == 0;
  FLock->Leave();
  return result;
}

bool TZCLSearchString::Compare(StringView Text) {
  BeginCompare();
  try {
    CompareCore(Text);
  } catch (...) {
    EndCompare();
    throw;
  }
  return EndCompare();
}

bool TZCLSearchString::IsNumeric() const {
  Integer v;
  return TryStrToInt(FValue, v);
}

// ---------------------------------------------------------------------------------------------
// Application version

TZCLAppVersion TZCLAppVersion::Create(Integer Version, Integer ABuildNumber, StringView ADescription,
                                      Double ABuildDate) {
  TZCLAppVersion v;
  v.MajorVersion = static_cast<Word>(Version / 1000);
  v.MinorVersion = static_cast<Byte>((Version % 1000) / 100);
  v.ReleaseVersion = static_cast<Byte>((Version % 100) / 10);
  v.BuildNumber = ABuildNumber;
  v.Description = ADescription;
  v.BuildDate = ABuildDate == -1 ? Now().Value : ABuildDate;
  return v;
}

String TZCLAppVersion::ToString() const {
  String s = IntToStr(static_cast<int>(MajorVersion)) + u"." + IntToStr(static_cast<int>(MinorVersion)) +
             IntToStr(static_cast<int>(ReleaseVersion));
  if (BuildNumber > 0) s += u"." + IntToStr(BuildNumber);
  if (!Description.empty()) s += u" " + Description;
  return s;
}

String TZCLAppVersion::ToDisplayString() const {
  String s = u"v" + ToString();
  if (BuildDate > 0) s += u" " + FormatBuildDate(BuildDate);
  return s;
}

String TZCLAppVersion::FormatBuildDate(Double Date) { return FormatDateTime(u"(dd.MM.yyyy)", TDateTime(Date)); }

// ---------------------------------------------------------------------------------------------
// Punycode

namespace {
namespace puny {
// RFC 3492 parameters; the arithmetic runs on 32-bit unsigned values with overflow checks.
constexpr uint32_t Base = 36, TMin = 1, TMax = 26, Skew = 38, Damp = 700, InitialBias = 72, InitialN = 128;
constexpr uint32_t MaxValue = std::numeric_limits<uint32_t>::max();
constexpr uint32_t MaxCodePoint = 0x10FFFF;

// Exact quotients of 32-bit values by a small divisor without a division instruction: the
// encoder's inner loops divide by values that differ at every step (a hardware division each was
// most of its time). Valid for every 32-bit dividend and any divisor above 1 (Lemire, Kaser, Kurz
// 2019).
struct TDivisor {
  uint64_t Magic = 0;
  uint32_t Value = 0;
};
constexpr TDivisor MakeDivisor(uint32_t D) { return {UINT64_MAX / D + 1, D}; }
inline uint32_t Quotient(uint32_t N, const TDivisor& D) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(D.Magic) * N) >> 64);
}

// Divisors of the digit loop (base - threshold: 10 to 35) and of the bias (a label's code points
// counted so far: host name labels stay below 64; longer input divides plainly).
constexpr auto KDivisors = [] {
  std::array<TDivisor, 65> t{};
  for (uint32_t d = 2; d < t.size(); ++d) t[d] = MakeDivisor(d);
  return t;
}();
inline uint32_t DivideSmall(uint32_t N, uint32_t D) {
  return D >= 2 && D < KDivisors.size() ? Quotient(N, KDivisors[D]) : N / D;
}

// The last step of Adapt for every delta the loop before it leaves (at most (base - tmin) * tmax / 2).
constexpr auto KAdaptTail = [] {
  std::array<uint8_t, ((Base - TMin) * TMax) / 2 + 1> t{};
  for (uint32_t d = 0; d < t.size(); ++d) t[d] = static_cast<uint8_t>((Base - TMin + 1) * d / (d + Skew));
  return t;
}();

// The bias for a delta already damped and grown by its share of the code points.
inline uint32_t ScaledBias(uint32_t Delta) {
  uint32_t k = 0;
  while (Delta > ((Base - TMin) * TMax) / 2) {
    Delta /= Base - TMin;
    k += Base;
  }
  return k + KAdaptTail[Delta];
}

inline uint32_t Adapt(uint32_t Delta, uint32_t Count, bool FirstTime) {
  Delta = FirstTime ? Delta / Damp : Delta / 2;
  return ScaledBias(Delta + DivideSmall(Delta, Count));
}

uint32_t Threshold(uint32_t K, uint32_t Bias) { return K <= Bias ? TMin : K >= Bias + TMax ? TMax : K - Bias; }

bool IsHighSurrogate(uint32_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(uint32_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The most digits a 32-bit delta takes: each one but the last leaves a tenth or less.
constexpr uint32_t MaxDigits = 11;

// Writes the digits of Delta under Bias at Out (room for MaxDigits); returns their count.
inline uint32_t WriteDigits(uint32_t Delta, uint32_t Bias, char* Out) {
  static constexpr char KDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint32_t count = 0;
  if (Bias <= Base - TMax) {
    // Every threshold is TMax (most code points after a label's first): digits of base ten above it.
    for (; Delta >= TMax; ++count) {
      const uint32_t quotient = (Delta - TMax) / (Base - TMax);
      Out[count] = KDigits[Delta - quotient * (Base - TMax)];
      Delta = quotient;
    }
    Out[count++] = KDigits[Delta];
    return count;
  }
  for (uint32_t k = Base;; k += Base) {
    const uint32_t t = Threshold(k, Bias);
    if (Delta < t) break;
    // The digit is t + (Delta - t) % (Base - t); the quotient goes on. Base - t is 10 to 35.
    const uint32_t quotient = Quotient(Delta - t, KDivisors[Base - t]);
    Out[count++] = KDigits[Delta - quotient * (Base - t)];
    Delta = quotient;
  }
  Out[count++] = KDigits[Delta];
  return count;
}

// Keys of code points by value and position (C << 6 | J, below 2^27) in the order of their
// positions. Rank[i] counts the keys below Keys[i], Before[i] those of them before it. Keys holds
// Count rounded up to four, the rest above any key; so do Rank and Before.
void RankKeys(const uint32_t* Keys, uint32_t Count, uint32_t* Rank, uint32_t* Before) {
#if defined(__SSE2__)
  // Four keys against four others at a time; the keys fit signed comparisons. Lanes after1 to
  // after3 are the places after the first to the third of a group.
  const __m128i after1 = _mm_setr_epi32(0, -1, -1, -1), after2 = _mm_setr_epi32(0, 0, -1, -1),
                after3 = _mm_setr_epi32(0, 0, 0, -1);
  const uint32_t groups = (Count + 3) / 4;
  auto load = [&](uint32_t Group) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Keys + 4 * Group)); };
  for (uint32_t v = 0; v < groups; ++v) {
    const __m128i mine = load(v);
    // Minus the count of a group's keys below each of mine.
    auto below = [&](uint32_t Group) {
      const __m128i theirs = load(Group);
      return _mm_add_epi32(_mm_add_epi32(_mm_cmpgt_epi32(mine, _mm_shuffle_epi32(theirs, 0x00)),
                                         _mm_cmpgt_epi32(mine, _mm_shuffle_epi32(theirs, 0x55))),
                           _mm_add_epi32(_mm_cmpgt_epi32(mine, _mm_shuffle_epi32(theirs, 0xAA)),
                                         _mm_cmpgt_epi32(mine, _mm_shuffle_epi32(theirs, 0xFF))));
    };
    __m128i earlier = _mm_setzero_si128(), later = _mm_setzero_si128();
    for (uint32_t u = 0; u < v; ++u) earlier = _mm_add_epi32(earlier, below(u));
    for (uint32_t u = v + 1; u < groups; ++u) later = _mm_add_epi32(later, below(u));
    const __m128i below0 = _mm_cmpgt_epi32(mine, _mm_shuffle_epi32(mine, 0x00));
    const __m128i below1 = _mm_cmpgt_epi32(mine, _mm_shuffle_epi32(mine, 0x55));
    const __m128i below2 = _mm_cmpgt_epi32(mine, _mm_shuffle_epi32(mine, 0xAA));
    const __m128i below3 = _mm_cmpgt_epi32(mine, _mm_shuffle_epi32(mine, 0xFF));
    const __m128i before = _mm_add_epi32(
        earlier, _mm_add_epi32(_mm_add_epi32(_mm_and_si128(below0, after1), _mm_and_si128(below1, after2)),
                               _mm_and_si128(below2, after3)));
    const __m128i rank = _mm_add_epi32(_mm_add_epi32(earlier, later), _mm_add_epi32(_mm_add_epi32(below0, below1),
                                                                                   _mm_add_epi32(below2, below3)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Rank + 4 * v), _mm_sub_epi32(_mm_setzero_si128(), rank));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Before + 4 * v), _mm_sub_epi32(_mm_setzero_si128(), before));
  }
#else
  for (uint32_t i = 0; i < Count; ++i) {
    Rank[i] = Before[i] = 0;
    for (uint32_t k = 0; k < Count; ++k)
      if (Keys[k] < Keys[i]) {
        ++Rank[i];
        Before[i] += k < i;
      }
  }
#endif
}

// Encodes a label of at most 64 UTF-16 units at Out, which has room for 11 bytes a unit and one
// more; false on a lone surrogate. The code points beyond ASCII are taken in (value, position)
// order, each with the count of smaller ones it passes, both read off the ranks of their keys: no
// pass over the label per value. The counts stay below 2^21 * 65: no test for wrapping.
bool EncodeShort(const Char* Input, uint32_t Units, char* Out, uint32_t& Length) {
  alignas(16) uint32_t keys[64], rank[64], before[64];
  char* p = Out;
  uint32_t count = 0, j = 0, place = 0;
#if defined(__SSE2__)
  // Eight units at a time up to the first surrogate: a block all basic is written at once, one
  // all beyond ASCII keyed at once.
  const __m128i zero = _mm_setzero_si128();
  for (; Units - j >= 8; j += 8, place += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Input + j));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                          _mm_set1_epi16(static_cast<short>(0xD800)))) != 0)
      break;
    const auto basic = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero)));
    if (basic == 0xFFFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
      p += 8;
      continue;
    }
    // Keys of all eight where the ones beyond ASCII go (count + 8 <= j + 8 <= 64).
    const __m128i at = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(place)), _mm_setr_epi32(0, 1, 2, 3));
    __m128i* to = reinterpret_cast<__m128i*>(keys + count);
    _mm_storeu_si128(to, _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(v, zero), 6), at));
    _mm_storeu_si128(
        to + 1, _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(v, zero), 6), _mm_add_epi32(at, _mm_set1_epi32(4))));
    if (basic == 0) {
      count += 8;
      continue;
    }
    for (uint32_t k = 0, from = count; k < 8; ++k, ++from) {
      if (basic >> (2 * k) & 1)
        *p++ = static_cast<char>(Input[j + k]);
      else
        keys[count++] = keys[from];
    }
  }
#endif
  for (; j < Units; ++j, ++place) {
    uint32_t c = Input[j];
    if (c < 0x80) {
      *p++ = static_cast<char>(c);
      continue;
    }
    if ((c & 0xF800) == 0xD800) {
      if (!IsHighSurrogate(c) || j + 1 == Units || !IsLowSurrogate(Input[j + 1])) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (Input[++j] - 0xDC00u);
    }
    keys[count++] = c << 6 | place;
  }
  const auto b = static_cast<uint32_t>(p - Out);
  if (b > 0) *p++ = '-';
  Length = static_cast<uint32_t>(p - Out);
  if (count == 0) return true;
  // Only the code points beyond ASCII are ranked: the basic ones are below them all.
  for (uint32_t i = count; i % 4 != 0; ++i) keys[i] = std::numeric_limits<int32_t>::max();
  RankKeys(keys, count, rank, before);
  // In rank order: each one's value, and the code points before it that are below it or equal
  // (the basic ones, j - i before the i-th at place j, and the ranked ones).
  uint32_t values[64], smaller[64];
  for (uint32_t i = 0; i < count; ++i) {
    values[rank[i]] = keys[i] >> 6;
    smaller[rank[i]] = before[i] + (keys[i] & 63) - i;
  }

  // The first one's delta: the steps up to its value and the smaller ones before it.
  uint32_t delta = (values[0] - InitialN) * (b + 1) + smaller[0];
  p += WriteDigits(delta, InitialBias, p);
  uint32_t bias = Adapt(delta, b + 1, true);
  for (uint32_t r = 1; r < count; ++r) {
    if (values[r] == values[r - 1]) {
      // The smaller ones between the last place of this value and this one.
      delta = smaller[r] - smaller[r - 1] - 1;
    } else {
      // The smaller ones after the last round's last place (the b + r - 1 below it but those
      // before it or equal) and its step past its value, the steps up to this value, then the
      // smaller ones before this place.
      delta = b + r - smaller[r - 1] + (values[r] - values[r - 1] - 1) * (b + r + 1) + smaller[r];
    }
    p += WriteDigits(delta, bias, p);
    // Adapt after the first: b + r + 1 is 2 to 64.
    const uint32_t half = delta / 2;
    bias = ScaledBias(half + Quotient(half, KDivisors[b + r + 1]));
  }
  Length = static_cast<uint32_t>(p - Out);
  return true;
}

// Base for a character that is not a digit.
uint32_t DecodeDigit(char C) {
  if (C >= 'a' && C <= 'z') return static_cast<uint32_t>(C - 'a');
  if (C >= 'A' && C <= 'Z') return static_cast<uint32_t>(C - 'A');
  if (C >= '0' && C <= '9') return static_cast<uint32_t>(C - '0') + 26;
  return Base;
}

// Letters, digits and hyphens (host name labels) are the same in every ANSI code page.
constexpr auto KLdh = [] {
  std::array<bool, 128> t{};
  for (unsigned c = 0; c < 128; ++c)
    t[c] = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '-';
  return t;
}();
bool IsLdh(unsigned C) { return C < KLdh.size() && KLdh[C]; }

// The end of the label at B (the next "." or End), and in Ldh whether it is a host name label's.
// First starts the name: the last units of a long one are read from there.
const Char* LabelEnd(const Char* First, const Char* B, const Char* End, bool& Ldh) {
  bool ldh = true;
  const Char* p = B;
#if defined(__SSE2__)
  // Eight units at a time: the dots and the units that are no letter, digit or hyphen (two bits
  // a unit). A unit in Lo to Hi subtracts to nothing from Hi and from Lo (saturating, unsigned).
  const __m128i zero = _mm_setzero_si128();
  auto within = [&](__m128i V, Char Lo, Char Hi) {
    return _mm_cmpeq_epi16(_mm_or_si128(_mm_subs_epu16(V, _mm_set1_epi16(static_cast<short>(Hi))),
                                        _mm_subs_epu16(_mm_set1_epi16(static_cast<short>(Lo)), V)),
                           zero);
  };
  unsigned bad = 0, dots = 0;
  auto scan = [&](const Char* At) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
    const __m128i good =
        _mm_or_si128(_mm_or_si128(within(v, u'0', u'9'), within(_mm_or_si128(v, _mm_set1_epi16(0x20)), u'a', u'z')),
                     _mm_cmpeq_epi16(v, _mm_set1_epi16(u'-')));
    bad = static_cast<unsigned>(~_mm_movemask_epi8(good)) & 0xFFFF;
    dots = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16(u'.'))));
  };
  for (; End - p >= 8; p += 8) {
    scan(p);
    if (dots != 0) {
      Ldh = ldh && (bad & ((dots & (0u - dots)) - 1)) == 0;
      return p + __builtin_ctz(dots) / 2;
    }
    ldh = ldh && bad == 0;
  }
  // The rest as the last eight units of the name, those before p left out.
  if (p != End && End - First >= 8) {
    const Char* at = End - 8;
    scan(at);
    const unsigned rest = 0xFFFFu << (2 * (p - at));
    bad &= rest;
    dots &= rest;
    if (dots != 0) {
      Ldh = ldh && (bad & ((dots & (0u - dots)) - 1)) == 0;
      return at + __builtin_ctz(dots) / 2;
    }
    Ldh = ldh && bad == 0;
    return End;
  }
#endif
  for (; p != End && *p != u'.'; ++p) ldh &= IsLdh(*p);
  Ldh = ldh;
  return p;
}

String Widen(std::string_view Bytes) {
  if (Bytes.empty()) return String();
  if (std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return IsLdh(static_cast<unsigned char>(c)); }))
    return String(Bytes.begin(), Bytes.end());
  const auto count = static_cast<Integer>(Bytes.size());
  const Integer size = MultiByteToWideChar(CP_ACP, 0, Bytes.data(), count, nullptr, 0);
  if (size <= 0) return UTF8ToString(Bytes);
  String result(static_cast<size_t>(size), u'\0');
  MultiByteToWideChar(CP_ACP, 0, Bytes.data(), count, result.data(), size);
  return result;
}

// A label the ANSI code page cannot hold goes as UTF-8 rather than losing characters.
AnsiString Narrow(StringView Text) {
  if (Text.empty()) return AnsiString();
  if (std::all_of(Text.begin(), Text.end(), [](Char c) { return IsLdh(c); })) return AnsiString(Text.begin(), Text.end());
  const auto count = static_cast<Integer>(Text.size());
  const Integer size = WideCharToMultiByte(CP_ACP, 0, Text.data(), count, nullptr, 0);
  if (size <= 0) return StringToUTF8(String(Text));
  AnsiString result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, Text.data(), count, result.data(), size);
  if (Widen(result) != Text) return StringToUTF8(String(Text));
  return result;
}
// Writes the encoded Domain at Out (Room bytes) in one pass when each of its labels is a host name
// label that does not start with "xn--" or one beyond ASCII of at most 64 units that encodes; false
// for any other (EncodeDomain then takes the whole name label by label with its checks).
bool EncodePlainDomain(StringView Domain, char* Out, size_t Room, size_t& Length) {
  const Char* const first = Domain.data();
  const Char* const end = first + Domain.size();
  char* p = Out;
  char* const last = Out + Room;
  for (const Char* b = first;; ++b) {
    bool ldh = true;
    const Char* e = LabelEnd(first, b, end, ldh);
    const auto units = static_cast<size_t>(e - b);
    if (ldh) {
      if (units > static_cast<size_t>(last - p) || StringView(b, units).starts_with(u"xn--")) return false;
      p = std::transform(b, e, p, [](Char c) { return static_cast<char>(c); });
    } else {
      uint32_t length = 0;
      if (units > 64 || static_cast<size_t>(last - p) < 4 + units * MaxDigits + 1 ||
          std::none_of(b, e, [](Char c) { return c >= 0x80; }))
        return false;
      p = std::copy_n("xn--", 4, p);
      if (!EncodeShort(b, static_cast<uint32_t>(units), p, length)) return false;
      p += length;
    }
    if (e == end) break;
    if (p == last) return false;
    *p++ = '.';
    b = e;
  }
  Length = static_cast<size_t>(p - Out);
  return true;
}
}  // namespace puny
}  // namespace

Integer TZCLPunycode::Encode(const Char* Input, Integer Count, Integer& OutputLength, char* Output) {
  using namespace puny;
  if (!Input || Count <= 0) return BadInput;
  const uint64_t capacity = Output ? static_cast<uint64_t>(std::max<Integer>(OutputLength, 0)) : UINT64_MAX / 2;
  if (Count <= 64) {
    // Host name labels: straight to Output when it has room for any such label, else through the
    // stack. The encoding fits when its whole length does: the basic part never fills it without
    // the "-".
    char local[64 * MaxDigits + 1];
    char* const to = Output && capacity >= static_cast<uint64_t>(Count) * MaxDigits + 1 ? Output : local;
    uint32_t length = 0;
    if (!EncodeShort(Input, static_cast<uint32_t>(Count), to, length)) return BadInput;
    if (length > capacity) return BigOutput;
    if (Output && to == local) std::copy_n(local, length, Output);
    OutputLength = static_cast<Integer>(length);
    return Success;
  }

  // Longer labels: their code points first, then one pass over them for each value.
  std::vector<uint32_t> points;
  points.reserve(static_cast<size_t>(Count));
  for (Integer j = 0; j < Count; ++j) {
    const uint32_t c = Input[j];
    if ((c & 0xF800) != 0xD800) {  // not a surrogate: one test for most text
      points.push_back(c);
    } else if (IsHighSurrogate(c) && j + 1 < Count && IsLowSurrogate(Input[j + 1])) {
      points.push_back(0x10000 + ((c - 0xD800) << 10) + (Input[++j] - 0xDC00u));
    } else {
      return BadInput;
    }
  }
  const auto total = static_cast<uint32_t>(points.size());

  uint64_t out = 0;
  auto put = [&](char C) {
    if (out >= capacity) return false;
    if (Output) Output[out] = C;
    ++out;
    return true;
  };
  // The smallest code point beyond ASCII comes with the basic ones; each round's scan finds the
  // next, so no round searches the label for it on its own (nor is the label sorted).
  uint32_t m = MaxValue;
  for (uint32_t c : points) {
    if (c >= 0x80) {
      m = std::min(m, c);
      continue;
    }
    if (capacity - out < 2) return BigOutput;
    put(static_cast<char>(c));
  }
  const auto b = static_cast<uint32_t>(out);
  uint32_t h = b;
  if (b > 0) put('-');

  uint32_t n = InitialN, bias = InitialBias;
  // 64 bits: the counting below adds without a test for wrapping. Only the count before a round's
  // first code point can pass 32 bits (a code point resets it, and after the last one it counts
  // fewer than the label's), so the test there fails exactly where counting in 32 bits would wrap.
  uint64_t delta = 0;
  while (h < total) {
    // h < total: m is the smallest code point >= n. (m - n) * (h + 1) in 64 bits cannot wrap
    // (and needs no division).
    if (static_cast<uint64_t>(m - n) * (h + 1) > MaxValue - delta) return Overflow;
    delta += static_cast<uint64_t>(m - n) * (h + 1);
    n = m;
    m = MaxValue;
    for (uint32_t c : points) {
      // No branches but at this round's code points.
      delta += c < n;
      if (c > n) m = std::min(m, c);
      if (c != n) continue;
      if (delta > MaxValue) return Overflow;
      char digits[MaxDigits];
      const uint32_t count = WriteDigits(static_cast<uint32_t>(delta), bias, digits);
      if (capacity - out < count) return BigOutput;
      if (Output) std::copy_n(digits, count, Output + out);
      out += count;
      bias = Adapt(static_cast<uint32_t>(delta), h + 1, h == b);
      delta = 0;
      ++h;
    }
    ++delta;
    ++n;
  }
  OutputLength = static_cast<Integer>(out);
  return Success;
}

Integer TZCLPunycode::Decode(const char* Input, Integer Count, Integer& OutputLength, Char* Output) {
  using namespace puny;
  if (!Input || Count <= 0) return BadInput;
  const auto size = static_cast<size_t>(Count);
  const std::string_view text(Input, size);
  const size_t delimiter = text.rfind('-');
  const size_t basicCount = delimiter == std::string_view::npos ? 0 : delimiter;
  const uint64_t capacity = Output ? static_cast<uint64_t>(std::max<Integer>(OutputLength, 0)) : UINT64_MAX;
  if (basicCount > capacity) return BigOutput;

  // Every input character gives at most one code point; a host name label's stay on the stack.
  uint32_t local[64];
  std::vector<uint32_t> heap;
  uint32_t* points = local;
  if (size > std::size(local)) {
    heap.resize(size);
    points = heap.data();
  }
  size_t count = 0;
  for (size_t j = 0; j < basicCount; ++j) {
    const auto c = static_cast<unsigned char>(text[j]);
    if (c >= 0x80) return BadInput;
    points[count++] = c;
  }
  uint64_t units = basicCount;

  uint32_t n = InitialN, i = 0, bias = InitialBias;
  for (size_t in = delimiter == std::string_view::npos ? 0 : delimiter + 1; in < size;) {
    const uint32_t oldi = i;
    uint32_t w = 1;
    for (uint32_t k = Base;; k += Base) {
      if (in >= size) return BadInput;
      const uint32_t digit = DecodeDigit(text[in++]);
      if (digit >= Base) return BadInput;
      if (digit > (MaxValue - i) / w) return Overflow;
      i += digit * w;
      const uint32_t t = Threshold(k, bias);
      if (digit < t) break;
      if (w > MaxValue / (Base - t)) return Overflow;
      w *= Base - t;
    }
    const auto next = static_cast<uint32_t>(count + 1);
    bias = Adapt(i - oldi, next, oldi == 0);
    if (i / next > MaxValue - n) return Overflow;
    n += i / next;
    i %= next;
    // Only real code points make text; a surrogate would come out as broken UTF-16.
    if (n > MaxCodePoint || (n >= 0xD800 && n <= 0xDFFF)) return BadInput;
    units += n > 0xFFFF ? 2 : 1;
    if (units > capacity) return BigOutput;
    std::copy_backward(points + i, points + count, points + count + 1);
    points[i] = n;
    ++count;
    ++i;
  }

  if (Output) {
    Char* p = Output;
    for (uint32_t c : std::span<const uint32_t>(points, count)) {
      if (c > 0xFFFF) {
        *p++ = static_cast<Char>(0xD800 + ((c - 0x10000) >> 10));
        *p++ = static_cast<Char>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        *p++ = static_cast<Char>(c);
      }
    }
  }
  OutputLength = static_cast<Integer>(units);
  return Success;
}

namespace {
// Appends the label's encoding to Output; false, with Output as it was, when the label holds
// nothing beyond ASCII (unless AsciiToo) or does not encode.
bool AppendEncodedLabel(StringView Label, AnsiString& Output, bool AsciiToo = false) {
  // Only labels beyond ASCII need it; the encoded length alone cannot tell ("\u0080x" gives "x-a").
  if (!AsciiToo && std::none_of(Label.begin(), Label.end(), [](Char c) { return c >= 0x80; })) return false;
  const auto count = static_cast<Integer>(Label.size());
  // One pass into a buffer that holds any host name label; a longer one is measured first.
  char buffer[256];
  Integer length = sizeof buffer;
  const Integer code = TZCLPunycode::Encode(Label.data(), count, length, buffer);
  if (code == TZCLPunycode::Success) {
    Output.append(buffer, static_cast<size_t>(length));
    return true;
  }
  if (code != TZCLPunycode::BigOutput) return false;
  length = 0;
  if (TZCLPunycode::Encode(Label.data(), count, length, nullptr) != TZCLPunycode::Success) return false;
  const size_t at = Output.size();
  Output.resize(at + static_cast<size_t>(length));
  if (TZCLPunycode::Encode(Label.data(), count, length, Output.data() + at) != TZCLPunycode::Success) {
    Output.resize(at);
    return false;
  }
  Output.resize(at + static_cast<size_t>(length));
  return true;
}

// Whether a written "xn--" label reads back as Label, or as the name it is the encoding of.
bool ReadsBackAs(std::string_view Written, StringView Label) {
  const String decoded = TZCLPunycode::DecodeDomain(Written);
  if (decoded == Label) return true;
  AnsiString again;
  return AppendEncodedLabel(decoded, again) && again == Written.substr(4);
}
}  // namespace

bool TZCLPunycode::EncodeLabel(StringView Label, AnsiString& Output) {
  AnsiString result;
  if (!AppendEncodedLabel(Label, result)) return false;
  Output = std::move(result);
  return true;
}

String TZCLPunycode::DecodeLabel(std::string_view Text) {
  const auto count = static_cast<Integer>(Text.size());
  Integer length = 0;
  // Any text that decodes to something is taken, even when as long as its encoding ("a" is U+0080).
  // Every character yields at most one code point, at most two units: one pass fills the room.
  String result(Text.size() * 2, u'\0');
  length = static_cast<Integer>(result.size());
  if (Decode(Text.data(), count, length, result.data()) == Success && length > 0) {
    result.resize(static_cast<size_t>(length));
    return result;
  }
  return puny::Widen(Text);
}

AnsiString TZCLPunycode::EncodeDomain(StringView Domain) {
  char local[1024];
  size_t length = 0;
  if (puny::EncodePlainDomain(Domain, local, sizeof local, length)) return AnsiString(local, length);
  AnsiString result;
  // Room for what encoding usually adds: the name is built without reallocating.
  result.reserve(Domain.size() * 2 + 16);
  const Char* const end = Domain.data() + Domain.size();
  for (const Char* b = Domain.data(); !Domain.empty(); ++b) {
    bool ldh = true;
    const Char* e = puny::LabelEnd(Domain.data(), b, end, ldh);
    const StringView label(b, static_cast<size_t>(e - b));
    const size_t at = result.size();
    bool encoded = false;
    // A host name label of letters, digits and hyphens goes as it is, without a try at encoding.
    if (ldh) {
      result.resize(at + label.size());
      std::transform(label.begin(), label.end(), result.begin() + static_cast<ptrdiff_t>(at),
                     [](Char c) { return static_cast<char>(c); });
    } else {
      result += "xn--";
      encoded = AppendEncodedLabel(label, result);
      if (!encoded) {
        result.resize(at);
        result += puny::Narrow(label);
      }
    }
    // A label that already starts with "xn--" but is no valid encoding ("xn--" alone) would be read
    // back without its prefix: it goes encoded itself, so that it reads back as written. (A label
    // encoded here needs no check: encoding it again below would write the same.)
    const std::string_view written(result.data() + at, result.size() - at);
    if (!encoded && written.starts_with("xn--") && !ReadsBackAs(written, label)) {
      AnsiString encoded;
      if (AppendEncodedLabel(label, encoded, true)) {
        result.resize(at);
        result += "xn--";
        result += encoded;
      }
    }
    if (e == end) break;
    result += '.';
    b = e;
  }
  return result;
}

namespace {
// Appends what Widen returns.
void AppendWidened(std::string_view Bytes, String& Output) {
  if (std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return puny::IsLdh(static_cast<unsigned char>(c)); }))
    Output.append(Bytes.begin(), Bytes.end());
  else
    Output += puny::Widen(Bytes);
}

// Appends what DecodeLabel returns; a host name label is decoded on the stack.
void AppendDecodedLabel(std::string_view Text, String& Output) {
  Char local[256];
  if (Text.empty() || Text.size() * 2 > std::size(local)) {
    Output += TZCLPunycode::DecodeLabel(Text);
    return;
  }
  auto length = static_cast<Integer>(Text.size() * 2);
  if (TZCLPunycode::Decode(Text.data(), static_cast<Integer>(Text.size()), length, local) == TZCLPunycode::Success &&
      length > 0)
    Output.append(local, static_cast<size_t>(length));
  else
    AppendWidened(Text, Output);
}
}  // namespace

String TZCLPunycode::DecodeDomain(std::string_view Domain) {
  String result;
  if (Domain.empty()) return result;
  result.reserve(Domain.size());
  for (size_t at = 0;;) {
    const size_t dot = Domain.find('.', at);
    const std::string_view label = Domain.substr(at, dot == std::string_view::npos ? dot : dot - at);
    if (label.starts_with("xn--"))
      AppendDecodedLabel(label.substr(4), result);
    else
      AppendWidened(label, result);
    if (dot == std::string_view::npos) break;
    result += u'.';
    at = dot + 1;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Transliteration

namespace {
namespace translit {
constexpr StringView Alphabet = u"абвгдеёжзийклмнопрстуфхцчшщьыъэюя";
constexpr std::array<std::u16string_view, 33> Latin = {
    u"a", u"b", u"v", u"g", u"d", u"e", u"yo", u"zh", u"z",  u"i",   u"i'", u"k", u"l", u"m", u"n",  u"o", u"p",
    u"r", u"s", u"t", u"u", u"f", u"h", u"ts", u"ch", u"sh", u"sch", u"'",  u"y", u"'", u"e", u"yu", u"ya"};

Char LowerChar(Char C) {
  const String s = AnsiLowerCase(StringView(&C, 1));
  return s.size() == 1 ? s[0] : C;
}
Char UpperChar(Char C) {
  const String s = AnsiUpperCase(StringView(&C, 1));
  return s.size() == 1 ? s[0] : C;
}
Char AsciiLower(Char C) { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; }

// Index of the first Latin form equal to Text ignoring case, or -1.
int FindLatin(StringView Text) {
  for (size_t j = 0; j < Latin.size(); ++j) {
    const auto form = Latin[j];
    if (form.size() != Text.size()) continue;
    bool same = true;
    for (size_t c = 0; c < form.size() && same; ++c) same = AsciiLower(Text[c]) == form[c];
    if (same) return static_cast<int>(j);
  }
  return -1;
}
}  // namespace translit
}  // namespace

String TZCLTranslit::Encode(StringView Text) {
  using namespace translit;
  String result;
  result.reserve(Text.size() * 2);
  for (Char c : Text) {
    const Char lower = LowerChar(c);
    const size_t index = Alphabet.find(lower);
    if (index == StringView::npos) {
      result += c;
      continue;
    }
    const auto form = Latin[index];
    result += lower != c ? static_cast<Char>(form[0] >= u'a' && form[0] <= u'z' ? form[0] - 32 : form[0]) : form[0];
    result.append(form.substr(1));
  }
  return result;
}

String TZCLTranslit::Decode(StringView Text) {
  using namespace translit;
  String result;
  result.reserve(Text.size());
  for (size_t p = 0; p < Text.size();) {
    int index = -1;
    size_t used = 1;
    for (size_t len = 3; len >= 1 && index < 0; --len) {
      if (Text.size() - p < len) continue;
      index = FindLatin(Text.substr(p, len));
      used = len;
    }
    if (index < 0) {
      result += Text[p++];
      continue;
    }
    const Char letter = Alphabet[static_cast<size_t>(index)];
    result += LowerChar(Text[p]) != Text[p] ? UpperChar(letter) : letter;
    p += used;
  }
  return result;
}
