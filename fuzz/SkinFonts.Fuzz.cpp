// libFuzzer target for fonts added to a skin from outside files: whatever the bytes, the font is
// added with a family name (its own or the file's) or fails with an error, never a crash.

#include <cstddef>
#include <cstdint>

#include "rtl/RTL.Streams.h"
#include "zse/engine/ZSE.Skins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TZSESkinFonts* fonts = Create<TZSESkinFonts>();
  fonts->SetKeepData(true);
  TMemoryStream* stream = Create<TMemoryStream>();
  try {
    if (Size > 0) stream->WriteBuffer(Data, static_cast<Integer>(Size));
    stream->SetPosition(0);
    IZSESkinFont* font = fonts->Add(stream, u"fuzzed.ttf");
    String family = font ? font->GetName() : String();
    (void)family;
    TZSESkinFonts* copy = Create<TZSESkinFonts>();
    copy->Assign(fonts);
    Free(copy);
  } catch (const Exception&) {
  }
  Free(stream);
  Free(fonts);
  return 0;
}
