#include "zeph/media/ZTL.FileFormats.Common.h"

#include "rtl/RTL.Streams.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

TZTLTagsContainerCommon::TZTLTagsContainerCommon() {
  FID3v1 = AddTag<TZTLTagID3v1>();
  FID3v2 = AddTag<TZTLTagID3v2>();
  FAPEv2 = AddTag<TZTLTagAPEv2>();
}

bool TZTLTagsContainerCommon::DoLoad(TStream* Stream) {
  // The head first: a buffered file stream holds it from opening, and the tags at the end are
  // then read with the rest of the file instead of reading its head twice.
  TZTLTagID3v2::Load(FID3v2, Stream, 0);
  TZTLTagAPEv2::Load(FAPEv2, Stream);
  TZTLTagID3v1::Load(FID3v1, Stream);
  Stream->SetPosition(FID3v2->GetSize());
  return LoadStreamInfo(Stream);
}

bool TZTLTagsContainerCommon::DoSave(TStream* Stream) {
  TZTLTagAPEv2::Save(FAPEv2, Stream);
  TZTLTagID3v1::Save(FID3v1, Stream);
  TZTLTagID3v2::Save(FID3v2, Stream, OnProgress, this);
  return true;
}
