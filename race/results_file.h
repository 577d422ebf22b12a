// The results file of --results: one JSON object a line for every race that
// ends, finished or given up, appended when the race ends and flushed at once.
// A write that fails ends the run, as for every file the command line names,
// once the race's results are done.
// A demo race writes nothing.
#pragma once

#include <string>

namespace zelk::race {

struct RaceState;

// Makes sure the file can be appended to (it is created if missing) and
// writes to it from now on. False, with the reason, when it cannot.
bool OpenResultsFile(const std::string& path, std::string& error);
// Stops writing (the file is left as it is).
void CloseResultsFile();

// The line of the race that has just ended: the settings, who drove, the
// winner and every racing car's times in seconds as the results show them.
std::string RaceResultLine(const RaceState& race, bool givenUp);
// Appends that line, when a results file is open. A line that cannot be
// written is reported by ReportResultsFileFailure, which ends the run.
void WriteRaceResult(const RaceState& race, bool givenUp);
// After the race's results and the names entered: a line that could not be
// written ends the run now (status 1), so that a full disk costs no time
// entered in the table.
void ReportResultsFileFailure();

}  // namespace zelk::race
