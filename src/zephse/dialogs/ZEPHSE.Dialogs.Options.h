#pragma once
// The options dialog: a non-modal window with a tree of pages at the left and the current page at
// the right. Pages are frames kept in a process-wide registry: program pages (forms derived from
// TZEPHOptionsDialogCustomFrameWindow) and frames supplied by extensions. The dialog speaks to its
// pages through numbered notifications; pages report changes through core message 8201.

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "vcl/VCL.Forward.h"
#include "zcl/base/ZCL.Base.Forward.h"
#include "zcl/ui/ZCL.UI.Forms.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Forward.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Sorting.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zeph/core/ZEPH.Core.Forward.h"
#include "zeph/core/ZEPH.Core.Interfaces.h"

// Notifications of the dialog to its pages.
constexpr Integer ZEPH_OPTIONS_NOTIFY_LOAD = 1;
constexpr Integer ZEPH_OPTIONS_NOTIFY_LOCALIZE = 2;
constexpr Integer ZEPH_OPTIONS_NOTIFY_SAVE = 3;
constexpr Integer ZEPH_OPTIONS_NOTIFY_BEFORE_SAVE = 4;
constexpr Integer ZEPH_OPTIONS_NOTIFY_RESET = 5;

// Core messages of the dialog.
constexpr Cardinal ZEPH_MSG_OPTIONS_FRAMES_CHANGED = 8200;
constexpr Cardinal ZEPH_MSG_OPTIONS_FRAME_MODIFIED = 8201;
constexpr Cardinal ZEPH_MSG_OPTIONS_APPLIED = 8194;

// What an open dialog offers its pages.
struct IZEPHOptionsDialog : virtual IInterface {
  RTL_INTERFACE(IZEPHOptionsDialog, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149580}")
  // Appended to the commands run with raised rights on Apply, one blank apart.
  virtual void AddElevatedCommand(const String& Text) = 0;
  // While locked, the dialog does not close.
  virtual void LockClosing(bool Lock) = 0;
  // While locked, modification reports are ignored.
  virtual void LockModified(bool Lock) = 0;
};

// A page as the registry sees it.
struct IZEPHOptionsDialogFrame : virtual IInterface {
  RTL_INTERFACE(IZEPHOptionsDialogFrame, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149581}")
  // E_FAIL while the page has no window.
  virtual HRESULT GetName(String& Name) = 0;
  // Creates the page's window inside Parent (freeing an earlier one); 0 when none could be made.
  virtual HWND CreateFrame(HWND Parent) = 0;
  virtual void DestroyFrame() = 0;
  virtual void Notification(Integer Code) = 0;
};

// What a foreign page offers for the keyboard: the dialog hands it the dialog characters and keys
// typed in its windows, and moves the focus through its controls. Each answers whether the page
// took it.
struct IZEPHOptionsFrameKeyboard : virtual IInterface {
  RTL_INTERFACE(IZEPHOptionsFrameKeyboard, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149583}")
  // Reserved: 0.
  virtual bool DialogChar(Integer CharCode, Integer Reserved) = 0;
  virtual bool DialogKey(Integer KeyCode, Integer Reserved) = 0;
  virtual bool SelectFirstControl() = 0;
  // False when the focus would leave the page. TabPressed: Tab moves it, not an arrow key.
  virtual bool SelectNextControl(bool Forward, bool TabPressed) = 0;
};

// A foreign page that can also be entered backwards, at its last control.
struct IZEPHOptionsFrameKeyboard2 : virtual IInterface {
  RTL_INTERFACE(IZEPHOptionsFrameKeyboard2, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149584}")
  virtual bool SelectLastControl() = 0;
};

// The options service of the core: what plugins may ask of the dialog.
struct IZEPHServiceOptionsDialog : virtual IInterface {
  RTL_INTERFACE(IZEPHServiceOptionsDialog, IInterface, "{4E72E362-B0B9-4F75-8272-3F9E86149582}")
  virtual HRESULT FrameModified() = 0;
  // Frame: a registered frame, or none for the last page shown.
  virtual HRESULT FrameShow(IInterface* Frame, bool ForceShow) = 0;
};

// The base of every program page.
class TZEPHOptionsDialogCustomFrameWindow : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHOptionsDialogCustomFrameWindow, TZCLLocalizableForm)
 public:
  explicit TZEPHOptionsDialogCustomFrameWindow(TComponent* AOwner);
  void BeforeDestruction() override;

  virtual void DoModified(bool ElevationRequired);
  virtual void EnsureConfigLoaded();
  virtual void ConfigLoad(TZCLIniFile* Ini, const String& Section);
  virtual void ConfigSave(TZCLIniFile* Ini, const String& Section);
  virtual void LoadSettings() {}
  virtual void ResetSettings() {}
  virtual void SaveSettings() {}
  // True: a hidden page postpones a reload until it is shown.
  virtual bool LoadOnDemand() const { return false; }
  virtual Integer GetFrameID() const = 0;

  void LockModified(bool Lock) { FModifiedLockCount += Lock ? 1 : -1; }
  // Notification 1.
  void Reload();
  void EnsureLoaded();
  void Reset();
  void Save();

  bool GetLoaded() const { return FLoaded; }
  bool GetConfigLoaded() const { return FConfigLoaded; }
  // The dialog that holds the page; null outside one.
  IZEPHOptionsDialog* GetOptionsDialog() const;

 protected:
  void DoShow() override;

 private:
  void Load();

  bool FLoaded = false;
  bool FConfigLoaded = false;
  Integer FModifiedLockCount = 0;
};

using TZEPHOptionsFrameClass = std::function<TZEPHOptionsDialogCustomFrameWindow*(TComponent* Owner)>;

// One registered page.
struct TZEPHOptionsDialogFrameInfo {
  IPtr<IZEPHOptionsDialogFrame> Frame;
  HWND Window = 0;
  Integer ID = 0;
  Byte ChildFlag = 0;
  bool IsExtension = false;
  // The window of a program page, else null.
  TZEPHOptionsDialogCustomFrameWindow* ProgramWindow() const;
};

// The registry of pages; the options service of the core.
class TZEPHOptionsDialogFrames : public TZCLUnknownObject,
                                 public IZEPHServiceOptionsDialog,
                                 public IZEPHServiceAttrExtendable {
  ZCL_CLASS(TZEPHOptionsDialogFrames, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZEPHServiceOptionsDialog, IZEPHServiceAttrExtendable)
 public:
  using TShowCallback = std::function<bool(Integer PageID, Integer TabIndex, bool Create)>;
  explicit TZEPHOptionsDialogFrames(TShowCallback AShow);
  ~TZEPHOptionsDialogFrames() override;

  // A program page: Make creates its window; ID is the page's fixed ID.
  template <class T>
  void RegisterFrameClass(Byte ChildFlag) {
    RegisterFrame([](TComponent* Owner) -> TZEPHOptionsDialogCustomFrameWindow* { return Create<T>(Owner); },
                  T::StaticFrameID(), ChildFlag);
  }
  void RegisterFrame(TZEPHOptionsFrameClass Make, Integer ID, Byte ChildFlag);
  // IZEPHServiceAttrExtendable: an extension page, IDs 256, 257, ... in registration order.
  // Objects without the frame interface are ignored.
  void RegisterExtension(IInterface* Object) override;
  void UnregisterExtension(IInterface* Object) override;
  void Clear();

  void NotifyAll(Integer Code);
  // The pages of these IDs that have a window, in the order given.
  void Notify(std::initializer_list<Integer> FrameIDs, Integer Code);
  void CreateFrameWindows(TWinControl* Container);
  void DestroyFrameWindows();
  // While the windows exist: WM_DPICHANGED with DPI in both halves to every frame window.
  void UpdateDpi(Integer DPI);
  bool GetWindowsCreated() const { return FWindowsCreated; }

  Integer GetCount() const { return static_cast<Integer>(FFrames.size()); }
  TZEPHOptionsDialogFrameInfo* GetInfo(Integer Index) const { return FFrames[Index].get(); }
  TZEPHOptionsDialogFrameInfo* FindByID(Integer ID) const;

  // IZEPHServiceOptionsDialog
  HRESULT FrameModified() override;
  HRESULT FrameShow(IInterface* Frame, bool ForceShow) override;

 private:
  void Add(std::unique_ptr<TZEPHOptionsDialogFrameInfo> Info);
  static void NotifyFrame(TZEPHOptionsDialogFrameInfo* Info, Integer Code);

  TShowCallback FShow;
  Integer FExtensionID = 255;
  std::vector<std::unique_ptr<TZEPHOptionsDialogFrameInfo>> FFrames;
  bool FWindowsCreated = false;
};

// The registry; raises "FOptionsFrames = nil" after finalization.
TZEPHOptionsDialogFrames* OptionsFrames();

// A page of the tree: its Data is the page's frame info.
class TZEPHOptionsMenuItem : public TZCLTreeListStringNode {
  ZCL_CLASS(TZEPHOptionsMenuItem, TZCLTreeListStringNode)
 public:
  using TZCLTreeListStringNode::TZCLTreeListStringNode;
  TZEPHOptionsDialogFrameInfo* GetInfo() const { return static_cast<TZEPHOptionsDialogFrameInfo*>(Data); }
};

// Top-level pages keep their registration order; the pages below one are ordered by caption
// (numbers by value, case ignored), equal captions keeping the order they were added in.
class TZEPHOptionsMenuSubClassSorter : public TZCLTreeListSorter {
  ZCL_CLASS(TZEPHOptionsMenuSubClassSorter, TZCLTreeListSorter)
 public:
  using TZCLTreeListSorter::TZCLTreeListSorter;
  bool IsSortingNeeded() override { return true; }
  bool IsSortedBy(Integer ValueIndex) override { return ValueIndex <= 0; }
  Integer Compare(TZCLTreeListNode* Left, TZCLTreeListNode* Right) override;
};

// The page tree's engine: its nodes are pages, kept in the sorter's order.
class TZEPHOptionsMenuSubClass : public TZCLTreeListSubClass {
  ZCL_CLASS(TZEPHOptionsMenuSubClass, TZCLTreeListSubClass)
 public:
  // The base made the root node before this class could name the node class: it is asked again.
  explicit TZEPHOptionsMenuSubClass(TComponent* AOwner) : TZCLTreeListSubClass(AOwner) { FNodeClass = nullptr; }

 protected:
  TClass DoGetNodeClass() override { return TZEPHOptionsMenuItem::StaticClass(); }
  TZCLTreeListSorter* CreateSorter() override { return new TZEPHOptionsMenuSubClassSorter(this); }
};

// The tree of pages: top-level captions in bold, a small square before every page without
// sub-pages (grey at the top level, orange below).
class TZEPHOptionsMenu : public TZCLTreeList, public IZCLLocalizationListener {
  ZCL_CLASS(TZEPHOptionsMenu, TZCLTreeList)
  RTL_INTERFACES(TZCLTreeList, IZCLLocalizationListener)
 public:
  using TZCLTreeList::TZCLTreeList;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // IZCLLocalizationListener: every page has its new name by now.
  void LanguageChanged() override { UpdateCaptions(); }
  TZEPHOptionsMenuSubClass* GetMenuSubClass() const { return static_cast<TZEPHOptionsMenuSubClass*>(GetSubClass()); }
  TZEPHOptionsMenuItem* AddItem(TZCLTreeListNode* Parent, const String& Caption, TZEPHOptionsDialogFrameInfo* Info);
  // Reads every caption again from the pages.
  void UpdateCaptions();
  bool IsTopLevel(TZCLTreeListNode* Node) const { return Node && Node->GetParent() == GetRootNode(); }
  // The square's colour for a node without children, after the application's colour schema.
  TColor SquareColor(TZCLTreeListNode* Node) const;
  // The node's row on screen; false when it is not shown.
  bool GetNodeScreenBounds(TZCLTreeListNode* Node, TRect& Bounds) const;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override;

 private:
  void GetCellStyle(TObject* Sender, TZCLTreeListNode* Node, TZCLTreeListColumn* Column, TFontStyles& Styles,
                    TAlignment& Align);
  void DrawCellValue(TObject* Sender, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool& Handled);
};

// The panel that holds the pages' windows. It keeps each at its full client size, and keys typed
// in a foreign page's windows go through it as through any windowed control of the dialog (menu
// keys, child keys, then the dialog keys and characters it does not want go to the form).
class TZEPHOptionsDialogFrameContainer : public TZCLPanel {
  ZCL_CLASS(TZEPHOptionsDialogFrameContainer, TZCLPanel)
 public:
  explicit TZEPHOptionsDialogFrameContainer(TComponent* AOwner);
  void BeforeDestruction() override;
  // Sizes every child window to the client area.
  void FitChildWindows();

 protected:
  void Resize() override;

 private:
  static LRESULT KeyHook(int Code, WPARAM WParam, LPARAM LParam);
};

// The dialog's keyboard: for a foreign page that offers IZEPHOptionsFrameKeyboard, the dialog
// characters and keys typed in it go to the page, and Tab and the arrow keys move into, through
// and out of it, the container counting as one stop of the form's tab order. Program pages keep
// the ordinary tab order.
class TZEPHOptionsCustomForm : public TZCLLocalizableForm {
  ZCL_CLASS(TZEPHOptionsCustomForm, TZCLLocalizableForm)
  VCL_MESSAGES()
 public:
  using TZCLLocalizableForm::TZCLLocalizableForm;
  // The focused page, or null.
  virtual TZEPHOptionsMenuItem* GetActiveItem() const { return nullptr; }
  virtual TZEPHOptionsDialogFrameContainer* GetContainer() const { return nullptr; }

 protected:
  void CMDialogChar(TMessage& Message);
  void CMDialogKey(TMessage& Message);

 private:
  enum TKeyRoute { krOrdinary, krLeftToControl, krHandled };
  TKeyRoute RouteDialogKey(Word Key);
  // The active page's keyboard, when it offers one.
  IPtr<IZEPHOptionsFrameKeyboard> ActiveKeyboard() const;
  bool FocusInContainer() const;
  // Moves the focus from Current (the container when the focus is inside it) to the next stop of
  // the form; true when a stop took it.
  bool SelectNextStop(TWinControl* Current, bool Forward, bool Tab, IZEPHOptionsFrameKeyboard* Keyboard);
};

class TZEPHOptionsForm : public TZEPHOptionsCustomForm, public IZEPHOptionsDialog, public IZEPHMessageHook {
  ZCL_CLASS(TZEPHOptionsForm, TZEPHOptionsCustomForm)
  RTL_INTERFACES(TZEPHOptionsCustomForm, IZEPHOptionsDialog, IZEPHMessageHook)
  VCL_MESSAGES()
 public:
  explicit TZEPHOptionsForm(TComponent* AOwner);
  void AfterConstruction() override;
  void BeforeDestruction() override;
  String GetLocalizedSection() override { return u"Options"; }
  String GetConfigSection() override { return u"Options"; }
  void LocalizeForm() override;

  // Focuses the page (the first top-level page when absent), shows and activates the dialog.
  void ShowPage(Integer PageID, Integer TabIndex);
  void RebuildTree();
  // False when a step failed; Apply then stays enabled.
  bool Apply();
  // On a screen at most 800 pixels high the page caption goes and the tree moves up into its
  // place; the form gets that much lower. Applied once.
  void FitScreen(Integer ScreenHeight);
  // Grows the form until the container holds the largest program page whole.
  void FitPages();

  // IZEPHOptionsDialog
  void AddElevatedCommand(const String& Text) override;
  void LockClosing(bool Lock) override { FApplyingCount += Lock ? 1 : -1; }
  void LockModified(bool Lock) override { FModifiedLockCount += Lock ? 1 : -1; }
  // IZEPHMessageHook
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

  TZEPHOptionsMenuItem* GetActiveItem() const override;
  TZEPHOptionsDialogFrameContainer* GetContainer() const override { return Container; }
  TZEPHOptionsMenu* GetMenu() const { return Menu; }
  TZCLLabel* GetProfileLabel() const { return lbProfile; }
  TPopupMenu* GetResetMenu() const { return pmResetOptions; }
  TMenuItem* GetResetPageItem() const { return miResetPage; }
  TMenuItem* GetResetSettingsItem() const { return miResetSettings; }
  TMenuItem* GetResetProfileItem() const { return miResetProfile; }
  TZCLButton* GetApplyButton() const { return btnApply; }
  TZCLButton* GetOkButton() const { return btnOk; }
  TZCLButton* GetCancelButton() const { return btnCancel; }
  TZCLButton* GetAboutButton() const { return btnAbout; }
  TZCLButton* GetResetButton() const { return btnReset; }
  TZEPHBackground* GetBackground() const { return Background; }
  // The frame info of the focused page, or null.
  TZEPHOptionsDialogFrameInfo* GetActiveInfo() const;
  // True while Apply and OK carry the elevation mark.
  bool GetElevationMark() const { return FElevationMark; }

 protected:
  void DoClose(TCloseAction& Action) override;
  bool CloseQuery() override;

 private:
  void FocusedNodeChanged(TObject* Sender);
  void ApplyClick(TObject* Sender);
  void OkClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void AboutClick(TObject* Sender);
  void ResetPageClick(TObject* Sender);
  void ResetSettingsClick(TObject* Sender);
  void ResetProfileClick(TObject* Sender);
  // Yes to the dialog section's question Key (English Default without a language file).
  bool Confirm(const String& Key, const String& Default);
  void SetModifiedState(bool Enabled, bool Elevated);
  // The page caption, read again once the tree has the pages' names of a new language.
  void WMUpdatePageCaption(TMessage& Message);
  void UpdatePageCaption();
  // The tree takes the colour of the panel's menu area around it.
  void BackgroundResourceChanged(TObject* Sender);

  TZEPHBackground* Background;
  TZCLLabel* lbProfile;
  TZEPHOptionsMenu* Menu;
  TZEPHOptionsDialogFrameContainer* Container;
  TZCLButton *btnApply, *btnCancel, *btnOk, *btnAbout, *btnReset;
  TPopupMenu* pmResetOptions;
  TMenuItem *miResetPage, *miResetSettings, *miResetProfile;
  bool FScreenFitted = false;
  String FElevatedCommands;
  Integer FApplyingCount = 0;
  Integer FModifiedLockCount = 0;
  bool FElevationMark = false;
};

// The editor's dialog: the editor keeps no settings to reset apart from its profile.
class TZEPHSEOptionsDialog : public TZEPHOptionsForm {
  ZCL_CLASS(TZEPHSEOptionsDialog, TZEPHOptionsForm)
 public:
  using TZEPHOptionsForm::TZEPHOptionsForm;
  void AfterConstruction() override;
};

using TZEPHOptionsDialogMaker = std::function<TZEPHOptionsForm*(TComponent* Owner)>;
// The dialog the show function creates; the editor sets its own while it initializes.
void SetOptionsDialogClass(TZEPHOptionsDialogMaker Maker);
// What the About button does; without one the button is disabled.
void SetOptionsAboutAction(std::function<void(TObject* Sender)> Action);
// The open dialog, or null.
TZEPHOptionsForm* OptionsDialog();
// The page shown last (-1 before any dialog was opened).
Integer OptionsActivePage();
// Opens the dialog when Create is set and none is open, then shows the page (PageID < 0: the page
// shown last). True when a dialog is open.
bool ShowOptionsDialog(Integer PageID, Integer TabIndex, bool Create);

// Runs the commands that need raised rights; false when they could not be applied (here always,
// as no helper exists).
using TZEPHElevatedRunner = std::function<bool(const String& Commands)>;
TZEPHElevatedRunner SetOptionsElevatedRunner(TZEPHElevatedRunner Runner);

// Restarts the program with its settings reset (Profile: with its profile folder removed); the
// core's restart unless replaced. Returns the one it replaces.
using TZEPHOptionsRestarter = std::function<void(bool Profile)>;
TZEPHOptionsRestarter SetOptionsRestarter(TZEPHOptionsRestarter Restarter);

namespace detail {
void OptionsInit();
void OptionsFin();
}  // namespace detail
