// Full screen toggled in the window is kept: the settings file says so as
// soon as F11 has done it, and says so again after the way back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings_file.h"
#include "window_run.h"

namespace zelk::testing {
namespace {

std::string g_afterFirst;

std::string SettingsFileText() {
  std::ifstream in("settings.ini");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void TapF11Twice(WindowRun& run) {
  if (run.counted == 5 || run.counted == 40) PushKey(SDL_SCANCODE_F11, true);
  if (run.counted == 6 || run.counted == 41) PushKey(SDL_SCANCODE_F11, false);
  if (run.counted == 30) g_afterFirst = SettingsFileText();
}

class FullscreenSettingTest : public WindowTest {
 protected:
  void TearDown() override { settings::CloseSettings(); }
};

TEST_F(FullscreenSettingTest, F11IsWrittenToTheSettingsFile) {
  ASSERT_TRUE(settings::OpenSettings("settings.ini", true, {}).empty());
  WindowRun run;
  run.endAt = 60;
  run.onFrame = &TapF11Twice;
  std::string record;
  ASSERT_EQ(Play(run, false, "", &record), 0);
  EXPECT_NE(g_afterFirst.find("fullscreen = on\n"), std::string::npos) << g_afterFirst;
  EXPECT_NE(SettingsFileText().find("fullscreen = off\n"), std::string::npos) << SettingsFileText();
  // The window's key never reached the game.
  EXPECT_EQ(record.find("F11"), std::string::npos) << record;
}

}  // namespace
}  // namespace zelk::testing
