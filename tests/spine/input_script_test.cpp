/*
 * Feeds literal text to the input script parser and the command line parser and compares what
 * comes back: event lists, option values or the exact words of a thrown error. No machine is
 * booted and no state passes between the tests. Tables of refused command lines go through one
 * helper that expects a UsageError with its full message, so a reworded message has to be changed
 * here too.
 */
#include "platform/run/input_script.h"

#include <gtest/gtest.h>

#include "platform/cli/options.h"

namespace zelk::platform {
namespace {

TEST(InputScript, ParsesEventsNamesAndComments) {
  // The comment line and the blank line yield nothing, which leaves five events. The frame 9 line
  // is written fourth but comes out first, so the parser sorts instead of trusting the order of
  // the script.
  const InputScript s = ParseInputScript(
      "# a race\n\n10 down SPACE\n12 up 57   # by code\n20 text  Åsa b \r\n9 down KP_PLUS\n30 close\n", "f");
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[0].frame, 9u);  // sorted by frame
  // A key can be given by name or by number: KP_PLUS becomes code 78, and SPACE becomes 57, the
  // same code as the "up 57" line.
  EXPECT_EQ(s.events[0].key, 78);
  EXPECT_EQ(s.events[1].kind, InputKind::Down);
  EXPECT_EQ(s.events[1].key, 57);
  EXPECT_EQ(s.events[2].kind, InputKind::Up);
  EXPECT_EQ(s.events[2].key, 57);
  // One blank separates the word text from its argument and the second blank belongs to the text.
  // The blank at the end stays too, while the carriage return of the \r\n ending is dropped.
  EXPECT_EQ(s.events[3].text, " Åsa b ");  // typed blanks are kept
  EXPECT_EQ(s.events[4].kind, InputKind::Close);
}

TEST(InputScript, MalformedLinesNameFileAndLine) {
  // In order: a frame that is no number, an unknown action, a missing key, an unknown key name,
  // frame 0, a word too many, and a key code of 200.
  const char* bad[] = {"x down A", "5 jump A",       "5 down",    "5 down NOKEY",
                       "0 down A", "5 down A extra", "5 down 200"};
  for (const char* line : bad) {
    try {
      ParseInputScript(std::string("1 down A\n") + line + "\n", "in.txt");
      ADD_FAILURE() << "accepted: " << line;
    } catch (const InputScriptError& e) {
      // rfind with position 0 matches only at the start, so this is a prefix test: file and line
      // are fixed, the wording after them is free.
      EXPECT_EQ(std::string(e.what()).rfind("in.txt:2: ", 0), 0u) << e.what();
    }
  }
}

TEST(InputScript, RecordedLinesParseBack) {
  // Only the number of events and the key code are compared after the round trip; the frame and
  // the kind are not.
  for (uint8_t code : {1, 2, 28, 57, 75, 78, 99}) {
    InputEvent e{42, InputKind::Down, code, ""};
    const InputScript s = ParseInputScript(FormatInputEvent(e), "r");
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].key, code) << FormatInputEvent(e);
  }
}

// Command lines that are refused, each with its one line.
struct Bad {
  std::vector<std::string> args;
  const char* message;
};

// N is deduced from the array, so a table can grow without a count to maintain. Each row needs at
// least one argument, since args[0] labels an acceptance. A failing row does not stop the loop, so
// one run reports all the rows that differ.
template <size_t N>
void ExpectRefused(const Bad (&bad)[N]) {
  for (const Bad& b : bad) {
    try {
      ParseOptions(b.args);
      ADD_FAILURE() << "accepted: " << b.args[0];
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
}

TEST(Options, ParsesValuesAndRejectsBadOnes) {
  const Options o = ParseOptions({"--headless", "--frames", "100", "--dump-frames", "1,5-7", "--seed", "9"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 100u);
  // A range includes both its ends: 5-7 gives 5, 6 and 7.
  EXPECT_EQ(o.dumpFrames, (std::vector<uint64_t>{1, 5, 6, 7}));
  EXPECT_EQ(o.seed, 9u);
  // Only the exception's type is checked for these.
  const std::vector<std::vector<std::string>> bad = {{"--bogus"},        {"--frames"},
                                                     {"--frames", "0"},  {"--frames", "12x"},
                                                     {"--scale", "0"},   {"--dump-frames", "5-2"},
                                                     {"--wav", "x.wav"}, {"--seed", "-1"}};
  for (const auto& args : bad) EXPECT_THROW(ParseOptions(args), UsageError) << args[0];
}

// The options' starting values: each takes exactly its values (any case for
// the words) and becomes a setting for this run; a bad one is refused with
// the option and all it allows.
TEST(Options, StartSettingsTakeTheirValuesOnly) {
  const Options none = ParseOptions({});
  EXPECT_TRUE(none.settings.empty());
  EXPECT_TRUE(none.demo);
  // Mixed case is deliberate: Pro and ON must arrive as pro and on. The setting's name need not
  // resemble the option, as --lakris sets game.skid_marks.
  const Options o = ParseOptions({"--track", "3", "--laps", "9", "--players", "2", "--rival", "Pro",
                                  "--lakris", "off", "--sound", "ON", "--results", "r.jsonl", "--no-demo"});
  std::vector<std::string> given;
  // Each override is flattened to one string, so a single comparison covers names, values, options
  // and their order.
  for (const SettingOverride& s : o.settings) given.push_back(s.setting + "=" + s.value + " " + s.option);
  EXPECT_EQ(given, (std::vector<std::string>{"game.track=3 --track", "game.laps=9 --laps",
                                             "game.players=2 --players", "game.rival=pro --rival",
                                             "game.skid_marks=off --lakris", "game.sound=on --sound"}));
  EXPECT_EQ(o.resultsFile, "r.jsonl");
  EXPECT_FALSE(o.demo);

  // Values are matched as text, so 01 is refused although it equals 1. An empty string counts as a
  // bad value for --sound, but as a missing file name for --results.
  const Bad bad[] = {
      {{"--track", "4"}, "bad value '4' for --track (allowed: 1|2|3)"},
      {{"--track", "01"}, "bad value '01' for --track (allowed: 1|2|3)"},
      {{"--laps", "5"}, "bad value '5' for --laps (allowed: 3|6|9)"},
      {{"--players", "0"}, "bad value '0' for --players (allowed: 1|2)"},
      {{"--rival", "expert"}, "bad value 'expert' for --rival (allowed: off|rookie|pro|ace)"},
      {{"--lakris", "yes"}, "bad value 'yes' for --lakris (allowed: on|off)"},
      {{"--sound", ""}, "bad value '' for --sound (allowed: on|off)"},
      {{"--rival"}, "--rival needs a value: off|rookie|pro|ace"},
      {{"--results", ""}, "--results needs a file name"},
  };
  ExpectRefused(bad);
}

// The GNU forms: a value after an '=' or as the next argument, -- ending the
// options, -h and -V; every refusal is one line naming what was wrong and,
// for a value, what the option takes.
TEST(Options, TakesTheGnuForms) {
  // Both ways of giving a value are mixed, and a final -- with nothing after it is accepted.
  // --scale joins the settings as window.scale, while --dump-frames fills its own field.
  const Options o =
      ParseOptions({"--track=2", "--laps", "6", "--scale=3", "--dump-frames=1,3", "--no-demo", "--"});
  std::vector<std::string> given;
  for (const SettingOverride& s : o.settings) given.push_back(s.setting + "=" + s.value);
  EXPECT_EQ(given, (std::vector<std::string>{"game.track=2", "game.laps=6", "window.scale=3"}));
  EXPECT_EQ(o.dumpFrames, (std::vector<uint64_t>{1, 3}));
  EXPECT_FALSE(o.demo);
  EXPECT_TRUE(ParseOptions({"-h"}).help);
  EXPECT_TRUE(ParseOptions({"-V"}).version);

  // After --, --track is a plain argument and is refused as such, not for its missing value. A
  // dash does not stop the next argument from being taken as a value: --seed -1 complains about
  // -1. An unknown option is quoted whole, with its =1.
  const Bad bad[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-x"}, "unknown option '-x'"},
      {{"track"}, "unexpected argument 'track' (the game takes options only)"},
      {{"--", "--track"}, "unexpected argument '--track'"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--track"}, "--track needs a value: 1|2|3"},
      {{"--scale", "0"}, "bad value '0' for --scale (allowed: a whole number from 1 to 16)"},
      {{"--scale=x"}, "bad value 'x' for --scale (allowed: a whole number from 1 to 16)"},
      {{"--frames", "0"}, "bad value '0' for --frames (allowed: a whole number of 1 or more)"},
      {{"--input-delay=7"}, "bad value '7' for --input-delay (allowed: 1-6)"},
      {{"--seed", "-1"}, "bad value '-1' for --seed (allowed: a whole number from 0 to 4294967295)"},
      {{"--dump-frames", "5-2"},
       "bad range '5-2' for --dump-frames (allowed: frame numbers from 1 and ranges, e.g. 1,100,200-210)"},
      {{"--input="}, "--input needs a file name"},
  };
  ExpectRefused(bad);
}

}  // namespace
}  // namespace zelk::platform
