// F12 in the window: both pictures land in the folder "screenshots" beside
// the tables (here the current folder), made for them; a line on the
// terminal names them, and the game never sees the key.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "window_run.h"

namespace zelk::testing {
namespace {

// Width and height of a PNG file, 0 x 0 when it is none.
std::pair<int, int> PngSize(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
  const std::pair<int, int> size{static_cast<int>(image.width), static_cast<int>(image.height)};
  png_image_free(&image);
  return size;
}

class ScreenshotKeyTest : public WindowTest {};

TEST_F(ScreenshotKeyTest, F12WritesBothPicturesAndTheGameNeverSeesIt) {
  WindowRun run;
  run.endAt = 20;
  run.onFrame = [](WindowRun& r) {
    if (r.counted == 5) PushKey(SDL_SCANCODE_F12, true);
    if (r.counted == 8) PushKey(SDL_SCANCODE_F12, false);
  };
  std::string record;
  ::testing::internal::CaptureStderr();
  const int code = Play(run, true, "", &record);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(code, 0);

  const std::filesystem::path folder = dir_.Path() / "screenshots";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << said;
  std::vector<std::string> screens, shown;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("zelk-", 0) != 0 || entry.path().extension() != ".png") continue;
    (name.find("-320x200.png") != std::string::npos ? screens : shown).push_back(name);
  }
  ASSERT_EQ(screens.size(), 1u) << said;
  ASSERT_EQ(shown.size(), 1u) << said;
  EXPECT_EQ(PngSize(folder / screens[0]), std::make_pair(320, 200));
  // The window at scale 1: the picture 320 x 240, as a VGA monitor shows it.
  EXPECT_EQ(PngSize(folder / shown[0]), std::make_pair(320, 240)) << shown[0];
  EXPECT_NE(said.find(screens[0]), std::string::npos) << said;
  EXPECT_NE(said.find(shown[0]), std::string::npos) << said;
  EXPECT_NE(said.find(", in screenshots"), std::string::npos) << said;
  // Not a key of the game's: nothing in the record of its keys.
  EXPECT_EQ(record.find("88"), std::string::npos) << record;
  EXPECT_EQ(record.find("F12"), std::string::npos) << record;
}

}  // namespace
}  // namespace zelk::testing
