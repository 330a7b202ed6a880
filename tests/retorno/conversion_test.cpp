// Field conversions of the import frame and the Bradesco motive texts.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "library/dataset.h"
#include "retorno/bradesco.h"
#include "retorno/frame.h"

namespace cobranca::retorno {
namespace {

// Checks the conversions that turn a piece of a return line into a typed value, and the lookup
// that turns motive codes into text. Slices are cut and trimmed first, then read as date, amount
// or number. Input that cannot be read does not raise an error: a date becomes null and a number
// becomes zero. The motive tests go through MotiveText, which splits a field into codes and joins
// the texts, and through bradesco::Motive, which answers for a single code.
TEST(ReturnConversions, DatesKeepNullForZerosAndInvalidDays) {
  struct Case {
    const char* text;
    const char* expected;  // ISO date, or "" for null
  } cases[] = {
      {"150124", "2024-01-15"}, {" 150124 ", "2024-01-15"}, {"000000", ""},
      {"310224", ""},           // 31 February
      {"290224", "2024-02-29"}, {"290223", ""}, {"", ""},  {"15012", "2002-01-15"},  // a one-digit year is a year too
      {"AB0124", ""},           {"311299", "1999-12-31"},  // 2-digit years: 50-year window
      {"010175", "2075-01-01"}, {"010177", "1977-01-01"},
      {"15 124", "2024-01-15"}, {"1 0124", "2024-01-01"},  // "15/ 1/24", "1 /01/24": blanks skipped
      {"15  24", ""},                                       // "15/  /24": no month
  };
  for (const auto& c : cases) {
    // The reference year is passed in, so the results do not drift with the clock. Counted from
    // 2026, year 75 is 49 years ahead and stays 2075, while 77 would be 51 ahead and becomes 1977.
    const auto d = ReturnDate(c.text, 2026);
    EXPECT_EQ(d ? d->iso_date() : "", c.expected) << "'" << c.text << "'";
  }
}

TEST(ReturnConversions, NumbersAndAmounts) {
  // Amounts carry two implied decimals: 0000000012345 is 123.45. Blank text, or a letter among the
  // digits, gives zero for the whole field, not the digits before it.
  EXPECT_EQ(ReturnAmount("0000000012345"), Decimal(12345, 2));
  EXPECT_EQ(ReturnAmount("             "), Decimal());
  EXPECT_EQ(ReturnAmount("12A45"), Decimal());
  // A plain number has no implied decimals, so 000042 is 42.
  EXPECT_EQ(ReturnNumber(" 000042 "), Decimal(42));
  EXPECT_EQ(ReturnNumber("P"), Decimal());
}

TEST(ReturnConversions, ExactNumbersOfAnyLength) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"00000000874021819774", "874021819774"},
      {"43880173143270479678", "43880173143270479678"},  // beyond 64 bits, every digit
      {" 99999999999999999999 ", "99999999999999999999"},
      {"-0012.500", "-12.5"},
      {"+7.", "7"},
      {".50", "0.5"},
      {"-0.00", "0"},
      {"123456789012345678901234.000000000000000000001", "123456789012345678901234.000000000000000000001"},
      {"", "0"},  // not numbers: 0
      {"CITI-76185", "0"},
      {"72.599.643.114", "0"},
      {"1 2", "0"},
      {"-", "0"},
      {".", "0"},
  };
  // The text form is normalised: leading zeros, trailing zeros of the fraction and a plus sign go,
  // and -0.00 loses its minus.
  for (const auto& c : cases) EXPECT_EQ(ReturnExactNumber(c.text).text(), c.expected) << "'" << c.text << "'";
  // A number that fits is the Decimal of the same value; one that does not stays exact.
  EXPECT_EQ(value_of(ReturnExactNumber("0000000012345")), Value(Decimal(12345)));
  // The largest signed 64-bit integer still fits a Decimal; the next checks use the number one
  // above it.
  EXPECT_EQ(value_of(ReturnExactNumber("9223372036854775807")), Value(Decimal(9223372036854775807)));
  const Value beyond = value_of(ReturnExactNumber("9223372036854775808"));
  ASSERT_TRUE(std::holds_alternative<ExactNumber>(beyond));
  EXPECT_EQ(value_text(beyond), "9223372036854775808");
  // Asking for an ordinary number from a value too large for one throws, so digits are not lost
  // silently.
  EXPECT_THROW(number_of_value(beyond), DataError);
}

TEST(ReturnConversions, SlicesAreTrimmedAndStopAtTheLineEnd) {
  // Positions count from 1 and include both ends. ABC stands at 4-6, so the slice 2-8 has two
  // blanks to trim on each side. The X is not a hexadecimal digit and therefore ends the escape
  // before it.
  const std::string line = "1  ABC  \xC7X";  // CP1252 'Ç' at position 9
  EXPECT_EQ(SliceText(line, 2, 8), "ABC");
  // The line has ten bytes, so the slice ends there although 20 was asked for. The single CP1252
  // byte comes back converted to the encoding of the program's own texts.
  EXPECT_EQ(SliceText(line, 9, 20), "ÇX");
  EXPECT_EQ(SliceText(line, 30, 40), "");
  // A slice is a name, first and last position, and the conversion that decides how the text is
  // read: 01250 as amount is 12.50.
  const Slice amount{"amount", 1, 5, Conversion::amount};
  EXPECT_EQ(SliceNumber("01250", amount), Decimal(1250, 2));
  EXPECT_TRUE(is_null(SliceValue("000000", Slice{"date", 1, 6, Conversion::date6})));
}

TEST(BradescoMotives, TextsAndSeparators) {
  struct Case {
    int occurrence;
    const char* field;
    const char* expected;
  } cases[] = {
      {2, "00                  ", "Ocorrência aceita"},
      {3, "0810", "Nosso número inválido, Carteira inválida"},
      {3, "9908", "Nosso número inválido"},        // unknown first pair adds nothing
      {3, "0899", "Nosso número inválido, "},      // separator stays at the end
      {3, "089910", "Nosso número inválido, , Carteira inválida"},
      {6, "0810", ""},                             // occurrence without texts
      {3, "  0810", "Nosso número inválido, Carteira inválida"},
      {3, "07", "Agência/conta/Digito - |Inválido"},
      {2, "73", "Débito não agendado -  Data de vencimento inválida"},
      {3, "73", "Débito não agendado - Data de vencimento inválida"},
      {2, "53", "Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)"},
      {30, "15", "Característica da cobrança imcopátivel"},
      {28, "0304", "Tarifa de sustação, Tarifa de protesto"},
      {35, "82", "Tentativas esgotadas, pendente"},
      {2, "", ""},
      {3, "08Ç110", "Nosso número inválido, , Carteira inválida"},  // pairs of characters
  };
  // A separator goes in before a code once there is text in front of it, whether or not the code
  // is known. So 9908 starts cleanly, while 0899 ends in a separator and 089910 has two in a row.
  // Blank pairs add nothing. In 08Ç110 the pairs are 08, Ç1 and 10; splitting by UTF-8 bytes would
  // lose the final 10.
  for (const auto& c : cases)
    EXPECT_EQ(ReturnImport::MotiveText(c.occurrence, c.field, &bradesco::Motive), c.expected)
        << c.occurrence << " '" << c.field << "'";
}

TEST(BradescoMotives, EveryOccurrenceOfTheTableHasItsTexts) {
  // One entry per listed occurrence, and a code outside each occurrence's list.
  EXPECT_EQ(bradesco::Motive(9, "10"), "Baixa comandada pelo cliente");
  EXPECT_EQ(bradesco::Motive(10, "14"), "Título Protestado");
  EXPECT_EQ(bradesco::Motive(24, "48"), "CEP inválido");
  EXPECT_EQ(bradesco::Motive(27, "85"), "Título com pagamento vinculado");
  EXPECT_EQ(bradesco::Motive(32, "41"), "Pedido cancelamento/sustação para Título sem instrução de protesto");
  EXPECT_EQ(bradesco::Motive(32, "86"), "Seu número inválido");
  // Code 00 has a text under occurrence 2, but the same code under 9 yields an empty text, not a
  // fallback.
  EXPECT_EQ(bradesco::Motive(9, "00"), "");
  EXPECT_EQ(bradesco::Motive(35, "80"), "");
}

}  // namespace
}  // namespace cobranca::retorno
