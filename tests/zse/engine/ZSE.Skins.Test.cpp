/*
 * Checks the in-memory side of a skin: the sorted file set, the details with their preview, and
 * the typed resources laid over the files. Text goes in through AddText and is read back with
 * TextOf, while the stream forms are compared byte by byte or loaded into a second object. Several
 * tests pin down who owns an object and how long a cached one stays valid, since the look-up index
 * and the parsed documents must follow each change to the files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/graphics/ZCL.Graphics.Dib.h"
#include "zse/engine/ZSE.Skins.h"

namespace {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;
// Pairs Create with Free so that an object made by a test is released even when an assertion ends
// the test early.
template <class T, class... A>
TOwned<T> Make(A&&... Args) {
  return TOwned<T>(Create<T>(std::forward<A>(Args)...), &Free);
}

// Copies the bytes, so the result stays valid when the stream is later resized or written to.
std::vector<Byte> BytesOf(TMemoryStream* Stream) {
  const auto* data = static_cast<const Byte*>(Stream->GetMemory());
  return std::vector<Byte>(data, data + Stream->GetSize());
}

// Reads the whole size in one go, which relies on the locked stream standing at its start. The
// lock must be given back before anyone else uses the container.
String TextOf(TZSESkinFile* File) {
  TStream* stream = File->GetData()->LockStream();
  std::vector<Byte> bytes(static_cast<size_t>(stream->GetSize()));
  stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  File->GetData()->UnlockStream();
  return String(bytes.begin(), bytes.end());
}

void AddText(TZSESkinFiles* Files, const String& Name, TZSESkinFileKind Kind, const std::string& Text) {
  // The writer holds Text by reference, so it is good only while this call lasts.
  Files->Add(Name, Kind, [&](TStream* S) { S->WriteBuffer(Text.data(), static_cast<Integer>(Text.size())); });
}

TEST(SkinContainer, KindsFromExtensions) {
  // The extension is matched without regard to case, and only a known one is cut from the name:
  // "Play.IMG" becomes "Play" while "Button.PNG" keeps its ending. Of several dots the last one
  // counts, so "a.b.Script" is named "a.b".
  struct Case {
    const char16_t* FileName;
    TZSESkinFileKind Kind;
    const char16_t* Name;
  } cases[] = {{u"Button.PNG", sfkUnknown, u"Button.PNG"}, {u"Play.IMG", sfkImage, u"Play"},
               {u"old.myimgset", sfkImageSet, u"old"},     {u"old.myimg", sfkImage, u"old"},
               {u"Schema.xml", sfkDocument, u"Schema"},    {u"Readme", sfkUnknown, u"Readme"},
               {u"a.b.Script", sfkScript, u"a.b"},         {u"Font.ttf", sfkFont, u"Font"}};
  auto files = Make<TZSESkinFiles>();
  for (const Case& c : cases) {
    EXPECT_EQ(SkinFileExtToKind(c.FileName), c.Kind) << String(c.FileName).size();
    // No data and size 0 add an empty file; only the name and the kind matter here.
    TZSESkinFile* file = files->AddFromStream(c.FileName, nullptr, 0);
    EXPECT_EQ(file->GetName(), c.Name);
    EXPECT_EQ(file->GetKind(), c.Kind);
  }
  EXPECT_EQ(SkinFileKindToExt(sfkText), u".txt");
  EXPECT_EQ(SkinFileKindToExt(sfkUnknown), u"");
  // A number without an extension of its own is answered like sfkUnknown, not with an error.
  EXPECT_EQ(SkinFileKindToExt(9), u"");
}

TEST(SkinContainer, SortedUniquePairs) {
  auto files = Make<TZSESkinFiles>();
  AddText(files.get(), u"Play", sfkImage, "1");
  // The same name under another kind is a separate file, because the key is the pair of name and
  // kind.
  AddText(files.get(), u"play", sfkBitmap, "2");
  AddText(files.get(), u"Beta", sfkImage, "3");
  AddText(files.get(), u"alpha", sfkImage, "4");
  AddText(files.get(), u"PLAY", sfkImage, "5");  // the same pair: data replaced, name kept
  // Five additions but four files, since the last one has the pair of the first.
  ASSERT_EQ(files->GetCount(), 4);
  const char16_t* order[] = {u"alpha", u"Beta", u"Play", u"play"};
  // Sorted by kind first and then by name without case: the three images come before the bitmap
  // "play".
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(files->GetItem(i)->GetName(), order[i]);
  TZSESkinFile* file;
  ASSERT_TRUE(files->Find(u"play", sfkImage, file));
  EXPECT_EQ(file->GetName(), u"Play");
  EXPECT_EQ(TextOf(file), u"5");
  EXPECT_EQ(file->GetFileName(), u"Play.img");
  EXPECT_EQ(file->GetHash(), u"e4da3b7fbbce2345d7772b0674a318d5");  // MD5 of "5"

  // Renaming keeps the container and replaces a file of the new name.
  IZCLStreamContainer* data = file->GetData().get();
  files->Rename(u"Play", u"Beta", sfkImage);
  ASSERT_TRUE(files->Find(u"Beta", sfkImage, file));
  EXPECT_EQ(file->GetData().get(), data);
  EXPECT_FALSE(files->Find(u"Play", sfkImage, file));
  // The old Beta gave way to the renamed file, so four files become three.
  EXPECT_EQ(files->GetCount(), 3);
  files->Delete(u"ALPHA", sfkImage);
  // Deleting a name that is not there does nothing.
  files->Delete(u"missing", sfkImage);
  EXPECT_EQ(files->GetCount(), 2);
}

// A look-up spelled as stored is answered from an index: every way a file leaves must leave it.
TEST(SkinContainer, ExactLookUpsFollowEveryChange) {
  // Each change gets a fresh set in which the image "Play" stands at index 0 and the bitmap "Play"
  // after it, so GetItem(0) is the file looked up later. Extract hands the file over to the
  // caller, who has to free it.
  const std::vector<std::pair<const char*, std::function<void(TZSESkinFiles*)>>> changes = {
      {"deleted by another case", [](TZSESkinFiles* F) { F->Delete(u"PLAY", sfkImage); }},
      {"removed", [](TZSESkinFiles* F) { F->Remove(F->GetItem(0)); }},
      {"deleted at its index", [](TZSESkinFiles* F) { F->Delete(Integer(0)); }},
      {"cleared", [](TZSESkinFiles* F) { F->Clear(); }},
      {"renamed", [](TZSESkinFiles* F) { F->Rename(u"play", u"Stop", sfkImage); }},
      {"extracted", [](TZSESkinFiles* F) { Free(F->Extract(F->GetItem(0))); }},
      {"reloaded", [](TZSESkinFiles* F) {
         TMemoryStream empty;
         // A count of 0 is the complete stream form of an empty set.
         StreamWriteInteger(&empty, 0);
         empty.SetPosition(0);
         F->LoadFromStream(&empty);
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    auto files = Make<TZSESkinFiles>();
    AddText(files.get(), u"Play", sfkImage, "1");
    // Stays in the set after most of the changes and must not be returned for the image of the
    // same name.
    AddText(files.get(), u"Play", sfkBitmap, "2");
    TZSESkinFile* file = nullptr;
    ASSERT_TRUE(files->Find(u"Play", sfkImage, file));
    change(files.get());
    EXPECT_FALSE(files->Find(u"Play", sfkImage, file));
    // Both spellings are tried, because the exact one may be answered by the index and the other
    // by the sorted search.
    EXPECT_FALSE(files->Find(u"play", sfkImage, file));
    // A file of the same name back: found, and it is the new one.
    AddText(files.get(), u"Play", sfkImage, "3");
    ASSERT_TRUE(files->Find(u"Play", sfkImage, file));
    EXPECT_EQ(TextOf(file), u"3");
  }
}

TEST(SkinContainer, FileSetStreamForm) {
  auto files = Make<TZSESkinFiles>();
  auto stream = Make<TMemoryStream>();
  files->SaveToStream(stream.get());
  EXPECT_EQ(BytesOf(stream.get()), (std::vector<Byte>{0, 0, 0, 0}));

  AddText(files.get(), u"Schema", sfkDocument, "<skin/>");
  AddText(files.get(), u"A", sfkText, "");
  stream->SetSize(0);
  files->SaveToStream(stream.get());
  // Count, then name, size, kind and data per file, sorted by kind.
  const std::vector<Byte> expected = {2, 0, 0, 0,   6,   0,   'S', 0,   'c', 0,   'h', 0, 'e', 0, 'm', 0, 'a', 0, 7, 0,
                                      0, 0, 3, '<', 's', 'k', 'i', 'n', '/', '>', 1,   0, 'A', 0, 0,   0, 0,   0, 8};
  // Schema reads as length 6, twelve bytes of UTF-16, size 7, kind 3 and the seven bytes of data.
  // A follows with length 1, size 0 and kind 8. Lengths take two bytes and sizes four, low byte
  // first. Schema comes first because kind 3 sorts before 8, although its name sorts after A.
  EXPECT_EQ(BytesOf(stream.get()), expected);

  auto copy = Make<TZSESkinFiles>();
  // Must be gone after the load, which replaces the content and does not add to it.
  AddText(copy.get(), u"Stale", sfkText, "x");
  stream->SetPosition(0);
  copy->LoadFromStream(stream.get());
  ASSERT_EQ(copy->GetCount(), 2);
  TZSESkinFile* file;
  ASSERT_TRUE(copy->Find(u"Schema", sfkDocument, file));
  EXPECT_EQ(TextOf(file), u"<skin/>");

  // The empty form removes everything.
  auto empty = Make<TMemoryStream>();
  StreamWriteInteger(empty.get(), 0);
  empty->SetPosition(0);
  copy->LoadFromStream(empty.get());
  EXPECT_EQ(copy->GetCount(), 0);

  // Of two entries with one pair the later wins; a stream that ends early raises and keeps
  // what was read.
  auto twice = Make<TMemoryStream>();
  // Three entries are promised: two named X with one byte each, and a third that claims 100 bytes
  // but has none.
  StreamWriteInteger(twice.get(), 3);
  for (const char* data : {"1", "2"}) {
    StreamWriteStringWithLength(twice.get(), u"X");
    StreamWriteInteger(twice.get(), 1);
    twice->WriteBuffer("\x08", 1);
    twice->WriteBuffer(data, 1);
  }
  StreamWriteStringWithLength(twice.get(), u"Cut");
  StreamWriteInteger(twice.get(), 100);
  twice->WriteBuffer("\x08", 1);
  twice->SetPosition(0);
  EXPECT_THROW(copy->LoadFromStream(twice.get()), EReadError);
  // The two X entries have merged into one and the cut third entry is not kept.
  ASSERT_EQ(copy->GetCount(), 1);
  EXPECT_EQ(TextOf(copy->GetItem(0)), u"2");
}

TEST(SkinContainer, DetailsStreamForm) {
  auto details = Make<TZSESkinDetails>();
  details->SetName(u" Blue ");
  details->SetAuthor(u"  Ann \t");
  details->SetDescription(u"\r\nDark\r\n");
  // Blanks around the name are kept, while the author and the description are trimmed, tabs and
  // line ends included.
  EXPECT_EQ(details->GetName(), u" Blue ");
  EXPECT_EQ(details->GetAuthor(), u"Ann");
  EXPECT_EQ(details->GetDescription(), u"Dark");
  auto stream = Make<TMemoryStream>();
  details->SaveToStream(stream.get());
  // No preview: a 0 byte ends the form.
  std::vector<Byte> bytes = BytesOf(stream.get());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 0);
  // Each text is a two-byte length and two bytes per character: 14 for " Blue ", 8 for "Ann" and
  // 10 for "Dark", plus the closing byte, 33 in all.
  EXPECT_EQ(bytes.size(), 2u + 12 + 2 + 6 + 2 + 8 + 1);

  // With a preview, followed by more data that must still be reachable.
  details->GetPreview()->SetSize(3, 2);
  stream->SetSize(0);
  details->SaveToStream(stream.get());
  // A marker behind the details: reading it back correctly proves that the load stopped exactly at
  // the end of the preview.
  StreamWriteInteger(stream.get(), 0x12345678);
  auto copy = Make<TZSESkinDetails>();
  stream->SetPosition(0);
  copy->LoadFromStream(stream.get());
  EXPECT_EQ(copy->GetName(), u" Blue ");
  EXPECT_EQ(copy->GetPreview()->GetWidth(), 3);
  EXPECT_EQ(copy->GetPreview()->GetHeight(), 2);
  Integer tail = 0;
  stream->ReadBuffer(&tail, 4);
  EXPECT_EQ(tail, 0x12345678);

  // A preview that cannot be decoded is dropped and the stream continues after it.
  const Int64 previewStart = 2 + 12 + 2 + 6 + 2 + 8 + 1;
  // Points into the stream's own memory, so it holds only as long as the stream does not grow; it
  // is used again further down.
  auto* raw = static_cast<Byte*>(stream->GetMemory());
  // Starts six bytes in, behind the stored preview size, and stops four bytes before the end to
  // spare the marker. The size stays right, so the load knows where to go on.
  for (Int64 i = previewStart + 6; i < stream->GetSize() - 4; ++i) raw[i] = 0xEE;
  stream->SetPosition(0);
  copy->LoadFromStream(stream.get());
  EXPECT_TRUE(copy->GetPreview()->GetEmpty());
  // Cleared so that the value read earlier cannot make the check pass.
  tail = 0;
  stream->ReadBuffer(&tail, 4);
  EXPECT_EQ(tail, 0x12345678);

  // A preview size beyond the stream is a stream that ends early.
  raw[previewStart + 5] = 0x7F;
  stream->SetPosition(0);
  EXPECT_THROW(copy->LoadFromStream(stream.get()), EReadError);
}

TEST(SkinContainer, OverlongTextRaisesInsteadOfCutting) {
  auto details = Make<TZSESkinDetails>();
  // The length field has two bytes and ends at 65535; 65536 would wrap round to 0, so the save
  // raises instead.
  details->SetDescription(String(65536, u'x'));
  auto stream = Make<TMemoryStream>();
  EXPECT_THROW(details->SaveToStream(stream.get()), EWriteError);
  details->SetDescription(String(65535, u'x'));
  // Drops whatever the failed save had already written.
  stream->SetSize(0);
  details->SaveToStream(stream.get());
  auto copy = Make<TZSESkinDetails>();
  stream->SetPosition(0);
  copy->LoadFromStream(stream.get());
  EXPECT_EQ(copy->GetDescription().size(), 65535u);

  auto files = Make<TZSESkinFiles>();
  AddText(files.get(), String(70000, u'n'), sfkText, "x");
  // The limit holds for file names too, since they are stored with the same kind of length.
  EXPECT_THROW(files->SaveToStream(stream.get()), EWriteError);
}

TEST(SkinContainer, TypedResources) {
  auto skin = Make<TZSESkin>();
  TZSESkinResources* res = skin->GetResources();
  // Plain text: blanks delete, anything else is kept as it is.
  res->SavePlainText(u"Notes", u" a ");
  EXPECT_EQ(res->LoadText(u"Notes"), u" a ");
  res->SavePlainText(u"Notes", u"  ");
  TZSESkinFile* file;
  // Saving nothing but blanks removes the file itself; it does not leave an empty one.
  EXPECT_FALSE(skin->GetFiles()->Find(u"Notes", sfkText, file));
  EXPECT_EQ(res->LoadText(u"Notes"), u"");
  // The reader must not be called when there is no file to read; it fails the test if it is.
  EXPECT_FALSE(res->Load(u"", sfkText, [](TStream*) { FAIL(); }));

  // INI data round trip; a missing file leaves the object alone.
  auto ini = TOwned<TZCLIniFile>(TZCLIniFile::CreateInMemory(), &Free);
  ini->WriteString(u"Main", u"Key", u"Value");
  res->SaveIniFile(u"en", ini.get());
  auto read = TOwned<TZCLIniFile>(TZCLIniFile::CreateInMemory(), &Free);
  EXPECT_TRUE(res->LoadIniFile(u"en", read.get()));
  EXPECT_EQ(read->ReadString(u"Main", u"Key", u""), u"Value");
  // The object still holds the value from "en", which shows that a miss does not touch it.
  // Documents and bitmaps behave differently and are emptied.
  EXPECT_FALSE(res->LoadIniFile(u"de", read.get()));
  EXPECT_EQ(read->ReadString(u"Main", u"Key", u""), u"Value");

  // Documents: text normally, binary when optimized; a missing one clears.
  auto doc = Make<TZCLXMLDocument>();
  doc->Add(u"skin")->GetAttributes()->SetValue(u"name", u"Blue");
  res->SaveSchema(u"Schema", doc.get());
  ASSERT_TRUE(skin->GetFiles()->Find(u"Schema", sfkDocument, file));
  EXPECT_EQ(TextOf(file).substr(0, 5), u"<?xml");
  // This form returns a new document that the caller must free; the form with a second argument
  // fills an existing one.
  TOwned<TZCLXMLDocument> back(res->LoadDocument(u"Schema"), &Free);
  ASSERT_EQ(back->GetCount(), 1);
  EXPECT_EQ(back->GetNode(0)->GetAttributes()->GetValue(u"name"), u"Blue");
  res->LoadDocument(u"Missing", back.get());
  EXPECT_EQ(back->GetCount(), 0);

  // Bitmaps: an empty one stores nothing; a missing one reads as 0 x 0.
  auto bitmap = Make<TZCLBitmap>(4, 4);
  res->SaveBitmap(u"Preview", bitmap.get());
  // Starts at 1 x 1, so that a width of 4 can only come from the stored bitmap.
  auto loaded = Make<TZCLBitmap>(1, 1);
  res->LoadBitmap(u"Preview", loaded.get());
  EXPECT_EQ(loaded->GetWidth(), 4);
  res->LoadBitmap(u"None", loaded.get());
  EXPECT_TRUE(loaded->GetEmpty());
  auto empty = Make<TZCLBitmap>();
  // Unlike blank text, an empty bitmap does not delete what is stored: the 4 x 4 one is still
  // there afterwards.
  res->SaveBitmap(u"Preview", empty.get());
  res->LoadBitmap(u"Preview", loaded.get());
  EXPECT_EQ(loaded->GetWidth(), 4);

  skin->Clear();
  EXPECT_EQ(skin->GetFiles()->GetCount(), 0);
}

// A check's parse goes to the next load of that name, once, and only while the file still holds
// the data it was parsed from: replaced data, or another file come under the name, is read anew.
TEST(SkinContainer, ParsedDocumentsGoToTheNextLoadOfTheirData) {
  auto skin = Make<TZSESkin>();
  TZSESkinResources* res = skin->GetResources();
  auto save = [&](const String& Name, const String& Color) {
    auto doc = Make<TZCLXMLDocument>();
    doc->Add(u"skin")->GetAttributes()->SetValue(u"color", Color);
    res->SaveSchema(Name, doc.get());
  };
  // The document returned stays with the resources until a load takes it, so the tests only
  // compare or inspect the pointer and do not free it.
  auto parse = [&](const String& Name) {
    TZSESkinFile* file;
    EXPECT_TRUE(skin->GetFiles()->Find(Name, sfkDocument, file));
    return res->ParseDocument(file);
  };
  auto color = [](TZCLXMLDocument* Document) {
    return Document->GetCount() > 0 ? Document->GetNode(0)->GetAttributes()->GetValue(u"color") : String(u"none");
  };
  save(u"Schema", u"Blue");
  save(u"Main", u"Grey");
  TZCLXMLDocument* parsed = parse(u"Schema");
  // A second parse of unchanged data returns the document already held.
  EXPECT_EQ(parse(u"Schema"), parsed);
  parse(u"Main");
  TOwned<TZCLXMLDocument> first(res->LoadDocument(u"schema"), &Free);
  // The load hands over the parsed document itself, found without regard to case, and from here on
  // the test owns it.
  EXPECT_EQ(first.get(), parsed);
  EXPECT_EQ(color(first.get()), u"Blue");
  TOwned<TZCLXMLDocument> second(res->LoadDocument(u"Schema"), &Free);
  // The first document is still alive, so its address cannot have been used again and a different
  // pointer proves a new parse.
  EXPECT_NE(second.get(), parsed);
  EXPECT_EQ(color(second.get()), u"Blue");

  // Each entry makes the parse held for "Schema" outdated in a different way. Red marks the new
  // data, so a load that still shows Blue has used the old parse.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"saved over", [&] { save(u"Schema", u"Red"); }},
      {"deleted and added", [&] {
         skin->GetFiles()->Delete(u"Schema", sfkDocument);
         AddText(skin->GetFiles(), u"Schema", sfkDocument, "<skin color=\"Red\"/>");
       }},
      {"renamed over", [&] {
         save(u"Other", u"Red");
         skin->GetFiles()->Rename(u"Other", u"Schema", sfkDocument);
       }},
      {"deleted", [&] { skin->GetFiles()->Delete(u"Schema", sfkDocument); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    save(u"Schema", u"Blue");
    // Leaves a parse of the Blue data waiting, which the change that follows must make unusable.
    parse(u"Schema");
    change();
    TOwned<TZCLXMLDocument> loaded(res->LoadDocument(u"Schema"), &Free);
    // The comparison goes through string_view because comparing the two char pointers would
    // compare addresses. Only the deleted file has nothing to read, and its load gives an empty
    // document.
    EXPECT_EQ(color(loaded.get()), std::string_view(name) == "deleted" ? u"none" : u"Red");
  }

  // A cut document's parse keeps its error; the untaken parses go with the set.
  AddText(skin->GetFiles(), u"Cut", sfkDocument, "<skin><forms>");
  // Neither tag is closed. The parse still returns a document and reports the error through it
  // instead of throwing.
  EXPECT_TRUE(parse(u"Cut")->HasLoadError());
}

// Exists to switch on FOptimized, which the test sets from within a derived class.
class TOptimizedResources : public TZSESkinResources {
  ZCL_CLASS(TOptimizedResources, TZSESkinResources)
 public:
  TOptimizedResources() { FOptimized = true; }
};

TEST(SkinContainer, OptimizedSetStoresBinaryDocuments) {
  // The second argument hands the resources over to the skin, so nothing here frees them.
  auto skin = Make<TZSESkin>(Create<TOptimizedResources>(), true);
  auto doc = Make<TZCLXMLDocument>();
  doc->Add(u"skin");
  skin->GetResources()->SaveSchema(u"Schema", doc.get());
  TZSESkinFile* file;
  ASSERT_TRUE(skin->GetFiles()->Find(u"Schema", sfkDocument, file));
  // The stored bytes begin with the mark of the binary form, where the normal form begins with
  // "<?xml". LoadDocument reads either one through the same call.
  EXPECT_EQ(TextOf(file).substr(0, 4), u"SXML");
  TOwned<TZCLXMLDocument> back(skin->GetResources()->LoadDocument(u"Schema"), &Free);
  EXPECT_EQ(back->GetNode(0)->GetNodeName(), u"skin");
  // A skin given a set it does not own leaves it alive.
  auto shared = Make<TZSESkinResources>();
  Free(Create<TZSESkin>(shared.get(), false));
  // Uses the set after the skin is gone, which works only if the skin has left it alone.
  EXPECT_EQ(shared->GetFiles()->GetCount(), 0);
}

}  // namespace
