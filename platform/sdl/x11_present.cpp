#include "platform/sdl/x11_present.h"

#include <SDL_syswm.h>

#include <bit>
#include <cstdint>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace zelk::platform {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Set by TrapError while an attach is tried: a server that cannot reach
// the game's memory says so with an error rather than a reply.
bool g_trapped = false;

int TrapError(Display*, XErrorEvent*) {
  g_trapped = true;
  return 0;
}

// How long the server's note that it read an image is waited for before a
// round trip asks for it.
constexpr int NOTE_WAIT_MS = 100;

// Where a channel of `mask` sits in a 32-bit pixel; -1 unless it is 8 bits.
int ShiftOf(unsigned long mask) {
  const int shift = std::countr_zero(mask);
  return mask != 0 && mask == (0xFFul << shift) && shift <= 24 ? shift : -1;
}

}  // namespace

// One image the server reads the window's pixels from.
struct Shared {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;  // the server has the segment
  // The serial of the last request that sent from it, and whether the
  // server may still be reading it for that.
  unsigned long sent = 0;
  bool unread = false;
};

struct X11Present::State {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  int completion = 0;  // the type of the server's completion event
  // Two images drawn into in turn: one is drawn while the server may still
  // be reading the other. `count` is 1 where the second could not be made.
  Shared images[2];
  int count = 0;
  int current = 0;  // the one drawn into next

  Shared& Current() { return images[current]; }
  bool Read(const Shared& s) const { return static_cast<long>(LastKnownRequestProcessed(display) - s.sent) >= 0; }

  bool Make(Shared& s, int width, int height);

  void Free(Shared& s) {
    if (!s.image) return;
    if (s.attached) {
      // The server still has its own mapping for a frame it has not read
      // yet, and lets the segment go when it comes to the detach.
      XShmDetach(display, &s.segment);
      XFlush(display);
    }
    if (s.segment.shmaddr != nullptr) shmdt(s.segment.shmaddr);
    s.image->data = nullptr;  // the segment's, not the image's to free
    XDestroyImage(s.image);
    s = {};
  }

  void FreeImages() {
    for (Shared& s : images) Free(s);
    count = 0;
    current = 0;
  }
};

X11Present::X11Present() = default;

X11Present::~X11Present() { Close(); }

bool X11Present::Open(SDL_Window* window) {
  Close();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(display, &major, &minor, &pixmaps)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
  // Pixels made of red, green and blue bits (SDL gives a DirectColor
  // window an even ramp of levels, as Xvfb's default visual is).
  if (attributes.visual == nullptr ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
    return false;
  }
  auto state = std::make_unique<State>();
  state->display = display;
  state->window = info.info.x11.window;
  state->visual = attributes.visual;
  state->depth = attributes.depth;
  state->gc = XCreateGC(display, state->window, 0, nullptr);
  if (!state->gc) return false;
  state->completion = XShmGetEventBase(display) + ShmCompletion;
  state_ = std::move(state);
  return true;
}

void X11Present::Close() {
  if (!state_) return;
  state_->FreeImages();
  XFreeGC(state_->display, state_->gc);
  XFlush(state_->display);
  state_.reset();
}

bool X11Present::IsOpen() const { return state_ != nullptr; }

bool X11Present::Resize(int width, int height) {
  if (!state_) return false;
  State& s = *state_;
  s.FreeImages();
  if (width <= 0 || height <= 0 || !s.Make(s.images[0], width, height)) return false;
  // Without room for a second image the one is drawn once the server has
  // read it, as each frame is sent.
  s.count = s.Make(s.images[1], width, height) ? 2 : 1;
  return true;
}

bool X11Present::State::Make(Shared& s, int width, int height) {
  s.image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.segment,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!s.image) return false;
  const int nativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  if (s.image->bits_per_pixel != 32 || s.image->byte_order != nativeOrder || ShiftOf(s.image->red_mask) < 0 ||
      ShiftOf(s.image->green_mask) < 0 || ShiftOf(s.image->blue_mask) < 0) {
    Free(s);
    return false;
  }
  const size_t bytes = static_cast<size_t>(s.image->bytes_per_line) * static_cast<size_t>(s.image->height);
  s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.segment.shmid < 0) {
    Free(s);
    return false;
  }
  void* memory = shmat(s.segment.shmid, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    Free(s);
    return false;
  }
  s.segment.shmaddr = s.image->data = static_cast<char*>(memory);
  s.segment.readOnly = False;
  // Errors of earlier requests are not this attach's: they come first.
  XSync(display, False);
  g_trapped = false;
  const auto before = XSetErrorHandler(&TrapError);
  XShmAttach(display, &s.segment);
  XSync(display, False);
  XSetErrorHandler(before);
  // The segment goes once both sides have let it go.
  shmctl(s.segment.shmid, IPC_RMID, nullptr);
  s.attached = !g_trapped;
  if (!s.attached) {
    Free(s);
    return false;
  }
  return true;
}

uint32_t* X11Present::Pixels() const {
  return state_ && state_->count > 0 ? reinterpret_cast<uint32_t*>(state_->Current().image->data) : nullptr;
}

int X11Present::Pitch() const { return state_ && state_->count > 0 ? state_->Current().image->bytes_per_line : 0; }

PixelLayout X11Present::Layout() const {
  PixelLayout layout;
  if (!state_ || state_->count == 0) return layout;
  const XImage& image = *state_->Current().image;
  layout.redShift = ShiftOf(image.red_mask);
  layout.greenShift = ShiftOf(image.green_mask);
  layout.blueShift = ShiftOf(image.blue_mask);
  // A window with an alpha channel (a compositing desktop's 32-bit visual)
  // shows its pixels only where they are opaque.
  if (state_->depth == 32) {
    layout.opaque = ~static_cast<uint32_t>(image.red_mask | image.green_mask | image.blue_mask);
  }
  return layout;
}

void X11Present::WaitUntilRead() {
  if (!state_ || state_->count == 0 || !state_->Current().unread) return;
  State& s = *state_;
  Shared& image = s.Current();
  if (!s.Read(image)) XEventsQueued(s.display, QueuedAfterReading);
  if (!s.Read(image)) {
    // Only this image's note is waited for, not a round trip behind the
    // frame sent since from the other one, which the server may still be
    // reading. A server that sends no note in time gets the round trip.
    ++waits_;
    pollfd connection{ConnectionNumber(s.display), POLLIN, 0};
    while (!s.Read(image)) {
      if (poll(&connection, 1, NOTE_WAIT_MS) <= 0) {
        XSync(s.display, False);
        break;
      }
      XEventsQueued(s.display, QueuedAfterReading);
    }
  }
  image.unread = false;
}

void X11Present::Send(const PixelRect* rects, int count) {
  if (!state_ || state_->count == 0 || count <= 0) return;
  State& s = *state_;
  Shared& image = s.Current();
  for (int i = 0; i < count; ++i) {
    const PixelRect& r = rects[i];
    const bool last = i == count - 1;
    if (last) image.sent = NextRequest(s.display);
    // Only the frame's last request asks for the completion event: the
    // server reads a client's requests in order.
    XShmPutImage(s.display, s.window, s.gc, image.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                 static_cast<unsigned>(r.h), last ? True : False);
  }
  image.unread = true;
  XFlush(s.display);
  s.current = (s.current + 1) % s.count;
}

bool X11Present::EventsWaiting() {
  if (!state_) return true;
  State& s = *state_;
  XEventsQueued(s.display, QueuedAfterReading);
  while (XQLength(s.display) > 0) {
    XEvent e;
    XPeekEvent(s.display, &e);
    if (e.type != s.completion) return true;
    XNextEvent(s.display, &e);
  }
  return false;
}

#else  // an SDL without X11: the window surface it is

struct X11Present::State {};
X11Present::X11Present() = default;
X11Present::~X11Present() = default;
bool X11Present::Open(SDL_Window*) { return false; }
void X11Present::Close() {}
bool X11Present::IsOpen() const { return false; }
bool X11Present::Resize(int, int) { return false; }
uint32_t* X11Present::Pixels() const { return nullptr; }
int X11Present::Pitch() const { return 0; }
PixelLayout X11Present::Layout() const { return {}; }
void X11Present::WaitUntilRead() {}
void X11Present::Send(const PixelRect*, int) {}
bool X11Present::EventsWaiting() { return true; }

#endif

}  // namespace zelk::platform
