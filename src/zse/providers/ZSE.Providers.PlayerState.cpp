/*
 * Turns the player's core messages into bindable services and into a slider over the track
 * position. The provider hooks the core when it is built; CoreMessage then refreshes the cached
 * position, duration, buffering, state and selection, and changes are announced through the
 * binding. The services read the provider's fields when asked, and only the selection service
 * keeps a cache, the marker percents. FSyncLock tells the two directions apart: a position read
 * from the player is not sent back as a seek, while one set on the slider is. The seek actions
 * hook the core as well and drop their seeking state through a 250 ms timer.
 */
#include "zse/providers/ZSE.Providers.PlayerState.h"

#include <algorithm>
#include <cmath>

#include "rtl/RTL.TypInfo.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zeph/playlists/ZEPH.Playlists.Controller.h"
#include "zeph/playlists/ZEPH.Playlists.Storage.h"

namespace {

constexpr Cardinal kPlayerTimeParts = 0x0E;  // hours, minutes, seconds

String PlayerTimeText(Single Seconds) {
  return TZCLTimeFormat::Format(Seconds, static_cast<TZCLTimeParts>(kPlayerTimeParts), u":", true);
}

// Seconds from whole milliseconds, as the player's times are kept.
Single WholeMilliseconds(Single Seconds) { return static_cast<Single>(std::trunc(Seconds * 1000.0) / 1000.0); }

}  // namespace

// An end that is not after the start counts as no end: (10, 20) gives 2, (10, 5) and (0, 0) give
// 1, and the initial (-1, -1) gives 0.
Integer GetSelectionState(Single Start, Single Finish) {
  if (Start >= 0 && Start < Finish) return 2;
  return Start >= 0 ? 1 : 0;
}

// ---- TZSEPlayerPositionMarkers --------------------------------------------------------------------

void TZSEPlayerPositionMarkers::Add(Single Position, const String& Name) {
  const Integer position = static_cast<Integer>(std::trunc(Position));
  // Finds the first marker that is not before the new one, which keeps the list ascending as
  // FindIndex needs. With markers at 10, 20 and 30, adding 20.7 inserts a 20 at index 1; a
  // position past them all goes to the end.
  auto at = std::find_if(FItems.begin(), FItems.end(), [&](const TItem& Item) { return Item.Position >= position; });
  FItems.insert(at, TItem{position, Name});
}

Integer TZSEPlayerPositionMarkers::FindIndex(Single Position) const {
  Integer found = -1;
  for (Integer i = 0; i < Count(); ++i) {
    // Stopping here is right only because the list is ascending. With markers at 0, 60 and 120,
    // position 75 returns 1; a position before the first marker leaves -1.
    if (FItems[static_cast<size_t>(i)].Position > Position) break;
    found = i;
  }
  return found;
}

// ---- services -------------------------------------------------------------------------------------

namespace {

class TZSEProviderPlayerStateService : public TZCLUnknownObject, public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderPlayerStateService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataInteger)
 public:
  explicit TZSEProviderPlayerStateService(TZSEProviderPlayerState* AOwner) : FOwner(AOwner) {}
  Integer GetIntegerValue() override {
    // The numbers given to bindings are not the enum's own: opsPlay is 2 in the enum but 1 here,
    // and opsPause is 1 there but 2 here. A plain cast would swap playing and paused.
    switch (FOwner->GetState()) {
      case opsPlay:
        return 1;
      case opsPause:
        return 2;
      default:
        return 0;
    }
  }

 private:
  TZSEProviderPlayerState* FOwner;
};

// Carries no value. The event is the Changed call that CoreMessage makes under the name it was
// registered with.
class TZSEProviderPlayerStateEvent : public TZCLUnknownObject, public IZSEBindingServiceEvent {
  ZCL_CLASS(TZSEProviderPlayerStateEvent, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceEvent)
};

class TZSEProviderPlayerStateTrackBufferingService : public TZSEBindingProviderCustomService,
                                                     public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderPlayerStateTrackBufferingService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  // The cast holds because the provider's constructor creates this service with itself as the
  // owner; the other track services rely on the same.
  Integer GetIntegerValue() override { return static_cast<TZSEProviderPlayerState*>(FOwner)->GetBuffering(); }
};

class TZSEProviderPlayerStateTrackDurationService : public TZSEProviderTimeCustomService {
  ZCL_CLASS(TZSEProviderPlayerStateTrackDurationService, TZSEProviderTimeCustomService)
 public:
  using TZSEProviderTimeCustomService::TZSEProviderTimeCustomService;
  // An unknown duration is kept as -1, so it is raised to 0 before it is shown as a time.
  Single GetSeconds() override { return std::max(static_cast<TZSEProviderPlayerState*>(FOwner)->GetDuration(), 0.0f); }
};

class TZSEProviderPlayerStateTrackPositionService : public TZSEProviderTimeCustomService,
                                                    public IZSEBindingServiceHint,
                                                    public IZSEBindingServiceAccessibility,
                                                    public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderPlayerStateTrackPositionService, TZSEProviderTimeCustomService)
  RTL_INTERFACES(TZSEProviderTimeCustomService, IZSEBindingServiceHint, IZSEBindingServiceAccessibility,
                 IZSEBindingServiceAction)
 public:
  using TZSEProviderTimeCustomService::TZSEProviderTimeCustomService;
  virtual bool IsRemaining() const { return false; }

  // Elapsed, or (a negative number) remaining when IsRemaining differs from CountdownTime.
  Single GetSeconds() override {
    TZSEProviderPlayerState* owner = State();
    // The raw position is used, not the slider's, because the slider stays at 0 while there is no
    // duration. The initial -1 becomes 0.
    const Single elapsed = std::trunc(std::max(owner->GetRawPosition(), 0.0f));
    // Setting CountdownTime swaps the two services: TrackPosition then gives the remaining time
    // and TrackPositionRemaining the elapsed one. At 83.6 of 200.4 seconds they give 83 and 83 -
    // 201 = -118, so the two whole numbers add up to the rounded-up duration. Without a duration
    // both give the elapsed time.
    if (IsRemaining() != owner->GetCountdownTime() && owner->GetDuration() > 0)
      return elapsed - std::ceil(owner->GetDuration());
    return elapsed;
  }
  String GetHint() override {
    TZSEProviderPlayerState* owner = State();
    // UpdateTrackInfo holds the slider at 0 when there is no duration, so the raw position is
    // taken in that case.
    return owner->ValueText(owner->GetDuration() > 0 ? owner->GetPosition() : owner->GetRawPosition());
  }
  bool GetAccessible() override { return true; }
  // The player answers through the provider: CountdownTime follows.
  void Execute() override { CorePropertyToggle(ZEPH_PROP_REMAINING_TIME); }

 protected:
  TZSEProviderPlayerState* State() const { return static_cast<TZSEProviderPlayerState*>(FOwner); }
};

class TZSEProviderPlayerStateTrackRemainingService : public TZSEProviderPlayerStateTrackPositionService {
  ZCL_CLASS(TZSEProviderPlayerStateTrackRemainingService, TZSEProviderPlayerStateTrackPositionService)
 public:
  using TZSEProviderPlayerStateTrackPositionService::TZSEProviderPlayerStateTrackPositionService;
  bool IsRemaining() const override { return true; }
};

}  // namespace

class TZSEProviderPlayerStateTrackSelection : public TZSEBindingProviderCustomService,
                                              public IZSEBindingServiceHint,
                                              public IZSEBindingServiceDataRange,
                                              public IZSEBindingServiceDataMarkers {
  ZCL_CLASS(TZSEProviderPlayerStateTrackSelection, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceDataRange,
                 IZSEBindingServiceDataMarkers)
 public:
  explicit TZSEProviderPlayerStateTrackSelection(TZSEProviderPlayerState* AOwner)
      : TZSEBindingProviderCustomService(AOwner), FState(AOwner) {}

  String GetHint() override {
    Single start, finish;
    FState->GetSelection(start, finish);
    switch (GetSelectionState(start, finish)) {
      case 2:
        return FState->FormatValue(WholeMilliseconds(start)) + u" - " + FState->FormatValue(WholeMilliseconds(finish));
      case 1:
        return FState->FormatValue(WholeMilliseconds(start)) + u" - ???";
      default:
        return String();
    }
  }
  bool GetRange(Single& Start, Single& Finish) override {
    Single start, finish;
    FState->GetSelection(start, finish);
    const Single duration = FState->GetDuration();
    // The duration is the divisor below, so 0 is refused, as is a selection without a valid end.
    // Start and Finish are then left untouched.
    if (GetSelectionState(start, finish) != 2 || duration == 0) return false;
    // Seconds become percent of the track: 50 to 100 seconds of a 200 second track give 25 and 50.
    Start = 100 / duration * start;
    Finish = 100 / duration * finish;
    return true;
  }
  // A percent is found in the unsorted list (bookmarks, then chapters).
  String GetMarkerHint(Integer Index) override {
    if (!Build() || Index < 0 || Index >= static_cast<Integer>(FSorted.size())) return String();
    // Exact comparison of floats works here because FSorted is a sorted copy of the same values.
    // Of equal percents the first is found, so a bookmark comes ahead of a chapter.
    const auto at = std::find(FUnsorted.begin(), FUnsorted.end(), FSorted[static_cast<size_t>(Index)]);
    Integer i = static_cast<Integer>(at - FUnsorted.begin());
    TZSEPlayerPositionMarkers* list = FState->GetBookmarks();
    // Past the bookmarks the index continues in the chapters. With a duration of 200, bookmarks at
    // 50 and 150 and chapters at 0 and 100, FUnsorted is 25, 75, 0, 50 and FSorted is 0, 25, 50,
    // 75. Index 2 is 50, found at 3, and 3 - 2 gives chapter 1.
    if (i >= list->Count()) {
      i -= list->Count();
      list = FState->GetChapters();
    }
    return FState->FormatValue(static_cast<Single>(list->GetPosition(i))) + u"\r\n" + list->GetName(i);
  }
  bool GetMarkers(std::vector<Single>& Positions) override {
    Positions.clear();
    if (!Build()) return false;
    Positions = FSorted;
    return !Positions.empty();
  }
  // Has to be called after the marker lists change, because GetMarkerHint uses places in FUnsorted
  // as indexes into those lists.
  void Drop() {
    FBuilt = false;
    FUnsorted.clear();
    FSorted.clear();
  }

 private:
  // Both lists, once a duration is known.
  bool Build() {
    if (FBuilt) return true;
    const Single duration = FState->GetDuration();
    // FBuilt stays false here, so a later call tries again once the duration has arrived.
    if (duration == 0) return false;
    // The order of the two lists is part of the contract with GetMarkerHint, which subtracts the
    // bookmark count to reach a chapter.
    for (TZSEPlayerPositionMarkers* list : {FState->GetBookmarks(), FState->GetChapters()})
      for (Integer i = 0; i < list->Count(); ++i) FUnsorted.push_back(list->GetPosition(i) * 100 / duration);
    FSorted = FUnsorted;
    std::sort(FSorted.begin(), FSorted.end());
    FBuilt = true;
    return true;
  }
  TZSEProviderPlayerState* FState;
  bool FBuilt = false;
  std::vector<Single> FUnsorted;
  std::vector<Single> FSorted;
};

// ---- TZSEProviderPlayerState ----------------------------------------------------------------------

TZSEProviderPlayerState::TZSEProviderPlayerState(TComponent* AOwner)
    : TZSEProviderSlider(AOwner),
      FBookmarks(Create<TZSEPlayerPositionMarkers>()),
      FChapters(Create<TZSEPlayerPositionMarkers>()) {
  // IsPositionDefaultStoredHere compares with this same -1, so the two must change together.
  SetPositionDefault(-1);
  TZSEBindingProvider* binding = GetBinding();
  binding->RegisterService(u"State", new TZSEProviderPlayerStateService(this));
  binding->RegisterService(u"OnTrackFinished", new TZSEProviderPlayerStateEvent());
  binding->RegisterService(u"OnTrackStarted", new TZSEProviderPlayerStateEvent());
  binding->RegisterService(u"TrackBuffering", new TZSEProviderPlayerStateTrackBufferingService(this));
  binding->RegisterService(u"TrackDuration", new TZSEProviderPlayerStateTrackDurationService(this));
  binding->RegisterService(u"TrackPosition", new TZSEProviderPlayerStateTrackPositionService(this));
  binding->RegisterService(u"TrackPositionRemaining", new TZSEProviderPlayerStateTrackRemainingService(this));
  // The pointer is kept as well as registered, because UpdateMarkers has to call Drop on it.
  FSelectionService = new TZSEProviderPlayerStateTrackSelection(this);
  binding->RegisterService(u"TrackSelection", FSelectionService);
  ProviderHookCore(this);
  // TZSEProviderPlayingFileInfo registers the same name and takes the chapter's title from the
  // message.
  FChapterMessage = TZEPHCore::Instance()->GetDispatcher()->RegisterMessage(u"prvPlayingFileInfo.UpdateChapter");
}

TZSEProviderPlayerState::~TZSEProviderPlayerState() {
  Free(FChapters);
  Free(FBookmarks);
}

void TZSEProviderPlayerState::AfterConstruction() {
  inherited::AfterConstruction();
  Refresh();
  ReadSelection();
}

void TZSEProviderPlayerState::BeforeDestruction() {
  // Unhooking comes before the destructor frees the marker lists, since a track message handled
  // after that would clear and refill them.
  ProviderUnhookCore(this);
  inherited::BeforeDestruction();
}

void TZSEProviderPlayerState::DeclareProperties(TClassDeclaration<TZSEProviderPlayerState>& D) {
  using T = TZSEProviderPlayerState;
  D.Property(u"CountdownTime", &T::GetCountdownTime, &T::SetCountdownTime).Stored(false);
  D.Property(u"State", &T::GetState, &T::SetState).Stored(false);
  D.Property(u"PlaylistDuration", &T::GetPlaylistDuration);
  D.Property(u"PlaylistPosition", &T::GetPlaylistPosition);
  D.Publish(u"PositionDefault").Stored(&T::IsPositionDefaultStoredHere);
  D.Event(u"OnGetBookmarks", &T::OnGetBookmarks);
}

bool TZSEProviderPlayerState::IsPositionDefaultStoredHere() const { return GetPositionDefault() != -1; }

void TZSEProviderPlayerState::SetCountdownTime(bool Value) {
  if (FCountdownTime == Value) return;
  FCountdownTime = Value;
  GetBinding()->Changed(u"TrackPosition");
}

void TZSEProviderPlayerState::SetState(TZSOPlaybackState Value) {
  if (FState == Value) return;
  FState = Value;
  GetBinding()->Changed(u"State");
  // The track is read again after State is announced, so listeners learn of the new state before
  // any change of position that goes with it.
  Refresh();
}

Int64 TZSEProviderPlayerState::GetPlaylistDuration() const {
  // Without a controller or a playing playlist the result is 0. Totals are in milliseconds, and
  // the fraction of a second is dropped.
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  TZEPHPlaylistStorage* playing = controller ? controller->GetPlayingStorage() : nullptr;
  return playing ? playing->GetStatistics().Total.Duration / 1000 : 0;
}

Int64 TZSEProviderPlayerState::GetPlaylistPosition() const {
  TZEPHPlaylistController* controller = PlaylistControllerIfExists();
  TZEPHPlaylistStorage* playing = controller ? controller->GetPlayingStorage() : nullptr;
  if (!playing) return 0;
  const TZEPHPlaylistStatistics& statistics = playing->GetStatistics();
  // The played part is what is left after taking the remaining time from the total: 600000 -
  // 450000 gives 150 seconds.
  return (statistics.Total.Duration - statistics.Remaining.Duration) / 1000;
}

void TZSEProviderPlayerState::UpdateTrackInfo(Single Position, Single Buffering, Single Duration) {
  // Differences of up to 0.01 second are ignored. The fields start at -1, so the first reading
  // gets through even when it is all zeros.
  if (std::fabs(Duration - FDuration) > 0.01f || std::fabs(Position - FRawPosition) > 0.01f) {
    // SetPosition below can lead to PositionChanged, which would otherwise send the position just
    // read back to the player as a seek.
    ++FSyncLock;
    FDuration = Duration;
    FRawPosition = Position;
    // Set before the position, because the choice between Position and 0 below reads it back.
    SetAccessible(Duration > 0);
    SetPositionMax(Duration);
    SetPosition(GetAccessible() ? Position : 0);
    GetBinding()->Changed(u"TrackDuration");
    // Without a duration the slider stays at 0 while the raw position runs on, for example 0
    // against 35. The slider then has no change to report, so the time services are announced
    // here.
    if (GetPosition() != Position) {
      GetBinding()->Changed(u"TrackPosition");
      GetBinding()->Changed(u"TrackPositionRemaining");
    }
    --FSyncLock;
  }
  // Compared after rounding, so going from 41.6 to 42.3 stays at 42 and announces nothing.
  const Integer buffering = static_cast<Integer>(std::lround(Buffering));
  if (buffering != FBuffering) {
    FBuffering = buffering;
    GetBinding()->Changed(u"TrackBuffering");
  }
}

void TZSEProviderPlayerState::UpdateMarkers() {
  // Both lists are emptied first, so without a handler the track ends up with no markers.
  FBookmarks->Clear();
  FChapters->Clear();
  if (OnGetBookmarks) OnGetBookmarks(this, FBookmarks, FChapters);
  // The cached percents go before the announcement, so a listener that asks at once gets them
  // built from the new lists.
  FSelectionService->Drop();
  GetBinding()->Changed(u"TrackSelection");
  UpdateChapter();
}

void TZSEProviderPlayerState::UpdateChapter() { SetChapter(FChapters->FindIndex(GetPosition())); }

void TZSEProviderPlayerState::SetChapter(Integer Index) {
  if (FChapterIndex == Index) return;
  FChapterIndex = Index;
  // An index of -1 or one past the list sends an empty name, which tells the receiver that no
  // chapter is current.
  String name = Index >= 0 && Index < FChapters->Count() ? FChapters->GetName(Index) : String();
  // The name is a local variable, so Param2 is valid only while the message is handled and a
  // receiver must copy it, as TZSEProviderPlayingFileInfo does.
  CoreSendMessage(FChapterMessage, 0, &name);
}

void TZSEProviderPlayerState::ReadSelection() {
  Single pair[2] = {0, 0};
  // The selection changes only when the request is answered with S_OK; otherwise the earlier one
  // stays.
  if (CoreSendMessage(ZEPH_PROP_SELECTION, 0, pair) == S_OK) SetSelection(pair[0], pair[1]);
}

void TZSEProviderPlayerState::SetSelection(Single Start, Single Finish) {
  if (Start == FSelectionStart && Finish == FSelectionFinish) return;
  FSelectionStart = Start;
  FSelectionFinish = Finish;
  GetBinding()->Changed(u"TrackSelection");
}

void TZSEProviderPlayerState::AnnounceChanges() {
  inherited::AnnounceChanges();
  GetBinding()->Changed(u"TrackPosition");
  GetBinding()->Changed(u"TrackPositionRemaining");
}

void TZSEProviderPlayerState::PositionChanged() {
  // A zero FSyncLock means the change did not come from UpdateTrackInfo, so it is a seek to pass
  // on to the player. Without a duration the slider is not accessible and nothing is sent.
  if (FSyncLock == 0 && GetAccessible()) CorePropertySetFloat(ZEPH_PROP_POSITION, GetPosition());
  inherited::PositionChanged();
  UpdateChapter();
}

String TZSEProviderPlayerState::FormatValue(Single Value) {
  // For 83.7 in a track of 201.25 seconds the parts are 83, 201.25 - 83 = 118.25 and 201.25, which
  // read 1:23, 1:58 and 3:21.
  const Single whole = std::trunc(Value);
  String text = PlayerTimeText(whole);
  if (FDuration > 0) {
    const Single duration = WholeMilliseconds(FDuration);
    text += u" (-" + PlayerTimeText(duration - whole) + u") / " + PlayerTimeText(duration);
  }
  return text;
}

void TZSEProviderPlayerState::Refresh() {
  UpdateTrackInfo(CorePropertyGetFloat(ZEPH_PROP_POSITION, 0), CorePropertyGetFloat(ZEPH_PROP_BUFFERING, 0),
                  CorePropertyGetFloat(ZEPH_PROP_DURATION, 0));
}

void TZSEProviderPlayerState::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  switch (Message) {
    case ZEPH_PROP_REMAINING_TIME:
      // The current value is offered as -1 or 0, and whatever non-zero number comes back is taken
      // as true.
      SetCountdownTime(HandlePlayerPropertyMessage(Param1, Param2, Result, FCountdownTime ? -1 : 0) != 0);
      break;
    case ZEPH_EVENT_TRACK_STARTED: {
      Single position = CorePropertyGetFloat(ZEPH_PROP_POSITION, 0);
      // A track reported as started at 0.4 seconds is shown from 0, while one resumed at 95 keeps
      // its position.
      if (position < 1) position = 0;
      UpdateTrackInfo(position, CorePropertyGetFloat(ZEPH_PROP_BUFFERING, 0),
                      CorePropertyGetFloat(ZEPH_PROP_DURATION, 0));
      // Follows UpdateTrackInfo because the marker percents need the new duration and the chapter
      // needs the new position. OnTrackStarted comes last, so its listeners find all of this in
      // place.
      UpdateMarkers();
      GetBinding()->Changed(u"OnTrackStarted");
      break;
    }
    case ZEPH_EVENT_TRACK_FINISHED:
      UpdateMarkers();
      GetBinding()->Changed(u"OnTrackFinished");
      break;
    case ZEPH_EVENT_STATE_CHANGED:
      // The range is checked before the cast, so a number outside the enum never becomes a state.
      if (Param1 >= opsStop && Param1 <= opsPlay) SetState(static_cast<TZSOPlaybackState>(Param1));
      break;
    case ZEPH_EVENT_PROPERTY_CHANGED:
      // Param1 names the changed property, and Param2 has to cover two Singles, start and finish,
      // before it is read.
      if (Param1 == static_cast<Integer>(ZEPH_PROP_SELECTION) && zcIsMemoryReadable(Param2, 2 * sizeof(Single))) {
        const auto* pair = static_cast<const Single*>(Param2);
        SetSelection(pair[0], pair[1]);
      }
      break;
    case ZEPH_EVENT_POSITION_CHANGED:
      Refresh();
      break;
    default:
      break;
  }
}

// ---- seek actions ---------------------------------------------------------------------------------

TZSESeekForwardAction::TZSESeekForwardAction(TComponent* AOwner) : TZSEAction(AOwner) { ProviderHookCore(this); }

TZSESeekForwardAction::~TZSESeekForwardAction() { Free(FTimer); }

void TZSESeekForwardAction::BeforeDestruction() {
  // Unhooked before the destructor frees FTimer, which StopSeeking would use on a state message.
  ProviderUnhookCore(this);
  inherited::BeforeDestruction();
}

bool TZSESeekForwardAction::Execute() {
  // Set only while the inherited Execute runs, so CoreMessage can tell a position change caused by
  // this action from one made elsewhere.
  FSeeking = true;
  if (!FTimer) FTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSESeekForwardAction::TimerTick), 250u, false);
  // Each call starts the 250 ms again, so repeated seeks keep the seeking state until they stop
  // coming.
  FTimer->Restart();
  bool result = false;
  try {
    result = inherited::Execute();
  } catch (...) {
    // Cleared on failure too; left set, it would make later position changes from elsewhere look
    // like this action's seeks.
    FSeeking = false;
    throw;
  }
  FSeeking = false;
  return result;
}

void TZSESeekForwardAction::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  // A change of playback state ends the seeking look at once, without waiting for the timer. A
  // position change sets it to 1 or 0, depending on whether Execute is running.
  if (Message == ZEPH_EVENT_STATE_CHANGED)
    StopSeeking();
  else if (Message == ZEPH_EVENT_PROPERTY_CHANGED && Param1 == static_cast<Integer>(ZEPH_PROP_POSITION))
    SetStateIndex(FSeeking ? 1 : 0);
  inherited::CoreMessage(Message, Param1, Param2, Result);
}

void TZSESeekForwardAction::StopSeeking() {
  // Stopped rather than freed: this runs inside the timer's own tick.
  if (FTimer) FTimer->SetEnabled(false);
  SetStateIndex(0);
}

// The default has to agree with the initial value of FContinuous and with SetSchemaDefaults.
void TZSESeekBackwardAction::DeclareProperties(TClassDeclaration<TZSESeekBackwardAction>& D) {
  D.Property(u"Continuous", &TZSESeekBackwardAction::GetContinuous, &TZSESeekBackwardAction::SetContinuous)
      .Default(false);
}

void ProvidersPlayerStateInitialization() {
  RegisterPropertiesLazily<TZSEProviderPlayerState>();
  RegisterPropertiesLazily<TZSESeekForwardAction>();
  RegisterPropertiesLazily<TZSESeekBackwardAction>();
}
