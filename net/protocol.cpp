#include "net/protocol.h"

namespace zelk::net {
namespace {

// Little-endian writing.
class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Bytes(const uint8_t* p, size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reading that never goes past the end: a short read sets the failed flag
// and gives zeros, and the packet is refused at the end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8() {
    if (pos_ + 1 > size_) return Fail();
    return data_[pos_++];
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  uint64_t U64() {
    const uint64_t lo = U32();
    return lo | (static_cast<uint64_t>(U32()) << 32);
  }
  // n bytes, only if all n are there.
  bool Bytes(size_t n, std::vector<uint8_t>& out) {
    if (n > size_ - pos_) {
      Fail();
      return false;
    }
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ >= size_; }
  // The whole packet read, and not a byte more or less.
  bool Done() const { return !failed_ && pos_ == size_; }
  // What follows is not ours to read.
  void SkipRest() {
    if (!failed_) pos_ = size_;
  }

 private:
  uint8_t Fail() {
    failed_ = true;
    pos_ = size_;
    return 0;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

bool ValidSettings(const RaceSettings& s) {
  return s.track >= 1 && s.track <= TRACKS && (s.laps == 3 || s.laps == 6 || s.laps == 9) &&
         s.inputDelay >= 1 && s.inputDelay <= MAX_INPUT_DELAY;
}

void WriteSettings(Writer& w, const RaceSettings& s) {
  w.U8(s.track);
  w.U8(s.laps);
  w.U8(s.lakris ? 1 : 0);
  w.U8(s.inputDelay);
}

bool ReadSettings(Reader& r, RaceSettings& s) {
  s.track = r.U8();
  s.laps = r.U8();
  const uint8_t lakris = r.U8();
  s.inputDelay = r.U8();
  s.lakris = lakris == 1;
  return lakris <= 1 && ValidSettings(s);
}

// Printable ASCII only: the version is shown to the player.
bool PlainText(const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) {
    if (b < 0x20 || b > 0x7E) return false;
  }
  return true;
}

// An input byte of an INPUTS packet that begins a run of two or more.
constexpr uint8_t RUN_FOLLOWS = 0x40;
// The longest run one input and its length byte can say.
constexpr size_t LONGEST_RUN = 257;
// The bits of an INPUTS packet's sixth byte that say how far behind the end
// of its inputs the sender runs; the other five say how far ahead it runs.
constexpr uint8_t BEHIND_BITS = 0x07;
// An INPUTS packet's first byte: this bit, and the race's low 7 bits.
constexpr uint8_t INPUTS_KIND_BIT = 0x80;

struct EncodeVisitor {
  Writer& w;
  void operator()(const Hello& m) {
    w.U8(static_cast<uint8_t>(Kind::Hello));
    w.U32(m.magic);
    w.U16(m.protocol);
    const size_t n = m.gameVersion.size() < MAX_VERSION_LENGTH ? m.gameVersion.size() : MAX_VERSION_LENGTH;
    w.U8(static_cast<uint8_t>(n));
    w.Bytes(reinterpret_cast<const uint8_t*>(m.gameVersion.data()), n);
    for (uint32_t c : m.trackChecksums) w.U32(c);
  }
  void operator()(const Refuse& m) {
    w.U8(static_cast<uint8_t>(Kind::Refuse));
    w.U8(static_cast<uint8_t>(m.reason));
    w.U8(m.track);
  }
  void operator()(const Settings& m) {
    w.U8(static_cast<uint8_t>(Kind::Settings));
    WriteSettings(w, m.settings);
  }
  void operator()(const Start& m) {
    w.U8(static_cast<uint8_t>(Kind::Start));
    w.U32(m.race);
    WriteSettings(w, m.settings);
  }
  void operator()(const Ready&) { w.U8(static_cast<uint8_t>(Kind::Ready)); }
  void operator()(const GiveUp& m) {
    w.U8(static_cast<uint8_t>(Kind::GiveUp));
    w.U32(m.race);
    w.U32(m.frame);
  }
  void operator()(const Checksum& m) {
    w.U8(static_cast<uint8_t>(Kind::Checksum));
    w.U32(m.race);
    w.U32(m.frame);
    w.U64(m.hash);
  }
  void operator()(const Goodbye&) { w.U8(static_cast<uint8_t>(Kind::Goodbye)); }
  void operator()(const Alive&) { w.U8(static_cast<uint8_t>(Kind::Alive)); }
  void operator()(const Inputs& m) {
    // The kind and the race's low 7 bits in one byte.
    w.U8(static_cast<uint8_t>(INPUTS_KIND_BIT | (m.race & RACE_BITS)));
    w.U16(static_cast<uint16_t>(m.firstFrame));
    w.U16(static_cast<uint16_t>(m.wantFrame));
    // How far behind and ahead the sender runs, in one byte.
    w.U8(static_cast<uint8_t>((m.behind & BEHIND_BITS) | (static_cast<uint8_t>(m.ahead) << 3)));
    // Runs of one input: the input, with RUN_FOLLOWS when a byte of its
    // length less two comes next.
    for (size_t i = 0; i < m.inputs.size();) {
      size_t n = 1;
      while (i + n < m.inputs.size() && m.inputs[i + n] == m.inputs[i] && n < LONGEST_RUN) ++n;
      if (n == 1) {
        w.U8(m.inputs[i]);
      } else {
        w.U8(static_cast<uint8_t>(m.inputs[i] | RUN_FOLLOWS));
        w.U8(static_cast<uint8_t>(n - 2));
      }
      i += n;
    }
  }
};

std::optional<Message> DecodeBody(Kind kind, Reader& r) {
  switch (kind) {
    case Kind::Hello: {
      Hello m;
      m.magic = r.U32();
      m.protocol = r.U16();
      if (m.magic != HELLO_MAGIC) return std::nullopt;
      const uint8_t n = r.U8();
      std::vector<uint8_t> version;
      if (n > MAX_VERSION_LENGTH || !r.Bytes(n, version) || !PlainText(version)) return std::nullopt;
      m.gameVersion.assign(version.begin(), version.end());
      // Another protocol may lay out the rest differently: its number and
      // game version are enough to refuse it by name.
      if (m.protocol != PROTOCOL_VERSION) {
        r.SkipRest();
        return m;
      }
      for (uint32_t& c : m.trackChecksums) c = r.U32();
      return m;
    }
    case Kind::Refuse: {
      Refuse m;
      const uint8_t reason = r.U8();
      m.track = r.U8();
      if (reason < 1 || reason > 3 || m.track > TRACKS) return std::nullopt;
      m.reason = static_cast<RefuseReason>(reason);
      return m;
    }
    case Kind::Settings: {
      Settings m;
      if (!ReadSettings(r, m.settings)) return std::nullopt;
      return m;
    }
    case Kind::Start: {
      Start m;
      m.race = r.U32();
      if (!ReadSettings(r, m.settings)) return std::nullopt;
      return m;
    }
    case Kind::Ready:
      return Ready{};
    case Kind::GiveUp: {
      GiveUp m;
      m.race = r.U32();
      m.frame = r.U32();
      return m;
    }
    case Kind::Checksum: {
      Checksum m;
      m.race = r.U32();
      m.frame = r.U32();
      m.hash = r.U64();
      return m;
    }
    case Kind::Goodbye:
      return Goodbye{};
    case Kind::Alive:
      return Alive{};
    case Kind::Inputs:
      return std::nullopt;  // its kind travels with the race (DecodeInputs)
  }
  return std::nullopt;
}

std::optional<Message> DecodeInputs(uint8_t first, Reader& r) {
  Inputs m;
  m.race = first & RACE_BITS;
  m.firstFrame = r.U16();
  m.wantFrame = r.U16();
  const uint8_t runs = r.U8();
  m.behind = runs & BEHIND_BITS;
  m.ahead = static_cast<int8_t>(static_cast<int8_t>(runs) >> 3);
  // Each list of inputs has one way to be written: a run goes on as long
  // as its input does, up to its longest, so an input that repeats the run
  // before it (one that could have gone on) is not ours.
  size_t lastRun = 0;
  while (!r.AtEnd()) {
    const uint8_t b = r.U8();
    if ((b & ~(INPUT_BITS_MASK | RUN_FOLLOWS)) != 0) return std::nullopt;
    const size_t n = (b & RUN_FOLLOWS) != 0 ? r.U8() + size_t{2} : 1;
    const auto input = static_cast<uint8_t>(b & INPUT_BITS_MASK);
    if (!m.inputs.empty() && m.inputs.back() == input && lastRun < LONGEST_RUN) return std::nullopt;
    if (m.inputs.size() + n > MAX_INPUTS_PER_PACKET) return std::nullopt;
    m.inputs.insert(m.inputs.end(), n, input);
    lastRun = n;
  }
  if (m.inputs.empty() || m.behind > m.inputs.size() + MAX_INPUT_DELAY) return std::nullopt;
  return m;
}

bool KnownKind(uint8_t k) { return (k >= 1 && k <= 8) || k == static_cast<uint8_t>(Kind::Alive); }

}  // namespace

uint32_t Unwrap16(uint32_t near, uint32_t low16) {
  const auto offset = static_cast<int16_t>(static_cast<uint16_t>(low16 - near));
  const int64_t frame = static_cast<int64_t>(near) + offset;
  return frame < 0 ? static_cast<uint32_t>(frame + 65536) : static_cast<uint32_t>(frame);
}

bool Unreliable(const Message& m) {
  return std::holds_alternative<Inputs>(m) || std::holds_alternative<Alive>(m);
}

std::vector<uint8_t> Encode(const Message& message) {
  Writer w;
  std::visit(EncodeVisitor{w}, message);
  return w.Take();
}

std::optional<Message> Decode(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return std::nullopt;
  Reader r(data, size);
  const uint8_t kind = r.U8();
  std::optional<Message> m;
  if ((kind & INPUTS_KIND_BIT) != 0) {
    m = DecodeInputs(kind, r);
  } else if (KnownKind(kind)) {
    m = DecodeBody(static_cast<Kind>(kind), r);
  }
  if (!m || !r.Done()) return std::nullopt;
  return m;
}

}  // namespace zelk::net
