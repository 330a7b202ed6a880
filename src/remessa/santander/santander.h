// Santander-group CNAB 400 remittances: Santander (bank 033) and its V2.0 form, Banespa,
// Unibanco (409) and Banco Real (356, on the host's Q_ArquivoReal).
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::santander {

const layout::Record& header();
const layout::Record& detail();
const layout::Record& trailer();

void write_santander(RemittanceRequest& request, Session& session);
void write_santander_v2_0(RemittanceRequest& request, Session& session);
void write_banespa(RemittanceRequest& request, Session& session);
void write_unibanco(RemittanceRequest& request, Session& session);
void write_real(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::santander
