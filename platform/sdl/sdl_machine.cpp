// The machine in a window. Time is the system's monotonic clock: every wait
// sleeps to the absolute moment the next tick or retrace is due, then picks
// up the window's events, so the keyboard and timer handlers still run on
// the game's thread in the order their events happened.
#include "platform/sdl/sdl_machine.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/keys/key_fetch.h"
#include "platform/machine/signals.h"
#include "platform/pictures/screenshot.h"
#include "platform/sdl/frame_priority.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_frame_log.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_pacer.h"
#include "platform/sdl/sdl_pads.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/start_environment.h"

namespace zelk::platform {
namespace {

// When a wait finds itself this late (the program was held up: a slow
// start, a stall of the system), the time lost is given up rather than made
// up with a burst of frames.
constexpr PitTime MAX_LAG = PIT_CLOCK_HZ / 30;
// A wait shorter than this (the end of a retrace, 64 microseconds after its
// start) does not sleep: a sleep would end later than that anyway. The game
// runs that little ahead of the clock, and the next wait's absolute
// deadline takes it back.
constexpr PitTime SHORT_WAIT = PIT_CLOCK_HZ / 5000;

// Without a display SDL falls back on drivers that show nothing; the game
// would run unseen. Those are for whoever asks for them by name.
void RefuseInvisibleDisplay() {
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_Quit();
    throw std::runtime_error("no display to show it on (is DISPLAY set?)");
  }
}

class SdlMachine final : public Machine, private InputSink, private PadKeySink {
 public:
  SdlMachine(MachineConfig config, WindowOptions window);
  ~SdlMachine() override { Release(); }
  void Release() override;
  void FallBehind(PitTime clocks) override { pacer_.Drop(clocks); }
  // On a thread of its own, at the normal policy whatever the frame
  // thread's (the real-time policy is not passed on).
  std::future<void> StartAside(std::function<void()> work) override {
    return std::async(std::launch::async, std::move(work));
  }

 protected:
  void WaitUntil(PitTime due) override;
  void OnGraphicsMode(bool on) override;
  void Present() override;
  void OnSpeakerChange() override { audio_.Set(SpeakerIsOn(), SpeakerCurrentDivisor()); }
  void OnSpeakerVoiceChange() override { audio_.SetVoice(Config().speaker); }

 private:
  void Key(uint8_t code) override;
  void DeliverHeldBackKeys();
  void Text(std::string_view utf8) override { QueueText(utf8); }
  void CloseRequested() override;
  void ToggleFullscreen() override { FullscreenChanged(video_.ToggleFullscreen()); }
  void FocusChanged(bool focused) override;
  void WindowResized() override { video_.Resized(); }
  void WindowExposed() override { video_.Invalidate(); }
  void Screenshot() override;
  void PadEvent(const SDL_Event& e) override { pads_.Handle(e); }
  void PadKey(int player, uint8_t code) override { QueuePadKey(player, code); }
  void PadText(int, std::string_view utf8) override { QueueText(utf8); }
  void UpdatePads();
  void OpenSoundAndPads();
  void PauseWhileUnfocused();

  WindowOptions options_;
  Pacer pacer_;
  SdlVideo video_;
  SdlInput input_;
  SdlAudio audio_;
  SdlPads pads_;
  FrameLog log_;
  bool resync_ = false;
  bool devicesOpen_ = false;
  bool released_ = false;
  bool closing_ = false;
  bool hadFocus_ = false;
  bool unfocused_ = false;
  // A tap between two fetches of the window's events is seen for a frame.
  KeyFetch fetch_;
};

SdlMachine::SdlMachine(MachineConfig config, WindowOptions window)
    : Machine(std::move(config)), options_(window), video_(window) {
  // SIGINT and SIGTERM are the program's own (they end it at its next wait).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Draw into the window's own pixels: a GPU texture path buys nothing for
  // 320x200 and, without a GPU, runs a software OpenGL at great cost.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ZELK Racing");
  // The window's class (X11's WM_CLASS, Wayland's app id) is the game's id,
  // as its menu entry's StartupWMClass says, so that docks and Alt-Tab put
  // the window with its launcher. SDL reads it at SDL_Init; a class set
  // from outside is left as it is.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", APP_ID, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", APP_ID, 0);
  // This thread runs the frames. Where the kernel grants it the real-time
  // policy, it has it from here on: on a busy machine each of SDL_Init's
  // round trips to the X server then wakes it at once, not after a turn
  // behind the others. RealtimeKit is asked over D-Bus, so only once SDL
  // has made its connection; the threads and processes started after
  // (the sound's) keep the normal policy.
  const bool realTime = RealTimeWanted();
  FramePriority priority = realTime ? AskForRealTime({}, /*realtimeKit=*/false) : FramePriority::Normal;
  {
    StartEnvironment start;
    // SDL_Init connects to the session bus first. Where there is none to
    // find, D-Bus is given an address it refuses at once (no transport of
    // that name) rather than fork the game to look for dbus-launch; SDL
    // then goes without D-Bus for the run, as it does when that search
    // fails, and never asks again.
    if (!SessionBusFindable(ReadSessionBusLookup())) {
      start.SetIfUnset("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    }
    // The input method's compose table, compiled once and read at every
    // later start.
    if (const auto folder = ComposeCacheFolder(Config().paths.cache); !folder.empty()) {
      start.SetIfUnset("XCOMPOSECACHE", folder.string());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
  }
  RefuseInvisibleDisplay();
  log_.VideoReady();
  if (realTime && priority == FramePriority::Normal) priority = AskForRealTime();
  if (realTime) log_.Scheduled(FramePriorityName(priority));
}

// The sound and the pads, opened once the first frame is out: the window
// waits neither for a sound server's answer nor for the pads' search. The
// speaker's state set meanwhile is what the sound starts with.
void SdlMachine::OpenSoundAndPads() {
  devicesOpen_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !audio_.Open(Config().speaker)) {
    std::fprintf(stderr, "zelk: no sound: %s\n", SDL_GetError());
  }
  if (!pads_.Open(Config().paths.SettingsFile(PAD_MAPPINGS)))
    std::fprintf(stderr, "zelk: no gamepads: %s\n", SDL_GetError());
}

void SdlMachine::Release() {
  if (released_) return;
  released_ = true;
  const AudioStats audio = audio_.Stats();
  audio_.Close();
  pads_.Close();
  video_.Close();
  SDL_Quit();
  log_.ServerWaits(video_.ServerWaits());
  log_.Write(audio);
}

void SdlMachine::WaitUntil(PitTime due) {
  const bool retrace = due == RetraceStart(Frame() + 1);
  // The screen the game has drawn for this retrace goes into the window's
  // next picture now, before the sleep: at the retrace only what changed
  // since (normally nothing) is left to draw before the picture is sent.
  if (retrace && !released_) video_.DrawAhead(ShownScreen(), palette_);
  const PitTime now = pacer_.Now();
  if (now > due + (resync_ ? 0 : MAX_LAG)) {
    pacer_.Drop(now - due);
  } else if (now + SHORT_WAIT < due) {
    pacer_.SleepUntil(due, retrace);
  }
  resync_ = false;
  if (retrace && !released_) {
    // The window's events are fetched once a display frame, just before the
    // retrace: the game looks at the keys after it, and each look at the X
    // server costs. The keys of the frame go before the retrace itself.
    BeginInputForNextRetrace();
    DeliverHeldBackKeys();
    input_.Pump(*this, video_.EventsWaiting() || pads_.Plugged());
    UpdatePads();
    audio_.Idle(Pacer::MonotonicNs());
    if (unfocused_ && options_.pauseOnFocusLoss && video_.IsOpen()) PauseWhileUnfocused();
    EndInputForNextRetrace();
  }
  SetNow(due);
}

void SdlMachine::Key(uint8_t code) {
  fetch_.Key(code, [this](uint8_t c) { QueueKey(c); });
}

// The events that waited, before the new fetch's own.
void SdlMachine::DeliverHeldBackKeys() {
  fetch_.NextFetch([this](uint8_t c) { QueueKey(c); });
}

// The pads' keys of the frame, with the keyboard's. Nothing reaches the game
// from them while the window is in the background, as from the keyboard.
void SdlMachine::UpdatePads() {
  const PadMode mode = PadModeNow(GetPadBindings(), GameReadsKeys(), !unfocused_);
  pads_.Update(mode, GetPadBindings(), Now(), *this);
}

void SdlMachine::Screenshot() {
  const PixelRect view = video_.View();
  const std::string dir = ScreenshotFolder(Config().paths.userData.string());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto files =
      WriteScreenshot(dir, ScreenshotStamp(), ShownScreen(), palette_, view.w, view.h, video_.SquarePixels());
  if (files) {
    std::fprintf(stderr, "%s, in %s\n", ScreenshotMessage(*files).c_str(), dir.c_str());
  } else {
    std::fprintf(stderr, "zelk: cannot write the screenshot into %s%s%s\n", dir.c_str(), ec ? ": " : "",
                 ec ? ec.message().c_str() : "");
  }
}

void SdlMachine::OnGraphicsMode(bool on) {
  if (released_) return;
  if (!on) {
    input_.ReleaseAll(*this);
    // The window closes: what waited goes now, the keys up as they are.
    fetch_.Flush([this](uint8_t c) { QueueKey(c); });
    video_.Close();
    return;
  }
  try {
    video_.Open(Config().paths.DataFile(WINDOW_ICON));
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "zelk: %s\n", e.what());
    throw ProgramExit{1};
  }
  hadFocus_ = false;
  unfocused_ = false;
  log_.WindowOpened();
  // Black from the start (the window's own background where it has one,
  // else the window's pixels, made now rather than at the first retrace);
  // the time the window took to open is not made up.
  if (video_.Present(ShownScreen(), palette_)) log_.Drawn();
  resync_ = true;
}

void SdlMachine::Present() {
  if (!video_.IsOpen()) return;
  // The interval the frame log keeps is between the pictures handed over
  // (sent, where the window shares its pixels with the X server; the
  // server's reply waited for, where SDL's window surface waits for it).
  const int64_t began = log_.On() ? Pacer::MonotonicNs() : 0;
  if (video_.Present(ShownScreen(), palette_)) log_.Drawn();
  log_.Presented(began);
  if (!devicesOpen_) OpenSoundAndPads();
}

void SdlMachine::CloseRequested() {
  closing_ = true;
  RequestExit(0);
}

void SdlMachine::FocusChanged(bool focused) {
  if (focused) hadFocus_ = true;
  // Only a window that had the focus pauses when it goes: some desktops
  // (or none at all) never give a new window the focus.
  unfocused_ = !focused && hadFocus_;
}

// The game stands still while the window is in the background: its clock,
// the race clock and the sound stop, and they go on afterwards without a jump.
void SdlMachine::PauseWhileUnfocused() {
  const PitTime stoppedAt = pacer_.Now();
  const int64_t startNs = Pacer::MonotonicNs();
  audio_.Hold(true);
  video_.ShowPaused(true);
  while (unfocused_ && !closing_ && PendingSignal() == 0) {
    SDL_WaitEventTimeout(nullptr, 100);
    input_.Pump(*this);
    video_.Present(ShownScreen(), palette_);  // redraws the window if it was uncovered
  }
  video_.ShowPaused(false);
  audio_.Hold(false);
  const PitTime now = pacer_.Now();
  if (now > stoppedAt) pacer_.Drop(now - stoppedAt);
  log_.Paused(Pacer::MonotonicNs() - startNs);
}

}  // namespace

std::unique_ptr<Machine> CreateSdlMachine(MachineConfig config, WindowOptions window) {
  return std::make_unique<SdlMachine>(std::move(config), window);
}

}  // namespace zelk::platform
