// libFuzzer target for the skin-image reader ("ZCLIMG32" chunks, the older records and plain
// pictures) and, with DEPS zcl_ui, the NEXT-separated image sets. Every input either loads into
// a consistent image that saves and reads back, or raises an Exception; nothing else. A packed
// image's pixel digest is that of its pixels once unpacked. Read in place from memory or through
// a stream that is not in memory, an image reads the same and leaves the stream at the same place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "support/PassThroughStream.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/graphics/ZCL.Graphics.Units.h"
#ifdef ZEPHSE_FUZZ_IMAGE_SET
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#endif

namespace {
void Exercise(TZCLSkinImage& Image) {
  // The digest of packed pixels, read from the packed bytes, is the digest of what they unpack to.
  bool digested = false;
  Cardinal digest = 0;
  try {
    digest = Image.GetPixelDigest();
    digested = true;
  } catch (const Exception&) {
  }
  try {
    Image.CheckUnpacked();
  } catch (const Exception&) {
  }
  if (digested && Image.HasPixels() && Image.GetPixelDigest() != digest) std::abort();
  Image.CheckFramesInfo();
  if (Image.GetFrameCount() < 1) std::abort();
  TZCLPixel32 pixel{};
  Image.GetPixel(0, 0, pixel);
  TBytesStream out;
  Image.SaveToStream(out);
  out.SetPosition(0);
  TZCLSkinImage back;
  back.LoadFromStream(out);
  if (back.GetWidth() != Image.GetWidth() || back.GetHeight() != Image.GetHeight()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = [] {
    InitializeUnits(ZclGraphicsUnits());
    return true;
  }();
  (void)initialized;
#ifdef ZEPHSE_FUZZ_IMAGE_SET
  try {
    TCustomMemoryStream stream(Data, NativeInt(Size));
    TZCLSkinImageSet set;
    set.LoadFromStream(stream);
    if (set.GetCount() < 1) std::abort();
    for (Integer i = 0; i < set.GetCount(); ++i) {
      const Integer dpi = set.GetItem(i)->GetDPI();
      if (dpi < ZCLSkinImageSetMinDPI || dpi > ZCLSkinImageSetMaxDPI) std::abort();
      Exercise(*set.GetItem(i));
    }
  } catch (const Exception&) {
  }
#else
  // Chunked files are read twice; plain pictures are the codecs' (their own targets).
  const bool chunked = Size >= 8 && std::memcmp(Data, "ZCLIMG32", 8) == 0;
  String errors[2];
  Int64 positions[2] = {};
  TBytesStream saved[2];
  for (const bool inMemory : {true, false}) {
    if (!inMemory && !chunked) break;
    TCustomMemoryStream memory(Data, NativeInt(Size));
    TPassThroughStream other(&memory);
    TZCLSkinImage image;
    bool loaded = false;
    try {
      image.LoadFromStream(inMemory ? static_cast<TStream&>(memory) : other);
      loaded = true;
      image.SaveToStream(saved[inMemory]);
    } catch (const Exception& E) {
      errors[inMemory] = E.GetMessage();
    }
    positions[inMemory] = memory.GetPosition();
    if (inMemory && loaded) {
      try {
        Exercise(image);
      } catch (const Exception&) {
      }
    }
  }
  if (chunked && (errors[0] != errors[1] || positions[0] != positions[1] || saved[0].GetSize() != saved[1].GetSize() ||
                  (saved[0].GetSize() > 0 &&
                   std::memcmp(saved[0].GetMemory(), saved[1].GetMemory(), size_t(saved[0].GetSize())) != 0)))
    std::abort();
#endif
  return 0;
}
