/*
 * Wraps a page control and a tab strip for plugins and passes changes of the active page or tab on
 * to their event handlers. The page control keeps one sheet wrapper per page in FSheets, filled by
 * Add or on first request through SheetAt, and turns a sheet back into an index with IndexOfSheet.
 * Tabs have no wrapper and are known by index alone. In both controls a plugin refuses a change by
 * setting Allow to 0, which becomes an EAbort thrown into the native control.
 */
#include "zeph/pluginui/ZEPH.Core.UI.Pages.h"

#include "rtl/RTL.Exceptions.h"
#include "zcl/ui/controls/ZCL.UI.Controls.TabControl.h"

namespace {
// Puts both numbers in the message: index 3 in a control with 3 pages reads "List index out of
// bounds (3).  Count: 3".
[[noreturn]] void RaiseIndex(Integer Index, Integer Count) {
  throw EListError(Format(u"List index out of bounds (%d).  Count: %d", {Index, Count}));
}
}  // namespace

// ---- tab sheet ------------------------------------------------------------------------------------

TZEPHUIPageControlTabSheet::TZEPHUIPageControlTabSheet(TZCLPageControlPage* APage)
    : TZEPHUIWinControl(static_cast<IInterface*>(nullptr), static_cast<TComponent*>(nullptr)), FPage(APage) {}

// Gives null both when FObject is null and when it is no page, so callers test the result instead
// of the type.
TZCLPageControlPage* TZEPHUIPageControlTabSheet::AsPage() const { return dynamic_cast<TZCLPageControlPage*>(FObject); }

// Nothing is made and the owner is ignored: the page given to the constructor becomes the wrapped
// component. Later code reaches it through FObject, not FPage.
TComponent* TZEPHUIPageControlTabSheet::CreateComponent(TComponent*) { return FPage; }

void TZEPHUIPageControlTabSheet::ComponentCreated() {
  TZEPHUIWinControl::ComponentCreated();
  MapProperty(ZEPH_UI_SHEET_PROP_CAPTION, u"Caption", FObject);
  // IndexOfSheet reads this property to find a sheet's position, so the mapping must stay for
  // DeleteSheet and for setting the active page.
  MapProperty(ZEPH_UI_SHEET_PROP_INDEX, u"PageIndex", FObject);
  MapProperty(ZEPH_UI_SHEET_PROP_VISIBLE, u"PageVisible", FObject);
}

HRESULT TZEPHUIPageControlTabSheet::CheckState() {
  const HRESULT r = TZEPHUIWinControl::CheckState();
  if (r < 0) return r;
  return AsPage() && AsPage()->GetPageControl() ? S_OK : E_HANDLE;
}

// ---- page control ---------------------------------------------------------------------------------

TZCLPageControl* TZEPHUIPageControl::AsPageControl() const { return dynamic_cast<TZCLPageControl*>(FObject); }

TComponent* TZEPHUIPageControl::CreateComponent(TComponent* Owner) { return Create<TZCLPageControl>(Owner); }

void TZEPHUIPageControl::BeforeDestruction() {
  TZEPHUIWinControl::BeforeDestruction();
  // Released outside the member: a sheet's last reference runs its own clean-up.
  std::unordered_map<TZCLPageControlPage*, IPtr<IZEPHUITabSheet>> sheets;
  sheets.swap(FSheets);
}

// The map holds a reference, so a sheet outlives the plugin's own pointer and the same one is
// handed out again. Assigning through the key also replaces a stale entry left under the same page
// address.
IPtr<IZEPHUITabSheet> TZEPHUIPageControl::MakeSheet(TZCLPageControlPage* Page) {
  IPtr<IZEPHUITabSheet> sheet(static_cast<IZEPHUITabSheet*>(Create<TZEPHUIPageControlTabSheet>(Page)));
  FSheets[Page] = sheet;
  return sheet;
}

IPtr<IZEPHUITabSheet> TZEPHUIPageControl::SheetAt(Integer Index) {
  // An index of -1 ends in the null result here, which is how the getter of the active page learns
  // that there is none.
  TZCLPageControl* control = AsPageControl();
  if (!control || Index < 0 || Index >= control->GetPageCount()) return {};
  TZCLPageControlPage* page = control->GetPage(Index);
  auto it = FSheets.find(page);
  // An entry of a page freed by other means may meet a new page at the same address.
  if (it != FSheets.end())
    if (auto* sheet = dynamic_cast<TZEPHUIPageControlTabSheet*>(it->second.get()); sheet && sheet->AsPage() == page)
      return it->second;
  return MakeSheet(page);
}

HRESULT TZEPHUIPageControl::Add(IZEPHString* Name, IPtr<IZEPHUITabSheet>& Sheet) {
  Sheet = nullptr;
  return Checked([&] {
    // Holds back both tab events while the page is being made, since the plugin has not received
    // its sheet yet. The local object below resets the flag on each way out, including the early
    // return for a refused name and an exception.
    FAdding = true;
    struct TClear {
      bool& Flag;
      ~TClear() { Flag = false; }
    } clear{FAdding};
    TZCLPageControlPage* page = AsPageControl()->AddPage(String());
    try {
      // The name is set before a sheet exists, so on refusal only the page has to be freed and
      // FSheets stays untouched.
      page->SetName(PluginStringToStr(Name));
    } catch (const Exception&) {
      // A refused name leaves nothing behind.
      Free(page);
      return E_INVALIDARG;
    }
    Sheet = MakeSheet(page);
    return S_OK;
  });
}

// With 2 pages the valid indexes are 0 and 1; 2 raises before anything changes.
HRESULT TZEPHUIPageControl::Delete(Integer Index) {
  return Checked([&] {
    TZCLPageControl* control = AsPageControl();
    if (Index < 0 || Index >= control->GetPageCount()) RaiseIndex(Index, control->GetPageCount());
    TZCLPageControlPage* page = control->GetPage(Index);
    // Takes over the map's reference, so the entry is gone before the page is freed, and the sheet
    // itself is released only when the lambda ends, after the page. A plugin that still holds the
    // sheet keeps a valid object, which then answers E_HANDLE.
    IPtr<IZEPHUITabSheet> sheet;
    if (auto it = FSheets.find(page); it != FSheets.end()) {
      sheet = std::move(it->second);
      FSheets.erase(it);
    }
    Free(page);
    return S_OK;
  });
}

// Works in three steps: the object must be a sheet, its mapped index property must be readable,
// and its page must belong to this control. On false, Result holds the error; Index may already be
// written by then, so callers use it only on true.
bool TZEPHUIPageControl::IndexOfSheet(IInterface* Sheet, Integer& Index, HRESULT& Result) {
  IPtr<IZEPHUITabSheet> sheet;
  if (!Supports(Sheet, sheet)) {
    Result = E_INVALIDARG;
    return false;
  }
  Result = sheet->GetValueAsInt32(ZEPH_UI_SHEET_PROP_INDEX, Index);
  if (Result < 0) return false;
  // A sheet of another page control would name a page of this one by its index.
  TObject* page = nullptr;
  // The order of the two tests matters: page is used only once the lookup has succeeded, as it may
  // still be null after a failure.
  if (AdapterGetObject(Sheet, TZCLPageControlPage::StaticClass(), page, false) < 0 ||
      static_cast<TZCLPageControlPage*>(page)->GetPageControl() != AsPageControl()) {
    Result = E_INVALIDARG;
    return false;
  }
  return true;
}

HRESULT TZEPHUIPageControl::DeleteSheet(IZEPHUITabSheet* Sheet) {
  return Checked([&] {
    Integer index = -1;
    HRESULT r = S_OK;
    if (!IndexOfSheet(Sheet, index, r)) return r;
    // Delete checks the index again and also drops the sheet from FSheets, so both ways of
    // deleting share one clean-up.
    return Delete(index);
  });
}

HRESULT TZEPHUIPageControl::GetPage(Integer Index, IPtr<IZEPHUITabSheet>& Sheet) {
  Sheet = nullptr;
  return Checked([&] {
    TZCLPageControl* control = AsPageControl();
    if (Index < 0 || Index >= control->GetPageCount()) RaiseIndex(Index, control->GetPageCount());
    Sheet = SheetAt(Index);
    return S_OK;
  });
}

Integer TZEPHUIPageControl::GetPageCount() {
  return CheckedCount([&] { return AsPageControl()->GetPageCount(); });
}

// The active page is offered as an object, not as an index. Without an active page this raises
// instead of returning null.
IPtr<IInterface> TZEPHUIPageControl::DoGetValueAsObject(Integer PropertyID) {
  if (PropertyID == ZEPH_UI_PAGES_PROP_ACTIVE) {
    IPtr<IZEPHUITabSheet> sheet = SheetAt(AsPageControl()->GetActiveIndex());
    if (!sheet) throw EListError(u"No page is active");
    return IPtr<IInterface>(sheet);
  }
  return TZEPHUIWinControl::DoGetValueAsObject(PropertyID);
}

void TZEPHUIPageControl::DoSetValueAsObject(Integer PropertyID, IInterface* Value, HRESULT& Result) {
  if (PropertyID == ZEPH_UI_PAGES_PROP_ACTIVE) {
    Integer index = -1;
    HRESULT r = S_OK;
    if (!IndexOfSheet(Value, index, r)) {
      // Every failure is reported as E_INVALIDARG here, whatever code IndexOfSheet gave in r.
      Result = E_INVALIDARG;
      return;
    }
    AsPageControl()->SetActiveIndex(index);
    return;
  }
  TZEPHUIWinControl::DoSetValueAsObject(PropertyID, Value, Result);
}

// The control has one handler slot per event, so binding replaces what was there.
void TZEPHUIPageControl::BindEvents() {
  TZEPHUIWinControl::BindEvents();
  TZCLPageControl* control = AsPageControl();
  control->OnTabChanging = TZCLTabsActiveChangeEvent(this, &TZEPHUIPageControl::TabChanging);
  control->OnTabChanged = TZCLTabsActiveChangeEvent(this, &TZEPHUIPageControl::TabChanged);
}

void TZEPHUIPageControl::UnbindEvents() {
  TZEPHUIWinControl::UnbindEvents();
  // Unlike in BindEvents, the control may already be gone here, so null is accepted.
  if (TZCLPageControl* control = AsPageControl()) {
    control->OnTabChanging = nullptr;
    control->OnTabChanged = nullptr;
  }
}

void TZEPHUIPageControl::TabChanging(TObject*, Integer Index) {
  if (FAdding) return;
  auto events = Events<IZEPHUIPageControlEvents>();
  if (!events) return;
  // The local reference keeps the sheet alive during the callback, even if the plugin deletes that
  // page inside it.
  IPtr<IZEPHUITabSheet> sheet = SheetAt(Index);
  // LongTrue is -1, but only 0 refuses: a plugin that writes 1 still allows the change.
  LongBool allow = LongTrue;
  events->OnActivating(this, sheet.get(), allow);
  // The tab control takes the silent abort as a refusal.
  if (allow == 0) throw EAbort(u"Operation aborted");
}

void TZEPHUIPageControl::TabChanged(TObject*, Integer Index) {
  if (FAdding) return;
  // The temporary reference from SheetAt lasts until the whole statement ends, so the raw pointer
  // stays valid throughout the call.
  if (auto events = Events<IZEPHUIPageControlEvents>()) events->OnActivated(this, SheetAt(Index).get());
}

// ---- tab control ----------------------------------------------------------------------------------

TZCLTabControl* TZEPHUITabControl::AsTabControl() const { return dynamic_cast<TZCLTabControl*>(FObject); }

TComponent* TZEPHUITabControl::CreateComponent(TComponent* Owner) { return Create<TZCLTabControl>(Owner); }

void TZEPHUITabControl::ComponentCreated() {
  TZEPHUIWinControl::ComponentCreated();
  // The identifier has the same value, 31, as the page control's active sheet, but here it is an
  // integer index. Identifiers are distinct only within one kind of control.
  MapProperty(ZEPH_UI_TABS_PROP_ACTIVE_INDEX, u"ActiveIndex", FObject);
}

HRESULT TZEPHUITabControl::Add(IZEPHString* Caption) {
  return Checked([&] {
    AsTabControl()->GetTabs()->Add(PluginStringToStr(Caption));
    return S_OK;
  });
}

// Indexes are not stable: with tabs A, B and C, Delete(0) makes B tab 0, so an index a plugin has
// stored must be adjusted.
HRESULT TZEPHUITabControl::Delete(Integer Index) {
  return Checked([&] {
    TZCLTabsList* tabs = AsTabControl()->GetTabs();
    if (Index < 0 || Index >= tabs->GetCount()) RaiseIndex(Index, tabs->GetCount());
    tabs->Delete(Index);
    return S_OK;
  });
}

HRESULT TZEPHUITabControl::GetTab(Integer Index, IPtr<IZEPHString>& Caption) {
  // Cleared first, so an index out of range leaves the caller with null.
  Caption = nullptr;
  return Checked([&] {
    TZCLTabsList* tabs = AsTabControl()->GetTabs();
    if (Index < 0 || Index >= tabs->GetCount()) RaiseIndex(Index, tabs->GetCount());
    Caption = MakePluginString(tabs->GetTab(Index)->GetCaption());
    return S_OK;
  });
}

Integer TZEPHUITabControl::GetTabCount() {
  return CheckedCount([&] { return AsTabControl()->GetTabs()->GetCount(); });
}

void TZEPHUITabControl::BindEvents() {
  TZEPHUIWinControl::BindEvents();
  TZCLTabControl* control = AsTabControl();
  control->OnTabChanging = TZCLTabsActiveChangeEvent(this, &TZEPHUITabControl::TabChanging);
  control->OnTabChanged = TZCLTabsActiveChangeEvent(this, &TZEPHUITabControl::TabChanged);
}

void TZEPHUITabControl::UnbindEvents() {
  TZEPHUIWinControl::UnbindEvents();
  if (TZCLTabControl* control = AsTabControl()) {
    control->OnTabChanging = nullptr;
    control->OnTabChanged = nullptr;
  }
}

// There is no counterpart to FAdding here: a change that happens during Add is reported like any
// other. The plugin gets just the index, and the same EAbort carries its refusal.
void TZEPHUITabControl::TabChanging(TObject*, Integer Index) {
  auto events = Events<IZEPHUITabControlEvents>();
  if (!events) return;
  LongBool allow = LongTrue;
  events->OnActivating(this, Index, allow);
  if (allow == 0) throw EAbort(u"Operation aborted");
}

void TZEPHUITabControl::TabChanged(TObject*, Integer Index) {
  if (auto events = Events<IZEPHUITabControlEvents>()) events->OnActivated(this, Index);
}
