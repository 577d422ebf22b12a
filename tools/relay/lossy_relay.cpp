// A bad network of our own, for tests: a UDP relay between a joining game
// and a hosting one that loses some datagrams, delays the others by a
// varying time (so they overtake each other) and sends some twice.
//
//   zelk-relay --to HOST:PORT [--listen PORT] [--loss P] [--delay MS]
//              [--jitter MS] [--duplicate P] [--seed N]
//
// It binds 127.0.0.1:PORT (0, the default: a free port), prints
// "relay listening on port N" and forwards until SIGINT or SIGTERM; then it
// prints how many datagrams it passed, lost, doubled and reordered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string toHost = "127.0.0.1";
  uint16_t toPort = 0;
  uint16_t listenPort = 0;
  double loss = 0.10;
  double delayMs = 40;
  double jitterMs = 20;
  double duplicate = 0.03;
  uint32_t seed = 1;
};

struct Datagram {
  Clock::time_point due;
  bool towardHost;
  uint64_t order;  // the order it came in, to count overtaking
  std::vector<uint8_t> bytes;
};

struct Counts {
  uint64_t in = 0, lost = 0, doubled = 0, out = 0, overtaken = 0;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "zelk-relay: %s\nusage: zelk-relay --to HOST:PORT [--listen PORT] [--loss P] "
               "[--delay MS] [--jitter MS] [--duplicate P] [--seed N]\n",
               why);
  std::exit(2);
}

Settings Parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) Usage(("missing value for " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--to") {
      const size_t colon = v.rfind(':');
      if (colon == std::string::npos) Usage("--to needs HOST:PORT");
      s.toHost = v.substr(0, colon);
      s.toPort = static_cast<uint16_t>(std::atoi(v.c_str() + colon + 1));
    } else if (a == "--listen") {
      s.listenPort = static_cast<uint16_t>(std::atoi(v.c_str()));
    } else if (a == "--loss") {
      s.loss = std::atof(v.c_str());
    } else if (a == "--delay") {
      s.delayMs = std::atof(v.c_str());
    } else if (a == "--jitter") {
      s.jitterMs = std::atof(v.c_str());
    } else if (a == "--duplicate") {
      s.duplicate = std::atof(v.c_str());
    } else if (a == "--seed") {
      s.seed = static_cast<uint32_t>(std::atoll(v.c_str()));
    } else {
      Usage(("unknown option " + a).c_str());
    }
  }
  if (s.toPort == 0) Usage("--to HOST:PORT is needed");
  return s;
}

int UdpSocket(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
  const Settings s = Parse(argc, argv);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // One socket faces the joiner, one the host: the host sees the relay as
  // its one peer, the joiner sees the relay as the host.
  const int joinerSide = UdpSocket(s.listenPort);
  const int hostSide = UdpSocket(0);
  if (joinerSide < 0 || hostSide < 0) {
    std::perror("zelk-relay: socket");
    return 1;
  }
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_port = htons(s.toPort);
  if (inet_pton(AF_INET, s.toHost.c_str(), &host.sin_addr) != 1) Usage("--to needs a numeric IPv4 address");
  sockaddr_in joiner{};
  bool haveJoiner = false;
  std::printf("relay listening on port %u\n", PortOf(joinerSide));
  std::fflush(stdout);

  std::mt19937 rng(s.seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Datagram> queue;
  Counts c;
  uint64_t order = 0;
  uint64_t lastOut[2] = {0, 0};
  auto schedule = [&](bool towardHost, const uint8_t* p, size_t n) {
    ++c.in;
    if (unit(rng) < s.loss) {
      ++c.lost;
      return;
    }
    const int copies = unit(rng) < s.duplicate ? 2 : 1;
    if (copies == 2) ++c.doubled;
    const uint64_t o = ++order;
    for (int k = 0; k < copies; ++k) {
      const double ms = std::max(0.0, s.delayMs + (unit(rng) * 2 - 1) * s.jitterMs);
      const auto due = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
      queue.push_back(Datagram{due, towardHost, o, std::vector<uint8_t>(p, p + n)});
    }
  };

  std::vector<uint8_t> buffer(65536);
  while (!g_stop) {
    // Send what is due; wait for the next thing due or a datagram.
    auto now = Clock::now();
    int timeout = 50;
    for (size_t i = 0; i < queue.size();) {
      Datagram& d = queue[i];
      if (d.due <= now) {
        const sockaddr_in& to = d.towardHost ? host : joiner;
        const int fd = d.towardHost ? hostSide : joinerSide;
        if (d.towardHost || haveJoiner) {
          sendto(fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
          ++c.out;
          uint64_t& last = lastOut[d.towardHost ? 1 : 0];
          if (d.order < last) ++c.overtaken;
          last = std::max(last, d.order);
        }
        queue[i] = std::move(queue.back());
        queue.pop_back();
      } else {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d.due - now).count();
        timeout = std::min<int>(timeout, static_cast<int>(ms));
        ++i;
      }
    }
    pollfd fds[2] = {{joinerSide, POLLIN, 0}, {hostSide, POLLIN, 0}};
    if (poll(fds, 2, std::max(timeout, 0)) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      sockaddr_in from{};
      socklen_t n = sizeof from;
      const ssize_t got =
          recvfrom(joinerSide, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
      if (got >= 0) {
        joiner = from;
        haveJoiner = true;
        schedule(true, buffer.data(), static_cast<size_t>(got));
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t got = recv(hostSide, buffer.data(), buffer.size(), 0);
      if (got >= 0) schedule(false, buffer.data(), static_cast<size_t>(got));
    }
  }
  std::fprintf(stderr, "zelk-relay: %llu datagrams in, %llu lost, %llu doubled, %llu out, %llu overtaken\n",
               static_cast<unsigned long long>(c.in), static_cast<unsigned long long>(c.lost),
               static_cast<unsigned long long>(c.doubled), static_cast<unsigned long long>(c.out),
               static_cast<unsigned long long>(c.overtaken));
  close(joinerSide);
  close(hostSide);
  return 0;
}
