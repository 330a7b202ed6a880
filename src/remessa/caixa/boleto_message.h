// The boleto message template: a text kept per bank in QUIBA_FIN.BANCO.OBSERVACAO_BOLETO, with
// placeholders filled per title from the ERP database. The Caixa and Sicredi remittances write
// it into their message records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/value.h"
#include "session/session.h"

namespace cobranca::remessa {

// The filled message of the title `title_key` (SEQUENCIAL_TITULO_RECEBER) from the template of
// bank `template_bank`; `abatement` is the title's abatement as a digit text with two implied
// decimals ("0000000012345" is 123,45). A template that cannot be read gives an empty text; a
// look-up that fails leaves its placeholder in place. Without a database connection the
// session's NotConnected error passes on.
std::string BuildBoletoMessage(Session& session, std::int64_t template_bank, const Value& title_key,
                               std::string_view abatement);

// " Conceder Abatimento de 1.234,56 sobre o Valor do Título" for an amount above zero, else
// nothing. The amount is the digit text with two implied decimals.
std::string abatement_phrase(std::string_view abatement);

// The message as one line for fixed slices: every CR and LF becomes a blank.
std::string message_on_one_line(std::string_view message);

// The message as a text box 80 characters wide shows it: CR LF, CR or LF start a new line;
// words are separated by blanks (a run counts as one) and fill each line greedily; a word
// longer than 80 characters starts a new line and is broken every 80 characters; empty lines
// are left out.
std::vector<std::string> wrap_message(std::string_view message, std::size_t width = 80);

}  // namespace cobranca::remessa
