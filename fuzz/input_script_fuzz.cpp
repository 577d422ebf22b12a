// Input files of the command line: any bytes either parse into events or are
// refused with a message; the events that parse then drive a short run of
// the game through its title, menus and races.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/run/input_script.h"

using namespace zelk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::InputScript script;
  try {
    script = platform::ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  } catch (const platform::InputScriptError&) {
    return 0;
  }
  constexpr uint64_t FRAMES = 1500;
  // Folded into the run's frames; the machine takes events in frame order.
  for (auto& e : script.events) e.frame = 1 + e.frame % FRAMES;
  std::stable_sort(
      script.events.begin(), script.events.end(),
      [](const platform::InputEvent& a, const platform::InputEvent& b) { return a.frame < b.frame; });
  fuzz::EnterWorkFolder();
  platform::MachineConfig config;
  config.input = std::move(script);
  config.frameLimit = FRAMES;
  config.seed = 1;
  fuzz::RunGame(std::move(config));
  return 0;
}
