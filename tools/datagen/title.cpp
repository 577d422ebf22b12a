#include "title.h"

#include "canvas.h"
#include "palette.h"

namespace zelk::datagen {

Picture PaintTitle(const std::filesystem::path& folder) {
  const Palette palette = Palette::Read(folder / "title.pal");
  Canvas canvas;
  Picture picture;
  canvas.Resolve(picture);
  picture.palette = palette.Colours();
  return picture;
}

}  // namespace zelk::datagen
