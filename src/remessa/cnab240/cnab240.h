// FEBRABAN CNAB 240 remittance (banks without a generator of their own: Banco do Brasil,
// Sicoob, Itaú) and the 400-column correspondent-bank (Autbank) remittance.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::cnab240 {

// The records of one remittance bank's CNAB 240 file.
struct Cnab240Records {
  const layout::Record* file_header;
  const layout::Record* batch_header;
  const layout::Record* segment_p;
  const layout::Record* segment_q;
  const layout::Record* segment_r;
  const layout::Record* batch_trailer;
  const layout::Record* file_trailer;
};
// Banco do Brasil (1), Sicoob (756), Itaú (341), or the common form for any other bank.
const Cnab240Records& cnab240_records(std::int64_t bank);

void write(RemittanceRequest& request, Session& session);
void write_correspondente_autbank(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::cnab240
