#pragma once
// The music library's view engines: the grouping tree with drag-out of a node's media files and
// deletion of a whole group, and the table with group pictures, totals of duration and size,
// deletion of files, marks, drag-out and refocusing of a file after a short link. What deletes,
// marks or finds pictures is the library's storage or controller, asked through the optional
// interfaces below on each use.

#include <memory>
#include <mutex>
#include <vector>

#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.AlphabeticIndex.h"
#include "zeph/datalibrary/ZDL.UI.Views.GroupingTree.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.h"
#include "zeph/core/ZEPH.Core.Interfaces.Extras.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"
#include "zeph/musiclibrary/ZEPH.MusicLibrary.Forward.h"

// Asked on the data controller.
struct IZEPHMLDataDeleteByFilter : virtual IInterface {
  RTL_INTERFACE(IZEPHMLDataDeleteByFilter, IInterface, "{D5E9E90E-8E0B-4CE3-A136-6C14AF9B9BFA}")
  // True: the records passing the filter were removed.
  virtual bool DeleteByFilter(TZDLFilter* Filter) = 0;
};

// Asked on the data controller.
struct IZEPHMLDataDeleteFiles : virtual IInterface {
  RTL_INTERFACE(IZEPHMLDataDeleteFiles, IInterface, "{A9C97F09-39B7-4C59-8B57-DD4DD7EB990E}")
  virtual void DeleteFiles(TZEPHMLFileItems* Items, bool PhysicalDelete) = 0;
};

// Asked on the storage.
struct IZEPHMLDataSetMark : virtual IInterface {
  RTL_INTERFACE(IZEPHMLDataSetMark, IInterface, "{8150A96C-B385-CCCC-0000-000000000003}")
  virtual void SetMark(const Variant& ID, const String& FileName, Double Mark) = 0;
};

// Asked on the storage. Called on a worker thread; Record is a copy the caller owns for the call.
struct IZEPHMLAlbumArtService : virtual IInterface {
  RTL_INTERFACE(IZEPHMLAlbumArtService, IInterface, "{BFFE8C11-E56F-4F8E-9139-8FAFD4381284}")
  // True: the storage delivers the group's picture to the receiver itself (now or later).
  virtual bool RequestAlbumArt(TZDLDataTable* Table, TZDLDataTableRow* Record, IZEPHAlbumArtReceiver* Receiver) = 0;
};

// Each image of NodeImages has two frames: normal and selected.
class TZEPHMLGroupingTreeViewStyle : public TZDLGroupingTreeViewStyle {
  ZCL_CLASS(TZEPHMLGroupingTreeViewStyle, TZDLGroupingTreeViewStyle)
 public:
  using TZDLGroupingTreeViewStyle::TZDLGroupingTreeViewStyle;
  static void DeclareProperties(TClassDeclaration<TZEPHMLGroupingTreeViewStyle>& D);
  TZCLResourceTexture* GetNodeImages() { return GetTexture(9); }

 protected:
  void InitializeResources() override;
};

// A node's picture in front of its text, in the first cell.
class TZEPHMLGroupingTreeSubClassNodeViewInfo : public TZCLTreeListNodeViewInfo {
  ZCL_CLASS(TZEPHMLGroupingTreeSubClassNodeViewInfo, TZCLTreeListNodeViewInfo)
 public:
  using TZCLTreeListNodeViewInfo::TZCLTreeListNodeViewInfo;
  TRect GetCellMargins(TZCLTreeListColumnViewInfo* Column) override;
  // Empty without pictures.
  TSize GetPictureSize();

 protected:
  void DoDrawCell(TCanvas* Canvas, const TRect& R, TZCLTreeListColumnViewInfo* Column, bool First) override;
};

// The rows of the music library's grouping tree carry the nodes' pictures.
class TZEPHMLGroupingTreeSubClassContentViewInfo : public TZCLTreeListContentViewInfo {
  ZCL_CLASS(TZEPHMLGroupingTreeSubClassContentViewInfo, TZCLTreeListContentViewInfo)
 public:
  explicit TZEPHMLGroupingTreeSubClassContentViewInfo(TZCLCompoundControlSubClass* ASubClass);
};

class TZEPHMLGroupingTreeSubClassViewInfo : public TZDLGroupingTreeViewViewInfo {
  ZCL_CLASS(TZEPHMLGroupingTreeSubClassViewInfo, TZDLGroupingTreeViewViewInfo)
 public:
  explicit TZEPHMLGroupingTreeSubClassViewInfo(TZCLCompoundControlSubClass* ASubClass);
};

class TZEPHMLGroupingTreeSubClass : public TZDLGroupingTreeViewSubClass {
  ZCL_CLASS(TZEPHMLGroupingTreeSubClass, TZDLGroupingTreeViewSubClass)
 public:
  explicit TZEPHMLGroupingTreeSubClass(TComponent* AOwner);
  TZEPHMLGroupingTreeViewStyle* GetMLStyle() const { return static_cast<TZEPHMLGroupingTreeViewStyle*>(GetStyle()); }

  // Filter nil: every loaded row when nothing narrows the table and it is complete, else a
  // selection under the grouping filter; otherwise a selection under Filter.
  void CollectFileNames(TZCLStringList* List, TZDLFilter* Filter);
  // Empty without a focused data node; a folder gives its own caption, any other node the
  // captions from the first level down joined with " - ".
  String GetDragCaption();
  // The files a drag carries: those of the letter cell's index when DraggedLetter is set, else
  // those of the grouping filter.
  void CollectDragFileNames(TZCLStringList* List, const Char* DraggedLetter);
  TZDLField* GetFileNameField() const { return FFileNameField; }

 protected:
  void DataControllerAttached() override;
  TZCLCompoundControlCustomViewInfo* CreateViewInfo() override;
  void DoDeleteSelected() override;
  bool DoDropSourceStart(TZCLDropSourceActions& Actions) override;
  void DoDropSourceData(TZCLDropSource* Source) override;

 private:
  TZDLField* FFileNameField = nullptr;
};

class TZEPHMLTableFetchDataHelper : public TZDLTableViewFetchDataHelper {
  ZCL_CLASS(TZEPHMLTableFetchDataHelper, TZDLTableViewFetchDataHelper)
 public:
  explicit TZEPHMLTableFetchDataHelper(TZEPHMLTableSubClass* AOwner);
  void GetRequiredFields(TZDLFields* Fields) override;
  void FetchTableDataFinished(bool Canceled) override;
  String FocusFileName;
  Integer KeepFocusFileName = 0;

 private:
  TZEPHMLTableSubClass* FView;
};

class TZEPHMLTableFilterBoxStyle;
class TZEPHMLTableSubClassAlbumArtLoadTask;

using TZEPHMLCanDeleteFilesEvent = TDelegate<void(TObject* Sender, TZCLStringList* Files, bool& Allow)>;

class TZEPHMLTableSubClass : public TZDLTableViewSubClass {
  ZCL_CLASS(TZEPHMLTableSubClass, TZDLTableViewSubClass)
  friend class TZEPHMLTableSubClassAlbumArtLoadTask;

 public:
  explicit TZEPHMLTableSubClass(TComponent* AOwner);
  ~TZEPHMLTableSubClass() override;
  void BeforeDestruction() override;

  void RecreateColumns() override;
  TZDLTableViewFetchDataHelper* CreateFetchDataHelper() override;
  TZDLTableViewFilterBoxStyle* CreateFilterBoxStyle() override;
  void DoBannerLinkClick(TObject* Link) override;
  void DoGroupPreviewClick(TZDLTableViewNode* Node, const IPtr<IZBLImage>& Image) override;
  void SetNodeMark(TZDLTableViewNode* Node, Single Mark) override;
  void DoShortLinkClick(TMouseButton Button, TZCLTreeListNode* Node, TZCLTreeListColumn* Column,
                        Integer PartIndex) override;
  void RequestGroupImage(TZDLTableViewGroup* Group) override;
  void LayoutSettingsChanged() override;
  void SetTargetDPI(Integer DPI) override;

  // Removes the selected records through the controller (their files too when PhysicalDelete,
  // which OnCanDeleteFiles may refuse).
  void DeleteSelectedFiles(bool PhysicalDelete);
  TZDLTableViewNode* FindByFileName(const String& FileName);
  String GetNodeFileName(TZCLTreeListNode* Node) const;
  // The selected rows' file names in selection order.
  void CollectSelectedFileNames(TZCLStringList* List);
  virtual void UpdateTotals();
  virtual void UpdateSelectionTotals();

  TZEPHMLTableFetchDataHelper* GetMLFetchDataHelper() const {
    return static_cast<TZEPHMLTableFetchDataHelper*>(GetFetchDataHelper());
  }
  TObjHandle GetAlbumArtTask() const { return FAlbumArtTask; }
  TZCLTimer* GetPictureRefreshTimer() const { return FPictureRefreshTimer; }
  Double GetSelectedDuration() const { return FSelectedDuration; }
  Int64 GetSelectedSize() const { return FSelectedSize; }
  Double GetTotalDuration() const { return FTotalDuration; }
  Int64 GetTotalSize() const { return FTotalSize; }
  TZDLField* GetDurationField() const { return FDurationField; }
  TZDLField* GetFileNameField() const { return FFileNameField; }
  TZDLField* GetFileSizeField() const { return FFileSizeField; }
  TZDLField* GetLabelsField() const { return FLabelsField; }
  TZDLField* GetUserMarkField() const { return FUserMarkField; }

  TZEPHMLCanDeleteFilesEvent OnCanDeleteFiles;

 protected:
  void DoDeleteSelected() override { DeleteSelectedFiles(false); }
  void DoSelectionChanged() override;
  void NodeRemoving(TZCLTreeListNode* Node) override;
  void ProcessChanges(TZCLCompoundControlChanges Flags) override;
  void DoDropSourceData(TZCLDropSource* Source) override;

 private:
  void CancelAlbumArtTask(bool WaitFor);
  void PictureRefreshTimerFired(TObject* Sender);
  void ApplyGroupImage(const Variant& Key, const IPtr<IZBLImage>& Image);
  void SumFields(bool Selected, Double& Duration, Int64& Size);

  TObjHandle FAlbumArtTask = 0;
  TZCLTimer* FPictureRefreshTimer = nullptr;
  Double FSelectedDuration = 0;
  Int64 FSelectedSize = 0;
  Double FTotalDuration = 0;
  Int64 FTotalSize = 0;
  TZDLField* FDurationField = nullptr;
  TZDLField* FFileNameField = nullptr;
  TZDLField* FFileSizeField = nullptr;
  TZDLField* FLabelsField = nullptr;
  TZDLField* FUserMarkField = nullptr;
  // Shared with the loader and the receivers it hands out: a late answer reaches the engine
  // only while it lives, and only through the main-thread queue.
  struct TAlbumArtLink {
    std::mutex Lock;
    TZEPHMLTableSubClass* Engine = nullptr;
  };
  std::shared_ptr<TAlbumArtLink> FAlbumArtLink;
  bool FDestroying = false;
};

namespace detail {
void MLDataViewsInitialization();
}  // namespace detail
