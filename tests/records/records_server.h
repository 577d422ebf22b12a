// The records server as its own process on 127.0.0.1 (any free port), and
// curl as its client: what the API's tests and the game's world records
// tests talk to.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "headless_fixture.h"

extern char** environ;

namespace zelk::testing {

namespace fs = std::filesystem;

// Where the server keeps its entries: $ZELK_RECORDS_TEST_DB names a
// PostgreSQL database (CI starts one), in which each server gets a schema of
// its own, empty; otherwise a new SQLite file in `dir`.
inline std::string TestDatabase(const fs::path& dir) {
  const char* db = std::getenv("ZELK_RECORDS_TEST_DB");
  if (!db || !*db) return (dir / "records.sqlite").string();
  std::random_device rd;
  const std::string schema = "test_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 1000000);
  const std::string command =
      std::string("psql -q -X '") + db + "' -c 'CREATE SCHEMA " + schema + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot make a schema in " << db;
  const std::string address = db;
  return address + (address.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

// zelk-records with `args` on the tracks in `tracks`.
class RecordsServer {
 public:
  RecordsServer(const fs::path& tracks, const std::string& database, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> all = {ZELK_RECORDS_EXE, "--listen", "127.0.0.1:0", "--db", database, "--tracks",
                                    tracks.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, ZELK_RECORDS_EXE, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // "zelk-records: listening on 127.0.0.1:PORT"
    FILE* from = fdopen(out[0], "r");
    char line[256] = {};
    if (from && std::fgets(line, sizeof line, from)) {
      const std::string text = line;
      const size_t colon = text.rfind(':');
      if (colon != std::string::npos) port_ = std::atoi(text.c_str() + colon + 1);
    }
    if (from) std::fclose(from);
  }
  ~RecordsServer() { Stop(); }
  RecordsServer(const RecordsServer&) = delete;
  RecordsServer& operator=(const RecordsServer&) = delete;

  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // SIGTERM; the exit status.
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  int status_ = -1;
};

struct HttpAnswer {
  int status = 0;
  std::string body;
  std::string headers;
};

// curl with `args` (quoted as the shell takes them); the status, the body
// and the headers of the answer.
inline HttpAnswer Curl(const std::string& args) {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path() / ("zelk-curl-" + std::to_string(getpid()) + "-" +
                                                     std::to_string(rd()));
  const std::string body = base.string() + ".body", headers = base.string() + ".headers";
  const std::string command = "curl -s -o '" + body + "' -D '" + headers + "' -w '%{http_code}' " + args;
  HttpAnswer answer;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char code[16] = {};
    if (std::fgets(code, sizeof code, pipe)) answer.status = std::atoi(code);
    pclose(pipe);
  }
  answer.body = ReadFileText(body);
  answer.headers = ReadFileText(headers);
  std::error_code ec;
  fs::remove(body, ec);
  fs::remove(headers, ec);
  return answer;
}

}  // namespace zelk::testing
