/*
 * Implements a value that carries its type with it at run time: a number, Boolean, currency
 * amount, date, text, Null, Empty or a one-dimensional array. The code in FType tells which field
 * holds the value, and the conversions switch on it to read that field as another type. Arithmetic
 * reduces both operands to TOperand, lets the stronger kind decide the result type and wraps the
 * outcome in a new Variant; comparison picks a common type in a similar way. Null and arrays are
 * dealt with before operands are converted, because the conversions refuse them. Failures leave
 * through a few noreturn helpers, so a switch branch may end in one of them without a return.
 */
#include "rtl/RTL.Variant.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"

// The payload of an array variant. Low is the index of Items[0], so with bounds 5 to 7 there are
// three items and index 6 is Items[1]. With ElementType varVariant the elements may differ in
// type.
struct Variant::TArray {
  Integer Low = 0;
  TVarType ElementType = varVariant;
  std::vector<Variant> Items;
};

// Stands below the definition of TArray because delete needs the complete type to destroy Items.
void Variant::TArrayDeleter::operator()(TArray* Array) const { delete Array; }

namespace {

bool IsStrType(TVarType T) { return T == varUString || T == varString || T == varOleStr; }

// varBoolean is left out on purpose of the callers' logic: a Boolean reads as 0 or -1, so those
// that accept it test for it separately.
bool IsIntType(TVarType T) {
  switch (T) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64:
      return true;
    default:
      return false;
  }
}

// Kinds whose arithmetic starts as Integer.
bool IsSmallType(TVarType T) { return T == varEmpty || VarTypeIsSmallInteger(T); }

// The element types VarArrayCreate accepts besides varVariant. Empty, Null and array codes are not
// among them.
bool IsScalarType(TVarType T) {
  return IsIntType(T) || IsStrType(T) || T == varSingle || T == varDouble || T == varCurrency || T == varDate ||
         T == varBoolean;
}

// Raised when the kind or the text has no conversion at all, while RangeError means that the value
// converts but does not fit. Callers catch the two separately to raise them again with their own
// target type, so they must stay distinct.
[[noreturn]] void CastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError(u"Could not convert variant of type (%s) into type (%s)",
                              {VarTypeAsText(From), VarTypeAsText(To)});
}

[[noreturn]] void RangeError(TVarType From, TVarType To) {
  throw EVariantOverflowError(u"Range check error while converting variant of type (%s) into type (%s)",
                              {VarTypeAsText(From), VarTypeAsText(To)});
}

[[noreturn]] void InvalidOp() { throw EVariantInvalidOpError(u"Invalid variant operation"); }
[[noreturn]] void Overflow() { throw EVariantOverflowError(u"Variant overflow"); }
[[noreturn]] void BadIndex() { throw EVariantBadIndexError(u"Variant or safe array index out of bounds"); }
[[noreturn]] void NotAnArray() { throw EVariantNotAnArrayError(u"Variant is not an array"); }

// Text as a number, when the whole text is one.
bool TextToInt64(const String& S, Int64& Value) { return TryStrToInt64(S, Value); }

// Text refused by the float parser, which follows FormatSettings, is tried once more as an
// integer. Value is left alone when both fail.
bool TextToDouble(const String& S, double& Value) {
  Extended e;
  if (TryStrToFloat(S, e, FormatSettings)) {
    Value = e;
    return true;
  }
  Int64 i;
  if (TryStrToInt64(S, i)) {
    Value = static_cast<double>(i);
    return true;
  }
  return false;
}

// "True" / "False" in any case.
bool TextToBooleanWord(const String& S, bool& Value) {
  // The result says whether a word was recognized, and Value says which. The comma makes the
  // function return true even when the value stored is false.
  if (SameText(S, u"True")) return Value = true, true;
  if (SameText(S, u"False")) return Value = false, true;
  return false;
}

// Nearest integer, halves to even; false when not finite or beyond Int64.
bool RoundToInt64(double D, Int64& Value) {
  // The limit is 2^63, which a double holds exactly, unlike INT64_MAX. The lower bound itself is
  // allowed because -2^63 fits in Int64. The check must come before the cast, which is undefined
  // for values out of range.
  if (!std::isfinite(D) || D >= 9223372036854775808.0 || D < -9223372036854775808.0) return false;
  // Independent of the floating-point rounding mode.
  double r = std::floor(D + 0.5);
  // The floor rounds every half up, so an odd result that came from an exact half steps back: 2.5
  // gives 3 and then 2, 3.5 gives 4 and stays, -1.5 gives -1 and then -2.
  if (r - D == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;
  if (r >= 9223372036854775808.0) return false;
  Value = static_cast<Int64>(r);
  return true;
}

// Currency (scaled) to the nearest integer, halves to even.
Int64 CurrencyToInt64(Int64 Scaled) {
  // Division truncates toward zero and the remainder takes the sign of Scaled, hence the two
  // mirrored corrections. 25000 (2.5) gives q = 2, r = 5000 and stays 2; 35000 gives 3 and becomes
  // 4; -15000 gives -1 and becomes -2.
  Int64 q = Scaled / 10000, r = Scaled % 10000;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// Next to a string, Empty acts as the empty string; both addition and comparison rely on this
// test.
bool IsStrOrEmpty(const Variant& V) { return IsStrType(V.VarType()) || V.IsEmpty(); }

// One operand of the arithmetic, brought to a numeric kind.
struct TOperand {
  enum TKind { Int, Real, Curr, Date } Kind = Int;
  // Counts only when both operands are Int: the result may then be an Integer if it fits. Other
  // kinds may leave it at its default.
  bool Small = true;
  Int64 I = 0;   // Int: the value; Curr: scaled
  double D = 0;  // Real, Date

  double AsDouble() const {
    switch (Kind) {
      case Int:
        return static_cast<double>(I);
      case Curr:
        return static_cast<double>(I) / 10000.0;
      default:
        return D;
    }
  }
};

// Null matches no case and ends in InvalidOp, so the operators test for Null first and return Null
// themselves.
TOperand ToOperand(const Variant& V) {
  TOperand o;
  const TVarType t = V.VarType();
  if (t & varArray) InvalidOp();
  if (IsStrType(t)) {
    // A string enters as a real even when it spells an integer, so "2" * 3 gives the real 6 and
    // not an Integer.
    o.Kind = TOperand::Real;
    o.Small = false;
    o.D = V.AsDouble();
    return o;
  }
  switch (t) {
    case varEmpty:
      return o;
    case varBoolean:
      // True counts as -1, the same value ConvertToInt64 gives, so sums and bitwise operations
      // agree.
      o.I = V.AsBoolean() ? -1 : 0;
      return o;
    case varSingle:
    case varDouble:
      o.Kind = TOperand::Real;
      o.D = V.AsDouble();
      return o;
    case varDate:
      o.Kind = TOperand::Date;
      o.D = V.AsDouble();
      return o;
    case varCurrency:
      o.Kind = TOperand::Curr;
      o.I = V.AsCurrency().Scaled;
      return o;
    case varUInt64: {
      const UInt64 u = V.AsUInt64();
      o.Small = false;
      if (u > static_cast<UInt64>(INT64_MAX)) {
        o.Kind = TOperand::Real;
        o.D = static_cast<double>(u);
      } else {
        o.I = static_cast<Int64>(u);
      }
      return o;
    }
    default:
      if (IsIntType(t)) {
        o.Small = IsSmallType(t);
        o.I = V.AsInt64();
        return o;
      }
      InvalidOp();
  }
}

// An integer result typed as the arithmetic rules say.
Variant IntResult(Int64 Value, bool Small) {
  // With two small operands 2147483647 + 1 no longer fits an Integer and becomes an Int64 rather
  // than wrapping. Without Small even 1 + 1 stays Int64.
  if (Small && Value >= INT32_MIN && Value <= INT32_MAX) return Variant(static_cast<Integer>(Value));
  return Variant(Value);
}

// The operand on the Currency scale, where 3 becomes 30000. Only for Int and Curr: Arithmetic has
// dealt with reals and dates by the time it calls this.
Int64 CurrencyOf(const TOperand& O) {
  if (O.Kind == TOperand::Curr) return O.I;
  Int64 r;
  if (__builtin_mul_overflow(O.I, Int64(10000), &r)) Overflow();
  return r;
}

enum class TArith { Add, Sub, Mul };

// The order of the tests is the ranking of the kinds: Null wins over everything, then text joined
// to text, then Date, Real, Currency and last Int. Moving a test changes result types.
Variant Arithmetic(const Variant& A, const Variant& B, TArith Op) {
  if (A.IsNull() || B.IsNull()) return Null();
  if (A.IsArray() || B.IsArray()) InvalidOp();
  if (A.IsEmpty() && B.IsEmpty()) return Variant();
  // Only addition joins text: "2" + "3" is "23", while "2" - "3" falls through to the numbers and
  // gives -1. Empty + "a" gives "a". The case of two Empty operands has to be settled before this
  // line, or it would yield a string.
  if (Op == TArith::Add && IsStrOrEmpty(A) && IsStrOrEmpty(B)) return Variant(A.AsString() + B.AsString());

  const TOperand a = ToOperand(A), b = ToOperand(B);
  auto realOp = [Op](double x, double y) {
    switch (Op) {
      case TArith::Add:
        return x + y;
      case TArith::Sub:
        return x - y;
      default:
        return x * y;
    }
  };
  if (a.Kind == TOperand::Date || b.Kind == TOperand::Date) {
    const double r = realOp(a.AsDouble(), b.AsDouble());
    const bool bothDates = a.Kind == TOperand::Date && b.Kind == TOperand::Date;
    // A date moved by a number stays a date: date + number, number + date, date - number. The
    // difference of two dates is a plain number of days, and so are number - date, the sum of two
    // dates and every product.
    const bool dateResult = !bothDates && ((Op == TArith::Add) || (Op == TArith::Sub && a.Kind == TOperand::Date));
    return dateResult ? Variant(TDateTime(r)) : Variant(r);
  }
  if (a.Kind == TOperand::Real || b.Kind == TOperand::Real) return Variant(realOp(a.AsDouble(), b.AsDouble()));
  if (a.Kind == TOperand::Curr || b.Kind == TOperand::Curr) {
    Int64 r;
    bool overflow;
    switch (Op) {
      case TArith::Add:
        overflow = __builtin_add_overflow(CurrencyOf(a), CurrencyOf(b), &r);
        break;
      case TArith::Sub:
        overflow = __builtin_sub_overflow(CurrencyOf(a), CurrencyOf(b), &r);
        break;
      default: {
        // Scaled * scaled / 10000, rounded halves to even.
        const __int128 p = static_cast<__int128>(CurrencyOf(a)) * CurrencyOf(b);
        // The product carries the factor 10000 twice and may need more than 64 bits before one
        // factor is divided out. 1.5 * 2.5 is 15000 * 25000 = 375000000, divided to 37500, which
        // is 3.75.
        __int128 q = p / 10000, rem = p % 10000;
        if (rem > 5000 || (rem == 5000 && (q & 1))) ++q;
        if (rem < -5000 || (rem == -5000 && (q & 1))) --q;
        overflow = q > INT64_MAX || q < INT64_MIN;
        r = static_cast<Int64>(q);
        break;
      }
    }
    // Currency raises on overflow, whereas the integer branch below goes over to a real. The value
    // in r is meaningless in this case.
    if (overflow) Overflow();
    return Variant(Currency::FromScaled(r));
  }
  Int64 r;
  bool overflow;
  switch (Op) {
    case TArith::Add:
      overflow = __builtin_add_overflow(a.I, b.I, &r);
      break;
    case TArith::Sub:
      overflow = __builtin_sub_overflow(a.I, b.I, &r);
      break;
    default:
      overflow = __builtin_mul_overflow(a.I, b.I, &r);
      break;
  }
  // The wrapped r is dropped and the operation is done again in floating point, so INT64_MAX + 1
  // gives a real near 9.22e18 instead of an error.
  if (overflow) return Variant(realOp(a.AsDouble(), b.AsDouble()));
  return IntResult(r, a.Small && b.Small);
}

enum class TIntOp { Div, Mod, And, Or, Xor };

// True when V takes part in logic as a Boolean.
bool LogicBoolean(const Variant& V, bool& Value) {
  // Numbers are not accepted here, so True And 1 is worked out bitwise as -1 & 1 = 1. Value is set
  // only when the result is true.
  if (V.VarType() == varBoolean) return Value = V.AsBoolean(), true;
  if (IsStrType(V.VarType())) return TextToBooleanWord(V.AsString(), Value);
  return false;
}

Variant IntegerOp(const Variant& A, const Variant& B, TIntOp Op) {
  if (A.IsNull() || B.IsNull()) return Null();
  if (A.IsArray() || B.IsArray()) InvalidOp();
  if (Op == TIntOp::And || Op == TIntOp::Or || Op == TIntOp::Xor) {
    bool x, y;
    // Both sides must be logical, as a Boolean or as the word "True" or "False"; otherwise both
    // are taken as integers below. The short circuit may leave y unset, which is harmless because
    // it is then not read.
    if (LogicBoolean(A, x) && LogicBoolean(B, y))
      return Variant(Op == TIntOp::And ? x && y : Op == TIntOp::Or ? x || y : x != y);
  }
  const Int64 x = A.AsInt64(), y = B.AsInt64();
  const bool small = IsSmallType(A.VarType()) && IsSmallType(B.VarType());
  switch (Op) {
    case TIntOp::Div:
    case TIntOp::Mod:
      // Tested before the operator, since integer division by zero is undefined in C++.
      if (y == 0) throw EDivByZero(u"Division by zero");
      // The quotient 2^63 does not fit in Int64 and computing it would be undefined, so it is
      // returned as a real. The remainder is undefined in the same way and is given as 0 directly.
      if (x == INT64_MIN && y == -1) return Op == TIntOp::Div ? Variant(-static_cast<double>(x)) : Variant(Int64(0));
      // The quotient is cut toward zero and the remainder takes the sign of x: -7 by 2 gives -3
      // and -1.
      return IntResult(Op == TIntOp::Div ? x / y : x % y, small);
    case TIntOp::And:
      return IntResult(x & y, small);
    case TIntOp::Or:
      return IntResult(x | y, small);
    default:
      return IntResult(x ^ y, small);
  }
}

// Leaves out the part that carries nothing: 0.25 prints as a time alone, 2.0 as a date alone and
// 2.25 as both. Zero has no fraction and therefore prints as a date.
String DateToText(double D) {
  const TDateTime v(D);
  const double day = std::trunc(D);
  const bool hasTime = D != day;
  if (day == 0 && hasTime) return TimeToStr(v);
  if (!hasTime) return DateToStr(v);
  return DateTimeToStr(v);
}

// Four digits, highest first, taken from the low 16 bits: 0x0123 gives "$0123".
String HexCode(TVarType T) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  String s = u"$";
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(T >> shift) & 15];
  return s;
}

}  // namespace

// ---- Currency

Currency Currency::FromDouble(double Value) {
  // The scale is four decimals, so 1.5 is held as 15000. NaN, infinities and amounts beyond the
  // scaled range all fail in RoundToInt64 and raise the overflow error.
  Int64 scaled;
  if (!RoundToInt64(Value * 10000.0, scaled)) throw EVariantOverflowError(u"Variant overflow");
  return FromScaled(scaled);
}

// ---- Variant life cycle

void Variant::CopyArrayFrom(const Variant& Other) { FArray.reset(new TArray(*Other.FArray)); }

// Because the copy is complete before anything here changes, a copy that throws leaves this
// variant as it was.
Variant& Variant::AssignSlow(const Variant& Other) {
  if (this != &Other) {
    // Copy first: Other may be an element of this variant's own array.
    Variant copy(Other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::MoveAssignSlow(Variant& Other) noexcept {
  if (this != &Other) {
    // Other may live inside this variant's array: take it out before releasing ours.
    auto array = std::move(Other.FArray);
    // The text, type and bits must also be in locals before FArray is assigned: that assignment
    // deletes the old array, and Other with it when Other is one of its elements.
    String text = std::move(Other.FString);
    const TVarType type = Other.FType;
    const Int64 bits = Other.FInt;
    // The source is left Empty, so its type never claims an array or text that has been moved
    // away.
    Other.FType = varEmpty;
    Other.FInt = 0;
    FArray = std::move(array);
    FString = std::move(text);
    FType = type;
    // The raw bits are copied whatever the type is; this also carries the value of the real and
    // unsigned kinds.
    FInt = bits;
  }
  return *this;
}

// A null pointer gives an empty string, not a Null variant. The bytes are read as UTF-8.
Variant::Variant(const char* Value) : FType(varUString), FString(UTF8ToString(Value ? Value : "")) {}

void Variant::Clear() {
  FType = varEmpty;
  FInt = 0;
  FString.clear();
  FArray.reset();
}

// Null is not Empty: Empty reads as 0, False or an empty string, while Null passes through
// arithmetic and is refused by the conversions.
Variant Variant::MakeNull() {
  Variant v;
  v.FType = varNull;
  return v;
}

Variant Null() { return Variant::MakeNull(); }
Variant Unassigned() { return Variant(); }

// Inline: every element access starts here.
inline const Variant::TArray& Variant::Array() const {
  // The test is on the pointer and not on the type code, so the two must be set and cleared
  // together, as VarArrayCreate and Clear do.
  if (!FArray) NotAnArray();
  return *FArray;
}

inline Variant::TArray& Variant::Array() {
  if (!FArray) NotAnArray();
  return *FArray;
}

// ---- Conversions

bool Variant::AsBoolean() const {
  switch (FType) {
    case varEmpty:
      return false;
    case varBoolean:
      return FInt != 0;
    case varSingle:
    case varDouble:
    case varDate:
      // NaN differs from 0 and so counts as true.
      return FDouble != 0;
    case varCurrency:
    case varUInt64:
      return FInt != 0;
    default:
      if (IsIntType(FType)) return FInt != 0;
      if (IsStrType(FType)) {
        bool b;
        // The words are tried before numbers, so "False" gives false, "0" false and "2.5" true.
        // Other text ends in the cast error, as do Null and arrays.
        if (TextToBooleanWord(FString, b)) return b;
        double d;
        if (TextToDouble(FString, d)) return d != 0;
      }
      CastError(FType, varBoolean);
  }
}

Int64 Variant::ConvertToInt64() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate: {
      Int64 r;
      if (!RoundToInt64(FDouble, r)) RangeError(FType, varInt64);
      return r;
    }
    case varCurrency:
      return CurrencyToInt64(FInt);
    case varUInt64:
      // Refused rather than cast, since the cast would turn a large unsigned value into a negative
      // one.
      if (FUInt > static_cast<UInt64>(INT64_MAX)) RangeError(FType, varInt64);
      return static_cast<Int64>(FUInt);
    default:
      if (IsIntType(FType)) return FInt;
      if (IsStrType(FType)) {
        Int64 i;
        // Integer text is parsed directly to keep all 64 bits: "9007199254740993" would lose its
        // last digit in a double. Text such as "2.5" takes the second way and rounds to 2.
        if (TextToInt64(FString, i)) return i;
        double d;
        if (TextToDouble(FString, d)) {
          if (!RoundToInt64(d, i)) RangeError(FType, varInt64);
          return i;
        }
      }
      CastError(FType, varInt64);
  }
}

// Goes through Int64 and then narrows. The errors are caught and raised again so that the message
// names Integer, the type asked for, and not Int64.
Integer Variant::ConvertToInteger() const {
  if (FType == varNull || (FType & varArray)) CastError(FType, varInteger);
  Int64 v;
  try {
    v = AsInt64();
  } catch (const EVariantTypeCastError&) {
    CastError(FType, varInteger);
  } catch (const EVariantOverflowError&) {
    RangeError(FType, varInteger);
  }
  if (v < INT32_MIN || v > INT32_MAX) RangeError(FType, varInteger);
  return static_cast<Integer>(v);
}

UInt64 Variant::AsUInt64() const {
  if (FType == varUInt64) return FUInt;
  if (FType == varNull || (FType & varArray)) CastError(FType, varUInt64);
  if (IsStrType(FType)) {
    UInt64 u;
    // Parsed as unsigned first, because text above INT64_MAX would fail on the signed way below.
    // Text this parser refuses still gets that way, which also handles fractions.
    if (TryStrToUInt64(FString, u)) return u;
  }
  Int64 v;
  try {
    v = AsInt64();
  } catch (const EVariantTypeCastError&) {
    CastError(FType, varUInt64);
  } catch (const EVariantOverflowError&) {
    RangeError(FType, varUInt64);
  }
  // Negative values are refused rather than wrapped, and True is among them because it counts as
  // -1.
  if (v < 0) RangeError(FType, varUInt64);
  return static_cast<UInt64>(v);
}

double Variant::ConvertToDouble() const {
  switch (FType) {
    case varEmpty:
      return 0;
    case varBoolean:
      return FInt ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return FDouble;
    case varCurrency:
      return Currency::FromScaled(FInt).ToDouble();
    case varUInt64:
      return static_cast<double>(FUInt);
    default:
      if (IsIntType(FType)) return static_cast<double>(FInt);
      if (IsStrType(FType)) {
        double d;
        if (TextToDouble(FString, d)) return d;
      }
      CastError(FType, varDouble);
  }
}

Currency Variant::AsCurrency() const {
  // The largest whole number that can be multiplied by 10000 without overflow, 922337203685477.
  constexpr Int64 limit = INT64_MAX / 10000;
  switch (FType) {
    case varCurrency:
      return Currency::FromScaled(FInt);
    case varEmpty:
      return {};
    case varNull:
      CastError(FType, varCurrency);
    default:
      if (FType & varArray) CastError(FType, varCurrency);
      if (IsIntType(FType) || FType == varBoolean) {
        // An unsigned value is compared through FUInt: above INT64_MAX it would look negative in
        // FInt. Once it has passed, FInt holds the same number and the multiplication below may
        // use it.
        if (FType == varUInt64 ? FUInt > static_cast<UInt64>(limit) : (FInt > limit || FInt < -limit))
          RangeError(FType, varCurrency);
        return Currency::FromScaled((FType == varBoolean ? (FInt ? -1 : 0) : FInt) * 10000);
      }
      double d;
      try {
        // Reals, dates and text arrive here. Text that is no number is reported as a failed cast
        // to Currency instead of to Double.
        d = AsDouble();
      } catch (const EVariantTypeCastError&) {
        CastError(FType, varCurrency);
      }
      try {
        return Currency::FromDouble(d);
      } catch (const EVariantOverflowError&) {
        RangeError(FType, varCurrency);
      }
  }
}

TDateTime Variant::AsDate() const {
  if (IsStrType(FType)) {
    double d;
    // A number is tried before a date, so "2.5" is taken as a day count and not as date text.
    if (TextToDouble(FString, d)) return d;
    TDateTime t;
    if (TryStrToDateTime(FString, t)) return t;
    CastError(FType, varDate);
  }
  if (FType == varNull || (FType & varArray)) CastError(FType, varDate);
  return AsDouble();
}

String Variant::AsString() const {
  switch (FType) {
    case varEmpty:
      return String();
    case varBoolean:
      return FInt ? u"True" : u"False";
    case varSingle:
      // Seven significant digits hide the noise of widening: a Single 0.1 is held as about
      // 0.100000001 and prints as 0.1.
      return FloatToStrF(FDouble, ffGeneral, 7, 0);
    case varDouble:
      return FloatToStr(FDouble);
    case varCurrency:
      return FloatToStrF(Currency::FromScaled(FInt).ToDouble(), ffGeneral, 19, 0);
    case varDate:
      return DateToText(FDouble);
    case varUInt64:
      return UIntToStr(FUInt);
    default:
      if (IsIntType(FType)) return IntToStr(static_cast<long long>(FInt));
      if (IsStrType(FType)) return FString;
      // Null has no text here and raises. VarToStr and VarToStrDef are the forms that accept it.
      CastError(FType, varUString);
  }
}

Variant VarAsType(const Variant& V, TVarType Type) {
  // Comes before the array test, so an array may still be asked for as its own type or as
  // varVariant.
  if (Type == V.VarType() || Type == varVariant) return V;
  const TVarType from = V.VarType();
  // Converts through Int64 and checks the bounds before the caller narrows, so 300 as a Byte
  // raises instead of becoming 44. Errors name the type requested.
  auto ranged = [&](Int64 Low, Int64 High) {
    Int64 v;
    try {
      v = V.AsInt64();
    } catch (const EVariantTypeCastError&) {
      CastError(from, Type);
    } catch (const EVariantOverflowError&) {
      RangeError(from, Type);
    }
    if (v < Low || v > High) RangeError(from, Type);
    return v;
  };
  if (from & varArray) CastError(from, Type);
  switch (Type) {
    case varEmpty:
      return Variant();
    case varNull:
      return Null();
    case varSmallint:
      return Variant(static_cast<SmallInt>(ranged(INT16_MIN, INT16_MAX)));
    case varInteger:
      return Variant(V.AsInteger());
    case varShortInt:
      return Variant(static_cast<ShortInt>(ranged(INT8_MIN, INT8_MAX)));
    case varByte:
      return Variant(static_cast<Byte>(ranged(0, UINT8_MAX)));
    case varWord:
      return Variant(static_cast<Word>(ranged(0, UINT16_MAX)));
    case varLongWord:
      return Variant(static_cast<LongWord>(ranged(0, UINT32_MAX)));
    case varInt64:
      return Variant(V.AsInt64());
    case varUInt64:
      return Variant(V.AsUInt64());
    case varSingle: {
      const double d = V.AsDouble();
      // A finite value beyond the range of float, such as 1e39, raises. Infinities and NaN have a
      // float form and pass.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) RangeError(from, Type);
      return Variant(static_cast<float>(d));
    }
    case varDouble:
      return Variant(V.AsDouble());
    case varCurrency:
      return Variant(V.AsCurrency());
    case varDate:
      return Variant(V.AsDate());
    case varBoolean:
      return Variant(V.AsBoolean());
    case varOleStr:
    case varString:
    case varUString:
      // Checked here so that the error names the string type requested; AsString would name
      // varUString.
      if (V.IsNull()) CastError(from, Type);
      return Variant(V.AsString());
    default:
      throw EVariantBadVarTypeError(u"Invalid variant type");
  }
}

// ---- Classification

bool VarIsOrdinal(const Variant& V) { return IsIntType(V.VarType()) || V.VarType() == varBoolean; }

// Currency counts as a float here although it is held as a scaled integer. Dates do not, so
// VarIsNumeric is false for them.
bool VarIsFloat(const Variant& V) {
  const TVarType t = V.VarType();
  return t == varSingle || t == varDouble || t == varCurrency;
}

bool VarIsNumeric(const Variant& V) { return VarIsOrdinal(V) || VarIsFloat(V); }
bool VarIsStr(const Variant& V) { return IsStrType(V.VarType()); }
bool VarIsType(const Variant& V, TVarType Type) { return V.VarType() == Type; }

String VarTypeAsText(TVarType Type) {
  // The mask takes the array bit off, so the recursion goes one level deep: varArray with
  // varInteger gives "Array Integer".
  if (Type & varArray) return u"Array " + VarTypeAsText(Type & varTypeMask);
  switch (Type) {
    case varEmpty:
      return u"Empty";
    case varNull:
      return u"Null";
    case varSmallint:
      return u"Smallint";
    case varInteger:
      return u"Integer";
    case varSingle:
      return u"Single";
    case varDouble:
      return u"Double";
    case varCurrency:
      return u"Currency";
    case varDate:
      return u"Date";
    case varOleStr:
      return u"OleStr";
    case varDispatch:
      return u"Dispatch";
    case varError:
      return u"Error";
    case varBoolean:
      return u"Boolean";
    case varVariant:
      return u"Variant";
    case varUnknown:
      return u"Unknown";
    case varShortInt:
      return u"ShortInt";
    case varByte:
      return u"Byte";
    case varWord:
      return u"Word";
    case varLongWord:
      return u"LongWord";
    case varInt64:
      return u"Int64";
    case varUInt64:
      return u"UInt64";
    case varString:
      return u"String";
    case varAny:
      return u"Any";
    case varUString:
      return u"UnicodeString";
    default:
      return HexCode(Type);
  }
}

String VarToStr(const Variant& V) { return V.IsNull() ? String() : V.AsString(); }
// Default stands in for Null only; an Empty variant still gives an empty string.
String VarToStrDef(const Variant& V, const String& Default) { return V.IsNull() ? Default : V.AsString(); }

// ---- Arrays

namespace {
// A count read from damaged data must not exhaust memory.
constexpr Int64 MaxArrayLength = Int64(1) << 24;

// The initial value of an element of a new array.
Variant ZeroOf(TVarType ElementType) {
  if (ElementType == varVariant) return Variant();
  // Text needs its own case because converting the number 0 would give "0" and not an empty
  // string.
  if (IsStrType(ElementType)) return Variant(String());
  return VarAsType(Variant(0), ElementType);
}
}  // namespace

Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType ElementType) {
  // Exactly one pair of bounds, low and high, is accepted: arrays have a single dimension.
  if (Bounds.size() != 2) throw EVariantArrayCreateError(u"Error creating variant or safe array");
  const Integer low = Bounds.begin()[0], high = Bounds.begin()[1];
  // Widened before subtracting, since the distance between two Integer bounds can exceed 32 bits.
  // A high bound one below the low one gives 0, a valid empty array.
  const Int64 count = Int64(high) - low + 1;
  if (count < 0 || count > MaxArrayLength) throw EVariantArrayCreateError(u"Error creating variant or safe array");
  if (ElementType != varVariant && !IsScalarType(ElementType)) throw EVariantBadVarTypeError(u"Invalid variant type");
  Variant r;
  // The array bit in the type and the payload in FArray are set together; other code tests one or
  // the other.
  r.FType = varArray | ElementType;
  r.FArray.reset(new Variant::TArray());
  r.FArray->Low = low;
  r.FArray->ElementType = ElementType;
  r.FArray->Items.assign(static_cast<size_t>(count), ZeroOf(ElementType));
  return r;
}

Variant VarArrayOf(std::initializer_list<Variant> Values) {
  // An empty list gives the bounds 0 and -1, which create an array of length zero.
  Variant r = VarArrayCreate({0, static_cast<Integer>(Values.size()) - 1}, varVariant);
  Integer i = 0;
  for (const Variant& v : Values) r.SetElement(i++, v);
  return r;
}

Integer VarArrayDimCount(const Variant& A) { return A.IsArray() ? 1 : 0; }

Integer VarArrayLowBound(const Variant& A, Integer Dim) {
  const auto& array = A.Array();
  // Dimensions count from 1. Array() is called first, so a variant that is no array raises that
  // error whatever Dim is.
  if (Dim != 1) BadIndex();
  return array.Low;
}

Integer VarArrayHighBound(const Variant& A, Integer Dim) {
  const auto& array = A.Array();
  if (Dim != 1) BadIndex();
  // An empty array gives Low - 1, so a loop from the low to the high bound does not run.
  return static_cast<Integer>(array.Low + static_cast<Int64>(array.Items.size()) - 1);
}

// Low stays fixed and the end moves. Raising the high bound of a 0 to 2 array to 4 keeps three
// elements and adds two of the initial value; lowering it drops the tail. References obtained from
// GetElement may be left dangling.
void VarArrayRedim(Variant& A, Integer HighBound) {
  auto& array = A.Array();
  const Int64 count = Int64(HighBound) - array.Low + 1;
  if (count < 0 || count > MaxArrayLength) throw EVariantArrayCreateError(u"Error creating variant or safe array");
  array.Items.resize(static_cast<size_t>(count), ZeroOf(array.ElementType));
}

const Variant& Variant::GetElement(Integer Index) const {
  const auto& array = Array();
  // Subtracted in 64 bits so that an index far below Low cannot wrap into range. With Low 5, index
  // 7 is item 2.
  const Int64 i = Int64(Index) - array.Low;
  if (i < 0 || i >= static_cast<Int64>(array.Items.size())) BadIndex();
  return array.Items[static_cast<size_t>(i)];
}

void Variant::SetElement(Integer Index, const Variant& Value) {
  auto& array = Array();
  const Int64 i = Int64(Index) - array.Low;
  if (i < 0 || i >= static_cast<Int64>(array.Items.size())) BadIndex();
  // A value of the element type, or any value of a variant array, needs no conversion (and,
  // being no array, may be this very element).
  if ((Value.FType == array.ElementType || array.ElementType == varVariant) && !Value.FArray) {
    array.Items[static_cast<size_t>(i)] = Value;
    return;
  }
  // Convert before storing: Value may be this very element, and a failed conversion must
  // leave the element as it was.
  Variant stored = array.ElementType == varVariant ? Value : VarAsType(Value, array.ElementType);
  array.Items[static_cast<size_t>(i)] = std::move(stored);
}

// ---- Operators

Variant operator+(const Variant& A, const Variant& B) { return Arithmetic(A, B, TArith::Add); }
Variant operator-(const Variant& A, const Variant& B) { return Arithmetic(A, B, TArith::Sub); }
Variant operator*(const Variant& A, const Variant& B) { return Arithmetic(A, B, TArith::Mul); }

Variant operator/(const Variant& A, const Variant& B) {
  if (A.IsNull() || B.IsNull()) return Null();
  if (A.IsArray() || B.IsArray()) InvalidOp();
  // The quotient is a real for integers and Currency too: 7 / 2 gives 3.5. VarIntDiv is the
  // integer form.
  return Variant(FDiv(ToOperand(A).AsDouble(), ToOperand(B).AsDouble()));
}

Variant operator-(const Variant& A) {
  if (A.IsNull()) return Null();
  const TVarType t = A.VarType();
  // Handled apart because TOperand does not tell Single from Double, and the result would come
  // back as a Double.
  if (t == varSingle) return Variant(static_cast<float>(-A.AsDouble()));
  const TOperand o = ToOperand(A);
  switch (o.Kind) {
    case TOperand::Int:
      // INT64_MIN has no positive counterpart in Int64, so the result goes over to a real. The
      // Currency case below raises instead.
      if (o.I == INT64_MIN) return Variant(-static_cast<double>(o.I));
      return IntResult(-o.I, o.Small);
    case TOperand::Curr:
      if (o.I == INT64_MIN) Overflow();
      return Variant(Currency::FromScaled(-o.I));
    default:
      // Serves reals, text and dates alike, so a negated date is a plain number.
      return Variant(-o.AsDouble());
  }
}

Variant VarIntDiv(const Variant& A, const Variant& B) { return IntegerOp(A, B, TIntOp::Div); }
Variant VarMod(const Variant& A, const Variant& B) { return IntegerOp(A, B, TIntOp::Mod); }
Variant VarAnd(const Variant& A, const Variant& B) { return IntegerOp(A, B, TIntOp::And); }
Variant VarOr(const Variant& A, const Variant& B) { return IntegerOp(A, B, TIntOp::Or); }
Variant VarXor(const Variant& A, const Variant& B) { return IntegerOp(A, B, TIntOp::Xor); }

Variant VarNot(const Variant& A) {
  if (A.IsNull()) return Null();
  if (A.IsArray()) InvalidOp();
  bool b;
  if (LogicBoolean(A, b)) return Variant(!b);
  // Anything that is not logical is inverted bit by bit: 5 gives -6.
  return IntResult(~A.AsInt64(), IsSmallType(A.VarType()));
}

// The result is built before it is assigned, so V += V works and an operator that raises leaves
// the variant unchanged.
Variant& Variant::operator+=(const Variant& B) { return *this = *this + B; }
Variant& Variant::operator-=(const Variant& B) { return *this = *this - B; }
Variant& Variant::operator*=(const Variant& B) { return *this = *this * B; }
Variant& Variant::operator/=(const Variant& B) { return *this = *this / B; }

// ---- Comparison

namespace {
template <typename T>
TVariantRelationship Relate(T A, T B) {
  if (A == B) return vrEqual;
  if (A < B) return vrLessThan;
  if (A > B) return vrGreaterThan;
  return vrNotEqual;  // NaN
}

// Empty belongs here because it compares as 0.
bool IsIntegral(const Variant& V) { return IsIntType(V.VarType()) || V.VarType() == varBoolean || V.IsEmpty(); }
}  // namespace

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  if (A.IsArray() || B.IsArray()) InvalidOp();
  // For ordering, Null equals Null and is below every other value. Unlike in arithmetic it does
  // not spread to the result.
  if (A.IsNull() || B.IsNull()) {
    if (A.IsNull() && B.IsNull()) return vrEqual;
    return A.IsNull() ? vrLessThan : vrGreaterThan;
  }
  if (A.IsEmpty() && B.IsEmpty()) return vrEqual;
  // Reached by two strings, or by a string and Empty. The sign of the text comparison is turned
  // into a relationship by relating it to 0.
  if (IsStrOrEmpty(A) && IsStrOrEmpty(B)) return Relate(AnsiCompareStr(A.AsString(), B.AsString()), 0);

  // A string next to another kind takes that kind.
  const TVarType ta = A.VarType(), tb = B.VarType();
  // The other side is not a string here, and the target never is one, so the recursion ends after
  // one step. "10" against 9 compares 10.0 with 9 and is greater, where text order would say less.
  // Text that does not convert raises.
  if (IsStrType(ta) || IsStrType(tb)) {
    const Variant& other = IsStrType(ta) ? B : A;
    const TVarType target = other.VarType() == varBoolean ? varBoolean
                            : other.VarType() == varDate  ? varDate
                                                          : varDouble;
    const Variant a = IsStrType(ta) ? VarAsType(A, target) : A;
    const Variant b = IsStrType(tb) ? VarAsType(B, target) : B;
    return VarCompareValue(a, b);
  }

  // Two Booleans keep their ordinal order (False < True), though True is -1 as a number.
  if (ta == varBoolean && tb == varBoolean) return Relate(A.AsBoolean(), B.AsBoolean());
  if (IsIntegral(A) && IsIntegral(B)) {
    if (ta == varUInt64 || tb == varUInt64) {
      // Compare in the unsigned range; a negative signed value is below every unsigned one.
      const bool aNeg = ta != varUInt64 && A.AsInt64() < 0, bNeg = tb != varUInt64 && B.AsInt64() < 0;
      if (aNeg || bNeg) return aNeg && bNeg ? Relate(A.AsInt64(), B.AsInt64()) : aNeg ? vrLessThan : vrGreaterThan;
      // Both values are known not to be negative at this point, so AsUInt64 cannot raise.
      return Relate(A.AsUInt64(), B.AsUInt64());
    }
    return Relate(A.AsInt64(), B.AsInt64());
  }
  // The scaled integers compare exactly, while a double could merge two large amounts that differ
  // in the last decimal.
  if (ta == varCurrency && tb == varCurrency) return Relate(A.AsCurrency().Scaled, B.AsCurrency().Scaled);
  return Relate(A.AsDouble(), B.AsDouble());
}

bool VarSameValue(const Variant& A, const Variant& B) {
  try {
    // Values that cannot be compared, such as text that is no number against a number, count as
    // different here, whereas operator== lets the exception through.
    return VarCompareValue(A, B) == vrEqual;
  } catch (const EVariantError&) {
    return false;
  }
}

bool operator==(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }
bool operator<(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrLessThan; }
bool operator<=(const Variant& A, const Variant& B) {
  const TVariantRelationship r = VarCompareValue(A, B);
  // Not written as the negation of operator>, because a NaN gives vrNotEqual and must make both
  // forms false.
  return r == vrLessThan || r == vrEqual;
}
bool operator>(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrGreaterThan; }
bool operator>=(const Variant& A, const Variant& B) {
  const TVariantRelationship r = VarCompareValue(A, B);
  return r == vrGreaterThan || r == vrEqual;
}

// LongWord is missing because its upper half does not fit an Integer, while every value of the
// types listed does.
bool VarTypeIsSmallInteger(TVarType T) {
  switch (T) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varBoolean:
      return true;
    default:
      return false;
  }
}
