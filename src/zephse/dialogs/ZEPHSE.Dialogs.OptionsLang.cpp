#include "zephse/dialogs/ZEPHSE.Dialogs.OptionsLang.h"

#include <algorithm>

#include "os/OS.Input.h"
#include "os/OS.System.h"
#include "rtl/RTL.Encoding.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Encodings.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Layout.h"

namespace {
// Language files older than this program's version lack texts.
constexpr Integer kCurrentVersionId = 5400;

// Code page and name, built once per run, "Default" (0) first.
const std::vector<std::pair<Integer, String>>& CodePages() {
  static const std::vector<std::pair<Integer, String>> pages = [] {
    std::vector<std::pair<Integer, String>> list;
    for (Integer cp : GetInstalledCodePages()) {
      TCodePageInfo info;
      if (cp > 0 && GetCodePageInfo(cp, info)) list.emplace_back(cp, info.CodePageName);
    }
    std::sort(list.begin(), list.end(), [](const auto& A, const auto& B) { return A.second < B.second; });
    list.insert(list.begin(), {0, u"Default"});
    return list;
  }();
  return pages;
}
}  // namespace

TZEPHOptionsFrameLang::TZEPHOptionsFrameLang(TComponent* AOwner) : TZEPHOptionsDialogCustomFrameWindow(AOwner) {
  SetName(u"ZEPHOptionsFrameLang");
  SetCaption(u"Options");
  SetClientWidth(474);
  SetClientHeight(427);
  LangBox = PlaceControl<TZCLTreeList>(this, this, u"LangBox", 0, 0, 474, 370);
  LangBox->SetAlign(alClient);
  LangBox->GetColumns()->Add(u"");
  LangBox->GetColumns()->Add(u"");
  LangBox->GetOptionsView()->GetColumns()->SetVisible(false);
  LangBox->GetOptionsView()->GetColumns()->SetAutoWidth(true);
  LangBox->GetSubClass()->OnFocusedNodeChanged = {this, &TZEPHOptionsFrameLang::LangBoxSelectItem};
  LangBox->GetSubClass()->OnNodeDblClicked = {this, &TZEPHOptionsFrameLang::NodeDblClicked};
  L1 = PlaceControl<TZCLLabel>(this, this, u"L1", 0, 378, 474, 15);
  L1->SetCaption(u"Default code page for non-Unicode texts:");
  L1->SetAlign(alBottom);
  cbCodePage = PlaceControl<TZCLComboBox>(this, this, u"cbCodePage", 0, 400, 474, 23);
  cbCodePage->SetMode(cbmList);
  cbCodePage->SetAlign(alBottom);
  cbCodePage->OnSelect = {this, &TZEPHOptionsFrameLang::CodePageSelect};
}

TZEPHOptionsFrameLang::~TZEPHOptionsFrameLang() = default;

TZEPHLangBoxItem* TZEPHOptionsFrameLang::ItemOf(TZCLTreeListNode* Node) const {
  return Node ? static_cast<TZEPHLangBoxItem*>(Node->Data) : nullptr;
}

TZCLTreeListNode* TZEPHOptionsFrameLang::FocusedLanguage() const {
  TZCLTreeListNode* node = LangBox->GetFocusedNode();
  return ItemOf(node) ? node : nullptr;
}

bool TZEPHOptionsFrameLang::IsCurrent(const TZEPHLangBoxItem* Item) const {
  return Item && SameText(Item->FileName, LangFile()->GetShortFileName());
}

void TZEPHOptionsFrameLang::FillLanguages() {
  FItems.clear();
  TZCLStringList* files = Create<TZCLStringList>();
  LangGetFiles(files);
  for (Integer i = 0; i < files->GetCount(); ++i) {
    TZCLLocalizationInfo info;
    LangGetInfo(files->GetStrings(i), info);
    auto item = std::make_unique<TZEPHLangBoxItem>();
    item->FileName = zcExtractFileName(files->GetStrings(i));
    item->Name = info.Name;
    item->Author = info.Author;
    item->LangId = info.LangId;
    item->Outdated = info.VersionId < kCurrentVersionId;
    item->Additional = !SameText(item->FileName, u"English.lng") && !SameText(item->FileName, u"Russian.lng");
    FItems.push_back(std::move(item));
  }
  Free(files);
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& A, const auto& B) {
    if (A->Rank() != B->Rank()) return A->Rank() < B->Rank();
    return AnsiCompareText(A->Name, B->Name) < 0;
  });
  LangBox->BeginUpdate();
  LangBox->GetRootNode()->DeleteChildren();
  TZCLTreeListNode* groups[2] = {nullptr, nullptr};
  TZCLTreeListNode* current = nullptr;
  for (const auto& item : FItems) {
    const Integer group = item->Additional ? 1 : 0;
    if (!groups[group]) {
      const String caption = IntToStr(group + 1) + u". " + GetLocalizedText(group == 0 ? u"L2" : u"L3");
      groups[group] = LangBox->GetRootNode()->AddChild({caption});
    }
    TZCLTreeListNode* node = groups[group]->AddChild({item->Name, item->Author});
    node->Data = item.get();
    if (IsCurrent(item.get())) current = node;
  }
  LangBox->GetRootNode()->ExpandCollapseChildren(true, true);
  LangBox->EndUpdate();
  LangBox->SetFocusedNode(current);
}

void TZEPHOptionsFrameLang::FillCodePages() {
  const Integer selected = cbCodePage->GetItemIndex();
  cbCodePage->GetItems()->Clear();
  for (const auto& [cp, name] : CodePages())
    cbCodePage->AddItem(cp == 0 ? LangGet(u"OptionsFrameLang", u"L0", name) : name, nullptr);
  cbCodePage->SetItemIndex(selected);
}

void TZEPHOptionsFrameLang::SelectCodePage(Integer CodePage) {
  const auto& pages = CodePages();
  auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& P) { return P.first == CodePage; });
  cbCodePage->SetItemIndex(it == pages.end() ? 0 : static_cast<Integer>(it - pages.begin()));
}

void TZEPHOptionsFrameLang::LoadSettings() {
  LockModified(true);
  try {
    if (cbCodePage->GetCount() == 0) FillCodePages();
    if (FItems.empty()) FillLanguages();
    SelectCodePage(zcDefaultCodePage.load());
  } catch (...) {
    LockModified(false);
    throw;
  }
  LockModified(false);
}

void TZEPHOptionsFrameLang::ResetSettings() {
  LockModified(true);
  TZCLTreeListNode* fallback = nullptr;
  TZCLTreeListNode* chosen = nullptr;
  const Integer user = GetUserDefaultUILanguage();
  for (Integer g = 0; g < LangBox->GetRootNode()->GetChildrenCount(); ++g) {
    TZCLTreeListNode* group = LangBox->GetRootNode()->GetChild(g);
    for (Integer i = 0; i < group->GetChildrenCount(); ++i) {
      TZEPHLangBoxItem* item = ItemOf(group->GetChild(i));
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
    if (cbCodePage->HasSelection()) zcDefaultCodePage = CodePages()[size_t(cbCodePage->GetItemIndex())].first;
  } catch (...) {
    LockModified(false);
    throw;
  }
  LockModified(false);
}

void TZEPHOptionsFrameLang::LangBoxSelectItem(TObject*) {
  TZEPHLangBoxItem* item = ItemOf(FocusedLanguage());
  if (item && !IsCurrent(item)) DoModified(false);
}

void TZEPHOptionsFrameLang::CodePageSelect(TObject*) { DoModified(false); }

void TZEPHOptionsFrameLang::NodeDblClicked(TObject*, TZCLTreeListNode* Node) {
  if (ItemOf(Node)) ApplyLanguage();
}

namespace detail {
void OptionsLangInit() { RegisterClasses({TZEPHOptionsFrameLang::StaticClass()}); }
}  // namespace detail
