// Boletos: the 44-digit barcode and the linha digitável of a title, each bank's campo livre and
// nosso-número check digit, the numbers printed on the boleto, the reverse reading of a line or
// barcode, and the check of a PIX copia-e-cola payload. No toolkit and no database: a title's
// columns in, the computed boleto out.
//
// Every text here is UTF-8. Amounts are integer cents.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "common/errors.h"

namespace cobranca::boleto {

// A title that cannot become a boleto: a column its bank needs is missing or malformed, a value
// is longer than its field, the amount is over the bank's limit, the PIX payload is invalid.
// column() names the request column at fault ("" when the fault is not one column's); row() the
// title's row in its request (1-based; 0 when not known). The message reads
// "row 3: NOSSO_NUMERO: <reason>".
class BoletoError : public Error {
 public:
  BoletoError(std::string column, const std::string& reason, std::size_t row = 0)
      : Error((row ? "row " + std::to_string(row) + ": " : std::string()) + (column.empty() ? "" : column + ": ") +
              reason),
        column_(std::move(column)),
        reason_(reason),
        row_(row) {}
  const std::string& column() const { return column_; }
  const std::string& reason() const { return reason_; }
  std::size_t row() const { return row_; }

 private:
  std::string column_, reason_;
  std::size_t row_ = 0;
};

// A bank code with no boleto rule here: "bank 208 (BTG Pactual): no boleto rule is known for it".
class UnknownBankError : public Error {
 public:
  using Error::Error;
};

// A line or barcode that does not read: wrong length, a character that is no digit, a check
// digit that disagrees, an arrecadação barcode. field() names the part at fault ("field 1",
// "field 2", "field 3", "general DV", "factor", "length", "bank").
class LineError : public Error {
 public:
  LineError(std::string field, const std::string& message) : Error(message), field_(std::move(field)) {}
  const std::string& field() const { return field_; }

 private:
  std::string field_;
};

// One title of a request. Each member is the request column of the same name in upper case;
// absent or null is nullopt (an empty text reads as absent too). Code columns are digit texts.
struct Title {
  std::optional<std::string> agencia, agencia_dv, conta, conta_dv, carteira, variacao_carteira, convenio,
      codigo_beneficiario, codigo_beneficiario_dv, modalidade, posto, parcela, operacao, codigo_cliente,
      seu_numero, iof, nosso_numero;
  std::optional<std::string> data_vencimento;  // YYYY-MM-DD; absent: no due date (factor 0000)
  std::optional<std::string> valor;            // decimal text, at most 2 decimals: "1234.5"
  std::optional<std::string> numero_documento, especie_documento, aceite, data_documento, data_processamento,
      local_pagamento, nome_beneficiario, documento_beneficiario, endereco_beneficiario, nome_pagador,
      documento_pagador, endereco_pagador, bairro_pagador, cidade_pagador, uf_pagador, cep_pagador,
      nome_sacador_avalista, documento_sacador_avalista;
  std::optional<std::string> instrucoes;        // line breaks kept
  std::optional<std::string> pix_copia_e_cola;  // EMV BR Code payload; its CRC is checked
};

// The request columns in request order, each with its member of Title.
struct Column {
  std::string_view name;
  std::optional<std::string> Title::*member;
};
inline constexpr Column kColumns[] = {
    {"AGENCIA", &Title::agencia},
    {"AGENCIA_DV", &Title::agencia_dv},
    {"CONTA", &Title::conta},
    {"CONTA_DV", &Title::conta_dv},
    {"CARTEIRA", &Title::carteira},
    {"VARIACAO_CARTEIRA", &Title::variacao_carteira},
    {"CONVENIO", &Title::convenio},
    {"CODIGO_BENEFICIARIO", &Title::codigo_beneficiario},
    {"CODIGO_BENEFICIARIO_DV", &Title::codigo_beneficiario_dv},
    {"MODALIDADE", &Title::modalidade},
    {"POSTO", &Title::posto},
    {"PARCELA", &Title::parcela},
    {"OPERACAO", &Title::operacao},
    {"CODIGO_CLIENTE", &Title::codigo_cliente},
    {"SEU_NUMERO", &Title::seu_numero},
    {"IOF", &Title::iof},
    {"NOSSO_NUMERO", &Title::nosso_numero},
    {"DATA_VENCIMENTO", &Title::data_vencimento},
    {"VALOR", &Title::valor},
    {"NUMERO_DOCUMENTO", &Title::numero_documento},
    {"ESPECIE_DOCUMENTO", &Title::especie_documento},
    {"ACEITE", &Title::aceite},
    {"DATA_DOCUMENTO", &Title::data_documento},
    {"DATA_PROCESSAMENTO", &Title::data_processamento},
    {"LOCAL_PAGAMENTO", &Title::local_pagamento},
    {"NOME_BENEFICIARIO", &Title::nome_beneficiario},
    {"DOCUMENTO_BENEFICIARIO", &Title::documento_beneficiario},
    {"ENDERECO_BENEFICIARIO", &Title::endereco_beneficiario},
    {"NOME_PAGADOR", &Title::nome_pagador},
    {"DOCUMENTO_PAGADOR", &Title::documento_pagador},
    {"ENDERECO_PAGADOR", &Title::endereco_pagador},
    {"BAIRRO_PAGADOR", &Title::bairro_pagador},
    {"CIDADE_PAGADOR", &Title::cidade_pagador},
    {"UF_PAGADOR", &Title::uf_pagador},
    {"CEP_PAGADOR", &Title::cep_pagador},
    {"NOME_SACADOR_AVALISTA", &Title::nome_sacador_avalista},
    {"DOCUMENTO_SACADOR_AVALISTA", &Title::documento_sacador_avalista},
    {"INSTRUCOES", &Title::instrucoes},
    {"PIX_COPIA_E_COLA", &Title::pix_copia_e_cola},
};
// The column of that name (exact, upper case), or nullptr.
const Column* find_column(std::string_view name);

// Settings of the computation.
struct Options {
  // Itaú carteiras whose nosso-número DAC is taken over carteira + NN alone (without agência and
  // conta). The configuration file's itau_dac_carteiras replaces this list.
  std::vector<std::string> itau_dac_carteiras = default_itau_dac_carteiras();
  // Blanks between the fields of the printed linha digitável (1, or 2 where a bank asks for it).
  int line_field_spaces = 1;

  static std::vector<std::string> default_itau_dac_carteiras();
};

// A computed boleto: what the barcode, the line and the printed boleto show. The title's own
// texts (names, addresses, instructions, document number, dates) are printed from the Title.
struct Boleto {
  std::string banco;                  // the bank the request names: "320"
  std::string banco_codigo;           // the bank in barcode positions 1-3: "237" for BIC
  std::string banco_codigo_dv;        // printed in the header: "237-2", "104-0", "748-X"
  std::string banco_nome;             // "Bradesco", "Caixa Econômica Federal", ...
  std::string fator_vencimento;       // "1000".."9999", or "0000" without a due date
  std::optional<DateTime> vencimento;  // none without a due date
  std::int64_t valor_centavos = 0;
  std::string campo_livre;             // 25 digits: barcode positions 20-44
  std::string codigo_barras;           // 44 digits
  std::string linha_digitavel;         // printed: "AAAAA.AAAAA BBBBB.BBBBBB CCCCC.CCCCCC D FFFFVVVVVVVVVV"
  std::string linha_digitavel_digitos; // the same 47 digits without dots and blanks
  std::string nosso_numero_formatado;  // the "Nosso número" cell: "09/00000000002-8", "14000000000000001-5"
  std::string nosso_numero_dv;         // the NN's check digit(s) as printed ("" when the bank has none)
  std::string agencia_codigo_beneficiario;  // the "Agência/Código do beneficiário" cell
  std::string carteira;                // the "Carteira" cell ("RG" for CAIXA, "" where unused)
  std::string especie = "R$";          // the "Espécie" cell
  std::string local_pagamento;         // the title's, or the bank's usual text
  std::string pix_copia_e_cola;        // the checked PIX payload ("" when the title has none)
  // The amount and due date as the boleto prints them, from the values the barcode carries.
  std::string valor_formatado;       // "1.234,56"
  std::string vencimento_formatado;  // "28/12/2026"; "" without a due date
};

// ---- Bank rules ----------------------------------------------------------------------------

// Whether a boleto rule exists for the bank (3-digit code, "237").
bool bank_supported(std::string_view bank);
// The banks with a rule, in code order.
std::vector<std::string> supported_banks();
// The bank code and its check digit as printed in the header: "237-2"; "104-0" (CAIXA prints 0
// where the rule gives X); "748-X". Any 3-digit code.
std::string bank_code_dv(std::string_view bank);
// The check digit by the rule alone (weights 2, 3, 4; 10 is 'X'), without the printed exceptions.
char bank_code_rule_dv(std::string_view bank);

// The boleto of one title. BANK is the 3-digit code of the request ("320", "637" print 237, 033).
// Throws UnknownBankError for a bank without a rule, BoletoError for a title it cannot compute.
Boleto compute(std::string_view bank, const Title& title, const Options& options = {});

// The boletos of a request's titles, in order. The first title that fails stops the whole run
// with BoletoError naming the row (1-based) and the column: "row 3: NOSSO_NUMERO: ...".
std::vector<Boleto> compute_all(std::string_view bank, const std::vector<Title>& titles,
                                const Options& options = {});

// ---- Bank-independent rules ------------------------------------------------------------------

// mod10: weights 2,1,2,1... from the rightmost digit, the digits of each product added;
// DV = (10 - sum mod 10) mod 10.
int mod10(std::string_view digits);
// Weighted sum with weights first..last cycling from the rightmost digit: m11[2-9] is (2, 9),
// m11[2-7] (2, 7), and m11[9-2] (9, 2) counts down.
int weighted_sum(std::string_view digits, int first, int last);
// The general check digit (barcode position 5) of the 43 digits at 1-4 and 6-44 (a 44-digit
// barcode whose position 5 is ignored): 11 - r, and 1 where that gives 0, 10 or 11. Never 0.
int general_dv(std::string_view barcode44);

// The due-date factor: days since 1997-10-07, restarting at 1000 after 9999 (22/02/2025 is 1000,
// 14/10/2049 is 1000 again). BoletoError for a date before 2000-07-03.
int due_factor(const DateTime& due);
// The due date a factor 1000-9999 names: of the dates it can mean (one per 9000 days), the
// nearest to the reference date. None when that date lies outside -5000..+5500 days of it.
std::optional<DateTime> factor_date(int factor, const DateTime& reference);

// "1234.56", "1234.5", "1234", "0.99" -> cents. BoletoError (column VALOR) for any other text:
// no sign, no thousands separators, at most 2 decimals.
std::int64_t parse_valor(std::string_view text);

// The 47 digits of the line of a 44-digit barcode, and back (the line's own DVs dropped).
std::string barcode_to_line(std::string_view barcode44);
std::string line_to_barcode(std::string_view line47);
// The printed line of 47 digits: dots after the 5th digit of fields 1-3, `spaces` blanks between
// fields.
std::string format_line(std::string_view line47, int spaces = 1);

// ---- Reading a line or barcode ----------------------------------------------------------------

struct ParsedLine {
  std::string banco;                   // "237"
  char moeda = '9';                    // '9' Real
  std::string fator_vencimento;        // 4 digits; "0000" or below 1000: no due date
  std::optional<DateTime> vencimento;  // the date the factor names nearest the reference
  std::int64_t valor_centavos = 0;     // 10 digits; 14 where the factor field starts with 0
  std::string campo_livre;             // 25 digits
  std::string codigo_barras;           // 44 digits
  std::string linha_digitavel;         // printed, one blank between fields
};

// Reads a linha digitável (47 digits) or a barcode (44 digits); dots, blanks and tabs between
// digits are ignored. Every check digit is checked (the line's three and the general one):
// LineError naming the field otherwise. A barcode starting with 8 (arrecadação) is refused.
ParsedLine parse_line(std::string_view line_or_barcode, const DateTime& reference);

// ---- PIX copia e cola -------------------------------------------------------------------------

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final xor).
std::uint16_t crc16_ccitt(std::string_view bytes);
// Checks an EMV BR Code payload: every field's length consistent, 00 first with "01", 63 last
// with 4 uppercase hex digits equal to the CRC of everything before them (the "6304" included),
// a merchant account field (26) whose GUI is br.gov.bcb.pix. BoletoError (column
// PIX_COPIA_E_COLA) naming the fault otherwise; the payload is never corrected.
void check_pix(std::string_view payload);

}  // namespace cobranca::boleto
