// Hints of the skin in the running editor: what a control says for the point under the pointer
// reaches the hint of the skin's form.
#include <gtest/gtest.h>

#include "program/ProgramFixture.h"
#include "zse/controls/ZSE.Controls.Buttons.h"
#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "vcl/VCL.Controls.h"
#include "zse/engine/ZSE.Layout.Containers.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/engine/ZSE.Scene.h"

namespace {

using HintsTest = TProgramTest;

template <class T>
T* Place(TZSELayoutContainer* Container, const TRect& Bounds) {
  T* control = ::Create<T>(nullptr);
  control->SetName(SkinManager()->GenerateUniqueName(T::StaticClass()->ClassName().substr(4)));
  control->GetPlaceInfo()->SetAnchors({akLeft, akTop});
  control->GetPlaceInfo()->GetMargins()->SetValue(TRect(Bounds.Left, Bounds.Top, 0, 0));
  control->GetPlaceInfo()->GetSize()->SetValue(TSize(Bounds.Width(), Bounds.Height()));
  control->SetParent(Container);
  return control;
}

// A button's caption and a display's text cut to their width are the hints the skin's form finds
// over them.
TEST_F(HintsTest, CutTextsAreTheHintsOfTheSkinsForm) {
  StartEditor();
  auto* main = dynamic_cast<TZSEMainScene*>(SkinManager()->FindForm(u"ZEPHMainForm"));
  ASSERT_NE(main, nullptr);
  auto* client = ::Create<TZSELayoutContainer>();
  client->SetName(SkinManager()->GenerateUniqueName(u"Client"));
  client->SetAlignment(laClient);
  client->SetParent(main->GetLayout());
  auto* button = Place<TZSEButton>(client, TRect(0, 0, 24, 16));
  button->SetCaption(u"Play the whole album from its first track");
  auto* display = Place<TZSETextDisplay>(client, TRect(0, 30, 24, 46));
  display->SetTemplate(u"A title longer than its display");
  main->FitLayout();
  main->UpdateContent(true);
  RunUntilIdle();

  const struct {
    TZSEControl* Control;
    const Char* Hint;
  } cases[] = {{button, u"Play the whole album from its first track"}, {display, u"A title longer than its display"}};
  for (const auto& c : cases) {
    const TPoint p = main->ScreenToClient(c.Control->ClientToScreen(TPoint(4, 4)));
    TZSEHintData data;
    EXPECT_TRUE(main->QueryHint(p, main->HitTest(p, TZSEForm::HitHint), data));
    EXPECT_EQ(data.Text, c.Hint);
    // On the design desktop the skin's hints stay the skin's: the window shows none.
    THintInfo info;
    info.HintControl = main;
    info.CursorPos = p;
    main->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(info.HintStr.empty());
  }
}

}  // namespace
