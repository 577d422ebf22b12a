// The settings the game keeps between runs, in "settings.ini" in the
// settings folder: sound, skid marks, track, laps, players, the rival, each
// player's five keys by name, and the window's scale and full screen. Read at
// start-up; written (whole, atomically) when the options screen or the key
// setup is left and when full screen is toggled. The command line's
// settings override the file for one run and are not written back unless
// the player changes them in the game. A race run on settings that are not
// the player's (the title's demo, an online race on the host's choices)
// leaves the file the player's own, whenever it is written.
//
// Adding a setting is one line in the table of settings_file.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/faces/window_options.h"
#include "platform/sound/speaker_model.h"

namespace zelk::settings {

constexpr const char* SETTINGS_FILE = "settings.ini";

// A setting given on the command line: "laps" = "6" for --laps 6.
struct Override {
  std::string setting;  // "section.name", e.g. "game.laps", "window.fullscreen"
  std::string value;
  std::string option;  // how the command line said it, for messages
};

// The window's settings, as the file and the command line give them; the
// program's entry opens the window with them.
extern platform::WindowOptions window;
// How the speaker sounds (the speaker model or raw, the volume), as the file
// and the command line give them; the machine is made with them.
extern platform::SpeakerVoice sound;

// Reads `path` when `keep` (else the built-in defaults stand and nothing is
// ever written), then the command line's settings. Returns a warning for
// each line skipped, each wrong value and a file that cannot be read, for
// the terminal.
std::vector<std::string> OpenSettings(const std::string& path, bool keep,
                                      const std::vector<Override>& overrides);
// Puts the settings into the game: called once the start-up has set its
// defaults. Nothing happens unless OpenSettings was called.
void ApplySettings();
// True when this run keeps the settings: a player's run, not one that plays
// or records a script or starts from the built-in settings.
bool SettingsKept();
// Writes the settings file now, when settings are kept; a failure is a
// warning on the terminal.
void SaveSettings();
// What SaveSettings writes.
std::string SettingsText();
// Back to no settings at all (tests).
void CloseSettings();

}  // namespace zelk::settings
