// Chapter comments of Ogg files: lines "NAME=VALUE" become the comment tag's custom fields, the
// chapters read from them number no more than the fields, and saving and reading them again
// gives no more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtl/RTL.Units.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZTL.Ogg.Chapters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool initialized = (InitializeUnits(RtlUnits()), true);
  (void)initialized;
  TZBLFileInfo info;
  TZBLStreamInfo stream;
  stream.Duration = 3600000;
  info.SetStreamInfo(stream);
  std::string_view text(reinterpret_cast<const char*>(Data), Size);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos)
      info.GetCustomFields()->Add(AnsiString(line.substr(0, eq)), AnsiString(line.substr(eq + 1)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  TZBLChapters chapters;
  TZBLOggChapters::LoadChapters(&chapters, &info);
  if (chapters.GetCount() > info.GetCustomFields()->GetCount()) std::abort();
  TZBLOggChapters::SaveChapters(&info, &chapters);
  TZBLChapters again;
  TZBLOggChapters::LoadChapters(&again, &info);
  if (again.GetCount() > chapters.GetCount()) std::abort();
  return 0;
}
