// Build tool: writes the binary form of a component stream kept in the tree in its text form.
//   zephse_object_binary <input.txt> <output.bin>
// Embedded resources are read in their binary form, so that a start does not parse their text;
// the conversion is the run-time library's own, so both forms load alike.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Streaming.Text.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"

// The tool is built from the run-time library's sources alone: it embeds no resources.
const TEmbeddedResource* EmbeddedResourceTable(size_t& Count) {
  static const TEmbeddedResource none[] = {{nullptr, nullptr, nullptr, 0u}};
  Count = 0;
  return none;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zephse_object_binary <input.txt> <output.bin>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string bytes;
  try {
    TMemoryStream input;
    input.WriteBuffer(text.data(), Integer(text.size()));
    input.SetPosition(0);
    TMemoryStream output;
    ObjectTextToBinary(&input, &output);
    bytes.assign(static_cast<const char*>(output.GetMemory()), size_t(output.GetSize()));
  } catch (const Exception& e) {
    std::cerr << argv[1] << ": " << StringToUTF8(e.GetMessage()) << "\n";
    return 1;
  }
  // Rewrite only on change, so that an unchanged resource is not embedded again.
  std::ifstream old(argv[2], std::ios::binary);
  const std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (old && previous == bytes) return 0;
  old.close();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return out ? 0 : 1;
}
