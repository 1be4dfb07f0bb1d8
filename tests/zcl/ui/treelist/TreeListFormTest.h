#pragma once
// A tree list control of the test skin, 300 by 200 at its form's top left. TList is the control;
// its Tree() the subclass the tests drive.

#include <utility>

#include "zcl/ui/controls/ControlsTestSupport.h"

template <class TList>
TList* PlaceTestTreeList(TForm* Form, const testskin::TTestSkin& Skin) {
  auto* list = Create<TList>(Form);
  list->SetResourceCollection(Skin.Get());
  list->SetParent(Form);
  list->SetBounds(0, 0, 300, 200);
  list->Tree()->GetStyle()->SetCollection(Skin.Get());
  list->Tree()->GetStyleScrollBox()->SetCollection(Skin.Get());
  return list;
}

// The list on a borderless form, not shown yet.
template <class TList>
class TreeListFormTest : public testskin::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    List = PlaceTestTreeList<TList>(Form.get(), Skin);
    Tree = List->Tree();
  }

  testskin::TTestSkin Skin;
  TList* List = nullptr;
  decltype(std::declval<TList&>().Tree()) Tree = nullptr;
};
