#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Units.h"
#include "zeph/musiclibrary/ZBL.SubTitles.h"

// A lyrics or subtitle file read through a stream, with a byte-order mark when the first byte is
// odd: the reader never raises, every part lies in the container's order, and what it read
// writes out behind a mark and reads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  if (Size == 0) return 0;
  static const TZBLSubTitlesFormatClass formats[] = {TZBLSubTitlesFormatLRC::Class(), TZBLSubTitlesFormatSRT::Class(),
                                                     TZBLSubTitlesFormatTXT::Class()};
  const TZBLSubTitlesFormatClass format = formats[ZEPHSE_FUZZ_FORMAT];
  TBytesStream input;
  if (Data[0] & 1) input.WriteBuffer("\xEF\xBB\xBF", 3);
  input.WriteBuffer(Data + 1, static_cast<Integer>(Size - 1));
  input.SetPosition(0);
  TZBLSubTitles subTitles;
  subTitles.LoadFromStream(&input, format);
  for (Integer i = 1; i < subTitles.Count(); ++i)
    if (subTitles.Parts(i - 1)->Start > subTitles.Parts(i)->Start) std::abort();
  for (Integer i = 0; i < subTitles.Count(); ++i) {
    const Integer found = subTitles.FindIndex(subTitles.Parts(i)->Start);
    if (found >= subTitles.Count()) std::abort();
  }
  TBytesStream output;
  subTitles.SaveToStream(&output, format);
  const TBytes& bytes = output.GetBytes();
  if (output.GetSize() < 3 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF) std::abort();
  output.SetPosition(0);
  TZBLSubTitles back;
  back.LoadFromStream(&output, format);
  return 0;
}
