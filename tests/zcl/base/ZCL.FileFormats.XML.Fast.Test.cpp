// The document tree's short way through UTF-8 text must build exactly the tree the text reader
// builds, and must leave every document it does not take (errors above all) to the reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.XML.FastTestUtil.h"

namespace {

using namespace zcl_xml_fast_test;

const char* const kTaken[] = {
    "<a/>",
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n<a x='1'/>",
    // References, the five entities, an undeclared entity kept as written, "_xHHHH_" escapes.
    "<a t=\"&lt;&#x41;&#66;&quot;&apos;&gt;&amp;&unknown;_x0001_\">&#32;&#x1F600;&foo; x_x0007_y</a>",
    // Line ends: CR LF and CR become LF in text and a space in attribute values; tab and LF too.
    "<a v=\"1\r\n2\r3\t4\n5\">x\r\ny\rz</a>",
    // White space alone: dropped between elements, kept where preserved and inside a text.
    "<a>\n  <b> x </b>\n  <c xml:space=\"preserve\">  </c> <d xml:space='preserve'><e>\t</e></d>\n</a>",
    // Text pieces parted by comments and CDATA form one text; an empty CDATA counts.
    "<a> one <!-- c --> two <![CDATA[ <three> ]] ]]> four<b/>five<![CDATA[]]></a>",
    "<a>&#32; <!-- --> &#9;</a><!-- after -->\n",
    // Non-ASCII text, attribute values and comments; a character outside the BMP.
    "<a n=\"\xC3\xBC\xE2\x82\xAC\">\xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9<!-- \xC2\xA9 --></a>",
    // A document type declaration with an internal subset, skipped unread.
    "<?xml version='1.0'?><!DOCTYPE a [<!ELEMENT a ANY><!ENTITY e \"]>\"><!-- ] --><?pi ]?>]>\n<a>&e;</a>",
    "<!DOCTYPE a PUBLIC \"-//x\" 'y.dtd'><a/>",
    "<!DOCTYPE a SYSTEM \"a.dtd\" ><a/>",
    // Long names are shared, short ones copied; a colon is part of the name.
    "<a:very-long-element-name some-long-attribute-name='v' "
    "x:y='w'><a:very-long-element-name/></a:very-long-element-name>",
    "<a b = 'q\"' c=\"q'>\" ></a >",
    // Runs longer than a block of sixteen bytes, stopped inside a later block; references that
    // make an "_xHHHH_" escape; CR in the white space before a text.
    "<a v='0123456789abcdef\"0123456789abcdef&amp;0123456789abcdef_x0001_\x7F'>0123456789abcdef\t\n]\x7F"
    "0123456789abcdef&#95;x0002_ \xC3\xA9 0123456789abcdef</a>",
    // Names, values and texts of the lengths around the steps in which ASCII is widened.
    "<abc d='efg' hijk='lmno' pqrstuv='wxyz012' abcdefgh='ijklmnop' abcdefghi='jklmnopqr' "
    "abcdefghijklmno='pqrstuvwxyz0123' abcdefghijklmnop='qrstuvwxyz012345' abcdefghijklmnopq='rstuvwxyz0123456'>"
    "<b>c</b><bc>de</bc><bcdefghijklmnopqrstuvwxyz>abcdefghijklmnopqrstuvwxyz0123456</bcdefghijklmnopqrstuvwxyz></abc>",
    "<a w=\"&#x5F;x005F_\">\r\n  \r  x <b>&#95;x0007_</b>\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t<c/></a>",
};

TEST(ZCLXMLFastLoad, TakesWhatItReadsAsTheReaderDoes) {
  for (const char* text : kTaken) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(FastTakes(text));
    ExpectSameAsReader(text);
  }
}

// Cut at every byte, each document must be read only up to its end, either way, and end as the
// reader ends it. The bytes are copied to a block of their exact size so that a read past the end
// is caught.
TEST(ZCLXMLFastLoad, ReadsNoFurtherThanTheEndOfATruncatedText) {
  for (const char* text : kTaken) {
    const std::string whole = text;
    for (size_t n = 0; n <= whole.size(); ++n) {
      const std::string cut = whole.substr(0, n);
      SCOPED_TRACE(cut);
      const std::vector<Byte> exact(cut.begin(), cut.end());
      zcXMLFastTakes(exact.data(), exact.size());
      ExpectSameAsReader(cut);
    }
  }
}

TEST(ZCLXMLFastLoad, LeavesErrorsAndRareFormsToTheReader) {
  const char* const cases[] = {
      "<a>]]></a>",
      "<a x='1' x='2'/>",
      "<a></b>",
      "<a><b></a>",
      "<a><!-- a -- b --></a>",
      "<a x='<'/>",
      "<a/><b/>",
      "<a/>text",
      "<a>&#xZZ;</a>",
      "<a>& b</a>",
      "<a>\x01</a>",
      "<a>0123456789abcdefgh\x01</a>",
      "<a x='0123456789abcdefgh\x01'/>",
      "<a>\xC3\xA9\xEF\xBF\xBE</a>",
      "<a x='\xC3\xA9\xEF\xBF\xBE'/>",
      "<a x='1'y='2'/>",
      "<a",
      "<?xml version='1.1'?><a/>",
      "<?pi?><a/>",
      "<a><?pi?></a>",
      "<\xC3\xA9l\xC3\xA9ment/>",
      "<!DOCTYPE a [ <!ENTITY e \"x\">  <a/>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(FastTakes(text));
    ExpectSameAsReader(text);
  }
  // Bytes that are no UTF-8, and other encodings, are the reader's alone (a named encoding reads
  // them differently, so there is no second reading to compare with).
  EXPECT_FALSE(FastTakes("<a>\xC3</a>"));
  EXPECT_FALSE(FastTakes("<a>\xED\xA0\x80</a>"));
  EXPECT_FALSE(FastTakes("<a x='\xF4\x90\x80\x80'/>"));
  EXPECT_FALSE(FastTakes("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>"));
  EXPECT_FALSE(FastTakes(std::string("\xFF\xFE<\0a\0/\0>\0", 10)));
}

TEST(ZCLXMLFastLoad, DeepNestingIsRefusedAsBefore) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<a>";
  for (int i = 0; i < 5000; ++i) text += "</a>";
  ExpectSameAsReader(text);
  TBytesStream stream(TBytes(text.begin(), text.end()));
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  doc->LoadFromStream(&stream);
  EXPECT_TRUE(doc->HasLoadError());
  Free(doc);
}

TEST(ZCLXMLFastLoad, ReadsAFileStreamAndLeavesItAtTheEnd) {
  const std::string text = "<a x='1'><b>t</b></a>";
  TBytesStream memory(TBytes(text.begin(), text.end()));
  // A stream that is not a memory stream is read into a buffer first.
  struct TPlainStream : TStream {
    explicit TPlainStream(TStream* AInner) : Inner(AInner) {}
    Integer Read(void* Buffer, Integer Count) override { return Inner->Read(Buffer, Count); }
    Integer Write(const void*, Integer) override { return 0; }
    Int64 Seek(Int64 Offset, TSeekOrigin Origin) override { return Inner->Seek(Offset, Origin); }
    TStream* Inner;
  } stream(&memory);
  TZCLXMLDocument* doc = Create<TZCLXMLDocument>();
  doc->LoadFromStream(&stream);
  EXPECT_FALSE(doc->HasLoadError());
  ASSERT_EQ(doc->GetCount(), 1);
  EXPECT_EQ(doc->GetNode(0)->GetAttributes()->GetValue(u"x"), u"1");
  EXPECT_EQ(doc->GetNode(0)->GetNodeValue(u"b"), u"t");
  EXPECT_EQ(stream.GetPosition(), static_cast<Int64>(text.size()));
  Free(doc);
}

}  // namespace
