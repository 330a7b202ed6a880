// Field formatting shared by every layout: alignment, fill, accents, numbers.
//
// Texts are UTF-8; widths and lengths count characters. Two families never mix:
// FormatField trims, fills and cuts to the width; PadRight and PadLeftZeros only fill and never
// shorten, so a longer text passes whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"

namespace cobranca {

// Trims blanks and control characters; "A" fills blanks on the right, "N" puts zeros in front,
// any other letter adds nothing; with cut set, keeps the first width characters.
std::string FormatField(std::string_view text, char align, bool cut, int width);
// Appending form of FormatField (cut set), for record assembly without temporaries.
void append_field(std::string& out, std::string_view text, char align, int width);
// append_field of a number's shortest text (Decimal::to_string), without building the text.
void append_number_field(std::string& out, Decimal value, char align, int width);

// append_field (align 'N' or 'A') of a text of ASCII and two-byte UTF-8 characters, then
// upper-cased (a to z) when upper is set, then stripped of accents (StripAccents) when strip is
// set, in one pass, written at out, which has room for 2 * width + 8 bytes. Answers the bytes
// written, or kNotShortUtf8 when the text holds another character (three or four bytes, or
// bytes that are no UTF-8) among those the field keeps: the caller then takes the general path.
constexpr std::size_t kNotShortUtf8 = static_cast<std::size_t>(-1);
std::size_t write_field_short_utf8(char* out, std::string_view text, char align, std::size_t width, bool upper,
                                   bool strip);

std::string PadRight(std::string_view text, int width);
std::string PadLeftZeros(std::string_view text, int width);
void append_pad_right(std::string& out, std::string_view text, int width);
void append_pad_left_zeros(std::string& out, std::string_view text, int width);

std::string Spaces(int n);
std::string DigitsOnly(std::string_view text);
// Upper-cases the letters a to z only; accented letters keep their case.
std::string Upper(std::string_view text);
// Upper-cases a to z in place, from byte from to the end.
void upper_in_place(std::string& text, std::size_t from);
std::string StripAccents(std::string_view text);
// Appending form of StripAccents.
void append_strip_accents(std::string& out, std::string_view text);
// StripAccents of text from byte from to its end, in place.
void strip_accents_in_place(std::string& text, std::size_t from);

// Number with "," as decimal separator and "." as thousands separator; the default when the
// text is no number or the decimal separator in force is not ",".
Decimal ParseDecimal(std::string_view text, Decimal fallback, char decimal_separator = ',');
// Rounds to places decimals, an exact half to the even neighbour.
Decimal RoundDecimals(Decimal value, int places);
// The text without count characters from the 1-based index.
std::string DeleteText(std::string_view text, int index, int count);
// Splits at the separator: each piece up to and including the separator is trimmed, its "*"
// removed, and kept when not empty; the rest after the last separator is kept unchanged.
void SplitToList(char separator, std::string_view text, std::vector<std::string>& list);

}  // namespace cobranca
