// Input files: timed key events that drive a run (tests, demos, replays).
//
// One event a line, '#' starts a comment, blank lines are ignored:
//   FRAME down KEY     FRAME up KEY     FRAME text CHARACTERS     FRAME close
// KEY is a set-1 scan code in decimal or one of the names of KeyCodeByName.
// A single digit 0..9 is the digit key; a code is written with two or more
// digits ("28", or "01" for code 1).
// Events of frame R are delivered when the R-th retrace begins.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::platform {

enum class InputKind { Down, Up, Text, Close };

struct InputEvent {
  uint64_t frame = 0;
  InputKind kind = InputKind::Down;
  uint8_t key = 0;   // Down, Up
  std::string text;  // Text: UTF-8
};

struct InputScript {
  std::vector<InputEvent> events;  // sorted by frame, stable
};

struct InputScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the text of an input file. `name` is used in error messages, which
// read "NAME:LINE: what is wrong".
InputScript ParseInputScript(std::string_view text, const std::string& name);
// Reads and parses a file; one that cannot be read (missing, a folder, over
// MAX_INPUT_BYTES) is an InputScriptError as well.
InputScript LoadInputScript(const std::string& path);

// Scan code of a key name (ESC, ENTER, SPACE, BACKSPACE, F1, F2, UP, DOWN,
// LEFT, RIGHT, CTRL, ALT, KP_PLUS, KP_MINUS, A..Z, 0..9, ...).
std::optional<uint8_t> KeyCodeByName(std::string_view name);
// The name the recorder writes for a code (a name if it has one, else digits).
std::string KeyName(uint8_t code);

// One line of an input file for an event.
std::string FormatInputEvent(const InputEvent& e);

}  // namespace zelk::platform
