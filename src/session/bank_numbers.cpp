/*
 * Turns a title's stored number into the fixed-width form its bank reports, and builds digit-only
 * keys, both callable from SQL. The per-bank functions strip an input to its digits and pad or cut
 * it to the bank's width. They are reached by two paths: a lookup by title loads one row into a
 * TitleNumberInput and lets computed() choose the function by bank code, while the return-import
 * routines pass their SQL arguments straight to the functions. A changed width therefore alters
 * both results. The last two routines are plain lookups in bank setup tables.
 */
#include "session/bank_numbers.h"

#include "common/errors.h"
#include "common/text.h"
#include "session/sqlite_database.h"

namespace cobranca {

// Compares against the ASCII range, so letters, punctuation and every byte of a multi-byte UTF-8
// character drop out: "12.3-X" gives "123". Text without digits gives an empty string, which
// callers have to tell apart from zero.
std::string digits_of(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c >= '0' && c <= '9') out.push_back(c);
  return out;
}

namespace {

// Expects digits only. An empty input is answered with "0" just like "000", so callers test for
// emptiness first.
std::string without_leading_zeros(std::string_view digits) {
  const auto first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return "0";
  return std::string(digits.substr(first));
}

// Zeros in front up to width digits; the last width digits are kept.
std::string fill(std::string_view digits, std::size_t width) {
  // Overlong input loses its leading digits without an error: "123456" at width 4 becomes "3456".
  if (digits.size() >= width) return std::string(digits.substr(digits.size() - width));
  return std::string(width - digits.size(), '0') + std::string(digits);
}

// Non-digits go before the width is applied, so separators never take up a position. Text with no
// digit at all becomes a full row of zeros.
std::string fill_digits(std::string_view text, std::size_t width) { return fill(digits_of(text), width); }

}  // namespace

// Works on text throughout, so a number of any length cannot overflow. "AB-007" gives "7" and
// "000" gives "0".
std::optional<std::string> digits_value(std::string_view text) {
  const std::string d = digits_of(text);
  // Without this test a text that has no digits would come out as "0" and look like a real zero.
  if (d.empty()) return std::nullopt;
  return without_leading_zeros(d);
}

// Stricter than digits_value: one foreign character rejects the whole text. " +012 " gives "12",
// while "12-3" and "-5" give nullopt.
std::optional<std::string> number_value(std::string_view text) {
  std::string_view t = trim(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused as well as a blank text.
  if (t.empty()) return std::nullopt;
  for (char c : t)
    if (c < '0' || c > '9') return std::nullopt;
  return without_leading_zeros(t);
}

namespace bank_number {

// Keeps what stands between the first slash and the last dash after it: "09/00012345-7" becomes
// "00012345", then "00000012345". The cuts must come before the digit filter, which would
// otherwise merge the prefix and the suffix into the number.
std::string bradesco(std::string_view, std::string_view number) {
  std::string_view n = trim(number);
  if (const auto slash = n.find('/'); slash != std::string_view::npos) n = n.substr(slash + 1);
  if (const auto dash = n.rfind('-'); dash != std::string_view::npos) n = n.substr(0, dash);
  return fill_digits(n, 11);
}

// An agreement code of 7 or more characters selects the 17-digit form, a shorter one the 11-digit
// form.
std::string brasil(std::string_view number, std::int64_t agreement_length) {
  return fill_digits(number, agreement_length >= 7 ? 17 : 11);
}

// Both forms have 17 digits. With the flag "S", in either case, the number fills them all;
// otherwise the portfolio takes the first 2, so portfolio "14" and number "123" give
// "14000000000000123".
std::string caixa(std::string_view portfolio, std::string_view number, std::string_view cobrebemx) {
  if (iequals(trim(cobrebemx), "S")) return fill_digits(number, 17);
  return fill_digits(portfolio, 2) + fill_digits(number, 15);
}

std::string hsbc(std::string_view number) { return fill_digits(number, 11); }
// BIC returns 8 digits (127-134): "0" and these 7; the agency is not part of them.
std::string bicbanco(std::string_view, std::string_view number) { return fill_digits(number, 7); }
// Unibanco returns 10 digits (63-72).
std::string unibanco(std::string_view number) { return fill_digits(number, 10); }
// Safra returns 8 digits (63-70).
std::string safra(std::string_view number) { return fill_digits(number, 8); }
std::string citibank(std::string_view number) { return fill_digits(number, 12); }
std::string santander(std::string_view number) { return fill_digits(number, 8); }
// Rural returns the 7 digits alone (63-69); the company identification is not part of them.
std::string rural(std::string_view, std::string_view last7) { return fill_digits(last7, 7); }

// Answers 9 digits: the 8 of the number and a modulo 11 check digit. Agency, post and beneficiary
// only feed the check digit and do not appear in the result.
std::string sicredi(std::string_view agency, std::string_view post, std::string_view beneficiary,
                    std::string_view number) {
  const std::string n = fill_digits(number, 8);
  // The fixed widths matter, because a digit's weight depends on its distance from the right end.
  const std::string all = fill_digits(agency, 4) + fill_digits(post, 2) + fill_digits(beneficiary, 5) + n;
  int sum = 0, weight = 2;
  // Weights run 2 to 9 from the rightmost digit and then start again at 2. With agency, post,
  // beneficiary and number all "1", the ones meet weights 9, 7, 2 and 2: the sum is 20, the
  // remainder 9, the check digit 2 and the result "000000012".
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  int dv = 11 - sum % 11;
  // Remainders 0 and 1 give 11 and 10, which do not fit in one digit and become 0.
  if (dv > 9) dv = 0;
  return n + char('0' + dv);
}

std::optional<std::string> computed(const TitleNumberInput& in) {
  // A null, a blank and a single "." all count as having no number.
  if (!in.stored || trim(*in.stored).empty() || trim(*in.stored) == ".") return std::nullopt;
  const std::string stored(trim(*in.stored));
  // For a portfolio that does not print boletos the stored number is taken as it stands, with no
  // padding and no check digit.
  if (!in.prints_boleto) return stored;
  std::string out;
  switch (in.bank) {
    case 1:
      out = brasil(stored, static_cast<std::int64_t>(utf8_length(in.company_code_at_bank)));
      break;
    case 104:
      out = caixa(in.portfolio_code, stored, in.cobrebemx);
      break;
    case 237:
      out = bradesco(in.portfolio_code, stored);
      break;
    // The 11 digits from bradesco() are cut to the last 8: "12345678901" becomes "45678901".
    case 653:
      // Voiter returns 8 digits (63-70).
      out = fill(bradesco(in.portfolio_code, stored), 8);
      break;
    // Takes the same route but widens, putting four zeros before the 11 digits.
    case 348:
      // Sifra returns 15 digits (127-141).
      out = fill(bradesco(in.print_code, stored), 15);
      break;
    case 633:
      // Rendimento returns 13 digits (95-107).
      out = fill(bradesco(in.portfolio_code, stored), 13);
      break;
    case 229:
      // Cruzeiro do Sul returns 12 digits (63-74).
      out = fill(bradesco(in.portfolio_code, stored), 12);
      break;
    case 246:
      // Only titles of bank 237 have a number here; a title of bank 246 has none.
      return std::nullopt;
    case 224:
      out = stored;
      break;
    case 707:
      // Daycoval returns 8 digits (63-70).
      out = fill(bradesco(in.variation, stored), 8);
      break;
    case 399:
      out = hsbc(stored);
      break;
    case 637:
      // Sofisa returns 13 digits (95-107).
      out = fill(hsbc(stored), 13);
      break;
    case 320:
      out = "0";
      out += bicbanco(in.agency, stored);
      break;
    case 409:
      out = unibanco(stored);
      break;
    case 422:
      out = safra(stored);
      break;
    case 745:
      out = citibank(stored);
      break;
    case 353:
    case 33:
    case 4:
      out = santander(stored);
      break;
    // The last 7 are counted in characters before non-digits are dropped. "12345678-9" is cut to
    // "45678-9", which gives "456789" and, padded, "0456789".
    case 453: {
      const std::size_t len = utf8_length(stored);
      const std::string last7 = len > 7 ? stored.substr(utf8_offset(stored, len - 7)) : stored;
      out = rural(in.identification, last7);
      break;
    }
    case 748:
      out = sicredi(in.agency, in.post, in.beneficiary, stored);
      break;
    // A bank without a rule of its own keeps the trimmed stored number.
    default:
      out = stored;
  }
  return std::string(trim(out));
}

}  // namespace bank_number

namespace {

std::string text_arg(const std::vector<Value>& a, std::size_t i) {
  return i < a.size() ? value_text(a[i]) : std::string();
}
std::string number_arg(const std::vector<Value>& a, std::size_t i) {
  // A missing stored number reaches the database functions as "0".
  if (i >= a.size() || is_null(a[i])) return "0";
  return value_text(a[i]);
}
std::int64_t integer_arg(const std::vector<Value>& a, std::size_t i) {
  if (i >= a.size()) return 0;
  if (const auto* n = std::get_if<std::int64_t>(&a[i])) return *n;
  if (const auto* d = std::get_if<Decimal>(&a[i])) return d->round_half_even(0).units();
  if (const auto* s = std::get_if<std::string>(&a[i]))
    if (auto d = Decimal::parse(*s)) return d->round_half_even(0).units();
  return 0;
}
Value optional_text(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }

}  // namespace

// Nulls are answered with null before any conversion. For text without digits the functions
// differ: COBRANCA_DIGITS gives an empty string, the two value functions give null.
void install_schema_functions(SqliteDatabase& db) {
  db.register_function("COBRANCA_DIGITS", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    if (is_null(a[0])) return Value();
    return Value(digits_of(value_text(a[0])));
  });
  db.register_function("COBRANCA_DIGITS_VALUE", 1,
                       [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
                         if (is_null(a[0])) return Value();
                         return optional_text(digits_value(value_text(a[0])));
                       });
  db.register_function("COBRANCA_NUMBER_VALUE", 1,
                       [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
                         if (is_null(a[0])) return Value();
                         return optional_text(number_value(value_text(a[0])));
                       });
  db.register_function(
      "COBRANCA_NOSSO_NUMERO_TITULO", 1, [](SqliteDatabase& d, const std::vector<Value>& a) -> Value {
        // The left joins keep the row of a title that lacks a portfolio or account. Without a
        // portfolio IMPRIME_BOLETO is null, which reads as 0, so computed() answers the stored
        // number unchanged.
        Query& q = d.cached(
            "SELECT T.CODIGO_BANCO, T.NUMERO_TITULO_BANCO, K.IMPRIME_BOLETO, "
            "COALESCE(NULLIF(TRIM(K.CODIGO_REMESSA), ''), K.CODIGO_IMPRESSAO), K.CODIGO_IMPRESSAO, "
            "K.VARIACAO_CARTEIRA, C.CODIGO_EMPRESA_BANCO, C.UTILIZA_COBREBEMX, "
            "C.IDENTIFICACAO_EMPRESA_COBRANCA, C.POSTO_AGENCIA, "
            "COALESCE(NULLIF(C.CODIGO_CEDENTE, ''), C.NUMERO_CONTA), A.PREFIXO_AGENCIA "
            "FROM QUIBA_FIN.TITULO_RECEBER T "
            "LEFT JOIN QUIBA_FIN.CARTEIRA_COBRANCA K ON K.CODIGO_CARTEIRA = T.CODIGO_CARTEIRA "
            "LEFT JOIN QUIBA_FIN.CONTA_CORRENTE C "
            "  ON C.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE "
            "LEFT JOIN QUIBA_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA "
            "WHERE T.SEQUENCIAL_TITULO_RECEBER = :titulo");
        q.bind("titulo", a[0]);
        if (!q.next()) return Value();
        bank_number::TitleNumberInput in;
        in.bank = integer_arg({q.get(0)}, 0);
        const Value stored = q.get(1);
        // A null leaves the field unset, which computed() reads as no number.
        if (!is_null(stored)) in.stored = value_text(stored);
        in.prints_boleto = integer_arg({q.get(2)}, 0) != 0;
        in.portfolio_code = value_text(q.get(3));
        in.print_code = value_text(q.get(4));
        in.variation = value_text(q.get(5));
        in.company_code_at_bank = value_text(q.get(6));
        in.cobrebemx = value_text(q.get(7));
        in.identification = value_text(q.get(8));
        in.post = value_text(q.get(9));
        in.beneficiary = value_text(q.get(10));
        in.agency = value_text(q.get(11));
        // All columns are copied out by now. Resetting ends the SELECT, which in SQLite could
        // otherwise hold its read transaction open.
        q.reset();
        return optional_text(bank_number::computed(in));
      });
}

// Number arguments go through number_arg, so a null one is formatted as zero: the HSBC routine
// then gives eleven zeros. Each argument's position in SQL must match the index read here.
void install_retorno_routines(SqliteDatabase& db) {
  const std::string pkg = "QUIBA_FIN.PKG_REMESSA.";
  db.register_function(pkg + "NUMERO_TITULO_BRADESCO", 2, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::bradesco(text_arg(a, 0), number_arg(a, 1));
  });
  db.register_function(pkg + "NUMERO_TITULO_BRASIL", 2, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::brasil(number_arg(a, 0), integer_arg(a, 1));
  });
  db.register_function(pkg + "NUMERO_TITULO_BANCO_CEF", 3, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::caixa(text_arg(a, 0), number_arg(a, 1), text_arg(a, 2));
  });
  db.register_function(pkg + "NUMERO_TITULO_HSBC", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::hsbc(number_arg(a, 0));
  });
  db.register_function(pkg + "NUMERO_TITULO_BICBANCO", 2, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::bicbanco(text_arg(a, 0), number_arg(a, 1));
  });
  db.register_function(pkg + "NUMERO_TITULO_UNIBANCO", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::unibanco(number_arg(a, 0));
  });
  db.register_function(pkg + "NUMERO_TITULO_SAFRA", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::safra(number_arg(a, 0));
  });
  db.register_function(pkg + "NUMERO_TITULO_CITIBANK", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::citibank(number_arg(a, 0));
  });
  db.register_function(pkg + "NUMERO_TITULO_SANTANDER", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::santander(number_arg(a, 0));
  });
  db.register_function(pkg + "NUMERO_TITULO_RURAL", 2, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::rural(text_arg(a, 0), number_arg(a, 1));
  });
  db.register_function(pkg + "NUMERO_TITULO_SICREDI", 4, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    return bank_number::sicredi(text_arg(a, 0), text_arg(a, 1), text_arg(a, 2), number_arg(a, 3));
  });

  db.register_function(
      "QUIBA_FIN.PKG_INSTRUCAO_COBRANCA.TROCA_INSTRUCAO_COBRANCA", 3,
      [](SqliteDatabase& d, const std::vector<Value>& a) -> Value {
        // "RET" goes from the bank's instruction code to the internal one, among instructions that
        // do not generate a remittance, lowest code first. Any other direction goes from internal
        // to bank code, among those that do. No match gives null.
        const std::string direction = ascii_upper(trim(text_arg(a, 2)));
        Query& q = d.cached(
            direction == "RET"
                ? "SELECT B.CODIGO_INSTRUCAO_COBRANCA FROM QUIBA_FIN.INSTRUCAO_BANCO B "
                  "JOIN QUIBA_FIN.INSTRUCAO_COBRANCA I "
                  "  ON I.CODIGO_INSTRUCAO_COBRANCA = B.CODIGO_INSTRUCAO_COBRANCA "
                  "WHERE B.CODIGO_BANCO = :banco AND B.CODIGO_INSTRUCAO = :codigo "
                  "AND COALESCE(I.GERA_REMESSA, 0) = 0 "
                  "ORDER BY B.CODIGO_INSTRUCAO_COBRANCA LIMIT 1"
                : "SELECT B.CODIGO_INSTRUCAO FROM QUIBA_FIN.INSTRUCAO_BANCO B "
                  "JOIN QUIBA_FIN.INSTRUCAO_COBRANCA I "
                  "  ON I.CODIGO_INSTRUCAO_COBRANCA = B.CODIGO_INSTRUCAO_COBRANCA "
                  "WHERE B.CODIGO_BANCO = :banco AND B.CODIGO_INSTRUCAO_COBRANCA = :codigo "
                  "AND COALESCE(I.GERA_REMESSA, 0) = 1 LIMIT 1");
        q.bind("banco", Value(integer_arg(a, 0)));
        q.bind("codigo", Value(integer_arg(a, 1)));
        // The value has to be taken before the reset, which leaves the current row.
        Value out = q.next() ? q.get(0) : Value();
        q.reset();
        return out;
      });

  db.register_function(
      "QUIBA_FIN.PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO", 3,
      [](SqliteDatabase& d, const std::vector<Value>& a) -> Value {
        // A row for the requested portfolio wins over the general row with portfolio 0, because
        // the higher code sorts first. With rows for 0 and 9, asking for 9 finds its own row and
        // asking for 5 falls back to 0.
        Query& q = d.cached(
            "SELECT SEQUENCIAL_CONTA_LIQUIDACAO FROM QUIBA_FIN.CONTA_LIQUIDACAO_RETORNO "
            "WHERE SEQUENCIAL_CONTA_CORRENTE = :conta AND CARTEIRA_BANCO IN (:carteira, 0) "
            "ORDER BY CARTEIRA_BANCO DESC LIMIT 1");
        q.bind("conta", Value(integer_arg(a, 0)));
        q.bind("carteira", Value(integer_arg(a, 2)));
        Value out = q.next() ? q.get(0) : Value();
        q.reset();
        return out;
      });
}

}  // namespace cobranca
