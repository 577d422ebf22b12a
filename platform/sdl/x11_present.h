// The window's pixels sent to an X server through shared memory, without
// waiting for its reply. SDL's own window surface waits for the server
// once a frame (a round trip: a second sleep and wake-up of the game's
// thread a display frame); here the server's note that it has read a frame
// (its completion event) comes back on its own. There are two images, drawn
// into in turn: the next frame is drawn into the one sent the frame before
// last, which the server has nearly always read long before, so the game
// can draw a frame ahead, while the last one may still be read.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/pictures/frame_scaler.h"
#include "platform/pictures/pixel_rect.h"

namespace zelk::platform {

class X11Present {
 public:
  X11Present();
  ~X11Present();
  X11Present(const X11Present&) = delete;
  X11Present& operator=(const X11Present&) = delete;

  // Takes up the window's X connection. False where the window is not an X
  // one, or the server cannot share memory with the game (a display on
  // another machine): SDL's window surface is used then.
  bool Open(SDL_Window* window);
  void Close();
  bool IsOpen() const;

  // The images, of width x height pixels (the window's size), in place of
  // the last ones. False when none can be made (nothing is left then).
  bool Resize(int width, int height);
  // The image to draw into next; both have the same pitch and layout.
  uint32_t* Pixels() const;
  int Pitch() const;
  PixelLayout Layout() const;

  // Returns once the server has read what was last sent from the image to
  // draw into next, so that it may be drawn into: at once, nearly always;
  // else after a round trip.
  void WaitUntilRead();
  // Sends these parts of the image drawn into to the window, and returns
  // at once; the next frame is drawn into the other image (Pixels()).
  void Send(const PixelRect* rects, int count);

  // The frames the server had not read yet when the next one was to be
  // drawn, so that it was waited for (a server that falls behind).
  uint64_t Waits() const { return waits_; }

  // Takes the server's completion notes out of the front of the X event
  // queue, reading what the connection has without waiting; true when other
  // X events wait there for SDL's pump.
  bool EventsWaiting();

 private:
  struct State;
  std::unique_ptr<State> state_;
  uint64_t waits_ = 0;
};

}  // namespace zelk::platform
