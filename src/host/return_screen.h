// The return screen of the substitute host: the datasets an importer works on, the host's title
// query qryLocalizaTitulo on the ERP database, and the output of the posted rows.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/memory_dataset.h"
#include "library/request.h"
#include "session/database.h"

namespace cobranca {
class SqliteDatabase;
}

namespace cobranca::host {

// A host query over the ERP database: opening it runs the SQL with the parameters set (text
// values that read as whole numbers are bound as numbers) and keeps the rows in memory.
class SqlDataset : public Dataset {
 public:
  SqlDataset(std::string name, Database& db, std::string sql);

  std::string_view name() const override { return name_; }
  void first() override { cursor_ = 0; }
  void next() override {
    if (cursor_ < rows_.size()) ++cursor_;
  }
  bool eof() const override { return cursor_ >= rows_.size(); }
  bool is_empty() const override { return rows_.empty(); }
  std::size_t row_count() const override { return rows_.size(); }

  Field find_field(std::string_view column) const override { return Field{columns_.find(column)}; }
  bool is_null(Field f) const override;
  std::string_view text(Field f) const override;
  Value value(Field f) const override;

  std::optional<std::string> param(std::string_view name) const override;
  void set_param(std::string_view name, std::string value) override;
  void open() override;
  void close() override;

 private:
  const Value* cell(Field f) const;
  std::string name_;
  Database& db_;
  std::string sql_;
  ColumnIndex columns_;
  std::map<std::string, std::string, std::less<>> params_;
  std::vector<std::vector<Value>> rows_;
  std::size_t cursor_ = 0;
  mutable std::string text_cache_;
};

// The return dataset cdsRetorno: typed values while a row is edited; posted rows packed (a tag
// byte and the value per column) in blocks of 1 MiB, so that a file of a million lines fits.
class ReturnRows : public Dataset {
 public:
  ReturnRows(std::string name, std::vector<std::string> columns);

  std::string_view name() const override { return name_; }
  void first() override { cursor_ = 0; }
  void next() override {
    if (cursor_ < starts_.size()) ++cursor_;
  }
  bool eof() const override { return state_ == State::browse && cursor_ >= starts_.size(); }
  bool is_empty() const override { return starts_.empty(); }
  std::size_t row_count() const override { return starts_.size(); }

  Field find_field(std::string_view column) const override { return Field{columns_.find(column)}; }
  bool is_null(Field f) const override { return cobranca::is_null(value(f)); }
  std::string_view text(Field f) const override;
  Value value(Field f) const override;

  void append() override;
  void edit() override;
  void post() override;
  void cancel() override;
  void set_value(Field f, Value v) override;

  const std::vector<std::string>& columns() const { return columns_.names(); }
  // The values of posted row i.
  std::vector<Value> row(std::size_t i) const;
  std::size_t memory_bytes() const;

 private:
  enum class State { browse, insert, edit };
  const std::vector<Value>& current() const;
  void pack(const std::vector<Value>& row);

  std::string name_;
  ColumnIndex columns_;
  std::vector<std::string> blocks_;
  std::vector<std::uint64_t> starts_;  // block index << 32 | offset in the block
  std::vector<Value> buffer_;
  State state_ = State::browse;
  std::size_t cursor_ = 0;
  mutable std::size_t decoded_index_ = static_cast<std::size_t>(-1);
  mutable std::vector<Value> decoded_;
  mutable std::string text_cache_;
};

// The host's qryLocalizaTitulo: the title joined to the settlement parameters of its account,
// or, when the title does not exist, only the account's number, digit and agency.
extern const char* const kLocalizaTituloSql;

struct CancelledLine {
  std::size_t line;
  std::string error;
};

struct ReturnScreen : ReturnRequest {
  ReturnScreen(Database& db, Ui& ui);

  ReturnRows cdsRetorno;
  SqlDataset qryLocalizaTitulo;
  RowTable cdsLog;
  RowTable cdsLogRetornoErro;
  RowTable header;  // current row of the return list

  int layout = 1;
  std::string input_file;
  std::int64_t bank = 0;
  std::int64_t account = 0;
  Ui* user_interface;
  std::vector<CancelledLine> cancelled;
  std::function<void(const CancelledLine&)> on_cancelled;

  // Sets the return header's bank and account (0 = none) and the current log id.
  void set_header(std::int64_t bank_code, std::int64_t account_key);
  void set_log_id(std::optional<std::int64_t> id);

  Dataset& dataset(std::string_view name) override;
  int layout_index() const override { return layout; }
  std::string input_file_name() const override { return input_file; }
  std::int64_t bank_code() const override { return bank; }
  std::int64_t selected_account() const override { return account; }
  Dataset& return_header() override { return header; }
  Ui& ui() override { return *user_interface; }
  void row_cancelled(std::size_t line_number, std::string_view error) override;
};

// {"rows": [...], "cancelled": [{"line": n, "error": "..."}], "error_log": [...]}: dates as
// "YYYY-MM-DD", numbers and amounts as exact JSON numbers whatever their length, nulls as null.
void write_return_json(std::FILE* out, const ReturnScreen& screen);
// The posted rows with a header row of column names; dates "YYYY-MM-DD", nulls empty.
void write_return_csv(std::FILE* out, const ReturnScreen& screen);

// Runs an import inside the connection's read transaction. The embedded database reads in one
// transaction: every line sees the same database, and the lookups do not take and drop the file
// locks statement by statement. A server database reads statement by statement.
void run_in_read_transaction(Database& db, const std::function<void()>& import);

// Stores the posted rows in QUIBA_FIN.ARQUIVO_RETORNO under a new QUIBA_FIN.RETORNO row, in one
// transaction; answers the new return's key.
std::int64_t save_return_rows(Database& db, const ReturnScreen& screen);

}  // namespace cobranca::host
