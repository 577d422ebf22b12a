/*
 * Splits the text of a network address into a host and a port, and prints lines for the player to
 * standard error.
 */
#include "platform/net/net_link.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace zelk::platform {

bool ParseNetAddress(const std::string& text, bool numberIsPort, NetAddress& out) {
  auto parsePort = [](const std::string& s, uint16_t& port) {
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must use up the whole string, so "80x" fails, and so does 65536; 0 passes.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
  };
  // Starting from the defaults leaves the port at 29070 when the text gives none.
  out = NetAddress{};
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close == 1) return false;
    out.host = text.substr(1, close - 1);
    if (close + 1 == text.size()) return true;
    return text[close + 1] == ':' && parsePort(text.substr(close + 2), out.port);
  }
  // Two colons or more: an IPv6 address without a port.
  if (std::count(text.begin(), text.end(), ':') >= 2) {
    // Taken before the split at the last colon, which would make host ":" and port 1 of "::1".
    out.host = text;
    return true;
  }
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
