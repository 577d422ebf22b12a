/*
 * Builds the excerpt in one pass over the bytes. At each position Quote first asks PrintableUtf8
 * for a whole multi-byte character to copy, and otherwise deals with one byte, so malformed input
 * is escaped byte by byte and the scan picks up again right after.
 */
#include "platform/files/quote.h"

#include <cstdint>
#include <cstdio>

namespace zelk::platform {
namespace {

// The length of the well-formed UTF-8 sequence of a printable character
// (U+00A0 and up) at the start of `s`, or 0.
size_t PrintableUtf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t length = 0;
  uint32_t code = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, code = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, code = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, code = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    code = code << 6 | (b & 0x3Fu);
  }
  // Two-byte overlong forms are already excluded by the 0xC2 lower bound. E0 80 AF decodes to
  // 0x2F, below 0x800, and is refused.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool invalid = overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF);
  // C2 9B decodes to 0x9B, a control character, so the result is 0 and both bytes get escaped.
  return !invalid && code >= 0xA0 ? length : 0;
}

}  // namespace

std::string Quote(std::string_view text, size_t most) {
  std::string out = "'";
  size_t i = 0;
  while (i < text.size() && i < most) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (const size_t n = PrintableUtf8(text.substr(i)); n > 0) {
      // A character is never cut: with `most` 40, a two-byte one at offset 39 is left out.
      if (i + n > most) break;
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
    ++i;
  }
  if (i < text.size()) return out + "...' (" + std::to_string(text.size()) + " bytes)";
  return out + "'";
}

}  // namespace zelk::platform
