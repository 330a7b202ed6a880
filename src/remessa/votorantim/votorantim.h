// CNAB 400 remittances of five mid-size banks: Banco Votorantim (655), UBS Pactual (pledged
// receivables collected through Itaú, 341), Banco Rural, Banestes (021) and Banco Paulista (611).
// Each accepts the CNAB 400 choice only.
#pragma once

#include "library/request.h"
#include "session/session.h"

namespace cobranca::remessa::votorantim {

void write_votorantim(RemittanceRequest& request, Session& session);
void write_ubspactual(RemittanceRequest& request, Session& session);
// Reads the screen's Q_Parametros (company name) and Q_Banco (bank code).
void write_rural(RemittanceRequest& request, Session& session);
void write_banestes(RemittanceRequest& request, Session& session);
// Reads the title's boleto messages from QUIBA_FIN.TITULO_RECEBER_BOLETO.
void write_paulista(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::votorantim
