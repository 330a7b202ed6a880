// Bradesco CNAB 400 remittances: the base layout and its contract variants.
#pragma once

#include "library/request.h"
#include "remessa/layout/generation.h"
#include "remessa/layout/record.h"
#include "session/session.h"

namespace cobranca::remessa::bradesco {

// The base records, shared with the layouts built on the Bradesco model.
const layout::Record& header();
const layout::Record& detail();      // 400 columns
const layout::Record& detail_444();  // with the invoice key in 401-444
const layout::Record& trailer();

// Content of 71-82: the bank number rule applied to a column.
layout::Expr bank_number(std::string_view column);
// Content of 180-192 and 206-218: the discount and abatement rule.
layout::Expr discount();
layout::Expr abatement();
// Discount and abatement read as numbers and written back in decimal (factoring contracts).
layout::Expr discount_as_number();
layout::Expr abatement_as_number();
// The drawer/guarantor address record (type 7): address, second identification, the bank number
// of the detail just written and the running record number.
const layout::Record& registro7();
// Reads the drawer/guarantor address of the first row's CPF/CNPJ from Q_BradescoRegistro7 and
// the second identification of the first row into the context, for registro7(); true when the
// address is not blank (a type-7 record is then written after each detail).
bool prepare_registro7(layout::Generation& g);
// Company identification computed from the first row (portfolio, agency, account, digit).
std::string company_identification(const layout::Context& ctx);
// Discounted collection whose title has more than an abatement instruction: the discount field
// then carries discount plus abatement.
bool discounted_with_abatement(layout::Context& ctx);
// A number of cents as text: digits only when whole.
std::string amount_text(Decimal cents);
// The record followed by the electronic invoice key in 401-444 (LAYOUT_REMESSA 2).
layout::Record with_invoice_key(const layout::Record& detail, std::string name);
// The layout-index check shared by the Bradesco generators; false when refused (the error box
// was shown and the file closed, empty).
bool accept_layout(layout::Generation& g);

void write(RemittanceRequest& request, Session& session);
void write_sifra(RemittanceRequest& request, Session& session);
void write_factoring(RemittanceRequest& request, Session& session);
void write_sacador(RemittanceRequest& request, Session& session);
void write_sacador_registro7(RemittanceRequest& request, Session& session);

}  // namespace cobranca::remessa::bradesco
