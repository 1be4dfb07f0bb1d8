#pragma once
// Live lyrics of a file-information provider: a controller that follows the playback position
// and keeps the current part of the provider's lyrics, and the services "LiveLyrics" (the whole
// text, the current line marked by U+200B) and "LiveLyricsCurrentLine" (that line alone).

#include "zse/providers/ZSE.Providers.FileInfo.h"

// The base of the objects a file-information provider owns for one of its features.
class TZSEProviderPlayingFileInfoCustomPersistent : public TZCLUnknownObject {
  ZCL_CLASS(TZSEProviderPlayingFileInfoCustomPersistent, TZCLUnknownObject)
 public:
  explicit TZSEProviderPlayingFileInfoCustomPersistent(TZSEProviderFileInfo* AOwner) : FOwner(AOwner) {}
  TZSEProviderFileInfo* GetOwner() const { return FOwner; }
  // Announces Name on the owner's binding.
  void Changed(const String& Name);

 protected:
  TZSEProviderFileInfo* FOwner;
};

class TZSEProviderPlayingFileInfoLyricsController : public TZSEProviderPlayingFileInfoCustomPersistent {
  ZCL_CLASS(TZSEProviderPlayingFileInfoLyricsController, TZSEProviderPlayingFileInfoCustomPersistent)
 public:
  using TZSEProviderPlayingFileInfoCustomPersistent::TZSEProviderPlayingFileInfoCustomPersistent;
  Integer GetCurrentIndex() const { return FCurrentIndex; }
  // Clamped to the parts; announces both services when the index changes.
  void SetCurrentIndex(Integer Index);
  void Reset() { SetCurrentIndex(-1); }
  void UpdatePosition(Single Seconds);
  TZBLSubTitles* GetLyrics() const { return FOwner->GetLyrics(); }

 private:
  Integer FCurrentIndex = -1;
};

class TZSEProviderPlayingFileInfoCustomLyricsService : public TZSEBindingProviderCustomService,
                                                       public IZSEBindingServiceDataTextEx,
                                                       public IZSEBindingServiceDataText,
                                                       public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSEProviderPlayingFileInfoCustomLyricsService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataTextEx, IZSEBindingServiceDataText,
                 IZSEBindingServiceAccessibility)
 public:
  explicit TZSEProviderPlayingFileInfoCustomLyricsService(TZSEProviderPlayingFileInfoLyricsController* AOwner)
      : TZSEBindingProviderCustomService(AOwner) {}
  // Template may be empty; "%v" in it stands for a line's text.
  virtual String BuildText(const String& Template) = 0;
  virtual bool IsAvailable() { return Controller()->GetLyrics()->Count() > 0; }

  bool GetAccessible() override { return IsAvailable(); }
  String GetTextValue() override { return GetValue(String()); }
  String GetValue(const String& Template) override { return IsAvailable() ? BuildText(Template) : String(); }

 protected:
  TZSEProviderPlayingFileInfoLyricsController* Controller() const {
    return static_cast<TZSEProviderPlayingFileInfoLyricsController*>(FOwner);
  }
  static String Apply(const String& Template, const String& Text);
};

class TZSEProviderPlayingFileInfoLyrics : public TZSEProviderPlayingFileInfoCustomLyricsService {
  ZCL_CLASS(TZSEProviderPlayingFileInfoLyrics, TZSEProviderPlayingFileInfoCustomLyricsService)
 public:
  using TZSEProviderPlayingFileInfoCustomLyricsService::TZSEProviderPlayingFileInfoCustomLyricsService;
  String BuildText(const String& Template) override;
};

class TZSEProviderPlayingFileInfoLyricsCurrentLine : public TZSEProviderPlayingFileInfoCustomLyricsService {
  ZCL_CLASS(TZSEProviderPlayingFileInfoLyricsCurrentLine, TZSEProviderPlayingFileInfoCustomLyricsService)
 public:
  using TZSEProviderPlayingFileInfoCustomLyricsService::TZSEProviderPlayingFileInfoCustomLyricsService;
  String BuildText(const String& Template) override;
  bool IsAvailable() override;
};
