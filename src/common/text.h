// Text helpers: UTF-8 inside the library, CP1252 in the files, case-insensitive names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cobranca {

// Number of characters (code points) of a UTF-8 text.
std::size_t utf8_length(std::string_view s);

// Byte offset of the n-th character (or s.size() when the text is shorter).
std::size_t utf8_offset(std::string_view s, std::size_t chars);
// Byte offset of the n-th character, as utf8_offset, in the same pass counting the characters
// before it into counted (fewer than chars when the text is shorter).
std::size_t utf8_prefix(std::string_view s, std::size_t chars, std::size_t& counted);

// Decodes the code point at s[pos], advancing pos. Invalid bytes decode as themselves (Latin-1).
char32_t utf8_decode(std::string_view s, std::size_t& pos);
void utf8_append(std::string& out, char32_t cp);

// UTF-8 to CP1252, one byte per character; a character that CP1252 lacks becomes '?'.
void utf8_to_cp1252(std::string_view in, std::string& out);
std::string utf8_to_cp1252(std::string_view in);
// CP1252 to UTF-8; bytes without a CP1252 character keep their Latin-1 meaning.
void cp1252_to_utf8(std::string_view in, std::string& out);
std::string cp1252_to_utf8(std::string_view in);

// True when every byte is below 0x80; a whole record sixteen bytes at a time, a short text
// eight at a time.
[[gnu::always_inline]] inline bool is_ascii(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
#if defined(__SSE2__)
  if (n >= 32) {
    const auto load = [](const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    __m128i high = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) high = _mm_or_si128(high, _mm_or_si128(load(p + i), load(p + i + 16)));
    // The last 32 bytes again, overlapping the blocks before them.
    if (i < n) high = _mm_or_si128(high, _mm_or_si128(load(p + n - 32), load(p + n - 16)));
    return _mm_movemask_epi8(high) == 0;
  }
#endif
  std::uint64_t acc = 0;
  if (n >= 8) {
    // Whole words, the last one overlapping the one before it.
    std::uint64_t w;
    for (; n > 8; p += 8, n -= 8) {
      std::memcpy(&w, p, 8);
      acc |= w;
    }
    std::memcpy(&w, p + n - 8, 8);
    acc |= w;
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    acc = a | b;
  } else {
    for (; n > 0; ++p, --n) acc |= static_cast<unsigned char>(*p);
  }
  return (acc & 0x8080808080808080ULL) == 0;
}

// True when the text is ASCII without the quote characters " and ' (text that stripping accents
// leaves as it is); eight bytes at a time.
inline bool is_plain_ascii(std::string_view s) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  const auto has = [](std::uint64_t w, unsigned char c) {
    const std::uint64_t x = w ^ (ones * c);
    return (x - ones) & ~x & highs;  // exact: the high bit of each byte equal to c
  };
  const char* p = s.data();
  std::size_t n = s.size();
  std::uint64_t bad = 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    bad |= (w & highs) | has(w, '"') | has(w, '\'');
  }
  for (; n > 0; ++p, --n) bad |= (*p & 0x80) | (*p == '"') | (*p == '\'');
  return bad == 0;
}

// ASCII-only case mapping (the letters a-z and A-Z).
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
std::string ascii_upper(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

// Trims characters at or below the blank (blanks and control characters) from both ends.
std::string_view trim(std::string_view s);

std::vector<std::string> split_lines(std::string_view s);

}  // namespace cobranca
