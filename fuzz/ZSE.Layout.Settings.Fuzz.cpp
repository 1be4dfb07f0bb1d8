// A skin window's stored layout settings (its per-skin settings file): any file loads into a
// layout of every container kind, lays out, and what it saved loads back without complaint.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "support/FuzzIni.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zse/engine/ZSE.Engine.Units.h"
#include "zse/engine/ZSE.Layout.h"

namespace {
// Both layouts are built from this fixed tree, and the input varies only the settings loaded into
// it. Long asks for at least 900 x 3000 inside a 640 x 480 layout, so the scroll view P1 has more
// content than it can show.
const char LayoutXml[] =
    "<layout><items>"
    "<item class=\"LayoutSplitView\" name=\"Split\"><properties><property name=\"Alignment\" value=\"laClient\"/>"
    "<property name=\"SplitValue\" value=\"40\"/></properties><items>"
    "<item class=\"LayoutContainer\" name=\"Side\"><properties><property name=\"Alignment\" value=\"laLeft\"/>"
    "<property name=\"SizeMinimal\" value=\"50,10\"/></properties></item>"
    "<item class=\"LayoutTabbedGroup\" name=\"Tabs\"><properties><property name=\"Alignment\" value=\"laClient\"/>"
    "</properties><items>"
    "<item class=\"LayoutContainer\" name=\"P0\"><properties><property name=\"Alignment\" value=\"laClient\"/></properties></item>"
    "<item class=\"LayoutScrollView\" name=\"P1\"><properties><property name=\"Alignment\" value=\"laClient\"/></properties>"
    "<items><item class=\"LayoutItem\" name=\"Long\"><properties><property name=\"SizeMinimal\" value=\"900,3000\"/>"
    "</properties></item></items></item>"
    "</items></item></items></item>"
    "<item class=\"LayoutDockSite\" name=\"Dock\"><properties><property name=\"Alignment\" value=\"laBottom\"/></properties></item>"
    "</items></layout>";

TZSELayout* LoadLayout(TZSESchema* Schema) {
  // sizeof counts the terminating zero of the literal, so one byte is taken off to end the XML at
  // its last tag.
  TBytesStream input(TBytes(LayoutXml, LayoutXml + sizeof(LayoutXml) - 1));
  // The document is freed on return, also when loading raises, while the layout passes to the
  // caller, who must Free it.
  std::unique_ptr<TZCLXMLDocument, void (*)(TObject*)> doc(Create<TZCLXMLDocument>(), &Free);
  doc->LoadFromStream(&input);
  TZSELayout* layout = Create<TZSELayout>(nullptr);
  layout->LoadFromXML(doc->GetNode(0), Schema);
  return layout;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(OsUnits()), InstallHeadlessBackend(THeadlessConfig::Single(96)),
                                   InitializeUnits(ZseEngineUnits()), true);
  (void)initialized;
  const std::unique_ptr<TZCLIniFile> ini = FuzzIniInput(Data, Size);
  if (!ini) return 0;
  TZSESchema schema;
  TZSELayout* layout = LoadLayout(&schema);
  // Built from the same XML but not given the input's settings, so it takes its state from the
  // saved settings alone.
  TZSELayout* again = LoadLayout(&schema);
  std::unique_ptr<TZCLIniFile> saved(TZCLIniFile::CreateInMemory());
  try {
    // The order matters on failure: if loading or laying out raises, SaveSettingsTree is not
    // reached, and the second layout then loads from a file that has had no settings written to
    // it.
    layout->LoadSettingsTree(ini.get(), u"Main.Layout");
    layout->BoundsFromSizeLimits(TRect(0, 0, 640, 480));
    layout->SaveSettingsTree(saved.get(), u"Main.Layout");
  } catch (const Exception&) {
    // A value the layout refuses raises; that is a valid outcome.
  }
  // What the layout wrote is its own: it must load back.
  again->LoadSettingsTree(saved.get(), u"Main.Layout");
  // Outside the try block: an exception here or in the load before it leaves the function and ends
  // the run as a failure.
  again->BoundsFromSizeLimits(TRect(0, 0, 640, 480));
  Free(again);
  Free(layout);
  return 0;
}
