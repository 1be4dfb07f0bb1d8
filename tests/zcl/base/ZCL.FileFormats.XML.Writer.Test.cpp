/*
 * Drives the XML writer through short call sequences and compares the exact bytes, or the exact
 * error text, that come out. Most tests pass a settings record and a lambda to a helper that
 * creates a writer over a memory stream, runs the lambda, closes the writer and returns the bytes.
 * The WellFormed setting decides whether names, duplicates and prefixes are expected to be
 * checked, so each test picks it on purpose. Tests that look at the writer's state after an error
 * create the writer themselves, since the helper's writer is gone by then. The later tests use
 * long or systematically varied input to reach buffer flushes and block copies.
 */
#include "zcl/base/ZCL.FileFormats.XML.Writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"

namespace {

// Runs Body on a writer with the settings and returns the UTF-8 output.
std::string Written(const TZCLXMLWriterSettings& Settings, const std::function<void(TZCLXMLWriter&)>& Body) {
  TBytesStream stream;
  {
    // The writer works on the stream by pointer, so the stream is declared outside this block and
    // outlives it. If Body raises, Close is skipped and the exception travels on to the caller,
    // which is what the error tests catch.
    auto w = TZCLXMLWriter::Create(&stream, Settings);
    Body(*w);
    w->Close();
  }
  TBytes b = stream.GetBytes();
  // The end is taken from GetSize and not from the array's length, so spare capacity in the
  // stream's buffer cannot get into the comparison.
  return std::string(b.begin(), b.begin() + stream.GetSize());
}

// Turns off only the checking and keeps the declaration, unlike NoDecl.
TZCLXMLWriterSettings Raw() {
  TZCLXMLWriterSettings s;
  s.WellFormed = false;
  return s;
}

TZCLXMLWriterSettings NoDecl(bool WellFormed = true) {
  TZCLXMLWriterSettings s;
  s.WellFormed = WellFormed;
  s.NoDeclaration = true;
  return s;
}

}  // namespace

TEST(ZCLXMLWriter, DeclarationAndEscapedText) {
  auto body = [](TZCLXMLWriter& w) {
    w.WriteStartElement(u"a");
    w.WriteString(u"x<y");
    w.WriteEndElement();
  };
  // The declaration appears although the body never calls WriteStartDocument: the first element
  // brings it out.
  EXPECT_EQ(Written(Raw(), body), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a>x&lt;y</a>");
  EXPECT_EQ(Written(NoDecl(false), body), "<a>x&lt;y</a>");
  TZCLXMLWriterSettings standalone = Raw();
  EXPECT_EQ(Written(standalone,
                    [](TZCLXMLWriter& w) {
                      // The settings equal those of Raw; the argument 1 alone adds
                      // standalone="yes".
                      w.WriteStartDocument(1);
                      w.WriteStartElement(u"a");
                      w.WriteEndElement();
                    }),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n<a/>");
}

TEST(ZCLXMLWriter, EmptyAndFullEndElementsWithIndentation) {
  EXPECT_EQ(Written(NoDecl(), [](TZCLXMLWriter& w) { w.WriteStartElement(u"a"); w.WriteEndElement(); }), "<a/>");
  EXPECT_EQ(Written(NoDecl(), [](TZCLXMLWriter& w) { w.WriteStartElement(u"a"); w.WriteFullEndElement(); }),
            "<a></a>");
  TZCLXMLWriterSettings s = NoDecl();
  s.IndentElements = true;
  s.LineBreak = u"\n";
  EXPECT_EQ(Written(s,
                    [](TZCLXMLWriter& w) {
                      w.WriteStartElement(u"r");
                      w.WriteStartElement(u"a");
                      w.WriteAttributeString(u"k", u"v");
                      // With indentation on, a full end tag goes on its own line even though the
                      // element has nothing but an attribute. The element b below holds text, so
                      // its end tag must stay on the same line or the text would gain whitespace.
                      w.WriteFullEndElement();
                      w.WriteElementString(u"b", u"t");
                      w.WriteEndElement();
                    }),
            "<r>\n\t<a k=\"v\">\n\t</a>\n\t<b>t</b>\n</r>");
  // Each attribute now starts a line one level deeper than its element, hence one tab for an
  // attribute of the root.
  s.BreakBeforeAttributes = true;
  EXPECT_EQ(Written(s,
                    [](TZCLXMLWriter& w) {
                      w.WriteStartElement(u"r");
                      w.WriteAttributeString(u"k", u"v");
                      w.WriteEndElement();
                    }),
            "<r\n\tk=\"v\"/>");
  // Inside xml:space="preserve" indentation would become content: none is added there.
  s.BreakBeforeAttributes = false;
  EXPECT_EQ(Written(s,
                    [](TZCLXMLWriter& w) {
                      w.WriteStartElement(u"r");
                      w.WriteStartElement(u"p");
                      w.WriteAttributeString(u"xml", u"space", u"preserve");
                      w.WriteElementString(u"a", u" t ");
                      w.WriteStartElement(u"d");
                      // The inner "default" switches indentation back on for the content of d
                      // only. The start tag of d still follows </a> directly because its parent
                      // preserves space; b gets three tabs for its depth, </d> gets two, and </p>
                      // again follows with no break. Afterwards c is indented as a child of r.
                      w.WriteAttributeString(u"xml", u"space", u"default");
                      w.WriteElementString(u"b", u"t");
                      w.WriteFullEndElement();
                      w.WriteFullEndElement();
                      w.WriteElementString(u"c", u"t");
                      w.WriteEndElement();
                    }),
            "<r>\n\t<p xml:space=\"preserve\"><a> t </a><d xml:space=\"default\">\n\t\t\t<b>t</b>\n\t\t</d></p>\n\t<c>t</c>\n</r>");
}

// Mode 0 turns every kind of line end in text into LineBreak, so "a\r\nb\r" becomes "a\nb\n". Mode
// 1 keeps the characters by writing a carriage return as a reference, which survives a parser's
// line end normalization. Mode 2 writes them unchanged. In attributes, modes 0 and 1 both use
// references for tab, line feed and carriage return, as a parser would otherwise read them as
// spaces.
TEST(ZCLXMLWriter, LineBreakModes) {
  struct Case {
    Byte Mode;
    const char* Text;
    const char* Attr;
  } cases[] = {
      {0, "<a v=\"&#x9;&#xA;&#xD;\">a\nb\n</a>", nullptr},
      {1, "<a v=\"&#x9;&#xA;&#xD;\">a&#xD;\nb&#xD;</a>", nullptr},
      {2, "<a v=\"\t\n\r\">a\r\nb\r</a>", nullptr},
  };
  for (const Case& c : cases) {
    TZCLXMLWriterSettings s = NoDecl();
    s.LineBreak = u"\n";
    s.LineBreakMode = c.Mode;
    EXPECT_EQ(Written(s,
                      [](TZCLXMLWriter& w) {
                        w.WriteStartElement(u"a");
                        w.WriteAttributeString(u"v", u"\t\n\r");
                        w.WriteString(u"a\r\nb\r");
                        w.WriteEndElement();
                      }),
              c.Text)
        << int(c.Mode);
  }
}

TEST(ZCLXMLWriter, InvalidCharactersCDataCommentsAndEntities) {
  auto text = [](TZCLXMLWriter& w) {
    w.WriteStartElement(u"a");
    w.WriteString(String(u"x\u0001", 2));
    w.WriteEndElement();
  };
  // Rejecting is the default; the settings below have to switch it off before either escape form
  // can appear.
  EXPECT_EQ(RaisedMessage<EZCLXMLArgumentException>([&] { Written(NoDecl(), text); }),
            "The 0001 is an invalid character.");
  TZCLXMLWriterSettings s = NoDecl();
  s.RejectInvalidChars = false;
  EXPECT_EQ(Written(s, text), "<a>x_x0001_</a>");
  s.UnderscoreEscapes = false;
  EXPECT_EQ(Written(s, text), "<a>x&#x0001;</a>");
  // References are not recognized inside a comment, so with rejection off the control character is
  // written there as a plain byte.
  EXPECT_EQ(Written(s,
                    [](TZCLXMLWriter& w) {
                      w.WriteStartElement(u"a");
                      w.WriteComment(String(u"\u0001", 1));
                      w.WriteEndElement();
                    }),
            "<a><!--\x01--></a>");
  EXPECT_EQ(Written(NoDecl(),
                    [](TZCLXMLWriter& w) {
                      w.WriteStartElement(u"a");
                      // The section is closed after "]]" and a new one opened before ">", so the
                      // terminator never appears within the content and a parser joins both parts
                      // to "a]]>b".
                      w.WriteCData(u"a]]>b");
                      // A space is put between two hyphens and after a closing one, because XML
                      // forbids "--" in a comment and a hyphen right before its end.
                      w.WriteComment(u"a--b-");
                      // The low half is the first argument here, the reverse of the order in the
                      // text. The code is written without padding, while WriteCharEntity below
                      // pads to four digits.
                      w.WriteSurrogateCharEntity(0xDE00, 0xD83D);
                      w.WriteCharEntity(u'\t');
                      w.WriteEntityRef(u"amp");
                      w.WriteString(u"\U0001F600\"'>");
                      w.WriteEndElement();
                    }),
            "<a><![CDATA[a]]]]><![CDATA[>b]]><!--a- -b- -->&#x1f600;&#x0009;&amp;\xF0\x9F\x98\x80\"'&gt;</a>");
  EXPECT_EQ(RaisedMessage<EZCLXMLArgumentException>([&] {
              Written(NoDecl(), [](TZCLXMLWriter& w) {
                w.WriteStartElement(u"a");
                // The high surrogate is the last unit of the text, so the check must also notice
                // that nothing follows it.
                w.WriteString(String(1, Char(0xD800)));
              });
            }),
            "The surrogate pair is invalid. Missing a low surrogate character.");
}

TEST(ZCLXMLWriter, OrderErrors) {
  // Even without WellFormed a second root element is refused, by the state table. The message
  // contains raw state and token numbers, so renumbering either changes the expected text.
  EXPECT_EQ(RaisedMessage<Exception>([] {
              Written(NoDecl(false), [](TZCLXMLWriter& w) {
                w.WriteStartElement(u"a");
                w.WriteEndElement();
                w.WriteStartElement(u"b");
              });
            }),
            "Invalid state (FState = 1, AToken = 2)");
  TBytesStream stream;
  auto w = TZCLXMLWriter::Create(&stream, NoDecl());
  // Text outside the root element is an error for the checking writer. The writer is created here
  // directly so that its state can be read after the exception.
  EXPECT_THROW(w->WriteString(u"x"), Exception);
  EXPECT_EQ(w->GetWriteState(), xwsError);
}

// Names are checked, so a file is never written that would load truncated.
TEST(ZCLXMLWriter, CheckingWriterRejectsBadNamesAndDuplicates) {
  struct Case {
    std::function<void(TZCLXMLWriter&)> Body;
    const char* Message;
  } cases[] = {
      {[](TZCLXMLWriter& w) { w.WriteStartElement(u"1a"); },
       "Invalid name character in \"1a\". The 0 character, hexadecimal value 0031, cannot be included in a name."},
      {[](TZCLXMLWriter& w) { w.WriteStartElement(u"a b"); },
       "Invalid name character in \"a b\". The 1 character, hexadecimal value 0020, cannot be included in a name."},
      {[](TZCLXMLWriter& w) {
         w.WriteStartElement(u"a");
         w.WriteAttributeString(u"x<", u"v");
       },
       "Invalid name character in \"x<\". The 1 character, hexadecimal value 003c, cannot be included in a name."},
      {[](TZCLXMLWriter& w) {
         w.WriteStartElement(u"a");
         w.WriteStartAttribute(u"xmlns", u"xml");
       },
       "The xml is invalid for local name"},
      {[](TZCLXMLWriter& w) {
         w.WriteStartElement(u"a");
         w.WriteAttributeString(u"a", u"1");
         w.WriteAttributeString(u"a", u"2");
       },
       "\"a\" is a duplicate attribute name."},
      {[](TZCLXMLWriter& w) {
         w.WriteStartElement(u"a");
         w.WriteAttributeString(u"p", u"x", u"1");
         w.WriteEndElement();
       },
       "Unable to find namespace for the \"p\" prefix"},
      {[](TZCLXMLWriter& w) {
         w.WriteStartElement(u"a");
         w.WriteAttributeString(u"xmlns", u"p", u"urn:n");
         w.WriteAttributeString(u"xmlns", u"q", u"urn:n");
         w.WriteAttributeString(u"p", u"x", u"1");
         w.WriteAttributeString(u"q", u"x", u"2");
         w.WriteEndElement();
       },
       "\"q:x\" is a duplicate attribute name."},
      {[](TZCLXMLWriter& w) { w.WriteEndElement(); }, "There was no XML start tag open."},
  };
  for (const Case& c : cases) {
    TBytesStream stream;
    // Each case needs a fresh writer, since the error leaves the previous one in xwsError.
    auto w = TZCLXMLWriter::Create(&stream, NoDecl());
    EXPECT_EQ(RaisedMessage<EZCLXMLException>([&] { c.Body(*w); }), c.Message);
    EXPECT_EQ(w->GetWriteState(), xwsError);
  }
  // A namespace declared on the element itself resolves its prefix.
  EXPECT_EQ(Written(NoDecl(),
                    [](TZCLXMLWriter& w) {
                      // The namespace is passed empty and p is bound only by the next call. The
                      // xml prefix used after it needs no declaration, being predefined by the
                      // namespaces standard.
                      w.WriteStartElement(u"p", u"a", u"");
                      w.WriteAttributeString(u"xmlns", u"p", u"urn:x");
                      w.WriteAttributeString(u"xml", u"space", u"preserve");
                      w.WriteEndElement();
                    }),
            "<p:a xmlns:p=\"urn:x\" xml:space=\"preserve\"/>");
}

// A CDATA section is split before every "]]>" in its text, also where the writer's buffer was
// flushed between the "]]" and the ">".
TEST(ZCLXMLWriter, CDataSplitAcrossFlushes) {
  // "<r><![CDATA[" takes 12 characters, so over the 60 rounds the "]]>" starts at offsets 65512 to
  // 65571. This moves it one character at a time across 65536; a change of the buffer size needs a
  // matching range.
  for (size_t pad = 65500; pad < 65560; ++pad) {
    const String text = String(pad, u'x') + u"]]>y";
    std::string out = Written(NoDecl(false), [&](TZCLXMLWriter& w) {
      w.WriteStartElement(u"r");
      w.WriteCData(text);
      w.WriteEndElement();
    });
    EXPECT_EQ(out, "<r><![CDATA[" + std::string(pad, 'x') + "]]]]><![CDATA[>y]]></r>") << pad;
  }
}

// The output is UTF-8 across buffer flushes, with pairs kept whole and lone surrogates replaced
// as the run-time library's encoder does.
TEST(ZCLXMLWriter, Utf8AcrossFlushes) {
  // Each round adds 8 units that mix sequences of one to four bytes with a lone high and a lone
  // low surrogate. The 25000 rounds make 425000 bytes, enough for units of every kind to lie far
  // beyond one buffer.
  String text;
  while (text.size() < 200000) text += u"a\u00E9\u20AC\U0001F600\xD800z\xDC00";
  TZCLXMLWriterSettings s = NoDecl(false);
  // The lone surrogates have to reach the encoder instead of raising an error.
  s.RejectInvalidChars = false;
  std::string out = Written(s, [&](TZCLXMLWriter& w) {
    w.WriteStartElement(u"r");
    w.WriteCData(text);
    w.WriteEndElement();
  });
  TBytes expected = TEncoding::GetUTF8()->GetBytes(u"<r><![CDATA[" + text + u"]]></r>");
  EXPECT_TRUE(out == std::string(expected.begin(), expected.end()));
  // A pair written in two calls is one character; a flush parts a pair into two lone halves.
  out = Written(s, [&](TZCLXMLWriter& w) {
    w.WriteStartElement(u"r");
    // The high half at the end of a call is held back until the next unit is known, so it joins
    // the DE00 below into F0 9F 98 80.
    w.WriteRaw(u"\xD83D");
    w.WriteRaw(u"\xDE00|\xD83D");
    // Flushing cannot wait for a partner: the pending D83D goes out as EF BF BD, and the DE00 that
    // follows is then alone and becomes a second EF BF BD.
    w.Flush();
    w.WriteRaw(u"\xDE00");
    w.WriteEndElement();
  });
  EXPECT_EQ(out, "<r>\xF0\x9F\x98\x80|\xEF\xBF\xBD\xEF\xBF\xBD</r>");
}

// Values of every length up to beyond the longest copied in one step, with one unit that is not
// copied as it is at the places where the wide copies part: the attribute path of the document
// saver, the general attribute path and text escape it alike, and a reference closing the text
// leaves no line break before the end tag.
TEST(ZCLXMLWriter, EscapesAtEveryLengthAndPlace) {
  const struct {
    Char Unit;
    const char* Attr;
    const char* Text;
  } specials[] = {
      {u'&', "&amp;", "&amp;"},   {u'<', "&lt;", "&lt;"},         {u'>', "&gt;", "&gt;"},
      {u'"', "&quot;", "\""},     {u'\t', "&#x9;", "\t"},         {u'_', "_", "_"},
      {u'\u00E9', "\xC3\xA9", "\xC3\xA9"}, {u'\u20AC', "\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const auto& sp : specials) {
    TZCLXMLWriterSettings s = NoDecl(false);
    s.IndentElements = true;
    s.LineBreak = u"\n";
    std::string expected = "<r>";
    const std::string out = Written(s, [&](TZCLXMLWriter& w) {
      // WriteAttribute with pointer and length is reached through the raw writer. The cast is
      // unchecked, so the settings must keep WellFormed off, for which Create has to return that
      // class.
      auto& raw = static_cast<TZCLXMLRawWriter&>(w);
      w.WriteStartElement(u"r");
      for (size_t n = 1; n <= 80; ++n) {
        // The fixed places lie on both sides of 8 and 16 units, and the others follow the middle
        // and the end of the value. For n = 1, n - 2 wraps round to a huge unsigned number, which
        // the next line skips. Places that coincide just write the same element again.
        for (size_t at : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), n / 2, n - 2, n - 1}) {
          if (at >= n) continue;
          String value;
          std::string attr, text;
          for (size_t i = 0; i < n; ++i) {
            // Running letters instead of one repeated letter make a block copied to the wrong
            // place, or copied twice, visible in the comparison.
            const Char c = i == at ? sp.Unit : static_cast<Char>(u'a' + i % 26);
            value += c;
            attr += i == at ? sp.Attr : std::string(1, static_cast<char>(c));
            text += i == at ? sp.Text : std::string(1, static_cast<char>(c));
          }
          w.WriteStartElement(u"e");
          raw.WriteAttribute(u"v", value.data(), static_cast<Integer>(value.size()));
          w.WriteAttributeString(u"w", value);
          w.WriteString(value);
          w.WriteEndElement();
          // The expected text grows in step with the calls, so both must keep the same order. For
          // '&' at n = 1 the element is <e v="&amp;" w="&amp;">&amp;</e>.
          expected += "\n\t<e v=\"" + attr + "\" w=\"" + attr + "\">" + text + "</e>";
        }
      }
      w.WriteEndElement();
    });
    expected += "\n</r>";
    EXPECT_EQ(out, expected) << int(sp.Unit);
  }
}

// Indentation shorter and longer than one wide copy, in ASCII and not.
TEST(ZCLXMLWriter, DeepIndentation) {
  const struct {
    const char16_t* Indent;
    const char* Bytes;
  } cases[] = {{u"\t", "\t"}, {u"   ", "   "}, {u"\u00A0", "\xC2\xA0"}};
  for (const auto& c : cases) {
    TZCLXMLWriterSettings s = NoDecl(false);
    s.IndentElements = true;
    s.IndentText = c.Indent;
    // The innermost element is indented by 23 levels: 23 bytes with tabs, 69 with three spaces and
    // 46 with the no-break space, which takes two bytes in UTF-8.
    const int depth = 24;
    std::string expected;
    for (int i = 0; i < depth; ++i) {
      // LineBreak is left at its default, which is "\r\n". The root gets no break, as nothing
      // precedes it.
      if (i > 0) expected += "\r\n";
      for (int k = 0; k < i; ++k) expected += c.Bytes;
      expected += "<e>";
    }
    for (int i = depth - 1; i >= 0; --i) {
      // The innermost end tag follows the text directly; the outer ones each take a new line at
      // the depth of their start tag.
      if (i < depth - 1) {
        expected += "\r\n";
        for (int k = 0; k < i; ++k) expected += c.Bytes;
      }
      expected += i == depth - 1 ? "x</e>" : "</e>";
    }
    EXPECT_EQ(Written(s,
                      [&](TZCLXMLWriter& w) {
                        for (int i = 0; i < depth; ++i) w.WriteStartElement(u"e");
                        w.WriteString(u"x");
                        for (int i = 0; i < depth; ++i) w.WriteEndElement();
                      }),
              expected)
        << int(c.Indent[0]);
  }
}
