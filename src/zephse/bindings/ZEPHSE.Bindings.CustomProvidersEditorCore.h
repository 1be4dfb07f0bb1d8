#pragma once
// The kinds of custom providers the editor knows: each kind is an info class, used only through
// its class reference, that names the provider class, creates a provider under a unique name,
// describes a provider for hints and edits its parameters. The catalogue lists the kinds in
// registration order and finds the kind of a provider by its exact class.

#include <functional>
#include <vector>

#include "os/OS.Windows.h"
#include "rtl/RTL.Classes.h"
#include "rtl/RTL.Forward.h"
#include "vcl/VCL.Forward.h"

class TZEPHSEBindingLinkPresenter;

class TZEPHSECustomProviderInfoRecord : public TClassRecord {
 public:
  using TClassRecord::TClassRecord;
  virtual String GetDescription(TComponent* Provider) const = 0;
  virtual TComponent* CreateProvider(const String& Name) const = 0;
  virtual TClass ProviderClass() const = 0;
  // The edit-name dialog over Owner's window with a proposed unique name; on OK the provider.
  virtual bool New(TControl* Owner, TComponent*& Provider) const = 0;
  virtual bool EditParameters(TControl* Owner, TComponent* Provider) const = 0;
  virtual bool CanEditParameters() const = 0;
  // The expression kinds only: their link-editor presenter (the caller frees it), and its
  // input variables.
  virtual TZEPHSEBindingLinkPresenter* CreatePresenter() const = 0;
  virtual void AddVariables(TZEPHSEBindingLinkPresenter* Presenter) const = 0;
};
using TZEPHSECustomProviderInfoClass = const TZEPHSECustomProviderInfoRecord*;

template <class T>
class TZEPHSECustomProviderInfoRecordOf : public TClassRecordOf<T, TZEPHSECustomProviderInfoRecord> {
 public:
  using TClassRecordOf<T, TZEPHSECustomProviderInfoRecord>::TClassRecordOf;
  String GetDescription(TComponent* Provider) const override { return T::GetDescription(this, Provider); }
  TComponent* CreateProvider(const String& Name) const override { return T::CreateProvider(this, Name); }
  TClass ProviderClass() const override { return T::ProviderClass(this); }
  bool New(TControl* Owner, TComponent*& Provider) const override { return T::New(this, Owner, Provider); }
  bool EditParameters(TControl* Owner, TComponent* Provider) const override {
    return T::EditParameters(this, Owner, Provider);
  }
  bool CanEditParameters() const override { return T::CanEditParameters(this); }
  TZEPHSEBindingLinkPresenter* CreatePresenter() const override { return T::CreatePresenter(this); }
  void AddVariables(TZEPHSEBindingLinkPresenter* Presenter) const override { T::AddVariables(this, Presenter); }
};

// Never instantiated: descendants hide the static operations, which their class reference (Self)
// dispatches to.
class TZEPHSECustomProviderInfo : public TObject {
  ZCL_CLASS(TZEPHSECustomProviderInfo, TObject)
 public:
  template <class T>
  using TMetaClassFor = TZEPHSECustomProviderInfoRecordOf<T>;
  using Self = TZEPHSECustomProviderInfoClass;

  // The provider's name, CR LF when there is one, then "Class: " and its schema class name.
  static String GetDescription(Self, TComponent* Provider);
  // Under the name made unique by the skin manager, added to the skin's custom providers.
  static TComponent* CreateProvider(Self S, const String& Name);
  static TClass ProviderClass(Self) { return nullptr; }
  static bool New(Self S, TControl* Owner, TComponent*& Provider);
  static bool EditParameters(Self, TControl*, TComponent*) { return false; }
  static bool CanEditParameters(Self) { return true; }
  static TZEPHSEBindingLinkPresenter* CreatePresenter(Self) { return nullptr; }
  static void AddVariables(Self, TZEPHSEBindingLinkPresenter*) {}
};

// GetDescription of the info class with characters below 33 trimmed from both ends; the base
// class describes providers that no kind knows.
String GetDescriptionTrimmed(TZEPHSECustomProviderInfoClass Info, TComponent* Provider);

class TZEPHSECustomProvidersRepository {
 public:
  // The one catalogue, made on first use with every kind registered.
  static TZEPHSECustomProvidersRepository& Instance();
  void Register(TZEPHSECustomProviderInfoClass Info) { FItems.push_back(Info); }
  // The first kind whose provider class is exactly the provider's class, else null.
  TZEPHSECustomProviderInfoClass Find(TComponent* Provider) const;
  const std::vector<TZEPHSECustomProviderInfoClass>& GetItems() const { return FItems; }

 private:
  std::vector<TZEPHSECustomProviderInfoClass> FItems;
};

// The window of Owner's form, for the dialogs the kinds open over it (null without one).
HWND CustomProviderOwnerWindow(TControl* Owner);

// The script editor belongs to the editor dialogs, which are built on this library: they
// install it here. Params, when set, backs the editor's parameters button. True when applied.
using TZEPHSECustomProviderScriptEditor =
    std::function<bool(TControl* Owner, TPersistent* Script, const String& Caption, const std::function<void()>& Params)>;
void SetCustomProviderScriptEditor(TZEPHSECustomProviderScriptEditor Editor);
const TZEPHSECustomProviderScriptEditor& GetCustomProviderScriptEditor();
