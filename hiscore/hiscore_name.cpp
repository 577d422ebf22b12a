/*
 * Checks a name byte by byte; spaces pass but do not count, so a name of spaces alone is refused.
 */
#include "hiscore/hiscore_name.h"

#include "text/font.h"

namespace zelk::hiscore {

bool IsHiscoreName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(NAME_LENGTH)) return false;
  bool seen = false;
  for (char c : name) {
    const auto code = static_cast<uint8_t>(c);
    if (code == ' ') continue;
    if (!text::GlyphIndex(code)) return false;
    seen = true;
  }
  return seen;
}

}  // namespace zelk::hiscore
