#pragma once
// Small Ogg streams assembled page by page, with the Vorbis and Opus headers, for the tests of
// the Ogg containers.

#include <memory>
#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "zeph/media/ZTL.Ogg.Pages.h"
#include "zeph/media/ZTL.Tags.VorbisComments.TestFiles.h"

namespace oggtest {

using vorbistest::LE32;

// A page with a fresh checksum, of the lacing values given.
inline std::string Page(Cardinal Serial, Cardinal Sequence, Byte Type, Int64 Granule, const std::string& Lacing,
                        const std::string& Body) {
  std::string h = "OggS";
  h += '\0';
  h += static_cast<char>(Type);
  for (int i = 0; i < 8; ++i) h += static_cast<char>(static_cast<UInt64>(Granule) >> (8 * i));
  LE32(h, Serial);
  LE32(h, Sequence);
  LE32(h, 0);
  h += static_cast<char>(Lacing.size());
  TMemoryStream m;
  const std::string raw = h + Lacing + Body;
  m.WriteBuffer(raw.data(), static_cast<Int64>(raw.size()));
  m.SetPosition(0);
  TZBLOggPage page;
  page.ReadPageHeader(&m);
  page.ReadBody(&m);
  std::unique_ptr<TMemoryStream> built = page.BuildPage();
  return std::string(static_cast<const char*>(built->GetMemory()), static_cast<size_t>(built->GetSize()));
}

// A page whose body is one packet part (Ends closes it).
inline std::string Page(Cardinal Serial, Cardinal Sequence, Byte Type, Int64 Granule, const std::string& Body,
                        bool Ends = true) {
  std::string lacing(Body.size() / 255, '\xFF');
  if (Ends || Body.size() % 255) lacing += static_cast<char>(Body.size() % 255);
  return Page(Serial, Sequence, Type, Granule, lacing, Body);
}

// Two channels at 44,100 Hz.
inline std::string OpusHead(SmallInt Gain, Word PreSkip = 0) {
  std::string p = "OpusHead";
  p += '\x01';
  p += '\x02';
  p += static_cast<char>(PreSkip & 0xFF);
  p += static_cast<char>(PreSkip >> 8);
  LE32(p, 44100);
  p += static_cast<char>(Gain & 0xFF);
  p += static_cast<char>(static_cast<Word>(Gain) >> 8);
  p += '\0';
  return p;
}

inline std::string OpusTags(const std::vector<std::string>& Comments) {
  return "OpusTags" + vorbistest::CommentBlock("encoder", Comments);
}

inline constexpr Cardinal OpusSerial = 0x1234;

// Head, tags and two audio pages of 240,000 samples each.
inline std::string OpusFile(SmallInt Gain, const std::vector<std::string>& Comments, Word PreSkip = 0) {
  return Page(OpusSerial, 0, OggPageFirst, 0, OpusHead(Gain, PreSkip)) + Page(OpusSerial, 1, 0, 0, OpusTags(Comments)) +
         Page(OpusSerial, 2, 0, 240000, std::string(300, 'a')) +
         Page(OpusSerial, 3, OggPageLast, 480000 + PreSkip, std::string(200, 'b'));
}

// Two channels at 44,100 Hz.
inline std::string VorbisIdentification() {
  std::string p("\x01vorbis", 7);
  LE32(p, 0);
  p += '\x02';
  LE32(p, 44100);
  p += std::string(12, '\0');
  p += "\xB8\x01";
  return p;
}

inline std::string VorbisCommentPacket(const std::vector<std::string>& Comments) {
  return std::string("\x03vorbis", 7) + vorbistest::CommentBlock("Xiph test vendor", Comments) + '\x01';
}

inline std::string VorbisSetup(size_t Size) {
  std::string p("\x05vorbis", 7);
  for (size_t i = 7; i < Size; ++i) p += static_cast<char>(i * 13);
  return p;
}

}  // namespace oggtest
