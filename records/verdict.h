// What the records server makes of a submitted replay: refused with an HTTP
// status and a one-line reason, or the entry its race really earned. The
// checks run in a verifier process of their own (verifier_pool.h), on the
// game's headless machine with the server's tracks as its data folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::records {

// The largest replay the server takes.
constexpr size_t MAX_REPLAY_BYTES = 64 * 1024;

struct Verdict {
  int status = 0;      // 0: verified; else the HTTP status of the refusal
  std::string reason;  // the refusal's one line
  // The entry, when verified.
  int trackNumber = 0;
  std::string trackFile;
  uint32_t trackCrc = 0;
  int laps = 0;
  std::string name;  // code page 437
  uint32_t ticks = 0;  // car 1's time in 1/100 s, from the race as played
  uint32_t frames = 0;
};

// Checks and plays `bytes`; the machine the game runs on must be up with
// the graphics sheet loaded (StartVerifierMachine does that).
Verdict Verify(const std::vector<uint8_t>& bytes);

// The verdict as one line of JSON between the processes, and back.
std::string VerdictToJson(const Verdict& verdict);
Verdict VerdictFromJson(const std::string& json);

}  // namespace zelk::records
