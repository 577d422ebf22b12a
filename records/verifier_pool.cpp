/*
 * Runs replays through child processes of this same program, one for each pool thread. Submit
 * queues a job and hands back a future; a thread in Work takes the job, sends its bytes down a
 * pipe and turns the JSON reply into the verdict that fulfils the future. At the other end
 * RunVerifierWorker sets the game up once and then answers message after message. The queue, the
 * idle count and the stop flag are shared under one mutex, while each Verifier belongs to a single
 * thread and needs no lock.
 */
#include "records/verifier_pool.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "core/pictures.h"
#include "core/settings.h"
#include "dev/timer.h"
#include "gfx/buffers.h"
#include "platform/headless/headless_machine.h"
#include "platform/machine/machine.h"
#include "shell/startup.h"

extern char** environ;

namespace zelk::records {
namespace {

// Messages between the server and a verifier: 4 bytes of length, little-
// endian, then that many bytes.
bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
  // A pipe may take fewer bytes than asked, so the rest is sent in further rounds. A signal that
  // interrupts the call is no failure.
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the other end has closed: a message cut off in the middle counts as failed, like an
    // error.
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A message of 300 bytes starts with the length bytes 44, 1, 0, 0.
bool SendMessage(int fd, const std::vector<uint8_t>& message) {
  const auto n = static_cast<uint32_t>(message.size());
  const uint8_t length[4] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                             static_cast<uint8_t>(n >> 24)};
  return WriteAll(fd, length, 4) && WriteAll(fd, message.data(), message.size());
}

// A message of at most `limit` bytes.
bool ReceiveMessage(int fd, size_t limit, std::vector<uint8_t>& message) {
  uint8_t length[4];
  if (!ReadAll(fd, length, 4)) return false;
  const uint32_t n = length[0] | length[1] << 8 | length[2] << 16 | static_cast<uint32_t>(length[3]) << 24;
  // Tested before the resize, so a wrong length cannot ask for up to 4 GB. The message stays
  // unread, which leaves the stream out of step: after a false the caller must give up the pipe.
  if (n > limit) return false;
  message.resize(n);
  return ReadAll(fd, message.data(), n);
}

// One verifier process and the pipes to it.
class Verifier {
 public:
  explicit Verifier(const std::string& tracksDir) : tracksDir_(tracksDir) {}
  ~Verifier() { Stop(); }
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // The process up before the first replay comes.
  void Warm() {
    if (pid_ <= 0) Start();
  }

  Verdict Verify(const std::vector<uint8_t>& bytes) {
    // Starts the process when Warm could not, or when an earlier failure stopped it.
    if (pid_ <= 0 && !Start()) return Failed();
    std::vector<uint8_t> reply;
    // Strictly one reply for each message. After any failure the process is dropped, since a late
    // or partial reply left in the pipe would be taken for the answer to the next replay. The
    // failed replay itself is not tried again.
    if (!SendMessage(toChild_, bytes) || !ReceiveMessage(fromChild_, 1 << 20, reply)) {
      Stop();
      return Failed();
    }
    try {
      return VerdictFromJson(std::string(reply.begin(), reply.end()));
    } catch (const std::exception&) {
      Stop();
      return Failed();
    }
  }

 private:
  static Verdict Failed() {
    Verdict v;
    v.status = 500;
    v.reason = "the replay could not be verified (the verifier stopped)";
    return v;
  }

  bool Start() {
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of verifiers that other threads start meanwhile. A copy
    // held there would keep a pipe open after its owner had gone. The dup2 actions below give the
    // child its two ends as standard input and output.
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = "/proc/self/exe";
    std::string flag = "--verify-worker";
    std::string tracks = "--tracks";
    char* argv[] = {program.data(), flag.data(), tracks.data(), tracksDir_.data(), nullptr};
    const int error = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here, so that its death shows as end of input on fromChild_.
    close(in[0]);
    close(out[1]);
    if (error != 0) {
      pid_ = 0;
      close(in[1]);
      close(out[0]);
      return false;
    }
    toChild_ = in[1];
    fromChild_ = out[0];
    return true;
  }

  // Can be called at any time, also with no process running. The kill comes before the wait
  // because a verifier busy with a race would not notice its closed pipes, and the wait clears the
  // dead process from the system's table. The test of pid_ matters: kill with 0 would signal this
  // program's whole process group.
  void Stop() {
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    toChild_ = fromChild_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = 0;
  }

  std::string tracksDir_;
  pid_t pid_ = 0;
  int toChild_ = -1;
  int fromChild_ = -1;
};

}  // namespace

VerifierPool::VerifierPool(std::string tracksDir, int workers, int queue)
    : tracksDir_(std::move(tracksDir)), queueLimit_(static_cast<size_t>(queue)) {
  // A verifier that has gone is noticed by its pipe, not by a signal.
  signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

// Waits for the races being played. Jobs still queued are never taken; their promises are
// destroyed with the queue, so their futures throw std::future_error.
VerifierPool::~VerifierPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

std::optional<std::future<Verdict>> VerifierPool::Submit(std::vector<uint8_t> bytes) {
  const std::lock_guard lock(mutex_);
  // The waiting replays, beyond those an idle thread takes at once.
  const size_t waiting = jobs_.size() + 1;
  // With a limit of 2 and no idle thread, two jobs may wait and a third is refused; with one idle
  // thread three fit. A woken thread counts as idle until it takes its job off the queue, so the
  // two sides stay in step.
  if (waiting > static_cast<size_t>(idle_) + queueLimit_) return std::nullopt;
  Job job{std::move(bytes), {}};
  std::future<Verdict> verdict = job.verdict.get_future();
  jobs_.push_back(std::move(job));
  wake_.notify_one();
  return verdict;
}

void VerifierPool::Work() {
  Verifier verifier(tracksDir_);
  verifier.Warm();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      // Raised only after Warm, so a thread still starting its process is not counted as free.
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lock is released by now, so the other threads can take jobs while this race is played.
    job.verdict.set_value(verifier.Verify(job.bytes));
  }
}

int RunVerifierWorker(const std::string& tracksDir) {
  // The verdicts go out on a descriptor of their own; whatever the game
  // might print goes to standard error.
  const int replies = dup(STDOUT_FILENO);
  // A stray byte on the reply pipe would be read by the server as part of a message's length.
  if (replies < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
  platform::MachineConfig config;
  config.echoConsole = false;
  config.captureConsole = false;
  config.seed = 1;
  config.paths.data = tracksDir;
  // Nothing is written: the user's folders are never used.
  config.paths.userData = tracksDir;
  config.paths.settings = tracksDir;
  platform::HeadlessConfig headless;
  headless.watchdogSeconds = 0;
  platform::HeadlessMachine machine(config, headless);
  platform::SetMachine(&machine);
  int code = 0;
  try {
    dev::InstallTimer(dev::TICK_RATE_HZ);
    core::gameSettings = core::GameSettings{};
    shell::StartUp();
    // The start light is drawn from the graphics sheet: the screen the
    // checksums cover needs it.
    core::LoadPicture("gfx.bin", gfx::SheetBuffer);
    std::vector<uint8_t> bytes;
    // Ends when the server closes the pipe, or on a message above the limit.
    while (ReceiveMessage(STDIN_FILENO, MAX_REPLAY_BYTES, bytes)) {
      const std::string reply = VerdictToJson(Verify(bytes));
      if (!SendMessage(replies, std::vector<uint8_t>(reply.begin(), reply.end()))) break;
    }
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  // The machine is a local object, so the global pointer to it is cleared before it goes.
  platform::SetMachine(nullptr);
  return code;
}

}  // namespace zelk::records
