#pragma once
// Building the editor's dialogs in code: a control named, parented and placed in one call, and
// the actions and popup-menu items of a form. One home below every library whose dialogs use it.

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"

template <class T>
T* PlaceControl(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                Integer Height, TAnchors Anchors = TAnchors{akLeft, akTop}) {
  T* control = Create<T>(Owner);
  control->SetName(String(Name));
  control->SetParent(Parent);
  control->SetBounds(Left, Top, Width, Height);
  control->SetAnchors(Anchors);
  return control;
}

// PlaceControl for a control that shows a caption from the start.
template <class T>
T* PlaceCaptioned(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                  Integer Height, const String& Caption, TAnchors Anchors = TAnchors{akLeft, akTop}) {
  T* control = PlaceControl<T>(Owner, Parent, Name, Left, Top, Width, Height, Anchors);
  control->SetCaption(Caption);
  return control;
}

// PlaceControl for a control that fills a side or the rest of its parent.
template <class T>
T* PlaceAligned(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top, Integer Width,
                Integer Height, TAlign Align) {
  T* control = PlaceControl<T>(Owner, Parent, Name, Left, Top, Width, Height);
  control->SetAlign(Align);
  return control;
}

// A button that closes its dialog with Result: the default one for mrOk, the one Esc presses for
// mrCancel.
inline TZCLButton* PlaceDialogButton(TComponent* Owner, TWinControl* Parent, StringView Name, Integer Left, Integer Top,
                                     Integer Width, Integer Height, const String& Caption, TModalResult Result,
                                     TAnchors Anchors = TAnchors{akLeft, akTop}) {
  auto* button = PlaceCaptioned<TZCLButton>(Owner, Parent, Name, Left, Top, Width, Height, Caption, Anchors);
  if (Result == mrOk) button->SetDefault(true);
  if (Result == mrCancel) button->SetCancel(true);
  button->SetModalResult(Result);
  return button;
}

inline TZCLButton* PlaceButton(TComponent* Owner, TWinControl* Parent, StringView Name, const TRect& R,
                               const String& Caption) {
  auto* button = Create<TZCLButton>(Owner);
  button->SetName(String(Name));
  button->SetParent(Parent);
  button->SetBoundsRect(R);
  button->SetCaption(Caption);
  return button;
}

// A dialog of fixed size with only the system menu in its title bar.
inline void SetUpDialog(TCustomForm* Form, StringView Name, const String& Caption, TPosition Position,
                        Integer ClientWidth, Integer ClientHeight) {
  Form->SetName(String(Name));
  Form->SetCaption(Caption);
  Form->SetBorderStyle(bsSingle);
  Form->SetBorderIcons(TBorderIcons{biSystemMenu});
  Form->SetPosition(Position);
  Form->SetClientWidth(ClientWidth);
  Form->SetClientHeight(ClientHeight);
}

// An action of Owner in List that runs OnExecute.
inline TAction* PlaceAction(TComponent* Owner, TActionList* List, StringView Name, const String& Caption, NativeInt Tag,
                            TNotifyEvent OnExecute, TShortCut ShortCut = 0) {
  auto* action = Create<TAction>(Owner);
  action->SetName(String(Name));
  action->SetCaption(Caption);
  action->SetTag(Tag);
  action->SetShortCut(ShortCut);
  action->SetActionList(List);
  action->SetOnExecute(OnExecute);
  return action;
}

inline TAction* PlaceAction(TComponent* Owner, TActionList* List, StringView Name, const String& Caption,
                            TNotifyEvent OnExecute) {
  return PlaceAction(Owner, List, Name, Caption, 0, OnExecute);
}

// An item of Owner appended to Menu: serving Action, or a separator without one.
inline TMenuItem* PlaceMenuItem(TComponent* Owner, TPopupMenu* Menu, StringView Name, TAction* Action) {
  auto* item = Create<TMenuItem>(Owner);
  item->SetName(String(Name));
  if (Action)
    item->SetAction(Action);
  else
    item->SetCaption(u"-");
  Menu->GetItems()->Add(item);
  return item;
}
