#include "zeph/media/ZTL.FileFormats.Common.h"

#include <algorithm>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zeph/media/ZTL.Tags.APEv2.h"
#include "zeph/media/ZTL.Tags.ID3v1.h"
#include "zeph/media/ZTL.Tags.ID3v2.h"

namespace {

// The end of a file read at once for its tags: an APEv2 tag of text items, the Lyrics3 block and
// ID3v1 fit; a larger tag is read as before.
constexpr Int64 EndTagsWindow = 8192;

}  // namespace

TZTLTagsContainerCommon::TZTLTagsContainerCommon() {
  FID3v1 = AddTag<TZTLTagID3v1>();
  FID3v2 = AddTag<TZTLTagID3v2>();
  FAPEv2 = AddTag<TZTLTagAPEv2>();
}

bool TZTLTagsContainerCommon::DoLoad(TStream* Stream) {
  // The head first: a buffered file stream holds it from opening, and the tags at the end are
  // then read with the rest of the file instead of reading its head twice.
  TZTLTagID3v2::Load(FID3v2, Stream, 0);
  // The tags at the end are read backwards in small pieces (the APEv2 footer and items, the
  // Lyrics3 trailer, ID3v1), each a seek and a read of its own: with the end of the file in the
  // buffer one read serves them.
  if (dynamic_cast<TZCLBufferedStream*>(Stream) != nullptr) {
    Byte first;
    Stream->SetPosition(std::max<Int64>(0, Stream->GetSize() - EndTagsWindow));
    Stream->Read(&first, 1);
  }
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
