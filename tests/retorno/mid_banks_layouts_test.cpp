// What each return of the mid-size banks reads on its own: motive texts, dates, amounts,
// detail types and settlement rules, and the banks' real files.
#include <gtest/gtest.h>

#include <functional>

#include "retorno/mid_banks_fixture.h"
#include "retorno/fibra_sofisa.h"
#include "retorno/mid_banks.h"
#include "retorno/rural_banestes_paulista.h"
#include "retorno/votorantim_ubs.h"

namespace cobranca::testing {
namespace {

using namespace cobranca::retorno;

// A flag field with "1" at the given 1-based positions and "0" elsewhere.
std::string flags(std::size_t width, std::initializer_list<int> set, char other = '0') {
  // Positions are 1-based, as in a bank layout, so 5 sets f[4]. Each must lie in 1..width:
  // operator[] checks nothing, and 0 would wrap to a huge index. Passing ' ' as the filler gives a
  // field that starts with blanks, which shows that the motive readers count from the field's
  // first character and not from its first non-blank one.
  std::string f(width, other);
  for (int p : set) f[static_cast<std::size_t>(p - 1)] = '1';
  return f;
}

// Calls the motive readers directly, with no screen or database, and compares whole strings. The
// joining rules show in pairs of rows: Fibra's "9906" and "0699" give the same text, so an unknown
// code leaves no separator on either side, while Rendimento's "03ZZ" ends in ", " because the
// separator comes before the unknown group is looked up.
TEST(MidBankMotives, TablesAndJoiningRules) {
  struct Case {
    const char* what;
    // A deferred call lets readers with different signatures, one or two arguments and string or
    // non-string results, share one table. Nothing runs until the loop at the end.
    std::function<std::string()> actual;
    // Compared exactly: double blanks, a trailing blank or a trailing ", " belong to the expected
    // text and must not be tidied.
    std::string expected;
  };
  const Case cases[] = {
      // Fibra and Sofisa: only texts found, joined by ", ".
      {"fibra 16 0106", [] { return fibra::MotiveText(16, "0106      "); },
       "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE, NOSSO NÚMERO IGUAL A ZEROS"},
      {"fibra 16 9906", [] { return fibra::MotiveText(16, "9906"); }, "NOSSO NÚMERO IGUAL A ZEROS"},
      {"fibra 16 0699", [] { return fibra::MotiveText(16, "0699"); }, "NOSSO NÚMERO IGUAL A ZEROS"},
      {"fibra 16 09", [] { return fibra::MotiveText(16, "09"); }, "CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO"},
      {"fibra 17 81", [] { return fibra::MotiveText(17, "81"); }, "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
      {"fibra 3 58 60", [] { return fibra::MotiveText(3, "5860"); },
       "ACEITE INVALIDO PARA ESPECIE  DOCUMENTO, MOEDA  INVALIDA"},
      {"fibra 2", [] { return fibra::MotiveText(2, "01"); }, ""},
      {"fibra v3 3 05", [] { return fibra::MotiveTextV3(3, "05"); },
       "Data de Vencimento inválida ou fora do prazo mínimo"},
      {"fibra v3 3 03 AB", [] { return fibra::MotiveTextV3(3, "03AB"); },
       "CEP inválido – Não temos cobrador – Cobrador não Localizado, Serviço de \"0\" ou \"5\" e banco cobrador <> "
       "zeros"},
      {"fibra v3 16 AA CT", [] { return fibra::MotiveTextV3(16, "AACT"); },
       "Serviço de cobrança inválido , Título já baixado "},
      {"fibra v3 15 01", [] { return fibra::MotiveTextV3(15, "01"); }, ""},
      {"sofisa 3 46", [] { return sofisa::MotiveText(3, "46"); },
       "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
      {"sofisa 15 08", [] { return sofisa::MotiveText(15, "08"); }, "Solicitação de baixa para título em float"},
      {"sofisa 3 AE", [] { return sofisa::MotiveText(3, "AE"); }, ""},
      // Motive 60 of occurrence 3 is Sofisa's own text; Banestes, Rendimento and Industrial
      // (which reads the Banestes table) keep theirs.
      {"sofisa 3 03 60", [] { return sofisa::MotiveText(3, "0360"); },
       "CEP inválido - Não temos cobrador - Cobrador não Localizado, CGC/CPF do sacado inválido - título "
       "recusado"},
      {"banestes 3 60", [] { return std::string(FindMotive(BanestesMotives(), 3, "60")); },
       "CNPJ/CPF do sacado inválido - título recusado"},
      {"rendimento 3 60", [] { return rendimento::MotiveText(3, "60"); },
       "CNPJ/CPF do sacado inválido - título recusado"},
      // Rendimento and Banestes: a separator before every non-blank group.
      {"rendimento 3 03 EB", [] { return rendimento::MotiveText(3, "03EB"); },
       "CEP inválido - Não temos cobrador - Cobrador não Localizado, HSBC não aceita endereço de sacado com "
       "mais de 38 caracteres"},
      {"rendimento 3 03 ZZ", [] { return rendimento::MotiveText(3, "03ZZ"); },
       "CEP inválido - Não temos cobrador - Cobrador não Localizado, "},
      {"rendimento 3 42", [] { return rendimento::MotiveText(3, "42"); },
       "Título já existente em nossos registros. Nosso número não aceito"},
      {"rendimento 16 99", [] { return rendimento::MotiveText(16, "  99"); }, "Ocorrência desconhecida na remessa"},
      {"bic 15", [] { return std::string(bic::Motive("15")); }, "Título duplicado"},
      {"bic 77", [] { return std::string(bic::Motive("77")); }, ""},
      // Banco do Nordeste: flags counted from the field's first position; the credit date's
      // positions (17-22) are no flags.
      {"nordeste 29 31", [] { return banconordeste::MotiveText(flags(77, {29, 31})); },
       "Falta nome do sacado, Falta cidade"},
      {"nordeste none", [] { return banconordeste::MotiveText(flags(77, {})); }, ""},
      {"nordeste leading blank", [] { return banconordeste::MotiveText(flags(77, {2, 77}, ' ')); },
       "Não permite desconto / abatimento, Dias vencidos superior ao prazo de devolução"},
      {"nordeste credit date", [] { return banconordeste::MotiveText(flags(77, {17, 22, 23})); },
       "Falta valor desconto"},
      // Votorantim: two-character codes, then four-character codes of the same field.
      {"votorantim 25 1339", [] { return votorantim::MotiveText(25, "1339"); }, "NÃO RECEBEU A MERCADORIA"},
      {"votorantim 3 03", [] { return votorantim::MotiveText(3, "03"); },
       "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO, "},
      {"votorantim 18 16", [] { return votorantim::MotiveText(18, "16"); },
       "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADOS, "},
      {"votorantim 18 17", [] { return votorantim::MotiveText(18, "17"); }, ""},
      {"votorantim 57 1156", [] { return votorantim::MotiveText(57, "1156"); }, "NÃO PROTESTAR"},
      {"votorantim 16 25", [] { return votorantim::MotiveText(16, "25"); },
       "INSTRUÇÃO INCOMPATÍVEL – NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO, "},
      {"ubs 3 0304", [] { return ubspactual::MotiveText(3, "0304"); },
       "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO, SIGLA DO ESTADO INVÁLIDA"},
      {"ubs 16 27", [] { return ubspactual::MotiveText(16, "27"); },
       "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO  "},
      {"ubs 3 99 08", [] { return ubspactual::MotiveText(3, "9908"); },
       "CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE, NOME DO SACADO NÃO "
       "INFORMADO OU DESLOCADO "},
      // Banco Rural: flags in table order; positions without text give nothing.
      {"rural 5 17", [] { return rural::MotiveText(flags(61, {5, 17})); },
       "PROIBIDO PROTESTAR - TÍTULO NÃO VENCIDO, VALOR DO TÍTULO INVÁLIDO"},
      {"rural 24", [] { return rural::MotiveText(flags(61, {24})); }, ""},
      {"rural blank", [] { return rural::MotiveText(std::string(61, ' ')); }, ""},
      {"rural leading blank", [] { return rural::MotiveText(flags(61, {2, 61}, ' ')); },
       "CÓDIGO MOEDA INVÁLIDO PARA SEGURO - REAIS, DEPOSITÁRIA NÃO CADASTRADA"},
      // Banco Paulista: the occurrence is the motive.
      {"paulista 55", [] { return std::string(paulista::Motive(55, "55")); }, "Moeda não Cadastrada"},
      {"paulista 3", [] { return std::string(paulista::Motive(3, "03")); },
       "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
      {"paulista 6", [] { return std::string(paulista::Motive(6, "06")); }, ""},
      {"paulista 90", [] { return std::string(paulista::Motive(90, "90")); }, "Abatimento Maior que Valor do Título"},
  };
  // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it; the label tells
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

// Drives the import routines with hand-built lines and reads back the posted rows. Rows accumulate
// over a test: a second import continues the numbering, so cell indexes count from the test's
// first import. add_bank stores its agency, accounts and titles under fixed numbers; a test that
// covers several banks calls it at most once and changes bank with set_header.
class MidBankLayouts : public MidBankFixture {
 protected:
  // A type 1 line with an occurrence and the date 10/01/2027 (ddmmyy) at 111-116. Votorantim's
  // occurrence sits at 101, hence the parameter. Tests that need a missing date overwrite 111 with
  // "000000".
  Line detail(std::string_view occurrence, int occurrence_at = 109) {
    Line l('1');
    l.at(occurrence_at, occurrence).at(111, "100127");
    return l;
  }
};

// Each line carries a date that its routine must ignore. The v3 line has zeros at 386 and a valid
// date at 296, and its credit date must stay null; the base line has 12/01 at 296 and 13/01 at
// 386, and 12/01 must win.
TEST_F(MidBankLayouts, FibraV3ReadsPortfolioCreditDateAndClearsCompanyCode) {
  add_bank(224, 224);
  Line l = detail("06");
  l.at(108, "2").at(296, "120127").at(386, "000000").num(48, 62, "3001").num(254, 266, "10000");
  Line base = detail("06");
  base.at(296, "120127").at(386, "130127").num(48, 62, "3002");
  import_with(&fibra::import_v3, {l});
  import_with(&fibra::import, {base});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "CARTEIRA_BANCO"), "2");
  EXPECT_TRUE(is_null(cell(0, "DATA_CREDITO")));
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "");
  // Together with the check before it, this requires an empty value that was really set; a null
  // cell would fail.
  EXPECT_FALSE(is_null(cell(0, "CODIGO_EMPRESA_BANCO")));
  // Amounts carry two implied decimals: 10000 in 254-266 is 100.
  EXPECT_EQ(text(0, "VALOR_PAGO"), "100");
  EXPECT_EQ(text(1, "DATA_CREDITO"), "12/01/2027");
  EXPECT_TRUE(is_null(cell(1, "DATA_OPERACAO")));
}

// The two fields at 63 and 95 swap roles between the files. "4242", the stored number of title
// 3002, stands at 63 in the first and must find nothing, then at 95 in the second and must find
// 3002.
TEST_F(MidBankLayouts, SofisaTypesTitleNumberAndIdentification) {
  add_bank(637, 637);
  // The 20-digit identification stays as written; the title is searched by 95-107.
  Line seven('7');
  seven.at(18, "12345678901234567890").at(63, "00004242").at(95, "0000000009999").at(109, "02");
  Line one('1');
  one.at(63, "00000000009").at(95, "0000000004242").at(109, "02");
  Line type8('8');
  type8.at(109, "02");
  import_with(&sofisa::import, {seven, Line('9')});
  import_with(&sofisa::import_v2, {one, type8, Line('2')});
  // Six lines give three rows. Row 1 already comes from the second file, so the '9' line posts
  // nothing, and one of the second file's three lines does not post either.
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(0, "IDENTIFICACAO_EMPRESA"), "12345678901234567890");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(0, "NOSSO_NUMERO_CORRESPONDENTE"), "00004242");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "3002");
  EXPECT_EQ(text(1, "NOSSO_NUMERO_CORRESPONDENTE"), "00000000009");
  EXPECT_TRUE(is_null(cell(1, "CODIGO_EMPRESA_BANCO")));
}

TEST_F(MidBankLayouts, IndustrialSearchesTheSecondNumberWithoutTheLineKey) {
  add_bank(604, 604);
  Line l = detail("03");
  // Neither the number at 127 (77) nor the line key (9999) belongs to a stored title, so 3002 can
  // be reached only through the "4242" at 63. The other line leaves both number fields blank and
  // is found by its key, 3001. Both lines carry "AK", yet only occurrence 3 gives a motive text.
  l.at(127, "00000077").at(63, "0000004242").num(48, 62, "9999").at(87, "AK").at(386, "150127");
  Line other = detail("02");
  other.at(87, "AK").num(48, 62, "3001");
  import_with(&industrial_brasil::import, {l, other});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "NOSSO_NUMERO"), "0000004242");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3002");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Título pertence a outro cliente");
  EXPECT_EQ(text(0, "DATA_CREDITO"), "15/01/2027");
  EXPECT_EQ(text(1, "NOSSO_NUMERO"), "");
  EXPECT_EQ(text(1, "SEQUENCIAL_TITULO_RECEBER"), "3001");
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "");
}

TEST_F(MidBankLayouts, BicSettlesByItsOwnCodesAndCreditsPledgedAccountsOnTheMovementDate) {
  add_bank(320, 320);
  // The account key 32 is the pledged account. The two dates differ on purpose, 10/01 at 111 and
  // 20/01 at 293, so the credit date reveals which field was used. The expense adds two fields:
  // 150 + 50 hundredths make 2.
  auto line = [&](char type, std::string_view occurrence) {
    Line l(type);
    l.at(109, occurrence).at(111, "100127").at(293, "200127").num(38, 47, "32").at(18, "0000000123");
    l.at(135, "15").num(176, 188, "150").num(189, 201, "50");
    return l;
  };
  import_with(&bic::import, {line('7', "06"), line('1', "09")});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_TRUE(is_null(cell(1, "EXECUTA_MOV_BANCARIO")));
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(0, "CODIGO_EMPRESA_BANCO"), "123");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "Título duplicado");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "2");
  // Not pledged: the date of 293-298.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET COBRANCA_CAUCIONADA = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 32");
  // The third row of the test, index 2. The line is unchanged in its dates and account; only the
  // pledge flag differs, so the new credit date comes from that flag.
  import_with(&bic::import, {line('1', "06")});
  EXPECT_EQ(text(2, "DATA_CREDITO"), "20/01/2027");
}

TEST_F(MidBankLayouts, BocomBbmTakesTheHeaderCreditDateForABlankOne) {
  // The return is imported under bank 107 while its titles and accounts are searched under 33.
  // add_bank therefore registers both banks but puts the agency, accounts and titles under 33.
  add_bank(107, 33);
  Line l = detail("06");
  l.num(38, 47, "30").at(319, "00");
  // Index 2 overrides the default of 1.
  import_with(&bocombbm::import, {header_line("160127"), l}, 2);
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "DATA_CREDITO"), "16/01/2027");
  EXPECT_EQ(text(0, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "");
  EXPECT_TRUE(is_null(cell(0, "CODIGO_EMPRESA_BANCO")));
}

TEST_F(MidBankLayouts, CruzeiroCreditsSettlementsAndCompletesByTheDocumentNumber) {
  add_bank(229, 229);
  Line settled = detail("06");
  // The two keys disagree on purpose: 3001 at 48-62 decides the title posted, while 3002 at
  // 117-126 supplies the title number "B-2". With equal keys, a mix-up of the two fields would go
  // unnoticed.
  settled.num(117, 126, "3002").num(48, 62, "3001");
  Line confirmed = detail("02");
  confirmed.num(117, 126, "3001");
  import_with(&cruzeirodosul::import, {settled, confirmed});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "3001");
  EXPECT_EQ(text(0, "NUMERO_TITULO"), "B-2");  // completed from the document number
  EXPECT_EQ(text(0, "SEU_NUMERO"), "0000003002");
  // The confirmation has the same movement date as the settlement, but occurrence 2 credits
  // nothing, so the date must be null.
  EXPECT_TRUE(is_null(cell(1, "DATA_CREDITO")));
  EXPECT_EQ(text(1, "MOTIVO_REJEICAO"), "");
  EXPECT_FALSE(is_null(cell(1, "MOTIVO_REJEICAO")));
}

TEST_F(MidBankLayouts, VotorantimAndUbsPactual) {
  add_bank(655, 655);
  Line v = detail("03", 101);
  // Votorantim adds both expense fields: 250 + 150 hundredths make 4. The zeros at 296 must become
  // a null date.
  v.num(176, 188, "250").num(189, 201, "150").at(296, "000000").at(367, "03").num(38, 47, "30");
  import_with(&votorantim::import, {v});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "CODIGO_OCORRENCIA"), "3");
  EXPECT_EQ(text(0, "VALOR_DESPESA"), "4");
  EXPECT_TRUE(is_null(cell(0, "DATA_CREDITO")));
  EXPECT_TRUE(is_null(cell(0, "DATA_OPERACAO")));
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"), "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO, ");

  // Bank 208 gets no add_bank rows here. Occurrence 8 must still execute the bank movement and 9
  // must not.
  screen_->set_header(208, 0);
  Line u8 = detail("08");
  u8.at(117, "DOC-77").at(296, "110127").num(176, 188, "250").num(189, 201, "150");
  Line u9 = detail("09");
  import_with(&ubspactual::import, {u8, u9});
  ASSERT_EQ(posted(), 3u);
  EXPECT_EQ(text(1, "EXECUTA_MOV_BANCARIO"), "1");
  EXPECT_TRUE(is_null(cell(2, "EXECUTA_MOV_BANCARIO")));
  EXPECT_EQ(text(1, "SEU_NUMERO"), "DOC-77");
  EXPECT_EQ(text(1, "DATA_CREDITO"), "11/01/2027");
  // The same 250 and 150 as in the Votorantim line, but only 176-188 counts here: 2.5, not 4.
  EXPECT_EQ(text(1, "VALOR_DESPESA"), "2.5");
}

TEST_F(MidBankLayouts, RuralBanestesAndPaulistaDates) {
  screen_->set_header(21, 0);
  Line dated = detail("03");
  // Two motive codes side by side, 03 and 42, whose texts are joined by ", ". No separate credit
  // date is set, so the expected 10/01 is the movement date.
  dated.at(378, "0342");
  Line undated = detail("02");
  undated.at(111, "000000");
  import_with(&banestes::import, {dated, undated});
  ASSERT_EQ(posted(), 2u);
  EXPECT_EQ(text(0, "DATA_CREDITO"), "10/01/2027");
  EXPECT_EQ(text(0, "MOTIVO_REJEICAO"),
            "CEP inválido - Não temos cobrador - Cobrador não Localizado, Título já existente em nossos "
            "registros. Nosso número não aceito ");
  // Without a movement date there is no credit date (not day zero).
  EXPECT_TRUE(is_null(cell(1, "DATA_MOVIMENTO")));
  EXPECT_TRUE(is_null(cell(1, "DATA_CREDITO")));

  screen_->set_header(611, 0);
  Line p = detail("55");
  // Keeps the two dates apart: 10/01 at 111 is the operation date and 12/01 at 296 the credit
  // date. The motive comes from occurrence 55 itself, with no motive field filled in.
  p.at(296, "120127");
  Line q = detail("06");
  q.at(111, "000000");
  import_with(&paulista::import, {p, q});
  ASSERT_EQ(posted(), 4u);
  EXPECT_EQ(text(2, "DATA_OPERACAO"), "10/01/2027");
  EXPECT_EQ(text(2, "DATA_CREDITO"), "12/01/2027");
  EXPECT_EQ(text(2, "MOTIVO_REJEICAO"), "Moeda não Cadastrada");
  EXPECT_TRUE(is_null(cell(3, "DATA_OPERACAO")));
  EXPECT_EQ(text(3, "MOTIVO_REJEICAO"), "");

  screen_->set_header(453, 0);
  Line r = detail("03");
  // The 61 flags start at column 334, so flags 5 and 17 are columns 338 and 350.
  r.at(296, "130127").at(334, flags(61, {5, 17}));
  import_with(&rural::import, {r});
  ASSERT_EQ(posted(), 5u);
  EXPECT_EQ(text(4, "DATA_CREDITO"), "13/01/2027");
  EXPECT_EQ(text(4, "MOTIVO_REJEICAO"), "PROIBIDO PROTESTAR - TÍTULO NÃO VENCIDO, VALOR DO TÍTULO INVÁLIDO");
}

TEST_F(MidBankLayouts, FileNameCheckedAgainstTheBanksPrefix) {
  add_bank(655, 655);
  // The name check is switched on per account, so the header must also select account 30. add_bank
  // gave the bank prefix "CB" and extension "RET"; "XX010124.RET" fails on the prefix alone.
  sql("UPDATE QUIBA_FIN.CONTA_CORRENTE SET VALIDA_PREFIXO_EXT_RETORNO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 30");
  screen_->set_header(655, 30);
  screen_->input_file = write_file({detail("02", 101)}, "XX010124.RET");
  // The message box comes before the exception. The aborted file posts nothing, which the final
  // count of 1 confirms.
  EXPECT_THROW(votorantim::import(*screen_, *session_), SilentAbort);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_EQ(ui_.boxes[0].text,
            "Nome do arquivo fora do padrão para o Banco Votorantim.\rVerifique os prefixos e extensões de "
            "retorno, cadastrados no Banco.");
  // import_with leaves the header alone, so account 30 is still selected and the check still
  // applies to this accepted name.
  import_with(&votorantim::import, {detail("02", 101)});  // CB010124.RET
  EXPECT_EQ(posted(), 1u);
}

// The banks' real files: every detail line posts.
TEST_F(MidBankLayouts, RealFilesImportEveryDetail) {
  const std::string samples = std::string(COBRANCA_SOURCE_DIR) + "/tests/data/samples/retorno/";
  struct Sample {
    const char* file;
    ImportRoutine routine;
    std::int64_t bank;
    std::size_t details;
  };
  // Order matters to the fixed indexes below. The Fibra file goes through three routines and fills
  // rows 0-10, 11-21 and 22-32, so 22 is the first v4 row and 33 the single row of the first
  // Nordeste file. A new entry before these shifts both.
  const Sample files[] = {
      {"fibra400/peer-b.ret", &fibra::import, 224, 11},
      {"fibra400/peer-b.ret", &fibra::import_v3, 224, 11},
      {"fibra400/peer-b.ret", &fibra::import_v4, 224, 11},
      {"nordeste400/peer-a.ret", &banconordeste::import, 4, 1},
      {"nordeste400/peer-b.ret", &banconordeste::import, 4, 10},
  };
  std::size_t total = 0;
  for (const Sample& s : files) {
    SCOPED_TRACE(s.file);
    screen_->set_header(s.bank, 0);
    screen_->input_file = samples + s.file;
    // Called directly because import_with would write a new file from lines; the layout index
    // therefore stays at the screen's initial value.
    s.routine(*screen_, *session_);
    total += s.details;
    // Compares the running total, as rows of earlier files stay posted.
    EXPECT_EQ(posted(), total);
    EXPECT_TRUE(screen_->cancelled.empty());
  }
  // Fibra v4: eleven-character bank numbers, credit date of 386-391.
  EXPECT_EQ(text(22, "NOSSO_NUMERO"), "00113365383");
  EXPECT_EQ(text(22, "DATA_CREDITO"), "16/01/2023");
  EXPECT_EQ(text(22, "VALOR_PAGO"), "58590");
  EXPECT_EQ(text(22, "MOTIVO_REJEICAO"), "");
  // Banco do Nordeste: a settlement whose flag field holds only the credit date's digits.
  EXPECT_EQ(text(33, "CODIGO_OCORRENCIA"), "6");
  EXPECT_EQ(text(33, "MOTIVO_REJEICAO"), "");
  EXPECT_EQ(text(33, "NOSSO_NUMERO"), "00000116");
}

}  // namespace
}  // namespace cobranca::testing
