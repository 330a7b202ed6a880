// A populated ERP database for the returns of the cooperatives, the CNAB 240 banks, the
// correspondent bank, Safra and Daycoval: one account per bank, titles with bank numbers, the
// occurrences of each bank; and builders of their lines.
#pragma once

#include "retorno/fixture.h"

namespace cobranca::testing {

// A CNAB 240 line: blanks, with bank, batch, record type and segment set.
inline Line line240(std::string_view bank, char record_type, char segment = ' ') {
  // The record type given here is overwritten: a CNAB 240 line starts with the bank number and
  // keeps its type at position 8. Replacing the text also sets the length to 240.
  Line l('0');
  l.text.assign(240, ' ');
  l.at(1, bank).at(4, "0001").at(8, std::string(1, record_type));
  // A blank segment leaves position 14 untouched, as for headers and trailers.
  if (segment != ' ') l.at(14, std::string(1, segment));
  return l;
}

// Segment T: occurrence, nosso número at 38-57, seu número at 106-130, account number at 24-35.
inline Line segment_t(std::string_view bank, std::string_view occurrence, std::string_view nosso,
                      std::string_view seu_numero, std::string_view account_number = "") {
  Line l = line240(bank, '3', 'T');
  l.at(16, occurrence).at(38, nosso).at(106, seu_numero);
  // The number is set against the right end of its field, so 12345 occupies 31-35, where the
  // import of bank 341 looks for it. Without an account number the field stays blank.
  if (!account_number.empty()) l.num(24, 35, account_number);
  return l;
}

// Segment U: paid and expense amounts (cents), movement and credit dates (DDMMYYYY).
inline Line segment_u(std::string_view bank, std::string_view paid_cents, std::string_view expense_cents,
                      std::string_view movement, std::string_view credit) {
  // A U segment carries nothing that identifies its title. It must directly follow the T it
  // belongs to, and a test that wants an error places it elsewhere.
  Line l = line240(bank, '3', 'U');
  l.num(78, 92, paid_cents).num(108, 122, expense_cents).at(138, movement).at(146, credit);
  return l;
}

// Adds one linked set of records for each bank to the base fixture's database. Tests may change
// these records with sql before an import; expected keys, amounts and dates elsewhere depend on
// the values stored here.
class CoopFixture : public ReturnFixture {
 protected:
  void SetUp() override {
    // Must come first: the inserts below need the database and tables to be there already.
    ReturnFixture::SetUp();
    // Keys follow the chain bank, agency, account, portfolio, title: 748 leads to agency 2,
    // account 30, portfolio 31 and titles 3001 and 3002. Open amounts feed the computed additions
    // and discounts, so changing one changes expected results. LIQUIDA_TITULO says which
    // occurrences settle; for occurrence 8 of banks 341 and 246, and 17 of 246, it deliberately
    // disagrees with what the imports do. Account 30 alone checks file names. AGENCIA is filled
    // without a column list, so its values must keep the order of the table's columns.
    sql(R"(
INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME, PREFIXO_RETORNO, EXTENSAO_RETORNO, RETORNO_COBRANCA_ELETRONICA)
  VALUES (748, 'SICREDI', 'S', 'CRT', 'sicredi'), (756, 'SICOOB', 'SC', 'RET', 'sicoob'),
         (422, 'SAFRA', 'SF', 'RET', 'safra'), (707, 'DAYCOVAL', 'DY', 'RET', 'daycoval'),
         (341, 'ITAU', 'IT', 'RET', 'cnab240'), (246, 'ABC', 'AB', 'RET', 'correspondente_autbank');
INSERT INTO QUIBA_FIN.AGENCIA VALUES (2, 748, '0710', NULL, 'SICREDI', NULL), (3, 756, '3039', '0', 'SICOOB', NULL),
  (4, 422, '0123', '4', 'SAFRA', NULL), (5, 707, '0001', '9', 'DAYCOVAL', NULL), (6, 341, '0500', NULL, 'ITAU', NULL),
  (7, 246, '0001', NULL, 'ABC', NULL);
INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_AGENCIA, NUMERO_CONTA,
  DIGITO_CONTA, CODIGO_CEDENTE, POSTO_AGENCIA, CODIGO_EMPRESA_BANCO, IDENTIFICACAO_EMPRESA_COBRANCA, ATIVA,
  COBRANCA_CAUCIONADA, SEQ_CONTA_CREDITO, VALIDA_PREFIXO_EXT_RETORNO, PREFIXO_RETORNO, EXTENSAO_RETORNO,
  CONTA_ACRESCIMO1, CODIGO_ESPECIE_MOVIMENTO)
  VALUES
  -- Sicredi: the files name the beneficiary code 12345, not the account number.
  (30, 1, 2, '98765', '1', '12345', '02', NULL, NULL, 'S', 0, NULL, 1, 'S', 'CRT', 3201, 'CR'),
  -- Sicoob: account 48981-6.
  (40, 1, 3, '48981', '6', NULL, NULL, NULL, NULL, 'S', 0, NULL, 0, NULL, NULL, 3301, 'CR'),
  -- Safra: identification 01230000456789, credited to account 51.
  (50, 1, 4, '45678', '9', NULL, NULL, NULL, '0123 0000456789', 'S', 0, 51, 0, NULL, NULL, 3401, 'CR'),
  (51, 1, 4, '45679', '0', NULL, NULL, NULL, NULL, 'S', 0, NULL, 0, NULL, NULL, 3402, 'CR'),
  -- Daycoval: a company code of twenty digits.
  (60, 1, 5, '7777', '7', NULL, NULL, '12345678901234567890', NULL, 'S', 0, NULL, 0, NULL, NULL, 3501, 'CR'),
  -- Itaú CNAB 240: account 12345, pledged.
  (70, 1, 6, '12345', '1', NULL, NULL, NULL, NULL, 'S', 1, NULL, 0, NULL, NULL, 3601, 'CR'),
  -- Correspondent: identification 00000000000000246810.
  (80, 1, 7, '2468', '1', NULL, NULL, '00000000000000246810', NULL, 'S', 0, NULL, 0, NULL, NULL, 3701, 'CR');
INSERT INTO QUIBA_FIN.CARTEIRA_COBRANCA (CODIGO_CARTEIRA, SEQUENCIAL_CONTA_CORRENTE, CODIGO_REMESSA,
  CODIGO_IMPRESSAO, IMPRIME_BOLETO) VALUES (31, 30, '1', '1', 1), (41, 40, '1', '1', 0), (51, 50, '1', '1', 0),
  (61, 60, '1', '1', 0), (71, 70, '1', '1', 0), (81, 80, '1', '1', 0);
INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,
  SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, DATA_VENCIMENTO, VALOR, VALOR_ABERTO,
  CODIGO_BANCO, BANCO_CORRESPONDENTE) VALUES
  (3001, 1, 'S-1', 30, 31, '16200001', '2027-01-20', 100, 100, 748, NULL),
  (3002, 1, 'S-2', 30, 31, '16200002', '2027-01-20', 200, 200, 748, NULL),
  (4001, 1, 'C-1', 40, 41, '0000000083', '2027-01-20', 300, 300, 756, NULL),
  (5001, 1, 'F-1', 50, 51, '12345678', '2027-01-20', 400, 400, 422, NULL),
  (6001, 1, 'D-1', 60, 61, '1234567890123', '2027-01-20', 500, 500, 707, NULL),
  (7001, 1, 'I-1', 70, 71, '555', '2027-01-20', 600, 600, 341, NULL),
  (7002, 1, 'I-2', 70, 71, '556', '2027-01-20', 700, 700, 341, NULL),
  (8001, 1, 'A-1', 80, 81, '00004321', '2027-01-20', 800, 800, 237, 246);
INSERT INTO QUIBA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, CODIGO_INSTRUCAO_COBRANCA, CODIGO_INSTRUCAO, LIQUIDA_TITULO)
  VALUES (748, 101, 2, 0), (748, 102, 3, 0), (748, 106, 6, 1), (748, 128, 28, 0), (748, 132, 16, 0),
         (756, 101, 2, 0), (756, 106, 6, 1), (756, 109, 9, 0),
         (422, 101, 2, 0), (422, 102, 3, 0), (422, 106, 6, 1),
         (707, 101, 2, 0), (707, 102, 3, 0), (707, 106, 6, 1), (707, 132, 16, 0),
         (341, 101, 2, 0), (341, 106, 6, 1), (341, 115, 8, 0),
         (246, 101, 2, 0), (246, 102, 3, 0), (246, 106, 6, 0), (246, 115, 8, 0), (246, 117, 17, 1);
)");
  }

  // Imports a file with an export's routine, the screen showing the bank and the account.
  template <class Routine>
  void run(Routine routine, std::int64_t bank, std::int64_t account, const std::string& path) {
    // Bank, account and path must be on the screen before the routine starts. The layout index is
    // not touched, so a test sets it beforehand. An exception from the routine reaches the caller,
    // which the tests of refused file names rely on.
    screen_->set_header(bank, account);
    screen_->input_file = path;
    routine(*screen_, *session_);
  }

  // Built from the source directory fixed at compile time, so the samples are found whatever
  // directory the tests are started from.
  std::filesystem::path sample_dir(const std::string& folder) {
    return std::filesystem::path(COBRANCA_SOURCE_DIR) / "tests/data/samples/retorno" / folder;
  }
};

}  // namespace cobranca::testing
