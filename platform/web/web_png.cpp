// PNG files in the web build, which has no libpng: the browser's own image
// encoder makes the file, which lands in the page's file system.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "platform/pictures/png_writer.h"

namespace zelk::platform {
namespace {

// JavaScript inside: clang-format would break its operators.
// clang-format off
// Null when the file is written, else the reason (malloc'ed).
EM_ASYNC_JS(char*, js_write_png, (const char* path, int width, int height, const uint8_t* rgb), {
  try {
    const pixels = new Uint8ClampedArray(width * height * 4);
    for (let i = 0, j = 0; i < width * height * 3; i += 3, j += 4) {
      pixels[j] = HEAPU8[rgb + i];
      pixels[j + 1] = HEAPU8[rgb + i + 1];
      pixels[j + 2] = HEAPU8[rgb + i + 2];
      pixels[j + 3] = 255;
    }
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    const blob = await canvas.convertToBlob({type: 'image/png'});
    FS.writeFile(UTF8ToString(path), new Uint8Array(await blob.arrayBuffer()));
    return 0;
  } catch (e) {
    const reason = String((e && e.message) || e);
    const bytes = lengthBytesUTF8(reason) + 1;
    const at = _malloc(bytes);
    stringToUTF8(reason, at, bytes);
    return at;
  }
});
// clang-format on

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* why) {
  char* failure = js_write_png(path.c_str(), width, height, rgb);
  if (!failure) return true;
  if (why) *why = failure;
  std::free(failure);
  std::remove(path.c_str());
  return false;
}

}  // namespace zelk::platform
