// The least a window can cost that shows a change every display frame: a
// bare X client that sleeps to each of the display's 14.268 ms frames,
// reads what the X server sent, draws a strip of pixels into an image it
// shares with the server and sends it (MIT-SHM, the way the game's window
// does), with nothing else: no game, no scaling, no SDL. Its share of a
// core, beside the window's on the title screen (whose scroller changes
// every frame), tells how much of the window's cost is its own work and
// how much the price of waking up and telling the X server once a frame on
// this machine.
//
//   present_floor [SECONDS] [WIDTH HEIGHT] [STRIP_ROWS]
//
// Runs for SECONDS (default 20) in a WIDTH x HEIGHT window (default
// 640x400), sending STRIP_ROWS rows (default 16) a frame; prints nothing
// unless it cannot run. The bench reads its processor time from /proc.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t NS_PER_SECOND = 1'000'000'000;
// The display's frame: 70.086 Hz.
constexpr int64_t FRAME_NS = 14'268'000;

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

void SleepToNs(int64_t ns) {
  const timespec at{static_cast<time_t>(ns / NS_PER_SECOND), static_cast<long>(ns % NS_PER_SECOND)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

int Fail(const char* what) {
  std::fprintf(stderr, "present_floor: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int width = argc > 3 ? std::atoi(argv[2]) : 640;
  const int height = argc > 3 ? std::atoi(argv[3]) : 400;
  const int rows = argc > 4 ? std::atoi(argv[4]) : 16;
  if (seconds <= 0 || width <= 0 || height <= 0 || rows <= 0 || rows > height) return Fail("bad arguments");

  Display* display = XOpenDisplay(nullptr);
  if (!display) return Fail("cannot open the X display");
  if (!XShmQueryExtension(display)) return Fail("the X server cannot share memory");
  const int screen = DefaultScreen(display);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, BlackPixel(display, screen));
  XMapWindow(display, window);
  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                  static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                  &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image || image->bits_per_pixel != 32) return Fail("no 32-bit image");
  segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height),
                         IPC_CREAT | 0600);
  if (segment.shmid < 0) return Fail("no shared memory");
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  if (image->data == reinterpret_cast<char*>(-1)) return Fail("cannot map the shared memory");
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  const GC gc = XCreateGC(display, window, 0, nullptr);

  const int top = (height - rows) / 2;
  int64_t due = MonotonicNs();
  for (int64_t frame = 0; frame < int64_t{seconds} * 70; ++frame) {
    due += FRAME_NS;
    SleepToNs(due);
    // What the server sent (its notes that it read the last frame, input).
    XEventsQueued(display, QueuedAfterReading);
    while (XQLength(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    // A strip that moves a pixel a frame, as a scroller does.
    for (int y = top; y < top + rows; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint32_t>(((x + frame) & 63) * 0x030303);
    }
    XShmPutImage(display, window, gc, image, 0, top, 0, top, static_cast<unsigned>(width),
                 static_cast<unsigned>(rows), True);
    XFlush(display);
  }
  XShmDetach(display, &segment);
  XCloseDisplay(display);
  shmdt(segment.shmaddr);
  return 0;
}
