// Return imports of other banks on the small ERP database: a bank with its agency, account,
// portfolio, return occurrences and titles, and a runner for any import routine.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "retorno/fixture.h"

namespace cobranca::testing {

class BankReturn : public ReturnFixture {
 protected:
  using Routine = void (*)(ReturnRequest&, Session&);

  void run(Routine routine, const std::vector<Line>& lines, const std::string& name = "CB010124.RET",
           const std::string& eol = "\r\n") {
    run(routine, write_file(lines, name, eol));
  }
  void run(Routine routine, const std::string& path) {
    screen_->input_file = path;
    routine(*screen_, *session_);
  }

  // Bank `bank` with agency `agency` (key = 1000 + bank), account `account` (number, digit, code at the
  // bank, identification), portfolio `account` printing the boleto, and the return occurrences
  // {bank code, system instruction, settles}.
  void add_bank(int bank, int account, const std::string& number, const std::string& digit,
                const std::string& company_code, const std::string& identification,
                std::initializer_list<std::pair<int, int>> occurrences = {{2, 101}, {3, 102}, {6, 106}},
                const std::string& agency = "0321") {
    const std::string b = std::to_string(bank), a = std::to_string(account),
                      ag = std::to_string(1000 + bank);
    sql("INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (" + b + ", 'BANCO " + b + "') ON CONFLICT DO NOTHING;"
        "INSERT INTO QUIBA_FIN.AGENCIA VALUES (" + ag + ", " + b + ", '" + agency + "', '1', 'AG', NULL) ON CONFLICT DO NOTHING;"
        "INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA,"
        " SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_EMPRESA_BANCO,"
        " IDENTIFICACAO_EMPRESA_COBRANCA, ATIVA, COBRANCA_CAUCIONADA) VALUES (" + a + ", 1, " + ag +
        ", '" + number + "', '" + digit + "', " + quoted(company_code) + ", " + quoted(identification) +
        ", 'S', 0);"
        "INSERT INTO QUIBA_FIN.CARTEIRA_COBRANCA (CODIGO_CARTEIRA, SEQUENCIAL_CONTA_CORRENTE,"
        " CODIGO_REMESSA, CODIGO_IMPRESSAO, TIPO_COBRANCA, ESPECIE_BOLETO, IMPRIME_BOLETO) VALUES (" +
        a + ", " + a + ", '09', '09', 0, 'DM', 1);");
    for (const auto& [code, instruction] : occurrences)
      sql("INSERT INTO QUIBA_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, CODIGO_INSTRUCAO_COBRANCA,"
          " CODIGO_INSTRUCAO, LIQUIDA_TITULO) VALUES (" + b + ", " + std::to_string(instruction) + ", " +
          std::to_string(code) + ", " + (instruction == 106 || instruction == 115 ? "1" : "0") +
          ") ON CONFLICT DO NOTHING");
  }

  // An open title of the bank on the account, worth 100.00.
  void add_title(int key, int bank, int account, const std::string& bank_number) {
    const std::string a = std::to_string(account);
    sql("INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, NUMERO_TITULO,"
        " SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, DATA_VENCIMENTO, VALOR,"
        " VALOR_ABERTO, CODIGO_BANCO) VALUES (" + std::to_string(key) + ", 1, 'T-" + std::to_string(key) +
        "', " + a + ", " + a + ", " + quoted(bank_number) + ", '2027-01-20', 100, 100, " +
        std::to_string(bank) + ")");
  }

  // A new return screen: no rows, Bradesco header without account, layout index 1.
  void fresh_screen() {
    screen_ = std::make_unique<host::ReturnScreen>(session_->db(), ui_);
    screen_->set_header(237, 0);
  }

  static std::string quoted(const std::string& s) { return s.empty() ? "NULL" : "'" + s + "'"; }

  // Every detail line of every sample file of a folder posts a row, none cancelled.
  std::size_t import_samples(Routine routine, const std::string& folder, char detail_type) {
    const std::filesystem::path samples =
        std::string(COBRANCA_SOURCE_DIR) + "/tests/data/samples/retorno/" + folder;
    EXPECT_TRUE(std::filesystem::exists(samples)) << samples;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::size_t details = 0;
      for (std::string l; std::getline(in, l);) details += !l.empty() && l[0] == detail_type;
      const std::size_t before = posted();
      run(routine, entry.path().string());
      EXPECT_EQ(posted() - before, details);
      EXPECT_TRUE(screen_->cancelled.empty());
      ++files;
    }
    return files;
  }
  // The first posted row whose column holds the text.
  std::optional<std::size_t> row_with(std::string_view column, std::string_view value) {
    for (std::size_t i = 0; i < posted(); ++i)
      if (text(i, column) == value) return i;
    return std::nullopt;
  }
};

}  // namespace cobranca::testing
