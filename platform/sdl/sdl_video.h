// The game's window: opens in the graphics mode, shows the 320x200 screen
// letterboxed at the shape of a VGA monitor, and sends the display only the
// parts of the picture that changed. It draws into memory it shares with the
// X server (x11_present.h), or else into SDL's window surface: no renderer,
// so presenting costs next to nothing without a GPU.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/pictures/frame_scaler.h"
#include "platform/sdl/sdl_machine.h"
#include "platform/sdl/x11_present.h"

namespace zelk::platform {

class SdlVideo {
 public:
  explicit SdlVideo(WindowOptions options) : options_(options) {}
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { Close(); }

  // Opens the window, with the icon of `iconFile` (a PNG; none when it
  // cannot be read). Throws std::runtime_error when it cannot.
  void Open(const std::string& iconFile);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  uint32_t WindowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

  // Whether the window system may have sent events since this was last
  // asked (always, where it cannot tell); reads without waiting.
  bool EventsWaiting() { return !x11_.IsOpen() || x11_.EventsWaiting(); }
  // Draws what changed on the screen into the window's next picture, ahead
  // of its moment (before the wait for it), so that Present has next to
  // nothing left to draw. Nothing is shown until then.
  void DrawAhead(const uint8_t* screen, const uint8_t* palette);
  // Shows the screen: draws what changed since the last call (or since
  // DrawAhead) and sends all that was drawn. Returns whether it sent the
  // window system any pixels.
  bool Present(const uint8_t* screen, const uint8_t* palette);
  // The window's pixels were lost (uncovered): draw all at the next Present.
  void Invalidate() { scaler_.Invalidate(); }
  // The window changed size: its surface is made again at the next Present.
  void Resized() { attached_ = false; }
  // Returns whether the window is in full screen now.
  bool ToggleFullscreen();
  // The window's title says whether the game stands still for want of the
  // focus; the picture itself is left as it is.
  void ShowPaused(bool paused);
  // Where the picture is in the window.
  PixelRect View() const;
  bool SquarePixels() const { return options_.squarePixels; }
  // The frames the X server had not read when the next one was drawn.
  uint64_t ServerWaits() const { return x11_.Waits(); }

 private:
  bool Attach();
  bool AttachX11();
  void Draw(const uint8_t* screen, const uint8_t* palette);
  void Detach();
  bool IsFullscreen() const;
  void EnterFullscreen();
  void LeaveFullscreen();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  // Where the window was before it went full screen, to go back there.
  SDL_Rect windowed_{0, 0, 0, 0};
  // Full screen made by hand: a borderless window over the whole display,
  // where no window manager acts on the full-screen request.
  bool coversDisplay_ = false;
  // The window's pixels shared with the X server, where it can; else the
  // window's surface, which SDL owns.
  X11Present x11_;
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* staging_ = nullptr;  // 32-bit pixels, when the window's are not
  bool attached_ = false;
  // The window system draws the window's background black: a black picture
  // is shown without pixels of the game's own.
  bool blackBackground_ = false;
  FrameScaler scaler_;
  // What has been drawn into the next picture and not sent yet, and whether
  // that picture's pixels are the scaler's target already.
  std::vector<PixelRect> drawn_;
  bool drawing_ = false;
  std::vector<SDL_Rect> rects_;
};

}  // namespace zelk::platform
