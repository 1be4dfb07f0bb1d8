/*
 * Reads and writes a Vorbis comment block: a vendor string, a count and that many NAME=value
 * strings, each string behind a little-endian 32-bit length. Reading looks names up in the field
 * map: mapped values go into tag properties, a picture may become the album art, and the rest
 * stays as raw custom fields. Writing goes back through EnumValues and puts the album art last.
 * Pictures travel as Base64 text around a big-endian block, so both byte orders occur here. All of
 * it works from the stream's current position, and the writer needs a seekable stream to fill in
 * the count.
 */
#include "zeph/media/ZTL.Tags.VorbisComments.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"

namespace {

constexpr std::string_view PictureName = "METADATA_BLOCK_PICTURE";
constexpr std::string_view CoverArtName = "COVERART";

// Covers both names under which ReadField may have left a picture in the custom fields.
bool IsPictureComment(std::string_view Name) {
  return TagsSameName(Name, PictureName) || TagsSameName(Name, CoverArtName);
}

Int64 Remaining(TStream* Stream) { return Stream->GetSize() - Stream->GetPosition(); }

// Assembled byte by byte, so the machine's own byte order does not matter: 2C 01 00 00 gives 300.
// A short read leaves Value as it was.
bool ReadLE32(TStream* Stream, Cardinal& Value) {
  Byte b[4];
  if (Stream->Read(b, 4) != 4) return false;
  Value = static_cast<Cardinal>(b[0]) | static_cast<Cardinal>(b[1]) << 8 | static_cast<Cardinal>(b[2]) << 16 |
          static_cast<Cardinal>(b[3]) << 24;
  return true;
}

bool ReadBE32(TStream* Stream, Cardinal& Value) {
  Byte b[4];
  if (Stream->Read(b, 4) != 4) return false;
  Value = static_cast<Cardinal>(b[3]) | static_cast<Cardinal>(b[2]) << 8 | static_cast<Cardinal>(b[1]) << 16 |
          static_cast<Cardinal>(b[0]) << 24;
  return true;
}

void WriteLE32(TStream* Stream, Cardinal V) {
  const Byte b[4] = {static_cast<Byte>(V), static_cast<Byte>(V >> 8), static_cast<Byte>(V >> 16),
                     static_cast<Byte>(V >> 24)};
  Stream->WriteBuffer(b, 4);
}

void WriteBE32(TStream* Stream, Cardinal V) {
  const Byte b[4] = {static_cast<Byte>(V >> 24), static_cast<Byte>(V >> 16), static_cast<Byte>(V >> 8),
                     static_cast<Byte>(V)};
  Stream->WriteBuffer(b, 4);
}

// A length-prefixed string; a length that does not fit into the rest of the stream gives an
// empty string and leaves the stream at its end, so every later read fails as well.
AnsiString ReadString(TStream* Stream) {
  Cardinal length = 0;
  if (!ReadLE32(Stream, length) || static_cast<Integer>(length) <= 0) return AnsiString();
  if (static_cast<Int64>(length) > Remaining(Stream)) {
    Stream->Seek(0, soEnd);
    return AnsiString();
  }
  AnsiString s(length, '\0');
  Stream->ReadBuffer(s.data(), length);
  return s;
}

// Rating 0..100 in the comment, 1..5 in the record; 1..5 in the comment are taken as they are.
String GetRating(const TObject* Tag, const TZTLTagFieldMapItem&) {
  const SmallInt rating = static_cast<const TZTLTag*>(Tag)->GetRating();
  // An empty text is skipped by EnumValues, so an unrated tag gets no Rating comment. Rating 4 is
  // written as "80".
  return rating <= 0 ? String() : IntToStr(rating * 20);
}

void SetRating(TObject* Tag, const TZTLTagFieldMapItem&, const String& Text) {
  Integer value = StrToIntDef(zcTrim(Text), 0);
  // Other values are scaled down: 80 gives 4, 30 gives 1.5 and so 2, 50 gives 2.5 and also 2.
  // Unreadable text arrives as 0 and stays 0.
  if (value < 1 || value > 5) value = static_cast<Integer>(std::nearbyint(value / 20.0));  // halves to even
  static_cast<TZTLTag*>(Tag)->SetRating(static_cast<SmallInt>(std::clamp(value, -32768, 32767)));
}

}  // namespace

// ---- tag -------------------------------------------------------------------------------------------

void TZTLTagVorbisComments::DoAssign(const TZBLCustomFileInfo* Source) {
  inherited::DoAssign(Source);
  // Only another Vorbis comment tag has a vendor to hand over; with other sources FVendor is not
  // touched here.
  if (const auto* vc = dynamic_cast<const TZTLTagVorbisComments*>(Source)) FVendor = vc->FVendor;
}

void TZTLTagVorbisComments::ReadCommentBlock(TStream* Stream) {
  // A reader serves one block, so its memory of which comment gave the album art starts empty.
  TZTLTagVorbisCommentsReader reader(this, Stream);
  reader.Execute();
}

void TZTLTagVorbisComments::WriteCommentBlock(TStream* Stream) {
  TZTLTagVorbisCommentsWriter writer(this, Stream);
  writer.Execute();
}

// ---- field map -------------------------------------------------------------------------------------

void TZTLTagVorbisCommentsFieldMap::Populate() {
  // Order matters in this method: the first name added for a property is the one written, later
  // ones are only understood on reading. "Year" is read into Date but saved as "Date", and "KEY"
  // is saved as "INITIALKEY".
  TZTLTagFieldMap::Populate();
  // Multi marks properties that hold several values in one ";" list; WriteFields makes a comment
  // of each value.
  static const struct {
    const char* Name;
    const char16_t* Property;
    bool Multi;
  } fields[] = {
      {"Album", u"Album", true},
      {"AlbumArtist", u"AlbumArtist", true},
      {"Album Artist", u"AlbumArtist", true},
      {"Artist", u"Artist", true},
      {"BPM", u"BPM", false},
      {"LABELNO", u"Catalog", false},
      {"Comment", u"Comment", false},
      {"Compilation", u"PartOfCompilation", false},
      {"Composer", u"Composer", true},
      {"CONDUCTOR", u"Conductor", false},
      {"Copyright", u"Copyright", true},
      {"Date", u"Date", false},
      {"Year", u"Date", false},
      {"Description", u"Comment", false},
      {"DiscNumber", u"DiskNumber", false},
      {"TotalDiscs", u"DiskTotal", false},
      {"DISCTOTAL", u"DiskTotal", false},
      {"EncodedBy", u"EncodedBy", true},
      {"Genre", u"Genre", true},
      {"ISRC", u"ISRC", false},
      {"Lyricist", u"Lyricist", true},
      {"Lyrics", u"Lyrics", false},
      {"Mood", u"Mood", true},
      {"Organization", u"Publisher", true},
      {"Title", u"Title", false},
      {"TrackNumber", u"TrackNumber", false},
      {"TotalTracks", u"TrackTotal", false},
      {"TRACKTOTAL", u"TrackTotal", false},
      {"Url", u"Link", true},
      {"UNSYNCEDLYRICS", u"Lyrics", false},
  };
  for (const auto& f : fields) Add(f.Name, f.Property, f.Multi);
  AddEx("Rating", u"Rating", false, GetRating, SetRating);
  Add("INITIALKEY", u"Key", false);
  Add("KEY", u"Key", false);
}

const TZTLTagFieldMap* TZTLTagVorbisCommentsFieldMap::Instance() {
  // A local static is built once, even when threads arrive together. Registration comes before the
  // map is filled because NewItem throws for a property it cannot find.
  static const std::unique_ptr<TZTLTagVorbisCommentsFieldMap> map = [] {
    RegisterTagProperties();
    return TZTLTagFieldMap::CreatePopulated<TZTLTagVorbisCommentsFieldMap>(TZTLTag::StaticClass());
  }();
  return map.get();
}

// ---- reader ----------------------------------------------------------------------------------------

TZTLTagVorbisCommentsReader::TZTLTagVorbisCommentsReader(TZTLTagVorbisComments* Tag, TStream* Stream,
                                                         const TZTLTagFieldMap* FieldMap)
    : TZTLTagMappedFiler(Tag, Stream, FieldMap) {}

void TZTLTagVorbisCommentsReader::Execute() {
  auto* tag = static_cast<TZTLTagVorbisComments*>(FTag);
  const Int64 start = FStream->GetPosition();
  tag->SetVendor(ReadString(FStream));
  Cardinal count = 0;
  // The count is judged as a signed number, so one of 2^31 or more reads no comments.
  if (ReadLE32(FStream, count) && static_cast<Integer>(count) > 0) {
    // Each comment takes at least its 4-byte length: a larger count cannot be true.
    for (Cardinal i = 0; i < count && Remaining(FStream) >= 4; ++i) {
      const AnsiString comment = ReadString(FStream);
      // The first "=" splits the comment, so "A=B=C" gives name "A" and value "B=C". A comment
      // without one is skipped.
      const size_t eq = comment.find('=');
      if (eq == AnsiString::npos) continue;
      ReadField(std::string_view(comment).substr(0, eq), std::string_view(comment).substr(eq + 1));
    }
  }
  // Texts cut to the record's limits are stored as a save will write them, so a saved block reads
  // back as it was read.
  SettleValues();
  SetTagSize(static_cast<Cardinal>(std::min<Int64>(FStream->GetPosition() - start, 0xFFFFFFFFll)));
}

// Mapped names are tried before the picture names. Data is a view into a string that Execute drops
// after each comment, so whatever is kept must be copied.
void TZTLTagVorbisCommentsReader::ReadField(std::string_view Name, std::string_view Data) {
  if (!Name.empty()) {
    if (const TZTLTagFieldMapItem* item = FFieldMap->FindName(Name)) {
      ReadMappedField(*item, Data);
      return;
    }
  }
  // Runs whenever a picture becomes the album art. With a back cover first and a front cover
  // second, the first call only remembers the back cover; the second moves it to the custom fields
  // and remembers the front.
  auto keepReplaced = [this](std::string_view NewName, std::string_view NewValue) {
    if (!FArtName.empty()) FTag->GetCustomFields()->Add(FArtName, FArtValue);
    FArtName = AnsiString(NewName);
    FArtValue = AnsiString(NewValue);
  };
  if (TagsSameName(Name, PictureName)) {
    Cardinal type = 0;
    IPtr<IZCLDataContainer> art = TZTLTagVorbisPicture::DecodePicture(Data, type);
    // The first picture that decodes is taken whatever its type. After that, a picture block
    // displaces the art only if it is of type 3, the front cover.
    if (art && !FTag->GetAlbumArt()) {
      keepReplaced(Name, Data);
      FTag->SetAlbumArt(art);
    } else if (art && type == 3) {
      keepReplaced(Name, Data);
      FTag->SetAlbumArt(art);
    } else {
      // A picture not taken is kept as it was and written back unchanged.
      FTag->GetCustomFields()->Add(AnsiString(Name), AnsiString(Data));
    }
    return;
  }
  if (TagsSameName(Name, CoverArtName)) {
    TMemoryStream data;
    // This comment holds the bare image without a picture block, so there is no type to weigh: one
    // that decodes to at least a byte replaces the current art.
    if (TZCLMimecode::Decode(Data, &data) && data.GetSize() > 0) {
      keepReplaced(Name, Data);
      IPtr<IZCLDataContainer> art(Create<TZCLDataContainer>(&data));
      FTag->SetAlbumArt(art);
    } else {
      FTag->GetCustomFields()->Add(AnsiString(Name), AnsiString(Data));
    }
    return;
  }
  FTag->GetCustomFields()->Add(AnsiString(Name), AnsiString(Data));
}

// ---- writer ----------------------------------------------------------------------------------------

TZTLTagVorbisCommentsWriter::TZTLTagVorbisCommentsWriter(TZTLTagVorbisComments* Tag, TStream* Stream,
                                                         const TZTLTagFieldMap* FieldMap)
    : TZTLTagMappedFiler(Tag, Stream, FieldMap) {}

void TZTLTagVorbisCommentsWriter::Execute() {
  auto* tag = static_cast<TZTLTagVorbisComments*>(FTag);
  const RawByteString vendor = tag->GetVendor().empty() ? tag->GetDefaultVendor() : tag->GetVendor();
  WriteLE32(FStream, static_cast<Cardinal>(vendor.size()));
  if (!vendor.empty()) FStream->WriteBuffer(vendor.data(), static_cast<Int64>(vendor.size()));
  FFieldCount = 0;
  const Int64 countAt = FStream->GetPosition();
  // A placeholder, since the number of comments is known only after WriteFields. For a tag marked
  // for deletion the method ends here and zero is the true count.
  WriteLE32(FStream, 0);
  if (tag->GetDeleteTagOnSave()) return;
  WriteFields();
  const Int64 end = FStream->GetPosition();
  // countAt is a position in the whole stream, so data in front of the block, such as a signature,
  // does no harm. The return to end lets the caller append behind the comments.
  FStream->SetPosition(countAt);
  WriteLE32(FStream, FFieldCount);
  FStream->SetPosition(end);
}

// Comments must go through here to be included in the count that Execute fills in. The length
// covers the "=" too: "Title" with "Abc" gives 5 + 3 + 1 = 9.
void TZTLTagVorbisCommentsWriter::WriteComment(std::string_view Name, std::string_view Value) {
  WriteLE32(FStream, static_cast<Cardinal>(Name.size() + Value.size() + 1));
  std::string text;
  text.reserve(Name.size() + Value.size() + 1);
  text.append(Name).append(1, '=').append(Value);
  FStream->WriteBuffer(text.data(), static_cast<Int64>(text.size()));
  ++FFieldCount;
}

void TZTLTagVorbisCommentsWriter::WriteFields() {
  // The pictures kept behind the album art go with a cleared art.
  const bool hasArt = FTag->HasAlbumArt();
  // The final true splits lists, so "A;B" in Artist becomes two Artist comments. Custom fields
  // pass through the same callback with their raw bytes.
  EnumValues(
      [&](const AnsiString& Name, const RawByteString& Value) {
        if (hasArt || !IsPictureComment(Name)) WriteComment(Name, Value);
      },
      true);
  WritePicture();
}

void TZTLTagVorbisCommentsWriter::WritePicture() {
  if (!FTag->HasAlbumArt()) return;
  std::unique_ptr<TMemoryStream> text = TZTLTagVorbisPicture::EncodePicture(FTag->GetAlbumArt());
  if (!text || text->GetSize() == 0) return;
  WriteComment(PictureName,
               std::string_view(static_cast<const char*>(text->GetMemory()), static_cast<size_t>(text->GetSize())));
}

// ---- picture block ---------------------------------------------------------------------------------

IPtr<IZCLDataContainer> TZTLTagVorbisPicture::ReadPictureBlock(TStream* Stream, Int64 BlockSize,
                                                               Cardinal& PictureType) {
  PictureType = 0;
  const Int64 start = Stream->GetPosition();
  // The nearer of the declared end and the stream's real end; the lengths below are checked
  // against it before anything is allocated.
  const Int64 end = start + std::min(BlockSize, Remaining(Stream));
  if (!ReadBE32(Stream, PictureType)) return nullptr;
  // The MIME type, read only to get past it, and the description.
  AnsiString texts[2];
  for (AnsiString& text : texts) {
    Cardinal length = 0;
    if (!ReadBE32(Stream, length)) return nullptr;
    if (static_cast<Integer>(length) < 0 || length > 512 || length > end - Stream->GetPosition()) return nullptr;
    text.resize(length);
    if (length > 0) Stream->ReadBuffer(text.data(), length);
  }
  // Only type 0 is refined by the description. A front cover found this way can displace earlier
  // art in ReadField.
  if (PictureType == 0) {
    const String description = UTF8ToString(texts[1]);
    if (zcSameText(description, u"Front"))
      PictureType = 3;
    else if (zcSameText(description, u"Back"))
      PictureType = 4;
    else if (zcSameText(description, u"Leaflet"))
      PictureType = 5;
  }
  // Skips width, height, colour depth and number of colours, four bytes each.
  Stream->Seek(16, soCurrent);
  Cardinal length = 0;
  if (!ReadBE32(Stream, length)) return nullptr;
  if (static_cast<Integer>(length) <= 0 || static_cast<Int64>(length) > end - Stream->GetPosition()) return nullptr;
  IPtr<IZCLDataContainer> art(Create<TZCLDataContainer>());
  art->SetDataSize(static_cast<Integer>(length));
  Stream->ReadBuffer(art->GetData(), length);
  return art;
}

IPtr<IZCLDataContainer> TZTLTagVorbisPicture::DecodePicture(std::string_view Base64, Cardinal& PictureType) {
  PictureType = 0;
  TMemoryStream block;
  if (!TZCLMimecode::Decode(Base64, &block)) return nullptr;
  // Decode has written into the block, so reading must start over from 0.
  block.SetPosition(0);
  return ReadPictureBlock(&block, block.GetSize(), PictureType);
}

void TZTLTagVorbisPicture::WritePictureBlock(TStream* Stream, const void* Data, Integer DataSize,
                                             const AnsiString& MimeType) {
  // An image/jpeg picture of 1000 bytes gives a block of 1042: 4 for the type, 4 + 10 for the MIME
  // type, 20 for the five zero fields, 4 for the image length, then the image.
  if (DataSize <= 0) return;
  WriteBE32(Stream, 3);
  WriteBE32(Stream, static_cast<Cardinal>(MimeType.size()));
  if (!MimeType.empty()) Stream->WriteBuffer(MimeType.data(), static_cast<Int64>(MimeType.size()));
  for (int i = 0; i < 5; ++i) WriteBE32(Stream, 0);  // description, width, height, depth, colours
  WriteBE32(Stream, static_cast<Cardinal>(DataSize));
  Stream->WriteBuffer(Data, DataSize);
}

std::unique_ptr<TMemoryStream> TZTLTagVorbisPicture::EncodePicture(const IPtr<IZCLDataContainer>& AlbumArt) {
  auto result = std::make_unique<TMemoryStream>();
  // No image gives an empty stream rather than null; WritePicture turns either into no comment.
  if (!AlbumArt || AlbumArt->GetDataSize() <= 0) return result;
  const auto* data = static_cast<const Byte*>(AlbumArt->GetData());
  const Integer size = AlbumArt->GetDataSize();
  String mime;
  // The type is taken from the image's own leading bytes. If no format matches, it stays empty and
  // the block gets a MIME length of 0.
  if (TZCLImageFormatClass format = TZCLImageFormatRepository::FindByHeader(data, size))
    mime = TZCLImageFormatRepository::GetMimeType(format);
  if (zcSameText(mime, u"image/jpg")) mime = u"image/jpeg";
  TMemoryStream block;
  WritePictureBlock(&block, data, size, zcUnicodeToAnsi(mime));
  TZCLMimecode::EncodeBuffer(block.GetMemory(), static_cast<Integer>(block.GetSize()), result.get());
  result->SetPosition(0);
  return result;
}

std::unique_ptr<TMemoryStream> BuildCommentPacket(TZTLTagVorbisComments* Tag, std::string_view Signature) {
  auto packet = std::make_unique<TMemoryStream>();
  packet->WriteBuffer(Signature.data(), static_cast<Int64>(Signature.size()));
  // Writes at the current position, right behind the signature. The call is virtual, so a derived
  // tag can supply its own block.
  Tag->WriteCommentBlock(packet.get());
  const Byte framing = 1;
  packet->WriteBuffer(&framing, 1);
  packet->SetPosition(0);
  return packet;
}
