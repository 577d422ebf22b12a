// Shared by the hardening tests: a folder with the game's data files, whole
// runs of the program on a directed machine, runs in a child process (for
// signals and kills, which cannot be taken back in this one), and checks of
// the tables on disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "dev/keyboard.h"
#include "headless_fixture.h"
#include "hiscore/hiscore_file.h"
#include "hiscore/hiscore_record.h"
#include "platform/machine/machine.h"
#include "screen_director.h"
#include "shell/startup.h"

namespace zelk::testing {

namespace fs = std::filesystem;

inline std::vector<uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void PutBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Ten entries from `first` seconds up, a second apart: any finished race
// beats a table of slow times.
inline std::vector<uint8_t> TableFrom(double first, const std::string& prefix = "SLOW") {
  hiscore::HiscoreTable table;
  for (int i = 0; i < hiscore::HISCORE_ENTRIES; ++i)
    table.push_back({prefix + std::to_string(i + 1), first + i});
  return hiscore::EncodeHiscoreTable(table);
}

// What the game may leave on disk: ten whole entries in ascending order.
inline ::testing::AssertionResult IsCompleteTable(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != static_cast<size_t>(hiscore::HISCORE_ENTRIES) * hiscore::HISCORE_RECORD_SIZE) {
    return ::testing::AssertionFailure() << "the table has " << bytes.size() << " bytes";
  }
  const hiscore::HiscoreTable table = hiscore::DecodeHiscoreTable(bytes, hiscore::HISCORE_ENTRIES);
  for (size_t i = 1; i < table.size(); ++i) {
    if (table[i].seconds < table[i - 1].seconds) {
      return ::testing::AssertionFailure()
             << "entry " << i + 1 << " (" << table[i].seconds << " s) stands below a slower one ("
             << table[i - 1].seconds << " s)";
    }
  }
  return ::testing::AssertionSuccess();
}

inline bool TableHolds(const std::vector<uint8_t>& bytes, const std::string& name) {
  for (const hiscore::HiscoreEntry& e : hiscore::DecodeHiscoreTable(bytes, hiscore::HISCORE_ENTRIES)) {
    if (e.name == name) return true;
  }
  return false;
}

// A fresh folder with the generated pictures and tracks; the test runs in it.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    for (const char* name : {"ZELKburn.bin", "gfx.bin", "bana1.lev"}) {
      ASSERT_TRUE(fs::exists(dir_.Path() / name)) << name << " has not been generated into " << GameDataDir();
    }
  }
  fs::path At(const std::string& name) const { return dir_.Path() / name; }
  TempDir dir_;
};

// Runs `body` in a child process and hands back what it returned; the child
// ends without running anything of this process's test harness.
template <class Result, class Body>
Result InChild(Body body) {
  static_assert(std::is_trivially_copyable_v<Result>);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) ADD_FAILURE() << "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const Result result = body();
    const ssize_t n = ::write(pipeEnds[1], &result, sizeof result);
    ::_exit(n == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  Result result{};
  size_t got = 0;
  while (got < sizeof result) {
    const ssize_t n = ::read(pipeEnds[0], reinterpret_cast<char*>(&result) + got, sizeof result - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(got, sizeof result) << "the child ended without its result";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return result;
}

// Copies a string into a fixed field of a result that crosses the pipe.
template <size_t N>
void CopyText(char (&field)[N], const std::string& text) {
  std::strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

}  // namespace zelk::testing
