// Field notation of the Industrial do Brasil, Rendimento, Fibra and Sofisa tables. The
// fill-only notations are those of the CNAB 240 tables; the aligning ones are layout::N and
// layout::A:
//
//   nine(e)       9(n): zeros in front up to the field's width, a longer value written whole
//   ex(e)         X(n): blanks after up to the field's width, a longer value written whole
//   N(e), A(e)    N(n), A(n): trimmed, filled ("0" in front / blanks after) and cut
//   cut(e)        cut: the value first cut to the field's width
//   trimmed(e)    trimmed: leading and trailing blanks removed first
//   up(e)         upper: letters a to z upper-cased before filling
//   plain(e)      plain: StripAccents (after filling when it wraps the fill)
//
// A fill-only field that receives a longer value pushes the rest of the record right: such
// widths are the host's data, not the layout's.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "remessa/cnab240/notation.h"
#include "remessa/layout/record.h"

namespace cobranca::remessa::industrial {

using cnab240::ex;
using cnab240::nine;
using cnab240::plain;

// The record with its fields from..to laid out anew (another division of the same columns).
inline layout::Record redivided(const layout::Record& base, const std::string& name, int from, int to,
                                std::vector<layout::FieldDef> fields) {
  return base.with(name, {{from, to, layout::blanks()}}).with(name, std::move(fields));
}

// The fields of a, followed by those of b.
inline std::vector<layout::FieldDef> joined(std::vector<layout::FieldDef> a, const std::vector<layout::FieldDef>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace cobranca::remessa::industrial
