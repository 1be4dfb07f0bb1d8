#include <cstddef>
#include <cstdint>

#include "support/HighlighterFuzz.h"
#include "zephse/dialogs/widgets/ZEPHSE.Widgets.HelpCodeHighlighter.h"

// Skin text as the text-field editor shows it, line by line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TSynHelperHighlighter* hl = Create<TSynHelperHighlighter>(nullptr);
  CheckHighlighterTokens(hl, Data, Size, htkParamLink, [] {});
  Free(hl);
  return 0;
}
