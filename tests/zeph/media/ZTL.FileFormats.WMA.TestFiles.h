/*
 * Composes binary strings from the inside out: the number and text encoders feed the attribute and
 * record builders, their results are wrapped into objects that carry their own size, and AsfFile
 * puts the header in front and the audio behind. Lengths are computed from the parts, so a test
 * that wants damage patches the finished bytes or hands in a malformed part.
 */
#pragma once
// Small ASF files assembled object by object for the tests of the WMA container.

#include <string>
#include <vector>

namespace asftest {

// Little-endian, lowest byte first: LE(0x161, 2) gives 61 01. Higher bits that do not fit are
// dropped silently, and Bytes must not exceed 8, the width of V.
inline std::string LE(unsigned long long V, int Bytes) {
  std::string s;
  for (int i = 0; i < Bytes; ++i) s += static_cast<char>((V >> (8 * i)) & 0xFF);
  return s;
}

// The explicit length of 16 matters: several of these GUIDs contain zero bytes, at which a plain C
// string would end.
inline const std::string GuidHeader("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
inline const std::string GuidFile("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
inline const std::string GuidStream("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
inline const std::string GuidContent("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
inline const std::string GuidExtended("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
inline const std::string GuidExtension("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);
inline const std::string GuidLibrary("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54", 16);
inline const std::string GuidPadding("\x74\xD4\x06\x18\xDF\xCA\x09\x45\xA4\xBA\x9A\xAB\xCB\x96\xAA\xE8", 16);
inline const std::string GuidAudio("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);

// The size counts the object's own 24 bytes too, 16 for the GUID and 8 for the size field.
inline std::string Object(const std::string& Guid, const std::string& Body) {
  return Guid + LE(24 + Body.size(), 8) + Body;
}

// UTF-16 with a two-byte terminator, for ASCII input only. The terminator counts in lengths taken
// from the result: W("Album") has 12 bytes.
inline std::string W(const std::string& Ascii) {
  std::string s;
  for (char c : Ascii) s += std::string(1, c) + '\0';
  return s + std::string(2, '\0');
}

// The value length has 16 bits, so a value may have at most 65,535 bytes. LibraryRecord uses 32
// bits for it.
inline std::string Attribute(const std::string& Name, int Type, const std::string& Value) {
  return LE(W(Name).size(), 2) + W(Name) + LE(Type, 2) + LE(Value.size(), 2) + Value;
}

// The play duration is in units of 100 ns and includes the preroll of 3,000 ms: 153,450,000 units
// are 15,345 ms, which leaves 12,345 ms to play.
inline std::string FileProperties(unsigned MaxBitrate) {
  return Object(GuidFile, std::string(16, '\0') + LE(0, 8) + std::string(16, '\0') + LE(123450000 + 30000000, 8) +
                              LE(0, 8) + LE(3000, 8) + std::string(12, '\0') + LE(MaxBitrate, 4));
}

inline std::string StreamProperties() {
  const std::string wave = LE(0x161, 2) + LE(2, 2) + LE(44100, 4) + LE(16000, 4) + LE(4, 2) + LE(16, 2) + LE(0, 2);
  return Object(GuidStream, GuidAudio + std::string(16, '\0') + LE(0, 8) + LE(wave.size(), 4) + LE(0, 4) + LE(1, 2) +
                                LE(0, 4) + wave);
}

// All five lengths come before the first text; the last three are 0, so no text follows for them.
inline std::string Content(const std::string& Title, const std::string& Author) {
  return Object(GuidContent, LE(W(Title).size(), 2) + LE(W(Author).size(), 2) + LE(0, 2) + LE(0, 2) + LE(0, 2) +
                                 W(Title) + W(Author));
}

inline std::string ExtendedContent(const std::vector<std::string>& Attributes) {
  std::string body = LE(Attributes.size(), 2);
  for (const std::string& a : Attributes) body += a;
  return Object(GuidExtended, body);
}

// A "WM/Picture" value: the picture type, the data length, "image/jpeg", no description, the data.
inline std::string PictureValue(int Type, const std::string& Data) {
  return std::string(1, static_cast<char>(Type)) + LE(Data.size(), 4) + W("image/jpeg") + W("") + Data;
}

inline std::string LibraryRecord(const std::string& Name, int Type, const std::string& Data) {
  return LE(0, 2) + LE(1, 2) + LE(W(Name).size(), 2) + LE(Type, 2) + LE(Data.size(), 4) + W(Name) + Data;
}

// Nested has to consist of whole objects, as Object returns them; its length is stored in front of
// it.
inline std::string Extension(const std::string& Nested) {
  return Object(GuidExtension, std::string(16, '\x11') + LE(6, 2) + LE(Nested.size(), 4) + Nested);
}

inline const std::string Audio(16000, 'a');

// The header's 30 bytes are GUID 16, size 8, object count 4 and two fixed bytes. The file
// properties must stay first, because a test patches their size by offset. The count adds 2 for
// the objects that are put in here.
inline std::string AsfFile(const std::vector<std::string>& Objects, unsigned MaxBitrate = 12800) {
  std::string body;
  for (const std::string& o : Objects) body += o;
  body = FileProperties(MaxBitrate) + StreamProperties() + body;
  const unsigned count = static_cast<unsigned>(Objects.size() + 2);
  return GuidHeader + LE(30 + body.size(), 8) + LE(count, 4) + "\x01\x02" + body + Audio;
}

}  // namespace asftest
