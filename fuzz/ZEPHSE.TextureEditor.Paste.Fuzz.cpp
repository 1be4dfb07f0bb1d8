// Clipboard bytes pasted as an image into the texture editor: the first byte chooses the
// clipboard format (PNG or bitmap), the rest is the block. The paste either raises the image's
// error and leaves the image as it was, or gives a whole image; it never crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "os/OS.Clipboard.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Clipbrd.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.Adapters.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Units.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // One editor serves every input: making its form costs far more than a paste.
  static TZEPHSETextureEditorForm* const form = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZephseDialogsUnits());
    auto* editor = TCustomForm::CreateNew<TZEPHSETextureEditorForm>(nullptr);
    editor->Initialize(TZEPHSETextureEditorValueAdapters::Create(Create<TZCLSkinImageSet>()));
    return editor;
  }();
  if (Size == 0) return 0;
  const Word format = (Data[0] & 1) ? Word(CF_BITMAP) : TZCLImageTools::PngClipboardFormat();
  Clipboard()->Open();
  Clipboard()->Clear();
  Clipboard()->SetBuffer(format, Data + 1, Size - 1);
  Clipboard()->Close();

  // Each input pastes into an empty image, as into a new editor.
  TZCLSkinImage* image = form->CurrentImage();
  if (!image) std::abort();
  if (!image->Empty()) image->Clear();
  bool raised = false;
  try {
    form->acPaste->Execute();
  } catch (const Exception&) {
    raised = true;
  }
  image = form->CurrentImage();
  if (!image) std::abort();
  if (raised && !image->Empty()) std::abort();
  if (!image->Empty()) {
    TZCLPixel32 pixel;
    if (!image->GetPixel(image->GetWidth() - 1, image->GetHeight() - 1, pixel)) std::abort();
  }
  return 0;
}
