/*
 * Rewrites a loaded skin's scripts, schema, form layouts and images from their 4.50 form into the
 * 5.00 form. The base class does the walking and hands each node or script text to a Convert step,
 * and the derived class supplies the renames and calls the base walk first in most of its steps.
 * Scripts are handled before the schema because the literals gathered from them in FScriptLiterals
 * later decide which sliders become seek bars. The image files are written anew last, and the
 * closing function registers the converter under its source version.
 */
#include "zse/formats/ZSE.Formats.Converters.h"

#include <algorithm>

#include "os/OS.Files.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.Stream.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zse/engine/ZSE.Schema.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/engine/ZSE.Skins.Utils.h"
#include "zse/script/ZSE.Script.XML.h"

namespace {

constexpr Char SName[] = u"name";
constexpr Char SValue[] = u"value";

// Names that the rules compare: ASCII letters without case.
bool SameName(StringView A, StringView B) { return SameText(A, B); }

String Attr(TZCLXMLNode* Node, StringView Name) { return Node->GetAttributes()->GetValue(Name); }

// The skin whose library tree pane sat on the wrong side in its 4.50 form.
constexpr Char SFixedTreePaneSkin[] = u"Nimbus";

// Reads of the default content packages: counts and sizes within the bytes left.
void CheckLeft(TStream* Stream, Int64 Count) {
  // The sizes come from the stream as signed numbers, so a negative one is refused just like one
  // that runs past the end. Taking Int64 lets callers multiply a count before the test without
  // overflow.
  if (Count < 0 || Count > StreamGetBytesLeft(Stream)) throw EReadError(u"Stream read error");
}

}  // namespace

// Names that differ only in case compare as equal, so a container ordered by this holds one entry
// for both spellings.
bool TZSENameLess::operator()(const String& A, const String& B) const { return CompareText(A, B) < 0; }

// Returns null when the object has no properties node and MayCreate is false; with true the caller
// can write to the result at once.
TZCLXMLNode* ConverterProperties(TZCLXMLNode* Object, bool MayCreate) {
  TZCLXMLNode* properties = Object->FindNode(u"properties");
  if (!properties && MayCreate) properties = Object->Add(u"properties");
  return properties;
}

// A missing properties node and a missing property both give null, so callers need a single test.
TZCLXMLNode* ConverterFindProperty(TZCLXMLNode* Object, StringView Name) {
  TZCLXMLNode* properties = ConverterProperties(Object, false);
  TZCLXMLNode* property = nullptr;
  return properties && XMLNodeFindByName(properties, Name, property) ? property : nullptr;
}

// Folds the separate Color and ColorAlpha values into one colour with the alpha in its top byte. A
// shadow without Color is left as it is, ColorAlpha included.
void ConverterShadowColor(TZCLXMLNode* Shadow) {
  TZCLXMLNode* color = nullptr;
  if (!XMLNodeFindByName(Shadow, u"Color", color)) return;
  TAlphaColor value =
      TAlphaColorHelper::FromColor(static_cast<TColor>(color->GetAttributes()->GetValueAsInteger(SValue)));
  TZCLXMLNode* alpha = nullptr;
  if (XMLNodeFindByName(Shadow, u"ColorAlpha", alpha)) {
    // Only the low byte of the alpha counts: with ColorAlpha 128 a colour whose low 24 bits are
    // 0x112233 becomes 0x80112233.
    value = (value & 0x00FFFFFF) | (TAlphaColor(alpha->GetAttributes()->GetValueAsInteger(SValue) & 0xFF) << 24);
    Free(alpha);
  }
  // Widened to Int64 so that a high alpha doesn't turn the text negative: 0xFF000000 is written as
  // 4278190080.
  color->GetAttributes()->SetValue(SValue, IntToStr(static_cast<Int64>(value)));
}

// ---- framework ---------------------------------------------------------------------------------

TZSESkinConverter450::TZSESkinConverter450(TZSESkin* ASkin) : TZSESkinConverter(ASkin) {}

// Convert clears FSchema itself when it succeeds; this frees the document left behind when it
// ended in an exception.
TZSESkinConverter450::~TZSESkinConverter450() { Free(FSchema); }

// FSchema is valid only while this runs, and the schema steps rely on it. The first Free drops a
// document kept from a run that failed.
void TZSESkinConverter450::Convert() {
  Free(FSchema);
  FSchema = FSkin->GetResources()->LoadDocument(u"Schema");
  ConvertScripts();
  ConvertSchema();
  // Written only after all the steps above have succeeded. If one throws, the stored Schema keeps
  // its old content, but script files and form layouts replaced up to then stay converted.
  FSkin->GetResources()->SaveSchema(u"Schema", FSchema);
  FreeAndNil(FSchema);
}

// A script file is first tried as a program document and, if that fails, read as plain text.
// Either way it gets new data only if a replacement really changed something.
void TZSESkinConverter450::ConvertScripts() {
  TZSESkinFiles* files = FSkin->GetFiles();
  for (Integer i = files->GetCount() - 1; i >= 0; --i) {
    TZSESkinFile* file = files->GetItem(i);
    if (file->GetKind() != sfkScript || !file->GetData()) continue;
    // This reference of its own keeps the container alive until it is unlocked, whatever the file
    // holds by then.
    IPtr<IZCLStreamContainer> data = file->GetData();
    IPtr<IZCLStreamContainer> replacement;
    TStream* stream = data->LockStream();
    try {
      TObjectHolder<TzsXMLDocument> program(Create<TzsXMLDocument>());
      stream->SetPosition(0);
      if (program->TryLoadFromStream(stream)) {
        if (ConvertScriptItem(program->GetRoot()))
          replacement = IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(
              std::function<void(TStream*)>([&](TStream* Out) { program->SaveToBinaryStream(Out); })));
      } else {
        // The failed attempt to load may have moved the position, so the text has to be read from
        // the start again.
        stream->SetPosition(0);
        String text = zcStreamReadText(stream, nullptr);
        if (ConvertScriptText(text))
          replacement = IPtr<IZCLStreamContainer>(Create<TZCLStreamContainer>(StringView(text)));
      }
    } catch (...) {
      data->UnlockStream();
      throw;
    }
    data->UnlockStream();
    // Set after the unlock, so the old container is no longer in use when the file lets go of it.
    if (replacement) file->SetData(replacement);
  }
}

// Converts the text of each "string" item in the tree and notes quoted literals for IsSeekBar.
// Returns true if the item or anything below it changed.
bool TZSESkinConverter450::ConvertScriptItem(TzsXMLItem* Item) {
  bool changed = false;
  // The recursive call stands left of the || on purpose: the other way round, the first changed
  // child would stop its later siblings from being converted.
  for (Integer i = 0; i < Item->GetCount(); ++i) changed = ConvertScriptItem(Item->GetItem(i)) || changed;
  if (SameName(Item->GetName(), u"string")) {
    String text = Item->GetText();
    if (ConvertScriptText(text)) {
      Item->SetText(text);
      changed = true;
    }
    // Searches the text as it stands after conversion, and takes just the first literal of an
    // item. The opening mark is 7 characters long, so text="'sldPos'" at position 0 gives from =
    // 7, end = 13 and the literal sldPos. An empty literal has end equal to from and is skipped.
    const String& current = Item->GetText();
    const size_t start = current.find(u"text=\"'");
    if (start != String::npos) {
      const size_t from = start + 7;
      const size_t end = current.find(u"'\"", from);
      if (end != String::npos && end > from) FScriptLiterals.insert(current.substr(from, end - from));
    }
  }
  return changed;
}

// Each section is optional and skipped when the schema lacks it. The manifest comes last and goes
// through an object of its own, which is loaded from the skin node and saved back to the same
// node.
void TZSESkinConverter450::ConvertSchema() {
  if (TZCLXMLNode* menu = FSchema->FindNodeByPath({u"skin", u"properties", u"menu"})) ConvertMenu(menu);
  if (TZCLXMLNode* forms = FSchema->FindNodeByPath({u"skin", u"forms"}))
    for (Integer i = 0; i < forms->GetCount(); ++i) ConvertForm(forms->GetNode(i));
  if (TZCLXMLNode* localizations = FSchema->FindNodeByPath({u"skin", u"localizations"}))
    ConvertLocalizations(localizations);
  if (TZCLXMLNode* providers = FSchema->FindNodeByPath({u"skin", u"providers"})) ConvertProviders(providers);
  if (TZCLXMLNode* resources = FSchema->FindNodeByPath({u"skin", u"properties", u"resources"}))
    ConvertResources(resources);
  if (TZCLXMLNode* skin = FSchema->FindNode(u"skin")) {
    TObjectHolder<TZSESkinManifest> manifest(Create<TZSESkinManifest>());
    manifest->LoadFromXML(skin);
    ConvertManifest(manifest.Get());
    manifest->SaveToXML(skin);
  }
}

// A form lives in two places: its object tree in the schema and its layout in a separate document
// named after the form. The layout is saved here directly, and not at all if it is empty.
void TZSESkinConverter450::ConvertForm(TZCLXMLNode* Form) {
  ConvertObject(Form);
  const String name = Attr(Form, SName);
  TObjectHolder<TZCLXMLDocument> layout(FSkin->GetResources()->LoadDocument(name));
  if (layout->GetCount() > 0) {
    ConvertLayoutItem(layout->GetNode(0));
    FSkin->GetResources()->SaveSchema(name, layout.Get());
  }
}

// The class rule runs before the properties are walked, so properties it adds or renames are
// visited too. It is looked up once per object: when a rule changes the class, no rule for the new
// class follows.
void TZSESkinConverter450::ConvertObject(TZCLXMLNode* Object) {
  auto proc = FClassProcs.find(Attr(Object, u"class"));
  if (proc != FClassProcs.end()) proc->second(Object);
  if (TZCLXMLNode* properties = Object->FindNode(u"properties"))
    for (Integer i = 0; i < properties->GetCount(); ++i) ConvertProperty(Object, properties->GetNode(i));
  if (TZCLXMLNode* controls = Object->FindNode(u"controls"))
    for (Integer i = 0; i < controls->GetCount(); ++i) ConvertObject(controls->GetNode(i));
}

// The children of Bindings are links and go to ConvertBinding. Other properties are searched at
// any depth, with Object staying the control that owns them all.
void TZSESkinConverter450::ConvertProperty(TZCLXMLNode* Object, TZCLXMLNode* Property) {
  if (SameName(Attr(Property, SName), u"Bindings")) {
    for (Integer i = 0; i < Property->GetCount(); ++i) ConvertBinding(Property->GetNode(i));
    return;
  }
  for (Integer i = 0; i < Property->GetCount(); ++i) ConvertProperty(Object, Property->GetNode(i));
}

// Controls inside a layout item are ordinary objects and get the class rules as well; nested items
// recurse through this method.
void TZSESkinConverter450::ConvertLayoutItem(TZCLXMLNode* Item) {
  if (TZCLXMLNode* properties = Item->FindNode(u"properties")) ConvertLayoutItemProperties(Item, properties);
  if (TZCLXMLNode* controls = Item->FindNode(u"controls"))
    for (Integer i = 0; i < controls->GetCount(); ++i) ConvertObject(controls->GetNode(i));
  if (TZCLXMLNode* items = Item->FindNode(u"items"))
    for (Integer i = 0; i < items->GetCount(); ++i) ConvertLayoutItem(items->GetNode(i));
}

void TZSESkinConverter450::ConvertLayoutItemProperties(TZCLXMLNode* Item, TZCLXMLNode* Properties) {
  for (Integer i = 0; i < Properties->GetCount(); ++i) ConvertLayoutItemProperty(Item, Properties->GetNode(i));
}

// Unlike ConvertProperty this doesn't descend: only a Bindings node directly under the item's
// properties is seen.
void TZSESkinConverter450::ConvertLayoutItemProperty(TZCLXMLNode*, TZCLXMLNode* Property) {
  if (SameName(Attr(Property, SName), u"Bindings"))
    for (Integer i = 0; i < Property->GetCount(); ++i) ConvertBinding(Property->GetNode(i));
}

void TZSESkinConverter450::ConvertProvider(TZCLXMLNode* Provider) {
  if (TZCLXMLNode* properties = Provider->FindNode(u"properties"))
    for (Integer i = 0; i < properties->GetCount(); ++i) ConvertProviderProperty(properties->GetNode(i));
}

// Provider links pass through the same ConvertBinding as those of controls and layout items, so a
// renamed source or pin changes in all three places.
void TZSESkinConverter450::ConvertProviderProperty(TZCLXMLNode* Property) {
  if (SameName(Attr(Property, SName), u"Bindings"))
    for (Integer i = 0; i < Property->GetCount(); ++i) ConvertBinding(Property->GetNode(i));
}

void TZSESkinConverter450::ConvertProviders(TZCLXMLNode* Providers) {
  for (Integer i = 0; i < Providers->GetCount(); ++i) ConvertProvider(Providers->GetNode(i));
}

void TZSESkinConverter450::ConvertResource(TZCLXMLNode* Node) {
  for (Integer i = 0; i < Node->GetCount(); ++i) ConvertResourceProperty(Node->GetNode(i));
}

// Changes nothing by itself; it visits every nested node so that an override can act on each.
void TZSESkinConverter450::ConvertResourceProperty(TZCLXMLNode* Node) {
  for (Integer i = 0; i < Node->GetCount(); ++i) ConvertResourceProperty(Node->GetNode(i));
}

void TZSESkinConverter450::ConvertResources(TZCLXMLNode* Resources) {
  for (Integer i = 0; i < Resources->GetCount(); ++i) ConvertResource(Resources->GetNode(i));
}

// Adds one text per language under a common number and returns that number. Texts[i] belongs to
// LanguageFiles[i], so Texts needs at least as many entries. Without language files nothing is
// written and the result is 1.
Integer TZSESkinConverter450::AddSkinCustom(const std::vector<String>& LanguageFiles,
                                            const std::vector<String>& Texts) {
  constexpr Char SSection[] = u"SkinCustoms";
  std::vector<TObjectHolder<TZCLIniFile>> files;
  for (const String& name : LanguageFiles) {
    files.emplace_back(TZCLIniFile::CreateInMemory());
    FSkin->GetResources()->LoadIniFile(name, files.back().Get());
  }
  Integer key = 1;
  // A number counts as taken if any one file uses it, so no existing text is overwritten. With
  // keys 1 and 2 in one file and 1 and 3 in another, the new key is 4.
  auto taken = [&](Integer Key) {
    return std::any_of(files.begin(), files.end(),
                       [&](const TObjectHolder<TZCLIniFile>& F) { return F->ExistsKey(SSection, IntToStr(Key)); });
  };
  while (taken(key)) ++key;
  for (size_t i = 0; i < files.size(); ++i) {
    files[i]->WriteString(SSection, IntToStr(key), Texts[i]);
    FSkin->GetResources()->SaveIniFile(LanguageFiles[i], files[i].Get());
  }
  return key;
}

// The unpacked data is a 4-byte count followed by the entries, each made of a 2-byte name length,
// the name, a 4-byte size, a 1-byte kind and the content. Entries are added as they are read, so a
// package that breaks off midway leaves the earlier ones in Files.
void TZSESkinConverter450::ReadResourcePackage(TStream* Stream, TZSESkinFiles* Files) {
  TObjectHolder<TMemoryStream> unpacked(SkinPackageUnpack(Stream));
  Integer count = 0;
  unpacked->ReadBuffer(&count, 4);
  // An entry takes at least 7 bytes (2 + 4 + 1), which bounds the count before the loop starts. In
  // 32 bits a count of 400,000,000 would overflow when multiplied by 7.
  CheckLeft(unpacked.Get(), Int64(count) * 7);
  for (Integer i = 0; i < count; ++i) {
    const Word length = StreamReadWord(unpacked.Get());
    // The length counts characters of two bytes each.
    CheckLeft(unpacked.Get(), Int64(length) * 2);
    const String name = StreamReadString(unpacked.Get(), length);
    Integer size = 0;
    unpacked->ReadBuffer(&size, 4);
    Byte kind = 0;
    unpacked->ReadBuffer(&kind, 1);
    CheckLeft(unpacked.Get(), size);
    Files->Add(name, kind, unpacked.Get(), size);
  }
}

void TZSESkinConverter450::AddResourcePackage(const String& ResourceName) {
  TResourceStream resource(nullptr, ResourceName, u"ZCSP");
  ReadResourcePackage(&resource, FSkin->GetFiles());
}

// Does nothing for null or for a node without a value, so the result of a lookup can be passed
// straight in. Call it once per property: the result is no longer a TColor and must not be
// converted again.
void TZSESkinConverter450::ToAlpha(TZCLXMLNode* Property) {
  if (!Property || !Property->GetAttributes()->Exists(SValue)) return;
  const Integer value = Property->GetAttributes()->GetValueAsInteger(SValue, 0);
  Property->GetAttributes()->SetValue(
      SValue, IntToStr(static_cast<Int64>(TAlphaColorHelper::FromColor(static_cast<TColor>(value), 255))));
}

// ---- 4.50 to 5.00 ------------------------------------------------------------------------------

TZSESkinConverter450to500::TZSESkinConverter450to500(TZSESkin* ASkin) : TZSESkinConverter450(ASkin) {
  // The old classes carried the direction in their names; the rules move it into an Orientation
  // property of a common class.
  RegisterClassProc(u"ScrollBarHorizontal", [this](TZCLXMLNode* O) { ConvertOrientation(O, u"ScrollBar", true); });
  RegisterClassProc(u"ScrollBarVertical", [this](TZCLXMLNode* O) { ConvertOrientation(O, u"ScrollBar", false); });
  // IsSeekBar is asked when the rule runs, not when it is registered, because the script literals
  // are gathered only during Convert.
  RegisterClassProc(u"SliderHorizontal",
                    [this](TZCLXMLNode* O) { ConvertOrientation(O, IsSeekBar(O) ? u"SeekBar" : u"Slider", true); });
  RegisterClassProc(u"SliderVertical",
                    [this](TZCLXMLNode* O) { ConvertOrientation(O, IsSeekBar(O) ? u"SeekBar" : u"Slider", false); });
  // A WordWrap that is true becomes Layout = Multiline on the same node; one that is false stays
  // as it is.
  RegisterClassProc(u"TextDisplayEx", [](TZCLXMLNode* O) {
    TZCLXMLNode* wrap = ConverterFindProperty(O, u"WordWrap");
    if (wrap && wrap->GetAttributes()->GetValueAsBoolean(SValue)) {
      wrap->GetAttributes()->SetValue(SName, u"Layout");
      wrap->GetAttributes()->SetValue(SValue, u"Multiline");
    }
  });
}

void TZSESkinConverter450to500::ConvertOrientation(TZCLXMLNode* Object, const String& NewClass, bool Horizontal) {
  Object->GetAttributes()->SetValue(u"class", NewClass);
  XMLNodeAddValue(ConverterProperties(Object, true), u"Orientation", Horizontal ? u"oHorizontal" : u"oVertical");
}

// A slider counts as a seek bar if a script names it in a literal, if one of its links has
// prvPlayerState as its source, or if a link targets a display value or waveform pin. The first
// test works only after ConvertScripts has run.
bool TZSESkinConverter450to500::IsSeekBar(TZCLXMLNode* Object) const {
  if (FScriptLiterals.count(Attr(Object, SName))) return true;
  TZCLXMLNode* bindings = ConverterFindProperty(Object, u"Bindings");
  if (!bindings) return false;
  for (Integer i = 0; i < bindings->GetCount(); ++i) {
    TZCLXMLNode* link = bindings->GetNode(i);
    const String pin = Attr(link, u"TargetPin");
    if (SameName(Attr(link, u"Source"), u"prvPlayerState") || SameName(pin, u"DisplayValue1") ||
        SameName(pin, u"DisplayValue2") || SameName(pin, u"Waveform"))
      return true;
  }
  return false;
}

// Each image is loaded under the stream lock and saved into a new container after the unlock. An
// image that can't be loaded ends the conversion with the schema already saved.
void TZSESkinConverter450to500::Convert() {
  TZSESkinConverter450::Convert();
  TZSESkinFiles* files = FSkin->GetFiles();
  for (Integer i = 0; i < files->GetCount(); ++i) {
    TZSESkinFile* file = files->GetItem(i);
    if (file->GetKind() != sfkImage || !file->GetData()) continue;
    TObjectHolder<TZCLSkinImage> image(Create<TZCLSkinImage>());
    TStream* stream = file->GetData()->LockStream();
    try {
      stream->SetPosition(0);
      image->LoadFromStream(*stream);
    } catch (...) {
      file->GetData()->UnlockStream();
      throw;
    }
    file->GetData()->UnlockStream();
    file->SetData(IPtr<IZCLStreamContainer>(
        Create<TZCLStreamContainer>(std::function<void(TStream*)>([&](TStream* Out) { image->SaveToStream(*Out); }))));
  }
}

// The two tests are independent: one link can have both names replaced, and the pin is renamed
// whatever its source is.
void TZSESkinConverter450to500::ConvertBinding(TZCLXMLNode* Link) {
  if (SameName(Attr(Link, u"Source"), u"prvSleepTime")) Link->GetAttributes()->SetValue(u"Source", u"prvScheduler");
  if (SameName(Attr(Link, u"SourcePin"), u"Scrolling")) Link->GetAttributes()->SetValue(u"SourcePin", u"Viewport");
}

void TZSESkinConverter450to500::ConvertMenu(TZCLXMLNode* Menu) {
  // These renames must come before the additions below, which use the old names again for new
  // properties. Done later, they would move the new nodes instead of the old ones.
  XMLNodeRenameChild(Menu, u"TextureScrollBar", u"TextureListScrollBar");
  XMLNodeRenameChild(Menu, u"TextureScrollBarThumb", u"TextureListScrollBarThumb");
  XMLNodeAddValue(XMLNodeAddProperty(Menu, u"CornerRadius"), u"Value", Integer(0));
  XMLNodeAddValue(XMLNodeAddProperty(Menu, u"Borders"), u"All", Integer(2));
  XMLNodeAddValue(Menu, u"Glyphs", u"MenuImages");
  XMLNodeAddProperty(Menu, u"TextureScrollBar");
  XMLNodeAddProperty(Menu, u"TextureScrollBarButtons");
  XMLNodeAddProperty(Menu, u"TextureScrollBarThumb");
}

namespace {

// Copies the sibling's children under their new names into Target, keeping what Target has.
void MergeStyle(TZCLXMLNode* Target, const String& SiblingName) {
  // The new names are looked up among the siblings of Target, so a node without a parent has
  // nothing to merge.
  TZCLXMLNode* owner = Target->GetParent();
  TZCLXMLNode* sibling = nullptr;
  if (!owner || !XMLNodeFindByName(owner, SiblingName, sibling)) return;
  // The sibling gives up its name but stays in the tree. The callers are walking the owner's
  // children by index, and taking one out would shift the rest; keeping the name would leave two
  // nodes called Style once StyleContent is renamed.
  sibling->GetAttributes()->SetValue(SName, u"_");
  static const std::pair<const Char*, const Char*> renames[] = {{u"ColorBorder", u"BorderColor"},
                                                                {u"ColorContent", u"BackgroundColor"},
                                                                {u"ColorContentDisabled", u"BackgroundColorDisabled"},
                                                                {u"ColorText", u"RowColorText"},
                                                                {u"ColorTextDisabled", u"RowColorDisabledText"},
                                                                {u"Texture", u"CheckMark"}};
  for (const auto& [from, to] : renames) {
    TZCLXMLNode* source = nullptr;
    TZCLXMLNode* existing = nullptr;
    // A value that Target already has wins over the sibling's.
    if (!XMLNodeFindByName(sibling, from, source) || XMLNodeFindByName(Target, to, existing)) continue;
    TZCLXMLNode* copy = Target->Add(source->GetNodeName());
    copy->Assign(source);
    // Comes after Assign, which brings the source's old name along.
    copy->GetAttributes()->SetValue(SName, to);
  }
}

void ColorsToAlpha(TZCLXMLNode* Style) {
  for (Integer i = 0; i < Style->GetCount(); ++i) {
    const String name = Attr(Style->GetNode(i), SName);
    // Text colours keep their plain form: BackgroundColor is converted, RowColorText is not.
    if (name.find(u"Color") != String::npos && name.find(u"Text") == String::npos)
      TZSESkinConverter450::ToAlpha(Style->GetNode(i));
  }
}

}  // namespace

// The base walk over the children ends before this node is changed, so nodes added or freed here
// can't disturb it. In the style branches the merge comes first, so that merged colours also get
// their alpha, and the rename last, so that a lookup of the sibling Style can't find this node.
void TZSESkinConverter450to500::ConvertProperty(TZCLXMLNode* Object, TZCLXMLNode* Property) {
  TZSESkinConverter450::ConvertProperty(Object, Property);
  const String name = Attr(Property, SName);
  if (name == u"StyleContent") {
    MergeStyle(Property, u"Style");
    ColorsToAlpha(Property);
    Property->GetAttributes()->SetValue(SName, u"Style");
  } else if (name == u"StyleTreeListContent") {
    // The order decides conflicts: a colour taken over from the background style is already
    // present when the check box style is merged, and so stays.
    MergeStyle(Property, u"StyleTreeListBackground");
    MergeStyle(Property, u"StyleTreeListCheckBox");
    ColorsToAlpha(Property);
    Property->GetAttributes()->SetValue(SName, u"StyleTreeList");
  } else if (name == u"StyleButton") {
    for (Integer i = 0; i < Property->GetCount(); ++i) {
      TZCLXMLNode* child = Property->GetNode(i);
      // Only direct children are renamed; a name such as TextColorDisabled becomes
      // ColorTextDisabled.
      child->GetAttributes()->SetValue(SName,
                                       StringReplace(Attr(child, SName), u"TextColor", u"ColorText", {rfReplaceAll}));
    }
  } else if (name == u"Shadow") {
    ConverterShadowColor(Property);
  }
}

void TZSESkinConverter450to500::ConvertResourceProperty(TZCLXMLNode* Node) {
  // Done before the descent, so the walk over the children starts after ColorAlpha has been folded
  // in.
  if (Attr(Node, SName) == u"Shadow") ConverterShadowColor(Node);
  TZSESkinConverter450::ConvertResourceProperty(Node);
}

// The tree pane rule matches any skin whose name begins with the constant, and changes the
// alignment only if it is laLeft.
void TZSESkinConverter450to500::ConvertLayoutItemProperties(TZCLXMLNode* Item, TZCLXMLNode* Properties) {
  TZSESkinConverter450::ConvertLayoutItemProperties(Item, Properties);
  if (StartsStr(SFixedTreePaneSkin, FSkin->GetDetails()->GetName()) &&
      Attr(Item, SName) == u"liLibraryContentClientTreePane") {
    TZCLXMLNode* alignment = nullptr;
    if (XMLNodeFindByName(Properties, u"Alignment", alignment) && Attr(alignment, SValue) == u"laLeft")
      alignment->GetAttributes()->SetValue(SValue, u"laClient");
  }
  TZCLXMLNode* clip = nullptr;
  // An item that says nothing about clipping now states it as true; an explicit setting is kept.
  if (!XMLNodeFindByName(Properties, u"ClipChildren", clip)) XMLNodeAddValue(Properties, u"ClipChildren", true);
}

// Reuses the node: a ControlName with the value frmMain becomes AllowedForms with default frmMain
// and one form child of that name.
void TZSESkinConverter450to500::ConvertLayoutItemProperty(TZCLXMLNode* Item, TZCLXMLNode* Property) {
  TZSESkinConverter450::ConvertLayoutItemProperty(Item, Property);
  if (Attr(Property, SName) != u"ControlName") return;
  const String value = Attr(Property, SValue);
  Property->GetAttributes()->SetValue(SName, u"AllowedForms");
  Property->GetAttributes()->SetValue(u"default", value);
  Property->Add(u"form")->GetAttributes()->SetValue(SName, value);
}

// Language names lose their extension, so English.ini becomes English. The default and the entries
// are cut alike, so they still match each other.
void TZSESkinConverter450to500::ConvertLocalizations(TZCLXMLNode* Localizations) {
  if (Localizations->GetAttributes()->Exists(u"default"))
    Localizations->GetAttributes()->SetValue(u"default", ChangeFileExt(Attr(Localizations, u"default"), String()));
  for (Integer i = 0; i < Localizations->GetCount(); ++i) {
    TZCLXMLNode* item = Localizations->GetNode(i);
    item->SetNodeValue(ChangeFileExt(item->GetNodeValue(), String()));
  }
}

// Picks the last mode in the ascending list whose version isn't above that of the skin: a version
// between those of cmv400 and cmv450 gives cmv400. Anything older than the first mode still gets
// cmv300.
void TZSESkinConverter450to500::ConvertManifest(TZSESkinManifest* Manifest) {
  const Integer read = FSkin->GetDetails()->GetVersion().Number;
  TZSECompatibilityMode mode = cmv300;
  for (TZSECompatibilityMode m : {cmv300, cmv350, cmv400, cmv450, cmv500})
    if (CompatibilityModeToVersion(m) <= read) mode = m;
  Manifest->SetCompatibilityMode(mode);
}

// Each of the three properties gets its own name as its value, replacing a value that was there.
void TZSESkinConverter450to500::ConvertSchema() {
  TZSESkinConverter450::ConvertSchema();
  TZCLXMLNode* misc = FSchema->FindNodeByPath({u"skin", u"properties", u"misc"}, true);
  for (const Char* name : {u"FloatArrow", u"FloatArrowVert", u"TrayIcons"})
    XMLNodeFindOrAddProperty(misc, name)->GetAttributes()->SetValue(SValue, name);
}

// Carries the style renames of the schema over to the names quoted in scripts. The pairs run in
// order and build on each other: 'StyleContent.ColorBorder first becomes 'Style.ColorBorder and
// then 'Style.BorderColor. ColorTextDisabled must precede ColorText, or it would end up as
// RowColorTextDisabled. The leading quote ties a match to the start of a literal.
bool TZSESkinConverter450to500::ConvertScriptText(String& Text) {
  static const std::pair<const Char*, const Char*> replacements[] = {
      {u"'StyleContent.", u"'Style."},
      {u"'Style.ColorBorder", u"'Style.BorderColor"},
      {u"'Style.ColorContentDisabled", u"'Style.BackgroundColorDisabled"},
      {u"'Style.ColorContent", u"'Style.BackgroundColor"},
      {u"'Style.ColorTextDisabled", u"'Style.RowColorDisabledText"},
      {u"'Style.ColorText", u"'Style.RowColorText"},
      {u"'StyleFilterBox.StyleTreeListContent.", u"'StyleFilterBox.StyleTreeList."},
      {u"'StyleFilterBox.StyleTreeListBackground.", u"'StyleFilterBox.StyleTreeList."},
      {u"'StyleFilterBox.StyleTreeList.ColorBorder", u"'StyleFilterBox.StyleTreeList.BorderColor"},
      {u"'StyleFilterBox.StyleTreeList.ColorContentDisabled", u"'StyleFilterBox.StyleTreeList.BackgroundColorDisabled"},
      {u"'StyleFilterBox.StyleTreeList.ColorContent", u"'StyleFilterBox.StyleTreeList.BackgroundColor"},
      {u"'StyleFilterBox.StyleTreeList.ColorTextDisabled", u"'StyleFilterBox.StyleTreeList.RowColorDisabledText"},
      {u"'StyleFilterBox.StyleTreeList.ColorText", u"'StyleFilterBox.StyleTreeList.RowColorText"},
  };
  const String before = Text;
  for (const auto& [find, replace] : replacements)
    Text = StringReplace(Text, find, replace, {rfReplaceAll, rfIgnoreCase});
  // The comparison tells the callers whether the script has to be stored again.
  return Text != before;
}

// A converter already registered for this source version stays in place, so a repeated call adds
// no second one.
void FormatConvertersInitialize() {
  TZSESkinConverterClass existing;
  if (!SkinConverters()->Find(TZSESkinConverter450to500::GetSourceVersion(), existing))
    SkinConverters()->Add(TZSESkinConverter450to500::StaticClass());
}
