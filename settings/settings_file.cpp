#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "core/settings.h"
#include "gfx/car_rasterizer.h"
#include "dev/key_names.h"
#include "hiscore/hiscore_file.h"
#include "platform/faces/console.h"
#include "platform/faces/host.h"
#include "platform/files/files.h"
#include "platform/net/records_client.h"
#include "race/car.h"
#include "settings/ini_text.h"

namespace zelk::settings {

platform::WindowOptions window;
platform::SpeakerVoice sound;

namespace {

// A setting's value is a whole number in the game (a switch, a count, a
// scan code); the file holds it as text.
struct Value {
  std::function<int()> read;
  std::function<void(int)> write;
  std::function<std::optional<int>(std::string_view)> parse;  // nothing: not a value of this setting
  std::function<std::string(int)> format;
  std::string expected;  // what a value looks like, for the warning
};

struct Setting {
  const char* section;
  const char* name;
  Value value;
  // Left out of the file while its value is empty.
  bool onlyWhenSet = false;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

std::optional<int> Number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

Value OnOff(bool* target) {
  return {[target] { return *target ? 1 : 0; }, [target](int v) { *target = v != 0; },
          [](std::string_view text) -> std::optional<int> {
            const std::string t = Lower(text);
            if (t == "on" || t == "yes" || t == "true" || t == "1") return 1;
            if (t == "off" || t == "no" || t == "false" || t == "0") return 0;
            return std::nullopt;
          },
          [](int v) { return std::string(v ? "on" : "off"); }, "on or off"};
}

template <typename T>
Value OneOf(T* target, std::vector<int> allowed) {
  std::string expected;
  for (size_t i = 0; i < allowed.size(); ++i) {
    expected += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + std::to_string(allowed[i]);
  }
  return {[target] { return static_cast<int>(*target); }, [target](int v) { *target = static_cast<T>(v); },
          [allowed](std::string_view text) -> std::optional<int> {
            const std::optional<int> n = Number(text);
            for (int a : allowed) {
              if (n == a) return a;
            }
            return std::nullopt;
          },
          [](int v) { return std::to_string(v); }, expected};
}

// A driving key of player 1 or 2, by the name the key setup shows.
Value Key(int player, uint16_t core::DrivingKeys::*binding) {
  return {[player, binding] { return core::gameSettings.keys[player].*binding & 0xFF; },
          [player, binding](int v) { core::gameSettings.keys[player].*binding = static_cast<uint16_t>(v); },
          [](std::string_view text) -> std::optional<int> {
            const std::optional<uint8_t> code = dev::KeyNamed(text);
            return code ? std::optional<int>(*code) : std::nullopt;
          },
          [](int v) {
            const char* name = dev::NameOfKey(static_cast<uint8_t>(v));
            return std::string(name ? name : "");
          },
          "the name of a key the key setup takes (A KEY .. Z KEY, LEFT ARROW, CTRL KEY, ...)"};
}

// The computer rival of one-player races, by its level's word.
Value Rival(core::RivalLevel* target) {
  return {[target] { return static_cast<int>(*target); },
          [target](int v) { *target = static_cast<core::RivalLevel>(v); },
          [](std::string_view text) -> std::optional<int> {
            const std::string t = Lower(text);
            for (int level = 0; level <= static_cast<int>(core::RivalLevel::Ace); ++level) {
              if (t == core::RivalWord(static_cast<core::RivalLevel>(level))) return level;
            }
            return std::nullopt;
          },
          [](int v) { return std::string(core::RivalWord(static_cast<core::RivalLevel>(v))); },
          "off, rookie, pro or ace"};
}

// The speaker model, or the raw square wave.
Value Speaker(bool* raw) {
  return {[raw] { return *raw ? 1 : 0; }, [raw](int v) { *raw = v != 0; },
          [](std::string_view text) -> std::optional<int> {
            const std::string t = Lower(text);
            if (t == "model") return 0;
            if (t == "raw") return 1;
            return std::nullopt;
          },
          [](int v) { return std::string(v ? "raw" : "model"); }, "model or raw"};
}

Value Volume(int* target) {
  return {[target] { return *target; }, [target](int v) { *target = v; },
          [](std::string_view text) -> std::optional<int> {
            const std::optional<int> n = Number(text);
            if (!n || *n < platform::SpeakerVoice::MIN_VOLUME || *n > platform::SpeakerVoice::MAX_VOLUME) {
              return std::nullopt;
            }
            return n;
          },
          [](int v) { return std::to_string(v); }, "0 .. 10"};
}

// The ghost: off, on, or the world record's (which needs a records server).
Value Ghost(bool* on, bool* world) {
  return {[on, world] { return *on ? (*world ? 2 : 1) : 0; },
          [on, world](int v) {
            *on = v != 0;
            *world = v == 2;
          },
          [](std::string_view text) -> std::optional<int> {
            if (Lower(text) == "world") return 2;
            return OnOff(nullptr).parse(text);
          },
          [](int v) { return std::string(v == 2 ? "world" : v ? "on" : "off"); }, "on, off or world"};
}

// A text setting: the game's text is numbered by its place among the texts
// this run has seen, the empty one first.
Value ServerAddress(std::string* target) {
  static std::vector<std::string> texts{""};
  static const auto number = [](std::string_view text) {
    const auto at = std::find(texts.begin(), texts.end(), text);
    if (at != texts.end()) return static_cast<int>(at - texts.begin());
    texts.emplace_back(text);
    return static_cast<int>(texts.size()) - 1;
  };
  return {[target] { return number(*target); }, [target](int v) { *target = texts[static_cast<size_t>(v)]; },
          [](std::string_view text) -> std::optional<int> {
            if (text.empty()) return 0;
            if (!platform::IsServerAddress(std::string(text))) return std::nullopt;
            return number(text);
          },
          [](int v) { return texts[static_cast<size_t>(v)]; },
          "an http:// or https:// address of a world records server, or nothing"};
}

Value WindowScale(int* target) {
  return {[target] { return *target; }, [target](int v) { *target = v; },
          [](std::string_view text) -> std::optional<int> {
            if (Lower(text) == "auto") return 0;
            const std::optional<int> n = Number(text);
            if (!n || *n < 1 || *n > 16) return std::nullopt;
            return n;
          },
          [](int v) { return v == 0 ? std::string("auto") : std::to_string(v); }, "auto or 1 .. 16"};
}

// Every kept setting, in the order of the file.
const std::vector<Setting>& Table() {
  using race::Car;
  core::GameSettings& game = core::gameSettings;
  static const std::vector<Setting> table = {
      {"game", "sound", OnOff(&game.soundOn)},
      {"game", "skid_marks", OnOff(&game.lakrisOn)},
      {"game", "track", OneOf(&game.trackNumber, {1, 2, 3})},
      {"game", "laps", OneOf(&game.laps, {3, 6, 9})},
      {"game", "players", OneOf(&game.players, {1, 2})},
      {"game", "rival", Rival(&game.rival)},
      {"game", "ghost", Ghost(&game.ghostOn, &game.worldGhost)},
      {"game", "records", ServerAddress(&game.recordsServer), true},
      {"player1", "left", Key(1, &core::DrivingKeys::left)},
      {"player1", "right", Key(1, &core::DrivingKeys::right)},
      {"player1", "accelerate", Key(1, &core::DrivingKeys::accelerate)},
      {"player1", "brake", Key(1, &core::DrivingKeys::brake)},
      {"player1", "reverse", Key(1, &core::DrivingKeys::reverse)},
      {"player1", "key_hint_shown", OnOff(&game.keyHintShown[1])},
      {"player2", "left", Key(2, &core::DrivingKeys::left)},
      {"player2", "right", Key(2, &core::DrivingKeys::right)},
      {"player2", "accelerate", Key(2, &core::DrivingKeys::accelerate)},
      {"player2", "brake", Key(2, &core::DrivingKeys::brake)},
      {"player2", "reverse", Key(2, &core::DrivingKeys::reverse)},
      {"player2", "key_hint_shown", OnOff(&game.keyHintShown[2])},
      {"sound", "speaker", Speaker(&sound.raw)},
      {"sound", "volume", Volume(&sound.volume)},
      {"window", "scale", WindowScale(&window.scale)},
      {"window", "fullscreen", OnOff(&window.fullscreen)},
      {"window", "outline", OnOff(&gfx::carOutline)},
  };
  return table;
}

const Setting* Find(std::string_view section, std::string_view name) {
  for (const Setting& s : Table()) {
    if (Lower(section) == s.section && Lower(name) == s.name) return &s;
  }
  return nullptr;
}

const Setting* Find(std::string_view fullName) {
  const size_t dot = fullName.find('.');
  if (dot == std::string_view::npos) return nullptr;
  return Find(fullName.substr(0, dot), fullName.substr(dot + 1));
}

// The window's and the sound's settings are wanted before the game starts:
// the machine is made with them. The others are put into the game once its start-up has set
// their defaults.
bool BeforeStart(const Setting& s) {
  return std::string_view(s.section) == "window" || std::string_view(s.section) == "sound";
}

// What this run keeps of each setting.
struct Store {
  bool open = false;
  bool keep = false;
  std::string path;
  std::map<const Setting*, int> fromFile;     // the good values of the file
  std::map<const Setting*, int> fromCommand;  // the command line's, for this run only
  std::map<const Setting*, int> builtIn;      // the defaults
  std::map<const Setting*, int> atStart;      // what the game started with
};
Store g_store;

const char* const HEADER =
    "# ZELK Racing settings: written by the game when you leave the options or the key setup and\n"
    "# when you toggle full screen. Edit them while the game is not running.\n";

// The comment under each section's heading.
const char* SectionNote(std::string_view section) {
  if (section == "game")
    return "# track 1..3, laps 3, 6 or 9, players 1 or 2; skid_marks is the LAKRIS switch;\n"
           "# rival off, rookie, pro or ace: the computer in the yellow car of one-player races;\n"
           "# ghost on or off: the best replay of the track and laps races along, see-through";
  if (section == "player1")
    return "# the keys by the names the key setup shows; key_hint_shown on: the player has finished\n"
           "# a race, and their keys no longer show over the track at the countdown";
  if (section == "sound")
    return "# speaker: model (a PC speaker's cone and case soften the square wave) or raw;\n"
           "# volume 0 .. 10 (7: the level of the raw wave, 3 dB a step)";
  if (section == "window")
    return "# scale: the window is 320 x scale pixels wide (auto: the largest that fits);\n"
           "# outline on: a light line round each car, to tell the cars from the road";
  return nullptr;
}

void OnFullscreenToggled(bool fullscreen) {
  window.fullscreen = fullscreen;
  SaveSettings();
}

// The whole file; `error` is the reason it could not be read (0: it was).
std::string ReadAll(const std::string& path, int& error) {
  // A settings file is a few hundred bytes; this much is not one.
  constexpr size_t MAX_BYTES = 64 * 1024;
  std::vector<uint8_t> bytes;
  error = platform::ReadFileBytes(path, MAX_BYTES + 1, bytes);
  if (error == 0 && bytes.size() > MAX_BYTES) error = EFBIG;
  return error != 0 ? "" : std::string(bytes.begin(), bytes.end());
}

void ReadFile(std::vector<std::string>& warnings) {
  const std::string& path = g_store.path;
  int error = 0;
  const std::string text = ReadAll(path, error);
  if (error == EISDIR || error == EINVAL) {
    // Not a file the game could read back what it wrote: nothing is
    // written in its place either.
    g_store.keep = false;
    warnings.push_back("cannot read " + path + ": " + platform::FileErrorText(error) +
                       "; the built-in settings stand and are not saved");
  } else if (error != 0 && error != ENOENT) {
    warnings.push_back("cannot read " + path + ": " + std::strerror(error) + "; the built-in settings stand");
  }
  const IniText ini = ParseIni(text);
  std::vector<std::pair<int, std::string>> skipped;  // by line, in the file's order
  const auto skip = [&](int line, const std::string& why) {
    skipped.emplace_back(line, path + ":" + std::to_string(line) + ": skipped, " + why);
  };
  for (const IniProblem& p : ini.damaged) skip(p.line, "not a setting: \"" + Printable(p.text) + "\"");
  for (const IniEntry& e : ini.entries) {
    const Setting* s = Find(e.section, e.name);
    const std::optional<int> v = s ? s->value.parse(e.value) : std::nullopt;
    if (s == nullptr) {
      const std::string in = e.section.empty() ? "" : " in [" + Printable(e.section) + "]";
      skip(e.line, "no such setting" + in + ": \"" + Printable(e.text) + "\"");
    } else if (!v) {
      skip(e.line, std::string(s->name) + " is " + s->value.expected + ": \"" + Printable(e.text) + "\"");
    } else {
      g_store.fromFile[s] = *v;  // a later line of the same setting wins
    }
  }
  std::stable_sort(skipped.begin(), skipped.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, warning] : skipped) warnings.push_back(std::move(warning));
}

// The value a setting starts this run with.
void Start(const Setting& s) {
  g_store.builtIn[&s] = s.value.read();
  if (auto c = g_store.fromCommand.find(&s); c != g_store.fromCommand.end()) {
    s.value.write(c->second);
  } else if (auto f = g_store.fromFile.find(&s); f != g_store.fromFile.end()) {
    s.value.write(f->second);
  }
  g_store.atStart[&s] = s.value.read();
}

}  // namespace

std::vector<std::string> OpenSettings(const std::string& path, bool keep,
                                      const std::vector<Override>& overrides) {
  CloseSettings();
  g_store.open = true;
  g_store.keep = keep;
  g_store.path = path;
  std::vector<std::string> warnings;
  if (keep) ReadFile(warnings);
  for (const Override& o : overrides) {
    const Setting* s = Find(o.setting);
    const std::optional<int> v = s ? s->value.parse(o.value) : std::nullopt;
    if (v) {
      g_store.fromCommand[s] = *v;
    } else {
      warnings.push_back("ignored " + o.option + " " + Printable(o.value) +
                         (s ? ": it takes " + s->value.expected : ""));
    }
  }
  for (const Setting& s : Table()) {
    if (BeforeStart(s)) Start(s);
  }
  return warnings;
}

void ApplySettings() {
  if (!g_store.open) return;
  for (const Setting& s : Table()) {
    if (!BeforeStart(s)) Start(s);
  }
  // What follows from the track and the laps, as when the options close.
  core::GameSettings& game = core::gameSettings;
  game.trackFileName = core::TrackFileNameFor(game.trackNumber);
  hiscore::BindHiscoreFile(hiscore::HiscoreFileNameFor(game.laps));
  hiscore::EnsureHiscoreFile();
  platform::TheHost().SetFullscreenHook(&OnFullscreenToggled);
}

std::string SettingsText() {
  // The player's own choices, also while a race runs on others' (the demo's,
  // the host's): the table reads the game's settings, so it reads them from
  // the player's for the while.
  const core::GameSettings live = core::gameSettings;
  core::gameSettings = core::PlayerSettings();
  std::string text = HEADER;
  std::string section;
  for (const Setting& s : Table()) {
    if (section != s.section) {
      section = s.section;
      text += "\n[" + section + "]\n";
      if (const char* note = SectionNote(section)) text += std::string(note) + "\n";
    }
    int value = s.value.read();
    // What the command line set for this run, and the game has not changed
    // since, leaves the file's value (or the default) as it was.
    const auto start = g_store.atStart.find(&s);
    if (g_store.fromCommand.count(&s) && start != g_store.atStart.end() && value == start->second) {
      const auto f = g_store.fromFile.find(&s);
      value = f != g_store.fromFile.end() ? f->second : g_store.builtIn[&s];
    }
    const std::string shown = s.value.format(value);
    if (s.onlyWhenSet && shown.empty()) continue;
    text += std::string(s.name) + " = " + shown + "\n";
  }
  core::gameSettings = live;
  return text;
}

bool SettingsKept() { return g_store.open && g_store.keep; }

void SaveSettings() {
  if (!g_store.open || !g_store.keep) return;
  const std::string text = SettingsText();
  const int error =
      platform::ReplaceFileAtomically(g_store.path, std::vector<uint8_t>(text.begin(), text.end()));
  if (error != 0) {
    platform::TheConsole().Warn("cannot write " + g_store.path + ": " + platform::FileErrorText(error) +
                                "; the settings are not kept");
  }
}

void CloseSettings() {
  g_store = Store{};
  window = platform::WindowOptions{};
  sound = platform::SpeakerVoice{};
}

}  // namespace zelk::settings
