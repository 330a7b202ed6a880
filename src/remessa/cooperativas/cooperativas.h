// Credit-cooperative remittances: Sicredi (bank 748) CNAB 400 with its message, guarantor and
// discount records, in its base version and version 1; Sicoob (bank 756) in its CNAB 240 form
// (layout index 0) or its CNAB 400 form (index 1).
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::cooperativas {

void write_sicredi(RemittanceRequest& request, Session& session);
void write_sicredi_v1(RemittanceRequest& request, Session& session);
void write_sicoob(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::cooperativas
