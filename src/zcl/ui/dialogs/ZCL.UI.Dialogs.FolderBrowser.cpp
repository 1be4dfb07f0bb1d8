/*
 * Lets the user choose folders in a shell tree, by focus, by check boxes or by typing a path, and
 * remembers the last choice and the window placement. The Execute variants end in one that creates
 * the dialog, preselects folders, runs it and collects the result as a list of paths with a
 * recursive flag each. Placement and recent folders live in two module-wide objects in memory;
 * ConfigLoad and ConfigSave copy them from and to the program's settings. Tree and path edit
 * update each other under the FSyncing guard.
 */
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"

#include "os/OS.Input.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/ui/controls/ZCL.UI.CheckBoxes.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ShellTreeView.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/controls/ZCL.UI.Panels.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"

namespace {

constexpr const char16_t* DialogSection = u"Dialog";

// Both objects are made on first use by the accessors below and freed in FinalizeFolderBrowser, so
// code here goes through the accessors.
TZCLIniFile* GSettings = nullptr;
TZCLStringList* GRecentFolders = nullptr;  // "key=folder" lines

TZCLIniFile* SettingsFile() {
  if (!GSettings) GSettings = TZCLIniFile::CreateInMemory();
  return GSettings;
}

TZCLStringList* RecentFolders() {
  if (!GRecentFolders) GRecentFolders = new TZCLStringList();
  return GRecentFolders;
}

// Trimmed, with one pair of enclosing quotes taken off.
String Unquote(const String& Text) {
  // A quoted path with blanks around it, as in  "C:\My Files" , becomes C:\My Files. The size test
  // keeps a lone quote from counting as both the opening and the closing one.
  String result = Trim(Text);
  if (result.size() >= 2 && result.front() == u'"' && result.back() == u'"')
    result = Trim(StringView(result).substr(1, result.size() - 2));
  return result;
}

// Walks the tree depth first and adds each checked node that has a path. With C:\A opened and
// checked and its sub-folder C:\A\B checked but never opened, it adds C:\A as not recursive and
// C:\A\B as recursive.
void CollectChecked(TZCLShellTreeView* TreeView, TZCLTreeListNode* Parent, TZCLShellTreePaths* Paths) {
  TZCLTreeListNodeList* children = Parent->GetChildrenList();
  if (!children) return;
  for (TZCLTreeListNode* node : *children) {
    if (node->GetChecked()) {
      const String path = TreeView->GetPath(node);
      // A folder whose sub-folders were never opened is taken with its whole subtree.
      const bool loaded = node->GetChildrenList() && node->GetChildrenList()->GetCount() > 0;
      if (!path.empty()) Paths->Add(path, !loaded);
    }
    // Goes down from unchecked nodes too, since a checked folder may sit below an unchecked one.
    CollectChecked(TreeView, node, Paths);
  }
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------------

void TZCLShellTreePaths::ApplyToTree(TZCLShellTreeView* TreeView) {
  // Selecting a path makes its node the focused one, which is then checked; a path that leaves no
  // focused node is skipped. The focus ends up wherever the last path put it.
  if (!TreeView) return;
  TZCLShellTreeViewSubClass* tree = TreeView->GetShellSubClass();
  TZCLShellTreeViewOptionsBehavior* behavior = TreeView->GetOptionsBehavior();
  tree->BeginUpdate();
  try {
    for (Integer i = 0; i < GetCount(); ++i) {
      TreeView->SetSelectedPath(GetPath(i));
      TZCLTreeListNode* node = TreeView->GetFocusedNode();
      if (!node) continue;
      // A non-recursive entry must check its own node alone, so automatic checking of children is
      // off for the moment. Expanding the node loads its sub-folders, and that is how
      // CollectChecked later recognises the entry as not recursive.
      if (!GetRecursive(i) && behavior->GetAutoCheckChildren()) {
        behavior->SetAutoCheckChildren(false);
        try {
          node->SetExpanded(true);
          node->SetChecked(true);
        } catch (...) {
          // The setting belongs to the tree and outlives this call, so it is put back on failure
          // as well.
          behavior->SetAutoCheckChildren(true);
          throw;
        }
        behavior->SetAutoCheckChildren(true);
      } else {
        node->SetChecked(true);
      }
    }
  } catch (...) {
    // Balances BeginUpdate on the failure path; otherwise the tree would stay in its update state.
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();
}

void TZCLShellTreePaths::LoadFromTree(TZCLShellTreeView* TreeView) {
  Clear();
  if (!TreeView) return;
  CollectChecked(TreeView, TreeView->GetRootNode(), this);
  // With nothing checked, as in a tree without check boxes, the focused folder is the choice and
  // is taken with its subtree.
  if (GetCount() == 0)
    if (TZCLTreeListNode* focused = TreeView->GetFocusedNode()) {
      const String path = TreeView->GetPath(focused);
      if (!path.empty()) Add(path, true);
    }
}

// ---- dialog -----------------------------------------------------------------------------------

TZCLFolderBrowserDialog::TZCLFolderBrowserDialog(TComponent* AOwner) : TZCLForm(AOwner) { FOpen = true; }

// Lowers the flag that the constructor raised; TZCLFolderBrowser::Execute refuses to start while a
// dialog is open.
TZCLFolderBrowserDialog::~TZCLFolderBrowserDialog() { FOpen = false; }

void TZCLFolderBrowserDialog::BeforeDestruction() {
  // The tree drops its nodes while it goes: the buttons may already be gone by then.
  if (FTreeView) FTreeView->GetShellSubClass()->OnFocusedNodeChanged = nullptr;
  inherited::BeforeDestruction();
}

TZCLFolderBrowserDialog* TZCLFolderBrowserDialog::CreateFor(HWND OwnerWindow, TZCLFolderBrowserOptions Options) {
  // The holder frees the dialog if a step below throws; Release at the end passes ownership to the
  // caller.
  TObjectHolder<TZCLFolderBrowserDialog> dialog(CreateDialog<TZCLFolderBrowserDialog>(OwnerWindow));
  // Has to be set before CreateControls, which decides by the options what to create.
  dialog->FOptions = Options;
  dialog->SetDoubleBuffered(true);
  const Integer dpi = dialog->GetCurrentPPI();
  dialog->SetBounds(dialog->GetLeft(), dialog->GetTop(), ScaleByDPI(360, dpi), ScaleByDPI(450, dpi));
  dialog->GetConstraints()->SetMinWidth(ScaleByDPI(360, dpi));
  dialog->GetConstraints()->SetMinHeight(ScaleByDPI(450, dpi));
  dialog->SetCaption(TZCLDialogsStrs::BrowseFolderCaption);
  dialog->SetBorderIcons({biSystemMenu});
  dialog->SetPosition(poOwnerFormCenter);
  dialog->SetKeyPreview(true);
  dialog->CreateControls();
  // Comes after the default bounds and position, so that a remembered placement replaces them.
  dialog->LoadPosition(SettingsFile());
  dialog->UpdateButtons();
  return dialog.Release();
}

TZCLButton* TZCLFolderBrowserDialog::AddButton(const String& Caption, TAlign Align) {
  const Integer dpi = GetCurrentPPI();
  auto* button = Create<TZCLButton>(static_cast<TComponent*>(this));
  button->SetParent(FButtonBar);
  button->SetCaption(Caption);
  button->SetAlignWithMargins(true);
  // Margins are 96-DPI sizes that the control scales.
  button->GetMargins()->SetLeft(Align == alLeft ? 0 : 3);
  button->GetMargins()->SetRight(0);
  button->SetWidth(ScaleByDPI(90, dpi));
  button->SetAlign(Align);
  return button;
}

void TZCLFolderBrowserDialog::CreateControls() {
  const Integer dpi = GetCurrentPPI();
  if (FOptions.Contains(fboRecursiveCheckBox)) {
    FCheckBox = Create<TZCLCheckBox>(static_cast<TComponent*>(this));
    FCheckBox->SetParent(this);
    FCheckBox->SetCaption(TZCLDialogsStrs::IncludeSubFoldersCaption);
    FCheckBox->SetAlignWithMargins(true);
    FCheckBox->SetAlign(alTop);
    FCheckBox->OnClick = TNotifyEvent(this, &TZCLFolderBrowserDialog::CheckBoxClick);
  }

  FTreeView = Create<TZCLShellTreeView>(static_cast<TComponent*>(this));
  FTreeView->SetParent(this);
  FTreeView->SetAlignWithMargins(true);
  FTreeView->SetAlign(alClient);
  FTreeView->GetOptionsBehavior()->SetAllowLibraryPaths(FOptions.Contains(fboAllowLibraryPaths));
  FTreeView->GetOptionsView()->SetCheckBoxes(FOptions.Contains(fboCheckBoxes));
  FTreeView->GetShellSubClass()->OnFocusedNodeChanged =
      TNotifyEvent(this, &TZCLFolderBrowserDialog::TreeFocusedNodeChanged);
  SetActiveControl(FTreeView);

  FButtonBar = Create<TZCLPanel>(static_cast<TComponent*>(this));
  FButtonBar->SetParent(this);
  FButtonBar->SetAlign(alBottom);
  // Room for a 23 high button with a margin of 3 above and below: 29 at 96 DPI, 58 at 192 DPI. The
  // parts are scaled one by one, as the margins are.
  FButtonBar->SetHeight(ScaleByDPI(23, dpi) + 2 * ScaleByDPI(3, dpi));
  FButtonNewFolder = AddButton(TZCLDialogsStrs::NewFolderCaption, alLeft);
  FButtonNewFolder->SetEnabled(false);
  // Creating folders is offered just in the plain mode, without the sub-folder box and without
  // check boxes in the tree.
  FButtonNewFolder->SetVisible(!FOptions.Contains(fboRecursiveCheckBox) && !FOptions.Contains(fboCheckBoxes));
  FButtonNewFolder->OnClick = TNotifyEvent(this, &TZCLFolderBrowserDialog::NewFolderClick);
  // Right-aligned controls line up from the right edge in creation order: OK ends up rightmost.
  FButtonOK = AddButton(TZCLDialogsStrs::ButtonCaptions[dbOK], alRight);
  FButtonOK->SetModalResult(mrOk);
  FButtonCancel = AddButton(TZCLDialogsStrs::ButtonCaptions[dbCancel], alRight);
  FButtonCancel->SetModalResult(mrCancel);

  // Comes last because the edit takes its place from FButtonBar.
  CreatePathEdit();
}

void TZCLFolderBrowserDialog::CreatePathEdit() {
  if (!FOptions.Contains(fboPathEdit)) return;
  FPathEdit = Create<TZCLEdit>(static_cast<TComponent*>(this));
  FPathEdit->SetParent(this);
  FPathEdit->SetAlignWithMargins(true);
  FPathEdit->SetAlign(alBottom);
  // Above the button bar: aligned after it.
  FPathEdit->SetTop(FButtonBar->GetTop() - FPathEdit->GetHeight());
  FPathEdit->OnChange = TNotifyEvent(this, &TZCLFolderBrowserDialog::PathEditChange);
}

// Shrinks the area in which aligned controls are laid out, which leaves a border of 7 at 96 DPI
// inside the window.
void TZCLFolderBrowserDialog::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  const Integer inset = ScaleByDPI(7, GetCurrentPPI());
  Rect = TRect(Rect.Left + inset, Rect.Top + inset, Rect.Right - inset, Rect.Bottom - inset);
}

// Setting the modal result ends ShowModal in Run, which treats mrOk as confirmed and everything
// else as cancelled. Other keys go on to the base class.
bool TZCLFolderBrowserDialog::DialogKey(TMessage& Message) {
  if (Message.WParam == VK_RETURN) {
    SetModalResult(mrOk);
    return true;
  }
  if (Message.WParam == VK_ESCAPE) {
    SetModalResult(mrCancel);
    return true;
  }
  return inherited::DialogKey(Message);
}

const TMessageTable& TZCLFolderBrowserDialog::MessageTable() {
  // Chained to the ancestor's table, so messages without an entry here are still looked up there.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_SHOWINGCHANGED, &TZCLFolderBrowserDialog::CMShowingChanged)});
  return table;
}

void TZCLFolderBrowserDialog::CMShowingChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // The message comes on hiding too; the values noted at showing must survive that, because Run
  // compares them after ShowModal.
  if (!GetShowing()) return;
  // A placement loaded from the settings is kept; only the designed one counts as untouched.
  FPlacementRemembered = GetPosition() != poDesigned;
  FShownBounds = GetBoundsRect();
}

void TZCLFolderBrowserDialog::CheckBoxClick(TObject*) {
  FTreeView->GetOptionsBehavior()->SetAutoCheckChildren(FCheckBox->GetChecked());
}

void TZCLFolderBrowserDialog::TreeFocusedNodeChanged(TObject*) {
  // Setting the edit's text below raises PathEditChange, which would take the focus off the node
  // just chosen. The guard makes that nested call return at once.
  if (FSyncing) return;
  FSyncing = true;
  try {
    FButtonNewFolder->SetEnabled(FTreeView->GetFocusedNode() != nullptr);
    if (FPathEdit) FPathEdit->SetText(FTreeView->GetSelectedPath());
    UpdateButtons();
  } catch (...) {
    // A guard left set would make both handlers ignore later changes.
    FSyncing = false;
    throw;
  }
  FSyncing = false;
}

void TZCLFolderBrowserDialog::PathEditChange(TObject*) {
  if (FSyncing) return;
  FSyncing = true;
  try {
    // Typed text replaces the tree's choice: without a focused node LoadFromTree finds nothing
    // unless nodes are checked, and CollectPaths turns to the edit. FSyncing keeps the tree's
    // handler from overwriting the text being typed.
    FTreeView->SetFocusedNode(nullptr);
    UpdateButtons();
  } catch (...) {
    FSyncing = false;
    throw;
  }
  FSyncing = false;
}

void TZCLFolderBrowserDialog::NewFolderClick(TObject*) { FTreeView->CreateFolder(TZCLDialogsStrs::NewFolderCaption); }

void TZCLFolderBrowserDialog::UpdateButtons() {
  // The tree is created before the buttons, so a call during CreateControls may find no OK button
  // yet.
  if (!FButtonOK) return;
  // With check boxes OK stays enabled, since checking a node does not run this method; otherwise a
  // selected folder or some typed text is needed.
  FButtonOK->SetEnabled(FTreeView->GetOptionsView()->GetCheckBoxes() || !FTreeView->GetSelectedPath().empty() ||
                        (FPathEdit && !FPathEdit->GetText().empty()));
}

bool TZCLFolderBrowserDialog::Run() {
  const TModalResult result = ShowModal();
  // Bounds equal to those at showing mean the user left the window alone. If the position was not
  // poDesigned then, the section is dropped instead of storing a placement nobody chose.
  if (FPlacementRemembered && GetBoundsRect() == FShownBounds)
    SettingsFile()->DeleteSection(DialogSection);
  else
    SavePosition(SettingsFile());
  return result == mrOk;
}

// The tree goes first and the typed path is used when it yields nothing. A typed path takes its
// recursive flag from the check box, and without that box Recursive comes back as false.
void TZCLFolderBrowserDialog::CollectPaths(TZCLShellTreePaths* Paths, bool& Recursive) {
  Paths->LoadFromTree(FTreeView);
  const bool checked = FCheckBox && FCheckBox->GetChecked();
  if (FPathEdit && Paths->GetCount() == 0) {
    const String typed = Unquote(FPathEdit->GetText());
    if (!typed.empty() && !Paths->Overlaps(typed)) Paths->Add(typed, checked);
  }
  Recursive = checked;
}

// ---- class operations -------------------------------------------------------------------------

bool TZCLFolderBrowser::Execute(const String& Path, TZCLShellTreePaths* Paths, bool& Recursive,
                                TZCLFolderBrowserOptions Options, HWND OwnerWindow, const String& Caption) {
  if (TZCLFolderBrowserDialog::IsOpen() || !Paths) return false;
  TObjectHolder<TZCLFolderBrowserDialog> dialog(TZCLFolderBrowserDialog::CreateFor(OwnerWindow, Options));
  bool result = false;
  if (TZCLCheckBox* box = dialog->GetCheckBox()) {
    box->SetChecked(Recursive);
    // Set directly as well, so that the tree does not depend on SetChecked raising the box's click
    // event.
    dialog->GetTreeView()->GetOptionsBehavior()->SetAutoCheckChildren(Recursive);
  }
  dialog->GetTreeView()->SetSelectedPath(Path);
  if (!Caption.empty()) dialog->SetCaption(Caption);
  // Earlier paths are restored only without a start folder, because ApplyToTree moves the
  // selection and would lose Path.
  if (Path.empty()) Paths->ApplyToTree(dialog->GetTreeView());
  if (dialog->Run()) {
    dialog->CollectPaths(Paths, Recursive);
    // OK without a resulting path counts as cancelled, so a caller that gets True can read path 0.
    // On a cancel, Paths and Recursive keep what the caller passed in.
    result = Paths->GetCount() > 0;
  }
  return result;
}

bool TZCLFolderBrowser::ExecuteWithMRU(const String& Path, const String& Key, TZCLShellTreePaths* Paths,
                                       bool& Recursive, TZCLFolderBrowserOptions Options, HWND OwnerWindow,
                                       const String& Caption) {
  // A given Path wins over the remembered folder: an empty Path with the key "Export" starts at
  // the folder last stored under "Export", while "C:\Data" with the same key starts at C:\Data.
  const String start = Key.empty() || !Path.empty() ? Path : RememberedFolder(Key);
  if (!Execute(start, Paths, Recursive, Options, OwnerWindow, Caption)) return false;
  if (!Key.empty() && Paths->GetCount() > 0 && !Paths->GetPath(0).empty())
    RecentFolders()->SetValues(Key, Paths->GetPath(0));
  return true;
}

bool TZCLFolderBrowser::ExecuteSingle(String& Path, const String& Key, HWND OwnerWindow, const String& Caption) {
  TZCLShellTreePaths paths;
  bool recursive = false;
  if (!ExecuteWithMRU(Path, Key, &paths, recursive, {fboPathEdit}, OwnerWindow, Caption)) return false;
  // Reached after a confirmed dialog with at least one path; on a cancel the caller's Path is left
  // as it was.
  Path = paths.GetPath(0);
  return true;
}

bool TZCLFolderBrowser::Execute(String& Path, HWND OwnerWindow, const String& Caption) {
  // The empty key means that no remembered folder is looked up and none is stored.
  return ExecuteSingle(Path, String(), OwnerWindow, Caption);
}

void TZCLFolderBrowser::ConfigLoad(TZCLIniFile* Ini, const String& Section) {
  if (!Ini) return;
  // Takes two sections: for "Browser", the recent folders come from "Browser.MRU" and the
  // placement from "Browser" itself. ConfigSave writes the same pair, so both must be called with
  // the same section name.
  RecentFolders()->SetText(Ini->ReadSection(Section + u".MRU"));
  SettingsFile()->WriteSection(DialogSection, Ini->ReadSection(Section));
}

void TZCLFolderBrowser::ConfigSave(TZCLIniFile* Ini, const String& Section) {
  if (!Ini) return;
  Ini->WriteSection(Section + u".MRU", RecentFolders()->GetText());
  Ini->WriteSection(Section, SettingsFile()->ReadSection(DialogSection));
}

// Hands out the module's own object, which FinalizeFolderBrowser frees; callers must not free or
// keep it beyond that.
TZCLIniFile* TZCLFolderBrowser::Settings() { return SettingsFile(); }

String TZCLFolderBrowser::RememberedFolder(const String& Key) {
  return Key.empty() ? String() : RecentFolders()->GetValues(Key);
}

void InitializeFolderBrowser() { SettingsFile(); }

void FinalizeFolderBrowser() {
  Free(GSettings);
  // Cleared so that a later SettingsFile call creates a new object instead of returning the freed
  // one; the same holds for the recent folders.
  GSettings = nullptr;
  Free(GRecentFolders);
  GRecentFolders = nullptr;
}
