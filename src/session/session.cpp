/*
 * Opens the session's connections, prepares them and runs the small queries that share the main
 * one. A connection is opened from a map of named parameters, then given its role, language
 * settings and company, and is kept only once all of that has succeeded. In offline point-of-sale
 * mode that preparation is skipped and the second connection logs in with its own account. The
 * query helpers need connect to have succeeded first, while the log writer works without a
 * connection.
 */
#include "session/session.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "common/text.h"
#include "session/postgres_database.h"
#include "session/routines.h"
#include "session/sqlite_database.h"

namespace cobranca {

ConnectionBlock parse_connection_block(std::string_view block) {
  ConnectionBlock out;
  for (const std::string& line : split_lines(block)) {
    const auto eq = line.find('=');
    // A line without "=" is skipped. Only the first "=" splits, so "PASSWORD=a=b" gives the
    // password "a=b". When a name comes twice, the later line wins.
    if (eq == std::string::npos) continue;
    const std::string_view name = std::string_view(line).substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (iequals(name, "SERVER NAME")) out.server_name = value;
    else if (iequals(name, "USER NAME")) out.user_name = value;
    else if (iequals(name, "PASSWORD")) out.password = value;
    else if (iequals(name, "DEFAULT COMPANY")) out.default_company = value;
  }
  return out;
}

double company_code(std::string_view text) {
  const auto d = Decimal::parse(trim(text));
  return d ? d->to_double() : 0.0;
}

Session::Session(Settings settings) : settings_(std::move(settings)), log_folder(default_log_folder()) {}

Session::~Session() = default;

// The old connection is dropped first and the new one stored last, so a failure in between leaves
// the session closed rather than half prepared. The parameters stay set even then.
void Session::connect(const ConnectionBlock& block) {
  main_.reset();
  main_params_.clear();
  main_params_["DATABASE"] = block.server_name;
  main_params_["USER_NAME"] = block.user_name;
  main_params_["PASSWORD"] = block.password;
  main_params_["DEFAULT COMPANY"] = block.default_company;
  main_params_["ConnectionName"] = "OracleConnection";
  auto db = open(main_params_);
  if (auto* sqlite = dynamic_cast<SqliteDatabase*>(db.get()))
    sqlite->user_name = ascii_upper(block.user_name);
  if (!pdv_offline) set_up(*db, main_params_);
  main_ = std::move(db);
}

std::unique_ptr<Database> Session::open(const ConnectionParams& params) {
  const auto param = [&](const char* name) {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  };
  const std::string server = param("DATABASE");
  if (is_postgres_connection(server))
    return std::make_unique<PostgresDatabase>(server, param("USER_NAME"), param("PASSWORD"));
  auto db = std::make_unique<SqliteDatabase>(server, /*create=*/false);
  install_routines(*db);
  return db;
}

Database& Session::db() {
  if (!main_) throw NotConnected("Connection is not open (DBSyncXE was not called)");
  return *main_;
}

SqliteDatabase& Session::sqlite() {
  auto* db = dynamic_cast<SqliteDatabase*>(&this->db());
  if (!db) throw DbError(1, "the connection is not an embedded database");
  return *db;
}

// Runs on a connection not yet stored in the session, which is why it takes db as an argument
// instead of calling db(). An exception from the role step, such as a wrong password, ends it
// before the company is set.
void Session::set_up(Database& db, const ConnectionParams& params) {
  {
    auto q = db.query("SET ROLE QUIBA_USER IDENTIFIED BY :password");
    q->bind("password", Value(settings_.role_password));
    q->execute();
  }
  db.query("BEGIN QUIBA.SET_NLS_PARAMETERS; END;")->execute();
  const auto it = params.find("DEFAULT COMPANY");
  const double company = company_code(it == params.end() ? "" : it->second);
  auto q = db.query("BEGIN QUIBA.PKG_QUIBA.SET_EMPRESA(:empresa); END;");
  // The company travels as a Decimal made from six-decimal text: 3 becomes "3.000000". A missing
  // or unreadable company arrives here as 0.
  q->bind("empresa", Value(Decimal::parse(std::to_string(company)).value_or(Decimal())));
  q->execute();
}

// Outside offline mode this copies the parameters of the last connect, so connect comes first. The
// returned reference is valid until the next call, which destroys the connection before opening
// another.
Database& Session::open_second_connection() {
  second_.reset();
  if (pdv_offline) {
    second_params_.clear();
    // The driver entries are only recorded for second_params(): open reads DATABASE, USER_NAME and
    // PASSWORD, and set_up reads DEFAULT COMPANY.
    second_params_["DriverName"] = "Oracle (Core Lab)";
    second_params_["ConnectionName"] = "Oracle (Core Lab)";
    second_params_["LibraryName"] = "dbexpoda.dll";
    second_params_["GetDriverFunc"] = "getSQLDriverORA";
    second_params_["DATABASE"] = main_params_.count("DATABASE") ? main_params_.at("DATABASE") : "";
    second_params_["USER_NAME"] = "QUIBA$PDV";
    second_params_["PASSWORD"] = settings_.pdv_password;
    second_params_["DEFAULT COMPANY"] =
        main_params_.count("DEFAULT COMPANY") ? main_params_.at("DEFAULT COMPANY") : "";
  } else {
    second_params_ = main_params_;
  }
  second_params_["EnableBCD"] = "False";
  auto db = open(second_params_);
  if (!pdv_offline) set_up(*db, second_params_);
  second_ = std::move(db);
  return *second_;
}

void Session::SetEmpresa(double company) {
  auto q = db().query("BEGIN QUIBA.PKG_QUIBA.SET_EMPRESA(:empresa); END;");
  q->bind("empresa", Value(Decimal::parse(std::to_string(company)).value_or(Decimal())));
  q->execute();
}

// No row gives nullopt, while a row whose column is null gives an empty string, so callers can
// tell the two apart. Only the first row is read. Table, column names and extra become SQL text as
// they stand; only key is bound, so data values belong there.
std::optional<std::string> Session::LookupField(std::string_view table, std::string_view column,
                                                std::string_view key_column, const Value& key,
                                                std::string_view extra) {
  std::string sql = "SELECT " + std::string(column) + " FROM " + std::string(table) + " WHERE " +
                    std::string(key_column) + " = :1";
  // The parentheses keep an OR inside extra from loosening the key condition: "A = 1 OR B = 2"
  // still applies only to rows with that key.
  if (!extra.empty()) sql += "\nAND (" + std::string(extra) + ")";
  auto q = db().query(sql);
  q->bind("1", key);
  if (!q->next()) return std::nullopt;
  const Value v = q->get(0);
  if (is_null(v)) return std::string();
  return value_text(v);
}

std::int64_t Session::NextSequenceValue(std::string_view name) {
  const std::string trimmed(trim(name));
  try {
    auto q = db().query("SELECT " + trimmed + ".NEXTVAL SEQUENCIAL FROM DUAL");
    if (!q->next()) throw DbError(1, "no row");
    const Value v = q->get("SEQUENCIAL");
    if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
    throw DbError(1, "no value");
  } catch (const std::exception&) {
    // Each std::exception raised in the block ends in this one message, whatever its cause, so the
    // original error text is not passed on.
    throw Error("Sequence " + trimmed + " não existe!");
  }
}

DateTime Session::ServerDateTime() {
  auto q = db().query("SELECT SYSDATE \"Data\" FROM DUAL");
  if (!q->next()) throw DbError(1, "no row");
  const Value v = q->get("Data");
  // A date may arrive as ISO text, as the embedded database keeps it, or as a DateTime. Text that
  // does not parse falls through to the DataError.
  if (const auto* s = std::get_if<std::string>(&v))
    if (auto d = DateTime::parse_iso(*s)) return *d;
  if (const auto* d = std::get_if<DateTime>(&v)) return *d;
  throw DataError("invalid server date");
}

std::string Session::default_log_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // For a program at /opt/host/app the folder is /opt/host/LogPDV/. If the link cannot be read,
  // the current directory takes the program's place.
  std::filesystem::path dir = ec ? std::filesystem::current_path() : exe.parent_path();
  return (dir / "LogPDV").string() + "/";
}

void Session::SaveLog(std::string_view message, std::string_view prefix) {
  std::string folder = log_folder;
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  const DateTime now = DateTime::now();
  const std::string file =
      (prefix.empty() ? std::string("Notificacoes_") : std::string(prefix)) + now.format("yymmdd") +
      ".txt";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A folder that cannot be created drops the message silently, whereas a file that cannot be
  // opened in an existing folder throws.
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::ofstream out(folder + file, std::ios::app | std::ios::binary);
  if (!out) throw IoError("cannot open log file " + folder + file);
  std::string line;
  // The markers match anywhere in the message, in capitals only, and INICIO wins when both occur.
  // Marked lines carry no time stamp, and the blank line after FIM separates one run from the
  // next.
  if (message.find("INICIO") != std::string_view::npos) {
    line = std::string(message) + "\r\n";
  } else if (message.find("FIM") != std::string_view::npos) {
    line = std::string(message) + "\r\n\r\n";
  } else {
    line = now.format("dd/mm/yyyy hh:nn:ss") + " - " + std::string(message) + "\r\n";
  }
  out << utf8_to_cp1252(line);
  if (!out) throw IoError("cannot write log file " + folder + file);
}

}  // namespace cobranca
