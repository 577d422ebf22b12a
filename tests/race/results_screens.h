// What the screens after a race show, read off a frame dump.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "screen_reader.h"

namespace zelk::testing {

// The texts as drawn, not numbers. Row 0 is the race time, row 1 the best lap and row 2 the worst;
// for three laps in 33.21 seconds row 3 shows 11.07.
struct StatisticsScreen {
  std::string heading;  // "RACE STATISTICS..."
  std::string carLine;  // the winner or looser line, empty in a one-player race
  std::string labels[4];
  std::string values[4];  // seconds with two decimals
  std::string prompt;
};

// The red and yellow car lines start at different places, so both are tried and the yellow one
// counts when the red one is empty. A computer rival's line is centred elsewhere and is not looked
// for here.
inline StatisticsScreen ReadStatistics(const std::vector<uint8_t>& dump) {
  const uint8_t* s = dump.data();
  StatisticsScreen screen;
  screen.heading = ReadText(s, 100, 50, 252, 18);
  const std::string red = ReadText(s, 80, 64, 248, 25);
  const std::string yellow = ReadText(s, 70, 64, 251, 28);
  screen.carLine = red.empty() ? yellow : red;
  const int rows[4] = {84, 98, 112, 126};
  for (int i = 0; i < 4; ++i) {
    screen.labels[i] = ReadText(s, 20, rows[i], 247, 18);
    screen.values[i] = ReadText(s, 270, rows[i], 248, 7);
  }
  screen.prompt = ReadText(s, 60, 192, 252, 26);
  return screen;
}

struct NameEntryScreen {
  std::string heading;  // "CONGRATULATION"
  std::string carLine;
  std::string prompt;  // "ENTER YOUR NAME:"
  std::string name;    // as typed so far
};

// Picks the car line as ReadStatistics does. An empty heading tells a caller that no name is being
// asked for.
inline NameEntryScreen ReadNameEntry(const std::vector<uint8_t>& dump) {
  const uint8_t* s = dump.data();
  NameEntryScreen screen;
  screen.heading = ReadText(s, 111, 45, 252, 14);
  const std::string red = ReadText(s, 76, 65, 248, 24);
  const std::string yellow = ReadText(s, 65, 65, 251, 27);
  screen.carLine = red.empty() ? yellow : red;
  screen.prompt = ReadText(s, 20, 85, 255, 16);
  screen.name = ReadText(s, 135, 85, 249, 22);
  return screen;
}

struct HiscoreScreenRow {
  std::string place, name, time;
};

// Returns ten rows, place 1 at index 0. Pass a null heading to leave it unread.
inline std::vector<HiscoreScreenRow> ReadHiscoreTable(const std::vector<uint8_t>& dump,
                                                      std::string* heading) {
  const uint8_t* s = dump.data();
  if (heading) *heading = ReadText(s, 130, 53, 0xF0, 8);
  std::vector<HiscoreScreenRow> rows;
  for (int p = 1; p <= 10; ++p) {
    // Rows are 12 lines apart: place 1 at 65, place 10 at 173.
    const int y = 65 + 12 * (p - 1);
    rows.push_back({ReadText(s, 1, y, 255, 2), ReadText(s, 20, y, 249, 30), ReadText(s, 276, y, 248, 6)});
  }
  return rows;
}

// "45.67" -> 4567 ticks.
inline long Ticks(const std::string& seconds) { return std::lround(std::stod(seconds) * 100); }

}  // namespace zelk::testing
