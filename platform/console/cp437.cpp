#include "platform/console/cp437.h"

#include <array>

namespace zelk::platform {
namespace {

// Unicode code points of code page 437 characters 128..255.
constexpr std::array<char32_t, 128> kHigh{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Three bytes are enough because the table's code points all lie below 0x10000. For example 0x2502
// becomes E2 94 82.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char AsciiFromCp437(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  // Control codes and 0x7F end here, which also keeps the table index below from going negative.
  if (code < 0x80) return '?';
  const char32_t cp = kHigh[code - 0x80];
  // The straight lines must be tested before the whole box range, or they would come out as '+'.
  // Likewise the two lighter shades come before the block range, which leaves 0x2593 as '#'.
  if (cp == 0x2500 || cp == 0x2550) return cp == 0x2500 ? '-' : '=';
  if (cp == 0x2502 || cp == 0x2551) return '|';
  if (cp >= 0x2500 && cp <= 0x257F) return '+';
  if (cp == 0x2591) return '.';
  if (cp == 0x2592) return ':';
  if (cp >= 0x2580 && cp <= 0x259F) return '#';
  if (cp == 0x00A0) return ' ';
  // The letters with marks, by their base letter.
  static constexpr struct {
    char32_t from, to;
    char letter;
  } kLetters[] = {{0x00C0, 0x00C5, 'A'}, {0x00C7, 0x00C7, 'C'}, {0x00C8, 0x00CB, 'E'}, {0x00CC, 0x00CF, 'I'},
                  {0x00D1, 0x00D1, 'N'}, {0x00D2, 0x00D6, 'O'}, {0x00D9, 0x00DC, 'U'}, {0x00E0, 0x00E5, 'a'},
                  {0x00E7, 0x00E7, 'c'}, {0x00E8, 0x00EB, 'e'}, {0x00EC, 0x00EF, 'i'}, {0x00F1, 0x00F1, 'n'},
                  {0x00F2, 0x00F6, 'o'}, {0x00F9, 0x00FC, 'u'}, {0x00FF, 0x00FF, 'y'}};
  for (const auto& l : kLetters) {
    if (cp >= l.from && cp <= l.to) return l.letter;
  }
  return '?';
}

std::vector<uint8_t> Cp437FromUtf8(std::string_view utf8) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    char32_t cp = 0;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      len = 4;
    } else {
      ++i;  // a stray continuation byte
      continue;
    }
    // A sequence cut off by the end of the text is dropped; nothing is kept for a next call.
    if (i + len > utf8.size()) break;
    bool valid = true;
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // After a broken sequence only its lead byte is skipped, so the byte that broke it is read
    // afresh: C3 41 still yields 'A'.
    i += valid ? len : 1;
    if (!valid) continue;
    if (cp >= 32 && cp < 127) {
      out.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    // The position gives the code: C3 A9 decodes to 0xE9, found at index 2, so 130 is stored.
    // Control characters, line ends among them, match nothing and are dropped.
    for (size_t k = 0; k < kHigh.size(); ++k) {
      if (kHigh[k] == cp) {
        out.push_back(static_cast<uint8_t>(128 + k));
        break;
      }
    }
  }
  return out;
}

std::string Utf8FromCp437(uint8_t code) {
  std::string out;
  if (code >= 128) {
    AppendUtf8(out, kHigh[code - 128]);
  } else {
    // Control codes pass through unchanged, so line ends survive in this direction.
    out += static_cast<char>(code);
  }
  return out;
}

std::string Utf8FromCp437(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += Utf8FromCp437(static_cast<uint8_t>(c));
  return out;
}

}  // namespace zelk::platform
