/*
 * Fills a grouped list of language files and a combo of code pages, and applies what is picked in
 * them. LoadSettings fills a control when it is still empty, the selection handlers merely report
 * a change, and both SaveSettings and a double click end in ApplyLanguage. The position of an
 * entry in the combo is also its position in CodePages(), so the two must keep the same order.
 * While code changes the selections itself, LockModified brackets the work so that the handlers'
 * reports do not count as user edits.
 */
#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "os/OS.Input.h"
#include "os/OS.System.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Imaging.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/project/ZEPHSE.DialogLayout.h"

namespace {
// Language files older than this program's version lack texts.
constexpr Integer kCurrentVersionId = 5400;

// Code page and name as the encodings list them (built once per run, in the logical order of
// their names), "Default" (0) first.
const std::vector<std::pair<Integer, String>>& CodePages() {
  // Built on the first call and then kept, so indexes into it stay valid for the whole run.
  // SelectCodePage and ApplyLanguage depend on that.
  static const std::vector<std::pair<Integer, String>> pages = [] {
    std::vector<std::pair<Integer, String>> list;
    TZCLEncodings::EnumCodePages([&](Integer CodePage, const String& Name) { list.emplace_back(CodePage, Name); });
    return list;
  }();
  return pages;
}

// The cast gives null for a null node or another item class, so both count as "not a group".
bool IsGroupRow(TZCLTreeListNode* Node) {
  auto* item = dynamic_cast<TZEPHLangBoxItem*>(Node);
  return item && item->IsGroup;
}

// Group rows look like the tree list's group headers; outdated languages are greyed.
class TZEPHLangBoxNodeViewInfo : public TZEPHCardViewSubClassNodeViewInfo {
  ZCL_CLASS(TZEPHLangBoxNodeViewInfo, TZEPHCardViewSubClassNodeViewInfo)
 public:
  using TZEPHCardViewSubClassNodeViewInfo::TZEPHCardViewSubClassNodeViewInfo;

 protected:
  void DoDraw(TCanvas* Canvas) override {
    if (!IsGroupRow(GetNode())) return inherited::DoDraw(Canvas);
    TZCLStyleTreeList* style = GetTreeList()->GetStyle();
    const Integer dpi = GetTreeList()->GetCurrentDpi();
    style->DrawGroupHeader(Canvas, GetBounds(), TZCLBorders{mTop, mBottom});
    // The text rectangle is measured from the row's own corner and keeps the header's content
    // offsets, scaled to the list's DPI, free at its edges.
    const TRect m = style->GetGroupHeaderContentOffsets();
    const TRect text(ScaleByDPI(m.Left, dpi), ScaleByDPI(m.Top, dpi), FWidth - ScaleByDPI(m.Right, dpi),
                     FHeight - ScaleByDPI(m.Bottom, dpi));
    AssignCanvasFont(Canvas, style->GetGroupHeaderFont());
    TextDraw(Canvas, GetNode()->GetValue(0), text, taLeftJustify, taVerticalCenter, true);
  }
  void DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) override {
    // For a group row HitTest is left as it came in, so the card's own hit logic does not run
    // there.
    if (!IsGroupRow(GetNode())) inherited::DoCalculateHitTest(P, Bounds, HitTest);
  }
  TColor GetTextColor(TZCLTreeListNode* Node) override {
    auto* item = dynamic_cast<TZEPHLangBoxItem*>(Node);
    // Returns before the inherited choice, so an outdated language keeps this colour whatever the
    // inherited method would pick.
    if (item && item->Outdated) return GetTreeList()->GetStyle()->GetTextColor(false);
    return inherited::GetTextColor(Node);
  }
};
}  // namespace

TZEPHCardViewSubClassNodeViewInfo* TZEPHLangBoxSubClass::CreateNodeViewInfo(TZCLTreeListContentViewInfo* Content) {
  return new TZEPHLangBoxNodeViewInfo(Content);
}

void TZEPHLangBoxSubClass::DoGetNodeHeight(TZCLTreeListNode* Node, Integer& Height) {
  // Set before the inherited call, which receives the group height as its input and has the last
  // word.
  if (IsGroupRow(Node)) Height = GetContent()->GetGroupHeight();
  inherited::DoGetNodeHeight(Node, Height);
}

void TZEPHLangBox::AfterConstruction() {
  inherited::AfterConstruction();
  GetOptionsView()->GetNodes()->SetHeight(40);
}

TZCLCompoundControlSubClass* TZEPHLangBox::CreateSubClass() { return Create<TZEPHLangBoxSubClass>(this); }

TZEPHOptionsFrameLang::TZEPHOptionsFrameLang(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHOptionsFrameLang");
  SetCaption(u"Options");
  SetClientWidth(474);
  SetClientHeight(427);
  // Takes the area that the two bottom-aligned controls below leave free.
  LangBox = PlaceAligned<TZEPHLangBox>(this, this, u"LangBox", 0, 0, 474, 370, alClient);
  LangBox->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHOptionsFrameLang::LangBoxSelectItem};
  LangBox->GetSubClass()->OnNodeDblClicked = {this, &TZEPHOptionsFrameLang::NodeDblClicked};
  // The list takes the bottom edge first, so that its label, aligned after it, stacks above it.
  cbCodePage = PlaceControl<TZCLComboBox>(this, this, u"cbCodePage", 0, 400, 474, 23);
  cbCodePage->SetMode(cbmList);
  cbCodePage->SetAlign(alBottom);
  cbCodePage->OnSelect = {this, &TZEPHOptionsFrameLang::CodePageSelect};
  L1 = PlaceCaptioned<TZCLLabel>(this, this, u"L1", 0, 378, 474, 15, u"Default code page for non-Unicode texts:");
  L1->SetAlign(alBottom);
}

TZEPHOptionsFrameLang::~TZEPHOptionsFrameLang() = default;

TZEPHLangBoxItem* TZEPHOptionsFrameLang::ItemOf(TZCLTreeListNode* Node) const {
  auto* item = dynamic_cast<TZEPHLangBoxItem*>(Node);
  return item && !item->IsGroup ? item : nullptr;
}

TZCLTreeListNode* TZEPHOptionsFrameLang::FocusedLanguage() const {
  TZCLTreeListNode* node = LangBox->GetFocusedNode();
  return ItemOf(node) ? node : nullptr;
}

// Compares names without folder and ignores case. A null item is not the current language.
bool TZEPHOptionsFrameLang::IsCurrent(const TZEPHLangBoxItem* Item) const {
  return Item && SameText(Item->FileName, LangFile()->GetShortFileName());
}

// Group 0 gives "1. " and the text of L2, group 1 gives "2. " and the text of L3.
String TZEPHOptionsFrameLang::GroupCaption(Integer Group) {
  return IntToStr(Group + 1) + u". " + GetLocalizedText(Group == 0 ? u"L2" : u"L3");
}

// Reads the language files into a plain vector first, sorts it, and only then rebuilds the rows,
// so the tree is created in its final order.
void TZEPHOptionsFrameLang::FillLanguages() {
  struct TLanguage {
    TZCLLocalizationInfo Info;
    String FileName;
    bool Outdated = false, Additional = false;
    TObjectHolder<TIcon> Icon{::Create<TIcon>()};
    // An outdated additional language gets 2 and an up-to-date one 1. For the other group Outdated
    // does not count: the rank stays 0.
    Integer Rank() const { return Additional ? (Outdated ? 2 : 1) : 0; }
  };
  std::vector<TLanguage> languages;
  TObjectHolder<TZCLStringList> files(Create<TZCLStringList>());
  LangGetFiles(files.Get());
  for (Integer i = 0; i < files->GetCount(); ++i) {
    TLanguage& language = languages.emplace_back();
    // The entry is already in the vector, so a file that fails here is still listed, with whatever
    // Info holds by then.
    try {
      LangGetInfo(files->GetStrings(i), language.Info, language.Icon.Get());
    } catch (const Exception&) {
      // An unreadable icon leaves the language without one.
      language.Icon->Assign(nullptr);
    }
    language.FileName = zcExtractFileName(files->GetStrings(i));
    // Version 5399 is outdated, 5400 is not.
    language.Outdated = language.Info.VersionId < kCurrentVersionId;
    language.Additional = !SameText(language.FileName, u"English.lng") && !SameText(language.FileName, u"Russian.lng");
  }
  files.Reset();
  // Rank goes first, which puts the complete languages ahead of the additional ones and outdated
  // ones last. Names decide within a rank, and equal names keep the order of the files.
  std::stable_sort(languages.begin(), languages.end(), [](const TLanguage& A, const TLanguage& B) {
    if (A.Rank() != B.Rank()) return A.Rank() < B.Rank();
    return AnsiCompareText(A.Info.Name, B.Info.Name) < 0;
  });
  LangBox->BeginUpdate();
  LangBox->GetRootNode()->DeleteChildren();
  TZCLTreeListNode* groups[2] = {nullptr, nullptr};
  TZCLTreeListNode* current = nullptr;
  for (const TLanguage& language : languages) {
    const Integer group = language.Additional ? 1 : 0;
    // A group row is made when its first language turns up, so a group without languages gets no
    // row.
    if (!groups[group]) {
      groups[group] = LangBox->GetRootNode()->AddChild({GroupCaption(group)});
      // The cast relies on TZEPHLangBoxSubClass::GetItemClass, which makes the list's nodes
      // TZEPHLangBoxItem objects.
      static_cast<TZEPHLangBoxItem*>(groups[group])->IsGroup = true;
    }
    auto* item = static_cast<TZEPHLangBoxItem*>(groups[group]->AddChild({language.Info.Name, language.Info.Author}));
    item->FileName = language.FileName;
    item->Name = language.Info.Name;
    item->Author = language.Info.Author;
    item->LangId = language.Info.LangId;
    item->Outdated = language.Outdated;
    item->Additional = language.Additional;
    if (!language.Icon->GetEmpty()) item->GetImage()->LoadFromGraphic(language.Icon.Get());
    if (IsCurrent(item)) current = item;
  }
  LangBox->GetRootNode()->ExpandCollapseChildren(true, true);
  LangBox->EndUpdate();
  // The focused row is the language already loaded, so LangBoxSelectItem reports no change for it.
  LangBox->SetFocusedNode(current);
}

void TZEPHOptionsFrameLang::LocalizeForm() {
  inherited::LocalizeForm();
  // LangBox is null until the constructor has placed it, and a call before that has no rows to
  // rename.
  if (!LangBox) return;
  TZCLTreeListNode* root = LangBox->GetRootNode();
  for (Integer g = 0; g < root->GetChildrenCount(); ++g) {
    auto* group = static_cast<TZEPHLangBoxItem*>(root->GetChild(g));
    // The group is told by its first child, not by g: without English and Russian files the
    // additional group sits at index 0 but must still be captioned "2.".
    if (group->IsGroup && group->GetChildrenCount() > 0)
      group->SetValue(0, GroupCaption(static_cast<TZEPHLangBoxItem*>(group->GetChild(0))->Additional ? 1 : 0));
  }
  // An empty combo has not been loaded yet; LoadSettings fills it later in the language of that
  // moment.
  if (cbCodePage->GetCount() == 0) return;
  FillCodePages();
  SelectCodePage(zcDefaultCodePage.load());
}

// Rebuilds the entries because the text of code page 0 is localized; the others keep their listed
// names. Clearing loses the selection, hence the saved index. Both callers then choose the entry
// with SelectCodePage.
void TZEPHOptionsFrameLang::FillCodePages() {
  const Integer selected = cbCodePage->GetItemIndex();
  cbCodePage->GetItems()->Clear();
  for (const auto& [cp, name] : CodePages())
    cbCodePage->AddItem(cp == 0 ? LangGet(u"OptionsFrameLang", u"L0", name) : name, nullptr);
  cbCodePage->SetItemIndex(selected);
}

// A code page that is not listed falls back to index 0, the default entry. If 1251 is the third
// entry, it yields index 2.
void TZEPHOptionsFrameLang::SelectCodePage(Integer CodePage) {
  const auto& pages = CodePages();
  auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& P) { return P.first == CodePage; });
  cbCodePage->SetItemIndex(it == pages.end() ? 0 : static_cast<Integer>(it - pages.begin()));
}

// Later calls find both lists filled and just select the code page again. An exception must
// release the lock before it goes on, or later edits would stay unreported.
void TZEPHOptionsFrameLang::LoadSettings() {
  LockModified(true);
  try {
    if (cbCodePage->GetCount() == 0) FillCodePages();
    if (LangBox->GetRootNode()->GetChildrenCount() == 0) FillLanguages();
    SelectCodePage(zcDefaultCodePage.load());
  } catch (...) {
    LockModified(false);
    throw;
  }
  LockModified(false);
}

// Chooses the first language whose LangId matches the user's Windows display language, or else the
// first with 1033. This changes the selections alone; the language and the code page take effect
// in ApplyLanguage. The one DoModified after unlocking stands for all the changes made under the
// lock.
void TZEPHOptionsFrameLang::ResetSettings() {
  LockModified(true);
  TZCLTreeListNode* fallback = nullptr;
  TZCLTreeListNode* chosen = nullptr;
  const Integer user = GetUserDefaultUILanguage();
  for (Integer g = 0; g < LangBox->GetRootNode()->GetChildrenCount(); ++g) {
    TZCLTreeListNode* group = LangBox->GetRootNode()->GetChild(g);
    for (Integer i = 0; i < group->GetChildrenCount(); ++i) {
      TZEPHLangBoxItem* item = ItemOf(group->GetChild(i));
      // The item needs no null check, since FillLanguages puts nothing but language rows under a
      // group.
      if (!chosen && item->LangId == user) chosen = group->GetChild(i);
      if (!fallback && item->LangId == 1033) fallback = group->GetChild(i);
    }
  }
  LangBox->SetFocusedNode(chosen ? chosen : fallback);
  SelectCodePage(0);
  LockModified(false);
  DoModified(false);
}

void TZEPHOptionsFrameLang::SaveSettings() { ApplyLanguage(); }

void TZEPHOptionsFrameLang::ApplyLanguage() {
  LockModified(true);
  try {
    TZEPHLangBoxItem* item = ItemOf(FocusedLanguage());
    if (item && !IsCurrent(item)) LangFile()->LoadFromFile(item->FileName);
    // HasSelection keeps an index of -1 from being turned into a huge size_t.
    if (cbCodePage->HasSelection()) zcDefaultCodePage = CodePages()[size_t(cbCodePage->GetItemIndex())].first;
  } catch (...) {
    LockModified(false);
    throw;
  }
  LockModified(false);
}

// Focusing a group row or the language already loaded is not a change.
void TZEPHOptionsFrameLang::LangBoxSelectItem(TObject*) {
  TZEPHLangBoxItem* item = ItemOf(FocusedLanguage());
  if (item && !IsCurrent(item)) DoModified(false);
}

void TZEPHOptionsFrameLang::CodePageSelect(TObject*) { DoModified(false); }

// Node tells whether a language row was hit; the language that gets loaded is the focused one.
void TZEPHOptionsFrameLang::NodeDblClicked(TObject*, TZCLTreeListNode* Node) {
  if (ItemOf(Node)) ApplyLanguage();
}

namespace detail {
void OptionsLangInit() { RegisterClasses({TZEPHOptionsFrameLang::StaticClass()}); }
}  // namespace detail
