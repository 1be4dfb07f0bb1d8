// The options dialog of the running editor: its registry of pages is the core's options service,
// through which an extension adds a page, its profile label opens the profile folder, and its page
// tree has thin scroll bars.
#include <gtest/gtest.h>

#include "os/backends/headless/OS.Headless.h"
#include "program/ProgramFixture.h"
#include "zcl/ui/controls/ZCL.UI.Controls.ScrollBar.h"
#include "zcl/ui/controls/ZCL.UI.Labels.h"
#include "zeph/core/ZEPH.Core.Config.h"
#include "zeph/core/ZEPH.Core.DialogsData.h"
#include "zeph/core/ZEPH.Core.h"
#include "zephse/dialogs/ZEPHSE.Dialogs.Options.h"

namespace {

using OptionsTest = TProgramTest;

class TExtensionPage : public TInterfacedObject, public IZEPHOptionsDialogFrame {
  ZCL_CLASS(TExtensionPage, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHOptionsDialogFrame)
 public:
  HRESULT GetName(String& Name) override {
    Name = u"Extension";
    return S_OK;
  }
  HWND CreateFrame(HWND Parent) override { return Parent; }
  void DestroyFrame() override {}
  void Notification(Integer) override {}
};

TEST_F(OptionsTest, TheRegistryIsTheCoresServiceAndTheProfileLabelLinksToTheProfile) {
  StartEditor();
  TZEPHCore* core = TZEPHCore::Instance();
  IPtr<IInterface> service = core->FindService(IIDOf<IZEPHServiceOptionsDialog>());
  ASSERT_TRUE(service);
  EXPECT_EQ(service.get(), static_cast<IInterface*>(static_cast<IZEPHServiceOptionsDialog*>(OptionsFrames())));

  // A plugin's page arrives through the core and goes the same way.
  IPtr<IZEPHOptionsDialogFrame> page(::Create<TExtensionPage>());
  const Integer pages = OptionsFrames()->GetCount();
  EXPECT_EQ(core->RegisterExtension(IIDOf<IZEPHServiceOptionsDialog>(), page.get()), S_OK);
  ASSERT_EQ(OptionsFrames()->GetCount(), pages + 1);
  EXPECT_TRUE(OptionsFrames()->GetInfo(pages)->IsExtension);
  EXPECT_EQ(OptionsFrames()->GetInfo(pages)->ID, 256);
  EXPECT_EQ(core->UnregisterExtension(page.get()), S_OK);
  EXPECT_EQ(OptionsFrames()->GetCount(), pages);

  // Ctrl+P opens the dialog; its profile label is a link to the profile folder.
  Headless::KeyDown(VK_CONTROL);
  Headless::KeyPress(Word('P'));
  Headless::KeyUp(VK_CONTROL);
  RunUntilIdle();
  ASSERT_NE(OptionsDialog(), nullptr);
  TZCLLabel* profile = OptionsDialog()->GetProfileLabel();
  EXPECT_EQ(profile->GetCaption(), u"Open the profile folder");
  EXPECT_EQ(profile->GetURL(), CoreConfigGetPath(ZEPH_PATH_PROFILE));
  // The page tree has the thin scroll bars of the dialogs' data module.
  ASSERT_NE(dmDialogsData(), nullptr);
  EXPECT_EQ(OptionsDialog()->GetMenu()->GetStyleScrollBox()->GetStyleCollection(),
            dmDialogsData()->GetTinyScrollBars());
  Free(OptionsDialog());
  RunUntilIdle();
}

}  // namespace
