// Two helpers of tests/window_exits.sh, built there with
//   c++ -std=c++20 -I. tests/window_tool.cpp text/font.cpp -lX11
//
//   window_tool close "ZELK Racing"
//       presses the close button of the window of that name, as a window
//       manager does (WM_DELETE_WINDOW); status 1 when there is no such window
//   window_tool shows FRAME.bin X Y COLOUR TEXT
//       status 0 when the screen saved by --dump-frames shows TEXT drawn at
//       (X, Y) in palette index COLOUR
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/soak/screen_probe.h"

namespace {

Window FindByName(Display* display, Window window, const char* name) {
  char* title = nullptr;
  if (XFetchName(display, window, &title) && title != nullptr) {
    const bool same = std::strcmp(title, name) == 0;
    XFree(title);
    if (same) return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = FindByName(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

int Close(const char* name) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_tool: no X display\n");
    return 2;
  }
  const Window window = FindByName(display, DefaultRootWindow(display), name);
  if (window == 0) {
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}

int Shows(const char* file, int x, int y, int colour, const char* text) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> frame{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (frame.size() < static_cast<size_t>(zelk::platform::SCREEN_BYTES)) return 2;
  return zelk::soak::TextMark(x, y, static_cast<uint8_t>(colour), text).On(frame.data()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "close") == 0) return Close(argv[2]);
  if (argc == 7 && std::strcmp(argv[1], "shows") == 0) {
    return Shows(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
  }
  std::fprintf(stderr,
               "usage: window_tool close WINDOW_NAME | window_tool shows FRAME.bin X Y COLOUR TEXT\n");
  return 2;
}
