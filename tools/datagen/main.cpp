// zelk-datagen: writes the game's five data files from the sources in data/.
//   zelk-datagen --data DIR --out DIR [--png DIR] [--scale N] [--icons DIR]
// --png also writes a PNG of every picture, each track with both cars on it,
// and a map of each track's road, lines and start positions; --icons writes
// the game's icon at the desktop's sizes (zelk-racing-16.png .. -256.png).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "generate.h"
#include "source_file.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: zelk-datagen --data DIR --out DIR [--png DIR] [--scale N] [--icons DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zelk::datagen::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--data") {
      options.data = value;
    } else if (arg == "--out") {
      options.out = value;
    } else if (arg == "--png") {
      options.png = value;
    } else if (arg == "--icons") {
      options.icons = value;
    } else if (arg == "--scale") {
      options.scale = std::atoi(value.c_str());
      if (options.scale < 1 || options.scale > 8) return Usage();
    } else {
      return Usage();
    }
  }
  if (options.data.empty() || (options.out.empty() && options.png.empty())) return Usage();
  try {
    zelk::datagen::Generate(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelk-datagen: %s\n", e.what());
    return 1;
  }
  return 0;
}
