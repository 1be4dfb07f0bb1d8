// A clipboard block pasted onto a layout item inside a skin form: any bytes either apply or
// answer false; a block that lies about its counts or sizes applies nothing.

#include <cstddef>
#include <cstdint>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Forms.h"
#include "zephse/project/ZEPHSE.Clipboard.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(OsUnits());
    InstallHeadlessBackend(THeadlessConfig::Single(96));
    InitializeUnits(ZseEngineUnits());
    return true;
  }();
  (void)initialized;
  TZSEForm* form = TCustomForm::CreateNew<TZSEForm>(nullptr);
  form->SetName(u"Main");
  SkinManager()->RegisterForm(form);
  auto* target = Create<TZSELayoutItem>();
  target->SetName(u"Target");
  target->SetParent(form->GetLayout());
  TBytesStream input(TBytes(Data, Data + Size));
  try {
    TZEPHSEClipboard::Import(target, &input);
  } catch (const Exception&) {
    // A description the engine cannot load raises its own error.
  }
  SkinManager()->UnregisterForm(form);
  Free(form);
  return 0;
}
