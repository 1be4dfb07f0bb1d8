/*
 * Gives scripts their basic vocabulary: type names, constants and the Pascal-style routines for
 * conversion, formatting, dates, strings and numbers. The module's constructor registers all of it
 * with the script it is given. A routine is a pair of a declaration text and a lambda; the lambda
 * reads its arguments by position from the method helper, calls the matching runtime function and
 * returns a Variant. Changes to "var" parameters go back through SetVParam, and procedures return
 * Null. The random generator is shared by all scripts, while types, constants and methods are
 * added to one script at a time.
 */
#include "zse/script/ZSE.Script.BuiltIns.h"

#include <cmath>
#include <random>
#include <vector>

#include "rtl/RTL.DateTime.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Format.List.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"

TzsRTTIModule* CreateBuiltInFunctions(TzsScript* Script) { return new TzsBuiltInFunctions(Script); }

namespace {

using TArgs = TzsMethodHelper;

// Arguments are counted from 0 in the order of the declaration. The typed forms below convert
// whatever Variant the script passed.
Variant Arg(TArgs* C, Integer I) { return C->GetVParam(I); }
String ArgS(TArgs* C, Integer I) { return VarToStr(C->GetVParam(I)); }
double ArgF(TArgs* C, Integer I) { return C->GetVParam(I).AsDouble(); }
Integer ArgI(TArgs* C, Integer I) { return C->GetVParam(I).AsInteger(); }
// The cast hands Variant a long long whatever type Int64 is an alias of, which keeps the choice of
// constructor the same.
Variant I64(Int64 V) { return Variant(static_cast<long long>(V)); }

std::mt19937_64& Rng() {
  // The fixed seed makes Random give the same sequence in every run of the program until a script
  // calls Randomize. The generator lives on between scripts.
  static std::mt19937_64 rng(5489u);
  return rng;
}

// The edit-mask language: mask characters take the next character of the value, other
// characters are literals ("\" quotes the next one); ";" starts the mask's option fields.
String MaskText(StringView Mask, StringView Value) {
  String mask(Mask);
  // The mask "00/00;1;_" splits into the pattern "00/00", the literal flag "1" and the blank "_".
  // The value "12" then gives "12/__" and "1234" gives "12/34".
  const size_t semi = mask.find(u';');
  bool keepLiterals = true;
  Char blank = u' ';
  if (semi != String::npos) {
    const String rest = mask.substr(semi + 1);
    mask.resize(semi);
    // Just "0" as the first character turns the flag off; it means that the value does not contain
    // the mask's literals. With "00/00" and the value "12/34", flag 1 steps over the slash and
    // gives "12/34", while flag 0 takes it as data and gives "12//3".
    if (!rest.empty()) keepLiterals = rest[0] != u'0';
    const size_t semi2 = rest.find(u';');
    // An empty or absent third field leaves the blank a space.
    if (semi2 != String::npos && semi2 + 1 < rest.size()) blank = rest[semi2 + 1];
  }
  String out;
  size_t v = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    const Char m = mask[i];
    // These characters put nothing into the result and take nothing from the value; the case of
    // letters stays as it is.
    if (m == u'!' || m == u'>' || m == u'<') continue;
    // The quoted character is copied even if it is a mask character, so "\0" gives a plain 0. A
    // backslash at the very end quotes nothing and is handled below as a literal.
    if (m == u'\\' && i + 1 < mask.size()) {
      out += mask[++i];
      if (keepLiterals && v < Value.size() && Value[v] == mask[i]) ++v;
      continue;
    }
    // The character is not checked against its kind of place: "0" takes a letter as well. A value
    // that runs out is filled up with blanks, and characters left over after the mask ends are
    // dropped.
    if (String(u"09#LlAaCc").find(m) != String::npos) {
      out += v < Value.size() ? Value[v++] : blank;
    } else {
      out += m;
      if (keepLiterals && v < Value.size() && Value[v] == m) ++v;
    }
  }
  return out;
}

}  // namespace

// Accepts the argument list as a Variant array, or a single value that stands for a list of one; a
// clear Variant means no arguments. Arrays are read from index 0, and an upper bound of -1 gives
// an empty list.
String ZsFormatArray(StringView Fmt, const Variant& Args) {
  // Variants carry every kind Format needs; only the element kinds below are passed on.
  std::vector<Variant> values;
  if (Args.IsArray()) {
    const Integer high = VarArrayHighBound(Args, 1);
    for (Integer i = 0; i <= high; ++i) {
      const Variant& e = Args.GetElement(i);
      switch (e.VarType()) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varSingle:
        case varDouble:
        case varCurrency:
        case varDate:
        case varOleStr:
        case varString:
        case varUString:
        case varBoolean:
        case varVariant:
        case varInt64:
          values.push_back(e);
          break;
        default:
          // A value of another kind becomes 0 instead of being left out, so the arguments after it
          // keep their positions: 5, Null, "x" is passed on as 5, 0, "x".
          values.push_back(Variant(0));
      }
    }
  } else if (!VarIsClear(Args)) {
    values.push_back(Args);
  }
  const std::vector<TVarRec> r(values.begin(), values.end());
  return FormatList(Fmt, r);
}

TzsBuiltInFunctions::TzsBuiltInFunctions(TzsScript* AScript) : TzsRTTIModule(AScript) {
  TzsScript* s = AScript;
  // The constants and method declarations below refer to these types by name, so the types are
  // added first. Names in one list share a kind: to the script engine, Byte and Cardinal are both
  // zvtInt.
  for (const char16_t* n : {u"Byte", u"Word", u"Integer", u"Longint", u"Cardinal", u"TColor"}) s->AddType(n, zvtInt);
  for (const char16_t* n : {u"Int64", u"TAlphaColor"}) s->AddType(n, zvtInt64);
  s->AddType(u"Boolean", zvtBool);
  // Dates and times are floating-point numbers here, which is why the date routines below read
  // their arguments with ArgF and wrap them in TDateTime.
  for (const char16_t* n : {u"Real", u"Single", u"Double", u"Extended", u"Currency", u"TDate", u"TTime", u"TDateTime"})
    s->AddType(n, zvtFloat);
  s->AddType(u"Char", zvtChar);
  s->AddType(u"string", zvtString);
  s->AddType(u"Variant", zvtVariant);
  s->AddType(u"Pointer", zvtVariant);
  s->AddType(u"array", zvtArray);
  s->AddType(u"constructor", zvtConstructor);

  s->AddConst(u"True", u"Boolean", Variant(true));
  s->AddConst(u"False", u"Boolean", Variant(false));
  // nil is the number 0 and not a pointer, and it differs from Null, which is the Null variant.
  s->AddConst(u"nil", u"Variant", Variant(static_cast<unsigned char>(0)));
  s->AddConst(u"Null", u"Variant", Null());
  s->Add(u"__StringHelper", new TzsStringHelper);
  s->Add(u"__ArrayHelper", new TzsArrayHelper(u"__ArrayHelper", -1, zvtVariant, String()));
  s->AddVariable(u"ExceptionClassName", u"string", Variant(String()));
  s->AddVariable(u"ExceptionMessage", u"string", Variant(String()));

  // The declaration text and the lambda must agree: the text fixes the names, order and default
  // values of the parameters, while the lambda relies on their positions. Adding or moving a
  // parameter means changing the indexes too.
  auto add = [s](const char16_t* decl, TzsCallMethodEvent fn) { s->AddMethod(decl, std::move(fn)); };
  using O = TObject*;
  // Conversions.
  add(u"function IntToStr(i: Integer): string",
      [](O, TArgs* c) { return Variant(IntToStr(static_cast<long long>(Arg(c, 0).AsInt64()))); });
  add(u"function FloatToStr(e: Extended): string", [](O, TArgs* c) { return Variant(FloatToStr(ArgF(c, 0))); });
  add(u"function DateToStr(e: Extended): string",
      [](O, TArgs* c) { return Variant(DateToStr(TDateTime(ArgF(c, 0)))); });
  add(u"function TimeToStr(e: Extended): string",
      [](O, TArgs* c) { return Variant(TimeToStr(TDateTime(ArgF(c, 0)))); });
  add(u"function DateTimeToStr(e: Extended): string",
      [](O, TArgs* c) { return Variant(DateTimeToStr(TDateTime(ArgF(c, 0)))); });
  // True is "-1" and False is "0". StrToBool reads both back correctly, since it takes a number
  // other than 0 as True.
  add(u"function BoolToStr(B: Boolean): string;",
      [](O, TArgs* c) { return Variant(String(Arg(c, 0).AsBoolean() ? u"-1" : u"0")); });
  add(u"function VarToStr(v: Variant): string", [](O, TArgs* c) { return Variant(VarToStr(Arg(c, 0))); });
  add(u"function StrToInt(s: string): Integer", [](O, TArgs* c) { return Variant(StrToInt(ArgS(c, 0))); });
  add(u"function StrToInt64(s: string): Int64", [](O, TArgs* c) { return I64(StrToInt64(ArgS(c, 0))); });
  add(u"function StrToFloat(s: string): Extended", [](O, TArgs* c) { return Variant(StrToFloat(ArgS(c, 0))); });
  add(u"function StrToDate(s: string): Extended", [](O, TArgs* c) { return Variant(StrToDate(ArgS(c, 0))); });
  add(u"function StrToTime(s: string): Extended", [](O, TArgs* c) { return Variant(StrToTime(ArgS(c, 0))); });
  add(u"function StrToDateTime(s: string): Extended", [](O, TArgs* c) { return Variant(StrToDateTime(ArgS(c, 0))); });
  // Accepts True and False in any case and with spaces around them, then any number, so "0.5" is
  // True. Other text, the empty text included, raises EConvertError if it does not parse as a
  // number.
  add(u"function StrToBool(const S: string): Boolean;", [](O, TArgs* c) {
    const String t = Trim(ArgS(c, 0));
    if (SameText(t, u"True")) return Variant(true);
    if (SameText(t, u"False")) return Variant(false);
    Extended f;
    if (TryStrToFloat(t, f)) return Variant(f != 0);
    throw EConvertError(u"'%s' is not a valid boolean value", {t});
  });
  // Formatting.
  add(u"function Format(Fmt: string; Args: array): string",
      [](O, TArgs* c) { return Variant(ZsFormatArray(ArgS(c, 0), Arg(c, 1))); });
  add(u"function FormatFloat(Fmt: string; Value: Extended): string",
      [](O, TArgs* c) { return Variant(FormatFloat(ArgS(c, 0), ArgF(c, 1))); });
  add(u"function FormatDateTime(Fmt: string; DateTime: TDateTime): string",
      [](O, TArgs* c) { return Variant(FormatDateTime(ArgS(c, 0), TDateTime(ArgF(c, 1)))); });
  add(u"function FormatMaskText(EditMask: string; Value: string): string",
      [](O, TArgs* c) { return Variant(MaskText(ArgS(c, 0), ArgS(c, 1))); });
  // Date and time.
  add(u"function EncodeDate(Year, Month, Day: Word): TDateTime", [](O, TArgs* c) {
    // The casts keep the low 16 bits, so EncodeDate receives 65537 as 1.
    return Variant(
        EncodeDate(static_cast<Word>(ArgI(c, 0)), static_cast<Word>(ArgI(c, 1)), static_cast<Word>(ArgI(c, 2))));
  });
  // The date is parameter 0, so year, month and day are written back to 1, 2 and 3. They are
  // widened to Integer, the same kind that the script's Word type has.
  add(u"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", [](O, TArgs* c) {
    Word y, m, d;
    DecodeDate(TDateTime(ArgF(c, 0)), y, m, d);
    c->SetVParam(1, Variant(static_cast<Integer>(y)));
    c->SetVParam(2, Variant(static_cast<Integer>(m)));
    c->SetVParam(3, Variant(static_cast<Integer>(d)));
    return Null();
  });
  add(u"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", [](O, TArgs* c) {
    return Variant(EncodeTime(static_cast<Word>(ArgI(c, 0)), static_cast<Word>(ArgI(c, 1)),
                              static_cast<Word>(ArgI(c, 2)), static_cast<Word>(ArgI(c, 3))));
  });
  add(u"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", [](O, TArgs* c) {
    Word h, m, sec, ms;
    DecodeTime(TDateTime(ArgF(c, 0)), h, m, sec, ms);
    c->SetVParam(1, Variant(static_cast<Integer>(h)));
    c->SetVParam(2, Variant(static_cast<Integer>(m)));
    c->SetVParam(3, Variant(static_cast<Integer>(sec)));
    c->SetVParam(4, Variant(static_cast<Integer>(ms)));
    return Null();
  });
  add(u"function Date: TDateTime", [](O, TArgs*) { return Variant(Date()); });
  add(u"function Time: TDateTime", [](O, TArgs*) { return Variant(Time()); });
  add(u"function Now: TDateTime", [](O, TArgs*) { return Variant(Now()); });
  add(u"function DayOfWeek(aDate: TDateTime): Integer",
      [](O, TArgs* c) { return Variant(DayOfWeek(TDateTime(ArgF(c, 0)))); });
  add(u"function IsLeapYear(Year: Word): Boolean",
      [](O, TArgs* c) { return Variant(IsLeapYear(static_cast<Word>(ArgI(c, 0)))); });
  add(u"function DaysInMonth(nYear, nMonth: Integer): Integer",
      [](O, TArgs* c) { return Variant(::DaysInMonth(ArgI(c, 0), ArgI(c, 1))); });
  // Strings.
  add(u"function Length(s: Variant): Integer", [](O, TArgs* c) {
    // For an array this is the number of elements: bounds 0 to 4 give 5, and 0 to -1 gives 0. Any
    // other value is measured as text, so the number 123 has the length 3.
    const Variant v = Arg(c, 0);
    if (v.IsArray()) return Variant(VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1);
    return Variant(static_cast<Integer>(VarToStr(v).size()));
  });
  add(u"function Copy(s: string; from, count: Integer): string",
      [](O, TArgs* c) { return Variant(Copy(ArgS(c, 0), ArgI(c, 1), ArgI(c, 2))); });
  add(u"function Pos(substr, s: string): Integer", [](O, TArgs* c) { return Variant(Pos(ArgS(c, 0), ArgS(c, 1))); });
  // Works on a copy of the text; the script's variable changes only through SetVParam.
  add(u"procedure Delete(var s: string; from, count: Integer)", [](O, TArgs* c) {
    String t = ArgS(c, 0);
    Delete(t, ArgI(c, 1), ArgI(c, 2));
    c->SetVParam(0, Variant(t));
    return Null();
  });
  // The text that changes is the second parameter, so the result goes back to index 1.
  add(u"procedure Insert(s: string; var s2: string; pos: Integer)", [](O, TArgs* c) {
    String t = ArgS(c, 1);
    Insert(ArgS(c, 0), t, ArgI(c, 2));
    c->SetVParam(1, Variant(t));
    return Null();
  });
  add(u"function Uppercase(s: string): string", [](O, TArgs* c) { return Variant(AnsiUpperCase(ArgS(c, 0))); });
  add(u"function Lowercase(s: string): string", [](O, TArgs* c) { return Variant(AnsiLowerCase(ArgS(c, 0))); });
  add(u"function Trim(s: string): string", [](O, TArgs* c) { return Variant(Trim(ArgS(c, 0))); });
  add(u"function CompareText(s, s1: string): Integer",
      [](O, TArgs* c) { return Variant(AnsiCompareText(ArgS(c, 0), ArgS(c, 1))); });
  // The result is a text of one UTF-16 unit. Higher bits are cut off: 65601 is 65536 + 65 and
  // gives "A".
  add(u"function Chr(i: Integer): Char",
      [](O, TArgs* c) { return Variant(String(1, static_cast<Char>(Arg(c, 0).AsInt64() & 0xFFFF))); });
  // Looks at the first character and ignores the rest. An empty text has none, so it raises an
  // error instead of returning a number.
  add(u"function Ord(ch: Char): Integer", [](O, TArgs* c) {
    const String t = ArgS(c, 0);
    if (t.empty()) throw EConvertError(u"Ord of an empty text");
    return Variant(static_cast<Integer>(t[0]));
  });
  add(u"procedure SetLength(var S: Variant; L: Integer)", [](O, TArgs* c) {
    Variant v = Arg(c, 0);
    // A negative length counts as 0. A text is cut or filled up with spaces, while an array gets
    // the new upper bound len - 1: length 3 means indexes 0 to 2, and length 0 means the bound -1.
    const Integer len = std::max(0, ArgI(c, 1));
    if (VarIsStr(v)) {
      String t = v.AsString();
      t.resize(static_cast<size_t>(len), u' ');
      c->SetVParam(0, Variant(t));
    } else {
      VarArrayRedim(v, len - 1);
      c->SetVParam(0, v);
    }
    return Null();
  });
  // Numbers.
  add(u"function Round(e: Extended): Integer", [](O, TArgs* c) { return I64(Round(ArgF(c, 0))); });
  // Declared as Integer, but the result is passed on with 64 bits, so 3000000000.5 gives
  // 3000000000 and is not cut to 32 bits here.
  add(u"function Trunc(e: Extended): Integer", [](O, TArgs* c) { return I64(Trunc(ArgF(c, 0))); });
  add(u"function Int(e: Extended): Integer", [](O, TArgs* c) { return Variant(Int(ArgF(c, 0))); });
  add(u"function Frac(X: Extended): Extended", [](O, TArgs* c) { return Variant(Frac(ArgF(c, 0))); });
  add(u"function Sqr(e: Extended): Extended", [](O, TArgs* c) {
    const double e = ArgF(c, 0);
    return Variant(e * e);
  });
  add(u"function Sqrt(e: Extended): Extended", [](O, TArgs* c) { return Variant(std::sqrt(ArgF(c, 0))); });
  add(u"function Abs(e: Extended): Extended", [](O, TArgs* c) { return Variant(std::fabs(ArgF(c, 0))); });
  add(u"function Sin(e: Extended): Extended", [](O, TArgs* c) { return Variant(std::sin(ArgF(c, 0))); });
  add(u"function Cos(e: Extended): Extended", [](O, TArgs* c) { return Variant(std::cos(ArgF(c, 0))); });
  add(u"function ArcTan(X: Extended): Extended", [](O, TArgs* c) { return Variant(std::atan(ArgF(c, 0))); });
  // At Pi / 2 the rounded cosine is tiny but not 0, so the result is a very large number and not
  // an error.
  add(u"function Tan(X: Extended): Extended", [](O, TArgs* c) {
    const double x = ArgF(c, 0);
    return Variant(std::sin(x) / std::cos(x));
  });
  add(u"function Exp(X: Extended): Extended", [](O, TArgs* c) { return Variant(std::exp(ArgF(c, 0))); });
  // The C++ function raises no exception outside its domain: 0 gives minus infinity and a negative
  // number gives NaN, which the script receives as the value.
  add(u"function Ln(X: Extended): Extended", [](O, TArgs* c) { return Variant(std::log(ArgF(c, 0))); });
  add(u"function Pi: Extended", [](O, TArgs*) { return Variant(3.141592653589793); });
  // Relies on the declared default to fill parameter 1 when the script leaves it out, so Inc(i)
  // turns 5 into 6. The sum is Variant arithmetic, and nothing here narrows it to Integer.
  add(u"procedure Inc(var i: Integer; incr: Integer = 1)", [](O, TArgs* c) {
    c->SetVParam(0, Arg(c, 0) + Arg(c, 1));
    return Null();
  });
  add(u"procedure Dec(var i: Integer; decr: Integer = 1)", [](O, TArgs* c) {
    c->SetVParam(0, Arg(c, 0) - Arg(c, 1));
    return Null();
  });
  // Reseeds the shared generator, so it also changes what other scripts get from Random
  // afterwards.
  add(u"procedure Randomize", [](O, TArgs*) {
    Rng().seed(static_cast<UInt64>(std::random_device{}()));
    return Null();
  });
  // Numbers run from 0 up to but not including 1, so Trunc(Random * 6) gives 0 to 5.
  add(u"function Random: Extended",
      [](O, TArgs*) { return Variant(std::uniform_real_distribution<double>(0.0, 1.0)(Rng())); });
  // Checks and helpers.
  add(u"function ValidInt(cInt: string): Boolean", [](O, TArgs* c) { return Variant(ValidInt(ArgS(c, 0))); });
  add(u"function ValidFloat(cFlt: string): Boolean", [](O, TArgs* c) { return Variant(ValidFloat(ArgS(c, 0))); });
  add(u"function ValidDate(cDate: string): Boolean", [](O, TArgs* c) {
    // A date value is turned into text with DateToStr, which leaves out the time of day, before it
    // is checked; other values are checked in their ordinary text form.
    const Variant v = Arg(c, 0);
    return Variant(ValidDate(v.VarType() == varDate ? DateToStr(v.AsDate()) : VarToStr(v)));
  });
  add(u"function ExtractFilePath(const FileName: string): string;", [](O, TArgs* c) {
    const String f = ArgS(c, 0);
    // Only "/" ends a folder here: "\" and ":" are characters of a name.
    const size_t at = f.rfind(u'/');
    // The closing slash stays: "/a/b.txt" gives "/a/", and a bare "b.txt" gives an empty text.
    return Variant(at == String::npos ? String() : f.substr(0, at + 1));
  });
  // Returns the raw type code, to be compared with the var... constants registered at the end of
  // this constructor.
  add(u"function VarType(V: Variant): Integer",
      [](O, TArgs* c) { return Variant(static_cast<Integer>(Arg(c, 0).VarType())); });
  // Replaces every match and ignores case: replacing "a" with "x" in "aAb" gives "xxb". The script
  // has no way to pass other flags.
  add(u"function StringReplace(const Str, OldPattern, NewPattern: string): string;", [](O, TArgs* c) {
    return Variant(StringReplace(ArgS(c, 0), ArgS(c, 1), ArgS(c, 2), TReplaceFlags{rfReplaceAll, rfIgnoreCase}));
  });

  // Codes up to varAny name a type, while varArray and varByRef are flag bits added to one. An
  // array of Variants has the code 8192 + 12 = 8204, and 8204 and varTypeMask gives 12 again.
  static const std::pair<const char16_t*, Integer> codes[] = {
      {u"varEmpty", 0},    {u"varNull", 1},     {u"varSmallint", 2},    {u"varInteger", 3},  {u"varSingle", 4},
      {u"varDouble", 5},   {u"varCurrency", 6}, {u"varDate", 7},        {u"varOleStr", 8},   {u"varDispatch", 9},
      {u"varError", 10},   {u"varBoolean", 11}, {u"varVariant", 12},    {u"varUnknown", 13}, {u"varShortInt", 16},
      {u"varByte", 17},    {u"varWord", 18},    {u"varLongWord", 19},   {u"varInt64", 20},   {u"varStrArg", 72},
      {u"varString", 256}, {u"varAny", 257},    {u"varTypeMask", 4095}, {u"varArray", 8192}, {u"varByRef", 16384},
  };
  for (const auto& [name, value] : codes) s->AddConst(name, u"Integer", Variant(value));
}
