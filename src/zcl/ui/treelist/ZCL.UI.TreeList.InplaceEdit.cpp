/*
 * Runs the life of a cell editor and supplies the tree list's hooks for it. StartEditing measures
 * the cell into FParams, has the tree list create the editor, then hands it the node's value and
 * the focus. The editor reports back through the three callbacks in FParams, which end in
 * EditApply, EditCancel or EditKeyDown, and closing goes through Close. FLockCount is raised while
 * handlers run, so calls they make back into the controller neither start, apply nor close
 * anything. InitializeEditing has to run before the tree list's editing methods, which use the
 * controller without a null check.
 */
#include "zcl/ui/treelist/ZCL.UI.TreeList.InplaceEdit.h"

#include "zcl/ui/treelist/ZCL.UI.TreeList.Sorting.h"

#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"

namespace {

// The re-entry guard of the controller, released on every way out.
class TLock {
 public:
  explicit TLock(Integer& ACount) : FCount(ACount) { ++FCount; }
  ~TLock() { --FCount; }

 private:
  Integer& FCount;
};

}  // namespace

// ---- controller -----------------------------------------------------------------------------

TZCLTreeListEditingController::TZCLTreeListEditingController(TZCLTreeListSubClass* ASubClass)
    : TZCLCompoundControlPersistent(ASubClass) {}

TZCLTreeListEditingController::~TZCLTreeListEditingController() {
  // Set before Cancel so that Close frees the editor at once instead of queueing it, and the count
  // is zeroed because Close returns early while locked.
  FDestroying = true;
  FLockCount = 0;
  try {
    Cancel();
  } catch (...) {
    // Going away regardless.
  }
  TZCLMainThread::RemoveQueuedFor(this);
}

void TZCLTreeListEditingController::PrepareForDestruction() { FDestroying = true; }

bool TZCLTreeListEditingController::IsEditing(TZCLTreeListNode* Node, TZCLTreeListColumn* Column) {
  // The node's present row is compared with the row recorded in FParams; a null Column matches an
  // editor in whichever column it stands.
  if (!IsEditing() || !Node || Node->AbsoluteVisibleIndex() != FParams.RowIndex) return false;
  return !Column || Column->GetIndex() == FParams.ColumnIndex;
}

// Compares the editor's text with the value the node holds now; without an editor, or when the
// recorded row is out of range or empty, the answer is false.
bool TZCLTreeListEditingController::IsModified() {
  if (!FEditIntf) return false;
  TZCLTreeListNodeList* rows = GetTreeList()->GetAbsoluteVisibleNodes();
  if (FParams.RowIndex < 0 || FParams.RowIndex >= rows->GetCount() || !(*rows)[FParams.RowIndex]) return false;
  return FEditIntf->InplaceGetValue() != (*rows)[FParams.RowIndex]->GetValue(FParams.ColumnIndex);
}

void TZCLTreeListEditingController::StartEditing(TZCLTreeListNode* Node, TZCLTreeListColumn* Column) {
  // Runs before the checks, so a refused start still closes an open editor without storing.
  Cancel();
  TZCLTreeListSubClass* tree = GetTreeList();
  if (!tree->GetOptionsBehavior()->GetEditing() || IsLocked() || !Node) return;
  {
    // PrepareParams may raise, and the guard then drops the lock on the way out. FEdit stays null
    // until creation and initialization are done, so IsEditing is false inside those handlers.
    TLock lock(FLockCount);
    if (tree->FocusedColumn != Column) {
      tree->FocusedColumn = Column;
      tree->Changed(Column ? 0xC01 : 0x401);
    }
    tree->GetHintController()->Hide();
    PrepareParams(Node, Column);
    TComponent* edit = nullptr;
    tree->CreateInplaceEditor(FParams, edit);
    FEdit = edit;
    if (FEdit) Supports(FEdit, FEditIntf);
  }
  if (!FEdit) return;
  // An editor without IZCLInplaceControl cannot exchange values and is dropped. The lock's block
  // has ended by now; inside it Cancel would do nothing.
  if (!FEditIntf) {
    Cancel();
    return;
  }
  FEditIntf->InplaceSetValue(Node->GetValue(FParams.ColumnIndex));
  FEditIntf->InplaceSetFocus();
}

void TZCLTreeListEditingController::PrepareParams(TZCLTreeListNode* Node, TZCLTreeListColumn* Column) {
  TZCLTreeListSubClass* tree = GetTreeList();
  FParams = TZCLInplaceInfo();
  // Without a column the value index is 0 and the bounds are those of the whole cell.
  FParams.ColumnIndex = Column ? Column->GetIndex() : 0;
  FParams.RowIndex = Node->AbsoluteVisibleIndex();
  FParams.OnApply = TNotifyEvent(this, &TZCLTreeListEditingController::ApplyFromEditor);
  FParams.OnCancel = TNotifyEvent(this, &TZCLTreeListEditingController::CancelFromEditor);
  FParams.OnKeyDown = TKeyEvent(this, &TZCLTreeListEditingController::KeyDownFromEditor);
  FParams.Parent = tree->GetContainer()->ContainerGetControl();

  TZCLTreeListContentViewInfo* content = tree->GetContent();
  TZCLCompoundControlBaseContentCell* cell = nullptr;
  TZCLTreeListColumnViewInfo* header = Column ? content->GetColumnBar()->FindColumnViewInfo(Column) : nullptr;
  if (FParams.RowIndex < 0 || !content->GetCells()->Find(Node, cell) || (Column && !header))
    throw EZCLTreeListException(u"Cannot edit a hidden cell");

  TZCLTreeListNodeViewInfo* viewInfo = content->GetNodeViewInfo();
  // Must precede the reads of VertGridLine and GetCellMargins below, which come from this same
  // view info.
  viewInfo->Initialize(Node);
  TRect r = cell->AbsoluteBounds();
  if (header) {
    TZCLTreeListColumnBarViewInfo* bar = content->GetColumnBar();
    // Header positions are turned into offsets within the bar and added to the cell. With a cell
    // at 10, the bar at 30 and an 80 wide header at 130, the editor spans 110 to 190.
    const Integer left = r.Left + header->GetBounds().Left - bar->GetBounds().Left;
    r = TRect(left, r.Top, left + header->Width, r.Bottom);
  }
  // Leaves the grid line uncovered, then takes one pixel off top and bottom: 110,40,190,60 becomes
  // 110,41,189,59.
  if (viewInfo->VertGridLine) --r.Right;
  r.Inflate(0, -1);
  FParams.Bounds = r;
  const TRect margins = viewInfo->GetCellMargins(header);
  FParams.TextBounds = TRect(r.Left + margins.Left, r.Top + margins.Top, r.Right - margins.Right, r.Bottom - margins.Bottom);
}

void TZCLTreeListEditingController::ApplyIfEditing() {
  if (FEdit) EditApply(FEdit, 0);
}

void TZCLTreeListEditingController::ProcessChanges(TZCLCompoundControlChanges Flags) {
  if (!IsEditing()) return;
  if (ApplyOnChanges)
    EditApply(FEdit, Flags);
  else
    Close(Flags, false);
}

void TZCLTreeListEditingController::EditApply(TObject* Edit, TZCLCompoundControlChanges Changes) {
  // A call from an editor that has already been replaced or closed no longer matches FEdit and is
  // ignored.
  if (!FEdit || Edit != FEdit || IsLocked()) return;
  try {
    // Lives inside the try block, so it is released before either Close below; a lock still held
    // would make Close return and leave the editor open.
    TLock lock(FLockCount);
    TZCLTreeListSubClass* tree = GetTreeList();
    TZCLTreeListNodeList* rows = tree->GetAbsoluteVisibleNodes();
    // Looked up before OnEditing runs, since afterwards the old index may point at another node.
    TZCLTreeListNode* node =
        FParams.RowIndex >= 0 && FParams.RowIndex < rows->GetCount() ? (*rows)[FParams.RowIndex] : nullptr;
    String value = FEditIntf->InplaceGetValue();
    tree->DoEditing(FParams.RowIndex, FParams.ColumnIndex, value);
    // The handler may have moved or removed rows: the value goes to the edited node, wherever
    // its row is now, and nowhere when the node is gone.
    const Integer row = node ? rows->IndexOf(node) : -1;
    if (row >= 0) {
      // If the node was in row 5 and IndexOf now gives 6, both OnEdited and later IsEditing checks
      // work with 6.
      FParams.RowIndex = row;
      node->SetValue(FParams.ColumnIndex, value);
      tree->DoEdited(row, FParams.ColumnIndex);
    }
  } catch (...) {
    // The editor goes whatever a handler raised; the error goes on to the caller.
    Close(Changes, true);
    throw;
  }
  Close(Changes, true);
}

void TZCLTreeListEditingController::EditCancel(TObject* Edit) {
  if (FEdit && Edit == FEdit) Close(0, false);
}

void TZCLTreeListEditingController::EditKeyDown(TObject* Edit, Word& Key, TShiftState Shift) {
  if (!FEdit || Edit != FEdit) return;
  TZCLTreeListSubClass* tree = GetTreeList();
  // The handler sees the key first and may change it; setting it to 0 suppresses the actions
  // below.
  tree->DoEditKeyDown(Key, Shift);
  switch (Key) {
    case VK_RETURN:
      Key = 0;
      EditApply(Edit, 0);
      break;
    case VK_ESCAPE:
      Key = 0;
      EditCancel(Edit);
      break;
    case VK_UP:
    case VK_DOWN: {
      // A multi-line editor keeps its arrows.
      auto* control = dynamic_cast<TWinControl*>(FEdit);
      if (control && (control->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS)) break;
      // Key is a reference and is cleared so that the editor ignores it; the copy is replayed to
      // the tree list after the apply has closed the editor.
      Word key = Key;
      Key = 0;
      EditApply(Edit, 0);
      tree->KeyDown(key, Shift);
      tree->KeyUp(key, Shift);
      break;
    }
    default:
      break;
  }
}

void TZCLTreeListEditingController::Close(TZCLCompoundControlChanges Flags, bool ValueChanged) {
  if (!IsEditing() || IsLocked()) return;
  TZCLTreeListSubClass* tree = GetTreeList();
  // Both fields are cleared before anything else is called, so a nested Close finds no editor and
  // returns.
  FEditIntf = nullptr;
  TComponent* edit = FEdit;
  FEdit = nullptr;
  // During destruction the tree list gets no change notices and no focus, just the release of the
  // editor.
  if (FDestroying || tree->GetComponentState().Contains(csDestroying)) {
    Free(edit);
    return;
  }
  // Never inside the editor's own handlers: it may be closing itself from its key handler.
  TZCLMainThread::QueueProc([edit] { Free(edit); }, this);
  // FParams outlives the editor, so the column index is still valid here.
  if (ValueChanged) tree->NodeValuesChanged(FParams.ColumnIndex);
  if (const Cardinal deferred = tree->GetSorter()->TakeDeferred()) tree->Changed(deferred);
  if (!(Flags & ChangeLayout) && tree->FocusedObject) tree->Changed(0x800);
  if (tree->IsFocused() && tree->GetContainer()->ContainerCanFocus()) {
    try {
      tree->GetContainer()->ContainerSetFocus();
    } catch (...) {
      // The focus stays where it is.
    }
  }
}

// ---- the tree list's side -------------------------------------------------------------------

void TZCLTreeListSubClass::InitializeEditing() {
  FEditingController = CreateEditingController();
  FStyleInplaceEdit = Create<TZCLStyleEdit>(static_cast<TObject*>(this));
  FStyleInplaceEditButton = Create<TZCLStyleEditButton>(static_cast<TObject*>(this));
}

void TZCLTreeListSubClass::FinalizeEditing() {
  if (FEditingController) {
    // Makes Cancel free the editor immediately, before the two styles that DoEditCreate gave it
    // are freed below.
    FEditingController->PrepareForDestruction();
    try {
      FEditingController->Cancel();
    } catch (...) {
      // Going away regardless.
    }
  }
  Free(FEditingController);
  FEditingController = nullptr;
  Free(FStyleInplaceEditButton);
  FStyleInplaceEditButton = nullptr;
  Free(FStyleInplaceEdit);
  FStyleInplaceEdit = nullptr;
}

TZCLTreeListEditingController* TZCLTreeListSubClass::CreateEditingController() {
  return new TZCLTreeListEditingController(this);
}

void TZCLTreeListSubClass::StartEditing(TZCLTreeListNode* Node, TZCLTreeListColumn* Column) {
  FEditingController->StartEditing(Node, Column);
}

bool TZCLTreeListSubClass::RequestEditing(TZCLTreeListNode* Node, TZCLTreeListColumn* Column) {
  StartEditing(Node, Column);
  // False when editing is off, the node is null or no usable editor came back; the exception for a
  // hidden cell passes through.
  return FEditingController->IsEditing();
}

bool TZCLTreeListSubClass::HasOpenEditor(TZCLTreeListNode* Node) {
  return Node ? FEditingController->IsEditing(Node, nullptr) : FEditingController->IsEditing();
}

void TZCLTreeListSubClass::SetStyleInplaceEdit(TZCLStyleEdit* Value) { FStyleInplaceEdit->Assign(Value); }

void TZCLTreeListSubClass::SetStyleInplaceEditButton(TZCLStyleEditButton* Value) {
  FStyleInplaceEditButton->Assign(Value);
}

bool TZCLTreeListSubClass::CreateInplaceEditor(const TZCLInplaceInfo& Params, TComponent*& Edit) {
  Edit = DoEditCreate(Params);
  if (Edit) DoEditInitialize(Params, Edit);
  return Edit != nullptr;
}

TComponent* TZCLTreeListSubClass::DoEditCreate(const TZCLInplaceInfo& Params) {
  bool handled = false;
  TComponent* result = OnEditCreate ? OnEditCreate(this, Params, handled) : nullptr;
  // A handler that returns null but sets handled vetoes the editing; null without handled gets the
  // standard edit.
  if (!result && !handled) {
    auto* edit = TZCLCustomEdit::CreateInplace<TZCLEdit>(Params);
    edit->SetResourceCollection(GetCollection());
    edit->SetStyle(FStyleInplaceEdit);
    edit->SetStyleButton(FStyleInplaceEditButton);
    result = edit;
  }
  return result;
}

void TZCLTreeListSubClass::DoEdited(Integer RowIndex, Integer ColumnIndex) {
  // The events take the column before the row, the reverse of this method's own parameters.
  if (OnEdited) OnEdited(this, ColumnIndex, RowIndex);
}

void TZCLTreeListSubClass::DoEditing(Integer RowIndex, Integer ColumnIndex, String& Value) {
  // Value is passed by reference: what the handler leaves in it is what EditApply stores.
  if (OnEditing) OnEditing(this, ColumnIndex, RowIndex, Value);
}

void TZCLTreeListSubClass::DoEditInitialize(const TZCLInplaceInfo& Params, TComponent* Edit) {
  if (OnEditInitialize) OnEditInitialize(this, Params, Edit);
}

void TZCLTreeListSubClass::DoEditKeyDown(Word& Key, TShiftState Shift) {
  if (OnEditKeyDown) OnEditKeyDown(this, Key, Shift);
}
