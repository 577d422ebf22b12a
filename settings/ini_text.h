// The settings file's text: "[section]" lines, "name = value" lines, and
// comments (lines starting with '#' or ';'). Every other line is reported
// by its number, so a damaged line costs only itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelk::settings {

struct IniEntry {
  int line;  // from 1
  std::string section;
  std::string name;
  std::string value;
  std::string text;  // the whole line, trimmed, as the warning shows it
};

struct IniProblem {
  int line;
  std::string text;
};

struct IniText {
  std::vector<IniEntry> entries;
  std::vector<IniProblem> damaged;
};

IniText ParseIni(std::string_view text);

// A line of the file as a terminal shows it safely: control and non-ASCII
// bytes as '?', at most 60 characters.
std::string Printable(std::string_view line);

}  // namespace zelk::settings
