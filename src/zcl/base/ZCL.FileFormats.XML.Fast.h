#pragma once
// The document tree's short way through XML text: UTF-8 bytes in memory read straight into a
// tree builder, without the pull reader's decoding window and node records. It takes only text
// it reads exactly as the reader would (comments dropped, no namespaces, one root) and gives up
// on anything else, errors included; the caller then reads the text again with the reader, which
// decides and reports.

#include <cstddef>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtl/RTL.Types.h"

// Names come as their ASCII bytes (the short way takes no other), so that a short one is made
// straight into its string.
class TZCLXMLFastSink {
 public:
  virtual ~TZCLXMLFastSink() = default;
  // False refuses the element, and with it the short way.
  virtual bool StartElement(std::string_view Name) = 0;
  // An attribute of the start tag whose value is ASCII text standing for itself (no reference,
  // line end or escape in it): mostly they are.
  virtual void PlainAttribute(std::string_view Name, std::string_view Value) = 0;
  // Any other attribute: its value is read into the empty string given back, which stays in place
  // until EndAttribute.
  virtual String& BeginAttribute(std::string_view Name) = 0;
  virtual void EndAttribute() = 0;
  // The start tag is complete; Empty for "<name/>".
  virtual void EndStartTag(bool Empty) = 0;
  // Whether white space alone between tags is content at this point; otherwise it is not passed.
  virtual bool KeepsBlank() const = 0;
  // A piece of character data, with line ends and references resolved. Blank: white space only
  // (never for CDATA). The units stay in place only during the call.
  virtual void Text(StringView Value, bool Blank) = 0;
  virtual void EndElement() = 0;
};

// False when the text holds anything the short way does not take; what the sink got is then to
// be discarded.
bool zcXMLFastParse(const Byte* Data, size_t Size, TZCLXMLFastSink& Sink);
// Whether the short way takes the text at all; nothing is built.
bool zcXMLFastTakes(const Byte* Data, size_t Size);

// ASCII bytes as UTF-16 units. Nothing beyond the N bytes and units is touched: the last eight
// or four are done again, overlapping, instead of one at a time.
inline void zcXMLWidenAscii(Char* D, const Byte* P, size_t N) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  if (N >= 8) {
    size_t i = 0;
    for (; i + 16 <= N; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    auto eight = [&](size_t At) {
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(P + At));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(D + At), _mm_unpacklo_epi8(v, zero));
    };
    if (N - i > 8) eight(i);
    if (i < N) eight(N - 8);
    return;
  }
  if (N >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, P, 4);
    std::memcpy(&tail, P + N - 4, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(D), _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(head)), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(D + N - 4),
                     _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(tail)), zero));
    return;
  }
#endif
  for (size_t i = 0; i < N; ++i) D[i] = P[i];
}
