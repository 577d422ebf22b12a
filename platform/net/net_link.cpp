#include "platform/net/net_link.h"

#include <charconv>
#include <cstdio>

namespace zelk::platform {

bool ParseNetAddress(const std::string& text, bool numberIsPort, NetAddress& out) {
  auto parsePort = [](const std::string& s, uint16_t& port) {
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
  };
  out = NetAddress{};
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    out.host = text.substr(0, colon);
    return !out.host.empty() && parsePort(text.substr(colon + 1), out.port);
  }
  if (numberIsPort && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    return parsePort(text, out.port);
  }
  out.host = text;
  return !text.empty();
}

void NetLog(const std::string& text) {
  std::fprintf(stderr, "zelk: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace zelk::platform
