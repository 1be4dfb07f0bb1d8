/*
 * These tests build or load document trees, change them, save them and compare the results, as
 * trees through Equals or as text through Saved. Saved and Loaded pass a document through a memory
 * stream, and NewDoc gives the owning pointer they rely on. A syntax error in the input does not
 * raise from a load: the tree read so far stays and the error is recorded in the document, so
 * tests ask HasLoadError. Many cases are about ownership: nodes from a load or a build scope are
 * moved, edited and freed in different orders while their document comes and goes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Variant.h"
#include "support/TestSupport.h"
#include "zcl/base/ZCL.Base.TestUtil.h"
#include "zcl/base/ZCL.FileFormats.XML.BuildScope.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Common.h"

namespace {

using TDocPtr = std::unique_ptr<TZCLXMLDocument, void (*)(TZCLXMLDocument*)>;
// The document comes from Create, so the pointer carries a deleter that calls Free instead of
// delete. Resetting or reassigning the pointer frees the whole tree still attached to it.
TDocPtr NewDoc() {
  return TDocPtr(Create<TZCLXMLDocument>(), [](TZCLXMLDocument* D) { Free(D); });
}

// Takes exactly GetSize bytes from the buffer. The string is built from a range and not from a
// zero-terminated pointer, so the binary form with its zero bytes survives too.
std::string Saved(TZCLXMLDocument& Doc, TZCLXMLDocumentFormat Form = TZCLXMLDocumentFormat::Default()) {
  TBytesStream stream;
  Doc.SaveToStream(&stream, Form);
  TBytes b = stream.GetBytes();
  return std::string(b.begin(), b.begin() + stream.GetSize());
}

// Takes text and binary input alike, since LoadFromStream tells the forms apart. The stream is
// gone when the function returns, so the tree must not depend on it. Check HasLoadError on the
// result: bad syntax does not throw here.
TDocPtr Loaded(const std::string& Text) {
  TBytesStream stream(TBytes(Text.begin(), Text.end()));
  TDocPtr doc = NewDoc();
  doc->LoadFromStream(&stream);
  return doc;
}

// Drops every xml:space attribute below Node.
void WithoutXmlSpace(TZCLXMLNode* Node) {
  TZCLXMLAttributes* attrs = Node->GetAttributes();
  // Runs backwards because Delete moves the later attributes down; the indexes still to be visited
  // stay valid.
  for (Integer i = attrs->GetCount() - 1; i >= 0; --i)
    if (attrs->GetItem(i)->GetName() == u"xml:space") attrs->Delete(i);
  for (Integer i = 0; i < Node->GetCount(); ++i) WithoutXmlSpace(Node->GetNode(i));
}

// A stream that refuses to write after Limit bytes.
class TFailingStream : public TBytesStream {
 public:
  // With a small limit this makes a save fail midway. With a limit of 1 << 30 it never fails and
  // serves as a memory stream whose writes all pass through the overridden Write.
  explicit TFailingStream(Integer ALimit) : FLimit(ALimit) {}
  Integer Write(const void* Buffer, Integer Count) override {
    // A write that would cross the limit is refused whole, before any byte is stored. With a limit
    // of 10 and the position at 8, 2 bytes pass and 3 throw.
    if (GetPosition() + Count > FLimit) throw EWriteError(u"Stream write error");
    return TBytesStream::Write(Buffer, Count);
  }

 private:
  Integer FLimit;
};

}  // namespace

TEST(ZCLXMLDocument, DefaultAndOtherTextForms) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* a = doc->Add(u"a");
  a->GetAttributes()->AddString(u"x", u"1");
  a->Add(u"b")->SetNodeValue(u"t");
  // Pins the packed default. The top byte names the kind of document, here 1; the last check of
  // this test puts 2 there and gets it back in the error message.
  EXPECT_EQ(TZCLXMLDocumentFormat::Default().Value, 0x01010001u);
  // Lines end in CRLF and indent by a tab, an element holding only text stays on one line, and
  // nothing follows the last end tag.
  EXPECT_EQ(Saved(*doc), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a x=\"1\">\r\n\t<b>t</b>\r\n</a>");
  EXPECT_EQ(Saved(*doc, TZCLXMLDocumentFormat::Text(0, false, false)),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a x=\"1\"><b>t</b></a>");
  // The second flag indents the elements, the third puts each attribute on a line of its own.
  EXPECT_EQ(Saved(*doc, TZCLXMLDocumentFormat::Text(0, true, true)),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<a\r\n\tx=\"1\">\r\n\t<b>t</b>\r\n</a>");
  EXPECT_EQ(RaisedMessage<EZCLXMLDocument>([&] { Saved(*doc, {0x02000000}); }), "Unknown XML document format (2)");
}

// Every document the text form writes loads back equal, whatever its values hold.
TEST(ZCLXMLDocument, TextRoundTripKeepsValuesExactly) {
  // Each value breaks if written naively: outer blanks would be trimmed, "\r" would turn into
  // "\n", control characters and a lone surrogate are not allowed in XML, and a literal _x0001_
  // would be decoded as an escape.
  const String values[] = {
      u"plain",        u"  leading",   u"trailing\t",   u"   ",          u"\r\n",
      u"a\rb\r\nc\nd", u"x\x01y\x1F",  u"\x01",         u"lone \xD800!", u"_x0001_ and _",
      u"<&>\"'",       u"tab\tinside", u"\U0001F600 é", u"]]>",          u"\xFFFE\xFFFF non-characters"};
  const TZCLXMLDocumentFormat forms[] = {TZCLXMLDocumentFormat::Default(), TZCLXMLDocumentFormat::Text(0, false, true)};
  for (const String& v : values) {
    for (TZCLXMLDocumentFormat form : forms) {
      SCOPED_TRACE(StringToUTF8(v));
      TDocPtr doc = NewDoc();
      // The prefix is never declared, which does not stop the document from loading back.
      TZCLXMLNode* root = doc->Add(u"ns:root");
      root->SetNodeValue(v);
      root->GetAttributes()->AddString(u"v", v);
      root->GetAttributes()->AddString(u"A", u" spaced \n");
      TZCLXMLNode* child = root->Add(u"child");
      // The child holds both a value and elements of its own, so the indentation written around
      // those elements must not leak into the value.
      child->SetNodeValue(v);
      child->Add(u"leaf")->SetNodeValue(u" x ");
      child->Add(u"empty");
      root->Add(u"after")->SetNodeValue(u"end");
      TBytesStream stream;
      doc->SaveToStream(&stream, form);
      // SaveToStream leaves the position behind the written text, so the stream has to be rewound
      // before loading.
      stream.SetPosition(0);
      TDocPtr back = NewDoc();
      back->LoadFromStream(&stream);
      EXPECT_FALSE(back->HasLoadError()) << StringToUTF8(back->GetLoadError());
      // The writer's xml:space mark comes back as an ordinary attribute, and writes the same text.
      EXPECT_EQ(Saved(*back, form), Saved(*doc, form));
      // Equals compares attributes as well, so the marks the writer added must go before the
      // loaded tree can match the original.
      WithoutXmlSpace(back.get());
      EXPECT_TRUE(back->Equals(doc.get())) << Saved(*doc, form);
    }
  }
}

TEST(ZCLXMLDocument, ExplicitXmlSpaceAttributesAreKept) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  root->GetAttributes()->AddString(u"xml:space", u"preserve");
  root->SetNodeValue(u"v");
  // This value needs no mark of its own, since the root's xml:space="preserve" already covers it.
  // The final Equals would fail if the writer had added one.
  root->Add(u"c")->SetNodeValue(u" inherited ");
  TZCLXMLNode* d = root->Add(u"d");
  // Switches preservation off again for d and what lies below, so e can no longer rely on the
  // root.
  d->GetAttributes()->AddString(u"xml:space", u"default");
  d->Add(u"e")->SetNodeValue(u" marked ");
  TDocPtr back = Loaded(Saved(*doc));
  // e's value needed the writer's mark, which loads as e's own attribute.
  TZCLXMLNode* e = back->FindNodeByPath({u"root", u"d", u"e"});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetAttributes()->GetValue(u"xml:space"), u"preserve");
  // The mark is e's only attribute; once it is gone, e matches the original, which never had one.
  e->GetAttributes()->Delete(0);
  EXPECT_TRUE(back->Equals(doc.get())) << Saved(*doc);

  // Its own xml:space="default" cannot keep the value's white space: refused, not truncated.
  d->SetNodeValue(u" lost ");
  EXPECT_NE(RaisedMessage<EZCLXMLDocument>([&] { Saved(*doc); }).find("white space"), std::string::npos);
}

TEST(ZCLXMLDocument, InvalidNamesAreRefusedAndTheFileIsKept) {
  const std::string file = TempDir() + "/names.xml";
  // The position in the message counts from 0 and the code is that of the refused character: 0031
  // is the digit "1", 0020 the blank in "b c".
  const struct {
    const char16_t* Element;
    const char16_t* Attr1;
    const char16_t* Attr2;
    const char* Message;
  } cases[] = {
      {u"1a", u"x", u"y", "Invalid element name \"1a\": the character at 0, hexadecimal value 0031"},
      {u"a", u"b c", u"y", "Invalid attribute name \"b c\": the character at 1, hexadecimal value 0020"},
      {u"", u"x", u"y", "An element name cannot be empty."},
  };
  // The inner braces close the file stream, so "original" is on disk before the save is tried. It
  // is written anew for each case.
  for (const auto& c : cases) {
    { std::ofstream(file, std::ios::binary) << "original"; }
    TDocPtr doc = NewDoc();
    TZCLXMLNode* n = doc->Add(u"root")->Add(c.Element);
    n->GetAttributes()->AddString(c.Attr1, u"1");
    n->GetAttributes()->AddString(c.Attr2, u"2");
    std::string msg = RaisedMessage<EZCLXMLDocument>([&] { doc->SaveToFile(UTF8ToString(file)); });
    // Just the start of the message is compared, so the wording after the character code may
    // change.
    EXPECT_EQ(msg.substr(0, std::string(c.Message).size()), c.Message);
    std::stringstream kept;
    // The save has to fail without touching the target. A save that opened the file first and
    // checked names while writing would leave it empty or cut short.
    kept << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(kept.str(), "original");
  }
}

// A save checks each name string once and the attribute names of like elements once: a name
// edited in place between saves, or among elements named alike, is still refused.
TEST(ZCLXMLDocument, NamesAreCheckedAgainInEverySave) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  TZCLXMLNode* a = root->Add(u"a");
  root->Add(u"b");
  // This save must succeed first, so that anything remembered about checked names is already in
  // place when a name goes bad.
  EXPECT_NO_THROW(Saved(*doc));
  a->SetNodeName(u"1a");  // the same string, changed in place
  EXPECT_NE(RaisedMessage<EZCLXMLDocument>([&] { Saved(*doc); }).find("Invalid element name \"1a\""), std::string::npos);

  // The cases place the bad name in the second of two like elements, in the first of them, in an
  // element with the same number of attributes but other names, and in the first attribute. A
  // check that compares an element only with its predecessor has to notice each one.
  const struct {
    const char* Text;
    Integer Element, Attribute;  // the attribute renamed
    const char16_t* Name;
    const char* Message;
  } cases[] = {
      {"<r><e x=\"1\" y=\"2\"/><e x=\"3\" y=\"4\"/></r>", 1, 1, u"1y", "Invalid attribute name \"1y\""},
      {"<r><e x=\"1\" y=\"2\"/><e x=\"3\" y=\"4\"/></r>", 0, 1, u"1y", "Invalid attribute name \"1y\""},
      {"<r><e x=\"1\" y=\"2\" z=\"3\"/><f y=\"1\" z=\"2\" w=\"3\"/></r>", 1, 2, u"1w", "Invalid attribute name \"1w\""},
      {"<r><e x=\"1\" y=\"2\"/><e x=\"3\" y=\"4\"/></r>", 1, 0, u"1x", "Invalid attribute name \"1x\""},
  };
  for (const auto& c : cases) {
    TDocPtr loaded = Loaded(c.Text);
    EXPECT_NO_THROW(Saved(*loaded)) << c.Text;
    // The rename goes through the attribute itself, not through its list, so the list gets no call
    // that would tell it of the change.
    loaded->GetNode(0)->GetNode(c.Element)->GetAttributes()->GetItem(c.Attribute)->SetName(c.Name);
    EXPECT_NE(RaisedMessage<EZCLXMLDocument>([&] { Saved(*loaded); }).find(c.Message), std::string::npos) << c.Text;
  }
}

// What files of other tools carry loads whole and saves again: a repeated attribute name, an "&"
// that starts no reference.
TEST(ZCLXMLDocument, RepeatedAttributesAndLoneAmpersandsLoadAndSaveAgain) {
  const std::string text = "<r a='1' b='2' a='3'><t>A & B &amp no</t><u x='&' x='R&amp;B'/><v/></r>";
  TDocPtr doc = Loaded(text);
  EXPECT_FALSE(doc->HasLoadError()) << StringToUTF8(doc->GetLoadError());
  ASSERT_EQ(doc->GetCount(), 1);
  TZCLXMLNode* r = doc->GetNode(0);
  ASSERT_EQ(r->GetCount(), 3);
  EXPECT_EQ(r->GetAttributes()->GetCount(), 3);
  // A lookup by name returns the first of the repeated attributes: "1", not the later "3".
  EXPECT_EQ(r->GetAttributes()->GetValue(u"a"), u"1");
  EXPECT_EQ(r->GetNodeValue(u"t"), u"A & B &amp no");
  // Item 1 is the second x of u. It is fetched by index because a lookup by name would stop at the
  // first.
  EXPECT_EQ(r->GetNode(1)->GetAttributes()->GetItem(1)->GetValue(), u"R&B");
  std::string saved;
  ASSERT_NO_THROW(saved = Saved(*doc));
  TDocPtr back = Loaded(saved);
  EXPECT_FALSE(back->HasLoadError());
  EXPECT_TRUE(back->Equals(doc.get())) << saved;
  // The binary form keeps them too.
  TDocPtr binary = Loaded(Saved(*doc, TZCLXMLDocumentFormat::Binary()));
  EXPECT_TRUE(binary->Equals(doc.get()));
}

TEST(ZCLXMLDocument, LoadingKeepsThePartialTreeAndRecordsTheError) {
  TDocPtr doc = Loaded("<a>\n  <b> 1 </b>\n  <c x='1'y='2'/></a>");
  ASSERT_EQ(doc->GetCount(), 1);
  EXPECT_EQ(doc->GetNode(0)->GetNodeValue(u"b"), u"1");
  EXPECT_TRUE(doc->HasLoadError());
  EXPECT_EQ(doc->GetLoadErrorLine(), 3);
  EXPECT_GT(doc->GetLoadErrorPosition(), 0);
  EXPECT_NE(doc->GetLoadError().find(u"Line 3"), String::npos) << StringToUTF8(doc->GetLoadError());

  // A later good load clears the record; short and empty input is an empty document, no error.
  for (const char* good : {"<a/>", "", "<a"}) {
    doc = Loaded(good);
    EXPECT_FALSE(doc->HasLoadError()) << good;
  }
  EXPECT_EQ(Loaded("<a/>")->GetCount(), 1);
  TDocPtr empty = NewDoc();
  // Even a document without a root can be saved and loaded again without an error.
  EXPECT_FALSE(Loaded(Saved(*empty))->HasLoadError());
  EXPECT_TRUE(Loaded("not XML")->HasLoadError());

  // A missing file is a new document; a file that cannot be read is an error.
  TDocPtr missing(TZCLXMLDocument::CreateFromFile(UTF8ToString(TempDir() + "/none.xml")),
                  [](TZCLXMLDocument* D) { Free(D); });
  // Opening a path that does not exist gives an empty document and no recorded error.
  EXPECT_FALSE(missing->HasLoadError());
  EXPECT_EQ(missing->GetCount(), 0);
}

// The open elements of a failed load keep what was read below them, in order, at every level;
// the error carries the reader's own line and position.
TEST(ZCLXMLDocument, FailedLoadKeepsTheChildrenOfOpenElements) {
  // Writes a tree as name=value(children), such as a(b(c d=t)). It is a std::function and not a
  // plain auto lambda because the body calls itself by name.
  const std::function<std::string(const TZCLXMLNode*)> shape = [&](const TZCLXMLNode* N) {
    std::string s = StringToUTF8(N->GetNodeName());
    if (!N->GetNodeValue().empty()) s += "=" + StringToUTF8(N->GetNodeValue());
    if (N->GetCount() == 0) return s;
    s += "(";
    for (Integer i = 0; i < N->GetCount(); ++i) s += (i ? " " : "") + shape(N->GetNode(i));
    return s + ")";
  };
  // In the first case the missing blank before y is at column 27, and e is absent from the shape
  // because it failed among its own attributes. In the second the input ends after column 21, so
  // the error is at 22, yet the text v of the open element f is kept.
  const struct {
    const char* Text;
    const char* Shape;
    Integer Line, Position;
  } cases[] = {
      {"<a><b><c/><d>t</d><e x='1'y='2'/></b><f/></a>", "a(b(c d=t))", 1, 27},
      {"<a><b><c/></b>\n<d><elementname/><f>v", "a(b(c) d(elementname f=v))", 2, 22},
      {"<a><b/>\n  <c><d/></e></a>", "a(b c(d))", 2, 12},
  };
  for (const auto& c : cases) {
    TDocPtr doc = Loaded(c.Text);
    ASSERT_EQ(doc->GetCount(), 1) << c.Text;
    EXPECT_EQ(shape(doc->GetNode(0)), c.Shape) << c.Text;
    EXPECT_TRUE(doc->HasLoadError()) << c.Text;
    EXPECT_EQ(doc->GetLoadErrorLine(), c.Line) << StringToUTF8(doc->GetLoadError());
    EXPECT_EQ(doc->GetLoadErrorPosition(), c.Position) << StringToUTF8(doc->GetLoadError());
    // The parent links must be right too, not just the child lists, although the elements were
    // never closed.
    for (Integer i = 0; i < doc->GetNode(0)->GetCount(); ++i)
      EXPECT_EQ(doc->GetNode(0)->GetNode(i)->GetParent(), doc->GetNode(0));
  }
}

TEST(ZCLXMLDocument, CommentsAndInstructionsAreSkippedAndTextTrimmed) {
  // The comment after "text" must not cut the value or leave blanks behind. Trimming applies to
  // element text, CDATA included, while the attribute value " 1 " keeps its blanks.
  TDocPtr doc = Loaded(
      "<?xml version='1.0'?><!-- c --><r a=' 1 '><?pi x?><x:e>\n  text\n  <!-- c --></x:e><e2><![CDATA[ cd "
      "]]></e2></r>");
  EXPECT_FALSE(doc->HasLoadError()) << StringToUTF8(doc->GetLoadError());
  TZCLXMLNode* r = doc->GetNode(0);
  EXPECT_EQ(r->GetAttributes()->GetValue(u"a"), u" 1 ");
  EXPECT_EQ(r->GetNodeValue(u"x:e"), u"text");
  EXPECT_EQ(r->GetNodeValue(u"e2"), u"cd");
}

// Text pieces parted only by comments, instructions or CDATA are one text; text around a child
// element still leaves the last piece.
TEST(ZCLXMLDocument, TextSplitByCommentsInstructionsAndCDataIsJoined) {
  // Pieces are joined first and trimmed afterwards: " x " and " y " give "x  y", with both inner
  // blanks kept. A child element starts a new text, so "x<b/>y" ends as "y", but a blank piece
  // after the child does not replace the "x".
  const struct {
    const char* Xml;
    const char16_t* Value;
  } cases[] = {
      {"<a>x<!--c-->y</a>", u"xy"},
      {"<a>x<![CDATA[y]]>z</a>", u"xyz"},
      {"<a> x <?pi d?> y </a>", u"x  y"},
      {"<a>x<!--c--> <!--d-->y</a>", u"x y"},
      {"<a xml:space='preserve'> x <!--c--> y </a>", u" x  y "},
      {"<a>x<b/>y<!--c-->z</a>", u"yz"},
      {"<a>x<b/> </a>", u"x"},
  };
  for (const auto& c : cases) {
    TDocPtr doc = Loaded(c.Xml);
    ASSERT_EQ(doc->GetCount(), 1) << c.Xml;
    EXPECT_EQ(doc->GetNode(0)->GetNodeValue(), c.Value) << c.Xml;
  }
}

// xml:space from the source is an attribute like any other, whether or not the writer would have
// marked the element itself.
TEST(ZCLXMLDocument, SourceXmlSpaceAttributeIsKept) {
  TDocPtr doc = Loaded("<svg xml:space=\"preserve\">\n  <g/>\n</svg>");
  TZCLXMLNode* svg = doc->GetNode(0);
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(svg->GetAttributes()->GetValue(u"xml:space"), u"preserve");
  // With white space preserved even a blank piece counts as text. The piece after g, a single line
  // break, therefore replaces the line break and two blanks before it.
  EXPECT_EQ(svg->GetNodeValue(), u"\n");
  doc = Loaded("<r><t xml:space='preserve'> a </t></r>");
  TZCLXMLNode* t = doc->GetNode(0)->GetNode(0);
  EXPECT_EQ(t->GetAttributes()->GetValue(u"xml:space"), u"preserve");
  EXPECT_EQ(t->GetNodeValue(), u" a ");
}

TEST(ZCLXMLDocument, RootRule) {
  TDocPtr doc = NewDoc();
  doc->Add(u"a");
  EXPECT_EQ(RaisedMessage<EZCLXMLDocument>([&] { doc->Add(u"b"); }), "Only one Root available");
  // With the create flag set, a path that leads nowhere would add a second root, so it meets the
  // same rule as Add.
  EXPECT_EQ(RaisedMessage<EZCLXMLDocument>([&] { doc->FindNodeByPath({u"other"}, true); }), "Only one Root available");
  doc->SetAllowMultipleRoots(true);
  doc->Add(u"b");
  // Allowing several roots affects the tree, not the text form: the writer still accepts one root,
  // and its state error reaches the caller. The binary form below has no such limit.
  EXPECT_EQ(RaisedMessage<Exception>([&] { Saved(*doc); }), "Invalid state (FState = 1, AToken = 2)");

  TBytesStream binary;
  doc->SaveToStream(&binary, TZCLXMLDocumentFormat::Binary());
  binary.SetPosition(0);
  TDocPtr single = NewDoc();
  // Unlike a syntax error, breaking the root rule raises from the load, and it is also recorded in
  // the document.
  EXPECT_EQ(RaisedMessage<EZCLXMLDocument>([&] { single->LoadFromStream(&binary); }), "Only one Root available");
  EXPECT_TRUE(single->HasLoadError());
  // The refused load has already moved the stream, so it is rewound for the second attempt.
  binary.SetPosition(0);
  TDocPtr multi = NewDoc();
  multi->SetAllowMultipleRoots(true);
  multi->LoadFromStream(&binary);
  EXPECT_TRUE(multi->Equals(doc.get()));

  // Several roots from text; text between them belongs to no element and is dropped.
  const std::string fragment = "<a/> stray <b>t</b>";
  TBytesStream text(TBytes(fragment.begin(), fragment.end()));
  // The load replaces the two roots from before; otherwise the count below would be 4.
  multi->LoadFromStream(&text);
  EXPECT_FALSE(multi->HasLoadError()) << StringToUTF8(multi->GetLoadError());
  EXPECT_EQ(multi->GetCount(), 2);
  EXPECT_EQ(multi->GetNodeValue(), u"");
}

TEST(ZCLXMLDocument, NodeNavigationAndMoves) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  TZCLXMLNode* a = root->Add(u"item");
  TZCLXMLNode* b = root->Add(u"b");
  TZCLXMLNode* c = b->Add(u"c");
  // Lookups by name ignore case, for a single node and for each step of a path.
  EXPECT_EQ(root->FindNode(u"ITEM"), a);
  EXPECT_EQ(doc->FindNodeByPath({u"ROOT", u"B", u"c"}), c);
  TZCLXMLNode* found = nullptr;
  // An empty path finds nothing; it does not stand for the starting node.
  EXPECT_FALSE(doc->TryFindNodeByPath({}, found));
  // The flag makes the missing last step be created, so b now holds c and "new". That is why b
  // still has one child after c moves away.
  EXPECT_EQ(root->FindNodeByPath({u"b", u"new"}, true)->GetParent(), b);

  EXPECT_TRUE(root->IsChild(c));
  EXPECT_FALSE(c->IsChild(root));
  // A node cannot move below its own descendant, because that would cut the branch off as a ring.
  // Its present parent and the node itself are refused as well.
  EXPECT_FALSE(b->CanSetParent(c));
  EXPECT_FALSE(b->CanSetParent(root));
  EXPECT_FALSE(b->CanSetParent(b));
  // SetParent takes the node out of the old parent's list and appends it to the new one's.
  c->SetParent(a);
  EXPECT_EQ(c->GetParent(), a);
  EXPECT_EQ(b->GetCount(), 1);
  b->SetIndex(0);
  EXPECT_EQ(root->GetNode(0), b);
  EXPECT_EQ(a->GetIndex(), 1);
  // An index beyond the last child is ignored and not clamped: b stays at 0.
  b->SetIndex(5);
  EXPECT_EQ(b->GetIndex(), 0);
  EXPECT_EQ(root->GetNode(7), nullptr);

  // Freeing a node detaches it.
  Free(b);
  EXPECT_EQ(root->GetCount(), 1);

  // A deep tree is freed without recursion.
  TZCLXMLNode* deep = root;
  // A chain 200,000 levels deep. Freeing it with one call per level would risk running out of
  // stack.
  for (int i = 0; i < 200000; ++i) deep = deep->Add(u"d");
  doc->Clear();
  EXPECT_EQ(doc->GetCount(), 0);
}

TEST(ZCLXMLDocument, EqualsAndAssign) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  root->GetAttributes()->AddString(u"k", u"v");
  root->Add(u"item")->SetNodeValue(u"1");
  TDocPtr other = NewDoc();
  // Assign makes an independent copy: changing the copy below leaves the source as it was.
  other->Assign(doc.get());
  EXPECT_TRUE(other->Equals(doc.get()));
  // Equals compares names with case, so "item" and "Item" differ here, while FindNode would match
  // them.
  other->GetNode(0)->GetNode(0)->SetNodeName(u"Item");
  EXPECT_FALSE(other->Equals(doc.get()));
  EXPECT_FALSE(root->Equals(doc.get()));  // different class

  // Assigning from one's own descendant copies it before clearing.
  TZCLXMLNode* item = root->GetNode(0);
  item->Add(u"sub")->SetNodeValue(u"s");
  // The source is a child of the target and disappears when the target is cleared, so item must
  // not be used after this line.
  root->Assign(item);
  EXPECT_EQ(root->GetNodeName(), u"item");
  EXPECT_EQ(root->GetNodeValue(), u"1");
  EXPECT_EQ(root->GetNodeValue(u"sub"), u"s");
  // The attributes are replaced, not merged: item had none, so the root's k is gone.
  EXPECT_EQ(root->GetAttributes()->GetCount(), 0);
}

// Loaded nodes share the storage of their load (long names included): a node taken out of the
// tree keeps working after the document is gone, and renaming or copying never reaches back.
TEST(ZCLXMLDocument, LoadedNodesOutliveTheirDocument) {
  TDocPtr doc = Loaded("<configuration><long-element-name long-attribute-name='v'><child-element/>"
                       "</long-element-name><long-element-name long-attribute-name='w'/></configuration>");
  ASSERT_EQ(doc->GetCount(), 1);
  TZCLXMLNode* kept = doc->GetNode(0)->GetNode(0);
  TZCLXMLNode* renamed = doc->GetNode(0)->GetNode(1);
  // Both elements carry the same name in the source. Renaming the second must leave the name of
  // the first alone, even if the load stored it once for both.
  renamed->SetNodeName(u"other-long-name");
  renamed->GetAttributes()->GetItem(0)->SetName(u"other-attribute-name");
  // Takes the node out of the tree. From here the test owns it and frees it itself further down.
  kept->SetParent(nullptr);
  TDocPtr copy = NewDoc();
  // Copied after the removal and the renames, so the copy's first child is the renamed element.
  copy->Assign(doc.get());
  doc.reset();

  EXPECT_EQ(kept->GetNodeName(), u"long-element-name");
  EXPECT_EQ(kept->GetAttributes()->GetItem(0)->GetName(), u"long-attribute-name");
  EXPECT_EQ(kept->GetNode(0)->GetNodeName(), u"child-element");
  // The detached node must still be able to grow after the document that loaded it is gone.
  kept->Add(u"added-after-the-document");
  EXPECT_EQ(kept->GetCount(), 2);
  Free(kept);
  const TZCLXMLNode* moved = copy->GetNode(0)->GetNode(0);
  EXPECT_EQ(moved->GetNodeName(), u"other-long-name");
  EXPECT_EQ(moved->GetAttributes()->GetValue(u"other-attribute-name"), u"w");
  EXPECT_EQ(Saved(*copy), Saved(*Loaded(Saved(*copy))));
}

// A loaded element's children and attributes sit on room of the load: changing them after the
// load moves them to the heap, and freeing them never frees that room.
TEST(ZCLXMLDocument, LoadedListsChangeAfterTheLoad) {
  TDocPtr doc = Loaded("<r><e a='1' b='2'><c1/><c2/></e><f x='1'/></r>");
  TZCLXMLNode* e = doc->GetNode(0)->GetNode(0);
  // The children go from c1 c2 to c1 c2 c3 c4. Freeing the first leaves c2 c3 c4, and moving index
  // 2 to the front gives c4 c2 c3.
  e->Add(u"c3");
  e->Add(u"c4");
  Free(e->GetNode(0));
  e->GetNode(2)->SetIndex(0);
  TZCLXMLAttributes* attrs = e->GetAttributes();
  // The attributes start as a, b; adding c, removing a and adding d leaves b, c, d in this order.
  attrs->SetValue(u"c", u"3");
  attrs->Remove(u"a");
  attrs->AddString(u"d", u"4");
  TZCLXMLNode* f = doc->GetNode(0)->GetNode(1);
  // Empties a loaded list completely before adding to it again.
  f->GetAttributes()->Remove(u"x");
  f->GetAttributes()->SetValue(u"y", u"2");
  f->Add(u"g");
  EXPECT_EQ(Saved(*doc),
            Saved(*Loaded("<r><e b='2' c='3' d='4'><c4/><c2/><c3/></e><f y='2'><g/></f></r>")));
  // Clearing a list that never held an attribute must work too.
  doc->GetNode(0)->GetAttributes()->Clear();
  Free(f);
  EXPECT_EQ(doc->GetNode(0)->GetCount(), 1);
}

// A tree holding nodes of two loads gives each load's storage back exactly once, whichever goes
// first (the sanitizers see a storage freed early or never).
TEST(ZCLXMLDocument, ATreeOfTwoLoadsFreesBoth) {
  TDocPtr a = Loaded("<root-element><first-child/><second-child><x/></second-child></root-element>");
  TDocPtr b = Loaded("<other-root><moved-element-name a='1'><inner-element/></moved-element-name></other-root>");
  TZCLXMLNode* moved = b->GetNode(0)->GetNode(0);
  // After the two moves each tree holds one element loaded by the other: b's element sits under
  // a's root, and second-child sits under b's root.
  moved->SetParent(a->GetNode(0));
  a->GetNode(0)->GetNode(1)->SetParent(b->GetNode(0));
  // Frees first-child, so the moved element becomes the only child left under a's root.
  Free(a->GetNode(0)->GetNode(0));
  // This frees b's tree, including second-child from the other load, while an element of b's own
  // load lives on in a. Neither storage may go before its last node.
  b.reset();
  ASSERT_EQ(a->GetNode(0)->GetCount(), 1);
  EXPECT_EQ(a->GetNode(0)->GetNode(0)->GetNode(0)->GetNodeName(), u"inner-element");
  a->Clear();
  EXPECT_EQ(a->GetCount(), 0);
}

// A tree built in a scope writes as one built on the heap, and its parts live on after the scope
// as parts of any tree: edited, renamed, moved into a heap tree that outlives their document, or
// freed early inside the scope (the sanitizers see room freed early or never).
TEST(ZCLXMLDocument, NodesBuiltInAScopeOutliveIt) {
  // The same builder fills both trees, so a difference in the saved text can come only from where
  // the nodes were made. Values of 20 and of 2 characters alternate to cover long and short
  // strings.
  auto build = [](TZCLXMLNode* Root) {
    for (Integer i = 0; i < 40; ++i) {
      TZCLXMLNode* item = Root->Add(u"property-with-a-long-name");
      item->GetAttributes()->AddString(u"name", u"Item" + IntToStr(i));
      item->GetAttributes()->AddString(u"a-long-attribute-name", String(i % 3 == 0 ? 20 : 2, u'v'));
      if (i % 5 == 0) item->Add(u"x")->SetNodeValue(u"text");
    }
  };
  TDocPtr plain = NewDoc();
  build(plain->Add(u"layout"));
  TDocPtr heap = NewDoc();  // made before the scope: gains parts of it
  TZCLXMLNode* heapRoot = heap->Add(u"layout");
  // Declared outside the scope but filled inside it, so the document outlives the scope that built
  // it.
  TDocPtr scoped(nullptr, [](TZCLXMLDocument* D) { Free(D); });
  {
    TZCLXMLBuildScope scope;
    scoped.reset(Create<TZCLXMLDocument>());
    build(scoped->Add(u"layout"));
    // Gives a node back while the scope is still open.
    Free(scoped->GetNode(0)->Add(u"freed-at-once"));
    // A document made before the scope gains a child made inside it, so one tree mixes both kinds
    // of nodes.
    heapRoot->Add(u"moved-out");
  }
  EXPECT_EQ(Saved(*scoped), Saved(*plain));
  // Child 1 is the one named Item1. It has no x element, because only every fifth item gets one,
  // which keeps the expected text below short.
  TZCLXMLNode* moved = scoped->GetNode(0)->GetNode(1);
  moved->SetParent(heapRoot->GetNode(0));
  moved->SetNodeName(u"renamed-after-the-scope");
  moved->GetAttributes()->GetItem(0)->SetName(u"renamed");
  moved->GetAttributes()->SetValue(u"a-long-attribute-name", u"changed");
  // From here the moved node is the only part of the scoped tree still in use.
  scoped.reset();
  EXPECT_EQ(Saved(*heap), Saved(*Loaded("<layout><moved-out><renamed-after-the-scope renamed='Item1' "
                                        "a-long-attribute-name='changed'/></moved-out></layout>")));
}

// Long loaded values are kept by their load and made into strings when first read: comparisons,
// copies and saves of values never read, edits around them, moves to another document and the
// end of their own document all see the same texts.
TEST(ZCLXMLDocument, LoadedLongValuesSurviveEditsMovesAndCopies) {
  struct TCase {
    bool Attribute;  // in an attribute, else as the element's text
    const char* Xml;
    const char16_t* Value;
  };
  // The values cover plain text, references, multi-byte characters, line ends, CDATA and joined
  // pieces. Some literals are split after \x9F because the letter "e" that follows would be read
  // as a further hex digit.
  const TCase cases[] = {
      {true, "a value well beyond seven units", u"a value well beyond seven units"},
      {false, "a value well beyond seven units", u"a value well beyond seven units"},
      {true, "Fish &amp; chips &lt;hot&gt; &#x263A;&#65;", u"Fish & chips <hot> \u263A" u"A"},
      {false, "Fish &amp; chips &lt;hot&gt; &#x263A;&#65;", u"Fish & chips <hot> \u263A" u"A"},
      {true, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5", u"Gr\u00F6\u00DFe \u2013 \u65E5\u672C \U0001F3B5"},
      {false, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB5", u"Gr\u00F6\u00DFe \u2013 \u65E5\u672C \U0001F3B5"},
      {true, "tab\there and\r\nthere", u"tab here and there"},
      {false, "<![CDATA[raw <b>bold</b> &amp; more]]>", u"raw <b>bold</b> &amp; more"},
      {false, "first piece<!-- between -->, second <![CDATA[and third]]>", u"first piece, second and third"},
      {false, "\n   trimmed long text\n  ", u"trimmed long text"},
      {true, "0000000000042", u"0000000000042"},
  };
  // Each case adds a gone element and then its own v, so case i stands at child 2 * i + 1. The
  // expected tree is built by hand in the same order.
  std::string xml = "<root>";
  TDocPtr expected = NewDoc();
  TZCLXMLNode* expectedRoot = expected->Add(u"root");
  for (const TCase& c : cases) {
    xml += "<gone>another long value that goes</gone>";
    expectedRoot->Add(u"gone")->SetNodeValue(u"another long value that goes");
    TZCLXMLNode* node = expectedRoot->Add(u"v");
    if (c.Attribute) {
      xml += std::string("<v a=\"") + c.Xml + "\"/>";
      node->GetAttributes()->AddString(u"a", c.Value);
    } else {
      xml += std::string("<v>") + c.Xml + "</v>";
      node->SetNodeValue(c.Value);
    }
  }
  xml += "</root>";

  // Nothing below is read before it is compared, copied or saved.
  EXPECT_TRUE(Loaded(xml)->Equals(expected.get()));
  EXPECT_TRUE(expected->Equals(Loaded(xml).get()));
  EXPECT_EQ(Saved(*Loaded(xml)), Saved(*expected));
  EXPECT_EQ(Saved(*Loaded(xml), TZCLXMLDocumentFormat::Binary()), Saved(*expected, TZCLXMLDocumentFormat::Binary()));
  // Child 21 belongs to the last case, index 10: 2 * 10 + 1. The leading zeros do not stop the
  // number from being read as 42.
  EXPECT_EQ(Loaded(xml)->GetNode(0)->GetNode(21)->GetAttributes()->GetValueAsInteger(u"a"), 42);
  EXPECT_EQ(Loaded(xml)->GetNode(0)->GetNodeValue(u"gone"), u"another long value that goes");
  {
    TDocPtr changed = Loaded(xml);
    // The new text has the same length and differs in its last letter alone, so a comparison by
    // length or by the beginning would miss it.
    changed->GetNode(0)->GetNode(1)->GetAttributes()->GetItem(0)->SetValue(u"a value well beyond seven unitz");
    changed->GetNode(0)->GetNode(3)->SetNodeValue(u"a value well beyond seven unitz");
    EXPECT_FALSE(changed->Equals(expected.get()));
    changed->GetNode(0)->GetNode(1)->GetAttributes()->GetItem(0)->Assign(
        expected->GetNode(0)->GetNode(1)->GetAttributes()->GetItem(0));
    // Still unequal, since only the attribute was put back; the text of child 3 follows on the
    // next line.
    EXPECT_FALSE(changed->Equals(expected.get()));
    changed->GetNode(0)->GetNode(3)->Assign(expected->GetNode(0)->GetNode(3));
    EXPECT_TRUE(changed->Equals(expected.get()));
  }

  TDocPtr source = Loaded(xml);
  TDocPtr copy = NewDoc();
  // Copied before anything in the source has been read, so the copy must obtain texts that are not
  // strings yet.
  copy->Assign(source.get());
  TDocPtr other = Loaded("<elsewhere/>");
  TZCLXMLNode* root = source->GetNode(0);
  // Counts down because freeing a child shifts the ones behind it. The loop after it keeps moving
  // the first child until none is left, which keeps their order.
  for (Integer i = root->GetCount(); i-- > 0;)
    if (root->GetNode(i)->GetNodeName() == u"gone") Free(root->GetNode(i));
  while (root->GetCount() > 0) root->GetNode(0)->SetParent(other->GetNode(0));
  // The moved elements must now hold their long values without the document that loaded them.
  source.reset();
  TZCLXMLNode* moved = other->GetNode(0);
  ASSERT_EQ(moved->GetCount(), static_cast<Integer>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Xml);
    const TZCLXMLNode* node = moved->GetNode(static_cast<Integer>(i));
    EXPECT_EQ(cases[i].Attribute ? node->GetAttributes()->GetValue(u"a") : node->GetNodeValue(), cases[i].Value);
    // The copy still has its gone elements, so case i is at 2 * i + 1 there but at i in the moved
    // list.
    EXPECT_EQ(copy->GetNode(0)->GetNode(static_cast<Integer>(2 * i + 1))->Equals(node), true);
  }
  // Read once, a value is a string like any other: setting it replaces the loaded text.
  TZCLXMLNode* first = moved->GetNode(1);
  const String& before = first->GetNodeValue();
  EXPECT_EQ(before, u"a value well beyond seven units");
  first->SetNodeValue(u"short");
  EXPECT_EQ(first->GetNodeValue(), u"short");
  TZCLXMLAttribute* attr = moved->GetNode(0)->GetAttributes()->GetItem(0);
  attr->SetValue(u"another text beyond the buffer");
  EXPECT_EQ(attr->GetValue(), u"another text beyond the buffer");
  other.reset();
  // The copy is independent of both the document it came from and the one the nodes moved to.
  EXPECT_TRUE(copy->Equals(expected.get()));
}

TEST(ZCLXMLDocument, EnumVisitsLevelByLevelAndAbortEndsOneLevel) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* r = doc->Add(u"r");
  TZCLXMLNode* a = r->Add(u"a");
  a->Add(u"a1");
  a->Add(u"a2");
  r->Add(u"b")->Add(u"b1");
  String order;
  // The starting node itself is not visited. With the second argument true the walk goes below the
  // direct children as well.
  r->Enum([&](TZCLXMLNode* N) { order += N->GetNodeName() + u" "; }, true);
  EXPECT_EQ(order, u"a b a1 a2 b1 ");
  order.clear();
  r->Enum(
      [&](TZCLXMLNode* N) {
        order += N->GetNodeName() + u" ";
        // Abort ends the list being walked and nothing more: a2 is skipped, while b1 under the
        // next element is still visited.
        if (N->GetNodeName() == u"a1") Abort();
      },
      true);
  EXPECT_EQ(order, u"a b a1 b1 ");
  order.clear();
  // Follows the path first and then visits the direct children of the node it finds.
  doc->EnumChildren({u"r", u"a"}, [&](TZCLXMLNode* N) { order += N->GetNodeName(); });
  EXPECT_EQ(order, u"a1a2");
}

TEST(ZCLXMLAttributes, LookupAndTypedValues) {
  TDocPtr doc = NewDoc();
  TZCLXMLAttributes* at = doc->Add(u"r")->GetAttributes();
  at->AddString(u"name", u"first");
  // AddString does not look for an existing name, so the list can hold two entries that differ
  // only in case. Lookups and SetValue act on the first match.
  at->AddString(u"NAME", u"second");
  EXPECT_EQ(at->GetValue(u"Name"), u"first");
  at->SetValue(u"name", u"x");
  EXPECT_EQ(at->GetItem(0)->GetValue(), u"x");
  EXPECT_EQ(at->GetItem(1)->GetValue(), u"second");
  // The new name already matches entries of the list when case is ignored, and the rename returns
  // false.
  EXPECT_FALSE(at->Rename(u"name", u"Name"));
  EXPECT_TRUE(at->Remove(u"name"));
  // An index out of range gives null and raises nothing.
  EXPECT_EQ(at->GetItem(5), nullptr);

  // Repeated names pair up in order: a list equals its copy, and values still count.
  TDocPtr other = NewDoc();
  TZCLXMLAttributes* copy = other->Add(u"r")->GetAttributes();
  at->AddString(u"dup", u"1");
  at->AddString(u"DUP", u"2");
  copy->Assign(at);
  EXPECT_TRUE(at->Equals(copy));
  // The list ends in dup=1 and DUP=2. Changing the last value to 1 keeps the names and the count,
  // so only pairing the repeated names in order reveals the difference.
  copy->GetItem(copy->GetCount() - 1)->SetValue(u"1");
  EXPECT_FALSE(at->Equals(copy));
  at->Remove(u"dup");
  at->Remove(u"dup");

  at->SetValueAsInteger(u"i", -5);
  at->SetValueAsInt64(u"l", 1LL << 40);
  at->SetValueAsFloat(u"f", 1.5);
  at->SetValueAsRect(u"rc", TRect(1, 2, 3, 4));
  at->SetValueAsSize(u"sz", TSize(5, 6));
  at->SetValueAsDefaultBoolean(u"db", TZCLBoolean::False);
  // The attribute is called nan, but its value is "abc", which is no number in any form.
  at->SetValue(u"nan", u"abc");
  EXPECT_EQ(at->GetValue(u"f"), u"1.5");
  EXPECT_EQ(at->GetValueAsInteger(u"i"), -5);
  // Text that is no integer gives the default passed in, whereas the float getter below raises
  // EConvertError for the same text.
  EXPECT_EQ(at->GetValueAsInteger(u"nan", 7), 7);
  EXPECT_EQ(at->GetValueAsInt64(u"l"), 1LL << 40);
  EXPECT_EQ(at->GetValue(u"rc"), u"1,2,3,4");
  EXPECT_EQ(at->GetValueAsRect(u"rc").Bottom, 4);
  EXPECT_EQ(at->GetValueAsSize(u"sz").cy, 6);
  EXPECT_EQ(at->GetValueAsDefaultBoolean(u"db"), TZCLBoolean::False);
  EXPECT_EQ(at->GetValueAsDefaultBoolean(u"none"), TZCLBoolean::Default);
  EXPECT_TRUE(at->GetValueAsBoolean(u"none", true));
  EXPECT_THROW(at->GetValueAsFloat(u"nan"), EConvertError);

  // Typed values with their companions.
  at->SetValueAsVariant(u"v", Variant(42));
  EXPECT_EQ(at->GetValue(u"vType"), u"Int32");
  EXPECT_EQ(at->GetValueAsVariant(u"v").AsInteger(), 42);
  at->SetValueAsVariant(u"v", Variant(true));
  // Stored as "1", which without its companion type would read as a number.
  EXPECT_EQ(at->GetValue(u"v"), u"1");
  EXPECT_TRUE(at->GetValueAsVariant(u"v").AsBoolean());
  at->SetValueAsVariant(u"v", Variant(u"text"));
  EXPECT_EQ(at->GetValueAsVariant(u"v").AsString(), u"text");
  // Sets the pair by hand. The type name Int34 reads as a 64-bit integer, and the value lies above
  // 2147483647, so it would not fit into 32 bits.
  at->SetValue(u"vType", u"Int34");
  at->SetValue(u"v", u"12345678901");
  EXPECT_EQ(at->GetValueAsVariant(u"v").AsInt64(), 12345678901LL);
  // An empty variant removes the value and its type together, leaving no orphaned companion.
  at->SetValueAsVariant(u"v", Variant());
  EXPECT_FALSE(at->Exists(u"v"));
  EXPECT_FALSE(at->Exists(u"vType"));
  Integer before = at->GetCount();
  EXPECT_EQ(RaisedMessage<EZCLXMLArgumentException>([&] { at->SetValueAsVariant(u"u", Variant(UInt64(1))); }),
            "Unsupported Variant Type (21)");
  // The unsupported type is refused before anything is added, so no half of a pair stays behind.
  EXPECT_EQ(at->GetCount(), before);
}

// A node's own lookup reads a loaded element's attributes in place (no list made first) and
// answers as its list does; once the list is made and edited, it follows the list.
TEST(ZCLXMLAttributes, NodeLookupAnswersAsTheList) {
  // Name and name differ only in case and hold different values, so both ways of lookup must pick
  // the first one.
  const std::string text =
      "<r><e Name='first' name='second' long='a value longer than a string keeps' "
      "esc='x &amp; y, long enough to be kept apart' empty='' b='s' fontnamelong='l' caf\xC3\xA9='c'/><n/></r>";
  struct TCase {
    Integer Child;
    const char16_t* Name;
  };
  // The near misses differ from a real name in a single letter: "fontnamelonf" and "Esd" at the
  // end, "fsc" at the start. Child 1 has no attributes at all.
  const TCase cases[] = {{0, u"NAME"},         {0, u"name"},         {0, u"Long"},         {0, u"esc"},
                         {0, u"empty"},        {0, u"none"},         {1, u"name"},         {0, u"B"},
                         {0, u"FontNameLong"}, {0, u"fontnamelonG"}, {0, u"fontnamelonf"}, {0, u"CAF\u00E9"},
                         {0, u"caf\u00C9"},    {0, u"Esd"},          {0, u"fsc"}};
  // Two loads of the same text are needed: calling GetAttributes makes the list, after which the
  // lookup in place would no longer be what is tested.
  TDocPtr inPlace = Loaded(text), listed = Loaded(text);
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Child << " " << StringToUTF8(c.Name));
    const TZCLXMLNode* node = inPlace->GetNode(0)->GetNode(c.Child);
    TZCLXMLAttribute* expected = nullptr;
    listed->GetNode(0)->GetNode(c.Child)->GetAttributes()->Find(c.Name, expected);
    ASSERT_EQ(node->FindAttribute(c.Name) != nullptr, expected != nullptr);
    // A missing attribute gives empty text, so it is FindAttribute that tells a missing one from
    // an empty one.
    EXPECT_EQ(String(node->GetAttributeText(c.Name)), expected ? expected->GetValue() : String());
  }
  TZCLXMLNode* e = inPlace->GetNode(0)->GetNode(0);
  const TZCLXMLAttribute* first = e->FindAttribute(u"name");
  // The attribute found before the list existed is the very object the list then holds, so
  // pointers handed out earlier stay valid.
  EXPECT_EQ(e->GetAttributes()->GetItem(0), first);
  e->GetAttributes()->SetValue(u"NAME", u"changed");
  e->GetAttributes()->Remove(u"long");
  EXPECT_EQ(String(e->GetAttributeText(u"name")), u"changed");
  // After the removal the lookup must not fall back on the loaded attributes, where long would
  // still be found.
  EXPECT_EQ(e->FindAttribute(u"long"), nullptr);

  // A node that was never loaded has no stored attributes to read in place, so the lookup has to
  // work from its list alone.
  TDocPtr built = NewDoc();
  TZCLXMLNode* b = built->Add(u"b");
  EXPECT_EQ(b->FindAttribute(u"x"), nullptr);
  b->GetAttributes()->AddString(u"x", u"1");
  EXPECT_EQ(String(b->GetAttributeText(u"X")), u"1");
}

TEST(ZCLXMLDateTime, TextForm) {
  const struct {
    const char16_t* Text;
    Word H, Mi, S, Ms;
    bool Utc;
  } good[] = {
      {u"2024-03-05T14:07:09.5", 14, 7, 9, 500, false},
      {u"2024-03-05T16:07:09+02:00", 14, 7, 9, 0, true},
      {u"2024-03-05T12:07:09-02", 14, 7, 9, 0, true},
      {u"2024-03-05T14:07:09.123Z", 14, 7, 9, 123, true},
      {u"2024-03-05", 0, 0, 0, 0, false},
      {u"2024-03-05T14:07:09.9996", 14, 7, 10, 0, false},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(StringToUTF8(g.Text));
    TZCLXMLDateTime d = TZCLXMLDateTime::Parse(g.Text);
    EXPECT_EQ(d.Year, 2024);
    EXPECT_EQ(d.Day, 5);
    EXPECT_EQ(d.Hour, g.H);
    EXPECT_EQ(d.Minute, g.Mi);
    EXPECT_EQ(d.Second, g.S);
    EXPECT_EQ(d.Millisecond, g.Ms);
    EXPECT_EQ(d.IsUTC, g.Utc);
  }
  EXPECT_EQ(RaisedMessage<EZCLXMLUnexpectedToken>([] { TZCLXMLDateTime::Parse(u"2024/03/05"); }),
            "Unexpected token was found (\"/\" in \"2024/03/05\")");
  // When the text ends too early, the message shows the missing character as #0.
  EXPECT_EQ(RaisedMessage<EZCLXMLUnexpectedToken>([] { TZCLXMLDateTime::Parse(u"2024-03"); }),
            "Unexpected token was found (\"#0\" in \"2024-03\")");
  // A year too large for the field is rejected, not wrapped round.
  EXPECT_THROW(TZCLXMLDateTime::Parse(u"65537-01-01").ToDateTime(), EConvertError);
  EXPECT_EQ(TZCLXMLDateTime::Parse(u"2024-03-05T14:07:09.123Z").ToString(), u"2024-03-05T14:07:09.123Z");

  TDocPtr doc = NewDoc();
  TZCLXMLAttributes* at = doc->Add(u"r")->GetAttributes();
  TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 123);
  at->SetValueAsDateTime(u"d", t);
  // The value is stored as UTC, marked by the trailing Z, and converted back to local time on
  // reading.
  EXPECT_EQ(at->GetValue(u"d").back(), u'Z');
  // The value counts in days, so 1e-8 is a little under one millisecond: conversion noise passes,
  // a lost millisecond does not.
  EXPECT_NEAR(at->GetValueAsDateTime(u"d").Value, t.Value, 1e-8);
  // A zero date means no date: setting it removes the attribute, and the getter then returns its
  // default.
  at->SetValueAsDateTime(u"d", 0);
  EXPECT_FALSE(at->Exists(u"d"));
  EXPECT_EQ(at->GetValueAsDateTime(u"d", 3.0).Value, 3.0);
}

TEST(ZCLXMLDocument, SaveReportsAFailedWrite) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  for (int i = 0; i < 100; ++i) root->Add(u"item")->SetNodeValue(u"value");
  // The text comes to more than 2,000 bytes, so the limit of 100 is crossed long before the end.
  // Unlike a syntax error in a load, a failed write must reach the caller.
  TFailingStream stream(100);
  EXPECT_THROW(doc->SaveToStream(&stream, TZCLXMLDocumentFormat::Default()), EWriteError);
  TFailingStream binary(10);
  EXPECT_THROW(doc->SaveToStream(&binary, TZCLXMLDocumentFormat::Binary()), EWriteError);
}

// A plain memory stream is written in place, one that sees its writes through Write is written
// through it: both hold the same bytes after the save, wherever their position stood and across
// many buffers' worth of text.
TEST(ZCLXMLDocument, SaveIntoAMemoryStreamAtItsPosition) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  for (int i = 0; i < 5000; ++i) {
    TZCLXMLNode* item = root->Add(u"item");
    item->GetAttributes()->AddInteger(u"n", i);
    // Mixes one-, two- and four-byte characters with ones that need escaping, so the written
    // length differs from the character count and buffer ends can fall inside a character.
    item->SetNodeValue(u"caf\u00e9 & <more> \U0001F600");
  }
  const std::string text = Saved(*doc);
  // Guards the test itself: with a short text the save might fit into one buffer and the case
  // would prove nothing.
  ASSERT_GT(text.size(), 200000u);
  const struct {
    std::string Before;
    Int64 Position;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {std::string(text.size() + 10, 'x'), 2},  // over the middle, the end kept
      {"ab", 5},                                 // beyond the end: the gap reads as zeros
  };
  for (const auto& c : cases) {
    TBytesStream inPlace;
    // Its limit is never reached. What matters is that the class overrides Write, which rules out
    // writing into its memory directly.
    TFailingStream through(1 << 30);
    // The cast gives both list entries the same type; without it the type of the list could not be
    // deduced.
    for (TBytesStream* stream : {&inPlace, static_cast<TBytesStream*>(&through)}) {
      stream->WriteBuffer(c.Before.data(), static_cast<Integer>(c.Before.size()));
      stream->SetPosition(c.Position);
      doc->SaveToStream(stream, TZCLXMLDocumentFormat::Default());
      // The position must end right behind the text, counted from where it stood and not from the
      // start of the stream.
      EXPECT_EQ(stream->GetPosition(), c.Position + static_cast<Int64>(text.size()));
    }
    const TBytes bytes = inPlace.GetBytes();
    // Compares the whole contents, so bytes before and after the saved text, and the zeros in a
    // gap, must agree too.
    EXPECT_EQ(bytes, through.GetBytes()) << c.Position;
    EXPECT_EQ(std::string(bytes.begin() + c.Position, bytes.begin() + c.Position + text.size()), text);
  }
}

// A memory stream gets the room of the last save at once and gives back what it did not use,
// also when the document shrank; room the caller set up stays.
TEST(ZCLXMLDocument, SaveIntoAMemoryStreamSizedByTheLastSave) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  for (int i = 0; i < 20000; ++i) root->Add(u"item")->GetAttributes()->AddInteger(u"n", i);
  // Saves once through Write as the reference and once into a plain memory stream, then compares
  // contents and capacity.
  auto check = [&doc](TZCLXMLDocumentFormat Form) {
    TFailingStream through(1 << 30);  // written through Write, nothing reserved
    doc->SaveToStream(&through, Form);
    TBytesStream reserved;
    doc->SaveToStream(&reserved, Form);
    EXPECT_EQ(reserved.GetBytes(), through.GetBytes());
    // Capacity equal to size shows that room reserved beyond the text was given back.
    EXPECT_EQ(reserved.GetCapacity(), reserved.GetSize());
  };
  // Each form is saved once before the check, so that a size from a last save exists when the
  // check runs.
  for (TZCLXMLDocumentFormat form : {TZCLXMLDocumentFormat::Default(), TZCLXMLDocumentFormat::Binary()}) {
    (void)Saved(*doc, form);
    check(form);
  }
  // The last save was of 20,000 items and the next has 10, so a reservation based on it is far too
  // large and must shrink.
  root->Clear();
  for (int i = 0; i < 10; ++i) root->Add(u"item");
  check(TZCLXMLDocumentFormat::Default());
  TBytesStream prepared;
  // The caller's own capacity of 1 MB is far more than the text needs, and the save must not trim
  // it.
  prepared.SetCapacity(1 << 20);
  doc->SaveToStream(&prepared, TZCLXMLDocumentFormat::Default());
  EXPECT_EQ(prepared.GetCapacity(), 1 << 20);
  const std::string small = Saved(*doc);
  EXPECT_EQ(prepared.GetBytes(), TBytes(small.begin(), small.end()));
}

TEST(ZCLXMLDocument, FilesInBothForms) {
  TDocPtr doc = NewDoc();
  TZCLXMLNode* root = doc->Add(u"root");
  root->GetAttributes()->SetValueAsInteger(u"n", 3);
  root->Add(u"child")->SetNodeValue(u" v ");
  // Both forms go to the same file name, so the second save replaces the first, and loading must
  // recognise the form from the content, not from the extension.
  for (TZCLXMLDocumentFormat form : {TZCLXMLDocumentFormat::Default(), TZCLXMLDocumentFormat::Binary()}) {
    const String file = UTF8ToString(TempDir() + "/doc.bin");
    doc->SaveToFileAs(file, form);
    TDocPtr back(TZCLXMLDocument::CreateFromFile(file), [](TZCLXMLDocument* D) { Free(D); });
    EXPECT_FALSE(back->HasLoadError());
    WithoutXmlSpace(back.get());  // the text form's mark on " v "
    EXPECT_TRUE(back->Equals(doc.get()));
  }
}
