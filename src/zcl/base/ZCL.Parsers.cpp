/*
 * Cuts text into tokens that point into the scanned characters, and offers scanning and
 * name-matching routines. Initialize sets a cursor and a count of characters left; GetToken
 * repeats ReadToken on that pair until IsSkippable lets a token through. Cursor and count must
 * move together, since the count alone marks the end. zcParseLine and zcParseUntil advance a
 * caller's cursor in the same way. TZCLTokenComparer pairs SameTokenText with a hash that folds
 * letters identically.
 */
#include "zcl/base/ZCL.Parsers.h"

#include <cstdint>
#include <cstring>

#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
bool InSet(Char C, const String& Set) { return Set.find(C) != String::npos; }
// Only a to z are folded, so an accented letter matches nothing but the same code unit.
inline Char AsciiUpper(Char C) { return C >= u'a' && C <= u'z' ? static_cast<Char>(C - 32) : C; }
}  // namespace

bool TZCLParserToken::Compare(StringView Text, bool IgnoreCase) const {
  if (static_cast<size_t>(DataLength) != Text.size()) return false;
  return IgnoreCase ? zcCompareStrings(View(), Text, true) == 0 : View() == Text;
}

bool TZCLParserToken::StartsWith(StringView Text, bool IgnoreCase) const {
  if (static_cast<size_t>(DataLength) < Text.size()) return false;
  const StringView head = View().substr(0, Text.size());
  return IgnoreCase ? zcCompareStrings(head, Text, true) == 0 : head == Text;
}

TZCLParser::TZCLParser(StringView ADelimiters, StringView AQuotes, StringView ASpaces)
    : FDelimiters(ADelimiters), FQuotes(AQuotes), FSpaces(ASpaces) {}

void TZCLParser::Initialize(const String& Text) {
  FScanText = Text;
  // Taken after the assignment, which can move the buffer. Tokens from an earlier text must not be
  // used any more.
  FScan = FScanText.data();
  FScanCount = static_cast<Integer>(FScanText.size());
}

void TZCLParser::Initialize(const Char* Data, Integer Count) {
  FScanText.clear();
  FScan = Data;
  // A null Data counts as empty text, so ReadToken stops before it dereferences the cursor.
  FScanCount = Data ? Count : 0;
}

bool TZCLParser::GetToken(TZCLParserToken& Token) {
  bool result;
  do {
    Token.Reset();
    result = ReadToken(FScan, FScanCount, Token);
  } while (result && IsSkippable(Token));
  return result;
}

bool TZCLParser::IsSkippable(const TZCLParserToken& Token) const {
  // With the default flags, spaces and delimiters are dropped, while quote characters, quoted
  // texts and plain text get through.
  return (SkipQuotes && Token.TokenType == ttQuoteChar) || (SkipSpaces && Token.TokenType == ttSpace) ||
         (SkipDelimiters && Token.TokenType == ttDelimiter);
}

bool TZCLParser::ReadToken(const Char*& Scan, Integer& Count, TZCLParserToken& Token) {
  if (Count <= 0) return false;
  const Char c = *Scan;
  auto single = [&](Integer Type) {
    Token.Data = Scan;
    Token.DataLength = 1;
    Token.TokenType = Type;
    MoveToNext(Scan, Count);
    return true;
  };
  // The order decides for a character listed in several sets: space wins over quote, and quote
  // over delimiter.
  if (InSet(c, FSpaces)) return single(ttSpace);
  if (InSet(c, FQuotes)) {
    if (!QuotedTextAsSingleToken) return single(ttQuoteChar);
    const Char* start = Scan;
    const Integer startCount = Count;
    MoveToNext(Scan, Count);
    Token.Data = Scan;
    while (Count > 0 && *Scan != c) MoveToNext(Scan, Count);
    if (Count <= 0) {  // no closing quote: the quote is a character of its own
      Scan = start;
      Count = startCount;
      Token.Reset();
      return single(ttQuoteChar);
    }
    // Measured before the closing quote is consumed, so the length covers the inner text only. An
    // empty pair of quotes gives length 0 and still returns True.
    Token.DataLength = static_cast<Integer>(Scan - Token.Data);
    Token.TokenType = ttQuotedText;
    MoveToNext(Scan, Count);
    // Keeping the quotes widens the token by one character on each side: "abc" goes from length 3
    // to 5.
    if (!QuotedTextAsSingleTokenUnquote) {
      Token.Data = start;
      Token.DataLength += 2;
    }
    return true;
  }
  if (InSet(c, FDelimiters)) return single(ttDelimiter);
  // Only a delimiter ends a text run. With "," as delimiter and " " as space, "ab cd,e" yields "ab
  // cd" and then "e"; to split at spaces, they must be among the delimiters too.
  Token.Data = Scan;
  Token.TokenType = ttText;
  while (Count > 0 && !InSet(*Scan, FDelimiters)) MoveToNext(Scan, Count);
  Token.DataLength = static_cast<Integer>(Scan - Token.Data);
  return Token.DataLength > 0;
}

bool zcParseLine(const Char*& Scan, Integer& Count, TZCLParserToken& Token) {
  Token.Reset();
  Token.Data = Scan;
  while (Count > 0 && *Scan != u'\r' && *Scan != u'\n') ++Scan, --Count;
  Token.DataLength = static_cast<Integer>(Scan - Token.Data);
  if (Count > 0) {
    const bool cr = *Scan == u'\r';
    ++Scan, --Count;
    if (cr && Count > 0 && *Scan == u'\n') ++Scan, --Count;
  }
  // False also for an empty line, so callers loop on Count: in "a\r\n\r\nb" the second call
  // returns False with one character left.
  return Token.DataLength > 0;
}

bool zcParseUntil(const Char*& Scan, Integer& Count, TZCLParserToken& Token, Char C) {
  Token.Reset();
  Token.Data = Scan;
  while (Count > 0 && *Scan != C) ++Scan, --Count;
  Token.DataLength = static_cast<Integer>(Scan - Token.Data);
  if (Count > 0) ++Scan, --Count;
  return Token.DataLength > 0;
}

String zcExtractTextBetween(StringView Text, StringView BeginMarker, StringView EndMarker, Integer& Start,
                            Integer& End) {
  Start = End = 0;
  const Integer b = zcPos(BeginMarker, Text, true, 1);
  if (b == 0) return String();
  // Positions are 1-based with 0 for not found. In "<b>x</b>" the begin marker is at 1, so Start
  // is 4, End is 5 and one character is returned. Adjacent markers give an empty text too, but
  // with Start and End both 4.
  Start = b + static_cast<Integer>(BeginMarker.size());
  if (EndMarker.empty()) {
    End = static_cast<Integer>(Text.size()) + 1;
  } else {
    End = zcPos(EndMarker, Text, true, Start);
    // An open end is no text: "<b>x" without "</b>" is not "x".
    if (End == 0) {
      Start = 0;
      return String();
    }
  }
  return String(Text.substr(static_cast<size_t>(Start - 1), static_cast<size_t>(End - Start)));
}

String zcExtractTextBetween(StringView Text, StringView BeginMarker, StringView EndMarker) {
  Integer start, end;
  return zcExtractTextBetween(Text, BeginMarker, EndMarker, start, end);
}

bool RemoveQuotes(String& Text) {
  // The size test comes first because front and back need a character, and a lone quote is no
  // pair. One layer is removed per call.
  if (Text.size() < 2 || Text.front() != Text.back() || (Text.front() != u'"' && Text.front() != u'\''))
    return false;
  Text = Text.substr(1, Text.size() - 2);
  return true;
}

bool SameTokenText(const Char* S1, const Char* S2, Integer L1, Integer L2) {
  if (L1 != L2) return false;
  // Names are mostly met spelled alike: four units at a time while they are equal, the rest as
  // the last four (overlapping those before), then folding from the first difference.
  const auto sameWord = [S1, S2](Integer At) {
    uint64_t a, b;
    std::memcpy(&a, S1 + At, sizeof a);
    std::memcpy(&b, S2 + At, sizeof b);
    return a == b;
  };
  Integer i = 0;
  if (L1 >= 4) {
    while (i + 4 <= L1 && sameWord(i)) i += 4;
    // Reached without a difference when fewer than four units are left. For length 6 the loop
    // compares 0 to 3, then this compares 2 to 5. If it fails, i is still 4 and folding goes on
    // from there.
    if (i + 4 > L1 && sameWord(L1 - 4)) return true;
  }
  for (; i < L1; ++i)
    if (S1[i] != S2[i] && AsciiUpper(S1[i]) != AsciiUpper(S2[i])) return false;
  return true;
}

bool SameTokenText(std::string_view S1, std::string_view S2) {
  if (S1.size() != S2.size()) return false;
  for (size_t i = 0; i < S1.size(); ++i)
    if (AsciiUpper(static_cast<Byte>(S1[i])) != AsciiUpper(static_cast<Byte>(S2[i]))) return false;
  return true;
}

bool TZCLTokenComparer::Equals(StringView A, StringView B) const {
  return SameTokenText(A.data(), B.data(), static_cast<Integer>(A.size()), static_cast<Integer>(B.size()));
}

// Folds like Equals, so equal names hash alike: "ab" and "AB" both give 65 * 16 + 66 = 1106. The
// top four bits are mixed into lower ones and cleared, which keeps h below 2^28 and lets the next
// shift lose nothing.
Cardinal TZCLTokenComparer::GetHashCode(StringView S) const {
  Cardinal h = 0;
  for (Char c : S) {
    h = (h << 4) + AsciiUpper(c);
    const Cardinal g = h & 0xF0000000u;
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}
