#pragma once
// The script both halves of the source-editor benchmark set: 10,000 lines of the script
// language (procedures with comments of all three kinds, some running over lines, strings,
// numbers and keywords), and the view's size.
#include <cstdio>
#include <string>

namespace sourceeditbench {

inline constexpr int ViewWidth = 800;
inline constexpr int ViewHeight = 600;
inline constexpr int LineCount = 10000;

inline const std::u16string& Text() {
  static const std::u16string text = [] {
    static const char* const Body[] = {
        "procedure Step%d(Sender: TComponent);",
        "var",
        "  I, Count: Integer; // counters",
        "begin",
        "  { a comment that runs",
        "    over two lines }",
        "  Count := %d + $1F * 2.5e1;",
        "  for I := 0 to Count - 1 do",
        "    ShowMessage('Item ' + IntToStr(I) + #13#10); (* note *)",
        "end;",
    };
    std::u16string result;
    char line[120];
    for (int i = 0; i < LineCount; ++i) {
      std::snprintf(line, sizeof line, Body[i % 10], i / 10, i);
      for (const char* c = line; *c; ++c) result += char16_t(*c);
      if (i + 1 < LineCount) result += u"\r\n";
    }
    return result;
  }();
  return text;
}

}  // namespace sourceeditbench
