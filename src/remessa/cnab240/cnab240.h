// FEBRABAN CNAB 240 remittance (banks without a generator of their own: Banco do Brasil,
// Sicoob, Itaú) and the 400-column correspondent-bank (Autbank) remittance.
#pragma once

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::layout {
class Generation;
}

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

// Sicoob's own CNAB 240 (the sicoob export at layout index 0): the records of bank 756 with
// Sicoob's differences.
const Cnab240Records& sicoob_records();

// Writes the whole file with the records: file header, batch header, segments P, Q and R per
// row, batch trailer, file trailer. The layout index (0 or 1) chooses the account block.
void write_file(layout::Generation& g, const Cnab240Records& records, int layout_index);

void write(RemittanceRequest& request, Session& session);
void write_correspondente_autbank(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::cnab240
