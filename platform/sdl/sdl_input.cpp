#include "platform/sdl/sdl_input.h"

#include <algorithm>

#include "platform/keys/key_map.h"

namespace zelk::platform {
namespace {

// SDL's scancodes are the keys' USB HID usages.
uint8_t CodeOf(SDL_Scancode scancode) { return Set1FromUsbUsage(static_cast<int>(scancode)); }

bool IsFullscreenKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode s = key.keysym.scancode;
  if (s == SDL_SCANCODE_F11) return true;
  return (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
}

// Pumps (display frames, in the window) that fetch from the window system
// after the last event whatever the news, and between two such fetches.
constexpr int KEEP_FETCHING = 35;
constexpr int FETCH_EVERY = 70;

}  // namespace

void SdlInput::Pump(InputSink& sink, bool news) {
  if (news || quiet_ < KEEP_FETCHING || --untilFetch_ <= 0) {
    SDL_PumpEvents();
    untilFetch_ = FETCH_EVERY;
  }
  SDL_Event e;
  bool any = false;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    Handle(e, sink);
    any = true;
  }
  quiet_ = news || any ? 0 : std::min(quiet_ + 1, KEEP_FETCHING);
}

void SdlInput::Handle(const SDL_Event& e, InputSink& sink) {
  switch (e.type) {
    case SDL_KEYDOWN:
      KeyDown(e.key, sink);
      break;
    case SDL_KEYUP:
      KeyUp(e.key, sink);
      break;
    case SDL_TEXTINPUT:
      if (!unfocused_) sink.Text(e.text.text);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
      sink.PadEvent(e);
      break;
    case SDL_QUIT:
      sink.CloseRequested();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          sink.CloseRequested();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          unfocused_ = true;
          ReleaseAll(sink);
          sink.FocusChanged(false);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          unfocused_ = false;
          sink.FocusChanged(true);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          sink.WindowResized();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          sink.WindowExposed();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void SdlInput::KeyDown(const SDL_KeyboardEvent& key, InputSink& sink) {
  const SDL_Scancode s = key.keysym.scancode;
  // Without the focus (the repeats of a key held while the player switched
  // away, say) nothing reaches the game.
  if (s < 0 || s >= SDL_NUM_SCANCODES || unfocused_) return;
  if (IsFullscreenKey(key)) {
    // The window's key: neither its press nor its release reaches the game.
    if (!key.repeat) sink.ToggleFullscreen();
    return;
  }
  if (s == SDL_SCANCODE_F12) {
    if (!key.repeat) sink.Screenshot();
    return;
  }
  const uint8_t code = CodeOf(s);
  if (code == 0) return;
  held_.set(s);
  sink.Key(code);  // auto-repeat: one more press, as the keyboard sends it
}

void SdlInput::KeyUp(const SDL_KeyboardEvent& key, InputSink& sink) {
  const SDL_Scancode s = key.keysym.scancode;
  // A key that went down before we saw it (or a window key) has nothing to release.
  if (s < 0 || s >= SDL_NUM_SCANCODES || !held_.test(s)) return;
  held_.reset(s);
  sink.Key(static_cast<uint8_t>(CodeOf(s) | 0x80));
}

void SdlInput::ReleaseAll(InputSink& sink) {
  for (size_t s = 0; s < held_.size(); ++s) {
    if (!held_.test(s)) continue;
    held_.reset(s);
    sink.Key(static_cast<uint8_t>(CodeOf(static_cast<SDL_Scancode>(s)) | 0x80));
  }
}

}  // namespace zelk::platform
