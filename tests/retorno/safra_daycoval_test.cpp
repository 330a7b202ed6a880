// The Safra and Daycoval returns on a populated ERP database.
#include <gtest/gtest.h>

#include "retorno/coop_fixture.h"
#include "retorno/safra_daycoval.h"

namespace cobranca::testing {
namespace {

namespace sd = retorno::safra_daycoval;

// A detail of either bank: company identification (from 18), seu número (38-62), nosso número
// (63-70), occurrence, movement date, paid amount (cents), line number.
Line detail(std::string_view identification, std::string_view seu_numero, std::string_view nosso,
            std::string_view occurrence, std::string_view movement, std::string_view paid_cents, int number) {
  // The text columns are 1-based starts, so a field left as an empty string adds no characters of
  // its own at that column.
  Line l('1');
  l.at(18, identification).at(38, seu_numero).at(63, nosso).at(109, occurrence).at(111, movement);
  // Amounts are written in cents with two implied decimals: "40000" here is posted as 400.
  l.num(254, 266, paid_cents).num(395, 400, std::to_string(number));
  return l;
}

// Posted rows add up over the imports of one test, so a second import_file continues at the next
// row index instead of starting again at 0.
class SafraDaycovalImport : public CoopFixture {
 protected:
  template <class Routine>
  void import_file(Routine routine, std::int64_t bank, const std::vector<Line>& lines) {
    // The 0 names no current account. A test that needs the file name rules of a particular
    // account calls run itself with that account's number.
    run(routine, bank, 0, write_file(lines));
  }
};

TEST_F(SafraDaycovalImport, SafraDetail) {
  // The seu número is empty, so the title can only be found through the nosso número 12345678.
  Line settled = detail("01230000456789", "", "12345678", "06", "150127", "40000", 2);
  // The two charges are added into one expense: 150 and 30 cents give 1.50 + 0.30 = 1.8. The date
  // at 296 differs from the movement date, which shows that the credit date comes from its own
  // column.
  settled.num(176, 188, "150").num(189, 201, "30").at(296, "160127").at(105, "008");
  Line blank_motive = detail("", "0000000000000000000005001", "", "03", "150127", "0", 3);
  // Blank padding is not taken for zeros: "  8" is not "008", so the motive stays empty although
  // the settled line's 008 has a text.
  blank_motive.at(105, "  8");
  // Four lines go in and two rows come out, because the header and the trailer post nothing.
  import_file(sd::import_safra, 422, {Line('0'), settled, blank_motive, Line('9')});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "5001");  // by its stored number
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_ORIGINAL"), "50");    // by the identification digits
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "51");    // credited to its credit account
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "1.8");
  EXPECT_EQ(text(0, "VALOR_PAGO"), "400");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "16/01/2027");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "VALOR JUROS MAIOR QUE 5% DO VALOR DO TÍTULO");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_TRUE(is_null(cell(0, "DATA_OPERACAO")));
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "5001");  // by the key at 48-62
  EXPECT_EQ(text(1, "SEU_NUMERO"), "0000000000000000000005001");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "");

  // The same settled line through the other routine: import_safra leaves DATA_OPERACAO null, while
  // this one fills it with the movement date. The new row is index 2, after the two above.
  import_file(sd::import_safrav1, 422, {settled});
  EXPECT_EQ(text(2, "DATA_OPERACAO"), "15/01/2027");
}

TEST_F(SafraDaycovalImport, SafraMotiveMatchesOnlyItsExactCode) {
  struct Case {
    const char* field;
    const char* text;
  } cases[] = {
      {"001", "MOEDA INVÁLIDA"},
      {"016", "NÃO CONSTA NA TABELA SAFRA"},
      {"024", "VERIFICADOR  C1 INVÁLIDO"},
      {"050", "COM VALOR PARA OPERAÇÃO \"01\"  (Entrada de Título)"},
      {"066", "JÁ EXISTE       (TFC)"},
      {"085", "OPERAÇÃO COM PCB INVÁLIDO  ( OPERAÇÃO INVÁLIDA P/ CARTEIRA )"},
      {"099", "DE TERCEIRA  MOEDA INVÁLIDA"},
      {"034", "DO TÍTULO INVÁLIDO"},
      {"037", "DE VENCIMENTO INVÁLIDA"},
      {"  8", ""}, {"8", ""}, {"08", ""}, {"000", ""}, {"", ""}, {"100", ""},
  };
  // The last six cases pin down the lookup: a code needs all three digits, and 000 and 100 lie
  // just outside the table.
  for (const auto& c : cases) EXPECT_EQ(sd::SafraMotive(c.field), c.text) << '"' << c.field << '"';
  // Codes that share their text.
  for (auto [a, b] : {std::pair{"021", "023"}, {"027", "039"}, {"038", "070"}, {"054", "055"},
                      {"063", "082"}, {"063", "088"}, {"094", "095"}, {"034", "096"}})
    EXPECT_EQ(sd::SafraMotive(a), sd::SafraMotive(b)) << a << " " << b;
  int texts = 0;
  for (int code = 1; code <= 99; ++code) {
    // Three digits and the terminating NUL fill the four bytes exactly, so the loop must stay
    // below 1000.
    char c[4];
    std::snprintf(c, sizeof c, "%03d", code);
    texts += !sd::SafraMotive(c).empty();
  }
  // A code without a text lowers the count, so this fails on a gap anywhere from 001 to 099.
  EXPECT_EQ(texts, 99);
}

TEST_F(SafraDaycovalImport, DaycovalDetail) {
  Line rejected = detail("12345678901234567890", "", "00000000", "03", "150127", "0", 2);
  // The field at 378 is read in pairs of characters: "0314" is 03 and 14, whose texts are joined
  // with a comma, and the trailing blanks add nothing.
  rejected.at(378, "0314    ").num(176, 188, "275");
  // A movement date of six zeros means no date, so both the movement and the credit date must be
  // null rather than fail to parse.
  Line accepted = detail("12345678901234567890", "0000000000000000000006001", "", "02", "000000", "0", 3);
  // The same pairs as on the rejected line, so the empty motive can only come from the occurrence.
  accepted.at(378, "0314");
  Line unknown_pair = detail("", "", "", "16", "150127", "0", 4);
  unknown_pair.at(378, "0121  99");
  import_file(sd::import_daycoval, 707, {rejected, accepted, unknown_pair});
  ASSERT_EQ(posted(), 3u);
  // The twenty-digit company code is a number, kept whole.
  EXPECT_EQ(cell(0, "CODIGO_EMPRESA_BANCO"), Value(*ExactNumber::parse("12345678901234567890")));
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "60");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"),
            "CEP inválido - não temos cobrador - Cobrador não Localizado, Registro em duplicidade");
  EXPECT_EQ(text(0, "DATA_MOVIMENTO"), "15/01/2027");
  // The line carries no credit date of its own; the movement date stands in for it.
  EXPECT_EQ(text(0, "DATA_CREDITO"), "15/01/2027");
  EXPECT_TRUE(is_null(cell(0, "DATA_OPERACAO")));
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2.75");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "6001");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "");  // occurrence 2 has no motive text
  EXPECT_TRUE(is_null(cell(1, "DATA_MOVIMENTO")));
  EXPECT_TRUE(is_null(cell(1, "DATA_CREDITO")));
  // Pairs without a text add nothing, not even the separator.
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "Título não registrado no sistema, Ocorrência desconhecida na remessa");
}

TEST_F(SafraDaycovalImport, Daycoval102018SearchesTheBankNumberAt95) {
  Line l = detail("12345678901234567890", "", "87654321", "06", "150127", "50000", 2);
  // The two numbers differ on purpose: only this one leads to title 6001, and the one at 63 moves
  // to the correspondent's column.
  l.at(95, "1234567890123");
  import_file(sd::import_daycoval_102018, 707, {l});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "1234567890123");
  EXPECT_EQ(text(0, "NOSSO_NUMERO_CORRESPONDENTE"), "87654321");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "6001");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "15/01/2027");
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");

  // The plain routine ignores column 95 and searches by 87654321, which matches no title. The row
  // is still posted, with title 0.
  import_file(sd::import_daycoval, 707, {l});
  EXPECT_EQ(text(1, "NOSSO_NUMERO"), "87654321");
  EXPECT_TRUE(is_null(cell(1, "NOSSO_NUMERO_CORRESPONDENTE")));
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "0");
}

TEST_F(SafraDaycovalImport, MessagesAndLayoutIndexes) {
  const std::vector<Line> lines{detail("", "", "12345678", "06", "150127", "0", 1)};
  struct Case {
    void (*routine)(ReturnRequest&, Session&);
    std::int64_t bank;
    const char* layout_message;
  } cases[] = {{sd::import_safra, 422, "Layout \"CNAB240\" não disponível para o Safra."},
               {sd::import_safrav1, 422, "Layout \"CNAB240\" não disponível para o Safra."},
               {sd::import_daycoval, 707, "Layout \"CNAB240\" não disponível para o Banco Daycoval."},
               {sd::import_daycoval_102018, 707, "Layout \"CNAB240\" não disponível para o Banco Daycoval."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout_message);
    // Cleared once per routine, not per index: the three layouts together must show exactly one
    // box, so two of them pass without a message, and none posts a row.
    ui_.boxes.clear();
    for (int index : {0, 2, 3}) {
      screen_->layout = index;
      import_file(c.routine, c.bank, lines);
    }
    EXPECT_EQ(posted(), 0u);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, c.layout_message);
  }
  // Index 1 is the layout these routines import; the file name checks below need it to get past
  // the layout test.
  screen_->layout = 1;
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET VALIDA_PREFIXO_EXT_RETORNO = 1, PREFIXO_RETORNO = 'DY', "
      "EXTENSAO_RETORNO = 'RET' WHERE SEQUENCIAL_CONTA_CORRENTE = 60");
  ui_.boxes.clear();
  // SF0101.RET has the right extension and only the wrong prefix, so one mismatch is enough to
  // show the box and abort.
  EXPECT_THROW(run(sd::import_daycoval, 707, 60, write_file(lines, "SF0101.RET")), SilentAbort);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "Nome do arquivo fora do padrão para o Banco Daycoval.\rVerifique os prefixos e extensões "
            "de retorno, cadastrados no Banco.");
  // The same lines under an accepted name. A count of 1 also proves that the refused file left no
  // row behind.
  run(sd::import_daycoval, 707, 60, write_file(lines, "DY0101.RET"));
  EXPECT_EQ(posted(), 1u);
}

}  // namespace
}  // namespace cobranca::testing
