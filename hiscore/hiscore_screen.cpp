#include "hiscore/hiscore_screen.h"

#include <string_view>
#include <vector>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_io.h"
#include "hiscore/hiscore_record.h"
#include "text/draw_text.h"

namespace zelk::hiscore {
namespace {

constexpr int TABLE_TOP = 50;
constexpr int TABLE_HEIGHT = gfx::SCREEN_HEIGHT - TABLE_TOP;
constexpr int FIRST_ROW_Y = 65;
constexpr int ROW_STEP = 12;
constexpr int WIPE_STEP = 4;
// The most of a name that fits left of the time column at x = 276.
constexpr size_t SHOWN_NAME_CHARS = 36;

constexpr uint8_t HEADING_COLOUR = 0xF0;
constexpr uint8_t NAME_COLOUR = 249;
constexpr uint8_t TIME_COLOUR = 248;
constexpr uint8_t PLACE_COLOUR = 255;
constexpr uint8_t FOOTER_COLOUR = 252;

HiscoreTable ReadShownTable() {
  std::vector<uint8_t> bytes;
  if (int error = ReadFileBytes(HiscoreFilePath(), static_cast<size_t>(HISCORE_ENTRIES) * HISCORE_RECORD_SIZE,
                                bytes)) {
    HiscoreFileError(HiscoreFilePath(), error);
  }
  return DecodeHiscoreTable(bytes, HISCORE_ENTRIES);
}

void DrawTable(const HiscoreTable& table) {
  text::DrawText(130, 53, HEADING_COLOUR, "HISCORES");
  for (size_t i = 0; i < table.size(); ++i) {
    const int y = FIRST_ROW_Y + ROW_STEP * static_cast<int>(i);
    const std::string_view name(table[i].name);
    text::DrawText(20, y, NAME_COLOUR, name.substr(0, SHOWN_NAME_CHARS));
    text::DrawReal(276, y, TIME_COLOUR, table[i].seconds);
    text::DrawInt(1, y, PLACE_COLOUR, static_cast<int16_t>(i + 1));
  }
  text::DrawText(60, 192, FOOTER_COLOUR, "PRESS SPACE TO CONTINUE...");
}

// Left to right, four columns a frame: 80 frames.
void WipeTable() {
  for (int x = 0; x < gfx::SCREEN_WIDTH; x += WIPE_STEP) {
    gfx::CopyRect(gfx::BackgroundBuffer, x, TABLE_TOP, x, TABLE_TOP, WIPE_STEP, TABLE_HEIGHT);
    gfx::WaitRetrace();
  }
}

}  // namespace

bool showHiscoresAfterRace = false;

void ShowHiscores() {
  gfx::CopyRect(gfx::BackgroundBuffer, 0, TABLE_TOP, 0, TABLE_TOP, gfx::SCREEN_WIDTH, TABLE_HEIGHT);
  DrawTable(ReadShownTable());
  dev::WaitUntilKeyDown(dev::KEY_SPACE);
  dev::WaitUntilKeyUp(dev::KEY_SPACE);
  WipeTable();
  showHiscoresAfterRace = false;
}

}  // namespace zelk::hiscore
