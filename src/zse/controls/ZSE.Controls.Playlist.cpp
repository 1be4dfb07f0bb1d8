/*
 * Gives a playlist view a set of named binding services through which other controls can read its
 * totals, scan progress, search history and scroll position. The control registers the services
 * with a provider it creates and frees itself. When something changes, it only announces the names
 * of the affected services; values are worked out from the current state when a service is asked.
 * Count, duration and size figures come from one shared routine, and a running scan replaces some
 * of the texts with a percentage.
 */
#include "zse/controls/ZSE.Controls.Playlist.h"

#include <cmath>

#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

namespace {

// Seconds, minutes, hours and days, none left out.
String FullDuration(Int64 Milliseconds) {
  // Milliseconds become seconds here, so 90000 is passed on as 90.0.
  return TZCLTimeFormat::Format(static_cast<Single>(Milliseconds) / 1000.0f,
                                TimePart(tpSeconds) | TimePart(tpMinutes) | TimePart(tpHours) | TimePart(tpDays),
                                u":", false);
}

bool CommonOption(Integer Index) { return PlaylistCommonSettings()->GetOption(Index); }

}  // namespace

// The provider has to be installed before the first RegisterService call, because GetProvider is
// what returns it. The names registered here are the same strings that Publish is given, so
// renaming a service means changing both places.
TZSEPlaylist::TZSEPlaylist(TComponent* AOwner) : TZSEPlaylistView(AOwner) {
  SetControlStyle(ZSEControlStyleLinked);
  SetDelegateProvider(new TZSEBindingProvider(this));
  TZSEBindingProvider* provider = GetProvider();
  provider->RegisterService(u"ContentInfo", Create<TZSEPlaylistServiceContentInfo>(this));
  provider->RegisterService(u"Count", Create<TZSEPlaylistServiceCount>(this));
  provider->RegisterService(u"Duration", Create<TZSEPlaylistServiceDuration>(this));
  provider->RegisterService(u"QuickSearch", Create<TZSEPlaylistServiceQuickSearch>(this));
  provider->RegisterService(u"ScanningProgress", Create<TZSEPlaylistServiceScanningProgress>(this));
  provider->RegisterService(u"Size", Create<TZSEPlaylistServiceSize>(this));
  provider->RegisterService(u"Viewport", Create<TZSEPlaylistServiceViewport>(this));
  provider->RegisterService(u"ViewportPosition", Create<TZSEPlaylistServiceViewportPosition>(this));
}

TZSEPlaylist::~TZSEPlaylist() { Free(GetProvider()); }

void TZSEPlaylist::Publish(std::initializer_list<const Char*> Names) {
  // Without a provider there is nobody to notify, so the call does nothing.
  if (GetProvider() == nullptr) return;
  for (const Char* name : Names) GetProvider()->Changed(String(name));
}

// Picks one part of the storage statistics and copies it with a sign. Selection comes first, then
// the remaining part if the caller allows it and the option is on, otherwise the total. Without
// storage the default figures are returned.
TZSEPlaylist::TFigures TZSEPlaylist::GetFigures(bool Remaining) {
  TFigures figures;
  TZEPHPlaylistStorage* storage = GetStorage();
  if (storage == nullptr) return figures;
  const TZEPHPlaylistStatistics& stats = storage->GetStatistics();
  const TZEPHPlaylistStatisticsPart* part = &stats.Total;
  Integer sign = 1;
  // A single selected file does not count as a selection; from two files on, the selected part
  // replaces the others.
  if (CommonOption(zpoShowInfoAboutSelectedFiles) && stats.Selected.Count > 1) {
    part = &stats.Selected;
  } else if (Remaining && CommonOption(zpoShowRemainingDuration)) {
    part = &stats.Remaining;
    // Remaining figures are negated so that they read as a countdown: 3 files with 600000 ms left
    // give -3 and -600000.
    sign = -1;
  }
  figures.Count = sign * part->Count;
  figures.Duration = sign * part->Duration;
  figures.Size = sign * part->Size;
  return figures;
}

bool TZSEPlaylist::IsScanning() const { return GetStorage() != nullptr && (GetStorage()->GetState() & zpsScanning); }

// Reads the storage without a null check, so call it only after IsScanning has returned true.
// Progress is padded to two digits, so 7 starts the text with "07% ".
String TZSEPlaylist::ScanningText() const {
  return FormatFloat(u"00", GetStorage()->GetScanningProgress()) + u"% " + LangGetPlayerMsg(73, u"Loading...");
}

void TZSEPlaylist::SetSchemaDefaults() {
  TZSEPlaylistView::SetSchemaDefaults();
  GetResources()->SetDefaults();
  SetVisible(true);
}

void TZSEPlaylist::BeginUpdate() {
  TZSEPlaylistView::BeginUpdate();
  if (GetResources()) GetResources()->BeginUpdate();
}

void TZSEPlaylist::EndUpdate() {
  // Resources close their update before the view does, the reverse of the order in BeginUpdate,
  // which keeps the two nested.
  if (GetResources()) GetResources()->EndUpdate();
  TZSEPlaylistView::EndUpdate();
}

void TZSEPlaylist::BeginSkinLoad() {
  // The viewport is saved before loading starts and restored in EndSkinLoad once the view has
  // finished, so the scroll position is carried across the skin change.
  SaveViewport();
  TZSEPlaylistView::BeginSkinLoad();
}

void TZSEPlaylist::EndSkinLoad() {
  TZSEPlaylistView::EndSkinLoad();
  RestoreViewport();
}

void TZSEPlaylist::SetVisible(bool Value) {
  // Saving must happen while the control is still visible, before the base call changes that
  // state.
  if (!Value && GetVisible()) SaveViewport();
  // Worked out before the base call, since GetVisible would afterwards already report the new
  // value. Setting the same value again neither saves nor restores.
  const bool shown = Value && !GetVisible();
  TZSEPlaylistView::SetVisible(Value);
  if (shown) RestoreViewport();
}

void TZSEPlaylist::LocalizationChanged() {
  TZSEPlaylistView::LocalizationChanged();
  // The placeholder of the search service is a localized text, so it has to be read again.
  Publish({u"QuickSearch"});
}

void TZSEPlaylist::ViewportChanged() {
  TZSEPlaylistView::ViewportChanged();
  Publish({u"Viewport", u"ViewportPosition"});
}

void TZSEPlaylist::StatisticsChanged() {
  Publish({u"ContentInfo", u"Count", u"Duration", u"Size"});
  TZSEPlaylistView::StatisticsChanged();
}

void TZSEPlaylist::SearchStringChanged() {
  TZSEPlaylistView::SearchStringChanged();
  Publish({u"QuickSearch"});
}

// ContentInfo and Duration are included because their texts switch to the progress percentage
// during a scan and back to figures after it.
void TZSEPlaylist::ScanningChanged() { Publish({u"ContentInfo", u"Duration", u"ScanningProgress"}); }

// ---- services --------------------------------------------------------------------------------

String TZSEPlaylistServiceContentInfo::GetTextValue() {
  TZSEPlaylist* control = Control();
  if (control->IsScanning()) return control->ScanningText();
  // Passing true permits the remaining figures, so the text can carry negative values; the
  // Duration and Size services pass false.
  const TZSEPlaylist::TFigures figures = control->GetFigures(true);
  return IntToStr(figures.Count) + u" / " + FullDuration(figures.Duration) + u" / " + zcFormatSize(figures.Size);
}

String TZSEPlaylistServiceContentInfo::GetHint() {
  TZSEPlaylist* control = Control();
  if (control->IsScanning()) return LangGetPlayerMsg(73, u"Loading...");
  TZEPHPlaylistStorage* storage = control->GetStorage();
  // Repeats the choice made in GetFigures, with the same threshold and priority, so the hint
  // describes the figures actually shown. Change both together.
  const bool selection = storage != nullptr && CommonOption(zpoShowInfoAboutSelectedFiles) &&
                         storage->GetStatistics().Selected.Count > 1;
  const Char* key = selection ? u"N143" : CommonOption(zpoShowRemainingDuration) ? u"N142" : u"N141";
  return LangGet(u"ZEPH", key, String());
}

void TZSEPlaylistServiceContentInfo::Execute() {
  // The option lives in the common playlist settings, not in this control, so whatever reads it
  // there sees the new value.
  PlaylistCommonSettings()->SetOption(zpoShowRemainingDuration, !CommonOption(zpoShowRemainingDuration));
}

Single TZSEPlaylistServiceDuration::GetSeconds() {
  // The division is done in double precision and only the result is narrowed to Single.
  return static_cast<Single>(static_cast<TZSEPlaylist*>(FOwner)->GetFigures(false).Duration / 1000.0);
}

String TZSEPlaylistServiceDuration::GetTimeText(const String& Pattern) {
  auto* control = static_cast<TZSEPlaylist*>(FOwner);
  // During a scan the pattern is ignored and only the percentage is returned.
  if (control->IsScanning()) return FormatFloat(u"00", control->GetStorage()->GetScanningProgress()) + u"%";
  return TZCLTimeFormat::FormatWithPattern(GetSeconds(), Pattern.empty() ? StringView(u"DHMS") : StringView(Pattern));
}

Int64 TZSEPlaylistServiceSize::GetSize() { return static_cast<TZSEPlaylist*>(FOwner)->GetFigures(false).Size; }

TZBLRecentList* TZSEPlaylistServiceQuickSearch::GetHistory() { return PlaylistSearchHistory(); }
Integer TZSEPlaylistServiceQuickSearch::GetHistoryCount() { return GetHistory()->GetCount(); }
String TZSEPlaylistServiceQuickSearch::GetHistoryItem(Integer Index) { return GetHistory()->GetItem(Index); }
Integer TZSEPlaylistServiceQuickSearch::IndexOfHistory(const String& Text) { return GetHistory()->GetItems()->IndexOf(Text); }
void TZSEPlaylistServiceQuickSearch::AddToHistory(const String& Text) { GetHistory()->Add(Text); }

Integer TZSEPlaylistServiceQuickSearch::GetSearchSetting() { return GetHistory()->GetCount(); }

String TZSEPlaylistServiceQuickSearch::GetPlaceholder() { return LangGet(u"Actions", u"QuickSearch", String()); }

void TZSEPlaylistServiceQuickSearch::Navigate(Byte Direction) {
  TZSEPlaylist* control = Control();
  TZSEPlaylistViewItemList* rows = control->GetItems();
  TZSEPlaylistViewItem* focused = control->GetNavigator()->GetFocused();
  // Zero moves up, any other value down. With nothing focused the start is -1, so down lands on
  // row 0 while up gives -2 and is rejected below. There is no wrap-around at either end.
  const Integer index = (focused ? focused->Index() : -1) + (Direction != 0 ? 1 : -1);
  if (index < 0 || index >= rows->GetCount()) return;
  control->GetNavigator()->Select(rows->Get(index), 3);
}

void TZSEPlaylistServiceQuickSearch::Activate() { TZSEControl::FocusIf(Control(), true); }

Integer TZSEPlaylistServiceScanningProgress::GetIntegerValue() {
  TZSEPlaylist* control = Control();
  if (!control->IsScanning()) return 0;
  // Rounded down but never below 1, so 0 is kept for "not scanning": progress 0.4 yields 1.
  return std::max(1, static_cast<Integer>(std::floor(control->GetStorage()->GetScanningProgress())));
}

void TZSEPlaylistServiceViewport::GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step,
                                                Integer& Position) {
  Control()->GetContentMetrics(Max, Min, Page, Position);
  Step = Control()->GetPainter()->GetLineHeight();
}

void TZSEPlaylistServiceViewport::SetPosition(Integer& Position) {
  Control()->SetViewportPosition(TPoint(0, Position));
  // Position is also an output: the caller gets back where the viewport actually ended up, which
  // may differ from the request.
  Position = Control()->GetViewportPosition().Y;
}

bool TZSEPlaylistServiceViewport::GetAccessible() {
  Integer content, min, page, position;
  Control()->GetContentMetrics(content, min, page, position);
  return content - min >= page;
}

Integer TZSEPlaylistServiceViewportPosition::GetIntegerValue() {
  Integer content, min, page, position;
  Control()->GetContentMetrics(content, min, page, position);
  // Content that fits the page has nothing to scroll; leaving here also keeps the divisor below
  // above zero.
  if (page >= content - min) return 0;
  // Percentage of the scrollable range, not of the whole content: content 1000, min 0, page 200
  // and position 400 give 100 * 400 / 800 = 50.
  return MulDiv(100, position - min, content - min - page);
}

void ControlsPlaylistInitialization() {
  RegisterPropertiesLazily<TZSEPlaylist>();
  RegisterClass(TZSEPlaylist::StaticClass());
}

void ControlsPlaylistFinalization() { UnRegisterClass(TZSEPlaylist::StaticClass()); }
