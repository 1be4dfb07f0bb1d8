/*
 * Runs the window side of a tree list: rows, options and events live in the engine behind
 * FSubClass, which CreateSubClass makes, while this code handles focus, dialog keys, opacity and
 * publishing. Focus handling and transparency test FSubClass first, so they also work without an
 * engine; the row and hit-test methods expect a live one. Style and resource changes both end in
 * UpdateTransparency, which keeps the opaque flag in step with the style. The declarations at the
 * end tie published names to accessors of the control or straight to event fields of the engine.
 */
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"

#include "vcl/VCL.Messages.h"

// ---- the control ----------------------------------------------------------------------------

const TMessageTable& TZCLCustomTreeList::MessageTable() {
  // The table is built on the first call and chained to the parent's table, so a message not
  // listed here is still looked up among the inherited handlers.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_GETDLGCODE, &TZCLCustomTreeList::WMGetDlgCode)});
  return table;
}

TZCLCustomTreeList::TZCLCustomTreeList(TComponent* AOwner) : TZCLCompoundControl(AOwner) {
  // Touch pans the rows with one finger either way, gliding on when flung.
  TControlStyle style = GetControlStyle();
  // The style set is read, extended and written back, which keeps the flags the base constructor
  // chose.
  style.Include(csGestures);
  SetControlStyle(style);
  // FocusOnClick and TabStop start as true because DeclareProperties gives both a default of true.
  // A declared default only tells form streaming which value need not be written, so a change in
  // one place must be matched in the other.
  SetFocusOnClick(true);
  SetTabStop(true);
}

// The engine must be a TZCLTreeListSubClass or a descendant, because GetSubClass casts FSubClass
// to that type without a check.
TZCLCompoundControlSubClass* TZCLCustomTreeList::CreateSubClass() { return Create<TZCLTreeListSubClass>(this); }

void TZCLCustomTreeList::SetStyle(TZCLStyleTreeList* Value) {
  // Assign copies the settings into the engine's own style object, so the caller keeps Value.
  // Color 1 may have gained or lost its alpha by this, hence the update that follows.
  GetStyle()->Assign(Value);
  UpdateTransparency();
}

TObject* TZCLCustomTreeList::ObjectAtPos(Integer X, Integer Y) {
  // The hit test belongs to the engine and is reused, so this call overwrites the result for the
  // previous point. HitObject must be read after the update.
  UpdateHitTest(X, Y);
  return GetHitTest()->HitObject;
}

void TZCLCustomTreeList::FocusFirstRootChild() {
  TZCLTreeListNode* root = GetRootNode();
  // Goes by the children of the root and not by the visible rows, unlike FocusFirstItem, and does
  // not ask for the keyboard focus. An empty tree keeps its focused node.
  if (root->GetChildrenCount() > 0) SetFocusedNode(root->GetChild(0));
}

void TZCLCustomTreeList::FocusFirstItem() {
  TZCLTreeListNodeList* rows = GetAbsoluteVisibleNodes();
  // With no rows, or a null first entry, the focused node stays as it is, but the control still
  // asks for the keyboard focus below.
  if (rows->GetCount() > 0 && rows->First()) SetFocusedNode(rows->First());
  // In the VCL, SetFocus raises for a window that is disabled or hidden, so CanFocus is asked
  // first.
  if (CanFocus()) SetFocus();
}

bool TZCLCustomTreeList::Focused() {
  if (inherited::Focused()) return true;
  // An open cell editor holds the focus itself, so the inherited test fails while the user types
  // in it. A missing engine, controller or editor answers false.
  TZCLTreeListEditingController* editing = FSubClass ? GetEditingController() : nullptr;
  return editing && editing->GetEditIntf() && editing->GetEditIntf()->InplaceIsFocused();
}

void TZCLCustomTreeList::FocusChanged() {
  // The base handles the change first; only then is the engine asked whether it still counts as
  // focused.
  inherited::FocusChanged();
  // Leaving the tree list (not for its own editor) stores what is being edited.
  if (FSubClass && !FSubClass->IsFocused()) GetEditingController()->ApplyIfEditing();
}

void TZCLCustomTreeList::UpdateTransparency() {
  TControlStyle style = GetControlStyle();
  // csOpaque promises the VCL that the control paints its whole area, so nothing has to be drawn
  // behind it. With alpha in color 1 that promise does not hold and the flag is dropped. Without
  // an engine there is no style to ask, and the control counts as opaque.
  if (FSubClass && GetStyle()->GetColor(1)->HasAlpha())
    style.Exclude(csOpaque);
  else
    style.Include(csOpaque);
  SetControlStyle(style);
}

void TZCLCustomTreeList::ResourceChanged() {
  inherited::ResourceChanged();
  // A style color can come out differently once the resources have changed, so the flag is worked
  // out again after the base has dealt with the change.
  UpdateTransparency();
}

// Without these codes a dialog would use the arrow keys to move between controls. Tab and Enter
// are not asked for, so they keep their dialog meaning.
void TZCLCustomTreeList::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

// ---- published ------------------------------------------------------------------------------

void TZCLTreeList::DeclareProperties(TClassDeclaration<TZCLTreeList>& D) {
  using C = TZCLTreeList;
  using S = TZCLTreeListSubClass;
  // Property names an accessor pair, while Publish takes up a property of an ancestor by its name.
  // Stored forms contain these names, so renaming one breaks their loading.
  D.Property(u"Columns", &C::GetColumns, &C::SetColumns);
  D.Publish(u"DoubleBuffered").Default(true);
  D.Property(u"FocusOnClick", &C::GetFocusOnClick, &C::SetFocusOnClick).Default(true);
  D.Publish(u"Font");
  D.Property(u"OptionsBehavior", &C::GetOptionsBehavior, &C::SetOptionsBehavior);
  D.Property(u"OptionsCustomizing", &C::GetOptionsCustomizing, &C::SetOptionsCustomizing);
  D.Property(u"OptionsSelection", &C::GetOptionsSelection, &C::SetOptionsSelection);
  D.Property(u"OptionsView", &C::GetOptionsView, &C::SetOptionsView);
  D.Property(u"ResourceCollection", &C::GetResourceCollection, &C::SetResourceCollection);
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Property(u"StyleHint", &C::GetStyleHint, &C::SetStyleHint);
  D.Property(u"StyleInplaceEdit", &C::GetStyleInplaceEdit, &C::SetStyleInplaceEdit);
  D.Property(u"StyleInplaceEditButton", &C::GetStyleInplaceEditButton, &C::SetStyleInplaceEditButton);
  D.Property(u"StyleScrollBox", &C::GetStyleScrollBox, &C::SetStyleScrollBox);
  D.Publish(u"TabStop").Default(true);

  // The accessor template is instantiated per event with the engine's field as its argument, so
  // the control holds no handler of its own that could differ from the engine's.
  D.Property(u"OnCalculated", &C::GetEngineEvent<&S::OnCalculated>, &C::SetEngineEvent<&S::OnCalculated>);
  D.Property(u"OnDropSourceData", &C::GetEngineEvent<&S::OnDropSourceData>, &C::SetEngineEvent<&S::OnDropSourceData>);
  D.Property(u"OnDropSourceFinish", &C::GetEngineEvent<&S::OnDropSourceFinish>,
          &C::SetEngineEvent<&S::OnDropSourceFinish>);
  D.Property(u"OnDropSourceStart", &C::GetEngineEvent<&S::OnDropSourceStart>, &C::SetEngineEvent<&S::OnDropSourceStart>);
  D.Property(u"OnGetCursor", &C::GetEngineEvent<&S::OnGetCursor>, &C::SetEngineEvent<&S::OnGetCursor>);
  D.Property(u"OnUpdateState", &C::GetEngineEvent<&S::OnUpdateState>, &C::SetEngineEvent<&S::OnUpdateState>);
  // These eight are events of the control itself, published by name without passing through the
  // engine.
  for (const char16_t* name : {u"OnClick", u"OnDblClick", u"OnKeyDown", u"OnKeyPress", u"OnKeyUp", u"OnMouseDown",
                               u"OnMouseMove", u"OnMouseUp"})
    D.Publish(name);

  D.Property(u"OnCanDeleteSelected", &C::GetEngineEvent<&S::OnCanDeleteSelected>,
          &C::SetEngineEvent<&S::OnCanDeleteSelected>);
  D.Property(u"OnColumnClick", &C::GetEngineEvent<&S::OnColumnClick>, &C::SetEngineEvent<&S::OnColumnClick>);
  D.Property(u"OnCompare", &C::GetEngineEvent<&S::OnCompare>, &C::SetEngineEvent<&S::OnCompare>);
  D.Property(u"OnCustomDrawColumnBar", &C::GetEngineEvent<&S::OnCustomDrawColumnBar>,
          &C::SetEngineEvent<&S::OnCustomDrawColumnBar>);
  D.Property(u"OnCustomDrawNode", &C::GetEngineEvent<&S::OnCustomDrawNode>, &C::SetEngineEvent<&S::OnCustomDrawNode>);
  D.Property(u"OnCustomDrawNodeCell", &C::GetEngineEvent<&S::OnCustomDrawNodeCell>,
          &C::SetEngineEvent<&S::OnCustomDrawNodeCell>);
  D.Property(u"OnCustomDrawNodeCellValue", &C::GetEngineEvent<&S::OnCustomDrawNodeCellValue>,
          &C::SetEngineEvent<&S::OnCustomDrawNodeCellValue>);
  D.Property(u"OnDragSorting", &C::GetEngineEvent<&S::OnDragSorting>, &C::SetEngineEvent<&S::OnDragSorting>);
  D.Property(u"OnDragSortingNodeDrop", &C::GetEngineEvent<&S::OnDragSortingNodeDrop>,
             &C::SetEngineEvent<&S::OnDragSortingNodeDrop>);
  D.Property(u"OnDragSortingNodeOver", &C::GetEngineEvent<&S::OnDragSortingNodeOver>,
             &C::SetEngineEvent<&S::OnDragSortingNodeOver>);
  D.Property(u"OnDrop", &C::GetEngineEvent<&S::OnDrop>, &C::SetEngineEvent<&S::OnDrop>);
  D.Property(u"OnDropOver", &C::GetEngineEvent<&S::OnDropOver>, &C::SetEngineEvent<&S::OnDropOver>);
  D.Property(u"OnEditCreate", &C::GetEngineEvent<&S::OnEditCreate>, &C::SetEngineEvent<&S::OnEditCreate>);
  D.Property(u"OnEdited", &C::GetEngineEvent<&S::OnEdited>, &C::SetEngineEvent<&S::OnEdited>);
  // Two published names reach this one field, so a handler assigned through either replaces the
  // one set through the other.
  D.Property(u"OnEditing", &C::GetEngineEvent<&S::OnEditing>, &C::SetEngineEvent<&S::OnEditing>);
  // The older name of OnEditing: read from stored forms, never written.
  D.Property(u"OnEditApply", &C::GetEngineEvent<&S::OnEditing>, &C::SetEngineEvent<&S::OnEditing>).Stored(false);
  D.Property(u"OnEditInitialize", &C::GetEngineEvent<&S::OnEditInitialize>, &C::SetEngineEvent<&S::OnEditInitialize>);
  D.Property(u"OnEditKeyDown", &C::GetEngineEvent<&S::OnEditKeyDown>, &C::SetEngineEvent<&S::OnEditKeyDown>);
  D.Property(u"OnFocusedColumnChanged", &C::GetEngineEvent<&S::OnFocusedColumnChanged>,
          &C::SetEngineEvent<&S::OnFocusedColumnChanged>);
  D.Property(u"OnFocusedNodeChanged", &C::GetEngineEvent<&S::OnFocusedNodeChanged>,
          &C::SetEngineEvent<&S::OnFocusedNodeChanged>);
  D.Property(u"OnGetNodeBackground", &C::GetEngineEvent<&S::OnGetNodeBackground>,
             &C::SetEngineEvent<&S::OnGetNodeBackground>);
  D.Property(u"OnGetNodeCellDisplayText", &C::GetEngineEvent<&S::OnGetNodeCellDisplayText>,
          &C::SetEngineEvent<&S::OnGetNodeCellDisplayText>);
  D.Property(u"OnGetNodeCellStyle", &C::GetEngineEvent<&S::OnGetNodeCellStyle>,
          &C::SetEngineEvent<&S::OnGetNodeCellStyle>);
  D.Property(u"OnGetNodeChildren", &C::GetEngineEvent<&S::OnGetNodeChildren>, &C::SetEngineEvent<&S::OnGetNodeChildren>);
  // Goes through the engine's own getter and setter, not through a direct write to a field.
  D.Property(u"OnGetNodeClass", &C::GetOnGetNodeClass, &C::SetOnGetNodeClass);
  D.Property(u"OnGetNodeHeight", &C::GetEngineEvent<&S::OnGetNodeHeight>, &C::SetEngineEvent<&S::OnGetNodeHeight>);
  D.Property(u"OnGetNodeGroup", &C::GetEngineEvent<&S::OnGetNodeGroup>, &C::SetEngineEvent<&S::OnGetNodeGroup>);
  D.Property(u"OnNodeChecked", &C::GetEngineEvent<&S::OnNodeChecked>, &C::SetEngineEvent<&S::OnNodeChecked>);
  D.Property(u"OnNodeDblClicked", &C::GetEngineEvent<&S::OnNodeDblClicked>, &C::SetEngineEvent<&S::OnNodeDblClicked>);
  D.Property(u"OnNodeDeleted", &C::GetEngineEvent<&S::OnNodeDeleted>, &C::SetEngineEvent<&S::OnNodeDeleted>);
  D.Property(u"OnSelectionChanged", &C::GetEngineEvent<&S::OnSelectionChanged>,
          &C::SetEngineEvent<&S::OnSelectionChanged>);
  D.Property(u"OnSorted", &C::GetEngineEvent<&S::OnSorted>, &C::SetEngineEvent<&S::OnSorted>);
  D.Property(u"OnSorting", &C::GetEngineEvent<&S::OnSorting>, &C::SetEngineEvent<&S::OnSorting>);
  D.Property(u"OnSortReset", &C::GetEngineEvent<&S::OnSortReset>, &C::SetEngineEvent<&S::OnSortReset>);
}

void RegisterTreeListClasses() {
  // The class registration lets a form being loaded find TZCLTreeList by name; the custom base is
  // not registered.
  RegisterPropertiesLazily<TZCLTreeList>();
  RegisterClasses({TZCLTreeList::StaticClass()});
}
