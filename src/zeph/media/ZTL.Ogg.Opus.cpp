/*
 * Loads and saves the tags, gains and chapters of Ogg Opus files. On loading, the base class walks
 * the pages and calls ReadHeader, ProcessPage and Finish, which record where the head, tags and
 * first audio page stand and parse the comment packet into a tag. Saving loads the track again
 * from the same stream, because SaveTags relies on those recorded positions. It patches the head
 * page in place first, then replaces everything from the tags page up to the first audio page.
 */
#include "zeph/media/ZTL.Ogg.Opus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZTL.Ogg.Chapters.h"

namespace {

constexpr std::string_view HeadSignature = "OpusHead";
constexpr std::string_view TagsSignature = "OpusTags";
constexpr Integer HeadMinSize = 19;
// The output gain is the little-endian 16-bit value at bytes 16 and 17 of the head packet.
constexpr Integer GainOffset = 16;

bool BeginsWith(const TZBLOggPage& Page, std::string_view Signature) {
  // The size test comes first because the page buffer may still hold bytes of a longer, earlier
  // page.
  return Page.GetDataSize() >= static_cast<Integer>(Signature.size()) &&
         std::memcmp(Page.GetData(), Signature.data(), Signature.size()) == 0;
}

SmallInt ToSmallInt(Int64 Value) { return static_cast<SmallInt>(std::clamp<Int64>(Value, -32768, 32767)); }

// The last custom field of the name, ignoring case.
bool FindCustom(const TZBLFileInfo* Info, std::string_view Name, AnsiString& Value) {
  TZBLFileInfoCustomField* field = nullptr;
  if (!Info->GetCustomFields()->Find(Name, field)) return false;
  Value = field->Value;
  return true;
}

SmallInt R128Of(const AnsiString& Text) { return ToSmallInt(zcStrToIntDef(Text, 0)); }

}  // namespace

// ---- tag -------------------------------------------------------------------------------------------

void TZTLTagOpus::ReadCommentBlock(TStream* Stream) {
  TZTLTagVorbisCommentsReader reader(this, Stream, TZTLTagOpusFieldMap::Instance());
  reader.Execute();
}

void TZTLTagOpus::WriteCommentBlock(TStream* Stream) {
  TZTLTagVorbisCommentsWriter writer(this, Stream, TZTLTagOpusFieldMap::Instance());
  writer.Execute();
}

// The base map must be filled before the two names can be taken out. Finish looks both names up
// among the custom fields.
void TZTLTagOpusFieldMap::Populate() {
  TZTLTagVorbisCommentsFieldMap::Populate();
  Remove("replaygain_album_gain");
  Remove("replaygain_track_gain");
}

const TZTLTagFieldMap* TZTLTagOpusFieldMap::Instance() {
  static const std::unique_ptr<TZTLTagOpusFieldMap> map = [] {
    RegisterTagProperties();
    return TZTLTagFieldMap::CreatePopulated<TZTLTagOpusFieldMap>(TZTLTag::StaticClass());
  }();
  return map.get();
}

// ---- track -----------------------------------------------------------------------------------------

Single TZTLOpusTrack::R128ToDecibels(Integer Value) {
  // The clamp matters for sums of two gains: 30000 + 10000 counts as 32767. A value of -1280 gives
  // -5 + 5 = 0 dB.
  return static_cast<Single>(ToSmallInt(Value) / 256.0 + 5);
}

// Inverse of R128ToDecibels: -6.5 dB gives -11.5 * 256 = -2944. Clamping before the conversion
// keeps extreme gains within 16 bits.
Integer TZTLOpusTrack::DecibelsToR128(Double Decibels) {
  const Double v = std::clamp((Decibels - 5) * 256, -32768.0, 32767.0);
  return static_cast<Integer>(std::nearbyint(v));  // halves to even
}

TZBLFileInfo* TZTLOpusTrack::CreateFileInfo() { return Create<TZTLTagOpus>(); }

void TZTLOpusTrack::Reset() {
  TZBLOggTrack::Reset();
  FOutputGain = 0;
  FPreSkip = 0;
  FHead = FTags = FAudio = TZTLOpusPageLocation();
}

bool TZTLOpusTrack::ReadHeader(TZBLOggStream& Ogg) {
  if (!Ogg.ReadPage(true, true)) return false;
  const TZBLOggPage& page = Ogg.GetPage();
  // The fields read lie within the 19 bytes every identification header has.
  if (!(page.GetHeaderType() & OggPageFirst) || page.GetDataSize() < HeadMinSize || !BeginsWith(page, HeadSignature))
    return false;
  const Byte* d = page.GetData();
  FFirstPagePosition = page.GetPosition();
  FHead.Locate(page);
  FChannels = d[9];
  FPreSkip = d[10] | d[11] << 8;
  // The cast restores the sign: bytes 00 FB form 0xFB00, which is -1280.
  FOutputGain = static_cast<SmallInt>(d[GainOffset] | d[GainOffset + 1] << 8);
  // Opus granule positions count 48 kHz samples whatever input rate the header names, so that rate
  // is not read.
  FSampleRate = SampleRate;
  return true;
}

// Continued pages after the tags page still carry the comment packet. The first page that starts
// afresh is taken as audio, and returning false makes LoadTrack call Finish.
bool TZTLOpusTrack::ProcessPage(TZBLOggStream& Ogg) {
  const TZBLOggPage& page = Ogg.GetPage();
  if (!FTags.Known()) {
    if (BeginsWith(page, TagsSignature)) FTags.Locate(page);
    return true;
  }
  if (page.GetHeaderType() & OggPageContinued) return true;
  FAudio.Locate(page);
  return false;
}

Int64 TZTLOpusTrack::GetAudioSize() { return FEndPosition - FAudio.PagePosition; }

void TZTLOpusTrack::Finish(TZBLOggStream& Ogg) {
  std::unique_ptr<TMemoryStream> packet = Ogg.ReadPacketData(FTags.PagePosition, FAudio.PagePosition);
  packet->SetPosition(static_cast<Int64>(TagsSignature.size()));
  auto* tag = static_cast<TZTLTagOpus*>(GetFileInfo());
  tag->ReadCommentBlock(packet.get());

  AnsiString value;
  // A nonzero output gain is taken as the album gain, and the track gain is added on top of it.
  // With an output gain of -512 and a track comment of "-256", album is 3 dB and track is -768 /
  // 256 + 5 = 2 dB.
  if (FOutputGain != 0) {
    tag->SetAlbumGainAsSingle(R128ToDecibels(FOutputGain));
    if (FindCustom(tag, "R128_TRACK_GAIN", value)) tag->SetTrackGainAsSingle(R128ToDecibels(FOutputGain + R128Of(value)));
  } else {
    // R128 values win over ReplayGain texts.
    if (FindCustom(tag, "replaygain_album_gain", value))
      tag->SetAlbumGainAsSingle(static_cast<Single>(TZBLStreamInfoUtils::TextToFloat(UTF8ToString(value))));
    if (FindCustom(tag, "replaygain_track_gain", value))
      tag->SetTrackGainAsSingle(static_cast<Single>(TZBLStreamInfoUtils::TextToFloat(UTF8ToString(value))));
    if (FindCustom(tag, "R128_ALBUM_GAIN", value)) tag->SetAlbumGainAsSingle(R128ToDecibels(R128Of(value)));
    if (FindCustom(tag, "R128_TRACK_GAIN", value)) tag->SetTrackGainAsSingle(R128ToDecibels(R128Of(value)));
  }
  // The pre-skip samples are decoded but never played.
  FGranulePosition = FGranulePosition > FPreSkip ? FGranulePosition - FPreSkip : 0;
  // Must follow the pre-skip correction, since it derives the duration: granule 480312 less a
  // pre-skip of 312 leaves 480000 samples, or 10 seconds.
  TZBLOggTrack::Finish(Ogg);
}

void TZTLOpusTrack::StoreGainsAsR128(TZBLFileInfo* Info) {
  FOutputGain = 0;
  TZBLFileInfoCustomFields* fields = Info->GetCustomFields();
  // Loops until no field of the name is left, so duplicates go as well.
  for (const char* name : {"R128_ALBUM_GAIN", "R128_TRACK_GAIN"})
    while (fields->IndexOf(name) >= 0) fields->Remove(name);
  // Testing the text tells a missing gain from one of 0 dB, which is stored as "-1280".
  if (!Info->GetValue(fitAlbumGain).empty())
    fields->Add("R128_ALBUM_GAIN", std::to_string(DecibelsToR128(Info->GetAlbumGainAsSingle())));
  if (!Info->GetValue(fitTrackGain).empty())
    fields->Add("R128_TRACK_GAIN", std::to_string(DecibelsToR128(Info->GetTrackGainAsSingle())));
}

void TZTLOpusTrack::SaveChangesToHeader(TStream* Stream) {
  TZBLOggStream ogg(Stream);
  Stream->SetPosition(FHead.PagePosition);
  if (!ogg.ReadPage(false, true) || ogg.GetPage().GetDataSize() < HeadMinSize)
    throw EZBLOggError(u"Synchronization Error at %s.%s", {u"TZTLOpusTrack", u"SaveChangesToHeader.1"});
  TZBLOggPage& page = ogg.GetPage();
  Byte* d = page.GetMutableData();
  if (static_cast<SmallInt>(d[GainOffset] | d[GainOffset + 1] << 8) == FOutputGain) return;
  d[GainOffset] = static_cast<Byte>(FOutputGain);
  // Going through Word keeps the sign bit out of the shift.
  d[GainOffset + 1] = static_cast<Byte>(static_cast<Word>(FOutputGain) >> 8);
  std::unique_ptr<TMemoryStream> bytes = page.BuildPage();
  // The page is overwritten in place, so a different length would damage the page behind it or
  // leave a gap.
  if (bytes->GetSize() != FHead.PageLength)
    throw EZBLOggError(u"Synchronization Error at %s.%s", {u"TZTLOpusTrack", u"SaveChangesToHeader.2"});
  page.WritePage(Stream, FHead.PagePosition);
}

bool TZTLOpusTrack::SaveTags(TStream* Stream, TZTLTagOpus* Info) {
  // The head page stands at 0, so only the later two can be unknown.
  if (!FTags.Known() || !FAudio.Known()) return false;
  // Sets the output gain that SaveChangesToHeader writes, so it has to run first. The head page
  // keeps its length, which leaves the tags and audio positions valid for ReplaceData. Once that
  // has moved the audio, the track must be loaded again before another save.
  StoreGainsAsR128(Info);
  SaveChangesToHeader(Stream);
  std::unique_ptr<TMemoryStream> packet = BuildCommentPacket(Info, TagsSignature);
  TZBLOggStream ogg(Stream);
  ogg.ReplaceData(FTags.PagePosition, FAudio.PagePosition, packet.get());
  return true;
}

// ---- container -------------------------------------------------------------------------------------

bool TZTLTagsContainerOpus::ClassMayHold(const Byte*, Integer Count) { return Count >= 4; }

TZTLTagsContainerOpus::TZTLTagsContainerOpus() { FTag = AddTag<TZTLTagOpus>(); }

bool TZTLTagsContainerOpus::DoLoad(TStream* Stream) {
  TZTLOpusTrack track;
  if (!track.LoadTrack(Stream, 0)) return false;
  FTag->Assign(track.GetFileInfo());
  FStreamInfo = FTag->GetStreamInfo();
  GetChapters()->Assign(track.GetChapters());
  return true;
}

bool TZTLTagsContainerOpus::DoSave(TStream* Stream) {
  TZTLOpusTrack track;
  if (!track.LoadTrack(Stream, 0)) return false;
  // Chapters travel as custom fields, so they must be in the tag before SaveTags builds the
  // comment packet from it.
  TZBLOggChapters::SaveChapters(FTag, GetChapters());
  return track.SaveTags(Stream, FTag);
}

void detail::ZTLOpusInitialization() { GetTagsManager()->Register(TZTLTagsContainerOpus::StaticClass()); }
