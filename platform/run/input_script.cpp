/*
 * Reads and writes the text form of timed input events. LoadInputScript fetches a file and hands
 * it to ParseInputScript, which cuts each line into words with NextWord, looks keys up with
 * KeyCodeByName and sorts the result by frame. The first bad line ends the parse with an
 * InputScriptError, so a script is never returned in part. FormatInputEvent goes the other way,
 * one event at a time, with KeyName choosing how a key is written.
 */
#include "platform/run/input_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "platform/files/quote.h"
#include "platform/run/run_files.h"
#include "platform/pc/scan_codes.h"

namespace zelk::platform {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Takes the next word off the front of s, together with just one separator after it. Further
// blanks stay in s, which text events depend on: "5 text  hi" leaves " hi" once "text" is taken.
// With nothing left the word is empty.
std::string_view NextWord(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  size_t end = s.find_first_of(" \t\r");
  std::string_view word = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view{} : s.substr(end + 1);
  return word;
}

[[noreturn]] void Fail(const std::string& name, size_t line, const std::string& what) {
  throw InputScriptError(name + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

// Names are tried before numbers, so a single digit can only match as a name. A number must use up
// the whole word, have two characters or more and lie in 1..127: "28" is code 28, while "2x" and
// "128" give nothing.
std::optional<uint8_t> KeyCodeByName(std::string_view name) {
  for (const keys::NamedKey& k : keys::NamedKeys()) {
    if (k.name == name) return k.code;
  }
  unsigned value = 0;
  auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (ec == std::errc() && ptr == name.data() + name.size() && !name.empty() && name.size() > 1 &&
      value >= 1 && value <= 127) {
    return static_cast<uint8_t>(value);
  }
  return std::nullopt;
}

std::string KeyName(uint8_t code) {
  for (const keys::NamedKey& k : keys::NamedKeys()) {
    // Digits as names would read like scan codes; write those as numbers.
    if (k.code == code && !(k.name.size() == 1 && k.name[0] >= '0' && k.name[0] <= '9')) {
      return std::string(k.name);
    }
  }
  // A code is written with two digits at least, so it never reads as a digit key.
  char digits[4];
  // The 5 key, scan code 6, comes out as "06": "5" was passed over above, and a bare "6" would
  // read back as another key.
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(code));
  return digits;
}

std::string FormatInputEvent(const InputEvent& e) {
  std::string line = std::to_string(e.frame);
  switch (e.kind) {
    case InputKind::Down:
      return line + " down " + KeyName(e.key);
    case InputKind::Up:
      return line + " up " + KeyName(e.key);
    case InputKind::Text:
      // One blank before the text, since the parser drops just one and keeps the rest as typed.
      return line + " text " + e.text;
    case InputKind::Close:
      return line + " close";
  }
  return line;
}

InputScript ParseInputScript(std::string_view text, const std::string& name) {
  InputScript script;
  size_t lineNo = 0;
  // The lineNo test lets an empty text through once; it yields an empty script, not an error.
  while (!text.empty() || lineNo == 0) {
    ++lineNo;
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    std::string_view rest = line;
    std::string_view first = NextWord(rest);
    if (first.empty() || first[0] == '#') {
      if (text.empty()) break;
      continue;
    }
    InputEvent e;
    // Reading into an unsigned number refuses a minus sign, and a value too large for 64 bits sets
    // ec. The check on ptr catches trailing characters, as in "12x".
    auto [ptr, ec] = std::from_chars(first.data(), first.data() + first.size(), e.frame);
    if (ec != std::errc() || ptr != first.data() + first.size()) {
      Fail(name, lineNo, "expected a frame number, found " + Quote(first));
    }
    std::string_view verb = NextWord(rest);
    if (verb == "down" || verb == "up") {
      e.kind = verb == "down" ? InputKind::Down : InputKind::Up;
      std::string_view key = NextWord(rest);
      if (key.empty()) Fail(name, lineNo, "missing key after " + Quote(verb));
      std::optional<uint8_t> code = KeyCodeByName(key);
      if (!code) Fail(name, lineNo, "unknown key " + Quote(key));
      e.key = *code;
      std::string_view extra = Trim(rest);
      // A comment may follow the key, as in "5 down A # jump"; anything else is an error.
      if (!extra.empty() && extra[0] != '#') Fail(name, lineNo, "unexpected " + Quote(extra));
    } else if (verb == "text") {
      // Here '#' starts no comment: it is part of the text, as are trailing blanks.
      e.kind = InputKind::Text;
      // The rest of the line as typed, after the single separating blank.
      std::string_view raw = rest;
      while (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      e.text = std::string(raw);
    } else if (verb == "close") {
      e.kind = InputKind::Close;
      std::string_view extra = Trim(rest);
      if (!extra.empty() && extra[0] != '#') Fail(name, lineNo, "unexpected " + Quote(extra));
    } else if (verb.empty()) {
      Fail(name, lineNo, "missing event after the frame number");
    } else {
      Fail(name, lineNo, "unknown event " + Quote(verb) + " (down, up, text or close)");
    }
    if (e.frame == 0) Fail(name, lineNo, "frame numbers start at 1");
    script.events.push_back(std::move(e));
    if (text.empty()) break;
  }
  // Lines may come in any order of frames. The sort must be stable, so that a down and an up of
  // one key in the same frame keep the order of the file.
  std::stable_sort(script.events.begin(), script.events.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
  return script;
}

InputScript LoadInputScript(const std::string& path) {
  std::string text;
  try {
    text = ReadInputFile(path, "the input file");
  } catch (const RunFileError& e) {
    // Callers then have one error type to catch. The message already names the file, so it passes
    // unchanged.
    throw InputScriptError(e.what());
  }
  return ParseInputScript(text, path);
}

}  // namespace zelk::platform
