#include "net/connection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <variant>

#include "core/settings.h"
#include "core/status_line.h"
#include "net/rollback.h"
#include "net/track_checksum.h"
#include "platform/faces/host.h"
#include "platform/faces/timer.h"
#include "race/drivers.h"

namespace zelk::net {

enum class LinkState { Off, Listening, Connecting, Greeting, Paired, Closed };

// Everything a connection keeps, from the pairing to the status line.
struct Link {
  Role role = Role::None;
  LinkState state = LinkState::Off;
  std::unique_ptr<platform::NetLink> link;
  std::string asked;  // the address joined, as the player gave it
  uint16_t port = 0;
  uint8_t fixedDelay = 0;  // --input-delay, or 0: chosen from the line
  uint8_t inputDelay = 1;  // the next race's
  platform::PitTime delayChosenAt = 0;
  platform::PitTime connectingSince = 0;
  platform::PitTime greetingSince = 0;
  platform::PitTime lastHeard = 0;
  platform::PitTime lastSent = 0;
  bool helloSent = false;
  uint64_t malformed = 0;
  // The host's side.
  bool peerReady = false;
  std::optional<RaceSettings> settingsSent;
  uint32_t races = 0;
  // The joiner's side.
  std::optional<RaceSettings> hostSettings;
  std::optional<Start> startReceived;
  bool startDue = false;
  // A race in progress.
  RollbackSession* session = nullptr;
  uint32_t race = 0;
  bool raceLost = false;
  bool peerGaveUp = false;
  // The race is under way, and when the far side's inputs last moved it on
  // (silence is counted on those: keep-alives and inputs the race cannot
  // use do not hold a race up).
  bool racing = false;
  platform::PitTime lastProgress = 0;
  int8_t peerAhead = 0;  // quarters of a frame, as the far side said
  // The far side refused after pairing: said once.
  bool refuseSaid = false;
  // The title's status line.
  std::string report;
  int reportFrames = 0;
  std::string shown;
  int titleFrames = 0;
};

namespace {

constexpr uint8_t STATUS_COLOUR = 251;
constexpr uint8_t WARNING_COLOUR = 248;
// The status line is drawn again before its message would run out.
constexpr int16_t STATUS_REFRESH = 20;
// A report stays on the status line this many title frames (5 s).
constexpr int REPORT_FRAMES = 350;
// Each of the lines about a pairing shows this long before the next.
constexpr int LINE_FRAMES = 210;
// A sign of life goes out when nothing else has for this long (0.1 s).
constexpr platform::PitTime ALIVE_EVERY = platform::PIT_CLOCK_HZ / 10;
// The input delay the machines choose keeps the far car's predicted
// frames at about this many, well inside the rollback window.
constexpr double PREDICTED_FRAMES = 5.0;
// Frames an acknowledgement may come after its round trip before the
// inputs it would have covered go out again.
constexpr uint32_t ACK_SLACK_FRAMES = 3;
// The chosen delay is worked out again at most this often on the title.
constexpr platform::PitTime DELAY_EVERY = 2 * platform::PIT_CLOCK_HZ;

platform::PitTime Now() { return platform::TheTimer().Now(); }

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

void ReportOn(Link& g, const std::string& statusLine, const std::string& terminal) {
  g.report = statusLine;
  g.reportFrames = REPORT_FRAMES;
  g.shown.clear();
  if (!terminal.empty()) platform::NetLog(terminal);
}

// What the far player is called on this machine.
const char* OtherPlayer(Link& g) { return g.role == Role::Host ? "PLAYER 2" : "PLAYER 1"; }
const char* otherPlayer(Link& g) { return g.role == Role::Host ? "player 2" : "player 1"; }

RaceSettings CurrentSettings(Link& g) {
  const core::GameSettings& s = core::gameSettings;
  RaceSettings r;
  r.track = static_cast<uint8_t>(s.trackNumber);
  r.laps = static_cast<uint8_t>(s.laps);
  r.lakris = s.lakrisOn;
  r.inputDelay = g.inputDelay;
  return r;
}

platform::NetChannel ChannelOf(const Message& m) {
  if (std::holds_alternative<Inputs>(m)) return platform::NetChannel::Datagram;
  return Unreliable(m) ? platform::NetChannel::Inputs : platform::NetChannel::Session;
}

void Send(Link& g, const Message& m) {
  if (!g.link) return;
  const std::vector<uint8_t> bytes = Encode(m);
  const platform::NetChannel channel = ChannelOf(m);
  g.link->Send(channel, bytes.data(), bytes.size());
  g.lastSent = Now();
}

void SetPacing(Link& g) {
  // Online, the game keeps to the real clock, as the other machine does.
  const bool online = g.state != LinkState::Off && g.state != LinkState::Closed;
  platform::TheHost().PaceInRealTime(online);
}

// The pairing is over; a host listens for the next player.
void Unpair(Link& g, const std::string& statusLine, const std::string& terminal) {
  if (g.session) g.raceLost = true;
  g.state = g.role == Role::Host ? LinkState::Listening : LinkState::Closed;
  g.helloSent = false;
  g.peerReady = false;
  g.settingsSent.reset();
  g.hostSettings.reset();
  g.startReceived.reset();
  g.startDue = false;
  g.refuseSaid = false;
  // What the far side sent that could not be trusted is worth knowing.
  std::string said = terminal;
  if (g.malformed > 0) said += " (" + std::to_string(g.malformed) + " malformed packets)";
  ReportOn(g, statusLine, said);
  SetPacing(g);
}

void RefusePairing(Link& g, RefuseReason why, uint8_t track, const std::string& statusLine,
                   const std::string& terminal) {
  Send(g, Refuse{why, track});
  g.link->Drop(platform::NetDrop::Refused);
  Unpair(g, statusLine, terminal);
}

void OnHello(Link& g, const Hello& h) {
  const std::string peer = g.link->PeerName();
  if (h.protocol != PROTOCOL_VERSION || h.gameVersion != ZELK_VERSION) {
    RefusePairing(g, h.protocol != PROTOCOL_VERSION ? RefuseReason::Protocol : RefuseReason::Version, 0,
                  "OTHER GAME VERSION: " + Upper(h.gameVersion),
                  peer + " runs ZELK Racing " + h.gameVersion + ", this is " + ZELK_VERSION + ": not paired");
    return;
  }
  const auto ours = TrackChecksums();
  for (int t = 0; t < TRACKS; ++t) {
    if (h.trackChecksums[t] != ours[t]) {
      const std::string file = core::TrackFileNameFor(t + 1);
      RefusePairing(g, RefuseReason::Track, static_cast<uint8_t>(t + 1),
                    "TRACK FILE " + Upper(file) + " DIFFERS",
                    peer + " has another " + file + " than this machine: not paired");
      return;
    }
  }
  g.state = LinkState::Paired;
  if (g.role == Role::Join) Send(g, Ready{});
  // A race may start at once: its delay is chosen from the round trip the
  // pairing measured (how much it varies, from a few packets, is not known
  // yet), and chosen again on the title as the line goes.
  if (g.role == Role::Host && g.fixedDelay == 0) {
    g.inputDelay = ChooseInputDelay(g.link->RoundTripMs(), 0);
    g.delayChosenAt = Now();
  }
  platform::NetLog(std::string(g.role == Role::Host ? "player 2 joined from " : "joined the game at ") +
                   peer + ", round trip " + std::to_string(g.link->RoundTripMs()) + " ms (varies by " +
                   std::to_string(g.link->RoundTripVarianceMs()) + ")");
  g.titleFrames = 0;
}

void OnRefuse(Link& g, const Refuse& r) {
  if (g.state == LinkState::Paired) {
    // A refusal once paired is the far side's word that it will not play:
    // the pairing ends, with one line however often it says so.
    if (g.refuseSaid) return;
    g.refuseSaid = true;
    g.link->Drop(platform::NetDrop::Refused);
    Unpair(g, std::string(OtherPlayer(g)) + " REFUSED TO PLAY ON",
           std::string(otherPlayer(g)) + " refused to play on: not paired");
    return;
  }
  // The far side found the difference too and says so; the link goes next.
  switch (r.reason) {
    case RefuseReason::Track:
      ReportOn(g, "TRACK FILE " + Upper(core::TrackFileNameFor(r.track)) + " DIFFERS",
               "the other machine has another " + core::TrackFileNameFor(r.track) + ": not paired");
      break;
    case RefuseReason::Version:
    case RefuseReason::Protocol:
      ReportOn(g, "OTHER GAME VERSION", "the other machine runs another version of ZELK Racing: not paired");
      break;
  }
}

void SayPeerGaveUp(Link& g, uint32_t frame) {
  if (g.peerGaveUp) return;
  g.peerGaveUp = true;
  platform::NetLog(std::string(otherPlayer(g)) + " gives the race up (frame " + std::to_string(frame) + ")");
}

void OnSession(Link& g, const Message& m) {
  if (const auto* h = std::get_if<Hello>(&m)) {
    if (g.state == LinkState::Greeting) {
      OnHello(g, *h);
    } else {
      ++g.malformed;  // one greeting is enough
    }
    return;
  }
  if (const auto* r = std::get_if<Refuse>(&m)) {
    OnRefuse(g, *r);
    return;
  }
  if (std::holds_alternative<Goodbye>(m)) {
    Unpair(g, std::string(OtherPlayer(g)) + " LEFT", std::string(otherPlayer(g)) + " left the game");
    return;
  }
  // Everything else only once paired, and each from its own side.
  if (g.state != LinkState::Paired) {
    ++g.malformed;
    return;
  }
  const bool host = g.role == Role::Host;
  if (const auto* s = std::get_if<Settings>(&m); s && !host) {
    // Kept apart from the player's own settings: they are the race's only.
    g.hostSettings = s->settings;
  } else if (const auto* st = std::get_if<Start>(&m); st && !host) {
    g.startReceived = *st;
    g.startDue = true;
  } else if (std::holds_alternative<Ready>(m) && host) {
    g.peerReady = true;
  } else if (const auto* gu = std::get_if<GiveUp>(&m)) {
    if (g.session && gu->race == g.race) SayPeerGaveUp(g, gu->frame);
  } else if (const auto* c = std::get_if<Checksum>(&m)) {
    if (g.session && c->race == g.race) g.session->RemoteChecksum(c->frame, c->hash);
  } else {
    ++g.malformed;
  }
}

void OnInputs(Link& g, const Inputs& in) {
  // Inputs of an earlier race, or before one: late, not wrong.
  if (!g.session || in.race != (g.race & RACE_BITS)) return;
  RollbackSession& s = *g.session;
  const uint32_t known = s.RemoteWant();
  if (!s.TakeInputs(in.firstFrame, in.inputs, in.behind, in.wantFrame)) {
    ++g.malformed;
    return;
  }
  g.peerAhead = in.ahead;
  if (s.RemoteWant() > known) g.lastProgress = Now();
}

std::string NoAnswer(Link& g) {
  // On the link's clock: the game's leaves out the time it gave up.
  const double seconds = g.link->ConnectMs() / 1000.0;
  char tried[96];
  std::snprintf(tried, sizeof tried, " (tried for %.1f s, %u requests)", seconds, g.link->ConnectAttempts());
  return "no answer from " + g.asked + tried;
}

void OnEvent(Link& g, platform::NetEvent& e) {
  switch (e.kind) {
    case platform::NetEvent::Kind::Connected:
      g.state = LinkState::Greeting;
      g.malformed = 0;
      g.greetingSince = Now();
      g.lastHeard = Now();
      {
        Hello h;
        h.gameVersion = ZELK_VERSION;
        h.trackChecksums = TrackChecksums();
        Send(g, h);
      }
      SetPacing(g);
      return;
    case platform::NetEvent::Kind::Disconnected: {
      const bool paired = g.state == LinkState::Paired;
      const bool joining = g.state == LinkState::Connecting;
      if (g.state == LinkState::Listening || g.state == LinkState::Closed) return;
      switch (e.drop) {
        case platform::NetDrop::Busy:
          Unpair(g, "THE HOST HAS A PLAYER ALREADY", g.asked + " has a player already");
          break;
        case platform::NetDrop::Refused:
          // The reason came first, in the far side's refusal.
          Unpair(g, g.report.empty() ? std::string("NOT PAIRED") : g.report,
                 "the other machine refused to pair");
          break;
        case platform::NetDrop::Goodbye:
          Unpair(g, std::string(OtherPlayer(g)) + " LEFT", std::string(otherPlayer(g)) + " left the game");
          break;
        default:
          if (joining) {
            Unpair(g, "NO ANSWER FROM " + Upper(g.asked), NoAnswer(g));
          } else {
            Unpair(g, "CONNECTION LOST",
                   paired ? std::string("connection to ") + otherPlayer(g) + " lost"
                          : std::string("connection lost"));
          }
      }
      return;
    }
    case platform::NetEvent::Kind::Received:
      break;
  }
  const std::optional<Message> m = Decode(e.data);
  // A packet on the wrong channel is as untrustworthy as a damaged one.
  if (!m || ChannelOf(*m) != e.channel) {
    ++g.malformed;
    return;
  }
  g.lastHeard = Now();
  if (std::holds_alternative<Alive>(*m)) return;
  if (const auto* in = std::get_if<Inputs>(&*m)) {
    if (g.state == LinkState::Paired) OnInputs(g, *in);
    return;
  }
  OnSession(g, *m);
}

void CheckSilence(Link& g) {
  const platform::PitTime limit = SILENCE_SECONDS * platform::PIT_CLOCK_HZ;
  if (g.state == LinkState::Connecting &&
      Now() - g.connectingSince > (platform::CONNECT_SECONDS + 1) * platform::PIT_CLOCK_HZ) {
    const std::string said = NoAnswer(g);
    g.link->Drop(platform::NetDrop::Silence);
    Unpair(g, "NO ANSWER FROM " + Upper(g.asked), said);
    return;
  }
  if (g.state == LinkState::Paired && g.racing && Now() - g.lastHeard <= limit) {
    // A race counts silence on the inputs that move it on too (every
    // track is planned before the link opens, so no start is slow).
    if (Now() - g.lastProgress > limit) {
      g.link->Drop(platform::NetDrop::Silence);
      Unpair(g, "CONNECTION LOST",
             std::string("no inputs from ") + otherPlayer(g) + " that the race could use for " +
                 std::to_string(SILENCE_SECONDS) + " s: connection lost");
    }
    return;
  }
  if (g.state == LinkState::Greeting && Now() - g.greetingSince > GREETING_SECONDS * platform::PIT_CLOCK_HZ) {
    const std::string peer = g.link->PeerName();
    g.link->Drop(platform::NetDrop::Refused);
    Unpair(g, "NO GREETING FROM THE OTHER MACHINE",
           peer + " sent no greeting of this game in " + std::to_string(GREETING_SECONDS) + " s: dropped");
  } else if (g.state == LinkState::Paired && Now() - g.lastHeard > limit) {
    g.link->Drop(platform::NetDrop::Silence);
    Unpair(g, "CONNECTION LOST",
           std::string("nothing heard from ") + otherPlayer(g) + " for " + std::to_string(SILENCE_SECONDS) +
               " s: connection lost");
  }
}

uint32_t RoundTripOf(const Link& g) { return g.link ? g.link->RoundTripMs() : 0; }

uint8_t NextInputDelayOf(const Link& g) {
  return g.role == Role::Join && g.hostSettings ? g.hostSettings->inputDelay : g.inputDelay;
}

}  // namespace

Connection::Connection(Role role, std::unique_ptr<platform::NetLink> link) : g_(std::make_unique<Link>()) {
  Link& g = *g_;
  g.role = role;
  g.link = std::move(link);
  g.state = role == Role::Host ? LinkState::Listening : LinkState::Connecting;
  g.port = g.link->LocalPort();
  g.connectingSince = Now();
  platform::TheHost().SetIdleHook([this] { Pump(); });
  SetPacing(g);
}

std::unique_ptr<Connection> Connection::Host(const platform::NetAddress& address, uint8_t inputDelay) {
  race::PlanTracksAhead();
  std::unique_ptr<Connection> c(new Connection(Role::Host, platform::ListenOn(address)));
  Link& g = *c->g_;
  g.fixedDelay = inputDelay;
  g.inputDelay = inputDelay == 0 ? 1 : inputDelay;
  platform::NetLog("waiting for a player on port " + std::to_string(g.port));
  return c;
}

std::unique_ptr<Connection> Connection::Join(const platform::NetAddress& address) {
  race::PlanTracksAhead();
  std::unique_ptr<Connection> c(new Connection(Role::Join, platform::ConnectTo(address)));
  Link& g = *c->g_;
  g.asked = address.host + ":" + std::to_string(address.port);
  platform::NetLog("connecting to " + g.asked);
  return c;
}

Connection::~Connection() {
  Link& g = *g_;
  if (g.state == LinkState::Paired) {
    Send(g, Goodbye{});
    g.link->Drop(platform::NetDrop::Goodbye);
  }
  g.link.reset();
  g.state = LinkState::Off;
  platform::TheHost().SetIdleHook(nullptr);
  SetPacing(g);
}

Role Connection::CurrentRole() const {
  const Link& g = *g_;
  return g.state == LinkState::Off || g.state == LinkState::Closed ? Role::None : g.role;
}
bool Connection::Paired() const { return g_->state == LinkState::Paired; }
int Connection::LocalCar() const { return g_->role == Role::Join ? 2 : 1; }
std::optional<RaceSettings> Connection::HostSettings() const {
  const Link& g = *g_;
  if (g.role != Role::Join || g.state != LinkState::Paired) return std::nullopt;
  return g.hostSettings;
}
uint32_t Connection::RoundTripMs() const { return RoundTripOf(*g_); }
uint8_t Connection::NextInputDelay() const { return NextInputDelayOf(*g_); }

uint8_t ChooseInputDelay(uint32_t roundTripMs, uint32_t varianceMs) {
  // The far car's input of a frame arrives a one-way trip after it was
  // pressed (and a late packet as late as the jitter makes it); a delay
  // takes that much off the frames the race runs on a guess.
  const double late = (roundTripMs / 2.0 + varianceMs) * platform::RETRACES_PER_MS;
  const double delay = std::ceil(late - PREDICTED_FRAMES);
  return static_cast<uint8_t>(std::clamp(delay, 1.0, static_cast<double>(MAX_INPUT_DELAY)));
}
uint64_t Connection::MalformedPackets() const { return g_->malformed; }
platform::NetStats Connection::LinkStats() const {
  return g_->link ? g_->link->Stats() : platform::NetStats{};
}

void Connection::Pump() {
  Link& g = *g_;
  if (!g.link) return;
  platform::NetEvent e;
  while (g.link && g.link->Poll(e)) OnEvent(g, e);
  CheckSilence(g);
  // A quiet link says it is alive now and then, so silence means trouble.
  if (g.link && (g.state == LinkState::Greeting || g.state == LinkState::Paired) &&
      Now() - g.lastSent > ALIVE_EVERY) {
    Send(g, Alive{});
  }
  if (g.link) g.link->Flush();
}

namespace {

// The line the title shows now, and its colour.
std::string TitleLine(Link& g, uint8_t& colour) {
  colour = STATUS_COLOUR;
  if (g.reportFrames > 0) {
    colour = WARNING_COLOUR;
    return g.report;
  }
  const std::string rtt =
      "ROUND TRIP " + std::to_string(RoundTripOf(g)) + " MS  DELAY " + std::to_string(NextInputDelayOf(g));
  const int phase = (g.titleFrames / LINE_FRAMES) % 2;
  switch (g.state) {
    case LinkState::Listening:
      return "WAITING FOR A PLAYER ON PORT " + std::to_string(g.port);
    case LinkState::Connecting:
      return "CONNECTING TO " + Upper(g.asked);
    case LinkState::Greeting:
      return "GREETING THE OTHER MACHINE...";
    case LinkState::Paired:
      if (g.role == Role::Host) {
        if (phase == 0) return "PLAYER 2 JOINED  " + rtt;
        return g.peerReady ? "SPACE STARTS THE RACE" : "PLAYER 2 IS NOT BACK YET";
      }
      if (phase == 0 || !g.hostSettings) return "JOINED  " + rtt;
      return "TRACK " + std::to_string(g.hostSettings->track) + "  " + std::to_string(g.hostSettings->laps) +
             " LAPS  LAKRIS " + (g.hostSettings->lakris ? "ON" : "OFF");
    case LinkState::Off:
    case LinkState::Closed:
      break;
  }
  return "";
}

}  // namespace

void Connection::StepTitleStatus() {
  Link& g = *g_;
  if (g.state == LinkState::Paired && g.role == Role::Host && g.fixedDelay == 0 &&
      Now() - g.delayChosenAt > DELAY_EVERY) {
    // Between races only: the next race's delay follows the line.
    g.inputDelay = ChooseInputDelay(g.link->RoundTripMs(), g.link->RoundTripVarianceMs());
    g.delayChosenAt = Now();
  }
  if (g.state == LinkState::Paired && g.role == Role::Host) {
    const RaceSettings now = CurrentSettings(g);
    if (!g.settingsSent || !(*g.settingsSent == now)) {
      Send(g, Settings{now});
      g.settingsSent = now;
    }
  }
  uint8_t colour = 0;
  const std::string line = TitleLine(g, colour);
  ++g.titleFrames;
  if (g.reportFrames > 0) --g.reportFrames;
  if (line.empty()) {
    g.shown.clear();
    return;
  }
  if (line != g.shown || core::statusCountdown < STATUS_REFRESH) {
    core::ShowStatus(line, colour);
    g.shown = line;
  }
}

bool Connection::TakeSpace() {
  Link& g = *g_;
  if (CurrentRole() == Role::None) return false;
  if (g.role == Role::Host && g.state == LinkState::Paired && g.peerReady) {
    g.startDue = true;
    return true;
  }
  if (g.role == Role::Host) {
    ReportOn(g, g.state == LinkState::Paired ? "PLAYER 2 IS NOT BACK YET" : "NO PLAYER HAS JOINED YET", "");
  } else {
    ReportOn(g, g.state == LinkState::Paired ? "THE HOST STARTS THE RACE" : "NOT CONNECTED YET", "");
  }
  g.reportFrames = LINE_FRAMES / 2;
  return true;
}

bool Connection::RaceDue() const { return g_->startDue && g_->state == LinkState::Paired; }

RaceStart Connection::TakeRaceStart() {
  Link& g = *g_;
  g.startDue = false;
  RaceStart r;
  if (g.role == Role::Host) {
    r.race = ++g.races;
    r.settings = CurrentSettings(g);
    g.peerReady = false;
    Send(g, Start{r.race, r.settings});
    if (g.link) g.link->Flush();
  } else if (g.startReceived) {
    r.race = g.startReceived->race;
    r.settings = g.startReceived->settings;
    g.startReceived.reset();
  }
  return r;
}

void Connection::BeginRace(uint32_t race, RollbackSession* session) {
  Link& g = *g_;
  g.race = race;
  g.session = session;
  g.raceLost = g.state != LinkState::Paired;
  g.peerGaveUp = false;
  g.racing = false;
  g.peerAhead = 0;
}

void Connection::RaceUnderway() {
  Link& g = *g_;
  g.racing = true;
  g.lastProgress = Now();
}

void Connection::EndRace() {
  Link& g = *g_;
  g.session = nullptr;
  g.raceLost = false;
  g.racing = false;
}

double Connection::PeerAhead() const { return g_->peerAhead / 4.0; }

void Connection::SendRaceTraffic(RollbackSession& session, uint32_t race, double ahead) {
  Link& g = *g_;
  // Every display frame, the inputs the far side lacks: a lost packet costs
  // nothing as long as one of the next arrives. An acknowledgement comes
  // back a round trip (and its jitter) after the input went out, and a
  // frame or two later as the far side sends once a frame. The jitter
  // counts for half the round trip at most: on a line that loses packets
  // in bursts the measured jitter grows, and a short line must not be
  // taken for a long one.
  Inputs in;
  in.race = race & RACE_BITS;
  uint32_t trip = 0;
  if (g.link) {
    const uint32_t rtt = g.link->RoundTripMs();
    trip = rtt + std::min(2 * g.link->RoundTripVarianceMs(), rtt / 2);
  }
  const auto ackFrames = static_cast<uint32_t>(trip * platform::RETRACES_PER_MS) + ACK_SLACK_FRAMES;
  session.InputsToSend(MAX_INPUTS_PER_PACKET, in.firstFrame, in.inputs, ackFrames);
  const auto end = in.firstFrame + static_cast<uint32_t>(in.inputs.size());
  in.behind = static_cast<uint8_t>(std::min<uint32_t>(end - std::min(end, session.Frame()), 7));
  in.wantFrame = session.RemoteWant();
  in.ahead = static_cast<int8_t>(std::clamp(std::lround(ahead * 4), -16L, 15L));
  if (!in.inputs.empty()) Send(g, in);
  while (auto c = session.TakeChecksumToSend()) Send(g, Checksum{race, c->first, c->second});
  if (g.link) g.link->Flush();
}

void Connection::SendGiveUp(uint32_t race, uint32_t frame) { Send(*g_, GiveUp{race, frame}); }
void Connection::PeerGaveUp(uint32_t frame) { SayPeerGaveUp(*g_, frame); }
bool Connection::RaceLinkLost() const { return g_->raceLost; }

void Connection::Report(const std::string& statusLine, const std::string& terminal) {
  ReportOn(*g_, statusLine, terminal);
}

void Connection::BackOnTitle() {
  Link& g = *g_;
  g.titleFrames = 0;
  if (g.role == Role::Join && g.state == LinkState::Paired) Send(g, Ready{});
}

}  // namespace zelk::net
