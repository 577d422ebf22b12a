// The colour rules the race and the title's screens rely on: the fixed car
// colours in every track palette, the shared start light, bright messages,
// a dark display strip, and title texts that read over the picture.
#include <algorithm>
#include <set>

#include "data_files.h"

namespace zelk::testing {
namespace {

double Distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

TEST(TrackPalettes, CarColoursAreRampsOfTheirHue) {
  for (const char* name : TRACK_FILES) {
    const GameFile t = GameFile::Load(name);
    EXPECT_EQ(t.Rgb(0), (std::array<int, 3>{0, 0, 0})) << name;
    EXPECT_LT(t.Luminance(1), 0.06) << name << ": the font's shadow";
    for (int i = 3; i <= 12; ++i) {
      const auto c = t.Rgb(i);
      EXPECT_GT(c[0], c[1] + 8) << name << " red " << i;
      EXPECT_GE(c[1], c[2]) << name << " red " << i;
      if (i > 3) {
        EXPECT_GT(t.Luminance(i), t.Luminance(i - 1)) << name << " red ramp at " << i;
      }
    }
    for (int i = 35; i <= 47; ++i) {
      const auto c = t.Rgb(i);
      EXPECT_GE(c[1] * 10, c[0] * 5) << name << " yellow " << i;  // green at least half the red
      EXPECT_GT(c[0], c[2] + 8) << name << " yellow " << i;
      if (i > 35) {
        EXPECT_GT(t.Luminance(i), t.Luminance(i - 1)) << name << " yellow ramp at " << i;
      }
    }
    for (int i = 15; i <= 30; ++i) {
      const auto c = t.Rgb(i);
      EXPECT_LE(std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}), 6) << name << " grey " << i;
      if (i > 15) {
        EXPECT_LE(t.Luminance(i), t.Luminance(i - 1)) << name << " greys darken from 15 to 30";
      }
    }
    EXPECT_GT(t.Luminance(15), 0.75) << name << ": the race display's labels";
  }
}

// Skid marks only ever raise an index from 192 up to 198, so 192 must be
// the asphalt nearly everywhere and each shade darker than the one before.
TEST(TrackPalettes, AsphaltTakesSkidMarksInDarkeningShades) {
  for (const char* name : TRACK_FILES) {
    const GameFile t = GameFile::Load(name);
    for (int i = 193; i <= 198; ++i) {
      EXPECT_LT(t.Luminance(i), t.Luminance(i - 1)) << name << " rubber shade " << i;
    }
    int road = 0, asphalt = 0;
    for (int p = 0; p < W * H; ++p) {
      road += IsRoadIndex(t.bytes[p]);
      asphalt += t.bytes[p] == 192;
    }
    EXPECT_GT(asphalt, road * 3 / 4) << name << ": " << asphalt << " of " << road
                                     << " road pixels take marks";
  }
}

TEST(TrackPalettes, PicturesKeepOffTheYellowCarsColours) {
  for (const char* name : TRACK_FILES) {
    const GameFile t = GameFile::Load(name);
    int used = 0;
    for (int p = 0; p < W * H; ++p) used += t.bytes[p] >= 35 && t.bytes[p] <= 47;
    EXPECT_EQ(used, 0) << name;
  }
}

TEST(TrackPalettes, StartLightLooksTheSameOnEveryTrack) {
  const GameFile sheet = GameFile::Load("gfx.bin");
  std::set<int> used;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 120; ++x) used.insert(sheet.At(x, y));
  }
  std::set<int> lit;
  for (int image = 0; image < 4; ++image) {
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 30; ++x) {
        if (sheet.At(image * 30 + x, y) != sheet.At(x, y)) lit.insert(image);
      }
    }
  }
  EXPECT_EQ(lit, (std::set<int>{1, 2, 3})) << "each image differs from the first";
  for (int index : used) {
    EXPECT_TRUE(index == 0 || (index >= 240 && index <= 252)) << "the light uses index " << index;
    for (const char* name : TRACK_FILES) {
      EXPECT_EQ(GameFile::Load(name).Rgb(index), sheet.Rgb(index)) << name << " index " << index;
    }
  }
}

TEST(TrackPalettes, MessagesAndDisplayStripRead) {
  for (const char* name : TRACK_FILES) {
    const GameFile t = GameFile::Load(name);
    // "GET READY!" and "GO!" in 253 over the middle of the track.
    double under = 0;
    for (int y = 100; y < 108; ++y) {
      for (int x = 125; x < 195; ++x) under += t.Luminance(t.At(x, y));
    }
    under /= 8 * 70;
    EXPECT_GT(t.Luminance(253), 0.8) << name;
    EXPECT_GT(t.Luminance(253) - under, 0.3) << name;
    // The strip behind the race display: dark, labels in 15, values in 9.
    double brightest = 0;
    for (int y = 192; y < H; ++y) {
      for (int x = 0; x < W; ++x) brightest = std::max(brightest, t.Luminance(t.At(x, y)));
    }
    EXPECT_LT(brightest, 0.2) << name;
    EXPECT_GT(t.Luminance(15) - brightest, 0.5) << name;
    EXPECT_GT(t.Luminance(9) - brightest, 0.25) << name;
  }
}

TEST(TitlePalette, TextColoursAreDistinctAndReadOverThePicture) {
  const GameFile title = GameFile::Load("ZELKburn.bin");
  EXPECT_LT(title.Luminance(1), 0.06) << "the font's shadow";
  const int texts[] = {240, 242, 245, 246, 247, 248, 249, 250, 251, 252, 255};
  // The brightest few per cent of the picture where the screens write.
  std::vector<double> below;
  for (int y = 45; y < H; ++y) {
    for (int x = 0; x < W; ++x) below.push_back(title.Luminance(title.At(x, y)));
  }
  std::sort(below.begin(), below.end());
  const double bright = below[below.size() * 95 / 100];
  double strip = 0;
  for (int y = 191; y < H; ++y) {
    for (int x = 0; x < W; ++x) strip = std::max(strip, title.Luminance(title.At(x, y)));
  }
  for (int a : texts) {
    EXPECT_GT(title.Luminance(a) - bright, 0.2) << "text colour " << a;
    EXPECT_GT(title.Luminance(a) - strip, 0.4) << "text colour " << a << " on the scroller's strip";
    for (int b : texts) {
      if (a < b) {
        EXPECT_GT(Distance(title.Rgb(a), title.Rgb(b)), 12) << a << " and " << b << " look alike";
      }
    }
  }
  // The picture itself leaves the text colours to the texts.
  for (int p = 0; p < W * H; ++p) ASSERT_LT(title.bytes[p], 240) << "pixel " << p;
}

}  // namespace
}  // namespace zelk::testing
