/*
 * Builds a two-column tree of an object's properties, names beside values, and lets the values be
 * edited in place. A change of inspected object, search text or sort reset goes through Populate,
 * which throws the rows away, creates one property editor per accepted property, filters them and
 * sorts. Each row owns its editor and reads and writes its value through it, so painting, in-place
 * editing and dialogs all start from the row. Expanded paths are stored before the inspected
 * object changes and looked up while new rows are made. The outer control joins the tree with a
 * search box and forwards its properties to both.
 */
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.Expressions.Math.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.Utils.RTTI.h"
#include "zcl/ui/controls/ZCL.UI.ComboBox.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"

namespace {

// Shared by the button painted on a selected row and the button added to an open editor, so the
// two look alike.
constexpr Char kEllipsis[] = u"\u2026";

// A float row's editor shows and reads numbers in the user's format, but hands the row invariant
// text, the form properties are written from: otherwise applying "2.5" unchanged under a decimal
// comma would store 0.
class TInvariantFloatEdit : public TZCLEdit {
  ZCL_CLASS(TInvariantFloatEdit, TZCLEdit)
 public:
  using TZCLEdit::TZCLEdit;
  // A value of 2.5 is handed over as "2.5" even where the user sees and types "2,5".
  String InplaceGetValue() override { return FloatToStr(GetValue().AsDouble(), InvariantFormatSettings()); }
  // The row's text is parsed in the invariant format first and set as a number, which the edit
  // then shows in the user's format. Text that is no number, such as an empty one, goes to the
  // base unchanged.
  void InplaceSetValue(const String& Value) override {
    Extended v = 0;
    if (TryStrToFloat(Value, v, InvariantFormatSettings()))
      SetValue(Variant(double(v)));
    else
      inherited::InplaceSetValue(Value);
  }
};

// Gives null for a null node and for a node of another class, such as the root, so callers can
// pass the focused node without testing it first.
TZCLPropertyEditor* EditorOf(TZCLTreeListNode* Node) {
  auto* node = dynamic_cast<TZCLObjectInspectorNode*>(Node);
  return node ? node->Editor : nullptr;
}

}  // namespace

// ---- node ---------------------------------------------------------------------------------------

TZCLObjectInspectorNode::~TZCLObjectInspectorNode() { Free(Editor); }

// Column 0 shows only what follows the last dot of the editor's name, so "Font.Size" reads "Size"
// below its parent row. Column 1 is the editor's value, and further columns are empty. A node
// without an editor behaves as a plain tree node.
String TZCLObjectInspectorNode::GetValue(Integer Index) {
  if (!Editor) return inherited::GetValue(Index);
  if (Index == 0) {
    const String name = Editor->GetName();
    const size_t dot = name.rfind(u'.');
    return dot == String::npos ? name : name.substr(dot + 1);
  }
  return Index == 1 ? Editor->GetValue() : String();
}

Integer TZCLObjectInspectorNode::GetValuesCount() { return Editor ? 2 : inherited::GetValuesCount(); }

// With an editor present only column 1 can be written; a write to the name column is dropped.
void TZCLObjectInspectorNode::SetValue(Integer Index, const String& Value) {
  if (!Editor) {
    inherited::SetValue(Index, Value);
    return;
  }
  if (Index == 1) Editor->SetValue(Value);
}

// ---- expanded rows --------------------------------------------------------------------------------

TZCLObjectInspectorExpandedNodes::~TZCLObjectInspectorExpandedNodes() {
  for (auto& [cls, list] : FLists) Free(list);
}

// Must run while the tree still shows the object that is about to be left, because the paths are
// read from the live rows. They are filed under the object's class, so another object of the same
// class opens with the same rows expanded. The walk goes down only through expanded rows: an
// expanded row below a collapsed one is not remembered.
void TZCLObjectInspectorExpandedNodes::Store() {
  TObject* inspected = FOwner->GetInspectedObject();
  if (!inspected) return;
  auto* list = Create<TZCLStringList>();
  std::function<void(TZCLTreeListNode*)> visit = [&](TZCLTreeListNode* Node) {
    TZCLTreeListNodeList* children = Node->GetChildrenList();
    if (!children) return;
    for (TZCLTreeListNode* child : *children)
      if (child->GetExpanded()) {
        const String path = FOwner->GetPath(child);
        // Rows that share a path are listed once, as the lookup only asks whether the path is
        // there.
        if (list->IndexOf(path) < 0) list->Add(path);
        visit(child);
      }
  };
  visit(FOwner->GetRootNode());
  // The reference points into the map, so the assignment below replaces the list kept earlier for
  // this class. The map owns its lists and the destructor frees them.
  TZCLStringList*& slot = FLists[inspected->ClassType()];
  Free(slot);
  slot = list;
}

// Looks under the class of the currently inspected object, so that object must be set before its
// rows are built. A class with nothing stored yet gives false, and its rows start collapsed.
bool TZCLObjectInspectorExpandedNodes::IsExpanded(TZCLTreeListNode* Node) {
  TObject* inspected = FOwner->GetInspectedObject();
  if (!inspected) return false;
  auto it = FLists.find(inspected->ClassType());
  return it != FLists.end() && it->second->IndexOf(FOwner->GetPath(Node)) >= 0;
}

// ---- options ----------------------------------------------------------------------------------------

void TZCLObjectInspectorOptionsBehavior::DeclareProperties(TClassDeclaration<TZCLObjectInspectorOptionsBehavior>& D) {
  D.Property(u"AllowExpressions", &TZCLObjectInspectorOptionsBehavior::GetAllowExpressions,
             &TZCLObjectInspectorOptionsBehavior::SetAllowExpressions)
      .Default(false);
}

// The option is copied only from a source of the same type; for other sources the base alone
// decides what happens. The setter is used rather than the field, so an assignment takes the same
// path as a single change.
void TZCLObjectInspectorOptionsBehavior::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZCLObjectInspectorOptionsBehavior*>(Source))
    SetAllowExpressions(source->GetAllowExpressions());
}

void TZCLObjectInspectorOptionsView::DeclareProperties(TClassDeclaration<TZCLObjectInspectorOptionsView>& D) {
  D.Property(u"HighlightNonStorableProperties", &TZCLObjectInspectorOptionsView::GetHighlightNonStorableProperties,
             &TZCLObjectInspectorOptionsView::SetHighlightNonStorableProperties)
      .Default(true);
}

void TZCLObjectInspectorOptionsView::DoAssign(TPersistent* Source) {
  inherited::DoAssign(Source);
  if (auto* source = dynamic_cast<TZCLObjectInspectorOptionsView*>(Source))
    SetHighlightNonStorableProperties(source->GetHighlightNonStorableProperties());
}

// ---- rows ---------------------------------------------------------------------------------------------

bool TZCLObjectInspectorNodeViewInfo::HasEditButton() {
  // The button belongs to the selected row alone, and only if its editor offers a dialog. Hit
  // testing, margins and painting all ask here, which keeps the clickable area and the drawn
  // button in step.
  TZCLTreeListNode* node = GetNode();
  TZCLPropertyEditor* editor = EditorOf(node);
  return node && node->GetSelected() && editor && Supports<IZCLPropertyEditorDialog>(static_cast<IInterface*>(editor));
}

// The button is a square at the right edge, one pixel inside the row. For a row 200 wide and 20
// high the inflated rectangle runs from 1 to 199 and is 18 high, so the button starts at 199 - 18
// = 181. In a row narrower than that the left edge is clamped, and the button shrinks instead of
// leaving the row. The value cell's right margin grows by the button's width so that text ends
// before it.
void TZCLObjectInspectorNodeViewInfo::Calculate(Integer AWidth, Integer AHeight) {
  inherited::Calculate(AWidth, AHeight);
  TRect r = GetBounds();
  r.Inflate(-1, -1);
  r.Left = std::max(r.Left, r.Right - r.Height());
  EditButtonRect = r;
  ValueCellMargins = CellMargins;
  ValueCellMargins.Right += EditButtonRect.Width();
}

// Only the value cell of a row that shows the button gets the wider margin; the margins were
// prepared in Calculate.
TRect TZCLObjectInspectorNodeViewInfo::GetCellMargins(TZCLTreeListColumnViewInfo* Column) {
  if (Column && Column->AbsoluteIndex == 1 && HasEditButton()) return ValueCellMargins;
  return inherited::GetCellMargins(Column);
}

// Runs after the base has filled in the hit, then adds the flag that ProcessMouseClick reads to
// open the dialog.
void TZCLObjectInspectorNodeViewInfo::DoCalculateHitTest(const TPoint& P, const TRect& Bounds, TZCLHitTestInfo* HitTest) {
  inherited::DoCalculateHitTest(P, Bounds, HitTest);
  if (HasEditButton() && EditButtonRect.Contains(P)) {
    HitTest->SetHitObjectFlag(HitFlagEditButton, true);
    HitTest->Cursor = crHandPoint;
  }
}

void TZCLObjectInspectorNodeViewInfo::DoDrawCell(TCanvas* Canvas, const TRect& R, TZCLTreeListColumnViewInfo* Column,
                                                 bool First) {
  auto* tree = static_cast<TZCLObjectInspectorSubClass*>(GetTreeList());
  TZCLTreeListNode* node = GetNode();
  TZCLPropertyEditor* editor = EditorOf(node);
  if (!editor) {
    inherited::DoDrawCell(Canvas, R, Column, First);
    return;
  }
  const bool valueCell = Column && Column->AbsoluteIndex == 1;
  if (valueCell) {
    // The open editor covers this cell, so painting the old value under it is skipped.
    if (tree->GetEditingController()->IsEditing(node, Column->GetColumn())) return;
    IPtr<IZCLPropertyEditorCustomDraw> custom;
    if (Supports(static_cast<IInterface*>(editor), custom)) {
      // A custom-drawn value gets both the full cell and the area inside the margins, which
      // already leaves room for the edit button.
      const TRect m = GetCellMargins(Column);
      custom->Draw(Canvas, R, TRect(R.Left + m.Left, R.Top + m.Top, R.Right - m.Right, R.Bottom - m.Bottom));
      return;
    }
  }
  // The canvas is used for other cells too, so the font colour is put back after the text is
  // drawn.
  const TColor saved = Canvas->GetFont()->GetColor();
  const TColor disabled = tree->GetStyle()->GetTextColor(false);
  // A missing value greys the value cell alone, while a read-only property is greyed in both
  // columns. A non-storable one is greyed in both columns as well, but only while the view option
  // asks for it.
  if ((valueCell && !editor->HasValue()) || editor->IsReadOnly() ||
      (editor->IsNonStorable() && tree->GetInspectorOptionsView()->GetHighlightNonStorableProperties()))
    Canvas->GetFont()->SetColor(disabled);
  inherited::DoDrawCell(Canvas, R, Column, First);
  Canvas->GetFont()->SetColor(saved);
}

// The button is painted after the base has drawn the row, so it lies on top of the cells. The
// canvas font is set anew because the ellipsis is drawn outside the cell code that normally
// prepares it.
void TZCLObjectInspectorNodeViewInfo::DoDraw(TCanvas* Canvas) {
  inherited::DoDraw(Canvas);
  if (!GetNode() || !HasEditButton()) return;
  TZCLTreeListSubClass* tree = GetTreeList();
  AssignCanvasFont(Canvas, tree->GetFont());
  Canvas->GetFont()->SetColor(tree->GetNodeTextColor(GetNode()));
  if (TZCLStyleEditButton* style = tree->GetStyleInplaceEditButton()) style->Draw(Canvas, EditButtonRect, bstNormal, 0);
  TextDraw(Canvas, kEllipsis, EditButtonRect, taCenter, taVerticalCenter, false);
}

// ---- editing -------------------------------------------------------------------------------------------

void TZCLObjectInspectorEditingController::EditApply(TObject* Edit, TZCLCompoundControlChanges) {
  // Applies from any control but the current editor are ignored, as are those that arrive while
  // the controller is locked, for instance during the write below.
  if (!FEdit || Edit != FEdit || IsLocked() || !FEditIntf) return;
  TZCLTreeListSubClass* tree = GetTreeList();
  TZCLTreeListNodeList* rows = tree->GetAbsoluteVisibleNodes();
  // The edit parameters hold a row position, not a node. If that position is no longer within the
  // visible rows nothing is stored, but the closing rule at the end still applies.
  TZCLTreeListNode* node =
      FParams.RowIndex >= 0 && FParams.RowIndex < rows->GetCount() ? (*rows)[FParams.RowIndex] : nullptr;
  if (node) {
    ++FLockCount;
    try {
      // Writing the value can reach the application's change handlers, so the editor interface is
      // tested again before the text is read back into it. The lock count is lowered on the
      // throwing path too, to keep it balanced when a setter rejects the value.
      node->SetValue(FParams.ColumnIndex, FEditIntf->InplaceGetValue());
      // The shown text becomes the property's normalised value.
      if (FEditIntf) FEditIntf->InplaceSetValue(node->GetValue(FParams.ColumnIndex));
    } catch (...) {
      --FLockCount;
      throw;
    }
    --FLockCount;
  }
  // An apply caused by a key, or one made after the tree has lost the focus, ends the edit. In
  // other cases the editor stays open and shows the stored value.
  if (InKeyDown || !tree->IsFocused()) Close(0, true);
}

// Marks the time in which the base handles a key, so that an EditApply raised from there knows to
// close the editor. The earlier value is restored instead of false, which lets a nested call
// return without clearing the outer call's mark.
void TZCLObjectInspectorEditingController::EditKeyDown(TObject* Edit, Word& Key, TShiftState Shift) {
  const bool saved = InKeyDown;
  InKeyDown = true;
  try {
    inherited::EditKeyDown(Edit, Key, Shift);
  } catch (...) {
    InKeyDown = saved;
    throw;
  }
  InKeyDown = saved;
}

// The inner edit box would filter keys by a numeric mask and refuse operators and brackets, so it
// is given the text mask. The outer control keeps its numeric mask, and TextToValue decides by
// that one.
void TZCLObjectInspectorExpressionEdit::UpdateInnerControl() {
  inherited::UpdateInnerControl();
  if (TZCLInnerEdit* e = GetInnerEdit(); e && (GetInputMask() == eimInteger || GetInputMask() == eimFloat))
    e->SetInputMask(eimText);
}

// Numeric text is evaluated as an expression, and empty text counts as 0. For an integer property
// the result is cut towards zero: 3.7 becomes 3 and -3.7 becomes -3. Other masks take the text as
// it is.
Variant TZCLObjectInspectorExpressionEdit::TextToValue(const String& Text) {
  const TZCLEditInputMask mask = GetInputMask();
  if (mask != eimInteger && mask != eimFloat) return inherited::TextToValue(Text);
  const double value = Text.empty() ? 0.0 : TZCLMathExpressionFactory::Instance()->Evaluate(Text).AsDouble();
  if (mask == eimFloat) return Variant(value);
  // The test has to come before the cast, because converting a double that is infinite, not a
  // number or out of range to an integer is undefined in C++. It looks at the uncut result, so
  // 2147483648 raises the error instead of wrapping to a negative number.
  if (!std::isfinite(value) || value < double(std::numeric_limits<Integer>::min()) ||
      value > double(std::numeric_limits<Integer>::max()))
    throw ERangeError(u"%s is not a 32-bit integer", {Text});
  return Variant(static_cast<Integer>(std::trunc(value)));
}

// Floats are shown with a decimal point whatever the user's locale, in the same invariant form
// that the float rows exchange.
String TZCLObjectInspectorExpressionEdit::ValueToText(const Variant& Value) {
  if (VarIsFloat(Value)) return FloatToStr(Value.AsDouble(), InvariantFormatSettings());
  return inherited::ValueToText(Value);
}

// ---- sub-class ---------------------------------------------------------------------------------------------

TZCLObjectInspectorSubClass::TZCLObjectInspectorSubClass(TComponent* AOwner) : TZCLTreeListSubClass(AOwner) {
  // These helpers belong to this object and are freed in its destructor. The two option objects
  // get it as their listener, and the expanded-rows store asks it for the inspected object and for
  // row paths.
  FStyleHatch = Create<TZCLStyleHatch>(static_cast<TObject*>(this));
  FOptionsBehaviorEx = Create<TZCLObjectInspectorOptionsBehavior>(static_cast<IZCLTreeListOptionsListener*>(this));
  FOptionsViewEx = Create<TZCLObjectInspectorOptionsView>(static_cast<IZCLTreeListOptionsListener*>(this));
  FExpandedNodes = Create<TZCLObjectInspectorExpandedNodes>(this);
  // The root was made while the engine's own node class was in force.
  FNodeClass = TZCLObjectInspectorNode::StaticClass();
}

void TZCLObjectInspectorSubClass::AfterConstruction() {
  inherited::AfterConstruction();
  GetOptionsBehavior()->SetCellHints(true);
  GetOptionsBehavior()->SetEditing(true);
  // Rows are compared by their editors' names: UI objects, and too few rows for threads to pay.
  GetOptionsBehavior()->SetSortingUseMultithreading(false);
  GetOptionsView()->GetColumns()->SetAutoWidth(true);
  // The two columns are addressed by position throughout: index 0 is the property name and index 1
  // the value. Adding or moving a column means changing each of those places.
  GetColumns()->Add(String());
  GetColumns()->Add(String());
  // Rows are ordered by name, so the order in which the properties are enumerated does not show.
  SortBy((*GetColumns())[0], sdAscending, true);
  OnGetNodeGroup = TZCLTreeListGetNodeGroupEvent(this, &TZCLObjectInspectorSubClass::GetNodeGroup);
}

TZCLObjectInspectorSubClass::~TZCLObjectInspectorSubClass() {
  // BeforeDestruction has already emptied the tree, and that step still needed the expanded-rows
  // store, so the helpers can only go here.
  Free(FStyleHatch);
  Free(FExpandedNodes);
  Free(FOptionsViewEx);
  Free(FOptionsBehaviorEx);
}

// Letting go of the object removes the free notification and clears the rows while this control is
// still whole. The flag is set first because that step runs Populate, which would otherwise raise
// OnPopulated on an owner that may be closing down.
void TZCLObjectInspectorSubClass::BeforeDestruction() {
  FDestroying = true;
  SetInspectedObject(nullptr);
  inherited::BeforeDestruction();
}

// The inspector's own interfaces are tried first; the rest are left to the tree's implementation.
HRESULT TZCLObjectInspectorSubClass::QueryInterface(const TGUID& IID, void** Obj) {
  if (::detail::QueryInterfaceTable<IZCLObjectInspectorStyleSet, IZCLObjectInspector>(this, IID, Obj)) return S_OK;
  return inherited::QueryInterface(IID, Obj);
}

TZCLCustomResourceCollection* TZCLObjectInspectorSubClass::GetResourceCollection() { return GetCollection(); }

// Without a handler each change is allowed. A handler receives the flag already set to true and
// has to clear it to refuse the new value.
bool TZCLObjectInspectorSubClass::PropertyChanging(TZCLPropertyEditor* Editor, const Variant& Value) {
  bool allow = true;
  if (OnPropertyChanging)
    OnPropertyChanging(this, Editor->GetInstance(), Editor->GetPropInfo(), Editor, Value, allow);
  return allow;
}

// The whole control is repainted, since setting one property can change the value shown in other
// rows.
void TZCLObjectInspectorSubClass::PropertyChanged(TZCLPropertyEditor* Editor) {
  if (OnPropertyChanged) OnPropertyChanged(this, Editor->GetInstance(), Editor->GetPropInfo(), Editor);
  Invalidate();
}

// The order matters. Store needs the old object and its rows, the notification must be taken off
// the old object before the pointer is replaced, and Populate needs the new pointer both for the
// properties and for the expanded paths. Setting the same object again does nothing, so it does
// not refresh the rows.
void TZCLObjectInspectorSubClass::SetInspectedObject(TComponent* Value) {
  if (Value == FInspectedObject) return;
  FExpandedNodes->Store();
  if (FInspectedObject) FInspectedObject->RemoveFreeNotification(this);
  FInspectedObject = Value;
  if (FInspectedObject) FInspectedObject->FreeNotification(this);
  Populate();
}

// When the inspected component is destroyed the tree lets go of it, so no row keeps an editor for
// an object that is gone.
void TZCLObjectInspectorSubClass::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FInspectedObject) SetInspectedObject(nullptr);
}

// An unchanged text returns early, which spares a full rebuild when the search box and a direct
// call deliver the same text.
void TZCLObjectInspectorSubClass::SetSearchText(const String& Value) {
  if (Value == FSearchText) return;
  FSearchText = Value;
  Populate();
}

// The base builds the complete view, and only the part that lays out and paints rows is replaced,
// which brings in the edit button and the greyed text.
TZCLCompoundControlCustomViewInfo* TZCLObjectInspectorSubClass::CreateViewInfo() {
  auto* viewInfo = static_cast<TZCLTreeListViewInfo*>(inherited::CreateViewInfo());
  TZCLTreeListContentViewInfo* content = viewInfo->GetContent();
  content->SetNodeViewInfo(new TZCLObjectInspectorNodeViewInfo(content));
  return viewInfo;
}

// AddEditorNode casts new children to this class without a check, so the class returned here must
// remain TZCLObjectInspectorNode or a descendant.
TClass TZCLObjectInspectorSubClass::DoGetNodeClass() { return TZCLObjectInspectorNode::StaticClass(); }

// The node takes ownership of the editor. It must have the editor before the path is built,
// because its name comes from there. The walk goes up to the root and puts each parent's name in
// front: for a Size row below Font it starts with "Size" and ends with "Font.Size".
void TZCLObjectInspectorSubClass::AddEditorNode(TZCLTreeListNode* Parent, TZCLPropertyEditor* Editor) {
  auto* node = static_cast<TZCLObjectInspectorNode*>(Parent->AddChild());
  node->Editor = Editor;
  String fullName;
  for (TZCLTreeListNode* n = node; n && n != GetRootNode(); n = n->GetParent())
    fullName = fullName.empty() ? n->GetValue(0) : n->GetValue(0) + u"." + fullName;
  Editor->FullName = fullName;
  // The lookup goes by path, so it can only be done once the node hangs under its parent.
  node->SetExpanded(FExpandedNodes->IsExpanded(node));

  IPtr<IZCLPropertyEditorSubProperties> sub;
  // An editor that supplies its own sub-properties takes precedence, and the object behind the
  // property is then not enumerated as well.
  if (Supports(static_cast<IInterface*>(Editor), sub)) {
    sub->GetProperties([&](TZCLPropertyEditor* Child) { AddEditorNode(node, Child); });
    return;
  }
  PPropInfo prop = Editor->GetPropInfo();
  if (prop->PropType->Kind != tkClass) return;
  // Only objects that are not components are opened up as child rows. A component held in a
  // property is usually a reference to something that stands on its own, and following such
  // references could lead back to an object already shown and never end.
  TObject* value = GetObjectProp(Editor->GetInstance(), prop);
  if (value && !value->InheritsFrom(TComponent::StaticClass())) LoadProperties(value, node);
}

// Works in turn with AddEditorNode, which calls back here for the objects held in properties, so
// the tree grows depth first. Objects that do not descend from TPersistent add no rows.
void TZCLObjectInspectorSubClass::LoadProperties(TObject* Object, TZCLTreeListNode* Parent) {
  auto* instance = dynamic_cast<TPersistent*>(Object);
  if (!instance) return;
  for (PPropInfo prop : ::GetPropList(Object)) {
    // A property has to pass three tests: an editor class exists for it, it is not marked hidden,
    // and the OnPropertyAdd handler does not refuse it. The editor is created only after that, so
    // a skipped property leaves nothing to free.
    TZCLPropertyEditorClass cls = TZCLPropertyEditors::GetEditorClass(prop, Object);
    if (!cls) continue;
    if (TRTTI::GetAttribute(Object, prop, HiddenAttribute::StaticClass())) continue;
    bool allow = true;
    if (OnPropertyAdd) OnPropertyAdd(this, Object, prop, allow);
    if (!allow) continue;
    AddEditorNode(Parent, cls->Create<TZCLPropertyEditor>(prop, instance, static_cast<IZCLObjectInspector*>(this)));
  }
}

// A row stays if its name or its value matches, and then its whole subtree stays untouched.
// Otherwise its children are filtered first, and it survives only if one of them is left.
// Searching "size" thus keeps an otherwise unmatched Font row, expanded, for the sake of its Size
// child. The loop runs backwards because freeing a child shifts the ones after it.
void TZCLObjectInspectorSubClass::Filter(TZCLTreeListNode* Node, TZCLSearchString* Matcher) {
  for (Integer i = Node->GetChildrenCount() - 1; i >= 0; --i) {
    TZCLTreeListNode* child = Node->GetChild(i);
    Matcher->BeginCompare();
    Matcher->CompareCore(child->GetValue(0));
    const bool byName = Matcher->EndCompare();
    bool matches = byName;
    if (!matches) {
      Matcher->BeginCompare();
      Matcher->CompareCore(child->GetValue(1));
      matches = Matcher->EndCompare();
    }
    if (matches) continue;
    Filter(child, Matcher);
    child->SetExpanded(true);
    if (child->GetChildrenCount() == 0) Free(child);
  }
}

// Rebuilds all rows, so node and editor pointers taken before the call are no longer valid after
// it.
void TZCLObjectInspectorSubClass::Populate() {
  BeginUpdate();
  try {
    Clear();
    if (FInspectedObject) LoadProperties(FInspectedObject, GetRootNode());
    if (!FSearchText.empty()) {
      TZCLSearchString matcher(FSearchText, true);
      Filter(GetRootNode(), &matcher);
    }
    // Grouping is switched on for the sort so that rows are assigned to groups. Empty groups are
    // then removed and the rest counted: with two or more the headings stay, while a single group
    // would add a heading that separates nothing, so grouping goes off again.
    GetOptionsBehavior()->SetGroups(true);
    Resort();
    if (TZCLTreeListNode* focused = GetFocusedNode()) MakeVisible(focused);
    GetGroups()->RemoveEmpty();
    GetOptionsBehavior()->SetGroups(GetGroups()->GetCount() > 1);
  } catch (...) {
    // The update is closed on both ways out, as an unmatched BeginUpdate would leave the control
    // waiting. OnPopulated is raised after the end of the update, so its handler meets the
    // finished rows, and it is not raised if building them failed.
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (!FDestroying && OnPopulated) OnPopulated(this);
}

// The rows are created afresh instead of being put back in order, and the base does its part on
// the new ones.
void TZCLObjectInspectorSubClass::DoSortReset() {
  Populate();
  inherited::DoSortReset();
}

// Without a handler the group name stays as it was passed in.
void TZCLObjectInspectorSubClass::GetNodeGroup(TObject*, TZCLTreeListNode* Node, String& GroupName) {
  if (OnPropertyGetGroupName) OnPropertyGetGroupName(this, Node, GroupName);
}

// Follows the path one name at a time from the root. For "Font.Size" the first part is "Font", the
// search moves on to position 5, and "Size" is then looked up among the children of Font. A part
// that is not found ends the loop with null, as does an empty path.
TZCLTreeListNode* TZCLObjectInspectorSubClass::FindNode(const String& Path) {
  if (Path.empty()) return nullptr;
  TZCLTreeListNode* node = GetRootNode();
  size_t start = 0;
  while (node) {
    const size_t dot = Path.find(u'.', start);
    const String part = Path.substr(start, dot == String::npos ? String::npos : dot - start);
    node->GetChildrenCount();  // loads children on demand
    TZCLTreeListNode* found = nullptr;
    node = node->Find(found, part, 0, false) ? found : nullptr;
    if (dot == String::npos) break;
    start = dot + 1;
  }
  return node;
}

// Does nothing for a null node or for an editor without a dialog, so the mouse and key handlers
// call it without asking first.
void TZCLObjectInspectorSubClass::ExecuteDialog(TZCLTreeListNode* Node) {
  IPtr<IZCLPropertyEditorDialog> dialog;
  if (TZCLPropertyEditor* editor = EditorOf(Node); editor && Supports(static_cast<IInterface*>(editor), dialog))
    dialog->Execute();
}

TZCLTreeListEditingController* TZCLObjectInspectorSubClass::CreateEditingController() {
  return Create<TZCLObjectInspectorEditingController>(static_cast<TZCLTreeListSubClass*>(this));
}

// With expressions allowed the expression edit serves all masks, and the invariant float edit is
// used only without them. The value is set last, because the edit interprets it according to the
// mask set just before.
TComponent* TZCLObjectInspectorSubClass::CreateTextEditor(const TZCLInplaceInfo& Params, TZCLPropertyEditor* Editor,
                                                          TZCLEditInputMask Mask) {
  TZCLCustomTextEdit* edit = nullptr;
  if (FOptionsBehaviorEx->GetAllowExpressions())
    edit = TZCLCustomEdit::CreateInplace<TZCLObjectInspectorExpressionEdit>(Params);
  else if (Mask == eimFloat)
    edit = TZCLCustomEdit::CreateInplace<TInvariantFloatEdit>(Params);
  else
    edit = TZCLCustomEdit::CreateInplace<TZCLEdit>(Params);
  edit->SetResourceCollection(GetCollection());
  edit->SetReadOnly(Editor->IsReadOnly());
  edit->SetStyle(GetStyleInplaceEdit());
  edit->SetStyleButton(GetStyleInplaceEditButton());
  edit->SetInputMask(Mask);
  edit->InplaceSetValue(Editor->GetValue());
  return edit;
}

// Only the value column of a row whose editor permits it gets an in-place control; otherwise Edit
// stays null. An editor's own edit box comes first, then a combo box for a list of values, and
// only then a text edit picked by the property's type.
bool TZCLObjectInspectorSubClass::CreateInplaceEditor(const TZCLInplaceInfo& Params, TComponent*& Edit) {
  Edit = nullptr;
  TZCLTreeListNode* focused = GetFocusedNode();
  TZCLPropertyEditor* editor = EditorOf(focused);
  if (Params.ColumnIndex != 1 || !editor || !editor->AllowInplaceEditing()) return true;

  IPtr<IZCLPropertyEditorCustomEditBox> custom;
  IPtr<IZCLPropertyEditorValueList> values;
  IInterface* intf = static_cast<IInterface*>(editor);
  if (Supports(intf, custom)) {
    Edit = custom->CreateEditBox(Params);
  } else if (Supports(intf, values)) {
    auto* combo = TZCLComboBox::CreateInplaceComboBox(Params);
    combo->SetReadOnly(editor->IsReadOnly());
    combo->SetStyle(GetStyleInplaceEdit());
    combo->SetStyleButton(GetStyleInplaceEditButton());
    combo->SetStyleDropDownList(TZCLTreeListSubClass::GetStyle());
    if (TZCLStyleScrollBox* scrollBox = GetStyleScrollBox()) combo->SetStyleDropDownListScrollBox(scrollBox);
    // The holder frees the temporary list even if GetValues throws. Each item is passed on with
    // its associated object, not just its text.
    TObjectHolder<TZCLStringList> list(Create<TZCLStringList>());
    values->GetValues(list.Get());
    for (Integer i = 0; i < list->GetCount(); ++i)
      combo->GetItems()->AddObject(list->GetStrings(i), list->GetObjects(i));
    // A current value that is not in the list yields a negative index, so no item is selected.
    combo->SetItemIndex(list->IndexOf(editor->GetValue()));
    list.Reset();
    Edit = combo;
  } else {
    switch (editor->GetPropInfo()->PropType->Kind) {
      case tkInteger:
      case tkInt64:
        Edit = CreateTextEditor(Params, editor, eimInteger);
        break;
      case tkFloat:
        Edit = CreateTextEditor(Params, editor, eimFloat);
        break;
      case tkVariant:
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        Edit = CreateTextEditor(Params, editor, eimText);
        break;
      // Other kinds, such as class properties, get no in-place control here; their rows are
      // changed through child rows or a dialog.
      default:
        break;
    }
  }
  IPtr<IZCLPropertyEditorDialog> dialog;
  // The cast also filters out a null Edit, so the dialog button is added only where a control of
  // the edit family was really made.
  if (auto* text = dynamic_cast<TZCLCustomEdit*>(Edit); text && Supports(intf, dialog))
    text->GetButtons()->Add(kEllipsis)->OnClick = TNotifyEvent(this, &TZCLObjectInspectorSubClass::EditButtonClick);
  return true;
}

// The dialog writes the property itself, so the in-place edit is cancelled afterwards rather than
// applied. Applying it would put the text from before the dialog back over the new value.
void TZCLObjectInspectorSubClass::EditButtonClick(TObject*) {
  ExecuteDialog(GetFocusedNode());
  GetEditingController()->Cancel();
}

void TZCLObjectInspectorSubClass::ProcessMouseDown(TMouseButton Button, TShiftState Shift) {
  // A press elsewhere moves the focus off the edited row, which closes its editor without
  // storing: what was typed is kept first, as Tab keeps it.
  TZCLTreeListEditingController* editing = GetEditingController();
  if (editing->IsEditing() && editing->IsModified()) editing->ApplyIfEditing();
  inherited::ProcessMouseDown(Button, Shift);
}

// A click on the edit button runs the dialog, and a plain left click on a row opens its value
// editor. Clicks on check boxes, expand buttons or the resize zone, and those outside a row, keep
// the tree's usual behaviour.
void TZCLObjectInspectorSubClass::ProcessMouseClick(TMouseButton Button, TShiftState Shift) {
  TZCLHitTestInfo* hitTest = GetHitTest();
  auto* node = dynamic_cast<TZCLTreeListNode*>(hitTest->HitObject);
  if (node && hitTest->GetHitObjectFlag(TZCLObjectInspectorNodeViewInfo::HitFlagEditButton)) {
    ExecuteDialog(node);
    return;
  }
  if (!node || Button != TMouseButton::Left || hitTest->GetHitObjectFlag(HitFlagCheckBox) ||
      hitTest->GetHitObjectFlag(HitFlagExpandButton) || hitTest->GetHitObjectFlag(3 /* resize zone */)) {
    inherited::ProcessMouseClick(Button, Shift);
    return;
  }
  StartEditing(node, (*GetColumns())[1]);
  // One click both opens and operates the editor: a check box toggles, a combo box drops down.
  auto* control = dynamic_cast<TWinControl*>(GetEditingController()->GetEdit());
  if (!control || !control->HandleAllocated()) return;
  TWinControl* host = GetContainer()->ContainerGetControl();
  // The hit point is relative to the tree's host, so it goes by way of screen coordinates into the
  // editor's own. With an editor starting at x = 100, a click at 130 becomes 30 and is passed on.
  // A click on the name at 40 becomes -60, falls outside, and only opens the editor.
  const TPoint p = control->ScreenToClient(host->ClientToScreen(hitTest->HitPoint));
  if (!control->GetClientRect().Contains(p)) return;
  const LPARAM at = MAKELPARAM(p.X, p.Y);
  // The messages are posted, not sent, so the editor gets its click after the handling of the
  // current one has returned.
  PostMessage(control->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessage(control->GetHandle(), WM_LBUTTONUP, 0, at);
}

// Only rows without children open their dialog this way, and only if no editor is open by then.
void TZCLObjectInspectorSubClass::ProcessMouseDblClick(TMouseButton Button, TShiftState Shift) {
  inherited::ProcessMouseDblClick(Button, Shift);
  auto* node = dynamic_cast<TZCLTreeListNode*>(GetHitTest()->HitObject);
  if (Button == TMouseButton::Left && node && node->GetChildrenCount() == 0 && !GetEditingController()->IsEditing())
    ExecuteDialog(node);
}

// The key is copied first because the base receives it by reference and may change it. Enter opens
// the value editor, and where the row has none it runs the dialog instead.
void TZCLObjectInspectorSubClass::ProcessKeyDown(Word& Key, TShiftState Shift) {
  const Word key = Key;
  inherited::ProcessKeyDown(Key, Shift);
  if (key != VK_RETURN) return;
  TZCLTreeListNode* node = GetFocusedNode();
  if (!node) return;
  StartEditing(node, (*GetColumns())[1]);
  if (!GetEditingController()->IsEditing()) ExecuteDialog(node);
}

// ---- controls ---------------------------------------------------------------------------------------------

TZCLCompoundControlSubClass* TZCLObjectInspectorControl::CreateSubClass() {
  return Create<TZCLObjectInspectorSubClass>(static_cast<TComponent*>(this));
}

// Both inner controls are created and owned here. The tree fills the area and the search box sits
// above it with a gap of 6 below. The box starts hidden, in line with the SearchBox property's
// default of false.
TZCLObjectInspector::TZCLObjectInspector(TComponent* AOwner) : TZCLContainer(AOwner) {
  FControl = Create<TZCLObjectInspectorControl>(static_cast<TComponent*>(this));
  FControl->SetAlign(alClient);
  FControl->SetParent(this);
  // Typing in the tree searches the name column.
  FControl->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  FControl->OnKeyDown = TKeyEvent(this, &TZCLObjectInspector::ControlKeyDown);
  FSearchEdit = Create<TZCLSearchEdit>(static_cast<TComponent*>(this));
  FSearchEdit->SetAlign(alTop);
  FSearchEdit->SetAlignWithMargins(true);
  FSearchEdit->GetMargins()->SetAll(0);
  FSearchEdit->GetMargins()->SetBottom(6);
  FSearchEdit->SetFocusControl(FControl);
  FSearchEdit->SetTabOrder(0);
  FSearchEdit->OnChange = TNotifyEvent(this, &TZCLObjectInspector::SearchChange);
  FSearchEdit->SetVisible(false);
  FSearchEdit->SetParent(this);
  SetBorders({});
  // The default size is used only if neither width nor height has been set yet, so a size given by
  // the base is kept.
  if (GetWidth() == 0 && GetHeight() == 0) SetBounds(GetLeft(), GetTop(), 200, 400);
}

// Most of these properties have no storage here; their accessors forward to the tree or the search
// box. As the inner controls are kept out of GetChildren, these properties are how their settings
// get saved with a form.
void TZCLObjectInspector::DeclareProperties(TClassDeclaration<TZCLObjectInspector>& D) {
  D.Publish(u"Borders").Default(TZCLBorders{});
  D.Property(u"InspectedObject", &TZCLObjectInspector::GetInspectedObject, &TZCLObjectInspector::SetInspectedObject);
  D.Property(u"OptionsBehavior", &TZCLObjectInspector::GetOptionsBehavior, &TZCLObjectInspector::SetOptionsBehavior);
  D.Property(u"OptionsView", &TZCLObjectInspector::GetOptionsView, &TZCLObjectInspector::SetOptionsView);
  D.Property(u"SearchBox", &TZCLObjectInspector::GetSearchBox, &TZCLObjectInspector::SetSearchBox).Default(false);
  D.Property(u"SearchBoxTextHint", &TZCLObjectInspector::GetSearchBoxTextHint,
             &TZCLObjectInspector::SetSearchBoxTextHint)
      .Default(u"");
  using C = TZCLObjectInspector;
  using S = TZCLObjectInspectorSubClass;
  using T = TZCLObjectInspectorControl;
  D.Property(u"Style", &C::GetStyle, &C::SetStyle);
  D.Property(u"StyleHatch", &C::GetStyleHatch, &C::SetStyleHatch);
  D.Property(u"StyleInplaceEdit", &C::GetStyleInplaceEdit, &C::SetStyleInplaceEdit);
  D.Property(u"StyleInplaceEditButton", &C::GetStyleInplaceEditButton, &C::SetStyleInplaceEditButton);
  D.Property(u"StyleScrollBox", &C::GetStyleScrollBox, &C::SetStyleScrollBox);
  D.Property(u"StyleSearchEdit", &C::GetStyleSearchEdit, &C::SetStyleSearchEdit);
  D.Property(u"StyleSearchEditButton", &C::GetStyleSearchEditButton, &C::SetStyleSearchEditButton);
  D.Property(u"OnPopulated", &C::GetInspectorEvent<&S::OnPopulated>, &C::SetInspectorEvent<&S::OnPopulated>);
  D.Property(u"OnPropertyAdd", &C::GetInspectorEvent<&S::OnPropertyAdd>, &C::SetInspectorEvent<&S::OnPropertyAdd>);
  D.Property(u"OnPropertyChanging", &C::GetInspectorEvent<&S::OnPropertyChanging>,
             &C::SetInspectorEvent<&S::OnPropertyChanging>);
  D.Property(u"OnPropertyChanged", &C::GetInspectorEvent<&S::OnPropertyChanged>,
             &C::SetInspectorEvent<&S::OnPropertyChanged>);
  D.Property(u"OnPropertyGetGroupName", &C::GetInspectorEvent<&S::OnPropertyGetGroupName>,
             &C::SetInspectorEvent<&S::OnPropertyGetGroupName>);
  // This event is the control's own rather than a forwarded one, because the constructor already
  // uses the tree's OnKeyDown for ControlKeyDown, which raises it.
  D.Event(u"OnKeyDown", &C::OnKeyDown);
  D.Property(u"OnKeyPress", &C::GetControlEvent<&T::OnKeyPress>, &C::SetControlEvent<&T::OnKeyPress>);
  D.Property(u"OnKeyUp", &C::GetControlEvent<&T::OnKeyUp>, &C::SetControlEvent<&T::OnKeyUp>);
  D.Property(u"OnMouseDown", &C::GetControlEvent<&T::OnMouseDown>, &C::SetControlEvent<&T::OnMouseDown>);
  D.Property(u"OnMouseMove", &C::GetControlEvent<&T::OnMouseMove>, &C::SetControlEvent<&T::OnMouseMove>);
  D.Property(u"OnMouseUp", &C::GetControlEvent<&T::OnMouseUp>, &C::SetControlEvent<&T::OnMouseUp>);
}

TZCLStyleEdit* TZCLObjectInspector::GetStyleSearchEdit() const { return FSearchEdit->GetStyle(); }

void TZCLObjectInspector::SetStyleSearchEdit(TZCLStyleEdit* Value) { FSearchEdit->SetStyle(Value); }

TZCLStyleButton* TZCLObjectInspector::GetStyleSearchEditButton() const { return FSearchEdit->GetStyleButton(); }

void TZCLObjectInspector::SetStyleSearchEditButton(TZCLStyleButton* Value) { FSearchEdit->SetStyleButton(Value); }

TComponent* TZCLObjectInspector::GetInspectedObject() const {
  // The cast holds because the setter accepts nothing but components.
  return static_cast<TComponent*>(GetSubClass()->GetInspectedObject());
}

// The text is cleared on showing and on hiding, so that a hidden box does not hold a search the
// user can no longer see.
void TZCLObjectInspector::SetSearchBox(bool Value) {
  if (FSearchBox == Value) return;
  FSearchBox = Value;
  FSearchEdit->Clear();
  FSearchEdit->SetVisible(Value);
}

String TZCLObjectInspector::GetSearchBoxTextHint() const { return FSearchEdit->GetTextHint(); }

void TZCLObjectInspector::SetSearchBoxTextHint(const String& Value) { FSearchEdit->SetTextHint(Value); }

void TZCLObjectInspector::SetSearchText(const String& Text) {
  // If the box later reports this same text through SearchChange, the tree finds it unchanged and
  // does not rebuild a second time.
  if (Text != FSearchEdit->GetText()) FSearchEdit->SetText(Text);
  // Also when the box shows the text already: the filter then follows the box at once, not after
  // the box's typing delay.
  GetSubClass()->SetSearchText(Text);
}

void TZCLObjectInspector::Invalidate() {
  inherited::Invalidate();
  FControl->Invalidate();
}

// Both inner controls are handed the same collection, so they take their styles from the same
// place as the container.
void TZCLObjectInspector::ResourceCollectionChanged() {
  inherited::ResourceCollectionChanged();
  FControl->SetResourceCollection(GetResourceCollection());
  FSearchEdit->SetResourceCollection(GetResourceCollection());
}

void TZCLObjectInspector::SearchChange(TObject*) { GetSubClass()->SetSearchText(FSearchEdit->GetText()); }

void TZCLObjectInspector::Localize(const String& Section, const String& Name) {
  inherited::Localize(Section, Name);
  // The control's own sub-section, as for the items and buttons of other controls.
  SetSearchBoxTextHint(LangGet(Section + u"." + Name, u"th", String()));
}

// The tree and the search box are left out because the constructor makes them. If they were
// written to a form as well, loading it would create them a second time.
void TZCLObjectInspector::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  inherited::GetChildren(
      [&](TComponent* Child) {
        if (Child != FControl && Child != FSearchEdit) Proc(Child);
      },
      Root);
}

// F3 moves the focus to the search box when that is shown and can take it. The event is raised in
// either case, with this control as the sender instead of the inner tree.
void TZCLObjectInspector::ControlKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_F3 && FSearchBox && FSearchEdit->CanFocus()) FSearchEdit->SetFocus();
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

// Moves the editor one visible row down or up, storing modified text first. It returns false
// without a focused row or at either end, which lets Tab leave the control.
bool TZCLObjectInspector::FocusNextRow(bool Backward) {
  TZCLObjectInspectorSubClass* tree = GetSubClass();
  TZCLTreeListNodeList* rows = tree->GetAbsoluteVisibleNodes();
  const Integer row = rows->IndexOf(tree->GetFocusedNode());
  const Integer next = Backward ? row - 1 : row + 1;
  if (row < 0 || next < 0 || next >= rows->GetCount()) return false;
  TZCLTreeListEditingController* editing = tree->GetEditingController();
  if (editing->IsEditing() && editing->IsModified()) editing->ApplyIfEditing();
  TZCLTreeListNode* target = (*tree->GetAbsoluteVisibleNodes())[next];
  tree->SetFocusedNode(target);
  tree->StartEditing(target, (*tree->GetColumns())[1]);
  return true;
}

// Handles keys pressed in child controls such as an open editor. Tab is marked as handled only if
// the editor moved to another row; past the last or first row the result is left alone, so normal
// focus navigation goes on. F3 is always consumed, even without a search box.
void TZCLObjectInspector::CMChildKey(TMessage& Message) {
  const Word key = static_cast<Word>(Message.WParam);
  const TShiftState shift = KeyboardStateToShiftState();
  if (key == VK_TAB) {
    if (FocusNextRow(shift.Contains(ssShift))) Message.Result = 1;
    return;
  }
  if (key == VK_F3) {
    Message.Result = 1;
    if (FSearchBox && FSearchEdit->CanFocus()) FSearchEdit->SetFocus();
    // The event takes the key by reference, so it gets a copy; a change made by the handler has no
    // effect on the message.
    Word k = key;
    if (OnKeyDown) OnKeyDown(this, k, shift);
    return;
  }
  inherited::CMChildKey(Message);
}

// The table is built once, on first use, and links to the base class's table so that other
// messages are still found there.
const TMessageTable& TZCLObjectInspector::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(CM_CHILDKEY, &TZCLObjectInspector::CMChildKey)});
  return table;
}

// The class itself is registered so that a form being loaded can find it by name; the options and
// the expression edit need only their properties declared.
void RegisterObjectInspectorClasses() {
  RegisterPropertiesLazily<TZCLObjectInspectorOptionsBehavior>();
  RegisterPropertiesLazily<TZCLObjectInspectorOptionsView>();
  RegisterPropertiesLazily<TZCLObjectInspectorExpressionEdit>();
  RegisterPropertiesLazily<TZCLObjectInspector>();
  RegisterClass(TZCLObjectInspector::StaticClass());
}
