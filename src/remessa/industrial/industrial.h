// Banco Industrial do Brasil (604) and Banco Rendimento (633) CNAB 400 remittances, and the
// pieces of their records that Banco Fibra's later versions share: the invoice record (type 4),
// the wallet-dependent bank number of 63-73 and the fine of 87-107.
#pragma once

#include <vector>

#include "library/request.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::industrial {

void write_industrial_brasil(RemittanceRequest& request, Session& session);
void write_industrial_brasil_v2(RemittanceRequest& request, Session& session);
void write_industrial_brasil_v3(RemittanceRequest& request, Session& session);
void write_rendimento(RemittanceRequest& request, Session& session);
void write_rendimento_v2(RemittanceRequest& request, Session& session);

// Invoice record (type 4): the title's invoice, the second and third invoice blocks empty
// (blanks in their key and date), numbered with the running record number.
const layout::Record& invoice_record();
// A row has an invoice when NOTA_SAIDA is not null.
bool has_invoice(layout::Context& ctx);
// CARTEIRA_IMPRESSAO as X(1) (filled to one column, a longer code whole) is `wallet`.
bool wallet_is(layout::Context& ctx, char wallet);
// 63-73: the bank number (9(11), cut, upper) for titles of the given wallet, else 11 zeros.
layout::FieldDef wallet_bank_number(char wallet);
// 87-107: blanks, fine code, PORCENTAGEM_MULTA_4C, fine days code, blanks.
std::vector<layout::FieldDef> fine_fields();

}  // namespace cobranca::remessa::industrial
