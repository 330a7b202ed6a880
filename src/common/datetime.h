// Calendar date and time without time zone, as the ERP stores them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cobranca {

struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;

  static bool valid_date(int y, int m, int d);
  static std::optional<DateTime> make(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0);
  // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also with 'T').
  static std::optional<DateTime> parse_iso(std::string_view text);
  // Two-digit years in the runtime's window: within 50 years of the current year.
  static int expand_two_digit_year(int yy, int current_year);
  static DateTime now();  // local time

  // Days since 1899-12-30 (the ERP's day numbering); usable for comparisons and arithmetic.
  std::int64_t day_number() const;
  static DateTime from_day_number(std::int64_t n);
  DateTime date_only() const { return DateTime{year, month, day}; }
  DateTime add_days(int days) const;

  std::string iso_date() const;      // YYYY-MM-DD
  std::string iso_datetime() const;  // YYYY-MM-DD HH:MM:SS
  // Picture formatting with the tokens dd, mm, yyyy, yy, hh, nn, ss (mm after hh is minutes).
  std::string format(std::string_view picture) const;

  auto operator<=>(const DateTime&) const = default;
};

}  // namespace cobranca
