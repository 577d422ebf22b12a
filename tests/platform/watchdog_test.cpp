// The headless machine's watchdog ends a program that runs on without ever
// waiting, by the processor time it spends: a program that is only held up
// (a machine busy with other work, a long system call) goes on.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "platform/headless/headless_machine.h"

namespace zelk::testing {
namespace {

TEST(WatchdogTest, EndsALoopThatNeverWaitsButNotAProgramHeldUp) {
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(told[0]);
    platform::MachineConfig config;
    config.captureConsole = true;
    platform::HeadlessConfig headless;
    headless.watchdogSeconds = 0.3;
    platform::HeadlessMachine machine(config, headless);
    // Three times the limit without waiting and without the processor.
    usleep(900 * 1000);
    (void)!write(told[1], "h", 1);
    // Then a loop that never waits.
    std::atomic<uint64_t> spins{0};
    for (;;) spins.fetch_add(1, std::memory_order_relaxed);
  }
  close(told[1]);
  char c = 0;
  EXPECT_EQ(read(told[0], &c, 1), 1) << "ended while it was only held up";
  close(told[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace zelk::testing
