// Banco Safra (bank 422) CNAB 400 remittances: the base form and versions 1 to 3.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::safra {

void write(RemittanceRequest& request, Session& session);
void write_v1(RemittanceRequest& request, Session& session);
void write_v2(RemittanceRequest& request, Session& session);
void write_v3(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::safra
