/*
 * Expands "%" directives of the form [index:][-][width][.precision]type into text. Run copies
 * literal text and hands each directive to Directive, which parses the fields, has Convert render
 * one argument and then pads the result. All argument reads go through NextArg and share one
 * cursor, so "*" fields use up arguments in the order they are written, before the value itself.
 * Any malformed directive or mismatched argument ends in EConvertError, and no partial text is
 * returned.
 */
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Format.List.h"

#include <charconv>
#include <string>

#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.FormatSettings.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Variant.h"

namespace {

// Widths and precisions beyond this are taken as a malformed directive rather than as a
// request for a gigabyte of padding.
constexpr Integer MaxFieldSize = 1 << 20;

// Keeps only views of the format and arguments and a reference to the settings, so all three must
// outlive the object. The cursor is never reset, which makes an instance good for a single Run.
class TFormatter {
 public:
  TFormatter(StringView Fmt, std::span<const TVarRec> Args, const TFormatSettings& Settings)
      : FFmt(Fmt), FArgs(Args), FSettings(Settings) {}

  String Run() {
    String out;
    // A rough guess of 16 characters per argument, to save reallocations; longer results still
    // grow.
    out.reserve(FFmt.size() + 16 * FArgs.size());
    size_t i = 0;
    while (i < FFmt.size()) {
      const size_t next = FFmt.find(u'%', i);
      if (next == StringView::npos) {
        out.append(FFmt.substr(i));
        break;
      }
      out.append(FFmt.substr(i, next - i));
      i = next + 1;
      if (i < FFmt.size() && FFmt[i] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
      Directive(i, out);
    }
    return out;
  }

 private:
  [[noreturn]] void Fail() const {
    // This formats through a new TFormatter, but its own "%s" always has a matching string, so the
    // error path does not recurse further.
    throw EConvertError(u"Format '%s' invalid or incompatible with argument", {FFmt});
  }

  const TVarRec& NextArg() {
    // An explicit index is checked here too, when the argument is fetched, not when the index is
    // parsed.
    if (FNext >= FArgs.size()) Fail();
    return FArgs[FNext++];
  }

  // Digits or "*" at I; false when neither is there.
  bool Number(size_t& I, Integer& Value) {
    if (I < FFmt.size() && FFmt[I] == u'*') {
      ++I;
      const TVarRec& arg = NextArg();
      if (arg.Kind() != TVarRec::TKind::Integer && arg.Kind() != TVarRec::TKind::Int64) Fail();
      const Int64 v = arg.AsInt64();
      // Bounding both signs makes the narrowing lossless and lets Directive negate a negative
      // width without overflow.
      if (v > MaxFieldSize || v < -MaxFieldSize) Fail();
      Value = static_cast<Integer>(v);
      return true;
    }
    if (I >= FFmt.size() || FFmt[I] < u'0' || FFmt[I] > u'9') return false;
    Integer v = 0;
    while (I < FFmt.size() && FFmt[I] >= u'0' && FFmt[I] <= u'9') {
      v = v * 10 + (FFmt[I++] - u'0');
      // Tested after each digit, so v stays small and a long run of digits cannot overflow
      // Integer.
      if (v > MaxFieldSize) Fail();
    }
    Value = v;
    return true;
  }

  void Directive(size_t& I, String& Out) {
    // The first number is the index when a ":" follows it, else the width.
    Integer first = 0;
    // Digits without a ":" are rewound and read again below as the width: "%8d" reads 8 twice. A
    // "*" must not be rewound, since its argument has already been consumed.
    const size_t save = I;
    const bool star = I < FFmt.size() && FFmt[I] == u'*';
    bool haveWidth = false;
    Integer width = 0;
    if (Number(I, first)) {
      if (I < FFmt.size() && FFmt[I] == u':') {
        if (first < 0) Fail();
        // Moves the cursor for later directives as well: "%1:s %s" prints arguments 1 and 2,
        // counted from 0.
        FNext = static_cast<size_t>(first);
        ++I;
      } else if (star) {
        haveWidth = true;  // the argument "*" took stays taken
        width = first;
      } else {
        I = save;
      }
    }
    bool left = false;
    if (I < FFmt.size() && FFmt[I] == u'-') {
      left = true;
      ++I;
    }
    if (!haveWidth) Number(I, width);
    if (width < 0) {  // a negative "*" width left-justifies, as in C
      left = true;
      width = -width;
    }
    Integer precision = -1;
    if (I < FFmt.size() && FFmt[I] == u'.') {
      ++I;
      // A bare "." or a negative "*" counts as no precision, so the type's default applies.
      if (!Number(I, precision) || precision < 0) precision = -1;
    }
    if (I >= FFmt.size()) Fail();
    // Setting bit 0x20 folds ASCII capitals to lower case, so "%D" and "%d" are the same.
    const Char type = FFmt[I++] | 0x20;
    String text = Convert(type, NextArg(), precision);
    // Width is a minimum in UTF-16 units; longer text is never cut.
    if (width > 0 && static_cast<Integer>(text.size()) < width) {
      const size_t pad = static_cast<size_t>(width) - text.size();
      if (left)
        text.append(pad, u' ');
      else
        text.insert(0, pad, u' ');
    }
    Out += text;
  }

  static String Digits(UInt64 Value, unsigned Base) {
    // The longest value, UInt64 in base 10, takes 20 digits, so the buffer always suffices.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value, static_cast<int>(Base));
    String s(buf, r.ptr);
    for (Char& c : s)
      if (c >= u'a' && c <= u'f') c = static_cast<Char>(c - 32);
    return s;
  }

  // Zeros go in before the sign, so the precision counts digits only: -5 with precision 3 gives
  // "-005".
  static String Pad(String Digits, Integer Precision, bool Negative) {
    if (Precision > static_cast<Integer>(Digits.size()))
      Digits.insert(0, static_cast<size_t>(Precision) - Digits.size(), u'0');
    if (Negative) Digits.insert(0, 1, u'-');
    return Digits;
  }

  // A Variant argument stands for its value converted to what the directive needs; a value
  // that does not convert is a mismatch like any other.
  String ConvertVariant(Char Type, const Variant& V, Integer Precision) {
    try {
      switch (Type) {
        case u'd':
        case u'u':
        case u'x':
          // Unsigned values keep their own path, since those above the Int64 maximum do not fit
          // AsInt64.
          if (V.VarType() == varUInt64) return Convert(Type, TVarRec(V.AsUInt64()), Precision);
          return Convert(Type, TVarRec(V.AsInt64()), Precision);
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': return Convert(Type, TVarRec(V.AsDouble()), Precision);
        case u's': {
          const String text = VarToStr(V);
          return Convert(Type, TVarRec(text), Precision);
        }
        default: Fail();
      }
    } catch (const EVariantError&) {
      // Only EVariantError is translated; the EConvertError from Fail inside the try passes
      // through unchanged.
      Fail();
    }
  }

  String Convert(Char Type, const TVarRec& Arg, Integer Precision) {
    using K = TVarRec::TKind;
    const K kind = Arg.Kind();
    if (kind == K::Variant) return ConvertVariant(Type, Arg.AsVariant(), Precision);
    const bool isInt = kind == K::Integer || kind == K::Int64 || kind == K::UInt64;
    switch (Type) {
      case u'd': {
        if (!isInt) Fail();
        if (kind == K::UInt64) return Pad(Digits(Arg.AsUInt64(), 10), Precision, false);
        const Int64 v = Arg.AsInt64();
        // Negating in unsigned arithmetic keeps the lowest Int64 defined: its magnitude
        // 9223372036854775808 has no signed counterpart.
        return Pad(Digits(v < 0 ? 0 - UInt64(v) : UInt64(v), 10), Precision, v < 0);
      }
      case u'u':
      case u'x': {
        if (!isInt) Fail();
        UInt64 v = Arg.AsUInt64();
        // Drops the sign extension of a 32-bit argument, so -1 prints as FFFFFFFF under "%x" and
        // not as sixteen F digits.
        if (kind == K::Integer) v = static_cast<Cardinal>(Arg.AsInt64());
        return Pad(Digits(v, Type == u'u' ? 10 : 16), Precision, false);
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n':
      case u'm': {
        // Integers are not widened here: "%f" with an integer argument raises, while a Variant
        // holding one has already been converted to double.
        if (kind != K::Extended) Fail();
        const double v = Arg.AsDouble();
        switch (Type) {
          // For "e" and "g" the precision is the number of significant digits, 15 by default; for
          // "f", "n" and "m" it is the number of decimals.
          case u'e': return FloatToStrF(v, ffExponent, Precision < 0 ? 15 : Precision, 3, FSettings);
          case u'f': return FloatToStrF(v, ffFixed, 18, Precision < 0 ? 2 : Precision, FSettings);
          case u'g': return FloatToStrF(v, ffGeneral, Precision < 0 ? 15 : Precision, 3, FSettings);
          case u'n': return FloatToStrF(v, ffNumber, 18, Precision < 0 ? 2 : Precision, FSettings);
          default:
            return FloatToStrF(v, ffCurrency, 18, Precision < 0 ? FSettings.CurrencyDecimals : Precision, FSettings);
        }
      }
      case u'p': {
        if (kind != K::Pointer) Fail();
        // Always 16 hex digits, whatever precision was given: address 1F gives 000000000000001F.
        return Pad(Digits(reinterpret_cast<UInt64>(Arg.AsPointer()), 16), 16, false);
      }
      case u's': {
        String s;
        if (kind == K::String)
          s = Arg.AsString();
        else if (kind == K::AnsiString)
          s = UTF8ToString(Arg.AsAnsiString());
        else if (kind == K::Char)
          s.assign(1, Arg.AsChar());
        else
          Fail();
        // For strings the precision is a maximum length, applied after UTF-8 decoding and before
        // padding: "%5.2s" of "abc" gives three spaces and "ab".
        if (Precision >= 0 && static_cast<size_t>(Precision) < s.size()) s.resize(static_cast<size_t>(Precision));
        return s;
      }
      default: Fail();
    }
  }

  StringView FFmt;
  std::span<const TVarRec> FArgs;
  const TFormatSettings& FSettings;
  size_t FNext = 0;
};

}  // namespace

String Format(StringView Fmt, TVarRecList Args) { return Format(Fmt, Args, FormatSettings); }

String Format(StringView Fmt, TVarRecList Args, const TFormatSettings& Settings) {
  return TFormatter(Fmt, std::span<const TVarRec>(Args.begin(), Args.size()), Settings).Run();
}

String FormatList(StringView Fmt, std::span<const TVarRec> Args) { return TFormatter(Fmt, Args, FormatSettings).Run(); }
