// The three tables of ten best times, one file each for 3, 6 and 9 laps.
#pragma once

#include <cstdint>
#include <string>

namespace zelk::hiscore {

constexpr int HISCORE_RECORD_SIZE = 262;
constexpr int HISCORE_ENTRIES = 10;
extern const double DEFAULT_HISCORE_TIMES[HISCORE_ENTRIES];

// The file every operation works on; bound at start-up and when the options
// close.
extern std::string hiscoreFile;
// Index 1..10: the entries of the file last read, in file order.
extern double hiscoreTimes[HISCORE_ENTRIES + 1];
extern std::string hiscoreNames[HISCORE_ENTRIES + 1];

// "hiscore1.dat", "hiscore2.dat" or "hiscore3.dat" for 3, 6 or 9 laps.
std::string HiscoreFileNameFor(int laps);
void BindHiscoreFile(const std::string& name);
// The bound file in the folder where the game writes its files (the name as
// it is in the current folder).
std::string HiscoreFilePath();
// Ends the program with "Runtime error <code>: <file>: <reason>" and the
// code as the exit status.
[[noreturn]] void HiscoreFileError(const std::string& path, int error);
bool HiscoreFileExists();
void EnsureHiscoreFile();
// At start-up: a table of any number of laps whose name is held by what is
// not a regular file (a folder, a FIFO) ends the program now, with the
// run-time error report, rather than at the hiscore screen. A missing table
// is fine: it is made when it is needed.
void RefuseTablesThatAreNotFiles();
int ReadHiscores();
// Puts the entry in the tenth place and the table in order, in one step
// under the tables' lock. A table that cannot be read or written ends the
// program with the run-time error report, as a failed sort does.
void ReplaceTenthHiscore(const std::string& name, double seconds);
void SortHiscoreFile();
// A time qualifies when it is strictly below the tenth entry read last.
bool Qualifies(double seconds, int entriesRead);

}  // namespace zelk::hiscore
