/*
 * Keeps the program's one language file and puts its texts into components, string lists and texts
 * with links. The file object is made on first use and stays in a global, as does the folder of
 * language files. Loading a language sets the default code page, merges English texts where needed
 * and then tells listeners and forms in a fixed order. Components are walked as a tree, with their
 * names as keys in a section. Further routines list the language files, read their headers and
 * choose one for the user's language.
 */
#include "zcl/base/ZCL.MUI.h"

#include "os/OS.System.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.StringList.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Imaging.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Strings.h"

namespace {
// Null until LangFile is first called; MUIFinalize frees it.
TZCLLocalization* GLangFile = nullptr;
// Null means the default folder; a string that is present but empty is used as it stands.
String* GLangsFolder = nullptr;

// A link runs from this prefix to the next semicolon and names either Section\Key or just a key.
constexpr StringView LinkPrefix = u"@Lng:";

String DefaultLangsFolder() { return zcModulePath() + u"Langs/"; }

// An ANSICP the converters do not know would turn every 8-bit text empty: such a value means the
// system code page, as 0 does.
Integer UsableCodePage(Integer CodePage) {
  TCodePageInfo info;
  return CodePage > 0 && GetCodePageInfo(CodePage, info) ? CodePage : 0;
}

// An empty key would find the first line without a name, which is no key at all.
String ReadLinked(TZCLIniFile* Ini, const String& Section, const String& Key) {
  return Key.empty() ? String() : Ini->ReadString(Section, Key, String());
}

// Tells ApplyTo to leave a component's own texts alone when an action is attached. Controls and
// menu items are asked directly, other components through a published Action property of class
// type, if they have one.
bool HasAssignedAction(TComponent* Component) {
  if (auto* control = dynamic_cast<TControl*>(Component)) return control->GetAction() != nullptr;
  if (auto* item = dynamic_cast<TMenuItem*>(Component)) return item->GetAction() != nullptr;
  PPropInfo info = GetPropInfo(Component, u"Action");
  return info != nullptr && info->PropType->Kind == tkClass && GetObjectProp(Component, info) != nullptr;
}

// Does nothing when the component has no such property, or it is read-only or not a string, so
// ApplyTo can offer Caption and Hint to any component.
void SetPublishedString(TComponent* Component, StringView PropName, const String& Value) {
  PPropInfo info = GetPropInfo(Component, PropName);
  if (info == nullptr || !tkStrings.Contains(info->PropType->Kind) || info->IsReadOnly()) return;
  SetStrProp(Component, info, Value);
}

// Uses the component's name as the key for its caption and the name plus ".h" for its hint, then
// goes down to the components it owns, all in the same section. A component without a name gets no
// texts itself, but its children are still visited.
void ApplyTo(TZCLLocalization* Lang, const String& Section, TComponent* Component) {
  const String name = Component->GetName();
  if (!name.empty()) {
    if (auto* action = dynamic_cast<TCustomAction*>(Component)) {
      // Only what the file names: an action it leaves out keeps the texts it was made with, as
      // other components do (a file lacking a key must not blank the program's commands). A
      // caption without a hint of its own is its hint too.
      String caption, hint;
      const bool named = Lang->ReadValue(Section, name, caption);
      if (named) action->SetCaption(caption);
      // An empty hint line counts as none, so the caption from the file is used instead, or a hint
      // the action already has is kept.
      if (Lang->ReadValue(Section, name + u".h", hint) && !hint.empty())
        action->SetHint(hint);
      else if (named)
        action->SetHint(caption);
      else if (action->GetHint().empty())
        action->SetHint(action->GetCaption());
    } else if (!HasAssignedAction(Component)) {
      auto* item = dynamic_cast<TMenuItem*>(Component);
      // Separator lines in menus are left out, so that a key with their name cannot give them a
      // caption.
      if (item == nullptr || !item->IsLine()) {
        String value;
        if (Lang->ReadValue(Section, name, value)) SetPublishedString(Component, u"Caption", value);
        if (Lang->ReadValue(Section, name + u".h", value)) SetPublishedString(Component, u"Hint", value);
      }
    }
  }
  IPtr<IZCLLocalizableComponent> localizable;
  if (Supports(Component, localizable)) {
    // Such a component takes over its own subtree: the walk stops here, and it is called even when
    // its name is empty.
    localizable->Localize(Section, name);
    return;
  }
  // Counted afresh each time: a component may create or free others while it is localized.
  for (Integer i = 0; i < Component->GetComponentCount(); ++i) ApplyTo(Lang, Section, Component->GetComponent(i));
}

// The state is tested before GetHandle, so a form that is being destroyed is not asked for its
// handle.
void SendToForm(TCustomForm* Form) {
  if (Form == nullptr || Form->GetComponentState().Contains(csDestroying)) return;
  SendMessage(Form->GetHandle(), WM_ZCL_LANGUAGECHANGED, 0, 0);
}
}  // namespace

// ---- TZCLLocalization -------------------------------------------------------------------------

TZCLLocalization::TZCLLocalization(const String& AFileName, bool AAutoSave)
    : TZCLIniFile(AFileName, AAutoSave), FListeners(Create<TZCLListenerList>()) {}

TZCLLocalization::~TZCLLocalization() { Free(FListeners); }

TZCLLocalization* TZCLLocalization::CreateInMemory() { return Create<TZCLLocalization>(String(), false); }

void TZCLLocalization::LoadFromFile(const String& Name) {
  // Only a leading slash makes a name absolute; any other name is looked up in the language
  // folder.
  const bool absolute = !Name.empty() && Name[0] == u'/';
  // LangChanged decides by the file name whether to merge English texts, so the name is set before
  // loading.
  SetFileName(absolute ? Name : GetLangsFolder() + Name);
  inherited::LoadFromFile(GetFileName());
}

void TZCLLocalization::LoadFromStream(TStream* Stream) {
  inherited::LoadFromStream(Stream);
  // Set before LangChanged, so that the English merge and the listeners run under the code page of
  // the new language.
  zcDefaultCodePage = UsableCodePage(ReadInteger(u"File", u"ANSICP", 0));
  LangChanged();
}

bool TZCLLocalization::ReadValue(const String& Section, const String& Key, String& Value) {
  if (!inherited::ReadValue(Section, Key, Value)) return false;
  // Only texts with a backslash can hold an escaped line break, so the others skip the decoding.
  if (Value.find(u'\\') != String::npos) Value = zcDecodeLineBreaks(Value);
  return true;
}

// The order matters to listeners: LanguageLoaded and LanguageChanging come before the forms get
// their message, LanguageChanged after it, when the forms have been told.
void TZCLLocalization::LangChanged() {
  if (!zcSameTextOneOf(GetShortFileName(), {u"English.lng", u"Russian.lng"}))
    MergeFile(GetLangsFolder() + u"English.lng", false);
  FListeners->Enum<IZCLLocalizationListener2>([](const auto& Listener) { Listener->LanguageLoaded(); });
  FListeners->Enum<IZCLLocalizationListener3>([](const auto& Listener) { Listener->LanguageChanging(); });
  if (Application != nullptr) SendToForm(Application->GetMainForm());
  if (Screen != nullptr)
    for (Integer i = 0; i < Screen->GetFormCount(); ++i) SendToForm(Screen->GetForms(i));
  FListeners->Enum<IZCLLocalizationListener>([](const auto& Listener) { Listener->LanguageChanged(); });
}

// A value in Defaults is not a text but a link to a key of this file. Its first character is
// skipped: "=Main>Open" means key Open in section Main, and "=Open" means key Open in the section
// being merged.
void TZCLLocalization::MergeDefaults(TZCLIniFile* Defaults) {
  // Merging a file into itself would read its texts as links, so it is refused like null.
  if (Defaults == nullptr || Defaults == this) return;
  BeginUpdate();
  try {
    for (Integer s = 0; s < Defaults->GetSectionCount(); ++s) {
      const String section = Defaults->GetSectionName(s);
      TZCLStringList keys;
      Defaults->ReadKeys(section, &keys);
      for (Integer k = 0; k < keys.GetCount(); ++k) {
        const String key = keys.GetStrings(k);
        // Keys that are already there win, so a translation is not replaced by a default.
        if (ExistsKey(section, key)) continue;
        const String link = Defaults->ReadString(section, key, String());
        const size_t p = link.find(u'>');
        String value;
        // With '>' as the first or second character there is no section name between, and the
        // section is empty.
        if (p != String::npos)
          value = ReadLinked(this, p > 1 ? link.substr(1, p - 1) : String(), link.substr(p + 1));
        else
          value = ReadLinked(this, section, link.size() > 1 ? link.substr(1) : String());
        // Written even when the link finds nothing, so the key then exists with an empty text.
        // Links are looked up in this file, so a later one can find a key merged earlier in the
        // same run.
        WriteString(section, key, value);
      }
    }
  } catch (...) {
    // The update has to be closed on this path too, or the file would stay in its updating state
    // after an exception.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZCLLocalization::MergeDefaultsFromResource(const void* Instance, StringView ResName, StringView ResType) {
  TObjectHolder<TZCLIniFile> defaults(TZCLIniFile::CreateInMemory());
  defaults->LoadFromResource(Instance, ResName, ResType);
  MergeDefaults(defaults.Get());
}

Integer TZCLLocalization::GetLangId() { return ReadInteger(u"File", u"LangId", 0); }

String TZCLLocalization::GetShortFileName() const { return zcExtractFileName(GetFileName()); }

// ---- routines ---------------------------------------------------------------------------------

String GetLangsFolder() { return GLangsFolder != nullptr ? *GLangsFolder : DefaultLangsFolder(); }

// An empty value is stored as it is: adding the delimiter would turn it into the root folder.
void SetLangsFolder(const String& Value) {
  const String folder = Value.empty() ? Value : zcIncludeTrailingPathDelimiter(Value);
  if (GLangsFolder != nullptr)
    *GLangsFolder = folder;
  else
    GLangsFolder = new String(folder);
}

// Callers need no null check: before a language is loaded they get an in-memory file.
TZCLLocalization* LangFile() {
  if (GLangFile == nullptr) GLangFile = TZCLLocalization::CreateInMemory();
  return GLangFile;
}

void LangAddListener(const IPtr<IInterface>& Listener) { LangFile()->GetListeners()->Add(Listener); }

void LangRemoveListener(const IPtr<IInterface>& Listener) {
  // Does not go through LangFile, so removing a listener after MUIFinalize does not create the
  // file again.
  if (GLangFile != nullptr) GLangFile->GetListeners()->Remove(Listener);
}

String LangGet(const String& Section, const String& Key, const String& Default) {
  return LangFile()->ReadString(Section, Key, Default);
}

String LangGetMsg(Integer Number) { return LangFile()->ReadString(u"MSG", IntToStr(Number), String()); }

String LangGetMsgPart(Integer Number, Integer Index) { return LangExtractPart(LangGetMsg(Number), Index); }

// Skips Index bars and returns the text up to the next one: part 1 of "Yes|No|Cancel" starts at 4,
// ends before 6 and is "No". Too high an Index gives "", a negative one the first part.
String LangExtractPart(const String& Text, Integer Index) {
  size_t start = 0;
  for (Integer i = 0; i < Index; ++i) {
    const size_t bar = Text.find(u'|', start);
    if (bar == String::npos) return String();
    start = bar + 1;
  }
  const size_t end = Text.find(u'|', start);
  return Text.substr(start, end == String::npos ? String::npos : end - start);
}

String LangSubSection(const String& Section, const String& Name) {
  return Name.empty() ? Section : Section + u"." + Name;
}

void LangApplyTo(const String& Section, TComponent* Component) {
  TZCLLocalization* lang = LangFile();
  // With an empty language file the components keep the texts they were made with.
  if (Component == nullptr || lang->IsEmpty()) return;
  ApplyTo(lang, Section, Component);
}

// Line i has the key "i[0]", "i[1]" and so on. The present line is the default, so lines the file
// leaves out stay as they are.
void LangApplyToItems(const String& Section, TStrings* Strings) {
  if (Strings == nullptr) return;
  TZCLLocalization* lang = LangFile();
  Strings->BeginUpdate();
  try {
    for (Integer i = 0; i < Strings->GetCount(); ++i) {
      const String line = Strings->GetStrings(i);
      const String text = lang->ReadString(Section, u"i[" + IntToStr(i) + u"]", line);
      // Unchanged lines are not written back, which spares the list needless changes.
      if (text != line) Strings->SetStrings(i, text);
    }
  } catch (...) {
    Strings->EndUpdate();
    throw;
  }
  Strings->EndUpdate();
}

// Replaces each link by the text it names: in u"See @Lng:Main\\Open; now" the link becomes the
// text of key Open in section Main. A link without a section is looked up in DefaultSection, and
// one that finds nothing leaves no trace.
String LangExpandLinks(const String& Text, const String& DefaultSection) {
  if (Text.find(LinkPrefix) == String::npos) return Text;
  TZCLStringBuilder* builder = TZCLStringBuilder::Get(static_cast<Integer>(Text.size()));
  try {
    size_t start = 0;
    for (;;) {
      const size_t p = Text.find(LinkPrefix, start);
      if (p == String::npos) break;
      const size_t q = Text.find(u';', p + LinkPrefix.size());
      // A link without its semicolon ends the search, and the rest of the text is kept literally
      // by the last Append.
      if (q == String::npos) break;
      builder->Append(StringView(Text).substr(start, p - start));
      const String ref = Text.substr(p + LinkPrefix.size(), q - p - LinkPrefix.size());
      const size_t slash = ref.find(u'\\');
      if (slash != String::npos)
        builder->Append(ReadLinked(LangFile(), ref.substr(0, slash), ref.substr(slash + 1)));
      else
        builder->Append(ReadLinked(LangFile(), DefaultSection, ref));
      start = q + 1;
    }
    builder->Append(StringView(Text).substr(start));
  } catch (...) {
    // The builder is handed back on this path as well as after ToString; the result has to be
    // taken before the release.
    TZCLStringBuilder::Release(builder);
    throw;
  }
  String result = builder->ToString();
  TZCLStringBuilder::Release(builder);
  return result;
}

// Adds full paths to whatever the list already holds and then sorts the whole list.
void LangGetFiles(TZCLStringList* List) {
  if (List == nullptr) return;
  zcEnumFiles(
      GetLangsFolder(), u"*.lng;", zcfkFiles, [&](TZCLFindFileInfo* Info) { List->Add(Info->GetFullFileName()); },
      false);
  List->SortLogical();
}

String LangGetDefaultFile() { return detail::LangFindDefaultFile(GetUserDefaultUILanguage()); }

bool LangGetInfo(const String& FileName, TZCLLocalizationInfo& Info, TIcon* Icon) {
  TObjectHolder<TZCLIniFile> ini(Create<TZCLIniFile>(FileName, false));
  return LangGetInfo(ini.Get(), Info, Icon);
}

// Missing header entries come back as empty strings and zeros, and the result is true in any case,
// so callers have to look at Info itself.
bool LangGetInfo(TZCLIniFile* Ini, TZCLLocalizationInfo& Info, TIcon* Icon) {
  Info.Author = Ini->ReadString(u"File", u"Author", String());
  Info.LangId = Ini->ReadInteger(u"File", u"LangId", 0);
  Info.Name = Ini->ReadString(u"File", u"Name", String());
  Info.VersionId = Ini->ReadInteger(u"File", u"VersionId", 0);
  // A file without an icon clears the caller's icon, so that it does not go on showing that of
  // another file.
  if (Icon != nullptr &&
      !Ini->ReadStreamProc(u"File", u"Icon", [Icon](TStream* Stream) { Icon->LoadFromStream(*Stream); }))
    Icon->Assign(nullptr);
  return true;
}

namespace detail {

// Files are taken in logical order of their names, so the later of two equal candidates is the
// same on every file system. Language 0 is neutral (or unknown, or a file without a header): it
// fits nothing.
String LangFindDefaultFile(Integer UserLangId) {
  if ((UserLangId & 0xFF) == 0) return String();
  TZCLStringList files;
  LangGetFiles(&files);
  String exact;
  String primary;
  for (Integer i = 0; i < files.GetCount(); ++i) {
    TZCLLocalizationInfo info;
    const String fileName = files.GetStrings(i);
    LangGetInfo(fileName, info);
    // The low byte is taken as the language without its region: for user language 0x0809 a file
    // with 0x0409 is a fallback, as both end in 09, while one with 0x0809 is exact and preferred.
    if (info.LangId == UserLangId)
      exact = zcExtractFileName(fileName);
    else if ((info.LangId & 0xFF) == (UserLangId & 0xFF))
      primary = zcExtractFileName(fileName);
  }
  return !exact.empty() ? exact : primary;
}

void MUIInitialize() {
  // A folder set earlier through SetLangsFolder is kept.
  if (GLangsFolder == nullptr) GLangsFolder = new String(DefaultLangsFolder());
}

// Clears both pointers, so a later call falls back to the default folder and a new in-memory file
// instead of using freed memory.
void MUIFinalize() {
  FreeAndNil(GLangFile);
  delete GLangsFolder;
  GLangsFolder = nullptr;
}

}  // namespace detail
