#pragma once
// The document tree's short way through XML text: UTF-8 bytes in memory read straight into a
// tree builder, without the pull reader's decoding window and node records. It takes only text
// it reads exactly as the reader would (comments dropped, no namespaces, one root) and gives up
// on anything else, errors included; the caller then reads the text again with the reader, which
// decides and reports.

#include <cstddef>
#include <string_view>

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
  // (never for CDATA).
  virtual void Text(String&& Value, bool Blank) = 0;
  virtual void EndElement() = 0;
};

// False when the text holds anything the short way does not take; what the sink got is then to
// be discarded.
bool zcXMLFastParse(const Byte* Data, size_t Size, TZCLXMLFastSink& Sink);
// Whether the short way takes the text at all; nothing is built.
bool zcXMLFastTakes(const Byte* Data, size_t Size);
