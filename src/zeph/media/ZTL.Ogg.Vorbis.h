#pragma once
// Ogg Vorbis files: the three Vorbis header packets found on the pages of the file's first
// logical stream, the comments read from and written into the comment packet.

#include "zeph/media/ZTL.Core.h"
#include "zeph/media/ZTL.Ogg.Pages.h"
#include "zeph/media/ZEPH.Media.Forward.h"

// Where a header packet stands: its page, and the packet's position within it.
struct TZTLOggPacketLocation : TZTLOggPageLocation {
  Int64 PacketPosition = 0;
};

class TZTLOggVorbisTrack : public TZBLOggTrack {
 public:
  // Writes Info's comments into the file whose headers the track has just loaded; false when
  // the pages needed cannot be read (nothing is written then).
  bool SaveTags(TStream* Stream, TZTLTagVorbisComments* Info);
  const TZTLOggPacketLocation& GetCommentLocation() const { return FComment; }
  const TZTLOggPacketLocation& GetSetupLocation() const { return FSetup; }

 protected:
  bool ProcessPage(TZBLOggStream& Ogg) override;
  TZBLFileInfo* CreateFileInfo() override;
  Int64 GetAudioSize() override;
  bool ReadHeader(TZBLOggStream& Ogg) override;
  void Finish(TZBLOggStream& Ogg) override;
  void Reset() override;

 private:
  TZTLOggPacketLocation FIdentification, FComment, FSetup;
};

class TZTLTagsContainerOggVorbis : public TZTLTagsContainer {
  ZCL_CLASS(TZTLTagsContainerOggVorbis, TZTLTagsContainer)
 public:
  TZTLTagsContainerOggVorbis();
  static TZTLTagsContainerCapabilities ClassCapabilities() { return {tccProbeByContent, tccWritable}; }
  static String ClassSupportedExts() { return u"*.ogg;*.oga;"; }
  static Cardinal ClassFeatures() { return 31; }
  // At least a page's capture pattern.
  static bool ClassMayHold(const Byte* Head, Integer Count);
  TZTLTagVorbisComments* GetTag() const { return FTag; }

 protected:
  bool DoLoad(TStream* Stream) override;
  bool DoSave(TStream* Stream) override;

 private:
  TZTLTagVorbisComments* FTag;
};

namespace detail {
// Registers the container with the tags manager.
void ZTLOggVorbisInitialization();
}  // namespace detail
