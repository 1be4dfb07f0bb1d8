/*
 * Puts the music library's tree-list views into skin controls. A host control creates its view in
 * AfterConstruction, forwards bounds, DPI, focus, key, mouse and drag events to it, and paints it
 * as a layer over the skin texture. Values such as count, duration and search text leave through
 * named binding services registered with the control's provider; when the view changes, its
 * overrides publish those names so that bound controls can read again. The table adds column
 * presets, held in the data controller's storage and offered in a node popup menu. Property access
 * and localization go straight to the view, so they need AfterConstruction to have run first.
 */
#include "zse/controls/ZSE.Controls.MusicLibrary.h"

#include <cmath>

#include "zeph/datalibrary/ZDL.UI.Views.Table.FilterBox.h"
#include "zeph/datalibrary/ZDL.UI.Views.Table.Painting.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Messages.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/ZCL.UI.Resources.Font.h"
#include "zcl/ui/ZCL.UI.Resources.Texture.h"
#include "zcl/ui/ZCL.UI.SkinImageSet.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.DragAndDrop.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"
#include "zcl/ui/dialogs/ZCL.UI.Dialogs.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.DragAndDrop.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Nodes.h"
#include "zcl/ui/treelist/ZCL.UI.TreeList.Options.h"
#include "zeph/media/ZBL.RecentList.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.RenderBuffer.h"
#include "zse/engine/ZSE.Skins.Theme.h"

namespace {

// Language-file section handed to the view in LocalizationChanged.
constexpr const Char* LocalizationSection = u"ZEPHML.Controls";

// ---- table services ---------------------------------------------------------------------------

TZSEMusicLibraryTable* TableOf(TObject* Owner) { return static_cast<TZSEMusicLibraryTable*>(Owner); }

// Gives bound controls the number of tracks GetStatistics settles on: the selected ones or the
// children of the root node.
class TZSEMusicLibraryTableServiceCount : public TZSEBindingProviderCustomService,
                                          public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEMusicLibraryTableServiceCount, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  Integer GetIntegerValue() override { return TableOf(FOwner)->GetStatistics().Count; }
};

// Joins count, duration and size into one text, with a hint that tells whether the figures cover
// the selection or the whole table.
class TZSEMusicLibraryTableServiceContentInfo : public TZSEBindingProviderCustomService,
                                                public IZSEBindingServiceDataText,
                                                public IZSEBindingServiceHint {
  ZCL_CLASS(TZSEMusicLibraryTableServiceContentInfo, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataText, IZSEBindingServiceHint)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  String GetTextValue() override {
    // One snapshot feeds the three fields, so they cannot mix selected figures with totals of the
    // whole table.
    const TZSEMusicLibraryStatistics s = TableOf(FOwner)->GetStatistics();
    const TZCLTimeParts parts = TimePart(tpSeconds) | TimePart(tpMinutes) | TimePart(tpHours) | TimePart(tpDays);
    return Format(u"%d / %s / %s", {s.Count, TZCLTimeFormat::Format(Single(s.Duration), parts, u":", false),
                                    zcFormatSize(s.Size, true)});
  }
  String GetHint() override {
    // Selection comes from the same rule that picks the numbers, so hint and text describe the
    // same set of tracks.
    return LangGet(u"ZEPH", TableOf(FOwner)->GetStatistics().Selection ? u"N143" : u"N141", String());
  }
};

// Serves the duration GetStatistics picks, as seconds or as formatted text.
class TZSEMusicLibraryTableServiceDuration : public TZSEProviderTimeCustomService {
  ZCL_CLASS(TZSEMusicLibraryTableServiceDuration, TZSEProviderTimeCustomService)
 public:
  using TZSEProviderTimeCustomService::TZSEProviderTimeCustomService;
  Single GetSeconds() override { return Single(TableOf(FOwner)->GetStatistics().Duration); }
  String GetTimeText(const String& Pattern) override {
    // An empty pattern falls back to DHMS; a pattern from the caller is used unchanged.
    return TZCLTimeFormat::FormatWithPattern(GetSeconds(), Pattern.empty() ? String(u"DHMS") : Pattern);
  }
};

// Registered under the name "Size", which is also the name the table publishes when its totals
// change.
class TZSEMusicLibraryTableServiceFileSize : public TZSEProviderSizeCustomService {
  ZCL_CLASS(TZSEMusicLibraryTableServiceFileSize, TZSEProviderSizeCustomService)
 public:
  using TZSEProviderSizeCustomService::TZSEProviderSizeCustomService;
  Int64 GetSize() override { return TableOf(FOwner)->GetStatistics().Size; }
};

// Presents the table's view mode as a scroll position from 0 to 2, so a button or slider can step
// through the modes.
class TZSEMusicLibraryTableServiceGroupMode : public TZSEBindingProviderCustomService,
                                              public IZSEBindingServiceDataInteger,
                                              public IZSEBindingServiceActionScroll {
  ZCL_CLASS(TZSEMusicLibraryTableServiceGroupMode, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataInteger, IZSEBindingServiceActionScroll)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  Integer GetIntegerValue() override { return TableOf(FOwner)->GetTable()->GetViewMode(); }
  // Page and Step are 1, so one scroll step moves to the neighbouring view mode.
  void GetScrollInfo(Integer& Max, Integer& Min, Integer& Page, Integer& Step, Integer& Position) override {
    Max = 2;
    Min = 0;
    Page = 1;
    Step = 1;
    Position = GetIntegerValue();
  }
  void SetPosition(Integer& Position) override {
    // Out-of-range positions go to 0 instead of being clamped, which lets a stepping button cycle:
    // from mode 2 the next position is 3, and that becomes 0. A step down from 0 gives -1 and
    // stays at 0.
    if (Position < 0 || Position > 2) Position = 0;
    TZSEMusicLibraryTableSubClass* table = TableOf(FOwner)->GetTable();
    table->SetViewMode(static_cast<TZDLTableViewMode>(Position));
    // Position is passed by reference: the caller gets back the mode the table really holds, which
    // need not be the one requested.
    Position = table->GetViewMode();
  }
};

// Tells bound controls whether the group details mode can be offered for the current data.
class TZSEMusicLibraryTableServiceGroupModeAvailable : public TZSEBindingProviderCustomService,
                                                       public IZSEBindingServiceDataBoolean {
  ZCL_CLASS(TZSEMusicLibraryTableServiceGroupModeAvailable, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceDataBoolean)
 public:
  using TZSEBindingProviderCustomService::TZSEBindingProviderCustomService;
  bool GetBooleanValue() override {
    TZSEMusicLibraryTableSubClass* table = TableOf(FOwner)->GetTable();
    TZDLDataController* controller = table->GetDataController();
    // The column count is tested first and the controller may be null, so a table with no columns
    // or no data answers false without asking the controller.
    return table->GetColumns()->GetCount() > 0 && controller && controller->IsTableViewModeAvailable(tvmGroupDetails);
  }
};

// Quick search for the table. The text lives in the data controller, so with none attached it
// reads as empty and Apply does nothing.
class TZSEMusicLibraryTableServiceQuickSearch : public TZSEMusicLibraryCustomQuickSearchService {
  ZCL_CLASS(TZSEMusicLibraryTableServiceQuickSearch, TZSEMusicLibraryCustomQuickSearchService)
 public:
  using TZSEMusicLibraryCustomQuickSearchService::TZSEMusicLibraryCustomQuickSearchService;
  String GetSearchText() override {
    TZDLDataController* controller = FControl->GetDataController();
    return controller ? controller->GetSearchString() : String();
  }
  void Apply(const String& Text) override {
    if (TZDLDataController* controller = FControl->GetDataController()) controller->SetSearchString(Text);
  }
};

// Quick search for the grouping tree. The text lives in the view itself, so it does not depend on
// a data controller.
class TZSEMusicLibraryGroupingTreeServiceQuickSearch : public TZSEMusicLibraryCustomQuickSearchService {
  ZCL_CLASS(TZSEMusicLibraryGroupingTreeServiceQuickSearch, TZSEMusicLibraryCustomQuickSearchService)
 public:
  using TZSEMusicLibraryCustomQuickSearchService::TZSEMusicLibraryCustomQuickSearchService;
  String GetSearchText() override { return Tree()->GetSearchText(); }
  void Apply(const String& Text) override { Tree()->SetSearchText(Text); }

 private:
  // The unchecked cast holds because TZSEMusicLibraryGroupingTree, whose view has this type, is
  // the control that registers this service. Registering it on another control would break the
  // cast.
  TZDLGroupingTreeViewSubClass* Tree() const { return static_cast<TZDLGroupingTreeViewSubClass*>(FControl->GetView()); }
};

}  // namespace

// ---- host -------------------------------------------------------------------------------------

TZSECustomCompoundControl::TZSECustomCompoundControl(TComponent* AOwner)
    : TZSEControl(AOwner), FPlatformFont(Create<TFont>()) {}

// By now BeforeDestruction has already freed the view, so the font goes after it.
TZSECustomCompoundControl::~TZSECustomCompoundControl() { Free(FPlatformFont); }

// The view is made here and not in the constructor because CreateSubClass is virtual: during the
// base constructor the override of the derived control would not be reached yet.
void TZSECustomCompoundControl::AfterConstruction() {
  inherited::AfterConstruction();
  // The font copy is filled before CreateSubClass, so it already holds the control's font while
  // the view is being built.
  FPlatformFont->Assign(GetFont()->GetFont());
  FSubClass = CreateSubClass();
  FSubClass->SetBounds(GetClientRect());
}

void TZSECustomCompoundControl::BeforeDestruction() {
  // The view goes before the inherited teardown, and the field becomes null, so events arriving
  // during that teardown stop at the null checks in the handlers below.
  FreeAndNil(FSubClass);
  inherited::BeforeDestruction();
}

void TZSECustomCompoundControl::DeclareProperties(TClassDeclaration<TZSECustomCompoundControl>& D) {
  D.Property(u"ParentBackground", &TZSECustomCompoundControl::GetParentBackground,
             &TZSECustomCompoundControl::SetParentBackground)
      .Default(false);
}

void TZSECustomCompoundControl::SetParentBackground(bool Value) {
  if (Value == FParentBackground) return;
  FParentBackground = Value;
  Invalidate();
}

void TZSECustomCompoundControl::BoundsChanged() {
  inherited::BoundsChanged();
  // Bounds can change before AfterConstruction has made the view; the bounds missed then are
  // supplied there.
  if (FSubClass) FSubClass->SetBounds(GetClientRect());
}

// The view gets the new DPI first; the ResourceChanged call then renews the font copy and makes
// the view recalculate everything with it.
void TZSECustomCompoundControl::DpiChanged() {
  inherited::DpiChanged();
  if (FSubClass) FSubClass->SetTargetDPI(GetCurrentDpi());
  ResourceChanged(this, nullptr);
}

// The font copy is renewed before FullRefresh, so a view that measures text during the refresh
// sees the new font and not the old one.
void TZSECustomCompoundControl::ResourceChanged(TObject* Sender, TZCLResource* Resource) {
  if (FPlatformFont && GetFont()) FPlatformFont->Assign(GetFont()->GetFont());
  inherited::ResourceChanged(Sender, Resource);
  if (FSubClass) FSubClass->FullRefresh();
}

void TZSECustomCompoundControl::SetSchemaDefaults() {
  inherited::SetSchemaDefaults();
  GetFont()->Reset();
}

// Locks the control and, if it exists, the view. FEngineLocks counts the locks the view received.
// Example: one BeginUpdate before the view exists and two after it leave the count at 2, so of the
// three matching EndUpdate calls two reach the view and the last one unlocks the control alone.
void TZSECustomCompoundControl::BeginUpdate() {
  inherited::BeginUpdate();
  if (FSubClass) {
    FSubClass->BeginUpdate();
    ++FEngineLocks;
  }
}

void TZSECustomCompoundControl::EndUpdate() {
  // Only the locks the engine took: the control may have been locked before the engine existed.
  if (FSubClass && FEngineLocks > 0) {
    // The count drops before the view is unlocked, so a nested call made from that unlock already
    // sees the new value.
    --FEngineLocks;
    FSubClass->EndUpdate();
  }
  // The control is unlocked last, the reverse of BeginUpdate, so the view has settled by the time
  // the control's own lock ends.
  inherited::EndUpdate();
}

// Draws the skin texture first and the view over it, since the view is a layer on top. An empty
// skin skips the texture, and a missing view leaves the texture alone on screen.
void TZSECustomCompoundControl::DrawBackground(TZSERenderBuffer* Target) {
  const TRect r = GetClientRect();
  if (!GetSkin()->IsEmpty()) Target->DrawTexture(r, GetSkin(), 0, 255);
  if (!FSubClass) return;
  Target->PaintLayer(r, true, FParentBackground, [this](TCanvas* Canvas) { FSubClass->Draw(Canvas); });
}

void TZSECustomCompoundControl::FocusChanged() {
  inherited::FocusChanged();
  // Focus is part of what the view shows, so a focus change is reported to it as a content change.
  if (FSubClass) FSubClass->Changed(ChangeContent);
}

// Claims button 1 without asking the view, because whether a menu really appears is known only
// once ShowContextMenu has run.
bool TZSECustomCompoundControl::HasContextMenu(Integer Button) {
  return Button == 1 || inherited::HasContextMenu(Button);
}

// The view gets the first chance, in client coordinates. If it leaves handled false, or for other
// buttons, the inherited menu handling runs with the original screen point.
void TZSECustomCompoundControl::ShowContextMenu(Integer Button, const TPoint& ScreenPoint) {
  bool handled = false;
  if (Button == 1 && FSubClass) FSubClass->ContextPopup(ScreenToClient(ScreenPoint), handled);
  if (!handled) inherited::ShowContextMenu(Button, ScreenPoint);
}

// The key is passed on by reference, so a change the view makes to it reaches the caller. KeyDown
// and KeyUp work the same way.
void TZSECustomCompoundControl::KeyChar(Char& Key) {
  if (FSubClass) FSubClass->KeyPress(Key);
}

void TZSECustomCompoundControl::KeyDown(Word& Key, TShiftState Shift) {
  if (FSubClass) FSubClass->KeyDown(Key, Shift);
}

void TZSECustomCompoundControl::KeyUp(Word& Key, TShiftState Shift) {
  if (FSubClass) FSubClass->KeyUp(Key, Shift);
}

// Claims the vertical navigation keys so that they reach the view. Shift does not matter, Alt and
// Ctrl do: Shift+Down is claimed, Ctrl+Home keeps whatever the inherited call decided. A key
// already wanted is never given back.
void TZSECustomCompoundControl::WantKey(Word Key, TShiftState Shift, bool& Wanted) {
  inherited::WantKey(Key, Shift, Wanted);
  const bool plain = !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      if (plain) Wanted = true;
      break;
    default:
      break;
  }
}

void TZSECustomCompoundControl::Gesture(const TGestureEventInfo& Info) {
  bool handled = false;
  if (FSubClass) FSubClass->ProcessGesture(Info, handled);
}

void TZSECustomCompoundControl::GetGestures(Integer& Gestures, Integer& Options) {
  Gestures = 2;
  Options = 7;
}

// Focus moves before the view handles the press, so the view works in its focused state. The view
// comes before the inherited call here, while MouseMove and MouseUp run the inherited call first.
void TZSECustomCompoundControl::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  try {
    FocusIf(this, true);
  } catch (...) {
    // The press still reaches the view.
  }
  if (FSubClass) FSubClass->MouseDown(Button, Shift, P.X, P.Y);
  inherited::MouseDown(Button, Shift, P);
}

void TZSECustomCompoundControl::MouseMove(TShiftState Shift, const TPoint& P) {
  inherited::MouseMove(Shift, P);
  if (FSubClass) FSubClass->MouseMove(Shift, P.X, P.Y);
}

void TZSECustomCompoundControl::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  inherited::MouseUp(Button, Shift, P);
  if (FSubClass) FSubClass->MouseUp(Button, Shift, P.X, P.Y);
}

// Cancels a drag inside the view when the system asks for modes to end. The message goes on to the
// inherited dispatcher in either case.
void TZSECustomCompoundControl::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_CANCELMODE && FSubClass) {
    // A drag handed to a drop source ends with it, not here.
    TZCLCompoundControlDragAndDropController* controller = FSubClass->GetDragAndDropController();
    if (!controller->IsDropSourceActive()) controller->Cancel();
  }
  inherited::Dispatch(Message);
}

void TZSECustomCompoundControl::MouseLeave(const TPoint& P) {
  inherited::MouseLeave(P);
  if (FSubClass) FSubClass->MouseLeave();
}

TCursor TZSECustomCompoundControl::GetCursorAt(const TPoint& P) {
  return FSubClass ? FSubClass->GetCursor(P) : inherited::GetCursorAt(P);
}

void TZSECustomCompoundControl::MouseWheel(TShiftState Shift, bool Up) {
  // The wheel goes to the view alone; the inherited handler is not called.
  if (FSubClass) FSubClass->MouseWheel(Up ? mwdUp : mwdDown, Shift);
}

bool TZSECustomCompoundControl::ContainerCanFocus() { return IsActuallyEnabled(); }

// Null when the form is not a TWinControl, so users of the result must allow for that.
TWinControl* TZSECustomCompoundControl::ContainerGetControl() { return dynamic_cast<TWinControl*>(GetForm()); }

// Skipped while the control is being destroyed, as the form may be going away too; a form of
// another type is left alone.
void TZSECustomCompoundControl::ContainerUpdateCursor() {
  if (GetComponentState().Contains(csDestroying)) return;
  if (auto* form = dynamic_cast<TZSEBaseForm*>(GetForm())) form->UpdateCursor();
}

// ---- music-library control --------------------------------------------------------------------

TZSEMusicLibraryCustomControl::TZSEMusicLibraryCustomControl(TComponent* AOwner) : TZSECustomCompoundControl(AOwner) {
  SetControlStyle(GetControlStyle() | ZSEControlStyleLinked);
  // The provider belongs to this control and is freed in its destructor.
  SetDelegateProvider(new TZSEBindingProvider(this));
}

// BeforeDestruction has freed the view earlier, so a notification the view sends while it goes
// down still finds a live provider in ServiceChanged.
TZSEMusicLibraryCustomControl::~TZSEMusicLibraryCustomControl() { Free(GetProvider()); }

void TZSEMusicLibraryCustomControl::AfterConstruction() {
  // Creates the view, so every GetView call below depends on this coming first.
  inherited::AfterConstruction();
  // Any index of 0 or more switches incremental search on; WantKey treats a negative one as off.
  GetView()->GetOptionsBehavior()->SetIncSearchColumnIndex(0);
  AttachStyles({GetStyle(), GetStyleScrollBox(), GetView()->GetStyleHint()});
  // The view is new and has no texts yet. Later language changes come through the same method.
  LocalizationChanged();
}

// With no current theme the styles keep the collection they already have.
void TZSEMusicLibraryCustomControl::AttachStyles(std::initializer_list<TZCLStyle*> Styles) {
  // What the skin defines overrides the styles' defaults.
  if (TZSESkinTheme* theme = TZSESkinTheme::GetCurrent())
    for (TZCLStyle* style : Styles) style->SetCollection(theme);
}

// The accessors hand their values straight to the view and its styles, with no copy kept in the
// control, so the view must exist before a property is read or loaded.
void TZSEMusicLibraryCustomControl::DeclareProperties(TClassDeclaration<TZSEMusicLibraryCustomControl>& D) {
  using T = TZSEMusicLibraryCustomControl;
  D.Property(u"Borders", &T::GetBorders, &T::SetBorders);
  D.Property(u"GridLines", &T::GetGridLines, &T::SetGridLines);
  D.Property(u"Style", &T::GetStyle);
  D.Property(u"StyleScrollBox", &T::GetStyleScrollBox);
  D.Property(u"OnDrop", &T::GetOnDrop, &T::SetOnDrop);
  D.Property(u"OnDropOver", &T::GetOnDropOver, &T::SetOnDropOver);
  D.Event(u"OnStartIncrementalSearch", &T::OnStartIncrementalSearch);
}

void TZSEMusicLibraryCustomControl::SetDataController(TZDLDataController* Value) {
  GetView()->SetDataController(Value);
}

TZCLBorders TZSEMusicLibraryCustomControl::GetBorders() const { return GetView()->GetOptionsView()->GetBorders(); }
void TZSEMusicLibraryCustomControl::SetBorders(TZCLBorders Value) { GetView()->GetOptionsView()->SetBorders(Value); }

TZCLTreeListGridLines TZSEMusicLibraryCustomControl::GetGridLines() const {
  return GetView()->GetOptionsView()->GetNodes()->GetGridLines();
}
void TZSEMusicLibraryCustomControl::SetGridLines(TZCLTreeListGridLines Value) {
  GetView()->GetOptionsView()->GetNodes()->SetGridLines(Value);
}

// Tells the provider that the value behind a service name has changed. The name has to match the
// one given to RegisterService, or the bound control will not be told.
void TZSEMusicLibraryCustomControl::ServiceChanged(const String& Name) {
  if (TZSEBindingProvider* provider = GetProvider()) provider->Changed(Name);
}

void TZSEMusicLibraryCustomControl::LocalizationChanged() {
  inherited::LocalizationChanged();
  GetView()->Localize(LocalizationSection);
}

void TZSEMusicLibraryCustomControl::SetSchemaDefaults() {
  // The view lays itself out once for the font and both styles, not after each of them.
  BeginUpdate();
  try {
    inherited::SetSchemaDefaults();
    GetStyle()->Reset();
    GetStyleScrollBox()->Reset();
    SetVisible(true);
  } catch (...) {
    // The lock is released before the exception travels on; without this the view would stay
    // locked and stop updating.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZSEMusicLibraryCustomControl::SkinLoaded() {
  inherited::SkinLoaded();
  try {
    // Restored after the inherited call, so what the bookmark holds is applied on top of what the
    // skin has loaded.
    GetView()->RestoreBookmark();
  } catch (...) {
    // The view keeps its current settings.
  }
}

// The inherited call has claimed the navigation keys by now. What remains is offered to
// incremental search, which asks IncSearchKeyFilter about the key, so that typing a title reaches
// the view instead of triggering something else.
void TZSEMusicLibraryCustomControl::WantKey(Word Key, TShiftState Shift, bool& Wanted) {
  inherited::WantKey(Key, Shift, Wanted);
  TZCLTreeListSubClass* view = GetView();
  if (Wanted || view->GetOptionsBehavior()->GetIncSearchColumnIndex() < 0) return;
  if (view->GetIncSearch()->CanProcessKey(Key, Shift, {this, &TZSEMusicLibraryCustomControl::IncSearchKeyFilter}))
    Wanted = true;
}

// The handler is asked about keys the search would accept, and can refuse them by clearing Allow.
// It cannot add a key that was already turned down.
void TZSEMusicLibraryCustomControl::IncSearchKeyFilter(Word Key, TShiftState Shift, bool& Allow) {
  if (Allow && OnStartIncrementalSearch) OnStartIncrementalSearch(this, Key, Shift, Allow);
}

// EndLoading runs once the properties are read, so derived controls can fill in there what the
// skin left undefined.
void TZSEMusicLibraryCustomControl::Load(TZCLXMLNode* Node, TZSESchema* Schema) {
  inherited::Load(Node, Schema);
  EndLoading();
}

// Drag events are passed on if the view has a tree-list drop target; otherwise entering and
// leaving need no action.
void TZSEMusicLibraryCustomControl::DragEnter(TObject*) {
  if (auto* target = dynamic_cast<TZCLTreeListDropTarget*>(GetView()->GetDragAndDropController()->GetDropTarget()))
    target->DoEnter();
}

void TZSEMusicLibraryCustomControl::DragLeave(TObject*) {
  if (auto* target = dynamic_cast<TZCLTreeListDropTarget*>(GetView()->GetDragAndDropController()->GetDropTarget()))
    target->DoLeave();
}

// Takes one of two paths. With a tree-list drop target, that target decides, working in screen
// coordinates. Without one the view is asked directly, with no target node and "after" as the
// insert mode.
void TZSEMusicLibraryCustomControl::DragOver(TObject* Source, TShiftState Shift, const TPoint& P, bool& Accept) {
  TZCLTreeListSubClass* view = GetView();
  if (auto* target = dynamic_cast<TZCLTreeListDropTarget*>(view->GetDragAndDropController()->GetDropTarget())) {
    String hint;
    TZCLDropAction action = daCopy;
    target->DoOver(Shift, ClientToScreen(P), hint, Accept, action);
    return;
  }
  TZCLDropAction action = daCopy;
  TObject* object = nullptr;
  TZCLTreeListDropTargetInsertMode mode = dtimAfter;
  // The form's drop object carries what is dropped: OnDropOver and OnDrop look at it.
  view->DoDropOver(dynamic_cast<TZCLDropTarget*>(Source), action, object, mode, Accept);
}

// Drops at the node and insert mode the drag controller currently holds. If its target is not a
// node, the view receives null; if there is no tree-list controller, the mode falls back to
// "after".
void TZSEMusicLibraryCustomControl::DragDrop(TObject* Source, const TPoint&) {
  TZCLTreeListSubClass* view = GetView();
  auto* controller = dynamic_cast<TZCLTreeListDragAndDropController*>(view->GetDragAndDropController());
  auto* node = controller ? dynamic_cast<TZCLTreeListNode*>(controller->DropTargetObject) : nullptr;
  view->DoDrop(dynamic_cast<TZCLDropTarget*>(Source), daCopy, node, controller ? controller->DropTargetMode : dtimAfter);
}

// ---- skin scale -------------------------------------------------------------------------------

void ZSEScaleFontToSkin(TFont* Font) {
  if (Font) SkinManager()->ScaleFont(Font);
}

// Scaling follows the inherited call so that it works on the font chosen for FontIndex; done
// earlier, it would touch whatever font the canvas had before.
void TZSEMusicLibraryGroupingTreeSubClass::PrepareCanvas(TCanvas* Canvas, Integer FontIndex, bool Small) {
  inherited::PrepareCanvas(Canvas, FontIndex, Small);
  ZSEScaleFontToSkin(Canvas->GetFont());
}

void TZSEMusicLibraryTableSubClass::PrepareCanvas(TCanvas* Canvas, Integer FontIndex, bool Small) {
  inherited::PrepareCanvas(Canvas, FontIndex, Small);
  ZSEScaleFontToSkin(Canvas->GetFont());
}

// Hint windows have a font of their own that PrepareCanvas never sees, so it is scaled here. A
// null window is returned as it is.
TZCLHintWindow* TZSEMusicLibrarySubClassHintController::CreateHintWindow(TObject* HintObject,
                                                                         const TZCLHintData& HintData) {
  TZCLHintWindow* window = inherited::CreateHintWindow(HintObject, HintData);
  if (window) ZSEScaleFontToSkin(window->GetFont());
  return window;
}

// ---- grouping tree ----------------------------------------------------------------------------

void TZSEMusicLibraryGroupingTreeSubClass::SearchTextChanged() {
  inherited::SearchTextChanged();
  // The view's owner is the control that created it; with any other owner there is no service to
  // notify.
  if (auto* control = dynamic_cast<TZSEMusicLibraryCustomControl*>(GetOwner())) control->ServiceChanged(u"QuickSearch");
}

void TZSEMusicLibraryGroupingTree::AfterConstruction() {
  inherited::AfterConstruction();
  // SearchTextChanged publishes this same name, so the two must be changed together.
  GetProvider()->RegisterService(u"QuickSearch", new TZSEMusicLibraryGroupingTreeServiceQuickSearch(this));
}

void TZSEMusicLibraryGroupingTree::DeclareProperties(TClassDeclaration<TZSEMusicLibraryGroupingTree>& D) {
  using T = TZSEMusicLibraryGroupingTree;
  D.Property(u"OnFocusedChanged", &T::GetOnFocusedChanged, &T::SetOnFocusedChanged);
  D.Property(u"OnNodeDblClicked", &T::GetOnNodeDblClicked, &T::SetOnNodeDblClicked);
  D.Property(u"OnSelectionChanged", &T::GetOnSelectionChanged, &T::SetOnSelectionChanged);
}

TZCLCompoundControlSubClass* TZSEMusicLibraryGroupingTree::CreateSubClass() {
  // The control passes itself as owner, which is how the view finds its way back to
  // ServiceChanged.
  return Create<TZSEMusicLibraryGroupingTreeSubClass>(static_cast<TComponent*>(this));
}

// For skins below the 4.50 compatibility mode, empties the size grip and the horizontal scroll
// bar's background and thumb textures. Newer skins keep what they define.
void TZSEMusicLibraryGroupingTree::EndLoading() {
  if (CompatibilityMode() >= cmv450) return;
  TZCLStyleScrollBox* style = GetStyleScrollBox();
  for (TZCLResourceTexture* texture : {style->GetTextureSizeGripArea(), style->GetTextureBackground(sbHorizontal),
                                       style->GetTextureThumb(sbHorizontal)}) {
    // Marks the texture as set explicitly before it is emptied, so that the empty image set is
    // meant to count as the style's own value and not as a default.
    texture->SetOverriden(true);
    texture->GetImageSet()->Clear();
  }
}

// ---- table ------------------------------------------------------------------------------------

TZSEMusicLibraryTableSubClass::~TZSEMusicLibraryTableSubClass() {
  // The presets helper goes first, because it keeps a pointer to an item that belongs to the popup
  // menu.
  Free(FPresetsMenu);
  Free(FNodePopupMenu);
}

// Builds the menu on first use, with the presets submenu at index 0 and a separator at index 1.
// The same menu object is returned afterwards.
TZCLPopupMenu* TZSEMusicLibraryTableSubClass::GetNodePopupMenu() {
  if (!FNodePopupMenu) {
    FNodePopupMenu = Create<TZCLPopupMenu>(nullptr);
    auto* presets = Create<TZCLMenuItem>(FNodePopupMenu);
    FNodePopupMenu->GetItems()->Insert(0, presets);
    auto* separator = Create<TZCLMenuItem>(FNodePopupMenu);
    separator->SetCaption(u"-");
    FNodePopupMenu->GetItems()->Insert(1, separator);
    FPresetsMenu = Create<TZSEMusicLibraryTablePresetsMenu>(this, presets);
  }
  // The preset list and the checked entry depend on the current columns and storage, so the
  // submenu is rebuilt on every request.
  FPresetsMenu->Update();
  return FNodePopupMenu;
}

// The inherited handling goes first and may take the click. The node menu appears just for hits on
// a table node, not for headers or empty space.
void TZSEMusicLibraryTableSubClass::ProcessContextPopup(bool& Handled) {
  inherited::ProcessContextPopup(Handled);
  TZCLHitTestInfo* hit = GetHitTest();
  if (Handled || !dynamic_cast<TZDLTableViewNode*>(hit->HitObject)) return;
  GetNodePopupMenu()->PopupAt(ClientToScreen(hit->HitPoint));
  // Stops ShowContextMenu in the host control from opening the inherited menu as well.
  Handled = true;
}

// Forwards service names to the owning control. With an owner of another type nothing is sent.
void TZSEMusicLibraryTableSubClass::Publish(std::initializer_list<const Char*> Names) {
  auto* control = dynamic_cast<TZSEMusicLibraryCustomControl*>(GetOwner());
  if (!control) return;
  for (const Char* name : Names) control->ServiceChanged(name);
}

void TZSEMusicLibraryTableSubClass::UpdateSelectionTotals() {
  inherited::UpdateSelectionTotals();
  // Sent after the inherited call, so services that are read in response return the new totals.
  Publish({u"Count", u"ContentInfo", u"Duration", u"Size"});
}

void TZSEMusicLibraryTableSubClass::ViewModeChanged() {
  inherited::ViewModeChanged();
  Publish({u"GroupMode", u"GroupModeAvailable"});
}

void TZSEMusicLibraryTableSubClass::DataControllerAttached() {
  inherited::DataControllerAttached();
  // Another controller brings its own search text and may support other view modes, so these names
  // are published along with the mode.
  Publish({u"GroupMode", u"GroupModeAvailable", u"QuickSearch"});
}

// Shows "Nothing found" when a search is active, the table has no rows and the data carries no
// text of its own. In other cases the inherited banner applies.
void TZSEMusicLibraryTableSubClass::UpdateBannerText() {
  TZDLDataController* controller = GetDataController();
  TZDLDataTable* data = controller ? controller->GetTableData() : nullptr;
  // A non-null data table implies a non-null controller, so the search string can be read here
  // without a further check.
  if (data && !controller->GetSearchString().empty() && data->GetRowCount() == 0 && data->Text.empty()) {
    SetBannerText(LangGetPlayerMsg(160, u"Nothing found"));
    return;
  }
  inherited::UpdateBannerText();
}

// Writes the current column layout into the preset. Clearing first keeps the tail of a longer
// earlier layout from staying behind, and the rewind lets the next reader start at the beginning.
void TZSEMusicLibraryTableSubClass::SaveToPreset(TZDLDataStorageTableViewPreset* Preset) {
  Preset->GetData()->Clear();
  GetColumns()->SaveToStream(Preset->GetData());
  Preset->GetData()->SetPosition(0);
}

void TZSEMusicLibraryTableSubClass::LoadFromPreset(TZDLDataStorageTableViewPreset* Preset) {
  // A preset without data leaves the current columns as they are.
  if (Preset->GetData()->GetSize() == 0) return;
  Preset->GetData()->SetPosition(0);
  GetTableColumns()->LoadFromStream(Preset->GetData());
}

// ---- presets submenu --------------------------------------------------------------------------

TZSEMusicLibraryTablePresetsMenu::TZSEMusicLibraryTablePresetsMenu(TZSEMusicLibraryTableSubClass* AView,
                                                                   TZCLMenuItem* ARoot)
    : FView(AView), FRoot(ARoot) {
  // English captions where the language file has none: an empty caption is a blank item.
  FRoot->SetCaption(LangGet(u"OptionsFrameSort", u"Caption", u"Presets"));
  FRoot->OnClick = {this, &TZSEMusicLibraryTablePresetsMenu::RootClick};
  // Asks for the preset's name. As a replaceable callable it can be swapped for another source of
  // names; SaveClick goes on only when it returns true.
  Query = [](String& Name) {
    return TZCLInputQueryDialog::Execute(LangGetPlayerMsg(58, u"Save preset"), LangGetPlayerMsg(2, u"Name:"), Name);
  };
}

// Rebuilds the submenu as save, remove, separator and then one radio item per stored preset.
// Either save or remove is visible, depending on whether the current layout is already stored.
void TZSEMusicLibraryTablePresetsMenu::Update() {
  FRoot->Clear();
  SaveItem = Create<TZCLMenuItem>(FRoot);
  SaveItem->SetCaption(LangGetPlayerMsg(58, u"Save preset"));
  SaveItem->OnClick = {this, &TZSEMusicLibraryTablePresetsMenu::SaveClick};
  FRoot->Add(SaveItem);
  RemoveItem = Create<TZCLMenuItem>(FRoot);
  RemoveItem->SetCaption(LangGet(u"ZEPH", u"miMLGroupingPresetRemove", u"Remove preset"));
  // Until the current preset is known the tag is -1, which RemoveClick ignores.
  RemoveItem->SetTag(-1);
  RemoveItem->OnClick = {this, &TZSEMusicLibraryTablePresetsMenu::RemoveClick};
  FRoot->Add(RemoveItem);
  auto* separator = Create<TZCLMenuItem>(FRoot);
  separator->SetCaption(u"-");
  FRoot->Add(separator);

  TZDLDataController* controller = FView->GetDataController();
  TZDLDataStorageTableViewPresets* presets = controller ? controller->GetStorage()->GetTableViewPresets() : nullptr;
  Integer current = -1;
  if (presets) {
    // The current columns are saved into a temporary preset in the same form as the stored ones,
    // so Find can compare like with like.
    TZDLDataStorageTableViewPreset* probe = Create<TZDLDataStorageTableViewPreset>();
    FView->SaveToPreset(probe);
    current = presets->Find(probe);
    Free(probe);
    for (Integer i = 0; i < presets->GetCount(); ++i) {
      auto* item = Create<TZCLMenuItem>(FRoot);
      item->SetCaption(presets->GetItem(i)->Name);
      // The tag carries the preset's index, which PresetClick reads back.
      item->SetTag(i);
      item->SetRadioItem(true);
      item->SetChecked(i == current);
      item->OnClick = {this, &TZSEMusicLibraryTablePresetsMenu::PresetClick};
      FRoot->Add(item);
    }
  }
  // Example: if the columns match the second of three presets, current is 1: that item is checked,
  // save is hidden, and remove is shown with tag 1. With no match current is -1, so save is shown
  // and remove hidden.
  SaveItem->SetVisible(current < 0);
  RemoveItem->SetVisible(current >= 0);
  RemoveItem->SetTag(current);
}

void TZSEMusicLibraryTablePresetsMenu::SaveClick(TObject*) {
  TZDLDataController* controller = FView->GetDataController();
  String name;
  // The name is asked for before anything is added, so a cancelled dialog leaves the storage
  // untouched.
  if (!controller || !Query || !Query(name)) return;
  TZDLDataStorageTableViewPreset* preset = controller->GetStorage()->GetTableViewPresets()->Add();
  preset->Name = name;
  FView->SaveToPreset(preset);
}

// Deletes the preset whose index Update left in the remove item's tag.
void TZSEMusicLibraryTablePresetsMenu::RemoveClick(TObject*) {
  TZDLDataController* controller = FView->GetDataController();
  const Integer index = RemoveItem ? Integer(RemoveItem->GetTag()) : -1;
  if (!controller || index < 0) return;
  TZDLDataStorageTableViewPresets* presets = controller->GetStorage()->GetTableViewPresets();
  // The index dates from when the menu was built, so it is checked against the present count
  // before use.
  if (index < presets->GetCount()) presets->Delete(index);
}

void TZSEMusicLibraryTablePresetsMenu::PresetClick(TObject* Sender) {
  TZDLDataController* controller = FView->GetDataController();
  auto* item = dynamic_cast<TComponent*>(Sender);
  if (!controller || !item) return;
  TZDLDataStorageTableViewPresets* presets = controller->GetStorage()->GetTableViewPresets();
  const Integer index = Integer(item->GetTag());
  // The range check covers presets removed since the menu was built, as well as a sender whose tag
  // is not a preset index.
  if (index >= 0 && index < presets->GetCount()) FView->LoadFromPreset(presets->GetItem(index));
}

// ---- table control ----------------------------------------------------------------------------

void TZSEMusicLibraryTable::AfterConstruction() {
  inherited::AfterConstruction();
  TZSEMusicLibraryTableSubClass* table = GetTable();
  table->GetOptionsCustomizing()->SetColumnOrder(true);
  table->GetOptionsCustomizing()->SetColumnVisibility(true);
  table->GetOptionsSelection()->SetMultiSelect(true);
  table->GetOptionsBehavior()->SetGroupsAllowCollapse(true);
  TZDLTableViewFilterBoxStyle* filterBox = GetStyleFilterBox();
  // The base class attaches the styles common to the tree-list controls; the filter box has four
  // more that need the theme's collection too.
  AttachStyles({filterBox->GetStyle(), filterBox->GetStyleButton(), filterBox->GetStyleTreeList(),
                filterBox->GetStyleTreeListScrollBox()});
  // The settings object is shared, so this registration has to be undone in BeforeDestruction, or
  // the settings would keep a pointer to a dead control.
  PlaylistCommonSettings()->AddListener(this);
  TZSEBindingProvider* provider = GetProvider();
  // These names are the contract with the Publish calls in the table view and with
  // PublishStatistics; renaming one means changing it in each place.
  provider->RegisterService(u"Count", new TZSEMusicLibraryTableServiceCount(this));
  provider->RegisterService(u"ContentInfo", new TZSEMusicLibraryTableServiceContentInfo(this));
  provider->RegisterService(u"Duration", new TZSEMusicLibraryTableServiceDuration(this));
  provider->RegisterService(u"GroupMode", new TZSEMusicLibraryTableServiceGroupMode(this));
  provider->RegisterService(u"GroupModeAvailable", new TZSEMusicLibraryTableServiceGroupModeAvailable(this));
  provider->RegisterService(u"QuickSearch", new TZSEMusicLibraryTableServiceQuickSearch(this));
  provider->RegisterService(u"Size", new TZSEMusicLibraryTableServiceFileSize(this));
}

void TZSEMusicLibraryTable::BeforeDestruction() {
  // Unregistered before the inherited call frees the view, so no settings change can reach a
  // control that has lost it.
  PlaylistCommonSettings()->RemoveListener(this);
  inherited::BeforeDestruction();
}

void TZSEMusicLibraryTable::DeclareProperties(TClassDeclaration<TZSEMusicLibraryTable>& D) {
  using T = TZSEMusicLibraryTable;
  // Declares "Style" again with the table's own style type, so the properties that exist just for
  // tables can be set from a skin.
  D.Property(u"Style", &T::GetTableStyle);
  D.Property(u"StyleFilterBox", &T::GetStyleFilterBox);
  D.Property(u"OnCustomizeGroupDetails", &T::GetOnCustomizeGroupDetails, &T::SetOnCustomizeGroupDetails);
  D.Property(u"OnFocusedChanged", &T::GetOnFocusedChanged, &T::SetOnFocusedChanged);
  D.Property(u"OnNodeContextPopup", &T::GetOnNodeContextPopup, &T::SetOnNodeContextPopup);
  D.Property(u"OnNodeDblClicked", &T::GetOnNodeDblClicked, &T::SetOnNodeDblClicked);
  D.Property(u"OnRemovePhysicallyConfirmation", &T::GetOnRemovePhysicallyConfirmation,
             &T::SetOnRemovePhysicallyConfirmation);
  D.Property(u"OnSelectionChanged", &T::GetOnSelectionChanged, &T::SetOnSelectionChanged);
}

TZDLStyleTableView* TZSEMusicLibraryTable::GetTableStyle() const {
  // The cast relies on the table view creating its style as TZDLStyleTableView.
  return static_cast<TZDLStyleTableView*>(GetTable()->GetStyle());
}

TZCLCompoundControlSubClass* TZSEMusicLibraryTable::CreateSubClass() {
  return Create<TZSEMusicLibraryTableSubClass>(static_cast<TComponent*>(this));
}

// Decides whether the figures cover the selection or the whole table, then fills the result from
// one of the two. Selected figures need the option switched on and at least one selected track; a
// single selected track counts under extra conditions, since merely focusing a track also selects
// it.
TZSEMusicLibraryStatistics TZSEMusicLibraryTable::GetStatistics() const {
  TZSEMusicLibraryTableSubClass* table = GetTable();
  const Integer selected = table->GetSelectedCount();
  bool useSelection = false;
  if (PlaylistCommonSettings()->GetOption(zpoShowInfoAboutSelectedFiles) && selected > 0) {
    const TZDLTableViewMode mode = table->GetViewMode();
    // Two or more selected tracks always count as a selection, and in album thumbnails a single
    // one does too. For example, with the option on, 3 selected of 500 gives a count of 3, while 1
    // selected in a plain list gives 500.
    if (selected > 1 || mode == tvmAlbumThumbnails) {
      useSelection = true;
    } else if (mode == tvmGroupDetails) {
      TZCLTreeListGroup* group = table->GetSelected(0)->GetGroup();
      // In group details a lone selected track counts only if its group is selected, as with a
      // group that holds a single track.
      useSelection = group && group->GetSelected();
    }
  }
  TZSEMusicLibraryStatistics s;
  s.Selection = useSelection;
  s.Count = useSelection ? selected : table->GetRootNode()->GetChildrenCount();
  s.Duration = useSelection ? table->GetSelectedDuration() : table->GetTotalDuration();
  s.Size = useSelection ? table->GetSelectedSize() : table->GetTotalSize();
  return s;
}

// Announces the four values that depend on GetStatistics, for changes that do not come from the
// table's own recalculation of its totals.
void TZSEMusicLibraryTable::PublishStatistics() {
  for (const Char* name : {u"Count", u"ContentInfo", u"Duration", u"Size"}) ServiceChanged(name);
}

void TZSEMusicLibraryTable::SetSchemaDefaults() {
  inherited::SetSchemaDefaults();
  TZDLTableViewFilterBoxStyle* filterBox = GetStyleFilterBox();
  for (TZCLStyle* style :
       std::initializer_list<TZCLStyle*>{filterBox->GetStyle(), filterBox->GetStyleButton(),
                                         filterBox->GetStyleTreeList(), filterBox->GetStyleTreeListScrollBox()})
    style->Reset();
}

// Derives a group title look from the group header when the skin sets no title font. A skin that
// defines the font keeps both its font and its margins.
void TZSEMusicLibraryTable::EndLoading() {
  TZDLStyleTableView* style = GetTableStyle();
  TZCLResourceFont* title = style->GetGroupDetailsTitleFont();
  if (!title->IsDefault()) return;
  TZCLResourceFont* header = style->GetGroupHeaderFont();
  title->Assign(header);
  // Set after Assign, which would otherwise overwrite it. The title is a third taller than the
  // header: a height of -12 becomes -16, and MulDiv rounds, so 11 becomes 15.
  title->SetHeight(MulDiv(header->GetHeight(), 4, 3));
  // Replaces the style set copied from the header, so an italic header still gives a title that is
  // just bold.
  title->SetStyle(TFontStyles{fsBold});
  TRect offsets = style->GetMargins(2)->GetValue();
  // Works on a copy of the margins, leaving the source entry unchanged. With a bottom of 3 the top
  // becomes 6, and the other sides are carried over.
  offsets.Top = offsets.Bottom * 2;
  style->GetMargins(5)->SetValue(offsets);
}

// Album thumbnails are laid out in two dimensions, so this view mode also needs Left and Right
// without modifiers, and Up and Down with Alt alone. Plain Up and Down are already claimed by the
// inherited call; Ctrl+Left, for instance, stays unclaimed here.
void TZSEMusicLibraryTable::WantKey(Word Key, TShiftState Shift, bool& Wanted) {
  inherited::WantKey(Key, Shift, Wanted);
  if (GetTable()->GetViewMode() != tvmAlbumThumbnails) return;
  const bool none = !Shift.Contains(ssShift) && !Shift.Contains(ssAlt) && !Shift.Contains(ssCtrl);
  if ((Key == VK_LEFT || Key == VK_RIGHT) && none) Wanted = true;
  const bool altAlone = Shift.Contains(ssAlt) && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl);
  if ((Key == VK_UP || Key == VK_DOWN) && altAlone) Wanted = true;
}

// ---- quick search -----------------------------------------------------------------------------

TZBLRecentList* TZSEMusicLibraryCustomQuickSearchService::GetHistory() { return PlaylistSearchHistory(); }
// The history calls go to one shared list, so searches made in the tree are also offered in the
// table and the other way round.
Integer TZSEMusicLibraryCustomQuickSearchService::GetHistoryCount() { return GetHistory()->GetCount(); }
String TZSEMusicLibraryCustomQuickSearchService::GetHistoryItem(Integer Index) { return GetHistory()->GetItem(Index); }
Integer TZSEMusicLibraryCustomQuickSearchService::IndexOfHistory(const String& Text) {
  return GetHistory()->GetItems()->IndexOf(Text);
}
void TZSEMusicLibraryCustomQuickSearchService::AddToHistory(const String& Text) { GetHistory()->Add(Text); }

String TZSEMusicLibraryCustomQuickSearchService::GetHint() { return LangGet(u"Actions", u"QuickSearch", String()); }

// Moves the focus from the search box to a neighbouring node among the siblings of the focused
// one. With no focused node it starts at the first child of the root in both directions, and an
// empty view changes nothing.
void TZSEMusicLibraryCustomQuickSearchService::NavigateTo(bool Down) {
  TZCLTreeListSubClass* view = FControl->GetView();
  TZCLTreeListNode* focused = view->GetFocusedNode();
  TZCLTreeListNode* next = nullptr;
  if (focused)
    next = Down ? focused->NextSibling() : focused->PrevSibling();
  else if (view->GetRootNode()->GetChildrenCount() > 0)
    next = view->GetRootNode()->GetChild(0);
  // At the first or last sibling next is null, so the focus stays where it is and does not wrap.
  if (next) view->SetFocusedObject(next, true, true);
}

// Leaving the search box gives the keyboard focus back to the control that is being searched.
void TZSEMusicLibraryCustomQuickSearchService::Leave() { TZSEControl::FocusIf(FControl, true); }

// Property declarations are registered for the two base classes as well, since the concrete
// controls inherit them. The base classes are not registered as classes, because a skin creates
// just the tree and the table by name.
void ControlsMusicLibraryInitialization() {
  RegisterPropertiesLazily<TZSECustomCompoundControl>();
  RegisterPropertiesLazily<TZSEMusicLibraryCustomControl>();
  RegisterPropertiesLazily<TZSEMusicLibraryGroupingTree>();
  RegisterPropertiesLazily<TZSEMusicLibraryTable>();
  RegisterClasses({TZSEMusicLibraryGroupingTree::StaticClass(), TZSEMusicLibraryTable::StaticClass()});
}

// Has to list the same classes as the initialization, so that no registration outlives it.
void ControlsMusicLibraryFinalization() {
  UnRegisterClasses({TZSEMusicLibraryGroupingTree::StaticClass(), TZSEMusicLibraryTable::StaticClass()});
}
