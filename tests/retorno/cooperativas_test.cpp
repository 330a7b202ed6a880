// The Sicredi and Sicoob returns on a populated ERP database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "retorno/coop_fixture.h"
#include "retorno/cooperativas.h"
#include "session/bank_numbers.h"

namespace cobranca::testing {
namespace {

using retorno::cooperativas::import_sicoob;
using retorno::cooperativas::import_sicredi;

// A Sicredi detail: nosso número (48-62), occurrence, movement date, seu número (117-126), paid
// amount (cents), line number.
Line sicredi_detail(std::string_view nosso, std::string_view occurrence, std::string_view movement,
                    std::string_view seu_numero, std::string_view paid_cents, int number) {
  // The last argument is the number written inside the line at 395-400. It need not match the
  // line's place in the file.
  Line l('1');
  l.at(48, nosso).at(109, occurrence).at(111, movement).at(117, seu_numero);
  l.num(254, 266, paid_cents).num(395, 400, std::to_string(number));
  return l;
}

Line sicredi_trailer(std::string_view beneficiary) {
  // The beneficiary at position 6 is the code the import compares with the account on the screen.
  Line l('9');
  l.at(2, "2748").at(6, beneficiary);
  return l;
}

// Uses account 30 by default. Its beneficiary code is 12345, so a file whose trailer says 12345
// raises no question, and its name check is satisfied by prefix S and extension CRT.
class SicrediImport : public CoopFixture {
 protected:
  void import_file(const std::vector<Line>& lines, std::int64_t screen_account = 30) {
    run(import_sicredi, 748, screen_account, write_file(lines, "S0101.CRT"));
  }
};

TEST_F(SicrediImport, FindsTitlesByComputedNumberShortNumberAndKey) {
  // 3001: its nosso número as Sicredi computes it (number and check digit);
  // 3002: not found by its full number, found by the first eight characters;
  // 3001 again by the key in the seu número field.
  const std::string computed = bank_number::sicredi("0710", "02", "12345", "16200001");
  // Eight digits of stored number plus one check digit.
  ASSERT_EQ(computed.size(), 9u);
  Line settled = sicredi_detail(computed, "06", "150127", "", "9500", 2);
  settled.num(176, 188, "150").num(241, 253, "500").at(329, "20270118");
  // Title 3002 is stored as 16200002, the first eight characters of this number.
  Line fee = sicredi_detail("162000029", "28", "150127", "", "0", 3);
  // Two motive codes, 03 and B1, whose texts are joined with a comma. The expense of 2.50 stands
  // on a line that pays nothing.
  fee.at(319, "03B1").num(176, 188, "250");
  // No title has this nosso número, which forces the search on to the key.
  Line by_key = sicredi_detail("999999999", "02", "150127", "3001", "0", 4);
  import_file({Line('0'), settled, fee, by_key, sicredi_trailer("12345")});
  ASSERT_EQ(posted(), 3u);
  EXPECT_TRUE(screen_->cancelled.empty());
  EXPECT_TRUE(ui_.boxes.empty());  // the file's beneficiary code is the screen's account

  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3001");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), computed);
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "30");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "30");
  EXPECT_EQ(text(0, "CODIGO_OCORRENCIA"), "6");
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "Liquidação normal");
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "15/01/2027");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "18/01/2027");  // YYYYMMDD at 329-336
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.5");
  // 100 open less 96.5 paid gives 3.5. The 5.00 written at 241-253 is not what ends up in the row.
  EXPECT_EQ(text(0, "VALOR_DESCONTO"), "3.5");  // completed: open value less paid
  // 95.00 from the file plus 1.50 of expense. The completed discount above depends on this sum,
  // not on the 95.00.
  EXPECT_EQ(text(0, "VALOR_PAGO"), "96.5");  // paid plus the expense
  EXPECT_EQ(text(0, "VALOR_BRUTO"), "100");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(0, "CONTA_ACRESCIMO1"), "3201");
  EXPECT_EQ(text(0, "LINHA"), "2");

  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "3002");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "Tarifa de protesto, Tarifa de baixa da carteira");
  // The same addition on a fee line: nothing paid plus 2.50.
  EXPECT_EQ(text(1, "VALOR_PAGO"), "2.5");
  // Occurrence 28 is stored as not settling, and the flag is then left null, not set to 0.
  EXPECT_TRUE(is_null(cell(1, "EXECUTA_MOV_BANCARIO")));
  EXPECT_TRUE(is_null(cell(1, "DATA_CREDITO")));

  EXPECT_EQ(text(2, "SEQUENCIAL_TITULO_RECEBER"), "3001");
  EXPECT_EQ(text(2, "SEU_NUMERO"), "3001");
}

TEST_F(SicrediImport, EmptyDatabaseStillPostsEveryDetail) {
  // Removes both things a detail could be matched to: no title is left, and the account with code
  // 12345 is inactive. The import below also shows account 0, so the screen offers no substitute.
  sql("DELETE FROM QUIBA_FIN.TITULO_RECEBER; UPDATE QUIBA_FIN.CONTA_CORRENTE SET ATIVA = 'N' WHERE SEQUENCIAL_CONTA_CORRENTE = 30");
  import_file({sicredi_detail("162000017", "06", "150127", "", "100", 1), sicredi_trailer("12345")}, 0);
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "0");
  // A detail without matches is still posted. It gets zero for both keys and this remark names
  // them.
  EXPECT_EQ(text(0, "OBS_IMPORTACAO"), "Chave Tít(0) Chave Conta Corrente(0) não encontrados!");
}

TEST_F(SicrediImport, AnotherAccountOnTheScreenAsksBeforeImporting) {
  const std::vector<Line> lines{sicredi_detail("162000017", "06", "150127", "", "100", 1),
                                sicredi_trailer("12345")};
  // The answer is prepared before the import, since the question is asked while it runs.
  ui_.question_answer = kBoxNo;
  // Account 10 is on the screen while the trailer names 12345, so the two disagree.
  import_file(lines, 10);
  EXPECT_EQ(posted(), 0u);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].kind, BoxKind::question);
  EXPECT_EQ(ui_.boxes[0].title, ".:: Confirmação ::.");
  EXPECT_EQ(ui_.boxes[0].text,
            "Conta Corrente Selecionada na Tela diferente de Conta Corrente do Arquivo que esta: "
            "12345! Deseja Continuar?");
  // The progress range covers the two lines of the file and is set even though the import was
  // declined.
  EXPECT_EQ(ui_.progress_max, 2u);

  ui_.question_answer = kBoxYes;
  import_file(lines, 10);
  EXPECT_EQ(posted(), 1u);
  // Consent is not remembered: the second import of the same file asks again.
  EXPECT_EQ(ui_.boxes.size(), 2u);
  // The last trailer names the file's account.
  import_file({sicredi_trailer("99999"), lines[0], lines[1]}, 30);
  // No new question: the 99999 of the first trailer is ignored, and 12345 from the last one
  // belongs to account 30.
  EXPECT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(posted(), 2u);
}

TEST_F(SicrediImport, UnregisteredTitleInstructionIsLogged) {
  // Occurrence 16 whose motive text starts with "Título não registrado no sistema", in any case.
  screen_->set_log_id(55);
  // Three details separate the two conditions. The first meets both, the second has occurrence 16
  // with another motive, and the third has the right motive under occurrence 3.
  Line unregistered = sicredi_detail("162000017", "16", "150127", "", "0", 7);
  unregistered.at(319, "60");
  Line other = sicredi_detail("162000017", "16", "150127", "", "0", 8);
  other.at(319, "C6");
  Line not_16 = sicredi_detail("162000017", "03", "150127", "", "0", 9);
  not_16.at(319, "60");
  screen_->input_file = write_file({unregistered, other, not_16, sicredi_trailer("12345")}, "S0101.CRT");
  screen_->set_header(748, 30);
  // The steps of run are written out here because it would call set_header between setting the log
  // id and starting the import.
  screen_->set_log_id(55);
  import_sicredi(*screen_, *session_);
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"),
            "Título não registrado no sistema (movimento para título não cadastrado)");
  const auto& log = screen_->cdsLogRetornoErro.rows();
  // Only the first detail is logged, although all three are posted.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0][1], Value(std::int64_t{55}));
  // The logged line is the 7 written inside the detail, not its place in the file, where it comes
  // first.
  EXPECT_EQ(value_text(log[0][2]), "7");
  EXPECT_EQ(log[0][3], Value(std::string("Instrução Rejeitada! Verifique se ela foi registrada no Banco e "
                                         "em caso afirmativo, corrija antes de Processar! ")));
}

TEST_F(SicrediImport, CommandLineAnswersTheQuestion) {
  // Off a terminal the question is answered no (exit 3, nothing imported) unless --yes is given.
  const std::string file =
      write_file({sicredi_detail("162000017", "06", "150127", "", "100", 1), sicredi_trailer("12345")}, "S0101.CRT");
  const std::string out = (dir_ / "out.txt").string(), err = (dir_ / "err.txt").string();
  // Runs the real program on the fixture's database file. Input comes from /dev/null, so there is
  // no terminal to answer on. Output and messages go to separate files, which each run overwrites.
  auto run_cli = [&](const std::string& extra) {
    const std::string cmd = std::string(COBRANCA_CLI_PATH) + " retorno sicredi " + file + " --db " + db_path_ +
                            " --bank 748 --account 10" + extra + " </dev/null >" + out + " 2>" + err;
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so the code has to be extracted. A
    // program ended by a signal gives -1, which matches none of the expected codes.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  };
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string question =
      ".:: Confirmação ::. Conta Corrente Selecionada na Tela diferente de Conta Corrente do Arquivo que esta: "
      "12345! Deseja Continuar?";
  EXPECT_EQ(run_cli(""), 3);
  std::string e = slurp(err);
  // The question goes to the error stream, leaving standard output as JSON that can be parsed even
  // when nothing was imported.
  EXPECT_NE(e.find(question), std::string::npos) << e;
  EXPECT_TRUE(nlohmann::json::parse(slurp(out))["rows"].empty());

  EXPECT_EQ(run_cli(" --yes"), 0);
  e = slurp(err);
  // With --yes the question is still printed; it is only answered differently.
  EXPECT_NE(e.find(question), std::string::npos) << e;
  EXPECT_NE(e.find("1 rows posted"), std::string::npos) << e;
  const auto rows = nlohmann::json::parse(slurp(out))["rows"];
  ASSERT_EQ(rows.size(), 1u);
  // The file's 162000017 leads to title 3001, stored as 16200001.
  EXPECT_EQ(rows[0]["SEQUENCIAL_TITULO_RECEBER"], 3001);
}

TEST_F(SicrediImport, MotiveTable) {
  using retorno::cooperativas::SicrediMotive;
  struct Case {
    int occurrence;
    const char* code;
    const char* text;
  } cases[] = {
      {28, "03", "Tarifa de protesto"},      {28, "F5", "Tarifa de entrada na rede Sicredi"},
      {28, "01", ""},                        {3, "03", "Código da ocorrência inválido"},
      {3, "01", "Código do banco inválido"}, {6, "09", "Nosso número duplicado"},
      {3, "A", "Aceito"},                    {3, "D", "Desprezado"},
      {3, "A1", "Praça do pagador não cadastrada."},
      {3, "C6", "Título já liquidado"},      {16, "H2", "Sustação judicial"},
      {3, "XB", "Pago com cheque - bloqueado 144 horas"},
      {3, "A9", ""},                         {3, "06", ""},
  };
  // Code 03 shows that the occurrence matters: a tariff under 28, an invalid occurrence code under
  // 3. Codes may also be one letter, and an unlisted code such as A9 gives an empty text.
  for (const auto& c : cases) EXPECT_EQ(SicrediMotive(c.occurrence, c.code), c.text) << c.code;
}

TEST_F(SicrediImport, FileNameAndLayoutIndex) {
  const std::vector<Line> lines{sicredi_detail("162000017", "06", "150127", "", "100", 1),
                                sicredi_trailer("12345")};
  // Account 30 checks names: prefix S, extension CRT.
  screen_->set_header(748, 30);
  // Neither the prefix nor the extension fits account 30. The import stops by exception after its
  // message and before any row is posted.
  screen_->input_file = write_file(lines, "X0101.RET");
  EXPECT_THROW(import_sicredi(*screen_, *session_), SilentAbort);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "Nome do arquivo fora do padrão para o Banco Sicredi.\rVerifique os prefixos e extensões "
            "de retorno, cadastrados no Banco.");
  // The file name is valid now, so only the layout index decides. Index 0 shows a message while 2
  // and 3 do nothing at all, which is why three imports add just one box.
  for (int index : {0, 2, 3}) {
    screen_->layout = index;
    import_file(lines);
  }
  EXPECT_EQ(posted(), 0u);
  ASSERT_EQ(ui_.boxes.size(), 2u);
  EXPECT_EQ(ui_.boxes[1].text, "Layout \"CNAB240\" não disponível para o Sicredi.");
}

TEST_F(SicrediImport, SampleFilesImportEveryDetail) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sample_dir("sicredi400"))) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::size_t details = 0;
    // Counts the lines whose record type is 1, so the expected number comes from the file itself.
    for (std::string l; std::getline(in, l);) details += !l.empty() && l[0] == '1';
    const std::size_t before = posted();
    run(import_sicredi, 748, 0, entry.path().string());
    EXPECT_EQ(posted() - before, details);
    EXPECT_TRUE(screen_->cancelled.empty());
    ++files;
  }
  // Keeps a missing sample from going unnoticed. The number must be raised when a file is added to
  // the folder.
  EXPECT_EQ(files, 2u);
  // peer-c, first detail.
  bool seen = false;
  for (std::size_t i = 0; i < posted(); ++i) {
    // Number and occurrence are both compared, since one title can appear on several details.
    if (text(i, "NOSSO_NUMERO") != "162000017" || text(i, "CODIGO_OCORRENCIA") != "6") continue;
    seen = true;
    EXPECT_EQ(text(i, "DATA_MOVIMENTO"), "05/12/2016");
    EXPECT_EQ(text(i, "VALOR_PAGO"), "5");
    EXPECT_EQ(text(i, "DATA_CREDITO"), "07/12/2016");
    EXPECT_EQ(text(i, "MOTIVO_REJEICAO"), "Liquidação fora da rede Sicredi - valor inferior, via compensação");
    EXPECT_EQ(text(i, "LINHA"), "2");
  }
  EXPECT_TRUE(seen);
}

// ---- Sicoob ----

// A Sicoob CNAB 400 detail: account number (32-37), seu número (38-62), nosso número (63-73),
// occurrence, movement date, credit date (176-181), paid amount (cents), line number.
Line sicoob_detail(std::string_view account_number, std::string_view seu_numero, std::string_view nosso,
                   std::string_view occurrence, std::string_view movement, std::string_view credit,
                   std::string_view paid_cents, int number) {
  // Occurrence, movement date, paid amount and line number sit where Sicredi has them. The credit
  // date differs: six digits at 176, a position where Sicredi's expense begins.
  Line l('1');
  l.num(32, 37, account_number).at(38, seu_numero).at(63, nosso).at(109, occurrence).at(111, movement);
  l.at(176, credit).num(254, 266, paid_cents).num(395, 400, std::to_string(number));
  return l;
}

class SicoobImport : public CoopFixture {
 protected:
  // The layout index stays as the fixture leaves it, which selects the CNAB 400 form.
  void import_file(const std::vector<Line>& lines) { run(import_sicoob, 756, 0, write_file(lines, "SC0101.RET")); }
};

TEST_F(SicoobImport, Cnab400Detail) {
  Line header('0');
  // The header's date at 95, 17/01/27, is the last resort for the credit date of a pledged
  // account.
  header.at(1, "02RETORNO").at(95, "170127");
  Line settled = sicoob_detail("48981", "", "0000000083", "06", "150127", "160127", "30000", 2);
  // The expense of 1.80 is at 189-201. The motive field holds two codes, 01 and 02.
  settled.num(189, 201, "180").at(319, "0102");
  // Account and nosso número are blank, so the key 4001 at the end of the seu número is the only
  // way to the title.
  Line by_key = sicoob_detail("", "0000000000000000000004001", "", "02", "150127", "000000", "0", 3);
  import_file({header, settled, by_key});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "4001");  // stored number 0000000083
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "0000000083");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "40");  // account number 48981
  EXPECT_EQ(text(0, "DATA_CREDITO"), "16/01/2027");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.8");
  // The expense is not added here, unlike for Sicredi: 30000 cents stay 300 beside an expense of
  // 1.8.
  EXPECT_EQ(text(0, "VALOR_PAGO"), "300");
  // Codes 01 and 02 have no text under occurrence 6, and no separator remains either.
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "4001");
  // The credit date was written as six zeros, which is read as no date.
  EXPECT_TRUE(is_null(cell(1, "DATA_CREDITO")));

  // Pledged account: the movement date, else the file's date.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 40");
  // A movement date of zeros leaves the header's date as the remaining source.
  Line no_movement = sicoob_detail("48981", "", "0000000083", "06", "000000", "160127", "30000", 4);
  import_file({header, settled, no_movement});
  ASSERT_EQ(posted(), 4u);
  // The detail itself says 16/01/27. Once the account is pledged, that date is passed over in
  // favour of the movement date.
  EXPECT_EQ(text(2, "DATA_CREDITO"), "15/01/2027");
  EXPECT_EQ(text(3, "DATA_CREDITO"), "17/01/2027");
}

TEST_F(SicoobImport, Cnab400SampleImportsEveryDetail) {
  const std::string path = (sample_dir("sicoob400") / "peer-c.ret").string();
  run(import_sicoob, 756, 0, path);
  ASSERT_EQ(posted(), 5u);
  EXPECT_TRUE(screen_->cancelled.empty());
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "00000015759");
  EXPECT_EQ(text(0, "CODIGO_OCORRENCIA"), "6");
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "05/09/2016");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "05/09/2016");
  EXPECT_EQ(text(0, "VALOR_PAGO"), "390");
  // The fifth detail has LINHA 6, so this form does not count titles as the CNAB 240 form does.
  EXPECT_EQ(text(4, "LINHA"), "6");
  // The CNAB 240 form is chosen by layout index 0; indexes 2 and 3 import nothing.
  for (int index : {2, 3}) {
    // Index 0 is left out of this loop because it is valid for Sicoob, whereas Sicredi answers it
    // with a message.
    screen_->layout = index;
    run(import_sicoob, 756, 0, path);
  }
  EXPECT_EQ(posted(), 5u);
  EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace
}  // namespace cobranca::testing
