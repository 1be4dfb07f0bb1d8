#pragma once
// Vorbis comment blocks and picture blocks assembled byte by byte, as FLAC, Ogg Vorbis and Opus
// carry them, for the tests of the Vorbis comments and of those containers.

#include <string>
#include <vector>

#include "rtl/RTL.Types.h"

namespace vorbistest {

inline void LE32(std::string& S, Cardinal V) {
  for (int i = 0; i < 4; ++i) S += static_cast<char>((V >> (8 * i)) & 0xFF);
}

inline void BE32(std::string& S, Cardinal V) {
  for (int i = 3; i >= 0; --i) S += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// Vendor, count, then each comment with its length.
inline std::string CommentBlock(const std::string& Vendor, const std::vector<std::string>& Comments) {
  std::string s;
  LE32(s, static_cast<Cardinal>(Vendor.size()));
  s += Vendor;
  LE32(s, static_cast<Cardinal>(Comments.size()));
  for (const std::string& c : Comments) {
    LE32(s, static_cast<Cardinal>(c.size()));
    s += c;
  }
  return s;
}

// A picture block of the type, "image/jpeg", no description or dimensions, then the data.
inline std::string PictureBlock(Cardinal Type, const std::string& Data) {
  std::string s;
  BE32(s, Type);
  BE32(s, 10);
  s += "image/jpeg";
  BE32(s, 0);
  for (int i = 0; i < 4; ++i) BE32(s, 0);
  BE32(s, static_cast<Cardinal>(Data.size()));
  return s + Data;
}

}  // namespace vorbistest
