// What the game asks of the computer beyond its devices: the folders of
// the run, the free memory, a failed run file, the way out, and the hooks
// the waits and the window call.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "platform/faces/timer.h"
#include "platform/files/paths.h"

namespace zelk::platform {

// Thrown to end the program: fatal errors (after their console line), the
// window's close button, SIGINT/SIGTERM and the --frames limit. Only the
// program's entry catches it.
struct ProgramExit {
  int code;
};

class HostFace {
 public:
  // The run's figure of free memory (or the command line's override).
  virtual uint64_t FreeMemory() const = 0;
  // A file the run writes has failed (`problem` names it and says why): the
  // message goes to standard error and the run ends at the next wait, with
  // exit status 1. Only the first failure is reported.
  virtual void FailRunFile(const std::string& problem) = 0;
  // Asks the machine to end the program at the next wait.
  virtual void RequestExit(int code) = 0;

  // Called in every wait, once the handlers have run: the network is read
  // from here (by the connection, for as long as it lives), whatever screen
  // the game is waiting in.
  using IdleHook = std::function<void()>;
  virtual void SetIdleHook(IdleHook hook) = 0;
  // Called at the start of every retrace, before the scripted input of that
  // frame (an autopilot drives from here).
  using RetraceHook = void (*)(uint64_t frame);
  virtual void SetRetraceHook(RetraceHook hook) = 0;
  // Called when the player has toggled full screen (F11, Alt+Enter), with
  // the window's new state.
  using FullscreenHook = void (*)(bool fullscreen);
  virtual void SetFullscreenHook(FullscreenHook hook) = 0;
  // While on, the machine keeps to the real clock: a game on the network
  // cannot run ahead of the other machine.
  virtual void PaceInRealTime(bool on) = 0;
  // The real clock runs `clocks` longer before the machine's next event: a
  // game on the network that runs ahead of the other slows so, a fraction
  // of a frame at a time. Nothing changes for the game but the wall time.
  virtual void FallBehind(PitTime clocks) = 0;
  // Work whose result the game needs a moment later (a track's plan while
  // the track fades in), begun where it holds up no frame: the window runs
  // it beside the game's thread, a machine without one when the result is
  // asked for. The work touches only what it owns.
  virtual std::future<void> StartAside(std::function<void()> work) = 0;

 protected:
  ~HostFace() = default;
};

// The machine the game runs on, as its host.
HostFace& TheHost();
// The folders of this run: the machine's, or the current folder while no
// machine is set up.
const GamePaths& ThePaths();

}  // namespace zelk::platform
