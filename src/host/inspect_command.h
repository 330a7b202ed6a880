// The file tools of the command line: "validate" and "dump" read a remittance file back through
// the field tables of its layout; "explain" tells what an occurrence and its motives mean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remessa/layout/inspect.h"
#include "session/session.h"

namespace CLI {
class App;
}

namespace cobranca::host {

// The records a remittance layout writes: those its routine builds on a dry run (one empty row,
// each layout choice), and the rest of their families, so that every variant is known (every
// registered record when the dry run builds none).
struct LayoutRecords {
  std::vector<const layout::Record*> written, family;
};
LayoutRecords remittance_records(std::string_view suffix);
// The record set that validate and dump read a remittance of the layout with.
layout::RecordSet remittance_record_set(std::string_view suffix);

// The answers of validate, dump and explain, as the commands print them (JSON with --json);
// `file` is the name the answer shows. InputError for an unknown layout.
struct Validation {
  bool valid = false;
  std::string json, text;
};
Validation validate_remittance(std::string_view layout, const std::string& bytes, const std::string& file);
std::string dump_json(std::string_view layout, const std::string& bytes, const std::string& file, bool as_return);
// Without a session the occurrence's meaning is left out (and a note says where it is).
std::string explain_json(std::string_view layout, const std::string& occurrence, const std::string& motives,
                         Session* session, std::optional<std::int64_t> bank);

class InspectCommands {
 public:
  explicit InspectCommands(CLI::App& app);
  bool chosen() const;
  // Answers the exit status (validate: 1 when the file has a problem).
  int run(const std::string& db, const std::string& company);

 private:
  int validate();
  int dump();
  int explain(const std::string& db, const std::string& company);

  CLI::App* validate_;
  CLI::App* dump_;
  CLI::App* explain_;
  std::string layout_, file_, occurrence_, motives_;
  std::optional<std::int64_t> bank_;
  bool json_ = false;
  bool retorno_ = false;
};

}  // namespace cobranca::host
