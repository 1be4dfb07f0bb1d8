/*
 * Runs one of ten package readers over the input, first for the details alone and then for the
 * whole skin. If the skin loads, the data of its files is copied out and measured against the size
 * each container reports, and the skin then goes through the version upgrade. Library exceptions
 * from the readers and the upgrade are accepted outcomes, but a size mismatch traps.
 */
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zse/engine/ZSE.Skins.h"
#include "zse/formats/ZSE.Formats.Legacy.Packages.h"
#include "zse/formats/ZSE.Formats.Legacy.Units.h"

// The first byte picks the package reader; the rest is the package after its identity. A skin
// that loads is then converted as far as the older generations' converters take it.
namespace {
// Lets unique_ptr release objects made by Create through Free, including on the early return after
// a failed load.
struct TFreeObject {
  void operator()(TObject* Obj) const { Free(Obj); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeObject>;

TZSESkinFormatClass Reader(Byte Selector) {
  const TZSESkinFormatClass readers[] = {
      TZSESkinFormatZCS4::StaticClass(),    TZSESkinFormatZCS3v6::StaticClass(),  TZSESkinFormatZCS3v5::StaticClass(),
      TZSESkinFormatZCS3v2::StaticClass(),  TZSESkinFormatZCSPv33::StaticClass(), TZSESkinFormatZCSPv30::StaticClass(),
      TZSESkinFormatZCSPv3::StaticClass(),  TZSESkinFormatZCSPv2::StaticClass(),  TZSESkinFormatZCS3v1::StaticClass(),
      TZSESkinFormatZCSPv32::StaticClass(),
  };
  // Selector 23 gives index 3, the ZCS3v2 reader. Adding or reordering entries changes which
  // reader a stored input reaches.
  return readers[Selector % (sizeof(readers) / sizeof(readers[0]))];
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(ZseFormatsLegacyUnits()), true);
  (void)initialized;
  if (Size == 0) return 0;
  const TZSESkinFormatClass reader = Reader(Data[0]);
  TOwned<TMemoryStream> input(Create<TMemoryStream>());
  if (Size > 1) input->WriteBuffer(Data + 1, static_cast<Integer>(Size - 1));

  TOwned<TZSESkinDetails> details(Create<TZSESkinDetails>());
  // A failure here does not end the run: the full load is tried whether or not the details could
  // be read.
  try {
    input->SetPosition(0);
    reader->LoadDetails(input.get(), details.get());
  } catch (const Exception&) {
  }
  // Declared after the input stream, so it is destroyed before the stream it was read from.
  TOwned<TZSESkin> skin(Create<TZSESkin>());
  try {
    // The details pass may have moved the position, and both passes must start at the same byte.
    input->SetPosition(0);
    reader->Load(input.get(), skin.get(), nullptr);
  } catch (const Exception&) {
    return 0;
  }
  // Every file's window must be readable as far as its size says.
  TZSESkinFiles* files = skin->GetFiles();
  for (Integer i = 0; i < files->GetCount(); ++i) {
    const IPtr<IZCLStreamContainer> data = files->GetItem(i)->GetData();
    if (!data) continue;
    TStream* stream = data->LockStream();
    TOwned<TMemoryStream> copy(Create<TMemoryStream>());
    // A count of 0 asks for the whole stream, which the size comparison below relies on. The copy
    // is finished before the stream is unlocked.
    copy->CopyFrom(stream, 0);
    data->UnlockStream();
    if (copy->GetSize() != data->GetSize()) __builtin_trap();
  }
  try {
    TZSESkinManager::UpgradeVersion(350, skin.get());
  } catch (const Exception&) {
  }
  return 0;
}
