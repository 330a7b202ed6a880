// Credit-fund (FIDC) and factoring remittances on the Bradesco CNAB 400 record model: Athena
// (the base of the family), QI SCD, UY3, Finaxis, Sulinvest, Vale Cred and Sifra - Opinião.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::fidc_bradesco {

void write_athena(RemittanceRequest& request, Session& session);
void write_qi_quata(RemittanceRequest& request, Session& session);
void write_uy3(RemittanceRequest& request, Session& session);
void write_finaxis(RemittanceRequest& request, Session& session);
void write_sulinvest(RemittanceRequest& request, Session& session);
void write_vale_cred(RemittanceRequest& request, Session& session);
void write_sifra_opiniao(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::fidc_bradesco
