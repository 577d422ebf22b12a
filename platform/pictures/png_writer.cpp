#include "platform/pictures/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files.h"

namespace zelk::platform {
namespace {

// libpng reports a failed write through its error handler: keep the
// system's reason, then leave through the jump buffer.
void OnPngError(png_structp png, png_const_charp message) {
  auto* why = static_cast<std::string*>(png_get_error_ptr(png));
  if (why->empty()) *why = errno != 0 ? std::strerror(errno) : message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The libpng part on its own, so that nothing it leaves by longjmp is a
// local of the caller's.
bool Encode(FILE* file, int width, int height, const uint8_t* rgb, std::string& reason) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    reason = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* why) {
  FILE* file = nullptr;
  if (const int error = OpenFileToWrite(path, false, file)) {
    if (why) *why = FileErrorText(error);
    return false;
  }
  std::string reason;
  bool ok = Encode(file, width, height, rgb, reason);
  // Buffered bytes reach the disk only now: a full disk shows here.
  errno = 0;
  if (ok && (std::fflush(file) != 0 || std::ferror(file))) {
    reason = std::strerror(errno != 0 ? errno : EIO);
    ok = false;
  }
  if (std::fclose(file) != 0 && ok) {
    reason = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    std::remove(path.c_str());
    if (why) *why = reason.empty() ? "cannot be written" : reason;
  }
  return ok;
}

}  // namespace zelk::platform
