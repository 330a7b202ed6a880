// Exact decimal numbers for amounts and rates: a 64-bit coefficient and a count of decimal places.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace cobranca {

class Decimal {
 public:
  constexpr Decimal() = default;
  constexpr Decimal(std::int64_t units, int scale = 0) : units_(units), scale_(scale) {}

  // Reads "-123.45", "123", "+0.5", "1e2" is not accepted. Blanks around are allowed.
  // The decimal separator is '.' unless another is given.
  static std::optional<Decimal> parse(std::string_view text, char separator = '.') {
    // Most texts are a few digits ("0", "1", "0000000012345"): up to 18 cannot overflow.
    if (!text.empty() && text.size() <= 18) {
      std::int64_t units = 0;
      std::size_t i = 0;
      for (; i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9; ++i)
        units = units * 10 + (text[i] - '0');
      if (i == text.size()) return Decimal(units, 0);
    }
    return parse_general(text, separator);
  }
  // Amount in cents from a digit text ("0000000012345" -> 123.45).
  static Decimal from_cents(std::int64_t cents) { return Decimal(cents, 2); }

  std::int64_t units() const { return units_; }
  int scale() const { return scale_; }

  // Value with exactly `places` decimals, rounding an exact half to the even neighbour.
  Decimal round_half_even(int places) const {
    return places == scale_ ? *this : round_half_even_to(places);
  }
  // Value with exactly `places` decimals, rounding an exact half away from zero.
  Decimal round_half_up(int places) const;
  // The same value with more decimal places (no rounding).
  Decimal rescaled(int places) const;
  // Integer part (toward zero).
  std::int64_t truncated() const;
  // Units at the given scale, half-even rounding (amount in cents: to_units(2)).
  std::int64_t to_units(int places) const { return round_half_even(places).units_; }

  bool is_zero() const { return units_ == 0; }
  bool is_negative() const { return units_ < 0; }

  // Shortest plain text: "123.45", "7", "-0.5" (trailing zeros dropped).
  std::string to_string() const;
  // The text of to_string() written into buf (room for kTextChars), without allocating; answers
  // its length.
  static constexpr std::size_t kTextChars = 48;
  std::size_t to_chars(char* buf) const;
  // Text with exactly the current scale: "123.40".
  std::string to_fixed_string() const;
  double to_double() const;  // only for display and JSON output

  friend Decimal operator+(Decimal a, Decimal b);
  friend Decimal operator-(Decimal a, Decimal b);
  friend Decimal operator*(Decimal a, Decimal b);
  friend int compare(Decimal a, Decimal b) {
    if (a.scale_ == b.scale_) return a.units_ < b.units_ ? -1 : (a.units_ > b.units_ ? 1 : 0);
    return compare_scaled(a, b);
  }
  friend bool operator==(Decimal a, Decimal b) { return compare(a, b) == 0; }
  friend bool operator<(Decimal a, Decimal b) { return compare(a, b) < 0; }
  friend bool operator>(Decimal a, Decimal b) { return compare(a, b) > 0; }
  friend bool operator<=(Decimal a, Decimal b) { return compare(a, b) <= 0; }
  friend bool operator>=(Decimal a, Decimal b) { return compare(a, b) >= 0; }

 private:
  // Whether the eight bytes of w (the first in the lowest byte) are all digits; their value.
  static bool eight_digits(std::uint64_t w) {
    constexpr std::uint64_t nibbles = 0xF0F0F0F0F0F0F0F0ULL, threes = 0x3030303030303030ULL;
    // A byte past '9' reaches 0x40 when six is added; no byte of a digit carries into the next.
    return (w & nibbles) == threes && ((w + 0x0606060606060606ULL) & nibbles) == threes;
  }
  static std::uint64_t eight_digits_value(std::uint64_t w) {
    w -= 0x3030303030303030ULL;
    w = w * 10 + (w >> 8);  // two digits in every other byte
    return (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
  }
  Decimal round_half_even_to(int places) const;
  static std::optional<Decimal> parse_general(std::string_view text, char separator);
  static int compare_scaled(Decimal a, Decimal b);

  std::int64_t units_ = 0;
  int scale_ = 0;
};

// An exact decimal number of any length, for the numbers a file may carry beyond what a Decimal
// holds (a company code of twenty digits). Kept as its shortest text: no leading zeros, no
// trailing decimal zeros, "0" for zero.
class ExactNumber {
 public:
  explicit ExactNumber(Decimal d) : text_(d.to_string()) {}

  // Reads what Decimal::parse reads, with any number of digits: "-0012.50" is -12.5.
  static std::optional<ExactNumber> parse(std::string_view text, char separator = '.');

  const std::string& text() const { return text_; }
  // The same value as a Decimal; nullopt when it does not fit one.
  std::optional<Decimal> decimal() const { return Decimal::parse(text_); }
  bool is_negative() const { return text_.front() == '-'; }
  bool is_whole() const { return text_.find('.') == std::string::npos; }
  // The digits of the whole part, without sign ("12" for -12.5).
  std::string_view whole_digits() const;

  friend bool operator==(const ExactNumber&, const ExactNumber&) = default;

 private:
  explicit ExactNumber(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace cobranca
