/*
 * Runs regular expressions over UTF-16 text through PCRE2, whose functions are looked up at run
 * time. A constructed TRegEx holds the compiled code in a shared pattern; DoMatch runs it over a
 * shared copy of the input and turns PCRE2's offsets into groups. The resulting TMatch keeps both,
 * so NextMatch can carry on after the expression and the caller's text are gone. Matches, Replace
 * and Split are loops over Match and NextMatch. Positions are 1-based in groups and StartPos but
 * 0-based inside DoMatch and the loops, hence the conversions by one.
 */
#include "rtl/RTL.RegularExpressions.h"

// Must come before the include: it makes unsuffixed names such as pcre2_compile stand for the
// 16-bit functions, in line with the _16 symbols bound below.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>

#include "rtl/RTL.Libraries.h"

namespace {

// PCRE2 is opened with the first expression: a start that matches none does not load it. It stays
// loaded for the process.
struct TPcre2 {
  // decltype takes only the function's type and does not reference the symbol, so these pointers
  // bring no link-time need for PCRE2.
  decltype(&pcre2_compile) Compile = nullptr;
  decltype(&pcre2_code_free) CodeFree = nullptr;
  decltype(&pcre2_jit_compile) JitCompile = nullptr;
  decltype(&pcre2_pattern_info) PatternInfo = nullptr;
  decltype(&pcre2_get_error_message) GetErrorMessage = nullptr;
  decltype(&pcre2_match_data_create_from_pattern) MatchDataCreate = nullptr;
  decltype(&pcre2_match_data_free) MatchDataFree = nullptr;
  decltype(&pcre2_match) Match = nullptr;
  decltype(&pcre2_get_ovector_pointer) GetOvectorPointer = nullptr;
};

TPcre2 LoadPcre2() {
  constexpr const char* name = "libpcre2-16.so.0";
  TPcre2 p;
  if (OpenLibrary(name, [&](TLibrarySymbols& Bind) {
         Bind(p.Compile, "pcre2_compile_16");
         Bind(p.CodeFree, "pcre2_code_free_16");
         Bind(p.JitCompile, "pcre2_jit_compile_16");
         Bind(p.PatternInfo, "pcre2_pattern_info_16");
         Bind(p.GetErrorMessage, "pcre2_get_error_message_16");
         Bind(p.MatchDataCreate, "pcre2_match_data_create_from_pattern_16");
         Bind(p.MatchDataFree, "pcre2_match_data_free_16");
         Bind(p.Match, "pcre2_match_16");
         Bind(p.GetOvectorPointer, "pcre2_get_ovector_pointer_16");
       }))
    return p;
  throw ERegularExpressionError(u"Regular expressions need the library %s, which cannot be loaded",
                                {UTF8ToString(name)});
}

// Raises when the library cannot be loaded (and tries again at the next call).
const TPcre2& Pcre2() {
  // A local static whose initializer throws stays uninitialized, which is what allows the retry.
  // Threads racing for the first call wait for one loader.
  static const TPcre2 library = LoadPcre2();
  return library;
}

}  // namespace

// The compiled pattern, shared by the expression and every match made from it.
class TRegExPattern {
 public:
  pcre2_code* Code = nullptr;
  // Leaves out group 0, the whole match; DoMatch adds one for it.
  Integer CaptureCount = 0;
  std::vector<std::pair<String, Integer>> Names;
  ~TRegExPattern() {
    // A non-null Code means the library has already loaded, so Pcre2() cannot raise from this
    // destructor.
    if (Code) Pcre2().CodeFree(Code);
  }

  Integer IndexOfName(StringView Name) const {
    for (const auto& n : Names)
      if (n.first == Name) return n.second;
    return -1;
  }
};

namespace {

PCRE2_SPTR16 Ptr(StringView S) { return reinterpret_cast<PCRE2_SPTR16>(S.data()); }

String ErrorText(int Code) {
  PCRE2_UCHAR16 buffer[256];
  // The result is the length without the terminating zero, or negative for an unknown code or a
  // message that does not fit.
  int n = Pcre2().GetErrorMessage(Code, buffer, 256);
  if (n < 0) return u"unknown error";
  return String(reinterpret_cast<const Char*>(buffer), static_cast<size_t>(n));
}

// Scoped owner of PCRE2's result block. The offset vector lives inside it, so DoMatch must copy
// what it needs before this goes out of scope. Copying is disabled because two owners would free
// one block.
struct TMatchData {
  pcre2_match_data* Data;
  explicit TMatchData(const pcre2_code* Code) : Data(Pcre2().MatchDataCreate(Code, nullptr)) {
    if (!Data) throw EOutOfMemory(u"Out of memory");
  }
  ~TMatchData() { Pcre2().MatchDataFree(Data); }
  TMatchData(const TMatchData&) = delete;
  TMatchData& operator=(const TMatchData&) = delete;
};

}  // namespace

TRegEx::TRegEx(StringView Pattern, TRegExOptions Options) {
  // With the second flag a lone surrogate in the input matches nothing, instead of making the
  // whole match fail with an error.
  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (Options.Contains(roIgnoreCase)) flags |= PCRE2_CASELESS;
  if (Options.Contains(roMultiLine)) flags |= PCRE2_MULTILINE;
  if (Options.Contains(roSingleLine)) flags |= PCRE2_DOTALL;
  if (Options.Contains(roExtended)) flags |= PCRE2_EXTENDED;
  // Plain parentheses then only group; named ones still capture.
  if (Options.Contains(roExplicitCapture)) flags |= PCRE2_NO_AUTO_CAPTURE;
  if (Options.Contains(roUnicodeProperties)) flags |= PCRE2_UCP;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = Pcre2().Compile(Ptr(Pattern), Pattern.size(), flags, &error, &offset, nullptr);
  if (!code)
    throw ERegularExpressionError(u"Error in regular expression at offset %d: %s",
                                  {static_cast<Integer>(offset), ErrorText(error)});
  // JIT is only a speed-up: a platform without it matches through the interpreter.
  Pcre2().JitCompile(code, PCRE2_JIT_COMPLETE);
  auto pattern = std::make_shared<TRegExPattern>();
  pattern->Code = code;
  uint32_t captures = 0, nameCount = 0, entrySize = 0;
  PCRE2_SPTR16 table = nullptr;
  Pcre2().PatternInfo(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  Pcre2().PatternInfo(code, PCRE2_INFO_NAMECOUNT, &nameCount);
  Pcre2().PatternInfo(code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  Pcre2().PatternInfo(code, PCRE2_INFO_NAMETABLE, &table);
  pattern->CaptureCount = static_cast<Integer>(captures);
  // Each entry: the group number in the first unit, then the NUL-terminated name.
  for (uint32_t i = 0; i < nameCount; ++i) {
    // entrySize counts 16-bit units and fits the longest name: for day and year it is 1 + 4 + 1 =
    // 6, so the second entry starts at unit 6.
    const PCRE2_UCHAR16* entry = table + i * entrySize;
    String name(reinterpret_cast<const Char*>(entry + 1));
    pattern->Names.emplace_back(std::move(name), static_cast<Integer>(entry[0]));
  }
  // PCRE2 lists names alphabetically; ordering by number makes GetGroupNames follow the pattern,
  // and IndexOfName return the lowest group when a name is shared.
  std::sort(pattern->Names.begin(), pattern->Names.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  FPattern = std::move(pattern);
}

TMatch TRegEx::DoMatch(const std::shared_ptr<const String>& Input, Integer Offset, bool NotEmptyAtStart) const {
  TMatch result;
  if (!FPattern) throw ERegularExpressionError(u"Regular expression is not compiled");
  result.FPattern = FPattern;
  result.FInput = Input;
  const String& text = *Input;
  // An offset equal to the size is allowed, because a pattern may still match empty at the very
  // end.
  if (Offset < 0 || static_cast<size_t>(Offset) > text.size()) return result;
  TMatchData md(FPattern->Code);
  uint32_t flags = NotEmptyAtStart ? PCRE2_NOTEMPTY_ATSTART : 0;
  // The whole text goes in with an offset, rather than a substring, so that lookbehind and anchors
  // still see what precedes the offset.
  int rc =
      Pcre2().Match(FPattern->Code, Ptr(text), text.size(), static_cast<PCRE2_SIZE>(Offset), flags, md.Data, nullptr);
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return result;
  // Other negative codes, such as an exceeded match limit, are raised so that they are not
  // mistaken for "no match".
  if (rc < 0) throw ERegularExpressionError(u"Regular expression match failed: %s", {ErrorText(rc)});
  const PCRE2_SIZE* ov = Pcre2().GetOvectorPointer(md.Data);
  const Integer groups = FPattern->CaptureCount + 1;
  result.FGroups.reserve(static_cast<size_t>(groups));
  for (Integer i = 0; i < groups; ++i) {
    PCRE2_SIZE s = ov[2 * i], e = ov[2 * i + 1];
    // rc is one more than the highest group that was set, so later groups took no part. They still
    // get an empty entry, which keeps indexes equal to group numbers. The end can precede the
    // start when \K is used inside a lookahead.
    if (i >= rc || s == PCRE2_UNSET || e < s) {
      result.FGroups.emplace_back();
      continue;
    }
    // For \d+ on "ab12" the offsets are 2 and 4, giving index 3 and length 2.
    result.FGroups.emplace_back(static_cast<Integer>(s) + 1, static_cast<Integer>(e - s), text.substr(s, e - s), true);
  }
  result.FSuccess = true;
  return result;
}

bool TRegEx::IsMatch(StringView Input) const { return Match(Input).GetSuccess(); }

TMatch TRegEx::Match(StringView Input, Integer StartPos) const {
  return DoMatch(std::make_shared<const String>(Input), StartPos - 1, false);
}

TMatchCollection TRegEx::Matches(StringView Input) const {
  TMatchCollection result;
  for (TMatch m = Match(Input); m.GetSuccess(); m = m.NextMatch()) result.push_back(m);
  return result;
}

const TGroup& TMatch::GetGroup(Integer Index) const {
  if (Index < 0 || Index >= GetGroupCount()) throw ERegularExpressionError(u"Group index %d out of range", {Index});
  return FGroups[static_cast<size_t>(Index)];
}

const TGroup& TMatch::GetGroup(StringView Name) const {
  Integer index = FPattern ? FPattern->IndexOfName(Name) : -1;
  if (index < 0) throw ERegularExpressionError(u"Group \"%s\" not found", {String(Name)});
  return GetGroup(index);
}

// A group that exists but took no part in the match still counts as found; on false, Group is left
// as it was.
bool TMatch::TryGetGroup(StringView Name, TGroup& Group) const {
  Integer index = FPattern ? FPattern->IndexOfName(Name) : -1;
  if (index < 0 || index >= GetGroupCount()) return false;
  Group = FGroups[static_cast<size_t>(index)];
  return true;
}

TMatch TMatch::NextMatch() const {
  if (!FSuccess) return TMatch();
  TRegEx re;
  re.FPattern = FPattern;
  const Integer end = GetIndex() - 1 + GetLength();
  // After an empty match the same place may not match empty again, or the walk would stand still.
  return re.DoMatch(FInput, end, GetLength() == 0);
}

String TRegEx::Replace(StringView Input, const TMatchEvaluator& Evaluator, Integer Count) const {
  String result;
  Integer last = 0;  // 0-based end of the text copied so far
  Integer done = 0;
  // A negative Count replaces every match and zero none. Replacing \d in "a1b2" by # copies "a",
  // adds #, sets last to 2, then copies "b" and adds #, giving "a#b#".
  for (TMatch m = Match(Input); m.GetSuccess() && (Count < 0 || done < Count); m = m.NextMatch(), ++done) {
    const Integer start = m.GetIndex() - 1;
    result.append(Input.substr(static_cast<size_t>(last), static_cast<size_t>(start - last)));
    result += Evaluator(m);
    last = start + m.GetLength();
  }
  result.append(Input.substr(static_cast<size_t>(last)));
  return result;
}

namespace {

// "$n", "${n}", "${name}" and "$$"; anything else after "$" stays as it is.
String Expand(const TMatch& M, StringView Replacement) {
  String out;
  for (size_t i = 0; i < Replacement.size(); ++i) {
    Char c = Replacement[i];
    if (c != u'$' || i + 1 >= Replacement.size()) {
      out += c;
      continue;
    }
    Char n = Replacement[i + 1];
    if (n == u'$') {
      out += u'$';
      ++i;
    } else if (n >= u'0' && n <= u'9') {
      size_t j = i + 1;
      Integer index = 0;
      // Takes all the digits it can: "$12" is group 12, and "${1}2" is the way to write group 1
      // followed by a 2. The bound stops index from overflowing; a number beyond the last group
      // adds nothing.
      while (j < Replacement.size() && Replacement[j] >= u'0' && Replacement[j] <= u'9' && index < 100000)
        index = index * 10 + (Replacement[j++] - u'0');
      if (index < M.GetGroupCount()) out += M.GetGroup(index).GetValue();
      // The loop's own ++i then lands on the first unit after the digits.
      i = j - 1;
    } else if (n == u'{') {
      size_t close = Replacement.find(u'}', i + 2);
      // Without a closing brace the "$" is plain text, and the "{" follows as an ordinary
      // character on the next round.
      if (close == StringView::npos) {
        out += c;
        continue;
      }
      StringView key = Replacement.substr(i + 2, close - i - 2);
      // Up to five digits are a group number; anything else, the empty key included, is looked up
      // as a name and raises if there is none.
      bool digits = !key.empty() && key.size() < 6;
      Integer index = 0;
      for (Char k : key) {
        if (k < u'0' || k > u'9')
          digits = false;
        else
          index = index * 10 + (k - u'0');
      }
      if (digits) {
        if (index < M.GetGroupCount()) out += M.GetGroup(index).GetValue();
      } else {
        TGroup g;
        if (!M.TryGetGroup(key, g)) throw ERegularExpressionError(u"Group \"%s\" not found", {String(key)});
        out += g.GetValue();
      }
      i = close;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

String TRegEx::Replace(StringView Input, StringView Replacement, Integer Count) const {
  // Expansion runs once per match, so an unknown ${name} raises only when something matches.
  String replacement(Replacement);
  return Replace(
      Input, [&replacement](const TMatch& M) { return Expand(M, replacement); }, Count);
}

std::vector<String> TRegEx::Split(StringView Input) const {
  std::vector<String> result;
  Integer last = 0;
  for (TMatch m = Match(Input); m.GetSuccess(); m = m.NextMatch()) {
    const Integer start = m.GetIndex() - 1;
    // An empty match at either end would only add an empty piece. An empty pattern on "abc"
    // matches at 0, 1, 2 and 3; skipping the outer two leaves "a", "b" and "c".
    if (m.GetLength() == 0 && (start == 0 || start == static_cast<Integer>(Input.size()))) continue;
    result.emplace_back(Input.substr(static_cast<size_t>(last), static_cast<size_t>(start - last)));
    last = start + m.GetLength();
  }
  // The rest is added even when empty, so the result has at least one piece: the whole input when
  // nothing matches.
  result.emplace_back(Input.substr(static_cast<size_t>(last)));
  return result;
}

std::vector<std::pair<String, Integer>> TRegEx::GetGroupNames() const {
  return FPattern ? FPattern->Names : std::vector<std::pair<String, Integer>>();
}

// Like the other static forms, this compiles the pattern on each call; a loop is better served by
// one TRegEx object.
bool TRegEx::IsMatch(StringView Input, StringView Pattern, TRegExOptions Options) {
  return TRegEx(Pattern, Options).IsMatch(Input);
}

TMatch TRegEx::Match(StringView Input, StringView Pattern, TRegExOptions Options) {
  return TRegEx(Pattern, Options).Match(Input);
}

String TRegEx::Replace(StringView Input, StringView Pattern, StringView Replacement, TRegExOptions Options) {
  return TRegEx(Pattern, Options).Replace(Input, Replacement);
}

String TRegEx::Escape(StringView Text) {
  static constexpr StringView meta = u"\\^$.|?*+()[]{}-/#";
  String out;
  out.reserve(Text.size());
  for (Char c : Text) {
    // PCRE2 reads a backslash before a non-alphanumeric ASCII character as that character itself,
    // so escaping one that needs none is harmless: "a.b" becomes "a\.b".
    if (meta.find(c) != StringView::npos) out += u'\\';
    out += c;
  }
  return out;
}
