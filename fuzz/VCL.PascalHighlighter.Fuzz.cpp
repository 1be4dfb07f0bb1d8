#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/HighlighterFuzz.h"
#include "vcl/VCL.PascalHighlighter.h"

// Script text as the editor shows it, line by line with the range carried over; the range stays
// one the highlighter knows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TPascalHighlighter* hl = Create<TPascalHighlighter>(nullptr);
  CheckHighlighterTokens(hl, Data, Size, ptkUnknown, [hl] {
    const Integer range = hl->GetRange();
    if (range != TPascalHighlighter::rsNone && range != TPascalHighlighter::rsBraceComment &&
        range != TPascalHighlighter::rsParenComment)
      std::abort();
  });
  Free(hl);
  return 0;
}
