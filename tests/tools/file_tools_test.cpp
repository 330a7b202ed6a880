// The file tools: every example remittance reads back clean through its layout's tables, one
// shifted column is reported at its field, the file rules, the tolerant return reading, and the
// command line's outputs against golden files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "common/text.h"
#include "golden_support.h"
#include "library/layouts.h"
#include "host/inspect_command.h"
#include "remessa/layout/inspect.h"
#include "retorno/explain.h"

namespace cobranca::testing {
namespace {

namespace fs = std::filesystem;

struct Example {
  std::string suffix;
  std::string bytes;
};

// Every example request of a registered remittance layout that runs without the ERP database.
const std::vector<Example>& examples() {
  static const std::vector<Example> all = [] {
    std::vector<Example> v;
    for (const auto& entry : fs::directory_iterator(source_path("examples/remessa"))) {
      const std::string suffix = entry.path().stem().string();
      if (entry.path().extension() != ".json" || !find_remittance_layout(suffix)) continue;
      try {
        RemittanceRun run = run_remittance(suffix, entry.path().string());
        if (!run.bytes.empty()) v.push_back({suffix, std::move(run.bytes)});
      } catch (const NotConnected&) {
        // Reads the ERP database (the demo runs those with it).
      }
    }
    std::sort(v.begin(), v.end(), [](const Example& a, const Example& b) { return a.suffix < b.suffix; });
    return v;
  }();
  return all;
}

layout::FileReading validate(const std::string& suffix, std::string_view bytes) {
  return layout::read_remittance(bytes, host::remittance_record_set(suffix));
}

std::string listed(const std::vector<layout::Problem>& problems) {
  std::string s;
  for (const auto& p : problems)
    s += "  line " + std::to_string(p.line) + " " + std::to_string(p.from) + "-" + std::to_string(p.to) + " " +
         p.field + " (" + p.record + "): " + p.rule + "\n";
  return s;
}

std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t e = bytes.find("\r\n", pos);
    lines.push_back(bytes.substr(pos, e - pos));
    pos = e + 2;
  }
  return lines;
}
std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

TEST(FileTools, EveryExampleRemittanceValidatesClean) {
  ASSERT_GT(examples().size(), 50u);
  for (const auto& e : examples()) {
    SCOPED_TRACE(e.suffix);
    const auto reading = validate(e.suffix, e.bytes);
    EXPECT_TRUE(reading.problems.empty()) << listed(reading.problems);
    EXPECT_FALSE(reading.lines.empty());
  }
}

TEST(FileTools, AShiftedColumnIsReportedAtItsField) {
  for (const auto& e : examples()) {
    SCOPED_TRACE(e.suffix);
    std::vector<std::string> lines = split_lines(e.bytes);
    const auto clean = validate(e.suffix, e.bytes);
    ASSERT_GE(clean.lines.size(), 2u);
    // The second record's first field past the record type that the table checks.
    const layout::ReadLine& line = clean.lines[1];
    const auto field = std::find_if(line.fields.begin(), line.fields.end(), [](const layout::ReadField& f) {
      return f.from > 8 && (f.kind == layout::ReadKind::number || f.kind == layout::ReadKind::date ||
                            f.kind == layout::ReadKind::constant || f.kind == layout::ReadKind::sequence ||
                            f.kind == layout::ReadKind::blanks);
    });
    ASSERT_NE(field, line.fields.end()) << "no checked field in " << line.record;
    // A character in front of the field pushes it right; the record keeps its width.
    std::string& text = lines[1];
    text.insert(static_cast<std::size_t>(field->from - 1), 1, '#');
    text.pop_back();
    const auto broken = validate(e.suffix, join_lines(lines));
    // A layout of sibling records (a bank's variant of its family) may read the broken line as a
    // sibling, where the inserted character falls in a text or code field: then the sibling's
    // next checked field is where the shift shows.
    int at = field->from;
    if (broken.lines.size() > 1 && broken.lines[1].record != line.record)
      for (const auto& f : broken.lines[1].fields)
        if (f.to >= field->from && f.kind != layout::ReadKind::text && f.kind != layout::ReadKind::code &&
            f.kind != layout::ReadKind::computed) {
          at = std::max(f.from, field->from);
          break;
        }
    const bool reported = std::any_of(broken.problems.begin(), broken.problems.end(), [&](const layout::Problem& p) {
      return p.line == 2 && p.from <= at && at <= p.to;
    });
    EXPECT_TRUE(reported) << "shift at " << field->from << " (" << field->name << ") not reported:\n"
                          << listed(broken.problems);
  }
}

const Example& example(const std::string& suffix) {
  for (const auto& e : examples())
    if (e.suffix == suffix) return e;
  throw std::runtime_error("no example " + suffix);
}

TEST(FileTools, FileRules) {
  const std::string clean = example("bradesco").bytes;
  const auto lines = split_lines(clean);
  ASSERT_GE(lines.size(), 3u);
  struct Case {
    const char* id;
    std::function<std::string()> make;
    std::size_t line;
    int from;
    const char* rule;  // start of the rule's text
  };
  auto edit = [&](std::size_t line, auto&& f) {
    return [&, line, f] {
      auto l = lines;
      f(l[line - 1]);
      return join_lines(l);
    };
  };
  const std::size_t last = lines.size();
  const Case cases[] = {
      {"LF line ends", [&] { std::string s = clean; s.erase(s.find("\r\n"), 1); return s; }, 1, 0,
       "line ends with LF"},
      {"no last line end", [&] { return clean.substr(0, clean.size() - 2); }, last, 0, "the last record has no line end"},
      {"short record", edit(2, [](std::string& l) { l.pop_back(); }), 2, 0, "record is 399 characters"},
      {"trailer's record count", edit(last, [](std::string& l) { l.replace(394, 6, "000099"); }), last, 395,
       "record count 99, the file has"},
      {"control character", edit(2, [](std::string& l) { l[40] = '\x01'; }), 2, 38, "control character 0x01"},
      {"accent in a stripped field", edit(1, [](std::string& l) { l[50] = '\xC9'; }), 1, 47,
       "character \"\xC3\x89\" outside the accepted set"},
      {"invalid date", edit(1, [](std::string& l) { l.replace(94, 6, "321399"); }), 1, 95, "no valid date (DDMMYY)"},
      {"header missing", [&] { return join_lines({lines.begin() + 1, lines.end()}); }, 1, 0,
       "the first record is no header"},
      {"trailer missing", [&] { return join_lines({lines.begin(), lines.end() - 1}); }, last - 1, 0,
       "the last record is no trailer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto r = validate("bradesco", c.make());
    const bool found = std::any_of(r.problems.begin(), r.problems.end(), [&](const layout::Problem& p) {
      return p.line == c.line && p.from == c.from && p.rule.rfind(c.rule, 0) == 0;
    });
    EXPECT_TRUE(found) << listed(r.problems);
  }
}

struct CliRun {
  int status;
  std::string out;
};

CliRun run_cli(const std::string& args) {
  const fs::path out = fs::temp_directory_path() / ("cobranca-tools-" + std::to_string(::getpid()) + ".out");
  const std::string cmd = std::string(COBRANCA_CLI_PATH) + " " + args + " >" + out.string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  CliRun r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_bytes(out.string())};
  fs::remove(out);
  return r;
}

// ---- random requests: every layout's own output of random values validates clean ----

// Random values of the kinds of the columns the example requests carry, from a fixed seed: each
// title's amount (same count of significant digits, so that discounts and fines stay below it),
// names and addresses (letters, digits, blanks and accented capitals), and dates in the example's
// format. Codes, flags and counts stay as the example has them: they choose records and rules.
// The titles' totals follow the amounts.
class RandomRequest {
 public:
  explicit RandomRequest(std::uint32_t seed) : random_(seed) {}

  nlohmann::json operator()(nlohmann::json request) {
    for (auto& [name, dataset] : request["datasets"].items()) {
      auto& rows = dataset.is_array() ? dataset : dataset["rows"];
      std::int64_t cents = 0;
      bool amounts = false;
      for (auto& row : rows) {
        for (auto& [column, value] : row.items())
          if (value.is_string()) value = randomized(column, value.get<std::string>());
        if (row.contains("VALOR") && row["VALOR"].is_string() && digits(row["VALOR"].get<std::string>())) {
          cents += std::stoll(row["VALOR"].get<std::string>());
          amounts = true;
        }
      }
      if (!amounts) continue;
      for (auto& row : rows) {
        if (row.contains("VALOR_TOTAL_TITULOS"))
          row["VALOR_TOTAL_TITULOS"] = std::to_string(cents / 100) + "." + two(cents % 100);
        if (row.contains("VALOR_TOTAL") && row["VALOR_TOTAL"].is_string()) {
          const std::string old = row["VALOR_TOTAL"].get<std::string>();
          if (digits(old)) row["VALOR_TOTAL"] = zero_filled(std::to_string(cents), old.size());
        }
      }
    }
    return request;
  }

 private:
  static bool digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  static std::string two(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }
  static std::string zero_filled(std::string s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
  }
  static bool named(const std::string& column, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return column.find(p) != std::string::npos; });
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }

  std::string randomized(const std::string& column, const std::string& v) {
    if (column == "VALOR" && digits(v)) {
      const std::size_t first = v.find_first_not_of('0');
      if (first == std::string::npos) return v;
      std::string out = v.substr(0, first);
      out += static_cast<char>('1' + below(9));
      while (out.size() < v.size()) out += static_cast<char>('0' + below(10));
      return out;
    }
    if (named(column, {"DATA", "VENCIMENTO", "EMISSAO"}) && digits(v) && v.find_first_not_of('0') != std::string::npos) {
      const std::string day = two(1 + below(28)), month = two(1 + below(12));
      const std::string year = std::to_string(2020 + below(20));
      if (v.size() == 6) return day + month + year.substr(2);
      if (v.size() == 8) return std::stoi(v.substr(0, 4)) > 1900 ? year + month + day : day + month + year;
      return v;
    }
    if (named(column, {"NOME", "ENDERECO", "BAIRRO", "CIDADE", "LOGRADOURO", "COMPLEMENTO", "MENSAGEM"}) &&
        !digits(v)) {
      // UTF-8 in the request: ASCII letters, digits, blanks, and now and then an accented capital.
      static const char* const accented[] = {"\xC3\x81", "\xC3\x87", "\xC3\x89", "\xC3\x95", "\xC3\x9A"};
      std::string out;
      for (std::size_t i = 0; i < utf8_length(v); ++i) {
        const std::uint32_t r = below(40);
        if (r < 26) out += static_cast<char>('A' + r);
        else if (r < 34) out += static_cast<char>('0' + r - 26);
        else if (r < 38 && i > 0) out += ' ';
        else out += accented[below(5)];
      }
      return out;
    }
    return v;
  }

  std::mt19937 random_;
};

TEST(FileTools, RandomRequestsOfEveryLayoutValidateClean) {
  const fs::path dir = fs::temp_directory_path() / ("cobranca-random-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The layouts that read the ERP database run through the command line on the demo database.
  const std::string db = (dir / "erp.db").string();
  std::set<std::string> without_db;
  for (const auto& e : examples()) without_db.insert(e.suffix);
  bool db_ready = false;
  RandomRequest randomize(20261215);
  for (const auto& l : remittance_layouts()) {
    const std::string suffix(l.suffix);
    const nlohmann::json example = nlohmann::json::parse(read_bytes(source_path("examples/remessa/" + suffix + ".json")));
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(suffix + ", round " + std::to_string(round));
      const nlohmann::json request = randomize(example);
      EXPECT_NE(request, example);  // every example has amounts, names or dates to vary
      const std::string path = (dir / (suffix + ".json")).string();
      std::ofstream(path, std::ios::binary) << request.dump();
      std::string bytes;
      if (without_db.count(suffix)) {
        bytes = run_remittance(suffix, path).bytes;
      } else {
        if (!db_ready) {
          ASSERT_EQ(run_cli("db init " + db + " --demo").status, 0);
        }
        db_ready = true;
        const std::string out = (dir / (suffix + ".rem")).string();
        const CliRun r = run_cli("--db " + db + " remessa " + suffix + " " + path + " -o " + out);
        ASSERT_EQ(r.status, 0) << r.out;
        bytes = read_bytes(out);
      }
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(listed(validate(suffix, bytes).problems), "") << request.dump();
    }
  }
  fs::remove_all(dir);
}

// The trailer's total against the titles' amounts, and the CNAB 240 counts against what the
// layout's own expression writes for the records read (Sicoob counts its batch without header and
// trailer: its own CNAB 240 file reads clean).
TEST(FileTools, TrailerTotalsAndBatchCounts) {
  struct Case {
    std::string suffix;
    std::size_t from_end;  // 1: the last line
    int from;
    std::string text;
    std::string rule;     // start of the rule's text
    std::string request;  // another example request than the layout's own
  };
  const std::string sicoob240 =
      run_remittance("sicoob", source_path("examples/remessa/cnab240.json")).bytes;
  EXPECT_EQ(listed(validate("sicoob", sicoob240).problems), "");
  const Case cases[] = {
      {"santander", 1, 8, "0000000999999", "titles' total 999999, the titles' amounts add up to 153550"},
      {"safra", 1, 377, "000000000000001", "titles' total 1, the titles' amounts add up to"},
      {"cnab240", 2, 18, "000099", "record count 000099, the layout writes 0000"},
      {"cnab240", 1, 24, "000001", "record count 000001, the layout writes 0000"},
      {"sicoob", 2, 18, "000099", "record count 000099, the layout writes 000006", "cnab240"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix + " " + std::to_string(c.from));
    auto lines = split_lines(c.request.empty() ? example(c.suffix).bytes : sicoob240);
    const std::size_t line = lines.size() + 1 - c.from_end;
    lines[line - 1].replace(static_cast<std::size_t>(c.from - 1), c.text.size(), c.text);
    const auto r = validate(c.suffix, join_lines(lines));
    ASSERT_EQ(r.problems.size(), 1u) << listed(r.problems);
    EXPECT_EQ(r.problems[0].line, line);
    EXPECT_EQ(r.problems[0].from, c.from);
    EXPECT_EQ(r.problems[0].rule.rfind(c.rule, 0), 0u) << r.problems[0].rule;
  }
}

// Safra's trailer counts titles, not records: a title with two details (an entry and an
// instruction) is one title. Each version's file of the example with such a title reads clean;
// a count of the records instead is reported against the distinct titles.
TEST(FileTools, SafraTitleCountIsOfDistinctTitles) {
  nlohmann::json request = nlohmann::json::parse(read_bytes(source_path("examples/remessa/safra.json")));
  auto& rows = request["datasets"]["qryRemessaCNAB400"];
  nlohmann::json instruction = rows[0];
  instruction["CODIGO_INSTRUCAO_COBRANCA"] = "06";  // the same title: its number and the company's
  rows.insert(rows.begin() + 1, instruction);
  std::int64_t cents = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    cents += std::stoll(rows[i]["VALOR"].get<std::string>());
    char seq[8];
    std::snprintf(seq, sizeof seq, "%06zu", i + 2);
    rows[i]["SEQUENCIAL_LINHA"] = seq;
  }
  const std::size_t titles = rows.size() - 1;
  for (auto& row : rows) {
    char total[8];
    std::snprintf(total, sizeof total, "%06zu", rows.size() + 2);
    row["TOTAL_LINHAS"] = total;
    row["QTD_TITULOS"] = titles;
    row["VALOR_TOTAL_TITULOS"] = std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
                                 std::to_string(cents % 10);
  }
  const std::string path =
      (fs::temp_directory_path() / ("cobranca-safra-" + std::to_string(::getpid()) + ".json")).string();
  for (const char* suffix : {"safra", "safrav1", "safrav2", "safrav3"}) {
    SCOPED_TRACE(suffix);
    std::ofstream(path, std::ios::binary) << request.dump();
    const std::string bytes = run_remittance(suffix, path).bytes;
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(listed(validate(suffix, bytes).problems), "");
    // The trailer's 369-376 holding the count of details.
    auto lines = split_lines(bytes);
    lines.back().replace(368, 8, "0000000" + std::to_string(titles + 1));
    const auto r = validate(suffix, join_lines(lines));
    ASSERT_EQ(r.problems.size(), 1u) << listed(r.problems);
    EXPECT_EQ(r.problems[0].from, 369);
    EXPECT_EQ(r.problems[0].rule, "title count " + std::to_string(titles + 1) + ", the file has " +
                                      std::to_string(titles));
  }
  fs::remove(path);
}

// One bad field of a detail is never more than one problem: an accented letter where the layout
// writes none, in the first detail of every example file, is reported at that field alone (the
// line is not read as a sibling variant of its record that fits worse elsewhere).
TEST(FileTools, OneBadFieldIsOneProblem) {
  for (const auto& e : examples()) {
    SCOPED_TRACE(e.suffix);
    const auto clean = validate(e.suffix, e.bytes);
    std::size_t line = 0;
    const layout::ReadField* field = nullptr;
    for (std::size_t i = 1; i < clean.lines.size() && !field; ++i) {
      if (clean.lines[i].record.find("detail") == std::string::npos) continue;
      for (const auto& f : clean.lines[i].fields)
        if (f.kind == layout::ReadKind::code && f.to - f.from >= 3) {
          line = i;
          field = &f;
          break;
        }
    }
    if (!field) continue;  // no detail with a zero-filled code
    auto lines = split_lines(e.bytes);
    lines[line][static_cast<std::size_t>(field->from)] = '\xC9';  // "É"
    const auto r = validate(e.suffix, join_lines(lines));
    ASSERT_LE(r.problems.size(), 1u) << field->from << "-" << field->to << " " << field->name << ":\n"
                                     << listed(r.problems);
    // (None: the line then fits a record of another family that writes text there.)
    if (r.problems.empty()) continue;
    EXPECT_EQ(r.problems[0].from, field->from);
    EXPECT_EQ(r.problems[0].rule.rfind("character \"\xC3\x89\" outside the accepted set", 0), 0u) << r.problems[0].rule;
    EXPECT_EQ(r.lines[line].record, clean.lines[line].record);
  }
  // Sicredi's detail of a registered title whose boleto the company prints: the title number's
  // accent, and nothing of the unregistered or bank-printed variants.
  nlohmann::json request = nlohmann::json::parse(read_bytes(source_path("examples/remessa/sicredi.json")));
  for (auto& row : request["datasets"]["qryRemessaCNAB400"]) {
    row["IMPRIME_BOLETO"] = 1;
    row["COBRANCA_REGISTRADA"] = 1;
  }
  const std::string path =
      (fs::temp_directory_path() / ("cobranca-sicredi-" + std::to_string(::getpid()) + ".json")).string();
  std::ofstream(path, std::ios::binary) << request.dump();
  const std::string bytes = run_remittance("sicredi", path).bytes;
  fs::remove(path);
  EXPECT_EQ(listed(validate("sicredi", bytes).problems), "");
  auto lines = split_lines(bytes);
  ASSERT_EQ(lines[1][0], '1');
  lines[1][112] = '\xC9';
  const auto r = validate("sicredi", join_lines(lines));
  EXPECT_EQ(listed(r.problems),
            "  line 2 111-120 computed (sicredi detail): character \"\xC3\x89\" outside the accepted set (no "
            "accents here) at position offset 3\n");
}

TEST(FileTools, RunningNumbersAreConsecutive) {
  auto lines = split_lines(example("bic").bytes);
  ASSERT_GE(lines.size(), 4u);
  lines[1].replace(394, 6, "000007");
  const auto r = validate("bic", join_lines(lines));
  ASSERT_EQ(r.problems.size(), 1u) << listed(r.problems);
  EXPECT_EQ(r.problems[0].line, 2u);
  EXPECT_EQ(r.problems[0].from, 395);
  EXPECT_EQ(r.problems[0].rule, "sequence number 7, expected 2");
}

TEST(FileTools, EveryRemittanceLayoutKnowsItsRecords) {
  // Every layout writes its records on a dry run (the Autbank correspondent once its dataset
  // carries the bank's parameter), so none is read against every registered record.
  std::vector<std::string> unknown;
  for (const auto& l : remittance_layouts()) {
    const auto records = host::remittance_records(l.suffix);
    EXPECT_FALSE(records.family.empty()) << l.suffix;
    if (records.written.empty()) unknown.emplace_back(l.suffix);
  }
  EXPECT_EQ(unknown, std::vector<std::string>{});
}

TEST(FileTools, TolerantReturnReadingTellsEachCorrection) {
  struct Case {
    const char* id;
    std::string bytes;
    std::size_t pad_to;
    std::string expected;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"CR LF untouched", "AB\r\nCD\r\n", 0, "AB\r\nCD\r\n", {}},
      {"LF and no last end", "AB\nCD", 0, "AB\r\nCD\r\n",
       {"line 1: LF line end read as CR LF", "line 2: no line end after the last line, CR LF added"}},
      {"UTF-8 mark", "\xEF\xBB\xBFJOS\xC3\x89\r\n", 0, "JOS\xC9\r\n",
       {"line 1: UTF-8 byte-order mark removed, text converted from UTF-8 to CP1252"}},
      {"UTF-16 little-endian", std::string("\xFF\xFE" "A\0\xC9\0\r\0\n\0", 10), 0, "A\xC9\r\n",
       {"line 1: UTF-16 little-endian file converted to CP1252"}},
      {"short lines padded", "ABCD\r\nAB\r\n", 4, "ABCD\r\nAB  \r\n", {"line 2: 2 characters, padded with blanks to 4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto t = retorno::tolerant_return_text(c.bytes, c.pad_to);
    EXPECT_EQ(t.bytes, c.expected);
    EXPECT_EQ(t.warnings, c.warnings);
  }
}

// Every return layout reads each line of its example and of the real files its bank sent, every
// position included, as a record the layout knows.
TEST(FileTools, EveryReturnFileReadsAsItsLayoutsRecords) {
  for (const auto& l : return_layouts())
    EXPECT_NE(retorno::find_return_description(l.suffix), nullptr) << l.suffix;

  const std::map<std::string, std::string> example_layout{
      {"CB150127.RET", "bradesco"},      {"CNAB240.RET", "cnab240"},           {"CORRESP.RET", "correspondente_autbank"},
      {"S1234515.CRT", "sicredi"},       {"SICOOB240.RET", "sicoob"},          {"SICOOB400.RET", "sicoob"},
      {"TRENDBANK.RET", "trend_bank"},   {"EXODUS.RET", "fidcs_exodus"},       {"NORDESTE.RET", "banconordeste"},
      {"CRUZEIRO.RET", "cruzeirodosul"}, {"INDUSTRIAL.RET", "industrial_brasil"}, {"ABCBRASIL.RET", "abc_brasil"},
      {"DAYCOVAL102018.RET", "daycoval_102018"}};
  const std::map<std::string, std::string> sample_layout{
      {"bradesco400", "bradesco"}, {"brasil400", "brasil"},        {"caixa240", "cnab240"},  {"caixa400", "caixa"},
      {"cnab240-bb", "cnab240"},   {"fibra400", "fibra"},          {"hsbc400", "hsbc"},      {"itau400", "itau_jan00"},
      {"nordeste400", "banconordeste"}, {"pine400", "pine"},       {"santander400", "santander"},
      {"sicoob240", "sicoob"},     {"sicoob400", "sicoob"},        {"sicredi240", "cnab240"}, {"sicredi400", "sicredi"}};
  const auto lower = [](std::string t) {
    for (char& c : t) c = ascii_lower(c);
    return t;
  };
  // Variants read their base's example.
  std::vector<std::pair<std::string, fs::path>> files{
      {"fibrav4", source_path("examples/retorno/FIBRAV3.RET")},
      {"sofisa_v2", source_path("examples/retorno/SOFISA.RET")},
      {"safrav1", source_path("examples/retorno/SAFRA.RET")}};
  for (const auto& e : fs::directory_iterator(source_path("examples/retorno"))) {
    const std::string name = e.path().filename().string();
    const auto it = example_layout.find(name);
    files.emplace_back(it != example_layout.end() ? it->second : lower(e.path().stem().string()), e.path());
  }
  const fs::path samples = source_path("tests/data/samples/retorno");
  if (fs::exists(samples))
    for (const auto& e : fs::recursive_directory_iterator(samples))
      if (e.is_regular_file() && sample_layout.count(e.path().parent_path().filename().string()))
        files.emplace_back(sample_layout.at(e.path().parent_path().filename().string()), e.path());
  std::set<std::string> covered;
  for (const auto& [suffix, path] : files) {
    SCOPED_TRACE(suffix + " " + path.string());
    ASSERT_NE(find_return_layout(suffix), nullptr);
    covered.insert(lower(std::string(find_return_layout(suffix)->suffix)));
    const auto reading = retorno::read_return(suffix, read_bytes(path.string()));
    for (const auto& w : reading.warnings) EXPECT_EQ(w.find("printed whole"), std::string::npos) << w;
    for (const auto& line : reading.lines) {
      ASSERT_FALSE(line.record.empty()) << "line " << line.number;
      // The fields and the positions between them cover the line.
      int next = 1;
      for (const auto& f : line.fields) next = std::max(next, f.to + 1);
      EXPECT_GE(next, static_cast<int>(line.width) + 1) << "line " << line.number;
    }
  }
  for (const auto& l : return_layouts()) EXPECT_TRUE(covered.count(lower(std::string(l.suffix)))) << l.suffix << " has no file";
}

// ---- the command line, against golden files ----

// Compares with tests/golden/tools/NAME; COBRANCA_UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const std::string& name, const std::string& actual) {
  const std::string path = source_path("tests/golden/tools/" + name);
  if (std::getenv("COBRANCA_UPDATE_GOLDEN")) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, read_bytes(path)) << name;
}

class FileToolsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cobranca-tools-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the example of the layout, with `edit` applied to its lines; answers the path.
  std::string file(const std::string& suffix, const std::function<void(std::vector<std::string>&)>& edit = {}) {
    auto lines = split_lines(example(suffix).bytes);
    if (edit) edit(lines);
    const std::string path = (dir_ / (suffix + ".rem")).string();
    std::ofstream(path, std::ios::binary) << join_lines(lines);
    return path;
  }
  // The output with the temporary folder's name taken out.
  std::string plain(std::string s) {
    const std::string d = dir_.string() + "/";
    for (std::size_t p; (p = s.find(d)) != std::string::npos;) s.erase(p, d.size());
    return s;
  }
  fs::path dir_;
};

TEST_F(FileToolsCli, ValidateGoldenOutputs) {
  struct Case {
    const char* golden;
    std::string suffix;
    std::function<void(std::vector<std::string>&)> edit;
    const char* options;
    int status;
  };
  const Case cases[] = {
      {"validate-bradesco-valid.txt", "bradesco", {}, "", 0},
      {"validate-bradesco-broken.txt", "bradesco",
       [](auto& l) {
         l[1].insert(62, "0");  // shifts the detail from 63 on
         l[1].pop_back();
       },
       "", 1},
      {"validate-bradesco-broken.json", "bradesco",
       [](auto& l) {
         l[1].insert(62, "0");
         l[1].pop_back();
       },
       " --json", 1},
      {"validate-cnab240-valid.txt", "cnab240", {}, "", 0},
      {"validate-cnab240-broken.txt", "cnab240",
       [](auto& l) {
         l[2].insert(17, " ");  // segment P shifted from 18 on
         l[2].pop_back();
       },
       "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const CliRun r = run_cli("validate " + c.suffix + " " + file(c.suffix, c.edit) + c.options);
    EXPECT_EQ(r.status, c.status) << r.out;
    expect_golden(c.golden, plain(r.out));
  }
}

TEST_F(FileToolsCli, DumpAndExplainGoldenOutputs) {
  const std::string bradesco = file("bradesco", [](auto& l) { l.resize(2); });
  expect_golden("dump-bradesco.txt", plain(run_cli("dump bradesco " + bradesco).out));
  expect_golden("dump-bradesco.json", plain(run_cli("dump bradesco " + bradesco + " --json").out));
  expect_golden("dump-retorno-bradesco.txt",
                run_cli("dump bradesco --retorno " + source_path("examples/retorno/CB150127.RET")).out);
  const CliRun explain = run_cli("explain bradesco 03 0817 --json");
  EXPECT_EQ(explain.status, 0);
  expect_golden("explain-bradesco.json", explain.out);
}

}  // namespace
}  // namespace cobranca::testing
