/*
 * Turns a skin made of an INI file, picture files and old layout documents into one schema
 * document plus a converted layout per form. Convert builds the document skeleton, loads the INI
 * into memory, lets Prepare rename things, then writes menu, hint and forms, and last the layouts.
 * Layout items are converted recursively; a container item pulls in the controls whose parent it
 * is, and a fixed table tells which class and data source a control gets. The in-memory INI, the
 * output document and the list of unplaced controls are shared by these steps, so their order
 * matters. The derived converter adds a step to Prepare that first turns bitmaps into skin images.
 */
#include "zse/formats/ZSE.Formats.Legacy.Converter.h"

#include <algorithm>
#include <utility>

#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/formats/ZSE.Formats.Legacy.Packages.h"

using namespace std::string_view_literals;

namespace {

// The INI section that maps a control's name to the container it sits on. ConvertControls reads it
// to fill a container, and FindControlInfo to see whether a control belongs to QFI.
const String SParents = u"Parents";
const String SProperties = u"properties";
const String SItems = u"items";
const String SItem = u"item";
const String SControls = u"controls";
const String SClass = u"class";
const String SName = u"name";
const String SValue = u"value";
const String SPlaylist = u"Playlist";
const String SFonts = u"Fonts";
const String STabCtrl = u"TabCtrl";
const String SZcsp = u"ZCSP";

// Follow "Clones" and "CustomObjects" no deeper than this: a cycle among them is not found.
constexpr Integer MaxLookupDepth = 16;

// A row ties an old control name to its new class, data link and popup menu. Key is compared
// without regard to case and the first match wins. An empty Source means no link is written, and
// an empty PopupMenu means no such property. "Slider" and "Gauge" are provisional:
// AdjustControlInfo settles the rest from the INI. Rows with a class alone still count, since
// DefaultFrameCount uses them: PlaylistScroll_up is a Button and so defaults to four frames.
struct TControlRow {
  const char16_t* ClassName;
  const char16_t* Key;
  const char16_t* Source;
  const char16_t* SourcePin;
  const char16_t* TargetPin;
  const char16_t* PopupMenu;
};

// clang-format off
const TControlRow LegacyControlTable[] = {
  {u"Button", u"ACBtn", u"acUtilsAudioConverter", u"", u"", u""},
  {u"Button", u"ZEPHOptions", u"acOptions", u"", u"", u""},
  {u"Button", u"Bookmarks", u"prvBookmarks", u"", u"", u""},
  {u"Button", u"btnABRepeat", u"acPlayerRepeatPartAB", u"", u"", u""},
  {u"Button", u"CloseBtn", u"acMainExit", u"", u"", u""},
  {u"Button", u"DSPBtn", u"acMainDSPManager", u"", u"", u""},
  {u"Button", u"FileCopy", u"acPlayableFileCopyFileToClipboard", u"", u"", u""},
  {u"Button", u"FileInfo", u"acPlayableFileShowFileInfo", u"", u"", u""},
  {u"Button", u"FindBtn", u"acSearchAdvanced", u"", u"", u""},
  {u"Button", u"HelpBtn", u"acHelp", u"", u"", u""},
  {u"Button", u"NextBtn", u"acPlayerNextTrack", u"", u"", u""},
  {u"Button", u"NextPLS", u"acPlaylistNext", u"", u"", u""},
  {u"Button", u"OpenBtn", u"acMainOpenFiles", u"", u"", u""},
  {u"Button", u"PauseBtn", u"acPlayerPause", u"", u"", u""},
  {u"Button", u"PlayBtn", u"acPlayerPlay", u"", u"", u""},
  {u"Button", u"PlayPauseBtn", u"acPlayerPlayPause", u"", u"", u""},
  {u"Button", u"PrevBtn", u"acPlayerPrevTrack", u"", u"", u""},
  {u"Button", u"PrevPLS", u"acPlaylistPrev", u"", u"", u""},
  {u"Button", u"QuickSearchBtn", u"acSearchQuick", u"", u"", u""},
  {u"Button", u"SleepBtn", u"acOptionShutdown", u"", u"", u""},
  {u"Button", u"StopBtn", u"acPlayerStop", u"", u"", u""},
  {u"Button", u"TagEdit", u"acPlaylistFocusedItemShowQTE", u"", u"", u""},
  {u"Button", u"TagEditBtn", u"acUtilsTagEditor", u"", u"", u""},
  {u"Button", u"TrayCPY", u"acPlayableFileCopyFileToClipboard", u"", u"", u""},
  {u"Button", u"VisNext", u"acVisualNext", u"", u"", u""},
  {u"Button", u"VisPrev", u"acVisualPrev", u"", u"", u""},
  {u"Button", u"AddBtn", u"", u"", u"", u"pmAdd"},
  {u"Button", u"DelBtn", u"", u"", u"", u"pmDelete"},
  {u"Button", u"btnPlaylistsListMenu", u"", u"", u"", u"pmPlaylistList"},
  {u"Button", u"LiB", u"", u"", u"", u"pmEqualizer"},
  {u"Button", u"MenuBtn", u"", u"", u"", u"pmMainMenu"},
  {u"Button", u"MiscBtn", u"", u"", u"", u"pmMisc"},
  {u"Button", u"PlsManBtn", u"", u"", u"", u"pmManagePlaylist"},
  {u"Button", u"PlsMenu", u"", u"", u"", u"pmMainMenu"},
  {u"Button", u"PlsOpt", u"", u"", u"", u"pmQuickOptions"},
  {u"Button", u"SortBtn", u"", u"", u"", u"pmSorting"},
  {u"Button", u"Utils", u"", u"", u"", u"pmUtilities"},
  {u"Button", u"DSPCfg", u"DSPPluginInfo", u"Action", u"Action", u""},
  {u"Button", u"EQBtn", u"EqualizerFrame", u"Visible", u"Action", u"pmEqualizer"},
  {u"Button", u"HideBtn", u"EqualizerFrame", u"Visible", u"Action", u""},
  {u"Button", u"PlsBtn", u"PlaylistFrame", u"Visible", u"Action", u"pmQuickOptions"},
  {u"Button", u"PlsClose", u"PlaylistFrame", u"Visible", u"Action", u""},
  {u"Button", u"TCN", u"PlaylistTabs", u"ScrollUp", u"Action", u""},
  {u"Button", u"TCP", u"PlaylistTabs", u"ScrollDown", u"Action", u""},
  {u"Button", u"ToTrayBtn", u"ZEPHMainForm", u"Minimize", u"Action", u""},
  {u"Button", u"TrayRoll", u"TrayControl", u"RestoreFromTray", u"Action", u""},
  {u"Button", u"VisualBtn", u"prvVisual", u"ContextMenu", u"ContextMenu", u""},
  {u"Button", u"QFIClose", u"prvQFI", u"ActionClose", u"Action", u""},
  {u"Button", u"QFICopyFile", u"prvQFI", u"ActionCopyFile", u"Action", u""},
  {u"Button", u"QFICopyFileInfo", u"prvQFI", u"ActionCopyInfo", u"Action", u""},
  {u"Button", u"QFIEditTags", u"prvQFI", u"ActionEditInfo", u"Action", u""},
  {u"Button", u"PlaylistScroll_down", u"", u"", u"", u""},
  {u"Button", u"PlaylistScroll_up", u"", u"", u"", u""},
  {u"Switch", u"CapRadio", u"acPlayerRadioCapture", u"", u"", u""},
  {u"Switch", u"EQSwitch", u"acEqualizerSwitch", u"", u"", u""},
  {u"Switch", u"MuteBtn", u"acPlayerVolumeMute", u"", u"", u""},
  {u"Switch", u"Repeat_", u"acPlayerRepeat", u"", u"", u""},
  {u"Switch", u"Shuffle", u"acPlayerShuffle", u"", u"", u""},
  {u"Switch", u"StayOnTop", u"acMainStayOnTop", u"", u"", u""},
  {u"Switch", u"TrayDHFI", u"TrayControl", u"PinChildren", u"Action", u""},
  {u"Switch", u"TraySot", u"TrayControl", u"StayOnTop", u"Action", u""},
  {u"Slider", u"BalanceSlider", u"prvBalance", u"Action", u"Action", u""},
  {u"Slider", u"Chorus", u"prvChorus", u"Action", u"Action", u""},
  {u"Slider", u"Echo", u"prvEcho", u"Action", u"Action", u""},
  {u"Slider", u"Flanger", u"prvFlanger", u"Action", u"Action", u""},
  {u"Slider", u"PitchSlider", u"prvPitch", u"Action", u"Action", u""},
  {u"Slider", u"Reverb", u"prvReverb", u"Action", u"Action", u""},
  {u"Slider", u"ClassSeekBar", u"prvPlayerState", u"Action", u"Action", u"pmJump"},
  {u"Slider", u"SpeedSlider", u"prvSpeed", u"Action", u"Action", u""},
  {u"Slider", u"TempoSlider", u"prvTempo", u"Action", u"Action", u""},
  {u"Slider", u"VolumeBar", u"prvVolume", u"Action", u"Action", u""},
  {u"Slider", u"ZEPHSlider1", u"prvEqualizer", u"Band1", u"Action", u""},
  {u"Slider", u"ZEPHSlider2", u"prvEqualizer", u"Band2", u"Action", u""},
  {u"Slider", u"ZEPHSlider3", u"prvEqualizer", u"Band3", u"Action", u""},
  {u"Slider", u"ZEPHSlider4", u"prvEqualizer", u"Band4", u"Action", u""},
  {u"Slider", u"ZEPHSlider5", u"prvEqualizer", u"Band5", u"Action", u""},
  {u"Slider", u"ZEPHSlider6", u"prvEqualizer", u"Band6", u"Action", u""},
  {u"Slider", u"ZEPHSlider7", u"prvEqualizer", u"Band7", u"Action", u""},
  {u"Slider", u"ZEPHSlider8", u"prvEqualizer", u"Band8", u"Action", u""},
  {u"Slider", u"ZEPHSlider9", u"prvEqualizer", u"Band9", u"Action", u""},
  {u"Slider", u"ZEPHSlider10", u"prvEqualizer", u"Band10", u"Action", u""},
  {u"Slider", u"ZEPHSlider11", u"prvEqualizer", u"Band11", u"Action", u""},
  {u"Slider", u"ZEPHSlider12", u"prvEqualizer", u"Band12", u"Action", u""},
  {u"Slider", u"ZEPHSlider13", u"prvEqualizer", u"Band13", u"Action", u""},
  {u"Slider", u"ZEPHSlider14", u"prvEqualizer", u"Band14", u"Action", u""},
  {u"Slider", u"ZEPHSlider15", u"prvEqualizer", u"Band15", u"Action", u""},
  {u"Slider", u"ZEPHSlider16", u"prvEqualizer", u"Band16", u"Action", u""},
  {u"Slider", u"ZEPHSlider17", u"prvEqualizer", u"Band17", u"Action", u""},
  {u"Slider", u"ZEPHSlider18", u"prvEqualizer", u"Band18", u"Action", u""},
  {u"Slider", u"PreAmp", u"prvEqualizer", u"Preamp", u"Action", u""},
  {u"TimeDisplay", u"ClassDigitsLabel;1", u"prvSleepTime", u"Time", u"DisplayValue", u""},
  {u"TimeDisplay", u"SleepTime", u"prvSleepTime", u"Time", u"DisplayValue", u""},
  {u"TimeDisplay", u"ClassDigitsLabel;7", u"prvSystemTime", u"Time", u"DisplayValue", u""},
  {u"TimeDisplay", u"ClassDigitsLabel;4", u"prvPlayerState", u"TrackPosition", u"DisplayValue", u""},
  {u"DigitsDisplay", u"ClassDigitsLabel;5", u"prvPlayingFileInfo", u"BitRate", u"DisplayValue", u""},
  {u"DigitsDisplay", u"ClassDigitsLabel;6", u"prvPlayingFileInfo", u"SampleRate", u"DisplayValue", u""},
  {u"DigitsDisplay", u"ClassDigitsLabel;2", u"prvPlayerState", u"State", u"DisplayValue", u""},
  {u"DigitsDisplay", u"ClassDigitsLabel;3", u"prvPlayingFileInfo", u"Source", u"DisplayValue", u""},
  {u"CoverArtDisplay", u"ClassCoverArt", u"prvPlayingFileInfo", u"CoverArt", u"DisplayValue", u""},
  {u"CoverArtDisplay", u"QFICover", u"prvQFI", u"CoverArt", u"DisplayValue", u""},
  {u"Rating", u"ClassRating", u"prvPlayingFileInfo", u"Mark", u"DisplayValue", u""},
  {u"Rating", u"QFIRating", u"prvQFI", u"Mark", u"DisplayValue", u""},
  {u"Gauge", u"ClassLevelGauge", u"", u"", u"", u"pmDisplay"},
  {u"Gauge", u"TrayLC", u"prvVisual", u"LevelL", u"DisplayValue", u"pmDisplay"},
  {u"Gauge", u"TrayRC", u"prvVisual", u"LevelR", u"DisplayValue", u"pmDisplay"},
  {u"Animator", u"ClassAnimator", u"", u"", u"", u"pmDisplay"},
  {u"PlaylistBox", u"PlaylistBox", u"", u"", u"", u"pmPlaylistTabs"},
  {u"RunningLine", u"Infobar", u"", u"", u"", u""},
  {u"RunningLine", u"TrayRS", u"", u"", u"", u""},
  {u"TextDisplay", u"ClassTextLabel", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"ClassTextLabel;0", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"ClassTextLabel;1", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"ClassTextLabel;2", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"ClassTextLabel;3", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"ClassTextLabel;4", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"ClassTextLabel;5", u"prvPlayingFileInfo", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"CountLabel", u"Playlist", u"Count", u"DisplayValue", u""},
  {u"TextDisplay", u"DSPBox", u"DSPPluginInfo", u"Info", u"DisplayValue", u""},
  {u"TextDisplay", u"LengthLabel", u"Playlist", u"Duration", u"DisplayValue", u""},
  {u"TextDisplay", u"SizeLabel", u"Playlist", u"Size", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIAlbum", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIArtist", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIDuration", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIFileInfo", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIGenre", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFITitle", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIYear", u"prvQFI", u"FileInfo", u"DisplayValue", u""},
  {u"TextDisplay", u"QFIFileName", u"prvQFI", u"FileName", u"DisplayValue", u""},
  {u"EqualizerDisplay", u"ZEPHEQDisplay", u"prvEqualizer", u"Curve", u"Action", u""},
  {u"SpectrumDisplay", u"ClassSpectrum", u"prvVisual", u"", u"", u"pmDisplay"},
  {u"SpectrumDisplay", u"Spectrum", u"prvVisual", u"", u"", u"pmDisplay"},
  {u"VisualDisplay", u"MultiDisplay", u"prvVisual", u"DisplayValue", u"DisplayValue", u"pmDisplay"},
};
// clang-format on

String RectText(const TRect& R) {
  // Left, top, right, bottom without spaces, so TRect(0, 0, 16, 0) gives "0,0,16,0". Anchors and
  // margins are both written in this form.
  return IntToStr(R.Left) + u"," + IntToStr(R.Top) + u"," + IntToStr(R.Right) + u"," + IntToStr(R.Bottom);
}

// Used for sizes as well as points: width comes first, then height.
String PairText(Integer X, Integer Y) { return IntToStr(X) + u"," + IntToStr(Y); }

String Attr(TZCLXMLNode* Node, StringView Name) { return Node->GetAttributes()->GetValue(Name); }

// The "property" child of that name, or null.
TZCLXMLNode* FindProperty(TZCLXMLNode* Node, StringView Name) {
  TZCLXMLNode* child;
  return XMLNodeFindByName(Node, Name, child) ? child : nullptr;
}

// Anchors are written even when empty, but empty margins or size leave their attribute out.
// BuildPlaylistTabs relies on that, passing anchors alone; callers that want zeros must pass them
// as text, such as "0,0".
TZCLXMLNode* AddPlace(TZCLXMLNode* Node, const String& Anchors, const String& Margins, const String& Size) {
  TZCLXMLNode* place = XMLNodeAddProperty(Node, u"PlaceInfo");
  place->GetAttributes()->AddString(u"anchors", Anchors);
  if (!Margins.empty()) place->GetAttributes()->AddString(u"margins", Margins);
  if (!Size.empty()) place->GetAttributes()->AddString(u"Size", Size);
  return place;
}

// An INI colour text: one integer, or red, green and blue separated by commas.
TColor ParseColor(const String& Text) {
  if (Text.find(u',') != String::npos) {
    // The rectangle parser serves to split the list: Left holds red, Top green and Right blue.
    // TColor keeps red in the lowest byte, so "255,128,0" becomes 0x0080FF. Masking with 0xFF
    // stops a part above 255 from spilling into its neighbour.
    const TRect parts = zcStringToRect(Text);
    return TColor((parts.Left & 0xFF) | ((parts.Top & 0xFF) << 8) | ((parts.Right & 0xFF) << 16));
  }
  // Text that is not a number, or is empty, gives 0, which is black.
  return TColor(StrToIntDef(Text, 0));
}

// Picks the colour out of a full font description, for properties that have no INI key of their
// own. The result stays 0 if the parser leaves the colour untouched.
Integer ColorOfFont(const String& FontText) {
  String name;
  Integer color = 0, height = 0, style = 0;
  zcStringToFont(FontText, name, color, height, style);
  return color;
}

bool IsIdentifierStart(Char C) { return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_'; }

// ASCII rules: a letter or underscore, then letters, digits or underscores. "Tab1" passes; "1Tab",
// an empty text and names with Cyrillic letters do not.
bool IsIdentifier(const String& Text) {
  if (Text.empty() || !IsIdentifierStart(Text[0])) return false;
  return std::all_of(Text.begin() + 1, Text.end(),
                     [](Char c) { return IsIdentifierStart(c) || (c >= u'0' && c <= u'9'); });
}

}  // namespace

// ---- converter ------------------------------------------------------------------------------

TZSESkinFormatZCS3v2Converter::TZSESkinFormatZCS3v2Converter(TZSESkin* ASkin) : TZSESkinConverter(ASkin) {}

// Convert already clears these three members when it ends, so this covers an object destroyed
// outside that path. FParentKeys is a plain vector made with new, hence delete; the other two are
// class-library objects and go through Free.
TZSESkinFormatZCS3v2Converter::~TZSESkinFormatZCS3v2Converter() {
  delete FParentKeys;
  Free(FIni);
  Free(FDocument);
}

// The order of steps is a contract. The skeleton nodes must exist before ConvertForms looks them
// up by name. Prepare must rename files and sections before they are read under their new names.
// ConvertForms must come before ConvertLayouts, because EqualizerMargins still reads the equalizer
// layout that ConvertLayouts later removes from the skin.
void TZSESkinFormatZCS3v2Converter::Convert() {
  FDocument = Create<TZCLXMLDocument>();
  // The conversion's own state goes when it ends, whether it succeeds or not.
  TScopeGuard cleanUp([this] {
    FreeAndNil(FIni);
    delete FParentKeys;
    FParentKeys = nullptr;
    FreeAndNil(FDocument);
  });
  TZCLXMLNode* root = FDocument->Add(u"skin");
  root->Add(u"forms");
  TZCLXMLNode* properties = root->Add(SProperties);
  properties->Add(u"menu");
  properties->Add(u"hint");
  // If no main INI can be loaded, the conversion still goes on with this in-memory one, and
  // missing keys fall back to the defaults given at each read.
  FIni = TZCLIniFile::CreateInMemory();
  if (LegacyLoadMainIni(FSkin, FIni)) FSkin->GetFiles()->Delete(u"Main.ini", sfkUnknown);
  Prepare();
  ConvertForms();
  ConvertLayouts();
  // The INI is not needed after the layouts. FreeAndNil leaves the member null, so the guard does
  // not free it a second time.
  FreeAndNil(FIni);
  FSkin->GetResources()->SaveSchema(u"Schema", FDocument);
}

// Brings old names in line with the form names used later: addForm reads the INI section named
// like the form. The main layout document is still called MainFrame, which is why ConvertLayouts
// keeps a pair of names for it.
void TZSESkinFormatZCS3v2Converter::Prepare() {
  FSkin->GetFiles()->Rename(u"EqFrame", u"EqualizerFrame", sfkDocument);
  FIni->RenameSection(u"MainFrame", u"ZEPHMainForm");
}

// In this mode the playlist and equalizer get no forms of their own; their layouts are merged into
// the main one. The flag is read from the INI at each call, so it must not be asked after Convert
// has freed FIni.
bool TZSESkinFormatZCS3v2Converter::IsAllInOneMode() { return FIni->ReadBool(u"FILE", u"AllInOneMode", false); }

// Copies the raw INI text without checking it. A missing key writes no property and returns false,
// which callers use to supply a fallback or try another key.
bool TZSESkinFormatZCS3v2Converter::CopyIniValue(TZCLXMLNode* Node, const String& Section, const String& Name,
                                                 const String& Key) {
  String value;
  if (!FIni->ReadValue(Section, Key, value)) return false;
  XMLNodeAddValue(Node, Name, value);
  return true;
}

void TZSESkinFormatZCS3v2Converter::CopyIniAlignment(TZCLXMLNode* Node, const String& Section, const String& Name,
                                                     const String& Key, Integer Default) {
  static const char16_t* const names[] = {u"taLeftJustify", u"taRightJustify", u"taCenter"};
  // The INI number is an index into the names: 1 gives taRightJustify and 2 taCenter. Default
  // applies when the key is missing; the tabs pass 2, the other callers 0.
  const Integer value = FIni->ReadInteger(Section, Key, Default);
  // Values outside the enumeration fall back to its first member rather than an unreadable name.
  XMLNodeAddValue(Node, Name, String(names[value >= 0 && value <= 2 ? value : 0]));
}

// The property is written whether or not the picture was there to rename. After this call the
// picture goes by NewName, so code that needs it under OldName, such as a size lookup, has to run
// first.
void TZSESkinFormatZCS3v2Converter::CopyTexture(TZCLXMLNode* Node, const String& Name, const String& NewName,
                                                const String& OldName) {
  FSkin->GetFiles()->Rename(OldName, NewName, sfkImage);
  XMLNodeAddValue(Node, Name, NewName);
}

// Measures one frame, not the whole strip: a picture of four frames gives a quarter of its length
// along the strip. An image that stays empty after loading gives a default TSize, so callers need
// no check of their own.
TSize TZSESkinFormatZCS3v2Converter::GetImageFrameSize(const String& Name) {
  TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
  TSize size;
  FSkin->GetResources()->LoadImage(Name, image.Get());
  if (!image->Empty()) size = TSize(image->FrameWidth(), image->FrameHeight());
  return size;
}

// An empty Source makes this a no-op, which lets ConvertControl pass table rows without a link
// straight in. Repeated calls on one node collect their links under the same "bindings" property.
// Empty pins and expressions are left out rather than written as blank attributes.
void TZSESkinFormatZCS3v2Converter::AddLink(TZCLXMLNode* Node, const String& Source, const String& SourcePin,
                                            const String& TargetPin, const String& Expression) {
  if (Source.empty()) return;
  TZCLXMLNode* bindings = XMLNodeFindOrAddProperty(Node, u"bindings");
  TZCLXMLNode* link = bindings->Add(u"link");
  TZCLXMLAttributes* attributes = link->GetAttributes();
  attributes->AddString(u"Source", Source);
  if (!SourcePin.empty()) attributes->AddString(u"SourcePin", SourcePin);
  if (!TargetPin.empty()) attributes->AddString(u"TargetPin", TargetPin);
  if (!Expression.empty()) attributes->AddString(u"Expression", Expression);
}

// Margins and size are passed as text that is never empty, so a control without these keys still
// gets explicit zeros such as "0,0".
void TZSESkinFormatZCS3v2Converter::AddPlaceInfo(TZCLXMLNode* Node, const String& Name) {
  AddPlace(Node, RectText(FIni->ReadRect(Name, u"PlaceAnchors")), RectText(FIni->ReadRect(Name, u"PlaceMargins")),
           PairText(FIni->ReadInteger(Name, u"PlaceWidth", 0), FIni->ReadInteger(Name, u"PlaceHeight", 0)));
}

// Makes a layout item's name usable as an identifier. Names that are already valid, and the empty
// name, pass unchanged. "My-Bar 1" becomes "My_Bar_1". If replacing is not enough, as with "1st"
// or a name in Cyrillic letters, a fresh id is used and the old name is lost.
String TZSESkinFormatZCS3v2Converter::MakeIdent(const String& Text) {
  if (Text.empty() || IsIdentifier(Text)) return Text;
  // The sv suffix matters: the list holds a NUL character in the middle, and a view built from a
  // plain pointer would end there and lose the quotation marks that follow it.
  static const StringView replaced = u"%=:+-\\/*;,|(){}<>[].@#$^&?!\"' \r\n\t\0\u00AB\u00BB\u201C\u201D_"sv;
  String result = Text;
  for (Char& c : result)
    if (replaced.find(c) != StringView::npos) c = u'_';
  return IsIdentifier(result) ? result : SchemaNewId();
}

// Reads a layout and removes it from the skin, so a second call for the same name returns null.
// That is how a layout merged into the main form is kept from being converted again on its own.
// The caller owns the result.
TZCLXMLDocument* TZSESkinFormatZCS3v2Converter::TakeLayoutFile(const String& Name) {
  TZSESkinFile* file;
  if (!FSkin->GetFiles()->Find(Name, sfkDocument, file)) return nullptr;
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  {
    // The old layouts are read as Windows-1251, the Cyrillic code page. The encoding object is
    // freed when this block ends, after parsing.
    TEncoding* encoding = TEncoding::GetEncoding(1251);
    TScopeGuard freeEncoding([encoding] { TEncoding::FreeEncoding(encoding); });
    const IPtr<IZCLStreamContainer> data = file->GetData();
    if (data) {
      TStream* stream = data->LockStream();
      TScopeGuard unlock([&] { data->UnlockStream(); });
      document->LoadFromStream(stream, encoding);
    }
  }
  // Deleted only now, when the stream has been unlocked and the data released. If parsing throws,
  // this line is not reached and the layout stays in the skin.
  FSkin->GetFiles()->Delete(Name, sfkDocument);
  return document.Release();
}

// ---- forms, menu and hint -------------------------------------------------------------------

void TZSESkinFormatZCS3v2Converter::ConvertForms() {
  // The two arrow pictures come from the program's own resources and are added before the form
  // nodes are looked for.
  TZSESkinFiles* files = FSkin->GetFiles();
  files->AddFromResource(u"FloatArrow", sfkImage, nullptr, u"DEFAULT-FLOATARROW", SZcsp);
  files->AddFromResource(u"FloatArrowVert", sfkImage, nullptr, u"DEFAULT-FLOATARROW-VERT", SZcsp);

  TZCLXMLNode* skin = FDocument->FindNode(u"skin");
  if (!skin) return;
  if (TZCLXMLNode* properties = skin->FindNode(SProperties)) {
    if (TZCLXMLNode* menu = properties->FindNode(u"menu")) ConvertMenu(menu);
    if (TZCLXMLNode* hint = properties->FindNode(u"hint")) ConvertHint(hint);
  }
  TZCLXMLNode* forms = skin->FindNode(u"forms");
  if (!forms) return;
  // Name serves both as the form's name and as the INI section to read. The properties node is
  // returned so that the caller can add a placement to it.
  auto addForm = [&](const String& Name, const String& Master) {
    TZCLXMLNode* form = forms->Add(u"form");
    form->GetAttributes()->AddString(SName, Name);
    if (!Master.empty()) form->GetAttributes()->AddString(u"master", Master);
    TZCLXMLNode* properties = form->Add(SProperties);
    CopyIniValue(properties, Name, u"MagnetRectOffsets");
    CopyIniValue(properties, Name, u"SizingHitTestAreaWidth");
    return properties;
  };
  auto addPlacement = [](TZCLXMLNode* Properties, Integer Value, const TRect& Margins) {
    TZCLXMLNode* placement = XMLNodeAddProperty(Properties, u"Placement");
    placement->GetAttributes()->AddString(SValue, IntToStr(Value));
    placement->GetAttributes()->AddString(u"margins", RectText(Margins));
  };
  addForm(u"ZEPHMainForm", String());
  addForm(u"QFI", String());
  addForm(u"DropWheel", String());
  // In all-in-one mode these two frames live inside the main form's layout, so they get no form
  // entries here.
  if (!IsAllInOneMode()) {
    addForm(u"PlaylistFrame", u"ZEPHMainForm");
    TZCLXMLNode* equalizer = addForm(u"EqualizerFrame", u"ZEPHMainForm");
    // EqualizerMargins sets this to 1 or 2 along with the margins, so it must run before the value
    // is written.
    Integer placement = 2;
    const TRect margins = EqualizerMargins(placement);
    addPlacement(equalizer, placement, margins);
  }
  addForm(u"TrayControl", String());
  TZCLXMLNode* flow = addForm(u"TrayControlFlow", u"TrayControl");
  // The flow panel's margins are the tray form's magnet offsets less the indent: offsets of 5 at
  // top and bottom with the default indent 2 give 3 and 3. The subtraction is done in Int64 so it
  // cannot overflow before LegacySaturate takes the result.
  const TRect offsets = FIni->ReadRect(u"TrayControl", u"MagnetRectOffsets");
  const Integer indent = FIni->ReadInteger(u"TCCTRL", u"Indent", 2);
  addPlacement(
      flow, 1,
      TRect(0, LegacySaturate(Int64(offsets.Top) - indent), 0, LegacySaturate(Int64(offsets.Bottom) - indent)));
}

// Works out where the equalizer sits from the Extends rectangle, in which Top doubles as a mode.
// Below -1 it gives placement 1 with one computed top margin. Exactly -1 asks for centring, and
// other values are used as they are; both of these give placement 2. Left and right are swapped in
// the placement 2 results.
TRect TZSESkinFormatZCS3v2Converter::EqualizerMargins(Integer& Placement) {
  TRect e = FIni->ReadRect(u"EquaForm", u"Extends");
  std::swap(e.Left, e.Right);
  Placement = e.Top < -1 ? 1 : 2;
  if (e.Top < -1) {
    Integer alignMargins = 0;
    TZSESkinFile* file;
    // The layout is only looked at, not taken, since ConvertLayouts still has to convert it. A
    // missing file, or a first element with another name than EQ, leaves the extra margin at 0.
    if (FSkin->GetFiles()->Find(u"EqualizerFrame", sfkDocument, file)) {
      TObjectHolder<TZSELegacyXML> layout(Create<TZSELegacyXML>());
      FSkin->GetResources()->LoadDocument(u"EqualizerFrame", layout.Get());
      TZCLXMLNode* first = layout->GetNode(0);
      TZCLXMLNode* element = first ? first->GetNode(0) : nullptr;
      if (element && SameText(Attr(element, u"Name"), u"EQ")) {
        const TRect m = element->GetAttributes()->GetValueAsRect(u"AlignMargins");
        alignMargins = LegacySaturate(Int64(m.Top) + m.Bottom);
      }
    }
    // The negative Top shortens the picture's height. With EQ 116 high, Top -100 and align margins
    // that add up to 4, the top margin is 116 - 100 + 4 = 20. The terms are summed in Int64, so
    // extreme INI values cannot overflow.
    return TRect(0, LegacySaturate(Int64(GetImageFrameSize(u"EQ").cy) + e.Top + alignMargins), 0, 0);
  }
  // Centres the EQ picture against MainClient and MainDock stacked together. Heights of 200 and 20
  // with an EQ of 120 give (200 + 20 - 120) / 2 = 50.
  if (e.Top == -1)
    e.Top = (GetImageFrameSize(u"MainClient").cy + GetImageFrameSize(u"MainDock").cy - GetImageFrameSize(u"EQ").cy) / 2;
  return e;
}

// Hint colours have no fallback: a key missing from the INI leaves its property out of the schema.
void TZSESkinFormatZCS3v2Converter::ConvertHint(TZCLXMLNode* Hint) {
  CopyIniValue(Hint, SFonts, u"ColorBorder", u"InfoBorderColor");
  CopyIniValue(Hint, SFonts, u"ColorContent1", u"InfoHintColor");
  CopyIniValue(Hint, SFonts, u"ColorContent2", u"HintColor");
  CopyIniValue(Hint, SFonts, u"ColorText", u"HintText");
}

void TZSESkinFormatZCS3v2Converter::ConvertMenu(TZCLXMLNode* Menu) {
  // The menu images are still a bitmap here even for skins whose bitmaps are converted, because
  // ConvertBitmaps skips ImgList. The rename therefore asks for the bitmap kind.
  FSkin->GetFiles()->Rename(u"ImgList", u"MenuImages", sfkBitmap);
  CopyIniValue(Menu, SFonts, u"Font", u"MenuFont");
  // clMenuBar is a system colour index, so the fallback resolves it to a real RGB value on the
  // machine doing the conversion. The second border falls back to 16777215, which is 0xFFFFFF,
  // white.
  if (!CopyIniValue(Menu, SFonts, u"ColorBorder1", u"BorderColor"))
    XMLNodeAddValue(Menu, u"ColorBorder1", IntToStr(Integer(ColorToRGB(clMenuBar))));
  if (!CopyIniValue(Menu, SFonts, u"ColorBorder2", u"BorderColor2"))
    XMLNodeAddValue(Menu, u"ColorBorder2", u"16777215");
  XMLNodeAddValue(Menu, u"Texture", u"Menu");
  String fontName;
  Integer color = 0, height = 0, style = 0;
  // The two state fonts share the name and height of the normal menu font. Their colour and style
  // come from separate keys, such as MenuFont_Sel and MenuFont_SelStyle, and the mask keeps the
  // four low style bits, so 19 is read as 3.
  zcStringToFont(FIni->ReadString(SFonts, u"MenuFont", String()), fontName, color, height, style);
  for (const auto& [property, state] : {std::pair(u"FontSelected", u"Sel"), std::pair(u"FontDisabled", u"Disabled")}) {
    const String key = String(u"MenuFont_") + state;
    XMLNodeAddValue(Menu, property,
                    zcFontToString(fontName, FIni->ReadInteger(SFonts, key, 0), height,
                                   FIni->ReadInteger(SFonts, key + u"Style", 0) & 0xF));
  }
  CopyIniValue(Menu, SFonts, u"ColorListBorder", u"BMColorBorder");
  CopyIniValue(Menu, SFonts, u"ColorListRow1", u"BMColorContent");
  CopyIniValue(Menu, SFonts, u"ColorListRow2", u"BMColorContent");
  CopyIniValue(Menu, SFonts, u"ColorListText", u"BMColorFont");
  // Finds the selection colour in three steps: its own key, then BMSelectionColor, then one
  // derived from the content colour. The result is written back to the INI so that the two copies
  // below work the same way in each case.
  if (!FIni->ExistsKey(SFonts, u"BMColorSelection")) {
    TColor selection;
    if (FIni->ExistsKey(SFonts, u"BMSelectionColor")) {
      selection = FIni->ReadColor(SFonts, u"BMSelectionColor", clBlack);
    } else {
      // Darkens each channel to nine tenths and drops the fraction: 255 gives 229. Channels are
      // scaled apart and shifted back, so none can carry into another. Without a content colour
      // the start is black and stays black.
      const Cardinal content = Cardinal(FIni->ReadColor(SFonts, u"BMColorContent", clBlack));
      const Single factor = 0.9f;
      const auto scale = [&](Integer Shift) { return Cardinal(Single((content >> Shift) & 0xFF) * factor) << Shift; };
      selection = TColor(scale(0) | scale(8) | scale(16));
    }
    FIni->WriteInteger(SFonts, u"BMColorSelection", Integer(selection));
  }
  CopyIniValue(Menu, SFonts, u"ColorListSelection", u"BMColorSelection");
  CopyIniValue(Menu, SFonts, u"ColorListSelectionHot", u"BMColorSelection");
}

// ---- layouts --------------------------------------------------------------------------------

void TZSESkinFormatZCS3v2Converter::ConvertLayouts() {
  // MainFrame must stay first. In all-in-one mode its conversion takes the playlist and equalizer
  // layouts out of the skin, and their own turns further down then find nothing and do nothing.
  static const std::pair<const char16_t*, const char16_t*> layouts[] = {{u"MainFrame", u"ZEPHMainForm"},
                                                                        {u"PlaylistFrame", u"PlaylistFrame"},
                                                                        {u"EqualizerFrame", u"EqualizerFrame"},
                                                                        {u"DropWheel", u"DropWheel"},
                                                                        {u"QFI", u"QFI"},
                                                                        {u"TrayControl", u"TrayControl"},
                                                                        {u"TrayControlFlow", u"TrayControlFlow"}};
  for (const auto& [oldName, formName] : layouts) ConvertLayout(oldName, formName);
}

// A form without a layout file, or with an empty one, gets no schema. Only the first top-level
// node is converted. The result is saved under the new form name, so MainFrame ends up as
// ZEPHMainForm.
void TZSESkinFormatZCS3v2Converter::ConvertLayout(const String& OldName, const String& FormName) {
  TObjectHolder<TZCLXMLDocument> old(TakeLayoutFile(OldName));
  if (!old) return;
  TObjectHolder<TZCLXMLDocument> document(Create<TZCLXMLDocument>());
  if (TZCLXMLNode* first = old->GetNode(0)) {
    TZCLXMLNode* root = document->Add(SItem);
    ConvertLayoutItem(first, root);
    if (IsAllInOneMode() && SameText(OldName, u"MainFrame")) WrapItems(root, false);
    // The prefix test covers both TrayControl and TrayControlFlow.
    if (StartsText(u"TrayControl", OldName)) WrapItems(root, true);
    FSkin->GetResources()->SaveSchema(FormName, document.Get());
  }
}

// Puts one client-aligned item between the root and its children, so that size limits and resize
// flags can sit on that item instead of the root. A root without items is left as it is.
void TZSESkinFormatZCS3v2Converter::WrapItems(TZCLXMLNode* Root, bool Tray) {
  TZCLXMLNode* items = Root->FindNode(SItems);
  if (!items) return;
  // Counted before the wrapper is added to the same list. The loop below moves just the old
  // children; with a later count the wrapper would be made its own child.
  const Integer count = items->GetCount();
  TZCLXMLNode* wrapper = items->Add(SItem);
  wrapper->GetAttributes()->AddString(SClass, u"Item");
  TZCLXMLNode* properties = wrapper->Add(SProperties);
  TZCLXMLNode* inner = wrapper->Add(SItems);
  // Each move takes a node out of items, so going from the end keeps the lower indexes valid.
  for (Integer i = count - 1; i >= 0; --i) items->GetNode(i)->SetParent(inner);
  XMLNodeAddValue(properties, u"Alignment", u"laClient");
  if (Tray || FIni->ReadBool(u"FILE", u"FormDisableResizing", false)) {
    XMLNodeAddValue(properties, u"AllowResizeByHeight", u"False");
    XMLNodeAddValue(properties, u"AllowResizeByWidth", u"False");
  }
  // The minimal size applies to the main form only. One non-zero value is enough to write both, so
  // a width of 300 without a height gives "300,0".
  if (!Tray) {
    const Integer w = FIni->ReadInteger(u"FILE", u"FormMinW", 0), h = FIni->ReadInteger(u"FILE", u"FormMinH", 0);
    if (w != 0 || h != 0) XMLNodeAddValue(properties, u"SizeMinimal", PairText(w, h));
  }
}

// Chooses the new class and the treatment of an old layout item, without changing anything in it.
// NewClass starts as "Item" and keeps that value for plain, inlined and playlist-site items. The
// name is looked at only for dock sites, and the all-in-one test comes first there, so a frame is
// inlined in that mode before it could become a DockSite.
TZSESkinFormatZCS3v2Converter::TLayoutItemKind TZSESkinFormatZCS3v2Converter::ClassifyLayoutItem(
    TZCLXMLNode* Old, String& NewClass) {
  const String name = Attr(Old, SName);
  const String oldClass = Attr(Old, SClass);
  const bool isFrame = SameText(name, u"PlaylistFrame") || SameText(name, u"EqualizerFrame");
  NewClass = u"Item";
  if (SameText(oldClass, u"TZEPHLayoutTextureItem")) {
    NewClass = u"Texture";
    return TLayoutItemKind::Texture;
  }
  if (SameText(oldClass, u"TZEPHLayoutContainerItem")) {
    NewClass = u"Container";
    return TLayoutItemKind::Container;
  }
  if (!SameText(oldClass, u"TZEPHLayoutDockSiteItem")) return TLayoutItemKind::Plain;
  if (IsAllInOneMode() && isFrame) return TLayoutItemKind::Inlined;
  if (SameText(name, u"TabCtrl")) {
    NewClass = u"Container";
    return TLayoutItemKind::Tabs;
  }
  if (SameText(name, u"Container")) return TLayoutItemKind::PlaylistSite;
  if (isFrame) {
    NewClass = u"DockSite";
    return TLayoutItemKind::DockSite;
  }
  NewClass = u"Site";
  return TLayoutItemKind::Site;
}

// Does the work that depends on the kind, and may rewrite attributes of the old node: names,
// minimal size, resize flag. ConvertLayoutItemPlacement reads those attributes afterwards, so it
// has to run second.
void TZSESkinFormatZCS3v2Converter::ConvertLayoutItemKind(TLayoutItemKind Kind, TZCLXMLNode* Old, TZCLXMLNode* Item,
                                                          TZCLXMLNode* Properties) {
  // Copied before the switch changes the old node's name, because textures, links and the control
  // lookup need the original one.
  const String name = Attr(Old, SName);
  switch (Kind) {
    case TLayoutItemKind::Tabs:
      BuildPlaylistTabs(Old, Item);
      break;
    case TLayoutItemKind::PlaylistSite:
      Old->GetAttributes()->SetValue(SName, u"PlaylistSite");
      BuildPlaylistSite(Item);
      break;
    case TLayoutItemKind::Site:
    case TLayoutItemKind::DockSite:
      // The item points to the control by its old name and takes a new name itself: PlaylistFrame
      // gives ControlName "PlaylistFrame" and the item name "PlaylistFrameSite". The MainDock link
      // further down refers to that second name.
      XMLNodeAddValue(Properties, u"ControlName", name);
      Old->GetAttributes()->SetValue(SName, name + u"Site");
      break;
    case TLayoutItemKind::Texture:
    case TLayoutItemKind::Container: {
      XMLNodeAddValue(Properties, u"Texture", name);
      if (SameText(name, u"TCCTRL")) Old->GetAttributes()->SetValue(u"AllowResizeByWidth", u"0");
      if (!IsAllInOneMode()) {
        if (SameText(name, u"MainDock")) AddLink(Properties, u"PlaylistFrameSite", u"Visibility", u"State");
        if (SameText(name, u"PlsTopDock"))
          AddLink(Properties, u"PlaylistFrame", u"Docked", u"Visibility", u"not Value");
      }
      if (Kind == TLayoutItemKind::Container) {
        String clip;
        if (Old->GetAttributes()->TryGetValue(u"ClipChildrens", clip))
          XMLNodeAddValue(Properties, u"ClipChildrens", clip);
        // Controls are found by the container's old name, which is the parent value in the INI.
        // The node is removed again when no control was added to it.
        TZCLXMLNode* controls = Item->Add(SControls);
        ConvertControls(controls, name);
        XMLNodeFreeIfEmpty(controls, false);
      }
      break;
    }
    default:
      break;
  }
}

// Copies the attributes common to the item kinds. It reads them from the old node after
// ConvertLayoutItemKind may have replaced them, so an adjusted name or minimal size is what gets
// written. Missing attributes produce no property.
void TZSESkinFormatZCS3v2Converter::ConvertLayoutItemPlacement(TZCLXMLNode* Old, TZCLXMLNode* Properties) {
  TZCLXMLAttributes* attributes = Old->GetAttributes();
  String value;
  // The new value is the old one with a prefix: Client becomes laClient.
  if (attributes->TryGetValue(u"Align", value)) XMLNodeAddValue(Properties, u"Alignment", u"la" + value);
  if (attributes->TryGetValue(u"Name", value)) XMLNodeAddValue(Properties, SName, MakeIdent(value));
  if (!IsAllInOneMode()) {
    const String current = Attr(Old, SName);
    if (SameText(current, u"PlsLeftBar") || SameText(current, u"PlsRightBar") || SameText(current, u"PlsBottomBar"))
      AddLink(Properties, u"PlaylistFrame", u"Docked", u"State");
  }
  if (attributes->TryGetValue(u"AlignLevel", value)) XMLNodeAddValue(Properties, u"AlignmentLevel", value);
  if (attributes->TryGetValue(u"AlignMargins", value)) XMLNodeAddValue(Properties, u"AlignmentMargins", value);
  if (attributes->TryGetValue(u"MaxSize", value)) {
    // One exact value, 5 by 2000, is replaced by "0,0"; other maximal sizes are copied as they
    // stand.
    const TPoint size = zcStringToPoint(value);
    XMLNodeAddValue(Properties, u"SizeMaximal", size == TPoint(5, 2000) ? String(u"0,0") : value);
  }
  if (attributes->TryGetValue(u"MinSize", value)) XMLNodeAddValue(Properties, u"SizeMinimal", value);
  for (const char16_t* same : {u"AllowResizeByHeight", u"AllowResizeByWidth", u"AutoSize"})
    if (attributes->TryGetValue(same, value)) XMLNodeAddValue(Properties, same, value);
}

// Converts one old item into the empty node the caller has made, then its children in the same
// way. Kind first, placement second, children last: the first step may add child nodes to the old
// item or an items list to the new one, and the loop at the end relies on finding them.
void TZSESkinFormatZCS3v2Converter::ConvertLayoutItem(TZCLXMLNode* Old, TZCLXMLNode* Item) {
  const String name = Attr(Old, SName);
  // In all-in-one mode this dock is left as the bare node already added by the caller, and its
  // children are not converted.
  if (IsAllInOneMode() && SameText(name, u"PlsTopDock")) return;

  String newClass;
  const TLayoutItemKind kind = ClassifyLayoutItem(Old, newClass);
  if (kind == TLayoutItemKind::Inlined) {
    // The frame's own layout takes the item's place, filling it.
    if (TZCLXMLDocument* frame = TakeLayoutFile(name)) {
      // The frame's top node is added under the old item, so the loop over children below converts
      // it as if it had been there from the start. Its alignment is forced to Client so that it
      // fills the place. If the frame has no layout file, the item simply stays without this
      // child.
      if (TZCLXMLNode* top = frame->GetNode(0)) {
        TZCLXMLNode* copy = Old->Add(top->GetNodeName());
        copy->Assign(top);
        copy->GetAttributes()->SetValue(u"Align", u"Client");
      }
      Free(frame);
    }
  }

  TZCLXMLNode* properties = Item->Add(SProperties);
  Item->GetAttributes()->SetValue(SClass, newClass);
  ConvertLayoutItemKind(kind, Old, Item, properties);
  ConvertLayoutItemPlacement(Old, properties);
  XMLNodeFreeIfEmpty(properties, true);

  if (Old->GetCount() > 0) {
    // BuildPlaylistSite may have created the list already; old children are then appended to it
    // instead of starting a second one.
    TZCLXMLNode* items = Item->FindNode(SItems);
    if (!items) items = Item->Add(SItems);
    for (Integer i = 0; i < Old->GetCount(); ++i) ConvertLayoutItem(Old->GetNode(i), items->Add(SItem));
  }
}

// Builds the playlist area from scratch: a border picture on the left and right, and between them
// a container with the playlist and its scroll bar. The scroll bar picture's frame width is used
// twice, as the playlist's right margin and as the bar's own width. At 16 pixels that means
// margins "0,0,16,0" and size "16,0", so the two do not overlap.
void TZSESkinFormatZCS3v2Converter::BuildPlaylistSite(TZCLXMLNode* Item) {
  const Integer scrollWidth = GetImageFrameSize(u"PlaylistScroll").cx;
  TZCLXMLNode* items = Item->Add(SItems);
  for (const auto& [name, alignment] : {std::pair(u"PlsLBrdr", u"laLeft"), std::pair(u"PlsRBrdr", u"laRight")}) {
    TZCLXMLNode* border = items->Add(SItem);
    border->GetAttributes()->AddString(SClass, u"Texture");
    TZCLXMLNode* properties = border->Add(SProperties);
    XMLNodeAddValue(properties, u"Alignment", alignment);
    XMLNodeAddValue(properties, SName, name);
    XMLNodeAddValue(properties, u"Texture", name);
    // Very tall borders are cut to their top: the stretched middle repeats it anyway.
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    FSkin->GetResources()->LoadImage(name, image.Get());
    if (image->HasPixels() && image->GetHeight() > 300) {
      image->CheckUnpacked();
      const TRect frame = image->GetFrameRect(0);
      // The buffer holds 300 rows, but no more rows than the first frame has are copied. A row
      // starts at (Top + y) * image width + Left: in an image 40 wide with the frame at Left 10
      // and Top 5, row 0 starts at pixel 210.
      const Integer width = frame.Right - frame.Left, rows = std::min(300, frame.Bottom - frame.Top);
      std::vector<TZCLPixel32> pixels(size_t(width) * 300);
      const TZCLPixel32* source = image->GetPixels();
      for (Integer y = 0; y < rows; ++y)
        std::copy_n(source + size_t(frame.Top + y) * image->GetWidth() + frame.Left, width,
                    pixels.begin() + size_t(y) * width);
      TObjectHolder<TZCLSkinImage> cut(Create<TZCLSkinImage>());
      cut->LoadFromBits(pixels.data(), width, 300);
      FSkin->GetResources()->SaveImage(name, cut.Get());
    }
  }
  TZCLXMLNode* container = items->Add(SItem);
  container->GetAttributes()->AddString(SClass, u"Container");
  XMLNodeAddValue(container->Add(SProperties), u"Alignment", u"laClient");
  TZCLXMLNode* controls = container->Add(SControls);

  // The playlist and its scroll bar are written differently: the first refers to an existing
  // control through "link", the second creates one through "class" and is then bound to the
  // playlist's Scrolling pin.
  TZCLXMLNode* playlist = controls->Add(u"control");
  playlist->GetAttributes()->AddString(u"link", u"Playlist");
  TZCLXMLNode* properties = playlist->Add(SProperties);
  BuildPlaylistResources(XMLNodeAddProperty(properties, u"Resources"));
  AddPlace(properties, u"1,1,1,1", RectText(TRect(0, 0, scrollWidth, 0)), u"0,0");

  TZCLXMLNode* scrollBar = controls->Add(u"control");
  scrollBar->GetAttributes()->AddString(SClass, u"ScrollBar");
  properties = scrollBar->Add(SProperties);
  AddPlace(properties, u"0,1,1,1", u"0,0,0,0", PairText(scrollWidth, 0));
  XMLNodeAddValue(properties, u"Name", u"PlaylistScrollBar");
  AddLink(properties, u"Playlist", u"Scrolling", u"Action");
  CopyTexture(properties, u"Skin", u"PlaylistScroll", u"PlaylistScroll");
  // The old "up" picture showed the button that scrolls down, and the other way round.
  CopyTexture(properties, u"SkinButtonDown", u"PlaylistScrollButtonDown", u"PlaylistScroll_up");
  CopyTexture(properties, u"SkinButtonUp", u"PlaylistScrollButtonUp", u"PlaylistScroll_down");
  CopyTexture(properties, u"SkinThumb", u"PlaylistScrollThumb", u"PlaylistScroll_thumb");
  CopyIniValue(properties, u"PlaylistScroll_thumb", u"SkinThumbOffsets", u"ContentOffset");
}

// Fills the playlist's colours, fonts and textures in two passes. First the values are written as
// plain INI text, then the colours listed at the end are rewritten with an alpha part.
// BackgroundColor and ItemTextColorDead are not on that list and keep their INI text.
void TZSESkinFormatZCS3v2Converter::BuildPlaylistResources(TZCLXMLNode* Resources) {
  for (const char16_t* none : {u"ItemBackgroundColor", u"ItemBackgroundColor2", u"HeaderBackgroundColor"})
    XMLNodeAddValue(Resources, none, u"536870911");
  CopyIniValue(Resources, SPlaylist, u"BackgroundColor", u"BK");
  CopyIniValue(Resources, SPlaylist, u"ItemHighlightColorPlaying", u"ABK");
  CopyIniValue(Resources, SPlaylist, u"ItemHighlightColorSelected", u"SBK");
  CopyIniValue(Resources, SPlaylist, u"ItemHighlightColorSelectedPlaying", u"SABK");
  // Without a focus colour the rectangle takes the text colour of the normal item font.
  if (!CopyIniValue(Resources, SPlaylist, u"FocusRectColor", u"FocusColor"))
    XMLNodeAddValue(Resources, u"FocusRectColor", ColorOfFont(FIni->ReadString(SPlaylist, u"Nrm", String())));
  // The plain key holds the second line's font and the same key with "Hdr" the first line's. For a
  // playing item, ItemLine2FontPlaying comes from Act and ItemLine1FontPlaying from ActHdr.
  for (const auto& [suffix, key] : {std::pair(u"", u"Nrm"), std::pair(u"Playing", u"Act"),
                                    std::pair(u"Selected", u"Sel"), std::pair(u"SelectedPlaying", u"SelAct")}) {
    CopyIniValue(Resources, SPlaylist, String(u"ItemLine1Font") + suffix, String(key) + u"Hdr");
    CopyIniValue(Resources, SPlaylist, String(u"ItemLine2Font") + suffix, key);
  }
  CopyTexture(Resources, u"Skin", u"PlaylistBackground", u"PlaylistWallpaper");
  CopyTexture(Resources, u"SkinMarks", u"PlaylistMarks", u"PlaylistRating");
  XMLNodeAddValue(Resources, u"SkinSwitches", u"PlaylistSwitches");
  XMLNodeAddValue(Resources, u"HeaderExpandButtons", u"PlaylistExpandButtons");
  XMLNodeAddValue(Resources, u"HeaderSwitches", u"PlaylistSwitches");
  CopyIniValue(Resources, SPlaylist, u"HeaderHighlightColorSelected", u"SBK");
  CopyIniValue(Resources, SPlaylist, u"HeaderFont", u"Header");
  CopyIniValue(Resources, SPlaylist, u"HeaderFontSelected", u"Header");
  CopyIniValue(Resources, SPlaylist, u"ItemTextColorDead", u"DC");
  CopyIniValue(Resources, SPlaylist, u"OverlayAlpha", u"OverlayAlpha");
  CopyIniValue(Resources, SPlaylist, u"OverlayColor", u"Overlay");
  // Has to follow the CopyTexture call that renames PlaylistRating to PlaylistMarks. Run earlier,
  // it would not find the skin's own picture under the new name and would add the default stars.
  EnsureRatingImage(u"PlaylistMarks");

  const Byte selectionAlpha = Byte(FIni->ReadInteger(SPlaylist, u"SelectionAlpha", 255));
  const Byte overlayAlpha = Byte(FIni->ReadInteger(SPlaylist, u"OverlayAlpha", 255));
  const std::pair<const char16_t*, Byte> alphas[] = {
      {u"FocusRectColor", 255},
      {u"HeaderBackgroundColor", 255},
      {u"ItemBackgroundColor", 255},
      {u"ItemBackgroundColor2", 255},
      {u"HeaderHighlightColorSelected", selectionAlpha},
      {u"ItemHighlightColorPlaying", selectionAlpha},
      {u"ItemHighlightColorSelected", selectionAlpha},
      {u"ItemHighlightColorSelectedPlaying", selectionAlpha},
      {u"OverlayColor", overlayAlpha},
  };
  // Runs after the copies above, since it replaces the text they wrote. Colours that were not in
  // the INI have no property and are skipped. The result is written as an unsigned decimal, so a
  // set top bit does not turn it into a negative number.
  for (const auto& [name, alpha] : alphas)
    if (TZCLXMLNode* property = FindProperty(Resources, name)) {
      const TColor color = ParseColor(Attr(property, SValue));
      property->GetAttributes()->SetValue(SValue, IntToStr(Cardinal(TAlphaColorHelper::FromColor(color, alpha))));
    }
}

// Turns the old tab item into a container that holds one PlaylistTabs control. The name and
// minimal size set on the old node reach the new item later, through ConvertLayoutItemPlacement.
void TZSESkinFormatZCS3v2Converter::BuildPlaylistTabs(TZCLXMLNode* Old, TZCLXMLNode* Item) {
  Old->GetAttributes()->SetValue(SName, u"PlaylistTabsSite");
  // Measured before CopyTexture renames the TabCtrl picture to PlaylistTabs; afterwards the old
  // name would no longer lead to it.
  const TSize tabSize = GetImageFrameSize(STabCtrl);
  Old->GetAttributes()->SetValue(u"MinSize", PairText(tabSize.cx, tabSize.cy));
  TZCLXMLNode* control = Item->Add(SControls)->Add(u"control");
  control->GetAttributes()->AddString(SClass, u"PlaylistTabs");
  TZCLXMLNode* properties = control->Add(SProperties);
  XMLNodeAddValue(properties, SName, u"PlaylistTabs");
  XMLNodeAddValue(properties, u"PopupMenu", u"pmPlaylistTabs");
  CopyTexture(properties, u"Skin", u"PlaylistTabs", STabCtrl);
  CopyIniValue(properties, STabCtrl, u"TabsOffset");
  CopyIniValue(properties, STabCtrl, u"VerticalLayout");
  // The old skins have no key for the drop indicator here, so it borrows the colour of the
  // ordinary tab font for both fill and border.
  const String indicator = IntToStr(ColorOfFont(FIni->ReadString(STabCtrl, u"CustomTab", String())));
  XMLNodeAddValue(properties, u"DragDropIndicator", indicator);
  XMLNodeAddValue(properties, u"DragDropIndicatorBorder", indicator);
  AddPlace(properties, u"1,1,1,1", String(), String());
  TZCLXMLNode* tabs = XMLNodeAddProperty(properties, u"TabsOptions");
  CopyTexture(tabs, u"Skin", u"PlaylistTabsButton", u"TabCtrlTab");
  CopyIniValue(tabs, STabCtrl, u"Font", u"CustomTab");
  CopyIniValue(tabs, STabCtrl, u"FontActive", u"ActiveTab");
  CopyIniValue(tabs, STabCtrl, u"FontPlaying", u"PlayingTab");
  // Skins without a font for a tab that is both playing and active use the active tab's font.
  if (!CopyIniValue(tabs, STabCtrl, u"FontPlayingActive", u"PlayingActiveTab"))
    CopyIniValue(tabs, STabCtrl, u"FontPlayingActive", u"ActiveTab");
  CopyIniValue(tabs, STabCtrl, u"IndentBetweenTabs");
  CopyIniValue(tabs, STabCtrl, u"TextOffsets", u"CustomTabTextOffset");
  CopyIniValue(tabs, STabCtrl, u"TextOffsetsActive", u"ActiveTabTextOffset");
  CopyIniAlignment(tabs, STabCtrl, u"TextAlignment", u"TextAlignment", 2);
  static const char16_t* const orders[] = {u"tctzFromLeftAndRightToMain", u"tctzFromLeftToRight",
                                           u"tctzFromRightToLeft"};
  // Index into the three names above; a number outside 0 to 2 is taken as 0.
  const Integer order = FIni->ReadInteger(STabCtrl, u"TabsZOrderSorting", 0);
  XMLNodeAddValue(tabs, u"ZOrderSorting", String(orders[order >= 0 && order <= 2 ? order : 0]));
}

// ---- controls -------------------------------------------------------------------------------

bool TZSESkinFormatZCS3v2Converter::FindControlInfo(const String& Name, TZSEControlInfo& Info) {
  return FindControlInfo(Name, Info, 0);
}

// Looks a name up in the table, then follows the INI: Clones names another control, CustomObjects
// a class with an optional number. "ClassNumLabel;5" is first rewritten to "ClassDigitsLabel;5"
// and so finds the bit rate row. Info is reset at each level, so it is blank when false is
// returned. Past the depth limit the search gives up, which ends a chain that runs in a circle.
bool TZSESkinFormatZCS3v2Converter::FindControlInfo(const String& Name, TZSEControlInfo& Info, Integer Depth) {
  Info = TZSEControlInfo();
  if (Depth > MaxLookupDepth) return false;
  bool found = false;
  for (const TControlRow& row : LegacyControlTable)
    if (SameText(row.Key, Name)) {
      Info = {row.ClassName, row.Source, row.SourcePin, row.TargetPin, row.PopupMenu};
      found = true;
      break;
    }
  if (!found && !Name.empty()) {
    String value;
    if (FIni->ReadValue(u"Clones", Name, value)) {
      found = FindControlInfo(value, Info, Depth + 1);
    } else {
      value = FIni->ReadString(u"CustomObjects", Name, String());
      if (!value.empty()) {
        value = StringReplace(value, u"ClassNumLabel", u"ClassDigitsLabel", {rfReplaceAll, rfIgnoreCase});
        value = StringReplace(value, u"ClassStatusLabel", u"ClassDigitsLabel", {rfReplaceAll, rfIgnoreCase});
        found = FindControlInfo(value, Info, Depth + 1);
      }
    }
  }
  // Runs at each level with that level's name, so a clone placed on QFI is switched over even
  // though the control it copies is not. The data then comes from the info window's own source
  // instead of the playing file.
  if (found && SameText(FIni->ReadString(SParents, Name, String()), u"QFI") && Info.Source == u"prvPlayingFileInfo")
    Info.Source = u"prvQFI";
  return found;
}

// Refines the table's answer with keys from the control's own INI section, so two clones of one
// control can differ. It returns true in each case; whether a control is known is decided by
// FindControlInfo alone.
bool TZSESkinFormatZCS3v2Converter::AdjustControlInfo(const String& Name, TZSEControlInfo& Info) {
  if (SameText(Info.ClassName, u"Slider")) {
    // 1 gives a horizontal slider, 2 a masked one, and other values, including a missing key, a
    // vertical one. AddClassProperties compares against these final names.
    const Byte orientation = Byte(FIni->ReadInteger(Name, u"Orientation", 0));
    Info.ClassName = orientation == 1 ? u"SliderHorizontal" : orientation == 2 ? u"SliderMasked" : u"SliderVertical";
  } else if (SameText(Info.ClassName, u"Gauge")) {
    Info.TargetPin = u"DisplayValue";
    Info.Source = u"prvVisual";
    Info.SourcePin = FIni->ReadInteger(Name, u"Source", 0) != 0 ? u"LevelR" : u"LevelL";
  } else if (SameText(Info.ClassName, u"TimeDisplay")) {
    // Reverse is handled before Static. When both are set, the pin has already become
    // TrackPositionRemaining, so the Static test no longer matches and the remaining time stays.
    if (FIni->ReadBool(Name, u"Reverse", false) && Info.Source != u"prvSleepTime")
      Info.SourcePin = u"TrackPositionRemaining";
    if (FIni->ReadBool(Name, u"Static", false) && Info.SourcePin == u"TrackPosition") Info.SourcePin = u"TrackDuration";
  }
  return true;
}

// Adds the controls that belong to one container, in ZOrder. An empty parent name is refused, as
// it would match controls whose parent value is empty.
void TZSESkinFormatZCS3v2Converter::ConvertControls(TZCLXMLNode* Controls, const String& Parent) {
  if (Parent.empty()) return;
  // The key list is read once and then shrinks: a control claimed by a container is taken out, so
  // it cannot be placed twice and later searches are shorter. Convert drops the list at its end.
  if (!FParentKeys) {
    FParentKeys = new std::vector<String>();
    auto* keys = Create<TZCLStringList>();
    FIni->ReadKeys(SParents, keys);
    for (Integer i = 0; i < keys->GetCount(); ++i) FParentKeys->push_back(keys->GetStrings(i));
    Free(keys);
  }
  std::vector<String> work;
  // Going from the end lets the erase happen inside the loop without shifting keys still to be
  // visited. The name is copied before the erase because key refers into the vector.
  for (Integer i = Integer(FParentKeys->size()) - 1; i >= 0; --i) {
    const String& key = (*FParentKeys)[size_t(i)];
    if (SameText(FIni->ReadString(SParents, key, String()), Parent)) {
      work.push_back(key);
      FParentKeys->erase(FParentKeys->begin() + i);
    }
  }
  std::vector<std::pair<Integer, String>> ordered;
  for (const String& name : work) ordered.emplace_back(FIni->ReadInteger(name, u"ZOrder", 0), name);
  // The stable sort keeps the collected order for equal ZOrder, which is the reverse of the INI
  // order. Keys A, B and C with orders 0, 0 and 1 are collected as C, B, A and written as B, A, C.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (const auto& [order, name] : ordered) ConvertControl(Controls, name);
}

// Writes one control, trying the table first, then the quick search box, then the drop wheel
// parts. The last two refer to existing controls through "link". A name that fits none of these
// adds nothing to the document.
void TZSESkinFormatZCS3v2Converter::ConvertControl(TZCLXMLNode* Controls, const String& Name) {
  // A control with neither width nor height is dropped; one non-zero side is enough to keep it.
  if (FIni->ReadInteger(Name, u"PlaceWidth", 0) == 0 && FIni->ReadInteger(Name, u"PlaceHeight", 0) == 0) return;
  TZSEControlInfo info;
  if (FindControlInfo(Name, info) && AdjustControlInfo(Name, info)) {
    TZCLXMLNode* control = Controls->Add(u"control");
    control->GetAttributes()->AddString(SClass, info.ClassName);
    TZCLXMLNode* properties = control->Add(SProperties);
    XMLNodeAddValue(properties, u"Name", Name);
    XMLNodeAddValue(properties, u"Skin", Name);
    AddPlaceInfo(properties, Name);
    AddLink(properties, info.Source, info.SourcePin, info.TargetPin);
    if (!info.PopupMenu.empty()) XMLNodeAddValue(properties, u"PopupMenu", info.PopupMenu);
    CopyIniValue(properties, Name, u"Font");
    AddClassProperties(properties, Name, info);
    return;
  }
  if (SameText(Name, u"QuickSearch")) {
    TZCLXMLNode* control = Controls->Add(u"control");
    control->GetAttributes()->AddString(u"link", u"PlaylistSearch");
    TZCLXMLNode* properties = control->Add(SProperties);
    // The picture gets the new name, while the INI section is still QuickSearch, so the reads
    // below use the old one.
    CopyTexture(properties, u"Skin", u"PlaylistSearch", u"QuickSearch");
    AddPlaceInfo(properties, u"QuickSearch");
    CopyIniAlignment(properties, u"QuickSearch", u"TextAlign", u"TextAlign", 0);
    CopyIniValue(properties, u"QuickSearch", u"Color");
    CopyIniValue(properties, u"QuickSearch", u"Font");
    return;
  }
  for (const char16_t* part :
       {u"DropWheel_OK", u"DropWheel_CUR", u"DropWheel_BTM", u"DropWheel_TOP", u"DropWheel_RND", u"DropWheel_CANCEL"})
    if (SameText(Name, part)) {
      TZCLXMLNode* control = Controls->Add(u"control");
      control->GetAttributes()->AddString(u"link", Name);
      TZCLXMLNode* properties = control->Add(SProperties);
      XMLNodeAddValue(properties, u"Skin", Name);
      AddPlaceInfo(properties, Name);
      return;
    }
}

// Adds the properties that depend on the class. It expects the names left by AdjustControlInfo,
// such as SliderHorizontal, not the table's "Slider". A class without a branch here, for example
// Button or SliderMasked, gets nothing beyond what ConvertControl has written.
void TZSESkinFormatZCS3v2Converter::AddClassProperties(TZCLXMLNode* Properties, const String& Name,
                                                       const TZSEControlInfo& Info) {
  const String& kind = Info.ClassName;
  // Shared by the digit and time displays. The default number of digits depends on the control's
  // own name, not its class: 8 for SleepTime, 6 for Time, 1 for a name not listed. A Digits key in
  // the INI overrides it.
  auto digits = [&] {
    Integer defaultDigits = 1;
    if (SameText(Name, u"SleepTime"))
      defaultDigits = 8;
    else if (SameText(Name, u"Time") || SameText(Name, u"TrayTime"))
      defaultDigits = 6;
    else if (SameText(Name, u"BRINFO") || SameText(Name, u"TrayKBPS"))
      defaultDigits = 3;
    else if (SameText(Name, u"SRINFO") || SameText(Name, u"TrayKHZ"))
      defaultDigits = 2;
    XMLNodeAddValue(Properties, u"Digits", FIni->ReadInteger(Name, u"Digits", defaultDigits));
    CopyIniValue(Properties, Name, u"IndentBetweenDigits");
  };
  if (SameText(kind, u"CoverArtDisplay")) {
    CopyIniValue(Properties, Name, u"BorderColor", u"Border");
    CopyIniValue(Properties, Name, u"ContentOffsets", u"Offsets");
  } else if (SameText(kind, u"Switch")) {
    // These two switches get a second link from the same source pin. The first, made by
    // ConvertControl, goes to Action; this one goes to State.
    if (SameText(Name, u"TrayDHFI") || SameText(Name, u"TraySot"))
      AddLink(Properties, Info.Source, Info.SourcePin, u"State");
  } else if (SameText(kind, u"TextDisplay")) {
    CopyIniAlignment(Properties, Name, u"Alignment", u"TextAlign", 0);
    // QFIFileName is bound to the FileName pin rather than FileInfo, and its Template is left
    // behind.
    if (!SameText(Name, u"QFIFileName")) CopyIniValue(Properties, Name, u"Template");
  } else if (SameText(kind, u"DigitsDisplay")) {
    digits();
  } else if (SameText(kind, u"TimeDisplay")) {
    digits();
    if (Info.Source == u"prvSleepTime" || Info.Source == u"prvSystemTime")
      AddLink(Properties, Info.Source, u"Flashing", u"Flashing");
  } else if (SameText(kind, u"SliderHorizontal") || SameText(kind, u"SliderVertical")) {
    XMLNodeAddValue(Properties, u"SkinThumb", Name + u"_thumb");
    XMLNodeAddValue(Properties, u"ProgressFillingMode",
                    FIni->ReadInteger(Name, u"ProgressFillingMode", 0) == 0 ? u"pfmOverlay" : u"pfmReplace");
    CopyIniValue(Properties, Name, u"Segmentation");
  } else if (SameText(kind, u"SpectrumDisplay")) {
    CopyIniValue(Properties, Name, u"Color");
    CopyIniValue(Properties, Name, u"ColumnsIndent", u"Indent");
    CopyIniValue(Properties, Name, u"ColumnsCount", u"Peaks");
    CopyIniValue(Properties, Name, u"DisablePeaks");
    CopyIniValue(Properties, Name, u"PeakColor");
    XMLNodeAddValue(Properties, u"PeakColumns", Name + u"Peaks");
    XMLNodeAddValue(Properties, u"PeakLimits", Name + u"PeakLimits");
    const Integer orientation = FIni->ReadInteger(Name, u"Orientation", 0);
    XMLNodeAddValue(Properties, u"Orientation", orientation == 0 ? u"asoTop" : u"asoBottom");
    static const char16_t* const sources[] = {u"ssCommon", u"ssLeft", u"ssRight"};
    XMLNodeAddValue(Properties, u"Source", String(sources[std::clamp(orientation, 0, 2)]));
  } else if (SameText(kind, u"Gauge")) {
    CopyIniValue(Properties, Name, u"ReactionSpeedLevelDown");
    CopyIniValue(Properties, Name, u"ReactionSpeedLevelUp");
    // Clamped to the range 0 to 3, so a Style of 7 is written as 3.
    XMLNodeAddValue(Properties, u"Kind", std::clamp(FIni->ReadInteger(Name, u"Style", 0), 0, 3));
  } else if (SameText(kind, u"Animator")) {
    CopyIniValue(Properties, Name, u"AnimationInterval");
  } else if (SameText(kind, u"PlaylistBox")) {
    // The popup's font and background go into a nested property of their own; the text alignment
    // stays with the box itself.
    TZCLXMLNode* popup = XMLNodeAddProperty(Properties, u"PopupResources");
    CopyIniValue(popup, Name, u"Font", u"FontPopup");
    CopyIniValue(popup, Name, u"ColorBackground", u"FontBk");
    CopyIniAlignment(Properties, Name, u"TextAlign", u"TextAlign", 0);
  } else if (SameText(kind, u"EqualizerDisplay")) {
    CopyIniValue(Properties, Name, u"ColorCurve", u"EQVISE");
    CopyIniValue(Properties, Name, u"ColorPreamp", u"EQVISL");
  } else if (SameText(kind, u"Rating")) {
    // Uses the source found for this control, so a rating on QFI follows that window's
    // MarkAvailable and not the playing file's.
    AddLink(Properties, Info.Source, u"MarkAvailable", u"Visibility");
    CopyIniValue(Properties, Name, u"IndentBetweenFrames", u"IndentBetweenDigits");
    EnsureRatingImage(Name);
  }
}

// Makes sure a rating picture exists and is divided into four frames. A picture that already has
// more than one frame is left as the skin defined it, so calling this again after a change has no
// further effect.
void TZSESkinFormatZCS3v2Converter::EnsureRatingImage(const String& Name) {
  TZSESkinFile* file;
  TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
  // The default stars are a plain strip of four states: it takes its frame count like a
  // skin's own one-frame image.
  if (!FSkin->GetFiles()->Find(Name, sfkImage, file))
    FSkin->GetFiles()->AddFromResource(Name, sfkImage, nullptr, u"DEFAULT-STARS", SZcsp);
  FSkin->GetResources()->LoadImage(Name, image.Get());
  if (image->GetFrameCount() == 1) {
    image->SetFrameCount(4);
    FSkin->GetResources()->SaveImage(Name, image.Get());
  }
}

// ---- 3.04 -----------------------------------------------------------------------------------

void TZSESkinFormatZCS3v1Converter::Prepare() {
  // The base step comes first so that INI sections have their new names when the bitmaps read
  // their settings. Both run before ConvertForms, which already measures images such as EQ and
  // MainClient; bitmaps not yet converted would not be found as images.
  TZSESkinFormatZCS3v2Converter::Prepare();
  ConvertBitmaps();
}

// Supplies the number of frames for a bitmap whose INI section does not give one, judged by the
// control it belongs to; clones and custom objects are resolved too. MuteBtn is a Switch and gets
// 6, a time display 13, a display of the player state 3. Ratings get 1 here, which
// EnsureRatingImage later turns into 4.
Integer TZSESkinFormatZCS3v1Converter::DefaultFrameCount(const String& Name) {
  TZSEControlInfo info;
  if (!FindControlInfo(Name, info)) return 1;
  if (SameText(info.ClassName, u"Button")) return 4;
  if (SameText(info.ClassName, u"Switch")) return 6;
  if (SameText(info.ClassName, u"DigitsDisplay") || SameText(info.ClassName, u"TimeDisplay"))
    return info.SourcePin == u"State" ? 3 : 13;
  return 1;
}

bool TZSESkinFormatZCS3v1Converter::LoadSkinImageFromIni(TZCLSkinImage* Image, const String& Name,
                                                         Integer DefaultFrameCount) {
  // Here file and INI section share one name. ConvertBitmaps passes them separately, because its
  // file names may carry an extension that the section lacks.
  return LoadBitmapImage(Image, Name, Name, DefaultFrameCount);
}

// Loads a bitmap and applies the frame, tiling, margin and hit-test settings that the old format
// kept in the INI. Without such a bitmap it returns false and leaves the image untouched.
bool TZSESkinFormatZCS3v1Converter::LoadBitmapImage(TZCLSkinImage* Image, const String& FileName, const String& Section,
                                                    Integer DefaultFrameCount) {
  TZSESkinFile* file;
  if (!FSkin->GetFiles()->Find(FileName, sfkBitmap, file)) return false;
  FSkin->GetResources()->Load(FileName, sfkBitmap, [&](TStream* Stream) { Image->LoadFromStream(*Stream); });
  Image->BeginUpdate();
  Image->SetLayout(FIni->ReadInteger(Section, u"SkinLayout", 0) != 0 ? ilVertical : ilHorizontal);
  Image->SetFrameCount(FIni->ReadInteger(Section, u"SkinFrames", DefaultFrameCount));
  // The INI gives start and end, while the image wants start and length. A TLC of "10,0,25,0"
  // becomes start 10 and length 25 - 10 = 15. Int64 keeps the subtraction from overflowing on
  // extreme values.
  const TRect first = FIni->ReadRect(Section, u"TLC"), second = FIni->ReadRect(Section, u"TRC");
  Image->SetTiledAreas({first.Left, LegacySaturate(Int64(first.Right) - first.Left), second.Left,
                        LegacySaturate(Int64(second.Right) - second.Left)});
  Image->SetTiledAreasMode(FIni->ReadInteger(Section, u"TCM", 0) != 0 ? tpmVertical : tpmHorizontal);
  Image->SetMargins(FIni->ReadRect(Section, u"Margins"));
  // Clamped before the cast, so a stray INI number cannot become a value outside the enumeration.
  Image->SetStretchMode(TZCLStretchMode(std::clamp(FIni->ReadInteger(Section, u"StretchMode", 0), 0, 2)));
  Image->SetHitTestMaskFrameIndex(FIni->ReadInteger(Section, u"SkinHitTestMaskFrame", 0));
  Image->SetHitTestMask(FIni->ReadInteger(Section, u"SkinHitTestMask", 0) != 0 ? ihtmMask : ihtmOpaque);
  Image->EndUpdate();
  return true;
}

// Replaces bitmaps by skin images of the same name without extension. The four names skipped below
// stay bitmaps; ConvertMenu later renames ImgList as one.
void TZSESkinFormatZCS3v1Converter::ConvertBitmaps() {
  // Names are copied out first, because saving images and deleting bitmaps changes the very list
  // that the first loop walks by index.
  std::vector<String> names;
  TZSESkinFiles* files = FSkin->GetFiles();
  for (Integer i = 0; i < files->GetCount(); ++i) {
    TZSESkinFile* file = files->GetItem(i);
    if (file->GetKind() != sfkBitmap) continue;
    const String& name = file->GetName();
    if (SameText(name, u"ImgList") || SameText(name, u"TrayIcons") || SameText(name, u"Menu") ||
        SameText(name, u"Preview"))
      continue;
    names.push_back(name);
  }
  for (const String& name : names) {
    // Cuts at the last dot: "PlayBtn.bmp" gives "PlayBtn", which is also the INI section and the
    // control name used for the default frame count. A name without a dot is used whole.
    const size_t dot = name.rfind(u'.');
    const String imageName = dot == String::npos ? name : name.substr(0, dot);
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    LoadBitmapImage(image.Get(), name, imageName, DefaultFrameCount(imageName));
    FSkin->GetResources()->SaveImage(imageName, image.Get());
    image.Reset();
    files->Delete(name, sfkBitmap);
  }
}

// Puts both converter classes on the shared list; until this has run, that list does not offer
// them.
void LegacyConverterInitialize() {
  SkinConverters()->Add(TZSESkinFormatZCS3v1Converter::StaticClass());
  SkinConverters()->Add(TZSESkinFormatZCS3v2Converter::StaticClass());
}
