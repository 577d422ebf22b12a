// The game's files are regular files: whatever else holds a name (a FIFO, a
// device, a folder, or a link to one) is refused at once, never waited on,
// and a rewrite never puts a file in its place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/files/files.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

bool IsKind(const std::string& path, mode_t kind) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

int TempFilesIn(const fs::path& folder) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().find(".tmp.") != std::string::npos;
  return n;
}

TEST(ReplaceFileAtomicallyTest, WritesThroughALinkOnlyToARegularFile) {
  TempDir dir;
  std::ofstream("table.txt") << "old";
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  fs::create_directories("folder");
  fs::create_symlink("table.txt", "to-table");
  fs::create_symlink("fifo", "to-fifo");
  fs::create_symlink("to-fifo", "to-to-fifo");
  fs::create_symlink("/dev/null", "to-device");
  fs::create_symlink("folder", "to-folder");
  fs::create_symlink("new.txt", "to-nothing");
  const struct {
    const char* name;
    int error;
    const char* target;  // what the name leads to
    mode_t kind;         // what that is afterwards
  } cases[] = {
      {"to-table", 0, "table.txt", S_IFREG},
      {"to-nothing", 0, "new.txt", S_IFREG},
      {"fifo", EINVAL, "fifo", S_IFIFO},
      {"to-fifo", EINVAL, "fifo", S_IFIFO},
      {"to-to-fifo", EINVAL, "fifo", S_IFIFO},
      {"to-device", EINVAL, "/dev/null", S_IFCHR},
      {"folder", EISDIR, "folder", S_IFDIR},
      {"to-folder", EISDIR, "folder", S_IFDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ReplaceFileAtomically(c.name, {'n', 'e', 'w'}), c.error);
    EXPECT_TRUE(IsKind(c.target, c.kind));
    if (c.error == 0) {
      EXPECT_EQ(ReadFileText(c.target), "new");
    }
    // A link stays a link, and nothing is left behind.
    if (std::string(c.name).rfind("to-", 0) == 0) {
      EXPECT_TRUE(fs::is_symlink(c.name));
    }
    EXPECT_EQ(TempFilesIn("."), 0);
    EXPECT_EQ(TempFilesIn("/dev"), 0);
  }
}

// A FIFO without a writer (or reader), a device and a folder, against every
// way in: each answers at once; a regular file opens.
TEST(GameFilesTest, OnlyARegularFileOpensAndNothingWaits) {
  TempDir dir;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  fs::create_directories("folder");
  std::ofstream("file.txt") << "text";
  fs::create_symlink("fifo", "to-fifo");
  const auto read = [](const std::string& path) {
    std::FILE* file = nullptr;
    const int error = platform::OpenFileToRead(path, file);
    if (file) std::fclose(file);
    return error;
  };
  const auto write = [](bool append) {
    return [append](const std::string& path) {
      std::FILE* file = nullptr;
      const int error = platform::OpenFileToWrite(path, append, file);
      if (file) std::fclose(file);
      return error;
    };
  };
  const auto bytes = [](const std::string& path) {
    std::vector<uint8_t> b;
    return platform::ReadFileBytes(path, 100, b);
  };
  const auto lock = [](const std::string& path) { return platform::FileLock(path).Error(); };
  const struct {
    const char* way;
    std::function<int(const std::string&)> open;
  } ways[] = {
      {"to read", read},       {"to write", write(false)},           {"to append", write(true)},
      {"bounded", bytes},      {"probed", platform::ProbeFile},       {"locked", lock},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    EXPECT_EQ(w.open("fifo"), EINVAL);
    EXPECT_EQ(w.open("/dev/null"), EINVAL);
    EXPECT_EQ(w.open("file.txt"), 0);
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_EQ(ReadFileText("file.txt"), std::string(w.way) == "to write" ? "" : "text");
    std::ofstream("file.txt") << "text";
  }
  // A link is followed to what it points to, but never for the lock, whose
  // file the game makes itself.
  EXPECT_EQ(read("to-fifo"), EINVAL);
  EXPECT_EQ(write(true)("to-fifo"), EINVAL);
  EXPECT_EQ(lock("to-fifo"), ELOOP);
  // A folder is a folder, whichever way; a name that is free is made only to
  // write.
  EXPECT_EQ(read("folder"), EISDIR);
  EXPECT_EQ(write(false)("folder"), EISDIR);
  EXPECT_EQ(bytes("folder"), EISDIR);
  EXPECT_EQ(read("missing"), ENOENT);
  EXPECT_EQ(write(true)("made.txt"), 0);
  EXPECT_TRUE(fs::is_regular_file("made.txt"));

  EXPECT_EQ(platform::FileErrorText(EINVAL), "it is not a regular file");
  EXPECT_EQ(platform::FileErrorText(EISDIR), "it is a folder");
  EXPECT_EQ(platform::FileErrorText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace zelk::testing
