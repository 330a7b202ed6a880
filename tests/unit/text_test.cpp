// Text, decimal and date helpers of the common layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "common/decimal.h"
#include "common/errors.h"
#include "common/text.h"

namespace cobranca {
namespace {

// Length and offset must agree on what one character is, malformed bytes included. In "a\xE9z" the
// byte 0xE9 would open a three-byte sequence, but "z" does not continue it, so 0xE9 counts alone
// and "z" is still counted: 3.
TEST(utf8, length_and_offset_count_characters) {
  struct Case {
    std::string_view text;
    std::size_t length;
  };
  const Case cases[] = {
      {"", 0}, {"ABC", 3}, {"São", 3}, {"€10", 3}, {"日本", 2}, {"\xF0\x9F\x98\x80!", 2},
      // a stray Latin-1 byte counts as one character
      {"a\xE9z", 3},
      // a lead byte cut off at the end of the text
      {"ab\xC3", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(utf8_length(c.text), c.length);
    // Stepping over all the characters lands on the size in bytes: "€10" has 3 characters and ends
    // at offset 5.
    EXPECT_EQ(utf8_offset(c.text, c.length), c.text.size());
    // A count beyond the last character stops at the end of the text instead of running past it.
    EXPECT_EQ(utf8_offset(c.text, c.length + 5), c.text.size());
  }
  EXPECT_EQ(utf8_offset("São Paulo", 2), 3u);  // "S" + two-byte "ã"
}

// Texts mixing ASCII runs of every length with characters of one to four bytes and bytes that
// are no UTF-8, so that each falls at every place of an eight-byte word.
std::vector<std::string> mixed_texts() {
  // Pieces are joined byte by byte, so broken ones can meet and form a valid character: "\xC3"
  // followed by "\x80" is "À". "\xC0\xA2" is an overlong form of the double quote, which is not
  // valid UTF-8.
  const std::string_view pieces[] = {"a", "Rua das Flores ", "é", "ÇÃO", "€", "\xF0\x9F\x98\x80", "\"", "'",
                                     "\x80", "\xC3", "\xE2\x82", "\xC0\xA2", "\xFF", "0123456"};
  std::vector<std::string> texts;
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  for (int t = 0; t < 400; ++t) {
    std::string s;
    // Texts have 0 to 11 pieces; every twelfth one, starting with the first, is empty.
    const int count = t % 12;
    for (int i = 0; i < count; ++i) {
      // Unsigned arithmetic wraps at 32 bits by definition. The index is taken from the upper half
      // because the low bits of such a generator repeat after short cycles.
      seed = seed * 1103515245u + 12345u;
      s += pieces[(seed >> 16) % std::size(pieces)];
    }
    texts.push_back(s);
  }
  return texts;
}

// Decoding one character at a time serves as the reference for the counting functions. The offsets
// list starts with 0 and ends with the size of the text, so it has one entry more than there are
// characters: "é€" gives 0, 2, 5 and a length of 2.
TEST(utf8, word_at_a_time_counts_agree_with_decoding) {
  for (const std::string& s : mixed_texts()) {
    SCOPED_TRACE(s);
    // Offsets of every character, decoded one at a time.
    std::vector<std::size_t> offsets{0};
    for (std::size_t pos = 0; pos < s.size();) {
      // utf8_decode moves pos past the character it reads. The loop ends only because pos also
      // advances on bytes that are no UTF-8.
      utf8_decode(s, pos);
      offsets.push_back(pos);
    }
    const std::size_t length = offsets.size() - 1;
    EXPECT_EQ(utf8_length(s), length);
    // Going two past the length checks that the offset stays at the end and that utf8_prefix
    // reports the characters it found, not the number asked for.
    for (std::size_t n = 0; n <= length + 2; ++n) {
      // The start value is not zero, so that at n = 0 a count left unwritten shows up.
      std::size_t counted = 99;
      EXPECT_EQ(utf8_offset(s, n), offsets[std::min(n, length)]) << n;
      EXPECT_EQ(utf8_prefix(s, n, counted), offsets[std::min(n, length)]) << n;
      EXPECT_EQ(counted, std::min(n, length)) << n;
    }
  }
}

TEST(text, ascii_checks_look_at_every_byte) {
  // A byte of each kind at every place of texts of every length up to nine words (short texts
  // are read by words, longer ones by blocks of 32 with an overlapping last block), and of a
  // record's length.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 72; ++n) lengths.push_back(n);
  lengths.insert(lengths.end(), {400, 402, 444, 446});
  for (const std::size_t n : lengths) {
    const std::string plain(n, 'a');
    // With n = 0 this also fixes the answer for an empty text: both checks accept it.
    EXPECT_TRUE(is_ascii(plain)) << n;
    EXPECT_TRUE(is_plain_ascii(plain)) << n;
    for (std::size_t at = 0; at < n; ++at) {
      // The three high bytes fail both checks. The two quotes are ASCII but not plain ASCII, which
      // is where the two functions differ.
      for (const char c : {'\x80', '\xC3', '\xFF', '"', '\''}) {
        std::string text = plain;
        text[at] = c;
        // The cast is needed where char is signed: '\x80' would be negative there and compare as
        // less than 0x80.
        const bool high = static_cast<unsigned char>(c) >= 0x80;
        EXPECT_EQ(is_ascii(text), !high) << n << " " << at;
        EXPECT_FALSE(is_plain_ascii(text)) << n << " " << at;
        // The check reads the view only, not the bytes around it.
        const std::string around = "\xFF" + text + "\xFF";
        // Only the quotes can reveal a read outside the view: the expected answer is true for
        // them, and a 0xFF taken in from either side would make it false.
        EXPECT_EQ(is_ascii(std::string_view(around).substr(1, n)), !high) << n << " " << at;
      }
    }
  }
}

TEST(cp1252, converts_one_byte_per_character) {
  struct Case {
    std::string_view utf8;
    std::string_view cp1252;
  };
  // A character without a CP1252 byte becomes a single "?", however many UTF-8 bytes it took, so
  // the output has one byte per character. U+0080 gives "?" because byte 0x80 already stands for
  // "€".
  const Case cases[] = {
      {"ABC 123", "ABC 123"},
      {"é", "\xE9"},
      {"SÃO JOÃO", "S\xC3O JO\xC3O"},
      {"€", "\x80"},
      {"Œœ", "\x8C\x9C"},
      {"Šš Žž Ÿ ƒ", "\x8A\x9A \x8E\x9E \x9F \x83"},
      {"“x” ‘y’ – — … • ™", "\x93x\x94 \x91y\x92 \x96 \x97 \x85 \x95 \x99"},
      {"\u00A0ÿ", "\xA0\xFF"},
      // characters CP1252 lacks
      {"Ωλ", "??"},
      {"日本", "??"},
      {"\xF0\x9F\x98\x80", "?"},
      // C1 controls: only those at the five unused bytes have a byte
      {"\u0080\u008A\u009F", "???"},
      {"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.utf8));
    EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252);
  }
}

TEST(cp1252, reads_back_to_utf8) {
  EXPECT_EQ(cp1252_to_utf8("\x80"), "€");
  EXPECT_EQ(cp1252_to_utf8("S\xE3o Jo\xE3o"), "São João");
  EXPECT_EQ(cp1252_to_utf8("\x8C\x9C\x9F"), "Œœ\u0178");
  // bytes without a CP1252 character keep their Latin-1 meaning
  EXPECT_EQ(cp1252_to_utf8("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
  // every defined byte survives the round trip
  for (int b = 0; b < 256; ++b) {
    // The five bytes without a character are checked above in this direction, and by the last row
    // of the previous test in the other.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    SCOPED_TRACE(b);
    // Built with an explicit length, so that b = 0 gives a text of one NUL byte and not an empty
    // one.
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(byte)), byte);
  }
}

TEST(text, trim_iequals_upper_and_lines) {
  // Control characters such as 0x01 are trimmed like blanks, while the space inside the text
  // stays.
  EXPECT_EQ(trim(" \t\r\n AB C \x01"), "AB C");
  EXPECT_EQ(trim("   "), "");
  EXPECT_TRUE(iequals("Default Company", "DEFAULT COMPANY"));
  EXPECT_FALSE(iequals("DEFAULT COMPANY", "DEFAULT COMPANY "));
  // Bytes outside ASCII are left alone, so "ã" stays lower case and the text keeps its length.
  EXPECT_EQ(ascii_upper("São Paulo"), "SãO PAULO");

  using Lines = std::vector<std::string>;
  // A line break ends a line rather than starting another, so a final one adds no empty line. By
  // the same rule an empty text has no lines at all.
  EXPECT_EQ(split_lines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(split_lines("a\nb"), (Lines{"a", "b"}));
  EXPECT_EQ(split_lines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(split_lines(""), Lines{});
}

TEST(decimal, parses_plain_numbers) {
  struct Case {
    std::string_view text;
    char separator;
    bool ok;
    std::string_view fixed;  // to_fixed_string of the result
  };
  // Only the given separator is accepted, and decimals keep their trailing zeros: "12.50" stays at
  // two places. The largest 64-bit value parses, and one more is refused instead of wrapping.
  const Case cases[] = {
      {"123", '.', true, "123"},
      {"-123.45", '.', true, "-123.45"},
      {"+0.5", '.', true, "0.5"},
      {"  12.50  ", '.', true, "12.50"},
      {"0012,30", ',', true, "12.30"},
      {".5", '.', true, "0.5"},
      {"1e2", '.', false, ""},
      {"1.2.3", '.', false, ""},
      {"12,5", '.', false, ""},
      {"abc", '.', false, ""},
      {"", '.', false, ""},
      {"-", '.', false, ""},
      {"99999999999999999999", '.', false, ""},  // beyond 64 bits
      // digit texts up to 18 digits take a short path; longer ones the general one
      {"0", '.', true, "0"},
      {"007", '.', true, "7"},
      {"123456789012345678", '.', true, "123456789012345678"},
      {"9223372036854775807", '.', true, "9223372036854775807"},
      {"9223372036854775808", '.', false, ""},
      {"12 ", '.', true, "12"},
      {"1 2", '.', false, ""},
      {"5-", '.', false, ""},
      {"-0", '.', true, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const auto d = Decimal::parse(c.text, c.separator);
    // ASSERT leaves the test on a mismatch, so an empty result is not dereferenced below.
    ASSERT_EQ(d.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(d->to_fixed_string(), c.fixed);
    }
  }
}

TEST(decimal, rounds_half_even_and_half_up) {
  struct Case {
    Decimal value;
    int places;
    std::string_view even, up;
  };
  // Decimal takes units and a scale: (125, 3) is 0.125. At an exact half, half-even picks the even
  // last digit (0.125 to 0.12, 0.375 to 0.38), while half-up moves away from zero for negative
  // values too (-0.125 to -0.13).
  const Case cases[] = {
      {Decimal(125, 3), 2, "0.12", "0.13"},
      {Decimal(375, 3), 2, "0.38", "0.38"},
      {Decimal(-125, 3), 2, "-0.12", "-0.13"},
      {Decimal(-375, 3), 2, "-0.38", "-0.38"},
      {Decimal(25, 1), 0, "2", "3"},
      {Decimal(35, 1), 0, "4", "4"},
      {Decimal(1251, 4), 2, "0.13", "0.13"},  // above the half
      {Decimal(1249, 4), 2, "0.12", "0.12"},
      {Decimal(5, 0), 2, "5.00", "5.00"},  // more places: no rounding
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.to_fixed_string() + " to " + std::to_string(c.places));
    EXPECT_EQ(c.value.round_half_even(c.places).to_fixed_string(), c.even);
    EXPECT_EQ(c.value.round_half_up(c.places).to_fixed_string(), c.up);
  }
}

TEST(decimal, arithmetic_compare_and_text) {
  const Decimal a(1050, 2), b(3, 1);  // 10.50 and 0.3
  EXPECT_EQ((a + b).to_fixed_string(), "10.80");
  EXPECT_EQ((b - a).to_fixed_string(), "-10.20");
  // The units multiply and the scales add: 1050 * 3 = 3150 at scale 2 + 1 = 3, so the trailing
  // zero remains.
  EXPECT_EQ((a * b).to_fixed_string(), "3.150");
  EXPECT_EQ(Decimal(105, 1), a);  // equal values at different scales
  EXPECT_LT(b, a);
  EXPECT_EQ(Decimal(-5, 3).to_fixed_string(), "-0.005");
  // Unlike to_fixed_string, to_string drops trailing zeros after the separator.
  EXPECT_EQ(Decimal(1200, 2).to_string(), "12");
  EXPECT_EQ(Decimal(1250, 3).to_string(), "1.25");
  EXPECT_EQ(Decimal(-0, 2).to_string(), "0");
  // Truncation goes toward zero, so -0.7 gives 0 and not -1.
  EXPECT_EQ(Decimal(-7, 1).truncated(), 0);
  EXPECT_EQ(Decimal(-17, 1).truncated(), -1);
  EXPECT_EQ(Decimal(12345, 2).to_units(2), 12345);
  EXPECT_EQ(Decimal(12345, 3).to_units(2), 1234);  // 12.345 -> 12.34 (half to even)
  EXPECT_DOUBLE_EQ(Decimal(-12345, 2).to_double(), -123.45);

  // to_chars writes to_string's text
  for (const Decimal d : {Decimal(0), Decimal(7), Decimal(-7), Decimal(0, 2), Decimal(150, 2), Decimal(-5, 3),
                          Decimal(1200, 2), Decimal(INT64_MIN), Decimal(INT64_MIN, 18), Decimal(INT64_MAX, 5),
                          Decimal(12, -1), Decimal(1, 45), Decimal(100, 45)}) {
    char buf[Decimal::kTextChars];
    // The text is bounded by what to_chars returns, so no terminating NUL is relied on. The buffer
    // has kTextChars bytes, which must hold even the extreme values and scales listed.
    EXPECT_EQ(std::string(buf, d.to_chars(buf)), d.to_string()) << d.units() << "e-" << d.scale();
  }

  // This is 2^62, the smallest value whose double, 2^63, no longer fits in a signed 64-bit
  // integer.
  const Decimal big(INT64_MAX / 2 + 1);
  EXPECT_THROW(big + big, DataError);
  EXPECT_THROW(big * Decimal(2), DataError);
  EXPECT_THROW(Decimal(INT64_MAX, 0) + Decimal(1, 2), DataError);  // rescaling overflows
}

TEST(datetime, two_digit_year_window_of_fifty_years) {
  struct Case {
    int yy, current, year;
  };
  // The result lies between 50 years before the current year and 49 after it. For 2026 that is
  // 1976 to 2075, so 75 gives 2075 and 76 gives 1976.
  const Case cases[] = {
      {26, 2026, 2026}, {0, 2026, 2000},  {75, 2026, 2075}, {76, 2026, 1976},
      {77, 2026, 1977}, {99, 2026, 1999}, {0, 2050, 2000},  {49, 2050, 2049},
      {99, 2050, 2099}, {50, 2000, 1950}, {49, 2000, 2049}, {0, 1999, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.yy) + " in " + std::to_string(c.current));
    EXPECT_EQ(DateTime::expand_two_digit_year(c.yy, c.current), c.year);
  }
}

TEST(datetime, formats_pictures) {
  const DateTime t{2026, 12, 14, 9, 5, 7};
  EXPECT_EQ(t.format("yymmdd"), "261214");
  EXPECT_EQ(t.format("DDMMYY"), "141226");
  EXPECT_EQ(t.format("ddmmyyyy"), "14122026");
  EXPECT_EQ(t.format("dd/mm/yyyy hh:nn:ss"), "14/12/2026 09:05:07");
  EXPECT_EQ(t.format("dd/mm/yyyy hh:mm:ss"), "14/12/2026 09:05:07");  // mm after hh: minutes
  EXPECT_EQ(t.format("hh:mm dd/mm/yyyy"), "09:05 14/12/2026");        // only right after it
  EXPECT_EQ(t.format("hh.mm"), "09.05");
  EXPECT_EQ(t.iso_datetime(), "2026-12-14 09:05:07");
  // The year is padded with zeros to four digits.
  EXPECT_EQ(DateTime({5, 1, 2}).format("dd/mm/yyyy"), "02/01/0005");
}

TEST(datetime, parses_iso_and_validates) {
  EXPECT_EQ(DateTime::parse_iso("2024-02-29"), (DateTime{2024, 2, 29}));
  EXPECT_EQ(DateTime::parse_iso("2026-12-14 23:59:58"), (DateTime{2026, 12, 14, 23, 59, 58}));
  // Either a blank or "T" may separate date and time, and seconds left out are zero.
  EXPECT_EQ(DateTime::parse_iso("2026-12-14T08:30"), (DateTime{2026, 12, 14, 8, 30, 0}));
  for (std::string_view bad : {"2023-02-29", "2026-13-01", "2026-00-10", "2026-12-14 24:00:00",
                               "14/12/2026", "2026-12-1", "2026-12-14X10:00", ""}) {
    SCOPED_TRACE(std::string(bad));
    EXPECT_FALSE(DateTime::parse_iso(bad).has_value());
  }
  // A century year is a leap year only when 400 divides it, so 1900 has no 29 February and 2000
  // has one.
  EXPECT_FALSE(DateTime::valid_date(1900, 2, 29));
  EXPECT_TRUE(DateTime::valid_date(2000, 2, 29));
}

TEST(datetime, day_numbers_follow_the_erp_epoch) {
  EXPECT_EQ((DateTime{1899, 12, 30}).day_number(), 0);
  // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2.
  EXPECT_EQ((DateTime{1900, 1, 1}).day_number(), 2);
  EXPECT_EQ(DateTime::from_day_number((DateTime{2026, 12, 14}).day_number()),
            (DateTime{2026, 12, 14}));
  // Adding days keeps the time of day and crosses the ends of months and years in both directions.
  EXPECT_EQ((DateTime{2024, 2, 28, 10, 0, 0}).add_days(1), (DateTime{2024, 2, 29, 10, 0, 0}));
  EXPECT_EQ((DateTime{2026, 12, 31}).add_days(1), (DateTime{2027, 1, 1}));
  EXPECT_EQ((DateTime{2026, 3, 1}).add_days(-1), (DateTime{2026, 2, 28}));
}

}  // namespace
}  // namespace cobranca
