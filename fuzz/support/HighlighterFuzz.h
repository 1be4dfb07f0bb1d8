#pragma once
// What every highlighter owes the source editor, checked over any text line by line: every
// character of a line lies in exactly one token, tokens follow each other without gaps, none
// reaches past the line's end, and each has an attribute and a kind up to MaxKind. LineEnd runs
// after each line (for the state carried to the next one).

#include <cstdlib>

#include "rtl/RTL.Strings.h"
#include "vcl/VCL.SourceHighlighter.h"

template <class TLineEnd>
void CheckHighlighterTokens(TSourceHighlighter* Highlighter, const uint8_t* Data, size_t Size, Integer MaxKind,
                            TLineEnd&& LineEnd) {
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  size_t from = 0;
  Integer index = 0;
  for (;;) {
    const size_t end = text.find(u'\n', from);
    const String line = text.substr(from, end == String::npos ? String::npos : end - from);
    const Integer length = static_cast<Integer>(line.size());
    Highlighter->SetLine(line, index++);
    Integer expected = 0;
    while (!Highlighter->GetEol()) {
      const Integer pos = Highlighter->GetTokenPos(), len = Highlighter->GetTokenLen();
      if (pos != expected || len <= 0 || pos + len > length) std::abort();
      if (Highlighter->GetTokenAttribute() == nullptr || Highlighter->GetTokenKind() > MaxKind) std::abort();
      expected = pos + len;
      Highlighter->Next();
    }
    if (expected != length) std::abort();
    LineEnd();
    if (end == String::npos) break;
    from = end + 1;
  }
}
