#pragma once
// The text both halves of the help-code highlighter benchmark scan: 10,000 lines of skin text
// with formatting tags, parameters, url tags, self-closing tags and "?" links.
#include <string>
#include <vector>

namespace helpcodebench {
inline const std::vector<std::u16string>& Lines() {
  static const std::vector<std::u16string> lines = [] {
    std::vector<std::u16string> out;
    for (int i = 0; i < 10000; ++i) {
      const std::string n = std::to_string(i);
      const std::string line = "Line " + n + " [B]bold[/B] and [COLOR=red]red " + n +
                               "[/COLOR], see ?help_" + n + ". [URL=http://example.org/p?id=" + n +
                               "]link[/URL] [img=pic" + n + "/] [include=part" + n + "?x]";
      out.emplace_back(line.begin(), line.end());
    }
    return out;
  }();
  return lines;
}
}  // namespace helpcodebench
