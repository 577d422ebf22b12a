// Quoting what a user typed or a file held inside a message: at most a
// short excerpt, with every byte that is not plain printable text escaped,
// so that a huge line stays a short message and escape sequences never
// reach the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelk::platform {

// 'text' in single quotes: printable ASCII as it is (a quote or backslash
// escaped), tab, line end and return as \t \n \r, every other byte as \xNN;
// past `most` bytes of the text the quote ends with "..." and the length.
std::string Quote(std::string_view text, size_t most = 40);
// How much of a file's name a message quotes.
constexpr size_t NAME_QUOTE_BYTES = 200;
// A file's name quoted for a message.
inline std::string QuoteName(std::string_view name) { return Quote(name, NAME_QUOTE_BYTES); }

}  // namespace zelk::platform
