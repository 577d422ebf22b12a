// The network link on ENet: UDP with a reliable, ordered channel and an
// unsequenced one, its own connection handshake, pings and time-outs. Every
// datagram carries a CRC-32, so a damaged or forged one is dropped before the
// game sees it, and ENet only hands on packets of a peer it has paired.
#include <enet/enet.h>

#include <cstdlib>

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
constexpr enet_uint32 TIMEOUT_MS = 10000;
constexpr enet_uint32 PING_MS = 1000;
// How long closing waits for the far side to hear the goodbye.
constexpr enet_uint32 GOODBYE_WAIT_MS = 300;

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
  }

  ~EnetLink() override {
    if (peer_ && connected_) Drop(NetDrop::Goodbye);
    enet_host_destroy(host_);
  }

  void SetPeer(ENetPeer* peer) { peer_ = peer; }

  bool Poll(NetEvent& out) override {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (Take(e, out)) return true;
    }
    return false;
  }

  void Send(NetChannel channel, const uint8_t* data, size_t size) override {
    if (!peer_ || !connected_) return;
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
  std::string PeerName() const override { return peer_ && connected_ ? Describe(peer_->address) : peerName_; }
  uint16_t LocalPort() const override { return host_->address.port; }

  void Drop(NetDrop why) override {
    if (!peer_) return;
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
    s.bytesSent = host_->totalSentData;
    s.bytesReceived = host_->totalReceivedData;
    s.packetsSent = host_->totalSentPackets;
    s.packetsReceived = host_->totalReceivedPackets;
    return s;
  }

 private:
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
        out = NetEvent{NetEvent::Kind::Disconnected, NetChannel::Session, {}, DropFrom(e.data)};
        return true;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    return false;
  }

  ENetHost* host_;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  bool listening_;
  std::string peerName_;
};

}  // namespace

std::unique_ptr<NetLink> ListenOn(const NetAddress& address) {
  InitialiseOnce();
  const ENetAddress a = Resolve(address);
  // Two peers: the player, and room to turn a second one away politely.
  ENetHost* host = enet_host_create(&a, 2, CHANNELS, 0, 0);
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
  ENetPeer* peer = enet_host_connect(host, &a, CHANNELS, CONNECT_MAGIC);
  if (!peer) throw NetError("cannot connect to " + Describe(a));
  Tune(peer);
  link->SetPeer(peer);
  return link;
}

}  // namespace zelk::platform
