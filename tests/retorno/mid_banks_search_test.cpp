// Every return of the mid-size banks on a populated database: the title found by the line's
// key, by the stored bank number and by the number the bank computes; the account found by its
// key (and redirected to its credit account), by the company identification and by the account
// number; the row completed from the title and the account.
#include <gtest/gtest.h>

#include <ostream>

#include "retorno/mid_banks_fixture.h"
#include "retorno/fibra_sofisa.h"
#include "retorno/mid_banks.h"
#include "retorno/rural_banestes_paulista.h"
#include "retorno/votorantim_ubs.h"

namespace cobranca::testing {
namespace {

using namespace cobranca::retorno;

struct Range {
  int from = 0, to = 0;
  int width() const { return to - from + 1; }
  explicit operator bool() const { return from > 0; }
};

struct LayoutCase {
  const char* name;
  ImportRoutine routine;
  std::int64_t bank;         // file-name check, occurrences
  std::int64_t search_bank;  // title and account searches
  Range nosso;               // the number the title search uses
  Range company;             // company identification; none: the layout passes none
  Range account_number;      // none: the layout passes 0
  Range title{48, 62};
  Range account{38, 47};
  Range occurrence{109, 110};
  Range document;            // title key of the row completion (Cruzeiro do Sul)
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

std::string zero_filled(std::string_view digits, int width) {
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + std::string(digits);
}

const LayoutCase kCases[] = {
    {"fibra", &fibra::import, 224, 224, {63, 70}, {18, 29}, {}},
    {"fibrav3", &fibra::import_v3, 224, 224, {63, 70}, {18, 37}, {}},
    {"fibrav4", &fibra::import_v4, 224, 224, {63, 73}, {18, 37}, {}},
    {"sofisa", &sofisa::import, 637, 637, {95, 107}, {18, 37}, {}},
    {"sofisa_v2", &sofisa::import_v2, 637, 637, {95, 107}, {18, 37}, {}},
    {"industrial_brasil", &industrial_brasil::import, 604, 604, {127, 134}, {18, 37}, {}},
    {"rendimento", &rendimento::import, 633, 633, {95, 107}, {18, 37}, {31, 36}},
    {"bic", &bic::import, 320, 320, {127, 134}, {18, 27}, {}},
    {"bocombbm", &bocombbm::import, 107, 33, {71, 82}, {21, 37}, {31, 36}},
    {"banconordeste", &banconordeste::import, 4, 4, {63, 70}, {}, {24, 30}},
    {"cruzeirodosul", &cruzeirodosul::import, 229, 229, {63, 74}, {21, 37}, {32, 36}, {48, 62}, {38, 47},
     {109, 110}, {117, 126}},
    {"votorantim", &votorantim::import, 655, 655, {63, 72}, {}, {}, {48, 62}, {38, 47}, {101, 102}},
    {"ubspactual", &ubspactual::import, 208, 208, {63, 70}, {18, 29}, {}},
    {"rural", &rural::import, 453, 453, {63, 69}, {18, 31}, {}},
    {"banestes", &banestes::import, 21, 21, {127, 134}, {18, 37}, {}},
    {"paulista", &paulista::import, 611, 611, {59, 69}, {18, 31}, {}, {46, 58}, {38, 45}},
};

class MidBankSearch : public MidBankFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MidBankSearch, TitlesAndAccountsFoundAndRowsCompleted) {
  const LayoutCase& c = GetParam();
  add_bank(c.bank, c.search_bank);
  auto line = [&](std::string_view title_key) {
    Line l('1');
    l.at(c.occurrence.from, "06").at(111, "100127");
    if (c.document) l.num(c.document.from, c.document.to, title_key);
    return l;
  };
  std::vector<Line> lines;
  // 1. The title by the line's key; the account by its key, credited to account 30.
  lines.push_back(line("3001")
                      .num(c.title.from, c.title.to, "3001")
                      .num(c.account.from, c.account.to, "31")
                      .at(c.nosso.from, zero_filled("9", c.nosso.width())));
  // 2. The title by its stored number; the account by the company identification (or its key).
  Line second = line("3002").at(c.nosso.from, zero_filled("4242", c.nosso.width()));
  if (c.company)
    second.num(c.company.from, c.company.to, "4455");
  else
    second.num(c.account.from, c.account.to, "30");
  lines.push_back(second);
  // 3. The title by the number the bank computes, when it differs from the stored one and fits
  //    the field; the account by its number (or its key).
  const std::optional<std::string> computed = computed_number(c.search_bank);
  const bool by_computed = computed && digits_value(*computed) != digits_value("1209/99995151-7") &&
                           static_cast<int>(computed->size()) <= c.nosso.width();
  if (by_computed) {
    Line third = line("3003").at(c.nosso.from, std::string(static_cast<std::size_t>(c.nosso.width()), ' '));
    third.at(c.nosso.from + c.nosso.width() - static_cast<int>(computed->size()), *computed);
    if (c.account_number)
      third.num(c.account_number.from, c.account_number.to, "54321");
    else
      third.num(c.account.from, c.account.to, "30");
    lines.push_back(third);
  }
  import_with(c.routine, lines);

  ASSERT_EQ(posted(), lines.size()) << (screen_->cancelled.empty() ? "" : screen_->cancelled[0].error);
  const char* titles[] = {"3001", "3002", "3003"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(std::string(c.name) + ", line " + std::to_string(i + 1));
    EXPECT_EQ(text(i, "SEQUENCIAL_TITULO_RECEBER"), titles[i]);
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_CORRENTE"), "30");
    EXPECT_EQ(text(i, "SEQUENCIAL_CONTA_ORIGINAL"), i == 0 ? "31" : "30");
    EXPECT_EQ(text(i, "NUMERO_TITULO"), std::string("B-") + std::to_string(i + 1));
    EXPECT_EQ(text(i, "NUMERO_CONTA_CORRENTE"), "0054321");
    EXPECT_EQ(text(i, "NUMERO_AGENCIA"), "0321");
    EXPECT_EQ(text(i, "CONTA_ACRESCIMO1"), "3201");
    EXPECT_EQ(text(i, "DESCRICAO_OCORRENCIA"), "Liquidação normal");
    EXPECT_EQ(text(i, "ATUALIZA_NOSSO_NUMERO"), i == 0 ? "1" : "0");
    EXPECT_EQ(text(i, "EXECUTA_RET_INSTRUCAO"), "1");
    EXPECT_EQ(text(i, "EXECUTA_MOV_BANCARIO"), "1");
    EXPECT_EQ(text(i, "DATA_MOVIMENTO"), "10/01/2027");
    EXPECT_EQ(text(i, "OBS_IMPORTACAO"), "");
  }
  if (!by_computed) std::printf("%s: the bank returns the stored number\n", c.name);
}

TEST_P(MidBankSearch, EmptyDatabaseRowsPostWithoutTitleOrAccount) {
  const LayoutCase& c = GetParam();
  screen_->set_header(c.bank, 0);
  Line l('1');
  l.at(c.occurrence.from, "02").at(111, "100127").at(c.nosso.from, zero_filled("77", c.nosso.width()));
  import_with(c.routine, {Line('0'), l, Line('9')});
  ASSERT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "0");
  EXPECT_EQ(text(0, "SEQUENCIAL_CONTA_CORRENTE"), "0");
  EXPECT_EQ(text(0, "OBS_IMPORTACAO"), "Chave Tít(0) Chave Conta Corrente(0) não encontrados!");
  EXPECT_EQ(text(0, "EXECUTA_RET_INSTRUCAO"), "1");
}

TEST_P(MidBankSearch, LayoutIndexes) {
  // Index 0 shows the layout's warning; 2 imports only on the Bocom BBM (Bradesco) layout.
  const LayoutCase& c = GetParam();
  screen_->set_header(c.bank, 0);
  Line l('1');
  l.at(c.occurrence.from, "02");
  import_with(c.routine, {l}, 0);
  EXPECT_EQ(posted(), 0u);
  ASSERT_EQ(ui_.boxes.size(), 1u);
  EXPECT_NE(ui_.boxes[0].text.find("Layout \"CNAB240\" não disponível para o"), std::string::npos);
  import_with(c.routine, {l}, 2);
  EXPECT_EQ(posted(), std::string_view(c.name) == "bocombbm" ? 1u : 0u);
  import_with(c.routine, {l}, 3);
  EXPECT_EQ(ui_.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Returns, MidBankSearch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace cobranca::testing
