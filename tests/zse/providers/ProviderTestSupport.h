#pragma once
// What the provider tests share: a fake player that answers property messages from a table and
// records what it is sent, a binding client that records announcements, and the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/backends/headless/OS.Headless.h"
#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/base/ZCL.Classes.h"
#include "zeph/core/ZEPH.Core.Messages.h"
#include "zeph/core/ZEPH.Core.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Bindings.Providers.h"

template <class T>
using TOwned = std::unique_ptr<T, void (*)(TObject*)>;

// A date and a time of day together.
inline TDateTime DayAndTime(TDateTime Day, TDateTime Time) { return TDateTime(Day.Value + Time.Value); }

// Answers property reads and writes from Props (an absent number is not answered), commands from
// Commands (absent: not available), and records every message it sees as "message:param1".
// Integers and floats share the table: a property holds the 4 bytes it was written with.
class TFakePlayer : public TInterfacedObject, public IZEPHMessageHook {
  ZCL_CLASS(TFakePlayer, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook)
 public:
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override {
    Log.push_back(std::to_string(Message) + ":" + std::to_string(Param1));
    if (IsPropertyMessage(Message)) {
      // Bands travel with their index in the upper half of Param1.
      const Integer key = static_cast<Integer>(Message) + (Param1 >> 16) * 100000;
      const bool write = (Param1 & 0xFFFF) != 0;
      if (write) {
        if (ReadOnly) return;
        Integer bits = 0;
        if (!TryReadIntParam(Param2, bits, Result)) return;
        Props[key] = bits;
        Writes.push_back(key);
        Result = S_OK;
        return;
      }
      auto it = Props.find(key);
      if (it == Props.end()) return;
      Result = WriteIntParam(Param2, it->second);
      return;
    }
    if (Message == ZEPH_CMD_IS_ENABLED) {
      auto it = Commands.find(Param1);
      if (it != Commands.end() && it->second) Result = S_OK;
      return;
    }
    if (Message < ZEPH_MSG_FIRST_PROPERTY && Commands.count(static_cast<Integer>(Message))) {
      Result = Commands[static_cast<Integer>(Message)] ? S_OK : E_FAIL;
      return;
    }
  }

  void SetInt(Cardinal Property, Integer Value, Integer Band = 0) { Props[Key(Property, Band)] = Value; }
  void SetFloat(Cardinal Property, Single Value, Integer Band = 0) {
    Integer bits;
    std::memcpy(&bits, &Value, 4);
    Props[Key(Property, Band)] = bits;
  }
  Single GetFloat(Cardinal Property, Integer Band = 0) {
    Single value;
    std::memcpy(&value, &Props[Key(Property, Band)], 4);
    return value;
  }
  Integer GetInt(Cardinal Property) { return Props[Key(Property, 0)]; }
  static Integer Key(Cardinal Property, Integer Band) { return static_cast<Integer>(Property) + Band * 100000; }

  std::map<Integer, Integer> Props;
  std::map<Integer, bool> Commands;
  std::vector<Integer> Writes;
  std::vector<std::string> Log;
  bool ReadOnly = false;
};

// A hook that runs a function, hooked into the core for its scope.
class THookProc : public TInterfacedObject, public IZEPHMessageHook {
  ZCL_CLASS(THookProc, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZEPHMessageHook)
 public:
  using TProc = std::function<void(Cardinal, Integer, void*, HRESULT&)>;
  explicit THookProc(TProc AProc) : FProc(std::move(AProc)) {}
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override {
    FProc(Message, Param1, Param2, Result);
  }

 private:
  TProc FProc;
};

class THooked {
 public:
  explicit THooked(THookProc::TProc Proc) : FHook(Create<THookProc>(std::move(Proc))) {
    TZEPHCore::Instance()->GetDispatcher()->Hook(FHook.get());
  }
  ~THooked() { TZEPHCore::Instance()->GetDispatcher()->Unhook(FHook.get()); }

 private:
  IPtr<THookProc> FHook;
};

// Hooks a fake player into the core for the fixture's lifetime and drives the manual clock.
class TPlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Player = IPtr<TFakePlayer>(Create<TFakePlayer>());
    TZEPHCore::Instance()->GetDispatcher()->Hook(Player.get());
  }
  void TearDown() override { TZEPHCore::Instance()->GetDispatcher()->Unhook(Player.get()); }

  // Event 8199 for a property with an integer or a float value.
  static void NotifyInt(Cardinal Property, Integer Value) { CoreNotifyPropertyChangedInt(Property, Value); }
  static void NotifyFloat(Cardinal Property, Single Value) { CoreNotifyPropertyChangedFloat(Property, Value); }
  static void Advance(UInt64 Ms) { Headless::Advance(Ms); }
  // Whether the player saw "message:param1".
  bool Sent(const std::string& Entry) const {
    return std::find(Player->Log.begin(), Player->Log.end(), Entry) != Player->Log.end();
  }

  IPtr<TFakePlayer> Player;
};

// Records the announcements of the providers it is added to, as service names.
class TRecordingClient : public TInterfacedObject, public IZSEBindingClient {
  ZCL_CLASS(TRecordingClient, TInterfacedObject)
  RTL_INTERFACES(TInterfacedObject, IZSEBindingClient)
 public:
  void Changed(TComponent*, const String& ServiceName) override { Names.push_back(ServiceName); }
  std::vector<String> Take() {
    std::vector<String> names;
    names.swap(Names);
    return names;
  }
  std::vector<String> Names;
};

// A client attached to a provider for the scope.
class TAttached {
 public:
  TAttached(IZSEBindingProvider* AProvider) : FProvider(AProvider), Client(Create<TRecordingClient>()) {
    FProvider->AddClient(Client.get());
  }
  ~TAttached() { FProvider->RemoveClient(Client.get()); }
  std::vector<String> Take() { return Client->Take(); }
  TRecordingClient* operator->() const { return Client.get(); }

 private:
  IZSEBindingProvider* FProvider;

 public:
  IPtr<TRecordingClient> Client;
};

using TNames = std::vector<String>;

// The service Name of Provider as I; fails the test when it is missing.
template <InterfaceType I>
IPtr<I> Service(IZSEBindingProvider* Provider, const String& Name) {
  IPtr<I> service;
  EXPECT_TRUE(GetBindingService(Provider, Name, service)) << "service missing";
  return service;
}

// The class names of the objects registered as Provider's services Names, in order; "" for a
// name without a service object.
template <class P>
TNames ServiceClasses(P* Provider, std::initializer_list<const Char*> Names) {
  TNames classes;
  for (const Char* name : Names) {
    auto* object = dynamic_cast<TObject*>(Provider->GetBinding()->FindService(name));
    classes.push_back(object ? object->ClassName() : String());
  }
  return classes;
}

// A provider of settable values: each service answers an integer and a text.
class TValueService : public TZCLUnknownObject,
                      public IZSEBindingServiceDataInteger,
                      public IZSEBindingServiceDataText {
  ZCL_CLASS(TValueService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataInteger, IZSEBindingServiceDataText)
 public:
  Integer GetIntegerValue() override { return Value; }
  String GetTextValue() override { return Text; }
  Integer Value = 0;
  String Text;
};

class TValueSource : public TZCLComponent, public TZSEBindingProviderDelegate {
  ZCL_CLASS(TValueSource, TZCLComponent)
  RTL_INTERFACES(TZCLComponent, IZSEBindingProvider)
 public:
  explicit TValueSource(TComponent* AOwner) : TZCLComponent(AOwner) {
    SetDelegateProvider(new TZSEBindingProvider(this));
  }
  ~TValueSource() override { Free(GetProvider()); }
  // Sets a service's integer and text (the number as text unless given) and announces it.
  void Set(const String& Name, Integer Value) { Set(Name, Value, IntToStr(Value)); }
  void Set(const String& Name, Integer Value, const String& Text) {
    TValueService*& service = Services[Name];
    if (!service) {
      service = new TValueService();
      GetProvider()->RegisterService(Name, service);
    }
    service->Value = Value;
    service->Text = Text;
    GetProvider()->Changed(Name);
  }

 private:
  std::map<String, TValueService*> Services;  // owned by the provider
};
