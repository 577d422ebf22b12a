/*
 * Decides whether a submitted replay earns an entry, and carries that decision between processes
 * as JSON. Verify runs its checks from cheap to costly: size, decoding, track file, the replay's
 * own claims, and last the race played through. The first check to fail gives the verdict. What
 * the replay claims is used to refuse early, while the time and frame count of the entry come from
 * the race as played.
 */
#include "records/verdict.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "hiscore/hiscore_name.h"
#include "replay/replay_format.h"
#include "replay/replay_store.h"
#include "replay/replay_verify.h"

namespace zelk::records {
namespace {

constexpr int BAD_REQUEST = 400;
constexpr int TOO_LARGE = 413;
constexpr int UNPROCESSABLE = 422;

Verdict Refuse(int status, std::string reason) {
  Verdict v;
  v.status = status;
  v.reason = std::move(reason);
  return v;
}

// Eight digits and the closing zero fill the nine bytes; a CRC of 0x1A2B gives "00001a2b".
std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

Verdict Verify(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > MAX_REPLAY_BYTES) return Refuse(TOO_LARGE, "the replay is larger than 64 KB");
  // The reader refuses a race longer than the game's frame limit
  // (race::MAX_RACE_FRAMES, 30 minutes): what one submission costs to play
  // is bounded by it.
  const replay::Decoded decoded = replay::DecodeReplay(bytes.data(), bytes.size());
  if (decoded.problem != replay::ReplayProblem::None) {
    return Refuse(BAD_REQUEST, "the replay " + replay::DescribeProblem(decoded.problem, decoded.detail));
  }
  const replay::Replay& rp = decoded.replay;
  uint32_t size = 0, crc = 0;
  // Playing on another track file would give another race, so both size and checksum must agree
  // with the server's copy before anything is played.
  if (!replay::TrackChecksum(rp.trackFile, size, crc) || size != rp.trackSize || crc != rp.trackCrc) {
    return Refuse(UNPROCESSABLE, "the server does not hold the track file " + rp.trackFile + " with CRC-32 " +
                                     Hex8(rp.trackCrc));
  }
  if (rp.players != 1) return Refuse(UNPROCESSABLE, "a race of two players is not a record");
  if (!rp.cars[1].finished) return Refuse(UNPROCESSABLE, "car 1 did not finish the race");
  if (!hiscore::IsHiscoreName(rp.cars[1].name)) {
    return Refuse(UNPROCESSABLE, "the driver's name is not a hiscore name");
  }
  // The costly step, reached only by a decoded one-player replay whose car 1 claims a finish under
  // a valid name.
  const replay::PlayedRace played = replay::PlayThrough(rp);
  if (!played.matches) {
    return Refuse(UNPROCESSABLE, "the race stopped matching its replay at frame " +
                                     std::to_string(played.mismatchFrame) +
                                     " (the replay was made by another build of the game)");
  }
  if (played.endedEarly) return Refuse(UNPROCESSABLE, "the replay runs on past the end of its race");
  if (!played.car1Finished) return Refuse(UNPROCESSABLE, "car 1 did not finish the race as it was played");
  // The claimed finish must equal the played one to the tick, so a changed time in the file is
  // refused, not corrected.
  if (played.car1Time != rp.cars[1].finishTime) {
    return Refuse(UNPROCESSABLE, "the replay's time does not match its race");
  }
  Verdict v;
  v.trackNumber = rp.trackNumber;
  v.trackFile = rp.trackFile;
  v.trackCrc = rp.trackCrc;
  v.laps = rp.laps;
  v.name = rp.cars[1].name;
  v.ticks = played.car1Time;
  v.frames = played.frames;
  return v;
}

std::string VerdictToJson(const Verdict& v) {
  nlohmann::json j;
  j["status"] = v.status;
  j["reason"] = v.reason;
  j["trackNumber"] = v.trackNumber;
  j["trackFile"] = v.trackFile;
  j["trackCrc"] = v.trackCrc;
  j["laps"] = v.laps;
  // The name's bytes as they are: code page 437 is not UTF-8.
  j["name"] = std::vector<uint8_t>(v.name.begin(), v.name.end());
  j["ticks"] = v.ticks;
  j["frames"] = v.frames;
  return j.dump();
}

// Throws when the text is not JSON, a key is absent or a value has the wrong type;
// Verifier::Verify catches this and replaces the process. A field added to VerdictToJson must be
// read here too.
Verdict VerdictFromJson(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text);
  Verdict v;
  v.status = j.at("status").get<int>();
  v.reason = j.at("reason").get<std::string>();
  v.trackNumber = j.at("trackNumber").get<int>();
  v.trackFile = j.at("trackFile").get<std::string>();
  v.trackCrc = j.at("trackCrc").get<uint32_t>();
  v.laps = j.at("laps").get<int>();
  const auto name = j.at("name").get<std::vector<uint8_t>>();
  v.name.assign(name.begin(), name.end());
  v.ticks = j.at("ticks").get<uint32_t>();
  v.frames = j.at("frames").get<uint32_t>();
  return v;
}

}  // namespace zelk::records
