/*
 * Holds the information on the playing file and spreads its changes to the running line, the live
 * lyrics, the waveform and the core. LoadFileInfo takes in a new record, while CoreMessage brings
 * chapter titles, album art reloads and lyrics positions. Text comes from templates run by a
 * formatter whose macros read the provider; a second formatter without a provider fills them with
 * sample words. One shared instance is created by the initialization function and freed by the
 * finalization function.
 */
#include "zse/providers/ZSE.Providers.PlayingFileInfo.h"

#include "zse/providers/ZSE.Providers.RunningLine.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zeph/core/ZEPH.Core.Messages.h"

namespace {

// Null before initialization and again after finalization, so PlayingFileInfo() can return null at
// those times.
TZSEProviderPlayingFileInfo* GPlayingFileInfo = nullptr;

// Starting values that the constructor copies into FUserTemplates; entry 0 is reached as
// %UserTemplate1. The fourth puts the dash in only when artist and album are both present.
// %Char(44) stands for a comma, which written plainly would separate the arguments of %IF.
const Char* const UserTemplateTable[TZSEProviderPlayingFileInfo::UserTemplateCount] = {
    u"%Case(%Chapter,%Title,%FileName)",
    u"%Artist",
    u"%Album",
    u"%Artist%IF(%Artist,%IF(%Album, - ,),)%Album",
    u"%IF(%FileFormat,%FileFormat%Char(44) ,)%SampleRate, %BitRate, %IF(%BitDepth,%BitDepth%Char(44) ,)%Channels",
};

}  // namespace

// ---- formatter ----------------------------------------------------------------------------------

void TZSEProviderPlayingFileInfoFormatter::RegisterFunctions() {
  TZEPHFileInfoFormatStringFactory::RegisterFunctions();
  RegisterMacro(u"Chapter", {this, &TZSEProviderPlayingFileInfoFormatter::MacroChapter}, 10);
  RegisterMacro(u"Playlist", {this, &TZSEProviderPlayingFileInfoFormatter::MacroPlaylist}, 10);
  RegisterMacro(u"StationName", {this, &TZSEProviderPlayingFileInfoFormatter::MacroStationName}, 10);
  RegisterMacro(u"TimeCode", {this, &TZSEProviderPlayingFileInfoFormatter::MacroTimeCode}, 0);
  RegisterMacro(u"UserTemplate1", {this, &TZSEProviderPlayingFileInfoFormatter::MacroUserTemplate<0>}, 255);
  RegisterMacro(u"UserTemplate2", {this, &TZSEProviderPlayingFileInfoFormatter::MacroUserTemplate<1>}, 255);
  RegisterMacro(u"UserTemplate3", {this, &TZSEProviderPlayingFileInfoFormatter::MacroUserTemplate<2>}, 255);
  RegisterMacro(u"UserTemplate4", {this, &TZSEProviderPlayingFileInfoFormatter::MacroUserTemplate<3>}, 255);
  RegisterMacro(u"UserTemplate5", {this, &TZSEProviderPlayingFileInfoFormatter::MacroUserTemplate<4>}, 255);
}

String TZSEProviderPlayingFileInfoFormatter::PlayingText(TZCLExpressionContext Context, Integer Index) {
  auto* context = static_cast<TZBLFileInfoFormatStringContext*>(Context);
  if (!context) return String();
  // The context may carry another kind of record, and the result is then empty, as it is for a
  // null context.
  if (auto* playing = dynamic_cast<const TZBLPlayingFileInfo*>(context->Info)) return playing->GetText(Index);
  return String();
}

void TZSEProviderPlayingFileInfoFormatter::MacroChapter(String& Value, TZCLExpressionContext) {
  Value = FProvider ? FProvider->GetChapter() : String(u"Chapter");
}

void TZSEProviderPlayingFileInfoFormatter::MacroPlaylist(String& Value, TZCLExpressionContext Context) {
  Value = FProvider ? PlayingText(Context, 1) : String(u"Playlist");
}

void TZSEProviderPlayingFileInfoFormatter::MacroStationName(String& Value, TZCLExpressionContext Context) {
  Value = FProvider ? PlayingText(Context, 6) : String(u"Station");
}

void TZSEProviderPlayingFileInfoFormatter::MacroTimeCode(String& Value, TZCLExpressionContext) {
  // Asks the player at each evaluation and does not look at FProvider, so the preview formatter
  // shows the real time too.
  const Single seconds = GetPlayerFloatValue(nullptr, 4113, 0);
  Value = TZCLTimeFormat::Format(
      seconds, TimePart(tpMilliseconds) | TimePart(tpSeconds) | TimePart(tpMinutes) | TimePart(tpHours), u":", true);
}

template <Integer Index>
void TZSEProviderPlayingFileInfoFormatter::MacroUserTemplate(String& Value, TZCLExpressionContext Context) {
  // The template is evaluated in the caller's context, so its macros describe the same record as
  // the text around it.
  Value = FProvider ? VarToStr(Evaluate(FProvider->GetUserTemplate(Index), Context)) : String(u"<?>");
}

// ---- provider -----------------------------------------------------------------------------------

TZSEProviderPlayingFileInfo::TZSEProviderPlayingFileInfo(TComponent* AOwner) : TZSEProviderFileInfo(AOwner) {
  FFormatter = Create<TZSEProviderPlayingFileInfoFormatter>(this);
  // The null provider is what makes the macros return sample words such as "Station".
  FPreviewFormatter = Create<TZSEProviderPlayingFileInfoFormatter>(nullptr);
  FLocalTemplate =
      u".:: %Duration :: %Artist - %Case(%Chapter,%Title) :: %FileFormat :: %SampleRate, %BitRate, %FileSize ::.";
  FURLTemplate = u"[URL] %IF(%Artist,%Artist - %Title,%Title) <%SampleRate, %Channels, %BitRate>";
  FLyricsController = Create<TZSEProviderPlayingFileInfoLyricsController>(this);
  FWaveform = Create<TZSEProviderPlayingFileInfoWaveform>(this);
  if (TZEPHCore* core = TZEPHCore::InstanceIfExists()) {
    FReloadAlbumArtMessage = core->GetDispatcher()->RegisterMessage(u"prvPlayingFileInfo.ReloadAlbumArt");
    FUpdateChapterMessage = core->GetDispatcher()->RegisterMessage(u"prvPlayingFileInfo.UpdateChapter");
  }
  RegisterFormatterFactory(1, FFormatter, FPreviewFormatter);
  TZSEBindingProvider* binding = GetBinding();
  binding->RegisterService(u"LiveLyrics", new TZSEProviderPlayingFileInfoLyrics(FLyricsController));
  binding->RegisterService(u"LiveLyricsCurrentLine", new TZSEProviderPlayingFileInfoLyricsCurrentLine(FLyricsController));
  binding->RegisterService(u"Waveform", new TZSEProviderPlayingFileInfoWaveformService(FWaveform));
  binding->RegisterService(u"WaveformEnabled", new TZSEProviderPlayingFileInfoWaveformEnabledService(FWaveform));
  for (Integer i = 0; i < UserTemplateCount; ++i) FUserTemplates[i] = UserTemplateTable[i];
}

void TZSEProviderPlayingFileInfo::BeforeDestruction() {
  TZBLFileInfoFormatStringFactory* registered = nullptr;
  // The entry is removed only if it is still this provider's own, so a formatter registered later
  // under the same number stays. It happens before the destructor frees FFormatter, which the
  // registry would otherwise still point to.
  if (FindFormatterFactory(1, false, registered) && registered == FFormatter) UnregisterFormatterFactory(1);
  TZSEProviderFileInfo::BeforeDestruction();
}

TZSEProviderPlayingFileInfo::~TZSEProviderPlayingFileInfo() {
  Free(FWaveform);
  Free(FLyricsController);
  Free(FPreviewFormatter);
  Free(FFormatter);
}

void TZSEProviderPlayingFileInfo::AlbumArtChanged() {
  TZSEProviderFileInfo::AlbumArtChanged();
  CoreSendMessage(8212, 0, nullptr);
}

void TZSEProviderPlayingFileInfo::InfoChanged() {
  TZSEProviderFileInfo::InfoChanged();
  // ChapterChanged comes through here as well, and the waveform is then given the name of the same
  // file again.
  FWaveform->SetFileName(HasFile() ? GetFileInfo()->GetFileName() : String());
  CoreSendMessage(8212, 0, nullptr);
}

void TZSEProviderPlayingFileInfo::MarkChanged() {
  TZSEProviderFileInfo::MarkChanged();
  if (TemplateUsesMark(GetDisplayTemplate())) UpdateRunningLine();
}

void TZSEProviderPlayingFileInfo::TextChanged() {
  TZSEProviderFileInfo::TextChanged();
  // Reset before the announcement, so listeners do not read a line that belongs to the previous
  // lyrics.
  FLyricsController->Reset();
  GetBinding()->Changed(u"LiveLyrics");
}

void TZSEProviderPlayingFileInfo::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  // Param2 points to a String that belongs to the sender, and SetChapter copies it. The message
  // numbers are registered only when a core exists, hence the tests against 0.
  if (FUpdateChapterMessage != 0 && Message == FUpdateChapterMessage && Param2)
    SetChapter(*static_cast<const String*>(Param2));
  // A Param1 of 0 forces the reload; with another value it happens only while there is no album
  // art.
  if (FReloadAlbumArtMessage != 0 && Message == FReloadAlbumArtMessage && (Param1 == 0 || !GetAlbumArt()))
    ReloadAlbumArt();
  // Lyrics without timestamps have no line to follow, so the position is not even asked for.
  if (Message == 8213 && GetLyrics()->HasTimestamps())
    FLyricsController->UpdatePosition(GetPlayerFloatValue(nullptr, 4113, 0));
  TZSEProviderFileInfo::CoreMessage(Message, Param1, Param2, Result);
}

void TZSEProviderPlayingFileInfo::LoadFileInfo(const TZBLCustomFileInfo* Record) {
  // Cleared before the base loads the record, so text made during loading does not carry the
  // previous track's chapter. Clearing the field directly also avoids a ChapterChanged for the old
  // record.
  FChapter.clear();
  TZSEProviderFileInfo::LoadFileInfo(Record);
  UpdateRunningLine();
}

void TZSEProviderPlayingFileInfo::SetChapter(const String& Title) {
  if (Title == FChapter) return;
  FChapter = Title;
  ChapterChanged();
}

void TZSEProviderPlayingFileInfo::ChapterChanged() {
  InfoChanged();
  // Spares the running line a new text when the chapter is not in it. With the constructor's
  // templates, the one for local files names %Chapter and the one for URLs does not.
  if (zcContains(u"%chapter", GetDisplayTemplate(), true)) UpdateRunningLine();
}

String TZSEProviderPlayingFileInfo::GetDisplayTemplate() const {
  return zcIsURL(GetFileInfo()->GetFileName()) ? FURLTemplate : FLocalTemplate;
}

void TZSEProviderPlayingFileInfo::UpdateRunningLine() {
  TZSERunningLineController::Instance()->SetText(FormatText(GetDisplayTemplate()));
}

TZSEProviderPlayingFileInfo* PlayingFileInfo() { return GPlayingFileInfo; }

void ProvidersPlayingFileInfoInitialization() {
  GPlayingFileInfo = Create<TZSEProviderPlayingFileInfo>(nullptr);
  GPlayingFileInfo->SetName(u"prvPlayingFileInfo");
}

void ProvidersPlayingFileInfoFinalization() {
  // The provider goes first because its UpdateRunningLine works through the controller's instance.
  FreeAndNil(GPlayingFileInfo);
  TZSERunningLineController::FinalizeInstance();
}
