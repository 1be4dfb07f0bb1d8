/*
 * Loads and saves the tag of a WMA file by working on the ASF Header Object at the start of the
 * stream. Loading copies that object into memory and walks its nested objects, filling the tag,
 * the stream info and the container's FKept lists, which hold raw bytes the tag has no place for.
 * Saving reads the header afresh, copies the objects it does not rebuild, writes new content
 * objects from the tag and the kept bytes, and replaces the old header in the stream. The FKept
 * lists join the two halves, so a save depends on what the preceding load gathered. The duration
 * is corrected only after the walk, since it combines values from several objects.
 */
#include "zeph/media/ZTL.FileFormats.WMA.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zeph/media/ZTL.FileFormats.M4A.h"
#include "zeph/media/ZTL.Genres.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

namespace {

using TGuid = std::string_view;
// The explicit length of 16 is needed because these GUIDs contain zero bytes, at which
// construction from a plain C string would stop.
const TGuid GuidHeader("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const TGuid GuidFileProperties("\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65", 16);
const TGuid GuidStreamProperties("\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const TGuid GuidContentDescription("\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const TGuid GuidExtendedContent("\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50", 16);
const TGuid GuidHeaderExtension("\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65", 16);
const TGuid GuidMetadataLibrary("\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54", 16);
const TGuid GuidHeaderExtensionReserved("\x11\xD2\xD3\xAB\xBA\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65", 16);
const TGuid GuidPadding("\x74\xD4\x06\x18\xDF\xCA\x09\x45\xA4\xBA\x9A\xAB\xCB\x96\xAA\xE8", 16);
const TGuid GuidAudioMedia("\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", 16);
// The Header Object's head is a 16-byte GUID, an 8-byte size at offset 16, a 4-byte object count
// at offset 24 and 2 more bytes. Other objects start with just the GUID and the size, 24 bytes.
constexpr size_t HeadSize = 30;
constexpr size_t ObjectHeadSize = 24;

// The reader catches this around each object. The writer has no handler, so it tests that 24 bytes
// are left before it reads an object's head.
RTL_EXCEPTION(EAsfShort, Exception);

// Little-endian reads within a byte range; a read past its end raises EAsfShort.
struct TCursor {
  std::string_view B;
  size_t At = 0;
  void Need(size_t N) const {
    // N is compared with the bytes left, not added to At, so a huge length from the file cannot
    // overflow the test. The inner min keeps the subtraction from wrapping when At lies past the
    // end.
    if (N > B.size() - std::min(At, B.size())) throw EAsfShort(u"short");
  }
  UInt64 Number(size_t N) {
    Need(N);
    UInt64 v = 0;
    // The bytes 34 12 (hex) give 0x1234. N must not exceed 8, as a shift by 64 bits or more is
    // undefined.
    for (size_t i = 0; i < N; ++i) v |= static_cast<UInt64>(static_cast<Byte>(B[At + i])) << (8 * i);
    At += N;
    return v;
  }
  Word U16() { return static_cast<Word>(Number(2)); }
  Cardinal U32() { return static_cast<Cardinal>(Number(4)); }
  UInt64 U64() { return Number(8); }
  std::string_view Bytes(size_t N) {
    Need(N);
    std::string_view v = B.substr(At, N);
    At += N;
    return v;
  }
  void Skip(size_t N) { Bytes(N); }
};

// Appends the low N bytes of V, lowest first, and drops higher ones without notice, so callers
// must keep V within N bytes.
void Put(RawByteString& Out, UInt64 V, size_t N) {
  for (size_t i = 0; i < N; ++i) Out += static_cast<char>(V >> (8 * i));
}

// Fills in sizes and counts that are known only once an object is complete. The bytes At to At + N
// - 1 must already exist in Out.
void PatchLE(RawByteString& Out, size_t At, UInt64 V, size_t N) {
  for (size_t i = 0; i < N; ++i) Out[At + i] = static_cast<char>(V >> (8 * i));
}

String Utf16(std::string_view B) {
  // The division drops an odd last byte.
  String text(B.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<Char>(static_cast<Byte>(B[2 * i]) | static_cast<Byte>(B[2 * i + 1]) << 8);
  // Units below 33 are cut from both ends, which removes the terminating zero as well as spaces
  // and control characters.
  size_t from = 0, to = text.size();
  while (from < to && text[from] < 33) ++from;
  while (to > from && text[to - 1] < 33) --to;
  return text.substr(from, to - from);
}

// Text cut to at most MaxChars code units without splitting a surrogate pair.
String CutText(const String& Text, size_t MaxChars) {
  if (Text.size() <= MaxChars) return Text;
  size_t n = MaxChars;
  // A high surrogate as the last unit kept would lose its partner, so it is dropped too and the
  // result is one unit shorter.
  if (n > 0 && Text[n - 1] >= 0xD800 && Text[n - 1] <= 0xDBFF) --n;
  return Text.substr(0, n);
}

// A text as written with a 16-bit byte length: UTF-16 and a zero word; nothing for empty text.
RawByteString TextBytes(const String& Text) {
  RawByteString out;
  if (Text.empty()) return out;
  // The limit is 32766 units, or 65532 bytes. With the zero word that makes 65534, which still
  // fits the 16-bit length field.
  const String t = CutText(Text, 0xFFFF / 2 - 1);
  for (Char c : t) Put(out, c, 2);
  Put(out, 0, 2);
  return out;
}

RawByteString MimeOf(const IPtr<IZCLDataContainer>& Art) {
  String mime;
  const auto* data = static_cast<const Byte*>(Art->GetData());
  // The type is found from the picture's own first bytes. Data of an unknown format gives an empty
  // MIME type.
  if (TZCLImageFormatClass format = TZCLImageFormatRepository::FindByHeader(data, Art->GetDataSize()))
    mime = TZCLImageFormatRepository::GetMimeType(format);
  if (zcSameText(mime, u"image/jpg")) mime = u"image/jpeg";
  RawByteString out;
  for (Char c : mime) Put(out, c, 2);
  return out;
}

// The picture value: type 3, the data length, the MIME type, an empty description, the data.
RawByteString PictureValue(const IPtr<IZCLDataContainer>& Art) {
  RawByteString out;
  out += '\x03';
  Put(out, static_cast<Cardinal>(Art->GetDataSize()), 4);
  out += MimeOf(Art);
  // The first zero word ends the MIME type, the second is the empty description. With the type
  // byte and the length, a value takes 9 bytes besides MIME type and data.
  Put(out, 0, 2);
  Put(out, 0, 2);
  out.append(static_cast<const char*>(Art->GetData()), static_cast<size_t>(Art->GetDataSize()));
  return out;
}


// Gives the genre's list index in brackets, such as "(17)", or an empty string when the genre has
// no index.
String GetGenreID(const TObject* Tag, const TZTLTagFieldMapItem&) {
  Integer index = 0;
  if (!TryGetGenreIndex(static_cast<const TZTLTag*>(Tag)->GetValue(fitGenre), index)) return String();
  return u"(" + IntToStr(index) + u")";
}

void SetGenreID(TObject* Tag, const TZTLTagFieldMapItem&, const String& Text) {
  if (Text.size() < 2) return;
  Integer number = 0;
  // The first and last characters are dropped, so "(17)" is read as 17. If the rest is not a
  // number, the genre stays as it was.
  if (TryStrToInt(Text.substr(1, Text.size() - 2), number))
    static_cast<TZTLTag*>(Tag)->SetValue(fitGenre, GetGenreName(number));
}

}  // namespace

// ---- field map -------------------------------------------------------------------------------------

void TZTLTagWMAFieldMap::Populate() {
  // The writer does not use this map but has its own table in ExtendedContent. A name mapped here
  // is no longer kept as a custom field on loading, so it must also be written there or it is lost
  // on the next save.
  TZTLTagFieldMap::Populate();
  static const struct {
    const char* Name;
    const char16_t* Property;
  } items[] = {
      {"WM/AlbumArtist", u"AlbumArtist"}, {"WM/AlbumTitle", u"Album"},
      {"WM/Author", u"Artist"},           {"WM/BeatsPerMinute", u"BPM"},
      {"WM/CatalogNumber", u"Catalog"},   {"WM/PartOfACompilation", u"PartOfCompilation"},
      {"WM/Composer", u"Composer"},       {"WM/Conductor", u"Conductor"},
      {"WM/Copyright", u"Copyright"},     {"WM/Description", u"Comment"},
      {"WM/EncodedBy", u"EncodedBy"},     {"WM/Genre", u"Genre"},
  };
  for (const auto& i : items) Add(i.Name, i.Property, false);
  AddEx("WM/GenreID", u"Genre", false, GetGenreID, SetGenreID);
  static const struct {
    const char* Name;
    const char16_t* Property;
  } more[] = {
      {"WM/ISRC", u"ISRC"},       {"WM/InitialKey", u"Key"},      {"WM/Writer", u"Lyricist"},
      {"WM/Lyrics", u"Lyrics"},   {"WM/Mood", u"Mood"},           {"WM/PartOfSet", u"Disk"},
      {"WM/Publisher", u"Publisher"}, {"WM/Title", u"Title"},     {"WM/Track", u"Track"},
      {"WM/TrackNumber", u"Track"},   {"WM/URL", u"Link"},        {"WM/Year", u"Date"},
  };
  for (const auto& i : more) Add(i.Name, i.Property, false);
}

const TZTLTagFieldMap* TZTLTagWMAFieldMap::Instance() {
  // Built on the first call and shared from then on. The tag properties are registered before the
  // map is filled, because its items refer to them by name.
  static const std::unique_ptr<TZTLTagWMAFieldMap> map = [] {
    RegisterTagProperties();
    return TZTLTagFieldMap::CreatePopulated<TZTLTagWMAFieldMap>(TZTLTag::StaticClass());
  }();
  return map.get();
}

// ---- reader ----------------------------------------------------------------------------------------

class TZTLTagWMAReader : public TZTLTagMappedFiler {
 public:
  TZTLTagWMAReader(TZTLTagsContainerWMA* Container, TStream* Stream, std::string_view Header)
      : TZTLTagMappedFiler(Container->FTag, Stream, TZTLTagWMAFieldMap::Instance()), FContainer(Container),
        FHeader(Header) {}

  void Execute() {
    SetTagSize(static_cast<Cardinal>(FHeader.size()));
    // This read stands outside the try block because ReadHeaderObject hands out only headers of at
    // least 30 bytes, enough for the count at offset 24.
    TCursor head{FHeader, 24};
    const Cardinal count = head.U32();
    try {
      ReadObjects(HeadSize, FHeader.size(), count);
    } catch (const EAsfShort&) {
      // A damaged object ends the reading; what was read stays.
    }
  }

 private:
  // Objects from Start up to End (at most Count of them); one whose size is too small or runs
  // past End ends the walk.
  void ReadObjects(size_t Start, size_t End, Cardinal Count) {
    size_t at = Start;
    // The loop keeps at <= End, since a size larger than End - at ends the walk. The unsigned
    // subtraction therefore cannot wrap.
    for (Cardinal i = 0; i < Count && End - at >= ObjectHeadSize; ++i) {
      TCursor c{FHeader.substr(0, End), at};
      const TGuid guid = c.Bytes(16);
      const UInt64 size = c.U64();
      if (size < ObjectHeadSize || size > End - at) break;
      // The view ends where this object ends, so a false length inside it raises EAsfShort instead
      // of reading into the next object. Offsets stay relative to the whole header, which lets
      // ReadHeaderExtension pass them straight back to ReadObjects.
      TCursor body{FHeader.substr(0, at + size), at + ObjectHeadSize};
      try {
        if (guid == GuidFileProperties)
          ReadFileProperties(body);
        else if (guid == GuidStreamProperties)
          ReadStreamProperties(body);
        else if (guid == GuidContentDescription)
          ReadContentDescription(body);
        else if (guid == GuidExtendedContent)
          ReadExtendedContent(body);
        else if (guid == GuidHeaderExtension)
          ReadHeaderExtension(body, at + size);
        else if (guid == GuidMetadataLibrary)
          ReadMetadataLibrary(body);
      } catch (const EAsfShort&) {
        // The object is cut short; the next one is read.
      }
      at += size;
    }
  }

  void ReadFileProperties(TCursor& C) {
    C.Skip(16);
    C.U64();
    C.Skip(16);
    const UInt64 play = C.U64();
    C.Skip(8);
    const UInt64 preroll = C.U64();
    // The play time is in units of 100 ns and includes the preroll, which is in milliseconds. A
    // play time of 1830000000 with a preroll of 3000 gives 183000 - 3000 = 180000 ms. A preroll
    // that is not smaller gives 0 instead of wrapping.
    const UInt64 ms = play / 10000 > preroll ? play / 10000 - preroll : 0;
    FContainer->FStreamInfo.Duration = static_cast<Cardinal>(std::min<UInt64>(ms, 0xFFFFFFFFull));
    C.Skip(12);
    // In bits per second; CorrectDuration needs it after the walk.
    FContainer->FMaxBitrate = C.U32();
  }

  void ReadStreamProperties(TCursor& C) {
    // Only audio streams describe the sound; a video stream has no wave format.
    if (C.Bytes(16) != GuidAudioMedia) return;
    // The channel count lies 56 bytes into the body, behind the wave format's tag, and the 16
    // bytes of the stream type are already read.
    C.Skip(56 - 16);
    TZBLStreamInfo& info = FContainer->FStreamInfo;
    // Everything behind the header counts as sound data. CorrectDuration derives the playing time
    // from this size.
    info.StreamSize = FStream->GetSize() - static_cast<Int64>(FHeader.size());
    info.Channels = TZBLStreamInfoUtils::MakeChannels(C.U16());
    info.SampleRate = C.U32();
    FContainer->FAvgBytesPerSec = C.U32();
    C.Skip(2);
    TZBLStreamInfoUtils::SetBitDepth(info, C.U16(), false);
  }

  void ReadContentDescription(TCursor& C) {
    // All five lengths come before the texts. The fifth belongs to the rating, whose text is not
    // read here; the tag's rating comes from "WM/SharedUserRating".
    Word lengths[5];
    for (Word& l : lengths) l = C.U16();
    const TZBLFileInfoText fields[4] = {fitTitle, fitArtist, fitCopyright, fitComment};
    for (Integer i = 0; i < 4; ++i) {
      const std::string_view text = C.Bytes(lengths[i]);
      // An empty field leaves the tag's value alone, so it cannot wipe one set by an object read
      // earlier.
      if (lengths[i] > 0) FTag->SetValue(fields[i], Utf16(text));
    }
  }

  void ReadExtendedContent(TCursor& C) {
    const Word count = C.U16();
    for (Word i = 0; i < count; ++i) {
      // The record's start is remembered so that raw covers name, type, lengths and value. The
      // writer can then append a kept record unchanged.
      const size_t start = C.At;
      const String name = Utf16(C.Bytes(C.U16()));
      const Word type = C.U16();
      const std::string_view value = C.Bytes(C.U16());
      const std::string_view raw = C.B.substr(start, C.At - start);
      switch (type) {
        case 0:
          SetAttribute(name, Utf16(value), true, raw);
          break;
        case 1:
          ReadBinary(name, value, raw);
          break;
        case 3:
        case 4:
        case 5:
          // Numbers of 1, 2, 4 or 8 bytes; one of another size is kept as it is.
          if (value.size() == 1 || value.size() == 2 || value.size() == 4 || value.size() == 8) {
            TCursor v{value, 0};
            // Four-byte numbers are taken as signed, so FF FF FF FF gives -1, while one- and
            // two-byte numbers are unsigned and FF gives 255.
            const Int64 number =
                value.size() == 4 ? static_cast<Integer>(v.U32()) : static_cast<Int64>(v.Number(value.size()));
            // Passing false for IsText makes an unmapped number stay a raw record. As a custom
            // field it would be saved as text and lose its type.
            SetAttribute(name, IntToStr(number), false, raw);
          } else {
            FContainer->FKeptAttributes.emplace_back(raw);
          }
          break;
        default:
          FContainer->FKeptAttributes.emplace_back(raw);
          break;
      }
    }
  }

  void SetAttribute(const String& Name, const String& Text, bool IsText, std::string_view Raw) {
    // The order of the tests decides where a value lives. Mapped values and the rating go into the
    // tag only, because the writer creates their attributes anew and a kept record would add a
    // second one.
    const RawByteString ansi = zcUnicodeToAnsi(Name);
    if (const TZTLTagFieldMapItem* item = FFieldMap->FindName(ansi)) {
      ApplyValue(*item, Text);
    } else if (TagsSameName(ansi, "WM/SharedUserRating")) {
      FTag->SetRating(static_cast<SmallInt>(WMRatingToRating(StrToIntDef(Text, 0))));
    } else if (TagsSameName(ansi, "WMFSDKVERSION")) {
      // The version is used by CorrectDuration and is also kept raw, as the writer has no other
      // source for this attribute.
      FContainer->FSDKVersion = Text;
      FContainer->FKeptAttributes.emplace_back(Raw);
    } else if (IsText) {
      FTag->GetCustomFields()->Add(ansi, StringToUTF8(Text));
    } else {
      FContainer->FKeptAttributes.emplace_back(Raw);
    }
  }

  void ReadBinary(const String& Name, std::string_view Value, std::string_view Raw) {
    if (zcSameText(Name, u"WM/Picture")) {
      // The first usable picture becomes the album art and later ones go to a list of their own,
      // so the writer can place them behind it. A picture that cannot be read is kept like an
      // unknown attribute.
      if (FTag->GetAlbumArt())
        FContainer->FKeptPictures.emplace_back(Raw);
      else if (!ReadPicture(Value, false))
        FContainer->FKeptAttributes.emplace_back(Raw);
    } else if (zcSameText(Name, u"ID3") && !Value.empty()) {
      std::unique_ptr<TCustomMemoryStream> stream(StreamCreateOnMemory(Value.data(), static_cast<NativeInt>(Value.size())));
      TZTLTagID3v2 id3;
      TZTLTagID3v2::Load(&id3, stream.get(), 0);
      // Its values now live in the tag and are written as attributes; kept as well, the old tag
      // would win over an edited value on the next read.
      FTag->Merge(&id3, true);
    } else {
      FContainer->FKeptAttributes.emplace_back(Raw);
    }
  }

  // True when the picture became the album art.
  bool ReadPicture(std::string_view Value, bool Long) {
    if (FTag->GetAlbumArt()) return false;
    TCursor c{Value, 0};
    try {
      c.Skip(1);
      // The length field has four bytes in both cases. An attribute's value is at most 65535 bytes
      // long, so there the low half is used and the high half skipped.
      Cardinal length = Long ? c.U32() : c.U16();
      if (!Long) c.Skip(2);
      // The type byte and the length field make up the 5 bytes. An empty picture is refused, and
      // the caller keeps its raw record.
      if (Value.size() < 5 || length > Value.size() - 5 || length == 0) return false;
      // The data is located from the end of the value, so MIME type and description need no
      // parsing. With a value of 1000 bytes and a length of 900, 95 bytes are skipped.
      c.Skip(Value.size() - length - 5);
      const std::string_view data = c.Bytes(length);
      IPtr<IZCLDataContainer> art(Create<TZCLDataContainer>());
      art->SetDataSize(static_cast<Integer>(length));
      std::memcpy(art->GetData(), data.data(), length);
      FTag->SetAlbumArt(art);
      return true;
    } catch (const EAsfShort&) {
      return false;
    }
  }

  void ReadHeaderExtension(TCursor& C, size_t End) {
    C.Skip(16 + 2);
    const Cardinal size = C.U32();
    // The size stated inside the object is limited to the object's real end, so nested objects
    // cannot reach into what follows.
    const size_t end = std::min<size_t>(End, C.At + size);
    // This object has no count of its nested objects, so the largest count is passed and the end
    // alone stops the walk.
    ReadObjects(C.At, end, 0xFFFFFFFF);
  }

  void ReadMetadataLibrary(TCursor& C) {
    const Word count = C.U16();
    for (Word i = 0; i < count; ++i) {
      const size_t start = C.At;
      // These four bytes are not interpreted, but they survive in the raw record copied below.
      C.Skip(4);
      const Word nameLength = C.U16();
      const Word type = C.U16();
      const Cardinal dataLength = C.U32();
      const String name = Utf16(C.Bytes(nameLength));
      const std::string_view data = C.Bytes(dataLength);
      const bool picture = type == 1 && zcSameText(name, u"WM/Picture");
      const RawByteString record(C.B.substr(start, C.At - start));
      // A picture behind the album art is kept apart so that it can be written after it. The
      // picture that became the album art is not kept, since the writer builds its record anew.
      // Other records are kept whole.
      if (picture && FTag->GetAlbumArt())
        FContainer->FKeptPictureRecords.push_back(record);
      else if (!(picture && ReadPicture(data, true)))
        FContainer->FKeptLibraryRecords.push_back(record);
    }
  }

  TZTLTagsContainerWMA* FContainer;
  // A view, not a copy: the string held by DoLoad must outlive the reader.
  std::string_view FHeader;
};

// ---- writer ----------------------------------------------------------------------------------------

class TZTLTagWMAWriter : public TZTLTagMappedFiler {
 public:
  TZTLTagWMAWriter(TZTLTagsContainerWMA* Container, TStream* Stream, std::string_view Header)
      : TZTLTagMappedFiler(Container->FTag, Stream, TZTLTagWMAFieldMap::Instance()), FContainer(Container),
        FHeader(Header) {}

  void Execute() {
    // The old size and count are copied along with the head and patched at the end, at offsets 16
    // and 24.
    RawByteString out(FHeader.substr(0, HeadSize));
    TCursor head{FHeader, 24};
    const Cardinal objects = head.U32();
    // The count written is that of the objects written, whatever the old head claimed.
    Cardinal count = 0;
    size_t at = HeadSize;
    for (Cardinal i = 0; i < objects && FHeader.size() - at >= ObjectHeadSize; ++i) {
      TCursor c{FHeader, at};
      const TGuid guid = c.Bytes(16);
      const UInt64 size = c.U64();
      if (size < ObjectHeadSize || size > FHeader.size() - at) break;
      // Both content objects are left out because they are rebuilt from the tag. When the tag is
      // being deleted, nothing takes their place.
      if (guid != GuidContentDescription && guid != GuidExtendedContent) {
        out.append(FHeader.substr(at, size));
        ++count;
      }
      at += size;
    }
    const bool deleting = FTag->GetDeleteTagOnSave();
    if (!deleting) {
      out += ContentDescription();
      out += ExtendedContent();
      count += 2;
    }
    // This must follow ExtendedContent, which decides whether the album art is stored inline, and
    // must precede the patches below, as it can change both the size and the count.
    RewriteHeaderExtension(out, count, deleting);
    PatchLE(out, 16, out.size(), 8);
    PatchLE(out, 24, count, 4);
    TMemoryStream region;
    region.WriteBuffer(out.data(), static_cast<Int64>(out.size()));
    region.SetPosition(0);
    // The range replaced is the old header's length, whatever the new one's, so the stream data
    // follows directly behind the new header.
    StreamReplaceRange(FStream, &region, 0, static_cast<Int64>(FHeader.size()), FContainer->OnProgress, FTag);
  }

 private:
  RawByteString ContentDescription() {
    RawByteString texts[5] = {TextBytes(FTag->GetTitle()), TextBytes(FTag->GetArtist()),
                              TextBytes(FTag->GetValue(fitCopyright)), TextBytes(FTag->GetValue(fitComment)),
                              TextBytes(FTag->GetRating() >= 1 ? IntToStr(FTag->GetRating()) : String())};
    RawByteString out(GuidContentDescription);
    // The object's head of 24 bytes plus five 2-byte lengths.
    size_t total = 34;
    for (const RawByteString& t : texts) total += t.size();
    Put(out, total, 8);
    for (const RawByteString& t : texts) Put(out, t.size(), 2);
    for (const RawByteString& t : texts) out += t;
    return out;
  }

  void Attribute(RawByteString& Out, Word& Count, const String& Name, const String& Value) {
    // Nothing is written or counted for an empty value, so callers need not test for it and the
    // count matches the records.
    if (Value.empty()) return;
    const RawByteString name = TextBytes(Name), value = TextBytes(Value);
    // Lengths are in bytes and include the zero word: "WM/Year" has 7 characters and gives 16.
    Put(Out, name.size(), 2);
    Out += name;
    Put(Out, 0, 2);
    Put(Out, value.size(), 2);
    Out += value;
    ++Count;
  }

  RawByteString ExtendedContent() {
    RawByteString out(GuidExtendedContent);
    // Placeholders for the object's size and the attribute count, patched at offsets 16 and 24
    // once all attributes are written.
    Put(out, 0, 8);
    Put(out, 0, 2);
    Word count = 0;
    // The comment is absent here because ContentDescription writes it. The track goes out under
    // both of the names that the field map reads.
    static const struct {
      const char16_t* Name;
      TZBLFileInfoText Text;
    } texts[] = {
        {u"WM/AlbumTitle", fitAlbum},       {u"WM/Conductor", fitConductor}, {u"WM/Writer", fitLyricist},
        {u"WM/AlbumArtist", fitAlbumArtist}, {u"WM/URL", fitLink},           {u"WM/Genre", fitGenre},
        {u"WM/Track", fitTrack},            {u"WM/TrackNumber", fitTrack},   {u"WM/Composer", fitComposer},
        {u"WM/Lyrics", fitLyrics},          {u"WM/Title", fitTitle},         {u"WM/Author", fitArtist},
        {u"WM/Year", fitDate},              {u"WM/Copyright", fitCopyright}, {u"WM/CatalogNumber", fitCatalog},
        {u"WM/ISRC", fitISRC},              {u"WM/InitialKey", fitKey},      {u"WM/EncodedBy", fitEncodedBy},
        {u"WM/PartOfSet", fitDisk},         {u"WM/Publisher", fitPublisher}, {u"WM/Mood", fitMood},
        {u"replaygain_track_gain", fitTrackGain}, {u"replaygain_track_peak", fitTrackPeak},
        {u"replaygain_album_gain", fitAlbumGain}, {u"replaygain_album_peak", fitAlbumPeak},
    };
    for (const auto& t : texts) Attribute(out, count, t.Name, FTag->GetValue(t.Text));
    if (FTag->GetPartOfCompilation()) Attribute(out, count, u"WM/PartOfACompilation", u"1");
    if (FTag->GetBPM() > 0) Attribute(out, count, u"WM/BeatsPerMinute", IntToStr(FTag->GetBPM()));
    if (FTag->GetRating() > 0) Attribute(out, count, u"WM/SharedUserRating", IntToStr(RatingToWMRating(FTag->GetRating())));
    Integer genre = 0;
    if (TryGetGenreIndex(FTag->GetValue(fitGenre), genre)) Attribute(out, count, u"WM/GenreID", u"(" + IntToStr(genre) + u")");
    const TZBLFileInfoCustomFields* fields = FTag->GetCustomFields();
    for (Integer i = 0; i < fields->GetCount(); ++i)
      Attribute(out, count, zcAnsiToUnicode(fields->GetItem(i)->Name), UTF8ToString(fields->GetItem(i)->Value));
    for (const RawByteString& raw : FContainer->FKeptAttributes) {
      // A kept record already carries its name, type and lengths, so it needs only appending and
      // counting.
      out += raw;
      ++count;
    }
    const IPtr<IZCLDataContainer>& art = FTag->GetAlbumArt();
    const bool hasArt = FTag->HasAlbumArt();
    // Kept Metadata Library pictures are read before this object: the album art goes ahead of them
    // into the library then.
    if (hasArt && art->GetDataSize() < TZTLTagsContainerWMA::MaxInlinePicture &&
        FContainer->FKeptPictureRecords.empty()) {
      const RawByteString value = PictureValue(art);
      const RawByteString name = TextBytes(u"WM/Picture");
      Put(out, name.size(), 2);
      out += name;
      Put(out, 1, 2);
      // This field has 16 bits, so MaxInlinePicture must leave room for the MIME type and the 9
      // fixed bytes. Larger pictures go into the Metadata Library, whose length field has 32 bits.
      Put(out, value.size(), 2);
      out += value;
      ++count;
      // Tells MetadataLibrary not to store the same picture again.
      FPictureInline = true;
    }
    // Behind the album art: after it here, or after a library that a Header Extension Object of the
    // file holds (one made anew follows this object).
    if (hasArt && (FPictureInline || HasHeaderExtension()))
      for (const RawByteString& raw : FContainer->FKeptPictures) {
        // Without album art these are left out, since the first of them would become the album art
        // on the next load.
        out += raw;
        ++count;
      }
    PatchLE(out, 16, out.size(), 8);
    PatchLE(out, 24, count, 2);
    return out;
  }

  // Walks the old header with the same tests as Execute, so an object behind a broken one, which
  // Execute does not copy, is not reported either.
  bool HasHeaderExtension() const {
    TCursor head{FHeader, 24};
    const Cardinal objects = head.U32();
    size_t at = HeadSize;
    for (Cardinal i = 0; i < objects && FHeader.size() - at >= ObjectHeadSize; ++i) {
      TCursor c{FHeader, at};
      const TGuid guid = c.Bytes(16);
      const UInt64 size = c.U64();
      if (size < ObjectHeadSize || size > FHeader.size() - at) return false;
      if (guid == GuidHeaderExtension) return true;
      at += size;
    }
    return false;
  }

  // The Header Extension Object anew: its objects without Metadata Library and Padding Objects,
  // then one Metadata Library Object with the records kept and a large album art.
  void RewriteHeaderExtension(RawByteString& Out, Cardinal& Count, bool Deleting) {
    size_t at = HeadSize;
    for (Cardinal i = 0; i < Count && Out.size() - at >= ObjectHeadSize; ++i) {
      TCursor c{Out, at};
      const TGuid guid = c.Bytes(16);
      const UInt64 size = c.U64();
      if (size < ObjectHeadSize || size > Out.size() - at) return;
      // The fixed part is 46 bytes: the head of 24, a GUID of 16, 2 further bytes and the 4-byte
      // data size at offset 42. A smaller object cannot be rebuilt and is passed over.
      if (guid != GuidHeaderExtension || size < 46) {
        at += size;
        continue;
      }
      RawByteString ext(Out.substr(at, 46));
      const size_t end = at + size;
      size_t nested = at + 46;
      while (end - nested >= ObjectHeadSize) {
        TCursor n{Out, nested};
        const TGuid g = n.Bytes(16);
        const UInt64 s = n.U64();
        if (s < ObjectHeadSize || s > end - nested) break;
        // Old libraries are dropped because their records were kept on loading and are written
        // again in one new object.
        if (g != GuidMetadataLibrary && g != GuidPadding) ext.append(Out.substr(nested, s));
        nested += s;
      }
      if (!Deleting) ext += MetadataLibrary();
      PatchLE(ext, 16, ext.size(), 8);
      PatchLE(ext, 42, ext.size() - 46, 4);
      // The object is replaced in place, so the count stays the same. The function returns at
      // once, as offsets and views into the old Out no longer hold.
      Out.replace(at, size, ext);
      return;
    }
    // A large album art needs a Header Extension Object; a file without one gets one.
    if (Deleting) return;
    const RawByteString library = MetadataLibrary();
    // With no records to store, the file gets no Header Extension Object.
    if (library.empty()) return;
    RawByteString ext(GuidHeaderExtension);
    Put(ext, 46 + library.size(), 8);
    ext += GuidHeaderExtensionReserved;
    Put(ext, 6, 2);
    Put(ext, library.size(), 4);
    ext += library;
    Out += ext;
    // Count belongs to Execute, which writes it into the head, so the added object must be
    // included.
    ++Count;
  }

  RawByteString MetadataLibrary() {
    // Works on a copy: adding the album art to the container's own list would store it once more
    // with each further save.
    std::vector<RawByteString> records = FContainer->FKeptLibraryRecords;
    const IPtr<IZCLDataContainer>& art = FTag->GetAlbumArt();
    if (art && art->GetDataSize() > 0 && !FPictureInline) {
      const RawByteString value = PictureValue(art);
      RawByteString r;
      Put(r, 0, 2);
      Put(r, 0, 2);
      // The name's length in bytes: 10 characters and the zero word, 2 bytes each.
      Put(r, 22, 2);
      Put(r, 1, 2);
      Put(r, value.size(), 4);
      r += TextBytes(u"WM/Picture");
      r += value;
      records.push_back(r);
      // The kept pictures follow the album art because the reader takes the first picture it meets
      // as the album art.
      records.insert(records.end(), FContainer->FKeptPictureRecords.begin(), FContainer->FKeptPictureRecords.end());
    }
    if (records.empty()) return RawByteString();
    RawByteString out(GuidMetadataLibrary);
    Put(out, 0, 8);
    // The count has 16 bits, so it and the loop below stop at the same 65535 records and stay in
    // step.
    Put(out, std::min<size_t>(records.size(), 0xFFFF), 2);
    for (size_t i = 0; i < records.size() && i < 0xFFFF; ++i) out += records[i];
    PatchLE(out, 16, out.size(), 8);
    return out;
  }

  TZTLTagsContainerWMA* FContainer;
  std::string_view FHeader;
  // Set by ExtendedContent and read by MetadataLibrary, so the former has to run first.
  bool FPictureInline = false;
};

// ---- container -------------------------------------------------------------------------------------

namespace {

// The Header Object's bytes; empty when the stream does not start with one that fits.
RawByteString ReadHeaderObject(TStream* Stream) {
  Stream->SetPosition(0);
  char head[HeadSize];
  if (Stream->Read(head, HeadSize) != static_cast<Int64>(HeadSize)) return RawByteString();
  TCursor c{std::string_view(head, HeadSize), 16};
  const UInt64 size = c.U64();
  // The size is checked against the stream before memory is allocated for it. The lower limit
  // guarantees callers a complete 30-byte head.
  if (std::string_view(head, 16) != GuidHeader || size < HeadSize || size > static_cast<UInt64>(Stream->GetSize()))
    return RawByteString();
  RawByteString header(static_cast<size_t>(size), '\0');
  Stream->SetPosition(0);
  Stream->ReadBuffer(header.data(), static_cast<Int64>(size));
  return header;
}

}  // namespace

bool TZTLTagsContainerWMA::ClassMayHold(const Byte* Head, Integer Count) {
  // The count is tested first, so fewer than 16 bytes are never compared.
  return Count >= 16 && std::memcmp(Head, GuidHeader.data(), 16) == 0;
}

TZTLTagsContainerWMA::TZTLTagsContainerWMA() { FTag = AddTag<TZTLTagWMA>(); }

bool TZTLTagsContainerWMA::DoLoad(TStream* Stream) {
  const RawByteString header = ReadHeaderObject(Stream);
  if (header.empty()) return false;
  // State of an earlier load is cleared so that its kept records are not written into this file. A
  // stream without a valid header returns before this and leaves that state alone.
  FAvgBytesPerSec = FMaxBitrate = 0;
  FSDKVersion.clear();
  FKeptAttributes.clear();
  FKeptLibraryRecords.clear();
  FKeptPictures.clear();
  FKeptPictureRecords.clear();
  FStreamInfo.Clear();
  TZTLTagWMAReader reader(this, Stream, header);
  reader.Execute();
  // Needs the SDK version, bitrates and stream size, which the reader has collected by now.
  CorrectDuration();
  return true;
}

void TZTLTagsContainerWMA::CorrectDuration() {
  const size_t dot = FSDKVersion.find(u'.');
  // The major version is the number before the first dot, so "9.00" gives 9. A missing version or
  // one without a dot counts as 0 and takes the branch for versions below 9.
  const Integer version = dot == String::npos ? 0 : StrToIntDef(FSDKVersion.substr(0, dot), 0);
  const Double size = static_cast<Double>(FStreamInfo.StreamSize);
  // A negative value means that no correction applies, as for versions above 9 or high bitrates.
  Double seconds = -1;
  // A correction that cannot be computed keeps the header's duration.
  if (version < 9 && FMaxBitrate < 320000) {
    // Bytes times 8 over bits per second: 4000000 bytes at 128000 give 250 seconds.
    if (FMaxBitrate > 0) seconds = size * 8 / FMaxBitrate;
  } else if (version == 9 && FMaxBitrate < 256000) {
    // One second's worth of bytes at the maximum bitrate is taken off first, then 2 seconds. With
    // 4000000 bytes, a maximum of 128000 and an average of 16000 bytes per second, that is 3984000
    // / 16000 - 2 = 247 seconds. A negative result for a tiny file is discarded below.
    if (FAvgBytesPerSec > 0) seconds = (size - FMaxBitrate / 8.0) / FAvgBytesPerSec - 2;
  }
  if (seconds >= 0 && std::isfinite(seconds))
    FStreamInfo.Duration = static_cast<Cardinal>(std::min(static_cast<Double>(static_cast<Single>(seconds)) * 1000, 4294967295.0));
  // Bits per second become thousands of bits, whether or not the duration was corrected.
  FStreamInfo.Bitrate = static_cast<Integer>(FMaxBitrate / 1000);
}

bool TZTLTagsContainerWMA::DoSave(TStream* Stream) {
  const RawByteString header = ReadHeaderObject(Stream);
  // Without a valid header the save fails before anything is written.
  if (header.empty()) return false;
  TZTLTagWMAWriter writer(this, Stream, header);
  writer.Execute();
  return true;
}

void detail::ZTLWMAInitialization() {
  GetTagsManager()->Register(TZTLTagsContainerWMA::StaticClass());
  GetTagsManager()->RegisterTagName(u"WMA");
}
