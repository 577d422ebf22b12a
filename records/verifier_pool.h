// Verification in a pool of threads with a bounded queue. The game keeps a
// race in its globals, so each thread plays its replays in a verifier
// process of its own (this program run as `--verify-worker`): the races of
// the pool run side by side, and a replay that could bring a verifier down
// takes only that process with it (the thread starts another).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "records/verdict.h"

namespace zelk::records {

class VerifierPool {
 public:
  // `workers` threads and processes; at most `queue` replays wait beyond
  // those being played.
  VerifierPool(std::string tracksDir, int workers, int queue);
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // The verdict to come, or nothing when the queue is full.
  std::optional<std::future<Verdict>> Submit(std::vector<uint8_t> bytes);

 private:
  struct Job {
    std::vector<uint8_t> bytes;
    std::promise<Verdict> verdict;
  };
  void Work();

  std::string tracksDir_;
  size_t queueLimit_;
  int idle_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The verifier process: the game's headless machine with `tracksDir` as its
// data folder, taking replays on standard input and giving verdicts on
// standard output until its input ends. Returns the exit status.
int RunVerifierWorker(const std::string& tracksDir);

}  // namespace zelk::records
