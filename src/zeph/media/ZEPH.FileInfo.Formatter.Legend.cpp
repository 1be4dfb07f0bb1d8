/*
 * Shows a popup menu of the macros a format string factory offers, grouped by category, and
 * delivers the clicked macro's text to whoever asked for it. One shared menu serves all callers,
 * so each entry point first sets the factory, target, listener and callback, clearing those it
 * does not use, and then pops up. DoPopup rebuilds the items each time, and ItemClick hands the
 * text to the first receiver that takes it.
 */
#include "zeph/media/ZEPH.FileInfo.Formatter.Legend.h"

#include <map>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.StdCtrls.h"
#include "zcl/base/ZCL.MUI.h"
#include "zcl/base/ZCL.Utils.Strings.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "os/OS.Input.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.SubClass.h"
#include "zcl/ui/controls/ZCL.UI.Edit.h"
#include "zeph/core/ZEPH.Core.Actions.h"
#include "zeph/core/ZEPH.Core.PluginAPI.h"
#include "zeph/pluginui/ZEPH.Core.UI.Edits.h"
#include "zeph/media/ZEPH.FileInfo.Formatter.h"

namespace {
TZEPHFileInfoFormatterLegend* GLegend = nullptr;
}  // namespace

// The hint is preferred because Build puts the bare macro text there, while the caption also
// carries the description. An argument placeholder becomes empty parentheses: "&Name(..)" gives
// "Name()".
String LegendItemText(const String& Hint, const String& Caption) {
  String text = zcRemoveChar(Hint.empty() ? Caption : Hint, u'&');
  return zcStringReplace(text, u"(..)", u"()");
}

TZEPHFileInfoFormatterLegend::TZEPHFileInfoFormatterLegend(TComponent* AOwner) : TZCLPopupMenu(AOwner) {}

// Created on first use without an owner, so FinalizeInstance has to free it. Text formatting is
// switched on for the [B] tags that Build may put into captions.
TZEPHFileInfoFormatterLegend* TZEPHFileInfoFormatterLegend::Instance() {
  if (!GLegend) {
    GLegend = Create<TZEPHFileInfoFormatterLegend>(nullptr);
    GLegend->GetStyle()->SetAllowTextFormatting(true);
  }
  return GLegend;
}

void TZEPHFileInfoFormatterLegend::FinalizeInstance() { FreeAndNil(GLegend); }

// With no target set, a click first tries the active control; OnInsert is called only when that is
// not an edit.
void TZEPHFileInfoFormatterLegend::PopupFor(Integer X, Integer Y, TZBLFileInfoFormatStringFactory* Factory,
                                            TZEPHLegendInsertEvent OnInsert) {
  FFactory = Factory;
  FOnInsert = OnInsert;
  FListener = nullptr;
  SetTarget(nullptr);
  Popup(X, Y);
}

void TZEPHFileInfoFormatterLegend::Popup(const TRect& Rect, IInterface* Listener,
                                         TZBLFileInfoFormatStringFactory* Factory) {
  FFactory = Factory;
  FOnInsert = nullptr;
  FListener = IPtr<IInterface>(Listener);
  SetTarget(nullptr);
  PopupAt(Rect);
}

void TZEPHFileInfoFormatterLegend::PopupForControl(TControl* Control, const TPoint& Point,
                                                   TZBLFileInfoFormatStringFactory* Factory) {
  FFactory = Factory;
  FOnInsert = nullptr;
  FListener = nullptr;
  SetTarget(Control);
  Popup(Point.X, Point.Y);
}

void TZEPHFileInfoFormatterLegend::PopupAtCursor(TZCLCompoundControlSubClass* Engine,
                                                 TZBLFileInfoFormatStringFactory* Factory) {
  TWinControl* control =
      Engine != nullptr && Engine->GetContainer() != nullptr ? Engine->GetContainer()->ContainerGetControl() : nullptr;
  // Without an engine, a container or its control, no menu is shown.
  if (control == nullptr) return;
  TPoint point;
  GetCursorPos(point);
  PopupForControl(control, point, Factory);
}

// Asks the control to announce its destruction, and withdraws that request from the previous
// target, so FTarget can be cleared in Notification.
void TZEPHFileInfoFormatterLegend::SetTarget(TControl* Value) {
  if (FTarget == Value) return;
  if (FTarget) FTarget->RemoveFreeNotification(this);
  FTarget = Value;
  if (FTarget) FTarget->FreeNotification(this);
}

void TZEPHFileInfoFormatterLegend::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The target may be destroyed while this shared menu lives on; without the reset, a later click
  // or popup would use a dangling pointer.
  if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
}

void TZEPHFileInfoFormatterLegend::DoPopup(TObject* Sender) {
  IPtr<IZCLCurrentDpi> dpi;
  // The target's own DPI wins; without a target that reports one, the monitor under the popup
  // point decides.
  FDPI = FTarget && Supports(FTarget, dpi) ? dpi->GetCurrentDpi() : GetMonitorDPIAtPoint(GetPopupPoint());
  Build();
  inherited::DoPopup(Sender);
}

// Starts from an empty menu because the factory may differ from the previous popup's; a null one
// means the shared default factory.
void TZEPHFileInfoFormatterLegend::Build() {
  TMenuItem* root = GetItems();
  root->Clear();
  TZBLFileInfoFormatStringFactory* factory = FFactory ? FFactory : TZEPHFileInfoFormatStringFactory::Instance();
  std::map<Byte, TMenuItem*> categories;
  factory->EnumMacros([&](const String& DisplayText, TZCLExpressionFunctionInfo* Info) {
    if (Info->Category == ExpressionCategoryAlias) return;
    // A reference into the map, so the submenu created below is remembered for the category's next
    // macro. Submenus therefore appear in the order their first macro is enumerated, and a
    // category with only skipped macros gets none.
    TMenuItem*& category = categories[Info->Category];
    if (!category) {
      category = CreateMenuItem();
      category->SetCaption(LangGet(u"Templates.Categories", IntToStr(Info->Category), IntToStr(Info->Category)));
      root->Add(category);
    }
    TMenuItem* item = CreateMenuItem();
    const String description = LangGet(u"Templates", Info->Name, String());
    item->SetCaption(Format(FormattedCaptions ? u"[B]%s[/B]%s" : u"%s%s", {DisplayText, description}));
    item->SetHint(DisplayText);
    item->OnClick = TNotifyEvent(this, &TZEPHFileInfoFormatterLegend::ItemClick);
    category->Add(item);
  });
}

void TZEPHFileInfoFormatterLegend::ItemClick(TObject* Sender) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item) return;
  const String text = LegendItemText(item->GetHint(), item->GetCaption());
  // The order matters: an edit control comes first, then a listener taking the text as an action,
  // then one that is an edit, and the callback last. Only one of them receives the text.
  if (InsertIntoEdit(text, FTarget)) return;
  IPtr<IZEPHActionEvent> action;
  if (FListener && Supports(FListener, action)) {
    action->OnExecute(MakePluginString(text).get());
    return;
  }
  IPtr<IZEPHUIEdit> edit;
  if (FListener && Supports(FListener, edit)) {
    edit->SetValueAsObject(ZEPH_UI_EDIT_PROP_SEL_TEXT, MakePluginString(text).get());
    return;
  }
  if (FOnInsert) FOnInsert(this, text);
}

bool InsertIntoEdit(const String& Text, TControl* Control) {
  TControl* target = Control;
  if (!target && Screen) target = Screen->GetActiveControl();
  auto* edit = dynamic_cast<TCustomEdit*>(target);
  // An in-place container is not the edit itself, so its inner control is used; if that is no
  // edit, the result is false and ItemClick goes on to its other receivers.
  if (auto* container = dynamic_cast<TZCLCustomInplaceContainer*>(target))
    edit = dynamic_cast<TCustomEdit*>(container->GetInnerControl());
  if (!edit) return false;
  // Replaces the selection, or inserts at the caret when nothing is selected.
  edit->SetSelText(Text);
  return true;
}
