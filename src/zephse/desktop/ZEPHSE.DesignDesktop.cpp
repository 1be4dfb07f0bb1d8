/*
 * Hosts the skin's forms on a zoomable, scrolling design surface and lets the user select, move,
 * size, show and hide their elements. HookMessage receives the messages of the hosted forms, turns
 * mouse positions into desktop coordinates and passes them to the selection and the drag helper.
 * Select and SetActiveForm are the two points through which state changes: they bring the tree,
 * inspector, selection frame, rulers and guidelines into step. The engine reports its own changes
 * back through the Changed methods, and a set of flags (loading, docking, updating visibility,
 * changing the active form, laying out) keeps those reports from starting the same work again. A
 * load goes between BeginLoading and EndLoading, which ends in one Rebuild.
 */
#include "zephse/desktop/ZEPHSE.DesignDesktop.h"

#include <algorithm>
#include <iterator>

#include "os/OS.Dialogs.h"
#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zse/controls/ZSE.Controls.h"
#include "vcl/VCL.AppEvnts.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/base/ZCL.FileFormats.INI.h"
#include "zcl/base/ZCL.FileFormats.XML.h"
#include "zcl/base/ZCL.Utils.Casts.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zcl/ui/controls/ZCL.UI.Edit.DropDown.h"
#include "zcl/ui/controls/ZCL.UI.Edit.Text.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.PropertyEditors.h"
#include "zcl/ui/inspector/ZCL.UI.Controls.ObjectInspector.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.QAT.h"
#include "zephse/desktop/ZEPHSE.DesignDesktop.StructureBrowser.h"
#include "zephse/desktop/ZEPHSE.Palette.h"
#include "zse/engine/ZSE.Forms.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

// The keyboard hook is a plain callback without an object, so it finds its desktop here. The
// newest desktop takes the place, and a destructor clears it only if it still names the desktop
// that goes.
TZEPHSEDesignDesktop* GDesktop = nullptr;

// Distance from the client corner to the zero point of the skin content while no element is
// selected. RulerPress subtracts it and UpdateRulers starts from it, so both must use the same
// value.
constexpr Integer Origin = ZEPHSEDesktopContentOffset;

// The macros sign-extend each half: screen positions left of or above the primary monitor are
// negative, and plain low and high words would turn them into large positive numbers.
TPoint PointFromLParam(LPARAM L) { return TPoint(GET_X_LPARAM(L), GET_Y_LPARAM(L)); }
LPARAM PointToLParam(const TPoint& P) { return MAKELPARAM(P.X, P.Y); }

// A form stands for itself, an item or control for the form it lies on; anything else gives null.
// Callers pass the selection as it is, and a null result means that there is nothing to frame.
TZSEBaseForm* FormOf(TComponent* Element) {
  if (auto* form = ZCLCachedCast<TZSEBaseForm>(Element)) return form;
  if (auto* item = ZCLCachedCast<TZSECustomVisualItem>(Element)) return ZCLCachedCast<TZSEBaseForm>(item->GetForm());
  return nullptr;
}

// Layout items hand a new DPI down to their child items but not to the controls they hold: the
// desktop's zoom reaches those here.
void SpreadDpiToControls(TZSELayoutCustomItem* Item) {
  // An item that holds no controls is still descended into below, since a container may sit at any
  // depth under plain groups.
  IPtr<IZSEControlContainer> container;
  if (Supports(static_cast<TObject*>(Item), container))
    for (TZSECustomVisualItem* control : container->GetControls()) control->TakeParentDpi();
  for (Integer i = 0; i < Item->GetCount(); ++i) SpreadDpiToControls(Item->GetItem(i));
}

// Two unrelated edit families count as edits. The Alt hook and the arrow shortcuts both ask here,
// so that a user typing text keeps those keys.
bool IsEditControl(TControl* Control) {
  return dynamic_cast<TCustomEdit*>(Control) || dynamic_cast<TZCLCustomEdit*>(Control);
}

}  // namespace

// ---- style and helper ----

void TZEPHSEDesignDesktopStyle::DeclareProperties(TClassDeclaration<TZEPHSEDesignDesktopStyle>& D) {
  // The index 4 is the slot that InitializeResources fills with the default through GetColor(4);
  // the two must stay equal.
  D.Property(u"ColorGuidelines", 4, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
}

void TZEPHSEDesignDesktopStyle::InitializeResources() {
  inherited::InitializeResources();
  // TColor keeps blue in the high byte and red in the low one, so this value is cyan and not
  // yellow.
  GetColor(4)->InitializeAsColor(u"", TColor(0xFFFF00));
}

// The angle brackets set a substitute text apart from a real name: null gives <unassigned>, an
// unnamed element its class name in brackets.
String TZEPHSEDesignDesktopHelper::DisplayText(TComponent* Element) {
  if (!Element) return u"<unassigned>";
  if (!Element->GetName().empty()) return Element->GetName();
  return u"<" + Element->ClassName() + u">";
}

// Answers for controls and layout items. A form or null gives false, and SetVisible does nothing
// for them, so a toggle on such an element changes nothing.
bool TZEPHSEDesignDesktopHelper::IsVisible(TComponent* Element) {
  if (auto* control = dynamic_cast<TZSEControl*>(Element)) return control->GetVisible();
  if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(Element)) return item->GetVisible();
  return false;
}

void TZEPHSEDesignDesktopHelper::SetVisible(TComponent* Element, bool Value) {
  if (auto* control = dynamic_cast<TZSEControl*>(Element))
    control->SetVisible(Value);
  else if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(Element))
    item->SetVisible(Value);
}

// ---- the desktop ----

TZEPHSEDesignDesktop::TZEPHSEDesignDesktop(TComponent* AOwner) : TZCLScrollBox(AOwner) {
  // Set here, while the helper objects follow in AfterConstruction; methods that can run in
  // between therefore test their pointers first.
  GDesktop = this;
  SetTabStop(true);
  TControlStyle style = GetControlStyle();
  style.Include(csCaptureMouse);
  style.Include(csDoubleClicks);
  style.Include(csClickEvents);
  SetControlStyle(style);
}

// BeforeDestruction has already run by now and still needed these helpers, for cancelling the drag
// and clearing the guidelines. The selection frame and the toolbar are not freed here: the desktop
// is their parent.
TZEPHSEDesignDesktop::~TZEPHSEDesignDesktop() {
  Free(FDragHelper);
  Free(FGuidelines);
  Free(FStyleHatch);
  if (GDesktop == this) GDesktop = nullptr;
}

TZEPHSEDesignDesktop* TZEPHSEDesignDesktop::Instance() { return GDesktop; }

void TZEPHSEDesignDesktop::AfterConstruction() {
  inherited::AfterConstruction();
  // The guidelines must exist before StyleResourceChanged below, which hands them their colour.
  // The frame and the toolbar start hidden, and UpdateSelection shows them once an element is
  // selected.
  FStyleHatch = Create<TZCLStyleHatch>(static_cast<TObject*>(this));
  FGuidelines = Create<TZEPHSEDesignDesktopGuidelines>(static_cast<TZEPHSEGuidelinesHost*>(this));
  FGuidelines->SetVisible(true);
  FDragHelper = Create<TZEPHSEDesignDesktopDragHelper>(this);
  FSelection = Create<TZEPHSEDesignDesktopSelection>(this);
  FSelection->SetParent(this);
  FSelection->SetVisible(false);
  FQuickAccessToolbar = Create<TZEPHSEDesignDesktopQuickAccessToolbar>(this);
  FQuickAccessToolbar->SetParent(this);
  FQuickAccessToolbar->SetVisible(false);
  FApplicationEvents = Create<TApplicationEvents>(this);
  FApplicationEvents->OnShortCut = TShortCutEvent(this, &TZEPHSEDesignDesktop::ApplicationShortCut);
  StyleResourceChanged();
  // The hook is bound to this thread alone, which is why it needs no module handle.
  // BeforeDestruction takes it off again before the desktop goes.
  FKeyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc, nullptr, static_cast<DWORD>(GetCurrentThreadId()));
}

void TZEPHSEDesignDesktop::BeforeDestruction() {
  // Set first: the setters called below would otherwise rebuild the tree and the tabs of a desktop
  // that is being taken apart. RebuildStructure, UpdateDesktopTabs, UpdateSelection and
  // UpdateRulers return at once when they see it.
  FDestroying = true;
  // DockSiteChanged may have queued a rebuild for this object; run later, it would reach a freed
  // desktop.
  TZCLMainThread::RemoveQueuedFor(this);
  if (FKeyboardHook) UnhookWindowsHookEx(FKeyboardHook);
  FKeyboardHook = nullptr;
  if (FDragHelper) FDragHelper->CancelDrag();
  FGuidelines->Clear();
  // Another desktop may have registered itself since, and its registration must stay.
  if (ZSEGetDesignDesktop() == static_cast<IZSEDesignDesktop*>(this)) ZSESetDesignDesktop(nullptr);
  // With FDestroying set this only drops the field: Select returns before it touches the tree, the
  // inspector or the events. The setters after it take the handlers off components that outlive
  // the desktop.
  Select(nullptr);
  SetStructureBrowserSearchBox(nullptr);
  SetStructureBrowser(nullptr);
  SetComponentBar(nullptr);
  SetDesktopTabs(nullptr);
  SetObjectInspector(nullptr);
  SetRulerHorz(nullptr);
  SetRulerVert(nullptr);
  FActiveForm = nullptr;
  FStructureStates.clear();
  // The skin manager owns the forms hosted here (the preview's scenes live for the whole process):
  // a parent frees the children it still has, so they leave before it goes.
  if (TZSEManager* manager = TZSEManager::Instance())
    for (Integer i = 0; i < manager->GetFormCount(); ++i)
      if (TZSEBaseForm* form = manager->GetForm(i); form->GetParent() == this) form->SetParent(nullptr);
  inherited::BeforeDestruction();
}

// GetDesktopStyle casts the style statically and relies on this override making that very class.
TZCLScrollBoxStyle* TZEPHSEDesignDesktop::CreateStyle() {
  return Create<TZEPHSEDesignDesktopStyle>(static_cast<TObject*>(this));
}

TZEPHSEDesignDesktopStyle* TZEPHSEDesignDesktop::GetDesktopStyle() const {
  return static_cast<TZEPHSEDesignDesktopStyle*>(GetStyle());
}

// May be called before AfterConstruction has made the guidelines; the colour is then applied by
// the call at the end of that method.
void TZEPHSEDesignDesktop::StyleResourceChanged() {
  if (FGuidelines) FGuidelines->SetColor(GetDesktopStyle()->GetColorGuidelines()->GetAsColor());
}

// The style's colours may follow resources that change later (the editor's options, the appearance).
void TZEPHSEDesignDesktop::ResourceChanged() {
  if (!FDestroying) StyleResourceChanged();
  inherited::ResourceChanged();
}

// The old component keeps its notification: another field (the active form, the selection) may
// still hold it, and Notification compares every field anyway.
void TZEPHSEDesignDesktop::Hold(TComponent*& Field, TComponent* Value) {
  // Field is a reference to a TComponent pointer, which a field of a derived type cannot bind to.
  // Callers therefore pass a local copy, which serves the comparison and the registration, and
  // then assign the real field themselves.
  if (Field == Value) return;
  Field = Value;
  if (Field) Field->FreeNotification(this);
}

// Clears the fields directly instead of through their setters, because a setter would rebuild or
// unhook while the component is on its way out. A component may be held in several fields at once,
// so the tests are not exclusive.
void TZEPHSEDesignDesktop::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  const bool selectionGone = AComponent == FSelected;
  if (selectionGone) {
    FSelected = nullptr;
    if (FSelection) FSelection->SetVisible(false);
    if (FQuickAccessToolbar) FQuickAccessToolbar->SetVisible(false);
  }
  if (AComponent == FActiveForm) {
    FActiveForm = nullptr;
    if (FGuidelines) FGuidelines->SelectForm(String());
  }
  // The address serves as a key alone; for a component that is no form with a kept tree state this
  // does nothing.
  FStructureStates.erase(AComponent);
  if (AComponent == FStructureBrowser) FStructureBrowser = nullptr;
  if (AComponent == FSearchBox) FSearchBox = nullptr;
  if (AComponent == FGuidelineMenu) FGuidelineMenu = nullptr;
  if (AComponent == FDesktopTabs) FDesktopTabs = nullptr;
  if (AComponent == FInspector) FInspector = nullptr;
  if (AComponent == reinterpret_cast<TComponent*>(FComponentBar)) FComponentBar = nullptr;
  for (TControl*& ruler : FRulers)
    if (AComponent == ruler) ruler = nullptr;
  // Told once every field is cleared: the caption and the commands still name the element that went.
  if (selectionGone && !FDestroying && !GetComponentState().Contains(csDestroying) && OnSelectionChanged)
    OnSelectionChanged(this);
}

// ---- links ----

void TZEPHSEDesignDesktop::SetStructureBrowser(TZCLTreeList* Value) {
  if (FStructureBrowser == Value) return;
  // A tree that is being destroyed is left alone. One that lives on must lose the handlers, or it
  // would go on calling a desktop it no longer belongs to.
  if (FStructureBrowser && !FStructureBrowser->GetComponentState().Contains(csDestroying)) {
    TZCLTreeListSubClass* sub = FStructureBrowser->GetSubClass();
    sub->OnFocusedNodeChanged = nullptr;
    sub->OnNodeChecked = nullptr;
    sub->OnNodeDblClicked = nullptr;
    FStructureBrowser->OnKeyDown = nullptr;
  }
  TComponent* field = FStructureBrowser;
  Hold(field, Value);
  FStructureBrowser = Value;
  if (FStructureBrowser) {
    TZCLTreeListSubClass* sub = FStructureBrowser->GetSubClass();
    sub->OnFocusedNodeChanged = TNotifyEvent(this, &TZEPHSEDesignDesktop::StructureFocusedNodeChanged);
    sub->OnNodeChecked = TZCLTreeListNodeEvent(this, &TZEPHSEDesignDesktop::StructureNodeChecked);
    sub->OnNodeDblClicked = TZCLTreeListNodeEvent(this, &TZEPHSEDesignDesktop::StructureNodeDblClicked);
    FStructureBrowser->OnKeyDown = TKeyEvent(this, &TZEPHSEDesignDesktop::StructureKeyDown);
  }
  // Fills the new tree at once. With null there is no tree to fill, but the selection is still
  // updated and OnStructureChanged is raised.
  RebuildStructure();
}

void TZEPHSEDesignDesktop::SetStructureBrowserSearchBox(TZCLSearchEdit* Value) {
  if (FSearchBox == Value) return;
  if (FSearchBox && !FSearchBox->GetComponentState().Contains(csDestroying)) FSearchBox->OnChange = nullptr;
  TComponent* field = FSearchBox;
  Hold(field, Value);
  FSearchBox = Value;
  if (FSearchBox) FSearchBox->OnChange = TNotifyEvent(this, &TZEPHSEDesignDesktop::SearchBoxChange);
  RebuildStructure();
}

void TZEPHSEDesignDesktop::SetComponentBar(TZEPHSEComponentBar* Value) {
  // The cast does not adjust the pointer, so TComponent has to be at the very start of the
  // component bar's class. Notification compares the field in the same way.
  TComponent* field = reinterpret_cast<TComponent*>(FComponentBar);
  Hold(field, Value);
  FComponentBar = Value;
}

void TZEPHSEDesignDesktop::SetDesktopTabs(TComponent* Value) {
  if (FDesktopTabs == Value) return;
  IPtr<IZEPHSEDesktopTabs> tabs;
  // The tabs are known by an interface alone. A component without it is held like the others, but
  // gets no handler and UpdateDesktopTabs passes it by.
  if (FDesktopTabs && !FDesktopTabs->GetComponentState().Contains(csDestroying) && Supports(FDesktopTabs, tabs))
    tabs->SetTabChosenHandler(nullptr);
  TComponent* field = FDesktopTabs;
  Hold(field, Value);
  FDesktopTabs = Value;
  if (FDesktopTabs && Supports(FDesktopTabs, tabs))
    tabs->SetTabChosenHandler(TDelegate<void(TObject*)>(this, &TZEPHSEDesignDesktop::TabChosen));
  UpdateDesktopTabs();
}

void TZEPHSEDesignDesktop::SetObjectInspector(TZCLObjectInspector* Value) {
  TComponent* field = FInspector;
  Hold(field, Value);
  FInspector = Value;
  // An inspector linked after an element was selected shows that element without waiting for the
  // next selection.
  if (FInspector) FInspector->SetInspectedObject(FSelected);
}

// Data is the form that UpdateDesktopTabs stored with the tab. Anything else casts to null, which
// leaves the desktop without an active form.
void TZEPHSEDesignDesktop::TabChosen(TObject* Data) { SetActiveForm(dynamic_cast<TZSEBaseForm*>(Data)); }

void TZEPHSEDesignDesktop::UpdateDesktopTabs() {
  IPtr<IZEPHSEDesktopTabs> tabs;
  if (FDestroying || !FDesktopTabs || !Supports(FDesktopTabs, tabs)) return;
  std::vector<TZSEBaseForm*> forms;
  TZSEManager* manager = TZSEManager::Instance();
  std::function<void(TZSEBaseForm*)> add = [&](TZSEBaseForm* Form) {
    // The duplicate test also ends the recursion. With separate tabs on, manager order A, B, C and
    // C a free child of A, add(A) lists A and then C, the outer loop lists B, and its later call
    // for C stops here: the tabs read A, C, B.
    if (!IsFormShownSeparately(Form) || std::find(forms.begin(), forms.end(), Form) != forms.end()) return;
    forms.push_back(Form);
    if (!FOptions.ShowChildrenFormsInSeparateTabs || !manager) return;
    for (Integer i = 0; i < manager->GetFormCount(); ++i)
      if (manager->GetForm(i)->GetMasterForm() == Form) add(manager->GetForm(i));
  };
  if (manager)
    for (Integer i = 0; i < manager->GetFormCount(); ++i) add(manager->GetForm(i));
  tabs->BeginTabsUpdate();
  tabs->ClearTabs();
  tabs->SetActiveTab(-1);
  Integer active = 0;
  for (TZSEBaseForm* form : forms) {
    // Taken before AddTab, the count is the index the new tab is about to get. If the active form
    // is not listed, active stays 0 and the first tab is marked, without changing the active form.
    if (form == FActiveForm) active = tabs->GetTabCount();
    tabs->AddTab(form->GetCaption(), form);
  }
  if (!forms.empty()) tabs->SetActiveTab(active);
  tabs->EndTabsUpdate();
}

void TZEPHSEDesignDesktop::SetPopupMenuForGuideline(TPopupMenu* Value) {
  TComponent* field = FGuidelineMenu;
  Hold(field, Value);
  FGuidelineMenu = Value;
}

// Index 0 is the horizontal ruler, any other the vertical one. A ruler's window procedure is
// replaced while it is linked, and the saved one goes back when another ruler takes its place.
void TZEPHSEDesignDesktop::SetRuler(Integer Index, TControl* Value) {
  TControl*& ruler = FRulers[Index];
  if (ruler == Value) return;
  if (ruler && !ruler->GetComponentState().Contains(csDestroying)) ruler->WindowProc = FRulerProcs[Index];
  TComponent* field = ruler;
  Hold(field, Value);
  ruler = Value;
  if (ruler) {
    // Must be saved before the next line replaces it: RulerWndProc passes on through this copy,
    // and would call itself if the copy held the replacement.
    FRulerProcs[Index] = ruler->WindowProc;
    ruler->WindowProc = Index == 0 ? TWndMethod(this, &TZEPHSEDesignDesktop::RulerHorzWndProc)
                                   : TWndMethod(this, &TZEPHSEDesignDesktop::RulerVertWndProc);
  }
  UpdateRulers();
}

void TZEPHSEDesignDesktop::RulerWndProc(Integer Index, TMessage& Message) {
  // A left press is taken from the ruler only while there is a guideline list to add to;
  // otherwise, and for other messages, the ruler's own procedure runs. The position goes through
  // screen coordinates, as the ruler and the desktop have different origins.
  if (Message.Msg == WM_LBUTTONDOWN && CurrentGuidelines()) {
    const TPoint p = ScreenToClient(FRulers[Index]->ClientToScreen(PointFromLParam(Message.LParam)));
    RulerPress(Index == 0, p);
    return;
  }
  FRulerProcs[Index](Message);
}

void TZEPHSEDesignDesktop::RulerPress(bool HorizontalRuler, const TPoint& P) {
  TZEPHSEDesignDesktopFormGuidelines* list = CurrentGuidelines();
  if (!list) return;
  // The offset counts from the unscrolled content origin, so that the new line shows under the
  // mouse whatever the scroll position.
  const TPoint scroll = GetScrollPos();
  // The horizontal ruler makes a line placed by its Y, the vertical one a line placed by its X. At
  // 200 % zoom, with the content scrolled by 40 and a press 60 pixels past Origin, the line gets
  // the offset (60 + 40) / 2 = 50 skin pixels.
  TZEPHSEDesignDesktopFormGuideline* g =
      HorizontalRuler ? list->Add(UnscaleByDPI(P.Y - Origin + scroll.Y, FZoomDPI), false)
                      : list->Add(UnscaleByDPI(P.X - Origin + scroll.X, FZoomDPI), true);
  // The drag starts with the same press, so the new line can be pulled from the ruler to its place
  // in one movement.
  FDragHelper->BeginGuidelineDrag(P, g);
}

// ---- forms ----

bool TZEPHSEDesignDesktop::IsSceneOfSkin(TZSEBaseForm* Form) const {
  auto* scene = dynamic_cast<TZSEScene*>(Form);
  return scene && scene->GetCreatedBySkinManager();
}

// Free means that neither a dock site nor a pin ties the form to its master. Such a form can have
// a tab of its own.
bool TZEPHSEDesignDesktop::IsFree(TZSEBaseForm* Form) const {
  return !Form->GetDocked() && !Form->GetMasterFormPin()->GetPinned();
}

// Null gives false. A form that is no scene made by the skin manager, or that has no master,
// always qualifies. A scene with a master does so only while the separate tabs option is on and it
// is neither docked nor pinned.
bool TZEPHSEDesignDesktop::IsFormShownSeparately(TZSEBaseForm* Form) const {
  if (!Form) return false;
  if (!IsSceneOfSkin(Form) || !Form->GetMasterForm()) return true;
  return FOptions.ShowChildrenFormsInSeparateTabs && IsFree(Form);
}

// Returns a copy of the list of hosted forms, so callers can dock, undock or hide forms in their
// loop without disturbing it.
std::vector<TZSEBaseForm*> TZEPHSEDesignDesktop::SkinForms() const {
  std::vector<TZSEBaseForm*> forms;
  for (Integer i = 0; i < GetControlCount(); ++i)
    if (auto* form = ZCLCachedCast<TZSEBaseForm>(GetControl(i))) forms.push_back(form);
  return forms;
}

void TZEPHSEDesignDesktop::SetActiveForm(TZSEBaseForm* Value) {
  // Tested before anything is changed, so a refused form leaves the old one active with its tree
  // and selection.
  if (Value && !IsFormShownSeparately(Value))
    throw Exception(u"The Form cannot be displayed separatelly from the MasterForm");
  if (Value == FActiveForm) return;
  // Reparenting and showing forms makes the engine report structure changes. StructureChanged
  // ignores them under this flag, because the tree is rebuilt once below.
  FChangingActiveForm = true;
  try {
    // Must come before Select(nullptr): that call clears the tree's focused node, which is part of
    // the saved state.
    if (FActiveForm && FStructureBrowser)
      FStructureStates[FActiveForm] = TZEPHSEDesignDesktopStructureState::SaveState(FStructureBrowser);
    Select(nullptr);
    TComponent* field = FActiveForm;
    Hold(field, Value);
    FActiveForm = Value;
    FGuidelines->SelectForm(FActiveForm ? FActiveForm->GetName() : String());
    // The engine does not parent forms itself: the active form and its children come here.
    if (FActiveForm && TZSEManager::Instance()) {
      TZSEManager* manager = TZSEManager::Instance();
      for (Integer i = 0; i < manager->GetFormCount(); ++i) {
        TZSEBaseForm* form = manager->GetForm(i);
        // Climbs from each form through its masters, starting with the form itself. The active
        // form is thus brought here together with its children and grandchildren, but no unrelated
        // form is.
        for (TZSEBaseForm* f = form; f; f = f->GetMasterForm())
          if (f == FActiveForm) {
            if (form->GetParent() != this) form->SetParent(this);
            break;
          }
      }
    }
    // Covers an active form that the loop did not reach, for instance when there is no skin
    // manager.
    if (FActiveForm && FActiveForm->GetParent() != this) FActiveForm->SetParent(this);
    UpdateFormsVisibility();
    RebuildStructure();
    // Restoring needs the nodes that RebuildStructure has just made. The entry is then dropped,
    // since the live tree holds the state until the next change of form.
    if (FActiveForm && FStructureBrowser) {
      auto it = FStructureStates.find(FActiveForm);
      if (it != FStructureStates.end()) {
        TZEPHSEDesignDesktopStructureState::RestoreState(FStructureBrowser, it->second);
        FStructureStates.erase(it);
      }
    }
  } catch (...) {
    FChangingActiveForm = false;
    throw;
  }
  FChangingActiveForm = false;
  // Left until the flag is down. It does nothing without an active form, so the repaint below is
  // asked for separately.
  LayoutForms();
  TControl::Invalidate();
}

// The active form is shown together with forms that have it somewhere up their chain of masters.
// With separate tabs on, a free child is left out, as it has its own tab.
void TZEPHSEDesignDesktop::UpdateFormsVisibility() {
  // CanChangeSceneVisibility answers with this flag, so it has to be up while the forms below are
  // switched. It also keeps the engine's reports about the switch from rebuilding the tree.
  FUpdatingVisibility = true;
  try {
    for (TZSEBaseForm* form : SkinForms()) {
      bool visible = false;
      if (form == FActiveForm)
        visible = true;
      else if (!FOptions.ShowChildrenFormsInSeparateTabs || !IsFree(form))
        for (TZSEBaseForm* f = form->GetMasterForm(); f && !visible; f = f->GetMasterForm()) visible = f == FActiveForm;
      form->SetFormVisible(visible);
      // Called only if the form does not have the wanted state after SetFormVisible.
      if (form->GetVisible() != visible) form->SetVisible(visible);
    }
  } catch (...) {
    FUpdatingVisibility = false;
    throw;
  }
  FUpdatingVisibility = false;
}

void TZEPHSEDesignDesktop::BeginLoading() {
  // Loads may nest. For begin, begin, end, end the counter runs 1, 2, 1, 0: the first call scrolls
  // back and stops aligning, and the last one starts it again and rebuilds.
  if (FLoading++ > 0) return;
  // The old forms leave and the desktop, aligned for each, scrolls back to the origin before the
  // new ones come: it goes there at once and aligns once, when the load ends.
  const TPoint scroll = GetScrollPos();
  ScrollBy(scroll.X, scroll.Y);
  DisableAlign();
}

void TZEPHSEDesignDesktop::EndLoading() {
  // A call without a matching BeginLoading skips the counter and the alignment but still rebuilds.
  // An inner end returns here, leaving the work to the outermost one.
  if (FLoading > 0) {
    if (--FLoading) return;
    EnableAlign();
  }
  // Dropped directly and not through SetActiveForm, which would save a tree state for a form of
  // the old skin. Rebuild finds no active form, so the caller has to choose one after the load.
  FActiveForm = nullptr;
  // The trees kept for forms shown before name the objects of the skin that went: the forms kept
  // across loads start the next skin's tree anew.
  FStructureStates.clear();
  // NameChanged only notes during a load that the inspector is out of date; its one repaint
  // happens here.
  if (FInspectorStale && FInspector) FInspector->Invalidate();
  FInspectorStale = false;
  Rebuild();
}

// Docks the child forms into their sites, or releases them, for the forms currently hosted. The
// selection is dropped for the time of the change and comes back at the end if its element is
// still in the tree.
void TZEPHSEDesignDesktop::DockChildForms(bool Dock) {
  TZSEManager* manager = TZSEManager::Instance();
  if (!manager) return;
  TComponent* selected = FSelected;
  // Docking makes the engine call DockSiteChanged, which would queue a full rebuild per form; the
  // flag silences it.
  FDockingChildren = true;
  try {
    Select(nullptr);
    const std::vector<TZSEBaseForm*> scenes = SkinForms();
    for (auto scene = scenes.rbegin(); scene != scenes.rend(); ++scene)
      for (Integer i = manager->GetFormCount() - 1; i >= 0; --i) {
        TZSEBaseForm* form = manager->GetForm(i);
        if (form->GetMasterForm() != *scene) continue;
        if (Dock) {
          TZSELayoutDockSite* site = nullptr;
          // A form already docked stays where it is. The site has to be found for the form and
          // also accept it, otherwise the form remains free.
          if (!form->GetDocked() && manager->FindDockSite(form, site) && site->CanAccept(form)) site->Dock(form);
        } else if (TZSELayoutDockSite* site = form->GetDocked() ? form->GetDockSite() : nullptr;
                   site && site->CanRelease()) {
          // A site that may not release its form keeps it (its restriction says so). The form
          // leaves at its own size: a site still hidden (a load docked the form before showing it)
          // has no area, and the form would shrink to nothing.
          form->UndockCentered();
        }
      }
    // Docking decides whether a form is free, and with separate tabs on that decides which forms
    // have a tab and which are visible. With the option off neither depends on docking.
    if (FOptions.ShowChildrenFormsInSeparateTabs) {
      UpdateFormsVisibility();
      UpdateDesktopTabs();
      RebuildStructure();
    }
  } catch (...) {
    FDockingChildren = false;
    throw;
  }
  FDockingChildren = false;
  LayoutForms();
  if (selected && FStructureBrowser && FStructureBrowser->GetRootNode()->FindNode(selected, true)) Select(selected);
}

void TZEPHSEDesignDesktop::Rebuild() {
  // Forms made before the desktop hosted them (the preview's own scenes) come here too: left
  // alone, a loaded skin's settings would show them as windows beside the editor.
  if (TZSEManager* manager = TZSEManager::Instance())
    for (Integer i = 0; i < manager->GetFormCount(); ++i) {
      TZSEBaseForm* form = manager->GetForm(i);
      if (!form->GetParent() && !form->GetDocked()) form->SetParent(this);
    }
  RebuildStructure();
  // Children are first released and then docked again if the option asks for it, so the sites are
  // chosen anew for the forms as they are now.
  DockChildForms(false);
  DockChildForms(FOptions.DockChildren);
  // SetActiveForm returns early for the form that is already active. Clearing the field first
  // makes it run in full: parents, visibility, tree and layout. No tree state is saved on this
  // way, as there is no previous form.
  if (FActiveForm && IsFormShownSeparately(FActiveForm)) {
    TZSEBaseForm* form = FActiveForm;
    FActiveForm = nullptr;
    SetActiveForm(form);
  }
  UpdateDesktopTabs();
  UpdateFormsVisibility();
  LayoutForms();
  RedrawAll();
}

void TZEPHSEDesignDesktop::RedrawAll() {
  // The forms are child windows that repaint on their own; without RDW_ALLCHILDREN they would keep
  // their old pixels.
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Works without a tree too: the selection is updated and the event raised either way, so listeners
// hear of a changed structure even if no browser is linked.
void TZEPHSEDesignDesktop::RebuildStructure() {
  if (FDestroying) return;
  if (FStructureBrowser) {
    TZEPHSEDesignDesktopStructureBuilder builder(this, FStructureBrowser);
    builder.Build(FActiveForm, FSearchBox ? FSearchBox->GetText() : String());
  }
  UpdateSelection();
  if (OnStructureChanged) OnStructureChanged(this);
}

// ---- form layout ----

TZEPHSEDesignDesktopLayoutCalculator::TZEPHSEDesignDesktopLayoutCalculator(const TPoint& AOrigin, bool ASeparateTabs,
                                                                           std::vector<TZSEBaseForm*> AForms,
                                                                           Integer ADpi)
    : FOrigin(AOrigin), FSeparateTabs(ASeparateTabs), FForms(std::move(AForms)), FDpi(ADpi) {}

// Direct children only, in the order of the form list. A form named as its own master is left out,
// since the recursive methods below would not end on it.
std::vector<TZSEBaseForm*> TZEPHSEDesignDesktopLayoutCalculator::ChildrenOf(TZSEBaseForm* Form) const {
  std::vector<TZSEBaseForm*> children;
  for (TZSEBaseForm* form : FForms)
    if (form != Form && form->GetMasterForm() == Form) children.push_back(form);
  return children;
}

TSize TZEPHSEDesignDesktopLayoutCalculator::MinSize(TZSEBaseForm* Form) {
  // The calculator lives for one layout pass and asks for the same form's size several times; the
  // list makes the form rescale on the first request alone.
  if (std::find(FRescaled.begin(), FRescaled.end(), Form) == FRescaled.end()) {
    FRescaled.push_back(Form);
    // The form rescales itself, its size with its content, as a load at this zoom does.
    Form->ChangeDpi(FDpi, nullptr);
    if (auto* f = dynamic_cast<TZSEForm*>(Form)) SpreadDpiToControls(f->GetLayout());
  }
  TSize size(Form->GetWidth(), Form->GetHeight());
  if (auto* f = dynamic_cast<TZSEForm*>(Form)) {
    // Read after the rescale above. Each positive minimum replaces the current extent: a form of
    // 300 x 200 whose limits give no minimum width and a minimum height of 120 counts as 300 x
    // 120.
    const TZSESizeLimits limits = f->GetLayout()->GetSizeLimits();
    if (limits.MinWidth > 0) size.cx = limits.MinWidth;
    if (limits.MinHeight > 0) size.cy = limits.MinHeight;
  }
  return size;
}

// The skin manager looks for a site that suits the child, and the answer counts only if that site
// lies on the given form. The child need not be docked yet.
bool TZEPHSEDesignDesktopLayoutCalculator::DocksInto(TZSEBaseForm* Child, TZSEBaseForm* Form) const {
  TZSELayoutDockSite* site = nullptr;
  return SkinManager()->FindDockSite(Child, site) && site->GetForm() == Form;
}

// The room a form needs with its children. Pin margins are an overlap and reduce the growth: a 300
// x 150 form with an 80 x 200 child pinned at side 0, left margin 10 and top margin 0, needs 300 +
// 80 - 10 = 370 by max(150, 200) = 200.
TSize TZEPHSEDesignDesktopLayoutCalculator::RequiredSize(TZSEBaseForm* Form) {
  TSize size = MinSize(Form);
  for (TZSEBaseForm* child : ChildrenOf(Form)) {
    TZSEFormMasterFormPin* pin = child->GetMasterFormPin();
    if (pin->GetPinned()) {
      const TSize c = MinSize(child);
      const TRect m = pin->GetMargins();
      switch (pin->GetActualSide()) {
        case 0: size.cy = std::max<Integer>(size.cy, c.cy + m.Top); size.cx += c.cx - m.Left; break;
        case 1: size.cx = std::max<Integer>(size.cx, c.cx + m.Left); size.cy += c.cy - m.Top; break;
        case 2: size.cy = std::max<Integer>(size.cy, c.cy + m.Top); size.cx += c.cx - m.Right; break;
        default: size.cx = std::max<Integer>(size.cx, c.cx + m.Left); size.cy += c.cy - m.Bottom; break;
      }
    } else if (!FSeparateTabs && DocksInto(child, Form)) {
      // Children that would dock into the form are stacked under it, as PlaceChildren does: the
      // widest one sets the width, and each adds its height.
      size.cx = std::max<Integer>(size.cx, RequiredSize(child).cx);
      size.cy += MinSize(child).cy;
    }
  }
  return size;
}

// How far the form must move right and down so that children pinned at its left (side 0) and top
// (side 1) do not start before the margin. An 80 wide child with a left margin of 10 moves it by
// 70, plus Margin.
TPoint TZEPHSEDesignDesktopLayoutCalculator::Offset(TZSEBaseForm* Form) {
  // Kept apart from the origin, so that a scrolled desktop moves every form alike.
  TPoint p(0, 0);
  for (TZSEBaseForm* child : ChildrenOf(Form)) {
    TZSEFormMasterFormPin* pin = child->GetMasterFormPin();
    if (pin->GetPinned()) {
      if (pin->GetActualSide() == 0) p.X = std::max<Integer>(p.X, RequiredSize(child).cx - pin->GetMargins().Left);
      if (pin->GetActualSide() == 1) p.Y = std::max<Integer>(p.Y, RequiredSize(child).cy - pin->GetMargins().Top);
    } else if (!FSeparateTabs && DocksInto(child, Form)) {
      // The recursive result already contains Margin, and the return adds it again for this form;
      // taking one off here keeps it counted once.
      p.X += Offset(child).X - Margin;
    }
  }
  return TPoint(p.X + Margin, p.Y + Margin);
}

// The active form goes first, because its children are placed relative to its bounds. FContent is
// then the box of form, pinned and stacked children, and other children go to the right of it.
void TZEPHSEDesignDesktopLayoutCalculator::Place(TZSEBaseForm* Active) {
  const TSize size = MinSize(Active);
  const TPoint at = Offset(Active);
  Active->SetBounds(FOrigin.X + at.X, FOrigin.Y + at.Y, size.cx, size.cy);
  const TSize required = RequiredSize(Active);
  FContent = TRect(FOrigin.X + Margin, FOrigin.Y + Margin, FOrigin.X + Margin + required.cx,
                   FOrigin.Y + Margin + required.cy);
  PlaceChildren(Active);
}

void TZEPHSEDesignDesktopLayoutCalculator::PlaceChildren(TZSEBaseForm* Master) {
  // Fixed for this call, while FContent.Right grows with each form put in the column. With a right
  // edge of 400 the column starts at 410; a 200 wide child moves the edge to 610, and that child's
  // own children get a column at 620.
  const Integer column = FContent.Right + 10;
  Integer columnTop = FContent.Top;
  Integer underTop = Master->GetBoundsRect().Bottom;
  for (TZSEBaseForm* child : ChildrenOf(Master)) {
    const TSize s = MinSize(child);
    TZSEFormMasterFormPin* pin = child->GetMasterFormPin();
    const TRect m = Master->GetBoundsRect();
    if (pin->GetPinned()) {
      // Pinned children follow their master's edge.
      switch (pin->GetActualSide()) {
        // The margin moves the child into its master: with the master's left at 100, a width of 80
        // and a margin of 10 the child starts at 30 and ends at 110, ten pixels inside. The other
        // sides mirror this.
        case 0: child->SetBounds(m.Left - s.cx + pin->GetMargins().Left, m.Top, s.cx, s.cy); break;
        case 1: child->SetBounds(m.Left, m.Top - s.cy + pin->GetMargins().Top, s.cx, s.cy); break;
        case 2: child->SetBounds(m.Right - pin->GetMargins().Right, m.Top, s.cx, s.cy); break;
        default: child->SetBounds(m.Left, m.Bottom - pin->GetMargins().Bottom, s.cx, s.cy); break;
      }
    } else if (!child->GetDocked() && !FSeparateTabs) {
      // Unpinned children that are not docked are stacked below the master if they would dock into
      // it, and otherwise go into the column on the right. A docked child keeps the place its site
      // gave it.
      if (DocksInto(child, Master)) {
        child->SetBounds(m.Left, underTop, s.cx, s.cy);
        underTop += s.cy;
      } else {
        child->SetBounds(column, columnTop, s.cx, s.cy);
        columnTop += s.cy;
        FContent.Right = std::max<Integer>(FContent.Right, column + s.cx);
      }
    }
    // With separate tabs the children of a child belong to another tab and are not placed with
    // this form.
    if (!FSeparateTabs) PlaceChildren(child);
  }
}

void TZEPHSEDesignDesktop::LayoutForms() {
  // Setting bounds makes the forms report a changed layout, and FormLayoutChanged calls this
  // method again; the flag stops that inner call.
  if (!FActiveForm || FLayingOut) return;
  FLayingOut = true;
  try {
    const TPoint scroll = GetScrollPos();
    // Child positions count from the visible corner, so the origin is the negative scroll
    // position: scrolled by 50, the content starts at -50.
    TZEPHSEDesignDesktopLayoutCalculator calculator(TPoint(-scroll.X, -scroll.Y), FOptions.ShowChildrenFormsInSeparateTabs,
                                                    SkinForms(), FZoomDPI);
    calculator.Place(FActiveForm);
  } catch (...) {
    FLayingOut = false;
    throw;
  }
  FLayingOut = false;
  UpdateGuidelines();
  UpdateSelection();
}

// ---- selection ----

void TZEPHSEDesignDesktop::Select(TComponent* Value) {
  // The early return also ends the circles between the desktop, the tree and event handlers that
  // select the same element again.
  if (FSelected == Value) return;
  TComponent* field = FSelected;
  Hold(field, Value);
  FSelected = Value;
  if (FDestroying) return;
  // SetFocusedNode raises the tree's focus event, which would come back here through
  // StructureFocusedNodeChanged. The flag mutes it, and it also skips this part when the selection
  // came from the tree. An element hidden by the search has no node, so the focus is cleared.
  if (!FSelectingFromStructure && FStructureBrowser) {
    TZCLTreeListNode* node = FSelected ? FStructureBrowser->GetRootNode()->FindNode(FSelected, true) : nullptr;
    FSelectingFromStructure = true;
    FStructureBrowser->SetFocusedNode(node);
    FSelectingFromStructure = false;
  }
  if (FInspector) FInspector->SetInspectedObject(FSelected);
  if (OnSelectionChanged) OnSelectionChanged(this);
  // Of the selection the desktop paints only a scene's marks (UpdateSelection repaints them); the
  // frame and the toolbar are windows of their own that damage what they leave and cover.
  UpdateSelection();
}

// Fills in the rectangles of the selection in its form's content coordinates. False means no
// frame: nothing selected, a hidden element, a control without a parent, or a scene, which has its
// own marks.
bool TZEPHSEDesignDesktop::GetSelectionGeometry(TZEPHSESelectionGeometry& Geometry) {
  Geometry = TZEPHSESelectionGeometry();
  if (auto* control = ZCLCachedCast<TZSEControl>(FSelected)) {
    if (!control->GetVisible() || !control->GetParent()) return false;
    Geometry.Element = control->GetBounds();
    Geometry.Parent = control->GetParent()->GetBounds();
    Geometry.ZOrder = control->GetZOrder();
  } else if (auto* item = ZCLCachedCast<TZSELayoutCustomItem>(FSelected)) {
    if (!item->GetVisible()) return false;
    Geometry.Element = item->GetBounds();
    // An item without a parent is its own reference, so its relative position becomes 0, 0.
    Geometry.Parent = item->GetParentItem() ? item->GetParentItem()->GetBounds() : item->GetBounds();
    Geometry.ZOrder = item->GetZOrder();
  } else if (auto* form = ZCLCachedCast<TZSEBaseForm>(FSelected); form && !ZCLCachedCast<TZSEScene>(form)) {
    Geometry.Element = Geometry.Parent = Geometry.Relative = form->GetClientRect();
  } else {
    return false;
  }
  // Parent and Element are known in each branch by now. For a form both are its client area, so
  // this gives the corner 0, 0 again.
  Geometry.Relative = Geometry.Element;
  Geometry.Relative.Offset(-Geometry.Parent.Left, -Geometry.Parent.Top);
  if (auto* control = ZCLCachedCast<TZSEControl>(FSelected)) {
    Geometry.Skin = TZSEPlaceHelper::SkinRectInParent(control);
  } else {
    const TRect& r = Geometry.Relative;
    const TPoint tl(UnscaleByDPI(r.Left, FZoomDPI), UnscaleByDPI(r.Top, FZoomDPI));
    // Skin pixels do not depend on the zoom. At 150 % (144 dpi) a relative place of 30, 15 and a
    // size of 90 x 45 give 20, 10 and 60 x 30. The size is unscaled by itself, so rounding the
    // position does not change it.
    Geometry.Skin =
        TRect(tl.X, tl.Y, tl.X + UnscaleByDPI(r.Width(), FZoomDPI), tl.Y + UnscaleByDPI(r.Height(), FZoomDPI));
  }
  return true;
}

namespace {
// The form that draws Form, docked, as part of its own layout; Form's left and top are its place
// there. Its own window, hidden, lies elsewhere.
TZSEBaseForm* DockHost(TZSEBaseForm* Form) {
  TZSELayoutDockSite* site = Form->GetDocked() ? Form->GetDockSite() : nullptr;
  return site ? dynamic_cast<TZSEBaseForm*>(site->GetForm()) : nullptr;
}
}  // namespace

// Walks up through the hosts of a docked form, adding its place in each, until a form with a
// window of its own converts through the screen. A rectangle at 5, 5 in a form docked at 10, 20
// lies at 15, 25 in its host.
TRect TZEPHSEDesignDesktop::FormToDesktop(TZSEBaseForm* Form, const TRect& R) {
  if (TZSEBaseForm* host = DockHost(Form)) {
    TRect r = R;
    r.Offset(Form->GetLeft(), Form->GetTop());
    return FormToDesktop(host, r);
  }
  const TPoint tl = ScreenToClient(Form->ClientToScreen(Form->ContentToClient(R.TopLeft())));
  const TPoint br = ScreenToClient(Form->ClientToScreen(Form->ContentToClient(R.BottomRight())));
  return TRect(tl.X, tl.Y, br.X, br.Y);
}

// The reverse of FormToDesktop: the outermost host converts first, then each docked form's place
// is subtracted, so 15, 25 in the host becomes 5, 5 in the form. The two must change together.
TPoint TZEPHSEDesignDesktop::DesktopToForm(TZSEBaseForm* Form, const TPoint& P) {
  if (TZSEBaseForm* host = DockHost(Form)) {
    const TPoint p = DesktopToForm(host, P);
    return TPoint(p.X - Form->GetLeft(), p.Y - Form->GetTop());
  }
  return Form->ClientToContent(Form->ScreenToClient(ClientToScreen(P)));
}

void TZEPHSEDesignDesktop::UpdateSelection() {
  if (FDestroying || !FSelection) return;
  TZEPHSESelectionGeometry g;
  TZSEBaseForm* form = FormOf(FSelected);
  // Alt mode hides the frame because the mouse then works the skin itself. The toolbar below
  // follows the frame's visibility, so it has to be handled after this branch.
  if (FAltMode || !form || !GetSelectionGeometry(g)) {
    FSelection->SetVisible(false);
  } else {
    FSelection->SetTarget(FormToDesktop(form, g.Element), ZCLCachedCast<TZSEControl>(FSelected));
  }
  if (FQuickAccessToolbar) {
    const bool show = FSelection->GetVisible() && FOptions.AllowUseShortcuts;
    if (show) {
      const TRect frame = FSelection->GetBoundsRect();
      FQuickAccessToolbar->SetBounds(frame.Right + 1, frame.Top, FQuickAccessToolbar->GetWidth(),
                                     FQuickAccessToolbar->GetHeight());
      FQuickAccessToolbar->BringToFront();
    }
    FQuickAccessToolbar->SetVisible(show);
  }
  // Run whichever branch was taken: the rulers and marks must also react when the selection
  // becomes empty or hidden.
  UpdatePlaceInfo();
  UpdateGuidelines();
  UpdateRulers();
  UpdateSceneMarks();
}

void TZEPHSEDesignDesktop::UpdatePlaceInfo() {
  if (FDestroying) return;
  // The rows read their values as they paint: the place info's, and those of the size and
  // place it feeds (wherever the inspector's grouping puts them), show the new geometry.
  if (FInspector) FInspector->Invalidate();
  if (OnUpdatePlaceInfo) OnUpdatePlaceInfo(this);
}

TControl* TZEPHSEDesignDesktop::ChildAt(const TPoint& P) {
  // The selection frame and the toolbar lie over the elements: they are not what is selected.
  for (Integer i = GetControlCount() - 1; i >= 0; --i) {
    TControl* c = GetControl(i);
    if (c->GetVisible() && c != FSelection && c != FQuickAccessToolbar && c->GetBoundsRect().Contains(P)) return c;
  }
  return nullptr;
}

TZSECustomVisualItem* TZEPHSEDesignDesktop::VisualItemAt(const TPoint& P) {
  auto* form = ZCLCachedCast<TZSEForm>(ChildAt(P));
  if (!form) return nullptr;
  TZSELayoutHitTestInfo info;
  info.Point = DesktopToForm(form, P);
  form->GetLayout()->HitTest(info);
  // A control is preferred to the layout item that holds it, as it is the innermost element under
  // the mouse.
  return info.Control ? info.Control : info.Item;
}

// Turns a point into what a click there selects: a control, a layout item, a form, or null. A form
// without a layout is returned as it is, and a point of a form where nothing is hit stands for the
// form.
TComponent* TZEPHSEDesignDesktop::ElementAt(const TPoint& P) {
  TControl* control = ChildAt(P);
  auto* form = ZCLCachedCast<TZSEForm>(control);
  if (!form) return control;
  TZSECustomVisualItem* hit = VisualItemAt(P);
  if (!hit) return form;
  // A form's root layout stands for its form: a docked form's own, for the docked form.
  if (auto* layout = ZCLCachedCast<TZSELayout>(hit)) return layout->GetForm() ? layout->GetForm() : form;
  if (auto* item = ZCLCachedCast<TZSELayoutCustomItem>(hit))
    return (FSelectableKinds & ZEPHSESelectLayoutItems) ? item : nullptr;
  if (auto* c = ZCLCachedCast<TZSEControl>(hit)) {
    if (FSelectableKinds & ZEPHSESelectControls) return c;
    // If controls are not selectable, the click goes to the nearest layout item above the control.
    for (TZSECustomVisualItem* e = c->GetParent(); e; e = e->GetParent())
      if (auto* item = ZCLCachedCast<TZSELayoutCustomItem>(e)) return item;
  }
  return nullptr;
}

// Mode 0 shows, 1 hides, any other value toggles. The flag lets the engine accept the change and
// mutes ItemChanged, so this method updates the check box and raises OnVisibleChanged itself,
// once.
void TZEPHSEDesignDesktop::SetElementVisibility(TComponent* Element, Integer Mode) {
  if (!Element) return;
  FUpdatingVisibility = true;
  const bool value = Mode == 0 ? true : Mode == 1 ? false : !TZEPHSEDesignDesktopHelper::IsVisible(Element);
  TZEPHSEDesignDesktopHelper::SetVisible(Element, value);
  FUpdatingVisibility = false;
  // The box is set from the element's state as it now is, not from the requested value, so it
  // stays right if the element kept its state.
  if (FStructureBrowser)
    if (TZCLTreeListNode* node = FStructureBrowser->GetRootNode()->FindNode(Element, true))
      if (node->GetCheckBoxEnabled()) node->SetChecked(TZEPHSEDesignDesktopHelper::IsVisible(Element));
  if (OnVisibleChanged) OnVisibleChanged(this, Element);
  UpdateSelection();
  TControl::Invalidate();
}

// Paints the visible forms into a new bitmap that the caller has to free. Forms spanning 20 to 120
// and 150 to 300 give a width of 280, with the second form drawn at x = 130. Without a visible
// form the area is empty.
TBitmap* TZEPHSEDesignDesktop::CreateSnapshot() {
  TRect area;
  bool any = false;
  for (TZSEBaseForm* form : SkinForms())
    if (form->GetVisible()) {
      area = any ? UnionRect(area, form->GetBoundsRect()) : form->GetBoundsRect();
      any = true;
    }
  auto* bitmap = Create<TBitmap>();
  bitmap->SetPixelFormat(TPixelFormat::pf32bit);
  bitmap->SetSize(area.Width(), area.Height());
  for (TZSEBaseForm* form : SkinForms())
    if (form->GetVisible() && form->HandleAllocated())
      form->PaintTo(bitmap->GetCanvas(), form->GetLeft() - area.Left, form->GetTop() - area.Top);
  return bitmap;
}

void TZEPHSEDesignDesktop::EditSelection() {
  if (!FInspector) return;
  // The first of these rows that the inspector shows opens its editor's dialog.
  TZCLTreeListNode* root = FInspector->GetSubClass()->GetRootNode();
  // The names are tried in order of preference, each over the whole list of top rows. The first
  // row found ends the search, even if its editor offers no dialog.
  for (const Char* name : {u"Skin", u"Texture", u"PlaceInfo"}) {
    for (Integer i = 0; i < root->GetChildrenCount(); ++i) {
      auto* node = dynamic_cast<TZCLObjectInspectorNode*>(root->GetChild(i));
      IPtr<IZCLPropertyEditorDialog> dialog;
      if (node && node->Editor && node->Editor->GetName() == name) {
        if (Supports(static_cast<TObject*>(node->Editor), dialog)) dialog->Execute();
        return;
      }
    }
  }
}

// ---- options, zoom, view state ----

void TZEPHSEDesignDesktop::LoadOptions(TZCLIniFile* Ini, const String& Section) {
  // The values go through the setters, so each change takes effect at once. The defaults here and
  // those in SaveOptions have to agree, or a missing key would read back as another setting.
  auto flag = [&](const Char* Key, bool Default) { return Ini->ReadInteger(Section, Key, Default ? 1 : 0) != 0; };
  SetAllowDragNonSelectedElements(flag(u"AllowDragNonSelectedElements", false));
  SetAllowSelectElementsViaRMB(flag(u"AllowSelectElementsViaRMB", false));
  SetAllowUseShortcuts(flag(u"AllowUseShortcuts", true));
  SetAllowUseSizingPoints(flag(u"AllowUseSizingPoints", true));
  SetDockChildren(flag(u"DockChildren", false));
  SetShowChildrenFormsInSeparateTabs(flag(u"ShowChildrenFormsInSeparateTabs", false));
  SetSnapElementsToGuidelines(flag(u"SnapElementsToGuidelines", true));
  SetZoomFactor(Ini->ReadInteger(Section, u"ZoomFactor", 100));
}

void TZEPHSEDesignDesktop::SaveOptions(TZCLIniFile* Ini, const String& Section) {
  TZCLIniFileSection* s = Ini->GetSection(Section, true);
  s->WriteIntegerDef(u"AllowDragNonSelectedElements", FOptions.AllowDragNonSelectedElements, 0);
  s->WriteIntegerDef(u"AllowSelectElementsViaRMB", FOptions.AllowSelectElementsViaRMB, 0);
  s->WriteIntegerDef(u"AllowUseShortcuts", FOptions.AllowUseShortcuts, 1);
  s->WriteIntegerDef(u"AllowUseSizingPoints", FOptions.AllowUseSizingPoints, 1);
  s->WriteIntegerDef(u"DockChildren", FOptions.DockChildren, 0);
  s->WriteIntegerDef(u"ShowChildrenFormsInSeparateTabs", FOptions.ShowChildrenFormsInSeparateTabs, 0);
  s->WriteIntegerDef(u"SnapElementsToGuidelines", FOptions.SnapElementsToGuidelines, 1);
  s->WriteIntegerDef(u"ZoomFactor", GetZoomFactor(), 100);
}

void TZEPHSEDesignDesktop::SetAllowUseShortcuts(bool Value) {
  if (FOptions.AllowUseShortcuts == Value) return;
  FOptions.AllowUseShortcuts = Value;
  UpdateSelection();
  RedrawAll();
}

void TZEPHSEDesignDesktop::SetAllowUseSizingPoints(bool Value) {
  if (FOptions.AllowUseSizingPoints == Value) return;
  FOptions.AllowUseSizingPoints = Value;
  if (FSelection) FSelection->UpdateSizingSides();
  UpdateSelection();
  RedrawAll();
}

void TZEPHSEDesignDesktop::SetDockChildren(bool Value) {
  if (FOptions.DockChildren == Value) return;
  FOptions.DockChildren = Value;
  // Raised when the option already has its new value but the forms have not yet been docked or
  // released.
  if (OnDockChildrenForms) OnDockChildrenForms(this);
  DockChildForms(Value);
}

void TZEPHSEDesignDesktop::SetShowChildrenFormsInSeparateTabs(bool Value) {
  if (FOptions.ShowChildrenFormsInSeparateTabs == Value) return;
  FOptions.ShowChildrenFormsInSeparateTabs = Value;
  Rebuild();
}

// 96 dpi is 100 %. The dpi is what is stored, and the percentage is derived from it.
Integer TZEPHSEDesignDesktop::GetZoomFactor() const { return MulDiv(100, FZoomDPI, 96); }

void TZEPHSEDesignDesktop::SetZoomFactor(Integer Value) {
  // Clamped before the comparison, so a request beyond a limit already reached changes nothing.
  // 150 % is stored as 144 dpi and read back as 150.
  Value = std::clamp<Integer>(Value, 100, 500);
  if (Value == GetZoomFactor()) return;
  FZoomDPI = MulDiv(96, Value, 100);
  ++FScrollLock;
  try {
    LayoutForms();
  } catch (...) {
    --FScrollLock;
    throw;
  }
  --FScrollLock;
  if (!FDestroying && OnZoomFactorChanged) OnZoomFactorChanged(this);
  // LayoutForms returns early without an active form, so the guidelines and rulers are brought to
  // the new zoom here as well.
  UpdateGuidelines();
  UpdateRulers();
  TControl::Invalidate();
}

void TZEPHSEDesignDesktop::SetSelectableKinds(Byte Value) {
  if (FSelectableKinds == Value) return;
  FSelectableKinds = Value;
  RebuildStructure();
}

// While the mode is on the frame is hidden, and HookMessage leaves moves and left and right clicks
// to the forms, so the skin can be tried out in place.
void TZEPHSEDesignDesktop::SetAltMode(bool Value) {
  if (FAltMode == Value) return;
  FAltMode = Value;
  UpdateSelection();
}

void TZEPHSEDesignDesktop::LoadViewState(TZCLXMLNode* Root) {
  if (!Root) return;
  // Only read: editor data under another root (a document written by hand) holds no view state,
  // and a document takes no second root.
  TZCLXMLNode* view = Root->FindNodeByPath({u"SkinEditor", u"view"});
  FGuidelines->LoadFromXML(view ? view->FindNode(u"guidelines") : nullptr);
  TZCLXMLNode* oi = view ? view->FindNode(u"oi") : nullptr;
  // Kept in a field even if no inspector is linked, so that SaveViewState can write the text back
  // unchanged.
  FInspectorSearch = oi ? oi->GetAttributes()->GetValue(u"search") : String();
  // Through the inspector's box: the rows are never filtered by a text it does not show.
  if (FInspector) FInspector->SetSearchText(FInspectorSearch);
  TZCLXMLNode* structure = view ? view->FindNode(u"structure") : nullptr;
  const String search = structure ? structure->GetAttributes()->GetValue(u"search") : String();
  if (FSearchBox && FSearchBox->GetText() != search) {
    FSearchBox->SetText(search);
    // At once, not after the box's delay (a load's end builds the tree itself).
    if (!IsLoading()) RebuildStructure();
  }
}

void TZEPHSEDesignDesktop::SaveViewState(TZCLXMLNode* Root) {
  TZCLXMLNode* view = Root->FindNodeByPath({u"SkinEditor", u"view"}, true);
  FGuidelines->SaveToXML(view->Add(u"guidelines"));
  // A linked inspector knows the current text; without one, the text from the last load is
  // written.
  if (FInspector) FInspectorSearch = FInspector->GetSubClass()->GetSearchText();
  view->Add(u"oi")->GetAttributes()->SetValue(u"search", FInspectorSearch);
  view->Add(u"structure")->GetAttributes()->SetValue(u"search", FSearchBox ? FSearchBox->GetText() : String());
}

// ---- guidelines and rulers ----

TZEPHSEDesignDesktopFormGuideline* TZEPHSEDesignDesktop::GuidelineAt(const TPoint& P) const {
  TZEPHSEDesignDesktopFormGuidelines* list = CurrentGuidelines();
  return list ? list->HitTest(P) : nullptr;
}

TPoint TZEPHSEDesignDesktop::GetScrollPos() const {
  // The scroll bars can be missing, which counts as not scrolled.
  return TPoint(GetHorzScrollBar() ? GetHorzScrollBar()->GetPosition() : 0,
                GetVertScrollBar() ? GetVertScrollBar()->GetPosition() : 0);
}

TSize TZEPHSEDesignDesktop::CalculateContentSize() {
  const TPoint scroll = GetScrollPos();
  Integer right = 0, bottom = 0;
  for (TZSEBaseForm* form : SkinForms())
    if (form->GetVisible()) {
      right = std::max<Integer>(right, form->GetLeft() + form->GetWidth());
      bottom = std::max<Integer>(bottom, form->GetTop() + form->GetHeight());
    }
  const Integer toolbar = FQuickAccessToolbar ? FQuickAccessToolbar->GetWidth() : 0;
  // Form positions already have the scroll subtracted, so it is added back: a form at -50 with a
  // width of 400, scrolled by 50, ends at 400. The extra width leaves room for the toolbar right
  // of the frame.
  return TSize(right + scroll.X + toolbar + 4, bottom + scroll.Y);
}

TSize TZEPHSEDesignDesktop::GuidelinesClientSize() {
  const TRect r = GetClientRect();
  return TSize(r.Width(), r.Height());
}

void TZEPHSEDesignDesktop::GuidelinesInvalidate(const TRect& R) { InvalidateWithForms(R); }

void TZEPHSEDesignDesktop::UpdateGuidelines() {
  if (TZEPHSEDesignDesktopFormGuidelines* list = CurrentGuidelines()) list->UpdateBounds();
}

// The rulers count from the parent of the selected element, or from the content origin if nothing
// is selected. Their zero therefore moves with the selection, with scrolling and with the zoom.
void TZEPHSEDesignDesktop::UpdateRulers() {
  if (FDestroying) return;
  TZEPHSESelectionGeometry g;
  TZSEBaseForm* form = FormOf(FSelected);
  const bool framed = form && GetSelectionGeometry(g);
  TRect reference;
  if (!form) {
    const TPoint scroll = GetScrollPos();
    reference = TRect(Origin - scroll.X, Origin - scroll.Y, GetClientWidth(), GetClientHeight());
  } else {
    // With no geometry to frame, as for a scene or a hidden element, the form's client area is the
    // reference and nothing is highlighted.
    reference = FormToDesktop(form, framed ? g.Parent : form->GetClientRect());
  }
  if (reference.TopLeft() != FReferenceOrigin) {
    FReferenceOrigin = reference.TopLeft();
    UpdateGuidelines();
  }
  IPtr<IZEPHSERuler> horz, vert;
  if (!FRulers[0] || !FRulers[1] || !Supports(static_cast<TObject*>(FRulers[0]), horz) ||
      !Supports(static_cast<TObject*>(FRulers[1]), vert))
    return;
  horz->SetZoom(GetZoomFactor());
  vert->SetZoom(GetZoomFactor());
  // Each ruler is a window with its own origin, so the reference corner is converted through the
  // screen once per ruler.
  const TPoint h = FRulers[0]->ScreenToClient(ClientToScreen(reference.TopLeft()));
  const TPoint v = FRulers[1]->ScreenToClient(ClientToScreen(reference.TopLeft()));
  horz->SetRange(h.X, GetClientWidth() - h.X);
  vert->SetRange(v.Y, GetClientHeight() - v.Y);
  // Skin pixels, as the mouse position: the ruler applies the zoom itself.
  horz->SetHighlight(framed ? g.Skin.Left : 0, framed ? g.Skin.Width() : 0);
  vert->SetHighlight(framed ? g.Skin.Top : 0, framed ? g.Skin.Height() : 0);
  TPoint cursor;
  GetCursorPos(cursor);
  const TPoint p = ScreenToClient(cursor);
  // Measured from the reference corner and freed of the zoom: at 200 %, with the corner at 100 and
  // the mouse at 180, the mark is at 40.
  const TPoint unscaled(UnscaleByDPI(p.X - reference.Left, FZoomDPI), UnscaleByDPI(p.Y - reference.Top, FZoomDPI));
  // Only a mouse over the desktop (its forms included) has a mark on the rulers.
  const HWND under = WindowFromPoint(cursor);
  const bool over = HandleAllocated() && under && (under == GetHandle() || IsChild(GetHandle(), under));
  const bool inside = over && reference.Contains(p);
  // -1 removes the mark when the mouse is outside the reference area or over another window.
  horz->SetMousePosition(inside ? unscaled.X : -1);
  vert->SetMousePosition(inside ? unscaled.Y : -1);
}

// ---- painting ----

void TZEPHSEDesignDesktop::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect client = GetClientRect();
  const TAlphaColor color = GetDesktopStyle()->GetColorContent1()->GetValue();
  // The top byte is the colour's alpha. Anything not fully opaque lets the hatch show through, so
  // the hatch has to be drawn before the colour.
  if ((color >> 24) < 255 && FStyleHatch) FStyleHatch->Draw(canvas, client, 8);
  if (color != 0 && color != claDefault) FillRectAlpha(canvas, client, color);
  PaintMarks(canvas);
}

// Expects a canvas whose coordinates are the desktop's client coordinates. Paint has such a
// canvas, and PaintFormWithMarks shifts the origin of a form's canvas to get one. TColor(255) is
// pure red.
void TZEPHSEDesignDesktop::PaintMarks(TCanvas* Canvas) {
  if (TZEPHSEDesignDesktopFormGuidelines* list = CurrentGuidelines()) list->Paint(Canvas);
  TSceneMarks marks;
  if (!GetSceneMarks(marks)) return;
  Canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
  Canvas->GetBrush()->SetColor(TColor(255));
  for (const TRect& line : marks.Lines) Canvas->FillRect(line);
  if (!marks.Caption.IsEmpty()) DrawDottedFrame(Canvas, marks.Caption, TColor(255));
  DrawDottedFrame(Canvas, marks.Sizing, TColor(255));
}

// The lines are one pixel thick, follow the scene's four edges and cross the whole client area.
// False is returned unless the selection is a visible scene that sits directly on the desktop.
bool TZEPHSEDesignDesktop::GetSceneMarks(TSceneMarks& Marks) {
  auto* scene = ZCLCachedCast<TZSEScene>(FSelected);
  if (!scene || !scene->GetVisible() || scene->GetParent() != this) return false;
  const TRect client = GetClientRect();
  const TRect r = scene->GetBoundsRect();
  Marks.Lines[0] = TRect(r.Left, client.Top, r.Left + 1, client.Bottom);
  Marks.Lines[1] = TRect(client.Left, r.Top, client.Right, r.Top + 1);
  Marks.Lines[2] = TRect(r.Right - 1, client.Top, r.Right, client.Bottom);
  Marks.Lines[3] = TRect(client.Left, r.Bottom - 1, client.Right, r.Bottom);
  Marks.Caption = scene->GetCaptionAreaHeight() > 0
                      ? TRect(r.Left, r.Top, r.Right, r.Top + ScaleByDPI(scene->GetCaptionAreaHeight(), FZoomDPI))
                      : TRect();
  // At 100 % a scene from 100 to 500 with a sizing area of 8 gives a frame from 108 to 492. If the
  // body offsets are not part of the hit test, the frame moves out by them: with 5 on each side it
  // runs from 103 to 497.
  TRect sizing = r;
  const Integer w = ScaleByDPI(scene->GetSizingHitTestAreaWidth(), FZoomDPI);
  sizing.Inflate(-w, -w);
  if (!scene->GetSizingHitTestAreaTakeMagnetOffsetsIntoAccount()) {
    const TRect m = scene->GetBodyOffsets();
    sizing = TRect(sizing.Left - m.Left, sizing.Top - m.Top, sizing.Right + m.Right, sizing.Bottom + m.Bottom);
  }
  Marks.Sizing = sizing;
  return true;
}

std::vector<TRect> TZEPHSEDesignDesktop::SceneMarkAreas() {
  std::vector<TRect> areas;
  TSceneMarks marks;
  if (!GetSceneMarks(marks)) return areas;
  areas.assign(std::begin(marks.Lines), std::end(marks.Lines));
  // A dotted frame's pen may reach a pixel past either edge.
  for (TRect frame : {marks.Caption, marks.Sizing})
    if (!frame.IsEmpty()) {
      frame.Inflate(1, 1);
      areas.push_back(frame);
    }
  return areas;
}

void TZEPHSEDesignDesktop::UpdateSceneMarks() {
  if (FDestroying) return;
  std::vector<TRect> areas = SceneMarkAreas();
  // Equal areas mean that nothing moved, and no repaint is asked for. Otherwise the old areas are
  // repainted to remove the marks and the new ones to draw them.
  if (areas == FSceneMarkAreas) return;
  for (const TRect& r : FSceneMarkAreas) InvalidateWithForms(r);
  for (const TRect& r : areas) InvalidateWithForms(r);
  FSceneMarkAreas = std::move(areas);
}

void TZEPHSEDesignDesktop::InvalidateWithForms(const TRect& R) {
  if (FDestroying || !HandleAllocated()) return;
  // The skin forms are windows of their own, which an invalidation of the desktop alone leaves
  // as they are.
  const UINT erase = GetControlStyle().Contains(csOpaque) ? 0 : RDW_ERASE;
  // An empty rectangle is passed as null, which invalidates the whole window.
  RedrawWindow(GetHandle(), R.IsEmpty() ? nullptr : &R, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | erase);
}

// BeginPaint is called here so that the form's picture and the marks share one paint. The DC goes
// along as WParam, and HookMessage lets a WM_PAINT with a WParam through to the form, so this
// method is not entered again.
void TZEPHSEDesignDesktop::PaintFormWithMarks(TZSEBaseForm* Form) {
  const HWND handle = Form->GetHandle();
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(handle, ps);
  // Runs on each way out, including the return for a missing DC. The guards end in reverse order:
  // the canvas lets go of the DC, is freed, and only then does the paint end.
  TScopeGuard end([&] { ::EndPaint(handle, ps); });
  if (!dc) return;
  Form->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  // Desktop client coordinates on the form's pixels.
  const TPoint origin = ScreenToClient(Form->ClientToScreen(TPoint()));
  // With the form's corner at 40, 30 on the desktop, a mark at 45, 30 falls on the form's pixel 5,
  // 0.
  SetWindowOrgEx(dc, origin.X, origin.Y, nullptr);
  TObjectHolder<TCanvas> canvas(::Create<TCanvas>());
  TScopeGuard detach([&] { canvas->SetHandle(nullptr); });  // the DC is the paint's
  canvas->SetHandle(dc);
  PaintMarks(canvas.Get());
}

void TZEPHSEDesignDesktop::Resize() {
  inherited::Resize();
  // The guidelines and scene marks span the client area, so a new size changes them even if no
  // form moved.
  UpdateGuidelines();
  UpdateRulers();
  UpdateSceneMarks();
}

void TZEPHSEDesignDesktop::ScrollContent(Integer DX, Integer DY) {
  inherited::ScrollContent(DX, DY);
  UpdateGuidelines();
  UpdateSelection();
  TControl::Invalidate();
}

// ---- designer interfaces ----

void TZEPHSEDesignDesktop::Invalidate() {
  inherited::Invalidate();
  UpdateSceneMarks();
}

void TZEPHSEDesignDesktop::Invalidate(TControl* Control, const TRect& Rect, bool UpdateNow) {
  auto* form = dynamic_cast<TZSEBaseForm*>(Control);
  if (!form || !HandleAllocated()) return;
  TRect r = Rect;
  // One pixel more on each side takes in what is drawn on the edge of the given area.
  r.Inflate(1, 1);
  form->InvalidateContent(r);
  if (UpdateNow) Update();
}

// The engine asks here before it changes a scene's visibility, and the desktop agrees only while
// it is making the change itself.
bool TZEPHSEDesignDesktop::CanChangeSceneVisibility(TComponent*) { return FUpdatingVisibility; }

void TZEPHSEDesignDesktop::FormLayoutChanged(TComponent*) {
  // A load lays its forms out once, when it ends (EndLoading).
  if (IsLoading()) return;
  LayoutForms();
  UpdateSelection();
}

void TZEPHSEDesignDesktop::BoundsChanged(TObject* Item) {
  if (Item != FSelected) return;
  // A moved element damages its own form, and the frame what it leaves; the scene marks follow
  // in UpdateSelection.
  UpdateSelection();
}

void TZEPHSEDesignDesktop::DockSiteChanged(TObject*) {
  // DockChildForms lays out and rebuilds by itself, and a load rebuilds at its end, so neither
  // needs a queued rebuild.
  if (IsLoading() || FDockingChildren) return;
  // The engine finishes its own change first.
  TZCLMainThread::Queue(TThreadMethod(this, &TZEPHSEDesignDesktop::QueuedRebuild), this);
}

void TZEPHSEDesignDesktop::NameChanged(TComponent* Component) {
  // Renames the one node in place, which keeps the focus and the expanded rows that a rebuild
  // would have to restore.
  if (FStructureBrowser)
    if (TZCLTreeListNode* node = FStructureBrowser->GetRootNode()->FindNode(Component, true))
      node->SetValue(0, ZCLCachedCast<TZSEBaseForm>(Component) ? Component->GetName()
                                                                 : TZEPHSEDesignDesktopHelper::DisplayText(Component));
  // The guidelines are chosen by the form's name, so they have to follow when the active form is
  // renamed.
  if (Component == FActiveForm) FGuidelines->SelectForm(Component->GetName());
  // A load names every form it makes; its end rebuilds the tabs once (EndLoading).
  if (ZCLCachedCast<TZSEBaseForm>(Component) && !IsLoading()) UpdateDesktopTabs();
  // A load names every element it makes: the inspector repaints once, when it ends.
  if (IsLoading())
    FInspectorStale = true;
  else if (FInspector)
    FInspector->Invalidate();
  if (OnRename) OnRename(this, Component);
}

void TZEPHSEDesignDesktop::StructureChanged(TObject* Item) {
  if (FUpdatingVisibility) {
    if (auto* c = dynamic_cast<TComponent*>(Item)) ItemChanged(c);
    return;
  }
  // A load reports every element it makes; its end rebuilds the structure once (EndLoading).
  if (FChangingActiveForm || IsLoading()) return;
  RebuildStructure();
}

// Brings the check box, the listeners and the frame in line with a visibility change that came
// from elsewhere. Nodes with a disabled box are left alone.
void TZEPHSEDesignDesktop::ItemChanged(TComponent* Component) {
  // SetElementVisibility reports its own change.
  if (FUpdatingVisibility) return;
  if (FStructureBrowser)
    if (TZCLTreeListNode* node = FStructureBrowser->GetRootNode()->FindNode(Component, true))
      if (node->GetCheckBoxEnabled()) node->SetChecked(TZEPHSEDesignDesktopHelper::IsVisible(Component));
  if (OnVisibleChanged) OnVisibleChanged(this, Component);
  UpdateSelection();
  TControl::Invalidate();
}

// A running drag decides the cursor first, even if the mouse crosses a guideline meanwhile.
TCursor TZEPHSEDesignDesktop::GetCursorAt(const TPoint& P) {
  if (FDragHelper && FDragHelper->IsActive()) {
    TCursor cursor = crDefault;
    if (FDragHelper->GetAdapter() && FDragHelper->GetAdapter()->GetCursor(cursor)) return cursor;
    return crDefault;
  }
  if (TZEPHSEDesignDesktopFormGuideline* g = GuidelineAt(P)) return g->GetCursor();
  return crDefault;
}

// ---- structure browser events ----

void TZEPHSEDesignDesktop::StructureFocusedNodeChanged(TObject*) {
  // The flag is up when Select itself moved the focus, and then there is nothing to do. Raised
  // below, it keeps Select from setting the focus in the tree again.
  if (FSelectingFromStructure || !FStructureBrowser) return;
  TZCLTreeListNode* node = FStructureBrowser->GetFocusedNode();
  FSelectingFromStructure = true;
  try {
    Select(node ? static_cast<TComponent*>(node->Data) : nullptr);
  } catch (...) {
    FSelectingFromStructure = false;
    throw;
  }
  FSelectingFromStructure = false;
}

void TZEPHSEDesignDesktop::StructureNodeChecked(TObject*, TZCLTreeListNode* Node) {
  // The box already has its new state when this event arrives: checked means show (0), unchecked
  // means hide (1).
  SetElementVisibility(static_cast<TComponent*>(Node->Data), Node->GetChecked() ? 0 : 1);
}

void TZEPHSEDesignDesktop::StructureNodeDblClicked(TObject*, TZCLTreeListNode*) { EditSelection(); }

void TZEPHSEDesignDesktop::StructureKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // F3 is handed on to the search box, so a search can be used while the tree has the keyboard.
  // Setting Key to 0 marks it as used.
  if (Key == VK_F3 && FSearchBox) {
    FSearchBox->Perform(WM_KEYDOWN, Key, 0);
    Key = 0;
    return;
  }
  // The element popup's keys (delete, copy, paste, clone) work on the selection from the tree as
  // they do on the desktop.
  auto* menu = dynamic_cast<TMenu*>(GetPopupMenuComponent());
  if (!menu || Key == 0) return;
  TShortCut modifiers = 0;
  if (Shift.Contains(ssShift)) modifiers |= scShift;
  if (Shift.Contains(ssCtrl)) modifiers |= scCtrl;
  if (Shift.Contains(ssAlt)) modifiers |= scAlt;
  if (menu->IsShortCut(ShortCut(Key, modifiers))) Key = 0;
}

void TZEPHSEDesignDesktop::SearchBoxChange(TObject*) { RebuildStructure(); }

// ---- input ----

bool TZEPHSEDesignDesktop::IsPositionUnlocked() {
  // Any text under this annotation locks the position, whatever it says. Nothing selected, or an
  // element without annotations, counts as unlocked.
  IPtr<IZSEAnnotations> annotations;
  if (FSelected && Supports(static_cast<TObject*>(FSelected), annotations))
    return annotations->GetValue(u"PositionLocked").empty();
  return true;
}

// Without this answer the arrow keys would move the focus between controls and not reach KeyDown.
void TZEPHSEDesignDesktop::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS; }

void TZEPHSEDesignDesktop::WMMouseLeave(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  UpdateRulers();
}

// There are two drag helpers, the desktop's own for moving and guidelines and the frame's for its
// sizing points. Keys have to go to whichever is active.
TZEPHSEDesignDesktopDragHelper* TZEPHSEDesignDesktop::ActiveDragHelper() const {
  if (FDragHelper && FDragHelper->IsActive()) return FDragHelper;
  TZEPHSEDesignDesktopDragHelper* sizing = FSelection ? FSelection->GetDragHelper() : nullptr;
  return sizing && sizing->IsActive() ? sizing : nullptr;
}

void TZEPHSEDesignDesktop::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  if (Key == 0) return;
  ProcessKey(Key, Shift);
}

void TZEPHSEDesignDesktop::KeyUp(Word& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  if (TZEPHSEDesignDesktopDragHelper* drag = ActiveDragHelper()) drag->KeyUp(Key);
}

void TZEPHSEDesignDesktop::ProcessKey(Word Key, TShiftState Shift) {
  // A drag owns the keys: Esc cancels it, Shift is read anew, and no nudge starts beside it.
  if (TZEPHSEDesignDesktopDragHelper* drag = ActiveDragHelper()) {
    drag->KeyDown(Key);
    return;
  }
  switch (Key) {
    case VK_ESCAPE:
      // Esc selects the next element outward: a control's parent, then the parent items, and at
      // the root layout the form itself, as ElementAt treats the two as one.
      if (auto* control = dynamic_cast<TZSEControl*>(FSelected)) {
        if (control->GetParent()) Select(control->GetParent());
      } else if (auto* item = dynamic_cast<TZSELayoutCustomItem*>(FSelected)) {
        TZSELayoutCustomItem* parent = item->GetParentItem();
        if (dynamic_cast<TZSELayout*>(parent))
          Select(item->GetForm());
        else if (parent)
          Select(parent);
      }
      break;
    case VK_SPACE:
      if (dynamic_cast<TZSEControl*>(FSelected) || dynamic_cast<TZSELayoutCustomItem*>(FSelected))
        SetElementVisibility(FSelected, 2);
      break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      Nudge(Key, Shift);
      break;
    default:
      break;
  }
}

// Runs a keyboard step as a complete small drag, begun, moved and ended here, so it takes the same
// way as the mouse. Only controls are nudged; a locked position answers with a beep.
void TZEPHSEDesignDesktop::Nudge(Word Key, TShiftState Shift) {
  if (!IsPositionUnlocked()) {
    MessageBeep(MB_SOUNDASTERISK);
    return;
  }
  auto* control = dynamic_cast<TZSEControl*>(FSelected);
  TZSEBaseForm* form = FormOf(control);
  if (!control || !form) return;
  // Steps are 1 skin pixel, or 5 with Ctrl, scaled to the screen: 2 or 10 desktop pixels at 200 %.
  // Shift sizes instead of moving, at the right edge for left and right, at the bottom for up and
  // down.
  const Integer step = ScaleByDPI(Shift.Contains(ssCtrl) ? 5 : 1, FZoomDPI);
  const bool horizontal = Key == VK_LEFT || Key == VK_RIGHT;
  const Integer sign = (Key == VK_LEFT || Key == VK_UP) ? -1 : 1;
  const Byte kind = !Shift.Contains(ssShift) ? dkMove : horizontal ? dkRight : dkBottom;
  const TPoint start = FormToDesktop(form, control->GetBounds()).TopLeft();
  FDragHelper->BeginControlDrag(start, kind, control, true);
  FDragHelper->DragTo(horizontal ? TPoint(start.X + sign * step, start.Y) : TPoint(start.X, start.Y + sign * step));
  FDragHelper->EndDrag();
}

// Lets the arrows with a modifier work on the selection while another control of the same window
// has the focus. A focused desktop gets them in KeyDown, and handling them here too would move
// twice.
void TZEPHSEDesignDesktop::ApplicationShortCut(TMessage& Message, bool& Handled) {
  if (Message.Msg != CN_KEYDOWN && Message.Msg != CN_SYSKEYDOWN) return;
  if (Focused() || FDestroying) return;
  const Word key = static_cast<Word>(Message.WParam);
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) return;
  TShiftState shift;
  if (GetKeyState(VK_SHIFT) < 0) shift.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) shift.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) shift.Include(ssAlt);
  // Plain arrows stay with the focused control, which needs them for its own navigation.
  if (shift.Empty()) return;
  TWinControl* focused = FindControl(GetFocus());
  if (!focused || IsEditControl(focused) || GetParentForm(focused, true) != GetParentForm(this, true)) return;
  Handled = true;
  ProcessKey(key, shift);
}

LRESULT TZEPHSEDesignDesktop::KeyboardHookProc(int Code, WPARAM WParam, LPARAM LParam) {
  TZEPHSEDesignDesktop* desktop = GDesktop;
  if (Code == HC_ACTION && desktop && (WParam == VK_MENU || WParam == VK_LMENU || WParam == VK_RMENU)) {
    TWinControl* focused = FindControl(GetFocus());
    if (focused && !IsEditControl(focused) && GetParentForm(focused, true) == GetParentForm(desktop, true)) {
      // Bit 31 of LParam is 0 while the key goes down and 1 when it is released, so Alt mode lasts
      // as long as the key is held.
      desktop->SetAltMode((static_cast<uint64_t>(LParam) & 0x80000000u) == 0);
      // Alt belongs to the desktop wherever the keyboard is on its window but in an edit: it never
      // opens the menu bar while working on the skin.
      return 1;
    }
  }
  return CallNextHookEx(desktop ? desktop->FKeyboardHook : nullptr, Code, WParam, LParam);
}

// Sees the messages of the hosted forms first; true means that the form does not get the message.
// In Alt mode most mouse cases return false, so the skin reacts as it would at run time.
bool TZEPHSEDesignDesktop::HookMessage(TMessage& Message, TComponent* Form) {
  auto* form = ZCLCachedCast<TZSEBaseForm>(Form);
  if (!form || FDestroying) return false;
  const UINT msg = Message.Msg;
  const bool mouse = msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK;
  // The keyboard hook eats the Alt key, so only the physical state tells whether it is held.
  if (mouse && GetAsyncKeyState(VK_MENU) >= 0) SetAltMode(false);
  auto toDesktop = [&]() { return ScreenToClient(form->ClientToScreen(PointFromLParam(Message.LParam))); };
  switch (msg) {
    case WM_NCHITTEST:
      if (GuidelineAt(ScreenToClient(PointFromLParam(Message.LParam)))) {
        // Transparent makes Windows look for the window below, so the press over a guideline
        // reaches the desktop, whose MouseDown starts the guideline drag.
        Message.Result = HTTRANSPARENT;
        return true;
      }
      return false;
    case CM_HINTSHOW:
      return true;
    case WM_PAINT:
      // The guidelines and a selected scene's marks lie over the forms, where the desktop's own
      // paint does not reach: a form on the desktop draws them over itself, in the same paint.
      if (Message.WParam || form->GetParent() != this || form->GetDocked() || !form->HandleAllocated())
        return false;
      PaintFormWithMarks(form);
      Message.Result = 0;
      return true;
    case WM_MOUSEWHEEL:
      // The desktop scrolls wherever the wheel turns over it; where it cannot, the skin's own
      // control takes the wheel.
      Message.Result = Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
      return Message.Result != 0;
    case WM_MOUSEMOVE:
      if (FAltMode) return false;
      FormMouseMove(toDesktop());
      // The form does not see its moves, so it would not hear when the mouse leaves it.
      if (form->HandleAllocated()) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = form->GetHandle();
        TrackMouseEvent(track);
      }
      return true;
    case WM_MOUSELEAVE:
      UpdateRulers();
      return false;
    // The form captures the mouse, so moves and the release keep coming while a drag leaves its
    // area.
    case WM_LBUTTONDOWN:
      if (FAltMode) return false;
      ::SetCapture(form->GetHandle());
      FormMouseDown(toDesktop());
      return true;
    case WM_LBUTTONUP:
      if (FAltMode) return false;
      FormMouseUp(toDesktop());
      // Released only if the form still has the capture; another window may have taken it
      // meanwhile.
      if (form->HandleAllocated() && GetCapture() == form->GetHandle()) ReleaseCapture();
      return true;
    case WM_LBUTTONDBLCLK:
      if (FAltMode) return false;
      DblClick();
      return true;
    case WM_RBUTTONDOWN:
      if (FOptions.AllowSelectElementsViaRMB) {
        if (CanFocus()) SetFocus();
        Select(ElementAt(toDesktop()));
      }
      return !FAltMode;
    case WM_RBUTTONUP:
      if (FAltMode) return false;
      // Sent on to the desktop in screen coordinates, as WM_CONTEXTMENU carries them, so
      // DoContextPopup can choose between the guideline's menu and its own.
      Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetHandle()),
              PointToLParam(form->ClientToScreen(PointFromLParam(Message.LParam))));
      return true;
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return !FAltMode;
    default:
      return false;
  }
}

void TZEPHSEDesignDesktop::FormMouseDown(const TPoint& P) {
  if (!Focused() && CanFocus()) SetFocus();
  if (FSelected) {
    // With a selection, a component waiting in the bar is dropped first, and then a control
    // outside its parent is tried. Either one uses up the press and leaves the selection as these
    // calls left it.
    if (DropComponent(P) || GrabStrayControl(P)) return;
    TComponent* before = FSelected;
    Select(ElementAt(P));
    // A first press only selects and a second one on the same element starts the move, unless the
    // option allows both in one. The position lock is read after Select, so it is the new
    // element's.
    if (IsPositionUnlocked() && (FSelected == before || FOptions.AllowDragNonSelectedElements))
      if (auto* control = dynamic_cast<TZSEControl*>(FSelected)) FDragHelper->BeginControlDrag(P, dkMove, control, false);
  } else {
    Select(ElementAt(P));
    DropComponent(P);
  }
}

void TZEPHSEDesignDesktop::FormMouseMove(const TPoint& P) {
  if (FDragHelper->IsActive()) {
    // Timers and paints come only when no other input waits, and a steady stream of moves would
    // hold them back. The paint loop ends because a dispatched WM_PAINT validates its window;
    // handlers may run inside this call.
    FDragHelper->DragTo(P);
    // The skin animates and repaints while it is dragged.
    MSG msg;
    while (PeekMessage(msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(msg);
    while (PeekMessage(msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessage(msg);
  }
  UpdateRulers();
}

void TZEPHSEDesignDesktop::FormMouseUp(const TPoint&) { FDragHelper->EndDrag(); }

bool TZEPHSEDesignDesktop::DropComponent(const TPoint& P) {
  if (!FComponentBar) return false;
  return FComponentBar->DropAt(this, P);
}

// A control can lie partly or wholly outside its parent, where a hit test does not find it. If it
// is selected and the press falls on that part, it is taken here.
bool TZEPHSEDesignDesktop::GrabStrayControl(const TPoint& P) {
  auto* control = ZCLCachedCast<TZSEControl>(FSelected);
  TZSEBaseForm* form = FormOf(FSelected);
  TZEPHSESelectionGeometry g;
  if (!control || !form || FAltMode || !GetSelectionGeometry(g)) return false;
  if (!FormToDesktop(form, g.Element).Contains(P) || FormToDesktop(form, g.Parent).Contains(P)) return false;
  if (IsPositionUnlocked()) FDragHelper->BeginControlDrag(P, dkMove, control, false);
  // Also true when the position is locked: the press belonged to the control, and the caller must
  // not select something else.
  return true;
}

void TZEPHSEDesignDesktop::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The second press of a double click is left to DblClick, which would otherwise run with a drag
  // already started.
  if (Button != TMouseButton::Left || Shift.Contains(ssDouble)) return;
  if (CanFocus() && !Focused()) SetFocus();
  const TPoint p(X, Y);
  // A guideline comes first, then a stray selected control. A press on the bare desktop clears the
  // selection.
  if (TZEPHSEDesignDesktopFormGuideline* g = GuidelineAt(p))
    FDragHelper->BeginGuidelineDrag(p, g);
  else if (!GrabStrayControl(p))
    Select(nullptr);
}

void TZEPHSEDesignDesktop::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FDragHelper->IsActive()) FDragHelper->DragTo(TPoint(X, Y));
  UpdateRulers();
}

void TZEPHSEDesignDesktop::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (Button == TMouseButton::Left) FDragHelper->EndDrag();
}

void TZEPHSEDesignDesktop::DblClick() {
  TPoint cursor;
  GetCursorPos(cursor);
  // The position is read from the cursor because a double click brings none, and because
  // HookMessage calls this for the forms too. On a guideline the method ends even without a menu.
  if (TZEPHSEDesignDesktopFormGuideline* g = GuidelineAt(ScreenToClient(cursor))) {
    // The menu's default item ("Move...") for the guideline.
    if (FGuidelineMenu) {
      // Has to be set before the click, so that the item's handler can find the guideline it is
      // meant for.
      FGuidelineMenu->SetPopupComponent(g);
      TMenuItem* items = FGuidelineMenu->GetItems();
      for (Integer i = 0; i < items->GetCount(); ++i)
        if (items->GetItem(i)->GetDefault()) {
          items->GetItem(i)->Click();
          break;
        }
    }
    return;
  }
  // An assigned handler replaces the built-in action, which would open the editor dialog of the
  // selection.
  if (OnDblClick) {
    OnDblClick(this);
    return;
  }
  EditSelection();
}

TZEPHSEDesignDesktopQuickAccessToolbarItems* TZEPHSEDesignDesktop::GetQuickAccessToolbarItems() const {
  return FQuickAccessToolbar->GetItems();
}

void TZEPHSEDesignDesktop::SetQuickAccessToolbarItems(TZEPHSEDesignDesktopQuickAccessToolbarItems* Value) {
  FQuickAccessToolbar->SetItems(Value);
}

TCustomImageList* TZEPHSEDesignDesktop::GetQuickAccessToolbarImages() const { return FQuickAccessToolbar->GetImages(); }

void TZEPHSEDesignDesktop::SetQuickAccessToolbarImages(TCustomImageList* Value) {
  FQuickAccessToolbar->SetImages(Value);
}

void TZEPHSEDesignDesktop::DoContextPopup(TPoint MousePos, bool& Handled) {
  TPoint p = MousePos;
  // A menu opened from the keyboard reports -1, -1; the guideline is then looked for under the
  // mouse. The inherited call still gets the original position and can tell the two cases apart.
  if (p.X == -1 && p.Y == -1) {
    TPoint cursor;
    GetCursorPos(cursor);
    p = ScreenToClient(cursor);
  }
  if (TZEPHSEDesignDesktopFormGuideline* g = GuidelineAt(p); g && FGuidelineMenu) {
    FGuidelineMenu->SetPopupComponent(g);
    const TPoint screen = ClientToScreen(p);
    FGuidelineMenu->Popup(screen.X, screen.Y);
    Handled = true;
    return;
  }
  inherited::DoContextPopup(MousePos, Handled);
}

bool TZEPHSEDesignDesktop::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  // With Ctrl the wheel zooms: that is the main window's OnMouseWheel.
  if (Shift.Contains(ssCtrl)) return false;
  return inherited::MouseWheel(Direction, Shift, MousePos);
}

void TZEPHSEDesignDesktop::DeclareProperties(TClassDeclaration<TZEPHSEDesignDesktop>& D) {
  using C = TZEPHSEDesignDesktop;
  // The names are what a stored form refers to, so renaming one breaks the forms that use it. The
  // links may arrive in any order: the setters for the tree and the search box each rebuild, and a
  // missing partner is tolerated.
  D.Property(u"ComponentBar", &C::GetComponentBar, &C::SetComponentBar);
  D.Property(u"DesktopTabs", &C::GetDesktopTabs, &C::SetDesktopTabs);
  D.Property(u"ObjectInspector", &C::GetObjectInspector, &C::SetObjectInspector);
  D.Property(u"PopupMenuForGuideline", &C::GetPopupMenuForGuideline, &C::SetPopupMenuForGuideline);
  D.Property(u"QuickAccessToolbarImages", &C::GetQuickAccessToolbarImages, &C::SetQuickAccessToolbarImages);
  D.Property(u"QuickAccessToolbarItems", &C::GetQuickAccessToolbarItems, &C::SetQuickAccessToolbarItems);
  D.Property(u"RulerHorz", &C::GetRulerHorz, &C::SetRulerHorz);
  D.Property(u"RulerVert", &C::GetRulerVert, &C::SetRulerVert);
  D.Property(u"StructureBrowser", &C::GetStructureBrowser, &C::SetStructureBrowser);
  D.Property(u"StructureBrowserSearchBox", &C::GetStructureBrowserSearchBox, &C::SetStructureBrowserSearchBox);
  D.Property(u"StyleHatch", &C::GetStyleHatch, &C::SetStyleHatch);
  D.Property(u"PopupMenu", &C::GetPopupMenu<TPopupMenu>, &C::SetPopupMenu<TPopupMenu>);
  D.Publish(u"Align");
  D.Publish(u"OnDblClick");
  D.Event(u"OnMouseWheel", &C::OnMouseWheel);
  D.Event(u"OnDockChildrenForms", &C::OnDockChildrenForms);
  D.Event(u"OnRename", &C::OnRename);
  D.Event(u"OnSelectionChanged", &C::OnSelectionChanged);
  D.Event(u"OnStructureChanged", &C::OnStructureChanged);
  D.Event(u"OnUpdatePlaceInfo", &C::OnUpdatePlaceInfo);
  D.Event(u"OnVisibleChanged", &C::OnVisibleChanged);
  D.Event(u"OnZoomFactorChanged", &C::OnZoomFactorChanged);
}

void ZEPHSEDesignDesktopInitialization() {
  ZEPHSEQuickAccessToolbarInitialization();
  RegisterPropertiesLazily<TZEPHSEDesignDesktopStyle>();
  RegisterPropertiesLazily<TZEPHSEDesignDesktop>();
  // Registration by class lets a stored form create the desktop and its style from their names. It
  // has to happen before the first such form is loaded.
  RegisterClasses({TZEPHSEDesignDesktopStyle::StaticClass(), TZEPHSEDesignDesktop::StaticClass()});
}

const TMessageTable& TZEPHSEDesignDesktop::MessageTable() {
  // Built once, on first use, and chained to the parent class's table, so messages not listed here
  // are still handled there.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(WM_GETDLGCODE, &TZEPHSEDesignDesktop::WMGetDlgCode),
                                    VCL_MESSAGE(WM_MOUSELEAVE, &TZEPHSEDesignDesktop::WMMouseLeave)});
  return table;
}
