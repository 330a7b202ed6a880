// Banco do Brasil remittances (base, CBR641 7-position, FIDCS EXODUS) and the Intercap, Indusval,
// Voiter and Prosper remittances: golden files, refusals, agreement lengths, protest days and
// fine records.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.h"
#include "host/console_ui.h"
#include "host/request_file.h"
#include "library/layouts.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca {
namespace {

namespace fs = std::filesystem;

// Runs remittance routines on JSON requests and checks the bytes they write and the boxes they
// show. A request comes from a file or is built with base_row and request; run feeds it to the
// routine, and lines_of cuts the result into records whose fields are compared at fixed offsets.
// Positions named in comments count from 1 and substr from 0, so position 157 is offset 156. In
// the split result, index 0 is the header and index 1 the first title. The closing tests look at
// the plug-in, the command line program and the table of registered records.
const std::string kGolden = std::string(COBRANCA_SOURCE_DIR) + "/tests/golden/remessa/";

// Binary mode keeps CR LF as stored. A file that cannot be opened gives an empty string.
std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one run leaves behind. The bytes are filled in after an abort too, so a test can examine
// the records written before the stop.
struct Outcome {
  std::string bytes;
  std::vector<host::RecordingUi::Box> boxes;
  bool aborted = false;
};

// Output files go to a folder of this process, removed at exit.
struct TempDir {
  // The process id keeps test programs running at the same time from writing to, or removing, each
  // other's folder.
  fs::path path = fs::temp_directory_path() / ("cobranca_brasil_test_" + std::to_string(::getpid()));
  ~TempDir() {
    // With an error_code remove_all reports a failure without throwing; an exception leaving this
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path temp_file(const std::string& name) {
  // Created on the first call and destroyed at exit, so the folder outlives the single tests and
  // is removed once.
  static const TempDir dir;
  fs::create_directories(dir.path);
  return dir.path / name;
}

// Runs a remittance routine on a request (JSON text) through the substitute host screen.
Outcome run(std::string_view suffix, const std::string& request_json, int layout_index = -1) {
  const RemittanceLayout* layout = find_remittance_layout(suffix);
  EXPECT_NE(layout, nullptr) << suffix;
  host::RemittanceScreen screen;
  host::load_request_json_text(request_json, std::string(suffix), screen);
  // The default of -1 keeps the request's own layout_index. Zero has to count as a real choice,
  // because the refusal tests use it.
  if (layout_index >= 0) screen.layout = layout_index;
  const fs::path out = temp_file(std::string(suffix) + ".rem");
  screen.output_file = out.string();
  host::RecordingUi ui;
  screen.user_interface = &ui;
  Session session{Settings{}};
  Outcome r;
  // SilentAbort is how a routine stops after it has shown its message, so it is recorded as a
  // result. Any other exception passes through and fails the test.
  try {
    layout->routine(screen, session);
  } catch (const SilentAbort&) {
    r.aborted = true;
  }
  r.bytes = read_bytes(out.string());
  r.boxes = ui.boxes;
  return r;
}

// Byte comparison; on a mismatch, the line and the first differing column.
::testing::AssertionResult same_file(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) {
      // The texts are equal up to i, so one start serves both lines, but their ends may differ and
      // are looked up separately.
      std::size_t end_e = expected.find('\n', i), end_a = actual.find('\n', i);
      // column counts from 1: at i = 405 with column 4, the line starts at offset 402.
      const std::size_t start = i - (column - 1);
      return ::testing::AssertionFailure()
             << "line " << line << ", column " << column << "\n expected: "
             << expected.substr(start, end_e == std::string::npos ? std::string::npos : end_e - start)
             << "\n   actual: " << actual.substr(start, end_a == std::string::npos ? std::string::npos : end_a - start);
    }
    if (expected[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  // Reached when one text is the beginning of the other; line is then the one in which the shorter
  // text stops.
  return ::testing::AssertionFailure() << "lengths differ: expected " << expected.size() << " bytes, got "
                                       << actual.size() << " (from line " << line << ")";
}

// Splits at CR LF and leaves the line ends out, so a complete record comes back as 400 characters.
// A last piece without CR LF is kept and marked, so it still counts as a line and stands out in a
// failure message.
std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(pos) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// A request of the given rows; each row is the base row with its own changes.
using Row = std::map<std::string, std::string>;
// Builds the request text with the rows as dataset qryRemessaCNAB400. Values are written as JSON
// strings without escaping, so they must not contain quotes or backslashes. The value "null" is
// the exception: it becomes a JSON null, which is how a test expresses a missing field.
std::string request(const std::vector<Row>& rows, int layout_index = 1) {
  std::string s = "{\"layout_index\": " + std::to_string(layout_index) + ", \"datasets\": {\"qryRemessaCNAB400\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    s += i ? ",{" : "{";
    bool first = true;
    for (const auto& [k, v] : rows[i]) {
      s += (first ? "\"" : ",\"") + k + "\":" + (v == "null" ? v : "\"" + v + "\"");
      first = false;
    }
    s += "}";
  }
  return s + "]}}";
}

// A complete title that the Banco do Brasil layouts accept as it stands: an agreement of seven
// digits, standing instruction 06 with 10 protest days, and a fine of 2.00 %. A test names only
// the fields it wants different, so a changed result can be traced to them.
Row base_row(Row changes = {}) {
  // SEQUENCIAL_LINHA is 000002 because the header is record 1; a test that adds a second title
  // sets that row to 000003 itself.
  Row r{{"PREFIXO_AGENCIA", "3064"}, {"DIGITO_AGENCIA", "5"}, {"CONTA_CORRENTE", "123456"},
        {"DIGITO_CONTA_CORRENTE", "7"}, {"CODIGO_EMPRESA_BANCO", "1234567"}, {"NOME_EMPRESA", "Empresa"},
        {"DATA_REMESSA", "151226"}, {"NUMERO_REMESSA", "42"}, {"TIPO_INSCRICAO_EMPRESA", "02"},
        {"INSCRICAO_EMPRESA", "12345678000190"}, {"SEU_NUMERO", "0000000010000000000001001"},
        {"NOSSO_NUMERO", "12345670000000101"}, {"CARTEIRA_IMPRESSAO", "17"}, {"VARIACAO_CARTEIRA", "19"},
        {"TIPO_COBRANCA", "0"}, {"CODIGO_INSTRUCAO_COBRANCA", "01"}, {"NUMERO_TITULO", "000123"},
        {"DATA_VENCIMENTO", "100127"}, {"VALOR", "0000000150000"}, {"DATA_EMISSAO", "011226"},
        {"ACEITE_COBRANCA", "S"}, {"DIAS_PROTESTO", "10"}, {"INSTRUCAO_1", "06"},
        {"VALOR_MORA_DIARIA", "0000000000050"}, {"DATA_DESCONTO", "000000"}, {"VALOR_DESCONTO", "0000000000000"},
        {"VALOR_ABATIMENTO", "0000000000000"}, {"TIPO_INSCRICAO_CLIENTE", "02"},
        {"CPF_CNPJ_CLIENTE", "11222333000181"}, {"RAZAO_SOCIAL_CLIENTE", "Cliente"},
        {"ENDERECO_CLIENTE", "Rua A 1"}, {"BAIRRO_CLIENTE", "Centro"}, {"CEP_CLIENTE", "13010000"},
        {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"}, {"OBSERVACAO", " "}, {"PORCENTAGEM_MULTA", "2.00"},
        {"PORCENTAGEM_MULTA_CHAR", "0200"}, {"DATA_MULTA", "110127"}, {"DIAS_RECEB_APOS_VENCIMENTO", "30"},
        {"POSSUE_APENAS_INST_ABATIMENTO", "0"}, {"SEQUENCIAL_LINHA", "000002"}, {"TOTAL_LINHAS", "000003"}};
  // Replaces a field that exists and adds one that does not.
  for (auto& [k, v] : changes) r[k] = v;
  return r;
}

// ---- golden files ----

struct GoldenCase {
  const char* suffix;
  const char* request;   // under tests/golden/remessa/
  const char* expected;  // under tests/golden/remessa/
};

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, WritesTheExpectedFile) {
  const GoldenCase& c = GetParam();
  const Outcome r = run(c.suffix, read_bytes(kGolden + c.request));
  // The message is evaluated only when the check fails, that is when there is a box, so front() is
  // not called on an empty list.
  EXPECT_TRUE(r.boxes.empty()) << r.boxes.front().text;
  EXPECT_FALSE(r.aborted);
  EXPECT_TRUE(same_file(read_bytes(kGolden + c.expected), r.bytes));
}

// The binary golden files end every record with CR LF; they are checked field by field against
// the layouts' tables.
INSTANTIATE_TEST_SUITE_P(
    Remittances, Golden,
    ::testing::Values(
        // registrations with fine records (one a fine of 0.50 %), a write-off between them
        GoldenCase{"brasil", "brasil/registrations.json", "brasil/registrations.brasil.rem"},
        GoldenCase{"brasil_cbr641_7pos", "brasil/registrations.json", "brasil/registrations.brasil_cbr641_7pos.rem"},
        GoldenCase{"fidcs_exodus", "brasil/registrations.json", "brasil/registrations.fidcs_exodus.rem"},
        // no registrations: no fine records, records numbered 1, 2, 3, ...
        GoldenCase{"brasil", "brasil/no_registrations.json", "brasil/no_registrations.brasil.rem"},
        GoldenCase{"fidcs_exodus", "brasil/no_registrations.json", "brasil/no_registrations.fidcs_exodus.rem"},
        GoldenCase{"intercap", "fidc_cnab400/titles.json", "fidc_cnab400/titles.intercap.rem"},
        GoldenCase{"indusval", "fidc_cnab400/titles.json", "fidc_cnab400/titles.indusval.rem"},
        GoldenCase{"voiter", "fidc_cnab400/titles.json", "fidc_cnab400/titles.voiter.rem"},
        GoldenCase{"prosper", "fidc_cnab400/titles.json", "fidc_cnab400/titles.prosper.rem"}),
    [](const auto& param_info) {
      // Gives names such as brasil_registrations. The test library wants them unique within the
      // suite and made of letters, digits and underscores, so the folder and the extension are
      // dropped.
      std::string n = std::string(param_info.param.suffix) + "_" + fs::path(param_info.param.request).stem().string();
      return n;
    });

// ---- refusals: an error box with the layout's text and an empty file ----

struct Refusal {
  const char* suffix;
  int layout_index;
  const char* message;
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, ShowsTheMessageAndLeavesAnEmptyFile) {
  const Refusal& c = GetParam();
  // The row itself is acceptable, so the index alone causes the refusal.
  const Outcome r = run(c.suffix, request({base_row()}), c.layout_index);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].text, c.message);
  EXPECT_EQ(r.boxes[0].kind, BoxKind::error);
  EXPECT_EQ(r.boxes[0].title, ".:: Erro ::.");
  // An index that is refused ends in a normal return, unlike invalid protest days, which stop the
  // run with SilentAbort.
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(r.bytes, "");
}

// Index 0 is refused as CNAB240 by each layout here. Higher indexes get a general text, except
// that voiter names CNAB444 for index 2. Messages are compared whole, so a change of wording has
// to be made here as well.
INSTANTIATE_TEST_SUITE_P(
    LayoutIndex, Refused,
    ::testing::Values(
        Refusal{"brasil", 0, "Layout \"CNAB240\" não disponível para o Banco do Brasil."},
        Refusal{"brasil", 2, "Layout não disponível para o Banco do Brasil."},
        Refusal{"brasil_cbr641_7pos", 0, "Layout \"CNAB240\" não disponível para o Banco do Brasil."},
        Refusal{"brasil_cbr641_7pos", 3, "Layout não disponível para o Banco do Brasil."},
        Refusal{"fidcs_exodus", 0,
                "Layout \"CNAB240\" não disponível para o Banco do Brasil utilizando a Factoring FIDCS EXODUS."},
        Refusal{"fidcs_exodus", 2,
                "Layout não disponível para o Banco do Brasil com a utilização da Factoring FIDCS EXODUS."},
        Refusal{"intercap", 0, "Layout \"CNAB240\" não disponível para o Banco INTERCAP."},
        Refusal{"intercap", 2, "Layout não disponível para o Banco INTERCAP."},
        Refusal{"indusval", 0, "Layout \"CNAB240\" não disponível para o Banco Bradesco."},
        Refusal{"indusval", 2, "Layout não disponível para o Banco Indusval."},
        Refusal{"voiter", 0, "Layout \"CNAB240\" não disponível para o Banco Voiter."},
        Refusal{"voiter", 2, "Layout \"CNAB444\" não disponível para o Banco Voiter."},
        Refusal{"voiter", 3, "Layout não disponível para o Banco Voiter."},
        Refusal{"prosper", 0, "Layout \"CNAB240\" não disponível para o Banco Prosper."},
        Refusal{"prosper", 2, "Layout não disponível para o Banco Prosper."}),
    [](const auto& param_info) {
      return std::string(param_info.param.suffix) + "_index" + std::to_string(param_info.param.layout_index);
    });

// The agreement length of the first row chooses the layout: only 7 digits are written.
TEST(BancoDoBrasil, RefusesAgreementsOtherThanSevenDigits) {
  struct Case {
    const char* agreement;
    const char* message;
  };
  // Six digits have a text of their own; five and eight share one that states the length and
  // repeats the agreement after a carriage return. The cases lie on both sides of seven.
  const Case cases[] = {
      {"123456", "Layout \"CNAB400\" não disponível para convênios de 6 dígitos do Banco do Brasil."},
      {"12345",
       "Layout \"CNAB400\" para convênios de 5 dígitos não disponível para o Banco do Brasil.\rConvênio informado: 12345"},
      {"12345678",
       "Layout \"CNAB400\" para convênios de 8 dígitos não disponível para o Banco do Brasil.\rConvênio informado: "
       "12345678"},
  };
  for (const char* suffix : {"brasil", "brasil_cbr641_7pos", "fidcs_exodus"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(suffix) + " " + c.agreement);
      const Outcome r = run(suffix, request({base_row({{"CODIGO_EMPRESA_BANCO", c.agreement}})}));
      ASSERT_EQ(r.boxes.size(), 1u);
      EXPECT_EQ(r.boxes[0].text, c.message);
      EXPECT_EQ(r.boxes[0].kind, BoxKind::error);
      EXPECT_FALSE(r.aborted);
      // The length is checked before the header is written, so not even that record is in the
      // file.
      EXPECT_EQ(r.bytes, "");
    }
    // Seven digits: header, detail, fine record, trailer.
    const Outcome ok = run(suffix, request({base_row()}));
    EXPECT_TRUE(ok.boxes.empty());
    // The base row has a fine, yet fidcs_exodus writes no fine record for it: three lines against
    // four.
    EXPECT_EQ(lines_of(ok.bytes).size(), std::string(suffix) == "fidcs_exodus" ? 3u : 4u) << suffix;
  }
}

// ---- protest days of a registration whose first standing instruction is "06" ----

TEST(BancoDoBrasil, ProtestDaysPermittedByTheBankAreWritten) {
  struct Case {
    const char* days;
    const char* instruction;  // 157-158
    const char* brasil;       // 392-393
    const char* exodus;       // 392-393, fill form
  };
  // 3, 4, 5, 10, 30 and 45 days appear as the instruction itself and 0 becomes 07, while 6, 29, 35
  // and 40 give 06 and are told apart by the days in 392-393. There brasil pads with a zero and
  // fidcs_exodus with a blank on the right: 3 days are "03" and "3 ".
  const Case cases[] = {
      {"0", "07", "00", "0 "},  {"3", "03", "03", "3 "},  {"4", "04", "04", "4 "},  {"5", "05", "05", "5 "},
      {"6", "06", "06", "6 "},  {"10", "10", "10", "10"}, {"29", "06", "29", "29"}, {"30", "30", "30", "30"},
      {"35", "06", "35", "35"}, {"40", "06", "40", "40"}, {"45", "45", "45", "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("days ") + c.days);
    const std::string req = request({base_row({{"DIAS_PROTESTO", c.days}})});
    const Outcome b = run("brasil", req);
    const Outcome x = run("fidcs_exodus", req);
    // Asserted because the lines are indexed below, and a run that stopped early would have too
    // few.
    ASSERT_TRUE(b.boxes.empty()) << b.boxes.front().text;
    ASSERT_TRUE(x.boxes.empty()) << x.boxes.front().text;
    const auto bl = lines_of(b.bytes), xl = lines_of(x.bytes);
    ASSERT_EQ(bl.size(), 4u);
    ASSERT_EQ(xl.size(), 3u);
    EXPECT_EQ(bl[1].substr(156, 2), c.instruction);
    EXPECT_EQ(bl[1].substr(391, 2), c.brasil);
    EXPECT_EQ(xl[1].substr(156, 2), c.instruction);
    EXPECT_EQ(xl[1].substr(391, 2), c.exodus);
    // A day count of one digit must not shorten the record.
    EXPECT_EQ(bl[1].size(), 400u);
  }
}

TEST(BancoDoBrasil, ProtestDaysOutsideThePermittedListStopTheRun) {
  for (const char* suffix : {"brasil", "brasil_cbr641_7pos", "fidcs_exodus"}) {
    // Values next to the permitted ones: 1 and 2 lie between 0 and 3, 31 and 36 just above 30 and
    // 35, and 50 above the highest, 45.
    for (const char* days : {"1", "2", "31", "36", "50"}) {
      SCOPED_TRACE(std::string(suffix) + " days " + days);
      // The first title is fine; the second is refused: the file keeps the complete records
      // written before it.
      const Outcome r = run(suffix, request({base_row(),
                                         base_row({{"DIAS_PROTESTO", days},
                                                   {"NUMERO_TITULO", "nf-00012345678"},
                                                   {"SEQUENCIAL_LINHA", "000003"}})}));
      EXPECT_TRUE(r.aborted);
      ASSERT_EQ(r.boxes.size(), 1u);
      EXPECT_EQ(r.boxes[0].kind, BoxKind::error);
      // The title number is shown in upper case and cut to ten characters: nf-00012345678 becomes
      // NF-0001234.
      EXPECT_EQ(r.boxes[0].text,
                std::string("Dias de Protesto Inválido para a Instrução 01 - Registro de titulos\rTítulo: NF-0001234\r"
                            "Dias Protesto informado: ") +
                    days + "\rDias Protesto Permitido: 0,3,4,5,6 a 30,35,40 e 45");
      const auto lines = lines_of(r.bytes);
      // Header and first title, plus that title's fine record except in fidcs_exodus. The trailer
      // is absent because the run stopped before it.
      ASSERT_EQ(lines.size(), std::string(suffix) == "fidcs_exodus" ? 2u : 3u);
      for (const auto& l : lines) EXPECT_EQ(l.size(), 400u) << l;
    }
  }
}

// Protest days apply only to registrations with standing instruction "06".
TEST(BancoDoBrasil, ProtestDaysOfOtherInstructionsAreNotChecked) {
  // Each row breaks one of the two conditions, the collection instruction 01 or the standing
  // instruction 06, and keeps 50 days, which would stop the run if both held.
  for (const Row& changes : {Row{{"CODIGO_INSTRUCAO_COBRANCA", "02"}, {"DIAS_PROTESTO", "50"}},
                             Row{{"INSTRUCAO_1", "00"}, {"DIAS_PROTESTO", "50"}}}) {
    const Outcome b = run("brasil", request({base_row(changes)}));
    const Outcome x = run("fidcs_exodus", request({base_row(changes)}));
    EXPECT_TRUE(b.boxes.empty());
    EXPECT_FALSE(b.aborted);
    // Where protest days do not apply, brasil leaves the field blank and fidcs_exodus fills it
    // with zeros.
    EXPECT_EQ(lines_of(b.bytes)[1].substr(391, 2), "  ");
    EXPECT_EQ(lines_of(x.bytes)[1].substr(391, 2), "00");
  }
}

// ---- the fine record ----

TEST(BancoDoBrasil, FineRecordCarriesEveryPositivePercentage) {
  struct Case {
    const char* percent;
    const char* text;
    const char* expected;  // positions 4-22
  };
  // A positive percentage gives a 2, the date 110127 and the percentage in hundredths on 12
  // digits: 0.99 ends in 000000000099. Zero, negative and null all give a 9 and eighteen zeros.
  const Case cases[] = {
      {"0.01", "0001", "2110127000000000001"}, {"0.99", "0099", "2110127000000000099"},
      {"1.00", "0100", "2110127000000000100"}, {"0", "0000", "9000000000000000000"},
      {"-1.00", "0000", "9000000000000000000"}, {"null", "null", "9000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    const Outcome r =
        run("brasil", request({base_row({{"PORCENTAGEM_MULTA", c.percent}, {"PORCENTAGEM_MULTA_CHAR", c.text}})}));
    const auto lines = lines_of(r.bytes);
    // The fine record is there even without a fine, so each case has four lines.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(0, 3), "599");
    EXPECT_EQ(lines[2].substr(3, 19), c.expected);
    // The 30 days of DIAS_RECEB_APOS_VENCIMENTO on three digits; they are written whether or not
    // there is a fine.
    EXPECT_EQ(lines[2].substr(22, 3), "030");
    EXPECT_EQ(lines[2].substr(394), "000003");
    // The fine record takes number 3 and moves the trailer to 4, although the row's TOTAL_LINHAS
    // says 000003.
    EXPECT_EQ(lines[3].substr(394), "000004");
  }
}

// ---- Voiter ----

// The amount is the host's 13-digit text written whole; a shorter or missing one is zero-filled
// and the record keeps its 400 columns.
TEST(Voiter, AmountKeepsTheRecordWidth) {
  const std::string titles = read_bytes(kGolden + "fidc_cnab400/titles.json");
  const std::string amount = "\"VALOR\": \"0000000150000\"";
  // The replacement below depends on this exact text; if the request file were reformatted, the
  // test stops here with a clear cause.
  ASSERT_NE(titles.find(amount), std::string::npos);
  struct Case {
    const char* value;  // JSON
    const char* expected;
  };
  // "150000" gains seven zeros on the left to reach 13 digits; empty text and null both become 13
  // zeros.
  const Case cases[] = {
      {"\"0000000150000\"", "0000000150000"},
      {"\"150000\"", "0000000150000"},
      {"\"\"", "0000000000000"},
      {"null", "0000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string req = titles;
    // Only the first occurrence is replaced, and only the first title's record, lines[1], is
    // checked for it.
    req.replace(req.find(amount), amount.size(), std::string("\"VALOR\": ") + c.value);
    const Outcome r = run("voiter", req);
    EXPECT_TRUE(r.boxes.empty());
    const auto lines = lines_of(r.bytes);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(126, 13), c.expected);
    // The eight blanks right after the amount show that the next field has not moved.
    EXPECT_EQ(lines[1].substr(139, 8), "        ");
    for (const auto& l : lines) EXPECT_EQ(l.size(), 400u) << l;
  }
}

// ---- the exports ----

TEST(Exports, EachLayoutIsAnExportOfThePlugin) {
  // The plug-in stays mapped after dlclose: the window toolkit it links keeps its globals until
  // the process ends, as it does in a host.
  void* plugin = ::dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  // Asserted because the lookups below need a valid handle.
  ASSERT_NE(plugin, nullptr) << ::dlerror();
  for (const char* suffix :
       {"brasil", "brasil_cbr641_7pos", "fidcs_exodus", "intercap", "indusval", "voiter", "prosper"}) {
    // An export's name is this fixed prefix followed by the layout's suffix. The symbols are
    // looked up here, not called.
    const std::string name = std::string("ex_gera_remessa_cobranca_") + suffix;
    EXPECT_NE(::dlsym(plugin, name.c_str()), nullptr) << name;
  }
  ::dlclose(plugin);
}

TEST(Exports, CommandLineWritesTheRemittance) {
  const fs::path out = temp_file("cli_brasil.rem");
  const std::string cmd = std::string(COBRANCA_CLI_PATH) + " remessa brasil " + kGolden +
                          "brasil/registrations.json -o " + out.string() + " 2>/dev/null";
  // system returns the shell's wait status, which is 0 only when the command ran and ended with
  // status 0.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  // The program must write the same bytes as the routine called directly, so both are held to one
  // golden file.
  EXPECT_TRUE(same_file(read_bytes(kGolden + "brasil/registrations.brasil.rem"), read_bytes(out.string())));

  std::FILE* p = ::popen((std::string(COBRANCA_CLI_PATH) + " layouts").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string listing;
  // A line longer than the buffer arrives in pieces, which the loop joins again.
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) listing += buf;
  ::pclose(p);
  // Each suffix ends in a blank and the search adds another, so "brasil" cannot be found as the
  // start of brasil_cbr641_7pos. The line feed in front ties the name to the start of a line.
  for (const char* suffix :
       {"brasil ", "brasil_cbr641_7pos ", "fidcs_exodus ", "intercap ", "indusval ", "voiter ", "prosper "})
    EXPECT_NE(listing.find("\n" + std::string(suffix) + " "), std::string::npos) << suffix;
}

// Runs the example requests, one file per suffix, and checks their shape only: no box, enough
// lines and full width. The content of the records is left to the golden files.
TEST(Exports, ExampleRequestsWriteWholeRecords) {
  for (const char* suffix :
       {"brasil", "brasil_cbr641_7pos", "fidcs_exodus", "intercap", "indusval", "voiter", "prosper"}) {
    SCOPED_TRACE(suffix);
    const Outcome r = run(suffix, read_bytes(std::string(COBRANCA_SOURCE_DIR) + "/examples/remessa/" + suffix + ".json"));
    EXPECT_TRUE(r.boxes.empty());
    const auto lines = lines_of(r.bytes);
    EXPECT_GE(lines.size(), 4u);
    for (const auto& l : lines) EXPECT_EQ(l.size(), 400u) << l;
  }
}

TEST(Records, EveryRecordTilesItsWidth) {
  int seen = 0;
  for (const auto& r : layout::registered_records()) {
    // The table holds records of other layouts too; these two names cover the layouts tested here.
    if (r.layout != "brasil" && r.layout != "fidc cnab400") continue;
    ++seen;
    // check_tiles reports by exception, and the total width is compared on its own.
    EXPECT_NO_THROW(r.record->check_tiles()) << r.record->name();
    EXPECT_EQ(r.record->width(), 400) << r.record->name();
  }
  // The exact number keeps the loop from passing with nothing checked, and has to be raised or
  // lowered when a record of these layouts is added or removed.
  EXPECT_EQ(seen, 17);
}

}  // namespace
}  // namespace cobranca
