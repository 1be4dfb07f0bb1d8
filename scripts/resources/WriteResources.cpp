// zephse-write-resources <folder>: writes the drawn resources into folder (resources/RCDATA after
// a change of a drawing; the tests check that the embedded ones are what this writes).
#include <cstdio>
#include <exception>

#include "ResourceWriters.h"
#include "os/OS.Units.h"
#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Units.h"
#include "vcl/VCL.Units.h"
#include "zcl/base/ZCL.Base.Units.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#include "zcl/ui/ZCL.UI.Units.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Units.h"
#include "zeph/core/ZEPH.Core.Units.h"

// Starts the units layer by layer, runs the three writers in turn on the one folder argument, then
// finalises the units. The first writer to throw ends the sequence, so the later ones do not run.
// The exit code is 0 on success, 1 after a caught exception and 2 for a wrong argument count.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zephse-write-resources <folder>\n");
    return 2;
  }
  int result = 0;
  InitializeUnits(RtlUnits());
  InitializeUnits(OsUnits());
  // Goes in before the component library's units, which create hidden windows as they start and
  // need a backend by then.
  InstallHeadlessBackend(THeadlessConfig::Single(96));
  InitializeUnits(VclUnits());
  InitializeUnits(ZclBaseUnits());
  InitializeUnits(ZclGraphicsUnits());
  InitializeUnits(ZclUiUnits());
  InitializeUnits(ZclControlsUnits());
  InitializeUnits(ZephCoreUnits());
  try {
    const String folder = UTF8ToString(argv[1]);
    WriteBrandBoxImages(folder);
    WriteDialogsDataForm(folder);
    WriteDefaultSkinGlyphs(folder);
  } catch (const Exception& e) {
    std::fprintf(stderr, "zephse-write-resources: %s\n", StringToUTF8(e.GetMessage()).c_str());
    result = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zephse-write-resources: %s\n", e.what());
    result = 1;
  }
  FinalizeUnits();
  return result;
}
