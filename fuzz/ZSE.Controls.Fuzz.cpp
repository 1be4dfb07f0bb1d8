#include <cstddef>
#include <cstdint>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zse/controls/ZSE.Controls.Units.h"
#include "zse/controls/ZSE.Controls.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Layout.Containers.h"

namespace {
// A plain control the documents can name as "class".
class TZSEFuzzControl : public TZSEControl {
  ZCL_CLASS(TZSEFuzzControl, TZSEControl)
 public:
  using TZSEControl::TZSEControl;
};
}  // namespace

// A container's "controls" node: it loads or fails with an exception, the controls are placed and
// painted, and what loaded saves and loads back to as many controls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized =
      (InitializeUnits(OsUnits()), InstallHeadlessBackend(THeadlessConfig::Single(96)),
       InitializeUnits(ZseControlsUnits()), RegisterClass(TZSEFuzzControl::StaticClass()), true);
  (void)initialized;
  TBytesStream input(TBytes(Data, Data + Size));
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZCLXMLDocument* saved = Create<TZCLXMLDocument>();
  TZSELayoutContainer* container = Create<TZSELayoutContainer>();
  TZSELayoutContainer* back = Create<TZSELayoutContainer>();
  TZSERenderBuffer* buffer = TZSERenderBuffer::New(64, 48);
  TZSESchema schema;
  try {
    doc->LoadFromStream(&input);
    if (!doc->HasLoadError() && doc->GetCount() > 0) {
      container->SetVisible(true);
      container->SetBounds(TRect(0, 0, 64, 48));
      container->LoadControls(doc->GetNode(0), &schema);
      container->DrawContent(buffer, 1);
      container->SetBounds(TRect(-5, 3, 20000, 9));
      TZCLXMLNode* node = saved->Add(u"container");
      container->SaveControls(node, &schema);
      back->LoadControls(node, &schema);
      if (back->GetControls().size() != container->GetControls().size()) __builtin_trap();
    }
  } catch (const Exception&) {
    // Bad property values and names raise; that is a valid outcome.
  }
  Free(buffer);
  Free(back);
  Free(container);
  Free(saved);
  Free(doc);
  return 0;
}
