#include "session/routines.h"

#include "common/errors.h"
#include "common/text.h"
#include "session/bank_numbers.h"
#include "session/role_verifier.h"
#include "session/sqlite_database.h"

namespace cobranca {

void store_role_verifier(SqliteDatabase& db, const std::string& role, const std::string& password,
                         VerifierCost cost) {
  // The Argon2id string carries its own salt: the SALT column stays empty.
  auto q = db.query(
      "INSERT OR REPLACE INTO main.ROLES (ROLE_NAME, SALT, VERIFIER) VALUES (:r, '', :v)");
  q->bind("r", Value(ascii_upper(role)));
  q->bind("v", Value(make_role_verifier(password, cost)));
  q->execute();
}

void install_session_routines(SqliteDatabase& db) {
  // SET ROLE name IDENTIFIED BY password: the role must exist and the password must match its
  // stored verifier. A verifier of the older salted SHA-256 form is rewritten as Argon2id at
  // its first successful check.
  db.register_procedure("SET ROLE", [](RoutineCall& c) {
    const std::string role = ascii_upper(value_text(c.in("P1")));
    const std::string password = value_text(c.in("P2"));
    std::string salt, verifier;
    {
      auto q = c.db.query("SELECT SALT, VERIFIER FROM main.ROLES WHERE ROLE_NAME = :r");
      q->bind("r", Value(role));
      if (!q->next()) throw DbError(1, "ORA-01919: role '" + role + "' does not exist");
      salt = value_text(q->get(0));
      verifier = value_text(q->get(1));
    }
    const VerifierCheck check = check_role_verifier(salt, verifier, password);
    if (check == VerifierCheck::refused)
      throw DbError(1, "ORA-01979: missing or invalid password for role '" + role + "'");
    if (check == VerifierCheck::accepted_old_form) {
      // Only where the old verifier is still the stored one, so that connections upgrading at
      // once leave one new verifier. The login does not wait on the rewrite: while another
      // program holds the database's write lock past the busy wait, or on a read-only file, the
      // old verifier stays and the next login tries again.
      try {
        auto u = c.db.query(
            "UPDATE main.ROLES SET SALT = '', VERIFIER = :v "
            "WHERE ROLE_NAME = :r AND SALT = :s AND VERIFIER = :old");
        u->bind("v", Value(make_role_verifier(password)));
        u->bind("r", Value(role));
        u->bind("s", Value(salt));
        u->bind("old", Value(verifier));
        u->execute();
      } catch (const DbError&) {
      }
    }
    c.db.enabled_role = role;
  });
  // Applies the session's national-language settings; the embedded database always reads
  // dates as ISO texts and numbers with '.', so this only marks the session.
  db.register_procedure("QUIBA.SET_NLS_PARAMETERS", [](RoutineCall& c) { c.db.nls_applied = true; });
  // Current company of the session: the first argument, a bound parameter or a literal.
  db.register_procedure("QUIBA.PKG_QUIBA.SET_EMPRESA", [](RoutineCall& c) {
    const Value& v = c.in("P1");
    if (const auto* d = std::get_if<Decimal>(&v)) c.db.company = d->to_double();
    else if (const auto* i = std::get_if<std::int64_t>(&v)) c.db.company = static_cast<double>(*i);
    else c.db.company = 0;
  });
  db.register_function("QUIBA.PKG_QUIBA.EMPRESA_ATUAL", 0,
                       [](SqliteDatabase& d, const std::vector<Value>&) -> Value {
                         return Decimal::parse(std::to_string(d.company)).value_or(Decimal());
                       });
  // The same company under the package's reading name.
  db.register_function("QUIBA.PKG_QUIBA.GET_EMPRESA", 0,
                       [](SqliteDatabase& d, const std::vector<Value>&) -> Value {
                         return Decimal::parse(std::to_string(d.company)).value_or(Decimal());
                       });
  // Digits of a text, in order; null for null.
  db.register_function("QUIBA.SO_NUMERO", 1,
                       [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
                         if (is_null(a[0])) return Value();
                         std::string out;
                         for (char ch : value_text(a[0]))
                           if (ch >= '0' && ch <= '9') out.push_back(ch);
                         return Value(out);
                       });
  // Kobold factoring: check digit of a title number (agency, account, wallet and number joined).
  // Modulo 11 over the digits of the text, other characters ignored, weights 2 to 7 from the
  // right, repeating; the digit is 11 minus the remainder, "0" for remainder 0 and "P" for
  // remainder 1. Null for null.
  db.register_function("QUIBA_FIN.PKG_REMESSA.NUMERO_TITULO_KOBOLD", 1,
                       [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
                         if (is_null(a[0])) return Value();
                         const std::string text = value_text(a[0]);
                         int sum = 0, weight = 2;
                         for (auto it = text.rbegin(); it != text.rend(); ++it) {
                           if (*it < '0' || *it > '9') continue;
                           sum += (*it - '0') * weight;
                           weight = weight == 7 ? 2 : weight + 1;
                         }
                         const int remainder = sum % 11;
                         if (remainder == 0) return Value(std::string("0"));
                         if (remainder == 1) return Value(std::string("P"));
                         return Value(std::to_string(11 - remainder));
                       });
  // Customer-occurrences report: the ERP's document formatting functions and the date part of
  // a date. A document is its digits, zero-filled in front to 14 (CNPJ, "99.999.999/9999-99")
  // or 11 (CPF, "999.999.999-99"); longer digit strings come back as their digits. Null for null.
  const auto format_document = [](const Value& v, std::size_t width,
                                  std::initializer_list<std::pair<std::size_t, char>> marks) -> Value {
    if (is_null(v)) return Value();
    std::string digits;
    for (char ch : value_text(v))
      if (ch >= '0' && ch <= '9') digits.push_back(ch);
    if (digits.size() > width) return Value(digits);
    digits.insert(0, width - digits.size(), '0');
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      for (const auto& [pos, mark] : marks)
        if (pos == i) out.push_back(mark);
      out.push_back(digits[i]);
    }
    return Value(out);
  };
  db.register_function("QUIBA.FORMATA_CNPJ", 1,
                       [format_document](SqliteDatabase&, const std::vector<Value>& a) -> Value {
                         return format_document(a[0], 14, {{2, '.'}, {5, '.'}, {8, '/'}, {12, '-'}});
                       });
  db.register_function("QUIBA.FORMATA_CPF", 1,
                       [format_document](SqliteDatabase&, const std::vector<Value>& a) -> Value {
                         return format_document(a[0], 11, {{3, '.'}, {6, '.'}, {9, '-'}});
                       });
  // TRUNC(date): the date at midnight; null for null or a text that is not a date.
  db.register_function("TRUNC", 1, [](SqliteDatabase&, const std::vector<Value>& a) -> Value {
    if (const auto* t = std::get_if<DateTime>(&a[0])) return t->date_only();
    if (const auto* s = std::get_if<std::string>(&a[0]))
      if (auto d = DateTime::parse_iso(*s)) return d->date_only();
    return Value();
  });
}

void install_routines(SqliteDatabase& db) {
  install_session_routines(db);
  install_retorno_routines(db);
}

}  // namespace cobranca
