// The page's calls to a world records server: the browser's fetch, which
// answers between the game's frames (the server must allow the page's
// origin: CORS).
#include <emscripten/fetch.h>

#include <cstring>

#include "platform/net/records_client.h"

namespace zelk::platform {

struct HttpCall::State {
  std::string url;
  bool post = false;
  std::vector<uint8_t> body;
  HttpReply reply;
  bool done = false;
  emscripten_fetch_t* fetch = nullptr;
};

namespace {

constexpr size_t MAX_ANSWER = 256 * 1024;

void Finished(emscripten_fetch_t* fetch) {
  auto* holder = static_cast<std::shared_ptr<HttpCall::State>*>(fetch->userData);
  HttpCall::State& s = **holder;
  // status 0: the browser got no answer (no server, or CORS refused it).
  if (fetch->status != 0) {
    s.reply.reached = true;
    s.reply.status = fetch->status;
    s.reply.body.assign(fetch->data, fetch->data + std::min<size_t>(fetch->numBytes, MAX_ANSWER));
  } else {
    s.reply.problem = "the server cannot be reached from this page";
  }
  s.done = true;
  s.fetch = nullptr;
  emscripten_fetch_close(fetch);
  delete holder;
}

}  // namespace

HttpCall::HttpCall(std::string url, bool post, std::vector<uint8_t> body) : state_(std::make_shared<State>()) {
  state_->url = std::move(url);
  state_->post = post;
  state_->body = std::move(body);
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, post ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = 20000;
  static const char* const HEADERS[] = {"Content-Type", "application/octet-stream", nullptr};
  if (post) {
    attr.requestHeaders = HEADERS;
    attr.requestData = reinterpret_cast<const char*>(state_->body.data());
    attr.requestDataSize = state_->body.size();
  }
  attr.onsuccess = &Finished;
  attr.onerror = &Finished;
  // The fetch holds the state until it has finished.
  attr.userData = new std::shared_ptr<State>(state_);
  state_->fetch = emscripten_fetch(&attr, state_->url.c_str());
}

HttpCall::~HttpCall() = default;

bool HttpCall::Done() const { return state_->done; }

const HttpReply& HttpCall::Reply() const { return state_->reply; }

}  // namespace zelk::platform
