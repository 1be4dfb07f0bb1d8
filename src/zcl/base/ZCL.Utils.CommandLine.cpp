/*
 * Keeps the process's arguments as one text and turns such texts into lists of named commands with
 * parameters. SetCommandLine stores the text; GetParams cuts off the program path, and Parse feeds
 * a text through TZCLCommandLineParser, a five-state machine that handles one token at a time. The
 * lookups search the resulting list by name. The stored text and its parsed list share one mutex,
 * and storing a new text drops the list so that the next HasCommand(Name) parses again.
 */
#include "zcl/base/ZCL.Utils.CommandLine.h"

#include <memory>
#include <mutex>

#include "zcl/base/ZCL.Utils.Logger.h"
#include "zcl/base/ZCL.Utils.Strings.h"

// Linux: there is no command line as one text; SetCommandLine rebuilds it from argv (arguments
// with blanks or empty ones in double quotes) so that GetParams keeps its contract.

namespace {

// Lock guards both other members; Commands must be dropped whenever Text changes.
struct TCommandLineStore {
  std::mutex Lock;
  String Text;
  // Text's commands, parsed at the first question about them (some are asked per drawn row).
  std::unique_ptr<TZCLCommandLineProcessor::TCommands> Commands;
};

TCommandLineStore& Store() {
  // Built at the first call, so it is ready however early in the program's start it is asked for.
  static TCommandLineStore store;
  return store;
}

// Reads the first token and tells where the rest of the text begins.
class TParamsParser : public TZCLParser {
 public:
  // The length 5 is given because the literal contains a zero character, which would otherwise end
  // it before that character.
  TParamsParser() : TZCLParser(u" \r\n", u"\"'", StringView(u" \r\n\t\0", 5)) {
    SkipDelimiters = false;
    // A quoted program path with blanks in it must count as one first token.
    QuotedTextAsSingleToken = true;
  }
  Integer Remaining() const { return FScanCount; }
};

bool IsDelimiterChar(const TZCLParserToken& Token, Char C) { return Token.DataLength == 1 && Token.Data[0] == C; }

// A drive letter with its colon ("C:") or a UNC server and share ("\\server\share").
bool StartsWithDrive(StringView Text) {
  if (Text.size() >= 2 && Text[1] == u':' &&
      ((Text[0] >= u'A' && Text[0] <= u'Z') || (Text[0] >= u'a' && Text[0] <= u'z')))
    return true;
  // The shortest match has five characters, such as "\\a\b": the server name must not be empty and
  // something must follow the separator after it.
  if (Text.size() >= 5 && (Text[0] == u'\\' || Text[0] == u'/') && Text[1] == Text[0]) {
    size_t sep = Text.find_first_of(u"\\/", 2);
    return sep != StringView::npos && sep > 2 && sep + 1 < Text.size();
  }
  return false;
}

}  // namespace

// TZCLCommandLineProcessor

String TZCLCommandLineProcessor::TCommands::ToString() const {
  String result;
  for (Integer i = 0; i < GetCount(); ++i) {
    const TCommand* command = GetItem(i);
    if (i > 0) result += u' ';
    result += command->Name;
    if (command->GetCount() > 0) {
      result += u'=';
      for (Integer j = 0; j < command->GetCount(); ++j) result += u"<" + command->GetStrings(j) + u">";
    }
  }
  return result;
}

namespace {
// "/home/me/a.zcs5proj" would read as the switch "/home": a path's first segment holds no "=",
// which a switch with a path for its value ("/log=/tmp/x") has before its second slash.
bool IsAbsolutePath(const String& Arg) {
  if (Arg.size() < 2 || Arg[0] != u'/') return false;
  // In "/home/me" the second slash is at 5 and there is no "=", so find gives npos, which is
  // greater: a path. In "/log=/tmp/x" the "=" at 4 precedes the slash at 5: a switch. "/debug" has
  // no second slash and stays a switch.
  const size_t second = Arg.find(u'/', 1);
  return second != String::npos && Arg.find(u'=') > second;
}
}  // namespace

void TZCLCommandLineProcessor::SetCommandLine(int Argc, const char* const* Argv) {
  // The arguments zse, my file and /debug give: zse "my file" /debug. The text is built before the
  // lock is taken, so the lock covers just the swap.
  String text;
  for (int i = 0; i < Argc && Argv && Argv[i]; ++i) {
    String arg = UTF8ToString(Argv[i]);
    if (i > 0) text += u' ';
    if (arg.empty() || arg.find_first_of(u" \t\r\n") != String::npos || IsAbsolutePath(arg))
      text += u'"' + arg + u'"';
    else
      text += arg;
  }
  std::lock_guard<std::mutex> guard(Store().Lock);
  Store().Text = std::move(text);
  Store().Commands.reset();
}

String TZCLCommandLineProcessor::GetCommandLine() {
  std::lock_guard<std::mutex> guard(Store().Lock);
  return Store().Text;
}

String TZCLCommandLineProcessor::GetParams() { return GetParams(GetCommandLine()); }

namespace {
// The text after the program path of the trimmed Line.
String ParamsOf(const String& Line) {
  TParamsParser parser;
  parser.Initialize(Line);
  TZCLParserToken token;
  if (!parser.GetToken(token)) return String();
  // Remaining is what the parser has not yet read. For "zse /debug", 7 of 10 characters are left
  // after the first token, so the cut is at 3 and trimming leaves "/debug".
  return zcTrim(Line.substr(Line.size() - static_cast<size_t>(parser.Remaining())));
}
}  // namespace

String TZCLCommandLineProcessor::GetParams(const String& CommandLine) {
  const String line = zcTrim(CommandLine);
  const String result = ParamsOf(line);
  LogWriteFormat(DefaultLogFile(), u"CmdLine", u"GetParams(\"%s\")->\"%s\"", {line, result});
  return result;
}

TZCLCommandLineProcessor::TCommands* TZCLCommandLineProcessor::Parse(const String& Text) {
  auto commands = std::make_unique<TCommands>();
  TZCLCommandLineParser parser;
  parser.Initialize(Text);
  parser.Parse(commands.get());
  return commands.release();
}

bool TZCLCommandLineProcessor::FindCommand(const String& CommandLine, StringView Name, String& Params) {
  Params.clear();
  // The text is parsed anew at every call and as a whole, so a program path in it is taken as a
  // parameter.
  std::unique_ptr<TCommands> commands(Parse(CommandLine));
  for (Integer i = 0; i < commands->GetCount(); ++i) {
    const TCommand* command = commands->GetItem(i);
    if (!zcSameText(command->Name, Name)) continue;
    for (Integer j = 0; j < command->GetCount(); ++j) {
      if (j > 0) Params += u';';
      Params += command->GetStrings(j);
    }
    return true;
  }
  return false;
}

bool TZCLCommandLineProcessor::HasCommand(const String& CommandLine, StringView Name) {
  String params;
  return FindCommand(CommandLine, Name, params);
}

bool TZCLCommandLineProcessor::HasCommand(StringView Name) {
  TCommandLineStore& store = Store();
  // Held through the search as well, because SetCommandLine on another thread could free the list
  // meanwhile.
  std::lock_guard<std::mutex> guard(store.Lock);
  // The switches follow the program path: a relative one ("./zephse -debug") is no parameter.
  if (!store.Commands) store.Commands.reset(Parse(ParamsOf(zcTrim(store.Text))));
  for (Integer i = 0; i < store.Commands->GetCount(); ++i)
    if (zcSameText(store.Commands->GetItem(i)->Name, Name)) return true;
  return false;
}

// TZCLCommandLineParser

TZCLCommandLineParser::TZCLCommandLineParser()
    : TZCLParser(u"-/=; \r\n", u"\"", u" "),
      FStates{&TZCLCommandLineParser::State0, &TZCLCommandLineParser::State1, &TZCLCommandLineParser::State2,
              &TZCLCommandLineParser::State3, &TZCLCommandLineParser::State4} {
  // Quoted text arrives as one token without its quotes, so a "/", ";" or blank inside it has no
  // special meaning.
  QuotedTextAsSingleToken = true;
  QuotedTextAsSingleTokenUnquote = true;
  // The state handlers act on delimiters and blanks, so the tokenizer must deliver them.
  SkipDelimiters = false;
  SkipSpaces = false;
}

// FBuffer is null after a completed Parse; this frees the one left behind when Parse was ended by
// an exception.
TZCLCommandLineParser::~TZCLCommandLineParser() { delete FBuffer; }

void TZCLCommandLineParser::Parse(TZCLCommandLineProcessor::TCommands* Commands) {
  FCommands = Commands;
  FCommand = nullptr;
  FPrevToken.Reset();
  delete FBuffer;
  FBuffer = new TZCLStringBuilder(16);
  // The start of the text counts as following a blank, so a switch may come first.
  FState = 1;
  TZCLParserToken token;
  while (GetToken(token)) {
    // The handler goes through a local: GCC 12 instruments `(this->*FStates[FState])(...)` under
    // -fsanitize=bounds with a wrong index and calls through garbage.
    const TStateHandler handler = FStates[FState];
    (this->*handler)(token);
    // State1 and State2 put this token back into the text when it turns out not to introduce a
    // switch.
    FPrevToken = token;
  }
  // The last parameter has no separator after it to flush it.
  Flush();
  delete FBuffer;
  FBuffer = nullptr;
}

void TZCLCommandLineParser::PutParam(const String& Text) {
  String param = zcTrim(Text);
  // Empty parameters vanish: "/a=;b" gives just "b".
  if (param.empty() || !FCommands) return;
  LogWriteFormat(DefaultLogFile(), u"CmdLine", u"PutParam: \"%s\"", {param});
  if (!FCommand) {
    auto command = std::make_unique<TZCLCommandLineProcessor::TCommand>();
    FCommands->Add(command.get());
    // Released after Add has returned, so the command is not leaked if Add raises.
    FCommand = command.release();
  }
  FCommand->Add(param);
}

void TZCLCommandLineParser::Flush() {
  if (!FBuffer) return;
  String text = FBuffer->ToString();
  FBuffer->SetLength(0);
  PutParam(text);
}

// Collects parameter text. A blank is not appended yet, since a switch may follow; State1 decides
// that.
void TZCLCommandLineParser::State0(const TZCLParserToken& Token) {
  switch (Token.TokenType) {
    case ttSpace:
      FState = 1;
      break;
    case ttDelimiter:
    case ttQuoteChar:
      if (IsDelimiterChar(Token, u'\r') || IsDelimiterChar(Token, u'\n'))
        Flush();
      else
        FBuffer->Append(Token.View());
      break;
    case ttQuotedText:
      // Text collected so far goes first, to keep the parameters in order; the quoted text is then
      // a parameter of its own.
      Flush();
      PutParam(Token.ToString());
      break;
    default:
      // A drive or share starts a new parameter: "a.txt C:\b.txt" gives two, while "my file" stays
      // one with its blank.
      if (StartsWithDrive(Token.View())) Flush();
      FBuffer->Append(Token.View());
      break;
  }
}

void TZCLCommandLineParser::State1(const TZCLParserToken& Token) {
  // Follows a blank. "/" may introduce a switch anywhere, but "-" not while unnamed text is being
  // collected before the first command: "my file -x.txt" stays one parameter.
  if (Token.TokenType == ttDelimiter &&
      (IsDelimiterChar(Token, u'/') ||
       (IsDelimiterChar(Token, u'-') && (FCommands->GetCount() > 0 || FBuffer->GetLength() == 0)))) {
    FState = 2;
    return;
  }
  FState = 0;
  // No switch, so the blank held back by State0 belongs to the text after all. At the very start
  // the previous token is empty.
  FBuffer->Append(FPrevToken.View());
  State0(Token);
}

void TZCLCommandLineParser::State2(const TZCLParserToken& Token) {
  if (Token.TokenType == ttText) {
    // Pending text belongs to the previous command and must be stored before FCommand changes.
    Flush();
    auto command = std::make_unique<TZCLCommandLineProcessor::TCommand>();
    command->Name = Token.ToString();
    FCommands->Add(command.get());
    FCommand = command.release();
    FState = 3;
    return;
  }
  FState = 0;
  // "a / b" is plain text: the blank and the switch character, neither of them appended so far,
  // are restored.
  FBuffer->Append(u' ');
  FBuffer->Append(FPrevToken.View());
  State0(Token);
}

void TZCLCommandLineParser::State3(const TZCLParserToken& Token) {
  if (Token.View() == u"=") {
    FState = 4;
    return;
  }
  // Without "=" the text that follows still goes to this command: "/open a.txt" gives open the
  // parameter "a.txt".
  FState = 0;
  State0(Token);
}

void TZCLCommandLineParser::State4(const TZCLParserToken& Token) {
  switch (Token.TokenType) {
    case ttSpace:
      Flush();
      FState = 1;
      // A blank ends the list, so later text no longer belongs to the switch: "/open=a;b c" gives
      // open a and b, and c goes to a new unnamed command.
      FCommand = nullptr;
      break;
    case ttDelimiter:
      if (IsDelimiterChar(Token, u';'))
        Flush();
      else
        FBuffer->Append(Token.View());
      break;
    // A lone quote character is dropped here, whereas State0 keeps it as text.
    case ttQuoteChar:
      break;
    default:
      // State0 leaves FState alone for text and quoted text, so the list goes on in this state.
      State0(Token);
      break;
  }
}
