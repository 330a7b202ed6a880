// Factoring and credit-fund remittances on two 400-column models of their own: the compact
// model (Trend Bank, Kobold, ZFAC) and the FATURIZACAO model (Credit Partners, Factoring NA).
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::factoring {

void write_trend_bank(RemittanceRequest& request, Session& session);
// Reads the title's check digit from the ERP database, one query per title.
void write_kobold(RemittanceRequest& request, Session& session);
void write_zfac(RemittanceRequest& request, Session& session);
void write_creditpartners(RemittanceRequest& request, Session& session);
void write_factoring_na(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::factoring
