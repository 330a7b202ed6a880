// Banco Daycoval (bank 707) CNAB 400 remittances: the base form, v1, 10/2018 and v2.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::daycoval {

void write(RemittanceRequest& request, Session& session);
void write_v1(RemittanceRequest& request, Session& session);
void write_102018(RemittanceRequest& request, Session& session);
void write_v2(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::daycoval
