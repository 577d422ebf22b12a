/*
 * Turns request text into checked values, and entries into the JSON sent back. The parsers stop at
 * the first thing they cannot accept and return nothing, so a caller holds a complete value or
 * none; the query parser also leaves a one-line reason. Both forms of a replay's id, the check and
 * the making, have to agree on 16 lower-case digits. The JSON writers start from the same four
 * entry fields and add what their answer needs. No state is kept between calls.
 */
#include "records/api.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <ctime>

#include "core/checksums.h"
#include "platform/console/cp437.h"

namespace zelk::records {
namespace {

// A plain decimal number of at most four digits.
std::optional<int> SmallNumber(std::string_view text) {
  // The limit of four digits keeps the sum at 9999 or less, so it cannot overflow. Signs and
  // spaces are refused, but leading zeros pass: "0003" is 3.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

nlohmann::json EntryFields(const Entry& e) {
  // Names are held as code page 437 bytes and have to become UTF-8 here, since dump() throws on
  // text that is not valid UTF-8.
  return {{"name", platform::Utf8FromCp437(e.name)},
          {"time", e.ticks},
          {"date", IsoDate(e.submittedUs)},
          {"replay", e.id}};
}

}  // namespace

std::optional<RecordsQuery> ParseRecordsQuery(std::string_view query, std::string& error) {
  RecordsQuery q;
  bool track = false, laps = false, limit = false;
  // One pair is cut off per turn. A trailing '&' leaves an empty rest and is accepted, while
  // "a=1&&b=2" yields an empty pair, refused for having no '='.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      error = "a parameter without a value";
      return std::nullopt;
    }
    const std::string_view name = pair.substr(0, eq);
    const std::optional<int> value = SmallNumber(pair.substr(eq + 1));
    // The pointer answers two questions: null means an unknown name, and a flag already true means
    // a repeated one. A bad number is reported further down, where the message can give that
    // parameter's range.
    bool* seen = name == "track" ? &track : name == "laps" ? &laps : name == "limit" ? &limit : nullptr;
    if (!seen) {
      error = "an unknown parameter (track, laps and limit are known)";
      return std::nullopt;
    }
    if (*seen) {
      error = "a parameter given twice";
      return std::nullopt;
    }
    *seen = true;
    if (name == "track") {
      if (!value || *value < 1 || *value > 3) {
        error = "track must be 1, 2 or 3";
        return std::nullopt;
      }
      q.track = *value;
    } else if (name == "laps") {
      if (!value || (*value != 3 && *value != 6 && *value != 9)) {
        error = "laps must be 3, 6 or 9";
        return std::nullopt;
      }
      q.laps = *value;
    } else {
      if (!value || *value < 1 || *value > MAX_LIMIT) {
        error = "limit must be 1 to " + std::to_string(MAX_LIMIT);
        return std::nullopt;
      }
      q.limit = *value;
    }
  }
  // A missing limit is no error: q.limit keeps DEFAULT_LIMIT.
  if (!track || !laps) {
    error = "track and laps must be given";
    return std::nullopt;
  }
  return q;
}

bool IsReplayId(std::string_view id) {
  if (id.size() != 16) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string ReplayId(const std::vector<uint8_t>& bytes) {
  // Sixteen digits and the closing zero. The padding in %016llx keeps a small hash at the length
  // IsReplayId asks for.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx",
                static_cast<unsigned long long>(core::Hash64(bytes.data(), bytes.size())));
  return text;
}

std::optional<ListenAddress> ParseListen(std::string_view text) {
  // The last colon splits host from port, so "[::1]:8787" gives "[::1]" and "8787". A bare "::1"
  // gives the host ":", which is refused below because it has no brackets.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ListenAddress a;
  std::string_view host = text.substr(0, colon);
  // An IPv6 address only in brackets, and only it has colons.
  const bool bracketed = host.front() == '[';
  if (bracketed) {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    // The brackets are dropped here, so "[::1]" is kept as "::1".
    host = host.substr(1, host.size() - 2);
  }
  for (char c : host) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                       c == '-';
    if (!plain && !(bracketed && c == ':')) return std::nullopt;
  }
  if (host.empty() || (bracketed && host.find(':') == std::string_view::npos)) return std::nullopt;
  a.host = host;
  const std::string_view port = text.substr(colon + 1);
  int value = 0;
  // Reading must end exactly at the end of the text: "80x" stops at the x and is refused. A number
  // too large for an int comes back as an error in ec.
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 0 || value > 65535) {
    return std::nullopt;
  }
  a.port = value;
  return a;
}

std::string IsoDate(int64_t microseconds) {
  // Fractions of a second are cut off, not rounded.
  const std::time_t seconds = static_cast<std::time_t>(microseconds / 1000000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ErrorJson(const std::string& reason) { return nlohmann::json{{"error", reason}}.dump() + "\n"; }

std::string EntryJson(const Entry& e, int place, bool added) {
  nlohmann::json j = EntryFields(e);
  j["place"] = place;
  j["track"] = e.trackNumber;
  j["trackFile"] = e.trackFile;
  j["laps"] = e.laps;
  j["new"] = added;
  return j.dump() + "\n";
}

std::string TableJson(const RecordsQuery& q, const std::string& trackFile, const std::vector<Placed>& table) {
  nlohmann::json records = nlohmann::json::array();
  for (const Placed& p : table) {
    nlohmann::json j = EntryFields(p.entry);
    j["place"] = p.place;
    records.push_back(std::move(j));
  }
  return nlohmann::json{{"track", q.track}, {"trackFile", trackFile}, {"laps", q.laps}, {"records", records}}.dump() +
         "\n";
}

}  // namespace zelk::records
