#include "hiscore/hiscore_screen.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "dev/keyboard.h"
#include "gfx/buffers.h"
#include "gfx/screen.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "platform/faces/timer.h"
#include "platform/files/files.h"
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
  if (int error = platform::ReadFileBytes(HiscoreFilePath(), static_cast<size_t>(HISCORE_ENTRIES) * HISCORE_RECORD_SIZE,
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

EntryReplays entryReplays;

// The marker under the entry whose replay Enter plays: a line in the gap
// below its row, from the name to the time.
constexpr int MARKER_BELOW = 10;
constexpr int MARKER_X = 20;
constexpr int MARKER_WIDTH = 296;
constexpr uint8_t MARKER_COLOUR = FOOTER_COLOUR;
// A line about a replay that could not be played, between the table and
// the footer.
constexpr int MESSAGE_Y = 184;
constexpr uint8_t MESSAGE_COLOUR = 248;

int RowY(size_t entry) { return FIRST_ROW_Y + ROW_STEP * static_cast<int>(entry); }

void DrawMarker(size_t entry, bool shown) {
  const int y = RowY(entry) + MARKER_BELOW;
  if (shown) {
    std::memset(gfx::Screen() + y * gfx::SCREEN_WIDTH + MARKER_X, MARKER_COLOUR, MARKER_WIDTH);
  } else {
    gfx::CopyRect(gfx::BackgroundBuffer, MARKER_X, y, MARKER_X, y, MARKER_WIDTH, 1);
  }
}

// Down and Up move the marker to the next or the previous entry that has a
// replay.
void MoveMarker(const std::vector<size_t>& playable, size_t& at) {
  const bool down = dev::KeyDown[dev::KEY_DOWN] == 1 && at + 1 < playable.size();
  const bool up = dev::KeyDown[dev::KEY_UP] == 1 && at > 0;
  if (!down && !up) return;
  DrawMarker(playable[at], false);
  at = down ? at + 1 : at - 1;
  DrawMarker(playable[at], true);
  dev::ClearKeys();
}

// Up and Down move the marker over the entries that have a replay, Enter
// watches the marked one, Space (as without replays) or Esc leaves.
void ChooseReplays(const HiscoreTable& table, const std::vector<size_t>& playable) {
  size_t at = 0;
  DrawMarker(playable[at], true);
  for (;;) {
    if (dev::KeyDown[dev::KEY_SPACE] == 1) {
      dev::WaitUntilKeyUp(dev::KEY_SPACE);
      return;
    }
    if (dev::KeyDown[dev::KEY_ESC] == 1) {
      // Let go first: the title must not take it for its own Esc.
      dev::WaitUntilKeyUp(dev::KEY_ESC);
      return;
    }
    MoveMarker(playable, at);
    if (dev::KeyDown[dev::KEY_ENTER] == 1) {
      dev::ClearKeys();
      const std::string message = entryReplays.watch(table[playable[at]]);
      gfx::CopyRect(gfx::BackgroundBuffer, 0, TABLE_TOP, 0, TABLE_TOP, gfx::SCREEN_WIDTH, TABLE_HEIGHT);
      DrawTable(table);
      DrawMarker(playable[at], true);
      if (!message.empty()) {
        const int x =
            std::max(0, (gfx::SCREEN_WIDTH - text::GLYPH_ADVANCE * static_cast<int>(message.size())) / 2);
        text::DrawText(x, MESSAGE_Y, MESSAGE_COLOUR, message);
      }
      dev::ClearKeys();
    }
    platform::TheTimer().Idle("hiscore table");
  }
}

WorldRecords worldRecords;

// A line between the table and the footer, centred; an empty one clears it.
void DrawMessage(const std::string& message) {
  gfx::CopyRect(gfx::BackgroundBuffer, 0, MESSAGE_Y, 0, MESSAGE_Y, gfx::SCREEN_WIDTH, 8);
  if (message.empty()) return;
  const int x = std::max(0, (gfx::SCREEN_WIDTH - text::GLYPH_ADVANCE * static_cast<int>(message.size())) / 2);
  text::DrawText(x, MESSAGE_Y, MESSAGE_COLOUR, message);
}

void ClearTable() {
  gfx::CopyRect(gfx::BackgroundBuffer, 0, TABLE_TOP, 0, TABLE_TOP, gfx::SCREEN_WIDTH, TABLE_HEIGHT);
}

// The world's table in the local table's place, heading, rows and footer
// alike.
void DrawWorldTable(const HiscoreTable& rows) {
  text::DrawText(114, 53, HEADING_COLOUR, "WORLD RECORDS");
  for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(HISCORE_ENTRIES); ++i) {
    const int y = RowY(i);
    text::DrawText(20, y, NAME_COLOUR, std::string_view(rows[i].name).substr(0, SHOWN_NAME_CHARS));
    text::DrawReal(276, y, TIME_COLOUR, rows[i].seconds);
    text::DrawInt(1, y, PLACE_COLOUR, static_cast<int16_t>(i + 1));
  }
  text::DrawText(60, 192, FOOTER_COLOUR, "PRESS SPACE TO CONTINUE...");
}

// With a records server: the table as always, with the line about the race
// just sent once its answer comes, and W between it and the world's table
// of the track and laps.
void ShowWithWorld(const HiscoreTable& table, const std::vector<size_t>& playable) {
  size_t at = 0;
  bool world = false;
  bool fetching = false;
  std::string raceLine;
  if (!playable.empty()) DrawMarker(playable[at], true);
  for (;;) {
    for (const uint8_t key : {dev::KEY_SPACE, dev::KEY_ESC}) {
      if (dev::KeyDown[key] == 1) {
        dev::WaitUntilKeyUp(key);
        return;
      }
    }
    if (const std::string line = worldRecords.raceLine(); !line.empty()) {
      raceLine = line;
      if (!world) DrawMessage(raceLine);
    }
    if (dev::KeyDown[dev::KEY_W] == 1) {
      dev::ClearKeys();
      world = !world;
      ClearTable();
      if (world) {
        text::DrawText(114, 53, HEADING_COLOUR, "WORLD RECORDS");
        text::DrawText(60, 192, FOOTER_COLOUR, "PRESS SPACE TO CONTINUE...");
        DrawMessage("FETCHING...");
        worldRecords.fetch();
        fetching = true;
      } else {
        DrawTable(table);
        if (!playable.empty()) DrawMarker(playable[at], true);
        DrawMessage(raceLine);
      }
    }
    HiscoreTable rows;
    std::string problem;
    if (fetching && worldRecords.table(rows, problem)) {
      fetching = false;
      if (world) {
        DrawMessage(problem.empty() && rows.empty() ? "NO WORLD RECORDS YET" : problem);
        DrawWorldTable(rows);
      }
    }
    if (!world && !playable.empty()) {
      MoveMarker(playable, at);
      if (dev::KeyDown[dev::KEY_ENTER] == 1) {
        dev::ClearKeys();
        const std::string message = entryReplays.watch(table[playable[at]]);
        ClearTable();
        DrawTable(table);
        DrawMarker(playable[at], true);
        DrawMessage(message.empty() ? raceLine : message);
        dev::ClearKeys();
      }
    }
    platform::TheTimer().Idle("hiscore table");
  }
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

void SetEntryReplays(const EntryReplays& replays) { entryReplays = replays; }

void SetWorldRecords(const WorldRecords& world) { worldRecords = world; }

void ShowHiscores() {
  gfx::CopyRect(gfx::BackgroundBuffer, 0, TABLE_TOP, 0, TABLE_TOP, gfx::SCREEN_WIDTH, TABLE_HEIGHT);
  const HiscoreTable table = ReadShownTable();
  DrawTable(table);
  std::vector<size_t> playable;
  if (entryReplays.has && entryReplays.watch) {
    for (size_t i = 0; i < table.size(); ++i) {
      if (entryReplays.has(table[i])) playable.push_back(i);
    }
  }
  if (worldRecords.on && worldRecords.on()) {
    ShowWithWorld(table, playable);
  } else if (playable.empty()) {
    dev::WaitUntilKeyDown(dev::KEY_SPACE);
    dev::WaitUntilKeyUp(dev::KEY_SPACE);
  } else {
    ChooseReplays(table, playable);
  }
  WipeTable();
  showHiscoresAfterRace = false;
}

}  // namespace zelk::hiscore
