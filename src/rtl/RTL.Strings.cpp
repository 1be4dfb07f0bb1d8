/*
 * String routines over UTF-16 code units: 1-based searching and editing, trimming, case mapping,
 * comparison, quoting and character classes. Three notions of case live side by side: ASCII
 * letters alone (UpperCase, CompareText, HashText), simple Unicode folding unit by unit
 * (StartsText, ContainsText, StringReplace), and ICU's locale mapping and collation
 * (AnsiUpperCase, AnsiCompareText). They can disagree about the same two texts, so a lookup should
 * hash, compare and search by one of them throughout. What stays between calls is a pair of
 * collators per thread.
 */
#include "rtl/RTL.Strings.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

String ToString(const icu::UnicodeString& Text) {
  return String(reinterpret_cast<const Char*>(Text.getBuffer()), static_cast<size_t>(Text.length()));
}

// The false argument says that the text has no terminating null. The result refers to the
// characters of S instead of copying them, so they must stay alive until it is modified or
// dropped.
icu::UnicodeString ToUnicode(StringView S) {
  return icu::UnicodeString(false, reinterpret_cast<const UChar*>(S.data()), static_cast<int32_t>(S.size()));
}

// The locale for case mapping and collation. The C / POSIX locale collates ASCII in code
// order, which would make letters of different case unequal at any strength: the root
// collation stands in for it.
icu::Locale UserLocale() {
  const icu::Locale& loc = icu::Locale::getDefault();
  // getBaseName leaves out locale keywords, so a POSIX default that carries some is recognised
  // too.
  if (std::string(loc.getBaseName()) == "en_US_POSIX") return icu::Locale::getRoot();
  return loc;
}

// One collator per thread and strength: ICU collators are cheap to clone, costly to create.
icu::Collator* UserCollator(bool IgnoreCase) {
  // Slot 1 ignores case, slot 0 heeds it; strength is a setting of the collator itself, so the two
  // cannot share one. A filled slot is kept for the life of the thread: a later change of the
  // default locale does not reach it, while AnsiUpperCase asks for the locale whenever it needs
  // the full mapping.
  thread_local std::unique_ptr<icu::Collator> collators[2];
  std::unique_ptr<icu::Collator>& slot = collators[IgnoreCase ? 1 : 0];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(UserLocale(), status));
    if (U_FAILURE(status) || !slot) {
      // ICU functions do nothing when handed a status that already holds a failure, so it must be
      // reset before the second attempt.
      status = U_ZERO_ERROR;
      slot.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Secondary strength drops case but keeps accents: "a" equals "A", yet "e" and "é" still
    // differ.
    if (slot) slot->setStrength(IgnoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  }
  return slot.get();
}

Integer CollatorCompare(StringView S1, StringView S2, bool IgnoreCase) {
  icu::Collator* collator = UserCollator(IgnoreCase);
  // CompareStr returns a difference of code units; it is reduced to its sign so that both paths
  // give -1, 0 or 1.
  if (!collator) return CompareStr(S1, S2) < 0 ? -1 : CompareStr(S1, S2) > 0 ? 1 : 0;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      collator->compare(reinterpret_cast<const UChar*>(S1.data()), static_cast<int32_t>(S1.size()),
                        reinterpret_cast<const UChar*>(S2.data()), static_cast<int32_t>(S2.size()), status);
  return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Simple case folding code unit by code unit; surrogates stay as they are, so the folded
// text has the same length and positions as the original.
Char FoldChar(Char C) {
  if (C < 0x80) return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C;
  // One unit maps to one unit, so "ß" does not match "ss", and letters outside the BMP keep their
  // case.
  return U16_IS_SURROGATE(C) ? C : static_cast<Char>(u_foldCase(C, U_FOLD_CASE_DEFAULT));
}

String Fold(StringView S) {
  String out(S);
  for (Char& c : out) c = FoldChar(c);
  return out;
}

// Fold(A) == Fold(B) for texts of one length, without building either.
bool FoldedEqual(StringView A, StringView B) {
  // B is indexed by A's length: callers must pass texts of equal size, as StartsText and EndsText
  // do by cutting Text first.
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i] && FoldChar(A[i]) != FoldChar(B[i])) return false;
  return true;
}

Char AsciiUpper(Char C) { return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C; }
Char AsciiLower(Char C) { return C >= u'A' && C <= u'Z' ? static_cast<Char>(C + 32) : C; }

bool IsIdentStart(Char C) { return C == u'_' || IsLetter(C); }
bool IsIdentPart(Char C) { return C == u'_' || IsLetter(C) || IsDigit(C); }

}  // namespace

// Both Offset and the result count from the start of S: Pos(u"b", u"abcb", 3) searches from index
// 2, finds index 3 and returns 4. An empty SubStr or an Offset outside S gives 0.
Integer Pos(StringView SubStr, StringView S, Integer Offset) {
  if (SubStr.empty() || Offset < 1 || static_cast<size_t>(Offset) > S.size()) return 0;
  const size_t at = S.find(SubStr, static_cast<size_t>(Offset - 1));
  return at == StringView::npos ? 0 : static_cast<Integer>(at + 1);
}

Integer Pos(Char C, StringView S, Integer Offset) { return Pos(StringView(&C, 1), S, Offset); }

Integer PosEx(StringView SubStr, StringView S, Integer Offset) { return Pos(SubStr, S, Offset); }

// Delimiters is a set of characters, not a substring: with u"/:" and u"c:/dir/f" the result is 7,
// the last slash.
Integer LastDelimiter(StringView Delimiters, StringView S) {
  const size_t at = S.find_last_of(Delimiters);
  return at == StringView::npos ? 0 : static_cast<Integer>(at + 1);
}

String Copy(StringView S, Integer Index, Integer Count) {
  // A low Index moves to 1 without shortening Count: Copy(u"abcd", -1, 2) is u"ab". Delete, by
  // contrast, leaves the string alone for such an Index.
  if (Index < 1) Index = 1;
  if (Count <= 0 || static_cast<size_t>(Index) > S.size()) return String();
  return String(S.substr(static_cast<size_t>(Index - 1), static_cast<size_t>(Count)));
}

String Copy(StringView S, Integer Index) { return Copy(S, Index, MaxInt); }

void Delete(String& S, Integer Index, Integer Count) {
  if (Index < 1 || static_cast<size_t>(Index) > S.size() || Count <= 0) return;
  S.erase(static_cast<size_t>(Index - 1), static_cast<size_t>(Count));
}

void Insert(StringView Source, String& S, Integer Index) {
  size_t at = Index < 1 ? 0 : static_cast<size_t>(Index - 1);
  // An Index past the end appends; without the clamp, insert would throw.
  if (at > S.size()) at = S.size();
  S.insert(at, Source);
}

// Strips control characters such as tab, CR and LF along with spaces, but not the no-break space
// U+00A0. The second loop stops at first, so a blank text yields an empty string.
String Trim(StringView S) {
  size_t first = 0, last = S.size();
  while (first < last && S[first] <= u' ') ++first;
  while (last > first && S[last - 1] <= u' ') --last;
  return String(S.substr(first, last - first));
}

String TrimLeft(StringView S) {
  size_t first = 0;
  while (first < S.size() && S[first] <= u' ') ++first;
  return String(S.substr(first));
}

String TrimRight(StringView S) {
  size_t last = S.size();
  while (last > 0 && S[last - 1] <= u' ') --last;
  return String(S.substr(0, last));
}

String StringOfChar(Char C, Integer Count) { return Count > 0 ? String(static_cast<size_t>(Count), C) : String(); }

String DupeString(StringView S, Integer Count) {
  String out;
  if (Count <= 0 || S.empty()) return out;
  out.reserve(S.size() * static_cast<size_t>(Count));
  for (Integer i = 0; i < Count; ++i) out += S;
  return out;
}

String UpperCase(StringView S) {
  String out(S);
  for (Char& c : out) c = AsciiUpper(c);
  return out;
}

String LowerCase(StringView S) {
  String out(S);
  for (Char& c : out) c = AsciiLower(c);
  return out;
}

// Plain ASCII text maps case letter by letter in every locale but Turkish and Azeri, and there too
// when it holds no i or I (their dotted and dotless forms); the full mapping, costly next to the
// text, gives nothing more. Text without i asks for no locale: that takes a lock in ICU.
namespace {
bool MapsAsAscii(StringView S) {
  bool hasI = false;
  for (Char c : S) {
    if (c >= 0x80) return false;
    // Setting bit 0x20 turns I (0x49) into i (0x69), so one test covers both; non-ASCII units have
    // already returned.
    hasI |= (c | 0x20) == u'i';
  }
  if (!hasI) return true;
  const char* language = icu::Locale::getDefault().getLanguage();
  return std::strcmp(language, "tr") != 0 && std::strcmp(language, "az") != 0;
}
}  // namespace

bool AnsiCaseMapsAsAscii(StringView S) { return MapsAsAscii(S); }

String AnsiUpperCase(StringView S) {
  if (MapsAsAscii(S)) {
    String out(S);
    for (Char& c : out) c = AsciiUpper(c);
    return out;
  }
  icu::UnicodeString text(ToUnicode(S));  // read-only alias; toUpper copies on write
  // The full mapping can change the length ("ß" becomes "SS"), so positions in S need not hold in
  // the result.
  return ToString(text.toUpper(UserLocale()));
}

String AnsiLowerCase(StringView S) {
  if (MapsAsAscii(S)) {
    String out(S);
    for (Char& c : out) c = AsciiLower(c);
    return out;
  }
  icu::UnicodeString text(ToUnicode(S));
  return ToString(text.toLower(UserLocale()));
}

Char UpCase(Char C) { return AsciiUpper(C); }

// Just the sign matters to callers: u"a" against u"c" gives -2. Order is by code unit, so a
// surrogate pair sorts before U+FFFF, and a text sorts before any longer one that it begins.
Integer CompareStr(StringView S1, StringView S2) {
  const size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i)
    if (S1[i] != S2[i]) return static_cast<Integer>(S1[i]) - static_cast<Integer>(S2[i]);
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool SameStr(StringView S1, StringView S2) { return S1 == S2; }

Integer CompareText(StringView S1, StringView S2) {
  const size_t n = std::min(S1.size(), S2.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding to upper case fixes where the characters between Z and a fall: '_' (95) sorts after
    // 'B' (66), but would sort before 'b' (98).
    const Char a = AsciiUpper(S1[i]), b = AsciiUpper(S2[i]);
    if (a != b) return static_cast<Integer>(a) - static_cast<Integer>(b);
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

// Uses the same AsciiUpper as CompareText, so texts equal there hash alike; change both together.
// Whole 16-bit units are mixed in, so the values differ from a bytewise hash.
size_t HashText(StringView S) {
  size_t h = 14695981039346656037ull;  // FNV-1a
  for (Char c : S) h = (h ^ AsciiUpper(c)) * 1099511628211ull;
  return h;
}

bool SameTextAscii(std::string_view S1, std::string_view S2) {
  if (S1.size() != S2.size()) return false;
  for (size_t i = 0; i < S1.size(); ++i) {
    char a = S1[i], b = S2[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

Integer AnsiCompareStr(StringView S1, StringView S2) { return CollatorCompare(S1, S2, false); }
Integer AnsiCompareText(StringView S1, StringView S2) { return CollatorCompare(S1, S2, true); }
// Equality here means equal collation weight, not equal units: characters that the collation
// ignores, such as U+0001 under the root rules, make no difference, though SameStr sees them.
bool AnsiSameStr(StringView S1, StringView S2) { return AnsiCompareStr(S1, S2) == 0; }
bool AnsiSameText(StringView S1, StringView S2) { return AnsiCompareText(S1, S2) == 0; }

// An empty SubText counts as present in these tests, whereas Pos returns 0 for it.
bool StartsStr(StringView SubText, StringView Text) { return Text.starts_with(SubText); }
bool EndsStr(StringView SubText, StringView Text) { return Text.ends_with(SubText); }
bool ContainsStr(StringView Text, StringView SubText) { return Text.find(SubText) != StringView::npos; }

bool StartsText(StringView SubText, StringView Text) {
  return SubText.size() <= Text.size() && FoldedEqual(Text.substr(0, SubText.size()), SubText);
}

bool EndsText(StringView SubText, StringView Text) {
  // The size test must come first: it keeps the subtraction from wrapping around.
  return SubText.size() <= Text.size() && FoldedEqual(Text.substr(Text.size() - SubText.size()), SubText);
}

bool ContainsText(StringView Text, StringView SubText) { return Fold(Text).find(Fold(SubText)) != String::npos; }

String StringReplace(StringView S, StringView OldPattern, StringView NewPattern, TReplaceFlags Flags) {
  // An empty pattern would match without moving from forward, and the loop would never end.
  if (OldPattern.empty()) return String(S);
  const bool ignoreCase = Flags.Contains(rfIgnoreCase);
  const String foldedText = ignoreCase ? Fold(S) : String();
  const String foldedPattern = ignoreCase ? Fold(OldPattern) : String();
  // The search runs on the folded copy while the output is cut from S, which works because Fold
  // keeps every position. The views point into the two folded strings, which must outlive the
  // loop.
  const StringView text = ignoreCase ? StringView(foldedText) : S;
  const StringView pattern = ignoreCase ? StringView(foldedPattern) : OldPattern;
  String out;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(pattern, from);
    if (at == StringView::npos) break;
    out.append(S.substr(from, at - from));
    out.append(NewPattern);
    // Continues behind the match, so inserted text is not searched again: replacing all "aa" in
    // "aaa" by "b" gives "ba".
    from = at + pattern.size();
    if (!Flags.Contains(rfReplaceAll)) break;
  }
  out.append(S.substr(from));
  return out;
}

String QuotedStr(StringView S) { return AnsiQuotedStr(S, u'\''); }

String AnsiQuotedStr(StringView S, Char Quote) {
  String out;
  out.reserve(S.size() + 2);
  out += Quote;
  for (Char c : S) {
    out += c;
    if (c == Quote) out += Quote;
  }
  out += Quote;
  return out;
}

// Takes the quoted string off the front of Src: from 'a''b',c it returns a'b and leaves ,c behind.
// Without a leading quote Src stays as it is and the result is empty, as it also is for ''; Src
// tells the two apart.
String AnsiExtractQuotedStr(StringView& Src, Char Quote) {
  String out;
  if (Src.empty() || Src[0] != Quote) return out;
  size_t i = 1;
  while (i < Src.size()) {
    if (Src[i] == Quote) {
      // A doubled quote must be looked for before the quote is taken as the closing one.
      if (i + 1 < Src.size() && Src[i + 1] == Quote) {
        out += Quote;
        i += 2;
        continue;
      }
      ++i;  // the closing quote
      Src.remove_prefix(i);
      return out;
    }
    out += Src[i++];
  }
  // With no closing quote, everything up to the end belongs to the string and Src becomes empty.
  Src.remove_prefix(Src.size());
  return out;
}

String AnsiDequotedStr(StringView S, Char Quote) {
  StringView rest = S;
  // What is left in rest matters: 'a'+'b' starts and ends with a quote, but +'b' remains, so the
  // text is returned whole.
  String inner = AnsiExtractQuotedStr(rest, Quote);
  // Only a text that is one complete quoted string loses its quotes.
  if (S.size() >= 2 && S.front() == Quote && S.back() == Quote && rest.empty()) return inner;
  return String(S);
}

namespace {
// Digits is a minimum, capped at 64, and never cuts: 10 with 4 gives 000A, 0x1F5 with 2 gives 1F5.
// Digits are collected lowest first and written backwards; 64 bits need at most the 16 places of
// buf.
String Hex(UInt64 Value, Integer Digits) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  Char buf[16];
  int n = 0;
  do {
    buf[n++] = digits[Value & 15];
    Value >>= 4;
  } while (Value != 0);
  String out;
  if (Digits > n) out.assign(static_cast<size_t>(std::min(Digits, 64) - n), u'0');
  while (n > 0) out += buf[--n];
  return out;
}
}  // namespace

// The cast to unsigned keeps a negative int from being widened with sign bits: -1 gives eight F's,
// not the sixteen of the long long overload.
String IntToHex(int Value, Integer Digits) { return Hex(static_cast<Cardinal>(Value), Digits); }
String IntToHex(unsigned Value, Integer Digits) { return Hex(Value, Digits); }
String IntToHex(long Value, Integer Digits) { return Hex(static_cast<UInt64>(Value), Digits); }
String IntToHex(unsigned long Value, Integer Digits) { return Hex(Value, Digits); }
String IntToHex(long long Value, Integer Digits) { return Hex(static_cast<UInt64>(Value), Digits); }
String IntToHex(unsigned long long Value, Integer Digits) { return Hex(Value, Digits); }

bool IsValidIdent(StringView Ident, bool AllowDots) {
  if (Ident.empty()) return false;
  bool atStart = true;
  for (Char c : Ident) {
    if (atStart) {
      if (!IsIdentStart(c)) return false;
      atStart = false;
    } else if (c == u'.' && AllowDots) {
      atStart = true;
    } else if (!IsIdentPart(c)) {
      return false;
    }
  }
  // A dot sets atStart again, so "a." fails here, while ".a" and "a..b" fail at the start test.
  return !atStart;
}

String AdjustLineBreaks(StringView S, TTextLineBreakStyle Style) {
  String out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    const Char c = S[i];
    if (c == u'\r' || c == u'\n') {
      // Skips the LF of a CR LF pair so that it counts as one break; LF CR gives two.
      if (c == u'\r' && i + 1 < S.size() && S[i + 1] == u'\n') ++i;
      if (Style == TTextLineBreakStyle::tlbsCRLF) out += u'\r';
      out += u'\n';
    } else {
      out += c;
    }
  }
  return out;
}

bool CharInSet(Char C, StringView Set) { return Set.find(C) != StringView::npos; }
// Digits of other scripts pass as well, so subtracting '0' from an accepted character need not
// give its value.
bool IsDigit(Char C) { return C < 0x80 ? (C >= u'0' && C <= u'9') : u_isdigit(C) != 0; }
bool IsLetter(Char C) {
  if (C < 0x80) return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
  return !U16_IS_SURROGATE(C) && u_isalpha(C);
}
bool IsLetterOrDigit(Char C) { return IsLetter(C) || IsDigit(C); }
// Follows Unicode's White_Space property, not Trim's rule: U+00A0 counts here, U+0001 does not.
bool IsWhiteSpace(Char C) { return u_isUWhiteSpace(C) != 0; }
bool IsUpper(Char C) { return u_isupper(C) != 0; }
bool IsLower(Char C) { return u_islower(C) != 0; }
Char ToUpper(Char C) {
  if (C < 0x80) return AsciiUpper(C);
  return U16_IS_SURROGATE(C) ? C : static_cast<Char>(u_toupper(C));
}
Char ToLower(Char C) {
  if (C < 0x80) return AsciiLower(C);  // what the case tables say, without the call
  return U16_IS_SURROGATE(C) ? C : static_cast<Char>(u_tolower(C));
}

// Expects a whole code point, so the caller joins surrogate pairs first. Latin A gives 1, Hebrew
// alef -1, and digits, spaces and punctuation 0.
Integer CharStrongDirection(Cardinal CodePoint) {
  switch (u_charDirection(static_cast<UChar32>(CodePoint))) {
    case U_LEFT_TO_RIGHT:
    case U_LEFT_TO_RIGHT_EMBEDDING:
    case U_LEFT_TO_RIGHT_OVERRIDE:
      return 1;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
    case U_RIGHT_TO_LEFT_EMBEDDING:
    case U_RIGHT_TO_LEFT_OVERRIDE:
      return -1;
    default:
      return 0;
  }
}
