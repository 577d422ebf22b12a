/*
 * Checks the form of a records server's address and joins such an address to a request path.
 */
#include "platform/net/records_client.h"

namespace zelk::platform {

std::string RecordsUrl(const std::string& server, const std::string& path) {
  std::string base = server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

bool IsServerAddress(const std::string& text) {
  if (text.size() > 200) return false;
  if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127) return false;
  }
  return text.size() > text.find("://") + 3;
}

}  // namespace zelk::platform
