/*
 * Gives scripts their view of the application: functions for numbers, colours, resources and data
 * bindings, and members on component objects that reach published properties by name. The base
 * module resolves a dotted property path, then picks a getter or setter by the property's type;
 * the derived module declares the script functions, whose handlers call back into it or into the
 * host. Requests to the application go through ScriptHost(), which falls back to a neutral host,
 * so handlers do not test for a missing one. Objects cross into script as numeric handles. A
 * listener, registered for the life of the module, turns newly defined global variables into
 * script variables.
 */
#include "zse/script/ZSE.Script.Host.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.ActnList.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.Colors.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/engine/ZSE.Expressions.h"
#include "zse/engine/ZSE.Layout.h"
#include "zse/engine/ZSE.Manager.h"
#include "zse/script/ZSE.Script.Skin.h"

// --- the host that finds nothing

TComponent* IZSEScriptHost::FindObject(StringView) { return nullptr; }
TObject* IZSEScriptHost::FindThemeStyle(StringView) { return nullptr; }
TObject* IZSEScriptHost::FindResource(StringView) { return nullptr; }
bool IZSEScriptHost::ApplySkin(StringView) { return false; }
void IZSEScriptHost::ShowMessage(const String&) {}
bool IZSEScriptHost::ExecuteColorPicker(TObject*) { return false; }
bool IZSEScriptHost::ExecuteFontPicker(TObject*) { return false; }
// Null makes the script function ConfigGet return the default that its caller passed.
Variant IZSEScriptHost::ConfigGet(StringView) { return Null(); }
void IZSEScriptHost::ConfigSet(StringView, const Variant&) {}
bool IZSEScriptHost::Dock(TObject*, StringView) { return false; }
bool IZSEScriptHost::Undock(TObject*) { return false; }
// Without a host, fading counts as enabled.
bool IZSEScriptHost::IsFadingEnabled() { return true; }
bool IZSEScriptHost::ExecuteEventHandler(TObject*) { return false; }
bool IZSEScriptHost::CopyToClipboard(TObject*) { return false; }
TObject* IZSEScriptHost::GetVisualParent(TObject*) { return nullptr; }
void IZSEScriptHost::SetVisualParent(TObject*, TObject*) {}

namespace {
// Used while GHost is null, so that ScriptHost() always returns something callable.
IZSEScriptHost GNullHost;
// Not owned: SetScriptHost only swaps the pointer, so whoever installs a host keeps it alive until
// another host or null replaces it.
IZSEScriptHost* GHost = nullptr;

// Passes definitions of global variables on to the module. It holds a bare pointer back, so the
// module has to unregister it before going away.
class TGlobalsListener : public TInterfacedObject, public IZSEExpressionGlobalVariablesListener {
 public:
  RTL_INTERFACES(TInterfacedObject, IZSEExpressionGlobalVariablesListener)
  explicit TGlobalsListener(TZSEScriptRTTIModule* AModule) : FModule(AModule) {}
  void GlobalVariableChanged(const String& Name) override { FModule->GlobalVariableDefined(Name); }

 private:
  TZSEScriptRTTIModule* FModule;
};

// The handle is widened to 64 bits for the variant; TzsObjectHandles::ObjectOf turns it back into
// the object.
Variant HandleVariant(TObject* Obj) { return Variant(static_cast<long long>(TzsObjectHandles::HandleOf(Obj))); }
Variant U32(Cardinal V) { return Variant(static_cast<unsigned>(V)); }
// Exchanges the first and third bytes and drops the top one: 0x112233 becomes 0x332211. A second
// call restores the 24-bit value, so reading and writing a TColor can share it.
Cardinal SwapRB(Cardinal V) { return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF); }

// The object a resource-typed property holds, of the resource class the adapter serves.
template <class T>
T* PropResource(TObject* Obj, PPropInfo Info) {
  // An empty property and an object of another class raise different messages. Callers can use the
  // result without a null test.
  TObject* value = GetObjectProp(Obj, Info);
  if (!value) throw EInvalidCast(u"Property %s.%s holds no resource", {Obj->ClassName(), Info->Name});
  auto* r = dynamic_cast<T*>(value);
  if (!r) throw EInvalidCast(u"Invalid class typecast");
  return r;
}

}  // namespace

IZSEScriptHost* ScriptHost() { return GHost ? GHost : &GNullHost; }
// Returns the previous host, possibly null, so that a caller can put it back later.
IZSEScriptHost* SetScriptHost(IZSEScriptHost* Host) { return std::exchange(GHost, Host); }

// --- global variables

Variant TZSEGlobalVariable::GetValue() { return TZSEExpressionGlobalVariables::GetValue(FName); }

// Both accessors go to the shared table by name and keep no value here, so a write by one script
// is what the next reader of that name gets.
void TZSEGlobalVariable::SetValue(const Variant& Value) { TZSEExpressionGlobalVariables::SetValue(FName, Value); }

// --- colours

Cardinal ZseStringToColor(StringView S) {
  // Tested first, because the padding below would turn empty text into opaque black, FF000000.
  if (S.empty()) return ZseDefaultColor;
  String t(S);
  // Missing digits are added on the right, then an opaque alpha on the left: "F00" becomes
  // "F00000" and then "FFF00000".
  if (t.size() < 6) t.append(6 - t.size(), u'0');
  if (t.size() == 6) t = u"FF" + t;
  // Seven digits lack only the first digit of the alpha: "8112233" becomes "08112233", with an
  // alpha of 8.
  if (t.size() == 7) t = u"0" + t;
  Cardinal c = 0;
  // The steps above guarantee at least eight characters; those past the eighth are ignored. A pair
  // that is not hexadecimal counts as 0, so "GG112233" gives 0x00112233.
  for (size_t i = 0; i < 8; i += 2) {
    Integer v = 0;
    if (!TryStrToInt(u"$" + t.substr(i, 2), v) || v < 0 || v > 255) v = 0;
    c = (c << 8) | static_cast<Cardinal>(v);
  }
  return c;
}

String ZseColorToString(Cardinal Color) {
  // The two special values come back as words. Other colours keep all eight digits with the alpha
  // first, so 0x00FF0000 gives "00FF0000".
  if (Color == 0) return u"None";
  if (Color == ZseDefaultColor) return u"Default";
  return IntToHex(static_cast<unsigned>(Color), 8);
}

String ZseURLEscape(StringView S) {
  static const String reserved = u"% <>#{}|\\^~\r\n[]`;/?:@=&$";
  String r;
  for (Char c : S) {
    // The listed characters are all below 0x80, so two hex digits are enough: a space becomes
    // "%20". The percent sign is in the list too, so text that is already escaped is escaped
    // again, "%20" becoming "%2520".
    if (reserved.find(c) != String::npos) {
      static const char16_t* hex = u"0123456789abcdef";
      r += u'%';
      r += hex[(c >> 4) & 0xF];
      r += hex[c & 0xF];
    } else {
      r += c;
    }
  }
  return r;
}

namespace {

// Colours as 0x00RRGGBB through the component library's conversions: hue as a fraction of a turn
// for HSL, in degrees for HSV.
Cardinal PackRGB(Byte R, Byte G, Byte B) { return (Cardinal(R) << 16) | (Cardinal(G) << 8) | B; }

// The top byte of the result is 0, which lets the callers OR an alpha into it.
Cardinal HSLToRGB(double H, double S, double L) {
  Byte r, g, b;
  TZCLColors::HSLToRGB(static_cast<Single>(H), static_cast<Single>(S), static_cast<Single>(L), r, g, b);
  return PackRGB(r, g, b);
}

Cardinal HSVToRGB(double H, double S, double V) {
  Byte r, g, b;
  TZCLColors::HSVToRGB(static_cast<Single>(H), static_cast<Single>(S), static_cast<Single>(V), r, g, b);
  return PackRGB(r, g, b);
}

void RGBToHSL(Cardinal C, double& H, double& S, double& L) {
  // The conversion writes Single values, so locals receive them before they are widened into the
  // double references.
  Single h, s, l;
  TZCLColors::RGBToHSL((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, h, s, l);
  H = h, S = s, L = l;
}

void RGBToHSV(Cardinal C, double& H, double& S, double& V) {
  Single h, s, v;
  TZCLColors::RGBToHSV((C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, h, s, v);
  H = h, S = s, V = v;
}

// The default colour counts as opaque whatever its own top byte holds; 0x80FF0000 gives 128.
Byte AlphaOf(Cardinal C) { return C == ZseDefaultColor ? 255 : static_cast<Byte>(C >> 24); }

}  // namespace

// --- the base module

TZSEScriptBaseRttiModule::TZSEScriptBaseRttiModule(TzsScript* AScript)
    : TzsRTTIModule(AScript),
      FGetters([](TObject* Obj, PPropInfo Info) -> Variant {
        // Fallback for property types without an adapter: an object is given to the script as a
        // handle.
        if (Info->PropType->Kind == tkClass) return HandleVariant(GetObjectProp(Obj, Info));
        return GetPropValue(Obj, Info, true);
      }),
      FSetters([](TObject* Obj, PPropInfo Info, const Variant& Value) {
        // Mirrors the fallback getter: the handle is turned back into an object before it is
        // stored.
        if (Info->PropType->Kind == tkClass)
          SetObjectProp(Obj, Info, TzsObjectHandles::ObjectOf(Value));
        else
          SetPropValue(Obj, Info, Value);
      }),
      FNotifier(new TZCLComponentFreeNotifier(nullptr)) {
  // FCache holds bare pointers, so the module has to hear when a component goes away;
  // FindComponent attaches this notifier to whatever it caches.
  FNotifier->OnFreeNotification = TZCLFreeNotificationEvent(this, &TZSEScriptBaseRttiModule::ForgetComponent);
  // This class's own adapters: a descendant is not built yet, so its override could not run here.
  TZSEScriptBaseRttiModule::RegisterPropertyAdapters();
}

TZSEScriptBaseRttiModule::~TZSEScriptBaseRttiModule() { delete FNotifier; }

void TZSEScriptBaseRttiModule::ForgetComponent(TObject*, TComponent* Component) {
  // A renamed component can be cached under its old and its new name, so the scan goes on after a
  // match. erase returns the next valid iterator, which keeps the loop sound while it removes
  // entries.
  for (auto it = FCache.begin(); it != FCache.end();) it = it->second == Component ? FCache.erase(it) : std::next(it);
}

void TZSEScriptBaseRttiModule::RegisterPropertyAdapters() {
  FGetters.Add(TypeInfoTColor(), [](TObject* Obj, PPropInfo Info) {
    // TColor keeps red in the lowest byte, while scripts use red in the third: a stored 0x0000FF
    // reads as 0xFF0000. The mask leaves no alpha.
    return U32(SwapRB(static_cast<Cardinal>(GetOrdProp(Obj, Info)) & 0xFFFFFF));
  });
  // A component property reads as the component's name, not as a handle, and its setter below
  // takes a name as well. An empty property reads as Null.
  FGetters.AddClass(TComponent::StaticClass(), [](TObject* Obj, PPropInfo Info) -> Variant {
    auto* c = dynamic_cast<TComponent*>(GetObjectProp(Obj, Info));
    return c ? Variant(c->GetName()) : Null();
  });
  FGetters.AddClass(TZCLResourceColor::StaticClass(), [](TObject* Obj, PPropInfo Info) {
    auto* r = PropResource<TZCLResourceColor>(Obj, Info);
    const Cardinal c = r->GetValue();
    // Without alpha support the top byte is hidden: 0xFF336699 reads as 0x336699, and the setter
    // puts the FF back.
    return U32(r->GetAllowAlpha() ? c : c & 0xFFFFFF);
  });
  FGetters.AddClass(TZCLResourceInteger::StaticClass(), [](TObject* Obj, PPropInfo Info) {
    return Variant(PropResource<TZCLResourceInteger>(Obj, Info)->GetValue());
  });
  FSetters.AddClass(TZCLResourceColor::StaticClass(), [](TObject* Obj, PPropInfo Info, const Variant& Value) {
    auto* r = PropResource<TZCLResourceColor>(Obj, Info);
    Cardinal c = static_cast<Cardinal>(Value.AsInt64());
    // A colour written without alpha becomes opaque: 0x336699 is stored as 0xFF336699. A resource
    // without alpha support is made opaque even when an alpha was given. 0 and ZseDefaultColor are
    // special values and must pass unchanged.
    if (c != 0 && c != ZseDefaultColor && (!r->GetAllowAlpha() || (c >> 24) == 0)) c |= 0xFF000000u;
    r->SetValue(c);
  });
  FSetters.AddClass(TZCLResourceInteger::StaticClass(), [](TObject* Obj, PPropInfo Info, const Variant& Value) {
    PropResource<TZCLResourceInteger>(Obj, Info)->SetValue(static_cast<Integer>(Value.AsInt64()));
  });
  FSetters.Add(TypeInfoTAlphaColor(), [](TObject* Obj, PPropInfo Info, const Variant& Value) {
    Cardinal c = static_cast<Cardinal>(Value.AsInt64());
    // An alpha other than 0 is kept, so 0x80336699 is stored as it is, while 0x336699 becomes
    // 0xFF336699.
    if (c != 0 && c != ZseDefaultColor && (c >> 24) == 0) c |= 0xFF000000u;
    SetOrdProp(Obj, Info, c);
  });
  FSetters.Add(TypeInfoTColor(), [](TObject* Obj, PPropInfo Info, const Variant& Value) {
    // The alpha is masked off before red and blue change places: 0xFF336699 is stored as 0x996633.
    SetOrdProp(Obj, Info, static_cast<Integer>(SwapRB(static_cast<Cardinal>(Value.AsInt64()) & 0xFFFFFF)));
  });
  FSetters.AddClass(TComponent::StaticClass(), [this](TObject* Obj, PPropInfo Info, const Variant& Value) {
    TComponent* c = FindComponent(VarToStr(Value));
    // An unknown name clears the property, whereas a component of a class the property cannot hold
    // leaves the old value in place.
    if (!c || c->InheritsFrom(GetObjectPropClass(Info))) SetObjectProp(Obj, Info, c);
  });
}

TComponent* TZSEScriptBaseRttiModule::FindComponent(StringView Name) {
  // Upper case makes the cache ignore case, in line with the comparison of names below.
  const String key = AnsiUpperCase(Name);
  auto it = FCache.find(key);
  if (it != FCache.end()) {
    TComponent* c = it->second;
    // The component may have been renamed since it was cached. If its present name no longer
    // matches, all its entries are dropped and the host is asked again.
    if (AnsiSameText(c->GetName(), Name)) return c;
    ForgetComponent(nullptr, c);
  }
  TComponent* c = ScriptHost()->FindObject(Name);
  // A failed search is not cached, so a component that appears later is still found. The
  // notification is requested before the pointer is stored, so that the entry does not outlast the
  // component.
  if (c) {
    c->FreeNotification(FNotifier);
    FCache[key] = c;
  }
  return c;
}

// Walks a dotted path and leaves Obj at the holder of the last property: for "Font.Color" Obj
// becomes the font and the result describes Color. Each earlier part must be an object property
// with a value, otherwise it raises. Callers rule out a null Obj first.
PPropInfo TZSEScriptBaseRttiModule::ResolvePath(TObject*& Obj, StringView Path) {
  size_t start = 0;
  for (;;) {
    const size_t dot = Path.find(u'.', start);
    const StringView name = Path.substr(start, dot == StringView::npos ? StringView::npos : dot - start);
    PPropInfo info = GetPropInfo(Obj, name);
    if (!info) throw EPropertyError(u"Unknown property %s.%s", {Obj->ClassName(), name});
    if (dot == StringView::npos) return info;
    if (info->PropType->Kind != tkClass)
      throw EPropertyError(u"Invalid property type: %s.%s", {Obj->ClassName(), name});
    TObject* next = GetObjectProp(Obj, info);
    if (!next) throw EPropertyError(u"Property %s.%s is nil", {Obj->ClassName(), name});
    // This changes the caller's variable, even if a later part of the path raises. GetProperty and
    // SetProperty pass their own parameter, so their callers do not notice.
    Obj = next;
    start = dot + 1;
  }
}

Variant TZSEScriptBaseRttiModule::GetProperty(TObject* Obj, StringView Path) {
  // A null object reads as Null instead of raising, and SetProperty ignores one in the same way.
  if (!Obj) return Null();
  PPropInfo info = ResolvePath(Obj, Path);
  return FGetters.GetProc(info)(Obj, info);
}

void TZSEScriptBaseRttiModule::SetProperty(TObject* Obj, StringView Path, const Variant& Value) {
  if (!Obj) return;
  // ResolvePath moves Obj down the path, but Change also needs the object the path started from.
  TObject* root = Obj;
  PPropInfo info = ResolvePath(Obj, Path);
  // A property without a setter is skipped silently, while an unknown one has already raised in
  // ResolvePath.
  if (!info->HasSetter()) return;
  // In the editor the value is the skin's at run time: the design keeps its own.
  TZSEScriptedValues::Change(root, Obj, info, [&] { FSetters.GetProc(info)(Obj, info, Value); });
}

// --- the module

namespace {

Variant Arg(TzsMethodHelper* C, Integer I) { return C->GetVParam(I); }
String ArgS(TzsMethodHelper* C, Integer I) { return VarToStr(C->GetVParam(I)); }
double ArgF(TzsMethodHelper* C, Integer I) { return C->GetVParam(I).AsDouble(); }
// Read as 64 bits because an opaque colour such as 0xFF000000 does not fit a signed 32-bit
// integer.
Cardinal ArgColor(TzsMethodHelper* C, Integer I) { return static_cast<Cardinal>(C->GetVParam(I).AsInt64()); }

TzsRTTIModule* CreateScriptRTTIModule(TzsScript* Script) { return new TZSEScriptRTTIModule(Script); }

}  // namespace

TZSEScriptRTTIModule::TZSEScriptRTTIModule(TzsScript* AScript) : TZSEScriptBaseRttiModule(AScript) {
  auto* listener = Create<TGlobalsListener>(this);
  // This reference keeps the listener alive until the destructor has taken it out of the table.
  FListener = IPtr<IZSEExpressionGlobalVariablesListener>(listener);
  TZSEExpressionGlobalVariables::AddListener(FListener.get());
  TzsScript* s = AScript;
  using O = TObject*;
  using H = TzsMethodHelper*;
  // Handlers fetch their arguments by position, so the order of parameters in a declaration must
  // agree with the indexes used in its handler.
  auto add = [s](const char16_t* decl, TzsCallMethodEvent fn) { s->AddMethod(decl, std::move(fn)); };
  add(u"function Max(V1, V2: Variant): Variant;", [](O, H c) {
    // Both arguments are compared as doubles, so the result is a double even for whole numbers.
    // Min does the same.
    const double a = ArgF(c, 0), b = ArgF(c, 1);
    return Variant(a > b ? a : b);
  });
  add(u"function Min(V1, V2: Variant): Variant;", [](O, H c) {
    const double a = ArgF(c, 0), b = ArgF(c, 1);
    return Variant(a < b ? a : b);
  });
  add(u"function Log10(V: Variant): Variant;", [](O, H c) { return Variant(std::log10(ArgF(c, 0))); });
  add(u"function Ord(V: Variant): Integer;", [](O, H c) -> Variant {
    const Variant v = Arg(c, 0);
    // Tested before the ordinals, so that True gives 1 whatever number the variant would convert
    // to.
    if (v.VarType() == varBoolean) return Variant(v.AsBoolean() ? 1 : 0);
    if (VarIsOrdinal(v)) return Variant(static_cast<Integer>(v.AsInt64()));
    if (VarIsStr(v)) {
      const String t = v.AsString();
      // A string gives the code of its first character, so "A" gives 65. Empty text has none and
      // gives Null, as do the remaining types.
      return t.empty() ? Null() : Variant(static_cast<Integer>(t[0]));
    }
    return Null();
  });
  add(u"function Power(Base, Exponent: Variant): Variant;",
      [](O, H c) { return Variant(std::pow(ArgF(c, 0), ArgF(c, 1))); });
  add(u"function IsFadingEnabled: Boolean;", [](O, H) { return Variant(ScriptHost()->IsFadingEnabled()); });
  add(u"function URLEscape(const S: string): string;", [](O, H c) { return Variant(ZseURLEscape(ArgS(c, 0))); });
  add(u"function ARGBToColor(const A, R, G, B: Byte): Variant;", [](O, H c) {
    // Only the low 8 bits of each part count, so 256 becomes 0 instead of spilling into the next
    // channel. The parts 128, 255, 0, 0 give 0x80FF0000.
    auto b = [c](Integer i) { return static_cast<Cardinal>(Arg(c, i).AsInt64() & 0xFF); };
    return U32((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
  });
  auto hsl = [](O, H c) {
    // One handler serves both declarations: a fourth parameter is the alpha, and without it the
    // colour is opaque. The HSV handler follows the same pattern.
    const Cardinal a = c->ParamCount() > 3 ? static_cast<Cardinal>(Arg(c, 3).AsInt64() & 0xFF) : 255u;
    return U32((a << 24) | HSLToRGB(ArgF(c, 0), ArgF(c, 1), ArgF(c, 2)));
  };
  add(u"function HSLToColor(const H, S, L: Single): Variant;", hsl);
  add(u"function HSLToColorA(const H, S, L: Single; Alpha: Byte): Variant;", hsl);
  auto hsv = [](O, H c) {
    const Cardinal a = c->ParamCount() > 3 ? static_cast<Cardinal>(Arg(c, 3).AsInt64() & 0xFF) : 255u;
    return U32((a << 24) | HSVToRGB(ArgF(c, 0), ArgF(c, 1), ArgF(c, 2)));
  };
  add(u"function HSVToColor(const H, S, V: Single): Variant;", hsv);
  add(u"function HSVToColorA(const H, S, V: Single; Alpha: Byte): Variant;", hsv);
  add(u"function StringToColor(const S: string): Variant;", [](O, H c) { return U32(ZseStringToColor(ArgS(c, 0))); });
  add(u"procedure ColorToARGB(const Color: Variant; var A, R, G, B: Byte);", [](O, H c) {
    const Cardinal col = ArgColor(c, 0);
    // Results go back through the var parameters, counted after the colour at index 0: 0x80102030
    // gives 128, 16, 32 and 48.
    c->SetVParam(1, Variant(static_cast<Integer>(AlphaOf(col))));
    c->SetVParam(2, Variant(static_cast<Integer>((col >> 16) & 0xFF)));
    c->SetVParam(3, Variant(static_cast<Integer>((col >> 8) & 0xFF)));
    c->SetVParam(4, Variant(static_cast<Integer>(col & 0xFF)));
    return Null();
  });
  auto toHsl = [](O, H c) {
    double h, s, l;
    const Cardinal col = ArgColor(c, 0);
    RGBToHSL(col, h, s, l);
    c->SetVParam(1, Variant(h));
    c->SetVParam(2, Variant(s));
    c->SetVParam(3, Variant(l));
    // Index 4 exists only in the declaration with an alpha, so the count is checked before writing
    // to it.
    if (c->ParamCount() > 4) c->SetVParam(4, Variant(static_cast<Integer>(AlphaOf(col))));
    return Null();
  };
  add(u"procedure ColorToHSL(const Color: Variant; var H, S, L: Single);", toHsl);
  add(u"procedure ColorToHSLA(const Color: Variant; var H, S, L: Single; var Alpha: Byte);", toHsl);
  auto toHsv = [](O, H c) {
    double h, s, v;
    const Cardinal col = ArgColor(c, 0);
    RGBToHSV(col, h, s, v);
    c->SetVParam(1, Variant(h));
    c->SetVParam(2, Variant(s));
    c->SetVParam(3, Variant(v));
    if (c->ParamCount() > 4) c->SetVParam(4, Variant(static_cast<Integer>(AlphaOf(col))));
    return Null();
  };
  add(u"procedure ColorToHSV(const Color: Variant; var H, S, V: Single);", toHsv);
  add(u"procedure ColorToHSVA(const Color: Variant; var H, S, V: Single; var Alpha: Byte);", toHsv);
  add(u"function ColorToString(const Color: Variant): string;",
      [](O, H c) { return Variant(ZseColorToString(ArgColor(c, 0))); });
  add(u"function FindResource(const Name: string): TComponent;", [](O, H c) -> Variant {
    TObject* r = ScriptHost()->FindResource(ArgS(c, 0));
    return r ? HandleVariant(r) : Null();
  });
  add(u"procedure BeginUpdateResources();", [](O, H) {
    ScriptHost()->BeginUpdateResources();
    return Null();
  });
  add(u"procedure EndUpdateResources();", [](O, H) {
    ScriptHost()->EndUpdateResources();
    return Null();
  });
  add(u"function ApplySkin(const SkinName: string): Boolean;",
      [](O, H c) { return Variant(ScriptHost()->ApplySkin(ArgS(c, 0))); });
  add(u"function FindObject(const Name: string): TComponent;", [this](O, H c) -> Variant {
    const String name = ArgS(c, 0);
    if (TComponent* found = FindComponent(name)) return HandleVariant(found);
    // Style names are tried only after the component search, so a component with the same name
    // wins.
    for (const char16_t* style : {u"Theme:ContextMenu", u"Theme:Hint", u"Theme:Misc"})
      if (SameText(name, style))
        if (TObject* obj = ScriptHost()->FindThemeStyle(style)) return HandleVariant(obj);
    // Not found is the number 0 here, whereas FindResource gives Null.
    return Variant(0);
  });
  add(u"function Self: TComponent;", [](O, H c) -> Variant {
    // A nested script may have no owner of its own, so the search climbs to the nearest enclosing
    // script that has one.
    for (const TzsScript* p = c->FProgram; p; p = p->GetParent())
      if (TComponent* owner = p->GetScriptOwner()) return HandleVariant(owner);
    return Null();
  });
  add(u"procedure OutputDebugString(const Message: string);", [](O, H c) {
    // The output hook is optional; without it the message is dropped.
    if (ScriptDebugOutput) ScriptDebugOutput(GetScriptName(c->FProgram) + u": " + ArgS(c, 0));
    return Null();
  });
  add(u"procedure ShowMessage(const Message: string);", [](O, H c) {
    ScriptHost()->ShowMessage(ArgS(c, 0));
    return Null();
  });
  add(u"function ExecuteColorPicker(const ColorResource: TComponent): Boolean;", [](O, H c) {
    TObject* r = TzsObjectHandles::ObjectOf(Arg(c, 0));
    // An argument that yields no object gives False without asking the host.
    return Variant(r ? ScriptHost()->ExecuteColorPicker(r) : false);
  });
  add(u"function ExecuteFontPicker(const FontResource: TComponent): Boolean;", [](O, H c) {
    TObject* r = TzsObjectHandles::ObjectOf(Arg(c, 0));
    return Variant(r ? ScriptHost()->ExecuteFontPicker(r) : false);
  });
  add(u"function ConfigGet(Key: string; DefaultValue: Variant): Variant;", [](O, H c) {
    Variant v = ScriptHost()->ConfigGet(ArgS(c, 0));
    // A stored Null or Empty counts as missing and gives way to the caller's default.
    return v.IsNull() || v.IsEmpty() ? Arg(c, 1) : v;
  });
  add(u"procedure ConfigSet(Key: string; Value: Variant);", [](O, H c) {
    ScriptHost()->ConfigSet(ArgS(c, 0), Arg(c, 1));
    return Null();
  });
  struct TKind {
    const char16_t* Name;
    TzsVarType Kind;
    Variant Default;
  };
  // Three result types with three parameter lists each give nine functions, such as
  // BindingsGetDataAsText2. The three versions of one type share a handler, which copies its kind
  // and default because k does not outlive the loop.
  for (const TKind& k : {TKind{u"Boolean", zvtBool, Variant(false)}, TKind{u"Integer", zvtInt, Variant(0)},
                         TKind{u"Text", zvtString, Variant(String())}}) {
    const TzsVarType kind = k.Kind;
    const Variant def = k.Default;
    auto handler = [this, kind, def](O, H c) -> Variant {
      TComponent* source = FindComponent(ArgS(c, 0));
      const String expression = c->ParamCount() > 2 ? ArgS(c, 2) : String();
      const String format = c->ParamCount() > 3 ? ArgS(c, 3) : String();
      // Each call builds its own bindings object with a single link to the pin "Result", then
      // reads that pin as the wanted type.
      TObjectHolder<TZSEBindings> bindings(Create<TZSEBindings>(nullptr));
      TZSEBindingLink* link = bindings->AddLink(source, ArgS(c, 1), u"Result");
      // The parameter count tells which declaration was called. Expression and format are set only
      // when given, so the link otherwise keeps its initial settings.
      if (c->ParamCount() > 2) link->SetExpression(expression);
      if (c->ParamCount() > 3) link->SetTextFormat(format);
      switch (kind) {
        case zvtBool:
          return Variant(bindings->GetDataAsBooleanDef(u"Result", false));
        case zvtInt:
          return Variant(bindings->GetDataAsIntegerDef(u"Result", 0));
        default: {
          String text;
          // A failed read gives the captured empty string, so the text functions return text in
          // either case, not Null.
          if (!bindings->GetDataAsText(u"Result", text)) return def;
          return Variant(text);
        }
      }
    };
    const String base = String(u"function BindingsGetDataAs") + k.Name;
    s->AddMethod(base + u"(Source, Pin: string): Variant;", handler);
    s->AddMethod(base + u"2(Source, Pin, Expression: string): Variant;", handler);
    s->AddMethod(base + u"3(Source, Pin, Expression, TextFormat: string): Variant;", handler);
  }

  // Any object reference typed as a component.
  s->AddClass(TObject::StaticClass(), String());
  TzsClassVariable* component = s->AddClass(TComponent::StaticClass(), u"TObject");
  // When AddClass returns nothing, the members below are added to the class the script already
  // has.
  if (!component) component = s->FindClass(u"TComponent");
  component->AddMethod(u"procedure BeginUpdate", [](O obj, H) {
    // An object without an update lock is ignored, so a script may call this on a component of any
    // class. EndUpdate does the same.
    if (auto* lock = dynamic_cast<IZCLUpdateLock*>(obj)) lock->BeginUpdate();
    return Null();
  });
  component->AddMethod(u"procedure EndUpdate", [](O obj, H) {
    if (auto* lock = dynamic_cast<IZCLUpdateLock*>(obj)) lock->EndUpdate();
    return Null();
  });
  component->AddMethod(u"procedure Execute", [](O obj, H) -> Variant {
    // Tried in order: an action returns the result of its Execute, an event handler runs with two
    // null arguments, and anything else, a null object included, is left to the host.
    if (auto* action = dynamic_cast<TBasicAction*>(obj)) return Variant(action->Execute());
    if (auto* handler = dynamic_cast<TZSEEventHandler*>(obj)) {
      handler->Execute(nullptr, nullptr);
      return Null();
    }
    ScriptHost()->ExecuteEventHandler(obj);
    return Null();
  });
  component->AddMethod(u"procedure CopyToClipboard", [](O obj, H) {
    ScriptHost()->CopyToClipboard(obj);
    return Null();
  });
  component->AddMethod(u"function Dock(const DockSiteName: string = ''): Boolean", [](O obj, H c) {
    // A docking failure reaches the script as False, not as an exception, and a null object gives
    // False without asking the host. Undock follows the same rule.
    try {
      return Variant(obj && ScriptHost()->Dock(obj, ArgS(c, 0)));
    } catch (const Exception&) {
      return Variant(false);
    }
  });
  component->AddMethod(u"function Undock: Boolean;", [](O obj, H) {
    try {
      return Variant(obj && ScriptHost()->Undock(obj));
    } catch (const Exception&) {
      return Variant(false);
    }
  });
  component->AddMethod(u"function Get(const PropName: string): Variant;",
                       [this](O obj, H c) { return GetProperty(obj, ArgS(c, 0)); });
  component->AddMethod(u"procedure Set(const PropName: string; const Value: Variant);", [this](O obj, H c) {
    SetProperty(obj, ArgS(c, 0), Arg(c, 1));
    return Null();
  });
  // Has to come after TComponent is registered, because the bindings class names it as its parent.
  RegisterBindingsClass();
  component->AddProperty(
      u"Parent", u"TComponent",
      [](O obj, TzsCustomHelper*) -> Variant {
        TObject* p = nullptr;
        // A visual item is asked for its own parent; for other objects the host decides. A null
        // object reads as Null.
        if (auto* item = dynamic_cast<TZSECustomVisualItem*>(obj))
          p = item->GetParent();
        else if (obj)
          p = ScriptHost()->GetVisualParent(obj);
        return p ? HandleVariant(p) : Null();
      },
      [](O obj, const Variant& value, TzsCustomHelper*) {
        // Unlike reading, writing goes through the host for visual items too.
        if (obj) ScriptHost()->SetVisualParent(obj, TzsObjectHandles::ObjectOf(value));
      });
}

void TZSEScriptRTTIModule::RegisterBindingsClass() {
  using O = TObject*;
  using H = TzsMethodHelper*;
  TzsScript* s = FScript;
  TzsClassVariable* cls = s->AddClass(TZSEBindings::StaticClass(), u"TComponent");
  if (!cls) cls = s->FindClass(u"TZSEBindings");
  // Script-made bindings have no owner element.
  cls->FFactory = [] { return static_cast<TObject*>(new TZSEBindings(nullptr)); };
  // Run by the methods below before they use the object: a null object and one of another class
  // each raise their own error, so a method body can rely on a valid pointer.
  auto self = [](O obj) -> TZSEBindings* {
    if (!obj) throw EZScriptObjectError(u"Invalid object reference");
    auto* b = dynamic_cast<TZSEBindings*>(obj);
    if (!b) throw EInvalidCast(u"Invalid class typecast: %s is not TZSEBindings", {obj->ClassName()});
    return b;
  };
  // The object arrives already built, so the constructor only has to return its handle.
  cls->AddConstructor(u"constructor Create;", [](O obj, H) { return HandleVariant(obj); });
  cls->AddMethod(u"procedure Free", [self](O obj, H) {
    TZSEBindings* b = self(obj);
    // Its links die with it: no script handle may outlive them.
    for (Integer i = 0, n = b->GetCount(); i < n; ++i) TzsObjectHandles::Release(b->GetLink(i));
    // The handle is withdrawn while the object still exists; the delete has to come last.
    TzsObjectHandles::Release(b);
    delete b;
    return Null();
  });
  cls->AddMethod(u"procedure ExecuteAction(const PinName: string)", [self](O obj, H c) {
    self(obj)->ExecuteAction(ArgS(c, 0));
    return Null();
  });
  cls->AddMethod(u"function LinkAdd(const PinName: string): TComponent", [self](O obj, H c) {
    TZSEBindings* b = self(obj);
    const String pin = ArgS(c, 0);
    TZSEBindingLink* link = nullptr;
    // A pin that already has a link gets that link back, so repeated calls with one name do not
    // pile up links. A new link receives its pin at once, which is what later searches go by.
    if (!b->FindLink(pin, link) || !link) {
      link = b->NewLink();
      link->SetTargetPin(pin);
    }
    return HandleVariant(link);
  });
  cls->AddMethod(u"function LinkFind(const PinName: string): TComponent", [self](O obj, H c) -> Variant {
    TZSEBindingLink* link = nullptr;
    return self(obj)->FindLink(ArgS(c, 0), link) && link ? HandleVariant(link) : Null();
  });
  cls->AddMethod(u"procedure LinkDelete(const PinName: string)", [self](O obj, H c) {
    TZSEBindings* b = self(obj);
    TZSEBindingLink* link = nullptr;
    if (b->FindLink(ArgS(c, 0), link) && link) {
      // Has to precede RemoveLink, after which the pointer may no longer be valid.
      TzsObjectHandles::Release(link);
      b->RemoveLink(link);
    }
    return Null();
  });
  cls->AddMethod(u"function GetDataAsBoolean(const PinName: string): Variant;", [self](O obj, H c) -> Variant {
    bool v = false;
    // Null tells the script that there was no data, as distinct from a real False. The
    // BindingsGetDataAsBoolean functions give False in both cases.
    return self(obj)->GetDataAsBoolean(ArgS(c, 0), v) ? Variant(v) : Null();
  });
  cls->AddMethod(u"function GetDataAsInteger(const PinName: string): Variant;", [self](O obj, H c) -> Variant {
    Integer v = 0;
    return self(obj)->GetDataAsInteger(ArgS(c, 0), v) ? Variant(v) : Null();
  });
  cls->AddMethod(u"function GetDataAsText(const PinName: string): Variant;", [self](O obj, H c) -> Variant {
    String v;
    return self(obj)->GetDataAsText(ArgS(c, 0), v) ? Variant(v) : Null();
  });
}

TZSEScriptRTTIModule::~TZSEScriptRTTIModule() {
  // The listener points at this module, so it must leave the table before the module's members are
  // destroyed.
  TZSEExpressionGlobalVariables::RemoveListener(FListener.get());
}

void TZSEScriptRTTIModule::GlobalVariableDefined(const String& Name) {
  // A name the script already knows keeps its meaning; a global variable does not replace it.
  if (!FScript->Find(Name)) {
    TObject* saved = FScript->GetAddedBy();
    // Marks the new variable as coming from this module, then restores the earlier mark so that
    // later additions are not labelled the same way.
    FScript->SetAddedBy(ZsAddedByRTTI);
    FScript->Add(Name, new TZSEGlobalVariable(Name));
    FScript->SetAddedBy(saved);
  }
}

// Registers a factory, not a module, since each module is bound to one script.
void RegisterScriptHostModule() { RegisterRTTIModule(&CreateScriptRTTIModule); }
