#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ZDL.FuzzProvider.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zcl/base/ZCL.FileFormats.XML.h"

// Filters are stored as XML by presets, playlists and settings: any document loads into a filter
// or fails with a library error, every update bracket closes, and a filter that loaded saves and
// loads back to the same text form.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  TZDLFuzzProvider* provider = Create<TZDLFuzzProvider>();
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  TZDLAdvancedFilter* filter = Create<TZDLAdvancedFilter>(provider);
  TZDLAdvancedFilter* back = Create<TZDLAdvancedFilter>(provider);
  TZCLXMLDocument* saved = Create<TZCLXMLDocument>();
  try {
    TCustomMemoryStream input(Data, static_cast<NativeInt>(Size));
    doc->LoadFromStream(&input);
    bool loaded = true;
    try {
      filter->LoadFromXML(doc);
    } catch (const Exception&) {
      loaded = false;
    }
    if (filter->GetLockCount() != 0) std::abort();
    const String text = filter->ToString();
    filter->SaveToXML(saved->Add(u"filter"));
    back->LoadFromXML(saved->GetNode(0));
    if (loaded && back->ToString() != text) std::abort();
    filter->Pack();
  } catch (const Exception&) {
  }
  Free(saved);
  Free(back);
  Free(filter);
  Free(doc);
  Free(provider);
  return 0;
}
