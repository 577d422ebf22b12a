// What the frame thread gets from the scheduler as the system allows it:
// the real-time policy where it is granted, never without its runaway
// limits and never passed on to what the thread starts; the normal policy
// with its short slice where it is refused; a player's own choice left
// alone. Each case runs in a process of its own, whose standing it changes.
#include "platform/sdl/frame_priority.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/sdl/sdl_pacer.h"

namespace zelk::platform {
namespace {

// Runs `body` in a child process; what it returns, then what it wrote to
// standard error.
std::string InChild(const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDERR_FILENO);
    const std::string said = body() + "\n";
    if (write(out[1], said.data(), said.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string heard;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) heard.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return heard + "(ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return heard;
}

// Drops CAP_SYS_NICE, as an unprivileged user is.
bool DropNicePrivilege() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  data[0].effective &= ~(1u << CAP_SYS_NICE);
  data[0].permitted &= ~(1u << CAP_SYS_NICE);
  data[0].inheritable &= ~(1u << CAP_SYS_NICE);
  return syscall(SYS_capset, &header, data) == 0;
}

bool Privileged() { return geteuid() == 0; }

std::string Limit(rlim_t value) { return value == RLIM_INFINITY ? "unlimited" : std::to_string(value); }

// The calling thread's standing: its policy and real-time priority, or its
// nice value and slice; whether its policy is reset in what it starts; the
// runaway limits; and the policy of a thread it starts.
std::string Standing() {
  struct {
    uint32_t size, policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime, deadline, period;
  } attr{};
  attr.size = sizeof attr;
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0u) != 0) return "no sched_getattr";
  const int policy = sched_getscheduler(0);
  std::string s;
  switch (policy & ~SCHED_RESET_ON_FORK) {
    case SCHED_RR:
      s = "round-robin " + std::to_string(attr.priority);
      break;
    case SCHED_FIFO:
      s = "fifo " + std::to_string(attr.priority);
      break;
    default:
      s = "normal, nice " + std::to_string(attr.nice) + ", slice " +
          (attr.runtime == FRAME_SLICE_NS ? std::string("short") : std::string("default"));
  }
  if (policy & SCHED_RESET_ON_FORK) s += ", reset on fork";
  rlimit limit{};
  getrlimit(RLIMIT_RTTIME, &limit);
  s += ", limits " + Limit(limit.rlim_cur) + "/" + Limit(limit.rlim_max);
  int started = -1;
  std::thread([&started] { started = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; }).join();
  s += started == SCHED_OTHER ? ", its threads normal" : ", its threads not normal";
  return s;
}

TEST(FramePriority, RealTimeWhereGrantedSafelyAndTheNormalPolicyWhereRefused) {
  struct Case {
    const char* system;
    bool needsPrivilege;
    std::function<bool()> setUp;
    FramePriority got;
    const char* standing;
  };
  const auto rtprio = [](rlim_t value) {
    rlimit limit{value, value};
    return setrlimit(RLIMIT_RTPRIO, &limit) == 0;
  };
  const char* realTime = "round-robin 1, reset on fork, limits 100000/200000, its threads normal";
  const Case cases[] = {
      {"a privileged user", true, [] { return true; }, FramePriority::RealTime, realTime},
      {"a real-time priority limit, as the audio group has", true,
       [&] { return rtprio(1) && DropNicePrivilege(); }, FramePriority::RealTime, realTime},
      {"an unprivileged user without one", false, [&] { return rtprio(0) && DropNicePrivilege(); },
       FramePriority::Normal, "normal, nice 0, slice short, limits unlimited/unlimited, its threads normal"},
      {"a nice value putting the game in the background", false, [] { return setpriority(PRIO_PROCESS, 0, 5) == 0; },
       FramePriority::Normal, "normal, nice 5, slice default, limits unlimited/unlimited, its threads normal"},
      {"a nice value raising it", true, [] { return setpriority(PRIO_PROCESS, 0, -4) == 0; },
       FramePriority::RealTime, realTime},
      {"a real-time policy the player set", true,
       [] {
         sched_param param{};
         param.sched_priority = 3;
         return sched_setscheduler(0, SCHED_FIFO, &param) == 0;
       },
       FramePriority::RealTime, "fifo 3, limits unlimited/unlimited, its threads not normal"},
      {"tighter limits set from outside", true,
       [] {
         rlimit limit{20'000, 50'000};
         return setrlimit(RLIMIT_RTTIME, &limit) == 0;
       },
       FramePriority::RealTime, "round-robin 1, reset on fork, limits 25000/50000, its threads normal"},
  };
  for (const Case& c : cases) {
    if (c.needsPrivilege && !Privileged()) {
      std::printf("skipped without privileges: %s\n", c.system);
      continue;
    }
    const std::string heard = InChild([&] {
      if (!c.setUp()) return std::string("cannot be set up here");
      const FramePriority got = AskForRealTime({}, false);
      return std::string(FramePriorityName(got)) + "; " + Standing();
    });
    // Raising a hard limit takes CAP_SYS_RESOURCE, which a container may
    // not give even to its root.
    if (heard == "cannot be set up here\n") {
      std::printf("skipped, %s: %s", c.system, heard.c_str());
      continue;
    }
    EXPECT_EQ(heard, std::string(FramePriorityName(c.got)) + "; " + c.standing + "\n") << c.system;
  }
}

TEST(FramePriority, ARunawayFrameGoesBackToTheNormalPolicyAndTheGameRunsOn) {
  if (!Privileged()) GTEST_SKIP() << "needs the real-time policy granted";
  const std::string heard = InChild([] {
    if (AskForRealTime({20'000, 2'000'000}, false) != FramePriority::RealTime) return std::string("not granted");
    // A frame that never waits: the runaway limit puts it back within a
    // few ticks of its 20 ms.
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
      clock_gettime(CLOCK_MONOTONIC, &now);
    } while (RunsRealTime() && now.tv_sec - start.tv_sec < 3);
    // (The kernel moves the first limit on by a second each time it is
    // passed, so the limits are not looked at again.)
    const std::string standing = Standing();
    return "then " + standing.substr(0, standing.find(", limits"));
  });
  EXPECT_EQ(heard,
            "zelk: a frame ran too long without waiting; the game goes on at the normal scheduling\n"
            "then normal, nice 0, slice short\n");
}

TEST(FramePriority, TheEnvironmentTurnsItOff) {
  const struct {
    const char* value;
    bool wanted;
  } cases[] = {{nullptr, true}, {"1", true}, {"0", false}, {"", true}};
  for (const auto& c : cases) {
    if (c.value) {
      setenv("ZELK_REALTIME", c.value, 1);
    } else {
      unsetenv("ZELK_REALTIME");
    }
    EXPECT_EQ(RealTimeWanted(), c.wanted) << (c.value ? c.value : "unset");
  }
  unsetenv("ZELK_REALTIME");
}

}  // namespace
}  // namespace zelk::platform
