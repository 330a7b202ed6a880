// Credit-fund and small-bank CNAB 400 remittances on the common record model (company
// registration in 2-17, company code in 18-37, wallet at 108, instruction at 109-110):
// Intercap, Indusval, Voiter and Prosper.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::fidc_cnab400 {

void write_intercap(RemittanceRequest& request, Session& session);
void write_indusval(RemittanceRequest& request, Session& session);
void write_voiter(RemittanceRequest& request, Session& session);
void write_prosper(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::fidc_cnab400
