// A return screen on the demo database plus one more bank: its agency, accounts (one credited
// to another, one pledged), a portfolio that prints the boleto, its occurrences and three titles.
#pragma once

#include <string>

#include "retorno/fixture.h"
#include "session/bank_numbers.h"

namespace cobranca::testing {

using ImportRoutine = void (*)(ReturnRequest&, Session&);

class MidBankFixture : public ReturnFixture {
 protected:
  // Account 30: number 0054321-7, identification "4455", code at the bank "777";
  // account 31: credited to 30; account 32: pledged. Agency 0321-9.
  // Titles 3001 (no bank number), 3002 (stored "4242") and 3003 (stored "1209/99995151-7"),
  // portfolio 2.
  // Occurrences: 2 confirmed, 3 rejected, 6 settled (settles), 9 written off.
  void add_bank(std::int64_t bank, std::int64_t search_bank) {
    for (const std::int64_t b : {bank, search_bank}) {
      if (b == 237) continue;
      const std::string code = std::to_string(b);
      sql("INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME, PREFIXO_RETORNO, EXTENSAO_RETORNO)"
          " VALUES (" + code + ", 'BANCO " + code + "', 'CB', 'RET') ON CONFLICT DO NOTHING;"
          "INSERT INTO QUIBA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, CODIGO_INSTRUCAO_COBRANCA,"
          " CODIGO_INSTRUCAO, LIQUIDA_TITULO) VALUES (" + code + ", 101, 2, 0), (" + code + ", 102, 3, 0), (" +
          code + ", 106, 6, 1), (" + code + ", 109, 9, 0) ON CONFLICT DO NOTHING;");
    }
    const std::string s = std::to_string(search_bank);
    sql("INSERT INTO QUIBA_FIN.AGENCIA VALUES (2, " + s + ", '0321', '9', 'AGENCIA SUL', NULL);"
        "INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, SEQUENCIAL_AGENCIA,"
        " NUMERO_CONTA, DIGITO_CONTA, CODIGO_CEDENTE, CODIGO_EMPRESA_BANCO, IDENTIFICACAO_EMPRESA_COBRANCA,"
        " SEQ_CONTA_CREDITO, COBRANCA_CAUCIONADA, CONTA_ACRESCIMO1, CODIGO_ESPECIE_MOVIMENTO,"
        " VALOR_LIQUIDAR_RETORNO) VALUES"
        " (30, 1, 2, '0054321', '7', '1122', '777', '4455', NULL, 0, 3201, 'CR', 'VALOR_PAGO'),"
        " (31, 1, 2, '0054322', '8', NULL, NULL, NULL, 30, 0, 3201, 'CR', 'VALOR_PAGO'),"
        " (32, 1, 2, '0054323', '9', NULL, NULL, NULL, NULL, 1, 3201, 'CR', 'VALOR_PAGO');"
        "INSERT INTO QUIBA_FIN.CARTEIRA_COBRANCA (CODIGO_CARTEIRA, SEQUENCIAL_CONTA_CORRENTE, CODIGO_REMESSA,"
        " CODIGO_IMPRESSAO, ESPECIE_BOLETO, IMPRIME_BOLETO) VALUES (2, 30, '09', '09', 'DM', 1);"
        "INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
        " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, DATA_VENCIMENTO, VALOR,"
        " VALOR_ABERTO, CODIGO_BANCO) VALUES"
        " (3001, 1, 'B-1', 30, 2, '.', '2027-02-01', 100, 100, " + s + "),"
        " (3002, 1, 'B-2', 30, 2, '4242', '2027-02-01', 200, 200, " + s + "),"
        " (3003, 1, 'B-3', 30, 2, '1209/99995151-7', '2027-02-01', 300, 300, " + s + ");");
    screen_->set_header(bank, 0);
  }

  // The number the bank returns for title 3003, as the title search computes it.
  static std::optional<std::string> computed_number(std::int64_t bank) {
    bank_number::TitleNumberInput in;
    in.bank = bank;
    in.stored = "1209/99995151-7";
    in.prints_boleto = true;
    in.portfolio_code = "09";
    in.print_code = "09";
    in.company_code_at_bank = "777";
    in.identification = "4455";
    in.beneficiary = "1122";
    in.agency = "0321";
    return bank_number::computed(in);
  }

  void import_with(ImportRoutine routine, const std::vector<Line>& lines, int layout_index = 1) {
    screen_->input_file = write_file(lines);
    screen_->layout = layout_index;
    routine(*screen_, *session_);
  }
};

}  // namespace cobranca::testing
