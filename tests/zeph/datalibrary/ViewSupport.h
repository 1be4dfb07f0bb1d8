#pragma once
// Views of the data library hosted on a headless form, over the test storage and a controller.

#include <gtest/gtest.h>

#include <memory>

#include "StorageSupport.h"
#include "zeph/datalibrary/ZDL.DataController.h"
#include "os/backends/headless/OS.Headless.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Threading.Pool.h"
#include "zcl/ui/compound/ZCL.UI.CompoundControl.h"

// A compound control that hosts the view engine its creator names.
class TViewHost : public TZCLCompoundControl {
  ZCL_CLASS(TViewHost, TZCLCompoundControl)
 public:
  using TZCLCompoundControl::TZCLCompoundControl;
  static inline TClass NextEngine = nullptr;

 protected:
  TZCLCompoundControlSubClass* CreateSubClass() override {
    return NextEngine->Create<TZCLCompoundControlSubClass>(static_cast<TComponent*>(this));
  }
};

template <class T>
struct ViewFixture : ::testing::Test {
  TFixedWallClock Clock{kTestToday + 0.5};
  TOwned<TTestStorage> S{Create<TTestStorage>()};
  TOwned<TZDLDataController> C{Create<TZDLDataController>(S.get())};
  TOwned<TForm> Form;
  TViewHost* Host = nullptr;
  T* V = nullptr;

  void SetUp() override {
    SetWallClock(&Clock);
    Form.reset(TCustomForm::CreateNew<TForm>(nullptr));
    Form->SetBounds(0, 0, 500, 400);
    Form->SetBorderStyle(bsNone);
    TViewHost::NextEngine = T::StaticClass();
    Host = Create<TViewHost>(Form.get());
    Host->SetParent(Form.get());
    Host->SetBounds(0, 0, 400, 300);
    V = static_cast<T*>(Host->GetSubClass());
  }
  void TearDown() override {
    Form.reset();
    C.reset();
    SetWallClock(nullptr);
  }
  TTestProvider* P() const { return S->Data(); }
  // Waits for the running fetches and those they start.
  void Settle() { SettleController(C.get()); }
  // Loads the controller's settings (which fetches the tree and the table) and waits.
  void Load() {
    TOwned<TZCLIniFile> ini(TZCLIniFile::CreateInMemory());
    C->ConfigLoad(ini.get(), u"Lib");
    Settle();
  }
};
