/*
 * Classifies UTF-16 units for the XML reader and writer and builds the texts of XML errors.
 * Inclusive ranges for each class are merged once into a table of 65,536 bytes, where each byte
 * holds the class bits of one unit, so a later test is one lookup and one mask. The exception
 * constructors pass their message through the suffix helpers before the base class stores it. The
 * remaining functions turn characters and text into the forms that errors and settings need.
 */
#include "zcl/base/ZCL.FileFormats.XML.Types.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "rtl/RTL.Strings.h"

namespace {

String LineSuffix(const String& Msg, Integer Line, Integer Pos) {
  if (Line == 0) return Msg;
  return Format(u"%s Line %d, position %d", {Msg, Line, Pos});
}

String BuildMessage(const String& Msg, Integer Line, Integer Pos) {
  if (Msg.empty()) return LineSuffix(u"An XML error has occurred.", Line, Pos);
  if (Line > 0 || Pos > 0) return LineSuffix(Msg, Line, Pos);
  return Msg;
}

struct TRange {
  uint32_t First, Last;
};

// Name characters: the NameStartChar / NameChar productions restricted to the basic plane, with
// the colon handled by the parsers themselves.
constexpr TRange NameStartRanges[] = {
    {'A', 'Z'},       {'_', '_'},       {'a', 'z'},       {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},
    {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD},
};
// These may follow the first character of a name but not begin it: "a-1" is a name, "-a1" is not.
constexpr TRange NameExtraRanges[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

constexpr TRange WhitespaceRanges[] = {{9, 10}, {13, 13}, {32, 32}};
constexpr TRange CharDataRanges[] = {{9, 10}, {13, 13}, {0x20, 0xD7FF}, {0xE000, 0xFFFD}};
// The gaps are "&" (0x26), "<" (0x3C) and "]" (0x5D). Tab and line breaks are left out too, so the
// writer stops at them and decides their form.
constexpr TRange TextRanges[] = {{0x20, 0x25}, {0x27, 0x3B}, {0x3D, 0x5C}, {0x5E, 0xD7FF}, {0xE000, 0xFFFD}};
// The gaps are the double quote, "&", the apostrophe, "<" and ">". AttrStops in the writer tests
// for the same units and has to change together with this list.
constexpr TRange AttrValueRanges[] = {{0x20, 0x21}, {0x23, 0x25}, {0x28, 0x3B},
                                      {0x3D, 0x3D}, {0x3F, 0xD7FF}, {0xE000, 0xFFFD}};

struct TClassRanges {
  std::span<const TRange> Ranges;
  uint8_t Bits;
};
// The name start ranges carry both name bits, so a test of a later character needs xccNameChar
// alone.
constexpr TClassRanges ClassRanges[] = {
    {WhitespaceRanges, xccWhitespace},          {NameStartRanges, xccNameStart | xccNameChar},
    {NameExtraRanges, xccNameChar},             {CharDataRanges, xccCharData},
    {TextRanges, xccText},                      {AttrValueRanges, xccAttrValue},
};

uint8_t ClassesOf(uint32_t C) {
  uint8_t bits = 0;
  for (const TClassRanges& c : ClassRanges)
    for (const TRange& r : c.Ranges)
      if (C >= r.First && C <= r.Last) bits |= c.Bits;
  return bits;
}

// Built before main (the parser's reader keeps the table's address): between two neighbouring
// range ends every character has the same classes, so it is filled a run at a time, some 80 runs
// rather than a quarter of a million single characters.
struct TCharTable {
  uint8_t Bits[65536];
  TCharTable() {
    constexpr size_t ranges = [] {
      size_t n = 0;
      for (const TClassRanges& c : ClassRanges) n += c.Ranges.size();
      return n;
    }();
    // Two cuts for each range, plus the two ends of the table.
    uint32_t cuts[2 * ranges + 2];
    size_t count = 0;
    cuts[count++] = 0;
    cuts[count++] = 65536;
    for (const TClassRanges& c : ClassRanges)
      for (const TRange& r : c.Ranges) {
        cuts[count++] = r.First;
        // Last is inclusive and a cut begins the next run: {9, 10} gives the cuts 9 and 11.
        cuts[count++] = r.Last + 1;
      }
    std::sort(cuts, cuts + count);
    count = size_t(std::unique(cuts, cuts + count) - cuts);
    // The cuts 0 and 65536 make the runs cover the whole table, which has no other initialisation;
    // units outside the ranges get 0.
    for (size_t i = 0; i + 1 < count; ++i) std::memset(Bits + cuts[i], ClassesOf(cuts[i]), cuts[i + 1] - cuts[i]);
  }
};

String Code2(uint32_t Code) {
  String hex = IntToHex(static_cast<long long>(Code), 1);
  // One digit is padded with a blank, so a tab gives "0x 9".
  if (hex.size() < 2) hex.insert(0, 2 - hex.size(), u' ');
  return u"0x" + hex;
}

}  // namespace

EZCLXMLException::EZCLXMLException(const String& Msg, Integer ALineNumber, Integer ALinePosition)
    : Exception(BuildMessage(Msg, ALineNumber, ALinePosition)) {
  // Otherwise both fields keep their 0, as with a negative line and a message of its own.
  if (Msg.empty() || ALineNumber > 0 || ALinePosition > 0) {
    LineNumber = ALineNumber;
    LinePosition = ALinePosition;
  }
}

EZCLXMLException::EZCLXMLException(StringView Fmt, TVarRecList Args, Integer ALineNumber, Integer ALinePosition)
    : Exception(LineSuffix(Format(Fmt, Args), ALineNumber, ALinePosition)),
      LineNumber(ALineNumber),
      LinePosition(ALinePosition) {}

const uint8_t* zcXMLCharProperties() {
  static const TCharTable table;
  return table.Bits;
}

TZCLXMLCharArgs zcXMLCharExceptionArgs(Char Ch, Char Next) {
  // A Next of 0 stands for "no following unit"; a high surrogate is then reported alone.
  if (zcXMLIsHighSurrogate(Ch) && Next != 0)
    return {String{Ch, Next}, Code2(zcXMLCombineSurrogates(Next, Ch))};
  return {Ch == 0 ? String(u".") : String(1, Ch), Code2(Ch)};
}

TZCLXMLCharArgs zcXMLCharExceptionArgs(const Char* Buffer, Integer Length, Integer Index) {
  if (Index < 0 || Index >= Length) throw EZCLXMLArgumentOutOfRangeException(u"index");
  return zcXMLCharExceptionArgs(Buffer[Index], Index + 1 < Length ? Buffer[Index + 1] : Char(0));
}

// Digits are only scanned, never converted, so a number of any length cannot overflow. "-0" and
// "000" are False, "+7" is True, and an empty text, a lone sign or "12a" falls through to the
// comparison with "true" and is False.
bool zcXMLStrToBool(StringView Text) {
  size_t i = 0;
  if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+')) i = 1;
  bool digits = i < Text.size();
  bool nonZero = false;
  for (size_t k = i; k < Text.size(); ++k) {
    if (Text[k] < u'0' || Text[k] > u'9') {
      digits = false;
      break;
    }
    if (Text[k] != u'0') nonZero = true;
  }
  if (digits) return nonZero;
  return SameText(Text, u"true");
}

String zcXMLHex4(uint32_t Code) {
  String hex = LowerCase(IntToHex(static_cast<long long>(Code), 4));
  return hex;
}
