/*
 * Converts calendar fields to and from a day count, ISO text and picture text. Input from outside
 * passes through make(), which checks the ranges, while now(), from_day_number() and add_days()
 * fill the fields directly. Day arithmetic turns the date into one integer and back, so month ends
 * and leap years need no cases of their own. Both ISO writers are fixed pictures handed to
 * format().
 */
#include "common/datetime.h"

#include <ctime>

namespace cobranca {
namespace {

// Howard Hinnant's civil calendar conversions (proleptic Gregorian).
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last: January and February belong to the
  // year before.
  y -= m <= 2;
  // The -399 makes the division round down for negative years, so yoe stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 and February month 11. For 1970-01-01 this gives doy 306 in year 1969, doe
  // 135080, and a result of 0.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, doe 146096, it
  // gives 145999 / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Reads the m set just above: January and February go back to the next civil year.
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kEpochOffset = 25569;  // 1899-12-30 to 1970-01-01

// Answers 0 to 99, or -1 when two digits are not there, so callers test for a negative.
int two(std::string_view s, std::size_t at) {
  if (at + 2 > s.size()) return -1;
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

void put2(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + (v / 10) % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

bool DateTime::valid_date(int y, int m, int d) {
  // The month must be checked before it indexes kDays.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::optional<DateTime> DateTime::make(int y, int m, int d, int hh, int mm, int ss) {
  if (!valid_date(y, m, d) || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59)
    return std::nullopt;
  return DateTime{y, m, d, hh, mm, ss};
}

std::optional<DateTime> DateTime::parse_iso(std::string_view t) {
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  const int c = two(t, 0), yy = two(t, 2), m = two(t, 5), d = two(t, 8);
  if (c < 0 || yy < 0 || m < 0 || d < 0) return std::nullopt;
  int hh = 0, mi = 0, ss = 0;
  if (t.size() > 10) {
    if ((t[10] != ' ' && t[10] != 'T') || t.size() < 16 || t[13] != ':') return std::nullopt;
    hh = two(t, 11);
    mi = two(t, 14);
    // Seconds are optional: "2024-05-01 10:30" leaves them at 0.
    if (t.size() >= 19 && t[16] == ':') ss = two(t, 17);
    if (hh < 0 || mi < 0 || ss < 0) return std::nullopt;
  }
  return make(c * 100 + yy, m, d, hh, mi, ss);
}

int DateTime::expand_two_digit_year(int yy, int current_year) {
  // Window of 50 years: the year lies within [current - 50, current + 50).
  const int base = current_year - 50;
  // With current_year 2024, base is 1974: 80 gives 1980, while 30 gives 1930, below base, and so
  // becomes 2030.
  int year = base - base % 100 + yy;
  if (year < base) year += 100;
  return year;
}

DateTime DateTime::now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the caller's own struct, so threads do not share a result buffer.
  localtime_r(&t, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::int64_t DateTime::day_number() const {
  return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
         kEpochOffset;
}

DateTime DateTime::from_day_number(std::int64_t n) {
  DateTime d;
  civil_from_days(n - kEpochOffset, d.year, d.month, d.day);
  return d;
}

DateTime DateTime::add_days(int days) const {
  DateTime d = from_day_number(day_number() + days);
  // The day number carries no time of day, so it is copied over by hand.
  d.hour = hour;
  d.minute = minute;
  d.second = second;
  return d;
}

std::string DateTime::iso_date() const { return format("yyyy-mm-dd"); }
std::string DateTime::iso_datetime() const { return format("yyyy-mm-dd hh:nn:ss"); }

std::string DateTime::format(std::string_view p) const {
  std::string out;
  bool after_hour = false;
  for (std::size_t i = 0; i < p.size();) {
    // Only the picture is lowered, so tokens must be passed in lower case. "yyyy" has to be tried
    // before "yy", or it would print the short year twice.
    auto starts = [&](std::string_view tok) {
      if (p.size() - i < tok.size()) return false;
      for (std::size_t k = 0; k < tok.size(); ++k)
        if ((p[i + k] >= 'A' && p[i + k] <= 'Z' ? char(p[i + k] + 32) : p[i + k]) != tok[k]) return false;
      return true;
    };
    // "mm" is the minute only right after an "hh" (separators between them do not count).
    if (starts("yyyy")) {
      put2(out, year / 100);
      put2(out, year % 100);
      after_hour = false;
      i += 4;
    } else if (starts("yy")) {
      put2(out, year % 100);
      after_hour = false;
      i += 2;
    } else if (starts("dd")) {
      put2(out, day);
      after_hour = false;
      i += 2;
    } else if (starts("mm")) {
      put2(out, after_hour ? minute : month);
      after_hour = false;
      i += 2;
    } else if (starts("hh")) {
      put2(out, hour);
      after_hour = true;
      i += 2;
    } else if (starts("nn")) {
      put2(out, minute);
      after_hour = false;
      i += 2;
    } else if (starts("ss")) {
      put2(out, second);
      after_hour = false;
      i += 2;
    } else {
      // Other characters are copied and leave after_hour alone, so in "hh:mm" the colon does not
      // turn the minute into a month.
      out.push_back(p[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace cobranca
