#include "race/results_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/settings.h"
#include "platform/faces/host.h"
#include "platform/files/files.h"
#include "platform/files/quote.h"
#include "race/car.h"
#include "race/drivers.h"
#include "race/lap_times.h"
#include "race/race_state.h"

namespace zelk::race {
namespace {

using Json = nlohmann::ordered_json;

std::string g_path;
// Why the last line could not be written, until it is reported.
std::string g_failure;

// Ticks as the results screen shows them: seconds rounded to two decimals.
double ShownSeconds(double ticks) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ticks / 100.0);
  return std::strtod(text, nullptr);
}

Json CarResult(const RaceState& race, int k) {
  const Car& c = race.cars[k];
  const LapTimes& times = race.lapTimes[k];
  Json laps = Json::array();
  for (int i = 0; i < times.count; ++i) laps.push_back(ShownSeconds(times.ticks[i]));
  Json car;
  car["car"] = k;
  car["driver"] = DriverWord(DriverOf(race, k));
  car["finished"] = c.finished;
  car["time"] = c.finished ? Json(ShownSeconds(c.finishTime)) : Json(nullptr);
  car["laps"] = std::move(laps);
  car["best"] = times.count > 0 ? Json(ShownSeconds(c.bestLapTime)) : Json(nullptr);
  return car;
}

}  // namespace

bool OpenResultsFile(const std::string& path, std::string& error) {
  FILE* file = nullptr;
  if (const int e = platform::OpenFileToWrite(path, true, file)) {
    error = platform::FileErrorText(e);
    return false;
  }
  std::fclose(file);
  g_path = path;
  return true;
}

void CloseResultsFile() {
  g_path.clear();
  g_failure.clear();
}

std::string RaceResultLine(const RaceState& race, bool givenUp) {
  const core::GameSettings& s = core::gameSettings;
  Json line;
  line["track"] = s.trackNumber;
  line["laps"] = s.laps;
  line["players"] = s.players;
  // The rival that raced: none in a two-player race, whatever the option says.
  const Driver second = DriverOf(race, 2);
  line["rival"] = IsRival(second) ? DriverWord(second) : "off";
  line["given_up"] = givenUp;
  line["winner"] = race.winner;
  Json list = Json::array();
  for (int k = 1; k <= 2; ++k) {
    if (CarRaces(k)) list.push_back(CarResult(race, k));
  }
  line["cars"] = std::move(list);
  return line.dump();
}

void WriteRaceResult(const RaceState& race, bool givenUp) {
  if (g_path.empty()) return;
  const std::string line = RaceResultLine(race, givenUp) + "\n";
  // Opened again for each race, and as at the start: a FIFO or a device
  // that took the file's place meanwhile is refused, never waited on.
  FILE* file = nullptr;
  const int openError = platform::OpenFileToWrite(g_path, true, file);
  errno = 0;
  bool written = file != nullptr && std::fwrite(line.data(), 1, line.size(), file) == line.size() &&
                 std::fflush(file) == 0;
  int reason = openError != 0 ? openError : errno != 0 ? errno : EIO;
  if (file != nullptr && std::fclose(file) != 0 && written) {
    written = false;
    reason = errno;
  }
  // As with every file the command line names, a failed write ends the
  // run (status 1) rather than losing lines unseen.
  if (!written && g_failure.empty()) {
    g_failure =
        "cannot write the results file " + platform::Quote(g_path) + ": " + platform::FileErrorText(reason);
  }
}

void ReportResultsFileFailure() {
  if (g_failure.empty()) return;
  platform::TheHost().FailRunFile(g_failure);
  g_failure.clear();
}

}  // namespace zelk::race
