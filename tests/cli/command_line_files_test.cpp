// The files and folders the command line names, tried as a careless or a
// hostile user would: every case ends with a message on standard error that
// names the file and the right exit status (2 before the run, 1 when a write
// fails during it), never a run that quietly loses its output. Read-only and
// full folders are small file systems of their own, mounted in a private
// mount namespace for the one run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless_fixture.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// What a folder of the run is: a small file system mounted there for it.
enum class Mount { None, ReadOnly, Full };

// `unshare -m` as root, else with a user namespace; "" when neither works.
const std::string& Unshare() {
  static const std::string command = [] {
    for (const char* u : {"unshare -m", "unshare -rm"}) {
      if (std::system((std::string(u) + " true >/dev/null 2>&1").c_str()) == 0) return std::string(u);
    }
    return std::string();
  }();
  return command;
}

// Runs the headless game in `dir` with `args`; `mount` puts a file system
// on the folder `mounted` first, and `after` runs while it is still there.
Outcome RunGame(const fs::path& dir, const std::string& args, Mount mount = Mount::None,
                const std::string& mounted = "", const std::string& after = "true") {
  // `timeout` ends a run that waits after all.
  std::string game = "timeout 60 '" + std::string(ZELK_HEADLESS_EXE) + "' --headless " + args +
                     " >out.txt 2>err.txt </dev/null";
  if (mount != Mount::None) {
    const std::string options = mount == Mount::ReadOnly ? "ro,size=64k" : "size=40k";
    game = Unshare() + " sh -c \"mount -t tmpfs -o " + options + " tmpfs '" + mounted + "' || exit 99; " +
           game + "; status=\\$?; " + after + "; exit \\$status\"";
  }
  const int status = std::system(("cd '" + dir.string() + "' && " + game).c_str());
  Outcome o;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  o.out = ReadFileText(dir / "out.txt");
  o.err = ReadFileText(dir / "err.txt");
  return o;
}

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

class CommandLineFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.CopyGameData();
    std::ofstream(At("afile")) << "x";
    // Opened to read or write, a FIFO waits for its other end: no file of
    // the run may be one.
    ::mkfifo(At("fifo").c_str(), 0600);
    // Past the input files' bound, in no room at all (a sparse file).
    std::ofstream(At("huge.txt")) << "";
    fs::resize_file(At("huge.txt"), (64u << 20) + 1);
    fs::create_directories(At("folder"));
    fs::create_directories(At("mnt"));
    // A bad line with escape bytes that would retitle a terminal, then a
    // kilobyte more of it.
    std::ofstream(At("hostile.txt")) << "5 down \x1b]0;owned\x07" << std::string(1000, 'A') << "\n";
  }
  fs::path At(const std::string& name) const { return dir_.Path() / name; }
  TempDir dir_;
};

struct Case {
  const char* what;
  std::string args;
  int status;
  const char* message;  // a part of the message on standard error
};

void Expect(const Case& c, const Outcome& o) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  EXPECT_EQ(o.err.rfind("zelk: ", 0), 0u) << o.err;
  EXPECT_EQ(o.out, "") << "the message goes to standard error";
  // A short message, and nothing in it a terminal would take as a command.
  EXPECT_LT(o.err.size(), 600u);
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(o.err.find('\x07'), std::string::npos);
}

TEST_F(CommandLineFilesTest, EveryFileTheRunCannotUseEndsItWithAMessage) {
  std::string manyRanges;
  for (int i = 0; i < 100; ++i) manyRanges += (i ? "," : "") + std::string("1-900000");
  const Case cases[] = {
      {"a dump folder that is a file", "--frames 5 --dump-frames 2 --dump-dir afile", 2,
       "cannot use the dump folder 'afile': it is not a folder"},
      {"a dump folder inside a file", "--frames 5 --dump-frames 2 --dump-dir afile/dumps", 2,
       "cannot make the dump folder 'afile/dumps'"},
      {"an empty dump folder name", "--frames 5 --dump-frames 2 --dump-dir ''", 2,
       "--dump-dir needs a folder name"},
      {"a record file in a missing folder", "--frames 5 --record missing/run.rec", 2,
       "cannot write the record file 'missing/run.rec': No such file or directory"},
      {"a record file that is a folder", "--frames 5 --record folder", 2,
       "cannot write the record file 'folder': it is a folder"},
      {"a record file that is a device", "--frames 5 --record /dev/full", 2,
       "cannot write the record file '/dev/full': it is not a regular file"},
      {"an empty record file name", "--frames 5 --record ''", 2, "--record needs a file name"},
      {"an input file that is a folder", "--frames 5 --input folder", 2,
       "cannot read the input file 'folder': it is a folder"},
      {"a missing input file", "--frames 5 --input nothing.txt", 2,
       "cannot read the input file 'nothing.txt': No such file or directory"},
      {"an empty input file name", "--frames 5 --input ''", 2, "--input needs a file name"},
      {"an input file over the bound", "--frames 5 --input huge.txt", 2,
       "cannot read the input file 'huge.txt': it is larger than 64 MB"},
      {"an input file that is a FIFO", "--frames 5 --input fifo", 2,
       "cannot read the input file 'fifo': it is not a regular file"},
      {"an input file that is a device", "--frames 5 --input /dev/zero", 2,
       "cannot read the input file '/dev/zero': it is not a regular file"},
      {"a record file that is a FIFO", "--frames 5 --record fifo", 2,
       "cannot write the record file 'fifo': it is not a regular file"},
      {"a sound file that is a FIFO", "--frames 5 --wav fifo", 2,
       "cannot write the sound file 'fifo': it is not a regular file"},
      {"a results file that is a FIFO", "--frames 5 --results fifo", 2,
       "cannot write the results file 'fifo': it is not a regular file"},
      {"a results file that is a folder", "--frames 5 --results folder", 2,
       "cannot write the results file 'folder': it is a folder"},
      {"a sound file in a missing folder", "--frames 5 --wav missing/run.wav", 2,
       "cannot write the sound file 'missing/run.wav': No such file or directory"},
      {"a sound file that is a folder", "--frames 5 --wav folder", 2,
       "cannot write the sound file 'folder': it is a folder"},
      {"an empty sound file name", "--frames 5 --wav ''", 2, "--wav needs a file name"},
      {"frame lists of a hundred long ranges", "--frames 5 --dump-frames " + manyRanges, 2,
       "--dump-frames names more than 1000000 frames"},
      {"a hostile input line", "--frames 5 --input hostile.txt", 2,
       "hostile.txt:1: unknown key '\\x1B]0;owned\\x07AAAAAAAA"},
      {"a hostile option", "--frames 5 \"$(printf -- '--\\033[2J')\"", 2, "unknown option '--\\x1B[2J'"},
  };
  for (const Case& c : cases) Expect(c, RunGame(dir_.Path(), c.args));
  EXPECT_FALSE(fs::exists(At("missing")));
}

TEST_F(CommandLineFilesTest, ReadOnlyAndFullFoldersEndTheRunWithAMessage) {
  if (Unshare().empty()) GTEST_SKIP() << "no private mount namespace for the small file systems";
  const struct {
    Case c;
    Mount mount;
  } cases[] = {
      {{"a read-only dump folder", "--frames 5 --dump-frames 2 --dump-dir mnt", 2,
        "cannot write into the dump folder 'mnt': Read-only file system"},
       Mount::ReadOnly},
      {{"a record file in a read-only folder", "--frames 5 --record mnt/run.rec", 2,
        "cannot write the record file 'mnt/run.rec': Read-only file system"},
       Mount::ReadOnly},
      {{"a sound file in a read-only folder", "--frames 5 --wav mnt/run.wav", 2,
        "cannot write the sound file 'mnt/run.wav': Read-only file system"},
       Mount::ReadOnly},
      {{"dumps onto a full disk", "--frames 100 --dump-frames 1-100 --dump-dir mnt", 1,
        "No space left on device"},
       Mount::Full},
      {{"a sound file onto a full disk", "--frames 3000 --wav mnt/run.wav", 1,
        "cannot write the sound file 'mnt/run.wav': No space left on device"},
       Mount::Full},
  };
  for (const auto& k : cases) Expect(k.c, RunGame(dir_.Path(), k.c.args, k.mount, "mnt"));

  // The sound that did reach the full disk is a whole WAV file: its header
  // counts what is there.
  RunGame(dir_.Path(), "--frames 3000 --wav mnt/run.wav", Mount::Full, "mnt", "cp mnt/run.wav kept.wav");
  const std::string wav = ReadFileText(At("kept.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(U32(wav, 40), wav.size() - 44);
}

TEST_F(CommandLineFilesTest, AMissingDumpFolderIsMadeAndFilled) {
  const Outcome o = RunGame(dir_.Path(), "--frames 5 --dump-frames 2,4 --dump-dir new/dumps");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  for (const char* name : {"frame-000002.png", "frame-000002.bin", "frame-000004.png"}) {
    EXPECT_GT(fs::file_size(At("new/dumps") / name), 0u) << name;
  }
  // Each written under a name of its own, then renamed: none is left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(At("new/dumps"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-000002.bin", "frame-000002.png", "frame-000004.bin",
                                             "frame-000004.png"}));
}

// The closing screen on a terminal of its own (script), then without one.
TEST_F(CommandLineFilesTest, TheClosingScreenFitsTheConsole) {
  std::ofstream(At("esc.txt")) << "70 down ESC\n";
  const struct {
    const char* what;
    const char* environment;
    bool terminal;
    bool escapes;  // colours
    bool unicode;  // the box and block characters
  } cases[] = {
      {"a colour terminal", "TERM=xterm LANG=C.UTF-8", true, true, true},
      {"a dumb terminal", "TERM=dumb LANG=C.UTF-8", true, false, true},
      {"no terminal", "TERM=xterm LANG=C.UTF-8", false, false, true},
      {"a terminal without UTF-8", "TERM=xterm LANG=C", true, true, false},
      {"no locale at all", "TERM=xterm", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string game = "env -u LC_ALL -u LC_CTYPE -u LANG -u NO_COLOR " + std::string(c.environment) +
                             " '" + ZELK_HEADLESS_EXE + "' --headless --input esc.txt";
    const std::string run = c.terminal ? "script -qec \"" + game + "\" /dev/null" : game;
    const std::string command =
        "cd '" + dir_.Path().string() + "' && " + run + " >out.txt 2>err.txt </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileText(At("err.txt"));
    const std::string out = ReadFileText(At("out.txt"));
    ASSERT_NE(out.find("ZELK Racing Version 1.01"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b') != std::string::npos, c.escapes);
    EXPECT_EQ(out.find("\xE2\x96\x88") != std::string::npos, c.unicode) << "the panel's edge, U+2588";
    if (!c.unicode) {
      for (const char ch : out) ASSERT_LT(static_cast<unsigned char>(ch), 0x80u) << "plain ASCII only";
      EXPECT_NE(out.find("#####"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zelk::testing
