// Field formatting of the remittance records: alignment, fill, accents and numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "host/console_ui.h"
#include "library/ui.h"
#include "remessa/format.h"

namespace cobranca {
namespace {

TEST(format_field, trims_fills_and_cuts) {
  struct Case {
    std::string_view in;
    char align;
    bool cut;
    int width;
    std::string_view out;
  };
  const Case cases[] = {
      {"12345", 'N', true, 3, "123"},  // the cut keeps the leftmost characters, numbers too
      {"  AB ", 'A', true, 4, "AB  "},
      {"  AB ", 'A', true, 1, "A"},
      {"ABCDEF", 'A', true, 4, "ABCD"},  // longer: no blanks, cut
      {"42", 'N', true, 5, "00042"},
      {" 42\t", 'N', true, 5, "00042"},  // control characters trimmed too
      {"\r\nX\r\n", 'A', true, 3, "X  "},
      {"AB", 'X', true, 5, "AB"},  // other letters add nothing
      {"ABCDEF", 'X', true, 3, "ABC"},
      {"", 'A', true, 3, "   "},
      {"", 'N', true, 3, "000"},
      {"AB", 'A', true, 0, ""},
      {"AB", 'A', true, -2, ""},
      // widths count characters, not UTF-8 bytes
      {"SÃO", 'A', true, 5, "SÃO  "},
      {"JOÃO PAULO", 'A', true, 4, "JOÃO"},
      {"ÇÃ", 'N', true, 4, "00ÇÃ"},
      // without the cut a longer text passes whole
      {"ABCDEF", 'A', false, 4, "ABCDEF"},
      {" 12345 ", 'N', false, 3, "12345"},
      {"ÃB", 'A', false, 4, "ÃB  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + c.align + " " + std::to_string(c.width));
    EXPECT_EQ(FormatField(c.in, c.align, c.cut, c.width), c.out);
    if (c.cut) {
      std::string appended = "|";
      append_field(appended, c.in, c.align, c.width);
      EXPECT_EQ(appended, "|" + std::string(c.out));
    }
  }
}

TEST(fill, pads_without_trimming_or_cutting) {
  struct Case {
    std::string_view in;
    int width;
    std::string_view right, zeros;
  };
  const Case cases[] = {
      {"ABCDE", 3, "ABCDE", "ABCDE"},
      {"AB", 4, "AB  ", "00AB"},
      {" A ", 5, " A   ", "00 A "},
      {"", 2, "  ", "00"},
      {"AB", 0, "AB", "AB"},
      {"AB", -1, "AB", "AB"},
      {"Ãé", 4, "Ãé  ", "00Ãé"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + std::to_string(c.width));
    EXPECT_EQ(PadRight(c.in, c.width), c.right);
    EXPECT_EQ(PadLeftZeros(c.in, c.width), c.zeros);
    std::string out = "x";
    append_pad_right(out, c.in, c.width);
    append_pad_left_zeros(out, c.in, c.width);
    EXPECT_EQ(out, "x" + std::string(c.right) + std::string(c.zeros));
  }
  EXPECT_EQ(utf8_length(PadRight("AÇÃO", 10)), 10u);
}

TEST(text_functions, spaces_digits_and_upper) {
  EXPECT_EQ(Spaces(3), "   ");
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(-4), "");
  EXPECT_EQ(DigitsOnly("12.345.678/0001-95"), "12345678000195");
  EXPECT_EQ(DigitsOnly("(11) 9876-5432 ramal ²³"), "1198765432");
  EXPECT_EQ(DigitsOnly("abc"), "");
  EXPECT_EQ(Upper("São Paulo"), "SãO PAULO");
  EXPECT_EQ(Upper("ação çé àz"), "AçãO çé àZ");
  EXPECT_EQ(StripAccents(Upper("São Paulo")), "SaO PAULO");
}

// Every character of the accent table with its replacement.
TEST(strip_accents, replaces_the_whole_table) {
  struct Case {
    std::string_view from;  // characters, each replaced by `to`
    std::string_view to;
  };
  const Case cases[] = {
      {"\"'£¤©¬±¶¼½¾¿Þ÷þ\u201D\u2020\u2021", " "},
      {"ÀÁÂÃÄÅÆ", "A"},
      {"àáâãäåæª¦", "a"},
      {"Ç", "C"},
      {"ç¢", "c"},
      {"ÈÉÊË", "E"},
      {"èéêë", "e"},
      {"ÌÍÎÏ¡", "I"},
      {"ìíîï", "i"},
      {"Ð", "D"},
      {"Ñ", "N"},
      {"ñ", "n"},
      {"ÒÓÔÕÖØ", "O"},
      {"òóôõöøº°§", "o"},
      {"ÙÚÛ", "U"},
      {"ùúûµ", "u"},
      {"ÝŸ", "Y"},
      {"ýÿ¥", "y"},
      {"ß", "b"},
      {"²", "2"},
      {"³", "3"},
      {"Œ", "R"},
      {"œŠ", "S"},
      {"Ž", "Z"},
      {"ž", "z"},
      {"ƒ", "f"},
  };
  for (const auto& c : cases) {
    for (std::size_t pos = 0; pos < c.from.size();) {
      const std::size_t start = pos;
      utf8_decode(c.from, pos);
      const std::string ch(c.from.substr(start, pos - start));
      SCOPED_TRACE(ch);
      EXPECT_EQ(StripAccents(ch), c.to);
      EXPECT_EQ(StripAccents("<" + ch + ">"), "<" + std::string(c.to) + ">");
    }
  }
}

TEST(strip_accents, keeps_characters_outside_the_table) {
  // Ü ü ð × ® « » ¨ ´ · and the non-breaking space stay, as do the typographic quotes that the
  // table does not list and every ASCII character but the two quotes.
  for (std::string_view kept : {"Ü", "ü", "ð", "×", "®", "«", "»", "¨", "´", "·", "\u00A0", "\u201C",
                                "\u2018", "\u2019", "€", "š", "Ω"}) {
    SCOPED_TRACE(std::string(kept));
    EXPECT_EQ(StripAccents(kept), kept);
  }
  std::string ascii;
  for (int c = 1; c < 0x80; ++c)
    if (c != '"' && c != '\'') ascii.push_back(static_cast<char>(c));
  EXPECT_EQ(StripAccents(ascii), ascii);
}

TEST(strip_accents, whole_texts) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"SÃO JOÃO DÁGUA", "SAO JOAO DAGUA"},
      {"MÜLLER", "MÜLLER"},
      {"D'ÁVILA", "D AVILA"},
      {"\"ÓTICA\"", " OTICA "},
      {"Œuvre œil", "Ruvre Sil"},  // not "OE"/"oe"
      {"Nº 5 – 2º ANDAR", "No 5 – 2o ANDAR"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(StripAccents(c.in), c.out);
  }
  // a stripped text has one byte per replaced character, so widths still hold
  EXPECT_EQ(FormatField(StripAccents("AÇÃO"), 'A', true, 6), "ACAO  ");
}

TEST(strip_accents, long_texts_agree_with_character_by_character) {
  // Runs of plain text, accents, quotes, characters of three and four bytes and bytes that are no
  // UTF-8 (a two-byte overlong quote included) at every place of an eight-byte word.
  const std::string_view pieces[] = {"a", "Rua das Flores ", "é", "ÇÃO", "€", "\u201D", "\xF0\x9F\x98\x80",
                                     "\"", "'", "\x80", "\xC3", "\xE2\x82", "\xC0\xA2", "\xFF", "Œ", "0123456"};
  std::uint32_t seed = 777;
  for (int t = 0; t < 400; ++t) {
    std::string text;
    for (int i = 0; i < t % 14; ++i) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    std::string expected;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      utf8_decode(text, pos);
      expected += StripAccents(text.substr(start, pos - start));
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(StripAccents(text), expected);
    std::string appended = "<<";
    append_strip_accents(appended, text);
    EXPECT_EQ(appended, "<<" + expected);
    std::string in_place = ">>" + text;
    strip_accents_in_place(in_place, 2);
    EXPECT_EQ(in_place, ">>" + expected);
  }
  // an overlong quote is a quote; a lead byte cut off at the end reads as its Latin-1 letter (Ã)
  EXPECT_EQ(StripAccents("\xC0\xA2x\xC3"), " xA");
}

TEST(one_pass_field, agrees_with_fill_upper_and_strip_in_turn) {
  // Random texts of ASCII runs, two-byte letters, quotes and the characters the one pass leaves
  // to the general path, at every place of an eight-byte word; written at every width, both
  // alignments, with and without upper-casing and stripping. Where it writes, it writes what
  // append_field, upper_in_place and strip_accents_in_place write in turn.
  const std::string_view pieces[] = {"a", "Rua das Flores ", "é", "ÇÃO", "ñ", "\"", "'", "zZ`{", "Ā",
                                     "\xC0\xA2", " ", "\t", "0123456", "€", "\xC3", "\xFF"};
  std::uint32_t seed = 4242;
  for (int t = 0; t < 600; ++t) {
    std::string text;
    for (int i = 0; i < t % 12; ++i) {
      seed = seed * 1103515245u + 12345u;
      // the last three pieces (no two-byte UTF-8) are rarer, so that most texts take the one pass
      const std::size_t k = (seed >> 16) % (std::size(pieces) * 4);
      text += pieces[k < (std::size(pieces) - 3) * 4 ? k / 4 : std::size(pieces) - 1 - k % 3];
    }
    for (const std::size_t width : {0, 1, 2, 7, 8, 9, 16, 40}) {
      for (const char align : {'N', 'A'}) {
        for (const int flags : {0, 1, 2, 3}) {
          const bool upper = flags & 1, strip = flags & 2;
          SCOPED_TRACE("'" + text + "' width " + std::to_string(width) + " " + align + " flags " + std::to_string(flags));
          std::string expected = "<<";
          append_field(expected, text, align, static_cast<int>(width));
          if (upper) upper_in_place(expected, 2);
          if (strip) strip_accents_in_place(expected, 2);
          std::string out(2 * width + 8 + 4, '#');
          const std::size_t n = write_field_short_utf8(out.data() + 2, text, align, width, upper, strip);
          if (n == kNotShortUtf8) {
            // Only for a text that keeps a character of another kind.
            std::string kept;
            append_field(kept, text, 'A', static_cast<int>(width));
            bool other = false;
            for (std::size_t pos = 0; pos < kept.size();) {
              const std::size_t start = pos;
              utf8_decode(kept, pos);
              const auto b0 = static_cast<unsigned char>(kept[start]);
              other = other || (b0 >= 0x80 && (pos - start != 2));
            }
            EXPECT_TRUE(other);
            continue;
          }
          out.replace(0, 2, "<<");
          out.resize(2 + n);
          EXPECT_EQ(out, expected);
        }
      }
    }
  }
}

TEST(number_field, formats_the_shortest_text_of_a_number) {
  struct Case {
    Decimal value;
    char align;
    int width;
    std::string_view out;
  };
  const Case cases[] = {
      {Decimal(750), 'N', 13, "0000000000750"},
      {Decimal(12350, 2), 'N', 8, "000123.5"},
      {Decimal(-5, 1), 'N', 5, "0-0.5"},
      {Decimal(123456), 'N', 4, "1234"},  // cut to the width, as any text
      {Decimal(0, 2), 'A', 3, "0  "},
  };
  for (const auto& c : cases) {
    std::string out = "|";
    append_number_field(out, c.value, c.align, c.width);
    EXPECT_EQ(out, "|" + std::string(c.out));
    EXPECT_EQ(out.substr(1), FormatField(c.value.to_string(), c.align, true, c.width));
  }
}

TEST(round_decimals, half_goes_to_the_even_neighbour) {
  struct Case {
    std::string_view in;
    int places;
    std::string_view out;
  };
  const Case cases[] = {
      {"0.125", 2, "0.12"}, {"0.375", 2, "0.38"},   {"0.135", 2, "0.14"},
      {"2.5", 0, "2"},      {"3.5", 0, "4"},        {"1.5", 0, "2"},
      {"-0.125", 2, "-0.12"}, {"10.0049", 2, "10"}, {"7", 3, "7"},
      {"123.456", 1, "123.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    const auto d = Decimal::parse(c.in);
    ASSERT_TRUE(d);
    EXPECT_EQ(RoundDecimals(*d, c.places).to_string(), c.out);
  }
  EXPECT_EQ(RoundDecimals(Decimal(25, 1), 0), Decimal(2));
  // more places than the value has leave it as it is, up to the largest count
  EXPECT_EQ(RoundDecimals(Decimal(125, 3), 18), Decimal(125, 3));
  EXPECT_EQ(RoundDecimals(Decimal(125, 3), 255), Decimal(125, 3));
}

TEST(parse_decimal, comma_decimals_and_dotted_thousands) {
  const Decimal fallback(-1);
  struct Case {
    std::string_view in;
    std::string_view out;  // "" = the fallback
  };
  const Case cases[] = {
      {"1.234,56", "1234.56"}, {"1234,56", "1234.56"}, {"1.234.567", "1234567"},
      {"-0,5", "-0.5"},        {" 12,5 ", "12.5"},     {"7", "7"},
      {"abc", ""},             {"", ""},               {"1,2,3", ""},
      {"12,3a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    const Decimal d = ParseDecimal(c.in, fallback);
    EXPECT_EQ(d.to_string(), c.out.empty() ? fallback.to_string() : std::string(c.out));
  }
  // with another decimal separator in force every text gives the fallback
  EXPECT_EQ(ParseDecimal("1.234,56", fallback, '.'), fallback);
  EXPECT_EQ(ParseDecimal("12", fallback, '.'), fallback);
}

TEST(delete_text, removes_characters_from_a_one_based_index) {
  struct Case {
    std::string_view in;
    int index, count;
    std::string_view out;
  };
  const Case cases[] = {
      {"ABCDEF", 1, 2, "CDEF"}, {"ABCDEF", 3, 2, "ABEF"}, {"ABCDEF", 5, 10, "ABCD"},
      {"ABCDEF", 6, 1, "ABCDE"}, {"ABCDEF", 7, 1, "ABCDEF"}, {"ABCDEF", 0, 2, "ABCDEF"},
      {"ABCDEF", 2, 0, "ABCDEF"}, {"ABCDEF", 2, -1, "ABCDEF"}, {"SÃOX", 2, 2, "SX"},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " " + std::to_string(c.index) + " " + std::to_string(c.count));
    EXPECT_EQ(DeleteText(c.in, c.index, c.count), c.out);
  }
}

TEST(split_to_list, trims_pieces_and_drops_stars) {
  using List = std::vector<std::string>;
  struct Case {
    char separator;
    std::string_view in;
    List out;
  };
  const Case cases[] = {
      // the blank before the separator stays: the piece is trimmed before its "*" goes
      {'*', "A *B* C", {"A ", "B", " C"}},
      {'*', "no separator *here", {"no separator ", "here"}},
      {';', " text without it ", {" text without it "}},
      {';', "A ; B;", {"A ;", "B;"}},
      {';', "A;*;B", {"A;", ";", "B"}},
      {'*', "**", {}},
      {'*', "", {""}},
      {';', " * ; ", {" ;", " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator) + " [" + std::string(c.in) + "]");
    List list{"stale"};
    SplitToList(c.separator, c.in, list);
    EXPECT_EQ(list, c.out);
  }
}

TEST(message_box, kinds_with_their_titles) {
  struct Case {
    int kind;
    std::string_view title;
    int answer;
  };
  const Case cases[] = {
      {0, ".:: Advertência ::.", kBoxOk},
      {1, ".:: Erro ::.", kBoxOk},
      {2, ".:: Confirmação ::.", kBoxNo},
      {3, ".:: Informação ::.", kBoxOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    host::RecordingUi ui;
    ui.question_answer = kBoxNo;
    EXPECT_EQ(ShowMessageBox(ui, "Layout não disponível para o Banco Bradesco.", c.kind), c.answer);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, c.title);
    EXPECT_EQ(ui.boxes[0].text, "Layout não disponível para o Banco Bradesco.");
    EXPECT_EQ(static_cast<int>(ui.boxes[0].kind), c.kind);
  }
  // any other kind shows nothing
  for (int kind : {5, 4, -1}) {
    SCOPED_TRACE(kind);
    host::RecordingUi ui;
    EXPECT_EQ(ShowMessageBox(ui, "x", kind), 0);
    EXPECT_TRUE(ui.boxes.empty());
  }
}

}  // namespace
}  // namespace cobranca
