#pragma once
// The resource manager: the modal dialog over the loaded skin's repository (its named colours,
// fonts and textures). It lists the items by kind, filters them, marks the ones nothing refers
// to, adds, edits, renames (with every reference), deletes, finds usages, points references at
// another ID and auto-populates. Every change applies to the live repository at once.
// TZEPHSEResourcesEditor offers the repository to other dialogs' combo boxes. UI thread.

#include <functional>

#include "rtl/RTL.Forward.h"
#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zephse/desktop/ZEPHSE.Desktop.Forward.h"
#include "zse/engine/ZSE.Engine.Forward.h"

class TZEPHSEResourcesEditor {
 public:
  TZEPHSEResourcesEditor() = delete;

  // "Color", "Font"...; skin fonts and textures are "FontEx" and "TextureEx".
  static String KindName(TClass ResourceClass);
  // Asks the ID and description of a new repository item of the class and adds it. The ID
  // suggested follows the item whose editor the manager has open, else "Skin.<kind>.New".
  static bool ExecuteCreateNewResourceDialogEx(TCustomForm* Owner, TZCLResourceClass ResourceClass,
                                               TZCLResourceCollectionItem*& Item);
  static bool ExecuteCreateNewResourceDialog(TCustomForm* Owner, TZCLResourceClass ResourceClass,
                                             TZCLResource*& Resource);
  // An empty entry, then the repository's resources of the class (IDs with the resources as
  // objects); only the empty entry without a class.
  static void PopulateResources(TStrings* Strings, TZCLResourceClass ResourceClass);
  static void PopulateResources(TZCLComboBox* ComboBox, TZCLResourceClass ResourceClass);
  // Owner drawing of a combo box's item: a swatch for a colour resource, then the text.
  static void DrawColorItem(TZCLComboBox* ComboBox, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled);
  // The combo box's current item.
  static void DrawColorItem(TZCLComboBox* ComboBox, TCanvas* Canvas, const TRect& R, bool& Handled);
  // A row of the drop-down list, 2 pixels inside.
  static void DrawColorListItem(TZCLComboBox* ComboBox, TCanvas* Canvas, const TRect& R, Integer Index, bool& Handled);
  // A swatch over the hatch's checkerboard.
  static void DrawColorSample(TCanvas* Canvas, const TRect& R, TAlphaColor Color);
  // The ID of the item whose editor the manager runs; empty while none is open.
  static const String& GetEditedID();
  static void SetEditedID(const String& Value);
};

class TZEPHSEResourceManagerForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHSEResourceManagerForm, TZCLLocalizableForm)
 public:
  explicit TZEPHSEResourceManagerForm(TComponent* AOwner);
  ~TZEPHSEResourceManagerForm() override;

  // Settings come from and go to Config (the editor's configuration file) when given.
  static void Execute(HWND OwnerWindow, TZCLIniFile* Config = nullptr);
  // The resource classes whose registered property editor opens a dialog, in registration order.
  static void EnumKnownResourceClasses(const std::function<void(TZCLResourceClass)>& Proc);

  void PopulateResourceClasses();
  void LoadSettings(TZCLIniFile* Ini);
  void SaveSettings(TZCLIniFile* Ini);
  // Usages computed again, then the list.
  void FullRefresh();
  void RebuildList();
  void LocalizeForm() override;

  TZCLResourceCollectionItem* GetFocusedItem() const;
  TZEPHSEUsageSet* GetUsages() const { return FUsages; }
  TZCLTabControl* GetFilterTabs() const { return tcFilter; }
  TZCLSearchEdit* GetSearchEdit() const { return seFilter; }
  TZCLCheckBox* GetShowReferencesBox() const { return cbShowReferences; }
  TZCLTreeList* GetList() const { return tlResources; }
  TZCLButton* GetAddButton() const { return btnAdd; }
  TPopupMenu* GetAddMenu() const { return pmAdd; }

 private:
  String Text(const String& Key, const String& Default);
  TZCLResourceClass SelectedClass() const;
  void AddItemOfClass(TZCLResourceClass ResourceClass);
  void EditItem(TZCLResourceCollectionItem* Item);
  // Runs the analyzer, shows its error lines and frees it; editing helpers refresh afterwards.
  void RunAnalyzer(TZEPHSESkinAnalyzer* Analyzer);
  void EndUpdateAndRefresh();
  // Replacing references of OldID by NewID must leave nothing dangling and make no cycle.
  bool IsValidReplacement(const String& OldID, const String& NewID) const;
  void UpdateAddButton();

  void ActionsUpdate(TObject* Sender);
  void acEditExecute(TObject* Sender);
  void acDeleteExecute(TObject* Sender);
  void acNewExecute(TObject* Sender);
  void acFindUsagesExecute(TObject* Sender);
  void acReplaceReferencesExecute(TObject* Sender);
  void btnAddClick(TObject* Sender);
  void btnAutoPopulateClick(TObject* Sender);
  void pmAddClick(TObject* Sender);
  void FilterChanged(TObject* Sender);
  void TabChanged(TObject* Sender, Integer Index);
  void tlResourcesCanDeleteSelected(TObject* Sender, bool& Allow);
  void tlResourcesDblClicked(TObject* Sender, TZCLTreeListNode* Node);
  TComponent* tlResourcesEditCreate(TObject* Sender, const TZCLInplaceInfo& Params, bool& Handled);
  void tlResourcesEditApply(TObject* Sender, Integer ColumnIndex, Integer RowIndex, String& Value);
  void tlResourcesGetNodeGroup(TObject* Sender, TZCLTreeListNode* Node, String& GroupName);
  void tlResourcesCustomDrawCell(TObject* Sender, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool& Handled);
  void tlResourcesKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

  TZSESkinTheme* FRepository = nullptr;
  TZEPHSEUsageSet* FUsages = nullptr;
  Integer FUpdateCount = 0;

  TActionList* alActions;
  TAction* acEdit;
  TAction* acDelete;
  TAction* acNew;
  TAction* acFindUsages;
  TAction* acReplaceReferences;
  TPopupMenu* pmResources;
  TPopupMenu* pmAdd;
  TZCLTabControl* tcFilter;
  TZCLSearchEdit* seFilter;
  TZCLCheckBox* cbShowReferences;
  TZCLTreeList* tlResources;
  TZCLButton* btnAdd;
  TZCLButton* btnDelete;
  TZCLButton* btnEdit;
  TZCLButton* btnAutoPopulate;
  TZCLValidationLabel* W1;
  TZCLButton* btnClose;
};

namespace detail {
void ResourceManagerInit();
void ResourceManagerFin();
}  // namespace detail
