/*
 * Loads and saves the comments and chapters of Ogg Vorbis files. The track finds the
 * identification, comment and setup packets while the base class feeds it pages, and Finish parses
 * the comment packet once the setup packet is located. Packets can share a page, so both page and
 * packet positions are recorded. SaveTags uses them to write a new comment packet and, where
 * needed, to carry along the setup data from a shared page.
 */
#include "zeph/media/ZTL.Ogg.Vorbis.h"

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZTL.Ogg.Chapters.h"
#include "zeph/media/ZTL.Tags.VorbisComments.h"

namespace {

// Each header packet opens with a type byte, 1, 3 or 5, followed by "vorbis".
const std::string_view IdentificationSignature("\x01vorbis", 7);
const std::string_view CommentSignature("\x03vorbis", 7);
const std::string_view SetupSignature("\x05vorbis", 7);
constexpr Integer SignatureSize = 7;

void Locate(TZTLOggPacketLocation& Location, const TZBLOggPage& Page, Integer Offset) {
  Location.Locate(Page);
  Location.PacketPosition = Page.GetDataStart() + Offset;
}

}  // namespace

TZBLFileInfo* TZTLOggVorbisTrack::CreateFileInfo() { return Create<TZTLTagVorbisComments>(); }

void TZTLOggVorbisTrack::Reset() {
  TZBLOggTrack::Reset();
  FIdentification = FComment = FSetup = TZTLOggPacketLocation();
}

// There is no resync, so the page must begin exactly at the stream's position.
bool TZTLOggVorbisTrack::ReadHeader(TZBLOggStream& Ogg) {
  if (!Ogg.ReadPage(false, true)) return false;
  const TZBLOggPage& page = Ogg.GetPage();
  // The fields read lie within the first 16 bytes of the packet.
  if (!(page.GetHeaderType() & OggPageFirst) || page.GetDataSize() < 16 ||
      std::string_view(reinterpret_cast<const char*>(page.GetData()), SignatureSize) != IdentificationSignature)
    return false;
  FFirstPagePosition = page.GetPosition();
  FChannels = page.GetData()[11];
  // The rate is little-endian: bytes 44 AC 00 00 give 44100.
  FSampleRate = TZBLOggPage::LE32(page.GetData() + 12);
  Locate(FIdentification, page, 0);
  return true;
}

bool TZTLOggVorbisTrack::ProcessPage(TZBLOggStream& Ogg) {
  const TZBLOggPage& page = Ogg.GetPage();
  Integer from = 0, at = 0;
  if (!FComment.Known()) {
    if (zcFindAnsiString(CommentSignature, page.GetData(), page.GetDataSize(), 0, at)) {
      Locate(FComment, page, at);
      // When both packets are on one page, the setup search starts behind the comment signature.
      // On a later page it starts at 0.
      from = at + SignatureSize;
    }
  }
  if (FComment.Known() && !FSetup.Known() &&
      zcFindAnsiString(SetupSignature, page.GetData(), page.GetDataSize(), from, at)) {
    Locate(FSetup, page, at);
    return false;
  }
  return true;
}

// Counts from the start of the setup packet, so that packet's bytes are included.
Int64 TZTLOggVorbisTrack::GetAudioSize() { return FEndPosition - FSetup.PacketPosition; }

void TZTLOggVorbisTrack::Finish(TZBLOggStream& Ogg) {
  // Ending at the setup packet rather than its page keeps setup bytes out of the comment data when
  // they share a page.
  std::unique_ptr<TMemoryStream> packet = Ogg.ReadPacketData(FComment.PagePosition, FSetup.PacketPosition);
  // The comment packet may start inside its page's body.
  packet->SetPosition(FComment.PacketPosition - FComment.DataStart + SignatureSize);
  // The cast holds because CreateFileInfo makes this type.
  auto* tag = static_cast<TZTLTagVorbisComments*>(GetFileInfo());
  tag->ReadCommentBlock(packet.get());
  TZBLOggTrack::Finish(Ogg);
}

bool TZTLOggVorbisTrack::SaveTags(TStream* Stream, TZTLTagVorbisComments* Info) {
  if (!FComment.Known() || !FSetup.Known()) return false;
  TZBLOggStream ogg(Stream);
  Int64 finish = FSetup.PagePosition;
  std::unique_ptr<TMemoryStream> second;
  bool secondEnds = false;
  // The setup packet starts behind other data on its page, so that page has to be replaced as well
  // and its setup part is saved first. If the packet opens its page, the range simply ends before
  // it.
  if (FSetup.PacketPosition > FSetup.DataStart) {
    Stream->SetPosition(FSetup.PagePosition);
    if (!ogg.ReadPage(true, true)) return false;
    const TZBLOggPage& page = ogg.GetPage();
    const Int64 offset = FSetup.PacketPosition - page.GetDataStart();
    if (offset < 0 || offset > page.GetDataSize()) return false;
    second = std::make_unique<TMemoryStream>();
    // With an offset of 3800 in a body of 4500 bytes, the last 700 are carried over.
    second->WriteBuffer(page.GetData() + offset, page.GetDataSize() - offset);
    // The setup packet keeps ending on its page when it did, whatever its length.
    secondEnds = page.EndsPacket();
    // The next page of the same logical stream ends the range.
    Stream->SetPosition(page.GetPageEnd());
    bool found = false;
    // Pages of other streams passed here fall inside the range, and ReplaceData preserves them.
    while (ogg.ReadPage(true, false)) {
      if (ogg.GetPage().GetSerialNumber() == FSerial) {
        found = true;
        break;
      }
    }
    // Like the earlier failures, this returns before anything has been written.
    if (!found) return false;
    finish = ogg.GetPage().GetPosition();
  }
  std::unique_ptr<TMemoryStream> packet = BuildCommentPacket(Info, CommentSignature);
  // The second stream is null when the setup packet opens its own page, and ReplaceData then
  // writes the comment packet alone.
  ogg.ReplaceData(FComment.PagePosition, finish, packet.get(), second.get(), secondEnds);
  return true;
}

// ---- container -------------------------------------------------------------------------------------

bool TZTLTagsContainerOggVorbis::ClassMayHold(const Byte*, Integer Count) { return Count >= 4; }

TZTLTagsContainerOggVorbis::TZTLTagsContainerOggVorbis() { FTag = AddTag<TZTLTagVorbisComments>(); }

bool TZTLTagsContainerOggVorbis::DoLoad(TStream* Stream) {
  TZTLOggVorbisTrack track;
  if (!track.LoadTrack(Stream, Stream->GetPosition())) return false;
  FTag->Assign(track.GetFileInfo());
  FStreamInfo = FTag->GetStreamInfo();
  GetChapters()->Assign(track.GetChapters());
  return true;
}

bool TZTLTagsContainerOggVorbis::DoSave(TStream* Stream) {
  // Puts the chapters into the tag's custom fields before SaveTags turns the tag into a packet.
  // The fresh track serves only to locate the pages, and its own record is not written.
  TZBLOggChapters::SaveChapters(FTag, GetChapters());
  TZTLOggVorbisTrack track;
  return track.LoadTrack(Stream, Stream->GetPosition()) && track.SaveTags(Stream, FTag);
}

void detail::ZTLOggVorbisInitialization() { GetTagsManager()->Register(TZTLTagsContainerOggVorbis::StaticClass()); }
