// Banco do Brasil (bank 001) CNAB 400 remittances for 7-digit agreements (convênios), and the
// FIDCS EXODUS fund remittance built on them.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::brasil {

// The records of the base layout, shared with the members built on it.
const layout::Record& header();
const layout::Record& detail();       // type 7
const layout::Record& fine_record();  // type 5, after each registration
const layout::Record& trailer();

void write(RemittanceRequest& request, Session& session);
void write_cbr641_7pos(RemittanceRequest& request, Session& session);
void write_fidcs_exodus(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::brasil
