/*
 * Turns the argument list into an Options, or throws a UsageError that says what was wrong.
 * ParseOptions walks the arguments once: it cuts an argument down to its bare name, looks that up
 * in OPTIONS, which tells whether a value belongs to it, and then runs the branch for the name.
 * The small parsers above it check a value before it is stored. Options that override a stored
 * setting are queued as text in `settings`, in the order given. Rules that join two options are
 * checked after the walk, so their order on the line does not matter.
 */
#include "platform/cli/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

#include "platform/files/quote.h"

namespace zelk::platform {
namespace {

// What a number option takes, for its message: "a number from 1 to 16",
// "a number of 1 or more".
std::string NumberRange(uint64_t min, uint64_t max) {
  // A limit of UINT64_MAX / 2 is how callers say "no upper limit", so the message leaves out the
  // huge number.
  if (max >= UINT64_MAX / 2) return "a whole number of " + std::to_string(min) + " or more";
  return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// Takes plain decimal digits and nothing else. `takes` replaces the range in the message where the
// bare numbers would say too little, as for a frame list.
uint64_t ParseNumber(const std::string& option, const std::string& text, uint64_t min, uint64_t max,
                     const char* takes = nullptr) {
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" leaves ptr short of the end
  // and is refused. A sign or a leading space fails at once, and a number too big for 64 bits
  // comes back as an error in ec.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) {
    throw UsageError("bad value " + Quote(text) + " for " + option +
                     " (allowed: " + (takes ? std::string(takes) : NumberRange(min, max)) + ")");
  }
  return value;
}

// Every option, with what its value is called ("" for none): the usage
// line and the messages are made from it.
struct OptionName {
  const char* name;
  const char* value;
};
// A new option needs a row here and a branch in ParseOptions. Without the row it is refused as
// unknown before the branches are reached; without the branch it falls to the last else there. An
// empty value text also makes "--name=value" an error for that option.
constexpr OptionName OPTIONS[] = {
    {"--headless", ""},
    {"--input", "FILE"},
    {"--record", "FILE"},
    {"--frames", "N"},
    {"--dump-frames", "LIST"},
    {"--dump-dir", "DIR"},
    {"--wav", "FILE"},
    {"--seed", "N"},
    {"--autopilot", ""},
    {"--replay", "FILE"},
    {"--track", "1|2|3"},
    {"--laps", "3|6|9"},
    {"--players", "1|2"},
    {"--rival", "off|rookie|pro|ace"},
    {"--lakris", "on|off"},
    {"--sound", "on|off"},
    {"--speaker", "model|raw"},
    {"--volume", "0..10"},
    {"--records", "URL"},
    {"--results", "FILE"},
    {"--no-demo", ""},
    {"--fullscreen", ""},
    {"--scale", "N"},
    {"--square-pixels", ""},
    {"--no-pause", ""},
    {"--host", "[ADDRESS:]PORT"},
    {"--join", "HOST[:PORT]"},
    {"--input-delay", "1-6"},
    {"--races", "N"},
    {"--defaults", ""},
    {"--paths", ""},
    {"--help", ""},
    {"--version", ""},
};

// Only the whole name matches, so a shortened option is unknown. The pointer leads into the
// constant table and stays valid; it is null when nothing matches.
const OptionName* FindOption(const std::string& name) {
  for (const OptionName& o : OPTIONS) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

// The one of `allowed` that `text` is (in any case), or a message that names
// the option and every value it takes.
std::string ParseChoice(const std::string& option, const std::string& text,
                        std::initializer_list<const char*> allowed) {
  std::string lower = text;
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string list;
  for (const char* choice : allowed) {
    // The spelling from `allowed` is returned, not the player's, so "PRO" is stored as "pro". The
    // choices must be in lower case themselves, or they could not match.
    if (lower == choice) return choice;
    // The list for the message grows as choices fail, so it is complete exactly when none has
    // matched.
    list += (list.empty() ? "" : "|") + std::string(choice);
  }
  throw UsageError("bad value " + Quote(text) + " for " + option + " (allowed: " + list + ")");
}

constexpr const char* FRAME_LIST = "frame numbers from 1 and ranges, e.g. 1,100,200-210";

UsageError TooManyFrames() {
  return UsageError("--dump-frames names more than " + std::to_string(MAX_DUMP_FRAMES) + " frames");
}

// The name of a file or folder: an empty one is no name at all.
const std::string& Name(const std::string& option, const std::string& name, const char* what) {
  // Options uses an empty string for "not given", so "--input=" must fail here rather than pass
  // for no option at all. The result refers to the argument passed in: copy it within the same
  // statement when that is a temporary.
  if (name.empty()) throw UsageError(option + " needs " + what);
  return name;
}

}  // namespace

std::vector<uint64_t> ParseFrameList(const std::string& list) {
  std::vector<uint64_t> frames;
  size_t start = 0;
  // `<=` lets an empty last item through to ParseNumber, which refuses it: "1," fails, and so does
  // an empty list. Frames stay in the order given, duplicates included.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Only the first dash splits, so "1-2-3" becomes "1" and "2-3", and the second part is refused
    // as a number. "-5" fails on its empty first part.
    size_t dash = item.find('-');
    if (dash == std::string::npos) {
      frames.push_back(ParseNumber("--dump-frames", item, 1, UINT64_MAX / 2, FRAME_LIST));
    } else {
      uint64_t a = ParseNumber("--dump-frames", item.substr(0, dash), 1, UINT64_MAX / 2, FRAME_LIST);
      uint64_t b = ParseNumber("--dump-frames", item.substr(dash + 1), 1, UINT64_MAX / 2, FRAME_LIST);
      if (b < a)
        throw UsageError("bad range " + Quote(item) + " for --dump-frames (allowed: " + FRAME_LIST + ")");
      // Checked before the loop, so that an enormous range is refused without filling memory
      // first. The range holds b - a + 1 frames: with 999998 already listed, 5-6 gives 1 >= 2,
      // false, and fits exactly, while 5-7 gives 2 >= 2 and is refused.
      if (b - a >= MAX_DUMP_FRAMES - frames.size()) throw TooManyFrames();
      for (uint64_t f = a; f <= b; ++f) frames.push_back(f);
    }
    // Catches lists of single numbers, and keeps frames.size() at or below the limit so that the
    // subtraction above cannot wrap on the next range.
    if (frames.size() > MAX_DUMP_FRAMES) throw TooManyFrames();
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return frames;
}

// The empty names mean "not given", which holds because ParseOptions refuses an empty file name
// for both options.
bool KeepsSettings(const Options& options) {
  return !options.defaults && options.inputFile.empty() && options.recordFile.empty();
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    // --name=value and --name value alike; -- ends the options, and the
    // game takes nothing after them.
    std::string a = args[i];
    if (a == "--") {
      if (i + 1 < args.size()) throw UsageError("unexpected argument " + Quote(args[i + 1]));
      break;
    }
    // Kept apart from an empty string: "--input=" has a value, an empty one, and must not take the
    // next argument instead.
    std::optional<std::string> given;
    if (a.rfind("--", 0) == 0) {
      // Only the first '=' splits, so a value may hold more of them. From here `a` is the bare
      // name, while args[i] keeps the argument as typed for the unknown-option message.
      if (const size_t eq = a.find('='); eq != std::string::npos) {
        given = a.substr(eq + 1);
        a.resize(eq);
      }
    } else if (a == "-h") {
      a = "--help";
    } else if (a == "-V") {
      a = "--version";
    } else if (a.empty() || a[0] != '-') {
      // Other short options, and a lone "-", pass this test and end as unknown options below.
      throw UsageError("unexpected argument " + Quote(a) + " (the game takes options only)");
    }
    const OptionName* option = FindOption(a);
    if (!option) throw UsageError("unknown option " + Quote(args[i]));
    const bool takesValue = option->value[0] != '\0';
    if (given && !takesValue) throw UsageError(a + " takes no value");
    // Call this at most once per option: without an '=' it moves `i` on past the argument it
    // takes. That argument is taken whatever it looks like, even if it starts with a dash.
    auto value = [&]() -> std::string {
      if (given) return *given;
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value: " + option->value);
      return args[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--input") {
      o.inputFile = Name(a, value(), "a file name");
    } else if (a == "--record") {
      o.recordFile = Name(a, value(), "a file name");
    } else if (a == "--frames") {
      // With 1 as the least, the default 0 in Options cannot be typed and keeps meaning that no
      // number was given.
      o.frames = ParseNumber(a, value(), 1, UINT64_MAX / 2);
    } else if (a == "--dump-frames") {
      o.dumpFrames = ParseFrameList(value());
    } else if (a == "--dump-dir") {
      o.dumpDir = Name(a, value(), "a folder name");
      // The default folder is ".", so the name alone cannot tell "--dump-dir ." from no option.
      o.dumpDirGiven = true;
    } else if (a == "--wav") {
      o.wavFile = Name(a, value(), "a file name");
    } else if (a == "--seed") {
      // The upper limit makes the cast lossless. As `seed` is optional, a seed of 0 differs from
      // none.
      o.seed = static_cast<uint32_t>(ParseNumber(a, value(), 0, UINT32_MAX));
    } else if (a == "--autopilot") {
      o.autopilot = true;
    } else if (a == "--replay") {
      o.replayFile = Name(a, value(), "a file name");
    } else if (a == "--track") {
      o.settings.push_back({"game.track", ParseChoice(a, value(), {"1", "2", "3"}), a});
    } else if (a == "--laps") {
      o.settings.push_back({"game.laps", ParseChoice(a, value(), {"3", "6", "9"}), a});
    } else if (a == "--players") {
      o.settings.push_back({"game.players", ParseChoice(a, value(), {"1", "2"}), a});
    } else if (a == "--rival") {
      o.settings.push_back({"game.rival", ParseChoice(a, value(), {"off", "rookie", "pro", "ace"}), a});
    } else if (a == "--lakris") {
      o.settings.push_back({"game.skid_marks", ParseChoice(a, value(), {"on", "off"}), a});
    } else if (a == "--sound") {
      o.settings.push_back({"game.sound", ParseChoice(a, value(), {"on", "off"}), a});
    } else if (a == "--speaker") {
      o.settings.push_back({"sound.speaker", ParseChoice(a, value(), {"model", "raw"}), a});
    } else if (a == "--volume") {
      o.settings.push_back({"sound.volume",
                            ParseChoice(a, value(), {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
                            a});
    } else if (a == "--records") {
      o.settings.push_back({"game.records", value(), a});
    } else if (a == "--results") {
      o.resultsFile = Name(a, value(), "a file name");
    } else if (a == "--no-demo") {
      o.demo = false;
    } else if (a == "--fullscreen") {
      o.window.fullscreen = true;
      // Set in two places: the window options of this run, and the override of the stored setting.
      o.settings.push_back({"window.fullscreen", "on", a});
    } else if (a == "--scale") {
      o.window.scale = static_cast<int>(ParseNumber(a, value(), 1, 16));
      // Written from the parsed number rather than the typed text, so "--scale 03" gives "3".
      o.settings.push_back({"window.scale", std::to_string(o.window.scale), a});
    } else if (a == "--square-pixels") {
      o.window.squarePixels = true;
    } else if (a == "--no-pause") {
      o.window.pauseOnFocusLoss = false;
    } else if (a == "--host" || a == "--join") {
      NetAddress address;
      // Held in a variable because the error message needs the text again, and a second value()
      // would take another argument.
      const std::string text = value();
      if (!ParseNetAddress(text, a == "--host", address)) {
        throw UsageError("bad address '" + text + "' for " + a + " (" +
                         (a == "--host" ? "[ADDRESS:]PORT" : "HOST[:PORT]") + ")");
      }
      (a == "--host" ? o.host : o.join) = address;
    } else if (a == "--input-delay") {
      // 0 is outside the range, which leaves it free to mean a delay chosen from the line.
      o.inputDelay = static_cast<uint8_t>(ParseNumber(a, value(), 1, 6, "1-6"));
    } else if (a == "--races") {
      o.races = ParseNumber(a, value(), 1, UINT32_MAX);
    } else if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--paths") {
      o.paths = true;
    } else if (a == "--defaults") {
      o.defaults = true;
    } else {
      // Reached only by a name that has a row in OPTIONS but no branch above.
      throw UsageError("unknown option " + Quote(a));
    }
  }
  // Tested after the loop, so "--wav FILE --headless" works as well as the other way round.
  if (!o.wavFile.empty() && !o.headless) throw UsageError("--wav needs --headless");
  if (o.host && o.join) throw UsageError("--host and --join cannot go together");
  return o;
}

std::string UsageLine() {
  std::string line = "usage: zelk";
  for (const OptionName& o : OPTIONS) {
    // Gives " [--seed N]" for an option with a value and " [--headless]" for one without.
    line += std::string(" [") + o.name + (o.value[0] ? std::string(" ") + o.value : "") + "]";
  }
  return line;
}

std::string TryHelpLine() { return "Try 'zelk --help'."; }

std::string HelpText() {
  // The usage line follows OPTIONS by itself, but the descriptions below are written by hand and
  // must be changed along with the table and the limits in ParseOptions.
  return UsageLine() +
         "\n\n"
         "ZELK Racing: a top-down racing game for one or two players on one keyboard.\n"
         "Run from a folder that holds its data (ZELKburn.bin, gfx.bin, bana1.lev .. bana3.lev), it\n"
         "reads and writes there (portable); otherwise it reads the installed data, keeps its hiscore\n"
         "tables in ~/.local/share/zelk-racing and its settings (options, keys, window) in\n"
         "~/.config/zelk-racing/settings.ini. zelk --paths shows the folders in use.\n\n"
         "  --headless          no window and no sound device; a virtual clock, exact and fast\n"
         "  --input FILE        play the key events of FILE (lines 'FRAME down KEY', 'FRAME up KEY',\n"
         "                      'FRAME text CHARACTERS', 'FRAME close')\n"
         "  --record FILE       write every key event of this run to FILE, to replay it later\n"
         "  --frames N          end the run after N display frames (exit status 0)\n"
         "  --dump-frames LIST  save the screen at these frames, e.g. 1,100,200-210\n"
         "  --dump-dir DIR      where the dumps go (default: the current folder)\n"
         "  --wav FILE          headless: write the speaker to FILE (48 kHz mono 16-bit)\n"
         "  --seed N            seed the random generator with N instead of the time of day\n"
         "  --autopilot         let the computer drive the racing cars\n"
         "  --replay FILE       watch a race kept in FILE (every race is kept in the folder\n"
         "                      \"replays\" beside the hiscore tables), its statistics, and end\n"
         "\n"
         "Starting values of the options for this run (F2 shows them and can change them):\n"
         "  --track 1|2|3       the track: 1 KALDMORA RACEWAY, 2 VIDMOSSA GRAVEL-PIT, 3 TRESKOGA STADIUM\n"
         "  --laps 3|6|9        laps of a race\n"
         "  --players 1|2       one player, or two on one keyboard\n"
         "  --rival off|rookie|pro|ace\n"
         "                      a computer driver in the yellow car of one-player races\n"
         "  --lakris on|off     skid marks\n"
         "  --sound on|off      sound\n"
         "  --speaker model|raw the sound through a PC speaker's cone and case, or the raw\n"
         "                      square wave\n"
         "  --volume 0..10      how loud (7: as the raw wave; 3 dB a step)\n"
         "  --records URL       a world records server (http://host:port): each finished one-player\n"
         "                      race is sent to it, H then W shows the world's table\n"
         "\n"
         "  --results FILE      append a JSON line to FILE for every race that ends\n"
         "  --no-demo           no demo race after 30 s on the title screen\n"
         "  --fullscreen        start in full screen (F11 or Alt+Enter toggle it)\n"
         "  --scale N           window 320*N pixels wide\n"
         "  --square-pixels     square pixels instead of the 4:3 shape of a VGA monitor\n"
         "  --no-pause          keep running when the window loses focus\n"
         "  --defaults          start from the built-in settings and write none (--input and\n"
         "                      --record do so too, so that a script plays the same every time)\n"
         "  --paths             print the folders the game reads and writes, and end\n"
         "  --host [ADDRESS:]PORT  race a player on another computer: wait for them on PORT\n"
         "                      (UDP; 29070 when only an address is given)\n"
         "  --join HOST[:PORT]  race the player who hosts at HOST (port 29070 if none given)\n"
         "  --input-delay 1-6   hosting: frames each machine holds its own keys back (default:\n"
         "                      chosen from the round trip between races)\n"
         "  --races N           leave the game after N races\n"
         "  -h, --help          this text\n"
         "  -V, --version       the version\n"
         "\n"
         "An option's value follows it or an '=': --track 2 or --track=2; -- ends the options.\n";
}

}  // namespace zelk::platform
