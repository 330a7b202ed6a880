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

// The host's qryLocalizaTitulo: the title joined to the settlement parameters of its account,
// or, when the title does not exist, only the account's number, digit and agency.
extern const char* const kLocalizaTituloSql;

struct CancelledLine {
  std::size_t line;
  std::string error;
};

struct ReturnScreen : ReturnRequest {
  ReturnScreen(Database& db, Ui& ui);

  RowTable cdsRetorno;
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
// "YYYY-MM-DD", amounts as exact decimal numbers, nulls as null.
void write_return_json(std::FILE* out, const ReturnScreen& screen);
// The posted rows with a header row of column names; dates "YYYY-MM-DD", nulls empty.
void write_return_csv(std::FILE* out, const ReturnScreen& screen);

// Stores the posted rows in QUIBA_FIN.ARQUIVO_RETORNO under a new QUIBA_FIN.RETORNO row, in one
// transaction; answers the new return's key.
std::int64_t save_return_rows(Database& db, const ReturnScreen& screen);

}  // namespace cobranca::host
