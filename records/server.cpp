/*
 * Serves the records API over HTTP. A replay sent in passes the rate limit, a size check, a lookup
 * by its id and the verifier pool before the store keeps it; a table request passes the query
 * parser, the track index and the cache before the store is asked. Handlers run on several threads
 * at once and share one Impl, so the rate limit and the cache each lock for themselves. Bind has
 * to succeed before Port and Serve are of use, and Serve then blocks until another thread calls
 * Stop or listening fails.
 */
#include "records/server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "core/settings.h"
#include "gfx/buffers.h"
#include "platform/files/files.h"
#include "platform/checksum/crc32.h"

namespace zelk::records {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr const char* JSON = "application/json";
constexpr const char* REPLAY_TYPE = "application/octet-stream";
// Request lines and headers beyond these are refused by the HTTP library
// (8 KB of header, compiled in); the body by the size of a replay.
constexpr time_t READ_TIMEOUT_S = 5;

// Calendar time, because it is kept as the entry's date. The rate limit uses the steady clock
// instead, which does not jump when the system time is set.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// At most `perMinute` submissions from one address in any minute.
class RateLimit {
 public:
  explicit RateLimit(int perMinute) : perMinute_(static_cast<size_t>(perMinute)) {}
  // Keeps the times of accepted calls, oldest first, and drops those a minute old. With a limit of
  // 6, calls at 0, 10, 20, 30, 40 and 50 s fill it and one at 55 s is refused; at 60 s the first
  // has expired and a call passes. Refused calls are not recorded, so trying again does not
  // lengthen the wait.
  bool Allow(const std::string& address) {
    const auto now = SteadyClock::now();
    const std::lock_guard lock(mutex_);
    // Addresses quiet for a minute are forgotten now and then.
    if (++calls_ % 1024 == 0) {
      // Without this sweep the map would keep an element for every address it ever saw. The empty
      // test has to come before back(), which needs an element.
      for (auto it = seen_.begin(); it != seen_.end();) {
        it = (it->second.empty() || now - it->second.back() > std::chrono::minutes(1)) ? seen_.erase(it)
                                                                                        : std::next(it);
      }
    }
    std::deque<SteadyClock::time_point>& times = seen_[address];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1)) times.pop_front();
    if (times.size() >= perMinute_) return false;
    times.push_back(now);
    return true;
  }

 private:
  size_t perMinute_;
  std::mutex mutex_;
  uint64_t calls_ = 0;
  std::unordered_map<std::string, std::deque<SteadyClock::time_point>> seen_;
};

// The tables as last answered, until an entry is added: the same table is
// asked for far more often than a race is kept.
class TableCache {
 public:
  // Returns a copy, since another thread may clear the map as soon as the lock is gone.
  std::optional<std::string> Find(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto it = tables_.find(key);
    if (it == tables_.end()) return std::nullopt;
    return it->second;
  }
  // `generation` is Generation() from before the table was read: a table
  // read while an entry was added is not kept.
  void Keep(const std::string& key, uint64_t generation, const std::string& json) {
    const std::lock_guard lock(mutex_);
    // Say a reader notes generation 4 and reads the table, then an entry is added and Forget makes
    // it 5. The reader's table may lack that entry, and being marked 4 it is dropped.
    if (generation != generation_) return;
    if (tables_.size() >= MAX_TABLES) tables_.clear();
    tables_[key] = json;
  }
  uint64_t Generation() {
    const std::lock_guard lock(mutex_);
    return generation_;
  }
  void Forget() {
    const std::lock_guard lock(mutex_);
    // The count and the map change under one lock, so Keep cannot put an old table back between
    // the two steps.
    ++generation_;
    tables_.clear();
  }

 private:
  // The ranges of a query allow 3 tracks × 3 lap counts × 100 limits = 900 keys, fewer than this.
  // Wider ranges could reach it, and the cache would then start again from empty.
  static constexpr size_t MAX_TABLES = 1024;
  std::mutex mutex_;
  uint64_t generation_ = 0;
  std::unordered_map<std::string, std::string> tables_;
};

// hardware_concurrency may return 0 when the number is not known.
int Cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

}  // namespace

// Maps the name of each track file that could be read to the CRC-32 of its bytes; the others are
// left out. Tables are looked up by name and checksum together, so entries made on a file with
// other contents do not appear in them.
std::map<std::string, uint32_t> IndexTracks(const std::string& tracksDir) {
  std::map<std::string, uint32_t> tracks;
  for (int n = 1; n <= 3; ++n) {
    const std::string name = core::TrackFileNameFor(n);
    std::vector<uint8_t> bytes;
    if (platform::ReadFileBytes((std::filesystem::path(tracksDir) / name).string(), gfx::TRACK_FILE_SIZE, bytes) ==
        0) {
      tracks[name] = platform::Crc32(bytes.data(), bytes.size());
    }
  }
  return tracks;
}

// Members are constructed in the order they are declared, not as listed here. `options` has to
// stay first, because Threads() and Verifiers() read it while the store and the pool are being
// made.
struct RecordsServer::Impl {
  explicit Impl(const ServerOptions& o)
      : options(o),
        store(OpenStore(o.database, Threads())),
        tracks(IndexTracks(o.tracksDir)),
        pool(o.tracksDir, Verifiers(), o.queue >= 0 ? o.queue : 2 * Verifiers()),
        limit(o.submissionsPerMinute) {
    const int threads = Threads();
    // The HTTP library takes ownership of the pool returned here.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    http.set_payload_max_length(MAX_REPLAY_BYTES);
    http.set_read_timeout(READ_TIMEOUT_S, 0);
    http.set_write_timeout(READ_TIMEOUT_S, 0);
    http.set_keep_alive_max_count(10000);
    // Answers go out at once, not held back for the next write.
    http.set_tcp_nodelay(true);
    // Sets the cross-origin headers before the route's handler runs; Unhandled then lets the
    // request go on to that handler.
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      AllowOrigin(req, res);
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Post("/v1/replays", [this](const httplib::Request& req, httplib::Response& res) { Submit(req, res); });
    http.Get("/v1/records", [this](const httplib::Request& req, httplib::Response& res) { Records(req, res); });
    // The pattern takes any text without a slash, so a malformed id reaches GetReplay and gets a
    // 400 with a reason, not a bare 404.
    http.Get(R"(/v1/replays/([^/]+))",
             [this](const httplib::Request& req, httplib::Response& res) { GetReplay(req, res); });
    http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
      if (store->Healthy()) {
        res.set_content("{\"status\":\"ok\"}\n", JSON);
      } else {
        Refuse(res, 503, "the database does not answer");
      }
    });
    // Answers a browser's preflight request; the headers it looks for were set by the pre-routing
    // handler.
    http.Options(R"(/v1/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // Runs for error statuses. An answer from Refuse already has its body and is left alone; this
    // fills in those the library refused itself.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.body.empty()) return;
      const char* reason = res.status == 404   ? "there is nothing here"
                           : res.status == 413 ? "the replay is larger than 64 KB"
                           : res.status == 431 ? "the request's headers are too large"
                                               : "the request cannot be served";
      res.set_content(ErrorJson(reason), JSON);
    });
    // A StoreError that leaves a handler ends up here, so a failing database costs one request and
    // not the server.
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      Refuse(res, 500, "the server failed to answer (the database?)");
    });
  }

  int Verifiers() const { return options.verifiers > 0 ? options.verifiers : Cores(); }
  // Also the number of database connections asked for. A submission holds its thread until the
  // verdict, so the verifiers and the queue are counted on top of 8 for other requests: 4
  // verifiers and a queue of 8 make 20.
  int Threads() const {
    return options.threads > 0 ? options.threads : 8 + Verifiers() + std::max(0, options.queue);
  }

  static void Refuse(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(ErrorJson(reason), JSON);
  }

  void AllowOrigin(const httplib::Request& req, httplib::Response& res) {
    if (!req.has_header("Origin")) return;
    const std::string origin = req.get_header_value("Origin");
    const auto& allowed = options.allowedOrigins;
    if (std::find(allowed.begin(), allowed.end(), origin) == allowed.end() &&
        std::find(allowed.begin(), allowed.end(), "*") == allowed.end()) {
      return;
    }
    // The caller's own origin is sent back even when "*" is allowed. The answer therefore depends
    // on the request, and Vary tells caches to keep the origins apart.
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type");
    res.set_header("Access-Control-Max-Age", "600");
  }

  void Submit(const httplib::Request& req, httplib::Response& res) {
    // Comes before any hashing or database work. Repeated replays and those refused later use up
    // the allowance as well.
    if (!limit.Allow(req.remote_addr)) {
      res.set_header("Retry-After", "60");
      return Refuse(res, 429, "too many replays from this address: at most " +
                                  std::to_string(options.submissionsPerMinute) + " a minute");
    }
    if (req.body.size() > MAX_REPLAY_BYTES) return Refuse(res, 413, "the replay is larger than 64 KB");
    // A copy, because the pool is given this vector by move while the body is needed again for the
    // store.
    std::vector<uint8_t> bytes(req.body.begin(), req.body.end());
    const std::string id = ReplayId(bytes);
    // The same replay again is the entry it made.
    if (const std::optional<Entry> kept = store->Find(id)) {
      // A known replay is not played again; its entry is answered with "new" false.
      res.status = 200;
      res.set_content(EntryJson(*kept, store->PlaceOf(*kept), false), JSON);
      return;
    }
    std::optional<std::future<Verdict>> pending = pool.Submit(std::move(bytes));
    // The pool took no more work, so the client is asked to come back instead of being kept
    // waiting.
    if (!pending) {
      res.set_header("Retry-After", "5");
      return Refuse(res, 503, "the server is busy verifying other replays; try again in a moment");
    }
    // Blocks this request's thread until the replay has been played. A status other than 0 is the
    // HTTP status to refuse with.
    const Verdict v = pending->get();
    if (v.status != 0) return Refuse(res, v.status, v.reason);
    Entry e;
    e.id = id;
    e.trackNumber = v.trackNumber;
    e.trackFile = v.trackFile;
    e.trackCrc = v.trackCrc;
    e.laps = v.laps;
    e.name = v.name;
    e.ticks = v.ticks;
    e.frames = v.frames;
    e.submittedUs = NowUs();
    const bool added = store->Add(e, std::vector<uint8_t>(req.body.begin(), req.body.end()));
    // Has to follow Add: were the cache cleared first, a table read before the entry was stored
    // could be kept under the new generation.
    if (added) cache.Forget();
    // Sent twice at once: the one kept first stands.
    if (!added) e = store->Find(id).value_or(e);
    // When another request stored the same id first, the answer is 200 with that entry, including
    // its earlier date.
    res.status = added ? 201 : 200;
    res.set_content(EntryJson(e, store->PlaceOf(e), added), JSON);
  }

  void Records(const httplib::Request& req, httplib::Response& res) {
    // The query is taken raw from the target, so escapes are not decoded: "track=%31" is refused.
    const size_t mark = req.target.find('?');
    const std::string_view query =
        mark == std::string::npos ? std::string_view() : std::string_view(req.target).substr(mark + 1);
    std::string error;
    const std::optional<RecordsQuery> q = ParseRecordsQuery(query, error);
    if (!q) return Refuse(res, 400, error);
    const std::string file = core::TrackFileNameFor(q->track);
    const auto held = tracks.find(file);
    if (held == tracks.end()) return Refuse(res, 404, "the server does not hold " + file);
    // Built from the parsed numbers, so "laps=3&track=1" and "track=1&laps=3&limit=10" share the
    // key "1 3 10".
    const std::string key = std::to_string(q->track) + " " + std::to_string(q->laps) + " " + std::to_string(q->limit);
    if (std::optional<std::string> kept = cache.Find(key)) return res.set_content(*kept, JSON);
    // Must be read before the store is asked, or Keep could not notice an entry added in between.
    const uint64_t generation = cache.Generation();
    const std::string json = TableJson(*q, file, store->Table(file, held->second, q->laps, q->limit));
    cache.Keep(key, generation, json);
    res.set_content(json, JSON);
  }

  void GetReplay(const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    if (!IsReplayId(id)) return Refuse(res, 400, "a replay's id is 16 hexadecimal digits");
    const std::optional<std::vector<uint8_t>> bytes = store->Replay(id);
    if (!bytes) return Refuse(res, 404, "there is no replay " + id);
    res.set_content(std::string(bytes->begin(), bytes->end()), REPLAY_TYPE);
    res.set_header("Content-Disposition", "attachment; filename=\"" + id + ".zrp\"");
    // The id is a hash of the bytes and a stored replay is not overwritten, so caches may keep it
    // for a year (365 × 86,400 s) without asking again.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
  }

  ServerOptions options;
  std::unique_ptr<Store> store;
  std::map<std::string, uint32_t> tracks;
  VerifierPool pool;
  RateLimit limit;
  TableCache cache;
  httplib::Server http;
  int port = 0;
};

RecordsServer::RecordsServer(const ServerOptions& options) : impl_(std::make_unique<Impl>(options)) {}
RecordsServer::~RecordsServer() = default;

// Port 0 lets the system choose, and the chosen port is kept for Port(). Either way of failing
// leaves a value of 0 or below, which the one test afterwards catches.
bool RecordsServer::Bind(std::string& error) {
  const ListenAddress& a = impl_->options.listen;
  if (a.port == 0) {
    impl_->port = impl_->http.bind_to_any_port(a.host);
  } else {
    impl_->port = impl_->http.bind_to_port(a.host, a.port) ? a.port : -1;
  }
  if (impl_->port <= 0) {
    error = "cannot listen on " + a.host + ":" + std::to_string(a.port);
    return false;
  }
  return true;
}

int RecordsServer::Port() const { return impl_->port; }
void RecordsServer::Serve() { impl_->http.listen_after_bind(); }
void RecordsServer::Stop() { impl_->http.stop(); }

}  // namespace zelk::records
