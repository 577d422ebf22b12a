// What the fuzz targets make of their bytes: a reader that hands them out
// field by field (zeros once they run out), and key events built frame by
// frame into an input script.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/run/input_script.h"

namespace zelk::fuzz {

class FuzzBytes {
 public:
  FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  // The next `n` bytes (fewer at the end).
  std::vector<uint8_t> Take(size_t n) {
    n = std::min(n, size_ - at_);
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
    at_ += n;
    return out;
  }
  std::vector<uint8_t> Rest() { return Take(size_ - at_); }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class ScriptBuilder {
 public:
  ScriptBuilder& Down(uint64_t frame, uint8_t key) { return Add(frame, platform::InputKind::Down, key); }
  ScriptBuilder& Up(uint64_t frame, uint8_t key) { return Add(frame, platform::InputKind::Up, key); }
  // Down at `frame`, up `hold` frames later.
  ScriptBuilder& Tap(uint64_t frame, uint8_t key, uint64_t hold = 2) {
    Down(frame, key);
    return Up(frame + hold, key);
  }
  ScriptBuilder& Text(uint64_t frame, std::string_view utf8) {
    platform::InputEvent e;
    e.frame = frame;
    e.kind = platform::InputKind::Text;
    e.text = std::string(utf8);
    events_.push_back(std::move(e));
    return *this;
  }
  platform::InputScript Build() {
    platform::InputScript script;
    script.events = events_;
    std::stable_sort(
        script.events.begin(), script.events.end(),
        [](const platform::InputEvent& a, const platform::InputEvent& b) { return a.frame < b.frame; });
    return script;
  }

 private:
  ScriptBuilder& Add(uint64_t frame, platform::InputKind kind, uint8_t key) {
    platform::InputEvent e;
    e.frame = std::max<uint64_t>(frame, 1);
    e.kind = kind;
    e.key = key;
    events_.push_back(e);
    return *this;
  }
  std::vector<platform::InputEvent> events_;
};

// Frames of a run from its start: the title has faded in by this one.
constexpr uint64_t TITLE_SHOWN_FRAME = 70;
// From the Space that starts a race to its first racing frame: the track
// fades in (64 frames) and the start light counts down (4.6 s).
constexpr uint64_t RACE_START_DELAY = 400;

}  // namespace zelk::fuzz
