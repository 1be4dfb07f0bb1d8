#pragma once
// Checks shared by the tests of the document tree's short way through UTF-8 text.

#include <gtest/gtest.h>

#include <string>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.XML.Fast.h"
#include "zcl/base/ZCL.FileFormats.XML.h"

namespace zcl_xml_fast_test {

inline bool FastTakes(const std::string& Text) {
  return zcXMLFastTakes(reinterpret_cast<const Byte*>(Text.data()), Text.size());
}

// Loads a document; a named encoding makes the text reader read it.
inline TZCLXMLDocument* LoadDocument(const std::string& Text, TEncoding* Encoding) {
  TBytesStream stream(TBytes(Text.begin(), Text.end()));
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  try {
    doc->LoadFromStream(&stream, Encoding);
  } catch (const Exception&) {
  }
  return doc;
}

// A UTF-8 text loads into the same tree, with the same error, either way. Returns whether it did.
inline bool SameAsReader(const std::string& Text, std::string* Difference = nullptr) {
  TZCLXMLDocument* fast = LoadDocument(Text, nullptr);
  TZCLXMLDocument* reader = LoadDocument(Text, TEncoding::GetUTF8());
  const bool same = fast->Equals(reader) && fast->GetLoadError() == reader->GetLoadError() &&
                    fast->GetLoadErrorLine() == reader->GetLoadErrorLine() &&
                    fast->GetLoadErrorPosition() == reader->GetLoadErrorPosition();
  if (!same && Difference)
    *Difference = "error \"" + StringToUTF8(fast->GetLoadError()) + "\" against \"" +
                  StringToUTF8(reader->GetLoadError()) + "\"";
  Free(fast);
  Free(reader);
  return same;
}

inline void ExpectSameAsReader(const std::string& Text) {
  std::string difference;
  EXPECT_TRUE(SameAsReader(Text, &difference)) << difference;
}

}  // namespace zcl_xml_fast_test
