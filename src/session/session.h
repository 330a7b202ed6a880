// The library's database session: the main connection that every query uses, a second
// connection prepared for work outside the main session, the session set-up run after each
// connect, and the small database functions the routines share.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/datetime.h"
#include "common/decimal.h"
#include "session/database.h"
#include "session/settings.h"

namespace cobranca {

class SqliteDatabase;

// The four names of the host's connection block.
struct ConnectionBlock {
  std::string server_name;
  std::string user_name;
  std::string password;
  std::string default_company;
};

// Lines "NAME=VALUE" separated by CR LF or LF; names match without regard to case; the value is
// everything after the first "="; a missing name gives an empty value.
ConnectionBlock parse_connection_block(std::string_view block);

// Company code of a "DEFAULT COMPANY" text: 0 when empty or not a number.
double company_code(std::string_view text);

// Parameters of a connection, by name.
using ConnectionParams = std::map<std::string, std::string, std::less<>>;

class Session {
 public:
  explicit Session(Settings settings = Settings::load());
  ~Session();

  // Configures and opens the main connection, then runs the session set-up on it.
  void connect(const ConnectionBlock& block);
  bool connected() const { return main_ != nullptr; }
  // The main connection; DbError when it is not open.
  Database& db();
  // The main connection when it is an embedded database; DbError otherwise.
  SqliteDatabase& sqlite();

  const ConnectionParams& main_params() const { return main_params_; }

  // Offline point-of-sale mode: the second connection uses the point-of-sale account and no
  // connection runs the session set-up.
  bool pdv_offline = false;

  // Prepares and opens the second connection (the library itself never does).
  Database& open_second_connection();
  const ConnectionParams& second_params() const { return second_params_; }

  // "BEGIN QUIBA.PKG_QUIBA.SET_EMPRESA(:empresa); END;" on the main connection.
  void SetEmpresa(double company);

  std::optional<std::string> LookupField(std::string_view table, std::string_view column,
                                         std::string_view key_column, const Value& key,
                                         std::string_view extra = {});
  std::int64_t NextSequenceValue(std::string_view name);
  DateTime ServerDateTime();

  // Appends a line to the dated log file in the log folder.
  void SaveLog(std::string_view message, std::string_view prefix);
  // Folder of the log files, with a trailing separator: "LogPDV/" beside the host program
  // unless set otherwise.
  static std::string default_log_folder();

 private:
  Settings settings_;

 public:
  std::string log_folder;

 private:
  void set_up(Database& db, const ConnectionParams& params);

  ConnectionParams main_params_;
  ConnectionParams second_params_;
  // A connection on the database the server name designates: a PostgreSQL server or an
  // embedded database file.
  std::unique_ptr<Database> open(const ConnectionParams& params);

  std::unique_ptr<Database> main_;
  std::unique_ptr<Database> second_;
};

}  // namespace cobranca
