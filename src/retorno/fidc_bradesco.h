// Returns of the credit funds and factoring companies that follow the Bradesco CNAB 400 return:
// the Bradesco importer with each member's bank codes, messages, positions and settling rule.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/request.h"
#include "session/session.h"

namespace cobranca::retorno::fidc_bradesco {

// Factoring NA's own motive table; empty when it has no text.
std::string_view MotiveFactoringNa(std::int64_t occurrence, std::string_view motive);
// The Bradesco table with Finaxis's two texts.
std::string_view MotiveFinaxis(std::int64_t occurrence, std::string_view motive);

void import_athena(ReturnRequest& request, Session& session);
void import_qi_quata(ReturnRequest& request, Session& session);
void import_uy3(ReturnRequest& request, Session& session);
void import_finaxis(ReturnRequest& request, Session& session);
void import_sifra_opiniao(ReturnRequest& request, Session& session);
void import_vale_cred(ReturnRequest& request, Session& session);
void import_sulinvest(ReturnRequest& request, Session& session);
void import_red_factoring(ReturnRequest& request, Session& session);
void import_factoring_na(ReturnRequest& request, Session& session);

}  // namespace cobranca::retorno::fidc_bradesco
