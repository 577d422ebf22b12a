/*
 * Runs the generation in a fixed order: the title, the sheet, then each track, with the bytes
 * going to one sink and the picture to another. Each sink does nothing when its folder option is
 * empty, but the painting still runs, so errors in the sources surface either way. An exception
 * partway through leaves the files already written in place.
 */
#include "generate.h"

#include <fstream>

#include "icon.h"
#include "palette.h"
#include "png_file.h"
#include "preview.h"
#include "sheet.h"
#include "source_file.h"
#include "title.h"
#include "track_painter.h"

namespace zelk::datagen {
namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after the close, so a failed open, a short write and a failed final flush all end up
  // here.
  if (!out) throw DataError(path.string() + ": cannot be written");
}

void Preview(const Options& options, const std::string& name, const Picture& picture) {
  if (options.png.empty()) return;
  WritePreview((options.png / (name + ".png")).string(), picture, options.scale);
}

}  // namespace

void Generate(const Options& options) {
  // An ofstream makes no missing folders, so both must exist before the first write.
  if (!options.png.empty()) std::filesystem::create_directories(options.png);
  if (!options.out.empty()) std::filesystem::create_directories(options.out);
  const auto out = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!options.out.empty()) WriteFile(options.out / name, bytes);
  };

  const Picture title = PaintTitle(options.data / "title");
  out("ZELKburn.bin", title.Bytes());
  Preview(options, "ZELKburn", title);

  const Picture sheet = PaintSheet(options.data / "sheet");
  out("gfx.bin", sheet.Bytes());
  Preview(options, "gfx", sheet);

  for (const char* source : {"kaldmora.trk", "vidmossa.trk", "treskoga.trk"}) {
    const TrackSource track = TrackSource::Read(options.data / "tracks" / source);
    const Palette palette = Palette::Read(track.palette);
    const TrackFile file = PaintTrack(track, palette);
    out(track.fileName, file.Bytes());
    // The icon's car in the colours it has on the first track.
    if (!options.icons.empty() && track.fileName == "bana1.lev")
      WriteIcons(options.icons, file.picture.palette);
    // For bana1.lev the stem is bana1, which gives bana1.png, bana1-cars.png and bana1-map.png.
    const std::string stem = std::filesystem::path(track.fileName).stem().string();
    Preview(options, stem, file.picture);
    if (!options.png.empty()) {
      const CentreLine line(track.corners);
      Preview(options, stem + "-cars", TrackWithCars(file, line));
      Preview(options, stem + "-map", TrackMap(file));
    }
  }
}

}  // namespace zelk::datagen
