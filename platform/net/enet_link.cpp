// The network link on ENet: UDP with a reliable, ordered channel and an
// unsequenced one, its own connection handshake, pings and time-outs. Every
// datagram carries a CRC-32, so a damaged or forged one is dropped before the
// game sees it, and ENet only hands on packets of a peer it has paired.
#include <enet/enet.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/net/net_link.h"

namespace zelk::platform {
namespace {

constexpr size_t CHANNELS = 2;
// Said in the connection request, so that other ENet programs knocking on
// the port are turned away at once.
constexpr enet_uint32 CONNECT_MAGIC = 0x5A454C4B;  // "ZELK"
// No answer to a reliable packet for this long ends the link. The game
// itself ends a pairing after a shorter silence, counted on every packet
// (a lost packet makes ENet wait longer and longer before it sends again,
// so its own count of silence runs ahead of the real one on a lossy line).
constexpr enet_uint32 TIMEOUT_MS = CONNECT_SECONDS * 1000;
constexpr enet_uint32 PING_MS = 1000;
// How long closing waits for the far side to hear the goodbye.
constexpr enet_uint32 GOODBYE_WAIT_MS = 300;
// A joining machine sends its request again this often while no answer
// comes, rather than waiting longer and longer as ENet would: on a lossy
// line some forty tries fit in the time it keeps trying.
constexpr enet_uint32 CONNECT_RETRY_MS = 250;
// A connection the host has answered but that was never completed (its
// request may have come from anyone, with a forged address) is given up
// after this long, so it holds a slot briefly and its answer goes out a
// few times at most.
constexpr enet_uint32 HANDSHAKE_MS = 2000;
// Slots for connections: the player, and room for others knocking at once
// (each turned away, or timed out while half-open) without locking the
// player out.
constexpr size_t HOST_SLOTS = 8;
// The byte in front of every bare datagram. As the first of an ENet
// datagram it would say the datagram is compressed, which no link of ours
// does, and name a peer no host has: ENet could never take one of ours for
// its own, nor could one of its own from the paired peer be taken for ours.
constexpr uint8_t DATAGRAM_TAG[1] = {0xFF};

void InitialiseOnce() {
  static const bool ready = [] {
    if (enet_initialize() != 0) throw NetError("cannot start the network");
    std::atexit(enet_deinitialize);
    return true;
  }();
  (void)ready;
}

std::string Describe(const ENetAddress& a) {
  char ip[64] = "?";
  enet_address_get_host_ip(&a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(a.port);
}

ENetAddress Resolve(const NetAddress& address) {
  if (address.host.find(':') != std::string::npos) {
    throw NetError("IPv6 is not supported: the network library here carries IPv4 only ('" + address.host +
                   "'); use an IPv4 address or a name that has one");
  }
  ENetAddress a{};
  a.host = ENET_HOST_ANY;
  a.port = address.port;
  if (!address.host.empty() && enet_address_set_host(&a, address.host.c_str()) != 0) {
    throw NetError("cannot find the address '" + address.host + "'");
  }
  return a;
}

void Tune(ENetPeer* peer) {
  enet_peer_timeout(peer, 0, TIMEOUT_MS, TIMEOUT_MS);
  enet_peer_ping_interval(peer, PING_MS);
}

NetDrop DropFrom(enet_uint32 data) {
  switch (data) {
    case static_cast<enet_uint32>(NetDrop::Goodbye):
      return NetDrop::Goodbye;
    case static_cast<enet_uint32>(NetDrop::Busy):
      return NetDrop::Busy;
    case static_cast<enet_uint32>(NetDrop::Refused):
      return NetDrop::Refused;
    default:
      return NetDrop::Silence;
  }
}

class EnetLink final : public NetLink {
 public:
  EnetLink(ENetHost* host, bool listening, std::string peerName)
      : host_(host), listening_(listening), peerName_(std::move(peerName)) {
    host_->checksum = enet_crc32;
    host_->intercept = &EnetLink::Intercept;
  }

  ~EnetLink() override {
    if (peer_ && connected_) Drop(NetDrop::Goodbye);
    enet_host_destroy(host_);
  }

  bool Poll(NetEvent& out) override {
    KeepTrying();
    if (listening_) DropHalfOpen();
    if (!datagrams_.empty()) {
      out = NetEvent{NetEvent::Kind::Received, NetChannel::Datagram, std::move(datagrams_.front()),
                     NetDrop::None};
      datagrams_.erase(datagrams_.begin());
      return true;
    }
    ENetEvent e;
    receiving_ = this;
    for (;;) {
      const int got = enet_host_service(host_, &e, 0);
      if (!datagrams_.empty() && got <= 0) {
        receiving_ = nullptr;
        return Poll(out);
      }
      if (got <= 0) break;
      if (Take(e, out)) {
        receiving_ = nullptr;
        return true;
      }
    }
    receiving_ = nullptr;
    return false;
  }

  void Send(NetChannel channel, const uint8_t* data, size_t size) override {
    if (!peer_ || !connected_) return;
    if (channel == NetChannel::Datagram) {
      if (size > MAX_DATAGRAM) return;
      uint8_t bytes[MAX_DATAGRAM + sizeof DATAGRAM_TAG];
      std::memcpy(bytes, DATAGRAM_TAG, sizeof DATAGRAM_TAG);
      std::memcpy(bytes + sizeof DATAGRAM_TAG, data, size);
      ENetBuffer buffer;
      buffer.data = bytes;
      buffer.dataLength = size + sizeof DATAGRAM_TAG;
      if (enet_socket_send(host_->socket, &peer_->address, &buffer, 1) > 0) {
        datagramBytesSent_ += buffer.dataLength;
        ++datagramsSent_;
      }
      return;
    }
    const enet_uint32 flags =
        channel == NetChannel::Session ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = enet_packet_create(data, size, flags);
    if (packet && enet_peer_send(peer_, static_cast<enet_uint8>(channel), packet) != 0) {
      enet_packet_destroy(packet);
    }
  }

  void Flush() override { enet_host_flush(host_); }
  bool Paired() const override { return peer_ != nullptr && connected_; }
  uint32_t RoundTripMs() const override { return peer_ ? peer_->roundTripTime : 0; }
  uint32_t RoundTripVarianceMs() const override { return peer_ ? peer_->roundTripTimeVariance : 0; }
  std::string PeerName() const override { return peer_ && connected_ ? Describe(peer_->address) : peerName_; }
  uint16_t LocalPort() const override { return host_->address.port; }

  void Drop(NetDrop why) override {
    if (!peer_) return;
    StopTrying();
    ENetPeer* peer = peer_;
    enet_peer_disconnect_later(peer, static_cast<enet_uint32>(why));
    // Give the far side a moment to hear it; events of the meantime are
    // of no more use to anyone.
    ENetEvent e;
    const enet_uint32 until = enet_time_get() + GOODBYE_WAIT_MS;
    bool gone = false;
    while (!gone && static_cast<int32_t>(until - enet_time_get()) > 0) {
      if (enet_host_service(host_, &e, 10) <= 0) continue;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == peer) gone = true;
    }
    if (!gone) enet_peer_reset(peer);
    peer_ = nullptr;
    connected_ = false;
  }

  NetStats Stats() const override {
    NetStats s;
    // ENet counts what it receives before it hands a datagram to us, and
    // only what it sends itself.
    s.bytesSent = host_->totalSentData + datagramBytesSent_;
    s.bytesReceived = host_->totalReceivedData;
    s.packetsSent = host_->totalSentPackets + datagramsSent_;
    s.packetsReceived = host_->totalReceivedPackets;
    return s;
  }

  uint32_t ConnectAttempts() const override { return connectAttempts_; }
  uint32_t ConnectMs() const override { return trying_ ? MsSince(connectSince_) : triedMs_; }

  void Connect(const ENetAddress& a) {
    ENetPeer* peer = enet_host_connect(host_, &a, CHANNELS, CONNECT_MAGIC);
    if (!peer) throw NetError("cannot connect to " + Describe(a));
    Tune(peer);
    peer_ = peer;
    connectSince_ = std::chrono::steady_clock::now();
    trying_ = true;
  }

 private:
  // A datagram of ours, from the paired peer: kept for the next Poll.
  static int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent*) {
    EnetLink* self = receiving_;
    if (self == nullptr || self->host_ != host) return 0;
    if (host->receivedDataLength < sizeof DATAGRAM_TAG ||
        std::memcmp(host->receivedData, DATAGRAM_TAG, sizeof DATAGRAM_TAG) != 0) {
      if (self->listening_) self->AnswerAgain(host->receivedAddress);
      return 0;
    }
    const ENetPeer* peer = self->peer_;
    const bool ours = peer != nullptr && self->connected_ &&
                      host->receivedAddress.host == peer->address.host &&
                      host->receivedAddress.port == peer->address.port && self->datagrams_.size() < 256;
    if (ours) {
      const uint8_t* data = host->receivedData + sizeof DATAGRAM_TAG;
      self->datagrams_.emplace_back(data, data + host->receivedDataLength - sizeof DATAGRAM_TAG);
    }
    return 1;
  }

  // A machine that knocked and has not completed knocks again: its request
  // or the answer was lost. The answer goes again at once, once for each
  // request (as a reply to a forged request would: never more than asked
  // for), rather than at ENet's longer and longer waits, which a line that
  // loses packets in bursts outlasts.
  void AnswerAgain(const ENetAddress& from) {
    const enet_uint32 now = enet_time_get();
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* p = &host_->peers[i];
      if (!HalfOpen(p) || p->address.host != from.host || p->address.port != from.port) continue;
      for (ENetListIterator it = enet_list_begin(&p->sentReliableCommands);
           it != enet_list_end(&p->sentReliableCommands); it = enet_list_next(it)) {
        auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
        const enet_uint32 since = now - command->sentTime;
        // Not for a request that crossed the answer on its way.
        if (static_cast<int32_t>(since) < static_cast<int32_t>(CONNECT_RETRY_MS / 2)) continue;
        command->roundTripTimeout = since;
        p->nextTimeout = command->sentTime;
      }
    }
  }

  // The joiner's request goes again at a steady pace while no answer has
  // come, not at ENet's longer and longer waits: a line that loses packets
  // in bursts loses a burst's worth of them however long apart they go, so
  // many tries fit in the time. Once paired, a reliable packet goes again
  // at least once in two round trips. The peer's time-out (CONNECT_SECONDS)
  // still ends the trying.
  void KeepTrying() {
    if (peer_ == nullptr) return;
    if (!listening_ && !connected_ && peer_->state == ENET_PEER_STATE_CONNECTING) {
      Resend(peer_, CONNECT_RETRY_MS);
      for (ENetListIterator it = enet_list_begin(&peer_->sentReliableCommands);
           it != enet_list_end(&peer_->sentReliableCommands); it = enet_list_next(it)) {
        const auto* command = reinterpret_cast<const ENetOutgoingCommand*>(it);
        if (command->sendAttempts > connectAttempts_) connectAttempts_ = command->sendAttempts;
      }
    } else if (connected_) {
      const enet_uint32 trip = 2 * (peer_->roundTripTime + 2 * peer_->roundTripTimeVariance);
      Resend(peer_, trip > CONNECT_RETRY_MS ? trip : CONNECT_RETRY_MS);
    }
  }

  // What `peer` has sent and not had acknowledged goes again `every` ms at
  // the longest.
  static void Resend(ENetPeer* peer, enet_uint32 every) {
    for (ENetListIterator it = enet_list_begin(&peer->sentReliableCommands);
         it != enet_list_end(&peer->sentReliableCommands); it = enet_list_next(it)) {
      auto* command = reinterpret_cast<ENetOutgoingCommand*>(it);
      if (command->roundTripTimeout > every) command->roundTripTimeout = every;
      // ENet looks again only at the peer's next time-out.
      const enet_uint32 due = command->sentTime + every;
      if (static_cast<int32_t>(peer->nextTimeout - due) > 0) peer->nextTimeout = due;
    }
  }

  static uint32_t MsSince(std::chrono::steady_clock::time_point since) {
    using std::chrono::milliseconds;
    const auto ms = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - since);
    return static_cast<uint32_t>(ms.count());
  }

  // The joiner's trying ends with the answer, or with its giving up.
  void StopTrying() {
    if (!trying_) return;
    trying_ = false;
    triedMs_ = MsSince(connectSince_);
  }

  static bool HalfOpen(const ENetPeer* p) {
    return p->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || p->state == ENET_PEER_STATE_CONNECTION_PENDING ||
           p->state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
  }

  // Connections that were answered but never completed give their slot
  // back after HANDSHAKE_MS; the log says so, as it may be a player whose
  // line lost too much.
  void DropHalfOpen() {
    const enet_uint32 now = enet_time_get();
    for (size_t i = 0; i < host_->peerCount; ++i) {
      ENetPeer* p = &host_->peers[i];
      if (!HalfOpen(p)) {
        halfOpenSince_.erase(p);
        continue;
      }
      const auto [at, fresh] = halfOpenSince_.try_emplace(p, now);
      if (!fresh && now - at->second > HANDSHAKE_MS) {
        NetLog("a machine at " + Describe(p->address) + " knocked but did not complete the connection in " +
               std::to_string(HANDSHAKE_MS / 1000) + " s: given up");
        halfOpenSince_.erase(at);
        enet_peer_reset(p);
      }
    }
  }

  // One ENet event: true when it is one for the game.
  bool Take(const ENetEvent& e, NetEvent& out) {
    switch (e.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (e.data != CONNECT_MAGIC && listening_) {
          enet_peer_disconnect_now(e.peer, static_cast<enet_uint32>(NetDrop::Refused));
          return false;
        }
        if (peer_ && peer_ != e.peer) {
          enet_peer_disconnect(e.peer, static_cast<enet_uint32>(NetDrop::Busy));
          return false;
        }
        peer_ = e.peer;
        connected_ = true;
        StopTrying();
        Tune(peer_);
        out = NetEvent{NetEvent::Kind::Connected, NetChannel::Session, {}, NetDrop::None};
        return true;
      case ENET_EVENT_TYPE_RECEIVE: {
        const bool ours = e.peer == peer_ && connected_ && e.channelID < CHANNELS;
        if (ours) {
          out.kind = NetEvent::Kind::Received;
          out.channel = static_cast<NetChannel>(e.channelID);
          out.data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
          out.drop = NetDrop::None;
        }
        enet_packet_destroy(e.packet);
        return ours;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (e.peer != peer_) return false;
        peer_ = nullptr;
        connected_ = false;
        StopTrying();
        out = NetEvent{NetEvent::Kind::Disconnected, NetChannel::Session, {}, DropFrom(e.data)};
        return true;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    return false;
  }

  static inline EnetLink* receiving_ = nullptr;  // the link whose Poll is under way
  ENetHost* host_;
  ENetPeer* peer_ = nullptr;
  std::vector<std::vector<uint8_t>> datagrams_;
  uint64_t datagramBytesSent_ = 0;
  uint64_t datagramsSent_ = 0;
  uint32_t connectAttempts_ = 0;
  std::chrono::steady_clock::time_point connectSince_;
  uint32_t triedMs_ = 0;
  bool trying_ = false;
  std::unordered_map<const ENetPeer*, enet_uint32> halfOpenSince_;
  bool connected_ = false;
  bool listening_;
  std::string peerName_;
};

}  // namespace

std::unique_ptr<NetLink> ListenOn(const NetAddress& address) {
  InitialiseOnce();
  const ENetAddress a = Resolve(address);
  ENetHost* host = enet_host_create(&a, HOST_SLOTS, CHANNELS, 0, 0);
  if (!host) {
    throw NetError("cannot listen on " + (address.host.empty() ? std::string("port ") : address.host + ":") +
                   std::to_string(address.port) + " (is the port in use?)");
  }
  return std::make_unique<EnetLink>(host, true, "");
}

std::unique_ptr<NetLink> ConnectTo(const NetAddress& address) {
  InitialiseOnce();
  if (address.host.empty()) throw NetError("no address to join");
  const ENetAddress a = Resolve(address);
  ENetHost* host = enet_host_create(nullptr, 1, CHANNELS, 0, 0);
  if (!host) throw NetError("cannot open a network socket");
  auto link = std::make_unique<EnetLink>(host, false, Describe(a));
  link->Connect(a);
  return link;
}

}  // namespace zelk::platform
