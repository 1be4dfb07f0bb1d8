/*
 * Declares the columns of a tree list and the groups its top-level nodes are put in. A column is a
 * collection item, so its index in the collection stays apart from its place on screen, which the
 * collection keeps in a second list, FDrawingOrder. Groups sit in a vector that gives their order
 * and in a map that finds them by caption. A group reaches its nodes through a node list and
 * answers the expand, select and check interfaces, so code can treat a group header much like a
 * node.
 */
#pragma once
// Tree list columns (a collection with a display order, sort state and a stored binary layout)
// and groups of top-level nodes made by caption.

#include <unordered_map>

#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "rtl/RTL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"

enum TZCLTreeListCompareMode : Byte { tlcmUndefined, tlcmString, tlcmInteger, tlcmSmart };
ZCL_ENUM(TZCLTreeListCompareMode, tlcmUndefined, tlcmString, tlcmInteger, tlcmSmart);

class TZCLTreeListColumn : public TZCLCollectionItem {
  ZCL_CLASS(TZCLTreeListColumn, TZCLCollectionItem)
 public:
  explicit TZCLTreeListColumn(TCollection* ACollection);
  static void DeclareProperties(TClassDeclaration<TZCLTreeListColumn>& D);
  void Assign(TPersistent* Source) override;

  virtual void Localize(const String& Section);
  // When the column may be sized: Width := the tree list's best fit width.
  void ApplyBestFit();

  bool GetAutoBestFit() const { return FAutoBestFit; }
  void SetAutoBestFit(bool Value);
  bool GetCanResize() const { return FCanResize; }
  void SetCanResize(bool Value);
  // Written out when resizing is off and auto best fit is off too. With FAutoBestFit set the
  // answer is false whatever FCanResize holds.
  bool IsCanResizeStored() const { return !FCanResize && !FAutoBestFit; }
  const String& GetCaption() const { return FCaption; }
  void SetCaption(const String& Value);
  TZCLTreeListCompareMode GetCompareMode() const { return FCompareMode; }
  void SetCompareMode(TZCLTreeListCompareMode Value);
  Integer GetDrawIndex() const;
  void SetDrawIndex(Integer Value);
  // A column with collection index 2 that is also drawn third needs no entry; once moved to place
  // 0 it does.
  bool IsDrawIndexStored() const { return GetDrawIndex() != GetIndex(); }
  Integer GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(Integer Value);
  NativeInt GetTag() const { return FTag; }
  void SetTag(NativeInt Value) { FTag = Value; }
  TAlignment GetTextAlign() const { return FTextAlign; }
  void SetTextAlign(TAlignment Value);
  bool GetTextVisible() const { return FTextVisible; }
  void SetTextVisible(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value);
  // The 100 here has to match the initial value of FWidth. If one changed alone, a column of width
  // 100 would be left out on saving and come back with the other default. A width of 120 is
  // stored, unless auto best fit is on.
  bool IsWidthStored() const { return FWidth != 100 && !FAutoBestFit; }

  // A plain field: assigning it raises no change report by itself, unlike the properties with a
  // setter.
  TZCLSortDirection SortDirection = sdDefault;
  Integer GetGroupByIndex() const;
  Integer GetSortByIndex() const;
  TZCLTreeListColumn* NextSibling() const;
  TZCLTreeListColumn* PrevSibling() const;
  TZCLTreeListColumns* GetColumns() const;

 protected:
  virtual void VisibilityChanged();
  void ReportChange(Cardinal Flags);

 private:
  bool FAutoBestFit = false;
  bool FCanResize = true;
  String FCaption;
  TZCLTreeListCompareMode FCompareMode = tlcmSmart;
  Integer FImageIndex = -1;
  NativeInt FTag = 0;
  TAlignment FTextAlign = taLeftJustify;
  bool FTextVisible = true;
  bool FVisible = true;
  Integer FWidth = 100;
};

class TZCLTreeListColumns : public TCollection {
  ZCL_CLASS(TZCLTreeListColumns, TCollection)
 public:
  explicit TZCLTreeListColumns(IZCLTreeList* ATreeList);
  // For a descendant whose columns are of a class of their own.
  TZCLTreeListColumns(IZCLTreeList* ATreeList, TCollectionItemClass AItemClass);
  TPersistent* GetOwner() const override;
  void BeginUpdate() override;
  void EndUpdate() override;

  TZCLTreeListColumn* Add(const String& Caption);
  // Index is the position in the collection, not the place on screen; GetDrawingItem takes the
  // latter.
  TZCLTreeListColumn* operator[](Integer Index) const { return GetItem<TZCLTreeListColumn>(Index); }
  TZCLTreeListColumn* FindByCaption(const String& Caption) const;
  TZCLTreeListColumn* GetDrawingItem(Integer Index) const { return FDrawingOrder[Index]; }
  // Hands out the live list, not a copy, so a caller that reorders it changes the display order
  // directly.
  TZCLTreeListColumnList& GetDrawingOrder() { return FDrawingOrder; }
  Integer GetVisibleCount() const;
  void ApplyBestFit(bool OnlyAutoBestFit);
  void Localize(const String& Section);
  void LoadFromStream(TStream* Stream);
  void SaveToStream(TStream* Stream) const;
  void ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Key);
  void ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Key) const;
  IZCLTreeList* GetTreeList() const { return FTreeList; }

 protected:
  // A call made while the base constructor runs would reach this version and not an override,
  // which is why a descendant passes its item class to the second constructor.
  virtual TCollectionItemClass GetColumnClass() { return TZCLTreeListColumn::StaticClass(); }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;
  void Update(TCollectionItem* Item) override;

 private:
  // A raw pointer that holds no reference, so the tree list has to outlive the collection.
  IZCLTreeList* FTreeList;
  // Hidden columns are in this list as well; code looking for a neighbour on screen has to test
  // GetVisible.
  TZCLTreeListColumnList FDrawingOrder;
};

class TZCLTreeListGroup : public TZCLUnknownPersistent,
                          public IZCLTreeNodeLink,
                          public IZCLSelectableObject,
                          public IZCLExpandableObject,
                          public IZCLCheckableObject,
                          public IZCLObjectLinksSupport {
  ZCL_CLASS(TZCLTreeListGroup, TZCLUnknownPersistent)
 public:
  TZCLTreeListGroup(const String& ACaption, TZCLTreeListGroups* AOwner);
  ~TZCLTreeListGroup() override;
  static void DeclareProperties(TClassDeclaration<TZCLTreeListGroup>& D);
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  const String& GetCaption() const { return FCaption; }
  // The group keeps no check state of its own: reading and writing both go to the linked node
  // list.
  TCheckBoxState GetCheckBoxState() const { return FLinks->GetCheckBoxState(); }
  void SetCheckBoxState(TCheckBoxState Value) { FLinks->SetCheckBoxState(Value); }
  bool GetExpanded() override { return FExpanded; }
  void SetExpanded(bool Value) override;
  bool GetSelected() override;
  void SetSelected(bool Value) override;
  Integer GetIndex() const;
  TZCLTreeListGroup* NextSibling() const;
  TZCLTreeListGroup* PrevSibling() const;
  TZCLTreeListNodeList* GetLinks() const { return FLinks; }
  TZCLTreeListGroups* GetGroups() const { return FOwner; }
  IZCLTreeList* GetTreeList() const;
  Integer SortData = 0;

  bool CanCheck() override { return true; }
  // Any state other than cbChecked, a grayed one included, reads as not checked.
  bool GetChecked() override { return GetCheckBoxState() == cbChecked; }
  void SetChecked(bool Value) override { SetCheckBoxState(Value ? cbChecked : cbUnchecked); }
  bool CanToggle() override { return true; }
  // In the link tree a group stands above its nodes and has no parent itself, so walking down from
  // it begins at the first linked node.
  TObject* GetLinkChild() override { return FLinks->First(); }
  TObject* GetLinkParent() override { return nullptr; }

 private:
  String FCaption;
  TZCLTreeListNodeList* FLinks;
  TZCLTreeListGroups* FOwner;
  bool FExpanded = true;
};

class TZCLTreeListGroups : public TObject {
  ZCL_CLASS(TZCLTreeListGroups, TObject)
 public:
  explicit TZCLTreeListGroups(IZCLTreeList* ATreeList) : FTreeList(ATreeList) {}
  ~TZCLTreeListGroups() override;

  TZCLTreeListGroup* Add(const String& Caption);
  TZCLTreeListGroup* Find(const String& Caption) const;
  void Clear();
  void ClearLinks();
  void SetExpanded(bool Value);
  // Moves the given groups (all of this list) to Index, in their order.
  void Move(Integer Index, const std::vector<TZCLTreeListGroup*>& Groups);
  void RemoveEmpty();
  // Frees Group when it is one of this list; its nodes lose their group.
  void Remove(TZCLTreeListGroup* Group);
  void SortByNodeOrder();
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  // Index has to lie in 0..GetCount() - 1, as the vector's operator does no range check.
  TZCLTreeListGroup* operator[](Integer Index) const { return FItems[size_t(Index)]; }
  Integer IndexOf(const TZCLTreeListGroup* Group) const;
  IZCLTreeList* GetTreeList() const { return FTreeList; }

 protected:
  // The place for a descendant to supply a group class of its own; the new group gets this list as
  // its owner.
  virtual TZCLTreeListGroup* CreateGroup(const String& Caption) { return new TZCLTreeListGroup(Caption, this); }

 private:
  void Delete(Integer Index);
  IZCLTreeList* FTreeList;
  std::vector<TZCLTreeListGroup*> FItems;
  // Holds the same groups as FItems, by caption. Code that adds or frees a group has to keep both
  // in step, or a lookup would return a pointer to a freed group.
  std::unordered_map<String, TZCLTreeListGroup*> FIndex;
  Integer FLockCount = 0;
};

void RegisterTreeListColumnClasses();
