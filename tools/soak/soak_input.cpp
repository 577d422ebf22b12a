// Writes an input file of random key events for the soak: stretches of
// different play, one after another, for as many frames as asked. The file
// knows nothing of the screens: what a player would press for one may come
// while the game shows another.
//
//   zelk-soak-input --frames N [--seed S] > soak.txt
//
// - a race: Space, the driving keys for long enough that the autopilot
//   beside them finishes, Space through the results, a name and Enter;
// - the options: F2, the arrows and Enter over the lines, into a key setup
//   with keys of any kind, Esc; the help (F1, Esc), the hiscores (H, Space),
//   the sound keys;
// - the window's close button, rarely;
// - browsing: the title's keys (Space, F1, F2, H, keypad plus and minus,
//   Esc) and the menus' (arrows, Enter, letters for the key setup);
// - driving: both players' five keys held and let go, now and then the
//   sound keys, rarely Esc;
// - typing: text of letters, digits, signs and the Swedish letters in both
//   cases, Backspace and Enter;
// - mashing: any scan code, pressed for a moment or held;
// - idling: nothing at all.
// The same seed gives the same file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/run/input_script.h"

namespace {

using zelk::platform::InputEvent;
using zelk::platform::InputKind;

struct Weighted {
  uint8_t key;
  int weight;
};

// Set-1 scan codes.
constexpr uint8_t ESC = 1, BACKSPACE = 14, ENTER = 28, CTRL = 29, A = 30, S = 31, F = 33, H = 35, Z = 44,
                  X = 45, ALT = 56, SPACE = 57, F1 = 59, F2 = 60, UP = 72, KP_MINUS = 74, LEFT = 75,
                  RIGHT = 77, KP_PLUS = 78, DOWN = 80;

const std::vector<Weighted> BROWSE_KEYS = {
    {SPACE, 6}, {F1, 6},    {F2, 8},  {H, 6},    {KP_PLUS, 4}, {KP_MINUS, 4},  {ENTER, 10},
    {UP, 8},    {DOWN, 10}, {ESC, 5}, {LEFT, 2}, {RIGHT, 2},   {BACKSPACE, 1}, {16, 1},
    {17, 1},    {18, 1},    {19, 1},  {20, 1},   {S, 1},       {F, 1},         {A, 1}};
const std::vector<Weighted> DRIVE_KEYS = {{S, 10},  {F, 10},    {A, 14},      {Z, 5},
                                          {X, 4},   {LEFT, 10}, {RIGHT, 10},  {CTRL, 14},
                                          {ALT, 5}, {DOWN, 4},  {KP_PLUS, 1}, {KP_MINUS, 1}};
const char* const TEXT_PIECES[] = {"a", "b", "z", "q", "A", "K", "Z", "0", "1",  "9", " ", ".",  ",", "-",
                                   "!", "?", ":", ";", "#", "&", "<", ">", "=",  "@", "'", "\"", "å", "ä",
                                   "ö", "Å", "Ä", "Ö", "é", "ü", "€", "ß", "\t", "~", "^", "|",  "{", "}"};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  void Write(uint64_t frames) {
    while (frame_ < frames) {
      switch (Pick({30, 15, 5, 5, 4, 10, 10, 5, 4, 11, 1})) {
        case 0:
          RaceAndAfter();
          break;
        case 1:
          Options();
          break;
        case 2:
          Leave(F1, ESC, 20, 300);
          break;
        case 3:
          Leave(H, SPACE, 30, 400);
          break;
        case 4:
          Sound();
          break;
        case 5:
          Browse(Between(100, 1500));
          break;
        case 6:
          Drive(Between(500, 4000));
          break;
        case 7:
          Type(Between(50, 600));
          break;
        case 8:
          Mash(Between(20, 200));
          break;
        case 9:
          frame_ += Between(200, 3000);
          break;
        default:
          Close();
          break;
      }
      frame_ += Between(1, 60);
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    for (const InputEvent& e : events_) {
      if (e.frame <= frames) std::printf("%s\n", zelk::platform::FormatInputEvent(e).c_str());
    }
  }

 private:
  uint64_t Between(uint64_t low, uint64_t high) { return low + random_() % (high - low + 1); }
  bool Chance(int percent) { return static_cast<int>(random_() % 100) < percent; }
  int Pick(const std::vector<int>& weights) {
    int total = 0;
    for (int w : weights) total += w;
    int r = static_cast<int>(random_() % static_cast<uint32_t>(total));
    for (size_t i = 0; i < weights.size(); ++i) {
      if (r < weights[i]) return static_cast<int>(i);
      r -= weights[i];
    }
    return 0;
  }
  uint8_t PickKey(const std::vector<Weighted>& keys) {
    std::vector<int> weights;
    for (const Weighted& k : keys) weights.push_back(k.weight);
    return keys[static_cast<size_t>(Pick(weights))].key;
  }
  void Key(uint64_t frame, InputKind kind, uint8_t key) {
    InputEvent e;
    e.frame = std::max<uint64_t>(frame, 1);
    e.kind = kind;
    e.key = key;
    events_.push_back(e);
  }
  void Tap(uint8_t key, uint64_t hold) {
    Key(frame_, InputKind::Down, key);
    Key(frame_ + hold, InputKind::Up, key);
  }

  void Gap(uint64_t low, uint64_t high) { frame_ += Between(low, high); }

  // Space, a race long enough for the autopilot to finish it (with the
  // random drivers at the keys too), then the results, a name, the table.
  void RaceAndAfter() {
    Tap(SPACE, Between(1, 8));
    Gap(400, 500);
    DriveAlong(Between(2000, 9000));
    for (int i = 0; i < 3; ++i) {
      Gap(60, 250);
      Tap(SPACE, Between(1, 8));
    }
    Type(Between(30, 200));
    Gap(5, 60);
    Tap(ENTER, Between(1, 4));
    for (int i = 0; i < 2; ++i) {
      Gap(30, 200);
      Tap(SPACE, Between(1, 8));
    }
  }

  // F2, a walk over the lines with Enter here and there, sometimes into a
  // player's key setup with keys of any kind, and Esc.
  void Options() {
    Tap(F2, Between(1, 6));
    for (uint64_t n = Between(0, 8); n > 0; --n) {
      Gap(6, 40);
      const int k = Pick({5, 2, 3});
      Tap(k == 0 ? DOWN : k == 1 ? UP : ENTER, Between(1, 6));
    }
    if (Chance(40)) {
      for (uint64_t n = Between(5, 6); n > 0; --n) {
        Gap(6, 20);
        Tap(DOWN, Between(1, 4));
      }
      Gap(6, 20);
      Tap(ENTER, Between(1, 4));
      for (uint64_t n = Between(1, 7); n > 0; --n) {
        Gap(5, 60);
        Tap(Chance(70) ? PickKey(DRIVE_KEYS) : static_cast<uint8_t>(Between(2, 127)), Between(1, 10));
      }
      if (Chance(50)) {
        Gap(5, 60);
        Tap(ESC, Between(1, 4));
      }
    }
    Gap(6, 60);
    Tap(ESC, Between(1, 6));
  }

  // A screen that is left with a key of its own.
  void Leave(uint8_t key, uint8_t leaveKey, uint64_t low, uint64_t high) {
    Tap(key, Between(1, 10));
    Gap(low, high);
    Tap(leaveKey, Between(1, 10));
  }

  void Sound() {
    for (uint64_t n = Between(1, 4); n > 0; --n) {
      Tap(Chance(50) ? KP_PLUS : KP_MINUS, Between(1, 30));
      Gap(3, 50);
    }
  }

  // The window's close button.
  void Close() {
    InputEvent e;
    e.frame = frame_;
    e.kind = InputKind::Close;
    events_.push_back(e);
  }

  void Browse(uint64_t length) {
    const uint64_t end = frame_ + length;
    while (frame_ < end) {
      Tap(PickKey(BROWSE_KEYS), Between(1, 12));
      frame_ += Between(3, 90);
    }
  }

  // Driving keys are held for a while; Esc gives a race up now and then.
  void Drive(uint64_t length) {
    const uint64_t end = frame_ + length;
    while (frame_ < end) {
      if (Chance(1) && Chance(30)) {
        Tap(ESC, Between(1, 5));
      } else {
        Tap(PickKey(DRIVE_KEYS), Between(5, 300));
      }
      frame_ += Between(0, 40);
    }
  }

  // Now and then a key of either player while the autopilot drives, and no Esc.
  void DriveAlong(uint64_t length) {
    const uint64_t end = frame_ + length;
    while (frame_ < end) {
      Tap(PickKey(DRIVE_KEYS), Between(2, 60));
      frame_ += Between(20, 200);
    }
  }

  void Type(uint64_t length) {
    const uint64_t end = frame_ + length;
    while (frame_ < end) {
      if (Chance(15)) {
        Tap(BACKSPACE, Between(1, 4));
      } else if (Chance(8)) {
        Tap(ENTER, Between(1, 4));
      } else {
        InputEvent e;
        e.frame = std::max<uint64_t>(frame_, 1);
        e.kind = InputKind::Text;
        for (uint64_t n = Between(1, 6); n > 0; --n)
          e.text += TEXT_PIECES[Between(0, std::size(TEXT_PIECES) - 1)];
        events_.push_back(e);
      }
      frame_ += Between(2, 40);
    }
  }

  void Mash(uint64_t length) {
    const uint64_t end = frame_ + length;
    while (frame_ < end) {
      Tap(static_cast<uint8_t>(Between(1, 127)), Chance(10) ? Between(30, 400) : Between(0, 6));
      frame_ += Between(0, 6);
    }
  }

  std::mt19937 random_;
  uint64_t frame_ = 1;
  std::vector<InputEvent> events_;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: zelk-soak-input --frames N [--seed S] > FILE\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t frames = 0;
  uint32_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) Usage();
    if (a == "--frames") {
      frames = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--seed") {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      Usage();
    }
  }
  if (frames == 0) Usage();
  std::printf("# soak input: %llu frames of random keys, seed %u (zelk-soak-input)\n",
              static_cast<unsigned long long>(frames), seed);
  Generator(seed).Write(frames);
  return 0;
}
