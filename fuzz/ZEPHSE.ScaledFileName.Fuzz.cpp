// File names of exported image sets ("<base>@<scale>x<ext>"): any text parses or not without
// harm, a parsed scale gives a DPI above 0, and the name built for that DPI parses back to the
// same base and DPI.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zephse/dialogs/ZEPHSE.Dialogs.TextureEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  String name;
  for (size_t i = 0; i + 1 < Size; i += 2) name.push_back(Char(Data[i] | (Data[i + 1] << 8)));
  String base;
  Integer dpi = 0;
  if (!ParseScaledFileName(name, base, dpi)) return 0;
  if (dpi <= 0) std::abort();
  String again;
  Integer dpiAgain = 0;
  if (!ParseScaledFileName(BuildScaledFileName(name, dpi), again, dpiAgain)) std::abort();
  if (again != base || dpiAgain != dpi) std::abort();
  return 0;
}
