/*
 * Turns calls for elements, attributes and text into UTF-8 XML on a stream. The raw writer checks
 * each call against a state table, escapes what the place requires and gathers bytes in a buffer
 * that is flushed from 64 KiB on. The well-formed writer sits in front of it, checks names,
 * prefixes, namespaces and duplicate attributes, and forwards the call. Attributes have to follow
 * their start tag before any content, and each element needs its end call. A failed stream write
 * surfaces from Flush or from the call that filled the buffer, whereas Close keeps it to the error
 * state.
 */
#include "zcl/base/ZCL.FileFormats.XML.Writer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"

namespace {

// The fill level that triggers a flush. The buffer is at least 64 bytes larger, which gives the
// wide copies room for the bytes they write beyond what they keep.
constexpr Integer BufferSize = 65536;
constexpr const char16_t XmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
constexpr const char16_t XmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

// Internal states of the raw writer.
enum : int { sStart, sAfterRoot, sProlog, sStartTag, sContent, sAttrName, sAttrValue, sClosed, sError };
// Tokens of the operations.
enum : int { tStartDocument = 0, tStartElement = 2, tEndElement = 3, tStartAttr = 4, tEndAttr = 5, tContent = 6 };

String QName(const String& Prefix, const String& Local) { return Prefix.empty() ? Local : Prefix + u":" + Local; }

// Kept out of line so that the formatting code does not burden each caller of Require.
[[noreturn, gnu::noinline]] void RequireFailed(const char16_t* What) {
  throw EAssertionFailed(Format(u"Assertion failed: %s", {String(What)}));
}

inline void Require(bool Condition, const char16_t* What) {
  if (!Condition) [[unlikely]]
    RequireFailed(What);
}

// The codes the writer may put out as "_xHHHH_" and the reader decodes: controls, non-characters,
// surrogates (even paired ones: taking one for an escape only costs an escaped underscore) and "_".
bool MayWriteAsEscape(uint32_t C) {
  // Tab, line feed and carriage return are legal XML characters and have other forms in the
  // output.
  if (C < 0x20) return C != 9 && C != 10 && C != 13;
  return C == u'_' || C == 0xFFFE || C == 0xFFFF || (C >= 0xD800 && C <= 0xDFFF);
}

// "_xHHHH_" naming one of those codes. The closing underscore may be the first of the next unit's own
// escape: "_x0001" before a U+0000 is written "_x0001_x0000_", which reads as U+0001.
bool LooksLikeEscape(const Char* P, Integer Count) {
  // "_x0001_" and "_x005F_" qualify. "_x0041_" does not, because the writer never escapes "A" this
  // way, so its underscore may stay as it is.
  if (Count < 7 || P[0] != u'_' || P[1] != u'x' || !MayWriteAsEscape(P[6])) return false;
  uint32_t v = 0;
  for (int k = 2; k < 6; ++k) {
    if (HexDigitValue(P[k]) < 0) return false;
    // Setting bit 0x20 folds the letter to lower case: "F" (0x46) becomes "f" (0x66) and gives 15.
    // The test above has already ruled out anything but hexadecimal digits.
    v = v * 16 + (P[k] <= u'9' ? P[k] - u'0' : (P[k] | 0x20) - u'a' + 10);
  }
  return MayWriteAsEscape(v);
}

// Appends the UTF-8 of P[0..N) at O, which has room for 3 * N bytes, and returns the end. A high
// surrogate at the end waits in High for its low half; a unit that is not part of a surrogate pair
// becomes U+FFFD, as the run-time library's encoder writes it.
Byte* EncodeUtf8(const Char* P, size_t N, Byte* O, Char& High) {
  const Char* end = P + N;
  // The waiting half is settled first, since its bytes come before those of P. If the next unit is
  // not its low half, that unit is left for the loop below and only U+FFFD is written here. With N
  // of 0 the half goes on waiting.
  if (High && P < end) {
    if (*P >= 0xDC00 && *P <= 0xDFFF) {
      // 0xD83D and 0xDE00 combine to U+1F600, written as F0 9F 98 80.
      const uint32_t c = zcXMLCombineSurrogates(*P++, High);
      *O++ = static_cast<Byte>(0xF0 | (c >> 18));
      *O++ = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
      *O++ = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
      *O++ = static_cast<Byte>(0x80 | (c & 0x3F));
    } else {
      *O++ = 0xEF, *O++ = 0xBF, *O++ = 0xBD;
    }
    High = 0;
  }
  while (P < end) {
    // Runs of ASCII four units at a time.
    while (end - P >= 4) {
      uint64_t units;
      std::memcpy(&units, P, 8);
      // The mask covers the bits from 0x80 up in each of the four units, so the order of the units
      // in the word does not matter. After a stop, one unit is encoded below and the fast loop is
      // tried again.
      if (units & 0xFF80FF80FF80FF80ull) break;
      O[0] = static_cast<Byte>(P[0]);
      O[1] = static_cast<Byte>(P[1]);
      O[2] = static_cast<Byte>(P[2]);
      O[3] = static_cast<Byte>(P[3]);
      O += 4;
      P += 4;
    }
    // The fours may have used up the input; reading on would pass its end.
    if (P >= end) break;
    uint32_t c = *P++;
    if (c < 0x80) {
      *O++ = static_cast<Byte>(c);
      continue;
    }
    if (c < 0x800) {
      *O++ = static_cast<Byte>(0xC0 | (c >> 6));
      *O++ = static_cast<Byte>(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // The low half may come with the next call, so nothing is written for this unit yet.
      if (c <= 0xDBFF && P == end) {
        High = static_cast<Char>(c);
        break;
      }
      if (c <= 0xDBFF && *P >= 0xDC00 && *P <= 0xDFFF) {
        c = zcXMLCombineSurrogates(*P++, static_cast<Char>(c));
        *O++ = static_cast<Byte>(0xF0 | (c >> 18));
        *O++ = static_cast<Byte>(0x80 | ((c >> 12) & 0x3F));
        *O++ = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
        *O++ = static_cast<Byte>(0x80 | (c & 0x3F));
        continue;
      }
      // A lone half goes on as U+FFFD through the three-byte form below, as EF BF BD.
      c = 0xFFFD;
    }
    *O++ = static_cast<Byte>(0xE0 | (c >> 12));
    *O++ = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
    *O++ = static_cast<Byte>(0x80 | (c & 0x3F));
  }
  return O;
}

[[noreturn, gnu::noinline]] void StateError(int& State, int Token) {
  const int old = State;
  // The error state is set before the throw. The state table allows no token in it, so every later
  // checked operation fails as well. The old state is kept for the message.
  State = sError;
  throw Exception(u"Invalid state (FState = %d, AToken = %d)", {old, Token});
}

// Copies N units to O as bytes when all of them are ASCII; otherwise returns false, O's bytes
// then being of no use. O has room for N + 8 bytes.
inline bool CopyAscii(const Char* P, size_t N, Byte* O) {
#if defined(__SSE2__)
  // A unit is ASCII when it has none of these bits.
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  if (N >= 8) {
    // Eight at a time, the last eight overlapping the ones before.
    for (size_t i = 0;; i += 8) {
      // Moves the last block back so that it ends exactly at N. For 11 units the blocks are 0 to 7
      // and 3 to 10; writing the shared units twice does no harm.
      if (i + 8 > N) i = N - 8;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
      // Each ASCII unit sets two bits of the mask, so anything but 0xFFFF means at least one unit
      // is not ASCII.
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF) return false;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(O + i), _mm_packus_epi16(v, v));
      if (i + 8 == N) return true;
    }
  }
  if (N >= 4) {
    // Two fours, overlapping for fewer than eight.
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P));
    // For 4 to 7 units: with 6, the first load takes units 0 to 3 and this one 2 to 5. Neither
    // reads outside the text.
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P + N - 4));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_unpacklo_epi64(a, b), high), _mm_setzero_si128()))) != 0xFFFF)
      return false;
    const int lo = _mm_cvtsi128_si32(_mm_packus_epi16(a, a)), hi = _mm_cvtsi128_si32(_mm_packus_epi16(b, b));
    std::memcpy(O, &lo, 4);
    std::memcpy(O + N - 4, &hi, 4);
    return true;
  }
#endif
  // Collects the bits of all units, so one comparison after the loop answers for the whole piece.
  // An empty piece counts as ASCII.
  Char all = 0;
  for (size_t i = 0; i < N; ++i) {
    all |= P[i];
    O[i] = static_cast<Byte>(P[i]);
  }
  return all < 0x80;
}

// Which ASCII units a text piece copies as they are, by kind: attribute values and text without
// and with "_" escaped, comments and raw text, comments without "-".
const uint8_t* PlainAscii(int Kind) {
  // Built once, on the first call. The index is the Kind that callers pass: 0 and 1 for values and
  // text, 2 for raw text, 3 for comments.
  static const auto tables = [] {
    std::array<std::array<uint8_t, 128>, 4> t{};
    const uint8_t* props = zcXMLCharProperties();
    for (int c = 0; c < 128; ++c) {
      t[0][c] = (props[c] & xccAttrValue) != 0;
      t[1][c] = t[0][c] && c != u'_';
      t[2][c] = (props[c] & xccText) != 0;
      // A hyphen has to stop the copy in a comment, where CopyText looks at what follows it.
      t[3][c] = t[2][c] && c != u'-';
    }
    return t;
  }();
  return tables[Kind].data();
}

#if defined(__SSE2__)
// The units of V that an attribute value or text does not copy as they are (see PlainAscii), and
// every unit from U+0080 on.
inline __m128i AttrStops(__m128i V, bool Underscore) {
  const auto eq = [&V](char16_t C) { return _mm_cmpeq_epi16(V, _mm_set1_epi16(static_cast<short>(C))); };
  // Units from U+8000 on are negative here and stop as controls do.
  __m128i stop = _mm_or_si128(_mm_cmplt_epi16(V, _mm_set1_epi16(0x20)), _mm_cmpgt_epi16(V, _mm_set1_epi16(0x7F)));
  // These have to be the same units that table 0 of PlainAscii refuses. Otherwise a value would be
  // escaped differently depending on its length or on whether SSE2 is there.
  stop = _mm_or_si128(stop, _mm_or_si128(_mm_or_si128(eq(u'"'), eq(u'&')), _mm_or_si128(eq(u'\''), eq(u'<'))));
  stop = _mm_or_si128(stop, eq(u'>'));
  return Underscore ? _mm_or_si128(stop, eq(u'_')) : stop;
}
#endif

// Copies an attribute value or text of N units, 1 to 16, to O as bytes when every unit is copied as
// it is; otherwise returns false, O's bytes then being of no use. O has room for N + 8 bytes.
[[gnu::always_inline]] inline bool CopyPlainShort(const Char* P, size_t N, bool Underscore, const uint8_t* Plain,
                                                  Byte* O) {
#if defined(__SSE2__)
  // Two blocks of eight cover at most 16 units; from 17 on the middle would be skipped, which is
  // why CopyPlain takes longer values itself. For 10 units they are 0 to 7 and 2 to 9.
  if (N >= 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + N - 8));
    // Both blocks are tested before either is stored.
    if (_mm_movemask_epi8(_mm_or_si128(AttrStops(a, Underscore), AttrStops(b, Underscore)))) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(O), _mm_packus_epi16(a, a));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(O + N - 8), _mm_packus_epi16(b, b));
    return true;
  }
  if (N >= 4) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P + N - 4));
    if (_mm_movemask_epi8(AttrStops(_mm_unpacklo_epi64(a, b), Underscore))) return false;
    const int lo = _mm_cvtsi128_si32(_mm_packus_epi16(a, a)), hi = _mm_cvtsi128_si32(_mm_packus_epi16(b, b));
    std::memcpy(O, &lo, 4);
    std::memcpy(O + N - 4, &hi, 4);
    return true;
  }
#endif
  for (size_t i = 0; i < N; ++i) {
    // The bound is tested first because the table has only 128 entries.
    if (P[i] >= 0x80 || !Plain[P[i]]) return false;
    O[i] = static_cast<Byte>(P[i]);
  }
  return true;
}

// The same for 1 to PlainLimit units: a longer value eight units at a time, the last eight
// overlapping the ones before.
constexpr size_t PlainLimit = 64;
// Underscore and Plain have to agree: the wide paths go by the flag, the unit loop by the table.
[[gnu::always_inline]] inline bool CopyPlain(const Char* P, size_t N, bool Underscore, const uint8_t* Plain, Byte* O) {
#if defined(__SSE2__)
  if (N > 16) {
    for (size_t i = 0;; i += 8) {
      // With 20 units the blocks start at 0, 8 and 12, the last one moved back to end at the
      // text's end.
      if (i + 8 > N) i = N - 8;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
      if (_mm_movemask_epi8(AttrStops(v, Underscore))) return false;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(O + i), _mm_packus_epi16(v, v));
      if (i + 8 == N) return true;
    }
  }
#endif
  return CopyPlainShort(P, N, Underscore, Plain, O);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TZCLXMLWriter

const String TZCLXMLWriter::NoText;

void TZCLXMLWriter::WriteAttributeString(const String& LocalName, const String& Value) {
  WriteAttributeString(NoText, LocalName, Value);
}

void TZCLXMLWriter::WriteAttributeString(const String& Prefix, const String& LocalName, const String& Value) {
  WriteStartAttribute(Prefix, LocalName);
  WriteString(Value);
  WriteEndAttribute();
}

void TZCLXMLWriter::WriteAttributeInteger(const String& LocalName, Int64 Value) {
  WriteAttributeString(LocalName, IntToStr(Value));
}

void TZCLXMLWriter::WriteElementString(const String& LocalName, const String& Value) {
  WriteElementString(NoText, LocalName, NoText, Value);
}

void TZCLXMLWriter::WriteElementString(const String& Prefix, const String& LocalName, const String& Namespace,
                                       const String& Value) {
  WriteStartElement(Prefix, LocalName, Namespace);
  // Has to come directly after the start tag, as an attribute is refused once content has begun.
  if (!Namespace.empty()) WriteAttributeString(u"xmlns", Namespace);
  // Writing nothing leaves the start tag open, so an empty value ends as "<name/>" and not as a
  // pair of tags.
  if (!Value.empty()) WriteString(Value);
  WriteEndElement();
}

// Without WellFormed the caller gets the raw writer itself, with its state checks but none of the
// name and namespace checks. Otherwise the raw writer is handed over to the checking one.
std::unique_ptr<TZCLXMLWriter> TZCLXMLWriter::Create(TStream* Stream, const TZCLXMLWriterSettings& Settings) {
  auto raw = std::make_unique<TZCLXMLRawWriter>(Stream, Settings);
  if (!Settings.WellFormed) return raw;
  return std::make_unique<TZCLXMLWellFormedWriter>(raw.release(), Settings);
}

// ---------------------------------------------------------------------------------------------
// TZCLXMLRawWriter

TZCLXMLRawWriter::TZCLXMLRawWriter(TStream* Stream, const TZCLXMLWriterSettings& Settings, bool Exclusive)
    : FStream(Stream),
      FSettings(Settings),
      FProps(zcXMLCharProperties()),
      FPlainAttr(PlainAscii(Settings.UnderscoreEscapes ? 1 : 0)) {
  FScopes.reserve(8);
  // Written in place, a document of megabytes is not copied once more in pieces. Only from the
  // end on: the wide copies write a few bytes past what they keep, which must not land on bytes
  // of the stream after the last piece.
  if (Exclusive) {
    FTail = TMemoryStream::WritesInPlace(Stream);
    // Only a stream positioned at its end is written in place; elsewhere the writer falls back to
    // its own buffer.
    if (FTail && FTail->GetPosition() < FTail->GetSize()) FTail = nullptr;
  }
  // A memory stream's room is asked for by the first piece written.
  if (!FTail) Grow(BufferSize + 64);
}

// Flushes what is still buffered. An exception must not leave a destructor, so a caller who needs
// to know of a failed write has to call Flush before.
TZCLXMLRawWriter::~TZCLXMLRawWriter() {
  try {
    Close();
  } catch (...) {
  }
}

TZCLXMLWriteState TZCLXMLRawWriter::GetWriteState() {
  // Indexed by FState, so the entries have to stay in the order of the state enum. The state after
  // the root is reported as content, and both attribute states as one.
  static constexpr TZCLXMLWriteState map[] = {xwsStart,     xwsContent,   xwsProlog, xwsElement, xwsContent,
                                              xwsAttribute, xwsAttribute, xwsClosed, xwsError};
  return map[FState];
}

// Every token passes here before its text is put out, because the ">" that ends an open start tag
// is written here. For an end token it has to run while the element is still in FScopes.
inline void TZCLXMLRawWriter::CheckState(int Token) {
  // By token and state: the next state, -1 for a token not allowed there; Gt: ">" closes the start
  // tag first; Scope: after the root or in content, by the elements still open.
  constexpr int8_t X = -1, Gt = 16, Scope = 15;
  // Rows are tokens, columns are states in enum order. A second root is refused because the start
  // element row has no entry for the state after the root, and content, comments included, is
  // accepted only inside an element or an attribute.
  static constexpr int8_t next[7][9] = {
      {sProlog, X, X, X, X, X, X, X, X},                                 // tStartDocument
      {X, X, X, X, X, X, X, X, X},                                       // (none)
      {sStartTag, X, sStartTag, Gt | sStartTag, sStartTag, X, X, X, X},  // tStartElement
      {X, X, X, Scope, Scope, X, X, X, X},                               // tEndElement
      {X, X, X, sAttrName, X, X, X, X, X},                               // tStartAttr
      {X, X, X, X, X, sStartTag, sStartTag, X, X},                       // tEndAttr
      {X, X, X, Gt | sContent, sContent, sAttrValue, sAttrValue, X, X},  // tContent
  };
  int e = next[Token][FState];
  // Tested before the Gt bit, which is also set in -1.
  if (e < 0) [[unlikely]]
    StateError(FState, Token);
  if (e & Gt) Put(u'>');
  // Removes the Gt flag: 19 is 16 + 3, that is, write ">" and go on in state 3. Scope, 15, lies
  // above every real state.
  e &= 15;
  // One scope left means that the root itself is being closed, since the caller pops it only
  // afterwards.
  FState = e == Scope ? (FScopes.size() == 1 ? sAfterRoot : sContent) : e;
}

// While a high surrogate waits, the encoder has to be used, since the next unit decides what the
// waiting one becomes.
inline void TZCLXMLRawWriter::Append(const Char* P, size_t N) {
  // Markup is mostly short ASCII pieces: they are copied as they are, without the encoder.
  if (!FHighSurrogate && FLength + N + 8 <= FRoom && CopyAscii(P, N, FBase + FLength)) [[likely]] {
    FLength += N;
    return;
  }
  AppendEncoded(P, N);
}

void TZCLXMLRawWriter::Grow(size_t Size) {
  // The lower limit also serves calls made with FRoom at 0, where doubling would give nothing.
  Size = std::max<size_t>(Size, BufferSize + 64);
  if (FTail) {
    FBase = static_cast<Byte*>(FTail->ReserveWrite(static_cast<NativeInt>(Size)));
  } else {
    FBuffer.resize(Size);
    FBase = FBuffer.data();
  }
  FRoom = Size;
  // Also restores the flush mark that DoFlush sets to 0 for a memory stream, which opens the short
  // paths again.
  FMark = BufferSize;
}

void TZCLXMLRawWriter::AppendEncoded(const Char* P, size_t N) {
  // Three bytes is the most a unit needs, as a surrogate pair takes four for two units. The extra
  // three are for a waiting high surrogate that turns into U+FFFD.
  const size_t need = FLength + 3 * N + 3;
  // Growing to at least double keeps the number of reallocations low for a series of long pieces.
  if (need > FRoom) Grow(std::max(need, FRoom * 2));
  FLength = static_cast<size_t>(EncodeUtf8(P, N, FBase + FLength, FHighSurrogate) - FBase);
}

// Does not flush by itself. A buffer filled past the mark by single characters is written out by
// the next longer piece.
inline void TZCLXMLRawWriter::Put(Char C) {
  if (C < 0x80 && !FHighSurrogate && FLength < FRoom)
    FBase[FLength++] = static_cast<Byte>(C);
  else
    Append(&C, 1);
  FLastChar = C;
}

// Out of line: inlined with a literal, the wide copies draw false bounds warnings.
[[gnu::noinline]] void TZCLXMLRawWriter::Put(StringView S) {
  // A short ASCII piece that leaves the buffer below the flush mark, inline.
  const size_t n = S.size();
  // An n of 0 wraps round to a huge value in n - 1, so one comparison admits just 1 to 16 units
  // and S[n - 1] below is valid.
  if (n - 1 < 16 && !FHighSurrogate && FLength + n < FMark && CopyAscii(S.data(), n, FBase + FLength)) [[likely]] {
    FLength += n;
    FLastChar = S[n - 1];
    return;
  }
  PutPiece(S);
}

void TZCLXMLRawWriter::PutPiece(StringView S) {
  if (S.empty()) return;
  Append(S.data(), S.size());
  FLastChar = S.back();
  // Tested after the piece is in, so the buffer may pass the mark by a whole piece; AppendEncoded
  // has made room for it.
  if (static_cast<Integer>(FLength) >= BufferSize) DoFlush();
}

// Writes three pieces with one bounds check, or returns false with FLength unchanged so that the
// caller writes them one by one. Before and After have to be ASCII, as they are narrowed without a
// test; Name is tested and may have 1 to 16 units.
inline bool TZCLXMLRawWriter::PutMarkup(StringView Before, StringView Name, StringView After) {
  const size_t b = Before.size(), n = Name.size(), a = After.size();
  if (n - 1 >= 16 || FHighSurrogate || FLength + b + n + a >= FMark) return false;
  Byte* const o = FBase + FLength;
  // The name goes first, at its final place behind Before, since it alone can be refused.
  if (!CopyAscii(Name.data(), n, o + b)) return false;
  for (size_t i = 0; i < b; ++i) o[i] = static_cast<Byte>(Before[i]);
  for (size_t i = 0; i < a; ++i) o[b + n + i] = static_cast<Byte>(After[i]);
  FLength += b + n + a;
  FLastChar = a ? After[a - 1] : Name[n - 1];
  return true;
}

void TZCLXMLRawWriter::GrowIndents(size_t Length) {
  // The string is one line break followed by repeated indentation, so each level's text is a
  // prefix of it and growing only appends.
  if (FIndents.empty()) FIndents = FSettings.LineBreak;
  while (FIndents.size() < Length) FIndents += FSettings.IndentText;
  // Stays empty when the line break or the indentation has a non-ASCII character;
  // PutLineBreakIndent then goes through the encoder.
  FIndentBytes.clear();
  if (std::all_of(FIndents.begin(), FIndents.end(), [](Char C) { return C < 0x80; })) {
    FIndentBytes.assign(FIndents.begin(), FIndents.end());
    FIndentBytes.resize(FIndentBytes.size() + 16);  // a short indentation is copied 16 bytes at once
  }
}

inline void TZCLXMLRawWriter::PutLineBreakIndent() {
  // The line break and the indentation of every level so far, kept end to end: one piece each time.
  const size_t length = FSettings.LineBreak.size() + FSettings.IndentText.size() * static_cast<size_t>(FIndentLevel);
  if (length == 0) return;
  if (FIndents.size() < length) GrowIndents(length);
  // ASCII, as it nearly always is, copied as the bytes it is made of.
  if (!FIndentBytes.empty() && !FHighSurrogate && FLength + length < FMark) {
    // The buffer has room beyond the flush mark for the bytes after a short one.
    if (length <= 16)
      std::memcpy(FBase + FLength, FIndentBytes.data(), 16);
    else
      std::memcpy(FBase + FLength, FIndentBytes.data(), length);
    FLength += length;
    FLastChar = FIndents[length - 1];
    return;
  }
  Put(StringView(FIndents).substr(0, length));
}

inline void TZCLXMLRawWriter::PutName(const String& Prefix, const String& LocalName) {
  if (!Prefix.empty()) {
    Put(Prefix);
    Put(u':');
  }
  Put(LocalName);
}

void TZCLXMLRawWriter::DoFlush() {
  // A waiting high surrogate is work to do even when no byte is buffered.
  if (FLength == 0 && !FHighSurrogate) return;
  try {
    // A high surrogate still alone here has lost its pair.
    if (FHighSurrogate) {
      // Cleared before the append; still set, it would make the encoder write a second U+FFFD.
      FHighSurrogate = 0;
      Append(u"\uFFFD", 1);
    }
    const size_t count = FLength;
    // Reset before the write, so bytes handed to a write that fails are not sent again.
    FLength = 0;
    if (FTail) {
      FTail->CommitWrite(static_cast<NativeInt>(count));
      // Room for more only when more comes: the last flush leaves the stream's capacity as it is.
      FBase = nullptr;
      // With no room and a mark of 0 the short paths fail their bounds checks, and the next piece
      // reaches Grow, which asks the stream for new space.
      FRoom = FMark = 0;
    } else {
      FStream->WriteBuffer(FBase, static_cast<Int64>(count));
    }
  } catch (...) {
    // After a failed write the output is incomplete, so the writer accepts nothing more and the
    // caller gets the exception.
    FState = sError;
    throw;
  }
}

void TZCLXMLRawWriter::WriteStartDocument(Integer Standalone) {
  // The state moves to the prolog even if no declaration follows, so a second call is refused in
  // either case.
  CheckState(tStartDocument);
  if (FSettings.NoDeclaration || FDeclarationWritten) return;
  FDeclarationWritten = true;
  Put(u"<?xml version=\"1.0\" encoding=\"utf-8\"");
  // 1 writes "yes", 0 leaves the attribute out and any other value writes "no".
  if (Standalone == 1)
    Put(u" standalone=\"yes\"");
  else if (Standalone != 0)
    Put(u" standalone=\"no\"");
  Put(u"?>");
}

// Writes nothing and closes no open elements; each of them needs its own end call.
void TZCLXMLRawWriter::WriteEndDocument() {}

void TZCLXMLRawWriter::WriteStartElement(const String& Prefix, const String& LocalName, const String&) {
  StartElement(Prefix, LocalName, false);
}

// Only the address of LocalName is stored for the end tag, so the string has to live unchanged
// until the element is closed.
void TZCLXMLRawWriter::WriteStartElementKept(const String& LocalName) { StartElement(NoText, LocalName, true); }

// Opens the tag and records what the end tag will need. CheckState comes before the indentation
// because it may first have to write the ">" of the parent's start tag.
inline void TZCLXMLRawWriter::StartElement(const String& Prefix, const String& LocalName, bool Kept) {
  Require(!LocalName.empty(), u"LocalName");
  // A document begun directly with its root gets its declaration here, without a standalone
  // attribute.
  if (FState == sStart && !FSettings.NoDeclaration) WriteStartDocument(0);
  CheckState(tStartElement);
  // Indentation inside preserved content would become part of it.
  const bool preserve = !FScopes.empty() && FScopes.back().Preserve;
  // The second case puts the root on a line of its own below the declaration. Without a
  // declaration the root starts the output, with no line break before it.
  if ((FIndentLevel > 0 && FSettings.IndentElements && !preserve) || (FIndentLevel == 0 && !FSettings.NoDeclaration))
    PutLineBreakIndent();
  if (!Prefix.empty() || !PutMarkup(u"<", LocalName, {})) {
    Put(u'<');
    PutName(Prefix, LocalName);
  }
  // NameStart is the length of FScopeNames before this name is added, so cutting back to it later
  // removes just this name. Preserve is inherited from the parent until an xml:space attribute
  // changes it.
  FScopes.push_back({Kept ? &LocalName : nullptr, FScopeNames.size(), preserve});
  if (!Kept) {
    if (!Prefix.empty()) {
      FScopeNames += Prefix;
      FScopeNames += u':';
    }
    FScopeNames += LocalName;
  }
  ++FIndentLevel;
}

// An element whose start tag is still open becomes "<name/>". Once content has been written, even
// an empty text, it gets a full end tag.
void TZCLXMLRawWriter::WriteEndElement() {
  if (FState == sStartTag) {
    CheckState(tEndElement);
    if (!FHighSurrogate && FLength + 2 < FMark) {
      FBase[FLength] = '/';
      FBase[FLength + 1] = '>';
      FLength += 2;
      FLastChar = u'>';
    } else {
      Put(u"/>");
    }
    // Cuts off this element's name; for a kept name nothing was added and the length stays the
    // same.
    FScopeNames.resize(FScopes.back().NameStart);
    FScopes.pop_back();
    --FIndentLevel;
    return;
  }
  WriteFullEndElement();
}

void TZCLXMLRawWriter::WriteFullEndElement() {
  // The end element row of the state table has no Gt flag, so the open start tag is closed here.
  if (FState == sStartTag) Put(u'>');
  CheckState(tEndElement);
  // Lowered before the indentation so that the end tag lines up with its start tag.
  --FIndentLevel;
  // A last character ">" tells that markup came directly before. Escaped text ending in ">" was
  // written as "&gt;" and leaves ";", so no line break is added to it.
  if (FSettings.IndentElements && FLastChar == u'>' && !FScopes.back().Preserve) PutLineBreakIndent();
  const TElementScope scope = FScopes.back();
  FScopes.pop_back();
  const size_t start = scope.NameStart;
  // The view points into FScopeNames, which is why that string is cut back only after the end tag
  // is written.
  const StringView name = scope.Name ? StringView(*scope.Name) : StringView(FScopeNames).substr(start);
  if (!PutMarkup(u"</", name, u">")) {
    Put(u"</");
    Put(name);
    Put(u'>');
  }
  FScopeNames.resize(start);
}

void TZCLXMLRawWriter::WriteStartAttribute(const String& Prefix, const String& LocalName) {
  Require(!LocalName.empty(), u"LocalName");
  CheckState(tStartAttr);
  // When PutMarkup refuses, it has kept nothing, and the same text is put out piece by piece, with
  // the blank or line break chosen by the settings.
  if (FSettings.BreakBeforeAttributes || !Prefix.empty() || !PutMarkup(u" ", LocalName, u"=\"")) {
    if (FSettings.BreakBeforeAttributes)
      PutLineBreakIndent();
    else
      Put(u' ');
    PutName(Prefix, LocalName);
    Put(u"=\"");
  }
  // The name may come whole or split into prefix and local name; both forms have to be recognised
  // for the value to take effect.
  FInSpaceAttr = Prefix.empty() ? LocalName.size() == 9 && LocalName == u"xml:space"
                                : LocalName.size() == 5 && Prefix == u"xml" && LocalName == u"space";
  FSpaceValue.clear();
}

void TZCLXMLRawWriter::WriteAttribute(const String& LocalName, const Char* Value, Integer Count) {
  // The common attribute in one step: a short ASCII name, a short value of plain ASCII, all of it
  // below the flush mark. Name first: the wide copies may write past their ends.
  const size_t n = LocalName.size(), count = static_cast<size_t>(Count);
  // The 4 stands for the blank, the "=" and the two quotes. An xml:space attribute is sent the
  // long way because its value has to be collected for WriteEndAttribute.
  if (FState == sStartTag && !FSettings.BreakBeforeAttributes && !FHighSurrogate && n - 1 < 16 && Count > 0 &&
      count <= PlainLimit && FLength + n + count + 4 < FMark && !(n == 9 && LocalName == u"xml:space")) {
    Byte* const o = FBase + FLength;
    const bool underscore = FSettings.UnderscoreEscapes;
    // For id="7" the name lands at offset 1, the value at 5 and the closing quote at 6, making 2 +
    // 1 + 4 = 7 bytes. FLength moves only if both copies succeed.
    if (CopyAscii(LocalName.data(), n, o + 1) && CopyPlain(Value, count, underscore, FPlainAttr, o + n + 3)) {
      o[0] = ' ';
      o[n + 1] = '=';
      o[n + 2] = '"';
      o[n + 3 + count] = '"';
      FLength += n + count + 4;
      FLastChar = u'"';
      // FState is not touched: a complete attribute starts and ends with the start tag open.
      FInSpaceAttr = false;
      FSpaceValue.clear();
      return;
    }
  }
  WriteStartAttribute(NoText, LocalName);
  WriteChars(Value, Count);
  WriteEndAttribute();
}

void TZCLXMLRawWriter::WriteEndAttribute() {
  CheckState(tEndAttr);
  Put(u'"');
  // The value acts on the element that carries it, so it governs that element's end tag and is
  // inherited by its children. Any value other than the two leaves the inherited setting alone.
  if (FInSpaceAttr) {
    FInSpaceAttr = false;
    if (FSpaceValue == u"preserve")
      FScopes.back().Preserve = true;
    else if (FSpaceValue == u"default")
      FScopes.back().Preserve = false;
  }
}

void TZCLXMLRawWriter::SpecialChar(const Char* P, Integer Count, Integer& I, bool Escape) {
  Char c = P[I];
  bool disallowed = false;
  if (c < 0xD800 || c > 0xDFFF) {
    disallowed = c < 0x80 || c > 0xFFFD;
    if (!disallowed) {
      Put(c);
      return;
    }
  } else if (zcXMLIsHighSurrogate(c) && I + 1 < Count && zcXMLIsLowSurrogate(P[I + 1])) {
    // The encoder holds the first half back until the second arrives, and the two come out as one
    // four-byte sequence.
    Put(c);
    Put(P[I + 1]);
    ++I;
    return;
  } else if (FSettings.RejectInvalidChars) {
    // Three cases with their own messages: a low half with nothing before it, a high half at the
    // end of the piece, and a high half followed by something else.
    if (zcXMLIsLowSurrogate(c))
      throw EZCLXMLArgumentException(Format(u"Invalid high surrogate character (%s). A high surrogate character must "
                                            u"have a value from range (0xD800 - 0xDBFF).",
                                            {zcXMLHex4(c)}));
    if (I + 1 >= Count)
      throw EZCLXMLArgumentException(u"The surrogate pair is invalid. Missing a low surrogate character.");
    throw EZCLXMLInvalidSurrogatePairException(
        Format(u"The surrogate pair (%s, %s) is invalid. A high surrogate character (0xD800 - 0xDBFF) must always be "
               u"paired with a low surrogate character (0xDC00 - 0xDFFF).",
               {zcXMLHex4(c), zcXMLHex4(P[I + 1])}));
  }
  if (FSettings.RejectInvalidChars)
    throw EZCLXMLArgumentException(Format(u"The %s is an invalid character.", {zcXMLHex4(c)}));
  // Comments, CDATA and raw text know no escapes, so the unit goes out as it is. Elsewhere U+0001
  // becomes "_x0001_" or "&#x0001;", by the setting.
  if (!Escape)
    Put(c);
  else if (FSettings.UnderscoreEscapes)
    Put(u"_x" + zcXMLHex4(c) + u"_");
  else
    Put(u"&#x" + zcXMLHex4(c) + u";");
}

// Copies text in runs: a run of plain units is encoded directly into the buffer, then the one unit
// that stopped it is handled by mode, and the loop starts the next run. FLength and FLastChar have
// to be up to date before any call of Put in between.
void TZCLXMLRawWriter::CopyText(const Char* P, Integer Count, TCopyMode Mode) {
  const uint8_t* props = FProps;
  const bool comment = Mode == TCopyMode::Comment;
  const bool escapeUnderscore = FSettings.UnderscoreEscapes && (Mode == TCopyMode::Attr || Mode == TCopyMode::Text);
  // CDATA shares the stricter class with attribute values, so its ">" stops the run and can be
  // checked for "]]>". Its quotes, "&" and "<" stop too and are put out unchanged by the default
  // case.
  uint8_t fast = (Mode == TCopyMode::Comment || Mode == TCopyMode::Raw) ? xccText : xccAttrValue;
  // Attribute values and text, nearly every piece, by the table kept for them.
  const uint8_t* plain = fast == xccText                                   ? PlainAscii(comment ? 3 : 2)
                         : escapeUnderscore == FSettings.UnderscoreEscapes ? FPlainAttr
                                                                           : PlainAscii(0);
  // A short value of plain ASCII, the most common kind, in one step below the flush mark.
  if (fast == xccAttrValue && !FHighSurrogate && Count > 0 && static_cast<size_t>(Count) <= PlainLimit &&
      FLength + static_cast<size_t>(Count) < FMark &&
      CopyPlain(P, static_cast<size_t>(Count), escapeUnderscore, plain, FBase + FLength)) {
    FLength += static_cast<size_t>(Count);
    FLastChar = P[Count - 1];
    return;
  }
  const auto copiesAsIs = [&](Char C) { return C < 0x80 ? plain[C] != 0 : (props[C] & fast) != 0; };
  const Byte mode = FSettings.LineBreakMode;
  const bool escapesMarkup = Mode == TCopyMode::Attr || Mode == TCopyMode::Text;
  for (Integer i = 0; i < Count; ++i) {
    Integer run = i;
    // A high surrogate left by the last piece takes the encoder's way with the unit after it.
    if (FHighSurrogate && copiesAsIs(P[run])) Append(P + run++, 1);
    if (!FHighSurrogate) {
      // The run is encoded straight into the buffer, one pass over the units.
      if (FLength + 4 > FRoom) Grow(FRoom * 2);
      Byte* const base = FBase;
      Byte* o = base + FLength;
      // Below this limit at least four bytes are free, enough for the three-byte form.
      Byte* const limit = base + FRoom - 3;
      for (; run < Count && o < limit; ++run) {
#if defined(__SSE2__)
        // Attribute values and text eight units at a time, up to the first that is not plain ASCII.
        if (fast == xccAttrValue && Count - run >= 8 && base + FRoom - o >= 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + run));
          const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(AttrStops(v, escapeUnderscore)));
          // All eight bytes are stored before the stop is known; the bytes after it are
          // overwritten later, and the test for 16 free bytes keeps them inside the buffer.
          _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
          // The mask has two bits per unit: a first stop at unit 3 has its lowest bit at 6, and 6
          // / 2 = 3 units are kept.
          const int plainUnits = bits ? __builtin_ctz(bits) / 2 : 8;
          o += plainUnits;
          run += plainUnits;
          if (plainUnits == 8) {
            --run;  // the loop's step
            continue;
          }
        }
#endif
        const Char c = P[run];
        if (c < 0x80) {
          if (!plain[c]) {
            // The markup characters of attribute values and text as their references, in the run.
            if (!escapesMarkup || o + 5 >= limit || (c != u'&' && c != u'<' && c != u'>')) break;
            // Five bytes are copied in each case. For the two shorter references the fifth is the
            // literal's terminating zero, which the advance of 4 leaves to be overwritten.
            std::memcpy(o, c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : "&gt;", 5);
            o += c == u'&' ? 5 : 4;
            continue;
          }
          *o++ = static_cast<Byte>(c);
        } else if (!(props[c] & fast)) {
          // Surrogates, U+FFFE and U+FFFF end the run here and go to SpecialChar.
          break;
        } else if (c < 0x800) {
          o[0] = static_cast<Byte>(0xC0 | (c >> 6));
          o[1] = static_cast<Byte>(0x80 | (c & 0x3F));
          o += 2;
        } else {
          o[0] = static_cast<Byte>(0xE0 | (c >> 12));
          o[1] = static_cast<Byte>(0x80 | ((c >> 6) & 0x3F));
          o[2] = static_cast<Byte>(0x80 | (c & 0x3F));
          o += 3;
        }
      }
      FLength = static_cast<size_t>(o - base);
    }
    if (run > i) {
      const Char last = P[run - 1];
      // The last byte written for such a unit is the ";" of its reference. Recording ">" instead
      // would make WriteFullEndElement take the text for a tag and indent after it.
      FLastChar = escapesMarkup && (last == u'&' || last == u'<' || last == u'>') ? u';' : last;
      if (static_cast<Integer>(FLength) >= BufferSize) DoFlush();
      i = run;
      if (i >= Count) break;
      // Stopped at the buffer's end: the run goes on.
      if (copiesAsIs(P[i])) {
        // Makes up for the loop's increment, so that the same unit begins the next run.
        --i;
        continue;
      }
    }
    Char c = P[i];
    // The text "_x0001_" is written as "_x005f_x0001_", which reads back as the original, while
    // "a_b" is left alone.
    if (c == u'_' && escapeUnderscore) {
      // A literal "_xHHHH_" that the reader would decode keeps its underscore as "_x005f_".
      Put(LooksLikeEscape(P + i, Count - i) ? StringView(u"_x005f_") : StringView(u"_"));
      continue;
    }
    switch (Mode) {
      case TCopyMode::Attr:
        switch (c) {
          // Mode 2 keeps tabs and line breaks as they are. In the other modes they become
          // references, because an XML parser turns the bare characters in an attribute value into
          // blanks.
          case u'\t': Put(mode == 2 ? StringView(u"\t") : u"&#x9;"); continue;
          case u'\n': Put(mode == 2 ? StringView(u"\n") : u"&#xA;"); continue;
          case u'\r': Put(mode == 2 ? StringView(u"\r") : u"&#xD;"); continue;
          case u'"': Put(u"&quot;"); continue;
          case u'&': Put(u"&amp;"); continue;
          case u'<': Put(u"&lt;"); continue;
          case u'>': Put(u"&gt;"); continue;
          // Needs no escape, since values are written between double quotes.
          case u'\'': Put(c); continue;
        }
        SpecialChar(P, Count, i, true);
        continue;
      case TCopyMode::Text:
        switch (c) {
          case u'\t': case u'"': case u'\'': case u']': Put(c); continue;
          case u'\n': if (mode == 0) Put(FSettings.LineBreak); else Put(c); continue;
          case u'\r':
            if (mode == 0) {
              Put(FSettings.LineBreak);
              // A carriage return and line feed count as one line break, so the second is skipped.
              if (i + 1 < Count && P[i + 1] == u'\n') ++i;
            } else if (mode == 1) {
              // A bare carriage return would be read back as a line feed; the reference preserves
              // it.
              Put(u"&#xD;");
            } else {
              Put(c);
            }
            continue;
          case u'&': Put(u"&amp;"); continue;
          case u'<': Put(u"&lt;"); continue;
          case u'>': Put(u"&gt;"); continue;
        }
        SpecialChar(P, Count, i, true);
        continue;
      default: {
        if (c == u'\r' || c == u'\n') {
          if (mode == 0) {
            Put(FSettings.LineBreak);
            if (c == u'\r' && i + 1 < Count && P[i + 1] == u'\n') ++i;
          } else {
            Put(c);
          }
          continue;
        }
        if (Mode == TCopyMode::CData && c == u'>') {
          // Read from the text, not the buffer: a flush may lie between the "]]" and the ">".
          if (i >= 2 && P[i - 1] == u']' && P[i - 2] == u']') Put(u"]]><![CDATA[");
          Put(c);
          continue;
        }
        if (Mode == TCopyMode::Comment && c == u'-') {
          Put(c);
          // XML forbids "--" in a comment and a hyphen directly before "-->", so a blank is put
          // between: "a--b" becomes "a- -b".
          if (i + 1 >= Count || P[i + 1] == u'-') Put(u' ');
          continue;
        }
        // Legal characters that merely stopped the run, such as "&" and "<", pass unchanged.
        if (props[c] & xccCharData) {
          Put(c);
          continue;
        }
        SpecialChar(P, Count, i, false);
      }
    }
  }
}

void TZCLXMLRawWriter::WriteCData(const String& Text) {
  CheckState(tContent);
  Put(u"<![CDATA[");
  CopyText(Text.data(), static_cast<Integer>(Text.size()), TCopyMode::CData);
  Put(u"]]>");
}

void TZCLXMLRawWriter::WriteComment(const String& Text) {
  CheckState(tContent);
  Put(u"<!--");
  CopyText(Text.data(), static_cast<Integer>(Text.size()), TCopyMode::Comment);
  Put(u"-->");
}

void TZCLXMLRawWriter::WriteChars(const Char* Characters, Integer Count) {
  // Runs even for an empty text, which therefore closes an open start tag; inside an attribute it
  // moves from the name to the value.
  CheckState(tContent);
  if (Count <= 0) return;
  // Collected without escapes and over several calls, for the comparison in WriteEndAttribute.
  if (FInSpaceAttr && FState == sAttrValue) FSpaceValue.append(Characters, Count);
  CopyText(Characters, Count, FState == sAttrValue ? TCopyMode::Attr : TCopyMode::Text);
}

void TZCLXMLRawWriter::WriteCharEntity(Char Character) {
  // Checked before the state changes, so a refused character leaves the writer usable and the
  // start tag as it was.
  if (FSettings.RejectInvalidChars && !zcXMLHasClass(Character, xccCharData))
    throw EZCLXMLArgumentException(Format(u"The %s is an invalid character.", {zcXMLHex4(Character)}));
  CheckState(tContent);
  Put(u"&#x" + zcXMLHex4(Character) + u";");
}

void TZCLXMLRawWriter::WriteEntityRef(const String& Name) {
  Require(!Name.empty(), u"Name");
  CheckState(tContent);
  Put(u"&" + Name + u";");
}

void TZCLXMLRawWriter::WriteRawChars(const Char* Buffer, Integer BufferLength, Integer Index, Integer Count) {
  Require(Buffer != nullptr && Index >= 0 && Count >= 0 && Index + Count <= BufferLength, u"Buffer");
  CheckState(tContent);
  CopyText(Buffer + Index, Count, TCopyMode::Raw);
}

// Markup in Text goes out unescaped. Line breaks still follow LineBreakMode, and invalid
// characters are still refused if the settings say so.
void TZCLXMLRawWriter::WriteRaw(const String& Text) {
  CheckState(tContent);
  CopyText(Text.data(), static_cast<Integer>(Text.size()), TCopyMode::Raw);
}

void TZCLXMLRawWriter::WriteSurrogateCharEntity(Char Low, Char High) {
  CheckState(tContent);
  // One reference for the whole pair: 0xD83D with 0xDE00 gives "&#x1f600;". The halves are
  // combined without a check, which the well-formed writer makes before it calls here.
  String hex = LowerCase(IntToHex(static_cast<long long>(zcXMLCombineSurrogates(Low, High)), 1));
  Put(u"&#x" + hex + u";");
}

// Does nothing once the writer is closed or in error. A failed write is passed on to the caller,
// unlike in Close.
void TZCLXMLRawWriter::Flush() {
  if (FState == sClosed || FState == sError) return;
  DoFlush();
}

void TZCLXMLRawWriter::Close() {
  if (FState == sClosed || FState == sError) return;
  try {
    DoFlush();
    FState = sClosed;
  } catch (...) {
    // The exception ends here, and GetWriteState is the way to learn of it.
    FState = sError;
  }
}

// ---------------------------------------------------------------------------------------------
// TZCLXMLWellFormedWriter

TZCLXMLWellFormedWriter::TZCLXMLWellFormedWriter(TZCLXMLRawWriter* Raw, const TZCLXMLWriterSettings&)
    : FRaw(Raw) {
  // The bottom scope stands for the document and is not popped by the end calls. Its 1 is the
  // index of the last of the two built-in namespaces added below, so the two lines have to stay in
  // step with it.
  FScopes.push_back({u"", 1});
  FNamespaces.push_back({XmlnsNamespace, u"xmlns"});
  FNamespaces.push_back({XmlNamespace, u"xml"});
}

TZCLXMLWellFormedWriter::~TZCLXMLWellFormedWriter() {
  try {
    Close();
  } catch (...) {
  }
}

template <class F>
void TZCLXMLWellFormedWriter::Guard(F&& Action) {
  try {
    Action();
  } catch (...) {
    FError = true;
    throw;
  }
}

void TZCLXMLWellFormedWriter::CheckName(const String& Name) {
  for (size_t i = 0; i < Name.size(); ++i) {
    // The colon belongs to neither class, so a prefix has to be passed separately and not inside
    // the name. An empty name passes; callers test for that themselves.
    if (!zcXMLHasClass(Name[i], i == 0 ? xccNameStart : xccNameChar))
      throw EZCLXMLException(
          Format(u"Invalid name character in \"%s\". The %d character, hexadecimal value %s, cannot be included in a name.",
                 {Name, static_cast<Integer>(i), zcXMLHex4(Name[i])}));
  }
}

String TZCLXMLWellFormedWriter::FindNamespace(const String& Prefix, bool& Found) const {
  // Searched from the newest entry back, so an inner declaration hides an outer one of the same
  // prefix.
  for (Integer i = static_cast<Integer>(FNamespaces.size()) - 1; i >= 0; --i)
    if (FNamespaces[i].Prefix == Prefix) {
      Found = true;
      return FNamespaces[i].Name;
    }
  Found = false;
  return {};
}

void TZCLXMLWellFormedWriter::CompleteStartTag() {
  // Prefixes are resolved only when the start tag is about to end, since a declaration may follow
  // its use, as in <p:a p:x="1" xmlns:p="u">. In other states there is nothing to check.
  if (FRaw->GetWriteState() != xwsElement) return;
  std::vector<std::pair<String, String>> resolved;  // (namespace, local name)
  for (const TAttrName& a : FAttrs) {
    // Attributes without a prefix belong to no namespace, and WriteStartAttribute has already
    // compared their names.
    if (a.Prefix.empty() || a.Prefix == u"xmlns") continue;
    bool found;
    String ns = FindNamespace(a.Prefix, found);
    if (!found) throw EZCLXMLException(Format(u"Unable to find namespace for the \"%s\" prefix", {a.Prefix}));
    // p:x and q:x differ in name but are the same attribute when both prefixes stand for one
    // namespace.
    for (const auto& r : resolved)
      if (r.first == ns && r.second == a.LocalName)
        throw EZCLXMLException(Format(u"\"%s\" is a duplicate attribute name.", {QName(a.Prefix, a.LocalName)}));
    resolved.push_back({ns, a.LocalName});
  }
  const String& prefix = FScopes.back().Prefix;
  if (!prefix.empty()) {
    bool found;
    FindNamespace(prefix, found);
    if (!found) throw EZCLXMLException(Format(u"Unable to find namespace for the \"%s\" prefix", {prefix}));
  }
  // Emptied so that these names are not compared with those of the next element.
  FAttrs.clear();
}

TZCLXMLWriteState TZCLXMLWellFormedWriter::GetWriteState() { return FError ? xwsError : FRaw->GetWriteState(); }

void TZCLXMLWellFormedWriter::WriteStartDocument(Integer Standalone) {
  Guard([&] { FRaw->WriteStartDocument(Standalone); });
}

void TZCLXMLWellFormedWriter::WriteEndDocument() {
  Guard([&] { FRaw->WriteEndDocument(); });
}

void TZCLXMLWellFormedWriter::WriteStartElement(const String& Prefix, const String& LocalName,
                                                const String& Namespace) {
  Guard([&] {
    CompleteStartTag();
    if (LocalName.empty()) throw EZCLXMLArgumentException(u"The empty string is not a valid local name.");
    CheckName(LocalName);
    if (!Prefix.empty()) CheckName(Prefix);
    FRaw->WriteStartElement(Prefix, LocalName, Namespace);
    // Stores the index of the last namespace known before this element's own declarations. With
    // only the built-in two it is 1; a declaration on the element gets index 2, and the end call
    // cuts the list back to 1 + 1 = 2 entries.
    FScopes.push_back({Prefix, static_cast<Integer>(FNamespaces.size()) - 1});
  });
}

void TZCLXMLWellFormedWriter::WriteEndElement() {
  Guard([&] {
    CompleteStartTag();
    // One scope means that only the document's own is left.
    if (FScopes.size() <= 1) throw EZCLXMLArgumentException(u"There was no XML start tag open.");
    FRaw->WriteEndElement();
    // Drops the declarations of this element, which makes any outer ones they hid visible again.
    FNamespaces.resize(FScopes.back().NamespaceTop + 1);
    FScopes.pop_back();
  });
}

void TZCLXMLWellFormedWriter::WriteFullEndElement() {
  Guard([&] {
    CompleteStartTag();
    if (FScopes.size() <= 1) throw EZCLXMLException(u"There was no XML start tag open.");
    FRaw->WriteFullEndElement();
    FNamespaces.resize(FScopes.back().NamespaceTop + 1);
    FScopes.pop_back();
  });
}

void TZCLXMLWellFormedWriter::WriteStartAttribute(const String& Prefix, const String& LocalName) {
  Guard([&] {
    if (LocalName.empty()) throw EZCLXMLArgumentException(u"The empty string is not a valid local name.");
    CheckName(LocalName);
    if (!Prefix.empty()) CheckName(Prefix);
    FInNamespaceDecl = false;
    // Recognises both forms of a declaration: xmlns:p binds the prefix p, plain xmlns the empty
    // prefix. The binding is made in WriteEndAttribute, once the value is complete.
    if (Prefix == u"xmlns") {
      if (LocalName == u"xml" || LocalName == u"xmlns")
        throw EZCLXMLArgumentException(Format(u"The %s is invalid for local name", {LocalName}));
      FInNamespaceDecl = true;
      FDeclaredPrefix = LocalName;
    } else if (Prefix.empty() && LocalName == u"xmlns") {
      FInNamespaceDecl = true;
      FDeclaredPrefix.clear();
    }
    FDeclaredNamespace.clear();
    FRaw->WriteStartAttribute(Prefix, LocalName);
    // Catches a repeated spelling at once. Equal names under different prefixes are found later by
    // CompleteStartTag.
    for (const TAttrName& a : FAttrs)
      if (a.LocalName == LocalName && a.Prefix == Prefix)
        throw EZCLXMLException(Format(u"\"%s\" is a duplicate attribute name.", {QName(Prefix, LocalName)}));
    FAttrs.push_back({LocalName, Prefix});
  });
}

void TZCLXMLWellFormedWriter::WriteEndAttribute() {
  Guard([&] {
    if (FInNamespaceDecl) {
      // A redeclaration on the same element replaces the earlier one.
      Integer scopeTop = FScopes.back().NamespaceTop;
      bool replaced = false;
      // Stops above scopeTop, so a binding of the same prefix on an outer element is not changed
      // but only hidden by a new entry.
      for (Integer i = static_cast<Integer>(FNamespaces.size()) - 1; i > scopeTop; --i)
        if (FNamespaces[i].Prefix == FDeclaredPrefix) {
          FNamespaces[i].Name = FDeclaredNamespace;
          replaced = true;
        }
      if (!replaced) FNamespaces.push_back({FDeclaredNamespace, FDeclaredPrefix});
      FInNamespaceDecl = false;
    }
    FRaw->WriteEndAttribute();
  });
}

void TZCLXMLWellFormedWriter::WriteCData(const String& Text) {
  Guard([&] {
    CompleteStartTag();
    FRaw->WriteCData(Text);
  });
}

void TZCLXMLWellFormedWriter::WriteComment(const String& Text) {
  Guard([&] {
    CompleteStartTag();
    FRaw->WriteComment(Text);
  });
}

void TZCLXMLWellFormedWriter::WriteChars(const Char* Characters, Integer Count) {
  Guard([&] {
    // The value of a declaration is collected here as well as written, since the raw writer does
    // not hand it back.
    if (FInNamespaceDecl && Count > 0) FDeclaredNamespace.append(Characters, Count);
    FRaw->WriteChars(Characters, Count);
  });
}

void TZCLXMLWellFormedWriter::WriteCharEntity(Char Character) {
  Guard([&] {
    // Has no effect inside an attribute value, as the raw writer does not report an open start tag
    // there.
    CompleteStartTag();
    if (Character >= 0xD800 && Character <= 0xDFFF)
      throw EZCLXMLArgumentException(u"The surrogate pair is invalid. Missing a low surrogate character.");
    // An entity would reach the output but not the collected namespace, so declarations accept
    // plain characters only.
    if (FInNamespaceDecl)
      throw EZCLXMLArgumentException(Format(u"The %s expected, but %s specified.", {u"Namespace", u"CharEntity"}));
    FRaw->WriteCharEntity(Character);
  });
}

void TZCLXMLWellFormedWriter::WriteEntityRef(const String& Name) {
  Guard([&] {
    CompleteStartTag();
    if (Name.empty()) throw EZCLXMLArgumentException(u"The empty string is not a valid name.");
    CheckName(Name);
    if (FInNamespaceDecl)
      throw EZCLXMLArgumentException(Format(u"The %s expected, but %s specified.", {u"Namespace", u"EntityRef"}));
    FRaw->WriteEntityRef(Name);
  });
}

void TZCLXMLWellFormedWriter::WriteRawChars(const Char* Buffer, Integer BufferLength, Integer Index, Integer Count) {
  Guard([&] {
    CompleteStartTag();
    if (Buffer == nullptr) throw EZCLXMLArgumentNullException(u"buffer");
    // Index may equal BufferLength, which allows an empty range at the end.
    if (Index < 0 || Index > BufferLength) throw EZCLXMLArgumentOutOfRangeException(u"index");
    // Written as a subtraction because Index + Count could overflow; the line before makes sure
    // that the difference is not negative.
    if (Count < 0 || Count > BufferLength - Index) throw EZCLXMLArgumentOutOfRangeException(u"count");
    if (FInNamespaceDecl)
      throw EZCLXMLArgumentException(Format(u"The %s expected, but %s specified.", {u"Namespace", u"Raw"}));
    FRaw->WriteRawChars(Buffer, BufferLength, Index, Count);
  });
}

void TZCLXMLWellFormedWriter::WriteRaw(const String& Text) {
  Guard([&] {
    CompleteStartTag();
    if (FInNamespaceDecl)
      throw EZCLXMLArgumentException(Format(u"The %s expected, but %s specified.", {u"Namespace", u"Raw"}));
    FRaw->WriteRaw(Text);
  });
}

void TZCLXMLWellFormedWriter::WriteSurrogateCharEntity(Char Low, Char High) {
  Guard([&] {
    // The low half comes first in the parameters. Checking both here matters because the raw
    // writer combines them unseen.
    if (!zcXMLIsLowSurrogate(Low) || !zcXMLIsHighSurrogate(High))
      throw EZCLXMLInvalidSurrogatePairException(
          Format(u"The surrogate pair (%s, %s) is invalid. A high surrogate character (0xD800 - 0xDBFF) must always "
                 u"be paired with a low surrogate character (0xDC00 - 0xDFFF).",
                 {zcXMLHex4(Low), zcXMLHex4(High)}));
    if (FInNamespaceDecl)
      throw EZCLXMLArgumentException(Format(u"The %s expected, but %s specified.", {u"Namespace", u"CharEntity"}));
    FRaw->WriteSurrogateCharEntity(Low, High);
  });
}

void TZCLXMLWellFormedWriter::Close() {
  // After a failure the raw writer is not closed from here, and the error state remains what
  // GetWriteState reports.
  if (FError) return;
  FRaw->Close();
}

void TZCLXMLWellFormedWriter::Flush() {
  // Goes through Guard, so a failed write marks this writer as failed too.
  Guard([&] { FRaw->Flush(); });
}
