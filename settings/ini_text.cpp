/*
 * Splits INI text into entries, each with its line number and current section, and a list of lines
 * it could not read. Blank lines and those starting with # or ; are skipped but still counted, so
 * the numbers match the text. A bad line does not stop the parsing.
 */
#include "settings/ini_text.h"

namespace zelk::settings {
namespace {

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

IniText ParseIni(std::string_view text) {
  IniText ini;
  std::string section;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // A byte-order mark in front of the first line is an editor's, not ours.
    const std::string_view line = Trim(number == 1 && raw.starts_with("\xEF\xBB\xBF") ? raw.substr(3) : raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::string_view name = Trim(line.substr(1, line.size() - 1 - (line.back() == ']')));
      // A header that fails here falls through to the damaged list, and section keeps its former
      // value.
      if (line.back() == ']' && !name.empty() && name.find_first_of("[]") == std::string_view::npos) {
        section = name;
        continue;
      }
    } else if (const size_t eq = line.find('='); eq != std::string_view::npos && eq > 0) {
      // The line is trimmed and eq is above 0, so the name cannot be empty. Only the first =
      // splits: a=b=c gives a and b=c.
      const std::string_view name = Trim(line.substr(0, eq));
      ini.entries.push_back(
          {number, section, std::string(name), std::string(Trim(line.substr(eq + 1))), std::string(line)});
      continue;
    }
    ini.damaged.push_back({number, std::string(line)});
  }
  return ini;
}

std::string Printable(std::string_view line) {
  std::string out;
  // Bytes from 0x80 up become ? whether char is signed or not.
  for (const char c : line.substr(0, 60)) out += c >= 0x20 && c < 0x7F ? c : '?';
  if (line.size() > 60) out += "...";
  return out;
}

}  // namespace zelk::settings
