/*
 * Reads an element tree from tag text or a binary form, writes the binary form and keeps the
 * tree's ownership links. Loading peeks at the first eight bytes: the signature leads to a
 * recursive binary reader, anything else to a text loader that pulls tags from a buffered reader
 * and nests items by recursion. An item owns its children and points back to its parent, so
 * moving, removing or destroying one has to change both links. Attributes are not split up at
 * load; each lookup searches the stored text and unescapes the value it finds.
 */
#include "zse/script/ZSE.Script.XML.h"

#include <cstring>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zse/script/ZSE.Script.Limits.h"

namespace {

String AsciiLower(StringView S) {
  String r(S);
  for (Char& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c + 32);
  return r;
}

bool AsciiSameText(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    Char a = A[i], b = B[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<Char>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<Char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Eight characters without a terminating zero, so every comparison and write gives the length 8
// itself.
constexpr char kSignature[8] = {'Z', 'S', 'X', 'M', 'L', 'B', 'I', 'N'};

[[noreturn]] void InvalidFormat() { throw EZScriptInvalidXmlFormat(u"Invalid file format"); }

// Reads the text form through a fixed buffer; on destruction the stream is left just after the
// last byte consumed.
class TzsXMLReader {
 public:
  explicit TzsXMLReader(TStream* Stream) : FStream(Stream) {
    FPosition = Stream->GetPosition();
    FSize = Stream->GetSize();
  }
  ~TzsXMLReader() {
    try {
      // A throw out of a destructor would end the program, so a failing seek is swallowed here.
      FStream->SetPosition(FPosition);
    } catch (...) {
    }
  }

  // Name and attribute text of the next tag; both empty at the end of the stream.
  void ReadTag(String& Name, String& Text) {
    Name.clear();
    Text.clear();
    Byte b;
    // Outside a tag: skip to '<'.
    for (;;) {
      if (!Next(b)) return;
      if (b == '<') break;
    }
    FTag.clear();
    for (;;) {
      // The end of the stream is legal between tags, where both results stay empty, but not inside
      // one.
      if (!Next(b)) InvalidFormat();
      if (b == '>') break;
      if (b == '<') InvalidFormat();
      FTag.push_back(static_cast<char>(b));
      // A comment shows itself after its first three characters. Once it is skipped, the search
      // for the next '<' starts over, so callers never see comments.
      if (FTag.size() == 3 && FTag == "!--") {
        SkipComment();
        FTag.clear();
        for (;;) {
          if (!Next(b)) return;
          if (b == '<') break;
        }
      }
    }
    if (!FTag.empty() && FTag.back() == ' ') FTag.pop_back();
    const size_t blank = FTag.find(' ');
    if (blank == std::string::npos) {
      // Names are decoded as ANSI, while the attribute text after the first blank is decoded as
      // UTF-8.
      Name = DecodeName(FTag);
    } else {
      Name = DecodeName(FTag.substr(0, blank));
      Text = UTF8ToString(std::string_view(FTag).substr(blank + 1));
    }
  }

 private:
  bool Next(Byte& B) {
    if (FBufPos >= FBufEnd) {
      if (FPosition >= FSize) return false;
      // FPosition counts the bytes consumed, not those fetched, so at a refill it is exactly where
      // the next block starts. Seeking there each time also keeps the reader independent of where
      // the stream was left.
      FStream->SetPosition(FPosition);
      const Int64 want = std::min<Int64>(sizeof(FBuffer), FSize - FPosition);
      FBufEnd = FStream->Read(FBuffer, static_cast<Integer>(want));
      FBufPos = 0;
      if (FBufEnd <= 0) {
        FBufEnd = 0;
        return false;
      }
    }
    B = FBuffer[FBufPos++];
    ++FPosition;
    return true;
  }

  void SkipComment() {
    Integer dashes = 0;
    Byte b;
    for (;;) {
      if (!Next(b)) InvalidFormat();
      if (b == '-' && dashes < 2) {
        ++dashes;
      } else if (b == '>' && dashes == 2) {
        return;
      } else {
        dashes = 0;
      }
    }
  }

  static String DecodeName(const std::string& Bytes) {
    if (Bytes.empty()) return String();
    return TEncoding::GetANSI()->GetString(reinterpret_cast<const Byte*>(Bytes.data()),
                                           static_cast<Integer>(Bytes.size()));
  }

  TStream* FStream;
  Byte FBuffer[4096];
  Integer FBufPos = 0;
  Integer FBufEnd = 0;
  Int64 FPosition = 0;
  Int64 FSize = 0;
  std::string FTag;
};

class TzsTextLoader {
 public:
  explicit TzsTextLoader(TStream* Stream) : FReader(Stream) {}

  void ReadHeader() {
    String name, text;
    FReader.ReadTag(name, text);
    if (name.compare(0, 4, u"?xml") != 0) InvalidFormat();
  }

  // True when the tag read was an end (an empty or a closing tag).
  bool ReadItem(TzsXMLItem* Item, Integer Depth) {
    if (Depth > ZsMaxXmlDepth || ZsStackNearlyFull()) InvalidFormat();
    String name, text;
    FReader.ReadTag(name, text);
    Item->SetName(name);
    Item->SetText(text);
    // Passes the tag just read up to the enclosing call, which compares it with its own name once
    // its loop ends.
    FLastName = name;
    if (name.empty() || name[0] == u'/') return true;
    // An empty element without attributes, such as <b/>, arrives as the name "b/"; with attributes
    // the slash ends the text instead, as the next test handles.
    if (name.back() == u'/') {
      name.pop_back();
      Item->SetName(name);
      return false;
    }
    if (!text.empty() && text.back() == u'/') {
      text.pop_back();
      Item->SetText(text);
      return false;
    }
    for (;;) {
      TObjectHolder<TzsXMLItem> child(Create<TzsXMLItem>());
      if (ReadItem(child.Get(), Depth + 1)) break;  // a closing tag: the item read is dropped
      Item->AddItem(child.Get());
      // The parent owns the child from here on, so the holder has to let go or the child would be
      // freed twice.
      child.Release();
    }
    // The closing name must match apart from ASCII case: <Item> may end with </item>. An empty
    // FLastName means the stream ended, which closes all elements still open without an error.
    if (!FLastName.empty() && !AsciiSameText(FLastName, u"/" + Item->GetName())) InvalidFormat();
    return false;
  }

 private:
  TzsXMLReader FReader;
  String FLastName;
};

// A string is stored as a 16-bit character count and then two bytes per character, without a
// terminator: "ab" takes 2 + 4 = 6 bytes.
String ReadBinaryString(TStream* Stream) {
  Word count = 0;
  Stream->ReadBuffer(&count, 2);
  String s(count, u'\0');
  if (count) Stream->ReadBuffer(s.data(), Int64(count) * 2);
  return s;
}

void WriteBinaryString(TStream* Stream, const String& S) {
  const Word count = static_cast<Word>(S.size());
  Stream->WriteBuffer(&count, 2);
  if (count) Stream->WriteBuffer(S.data(), Int64(count) * 2);
}

// An item is its name, its text, a 4-byte child count and then the children in the same layout, so
// a childless item with empty strings takes 8 bytes. WriteBinaryItem must keep this order.
void ReadBinaryItem(TStream* Stream, TzsXMLItem* Item, Integer Depth) {
  if (Depth > ZsMaxXmlDepth || ZsStackNearlyFull()) throw EReadError(u"Stream read error");
  Item->SetName(ReadBinaryString(Stream));
  Item->SetText(ReadBinaryString(Stream));
  Integer count = 0;
  Stream->ReadBuffer(&count, 4);
  // Each child is hung into the tree before it is filled, so the tree already owns it if a read
  // raises midway.
  for (Integer i = 0; i < count; ++i) ReadBinaryItem(Stream, Item->Add(), Depth + 1);
}

void WriteBinaryItem(TStream* Stream, const TzsXMLItem* Item) {
  WriteBinaryString(Stream, Item->GetName());
  WriteBinaryString(Stream, Item->GetText());
  const Integer count = Item->GetCount();
  Stream->WriteBuffer(&count, 4);
  for (Integer i = 0; i < count; ++i) WriteBinaryItem(Stream, Item->GetItem(i));
}

}  // namespace

// --- TzsXMLItem

TzsXMLItem::~TzsXMLItem() {
  Clear();
  // Unhooks the item from a parent that lives on, which would otherwise keep a dangling pointer
  // and delete it again.
  if (FParent) FParent->Remove(this);
}

void TzsXMLItem::SetName(const String& Value) {
  if (Value == FName) return;
  FName = Value;
  FNameInLowerCase = AsciiLower(Value);
}

void TzsXMLItem::SetText(const String& Value) {
  if (Value == FText) return;
  FText = Value;
  // The added blank lets GetAttribute find the first attribute with the same blank-led pattern as
  // the later ones. This copy has to change together with FText.
  FTextToSearch = u" " + AnsiUpperCase(Value);
}

TzsXMLItem* TzsXMLItem::Add() {
  TzsXMLItem* item = new TzsXMLItem;
  item->FParent = this;
  FItems.push_back(item);
  return item;
}

void TzsXMLItem::AddItem(TzsXMLItem* Item) {
  // An item may stand in one list only, since each list frees its items. Adding a child to its
  // present parent again moves it to the end.
  if (Item->FParent) Item->FParent->Remove(Item);
  FItems.push_back(Item);
  Item->FParent = this;
}

void TzsXMLItem::InsertItem(Integer Index, TzsXMLItem* Item) {
  // AddItem detaches the item and sets its parent, leaving it last; it is then taken off the end
  // and put in place. Index therefore counts without the item: moving A of A, B, C to 2 gives B,
  // C, A.
  AddItem(Item);
  FItems.pop_back();
  if (Index < 0) Index = 0;
  if (Index > GetCount()) Index = GetCount();
  FItems.insert(FItems.begin() + Index, Item);
}

void TzsXMLItem::Remove(TzsXMLItem* Item) {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Item) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      Item->FParent = nullptr;
      return;
    }
}

Integer TzsXMLItem::Find(StringView Name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (AsciiSameText(FItems[i]->FName, Name)) return static_cast<Integer>(i);
  return -1;
}

TzsXMLItem* TzsXMLItem::FindItem(const String& Name) {
  const Integer i = Find(Name);
  if (i >= 0) return FItems[i];
  TzsXMLItem* item = Add();
  item->SetName(Name);
  return item;
}

void TzsXMLItem::Assign(const TzsXMLItem* Source) {
  Clear();
  if (!Source || Source == this) return;
  SetName(Source->FName);
  SetText(Source->FText);
  for (const TzsXMLItem* child : Source->FItems) Add()->Assign(child);
}

void TzsXMLItem::Clear() {
  std::vector<TzsXMLItem*> items;
  // The list is emptied and the parent links are cut before anything is deleted; otherwise each
  // child's destructor would call Remove on the list being walked.
  items.swap(FItems);
  for (TzsXMLItem* item : items) {
    item->FParent = nullptr;
    delete item;
  }
}

String TzsXMLItem::GetAttribute(StringView Name) const {
  String pattern = u" " + AnsiUpperCase(Name) + u"=\"";
  const size_t at = FTextToSearch.find(pattern);
  if (at == String::npos) return String();
  // The leading blank of FTextToSearch lines the two texts up.
  const size_t start = at + pattern.size() - 1;
  if (start > FText.size()) return String();
  size_t end = FText.find(u'"', start);
  // Without a closing quote the value runs to the end of the text.
  if (end == String::npos) end = FText.size();
  return XMLToStr(StringView(FText).substr(start, end - start));
}

// --- TzsXMLDocument

TzsXMLDocument::TzsXMLDocument() : FRoot(new TzsXMLItem) {}

TzsXMLDocument::~TzsXMLDocument() { delete FRoot; }

void TzsXMLDocument::LoadFromStream(TStream* Stream) {
  char sig[8];
  Stream->ReadBuffer(sig, 8);
  // Steps back over the peeked bytes, because both loaders expect to start at the beginning, and
  // the binary one checks the signature again.
  Stream->Seek(-8, soCurrent);
  if (std::memcmp(sig, kSignature, 8) == 0) {
    LoadFromBinaryStream(Stream);
    return;
  }
  // The root object itself stays and is refilled, so a pointer from GetRoot outlives a reload
  // while pointers to its former children do not.
  FRoot->Clear();
  TzsTextLoader loader(Stream);
  loader.ReadHeader();
  loader.ReadItem(FRoot, 0);
}

void TzsXMLDocument::LoadFromBinaryStream(TStream* Stream) {
  char sig[8];
  Stream->ReadBuffer(sig, 8);
  if (std::memcmp(sig, kSignature, 8) != 0) throw Exception(u"Invalid Stream Format");
  FRoot->Clear();
  ReadBinaryItem(Stream, FRoot, 0);
}

void TzsXMLDocument::LoadFromResource(const void* Instance, StringView ResName, StringView ResType) {
  TResourceStream stream(Instance, ResName, ResType);
  LoadFromStream(&stream);
}

bool TzsXMLDocument::TryLoadFromStream(TStream* Stream) {
  const Int64 position = Stream->GetPosition();
  try {
    LoadFromStream(Stream);
    return true;
  } catch (const Exception&) {
    // Only the stream is rewound; the tree may be left empty or partly filled by the failed load.
    Stream->SetPosition(position);
    return false;
  }
}

void TzsXMLDocument::SaveToBinaryStream(TStream* Stream) const {
  Stream->WriteBuffer(kSignature, 8);
  WriteBinaryItem(Stream, FRoot);
}

// --- escaping

String StrToXML(StringView S) {
  String r;
  r.reserve(S.size());
  for (Char c : S) {
    switch (c) {
      case u'\n':
      case u'\r':
      case u'"':
      case u'&':
      case u'<':
      case u'>':
        // Written as a decimal code, so '<' becomes &#60;. Raw angle brackets would upset ReadTag,
        // and a raw quote would end the value early in GetAttribute.
        r += u"&#";
        r += IntToStr(static_cast<int>(c));
        r += u';';
        break;
      default:
        r += c;
    }
  }
  return r;
}

String XMLToStr(StringView S) {
  String r;
  r.reserve(S.size());
  size_t p = 0;
  const size_t n = S.size();
  while (p < n) {
    const Char c = S[p];
    if (c == u'&' && p + 1 < n) {
      if (S[p + 1] == u'#' && p + 3 <= n) {
        const size_t semi = S.find(u';', p + 2);
        // Needs a semicolon and at least one character before it; otherwise the '&' is copied as
        // it stands. For &#38; at p = 0, semi is 4, the two characters "38" give '&', and reading
        // goes on at 5.
        if (semi != StringView::npos && semi > p + 2) {
          const Integer code = StrToInt(S.substr(p + 2, semi - p - 2));
          r += static_cast<Char>(code & 0xFFFF);
          p = semi + 1;
          continue;
        }
      } else if (S.substr(p + 1, 5) == u"quot;") {
        // The only named entity recognised; &amp; for one passes through unchanged.
        r += u'"';
        p += 6;
        continue;
      }
    }
    r += c;
    ++p;
  }
  return r;
}
