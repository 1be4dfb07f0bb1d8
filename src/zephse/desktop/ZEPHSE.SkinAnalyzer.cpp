/*
 * Walks the loaded skin and hands each resource and script it meets, with a path naming the place,
 * to ProcessResource and ProcessScript, which the derived classes define. Run drives the walk over
 * the theme, the layouts of the forms, the manager's components and the binding providers, while
 * ProcessObject descends through class-typed properties. The usage finders turn resource IDs and
 * script literals into values, either matched against one search or gathered in a TZEPHSEUsageSet.
 * The linter instead looks for unlinked resources that equal one another. Script literals come
 * from a table cached per script.
 */
#include "zephse/desktop/ZEPHSE.SkinAnalyzer.h"

#include <algorithm>
#include <unordered_map>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Strings.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.Collections.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/ui/ZCL.UI.Resources.Collection.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Resources.h"
#include "zse/engine/ZSE.Skins.Theme.h"
#include "zse/script/ZSE.Script.Skin.h"
#include "zse/script/ZSE.Script.XML.h"

namespace {

void ProcessLayoutItem(TZEPHSESkinAnalyzer* Analyzer, TZSELayoutCustomItem* Item,
                       const std::function<void(TObject*, const String&)>& Process) {
  Process(Item, Item->GetName());
  for (Integer i = 0; i < Item->GetCount(); ++i) ProcessLayoutItem(Analyzer, Item->GetItem(i), Process);
}

// "&quot;" and numeric character references.
String DecodeEntities(const String& Text) {
  String result;
  // An entity that isn't recognised, has no semicolon or holds bad digits is copied as it stands,
  // because i then moves on by one character. On success i jumps to the semicolon: "&#x41;" gives
  // 4 * 16 + 1 = 65, the letter A.
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'&') {
      const size_t end = Text.find(u';', i);
      if (end != String::npos) {
        const String entity = Text.substr(i + 1, end - i - 1);
        if (entity == u"quot") {
          result += u'"';
          i = end;
          continue;
        }
        if (entity.size() > 1 && entity[0] == u'#') {
          const bool hex = entity[1] == u'x' || entity[1] == u'X';
          const String digits = entity.substr(hex ? 2 : 1);
          Int64 code = -1;
          if (!digits.empty() && digits.size() <= 8) {
            code = 0;
            for (Char c : digits) {
              const Integer d = c >= u'0' && c <= u'9'   ? c - u'0'
                                : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10
                                : hex && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                                 : -1;
              if (d < 0) {
                code = -1;
                break;
              }
              code = code * (hex ? 16 : 10) + d;
            }
          }
          if (code >= 0 && code <= 0x10FFFF) {
            // Beyond 0xFFFF a UTF-16 surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            if (code > 0xFFFF) {
              code -= 0x10000;
              result += Char(0xD800 + (code >> 10));
              result += Char(0xDC00 + (code & 0x3FF));
            } else {
              result += Char(code);
            }
            i = end;
            continue;
          }
        }
      }
    }
    result += Text[i];
  }
  return result;
}

// Keyed by the script's address, with the text the table was built from beside it. The address
// alone isn't enough, as the script may have been edited since.
std::unordered_map<TZSEScript*, std::pair<String, TFindUsagesScriptCache::TTable>>* GCache = nullptr;

// The kinds of resources the linter compares; the nearest class decides.
enum class TLintKind { None, Color, Texture, TextureEx };

TLintKind LintKindOf(TZCLResource* Resource) {
  if (dynamic_cast<TZSETexture*>(Resource)) return TLintKind::TextureEx;
  if (dynamic_cast<TZCLResourceTexture*>(Resource)) return TLintKind::Texture;
  if (dynamic_cast<TZCLResourceColor*>(Resource)) return TLintKind::Color;
  return TLintKind::None;
}

// Kind must not be None, as the casts would then be invalid; ProcessResource sorts that out first.
// A color is empty at value 0, a texture when it has no image set or a single 96 DPI image lacking
// width or height.
bool IsEmptyResource(TLintKind Kind, TZCLResource* Resource) {
  if (Kind == TLintKind::Color) return static_cast<TZCLResourceColor*>(Resource)->GetValue() == 0;
  TZCLSkinImageSet* set = static_cast<TZCLResourceTexture*>(Resource)->GetImageSet();
  if (!set) return true;
  return set->GetCount() == 1 && set->GetItem(0)->GetDPI() == 96 &&
         (set->GetItem(0)->GetWidth() == 0 || set->GetItem(0)->GetHeight() == 0);
}

}  // namespace

// ---- analyzer ---------------------------------------------------------------------------------

TZEPHSESkinAnalyzer::TZEPHSESkinAnalyzer() : FErrors(Create<TZCLStringList>()) {}

TZEPHSESkinAnalyzer::~TZEPHSESkinAnalyzer() { Free(FErrors); }

// Compares the exact class before IsEqual and returns the ID of the first match in theme order, or
// an empty string when there is none.
String TZEPHSESkinAnalyzer::FindRepositoryName(TZSESkinTheme* Theme, TZCLResource* Resource) {
  for (Integer i = 0; i < Theme->GetItems()->GetCount(); ++i) {
    TZCLResourceCollectionItem* item = Theme->GetItems()->GetItem(i);
    TZCLResource* candidate = item->GetItemResource();
    if (candidate && candidate->ClassType() == Resource->ClassType() && candidate->IsEqual(Resource))
      return item->GetResourceID();
  }
  return String();
}

bool TZEPHSESkinAnalyzer::IsLinked(TZCLResource* Resource) {
  return !Resource->GetID().empty() && Resource->GetID() != Resource->GetDefaultID();
}

void TZEPHSESkinAnalyzer::ProcessObject(TObject* Object, const String& Path) {
  for (PPropInfo prop : GetPropList(Object)) {
    if (!prop->PropType || prop->PropType->Kind != tkClass) continue;
    const String path = Path + u"." + prop->Name;
    // Each property has its own try block, so a getter that raises costs just that property and
    // the walk goes on with the next.
    try {
      TObject* value = GetObjectProp(Object, prop);
      // Components are left out because a property may merely refer to them, and following such
      // references could run in circles. ProcessComponentTree reaches components through ownership
      // instead.
      if (!value || dynamic_cast<TComponent*>(value)) continue;
      if (auto* resource = dynamic_cast<TZCLResource*>(value))
        ProcessResource(resource, path);
      else if (auto* script = dynamic_cast<TZSEScript*>(value))
        ProcessScript(script, path);
      else if (dynamic_cast<TPersistent*>(value))
        ProcessObject(value, path);
    } catch (const Exception& E) {
      FErrors->Add(Format(u"An error occurs while processing the \"%1:s\" property", {E.GetMessage(), path}));
    }
  }
}

void TZEPHSESkinAnalyzer::ProcessTheme() {
  TZSESkinTheme* theme = SkinManager()->GetTheme();
  if (!theme) return;
  for (Integer i = 0; i < theme->GetItems()->GetCount(); ++i) {
    TZCLResourceCollectionItem* item = theme->GetItems()->GetItem(i);
    if (item->GetItemResource()) ProcessResource(item->GetItemResource(), u"Repository: " + item->GetResourceID());
  }
  if (theme->GetStyleHint()) ProcessObject(theme->GetStyleHint(), u"StyleHint");
  if (theme->GetStyleMenu()) ProcessObject(theme->GetStyleMenu(), u"StyleMenu");
  if (theme->GetStyleMisc()) ProcessObject(theme->GetStyleMisc(), u"StyleMisc");
}

void TZEPHSESkinAnalyzer::ProcessComponentTree(TComponent* Component) {
  if (dynamic_cast<TPopupMenu*>(Component)) return;
  ProcessObject(Component, Component->GetName());
  for (Integer i = 0; i < Component->GetComponentCount(); ++i) ProcessComponentTree(Component->GetComponent(i));
}

void TZEPHSESkinAnalyzer::Run() {
  TZEPHSESkinAnalyzer* self = this;
  TObjectHolder<TZCLProgressDialog> dialog(Create<TZCLProgressDialog>(Screen ? Screen->GetActiveForm() : nullptr));
  dialog->SetShowProgressInCaption(true);
  dialog->Show();
  ProcessTheme();
  TZSEManager* manager = SkinManager();
  TZCLComponentList* providers = TZSEBindingProviders::List();
  // Forms, components and providers count as one step each, and index also rises for forms that
  // have no layout to walk. The theme is done before the first step.
  const Int64 total = Int64(manager->GetComponentCount()) + manager->GetFormCount() + providers->GetCount();
  Int64 index = 0;
  auto process = [&](TObject* Object, const String& Path) { ProcessObject(Object, Path); };
  for (Integer i = 0; i < manager->GetFormCount(); ++i) {
    dialog->Progress(index++, total);
    if (auto* form = dynamic_cast<TZSEForm*>(manager->GetForm(i)); form && form->GetLayout()) {
      // Inside the layout's update bracket: what a getter changes is laid out once, after the walk.
      TZSELayout* layout = form->GetLayout();
      layout->BeginUpdate();
      TScopeGuard endUpdate([layout] { layout->EndUpdate(); });
      ProcessLayoutItem(self, layout, process);
    }
  }
  for (Integer i = 0; i < manager->GetComponentCount(); ++i) {
    dialog->Progress(index++, total);
    ProcessComponentTree(manager->GetComponent(i));
  }
  for (Integer i = 0; i < providers->GetCount(); ++i) {
    dialog->Progress(index++, total);
    ProcessComponentTree(providers->GetItems(i));
  }
}

// ---- find usages ------------------------------------------------------------------------------

void TZEPHSESkinAnalyzerCustomFindUsages::ProcessResource(TZCLResource* Resource, const String& Path) {
  // Resource IDs must match in full, so Partial is false. A font or a TZSETexture can also refer
  // to a color by ID, which is passed on as a usage of its own.
  ProcessValue(Resource->GetID(), Path, false);
  if (auto* font = dynamic_cast<TZCLResourceFont*>(Resource)) ProcessValue(font->GetColorID(), Path + u".ColorID", false);
  if (auto* texture = dynamic_cast<TZSETexture*>(Resource))
    ProcessValue(texture->GetColorID(), Path + u".ColorID", false);
}

void TZEPHSESkinAnalyzerCustomFindUsages::ProcessScript(TZSEScript* Script, const String& Path) {
  // Partial is true because a script can complete a name at run time: a literal may be just its
  // beginning.
  for (const auto& [literal, position] : TFindUsagesScriptCache::Get(Script))
    ProcessValue(literal, Path + u" at " + position, true);
}

TZEPHSESkinAnalyzerFindUsages::TZEPHSESkinAnalyzerFindUsages(const String& ASearch)
    : FSearch(LowerCase(ASearch)), FResults(Create<TZCLStringList>()) {}

TZEPHSESkinAnalyzerFindUsages::~TZEPHSESkinAnalyzerFindUsages() { Free(FResults); }

void TZEPHSESkinAnalyzerFindUsages::ProcessValue(const String& Value, const String& Location, bool Partial) {
  if (Value.empty()) return;
  const String value = LowerCase(Value);
  // The search has to begin with the literal, not the other way round: the literal "Colors."
  // counts as a use of "Colors.Text", while "Colors.Text.Hot" does not.
  const bool used = Partial ? FSearch.compare(0, value.size(), value) == 0 : value == FSearch;
  if (used) FResults->Add(Location);
}

void TZEPHSEUsageSet::Add(const String& Value, bool Prefix) {
  // Prefixes are stored in lower case because Contains lower-cases the name before comparing it
  // with them. Names go in at their sorted place and just once, as binary_search in Contains
  // depends on that order.
  if (Prefix) {
    FPrefixes.push_back(LowerCase(Value));
    return;
  }
  const auto at = std::lower_bound(FNames.begin(), FNames.end(), Value);
  if (at == FNames.end() || *at != Value) FNames.insert(at, Value);
}

bool TZEPHSEUsageSet::Contains(const String& Name) const {
  if (std::binary_search(FNames.begin(), FNames.end(), Name)) return true;
  const String name = LowerCase(Name);
  return std::any_of(FPrefixes.begin(), FPrefixes.end(),
                     [&](const String& P) { return name.compare(0, P.size(), P) == 0; });
}

void TZEPHSEUsageSet::Clear() {
  FNames.clear();
  FPrefixes.clear();
}

TZEPHSESkinAnalyzerFindUsagesEx::TZEPHSESkinAnalyzerFindUsagesEx(TZEPHSEUsageSet* AUsages) : FUsages(AUsages) {
  // The set comes from the caller and is emptied first, so earlier contents don't mix with the
  // usages of this analysis.
  FUsages->Clear();
}

void TZEPHSESkinAnalyzerFindUsagesEx::ProcessValue(const String& Value, const String&, bool Partial) {
  FUsages->Add(Value, Partial);
}

// ---- script literal table ---------------------------------------------------------------------

String TFindUsagesScriptCache::Attribute(const String& Text, const String& Name) {
  // The item's text starts with its first attribute: a blank in front lets every attribute be
  // found by the same marker.
  const String text = u" " + Text;
  // The blank keeps TEXT from matching inside a longer name such as CONTEXT. The search runs on an
  // upper-cased copy but the value is cut from the text itself, so its case is kept: POS="3"
  // TEXT="abC" gives abC for TEXT.
  const String marker = u" " + UpperCase(Name) + u"=\"";
  const size_t at = UpperCase(text).find(marker);
  if (at == String::npos) return String();
  const size_t start = at + marker.size();
  const size_t end = text.find(u'"', start);
  return text.substr(start, end == String::npos ? String::npos : end - start);
}

void TFindUsagesScriptCache::Build(TzsXMLItem* Root, TTable& Table) {
  if (!Root) return;
  for (Integer i = 0; i < Root->GetCount(); ++i) {
    TzsXMLItem* item = Root->GetItem(i);
    if (item->GetNameInLowerCase() == u"string") {
      // The attribute is cut out before its entities are decoded: a decoded quote would otherwise
      // end the value early.
      String literal = DecodeEntities(Attribute(item->GetText(), u"TEXT"));
      // One pair of matching quotes is taken off, single or double. The size test keeps a lone
      // quote character from counting as both ends.
      if (literal.size() >= 2 && (literal.front() == u'\'' || literal.front() == u'"') && literal.back() == literal.front())
        literal = literal.substr(1, literal.size() - 2);
      // Literals that fail the identifier test are left out. One that occurs again overwrites the
      // earlier position, so the table keeps its last place.
      if (!literal.empty() && IsValidIdentifier(literal, false, true))
        Table[literal] = DecodeEntities(Attribute(item->GetText(), u"POS"));
    }
    Build(item, Table);
  }
}

const TFindUsagesScriptCache::TTable& TFindUsagesScriptCache::Get(TZSEScript* Script) {
  if (!GCache) GCache = new std::unordered_map<TZSEScript*, std::pair<String, TTable>>();
  const auto known = GCache->find(Script);
  if (known != GCache->end() && known->second.first == Script->GetText()) return known->second.second;
  auto& entry = (*GCache)[Script];
  entry.first = Script->GetText();
  entry.second.clear();
  TObjectHolder<TzsXMLDocument> program(Script->GetILCode());
  Build(program->GetRoot(), entry.second);
  // The reference survives the adding of other scripts, as unordered_map doesn't move its
  // elements. Clear ends it, and a rebuild for the same script changes what it refers to.
  return entry.second;
}

void TFindUsagesScriptCache::Clear() {
  delete GCache;
  GCache = nullptr;
}

// ---- linter -----------------------------------------------------------------------------------

Integer TCalculateSizeStream::Write(const void*, Integer Count) {
  // Counts the bytes and stores none. The size follows the furthest position reached, so going
  // back to overwrite earlier bytes doesn't count them twice.
  FPosition += Count;
  FSize = std::max(FSize, FPosition);
  return Count;
}

Int64 TCalculateSizeStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  FPosition = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : FSize + Offset;
  return FPosition;
}

Int64 TZEPHSESkinLinter::StreamedSize(TZCLResource* Resource) {
  TCalculateSizeStream stream;
  {
    // The inner scope destroys the writer, and with that flushes its buffer, before the size is
    // read.
    TWriter writer(&stream);
    writer.WriteProperties(Resource);
  }
  return stream.GetSize();
}

void TZEPHSESkinLinter::ProcessTheme() {
  // The repository entries go in first, unfiltered and under their plain IDs. As the search for a
  // twin takes the first match, a resource elsewhere is then reported as equal to the repository
  // entry rather than to another copy.
  if (TZSESkinTheme* theme = SkinManager()->GetTheme())
    for (Integer i = 0; i < theme->GetItems()->GetCount(); ++i) {
      TZCLResourceCollectionItem* item = theme->GetItems()->GetItem(i);
      if (item->GetItemResource()) FFound.push_back({item->GetResourceID(), item->GetItemResource()});
    }
  inherited::ProcessTheme();
}

void TZEPHSESkinLinter::ProcessResource(TZCLResource* Resource, const String& Path) {
  const TLintKind kind = LintKindOf(Resource);
  if (IsLinked(Resource) || kind == TLintKind::None || IsEmptyResource(kind, Resource)) return;
  FFound.push_back({Path, Resource});
  const TFound* twin = nullptr;
  // The pointer test keeps a resource from matching itself, also when it is listed twice. Entries
  // are tested for links again because the repository ones were added unfiltered.
  for (const TFound& found : FFound)
    if (found.Resource != Resource && !IsLinked(found.Resource) &&
        found.Resource->ClassType() == Resource->ClassType() && found.Resource->IsEqual(Resource)) {
      twin = &found;
      break;
    }
  if (!twin) return;
  const String twinName = twin->Name;
  auto cached = FSizes.find(twinName);
  // Resource equals its twin in class and content, so it can be measured in the twin's place and
  // the size kept under the twin's name.
  const Int64 size = cached != FSizes.end() ? cached->second : (FSizes[twinName] = StreamedSize(Resource));
  if (size == 0) return;
  FTotalSaving += size;
  if (ScriptDebugOutput)
    ScriptDebugOutput(Format(u"The \"%s\" is equal to \"%s\" (%d bytes saving)", {Path, twinName, size}));
}
