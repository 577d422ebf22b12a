// The screenshots a software centre shows, made from a headless run's frame
// dumps: each dump (the 64,000 screen bytes and the 768-byte palette) drawn
// as the window draws it, 4:3 and nearest neighbour, at 1280x960.
//   zelk-shots OUT_DIR NAME=DUMP.bin ...   writes OUT_DIR/NAME.png
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/pictures/frame_scaler.h"
#include "platform/pc/hardware.h"
#include "platform/pictures/png_writer.h"

using namespace zelk::platform;

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 960;

// Any failure prints its reason to stderr here and returns false, so the caller only has to stop.
bool WriteShot(const std::filesystem::path& out, const std::string& dump) {
  std::ifstream in(dump, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A dump that cannot be opened reads as zero bytes and is turned away here too. Past this check,
  // both pointers given to Update have their full 64,000 and 768 bytes behind them.
  if (bytes.size() != SCREEN_BYTES + PALETTE_BYTES) {
    std::fprintf(stderr, "zelk-shots: %s is not a frame dump\n", dump.c_str());
    return false;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT);
  auto scaler = std::make_unique<FrameScaler>();
  // The second argument is the row length in bytes: 1280 pixels of 4 bytes, 5120.
  scaler->SetTarget(pixels.data(), WIDTH * 4, WIDTH, HEIGHT, PixelLayout{}, false);
  scaler->Update(bytes.data(), bytes.data() + SCREEN_BYTES);
  std::vector<uint8_t> rgb(pixels.size() * 3);
  // The PNG gets three bytes a pixel, red first, and the top byte is dropped: 0x00123456 becomes
  // 12 34 56.
  for (size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i + 0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  std::string why;
  if (!WritePng(out.string(), WIDTH, HEIGHT, rgb.data(), &why)) {
    std::fprintf(stderr, "zelk-shots: %s: %s\n", out.string().c_str(), why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zelk-shots OUT_DIR NAME=DUMP.bin ...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // The first '=' splits the argument, so a dump path may hold more of them: a=b=c.bin writes
    // a.png from b=c.bin.
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "zelk-shots: %s is not NAME=DUMP.bin\n", arg.c_str());
      return 2;
    }
    // The first failed shot ends the run with status 1; pictures already written stay.
    if (!WriteShot(out / (arg.substr(0, eq) + ".png"), arg.substr(eq + 1))) return 1;
  }
  return 0;
}
