// Many clients at once against a records server: each keeps one connection
// and asks the same path again and again; the answer times of them all,
// their median and 99th percentile.
//   records_load HOST PORT PATH CLIENTS REQUESTS_EACH
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: records_load HOST PORT PATH CLIENTS REQUESTS_EACH\n");
    return 2;
  }
  const std::string host = argv[1], path = argv[3];
  const int port = std::atoi(argv[2]), clients = std::atoi(argv[4]), each = std::atoi(argv[5]);
  std::vector<double> times;
  std::mutex mutex;
  std::atomic<int> failed{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client(host, port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      std::vector<double> mine;
      // Every client connected before the measuring begins.
      if (!client.Get("/v1/health")) ++failed;
      ++ready;
      while (ready < clients) std::this_thread::yield();
      for (int i = 0; i < each; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto res = client.Get(path);
        const auto t1 = std::chrono::steady_clock::now();
        if (!res || res->status != 200) ++failed;
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      const std::lock_guard lock(mutex);
      times.insert(times.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times.empty() ? 0.0 : times[static_cast<size_t>(q * (times.size() - 1))]; };
  std::printf("%zu requests from %d clients at once: median %.2f ms, p99 %.2f ms (goal under 20 ms), max %.2f ms, "
              "%.0f requests/s, %d failed\n",
              times.size(), clients, at(0.5), at(0.99), times.empty() ? 0.0 : times.back(),
              static_cast<double>(times.size()) / seconds, failed.load());
  return failed > 0 ? 1 : 0;
}
