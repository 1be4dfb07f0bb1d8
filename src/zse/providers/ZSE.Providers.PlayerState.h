#pragma once
// The player-state provider: the playback state, the playing track's position, duration,
// remaining time and buffering, the track start and finish events, the selected part of the track
// and its bookmarks and chapters as markers. It is a slider over the track position in seconds,
// so a seek bar bound to it seeks the player. The seek actions show a seeking state while used.

#include <vector>

#include "zse/providers/ZSE.Providers.Actions.h"
#include "zse/providers/ZSE.Providers.Slider.h"
#include "zse/engine/ZSE.Schema.h"
#include "zcl/base/ZCL.Base.Forward.h"

class TZSEProviderPlayerStateTrackSelection;

enum TZSOPlaybackState : Byte { opsStop, opsPause, opsPlay };
ZCL_ENUM(TZSOPlaybackState, opsStop, opsPause, opsPlay);

// Markers in ascending order of position (whole seconds).
class TZSEPlayerPositionMarkers : public TObject {
  ZCL_CLASS(TZSEPlayerPositionMarkers, TObject)
 public:
  // Truncated to whole seconds; placed before markers of the same position.
  void Add(Single Position, const String& Name);
  void Clear() { FItems.clear(); }
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  Integer GetPosition(Integer Index) const { return FItems[static_cast<size_t>(Index)].Position; }
  const String& GetName(Integer Index) const { return FItems[static_cast<size_t>(Index)].Name; }
  // The last marker at or before Position; -1 when there is none.
  Integer FindIndex(Single Position) const;

 private:
  struct TItem {
    Integer Position;
    String Name;
  };
  std::vector<TItem> FItems;
};

using TZSEGetBookmarksEvent =
    TDelegate<void(TObject* Sender, TZSEPlayerPositionMarkers* Bookmarks, TZSEPlayerPositionMarkers* Chapters)>;

class TZSEProviderPlayerState : public TZSEProviderSlider {
  ZCL_CLASS(TZSEProviderPlayerState, TZSEProviderSlider)
 public:
  explicit TZSEProviderPlayerState(TComponent* AOwner);
  ~TZSEProviderPlayerState() override;
  // Reads the track and the selection from the player.
  void AfterConstruction() override;
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderPlayerState>& D);

  // The position shown as time remaining (the player setting 4120, which this provider owns).
  bool GetCountdownTime() const { return FCountdownTime; }
  void SetCountdownTime(bool Value);
  TZSOPlaybackState GetState() const { return FState; }
  void SetState(TZSOPlaybackState Value);
  // Seconds of the playing playlist: all entries, and those already played.
  Int64 GetPlaylistDuration() const;
  Int64 GetPlaylistPosition() const;

  // Seconds; -1 until known.
  Single GetDuration() const { return FDuration; }
  Single GetRawPosition() const { return FRawPosition; }
  Integer GetBuffering() const { return FBuffering; }
  Integer GetChapterIndex() const { return FChapterIndex; }
  TZSEPlayerPositionMarkers* GetBookmarks() const { return FBookmarks; }
  TZSEPlayerPositionMarkers* GetChapters() const { return FChapters; }
  // Start and end in seconds.
  void GetSelection(Single& Start, Single& Finish) const {
    Start = FSelectionStart;
    Finish = FSelectionFinish;
  }

  void UpdateTrackInfo(Single Position, Single Buffering, Single Duration);
  // Refills the markers through OnGetBookmarks.
  void UpdateMarkers();
  void UpdateChapter();
  // Sends "prvPlayingFileInfo.UpdateChapter" with the chapter's name when the index changes.
  void SetChapter(Integer Index);
  void ReadSelection();
  void SetSelection(Single Start, Single Finish);

  void AnnounceChanges() override;
  void PositionChanged() override;
  // "1:23 (-1:58) / 3:21": the whole seconds, and with a duration the time left and the duration.
  String FormatValue(Single Value) override;
  String GetCurrentHint() override { return String(); }
  void Refresh() override;
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  TZSEGetBookmarksEvent OnGetBookmarks;

 private:
  bool IsPositionDefaultStoredHere() const;
  bool FCountdownTime = false;
  TZSOPlaybackState FState = opsStop;
  TZSEPlayerPositionMarkers* FBookmarks;  // owned
  TZSEPlayerPositionMarkers* FChapters;   // owned
  Integer FChapterIndex = -1;
  Cardinal FChapterMessage = 0;
  TZSEProviderPlayerStateTrackSelection* FSelectionService = nullptr;  // owned by the binding
  Integer FBuffering = 0;
  Single FDuration = -1;
  Single FRawPosition = -1;
  Single FSelectionStart = -1;
  Single FSelectionFinish = -1;
};

// A seeking button: StateIndex is 1 while seeks made through Execute are reported, and returns to
// 0 250 ms after the last one or when the playback state changes.
class TZSESeekForwardAction : public TZSEAction {
  ZCL_CLASS(TZSESeekForwardAction, TZSEAction)
 public:
  explicit TZSESeekForwardAction(TComponent* AOwner);
  ~TZSESeekForwardAction() override;
  void BeforeDestruction() override;
  bool Execute() override;
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  void StopSeeking();

 private:
  void TimerTick(TObject*) { StopSeeking(); }
  bool FSeeking = false;
  TZCLTimer* FTimer = nullptr;  // owned
};

class TZSESeekBackwardAction : public TZSESeekForwardAction, public IZSESchemaDefaults {
  ZCL_CLASS(TZSESeekBackwardAction, TZSESeekForwardAction)
  RTL_INTERFACES(TZSESeekForwardAction, IZSESchemaDefaults)
 public:
  using TZSESeekForwardAction::TZSESeekForwardAction;
  static void DeclareProperties(TClassDeclaration<TZSESeekBackwardAction>& D);
  // Read by the controls and the host, not by the action.
  bool GetContinuous() const { return FContinuous; }
  void SetContinuous(bool Value) { FContinuous = Value; }
  void SetSchemaDefaults() override { FContinuous = false; }

 private:
  bool FContinuous = false;
};

// 2: 0 <= start < end; 1: only a start; 0: nothing.
Integer GetSelectionState(Single Start, Single Finish);

void ProvidersPlayerStateInitialization();
