// The import frame shared by every return importer: the line loop, the file-name check, the
// title and account searches, the completion of each row from the database, the occurrence
// decisions and the conversions of the fixed-position fields.
//
// An importer declares its positions as a table of Slices and its rules as a detail-line
// handler; RunReturnImport drives the loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/datetime.h"
#include "common/decimal.h"
#include "library/request.h"
#include "retorno/columns.h"
#include "session/session.h"

namespace cobranca::retorno {

// ---- Conversions of the fields of a line ----

enum class Conversion {
  text,    // the slice, trimmed
  number,  // the trimmed slice as a number; 0 when it is not one
  amount,  // the number / 100
  date6,   // "DDMMYY"; null for "000000" and for a text that is no valid date
};

// A field of a record: 1-based positions from and to, both included.
struct Slice {
  std::string_view name;
  int from;
  int to;
  Conversion conversion;
};

// Copy(line, from, to - from + 1) trimmed of blanks, as UTF-8 (the file is CP1252). Positions
// beyond a short line give a shorter or empty text.
std::string SliceText(std::string_view line, int from, int to);
inline std::string SliceText(std::string_view line, const Slice& s) { return SliceText(line, s.from, s.to); }
// A trimmed text as a number, 0 when it is not one.
Decimal ReturnNumber(std::string_view text);
// A trimmed text as an exact number whatever its count of digits, 0 when it is not one.
ExactNumber ReturnExactNumber(std::string_view text);
// A trimmed text as a number divided by 100.
Decimal ReturnAmount(std::string_view text);
// "DDMMYY" read as "DD/MM/YY" with two-digit years in the 50-year window around the current
// year; null for "000000" and for anything that is not a valid date.
std::optional<DateTime> ReturnDate(std::string_view text);
std::optional<DateTime> ReturnDate(std::string_view text, int current_year);
// "DDMMYYYY" (CNAB 240) and "YYYYMMDD"; null for "00000000" and for anything that is no valid
// date.
std::optional<DateTime> ReturnDate8(std::string_view text);
std::optional<DateTime> ReturnIsoDate(std::string_view text);

// A slice of a line converted by its table entry (a number exactly, whatever its length).
Value SliceValue(std::string_view line, const Slice& s);
Decimal SliceNumber(std::string_view line, const Slice& s);
std::int64_t SliceInteger(std::string_view line, const Slice& s);

// ---- Per-layout description ----

class ReturnImport;

struct ReturnLayoutRules {
  std::int64_t bank_code = 0;
  // Warning shown when the file name does not match the bank's or account's prefix and extension.
  std::string_view file_name_message;
  // Warning shown for layout index 0.
  std::string_view cnab240_message;
  // Header record ("02" in its first two characters) position of the credit date.
  int header_credit_date_from = 0, header_credit_date_to = 0;
  // First character of a detail record.
  char detail_type = '1';
  // Fills the appended row from a detail line, ending with CompleteReturnRow.
  std::function<void(ReturnImport&, std::string_view line)> fill_detail;
  // Layout index 2 (CNAB 444) imports as index 1 does; false: it imports nothing.
  bool accepts_cnab444 = true;
  // Runs once the layout index is accepted, before the first line is read; false imports nothing.
  std::function<bool(ReturnImport&)> before_lines;
  // Runs after each posted row.
  std::function<void(ReturnImport&)> after_post;
  // The layout's own settlement rule on the occurrence, in place of OccurrenceSettlesTitle.
  std::function<bool(std::int64_t occurrence)> settles;
  // Other first characters that also mark a detail record.
  std::string_view more_detail_types;
};

// Runs the import loop of a layout on the request.
void RunReturnImport(ReturnRequest& request, Session& session, const ReturnLayoutRules& layout);

// The lines of a return file, for importers with a loop of their own: their count, and each
// line with its 1-based number (CR LF, LF or CR line ends; a last line without line end counts).
std::size_t CountReturnLines(const std::string& path);
void ForEachReturnLine(const std::string& path,
                       const std::function<void(std::size_t number, std::string_view line)>& f);

// ---- The frame's functions, on one import ----

class ReturnImport {
 public:
  ReturnImport(ReturnRequest& request, Session& session);

  ReturnRequest& request() { return request_; }
  Session& session() { return session_; }

  // The return dataset and its columns, resolved on first use. A column that the host's dataset
  // lacks raises DataError when it is used, which fails only the line at hand.
  Dataset& rows() { return rows_; }
  Field col(Col c);
  void set_text(Col c, std::string v) { rows_.set_text(col(c), std::move(v)); }
  void set_number(Col c, Decimal v) { rows_.set_number(col(c), v); }
  void set_number(Col c, const ExactNumber& v) { rows_.set_value(col(c), value_of(v)); }
  void set_integer(Col c, std::int64_t v) { rows_.set_integer(col(c), v); }
  void set_date(Col c, std::optional<DateTime> v) { rows_.set_datetime(col(c), v); }
  void clear(Col c) { rows_.clear(col(c)); }

  // Credit date of the file's header record, trimmed.
  std::string header_credit_date;
  // Account number read from the file's header by a layout before the lines are imported.
  std::int64_t header_account_number = 0;

  bool CheckReturnFileName(const std::string& file_name, std::int64_t bank_code);
  bool ChecksPrefixAndExtension(std::int64_t account);
  std::int64_t FindTitleByNossoNumero(std::string_view nosso_numero, std::int64_t account,
                                      std::int64_t candidate_title, std::int64_t bank_code);
  std::int64_t FindTitleByBankId(std::int64_t id);
  void ResolveAccount(std::string_view company_identification, std::int64_t& account,
                      std::int64_t portfolio, int& pledged, std::int64_t& registered_account,
                      std::int64_t title, std::int64_t account_number, std::int64_t bank_code);
  // The same with an account number of any length, compared by its exact value (the whole part
  // of a fraction, as the integer read truncates it).
  void ResolveAccount(std::string_view company_identification, std::int64_t& account,
                      std::int64_t portfolio, int& pledged, std::int64_t& registered_account,
                      std::int64_t title, const ExactNumber& account_number, std::int64_t bank_code);
  bool CompleteReturnRow(std::int64_t title, std::int64_t registered_account, std::int64_t account);
  std::int64_t ReturnOccurrenceCode(std::int64_t occurrence, std::int64_t bank_code);
  std::int64_t OccurrenceSettlesTitle(std::int64_t occurrence, std::int64_t bank_code);
  void LoadReturnBankSettings(std::int64_t& account, std::string& layout_name,
                              std::int64_t account_number, std::int64_t bank_code);
  // Appends a row to the error-log dataset for the current return row.
  void AppendReturnErrorLog(std::string_view message);

  // Appends the motive text of a table to MOTIVO_REJEICAO: the motive field is trimmed and read
  // two characters at a time; each non-blank pair appends ", " when the text is not empty, then
  // the table's text for (occurrence, pair), which may be empty.
  using MotiveTable = std::string_view (*)(std::int64_t occurrence, std::string_view motive);
  static std::string MotiveText(std::int64_t occurrence, std::string_view motives, MotiveTable table);

 private:
  struct Account {
    std::int64_t key = 0;
    std::int64_t credit = 0;  // SEQ_CONTA_CREDITO, 0 when not set
    int pledged = 0;
  };
  std::optional<Account> find_account(int step, std::string_view sql, std::int64_t bank,
                                      const Value& key);
  // number_key: the account number's value as the account search keys write it; nullopt when
  // the number matches no account.
  void resolve_account(std::string_view company_identification, std::int64_t& account,
                       std::int64_t portfolio, int& pledged, std::int64_t& registered_account,
                       std::int64_t title, const std::optional<std::string>& number_key,
                       std::int64_t bank_code);
  std::int64_t first_title(std::string_view sql, std::initializer_list<std::pair<std::string_view, Value>> params);
  std::optional<std::int64_t> header_bank();

  ReturnRequest& request_;
  Session& session_;
  Dataset& rows_;
  std::array<int, kColumnCount> fields_;
  // Lookups that depend only on codes and settings, kept for the length of one import (the
  // library writes nothing to the database while it imports).
  std::map<std::tuple<int, std::int64_t, std::string>, std::optional<Account>> accounts_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> occurrence_codes_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> settles_;
  std::map<std::int64_t, std::string> descriptions_;
  std::optional<std::pair<std::string, std::optional<std::int64_t>>> discount_settings_;
  // The warning on the discount settings is shown once per import; every line still fails.
  bool discount_warning_shown_ = false;
};

}  // namespace cobranca::retorno
