/*
 * Saves playlists as XSPF, an XML playlist format, and loads them back; what the format has no
 * element for goes into extension elements. The writer opens its document on first use and closes
 * it in EndWrite. Summary, settings and preimage close the track list, which cannot be opened
 * again. The reader runs its bytes through one shared tree of element handlers, which gather
 * values in contexts and pass them on to the summary, the receiver or the reader when an element
 * ends. ReadSettings and ReadPreimage hand out what Read has gathered, so Read has to come first.
 */
#include "zeph/playlists/ZEPH.Playlists.Formats.XSPF.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.Reader.h"
#include "zcl/base/ZCL.FileFormats.XML.Types.h"
#include "zcl/base/ZCL.FileFormats.XML.Writer.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZEPH.FileManager.h"
#include "zeph/playlists/ZEPH.Playlists.Types.h"

namespace {
// The part of a container that starts within a second of Start; the container's own name when
// none does. Parts are in order of their starts, so the first one without a start ends the search.
String PartAtClipStart(const String& Container, Double Start) {
  IPtr<IZEPHFileContainer> container;
  // A container that cannot be opened is no error here: the caller gets the name it passed in.
  if (!GetFileManager()->OpenContainer(Container, container, true) || !container) return Container;
  for (Integer i = 0; i < container->GetCount(); ++i) {
    IPtr<IZEPHVirtualFile> part = container->GetPart(i);
    if (!part) continue;
    const Double partStart = part->GetClipStart();
    if (partStart < 0) break;
    // The first match in order wins. With parts starting at 0 and 185 and a Start of 185.4, the
    // first differs by 185.4 and the second by 0.4, so the second is returned.
    if (std::abs(partStart - Start) < 1) return container->GetVirtualName(i);
  }
  return Container;
}
}  // namespace

namespace {
// Our extensions live on a host of their own; the reader compares the application URLs exactly.
constexpr StringView kHost = u"http://zeph.invalid";

// Characters XML cannot hold are written as "_".
String XmlSafe(StringView Text) {
  String r(Text);
  for (size_t i = 0; i < r.size(); ++i) {
    const Char c = r[i];
    // A high surrogate followed by a low one is a single valid character: both halves are kept and
    // the second is skipped. A half on its own falls through to the test below and becomes "_".
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < r.size() && r[i + 1] >= 0xDC00 && r[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE ||
        c == 0xFFFF)
      r[i] = u'_';
  }
  return r;
}

// "3/12" gives "3": the trackNum element of XSPF holds a plain number without a total.
String NumberPart(const String& Text) {
  const size_t slash = Text.find(u'/');
  return slash == String::npos ? Text : Text.substr(0, slash);
}

// Spaces around the number are allowed; text that is no number gives Default, so a bad value in a
// file does not stop the reading.
Int64 ToInt(const String& Text, Int64 Default = 0) {
  Int64 v;
  return TryStrToInt64(Trim(Text), v) ? v : Default;
}

// The bytes that stand for themselves in a written URI. "%", "?", "#" and the space are not among
// them: left bare in a file name, "#" would begin a fragment and "%" would read as an escape.
bool IsUriChar(Byte B) {
  if ((B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9')) return true;
  switch (B) {
    case '-': case '.': case '_': case '~': case '/': case ':': case '@': case '!': case '$': case '&':
    case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

}  // namespace

EZEPHXSPFUnexpectedState::EZEPHXSPFUnexpectedState(Integer State, const String& Text)
    : EZEPHXSPFError(u"Unexpected state: %d (%s)", {State, Text}) {}

// ---------------------------------------------------------------------------------------------

const String& TZEPHXSPFSchema::XSPFNamespace() {
  static const String ns = u"http://xspf.org/ns/0/";
  return ns;
}

const String& TZEPHXSPFSchema::ExtensionNamespace() {
  static const String ns = String(kHost) + u"/playlist/ns/0/";
  return ns;
}

// The writer puts this string into the application attribute and the loader registers its handlers
// under it, so a change here cuts off the extensions of files already saved.
String TZEPHXSPFSchema::Application(StringView Name) { return String(kHost) + u"/playlist/" + String(Name) + u"/0"; }

String TZEPHXSPFSchema::FileNameToURI(const String& Name, bool Relative) {
  if (zcIsURL(Name)) return Name;
  // A backslash is a name character on Linux: it is escaped ("%5C"), not made a folder.
  const String& path = Name;
  const std::string bytes = StringToUTF8(path);
  String r;
  r.reserve(bytes.size() + 8);
  if (!Relative) r = path.empty() || path[0] != u'/' ? u"file:///" : u"file://";
  static const char16_t kHex[] = u"0123456789ABCDEF";
  // Escapes are made from the UTF-8 bytes, not from the characters: "é" is the bytes C3 A9 and is
  // written as "%C3%A9".
  for (unsigned char b : bytes) {
    if (IsUriChar(b)) {
      r += static_cast<Char>(b);
    } else {
      r += u'%';
      r += kHex[b >> 4];
      r += kHex[b & 15];
    }
  }
  return r;
}

String TZEPHXSPFSchema::FileNameFromURI(const String& URI) {
  String r = URI;
  if (StartsText(u"file://", r)) {
    r.erase(0, 7);
    // "file://host/share" names a network folder.
    if (!r.empty() && r[0] != u'/') r = u"//" + r;
  }
  // Other URLs keep their escapes, which are part of the address. A name without "%" has nothing
  // to decode.
  if (r.find(u'%') == String::npos || zcIsURL(r)) return r;
  // Escapes give bytes; other characters stand for their bytes in the system's code page.
  TEncoding* ansi = TZCLEncodings::Default();
  TBytes bytes;
  bytes.reserve(r.size());
  for (size_t i = 0; i < r.size(); ++i) {
    int hi, lo;
    // A "%" without two hex digits after it is kept as a character, so "100%.mp3" comes through
    // unchanged. The bound on i keeps both lookups inside the string.
    if (r[i] == u'%' && i + 2 < r.size() && (hi = HexDigitValue(r[i + 1])) >= 0 && (lo = HexDigitValue(r[i + 2])) >= 0) {
      bytes.push_back(static_cast<Byte>(hi * 16 + lo));
      i += 2;
    } else if (r[i] < 0x80) {
      bytes.push_back(static_cast<Byte>(r[i]));
    } else {
      const TBytes b = ansi->GetBytes(StringView(&r[i], 1));
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
  }
  // The order matters: "%C3%A9" is valid UTF-8 and gives "é", while a lone "%E9" is not and is
  // left to the code page.
  if (zcIsValidUTF8(bytes.data(), static_cast<Integer>(bytes.size())))
    return UTF8ToString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return ansi->GetString(bytes);
}

// ---------------------------------------------------------------------------------------------

TZEPHXSPFWriter::TZEPHXSPFWriter(TStream* Stream) : TZEPHPlaylistFormatCustomTextWriter(Stream, TEncoding::GetUTF8()) {}

TZEPHXSPFWriter::~TZEPHXSPFWriter() {
  try {
    EndWrite();
  } catch (...) {
    // Destructors do not raise; callers that care call EndWrite themselves.
  }
}

// Can be called any number of times; only the first call writes the head of the document. Without
// a stream FWriter stays null, which is why the methods that call Begin test it afterwards.
void TZEPHXSPFWriter::Begin() {
  if (FWriter != nullptr || FStream == nullptr) return;
  TZCLXMLWriterSettings settings;
  settings.WellFormed = false;
  settings.UnderscoreEscapes = false;
  settings.IndentElements = true;
  settings.IndentText = u"\t";
  settings.LineBreak = u"\r\n";
  FWriter = TZCLXMLWriter::Create(FStream, settings);
  FWriter->WriteStartDocument(0);
  FWriter->WriteStartElement(u"playlist");
  FWriter->WriteAttributeString(u"xmlns", TZEPHXSPFSchema::XSPFNamespace());
  // Binds the "zeph" prefix for the whole document. The extension elements below use it without a
  // namespace of their own.
  FWriter->WriteAttributeString(u"xmlns", u"zeph", TZEPHXSPFSchema::ExtensionNamespace());
  FWriter->WriteAttributeString(u"version", u"1");
  if (!FBasePath.empty())
    FWriter->WriteAttributeString(u"xml", u"base", XmlSafe(TZEPHXSPFSchema::FileNameToURI(FBasePath, false)));
}

void TZEPHXSPFWriter::EndWrite() {
  if (FEnded) return;
  // Set before the writing, so when it fails the destructor does not try a second time.
  FEnded = true;
  // A writer that got no content still produces a complete, empty playlist element.
  Begin();
  if (FWriter == nullptr) return;
  CloseTrackList();
  FWriter->WriteEndElement();
  FWriter->WriteEndDocument();
  FWriter->Flush();
}

// Summary and settings come before the entries, so only an open track list is closed.
void TZEPHXSPFWriter::CloseTrackList() {
  // FTrackList is 0 before the list, 1 while it is open and 2 once it is closed. A summary written
  // first leaves it at 0, so entries may still follow; after entries it moves to 2 and WriteItem
  // throws.
  if (FTrackList != 1) return;
  FWriter->WriteEndElement();
  FTrackList = 2;
}

void TZEPHXSPFWriter::Element(const String& Name, const String& Value) {
  const size_t colon = Name.find(u':');
  if (colon == String::npos)
    FWriter->WriteStartElement(Name);
  else
    FWriter->WriteStartElement(Name.substr(0, colon), Name.substr(colon + 1), String());
  FWriter->WriteString(XmlSafe(Value));
  FWriter->WriteEndElement();
}

void TZEPHXSPFWriter::Meta(const String& Rel, const String& Value) {
  FWriter->WriteStartElement(u"meta");
  FWriter->WriteAttributeString(u"rel", Rel);
  FWriter->WriteString(XmlSafe(Value));
  FWriter->WriteEndElement();
}

// Leaves the element open: the caller writes the content and then the matching end element.
void TZEPHXSPFWriter::Extension(StringView Application) {
  FWriter->WriteStartElement(u"extension");
  FWriter->WriteAttributeString(u"application", TZEPHXSPFSchema::Application(Application));
}

String TZEPHXSPFWriter::ConvertFileName(const String& Name) {
  const String converted = TZEPHPlaylistFormatCustomTextWriter::ConvertFileName(Name);
  return TZEPHXSPFSchema::FileNameToURI(converted, converted != Name);
}

void TZEPHXSPFWriter::WriteGroup(const String& Name, bool Expanded) {
  // Nothing is written yet. XSPF has no element for groups, so the group waits here for the next
  // WriteItem, which stores it inside its track.
  FGroupName = Name;
  FGroupState = Expanded ? 1 : 2;
}

void TZEPHXSPFWriter::WriteItem(TZEPHPlaylistCustomItem* Item, Integer PlaybackQueueIndex) {
  // A playlist has one trackList element, so an entry that comes after it was closed is refused.
  if (FTrackList == 2) throw EZEPHXSPFUnexpectedState(2, u"Tracklist is already created");
  Begin();
  if (FWriter == nullptr) return;
  if (FTrackList == 0) {
    FWriter->WriteStartElement(u"trackList");
    FTrackList = 1;
  }
  String location = Item->GetFileName();
  IPtr<IZEPHVirtualFile> part;
  // For a part of a container, location names the real file, which other players can open. The
  // part's own name goes to zeph:fileURI below, and loading prefers that one.
  if (GetFileManager()->GetVirtualFile(Item->GetFileName(), part) && part != nullptr) {
    String real;
    if (part->GetRealFileName(real)) location = real;
  }
  const TZBLStreamInfo& si = Item->GetStreamInfo();
  const auto text = [&](const String& Name, Integer Index) {
    const String& v = Item->GetValue(Index);
    if (!v.empty()) Element(Name, v);
  };
  const auto meta = [&](const String& Rel, const String& Value) {
    if (!Value.empty()) Meta(Rel, Value);
  };
  FWriter->WriteStartElement(u"track");
  if (!location.empty()) Element(u"location", ConvertFileName(location));
  text(u"title", fitTitle);
  text(u"creator", fitArtist);
  text(u"album", fitAlbum);
  text(u"annotation", fitComment);
  const String& link = Item->GetValue(fitLink);
  // One link value has two places: an image goes to the image element, anything else to info and
  // to the "url" meta. Loading puts all three back into fitLink.
  const bool image = !link.empty() && IsImageFileName(link);
  if (!link.empty() && !image) Element(u"info", link);
  const String track = NumberPart(Item->GetValue(fitTrack));
  if (!track.empty()) Element(u"trackNum", track);
  if (si.Duration > 0) Element(u"duration", IntToStr(si.Duration));
  if (image) Element(u"image", link);
  if (!link.empty() && !image) Meta(u"url", link);
  meta(u"album-artist", Item->GetValue(fitAlbumArtist));
  if (si.Bitrate > 0) Meta(u"bitrate", IntToStr(si.Bitrate));
  if (Item->GetBPM() > 0) Meta(u"bpm", IntToStr(Item->GetBPM()));
  meta(u"composer", Item->GetValue(fitComposer));
  meta(u"date", Item->GetValue(fitDate));
  meta(u"disk-number", NumberPart(Item->GetValue(fitDisk)));
  meta(u"genre", Item->GetValue(fitGenre));
  meta(u"lyricist", Item->GetValue(fitLyricist));
  meta(u"mood", Item->GetValue(fitMood));
  meta(u"publisher", Item->GetValue(fitPublisher));
  // The date is written a second time as "year"; loading stores both in fitDate.
  meta(u"year", Item->GetValue(fitDate));

  Extension(u"track");
  if (part != nullptr) {
    Element(u"zeph:fileURI", Item->GetFileName());
    const Double start = part->GetClipStart(), finish = part->GetClipFinish();
    // A start of 0 is a real value and is written; -1 and below stand for none. The invariant
    // settings keep the decimal point independent of the user's locale, and the loader parses with
    // the same settings.
    if (start > -1) Element(u"zeph:clipStart", FloatToStr(start, TFormatSettings::Invariant()));
    if (finish > -1) Element(u"zeph:clipFinish", FloatToStr(finish, TFormatSettings::Invariant()));
  }
  // Written only for an entry that is switched off. Without the element the loader leaves the flag
  // of a new item alone.
  if (!Item->HasItemFlag(zpifPlaybackSwitch)) Element(u"zeph:state", u"10");
  if (si.BitDepth > 0) Element(u"zeph:bits", IntToStr(si.BitDepth));
  // Only the low 12 bits are stored as the channel count: 0x1002 is written as 2.
  if ((si.Channels & 0xFFF) > 0) Element(u"zeph:chans", IntToStr(si.Channels & 0xFFF));
  if (si.SampleRate > 0) Element(u"zeph:samplerate", IntToStr(si.SampleRate));
  if (!Item->GetFileFormat().empty()) Element(u"zeph:format", Item->GetFileFormat());
  if (Item->GetFileSize() > 0) Element(u"zeph:size", IntToStr(Item->GetFileSize()));
  if (PlaybackQueueIndex >= 0) Element(u"zeph:queueIndex", IntToStr(PlaybackQueueIndex));
  if (!Item->GetCustomText().empty()) Element(u"zeph:custom", Item->GetCustomText());
  FWriter->WriteEndElement();

  // The group goes into the first entry after WriteGroup and is then cleared, so the entries that
  // follow do not open it again.
  if (FGroupState != 0) {
    Extension(u"group");
    Element(u"zeph:title", FGroupName);
    Element(u"zeph:state", FGroupState == 1 ? u"1" : u"2");
    FWriter->WriteEndElement();
    FGroupState = 0;
    FGroupName.clear();
  }
  FWriter->WriteEndElement();
}

namespace {
// Copies an element with all it holds, by recursion. Its text is gathered in one value, so it is
// written in one piece before the child elements.
void WriteNode(TZCLXMLWriter* Writer, TZCLXMLNode* Node) {
  Writer->WriteStartElement(Node->GetNodeName());
  TZCLXMLAttributes* attributes = Node->GetAttributes();
  for (Integer i = 0; i < attributes->GetCount(); ++i)
    Writer->WriteAttributeString(attributes->GetItem(i)->GetName(), XmlSafe(attributes->GetItem(i)->GetValue()));
  if (!Node->GetNodeValue().empty()) Writer->WriteString(XmlSafe(Node->GetNodeValue()));
  for (Integer i = 0; i < Node->GetCount(); ++i) WriteNode(Writer, Node->GetNode(i));
  Writer->WriteEndElement();
}

void WriteProps(TZCLXMLWriter* Writer, TZCLIniFileSection* Section) {
  for (Integer i = 0; i < Section->GetCount(); ++i) {
    const String line = Section->GetStrings(i);
    // The first "=" splits the line, so "a=b=c" gives the name "a" and the value "b=c". A line
    // without "=" gets an empty name and is kept whole as the value.
    const size_t eq = line.find(u'=');
    Writer->WriteStartElement(u"zeph", u"prop", String());
    Writer->WriteAttributeString(u"name", XmlSafe(eq == String::npos ? String() : line.substr(0, eq)));
    Writer->WriteString(XmlSafe(eq == String::npos ? line : line.substr(eq + 1)));
    Writer->WriteEndElement();
  }
}
}  // namespace

void TZEPHXSPFWriter::WritePreimage(const std::vector<Byte>& Document) {
  Begin();
  if (FWriter == nullptr) return;
  CloseTrackList();
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  TCustomMemoryStream stream(Document.data(), static_cast<NativeInt>(Document.size()));
  // The bytes are parsed to nodes before the extension element is opened, so a document without a
  // root leaves no empty extension in the file.
  document->LoadFromStream(&stream);
  TZCLXMLNode* root = document->GetNode(0);
  if (root == nullptr) return;
  Extension(u"preimage");
  WriteNode(FWriter.get(), root);
  FWriter->WriteEndElement();
}

void TZEPHXSPFWriter::WriteSettings(TZCLIniFileSection* Section) {
  Begin();
  if (FWriter == nullptr) return;
  CloseTrackList();
  Extension(u"settings");
  WriteProps(FWriter.get(), Section);
  FWriter->WriteEndElement();
}

void TZEPHXSPFWriter::WriteSummary(const TZEPHPlaylistSummary& Summary) {
  Begin();
  if (FWriter == nullptr) return;
  // Closes a track list that is open, so after this call no more entries can be added to it.
  // Called before the first entry, it changes nothing.
  CloseTrackList();
  Element(u"title", Summary.Name);
  Element(u"identifier", Summary.ID);
  // The playlist's own path at the time of saving. When the file is loaded from another folder,
  // SetStoredLocation compares the two to find entries that moved along with it.
  if (!FFileName.empty()) Element(u"location", TZEPHXSPFSchema::FileNameToURI(FFileName, false));
  TZCLIniFileSection section;
  Summary.Write(&section);
  Extension(u"summary");
  WriteProps(FWriter.get(), &section);
  FWriter->WriteEndElement();
}

// ---------------------------------------------------------------------------------------------
// Reading: a tree of element handlers on the streaming XML loader. The handlers are shared by
// every reading, on any thread; what one reading collects lives in its contexts.

namespace {
// A summary-only reading reached the track list.
struct TStopAtTracks {};
// Preimage elements nested deeper than this are no preimage of ours: they are skipped.
constexpr int kMaxPreimageDepth = 64;
}  // namespace

// Handlers hold no state of a reading. SubstituteContext swaps the context of the surrounding
// element for a new one; text, child elements and the element's end then work on that one.
// Handlers without their own SubstituteContext go on with the surrounding context.
class TZEPHXSPFLoader : public TZCLXMLDocumentLoader {
 public:
  class TReadingContext;

  // Every context belongs to the reading; the ones a handler opens are kept until their element
  // ends, so that a document cut short leaves none behind.
  class TContext : public TObject {
   public:
    explicit TContext(TReadingContext* AReading) : Reading(AReading) {}
    TReadingContext* Reading;
  };

  class TReadingContext : public TContext {
   public:
    // The reading is its own Reading, so ReadingOf works on the outermost context as well.
    TReadingContext(TZEPHXSPFReader* AReader, TZEPHPlaylistSummary* ASummary, IZEPHPlaylistItemsReceiver* AReceiver)
        : TContext(this), Reader(AReader), Summary(ASummary), Receiver(AReceiver) {}
    // Frees what is still open, innermost first. That is the case when an exception, TStopAtTracks
    // included, ends the loading in the middle of an element.
    ~TReadingContext() override {
      while (!FOpen.empty()) {
        Free(FOpen.back());
        FOpen.pop_back();
      }
    }
    template <class T, class... A>
    T* Open(A&&... Args) {
      // Makes room before the context is created: push_back then cannot fail and lose a context
      // that nobody owns yet.
      FOpen.reserve(FOpen.size() + 1);
      T* context = Create<T>(this, std::forward<A>(Args)...);
      FOpen.push_back(context);
      return context;
    }
    // Contexts end in the order their elements do.
    void Close(TContext* Context) {
      // Only the innermost open context can be closed. Any other is left in the list, and the
      // destructor frees it later.
      if (FOpen.empty() || FOpen.back() != Context) return;
      FOpen.pop_back();
      Free(Context);
    }
    TZEPHXSPFReader* Reader;
    TZEPHPlaylistSummary* Summary;
    IZEPHPlaylistItemsReceiver* Receiver;

   private:
    std::vector<TContext*> FOpen;
  };

  // The cast is unchecked. It holds because Read starts the loader with a TReadingContext and the
  // handlers open only classes derived from TContext.
  static TReadingContext* ReadingOf(TObject* Context) { return static_cast<TContext*>(Context)->Reading; }

  // The text of an element, handed with the context around it to a procedure when it ends.
  class TTextContext : public TContext {
   public:
    TTextContext(TReadingContext* AReading, TObject* AOuter) : TContext(AReading), Outer(AOuter) {}
    TObject* Outer;
    String Text;
  };
  using TValueProc = std::function<void(TObject* Outer, const String& Text)>;
  class TText : public TZCLXMLNodeLoader {
    ZCL_CLASS(TText, TZCLXMLNodeLoader)
   public:
    TText(TZCLXMLNameTable* NameTable, TValueProc AProc) : TZCLXMLNodeLoader(NameTable), FProc(std::move(AProc)) {}
    // The surrounding context is kept as Outer, since FProc has to store the text there and not in
    // the text's own context.
    void SubstituteContext(TObject*& Context) override { Context = ReadingOf(Context)->Open<TTextContext>(Context); }
    void OnText(TObject* Context, TZCLXMLReader* Reader) override {
      // Added up, because the text of one element may arrive in several pieces.
      static_cast<TTextContext*>(Context)->Text += Reader->GetValue();
    }
    void OnEnd(TObject* Context) override {
      auto* c = static_cast<TTextContext*>(Context);
      FProc(c->Outer, c->Text);
      // Last, as it frees c together with the text FProc has just used.
      c->Reading->Close(c);
    }

   private:
    TValueProc FProc;
  };
  static void AddText(TZCLXMLNameTable* NameTable, TZCLXMLNodeLoaders* Loaders, const String& Name, TValueProc Proc) {
    // Registered as an instance, not as a class, because each one carries its own procedure.
    Loaders->AddLoaderInstance(Name, Create<TText>(NameTable, std::move(Proc)));
  }

  // ---- playlist, summary, settings --------------------------------------------------------------

  class TSectionContext : public TContext {
   public:
    TSectionContext(TReadingContext* AReading, TZCLIniFileSection* ASection) : TContext(AReading), Section(ASection) {
      // Without a section the context makes one and frees it when it ends. A section passed in
      // belongs to someone else and outlives the context.
      if (!Section) {
        FOwned.Reset(Create<TZCLIniFileSection>());
        Section = FOwned.Get();
      }
    }
    TZCLIniFileSection* Section;

   private:
    TObjectHolder<TZCLIniFileSection> FOwned;
  };

  class TPropContext : public TContext {
   public:
    TPropContext(TReadingContext* AReading, TZCLIniFileSection* ASection) : TContext(AReading), Section(ASection) {}
    TZCLIniFileSection* Section;
    String Name;
    String Text;
  };

  class TCustomConfigEntry : public TZCLXMLNodeLoader {
    ZCL_CLASS(TCustomConfigEntry, TZCLXMLNodeLoader)
   public:
    using TZCLXMLNodeLoader::TZCLXMLNodeLoader;
    void SubstituteContext(TObject*& Context) override {
      // The cast requires the surrounding handler to have opened a TSectionContext, as TSummary
      // and TSettings do.
      Context = ReadingOf(Context)->Open<TPropContext>(static_cast<TSectionContext*>(Context)->Section);
    }
    void OnBegin(TObject* Context, TZCLXMLReader* Reader) override {
      String name;
      if (Reader->TryGetAttribute(u"name", name)) static_cast<TPropContext*>(Context)->Name = name;
    }
    void OnText(TObject* Context, TZCLXMLReader* Reader) override {
      static_cast<TPropContext*>(Context)->Text += Reader->GetValue();
    }
    void OnEnd(TObject* Context) override {
      auto* c = static_cast<TPropContext*>(Context);
      // Puts back the line that WriteProps took apart: name "a" and text "b=c" give "a=b=c".
      c->Section->Add(c->Name + u"=" + c->Text);
      c->Reading->Close(c);
    }
  };

  class TCustomConfig : public TZCLXMLNodeLoader {
    ZCL_CLASS(TCustomConfig, TZCLXMLNodeLoader)
   public:
    // Only knows the child elements. The derived classes choose the section in which the
    // properties gather, by what their SubstituteContext opens.
    explicit TCustomConfig(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      Loaders->AddLoader(u"zeph:prop", TCustomConfigEntry::StaticClass());
    }
  };

  // Its own section, read into the summary record when the element ends.
  class TSummary : public TCustomConfig {
    ZCL_CLASS(TSummary, TCustomConfig)
   public:
    using TCustomConfig::TCustomConfig;
    void SubstituteContext(TObject*& Context) override { Context = ReadingOf(Context)->Open<TSectionContext>(nullptr); }
    void OnEnd(TObject* Context) override {
      auto* c = static_cast<TSectionContext*>(Context);
      // The summary is null when only entries were asked for; the gathered section is then dropped
      // with its context.
      if (c->Reading->Summary) c->Reading->Summary->Read(c->Section);
      c->Reading->Close(c);
    }
  };

  // The reader's settings section, which keeps collecting.
  class TSettings : public TCustomConfig {
    ZCL_CLASS(TSettings, TCustomConfig)
   public:
    using TCustomConfig::TCustomConfig;
    void SubstituteContext(TObject*& Context) override {
      TReadingContext* reading = ReadingOf(Context);
      // The section belongs to the reader, so closing the context leaves it in place for
      // ReadSettings.
      Context = reading->Open<TSectionContext>(reading->Reader->SettingsSection());
    }
    void OnEnd(TObject* Context) override { ReadingOf(Context)->Close(static_cast<TContext*>(Context)); }
  };

  // A preimage element copied as a node: its name, attributes and text.
  class TNodeContext : public TContext {
   public:
    TNodeContext(TReadingContext* AReading, TZCLXMLNode* AParent, bool AIsDocument)
        : TContext(AReading), Parent(AParent), IsDocument(AIsDocument) {}
    TZCLXMLNode* Parent;  // null: skipped with what it holds
    bool IsDocument;
    TZCLXMLNode* Node = nullptr;
    String Text;
  };

  class TPreimageNode : public TZCLXMLNodeLoader {
    ZCL_CLASS(TPreimageNode, TZCLXMLNodeLoader)
   public:
    using TZCLXMLNodeLoader::TZCLXMLNodeLoader;
    void SubstituteContext(TObject*& Context) override {
      auto* parent = static_cast<TNodeContext*>(Context);
      // Under the document the new node's parent is the document itself, deeper down it is the
      // surrounding node. A skipped element has no Node, so its children get a null parent and are
      // skipped as well.
      Context = parent->Reading->Open<TNodeContext>(parent->IsDocument ? parent->Parent : parent->Node, false);
      // A document has one root.
      if (parent->IsDocument && parent->Parent && parent->Parent->GetCount() > 0)
        static_cast<TNodeContext*>(Context)->Parent = nullptr;
    }
    void OnBegin(TObject* Context, TZCLXMLReader* Reader) override {
      auto* c = static_cast<TNodeContext*>(Context);
      if (!c->Parent) return;
      c->Node = c->Parent->Add(Reader->Node()->GetQualifiedName());
      // Stepping through attributes needs the text reader's own methods, so this handler works
      // only with a loader that reads through TZCLXMLTextReader.
      auto* reader = static_cast<TZCLXMLTextReader*>(Reader);
      if (reader->GetAttrCount() == 0) return;
      while (reader->MoveToNextAttribute()) {
        const String name = reader->Node()->GetQualifiedName();
        if (name != u"xmlns" && !StartsStr(u"xmlns:", name))
          c->Node->GetAttributes()->AddString(name, reader->Node()->Value);
      }
      // Goes back from the last attribute to the element, so that the loader carries on from the
      // element and not from an attribute.
      reader->MoveToElement();
    }
    void OnText(TObject* Context, TZCLXMLReader* Reader) override {
      auto* c = static_cast<TNodeContext*>(Context);
      if (c->Node) c->Text += Reader->GetValue();
    }
    void OnEnd(TObject* Context) override {
      auto* c = static_cast<TNodeContext*>(Context);
      if (c->Node) c->Node->SetNodeValue(c->Text);
      c->Reading->Close(c);
    }
  };

  // The handler of the preimage's elements at one depth; the deepest takes no children.
  template <int Depth>
  class TPreimageNodeAt : public TPreimageNode {
    ZCL_CLASS(TPreimageNodeAt, TPreimageNode)
   public:
    explicit TPreimageNodeAt(TZCLXMLNameTable* NameTable) : TPreimageNode(NameTable) {
      // Each depth registers the next as the handler for child elements of any name. At
      // kMaxPreimageDepth this stops, which ends both the nesting that is accepted and the chain
      // of template instances.
      if constexpr (Depth < kMaxPreimageDepth) {
        Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
        Loaders->SetDefault(TPreimageNodeAt<Depth + 1>::StaticClass());
      }
    }
  };

  class TPreimage : public TZCLXMLNodeLoader {
    ZCL_CLASS(TPreimage, TZCLXMLNodeLoader)
   public:
    explicit TPreimage(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      Loaders->SetDefault(TPreimageNodeAt<1>::StaticClass());
    }
    void SubstituteContext(TObject*& Context) override {
      TReadingContext* reading = ReadingOf(Context);
      // The document is emptied on the way in, so with several preimage extensions the last one
      // counts.
      Context = reading->Open<TNodeContext>(reading->Reader->NewPreimageDocument(), true);
    }
    void OnEnd(TObject* Context) override { ReadingOf(Context)->Close(static_cast<TContext*>(Context)); }
  };

  class TPlaylistExtension : public TZCLXMLNodeLoader {
    ZCL_CLASS(TPlaylistExtension, TZCLXMLNodeLoader)
   public:
    explicit TPlaylistExtension(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      // The handler is picked by the value of this attribute instead of the element's name.
      // Extensions of other applications match none of the entries below.
      KeyAttribute = u"application";
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      Loaders->AddLoader(TZEPHXSPFSchema::Application(u"summary"), TSummary::StaticClass());
      Loaders->AddLoader(TZEPHXSPFSchema::Application(u"settings"), TSettings::StaticClass());
      Loaders->AddLoader(TZEPHXSPFSchema::Application(u"preimage"), TPreimage::StaticClass());
    }
  };

  // ---- tracks -----------------------------------------------------------------------------------

  class TTrackContext : public TContext {
   public:
    explicit TTrackContext(TReadingContext* AReading) : TContext(AReading), Item(Create<TZEPHPlaylistCustomItem>()) {}
    // The context owns the item. It is freed when the track ends and also when the reading breaks
    // off inside the track.
    ~TTrackContext() override { Free(Item); }
    TZEPHPlaylistCustomItem* Item;
    TZBLStreamInfo Info;
    Double ClipStart = -1;
    String FileURI;
    String Location;
    Integer QueueIndex = -1;
  };
  static TTrackContext* TrackOf(TObject* Context) { return static_cast<TTrackContext*>(Context); }

  class TTrackMeta : public TZCLXMLNodeLoader {
    ZCL_CLASS(TTrackMeta, TZCLXMLNodeLoader)
   public:
    explicit TTrackMeta(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      // All these elements are named "meta", so the value of rel picks the handler.
      KeyAttribute = u"rel";
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      auto value = [this](const Char* Rel, Integer Tag) {
        // Tag is captured by value: the procedure runs long after this constructor has returned.
        AddText(FNameTable, Loaders, Rel, [Tag](TObject* T, const String& V) { TrackOf(T)->Item->SetValue(Tag, V); });
      };
      value(u"album-artist", fitAlbumArtist);
      AddText(FNameTable, Loaders, u"bitrate",
              [](TObject* T, const String& V) { TrackOf(T)->Info.Bitrate = static_cast<Integer>(ToInt(V)); });
      AddText(FNameTable, Loaders, u"bpm", [](TObject* T, const String& V) {
        // Kept within 0 to 32767: -5 becomes 0 and 40000 becomes 32767.
        TrackOf(T)->Item->SetBPM(static_cast<Integer>(std::clamp<Int64>(ToInt(V), 0, 32767)));
      });
      value(u"composer", fitComposer);
      value(u"date", fitDate);
      AddText(FNameTable, Loaders, u"disk-number",
              [](TObject* T, const String& V) { TrackOf(T)->Item->SetDiskNumber(V); });
      value(u"genre", fitGenre);
      value(u"lyricist", fitLyricist);
      value(u"mood", fitMood);
      value(u"publisher", fitPublisher);
      value(u"url", fitLink);
      // Shares fitDate with "date" above; when a track has both, the one that comes later in the
      // file stays.
      value(u"year", fitDate);
    }
  };

  class TTrackMetaExtension : public TZCLXMLNodeLoader {
    ZCL_CLASS(TTrackMetaExtension, TZCLXMLNodeLoader)
   public:
    explicit TTrackMetaExtension(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      const auto add = [this](const Char* Name, TValueProc Proc) {
        // Names are matched with their prefix as written, so the extension elements have to use
        // "zeph" in the file.
        AddText(FNameTable, Loaders, String(u"zeph:") + Name, std::move(Proc));
      };
      add(u"bits", [](TObject* T, const String& V) { TrackOf(T)->Info.BitDepth = static_cast<SmallInt>(ToInt(V)); });
      add(u"chans", [](TObject* T, const String& V) { TrackOf(T)->Info.Channels = static_cast<Word>(ToInt(V)); });
      add(u"clipStart", [](TObject* T, const String& V) {
        // Text that is no number gives -1, the same as a track without a clip start.
        TrackOf(T)->ClipStart = static_cast<Double>(StrToFloatDef(V, -1, TFormatSettings::Invariant()));
      });
      add(u"custom", [](TObject* T, const String& V) { TrackOf(T)->Item->SetCustomText(V); });
      add(u"format", [](TObject* T, const String& V) { TrackOf(T)->Item->SetFileFormat(V); });
      add(u"size", [](TObject* T, const String& V) { TrackOf(T)->Item->SetFileSize(ToInt(V)); });
      add(u"fileURI", [](TObject* T, const String& V) { TrackOf(T)->FileURI = V; });
      add(u"queueIndex",
          [](TObject* T, const String& V) { TrackOf(T)->QueueIndex = static_cast<Integer>(ToInt(V, -1)); });
      add(u"samplerate",
          [](TObject* T, const String& V) { TrackOf(T)->Info.SampleRate = static_cast<Cardinal>(ToInt(V)); });
      // Any value other than "10" switches playback on.
      add(u"state", [](TObject* T, const String& V) { TrackOf(T)->Item->SetItemFlag(zpifPlaybackSwitch, V != u"10"); });
    }
  };

  class TGroupContext : public TContext {
   public:
    using TContext::TContext;
    String Name;
    // Stays true when the group has no state element; only the state "2" collapses it.
    bool Expanded = true;
  };

  // Ends inside its track, before it: the group precedes its first entry.
  class TGroup : public TZCLXMLNodeLoader {
    ZCL_CLASS(TGroup, TZCLXMLNodeLoader)
   public:
    explicit TGroup(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      AddText(FNameTable, Loaders, u"zeph:title",
              [](TObject* G, const String& V) { static_cast<TGroupContext*>(G)->Name = V; });
      AddText(FNameTable, Loaders, u"zeph:state",
              [](TObject* G, const String& V) { static_cast<TGroupContext*>(G)->Expanded = V != u"2"; });
    }
    void SubstituteContext(TObject*& Context) override { Context = ReadingOf(Context)->Open<TGroupContext>(); }
    void OnEnd(TObject* Context) override {
      auto* c = static_cast<TGroupContext*>(Context);
      // Receiver is not null here: without one, TTrackList ends the reading before the first
      // track.
      c->Reading->Receiver->AddGroup(c->Name, c->Expanded);
      c->Reading->Close(c);
    }
  };

  class TTrackExtension : public TZCLXMLNodeLoader {
    ZCL_CLASS(TTrackExtension, TZCLXMLNodeLoader)
   public:
    explicit TTrackExtension(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      KeyAttribute = u"application";
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      Loaders->AddLoader(TZEPHXSPFSchema::Application(u"track"), TTrackMetaExtension::StaticClass());
      Loaders->AddLoader(TZEPHXSPFSchema::Application(u"group"), TGroup::StaticClass());
    }
  };

  class TTrack : public TZCLXMLNodeLoader {
    ZCL_CLASS(TTrack, TZCLXMLNodeLoader)
   public:
    explicit TTrack(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      auto value = [this](const Char* Name, Integer Tag) {
        AddText(FNameTable, Loaders, Name, [Tag](TObject* T, const String& V) { TrackOf(T)->Item->SetValue(Tag, V); });
      };
      value(u"album", fitAlbum);
      value(u"creator", fitArtist);
      value(u"annotation", fitComment);
      AddText(FNameTable, Loaders, u"duration", [](TObject* T, const String& V) {
        // Limited to the range of 32 unsigned bits; without that a negative value would wrap
        // around to a huge duration.
        TrackOf(T)->Info.Duration = static_cast<Cardinal>(std::clamp<Int64>(ToInt(V), 0, 0xFFFFFFFFLL));
      });
      AddText(FNameTable, Loaders, u"location", [](TObject* T, const String& V) { TrackOf(T)->Location = V; });
      value(u"title", fitTitle);
      AddText(FNameTable, Loaders, u"trackNum",
              [](TObject* T, const String& V) { TrackOf(T)->Item->SetTrackNumber(V); });
      value(u"image", fitLink);
      value(u"url", fitLink);
      // Info, url and image share one field, as does the "url" meta; the last one in the track
      // stays.
      value(u"info", fitLink);
      Loaders->AddLoader(u"meta", TTrackMeta::StaticClass());
      Loaders->AddLoader(u"extension", TTrackExtension::StaticClass());
    }
    void SubstituteContext(TObject*& Context) override { Context = ReadingOf(Context)->Open<TTrackContext>(); }
    void OnEnd(TObject* Context) override {
      auto* t = TrackOf(Context);
      TZEPHXSPFReader* reader = t->Reading->Reader;
      String fileName;
      // Done at the end of the track, when its child elements have been read in whatever order
      // they came. The part's own name goes before the location of its container.
      if (!t->FileURI.empty())
        fileName = reader->ConvertFileName(t->FileURI);
      else if (!t->Location.empty())
        fileName = reader->ConvertFileName(t->Location);
      // Only a location with a clip start needs the search: a fileURI already names the part
      // itself.
      if (t->FileURI.empty() && t->ClipStart >= 0 && !fileName.empty())
        fileName = PartAtClipStart(fileName, t->ClipStart);
      t->Item->SetStreamInfo(t->Info);
      t->Item->SetFileName(fileName);
      // The item still belongs to the context, and Close below frees it, so the receiver gets it
      // only for the length of this call.
      t->Reading->Receiver->AddItem(fileName, t->Item, t->QueueIndex);
      t->Reading->Close(t);
    }
  };

  class TTrackList : public TZCLXMLNodeLoader {
    ZCL_CLASS(TTrackList, TZCLXMLNodeLoader)
   public:
    explicit TTrackList(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      Loaders->AddLoader(u"track", TTrack::StaticClass());
    }
    void OnBegin(TObject* Context, TZCLXMLReader*) override {
      // A reading without a receiver needs nothing from the tracks, so the exception leaves the
      // loader here and Read catches it. What follows the track list is then not read.
      if (!ReadingOf(Context)->Receiver) throw TStopAtTracks();
    }
  };

  class TPlaylist : public TZCLXMLNodeLoader {
    ZCL_CLASS(TPlaylist, TZCLXMLNodeLoader)
   public:
    explicit TPlaylist(TZCLXMLNameTable* NameTable) : TZCLXMLNodeLoader(NameTable) {
      Loaders = Create<TZCLXMLNodeLoaders>(NameTable);
      AddText(FNameTable, Loaders, u"title", [](TObject* P, const String& V) {
        // The summary extension fills the same record, so whichever of the two ends later in the
        // file has the last word on the values they share.
        if (TZEPHPlaylistSummary* summary = ReadingOf(P)->Summary) summary->Name = V;
      });
      AddText(FNameTable, Loaders, u"location",
              [](TObject* P, const String& V) { ReadingOf(P)->Reader->SetStoredLocation(V); });
      Loaders->AddLoader(u"trackList", TTrackList::StaticClass());
      Loaders->AddLoader(u"extension", TPlaylistExtension::StaticClass());
    }
    void OnBegin(TObject* Context, TZCLXMLReader* Reader) override {
      String base;
      // Handled when the root begins, since tracks convert their file names as they end and need
      // the search path by then.
      if (Reader->TryGetAttribute(u"xml:base", base) && !base.empty()) ReadingOf(Context)->Reader->SetBase(base);
    }
  };

  TZEPHXSPFLoader() {
    Settings.IgnoreInstructions = true;
    Loaders->AddLoader(u"playlist", TPlaylist::StaticClass());
  }
};

namespace {
std::atomic<TZEPHXSPFLoader*> GLoader{nullptr};

// One loader for every reading, made on first use.
TZEPHXSPFLoader* SharedLoader() {
  TZEPHXSPFLoader* loader = GLoader.load(std::memory_order_acquire);
  if (loader) return loader;
  // Two threads may both get here and build a loader. The exchange lets one of them in; the other
  // frees its own and returns the stored one, which the failed exchange has put into loader.
  auto* made = Create<TZEPHXSPFLoader>();
  if (GLoader.compare_exchange_strong(loader, made, std::memory_order_acq_rel)) return made;
  Free(made);
  return loader;
}
}  // namespace

TZEPHXSPFReader::TZEPHXSPFReader(TStream* Stream, const String& AFileName)
    : TZEPHPlaylistFormatCustomTextReader(Stream, AFileName, nullptr, true) {}

TZEPHXSPFReader::~TZEPHXSPFReader() = default;

String TZEPHXSPFReader::ConvertFileName(const String& Name) {
  String name = TZEPHPlaylistFormatCustomTextReader::ConvertFileName(TZEPHXSPFSchema::FileNameFromURI(Name));
  // FRelocation is 1 while undecided, 2 when names move to the current folder and 0 when they
  // stay. The first name under the stored folder decides for the whole playlist, which saves a
  // test on disk for each entry.
  if (FRelocation == 1 && StartsStr(FStoredFolder, name)) {
    TZEPHFileManager* manager = GetFileManager();
    if (manager->FileExists(name))
      FRelocation = 0;
    else
      FRelocation = manager->FileExists(FCurrentFolder + name.substr(FStoredFolder.size())) ? 2 : 0;
  }
  // Comes after the decision, so the name that settled it is moved too.
  if (FRelocation == 2 && StartsStr(FStoredFolder, name)) name = FCurrentFolder + name.substr(FStoredFolder.size());
  return name;
}

void TZEPHXSPFReader::Read(TZEPHPlaylistSummary* Summary, IZEPHPlaylistItemsReceiver* Receiver) {
  // Set before the loading, so the settings and preimage can be asked for even after a reading
  // that broke off.
  FLoaded = true;
  TCustomMemoryStream stream(FBytes.data(), static_cast<NativeInt>(FBytes.size()));
  // Lives outside the try block: the contexts still open after an early stop are freed when Read
  // returns.
  TZEPHXSPFLoader::TReadingContext reading(this, Summary, Receiver);
  try {
    SharedLoader()->Load(&reading, &stream);
  } catch (const TStopAtTracks&) {
  }
}

void TZEPHXSPFReader::SetBase(const String& URI) {
  String base = zcIncludeTrailingPathDelimiter(TZEPHXSPFSchema::FileNameFromURI(URI));
  // A relative base is relative to the playlist's own folder.
  if (zcIsRelativePath(base) && !zcIsURL(base) && !FFileName.empty())
    base = zcIncludeTrailingPathDelimiter(zcExpandFileName(zcExtractFilePath(FFileName) + base));
  AddSearchPath(base);
}

void TZEPHXSPFReader::SetStoredLocation(const String& URI) {
  // Without a file name there is no current folder to compare with.
  if (FFileName.empty()) return;
  const String storedFolder = zcExtractFilePath(TZEPHXSPFSchema::FileNameFromURI(URI));
  const String currentFolder = zcExtractFilePath(FFileName);
  // Folders differing in case are different folders on Linux.
  if (storedFolder.empty() || storedFolder == currentFolder) return;
  FStoredFolder = storedFolder;
  FCurrentFolder = currentFolder;
  // Not decided yet: ConvertFileName looks at the files when the first matching name comes.
  FRelocation = 1;
}

TZCLIniFileSection* TZEPHXSPFReader::SettingsSection() {
  // Made on first use, so a playlist without a settings extension leaves it null.
  if (!FSettingsSection) FSettingsSection.Reset(Create<TZCLIniFileSection>());
  return FSettingsSection.Get();
}

TZCLXMLDocument* TZEPHXSPFReader::NewPreimageDocument() {
  if (!FPreimageDocument) FPreimageDocument.Reset(Create<TZCLXMLDocument>());
  FPreimageDocument->Clear();
  return FPreimageDocument.Get();
}

TZCLIniFileSection* TZEPHXSPFReader::ReadSettings() {
  if (!FLoaded) throw EZEPHXSPFError(u"Content was not loaded");
  // Hands the section over: the caller has to free it, and a second call without a new Read gives
  // null. Null also means that the playlist has no settings.
  return FSettingsSection.Release();
}

bool TZEPHXSPFReader::ReadPreimage(std::vector<Byte>& Document) {
  if (!FLoaded) throw EZEPHXSPFError(u"Content was not loaded");
  Document.clear();
  if (!FPreimageDocument || FPreimageDocument->GetCount() == 0) {
    FPreimageDocument.Reset();
    return false;
  }
  TBytesStream bytes;
  FPreimageDocument->SaveToStreamDefault(&bytes);
  // The document is used up by this call; asking again without a new Read gives false.
  FPreimageDocument.Reset();
  const TBytes& data = bytes.GetBytes();
  // The length comes from the stream, as its buffer may be larger than what was written to it.
  Document.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(bytes.GetSize()));
  return true;
}

namespace detail {
// The exchange leaves null behind, so the loader is freed once. No reading may be running at this
// point, since it would still be using these handlers.
void XSPFFormatFinalization() { Free(GLoader.exchange(nullptr)); }

void XSPFFormatInitialization() {
  // The third argument is part of the namespace that Begin writes on the root element.
  TZEPHPlaylistFormats::Register(
      u"*.xspf;", u"XML Sharable Playlists", u"xspf.org",
      [](TStream* Stream, const String& FileName) { return new TZEPHXSPFReader(Stream, FileName); },
      [](TStream* Stream) { return new TZEPHXSPFWriter(Stream); });
}
}  // namespace detail
