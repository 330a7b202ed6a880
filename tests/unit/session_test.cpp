// The database session: connection block, session set-up, log writer, the shared database
// functions and the dialect of the embedded database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "common/errors.h"
#include "common/text.h"
#include "host/erp_database.h"
#include "session/role_verifier.h"
#include "session/session.h"
#include "session/sqlite_database.h"
#include "unit/test_support.h"

namespace cobranca {
namespace {

using testing::TempDir;

// Both the demo database and the sessions are built from this password, so the stored verifier and
// the login agree. kOldVerifier is a digest over this exact text and several refusal cases below
// are near misses of it, so a change here means computing that digest again and rewriting those
// cases.
constexpr const char* kRole = "test-role-password";
constexpr const char* kPdv = "pdvaccount123456";

// The first value is the role password and the second the PDV account's. init_database and Session
// must receive the same settings here, or the connect fails on the role.
Settings test_settings() { return Settings{kRole, kPdv}; }

// A demo database in a scratch folder and a session that can open it.
class SessionTest : public ::testing::Test {
 protected:
  // The demo rows are fixtures for the tests below: titles 1001 to 1003 of TITULO_RECEBER are
  // looked up by key, and the sequence for LOG_RETORNO_ERRO is expected to hand out 1 first. Each
  // test gets a fresh database, so counters and verifiers changed by one test do not reach
  // another.
  void SetUp() override {
    db_path = tmp.file("erp.db");
    host::init_database(db_path, /*demo=*/true, test_settings());
  }
  // The company line comes last and without a line end, so a test can pass an empty text to leave
  // the company out altogether, or spell the name in its own way.
  std::string block(const std::string& company_line) const {
    return "SERVER NAME=" + db_path + "\r\nUSER NAME=quiba\r\nPASSWORD=secret\r\n" + company_line;
  }
  // May be called again on the same session; the set-up test connects five times in a row and
  // expects each company to replace the one before.
  void connect(const std::string& company_line = "DEFAULT COMPANY=1") {
    session.connect(parse_connection_block(block(company_line)));
  }

  // Members are destroyed in reverse order, so the session goes before the folder object that
  // holds its database file. Keep tmp declared ahead of session.
  TempDir tmp;
  std::string db_path;
  Session session{test_settings()};
};

TEST(connection_block, reads_the_four_names) {
  struct Case {
    std::string_view block;
    ConnectionBlock expected;
  };
  // Expected values stand in the order server, user, password, company. In the third case the
  // password line is split at its first "=", which leaves "a=b==" as the value, and the last line,
  // "user NAME=", gives an empty user even though no line end follows it.
  const Case cases[] = {
      {"SERVER NAME=orcl\nUSER NAME=quiba\nPASSWORD=pw\nDEFAULT COMPANY=3\n",
       {"orcl", "quiba", "pw", "3"}},
      {"SERVER NAME=orcl\r\nUSER NAME=quiba\r\nPASSWORD=pw\r\nDEFAULT COMPANY=3\r\n",
       {"orcl", "quiba", "pw", "3"}},
      // names without regard to case, value after the first "=", other lines ignored
      {"server name=//host:1521/ERP\r\nPassword=a=b==\r\nOTHER=x\r\nno equals sign\r\nuser NAME=",
       {"//host:1521/ERP", "", "a=b==", ""}},
      // missing names give empty values; blanks around a name make it another name
      {"DEFAULT COMPANY =9\n SERVER NAME=x", {"", "", "", ""}},
      {"", {"", "", "", ""}},
      // the value keeps its blanks
      {"USER NAME= quiba \nDEFAULT COMPANY=abc", {"", " quiba ", "", "abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.block));
    const ConnectionBlock b = parse_connection_block(c.block);
    EXPECT_EQ(b.server_name, c.expected.server_name);
    EXPECT_EQ(b.user_name, c.expected.user_name);
    EXPECT_EQ(b.password, c.expected.password);
    EXPECT_EQ(b.default_company, c.expected.default_company);
  }
}

TEST_F(SessionTest, set_up_enables_the_role_and_sets_the_company) {
  struct Case {
    std::string company_line;
    double company;
  };
  // The parser hands the company on as written, blanks included, so turning it into a number
  // belongs to the session: " 7 " becomes 7, while an empty, non-numeric or absent company becomes
  // 0 and the connect still succeeds.
  const Case cases[] = {
      {"DEFAULT COMPANY=12", 12},
      {"default company= 7 ", 7},
      {"DEFAULT COMPANY=", 0},
      {"DEFAULT COMPANY=abc", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.company_line);
    connect(c.company_line);
    ASSERT_TRUE(session.connected());
    EXPECT_EQ(session.sqlite().company, c.company);
    EXPECT_EQ(session.sqlite().enabled_role, "QUIBA_USER");
    EXPECT_TRUE(session.sqlite().nls_applied);
  }
  EXPECT_EQ(session.main_params().at("ConnectionName"), "OracleConnection");
  EXPECT_EQ(session.main_params().at("USER_NAME"), "quiba");

  session.SetEmpresa(42);
  EXPECT_EQ(session.sqlite().company, 42);
}

TEST_F(SessionTest, a_wrong_or_missing_role_password_fails_the_connect) {
  for (const char* password : {"wrong-password", ""}) {
    SCOPED_TRACE(password);
    // The block is the one that works elsewhere; just the role password differs, so the failure
    // comes from enabling the role and not from opening the file. After it the session must hold
    // no half-open connection, hence the checks on connected() and db().
    Session other{Settings{password, ""}};
    EXPECT_THROW(other.connect(parse_connection_block(block("DEFAULT COMPANY=1"))), DbError);
    EXPECT_FALSE(other.connected());
    EXPECT_THROW(other.db(), DbError);
  }
}

// ---- the role password verifier ----

// A verifier as databases made before the Argon2id form hold it: a hex salt and the hex SHA-256
// of the salt followed by the password "test-role-password" (the digest as those versions wrote
// it, also what `printf %s SALTPASSWORD | sha256sum` prints).
constexpr const char* kOldSalt = "5d3e0a8c41b27f96e0c4d18a2b7f3c65";
// The salt enters the digest as its 32 hex characters, not as the 16 bytes they spell. The
// verifier is 64 digits long, which the cases below use by cutting it to 63 and stretching it to
// 65.
constexpr const char* kOldVerifier =
    "8048ff29dddf704e4c69840447ab74bb8a39f68f22087292f14cc6425828a2e4";

// rfind with position 0 can match at the very start alone, so it serves as a "starts with" test.
// The prefix is the standard Argon2 encoding: 65536 KiB of memory, 2 passes, 1 lane. The salt
// argument is empty because the encoded text carries its own salt.
TEST(role_verifier, a_new_verifier_is_argon2id_at_the_interactive_cost) {
  const std::string v = make_role_verifier(kRole);
  EXPECT_EQ(v.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << v;
  EXPECT_EQ(check_role_verifier("", v, kRole), VerifierCheck::accepted);
  EXPECT_EQ(check_role_verifier("", v, "test-role-passwore"), VerifierCheck::refused);
  EXPECT_EQ(check_role_verifier("", v, ""), VerifierCheck::refused);
}

// The least cost, 8 KiB and one pass, is written into the verifier itself, so the check follows it
// without being told and the many cases stay quick.
TEST(role_verifier, checks_both_forms_and_refuses_everything_else) {
  const std::string least = make_role_verifier(kRole, VerifierCost::least);
  EXPECT_EQ(least.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << least;
  EXPECT_NE(make_role_verifier(kRole, VerifierCost::least), least);  // a salt of its own each time
  std::string tampered = least;
  // Picks a character that differs from the one there, whatever the random salt made the hash end
  // in; writing a fixed 'A' would now and then leave the verifier unchanged.
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  const std::string old = kOldVerifier;
  struct Case {
    const char* what;
    std::string salt, verifier, password;
    VerifierCheck expected;
  };
  // An accepted old form has a result of its own, which tells the caller that the row is due for
  // rewriting. The password with a zero byte appended is a std::string one byte longer than kRole,
  // so it is refused only if the length is honoured and the text is not cut at the zero.
  const Case cases[] = {
      {"argon2id", "", least, kRole, VerifierCheck::accepted},
      {"argon2id, salt column ignored", kOldSalt, least, kRole, VerifierCheck::accepted},
      {"argon2id, wrong password", "", least, "Test-role-password", VerifierCheck::refused},
      {"argon2id, password with a byte more", "", least, std::string(kRole) + '\0',
       VerifierCheck::refused},
      {"argon2id, hash changed", "", tampered, kRole, VerifierCheck::refused},
      {"argon2id, cut short", "", least.substr(0, 40), kRole, VerifierCheck::refused},
      {"old form", kOldSalt, old, kRole, VerifierCheck::accepted_old_form},
      {"old form, wrong password", kOldSalt, old, "test-role-passwor", VerifierCheck::refused},
      {"old form, empty password", kOldSalt, old, "", VerifierCheck::refused},
      {"old form, other salt", "5d3e0a8c41b27f96e0c4d18a2b7f3c66", old, kRole,
       VerifierCheck::refused},
      {"old form, no salt", "", old, kRole, VerifierCheck::refused},
      {"old form, salt after the password", "", old, std::string(kRole) + kOldSalt,
       VerifierCheck::refused},
      {"old form, one digit short", kOldSalt, old.substr(0, 63), kRole, VerifierCheck::refused},
      {"old form, a digit more", kOldSalt, old + "0", kRole, VerifierCheck::refused},
      {"old form, not hex", kOldSalt, "g" + old.substr(1), kRole, VerifierCheck::refused},
      {"nothing stored", kOldSalt, "", kRole, VerifierCheck::refused},
      {"the salted password in clear", kOldSalt, std::string(kOldSalt) + kRole, kRole,
       VerifierCheck::refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_role_verifier(c.salt, c.verifier, c.password), c.expected);
  }
}

// The stored role row of the test's database.
std::pair<std::string, std::string> role_row(const std::string& path) {
  // Reads through a connection of its own, so it sees what has been committed to the file and not
  // the state of a session under test. Without a matching row both texts come back empty.
  SqliteDatabase d(path, /*create=*/false);
  auto q = d.query("SELECT SALT, VERIFIER FROM main.ROLES WHERE ROLE_NAME = 'QUIBA_USER'");
  if (!q->next()) return {};
  return {value_text(q->get(0)), value_text(q->get(1))};
}

// Connects with the given role password; the error's message, or "" when the connect worked.
std::string connect_error(const std::string& block, const std::string& password) {
  // A new Session for each call makes every login go through the role check from the start. The
  // empty string stands for success, so callers compare with "" or search the message; an
  // exception other than DbError escapes and fails the test.
  Session s{Settings{password, kPdv}};
  try {
    s.connect(parse_connection_block(block));
  } catch (const DbError& e) {
    EXPECT_FALSE(s.connected());
    return e.what();
  }
  EXPECT_EQ(s.sqlite().enabled_role, "QUIBA_USER");
  return "";
}

constexpr const char* kRefused = "ORA-01979: missing or invalid password for role 'QUIBA_USER'";

TEST_F(SessionTest, a_new_database_stores_an_argon2id_verifier) {
  const auto [salt, verifier] = role_row(db_path);
  EXPECT_EQ(salt, "");
  EXPECT_EQ(verifier.rfind("$argon2id$", 0), 0u) << verifier;
  const std::string b = block("DEFAULT COMPANY=1");
  EXPECT_EQ(connect_error(b, kRole), "");
  // The last password is the right one with a blank after it: the role password is compared as
  // given, not trimmed.
  for (const char* wrong : {"wrong-password", "", "test-role-password "})
    EXPECT_NE(connect_error(b, wrong).find(kRefused), std::string::npos) << wrong;
  EXPECT_EQ(role_row(db_path).second, verifier);  // logins leave it as it is
}

TEST_F(SessionTest, an_old_verifier_is_rewritten_as_argon2id_at_its_first_successful_check) {
  {
    // The inner scope closes this connection before the logins begin, so it cannot hold a lock
    // that would get in the way of the rewrite.
    SqliteDatabase d(db_path, /*create=*/false);
    execute(d, "UPDATE main.ROLES SET SALT = :s, VERIFIER = :v",
            {{"s", Value(std::string(kOldSalt))}, {"v", Value(std::string(kOldVerifier))}});
  }
  const std::string b = block("DEFAULT COMPANY=1");
  // a refused login changes nothing
  EXPECT_NE(connect_error(b, "wrong-password").find(kRefused), std::string::npos);
  // Both columns are compared, because a rewrite would empty the salt as well as replace the
  // verifier.
  EXPECT_EQ(role_row(db_path), std::make_pair(std::string(kOldSalt), std::string(kOldVerifier)));

  EXPECT_EQ(connect_error(b, kRole), "");
  const auto [salt, verifier] = role_row(db_path);
  EXPECT_EQ(salt, "");
  EXPECT_EQ(verifier.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << verifier;

  // from then on the new verifier decides, and is not rewritten again
  EXPECT_EQ(connect_error(b, kRole), "");
  EXPECT_NE(connect_error(b, "wrong-password").find(kRefused), std::string::npos);
  EXPECT_EQ(role_row(db_path).second, verifier);
}

TEST_F(SessionTest, an_old_verifier_that_cannot_be_rewritten_still_lets_the_role_in) {
  {
    SqliteDatabase d(db_path, /*create=*/false);
    execute(d, "UPDATE main.ROLES SET SALT = :s, VERIFIER = :v",
            {{"s", Value(std::string(kOldSalt))}, {"v", Value(std::string(kOldVerifier))}});
  }
  const std::string b = block("DEFAULT COMPANY=1");
  {
    // another program holds the write lock past the busy wait
    SqliteDatabase writer(db_path, /*create=*/false);
    // The open write transaction blocks other writers but not readers. The login can therefore
    // read the old verifier and accept the password, while its attempt to store the new form
    // fails; that failure must not turn into a failed connect.
    writer.begin();
    EXPECT_EQ(connect_error(b, kRole), "");
    EXPECT_EQ(role_row(db_path).second, kOldVerifier);
    // The lock has to be released before the next login, which is the one expected to complete the
    // rewrite.
    writer.rollback();
  }
  EXPECT_EQ(connect_error(b, kRole), "");
  EXPECT_EQ(role_row(db_path).second.rfind("$argon2id$", 0), 0u);
}

TEST_F(SessionTest, a_missing_database_fails_the_connect) {
  EXPECT_THROW(session.connect(ConnectionBlock{tmp.file("absent.db"), "", "", "1"}), DbError);
  EXPECT_FALSE(session.connected());
  // SQLite creates a missing file when it is opened with its default flags. A mistyped server name
  // must give an error, not an empty database left on disk.
  EXPECT_FALSE(std::filesystem::exists(tmp.file("absent.db")));
}

TEST_F(SessionTest, offline_mode_skips_the_set_up) {
  // The flag is read during connect, so it has to be set first. The block asks for company 5, yet
  // the company stays 0 because the step that would set it is skipped with the rest.
  session.pdv_offline = true;
  connect("DEFAULT COMPANY=5");
  EXPECT_EQ(session.sqlite().enabled_role, "");
  EXPECT_FALSE(session.sqlite().nls_applied);
  EXPECT_EQ(session.sqlite().company, 0);
}

TEST_F(SessionTest, second_connection_copies_the_main_parameters) {
  connect("DEFAULT COMPANY=3");
  Database& second = session.open_second_connection();
  // A copy, so changing EnableBCD here leaves the session's own parameters alone. That entry is
  // the single difference allowed between the two sets.
  ConnectionParams expected = session.main_params();
  expected["EnableBCD"] = "False";
  EXPECT_EQ(session.second_params(), expected);
  // the second connection runs the session set-up of its own
  EXPECT_EQ(static_cast<SqliteDatabase&>(second).company, 3);
  EXPECT_EQ(static_cast<SqliteDatabase&>(second).enabled_role, "QUIBA_USER");
}

TEST_F(SessionTest, second_connection_in_offline_mode_uses_the_pdv_account) {
  session.pdv_offline = true;
  connect("DEFAULT COMPANY=3");
  Database& second = session.open_second_connection();
  // The user and password of the block give way to the PDV account, while the database path and
  // the company are carried over. The company travels as the parameter "3" but is not applied: the
  // second connection skips the set-up too, so its company reads 0 below.
  const ConnectionParams expected = {
      {"DriverName", "Oracle (Core Lab)"},
      {"ConnectionName", "Oracle (Core Lab)"},
      {"LibraryName", "dbexpoda.dll"},
      {"GetDriverFunc", "getSQLDriverORA"},
      {"DATABASE", db_path},
      {"USER_NAME", "QUIBA$PDV"},
      {"PASSWORD", kPdv},
      {"DEFAULT COMPANY", "3"},
      {"EnableBCD", "False"},
  };
  EXPECT_EQ(session.second_params(), expected);
  EXPECT_EQ(static_cast<SqliteDatabase&>(second).enabled_role, "");
  EXPECT_EQ(static_cast<SqliteDatabase&>(second).company, 0);
}

class SaveLogTest : public ::testing::Test {
 protected:
  // Neither "exe" nor "LogPDV" is made by the fixture, so a log file found here shows that SaveLog
  // creates the missing folders on the way.
  std::string folder() const { return (tmp.path() / "exe" / "LogPDV").string() + "/"; }
  std::string today() const { return DateTime::now().format("yymmdd"); }

  TempDir tmp;
  Session session{Settings{}};
};

TEST_F(SaveLogTest, writes_lines_by_message_kind) {
  session.log_folder = folder();
  session.SaveLog("INICIO PROCESSO", "Caixa_");
  session.SaveLog("Venda 10", "Caixa_");
  session.SaveLog("FIM PROCESSO", "Caixa_");
  session.SaveLog("Emissão de nota", "Caixa_");

  const std::string file = folder() + "Caixa_" + today() + ".txt";
  ASSERT_TRUE(std::filesystem::exists(file));
  const std::string text = testing::read_bytes(file);
  // Messages opening with INICIO or FIM are written without a time stamp, and FIM adds an empty
  // line to close the run; other messages get date and time in front. The text arrives as UTF-8
  // and is stored in a single-byte code page, so "ã" is the one byte E3. regex_match must cover
  // the whole file, so a stray line fails it.
  const std::regex expected(
      "INICIO PROCESSO\r\n"
      "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - Venda 10\r\n"
      "FIM PROCESSO\r\n\r\n"
      "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d - Emiss\xE3o de nota\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  // the date of the line is today's
  EXPECT_NE(text.find(DateTime::now().format("dd/mm/yyyy") + " "), std::string::npos);
}

TEST_F(SaveLogTest, names_the_file_by_prefix_or_notificacoes) {
  // folder() ends in "/", which is cut off here; the files are still looked for inside the folder,
  // so SaveLog has to add the separator itself.
  session.log_folder = folder().substr(0, folder().size() - 1);  // without the separator
  session.SaveLog("sem prefixo", "");
  session.SaveLog("com prefixo", "PDV01_");
  EXPECT_TRUE(std::filesystem::exists(folder() + "Notificacoes_" + today() + ".txt"));
  EXPECT_TRUE(std::filesystem::exists(folder() + "PDV01_" + today() + ".txt"));
  // appends, never truncates
  session.SaveLog("INICIO de novo", "");
  const std::string text = testing::read_bytes(folder() + "Notificacoes_" + today() + ".txt");
  EXPECT_NE(text.find(" - sem prefixo\r\nINICIO de novo\r\n"), std::string::npos) << text;
}

TEST_F(SaveLogTest, an_uncreatable_folder_writes_nothing_and_reports_nothing) {
  // A regular file sits where a parent folder would be needed, so creating the folder fails
  // whatever rights the test runs with.
  testing::write_bytes(tmp.file("blocker"), "x");
  session.log_folder = tmp.file("blocker") + "/LogPDV/";
  EXPECT_NO_THROW(session.SaveLog("Venda 10", ""));
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp.file("blocker")));
}

TEST(save_log, default_folder_is_log_pdv_beside_the_program) {
  const std::string folder = Session::default_log_folder();
  // The expected place comes from the running test program, not the working directory, so the
  // result does not depend on where the tests are started.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(folder, (exe.parent_path() / "LogPDV").string() + "/");
  EXPECT_EQ(Session(Settings{}).log_folder, folder);
}

TEST_F(SessionTest, lookup_field_answers_text_or_nothing) {
  connect();
  struct Case {
    std::string column;
    std::int64_t key;
    std::string extra;
    std::optional<std::string> expected;
  };
  // The optional keeps two answers apart: no matching row gives nullopt, while a row whose column
  // is null gives an empty text. The extra condition narrows the key match: title 1001 belongs to
  // company 1, so "CODIGO_EMPRESA = 2 OR 1 = 0" is false on both sides and finds nothing.
  const Case cases[] = {
      {"NUMERO_TITULO", 1001, "", "000123-1"},
      {"numero_titulo_banco", 1002, "", "00000000029"},
      {"NUMERO_TITULO_BANCO", 1003, "", ""},  // the row exists, its column is null
      {"VALOR", 1001, "", "1500"},
      {"NUMERO_TITULO", 9999, "", std::nullopt},
      {"NUMERO_TITULO", 1001, "CODIGO_EMPRESA = 1", "000123-1"},
      {"NUMERO_TITULO", 1001, "CODIGO_EMPRESA = 2 OR 1 = 0", std::nullopt},
      {"DATA_VENCIMENTO", 1001, "", "10/01/2027"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column + " " + std::to_string(c.key) + " " + c.extra);
    EXPECT_EQ(session.LookupField("QUIBA_FIN.TITULO_RECEBER", c.column, "SEQUENCIAL_TITULO_RECEBER",
                                  Value(c.key), c.extra),
              c.expected);
  }
  // a text key
  EXPECT_EQ(session.LookupField("QUIBA_FIN.TITULO_RECEBER", "SEQUENCIAL_TITULO_RECEBER",
                                "NUMERO_TITULO", Value(std::string("000125-1"))),
            "1003");
  // unknown table or column: the database error propagates
  EXPECT_THROW(session.LookupField("QUIBA_FIN.NO_TABLE", "X", "Y", Value(std::int64_t{1})), DbError);
  EXPECT_THROW(session.LookupField("QUIBA_FIN.TITULO_RECEBER", "NO_COLUMN",
                                   "SEQUENCIAL_TITULO_RECEBER", Value(std::int64_t{1})),
               DbError);
}

TEST_F(SessionTest, next_sequence_value_counts_up_and_names_a_missing_sequence) {
  connect();
  // The three spellings, plain, padded with blanks and in lower case, must reach the same counter,
  // hence 1, 2, 3.
  EXPECT_EQ(session.NextSequenceValue("QUIBA_FIN.SQ_LOG_RETORNO_ERRO"), 1);
  EXPECT_EQ(session.NextSequenceValue(" QUIBA_FIN.SQ_LOG_RETORNO_ERRO "), 2);
  EXPECT_EQ(session.NextSequenceValue("quiba_fin.sq_log_retorno_erro"), 3);

  for (const char* name : {"QUIBA_FIN.SQ_X ", "QUIBA_FIN.SQ_X", "QUIBA_FIN.SQ_X;DROP"}) {
    SCOPED_TRACE(name);
    try {
      // Handlers are tried in order, so DbError stands before Error to be told apart from the
      // replacement. The message names the sequence trimmed: "QUIBA_FIN.SQ_X " is reported without
      // its blank.
      session.NextSequenceValue(name);
      FAIL() << "no error";
    } catch (const DbError&) {
      FAIL() << "the database error must be replaced";
    } catch (const Error& e) {
      const std::string trimmed = std::string(trim(name));
      EXPECT_EQ(std::string(e.what()), "Sequence " + trimmed + " não existe!");
    }
  }
  // the counter did not move on the failures
  EXPECT_EQ(session.NextSequenceValue("QUIBA_FIN.SQ_LOG_RETORNO_ERRO"), 4);
}

TEST(session, functions_need_an_open_connection) {
  Session session{test_settings()};
  EXPECT_THROW(session.ServerDateTime(), DbError);
  EXPECT_THROW(session.LookupField("QUIBA.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", Value()), DbError);
  try {
    // Without a connection this call still answers with the missing-sequence message, unlike the
    // two above, because it replaces whatever database error it meets.
    session.NextSequenceValue("QUIBA_FIN.SQ_LOG_RETORNO_ERRO");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Sequence QUIBA_FIN.SQ_LOG_RETORNO_ERRO não existe!");
  }
}

TEST_F(SessionTest, server_date_time_is_the_database_clock) {
  connect();
  // This is today's midnight in seconds, a loose lower bound that catches a zero or long past
  // date. The tight check is the two-second difference below.
  const auto before = DateTime::now().day_number() * 86400;
  const DateTime server = session.ServerDateTime();
  // Puts date and time on one scale of seconds, so the difference holds across midnight; 01:00:05
  // adds 3605 to its day's start.
  const auto seconds = [](const DateTime& d) {
    return d.day_number() * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
  };
  const auto now = DateTime::now();
  EXPECT_GE(seconds(server), before);
  EXPECT_LE(std::abs(seconds(now) - seconds(server)), 2);
}

TEST(dialect, translates_erp_sql_for_the_embedded_database) {
  // Registered names are flat, with "__" in place of each dot. QUIBA.SO_NUMERO is looked up as
  // QUIBA__SO_NUMERO and rewritten, whereas QUIBA.OTHER has no entry and stays, which is also how
  // a table followed by a column list escapes being taken for a call.
  const std::set<std::string> functions = {"QUIBA__SO_NUMERO", "QUIBA_FIN__PKG_REMESSA__FORMATA"};
  struct Case {
    std::string_view erp, sqlite;
  };
  const Case cases[] = {
      {"SELECT QUIBA_FIN.SQ_LOG_RETORNO_ERRO.NEXTVAL SEQUENCIAL FROM DUAL",
       "SELECT COBRANCA_NEXTVAL('QUIBA_FIN.SQ_LOG_RETORNO_ERRO') SEQUENCIAL FROM DUAL"},
      {"select quiba_fin.sq_x.nextval from dual", "select COBRANCA_NEXTVAL('QUIBA_FIN.SQ_X') from dual"},
      {"SELECT SYSDATE \"Data\" FROM DUAL", "SELECT COBRANCA_SYSDATE() \"Data\" FROM DUAL"},
      {"SELECT sysdate-1 FROM DUAL", "SELECT COBRANCA_SYSDATE()-1 FROM DUAL"},
      {"SELECT quiba.so_numero(:cnpj) FROM DUAL", "SELECT QUIBA__SO_NUMERO(:cnpj) FROM DUAL"},
      {"SELECT QUIBA_FIN.PKG_REMESSA.FORMATA (1, 2) FROM DUAL",
       "SELECT QUIBA_FIN__PKG_REMESSA__FORMATA (1, 2) FROM DUAL"},
      // strings, quoted names and parameters are left alone
      {"SELECT 'SYSDATE QUIBA.SO_NUMERO(1) X.NEXTVAL' FROM DUAL",
       "SELECT 'SYSDATE QUIBA.SO_NUMERO(1) X.NEXTVAL' FROM DUAL"},
      {"SELECT 'it''s SYSDATE', \"SYSDATE\" FROM T WHERE A = :SYSDATE",
       "SELECT 'it''s SYSDATE', \"SYSDATE\" FROM T WHERE A = :SYSDATE"},
      // qualified names that are not registered functions stay as written
      {"SELECT QUIBA.OTHER(1), T.SYSDATE, SYSDATE_X FROM QUIBA_FIN.TITULO_RECEBER T",
       "SELECT QUIBA.OTHER(1), T.SYSDATE, SYSDATE_X FROM QUIBA_FIN.TITULO_RECEBER T"},
      // a table with a column list is no function call
      {"INSERT INTO QUIBA_FIN.LOG_RETORNO_ERRO (ID_LOG_RETORNO_ERRO, MENSAGEM) VALUES (:a, :b)",
       "INSERT INTO QUIBA_FIN.LOG_RETORNO_ERRO (ID_LOG_RETORNO_ERRO, MENSAGEM) VALUES (:a, :b)"},
      {"INSERT INTO QUIBA_FIN.LOG_RETORNO_ERRO(ID_LOG_RETORNO_ERRO) VALUES (QUIBA_FIN.SQ_X.NEXTVAL)",
       "INSERT INTO QUIBA_FIN.LOG_RETORNO_ERRO(ID_LOG_RETORNO_ERRO) VALUES "
       "(COBRANCA_NEXTVAL('QUIBA_FIN.SQ_X'))"},
      // the USER pseudo-column; other names holding the word, and quoted names, stay
      {"SELECT user FROM dual", "SELECT COBRANCA_USER() FROM dual"},
      {"SELECT NOME_USER, T.USER, \"USER\", 'USER' FROM T WHERE X = USER",
       "SELECT NOME_USER, T.USER, \"USER\", 'USER' FROM T WHERE X = COBRANCA_USER()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.erp));
    EXPECT_EQ(SqliteDatabase::translate(c.erp, functions), c.sqlite);
  }
}

TEST_F(SessionTest, dialect_runs_on_the_database) {
  connect();
  Database& db = session.db();
  EXPECT_EQ(value_text(scalar(db, "SELECT QUIBA.SO_NUMERO('12.345.678/0001-95') FROM DUAL")),
            "12345678000195");
  // The 1 is the default company of connect(), read back through SQL, so the function shares its
  // state with the session set-up.
  EXPECT_EQ(value_text(scalar(db, "SELECT QUIBA.PKG_QUIBA.EMPRESA_ATUAL() FROM DUAL")), "1");
  // Parameters are bound without regard to case: "LINHA" fills :linha. The id is the sequence's
  // first value in this fresh database, which the query below reads back as 1.
  execute(db,
          "INSERT INTO QUIBA_FIN.LOG_RETORNO_ERRO (ID_LOG_RETORNO_ERRO, LINHA, MENSAGEM) "
          "VALUES (QUIBA_FIN.SQ_LOG_RETORNO_ERRO.NEXTVAL, :linha, :mensagem)",
          {{"LINHA", Value(std::int64_t{7})}, {"mensagem", Value(std::string("Título não encontrado"))}});
  auto q = db.query("SELECT ID_LOG_RETORNO_ERRO, LINHA, MENSAGEM FROM QUIBA_FIN.LOG_RETORNO_ERRO");
  ASSERT_TRUE(q->next());
  EXPECT_EQ(value_text(q->get("id_log_retorno_erro")), "1");
  EXPECT_EQ(value_text(q->get("LINHA")), "7");
  EXPECT_EQ(value_text(q->get("Mensagem")), "Título não encontrado");
  EXPECT_FALSE(q->next());
  EXPECT_THROW(q->get("NO_SUCH_COLUMN"), DataError);
  // a block written over several lines calls the routine too
  execute(db, "BEGIN\n  QUIBA.PKG_QUIBA.SET_EMPRESA(:empresa);\nEND;", {{"empresa", Value(std::int64_t{9})}});
  EXPECT_EQ(session.sqlite().company, 9);
  execute(db, "begin\tQUIBA.PKG_QUIBA.SET_EMPRESA(3); end");
  EXPECT_EQ(session.sqlite().company, 3);
  // an unknown stored procedure and an unknown parameter are errors
  EXPECT_THROW(db.query("BEGIN QUIBA.NO_SUCH_PROC(:x); END;"), DbError);
  EXPECT_THROW(db.query("SELECT :a FROM DUAL")->bind("b", Value()), DbError);
}

TEST_F(SessionTest, cached_statements_are_prepared_once_and_reused) {
  connect();
  Database& db = session.db();
  const std::string sql =
      "SELECT NUMERO_TITULO FROM QUIBA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :id";
  // The database keeps the statement and hands out a reference, so first, again and third are one
  // object, and binding through one name changes the others.
  Query& first = db.cached(sql);
  first.bind("id", Value(std::int64_t{1001}));
  ASSERT_TRUE(first.next());
  EXPECT_EQ(value_text(first.get(0)), "000123-1");
  // handed out again before the first use ran to its end: reset, runs with the new value
  Query& again = db.cached(sql);
  EXPECT_EQ(&again, &first);
  again.bind("ID", Value(std::int64_t{1002}));
  ASSERT_TRUE(again.next());
  EXPECT_EQ(value_text(again.get(0)), "000124-1");
  EXPECT_FALSE(again.next());
  // a third use without binding keeps the last value
  Query& third = db.cached(sql);
  // The second use had run to its end, so getting a row here shows that cached() rewinds the
  // statement while leaving the bound 1002 in place.
  ASSERT_TRUE(third.next());
  EXPECT_EQ(value_text(third.get(0)), "000124-1");
  // another text is another statement
  Query& other = db.cached(sql + " AND CODIGO_EMPRESA = 1");
  EXPECT_NE(&other, &first);
}

}  // namespace
}  // namespace cobranca
