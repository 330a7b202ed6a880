// Bank numbers (nosso número) as each bank writes them, and the search keys the embedded
// database keeps for them. These are the bodies of the QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_<BANK>
// functions and of the key functions the schema's triggers call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cobranca {

class SqliteDatabase;

// The digits of a text, in order.
std::string digits_of(std::string_view text);
// The numeric value of the digits of a text, written without leading zeros ("0" for zero);
// nullopt when the text has no digit.
std::optional<std::string> digits_value(std::string_view text);
// The numeric value of a text that is a whole number (blanks around allowed), written without
// leading zeros; nullopt for any other text.
std::optional<std::string> number_value(std::string_view text);

namespace bank_number {

std::string bradesco(std::string_view portfolio, std::string_view number);
std::string brasil(std::string_view number, std::int64_t agreement_length);
std::string caixa(std::string_view portfolio, std::string_view number, std::string_view cobrebemx);
std::string hsbc(std::string_view number);
std::string bicbanco(std::string_view agency, std::string_view number);
std::string unibanco(std::string_view number);
std::string safra(std::string_view number);
std::string citibank(std::string_view number);
std::string santander(std::string_view number);
std::string rural(std::string_view identification, std::string_view last7);
std::string sicredi(std::string_view agency, std::string_view post, std::string_view beneficiary,
                    std::string_view number);

// What the computed bank number of a title starts from.
struct TitleNumberInput {
  std::int64_t bank = 0;
  std::optional<std::string> stored;  // NUMERO_TITULO_BANCO
  bool prints_boleto = false;         // portfolio's IMPRIME_BOLETO
  std::string portfolio_code;         // remittance code, else print code
  std::string print_code;
  std::string variation;
  std::string company_code_at_bank;   // account's CODIGO_EMPRESA_BANCO
  std::string cobrebemx;              // account's UTILIZA_COBREBEMX
  std::string identification;         // account's IDENTIFICACAO_EMPRESA_COBRANCA
  std::string post;                   // account's POSTO_AGENCIA
  std::string beneficiary;            // account's CODIGO_CEDENTE, else NUMERO_CONTA
  std::string agency;                 // agency number
};
// The number as the title's bank returns it, trimmed; nullopt when the title has none.
std::optional<std::string> computed(const TitleNumberInput& in);

}  // namespace bank_number

// Functions the schema's triggers use; registered on every connection.
void install_schema_functions(SqliteDatabase& db);
// The stand-in routines of return imports: PKG_REMESSA.NUMERO_TITULO_<BANK>,
// PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA, PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO.
void install_retorno_routines(SqliteDatabase& db);

}  // namespace cobranca
