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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/paths.h"
#include "platform/machine/pad_actions.h"
#include "platform/pc/hardware.h"
#include "platform/run/input_script.h"
#include "platform/run/run_files.h"
#include "platform/sound/speaker_model.h"

namespace zelk::platform {

// The 320x200 mode: 25.175 MHz dot clock, 800 dots by 449 lines a frame.
// Retrace k (k >= 1) begins at k * PIT_CLOCK_HZ * 800 * 449 / 25,175,000
// timer clocks; the fraction reduces to 1796 / 125875.
constexpr uint64_t RETRACE_NUM = PIT_CLOCK_HZ * 1796;
constexpr uint64_t RETRACE_DEN = 125875;
// Vertical sync lasts two scan lines: 1,600 dots, about 76 timer clocks.
constexpr uint64_t RETRACE_LENGTH = 76;

using PitTime = uint64_t;

inline PitTime RetraceStart(uint64_t k) { return k * RETRACE_NUM / RETRACE_DEN; }

// Thrown to end the program: fatal errors (after their console line), the
// window's close button, SIGINT/SIGTERM and the --frames limit. Only the
// program's entry catches it.
struct ProgramExit {
  int code;
};

struct CalendarTime {
  int year = 2000;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

using TimerHandler = void (*)();
using KeyboardHandler = void (*)(uint8_t code);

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

class Machine {
 public:
  explicit Machine(MachineConfig config);
  virtual ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- display -----------------------------------------------------------
  uint8_t* Screen() { return screen_; }
  const uint8_t* Palette() const { return palette_; }
  // Switches to the 256-colour mode: the screen is cleared (a window opens).
  void EnterGraphicsMode();
  // Back to the text console (the window closes).
  void EnterTextMode();
  bool InGraphicsMode() const { return graphics_; }
  // All 256 entries, 6-bit components, entry 0 first.
  void UploadPalette(const uint8_t* palette768);
  bool InRetrace() const;
  // Number of retraces that have ended so far.
  uint64_t RetracesEnded() const { return retracesEnded_; }
  // Number of retraces that have begun so far: the current frame number.
  uint64_t Frame() const { return frame_; }

  // ---- timer channel 0 ---------------------------------------------------
  // Divisor 0 counts as 65,536 (the power-on rate, about 18.2 Hz).
  void ProgramTimer(uint32_t divisor);
  TimerHandler GetTimerHandler() const { return timerHandler_; }
  void SetTimerHandler(TimerHandler handler) { timerHandler_ = handler; }
  // When the next tick is due, and the clocks between two ticks.
  PitTime NextTickAt() const { return nextTick_; }
  uint32_t TimerPeriod() const { return timerPeriod_; }
  // Ticks the system's own clock handler has seen (it runs at power-on).
  uint64_t SystemClockTicks() const { return systemClockTicks_; }

  // ---- keyboard ----------------------------------------------------------
  KeyboardHandler GetKeyboardHandler() const { return keyboardHandler_; }
  void SetKeyboardHandler(KeyboardHandler handler) { keyboardHandler_ = handler; }
  // The system's own keyboard handling: while it is installed, typed text
  // lands in the character queue (Enter as 13, Backspace as 8).
  static void SystemKeyboardHandler(uint8_t code);
  // Takes the next typed character (code page 437), if there is one.
  bool TakeTypedChar(uint8_t& code);

  // ---- speaker (timer channel 2) ----------------------------------------
  void SpeakerDivisor(uint16_t divisor);
  void SpeakerGate(bool on);
  bool SpeakerIsOn() const { return speakerOn_; }
  uint16_t SpeakerCurrentDivisor() const { return speakerDivisor_; }

  // ---- waiting -----------------------------------------------------------
  // The one wait service. `what` names the wait for the watchdog.
  void Idle(const char* what);
  PitTime Now() const { return now_; }

  // ---- console and system -------------------------------------------------
  // The console's text (standard output when echoed).
  void ConsoleWrite(std::string_view utf8);
  // A console line that reports an error of the game's own (standard error
  // when echoed); it is kept in the console capture.
  void ConsoleError(std::string_view utf8);
  // A line for the player's terminal (standard error) that is not part of
  // the game's own screens: "zelk: " and a line end are added. Tests with a
  // console capture find them in WarningCapture.
  void Warn(std::string_view line);
  const std::string& WarningCapture() const { return warningCapture_; }
  // True where the console shows colours (a terminal, or the page's text).
  virtual bool ConsoleIsTerminal() const;
  // Colours for a terminal that shows them: not with TERM unset or dumb,
  // nor when the user asked for none (NO_COLOR).
  virtual bool ConsoleShowsColour() const;
  // Whether the console's text may be UTF-8: the locale's character set
  // (LC_ALL, LC_CTYPE, LANG) says so. A console that is only captured (the
  // tests) is UTF-8 whatever the host.
  virtual bool ConsoleSpeaksUtf8() const;
  const std::string& ConsoleCapture() const { return consoleCapture_; }
  // The config's override, else the machine's own figure.
  uint64_t FreeMemory() const;
  // Hundredths of a second since midnight (seeds the random generator).
  virtual uint32_t TimeOfDay() const;
  // The date and the time of day, local time (names the replays).
  virtual CalendarTime LocalTime() const;

  // Closes the window and audio, leaves the terminal as it was. Safe to call
  // more than once; the program's entry calls it on every way out.
  virtual void Release() {}
  // Ends the run: releases the machine and closes the files the run wrote.
  // False when one of them could not be written whole (its message is out).
  bool FinishRun();
  // A file the run writes has failed (`problem` names it and says why): the
  // message goes to standard error and the run ends at the next wait, with
  // exit status 1. Only the first failure is reported.
  void FailRunFile(const std::string& problem);
  bool RunFileFailed() const { return runFileFailed_; }

  // Called at the start of every retrace, before the scripted input of that
  // frame (an autopilot drives from here with InjectKey).
  using RetraceHook = void (*)(uint64_t frame);
  void SetRetraceHook(RetraceHook hook) { retraceHook_ = hook; }
  // Called in every wait, once the handlers have run: the network is read
  // from here, whatever screen the game is waiting in.
  using IdleHook = void (*)();
  void SetIdleHook(IdleHook hook) { idleHook_ = hook; }
  // While on, the machine keeps to the real clock: a game on the network
  // cannot run ahead of the other machine. The window always does; the
  // headless machine jumps its clock otherwise.
  virtual void PaceInRealTime(bool on) { (void)on; }
  // The real clock runs `clocks` longer before the machine's next event: a
  // game on the network that runs ahead of the other slows so, a fraction
  // of a frame at a time. Nothing changes for the game but the wall time.
  virtual void FallBehind(PitTime clocks) { (void)clocks; }

  // Delivers a set-1 byte now, as if the key had been pressed or released
  // (and records it with --record).
  void InjectKey(uint8_t code) { QueueKey(code); }

  // ---- gamepads ------------------------------------------------------------
  // The game says once what the pads' controls mean (see pad_actions.h).
  void SetPadBindings(const PadBindings& bindings) { padBindings_ = bindings; }
  const PadBindings& GetPadBindings() const { return padBindings_; }
  // False while the system's keyboard handling is in place (a name is typed).
  bool GameReadsKeys() const { return keyboardHandler_ != &Machine::SystemKeyboardHandler; }

  // ---- a caption over the picture -----------------------------------------
  // A layer of SCREEN_BYTES shown over the screen where it is not 0 (the
  // others are palette indexes), or empty for none. It is for the eyes of a
  // player at the window or the page: the screen's bytes stay as they are,
  // so frame dumps, checksums and the race never see it, and neither a
  // headless run nor a scripted one (--input) shows it.
  void SetCaption(std::vector<uint8_t> layer) { caption_ = std::move(layer); }
  bool HasCaption() const { return !caption_.empty(); }

  // ---- the window ----------------------------------------------------------
  // Called when the player has toggled full screen (F11, Alt+Enter), with
  // the window's new state.
  using FullscreenHook = void (*)(bool fullscreen);
  void SetFullscreenHook(FullscreenHook hook) { fullscreenHook_ = hook; }

  // Asks the machine to end the program at the next wait.
  void RequestExit(int code);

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
  PitTime NextDue() const;

  uint8_t screen_[SCREEN_BYTES] = {};
  uint8_t palette_[PALETTE_BYTES] = {};

 private:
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
// The folders of this run: the machine's, or the current folder while no
// machine is set up.
const GamePaths& ThePaths();

// The system's clock handler that ran before the game took over the timer.
void SystemClockTick();

}  // namespace zelk::platform
