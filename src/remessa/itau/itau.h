// Itaú (bank 341) CNAB 400 remittances: the jan/00 layout (400 columns, or 444 with the
// electronic invoice key), its Evolut form, and the older layout read from Q_ArquivoItau.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::itau {

// jan/00 records.
const layout::Record& header();      // 400 columns
const layout::Record& detail();      // 400 columns
const layout::Record& trailer();     // 400 columns
const layout::Record& header_444();  // parent-company name, remittance number, 444 columns
const layout::Record& detail_444();  // invoice key in 395-438, record number in 439-444
const layout::Record& trailer_444();

void write_jan00(RemittanceRequest& request, Session& session);
void write_jan00_evolut(RemittanceRequest& request, Session& session);
// The older layout, on the host's Q_ArquivoItau.
void write_arquivo_itau(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::itau
