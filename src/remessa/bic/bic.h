// CNAB 400 remittances of Banco BIC (320), Banco Bocom BBM (its records name bank 033), Banco do
// Nordeste (004) and Banco Cruzeiro do Sul.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::bic {

// A type-2 record after every title; the records numbered by the generator.
void write_bic(RemittanceRequest& request, Session& session);
// CNAB 400 and CNAB 444 (invoice key on the detail when LAYOUT_REMESSA is 2); the guarantor's
// type-7 address record from Q_BradescoRegistro7.
void write_bocombbm(RemittanceRequest& request, Session& session);
void write_banconordeste(RemittanceRequest& request, Session& session);
void write_cruzeirodosul(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::bic
