#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/RTL.Strings.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.HelpCodeHighlighter.h"

// Skin text as the text-field editor shows it, line by line: every character of a line lies in
// exactly one token, tokens follow each other without gaps and none reaches past the line's end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TSynHelperHighlighter* hl = Create<TSynHelperHighlighter>(nullptr);
  size_t from = 0;
  Integer index = 0;
  for (;;) {
    const size_t end = text.find(u'\n', from);
    const String line = text.substr(from, end == String::npos ? String::npos : end - from);
    const Integer length = static_cast<Integer>(line.size());
    hl->SetLine(line, index++);
    Integer expected = 0;
    while (!hl->GetEol()) {
      const Integer pos = hl->GetTokenPos(), len = hl->GetTokenLen();
      if (pos != expected || len <= 0 || pos + len > length) std::abort();
      if (hl->GetTokenAttribute() == nullptr || hl->GetTokenKind() > htkParamLink) std::abort();
      expected = pos + len;
      hl->Next();
    }
    if (expected != length) std::abort();
    if (end == String::npos) break;
    from = end + 1;
  }
  Free(hl);
  return 0;
}
