#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/RTL.ZLib.h"

// Any bytes: the one-shot inflater and the decompression stream either both give the same bytes
// or both raise EZDecompressionError; nothing else escapes, nothing hangs. The one-pass inflate of
// a known size, where it takes the data, gives the bytes zlib gives.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TBytes oneShot;
  bool oneShotFailed = false;
  try {
    oneShot = ZDecompress(Data, Size);
  } catch (const EZDecompressionError&) {
    oneShotFailed = true;
  }

  TBytes streamed;
  bool streamFailed = false;
  TCustomMemoryStream source(Data, static_cast<NativeInt>(Size));
  TZDecompressionStream reader(&source);
  try {
    Byte buffer[4096];
    while (Integer n = reader.Read(buffer, sizeof(buffer))) streamed.insert(streamed.end(), buffer, buffer + n);
  } catch (const EZDecompressionError&) {
    streamFailed = true;
  }
  if (oneShotFailed != streamFailed) std::abort();
  if (!oneShotFailed && oneShot != streamed) std::abort();
  if (!oneShotFailed && ZDecompress(ZCompress(oneShot, zcFastest)) != oneShot) std::abort();
  if (!oneShotFailed) {
    TBytes exact(oneShot.size() + 1);
    // Room for one more byte than zlib gave, then exactly what it gave.
    if (ZInflateExact(Data, Size, exact.data(), exact.size())) std::abort();
    exact.pop_back();
    if (ZInflateExact(Data, Size, exact.data(), exact.size()) && exact != oneShot) std::abort();
  }
  return 0;
}
