// Banco Fibra (224) CNAB 400 remittances: the base form and versions 3, 4 and 5.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::fibra {

void write_fibra(RemittanceRequest& request, Session& session);
void write_fibra_v3(RemittanceRequest& request, Session& session);
void write_fibra_v4(RemittanceRequest& request, Session& session);
void write_fibra_v5(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::fibra
