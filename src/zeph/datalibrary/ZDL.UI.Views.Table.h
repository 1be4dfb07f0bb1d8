#pragma once
// The engine of the data library's table view: the rows of the data controller's table as a flat
// list with columns made from the provider's fields, grouped in two of its three view modes, loaded
// page by page as the user scrolls, with one column layout per mode kept in the storage's presets
// and a state (selection, focus, groups, pictures, scroll) kept across reloads.

#include <utility>
#include <vector>

#include "zeph/datalibrary/ZDL.UI.Views.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Sorting.h"
#include "zeph/core/ZEPH.Core.Images.h"
#include "zeph/datalibrary/ZDL.Forward.h"

// Change flag of the table view: its columns changed.
inline constexpr Cardinal TableViewChangeColumns = 0x40000;

// A menu of the table: it takes the table's popup-menu style and resources each time it pops up,
// so a skin changed since the menu was made shows.
class TZDLTableViewPopupMenu : public TZCLPopupMenu {
  ZCL_CLASS(TZDLTableViewPopupMenu, TZCLPopupMenu)
 public:
  explicit TZDLTableViewPopupMenu(TZDLTableViewSubClass* ATable);

 protected:
  void DoBeforePopup() override;

 private:
  TZDLTableViewSubClass* FTable;
};

class TZDLTableViewColumn : public TZCLTreeListColumn {
  ZCL_CLASS(TZDLTableViewColumn, TZCLTreeListColumn)
 public:
  using TZCLTreeListColumn::TZCLTreeListColumn;
  // The caption is always the field's, whatever the section.
  void Localize(const String& Section) override;
  TZDLField* Field = nullptr;
  TZDLFieldFilterByArray* Filter = nullptr;
};

class TZDLTableViewColumns : public TZCLTreeListColumns {
  ZCL_CLASS(TZDLTableViewColumns, TZCLTreeListColumns)
 public:
  explicit TZDLTableViewColumns(IZCLTreeList* ATreeList)
      : TZCLTreeListColumns(ATreeList, TZDLTableViewColumn::StaticClass()) {}
  TZDLTableViewColumn* Add() { return static_cast<TZDLTableViewColumn*>(TZCLTreeListColumns::Add(String())); }
  TZDLTableViewColumn* GetColumn(Integer Index) const { return static_cast<TZDLTableViewColumn*>((*this)[Index]); }
  // The first column showing Field, else null.
  TZDLTableViewColumn* FindByField(TZDLField* Field) const;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
};

class TZDLTableViewGroup : public TZCLTreeListGroup {
  ZCL_CLASS(TZDLTableViewGroup, TZCLTreeListGroup)
 public:
  TZDLTableViewGroup(const String& ACaption, TZCLTreeListGroups* AOwner);
  void BeforeDestruction() override;
  // The number of group-details items, fixed on first use.
  Integer DetailsCount();
  // The item's text, computed once and cached until Reset.
  String DetailsText(Integer Index);
  // The identity value of the first node; Null without one.
  Variant Key();
  void Reset();
  IPtr<IZBLImage> Image;
  // 0 not requested yet, 2 known; other values are a descendant's.
  Byte ImageState = 0;

 private:
  TZDLTableViewSubClass* View() const;
  std::vector<Variant> FDetails;
  bool FDetailsReady = false;
};

class TZDLTableViewGroups : public TZCLTreeListGroups {
  ZCL_CLASS(TZDLTableViewGroups, TZCLTreeListGroups)
 public:
  using TZCLTreeListGroups::TZCLTreeListGroups;

 protected:
  TZCLTreeListGroup* CreateGroup(const String& Caption) override;
};

class TZDLTableViewNode : public TZCLTreeListNode {
  ZCL_CLASS(TZDLTableViewNode, TZCLTreeListNode)
 public:
  using TZCLTreeListNode::TZCLTreeListNode;
  String GetValue(Integer Index) override;
  Integer GetValuesCount() override;
  // The record's value of the field; Null without a record or field.
  Variant GetFieldValue(TZDLField* Field) const;
  // A row of the controller's data table (owned by the table).
  TZDLDataTableRow* Record = nullptr;
};

class TZDLTableViewColumnSets : public TObject {
  ZCL_CLASS(TZDLTableViewColumnSets, TObject)
 public:
  explicit TZDLTableViewColumnSets(TZDLTableViewSubClass* AOwner) : FOwner(AOwner) {}
  // The layout of the current view mode, into or from its fixed preset.
  void Save();
  void Restore();

 private:
  TZDLDataStorageTableViewPreset* Preset() const;
  TZDLTableViewSubClass* FOwner;
};

class TZDLTableViewFetchDataHelper : public TZCLUnknownObject,
                                     public IZDLDataControllerTableSmartRefresh,
                                     public IZDLDataControllerTableDataUser,
                                     public IZDLDataControllerGroupingDataListener,
                                     public IZDLDataControllerFetchDataForTableListener {
  ZCL_CLASS(TZDLTableViewFetchDataHelper, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZDLDataControllerTableSmartRefresh, IZDLDataControllerTableDataUser,
                 IZDLDataControllerGroupingDataListener, IZDLDataControllerFetchDataForTableListener)
 public:
  explicit TZDLTableViewFetchDataHelper(TZDLTableViewSubClass* AOwner);
  ~TZDLTableViewFetchDataHelper() override;

  void SmartRefresh(const TZDLFields* Fields) override;
  void GetRequiredFields(TZDLFields* Fields) override;
  void GroupingDataChanged() override {}
  void GroupingSelectionChanged(TZDLGroupingTreeNode* Node, bool Unchanged) override;
  void FetchTableDataStarted(bool Continue) override;
  void FetchTableDataProgress(Integer FirstNewRow, Integer LastRow) override;
  void FetchTableDataFinished(bool Canceled) override;
  // Asks for the next page when the last laid-out row is fully visible and nothing is loading.
  void CheckLoadOnDemand();
  // The controller's next page.
  virtual void RequestNextPage();

  bool IsLoading() const { return FLoading; }
  bool IsAppending() const { return FAppending; }
  bool IsGroupingChanged() const { return FGroupingChanged; }

 private:
  void HandleMessage(TMessage& Message, bool& Handled);
  TZDLTableViewSubClass* FOwner;
  UINT FMessage;
  bool FLoading = false;
  bool FAppending = false;
  bool FGroupingChanged = false;
  bool FPageRequested = false;
};

class TZDLTableViewSorter : public TZCLTreeListSorter {
  ZCL_CLASS(TZDLTableViewSorter, TZCLTreeListSorter)
 public:
  using TZCLTreeListSorter::TZCLTreeListSorter;
  Integer CompareByColumn(TZCLTreeListNode* Left, TZCLTreeListNode* Right, TZCLTreeListColumn* Column) override;
};

// The state stream that also keeps the group pictures, by group key.
class TZDLTableViewExtendedState : public TMemoryStream {
  ZCL_CLASS(TZDLTableViewExtendedState, TMemoryStream)
 public:
  void AddImage(const Variant& Key, const IPtr<IZBLImage>& Image) { Images.emplace_back(Key, Image); }
  // Null when no picture is kept for the key.
  IPtr<IZBLImage> FindImage(const Variant& Key) const;
  std::vector<std::pair<Variant, IPtr<IZBLImage>>> Images;
};

using TZDLTableViewNodeContextPopupEvent = TDelegate<void(TObject* Sender, TZDLField* Field, bool& Handled)>;

class TZDLTableViewSubClass : public TZDLCustomViewSubClass {
  ZCL_CLASS(TZDLTableViewSubClass, TZDLCustomViewSubClass)
  friend class TZDLTableViewFetchDataHelper;
  friend class TZDLTableViewColumnSets;

 public:
  explicit TZDLTableViewSubClass(TComponent* AOwner);
  ~TZDLTableViewSubClass() override;
  void AfterConstruction() override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  void SetViewMode(TZDLTableViewMode Mode);
  bool IsViewModeAvailable(TZDLTableViewMode Mode);
  TZDLTableViewMode GetViewMode() const { return FViewMode; }
  void SetZoom(Integer Value);
  Integer GetZoom() const { return FZoom; }
  void SetGroupDetailsAreaWidth(Integer Value);
  Integer GetGroupDetailsAreaWidth() const { return FGroupDetailsAreaWidth; }
  void SetBannerText(const String& Text);
  const String& GetBannerText() const { return FBannerText; }
  void SetShortLinksActive(bool Value);
  bool GetShortLinksActive() const { return FShortLinksActive; }
  String GetGroupDetailsText(TZDLTableViewGroup* Group, Integer Index);
  // Pictures are asked for again at the next drawing.
  void ResetGroupImages(bool DropImages);
  void ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Item);
  void ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item);
  void ReloadData() override;
  void Clear();

  TZDLTableViewColumns* GetTableColumns() const { return static_cast<TZDLTableViewColumns*>(GetColumns()); }
  TZDLTableViewColumnSets* GetColumnSets() const { return FColumnSets; }
  TZDLTableViewFetchDataHelper* GetFetchDataHelper() const { return FFetchDataHelper; }
  TZDLTableViewFilterBox* GetFilterBox() const { return FFilterBox; }
  TZDLTableViewFilterBoxStyle* GetFilterBoxStyle() const { return FFilterBoxStyle; }
  TZDLTableViewPainter* GetPainter() const { return FPainter; }
  TZDLField* GetIdentityField() const { return FIdentityField; }
  // The hot short link: the field index (-1 for none) and its node or group.
  Integer GetHotShortLinkField() const { return FHotShortLinkField; }
  TObject* GetHotShortLinkOwner() const { return FHotShortLinkOwner; }

  TNotifyEvent OnCustomizeGroupDetails;
  TZDLTableViewNodeContextPopupEvent OnNodeContextPopup;

  // Owned by the caller.
  virtual TZDLTableViewColumnSets* CreateColumnSets();
  virtual TZDLTableViewFetchDataHelper* CreateFetchDataHelper();
  virtual TZDLTableViewFilterBoxStyle* CreateFilterBoxStyle();
  virtual void RequestGroupImage(TZDLTableViewGroup*) {}
  virtual void DoBannerLinkClick(TObject*) {}
  virtual void SetNodeMark(TZDLTableViewNode*, Single) {}
  virtual void DoGroupPreviewClick(TZDLTableViewNode*, const IPtr<IZBLImage>&) {}
  virtual void LayoutSettingsChanged() { Changed(ChangeSize); }
  virtual void ViewModeChanged() { LayoutSettingsChanged(); }
  virtual void RecreateColumns();
  virtual void UpdateBannerText();
  virtual TMemoryStream* BookmarkCreateEx(bool WithPosition, bool Extended);
  virtual void DoMarkClick();
  virtual void DoShortLinkClick(TMouseButton Button, TZCLTreeListNode* Node, TZCLTreeListColumn* Column, Integer PartIndex);

  // The menus, filled for the column's field (the filter menu) before they pop up.
  TZCLPopupMenu* GetFilterPopupMenu(TZDLField* Field);
  TZCLPopupMenu* GetCustomizePopupMenu();
  // Opens the filter box of the column under its header.
  void ShowFilterBox(TZDLTableViewColumn* Column);
  // Short links are live exactly while Ctrl alone is held.
  void UpdateShortLinks(TShiftState Shift);
  void UpdateHitTest(const TPoint& P) override;
  using TZCLCompoundControlSubClass::UpdateHitTest;
  void ProcessMouseClick(TMouseButton Button, TShiftState Shift) override;
  void ProcessMouseWheel(TMouseWheelDirection Direction, TShiftState Shift) override;
  void ProcessKeyDown(Word& Key, TShiftState Shift) override;
  void ProcessKeyUp(Word& Key, TShiftState Shift) override;
  void ProcessContextPopup(bool& Handled) override;
  void ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) override;
  // In album thumbnails: every thumbnail's rows.
  void SelectAll() override;
  // In album thumbnails a group is never skipped: a thumbnail stands for its album's rows.
  void SelectObject(TObject* Object, Integer Mode, bool SkipGroups = false) override;

 protected:
  TZCLTreeListSorter* CreateSorter() override;
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  TZCLHitTestInfo* CreateHitTest() override;
  TZCLCompoundControlDragAndDropController* CreateDragAndDropController() override;
  TClass DoGetNodeClass() override { return TZDLTableViewNode::StaticClass(); }
  // The rows come from the controller's table: the root's children are a reload.
  void DoGetNodeChildren(TZCLTreeListNode* Node) override;
  void ProcessChanges(TZCLCompoundControlChanges Flags) override;
  // Keeps the focused row, or the first row at least half shown, in view.
  void BoundsChanged() override;
  bool DoColumnClick(TZCLTreeListColumn* Column) override;
  void DataControllerAttached() override;
  void DataControllerDetaching() override;
  void DoRefresh() override;
  void BookmarkRestore(TStream* Stream) override;
  TMemoryStream* BookmarkCreate() override { return BookmarkCreateEx(true, false); }
  // A descendant sets it whenever the columns are rebuilt; selection and pictures go by it.
  TZDLField* FIdentityField = nullptr;

 private:
  void GetNodeGroup(TObject* Sender, TZCLTreeListNode* Node, String& GroupName);
  void ColumnsChanged(TZCLCompoundControlChanges Flags);
  void FreeFilterBox();
  void UpdateHotShortLink();
  TZCLPopupMenu* PrepareMenu(TZCLPopupMenu*& Menu);
  void FilterMenuClick(TObject* Sender);
  void CustomizeMenuClick(TObject* Sender);

  bool FShortLinksActive = false;
  String FBannerText;
  TZDLTableViewColumnSets* FColumnSets = nullptr;
  TZDLTableViewFetchDataHelper* FFetchDataHelper = nullptr;
  TZDLTableViewFilterBox* FFilterBox = nullptr;
  TZCLPopupMenu* FFilterPopupMenu = nullptr;
  TZCLPopupMenu* FCustomizePopupMenu = nullptr;
  Integer FGroupDetailsAreaWidth = 0;
  TZDLTableViewPainter* FPainter = nullptr;
  Integer FHotShortLinkField = -1;
  TObject* FHotShortLinkOwner = nullptr;
  TZDLTableViewFilterBoxStyle* FFilterBoxStyle = nullptr;
  Integer FZoom = 100;
  TZDLTableViewMode FViewMode = tvmDefault;
  // Rebuilding on attachment does not count as a change of sorting.
  bool FDropSortChange = false;
  bool FSettingShortLinks = false;
};
