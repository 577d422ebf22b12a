// The machine the game runs on: screen memory, palette, display retrace, the
// interval timer, the keyboard, the speaker, the typed-character queue, the
// text console and a few system queries.
//
// The game code never sees SDL or a wall clock. It talks to this class only,
// and it waits in plain loops that call Idle() (or WaitRetrace of the screen
// layer, which is built on Idle as well). Idle is where time moves: the
// backend pumps its events, advances the clock, runs the timer and keyboard
// handlers in the order their events happened, presents the screen when a
// display frame is due and sleeps a little. Everything the handlers touch is
// therefore only ever touched on the main thread.
//
// Time is an integer count of timer input clocks (1,193,181 per second). One
// clock drives the retrace (70.086 Hz) and the timer channel 0 ticks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/faces/console.h"
#include "platform/faces/host.h"
#include "platform/faces/keys.h"
#include "platform/faces/pad_actions.h"
#include "platform/faces/screen.h"
#include "platform/faces/speaker.h"
#include "platform/faces/timer.h"
#include "platform/files/paths.h"
#include "platform/pc/hardware.h"
#include "platform/run/input_script.h"
#include "platform/run/run_files.h"
#include "platform/sound/speaker_model.h"

namespace zelk::platform {

struct MachineConfig {
  // Free memory reported to the game; 0 means the machine's own figure
  // (the host's real one in the window, a fixed one headless).
  uint64_t freeMemoryOverride = 0;
  // End the run with exit status 0 when this retrace begins (0: never).
  uint64_t frameLimit = 0;
  // Frames whose screen is written to dumpDir as frame-NNNNNN.png/.bin.
  std::vector<uint64_t> dumpFrames;
  std::string dumpDir = ".";
  // Scripted input, delivered at retrace starts.
  InputScript input;
  // Where every key event of the run is written, if not empty.
  std::string recordFile;
  // Seeds the random generator in place of the time of day.
  std::optional<uint32_t> seed;
  // Console output is also kept in consoleCapture (tests read it).
  bool captureConsole = false;
  bool echoConsole = true;
  // Where the game reads and writes its files (the current folder unless
  // the program's entry worked out others).
  GamePaths paths;
  // How the speaker sounds: through the speaker model or raw, how loud.
  SpeakerVoice speaker;
};

// The machine behind the game's faces (platform/faces/): the game sees it
// as its screen, timer, keys, speaker, console and host, and only the
// program's entry, the machines and the tests see it whole.
class Machine : public ScreenFace,
                public TimerFace,
                public KeysFace,
                public SpeakerFace,
                public ConsoleFace,
                public HostFace {
 public:
  explicit Machine(MachineConfig config);
  virtual ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- display -----------------------------------------------------------
  uint8_t* Screen() override { return screen_; }
  const uint8_t* Palette() const override { return palette_; }
  void EnterGraphicsMode() override;
  void EnterTextMode() override;
  bool InGraphicsMode() const override { return graphics_; }
  void UploadPalette(const uint8_t* palette768) override;
  bool InRetrace() const override;
  uint64_t RetracesEnded() const override { return retracesEnded_; }
  uint64_t Frame() const override { return frame_; }

  // ---- timer channel 0 ---------------------------------------------------
  void ProgramTimer(uint32_t divisor) override;
  TimerHandler GetTimerHandler() const override { return timerHandler_; }
  void SetTimerHandler(TimerHandler handler) override { timerHandler_ = handler; }
  PitTime NextTickAt() const override { return nextTick_; }
  uint32_t TimerPeriod() const override { return timerPeriod_; }
  uint64_t SystemClockTicks() const override { return systemClockTicks_; }

  // ---- keyboard ----------------------------------------------------------
  KeyboardHandler GetKeyboardHandler() const override { return keyboardHandler_; }
  void SetKeyboardHandler(KeyboardHandler handler) override { keyboardHandler_ = handler; }
  // The system's own keyboard handling: while it is installed, typed text
  // lands in the character queue (Enter as 13, Backspace as 8).
  static void SystemKeyboardHandler(uint8_t code);
  // Takes the next typed character (code page 437), if there is one.
  bool TakeTypedChar(uint8_t& code) override;

  // ---- speaker (timer channel 2) ----------------------------------------
  void SpeakerDivisor(uint16_t divisor) override;
  void SpeakerGate(bool on) override;
  bool SpeakerIsOn() const override { return speakerOn_; }
  uint16_t SpeakerCurrentDivisor() const override { return speakerDivisor_; }
  void SetSpeakerVolume(int volume) override;
  int SpeakerVolume() const override { return config_.speaker.volume; }

  // ---- waiting -----------------------------------------------------------
  // The one wait service. `what` names the wait for the watchdog.
  void Idle(const char* what) override;
  void IdleForRetrace(const char* what) override;
  PitTime Now() const override { return now_; }

  // ---- console and system -------------------------------------------------
  void ConsoleWrite(std::string_view utf8) override;
  void ConsoleError(std::string_view utf8) override;
  // A line for the player's terminal (standard error) that is not part of
  // the game's own screens: "zelk: " and a line end are added. Tests with a
  // console capture find them in WarningCapture.
  void Warn(std::string_view line) override;
  const std::string& WarningCapture() const { return warningCapture_; }
  bool ConsoleIsTerminal() const override;
  bool ConsoleShowsColour() const override;
  bool ConsoleSpeaksUtf8() const override;
  const std::string& ConsoleCapture() const { return consoleCapture_; }
  // The config's override, else the machine's own figure.
  uint64_t FreeMemory() const override;
  uint32_t TimeOfDay() const override;
  CalendarTime LocalTime() const override;

  // Closes the window and audio, leaves the terminal as it was. Safe to call
  // more than once; the program's entry calls it on every way out.
  virtual void Release() {}
  // Ends the run: releases the machine and closes the files the run wrote.
  // False when one of them could not be written whole (its message is out).
  bool FinishRun();
  void FailRunFile(const std::string& problem) override;
  bool RunFileFailed() const { return runFileFailed_; }

  // Called at the start of every retrace, before the scripted input of that
  // frame (an autopilot drives from here with InjectKey).
  void SetRetraceHook(RetraceHook hook) override { retraceHook_ = hook; }
  void SetIdleHook(IdleHook hook) override { idleHook_ = std::move(hook); }
  // While on, the machine keeps to the real clock: a game on the network
  // cannot run ahead of the other machine. The window always does; the
  // headless machine jumps its clock otherwise.
  void PaceInRealTime(bool on) override { (void)on; }
  // The real clock runs `clocks` longer before the machine's next event: a
  // game on the network that runs ahead of the other slows so, a fraction
  // of a frame at a time. Nothing changes for the game but the wall time.
  void FallBehind(PitTime clocks) override { (void)clocks; }
  // Here, the work runs when its result is asked for: a headless run stays
  // one thread, and the page has no other.
  std::future<void> StartAside(std::function<void()> work) override {
    return std::async(std::launch::deferred, std::move(work));
  }

  // Delivers a set-1 byte now, as if the key had been pressed or released
  // (and records it with --record).
  void InjectKey(uint8_t code) { QueueKey(code); }

  // ---- gamepads ------------------------------------------------------------
  void SetPadBindings(const PadBindings& bindings) override { padBindings_ = bindings; }
  const PadBindings& GetPadBindings() const { return padBindings_; }
  void SetRacing(bool racing) override { racing_ = racing; }
  bool Racing() const override { return racing_; }
  bool GameReadsKeys() const override { return keyboardHandler_ != &Machine::SystemKeyboardHandler; }

  // ---- a caption over the picture -----------------------------------------
  void SetCaption(std::vector<uint8_t> layer) override { caption_ = std::move(layer); }
  bool HasCaption() const { return !caption_.empty(); }

  // ---- the window ----------------------------------------------------------
  void SetFullscreenHook(FullscreenHook hook) override { fullscreenHook_ = hook; }

  void RequestExit(int code) override;

  const MachineConfig& Config() const { return config_; }
  // The wait the program is in (or was in last); read by the watchdog.
  const char* LastWait() const { return lastWait_.load(std::memory_order_relaxed); }
  uint64_t IdleCount() const { return idleCount_.load(std::memory_order_relaxed); }

 protected:
  // Backend hooks.
  // Let real or virtual time run up to `due` at most (headless: exactly to
  // it), collecting input events with QueueKey/QueueText on the way.
  virtual void WaitUntil(PitTime due) = 0;
  virtual void OnGraphicsMode(bool on) { (void)on; }
  // A retrace began: show the screen.
  virtual void Present() {}
  virtual void OnSpeakerChange() {}
  // The speaker's voice (Config().speaker) has changed.
  virtual void OnSpeakerVoiceChange() {}
  // Where console text goes (unless the config keeps it quiet): stdout.
  virtual void WriteConsole(std::string_view utf8);
  // Where the console's error lines go: stderr.
  virtual void WriteConsoleError(std::string_view utf8);
  // The free memory this machine reports of itself: the host's available
  // memory.
  virtual uint64_t OwnFreeMemory() const;
  void FullscreenChanged(bool fullscreen) {
    if (fullscreenHook_) fullscreenHook_(fullscreen);
  }

  void QueueKey(uint8_t code);  // a set-1 byte, delivered at the current time
  // The same from the gamepad of player 1 or 2. A key that the keyboard and
  // the pads hold between them stays down until the last of them lets go.
  void QueuePadKey(int player, uint8_t code);
  void QueueText(std::string_view utf8);
  // Input a backend collects while it waits for the next retrace reaches
  // the game as that retrace begins, at the wait that returns then: the
  // record files it under that retrace's frame, where its replay delivers
  // it. The window's pump runs between a pair of these calls.
  void BeginInputForNextRetrace() { inputForNextRetrace_ = true; }
  void EndInputForNextRetrace() { inputForNextRetrace_ = false; }
  void SetNow(PitTime t) { now_ = t; }
  // The screen as the player sees it: its bytes, with the caption over them.
  const uint8_t* ShownScreen();
  PitTime NextDue(bool retraceOnly) const;

  uint8_t screen_[SCREEN_BYTES] = {};
  uint8_t palette_[PALETTE_BYTES] = {};

 private:
  void IdleUntil(const char* what, bool retraceOnly);
  void ProcessUntil(PitTime t);
  // A line of the record file, if there is one.
  void Record(const std::string& line);
  void BeginRetrace();
  void DeliverKey(uint8_t code);
  void DeliverScriptEvent(const InputEvent& e);
  void CheckExit();
  // The frame a record files an event under that arrives now.
  uint64_t RecordFrame() const;

  MachineConfig config_;
  PitTime now_ = 0;
  bool graphics_ = false;
  uint64_t frame_ = 0;
  uint64_t retracesEnded_ = 0;

  uint32_t timerPeriod_ = 65536;
  PitTime nextTick_ = 65536;
  TimerHandler timerHandler_;
  uint64_t systemClockTicks_ = 0;

  KeyboardHandler keyboardHandler_;
  std::deque<uint8_t> typed_;

  uint16_t speakerDivisor_ = 0;
  bool speakerOn_ = false;

  std::vector<uint8_t> caption_;
  std::vector<uint8_t> captioned_;  // the screen with the caption, when there is one
  RetraceHook retraceHook_ = nullptr;
  FullscreenHook fullscreenHook_ = nullptr;
  IdleHook idleHook_ = nullptr;
  PadBindings padBindings_;
  bool racing_ = false;
  // Who holds each key: bit 0 the keyboard, bit p the pad of player p.
  uint8_t keyHolders_[128] = {};
  size_t nextScriptEvent_ = 0;
  bool inputForNextRetrace_ = false;
  size_t nextDump_ = 0;
  OutputFile record_;
  bool recordPending_ = false;  // written since the last flush
  bool runFileFailed_ = false;
  std::string consoleCapture_;
  std::string warningCapture_;
  int exitRequested_ = -1;
  std::atomic<const char*> lastWait_{"start"};
  std::atomic<uint64_t> idleCount_{0};
  friend void SystemClockTick();
};

// The machine the game is running on.
Machine& TheMachine();
void SetMachine(Machine* machine);

// The system's clock handler that ran before the game took over the timer.
void SystemClockTick();

}  // namespace zelk::platform
