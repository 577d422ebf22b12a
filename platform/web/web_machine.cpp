// Time is the page's monotonic clock, performance.now(). A wait that finds
// the clock short of the moment it waits for gives the browser its turn
// until the next display refresh, which shows the newest frame, and goes on
// from there: every tick and retrace whose moment has come runs at once, in
// order, so the game keeps its 70.086 frames a second on a display of any
// rate, and a slow moment of the browser costs no time in the game.
#include "platform/web/web_machine.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/console_html.h"
#include "platform/keys/key_fetch.h"
#include "platform/keys/pad_keys.h"
#include "platform/pictures/screen_changes.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_input.h"
#include "platform/web/web_pads.h"
#include "platform/web/web_page.h"
#include "platform/web/web_touch.h"

namespace zelk::platform {
namespace {

// When a wait finds itself this late (the browser was busy elsewhere, the
// tab was in the background) the time lost is given up rather than made up
// with a burst of frames.
constexpr PitTime MAX_LAG = PIT_CLOCK_HZ / 10;
// A wait shorter than this does not give the browser its turn: that would
// last a whole display refresh.
constexpr PitTime SHORT_WAIT = PIT_CLOCK_HZ / 1000;
// While the page is hidden the browser draws no frames; the paused game
// looks at it this often.
constexpr int HIDDEN_POLL_MS = 100;

void Announce(const std::string& line) {
  std::fprintf(stderr, "zelk: %s\n", line.c_str());
  page::SetStatus(line);
}

// The page's clock as timer input clocks, with the time given up taken out.
class PageClock {
 public:
  PitTime Now() const {
    const double ms = page::NowMs() - startMs_;
    return ms <= 0 ? 0 : static_cast<PitTime>(ms * (PIT_CLOCK_HZ / 1000.0)) - dropped_;
  }
  void Drop(PitTime t) { dropped_ += t; }

 private:
  double startMs_ = page::NowMs();
  PitTime dropped_ = 0;
};

class WebMachine final : public Machine, private WebInputSink, private PadKeySink, private WebTouchSink {
 public:
  WebMachine(MachineConfig config, WindowOptions window);
  ~WebMachine() override { Release(); }
  void Release() override;
  bool ConsoleIsTerminal() const override { return true; }
  // The page's console shows colours and every character.
  bool ConsoleShowsColour() const override { return true; }
  bool ConsoleSpeaksUtf8() const override { return true; }

 protected:
  void WaitUntil(PitTime due) override;
  void OnGraphicsMode(bool on) override;
  void Present() override;
  void OnSpeakerChange() override { audio_.Set(SpeakerIsOn(), SpeakerCurrentDivisor(), Now()); }
  void OnSpeakerVoiceChange() override { audio_.SetVoice(Config().speaker); }
  void WriteConsole(std::string_view utf8) override;
  // The error lines show on the page's console as well.
  void WriteConsoleError(std::string_view utf8) override { WriteConsole(utf8); }

 private:
  void Key(uint8_t code) override {
    fetch_.Key(code, [this](uint8_t c) { QueueKey(c); });
  }
  void Text(std::string_view utf8) override { QueueText(utf8); }
  void FocusChanged(bool focused) override;
  void Screenshot() override { page::SaveCanvasPicture(); }
  void PadKey(int player, uint8_t code) override { QueuePadKey(player, code); }
  void TouchKey(uint8_t code) override { Key(code); }
  void TouchText(std::string_view utf8) override { QueueText(utf8); }
  void PadText(int, std::string_view utf8) override { QueueText(utf8); }
  static void FocusNow(void* self, bool focused);
  void GiveBrowserItsTurn();
  void PauseWhileUnfocused();
  bool Pauses() const { return options_.pauseOnFocusLoss && graphics_; }

  WindowOptions options_;
  PageClock clock_;
  WebInput input_;
  WebPads pads_{&Announce};
  WebTouch touch_;
  WebAudio audio_;
  // The screen as the last retrace left it, for the page to draw at its
  // next display refresh, with the parts of it and the palette that
  // changed since the page last drew it.
  ScreenChanges screen_;
  PixelRect rects_[ScreenChanges::MAX_RECTS] = {};
  uint8_t shownPalette_[PALETTE_BYTES] = {};
  bool paletteDirty_ = true;
  uint64_t drawnFrame_ = 0;
  void TakeScreen(bool all);
  void PutFrame();
  ConsoleHtml console_;
  // A tap between two of the page's frames is seen for a frame.
  KeyFetch fetch_;
  bool graphics_ = false;
  bool resync_ = false;
  bool released_ = false;
  bool hadFocus_ = false;
  bool unfocused_ = false;
};

WebMachine::WebMachine(MachineConfig config, WindowOptions window)
    : Machine(std::move(config)), options_(window) {
  std::string css;
  for (int c = 0; c < 16; ++c) {
    const std::string n = std::to_string(c);
    css +=
        ".f" + n + "{color:" + ConsoleColourHex(c) + "}.b" + n + "{background:" + ConsoleColourHex(c) + "}";
  }
  page::SetConsoleColours(css);
  input_.Open(&WebMachine::FocusNow, this);
  if (!audio_.Open()) std::fprintf(stderr, "zelk: no sound: this browser has no Web Audio\n");
  audio_.SetVoice(Config().speaker);
  hadFocus_ = page::HasFocus();
}

void WebMachine::Release() {
  if (released_) return;
  released_ = true;
  audio_.Close();
  input_.Close();
  page::ProgramEnded();
}

void WebMachine::PutFrame() {
  const int count = screen_.HandOver(rects_);
  page::PutFrame(screen_.Shown(), paletteDirty_ ? shownPalette_ : nullptr, rects_, count, drawnFrame_);
  paletteDirty_ = false;
}

void WebMachine::GiveBrowserItsTurn() {
  if (screen_.Changed() || paletteDirty_) PutFrame();
  audio_.Flush();
  page::WaitForDisplay(HIDDEN_POLL_MS);
}

void WebMachine::WaitUntil(PitTime due) {
  const bool retrace = due == RetraceStart(Frame() + 1);
  for (;;) {
    const PitTime now = clock_.Now();
    if (now > due + (resync_ ? 0 : MAX_LAG)) {
      clock_.Drop(now - due);
      page::NoteTimeLost(static_cast<double>(now - due) * 1000.0 / PIT_CLOCK_HZ);
      break;
    }
    if (now + SHORT_WAIT >= due) break;
    GiveBrowserItsTurn();
  }
  resync_ = false;
  if (retrace && !released_) {
    // The page's events of the frame go before the retrace itself, as in
    // the window (and its record files them under that retrace's frame).
    BeginInputForNextRetrace();
    fetch_.NextFetch([this](uint8_t c) { QueueKey(c); });
    input_.Pump(*this);
    touch_.Pump(GetPadBindings(), *this);
    touch_.SetTyping(graphics_ && !GameReadsKeys());
    pads_.Update(PadModeNow(GetPadBindings(), GameReadsKeys(), !unfocused_), GetPadBindings(), due, *this);
    if (unfocused_ && Pauses()) PauseWhileUnfocused();
    EndInputForNextRetrace();
  }
  SetNow(due);
}

void WebMachine::FocusNow(void* self, bool focused) {
  // The sound stops at once, not at the next frame: the browser may not
  // draw one while the page is hidden.
  auto& machine = *static_cast<WebMachine*>(self);
  if (machine.Pauses()) machine.audio_.Hold(!focused && machine.hadFocus_);
}

void WebMachine::FocusChanged(bool focused) {
  if (focused) hadFocus_ = true;
  if (!focused) touch_.ReleaseAll(*this);
  // Only a page that had the focus pauses when it goes: a page opened in
  // the background has never had it.
  unfocused_ = !focused && hadFocus_;
}

// The game stands still while the page is in the background: its clock,
// the race clock and the sound stop, and they go on afterwards without a jump.
void WebMachine::PauseWhileUnfocused() {
  const PitTime stoppedAt = clock_.Now();
  audio_.Hold(true);
  page::SetStatus("paused: click the game or come back to its tab to go on");
  while (unfocused_ && !released_) {
    GiveBrowserItsTurn();
    input_.Pump(*this);
  }
  page::SetStatus("");
  audio_.Hold(false);
  const PitTime now = clock_.Now();
  if (now > stoppedAt) clock_.Drop(now - stoppedAt);
}

void WebMachine::OnGraphicsMode(bool on) {
  graphics_ = on;
  if (released_) return;
  if (!on) {
    input_.ReleaseAll(*this);
    touch_.ReleaseAll(*this);
    fetch_.Flush([this](uint8_t c) { QueueKey(c); });
    page::ShowCanvas(false, options_.squarePixels);
    return;
  }
  TakeScreen(true);
  drawnFrame_ = Frame();
  PutFrame();
  page::ShowCanvas(true, options_.squarePixels);
  // The time the page took to show the canvas is not made up.
  resync_ = true;
}

// Keeps the pixels and the palette that differ from what the page was last
// given (all of them with `all`), and marks them for the page's next draw.
void WebMachine::TakeScreen(bool all) {
  screen_.Take(ShownScreen(), all);
  if (all || std::memcmp(shownPalette_, palette_, PALETTE_BYTES) != 0) {
    std::memcpy(shownPalette_, palette_, PALETTE_BYTES);
    paletteDirty_ = true;
  }
}

void WebMachine::Present() {
  if (!graphics_) return;
  TakeScreen(false);
  drawnFrame_ = Frame();
  if (!screen_.Changed() && !paletteDirty_) page::NoteFrame(drawnFrame_);
}

void WebMachine::WriteConsole(std::string_view utf8) {
  console_.Write(utf8);
  page::SetConsoleHtml(console_.Html());
}

}  // namespace

std::unique_ptr<Machine> CreateWebMachine(MachineConfig config, WindowOptions window) {
  return std::make_unique<WebMachine>(std::move(config), window);
}

}  // namespace zelk::platform
