#pragma once
// Small FLAC files assembled block by block for the tests of the FLAC container.

#include <string>

#include "rtl/RTL.Types.h"
#include "zeph/media/ZTL.Tags.VorbisComments.TestFiles.h"

namespace flactest {

inline std::string Header(Byte Type, size_t Length, bool Last) {
  std::string h;
  h += static_cast<char>((Last ? 0x80 : 0) | Type);
  h += static_cast<char>(Length >> 16);
  h += static_cast<char>(Length >> 8);
  h += static_cast<char>(Length);
  return h;
}

inline std::string Block(Byte Type, const std::string& Body, bool Last = false) {
  return Header(Type, Body.size(), Last) + Body;
}

// 44,100 Hz, 2 channels, 16 bits, 441,000 samples.
inline std::string StreamInfo() {
  std::string b(34, '\0');
  b[10] = static_cast<char>(44100 >> 12);
  b[11] = static_cast<char>((44100 >> 4) & 0xFF);
  b[12] = static_cast<char>(((44100 & 15) << 4) | (1 << 1) | 0);  // channels - 1 = 1, bps - 1 = 15
  b[13] = static_cast<char>(0xF0);
  const Cardinal samples = 441000;
  b[14] = static_cast<char>(samples >> 24);
  b[15] = static_cast<char>(samples >> 16);
  b[16] = static_cast<char>(samples >> 8);
  b[17] = static_cast<char>(samples);
  return b;
}

// A comment block of the vendor "vendor".
inline std::string Comments(const std::vector<std::string>& List) { return vorbistest::CommentBlock("vendor", List); }

using vorbistest::PictureBlock;

}  // namespace flactest
