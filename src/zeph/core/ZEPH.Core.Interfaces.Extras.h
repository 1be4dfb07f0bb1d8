#pragma once
// Plugin interfaces of the extra information about a media file: lyrics objects, the lyrics
// service and its providers, the album-art receiver and catalogue, and waveform providers.

#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"

struct IZEPHFileInfo;

// Property identifiers of IZEPHLyrics.
constexpr Integer ZEPH_LYRICS_TEXT = 1;  // the whole text; set: read as LRC
constexpr Integer ZEPH_LYRICS_TYPE = 2;  // read only: 1 plain, 2 timed
constexpr Integer ZEPH_LYRICS_LYRICIST = 3;
constexpr Integer ZEPH_LYRICS_OFFSET = 4;
constexpr Integer ZEPH_LYRICS_ALBUM = 5;
constexpr Integer ZEPH_LYRICS_TITLE = 6;
constexpr Integer ZEPH_LYRICS_CREATOR = 7;
constexpr Integer ZEPH_LYRICS_CREATOR_APP = 8;
constexpr Integer ZEPH_LYRICS_CREATOR_APP_VERSION = 9;

// Format codes of IZEPHLyrics.
constexpr Integer ZEPH_LYRICS_FORMAT_TEXT = 0;
constexpr Integer ZEPH_LYRICS_FORMAT_LRC = 1;
constexpr Integer ZEPH_LYRICS_FORMAT_SRT = 2;

// Timed lyrics: parts with a start and a finish in milliseconds (a negative finish is open).
struct IZEPHLyrics : virtual IZEPHPropertyList {
  RTL_INTERFACE(IZEPHLyrics, IZEPHPropertyList, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0C01}")
  virtual HRESULT Assign(IZEPHLyrics* Source) = 0;
  virtual HRESULT Clone(IPtr<IZEPHLyrics>& Lyrics) = 0;
  virtual HRESULT Add(IZEPHString* Text, Integer Start, Integer Finish) = 0;
  virtual HRESULT Delete(Integer Index) = 0;
  // E_FAIL when no part contains Time.
  virtual HRESULT Find(Integer Time, Integer& Index, IPtr<IZEPHString>& Text) = 0;
  virtual HRESULT GetPart(Integer Index, Integer& Start, Integer& Finish, IPtr<IZEPHString>& Text) = 0;
  virtual HRESULT GetCount(Integer& Count) = 0;
  virtual HRESULT LoadFromFile(IZEPHString* FileName) = 0;
  virtual HRESULT LoadFromStream(IZEPHStream* Stream, Integer Format) = 0;
  virtual HRESULT LoadFromString(IZEPHString* Text, Integer Format) = 0;
  virtual HRESULT SaveToFile(IZEPHString* FileName) = 0;
  virtual HRESULT SaveToStream(IZEPHStream* Stream, Integer Format) = 0;
  virtual HRESULT SaveToString(IPtr<IZEPHString>& Text, Integer Format) = 0;
};

// Categories of lyrics providers.
constexpr Integer ZEPH_LYRICS_PROVIDER_FILES = 1;
constexpr Integer ZEPH_LYRICS_PROVIDER_INTERNET = 2;

// A source of lyrics, asked on a worker thread (possibly by several requests at once). Owner
// tells whether the request was cancelled.
struct IZEPHExtensionLyricsProvider : virtual IInterface {
  RTL_INTERFACE(IZEPHExtensionLyricsProvider, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0C02}")
  // A success code when it filled Lyrics.
  virtual HRESULT Get(IZEPHTaskOwner* Owner, IZEPHFileInfo* FileInfo, Integer Flags, IZEPHLyrics* Lyrics) = 0;
  virtual Integer GetCategory() = 0;
};

// Called once per request: Lyrics is nil when nothing was found.
using TZEPHLyricsCallback = void (*)(IZEPHLyrics* Lyrics, void* UserData);

// Flags bit 0 of CancelLyrics: wait for a running look-up.
constexpr Integer ZEPH_LYRICS_CANCEL_WAIT = 1;

struct IZEPHServiceLyrics : virtual IInterface {
  RTL_INTERFACE(IZEPHServiceLyrics, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0C03}")
  // TaskID is 0 when the service is shutting down (no callback then).
  virtual HRESULT GetLyrics(IZEPHFileInfo* FileInfo, Integer Flags, TZEPHLyricsCallback Callback, void* UserData,
                            TZEPHTaskHandle& TaskID) = 0;
  virtual HRESULT CancelLyrics(TZEPHTaskHandle TaskID, Integer Flags) = 0;
};

// The result of an album-art request, exactly once: both nil when nothing was found.
struct IZEPHAlbumArtReceiver : virtual IInterface {
  RTL_INTERFACE(IZEPHAlbumArtReceiver, IInterface, "{1B7FCF8C-B72F-4785-95CB-0DCBBBE6CC70}")
  virtual void Receive(IZEPHImage* Image, IZEPHImageContainer* ImageContainer) = 0;
};

// A catalogue of album art that an album-art search implementation consults. Its operations
// belong to that implementation; the program only keeps the list.
struct IZEPHAlbumArtCatalog : virtual IInterface {
  RTL_INTERFACE(IZEPHAlbumArtCatalog, IInterface, "{3B97BEBD-15A2-4D1E-95F8-1DD53F0729A7}")
};

// Calculates the waveform of a file into Buffer, Count pairs of unsigned 16-bit values; Owner
// tells whether the calculation was cancelled.
struct IZEPHExtensionWaveformProvider : virtual IInterface {
  RTL_INTERFACE(IZEPHExtensionWaveformProvider, IInterface, "{7E2A1C40-5D11-4B8E-9F60-1A2B3C4D0C04}")
  virtual HRESULT Calculate(IZEPHString* FileName, IZEPHTaskOwner* Owner, Word* Buffer, Integer Count) = 0;
};

// The core service waveform providers register with; no operations of its own.
struct IZEPHServiceWaveform : virtual IInterface {
  RTL_INTERFACE(IZEPHServiceWaveform, IInterface, "{4B0E7F52-3A91-4C6D-8E27-9D15C3A6F0B8}")
};
