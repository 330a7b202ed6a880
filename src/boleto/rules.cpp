// The bank-independent rules of a boleto: check digits, the due-date factor, the amount field,
// the linha digitável and its reverse, and the reading of a line or barcode.
#include <cstdio>

#include "boleto/boleto.h"

namespace cobranca::boleto {

namespace {

// 1997-10-07, the day before factor 1.
std::int64_t base_day() {
  static const std::int64_t day = DateTime{1997, 10, 7}.day_number();
  return day;
}

constexpr int kFactorCycle = 9000;
constexpr int kWindowBefore = 5000;  // a factor's date lies at most this many days before the reference
constexpr int kWindowAfter = 5500;   // or this many after it

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int mod10(std::string_view digits) {
  int sum = 0;
  bool two = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int p = (*it - '0') * (two ? 2 : 1);
    // Taking 9 from a product of 10 to 18 equals adding its two digits: 12 gives 3. For "26" the
    // sum is 3 + 2 = 5, so the check digit is 5.
    sum += p > 9 ? p - 9 : p;
    two = !two;
  }
  return (10 - sum % 10) % 10;
}

int weighted_sum(std::string_view digits, int first, int last) {
  // The order of the two weights sets the direction: "123" gives 3*2 + 2*3 + 1*4 = 16 with (2, 9)
  // and 3*9 + 2*8 + 1*7 = 50 with (9, 2).
  const int step = first <= last ? 1 : -1;
  int w = first, sum = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * w;
    w = w == last ? first : w + step;
  }
  return sum;
}

int general_dv(std::string_view barcode44) {
  // Weights 2..9 from position 44 back to 6, then on over 4..1; position 5 is left out.
  int sum = 0, w = 2;
  for (int i = 43; i >= 0; --i) {
    if (i == 4) continue;
    sum += (barcode44[static_cast<std::size_t>(i)] - '0') * w;
    w = w == 9 ? 2 : w + 1;
  }
  const int r = sum % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 1.
  // Remainder 2 gives 9.
  return r <= 1 ? 1 : 11 - r;
}

int due_factor(const DateTime& due) {
  const std::int64_t d = due.day_number() - base_day();
  if (d < 1000)
    throw BoletoError("DATA_VENCIMENTO", due.iso_date() + " is before 2000-07-03, the first date a factor names");
  // Day 9999 gives 9999 and day 10000 gives 1000 again. The check above keeps d - 1000 from going
  // negative, where % would yield a factor below 1000.
  return static_cast<int>((d - 1000) % kFactorCycle) + 1000;
}

std::optional<DateTime> factor_date(int factor, const DateTime& reference) {
  if (factor < 1000 || factor > 9999) return std::nullopt;
  const std::int64_t ref = reference.day_number();
  const std::int64_t first = base_day() + factor;  // the date in the first cycle
  // The cycle whose date is at or before the reference (the first when the reference is earlier),
  // or the next one when that is nearer; a tie goes to the later date.
  std::int64_t best = first + (ref > first ? (ref - first) / kFactorCycle : 0) * kFactorCycle;
  // For factor 1000 and reference 2025-01-01, best starts at 2000-07-03, 8948 days back;
  // 2025-02-22 is only 52 days ahead and is taken.
  if (ref > best && best + kFactorCycle - ref <= ref - best) best += kFactorCycle;
  // Past the first-cycle date the nearest candidate is at most 4500 days away, so a date is
  // refused when the reference precedes that first date by more than 5500 days.
  if (best - ref < -kWindowBefore || best - ref > kWindowAfter) return std::nullopt;
  return DateTime::from_day_number(best);
}

std::int64_t parse_valor(std::string_view text) {
  const auto bad = [&]() -> BoletoError {
    return BoletoError("VALOR", "'" + std::string(text) + "' is not an amount (digits, '.' and at most 2 decimals)");
  };
  std::int64_t units = 0;
  std::size_t i = 0, int_digits = 0;
  for (; i < text.size() && is_digit(text[i]); ++i, ++int_digits) {
    // Fifteen integer digits and two decimals make 17 digits, which fit in 64 bits. Leading zeros
    // count towards the fifteen.
    if (int_digits >= 15) throw bad();
    units = units * 10 + (text[i] - '0');
  }
  if (int_digits == 0) throw bad();
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && is_digit(text[i]); ++i, ++decimals) {
      if (decimals == 2) throw bad();
      units = units * 10 + (text[i] - '0');
    }
    if (decimals == 0) throw bad();
  }
  if (i != text.size()) throw bad();
  // Fills up missing decimals: "1234.5" has gathered 12345 with one decimal and becomes 123450
  // cents.
  for (; decimals < 2; ++decimals) units *= 10;
  return units;
}

std::string barcode_to_line(std::string_view b) {
  std::string line;
  line.reserve(47);
  line.append(b.substr(0, 4)).append(b.substr(19, 5));
  // line holds just the nine digits of field 1 at this point, so the check digit must be taken
  // before anything else is appended.
  line.push_back(static_cast<char>('0' + mod10(line)));
  const std::string_view f2 = b.substr(24, 10), f3 = b.substr(34, 10);
  line.append(f2).push_back(static_cast<char>('0' + mod10(f2)));
  line.append(f3).push_back(static_cast<char>('0' + mod10(f3)));
  line.push_back(b[4]);
  line.append(b.substr(5, 14));
  return line;
}

// Expects 47 digits and undoes barcode_to_line. Indexes 9, 20 and 31, the fields' own check
// digits, are dropped unchecked, so they must be verified first, as parse_line does.
std::string line_to_barcode(std::string_view l) {
  std::string b;
  b.reserve(44);
  b.append(l.substr(0, 4));
  b.push_back(l[32]);
  b.append(l.substr(33, 14));
  b.append(l.substr(4, 5));
  b.append(l.substr(10, 10));
  b.append(l.substr(21, 10));
  return b;
}

std::string format_line(std::string_view l, int spaces) {
  const std::string gap(static_cast<std::size_t>(spaces < 1 ? 1 : spaces), ' ');
  std::string out;
  out.reserve(47 + 3 + 4 * gap.size());
  out.append(l.substr(0, 5)).append(".").append(l.substr(5, 5)).append(gap);
  out.append(l.substr(10, 5)).append(".").append(l.substr(15, 6)).append(gap);
  out.append(l.substr(21, 5)).append(".").append(l.substr(26, 6)).append(gap);
  out.append(l.substr(32, 1)).append(gap);
  out.append(l.substr(33, 14));
  return out;
}

// Reduces either form to the 44-digit barcode and takes every result from that. Separators are
// dropped wherever they stand; the number of digits left decides between line and barcode.
ParsedLine parse_line(std::string_view text, const DateTime& reference) {
  std::string digits;
  digits.reserve(47);
  for (const char c : text) {
    if (is_digit(c)) {
      digits.push_back(c);
    } else if (c != '.' && c != ' ' && c != '\t') {
      throw LineError("length", std::string("'") + c + "' is not a digit of a linha digitável or barcode");
    }
  }
  std::string barcode;
  if (digits.size() == 47) {
    struct Field {
      const char* name;
      std::size_t from, count;
    };
    static constexpr Field kFields[] = {{"field 1", 0, 9}, {"field 2", 10, 10}, {"field 3", 21, 10}};
    for (const auto& f : kFields) {
      const int want = mod10(std::string_view(digits).substr(f.from, f.count));
      const int got = digits[f.from + f.count] - '0';
      if (got != want)
        throw LineError(f.name, std::string("wrong check digit in ") + f.name + " of the line: " +
                                    std::to_string(got) + ", computed " + std::to_string(want));
    }
    barcode = line_to_barcode(digits);
  } else if (digits.size() == 44) {
    barcode = std::move(digits);
  } else {
    throw LineError("length", std::to_string(digits.size()) +
                                  " digits: a linha digitável has 47 and a barcode 44");
  }
  if (barcode[0] == '8')
    throw LineError("bank", "a barcode starting with 8 is an arrecadação (utilities, taxes), not a boleto");
  // The only check digit a barcode carries, and the one that covers factor and amount in a line,
  // so both forms pass through it.
  const int want = general_dv(barcode);
  if (barcode[4] - '0' != want)
    throw LineError("general DV", std::string("wrong general check digit (barcode position 5): ") + barcode[4] +
                                      ", computed " + std::to_string(want));
  ParsedLine p;
  p.banco = barcode.substr(0, 3);
  p.moeda = barcode[3];
  p.fator_vencimento = barcode.substr(5, 4);
  p.campo_livre = barcode.substr(19, 25);
  if (barcode[5] == '0') {
    // No due date: positions 6-19 are one 14-digit amount.
    for (std::size_t i = 5; i < 19; ++i) p.valor_centavos = p.valor_centavos * 10 + (barcode[i] - '0');
  } else {
    for (std::size_t i = 9; i < 19; ++i) p.valor_centavos = p.valor_centavos * 10 + (barcode[i] - '0');
    // The first digit is not 0 here, so the factor is 1000 to 9999 and a missing date means it
    // fell outside the window.
    const int factor = std::stoi(p.fator_vencimento);
    p.vencimento = factor_date(factor, reference);
    if (!p.vencimento)
      throw LineError("factor", "factor " + p.fator_vencimento + " names no date within -" +
                                    std::to_string(kWindowBefore) + "..+" + std::to_string(kWindowAfter) +
                                    " days of " + reference.iso_date());
  }
  // Rebuilt from the barcode, so a line with any spacing and its barcode print alike. The barcode
  // is moved out only afterwards.
  p.linha_digitavel = format_line(barcode_to_line(barcode), 1);
  p.codigo_barras = std::move(barcode);
  return p;
}

std::uint16_t crc16_ccitt(std::string_view bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const char ch : bytes) {
    // Each byte enters at the top of the register and eight shifts push it through, highest bit
    // first. "123456789" gives 0x29B1, the well-known check value of this CRC.
    crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(ch) << 8);
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

// Walks fields of two-digit id, two-digit length and value: 000201 is id 0, length 2, value 01,
// and moves pos on by 6. A missing CRC or PIX account shows only after the last field.
void check_pix(std::string_view payload) {
  const auto fail = [](const std::string& why) { return BoletoError("PIX_COPIA_E_COLA", why); };
  // Reads without a bounds check, so the test that four characters remain must come before the
  // calls.
  const auto two_digits = [&](std::size_t at) -> int {
    if (!is_digit(payload[at]) || !is_digit(payload[at + 1])) return -1;
    return (payload[at] - '0') * 10 + (payload[at + 1] - '0');
  };
  std::size_t pos = 0;
  bool first = true, pix_account = false, crc_seen = false;
  while (pos < payload.size()) {
    if (crc_seen) throw fail("field 63 (CRC) is not the last");
    if (pos + 4 > payload.size()) throw fail("a field is cut short at character " + std::to_string(pos + 1));
    const int id = two_digits(pos), len = two_digits(pos + 2);
    if (id < 0 || len < 0) throw fail("no field id and length at character " + std::to_string(pos + 1));
    if (pos + 4 + static_cast<std::size_t>(len) > payload.size()) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "field %02d: its length %02d runs past the end", id, len);
      throw fail(buf);
    }
    const std::string_view value = payload.substr(pos + 4, static_cast<std::size_t>(len));
    if (first && (id != 0 || value != "01")) throw fail("the payload does not start with field 00 = 01");
    first = false;
    // Accounts with another GUI are passed over; one PIX account is enough. Only the first
    // sub-field is looked at: in 0014br.gov.bcb.pix it is 00 with length 14, and letter case is
    // ignored.
    if (id >= 26 && id <= 51 && value.size() >= 4) {
      // A merchant account: sub-fields, 00 the GUI.
      const int sid = (is_digit(value[0]) && is_digit(value[1])) ? (value[0] - '0') * 10 + (value[1] - '0') : -1;
      const int slen = (is_digit(value[2]) && is_digit(value[3])) ? (value[2] - '0') * 10 + (value[3] - '0') : -1;
      if (sid == 0 && slen >= 0 && 4 + static_cast<std::size_t>(slen) <= value.size()) {
        std::string gui(value.substr(4, static_cast<std::size_t>(slen)));
        for (auto& c : gui) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (gui == "br.gov.bcb.pix") pix_account = true;
      }
    }
    if (id == 63) {
      if (len != 4) throw fail("field 63 (CRC) must hold 4 hex digits");
      for (const char c : value)
        if (!is_digit(c) && !(c >= 'A' && c <= 'F')) throw fail("the CRC '" + std::string(value) + "' is not 4 uppercase hex digits");
      char want[5];
      // pos still points at the id, so the span ends just after "6304" and leaves out the four CRC
      // digits.
      std::snprintf(want, sizeof want, "%04X", crc16_ccitt(payload.substr(0, pos + 4)));
      if (value != want) throw fail("wrong CRC " + std::string(value) + ", computed " + want);
      crc_seen = true;
    }
    pos += 4 + static_cast<std::size_t>(len);
  }
  if (first) throw fail("empty payload");
  if (!crc_seen) throw fail("no CRC (field 63) at the end");
  if (!pix_account) throw fail("no PIX merchant account (GUI br.gov.bcb.pix)");
}

}  // namespace cobranca::boleto
