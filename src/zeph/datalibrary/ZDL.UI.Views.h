#pragma once
// The common base of the data library's views: a tree-list engine attached to one data controller
// that follows it as a listener and keeps its state in the controller's bookmarks, under its class
// name, across re-attachments and reloads.

#include "zeph/datalibrary/ZDL.DataController.h"
#include "rtl/RTL.Streams.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.ViewInfo.h"
#include "zcl/ui/ZCL.UI.Forward.h"

// Gives a style's texture the default identifier ID and its own image from a bitmap of the program
// (frames stacked vertically unless Horizontal); without the bitmap the texture stays empty.
void ZDLLoadBitmapTexture(TZCLResourceTexture* Texture, const String& ID, StringView Name, Integer Frames,
                          TZCLStretchMode Mode, bool Horizontal = false, const TRect& Margins = TRect(),
                          const TRect& ContentOffsets = TRect());

struct IZDLCustomView : virtual IInterface {
  RTL_INTERFACE(IZDLCustomView, IInterface, "{5B7C2E41-0D3A-4E8F-9A61-7C2B8E4D1F30}")
  virtual TZDLDataController* GetDataController() = 0;
};

class TZDLCustomViewSubClass : public TZCLTreeListSubClass,
                               public IZDLCustomView,
                               public IZDLDataControllerStructureChangeListener {
  ZCL_CLASS(TZDLCustomViewSubClass, TZCLTreeListSubClass)
 public:
  static constexpr Byte ViewFlagSwitching = 1;
  static constexpr Byte ViewFlagRestoring = 2;

  explicit TZDLCustomViewSubClass(TComponent* AOwner);
  void BeforeDestruction() override;
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;

  void SetDataController(TZDLDataController* Value);
  // IZDLCustomView
  TZDLDataController* GetDataController() override { return FDataController; }
  TZDLField* FieldByName(StringView Name) const;
  void RefreshData();
  // IZDLDataControllerStructureChangeListener
  void StructureChanged() override;

  // The state goes into the controller's bookmarks only when there are nodes to keep.
  void SaveBookmark();
  void RestoreBookmark();
  void RemoveBookmark();
  // Stores the bookmark first: the controller saves its bookmarks with its own settings.
  void ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item);
  void Localize(const String& Section) override;
  void InvalidateRect(const TRect& R) override;

  const String& GetLocalizationSection() const { return FLocalizationSection; }
  Byte GetViewFlags() const { return FViewFlags; }
  bool IsRestoringBookmark() const { return FViewFlags & ViewFlagRestoring; }
  bool IsSwitchingController() const { return FViewFlags & ViewFlagSwitching; }
  // While above 0, partial repaints are dropped; whoever raises it repaints the whole view.
  Integer InvalidateLock = 0;

 protected:
  virtual void DataControllerAttached();
  virtual void DataControllerDetaching();
  virtual void DoRefresh() {}
  virtual void BookmarkRestore(TStream*) {}
  // Owned by the caller.
  virtual TMemoryStream* BookmarkCreate() { return Create<TMemoryStream>(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;
  IPtr<IInterface> AsListener() { return IPtr<IInterface>(static_cast<IZDLDataControllerStructureChangeListener*>(this)); }

  TZDLDataController* FDataController = nullptr;
  String FLocalizationSection;
  Byte FViewFlags = 0;
};

// Raises InvalidateLock for a scope.
class TZDLInvalidateLock {
 public:
  explicit TZDLInvalidateLock(TZDLCustomViewSubClass* AView) : FView(AView) { ++FView->InvalidateLock; }
  ~TZDLInvalidateLock() { --FView->InvalidateLock; }
  TZDLInvalidateLock(const TZDLInvalidateLock&) = delete;
  TZDLInvalidateLock& operator=(const TZDLInvalidateLock&) = delete;

 private:
  TZDLCustomViewSubClass* FView;
};
