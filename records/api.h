// The records server's own reading of requests and writing of answers: the
// query of GET /v1/records, a replay's id, the address to listen on, and
// the JSON of entries and refusals. docs/records-api.md describes the API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/store.h"

namespace zelk::records {

// The most places GET /v1/records gives, and how many when not asked.
constexpr int MAX_LIMIT = 100;
constexpr int DEFAULT_LIMIT = 10;

struct RecordsQuery {
  int track = 0;  // 1..3
  int laps = 0;   // 3, 6 or 9
  int limit = DEFAULT_LIMIT;
};

// "track=1&laps=3&limit=10" (the part of the target after '?'): every
// parameter known, given once, a plain decimal number in its range; track
// and laps must be given. Otherwise nothing, and `error` says why in one line.
std::optional<RecordsQuery> ParseRecordsQuery(std::string_view query, std::string& error);

// A replay's id: 16 lower-case hexadecimal digits.
bool IsReplayId(std::string_view id);
std::string ReplayId(const std::vector<uint8_t>& bytes);

struct ListenAddress {
  std::string host;  // an IPv4 address, "localhost", or an IPv6 one in brackets as given
  int port = 0;      // 0: any free port
};
// "127.0.0.1:8787", "[::1]:8787".
std::optional<ListenAddress> ParseListen(std::string_view text);

// 2026-12-26T04:30:00Z
std::string IsoDate(int64_t microseconds);

// {"error": "..."}
std::string ErrorJson(const std::string& reason);
// The entry as POST /v1/replays answers it.
std::string EntryJson(const Entry& entry, int place, bool added);
// The table as GET /v1/records answers it.
std::string TableJson(const RecordsQuery& query, const std::string& trackFile, const std::vector<Placed>& table);

}  // namespace zelk::records
