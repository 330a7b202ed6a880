/*
 * Turns the JSON text of a request into Title rows, and writes computed boletos and read lines
 * back out as JSON. parse_request_json runs a SAX handler whose states accept one shape, an object
 * holding an array of flat row objects: a key selects a column and the scalar after it fills that
 * column in the newest row. A departure from that shape throws InputError at once, so no partly
 * read list is returned. Output is plain appended text, with values escaped by json_string.
 */
#include "boleto/request.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/errors.h"

namespace cobranca::boleto {

namespace {

// Reads {"boletos": [{...}, ...]} without building a JSON tree; numbers keep the text they were
// written with.
class RequestSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  RequestSax(std::vector<Title>& titles, std::string source) : titles_(titles), source_(std::move(source)) {}

  bool null() override { return scalar(std::nullopt, "null"); }
  bool boolean(bool) override { return fail("a true/false value is no column value"); }
  bool number_integer(number_integer_t v) override { return scalar(std::to_string(v), "number"); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v), "number"); }
  // Uses the literal's text, not the parsed double, so 10.50 stays "10.50" and no binary rounding
  // reaches an amount. Integers too large for 64 bits arrive here too.
  bool number_float(number_float_t, const string_t& s) override { return scalar(s, "number"); }
  bool string(string_t& v) override { return scalar(std::move(v), "string"); }
  bool binary(binary_t&) override { return fail("binary values are not accepted"); }

  bool start_object(std::size_t) override {
    if (state_ == State::start) {
      state_ = State::top;
      return true;
    }
    if (state_ == State::rows) {
      // Appended before its keys are read, so scalar can write to back() and an error message can
      // use size() as the 1-based row.
      titles_.emplace_back();
      state_ = State::row;
      return true;
    }
    return fail("unexpected object");
  }
  bool end_object() override {
    if (state_ == State::top) {
      state_ = State::done;
      return true;
    }
    if (state_ == State::row) {
      state_ = State::rows;
      return true;
    }
    return fail("unexpected end of object");
  }
  bool start_array(std::size_t) override {
    if (state_ != State::rows_value) return fail("unexpected array");
    state_ = State::rows;
    return true;
  }
  bool end_array() override {
    if (state_ != State::rows) return fail("unexpected end of array");
    state_ = State::top;
    // Set at the closing bracket, so an empty array counts as present and gives zero titles.
    seen_rows_ = true;
    return true;
  }
  bool key(string_t& k) override {
    if (state_ == State::top) {
      if (k != "boletos") return fail("unknown key \"" + k + "\" (expected boletos)");
      state_ = State::rows_value;
      return true;
    }
    if (state_ == State::row) {
      column_ = find_column(k);
      if (!column_)
        return fail("row " + std::to_string(titles_.size()) + ": unknown column \"" + k + "\"");
      state_ = State::cell_value;
      return true;
    }
    return fail("unexpected key \"" + k + "\"");
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Library messages open with a bracketed tag such as [json.exception.parse_error.101]; only
    // the text after it is kept.
    std::string msg = ex.what();
    if (const auto p = msg.find("] "); p != std::string::npos) msg = msg.substr(p + 2);
    throw InputError(source_ + ": " + msg);
  }

  // Needed after parsing because a bare {} is well-formed JSON and passes the handlers without an
  // error.
  void finish() const {
    if (!seen_rows_) fail("no \"boletos\" array");
  }

 private:
  // The two _value states wait for what follows a key. {"boletos":[{"VALOR":1}]} passes through
  // start, top, rows_value, rows, row, cell_value, row, rows, top, done.
  enum class State { start, top, rows_value, rows, row, cell_value, done };

  bool scalar(std::optional<std::string> v, const char* kind) {
    if (state_ != State::cell_value) return fail(std::string("unexpected ") + kind);
    // An empty text is no value, as an empty CSV cell.
    if (v && v->empty()) v.reset();
    // Null or empty text clears the column, so if a row repeats a key the last value wins, even a
    // null.
    titles_.back().*(column_->member) = std::move(v);
    state_ = State::row;
    return true;
  }

  // Returns bool only so that handlers can write "return fail(...)"; it leaves by exception.
  [[noreturn]] bool fail(const std::string& what) const { throw InputError(source_ + ": " + what); }

  std::vector<Title>& titles_;
  std::string source_;
  State state_ = State::start;
  const Column* column_ = nullptr;
  bool seen_rows_ = false;
};

void json_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // char may be signed: without the cast, UTF-8 bytes from 0x80 up would compare below 0x20
        // and be escaped instead of copied.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Expects a non-negative amount: 123405 gives "1234.05", and 5 gives "0.05" because both decimals
// are written separately.
std::string cents_text(std::int64_t cents) {
  std::string s = std::to_string(cents / 100);
  const int c = static_cast<int>(cents % 100);
  s += '.';
  s += static_cast<char>('0' + c / 10);
  s += static_cast<char>('0' + c % 10);
  return s;
}

}  // namespace

std::vector<Title> parse_request_json(std::string_view text, const std::string& source) {
  std::vector<Title> titles;
  RequestSax sax(titles, source);
  nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
  sax.finish();
  return titles;
}

std::vector<Title> read_request_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot read request file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parse_request_json(text.str(), path);
}

bool set_column(Title& title, std::string_view name, std::string value) {
  const Column* c = find_column(name);
  if (!c) return false;
  if (value.empty()) {
    (title.*(c->member)).reset();
  } else {
    title.*(c->member) = std::move(value);
  }
  return true;
}

std::string boletos_json(const std::vector<Boleto>& boletos) {
  std::string out = "{\"boletos\": [";
  bool first = true;
  for (const auto& b : boletos) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += "{\"NOSSO_NUMERO_FORMATADO\": ";
    json_string(out, b.nosso_numero_formatado);
    out += ", \"AGENCIA_CODIGO_BENEFICIARIO\": ";
    json_string(out, b.agencia_codigo_beneficiario);
    out += ", \"FATOR_VENCIMENTO\": ";
    json_string(out, b.fator_vencimento);
    out += ", \"CODIGO_BARRAS\": ";
    json_string(out, b.codigo_barras);
    out += ", \"LINHA_DIGITAVEL\": ";
    json_string(out, b.linha_digitavel);
    out += "}";
  }
  // Without boletos the array closes on the same line; otherwise the closing bracket gets its own.
  out += boletos.empty() ? "]}\n" : "\n]}\n";
  return out;
}

std::string parsed_line_json(const ParsedLine& p) {
  std::string out = "{\"BANCO\": ";
  json_string(out, p.banco);
  out += ", \"MOEDA\": ";
  json_string(out, std::string(1, p.moeda));
  out += ", \"FATOR_VENCIMENTO\": ";
  json_string(out, p.fator_vencimento);
  out += ", \"DATA_VENCIMENTO\": ";
  if (p.vencimento) {
    json_string(out, p.vencimento->iso_date());
  } else {
    out += "null";
  }
  out += ", \"VALOR\": ";
  json_string(out, cents_text(p.valor_centavos));
  out += ", \"CAMPO_LIVRE\": ";
  json_string(out, p.campo_livre);
  out += ", \"CODIGO_BARRAS\": ";
  json_string(out, p.codigo_barras);
  out += ", \"LINHA_DIGITAVEL\": ";
  json_string(out, p.linha_digitavel);
  out += "}\n";
  return out;
}

}  // namespace cobranca::boleto
