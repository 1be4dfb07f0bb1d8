/*
 * Reads, builds and rewrites Ogg pages, and walks one logical stream for the codec tracks. A
 * TZBLOggStream holds a single current page that each read overwrites, so values needed later must
 * be copied before the next read. LoadTrack lets the codec take its headers page by page, then
 * jumps to the last page for the end position and granule, and calls Finish to fill the record.
 * For saving, ReplaceData cuts new packets into pages, renumbers what follows and only then moves
 * the rest of the file.
 */
#include "zeph/media/ZTL.Ogg.Pages.h"

#include <algorithm>
#include <cstring>

#include "rtl/RTL.Streams.h"
#include "zcl/base/ZCL.Hashes.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zeph/media/ZBL.AudioTypes.h"
#include "zeph/media/ZBL.FileInfo.h"
#include "zeph/media/ZTL.Ogg.Chapters.h"

namespace {
// Larger than the biggest possible page, 27 + 255 + 65025 = 65307 bytes, so a search starting
// inside an intact page reaches the next one.
constexpr Int64 ResyncRange = 65535;
constexpr Int64 LastPageRange = 131070;
}  // namespace

// ---- page ------------------------------------------------------------------------------------------

void TZTLOggPageLocation::Locate(const TZBLOggPage& Page) {
  Sequence = Page.GetSequenceNumber();
  PagePosition = Page.GetPosition();
  DataStart = Page.GetDataStart();
  // Counts header, lacing values and body, so it can be compared with the size of a page from
  // BuildPage.
  PageLength = static_cast<Cardinal>(Page.GetPageEnd() - Page.GetPosition());
}

TZBLOggPage::TZBLOggPage() : FData(new Byte[MaxBody]) {}

Int64 TZBLOggPage::GetGranulePosition() const {
  const UInt64 v = static_cast<UInt64>(LE32(FHeader + 6)) | static_cast<UInt64>(LE32(FHeader + 10)) << 32;
  return static_cast<Int64>(v);
}

void TZBLOggPage::SetGranulePosition(Int64 Value) {
  PutLE32(FHeader + 6, static_cast<Cardinal>(static_cast<UInt64>(Value)));
  PutLE32(FHeader + 10, static_cast<Cardinal>(static_cast<UInt64>(Value) >> 32));
}

bool TZBLOggPage::ReadPageHeader(TStream* Stream) {
  FDataSize = 0;
  std::memset(FHeader, 0, sizeof FHeader);
  std::memset(FSegments, 0, sizeof FSegments);
  // Noted before anything is read, because ReadPage resumes its search from here when the header
  // is bad.
  FPosition = Stream->GetPosition();
  if (Stream->Read(FHeader, HeaderSize) != HeaderSize) return false;
  // A lacing table cut short by the end of the file leaves no page.
  const bool whole = Stream->Read(FSegments, FHeader[26]) == FHeader[26];
  for (Integer i = 0; i < FHeader[26]; ++i) FDataSize += FSegments[i];
  return whole && std::memcmp(FHeader, "OggS", 4) == 0;
}

void TZBLOggPage::ReadBody(TStream* Stream) {
  Stream->SetPosition(GetDataStart());
  Stream->ReadBuffer(FData.get(), FDataSize);
}

bool TZBLOggPage::FillPage(TStream* Source, Cardinal Sequence, bool Continued, bool MayTerminate) {
  const Int64 left = Source->GetSize() - Source->GetPosition();
  const Integer n = static_cast<Integer>(std::clamp<Int64>(left, 0, FillSize));
  if (n == 0) return false;
  Source->ReadBuffer(FData.get(), n);
  FDataSize = n;
  Integer count = 0;
  // Each lacing value covers up to 255 bytes: 600 bytes give 255, 255, 90. A full page of 51000
  // bytes needs 200 values, well below the limit.
  for (Integer rest = n; rest > 0; rest -= std::min(rest, 255)) {
    if (count >= 253) throw EZBLOggError(u"OggPage: too much data");
    FSegments[count++] = static_cast<Byte>(std::min(rest, 255));
  }
  // A packet ends only at a value below 255, so 510 bytes (255, 255) need an extra 0 to end here.
  // Without it the next page's data would be joined to this packet.
  if (MayTerminate && Source->GetPosition() >= Source->GetSize() && FSegments[count - 1] == 255) FSegments[count++] = 0;
  std::fill(FSegments + count, FSegments + 255, 0);
  std::memcpy(FHeader, "OggS", 4);
  FHeader[5] = Continued ? OggPageContinued : 0;
  SetSequenceNumber(Sequence);
  FHeader[26] = static_cast<Byte>(count);
  // A page on which no packet ends has no granule position of its own.
  if (!EndsPacket()) SetGranulePosition(-1);
  return true;
}

void TZBLOggPage::UpdateChecksum() {
  // The Ogg checksum is defined over the page with its own checksum field set to zero.
  PutLE32(FHeader + 22, 0);
  TZCLHashState state;
  TZCLHashCRC32::Initialize(state);
  TZCLHashCRC32::Update(state, FHeader, HeaderSize);
  TZCLHashCRC32::Update(state, FSegments, GetSegmentCount());
  TZCLHashCRC32::Update(state, FData.get(), FDataSize);
  PutLE32(FHeader + 22, static_cast<Cardinal>(TZCLHashCRC32::Finalize(state).AsInt64()));
}

std::unique_ptr<TMemoryStream> TZBLOggPage::BuildPage() {
  UpdateChecksum();
  auto page = std::make_unique<TMemoryStream>();
  page->SetSize(HeaderSize + GetSegmentCount() + FDataSize);
  auto* bytes = static_cast<Byte*>(page->GetMemory());
  std::memcpy(bytes, FHeader, HeaderSize);
  std::memcpy(bytes + HeaderSize, FSegments, static_cast<size_t>(GetSegmentCount()));
  if (FDataSize > 0) std::memcpy(bytes + HeaderSize + GetSegmentCount(), FData.get(), static_cast<size_t>(FDataSize));
  return page;
}

void TZBLOggPage::WritePage(TStream* Target, Int64 Position) {
  UpdateChecksum();
  // One write: a file takes the page in one call.
  const Integer size = HeaderSize + GetSegmentCount() + FDataSize;
  // Grows once, straight to the largest page size of 65307 bytes, and then serves later pages
  // without another allocation.
  if (FPageBuffer.size() < static_cast<size_t>(size)) FPageBuffer.resize(static_cast<size_t>(HeaderSize + 255 + MaxBody));
  std::memcpy(FPageBuffer.data(), FHeader, HeaderSize);
  std::memcpy(FPageBuffer.data() + HeaderSize, FSegments, static_cast<size_t>(GetSegmentCount()));
  if (FDataSize > 0)
    std::memcpy(FPageBuffer.data() + HeaderSize + GetSegmentCount(), FData.get(), static_cast<size_t>(FDataSize));
  if (Position >= 0) Target->SetPosition(Position);
  Target->WriteBuffer(FPageBuffer.data(), size);
}

// The checksum also covers the body, so the page must have been read with its data. Otherwise it
// would be computed over bytes of an earlier page.
void TZBLOggPage::WriteHeader(TStream* Target) {
  UpdateChecksum();
  Target->SetPosition(FPosition);
  Target->WriteBuffer(FHeader, HeaderSize);
  Target->SetPosition(GetPageEnd());
}

// ---- stream ----------------------------------------------------------------------------------------

TZBLOggStream::TZBLOggStream(TStream* Stream) : FStream(Stream), FStreamSize(Stream->GetSize()) {}

bool TZBLOggStream::ReadPage(bool Resync, bool ReadData) {
  bool ok = FPage.ReadPageHeader(FStream);
  if (!ok && Resync && FPage.GetPosition() < FStreamSize) {
    // Starts one byte further on, so that a false "OggS" at the failed position is not found
    // again. Only one candidate is tried per call.
    FStream->SetPosition(FPage.GetPosition() + 1);
    AnsiString found;
    const Int64 at = StreamFind(FStream, {AnsiString("OggS")}, found, ResyncRange);
    if (at >= 0 && at <= FPage.GetPosition() + 1 + ResyncRange) {
      FStream->SetPosition(at);
      ok = FPage.ReadPageHeader(FStream);
    }
  }
  if (!ok) return false;
  if (FPage.GetHeaderType() & OggPageFirst) FLastSerial = FPage.GetSerialNumber();
  if (ReadData) FPage.ReadBody(FStream);
  FStream->SetPosition(FPage.GetPageEnd());
  return true;
}

// Returns an empty stream when no page starts at FirstPage. The result is positioned at its end,
// so callers must set the position before reading.
std::unique_ptr<TMemoryStream> TZBLOggStream::ReadPacketData(Int64 FirstPage, Int64 EndPosition) {
  auto data = std::make_unique<TMemoryStream>();
  FStream->SetPosition(FirstPage);
  if (!ReadPage(false, true)) return data;
  const Cardinal serial = FPage.GetSerialNumber();
  for (;;) {
    if (FPage.GetPosition() >= EndPosition) break;
    if (FPage.GetSerialNumber() == serial) {
      // With data starting at 4000, a body of 3000 bytes and an end at 5200, only 1200 bytes are
      // taken.
      const Int64 take = std::clamp<Int64>(EndPosition - FPage.GetDataStart(), 0, FPage.GetDataSize());
      data->WriteBuffer(FPage.GetData(), take);
    }
    if (FPage.GetPageEnd() >= EndPosition || !ReadPage(true, true)) break;
  }
  return data;
}

void TZBLOggStream::SeekToLastPage(Cardinal Serial) {
  const Int64 back = FStream->GetPosition();
  // The last page of the stream's serial number from From on, -1 for none.
  auto scan = [&](Int64 From) {
    Int64 last = -1;
    FStream->SetPosition(From);
    while (ReadPage(true, false)) {
      if (FPage.GetSerialNumber() != Serial) continue;
      last = FPage.GetPosition();
      if (FPage.GetHeaderType() & OggPageLast) break;
    }
    return last;
  };
  // Tries the tail first to avoid walking the whole file: with 1,000,000 bytes the scan starts at
  // 868,930, or at the current position if that is later. Only when the tail has no page of this
  // stream does it scan from the current position.
  Int64 last = scan(std::max<Int64>(back, FStreamSize - LastPageRange));
  if (last < 0) last = scan(back);
  FStream->SetPosition(last >= 0 ? last : back);
  // The scan may have left another page in FPage, so the page found is read again to make it
  // current.
  if (last < 0 || !ReadPage(false, false)) FStream->SetPosition(back);
}

void TZBLOggStream::ReplaceData(Int64 Start, Int64 Finish, TStream* FirstData, TStream* SecondData,
                                bool KeepSecondEnd) {
  // Start has to be the exact beginning of a page, as no resync is done here. Finish must be a
  // page boundary too, since the bytes up to it are replaced.
  FStream->SetPosition(Start);
  if (!ReadPage(false, false))
    throw EZBLOggError(u"Synchronization Error at %s.%s", {u"TZBLOggStream", u"ReplaceData"});
  const Cardinal serial = FPage.GetSerialNumber();
  Cardinal sequence = FPage.GetSequenceNumber();
  const Int64 granule = FPage.GetGranulePosition();

  // Pages of other logical streams inside the range keep their bytes.
  TMemoryStream others;
  while (FPage.GetPageEnd() < Finish && ReadPage(true, false) && FPage.GetPosition() < Finish) {
    if (FPage.GetSerialNumber() != serial)
      StreamCopyRange(&others, FStream, FPage.GetPosition(), FPage.GetPageEnd() - FPage.GetPosition());
    FStream->SetPosition(FPage.GetPageEnd());
  }

  // Re-read the first page so that the new pages take its version, granule and serial number.
  FStream->SetPosition(Start);
  ReadPage(false, false);
  TMemoryStream buffer;
  auto pageOut = [&](TStream* Source, bool Terminate) {
    Source->SetPosition(0);
    for (bool first = true;; first = false) {
      // Set anew for each page because FillPage overwrites it with -1 where no packet ends. A
      // packet of 120000 bytes becomes pages of 51000, 51000 and 18000 bytes, and only the third
      // keeps the granule.
      FPage.SetGranulePosition(granule);
      if (!FPage.FillPage(Source, sequence, !first, Terminate)) break;
      FPage.WritePage(&buffer, -1);
      ++sequence;
    }
  };
  pageOut(FirstData, true);
  if (SecondData) pageOut(SecondData, KeepSecondEnd);
  StreamCopyRange(&buffer, &others, 0, others.GetSize());

  // Renumber the following pages of the edited stream until they already fit.
  FStream->SetPosition(Finish);
  // The bodies are read because WriteHeader needs them for the checksum. If one page numbered 1
  // becomes three, the next page changes from 2 to 4 and the later ones follow. If the page count
  // is unchanged, the first page met already fits and nothing is written.
  while (ReadPage(true, true)) {
    if (FPage.GetSerialNumber() != serial) continue;
    if (FPage.GetSequenceNumber() == sequence) break;
    FPage.SetSequenceNumber(sequence++);
    FPage.WriteHeader(FStream);
    if (FPage.GetHeaderType() & OggPageLast) break;
  }
  buffer.SetPosition(0);
  // Comes last, because the renumbering above works with positions from before the move.
  StreamReplaceRange(FStream, &buffer, Start, Finish - Start);
}

// ---- track -----------------------------------------------------------------------------------------

TZBLOggTrack::TZBLOggTrack() = default;
TZBLOggTrack::~TZBLOggTrack() = default;

TZBLFileInfo* TZBLOggTrack::CreateFileInfo() { return Create<TZBLFileInfo>(); }

TZBLFileInfo* TZBLOggTrack::GetFileInfo() {
  // Created on demand rather than in the constructor, where the virtual call would not reach the
  // codec's CreateFileInfo.
  if (!FFileInfo) FFileInfo.Reset(CreateFileInfo());
  return FFileInfo.Get();
}

TZBLChapters* TZBLOggTrack::GetChapters() {
  if (!FChapters) {
    FChapters.Reset(Create<TZBLChapters>());
    // The chapters are a snapshot of the custom fields, so later field changes do not show until
    // Reset drops the list.
    TZBLOggChapters::LoadChapters(FChapters.Get(), GetFileInfo());
  }
  return FChapters.Get();
}

Int64 TZBLOggTrack::GetAudioSize() { return FEndPosition - FFirstPagePosition; }

void TZBLOggTrack::Reset() {
  FChannels = 0;
  FSampleRate = 0;
  FFirstPagePosition = 0;
  FEndPosition = 0;
  FGranulePosition = 0;
  FChapters.Reset();
}

void TZBLOggTrack::Finish(TZBLOggStream&) {
  TZBLStreamInfo& info = GetFileInfo()->GetStreamInfo();
  info.Channels = TZBLStreamInfoUtils::MakeChannels(FChannels);
  info.SampleRate = FSampleRate;
  info.StreamSize = std::max<Int64>(0, GetAudioSize());
  // The duration is in milliseconds: 144000 samples at 48000 Hz give 3000. The cap keeps the value
  // within 32 bits.
  if (FSampleRate > 0 && FGranulePosition > 0)
    info.Duration = static_cast<Cardinal>(
        std::min<Double>(static_cast<Double>(FGranulePosition) * 1000 / FSampleRate, 4294967295.0));
  TZBLStreamInfoUtils::CalculateBitrate(info);
}

// True means that the first page belonged to the codec, not that all headers were found. Finish
// runs only after ProcessPage has returned false, so without that the stream information stays
// unfilled.
bool TZBLOggTrack::LoadTrack(TStream* Stream, Int64 Position) {
  Reset();
  GetFileInfo();
  Stream->SetPosition(Position);
  TZBLOggStream ogg(Stream);
  if (!ReadHeader(ogg)) return false;
  FSerial = ogg.GetPage().GetSerialNumber();
  while (ogg.ReadPage(true, true)) {
    const TZBLOggPage& page = ogg.GetPage();
    // Pages of other logical streams of a multiplexed file are not this track's.
    if (page.GetSerialNumber() != FSerial) continue;
    FGranulePosition = page.GetGranulePosition();
    FEndPosition = page.GetPageEnd();
    if (!ProcessPage(ogg)) {
      const Int64 back = Stream->GetPosition();
      // Must precede Finish, which needs the final granule and end position and may itself read
      // other pages into the current one.
      ogg.SeekToLastPage(FSerial);
      if (ogg.GetPage().GetSerialNumber() == FSerial) {
        FGranulePosition = ogg.GetPage().GetGranulePosition();
        FEndPosition = ogg.GetPage().GetPageEnd();
      }
      Finish(ogg);
      Stream->SetPosition(back);
      break;
    }
    if (page.GetHeaderType() & OggPageLast) break;
  }
  return true;
}
