// libFuzzer target for the script literal table of find usages. An odd first byte makes the rest
// the texts of "string" items (one per line) of a program's XML; an even one a script source,
// compiled to its program first. Every input builds a table or raises an exception of the
// run-time library, and every key of the table is a non-empty identifier.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.Classes.h"
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"
#include "zse/script/ZSE.Script.Skin.h"
#include "zse/script/ZSE.Script.Units.h"
#include "zse/script/ZSE.Script.XML.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZseScriptUnits());
    return true;
  }();
  (void)initialized;
  if (Size == 0 || Size > 4096) return 0;
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
  TFindUsagesScriptCache::TTable table;
  try {
    if (Data[0] & 1) {
      TzsXMLDocument document;
      size_t start = 0;
      while (start <= text.size()) {
        const size_t end = std::min(text.find(u'\n', start), text.size());
        TzsXMLItem* item = document.GetRoot()->Add();
        item->SetName(u"string");
        item->SetText(text.substr(start, end - start));
        start = end + 1;
      }
      TFindUsagesScriptCache::Build(document.GetRoot(), table);
    } else {
      TComponent owner(nullptr);
      TZSEScript* script = Create<TZSEScript>(&owner);
      script->SetText(text);
      TzsXMLDocument* program = script->GetILCode();
      TFindUsagesScriptCache::Build(program->GetRoot(), table);
      Free(program);
      Free(script);
    }
  } catch (const Exception&) {
  }
  for (const auto& entry : table)
    if (entry.first.empty() || !IsValidIdentifier(entry.first, false, true)) std::abort();
  return 0;
}
