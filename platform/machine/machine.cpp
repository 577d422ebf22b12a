/*
 * Keeps the emulated PC's time and passes its events on. A waiting program calls Idle or
 * IdleForRetrace, which let WaitUntil reach the next thing due; ProcessUntil then carries out the
 * timer ticks and retrace edges that have passed, in order of time. The start of a retrace writes
 * dumps, presents the picture and delivers scripted input, which goes through the same Queue
 * methods as other keys and text, and so into the record. An exit is only requested along the way;
 * CheckExit throws it at the beginning or end of a wait.
 */
#include "platform/machine/machine.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "platform/console/cp437.h"
#include "platform/machine/free_memory.h"
#include "platform/machine/signals.h"
#include "platform/pictures/frame_dump.h"

namespace zelk::platform {
namespace {

Machine* g_machine = nullptr;
// The keyboard's bit in Machine::keyHolders_.
constexpr uint8_t KEYBOARD_HOLDS = 1;

}  // namespace

// These accessors use the pointer unchecked, so SetMachine must come first. ThePaths alone does
// without a machine.
Machine& TheMachine() { return *g_machine; }
ScreenFace& TheScreen() { return *g_machine; }
TimerFace& TheTimer() { return *g_machine; }
KeysFace& TheKeys() { return *g_machine; }
SpeakerFace& TheSpeaker() { return *g_machine; }
ConsoleFace& TheConsole() { return *g_machine; }
HostFace& TheHost() { return *g_machine; }
void SetMachine(Machine* machine) { g_machine = machine; }

const GamePaths& ThePaths() {
  static const GamePaths currentFolder = GamePaths::CurrentFolder();
  return g_machine ? g_machine->Config().paths : currentFolder;
}

void SystemClockTick() { ++TheMachine().systemClockTicks_; }

// The handler a machine starts with; QueueText compares its address to tell whether typed text is
// wanted. Releases carry 0x80 and match neither code.
void Machine::SystemKeyboardHandler(uint8_t code) {
  // Only the keys that have a character of their own without text input:
  // a key without a character gives nothing at all.
  if (code == 28) TheMachine().typed_.push_back(13);
  if (code == 14) TheMachine().typed_.push_back(8);
}

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      timerHandler_(&SystemClockTick),
      keyboardHandler_(&Machine::SystemKeyboardHandler) {
  // BeginRetrace walks this list with an index that only moves forward, so it must be in order.
  std::sort(config_.dumpFrames.begin(), config_.dumpFrames.end());
  if (!config_.recordFile.empty()) {
    record_.Open(config_.recordFile, "the record file");
    Record("# key events recorded by zelk --record\n");
  }
}

Machine::~Machine() = default;

void Machine::Record(const std::string& line) {
  if (!record_.IsOpen()) return;
  if (!record_.Write(line)) FailRunFile(record_.Problem());
  recordPending_ = true;
}

// Release goes before the close, so that a line recorded while it runs still finds the file open.
// The result is false if a dump or the record failed at any time in the run.
bool Machine::FinishRun() {
  Release();
  if (!record_.Close()) FailRunFile(record_.Problem());
  return !runFileFailed_;
}

// Only the first problem is reported. An exit requested earlier keeps its own code, but FinishRun
// still returns false.
void Machine::FailRunFile(const std::string& problem) {
  if (!runFileFailed_) {
    runFileFailed_ = true;
    Warn(problem);
  }
  RequestExit(1);
}

void Machine::EnterGraphicsMode() {
  std::fill(std::begin(screen_), std::end(screen_), 0);
  graphics_ = true;
  OnGraphicsMode(true);
}

void Machine::EnterTextMode() {
  graphics_ = false;
  OnGraphicsMode(false);
}

void Machine::UploadPalette(const uint8_t* palette768) {
  // The VGA palette has six bits per colour, so 255 becomes 63 and 64 becomes 0.
  for (int i = 0; i < PALETTE_BYTES; ++i) palette_[i] = palette768[i] & 63;
}

// frame_ counts the retraces begun, retracesEnded_ those ended: within the fifth they are 5 and 4.
bool Machine::InRetrace() const { return frame_ > retracesEnded_; }

void Machine::ProgramTimer(uint32_t divisor) {
  // The PC's timer chip takes a divisor of 0 as 65536. The new period counts from now, and the
  // tick that was pending is dropped.
  timerPeriod_ = divisor == 0 ? 65536 : divisor;
  nextTick_ = now_ + timerPeriod_;
}

bool Machine::TakeTypedChar(uint8_t& code) {
  if (typed_.empty()) return false;
  code = typed_.front();
  typed_.pop_front();
  return true;
}

void Machine::SpeakerDivisor(uint16_t divisor) {
  speakerDivisor_ = divisor;
  OnSpeakerChange();
}

void Machine::SpeakerGate(bool on) {
  speakerOn_ = on;
  OnSpeakerChange();
}

void Machine::SetSpeakerVolume(int volume) {
  volume = std::clamp(volume, SpeakerVoice::MIN_VOLUME, SpeakerVoice::MAX_VOLUME);
  if (volume == config_.speaker.volume) return;
  config_.speaker.volume = volume;
  OnSpeakerVoiceChange();
}

// A wait for the retrace skips the ticks as wake-ups, and ProcessUntil catches up on them
// afterwards. With an idle hook set they stay in, so that the hook also gets its turn at each
// tick.
PitTime Machine::NextDue(bool retraceOnly) const {
  PitTime due = RetraceStart(frame_ + 1);
  if (!retraceOnly || idleHook_) due = std::min(due, nextTick_);
  if (InRetrace()) due = std::min(due, RetraceStart(frame_) + RETRACE_LENGTH);
  return due;
}

void Machine::Idle(const char* what) { IdleUntil(what, false); }

void Machine::IdleForRetrace(const char* what) { IdleUntil(what, true); }

void Machine::IdleUntil(const char* what, bool retraceOnly) {
  lastWait_.store(what, std::memory_order_relaxed);
  idleCount_.fetch_add(1, std::memory_order_relaxed);
  // An exit already pending must not sleep first; the check at the end catches one requested by a
  // handler or hook during this wait.
  CheckExit();
  WaitUntil(NextDue(retraceOnly));
  ProcessUntil(now_);
  if (idleHook_) idleHook_();
  CheckExit();
}

void Machine::ProcessUntil(PitTime t) {
  for (;;) {
    const PitTime retraceStart = RetraceStart(frame_ + 1);
    const PitTime retraceEnd =
        InRetrace() ? RetraceStart(frame_) + RETRACE_LENGTH : std::numeric_limits<PitTime>::max();
    const PitTime tick = nextTick_;
    const PitTime first = std::min({retraceStart, retraceEnd, tick});
    if (first > t) break;
    // At equal times the tick goes first, then a retrace's end, then a retrace's start.
    if (tick == first) {
      // Moved on before the handler runs, so that a handler calling ProgramTimer has the last word
      // on the next tick. With a period of 100 and a tick due at 100, reaching 250 runs the ticks
      // of 100 and 200 and leaves 300.
      nextTick_ += timerPeriod_;
      // The handler sees the moment of its own tick, however much later
      // the wait that runs it ends.
      now_ = tick;
      timerHandler_();
      now_ = t;
    } else if (retraceEnd == first) {
      ++retracesEnded_;
    } else {
      BeginRetrace();
    }
  }
}

void Machine::BeginRetrace() {
  ++frame_;
  while (nextDump_ < config_.dumpFrames.size() && config_.dumpFrames[nextDump_] < frame_) ++nextDump_;
  // A frame listed twice is dumped once: the second entry is behind frame_ at the next retrace and
  // is skipped.
  if (nextDump_ < config_.dumpFrames.size() && config_.dumpFrames[nextDump_] == frame_) {
    std::string problem;
    if (!WriteFrameDump(config_.dumpDir, frame_, screen_, palette_, &problem)) FailRunFile(problem);
    ++nextDump_;
  }
  // What was recorded reaches the disk a frame at a time, so that a full
  // disk ends the run at once rather than at its end.
  if (recordPending_) {
    recordPending_ = false;
    if (!record_.Flush()) FailRunFile(record_.Problem());
  }
  Present();
  if (retraceHook_) retraceHook_(frame_);
  const auto& events = config_.input.events;
  // Events are taken in list order, so one for frame 0 arrives at the first retrace, and one out
  // of order waits for those before it.
  while (nextScriptEvent_ < events.size() && events[nextScriptEvent_].frame <= frame_) {
    DeliverScriptEvent(events[nextScriptEvent_++]);
  }
  if (config_.frameLimit != 0 && frame_ >= config_.frameLimit) RequestExit(0);
}

void Machine::DeliverScriptEvent(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::Down:
      QueueKey(e.key);
      break;
    case InputKind::Up:
      QueueKey(static_cast<uint8_t>(e.key | 0x80));
      break;
    case InputKind::Text:
      QueueText(e.text);
      break;
    case InputKind::Close:
      Record(std::to_string(frame_) + " close\n");
      RequestExit(0);
      break;
  }
}

void Machine::QueueKey(uint8_t code) {
  // One bit for each holder: 1 the keyboard, 2 and 4 the pads. If the keyboard and pad 1 hold a
  // key (3), the keyboard's release leaves 2 and is not delivered; the pad's leaves 0 and is.
  // Presses go through each time, so repeats reach the handler.
  uint8_t& holders = keyHolders_[code & 0x7F];
  if (code & 0x80) {
    holders = static_cast<uint8_t>(holders & ~KEYBOARD_HOLDS);
    if (holders != 0) return;  // a pad still holds it
  } else {
    holders |= KEYBOARD_HOLDS;
  }
  DeliverKey(code);
}

void Machine::QueuePadKey(int player, uint8_t code) {
  if (player < 1 || player > 2) return;
  const auto pad = static_cast<uint8_t>(1u << player);
  uint8_t& holders = keyHolders_[code & 0x7F];
  if (code & 0x80) {
    // A release from a pad that does not hold the key is dropped, unlike the keyboard's.
    if ((holders & pad) == 0) return;
    holders = static_cast<uint8_t>(holders & ~pad);
    if (holders != 0) return;  // the keyboard or the other pad still holds it
  } else {
    holders |= pad;
  }
  DeliverKey(code);
}

uint64_t Machine::RecordFrame() const {
  // Retraces count from 1, so input before the first is recorded as frame 1, the earliest at which
  // a script can deliver it.
  return inputForNextRetrace_ ? frame_ + 1 : std::max<uint64_t>(frame_, 1);
}

void Machine::DeliverKey(uint8_t code) {
  if (record_.IsOpen()) {
    InputEvent e;
    e.frame = RecordFrame();
    e.kind = (code & 0x80) ? InputKind::Up : InputKind::Down;
    e.key = code & 0x7F;
    Record(FormatInputEvent(e) + "\n");
  }
  keyboardHandler_(code);
}

void Machine::QueueText(std::string_view utf8) {
  // Recorded even when the handler in place makes the queue refuse it.
  if (!utf8.empty()) Record(std::to_string(RecordFrame()) + " text " + std::string(utf8) + "\n");
  // Typed characters reach the queue only while the system's keyboard
  // handling is in place, as they would on the real machine.
  if (keyboardHandler_ != &Machine::SystemKeyboardHandler) return;
  for (uint8_t c : Cp437FromUtf8(utf8)) typed_.push_back(c);
}

const uint8_t* Machine::ShownScreen() {
  // A caption of the wrong size counts as none, and scripted runs show none. Colour 0 in a caption
  // is transparent. The buffer returned with a caption is overwritten by the next call.
  if (caption_.size() != SCREEN_BYTES || !config_.input.events.empty()) return screen_;
  captioned_.assign(screen_, screen_ + SCREEN_BYTES);
  for (size_t i = 0; i < SCREEN_BYTES; ++i) {
    if (caption_[i] != 0) captioned_[i] = caption_[i];
  }
  return captioned_.data();
}

void Machine::RequestExit(int code) {
  // The first request wins; a negative value means none yet.
  if (exitRequested_ < 0) exitRequested_ = code;
}

void Machine::CheckExit() {
  // A signal goes before a requested exit and uses the shell's convention: SIGINT, 2, gives 130.
  if (int sig = PendingSignal(); sig != 0) throw ProgramExit{128 + sig};
  if (exitRequested_ >= 0) throw ProgramExit{exitRequested_};
}

void Machine::ConsoleWrite(std::string_view utf8) {
  if (config_.captureConsole) consoleCapture_.append(utf8);
  if (config_.echoConsole) WriteConsole(utf8);
}

void Machine::WriteConsole(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void Machine::Warn(std::string_view line) {
  const std::string text = "zelk: " + std::string(line) + "\n";
  if (config_.captureConsole) warningCapture_ += text;
  if (config_.echoConsole) std::fputs(text.c_str(), stderr);
}

void Machine::ConsoleError(std::string_view utf8) {
  if (config_.captureConsole) consoleCapture_.append(utf8);
  if (config_.echoConsole) WriteConsoleError(utf8);
}

void Machine::WriteConsoleError(std::string_view utf8) {
  // Flushed first, so that earlier output appears before the error on a shared terminal.
  std::fflush(stdout);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

bool Machine::ConsoleIsTerminal() const { return config_.echoConsole && isatty(STDOUT_FILENO) == 1; }

bool Machine::ConsoleShowsColour() const {
  if (!ConsoleIsTerminal()) return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0' || std::string_view(term) == "dumb") return false;
  const char* noColour = std::getenv("NO_COLOR");
  return noColour == nullptr || noColour[0] == '\0';
}

bool Machine::ConsoleSpeaksUtf8() const {
  // Without echo the answer does not depend on the host's environment.
  if (!config_.echoConsole) return true;
  // The first of these that is set names the locale of the characters.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, but LC_ALL=C decides at once, even if LANG names UTF-8.
    if (value == nullptr || value[0] == '\0') continue;
    std::string locale(value);
    for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
  }
  return false;
}

uint64_t Machine::FreeMemory() const {
  return config_.freeMemoryOverride != 0 ? config_.freeMemoryOverride : OwnFreeMemory();
}

uint64_t Machine::OwnFreeMemory() const { return MeasureFreeMemory(); }

uint32_t Machine::TimeOfDay() const {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() / 10 % 100;
  // Hundredths of a second since local midnight: half a second past one o'clock gives 360050.
  return static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 + hundredths);
}

CalendarTime Machine::LocalTime() const {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The C library counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace zelk::platform
