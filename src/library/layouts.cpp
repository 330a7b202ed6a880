/*
 * Turns the single list in exports.inc into two constant tables by including it twice, each time
 * with the macros of the other kind expanding to nothing. The lookups scan these tables by suffix
 * and return pointers into them, valid for the whole process, or null when nothing matches.
 */
#include "library/layouts.h"

#include "common/text.h"
#include "library/routines.h"

namespace cobranca {
namespace {

#define REMESSA(suffix, institution, routine) RemittanceLayout{#suffix, institution, &routine},
#define RETORNO(suffix, institution, routine)
#define RETORNO_NAMED(name, suffix, institution, routine)
// The closing blank entry keeps the array valid even if the list yields no row;
// remittance_layouts() subtracts it from the span.
constexpr RemittanceLayout kRemittance[] = {
#include "library/exports.inc"
    RemittanceLayout{"", "", nullptr}};
#undef REMESSA
#undef RETORNO
#undef RETORNO_NAMED

#define REMESSA(suffix, institution, routine)
#define RETORNO(suffix, institution, routine) \
  ReturnLayout{#suffix, institution, &routine, "ex_importa_retorno_cobranca_" #suffix},
#define RETORNO_NAMED(name, suffix, institution, routine) \
  ReturnLayout{#suffix, institution, &routine, #name},
constexpr ReturnLayout kReturn[] = {
#include "library/exports.inc"
    ReturnLayout{"", "", nullptr, ""}};
#undef REMESSA
#undef RETORNO
#undef RETORNO_NAMED

}  // namespace

std::span<const RemittanceLayout> remittance_layouts() {
  return {kRemittance, std::size(kRemittance) - 1};
}
std::span<const ReturnLayout> return_layouts() { return {kReturn, std::size(kReturn) - 1}; }

const RemittanceLayout* find_remittance_layout(std::string_view suffix) {
  // The exact spelling is sought through the whole table before case is ignored, so an earlier
  // near match cannot hide it.
  for (const auto& l : remittance_layouts())
    if (l.suffix == suffix) return &l;
  for (const auto& l : remittance_layouts())
    if (iequals(l.suffix, suffix)) return &l;
  return nullptr;
}

const ReturnLayout* find_return_layout(std::string_view suffix) {
  for (const auto& l : return_layouts())
    if (l.suffix == suffix) return &l;
  for (const auto& l : return_layouts())
    if (iequals(l.suffix, suffix)) return &l;
  return nullptr;
}

}  // namespace cobranca
