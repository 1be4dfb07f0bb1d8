// What the desktop hands the SDL backend, as UTF-8 bytes: the clipboard's text and the names of a
// file drop (split at NUL bytes; the first part is the text). The text keeps its lines both ways,
// and every dropped name reaches the drop target through the file-drop block unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/OS.Clipboard.h"
#include "os/backends/sdl/OS.Sdl.Mapping.h"
#include "rtl/RTL.Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < Size; ++i) {
    if (Data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(Data[i]);
  }
  const String text = UTF8ToString(parts[0]);
  const String process = SdlMapping::TextFromDesktop(text);
  if (SdlMapping::TextToDesktop(process) != SdlMapping::TextToDesktop(text)) std::abort();

  std::vector<String> files;
  for (size_t i = 1; i < parts.size(); ++i)
    if (!parts[i].empty()) files.push_back(UTF8ToString(parts[i]));
  HGLOBAL block = CreateFileDropBlock(files);
  const std::vector<String> dropped = ReadFileDropBlock(block);
  GlobalFree(block);
  if (dropped != files) std::abort();
  return 0;
}
