/*
 * Shows the shell's folders as a tree whose levels are read when the tree asks for them.
 * DoGetNodeChildren fills a node, and a folder node owns its TZCLShellFolder through Data until
 * NodeRemoving frees it. In the other direction SetSelectedPath turns a path into ID components,
 * and FindNode follows them down to a node. F5, drive changes, some view options and some menu
 * commands end in ReloadData, which empties the tree and selects the remembered path again.
 * FLoadCount ties these together: while it is above zero, a reload does nothing.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.ShellTreeView.h"

#include <memory>

#include "os/OS.Environment.h"
#include "os/OS.Files.h"
#include "os/OS.Shell.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.Utils.FileSystem.Watcher.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Shell.h"
#include "zcl/graphics/ZCL.Graphics.Images.h"
#include "zcl/ui/ZCL.UI.Application.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Locks.h"

namespace {

constexpr const char16_t* ShellLogTag = u"Shell";

// "/" stays as it is: it is the root, not a trailing delimiter.
String StripDelimiter(const String& Path) {
  // Takes off one slash: "/usr/" becomes "/usr", while "/usr//" still keeps one.
  if (Path.size() > 1 && Path.back() == u'/') return Path.substr(0, Path.size() - 1);
  return Path;
}

// Splits the folder's absolute ID list into strings, so that folders can be compared by value
// across nodes and reloads. A null folder gives an empty list, and so does an ID list without
// components; a caller that must tell the two apart tests the folder first.
std::vector<String> AbsoluteComponents(const TZCLShellFolder* Folder) {
  std::vector<String> result;
  if (Folder) {
    PCItemIDList id = Folder->GetAbsoluteID();
    TPIDLHelper::PIDLToComponents(id, TPIDLHelper::GetPIDLSize(id), result);
  }
  return result;
}

// Enough to compare one level when the parent is already known to match. A node without a folder
// gives an empty string.
String LastComponent(TZCLTreeListNode* Node) {
  const std::vector<String> parts = AbsoluteComponents(TZCLShellTreeViewSubClass::GetFolder(Node));
  return parts.empty() ? String() : parts.back();
}

// The path, or else its deepest existing ancestor; empty for a path that is not absolute.
String DeepestExistingFolder(String Path) {
  if (Path.empty() || Path[0] != u'/') return String();
  // Goes up one level per pass. With "/a" as the deepest existing folder, "/a/b/c" becomes "/a/b",
  // then "/a", and the loop stops. "/" is not tested, so the loop ends there at the latest.
  while (Path.size() > 1 && !zcDirectoryExists(Path)) {
    Path = StripDelimiter(Path);
    const size_t slash = Path.rfind(u'/');
    // For "/a" the last slash is at 0, and cutting there would give an empty string, which means
    // "not absolute" to the caller. The root is put in instead.
    Path = slash == 0 ? String(u"/") : Path.substr(0, slash);
  }
  return Path;
}

}  // namespace

// ---- image list -------------------------------------------------------------------------------

TZCLShellImageList::TZCLShellImageList(TComponent* AOwner) : TZCLImageList(AOwner) {
  SetSize(16);
  try {
    TResourceStream stream(u"ZCLFOLDER16", u"ICON");
    TObjectHolder<TZCLImage> image(TZCLImage::CreateFromStream(stream));
    TObjectHolder<TBitmap> bitmap(image->ToBitmap(afDefined));
    FFolderIndex = AddBitmap(bitmap.Get());
  } catch (const Exception&) {
    FFolderIndex = -1;  // the folders go without an icon
  }
}

// The folder is not looked at: folders share one icon, or have index -1 when it could not be
// loaded.
Integer TZCLShellImageList::GetImageIndex(const TZCLShellFolder*) const { return FFolderIndex; }

// ---- options ----------------------------------------------------------------------------------

void TZCLShellTreeViewCustomOptions::BeginUpdate() {
  inherited::BeginUpdate();
  FWrapped->BeginUpdate();
}

void TZCLShellTreeViewCustomOptions::EndUpdate() {
  // The reverse order of BeginUpdate: the wrapped options are released while this object is still
  // locked, so the two locks stay properly nested.
  FWrapped->EndUpdate();
  inherited::EndUpdate();
}

void TZCLShellTreeViewCustomOptions::DoAssign(TPersistent* Source) {
  // A source of this family hands over its wrapped options too; another kind of source is left to
  // the inherited method.
  if (auto* source = dynamic_cast<TZCLShellTreeViewCustomOptions*>(Source))
    FWrapped->Assign(source->FWrapped);
  else
    inherited::DoAssign(Source);
}

void TZCLShellTreeViewCustomOptions::DoChanged(TZCLPersistentChanges Changes) {
  // The wrapped options hear of each change that arrives here, but the costly reload follows only
  // when the KindReload bit is set and there is an owner.
  FWrapped->Changed(Changes);
  if ((Changes & KindReload) && FOwner) FOwner->ReloadData();
}

void TZCLShellTreeViewOptionsBehavior::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* s = dynamic_cast<TZCLShellTreeViewOptionsBehavior*>(Source)) {
    // These fields are copied without a change notice. GetPath and ProcessContextPopup read them
    // anew on each call, so nothing has to be rebuilt.
    FAllowLibraryPaths = s->FAllowLibraryPaths;
    SetAutoCheckParents(s->GetAutoCheckParents());
    SetAutoCheckChildren(s->GetAutoCheckChildren());
    FSystemMenu = s->FSystemMenu;
  }
}

// VCL streaming leaves out a property that equals its declared default. Each Default therefore has
// to agree with the value a new object starts with, or a stored form loads differently from how it
// was saved.
void TZCLShellTreeViewOptionsBehavior::DeclareProperties(TClassDeclaration<TZCLShellTreeViewOptionsBehavior>& D) {
  using C = TZCLShellTreeViewOptionsBehavior;
  D.Property(u"AllowLibraryPaths", &C::GetAllowLibraryPaths, &C::SetAllowLibraryPaths).Default(false);
  D.Property(u"AutoCheckChildren", &C::GetAutoCheckChildren, &C::SetAutoCheckChildren).Default(false);
  D.Property(u"AutoCheckParents", &C::GetAutoCheckParents, &C::SetAutoCheckParents).Default(false);
  D.Property(u"SystemMenu", &C::GetSystemMenu, &C::SetSystemMenu).Default(false);
}

TZCLShellTreeViewOptionsView::TZCLShellTreeViewOptionsView(TZCLShellTreeViewSubClass* AOwner,
                                                           TZCLTreeListCustomOptions* AWrapped)
    : TZCLShellTreeViewCustomOptions(AOwner, AWrapped) {
  // The tree is shown as a plain list of captions: the column headers are hidden and the set of
  // grid lines is empty.
  Options()->GetColumns()->SetVisible(false);
  Options()->GetNodes()->SetGridLines({});
}

void TZCLShellTreeViewOptionsView::SetShowFavorites(bool Value) { SetBooleanField(FShowFavorites, Value, KindReload); }

// The early return spares a reload when nothing changes. KindReload is the bit that DoChanged
// answers with ReloadData.
void TZCLShellTreeViewOptionsView::SetShowHidden(TZCLBoolean Value) {
  if (FShowHidden == Value) return;
  FShowHidden = Value;
  Changed(KindReload);
}

bool TZCLShellTreeViewOptionsView::ShowHiddenResolved() const {
  // Default follows the shell's own setting, asked for afresh at each call; True and False
  // override it.
  return FShowHidden == TZCLBoolean::Default ? ShellShowHiddenFiles() : FShowHidden == TZCLBoolean::True;
}

void TZCLShellTreeViewOptionsView::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* s = dynamic_cast<TZCLShellTreeViewOptionsView*>(Source)) {
    // Copied through the setters, so that a value that differs starts a reload and an equal one
    // does not.
    SetShowHidden(s->FShowHidden);
    SetShowFavorites(s->FShowFavorites);
  }
}

void TZCLShellTreeViewOptionsView::DeclareProperties(TClassDeclaration<TZCLShellTreeViewOptionsView>& D) {
  using C = TZCLShellTreeViewOptionsView;
  D.Property(u"Borders", &C::GetBorders, &C::SetBorders).Default(TZCLBorders{mLeft, mTop, mRight, mBottom});
  D.Property(u"CheckBoxes", &C::GetCheckBoxes, &C::SetCheckBoxes).Default(false);
  D.Property(u"ShowFavorites", &C::GetShowFavorites, &C::SetShowFavorites).Default(false);
  D.Property(u"ShowHidden", &C::GetShowHidden, &C::SetShowHidden).Default(TZCLBoolean::Default);
}

// ---- sub-class --------------------------------------------------------------------------------

TZCLShellTreeViewSubClass::TZCLShellTreeViewSubClass(TComponent* AOwner) : TZCLTreeListSubClass(AOwner) {}

// BeforeDestruction runs ahead of the destructor, so the drive callback is already removed when
// the options go.
TZCLShellTreeViewSubClass::~TZCLShellTreeViewSubClass() {
  Free(FShellOptionsView);
  Free(FShellOptionsBehavior);
}

// The two option objects wrap FOptionsBehavior and FOptionsView, which the inherited class must
// have made by now. The image list is owned by this component and needs no Free in the destructor.
void TZCLShellTreeViewSubClass::AfterConstruction() {
  inherited::AfterConstruction();
  FShellOptionsBehavior = CreateOptionsBehavior();
  FShellOptionsView = CreateOptionsView();
  FImages = Create<TZCLShellImageList>(static_cast<TComponent*>(this));
  BeginUpdate();
  try {
    // No columns: the captions are value 0, and with automatic best fit each row is as wide as
    // the widest caption at its indent (a column would cut them at its own width).
    FOptionsBehavior->SetAutoBestFit(true);
    FOptionsBehavior->SetIncSearchColumnIndex(0);
    FOptionsView->GetNodes()->SetImages(FImages);
    // The root asked for its children while the engine was being built, before this class
    // could answer: it asks again on first use.
    FRoot->SetHasChildrenFlag(true);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Registered last, because a drive change leads to ReloadData, which needs the options and the
  // image list. FDriveCallback records that this point was reached, so a construction that failed
  // earlier removes no callback.
  TZCLDriveManager::AddCallback(TZCLDriveManager::TCallback(this, &TZCLShellTreeViewSubClass::DriveChanged));
  FDriveCallback = true;
}

void TZCLShellTreeViewSubClass::BeforeDestruction() {
  if (FDriveCallback)
    TZCLDriveManager::RemoveCallback(TZCLDriveManager::TCallback(this, &TZCLShellTreeViewSubClass::DriveChanged));
  FDriveCallback = false;
  // Nodes free their folders while they go; the view options must not reload meanwhile.
  ++FLoadCount;
  inherited::BeforeDestruction();
}

TZCLShellTreeViewOptionsBehavior* TZCLShellTreeViewSubClass::CreateOptionsBehavior() {
  return new TZCLShellTreeViewOptionsBehavior(this, FOptionsBehavior);
}

TZCLShellTreeViewOptionsView* TZCLShellTreeViewSubClass::CreateOptionsView() {
  return new TZCLShellTreeViewOptionsView(this, FOptionsView);
}

void TZCLShellTreeViewSubClass::DoGetNodeChildren(TZCLTreeListNode* Node) {
  // Loads can nest, for instance when PopulateRoot expands a node it has just added. The first one
  // alone opens the modal state; inner ones find the count above zero.
  const bool outermost = FLoadCount == 0;
  TZCLModalToken modal;
  ++FLoadCount;
  try {
    if (outermost) {
      // A modal state while a folder is read: the program's other windows wait.
      TCustomForm* form = GetParentForm(dynamic_cast<TControl*>(GetOwner()), true);
      TZCLApplication::BeginModal(modal, form && form->HandleAllocated() ? form->GetHandle() : nullptr);
    }
    if (Node == FRoot)
      PopulateRoot(Node);
    else
      DoGetPathChildren(Node);
  } catch (...) {
    // A folder that cannot be read simply shows no children.
  }
  // The catch above swallows the exception, so both outcomes come through here. If the count
  // stayed above zero, later calls of ReloadData would return without doing anything.
  TZCLApplication::EndModal(modal);
  --FLoadCount;
}

void TZCLShellTreeViewSubClass::PopulateRoot(TZCLTreeListNode* Node) {
  if (FShellOptionsView->GetShowFavorites()) {
    FQuickAccess = Node->AddChild({TZCLDialogsStrs::QuickAccessCaption});
    FQuickAccess->SetImageIndex(FImages->GetImageIndex());
    FQuickAccess->SetHasChildrenFlag(true);
    // FQuickAccess must be set before this: DoGetPathChildren knows the node by that pointer.
    // Without it the node would count as one without a folder and stay empty.
    FQuickAccess->SetExpanded(FQuickAccessExpanded);
  }
  // The top folder is made without an ID list and is opened at once. FindNode falls back to it
  // when no component matches.
  AddFolder(new TZCLShellFolder(), Node)->SetExpanded(true);
}

void TZCLShellTreeViewSubClass::LoadQuickAccess(TZCLTreeListNode* Node) {
  // Paths already listed. Home is asked for first, so a kind that falls back to the home folder is
  // found here and skipped; two kinds set to the same folder likewise give one node.
  std::vector<String> seen;
  for (TUserFolder kind : {TUserFolder::Home, TUserFolder::Desktop, TUserFolder::Documents, TUserFolder::Downloads,
                           TUserFolder::Music, TUserFolder::Pictures}) {
    // A user folder that is missing, or that falls back to the home folder itself, is left out.
    const String path = StripDelimiter(GetUserFolder(kind));
    if (path.empty() || path == u"/" || !zcDirectoryExists(path) ||
        std::find(seen.begin(), seen.end(), path) != seen.end())
      continue;
    seen.push_back(path);
    PItemIDList id = TPIDLHelper::GetPIDLFromPath(nullptr, path);
    if (!id) continue;
    try {
      AddFolder(new TZCLShellFolder(static_cast<PCItemIDList>(id)), Node);
    } catch (const Exception&) {
      // A folder that cannot be made has no node.
    }
    // Reached after a success and after a caught failure alike, so the ID list is released on both
    // paths.
    TPIDLHelper::DisposePIDL(id);
  }
}

void TZCLShellTreeViewSubClass::DoGetPathChildren(TZCLTreeListNode* Node) {
  if (Node == FQuickAccess) return LoadQuickAccess(Node);
  TZCLShellFolder* parent = GetFolder(Node);
  if (!parent) return;
  // The callback just collects folders, and nodes are added after the enumeration has ended. The
  // tree is thus not changed while the shell is still delivering children.
  struct TContext {
    TZCLShellFolder* Parent;
    std::vector<TZCLShellFolder*> Kept;
    static void Add(TContext* Context, PItemIDList ID) {
      auto* folder = new TZCLShellFolder(Context->Parent, ID);
      TPIDLHelper::DisposePIDL(ID);
      // Only folders of the file system: an archive that shows as a folder is left out.
      if (folder->IsFileSystem())
        Context->Kept.push_back(folder);
      else
        Free(folder);
    }
  } context{parent, {}};
  // The children not handed to the tree yet go on every path.
  size_t handed = 0;
  // Covers a failure in the middle. With five folders kept and an exception while the third is
  // added, handed is already 3, so the guard frees the ones at index 3 and 4. The third is
  // AddFolder's to free.
  TScopeGuard freeRest([&] {
    for (size_t i = handed; i < context.Kept.size(); ++i) Free(context.Kept[i]);
  });
  parent->Enum(nullptr, FShellOptionsView->ShowHiddenResolved(),
               TZCLShellFolder::TEnumCallback(&context, &TContext::Add));
  // Enum hands the children over in the shell's own order already.
  while (handed < context.Kept.size()) {
    TZCLShellFolder* folder = context.Kept[handed++];  // the tree's from here, even if adding fails
    AddFolder(folder, Node);
  }
}

// Takes ownership of Folder from the first line: the holder frees it if the node cannot be made.
// After Release the node owns it, which is why the lines below use the raw pointer and not the
// emptied holder.
TZCLTreeListNode* TZCLShellTreeViewSubClass::AddFolder(TZCLShellFolder* Folder, TZCLTreeListNode* Parent) {
  TObjectHolder<TZCLShellFolder> folder(Folder);
  TZCLTreeListNode* node = Parent->AddChild({Folder->DisplayName()});
  node->Data = folder.Release();
  // The flag gives the node its expand mark without reading the folder's children, which are
  // fetched when they are first needed.
  node->SetHasChildrenFlag(Folder->HasSubFolders());
  node->SetImageIndex(FImages->GetImageIndex(Folder));
  return node;
}

void TZCLShellTreeViewSubClass::NodeRemoving(TZCLTreeListNode* Node) {
  if (Node == FQuickAccess) {
    // Remembered because a reload removes this node and PopulateRoot makes a new one, which is to
    // open or stay closed as before.
    FQuickAccessExpanded = Node->GetExpanded();
    FQuickAccess = nullptr;
  }
  auto* folder = GetFolder(Node);
  // Cleared before the folder is freed, so that code called by the inherited method finds no
  // folder rather than a dead pointer.
  Node->Data = nullptr;
  Free(folder);
  inherited::NodeRemoving(Node);
}

String TZCLShellTreeViewSubClass::GetPath(TZCLTreeListNode* Node) {
  TZCLShellFolder* folder = GetFolder(Node);
  if (!folder) return String();
  if (FShellOptionsBehavior->GetAllowLibraryPaths() && folder->IsLibrary()) return folder->ParsingName();
  const String path = folder->Path();
  // A path leaves here with a trailing delimiter, such as "/usr/share/", so a child name can be
  // appended directly. An empty result means the node has no path, and callers test for that, so
  // it must stay empty.
  return path.empty() ? path : zcIncludeTrailingPathDelimiter(path);
}

void TZCLShellTreeViewSubClass::DoFocusedNodeChanged() {
  // Stored without the trailing delimiter, the form that SetSelectedPath compares with.
  FSelectedPath = StripDelimiter(GetPath(GetFocusedNode()));
  inherited::DoFocusedNodeChanged();
}

// Returns the node that matches Components furthest down, which may be just an ancestor of the
// folder sought. Take the components a, b, c and a favourite that stands for a, b. Length 3
// matches no child of a top-level node; length 2 matches the favourite, the walk finds c below it,
// and depth 3 ends the search. The child a of the top folder would have been tried at length 1.
TZCLTreeListNode* TZCLShellTreeViewSubClass::FindNode(const std::vector<String>& Components) {
  TZCLTreeListNode* best = nullptr;
  size_t bestDepth = 0;
  // The folder's own node under a top-level node (a favourite) wins over the walk from "/" when
  // it gets deeper: the list is shortened from its end and each match followed downwards.
  for (size_t length = Components.size(); length > 0; --length) {
    const std::vector<String> prefix(Components.begin(), Components.begin() + length);
    for (Integer t = 0; t < FRoot->GetChildrenCount(); ++t) {
      TZCLTreeListNode* top = FRoot->GetChild(t);
      for (Integer c = 0; c < top->GetChildrenCount(); ++c) {
        TZCLTreeListNode* node = top->GetChild(c);
        if (AbsoluteComponents(GetFolder(node)) != prefix) continue;
        size_t depth = length;
        while (depth < Components.size()) {
          TZCLTreeListNode* next = nullptr;
          // Asking for the count makes a node load children it has not read yet, so the walk reads
          // folders along the matching branch and leaves the siblings unread.
          for (Integer i = 0; i < node->GetChildrenCount() && !next; ++i)
            if (LastComponent(node->GetChild(i)) == Components[depth]) next = node->GetChild(i);
          if (!next) break;
          node = next;
          ++depth;
        }
        // Strictly deeper wins. On a tie the earlier find stays, which is the one with the longer
        // matching prefix.
        if (!best || depth > bestDepth) {
          best = node;
          bestDepth = depth;
        }
        if (depth == Components.size()) return best;
      }
    }
  }
  if (best) return best;
  // Also the answer for an empty Components list, since the loop above then does not run. The
  // favourites node has an empty list as well, but no folder, and the first test keeps it out.
  for (Integer t = 0; t < FRoot->GetChildrenCount(); ++t)
    if (GetFolder(FRoot->GetChild(t)) && AbsoluteComponents(GetFolder(FRoot->GetChild(t))).empty())
      return FRoot->GetChild(t);
  return nullptr;
}

void TZCLShellTreeViewSubClass::SetSelectedPath(const String& Path) {
  try {
    const String path = StripDelimiter(Path);
    // A repeated request for the current path does nothing. ReloadData clears FSelectedPath
    // beforehand to get past this line.
    if (path == FSelectedPath) return;
    FSelectedPath = path;
    // A path that does not exist is taken up to its deepest existing folder.
    const String existing = DeepestExistingFolder(path);
    // For a path that is not absolute, existing is empty and the text goes to the parser
    // unchanged.
    PItemIDList id = TPIDLHelper::GetPIDLFromPath(nullptr, existing.empty() ? path : existing);
    if (!id) return;  // logged by the parser
    std::vector<String> components;
    TPIDLHelper::PIDLToComponents(id, TPIDLHelper::GetPIDLSize(id), components);
    TPIDLHelper::DisposePIDL(id);
    if (TZCLTreeListNode* node = FindNode(components)) {
      SetFocusedNode(node);
      // The node found may be an ancestor of the folder asked for, so its real path replaces the
      // one set above. Without this, a later request for the same missing path would stop at the
      // early return even if the folder had been made since.
      FSelectedPath = StripDelimiter(GetPath(node));
    }
  } catch (const Exception&) {
    LogWriteFormat(DefaultLogFile(), ShellLogTag, u"SetSelectedPath failed (%s)", {Path});
  }
}

void TZCLShellTreeViewSubClass::CreateFolder(const String& Name) {
  TZCLTreeListNode* node = GetFocusedNode();
  if (!node) return;
  const String parentPath = GetPath(node);
  // A node outside the file system (favourites) has no folder to make it in.
  if (parentPath.empty() || ShellIsLibraryPath(parentPath)) return;
  String path;
  {
    // The inner block ends this lock before SetSelectedPath runs, so the focus moves in a tree
    // that is up to date.
    TZCLTreeListLockedUpdate update(this);
    auto taken = [node](const String& Caption) {
      for (Integer i = 0; i < node->GetChildrenCount(); ++i)
        if (node->GetChild(i)->GetValue(0) == Caption) return true;
      return false;
    };
    String name = Name;
    // Tries numbers from 2 upwards: with "New" and "New (2)" present the result is "New (3)". The
    // captions of the children are compared, not the names on disk.
    for (Integer n = 2; taken(name); ++n) name = Name + u" (" + IntToStr(n) + u")";
    // No separator is added, because GetPath has already ended parentPath with one.
    path = parentPath + name;
    ForceDirectories(path);  // a failure leaves the tree as it was
    // The order matters: the old children go, the flag says there are children to fetch, and
    // asking for the count fetches them. Without the flag the emptied node would count as having
    // none.
    node->DeleteChildren();
    node->SetHasChildrenFlag(true);
    node->GetChildrenCount();
    node->SetExpanded(true);
  }
  // If the folder could not be made, the search for the deepest existing folder leads back to its
  // parent.
  SetSelectedPath(path);
}

void TZCLShellTreeViewSubClass::ReloadData() {
  // Clearing the tree during a load would remove the nodes being filled. BeforeDestruction raises
  // the same count to keep reloads out while the tree is taken down.
  if (FLoadCount > 0) return;
  // A copy, because the field is emptied below and can also change as the focused node goes away.
  const String path = FSelectedPath;
  {
    TZCLTreeListLockedUpdate update(this);
    Clear();
    // Without this SetSelectedPath would take the path for the current one and return, leaving the
    // rebuilt tree without its selection.
    FSelectedPath.clear();
    FRoot->SetHasChildrenFlag(true);
    FRoot->GetChildrenCount();
  }
  if (!path.empty()) SetSelectedPath(path);
}

void TZCLShellTreeViewSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_F5 && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !Shift.Contains(ssShift)) {
    // In the VCL a key set to 0 counts as handled and goes no further. F5 with Ctrl, Alt or Shift
    // is left to the inherited method.
    Key = 0;
    ReloadData();
    return;
  }
  inherited::ProcessKeyDown(Key, Shift);
}

// ---- folder menu -----------------------------------------------------------------------------

void TZCLShellTreeViewSubClass::ProcessContextPopup(bool& Handled) {
  inherited::ProcessContextPopup(Handled);
  if (Handled || !FShellOptionsBehavior->GetSystemMenu()) return;
  TZCLHitTestInfo* hitTest = GetHitTest();
  auto* node = dynamic_cast<TZCLTreeListNode*>(hitTest->HitObject);
  if (!node || GetPath(node).empty()) return;
  // The folder is remembered by its components and not by its node: a drive change can rebuild the
  // tree while the menu is open, and a node pointer would then be dead.
  FMenuFolder = AbsoluteComponents(GetFolder(node));
  GetFolderMenu()->PopupAt(ClientToScreen(hitTest->HitPoint));
  Handled = true;
}

TZCLPopupMenu* TZCLShellTreeViewSubClass::GetFolderMenu() {
  if (!FFolderMenu) {
    FFolderMenu = ::Create<TZCLPopupMenu>(this);
    TMenuItem* items = FFolderMenu->GetItems();
    // The command number picks the caption and is also passed on as the item's tag, which
    // FolderMenuClick casts back. The captions and TFolderCommand must therefore keep the same
    // order.
    for (Integer command : {fcOpen, fcOpenInFileManager, fcMoveToTrash})
      MenuItemAddEx(items, TZCLDialogsStrs::FolderMenuCaptions[command], command,
                    TNotifyEvent(this, &TZCLShellTreeViewSubClass::FolderMenuClick));
  }
  TZCLPopupMenuStyle* style = FFolderMenu->GetStyle();
  // The menu is built once, but its style is copied again at each call, so a later change of the
  // tree's popup style shows the next time it opens.
  style->Assign(GetStylePopupMenu());
  TZCLCustomResourceCollection* collection = GetStylePopupMenu()->GetStyleCollection();
  // A popup style without a collection of its own uses the one of the tree.
  style->SetCollection(collection ? collection : GetCollection());
  return FFolderMenu;
}

void TZCLShellTreeViewSubClass::FolderMenuClick(TObject* Sender) {
  TZCLTreeListNode* node = FindNode(FMenuFolder);
  // FindNode may return an ancestor when the folder has gone. The exact comparison stops the
  // command there; otherwise moving to the trash would take the parent folder.
  if (!node || AbsoluteComponents(GetFolder(node)) != FMenuFolder) return;
  RunFolderCommand(static_cast<TFolderCommand>(static_cast<TMenuItem*>(Sender)->GetTag()), node);
}

void TZCLShellTreeViewSubClass::RunFolderCommand(TFolderCommand Command, TZCLTreeListNode* Node) {
  const String path = GetPath(Node);
  if (path.empty()) return;
  switch (Command) {
    case fcOpen:
      // Opening changes nothing on disk, so this case returns and skips the reload that the other
      // two run into.
      Node->SetExpanded(true);
      return;
    case fcOpenInFileManager:
      ShellOpen(path);
      break;
    case fcMoveToTrash:
      MoveToTrash(zcExcludeTrailingPathDelimiter(path));
      break;
  }
  // The reload frees the nodes, so Node must not be used after this call.
  ReloadData();
}

void TZCLShellTreeViewSubClass::DriveChanged(const TZCLDriveInfo&, bool) {
  // Neither the drive nor the flag is looked at: any change rebuilds the whole tree, unless a load
  // is in progress.
  if (!IsLoading()) ReloadData();
}

void TZCLShellTreeViewSubClass::ConfigLoad(TZCLIniFile* Ini, const String& Section, const String& Item) {
  inherited::ConfigLoad(Ini, Section, Item);
  if (!Ini || !FShellOptionsView->GetShowFavorites()) return;
  FQuickAccessExpanded = Ini->ReadBool(Section, Item + u".QuickAccessExpanded", true);
  // The node exists once the root has been filled. Before that the field alone is enough, since
  // PopulateRoot applies it to the new node.
  if (FQuickAccess) FQuickAccess->SetExpanded(FQuickAccessExpanded);
}

void TZCLShellTreeViewSubClass::ConfigSave(TZCLIniFile* Ini, const String& Section, const String& Item) {
  inherited::ConfigSave(Ini, Section, Item);
  if (!Ini || !FShellOptionsView->GetShowFavorites()) return;
  const String key = Item + u".QuickAccessExpanded";
  // Expanded is the default that ConfigLoad assumes for a missing key, so that state deletes the
  // key and the collapsed one is written as false.
  if (GetQuickAccessExpanded())
    Ini->DeleteKey(Section, key);
  else
    Ini->WriteBool(Section, key, false);
}

// ---- control ----------------------------------------------------------------------------------

TZCLCompoundControlSubClass* TZCLShellTreeView::CreateSubClass() { return Create<TZCLShellTreeViewSubClass>(this); }

// False means that no node has the focus or that the dialog was cancelled. True says the name was
// confirmed, not that a folder was made: the sub-class still turns down nodes without a path and
// library paths.
bool TZCLShellTreeView::CreateFolder(const String& Name) {
  if (!GetFocusedNode()) return false;
  String value = Name;
  if (!TZCLInputQueryDialog::Execute(TZCLDialogsStrs::NewFolderCaption, String(), value,
                                     HandleAllocated() ? GetHandle() : nullptr))
    return false;
  value = Trim(value);
  // A name of blanks is empty after Trim and gives way to the default caption.
  GetShellSubClass()->CreateFolder(value.empty() ? TZCLDialogsStrs::NewFolderCaption : value);
  return true;
}

void TZCLShellTreeView::DeclareProperties(TClassDeclaration<TZCLShellTreeView>& D) {
  using C = TZCLShellTreeView;
  using S = TZCLTreeListSubClass;
  D.Publish(u"DoubleBuffered").Default(true);
  D.Publish(u"Font");
  D.Property(u"OptionsBehavior", &C::GetOptionsBehavior, &C::SetOptionsBehavior);
  D.Property(u"OptionsView", &C::GetOptionsView, &C::SetOptionsView);
  D.Property(u"ResourceCollection", &C::GetResourceCollection, &C::SetResourceCollection);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Property(u"StyleInplaceEdit", &C::GetStyleInplaceEdit, &C::SetStyleInplaceEdit);
  D.Property(u"StyleScrollBox", &C::GetStyleScrollBox, &C::SetStyleScrollBox);
  D.Publish(u"TabStop").Default(true);
  // The engine events are members of the sub-class. The template argument names the member, so the
  // control reads and writes it there and holds no handler itself.
  D.Property(u"OnCustomDrawNode", &C::GetEngineEvent<&S::OnCustomDrawNode>, &C::SetEngineEvent<&S::OnCustomDrawNode>);
  D.Property(u"OnCustomDrawNodeCell", &C::GetEngineEvent<&S::OnCustomDrawNodeCell>,
             &C::SetEngineEvent<&S::OnCustomDrawNodeCell>);
  D.Property(u"OnCalculated", &C::GetEngineEvent<&S::OnCalculated>, &C::SetEngineEvent<&S::OnCalculated>);
  D.Property(u"OnDrop", &C::GetEngineEvent<&S::OnDrop>, &C::SetEngineEvent<&S::OnDrop>);
  D.Property(u"OnFocusedNodeChanged", &C::GetEngineEvent<&S::OnFocusedNodeChanged>,
             &C::SetEngineEvent<&S::OnFocusedNodeChanged>);
  D.Property(u"OnGetCursor", &C::GetEngineEvent<&S::OnGetCursor>, &C::SetEngineEvent<&S::OnGetCursor>);
  D.Property(u"OnGetNodeBackground", &C::GetEngineEvent<&S::OnGetNodeBackground>,
             &C::SetEngineEvent<&S::OnGetNodeBackground>);
  D.Property(u"OnGetNodeCellStyle", &C::GetEngineEvent<&S::OnGetNodeCellStyle>,
             &C::SetEngineEvent<&S::OnGetNodeCellStyle>);
  D.Property(u"OnNodeChecked", &C::GetEngineEvent<&S::OnNodeChecked>, &C::SetEngineEvent<&S::OnNodeChecked>);
  D.Property(u"OnSelectionChanged", &C::GetEngineEvent<&S::OnSelectionChanged>,
             &C::SetEngineEvent<&S::OnSelectionChanged>);
  for (const char16_t* name : {u"OnClick", u"OnDblClick", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown",
                               u"OnMouseMove", u"OnMouseUp"})
    D.Publish(name);
  D.Event(u"OnDragDrop", &C::OnDragDrop);
  D.Event(u"OnDragOver", &C::OnDragOver);
}

// Makes the properties known to streaming and lets the control be created by its class name. The
// option classes are not in that second list, as the sub-class creates them itself.
void RegisterShellTreeViewClasses() {
  RegisterPropertiesLazily<TZCLShellTreeViewOptionsBehavior>();
  RegisterPropertiesLazily<TZCLShellTreeViewOptionsView>();
  RegisterPropertiesLazily<TZCLShellTreeView>();
  RegisterClasses({TZCLShellTreeView::StaticClass()});
}
