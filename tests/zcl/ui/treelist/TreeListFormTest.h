#pragma once
// A tree list control of the test skin on a borderless form, 300 by 200 at the form's top left,
// not shown yet. TList is the control; its Tree() the subclass the tests drive.

#include <utility>

#include "zcl/ui/controls/ControlsTestSupport.h"

template <class TList>
class TreeListFormTest : public testskin::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    List = Create<TList>(Form.get());
    List->SetResourceCollection(Skin.Get());
    List->SetParent(Form.get());
    List->SetBounds(0, 0, 300, 200);
    Tree = List->Tree();
    Tree->GetStyle()->SetCollection(Skin.Get());
    Tree->GetStyleScrollBox()->SetCollection(Skin.Get());
  }

  testskin::TTestSkin Skin;
  TList* List = nullptr;
  decltype(std::declval<TList&>().Tree()) Tree = nullptr;
};
