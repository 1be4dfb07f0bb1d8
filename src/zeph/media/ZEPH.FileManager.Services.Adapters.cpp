/*
 * Presents a file-information record to plugins as a property list addressed by integer
 * identifiers. A get or set first looks the identifier up in a shared table of published property
 * names and goes through the type information; what is not in the table falls to a switch over
 * stream values, file name and size, and data held by the file manager. Objects are served on top
 * of that: identifier 2 is the album art, and other values are read as variants and handed out as
 * strings. Statistics are fetched once and cached, so whatever changes the file name must drop the
 * cache. The functions at the end fill name masks and run the retrieval pipeline on the record
 * behind a plugin's object.
 */
#include "zeph/media/ZEPH.FileManager.Services.Adapters.h"

#include <cmath>
#include <unordered_map>

#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.Classes.ByteBuffer.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/core/ZEPH.Core.Objects.h"

namespace {
// Identifiers that are published properties of the record.
const std::unordered_map<Integer, const char16_t*>& MappedProperties() {
  // Built once, on the first call. Both variant accessors search it before their switch, so an
  // identifier added here hides a case of the same number there.
  static const std::unordered_map<Integer, const char16_t*> map = {
      {1, u"Album"},
      {3, u"AlbumArtist"},
      {4, u"AlbumGainAsSingle"},
      {5, u"AlbumPeakAsSingle"},
      {6, u"Artist"},
      {8, u"BPM"},
      {10, u"Comment"},
      {11, u"Composer"},
      {12, u"Copyright"},
      {13, u"CueSheet"},
      {14, u"Date"},
      {15, u"DiskNumber"},
      {16, u"DiskTotal"},
      {20, u"Genre"},
      {21, u"Lyrics"},
      {23, u"Publisher"},
      {25, u"Title"},
      {26, u"TrackGainAsSingle"},
      {27, u"TrackNumber"},
      {28, u"TrackPeakAsSingle"},
      {29, u"TrackTotal"},
      {30, u"Link"},
      {33, u"Conductor"},
      {34, u"Mood"},
      {35, u"Catalog"},
      {36, u"ISRC"},
      {37, u"Lyricist"},
      {38, u"EncodedBy"},
      {39, u"Rating"},
      {46, u"Key"},
  };
  return map;
}
}  // namespace

// The record is a full TZBLFileInfo owned by the adapter, so album art is available. Clone relies
// on this.
TZEPHFileInfoAdapter::TZEPHFileInfoAdapter() : TZEPHFileInfoAdapter(Create<TZBLFileInfo>(), true) {}

// AOwnsRecord decides for both objects: ARecord and AAccompanying are freed together or both left
// to their owner.
TZEPHFileInfoAdapter::TZEPHFileInfoAdapter(TZBLCustomFileInfo* ARecord, bool AOwnsRecord, TObject* AAccompanying,
                                           Integer AIndex, Integer ATotal)
    : FRecord(ARecord), FOwnsRecord(AOwnsRecord), FAccompanying(AAccompanying), FIndex(AIndex), FTotal(ATotal) {}

// A borrowed record, such as a tag that belongs to its container, must outlive the adapter, which
// leaves it alone here.
TZEPHFileInfoAdapter::~TZEPHFileInfoAdapter() {
  if (!FOwnsRecord) return;
  Free(FRecord);
  Free(FAccompanying);
}

// The cached statistics were fetched for the record as it was before, so they are dropped with its
// values.
HRESULT TZEPHFileInfoAdapter::DoReset() {
  FRecord->Clear();
  FStatisticsRead = false;
  return S_OK;
}

// Copies the values of the record behind Source. Index, total and the accompanying object of this
// adapter stay as they are.
HRESULT TZEPHFileInfoAdapter::Assign(IZEPHFileInfo* Source) {
  try {
    IPtr<IZEPHFileInfoInternal> source;
    if (!Supports(Source, source)) return E_INVALIDARG;
    FRecord->Assign(source->GetRecord());
    FStatisticsRead = false;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TZEPHFileInfoAdapter::Clone(IPtr<IZEPHFileInfo>& Result) {
  Result = nullptr;
  try {
    auto* adapter = Create<TZEPHFileInfoAdapter>();
    // The reference is taken before the copying, so that the new adapter is released if Assign
    // raises.
    IPtr<IZEPHFileInfo> clone(static_cast<IZEPHFileInfo*>(adapter));
    adapter->FRecord->Assign(FRecord);
    Result = clone;
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Gives the statistics of the current file name, or nullptr when the file manager has none. The
// flag is set before the lookup, so a negative answer is cached as well and not asked for again
// until Assign, a reset or a new file name clears it.
const TZEPHFileStatistics* TZEPHFileInfoAdapter::Statistics() {
  if (!FStatisticsRead) {
    FStatisticsRead = true;
    FStatistics = TZEPHFileStatistics();
    FStatisticsPresent = GetFileManager()->GetFileStatistics(FRecord->GetFileName(), FStatistics);
  }
  return FStatisticsPresent ? &FStatistics : nullptr;
}

// Result is written only on failure, so the caller has to pass it in as a success code.
void TZEPHFileInfoAdapter::DoGetValueAsVariant(Integer PropertyID, Variant& Value, HRESULT& Result) {
  const auto mapped = MappedProperties().find(PropertyID);
  if (mapped != MappedProperties().end()) {
    Value = GetPropValue(FRecord, mapped->second, false);
    return;
  }
  const TZBLStreamInfo& s = FRecord->GetStreamInfo();
  switch (PropertyID) {
    case 7:
      Value = s.Bitrate;
      return;
    case 9:
      Value = TZBLStreamInfoUtils::ChannelCount(s.Channels);
      return;
    case 17:
      // Milliseconds become seconds: 215500 gives 215.5.
      Value = static_cast<Single>(s.Duration / 1000.0);
      return;
    case 18:
      Value = FRecord->GetFileName();
      return;
    case 19:
      Value = FRecord->GetFileSize();
      return;
    case 22:
      // The mark comes from the file manager under the record's file name; the record itself does
      // not supply it.
      Value = static_cast<Double>(FileMarkToFloat(GetFileManager()->GetFileMark(FRecord->GetFileName())));
      return;
    case 24:
      Value = static_cast<Integer>(s.SampleRate);
      return;
    case 31:
      Value = static_cast<Integer>(s.BitDepth);
      return;
    case 32:
      Value = s.Codec;
      return;
    case 45:
      Value = GetFileManager()->GetLibraryText(FRecord->GetFileName());
      return;
    case 40:
    case 41:
    case 42:
    case 43:
    case 44: {
      const TZEPHFileStatistics* statistics = Statistics();
      // Without statistics all five identifiers fail with E_FAIL, which sets them apart from an
      // unknown identifier with E_INVALIDARG.
      if (!statistics) {
        Result = E_FAIL;
        return;
      }
      if (PropertyID == 40) Value = statistics->AddedDate;
      if (PropertyID == 41) Value = statistics->LastPlayDate;
      if (PropertyID == 42) Value = statistics->Mark;
      if (PropertyID == 43) Value = statistics->PlayCount;
      if (PropertyID == 44) Value = statistics->Rating;
      return;
    }
    default:
      Result = E_INVALIDARG;
  }
}

// Mirrors the getter, but 40, 41, 43 and 44 have no case here and end in E_INVALIDARG: these
// statistics can be read, not set.
void TZEPHFileInfoAdapter::DoSetValueAsVariant(Integer PropertyID, const Variant& Value, HRESULT& Result) {
  const auto mapped = MappedProperties().find(PropertyID);
  if (mapped != MappedProperties().end()) {
    SetPropValue(FRecord, mapped->second, Value);
    return;
  }
  TZBLStreamInfo& s = FRecord->GetStreamInfo();
  switch (PropertyID) {
    case 7:
      s.Bitrate = Value.AsInteger();
      return;
    case 9:
      s.Channels = TZBLStreamInfoUtils::MakeChannels(Value.AsInteger());
      return;
    case 17:
      // Rounding keeps a value that was read and written back. 4100 ms is read as the Single 4.1,
      // which is slightly below 4.1; times 1000 it is about 4099.9999, and cutting it off would
      // store 4099.
      s.Duration = static_cast<Cardinal>(std::nearbyint(Value.AsDouble() * 1000));
      return;
    case 18:
      FRecord->SetFileName(Value.AsString());
      // The statistics are looked up by file name, so the cached ones no longer apply.
      FStatisticsRead = false;
      return;
    case 19:
      // The size is kept twice, in the stream values and in the record, and both are set together.
      s.StreamSize = Value.AsInt64();
      FRecord->SetFileSize(Value.AsInt64());
      return;
    case 22:
    case 42:
      // Identifiers 22 and 42 both write the mark through the file manager, whose result code goes
      // back to the plugin.
      Result = GetFileManager()->SetFileMark(FRecord->GetFileName(),
                                             FileMarkFromFloat(static_cast<Single>(Value.AsDouble()), false));
      return;
    case 24:
      s.SampleRate = static_cast<Cardinal>(Value.AsInteger());
      return;
    case 31:
      s.BitDepth = static_cast<SmallInt>(Value.AsInteger());
      return;
    case 32:
      s.Codec = Value.AsString();
      return;
    case 45:
      Result = GetFileManager()->SetLibraryText(FRecord->GetFileName(), Value.AsString());
      return;
    default:
      Result = E_INVALIDARG;
  }
}

IPtr<IInterface> TZEPHFileInfoAdapter::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == 2) {
    // The album art as an image container sharing the record's bytes.
    auto* info = dynamic_cast<TZBLFileInfo*>(FRecord);
    // Only a full record can hold album art; another kind of record gives nullptr, as does a
    // record without a picture.
    if (!info || !info->GetAlbumArt()) return nullptr;
    return IPtr<IInterface>(
        static_cast<IZEPHImageContainer*>(Create<TZEPHImageContainerAdapter>(info->GetAlbumArt().get())));
  }
  if (PropertyID == 0) return inherited::DoGetValueAsObject(PropertyID);
  // Texts as string objects of the program's own, so no core object factory is needed.
  Variant value;
  HRESULT result = S_OK;
  // The variant getter does the work; an identifier it rejects turns into nullptr here, since this
  // method has no result code.
  DoGetValueAsVariant(PropertyID, value, result);
  if (Failed(result)) return nullptr;
  return IPtr<IInterface>(static_cast<IZEPHString*>(Create<TZEPHStringAdapter>(value.AsString())));
}

void TZEPHFileInfoAdapter::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == 2) {
    auto* info = dynamic_cast<TZBLFileInfo*>(FRecord);
    if (!info) {
      Result = E_INVALIDARG;
      return;
    }
    if (!Value) {
      // A null object removes the album art.
      info->SetAlbumArt(nullptr);
      return;
    }
    // An image container gives its data; an image is wrapped into one first.
    IPtr<IInterface> container;
    void* obj = nullptr;
    if (Value->QueryInterface(IIDOf<IZEPHImageContainer>(), &obj) >= 0 && obj) {
      // QueryInterface has already counted a reference, so Adopt takes it over without adding
      // another.
      container = IPtr<IInterface>::Adopt(static_cast<IZEPHImageContainer*>(obj));
    } else if (obj = nullptr; Value->QueryInterface(IIDOf<IZEPHImage>(), &obj) >= 0 && obj) {
      IPtr<IZEPHImage> image = IPtr<IZEPHImage>::Adopt(static_cast<IZEPHImage*>(obj));
      container = IPtr<IInterface>(static_cast<IZEPHImageContainer*>(Create<TZEPHImageContainerAdapter>(image.get())));
    }
    // The pointer is used again for the next query and must not keep the earlier answer, whose
    // reference is already held by a smart pointer.
    obj = nullptr;
    if (!container || container->QueryInterface(IIDOf<IZCLDataContainer>(), &obj) < 0 || !obj) {
      Result = E_INVALIDARG;
      return;
    }
    info->SetAlbumArt(IPtr<IZCLDataContainer>::Adopt(static_cast<IZCLDataContainer*>(obj)));
    return;
  }
  // Every other value is set from a text: another object is a wrong argument, and the old value stays.
  if (PropertyID != 0 && !Supports<IZEPHString>(Value)) {
    Result = E_INVALIDARG;
    return;
  }
  inherited::DoSetValueAsObject(PropertyID, Value, Result);
}

// With the artist "A;B" and no title, "%artist% - %title%" becomes "A,B - Unknown".
String FormatFileNameMask(const String& Mask, const TZBLCustomFileInfo* Info) {
  const auto value = [](const String& Text) {
    return Text.empty() ? String(u"Unknown") : zcReplaceChar(Text, u';', u',');
  };
  String result = zcStringReplace(Mask, u"%album%", value(Info->GetAlbum()));
  result = zcStringReplace(result, u"%artist%", value(Info->GetArtist()));
  result = zcStringReplace(result, u"%title%", value(Info->GetTitle()));
  // For a name inside a container the container's own file name is used, without folder and
  // extension.
  const String file =
      zcExtractFileNameWithoutExt(zcExtractFileName(TZEPHFileURI::ExtractContainer(Info->GetFileName())));
  return zcStringReplace(result, u"%filename%", value(file));
}

String FormatFileNameMask(const String& Mask, IZEPHFileInfo* Info) {
  IPtr<IZEPHFileInfoInternal> info;
  if (!Supports(Info, info)) return Mask;
  return FormatFileNameMask(Mask, info->GetRecord());
}

// The pipeline writes straight into the record behind Info, so the plugin's object shows the new
// values at once.
HRESULT GetFileInfoForObject(const String& Name, IZEPHFileInfo* Info, Byte Sources) {
  IPtr<IZEPHFileInfoInternal> info;
  if (!Supports(Info, info)) return E_INVALIDARG;
  return GetFileManager()->GetFileInfo(Name, info->GetRecord(), Sources);
}
