// The car textures and rotation tables built at start-up.
#include "gfx/car_textures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/car_rasterizer.h"
#include "headless_fixture.h"

namespace zelk::testing {
namespace {

// Checks what gfx::InitGraphics leaves behind: tables indexed by whole degrees, both car textures
// in one block, and the edge rows. A second boot with a set amount of free memory then finds the
// least it accepts.
class CarTexturesTest : public HeadlessTest {
 protected:
  // Runs after a failed start-up or a release in the test too, so releasing with nothing held must
  // be harmless.
  void TearDown() override {
    gfx::ReleaseCarTextures();
    HeadlessTest::TearDown();
  }
  void BootWithFreeMemory(uint64_t bytes) {
    platform::MachineConfig config;
    config.freeMemoryOverride = bytes;
    Boot(config);
  }
};

TEST_F(CarTexturesTest, TablesAndTexels) {
  ASSERT_TRUE(gfx::InitGraphics());
  EXPECT_EQ(gfx::SinTable[0], 0.0);
  EXPECT_EQ(gfx::CosTable[0], 1.0);
  EXPECT_EQ(gfx::SinTable[90], 1.0);
  EXPECT_EQ(gfx::CosTable[180], -1.0);
  // 30 and 60 degrees have no exact radian value, so these allow for rounding.
  EXPECT_NEAR(gfx::SinTable[30], 0.5, 1e-12);
  EXPECT_NEAR(gfx::CosTable[60], 0.5, 1e-12);
  const uint8_t* red = gfx::CarTextures;
  const uint8_t* yellow = gfx::CarTextures + 4096;
  for (const uint8_t* t : {red, yellow}) {
    EXPECT_EQ(t[0], 0xFF);
    EXPECT_EQ(t[13 * 256 + 31], 0xFF);
    EXPECT_EQ(t[1 * 256 + 6], 0x00);
  }
  EXPECT_EQ(red[2 * 256 + 2], 0x06);
  EXPECT_EQ(yellow[2 * 256 + 2], 0x26);
  // Fourteen rows, each as in its bitmap; row 14 is not part of it.
  for (int k = 1; k <= 2; ++k) {
    for (int v = 0; v < 14; ++v) {
      for (int u = 0; u < 32; ++u) {
        // Rows are 256 bytes apart though only 32 are used: car 2's texel (2,2) is at 4096 + 512 +
        // 2 = 4610.
        ASSERT_EQ(gfx::CarTextures[(k - 1) * 4096 + v * 256 + u], gfx::carBitmaps[k][v][u])
            << k << " " << u << "," << v;
      }
    }
  }
  for (const gfx::EdgeRow& row : gfx::EdgeTable) EXPECT_EQ(row.ax, 0xFFFF);
}

TEST_F(CarTexturesTest, FreeMemoryOfExactly65520BytesIsEnough) {
  BootWithFreeMemory(65520);
  EXPECT_TRUE(gfx::InitGraphics());
  EXPECT_NE(gfx::CarTextures, nullptr);
  // Without this, the null check below could see the first boot's textures.
  gfx::ReleaseCarTextures();
  BootWithFreeMemory(65519);
  EXPECT_FALSE(gfx::InitGraphics());
  EXPECT_EQ(gfx::CarTextures, nullptr);
  EXPECT_TRUE(Machine().InGraphicsMode());  // switched first, whatever follows
}

}  // namespace
}  // namespace zelk::testing
