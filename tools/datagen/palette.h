// Palettes from their text sources: single named colours and named ramps
// (runs of indices shading evenly through a few colour stops). The painters
// ask for colours by name, so a palette file says what every index is for.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "picture.h"

namespace zelk::datagen {

// A run of palette indices, darkest or first stop at `first`.
struct Ramp {
  int first = 0;
  int count = 1;
  int Last() const { return first + count - 1; }
  // The index of step k, 0..count-1 (clamped).
  uint8_t Step(int k) const;
};

class Palette {
 public:
  // Reads `file`, following its include lines (relative to its folder).
  static Palette Read(const std::filesystem::path& file);

  const Ramp& Get(const std::string& name) const;
  uint8_t Index(const std::string& name) const { return static_cast<uint8_t>(Get(name).first); }
  const std::array<Rgb, 256>& Colours() const { return rgb_; }
  bool Defined(int index) const { return defined_[index]; }

 private:
  void Load(const std::filesystem::path& file, int depth);
  void Define(const std::string& where, int index, Rgb colour);

  std::array<Rgb, 256> rgb_{};
  std::array<bool, 256> defined_{};
  std::map<std::string, Ramp> names_;
  std::string source_;
};

}  // namespace zelk::datagen
