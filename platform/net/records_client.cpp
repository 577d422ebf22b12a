#include "platform/net/records_client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>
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

// libcurl, opened the first time the game talks to a records server rather
// than linked: linked, it and the two dozen libraries it needs (TLS,
// Kerberos, LDAP, SSH, ...) would be loaded and bound at every start of the
// game, before its window opens, for a player who may never ask for the
// world's records. Either of Debian's builds of it will do: the same
// functions, on OpenSSL or on GnuTLS.
struct Curl {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_easy_strerror) strerror = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  bool ready = false;
};

constexpr const char* CURL_LIBRARIES[] = {"libcurl.so.4", "libcurl-gnutls.so.4"};

template <typename F>
bool Find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

Curl OpenCurl() {
  Curl curl;
  void* library = nullptr;
  for (const char* name : CURL_LIBRARIES) {
    if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  }
  if (!library) {
    std::fprintf(stderr, "zelk: no world records: cannot load libcurl (%s)\n", dlerror());
    return curl;
  }
  // It stays loaded as long as the program runs: a call abandoned by the
  // game may still be running on its thread at the end.
  const bool found = Find(library, "curl_global_init", curl.globalInit) &&
                     Find(library, "curl_easy_init", curl.easyInit) &&
                     Find(library, "curl_easy_setopt", curl.setopt) &&
                     Find(library, "curl_easy_perform", curl.perform) &&
                     Find(library, "curl_easy_getinfo", curl.getinfo) &&
                     Find(library, "curl_easy_strerror", curl.strerror) &&
                     Find(library, "curl_easy_cleanup", curl.cleanup) &&
                     Find(library, "curl_slist_append", curl.slistAppend) &&
                     Find(library, "curl_slist_free_all", curl.slistFreeAll);
  if (!found) {
    std::fprintf(stderr, "zelk: no world records: the libcurl found lacks %s\n", dlerror());
    return curl;
  }
  curl.ready = curl.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return curl;
}

// Opened once, by the first call's thread; the others wait for it.
const Curl& TheCurl() {
  static const Curl curl = OpenCurl();
  return curl;
}

void Run(const std::shared_ptr<HttpCall::State>& state) {
  const Curl& lib = TheCurl();
  CURL* curl = lib.ready ? lib.easyInit() : nullptr;
  if (!curl) {
    state->reply.problem = "no HTTP client";
    state->done = true;
    return;
  }
  lib.setopt(curl, CURLOPT_URL, state->url.c_str());
  lib.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
  lib.setopt(curl, CURLOPT_TIMEOUT, TOTAL_SECONDS);
  lib.setopt(curl, CURLOPT_USERAGENT, "zelk/" ZELK_VERSION);
  lib.setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  lib.setopt(curl, CURLOPT_WRITEDATA, state.get());
  lib.setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  lib.setopt(curl, CURLOPT_XFERINFODATA, state.get());
  lib.setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_slist* headers = nullptr;
  if (state->post) {
    headers = lib.slistAppend(headers, "Content-Type: application/octet-stream");
    lib.setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.setopt(curl, CURLOPT_POSTFIELDS, state->body.data());
    lib.setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state->body.size()));
  }
  const CURLcode code = lib.perform(curl);
  if (code == CURLE_OK) {
    long status = 0;
    lib.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    state->reply.reached = true;
    state->reply.status = static_cast<int>(status);
  } else {
    state->reply.problem = lib.strerror(code);
    state->reply.body.clear();
  }
  lib.slistFreeAll(headers);
  lib.cleanup(curl);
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
