// The substitute host: request files, CSV rows, the embedded ERP database and the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/errors.h"
#include "host/erp_database.h"
#include "host/request_file.h"
#include "session/sqlite_database.h"
#include "unit/test_support.h"

namespace cobranca::host {
namespace {

using cobranca::testing::read_bytes;
using cobranca::testing::TempDir;
using cobranca::testing::write_bytes;

// Reaches init_database through Settings and the command line through the environment that run_cli
// sets.
constexpr const char* kRolePassword = "test-role-password";

// Reads one column from the first row to the last and leaves the dataset at its end. Null becomes
// "<null>", so the tests can tell it from an empty text.
std::vector<std::string> column(Dataset& d, std::string_view name) {
  std::vector<std::string> out;
  const Field f = d.field(name);
  for (d.first(); !d.eof(); d.next()) out.emplace_back(d.is_null(f) ? "<null>" : std::string(d.text(f)));
  return out;
}

using Texts = std::vector<std::string>;

// ---- request files ----

TEST(request_json, keeps_numbers_as_written) {
  RemittanceScreen screen;
  load_request_json_text(R"({"layout_index": 2, "datasets": {"qryRemessaCNAB400": [
      {"CHAVE": "00000001001", "VALOR": 12.50, "SEQUENCIAL_LINHA": 2, "DIAS_PROTESTO": null},
      {"chave": "00000001002", "VALOR": 1e2, "SEQUENCIAL_LINHA": -7, "DIAS_PROTESTO": 0.10},
      {"CHAVE": "00000001003", "VALOR": 123456789012345678901234567890, "COBRANCA_REGISTRADA": true}
  ]}})",
                         "req.json", screen);
  EXPECT_EQ(screen.layout, 2);
  // The request spells the name qryRemessaCNAB400; datasets are found whatever the case of the
  // letters.
  Dataset& rows = screen.dataset("QRYREMESSACNAB400");
  // Numbers stay the text of the request: 12.50 keeps its last zero, 1e2 is not expanded, and the
  // thirty digits of the last value would fit neither a 64-bit integer nor a double exactly.
  EXPECT_EQ(column(rows, "VALOR"), (Texts{"12.50", "1e2", "123456789012345678901234567890"}));
  EXPECT_EQ(column(rows, "SEQUENCIAL_LINHA"), (Texts{"2", "-7", "<null>"}));
  EXPECT_EQ(column(rows, "DIAS_PROTESTO"), (Texts{"<null>", "0.10", "<null>"}));
  // The second row writes the key as "chave" and still fills the declared column CHAVE.
  EXPECT_EQ(column(rows, "CHAVE"), (Texts{"00000001001", "00000001002", "00000001003"}));
  // A JSON true is stored as the text 1.
  EXPECT_EQ(column(rows, "COBRANCA_REGISTRADA"), (Texts{"<null>", "<null>", "1"}));
  // declared columns absent from every row read as null
  EXPECT_EQ(column(rows, "NOME_EMPRESA"), (Texts{"<null>", "<null>", "<null>"}));
}

TEST(request_json, datasets_with_params_and_free_columns) {
  RemittanceScreen screen;
  load_request_json_text(R"({
    "datasets": {
      "qryRemessaCNAB400": {"params": {"CODIGO_BANCO": "237"},
                            "rows": [{"CHAVE": "1", "CODIGO_BANCO": "237"},
                                     {"CHAVE": "2", "CODIGO_BANCO": "341"}]},
      "Q_Banco": [{"CODIGO_BANCO": 237, "NOME": "BRADESCO"}, {"EXTRA": "x"}],
      "Q_BradescoRegistro7": {"params": {"CNPJ": 12345678000195}}
    }})",
                         "req.json", screen);
  EXPECT_EQ(screen.layout, 1);  // the default
  Dataset& rows = screen.dataset("qryRemessaCNAB400");
  EXPECT_EQ(rows.param("codigo_banco"), "237");
  rows.open();
  // After open the parameter filters the rows: CODIGO_BANCO is 237, so the row of bank 341 is left
  // out and only CHAVE 1 remains.
  EXPECT_EQ(column(rows, "CHAVE"), (Texts{"1"}));
  Dataset& banco = screen.dataset("q_banco");
  EXPECT_EQ(column(banco, "NOME"), (Texts{"BRADESCO", "<null>"}));
  // EXTRA first appears in the second row, so the column is added late and the first row reads
  // null in it. The reverse holds for NOME.
  EXPECT_EQ(column(banco, "EXTRA"), (Texts{"<null>", "x"}));
  Dataset& reg7 = screen.dataset("Q_BradescoRegistro7");
  // Parameters written as JSON numbers also arrive as their digits.
  EXPECT_EQ(reg7.param("CNPJ"), "12345678000195");
  // A dataset given with parameters alone has no rows, yet it keeps its declared columns.
  EXPECT_TRUE(reg7.is_empty());
  EXPECT_TRUE(reg7.find_field("ENDERECO"));
  // the screen's queries are there, with their columns, even when the request leaves them out
  Dataset& itau = screen.dataset("Q_ArquivoItau");
  EXPECT_TRUE(itau.is_empty());
  EXPECT_TRUE(itau.find_field("CONTA"));
  EXPECT_TRUE(screen.dataset("Q_Parametros").find_field("RAZAO_SOCIAL"));
  // a component the screen does not have
  EXPECT_THROW(screen.dataset("Q_Outra"), DataError);
}

// Each dataset's rows keep every cell whatever the widths of the datasets read before it: wider,
// narrower, or a narrower one after a wider one (the rows share one buffer while they are read).
TEST(request_json, datasets_of_any_width_one_after_another) {
  // The three datasets have five, one and three columns. In C the second row lists its keys in
  // another order, so its cells come out right only if they are placed by column name and not by
  // position.
  const std::string wide = R"("A": [{"C1": "a1", "C2": "a2", "C3": "a3", "C4": "a4", "C5": "a5"}])";
  const std::string narrow = R"("B": [{"C1": "b1"}, {"C1": "b2"}])";
  const std::string middle = R"("C": [{"C1": "c1", "C2": "c2", "C3": "c3"}, {"C3": "d3", "C1": "d1", "C2": "d2"}])";
  // Between them the orders put a narrow dataset after a wide one, a wide one after a narrow one,
  // and the middle width first, second and last.
  const std::string orders[] = {
      wide + "," + narrow + "," + middle,
      narrow + "," + wide + "," + middle,
      middle + "," + narrow + "," + wide,
      wide + "," + middle + "," + narrow,
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(order);
    RemittanceScreen screen;
    load_request_json_text("{\"datasets\": {" + order + "}}", "req.json", screen);
    Dataset& a = screen.dataset("A");
    EXPECT_EQ(column(a, "C1"), (Texts{"a1"}));
    EXPECT_EQ(column(a, "C5"), (Texts{"a5"}));
    EXPECT_EQ(column(screen.dataset("B"), "C1"), (Texts{"b1", "b2"}));
    Dataset& c = screen.dataset("C");
    EXPECT_EQ(column(c, "C1"), (Texts{"c1", "d1"}));
    EXPECT_EQ(column(c, "C2"), (Texts{"c2", "d2"}));
    EXPECT_EQ(column(c, "C3"), (Texts{"c3", "d3"}));
  }
}

TEST(request_json, refuses_bad_requests_with_their_place) {
  struct Case {
    std::string_view text;
    std::string_view message;  // part of the error
  };
  // Line and column count from 1. In the first case the third line is two blanks, the ten
  // characters of "datasets" with its quotes, a colon, a blank and the brace at column 15, so the
  // stray comma is at column 16.
  const Case cases[] = {
      {"{\n  \"layout_index\": 1,\n  \"datasets\": {,}\n}", "req.json: parse error at line 3, column 16"},
      {"{\"datasets\": {\"qryRemessaCNAB400\": [{\"CHAVE\": \"1\", \"COLUNA_X\": 2}]}}",
       "req.json: unknown column COLUNA_X in qryRemessaCNAB400"},
      {"{\"layout\": 1}", "req.json: unknown key \"layout\""},
      {"{\"layout_index\": 1.5}", "req.json: layout_index must be a whole number"},
      {"{\"layout_index\": \"x\"}", "req.json: layout_index must be a whole number"},
      {"{\"datasets\": {\"Q\": [{\"A\": {\"B\": 1}}]}}", "req.json: unexpected object"},
      {"{\"datasets\": {\"Q\": [{\"A\": [1]}]}}", "req.json: unexpected array"},
      {"{\"datasets\": {\"Q\": [1]}}", "req.json: unexpected number"},
      {"{\"datasets\": {\"Q\": {\"rows\": [], \"other\": 1}}}", "req.json: unknown key \"other\" in dataset"},
      {"{\"datasets\": {\"Q\": \"text\"}}", "req.json: unexpected string"},
      {"", "req.json: parse error at line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    RemittanceScreen screen;
    try {
      load_request_json_text(c.text, "req.json", screen);
      // Without this a request that loads without error would pass the test, since the only check
      // is in the handler. An exception of another type is not caught and fails the test too.
      ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  RemittanceScreen screen;
  EXPECT_THROW(load_request_json("/nonexistent/req.json", screen), InputError);
}

TEST(request_json, reads_a_file) {
  TempDir tmp;
  const std::string path = tmp.file("req.json");
  write_bytes(path, R"({"layout_index": 0, "datasets": {"qryRemessaCNAB400": [{"NOME_EMPRESA": "Peças São João"}]}})");
  RemittanceScreen screen;
  load_request_json(path, screen);
  // An explicit 0 must be kept and not be taken for a missing index, which would give the default
  // 1.
  EXPECT_EQ(screen.layout, 0);
  EXPECT_EQ(column(screen.dataset("qryRemessaCNAB400"), "NOME_EMPRESA"), (Texts{"Peças São João"}));
}

// ---- CSV rows ----

class CsvRows : public ::testing::Test {
 protected:
  // Writes the bytes, reads them into the fixture's table and returns that same table, so a test
  // may use either the result or the member.
  TextTable& load(const std::string& bytes) {
    write_bytes(path, bytes);
    load_rows_csv(path, table);
    return table;
  }
  // Loads into a table of its own, so a file refused halfway leaves nothing in the fixture's
  // table. A load that succeeds gives "no error", which matches none of the expected messages.
  std::string load_error(const std::string& bytes) {
    write_bytes(path, bytes);
    TextTable t{"qryRemessaCNAB400", declared_columns("qryRemessaCNAB400")};
    try {
      load_rows_csv(path, t);
    } catch (const InputError& e) {
      return e.what();
    }
    return "no error";
  }
  // Must stay declared before path, whose initializer calls it; members are initialized in the
  // order of declaration.
  TempDir tmp;
  std::string path = tmp.file("rows.csv");
  TextTable table{"qryRemessaCNAB400", declared_columns("qryRemessaCNAB400")};
};

TEST_F(CsvRows, reads_quoted_cells_by_the_header) {
  // The byte order mark is a literal of its own because C is a hexadecimal digit: joined to the
  // header, the last escape would run on into CHAVE. The mark must not become part of the first
  // column's name, and the lower-case nome_empresa must still find its column.
  load("\xEF\xBB\xBF" "CHAVE,nome_empresa,OBSERVACAO,VALOR\r\n"
       "00000001001,\"Peças \"\"São\"\" João, Ltda\",\"linha 1\r\nlinha 2\",0000000150000\r\n"
       "00000001002,,\" \",\r\n"
       "00000001003,Plain\n");
  EXPECT_EQ(table.row_count(), 3u);
  EXPECT_EQ(column(table, "CHAVE"), (Texts{"00000001001", "00000001002", "00000001003"}));
  // Inside quotes a doubled quote stands for one and a comma does not end the cell. The second
  // row's cell is present but empty, so it reads as an empty text and not as null.
  EXPECT_EQ(column(table, "NOME_EMPRESA"), (Texts{"Peças \"São\" João, Ltda", "", "Plain"}));
  // The line break inside the quotes is kept, CR included, and does not start a new row. The third
  // row has only two cells, so this column and VALOR are null there.
  EXPECT_EQ(column(table, "OBSERVACAO"), (Texts{"linha 1\r\nlinha 2", " ", "<null>"}));
  EXPECT_EQ(column(table, "VALOR"), (Texts{"0000000150000", "", "<null>"}));
  // Declared columns that the header does not name read as null.
  EXPECT_EQ(column(table, "DATA_VENCIMENTO"), (Texts{"<null>", "<null>", "<null>"}));
}

TEST_F(CsvRows, blanks_belong_to_the_cell) {
  load("CHAVE,NOME_EMPRESA,OBSERVACAO\n"
       " 1 ,\tTab, \n"
       "2,\" quoted \",x\n");
  EXPECT_EQ(column(table, "CHAVE"), (Texts{" 1 ", "2"}));
  // Blanks and tabs are kept with quotes or without them; nothing is trimmed on reading.
  EXPECT_EQ(column(table, "NOME_EMPRESA"), (Texts{"\tTab", " quoted "}));
  EXPECT_EQ(column(table, "OBSERVACAO"), (Texts{" ", "x"}));
}

TEST_F(CsvRows, a_header_alone_gives_no_rows) {
  load("CHAVE,VALOR\n");
  EXPECT_TRUE(table.is_empty());
  // The columns come with the table, so they can be looked up even when there are no rows.
  EXPECT_TRUE(table.find_field("VALOR"));
}

TEST_F(CsvRows, refuses_bad_files) {
  struct Case {
    std::string bytes, message;
  };
  const Case cases[] = {
      {"CHAVE,COLUNA_X\n1,2\n", "unknown column COLUNA_X in qryRemessaCNAB400"},
      {"CHAVE,VALOR\n1,2\n3,4,5\n", "line 3: more cells than header columns"},
      {"CHAVE,VALOR\n1,\"unterminated\n", "line 2"},
      {"CHAVE,VALOR\n\"a\"b,1\n", "line 2"},
      {"", "no header row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string message = load_error(c.bytes);
    // With a start position of 0, rfind can match only at the beginning, so this asks whether the
    // message starts with the path.
    EXPECT_EQ(message.rfind(path, 0), 0u) << message;  // names the file first
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  EXPECT_THROW(load_rows_csv(tmp.file("absent.csv"), table), InputError);
}

// ---- the embedded ERP database ----

class ErpDatabase : public ::testing::Test {
 protected:
  // Each test starts with the schema files in place and no demo rows, so the counts and keys in
  // the tests are those that they load themselves.
  void SetUp() override { init_database(db, /*demo=*/false, Settings{kRolePassword, ""}); }
  // Opens a connection of its own, so it sees only what load_database has committed. The table
  // name is joined into the SQL, since an identifier cannot be bound as a parameter; callers pass
  // fixed names.
  std::int64_t count(const std::string& table) {
    SqliteDatabase d(db, /*create=*/false);
    const Value v = scalar(d, "SELECT COUNT(*) FROM " + table);
    return std::get<std::int64_t>(v);
  }
  // Replaces the data file and loads it into the fixture's database, which keeps whatever earlier
  // loads in the same test have put there.
  std::string load_error(const std::string& json) {
    write_bytes(data, json);
    try {
      load_database(db, data);
    } catch (const InputError& e) {
      return e.what();
    }
    return "no error";
  }
  TempDir tmp;
  std::string db = tmp.file("erp.db");
  std::string data = tmp.file("data.json");
};

TEST_F(ErpDatabase, init_refuses_existing_files_and_a_missing_role_password) {
  // SetUp has already created this file.
  EXPECT_THROW(init_database(db, false, Settings{kRolePassword, ""}), InputError);
  const std::string other = tmp.file("other.db");
  // One schema file left beside a missing main file is enough for a refusal, even when it is
  // empty, and the main file must not be created before that is found out.
  write_bytes(SqliteDatabase::schema_file(other, "QUIBA_FIN"), "");
  EXPECT_THROW(init_database(other, false, Settings{kRolePassword, ""}), InputError);
  EXPECT_FALSE(std::filesystem::exists(other));
  // Default Settings carry no role password; the refusal has to come before a file is made, or a
  // second attempt would find it in the way.
  EXPECT_THROW(init_database(tmp.file("third.db"), false, Settings{}), InputError);
  EXPECT_FALSE(std::filesystem::exists(tmp.file("third.db")));
  // one file per schema beside the main file
  for (const char* schema : kErpSchemas) {
    SCOPED_TRACE(schema);
    EXPECT_TRUE(std::filesystem::exists(SqliteDatabase::schema_file(db, schema)));
  }
}

TEST_F(ErpDatabase, loads_tables_in_the_order_of_the_file) {
  // BANCO first: the agency refers to it
  write_bytes(data, R"({
    "QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 341, "NOME": "ITAÚ"}],
    "QUIBA_FIN.AGENCIA": [{"SEQUENCIAL_AGENCIA": 1, "codigo_banco": 341, "PREFIXO_AGENCIA": "0001"}],
    "QUIBA_FIN.TITULO_RECEBER": [
      {"SEQUENCIAL_TITULO_RECEBER": 1, "CODIGO_EMPRESA": 1, "NUMERO_TITULO": "1-1", "VALOR": 289.90,
       "DATA_VENCIMENTO": "2027-01-15"}]
  })");
  // The result counts rows over all tables of the file: one bank, one agency and one title.
  EXPECT_EQ(load_database(db, data), 3u);
  SqliteDatabase d(db, /*create=*/false);
  auto q = d.query("SELECT VALOR, DATA_VENCIMENTO FROM QUIBA_FIN.TITULO_RECEBER");
  // Fatal, because the reads below need a current row.
  ASSERT_TRUE(q->next());
  // The value is stored as a number here, so 289.90 comes back as 289.9, unlike the request rows,
  // which keep their text.
  EXPECT_EQ(value_text(q->get(0)), "289.9");
  // The date was loaded as text and comes back as a DateTime.
  EXPECT_EQ(q->get(1), Value(DateTime{2027, 1, 15}));
  EXPECT_EQ(value_text(scalar(d, "SELECT NOME FROM QUIBA_FIN.BANCO")), "ITAÚ");
}

TEST_F(ErpDatabase, a_bad_row_loads_nothing) {
  // The second company repeats key 1 and is refused. The banks stand before it in the file and are
  // valid, so finding none of them afterwards shows that the whole file is one unit, not each
  // table.
  const std::string message = load_error(R"({
    "QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 341}, {"CODIGO_BANCO": 1}],
    "QUIBA.EMPRESA": [{"CODIGO_EMPRESA": 1}, {"CODIGO_EMPRESA": 1}]
  })");
  EXPECT_NE(message.find("QUIBA.EMPRESA row 2: "), std::string::npos) << message;
  EXPECT_EQ(count("QUIBA_FIN.BANCO"), 0);
  EXPECT_EQ(count("QUIBA.EMPRESA"), 0);
  // the database is usable afterwards
  write_bytes(data, R"({"QUIBA.EMPRESA": [{"CODIGO_EMPRESA": 1}]})");
  // Key 1 is accepted now, so the failed load has left neither the row nor an open transaction
  // behind.
  EXPECT_EQ(load_database(db, data), 1u);
  EXPECT_EQ(count("QUIBA.EMPRESA"), 1);
}

TEST_F(ErpDatabase, names_unknown_tables_columns_and_bad_values) {
  struct Case {
    std::string json, message;
  };
  // Table names are checked even when their array is empty, and must carry the schema. The agency
  // is refused because no bank 999 exists for it to refer to. In the last case the comma is at
  // column 21 of the third line, and the error points at the brace after it, column 22.
  const Case cases[] = {
      {R"({"QUIBA_FIN.NAO_EXISTE": []})", "unknown table QUIBA_FIN.NAO_EXISTE"},
      {R"({"OUTRO.BANCO": []})", "unknown table OUTRO.BANCO"},
      {R"({"BANCO": []})", "unknown table BANCO"},
      {R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 1, "COLUNA_X": 2}]})",
       "unknown column COLUNA_X in QUIBA_FIN.BANCO"},
      {R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": [1]}]})",
       "QUIBA_FIN.BANCO row 1: a value must be a string, a number or null"},
      {R"({"QUIBA_FIN.BANCO": {"CODIGO_BANCO": 1}})", "QUIBA_FIN.BANCO: expected an array of rows"},
      {R"({"QUIBA_FIN.BANCO": [{}]})", "QUIBA_FIN.BANCO row 1: a row needs at least one column"},
      {R"({"QUIBA_FIN.AGENCIA": [{"SEQUENCIAL_AGENCIA": 1, "CODIGO_BANCO": 999, "PREFIXO_AGENCIA": "1"}]})",
       "QUIBA_FIN.AGENCIA row 1: "},
      {R"([1, 2])", "expected an object"},
      {"{\n\"QUIBA.EMPRESA\": [\n{\"CODIGO_EMPRESA\": 1,}]}", "data.json: parse error at line 3, column 22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string message = load_error(c.json);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  EXPECT_THROW(load_database(tmp.file("absent.db"), data), InputError);
  // Loading must not create the database it was asked to fill, as opening an SQLite file often
  // does by default.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("absent.db")));
  EXPECT_THROW(load_database(db, tmp.file("absent.json")), InputError);
}

// ---- the command line ----

struct CliRun {
  // The exit status of the program, or -1 when it did not end by a normal exit, for example on a
  // signal.
  int status;
  std::string out, err;
};

// Runs the program through the shell with the role password set for that one command. The
// arguments go in as they are, so callers put paths in single quotes, and a path must not contain
// one itself. Both output files are overwritten by the next run, which is why their contents are
// read into the result at once.
CliRun run_cli(const TempDir& tmp, const std::string& args) {
  const std::string out = tmp.file("cli.out"), err = tmp.file("cli.err");
  const std::string cmd = std::string("COBRANCA_ROLE_PASSWORD=") + kRolePassword + " '" +
                          COBRANCA_CLI_PATH + "' " + args + " >'" + out + "' 2>'" + err + "'";
  const int rc = std::system(cmd.c_str());
  // std::system returns a wait status and not the exit code, so it has to be unpacked before it is
  // compared with 0 or 2.
  return CliRun{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_bytes(out), read_bytes(err)};
}

TEST(cli, help_and_usage_errors) {
  TempDir tmp;
  CliRun r = run_cli(tmp, "--help");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
  EXPECT_EQ(run_cli(tmp, "").status, 2);
  EXPECT_EQ(run_cli(tmp, "no-such-command").status, 2);
  EXPECT_EQ(run_cli(tmp, "db init").status, 2);  // the file is required
  // The test never writes x.csv; the message must still be about the layout name.
  r = run_cli(tmp, "remessa no_such_layout -o '" + tmp.file("x.rem") + "' --rows x.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown remittance layout no_such_layout"), std::string::npos) << r.err;
}

TEST(cli, db_init_and_load) {
  TempDir tmp;
  const std::string db = tmp.file("erp.db");
  CliRun r = run_cli(tmp, "db init --demo '" + db + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(db));
  // Without --demo the existing file is refused just the same.
  r = run_cli(tmp, "db init '" + db + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;

  const std::string data = tmp.file("data.json");
  // The load adds to the demo rows, so the bank's key must not be one that they already use.
  write_bytes(data, R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 341, "NOME": "ITAU"}]})");
  r = run_cli(tmp, "db load '" + db + "' '" + data + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // The row count goes to the error stream, also when the load succeeds.
  EXPECT_NE(r.err.find("1 rows loaded"), std::string::npos) << r.err;

  write_bytes(data, R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 341}]})");  // already there
  EXPECT_EQ(run_cli(tmp, "db load '" + db + "' '" + data + "'").status, 2);
  // The text ends inside the array, so this one fails in parsing, before there is a row to insert.
  write_bytes(data, R"({"QUIBA_FIN.BANCO": [)");
  EXPECT_EQ(run_cli(tmp, "db load '" + db + "' '" + data + "'").status, 2);
  write_bytes(data, R"({"QUIBA_FIN.BANC": []})");
  r = run_cli(tmp, "db load '" + db + "' '" + data + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown table QUIBA_FIN.BANC"), std::string::npos) << r.err;
  EXPECT_EQ(run_cli(tmp, "db load '" + tmp.file("absent.db") + "' '" + data + "'").status, 2);
}

}  // namespace
}  // namespace cobranca::host
