// Talking to a world records server (docs/records-api.md) without ever
// holding the game up: each call runs on a thread of its own and the game
// looks at it between frames. The only HTTP of the game; its sockets live
// here, in the machine layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelk::platform {

struct HttpReply {
  bool reached = false;  // an answer came (any status)
  int status = 0;
  std::string body;
  std::string problem;  // why no answer came: "could not connect", ...
};

// One request in the background.
class HttpCall {
 public:
  // POST `body` as application/octet-stream, or GET when `post` is false.
  HttpCall(std::string url, bool post, std::vector<uint8_t> body = {});
  ~HttpCall();
  HttpCall(const HttpCall&) = delete;
  HttpCall& operator=(const HttpCall&) = delete;

  // The answer has come, or the call failed.
  bool Done() const;
  // Once Done().
  const HttpReply& Reply() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// "http://host:port" + "/v1/records?...": the server's address as the
// player gave it, with any trailing slash left out.
std::string RecordsUrl(const std::string& server, const std::string& path);

// A player's server address: http:// or https://, printable, at most 200
// characters.
bool IsServerAddress(const std::string& text);

}  // namespace zelk::platform
