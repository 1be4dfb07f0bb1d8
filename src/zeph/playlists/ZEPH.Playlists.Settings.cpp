/*
 * Holds the display settings of a playlist, plus one common object that playlists can inherit
 * from. Three inherit flags decide, group by group, whether a getter answers from the object's own
 * fields or from the common ones. A change is stored, its kind is collected in FPendingKinds, and
 * NotifyChanged sends the sum to the listeners once no update is open. Playlist objects listen to
 * the common object and forward the kinds they inherit. An object registers itself only in its
 * constructor, so the common object must exist by then for its changes to be forwarded.
 */
#include "zeph/playlists/ZEPH.Playlists.Settings.h"

#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/ZCL.UI.Controls.Base.h"
#include "zeph/media/ZBL.RecentList.h"

namespace {
TZEPHPlaylistCommonSettings* GCommonSettings = nullptr;
TZBLRecentList* GSearchHistory = nullptr;

// The change kind that a flag belongs to.
Byte KindOfFlag(Cardinal Flag) {
  // The inherit flags for grouping and line formats count as changes of what they inherit.
  // zpsfInheritViewFlags has no test of its own and falls through to zpskView.
  constexpr Cardinal kGrouping = zpsfGrouping | zpsfInheritGrouping | zpsfGroupByName | zpsfAutoCollapseGroups;
  if (Flag & kGrouping) return zpskGrouping;
  if (Flag & zpsfInheritLineFormats) return zpskLineFormats;
  return zpskView;
}
}  // namespace

const String TZEPHPlaylistSettings::DefaultFormatMainLine = u"%IF(%Artist,%Artist - %Title,%Title)";
const String TZEPHPlaylistSettings::DefaultFormatSecondLine = u"%FileFormat :: %SampleRate, %BitRate, %FileSize";
const String TZEPHPlaylistSettings::DefaultGroupFormatLine = u"%FileDir";

TZEPHPlaylistSettings::TZEPHPlaylistSettings()
    : FFormatMainLine(DefaultFormatMainLine),
      FFormatSecondLine(DefaultFormatSecondLine),
      FGroupFormatLine(DefaultGroupFormatLine),
      FListeners(new TZCLListenerList()) {
  // The common object is created through its own constructor, which sets FIsCommon afterwards;
  // while GCommonSettings is not yet assigned nothing is registered.
  if (GCommonSettings != nullptr) GCommonSettings->AddListener(this);
}

// The common object is deleted while GCommonSettings still points to it, so FIsCommon keeps it
// from unregistering from itself. Playlist settings destroyed after finalization find a null
// pointer and skip the call.
TZEPHPlaylistSettings::~TZEPHPlaylistSettings() {
  if (!FIsCommon && GCommonSettings != nullptr) GCommonSettings->RemoveListener(this);
  delete FListeners;
}

TZEPHPlaylistSettings* TZEPHPlaylistSettings::GetParent() const {
  return FIsCommon ? nullptr : GCommonSettings;
}

void TZEPHPlaylistSettings::NotifyChanged() {
  if (FUpdateCount != 0 || FPendingKinds == 0) return;
  const Byte kinds = FPendingKinds;
  // Cleared before the calls, so a kind that a listener adds from its callback starts a new round
  // instead of being wiped.
  FPendingKinds = 0;
  FListeners->Enum<IZEPHPlaylistSettingsListener>(
      [&](const IPtr<IZEPHPlaylistSettingsListener>& L) { L->SettingsChanged(kinds); });
}

void TZEPHPlaylistSettings::AddKinds(Byte Kinds) {
  FPendingKinds |= Kinds;
  NotifyChanged();
}

// Only the outermost EndUpdate of nested updates notifies; a surplus call with the count at 0 does
// nothing.
void TZEPHPlaylistSettings::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) NotifyChanged();
}

// Replaces the collected kinds where AddKinds would add to them; 0 inside an open update drops
// what was collected so far.
void TZEPHPlaylistSettings::SetPendingKinds(Byte Kinds) {
  FPendingKinds = Kinds;
  NotifyChanged();
}

void TZEPHPlaylistSettings::AddListener(IZEPHPlaylistSettingsListener* Listener) {
  FListeners->Add(IPtr<IInterface>(static_cast<IInterface*>(Listener)));
}

void TZEPHPlaylistSettings::RemoveListener(IZEPHPlaylistSettingsListener* Listener) {
  FListeners->Remove(IPtr<IInterface>(static_cast<IInterface*>(Listener)));
}

// Copies the raw fields, inherit flags included, not what the getters would return. All three
// kinds are reported even if nothing differs.
void TZEPHPlaylistSettings::Assign(TZEPHPlaylistSettings* Source) {
  FFlags = Source->FFlags;
  FFormatMainLine = Source->FFormatMainLine;
  FFormatSecondLine = Source->FFormatSecondLine;
  FGroupFormatLine = Source->FGroupFormatLine;
  AddKinds(zpskView | zpskGrouping | zpskLineFormats);
}

void TZEPHPlaylistSettings::Load(TZCLIniFileSection* Section) {
  // Groups the setters into one notification: a new main line and a new group line arrive together
  // as 0x04 | 0x02 = 0x06.
  BeginUpdate();
  FFlags = static_cast<Cardinal>(Section->ReadInteger(u"Flags", zpsfDefault));
  SetFormatMainLine(Section->ReadString(u"FormatMainLine", DefaultFormatMainLine));
  SetGroupFormatLine(Section->ReadString(u"GroupFormatLine", DefaultGroupFormatLine));
  SetFormatSecondLine(Section->ReadString(u"FormatSecondLine", DefaultFormatSecondLine));
  EndUpdate();
}

void TZEPHPlaylistSettings::Save(TZCLIniFileSection* Section) {
  Section->WriteInteger(u"Flags", static_cast<Integer>(FFlags));
  // The getters return the texts in effect, so a playlist that inherits its formats writes the
  // common texts and not its own fields.
  Section->WriteString(u"FormatMainLine", GetFormatMainLine());
  Section->WriteString(u"FormatSecondLine", GetFormatSecondLine());
  Section->WriteString(u"GroupFormatLine", GetGroupFormatLine());
}

bool TZEPHPlaylistSettings::GetGroupingFlag(Cardinal Flag) const {
  TZEPHPlaylistSettings* parent = GetParent();
  // The recursion ends after one step, because the common object has no parent and answers from
  // its own flags.
  if (parent != nullptr && HasFlag(zpsfInheritGrouping)) return parent->GetGroupingFlag(Flag);
  return HasFlag(Flag);
}

bool TZEPHPlaylistSettings::GetViewFlag(Cardinal Flag) const {
  TZEPHPlaylistSettings* parent = GetParent();
  if (parent != nullptr && HasFlag(zpsfInheritViewFlags)) return parent->HasFlag(Flag);
  return HasFlag(Flag);
}

// Meant for a single bit, since HasFlag is true if any bit of a mask is set. Setting
// zpsfGroupByName on 0x7FF gives 0xFFF and reports zpskGrouping.
void TZEPHPlaylistSettings::SetFlag(Cardinal Flag, bool Value) {
  if (HasFlag(Flag) == Value) return;
  FFlags = Value ? (FFlags | Flag) : (FFlags & ~Flag);
  AddKinds(KindOfFlag(Flag));
}

const String& TZEPHPlaylistSettings::GetFormatMainLine() const {
  TZEPHPlaylistSettings* parent = GetParent();
  return parent != nullptr && HasFlag(zpsfInheritLineFormats) ? parent->FFormatMainLine : FFormatMainLine;
}

const String& TZEPHPlaylistSettings::GetFormatSecondLine() const {
  TZEPHPlaylistSettings* parent = GetParent();
  return parent != nullptr && HasFlag(zpsfInheritLineFormats) ? parent->FFormatSecondLine : FFormatSecondLine;
}

const String& TZEPHPlaylistSettings::GetGroupFormatLine() const {
  TZEPHPlaylistSettings* parent = GetParent();
  return parent != nullptr && HasFlag(zpsfInheritGrouping) ? parent->FGroupFormatLine : FGroupFormatLine;
}

// Writes the object's own field even while the format is inherited; the getter shows it only once
// zpsfInheritLineFormats is off.
void TZEPHPlaylistSettings::SetFormatMainLine(const String& Value) {
  if (FFormatMainLine == Value) return;
  FFormatMainLine = Value;
  AddKinds(zpskLineFormats);
}

void TZEPHPlaylistSettings::SetFormatSecondLine(const String& Value) {
  if (FFormatSecondLine == Value) return;
  FFormatSecondLine = Value;
  AddKinds(zpskLineFormats);
}

void TZEPHPlaylistSettings::SetGroupFormatLine(const String& Value) {
  if (FGroupFormatLine == Value) return;
  FGroupFormatLine = Value;
  AddKinds(zpskGrouping);
}

// Called by the common object. Kinds 0x07 with only the view flags inherited shrink to 0x01, while
// zpskCommonOption is never masked and reaches every registered playlist.
void TZEPHPlaylistSettings::SettingsChanged(Byte Kinds) {
  if (!HasFlag(zpsfInheritViewFlags)) Kinds &= ~zpskView;
  if (!HasFlag(zpsfInheritLineFormats)) Kinds &= ~zpskLineFormats;
  if (!HasFlag(zpsfInheritGrouping)) Kinds &= ~zpskGrouping;
  if (Kinds != 0) AddKinds(Kinds);
}

// ---------------------------------------------------------------------------------------------

const char16_t* const TZEPHPlaylistCommonSettings::OptionKeys[zpoCount] = {
    u"AllowUndo",          u"AutoScanPlaylists",        u"AutoSortAddingFiles",        u"AutoSortPlaylists",
    u"DeleteStorageOnClosing", u"SaveAbsoluteFileNames", u"SaveDefaultPlaylist",      u"SaveEmptyPlaylists",
    u"AllowIncrementalSearch", u"ShowInfoAboutSelectedFiles", u"ShowRemainingDuration"};

// Indexed by TZEPHPlaylistOption, like OptionKeys: a new option needs the same position in the
// enum and both arrays, and a mention in Save, which names the options one by one.
const bool TZEPHPlaylistCommonSettings::OptionDefaults[zpoCount] = {true,  true,  true, true, false, true,
                                                                    true,  false, true, true, false};

TZEPHPlaylistCommonSettings::TZEPHPlaylistCommonSettings() {
  FIsCommon = true;
  for (Integer i = 0; i < zpoCount; ++i) FOptions[i] = OptionDefaults[i];
}

void TZEPHPlaylistCommonSettings::Load(TZCLIniFileSection* Section) {
  // Keeps the count at 1 when the inherited Load closes its own update, so formats and options are
  // reported together.
  BeginUpdate();
  TZEPHPlaylistSettings::Load(Section);
  for (Integer i = 0; i < zpoCount; ++i)
    SetOption(i, Section->ReadInteger(OptionKeys[i], OptionDefaults[i] ? 1 : 0) != 0);
  TZCLMouseWheel::LinesDefault = Section->ReadInteger(u"ScrollSpeedNormal", 1);
  TZCLMouseWheel::LinesAlt = Section->ReadInteger(u"ScrollSpeedFast", 2);
  TZCLMouseWheel::LinesCtrl = Section->ReadInteger(u"ScrollSpeedVeryFast", 4);
  EndUpdate();
}

void TZEPHPlaylistCommonSettings::Save(TZCLIniFileSection* Section) {
  TZEPHPlaylistSettings::Save(Section);
  // A value equal to its default is removed from the section, and Load then falls back to that
  // default. The defaults passed to speed below must therefore match those in Load.
  const auto option = [&](Integer Index) {
    if (FOptions[Index] == OptionDefaults[Index])
      Section->DeleteKey(OptionKeys[Index]);
    else
      Section->WriteInteger(OptionKeys[Index], FOptions[Index] ? 1 : 0);
  };
  const auto speed = [&](const char16_t* Key, Integer Value, Integer Default) {
    if (Value == Default)
      Section->DeleteKey(Key);
    else
      Section->WriteInteger(Key, Value);
  };
  for (Integer i : {zpoAllowUndo, zpoAutoScanPlaylists, zpoAutoSortPlaylists, zpoAutoSortAddingFiles,
                    zpoDeleteStorageOnClosing, zpoSaveAbsoluteFileNames, zpoSaveDefaultPlaylist,
                    zpoSaveEmptyPlaylists, zpoShowRemainingDuration})
    option(i);
  speed(u"ScrollSpeedFast", TZCLMouseWheel::LinesAlt, 2);
  speed(u"ScrollSpeedNormal", TZCLMouseWheel::LinesDefault, 1);
  speed(u"ScrollSpeedVeryFast", TZCLMouseWheel::LinesCtrl, 4);
  option(zpoAllowIncrementalSearch);
  option(zpoShowInfoAboutSelectedFiles);
}

bool TZEPHPlaylistCommonSettings::GetOption(Integer Index) const {
  return Index >= 0 && Index < zpoCount && FOptions[Index];
}

// An index out of range is ignored here and reads as false in GetOption.
void TZEPHPlaylistCommonSettings::SetOption(Integer Index, bool Value) {
  if (Index < 0 || Index >= zpoCount || FOptions[Index] == Value) return;
  FOptions[Index] = Value;
  AddKinds(zpskCommonOption);
}

TZEPHPlaylistCommonSettings* PlaylistCommonSettings() {
  if (GCommonSettings == nullptr) GCommonSettings = new TZEPHPlaylistCommonSettings();
  return GCommonSettings;
}

// Null before PlaylistSettingsInitialization and after PlaylistSettingsFinalization; unlike the
// common settings, it is not created on demand.
TZBLRecentList* PlaylistSearchHistory() { return GSearchHistory; }

namespace detail {
void PlaylistSettingsInitialization() {
  if (GSearchHistory == nullptr) GSearchHistory = new TZBLRecentList(10);
}

void PlaylistSettingsFinalization() {
  delete GSearchHistory;
  GSearchHistory = nullptr;
  delete GCommonSettings;
  GCommonSettings = nullptr;
}
}  // namespace detail
