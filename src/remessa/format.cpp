#include "remessa/format.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"

namespace cobranca {
namespace {

std::size_t char_count(std::string_view s) { return is_ascii(s) ? s.size() : utf8_length(s); }

// Replacement of a character by StripAccents, or nullptr when it stays.
const char* accent_replacement(char32_t c) {
  switch (c) {
    case U'"': case U'\'': case U'£': case U'¤': case U'©': case U'¬': case U'±': case U'¶':
    case U'¼': case U'½': case U'¾': case U'¿': case U'Þ': case U'÷': case U'þ':
    case U'\u201D': case U'\u2020': case U'\u2021':
      return " ";
    case U'À': case U'Á': case U'Â': case U'Ã': case U'Ä': case U'Å': case U'Æ':
      return "A";
    case U'à': case U'á': case U'â': case U'ã': case U'ä': case U'å': case U'æ': case U'ª':
    case U'¦':
      return "a";
    case U'Ç':
      return "C";
    case U'ç': case U'¢':
      return "c";
    case U'È': case U'É': case U'Ê': case U'Ë':
      return "E";
    case U'è': case U'é': case U'ê': case U'ë':
      return "e";
    case U'Ì': case U'Í': case U'Î': case U'Ï': case U'¡':
      return "I";
    case U'ì': case U'í': case U'î': case U'ï':
      return "i";
    case U'Ð':
      return "D";
    case U'Ñ':
      return "N";
    case U'ñ':
      return "n";
    case U'Ò': case U'Ó': case U'Ô': case U'Õ': case U'Ö': case U'Ø':
      return "O";
    case U'ò': case U'ó': case U'ô': case U'õ': case U'ö': case U'ø': case U'º': case U'°':
    case U'§':
      return "o";
    case U'Ù': case U'Ú': case U'Û':
      return "U";
    case U'ù': case U'ú': case U'û': case U'µ':
      return "u";
    case U'Ý': case U'\u0178':
      return "Y";
    case U'ý': case U'ÿ': case U'¥':
      return "y";
    case U'ß':
      return "b";
    case U'²':
      return "2";
    case U'³':
      return "3";
    case U'\u0152':
      return "R";
    case U'\u0153': case U'\u0160':
      return "S";
    case U'\u017D':
      return "Z";
    case U'\u017E':
      return "z";
    case U'\u0192':
      return "f";
    default:
      return nullptr;
  }
}

// Replacements of the characters up to U+07FF (one or two bytes in UTF-8), 0 where the character
// stays: every replacement is a single character.
struct ShortReplacements {
  char by[0x800];
  ShortReplacements() {
    for (char32_t c = 0; c < 0x800; ++c) {
      const char* r = accent_replacement(c);
      by[c] = r ? r[0] : 0;
    }
  }
};
const ShortReplacements& short_replacements() {
  static const ShortReplacements table;
  return table;
}

}  // namespace

void append_field(std::string& out, std::string_view text, char align, int width) {
  // Most texts have nothing to trim.
  const bool bare = !text.empty() && static_cast<unsigned char>(text.front()) > ' ' &&
                    static_cast<unsigned char>(text.back()) > ' ';
  const std::string_view t = bare ? text : trim(text);
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if ((align == 'N' || align == 'A') && is_ascii(t)) {
    // One byte per character: the field is exactly w bytes, the fill written over by the text.
    const std::size_t start = out.size();
    out.append(w, align == 'N' ? '0' : ' ');
    const std::size_t n = std::min(t.size(), w);
    if (n > 0) std::memcpy(out.data() + start + (align == 'N' ? w - n : 0), t.data(), n);
    return;
  }
  // The first w characters, counted in one pass: all of them when fewer.
  std::size_t n;
  const std::size_t bytes = utf8_prefix(t, w, n);
  if (n >= w) {
    out.append(t.substr(0, bytes));
    return;
  }
  if (align == 'N') {
    out.append(w - n, '0');
    out.append(t);
  } else if (align == 'A') {
    out.append(t);
    out.append(w - n, ' ');
  } else {
    out.append(t);
  }
}

void upper_in_place(std::string& text, std::size_t from) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  char* p = text.data() + from;
  std::size_t n = from < text.size() ? text.size() - from : 0;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    // High bit of each byte: at or after 'a', and after 'z'; only ASCII bytes take part.
    const std::uint64_t low7 = w & ~highs;
    const std::uint64_t from_a = low7 + ones * (0x80 - 'a');
    const std::uint64_t after_z = low7 + ones * (0x80 - 'z' - 1);
    w ^= ((from_a ^ after_z) & ~w & highs) >> 2;
    std::memcpy(p, &w, 8);
  }
  for (; n > 0; ++p, --n) *p = ascii_upper(*p);
}

void append_number_field(std::string& out, Decimal value, char align, int width) {
  char text[Decimal::kTextChars];
  append_field(out, std::string_view(text, value.to_chars(text)), align, width);
}

std::string FormatField(std::string_view text, char align, bool cut, int width) {
  if (cut) {
    std::string out;
    append_field(out, text, align, width);
    return out;
  }
  const std::string_view t = trim(text);
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  const std::size_t n = char_count(t);
  std::string out;
  if (align == 'N' && n < w) out.append(w - n, '0');
  out.append(t);
  if (align == 'A' && n < w) out.append(w - n, ' ');
  return out;
}

void append_pad_right(std::string& out, std::string_view text, int width) {
  out.append(text);
  const std::size_t n = char_count(text);
  if (width > 0 && n < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - n, ' ');
}

void append_pad_left_zeros(std::string& out, std::string_view text, int width) {
  const std::size_t n = char_count(text);
  if (width > 0 && n < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - n, '0');
  out.append(text);
}

std::string PadRight(std::string_view text, int width) {
  std::string out;
  append_pad_right(out, text, width);
  return out;
}

std::string PadLeftZeros(std::string_view text, int width) {
  std::string out;
  append_pad_left_zeros(out, text, width);
  return out;
}

std::string Spaces(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : std::string(); }

std::string DigitsOnly(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

std::string Upper(std::string_view text) { return ascii_upper(text); }

std::string StripAccents(std::string_view text) {
  std::string out;
  append_strip_accents(out, text);
  return out;
}

namespace {

// Bytes a run of eight that StripAccents may change: the non-ASCII ones and the quotes, each
// marked in its high bit (the lowest mark is exact, which is all the callers look at).
inline std::uint64_t accent_marks(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  const auto has = [](std::uint64_t v, unsigned char c) {
    const std::uint64_t x = v ^ (ones * c);
    return (x - ones) & ~x & highs;
  };
  return (w & highs) | has(w, '"') | has(w, '\'');
}

// StripAccents of the n bytes at text, written at w, which does not overlap them and has room
// for n bytes (each character's replacement is never longer than the character). Answers the
// bytes written.
std::size_t strip_accents_to(char* const w0, const char* const text, const std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const char* by = short_replacements().by;
  char* w = w0;
  std::size_t pos = 0;
  while (pos < n) {
    if (pos + 8 <= n) {
      // Eight bytes copied at once (w trails pos, so they fit); kept up to the first mark.
      std::uint64_t word;
      std::memcpy(&word, text + pos, 8);
      std::memcpy(w, &word, 8);
      const std::uint64_t marks = accent_marks(word);
      if (marks == 0) {
        w += 8;
        pos += 8;
        continue;
      }
      const auto keep = static_cast<std::size_t>(__builtin_ctzll(marks) / 8);
      w += keep;
      pos += keep;
    }
    const unsigned char b = p[pos];
    if (b < 0x80) {
      *w++ = (b == '"' || b == '\'') ? ' ' : static_cast<char>(b);
      ++pos;
      continue;
    }
    if ((b & 0xE0) == 0xC0 && pos + 1 < n && (p[pos + 1] & 0xC0) == 0x80) {
      // Two bytes, as utf8_decode reads them (overlong forms included).
      const unsigned char b1 = p[pos + 1];
      const char r = by[((b & 0x1Fu) << 6) | (b1 & 0x3Fu)];
      if (r) {
        *w++ = r;
      } else {
        w[0] = static_cast<char>(b);
        w[1] = static_cast<char>(b1);
        w += 2;
      }
      pos += 2;
      continue;
    }
    const std::size_t from = pos;
    const char32_t cp = utf8_decode(std::string_view(text, n), pos);
    if (const char* r = accent_replacement(cp)) {
      *w++ = r[0];
    } else {
      std::memcpy(w, text + from, pos - from);
      w += pos - from;
    }
  }
  return static_cast<std::size_t>(w - w0);
}

}  // namespace

void append_strip_accents(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.resize(start + text.size());
  out.resize(start + strip_accents_to(out.data() + start, text.data(), text.size()));
}

void strip_accents_in_place(std::string& text, std::size_t from) {
  if (from >= text.size()) return;
  thread_local std::string source;
  source.assign(text, from, std::string::npos);
  text.resize(from + strip_accents_to(text.data() + from, source.data(), source.size()));
}

std::size_t write_field_short_utf8(char* const out, std::string_view text, char align, std::size_t w, bool upper,
                                   bool strip) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
  const bool bare = !text.empty() && static_cast<unsigned char>(text.front()) > ' ' &&
                    static_cast<unsigned char>(text.back()) > ' ';
  const std::string_view t = bare ? text : trim(text);
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  const std::size_t size = t.size();
  const char* by = short_replacements().by;
  char* o = out;
  std::size_t pos = 0, n = 0;  // bytes read, characters written
  while (n < w && pos < size) {
    if (pos + 8 <= size) {
      // The ASCII bytes that lead the next eight, at once: each is a character. The word is
      // written whole; what follows its ASCII bytes is written over next.
      std::uint64_t word;
      std::memcpy(&word, s + pos, 8);
      const std::uint64_t high = word & highs;
      const std::size_t k = std::min<std::size_t>(high ? static_cast<std::size_t>(__builtin_ctzll(high) / 8) : 8, w - n);
      if (k > 0) {
        const std::uint64_t low7 = word & ~highs;  // no carry leaves a byte
        if (upper) {
          const std::uint64_t from_a = low7 + ones * (0x80 - 'a');
          const std::uint64_t after_z = low7 + ones * (0x80 - 'z' - 1);
          word ^= ((from_a ^ after_z) & ~word & highs) >> 2;
        }
        if (strip) {
          // Exact for every byte: a byte equal to c is the only one whose bits all stay clear.
          const auto equal = [&](unsigned char c) {
            const std::uint64_t x = word ^ (ones * c);
            return ~(((x & ~highs) + ones * 0x7F) | x) & highs;
          };
          const std::uint64_t quotes = (equal('"') | equal('\'')) >> 7;
          word = (word & ~(quotes * 0xFF)) | (quotes * ' ');
        }
        std::memcpy(o, &word, 8);
        o += k;
        pos += k;
        n += k;
        continue;
      }
    }
    const unsigned char b = s[pos];
    if (b < 0x80) {
      char c = static_cast<char>(b);
      if (upper) c = ascii_upper(c);
      if (strip && (c == '"' || c == '\'')) c = ' ';
      *o++ = c;
      ++pos;
    } else if ((b & 0xE0) == 0xC0 && pos + 1 < size && (s[pos + 1] & 0xC0) == 0x80) {
      // Two bytes, as utf8_decode reads them (overlong forms included).
      const unsigned char b1 = s[pos + 1];
      const char r = strip ? by[((b & 0x1Fu) << 6) | (b1 & 0x3Fu)] : 0;
      if (r) {
        *o++ = r;
      } else {
        o[0] = static_cast<char>(b);
        o[1] = static_cast<char>(b1);
        o += 2;
      }
      pos += 2;
    } else {
      return kNotShortUtf8;
    }
    ++n;
  }
  const auto written = static_cast<std::size_t>(o - out);
  if (n >= w) return written;
  if (align == 'N') {
    std::memmove(out + (w - n), out, written);
    std::memset(out, '0', w - n);
  } else {
    std::memset(o, ' ', w - n);
  }
  return written + (w - n);
}

Decimal ParseDecimal(std::string_view text, Decimal fallback, char decimal_separator) {
  if (decimal_separator != ',') return fallback;
  std::string cleaned;
  for (char c : text)
    if (c != '.') cleaned.push_back(c);
  const auto d = Decimal::parse(cleaned, ',');
  return d ? *d : fallback;
}

Decimal RoundDecimals(Decimal value, int places) {
  // Places at or beyond the value's own leave it unchanged (up to 255 may be asked for).
  if (places >= value.scale()) return value;
  return value.round_half_even(places);
}

std::string DeleteText(std::string_view text, int index, int count) {
  std::string s(text);
  if (index < 1 || count <= 0) return s;
  const std::size_t len = char_count(s);
  if (static_cast<std::size_t>(index) > len) return s;
  const std::size_t from = utf8_offset(s, static_cast<std::size_t>(index - 1));
  const std::size_t to = utf8_offset(s, static_cast<std::size_t>(index - 1 + count));
  s.erase(from, to - from);
  return s;
}

void SplitToList(char separator, std::string_view text, std::vector<std::string>& list) {
  list.clear();
  std::string rest(text);
  if (rest.find(separator) == std::string::npos) {
    list.push_back(rest);
    return;
  }
  std::size_t sep;
  while ((sep = rest.find(separator)) != std::string::npos) {
    std::string piece(trim(std::string_view(rest).substr(0, sep + 1)));
    std::string cleaned;
    for (char c : piece)
      if (c != '*') cleaned.push_back(c);
    if (!cleaned.empty()) list.push_back(cleaned);
    rest.erase(0, sep + 1);
  }
  if (!rest.empty()) list.push_back(rest);
}

}  // namespace cobranca
