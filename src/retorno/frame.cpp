/*
 * Reads a return file line by line and turns its detail lines into rows of cdsRetorno under the
 * rules a bank layout supplies. RunReturnImport checks the file name, counts the lines and then
 * loops: the layout's fill function writes the columns and calls back into ReturnImport to find
 * the title and account and complete the row, after which the loop sets the execution flags and
 * posts it. An error on a line drops that line's open row and the loop goes on. ReturnImport keeps
 * column indexes and lookup results for one import, so repeated accounts and occurrences need no
 * new query.
 */
#include "retorno/frame.h"

#include <fstream>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "library/ui.h"
#include "remessa/format.h"
#include "session/bank_numbers.h"

namespace cobranca::retorno {

// ---- Conversions ----

std::string SliceText(std::string_view line, int from, int to) {
  // Positions count from 1 and include both ends: 63 to 70 starts at offset 62 and takes 8 bytes.
  // A line that ends early gives the part it has, or an empty text when it ends before the field.
  if (from < 1 || to < from) return {};
  const std::size_t start = static_cast<std::size_t>(from - 1);
  if (start >= line.size()) return {};
  const std::string_view raw = trim(line.substr(start, static_cast<std::size_t>(to - from + 1)));
  // The conversion comes after the cut because positions count bytes of the file's code page,
  // where a letter takes one byte. In UTF-8 an accented letter takes two, which would shift the
  // fields after it.
  return is_ascii(raw) ? std::string(raw) : cp1252_to_utf8(raw);
}

// Blank or unreadable text counts as 0 rather than failing the line.
Decimal ReturnNumber(std::string_view text) { return Decimal::parse(trim(text)).value_or(Decimal()); }

// For numbers that may have more digits than Decimal can hold; unreadable text is 0 here too.
ExactNumber ReturnExactNumber(std::string_view text) {
  return ExactNumber::parse(text).value_or(ExactNumber(Decimal()));
}

Decimal ReturnAmount(std::string_view text) {
  const Decimal n = ReturnNumber(text);
  // Moves the decimal point by raising the scale, so nothing is divided or rounded: 12345 with
  // scale 0 becomes 12345 with scale 2, which is 123.45.
  return Decimal(n.units(), n.scale() + 2);
}

namespace {

// A part of a date: one or two digits; blanks around them are skipped, as the date reader skips
// blanks before a number and before a separator.
std::optional<int> date_part(std::string_view p) {
  // Signs, letters and blanks between digits make the part unreadable, and with it the whole date.
  p = trim(p);
  if (p.empty() || p.size() > 2) return std::nullopt;
  int v = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::optional<DateTime> ReturnDate(std::string_view text, int current_year) {
  const std::string_view t = trim(text);
  if (t == "000000") return std::nullopt;
  // Copy(t, 1, 2) + "/" + Copy(t, 3, 2) + "/" + Copy(t, 5, 2), then read as day/month/year.
  auto part = [&](std::size_t at) { return at < t.size() ? t.substr(at, 2) : std::string_view(); };
  const auto d = date_part(part(0)), m = date_part(part(2)), y = date_part(part(4));
  if (!d || !m || !y || t.size() > 6) return std::nullopt;
  // "150324" is day 15, month 3, year 24. The current year is a parameter so that the choice of
  // century can be fixed by the caller.
  const int year = DateTime::expand_two_digit_year(*y, current_year);
  return DateTime::make(year, *m, *d);
}

std::optional<DateTime> ReturnDate(std::string_view text) {
  // Read once and kept for the life of the process, so two-digit years expand the same way on each
  // line of an import.
  static const int current_year = DateTime::now().year;
  return ReturnDate(text, current_year);
}

namespace {

// Eight digits, day-month-year or year-month-day.
std::optional<DateTime> date8(std::string_view text, bool iso) {
  const std::string_view t = trim(text);
  if (t.size() != 8 || t == "00000000") return std::nullopt;
  int v[8];
  for (std::size_t i = 0; i < 8; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v[i] = t[i] - '0';
  }
  // Both orders use the same helpers: "20240315" read as year first gives four(0)=2024, two(4)=3,
  // two(6)=15, and "15032024" gives two(0)=15, two(2)=3, four(4)=2024.
  auto two = [&](int at) { return v[at] * 10 + v[at + 1]; };
  auto four = [&](int at) { return two(at) * 100 + two(at + 2); };
  return iso ? DateTime::make(four(0), two(4), two(6)) : DateTime::make(four(4), two(2), two(0));
}

}  // namespace

std::optional<DateTime> ReturnDate8(std::string_view text) { return date8(text, false); }
std::optional<DateTime> ReturnIsoDate(std::string_view text) { return date8(text, true); }

// Gives the field with the type its conversion asks for. Numbers go through the exact reader, so
// long digit strings keep their digits, unlike in SliceNumber; a missing date becomes an empty
// value.
Value SliceValue(std::string_view line, const Slice& s) {
  std::string t = SliceText(line, s);
  switch (s.conversion) {
    case Conversion::text:
      return Value(std::move(t));
    case Conversion::number:
      return value_of(ReturnExactNumber(t));
    case Conversion::amount:
      return Value(ReturnAmount(t));
    case Conversion::date6: {
      const auto d = ReturnDate(t);
      return d ? Value(*d) : Value();
    }
  }
  return Value();
}

// Just the amount conversion moves the decimal point. Other slices are read as plain numbers,
// whatever conversion they declare, and give 0 when the text is not a number.
Decimal SliceNumber(std::string_view line, const Slice& s) {
  const std::string t = SliceText(line, s);
  return s.conversion == Conversion::amount ? ReturnAmount(t) : ReturnNumber(t);
}

std::int64_t SliceInteger(std::string_view line, const Slice& s) {
  return SliceNumber(line, s).truncated();
}

// ---- The import loop ----

namespace {

// Evens out the types a query column can arrive in. Null and unhandled types become 0, which the
// callers treat as "none", as with an account that has no credit account.
std::int64_t as_integer(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<Decimal>(&v)) return d->truncated();
  if (const auto* s = std::get_if<std::string>(&v)) return ReturnNumber(*s).truncated();
  return 0;
}

// Reads a text file line by line; lines end with CR LF, LF or CR, a last line without line end
// counts and a final line end adds no empty line.
class LineReader {
 public:
  // Opened in binary mode so that CR and LF arrive as they are in the file and next() can tell the
  // three line endings apart.
  explicit LineReader(const std::string& path) : path_(path), in_(path, std::ios::binary), buffer_(1 << 16) {
    if (!in_) throw IoError("Cannot open file \"" + path + "\". No such file or directory");
  }

  bool next(std::string& line) {
    line.clear();
    bool any = false;
    while (true) {
      // The file's end is reported as false only if this call has read nothing; characters
      // gathered before it form a last line without a line end, which still counts.
      if (pos_ == end_ && !fill()) return any;
      any = true;
      const char* begin = buffer_.data() + pos_;
      const char* stop = buffer_.data() + end_;
      const char* p = begin;
      while (p != stop && *p != '\r' && *p != '\n') ++p;
      line.append(begin, p);
      pos_ += static_cast<std::size_t>(p - begin);
      // The buffer ran out in the middle of the line: what was found is already in line, and the
      // next turn refills and appends the rest.
      if (p == stop) continue;
      const char c = *p;
      ++pos_;
      // When CR is the last byte of the buffer, the next block is loaded to see whether LF
      // follows. Without that, a CR LF split between two blocks would count as an extra empty
      // line.
      if (c == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n') ++pos_;
      return true;
    }
  }

 private:
  bool fill() {
    // The last, short read leaves the stream in a failed state, so further calls end here with the
    // buffer still used up.
    if (!in_) return false;
    in_.read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<std::size_t>(in_.gcount());
    pos_ = 0;
    // Tells a read error from the normal end of file, which sets other flags; otherwise a broken
    // read would pass for a short file.
    if (in_.bad()) throw IoError("I/O error reading the return file \"" + path_ + "\"");
    return end_ > 0;
  }

  std::string path_;
  std::ifstream in_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
};

}  // namespace

// Controls one import from the file name check to the last row. Problems with the name or the
// opening of the file end the import with an exception, an unsupported layout ends it without
// rows, and an error on a line costs that line alone.
void RunReturnImport(ReturnRequest& request, Session& session, const ReturnLayoutRules& layout) {
  ReturnImport import(request, session);
  Ui& ui = request.ui();
  const std::string file = request.input_file_name();
  if (!import.CheckReturnFileName(file, layout.bank_code)) {
    ShowMessageBox(ui, layout.file_name_message, static_cast<int>(BoxKind::warning));
    // The user has just seen the reason in the message box, so the abort carries no text of its
    // own.
    throw SilentAbort();
  }
  std::size_t count = 0;
  {
    // A first pass over the file gives the progress bar its length; the inner block closes this
    // reader before the file is opened again.
    LineReader counter(file);
    for (std::string l; counter.next(l);) ++count;
  }
  ui.progress_reset(count);
  LineReader reader(file);

  switch (request.layout_index()) {
    case kLayoutCnab240Febraban:
      ShowMessageBox(ui, layout.cnab240_message, static_cast<int>(BoxKind::warning));
      return;
    case kLayoutCnab400:
      break;
    case kLayoutCnab444:
      if (!layout.accepts_cnab444) return;
      break;
    default:
      return;
  }
  // A layout may prepare its state here or stop the import by returning false; the dataset has no
  // new rows yet.
  if (layout.before_lines && !layout.before_lines(import)) return;

  Dataset& rows = import.rows();
  std::string text;
  for (std::size_t n = 0; reader.next(text); ++n) {
    const std::string_view line = text;
    // Steps before a line can be skipped, so header, trailer and blank lines count too and the bar
    // reaches the total.
    ui.progress_step();
    bool appended = false;
    try {
      // The header's credit date is kept in the import object for the detail lines below it. The
      // header itself gets no row unless its first character is one of the layout's detail types.
      if (trim(line.substr(0, 2)) == "02")
        import.header_credit_date =
            SliceText(line, layout.header_credit_date_from, layout.header_credit_date_to);
      // A blank line gives an empty type and is skipped before a row is opened.
      const std::string_view type = trim(line.substr(0, 1));
      if (type.size() != 1 || (type[0] != layout.detail_type &&
                               layout.more_detail_types.find(type[0]) == std::string_view::npos))
        continue;
      rows.append();
      // Tells the handlers below that a row is open and has to be cancelled if something throws
      // before post().
      appended = true;
      layout.fill_detail(import, line);
      import.set_integer(Col::EXECUTA_RET_INSTRUCAO, 1);
      // Readable only now, because fill_detail is what stores the occurrence.
      const std::int64_t occurrence = rows.integer(import.col(Col::CODIGO_OCORRENCIA));
      // The layout's own rule decides when there is one; otherwise the bank's instruction table
      // does, with a value above 0 meaning that the occurrence settles.
      if (layout.settles ? layout.settles(occurrence)
                         : import.OccurrenceSettlesTitle(occurrence, layout.bank_code) > 0)
        import.set_integer(Col::EXECUTA_MOV_BANCARIO, 1);
      rows.post();
      // Cleared before after_post runs: if that call throws, the line is reported as cancelled but
      // the posted row stays.
      appended = false;
      if (layout.after_post) layout.after_post(import);
    } catch (const std::exception& e) {
      // The line's row is dropped and the import goes on with the next line.
      if (appended) {
        // A failing cancel must not hide the first error or end the loop, so its own exception is
        // swallowed.
        try {
          rows.cancel();
        } catch (const std::exception&) {
        }
      }
      const bool silent = dynamic_cast<const SilentAbort*>(&e) != nullptr;
      // n counts from 0, while lines are reported from 1.
      request.row_cancelled(n + 1, silent ? std::string_view("aborted after a message box")
                                          : std::string_view(e.what()));
    } catch (...) {
      if (appended) rows.cancel();
      request.row_cancelled(n + 1, "unknown error");
    }
  }
}

std::size_t CountReturnLines(const std::string& path) {
  std::size_t count = 0;
  LineReader reader(path);
  for (std::string l; reader.next(l);) ++count;
  return count;
}

void ForEachReturnLine(const std::string& path,
                       const std::function<void(std::size_t number, std::string_view line)>& f) {
  LineReader reader(path);
  std::string text;
  // The view points into a string reused for the next line, so f must copy what it wants to keep.
  for (std::size_t n = 1; reader.next(text); ++n) f(n, text);
}

// ---- The frame's functions ----

ReturnImport::ReturnImport(ReturnRequest& request, Session& session)
    : request_(request), session_(session), rows_(request.dataset("cdsRetorno")) {
  // -2 marks a column that has not been looked up yet, as distinct from the negative index of a
  // column the dataset does not have.
  fields_.fill(-2);
}

// Looks a column up on first use and remembers its index. A missing column raises an error when
// code asks for it, not when the import starts, so a dataset may lack columns that its layout does
// not touch.
Field ReturnImport::col(Col c) {
  int& slot = fields_[static_cast<std::size_t>(c)];
  if (slot == -2) slot = rows_.find_field(kColumnNames[static_cast<int>(c)]).index;
  if (slot < 0) return rows_.field(kColumnNames[static_cast<int>(c)]);  // raises DataError
  return Field{slot};
}

std::optional<std::int64_t> ReturnImport::header_bank() {
  Dataset& header = request_.return_header();
  const Field f = header.find_field("CODIGO_BANCO");
  if (!f || header.is_null(f)) return std::nullopt;
  return header.integer(f);
}

// Tells whether the name must be checked for this account. Without an account there is no check; a
// key not found in the table asks for one; otherwise the account's setting must be 1, and null
// counts as 0.
bool ReturnImport::ChecksPrefixAndExtension(std::int64_t account) {
  if (account <= 0) return false;
  auto q = session_.db().query(
      "SELECT COALESCE(VALIDA_PREFIXO_EXT_RETORNO, 0) VALIDA FROM QUIBA_FIN.CONTA_CORRENTE "
      "WHERE SEQUENCIAL_CONTA_CORRENTE = :conta");
  q->bind("conta", Value(account));
  if (!q->next()) return true;
  return as_integer(q->get(0)) == 1;
}

// True means the file may be imported, which includes the case where no check applies. When one
// does, the prefix and extension must both fit one setting, either of the bank or of an account of
// that bank.
bool ReturnImport::CheckReturnFileName(const std::string& file_name, std::int64_t bank_code) {
  Dataset& header = request_.return_header();
  const Field f = header.find_field("SEQUENCIAL_CONTA_CORRENTE");
  const std::int64_t account = (!f || header.is_null(f)) ? 0 : header.integer(f);
  if (!ChecksPrefixAndExtension(account)) return true;

  std::string_view name = file_name;
  if (const auto sep = name.find_last_of("/\\"); sep != std::string_view::npos)
    name = name.substr(sep + 1);
  const std::string upper_name = ascii_upper(name);
  std::string_view trimmed = trim(name);
  std::string extension;
  // For "cob01.ret" the extension is "RET"; it is cut to ten characters. A name without a dot
  // keeps it empty and is refused below.
  if (const auto dot = trimmed.rfind('.'); dot != std::string_view::npos)
    extension = ascii_upper(trimmed.substr(dot + 1).substr(0, 10));
  if (extension.empty()) return false;  // an empty extension matches no setting

  // The name starts with the prefix: LIKE prefix || '%', so "_" and "%" in a configured prefix
  // are wildcards; an empty prefix accepts any name.
  auto q = session_.db().query(
      "SELECT 1 FROM QUIBA_FIN.BANCO B "
      " WHERE B.CODIGO_BANCO = :banco "
      "   AND :arquivo LIKE UPPER(COALESCE(B.PREFIXO_RETORNO, '')) || '%' "
      "   AND UPPER(B.EXTENSAO_RETORNO) = :extensao "
      "UNION "
      "SELECT 1 FROM QUIBA_FIN.CONTA_CORRENTE C "
      "  JOIN QUIBA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA "
      " WHERE A.CODIGO_BANCO = :banco "
      "   AND (:conta = 0 OR C.SEQUENCIAL_CONTA_CORRENTE = :conta) "
      "   AND :arquivo LIKE UPPER(COALESCE(C.PREFIXO_RETORNO, '')) || '%' "
      "   AND UPPER(C.EXTENSAO_RETORNO) = :extensao");
  q->bind("banco", Value(bank_code));
  q->bind("arquivo", Value(upper_name));
  q->bind("extensao", Value(extension));
  q->bind("conta", Value(account));
  return q->next();
}

// Runs a cached title query and returns the first key, or 0 when no row matches. The query object
// is shared between calls, hence the reset before returning.
std::int64_t ReturnImport::first_title(
    std::string_view sql, std::initializer_list<std::pair<std::string_view, Value>> params) {
  Query& q = session_.db().cached(sql);
  for (const auto& [name, value] : params) q.bind(name, value);
  std::int64_t key = 0;
  if (q.next()) {
    const Value v = q.get(0);
    if (const auto* i = std::get_if<std::int64_t>(&v)) key = *i;
  }
  q.reset();
  return key;
}

namespace {

// Searches by key alone, with no condition on bank or account, so a title key found in the line
// outranks the other searches.
constexpr std::string_view kTitleByKey =
    "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER "
    "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo";
// The digits of the stored bank number have the numeric value of the returned number's digits.
constexpr std::string_view kTitleByDigits =
    "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER "
    "WHERE NUMERO_BANCO_VALOR = :valor "
    "  AND (CODIGO_BANCO = :banco OR BANCO_CORRESPONDENTE = :banco) "
    "  AND (:conta = 0 OR SEQUENCIAL_CONTA_CORRENTE = :conta OR SEQ_CONTA_CORRESPONDENTE = :conta) "
    "ORDER BY SEQUENCIAL_TITULO_RECEBER LIMIT 1";
// Limited to titles not yet written off (DATA_BAIXA is null) whose bank number is filled in; a
// null number is treated like "." and left out.
constexpr std::string_view kTitleByComputedNumber =
    "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER "
    "WHERE NOSSO_NUMERO_CALCULADO = :nosso AND CODIGO_BANCO = :banco AND DATA_BAIXA IS NULL "
    "  AND COALESCE(NUMERO_TITULO_BANCO, '.') <> '.' "
    "ORDER BY SEQUENCIAL_TITULO_RECEBER LIMIT 1";

}  // namespace

// Tries the most direct evidence first and stops at the first hit: the title key in the line, the
// bank number's digits within the account, the computed number as text, then the digits in the
// whole bank. Returns 0 when none matches. Where several titles share a number, the lowest key is
// taken.
std::int64_t ReturnImport::FindTitleByNossoNumero(std::string_view nosso_numero,
                                                  std::int64_t account,
                                                  std::int64_t candidate_title,
                                                  std::int64_t bank_code) {
  std::int64_t key = 0;
  if (candidate_title > 0) key = first_title(kTitleByKey, {{"titulo", Value(candidate_title)}});
  const std::optional<std::string> value = digits_value(nosso_numero);
  if (key == 0 && value)
    key = first_title(kTitleByDigits,
                      {{"valor", Value(*value)}, {"banco", Value(bank_code)}, {"conta", Value(account)}});
  const std::string_view nosso = trim(nosso_numero);
  if (key == 0 && !nosso.empty())
    key = first_title(kTitleByComputedNumber,
                      {{"nosso", Value(std::string(nosso))}, {"banco", Value(bank_code)}});
  // Repeats the digit search without the account. With account 0 the earlier search already
  // covered the whole bank, so a repeat could find nothing new.
  if (key == 0 && value && account != 0)
    key = first_title(kTitleByDigits, {{"valor", Value(*value)},
                                       {"banco", Value(bank_code)},
                                       {"conta", Value(std::int64_t{0})}});
  request_.ui().process_messages();
  return key;
}

// Zero or a negative id means the line carries none, and no query is run.
std::int64_t ReturnImport::FindTitleByBankId(std::int64_t id) {
  if (id <= 0) return 0;
  return first_title(
      "SELECT SEQUENCIAL_TITULO_RECEBER FROM QUIBA_FIN.TITULO_RECEBER "
      "WHERE IDENTIFICADOR_TITULO_BANCO = :id ORDER BY SEQUENCIAL_TITULO_RECEBER LIMIT 1",
      {{"id", Value(id)}});
}

namespace {

constexpr std::string_view kAccountColumns =
    "SELECT C.SEQUENCIAL_CONTA_CORRENTE, C.SEQ_CONTA_CREDITO, C.COBRANCA_CAUCIONADA "
    "FROM QUIBA_FIN.CONTA_CORRENTE C ";
constexpr std::string_view kActiveOfBank =
    "JOIN QUIBA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA "
    "WHERE A.CODIGO_BANCO = :banco AND C.ATIVA = 'S' AND ";
constexpr std::string_view kOrder = " ORDER BY C.SEQUENCIAL_CONTA_CORRENTE LIMIT 1";

// Builds the account queries so that they differ in one condition. With of_bank false the bank and
// active conditions go away, and with them the :banco parameter, so an account named by its key is
// found even when it is inactive.
std::string account_sql(std::string_view condition, bool of_bank = true) {
  return std::string(kAccountColumns) + std::string(of_bank ? kActiveOfBank : "WHERE ") +
         std::string(condition) + std::string(kOrder);
}

const std::string kAccountByKey = account_sql("C.SEQUENCIAL_CONTA_CORRENTE = :chave", false);
const std::string kAccountByNumber = account_sql("C.NUMERO_CONTA_VALOR = :chave");
// The parentheses are needed: the condition follows an AND, and a bare OR would let accounts of
// other banks or inactive ones through.
const std::string kAccountByCompanyValue =
    account_sql("(C.CODIGO_EMPRESA_BANCO_VALOR = :chave OR C.IDENTIFICACAO_EMPRESA_VALOR = :chave)");
const std::string kAccountByCompanyText =
    account_sql("(C.CODIGO_EMPRESA_BANCO = :chave OR C.IDENTIFICACAO_EMPRESA_DIGITOS = :chave)");
const std::string kAccountByNumberAndDigit = account_sql("C.NUMERO_CONTA_DIGITO_VALOR = :chave");
const std::string kAccountByBeneficiary = account_sql("C.CODIGO_CEDENTE_VALOR = :chave");

// The text of the numeric value of a whole, non-negative number; nullopt for any other.
std::optional<std::string> whole_number_key(Decimal d) {
  if (d.is_negative() || d.round_half_even(0) != d) return std::nullopt;
  return std::to_string(d.round_half_even(0).units());
}

}  // namespace

std::optional<ReturnImport::Account> ReturnImport::find_account(int step, std::string_view sql,
                                                                std::int64_t bank,
                                                                const Value& key) {
  // The step is part of the memo key because the same digits can be an account number in one step
  // and a company code in another. Misses are remembered too, so an unknown account is queried
  // once per import.
  const auto memo_key = std::make_tuple(step, bank, value_text(key));
  if (const auto it = accounts_.find(memo_key); it != accounts_.end()) return it->second;
  Query& q = session_.db().cached(sql);
  // Step 1 goes by the account key and its SQL has no :banco parameter to bind.
  if (step != 1) q.bind("banco", Value(bank));
  q.bind("chave", key);
  std::optional<Account> found;
  if (q.next()) {
    Account a;
    a.key = as_integer(q.get(0));
    a.credit = as_integer(q.get(1));
    a.pledged = static_cast<int>(as_integer(q.get(2)));
    found = a;
  }
  q.reset();
  accounts_.emplace(memo_key, found);
  return found;
}

void ReturnImport::ResolveAccount(std::string_view company_identification, std::int64_t& account,
                                  std::int64_t portfolio, int& pledged,
                                  std::int64_t& registered_account, std::int64_t title,
                                  std::int64_t account_number, std::int64_t bank_code) {
  // A negative account number gives no key, which turns off the steps that search by number; 0
  // still gives the key "0".
  resolve_account(company_identification, account, portfolio, pledged, registered_account, title,
                  account_number >= 0 ? std::optional<std::string>(std::to_string(account_number))
                                      : std::nullopt,
                  bank_code);
}

void ReturnImport::ResolveAccount(std::string_view company_identification, std::int64_t& account,
                                  std::int64_t portfolio, int& pledged,
                                  std::int64_t& registered_account, std::int64_t title,
                                  const ExactNumber& account_number, std::int64_t bank_code) {
  // The whole part, as an integer read of the number truncates it.
  const std::string_view whole = account_number.whole_digits();
  // Negative numbers give no key here either, except that -0.5 truncates to 0 and is searched as
  // "0".
  resolve_account(company_identification, account, portfolio, pledged, registered_account, title,
                  account_number.is_negative() && whole != "0" ? std::nullopt
                                                               : std::optional<std::string>(whole),
                  bank_code);
}

// Tries the searches in order until one sets the account. registered_account is reset at the
// start, but pledged keeps the caller's value when nothing is found, so callers set it to 0 first.
void ReturnImport::resolve_account(std::string_view company_identification, std::int64_t& account,
                                   std::int64_t portfolio, int& pledged,
                                   std::int64_t& registered_account, std::int64_t title,
                                   const std::optional<std::string>& number_key,
                                   std::int64_t bank_code) {
  registered_account = 0;
  // If account 10 names credit account 25, account becomes 25 and registered_account stays 10. The
  // pledged flag belongs to the matched account, not to the credit account.
  auto take = [&](const Account& a) {
    account = a.credit != 0 ? a.credit : a.key;
    registered_account = a.key;
    pledged = a.pledged;
  };

  // 1. The account the line names.
  const std::optional<Account> named =
      account > 0 ? find_account(1, kAccountByKey, bank_code, Value(account)) : std::nullopt;
  if (named) take(*named);
  else account = 0;
  // 2. An active account of the bank with that account number.
  if (account == 0 && number_key)
    if (auto a = find_account(2, kAccountByNumber, bank_code, Value(*number_key))) take(*a);
  // 3. The company identification as a number. An empty identification, or one worth 0, names
  // no company: it would match every account whose code is 0, so steps 3 and 4 are skipped.
  const std::string_view identification = trim(company_identification);
  // "0123" is tried as the number 123 and then as the text "0123". "ABC" is not a number, so it
  // skips step 3 but still reaches step 4, whereas "0000" skips both.
  const Decimal identification_value = ParseDecimal(identification, Decimal());
  const bool names_company =
      !identification.empty() && !(Decimal::parse(identification) && identification_value.is_zero());
  if (account == 0 && names_company && !identification_value.is_zero())
    if (auto key = whole_number_key(identification_value))
      if (auto a = find_account(3, kAccountByCompanyValue, bank_code, Value(*key))) take(*a);
  // 4. The company identification as text.
  if (account == 0 && names_company)
    if (auto a = find_account(4, kAccountByCompanyText, bank_code, Value(std::string(identification))))
      take(*a);
  // 5. The account that settles this account's titles under the portfolio.
  if (registered_account > 0) {
    // The database function may replace the credit account chosen by take(). A null result keeps
    // that choice; a result of 0 makes the account count as not found, so the steps below run.
    Query& q = session_.db().cached(
        "SELECT QUIBA_FIN.PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO(:conta, :titulo, :carteira) "
        "SEQUENCIAL_CONTA_LIQUIDACAO FROM DUAL");
    q.bind("conta", Value(registered_account));
    q.bind("titulo", Value(title));
    q.bind("carteira", Value(portfolio));
    if (q.next()) {
      const Value v = q.get(0);
      if (!is_null(v)) account = as_integer(v);
    }
    q.reset();
  }
  // 6. Account number followed by its digit.
  if (account == 0 && number_key)
    if (auto a = find_account(6, kAccountByNumberAndDigit, bank_code, Value(*number_key))) take(*a);
  // 7. Sicredi: the beneficiary code.
  if (account == 0 && bank_code == 748 && number_key)
    if (auto a = find_account(7, kAccountByBeneficiary, bank_code, Value(*number_key))) take(*a);
}

// Translates the bank's occurrence code into the system's own instruction code through a database
// function. The result is -1 when no row comes back and 0 for a null; CompleteReturnRow reports 0
// as an instruction not registered for the bank.
std::int64_t ReturnImport::ReturnOccurrenceCode(std::int64_t occurrence, std::int64_t bank_code) {
  const auto memo_key = std::make_pair(occurrence, bank_code);
  if (const auto it = occurrence_codes_.find(memo_key); it != occurrence_codes_.end())
    return it->second;
  Query& q = session_.db().cached(
      "SELECT QUIBA_FIN.PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA(:banco, :ocorrencia, 'RET') "
      "CODIGO FROM DUAL");
  q.bind("banco", Value(bank_code));
  q.bind("ocorrencia", Value(occurrence));
  std::int64_t code = -1;
  if (q.next()) code = as_integer(q.get(0));
  q.reset();
  occurrence_codes_.emplace(memo_key, code);
  return code;
}

// Codes of 0 or less are answered without a query. An occurrence with no matching instruction
// gives 0, so it does not settle the title; of several matches the lowest instruction code
// decides.
std::int64_t ReturnImport::OccurrenceSettlesTitle(std::int64_t occurrence, std::int64_t bank_code) {
  if (occurrence <= 0 || bank_code <= 0) return 0;
  const auto memo_key = std::make_pair(occurrence, bank_code);
  if (const auto it = settles_.find(memo_key); it != settles_.end()) return it->second;
  Query& q = session_.db().cached(
      "SELECT COALESCE(B.LIQUIDA_TITULO, 0) LIQUIDA FROM QUIBA_FIN.INSTRUCAO_BANCO B "
      "JOIN QUIBA_FIN.INSTRUCAO_COBRANCA I "
      "  ON I.CODIGO_INSTRUCAO_COBRANCA = B.CODIGO_INSTRUCAO_COBRANCA "
      "WHERE COALESCE(I.GERA_REMESSA, 0) = 0 AND B.CODIGO_BANCO = :banco "
      "  AND B.CODIGO_INSTRUCAO = :ocorrencia "
      "ORDER BY B.CODIGO_INSTRUCAO_COBRANCA LIMIT 1");
  q.bind("banco", Value(bank_code));
  q.bind("ocorrencia", Value(occurrence));
  std::int64_t settles = 0;
  if (q.next()) settles = as_integer(q.get(0));
  q.reset();
  settles_.emplace(memo_key, settles);
  return settles;
}

void ReturnImport::LoadReturnBankSettings(std::int64_t& account, std::string& layout_name,
                                          std::int64_t account_number, std::int64_t bank_code) {
  // The account's own layout name comes first, and a blank one falls back to the bank's. An
  // account number of 0 accepts the bank's first account. When nothing matches, both output
  // arguments keep their values.
  auto q = session_.db().query(
      "SELECT C.SEQUENCIAL_CONTA_CORRENTE, "
      "       COALESCE(NULLIF(TRIM(C.RETORNO_COBRANCA_ELETRONICA), ''), B.RETORNO_COBRANCA_ELETRONICA) LAYOUT "
      "  FROM QUIBA_FIN.BANCO B "
      "  JOIN QUIBA_FIN.AGENCIA A ON A.CODIGO_BANCO = B.CODIGO_BANCO "
      "  JOIN QUIBA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA "
      " WHERE B.CODIGO_BANCO = :banco AND (:numero = 0 OR C.NUMERO_CONTA_VALOR = :chave) "
      " ORDER BY C.SEQUENCIAL_CONTA_CORRENTE LIMIT 1");
  q->bind("banco", Value(bank_code));
  q->bind("numero", Value(account_number));
  q->bind("chave", Value(std::to_string(account_number)));
  if (!q->next()) return;
  account = as_integer(q->get(0));
  layout_name = std::string(trim(value_text(q->get(1))));
}

void ReturnImport::AppendReturnErrorLog(std::string_view message) {
  Dataset& log = request_.dataset("cdsLogRetornoErro");
  Dataset& cds_log = request_.dataset("cdsLog");
  // The values are read and the sequence number is drawn before append(), so a failure up to that
  // point leaves no open row in the log.
  const Value linha = rows_.value(col(Col::LINHA));
  const Value id_log = cds_log.value(cds_log.field("ID_LOG_RETORNO"));
  const std::int64_t id = session_.NextSequenceValue("QUIBA_FIN.SQ_LOG_RETORNO_ERRO");
  log.append();
  try {
    log.set_integer(log.field("ID_LOG_RETORNO_ERRO"), id);
    log.set_value(log.field("ID_LOG_RETORNO"), id_log);
    log.set_value(log.field("LINHA"), linha);
    log.set_text(log.field("MENSAGEM"), std::string(message));
    log.post();
  } catch (...) {
    // Closes the half-filled row before passing the error on, so that the log dataset can take the
    // next entry.
    log.cancel();
    throw;
  }
}

std::string ReturnImport::MotiveText(std::int64_t occurrence, std::string_view motives,
                                     MotiveTable table) {
  std::string out;
  std::string_view rest = trim(motives);
  while (!rest.empty()) {
    // Two characters (a letter of the file's code page may take more than one byte here).
    const std::size_t width = utf8_offset(rest, 2);
    const std::string_view pair = trim(rest.substr(0, width));
    rest.remove_prefix(std::min(width, rest.size()));
    // Blank pairs between codes leave no gap in the result: "55  59" gives two texts with one
    // separator.
    if (pair.empty()) continue;
    if (!out.empty()) out += ", ";
    out += table(occurrence, pair);
  }
  return out;
}

// Fills in what the line does not say, using the title and account found. It reads dates,
// occurrence and amount paid back from the row, so it must come after the layout has stored them.
// Returns true when both title and account were found; otherwise the row gets a remark and can
// still be posted.
bool ReturnImport::CompleteReturnRow(std::int64_t title, std::int64_t registered_account,
                                     std::int64_t account) {
  Dataset& q = request_.dataset("qryLocalizaTitulo");
  q.close();
  q.set_param("sequencial_titulo_receber", std::to_string(title));
  q.set_param("sequencial_conta_corrente", std::to_string(account));
  q.set_param("sequencial_conta_original", std::to_string(registered_account));
  q.set_param("CARTEIRA_BANCO", std::to_string(rows_.number(col(Col::CARTEIRA_BANCO)).truncated()));
  q.open();
  q.first();
  const bool has_row = !q.is_empty();
  const Field q_title = q.field("SEQUENCIAL_TITULO_RECEBER");
  const Field q_account = q.field("SEQUENCIAL_CONTA_CORRENTE");
  // The query can return a row in which one of the two keys is null, so title and account are
  // tested separately and the remark can name the one that is absent.
  const bool title_found = has_row && !q.is_null(q_title);
  const bool found = title_found && !q.is_null(q_account);

  // Overdue: the title's due date before the operation date (else the movement date, else the
  // credit date). A title without a due date is not overdue.
  std::optional<DateTime> reference = rows_.datetime(col(Col::DATA_OPERACAO));
  if (!reference) reference = rows_.datetime(col(Col::DATA_MOVIMENTO));
  if (!reference) reference = rows_.datetime(col(Col::DATA_CREDITO));
  const std::optional<DateTime> due = has_row ? q.datetime(q.field("DATA_VENCIMENTO")) : std::nullopt;
  // Times of day are ignored: a title due on the reference date itself is not overdue, one due the
  // day before is.
  set_integer(Col::VENCIDO, (due && reference && due->date_only() < reference->date_only()) ? 1 : 0);
  set_date(Col::DATA_VENCIMENTO, due);
  const Field q_portfolio = q.field("CARTEIRA_ESP_COBRANCA");
  rows_.set_value(col(Col::CARTEIRA_TITULO), has_row ? q.value(q_portfolio) : Value());

  const std::int64_t header_bank_code = header_bank().value_or(0);
  const std::int64_t occurrence_text_key = rows_.integer(col(Col::CODIGO_OCORRENCIA));
  // The translation uses the bank of the file's header, not the bank code of the layout; without a
  // header bank it is asked with 0.
  const std::int64_t instruction = ReturnOccurrenceCode(occurrence_text_key, header_bank_code);
  {
    auto it = descriptions_.find(instruction);
    if (it == descriptions_.end())
      it = descriptions_
               .emplace(instruction, session_
                                         .LookupField("QUIBA_FIN.INSTRUCAO_COBRANCA", "DESCRICAO",
                                                      "CODIGO_INSTRUCAO_COBRANCA", Value(instruction))
                                         .value_or(""))
               .first;
    set_text(Col::DESCRICAO_OCORRENCIA, it->second);
  }

  const std::string title_text = std::to_string(title);
  if (!has_row) {
    // With no row there is nothing to copy, so the remaining columns are left alone.
    set_text(Col::OBS_IMPORTACAO, "Chave Tít(" + title_text + ") Chave Conta Corrente(" +
                                      std::to_string(account) + ") não encontrados!");
    return found;
  }
  if (instruction == 0) {
    set_text(Col::OBS_IMPORTACAO,
             "Chave Tít(" + title_text + ") - Código Instrução (" +
                 std::string(rows_.text(col(Col::CODIGO_OCORRENCIA))) +
                 ") Não Cadastrado para esse Banco. Por favor Verifique no cadasro de Instrução "
                 "Cobrança, Grade Instrução Banco !");
    return found;
  }
  // A half match does not stop here: the remark is written and the values the query does have are
  // still copied.
  if (!found) {
    if (!title_found)
      set_text(Col::OBS_IMPORTACAO, "Chave Tít(" + title_text + ") não encontrado!");
    else
      set_text(Col::OBS_IMPORTACAO,
               "Chave Conta Corrente(" + std::to_string(account) + ") não encontrados!");
  }

  // A discount sent as an abatement instruction needs that instruction configured.
  if (!discount_settings_) {
    // Read once per import, for the first row that gets this far. If the company has no parameter
    // row, the settings stay empty and the check below passes.
    Query& p = session_.db().cached(
        "SELECT TIPO_DESCONTO_COBRANCA, INSTRUCAO_ABATIMENTO_COBRANCA "
        "FROM QUIBA_FIN.PARAMETRO_FINANCEIRO WHERE CODIGO_EMPRESA = QUIBA.PKG_QUIBA.EMPRESA_ATUAL()");
    std::pair<std::string, std::optional<std::int64_t>> settings;
    if (p.next()) {
      settings.first = value_text(p.get(0));
      if (!is_null(p.get(1))) settings.second = as_integer(p.get(1));
    }
    p.reset();
    discount_settings_ = settings;
  }
  if (discount_settings_->first == "I" &&
      (!discount_settings_->second || *discount_settings_->second <= 0)) {
    // Every line fails the same way: the box is shown for the first one only.
    if (!discount_warning_shown_) {
      discount_warning_shown_ = true;
      ShowMessageBox(request_.ui(),
                     "Nos parametros financeiros foi informado que quando houver desconto terá "
                     "que gerar uma instrução de abatimento porém a mesma não foi configurada, por "
                     "favor, informe-a na aba \"Cobrança, quadro Arquivos Remessa/Retorno, campo "
                     "Forma de Desconto",
                     static_cast<int>(BoxKind::warning));
    }
    // Thrown for each such line, even when the box is not shown again; the import loop catches it,
    // cancels the row and reports the line.
    throw SilentAbort();
  }

  // Settlement parameters of the title.
  for (const auto& [column, c] : {std::pair{"CODIGO_EMPRESA", Col::CODIGO_EMPRESA},
                                  std::pair{"CONTA_ACRESCIMO1", Col::CONTA_ACRESCIMO1},
                                  std::pair{"CONTA_DESCONTO1", Col::CONTA_DESCONTO1},
                                  std::pair{"CODIGO_TIPO_BAIXA", Col::CODIGO_TIPO_BAIXA},
                                  std::pair{"CODIGO_HISTORICO", Col::CODIGO_HISTORICO}}) {
    // A null in the title's data clears the column instead of storing 0, so "not configured" stays
    // distinct from a real code.
    const Field f = q.field(column);
    if (q.is_null(f)) clear(c);
    else set_number(c, q.number(f));
  }
  for (const auto& [column, c] : {std::pair{"CODIGO_ESPECIE_MOVIMENTO", Col::CODIGO_ESPECIE_MOVIMENTO},
                                  std::pair{"NUMERO_TITULO", Col::NUMERO_TITULO},
                                  std::pair{"VALOR_LIQUIDAR_RETORNO", Col::VALOR_LIQUIDAR_RETORNO}}) {
    const Field f = q.field(column);
    if (q.is_null(f)) clear(c);
    else set_text(c, std::string(q.text(f)));
  }
  // A bank number of "." flags the row so that the title's number gets updated.
  set_integer(Col::ATUALIZA_NOSSO_NUMERO, q.text(q.field("NOSSO_NUMERO")) == "." ? 1 : 0);

  // Amounts.
  if (title_found) {
    const Decimal open_value = q.number(q.field("VALOR"));
    const Decimal paid = rows_.number(col(Col::VALOR_PAGO));
    Decimal discount, surcharge, gross;
    const std::optional<DateTime> movement = rows_.datetime(col(Col::DATA_MOVIMENTO));
    const std::optional<DateTime> discount_date = q.datetime(q.field("DATA_DESCONTO"));
    const Decimal rate = q.number(q.field("DESCONTO"));
    // The discount rule needs both dates: a title without a discount date, or a line without a
    // movement date, falls to the paid-less rule.
    if (paid > open_value) {
      // With 103.00 paid on 100.00 open, the surcharge is 3.00, the gross amount stays at 100.00
      // and there is no discount.
      surcharge = paid - open_value;
      gross = open_value;
    } else if (movement && discount_date && movement->date_only() <= discount_date->date_only() &&
               rate > Decimal() && q.integer(q.field("QTD_RECEBIMENTO")) == 0) {
      // Rate in percent; the discount is kept in cents.
      const Decimal product = open_value * rate;
      // The higher scale divides by 100 without loss before the single rounding: 123.45 at 2.5
      // percent gives 308.625, then 3.08625, then 3.09.
      discount = Decimal(product.units(), product.scale() + 2).round_half_up(2);
      gross = paid + discount;
    } else if (paid < open_value && !paid.is_zero()) {
      // Outside the discount period the missing part still counts as a discount: 95.00 paid on
      // 100.00 gives 5.00. The test for zero keeps a line without payment from being taken here
      // for a full discount.
      discount = open_value - paid;
      gross = paid + discount;
    } else {
      gross = paid;
    }
    set_number(Col::VALOR_TITULO, open_value);
    // Replaces the discount the layout may have stored from the file, so the row's amounts agree
    // with each other.
    set_number(Col::VALOR_DESCONTO, discount);
    set_number(Col::VALOR_ACRESCIMO, surcharge);
    set_number(Col::VALOR_PAGO, paid);
    set_number(Col::VALOR_BRUTO, gross);
    const Field q_open = q.field("VALOR_ABERTO");
    if (q.is_null(q_open)) clear(Col::VALOR_ABERTO);
    else set_number(Col::VALOR_ABERTO, q.number(q_open));
  }

  set_text(Col::NUMERO_CONTA_CORRENTE, std::string(q.text(q.field("NUMERO_CONTA"))));
  set_text(Col::DIGITO_CONTA_CORRENTE, std::string(q.text(q.field("DIGITO_CONTA"))));
  set_text(Col::NUMERO_AGENCIA, std::string(q.text(q.field("CODIGO_AGENCIA"))));
  set_text(Col::DIGITO_AGENCIA, std::string(q.text(q.field("DIGITO_AGENCIA"))));
  return found;
}

}  // namespace cobranca::retorno
