#pragma once
// Building the binding editor's dialogs in code: buttons, actions and popup-menu items of a form,
// each named and attached in one call.

#include "vcl/VCL.ActnList.h"
#include "vcl/VCL.Forms.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Controls.Buttons.h"

// A namespace of its own: the editor dialogs' layout helpers above this library take in what they
// share with these.
namespace BindingsLayout {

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

inline TZCLButton* PlaceButton(TComponent* Owner, TWinControl* Parent, StringView Name, const TRect& R,
                               const String& Caption) {
  auto* button = Create<TZCLButton>(Owner);
  button->SetName(String(Name));
  button->SetParent(Parent);
  button->SetBoundsRect(R);
  button->SetCaption(Caption);
  return button;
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

}  // namespace BindingsLayout
