// Replay files of any length and content through the reader. It refuses a
// file or hands back a replay that is whole: its cars' controls one a
// frame, its checksums in order up to the last frame, and written again it
// reads as the same race. Anything else is a crash here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/checksum/crc32.h"
#include "replay/replay_format.h"

using namespace zelk;

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "replay fuzz: %s\n", what);
  std::abort();
}

void Read(const uint8_t* data, size_t size) {
  const replay::Decoded d = replay::DecodeReplay(data, size);
  if (d.problem != replay::ReplayProblem::None) {
    Check(d.problem != replay::ReplayProblem::Malformed || !d.detail.empty(), "a refusal without its reason");
    return;
  }
  const replay::Replay& rp = d.replay;
  const uint32_t frames = rp.Frames();
  Check(frames <= race::MAX_RACE_FRAMES, "more frames than a race has");
  Check(static_cast<uint64_t>(rp.checks.size()) * replay::CHECK_EVERY >= frames, "too few checksums");
  Check(rp.CarTwoRaces() ? rp.controls[2].size() == frames : rp.controls[2].empty(), "car 2's controls");
  Check(!rp.checks.empty() && rp.checks.back().frame == frames, "no checksum after the last frame");
  for (size_t i = 1; i < rp.checks.size(); ++i)
    Check(rp.checks[i - 1].frame < rp.checks[i].frame, "checks out of order");
  // Written again it reads as the same race (the writer joins runs a file
  // may split, so the bytes may differ), and from then on the bytes stay.
  const std::vector<uint8_t> again = replay::EncodeReplay(rp);
  const replay::Decoded reread = replay::DecodeReplay(again.data(), again.size());
  Check(reread.problem == replay::ReplayProblem::None && reread.replay == rp, "written again, another race");
  Check(replay::EncodeReplay(reread.replay) == again, "written twice, other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Read(data, size);
  // The same bytes with their CRC made right: what a changed byte does to
  // the sections behind the CRC's guard.
  if (size >= 4) {
    std::vector<uint8_t> sealed(data, data + size);
    const uint32_t crc = platform::Crc32(sealed.data(), size - 4);
    for (int i = 0; i < 4; ++i)
      sealed[size - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    Read(sealed.data(), sealed.size());
  }
  return 0;
}
