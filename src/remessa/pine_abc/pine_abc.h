// CNAB 400 remittances of Banco ABC Brasil (246), its second version with the guarantor's
// address record and the invoice record, and Banco Pine (643) with the invoice record.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::pine_abc {

void write_abc_brasil(RemittanceRequest& request, Session& session);
void write_abc_brasilv2(RemittanceRequest& request, Session& session);
void write_pine(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::pine_abc
