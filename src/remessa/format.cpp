#include "remessa/format.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"

namespace cobranca {
namespace {

std::size_t char_count(std::string_view s) { return is_ascii(s) ? s.size() : utf8_length(s); }

std::string_view first_chars(std::string_view s, std::size_t n) {
  if (is_ascii(s)) return s.substr(0, n);
  return s.substr(0, utf8_offset(s, n));
}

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

}  // namespace

void append_field(std::string& out, std::string_view text, char align, int width) {
  const std::string_view t = trim(text);
  const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if ((align == 'N' || align == 'A') && is_ascii(t)) {
    // One byte per character: the field is exactly w bytes, written in place.
    const std::size_t start = out.size();
    out.resize(start + w);
    char* p = out.data() + start;
    const std::size_t n = std::min(t.size(), w);
    const std::size_t fill = w - n;
    if (align == 'N') {
      std::memset(p, '0', fill);
      if (n > 0) std::memcpy(p + fill, t.data(), n);
    } else {
      if (n > 0) std::memcpy(p, t.data(), n);
      std::memset(p + n, ' ', fill);
    }
    return;
  }
  const std::size_t n = char_count(t);
  if (n >= w) {
    out.append(first_chars(t, w));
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

void append_strip_accents(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // A run of characters that stay is copied whole.
    std::size_t end = pos;
    while (end < text.size()) {
      const auto b = static_cast<unsigned char>(text[end]);
      if (b >= 0x80 || b == '"' || b == '\'') break;
      ++end;
    }
    if (end > pos) {
      out.append(text.data() + pos, end - pos);
      pos = end;
      continue;
    }
    const std::size_t start = pos;
    const char32_t cp = utf8_decode(text, pos);
    if (const char* r = accent_replacement(cp)) {
      out.append(r);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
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
