/*
 * Splits one line of Pascal source at a time into tokens, and maps each token's kind to a display
 * attribute. Each call of Next makes the text from FTokenPos up to FRun the current token and sets
 * FTokenKind, which GetTokenAttribute then reads. FRange is the only state that must survive from
 * line to line: it records an open block comment, so lines have to be scanned in order, or the
 * saved range restored first. The tests in Next run from the most specific to the most general,
 * and their order matters.
 */
#include "vcl/VCL.PascalHighlighter.h"

#include <algorithm>

#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"

namespace {
// Sorted, lower case.
constexpr std::u16string_view Keywords[] = {
    u"and",       u"array",     u"as",        u"begin",     u"case",     u"class",    u"const",    u"constructor",
    u"destructor", u"div",      u"do",        u"downto",    u"else",     u"end",      u"except",   u"file",
    u"finally",   u"for",       u"function",  u"goto",      u"if",       u"implementation", u"in", u"inherited",
    u"interface", u"is",        u"label",     u"mod",       u"nil",      u"not",      u"object",   u"of",
    u"on",        u"or",        u"out",       u"packed",    u"procedure", u"program", u"property", u"raise",
    u"record",    u"repeat",    u"set",       u"shl",       u"shr",      u"string",   u"then",     u"to",
    u"try",       u"type",      u"unit",      u"until",     u"uses",     u"var",      u"while",    u"with",
    u"xor"};
// IsKeyword uses a binary search, which misses words in an unsorted table; this stops the build
// when a keyword is added out of order.
static_assert(std::is_sorted(std::begin(Keywords), std::end(Keywords)));

bool IsHighSurrogate(Char C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(Char C) { return C >= 0xDC00 && C <= 0xDFFF; }
bool IsSurrogate(Char C) { return C >= 0xD800 && C <= 0xDFFF; }
bool IsAsciiLetter(Char C) { return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z'); }
bool IsAsciiDigit(Char C) { return C >= u'0' && C <= u'9'; }
bool IsHexDigit(Char C) { return IsAsciiDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'); }
// Surrogate halves are refused, so characters outside the basic plane never join an identifier and
// end in the last branch of Next.
bool IsIdentStart(Char C) { return IsAsciiLetter(C) || C == u'_' || (C >= 0x80 && !IsSurrogate(C) && IsLetter(C)); }
bool IsPascalIdentChar(Char C) { return IsIdentStart(C) || IsAsciiDigit(C); }
// NUL does not count as blank. The scanning loops in Next call CharAt with no bounds check of
// their own, so they rely on it giving a character outside their class past the end of the line.
bool IsBlank(Char C) { return C != 0 && C <= u' '; }
}  // namespace

bool TPascalHighlighter::IsIdentChar(Char C) const { return IsPascalIdentChar(C); }

// Creates the seven attributes and hands each to AddAttribute. The fields have no initialisers,
// and the setters call Assign through them, so each must be filled here.
TPascalHighlighter::TPascalHighlighter(TComponent* AOwner) : TSourceHighlighter(AOwner) {
  auto add = [this](const Char* Name, TFontStyles Style) {
    auto* a = Create<TSourceHighlighterAttributes>(String(Name));
    a->SetStyle(Style);
    AddAttribute(a);
    return a;
  };
  FCommentAttri = add(u"Comment", TFontStyles{fsItalic});
  FIdentifierAttri = add(u"Identifier", {});
  FKeyAttri = add(u"Reserved word", TFontStyles{fsBold});
  FNumberAttri = add(u"Number", {});
  FSpaceAttri = add(u"Space", {});
  FStringAttri = add(u"String", {});
  FSymbolAttri = add(u"Symbol", {});
}

void TPascalHighlighter::DeclareProperties(TClassDeclaration<TPascalHighlighter>& D) {
  using C = TPascalHighlighter;
  D.Property(u"CommentAttri", &C::GetCommentAttri, &C::SetCommentAttri);
  D.Property(u"IdentifierAttri", &C::GetIdentifierAttri, &C::SetIdentifierAttri);
  D.Property(u"KeyAttri", &C::GetKeyAttri, &C::SetKeyAttri);
  D.Property(u"NumberAttri", &C::GetNumberAttri, &C::SetNumberAttri);
  D.Property(u"SpaceAttri", &C::GetSpaceAttri, &C::SetSpaceAttri);
  D.Property(u"StringAttri", &C::GetStringAttri, &C::SetStringAttri);
  D.Property(u"SymbolAttri", &C::GetSymbolAttri, &C::SetSymbolAttri);
}

String TPascalHighlighter::GetSampleSource() const {
  return u"{ Syntax highlighting }\r\n"
         u"procedure Execute(Sender: TComponent);\r\n"
         u"var\r\n"
         u"  I: Integer;\r\n"
         u"begin\r\n"
         u"  for I := 1 to $10 do // count\r\n"
         u"    ShowMessage('Item ' + IntToStr(I) + #13);\r\n"
         u"end;";
}

// The longest keyword, "implementation", has 14 characters, so longer words are refused before
// they reach the 16-character buffer. A longer keyword needs both numbers raised. A digit,
// underscore or non-ASCII letter ends the check at once, as no keyword holds one.
bool TPascalHighlighter::IsKeyword(StringView Word) {
  if (Word.empty() || Word.size() > 14) return false;
  Char lower[16];
  for (size_t i = 0; i < Word.size(); ++i) {
    const Char c = Word[i];
    if (!IsAsciiLetter(c)) return false;
    // The character is known to be an ASCII letter, so anything up to 'Z' is upper case: 'B' (66)
    // becomes 'b' (98).
    lower[i] = c <= u'Z' ? Char(c + 32) : c;
  }
  return std::binary_search(std::begin(Keywords), std::end(Keywords), std::u16string_view(lower, Word.size()));
}

TSourceHighlighterAttributes* TPascalHighlighter::GetTokenAttribute() const {
  switch (FTokenKind) {
    case ptkComment:
      return FCommentAttri;
    case ptkKey:
      return FKeyAttri;
    case ptkNumber:
      return FNumberAttri;
    case ptkSpace:
      return FSpaceAttri;
    case ptkString:
      return FStringAttri;
    case ptkSymbol:
      return FSymbolAttri;
    // Unknown characters have no attribute of their own and share the identifier's.
    default:
      return FIdentifierAttri;
  }
}

// Expects FRun to be past the opening mark already. If no closing mark turns up, FRange stays set
// and the next line continues the comment. Only the mark matching the range closes it, so "*)"
// inside braces is plain text.
void TPascalHighlighter::CommentRun() {
  FTokenKind = ptkComment;
  const Integer n = LineLength();
  while (FRun < n) {
    if (FRange == rsBraceComment && FLine[size_t(FRun)] == u'}') {
      ++FRun;
      FRange = rsNone;
      return;
    }
    if (FRange == rsParenComment && FLine[size_t(FRun)] == u'*' && CharAt(FRun + 1) == u')') {
      FRun += 2;
      FRange = rsNone;
      return;
    }
    ++FRun;
  }
}

void TPascalHighlighter::Next() {
  FTokenPos = FRun;
  const Integer n = LineLength();
  // At the end of the line the token is empty, and FTokenKind keeps its previous value.
  if (FRun >= n) return;
  if (FRange != rsNone) return CommentRun();
  const Char c = FLine[size_t(FRun)];
  const Char next = CharAt(FRun + 1);
  if (c == u'{') {
    FRange = rsBraceComment;
    ++FRun;
    return CommentRun();
  }
  if (c == u'(' && next == u'*') {
    FRange = rsParenComment;
    // Skipping both characters keeps the star from serving twice: "(*)" opens a comment and does
    // not close it.
    FRun += 2;
    return CommentRun();
  }
  if (c == u'/' && next == u'/') {
    FTokenKind = ptkComment;
    // Takes the rest of the line but leaves FRange alone, so the next line starts as normal code.
    FRun = n;
    return;
  }
  if (IsBlank(c)) {
    FTokenKind = ptkSpace;
    while (IsBlank(CharAt(FRun))) ++FRun;
    return;
  }
  // A "#" without a decimal digit or "$" and a hex digit after it falls through to the symbols.
  if (c == u'\'' || (c == u'#' && (IsAsciiDigit(next) || (next == u'$' && IsHexDigit(CharAt(FRun + 2)))))) {
    // Quoted parts and character codes join into one string: 'a'#13'b'.
    FTokenKind = ptkString;
    for (;;) {
      const Char d = CharAt(FRun);
      if (d == u'\'') {
        // A doubled quote is stepped over as a pair and stays inside the string, so 'it''s' is one
        // token.
        ++FRun;
        while (FRun < n && !(FLine[size_t(FRun)] == u'\'' && CharAt(FRun + 1) != u'\'')) FRun += FLine[size_t(FRun)] == u'\'' ? 2 : 1;
        if (FRun < n) ++FRun;  // the closing quote; an open string ends with the line
      } else if (d == u'#' && IsAsciiDigit(CharAt(FRun + 1))) {
        ++FRun;
        while (IsAsciiDigit(CharAt(FRun))) ++FRun;
      } else if (d == u'#' && CharAt(FRun + 1) == u'$' && IsHexDigit(CharAt(FRun + 2))) {
        FRun += 2;
        while (IsHexDigit(CharAt(FRun))) ++FRun;
      } else {
        return;
      }
    }
  }
  if (IsAsciiDigit(c)) {
    FTokenKind = ptkNumber;
    while (IsAsciiDigit(CharAt(FRun))) ++FRun;
    // The point needs a digit after it, so "1..10" gives 1, ".." and 10.
    if (CharAt(FRun) == u'.' && IsAsciiDigit(CharAt(FRun + 1))) {
      ++FRun;
      while (IsAsciiDigit(CharAt(FRun))) ++FRun;
    }
    const Char e = CharAt(FRun);
    if (e == u'e' || e == u'E') {
      // Looks ahead without moving FRun, so an "e" with no digits after it is left for the next
      // token: "1e+5" is one number, but "1else" is 1 and the keyword else.
      Integer at = FRun + 1;
      if (CharAt(at) == u'+' || CharAt(at) == u'-') ++at;
      if (IsAsciiDigit(CharAt(at))) {
        FRun = at;
        while (IsAsciiDigit(CharAt(FRun))) ++FRun;
      }
    }
    return;
  }
  if (c == u'$' && IsHexDigit(next)) {
    FTokenKind = ptkNumber;
    ++FRun;
    while (IsHexDigit(CharAt(FRun))) ++FRun;
    return;
  }
  if (IsIdentStart(c)) {
    while (IsPascalIdentChar(CharAt(FRun))) ++FRun;
    FTokenKind = IsKeyword(StringView(FLine).substr(size_t(FTokenPos), size_t(FRun - FTokenPos))) ? ptkKey
                                                                                                 : ptkIdentifier;
    return;
  }
  static constexpr std::u16string_view Pairs[] = {u":=", u"<=", u">=", u"<>", u"..", u"+=", u"-=", u"*=", u"/="};
  // Pairs are tried before single symbols, or ":=" would split in two. On the last character the
  // view has length 1, which matches no pair and reads nothing past the line.
  if (std::find(std::begin(Pairs), std::end(Pairs), std::u16string_view(&FLine[size_t(FRun)], FRun + 1 < n ? 2 : 1)) !=
      std::end(Pairs)) {
    FTokenKind = ptkSymbol;
    FRun += 2;
    return;
  }
  static constexpr std::u16string_view Symbols = u"()[]{}.,;:=<>+-*/^@&#$!%|\\~?\"`";
  if (Symbols.find(c) != std::u16string_view::npos) {
    FTokenKind = ptkSymbol;
    ++FRun;
    return;
  }
  // Anything else, a surrogate pair kept whole.
  FTokenKind = ptkUnknown;
  // Advances by at least one, even for a lone surrogate or a NUL, so a caller looping over Next
  // cannot get stuck.
  FRun += IsHighSurrogate(c) && IsLowSurrogate(next) ? 2 : 1;
}

namespace detail {
void PascalHighlighterInit() {
  RegisterPropertiesLazily<TPascalHighlighter>();
  RegisterClass(TPascalHighlighter::StaticClass());
  RegisterPlaceableHighlighter(TPascalHighlighter::StaticClass());
}
}  // namespace detail
