/*
 * Checks how a general action joins its own settings (hint, caption, check, handler, menu) with a
 * player property or command, and how a flashing action flips. The fake player stands on the other
 * side: its tables decide what a read, a write or a command gets for an answer, and its log shows
 * what was sent. Results are read mainly through the binding services, as a bound control would
 * read them. Changing a table tells the action nothing, so the tests send the matching event where
 * the action has to notice.
 */
#include <gtest/gtest.h>

#include "ProviderTestSupport.h"
#include "zse/providers/ZSE.Providers.Actions.h"
#include "vcl/VCL.Menus.h"
#include "zcl/ui/controls/ZCL.UI.Menus.h"

namespace {
using TActionTest = TPlayerFixture;

constexpr Cardinal kToggle = 4400;  // a Boolean player property
// Has to lie below ZEPH_MSG_FIRST_PROPERTY, or the fake player would not answer it from Commands.
constexpr Integer kCommand = 40;

struct Counter {
  int Count = 0;
  void Handle(TObject*) { ++Count; }
};
}  // namespace

TEST_F(TActionTest, HintFromHintOrCaptionWithTheShortCut) {
  TOwned<TZSEAction> action(Create<TZSEAction>(nullptr), &Free);
  auto hint = Service<IZSEBindingServiceHint>(action.get(), u"Action");
  const TShortCut ctrlO = TextToShortCut(u"Ctrl+O");
  struct Case {
    const Char* Hint;
    const Char* Caption;
    TShortCut ShortCut;
    String Expected;
  };
  // The hint wins over the caption, and a shortcut follows the text in parentheses. With neither
  // text the shortcut stands alone, without parentheses.
  const Case cases[] = {
      {u"Open", u"Caption", 0, u"Open"},
      {u"", u"Caption", 0, u"Caption"},
      {u"Open", u"", ctrlO, u"Open (" + ShortCutToText(ctrlO) + u")"},
      {u"", u"", ctrlO, ShortCutToText(ctrlO)},
  };
  for (const Case& c : cases) {
    action->SetHint(c.Hint);
    action->SetCaption(c.Caption);
    action->SetShortCut(c.ShortCut);
    EXPECT_EQ(hint->GetHint(), c.Expected);
  }
  action->OnGetHint = [](TObject*, String& Hint) { Hint = u"[" + Hint + u"]"; };
  // The last row left hint and caption empty, so without a shortcut the handler is given an empty
  // text and makes "[]" of it: it runs even when there is nothing to show.
  action->SetShortCut(0);
  EXPECT_EQ(hint->GetHint(), u"[]");
}

TEST_F(TActionTest, StateIndexFollowsCheckedUnderAutoCheckAndChangesAnnounceAll) {
  TOwned<TZSEAction> action(Create<TZSEAction>(nullptr), &Free);
  TAttached client(action.get());
  action->SetStateIndex(3);
  EXPECT_EQ(client.Take(), (TNames{u"Action", u"State"}));
  auto state = Service<IZSEBindingServiceDataInteger>(action.get(), u"State");
  EXPECT_EQ(state->GetIntegerValue(), 3);
  action->SetAutoCheck(true);
  // The index of 3 set above no longer counts: under auto check the state is 0 or 1, taken from
  // Checked.
  EXPECT_EQ(state->GetIntegerValue(), 0);
  action->SetChecked(true);
  EXPECT_EQ(state->GetIntegerValue(), 1);
  action->SetEnabled(false);
  EXPECT_FALSE(Service<IZSEBindingServiceAccessibility>(action.get(), u"Action")->GetAccessible());
}

TEST_F(TActionTest, PropertyActionTogglesAndFollowsThePlayer) {
  // True is kept as -1 in the player's table, and the action writes it the same way further down.
  Player->SetInt(kToggle, -1);
  TOwned<TZSEAction> action(Create<TZSEAction>(nullptr), &Free);
  action->SetCommandID(kToggle);
  EXPECT_TRUE(action->GetAutoCheck());
  EXPECT_TRUE(action->GetChecked());
  Service<IZSEBindingServiceAction>(action.get(), u"Action")->Execute();
  EXPECT_FALSE(action->GetChecked());
  EXPECT_EQ(Player->GetInt(kToggle), 0);

  // A checked member of a group stays checked and writes -1 again.
  action->SetGroupIndex(2);
  action->SetChecked(true);
  // Forgets the writes made so far, so that the list below holds just the one Execute makes.
  Player->Writes.clear();
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(action->GetChecked());
  EXPECT_EQ(Player->Writes, std::vector<Integer>{Integer(kToggle)});
  EXPECT_EQ(Player->GetInt(kToggle), -1);

  // The player's reports; another property leaves the action alone.
  NotifyInt(kToggle + 1, 0);
  EXPECT_TRUE(action->GetChecked());
  NotifyInt(kToggle, 0);
  EXPECT_FALSE(action->GetChecked());

  // A refused write is corrected from the player.
  action->SetGroupIndex(0);
  Player->SetInt(kToggle, 0);
  // ReadOnly leaves writes unanswered but reads still work. Execute tries to go from 0 to checked,
  // gets no success, and the check ends at the 0 the player still holds.
  Player->ReadOnly = true;
  EXPECT_FALSE(action->Execute());
  EXPECT_FALSE(action->GetChecked());
}

TEST_F(TActionTest, CommandActionRunsWhileThePlayerOffersIt) {
  Player->Commands[kCommand] = false;
  TOwned<TZSEAction> action(Create<TZSEAction>(nullptr), &Free);
  Counter handler;
  action->SetOnExecute({&handler, &Counter::Handle});
  action->SetCommandID(kCommand);
  EXPECT_FALSE(action->GetEnabled());
  EXPECT_FALSE(action->Execute());
  Player->Commands[kCommand] = true;
  // The new table entry goes unnoticed until this event names the command.
  CoreSendMessage(ZEPH_EVENT_COMMAND_STATE_CHANGED, kCommand, nullptr);
  EXPECT_TRUE(action->GetEnabled());
  EXPECT_TRUE(action->Execute());
  EXPECT_TRUE(Sent(std::to_string(kCommand) + ":0"));
  EXPECT_EQ(handler.Count, 0);  // the command replaces the handler
  action->SetCommandID(0);
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(handler.Count, 1);
}

TEST_F(TActionTest, MenuOfAnActionForPlainPressOrAlternative) {
  TOwned<TZSEAction> action(Create<TZSEAction>(nullptr), &Free);
  IPtr<IZSEBindingServiceMenu> menu;
  EXPECT_FALSE(GetBindingService(action.get(), u"Action", menu));
  auto* popup = Create<TZCLPopupMenu>(nullptr);
  popup->SetHint(u"More");
  action->SetPopupMenu(popup);
  ASSERT_TRUE(GetBindingService(action.get(), u"Action", menu));
  EXPECT_TRUE(menu->CanShow(IZSEBindingServiceMenu::KindAction));
  EXPECT_FALSE(menu->CanShow(IZSEBindingServiceMenu::KindContext));
  EXPECT_FALSE(menu->CanShow(2));
  // With a handler the plain press is taken, so the menu moves from the action kind to the context
  // kind.
  Counter handler;
  action->SetOnExecute({&handler, &Counter::Handle});
  EXPECT_FALSE(menu->CanShow(IZSEBindingServiceMenu::KindAction));
  EXPECT_TRUE(menu->CanShow(IZSEBindingServiceMenu::KindContext));
  IPtr<IZSEBindingServiceHint> hint;
  ASSERT_TRUE(Supports(menu, hint));
  EXPECT_EQ(hint->GetHint(), u"More");
  // Both references are released before the popup is freed, so neither outlives it.
  menu = nullptr;
  hint = nullptr;
  Free(popup);  // the action lets go of a freed menu
  EXPECT_EQ(action->GetPopupMenu(), nullptr);
  EXPECT_FALSE(GetBindingService(action.get(), u"Action", menu));
}

TEST(FlashingAction, FlashFlipsAndAnnounces) {
  TOwned<TZSEFlashingAction> action(Create<TZSEFlashingAction>(nullptr), &Free);
  TAttached client(action.get());
  action->Flash();
  EXPECT_TRUE(Service<IZSEBindingServiceDataBoolean>(action.get(), u"Flashing")->GetBooleanValue());
  EXPECT_EQ(client.Take(), TNames{u"Flashing"});
}
