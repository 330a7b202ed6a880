// The ERP database as the library uses it: parameterised queries and stored-routine calls,
// written in the ERP's SQL dialect. The embedded implementation runs them on SQLite.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/value.h"

namespace cobranca {

class Query {
 public:
  virtual ~Query() = default;
  // Binds a named parameter (":name" in the text); names match without regard to case.
  virtual void bind(std::string_view name, const Value& value) = 0;
  // Runs the statement on the first call and moves to the next row; false at the end.
  virtual bool next() = 0;
  // Runs a statement that returns no rows (or ignores them).
  void execute() {
    while (next()) {
    }
  }
  // Rewinds so that the next call to next() runs the statement again with the bound values.
  virtual void reset() = 0;
  virtual int column_count() const = 0;
  virtual std::string column_name(int i) const = 0;
  // Column index by name without regard to case; -1 when absent.
  virtual int find_column(std::string_view name) const = 0;
  virtual Value get(int column) const = 0;
  Value get(std::string_view column) const;
  // Value of an output parameter after a routine call.
  virtual Value out(std::string_view name) const = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  // A short-lived statement, freed by its owner.
  virtual std::unique_ptr<Query> query(std::string_view sql) = 0;
  // A statement prepared once per text and reused; reset before it is handed out again.
  virtual Query& cached(std::string_view sql) = 0;
  virtual void begin() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // Statements without parameters, separated by ';' (schema scripts, test data).
  virtual void exec_script(std::string_view sql) = 0;
  // The transaction a return import reads in: by default a transaction like begin().
  virtual void begin_read() { begin(); }
  virtual void commit_read() { commit(); }
  virtual void rollback_read() { rollback(); }
};

// Runs a statement once with its parameters.
void execute(Database& db, std::string_view sql,
             std::initializer_list<std::pair<std::string_view, Value>> params = {});
// First column of the first row, or null.
Value scalar(Database& db, std::string_view sql,
             std::initializer_list<std::pair<std::string_view, Value>> params = {});

}  // namespace cobranca
