#include "platform/net/records_client.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zelk::platform {

struct HttpCall::State {
  std::string url;
  bool post = false;
  std::vector<uint8_t> body;
  HttpReply reply;
  std::atomic<bool> done{false};
  // Set when the game no longer waits for the answer: the transfer ends.
  std::atomic<bool> abandoned{false};
};

namespace {

// Answers larger than this are not a records server's.
constexpr size_t MAX_ANSWER = 256 * 1024;
constexpr long CONNECT_SECONDS = 5;
constexpr long TOTAL_SECONDS = 20;

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<HttpCall::State*>(user);
  const size_t n = size * count;
  if (state->reply.body.size() + n > MAX_ANSWER) return 0;
  state->reply.body.append(data, n);
  return n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<HttpCall::State*>(user)->abandoned ? 1 : 0;
}

void Run(const std::shared_ptr<HttpCall::State>& state) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    state->reply.problem = "no HTTP client";
    state->done = true;
    return;
  }
  curl_easy_setopt(curl, CURLOPT_URL, state->url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, TOTAL_SECONDS);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "zelk/" ZELK_VERSION);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, state.get());
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, state.get());
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_slist* headers = nullptr;
  if (state->post) {
    headers = curl_slist_append(headers, "Content-Type: application/octet-stream");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, state->body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state->body.size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    state->reply.reached = true;
    state->reply.status = static_cast<int>(status);
  } else {
    state->reply.problem = curl_easy_strerror(code);
    state->reply.body.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  state->done = true;
}

}  // namespace

HttpCall::HttpCall(std::string url, bool post, std::vector<uint8_t> body) : state_(std::make_shared<State>()) {
  state_->url = std::move(url);
  state_->post = post;
  state_->body = std::move(body);
  // The thread holds the state as long as it runs; a call the game drops
  // is ended at the transfer's next progress report.
  std::thread([state = state_] { Run(state); }).detach();
}

HttpCall::~HttpCall() { state_->abandoned = true; }

bool HttpCall::Done() const { return state_->done; }

const HttpReply& HttpCall::Reply() const { return state_->reply; }

}  // namespace zelk::platform
