// The screen as the game sees it: the 64,000 bytes of the 256-colour mode,
// the palette, the display's retrace and a caption over the picture. The
// machine stands behind it.
#pragma once

#include <cstdint>
#include <vector>

namespace zelk::platform {

class ScreenFace {
 public:
  virtual uint8_t* Screen() = 0;
  virtual const uint8_t* Palette() const = 0;
  // Switches to the 256-colour mode: the screen is cleared (a window opens).
  virtual void EnterGraphicsMode() = 0;
  // Back to the text console (the window closes).
  virtual void EnterTextMode() = 0;
  virtual bool InGraphicsMode() const = 0;
  // All 256 entries, 6-bit components, entry 0 first.
  virtual void UploadPalette(const uint8_t* palette768) = 0;
  virtual bool InRetrace() const = 0;
  // Number of retraces that have ended so far.
  virtual uint64_t RetracesEnded() const = 0;
  // Number of retraces that have begun so far: the current frame number.
  virtual uint64_t Frame() const = 0;
  // A caption over the picture: a layer of SCREEN_BYTES shown over the
  // screen where it is not 0 (the others are palette indexes), or empty for
  // none. It is for the eyes of a player at the window or the page: the
  // screen's bytes stay as they are, so frame dumps, checksums and the race
  // never see it, and neither a headless run nor a scripted one (--input)
  // shows it.
  virtual void SetCaption(std::vector<uint8_t> layer) = 0;

 protected:
  ~ScreenFace() = default;
};

// The screen of the machine the game runs on.
ScreenFace& TheScreen();

}  // namespace zelk::platform
