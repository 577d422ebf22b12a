#include "platform/sdl/frame_priority.h"

#include <SDL.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_pacer.h"

namespace zelk::platform {
namespace {

// The thread running at the real-time policy, for the runaway handler to
// put back (0: none).
std::atomic<pid_t> g_realTimeThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
// Its nice value before, to go back to.
std::atomic<int> g_niceBefore{0};

constexpr char RUNAWAY_MESSAGE[] =
    "zelk: a frame ran too long without waiting; the game goes on at the normal scheduling\n";

// The kernel sends SIGXCPU when a real-time thread has run the first of its
// runaway limits without waiting. Only system calls here: the thread goes
// back to the normal policy (the limits count no more) and the game runs on.
// A SIGXCPU of anything else (a processor time limit) ends the program as
// it would have without this handler.
extern "C" void OnRunaway(int sig) {
  const pid_t tid = g_realTimeThread.exchange(0);
  if (tid == 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  if (!SetScheduling(tid, SCHED_OTHER, g_niceBefore.load(), 0, 0, FRAME_SLICE_NS))
    SetScheduling(tid, SCHED_OTHER, 0, 0, 0, FRAME_SLICE_NS);
  const ssize_t written = write(STDERR_FILENO, RUNAWAY_MESSAGE, sizeof RUNAWAY_MESSAGE - 1);
  (void)written;
}

// sched_setattr's flag: the policy is not passed on to the threads and
// processes the thread starts.
constexpr uint64_t RESET_ON_FORK_FLAG = 0x01;

bool IsRealTimePolicy(int policy) {
  policy &= ~SCHED_RESET_ON_FORK;
  return policy == SCHED_RR || policy == SCHED_FIFO;
}

// RealtimeKit, through SDL's client of it, at the lowest real-time priority.
// It grants only a process with a real-time time limit (SDL sets one as
// RealtimeKit wants it, within the one already set) and sets the policy
// reset on fork itself.
bool AskRealtimeKit() {
  const Sint64 tid = static_cast<Sint64>(gettid());
  return SDL_LinuxSetThreadPriorityAndPolicy(tid, SDL_THREAD_PRIORITY_LOW, SCHED_RR) == 0 && RunsRealTime();
}

// Whether the kernel lets this thread have the lowest real-time priority:
// with CAP_SYS_NICE, or within a real-time priority limit.
bool KernelGrants() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) == 0 && (data[CAP_SYS_NICE / 32].effective & (1u << CAP_SYS_NICE % 32)) != 0)
    return true;
  rlimit priority{};
  return getrlimit(RLIMIT_RTPRIO, &priority) == 0 &&
         priority.rlim_cur >= static_cast<rlim_t>(sched_get_priority_min(SCHED_RR));
}

bool RunawayLimitSet() {
  rlimit limit{};
  return getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_max != RLIM_INFINITY &&
         limit.rlim_cur < limit.rlim_max;
}

}  // namespace

const char* FramePriorityName(FramePriority priority) {
  switch (priority) {
    case FramePriority::RealTime:
      return "real-time round-robin";
    case FramePriority::RealtimeKit:
      return "real-time round-robin, from RealtimeKit";
    case FramePriority::Normal:
      break;
  }
  return "normal";
}

bool RealTimeWanted() {
  const char* value = std::getenv("ZELK_REALTIME");
  return value == nullptr || std::strcmp(value, "0") != 0;
}

bool RunsRealTime() { return IsRealTimePolicy(sched_getscheduler(0)); }

FramePriority AskForRealTime(RunawayLimits limits, bool realtimeKit) {
  // A thread started at a real-time policy (chrt) is left as it was asked.
  if (RunsRealTime()) return FramePriority::RealTime;
  // So is one the player put in the background with a nice value.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (nice > 0 || errno != 0) return FramePriority::Normal;

  // The handler and the limits come first, so that no moment at the
  // real-time policy goes without them; tighter limits set from outside
  // stay. A lowered hard limit cannot be raised again, so the limits are
  // set only where the kernel is expected to grant the policy; RealtimeKit
  // is asked with the limits it asks for itself.
  rlimit limit{limits.demoteUs, limits.killUs};
  rlimit before{};
  if (getrlimit(RLIMIT_RTTIME, &before) != 0) return FramePriority::Normal;
  if (before.rlim_max < limit.rlim_max) limit = {before.rlim_max / 2, before.rlim_max};
  if (limit.rlim_cur == 0) return FramePriority::Normal;
  struct sigaction action {};
  action.sa_handler = OnRunaway;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXCPU, &action, nullptr);

  FramePriority granted = FramePriority::Normal;
  if (KernelGrants()) {
    if (setrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        SetScheduling(0, SCHED_RR, 0, static_cast<uint32_t>(sched_get_priority_min(SCHED_RR)), RESET_ON_FORK_FLAG,
                      0)) {
      granted = FramePriority::RealTime;
    }
  } else if (realtimeKit && AskRealtimeKit()) {
    granted = FramePriority::RealtimeKit;
    rlimit given{};
    getrlimit(RLIMIT_RTTIME, &given);
    if (given.rlim_max > limit.rlim_max) setrlimit(RLIMIT_RTTIME, &limit);
  }
  if (granted != FramePriority::Normal && RunawayLimitSet() && (sched_getscheduler(0) & SCHED_RESET_ON_FORK) != 0) {
    g_niceBefore.store(nice);
    g_realTimeThread.store(gettid());
    return granted;
  }
  // Refused (or granted without what makes it safe): the normal policy,
  // with the slice a refused request may have reset.
  AskForSlice(FRAME_SLICE_NS);
  return FramePriority::Normal;
}

}  // namespace zelk::platform
