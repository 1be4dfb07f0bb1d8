/*
 * Lets the user edit a list of folders shown as the root's child nodes of a tree list. The
 * sub-class receives clicks, drops and node removals and passes them to the control, whose methods
 * change the nodes. Edits end in Changed, which repaints, refreshes the actions and fires the
 * events; loading, dropping and deleting gather their work so that it is called once.
 * AfterConstruction builds the columns and, outside the designer, the actions and the popup menu,
 * so code that uses the actions has to cope with their absence. LoadPaths and SavePaths copy
 * between the nodes and a search path object.
 */
#include "zeph/ui/ZEPH.UI.SearchPathList.h"

#include <functional>
#include <memory>
#include <utility>

#include "os/OS.Input.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Menus.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.FileSystem.h"
#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/ui/ZCL.UI.DragDrop.Target.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.FolderBrowser.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Columns.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"

namespace {
const char16_t* const KSection = u"ZEPHSearchPathList";
struct TActionText {
  const char16_t* Key;
  const char16_t* Caption;
};
// The position in this table is also the action's tag and its index in GetAction, and the switches
// in ActionUpdate and ActionExecute rely on it. A reordering has to be made in all of these
// places.
const TActionText KActions[] = {{u"acAdd", u"Add..."}, {u"acDelete", u"Delete"}, {u"acDeleteAll", u"Delete All"}};
const char16_t* const KColumnKeys[] = {u"colPath", u"colRecursive"};
}  // namespace

// ---- sub-class --------------------------------------------------------------------------------

TZEPHSearchPathList* TZEPHSearchPathListSubClass::GetList() const {
  // Null when the owner is of another class, so callers test the result.
  return dynamic_cast<TZEPHSearchPathList*>(GetOwner());
}

void TZEPHSearchPathListSubClass::NodeRemoving(TZCLTreeListNode* Node) {
  inherited::NodeRemoving(Node);
  // The control lets go of its sub-class before freeing it: removals then are no edits.
  TZEPHSearchPathList* list = GetList();
  if (list && list->GetSubClass() == this && !list->GetComponentState().Contains(csDestroying)) list->NodeRemoved();
}

void TZEPHSearchPathListSubClass::DoDrop(TZCLDropTarget* Data, TZCLDropAction Action, TZCLTreeListNode* Target,
                                         TZCLTreeListDropTargetInsertMode Mode) {
  inherited::DoDrop(Data, Action, Target, Mode);
  TObjectHolder<TZCLStringList> files(Create<TZCLStringList>());
  // The inherited handling has already run at this point; a drop that carries no files adds
  // nothing.
  if (!Data || !Data->GetFiles(files.Get())) return;
  std::vector<String> paths;
  for (Integer i = 0; i < files->GetCount(); ++i) paths.push_back(files->GetStrings(i));
  if (TZEPHSearchPathList* list = GetList()) list->DropFiles(paths);
}

void TZEPHSearchPathListSubClass::ProcessMouseDown(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hitTest = GetHitTest();
  auto* node = dynamic_cast<TZCLTreeListNode*>(hitTest->HitObject);
  // Null when the hit carries no column information, and the click then takes the inherited path.
  auto* column = dynamic_cast<TZCLTreeListColumnViewInfo*>(hitTest->GetHitObjectData(u"ColumnViewInfo"));
  TZEPHSearchPathList* list = GetList();
  if (Button == TMouseButton::Left && node && list && column && column->GetColumn()->GetIndex() == 1) {
    // Nodes are added directly under the root, so a node's index there is also its index in the
    // list.
    list->ToggleRecursive(node->GetIndex());
    // The inherited handling is skipped for this click, which is used up by the toggle.
    return;
  }
  inherited::ProcessMouseDown(Button, Shift);
}

// ---- control ----------------------------------------------------------------------------------

void detail::SearchPathListInitialization() {
  RegisterPropertiesLazily<TZEPHSearchPathList>();
  RegisterClasses({TZEPHSearchPathList::StaticClass()});
}

void TZEPHSearchPathList::DeclareProperties(TClassDeclaration<TZEPHSearchPathList>& D) {
  // The default has to agree with the initial value of FShowColumns, because Delphi-style
  // streaming leaves out a property that equals its default.
  D.Property(u"ShowColumns", &TZEPHSearchPathList::GetShowColumns, &TZEPHSearchPathList::SetShowColumns).Default(true);
  D.Event(u"OnModified", &TZEPHSearchPathList::OnModified);
  D.Event(u"OnUpdated", &TZEPHSearchPathList::OnUpdated);
}

TZEPHSearchPathList::TZEPHSearchPathList(TComponent* AOwner) : TZCLCustomTreeList(AOwner) {
  SetBounds(GetLeft(), GetTop(), 300, 200);
}

TZEPHSearchPathList::~TZEPHSearchPathList() = default;

TZCLCompoundControlSubClass* TZEPHSearchPathList::CreateSubClass() {
  return Create<TZEPHSearchPathListSubClass>(this);
}

// The set-up waits for this point because a virtual call from a base constructor would not reach
// this class's CreateSubClass. The cast below relies on the sub-class being the one made there.
void TZEPHSearchPathList::AfterConstruction() {
  inherited::AfterConstruction();
  TZEPHSearchPathListSubClass* subClass = static_cast<TZEPHSearchPathListSubClass*>(GetSubClass());
  subClass->BeginUpdate();
  try {
    GetColumns()->Add(FColumnCaptions[0]);
    TZCLTreeListColumn* flag = GetColumns()->Add(FColumnCaptions[1]);
    flag->SetTextAlign(taCenter);
    flag->SetCanResize(false);
    GetOptionsBehavior()->SetDropTarget(true);
    GetOptionsSelection()->SetMultiSelect(true);
    GetOptionsView()->GetColumns()->SetAutoWidth(true);
    subClass->OnCustomDrawNodeCellValue = TZCLTreeListCustomDrawNodeCellEvent(this, &TZEPHSearchPathList::DrawCell);
    // Has to follow both Add calls, as it sets the width of the second column.
    ApplyShowColumns();
  } catch (...) {
    // BeginUpdate needs its EndUpdate on the error path too, or the list would stay in its update
    // state.
    subClass->EndUpdate();
    throw;
  }
  subClass->EndUpdate();
  // In the designer the set-up ends here: FActionList stays null and the columns keep their
  // initial captions.
  if (GetOwner() && GetOwner()->GetComponentState().Contains(csDesigning)) return;
  FActionList = Create<TActionList>(this);
  auto* menu = Create<TPopupMenu>(this);
  for (Integer i = 0; i < Integer(std::size(KActions)); ++i) {
    auto* action = Create<TAction>(this);
    action->SetName(KActions[i].Key);
    action->SetCaption(KActions[i].Caption);
    action->SetTag(i);
    // Joining the action list in loop order is what makes GetAction's index match the tag.
    action->SetActionList(FActionList);
    action->SetOnExecute(TNotifyEvent(this, &TZEPHSearchPathList::ActionExecute));
    action->OnUpdate = TNotifyEvent(this, &TZEPHSearchPathList::ActionUpdate);
    auto* item = Create<TMenuItem>(menu);
    item->SetAction(action);
    menu->GetItems()->Add(item);
  }
  // KeyDown looks for this shortcut on the action itself, so changing it here is enough.
  GetAction(0)->SetShortCut(ShortCut(VK_INSERT));
  SetPopupMenu(menu);
  // The empty arguments go no further than the inherited call; the texts are looked up under
  // KSection.
  Localize(String(), String());
  UpdateActions();
}

TCustomAction* TZEPHSearchPathList::GetAction(Integer Index) const {
  return FActionList ? static_cast<TCustomAction*>(FActionList->GetAction(Index)) : nullptr;
}

void TZEPHSearchPathList::UpdateActions() {
  if (FActionList) FActionList->UpdateActions();
}

// Add follows the control's enabled state, Delete the selection, and Delete All the presence of at
// least one folder.
void TZEPHSearchPathList::ActionUpdate(TObject* Sender) {
  auto* action = static_cast<TCustomAction*>(Sender);
  switch (action->GetTag()) {
    case 0: action->SetEnabled(GetEnabled()); break;
    case 1: action->SetEnabled(HasSelection()); break;
    default: action->SetEnabled(GetCount() > 0); break;
  }
}

void TZEPHSearchPathList::ActionExecute(TObject* Sender) {
  switch (static_cast<TCustomAction*>(Sender)->GetTag()) {
    case 0: AddFromBrowser(); break;
    case 1: DeleteSelected(); break;
    default: DeleteAll(); break;
  }
}

void TZEPHSearchPathList::AddFromBrowser() {
  TZCLShellTreePaths chosen;
  bool recursive = true;
  const TZCLFolderBrowserOptions options{fboRecursiveCheckBox, fboCheckBoxes, fboPathEdit, fboAllowLibraryPaths};
  // When the dialog is not confirmed, neither the list nor LastPath is touched by the code below.
  if (!TZCLFolderBrowser::Execute(LastPath, &chosen, recursive, options, GetHandle(), String())) return;
  // A folder here is never a library: each chosen path is one folder.
  for (Integer i = 0; i < chosen.GetCount(); ++i) {
    const String path = chosen.GetPath(i);
    // AddPath notifies for itself, so choosing three new folders fires OnModified three times.
    AddPath(path, recursive && chosen.GetRecursive(i));
    // Moves on even when AddPath found the folder already listed.
    LastPath = path;
  }
}

void TZEPHSearchPathList::Localize(const String& Section, const String& Name) {
  inherited::Localize(Section, Name);
  // The test of FActionList is part of the loop condition, so without actions the loop doesn't run
  // at all.
  for (Integer i = 0; FActionList && i < Integer(std::size(KActions)); ++i)
    GetAction(i)->SetCaption(LangGet(KSection, KActions[i].Key, KActions[i].Caption));
  for (Integer i = 0; i < 2; ++i) {
    // The caption is stored even while there are no columns yet; AfterConstruction then creates
    // them with it.
    FColumnCaptions[i] = LangGet(KSection, KColumnKeys[i], i == 0 ? u"Folder" : u"Recursive");
    if (GetSubClass() && GetColumns()->GetCount() > i) (*GetColumns())[i]->SetCaption(FColumnCaptions[i]);
  }
}

TZCLTreeListNode* TZEPHSearchPathList::GetNode(Integer Index) const {
  TZCLTreeListNode* root = GetRootNode();
  // The accessors that take an index go through here, so a bad one raises EListError instead of
  // reaching the tree.
  if (Index < 0 || Index >= root->GetChildrenCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return root->GetChild(Index);
}

// Answers 0 while there is no sub-class, so that state queries such as the one in ActionUpdate
// work then too.
Integer TZEPHSearchPathList::GetCount() const { return GetSubClass() ? GetRootNode()->GetChildrenCount() : 0; }
String TZEPHSearchPathList::GetPath(Integer Index) const { return GetNode(Index)->GetValue(0); }
bool TZEPHSearchPathList::GetRecursive(Integer Index) const { return GetNode(Index)->Tag != 0; }
bool TZEPHSearchPathList::GetSelected(Integer Index) const { return GetNode(Index)->GetSelected(); }

void TZEPHSearchPathList::SetSelected(Integer Index, bool Value) {
  GetNode(Index)->SetSelected(Value);
  // Selecting is no edit: the actions are refreshed and OnUpdated fires, but OnModified does not.
  Changed(false);
}

bool TZEPHSearchPathList::HasSelection() const { return GetSubClass() && GetSubClass()->HasSelection(); }

bool TZEPHSearchPathList::Contains(const String& Path) const {
  // Folder names compare exactly: "/m/Rock" and "/m/rock" are two folders on Linux.
  TZCLTreeListNode* node = nullptr;
  return GetRootNode()->Find(node, [&](TZCLTreeListNode* n) { return n->GetValue(0) == Path; }, true);
}

bool TZEPHSearchPathList::AppendPath(const String& Path, bool Recursive) {
  // A folder already listed keeps its flag, even when Recursive differs from it.
  if (Contains(Path)) return false;
  // The second cell has no text because DrawCell paints a check box there from the Tag.
  TZCLTreeListNode* node = GetRootNode()->AddChild({Path, String()});
  node->Tag = Recursive ? 1 : 0;
  return true;
}

void TZEPHSearchPathList::AddPath(const String& Path, bool Recursive) {
  if (AppendPath(Path, Recursive)) Changed(true);
}

void TZEPHSearchPathList::LoadPaths(TZCLSearchPaths* Paths) {
  TZCLTreeListSubClass* subClass = GetSubClass();
  subClass->BeginUpdate();
  try {
    // Without the quiet removal each cleared node would be reported as an edit. The result is not
    // needed, since the method ends with its own notification.
    RemoveQuietly([subClass] { subClass->Clear(); });
    for (Integer i = 0; i < Paths->GetCount(); ++i) AppendPath(Paths->GetPath(i), Paths->GetRecursive(i));
  } catch (...) {
    subClass->EndUpdate();
    throw;
  }
  subClass->EndUpdate();
  // Loading refreshes the list's users without marking it as modified.
  Changed(false);
}

void TZEPHSearchPathList::SavePaths(TZCLSearchPaths* Paths) const {
  Paths->BeginUpdate();
  try {
    // The previous contents are replaced, not merged; the folders are then written in list order.
    Paths->Clear();
    for (Integer i = 0; i < GetCount(); ++i) Paths->Add(GetPath(i), GetRecursive(i));
  } catch (...) {
    Paths->EndUpdate();
    throw;
  }
  Paths->EndUpdate();
}

// Reached from the sub-class for each node that goes away. Inside RemoveQuietly the removal is
// just noted; one that starts elsewhere is reported at once.
void TZEPHSearchPathList::NodeRemoved() {
  if (FDeleting > 0)
    FRemoved = true;
  else
    Changed(true);
}

// Deleting three selected folders calls NodeRemoved three times, which sets FRemoved each time;
// the result is then true and the caller notifies once.
bool TZEPHSearchPathList::RemoveQuietly(const std::function<void()>& Remove) {
  ++FDeleting;
  FRemoved = false;
  try {
    Remove();
  } catch (...) {
    // Without this step a failed deletion would leave the counter raised, and later removals would
    // go unreported.
    --FDeleting;
    throw;
  }
  --FDeleting;
  return std::exchange(FRemoved, false);
}

void TZEPHSearchPathList::DeleteSelected() {
  // Notifies when a node really went away, not merely because a deletion was asked for.
  if (HasSelection() && RemoveQuietly([this] { GetSubClass()->DeleteSelected(); })) Changed(true);
}

void TZEPHSearchPathList::DeleteAll() {
  if (GetCount() > 0 && RemoveQuietly([this] { GetSubClass()->Clear(); })) Changed(true);
}

void TZEPHSearchPathList::ToggleRecursive(Integer Index) {
  TZCLTreeListNode* node = GetNode(Index);
  // Any Tag other than 0 counts as set and becomes 0.
  node->Tag = node->Tag ? 0 : 1;
  Changed(true);
}

// Two new folders and a plain file give two nodes and one notification. A folder named twice is
// added once, as AppendPath finds the first one.
void TZEPHSearchPathList::DropFiles(const std::vector<String>& Files) {
  bool added = false;
  GetSubClass()->BeginUpdate();
  try {
    for (const String& file : Files)
      if (zcDirectoryExists(file) && AppendPath(file, true)) added = true;
  } catch (...) {
    GetSubClass()->EndUpdate();
    throw;
  }
  GetSubClass()->EndUpdate();
  if (added) Changed(true);
}

void TZEPHSearchPathList::Changed(bool Modified) {
  Invalidate();
  // The actions are brought up to date before the handlers run, so a handler sees them in their
  // new state. OnModified comes before OnUpdated.
  UpdateActions();
  if (Modified && OnModified) OnModified(this);
  if (OnUpdated) OnUpdated(this);
}

void TZEPHSearchPathList::SetShowColumns(bool Value) {
  if (FShowColumns == Value) return;
  FShowColumns = Value;
  ApplyShowColumns();
}

void TZEPHSearchPathList::ApplyShowColumns() {
  GetOptionsView()->GetColumns()->SetVisible(FShowColumns);
  // The width depends on whether the captions are shown, so it is set again with each change. The
  // count is tested because the second column may not exist yet.
  if (GetColumns()->GetCount() > 1) (*GetColumns())[1]->SetWidth(GetFlagColumnWidth());
}

void TZEPHSearchPathList::DrawCell(TObject*, TCanvas* Canvas, TZCLTreeListNodeCustomDrawData& Data, bool& Handled) {
  // For other cells Handled is left as it came, which leaves their drawing to the tree list.
  if (!Data.Column || Data.Column->GetIndex() != 1 || !Data.Node) return;
  TRect r = Data.Bounds;
  // Narrows the cell to a centred box of the check mark's size, so the mark isn't drawn over the
  // whole cell.
  RectCenter(r, GetStyle()->GetCheckMark()->GetFrameSize());
  GetStyle()->DrawCheckBox(Canvas, r, GetEnabled() ? bstNormal : bstDisabled, Data.Node->Tag ? cbChecked : cbUnchecked);
  Handled = true;
}

void TZEPHSearchPathList::KeyDown(Word& Key, TShiftState Shift) {
  // Delete is served without an action shortcut, and the key is used up even when nothing is
  // selected. With a modifier held it goes to the inherited handling.
  if (Key == VK_DELETE && Shift.Empty()) {
    Key = 0;
    DeleteSelected();
    return;
  }
  if (FActionList && Shift.Empty() && GetAction(0)->HasShortCut(ShortCut(Key))) {
    // The actions belong to the list, not the form: their shortcut is served here.
    Key = 0;
    // Runs through ActionExecute like the menu item, and so opens the folder browser.
    GetAction(0)->Execute();
    return;
  }
  inherited::KeyDown(Key, Shift);
}
