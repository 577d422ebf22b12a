// The records server: the HTTP API over a store and a pool of verifiers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/api.h"
#include "records/store.h"
#include "records/verifier_pool.h"

namespace zelk::records {

struct ServerOptions {
  ListenAddress listen{"127.0.0.1", 8787};
  std::string database = "records.sqlite";
  std::string tracksDir;
  int verifiers = 0;     // 0: one a core
  int queue = -1;        // replays waiting beyond those played; -1: twice the verifiers
  int submissionsPerMinute = 6;  // from one address
  int threads = 0;       // HTTP threads; 0: 8 + the verifiers' queue
  std::vector<std::string> allowedOrigins;  // for the page's fetch() (CORS)
};

// The track files the server holds, by name: their CRC-32 (of the bytes
// the game reads).
std::map<std::string, uint32_t> IndexTracks(const std::string& tracksDir);

// Serves until Stop is called (from any thread) or a signal ends it.
class RecordsServer {
 public:
  explicit RecordsServer(const ServerOptions& options);
  ~RecordsServer();
  RecordsServer(const RecordsServer&) = delete;
  RecordsServer& operator=(const RecordsServer&) = delete;
  // Binds the address; false (and `error`) when it cannot.
  bool Bind(std::string& error);
  int Port() const;
  void Serve();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelk::records
