#include "platform/sdl/sdl_video.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

#include <png.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelk::platform {
namespace {

constexpr const char* TITLE = "ZELK Racing";
constexpr const char* PAUSED_TITLE = "ZELK Racing \u2014 paused";
// Room left on the desktop for the window's frame and title bar.
constexpr int FRAME_ALLOWANCE = 64;

// Whether a window manager runs on the window's X display: it is what makes
// a window full screen when asked to, and without one (a bare X server, a
// kiosk) the request changes nothing but SDL's own record of the window.
// Other window systems always have their compositor.
bool WindowManagerActs(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
#else
  (void)window;
  return true;
#endif
}

// The window's background black, where the window system draws it (X11):
// the window is black from the moment it appears, and a black picture needs
// no pixels of the game's own. Returns whether it is so.
bool PaintBackgroundBlack(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  // Pixel value 0 is black in any visual whose pixels are colours (not
  // indices) without an alpha that would make it transparent.
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format) || SDL_ISPIXELFORMAT_ALPHA(format)) {
    return false;
  }
  Display* display = info.info.x11.display;
  XSetWindowBackground(display, info.info.x11.window, 0);
  XClearWindow(display, info.info.x11.window);
  XFlush(display);
  return true;
#else
  (void)window;
  return false;
#endif
}

// Whether every pixel of the picture is black.
bool AllBlack(const uint8_t* screen, const uint8_t* palette) {
  bool black[256];
  bool any = false;
  for (int i = 0; i < 256; ++i) {
    black[i] = palette[3 * i] == 0 && palette[3 * i + 1] == 0 && palette[3 * i + 2] == 0;
    any = any || black[i];
  }
  if (!any) return false;
  for (int i = 0; i < SCREEN_BYTES; ++i) {
    if (!black[screen[i]]) return false;
  }
  return true;
}

PixelRect FirstWindowSize(const WindowOptions& options) {
  SDL_Rect desktop{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  return InitialWindowSize(desktop.w, desktop.h - FRAME_ALLOWANCE, options.squarePixels, options.scale);
}

// The window's icon, for the window manager, docks and Alt-Tab: the game's
// icon as the data generator painted it. Without it the window has none.
void SetIcon(SDL_Window* window, const std::string& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return;
  image.format = PNG_FORMAT_RGBA;
  if (image.width == 0 || image.width > 1024 || image.height == 0 || image.height > 1024) {
    png_image_free(&image);
    return;
  }
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      rgba.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
      static_cast<int>(image.width) * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

void SdlVideo::Open(const std::string& iconFile) {
  if (window_) return;
  const PixelRect size = FirstWindowSize(options_);
  // A window that opens in full screen is made so before it is shown: it
  // appears at the size it keeps.
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2);
  blackBackground_ = PaintBackgroundBlack(window_);
  SetIcon(window_, iconFile);
  // Full screen from a window of its own size, so that F11 has a window to
  // go back to.
  if (options_.fullscreen) {
    EnterFullscreen();
    SDL_ShowWindow(window_);
  }
  // What the window system has said of the new window (its size in full
  // screen) is heard before its pixels are first made: SDL makes them anew
  // at each change of size it hears of, 33 MB at 3840x2160. Behind a black
  // background they are made at the first picture that is not black, long
  // after the first look at the window's events.
  if (!blackBackground_) SDL_PumpEvents();
  SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  SDL_StartTextInput();
  x11_.Open(window_);
  attached_ = false;
}

void SdlVideo::Close() {
  if (!window_) return;
  SDL_StopTextInput();
  Detach();
  x11_.Close();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  coversDisplay_ = false;
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlVideo::Detach() {
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;
  attached_ = false;
  drawn_.clear();
  drawing_ = false;
}

// The X server's shared image at the window's size; when it cannot be had,
// SDL's window surface from then on.
bool SdlVideo::AttachX11() {
  int w = 0;
  int h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  if (w <= 0 || h <= 0) return false;
  if (!x11_.Resize(w, h)) {
    x11_.Close();
    return false;
  }
  scaler_.SetTarget(x11_.Pixels(), x11_.Pitch(), w, h, x11_.Layout(), options_.squarePixels);
  attached_ = true;
  return true;
}

bool SdlVideo::Attach() {
  Detach();
  if (x11_.IsOpen()) {
    if (AttachX11()) return true;
    if (x11_.IsOpen()) return false;  // a window of no size yet
  }
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_ || surface_->w <= 0 || surface_->h <= 0) {
    surface_ = nullptr;
    return false;
  }
  const SDL_PixelFormat* format = surface_->format;
  SDL_Surface* target = surface_;
  if (format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface_)) {
    // An unusual display: draw 32-bit pixels aside and let SDL convert them.
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!staging_) return false;
    target = staging_;
  }
  PixelLayout layout;
  layout.redShift = target->format->Rshift;
  layout.greenShift = target->format->Gshift;
  layout.blueShift = target->format->Bshift;
  layout.opaque = target->format->Amask;
  scaler_.SetTarget(static_cast<uint32_t*>(target->pixels), target->pitch, target->w, target->h, layout,
                    options_.squarePixels);
  attached_ = true;
  return true;
}

// Draws the screen's changes into the next picture, adding them to what it
// has to send. The X server's image is drawn into once the server has read
// it (sent the frame before last: nearly always long ago); SDL's window
// surface is free whenever the game runs, SDL having waited for the server
// as it sent the last frame.
void SdlVideo::Draw(const uint8_t* screen, const uint8_t* palette) {
  if (!drawing_ && x11_.IsOpen()) {
    x11_.WaitUntilRead();
    scaler_.SetPixels(x11_.Pixels());
  }
  drawing_ = true;
  for (const PixelRect& r : scaler_.Update(screen, palette)) {
    const bool covered = std::any_of(drawn_.begin(), drawn_.end(), [&](const PixelRect& d) {
      return r.x >= d.x && r.y >= d.y && r.x + r.w <= d.x + d.w && r.y + r.h <= d.y + d.h;
    });
    if (!covered) drawn_.push_back(r);
  }
}

void SdlVideo::DrawAhead(const uint8_t* screen, const uint8_t* palette) {
  if (window_ && attached_) Draw(screen, palette);
}

bool SdlVideo::Present(const uint8_t* screen, const uint8_t* palette) {
  if (!window_) return false;
  if (!attached_) {
    // Until the first picture that is not black (the black the game starts
    // in, a black moment after the window changed size) the window's own
    // background shows it: no pixels are made, drawn or sent, 33 MB at
    // 3840x2160.
    if (blackBackground_ && AllBlack(screen, palette)) return false;
    if (!Attach()) return false;
  }
  // What changed since the picture was drawn ahead (a timer tick's or a
  // key's drawing, normally nothing) goes with it.
  Draw(screen, palette);
  drawing_ = false;
  if (drawn_.empty()) return false;
  if (x11_.IsOpen()) {
    x11_.Send(drawn_.data(), static_cast<int>(drawn_.size()));
    drawn_.clear();
    return true;
  }
  rects_.clear();
  for (const PixelRect& r : drawn_) {
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    if (staging_) SDL_BlitSurface(staging_, &rect, surface_, &rect);
    rects_.push_back(rect);
  }
  drawn_.clear();
  if (SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) != 0) {
    // The surface went stale (a resize we have not heard of yet): make it
    // again and draw everything at the next retrace.
    attached_ = false;
  }
  return true;
}

PixelRect SdlVideo::View() const {
  if (attached_) return scaler_.View();
  int w = 0;
  int h = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
  return Letterbox(w, h, options_.squarePixels);
}

void SdlVideo::ShowPaused(bool paused) {
  if (window_) SDL_SetWindowTitle(window_, paused ? PAUSED_TITLE : TITLE);
}

bool SdlVideo::IsFullscreen() const {
  return coversDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlVideo::EnterFullscreen() {
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  if (WindowManagerActs(window_)) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_Rect display{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0) return;
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  coversDisplay_ = true;
}

void SdlVideo::LeaveFullscreen() {
  if (coversDisplay_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    coversDisplay_ = false;
  } else {
    SDL_SetWindowFullscreen(window_, 0);
  }
  // Back to the size and place it had, which SDL's record may have lost
  // to the full-screen size on the way.
  if (windowed_.w > 0 && windowed_.h > 0) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
}

bool SdlVideo::ToggleFullscreen() {
  if (!window_) return options_.fullscreen;
  const bool full = IsFullscreen();
  if (full) {
    LeaveFullscreen();
  } else {
    EnterFullscreen();
  }
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  // The window's surface is taken up again at the window's new size.
  attached_ = false;
  // A window opened again (after a name entry, say) opens as it is now.
  options_.fullscreen = IsFullscreen();
  return options_.fullscreen;
}

}  // namespace zelk::platform
