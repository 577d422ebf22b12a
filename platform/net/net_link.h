// The network as the game sees it: one link to one other player's machine,
// with three channels on top of UDP. The session channel is reliable and in
// order (greetings, settings, the start, giving up, goodbye); the input
// channel is neither, for packets that are worth nothing once late (the
// small sign of life that keeps a quiet link known alive); a bare datagram
// is one UDP datagram with a byte of the link's own in front and nothing
// else, for what goes every display frame (the inputs). The game reads
// whole packets and knows nothing of sockets or addresses.
//
// The host listens for one player at a time: a second machine that knocks
// while one is paired is turned away at once, and datagrams from anyone but
// the paired peer never reach the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace zelk::platform {

constexpr uint16_t DEFAULT_NET_PORT = 29070;

enum class NetChannel : uint8_t { Session = 0, Inputs = 1, Datagram = 2 };

// What an IPv4 and a UDP header add to every datagram on the wire.
constexpr uint64_t IP_UDP_HEADER_BYTES = 28;
// The longest bare datagram the game may send.
constexpr size_t MAX_DATAGRAM = 256;

// Why a link went down, as the far side said or as this side found out.
enum class NetDrop : uint32_t {
  None = 0,
  Silence = 1,  // nothing heard for the time-out (or no answer at all)
  Goodbye = 2,  // the far side closed the link
  Busy = 3,     // the host has a player already
  Refused = 4,  // the far side refused to pair (the reason came first)
};

struct NetEvent {
  enum class Kind { Connected, Received, Disconnected };
  Kind kind = Kind::Received;
  NetChannel channel = NetChannel::Session;
  std::vector<uint8_t> data;
  NetDrop drop = NetDrop::None;
};

struct NetStats {
  uint64_t bytesSent = 0;  // UDP payload bytes, the transport's own included (not IP's and UDP's)
  uint64_t bytesReceived = 0;
  uint64_t packetsSent = 0;  // UDP datagrams
  uint64_t packetsReceived = 0;
};

struct NetAddress {
  std::string host;  // empty: every local address (listening only)
  uint16_t port = DEFAULT_NET_PORT;
};

// "PORT", "ADDRESS" or "ADDRESS:PORT"; a bare number is a port when
// `numberIsPort`, otherwise an address. An IPv6 address is written as it
// is ("::1"), or in brackets before a port ("[::1]:29070"). Returns false
// for a bad port.
bool ParseNetAddress(const std::string& text, bool numberIsPort, NetAddress& out);

class NetLink {
 public:
  virtual ~NetLink() = default;
  // Takes the next event without waiting; false when there is none.
  virtual bool Poll(NetEvent& event) = 0;
  // Queues a packet to the paired peer (dropped when there is none).
  virtual void Send(NetChannel channel, const uint8_t* data, size_t size) = 0;
  // Sends what is queued now instead of at the next Poll.
  virtual void Flush() = 0;
  virtual bool Paired() const = 0;
  // The smoothed round-trip time to the peer, in milliseconds.
  virtual uint32_t RoundTripMs() const = 0;
  // How much the round trip varies about it, in milliseconds.
  virtual uint32_t RoundTripVarianceMs() const = 0;
  // "address:port" of the peer, or of the address asked for.
  virtual std::string PeerName() const = 0;
  // The port this machine listens on (the one given, or the one the
  // system chose for port 0).
  virtual uint16_t LocalPort() const = 0;
  // Ends the pairing: what is queued goes out first, then the far side is
  // told `why`. A host goes on listening.
  virtual void Drop(NetDrop why) = 0;
  virtual NetStats Stats() const = 0;
  // Connection requests sent so far (a joining machine repeats its own
  // while no answer comes).
  virtual uint32_t ConnectAttempts() const { return 0; }
  // How long a joining machine has tried, on the real clock: from its first
  // request to the answer or the giving up (to now while it goes on). The
  // game's own clock leaves out the time it gives up when the machine is
  // held up, and would say less than the time tried.
  virtual uint32_t ConnectMs() const { return 0; }
};

struct NetError : std::exception {
  explicit NetError(std::string m) : message(std::move(m)) {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string message;
};

// Seconds a joining machine keeps knocking, at a steady pace, before it
// gives up.
constexpr int CONNECT_SECONDS = 10;

// Listens for one player; throws NetError when the port cannot be had.
std::unique_ptr<NetLink> ListenOn(const NetAddress& address);
// Starts to connect; the Connected event (or a Disconnected one) follows.
// Throws NetError for an address that does not resolve, or an IPv6 one
// (the network library here carries IPv4 only).
std::unique_ptr<NetLink> ConnectTo(const NetAddress& address);

// A line for the player's terminal (standard error), as "zelk: TEXT".
void NetLog(const std::string& text);

}  // namespace zelk::platform
