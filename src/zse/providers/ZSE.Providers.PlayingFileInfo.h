/*
 * Declares a provider that hands out a macro formatter through GetFormatter and holds the state
 * the macros draw on: the chapter title, the templates, and the lyrics and waveform helpers. The
 * formatter points back at its provider through a raw pointer that may be null. Track changes and
 * core messages come in through the overrides, and readers fetch the results through the const
 * getters.
 */
#pragma once
// The playing-file provider ("prvPlayingFileInfo"): the file-information provider of the track
// being played, with the macros only the playing track has, the chapter at the playing position,
// the running lines' text, live lyrics and the waveform.

#include "zse/providers/ZSE.Providers.LiveLyrics.h"
#include "zse/providers/ZSE.Providers.Waveform.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"
#include "zse/providers/ZSE.Providers.Forward.h"

// Without a provider the macros answer placeholders, for previews of templates.
class TZSEProviderPlayingFileInfoFormatter : public TZEPHFileInfoFormatStringFactory {
  ZCL_CLASS(TZSEProviderPlayingFileInfoFormatter, TZEPHFileInfoFormatStringFactory)
 public:
  // AProvider is stored as given and this class declares no destructor to free it, so a provider
  // passed in has to outlive the macro calls made through the formatter. Null is a valid argument.
  explicit TZSEProviderPlayingFileInfoFormatter(TZSEProviderPlayingFileInfo* AProvider) : FProvider(AProvider) {}
  void RegisterFunctions() override;

 private:
  void MacroChapter(String& Value, TZCLExpressionContext Context);
  void MacroPlaylist(String& Value, TZCLExpressionContext Context);
  void MacroStationName(String& Value, TZCLExpressionContext Context);
  void MacroTimeCode(String& Value, TZCLExpressionContext Context);
  // Each Index yields its own member function with the same signature as the other macros, so the
  // slot number does not have to travel in Context.
  template <Integer Index>
  void MacroUserTemplate(String& Value, TZCLExpressionContext Context);
  String PlayingText(TZCLExpressionContext Context, Integer Index);
  TZSEProviderPlayingFileInfo* FProvider;
};

class TZSEProviderPlayingFileInfo : public TZSEProviderFileInfo {
  ZCL_CLASS(TZSEProviderPlayingFileInfo, TZSEProviderFileInfo)
 public:
  // Sizes FUserTemplates, so the valid template indices run from 0 to 4.
  static constexpr Integer UserTemplateCount = 5;

  explicit TZSEProviderPlayingFileInfo(TComponent* AOwner);
  ~TZSEProviderPlayingFileInfo() override;
  void BeforeDestruction() override;

  TZCLCustomExpressionFactory* GetFormatter() override { return FFormatter; }
  void AlbumArtChanged() override;
  void InfoChanged() override;
  void MarkChanged() override;
  void TextChanged() override;
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  void LoadFileInfo(const TZBLCustomFileInfo* Record) override;

  const String& GetChapter() const { return FChapter; }
  void SetChapter(const String& Title);
  String GetDisplayTemplate() const;
  void UpdateRunningLine();
  // Index is not checked: the array is read directly, so a caller must stay within 0 and
  // UserTemplateCount - 1. The result refers to the provider's own string and must not be kept
  // beyond the provider's life.
  const String& GetUserTemplate(Integer Index) const { return FUserTemplates[Index]; }
  Cardinal GetReloadAlbumArtMessage() const { return FReloadAlbumArtMessage; }
  Cardinal GetUpdateChapterMessage() const { return FUpdateChapterMessage; }
  TZSEProviderPlayingFileInfoFormatter* GetPreviewFormatter() const { return FPreviewFormatter; }
  TZSEProviderPlayingFileInfoLyricsController* GetLyricsController() const { return FLyricsController; }
  TZSEProviderPlayingFileInfoWaveform* GetWaveform() const { return FWaveform; }

 private:
  void ChapterChanged();
  String FChapter;
  TZSEProviderPlayingFileInfoFormatter* FFormatter = nullptr;
  TZSEProviderPlayingFileInfoFormatter* FPreviewFormatter = nullptr;
  TZSEProviderPlayingFileInfoLyricsController* FLyricsController = nullptr;
  Cardinal FReloadAlbumArtMessage = 0;
  Cardinal FUpdateChapterMessage = 0;
  String FLocalTemplate;
  String FURLTemplate;
  String FUserTemplates[UserTemplateCount];
  TZSEProviderPlayingFileInfoWaveform* FWaveform = nullptr;
};

// The instance the unit made; null outside the unit's life.
TZSEProviderPlayingFileInfo* PlayingFileInfo();

void ProvidersPlayingFileInfoInitialization();
void ProvidersPlayingFileInfoFinalization();
