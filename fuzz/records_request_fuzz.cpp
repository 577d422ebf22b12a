// What the records server reads of a request itself, from text of any
// content: the query of GET /v1/records, a replay's id and the address to
// listen on. What is taken must be in range and read back the same when
// written out again; anything else is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/api.h"

using namespace zelk;

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "records request fuzz: %s\n", what);
  std::abort();
}

void Query(std::string_view text) {
  std::string error;
  const auto q = records::ParseRecordsQuery(text, error);
  if (!q) {
    Check(!error.empty() && error.find('\n') == std::string::npos, "a refusal without its one line");
    return;
  }
  Check(q->track >= 1 && q->track <= 3, "track");
  Check(q->laps == 3 || q->laps == 6 || q->laps == 9, "laps");
  Check(q->limit >= 1 && q->limit <= records::MAX_LIMIT, "limit");
  const std::string again = "laps=" + std::to_string(q->laps) + "&limit=" + std::to_string(q->limit) +
                            "&track=" + std::to_string(q->track);
  const auto r = records::ParseRecordsQuery(again, error);
  Check(r && r->track == q->track && r->laps == q->laps && r->limit == q->limit, "written out, read back");
}

void Id(std::string_view text) {
  if (!records::IsReplayId(text)) return;
  Check(text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos, "replay id");
}

void Listen(std::string_view text) {
  const auto a = records::ParseListen(text);
  if (!a) return;
  Check(a->port >= 0 && a->port <= 65535, "port");
  const bool v6 = a->host.find(':') != std::string::npos;
  const std::string again = (v6 ? "[" + a->host + "]" : a->host) + ":" + std::to_string(a->port);
  const auto b = records::ParseListen(again);
  Check(b && b->host == a->host && b->port == a->port, "listen address written out, read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      Query(text);
      break;
    case 1:
      Id(text);
      break;
    default:
      Listen(text);
      break;
  }
  return 0;
}
