/*
 * Converts component streams between a readable text form and the tagged binary form, and tells
 * which of the two a stream holds. Going to binary, a scanner keeps one token of lookahead and a
 * recursive parser writes each element through a TWriter as soon as it is recognised, so output is
 * already partly written when a later syntax error raises. Going to text, an emitter walks the
 * TReader's values and gathers the current line in a pending buffer that nested values flush. Both
 * directions go by value types alone and limit nesting to the reader's own maximum.
 */
#include "rtl/RTL.Streaming.Text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "rtl/RTL.Format.h"
#include "rtl/RTL.Streaming.h"
#include "rtl/RTL.Streams.h"
#include "rtl/RTL.Strings.h"

namespace {

constexpr Integer MaxNesting = TReader::MaxDepth;

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
int HexValue(char C) { return HexDigitValue(static_cast<unsigned char>(C)); }

// ---- text to binary ---------------------------------------------------------------------------------

enum class TToken { Eof, Symbol, Ident, Integer, Float, String };

// Scanner and parser in one. The token fields describe the current token, FPos stands just behind
// it, and each parse method starts on its first token and leaves on the one after its last.
class TTextParser {
 public:
  TTextParser(std::string Text, TWriter& Writer) : FText(std::move(Text)), FWriter(Writer) { Next(); }

  // Writes an optional flag prefix, the class name, the object name, the properties, a list end,
  // the child objects and a second list end. Both lists are closed even when empty, because the
  // reader expects two ends for each object.
  void ParseObject(Integer Depth) {
    if (Depth > MaxNesting) Error(u"Nesting too deep");
    TFilerFlags flags;
    if (IsKeyword("inherited"))
      flags.Include(ffInherited);
    else if (IsKeyword("inline"))
      flags.Include(ffInline);
    else if (!IsKeyword("object"))
      Error(u"'object' expected");
    Next();
    // The text puts the name before the class, 'object Button1: TButton', while the binary has the
    // class first. Without a colon the single identifier is the class and the name stays empty.
    String name, className = ExpectIdent();
    if (FToken == TToken::Symbol && FSymbol == ':') {
      Next();
      name = className;
      className = ExpectIdent();
    }
    Int64 childPos = 0;
    if (FToken == TToken::Symbol && FSymbol == '[') {
      Next();
      childPos = ExpectInteger();
      ExpectSymbol(']');
      flags.Include(ffChildPos);
    }
    if (!flags.Empty()) {
      // The high four bits mark the byte as a prefix and each flag sets the bit of its ordinal
      // below them. Without flags no prefix is written, and the reader then finds the length byte
      // of the class name here.
      Byte prefix = 0xF0;
      for (Integer f = ffInherited; f <= ffInline; ++f)
        if (flags.Contains(static_cast<TFilerFlag>(f))) prefix |= static_cast<Byte>(1 << f);
      FWriter.WriteValue(static_cast<TValueType>(prefix));
      if (flags.Contains(ffChildPos)) FWriter.WriteInteger(childPos);
    }
    FWriter.WriteStr(className);
    FWriter.WriteStr(name);
    // These four words end the property list, so they can't serve as property names here. At the
    // end of the text ParseProperty raises, which stops the loop.
    while (!IsKeyword("object") && !IsKeyword("inherited") && !IsKeyword("inline") && !IsKeyword("end"))
      ParseProperty(Depth);
    FWriter.WriteListEnd();
    while (!IsKeyword("end")) ParseObject(Depth + 1);
    FWriter.WriteListEnd();
    Next();
  }

  void ExpectEof() {
    if (FToken != TToken::Eof) Error(u"End of text expected");
  }

 private:
  [[noreturn]] void Error(const String& Message) {
    throw EParserError(u"%s on line %d", {Message, FLine});
  }

  void SkipBlanks() {
    for (;;) {
      while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= ' ') {
        if (FText[FPos] == '\n') ++FLine;
        ++FPos;
      }
      // Comments: // to the end of the line.
      if (FPos + 1 < FText.size() && FText[FPos] == '/' && FText[FPos + 1] == '/') {
        while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
        continue;
      }
      return;
    }
  }

  void Next() {
    SkipBlanks();
    FTokenText.clear();
    FStringValue.clear();
    if (FPos >= FText.size()) {
      FToken = TToken::Eof;
      return;
    }
    const char c = FText[FPos];
    if (IsIdentStart(c)) {
      // Dots belong to the identifier, so the path 'Font.Color' and the reference 'Form1.Edit1'
      // are one token each.
      const size_t start = FPos;
      while (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == '.')) ++FPos;
      FTokenText = FText.substr(start, FPos - start);
      FToken = TToken::Ident;
    } else if (c == '\'' || c == '#') {
      ReadStringToken();
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1]))) {
      // A sign belongs to the number only when a digit follows; otherwise '+' is the symbol that
      // joins strings.
      ReadNumberToken();
    } else {
      FToken = TToken::Symbol;
      FSymbol = c;
      ++FPos;
    }
  }

  // Reads adjoining quoted parts and character codes as one token: 'Hello'#13#10'world' gives
  // twelve characters. Quoted bytes are collected in utf8 and decoded in one go, so a multi-byte
  // character is not split.
  void ReadStringToken() {
    std::string utf8;
    for (;;) {
      if (FPos < FText.size() && FText[FPos] == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n') Error(u"Unterminated string");
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              utf8 += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          utf8 += FText[FPos++];
        }
      } else if (FPos < FText.size() && FText[FPos] == '#') {
        // Text gathered so far has to be added before the code, or the characters would change
        // order.
        FStringValue += UTF8ToString(utf8);
        utf8.clear();
        ++FPos;
        uint32_t code = 0;
        size_t digits = 0;
        if (FPos < FText.size() && FText[FPos] == '$') {
          ++FPos;
          // The digit limits keep code far from overflowing; the largest values, 0xFFFFF here and
          // 999999 in decimal, are caught by the range check below. A character above 0xFFFF takes
          // two surrogate codes, such as #55357#56832 for U+1F600.
          while (FPos < FText.size() && HexValue(FText[FPos]) >= 0 && digits < 5) {
            code = code * 16 + static_cast<uint32_t>(HexValue(FText[FPos++]));
            ++digits;
          }
        } else {
          while (FPos < FText.size() && IsDigit(FText[FPos]) && digits < 6) {
            code = code * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
            ++digits;
          }
        }
        if (digits == 0 || code > 0xFFFF) Error(u"Invalid character code");
        FStringValue += static_cast<Char>(code);
      } else {
        break;
      }
    }
    FStringValue += UTF8ToString(utf8);
    FToken = TToken::String;
  }

  // Accepts $ followed by hexadecimal digits, or a decimal number with optional sign, fraction,
  // exponent and one-letter type suffix. A fraction, exponent or suffix makes it a Float token, so
  // 10 is an integer while 10.0 and 10s are floats.
  void ReadNumberToken() {
    const size_t start = FPos;
    if (FText[FPos] == '$') {
      ++FPos;
      uint64_t value = 0;
      size_t digits = 0;
      while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) {
        // Sixteen digits fill 64 bits, leading zeros counted. The bits are kept as they are, so
        // $FFFFFFFFFFFFFFFF becomes -1.
        if (++digits > 16) Error(u"Number out of range");
        value = value * 16 + static_cast<uint64_t>(HexValue(FText[FPos++]));
      }
      if (digits == 0) Error(u"Invalid number");
      FIntValue = static_cast<Int64>(value);
      FToken = TToken::Integer;
      return;
    }
    if (FText[FPos] == '-' || FText[FPos] == '+') ++FPos;
    bool isFloat = false;
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    if (FPos < FText.size() && FText[FPos] == '.') {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      isFloat = true;
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+')) ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    std::string number = FText.substr(start, FPos - start);
    if (!number.empty() && number[0] == '+') number.erase(0, 1);
    FFloatSuffix = 0;
    if (FPos < FText.size() && (FText[FPos] == 's' || FText[FPos] == 'S' || FText[FPos] == 'c' ||
                                FText[FPos] == 'C' || FText[FPos] == 'd' || FText[FPos] == 'D')) {
      FFloatSuffix = static_cast<char>(FText[FPos++] | 0x20);
      isFloat = true;
    }
    const char* first = number.data();
    const char* last = first + number.size();
    if (isFloat) {
      auto [end, ec] = std::from_chars(first, last, FFloatValue);
      // Requiring the whole text to be used up rejects an exponent without digits: from '1e' only
      // the '1' would be converted.
      if (ec != std::errc() || end != last) Error(u"Invalid number");
      FToken = TToken::Float;
    } else {
      auto [end, ec] = std::from_chars(first, last, FIntValue);
      if (ec == std::errc::result_out_of_range) Error(u"Number out of range");
      if (ec != std::errc() || end != last) Error(u"Invalid number");
      FToken = TToken::Integer;
    }
  }

  bool IsKeyword(const char* Word) const { return FToken == TToken::Ident && SameTextAscii(FTokenText, Word); }

  String ExpectIdent() {
    if (FToken != TToken::Ident) Error(u"Identifier expected");
    String result = UTF8ToString(FTokenText);
    Next();
    return result;
  }

  Int64 ExpectInteger() {
    if (FToken != TToken::Integer) Error(u"Integer expected");
    const Int64 value = FIntValue;
    Next();
    return value;
  }

  void ExpectSymbol(char Symbol) {
    if (FToken != TToken::Symbol || FSymbol != Symbol) Error(Format(u"'%s' expected", {String(1, Char(Symbol))}));
    Next();
  }

  void ParseProperty(Integer Depth) {
    if (FToken != TToken::Ident) Error(u"Property name expected");
    FWriter.WriteStr(UTF8ToString(FTokenText));
    Next();
    ExpectSymbol('=');
    ParseValue(Depth);
  }

  void ParseValue(Integer Depth) {
    if (Depth > MaxNesting) Error(u"Nesting too deep");
    switch (FToken) {
      case TToken::Integer:
        FWriter.WriteInteger(FIntValue);
        Next();
        return;
      case TToken::Float:
        WriteFloat();
        Next();
        return;
      case TToken::String: {
        String value = FStringValue;
        Next();
        // The parts are joined before anything is written, because the binary form puts the length
        // ahead of the characters.
        while (FToken == TToken::Symbol && FSymbol == '+') {
          Next();
          if (FToken != TToken::String) Error(u"String expected");
          value += FStringValue;
          Next();
        }
        FWriter.WriteString(value);
        return;
      }
      case TToken::Ident:
        FWriter.WriteIdent(UTF8ToString(FTokenText));
        Next();
        return;
      case TToken::Symbol:
        break;
      case TToken::Eof:
        Error(u"Value expected");
    }
    switch (FSymbol) {
      // An empty name ends the set, so [] is just the type byte and that terminator. A comma has
      // to be followed by another element.
      case '[': {
        FWriter.WriteValue(vaSet);
        Next();
        if (FToken != TToken::Symbol || FSymbol != ']') {
          for (;;) {
            FWriter.WriteStr(ExpectIdent());
            if (FToken == TToken::Symbol && FSymbol == ']') break;
            ExpectSymbol(',');
          }
        }
        Next();
        FWriter.WriteStr(u"");
        return;
      }
      case '(':
        FWriter.WriteListBegin();
        Next();
        while (FToken != TToken::Symbol || FSymbol != ')') ParseValue(Depth + 1);
        Next();
        FWriter.WriteListEnd();
        return;
      case '{':
        // No Next before this call: FPos is just behind the brace, and the data is read as raw
        // characters instead of tokens.
        ParseBinary();
        return;
      case '<':
        FWriter.WriteValue(vaCollection);
        Next();
        while (FToken != TToken::Symbol || FSymbol != '>') {
          if (!IsKeyword("item")) Error(u"'item' expected");
          Next();
          if (FToken == TToken::Symbol && FSymbol == '[') {
            Next();
            FWriter.WriteInteger(ExpectInteger());
            ExpectSymbol(']');
          }
          FWriter.WriteListBegin();
          while (!IsKeyword("end")) ParseProperty(Depth + 1);
          Next();
          FWriter.WriteListEnd();
        }
        Next();
        FWriter.WriteListEnd();
        return;
      default:
        Error(u"Invalid property value");
    }
  }

  void WriteFloat() {
    switch (FFloatSuffix) {
      case 's':
        if (!(std::fabs(FFloatValue) <= 3.4028234663852886e38)) Error(u"Number out of range");
        FWriter.WriteSingle(static_cast<float>(FFloatValue));
        break;
      case 'c': {
        // Currency is stored as a 64-bit integer in ten-thousandths: 12.34c is written as 123400.
        const double scaled = std::round(FFloatValue * 10000.0);
        // Beyond 2^53 the scaled value would no longer be exact.
        if (!(std::fabs(scaled) <= 9007199254740992.0)) Error(u"Number out of range");
        const Int64 value = static_cast<Int64>(scaled);
        FWriter.WriteValue(vaCurrency);
        FWriter.GetStream()->WriteBuffer(&value, 8);
        break;
      }
      case 'd':
        FWriter.WriteValue(vaDate);
        FWriter.GetStream()->WriteBuffer(&FFloatValue, 8);
        break;
      default:
        FWriter.WriteDouble(FFloatValue);
        break;
    }
  }

  // '{' has been seen; hexadecimal digits in pairs, blanks between them, up to '}'.
  void ParseBinary() {
    TBytes data;
    // The first digit of an unfinished pair, or -1 when none is waiting, since 0 is a digit. For
    // 0A it holds 0, and the second digit yields 0 * 16 + 10 = 10.
    int high = -1;
    for (;;) {
      if (FPos >= FText.size()) Error(u"'}' expected");
      const char c = FText[FPos++];
      if (c == '}') break;
      // SkipBlanks does not see these characters, so line breaks have to be counted here for later
      // error messages.
      if (c == '\n') ++FLine;
      if (static_cast<unsigned char>(c) <= ' ') continue;
      const int v = HexValue(c);
      if (v < 0) Error(u"Invalid binary value");
      if (high < 0) {
        high = v;
      } else {
        data.push_back(static_cast<Byte>(high * 16 + v));
        high = -1;
      }
    }
    if (high >= 0) Error(u"Invalid binary value");
    FWriter.WriteBinary(data);
    Next();
  }

  std::string FText;
  TWriter& FWriter;
  size_t FPos = 0;
  Integer FLine = 1;
  TToken FToken = TToken::Eof;
  std::string FTokenText;
  char FSymbol = 0;
  String FStringValue;
  Int64 FIntValue = 0;
  double FFloatValue = 0;
  char FFloatSuffix = 0;
};

// ---- binary to text ---------------------------------------------------------------------------------

class TTextEmitter {
 public:
  TTextEmitter(TReader& Reader, TStream* Output) : FReader(Reader), FOutput(Output) {}

  // Reads in the order ParseObject writes and puts the name back in front of the class. Each level
  // indents by two, so Indent / 2 bounds the depth without a counter of its own.
  void ConvertObject(Integer Indent) {
    if (Indent / 2 > MaxNesting) throw EReadError(u"Invalid stream format");
    // Only peeked: unless the high four bits are all set, this is the length byte of the class
    // name, which ReadStr still needs.
    const Byte first = FReader.NextValue();
    std::string keyword = "object";
    std::string position;
    if ((first & 0xF0) == 0xF0) {
      FReader.ReadValue();
      if (first & (1 << ffInherited)) keyword = "inherited";
      if (first & (1 << ffInline)) keyword = "inline";
      if (first & (1 << ffChildPos)) position = " [" + std::to_string(FReader.ReadInt64()) + "]";
    }
    const std::string className = StringToUTF8(FReader.ReadStr());
    const std::string name = StringToUTF8(FReader.ReadStr());
    Line(Indent, keyword + " " + (name.empty() ? "" : name + ": ") + className + position);
    while (!FReader.EndOfList()) ConvertProperty(Indent + 2);
    FReader.ReadListEnd();
    while (!FReader.EndOfList()) ConvertObject(Indent + 2);
    FReader.ReadListEnd();
    Line(Indent, "end");
  }

 private:
  void Emit(const std::string& Text) { FOutput->WriteBuffer(Text.data(), static_cast<Int64>(Text.size())); }
  void Line(Integer Indent, const std::string& Text) { Emit(std::string(static_cast<size_t>(Indent), ' ') + Text + "\n"); }

  // Starts the pending line with the name and lets ConvertValue extend it. Values that span lines
  // emit the finished ones themselves, so what is left here is the last line.
  void ConvertProperty(Integer Indent) {
    FPending = std::string(static_cast<size_t>(Indent), ' ') + StringToUTF8(FReader.ReadStr()) + " = ";
    ConvertValue(Indent);
    Emit(FPending + "\n");
    FPending.clear();
  }

  // Opens and closes quotes as the text changes between printable ASCII and other characters,
  // which become decimal UTF-16 codes: an e with acute accent is #233. An empty string gives '' so
  // that the parser still finds a value.
  static std::string QuoteString(const String& Value) {
    if (Value.empty()) return "''";
    std::string result;
    bool quoted = false;
    for (Char c : Value) {
      if (c >= 32 && c < 127) {
        if (!quoted) result += '\'';
        quoted = true;
        if (c == u'\'') result += '\'';
        result += static_cast<char>(c);
      } else {
        if (quoted) result += '\'';
        quoted = false;
        result += '#' + std::to_string(static_cast<unsigned>(c));
      }
    }
    if (quoted) result += '\'';
    return result;
  }

  // Gives the shortest digits that read back as the same double. Infinity and NaN raise, as the
  // text form has no notation for them.
  static std::string FloatText(double Value) {
    if (!std::isfinite(Value)) throw EReadError(u"Invalid property value");
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Value);
    std::string text(buffer, end);
    // 10.0 comes out as '10', which the parser would take for an integer, so '.0' is added;
    // '1e+30' already shows that it is a float.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
  }

  // Appends the value to the pending line; lists, collections and binary data span lines.
  void ConvertValue(Integer Indent) {
    if (Indent / 2 > MaxNesting) throw EReadError(u"Invalid stream format");
    // Peeked, because the typed read methods consume the type byte themselves. Sets, lists and
    // collections are taken apart here and skip it with ReadValue.
    const TValueType type = FReader.NextValue();
    switch (type) {
      case vaInt8:
      case vaInt16:
      case vaInt32:
      case vaInt64:
        FPending += std::to_string(FReader.ReadInt64());
        return;
      // Extended values pass through double and get no suffix, so converting back yields vaDouble.
      case vaExtended:
      case vaDouble:
        FPending += FloatText(FReader.ReadFloat());
        return;
      case vaSingle:
        FPending += FloatText(static_cast<float>(FReader.ReadFloat())) + "s";
        return;
      case vaCurrency:
        FPending += FloatText(FReader.ReadFloat()) + "c";
        return;
      case vaDate:
        FPending += FloatText(FReader.ReadFloat()) + "d";
        return;
      case vaString:
      case vaLString:
      case vaWString:
      case vaUTF8String:
        FPending += QuoteString(FReader.ReadString());
        return;
      case vaIdent:
      case vaFalse:
      case vaTrue:
      case vaNil:
      case vaNull:
        FPending += StringToUTF8(FReader.ReadIdent());
        return;
      case vaSet: {
        FReader.ReadValue();
        FPending += '[';
        bool first = true;
        for (String e = FReader.ReadStr(); !e.empty(); e = FReader.ReadStr()) {
          if (!first) FPending += ", ";
          first = false;
          FPending += StringToUTF8(e);
        }
        FPending += ']';
        return;
      }
      case vaBinary: {
        const TBytes data = FReader.ReadBinary();
        static const char hex[] = "0123456789ABCDEF";
        FPending += '{';
        for (size_t i = 0; i < data.size(); ++i) {
          if (i % 32 == 0) {
            Emit(FPending + "\n");
            FPending = std::string(static_cast<size_t>(Indent + 2), ' ');
          }
          FPending += hex[data[i] >> 4];
          FPending += hex[data[i] & 15];
        }
        FPending += '}';
        return;
      }
      case vaList:
        FReader.ReadValue();
        FPending += '(';
        while (!FReader.EndOfList()) {
          Emit(FPending + "\n");
          FPending = std::string(static_cast<size_t>(Indent + 2), ' ');
          ConvertValue(Indent + 2);
        }
        FReader.ReadListEnd();
        FPending += ')';
        return;
      case vaCollection:
        FReader.ReadValue();
        FPending += '<';
        while (!FReader.EndOfList()) {
          std::string item = "item";
          switch (FReader.NextValue()) {
            case vaInt8:
            case vaInt16:
            case vaInt32:
            case vaInt64:
              item += " [" + std::to_string(FReader.ReadInt64()) + "]";
              break;
            default:
              break;
          }
          Emit(FPending + "\n");
          // ConvertProperty overwrites FPending, so the line before has to be out by now.
          FPending.clear();
          Line(Indent + 2, item);
          FReader.CheckValue(vaList);
          while (!FReader.EndOfList()) ConvertProperty(Indent + 4);
          FReader.ReadListEnd();
          // Left pending, so that the next item breaks the line or the closing bracket joins it as
          // 'end>'.
          FPending = std::string(static_cast<size_t>(Indent + 2), ' ') + "end";
        }
        FReader.ReadListEnd();
        FPending += '>';
        return;
      default:
        throw EReadError(u"Invalid stream format");
    }
  }

  TReader& FReader;
  TStream* FOutput;
  std::string FPending;
};

}  // namespace

// Looks at no more than the first 64 bytes, so a keyword pushed beyond them by blanks gives
// sofUnknown. A UTF-8 byte order mark is skipped, and such a stream is reported as sofText too.
TStreamOriginalFormat TestStreamFormat(TStream* Stream) {
  const Int64 position = Stream->GetPosition();
  char buffer[64];
  const Integer count = Stream->Read(buffer, sizeof buffer);
  Stream->SetPosition(position);
  std::string_view head(buffer, static_cast<size_t>(count < 0 ? 0 : count));
  if (head.substr(0, 4) == "TPF0") return sofBinary;
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  while (!head.empty() && static_cast<unsigned char>(head.front()) <= ' ') head.remove_prefix(1);
  for (const char* keyword : {"object", "inherited", "inline"}) {
    const size_t n = std::strlen(keyword);
    // A further character is required and must not continue the word, so 'objects' does not count
    // as 'object'.
    if (head.size() > n && SameTextAscii(head.substr(0, n), keyword) && !IsIdentChar(head[n])) return sofText;
  }
  return sofUnknown;
}

// Takes the rest of the input into memory and converts one object. Text after its 'end' other than
// blanks and comments raises.
void ObjectTextToBinary(TStream* Input, TStream* Output) {
  const Int64 size = Input->GetSize() - Input->GetPosition();
  if (size < 0 || size > INT32_MAX) throw EParserError(u"Text too large");
  std::string text(static_cast<size_t>(size), '\0');
  Input->ReadBuffer(text.data(), size);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  TWriter writer(Output);
  TTextParser parser(std::move(text), writer);
  writer.WriteSignature();
  parser.ParseObject(0);
  parser.ExpectEof();
}

// Converts the one root object and leaves whatever follows it in the input unread.
void ObjectBinaryToText(TStream* Input, TStream* Output) {
  TReader reader(Input);
  reader.ReadSignature();
  TTextEmitter emitter(reader, Output);
  emitter.ConvertObject(0);
}
