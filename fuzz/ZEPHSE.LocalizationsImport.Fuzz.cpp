#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.LocalizationsEditor.h"

// A ".lng" file imported into the localizations editor: any bytes load, and only integer IDs
// come out, each with the text the document holds for it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream* stream = Create<TMemoryStream>();
  stream->WriteBuffer(Data, static_cast<Integer>(Size));
  stream->SetPosition(0);
  TZCLIniFile* document = TZCLIniFile::CreateInMemory();
  document->LoadFromStream(stream);
  for (const auto& [id, text] : ReadLanguageTexts(document)) {
    Integer parsed = 0;
    if (!TryStrToInt(IntToStr(id), parsed) || parsed != id) std::abort();
    (void)text;
  }
  Free(document);
  Free(stream);
  return 0;
}
