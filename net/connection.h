// The link to the other player's machine as the game lives with it: hosting
// or joining from the command line, the greeting that pairs two machines of
// the same version and the same tracks, the host's settings, the start of a
// race, and the end of it all (goodbye, a refusal, silence). The network is
// read in every wait of the game, whatever screen it is on; a race in
// progress gets the far car's inputs handed straight to its session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/protocol.h"
#include "platform/net/net_link.h"

namespace zelk::net {

class RollbackSession;

enum class Role { None, Host, Join };

// Seconds of silence from the paired machine that end the pairing.
constexpr int SILENCE_SECONDS = 3;
// Seconds the machines have to greet each other once connected: on a lossy
// line a lost greeting is sent again only after a while, as the link does
// not know the round trip yet.
constexpr int GREETING_SECONDS = 10;

// The delay for a line of this round trip and variance (1..MAX_INPUT_DELAY).
uint8_t ChooseInputDelay(uint32_t roundTripMs, uint32_t varianceMs);

struct RaceStart {
  uint32_t race = 0;
  RaceSettings settings;
};

struct Link;

// The link to the other machine for as long as this lives: from the
// command line's --host or --join to the end of the program (however it
// ends: an end of the program unwinds through its owner too). While it
// lives the machine reads the network in every wait through it; once gone
// the other player has heard goodbye and nothing reads the network.
class Connection {
 public:
  // The command line's --host and --join. Throws platform::NetError when
  // the port cannot be had or the address does not resolve.
  static std::unique_ptr<Connection> Host(const platform::NetAddress& address, uint8_t inputDelay);
  static std::unique_ptr<Connection> Join(const platform::NetAddress& address);
  // Says goodbye and closes the link.
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Role CurrentRole() const;
  // The machines have greeted each other and play together.
  bool Paired() const;
  // The car this machine drives in an online race: 1 hosting, 2 joining.
  int LocalCar() const;
  // The host's choices for the races, on the joining machine while paired
  // (nothing otherwise, nor before the host has sent them). They apply to
  // the online races only: the player's own settings stay the player's.
  std::optional<RaceSettings> HostSettings() const;
  uint32_t RoundTripMs() const;
  // The input delay of the next race: --input-delay's, or chosen from the
  // round trip and its jitter between races (the host's choice, as the
  // joiner has heard it).
  uint8_t NextInputDelay() const;
  // Packets of the paired machine that were refused as malformed.
  uint64_t MalformedPackets() const;
  platform::NetStats LinkStats() const;

  // Reads every packet that has come. The machine's wait calls it.
  void Pump();

  // ---- the title screen ---------------------------------------------------
  // Keeps the status line saying who is connected (or what went wrong).
  void StepTitleStatus();
  // Space on the title while online: the host starts a race for both if
  // the other player is there, otherwise the status line says why not.
  // False when Space is the local game's, as without the network.
  bool TakeSpace();
  // An online race is to start now (the host's Space, or the host's word).
  bool RaceDue() const;
  // A message for the status line for a while, and the terminal.
  void Report(const std::string& statusLine, const std::string& terminal);

  // ---- a race -------------------------------------------------------------
  // Takes the race that is due (sends the start when hosting).
  RaceStart TakeRaceStart();
  // Inputs and checksums of this race go to `session` until EndRace.
  void BeginRace(uint32_t race, RollbackSession* session);
  // The race's first frame runs now: from here silence is counted on the
  // inputs that move the race on.
  void RaceUnderway();
  void EndRace();
  // How far the far side said it runs ahead of this one, in frames.
  double PeerAhead() const;
  // Sends what the session has for the far side (once a display frame):
  // every input it lacks, how far `ahead` of it this machine thinks it
  // runs, and checksums.
  void SendRaceTraffic(RollbackSession& session, uint32_t race, double ahead);
  void SendGiveUp(uint32_t race, uint32_t frame);
  // The far player gave the race up at `frame`: said once a race, by
  // whichever tells it first, its word or its inputs (they travel apart,
  // and the inputs may end the race before the word comes).
  void PeerGaveUp(uint32_t frame);
  // The link went down (or fell silent) during the race.
  bool RaceLinkLost() const;
  // Back on the title after a race: the host hears the joiner is ready.
  void BackOnTitle();

 private:
  Connection(Role role, std::unique_ptr<platform::NetLink> link);
  std::unique_ptr<Link> g_;
};

// BeginRace for as long as it lives: the link never reaches a session that
// is gone, however the race ends (an end of the program unwinds through it
// too). EndRace may come first.
class RaceOnTheLink {
 public:
  RaceOnTheLink(Connection& link, uint32_t race, RollbackSession& session) : link_(link) {
    link_.BeginRace(race, &session);
  }
  ~RaceOnTheLink() { link_.EndRace(); }
  RaceOnTheLink(const RaceOnTheLink&) = delete;
  RaceOnTheLink& operator=(const RaceOnTheLink&) = delete;

 private:
  Connection& link_;
};

}  // namespace zelk::net
