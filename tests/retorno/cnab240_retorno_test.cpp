// The generic CNAB 240 return, Sicoob's CNAB 240 form and the correspondent-bank return.
#include <gtest/gtest.h>

#include "retorno/cnab240.h"
#include "retorno/coop_fixture.h"
#include "retorno/cooperativas.h"
#include "retorno/safra_daycoval.h"

namespace cobranca::testing {
namespace {

// Feeds built or sample return files to the CNAB 240 imports and checks the rows they post. In the
// CNAB 240 form a segment T opens a row and the segment U behind it completes that row, so the
// order of lines in a file is part of what is tested; the correspondent bank's file carries a
// whole title on one detail line. A test sets the screen's layout index, runs an import routine on
// a written file, then reads posted rows through text and cell, refused lines through the
// cancelled list and messages through ui_.boxes. Posted rows add up over several imports on the
// same screen, so later checks count from the earlier total.
constexpr auto import_cnab240 = &retorno::cnab240::import;
using retorno::cnab240::import_correspondente_autbank;

class Cnab240Import : public CoopFixture {
 protected:
  // Switches layout index 1 to 0 so that tests get the plain CNAB 240 form without asking for it.
  // Other indexes pass through unchanged. The file name fits the prefix IT and extension RET that
  // the fixture stores for bank 341.
  void import_file(const std::vector<Line>& lines, std::int64_t bank = 341) {
    if (screen_->layout == 1 && !autbank_) screen_->layout = 0;
    run(import_cnab240, bank, 0, write_file(lines, "IT0101.RET"));
  }
  // The date at 200 is DDMMYYYY. It matters only where a pledged account's title has no movement
  // date and needs another source for its credit date.
  Line batch_header(std::string_view date = "17012027") {
    Line l = line240("341", '1');
    l.at(200, date);
    return l;
  }
  // Must be set before import_file by a test that wants layout index 1, otherwise the index is
  // changed to 0.
  bool autbank_ = false;
  // Joins line number and reason as "7: value refused", so that a failed check prints why lines
  // were dropped.
  std::vector<std::string> cancelled_errors() const {
    std::vector<std::string> out;
    for (const auto& c : screen_->cancelled) out.push_back(std::to_string(c.line) + ": " + c.error);
    return out;
  }
};

TEST_F(Cnab240Import, EachTitleIsCompletedByItsUSegment) {
  // Bank 341: nosso número at 41-49, account number at 31-35.
  Line t1 = segment_t("341", "06", "   000000555", "", "12345");
  // The nosso número is blank, so the title can only come from the seu número, whose 25 digits end
  // in the key 7002.
  Line t2 = segment_t("341", "08", "", "0000000000000000000007002", "12345");
  // The first pair pays 610.00 with 2.50 of expense. The second pays 700.00 with both dates zero,
  // which exercises the fallback for the credit date.
  import_file({line240("341", '0'), batch_header(),
               t1, segment_u("341", "61000", "250", "15012027", "16012027"),
               t2, segment_u("341", "70000", "0", "00000000", "00000000"),
               line240("341", '5'), line240("341", '9')});
  // An assertion that ends the test, because the checks below read cells by row index.
  ASSERT_EQ(posted(), 2u);
  EXPECT_TRUE(screen_->cancelled.empty()) << ::testing::PrintToString(cancelled_errors());
  // LINHA counts titles here, not lines of the file: this T is the third line and still gets 1.
  EXPECT_EQ(text(0, "LINHA"), "1");
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "000000555");
  // The title is stored as 555, so the leading zeros of 000000555 do not prevent the match.
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "7001");  // by its stored number
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "70");    // by the account number
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "15/01/2027");
  // The U segment gives 16/01/2027 as credit date, but account 70 has COBRANCA_CAUCIONADA = 1 and
  // the movement date replaces it.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "15/01/2027");  // pledged account: the movement date
  EXPECT_EQ(text(0, "VALOR_PAGO"), "610");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2.5");
  // 610 paid less the 600 still open on title 7001 leaves 10.
  EXPECT_EQ(text(0, "VALOR_ACRESCIMO"), "10");  // completed again with the paid amount
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_EQ(text(0, "EXECUTA_RET_INSTRUCAO"), "1");
  EXPECT_EQ(text(0, "DESCRICAO_OCORRENCIA"), "Liquidação normal");

  EXPECT_EQ(text(1, "LINHA"), "2");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "7002");  // by the key in the seu número
  EXPECT_EQ(text(1, "SEU_NUMERO"), "0000000000000000000007002");
  // The fixture stores occurrence 8 of bank 341 with LIQUIDA_TITULO 0, so the flag cannot come
  // from that table.
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "1");  // occurrence 8 settles at bank 341 (segment T)
  EXPECT_TRUE(is_null(cell(1, "DATA_MOVIMENTO")));
  EXPECT_EQ(text(1, "DATA_CREDITO"), "17/01/2027");  // pledged, no movement date: the batch date
}

// A return dataset that refuses one value, to fail a T segment.
class FailingRows : public host::RowTable {
 public:
  using RowTable::RowTable;
  // Throws before the base class stores anything. The test plants FAIL in the seu número of a T
  // segment, so the error arises while that row is being filled.
  void set_value(Field f, Value v) override {
    if (const auto* s = std::get_if<std::string>(&v); s && *s == "FAIL") throw DataError("value refused");
    RowTable::set_value(f, std::move(v));
  }
};

// Swaps only the cdsRetorno dataset for the refusing one; other dataset names still reach the base
// screen. The rows carry the same column names as the import expects, since fields are looked up
// by name.
struct FailingScreen : host::ReturnScreen {
  using ReturnScreen::ReturnScreen;
  FailingRows rows{"cdsRetorno", {std::begin(retorno::kColumnNames), std::end(retorno::kColumnNames)}};
  Dataset& dataset(std::string_view name) override {
    if (name == "cdsRetorno") return rows;
    return ReturnScreen::dataset(name);
  }
};

TEST_F(Cnab240Import, OnlyAUAfterItsTCompletesARow) {
  // A U before any T, a second U after a completed pair, a Y segment, and a U after a T whose
  // row was cancelled: none of them edits a row; each is reported with its reason.
  FailingScreen screen(session_->db(), ui_);
  screen.layout = 0;
  screen.set_header(341, 0);
  // Line numbers in the expected errors are positions in this list: the batch header is 1, the
  // stray U is 2, the good pair is 3 and 4, the second U is 5, Y is 6, and the failing T with its
  // U are 7 and 8.
  screen.input_file = write_file(
      {batch_header(), segment_u("341", "1", "0", "01012027", "01012027"),
       segment_t("341", "06", "   000000555", ""), segment_u("341", "61000", "0", "15012027", "16012027"),
       segment_u("341", "99999", "0", "20012027", "20012027"), line240("341", '3', 'Y'),
       segment_t("341", "06", "   000000556", "FAIL"), segment_u("341", "70000", "0", "15012027", "16012027")},
      "IT0101.RET");
  import_cnab240(screen, *session_);
  const auto& rows = screen.rows.rows();
  // The row begun by the failing T is gone, so only the good pair remains.
  ASSERT_EQ(rows.size(), 1u);
  // Rows are plain value vectors, so the column name is turned into its index first.
  const auto at = [&](std::string_view column) {
    return value_text(rows[0][static_cast<std::size_t>(screen.rows.field(column).index)]);
  };
  // Had the second U been accepted, its 99999 cents would have made this 999.99 and moved the date
  // to 20/01/2027.
  EXPECT_EQ(at("VALOR_PAGO"), "610");
  EXPECT_EQ(at("DATA_MOVIMENTO"), "15/01/2027");
  EXPECT_EQ(at("LINHA"), "1");
  std::vector<std::string> errors;
  for (const auto& c : screen.cancelled) errors.push_back(std::to_string(c.line) + ": " + c.error);
  const std::vector<std::string> expected{"2: segment U without the segment T of its title",
                                          "5: segment U without the segment T of its title",
                                          "6: segment Y is not imported", "7: value refused",
                                          "8: segment U without the segment T of its title"};
  EXPECT_EQ(errors, expected);
}

TEST_F(Cnab240Import, LayoutIndexesAndFileName) {
  // Index 1 (Autbank) reads nosso número at 47-57; index 3 imports nothing.
  Line t = segment_t("341", "02", "         00000000556", "");
  const std::vector<Line> lines{t, segment_u("341", "0", "0", "15012027", "15012027")};
  screen_->layout = 1;
  // Without this, import_file would put the index back to 0 and the number would be read from
  // other positions.
  autbank_ = true;
  import_file(lines);
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "00000000556");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "7002");
  screen_->layout = 3;
  import_file(lines);
  // Still the single row of the first import: index 3 adds nothing and, as the next check shows,
  // says nothing.
  EXPECT_EQ(posted(), 1u);
  EXPECT_TRUE(ui_.boxes.empty());

  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET VALIDA_PREFIXO_EXT_RETORNO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 70");
  screen_->layout = 0;
  // The name fits neither the prefix IT nor the extension RET. The screen names account 70, whose
  // check was just switched on. The refusal shows one box and then leaves by exception.
  EXPECT_THROW(run(import_cnab240, 341, 70, write_file(lines, "XX0101.TXT")), SilentAbort);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "Nome do arquivo fora do padrão para o Banco 341.\rVerifique os prefixos e extensões de "
            "retorno, cadastrados no Banco.");
}

TEST_F(Cnab240Import, SampleFilesPostEveryTitle) {
  struct Sample {
    const char* folder;
    std::int64_t bank;
    bool sicoob;
  } samples[] = {{"caixa240", 104, false}, {"cnab240-bb", 1, false}, {"sicredi240", 748, false},
                 {"sicoob240", 756, true}};
  for (const auto& s : samples) {
    for (const auto& entry : std::filesystem::directory_iterator(sample_dir(s.folder))) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      // The expected counts are taken from the raw file, independently of the import: position 8
      // holds the record type and position 14 the segment letter.
      std::size_t titles = 0, completed = 0;
      for (std::string l; std::getline(in, l);) {
        if (l.size() < 14 || l[7] != '3') continue;
        titles += l[13] == 'T';
        completed += l[13] == 'U';
      }
      ASSERT_GT(titles, 0u);
      // A file with unpaired segments could not meet the checks below, so it is rejected as a
      // sample here.
      ASSERT_EQ(titles, completed);
      // Rows of earlier files stay posted; those from this index on belong to the current file.
      const std::size_t before = posted();
      screen_->layout = 0;
      if (s.sicoob) run(retorno::cooperativas::import_sicoob, s.bank, 0, entry.path().string());
      else run(import_cnab240, s.bank, 0, entry.path().string());
      EXPECT_EQ(posted() - before, titles);
      EXPECT_TRUE(screen_->cancelled.empty()) << ::testing::PrintToString(cancelled_errors());
      // Every row was completed by its U segment: the U writes the (possibly empty) motive.
      for (std::size_t i = before; i < posted(); ++i) {
        EXPECT_FALSE(is_null(cell(i, "MOTIVO_REJEICAO"))) << i;
        // LINHA starts again at 1 for each file, hence the subtraction.
        EXPECT_EQ(text(i, "LINHA"), std::to_string(i - before + 1));
      }
    }
  }
  // sicoob240/peer-a, first title: nosso número at 38-57, settled (occurrence 6) on both segments.
  bool seen = false;
  for (std::size_t i = 0; i < posted(); ++i) {
    if (text(i, "NOSSO_NUMERO") != "000000008301011") continue;
    seen = true;
    EXPECT_EQ(text(i, "CODIGO_OCORRENCIA"), "6");
    EXPECT_EQ(text(i, "VALOR_PAGO"), "2");
    EXPECT_EQ(text(i, "DATA_MOVIMENTO"), "10/08/2015");
    EXPECT_EQ(text(i, "DATA_CREDITO"), "10/08/2015");
    EXPECT_EQ(text(i, "EXECUTA_MOV_BANCARIO"), "1");
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_CORRENTE"), "40");  // account 48981 at 24-35
  }
  // Guards the loop above, which would pass without checking anything if the number never turned
  // up.
  EXPECT_TRUE(seen);
}

// ---- Correspondent bank ----

Line correspondente_detail(std::string_view identification, std::string_view nosso, std::string_view occurrence,
                           std::string_view paid_cents, int number) {
  // Both dates are fixed, movement 15/01/27 and credit 16/01/27, written DDMMYY. The amount is in
  // cents, so 80000 means 800.00.
  Line l('1');
  l.at(18, identification).at(63, nosso).at(109, occurrence).at(111, "150127").at(386, "160127");
  l.num(254, 266, paid_cents).num(395, 400, std::to_string(number));
  return l;
}

TEST_F(Cnab240Import, CorrespondentBankReturn) {
  Line settled = correspondente_detail("00000000000000246810", "00004321", "08", "80000", 2);
  // Charges at 267-279 become 12.34 and the expense at 176-188 becomes 0.99.
  settled.num(267, 279, "1234").num(176, 188, "99");
  Line rejected = correspondente_detail("00000000000000246810", "00009999", "03", "0", 3);
  // Three codes of two characters: 03 and CH have texts, ZZ has none. The unknown last one leaves
  // its separator at the end of the expected motive.
  rejected.at(378, "03CHZZ");
  Line fee = correspondente_detail("", "", "17", "0", 4);
  screen_->layout = 1;
  run(import_correspondente_autbank, 246, 0, write_file({Line('0'), settled, rejected, fee, Line('9')}));
  // Header and trailer post nothing; the fee line posts although it names no title and no company.
  ASSERT_EQ(posted(), 3u);
  // Title 8001 belongs to bank 237 and names 246 only as correspondent, yet it is found for bank
  // 246.
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "8001");  // correspondent's title, stored number
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "80");    // by the company code
  EXPECT_EQ(text(0, "IDENTIFICACAO_EMPRESA"), "00000000000000246810");
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "");
  EXPECT_EQ(text(0, "VALOR_ENCARGOS"), "12.34");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "0.99");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "16/01/2027");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");  // occurrence 8, whatever the bank's table says
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"),
            "CEP inválido - Não temos cobrador - Cobrador não Localizado, Título em espera - em "
            "análise pelo banco, ");
  EXPECT_TRUE(is_null(cell(1, "EXECUTA_MOV_BANCARIO")));
  // The fixture stores 17 as settling and 8 as not settling for bank 246, the reverse of what is
  // expected, which proves that the table is not consulted for this flag.
  EXPECT_TRUE(is_null(cell(2, "EXECUTA_MOV_BANCARIO")));  // 17 settles at the bank, not here

  screen_->layout = 0;
  // Unlike a refused file name, an unavailable layout shows its message and returns without an
  // exception.
  run(import_correspondente_autbank, 246, 0, write_file({settled}));
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text, "Layout \"CNAB240\" não disponível para este banco.");
}

TEST_F(Cnab240Import, CorrespondentMotiveTable) {
  using retorno::cnab240::CorrespondenteMotive;
  EXPECT_EQ(CorrespondenteMotive(3, "42"), "Título já existente em nossos registros. Nosso número não aceito");
  EXPECT_EQ(CorrespondenteMotive(3, "54"), "Banco informado não é nosso correspondente 140-142");
  EXPECT_EQ(CorrespondenteMotive(15, "08"), "Solicitação de baixa para título em float");
  EXPECT_EQ(CorrespondenteMotive(16, "20"), "Campo livre não informado");
  // Code 03 has a text under occurrence 3 but none under 16 or 6: the lookup needs both values.
  EXPECT_EQ(CorrespondenteMotive(16, "03"), "");
  EXPECT_EQ(CorrespondenteMotive(6, "03"), "");
}

// Every export on the example files, on a database that knows none of these banks: every
// detail posts, with its title found by key and the reason it could not be completed.
class EmptyDatabaseImport : public ReturnFixture {};

TEST_F(EmptyDatabaseImport, EveryExportPostsTheExampleFiles) {
  namespace sd = retorno::safra_daycoval;
  struct Case {
    // One pointer type for all routines, so each export must keep this same signature.
    void (*routine)(ReturnRequest&, Session&);
    const char* file;
    std::int64_t bank;
    int layout;
  } cases[] = {
      {retorno::cooperativas::import_sicredi, "S1234515.CRT", 748, 1},
      {retorno::cooperativas::import_sicoob, "SICOOB400.RET", 756, 1},
      {retorno::cooperativas::import_sicoob, "SICOOB240.RET", 756, 0},
      {retorno::cnab240::import, "CNAB240.RET", 1, 0},
      {retorno::cnab240::import_correspondente_autbank, "CORRESP.RET", 246, 1},
      {sd::import_safra, "SAFRA.RET", 422, 1},
      {sd::import_safrav1, "SAFRA.RET", 422, 1},
      {sd::import_daycoval, "DAYCOVAL.RET", 707, 1},
      {sd::import_daycoval_102018, "DAYCOVAL102018.RET", 707, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::size_t before = posted();
    // Screen and file are set by hand because run belongs to CoopFixture, whose banks must be
    // absent here.
    screen_->set_header(c.bank, 0);
    screen_->layout = c.layout;
    screen_->input_file = std::string(COBRANCA_SOURCE_DIR) + "/examples/retorno/" + c.file;
    c.routine(*screen_, *session_);
    ASSERT_EQ(posted() - before, 2u);
    EXPECT_TRUE(screen_->cancelled.empty());
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(text(before, "SEQUENCIAL_TITULO_RECEBER"), "1001");
    EXPECT_EQ(text(before, "SEQUENCIAL_CONTA_CORRENTE"), "0");
    // Searching backwards from position 0 is a prefix test. The rest of the text holds an
    // instruction code that may differ between files.
    EXPECT_EQ(text(before, "OBS_IMPORTACAO").rfind("Chave Tít(1001) - Código Instrução (", 0), 0u)
        << text(before, "OBS_IMPORTACAO");
  }
}

}  // namespace
}  // namespace cobranca::testing
