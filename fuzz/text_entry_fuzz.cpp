// Typed text: any bytes typed into the line entry (as UTF-8 from the
// keyboard's character service, valid or not, Backspace and Enter among
// them), at any place on the screen and with any length limit. The line
// that comes back holds only drawable capitals, no more of them than the
// limit lets in, and the game has its keyboard back.
//
// Bytes: x (a word), y, the length limit (a word), then what is typed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dev/keyboard.h"
#include "fuzz_input.h"
#include "platform/headless/headless_machine.h"
#include "gfx/buffers.h"
#include "text/enter_text.h"
#include "text/font.h"

using namespace zelk;

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "text entry fuzz: %s\n", what);
  std::abort();
}

bool Drawable(uint8_t c) { return c == ' ' || text::GlyphIndex(c).has_value(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzBytes bytes(data, size);
  const int x = bytes.Word() % 320;
  const int y = bytes.Byte() % 200;
  const uint16_t maxLength = static_cast<uint16_t>(bytes.Word() % 301);
  const std::vector<uint8_t> typed = bytes.Rest();

  // What is typed arrives at the first retrace, Enter (the key) at the
  // second: the entry ends there if the text held no line end of its own.
  fuzz::ScriptBuilder script;
  script.Text(1, std::string(typed.begin(), typed.end()));
  script.Tap(2, dev::KEY_ENTER);
  platform::MachineConfig config;
  config.input = script.Build();
  config.echoConsole = false;
  config.frameLimit = 20;
  platform::HeadlessMachine machine(std::move(config), platform::HeadlessConfig{"", 0, 0});
  platform::SetMachine(&machine);
  std::vector<uint8_t> background(gfx::TRACK_FILE_SIZE, 9);
  gfx::BackgroundBuffer = background.data();
  machine.EnterGraphicsMode();
  dev::InstallKeyboard();
  std::string line = "left over";
  try {
    text::EnterText(x, y, maxLength, 249, line);
  } catch (const platform::ProgramExit&) {
    Check(false, "the entry did not end at Enter");
  }
  Check(line.size() <= std::min<size_t>(maxLength, 255), "longer than the limit");
  for (char ch : line) {
    const auto c = static_cast<uint8_t>(ch);
    Check(Drawable(c), "a character that cannot be drawn");
    Check(!(c >= 'a' && c <= 'z') && c != 134 && c != 132 && c != 148, "a small letter");
  }
  Check(machine.GetKeyboardHandler() == &dev::OnKeyboardEvent, "the keyboard was not taken back");
  dev::RemoveKeyboard();
  gfx::BackgroundBuffer = nullptr;
  platform::SetMachine(nullptr);
  return 0;
}
