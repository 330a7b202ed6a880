// Caixa Econômica Federal (bank 104) CNAB 400 remittance and its second version, which
// identifies the company by a 7-digit code. A title whose boleto the bank prints is followed
// by a message record with the boleto message template.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::caixa {

void write(RemittanceRequest& request, Session& session);
void write_v2(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::caixa
