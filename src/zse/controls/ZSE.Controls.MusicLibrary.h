#pragma once
// The music library's views in skins. A host control gives a compound-control engine its place in
// a skin form (bounds, DPI, font, keys, mouse, wheel, focus, context menu and a drawing surface);
// the grouping tree and the table build on it, each a binding provider whose services show the
// table's statistics, switch its view mode and search either view.

#include <functional>
#include <initializer_list>

#include "zse/controls/ZSE.Controls.h"
#include "zse/providers/ZSE.Providers.Time.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zeph/musiclibrary/ZEPH.ML.UI.DataViews.h"
#include "zeph/playlists/ZEPH.Playlists.Settings.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.SearchHistory.h"
#include "zcl/ui/ZCL.UI.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zeph/datalibrary/ZDL.Forward.h"
#include "zeph/media/ZEPH.Media.Forward.h"
#include "zse/controls/ZSE.Controls.Forward.h"

class TZSECustomCompoundControl : public TZSEControl,
                                  public IZCLCompoundControlSubClassContainer,
                                  public IZSEHandlerMouseWheel,
                                  public IZSEHandlerSpecialActionOnRMC {
  ZCL_CLASS(TZSECustomCompoundControl, TZSEControl)
  RTL_INTERFACES(TZSEControl, IZCLCompoundControlSubClassContainer, IZSEHandlerMouseWheel,
                 IZSEHandlerSpecialActionOnRMC)
 public:
  explicit TZSECustomCompoundControl(TComponent* AOwner);
  ~TZSECustomCompoundControl() override;
  // Makes the engine.
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSECustomCompoundControl>& D);

  TZCLCompoundControlSubClass* GetSubClass() const { return FSubClass; }
  bool GetParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value);

  void BoundsChanged() override;
  void DpiChanged() override;
  void ResourceChanged(TObject* Sender, TZCLResource* Resource) override;
  void SetSchemaDefaults() override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void DrawBackground(TZSERenderBuffer* Target) override;
  void FocusChanged() override;
  bool HasContextMenu(Integer Button) override;
  void ShowContextMenu(Integer Button, const TPoint& ScreenPoint) override;
  void KeyChar(Char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void WantKey(Word Key, TShiftState Shift, bool& Wanted) override;
  void Gesture(const TGestureEventInfo& Info) override;
  void GetGestures(Integer& Gestures, Integer& Options) override;
  Byte GetHandledMouseButtons() override { return 0x07; }
  Integer GetDragMode(const TPoint&) override { return 1; }
  void MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseMove(TShiftState Shift, const TPoint& P) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) override;
  void MouseLeave(const TPoint& P) override;
  TCursor GetCursorAt(const TPoint& P) override;
  // A lost capture (cancel mode) ends the engine's drag before the default handling.
  void Dispatch(TMessage& Message) override;
  // IZSEHandlerMouseWheel
  void MouseWheel(TShiftState Shift, bool Up) override;

  // IZCLControl, IZCLCompoundControlSubClassContainer
  Integer GetCurrentDpi() override { return TZSEControl::GetCurrentDpi(); }
  bool IsControlEnabled() override { return IsActuallyEnabled(); }
  using TZSEControl::InvalidateRect;
  void InvalidateRect(const TRect& Rect) override { TZSEControl::InvalidateRect(Rect, false); }
  void UpdateControl() override { Invalidate(); }
  TPoint ControlClientToScreen(const TPoint& Point) override { return ClientToScreen(Point); }
  TPoint ControlScreenToClient(const TPoint& Point) override { return ScreenToClient(Point); }
  bool ContainerCanFocus() override;
  TWinControl* ContainerGetControl() override;
  bool ContainerFocused() override { return IsFocusedControl(); }
  TFont* ContainerGetFont() override { return FPlatformFont; }
  bool ContainerGetMouseCapture() override { return IsPressedControl(); }
  void ContainerSetFocus() override { FocusIf(this, true); }
  void ContainerSetMouseCapture(bool) override {}
  void ContainerUpdateCursor() override;

 protected:
  virtual TZCLCompoundControlSubClass* CreateSubClass() = 0;

 private:
  TFont* FPlatformFont;
  bool FParentBackground = false;
  Integer FEngineLocks = 0;
  TZCLCompoundControlSubClass* FSubClass = nullptr;
};

using TZCLKeyPreviewEvent = TDelegate<void(TObject* Sender, Word Key, TShiftState Shift, bool& Accept)>;

// What both music-library views share: styles, borders, grid lines, drops, incremental search,
// the binding provider and localization.
class TZSEMusicLibraryCustomControl : public TZSECustomCompoundControl,
                                      public TZSEBindingProviderDelegate,
                                      public IZSEDropTarget,
                                      public IZSEHandlerFocus {
  ZCL_CLASS(TZSEMusicLibraryCustomControl, TZSECustomCompoundControl)
  RTL_INTERFACES(TZSECustomCompoundControl, IZSEBindingProvider, IZSEDropTarget, IZSEHandlerFocus)
 public:
  explicit TZSEMusicLibraryCustomControl(TComponent* AOwner);
  ~TZSEMusicLibraryCustomControl() override;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEMusicLibraryCustomControl>& D);

  TZDLCustomViewSubClass* GetView() const { return static_cast<TZDLCustomViewSubClass*>(GetSubClass()); }
  void SetDataController(TZDLDataController* Value);
  TZDLDataController* GetDataController() const { return GetView()->GetDataController(); }
  TZCLBorders GetBorders() const;
  void SetBorders(TZCLBorders Value);
  TZCLTreeListGridLines GetGridLines() const;
  void SetGridLines(TZCLTreeListGridLines Value);
  TZCLStyleTreeList* GetStyle() const { return GetView()->GetStyle(); }
  TZCLStyleScrollBox* GetStyleScrollBox() const { return GetView()->GetStyleScrollBox(); }
  TZCLTreeListDropEvent& OnDrop() { return GetView()->OnDrop; }
  TZCLTreeListDropOverEvent& OnDropOver() { return GetView()->OnDropOver; }
  // The published form of the engine's events.
  TZCLTreeListDropEvent GetOnDrop() const { return GetView()->OnDrop; }
  void SetOnDrop(TZCLTreeListDropEvent Value) { GetView()->OnDrop = Value; }
  TZCLTreeListDropOverEvent GetOnDropOver() const { return GetView()->OnDropOver; }
  void SetOnDropOver(TZCLTreeListDropOverEvent Value) { GetView()->OnDropOver = Value; }
  // Publishes a change of the named service.
  void ServiceChanged(const String& Name);

  void LocalizationChanged() override;
  void SetSchemaDefaults() override;
  void SkinLoaded() override;
  void WantKey(Word Key, TShiftState Shift, bool& Wanted) override;
  // Skin fix-ups once the control's properties are in.
  void Load(TZCLXMLNode* Node, TZSESchema* Schema) override;
  virtual void EndLoading() {}

  // IZSECoordsConverter, IZSEDropTarget
  TPoint LocalToScreen(const TPoint& P) override { return ClientToScreen(P); }
  TPoint ScreenToLocal(const TPoint& P) override { return ScreenToClient(P); }
  void DragDrop(TObject* Target, const TPoint& P) override;
  void DragEnter(TObject* Target) override;
  void DragLeave(TObject* Target) override;
  void DragOver(TObject* Target, TShiftState Shift, const TPoint& P, bool& Accept) override;
  // IZSEHandlerFocus
  void FocusChanged(bool) override {}
  using TZSECustomCompoundControl::FocusChanged;

  TZCLKeyPreviewEvent OnStartIncrementalSearch;

 protected:
  // Into the skin's resource collection, when a skin is current.
  static void AttachStyles(std::initializer_list<TZCLStyle*> Styles);

 private:
  void IncSearchKeyFilter(Word Key, TShiftState Shift, bool& Allow);
};

// A font's height scaled to the skin manager's text scale (a percentage; 100 leaves it).
void ZSEScaleFontToSkin(TFont* Font);

// Hints of the music-library views in the skin's scale.
class TZSEMusicLibrarySubClassHintController : public TZCLTreeListHintController {
  ZCL_CLASS(TZSEMusicLibrarySubClassHintController, TZCLTreeListHintController)
 public:
  using TZCLTreeListHintController::TZCLTreeListHintController;

 protected:
  TZCLHintWindow* CreateHintWindow(TObject* HintObject, const TZCLHintData& HintData) override;
};

class TZSEMusicLibraryGroupingTreeSubClass : public TZEPHMLGroupingTreeSubClass {
  ZCL_CLASS(TZSEMusicLibraryGroupingTreeSubClass, TZEPHMLGroupingTreeSubClass)
 public:
  using TZEPHMLGroupingTreeSubClass::TZEPHMLGroupingTreeSubClass;
  void SearchTextChanged() override;
  // Text drawn at the skin's scale factor.
  void PrepareCanvas(TCanvas* Canvas, Integer FontIndex, bool Small) override;

 protected:
  TZCLCompoundControlHintController* CreateHintController() override {
    return new TZSEMusicLibrarySubClassHintController(this);
  }
};

class TZSEMusicLibraryGroupingTree : public TZSEMusicLibraryCustomControl {
  ZCL_CLASS(TZSEMusicLibraryGroupingTree, TZSEMusicLibraryCustomControl)
 public:
  using TZSEMusicLibraryCustomControl::TZSEMusicLibraryCustomControl;
  void AfterConstruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEMusicLibraryGroupingTree>& D);
  TZSEMusicLibraryGroupingTreeSubClass* GetTree() const {
    return static_cast<TZSEMusicLibraryGroupingTreeSubClass*>(GetSubClass());
  }
  // The events live in the engine.
  TNotifyEvent& OnFocusedChanged() { return GetTree()->OnFocusedNodeChanged; }
  TZCLTreeListNodeEvent& OnNodeDblClicked() { return GetTree()->OnNodeDblClicked; }
  TNotifyEvent& OnSelectionChanged() { return GetTree()->OnSelectionChanged; }
  // Their published form.
  TNotifyEvent GetOnFocusedChanged() const { return GetTree()->OnFocusedNodeChanged; }
  void SetOnFocusedChanged(TNotifyEvent Value) { GetTree()->OnFocusedNodeChanged = Value; }
  TZCLTreeListNodeEvent GetOnNodeDblClicked() const { return GetTree()->OnNodeDblClicked; }
  void SetOnNodeDblClicked(TZCLTreeListNodeEvent Value) { GetTree()->OnNodeDblClicked = Value; }
  TNotifyEvent GetOnSelectionChanged() const { return GetTree()->OnSelectionChanged; }
  void SetOnSelectionChanged(TNotifyEvent Value) { GetTree()->OnSelectionChanged = Value; }
  // A skin older than cmv450 gets no size grip and no horizontal bar images.
  void EndLoading() override;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
};

class TZSEMusicLibraryTableSubClass : public TZEPHMLTableSubClass {
  ZCL_CLASS(TZSEMusicLibraryTableSubClass, TZEPHMLTableSubClass)
 public:
  using TZEPHMLTableSubClass::TZEPHMLTableSubClass;
  ~TZSEMusicLibraryTableSubClass() override;
  // The menu of a row: the presets submenu and a separator first.
  TZCLPopupMenu* GetNodePopupMenu();
  TZSEMusicLibraryTablePresetsMenu* GetPresetsMenu() const { return FPresetsMenu; }
  void ProcessContextPopup(bool& Handled) override;
  void UpdateSelectionTotals() override;
  void ViewModeChanged() override;
  // Text drawn at the skin's scale factor.
  void PrepareCanvas(TCanvas* Canvas, Integer FontIndex, bool Small) override;
  // Message 160 when a search finds nothing and the data says nothing itself.
  void UpdateBannerText() override;
  // The current column layout into Preset, or from it.
  void SaveToPreset(TZDLDataStorageTableViewPreset* Preset);
  void LoadFromPreset(TZDLDataStorageTableViewPreset* Preset);

 protected:
  void DataControllerAttached() override;
  TZCLCompoundControlHintController* CreateHintController() override {
    return new TZSEMusicLibrarySubClassHintController(this);
  }

 private:
  void Publish(std::initializer_list<const Char*> Names);
  TZCLPopupMenu* FNodePopupMenu = nullptr;
  TZSEMusicLibraryTablePresetsMenu* FPresetsMenu = nullptr;
};

// The presets submenu of the table's context menu.
class TZSEMusicLibraryTablePresetsMenu : public TObject {
  ZCL_CLASS(TZSEMusicLibraryTablePresetsMenu, TObject)
 public:
  // Asks for a new preset's name; false on cancel. Replaceable for tests.
  using TQuery = std::function<bool(String& Name)>;
  TZSEMusicLibraryTablePresetsMenu(TZSEMusicLibraryTableSubClass* AView, TZCLMenuItem* ARoot);
  // Fills the submenu for the view's current settings: save or remove, and the presets checked.
  void Update();
  void SaveClick(TObject*);
  void RemoveClick(TObject*);
  void PresetClick(TObject* Sender);
  TZCLMenuItem* GetRoot() const { return FRoot; }
  TZCLMenuItem* SaveItem = nullptr;
  TZCLMenuItem* RemoveItem = nullptr;
  TQuery Query;

 private:
  void RootClick(TObject*) { Update(); }
  TZSEMusicLibraryTableSubClass* FView;
  TZCLMenuItem* FRoot;
};

// How the table's statistics read: the selection's figures or the totals.
struct TZSEMusicLibraryStatistics {
  bool Selection = false;
  Integer Count = 0;
  Double Duration = 0;
  Int64 Size = 0;
};

// Asked before the table deletes files from disk; leaving Allow False keeps them.
using TZEPHMLTableRemovePhysicallyConfirmationEvent = TZEPHMLCanDeleteFilesEvent;

class TZSEMusicLibraryTable : public TZSEMusicLibraryCustomControl, public IZEPHPlaylistSettingsListener {
  ZCL_CLASS(TZSEMusicLibraryTable, TZSEMusicLibraryCustomControl)
  RTL_INTERFACES(TZSEMusicLibraryCustomControl, IZEPHPlaylistSettingsListener)
 public:
  using TZSEMusicLibraryCustomControl::TZSEMusicLibraryCustomControl;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  static void DeclareProperties(TClassDeclaration<TZSEMusicLibraryTable>& D);
  TZSEMusicLibraryTableSubClass* GetTable() const { return static_cast<TZSEMusicLibraryTableSubClass*>(GetSubClass()); }
  TZDLStyleTableView* GetTableStyle() const;
  TZDLTableViewFilterBoxStyle* GetStyleFilterBox() const { return GetTable()->GetFilterBoxStyle(); }
  // The events live in the engine.
  TNotifyEvent& OnCustomizeGroupDetails() { return GetTable()->OnCustomizeGroupDetails; }
  TNotifyEvent& OnFocusedChanged() { return GetTable()->OnFocusedNodeChanged; }
  TZDLTableViewNodeContextPopupEvent& OnNodeContextPopup() { return GetTable()->OnNodeContextPopup; }
  TZCLTreeListNodeEvent& OnNodeDblClicked() { return GetTable()->OnNodeDblClicked; }
  TZEPHMLTableRemovePhysicallyConfirmationEvent& OnRemovePhysicallyConfirmation() {
    return GetTable()->OnCanDeleteFiles;
  }
  TNotifyEvent& OnSelectionChanged() { return GetTable()->OnSelectionChanged; }
  // Their published form.
  TNotifyEvent GetOnCustomizeGroupDetails() const { return GetTable()->OnCustomizeGroupDetails; }
  void SetOnCustomizeGroupDetails(TNotifyEvent Value) { GetTable()->OnCustomizeGroupDetails = Value; }
  TNotifyEvent GetOnFocusedChanged() const { return GetTable()->OnFocusedNodeChanged; }
  void SetOnFocusedChanged(TNotifyEvent Value) { GetTable()->OnFocusedNodeChanged = Value; }
  TZDLTableViewNodeContextPopupEvent GetOnNodeContextPopup() const { return GetTable()->OnNodeContextPopup; }
  void SetOnNodeContextPopup(TZDLTableViewNodeContextPopupEvent Value) { GetTable()->OnNodeContextPopup = Value; }
  TZCLTreeListNodeEvent GetOnNodeDblClicked() const { return GetTable()->OnNodeDblClicked; }
  void SetOnNodeDblClicked(TZCLTreeListNodeEvent Value) { GetTable()->OnNodeDblClicked = Value; }
  TZEPHMLTableRemovePhysicallyConfirmationEvent GetOnRemovePhysicallyConfirmation() const {
    return GetTable()->OnCanDeleteFiles;
  }
  void SetOnRemovePhysicallyConfirmation(TZEPHMLTableRemovePhysicallyConfirmationEvent Value) {
    GetTable()->OnCanDeleteFiles = Value;
  }
  TNotifyEvent GetOnSelectionChanged() const { return GetTable()->OnSelectionChanged; }
  void SetOnSelectionChanged(TNotifyEvent Value) { GetTable()->OnSelectionChanged = Value; }

  TZSEMusicLibraryStatistics GetStatistics() const;
  // "Count", "ContentInfo", "Duration", "Size".
  void PublishStatistics();
  // A bold group-header font a third taller when the skin set no title font.
  void EndLoading() override;
  void SetSchemaDefaults() override;
  void WantKey(Word Key, TShiftState Shift, bool& Wanted) override;
  // IZEPHPlaylistSettingsListener
  void SettingsChanged(Byte) override { PublishStatistics(); }

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;
};

// Searching a view: the table through its controller's search text, the tree by its own.
class TZSEMusicLibraryCustomQuickSearchService : public TZSEBindingProviderCustomService,
                                                 public IZSEBindingServiceSearchEdit,
                                                 public IZSEBindingServiceSearchHistory {
  ZCL_CLASS(TZSEMusicLibraryCustomQuickSearchService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceSearchEdit, IZSEBindingServiceSearchHistory)
 public:
  explicit TZSEMusicLibraryCustomQuickSearchService(TZSEMusicLibraryCustomControl* AControl)
      : TZSEBindingProviderCustomService(AControl), FControl(AControl) {}
  TZBLRecentList* GetHistory();
  String GetHint();
  // To the focused node's next (Down) or previous sibling; without focus to the first row.
  void NavigateTo(bool Down);
  void Leave();
  virtual void Apply(const String& Text) = 0;
  virtual String GetSearchText() = 0;

  // IZSEBindingServiceSearchEdit
  Integer GetSearchSetting() override { return 0; }
  String GetText() override { return GetSearchText(); }
  String GetPlaceholder() override { return GetHint(); }
  void Navigate(Byte Direction) override { NavigateTo(Direction != 0); }
  void Activate() override { Leave(); }
  void SetText(const String& Value) override { Apply(Value); }
  // IZSEBindingServiceSearchHistory: the history shared with the playlist's quick search.
  Integer GetHistoryCount() override;
  String GetHistoryItem(Integer Index) override;
  Integer IndexOfHistory(const String& Text) override;
  void AddToHistory(const String& Text) override;

 protected:
  TZSEMusicLibraryCustomControl* FControl;
};

void ControlsMusicLibraryInitialization();
void ControlsMusicLibraryFinalization();
