// HSBC (bank 399) and Citibank (bank 745) CNAB 400 remittances.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::hsbc_citibank {

void write_hsbc(RemittanceRequest& request, Session& session);
void write_citibank(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::hsbc_citibank
