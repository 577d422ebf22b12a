/*
 * Scales the game's screen in software into the SDL window's own surface. Present attaches to that
 * surface on demand, has scaler_ draw what changed, and sends only those rectangles to the window.
 * The attached_ flag links the steps: opening the window, toggling fullscreen or a failed update
 * clears it, and the next Present then fetches the surface again. Without a window, Present does
 * nothing.
 */
#include "platform/sdl_video.h"

#include <stdexcept>
#include <string>

namespace zelk::platform {
namespace {

constexpr const char* TITLE = "ZELK Racing";
constexpr const char* PAUSED_TITLE = "ZELK Racing \u2014 paused";
// Room left on the desktop for the window's frame and title bar.
constexpr int FRAME_ALLOWANCE = 64;

PixelRect FirstWindowSize(const WindowOptions& options) {
  // These values stand when neither query gives bounds; less the allowance, they leave 1280 x 960
  // for the window.
  SDL_Rect desktop{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
  return InitialWindowSize(desktop.w, desktop.h - FRAME_ALLOWANCE, options.squarePixels, options.scale);
}

}  // namespace

void SdlVideo::Open() {
  if (window_) return;
  const PixelRect size = FirstWindowSize(options_);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2);
  SDL_ShowCursor(options_.fullscreen ? SDL_DISABLE : SDL_ENABLE);
  SDL_StartTextInput();
  attached_ = false;
}

void SdlVideo::Close() {
  if (!window_) return;
  SDL_StopTextInput();
  Detach();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlVideo::Detach() {
  // Only the staging surface is ours to free. The window's surface belongs to SDL and goes with
  // the window, so its pointer is just dropped.
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;
  attached_ = false;
}

bool SdlVideo::Attach() {
  Detach();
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
  // The layout comes from the surface really drawn into, so the scaler's pixels need no conversion
  // there. For the XRGB8888 staging surface the shifts are 16, 8 and 0, and the alpha mask is 0.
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

void SdlVideo::Present(const uint8_t* screen, const uint8_t* palette) {
  if (!window_) return;
  // A failed attach costs this frame only, as attached_ stays false and the next call tries again.
  if (!attached_ && !Attach()) return;
  const std::vector<PixelRect>& changed = scaler_.Update(screen, palette);
  if (changed.empty()) return;
  rects_.clear();
  for (const PixelRect& r : changed) {
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    if (staging_) SDL_BlitSurface(staging_, &rect, surface_, &rect);
    rects_.push_back(rect);
  }
  if (SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) != 0) {
    // The surface went stale (a resize we have not heard of yet): make it
    // again and draw everything at the next retrace.
    attached_ = false;
  }
}

void SdlVideo::ShowPaused(bool paused) {
  if (window_) SDL_SetWindowTitle(window_, paused ? PAUSED_TITLE : TITLE);
}

bool SdlVideo::ToggleFullscreen() {
  if (!window_) return options_.fullscreen;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  // The switch can change the window's size, and SDL's old surface is not valid after that.
  attached_ = false;
  // A window opened again (after a name entry, say) opens as it is now.
  options_.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  return options_.fullscreen;
}

}  // namespace zelk::platform
