// The web page has no UDP: a page can open no socket of its own, so online
// races are for the installed game. Hosting or joining says so.
#include "platform/net/net_link.h"

namespace zelk::platform {

std::unique_ptr<NetLink> ListenOn(const NetAddress&) {
  throw NetError("online races need the installed game: a web page cannot open a UDP port");
}

std::unique_ptr<NetLink> ConnectTo(const NetAddress&) {
  throw NetError("online races need the installed game: a web page cannot open a UDP port");
}

}  // namespace zelk::platform
