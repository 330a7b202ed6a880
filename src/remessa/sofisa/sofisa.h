// Banco Sofisa (637) CNAB 400 remittances (444-column details for accounts on the extended
// layout): the base form, version 2 with its guarantor record, and the two guarantor forms.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::sofisa {

void write_sofisa(RemittanceRequest& request, Session& session);
void write_sofisa_v2(RemittanceRequest& request, Session& session);
void write_sofisa_v2_sacador(RemittanceRequest& request, Session& session);
void write_sofisa_v3_sacador(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::sofisa
