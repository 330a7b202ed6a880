/*
 * Does exact decimal arithmetic on a 64-bit integer, units, that stands for units / 10^scale.
 * Addition, subtraction and comparison of different scales first bring both operands to the larger
 * scale, while rounding to fewer places goes through one shared routine. Arithmetic that overflows
 * throws DataError, but text that cannot be read gives nullopt. Numbers too long for 64 bits are
 * kept by ExactNumber as normalized text instead.
 */
#include "common/decimal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "common/errors.h"
#include "common/text.h"

namespace cobranca {
namespace {

// 10^18 is the largest power of ten that fits in 64 signed bits, hence the limits of 18 in this
// code.
constexpr std::int64_t kPow10[19] = {1LL,
                                     10LL,
                                     100LL,
                                     1000LL,
                                     10000LL,
                                     100000LL,
                                     1000000LL,
                                     10000000LL,
                                     100000000LL,
                                     1000000000LL,
                                     10000000000LL,
                                     100000000000LL,
                                     1000000000000LL,
                                     10000000000000LL,
                                     100000000000000LL,
                                     1000000000000000LL,
                                     10000000000000000LL,
                                     100000000000000000LL,
                                     1000000000000000000LL};

std::int64_t checked_scale_up(std::int64_t v, int by) {
  if (by < 0 || by > 18) throw DataError("decimal scale out of range");
  std::int64_t r;
  if (__builtin_mul_overflow(v, kPow10[by], &r)) throw DataError("decimal overflow");
  return r;
}

// 1.5 and 0.25 become 150 and 25 at scale 2. Throws DataError when the scales differ by more than
// 18 or the scaled value overflows.
void align(Decimal a, Decimal b, std::int64_t& ua, std::int64_t& ub, int& scale) {
  scale = std::max(a.scale(), b.scale());
  ua = checked_scale_up(a.units(), scale - a.scale());
  ub = checked_scale_up(b.units(), scale - b.scale());
}

enum class Half { even, up };

Decimal round_to(Decimal d, int places, Half mode) {
  if (places == d.scale()) return d;
  if (places > d.scale()) return Decimal(checked_scale_up(d.units(), places - d.scale()), places);
  const int drop = d.scale() - places;
  if (drop > 18) return Decimal(0, places);
  const std::int64_t p = kPow10[drop];
  // Division truncates toward zero and the remainder takes the sign of the units, so the tests
  // below work on its absolute value.
  std::int64_t q = d.units() / p;
  std::int64_t r = d.units() % p;
  const std::int64_t ar = r < 0 ? -r : r;
  const bool neg = d.units() < 0;
  bool away = false;
  if (ar * 2 > p) {
    away = true;
  } else if (ar * 2 == p) {
    // On an exact half, 0.125 to two places has q = 12: even keeps 0.12, up gives 0.13.
    away = mode == Half::up || (q % 2 != 0);
  }
  // The sign comes from the units because q may already be 0: -0.5 rounded half up to 0 places
  // must become -1.
  if (away) q += neg ? -1 : 1;
  return Decimal(q, places);
}

}  // namespace

std::optional<Decimal> Decimal::parse_general(std::string_view text, char separator) {
  std::string_view t = trim(text);
  if (t.empty()) return std::nullopt;
  bool neg = false;
  std::size_t i = 0;
  if (t[0] == '-' || t[0] == '+') {
    neg = t[0] == '-';
    ++i;
  }
  std::int64_t units = 0;
  int scale = 0;
  bool digits = false, seen_sep = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      // Digits build up as a positive number, so negating at the end cannot overflow.
      if (__builtin_mul_overflow(units, 10, &units) || __builtin_add_overflow(units, c - '0', &units))
        return std::nullopt;
      // Trailing zeros count toward the scale: "1.50" gives 150 at scale 2.
      if (seen_sep) ++scale;
      if (scale > 18) return std::nullopt;
    } else if (c == separator && !seen_sep) {
      seen_sep = true;
    } else {
      return std::nullopt;
    }
  }
  // Refuses a lone sign or separator; "5." and ".5" are accepted.
  if (!digits) return std::nullopt;
  return Decimal(neg ? -units : units, scale);
}

std::optional<ExactNumber> ExactNumber::parse(std::string_view text, char separator) {
  std::string_view t = trim(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  std::string_view whole = t, fraction;
  // Splits at the first separator; a second one lands in the fraction and fails the digit check.
  if (const auto sep = t.find(separator); sep != std::string_view::npos) {
    whole = t.substr(0, sep);
    fraction = t.substr(sep + 1);
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (std::string_view part : {whole, fraction})
    for (char c : part)
      if (c < '0' || c > '9') return std::nullopt;
  // For all zeros the search answers npos, and min() turns that into the full length, leaving
  // whole empty.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  // When no other digit is found, npos + 1 wraps to 0 and the fraction becomes empty.
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  std::string out;
  // Zero never gets a sign. Equality compares the texts, so each value needs a single spelling.
  if (negative && !(whole.empty() && fraction.empty())) out += '-';
  out += whole.empty() ? std::string_view("0") : whole;
  if (!fraction.empty()) {
    // Written as '.' whatever separator was read, since decimal() and whole_digits() look for a
    // point.
    out += '.';
    out += fraction;
  }
  return ExactNumber(std::move(out));
}

// The view points into text_, so it must not outlive this object.
std::string_view ExactNumber::whole_digits() const {
  std::string_view t = text_;
  if (is_negative()) t.remove_prefix(1);
  return t.substr(0, t.find('.'));
}

Decimal Decimal::round_half_even_to(int places) const { return round_to(*this, places, Half::even); }
Decimal Decimal::round_half_up(int places) const { return round_to(*this, places, Half::up); }

Decimal Decimal::rescaled(int places) const {
  if (places == scale_) return *this;
  // Asked for fewer places, it rounds half to even.
  if (places < scale_) return round_to(*this, places, Half::even);
  return Decimal(checked_scale_up(units_, places - scale_), places);
}

std::int64_t Decimal::truncated() const {
  if (scale_ <= 0) return units_;
  // The units stay below 10^19, so with 19 or more places the integer part is 0.
  if (scale_ > 18) return 0;
  return units_ / kPow10[scale_];
}

std::string Decimal::to_fixed_string() const {
  const bool neg = units_ < 0;
  // Negating as unsigned also covers the lowest 64-bit value, whose positive counterpart does not
  // fit in the signed type.
  const std::uint64_t magnitude =
      neg ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  std::string digits = std::to_string(magnitude);
  if (scale_ > 0) {
    // Pads so that a digit stands before the point: 5 at scale 2 becomes "005", then "0.05".
    if (static_cast<int>(digits.size()) <= scale_)
      digits.insert(0, static_cast<std::size_t>(scale_ - static_cast<int>(digits.size()) + 1), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(scale_), 1, '.');
  }
  return neg ? "-" + digits : digits;
}

std::string Decimal::to_string() const {
  std::string s = to_fixed_string();
  // Zeros are dropped only after a point; otherwise "100" would shrink to "1".
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

std::size_t Decimal::to_chars(char* buf) const {
  const bool neg = units_ < 0;
  std::uint64_t magnitude = neg ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
  int scale = scale_ > 0 ? scale_ : 0;
  // Drops trailing fraction zeros first: 120 at scale 2 is written as 12 at scale 1, "1.2".
  while (scale > 0 && magnitude % 10 == 0) {
    magnitude /= 10;
    --scale;
  }
  if (scale > 40) {
    // Beyond any amount or rate: the long way (not reached by the parsed values).
    const std::string s = to_string();
    std::memcpy(buf, s.data(), std::min(s.size(), kTextChars));
    return std::min(s.size(), kTextChars);
  }
  // Digits from the last: the fraction (zeros in front up to the scale), the point, the rest.
  char tmp[kTextChars];
  char* p = tmp + kTextChars;
  // Once magnitude runs out this keeps writing zeros, which gives 0.05 its zero after the point.
  for (int i = 0; i < scale; ++i) {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (scale > 0) *--p = '.';
  // Runs at least once, so a value below 1 still gets its leading "0".
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (neg) *--p = '-';
  const auto n = static_cast<std::size_t>(tmp + kTextChars - p);
  // No terminating zero byte is written; the caller must use the length.
  std::memcpy(buf, p, n);
  return n;
}

double Decimal::to_double() const {
  // Going through text lets strtod round once from the exact value, where converting the units and
  // then dividing could round twice.
  return std::strtod(to_fixed_string().c_str(), nullptr);
}

Decimal operator+(Decimal a, Decimal b) {
  std::int64_t ua, ub, r;
  int scale;
  align(a, b, ua, ub, scale);
  if (__builtin_add_overflow(ua, ub, &r)) throw DataError("decimal overflow");
  return Decimal(r, scale);
}

Decimal operator-(Decimal a, Decimal b) {
  std::int64_t ua, ub, r;
  int scale;
  align(a, b, ua, ub, scale);
  if (__builtin_sub_overflow(ua, ub, &r)) throw DataError("decimal overflow");
  return Decimal(r, scale);
}

Decimal operator*(Decimal a, Decimal b) {
  std::int64_t r;
  if (__builtin_mul_overflow(a.units(), b.units(), &r)) throw DataError("decimal overflow");
  // Scales add up and nothing is rounded: 1.25 * 0.3 is 375 at scale 3. Repeated products
  // therefore use up the 64 bits unless rounded in between.
  return Decimal(r, a.scale() + b.scale());
}

// Used by compare() when the scales differ: 1.5 and 1.50 both become 150 and are equal. Through
// align() a comparison can throw DataError too.
int Decimal::compare_scaled(Decimal a, Decimal b) {
  std::int64_t ua, ub;
  int scale;
  align(a, b, ua, ub, scale);
  return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

}  // namespace cobranca
