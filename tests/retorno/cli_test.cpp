// The retorno command of the substitute host, run as a program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <dlfcn.h>
#include <sys/wait.h>

#include "retorno/fixture.h"

namespace cobranca::testing {
namespace {

// status is the exit code, or -1 when the command did not end normally; out and err hold the
// complete output of the two streams.
struct CliRun {
  int status;
  std::string out, err;
};

// The command goes through the shell, which splits args at blanks, so a path containing blanks
// would have to arrive quoted. Each call overwrites the two capture files in dir; earlier results
// stay valid because their texts were copied into CliRun.
CliRun run_cli(const std::string& args, const std::filesystem::path& dir) {
  const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
  const std::string cmd = std::string(COBRANCA_CLI_PATH) + " " + args + " >" + out + " 2>" + err;
  const int rc = std::system(cmd.c_str());
  auto slurp = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // std::system returns a wait status, not the exit code: on Linux exit code 3 arrives as 768. A
  // failed call or a death by signal becomes -1, which no exit code from 0 to 255 can equal.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

class RetornoCommand : public ReturnFixture {
 protected:
  std::string file() {
    return write_file({header_line("110127"), detail_line("06", "00000000011", "", "100127", "150000", 2),
                       detail_line("02", "00000000029", "", "100127", "0", 3), Line('9')},
                      "cb100127.ret");
  }
};

TEST_F(RetornoCommand, WritesJsonAndSummary) {
  const std::string json = (dir_ / "rows.json").string();
  Line quoted = detail_line("02", "00000000029", "", "100127", "0", 3);
  // The 7 characters and 18 blanks fill 25 columns, so the fields after this one keep their
  // positions. The blanks are gone again in the JSON value checked below.
  quoted.at(38, "A\"B\\C\tD" + std::string(18, ' '));  // SEU_NUMERO with characters JSON escapes
  const std::string input = write_file({header_line("110127"),
                                        detail_line("06", "00000000011", "", "100127", "150000", 2),
                                        quoted, Line('9')},
                                       "cb100127.ret");
  const CliRun r = run_cli("retorno bradesco " + input + " --db " + db_path_ + " -o " + json, dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("retorno bradesco: 4 lines read, 2 rows posted, 0 rows cancelled"), std::string::npos)
      << r.err;
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checked on the raw text because parsing turns the number into a double, after which 1500.00
  // and 1500 look the same.
  EXPECT_NE(text.find("\"VALOR_PAGO\": 1500.00,"), std::string::npos);  // exact decimals
  const auto doc = nlohmann::json::parse(text);
  ASSERT_EQ(doc["rows"].size(), 2u);
  const auto& row = doc["rows"][0];
  EXPECT_EQ(row["SEQUENCIAL_TITULO_RECEBER"], 1001);
  EXPECT_EQ(row["DATA_MOVIMENTO"], "2027-01-10");
  EXPECT_EQ(row["EXECUTA_MOV_BANCARIO"], 1);
  EXPECT_TRUE(row["NOSSO_NUMERO_CORRESPONDENTE"].is_null());
  EXPECT_EQ(doc["rows"][1]["SEQUENCIAL_TITULO_RECEBER"], 1002);
  EXPECT_EQ(doc["rows"][1]["SEU_NUMERO"], "A\"B\\C\tD");
  EXPECT_TRUE(doc["cancelled"].empty());
  EXPECT_TRUE(doc["error_log"].empty());
}

// No option names the format: the .csv ending of the output file selects it.
TEST_F(RetornoCommand, CsvOutputAndSave) {
  const std::string csv = (dir_ / "rows.csv").string();
  const CliRun r = run_cli("retorno bradesco " + file() + " --db " + db_path_ + " -o " + csv + " --save", dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(csv);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  // rfind with position 0 can match only at the start, so this tests a prefix; columns added at
  // the end do not break it.
  EXPECT_EQ(header.rfind("LINHA,SEU_NUMERO,NOSSO_NUMERO,", 0), 0u);
  EXPECT_EQ(first.rfind("2,", 0), 0u) << first;
  EXPECT_NE(first.find(",2027-01-10,"), std::string::npos) << first;
  // The command runs as a separate process, so its rows are visible to this session only if --save
  // committed them.
  const Value saved = scalar(session_->db(),
                             "SELECT COUNT(*) FROM QUIBA_FIN.ARQUIVO_RETORNO A JOIN QUIBA_FIN.RETORNO R "
                             "ON R.SEQUENCIAL_RETORNO = A.SEQUENCIAL_RETORNO WHERE R.CODIGO_BANCO = 237");
  EXPECT_EQ(saved, Value(std::int64_t{2}));
  EXPECT_EQ(scalar(session_->db(), "SELECT VALOR_PAGO FROM QUIBA_FIN.ARQUIVO_RETORNO WHERE LINHA = 2"),
            Value(std::int64_t{1500}));
}

TEST_F(RetornoCommand, RejectedFileNameExitsThree) {
  const std::string renamed = (dir_ / "xx100127.ret").string();
  // file() first writes the content under an accepted name, so the new name is the only thing that
  // can cause the rejection.
  std::filesystem::rename(file(), renamed);
  const CliRun r = run_cli("retorno bradesco " + renamed + " --db " + db_path_ + " --account 10", dir_);
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("Nome do arquivo fora do padrão para o Banco Bradesco."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 rows posted"), std::string::npos) << r.err;
}

TEST_F(RetornoCommand, CancelledLinesAreReported) {
  sql("UPDATE QUIBA_FIN.PARAMETRO_FINANCEIRO SET TIPO_DESCONTO_COBRANCA = 'I'");
  const CliRun r = run_cli("retorno bradesco " + file() + " --db " + db_path_, dir_);
  // Status 3 covers cancelled lines as well as a rejected file. The JSON still arrives complete,
  // on standard output as there is no -o, so a caller should read it despite the status.
  EXPECT_EQ(r.status, 3);
  const auto doc = nlohmann::json::parse(r.out);
  ASSERT_EQ(doc["cancelled"].size(), 2u);
  // Lines are counted from 1 with the header included, so the two details are 2 and 3.
  EXPECT_EQ(doc["cancelled"][0]["line"], 2);
  EXPECT_EQ(doc["cancelled"][1]["line"], 3);
  EXPECT_NE(r.err.find("line 2 cancelled"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 rows posted, 2 rows cancelled"), std::string::npos) << r.err;
}

// Status 2 stands for a call that cannot start, with an unknown layout or a file that does not
// exist, as opposed to 3 for a file whose import was refused or had lines cancelled.
TEST_F(RetornoCommand, BadInput) {
  EXPECT_EQ(run_cli("retorno nosuchlayout " + file() + " --db " + db_path_, dir_).status, 2);
  EXPECT_EQ(run_cli("retorno bradesco /nonexistent.ret --db " + db_path_, dir_).status, 2);
}

}  // namespace
}  // namespace cobranca::testing

namespace cobranca::testing {
namespace {

class PluginExport : public ReturnFixture {};

TEST_F(PluginExport, BradescoReturnThroughTheLibraryExport) {
  // RTLD_NOW makes an unresolved function fail here and not in the middle of an import. RTLD_LOCAL
  // keeps the library's symbols from serving later loads, and RTLD_NODELETE leaves its code mapped
  // after dlclose.
  void* lib = dlopen(COBRANCA_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Sync = int (*)(void*, void*, const char*);
  using Import = int (*)(ReturnRequest**);
  // dlsym yields an untyped address, so the compiler cannot compare Sync and Import with the
  // exports; a changed signature has to be repeated here by hand.
  auto sync = reinterpret_cast<Sync>(dlsym(lib, "DBSyncXE"));
  auto import_export = reinterpret_cast<Import>(dlsym(lib, "ex_importa_retorno_cobranca_bradesco"));
  ASSERT_TRUE(sync && import_export);
  const std::string block = "SERVER NAME=" + db_path_ + "\nDEFAULT COMPANY=1\n";
  // Has to come before the import: the library is not handed session_, and this block is what
  // names the fixture's database and the company.
  ASSERT_EQ(sync(nullptr, nullptr, block.c_str()), 0);

  // The export takes the address of a base class pointer. It points to the fixture's own screen,
  // so posted() and text() see the rows the library adds.
  ReturnRequest* request = screen_.get();
  screen_->input_file = write_file({detail_line("06", "00000000011", "", "100127", "150000", 1)});
  EXPECT_EQ(import_export(&request), 0);
  EXPECT_EQ(posted(), 1u);
  EXPECT_EQ(text(0, "SEQUENCIAL_TITULO_RECEBER"), "1001");

  // A rejected file name: the warning box, then the silent-abort status.
  screen_->set_header(237, 10);
  screen_->input_file = write_file({detail_line("06", "00000000011", "", "100127", "150000", 1)}, "xx.ret");
  EXPECT_EQ(import_export(&request), 2);
  // One box in total also shows that the first, successful import opened none.
  EXPECT_EQ(ui_.boxes.size(), 1u);
  dlclose(lib);
}

}  // namespace
}  // namespace cobranca::testing

namespace cobranca::testing {
namespace {

TEST(ReturnRows, PackedRowsKeepTheirTypedValues) {
  host::ReturnRows t("cdsRetorno", {"A", "B", "C", "D", "E"});
  // Column names are matched without regard to case, as "a" finds A. The Field handles stay usable
  // across append, cancel and edit.
  const Field a = t.field("a"), b = t.field("B"), c = t.field("C"), d = t.field("D"), e = t.field("E");
  t.append();
  t.set_text(a, "São");
  t.set_integer(b, -7);
  t.set_number(c, Decimal(12345, 2));
  t.set_datetime(d, DateTime::make(2027, 1, 10));
  t.post();
  t.append();
  t.set_text(a, "dropped");
  // Cancelling drops the whole appended row, so the count stays 1 and the first row is untouched.
  t.cancel();
  ASSERT_EQ(t.row_count(), 1u);
  t.first();
  EXPECT_EQ(t.text(a), "São");
  EXPECT_EQ(t.integer(b), -7);
  EXPECT_EQ(t.number(c), Decimal(12345, 2));
  EXPECT_EQ(t.datetime(d)->iso_date(), "2027-01-10");
  EXPECT_TRUE(t.is_null(e));
  // Filling a column that was null makes the stored row longer, so the values before it are
  // checked again, now by column position.
  t.edit();
  t.set_text(e, "x");
  t.post();
  EXPECT_EQ(t.row_count(), 1u);
  EXPECT_EQ(t.row(0)[4], Value(std::string("x")));
  EXPECT_EQ(t.row(0)[0], Value(std::string("São")));
  // post ends the editing state, so setting a value needs a new append or edit first.
  EXPECT_THROW(t.set_text(a, "not editing"), DataError);
}

}  // namespace
}  // namespace cobranca::testing
