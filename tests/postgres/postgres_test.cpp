// The ERP database on a PostgreSQL server beside the embedded one: the dialect mapping, the
// session on both databases, the schema and search keys both build from one definition, and
// return imports running at once on the server.
//
// The server cases need COBRANCA_TEST_POSTGRES (set by the CTest fixture that starts a
// throwaway server); without it they are skipped, visibly.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "host/console_ui.h"
#include "host/erp_database.h"
#include "host/return_screen.h"
#include "retorno/bradesco.h"
#include "retorno/fixture.h"
#include "session/postgres_database.h"
#include "session/postgres_schema.h"
#include "session/session.h"
#include "session/sqlite_database.h"
#include "test_database.h"
#include "unit/test_support.h"

namespace cobranca::testing {
namespace {

constexpr const char* kRole = "test-role-password";
Settings test_settings() { return Settings{kRole, ""}; }

// ---- without a server ----

TEST(postgres_dialect, translates_erp_sql_for_the_server) {
  struct Case {
    std::string_view erp, server, params;
  };
  const Case cases[] = {
      {"SELECT QUIBA_FIN.SQ_LOG_RETORNO_ERRO.NEXTVAL SEQUENCIAL FROM DUAL",
       "SELECT nextval('quiba_fin.sq_log_retorno_erro') SEQUENCIAL FROM DUAL", ""},
      {"SELECT SYSDATE \"Data\" FROM DUAL", "SELECT SYSDATE() \"Data\" FROM DUAL", ""},
      {"SELECT USER FROM DUAL", "SELECT UPPER(SESSION_USER) FROM DUAL", ""},
      // the same name is the same parameter; names match without regard to case
      {"SELECT 1 FROM T WHERE A = :a AND B = :B AND C = :A", "SELECT 1 FROM T WHERE A = $1 AND B = $2 AND C = $1",
       "A,B"},
      // package routines, two-part functions, texts, quoted names and casts are kept apart
      {"SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD(:P_NUMERO) DIGITO FROM DUAL",
       "SELECT QUIBA_FIN.PKG_REMESSA__NUMERO_TITULO_KOBOLD($1) DIGITO FROM DUAL", "P_NUMERO"},
      {"SELECT QUIBA.SO_NUMERO(X), 'a :b SYSDATE x.NEXTVAL', \"USER\", Y::text FROM T",
       "SELECT QUIBA.SO_NUMERO(X), 'a :b SYSDATE x.NEXTVAL', \"user\", Y::text FROM T", ""},
      // a quoted name as the ERP's server keeps an unquoted one is the server's lower-case name;
      // other quoted names stay as written
      {"SELECT * FROM (SELECT NOME FROM T) PESQUISA WHERE UPPER(\"NOME\") LIKE :VALOR ORDER BY \"CODIGO_1$#\"",
       "SELECT * FROM (SELECT NOME FROM T) PESQUISA WHERE UPPER(\"nome\") LIKE $1 ORDER BY \"codigo_1$#\"", "VALOR"},
      {"SELECT A \"Data\", B \"Razão Social\", C \"1A\", D \"A B\", E \"\" FROM T",
       "SELECT A \"Data\", B \"Razão Social\", C \"1A\", D \"A B\", E \"\" FROM T", ""},
      {"SELECT T.USER_ID, SYSDATE_X FROM T", "SELECT T.USER_ID, SYSDATE_X FROM T", ""},
      // routine blocks become calls
      {"BEGIN QUIBA.PKG_QUIBA.SET_EMPRESA(:empresa); END;", "CALL QUIBA.PKG_QUIBA__SET_EMPRESA($1)", "EMPRESA"},
      {"BEGIN\n  QUIBA.SET_NLS_PARAMETERS;\nEND;", "CALL QUIBA.SET_NLS_PARAMETERS()", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> params;
    EXPECT_EQ(PostgresDatabase::translate(c.erp, &params), c.server) << c.erp;
    std::string joined;
    for (const auto& p : params) joined += (joined.empty() ? "" : ",") + p;
    EXPECT_EQ(joined, c.params) << c.erp;
  }
}

TEST(postgres_connection, is_chosen_by_the_connection_text_and_its_password_is_masked) {
  EXPECT_TRUE(is_postgres_connection("postgresql://erp.example/erp"));
  EXPECT_TRUE(is_postgres_connection(" postgres:///erp?host=/run/postgresql"));
  EXPECT_TRUE(is_postgres_connection("host=erp.example dbname=erp"));
  EXPECT_TRUE(is_postgres_connection("dbname=erp"));
  EXPECT_FALSE(is_postgres_connection("erp.db"));
  EXPECT_FALSE(is_postgres_connection("/data/erp=2024.db"));
  EXPECT_FALSE(is_postgres_connection(""));

  const std::pair<std::string_view, std::string_view> masked[] = {
      {"postgresql://quiba:s3cr%40t@erp.example:5432/erp", "postgresql://quiba:***@erp.example:5432/erp"},
      {"postgresql://quiba@erp.example/erp", "postgresql://quiba@erp.example/erp"},
      {"postgresql:///erp?host=/run&password=s3cret&user=q", "postgresql:///erp?host=/run&password=***&user=q"},
      {"host=erp dbname=erp password = s3cret user=q", "host=erp dbname=erp password = *** user=q"},
      {"host=erp password='s3 cr\\'et' user=q", "host=erp password=*** user=q"},
  };
  for (const auto& [text, expected] : masked) EXPECT_EQ(mask_connection(text), expected);
}

TEST(postgres_schema, every_table_index_and_sequence_of_the_embedded_script_is_translated) {
  const std::string script =
      "-- a comment with a quote ' in it\n"
      "CREATE TABLE main.DUAL (DUMMY TEXT);\n"
      "INSERT INTO main.SEQUENCES (SEQUENCE_NAME) VALUES ('QUIBA_FIN.SQ_X');\n"
      "CREATE TABLE QUIBA_FIN.T (ID INTEGER PRIMARY KEY, D DATE, B BLOB, A TEXT DEFAULT 'DATE');\n"
      "CREATE INDEX QUIBA_FIN.IX_T ON T (D);\n"
      "CREATE TRIGGER QUIBA_FIN.TR AFTER INSERT ON T BEGIN UPDATE T SET A = 'x'; END;\n"
      "ALTER TABLE QUIBA_FIN.T ADD COLUMN N INTEGER;\n";
  std::vector<std::string> out = postgres_schema_statements(script);
  ASSERT_FALSE(out.empty());
  out.erase(out.begin());  // the row-id trigger function
  const std::vector<std::string> expected = {
      "CREATE SEQUENCE quiba_fin.sq_x",
      "SET LOCAL search_path TO quiba_fin, public",
      "CREATE TABLE QUIBA_FIN.T (ID BIGINT PRIMARY KEY, D TIMESTAMP(0), B BYTEA, A TEXT DEFAULT 'DATE')",
      "CREATE TRIGGER cobranca_row_id BEFORE INSERT ON quiba_fin.t FOR EACH ROW EXECUTE FUNCTION "
      "public.cobranca_row_id('id')",
      "SET LOCAL search_path TO quiba_fin, public",
      "CREATE INDEX IX_T ON T (D)",
      "SET LOCAL search_path TO quiba_fin, public",
      "ALTER TABLE QUIBA_FIN.T ADD COLUMN N BIGINT",
      "SET LOCAL search_path TO DEFAULT",
  };
  EXPECT_EQ(out, expected);
  EXPECT_THROW(postgres_schema_statements("DELETE FROM QUIBA_FIN.T;"), Error);
}

// ---- on both databases ----

class BothDatabases : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    COBRANCA_REQUIRE_SERVER(GetParam());
    database_ = std::make_unique<TestDatabase>(tmp_.path(), /*demo=*/true, test_settings(), GetParam());
  }
  void connect(Session& session, const std::string& company = "1") {
    session.log_folder = tmp_.file("log");
    session.connect(parse_connection_block("SERVER NAME=" + database_->connection() +
                                           "\nDEFAULT COMPANY=" + company + "\n"));
  }
  std::string text(Database& db, const std::string& sql) { return value_text(scalar(db, sql)); }

  TempDir tmp_;
  std::unique_ptr<TestDatabase> database_;
};

std::string backend_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "postgresql" : "sqlite";
}

TEST_P(BothDatabases, set_up_checks_the_role_password_and_sets_the_company) {
  Session session{test_settings()};
  connect(session, "12");
  Database& db = session.db();
  EXPECT_EQ(text(db, "SELECT QUIBA.PKG_QUIBA.EMPRESA_ATUAL() FROM DUAL"), "12");
  session.SetEmpresa(42);
  EXPECT_EQ(text(db, "SELECT QUIBA.PKG_QUIBA.GET_EMPRESA() FROM DUAL"), "42");
  if (GetParam()) {
    EXPECT_EQ(text(db, "SELECT CURRENT_USER FROM DUAL"), "quiba_user");
    EXPECT_EQ(text(db, "SELECT NVL(CAST(NULL AS TEXT), 'x') || NVL('y', 'z') FROM DUAL"), "xy");
  }

  for (const char* password : {"wrong-password", ""}) {
    SCOPED_TRACE(password);
    Session other{Settings{password, ""}};
    try {
      connect(other);
      FAIL() << "connected";
    } catch (const DbError& e) {
      EXPECT_EQ(std::string(e.what()), "ORA-01979: missing or invalid password for role 'QUIBA_USER'");
      if (*password) {
        EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
      }
    }
    EXPECT_FALSE(other.connected());
  }
}

TEST_P(BothDatabases, sequences_clock_and_look_ups_answer_alike) {
  Session session{test_settings()};
  connect(session);
  EXPECT_EQ(session.NextSequenceValue("QUIBA_FIN.SQ_LOG_RETORNO_ERRO"), 1);
  EXPECT_EQ(session.NextSequenceValue(" quiba_fin.sq_log_retorno_erro "), 2);
  for (const char* name : {"QUIBA_FIN.SQ_X", "QUIBA_FIN.SQ_X;DROP TABLE QUIBA.EMPRESA"}) {
    try {
      session.NextSequenceValue(name);
      FAIL() << name;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Sequence " + std::string(name) + " não existe!");
    }
  }
  EXPECT_EQ(session.NextSequenceValue("QUIBA_FIN.SQ_LOG_RETORNO_ERRO"), 3);
  EXPECT_EQ(session.LookupField("QUIBA.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", Value(std::int64_t{1})),
            "Comércio de Peças São João Ltda");
  EXPECT_EQ(session.LookupField("QUIBA.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", Value(std::int64_t{99})),
            std::nullopt);
  const DateTime server = session.ServerDateTime();
  const DateTime now = DateTime::now();
  EXPECT_LE(std::abs((now.day_number() - server.day_number()) * 86400 + (now.hour - server.hour) * 3600 +
                     (now.minute - server.minute) * 60 + (now.second - server.second)),
            2);
}

TEST_P(BothDatabases, values_and_stand_in_routines_read_back_alike) {
  Session session{test_settings()};
  connect(session);
  Database& db = session.db();
  // amounts exact (whole numbers as integers), dates as dates, texts, nulls
  auto q = db.query(
      "SELECT VALOR, VALOR_ABERTO, DATA_VENCIMENTO, NUMERO_TITULO, DATA_BAIXA, NUMERO_BANCO_VALOR "
      "FROM QUIBA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :t");
  q->bind("t", Value(std::string("1002")));
  ASSERT_TRUE(q->next());
  EXPECT_EQ(q->get("VALOR"), Value(*Decimal::parse("289.9")));
  EXPECT_EQ(q->get("DATA_VENCIMENTO"), Value(*DateTime::make(2027, 1, 15)));
  EXPECT_EQ(q->get("NUMERO_TITULO"), Value(std::string("000124-1")));
  EXPECT_EQ(q->get("DATA_BAIXA"), Value());
  EXPECT_FALSE(q->next());
  q->reset();
  q->bind("t", Value(std::int64_t{1001}));
  ASSERT_TRUE(q->next());
  EXPECT_EQ(q->get("VALOR"), Value(std::int64_t{1500}));

  EXPECT_EQ(text(db, "SELECT QUIBA.SO_NUMERO('12.345.678/0001-95') FROM DUAL"), "12345678000195");
  EXPECT_EQ(text(db, "SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD('0001 12345 09 00000000123') FROM DUAL"),
            value_text(scalar(db, "SELECT QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD('0001123450900000000123') FROM DUAL")));
  EXPECT_EQ(text(db, "SELECT QUIBA.FORMATA_CNPJ('12345678000195') FROM DUAL"), "12.345.678/0001-95");
  EXPECT_EQ(text(db, "SELECT QUIBA.FORMATA_CPF('1234567890') FROM DUAL"), "012.345.678-90");
  EXPECT_EQ(text(db, "SELECT QUIBA_FIN.PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA(237, 6, 'RET') FROM DUAL"),
            "106");
  // the clock: a date and time (a text on the embedded database, a timestamp on the server)
  const Value now = scalar(db, "SELECT SYSDATE FROM DUAL");
  EXPECT_TRUE(std::holds_alternative<DateTime>(now) || DateTime::parse_iso(value_text(now))) << value_text(now);
  // a routine block over several lines; an unknown routine is an error
  execute(db, "BEGIN\n  QUIBA.PKG_QUIBA.SET_EMPRESA(:empresa);\nEND;", {{"empresa", Value(std::int64_t{9})}});
  EXPECT_EQ(text(db, "SELECT QUIBA.PKG_QUIBA.EMPRESA_ATUAL() FROM DUAL"), "9");
  EXPECT_THROW(execute(db, "BEGIN QUIBA.NO_SUCH_PROC(:x); END;", {{"x", Value()}}), DbError);
  EXPECT_THROW(db.query("SELECT :a FROM DUAL")->bind("b", Value()), DbError);

  // a statement run again with other values, and a cached one handed out twice
  Query& cached = db.cached("SELECT NOME FROM QUIBA_FIN.BANCO WHERE CODIGO_BANCO = :b");
  cached.bind("b", Value(std::int64_t{237}));
  ASSERT_TRUE(cached.next());
  EXPECT_EQ(value_text(cached.get(0)), "BRADESCO");
  Query& again = db.cached("SELECT NOME FROM QUIBA_FIN.BANCO WHERE CODIGO_BANCO = :b");
  EXPECT_EQ(&again, &cached);
  again.bind("b", Value(std::int64_t{999}));
  EXPECT_FALSE(again.next());

  // result columns named as the ERP's server names them; a number's letter case is its text
  auto named = db.query("SELECT CODIGO_BANCO, NOME \"Nome\", UPPER(CODIGO_BANCO) U FROM QUIBA_FIN.BANCO "
                        "WHERE \"CODIGO_BANCO\" = 237");
  ASSERT_TRUE(named->next());
  EXPECT_EQ(named->column_name(0), "CODIGO_BANCO");
  EXPECT_EQ(named->column_name(1), "Nome");
  EXPECT_EQ(value_text(named->get("U")), "237");
}

TEST_P(BothDatabases, db_load_takes_rows_in_one_transaction) {
  const std::string data = tmp_.file("data.json");
  {
    std::ofstream out(data);
    out << R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 341, "NOME": "ITAU"}],
              "quiba_fin.cliente": [{"CODIGO_CLIENTE": 5, "RAZAO_SOCIAL": "Ana", "tipo_pessoa": "F"}]})";
  }
  EXPECT_EQ(host::load_database(database_->connection(), data), 2u);
  const std::string bad = tmp_.file("bad.json");
  {
    std::ofstream out(bad);
    out << R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 1, "NOME": "BB"}, {"CODIGO_BANCO": 341}]})";
  }
  EXPECT_THROW(host::load_database(database_->connection(), bad), InputError);  // a duplicate key
  const std::string unknown = tmp_.file("unknown.json");
  {
    std::ofstream out(unknown);
    out << R"({"QUIBA_FIN.BANCO": [{"CODIGO_BANCO": 2, "NO_SUCH_COLUMN\" ) --": 1}]})";
  }
  EXPECT_THROW(host::load_database(database_->connection(), unknown), InputError);
  Session session{test_settings()};
  connect(session);
  EXPECT_EQ(text(session.db(), "SELECT COUNT(*) FROM QUIBA_FIN.BANCO WHERE CODIGO_BANCO IN (1, 2, 341)"), "1");
  EXPECT_EQ(text(session.db(), "SELECT RAZAO_SOCIAL FROM QUIBA_FIN.CLIENTE WHERE CODIGO_CLIENTE = 5"), "Ana");
}

INSTANTIATE_TEST_SUITE_P(Backends, BothDatabases, ::testing::Values(false, true), backend_name);

// ---- the two databases compared (server needed) ----

class Compared : public ::testing::Test {
 protected:
  void SetUp() override {
    COBRANCA_REQUIRE_SERVER(true);
    sqlite_ = std::make_unique<TestDatabase>(tmp_.path(), /*demo=*/false, test_settings(), false);
    server_ = std::make_unique<TestDatabase>(tmp_.path(), /*demo=*/false, test_settings(), true);
  }
  TempDir tmp_;
  std::unique_ptr<TestDatabase> sqlite_, server_;
};

// What the catalogue of each database says: "TABLE: COLUMN", "TABLE: KEY (COLUMNS)", "INDEX:
// INDEX TABLE (COLUMNS)", upper case.
std::set<std::string> sqlite_catalogue(const std::string& path) {
  SqliteDatabase db(path, false);
  std::set<std::string> out;
  for (const char* schema : kErpSchemas) {
    const std::string s = ascii_upper(schema);
    std::vector<std::string> tables;
    auto t = db.query(std::string("SELECT name FROM ") + schema + ".sqlite_master WHERE type = 'table'");
    while (t->next()) tables.push_back(value_text(t->get(0)));
    for (const auto& table : tables) {
      const std::string qualified = s + "." + ascii_upper(table);
      auto c = db.query("SELECT name, pk FROM pragma_table_info(:t, :s) ORDER BY pk");
      c->bind("t", Value(table));
      c->bind("s", Value(std::string(schema)));
      std::string key;
      while (c->next()) {
        out.insert(qualified + ": " + ascii_upper(value_text(c->get(0))));
        if (value_text(c->get(1)) != "0") key += (key.empty() ? "" : ",") + ascii_upper(value_text(c->get(0)));
      }
      if (!key.empty()) out.insert(qualified + ": KEY (" + key + ")");
      auto i = db.query("SELECT il.name FROM pragma_index_list(:t, :s) il WHERE il.origin = 'c'");
      i->bind("t", Value(table));
      i->bind("s", Value(std::string(schema)));
      while (i->next()) {
        const std::string index = value_text(i->get(0));
        auto ic = db.query("SELECT name FROM pragma_index_info(:i, :s) ORDER BY seqno");
        ic->bind("i", Value(index));
        ic->bind("s", Value(std::string(schema)));
        std::string cols;
        while (ic->next()) cols += (cols.empty() ? "" : ",") + ascii_upper(value_text(ic->get(0)));
        out.insert(s + "." + ascii_upper(index) + ": INDEX " + qualified + " (" + cols + ")");
      }
    }
  }
  return out;
}

std::set<std::string> server_catalogue(const std::string& uri) {
  PostgresDatabase db(uri);
  std::set<std::string> out;
  auto c = db.query(
      "SELECT upper(c.table_schema || '.' || c.table_name || ': ' || c.column_name) FROM "
      "information_schema.columns c JOIN information_schema.tables t ON t.table_schema = "
      "c.table_schema AND t.table_name = c.table_name AND t.table_type = 'BASE TABLE' "
      "WHERE c.table_schema LIKE 'quiba%'");
  while (c->next()) out.insert(value_text(c->get(0)));
  auto k = db.query(
      "SELECT upper(n.nspname || '.' || r.relname || ': key (' || "
      "  string_agg(a.attname, ',' ORDER BY a.attnum) || ')') "
      "FROM pg_index x JOIN pg_class r ON r.oid = x.indrelid JOIN pg_namespace n ON n.oid = "
      "r.relnamespace JOIN pg_attribute a ON a.attrelid = r.oid AND a.attnum = ANY(x.indkey) "
      "WHERE x.indisprimary AND n.nspname LIKE 'quiba%' GROUP BY n.nspname, r.relname");
  while (k->next()) out.insert(value_text(k->get(0)));
  auto i = db.query(
      "SELECT upper(n.nspname || '.' || ic.relname || ': index ' || n.nspname || '.' || r.relname || "
      "  ' (' || (SELECT string_agg(a.attname, ',' ORDER BY k.ord) FROM unnest(x.indkey) WITH "
      "ORDINALITY k(att, ord) JOIN pg_attribute a ON a.attrelid = r.oid AND a.attnum = k.att) || ')') "
      "FROM pg_index x JOIN pg_class r ON r.oid = x.indrelid JOIN pg_class ic ON ic.oid = "
      "x.indexrelid JOIN pg_namespace n ON n.oid = r.relnamespace "
      "WHERE NOT x.indisprimary AND n.nspname LIKE 'quiba%'");
  while (i->next()) out.insert(value_text(i->get(0)));
  return out;
}

TEST_F(Compared, both_databases_have_the_same_tables_columns_keys_and_indexes) {
  const auto embedded = sqlite_catalogue(sqlite_->connection());
  const auto server = server_catalogue(server_->connection());
  std::vector<std::string> only_embedded, only_server;
  for (const auto& e : embedded)
    if (!server.count(e)) only_embedded.push_back(e);
  for (const auto& e : server)
    if (!embedded.count(e)) only_server.push_back(e);
  EXPECT_TRUE(only_embedded.empty()) << "only embedded: " << ::testing::PrintToString(only_embedded);
  EXPECT_TRUE(only_server.empty()) << "only on the server: " << ::testing::PrintToString(only_server);
  EXPECT_GT(embedded.size(), 200u);
  EXPECT_TRUE(embedded.count("QUIBA_FIN.TITULO_RECEBER: NOSSO_NUMERO_CALCULADO"));
  EXPECT_TRUE(embedded.count("QUIBA_FIN.INSTRUCAO_BANCO: KEY (CODIGO_BANCO,CODIGO_INSTRUCAO_COBRANCA)"));
  EXPECT_TRUE(embedded.count("QUIBA_FIN.IX_INSTRUCAO_BANCO_CODIGO: INDEX QUIBA_FIN.INSTRUCAO_BANCO "
                             "(CODIGO_BANCO,CODIGO_INSTRUCAO)"));
}

// The search keys the triggers keep: the server's PL/pgSQL against the embedded database's C++
// for the same rows, bank by bank, also after the account and the portfolio change.
TEST_F(Compared, search_keys_are_the_same_on_both_databases) {
  std::string rows;
  const int banks[] = {1, 4, 33, 104, 224, 229, 237, 246, 320, 348, 353, 399, 409, 422, 453, 633,
                       637, 653, 707, 745, 748, 999};
  int n = 0;
  for (int bank : banks) {
    const std::string b = std::to_string(bank);
    rows += "INSERT INTO QUIBA_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (" + b + ", 'B');"
            "INSERT INTO QUIBA_FIN.AGENCIA VALUES (" + b + ", " + b + ", '0" + b + "7', '1', 'AG', NULL);"
            "INSERT INTO QUIBA_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPRESA, "
            "SEQUENCIAL_AGENCIA, NUMERO_CONTA, DIGITO_CONTA, CODIGO_CEDENTE, CODIGO_EMPRESA_BANCO, "
            "IDENTIFICACAO_EMPRESA_COBRANCA, POSTO_AGENCIA, UTILIZA_COBREBEMX) VALUES (" + b + ", 1, " + b +
            ", ' 00" + b + "45', '7', " + (bank % 2 ? "'123" + b + "'" : "NULL") + ", '00012" + b +
            "3', '0009 012 " + b + "-4', '0" + std::to_string(bank % 10) + "', " +
            (bank == 104 ? "'S'" : "'N'") + ");"
            "INSERT INTO QUIBA_FIN.CARTEIRA_COBRANCA (CODIGO_CARTEIRA, SEQUENCIAL_CONTA_CORRENTE, "
            "CODIGO_REMESSA, CODIGO_IMPRESSAO, VARIACAO_CARTEIRA, IMPRIME_BOLETO) VALUES (" + b + ", " + b +
            ", " + (bank % 3 ? "'09'" : "' '") + ", '1" + std::to_string(bank % 7) + "', '0" + b + "', 1);";
    for (const char* number : {"09/00000012345-P", "123456789012345678901", "  4567  ", ".", "AB-12", "0"}) {
      const std::string id = std::to_string(++n);
      rows += "INSERT INTO QUIBA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
              "NUMERO_TITULO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CARTEIRA, NUMERO_TITULO_BANCO, "
              "CODIGO_BANCO) VALUES (" + id + ", 1, 'T" + id + "', " + b + ", " + b + ", '" + number +
              "', " + b + ");";
    }
  }
  const std::string select =
      "SELECT SEQUENCIAL_TITULO_RECEBER, NUMERO_BANCO_VALOR, NOSSO_NUMERO_CALCULADO FROM "
      "QUIBA_FIN.TITULO_RECEBER ORDER BY SEQUENCIAL_TITULO_RECEBER";
  const std::string accounts =
      "SELECT SEQUENCIAL_CONTA_CORRENTE, NUMERO_CONTA_VALOR, NUMERO_CONTA_DIGITO_VALOR, "
      "CODIGO_CEDENTE_VALOR, CODIGO_EMPRESA_BANCO_VALOR, IDENTIFICACAO_EMPRESA_DIGITOS, "
      "IDENTIFICACAO_EMPRESA_VALOR FROM QUIBA_FIN.CONTA_CORRENTE ORDER BY 1";
  const std::string changes =
      "UPDATE QUIBA_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '77', POSTO_AGENCIA = '5' "
      "WHERE SEQUENCIAL_CONTA_CORRENTE IN (748, 1);"
      "UPDATE QUIBA_FIN.CARTEIRA_COBRANCA SET IMPRIME_BOLETO = 0 WHERE CODIGO_CARTEIRA = 237;"
      "UPDATE QUIBA_FIN.AGENCIA SET PREFIXO_AGENCIA = '4321' WHERE SEQUENCIAL_AGENCIA = 748;";
  const auto read = [](Database& db, const std::string& sql) {
    std::vector<std::string> out;
    auto q = db.query(sql);
    while (q->next()) {
      std::string row;
      for (int i = 0; i < q->column_count(); ++i)
        row += (i ? "|" : "") + (is_null(q->get(i)) ? std::string("null") : value_text(q->get(i)));
      out.push_back(row);
    }
    return out;
  };
  SqliteDatabase embedded(sqlite_->connection(), false);
  embedded.exec_script(rows);
  PostgresDatabase server(server_->connection());
  server.exec_script(rows);
  const auto keys = read(embedded, select);
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(read(server, select), keys);
  EXPECT_EQ(read(server, accounts), read(embedded, accounts));
  embedded.exec_script(changes);
  server.exec_script(changes);
  EXPECT_EQ(read(server, select), read(embedded, select));
  EXPECT_NE(read(embedded, select), keys);
}

// ---- databases set up at once on one server ----

// The session role belongs to the whole server: every db init writes it, so databases set up at
// the same moment race on it; each set-up must still succeed.
TEST(postgres_set_up, databases_set_up_at_once_all_succeed) {
  COBRANCA_REQUIRE_SERVER(true);
  TempDir tmp;
  constexpr int kAtOnce = 4;
  std::array<std::string, kAtOnce> errors;
  std::vector<std::thread> threads;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kAtOnce; ++i)
      threads.emplace_back([&, i] {
        try {
          TestDatabase database(tmp.path(), /*demo=*/false, test_settings(), true);
        } catch (const std::exception& e) {
          errors[static_cast<std::size_t>(i)] = e.what();
        }
      });
    for (auto& t : threads) t.join();
    threads.clear();
    for (const auto& e : errors) EXPECT_EQ(e, "");
  }
}

// ---- imports at once on the server ----

TEST(postgres_imports, two_imports_at_once_keep_their_own_rows) {
  COBRANCA_REQUIRE_SERVER(true);
  TempDir tmp;
  TestDatabase database(tmp.path(), /*demo=*/true, test_settings(), true);
  // Two return files of the demo account: file A settles title 1001 on every line, file B
  // title 1002.
  constexpr int kLines = 150;
  const auto write = [&](const std::string& name, const char* nosso, const char* title) {
    const std::string path = tmp.file(name);
    std::ofstream out(path, std::ios::binary);
    out << header_line("100127").text << "\r\n";
    for (int i = 0; i < kLines; ++i)
      out << detail_line("06", nosso, title, "100127", "150000", i + 2).text << "\r\n";
    return path;
  };
  const std::string file_a = write("CBA.RET", "00000000011", "1001");
  const std::string file_b = write("CBB.RET", "00000000029", "1002");

  std::array<std::int64_t, 2> retorno{};
  std::array<std::string, 2> errors;
  const auto import = [&](int which, const std::string& file) {
    try {
      Session session{test_settings()};
      session.log_folder = tmp.file("log");
      session.connect(parse_connection_block("SERVER NAME=" + database.connection() + "\nDEFAULT COMPANY=1\n"));
      host::RecordingUi ui;
      host::ReturnScreen screen(session.db(), ui);
      screen.set_header(237, 0);
      screen.input_file = file;
      host::run_in_read_transaction(session.db(), [&] { retorno::bradesco::import(screen, session); });
      retorno[static_cast<std::size_t>(which)] = host::save_return_rows(session.db(), screen);
    } catch (const std::exception& e) {
      errors[static_cast<std::size_t>(which)] = e.what();
    }
  };
  std::thread a(import, 0, file_a);
  std::thread b(import, 1, file_b);
  a.join();
  b.join();
  ASSERT_EQ(errors[0], "");
  ASSERT_EQ(errors[1], "");
  ASSERT_NE(retorno[0], retorno[1]);

  PostgresDatabase check(database.connection());
  for (int which : {0, 1}) {
    auto q = check.query(
        "SELECT COUNT(*), COUNT(DISTINCT LINHA), MIN(SEQUENCIAL_TITULO_RECEBER), "
        "MAX(SEQUENCIAL_TITULO_RECEBER) FROM QUIBA_FIN.ARQUIVO_RETORNO WHERE SEQUENCIAL_RETORNO = :r");
    q->bind("r", Value(retorno[static_cast<std::size_t>(which)]));
    ASSERT_TRUE(q->next());
    const std::string title = which == 0 ? "1001" : "1002";
    EXPECT_EQ(value_text(q->get(0)), std::to_string(kLines));
    EXPECT_EQ(value_text(q->get(1)), std::to_string(kLines));
    EXPECT_EQ(value_text(q->get(2)), title);
    EXPECT_EQ(value_text(q->get(3)), title);
  }
  EXPECT_EQ(value_text(scalar(check, "SELECT COUNT(DISTINCT SEQUENCIAL_ARQUIVO_RETORNO) FROM QUIBA_FIN.ARQUIVO_RETORNO")),
            std::to_string(2 * kLines));
}

}  // namespace
}  // namespace cobranca::testing
