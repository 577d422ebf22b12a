// zelk-records: the world records server. Every time it keeps is the time
// its own copy of the race gave when it played the replay sent in.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "records/server.h"
#include "records/verifier_pool.h"

namespace {

using namespace zelk::records;

// The defaults named in this text are not tied to the values the code uses, so a changed default
// has to be changed here as well. main also takes --verify-worker, which is not listed.
constexpr const char* HELP = R"(Usage: zelk-records --tracks DIR [OPTION...]
The ZELK Racing world records server: it plays every replay sent to it and
keeps car 1's time as its race gave it. The API is in docs/records-api.md.

  --listen HOST:PORT     where to take requests (127.0.0.1:8787; port 0: any free
                         port, printed on the first line)
  --db FILE|URL          an SQLite file (records.sqlite, made when missing) or a
                         PostgreSQL address (postgresql://user@host:port/db)
  --tracks DIR           the game's data folder: its track files (bana1.lev ...)
                         and the graphics sheet gfx.bin the races are played on
  --verifiers N          replays played side by side (one a core)
  --queue N              replays that may wait beyond those (twice the verifiers;
                         more is refused with 503)
  --rate N               submissions a minute from one address (6; more is
                         refused with 429)
  --threads N            requests served at once (8 + the verifiers and queue)
  --allow-origin ORIGIN  a web page's origin that may call the API from the
                         browser (https://example.org; * for any); repeatable
  --help                 this text
  --version              the version

Exit status: 0 after SIGINT or SIGTERM, 1 when the database or the address
cannot be used, 2 for a bad command line.
)";

// Ends the process with status 2. Because it never returns, Count needs no return after it, and
// main can use a parsed value straight after its check.
[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "zelk-records: %s\nTry 'zelk-records --help'.\n", problem.c_str());
  std::exit(2);
}

// stoi stops at the first character that is no digit, so `used` is compared with the length: "12x"
// uses 2 of 3 and is refused. Text without a number, or one too large for an int, makes stoi
// throw, and the empty handler lets both fall through to Usage.
int Count(const std::string& option, const std::string& value, int low) {
  try {
    size_t used = 0;
    const int n = std::stoi(value, &used);
    if (used == value.size() && n >= low && n <= 100000) return n;
  } catch (const std::exception&) {
  }
  Usage(option + " wants a whole number of at least " + std::to_string(low) + ", not '" + value + "'");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  ServerOptions options;
  bool worker = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the value, so the loop does not read it as an option next. Call it once for
    // an option that has a value: a second call would take the following argument.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) Usage(a + " wants a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(HELP, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("zelk-records %s\n", ZELK_VERSION);
      return 0;
    } else if (a == "--listen") {
      const std::string& v = value();
      const auto listen = ParseListen(v);
      if (!listen) Usage("--listen wants HOST:PORT, not '" + v + "'");
      options.listen = *listen;
    } else if (a == "--db") {
      options.database = value();
    } else if (a == "--tracks") {
      options.tracksDir = value();
    } else if (a == "--verifiers") {
      options.verifiers = Count(a, value(), 1);
    } else if (a == "--queue") {
      options.queue = Count(a, value(), 0);
    } else if (a == "--rate") {
      options.submissionsPerMinute = Count(a, value(), 1);
    } else if (a == "--threads") {
      options.threads = Count(a, value(), 1);
    } else if (a == "--allow-origin") {
      options.allowedOrigins.push_back(value());
    } else if (a == "--verify-worker") {
      worker = true;
    } else {
      Usage("unknown option '" + a + "'");
    }
  }
  if (options.tracksDir.empty()) Usage("--tracks DIR is needed: the folder of the track files");
  // A worker needs the track folder but no database, address or signal handling, so it leaves
  // before any of these are set up.
  if (worker) return RunVerifierWorker(options.tracksDir);
  // One track file is enough to start; a table of a track that is not held is answered with 404.
  // The map itself is dropped here, as the server builds its own.
  if (IndexTracks(options.tracksDir).empty()) {
    std::fprintf(stderr, "zelk-records: %s holds no track file (bana1.lev ...)\n", options.tracksDir.c_str());
    return 1;
  }

  // SIGINT and SIGTERM are taken by a thread of their own, which stops the
  // server; the other threads never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // This has to come before the server is made: a new thread inherits the signal mask of the
  // thread that starts it. A thread with the signals unblocked could receive SIGTERM and end the
  // process before sigwait sees it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    RecordsServer server(options);
    std::string error;
    if (!server.Bind(error)) {
      std::fprintf(stderr, "zelk-records: %s\n", error.c_str());
      return 1;
    }
    // Printed after Bind, so that with port 0 the line shows the port really taken. The flush
    // matters when stdout is a pipe, where the line would otherwise stay in the buffer while Serve
    // blocks.
    std::printf("zelk-records: listening on %s:%d\n", options.listen.host.c_str(), server.Port());
    std::fflush(stdout);
    std::thread stopper([&server, stopSignals] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.Stop();
    });
    // Blocks until the stopper thread calls Stop or listening fails.
    server.Serve();
    // Stopped by a signal, or the listening socket failed: either way the
    // signal thread is ended by one.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The thread uses `server` by reference, so it has to end before the server is destroyed.
    // Destroying a thread that was not joined would also terminate the program.
    stopper.join();
  } catch (const StoreError& e) {
    // An unusable database is reported here; PostgreSQL is already connected to while the server
    // is being constructed.
    std::fprintf(stderr, "zelk-records: %s\n", e.what());
    return 1;
  }
  return 0;
}
