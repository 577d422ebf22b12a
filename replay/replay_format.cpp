/*
 * Turns a replay into bytes and back. The file is a magic, a 16-bit version, eight tagged sections
 * in a fixed order and a CRC-32 of everything before it, with numbers stored low byte first.
 * EncodeReplay builds each section in its own Writer, since the length goes ahead of the body.
 * DecodeReplay takes its input as unknown bytes: it checks the magic, checksum and version, then
 * reads each section through a Reader that cannot leave it, and checks the values before they are
 * used. The order matters there, as later sections are checked against earlier ones.
 */
#include "replay/replay_format.h"

#include <cstring>

#include "platform/checksum/crc32.h"

namespace zelk::replay {
namespace {

constexpr size_t MAGIC_BYTES = sizeof MAGIC;
constexpr size_t CRC_BYTES = 4;
constexpr size_t SECTION_HEAD = 8;  // tag and length
// The longest run whose length shares a byte with its controls. It must fit the bits above
// race::CONTROL_BITS, where 0 is kept to mark a long run.
constexpr uint32_t SHORT_RUN = 7;

// The sections, in the order they are written.
constexpr char GAME[] = "GAME";
constexpr char TRACK[] = "TRAK";
constexpr char RULES[] = "RULE";
constexpr char START[] = "STRT";
constexpr char CARS[] = "CARS";
constexpr char INPUTS[] = "INPT";
constexpr char CHECKS[] = "HASH";
constexpr char END[] = "END ";

// ---- writing -----------------------------------------------------------

class Writer {
 public:
  void U8(uint32_t v) { bytes_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    for (int i = 0; i < 2; ++i) U8(v >> (8 * i));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(v >> (8 * i));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint32_t>(v >> (8 * i)));
  }
  // Seven bits a byte, low first; the top bit says more follow.
  void Varint(uint32_t v) {
    // 300 becomes 0xAC, 0x02: its low seven bits, 0x2C, with the top bit set, then 300 >> 7 = 2.
    while (v >= 0x80) {
      U8((v & 0x7F) | 0x80);
      v >>= 7;
    }
    U8(v);
  }
  // A text of up to 255 bytes, its length first.
  void Text(const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 255);
    U8(static_cast<uint32_t>(n));
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<long>(n));
  }
  void Raw(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  // The tag is exactly four bytes, without its closing zero.
  void Section(const char* tag, const Writer& body) {
    Raw(reinterpret_cast<const uint8_t*>(tag), 4);
    U32(static_cast<uint32_t>(body.bytes_.size()));
    Raw(body.bytes_.data(), body.bytes_.size());
  }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Runs of equal controls: the bits and how many frames they last.
void WriteRuns(Writer& w, const std::vector<race::CarInput>& controls) {
  // The runs are gathered apart because their count is written ahead of them.
  Writer runs;
  uint32_t count = 0;
  for (size_t i = 0; i < controls.size();) {
    const uint8_t bits = race::PackInput(controls[i]);
    size_t j = i + 1;
    while (j < controls.size() && race::PackInput(controls[j]) == bits) ++j;
    // Runs of up to seven frames say so in the byte's top bits; a longer
    // one has 0 there and its length after.
    const uint32_t length = static_cast<uint32_t>(j - i);
    // Five equal frames take one byte, the bits with 5 above them. Ten take two: the bits with 0
    // above them, then the length 10.
    if (length <= SHORT_RUN) {
      runs.U8(bits | length << race::CONTROL_BITS);
    } else {
      runs.U8(bits);
      runs.Varint(length);
    }
    ++count;
    i = j;
  }
  w.U32(count);
  w.Raw(runs.Bytes().data(), runs.Bytes().size());
}

// ---- reading -----------------------------------------------------------

// Reads a section's bytes; any read past its end marks it bad and gives 0.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return at_ == n_; }
  // Take moves at_ on first, so the bytes just taken lie behind it.
  uint32_t U8() { return Take(1) ? p_[at_ - 1] : 0; }
  uint32_t U16() { return Take(2) ? static_cast<uint32_t>(p_[at_ - 2] | p_[at_ - 1] << 8) : 0; }
  uint32_t U32() {
    if (!Take(4)) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p_[at_ - 4 + static_cast<size_t>(i)];
    return v;
  }
  uint64_t U64() {
    // The low half is read in a statement of its own, which fixes the order of the two reads.
    const uint64_t low = U32();
    return low | static_cast<uint64_t>(U32()) << 32;
  }
  uint32_t Varint() {
    uint32_t v = 0;
    // At most five bytes, at shifts 0 to 28. The fifth has room for only the top four of the 32
    // bits, and one that says more follow ends the loop in Fail.
    for (int shift = 0; shift < 35; shift += 7) {
      const uint32_t b = U8();
      if (!ok_) return 0;
      if (shift == 28 && (b & 0x70) != 0) return Fail();  // more than 32 bits
      v |= (b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    return Fail();
  }
  std::string Text() {
    const uint32_t n = U8();
    if (!Take(n)) return {};
    return std::string(reinterpret_cast<const char*>(p_ + at_ - n), n);
  }
  uint32_t Fail() {
    ok_ = false;
    return 0;
  }

 private:
  // Once bad, a reader stays bad, so callers may read several fields and ask Ok once at the end.
  // at_ never passes n_, so n_ - at_ cannot wrap, where at_ + k could for a huge k.
  bool Take(size_t k) {
    if (!ok_ || k > n_ - at_) {
      ok_ = false;
      return false;
    }
    at_ += k;
    return true;
  }
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
  bool ok_ = true;
};

// A file name in the data folder: no folders, nothing hidden.
bool SafeFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

Decoded Refuse(ReplayProblem problem, const std::string& detail) {
  Decoded d;
  d.problem = problem;
  d.detail = detail;
  return d;
}

// The caller must have bounded `frames` already, as that much memory is reserved here. True only
// when the runs add up to exactly `frames`.
bool ReadRuns(Reader& r, uint32_t frames, std::vector<race::CarInput>& controls) {
  const uint32_t count = r.U32();
  // A run lasts at least one frame, so there cannot be more runs than frames.
  if (!r.Ok() || count > frames) return false;
  controls.clear();
  controls.reserve(frames);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t byte = r.U8();
    const uint32_t bits = byte & race::CONTROLS_MASK;
    uint32_t length = byte >> race::CONTROL_BITS;
    // A long run's length follows; it is always longer than a short one.
    if (length == 0 && (length = r.Varint()) <= SHORT_RUN) return false;
    // Tested before the insert, so a long run cannot grow the vector past `frames`. With 10 frames
    // and 7 of them read, a run of 4 is refused.
    if (!r.Ok() || length > frames - controls.size()) return false;
    controls.insert(controls.end(), length, race::UnpackInput(static_cast<uint8_t>(bits)));
  }
  return controls.size() == frames;
}

bool ReadCar(Reader& r, CarResult& car) {
  // A flag other than 0 or 1 is refused, not taken as true.
  const uint32_t finished = r.U8();
  car.finished = finished == 1;
  car.finishTime = r.U32();
  car.name = r.Text();
  return r.Ok() && finished <= 1;
}

}  // namespace

// The sections must come in the order that DecodeReplay expects. Any change to the fields has to
// be made in both functions.
std::vector<uint8_t> EncodeReplay(const Replay& rp) {
  Writer file;
  file.Raw(MAGIC, MAGIC_BYTES);
  file.U16(FORMAT_VERSION);

  Writer game;
  game.Text(rp.gameVersion);
  file.Section(GAME, game);

  Writer track;
  track.U8(static_cast<uint32_t>(rp.trackNumber));
  track.Text(rp.trackFile);
  track.U32(rp.trackSize);
  track.U32(rp.trackCrc);
  file.Section(TRACK, track);

  Writer rules;
  rules.U8(static_cast<uint32_t>(rp.players));
  rules.U8(static_cast<uint32_t>(rp.laps));
  rules.U8(rp.lakrisOn ? 1 : 0);
  rules.U8(static_cast<uint32_t>(rp.rival));
  file.Section(RULES, rules);

  Writer start;
  start.U32(rp.seed);
  start.U64(rp.clock.retrace);
  start.U32(rp.clock.firstTick);
  start.U32(rp.clock.tickPeriod);
  file.Section(START, start);

  Writer cars;
  cars.U16(static_cast<uint16_t>(rp.winner));
  for (int k = 1; k <= 2; ++k) {
    cars.U8(rp.cars[k].finished ? 1 : 0);
    cars.U32(rp.cars[k].finishTime);
    cars.Text(rp.cars[k].name);
  }
  file.Section(CARS, cars);

  Writer inputs;
  inputs.U32(rp.Frames());
  // The number of cars whose controls follow; the decoder compares it with what the rules section
  // implies.
  inputs.U8(rp.CarTwoRaces() ? 2 : 1);
  WriteRuns(inputs, rp.controls[1]);
  if (rp.CarTwoRaces()) WriteRuns(inputs, rp.controls[2]);
  file.Section(INPUTS, inputs);

  Writer checks;
  checks.U32(static_cast<uint32_t>(rp.checks.size()));
  for (const StateCheck& c : rp.checks) {
    checks.U32(c.frame);
    checks.U64(c.hash);
  }
  file.Section(CHECKS, checks);

  file.Section(END, Writer{});
  // Taken before it is appended, so it covers the magic, the version and every section, but not
  // itself.
  const uint32_t crc = platform::Crc32(file.Bytes().data(), file.Bytes().size());
  file.U32(crc);
  // Bytes() returns a reference, so without the move the whole buffer would be copied.
  return std::move(file.Bytes());
}

Decoded DecodeReplay(const uint8_t* bytes, size_t size) {
  if (size == 0) return Refuse(ReplayProblem::Short, "");
  if (size < MAGIC_BYTES || std::memcmp(bytes, MAGIC, MAGIC_BYTES) != 0) {
    // A file cut short within the magic is short rather than foreign.
    if (size < MAGIC_BYTES && std::memcmp(bytes, MAGIC, size) == 0) return Refuse(ReplayProblem::Short, "");
    return Refuse(ReplayProblem::NotAReplay, "");
  }
  // From here on there is room for the magic, version and checksum, so the subtractions below
  // cannot wrap.
  if (size < MAGIC_BYTES + 2 + CRC_BYTES) return Refuse(ReplayProblem::Short, "");
  const size_t body = size - CRC_BYTES;
  Reader tail(bytes + body, CRC_BYTES);
  // The checksum comes before the version, so a damaged version number is reported as damage and
  // not as another version of the game.
  if (platform::Crc32(bytes, body) != tail.U32()) {
    // A file that ends before its end section was cut short; otherwise its
    // bytes have changed.
    const bool ended = size >= SECTION_HEAD + CRC_BYTES &&
                       std::memcmp(bytes + body - SECTION_HEAD, "END \0\0\0\0", SECTION_HEAD) == 0;
    return Refuse(ended ? ReplayProblem::Damaged : ReplayProblem::Short, "");
  }
  Reader head(bytes + MAGIC_BYTES, 2);
  const uint32_t version = head.U16();
  if (version != FORMAT_VERSION) return Refuse(ReplayProblem::UnknownVersion, std::to_string(version));

  Decoded d;
  Replay& rp = d.replay;
  size_t at = MAGIC_BYTES + 2;
  // Each section must appear once, in this order. RULES comes before INPUTS, so players and rival
  // are filled in when CarTwoRaces is asked; INPUTS comes before CHECKS, which needs the frame
  // count.
  const char* order[] = {GAME, TRACK, RULES, START, CARS, INPUTS, CHECKS, END};
  uint32_t frames = 0;
  for (const char* tag : order) {
    // `at` never passes `body`, here or after the length test below, so neither difference can
    // wrap.
    if (body - at < SECTION_HEAD) return Refuse(ReplayProblem::Malformed, "no section " + std::string(tag));
    Reader h(bytes + at, SECTION_HEAD);
    const std::string found(reinterpret_cast<const char*>(bytes + at), 4);
    h.U32();
    const uint32_t length = h.U32();
    at += SECTION_HEAD;
    if (found != tag) return Refuse(ReplayProblem::Malformed, "section " + found + " in place of " + tag);
    if (length > body - at)
      return Refuse(ReplayProblem::Malformed, "section " + found + " runs past the end");
    Reader r(bytes + at, length);
    at += length;
    const std::string t = tag;
    bool good = true;
    if (t == GAME) {
      rp.gameVersion = r.Text();
    } else if (t == TRACK) {
      rp.trackNumber = static_cast<int>(r.U8());
      rp.trackFile = r.Text();
      rp.trackSize = r.U32();
      rp.trackCrc = r.U32();
      good = rp.trackNumber >= 1 && rp.trackNumber <= 3 && SafeFileName(rp.trackFile);
    } else if (t == RULES) {
      rp.players = static_cast<int>(r.U8());
      rp.laps = static_cast<int>(r.U8());
      const uint32_t lakris = r.U8();
      const uint32_t rival = r.U8();
      rp.lakrisOn = lakris == 1;
      // The cast comes before the range test, but a value above Ace makes `good` false and the
      // whole replay is refused.
      rp.rival = static_cast<core::RivalLevel>(rival);
      // A rival drives only in a one-player race.
      good = (rp.players == 1 || rp.players == 2) && (rp.laps == 3 || rp.laps == 6 || rp.laps == 9) &&
             lakris <= 1 && rival <= static_cast<uint32_t>(core::RivalLevel::Ace) &&
             (rp.players == 1 || rival == 0);
    } else if (t == START) {
      rp.seed = r.U32();
      rp.clock.retrace = r.U64();
      rp.clock.firstTick = r.U32();
      rp.clock.tickPeriod = r.U32();
      good = rp.clock.tickPeriod != 0;
    } else if (t == CARS) {
      // Read as signed 16 bits: 0xFFFF becomes -1 and fails the range test.
      rp.winner = static_cast<int16_t>(r.U16());
      good = rp.winner >= 0 && rp.winner <= 2 && ReadCar(r, rp.cars[1]) && ReadCar(r, rp.cars[2]);
    } else if (t == INPUTS) {
      frames = r.U32();
      const uint32_t carsKept = r.U8();
      // The frame limit is tested before ReadRuns reserves memory for that many frames.
      good = r.Ok() && frames <= race::MAX_RACE_FRAMES && carsKept == (rp.CarTwoRaces() ? 2u : 1u) &&
             ReadRuns(r, frames, rp.controls[1]) && (carsKept == 1 || ReadRuns(r, frames, rp.controls[2]));
    } else if (t == CHECKS) {
      const uint32_t count = r.U32();
      // Bounds the loop by the length of the race before any check is read.
      good = r.Ok() && count <= frames / CHECK_EVERY + 2;
      for (uint32_t i = 0; good && i < count; ++i) {
        StateCheck c;
        c.frame = r.U32();
        c.hash = r.U64();
        // The frames must rise strictly, so no frame has two checks and none lies past the end of
        // the race.
        good = r.Ok() && c.frame <= frames && (rp.checks.empty() || c.frame > rp.checks.back().frame);
        rp.checks.push_back(c);
      }
      // Checked to the end, and never more than a few frames between checks
      // on the average: a few bytes make no long race nobody checks.
      good = good && !rp.checks.empty() && rp.checks.back().frame == frames &&
             static_cast<uint64_t>(count) * CHECK_EVERY >= frames;
    }
    // A section must be used up exactly: too few bytes fail Ok, left-over ones fail AtEnd. For
    // END, which has no branch above, this means a length of 0.
    if (!good || !r.Ok() || !r.AtEnd()) return Refuse(ReplayProblem::Malformed, "bad section " + found);
  }
  if (at != body) return Refuse(ReplayProblem::Malformed, "bytes after the end");
  return d;
}

// Each text starts with its verb, so that the caller can put a subject before it: Verify's "the
// replay " gives "the replay is cut short".
std::string DescribeProblem(ReplayProblem problem, const std::string& detail) {
  switch (problem) {
    case ReplayProblem::None:
      return "is a replay";
    case ReplayProblem::NotAReplay:
      return "is not a replay";
    case ReplayProblem::Short:
      return "is cut short";
    case ReplayProblem::Damaged:
      return "is damaged (its checksum does not match)";
    case ReplayProblem::UnknownVersion:
      return "was made by another version of the game (replay format " + detail + ")";
    case ReplayProblem::Malformed:
      return "is damaged (" + detail + ")";
  }
  return "cannot be read";
}

}  // namespace zelk::replay
