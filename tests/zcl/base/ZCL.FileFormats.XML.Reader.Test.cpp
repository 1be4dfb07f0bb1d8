/*
 * These tests run the XML reader over in-memory documents and compare what it reports with literal
 * text. Dump walks the whole input and flattens each node and its attributes into lines, and Error
 * runs the same walk but keeps the message of the exception that ends it. A leading number in an
 * expected line is the node kind: 1 element, 3 text, 4 CDATA, 7 instruction, 8 comment, 13 white
 * space, 14 significant white space, 15 end tag, 17 declaration. Other tests drive the reader by
 * hand for lookups, positions and the round trip with the writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.FileFormats.XML.Reader.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"
#include "zcl/base/ZCL.FileFormats.XML.Writer.h"

namespace {

// Gives a fresh value-initialised settings object on every call, so a test that changes a copy
// cannot affect the next one.
TZCLXMLReaderSettings Defaults() { return {}; }

// One line per node: kind, qualified name, "=" and the value as GetValue gives it; attributes
// follow their element as "@name=value".
std::string Dump(const std::string& Xml, TZCLXMLReaderSettings Settings = Defaults(), Integer Chunk = 1 << 30) {
  // The stream is declared before the reader, so it is destroyed after it; the reader works on a
  // plain pointer to it. The default chunk of 1 << 30 is far above the size of these documents, so
  // they are not cut up.
  TTrickleStream stream(Xml, Chunk);
  auto r = TZCLXMLReader::Create(Settings, &stream);
  std::string out;
  while (r->Read()) {
    TZCLXMLNodeData* n = r->Node();
    // GetValue follows the reader's current position, so the element's own value has to be taken
    // before the loop below moves on to its attributes.
    out += std::to_string(int(n->NodeType)) + ":" + StringToUTF8(n->GetQualifiedName()) + "=" +
           StringToUTF8(r->GetValue()) + (n->IsEmptyElement() ? "/" : "") + "\n";
    // From an element the first call lands on its first attribute. Node() is asked again each
    // time, because n still refers to the element.
    while (r->MoveToNextAttribute())
      out += "@" + StringToUTF8(r->Node()->GetQualifiedName()) + "=" + StringToUTF8(r->Node()->Value) + "\n";
    // Goes back from the last attribute to the owning element before the next Read.
    r->MoveToElement();
  }
  return out;
}

// The nodes dumped before the failure are lost with the exception, so a test can check either the
// nodes or the error of one document, not both at once.
std::string Error(const std::string& Xml, TZCLXMLReaderSettings Settings = Defaults()) {
  return RaisedMessage<EZCLXMLException>([&] { Dump(Xml, Settings); });
}

}  // namespace

// Fixes what GetValue gives for each kind of node. Text is trimmed unless xml:space='preserve'
// applies, which is why the white-space node shows an empty value.
TEST(ZCLXMLReader, NodesAndValues) {
  EXPECT_EQ(Dump("<a/>"), "1:a=/\n");
  EXPECT_EQ(Dump("<a></a>"), "1:a=\n15:a=\n");
  EXPECT_EQ(Dump("<a> x </a>"), "1:a=\n3:=x\n15:a=\n");
  EXPECT_EQ(Dump("<a xml:space='preserve'> x </a>"), "1:a=\n@xml:space=preserve\n3:= x \n15:a=\n");
  EXPECT_EQ(Dump("<a>\n  <b/></a>"), "1:a=\n13:=\n1:b=/\n15:a=\n");
  TZCLXMLReaderSettings s;
  s.IgnoreWhitespace = true;
  EXPECT_EQ(Dump("<a>\n  <b/></a>", s), "1:a=\n1:b=/\n15:a=\n");
  // The declaration gives its text as one value and also as attributes. Blanks around the
  // instruction's data are dropped, and "]]" inside CDATA does not end it, since only "]]>" does.
  EXPECT_EQ(Dump("<?xml version='1.0'?><r><!--c--><?pi   data ?><![CDATA[a]]b]]></r>"),
            "17:xml=version='1.0'\n@version=1.0\n1:r=\n8:=c\n7:pi=data\n4:=a]]b\n15:r=\n");
  // The DOCTYPE produces no node, and both "\r\n" and a lone "\r" arrive as "\n".
  EXPECT_EQ(Dump("<!DOCTYPE r [ <!ENTITY e 'x'> ]><r>a\r\nb\rc</r>"), "1:r=\n3:=a\nb\nc\n15:r=\n");
  // In an attribute a literal tab becomes a blank, while the tab written as &#9; stays a tab.
  // References to unknown entities are kept as text instead of raising an error.
  EXPECT_EQ(Dump("<a x='a&#9;b\tc' y='&foo;' z='&#60;&amp;'>&#x1F600;&lt;&unknown;</a>"),
            "1:a=\n@x=a\tb c\n@y=&foo;\n@z=<&\n3:=\xF0\x9F\x98\x80<&unknown;\n15:a=\n");
}

// Long runs of text are taken in blocks: escapes, stops and blank text must be found wherever
// they fall in a block.
TEST(ZCLXMLReader, LongRunsInTextAndAttributes) {
  TZCLXMLReaderSettings ignore;
  ignore.IgnoreWhitespace = true;
  // The position of each special character is deliberate. In the first two cases 15 letters
  // precede _x0001_, so the escape lies across a boundary at 16 characters. In the blank runs a
  // single "." after 17 blanks must turn the run into text, and xml:space='preserve' must keep a
  // run even when white space is ignored.
  const struct {
    const char* Xml;
    const char* Dump;
    bool IgnoreWhitespace;
  } cases[] = {
      {"<a>abcdefghijklmno_x0001_p</a>", "1:a=\n3:=abcdefghijklmno\x01p\n15:a=\n", false},
      {"<a x='abcdefghijklmno_x0001_p'/>", "1:a=/\n@x=abcdefghijklmno\x01p\n", false},
      {"<a x='abcdefgh\"ijklmn>op&amp;qrstuvwx'/>", "1:a=/\n@x=abcdefgh\"ijklmn>op&qrstuvwx\n", false},
      {"<a>abcdefg\xE4\xB8\xADhijklmnop\nqrstuvwxyz]a</a>",
       "1:a=\n3:=abcdefg\xE4\xB8\xADhijklmnop\nqrstuvwxyz]a\n15:a=\n", false},
      {"<a>                   <b/></a>", "1:a=\n1:b=/\n15:a=\n", true},
      {"<a>                 . <b/></a>", "1:a=\n3:=.\n1:b=/\n15:a=\n", true},
      {"<a xml:space='preserve'>                  </a>",
       "1:a=\n@xml:space=preserve\n14:=                  \n15:a=\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(c.Xml, c.IgnoreWhitespace ? ignore : Defaults()), c.Dump) << c.Xml;
  // The raw control character is refused, though its escaped form is accepted above. "<a>" takes 3
  // columns and the letters 18, so the error is at column 22.
  EXPECT_EQ(Error("<a>abcdefghijklmnopqr\x01</a>"),
            "'\x01', hexadecimal value 0x 1, is an invalid character. Line 1, position 22");
}

TEST(ZCLXMLReader, NamespacesAndAttributeLookups) {
  // The prefixed and the plain x are different attributes: a default namespace covers elements
  // without a prefix, but not attributes, so the plain x has no namespace.
  const std::string xml = "<p:a xmlns:p='urn:p' xmlns='urn:d' p:x='1' x='2'><b/><q:c/></p:a>";
  TBytesStream stream(TBytes(xml.begin(), xml.end()));
  auto r = TZCLXMLReader::Create(Defaults(), &stream);
  ASSERT_TRUE(r->Read());
  EXPECT_EQ(r->Node()->NamespaceURI, u"urn:p");
  String v;
  EXPECT_TRUE(r->TryGetAttribute(u"x", v));
  EXPECT_EQ(v, u"2");
  EXPECT_TRUE(r->TryGetAttribute(u"p:x", v));
  EXPECT_EQ(v, u"1");
  EXPECT_EQ(r->GetAttribute(u"x", u"urn:p"), u"1");
  // A namespace or prefix the document never named stands for the empty one.
  EXPECT_EQ(r->GetAttribute(u"x", u"urn:unknown"), u"2");
  EXPECT_TRUE(r->TryGetAttribute(u"zz", u"x", u"", v));
  EXPECT_EQ(v, u"2");
  EXPECT_TRUE(r->TryGetAttribute(u"", u"x", u"urn:unknown", v));
  EXPECT_EQ(v, u"2");
  EXPECT_TRUE(r->TryGetAttribute(u"p", u"x", u"", v));
  EXPECT_EQ(v, u"1");
  // A namespace declaration is an attribute too, found by the prefix it declares together with the
  // reserved namespace of xmlns.
  EXPECT_EQ(r->GetAttribute(u"p", u"http://www.w3.org/2000/xmlns/"), u"urn:p");
  ASSERT_TRUE(r->Read());
  EXPECT_EQ(r->Node()->NamespaceURI, u"urn:d");
  ASSERT_TRUE(r->Read());
  // The prefix q is never declared. The reader raises no error and reports the prefix itself as
  // the namespace.
  EXPECT_EQ(r->Node()->NamespaceURI, u"q");
  TZCLXMLReaderSettings off;
  // With namespaces off a name may hold several colons, and xml:space is an ordinary attribute:
  // 'x' passes here, while 'keep' is refused under the default settings.
  off.Namespaces = false;
  EXPECT_EQ(Dump("<a:b:c xml:space='x'/>", off), "1:a:b:c=/\n@xml:space=x\n");
}

TEST(ZCLXMLReader, ErrorsCarryLineAndPosition) {
  // Columns count from 1, and an error at the end of the input points one past the last character:
  // "<a><b>" has 6 characters and fails at 7. Open elements are listed innermost first. The
  // reference &#x100000041; would become 0x41 if cut to 32 bits, so its overflow must be noticed,
  // which happens at the last digit, column 15.
  struct Case {
    const char* Xml;
    const char* Message;
  } cases[] = {
      {"", "Root element is missing."},
      {"<r>", "Unexpected end of file has occurred. The following elements are not closed: r. Line 1, position 4"},
      {"<a><b>",
       "Unexpected end of file has occurred. The following elements are not closed: b, a. Line 1, position 7"},
      // The input ends inside a name.
      {"<r", "Unexpected end of file while parsing Name has occurred. Line 1, position 3"},
      {"<a><b", "Unexpected end of file while parsing Name has occurred. Line 1, position 6"},
      {"<r a", "Unexpected end of file while parsing Name has occurred. Line 1, position 5"},
      {"<r a ", "Unexpected end of file has occurred. Line 1, position 6"},
      {"<r/", "Unexpected end of file while parsing > has occurred. Line 1, position 4"},
      {"<a/><b/>", "There are multiple root elements. Line 1, position 6"},
      {"abc", "Data at the root level is invalid. Line 1, position 1"},
      {"<a x='1'y='2'/>", "'y' is an unexpected token. Expecting white space. Line 1, position 9"},
      {"<a x='<'/>", "'<', hexadecimal value 0x3C, is an invalid attribute character. Line 1, position 7"},
      {"<a>&#x100000041;</a>", "Invalid value of a character entity reference. Line 1, position 15"},
      {"<a xmlns:p=''/>", "Invalid namespace declaration. Line 1, position 12"},
      {"<a xml:space='keep'/>", "'keep' is an invalid xml:space value. Line 1, position 4"},
      {"<a>\n  </b>",
       "The 'a' start tag on line '1' position '2' does not match the end tag of 'b'. Line 2, position 5"},
      {"<!-- a -- b --><r/>",
       "An XML comment cannot contain '--', and '-' cannot be the last character. Line 1, position 8"},
      {"<?xml encoding='utf-8' version='1.0'?><r/>", "Syntax for an XML declaration is invalid. Line 1, position 7"},
      // The declaration's end names its token with the quotes.
      {"<?xml version='1.0'?x<r/>", "'x' is an unexpected token. The expected token is ''>''. Line 1, position 21"},
      {"<r/x>", "'/' is an unexpected token. The expected token is '>'. Line 1, position 3"},
      {" <?xml version='1.0'?><r/>",
       "Unexpected XML declaration. The XML declaration must be the first node in the document, and no white space "
       "characters are allowed to appear before it. Line 1, position 4"},
      {"<r/><!DOCTYPE r>", "Unexpected DTD declaration. Line 1, position 5"},
      {"<?p:i x?><r/>", "The ':' character, hexadecimal value 0x3A, cannot be included in a name. Line 1, position 4"},
      {"<r>a]]>b</r>", "']]&gt;' is not allowed in character data. Line 1, position 5"},
      {"<r>\x01</r>", "'\x01', hexadecimal value 0x 1, is an invalid character. Line 1, position 4"},
      {"<r>\xC3</r>", "Invalid character in the given encoding. Line 1, position 4"},
      {"<r>\x01\xC3</r>", "'\x01', hexadecimal value 0x 1, is an invalid character. Line 1, position 4"},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='iso-8859-1'?><r/>",
       "The encoding 'iso-8859-1' in the XML declaration does not match the document's encoding. Line 1, position 31"},
  };
  for (const Case& c : cases) EXPECT_EQ(Error(c.Xml), c.Message) << c.Xml;
  // 0x110000 is one above the highest Unicode code point. Only the end of the message is compared;
  // column 7 is the first digit after "<a>&#x".
  EXPECT_NE(Error("<a>&#x110000;</a>").find("is an invalid character. Line 1, position 7"), std::string::npos);
}

// Stored files rely on these: a repeated attribute name, and any version or standalone value,
// are read as written.
TEST(ZCLXMLReader, RepeatedAttributesAndAnyDeclarationValuesAreRead) {
  EXPECT_EQ(Dump("<a x='1' x='2'/>"), "1:a=/\n@x=1\n@x=2\n");
  // Both prefixes stand for the same namespace, so the two x attributes have one expanded name;
  // they are still reported separately and in order.
  EXPECT_EQ(Dump("<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>"), "1:a=/\n@xmlns:p=u\n@xmlns:q=u\n@p:x=1\n@q:x=2\n");
  EXPECT_EQ(Dump("<?xml version='2.0 ' standalone='YES'?><r/>"),
            "17:xml=version='2.0 ' standalone='YES'\n@version=2.0 \n@standalone=YES\n1:r=/\n");
  EXPECT_EQ(Dump("<?xml version='' encoding='utf-8' standalone=''?><r/>"),
            "17:xml=version='' encoding='utf-8' standalone=''\n@version=\n@encoding=utf-8\n@standalone=\n1:r=/\n");
}

// An "&" that starts no character or predefined entity reference is text, in content and in
// attribute values, wherever a block of input ends.
TEST(ZCLXMLReader, AnAmpersandThatStartsNoReferenceStaysInTheText) {
  // In the third case only &#38; is a real reference. It turns into "&", so "&;&#38;&a b;&-" reads
  // as "&;&&a b;&-".
  const struct {
    const char* Xml;
    const char* Nodes;
  } cases[] = {
      {"<a>A & B</a>", "1:a=\n3:=A & B\n15:a=\n"},
      {"<a>&amp no;&</a>", "1:a=\n3:=&amp no;&\n15:a=\n"},
      {"<a>&;&#38;&a b;&-</a>", "1:a=\n3:=&;&&a b;&-\n15:a=\n"},
      {"<a x='&amp no' y='&' z='R&amp;B &c'/>", "1:a=/\n@x=&amp no\n@y=&\n@z=R&B &c\n"},
  };
  // With chunks of 1 and 3 bytes the input can stop right after "&", before it is known whether a
  // reference follows. The result must not depend on that.
  for (const auto& c : cases)
    for (Integer chunk : {1, 3, 1 << 30}) EXPECT_EQ(Dump(c.Xml, Defaults(), chunk), c.Nodes) << c.Xml << " / " << chunk;
}

// The declaration's encoding is looked up by name, whatever its spelling, and takes over from an
// encoding the caller gave for the text after the declaration.
TEST(ZCLXMLReader, TheDeclaredEncodingIsLookedUpAndTakesOverFromTheCallers) {
  // An unknown name raises the encoding class's own exception, not the reader's, so the Error
  // helper would not fit here.
  EXPECT_EQ(RaisedMessage<EEncodingError>([] { Dump("<?xml version='1.0' encoding='no such'?><r/>"); }),
            "Invalid encoding name \"no such\"");
  // This encoding object belongs to the test. The settings hold just a pointer to it, so it is
  // freed after the last Dump that uses them.
  TEncoding* cp1251 = TEncoding::GetEncoding(1251);
  TZCLXMLReaderSettings given;
  given.Encoding = cp1251;
  // Without a declaration the caller's encoding holds; a declared one is read from after it.
  EXPECT_EQ(Dump("<a>\xC6</a>", given), "1:a=\n3:=\xD0\x96\n15:a=\n");
  // The bytes C3 A9 are one letter in UTF-8 but two characters in windows-1251, so the single
  // letter proves that the declared encoding replaced the given one.
  EXPECT_EQ(Dump("<?xml version='1.0' encoding='UTF-8'?><a>\xC3\xA9</a>", given),
            "17:xml=version='1.0' encoding='UTF-8'\n@version=1.0\n@encoding=UTF-8\n1:a=\n3:=\xC3\xA9\n15:a=\n");
  const std::string cyrillic =
      "17:xml=version='1.0' encoding='windows-1251'\n@version=1.0\n@encoding=windows-1251\n1:a=\n3:=\xD0\x96\n15:a=\n";
  EXPECT_EQ(Dump("<?xml version='1.0' encoding='windows-1251'?><a>\xC6</a>", given), cyrillic);
  TZCLXMLReaderSettings utf8;
  utf8.Encoding = TEncoding::GetUTF8();
  // The opposite direction: byte C6 followed by "<" is not valid UTF-8, so this loads only if the
  // reader has switched to windows-1251 by then.
  EXPECT_EQ(Dump("<?xml version='1.0' encoding='windows-1251'?><a>\xC6</a>", utf8), cyrillic);
  TEncoding::FreeEncoding(cp1251);
}

TEST(ZCLXMLReader, ConformanceModesAndLimits) {
  TZCLXMLReaderSettings frag;
  // Fragment mode lifts the single-root rule: several roots, bare text and empty input are
  // accepted. Text that starts with a reference at root level is still refused.
  frag.Conformance = xcFragment;
  EXPECT_EQ(Dump("<a/><b/>", frag), "1:a=/\n1:b=/\n");
  EXPECT_EQ(Dump("abc", frag), "3:=abc\n");
  EXPECT_EQ(Dump("", frag), "");
  EXPECT_EQ(Error("&amp;", frag), "Data at the root level is invalid. Line 1, position 1");
  TZCLXMLReaderSettings limit;
  // The limit is inclusive: "<a>12345</a>" has 12 characters and fails, "<a>123</a>" has exactly
  // 10 and passes.
  limit.MaxCharactersInDocument = 10;
  EXPECT_EQ(Error("<a>12345</a>", limit), "The input document has exceeded a limit set by MaxCharactersInDocument.");
  EXPECT_EQ(Dump("<a>123</a>", limit), "1:a=\n3:=123\n15:a=\n");
}

TEST(ZCLXMLReader, Encodings) {
  EXPECT_EQ(Dump("\xEF\xBB\xBF<a>\xC3\xA9</a>"), "1:a=\n3:=\xC3\xA9\n15:a=\n");
  // These inputs hold zero bytes, so the length is passed explicitly; otherwise the string would
  // end at the first zero. The next case has no byte order mark and is recognised by its first
  // bytes.
  EXPECT_EQ(Dump(std::string("\xFF\xFE<\0a\0/\0>\0", 10)), "1:a=/\n");
  EXPECT_EQ(Dump(std::string("<\0a\0/\0>\0", 8)), "1:a=/\n");
  EXPECT_EQ(Dump(std::string("\xFE\xFF\0<\0a\0/\0>", 10)), "1:a=/\n");
  EXPECT_EQ(
      Dump("<?xml version='1.0' encoding='windows-1251'?><a>\xC6</a>"),
      "17:xml=version='1.0' encoding='windows-1251'\n@version=1.0\n@encoding=windows-1251\n1:a=\n3:=\xD0\x96\n15:a=\n");
  // The two refusals differ in kind: a four-byte encoding raises ENotImplemented, while EBCDIC
  // input gives an ordinary reader error with a position.
  EXPECT_THROW(Dump(std::string("\0\0\0<", 4)), ENotImplemented);
  EXPECT_EQ(Error("\x4C\x6F\xA7\x94"), "UnknownEncoding: ebcdic Line 1, position 1");
}

// What the writer produces loads back unchanged: escapes, names and significant white space, and
// a literal "_x0002" whose closing underscore would come from the next character's escape.
TEST(ZCLXMLReader, WriterOutputRoundTrips) {
  // The literal _x0041_ looks like an escape for "A" and must come back as seven characters, so
  // the writer has to escape its underscore as well.
  const String text = u"  lead \x01 _x0041_ _x0001_ _x005F_ _x0002\x01 _x0003\uFFFF trail\t ";
  TZCLXMLWriterSettings ws;
  // With rejection on, the control character and U+FFFF in the text would stop the writer; off,
  // they are written as escapes.
  ws.RejectInvalidChars = false;
  TBytesStream out;
  {
    // The block destroys the writer before the stream is rewound and read, so no separate flush is
    // needed.
    auto w = TZCLXMLWriter::Create(&out, ws);
    w->WriteStartElement(u"r");
    // Without this mark the reader would trim the blanks at both ends of the element's text. The
    // attribute value does not need it.
    w->WriteAttributeString(u"xml", u"space", u"preserve");
    w->WriteAttributeString(u"v", text);
    w->WriteString(text);
    w->WriteEndElement();
  }
  out.SetPosition(0);
  TZCLXMLReaderSettings rs;
  rs.IgnoreWhitespace = true;
  auto r = TZCLXMLReader::Create(rs, &out);
  ASSERT_TRUE(r->Read());
  // The first Read gives the XML declaration, the second the element r.
  ASSERT_TRUE(r->Read());
  String v;
  EXPECT_TRUE(r->TryGetAttribute(u"v", v));
  EXPECT_EQ(StringToUTF8(v), StringToUTF8(text));
  ASSERT_TRUE(r->Read());
  EXPECT_EQ(r->Node()->NodeType, xntText);
  EXPECT_EQ(StringToUTF8(r->GetValue()), StringToUTF8(text));
}

// Input arrives in pieces of any size: characters, line ends and references split by a read
// decode as if the document came whole.
TEST(ZCLXMLReader, InputInPieces) {
  // The third document is UTF-16 with a surrogate pair followed by "\r\n", so small chunks cut
  // through a code unit, through the pair and through the line end.
  const std::string docs[] = {
      "<a x='\xC3\xA9&#x1F600;'>\xF0\x9F\x98\x80 a\r\nb\rc&amp;<![CDATA[d\r\ne]]><!--f\r\ng--></a>",
      "<?xml version='1.0' encoding='windows-1251'?>\r\n<a>\xC6</a>",
      std::string("\xFF\xFE<\0a\0>\0=\xD8\0\xDE\r\0\n\0<\0/\0a\0>\0", 24),
  };
  for (const std::string& doc : docs)
    for (Integer chunk = 1; chunk <= 5; ++chunk)
      EXPECT_EQ(Dump(doc, Defaults(), chunk), Dump(doc)) << chunk << " " << doc;
  EXPECT_EQ(Dump("<a>a\r\nb</a>", Defaults(), 1), "1:a=\n3:=a\nb\n15:a=\n");
  // Columns count characters, not bytes: the two-byte letter takes column 4, so the stray C3 is
  // reported at 5.
  EXPECT_EQ(Error("<a>\xC3\xA9\xC3</a>"), "Invalid character in the given encoding. Line 1, position 5");
}

// A large document is decoded as it is read, not held whole; line numbers stay right after the
// consumed text is dropped.
TEST(ZCLXMLReader, LargeDocumentIsStreamed) {
  std::string xml = "<r>\n";
  for (int i = 0; i < 20000; ++i) xml += "  <item n='" + std::to_string(i) + "'>text</item>\r\n";
  const std::string whole = xml + "</r>";
  TBytesStream stream(TBytes(whole.begin(), whole.end()));
  auto r = TZCLXMLReader::Create(Defaults(), &stream);
  int items = 0;
  Int64 furthestAhead = 0;
  while (r->Read()) {
    // End tags carry the same local name, so without the kind check each item would be counted
    // twice.
    if (r->Node()->NodeType != xntElement || r->Node()->LocalName != u"item") continue;
    ++items;
    // A line is 27 to 31 bytes long, so 30 per item approximates what has been consumed. By the
    // last item the estimate is about 8,900 bytes short, well within the 64 KB allowed below.
    furthestAhead = std::max<Int64>(furthestAhead, stream.GetPosition() - items * 30);
    if (items == 15000) {
      EXPECT_EQ(r->Node()->LineNumber, 15001);
      EXPECT_EQ(r->Node()->LinePosition, 4);
    }
  }
  EXPECT_EQ(items, 20000);
  EXPECT_LT(furthestAhead, 64 * 1024);  // read ahead by blocks, not the whole 600 KB
  EXPECT_EQ(
      Error(xml + "  <item>\r\n</r>"),
      "The 'item' start tag on line '20002' position '4' does not match the end tag of 'r'. Line 20003, position 3");
}
