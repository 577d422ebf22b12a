// What two machines say to each other, packet by packet. Every packet starts
// with its kind; numbers are little-endian. The reader trusts nothing: every
// length, count, frame number and value is checked before it is used, and a
// packet that is short, long, of an unknown kind or with a value out of
// range is refused whole (the caller drops it and counts it).
//
// Session channel (reliable, in order):
//   HELLO     magic, protocol version, game version, checksums of the three
//             track files
//   REFUSE    why the far side will not pair (and for which track)
//   SETTINGS  the host's track, laps, skid marks and input delay
//   START     a race begins: its number and the settings it is run with
//   READY     back on the title screen, ready for the next race
//   GIVE_UP   the race was given up at a frame
//   CHECKSUM  the state checksum of a confirmed frame of a race
//   GOODBYE   leaving the game
// Input channel (unreliable):
//   ALIVE     nothing to say, but still here (sent when nothing else goes)
// Bare datagrams (unreliable, one a display frame during a race, so small
// that 70 a second stay under 3 KB/s with their IP and UDP headers):
//   INPUTS    every input of the sender not yet acknowledged, from a first
//             frame on (in runs of the same input), with the frame the
//             sender is at, the first frame of the receiver's inputs it has
//             not got, and how far ahead of the receiver it thinks it runs.
//             Frame numbers travel as their low 16 bits and the race number
//             as its low 7 (with the kind): the receiver knows the rest
//             (Unwrap16).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelk::net {

constexpr uint32_t HELLO_MAGIC = 0x4E4B4C5A;  // "ZLKN"
constexpr uint16_t PROTOCOL_VERSION = 2;
constexpr size_t MAX_VERSION_LENGTH = 32;
// Inputs one packet can carry: far more than the rollback window lets pile
// up, so a lost packet or two never leaves a gap.
constexpr size_t MAX_INPUTS_PER_PACKET = 64;
// Bits an input byte may have (see input_bits.h).
constexpr uint8_t INPUT_BITS_MASK = 0x3F;
constexpr int TRACKS = 3;
// The longest input delay a race may have, in frames.
constexpr uint8_t MAX_INPUT_DELAY = 6;

enum class Kind : uint8_t {
  Hello = 1,
  Refuse = 2,
  Settings = 3,
  Start = 4,
  Ready = 5,
  GiveUp = 6,
  Checksum = 7,
  Goodbye = 8,
  Inputs = 16,  // on the wire: 0x80 and the race's low 7 bits
  Alive = 17,
};
// The bits of a race's number an INPUTS packet carries.
constexpr uint32_t RACE_BITS = 0x7F;

enum class RefuseReason : uint8_t { Version = 1, Track = 2, Protocol = 3 };

struct RaceSettings {
  uint8_t track = 1;       // 1..3
  uint8_t laps = 3;        // 3, 6 or 9
  bool lakris = true;      // skid marks
  uint8_t inputDelay = 1;  // 1..MAX_INPUT_DELAY frames
  bool operator==(const RaceSettings&) const = default;
};

struct Hello {
  uint32_t magic = HELLO_MAGIC;
  uint16_t protocol = PROTOCOL_VERSION;
  std::string gameVersion;
  std::array<uint32_t, TRACKS> trackChecksums{};
};
struct Refuse {
  RefuseReason reason = RefuseReason::Version;
  uint8_t track = 0;  // 1..3 for a track, else 0
};
struct Settings {
  RaceSettings settings;
};
struct Start {
  uint32_t race = 0;
  RaceSettings settings;
};
struct Ready {};
struct GiveUp {
  uint32_t race = 0;
  uint32_t frame = 0;
};
struct Checksum {
  uint32_t race = 0;
  uint32_t frame = 0;
  uint64_t hash = 0;
};
struct Goodbye {};
struct Inputs {
  uint32_t race = 0;            // its low 7 bits travel (RACE_BITS)
  uint32_t firstFrame = 0;      // frame of inputs[0] (low 16 bits travel)
  std::vector<uint8_t> inputs;  // 1..MAX_INPUTS_PER_PACKET
  uint8_t behind = 0;           // the sender runs frame firstFrame + inputs.size() - behind next (0..7)
  uint32_t wantFrame = 0;       // the receiver's first input it lacks (low 16 bits travel)
  int8_t ahead = 0;             // how far the sender runs ahead, in quarters of a frame (-16..15)
};
// The frame whose low 16 bits are `low16`, nearest to `near`.
uint32_t Unwrap16(uint32_t near, uint32_t low16);

struct Alive {};

using Message = std::variant<Hello, Refuse, Settings, Start, Ready, GiveUp, Checksum, Goodbye, Inputs, Alive>;

// The unreliable channel's messages; the others go on the reliable one.
bool Unreliable(const Message& m);

std::vector<uint8_t> Encode(const Message& message);
// The message in `data`, or nothing when the packet is malformed in any way.
std::optional<Message> Decode(const uint8_t* data, size_t size);
inline std::optional<Message> Decode(const std::vector<uint8_t>& data) {
  return Decode(data.data(), data.size());
}

}  // namespace zelk::net
