// Checks the game's own trig (math/trig.h) against MPFR: every answer must
// be the double nearest the true value. Random arguments over the range a
// race meets, and every argument a set of races used (files written by
// zelk-trig-angles):
//   zelk-trig-check [--random N] [ANGLE_FILE...]
// Prints what it checked and each wrong answer; the status is 1 if any.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gfx/geometry.h"
#include "math/trig.h"

namespace {

struct Call {
  char fn;
  double x, y;
  bool operator<(const Call& o) const {
    if (fn != o.fn) return fn < o.fn;
    if (x != o.x) return x < o.x;
    return y < o.y;
  }
  bool operator==(const Call& o) const { return fn == o.fn && x == o.x && y == o.y; }
};

double Ours(const Call& c) {
  switch (c.fn) {
    case 's':
      return zelk::math::Sin(c.x);
    case 'c':
      return zelk::math::Cos(c.x);
    case 't':
      return zelk::math::Tan(c.x);
    case 'a':
      return zelk::math::Atan2(c.x, c.y);
    default:
      return zelk::math::Hypot(c.x, c.y);
  }
}

double Glibc(const Call& c) {
  switch (c.fn) {
    case 's':
      return std::sin(c.x);
    case 'c':
      return std::cos(c.x);
    case 't':
      return std::tan(c.x);
    case 'a':
      return std::atan2(c.x, c.y);
    default:
      return std::hypot(c.x, c.y);
  }
}

// The true value rounded to the nearest double: MPFR rounds correctly at
// the precision of its result, here a double's 53 bits.
double Truth(const Call& c, mpfr_t r, mpfr_t x, mpfr_t y) {
  mpfr_set_d(x, c.x, MPFR_RNDN);
  mpfr_set_d(y, c.y, MPFR_RNDN);
  switch (c.fn) {
    case 's':
      mpfr_sin(r, x, MPFR_RNDN);
      break;
    case 'c':
      mpfr_cos(r, x, MPFR_RNDN);
      break;
    case 't':
      mpfr_tan(r, x, MPFR_RNDN);
      break;
    case 'a':
      mpfr_atan2(r, x, y, MPFR_RNDN);
      break;
    default:
      mpfr_hypot(r, x, y, MPFR_RNDN);
      break;
  }
  return mpfr_get_d(r, MPFR_RNDN);
}

struct Tally {
  std::atomic<uint64_t> checked{0}, wrong{0}, unlikeGlibc{0};
  std::atomic<uint64_t> unlikeBy[128] = {};
};

std::mutex printing;

void Check(const std::vector<Call>& calls, size_t from, size_t to, Tally& tally) {
  mpfr_t r, x, y;
  mpfr_init2(r, 53);
  mpfr_init2(x, 53);
  mpfr_init2(y, 53);
  uint64_t wrong = 0, unlike = 0;
  for (size_t i = from; i < to; ++i) {
    const Call& c = calls[i];
    const double ours = Ours(c);
    const double truth = Truth(c, r, x, y);
    if (std::memcmp(&ours, &truth, sizeof ours) != 0 && !(std::isnan(ours) && std::isnan(truth))) {
      if (++wrong <= 20) {
        const std::lock_guard<std::mutex> lock(printing);
        std::printf("wrong: %c(%a, %a) = %a, the nearest double is %a\n", c.fn, c.x, c.y, ours, truth);
      }
    }
    const double glibc = Glibc(c);
    if (std::memcmp(&ours, &glibc, sizeof ours) != 0) {
      ++unlike;
      ++tally.unlikeBy[static_cast<unsigned char>(c.fn) & 127];
    }
  }
  tally.checked += to - from;
  tally.wrong += wrong;
  tally.unlikeGlibc += unlike;
  mpfr_clears(r, x, y, static_cast<mpfr_ptr>(nullptr));
  mpfr_free_cache();  // this thread's constants (pi and the like)
}

// Checks the calls on every core; true when all were right.
bool CheckAll(const char* what, const std::vector<Call>& calls) {
  Tally tally;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  const size_t per = (calls.size() + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t) {
    const size_t from = std::min(calls.size(), t * per);
    const size_t to = std::min(calls.size(), from + per);
    pool.emplace_back(Check, std::cref(calls), from, to, std::ref(tally));
  }
  for (std::thread& t : pool) t.join();
  std::printf("%s: %" PRIu64 " checked, %" PRIu64 " not correctly rounded (%" PRIu64
              " unlike this machine's C library)\n",
              what, tally.checked.load(), tally.wrong.load(), tally.unlikeGlibc.load());
  std::printf("  unlike the C library: sin %" PRIu64 ", cos %" PRIu64 ", tan %" PRIu64 ", atan2 %" PRIu64
              ", hypot %" PRIu64 "\n",
              tally.unlikeBy['s'].load(), tally.unlikeBy['c'].load(), tally.unlikeBy['t'].load(),
              tally.unlikeBy['a'].load(), tally.unlikeBy['h'].load());
  return tally.wrong == 0;
}

// Random arguments over what races meet: headings of up to ten turns
// either way (as degrees times the game's factor, and as any radians),
// directions and distances between points of the screen.
std::vector<Call> RandomCalls(uint64_t n) {
  std::mt19937_64 random(20261226);
  std::uniform_real_distribution<double> degrees(-3600.0, 3600.0);
  std::uniform_real_distribution<double> radians(-64.0, 64.0);
  std::uniform_real_distribution<double> offset(-400.0, 400.0);
  std::uniform_int_distribution<int> grid(-800, 800);
  std::vector<Call> calls;
  calls.reserve(n * 3 + n / 10);
  for (uint64_t i = 0; i < n; ++i) {
    const double x = (i & 1) ? degrees(random) * zelk::gfx::DEG_TO_RAD : radians(random);
    calls.push_back({'s', x, 0});
    calls.push_back({'c', x, 0});
    // Points anywhere, and on the half-pixel grid the way's points lie on.
    const double dy = (i & 1) ? offset(random) : grid(random) * 0.5;
    const double dx = (i & 1) ? offset(random) : grid(random) * 0.5;
    calls.push_back({'a', dy, dx});
    if (i % 10 == 0) calls.push_back({'h', dx, dy});
    if (i % 100 == 0) calls.push_back({'t', radians(random) / 50, 0});
  }
  return calls;
}

bool ReadAngles(const char* path, std::vector<Call>& calls) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "zelk-trig-check: cannot read %s\n", path);
    return false;
  }
  struct {
    char fn[8];
    double x, y;
  } record;
  while (std::fread(&record, sizeof record, 1, f) == 1) calls.push_back({record.fn[0], record.x, record.y});
  std::fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t random = 10'000'000;
  std::vector<Call> recorded;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--random") == 0 && i + 1 < argc) {
      random = std::strtoull(argv[++i], nullptr, 10);
    } else if (!ReadAngles(argv[i], recorded)) {
      return 2;
    }
  }
  bool ok = true;
  if (!recorded.empty()) {
    const size_t calls = recorded.size();
    std::sort(recorded.begin(), recorded.end());
    recorded.erase(std::unique(recorded.begin(), recorded.end()), recorded.end());
    std::printf("the races' calls: %zu, %zu different\n", calls, recorded.size());
    ok = CheckAll("the races' arguments", recorded) && ok;
  }
  if (random > 0) {
    const std::vector<Call> calls = RandomCalls(random);
    char what[96];
    std::snprintf(what, sizeof what, "%" PRIu64 " random angles (sin, cos, atan2; hypot, tan fewer)", random);
    ok = CheckAll(what, calls) && ok;
  }
  return ok ? 0 : 1;
}
