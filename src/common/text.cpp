/*
 * Converts text between UTF-8 and CP1252, counts and locates UTF-8 characters, and handles names
 * and lines by ASCII rules alone. Both conversions share one table, indexed to decode a byte and
 * searched to encode a character. Decoding and counting each work out a character's length in
 * their own code; the two must keep the same validity tests, or offsets would stop matching the
 * decoded characters. No state is kept between calls.
 */
#include "common/text.h"

#include <algorithm>

namespace cobranca {
namespace {

// CP1252 bytes 0x80-0x9F; 0 marks the five undefined bytes.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char cp1252_byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // The index found gives the byte: U+2019 sits at index 18, so it becomes 0x80 + 18 = 0x92.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
  // The five bytes without a CP1252 character read back as these C1 controls; the others
  // (0x80 is the euro sign, 0x8A is Š...) have no place for them.
  if (cp >= 0x80 && cp <= 0x9F && kCp1252High[cp - 0x80] == 0) return static_cast<char>(cp);
  return '?';
}

}  // namespace

// Needs pos < s.size(), as the first byte is read unchecked. A malformed sequence uses up its
// first byte alone, so a loop over the text still advances and tries again at the next byte.
char32_t utf8_decode(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++pos;
    return b0;
  }
  // A sequence cut off by the end of the text: a lead byte wanting two more with one left is
  // returned by itself.
  if (pos + extra >= s.size()) {
    ++pos;
    return b0;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return b0;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += extra + 1;
  return cp;
}

void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Bytes of the character at s[pos] as utf8_decode reads it (an invalid byte is one character).
inline std::size_t utf8_step(const unsigned char* s, std::size_t size, std::size_t pos) {
  const unsigned char b0 = s[pos];
  std::size_t extra;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
  } else {
    return 1;
  }
  if (pos + extra >= size) return 1;
  for (std::size_t i = 1; i <= extra; ++i)
    if ((s[pos + i] & 0xC0) != 0x80) return 1;
  return extra + 1;
}

// Leading ASCII bytes of the eight at p (8: all of them).
inline std::size_t ascii_run(const unsigned char* p) {
  std::uint64_t w;
  // Copied because p may have any alignment.
  std::memcpy(&w, p, 8);
  const std::uint64_t high = w & 0x8080808080808080ULL;
  // On a little-endian machine the lowest marked bit belongs to the earliest byte: bit 23 gives 23
  // / 8 = 2 ASCII bytes. Zero is handled apart because counting its trailing zeros is undefined.
  return high ? static_cast<std::size_t>(__builtin_ctzll(high) / 8) : 8;
}

}  // namespace

std::size_t utf8_length(std::string_view s) {
  std::size_t n;
  // A character takes at least one byte, so the byte count is a limit that never stops the scan
  // early.
  utf8_prefix(s, s.size(), n);
  return n;
}

std::size_t utf8_prefix(std::string_view s, std::size_t chars, std::size_t& counted) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  std::size_t pos = 0, left = chars;
  while (left > 0 && pos < size) {
    if (pos + 8 <= size) {
      // ASCII bytes are one character each: skip them at once, up to the count asked for.
      const std::size_t run = std::min(ascii_run(p + pos), left);
      pos += run;
      left -= run;
      // After a shorter run pos stands on a non-ASCII byte, still inside the text, for utf8_step
      // to measure.
      if (run == 8 || left == 0) continue;
    }
    pos += utf8_step(p, size, pos);
    --left;
  }
  counted = chars - left;
  return pos;
}

std::size_t utf8_offset(std::string_view s, std::size_t chars) {
  std::size_t counted;
  return utf8_prefix(s, chars, counted);
}

void utf8_to_cp1252(std::string_view in, std::string& out) {
  // Appends to out; each character read yields one byte, so this room is enough.
  out.reserve(out.size() + in.size());
  for (std::size_t pos = 0; pos < in.size();) {
    const auto b = static_cast<unsigned char>(in[pos]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++pos;
    } else {
      out.push_back(cp1252_byte(utf8_decode(in, pos)));
    }
  }
}

std::string utf8_to_cp1252(std::string_view in) {
  std::string out;
  utf8_to_cp1252(in, out);
  return out;
}

void cp1252_to_utf8(std::string_view in, std::string& out) {
  // A lower bound only: the euro sign grows from one byte to three.
  out.reserve(out.size() + in.size());
  for (unsigned char b : in) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if (b <= 0x9F && kCp1252High[b - 0x80] != 0) {
      utf8_append(out, kCp1252High[b - 0x80]);
    } else {
      utf8_append(out, b);
    }
  }
}

std::string cp1252_to_utf8(std::string_view in) {
  std::string out;
  cp1252_to_utf8(in, out);
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  // Case mapping keeps the length, so different sizes can't match. Accented letters must agree
  // byte for byte.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

// The result points into s and lives no longer than its text. Without the unsigned casts, bytes
// from 0x80 up would be negative where char is signed and be trimmed as blanks.
std::string_view trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// CR, LF and CR LF each end a line. A final line end adds no empty line, but blank lines between
// are kept: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = s.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(s.substr(start));
      break;
    }
    lines.emplace_back(s.substr(start, end - start));
    if (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace cobranca
