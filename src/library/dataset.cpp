/*
 * Default behaviour for datasets that override only part of the interface, plus the value
 * conversions they share. The typed readers go through value(), which by default is built from
 * is_null() and text(), so a dataset supplying those two gets numbers and dates as well. Null and
 * blank cells read as zero or as no date, while malformed text raises DataError. Parameter and
 * editing calls are refused unless a subclass overrides them.
 */
#include "library/dataset.h"

#include "common/errors.h"
#include "common/text.h"

namespace cobranca {

std::string value_text(const Value& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(Decimal d) const { return d.to_string(); }
    std::string operator()(const ExactNumber& n) const { return n.text(); }
    std::string operator()(const DateTime& d) const {
      // Midnight is taken as a date without a time: 5 March 2024 at 00:00:00 gives 05/03/2024, at
      // 14:30:00 it gives 05/03/2024 14:30:00.
      if (d.hour == 0 && d.minute == 0 && d.second == 0) return d.format("dd/mm/yyyy");
      return d.format("dd/mm/yyyy hh:nn:ss");
    }
  };
  return std::visit(Visitor{}, v);
}

Field Dataset::field(std::string_view column) const {
  const Field f = find_field(column);
  if (!f) throw DataError(std::string(name()) + ": Field '" + std::string(column) + "' not found");
  return f;
}

// The result is false even though out has been filled, so false does not mean failure; out needs
// room for count views.
bool Dataset::texts(const Field* fields, std::size_t count, std::string_view* out) const {
  for (std::size_t i = 0; i < count; ++i) out[i] = text(fields[i]);
  return false;
}

// Null is tested first to keep it distinct from an empty string. The text is copied, so the value
// does not depend on the view's lifetime.
Value Dataset::value(Field f) const {
  if (is_null(f)) return Value();
  return Value(std::string(text(f)));
}


Decimal Dataset::number(Field f) const { return number_of_value(value(f)); }

// An int64 is returned as it is, without a detour through Decimal. Other values round half to
// even: 2.5 gives 2 and 3.5 gives 4.
std::int64_t Dataset::integer(Field f) const {
  const Value v = value(f);
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  return number_of_value(v).round_half_even(0).units();
}

// Follows the text rules of number_of_value, but parses the view directly and copies it only for
// the error message.
Decimal Dataset::text_number(Field f) const {
  if (is_null(f)) return Decimal();
  const std::string_view s = text(f);
  if (trim(s).empty()) return Decimal();
  if (const auto d = Decimal::parse(s)) return *d;
  throw DataError("'" + std::string(s) + "' is not a valid floating point value");
}

Decimal number_of_value(const Value& v) {
  if (const auto* d = std::get_if<Decimal>(&v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return Decimal(*i);
  if (const auto* n = std::get_if<ExactNumber>(&v)) {
    // A number that does not fit a Decimal is an error, not silently rounded.
    if (const auto d = n->decimal()) return *d;
    throw DataError("the number " + n->text() + " is too long for a decimal");
  }
  if (cobranca::is_null(v)) return Decimal();
  const std::string s = value_text(v);
  if (trim(s).empty()) return Decimal();
  if (const auto d = Decimal::parse(s)) return *d;
  throw DataError("'" + s + "' is not a valid floating point value");
}



std::optional<DateTime> Dataset::datetime(Field f) const {
  const Value v = value(f);
  if (const auto* d = std::get_if<DateTime>(&v)) return *d;
  // Qualified because the member is_null would otherwise hide the free function.
  if (cobranca::is_null(v)) return std::nullopt;
  const std::string s = value_text(v);
  if (trim(s).empty()) return std::nullopt;
  const auto parsed = DateTime::parse_iso(trim(s));
  if (!parsed) throw DataError("'" + s + "' is not a valid date and time");
  return parsed;
}

std::optional<std::string> Dataset::param(std::string_view) const { return std::nullopt; }

void Dataset::set_param(std::string_view p, std::string) {
  throw DataError(std::string(name()) + ": Parameter '" + std::string(p) + "' not found");
}
void Dataset::open() {}
void Dataset::close() {}

namespace {
[[noreturn]] void read_only(const Dataset& d) {
  throw DataError(std::string(d.name()) + ": Cannot modify a read-only dataset");
}
}  // namespace

void Dataset::append() { read_only(*this); }
void Dataset::edit() { read_only(*this); }
void Dataset::post() { read_only(*this); }
void Dataset::cancel() { read_only(*this); }
void Dataset::set_value(Field, Value) { read_only(*this); }

}  // namespace cobranca
