// The boleto request (JSON and CSV) and the command: `boleto BANK REQUEST --json` and
// `boleto parse`.
#include <gtest/gtest.h>

#include <fstream>

#include "boleto/request.h"
#include "common/errors.h"
#include "hardening/cli_run.h"
#include "host/boleto_command.h"
#include "unit/test_support.h"

namespace cobranca::testing {
namespace {

const std::string kExamples = std::string(COBRANCA_SOURCE_DIR) + "/examples/boleto/";
const std::string kGolden = std::string(COBRANCA_SOURCE_DIR) + "/tests/golden/boleto/";

// Binary mode keeps the line ends and the byte order mark as the tests spell them. The stream is
// closed on return, before a command reads the file.
void write(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every example request computes; the Bradesco one (a PIX payload, a number VALOR, a null
// column) gives its golden response.
TEST(BoletoCommand, ExamplesAndTheGoldenResponse) {
  TempDir dir;
  const std::pair<const char*, const char*> kExamplesByBank[] = {
      {"237", "bradesco.json"}, {"341", "itau.csv"},      {"104", "caixa.json"},  {"001", "brasil.json"},
      {"748", "sicredi.json"},  {"033", "santander.csv"}, {"756", "sicoob.json"},
  };
  for (const auto& [bank, file] : kExamplesByBank) {
    SCOPED_TRACE(file);
    const CliResult r = run_cobranca({"boleto", bank, kExamples + file, "--json"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The other banks are only checked for exit 0 and an empty error output; this one is compared
    // byte for byte with the stored response.
    if (std::string(file) == "bradesco.json") {
      EXPECT_EQ(r.out, read_bytes(kGolden + "bradesco.json"));
    }
  }
}

// The same titles as JSON and as CSV (byte order mark, CR LF, a quoted cell with a line break)
// give the same response; a request is read the same way twice in one process.
TEST(BoletoCommand, JsonAndCsvFormsAgree) {
  TempDir dir;
  // In the raw string \n stays a JSON escape, while the CSV below holds a real line break inside
  // its quoted cell. The second title leaves out the due date and the instructions and has a null
  // payer name, where the CSV has empty cells.
  write(dir.path() / "r.json", R"({"boletos": [
    {"AGENCIA": "0057", "CONTA": "12345", "CARTEIRA": "110", "NOSSO_NUMERO": "12345678",
     "DATA_VENCIMENTO": "2002-05-01", "VALOR": 123.45, "INSTRUCOES": "linha 1\nlinha 2"},
    {"AGENCIA": "0057", "CONTA": "12345", "CARTEIRA": "112", "NOSSO_NUMERO": "1", "VALOR": "0",
     "NOME_PAGADOR": null}]})");
  write(dir.path() / "r.csv",
        "\xEF\xBB\xBF"
        "AGENCIA,CONTA,CARTEIRA,NOSSO_NUMERO,DATA_VENCIMENTO,VALOR,INSTRUCOES,NOME_PAGADOR\r\n"
        "0057,12345,110,12345678,2002-05-01,123.45,\"linha 1\nlinha 2\",\r\n"
        "0057,12345,112,1,,0,,\r\n");
  const CliResult json = run_cobranca({"boleto", "341", (dir.path() / "r.json").string(), "--json"}, dir.path());
  const CliResult csv = run_cobranca({"boleto", "341", (dir.path() / "r.csv").string(), "--json"}, dir.path());
  ASSERT_EQ(json.status, 0) << json.err;
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(json.out, csv.out);
  // The line is made of bank 341 and currency 9, carteira 110, nosso número 12345678 with check
  // digit 8, agência 0057 and conta 12345, then the general check digit 6, factor 1667 and
  // 0000012345, which is 123.45 in cents.
  EXPECT_NE(json.out.find("\"LINHA_DIGITAVEL\": \"34191.10121 34567.880058 71234.570001 6 16670000012345\""),
            std::string::npos)
      << json.out;
  // No due date: factor 0000.
  EXPECT_NE(json.out.find("\"FATOR_VENCIMENTO\": \"0000\""), std::string::npos);

  const auto titles = host::read_boleto_request((dir.path() / "r.csv").string());
  // An ASSERT, because the lines below index both titles.
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].instrucoes, "linha 1\nlinha 2");
  EXPECT_EQ(titles[1].data_vencimento, std::nullopt);
  const auto from_json = host::read_boleto_request((dir.path() / "r.json").string());
  EXPECT_EQ(from_json[0].valor, "123.45");  // the number as written
  EXPECT_EQ(from_json[1].nome_pagador, std::nullopt);
  // Computed in this process from the CSV first and the JSON second. The last comparison also
  // shows that the command prints this text with nothing added.
  const auto first = boleto::boletos_json(boleto::compute_all("341", titles));
  EXPECT_EQ(boleto::boletos_json(boleto::compute_all("341", from_json)), first);
  EXPECT_EQ(first, json.out);
}

// A request that fails stops before anything is written: exit 2, one line naming the row and
// the column, nothing on standard output.
TEST(BoletoCommand, RefusedRequests) {
  TempDir dir;
  // A valid row ahead of the bad one shows that the message counts rows from 1 and that the first
  // title is not printed either.
  const std::string good = R"({"AGENCIA": "1234", "CONTA": "1", "CARTEIRA": "09", "NOSSO_NUMERO": "1", "VALOR": "1"})";
  write(dir.path() / "bad-row.json",
        R"({"boletos": [)" + good + "," +
            R"({"AGENCIA": "1234", "CONTA": "1", "CARTEIRA": "09", "NOSSO_NUMERO": "123456789012", "VALOR": "1"}]})");
  write(dir.path() / "unknown.json", R"({"boletos": [)" + good + R"(, {"AGENCIA": "1", "AGENCY": "2"}]})");
  write(dir.path() / "unknown.csv", "AGENCIA,CONTA,AGENCY\n1,2,3\n");
  // This is one cent over the limit.
  write(dir.path() / "over.csv", "AGENCIA,CONTA,CARTEIRA,NOSSO_NUMERO,VALOR\n1234,1,09,1,100000000\n");
  // The last four characters are the payload's CRC; 1D3E is one more than the value computed from
  // the text before it.
  write(dir.path() / "pix.json",
        R"({"boletos": [{"AGENCIA": "1234", "CONTA": "1", "CARTEIRA": "09", "NOSSO_NUMERO": "1", "VALOR": "1",
           "PIX_COPIA_E_COLA": "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3E"}]})");
  // Used where the request is in order and the fault lies in the bank code or the options.
  write(dir.path() / "good.json", R"({"boletos": [)" + good + "]}");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const auto p = [&](const char* f) { return (dir.path() / f).string(); };
  // The error output is compared as a whole, so any extra line fails the case. The unknown CSV
  // column is found in the header, so its message names no row; none.json is never written.
  const Case kCases[] = {
      {{"boleto", "237", p("bad-row.json"), "--json"},
       "cobranca: " + p("bad-row.json") +
           ": row 2: NOSSO_NUMERO: '123456789012' has 12 digits, more than the 11 of its field\n"},
      {{"boleto", "237", p("unknown.json"), "--json"}, "cobranca: " + p("unknown.json") + ": row 2: unknown column \"AGENCY\"\n"},
      {{"boleto", "237", p("unknown.csv"), "--json"}, "cobranca: " + p("unknown.csv") + ": unknown column AGENCY in boletos\n"},
      {{"boleto", "237", p("over.csv"), "--json"},
       "cobranca: " + p("over.csv") + ": row 1: VALOR: 100000000 is over the limit of bank 237, R$ 99.999.999,99\n"},
      {{"boleto", "237", p("pix.json"), "--json"},
       "cobranca: " + p("pix.json") + ": row 1: PIX_COPIA_E_COLA: wrong CRC 1D3E, computed 1D3D\n"},
      {{"boleto", "208", p("good.json"), "--json"}, "cobranca: bank 208 (BTG Pactual): no boleto rule is known for it\n"},
      {{"boleto", "23", p("good.json"), "--json"}, "cobranca: boleto: the bank is its 3-digit code, not '23'\n"},
      {{"boleto", "237", p("none.json"), "--json"}, "cobranca: cannot read request file " + p("none.json") + "\n"},
      {{"boleto", "237", p("good.json")}, "cobranca: boleto: give --json or -o FILE.pdf\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const CliResult r = run_cobranca(c.args, dir.path());
    // 2 is the status for a refused request or option; parse gives 1 for a line with a wrong check
    // digit.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(BoletoCommand, ItauExceptionCarteirasFromTheConfigurationFile) {
  TempDir dir;
  write(dir.path() / "r.json", R"({"boletos": [{"AGENCIA": "0057", "CONTA": "12345", "CARTEIRA": "110",
      "NOSSO_NUMERO": "12345678", "DATA_VENCIMENTO": "2002-05-01", "VALOR": "123.45"}]})");
  // The blanks around the equals sign and after the comma are part of what is tested.
  write(dir.path() / "cobranca.conf", "# boletos\nitau_dac_carteiras = 110, 112\n");
  const std::vector<std::string> args = {"boleto", "341", (dir.path() / "r.json").string(), "--json"};
  // A path without a file keeps the machine's own configuration out of the standard run.
  const CliResult standard = run_cobranca(args, dir.path(), {.env = {{"COBRANCA_CONFIG", "/nonexistent"}}});
  const CliResult set = run_cobranca(args, dir.path(), {.env = {{"COBRANCA_CONFIG", (dir.path() / "cobranca.conf").string()}}});
  // The check digit is modulo 10, with weights 2 and 1 from the right and the digits of each
  // product added. Over 0057 12345 110 12345678 the sum is 72, giving 8; over 110 12345678 alone,
  // as for the configured carteiras, it is 41, giving 9.
  EXPECT_NE(standard.out.find("\"110/12345678-8\""), std::string::npos) << standard.out;
  EXPECT_NE(set.out.find("\"110/12345678-9\""), std::string::npos) << set.out << set.err;
  write(dir.path() / "bad.conf", "itau_dac_carteiras=110;112\n");
  const CliResult bad = run_cobranca(args, dir.path(), {.env = {{"COBRANCA_CONFIG", (dir.path() / "bad.conf").string()}}});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "cobranca: itau_dac_carteiras: '110;112' is not a list of carteiras (digits separated by commas)\n");
}

TEST(BoletoCommand, ParseReadsBackAndNamesTheFailingField) {
  TempDir dir;
  // CAIXA's factor 1667 is 2002-05-01 or 2026-12-21: the reference date chooses.
  const std::string line = "34191.10121 34567.880058 71234.570001 6 16670000012345";
  // The factor counts days from 1997-10-07, and 1667 days later is 2002-05-01. After 9999 it
  // starts again at 1000, so the same factor returns 9000 days later, on 2026-12-21.
  const CliResult old = run_cobranca({"boleto", "parse", line, "--reference-date", "2003-01-01", "--json"}, dir.path());
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(old.out,
            "{\"BANCO\": \"341\", \"MOEDA\": \"9\", \"FATOR_VENCIMENTO\": \"1667\", \"DATA_VENCIMENTO\": \"2002-05-01\", "
            "\"VALOR\": \"123.45\", \"CAMPO_LIVRE\": \"1101234567880057123457000\", "
            "\"CODIGO_BARRAS\": \"34196166700000123451101234567880057123457000\", "
            "\"LINHA_DIGITAVEL\": \"34191.10121 34567.880058 71234.570001 6 16670000012345\"}\n");
  // The 44 digits of the barcode are accepted in place of the line, and the later reference date
  // picks the later due date.
  const CliResult now =
      run_cobranca({"boleto", "parse", "34196166700000123451101234567880057123457000", "--reference-date", "2026-06-01",
                    "--json"},
                   dir.path());
  EXPECT_NE(now.out.find("\"DATA_VENCIMENTO\": \"2026-12-21\""), std::string::npos) << now.out << now.err;
  const CliResult text = run_cobranca({"boleto", "parse", line, "--reference-date", "2003-01-01"}, dir.path());
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("vencimento       2002-05-01"), std::string::npos) << text.out;

  // Field 2 is 3456788005 plus its check digit. The modulo 10 sum is 42, so the digit is 8 and not
  // 9.
  const CliResult wrong = run_cobranca({"boleto", "parse", "34191.10121 34567.880059 71234.570001 6 16670000012345"},
                                       dir.path());
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "cobranca: wrong check digit in field 2 of the line: 9, computed 8\n");
  const CliResult bad_date = run_cobranca({"boleto", "parse", line, "--reference-date", "01/05/2002"}, dir.path());
  EXPECT_EQ(bad_date.status, 2);
  EXPECT_EQ(bad_date.err, "cobranca: --reference-date takes a date YYYY-MM-DD, not '01/05/2002'\n");
}

}  // namespace
}  // namespace cobranca::testing
