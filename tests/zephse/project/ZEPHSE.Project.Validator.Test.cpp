/*
 * Runs validation passes over components with sound and broken binding links and compares the text
 * of the error dialog with the expected lines. The provider has one known service and the client
 * one known pin, so a link can be made to fail at its source, its target or its provider. An
 * engine error handler exists between BeginValidation and EndValidation; what is reported to it
 * comes out at the end, ahead of the link faults, in one dialog. The fixture replaces that dialog
 * with a recorder.
 */
#include <gtest/gtest.h>

#include "ProjectTestSupport.h"
#include "rtl/RTL.Exceptions.h"
#include "zcl/base/ZCL.Classes.StringList.h"
#include "zephse/project/ZEPHSE.Project.Validator.h"
#include "zse/engine/ZSE.Bindings.Providers.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Manager.h"

namespace {

// A provider component with the one service "Volume".
class TTestProvider : public TComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TTestProvider, TComponent)
  RTL_INTERFACES(TComponent, IZSEBindingProvider)
 public:
  explicit TTestProvider(TComponent* AOwner) : TComponent(AOwner) {
    FProvider = Create<TZSEBindingProvider>(this);
    FProvider->RegisterService(u"Volume", Create<TZSEBindingProviderCustomService>(this));
    // The delegate answers for the provider interface through FProvider, so the object must exist
    // before it is handed over.
    SetDelegateProvider(FProvider);
  }
  ~TTestProvider() override { Free(FProvider); }

 private:
  TZSEBindingProvider* FProvider;
};

// A bindable component with the one pin "Value".
class TTestClient : public TZSEComponent {
  ZCL_CLASS(TTestClient, TZSEComponent)
 public:
  using TZSEComponent::TZSEComponent;

 protected:
  void RegisterPins() override { PinBindings()->RegisterPin(u"Value"); }
};

class ValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each dialog adds one entry, so the size of Shown counts dialogs, not faults. The lambda
    // captures this, so TearDown has to clear the hook before the fixture is destroyed.
    ZEPHSEShowErrorDialog = [this](const String& Text) { Shown.push_back(StringToUTF8(Text)); };
  }
  void TearDown() override {
    // Newest first, so a client goes before the provider its links name: Knob, Plain, then Player
    // in the first test.
    for (auto it = FOwned.rbegin(); it != FOwned.rend(); ++it) Free(*it);
    ZEPHSEShowErrorDialog = nullptr;
  }
  TTestClient* Client(const String& Name) {
    auto* client = Create<TTestClient>(SkinManager());
    client->SetName(Name);
    FOwned.push_back(client);
    return client;
  }
  std::vector<std::string> Shown;
  // In order of creation. Whatever a test creates under the skin manager belongs here, or it would
  // outlive the test.
  std::vector<TComponent*> FOwned;
};

TEST_F(ValidatorTest, EachBrokenLinkGivesItsLineAfterTheEngineLines) {
  auto* provider = Create<TTestProvider>(SkinManager());
  provider->SetName(u"Player");
  FOwned.push_back(provider);
  auto* plain = Create<TComponent>(SkinManager());
  plain->SetName(u"Plain");
  FOwned.push_back(plain);

  TTestClient* client = Client(u"Knob");
  TZSECustomBindings* b = client->GetBindings();
  b->AddLink(provider, u"Volume", u"Value");    // sound
  b->AddLink(provider, u"Missing", u"Value");   // source pin
  b->AddLink(plain, u"Volume", u"");            // not a provider
  b->AddLink(provider, u"volume", u"Nothing");  // target pin (service names ignore case)
  b->AddLink(static_cast<TComponent*>(nullptr), u"Volume", u"Nothing");  // empty: nothing else
  b->AddLink(provider, u"", u"");                                        // empty pins pass

  TZEPHSEValidator::BeginValidation();
  ASSERT_TRUE(ZSEGetErrorHandler());
  ZSEGetErrorHandler()->InvalidExpression(u"1+", u"Syntax");
  // Link 0 is sound; the call only supplies names. The line takes "Ghost" as the source object and
  // the pins from the link, giving "Knob.Value" and "Ghost.Volume".
  ZSEGetErrorHandler()->ReferenceNotFound(b->GetLink(0), u"Source", u"Ghost");
  ZSEGetErrorHandler()->ReferenceNotFound(plain, u"PopupMenu", u"Menu1");
  TZEPHSEValidator::EndValidation();
  EXPECT_FALSE(ZSEGetErrorHandler());

  ASSERT_EQ(Shown.size(), 1u);
  // Three engine lines in the order reported, then links 1 to 4 in the order added. Links 0 and 5
  // add nothing, and link 4 gives only the empty-link line although its target pin is unknown too.
  EXPECT_EQ(Shown[0],
            "Bindings: The \"1+\" expression is invalid (Syntax)\r\n"
            "Bindings: Source \"Ghost\" was not found for link between \"Knob.Value\" and \"Ghost.Volume\"\r\n"
            "Bindings: Reference \"Menu1\" was not found for \"Plain.PopupMenu\"\r\n"
            "Bindings: Source pin \"Missing\" was not found in \"Player\" provider for \"Knob\" object\r\n"
            "Bindings: Provider \"Plain\" was not found for \"Knob\" object\r\n"
            "Bindings: Target pin \"Nothing\" was not found in \"Knob\" object\r\n"
            "Bindings: Object \"Knob\" contains an empty link\r\n");
  EXPECT_FALSE(TZEPHSEValidator::AreLinksComplete(b));
  EXPECT_TRUE(TZEPHSEValidator::IsLinkComplete(b->GetLink(0)));
}

// A pass that counts only new faults (a paste's) leaves out the links broken before it began, a
// second fault equal to an old one included, and still shows the engine's lines.
TEST_F(ValidatorTest, PassOfNewFaultsLeavesOutWhatWasBrokenBefore) {
  TTestClient* old = Client(u"Old");
  old->GetBindings()->AddLink(static_cast<TComponent*>(nullptr), u"", u"Value");
  TZEPHSEValidator::BeginValidation(true);
  TZEPHSEValidator::EndValidation();
  EXPECT_TRUE(Shown.empty()) << Shown[0];

  TZEPHSEValidator::BeginValidation(true);
  // Old now has two equal faults against one when the pass began, so its line is expected once.
  old->GetBindings()->AddLink(static_cast<TComponent*>(nullptr), u"", u"Value");
  Client(u"Pasted")->GetBindings()->AddLink(static_cast<TComponent*>(nullptr), u"", u"Value");
  ZSEGetErrorHandler()->InvalidExpression(u"1+", u"Syntax");
  TZEPHSEValidator::EndValidation();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0],
            "Bindings: The \"1+\" expression is invalid (Syntax)\r\n"
            "Bindings: Object \"Old\" contains an empty link\r\n"
            "Bindings: Object \"Pasted\" contains an empty link\r\n");
}

TEST_F(ValidatorTest, CleanSkinShowsNothingAndPassesDoNotNest) {
  Client(u"Quiet");
  TZEPHSEValidator::EndValidation();  // no pass: nothing
  TZEPHSEValidator::BeginValidation();
  try {
    TZEPHSEValidator::BeginValidation();
    // Reached only if the second BeginValidation does not throw.
    ADD_FAILURE() << "nested pass";
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.GetMessage(), u"TZEPHSEValidator");
  }
  // The refused call must leave the first pass open, so one EndValidation still closes it.
  EXPECT_TRUE(TZEPHSEValidator::IsRunning());
  TZEPHSEValidator::EndValidation();
  EXPECT_FALSE(TZEPHSEValidator::IsRunning());
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
