// The ENet link on 127.0.0.1: a host and a joiner pair and exchange packets
// on both channels; a second joiner is turned away; datagrams of strangers
// never reach the game; a goodbye ends the link. (Silence and no answer are
// the game's to count: tests/net/online_game_test.cpp.)
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/net/net_link.h"

namespace zelk::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Polls the links until `done` says so or `ms` pass (by default long
// enough for a machine busy with other work: the wait ends when it is done).
bool PumpUntil(std::vector<NetLink*> links, std::vector<NetEvent>& got, NetLink* watched,
               const std::function<bool()>& done, int ms = 20000) {
  const auto until = std::chrono::steady_clock::now() + milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    for (NetLink* l : links) {
      NetEvent e;
      while (l->Poll(e)) {
        if (l == watched) got.push_back(e);
      }
    }
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return false;
}

NetAddress Local(uint16_t port) { return NetAddress{"127.0.0.1", port}; }

bool Has(const std::vector<NetEvent>& events, NetEvent::Kind kind) {
  for (const NetEvent& e : events) {
    if (e.kind == kind) return true;
  }
  return false;
}

TEST(NetLink, PairsAndCarriesBothChannels) {
  auto host = ListenOn(Local(0));
  ASSERT_NE(host->LocalPort(), 0);
  auto joiner = ConnectTo(Local(host->LocalPort()));
  std::vector<NetEvent> atHost, atJoiner;
  ASSERT_TRUE(PumpUntil({host.get(), joiner.get()}, atHost, host.get(),
                        [&] { return host->Paired() && joiner->Paired(); }));
  EXPECT_TRUE(Has(atHost, NetEvent::Kind::Connected));

  const uint8_t hello[] = {1, 2, 3};
  const uint8_t input[] = {16, 9};
  joiner->Send(NetChannel::Session, hello, sizeof hello);
  joiner->Send(NetChannel::Inputs, input, sizeof input);
  atHost.clear();
  ASSERT_TRUE(PumpUntil({host.get(), joiner.get()}, atHost, host.get(), [&] { return atHost.size() >= 2; }));
  for (const NetEvent& e : atHost) {
    ASSERT_EQ(e.kind, NetEvent::Kind::Received);
    const std::vector<uint8_t> sent = e.channel == NetChannel::Session
                                          ? std::vector<uint8_t>(hello, hello + 3)
                                          : std::vector<uint8_t>(input, input + 2);
    EXPECT_EQ(e.data, sent);
  }
  EXPECT_GT(host->Stats().bytesReceived, 0u);
  EXPECT_NE(host->PeerName().find("127.0.0.1:"), std::string::npos);

  // A goodbye ends it on the far side, and the host listens on.
  joiner->Drop(NetDrop::Goodbye);
  atHost.clear();
  ASSERT_TRUE(PumpUntil({host.get()}, atHost, host.get(), [&] { return !host->Paired(); }));
  ASSERT_FALSE(atHost.empty());
  EXPECT_EQ(atHost.back().kind, NetEvent::Kind::Disconnected);
  EXPECT_EQ(atHost.back().drop, NetDrop::Goodbye);

  auto again = ConnectTo(Local(host->LocalPort()));
  ASSERT_TRUE(PumpUntil({host.get(), again.get()}, atHost, host.get(), [&] { return host->Paired(); }));
}

TEST(NetLink, ASecondPlayerIsTurnedAwayAndStrangersAreNotHeard) {
  auto host = ListenOn(Local(0));
  auto first = ConnectTo(Local(host->LocalPort()));
  std::vector<NetEvent> atHost, atSecond;
  ASSERT_TRUE(PumpUntil({host.get(), first.get()}, atHost, host.get(),
                        [&] { return host->Paired() && first->Paired(); }));

  auto second = ConnectTo(Local(host->LocalPort()));
  ASSERT_TRUE(PumpUntil({host.get(), first.get(), second.get()}, atSecond, second.get(),
                        [&] { return Has(atSecond, NetEvent::Kind::Disconnected); }));
  EXPECT_EQ(atSecond.back().drop, NetDrop::Busy);

  // Raw datagrams from a stranger's socket: garbage and a copy of nothing
  // in particular. The host gives the game none of them.
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(host->LocalPort());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 200; ++i) {
    uint8_t junk[64];
    for (size_t k = 0; k < sizeof junk; ++k) junk[k] = static_cast<uint8_t>(i * 31 + k * 7);
    sendto(fd, junk, 1 + i % sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  close(fd);
  atHost.clear();
  PumpUntil(
      {host.get(), first.get()}, atHost, host.get(), [] { return false; }, 300);
  for (const NetEvent& e : atHost) EXPECT_NE(e.kind, NetEvent::Kind::Received);
  EXPECT_TRUE(host->Paired());
}

TEST(NetLink, BadAddressesAndTakenPortsAreErrors) {
  EXPECT_THROW(ConnectTo(NetAddress{"no.such.host.invalid", 29070}), NetError);
  EXPECT_THROW(ConnectTo(NetAddress{"", 29070}), NetError);
  auto holder = ListenOn(Local(0));
  EXPECT_THROW(ListenOn(Local(holder->LocalPort())), NetError);
  // ENet here carries IPv4 only: an IPv6 address is said to be one.
  for (auto* open : {+[](const NetAddress& a) { ListenOn(a); }, +[](const NetAddress& a) { ConnectTo(a); }}) {
    try {
      open(NetAddress{"::1", 0});
      ADD_FAILURE() << "an IPv6 address was taken";
    } catch (const NetError& e) {
      EXPECT_NE(std::string(e.what()).find("IPv6 is not supported"), std::string::npos) << e.what();
    }
  }
}

// A UDP socket of our own on 127.0.0.1.
struct RawSocket {
  RawSocket() : fd(socket(AF_INET, SOCK_DGRAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    timeval t{0, 20000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  ~RawSocket() { close(fd); }
  uint16_t Port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
  }
  void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // The datagrams that come within 20 ms.
  std::vector<std::vector<uint8_t>> Receive() const {
    std::vector<std::vector<uint8_t>> got;
    uint8_t buffer[2048];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) got.emplace_back(buffer, buffer + n);
    return got;
  }
  int fd;
};

// A real connection request, caught on its way (empty if none came).
std::vector<uint8_t> CaughtRequest() {
  RawSocket catcher;
  auto knocker = ConnectTo(Local(catcher.Port()));
  for (int i = 0; i < 200; ++i) {
    NetEvent e;
    knocker->Poll(e);
    const auto got = catcher.Receive();
    if (!got.empty()) return got.front();
  }
  return {};
}

// A joiner nobody answers knocks at a steady pace for the whole time it
// tries, not ever more seldom; each knock is a request of the same size.
TEST(NetLink, AJoinerKnocksAtASteadyPace) {
  RawSocket deaf;
  auto joiner = ConnectTo(Local(deaf.Port()));
  std::vector<std::pair<Clock::time_point, size_t>> knocks;
  std::vector<NetEvent> events;
  const auto start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(4000)) {
    NetEvent e;
    while (joiner->Poll(e)) events.push_back(e);
    for (const auto& d : deaf.Receive()) knocks.emplace_back(Clock::now(), d.size());
  }
  ASSERT_GE(knocks.size(), 12u);
  for (size_t i = 1; i < knocks.size(); ++i) {
    EXPECT_LT(knocks[i].first - knocks[i - 1].first, std::chrono::milliseconds(400)) << "knock " << i;
  }
  EXPECT_GE(joiner->ConnectAttempts(), 12u);
  EXPECT_FALSE(Has(events, NetEvent::Kind::Disconnected));
}

// A joiner whose answers are lost knocks again, and each knock is answered
// at once, not at the host's own ever longer waits: a line that loses its
// packets in bursts lets one of them through sooner.
TEST(NetLink, AHostAnswersEachRepeatedRequest) {
  auto host = ListenOn(Local(0));
  const std::vector<uint8_t> request = CaughtRequest();
  ASSERT_FALSE(request.empty());
  RawSocket joiner;
  std::vector<NetEvent> atHost;
  int answered = 0;
  constexpr int KNOCKS = 6;
  for (int knock = 0; knock < KNOCKS; ++knock) {
    joiner.SendTo(host->LocalPort(), request);
    // Each knock's answer comes within a few polls of the host.
    const auto until = Clock::now() + milliseconds(200);
    bool heard = false;
    while (Clock::now() < until && !heard) {
      PumpUntil({host.get()}, atHost, host.get(), [] { return false; }, 5);
      heard = !joiner.Receive().empty();
    }
    answered += heard ? 1 : 0;
    PumpUntil({host.get()}, atHost, host.get(), [] { return false; }, 100);
    joiner.Receive();
  }
  EXPECT_EQ(answered, KNOCKS);
}

// Connection requests that are never completed (sent again from other
// sockets, as anyone can) neither lock a real joiner out nor get more
// answers than a few, each no larger than the request.
TEST(NetLink, HalfOpenRequestsDoNotLockAPlayerOut) {
  auto host = ListenOn(Local(0));
  const std::vector<uint8_t> request = CaughtRequest();
  ASSERT_FALSE(request.empty());
  std::vector<std::unique_ptr<RawSocket>> forgers;
  for (int i = 0; i < 10; ++i) {
    forgers.push_back(std::make_unique<RawSocket>());
    forgers.back()->SendTo(host->LocalPort(), request);
  }
  std::vector<NetEvent> atHost;
  PumpUntil(
      {host.get()}, atHost, host.get(), [] { return false; }, 200);
  auto player = ConnectTo(Local(host->LocalPort()));
  const auto start = Clock::now();
  ASSERT_TRUE(PumpUntil({host.get(), player.get()}, atHost, host.get(),
                        [&] { return host->Paired() && player->Paired(); }));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  // The forgers heard a few answers each, none larger than what they sent.
  PumpUntil(
      {host.get(), player.get()}, atHost, host.get(), [] { return false; }, 3000);
  size_t answers = 0;
  for (const auto& f : forgers) {
    for (const auto& d : f->Receive()) {
      EXPECT_LE(d.size(), request.size());
      ++answers;
    }
  }
  EXPECT_GT(answers, 0u);
  EXPECT_LE(answers, 4 * forgers.size());
  EXPECT_TRUE(host->Paired());
}

// Bare datagrams carry what the game gives them, to the paired peer only.
TEST(NetLink, BareDatagramsGoToThePairedPeer) {
  auto host = ListenOn(Local(0));
  auto joiner = ConnectTo(Local(host->LocalPort()));
  std::vector<NetEvent> atHost;
  ASSERT_TRUE(PumpUntil({host.get(), joiner.get()}, atHost, host.get(),
                        [&] { return host->Paired() && joiner->Paired(); }));
  const NetStats before = joiner->Stats();
  const uint8_t frame[] = {16, 1, 2, 3};
  for (int i = 0; i < 5; ++i) joiner->Send(NetChannel::Datagram, frame, sizeof frame);
  atHost.clear();
  ASSERT_TRUE(PumpUntil({host.get(), joiner.get()}, atHost, host.get(), [&] { return atHost.size() >= 5; }));
  for (const NetEvent& e : atHost) {
    EXPECT_EQ(e.channel, NetChannel::Datagram);
    EXPECT_EQ(e.data, std::vector<uint8_t>(frame, frame + sizeof frame));
  }
  // Each is its 4 bytes and the link's 1, nothing more.
  EXPECT_EQ(joiner->Stats().packetsSent - before.packetsSent, 5u);
  EXPECT_EQ(joiner->Stats().bytesSent - before.bytesSent, 5u * 5);
  // The same bytes from a stranger's socket are not heard.
  RawSocket stranger;
  stranger.SendTo(host->LocalPort(), {0xFF, 16, 1, 2, 3});
  atHost.clear();
  PumpUntil(
      {host.get(), joiner.get()}, atHost, host.get(), [] { return false; }, 300);
  for (const NetEvent& e : atHost) EXPECT_NE(e.kind, NetEvent::Kind::Received);
}

TEST(NetLink, AddressesAsPlayersWriteThem) {
  struct Case {
    const char* text;
    bool numberIsPort;
    bool ok;
    const char* host;
    uint16_t port;
  };
  const Case cases[] = {
      {"29071", true, true, "", 29071},
      {"0.0.0.0:5000", true, true, "0.0.0.0", 5000},
      {"192.168.1.5", true, true, "192.168.1.5", DEFAULT_NET_PORT},
      {"friend.example", false, true, "friend.example", DEFAULT_NET_PORT},
      {"10.0.0.2:29070", false, true, "10.0.0.2", 29070},
      {"1234", false, true, "1234", DEFAULT_NET_PORT},
      {"host:", false, false, "", 0},
      {":29070", false, false, "", 0},
      {"host:70000", false, false, "", 0},
      {"host:12x", false, false, "", 0},
      {"", false, false, "", 0},
      {"::1", true, true, "::1", DEFAULT_NET_PORT},
      {"[::1]:5000", false, true, "::1", 5000},
      {"[fe80::2]", false, true, "fe80::2", DEFAULT_NET_PORT},
      {"[::1]5000", false, false, "", 0},
      {"[::1", false, false, "", 0},
      {"[]:5000", false, false, "", 0},
  };
  for (const Case& c : cases) {
    NetAddress a;
    EXPECT_EQ(ParseNetAddress(c.text, c.numberIsPort, a), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a.host, c.host) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    }
  }
}

}  // namespace
}  // namespace zelk::platform
