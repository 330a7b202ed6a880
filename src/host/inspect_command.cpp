/*
 * Checks remittance files, dumps remittance and return files field by field, and explains return
 * occurrences, as three subcommands and as functions that give JSON text. The constructor binds
 * the options to members, and run passes control to the subcommand that was parsed. Reading a
 * remittance needs its layout's record tables, which remittance_records finds by running the
 * layout's own routine on invented data and observing which records it touches. Return files are
 * turned into the same line type, so both kinds share the printing code. Explaining works without
 * a database, but then gives no instruction, description or settling answer.
 */
#include "host/inspect_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "common/errors.h"
#include "common/text.h"
#include "host/commands.h"
#include "host/console_ui.h"
#include "host/request_file.h"
#include "library/layouts.h"
#include "library/library.h"
#include "remessa/layout/inspect.h"
#include "host/return_screen.h"
#include "host/retorno_command.h"
#include "retorno/explain.h"
#include "session/sqlite_database.h"
#include "session/postgres_database.h"
#include <unistd.h>

namespace cobranca::host {
namespace {

using nlohmann::ordered_json;

// A remittance screen that answers every dataset with one row: all nulls, or every declared
// column and the parameter CODIGO_BANCO holding `filler` (a text most checks of a layout accept).
struct DryRunScreen : RemittanceScreen {
  std::optional<std::string> filler;
  Dataset& dataset(std::string_view name) override {
    for (auto& [n, d] : datasets)
      if (iequals(n, name)) return *d;
    const std::vector<std::string> declared = declared_columns(name);
    // No declared columns means no cells to fill, so here the filler can only reach the routine
    // through the parameter. With declared columns and no filler, the row added without values
    // stands for all nulls.
    if (!filler || declared.empty()) {
      TextTable& t = ensure(name);
      if (declared.empty()) t.set_input_columns({});
      t.add_row({});
      if (filler) t.set_param("CODIGO_BANCO", *filler);
      return t;
    }
    auto t = std::make_unique<TextTable>(std::string(name), declared, true);
    t->set_input_columns(declared);
    t->add_row(std::vector<std::optional<std::string_view>>(declared.size(), std::string_view(*filler)));
    // Layouts that take the bank from the dataset's parameter (the correspondent's) read it too.
    t->set_param("CODIGO_BANCO", *filler);
    // The reference is taken before the move; it stays good because moving the unique_ptr does not
    // move the table it owns.
    TextTable& ref = *t;
    datasets.emplace(std::string(name), std::move(t));
    return ref;
  }
};

std::string read_bytes(const std::string& path) {
  // Binary mode keeps CR and LF as they are in the file, which the checks of line ends and widths
  // depend on. An empty file gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot open " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ordered_json problem_json(const layout::Problem& p) {
  ordered_json j;
  j["line"] = p.line;
  j["from"] = p.from;
  j["to"] = p.to;
  j["field"] = p.field;
  j["record"] = p.record;
  j["rule"] = p.rule;
  return j;
}

std::string problem_text(const layout::Problem& p) {
  std::string s = "line " + std::to_string(p.line);
  if (p.from > 0) s += ", " + std::to_string(p.from) + "-" + std::to_string(p.to);
  if (!p.field.empty()) s += " " + p.field;
  if (!p.record.empty()) s += " (" + p.record + ")";
  return s + ": " + p.rule;
}

struct Explanation {
  std::string occurrence;
  // Stays empty without a database, as do description and settles; explain_json then writes the
  // three as null.
  std::optional<std::int64_t> instruction;
  std::optional<std::string> description;
  std::optional<bool> settles;
  std::vector<std::pair<std::string, std::string>> motives;
  std::optional<std::string> motive_text;  // the importer's text of the whole field
  std::string note;
};

Explanation explain_occurrence(std::string_view suffix, const std::string& occurrence_text,
                               const std::string& motives, Session* session, std::optional<std::int64_t> bank) {
  Explanation e;
  e.occurrence = std::string(trim(occurrence_text));
  const auto number = Decimal::parse(e.occurrence);
  if (!number) throw InputError("occurrence " + e.occurrence + " is no number");
  // The code is used as a number, so "02" and "2" both become 2; a fraction is rounded half to
  // even, 2.5 to 2.
  const std::int64_t occurrence = number->round_half_even(0).units();
  const retorno::ReturnDescription* d = retorno::find_return_description(suffix);
  if (!motives.empty()) {
    // This lookup gets the field untrimmed, unlike the code table below. A layout may have either
    // or both; the note is set only when it has neither.
    if (d && d->motive_text) e.motive_text = d->motive_text(occurrence, motives);
    if (!d || (!d->motives && !d->motive_text)) {
      e.note = "the layout has no motive table";
    } else if (d->motives) {
      std::string_view rest = trim(motives);
      while (!rest.empty()) {
        // Codes are cut at a fixed width: with a width of 2, "0017" gives "00" and "17", and "123"
        // gives "12" and a last "3". Blank codes are skipped. The width must be above zero for the
        // loop to end.
        const std::size_t w = std::min(d->motive_width, rest.size());
        const std::string code(trim(rest.substr(0, w)));
        rest.remove_prefix(w);
        if (!code.empty()) e.motives.emplace_back(code, std::string(d->motives(occurrence, code)));
      }
    }
  }
  if (!session) {
    // The first note wins: a missing motive table is reported rather than the missing database.
    if (e.note.empty()) e.note = "the occurrence's meaning is in the ERP database: give it with --db ERP.db";
    return e;
  }
  Database& db = session->db();
  const std::int64_t bank_code = bank ? *bank : bank_of_return_layout(db, suffix);
  RecordingUi ui;
  ReturnScreen screen(db, ui);
  retorno::ReturnImport import(screen, *session);
  // The instruction and, below, the settling answer come from ReturnImport's own methods, so a
  // change to the importer's rules shows in the explanation without a second copy to keep in step.
  const std::int64_t instruction = import.ReturnOccurrenceCode(occurrence, bank_code);
  e.instruction = instruction;
  e.description = session->LookupField("QUIBA_FIN.INSTRUCAO_COBRANCA", "DESCRICAO", "CODIGO_INSTRUCAO_COBRANCA",
                                      Value(instruction));
  e.settles = import.OccurrenceSettlesTitle(occurrence, bank_code) > 0;
  if (!e.description && e.note.empty())
    e.note = "the database knows no instruction for occurrence " + e.occurrence + " of bank " + std::to_string(bank_code);
  return e;
}

}  // namespace

LayoutRecords remittance_records(std::string_view suffix) {
  const RemittanceLayout* l = find_remittance_layout(suffix);
  // An unknown suffix gives empty lists rather than an error; validate_remittance and
  // read_for_dump check the name before they get here.
  if (!l) return {};
  std::set<const layout::Record*> seen;
  // Holds references to this function's locals, so the previous observer must be back in place
  // before the function returns.
  layout::Record::Observer observer = [&](const layout::Record& r) { seen.insert(&r); };
  // The dry run's file goes to a folder of its own (mkdtemp): a name known in advance in the
  // shared temporary folder could be another user's link to a file of ours.
  std::string folder = (std::filesystem::temp_directory_path() / "cobranca-dry-run-XXXXXX").string();
  if (!::mkdtemp(folder.data())) throw IoError("cannot create a temporary folder: " + std::string(std::strerror(errno)));
  const auto out = std::filesystem::path(folder) / "dry-run.rem";
  layout::Record::Observer* previous = layout::Record::set_observer(&observer);
  // A session that is never connected: what reads the database stops the dry run there.
  Session dry_session;
  // Passes run per layout index, nulls first, then the fillers until some record was seen. If the
  // first pass already sees one, there are 4 runs, one with nulls per index; if the first index
  // needs the filler "1234567", there are 2 + 3 = 5; if nothing is ever seen, all 16 run.
  for (int index : {kLayoutCnab400, kLayoutCnab444, kLayoutCnab240Febraban, kLayoutCnab240Autbank})
    for (const char* filler : {static_cast<const char*>(nullptr), "1234567", "1", "341"}) {
    if (filler && !seen.empty()) break;
    DryRunScreen screen;
    if (filler) screen.filler = filler;
    RecordingUi ui;
    screen.layout = index;
    screen.output_file = out.string();
    screen.user_interface = &ui;
    // Records observed before the exception stay in seen, so even a routine that stops early adds
    // to the result.
    try {
      l->routine(screen, dry_session);
    } catch (...) {
      // A dry run stops wherever the empty row or the missing database stops it.
    }
    }
  layout::Record::set_observer(previous);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);

  std::set<std::string> families;
  LayoutRecords records;
  for (const auto& r : layout::registered_records())
    if (seen.count(r.record)) {
      families.insert(r.layout);
      // The lists follow the order of registration, not the order of writing, and the search keeps
      // a record registered more than once from being listed twice.
      if (std::find(records.written.begin(), records.written.end(), r.record) == records.written.end())
        records.written.push_back(r.record);
    }
  // The family list holds the records of every registered layout that had a seen record, written
  // or not. When the dry run saw none, it holds all registered records, so reading still has
  // tables to try.
  for (const auto& r : layout::registered_records())
    if ((families.empty() || families.count(r.layout)) &&
        std::find(records.family.begin(), records.family.end(), r.record) == records.family.end())
      records.family.push_back(r.record);
  return records;
}

layout::RecordSet remittance_record_set(std::string_view suffix) {
  const LayoutRecords r = remittance_records(suffix);
  return layout::record_set(r.written, r.family);
}

// validate and dump share layout_, file_ and json_, and explain shares layout_ and json_; run uses
// them for the one subcommand it finds parsed.
InspectCommands::InspectCommands(CLI::App& app) {
  validate_ = app.add_subcommand(
      "validate",
      "Check a remittance file against its layout's field tables: line ends, record widths, record\n"
      "types and order, running numbers, the trailer's counts, fixed texts, digits, dates and\n"
      "characters. Exit status 1 when a problem is found.");
  validate_->add_option("LAYOUT", layout_, "remittance layout suffix (see 'cobranca layouts')")->required();
  validate_->add_option("FILE", file_, "remittance file")->required();
  validate_->add_flag("--json", json_, "JSON output for scripts");

  dump_ = app.add_subcommand("dump", "Print each record of a remittance or return file field by field");
  dump_->add_option("LAYOUT", layout_, "layout suffix (see 'cobranca layouts')")->required();
  dump_->add_option("FILE", file_, "remittance or return file")->required();
  dump_->add_flag("--retorno", retorno_, "read the file as the layout's return file (for a layout that has both)");
  dump_->add_flag("--json", json_, "JSON output for scripts");

  explain_ = app.add_subcommand("explain",
                                "Tell what a return occurrence means (from the database, with --db) and the\n"
                                "texts of its motive codes in the layout's table");
  explain_->add_option("LAYOUT", layout_, "return layout suffix (see 'cobranca layouts')")->required();
  explain_->add_option("OCCURRENCE", occurrence_, "occurrence code, as in the file (\"02\")")->required();
  explain_->add_option("MOTIVES", motives_, "motive field as in the file (\"0017\")");
  explain_->add_option("--bank", bank_, "bank of the occurrence codes (default: the bank whose return layout this is)");
  explain_->add_flag("--json", json_, "JSON output for scripts");
}

bool InspectCommands::chosen() const { return validate_->parsed() || dump_->parsed() || explain_->parsed(); }

// explain is the fallback, so call this only when chosen() is true; otherwise it would run on
// options nobody gave.
int InspectCommands::run(const std::string& db, const std::string& company) {
  if (validate_->parsed()) return validate();
  if (dump_->parsed()) return dump();
  return explain(db, company);
}

Validation validate_remittance(std::string_view layout_name, const std::string& bytes, const std::string& file) {
  if (!find_remittance_layout(layout_name))
    throw InputError("unknown remittance layout " + std::string(layout_name) + " (see 'cobranca layouts')");
  // Both outputs are built from this one reading, whichever the caller prints. With 10 lines and 2
  // problems the text ends in "FILE: 10 records, 2 problems".
  const auto reading = layout::read_remittance(bytes, remittance_record_set(layout_name));
  Validation v;
  v.valid = reading.problems.empty();
  ordered_json j;
  j["layout"] = std::string(layout_name);
  j["file"] = file;
  j["lines"] = reading.lines.size();
  j["valid"] = v.valid;
  j["problems"] = ordered_json::array();
  for (const auto& p : reading.problems) j["problems"].push_back(problem_json(p));
  v.json = j.dump(2) + "\n";
  for (const auto& p : reading.problems) v.text += problem_text(p) + "\n";
  v.text += file + ": " + std::to_string(reading.lines.size()) + " records, " +
            (reading.problems.empty() ? std::string("valid") : std::to_string(reading.problems.size()) + " problems") +
            "\n";
  return v;
}

namespace {

struct DumpReading {
  std::vector<layout::ReadLine> lines;
  std::vector<std::string> warnings;
};

DumpReading read_for_dump(std::string_view layout_name, const std::string& bytes, bool as_return) {
  // A layout known in both directions is read as a remittance unless as_return is set; one known
  // only as a return layout needs no flag.
  const bool remittance = !as_return && find_remittance_layout(layout_name) != nullptr;
  if (!remittance && !find_return_layout(layout_name))
    throw InputError("unknown layout " + std::string(layout_name) + " (see 'cobranca layouts')");
  DumpReading d;
  if (remittance) {
    // Only the lines are kept: problems found in a remittance are the business of validate and do
    // not show in a dump.
    d.lines = layout::read_remittance(bytes, remittance_record_set(layout_name)).lines;
    return d;
  }
  auto reading = retorno::read_return(layout_name, bytes);
  d.warnings = std::move(reading.warnings);
  for (auto& rl : reading.lines) {
    layout::ReadLine l{rl.number, rl.record, rl.width, {}};
    for (auto& f : rl.fields) {
      // text and date6 have a kind of their own; every other conversion is shown as a number.
      const layout::ReadKind kind = f.conversion == retorno::Conversion::text    ? layout::ReadKind::text
                                    : f.conversion == retorno::Conversion::date6 ? layout::ReadKind::date
                                                                                 : layout::ReadKind::number;
      l.fields.push_back({f.from, f.to, std::move(f.name), kind, std::move(f.raw), std::move(f.value)});
    }
    d.lines.push_back(std::move(l));
  }
  return d;
}

}  // namespace

std::string dump_json(std::string_view layout_name, const std::string& bytes, const std::string& file,
                      bool as_return) {
  const DumpReading d = read_for_dump(layout_name, bytes, as_return);
  ordered_json j;
  j["layout"] = std::string(layout_name);
  j["file"] = file;
  if (!d.warnings.empty()) j["warnings"] = d.warnings;
  j["records"] = ordered_json::array();
  for (const auto& l : d.lines) {
    ordered_json jl;
    jl["line"] = l.number;
    jl["record"] = l.record;
    jl["width"] = l.width;
    jl["fields"] = ordered_json::array();
    for (const auto& f : l.fields) {
      ordered_json jf;
      jf["from"] = f.from;
      jf["to"] = f.to;
      jf["name"] = f.name;
      jf["kind"] = std::string(layout::read_kind_name(f.kind));
      jf["raw"] = f.raw;
      jf["value"] = f.value;
      jl["fields"].push_back(std::move(jf));
    }
    j["records"].push_back(std::move(jl));
  }
  return j.dump(2) + "\n";
}

std::string explain_json(std::string_view layout_name, const std::string& occurrence, const std::string& motives,
                         Session* session, std::optional<std::int64_t> bank) {
  const ReturnLayout* l = find_return_layout(layout_name);
  if (!l) throw InputError("unknown return layout " + std::string(layout_name) + " (see 'cobranca layouts')");
  const auto e = explain_occurrence(l->suffix, occurrence, motives, session, bank);
  ordered_json j;
  j["layout"] = std::string(l->suffix);
  j["occurrence"] = e.occurrence;
  // These three keys are present with null when unknown; motive_text and note are left out
  // instead.
  j["instruction"] = e.instruction ? ordered_json(*e.instruction) : ordered_json(nullptr);
  j["description"] = e.description ? ordered_json(*e.description) : ordered_json(nullptr);
  j["settles"] = e.settles ? ordered_json(*e.settles) : ordered_json(nullptr);
  j["motives"] = ordered_json::array();
  for (const auto& [code, text] : e.motives) j["motives"].push_back({{"code", code}, {"text", text}});
  if (e.motive_text) j["motive_text"] = *e.motive_text;
  if (!e.note.empty()) j["note"] = e.note;
  return j.dump(2) + "\n";
}

int InspectCommands::validate() {
  // Checked before the file is read, so that a wrong layout name is reported first even when the
  // file is missing too.
  if (!find_remittance_layout(layout_))
    throw InputError("unknown remittance layout " + layout_ + " (see 'cobranca layouts')");
  const Validation v = validate_remittance(layout_, read_bytes(file_), file_);
  std::cout << (json_ ? v.json : v.text);
  return v.valid ? kExitOk : kExitFailure;
}

int InspectCommands::dump() {
  if (!find_remittance_layout(layout_) && !find_return_layout(layout_))
    throw InputError("unknown layout " + layout_ + " (see 'cobranca layouts')");
  const std::string bytes = read_bytes(file_);
  if (json_) {
    std::cout << dump_json(layout_, bytes, file_, retorno_);
    return kExitOk;
  }
  const DumpReading d = read_for_dump(layout_, bytes, retorno_);
  for (const auto& w : d.warnings) std::cout << "warning: " << w << "\n";
  for (const auto& l : d.lines) {
    std::cout << "line " << l.number << ": " << (l.record.empty() ? std::string("(no record fits)") : l.record)
              << " (" << l.width << " characters)\n";
    for (const auto& f : l.fields) {
      char pos[32];
      std::snprintf(pos, sizeof pos, "  %03d-%03d ", f.from, f.to);
      std::string name = f.name;
      if (name.size() < 28) name.append(28 - name.size(), ' ');
      std::string kind(layout::read_kind_name(f.kind));
      // min keeps the unsigned subtraction from wrapping for kind names over 9 characters; a name
      // of 4 gets 5 blanks.
      kind.append(9 - std::min<std::size_t>(9, kind.size()), ' ');
      std::cout << pos << name << " " << kind << " [" << f.raw << "]";
      // The converted value is added only where it says more than the raw text.
      if (!f.value.empty() && f.value != f.raw) std::cout << " = " << f.value;
      std::cout << "\n";
    }
  }
  return kExitOk;
}

int InspectCommands::explain(const std::string& db, const std::string& company) {
  const ReturnLayout* l = find_return_layout(layout_);
  if (!l) throw InputError("unknown return layout " + layout_ + " (see 'cobranca layouts')");
  // Stays null without a database, which makes explain_occurrence stop after the motives.
  Session* session = nullptr;
  if (!db.empty()) {
    if (!is_postgres_connection(db) && !std::filesystem::exists(db)) throw InputError("database " + db + " does not exist");
    // Connects the global session, so this must come before explain_occurrence uses its database.
    Library::global().DBSyncXE("SERVER NAME=" + db + "\nDEFAULT COMPANY=" + company + "\n");
    session = &Library::global().session();
  }
  if (json_) {
    std::cout << explain_json(layout_, occurrence_, motives_, session, bank_);
    return kExitOk;
  }
  const auto e = explain_occurrence(l->suffix, occurrence_, motives_, session, bank_);
  std::cout << "layout " << l->suffix << ", occurrence " << e.occurrence << "\n";
  // explain_occurrence sets the instruction before the description, so the fallback 0 is not
  // reached here.
  if (e.description)
    std::cout << "  meaning: " << *e.description << " (instruction " << e.instruction.value_or(0) << ")\n";
  if (e.settles) std::cout << "  settles the title: " << (*e.settles ? "yes" : "no") << "\n";
  for (const auto& [code, text] : e.motives)
    std::cout << "  motive " << code << ": " << (text.empty() ? std::string("(not in the layout's table)") : text)
              << "\n";
  if (e.motive_text) std::cout << "  motive text of the field: " << *e.motive_text << "\n";
  if (!e.note.empty()) std::cout << "  " << e.note << "\n";
  return kExitOk;
}

}  // namespace cobranca::host
